// Record objects: one record of an object file in memory -- its header,
// its data and, once validated, the decoded fields of its type. The object
// model reads a file record by record with objrec_read and keeps the
// records in file order; tools read fields through the accessors.
//
// Every accessor takes the record first and answers 0, none or false for a
// missing record. Used on a record of another type it records error 4 with
// the record's type; an index past the end records error 10.
#pragma once
#include <cstdint>
#include <cstdio>

#include "objbyteorder.h"
#include "objdecode.h"
#include "objformat.h"

struct objcmplx_t;
struct objcode_t;
struct vec_t;

// Entries of RELOC and LR_RELOC (name interned, complex owned by the
// entry), FNINFO and DABS records (names interned).
using objrec_reloc_t = objdecode_reloc_t;
using objrec_fninfo_t = objdecode_fninfo_t;
using objrec_dabs_t = objdecode_dabs_t;

struct objrec_t {
    objcode_t *owner; // receives the record's errors
    uint16_t length;
    uint16_t size;    // capacity of data, at most OBJ_REC_MAX_DATA
    uint32_t type;
    uint8_t *data;    // none while size is 0
    uint8_t initd;    // the fields below are decoded
    objbyteorder_t *byteorder; // never missing; not owned
    // The decoded fields of the record's type. Strings are interned; the
    // lists hold entries the record owns.
    union {
        struct {
            uint32_t offset;
            const char *psect;
            uint32_t count; // text bytes
            uint32_t start; // data index of the first text byte
        } text;
        struct {
            const char *name;
            uint16_t flags;
        } psect; // PSECT
        struct {
            vec_t *list; // objrec_reloc_t
            int32_t textRecord; // index of the TEXT (LR_TEXT) record; -1 for none
        } reloc; // RELOC, LR_RELOC
        struct {
            vec_t *list; // objsym_t
        } sym; // SYM, XSYM
        struct {
            uint32_t offset;
            const char *psect;
        } start; // START, SEGSTART
        struct {
            uint16_t flags;
        } end;
        struct {
            objbyteorder_t *order; // declared orders; owned; none until decoded
            const char *machine;
            const char *arch;
            const char *isa;
            uint8_t major;
            uint8_t minor;
        } ident;
        struct {
            const char *name;
            const char *cls;
            const char *with;
            uint32_t size;
            uint16_t reloc;
            uint16_t selector;
            uint8_t space;
            uint8_t delta;
            uint8_t type;
        } xpsect;
        struct {
            vec_t *list; // objseg_t
        } segment;
        struct {
            const char *name;
            uint16_t signature;
        } signat;
        struct {
            vec_t *list; // objrec_fninfo_t
        } fninfo;
        struct {
            const char *psect; // as stored: empty for the absolute psect
            const char *localPrefix;
            const char *argPrefix;
            uint16_t depth;
        } fnconf;
        struct {
            const char *name; // as stored
            uint32_t limit;
        } psectlim;
        struct {
            const char *input;
            const char *output;
        } listreloc;
        struct {
            objcmplx_t *expr;
        } condexpr;
        struct {
            vec_t *list; // objrec_dabs_t
        } dabs;
        struct {
            uint8_t space;
            uint32_t limit;
        } codelimit;
        struct {
            vec_t *list; // interned function names
            uint16_t number;
        } fnalign;
        struct {
            const char *name;
            const char *cls;
            uint16_t flags;
            uint8_t space;
            uint8_t delta;
            uint8_t noffset;
            uint32_t start;
            uint32_t end;
        } psectbound;
    } f;
};

// A new empty record; a type outside 1 to 23 records error 4.
objrec_t *objrec_new(uint32_t type, objcode_t *model);
// With the model's byte orders and a buffer of OBJ_REC_MAX_DATA bytes.
objrec_t *objrec_newForWriting(uint32_t type, objcode_t *model);
void objrec_free(objrec_t *rec);
// Capacity n, keeping the bytes; above 512 or below the length: error 5.
bool objrec_resize(objrec_t *rec, uint32_t n);
// Appends the characters without the terminator; false past 512 bytes.
bool objrec_appendString(objrec_t *rec, const char *s);

