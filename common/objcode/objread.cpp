// Reading an object file into the model: every record is read, validated
// and applied by the handler of its type, then kept in file order.
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "matrix.h"
#include "objbyteorder.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objrec.h"
#include "objreloc.h"
#include "objseg.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "hash.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Takes the place of a psect's description in the objtext calls on the listing text, which belongs
// to no psect.
const char *const listing_description = "relocatable listing text";

// What a handler works on. The record has been decoded by objrec_read but is not in the model's
// list yet. When a handler returns false, objcode_read frees the record, so a failing handler must
// leave no pointer to it in the model.
struct apply_t {
    objcode_t *obj;
    objrec_t *rec;
    unsigned index; // the record number in error texts
};

// Raises the width to the length of the longest name met so far and never lowers it: from 5, a
// name of 8 characters gives 8, and a later one of 3 leaves it at 8. A null name counts as length
// 0.
void widen(uint32_t *width, const char *name)
{
    const size_t n = name ? strlen(name) : 0;
    if (n > *width)
        *width = static_cast<uint32_t>(n);
}

// Null equals nothing here, not even another null, so callers for whom a null name is acceptable
// test for it first.
bool same(const char *a, const char *b)
{
    return a && b && strcmp(a, b) == 0;
}

// Treats null and the empty string alike, for the names that a record must give.
bool absent(const char *name)
{
    return !name || !*name;
}

// A null name is not the absolute one, because same() is false for null.
bool is_abs(const char *name)
{
    return same(name, OBJ_ABS_PSECT);
}

// --- TEXT ---

bool apply_text(const apply_t &a)
{
    objcode_t *obj = a.obj;
    // The current text is forgotten before anything can fail, so relocations can't be attached to
    // the text of an earlier record.
    obj->text.psect = nullptr;
    obj->text.offset = 0;
    const char *name = objrec_getTextPsect(a.rec);
    if (!name) {
        objerr_add(obj->errors, OBJERR_READ_TEXT, a.index, "null", "NULL psect");
        return false;
    }
    // Absolute text is kept in a psect of the absolute name, so that it is
    // checked for clashes and stays part of the model; no other record
    // type creates that psect.
    objpsect_t *psect = objcode_needPsect(obj, name);
    const uint32_t offset = objrec_getTextOffset(a.rec);
    const uint32_t count = objrec_getTextLength(a.rec);
    // The text is the tail of the record's data. decode_text has set f.text.start to the record
    // length less the text length, so start plus count ends exactly at the end of the data.
    if (!psect || !objpsect_putText(psect, offset, a.rec->data + a.rec->f.text.start, count)) {
        objerr_add(obj->errors, OBJERR_READ_TEXT, a.index, name, "unable to insert text data");
        return false;
    }
    // an empty record past offset 0 records the psect's full size
    if (!count && offset)
        objpsect_setExtent(psect, offset);
    // Set only once the text is in place. The offsets of the RELOC records that follow count from
    // this offset, and apply_reloc refuses them while the psect is null.
    obj->text.psect = psect;
    obj->text.offset = offset;
    return true;
}

// --- PSECT, XPSECT, PSECTLIM, PSECTBOUND ---

void conflict(const apply_t &a, const char *name, const char *detail)
{
    // Only records the clash. The caller decides what follows: differing space, flags, reloc,
    // selector, delta or type end the reading, while differing class or with names leave the first
    // one in place and let it go on.
    objerr_add(a.obj->errors, OBJERR_READ_PSECT, a.index, name, detail);
}

bool apply_psect_space(const apply_t &a, objpsect_t *p)
{
    // Only the low 8 bits number the space, so 0x101 means space 1. The comparison below uses the
    // masked number too; with the raw one, a repeated record could clash with itself.
    const uint32_t number = objrec_getPsectSpace(a.rec) & 0xFF;
    if (!objpsect_hasSpace(p)) {
        // The psect is handed over along with the number here; the DABS and CODELIMIT handlers,
        // which have no psect, pass null.
        objspace_t *space = objcode_needSpace(a.obj, number, p);
        return space && objpsect_setSpace(p, space);
    }
    if (objspace_getNumber(objpsect_getSpace(p)) != number) {
        conflict(a, p->name, "conflicting psect memory-space");
        return false;
    }
    return true;
}

