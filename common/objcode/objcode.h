// The object model: one object file in memory. It keeps every record in
// file order and, beside them, the tables the records describe: psects with
// their text and relocations, symbols, segments, memory spaces, the entry
// point, the IDENT facts, the function information and environment, and the
// relocatable-listing text.
//
// Reading is also validating: each record is applied by the handler of its
// type, and a record that contradicts earlier ones stops the read with an
// entry in the error list. Accessors answer 0, false or none for a missing
// model; an index past the end records error 10.
#pragma once
#include <cstdint>
#include <cstdio>

#include "objerr.h"

struct hash_t;
struct matrix_t;
struct objbyteorder_t;
struct objfunc_t;
struct objpsect_t;
struct objrec_t;
struct objseg_t;
struct objspace_t;
struct objsym_t;
struct objtext_t;
struct ptrset_t;
struct skiplist_t;
struct vec_t;

enum { OBJCODE_SPACES = 256 };

// One FNSIGARG pair.
struct objcode_sigarg_t {
    uint16_t caller;
    uint16_t callee;
};

struct objcode_t {
    struct {
        vec_t *list; // objrec_t, in file order; the index is the record number
        uint8_t initd; // the whole file was read
        objbyteorder_t *byteorder; // the default, or the IDENT record's orders
    } records;
    struct {
        objrec_t *record; // the most recent IDENT record
        uint32_t major;
        uint32_t minor;
        const char *machine;
        const char *arch;
        const char *isa;
    } ident;
    struct {
        vec_t *list; // objsym_t, in record order
        uint32_t namewidth;
    } symbols;
    struct {
        hash_t *table; // name -> objpsect_t
        uint32_t namewidth;
    } psects;
    struct {
        uint32_t offset;
        objpsect_t *psect; // where RELOC records apply; none before a TEXT record
    } text;
    struct {
        hash_t *table; // name -> objseg_t
        uint32_t namewidth;
    } segments;
    struct {
        uint32_t offset;
        const char *psect;
        uint8_t has;
    } start;
    struct {
        skiplist_t *table; // name -> objfunc_t
        uint32_t namewidth;
        vec_t *sigargs;        // objcode_sigarg_t, by caller then callee
        matrix_t *sigargIndex; // (caller, callee) -> pair
        struct {
            vec_t *list; // vectors of objfunc_t; by list number while reading
            uint32_t count;
            matrix_t *index; // (list number, function) while reading
        } alignments;
    } functions;
    struct {
        const char *localPrefix;
        const char *argPrefix;
        const char *dataPsect;
        uint16_t depth;
        uint8_t hasDepth;
    } fnconf;
    struct {
        uint32_t count;
        objspace_t *list[OBJCODE_SPACES];
        ptrset_t *psects[OBJCODE_SPACES]; // objpsect_t by name
        uint32_t namewidth;
    } spaces;
    struct {
        uint32_t namewidth;
        vec_t *inputs;  // interned names of the relocatable listings
        vec_t *outputs; // and of the listings made from them
    } listings;
    struct {
        objtext_t *text;
        uint32_t line;   // from 1; 0 before the first byte
        uint32_t width;  // longest line
        uint32_t column;
        uint32_t end;    // offset just past the most recent LR_TEXT text
        objrec_t *record; // the most recent LR_TEXT record
    } listing;
    objerr_t *errors;
};

objcode_t *objcode_new();
int objcode_free(objcode_t *obj);
bool objcode_reset(objcode_t *obj);
// Resets the model, then reads and applies every record of the stream;
// true when the whole file was read and applied.
bool objcode_read(objcode_t *obj, FILE *f);

objerr_t *objcode_getErrors(objcode_t *obj);
void objcode_clearErrors(objcode_t *obj);
uint32_t objcode_getLastError(objcode_t *obj);

uint32_t objcode_countRecords(const objcode_t *obj);
objrec_t *objcode_getRecord(objcode_t *obj, uint32_t index);
objbyteorder_t *objcode_getByteOrder(const objcode_t *obj);

const char *objcode_getMachine(const objcode_t *obj);
const char *objcode_getArch(const objcode_t *obj);
const char *objcode_getIsa(const objcode_t *obj);
uint32_t objcode_getMajorVersion(const objcode_t *obj);
uint32_t objcode_getMinorVersion(const objcode_t *obj);
bool objcode_isVersionAtLeast(const objcode_t *obj, uint32_t major, uint32_t minor);

uint32_t objcode_countSymbols(const objcode_t *obj);
objsym_t *objcode_getSymbol(objcode_t *obj, uint32_t index);

objpsect_t *objcode_findPsect(const objcode_t *obj, const char *name);
// New vectors of names sorted byte-wise; the caller frees them.
vec_t *objcode_getPsectNames(const objcode_t *obj);
vec_t *objcode_getSegmentNames(const objcode_t *obj);
vec_t *objcode_getFunctionNames(const objcode_t *obj);

uint32_t objcode_getStartOffset(const objcode_t *obj);
const char *objcode_getStartPsect(const objcode_t *obj);
bool objcode_hasStart(const objcode_t *obj);

objseg_t *objcode_findSegment(const objcode_t *obj, const char *name);
objfunc_t *objcode_findFunction(const objcode_t *obj, const char *name);

uint32_t objcode_countSigargs(const objcode_t *obj);
bool objcode_getSigarg(objcode_t *obj, uint32_t index, uint16_t *caller, uint16_t *callee);

uint32_t objcode_countAlignLists(const objcode_t *obj);
uint32_t objcode_countAlignListFunctions(objcode_t *obj, uint32_t list);
objfunc_t *objcode_getAlignListFunction(objcode_t *obj, uint32_t list, uint32_t index);

uint32_t objcode_countSpaces(const objcode_t *obj);
// The n-th existing space by ascending number.
objspace_t *objcode_getSpaceAt(objcode_t *obj, uint32_t n);
// None when absent; error 53 for a number of 256 or more.
objspace_t *objcode_getSpace(objcode_t *obj, uint32_t number);
// The psects placed in a space, by name; none when the space does not exist.
ptrset_t *objcode_getSpacePsects(const objcode_t *obj, uint32_t number);

// The function environment; unset values read as "(abs)" and "".
const char *objcode_getDataPsect(const objcode_t *obj);
bool objcode_hasDataPsect(const objcode_t *obj);
const char *objcode_getArgPrefix(const objcode_t *obj);
bool objcode_hasArgPrefix(const objcode_t *obj);
const char *objcode_getLocalPrefix(const objcode_t *obj);
bool objcode_hasLocalPrefix(const objcode_t *obj);
uint32_t objcode_getMaxCallDepth(const objcode_t *obj);
bool objcode_hasMaxCallDepth(const objcode_t *obj);

uint32_t objcode_countListings(const objcode_t *obj);
const char *objcode_getListingInput(objcode_t *obj, uint32_t index);
const char *objcode_getListingOutput(objcode_t *obj, uint32_t index);
objtext_t *objcode_getListingText(const objcode_t *obj);

// Used by the record handlers and the writer: find or create.
objpsect_t *objcode_needPsect(objcode_t *obj, const char *name);
objfunc_t *objcode_needFunction(objcode_t *obj, const char *name);
// With a psect, the psect also joins the space's psect set.
objspace_t *objcode_needSpace(objcode_t *obj, uint32_t number, objpsect_t *psect);