// Reads and validates the next record. Errors: 1 no stream, 7/8/9 the
// stream ends in the length, type or data (with the file position), 4 bad
// type, 5 too long, and those of objrec_validate; the record is then freed.
objrec_t *objrec_read(FILE *f, objcode_t *owner);
// Checks the minimum length (error 11), then decodes the type's fields.
bool objrec_validate(objrec_t *rec);
objbyteorder_t *objrec_getByteOrder(const objrec_t *rec);
// New orders send a validated record back to undecoded. An IDENT record
// takes only the default orders (error 6).
bool objrec_setByteOrder(objrec_t *rec, objbyteorder_t *order);

objcode_t *objrec_getObject(const objrec_t *rec);
uint32_t objrec_getType(const objrec_t *rec);
uint32_t objrec_getLength(const objrec_t *rec);
uint32_t objrec_getHeaderLength(const objrec_t *rec);
uint32_t objrec_getTotalLength(const objrec_t *rec);
uint8_t objrec_getDataByte(const objrec_t *rec, uint32_t index);

// IDENT.
objbyteorder_t *objrec_getIdentByteOrder(const objrec_t *rec);
uint32_t objrec_getIdentMajor(const objrec_t *rec);
uint32_t objrec_getIdentMinor(const objrec_t *rec);
const char *objrec_getIdentMachine(const objrec_t *rec);
const char *objrec_getIdentArch(const objrec_t *rec);
const char *objrec_getIdentIsa(const objrec_t *rec);
// Both IDENT with equal orders, version and strings; no error otherwise.
bool objrec_identEqual(const objrec_t *a, const objrec_t *b);

// TEXT (and LR_TEXT for the length and bytes).
const char *objrec_getTextPsect(const objrec_t *rec);
uint32_t objrec_getTextOffset(const objrec_t *rec);
uint32_t objrec_getTextLength(const objrec_t *rec);
uint8_t objrec_getTextByte(const objrec_t *rec, uint32_t index);

// PSECT, XPSECT, PSECTLIM, PSECTBOUND, as each type has the field.
uint32_t objrec_getPsectFlags(const objrec_t *rec);
const char *objrec_getPsectName(const objrec_t *rec);
const char *objrec_getPsectClass(const objrec_t *rec);
uint32_t objrec_getPsectSpace(const objrec_t *rec);
uint32_t objrec_getPsectDelta(const objrec_t *rec);
uint32_t objrec_getPsectMaxSize(const objrec_t *rec);
uint32_t objrec_getPsectReloc(const objrec_t *rec);
uint32_t objrec_getPsectSelector(const objrec_t *rec);
uint32_t objrec_getPsectType(const objrec_t *rec);
const char *objrec_getPsectWith(const objrec_t *rec);
uint32_t objrec_getPsectLimit(const objrec_t *rec);
uint32_t objrec_getPsectBoundStart(const objrec_t *rec);
uint32_t objrec_getPsectBoundEnd(const objrec_t *rec);

