// Writing an object model back as an object file: the model's tables are
// turned into a record list in the format's reference order, packing as
// much as fits into each record (never more than OBJ_REC_WRITE_MAX data
// bytes), and the list is written as a record stream.
//
// The order: IDENT; FNCONF; CODELIMIT per space; per psect PSECT, XPSECT,
// PSECTLIM, PSECTBOUND, its TEXT records each followed by the RELOC record
// of its bytes, then its range-checks; SEGMENT; START; SYM and XSYM; DABS;
// SIGNAT; FNINFO; FNALIGN; LISTRELOC; the relocatable listing as LR_TEXT
// and LR_RELOC records; END.
#pragma once
#include <cstdint>
#include <cstdio>

struct objcmplx_t;
struct objcode_t;
struct objrec_t;
struct objreloc_t;
struct vec_t;

// Frees the records of the vector and fills it with the records that
// describe the model. On failure the records made so far stay and an error
// (codes 31 to 49, with the record's index and a detail) is recorded.
bool objrec_generate(vec_t *records, objcode_t *obj);
// Writes every record of the model's record list; errors 1, 7, 8, 9, 11.
bool objrec_writeAll(FILE *out, objcode_t *obj);
// Appends one relocation entry at offset to the record in *slot, which is
// created as a RELOC record when empty (and then left to the caller to
// append to the vector). A listing relocation (one with digits) is written
// in the LR_RELOC layout.
bool objrec_writeReloc(vec_t *records, objcode_t *obj, objrec_t **slot, const objreloc_t *reloc, uint32_t offset);

// Data appended to a record being written, the numbers in the record's
// byte order; false when it would pass OBJ_REC_WRITE_MAX bytes.
bool objrec_putBytes(objrec_t *r, const void *bytes, uint32_t n);
bool objrec_put8(objrec_t *r, uint32_t v);
bool objrec_put32(objrec_t *r, uint32_t v);
// A complex expression with its closing operation; what failed, or null.
const char *objrec_putComplex(objrec_t *r, const objcmplx_t *expr);

// Regenerates the model's record list and writes it; error 1 without a stream.
bool objcode_write(objcode_t *obj, FILE *out);
// The same bytes, each record written as soon as it is final and then
// freed: the list keeps only IDENT. On failure the stream holds a part.
bool objcode_writeStreamed(objcode_t *obj, FILE *out);