// The first class given wins. A record without a class is accepted whether or not one is set, and
// a different class is recorded as an error without stopping the read, hence no result.
void apply_psect_class(const apply_t &a, objpsect_t *p)
{
    const char *cls = objrec_getPsectClass(a.rec);
    if (!objpsect_getClass(p)) {
        if (cls)
            objpsect_setClass(p, cls); // refused names leave error 16 and no class
    } else if (cls && !same(cls, objpsect_getClass(p))) {
        conflict(a, p->name, "conflicting psect classes");
    }
}

bool apply_xpsect(const apply_t &a, objpsect_t *p)
{
    const objrec_t *r = a.rec;
    const uint32_t size = objrec_getPsectMaxSize(r);
    // The smallest size other than zero is kept, since zero stands for no maximum: 0x100 followed
    // by 0x80 gives 0x80, and a later 0 or 0x200 changes nothing.
    if (size && (objpsect_getMaxSize(p) == 0 || objpsect_getMaxSize(p) > size))
        objpsect_setMaxSize(p, size);

    const uint16_t reloc = static_cast<uint16_t>(objrec_getPsectReloc(r));
    // The first record sets the value and later ones must repeat it. The has flag is needed
    // because an unset reloc already reads as 1, which a record may also give; delta and type
    // below follow the same pattern.
    if (!objpsect_hasReloc(p)) {
        objpsect_setReloc(p, reloc);
    } else if (objpsect_getReloc(p) != reloc) {
        conflict(a, p->name, "conflicting psect relocs");
        return false;
    }

    const uint16_t selector = static_cast<uint16_t>(objrec_getPsectSelector(r));
    // The selector has no has flag, as 0 means none. A 0 can therefore be replaced by a later
    // selector, and a record with 0 agrees with whatever is set.
    if (objpsect_getSelector(p) == 0) {
        objpsect_setSelector(p, selector);
    } else if (selector && selector != objpsect_getSelector(p)) {
        conflict(a, p->name, "conflicting psect selector");
        return false;
    }

    const uint8_t delta = static_cast<uint8_t>(objrec_getPsectDelta(r));
    if (!objpsect_hasDelta(p)) {
        objpsect_setDelta(p, delta);
    } else if (objpsect_getDelta(p) != delta) {
        conflict(a, p->name, "conflicting psect deltas");
        return false;
    }

    const uint8_t type = static_cast<uint8_t>(objrec_getPsectType(r));
    if (!objpsect_hasType(p)) {
        objpsect_setType(p, type);
    } else if (objpsect_getType(p) != type) {
        conflict(a, p->name, "conflicting psect types");
        return false;
    }

    const char *with = objrec_getPsectWith(r);
    if (!objpsect_getWith(p)) {
        if (with)
            objpsect_setWith(p, with); // refused names leave error 18 and no with
    } else if (with && !same(with, objpsect_getWith(p))) {
        conflict(a, p->name, "conflicting psect with");
    }
    return true;
}

// Serves four record types that share the psect lookup. PSECTLIM gives only a limit and PSECT only
// flags; PSECTBOUND gives flags, bounds, space and class; XPSECT gives space, class and the
// attributes of apply_xpsect. The type tests matter, because a getter asked for a field its record
// type lacks records an error.
bool apply_psect(const apply_t &a)
{
    const uint32_t type = a.rec->type;
    const char *name = objrec_getPsectName(a.rec);
    // Attributes declared for the absolute name are ignored without error, so these records never
    // create its psect.
    if (is_abs(name))
        return true;
    objpsect_t *p = objcode_needPsect(a.obj, name);
    if (!p)
        return false;

    if (type == OBJ_REC_PSECTLIM) {
        const uint32_t limit = objrec_getPsectLimit(a.rec);
        // Limits combine to the largest: 0x80 followed by 0x100 gives 0x100, and a later 0x40 is
        // ignored. Without the has test a first limit of 0 would not be stored.
        if (!objpsect_hasLimit(p) || objpsect_getLimit(p) < limit)
            objpsect_setLimit(p, limit);
        return true;
    }
    if (type == OBJ_REC_PSECT || type == OBJ_REC_PSECTBOUND) {
        const uint32_t flags = objrec_getPsectFlags(a.rec);
        if (!objpsect_hasFlags(p)) {
            objpsect_setFlags(p, flags);
        } else if (objpsect_getFlags(p) != flags) {
            conflict(a, p->name, "conflicting psect flags");
            return false;
        }
        if (type == OBJ_REC_PSECT)
            return true;
        uint32_t low = objrec_getPsectBoundStart(a.rec), high = objrec_getPsectBoundEnd(a.rec);
        // Repeated bounds grow to the smallest range that covers both: [0x10, 0x40) and then
        // [0x20, 0x80) give [0x10, 0x80). A gap between two separate ranges ends up inside the
        // result.
        if (objpsect_hasBounds(p)) {
            if (objpsect_getBoundsLow(p) < low)
                low = objpsect_getBoundsLow(p);
            if (objpsect_getBoundsHigh(p) > high)
                high = objpsect_getBoundsHigh(p);
        }
        if (!objpsect_setBounds(p, low, high))
            return false;
    }
    if (!apply_psect_space(a, p))
        return false;
    apply_psect_class(a, p);
    return type == OBJ_REC_PSECTBOUND || apply_xpsect(a, p);
}