// SYM, XSYM.
uint32_t objrec_countSyms(const objrec_t *rec);
uint32_t objrec_getSymValue(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSymType(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSymFlags(const objrec_t *rec, uint32_t index);
const char *objrec_getSymPsect(const objrec_t *rec, uint32_t index);
const char *objrec_getSymName(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSymSelector(const objrec_t *rec, uint32_t index); // XSYM

// START, SEGSTART; END.
uint32_t objrec_getStartOffset(const objrec_t *rec);
const char *objrec_getStartPsect(const objrec_t *rec);
uint32_t objrec_getEndFlags(const objrec_t *rec);

// SEGMENT.
uint32_t objrec_countSegments(const objrec_t *rec);
const char *objrec_getSegmentName(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSegmentSize(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSegmentBase(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSegmentOrigin(const objrec_t *rec, uint32_t index);
uint32_t objrec_getSegmentSelector(const objrec_t *rec, uint32_t index);

// SIGNAT, FNCONF, LISTRELOC, CODELIMIT, CONDEXPR.
uint32_t objrec_getSignature(const objrec_t *rec);
const char *objrec_getSignatName(const objrec_t *rec);
const char *objrec_getFnconfPsect(const objrec_t *rec);
const char *objrec_getFnconfLocalPrefix(const objrec_t *rec);
const char *objrec_getFnconfArgPrefix(const objrec_t *rec);
uint32_t objrec_getFnconfDepth(const objrec_t *rec);
const char *objrec_getListInput(const objrec_t *rec);
const char *objrec_getListOutput(const objrec_t *rec);
uint32_t objrec_getCodelimitSpace(const objrec_t *rec);
uint32_t objrec_getCodelimitLimit(const objrec_t *rec);
objcmplx_t *objrec_getCondExpr(const objrec_t *rec);

// DABS.
uint32_t objrec_countDabs(const objrec_t *rec);
uint32_t objrec_getDabsSpace(const objrec_t *rec, uint32_t index);
uint32_t objrec_getDabsAddress(const objrec_t *rec, uint32_t index);
uint32_t objrec_getDabsSize(const objrec_t *rec, uint32_t index);
const char *objrec_getDabsName(const objrec_t *rec, uint32_t index);

// FNALIGN.
uint32_t objrec_countFnalign(const objrec_t *rec);
const char *objrec_getFnalignName(const objrec_t *rec, uint32_t index);
uint32_t objrec_getFnalignList(const objrec_t *rec);

// FNINFO. A sub-record accessor used on a sub-type it does not serve
// records error 19 with that sub-type.
uint32_t objrec_countFninfo(const objrec_t *rec);
const objrec_fninfo_t *objrec_getFninfoEntry(const objrec_t *rec, uint32_t index);
uint32_t objrec_getFninfoType(const objrec_t *rec, uint32_t index);
const char *objrec_getFninfoName(const objrec_t *rec, uint32_t index);     // FNADDR, FNSIZE, FNROOT
const char *objrec_getFninfoCaller(const objrec_t *rec, uint32_t index);   // FNCALL, FNARG, FNINDIR, FNINDARG, FNBREAK
const char *objrec_getFninfoCallee(const objrec_t *rec, uint32_t index);   // FNCALL, FNARG, FNBREAK
uint32_t objrec_getFninfoSignature(const objrec_t *rec, uint32_t index);   // FNINDIR, FNINDARG, FNSIGARG
uint32_t objrec_getFninfoCallerSignature(const objrec_t *rec, uint32_t index); // FNSIGARG
uint32_t objrec_getFninfoLocals(const objrec_t *rec, uint32_t index);      // FNSIZE
uint32_t objrec_getFninfoArgs(const objrec_t *rec, uint32_t index);        // FNSIZE

// RELOC, LR_RELOC.
uint32_t objrec_countRelocs(const objrec_t *rec);
const objrec_reloc_t *objrec_getRelocEntry(const objrec_t *rec, uint32_t index);
const objrec_reloc_t *objrec_getLrRelocEntry(const objrec_t *rec, uint32_t index); // LR_RELOC
int32_t objrec_getRelocTextRecord(const objrec_t *rec); // -1 also on a wrong type
int32_t objrec_getRelocType(const objrec_t *rec, uint32_t index); // -1 also on a wrong type or index
uint32_t objrec_getRelocOffset(const objrec_t *rec, uint32_t index);
uint32_t objrec_getRelocSize(const objrec_t *rec, uint32_t index);
uint32_t objrec_getRelocData(const objrec_t *rec, uint32_t index);   // LR_RELOC
uint32_t objrec_getRelocDigits(const objrec_t *rec, uint32_t index); // LR_RELOC
bool objrec_isRelocNamed(const objrec_t *rec, uint32_t index);
bool objrec_isRelocBit(const objrec_t *rec, uint32_t index);
bool objrec_isRelocComplex(const objrec_t *rec, uint32_t index);
const char *objrec_getRelocName(const objrec_t *rec, uint32_t index);
objcmplx_t *objrec_getRelocComplex(const objrec_t *rec, uint32_t index);
bool objrec_isRelocRangeCheck(const objrec_t *rec, uint32_t index);
