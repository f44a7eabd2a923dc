/*
 * Builds the records of an object module from its model and writes them to a stream, after the
 * whole list stands in memory or piece by piece while it grows. generate makes IDENT first, frees
 * the old list and lets gen_t::run call its methods in a fixed order. A record is opened, filled
 * through put helpers that refuse what does not fit, and appended to the list; until then it waits
 * in gen_t::pending, from which a failed run frees it. The records share the byte order descriptor
 * owned by IDENT, so IDENT must outlive them.
 */
#include "objwrite.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "objbyteorder.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "objformat.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objrec.h"
#include "objreloc.h"
#include "objseg.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "vector.h"

namespace {

// Limits the data of a record; the header that write_record puts in front is not counted.
const uint32_t CAPACITY = OBJ_REC_WRITE_MAX;

// The terminator is not counted, so a size that includes a written string adds 1. Null counts as
// the empty string, which matches what put_str writes for it.
uint32_t length_of(const char *s)
{
    return s ? static_cast<uint32_t>(strlen(s)) : 0;
}

// A missing name counts as the absolute psect too, so null and OBJ_ABS_PSECT give the same bytes
// in a record.
bool is_abs(const char *name)
{
    return !name || strcmp(name, OBJ_ABS_PSECT) == 0;
}

// A psect name as written: the absolute psect is the empty string.
const char *stored_psect(const char *name)
{
    return is_abs(name) ? "" : name;
}

// Tests a whole entry before its first field is written, so that an entry is not cut in two by the
// end of a record.
bool room(const objrec_t *r, uint32_t n)
{
    return r->length + n <= CAPACITY;
}

// All or nothing: when the bytes do not fit, the record and its length stay as they were and the
// result is false.
bool put_bytes(objrec_t *r, const void *bytes, uint32_t n)
{
    if (!room(r, n))
        return false;
    // With n of 0 the source pointer may be null, which memcpy does not allow even for no bytes.
    if (n)
        memcpy(r->data + r->length, bytes, n);
    r->length = static_cast<uint16_t>(r->length + n);
    return true;
}

// Keeps the low eight bits of v; a caller with a wider value has to check its range first.
bool put8(objrec_t *r, uint32_t v)
{
    const uint8_t b = static_cast<uint8_t>(v);
    return put_bytes(r, &b, 1);
}

// Keeps the low 16 bits of v and lays them out in the record's own byte order, so byteorder must
// be set before the first call.
bool put16(objrec_t *r, uint32_t v)
{
    uint8_t b[2];
    objbyteorder_put16(r->byteorder, b, static_cast<uint16_t>(v));
    return put_bytes(r, b, 2);
}

bool put32(objrec_t *r, uint32_t v)
{
    uint8_t b[4];
    objbyteorder_put32(r->byteorder, b, v);
    return put_bytes(r, b, 4);
}

// A string with its terminator; none writes the empty string.
bool put_str(objrec_t *r, const char *s)
{
    return put_bytes(r, s ? s : "", length_of(s) + 1);
}

// Goes through stored_psect, so a size computed for a psect name has to use stored_psect as well,
// or the absolute psect is counted too long.
bool put_psect(objrec_t *r, const char *name)
{
    return put_str(r, stored_psect(name));
}

// A complex expression with its closing operation; what failed, or none.
const char *put_complex(objrec_t *r, const objcmplx_t *expr)
{
    // No expression writes nothing at all, not even a closing operation, and counts as success.
    if (!expr)
        return nullptr;
    // read in place: this runs for every complex relocation written
    for (uint32_t i = 0; i < expr->count; i++) {
        const objcmplx_op_t &op = expr->ops[i];
        if (!put8(r, op.code))
            return "failed to write complex op";
        // A value operand takes four bytes after the code. A string operand is written with its
        // terminator, and an operation whose string is null gets its code alone.
        if (objcmplx_codeHasValue(op.code)) {
            if (!put32(r, op.value))
                return "failed to write complex op value operand";
        } else if (objcmplx_codeHasString(op.code) && op.string && !put_str(r, op.string)) {
            return "failed to write complex op string operand";
        }
    }
    // The closing operation is where a range-check differs from an ordinary expression; it is not
    // among the stored operations, so it is added here.
    if (!put8(r, expr->rangeCheck ? OBJ_CMPLX_RNG : OBJ_CMPLX_END))
        return "failed to write complex op";
    return nullptr;
}

// The bytes one relocation entry takes.
uint32_t reloc_entry_size(const objreloc_t *r)
{
    // Must match what objrec_writeReloc puts down. A listing entry has data (4), offset (1), type
    // and size (1) and digits (1), which is 7; another has offset (2) and type and size (1), which
    // is 3. The operand follows: a name with terminator, a complex expression or one zero byte. A
    // plain relocation by the name "foo" takes 3 + 3 + 1 = 7 bytes.
    uint32_t n = objreloc_hasListing(r) ? 7 : 3;
    if (objreloc_kindHasName(objreloc_getType(r)))
        n += length_of(objreloc_getName(r)) + 1;
    else if (objreloc_kindHasComplex(objreloc_getType(r)))
        n += objcmplx_getLength(objreloc_getComplex(r));
    else
        n += 1;
    return n;
}

// The generation of one record list.
struct gen_t {
    // The first five fields are set by position in generate, so their order matters; the later
    // ones start from their defaults.
    vec_t *records;
    objcode_t *obj;
    objerr_t *errors;
    objbyteorder_t *order; // of every record after IDENT
    // Owns its records until append moves them to the list. A method can therefore return on
    // failure without freeing what it opened.
    std::vector<objrec_t *> pending; // made, not yet in the list
    FILE *out = nullptr;   // streaming: final records are written and freed
    // Keeps record numbers in error messages the same as if the list had never been emptied.
    uint32_t flushed = 0;  // records written and freed, after IDENT
    bool ident_written = false;

    // The result is null when no record could be made. The order is set here because the 16-bit
    // and 32-bit put helpers read it from the record.
    objrec_t *open(uint32_t type)
    {
        objrec_t *r = objrec_newForWriting(type, obj);
        if (r) {
            r->byteorder = order;
            pending.push_back(r);
        }
        return r;
    }
    // Ownership passes from pending to the list. The record may still be filled afterwards, as the
    // list holds the pointer, but no flush may come before that filling is finished.
    void append(objrec_t *r)
    {
        for (size_t i = 0; i < pending.size(); i++)
            if (pending[i] == r)
                pending.erase(pending.begin() + long(i));
        vec_add(records, r);
    }
    // The index the record has, or would have, in the list.
    unsigned index_of(const objrec_t *r) const
    {
        // IDENT stays at place 0, the others are shifted by what was flushed. After 5 flushed
        // records the one at place 1 reports 6. A null record, or one still pending, gets the
        // number that the next appended record would have.
        for (uint32_t i = 0; i < vec_size(records); i++)
            if (vec_elementAt(records, i) == r)
                return i ? flushed + i : 0;
        return flushed + vec_size(records);
    }
    bool flush();
    // The result is false in every case, so a caller can record the error and return in one
    // statement. A null detail is passed on as it is.
    bool fail(uint32_t code, const objrec_t *r, const char *detail)
    {
        objerr_add(errors, code, index_of(r), detail);
        return false;
    }
    // Records two errors: the excess size first, then the code of the record kind that could not
    // be written.
    bool too_big(uint32_t code, uint32_t size, const char *detail)
    {
        objerr_add(errors, OBJERR_EXCESS_DATA, unsigned(OBJ_REC_HEADER_SIZE), unsigned(size));
        return fail(code, nullptr, detail);
    }
    // The open record of a packed list when the entry fits into it, else a
    // new record of the type; a record left behind joins the list.
    objrec_t *pack(objrec_t *&r, uint32_t type, uint32_t size)
    {
        // The type is compared as well as the room, because symbols alternates between two record
        // types and has to keep the symbols in their order.
        if (r && r->type == type && room(r, size))
            return r;
        if (r)
            append(r);
        // The caller's variable changes too, and is null when opening failed. The new record is
        // still pending, so the caller must append the last one itself after its loop.
        return r = open(type);
    }
    // After a complete run there is nothing left here to free; after a failed one these are the
    // records that were opened but did not reach the list.
    void discard()
    {
        for (objrec_t *r : pending)
            objrec_free(r);
        pending.clear();
    }