// --- RELOC, LR_RELOC ---

void reloc_failure(const apply_t &a, const char *detail)
{
    objerr_add(a.obj->errors, OBJERR_READ_RELOC, a.index, detail);
}

// The relocation object of one entry; it owns a copy of the expression.
objreloc_t *make_reloc(const apply_t &a, const objrec_reloc_t *e)
{
    if (objreloc_kindHasName(e->kind))
        return objreloc_new(a.obj, e->kind, e->size, e->name);
    if (objreloc_kindHasComplex(e->kind)) {
        objcmplx_t *copy = objcmplx_copy(e->complex);
        objreloc_t *r = objreloc_new(a.obj, e->kind, e->size, copy);
        // The relocation takes over the copy only when it is created, so after a failure the copy
        // has to be freed here.
        if (!r)
            objcmplx_free(copy);
        return r;
    }
    return objreloc_new(a.obj, e->kind, e->size);
}

bool apply_text_reloc(const apply_t &a, objreloc_t *r, const objrec_reloc_t *e)
{
    objpsect_t *p = a.obj->text.psect;
    // A range check belongs to the psect as a whole and is kept in a list of its own, so the
    // entry's offset is not used.
    if (objreloc_isRangeCheck(r)) {
        if (objpsect_addRangeCheck(p, r))
            return true;
        reloc_failure(a, "unable to set range-check");
        return false;
    }
    // Past the top of the offsets no text can lie.
    const uint64_t at = uint64_t(a.obj->text.offset) + e->offset;
    // The sum is made in 64 bits so that it can't wrap: a text offset of 0xFFFFFFF0 and an entry
    // offset of 0x20 give 0x100000010, which is refused, where 32 bits would give 0x10 and hit
    // unrelated text.
    if (at > UINT32_MAX || !objpsect_setTextReloc(p, static_cast<uint32_t>(at), r)) {
        if (at > UINT32_MAX)
            objerr_add(a.obj->errors, OBJERR_MISSING_TEXT);
        reloc_failure(a, "unable to set relocation");
        return false;
    }
    return true;
}

bool apply_listing_reloc(const apply_t &a, objreloc_t *r, const objrec_reloc_t *e)
{
    objcode_t *obj = a.obj;
    if (objreloc_isRangeCheck(r)) {
        reloc_failure(a, "listing relocation cannot be a range-check");
        return false;
    }
    if (!objreloc_setListing(r, e->digits, e->data)) {
        reloc_failure(a, "unable to set listing relocation digits and data");
        return false;
    }
    // The position is that of the first digit, so it has to be stored before the column moves past
    // the digits.
    if (!objreloc_setPosition(r, obj->listing.line, obj->listing.column)) {
        reloc_failure(a, "unable to set listing relocation position");
        return false;
    }
    obj->listing.column += e->digits;
    // The relocated value is shown in place of its digits; the padding
    // starts after the text so far, which for the first relocation after
    // an LR_TEXT record is listing.end.
    const uint32_t at = objtext_getByteCount(obj->listing.text) ? objtext_getHiAddr(obj->listing.text) + 1 : 0;
    uint8_t pad[UINT8_MAX];
    memset(pad, '_', e->digits);
    // The padding must be put in first, as the relocation is set over the bytes it adds. It also
    // moves the end of the text, so the next relocation of the record starts right after it: with
    // the end at 100 and 4 digits, this one sits at 100 and the next at 104.
    if (!objtext_put(obj->listing.text, listing_description, at, pad, e->digits)) {
        reloc_failure(a, "unable to pad listing text with relocation digits");
        return false;
    }
    if (!objtext_setReloc(obj->listing.text, at, r)) {
        reloc_failure(a, "unable to set relocation");
        return false;
    }
    return true;
}

