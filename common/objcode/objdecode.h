// Reading object records: the record header and data from a stream, and the
// bounded decoding of every field and entry kind of the record data. Nothing
// here reads past the data it is given; damaged input answers false with an
// object error in the owner model's list.
//
// Readers that build their own objects (the record objects of the model,
// the linker) take fields through the cursor and the entry decoders;
// objdecode_check runs the whole structural check of one record.
#pragma once
#include <cstdint>
#include <cstdio>

#include "objbyteorder.h"
#include "objformat.h"

struct objcode_t;
struct objcmplx_t;

// One record as read from a stream.
struct objdecode_record_t {
    uint32_t type;
    uint32_t length;
    long position; // file position of the record header
    uint8_t data[OBJ_REC_MAX_DATA];
};

enum objdecode_status_t {
    OBJDECODE_RECORD, // a record was read
    OBJDECODE_EOF,    // the stream ended cleanly before a record header
    OBJDECODE_ERROR,  // damaged or unreadable; an error was recorded
};

// Reads the next record header and its data. Errors: 1 missing stream,
// 7/8/9 the stream ends inside the length, type or data (with the file
// position), 4 a type outside 1 to 23 (its data is not read), 5 a length
// above 512. The data is not checked; see objdecode_check.
objdecode_status_t objdecode_read(FILE *f, objcode_t *owner, objdecode_record_t *rec);

// A bounded view of one record's data.
struct objdecode_cursor_t {
    const uint8_t *data;
    uint32_t length;
    uint32_t pos;
    const objbyteorder_t *order;
    objcode_t *owner;
};

void objdecode_begin(objdecode_cursor_t *cur, const uint8_t *data, uint32_t length, const objbyteorder_t *order,
                     objcode_t *owner);
uint32_t objdecode_left(const objdecode_cursor_t *cur);
// Field readers; a field that runs past the data records error 11 and
// answers false without moving the cursor.
bool objdecode_u8(objdecode_cursor_t *cur, uint8_t *out);
bool objdecode_u16(objdecode_cursor_t *cur, uint16_t *out);
bool objdecode_u32(objdecode_cursor_t *cur, uint32_t *out);
bool objdecode_skip(objdecode_cursor_t *cur, uint32_t n);
// A zero-terminated string inside the data; *out points into the data.
bool objdecode_str(objdecode_cursor_t *cur, const char **out);
// A psect name: as objdecode_str, the empty name read as OBJ_ABS_PSECT.
bool objdecode_psect(objdecode_cursor_t *cur, const char **out);
// A string that must not be empty (error 1).
bool objdecode_name(objdecode_cursor_t *cur, const char **out);
// The fields of a fixed record must use the data exactly: trailing bytes
// record error 5.
bool objdecode_end(objdecode_cursor_t *cur);

// The records of fixed fields. Those marked "exact" refuse trailing bytes
// (objdecode_end); the others ignore them.

// PSECT.
struct objdecode_psectdecl_t {
    uint16_t flags;
    const char *name;
};
bool objdecode_psectdecl(objdecode_cursor_t *cur, objdecode_psectdecl_t *out);

// START and SEGSTART.
struct objdecode_start_t {
    uint32_t offset;
    const char *psect;
};
bool objdecode_start(objdecode_cursor_t *cur, objdecode_start_t *out);

// SIGNAT, exact; the name may be empty.
struct objdecode_signat_t {
    uint16_t signature;
    const char *name;
};
bool objdecode_signat(objdecode_cursor_t *cur, objdecode_signat_t *out);

// FNCONF, exact; the psect as stored (empty for the absolute psect).
struct objdecode_fnconf_t {
    const char *psect;
    const char *localPrefix;
    const char *argPrefix;
    uint16_t depth;
};
bool objdecode_fnconf(objdecode_cursor_t *cur, objdecode_fnconf_t *out);

// PSECTLIM, exact; the name as stored.
struct objdecode_psectlim_t {
    uint32_t limit;
    const char *name;
};
bool objdecode_psectlim(objdecode_cursor_t *cur, objdecode_psectlim_t *out);

// LISTRELOC, exact; the names may be empty.
struct objdecode_listreloc_t {
    const char *input;
    const char *output;
};
bool objdecode_listreloc(objdecode_cursor_t *cur, objdecode_listreloc_t *out);

// CODELIMIT.
struct objdecode_codelimit_t {
    uint8_t space;
    uint32_t limit;
};
bool objdecode_codelimit(objdecode_cursor_t *cur, objdecode_codelimit_t *out);

