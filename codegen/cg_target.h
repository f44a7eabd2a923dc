// What the symbol and tree code asks of instruction selection and the
// target code: pointer sizes, qualifier and space tests, memory-space
// completion, parameter registers, tree hooks and the output.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "bitset.h"
#include "k18.h"
#include "lists.h"
#include "sym.h"
#include "trees.h"
#include "vector.h"

struct chip_info_t;

// Target state the hooks read.
extern chip_info_t *cg_chip;  // the selected device, none before it is loaded
extern uint32_t cpSize;       // the cp= sub-option: 2 or 3, 0 when not given

// Pointer sizes and pointer targets.
uint32_t funPtrSize(sym_symbol_t *sym);
uint32_t constPtrSize();
uint32_t romPtrSize();
uint32_t pointSize(sym_point_t *point);
sym_symbol_t *constPtrTarget(sym_type_t *pointee, sym_type_t *ptrtype, uint64_t value, int isConstant);
sym_symbol_t *nullTargetSym();
const char *absFunctionName(uint64_t address);
bool ptrIsDataOnly(trees_node_t *ptr);
void applyCodeTarget(sym_symbol_t *sym, trees_node_t *ptr);

// Types, qualifiers and target facts.
bool longLongEnabled();
uint32_t smallSize(sym_symbol_t *sym);
void enumRangeType(sym_type_t *t, int64_t min, int64_t max);
bool hasSpaceQualifier(sym_symbol_t *sym);
bool isFarQualified(sym_symbol_t *sym);
void mach_varQualifiers(sym_symbol_t *sym);
// The target pragma ("z"): reads its own tokens up to the record's "]",
// which it leaves for the caller.
struct lex_input_t;
void mach_pragma(lex_input_t *in);
bool mach_reentrantOK(sym_symbol_t *fn);
// A built-in function whose calls are written in line: they keep the
// arguments as the source gave them instead of parameter stores.
bool mach_inlineBuiltin(const sym_symbol_t *fn);
bool notFloat32(trees_node_t *node);
uint64_t floatToBits(double value, uint32_t size, int flag);
double floatFlushed(double value, uint32_t size);
void noteSetjmp(sym_symbol_t *sym);
void mach_pfDump();

// Symbol-table initialisation and memory spaces.
void mach_symInit();
int varspaceInit(sym_varspace_t *space, lists_class_t *cls);
bool isFarramSpace(const lists_class_t *cls);
bool isBigramSpace(const lists_class_t *cls);
bool spacesNestable(const sym_varspace_t *child, const sym_varspace_t *parent);
bool isPlainSpace(const sym_varspace_t *space, const sym_symbol_t *obj);
void add_mach_globspace_split(sym_varspace_t *oldspace, sym_varspace_t *newspace);
void addGlobSpace(sym_varspace_t *space);
vec_t *getGlobSpaces();
vec_t *getSfrSpaces();
uint32_t symAllocSize(sym_symbol_t *obj);
int k18ConstSection(sym_symbol_t *obj);
bool spaceOK(sym_varspace_t *space, sym_symbol_t *obj);
// Message 1513 for targets of a __ram or __rom pointer outside that memory.
void checkRomRamTargets(sym_point_t *ptr);
bool fitsBigram(sym_symbol_t *obj, sym_varspace_t *space);
void mach_sectionPsectFlags(lex_section_t *section);

// Parameters, registers and calls.
uint32_t local_paramInW(sym_symbol_t *param, uint32_t index);
uint32_t local_retInW(sym_symbol_t *fn);
regset_t *regSetOf(uint32_t reg);
uint64_t mach_frameValueOffset(sym_symbol_t *fn);
uint32_t callArgBytes(trees_node_t *call);
uint32_t mach_autosize(sym_symbol_t *fn);

// Tree hooks.
bool local_isConstAddr(trees_node_t *node);
uint32_t local_operandKind(trees_node_t *node);
bool local_narrowOK(trees_node_t *node);
trees_node_t *local_swapRelop(trees_node_t *node);
bool local_rewriteIncDec(trees_node_t *node);
bool local_incDecNeedsTemp(trees_node_t *node);
// A narrower type for offsets from a symbol's address, none on this target.
sym_type_t *local_addrNarrowType(sym_symbol_t *sym);
bool local_symInRegs(sym_symbol_t *sym, regset_t *regs);

// Output.
void emit(const char *format, ...) __attribute__((format(printf, 1, 2)));
extern bool suppress_output; // nothing is written while set
extern bool asm_emitted;     // set after in-line assembly text was written
void genExpr(trees_node_t *tree);