bool apply_reloc(const apply_t &a)
{
    const bool listing = a.rec->type == OBJ_REC_LR_RELOC;
    // RELOC records go with the last TEXT record and LR_RELOC records with the last LR_TEXT
    // record; the two are tracked apart and may be interleaved.
    if (listing ? !a.obj->listing.record : !a.obj->text.psect) {
        reloc_failure(a, "reloc record has no associated text record");
        return false;
    }
    const uint32_t n = objrec_countRelocs(a.rec);
    for (uint32_t i = 0; i < n; i++) {
        const objrec_reloc_t *e = objrec_getRelocEntry(a.rec, i);
        objreloc_t *r = make_reloc(a, e);
        if (!r) {
            reloc_failure(a, "invalid relocation");
            return false;
        }
        // On success the relocation belongs to the psect or the listing text. On failure it is
        // still held here and must be freed; entries applied before it stay in the model.
        if (!(listing ? apply_listing_reloc(a, r, e) : apply_text_reloc(a, r, e))) {
            objreloc_free(r);
            return false;
        }
    }
    return true;
}

// --- SYM, XSYM ---

bool apply_syms(const apply_t &a)
{
    objcode_t *obj = a.obj;
    // Success is judged by the growth of the error list, so errors recorded by the setters and
    // getters themselves count as well as those added by check.
    const uint32_t before = objerr_count(obj->errors);
    const bool xsym = a.rec->type == OBJ_REC_XSYM;
    const uint32_t n = objrec_countSyms(a.rec);
    for (uint32_t i = 0; i < n; i++) {
        const char *name = objrec_getSymName(a.rec, i);
        if (!name) {
            objerr_add(obj->errors, OBJERR_READ_SYM, a.index, unsigned(i), "null symbol name");
            return false;
        }
        objsym_t *sym = objsym_new(name, objrec_getSymType(a.rec, i), obj);
        if (!sym)
            return false;
        widen(&obj->symbols.namewidth, name);
        // Adds a detail but doesn't return, so that all the bad fields of one symbol are reported
        // before it is given up.
        auto check = [&](bool ok, const char *detail) {
            if (!ok)
                objerr_add(obj->errors, OBJERR_READ_SYM, a.index, unsigned(i), detail);
        };
        check(objsym_setValue(sym, objrec_getSymValue(a.rec, i)), "bad symbol value");
        check(objsym_setFlags(sym, objrec_getSymFlags(a.rec, i)), "bad symbol flags");
        check(objsym_setPsect(sym, objrec_getSymPsect(a.rec, i)), "bad symbol psect");
        // Asking a SYM record for a selector would record an error in the getter, and the count
        // test below would then reject a good symbol.
        if (xsym)
            check(objsym_setSelector(sym, static_cast<uint16_t>(objrec_getSymSelector(a.rec, i))),
                  "bad symbol selector");
        if (objerr_count(obj->errors) != before) {
            objsym_free(sym);
            return false;
        }
        vec_add(obj->symbols.list, sym);
    }
    return objerr_count(obj->errors) == before;
}

// --- START ---

bool apply_start(const apply_t &a)
{
    objcode_t *obj = a.obj;
    const uint32_t offset = objrec_getStartOffset(a.rec);
    const char *psect = objrec_getStartPsect(a.rec);
    // A further START record must repeat the first. Both fields are compared before returning, so
    // a record that differs in both gives two errors.
    if (obj->start.has) {
        bool ok = true;
        if (offset != obj->start.offset) {
            objerr_add(obj->errors, OBJERR_READ_START, a.index, "conflicting start offset");
            ok = false;
        }
        if (!same(psect, obj->start.psect)) {
            objerr_add(obj->errors, OBJERR_READ_START, a.index, "conflicting start psect");
            ok = false;
        }
        return ok;
    }
    obj->start.offset = offset;
    obj->start.psect = psect;
    obj->start.has = 1;
    return true;
}

// --- IDENT ---

