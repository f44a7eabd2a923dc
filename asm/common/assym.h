// The assembler's symbol table: one chained hash table of every name
// (symbols, labels, psects, classes, macros), the cross-reference lines of
// -C, anonymous and predefined symbols, the sorted view, the order of psects
// by their "with" chains, the inlined-function names and the absolute data
// reservations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "asmodel.h"

constexpr uint32_t SYM_BUCKETS = 60493;

// The chain of a name of n bytes.
uint32_t sym_hash(const char *name, size_t n);

// The cross-reference file (-C); null while none is written. The caller
// opens and closes it.
void sym_set_xref(FILE *xref);
FILE *sym_xref();

void sym_init();
// Finds or creates the record of the name in the name space of
// flags & AS_SYM_NAMESPACE (0 ordinary, 0x100 psects, 0x8000 classes).
as_symbol_t *sym_lookup(const char *name, size_t n, uint64_t flags);
as_symbol_t *sym_lookup(const char *name, uint64_t flags = 0);
// Ordinary name space only; never creates, writes no cross-reference line.
as_symbol_t *sym_find(const char *name);
as_symbol_t *sym_new_label();
as_symbol_t *sym_define_predefined(const char *name, int64_t value);
void sym_remove(as_symbol_t *sym);
void sym_insert(as_symbol_t *sym);
as_symbol_t *sym_copy(const as_symbol_t *sym);
void sym_free(as_symbol_t *sym);
// Empties the table into one array sorted by name; the table cannot be
// searched afterwards.
const std::vector<as_symbol_t *> &sym_sort_all();
// Numbers the psects by their "with" chains and sorts them for output.
void sym_order_psects();
const std::vector<as_symbol_t *> &sym_psect_order();
void sym_note_inlined(const as_symbol_t *function, const as_symbol_t *psect, uint32_t value);
void sym_define_inlined();

struct as_dabs_t {
    uint8_t d_space;
    uint32_t d_addr;
    uint32_t d_size;
    const char *d_name; // empty text without a symbol
};
void dabs_add(uint8_t space, uint32_t address, uint32_t size, as_symbol_t *sym);
const std::vector<as_dabs_t> &dabs_list();

// Counters.
uint32_t sym_live_count();
// The last sequence number given (a record with a larger one is newer).
uint32_t sym_last_seq();
uint16_t sym_longest_name();
// The records of one chain, head first (for tests and walkers).
as_symbol_t *sym_chain(uint32_t bucket);

// Frees every record and forgets the table, for tests.
void sym_reset();