    bool fnconf();
    bool codelimits();
    bool psect(objpsect_t *p);
    bool text(objpsect_t *p);
    bool empty_text(const char *name);
    bool range_checks(objtext_t *text, objrec_t *reloc);
    bool condition(const objcmplx_t *expr);
    bool segments();
    bool start();
    bool symbols();
    bool dabs();
    bool signatures();
    bool fninfo();
    bool fnalign();
    bool listreloc();
    bool listing();
    bool end();
    bool run();
};

// The IDENT record, validated so that it owns the descriptor of the orders
// it declares, which the records after it use.
objrec_t *make_ident(objcode_t *obj)
{
    objrec_t *r = objrec_newForWriting(OBJ_REC_IDENT, obj);
    const char *detail = nullptr;
    if (r) {
        // IDENT's own data is read with the default orders.
        r->byteorder = objbyteorder_default();
        // The two orders come first in the record, as four bytes and two bytes, followed by the
        // machine text and the version.
        uint8_t o32[4], o16[2];
        objbyteorder_get32Order(objcode_getByteOrder(obj), o32);
        objbyteorder_get16Order(objcode_getByteOrder(obj), o16);
        put_bytes(r, o32, 4);
        put_bytes(r, o16, 2);
        const char *machine = objcode_getMachine(obj);
        const char *arch = objcode_getArch(obj);
        const char *isa = objcode_getIsa(obj);
        // Each condition writes its part as it is tested, and the chain moves on only when that
        // part succeeded or is absent. Machine "m", arch "a" and ISA "i" give the text
        // "m:a:ISA=i", then a zero byte and two version bytes. An empty machine name writes
        // nothing.
        if (machine && *machine && !put_bytes(r, machine, length_of(machine)))
            detail = "machine name too long";
        else if (arch && !(put8(r, ':') && put_bytes(r, arch, length_of(arch))))
            detail = "machine arch too long";
        else if (isa && !(put_bytes(r, ":ISA=", 5) && put_bytes(r, isa, length_of(isa))))
            detail = "machine ISA too long";
        else if (!put8(r, 0) || !put8(r, objcode_getMajorVersion(obj)) || !put8(r, objcode_getMinorVersion(obj)))
            detail = "no space to record version";
        else if (objrec_validate(r))
            return r;
    }
    // Reached by every failure. The detail is still null when the record could not be made or did
    // not pass validation.
    objrec_free(r);
    objerr_add(objcode_getErrors(obj), OBJERR_GEN_IDENT, 0u, detail);
    return nullptr;
}

// One record with its header; errors 11, 7, 8, 9.
bool write_record(FILE *out, const objrec_t *r, objerr_t *errors)
{
    // A record without data counts as an error, so each kind of record must put at least one byte.
    if (!r || !r->length || !r->data) {
        objerr_add(errors, OBJERR_SHORT_DATA);
        return false;
    }
    // The length goes low byte first whatever byte order the module declares: a length of 0x1234
    // is written as 34 12, then the type.
    const uint8_t header[OBJ_REC_HEADER_SIZE] = {uint8_t(r->length), uint8_t(r->length >> 8), uint8_t(r->type)};
    // Length and type are written by separate calls so that a failure can be reported with its own
    // code and the stream position.
    if (fwrite(header, 1, 2, out) != 2) {
        objerr_add(errors, OBJERR_IO_LENGTH, ftell(out));
        return false;
    }
    if (fwrite(header + 2, 1, 1, out) != 1) {
        objerr_add(errors, OBJERR_IO_TYPE, ftell(out));
        return false;
    }
    if (fwrite(r->data, 1, r->length, out) != r->length) {
        objerr_add(errors, OBJERR_IO_DATA, ftell(out));
        return false;
    }
    return true;
}

// When streaming, writes the records of the list and frees all but IDENT,
// which owns the byte orders of the others: the text of a large psect then
// never stands in memory as records.
bool gen_t::flush()
{
    if (!out)
        return true;
    const uint32_t n = vec_size(records);
    // IDENT is written by the first flush and passed over by later ones, since it stays in the
    // list.
    for (uint32_t i = ident_written ? 1 : 0; i < n; i++)
        if (!write_record(out, static_cast<const objrec_t *>(vec_elementAt(records, i)), errors))
            return false;
    ident_written = true;
    // With IDENT alone in the list there is nothing to free.
    if (n <= 1)
        return true;
    objrec_t *ident = static_cast<objrec_t *>(vec_elementAt(records, 0));
    // Pointers to these records are dead from here on, so whoever calls flush must have dropped
    // its own; text clears its RELOC pointer first.
    for (uint32_t i = 1; i < n; i++)
        objrec_free(static_cast<objrec_t *>(vec_elementAt(records, i)));
    vec_clear(records);
    vec_add(records, ident);
    // With IDENT and four others in the list, n is 5 and the count grows by 4.
    flushed += n - 1;
    return true;
}

// One set field is enough to call for the record. The others are then written as well, an unset
// data psect as the empty string, because the fields have fixed places.
bool gen_t::fnconf()
{
    if (!objcode_hasDataPsect(obj) && !objcode_hasArgPrefix(obj) && !objcode_hasLocalPrefix(obj) &&
        !objcode_hasMaxCallDepth(obj))
        return true;
    objrec_t *r = open(OBJ_REC_FNCONF);
    // The record is null here, so the error carries the number the record would have had.
    if (!r)
        return fail(OBJERR_GEN_FNCONF, r, nullptr);
    if (!put_psect(r, objcode_hasDataPsect(obj) ? objcode_getDataPsect(obj) : nullptr))
        return fail(OBJERR_GEN_FNCONF, r, "unable to write psect name");
    if (!put_str(r, objcode_getLocalPrefix(obj)))
        return fail(OBJERR_GEN_FNCONF, r, "unable to write local prefix");
    if (!put_str(r, objcode_getArgPrefix(obj)))
        return fail(OBJERR_GEN_FNCONF, r, "unable to write arg prefix");
    if (!put16(r, objcode_getMaxCallDepth(obj)))
        return fail(OBJERR_GEN_FNCONF, r, "unable to write max call depth");
    append(r);
    return true;
}

// Each space with a limit gets a record of its own; spaces without one are passed over.
bool gen_t::codelimits()
{
    for (uint32_t i = 0; i < objcode_countSpaces(obj); i++) {
        objspace_t *space = objcode_getSpaceAt(obj, i);
        if (!objspace_hasLimit(space))
            continue;
        objrec_t *r = open(OBJ_REC_CODELIMIT);
        if (!r || !put8(r, objspace_getNumber(space)))
            return fail(OBJERR_GEN_CODELIMIT, r, "unable to write memory-space number in CODELIMIT record");
        if (!put32(r, objspace_getLimit(space)))
            return fail(OBJERR_GEN_CODELIMIT, r, "unable to write limit in CODELIMIT record");
        append(r);
    }
    return true;
}

// A psect without a space is written as space 0, which cannot be told from a real space 0 in the
// record. needs_xpsect exists to avoid writing that needlessly.
uint32_t space_number(const objpsect_t *p)
{
    return objpsect_hasSpace(p) ? objspace_getNumber(objpsect_getSpace(p)) : 0;
}

// XPSECT is written for a psect that has what only XPSECT carries, or a
// space or class that no PSECTBOUND carries: an XPSECT would otherwise give
// a psect that had none the space 0 and a type when read back.
bool needs_xpsect(const objpsect_t *p)
{
    // A psect with only a class and bounds needs no XPSECT, as PSECTBOUND carries the class. The
    // same psect without bounds does need one.
    return objpsect_hasReloc(p) || objpsect_hasDelta(p) || objpsect_hasType(p) || objpsect_getMaxSize(p) ||
           objpsect_getSelector(p) || objpsect_getWith(p) ||
           ((objpsect_hasSpace(p) || objpsect_getClass(p)) && !objpsect_hasBounds(p));
}

// The attribute records come before the text, and each repeats the psect name, which is how it is
// tied to the psect. Limit, bounds and extent produce records only when they are set.
bool gen_t::psect(objpsect_t *p)
{
    const char *name = objpsect_getName(p);
    objrec_t *r = open(OBJ_REC_PSECT);
    if (!r || !put16(r, objpsect_getFlags(p)))
        return fail(OBJERR_GEN_PSECT, r, "failed to write flags");
    if (!put_psect(r, name))
        return fail(OBJERR_GEN_PSECT, r, "failed to write name");
    append(r);

    if (needs_xpsect(p)) {
        r = open(OBJ_REC_XPSECT);
        if (!r || !put32(r, objpsect_getMaxSize(p)))
            return fail(OBJERR_GEN_XPSECT, r, nullptr);
        if (!put16(r, objpsect_getReloc(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write reloc");
        if (!put16(r, objpsect_getSelector(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write selector");
        if (!put8(r, space_number(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write space");
        if (!put8(r, objpsect_getDelta(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write delta");
        // This byte keeps the type that follows at its place in the record.
        if (!put8(r, 0))
            return fail(OBJERR_GEN_XPSECT, r, "failed to clear unused byte");
        if (!put8(r, objpsect_getType(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write type");
        if (!put_psect(r, name))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write name");
        if (!put_str(r, objpsect_getClass(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write class");
        if (!put_str(r, objpsect_getWith(p)))
            return fail(OBJERR_GEN_XPSECT, r, "failed to write with");
        append(r);
    }

    if (objpsect_hasLimit(p)) {
        static const uint8_t zeros[OBJ_PSECTLIM_UNUSED] = {};
        r = open(OBJ_REC_PSECTLIM);
        if (!r || !put32(r, objpsect_getLimit(p)))
            return fail(OBJERR_GEN_PSECTLIM, r, "failed to write limit");
        if (!put_bytes(r, zeros, sizeof zeros))
            return fail(OBJERR_GEN_PSECTLIM, r, "cannot clear 12 unsued bytes");
        if (!put_psect(r, name))
            return fail(OBJERR_GEN_PSECTLIM, r, "failed to write name");
        append(r);
    }

    if (objpsect_hasBounds(p)) {
        r = open(OBJ_REC_PSECTBOUND);
        if (!r || !put8(r, OBJ_PSECTBOUND_NAME_OFFSET))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write name offset");
        if (!put16(r, objpsect_getFlags(p)))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write flags");
        if (!put32(r, objpsect_getBoundsLow(p)))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write bounds start");
        if (!put32(r, objpsect_getBoundsHigh(p)))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write bounds end");
        if (!put8(r, space_number(p)))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write space");
        if (!put8(r, objpsect_getDelta(p)))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write delta");
        if (!put_psect(r, name))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write name");
        if (!put_str(r, objpsect_getClass(p)))
            return fail(OBJERR_GEN_PSECTBOUND, r, "failed to write class");
        append(r);
    }

    // The extent record below is a TEXT record too. It must come after this call, since text
    // writes range-checks that belong to the TEXT record before them.
    if (!text(p))
        return false;
    if (!objpsect_hasExtent(p))
        return true;
    // The extent is expressed by a TEXT record that holds an offset and a name but no bytes.
    r = open(OBJ_REC_TEXT);
    if (!r || !put32(r, objpsect_getExtent(p)))
        return fail(OBJERR_GEN_TEXT, r, "failed to write offset");
    if (!put_psect(r, name))
        return fail(OBJERR_GEN_TEXT, r, "failed to write psect name");
    append(r);
    return true;
}

// Gives a psect a TEXT record at offset 0 with no bytes, for range-checks to follow or for the
// absolute psect to be seen at all.
bool gen_t::empty_text(const char *name)
{
    objrec_t *t = open(OBJ_REC_TEXT);
    if (!t || !put32(t, 0))
        return fail(OBJERR_GEN_TEXT, t, "failed to write offset");
    if (!put_psect(t, name))
        return fail(OBJERR_GEN_TEXT, t, "failed to write psect name");
    append(t);
    return true;
}

// The record holds no offset. Its place between the TEXT records says where the condition applies,
// so the order of appending is part of the meaning.
bool gen_t::condition(const objcmplx_t *expr)
{
    objrec_t *r = open(OBJ_REC_CONDEXPR);
    if (!r)
        return fail(OBJERR_GEN_RELOC, nullptr, "failed to start CONDEXPR record");
    if (const char *detail = put_complex(r, expr))
        return fail(OBJERR_GEN_RELOC, r, detail);
    append(r);
    return true;
}

// The psect's text as TEXT records, each followed by the RELOC record of
// the relocations anchored in it; a relocated field is never split. A
// condition ends the TEXT record before its offset and is written after
// it. The range-checks follow the last TEXT record before the first
// condition, so that a false condition drops none of them.
bool gen_t::text(objpsect_t *p)
{
    objtext_t *text = objpsect_getText(p);
    const char *name = objpsect_getName(p);
    // The RELOC record of the current TEXT record. It stays set after both were appended, so that
    // range-checks can use the room left in it.
    objrec_t *reloc = nullptr;
    bool any_text = false, checks_done = false;
    const uint32_t conditions = objtext_countConditions(text);
    // Moves forward only; it relies on the conditions being kept in offset order.
    uint32_t next_cond = 0;
    // The argument has 64 bits so that UINT64_MAX makes every remaining condition due, even one at
    // 0xFFFFFFFF.
    auto cond_due = [&](uint64_t at) {
        return next_cond < conditions && objtext_getCondition(text, next_cond)->offset <= at;
    };
    auto checks = [&]() {
        // Set before the work, as the checks must be written once: either before the first
        // condition or at the end of the text.
        checks_done = true;
        // Range-checks belong to the psect of the TEXT record before them:
        // a psect without text gets an empty one for them. So does the
        // absolute psect, which readers make from TEXT records alone.
        if (!any_text && (objtext_countRangeChecks(text) || strcmp(name, OBJ_ABS_PSECT) == 0)) {
            if (!empty_text(name))
                return false;
            any_text = true;
            reloc = nullptr;
        }
        return range_checks(text, reloc);
    };
    // The conditions up to offset at (all for UINT64_MAX).
    auto conditions_to = [&](uint64_t at) {
        if (!cond_due(at))
            return true;
        // Range-checks written after a condition would be passed over together with the text when
        // it is 0, so they go out first.
        if (!checks_done && !checks())
            return false;
        for (; cond_due(at); next_cond++)
            if (!condition(objtext_getCondition(text, next_cond)->expr))
                return false;
        // An entry added to the earlier RELOC record would now stand before the condition, so the
        // next relocation has to open a new one.
        reloc = nullptr;
        return true;
    };
    // Counts defined bytes, not the distance between the lowest and highest offset, so gaps take
    // nothing from it.
    uint64_t remaining = objtext_getByteCount(text);
    // Every TEXT record of the psect repeats the offset (4) and the name with its terminator; the
    // absolute psect needs 4 + 0 + 1 = 5 bytes.
    const uint32_t fixed = 4 + length_of(stored_psect(name)) + 1;
    // At least one byte of text must fit behind the fixed part. The test also keeps the
    // subtraction below from wrapping when there is text to write.
    if (remaining && fixed >= CAPACITY)
        return fail(OBJERR_GEN_TEXT, nullptr, "failed to write psect name");
    const uint32_t capacity = CAPACITY - fixed;
    // Held in 64 bits because the position after a byte at 0xFFFFFFFF must not wrap to 0.
    uint64_t offset = objtext_getLoAddr(text);
    // Shared by all records of the psect, which works because the offsets asked for never go back.
    uint32_t cursor = 0;
    // Each pass makes one TEXT record, with its RELOC record when a relocation starts in it.
    while (remaining) {
        uint32_t next;
        // Skips a gap by going to the next defined byte. As long as bytes remain there must be
        // one, so finding none is an error.
        if (offset > UINT32_MAX || !objtext_findByte(text, static_cast<uint32_t>(offset), &next))
            return fail(OBJERR_GEN_TEXT, nullptr, "failed to write text data");
        offset = next;
        // Must come before the TEXT record is opened: the conditions due at this offset, and
        // perhaps the range-checks, have to stand in the list ahead of it.
        if (!conditions_to(offset))
            return false;
        objrec_t *t = open(OBJ_REC_TEXT);
        if (!t || !put32(t, static_cast<uint32_t>(offset)))
            return fail(OBJERR_GEN_TEXT, t, "failed to write offset");
        if (!put_psect(t, name))
            return fail(OBJERR_GEN_TEXT, t, "failed to write psect name");
        any_text = true;
        // a record left behind is complete: it gives back its spare room now
        if (reloc && !objrec_resize(reloc, reloc->length))
            return fail(OBJERR_GEN_RELOC, reloc, "failed to close RELOC record");
        // The flush that follows may free this record, so the pointer must not live past here. The
        // new TEXT record is still pending and is not touched by the flush.
        reloc = nullptr;
        // every record in the list is final now
        if (!flush())
            return false;
        const uint64_t first = offset;
        uint32_t count = 0;
        // the defined bytes this record can take, fetched at once
        uint8_t run_bytes[CAPACITY];
        const uint32_t run = objtext_getRun(text, static_cast<uint32_t>(offset), capacity, run_bytes);
        // The record ends at a gap, when it is full, or at a condition. A condition that falls
        // inside a relocated field is noticed after the field and ends the record there, so the
        // field stays whole.
        while (remaining && count < capacity && offset <= UINT32_MAX && offset - first < run &&
               !(count && cond_due(offset))) {
            const uint32_t at = static_cast<uint32_t>(offset);
            const objtext_reloc_t *placed = objtext_getRelocFrom(text, at, &cursor);
            // Only a placement that starts at this byte is written here; its whole span is then
            // taken in one step.
            const objreloc_t *r = placed && placed->offset == at ? placed->reloc : nullptr;
            if (!r) {
                // plain bytes go in one piece, up to the next relocation or
                // condition, the end of the run or of the record
                uint64_t end = first + run;
                if (end > offset + (capacity - count))
                    end = offset + (capacity - count);
                // Together with the limit before it, this keeps the piece within the record and
                // within the bytes still to write.
                if (end > offset + remaining)
                    end = offset + remaining;
                uint32_t next_reloc;
                if (objtext_nextRelocStart(text, cursor, &next_reloc) && next_reloc < end)
                    end = next_reloc;
                if (next_cond < conditions) {
                    const uint64_t c = objtext_getCondition(text, next_cond)->offset;
                    // With the offset at 0x10, the run ending at 0x40, a relocation at 0x20 and a
                    // condition at 0x18, end falls to 0x20 and then to 0x18. Eight bytes are
                    // copied, the loop stops at the due condition, and the next TEXT record starts
                    // at 0x18.
                    if (c > offset && c < end)
                        end = c;
                }
                const uint32_t n = static_cast<uint32_t>(end - offset);
                if (!put_bytes(t, run_bytes + (offset - first), n))
                    return fail(OBJERR_GEN_TEXT, t, "failed to write text data");
                offset += n;
                remaining -= n;
                count += n;
                continue;
            }
            const uint32_t span = objreloc_getByteCount(r);
            const uint32_t size = reloc_entry_size(r);
            // The field's bytes and its entry must go into a matching pair of records, so when
            // either is full both are closed. With a capacity of 100 and 98 bytes written, a field
            // of 4 starts the next TEXT record.
            if ((reloc && !room(reloc, size)) || count + span > capacity) {
                // An empty TEXT record has no RELOC record yet, so failing here means that the
                // field is longer than any record can hold, and a new record would not help.
                if (!count)
                    return fail(OBJERR_GEN_TEXT, t, "failed to write text data");
                break;
            }
            if (!reloc) {
                // An entry too large for an empty record can never be written, so it is refused
                // before one is opened.
                if (size > CAPACITY)
                    return fail(OBJERR_GEN_RELOC, nullptr, "insufficient space in reloc record");
                // Opened at the first relocation, so a TEXT record without relocations is not
                // followed by an empty RELOC record.
                if (!(reloc = open(OBJ_REC_RELOC)))
                    return fail(OBJERR_GEN_RELOC, nullptr, "failed to start RELOC record");
            }
            for (uint32_t k = 0; k < span; k++)
                if (!put8(t, offset - first + k < run ? run_bytes[offset - first + k] : objtext_getByte(text, at + k)))
                    return fail(OBJERR_GEN_TEXT, t, "failed to write text data");
            // The entry counts from the first byte of its TEXT record, not from the psect: in a
            // record starting at 0x100, a relocation at 0x10A is written with offset 10.
            if (!objrec_writeReloc(records, obj, &reloc, r, static_cast<uint32_t>(offset - first)))
                return false;
            offset += span;
            // Held at 0 rather than wrapping, since remaining is unsigned and controls the outer
            // loop.
            remaining -= span < remaining ? span : remaining;
            count += span;
        }
        // TEXT goes into the list before its RELOC record, although both were open at once,
        // because the relocation offsets refer to the TEXT record in front.
        append(t);
        // The record was made for the full capacity; cutting it to its length matters when a psect
        // fills many of them.
        if (!objrec_resize(t, t->length))
            return fail(OBJERR_GEN_TEXT, t, "failed to close TEXT record");
        if (reloc)
            append(reloc);
    }
    // Without a condition up to the last byte the checks are still to be done, and they belong
    // ahead of the conditions left over.
    if (!checks_done && !checks())
        return false;
    // Conditions beyond the last byte were not reached by the loop and are written at the end.
    return conditions_to(UINT64_MAX);
}

// Continues in the given RELOC record when there is one. The pointer is a copy, so the caller does
// not see a record opened here.
bool gen_t::range_checks(objtext_t *text, objrec_t *reloc)
{
    for (uint32_t i = 0; i < objtext_countRangeChecks(text); i++) {
        const objreloc_t *r = objtext_getRangeCheck(text, i);
        const uint32_t size = reloc_entry_size(r);
        // Room is tested here because objrec_writeReloc reports a full record as an error and does
        // not start another.
        if (!reloc || !room(reloc, size)) {
            if (size > CAPACITY)
                return fail(OBJERR_GEN_RELOC, nullptr, "insufficient space in reloc record");
            if (!(reloc = open(OBJ_REC_RELOC)))
                return fail(OBJERR_GEN_RELOC, nullptr, "failed to start RELOC record");
            // Joins the list before it has entries, which puts it right behind the records already
            // written for this psect.
            append(reloc);
        }
        // A range-check covers no bytes of the TEXT record, so its offset is 0.
        if (!objrec_writeReloc(records, obj, &reloc, r, 0))
            return false;
    }
    return true;
}

bool gen_t::segments()
{
    // The list of names is freed below, so a failure sets ok and leaves the loop instead of
    // returning.
    vec_t *names = objcode_getSegmentNames(obj);
    objrec_t *r = nullptr;
    bool ok = true;
    for (uint32_t i = 0; ok && i < vec_size(names); i++) {
        objseg_t *seg = objcode_findSegment(obj, static_cast<const char *>(vec_elementAt(names, i)));
        const char *name = objseg_getName(seg);
        // The entry consists of size (4), base (4), selector (2), unused (2) and origin (4), and
        // then the name with its terminator.
        const uint32_t size = OBJ_SEGMENT_ENTRY_FIXED + length_of(name) + 1;
        if (!seg || size > CAPACITY) {
            ok = fail(OBJERR_GEN_SEGMENT, r, "segment name too long");
            break;
        }
        // Segments share a record while they fit, and the entry is measured whole, so none is
        // split.
        if (!pack(r, OBJ_REC_SEGMENT, size)) {
            ok = fail(OBJERR_GEN_SEGMENT, r, nullptr);
            break;
        }
        static const uint8_t zeros[2] = {};
        // Stops at the first field that fails; fail records its message and yields false, which
        // becomes ok.
        ok = (put32(r, objseg_getSize(seg)) || fail(OBJERR_GEN_SEGMENT, r, "failed to write size")) &&
             (put32(r, objseg_getBase(seg)) || fail(OBJERR_GEN_SEGMENT, r, "failed to write base")) &&
             (put16(r, objseg_getSelector(seg)) || fail(OBJERR_GEN_SEGMENT, r, "failed to write selector")) &&
             (put_bytes(r, zeros, 2) || fail(OBJERR_GEN_SEGMENT, r, "failed to clear 2 unused bytes")) &&
             (put32(r, objseg_getOrigin(seg)) || fail(OBJERR_GEN_SEGMENT, r, "failed to write origin")) &&
             (put_str(r, name) || fail(OBJERR_GEN_SEGMENT, r, "failed to write name"));
    }
    vec_free(names);
    // On failure the record stays pending and is freed by discard.
    if (ok && r)
        append(r);
    return ok;
}

// A module without a start address has no START record; one that starts in the absolute psect has
// an empty name in it.
bool gen_t::start()
{
    if (!objcode_hasStart(obj))
        return true;
    objrec_t *r = open(OBJ_REC_START);
    if (!r || !put32(r, objcode_getStartOffset(obj)))
        return fail(OBJERR_GEN_START, r, "failed to write offset");
    if (!put_psect(r, objcode_getStartPsect(obj)))
        return fail(OBJERR_GEN_START, r, "failed to write psect");
    append(r);
    return true;
}

bool gen_t::symbols()
{
    objrec_t *r = nullptr;
    for (uint32_t i = 0; i < objcode_countSymbols(obj); i++) {
        objsym_t *sym = objcode_getSymbol(obj, i);
        if (!sym)
            return fail(OBJERR_GEN_SYM, r, "undefined symbol");
        const bool xsym = objsym_hasSelector(sym);
        const uint32_t type = xsym ? OBJ_REC_XSYM : OBJ_REC_SYM;
        // The 8 bytes are value (4), flags with type (2) and two terminators. Name "main" in psect
        // "text" takes 8 + 4 + 4 = 16, or 18 with a selector.
        const uint32_t size =
            8 + (xsym ? 2 : 0) + length_of(stored_psect(objsym_getPsect(sym))) + length_of(objsym_getName(sym));
        if (size > CAPACITY)
            return too_big(OBJERR_GEN_SYM, size, "failed to write name");
        // A symbol with a selector needs the other record type, so a change between the two kinds
        // closes the open record even if it has room.
        if (!pack(r, type, size))
            return fail(OBJERR_GEN_SYM, r, "undefined symbol");
        if (!put32(r, objsym_getValue(sym)))
            return fail(OBJERR_GEN_SYM, r, "failed to write value");
        // Flags and type share one 16-bit word, so their bits must not overlap.
        if (!put16(r, objsym_getFlags(sym) | objsym_getType(sym)))
            return fail(OBJERR_GEN_SYM, r, "failed to write flags|type");
        if (xsym && !put16(r, objsym_getSelector(sym)))
            return fail(OBJERR_GEN_SYM, r, "failed to write selector");
        if (!put_psect(r, objsym_getPsect(sym)))
            return fail(OBJERR_GEN_SYM, r, "failed to write psect");
        if (!put_str(r, objsym_getName(sym)))
            return fail(OBJERR_GEN_SYM, r, "failed to write name");
    }
    if (r)
        append(r);
    return true;
}

// Entries of different spaces can share a record, because each one begins with its space number.
bool gen_t::dabs()
{
    objrec_t *r = nullptr;
    for (uint32_t i = 0; i < objcode_countSpaces(obj); i++) {
        objspace_t *space = objcode_getSpaceAt(obj, i);
        for (uint32_t k = 0; k < objspace_countDabs(space); k++) {
            // An entry without a name is written with the empty string, so a reader still finds a
            // terminator.
            const char *name = objspace_hasDabsName(space, k) ? objspace_getDabsName(space, k) : nullptr;
            const uint32_t size = OBJ_DABS_ENTRY_FIXED + length_of(name) + 1;
            if (size > CAPACITY)
                return too_big(OBJERR_GEN_DABS, size, "unable to start DABS record");
            if (!pack(r, OBJ_REC_DABS, size))
                return fail(OBJERR_GEN_DABS, r, "unable to start DABS record");
            if (!put8(r, objspace_getNumber(space)))
                return fail(OBJERR_GEN_DABS, r, "unable to write space number in DABS record");
            if (!put32(r, objspace_getDabsAddress(space, k)))
                return fail(OBJERR_GEN_DABS, r, "unable to write address in DABS record");
            if (!put32(r, objspace_getDabsSize(space, k)))
                return fail(OBJERR_GEN_DABS, r, "unable to write size in DABS record");
            if (!put_str(r, name))
                return fail(OBJERR_GEN_DABS, r, "unable to write name in DABS record");
        }
    }
    if (r)
        append(r);
    return true;
}

// One record for each function that has a signature; the others are passed over. As the names must
// be freed at the end, failures go through ok.
bool gen_t::signatures()
{
    vec_t *names = objcode_getFunctionNames(obj);
    bool ok = true;
    for (uint32_t i = 0; ok && i < vec_size(names); i++) {
        objfunc_t *f = objcode_findFunction(obj, static_cast<const char *>(vec_elementAt(names, i)));
        if (!f) {
            ok = fail(OBJERR_GEN_SIGNAT, nullptr, "missing function");
            break;
        }
        if (!objfunc_hasSignature(f))
            continue;
        objrec_t *r = open(OBJ_REC_SIGNAT);
        if (!r || !put16(r, objfunc_getSignature(f)))
            ok = fail(OBJERR_GEN_SIGNAT, r, "failed to write function signature");
        else if (!put_str(r, objfunc_getName(f)))
            ok = fail(OBJERR_GEN_SIGNAT, r, "failed to write function name");
        else
            append(r);
    }
    vec_free(names);
    return ok;
}

// FNINFO sub-records go into the open record while they fit, else into a
// new record that joins the list at once.
struct fninfo_t {
    // Reaches the list, the errors and the opening of records through the generator, which must
    // outlive this helper.
    gen_t &g;
    // Already belongs to the list while it is being filled, so no flush may happen while it is in
    // use.
    objrec_t *open = nullptr;

    // Room for a sub-record of size bytes; the record to write it into.
    objrec_t *room_for(uint32_t size, const char *start_failure)
    {
        // Such a sub-record would not fit into an empty record either.
        if (size > CAPACITY) {
            g.too_big(OBJERR_GEN_FNINFO, size, start_failure);
            return nullptr;
        }
        if (open && room(open, size))
            return open;
        if (!(open = g.open(OBJ_REC_FNINFO))) {
            g.fail(OBJERR_GEN_FNINFO, nullptr, start_failure);
            return nullptr;
        }
        // Joining at once means that no caller has to append the last record, and that an error
        // names its true place in the list.
        g.append(open);
        return open;
    }
    bool fail(const char *detail) { return g.fail(OBJERR_GEN_FNINFO, open, detail); }

    // A sub-record of two names: FNCALL, FNARG, FNBREAK.
    bool pair(uint32_t type, const char *a, const char *b, const char *start, const char *first, const char *second)
    {
        // One byte of type and two terminators make the 3: caller "main" and callee "puts" take 3
        // + 4 + 4 = 11 bytes.
        objrec_t *r = room_for(3 + length_of(a) + length_of(b), start);
        return r && put8(r, type) && (put_str(r, a) || fail(first)) && (put_str(r, b) || fail(second));
    }
    // A name and a signature: FNINDIR, FNINDARG.
    bool signature(uint32_t type, const char *name, uint16_t sig, const char *start, const char *first,
                   const char *second)
    {
        // The 4 is made of type (1), terminator (1) and signature (2).
        objrec_t *r = room_for(4 + length_of(name), start);
        return r && put8(r, type) && (put_str(r, name) || fail(first)) && (put16(r, sig) || fail(second));
    }
    // A name alone: FNADDR, FNROOT.
    bool name(uint32_t type, const char *n, const char *start, const char *detail)
    {
        // The 2 is made of type (1) and terminator (1).
        objrec_t *r = room_for(2 + length_of(n), start);
        return r && put8(r, type) && (put_str(r, n) || fail(detail));
    }
};

bool gen_t::fninfo()
{
    fninfo_t fi{*this};
    vec_t *names = objcode_getFunctionNames(obj);
    // A break concerns two functions and may be listed by both, so the pairs are remembered across
    // the whole loop.
    std::set<std::pair<const objfunc_t *, const objfunc_t *>> breaks; // pairs written
    bool ok = true;
    for (uint32_t i = 0; ok && i < vec_size(names); i++) {
        objfunc_t *f = objcode_findFunction(obj, static_cast<const char *>(vec_elementAt(names, i)));
        const char *name = objfunc_getName(f);
        if (!f) {
            ok = fail(OBJERR_GEN_FNINFO, nullptr, "failed to start FNSIZE subrecord");
            break;
        }
        if (objfunc_hasSizes(f)) {
            // The 10 is made of type (1), terminator (1) and two sizes of 4 bytes each.
            objrec_t *r = fi.room_for(10 + length_of(name), "failed to start FNSIZE subrecord");
            ok = r && put8(r, OBJ_FNINFO_FNSIZE) && (put_str(r, name) || fi.fail("failed to write FNSIZE name")) &&
                 (put32(r, objfunc_getLocalsSize(f)) || fi.fail("failed to write FNSIZE locals")) &&
                 (put32(r, objfunc_getArgsSize(f)) || fi.fail("failed to write FNSIZE args"));
        }
        if (ok && objfunc_isRoot(f))
            ok = fi.name(OBJ_FNINFO_FNROOT, name, "failed to start FNROOT subrecord", "failed to write FNROOT name");
        // No text is given for a failure to start, so that error is recorded without a detail.
        if (ok && objfunc_isAddressTaken(f))
            ok = fi.name(OBJ_FNINFO_FNADDR, name, nullptr, "failed to write FNADDR name");
        for (uint32_t k = 0; ok && k < objfunc_countCalls(f); k++)
            ok = fi.pair(OBJ_FNINFO_FNCALL, name, objfunc_getName(objfunc_getCall(f, k)),
                         "failed to start FNCALL subrecord", "failed to write FNCALL caller name",
                         "failed to write FNCALL callee name");
        for (uint32_t k = 0; ok && k < objfunc_countArgCalls(f); k++)
            ok = fi.pair(OBJ_FNINFO_FNARG, name, objfunc_getName(objfunc_getArgCall(f, k)),
                         "failed to start FNARG subrecord", "failed to write FNARG caller name",
                         "failed to write FNARG callee name");
        for (uint32_t k = 0; ok && k < objfunc_countIndirectCalls(f); k++)
            ok = fi.signature(OBJ_FNINFO_FNINDIR, name, objfunc_getIndirectCall(f, k),
                              "failed to start FNINDIR subrecord", "failed to write FNINDIR caller name",
                              "failed to write FNINDIR callee signature");
        for (uint32_t k = 0; ok && k < objfunc_countIndirectArgCalls(f); k++)
            ok = fi.signature(OBJ_FNINFO_FNINDARG, name, objfunc_getIndirectArgCall(f, k),
                              "failed to start FNINDARG subrecord", "failed to write FNINDARG caller name",
                              "failed to write FNINDARG callee signature");
        for (uint32_t k = 0; ok && k < objfunc_countBreaks(f); k++) {
            const objfunc_t *other = objfunc_getBreak(f, k);
            // The pair is looked up in reversed order. When A lists B, (A, B) is written; when B
            // later lists A, (A, B) is found and the second record is saved.
            if (breaks.count({other, f}))
                continue;
            breaks.insert({f, other});
            ok = fi.pair(OBJ_FNINFO_FNBREAK, name, objfunc_getName(other), "failed to start FNBREAK subrecord",
                         "failed to write FNBREAK func1 name", "failed to write FNBREAK func2 name");
        }
    }
    vec_free(names);
    // These pairs belong to the module and not to one function, so they follow the loop over
    // functions. The names are freed by now, which allows a direct return below.
    for (uint32_t i = 0; ok && i < objcode_countSigargs(obj); i++) {
        uint16_t caller, callee;
        if (!objcode_getSigarg(obj, i, &caller, &callee))
            return fi.fail("failed to obtain FNSIGARG info");
        objrec_t *r = fi.room_for(OBJ_FNSIGARG_SIZE, "failed to start FNSIGARG subrecord");
        ok = r && put8(r, OBJ_FNINFO_FNSIGARG) && (put16(r, caller) || fi.fail("failed to write FNSIGARG caller")) &&
             (put16(r, callee) || fi.fail("failed to write FNSIGARG callee"));
    }
    return ok;
}

bool gen_t::fnalign()
{
    for (uint32_t list = 0; list < objcode_countAlignLists(obj); list++) {
        // Starts empty for each list, so two lists never share a record.
        objrec_t *r = nullptr;
        for (uint32_t k = 0; k < objcode_countAlignListFunctions(obj, list); k++) {
            const char *name = objfunc_getName(objcode_getAlignListFunction(obj, list, k));
            const objrec_t *before = r;
            // A changed pointer means that pack opened a new record, and the list number has to
            // lead it. The old record is still alive in the list, so the two addresses differ. A
            // list 3 that needs two records has the number 3 at the start of both.
            if (!pack(r, OBJ_REC_FNALIGN, length_of(name) + 1) || (r != before && !put16(r, list)))
                return fail(OBJERR_GEN_FNALIGN, r, "unable to start FNALIGN record");
            // An empty name is refused, since it would be written as a lone terminator.
            if (!name || !*name || !put_str(r, name))
                return fail(OBJERR_GEN_FNALIGN, r, "unable to write function name in FNALIGN record");
        }
        if (r)
            append(r);
    }
    return true;
}

// Each pair of input and output name has its own record; the two are not packed.
bool gen_t::listreloc()
{
    for (uint32_t i = 0; i < objcode_countListings(obj); i++) {
        objrec_t *r = open(OBJ_REC_LISTRELOC);
        if (!r || !put_str(r, objcode_getListingInput(obj, i)))
            return fail(OBJERR_GEN_LISTRELOC, r, "unable to write input name in LISTRELOC record");
        if (!put_str(r, objcode_getListingOutput(obj, i)))
            return fail(OBJERR_GEN_LISTRELOC, r, "unable to write output name in LISTRELOC record");
        append(r);
    }
    return true;
}

// The listing text as LR_TEXT records, each listing relocation as an
// LR_RELOC record at its place; the positions a relocation covers are not
// written, reading pads them again.
bool gen_t::listing()
{
    objtext_t *text = objcode_getListingText(obj);
    // A range-check in the listing has no record form: LR_RELOC refuses
    // range-checks, and a RELOC record would give it to a psect.
    if (objtext_countRangeChecks(text))
        return fail(OBJERR_GEN_RELOC, nullptr, "listing range-check cannot be written");
    if (!objtext_getByteCount(text))
        return true;
    // Computed in 64 bits, as a highest offset of 0xFFFFFFFF plus 1 would otherwise be 0 and end
    // the walk before it began.
    const uint64_t end = uint64_t(objtext_getHiAddr(text)) + 1;
    objrec_t *lr_text = nullptr;
    bool any_text = false; // LR_RELOC needs an LR_TEXT record before it
    uint32_t cursor = 0;
    // Starts at 0 and not at the lowest defined offset: the records carry no offset, so a position
    // is known only by counting from the beginning.
    for (uint64_t pos = 0; pos < end;) {
        const uint32_t at = static_cast<uint32_t>(pos);
        const objtext_reloc_t *placed = objtext_getRelocFrom(text, at, &cursor);
        if (placed && placed->offset == at) {
            // The LR_RELOC form needs the listing fields of the relocation, and it cannot be the
            // first thing in the listing.
            if (!objreloc_hasListing(placed->reloc) || !any_text)
                return fail(OBJERR_GEN_RELOC, nullptr, "failed to start LR_RELOC record");
            objrec_t *r = open(OBJ_REC_LR_RELOC);
            if (!r)
                return fail(OBJERR_GEN_RELOC, nullptr, "failed to start LR_RELOC record");
            append(r);
            if (!objrec_writeReloc(records, obj, &r, placed->reloc, 0))
                return false;
            // Later text must stand after the LR_RELOC record, so the earlier text record may not
            // grow any more.
            lr_text = nullptr;
            // With text at 0 to 9, a relocation at 10 of 4 digits and text from 14, the records
            // are LR_TEXT with ten bytes, LR_RELOC, and an LR_TEXT whose first byte is that of
            // position 14.
            pos += objreloc_getDigits(placed->reloc);
            continue;
        }
        if (!lr_text || !room(lr_text, 1)) {
            if (!(lr_text = open(OBJ_REC_LR_TEXT)))
                return fail(OBJERR_GEN_LRTEXT, nullptr, "failed to write listing text data");
            append(lr_text);
            any_text = true;
        }
        // An undefined position gets a zero byte; leaving it out would shift everything after it.
        if (!put8(lr_text, objtext_hasByte(text, at) ? objtext_getByte(text, at) : 0))
            return fail(OBJERR_GEN_LRTEXT, lr_text, "failed to write listing text data");
        pos++;
    }
    return true;
}

// The 16-bit zero gives the record some data, without which write_record would refuse it.
bool gen_t::end()
{
    objrec_t *r = open(OBJ_REC_END);
    if (!r || !put16(r, 0))
        return fail(OBJERR_GEN_END, r, nullptr);
    append(r);
    return true;
}

// Function and symbol records follow the psects, and END is last. Each step runs only if the ones
// before it succeeded, so the first failure ends the run.
bool gen_t::run()
{
    if (!fnconf() || !codelimits())
        return false;
    vec_t *names = objcode_getPsectNames(obj);
    bool ok = true;
    for (uint32_t i = 0; ok && i < vec_size(names); i++) {
        objpsect_t *p = objcode_findPsect(obj, static_cast<const char *>(vec_elementAt(names, i)));
        // A name without a psect is an error and not skipped.
        ok = p ? psect(p) : fail(OBJERR_GEN_PSECT, nullptr, "failed to write name");
    }
    vec_free(names);
    return ok && segments() && start() && symbols() && dabs() && signatures() && fninfo() && fnalign() &&
           listreloc() && listing() && end();
}

} // namespace

bool objrec_putBytes(objrec_t *r, const void *bytes, uint32_t n)
{
    return put_bytes(r, bytes, n);
}

bool objrec_put8(objrec_t *r, uint32_t v)
{
    return put8(r, v);
}

// Uses the record's byte order, so that must be set beforehand.
bool objrec_put32(objrec_t *r, uint32_t v)
{
    return put32(r, v);
}

// Null means success here, unlike the bool helpers. After a failure the operations written so far
// remain in the record.
const char *objrec_putComplex(objrec_t *r, const objcmplx_t *expr)
{
    return put_complex(r, expr);
}

// Adds one entry to the record in *slot, or makes a RELOC record there when it is null; that
// record is not put into the list, which is left to the caller. The list itself serves just to
// number errors and may be null.
bool objrec_writeReloc(vec_t *records, objcode_t *obj, objrec_t **slot, const objreloc_t *reloc, uint32_t offset)
{
    objerr_t *errors = objcode_getErrors(obj);
    auto fail = [&](const char *detail) {
        objerr_add(errors, OBJERR_GEN_RELOC, unsigned(records ? vec_size(records) : 0), detail);
        return false;
    };
    if (!slot || !reloc)
        return fail("failed to start reloc record");
    if (!*slot && !(*slot = objrec_newForWriting(OBJ_REC_RELOC, obj)))
        return fail("failed to start reloc record");
    objrec_t *r = *slot;
    // Checks the whole entry in advance. A full record is an error here, so a caller with many
    // entries has to test the room and start a new record itself.
    if (!room(r, reloc_entry_size(reloc)))
        return fail("insufficient space in reloc record");
    const bool listing = objreloc_hasListing(reloc);
    if (listing) {
        if (!put32(r, objreloc_getData(reloc)))
            return fail("failed to write listing reloc data");
        // The listing form has one byte for the offset; put8 would silently keep the low eight
        // bits, making 0x105 into 5.
        if (offset > 0xFF)
            return fail("listing reloc offset too large");
        if (!put8(r, offset))
            return fail("failed to write listing reloc offset");
    } else {
        // The field has 16 bits, and 0x10000 would be written as 0.
        if (offset > 0xFFFF)
            return fail("reloc offset too large");
        if (!put16(r, offset))
            return fail("failed to write reloc offset");
    }
    const uint32_t kind = objreloc_getType(reloc);
    // The kind of relocation and its size are packed into one byte.
    if (!put8(r, OBJ_RELOC_TYPESIZE(kind, objreloc_getSize(reloc))))
        return fail("failed to write reloc typesize");
    if (listing && !put8(r, objreloc_getDigits(reloc)))
        return fail("failed to write listing reloc digits");
    if (objreloc_kindHasName(kind)) {
        if (!put_str(r, objreloc_getName(reloc)))
            return fail("failed to write reloc name expression");
    } else if (objreloc_kindHasComplex(kind)) {
        const char *detail = put_complex(r, objreloc_getComplex(reloc));
        if (detail)
            return fail(detail);
    } else if (!put8(r, 0)) {
        return fail("failed to close operand");
    }
    return true;
}

namespace {

bool generate(vec_t *records, objcode_t *obj, FILE *out)
{
    if (!obj || !records) {
        objerr_add(objcode_getErrors(obj), OBJERR_NULL);
        return false;
    }
    // IDENT first, while the orders the model has are still there: the
    // model's descriptor may be that of its IDENT record, freed below. A
    // failure here leaves the list as it was.
    objrec_t *ident = make_ident(obj);
    if (!ident)
        return false;
    // The descriptor belongs to IDENT, except for the default order, where the shared default one
    // is used.
    objbyteorder_t *order = objrec_getIdentByteOrder(ident);
    if (!order || objbyteorder_isDefault(order))
        order = objbyteorder_default();
    // Must come after make_ident, which still reads the orders of the model.
    for (uint32_t i = 0; i < vec_size(records); i++)
        objrec_free(static_cast<objrec_t *>(vec_elementAt(records, i)));
    vec_clear(records);
    // The model's own list has just lost its records, so the fields of the model that may point
    // into it are set anew. With a separate list the model is left alone.
    if (records == obj->records.list) {
        obj->records.byteorder = order;
        obj->ident.record = ident;
        obj->listing.record = nullptr;
    }
    // IDENT has to be at place 0: index_of and flush rely on it.
    vec_add(records, ident);
    gen_t g{records, obj, objcode_getErrors(obj), order, {}};
    g.out = out;
    // The last flush writes what was gathered since the last TEXT record began. Without a stream
    // it does nothing.
    const bool ok = g.run() && g.flush();
    // Needed on both outcomes before g goes away, as its pending pointers are not freed by
    // themselves.
    g.discard();
    // A failed run leaves IDENT and the records appended so far in the list, unless they were
    // already flushed.
    if (!ok)
        return false;
    // Gives back the spare room of the records that remain; after streaming that is IDENT alone.
    for (uint32_t i = 0; i < vec_size(records); i++) {
        objrec_t *r = static_cast<objrec_t *>(vec_elementAt(records, i));
        objrec_resize(r, r->length);
    }
    return true;
}

} // namespace

// Without a stream nothing is flushed, so the complete list is left in memory for the caller.
bool objrec_generate(vec_t *records, objcode_t *obj)
{
    return generate(records, obj, nullptr);
}

// Writes the records the model holds now and does not generate them anew. It stops at the first
// failure, with the earlier records already in the stream.
bool objrec_writeAll(FILE *out, objcode_t *obj)
{
    objerr_t *errors = objcode_getErrors(obj);
    if (!out || !obj) {
        objerr_add(errors, OBJERR_NULL);
        return false;
    }
    for (uint32_t i = 0; i < objcode_countRecords(obj); i++)
        if (!write_record(out, objcode_getRecord(obj, i), errors))
            return false;
    return true;
}

// Generation is complete before the first byte is written, so a model that cannot be turned into
// records leaves the stream untouched. A null model returns false without an error, having no
// error stack to take one.
bool objcode_write(objcode_t *obj, FILE *out)
{
    if (!obj)
        return false;
    if (!out) {
        objerr_add(objcode_getErrors(obj), OBJERR_NULL);
        return false;
    }
    return objrec_generate(obj->records.list, obj) && objrec_writeAll(out, obj);
}

// Needs less memory than objcode_write for large psects, but writes while it generates: a later
// failure leaves a partial module in the stream. After success the model's list holds IDENT alone,
// so objrec_writeAll cannot repeat the output from it.
bool objcode_writeStreamed(objcode_t *obj, FILE *out)
{
    if (!obj)
        return false;
    if (!out) {
        objerr_add(objcode_getErrors(obj), OBJERR_NULL);
        return false;
    }
    return generate(obj->records.list, obj, out);
}
