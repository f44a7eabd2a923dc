// The record dump: one record of an object file as readable text, every
// data byte in hexadecimal grouped by field, with the field's name and its
// decoded value beside it. Lines have three columns: up to 16 bytes as
// "%02X " padded to 49 characters, the field name in 14 characters, then
// the value. The object model dump shows its records this way.
#pragma once
#include <cstdint>
#include <cstdio>

#include "objbyteorder.h"

struct objcode_t;
struct objcmplx_t;
struct objrec_t;

enum {
    DUMP_BYTES_PER_ROW = 16,
    DUMP_BYTE_COL_WIDTH = 49,
    DUMP_FLD_COL_WIDTH = 14,
    DUMP_RULE_WIDTH = 100,
};

// Prints; the number of characters written, negative on failure.
int objrec_printf(FILE *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Up to 16 bytes as "%02X " each, padded to the bytes column.
bool objrec_dumpHexRow(FILE *out, const uint8_t *bytes, uint32_t count);
// The first row of up to 16 bytes, the field name, the value (none: empty)
// and a newline; then the remaining bytes in rows of 16.
bool objrec_dumpField(FILE *out, const uint8_t *bytes, uint32_t count, const char *name, const char *value);
// One line per operation of the expression, closing operation included,
// over its encoded bytes (objcmplx_getLength of them). The number of bytes
// shown, 0 on failure.
uint32_t objrec_dumpComplex(FILE *out, objcmplx_t *expr, const uint8_t *bytes);

// The dump of one record: a rule, the heading, a rule, the length and type
// lines, then -- once the record is validated -- its fields, and a rule. A
// write that fails or a record that fails validation records error 3
// (error 1 without a stream) in the owner's list and answers false.
bool objrec_dump(objrec_t *rec, FILE *out);
// The same for a record given by its type and data, read with the order
// (the default order for IDENT), checked instead of validated.
bool objrec_dumpData(FILE *out, objcode_t *owner, uint32_t type, const uint8_t *data, uint32_t length,
                     const objbyteorder_t *order);