// CONDEXPR, exact: one expression over the whole data, decoded into expr.
bool objdecode_condexpr(objdecode_cursor_t *cur, objcmplx_t *expr);

// The fixed fields of TEXT: the text bytes follow the psect name to the end
// of the data (count may be 0).
struct objdecode_text_t {
    uint32_t offset;
    const char *psect;
    const uint8_t *bytes;
    uint32_t count;
};
bool objdecode_text(objdecode_cursor_t *cur, objdecode_text_t *out);

// XPSECT, with the readers' defaults: reloc and delta 0 read as 1, a class
// or with that is empty or left out reads as none.
struct objdecode_xpsect_t {
    uint32_t size;
    uint16_t reloc;
    uint16_t selector;
    uint8_t space;
    uint8_t delta;
    uint8_t type;
    const char *name;
    const char *cls;
    const char *with;
};
bool objdecode_xpsect(objdecode_cursor_t *cur, objdecode_xpsect_t *out);

// PSECTBOUND; the name is taken at its fixed offset whatever noffset says,
// and an empty class reads as none.
struct objdecode_psectbound_t {
    uint8_t noffset;
    uint16_t flags;
    uint32_t start;
    uint32_t end;
    uint8_t space;
    uint8_t delta;
    const char *name;
    const char *cls;
};
bool objdecode_psectbound(objdecode_cursor_t *cur, objdecode_psectbound_t *out);

// One relocation entry of RELOC (listing false) or LR_RELOC (listing true).
// A complex operand is decoded into a new expression of the cursor's owner,
// which the caller frees; the kind and size are not judged here.
struct objdecode_reloc_t {
    uint32_t offset;
    uint32_t kind;
    uint32_t size;
    uint32_t data;   // LR_RELOC
    uint32_t digits; // LR_RELOC
    const char *name;
    objcmplx_t *complex;
};
bool objdecode_reloc(objdecode_cursor_t *cur, bool listing, objdecode_reloc_t *out);

// One symbol entry of SYM (xsym false) or XSYM; the name must not be empty
// (error 1) and the flags must suit the type (error 13).
struct objdecode_sym_t {
    uint32_t value;
    uint32_t type;
    uint32_t flags; // type bits cleared
    uint16_t selector;
    const char *psect;
    const char *name;
};
bool objdecode_sym(objdecode_cursor_t *cur, bool xsym, objdecode_sym_t *out);

// One SEGMENT entry; the name must not be empty (error 1).
struct objdecode_seg_t {
    uint32_t size;
    uint32_t base;
    uint16_t selector;
    uint32_t origin;
    const char *name;
};
bool objdecode_segment(objdecode_cursor_t *cur, objdecode_seg_t *out);

// One FNINFO sub-record; sub-type 0 or above 9 records error 19.
struct objdecode_fninfo_t {
    uint32_t type;
    const char *name1; // caller or function
    const char *name2; // callee or second function
    uint16_t signature;       // callee signature (FNINDIR, FNINDARG, FNSIGARG)
    uint16_t callerSignature; // FNSIGARG
    uint32_t locals;
    uint32_t args;
};
bool objdecode_fninfo(objdecode_cursor_t *cur, objdecode_fninfo_t *out);

// One DABS entry; name is none for an empty name.
struct objdecode_dabs_t {
    uint8_t space;
    uint32_t address;
    uint32_t size;
    const char *name;
};
bool objdecode_dabs(objdecode_cursor_t *cur, objdecode_dabs_t *out);

// The fields of an IDENT record (always read with the default orders).
// Machine, arch and isa are interned; arch and isa may be none.
struct objdecode_ident_t {
    objbyteorder_t order;
    const char *machine;
    const char *arch;
    const char *isa;
    uint8_t major;
    uint8_t minor;
};
// Error 6 for orders that are not permutations.
bool objdecode_ident(objcode_t *owner, const uint8_t *data, uint32_t length, objdecode_ident_t *out);

// Checks one record's data against its type: the minimum length (error 11),
// every field and entry inside the data, the entries of list records ending
// exactly at its end, and the rules on names, symbol flags, FNINFO types and
// complex expressions. Trailing bytes after a record of fixed fields are
// refused with error 5 where the type's readers refuse them. For an IDENT
// record, ident (optional) receives its fields.
bool objdecode_check(objcode_t *owner, uint32_t type, const uint8_t *data, uint32_t length,
                     const objbyteorder_t *order, objdecode_ident_t *ident);

// Reads and checks every record of a stream, each with the orders of the
// IDENT record before it. True when the stream ends cleanly after valid
// records.
bool objdecode_checkStream(FILE *f, objcode_t *owner);