bool apply_ident(const apply_t &a)
{
    objcode_t *obj = a.obj;
    // A differing IDENT record is reported but doesn't stop the read; its values replace the
    // earlier ones.
    if (obj->ident.record && !objrec_identEqual(obj->ident.record, a.rec))
        objerr_add(obj->errors, OBJERR_IDENT_DIFFER);
    objbyteorder_t *order = objrec_getIdentByteOrder(a.rec);
    // The model only borrows the order, which stays owned by the IDENT record and is freed with
    // it. That record is kept, since this handler can't fail.
    if (order && !objbyteorder_equal(order, obj->records.byteorder))
        obj->records.byteorder = order;
    obj->ident.major = objrec_getIdentMajor(a.rec);
    obj->ident.minor = objrec_getIdentMinor(a.rec);
    obj->ident.machine = objrec_getIdentMachine(a.rec);
    obj->ident.arch = objrec_getIdentArch(a.rec);
    obj->ident.isa = objrec_getIdentIsa(a.rec);
    obj->ident.record = a.rec;
    return true;
}

// --- SEGMENT ---

bool apply_segments(const apply_t &a)
{
    objcode_t *obj = a.obj;
    const uint32_t before = objerr_count(obj->errors);
    const uint32_t n = objrec_countSegments(a.rec);
    for (uint32_t i = 0; i < n; i++) {
        const char *name = objrec_getSegmentName(a.rec, i);
        // Names are unique over all SEGMENT records of the model. As each segment is inserted
        // before the next is looked up, a repeat within one record is caught too.
        if (objcode_findSegment(obj, name)) {
            objerr_add(obj->errors, OBJERR_READ_SEGMENT, a.index, name, "duplicate segment");
            return false;
        }
        objseg_t *seg = objseg_new(name, obj);
        if (!seg)
            return false;
        auto check = [&](bool ok, const char *detail) {
            if (!ok)
                objerr_add(obj->errors, OBJERR_READ_SEGMENT, a.index, name, detail);
        };
        check(objseg_setSize(seg, objrec_getSegmentSize(a.rec, i)), "bad segment size");
        check(objseg_setBase(seg, objrec_getSegmentBase(a.rec, i)), "bad segment base");
        check(objseg_setOrigin(seg, objrec_getSegmentOrigin(a.rec, i)), "bad segment origin");
        check(objseg_setSelector(seg, static_cast<uint16_t>(objrec_getSegmentSelector(a.rec, i))),
              "bad segment selector");
        if (objerr_count(obj->errors) != before) {
            objseg_free(seg);
            return false;
        }
        widen(&obj->segments.namewidth, seg->name);
        // The key is the segment's own name, not the record's, so it belongs to the same object as
        // the value.
        hash_insert(obj->segments.table, seg->name, seg);
    }
    return objerr_count(obj->errors) == before;
}

// --- SIGNAT, FNINFO ---

void func_failure(const apply_t &a, const char *detail)
{
    objerr_add(a.obj->errors, OBJERR_READ_FUNC, a.index, detail);
}

// The function of a sub-record's name; error 28 with detail for none.
objfunc_t *need_function(const apply_t &a, const char *name, const char *detail)
{
    if (absent(name)) {
        func_failure(a, detail);
        return nullptr;
    }
    return objcode_needFunction(a.obj, name);
}

bool apply_signat(const apply_t &a)
{
    objfunc_t *f = need_function(a, objrec_getSignatName(a.rec), "null function name in SIGNAT record");
    return f && objfunc_setSignature(f, static_cast<uint16_t>(objrec_getSignature(a.rec)));
}

bool apply_sigarg(const apply_t &a, const objrec_fninfo_t *e)
{
    objcode_t *obj = a.obj;
    // The matrix answers whether a pair is known without searching the list. A repeated pair is an
    // error here, unlike a repeated name in an FNALIGN list.
    if (matrix_get(obj->functions.sigargIndex, e->callerSignature, e->signature)) {
        func_failure(a, "cannot read FNSIGARG sub-record");
        return false;
    }
    objcode_sigarg_t *pair = static_cast<objcode_sigarg_t *>(alloc_zeroed(sizeof *pair));
    pair->caller = e->callerSignature;
    pair->callee = e->signature;
    // Kept in order by a sorted insertion rather than a sort per pair.
    uint32_t at = vec_size(obj->functions.sigargs);
    // Walks back from the end to the last smaller pair, ordered by caller and then callee. With
    // (1,2) and (3,1) present, (1,5) passes (3,1), stops after (1,2) and goes in at index 1. Pairs
    // that arrive in order stop at the first test.
    while (at > 0) {
        const objcode_sigarg_t *q = static_cast<const objcode_sigarg_t *>(vec_elementAt(obj->functions.sigargs, at - 1));
        if (q->caller < pair->caller || (q->caller == pair->caller && q->callee < pair->callee))
            break;
        at--;
    }
    vec_insertAt(obj->functions.sigargs, pair, at);
    matrix_set(obj->functions.sigargIndex, pair, e->callerSignature, e->signature);
    return true;
}

