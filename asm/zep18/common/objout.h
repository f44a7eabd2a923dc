// The assembler's object output: the encoded bytes, relocations and
// symbols are gathered into an object model, which the object library's
// one writer turns into records. The file is written beside its final name
// and renamed into place only when the whole run succeeded.
#pragma once
#include <string>
#include <cstdint>
#include <vector>

#include "asmodel.h"
#include "osdep_path.h"

struct objcmplx_t;
struct objcode_t;

struct objout_options_t {
    bool xident; // --xident: the machine string names the instruction set
    bool xinst;  // --xinst
    bool lib;    // --lib: installation paths are written relative to it
};
extern objout_options_t objout_opts;

// "none" without a device (after 814); the device name, or with --xident
// "device:arch:ISA=XINST|STD".
const char *objout_machine();
// A source file name as it is written into the object.
const char *objout_path_name(const char *path);

// Starts a new model with the IDENT facts of the machine string.
void objout_open(const char *machine);
objcode_t *objout_model();

// The psect that the next bytes belong to.
void objout_set_psect(as_symbol_t *psect);
as_symbol_t *objout_psect();
// Writes the low byte count bytes of base plus the value (a relocation
// when it is not constant) and advances the psect's location.
as_symbol_t *objout_add_reloc(uint32_t base, const as_value_t *e, unsigned bytes, unsigned bits);
// A range-check relocation at the current position: a must not exceed b.
void objout_range_check(const as_value_t *a, const as_value_t *b, const char *key, unsigned size);
// A condition the linker decides before the next bytes: when it is 0 the
// rest of the module is passed over.
void objout_condition(const as_value_t *e);
// Line-number and file-name symbols of the encoding pass.
void objout_line_symbol(uint64_t line, const as_symbol_t *psect, uint64_t value);
void objout_file_symbol(const char *file);

// The complex encoding of a value, owned by the caller, for the records of
// another model (the relocatable listing); null after a message.
objcmplx_t *objout_complex(const as_value_t *e, objcode_t *model);
// The LISTRELOC record: the relocatable listing and the listing made from it.
void objout_set_listing(const char *rlf, const char *lst);

// FNALIGN groups and the FNCONF settings of the source.
void objout_add_align_group(const std::vector<const char *> &names);
void objout_set_fnconf(const char *data_psect, const char *local_prefix, const char *arg_prefix, uint16_t depth);

// The selected symbols, function information, psects, start address and
// the rest; then the file. False when the file could not be written.
bool objout_finish();
// Writes the model to a new file beside path and renames it into place;
// the previous file stays when anything fails.
bool objout_write_file(const char *path);
// The same, left beside path for the caller to commit or abandon once the
// run's other outputs are complete.
bool objout_write_pending(const char *path, osd_output_t *out);

void objout_reset();