// Detail texts of a missing first and second name, by sub-type.
struct fninfo_names_t {
    const char *first;
    const char *second;
};

// A null first text marks a sub-type not handled here, and a null second text one that names a
// single function. apply_fninfo_entry relies on both meanings.
fninfo_names_t fninfo_details(uint32_t type)
{
    switch (type) {
    case OBJ_FNINFO_FNCALL: return {"null caller name in FNCALL sub-record", "null callee name in FNCALL sub-record"};
    case OBJ_FNINFO_FNARG: return {"null caller name in FNARG sub-record", "null callee name in FNARG sub-record"};
    case OBJ_FNINFO_FNINDIR: return {"null caller name in FNINDIR sub-record", nullptr};
    case OBJ_FNINFO_FNADDR: return {"null caller name in FNADDR sub-record", nullptr};
    case OBJ_FNINFO_FNSIZE: return {"null caller name in FNSIZE sub-record", nullptr};
    case OBJ_FNINFO_FNROOT: return {"null caller name in FNROOT sub-record", nullptr};
    case OBJ_FNINFO_FNINDARG: return {"null caller name in FNINDARG sub-record", nullptr};
    case OBJ_FNINFO_FNBREAK: return {"null caller name in FNBREAK sub-record", "null callee name in FNBREAK sub-record"};
    default: return {nullptr, nullptr};
    }
}

bool apply_fninfo_entry(const apply_t &a, const objrec_fninfo_t *e)
{
    // This sub-type pairs two signatures and names no function, so it has to leave before the name
    // checks.
    if (e->type == OBJ_FNINFO_FNSIGARG)
        return apply_sigarg(a, e);
    const fninfo_names_t details = fninfo_details(e->type);
    if (!details.first)
        return false;
    objfunc_t *f = need_function(a, e->name1, details.first);
    if (!f)
        return false;
    objfunc_t *g = nullptr;
    // The second function is looked up only for sub-types that have one; for the others it stays
    // null and the switch doesn't use it.
    if (details.second && !(g = need_function(a, e->name2, details.second)))
        return false;
    switch (e->type) {
    case OBJ_FNINFO_FNCALL: return objfunc_addCall(f, g);
    case OBJ_FNINFO_FNARG: return objfunc_addArgCall(f, g);
    case OBJ_FNINFO_FNINDIR: return objfunc_addIndirectCall(f, e->signature);
    case OBJ_FNINFO_FNADDR: return objfunc_setAddressTaken(f, true);
    case OBJ_FNINFO_FNSIZE: return objfunc_setSizes(f, e->locals, e->args);
    case OBJ_FNINFO_FNROOT: return objfunc_setRoot(f, true);
    case OBJ_FNINFO_FNINDARG: return objfunc_addIndirectArgCall(f, e->signature);
    // Only FNBREAK can get here, because sub-types without detail texts were turned away above.
    default: return objfunc_addBreak(f, g);
    }
}

bool apply_fninfo(const apply_t &a)
{
    const uint32_t n = objrec_countFninfo(a.rec);
    for (uint32_t i = 0; i < n; i++)
        if (!apply_fninfo_entry(a, objrec_getFninfoEntry(a.rec, i)))
            return false;
    return true;
}

// --- FNCONF ---

// Stores value unless a different one is set: then error 28 with detail.
bool fnconf_value(const apply_t &a, const char **field, const char *value, const char *detail)
{
    if (*field && !same(*field, value)) {
        func_failure(a, detail);
        return false;
    }
    *field = value;
    return true;
}

bool apply_fnconf(const apply_t &a)
{
    objcode_t *obj = a.obj;
    const char *psect = objrec_getFnconfPsect(a.rec);
    // No psect name means the absolute one. It is filled in before the comparison, so a record
    // without a name agrees with one that names the absolute psect.
    if (absent(psect))
        psect = strcache_dup(OBJ_ABS_PSECT);
    if (!fnconf_value(a, &obj->fnconf.dataPsect, psect, "conflict in psect of FNCONF record") ||
        !fnconf_value(a, &obj->fnconf.argPrefix, objrec_getFnconfArgPrefix(a.rec),
                      "conflict in argument data prefix of FNCONF record") ||
        !fnconf_value(a, &obj->fnconf.localPrefix, objrec_getFnconfLocalPrefix(a.rec),
                      "conflict in local data prefix of FNCONF record"))
        return false;
    const uint16_t depth = static_cast<uint16_t>(objrec_getFnconfDepth(a.rec));
    // The flag tells a depth of 0 that was given from no depth at all.
    if (obj->fnconf.hasDepth && obj->fnconf.depth != depth) {
        func_failure(a, "conflict in maximum call depth of FNCONF record");
        return false;
    }
    obj->fnconf.depth = depth;
    obj->fnconf.hasDepth = 1;
    return true;
}

// --- LISTRELOC, LR_TEXT ---

bool apply_listreloc(const apply_t &a)
{
    objcode_t *obj = a.obj;
    const char *in = objrec_getListInput(a.rec), *out = objrec_getListOutput(a.rec);
    // Both names are checked before either is stored, because the two lists run in parallel: the
    // input and output at one index belong together.
    if (absent(in) || absent(out)) {
        objerr_add(obj->errors, OBJERR_READ_LISTING, a.index,
                   absent(in) ? "invalid input relocatable listing file" : "invalid output relocatable listing file");
        return false;
    }
    vec_add(obj->listings.inputs, const_cast<char *>(in));
    vec_add(obj->listings.outputs, const_cast<char *>(out));
    widen(&obj->listings.namewidth, in);
    return true;
}

bool apply_lr_text(const apply_t &a)
{
    objcode_t *obj = a.obj;
    // Cleared until the text is in, so that after a failure no LR_RELOC record can attach to it.
    obj->listing.record = nullptr;
    const uint32_t n = objrec_getTextLength(a.rec);
    if (n && obj->listing.line == 0) {
        obj->listing.line = 1;
        obj->listing.column = 0;
    }
    if (!objtext_append(obj->listing.text, listing_description, a.rec->data, n)) {
        objerr_add(obj->errors, OBJERR_READ_LRTEXT, a.index, "unable to append listing text");
        return false;
    }
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t c = a.rec->data[i];
        // The width is taken when a line ends, and carriage returns take no column. The bytes of
        // "ab\r\n" bring the column to 2, raise a smaller width to 2, and then start the next line
        // at column 0.
        if (c == '\n') {
            if (obj->listing.column > obj->listing.width)
                obj->listing.width = obj->listing.column;
            obj->listing.column = 0;
            obj->listing.line++;
        } else if (c != '\r') {
            obj->listing.column++;
        }
    }
    obj->listing.end = objtext_getHiAddr(obj->listing.text) + 1;
    obj->listing.record = a.rec;
    return true;
}

// --- DABS, CODELIMIT, FNALIGN ---

bool apply_dabs(const apply_t &a)
{
    const uint32_t n = objrec_countDabs(a.rec);
    for (uint32_t i = 0; i < n; i++) {
        objspace_t *space = objcode_needSpace(a.obj, objrec_getDabsSpace(a.rec, i), nullptr);
        if (!space)
            return false;
        const char *name = objrec_getDabsName(a.rec, i);
        const uint32_t address = objrec_getDabsAddress(a.rec, i), size = objrec_getDabsSize(a.rec, i);
        // Entries with and without a name are added by different calls. A failure ends the record,
        // but the entries before it stay in their spaces.
        if (!(name ? objspace_addNamedDabs(space, address, size, name) : objspace_addDabs(space, address, size)))
            return false;
    }
    return true;
}

bool apply_codelimit(const apply_t &a)
{
    objspace_t *space = objcode_needSpace(a.obj, objrec_getCodelimitSpace(a.rec), nullptr);
    return space && objspace_setLimit(space, objrec_getCodelimitLimit(a.rec));
}

bool apply_fnalign(const apply_t &a)
{
    objcode_t *obj = a.obj;
    const uint32_t number = objrec_getFnalignList(a.rec);
    vec_t *lists = obj->functions.alignments.list;
    const uint32_t n = objrec_countFnalign(a.rec);
    for (uint32_t i = 0; i < n; i++) {
        objfunc_t *f = objcode_needFunction(obj, objrec_getFnalignName(a.rec, i));
        if (!f)
            return false;
        vec_t *list = number < vec_size(lists) ? static_cast<vec_t *>(vec_elementAt(lists, number)) : nullptr;
        if (!list) {
            list = vec_new();
            // Lists sit at the number the record gives, which can leave empty slots between them
            // until compact_alignments closes the gaps. The count grows only here, when a list is
            // created, so it counts lists and not slots.
            vec_setAt(lists, list, number);
            obj->functions.alignments.count++;
        }
        // The index, by list number and function, keeps a function from entering one list twice;
        // it may still be in several lists.
        if (!matrix_get(obj->functions.alignments.index, number, f)) {
            matrix_set(obj->functions.alignments.index, f, number, f);
            vec_add(list, f);
        }
    }
    return true;
}

// For record types that change nothing in the model, table slots 6, 14 and 19. Their records are
// still decoded and kept in file order.
bool apply_nothing(const apply_t &)
{
    return true;
}

typedef bool (*handler_t)(const apply_t &);

// By record type, 1 to 23.
const handler_t handlers[] = {
    nullptr,       apply_text,    apply_psect,    apply_reloc,    apply_syms,      apply_start,
    apply_nothing, apply_ident,   apply_psect,    apply_segments, apply_syms,      apply_signat,
    apply_fninfo,  apply_fnconf,  apply_nothing,  apply_psect,    apply_listreloc, apply_lr_text,
    apply_reloc,   apply_nothing, apply_dabs,     apply_codelimit, apply_fnalign,  apply_psect,
};
// One handler per type and the unused slot 0. This catches a type added without a handler, but not
// two handlers in the wrong order.
static_assert(sizeof handlers / sizeof handlers[0] == OBJ_REC__LAST + 1);

// Moves the alignment lists down over the numbers no record used; the
// number of lists found.
uint32_t compact_alignments(objcode_t *obj)
{
    vec_t *lists = obj->functions.alignments.list;
    uint32_t found = 0;
    for (uint32_t i = 0; i < vec_size(lists) && found < obj->functions.alignments.count; i++) {
        void *list = vec_elementAt(lists, i);
        if (!list)
            continue;
        // Emptying the old slot must come first: when a list is already in place, both stores hit
        // the same slot and the second puts it back. Lists at 2 and 5 move to 0 and 1, and the
        // loop below cuts the size from 6 to 2.
        vec_setAt(lists, nullptr, i);
        vec_setAt(lists, list, found++);
    }
    while (vec_size(lists) > found)
        vec_removeAt(lists, vec_size(lists) - 1);
    return found;
}

// Looks one character ahead and puts it back. A read error gives EOF as well, which is why
// objcode_read tests ferror after its loop.
bool at_end(FILE *f)
{
    const int c = fgetc(f);
    if (c == EOF)
        return true;
    ungetc(c, f);
    return false;
}

} // namespace

bool objcode_read(objcode_t *obj, FILE *f)
{
    if (!obj)
        return false;
    if (!f) {
        objerr_add(obj->errors, OBJERR_NULL);
        return false;
    }
    // The reset comes before the first record, so that nothing from an earlier read can clash with
    // this file.
    if (!objcode_reset(obj))
        return false;
    while (!at_end(f)) {
        objrec_t *rec = objrec_read(f, obj);
        if (!rec) {
            compact_alignments(obj);
            return false;
        }
        // The record joins the list only after its handler, so the count of records so far is its
        // number from 0: the first record of a file is 0 in error texts.
        const apply_t a = {obj, rec, objcode_countRecords(obj)};
        // The type can index the table directly, since objrec_new refuses types that the format
        // doesn't know.
        if (!handlers[rec->type](a)) {
            objrec_free(rec);
            // The lists are compacted on this path too, so the part of the model read so far has
            // no empty slots in them.
            compact_alignments(obj);
            return false;
        }
        vec_add(obj->records.list, rec);
    }
    if (ferror(f)) {
        objerr_add(obj->errors, OBJERR_FILEIO, ftell(f));
        return false;
    }
    obj->records.initd = 1;
    return compact_alignments(obj) == obj->functions.alignments.count;
}
