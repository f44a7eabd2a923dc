/*
 * Creates, decodes and frees the records of an object file and gives checked access to their
 * fields. objrec_read copies the raw data into a new record and calls objrec_validate, which picks
 * the decoder for the type from a table; the decoder fills the type's group in f, which the
 * getters read. Before validation the getters see only the defaults of objrec_new. A getter asked
 * for a field of another type, or an index past the end, records an error with the owning model
 * and returns a fallback. A changed byte order requires another objrec_validate.
 */
#include "objrec.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "alloc.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "objreloc.h"
#include "objseg.h"
#include "objsym.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Errors go to the model that owns the record, so the record must not be null.
objerr_t *errors_of(const objrec_t *rec)
{
    return objcode_getErrors(rec->owner);
}

// Null stays null, so an optional name that was not given remains distinct from one that was.
const char *intern(const char *s)
{
    return s ? strcache_dup(s) : nullptr;
}

// Must name the same types as list_of: objrec_new creates a vector by this test, while clear_list
// and objrec_free find it through list_of.
bool has_list(uint32_t type)
{
    switch (type) {
    case OBJ_REC_RELOC: case OBJ_REC_LR_RELOC: case OBJ_REC_SYM: case OBJ_REC_XSYM: case OBJ_REC_SEGMENT:
    case OBJ_REC_FNINFO: case OBJ_REC_DABS: case OBJ_REC_FNALIGN:
        return true;
    default:
        return false;
    }
}

// The list is in a different group of f for each kind of record, so it can only be found through
// the type. Null means that the type has no list.
vec_t *list_of(const objrec_t *rec)
{
    switch (rec->type) {
    case OBJ_REC_RELOC: case OBJ_REC_LR_RELOC: return rec->f.reloc.list;
    case OBJ_REC_SYM: case OBJ_REC_XSYM: return rec->f.sym.list;
    case OBJ_REC_SEGMENT: return rec->f.segment.list;
    case OBJ_REC_FNINFO: return rec->f.fninfo.list;
    case OBJ_REC_DABS: return rec->f.dabs.list;
    case OBJ_REC_FNALIGN: return rec->f.fnalign.list;
    default: return nullptr;
    }
}

// Frees the entries of the record's list and empties it.
void clear_list(objrec_t *rec)
{
    vec_t *list = list_of(rec);
    if (!list)
        return;
    for (uint32_t i = 0; i < vec_size(list); i++) {
        void *e = vec_elementAt(list, i);
        switch (rec->type) {
        case OBJ_REC_RELOC:
        case OBJ_REC_LR_RELOC:
            // A relocation entry owns its expression, which must go before the entry that points
            // to it.
            objcmplx_free(static_cast<objrec_reloc_t *>(e)->complex);
            free(e);
            break;
        case OBJ_REC_SYM:
        case OBJ_REC_XSYM:
            objsym_free(static_cast<objsym_t *>(e));
            break;
        case OBJ_REC_SEGMENT:
            objseg_free(static_cast<objseg_t *>(e));
            break;
        case OBJ_REC_FNINFO:
        case OBJ_REC_DABS:
            // The names in these entries are interned, so only the entry itself is freed.
            free(e);
            break;
        default: // FNALIGN: interned names
            break;
        }
    }
    vec_clear(list);
}

// The decoders fill an entry on their stack, and the list needs one that outlives them. The copy
// is shallow, so pointers such as a relocation's expression pass to it, and it is released with
// free, so the type must not need a destructor.
template <typename entry_t>
entry_t *copy_entry(const entry_t &e)
{
    entry_t *copy = static_cast<entry_t *>(alloc_zeroed(sizeof *copy));
    *copy = e;
    return copy;
}

// --- Decoders, one per type ---

void begin(objdecode_cursor_t *c, objrec_t *rec)
{
    // The cursor starts at the first data byte with the byte order the record has now. After a
    // change of order the same bytes can thus be decoded afresh.
    objdecode_begin(c, rec->data, rec->length, rec->byteorder, rec->owner);
}

bool decode_text(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_text_t t;
    if (!objdecode_text(&c, &t))
        return false;
    rec->f.text.offset = t.offset;
    rec->f.text.psect = intern(t.psect);
    rec->f.text.count = t.count;
    // The text is the tail of the data, behind the offset and the psect name: with 20 bytes of
    // data and 12 of text it starts at 8.
    rec->f.text.start = rec->length - t.count;
    return true;
}

// The fields are stored only after the whole record has been decoded, so a failure leaves the
// earlier ones as they were. The decoders for START, XPSECT, SIGNAT, FNCONF, PSECTLIM, LISTRELOC,
// CODELIMIT and PSECTBOUND work the same way.
bool decode_psect(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_psectdecl_t p;
    if (!objdecode_psectdecl(&c, &p))
        return false;
    rec->f.psect.flags = p.flags;
    rec->f.psect.name = intern(p.name);
    return true;
}

// The index of the record the relocations of rec belong to: the most recent
// TEXT (or LR_TEXT) record of the owner. A relocation record met first
// already knows it, which keeps a long run of relocations linear.
int32_t text_record_of(const objrec_t *rec)
{
    const uint32_t text_type = rec->type == OBJ_REC_RELOC ? OBJ_REC_TEXT : OBJ_REC_LR_TEXT;
    // Runs backwards from the newest record; the test comes before the decrement, so three records
    // give 2, 1, 0 and none gives no turn.
    for (uint32_t i = objcode_countRecords(rec->owner); i-- > 0;) {
        const objrec_t *r = objcode_getRecord(rec->owner, i);
        if (r->type == text_type)
            return static_cast<int32_t>(i);
        // With a TEXT record at 4 and RELOC records at 5 and 6, the next RELOC record looks only
        // at 6 and takes its 4. The initd test matters, as a record not yet decoded doesn't hold a
        // valid index.
        if (r->type == rec->type && r->initd)
            return r->f.reloc.textRecord;
    }
    return -1;
}

bool decode_relocs(objrec_t *rec)
{
    // A record can be decoded again after its byte order changes; without this the new entries
    // would be added behind the old ones. The other list decoders begin the same way.
    clear_list(rec);
    rec->f.reloc.textRecord = text_record_of(rec);
    objdecode_cursor_t c;
    begin(&c, rec);
    while (objdecode_left(&c)) {
        objdecode_reloc_t r;
        // The flag selects the listing form of an entry, which also carries digits and data.
        if (!objdecode_reloc(&c, rec->type == OBJ_REC_LR_RELOC, &r))
            return false;
        r.name = intern(r.name);
        vec_add(rec->f.reloc.list, copy_entry(r));
    }
    return true;
}

// Turns each entry into a symbol object owned by the record. apply_syms later builds separate
// symbols for the model from these, so the record's list and the model's can be freed
// independently.
bool decode_syms(objrec_t *rec)
{
    clear_list(rec);
    const bool xsym = rec->type == OBJ_REC_XSYM;
    objdecode_cursor_t c;
    begin(&c, rec);
    while (objdecode_left(&c)) {
        objdecode_sym_t e;
        if (!objdecode_sym(&c, xsym, &e))
            return false;
        objsym_t *sym = objsym_new(e.name, e.type, rec->owner);
        if (!sym)
            return false;
        // Stops at the first value that is refused. The selector is set only for XSYM, whose
        // entries carry one.
        bool ok = objsym_setValue(sym, e.value) && objsym_setPsect(sym, e.psect) && objsym_setFlags(sym, e.flags) &&
                  (!xsym || objsym_setSelector(sym, e.selector));
        if (!ok) {
            // The symbol isn't in the list yet, so clear_list would not find it. Symbols added
            // before it stay in the list and go when the record is freed or decoded again.
            objsym_free(sym);
            return false;
        }
        vec_add(rec->f.sym.list, sym);
    }
    return true;
}

bool decode_start(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_start_t s;
    if (!objdecode_start(&c, &s))
        return false;
    rec->f.start.offset = s.offset;
    rec->f.start.psect = intern(s.psect);
    return true;
}

bool decode_end(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    return objdecode_u16(&c, &rec->f.end.flags);
}

bool decode_ident(objrec_t *rec)
{
    // The order object is made once and refilled by later decoding, because the model may hold a
    // pointer to it from apply_ident; a new object each time would leave that pointer behind.
    if (!rec->f.ident.order)
        rec->f.ident.order = objbyteorder_new();
    objdecode_ident_t id;
    // Works on the raw data without a cursor, and so without the record's byte order: this is the
    // record that tells which order the others use.
    if (!objdecode_ident(rec->owner, rec->data, rec->length, &id))
        return false;
    *rec->f.ident.order = id.order;
    rec->f.ident.machine = id.machine;
    rec->f.ident.arch = id.arch;
    rec->f.ident.isa = id.isa;
    rec->f.ident.major = id.major;
    rec->f.ident.minor = id.minor;
    return true;
}

bool decode_xpsect(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_xpsect_t x;
    if (!objdecode_xpsect(&c, &x))
        return false;
    auto &f = rec->f.xpsect;
    f.name = intern(x.name);
    f.cls = intern(x.cls);
    f.with = intern(x.with);
    f.size = x.size;
    f.reloc = x.reloc;
    f.selector = x.selector;
    f.space = x.space;
    f.delta = x.delta;
    f.type = x.type;
    return true;
}

// Each entry becomes a segment object owned by the record; apply_segments reads them back through
// the getters and makes the model's own.
bool decode_segments(objrec_t *rec)
{
    clear_list(rec);
    objdecode_cursor_t c;
    begin(&c, rec);
    while (objdecode_left(&c)) {
        objdecode_seg_t e;
        if (!objdecode_segment(&c, &e))
            return false;
        objseg_t *seg = objseg_new(e.name, rec->owner);
        if (!seg)
            return false;
        objseg_setSize(seg, e.size);
        objseg_setBase(seg, e.base);
        objseg_setSelector(seg, e.selector);
        objseg_setOrigin(seg, e.origin);
        vec_add(rec->f.segment.list, seg);
    }
    return true;
}

bool decode_signat(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_signat_t s;
    if (!objdecode_signat(&c, &s))
        return false;
    rec->f.signat.signature = s.signature;
    rec->f.signat.name = intern(s.name);
    return true;
}

// Entries of different sub-types share one structure. Which of its fields mean anything depends on
// the sub-type, which the fninfo helper checks for the getters.
bool decode_fninfo(objrec_t *rec)
{
    clear_list(rec);
    objdecode_cursor_t c;
    begin(&c, rec);
    while (objdecode_left(&c)) {
        objdecode_fninfo_t e;
        if (!objdecode_fninfo(&c, &e))
            return false;
        e.name1 = intern(e.name1);
        e.name2 = intern(e.name2);
        vec_add(rec->f.fninfo.list, copy_entry(e));
    }
    return true;
}

bool decode_fnconf(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_fnconf_t e;
    if (!objdecode_fnconf(&c, &e))
        return false;
    rec->f.fnconf.psect = intern(e.psect);
    rec->f.fnconf.localPrefix = intern(e.localPrefix);
    rec->f.fnconf.argPrefix = intern(e.argPrefix);
    rec->f.fnconf.depth = e.depth;
    return true;
}

bool decode_psectlim(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_psectlim_t e;
    if (!objdecode_psectlim(&c, &e))
        return false;
    rec->f.psectlim.limit = e.limit;
    rec->f.psectlim.name = intern(e.name);
    return true;
}

bool decode_listreloc(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_listreloc_t e;
    if (!objdecode_listreloc(&c, &e))
        return false;
    rec->f.listreloc.input = intern(e.input);
    rec->f.listreloc.output = intern(e.output);
    return true;
}

// For LR_TEXT, whose whole data is listing text. The text getters use data and length directly, so
// there is nothing to store.
bool decode_nothing(objrec_t *)
{
    return true;
}

// Fills the expression that objrec_new created with the record, so no allocation is needed here.
bool decode_condexpr(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    return objdecode_condexpr(&c, rec->f.condexpr.expr);
}

bool decode_dabs(objrec_t *rec)
{
    clear_list(rec);
    objdecode_cursor_t c;
    begin(&c, rec);
    while (objdecode_left(&c)) {
        objdecode_dabs_t e;
        if (!objdecode_dabs(&c, &e))
            return false;
        e.name = intern(e.name);
        vec_add(rec->f.dabs.list, copy_entry(e));
    }
    return true;
}

bool decode_codelimit(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_codelimit_t e;
    if (!objdecode_codelimit(&c, &e))
        return false;
    rec->f.codelimit.space = e.space;
    rec->f.codelimit.limit = e.limit;
    return true;
}

bool decode_fnalign(objrec_t *rec)
{
    clear_list(rec);
    objdecode_cursor_t c;
    begin(&c, rec);
    if (!objdecode_u16(&c, &rec->f.fnalign.number))
        return false;
    // A name is read before the test for remaining bytes, so a record must hold at least one name
    // after its list number.
    do {
        const char *name;
        if (!objdecode_name(&c, &name))
            return false;
        // The list holds the interned strings themselves and not entries, so clear_list has
        // nothing to free for this type and objrec_getFnalignName can return an element as it is.
        vec_add(rec->f.fnalign.list, const_cast<char *>(intern(name)));
    } while (objdecode_left(&c));
    return true;
}

bool decode_psectbound(objrec_t *rec)
{
    objdecode_cursor_t c;
    begin(&c, rec);
    objdecode_psectbound_t p;
    // Besides decoding the fields, this asks objdecode_end about the cursor, and both must succeed
    // before anything is stored.
    if (!objdecode_psectbound(&c, &p) || !objdecode_end(&c))
        return false;
    auto &f = rec->f.psectbound;
    f.name = intern(p.name);
    f.cls = intern(p.cls);
    f.flags = p.flags;
    f.space = p.space;
    f.delta = p.delta;
    f.noffset = p.noffset;
    f.start = p.start;
    f.end = p.end;
    return true;
}

typedef bool (*decoder_t)(objrec_t *);

// By record type, 1 to 23.
const decoder_t decoders[] = {
    nullptr,          decode_text,     decode_psect,    decode_relocs,   decode_syms,     decode_start,
    decode_end,       decode_ident,    decode_xpsect,   decode_segments, decode_syms,     decode_signat,
    decode_fninfo,    decode_fnconf,   decode_start,    decode_psectlim, decode_listreloc, decode_nothing,
    decode_relocs,    decode_condexpr, decode_dabs,     decode_codelimit, decode_fnalign, decode_psectbound,
};
// The table has to grow with the record types: 23 types and the unused slot 0 make 24 entries. A
// missing decoder stops the build, but the order of the entries is not checked.
static_assert(sizeof decoders / sizeof decoders[0] == OBJ_REC__LAST + 1);

// --- Accessor helpers ---

// The record when it is of one of the types; error 4 otherwise.
const objrec_t *of_type(const objrec_t *rec, std::initializer_list<uint32_t> types)
{
    // A null record gives null without an error, as there is no owner to report it to.
    if (!rec)
        return nullptr;
    for (uint32_t t : types)
        if (rec->type == t)
            return rec;
    objerr_add(errors_of(rec), OBJERR_BAD_RECID, unsigned(rec->type));
    return nullptr;
}

// Runs get on a record of the right type and otherwise returns the fallback, which is zero, false
// or null unless the caller gives one. A zero result can therefore also mean a wrong type; the
// error list tells the two apart.
template <typename result_t, typename get_t>
result_t field(const objrec_t *rec, std::initializer_list<uint32_t> types, get_t get, result_t fallback = {})
{
    const objrec_t *r = of_type(rec, types);
    return r ? get(r) : fallback;
}

// Entry index of the list of a record of one of the types; error 10 past
// the end.
template <typename entry_t>
const entry_t *entry(const objrec_t *rec, std::initializer_list<uint32_t> types, uint32_t index)
{
    const objrec_t *r = of_type(rec, types);
    if (!r)
        return nullptr;
    // Callers name only types that have a list, so the vector is never null here.
    vec_t *list = list_of(r);
    if (index >= vec_size(list)) {
        objerr_add(errors_of(r), OBJERR_BAD_INDEX);
        return nullptr;
    }
    return static_cast<const entry_t *>(vec_elementAt(list, index));
}

// The list counterpart of field. As get receives a pointer to the entry, either a lambda or a
// plain accessor such as objsym_getValue will do.
template <typename entry_t, typename result_t, typename get_t>
result_t entry_field(const objrec_t *rec, std::initializer_list<uint32_t> types, uint32_t index, get_t get,
                     result_t fallback = {})
{
    const entry_t *e = entry<entry_t>(rec, types, index);
    return e ? get(e) : fallback;
}

// The arrays behind these two lists live as long as the lists themselves, which is the whole run
// of the program, so passing them to the helpers by value is fine.
const std::initializer_list<uint32_t> reloc_types = {OBJ_REC_RELOC, OBJ_REC_LR_RELOC};
const std::initializer_list<uint32_t> sym_types = {OBJ_REC_SYM, OBJ_REC_XSYM};

// An FNINFO sub-record of one of the sub-types; error 19 with its sub-type
// otherwise.
const objrec_fninfo_t *fninfo(const objrec_t *rec, uint32_t index, std::initializer_list<uint32_t> subtypes)
{
    // The record type and the index are checked first, with their own errors; only an existing
    // entry gets as far as the sub-type test.
    const objrec_fninfo_t *e = entry<objrec_fninfo_t>(rec, {OBJ_REC_FNINFO}, index);
    if (!e)
        return nullptr;
    for (uint32_t t : subtypes)
        if (e->type == t)
            return e;
    objerr_add(errors_of(rec), OBJERR_FNINFO_TYPE, unsigned(e->type));
    return nullptr;
}

} // namespace

// --- Life cycle ---

objrec_t *objrec_new(uint32_t type, objcode_t *model)
{
    if (!objformat_recordType(type)) {
        objerr_add(objcode_getErrors(model), OBJERR_BAD_RECID, unsigned(type));
        return nullptr;
    }
    if (!model)
        return nullptr;
    // The zeroed memory matters: objrec_resize relies on data, size and length starting at zero,
    // and objrec_validate on initd being 0.
    objrec_t *rec = static_cast<objrec_t *>(alloc_zeroed(sizeof *rec));
    rec->owner = model;
    rec->type = type;
    rec->byteorder = objbyteorder_default();
    if (has_list(type)) {
        // Every list group begins with its vector.
        vec_t *list = vec_new();
        switch (type) {
        // A text record of -1 says that none is known, since 0 is the index of a real record.
        case OBJ_REC_RELOC: case OBJ_REC_LR_RELOC: rec->f.reloc.list = list; rec->f.reloc.textRecord = -1; break;
        case OBJ_REC_SYM: case OBJ_REC_XSYM: rec->f.sym.list = list; break;
        case OBJ_REC_SEGMENT: rec->f.segment.list = list; break;
        case OBJ_REC_FNINFO: rec->f.fninfo.list = list; break;
        case OBJ_REC_DABS: rec->f.dabs.list = list; break;
        default: rec->f.fnalign.list = list; break;
        }
    }
    switch (type) {
    case OBJ_REC_START:
    case OBJ_REC_SEGSTART:
        // A start record that isn't decoded yet refers to the absolute psect instead of a null
        // name.
        rec->f.start.psect = strcache_dup(OBJ_ABS_PSECT);
        break;
    case OBJ_REC_IDENT:
        // Defaults for a record that is built and not read; decode_ident replaces them.
        rec->f.ident.major = 3;
        rec->f.ident.minor = 11;
        rec->f.ident.machine = strcache_dup("Veltrona 8-bit ZEP");
        break;
    case OBJ_REC_XPSECT:
        rec->f.xpsect.name = strcache_dup(OBJ_ABS_PSECT);
        // Reloc and delta start at 1 because a psect refuses 0 for either.
        rec->f.xpsect.reloc = 1;
        rec->f.xpsect.delta = 1;
        break;
    case OBJ_REC_CONDEXPR:
        // decode_condexpr decodes into this object, so it must exist before the record is
        // validated.
        rec->f.condexpr.expr = objcmplx_new(model);
        break;
    }
    return rec;
}

// Gives the record the model's byte order and a buffer of the largest size at once. Its length
// stays 0, so data can be added up to the limit without growing the buffer.
objrec_t *objrec_newForWriting(uint32_t type, objcode_t *model)
{
    objrec_t *rec = objrec_new(type, model);
    if (!rec)
        return nullptr;
    rec->byteorder = objcode_getByteOrder(model);
    if (!objrec_resize(rec, OBJ_REC_MAX_DATA)) {
        objrec_free(rec);
        return nullptr;
    }
    return rec;
}

void objrec_free(objrec_t *rec)
{
    if (!rec)
        return;
    // The entries go first, as clear_list needs the vector to find them.
    clear_list(rec);
    vec_free(list_of(rec));
    // Only an IDENT record owns a byte order, the one it declares. The order used for decoding,
    // rec->byteorder, belongs to others and is left alone.
    if (rec->type == OBJ_REC_IDENT)
        objbyteorder_free(rec->f.ident.order);
    else if (rec->type == OBJ_REC_CONDEXPR)
        objcmplx_free(rec->f.condexpr.expr);
    free(rec->data);
    free(rec);
}

bool objrec_resize(objrec_t *rec, uint32_t n)
{
    if (!rec)
        return false;
    // The buffer can't be made smaller than the data it holds. With 10 bytes used, a request for 8
    // is refused, while 10 trims the buffer to fit.
    if (n > OBJ_REC_MAX_DATA || n < rec->length) {
        objerr_add(errors_of(rec), OBJERR_EXCESS_DATA, unsigned(OBJ_REC_HEADER_SIZE), unsigned(n));
        return false;
    }
    // already exact: the writer closes every record twice
    if (n == rec->size && n == rec->length)
        return true;
    // A size of 0 leaves the record without a buffer. Otherwise the bytes past the copied data are
    // zero.
    uint8_t *data = n ? static_cast<uint8_t *>(alloc_zeroed(n)) : nullptr;
    if (data && rec->length)
        memcpy(data, rec->data, rec->length);
    free(rec->data);
    rec->data = data;
    rec->size = static_cast<uint16_t>(n);
    return true;
}

bool objrec_appendString(objrec_t *rec, const char *s)
{
    if (!rec)
        return false;
    // Nothing to add counts as success.
    if (!s || !*s)
        return true;
    const size_t n = strlen(s);
    // Compares against the room left, so a very long string can't overflow a sum. The failure is
    // given only by the result, with no error recorded.
    if (n > size_t(OBJ_REC_MAX_DATA - rec->length))
        return false;
    // Grows the buffer to exactly what is needed: 10 bytes used of 10 and a string of 3 give 13.
    // The terminating zero is neither counted nor copied.
    if (rec->length + n > rec->size && !objrec_resize(rec, static_cast<uint32_t>(rec->length + n)))
        return false;
    memcpy(rec->data + rec->length, s, n);
    rec->length = static_cast<uint16_t>(rec->length + n);
    return true;
}

objrec_t *objrec_read(FILE *f, objcode_t *owner)
{
    objdecode_record_t raw;
    // A decoding error returns straight away, adding no error here. The end of the file is an
    // error too, because objcode_read calls only after seeing another byte.
    switch (objdecode_read(f, owner, &raw)) {
    case OBJDECODE_ERROR:
        return nullptr;
    case OBJDECODE_EOF:
        // No record where one was expected.
        objerr_add(objcode_getErrors(owner), OBJERR_IO_LENGTH, raw.position);
        return nullptr;
    case OBJDECODE_RECORD:
        break;
    }
    objrec_t *rec = objrec_new(raw.type, owner);
    if (!rec)
        return nullptr;
    // An IDENT record keeps the default order from objrec_new, as it has to be readable before the
    // file's order is known.
    if (rec->type != OBJ_REC_IDENT)
        rec->byteorder = objcode_getByteOrder(owner);
    // The length is still 0 here, so there is no old data to copy. It is set only after the buffer
    // has been filled, and objrec_validate needs it.
    if (!objrec_resize(rec, raw.length)) {
        objrec_free(rec);
        return nullptr;
    }
    if (raw.length)
        memcpy(rec->data, raw.data, raw.length);
    rec->length = static_cast<uint16_t>(raw.length);
    if (!objrec_validate(rec)) {
        objrec_free(rec);
        return nullptr;
    }
    return rec;
}

// Checks the minimum length of the type and runs its decoder. The record is marked as decoded only
// on success, so a failed one is tried again on the next call.
bool objrec_validate(objrec_t *rec)
{
    if (!rec)
        return false;
    // The row exists for every record, since objrec_new makes none of a type without one.
    const objformat_rectype_t *row = objformat_recordType(rec->type);
    if (rec->length < row->min) {
        objerr_add(errors_of(rec), OBJERR_SHORT_DATA);
        return false;
    }
    // Text is decoded every time; the other types once per byte order.
    if (rec->initd && rec->type != OBJ_REC_TEXT)
        return true;
    if (!decoders[rec->type](rec))
        return false;
    rec->initd = 1;
    return true;
}

objbyteorder_t *objrec_getByteOrder(const objrec_t *rec)
{
    return rec ? rec->byteorder : nullptr;
}

bool objrec_setByteOrder(objrec_t *rec, objbyteorder_t *order)
{
    if (!rec)
        return false;
    if (!order) {
        objerr_add(errors_of(rec), OBJERR_NULL);
        return false;
    }
    // IDENT data always uses the default order, so any other is refused for it.
    if (rec->type == OBJ_REC_IDENT && !objbyteorder_isDefault(order)) {
        objerr_add(errors_of(rec), OBJERR_BAD_BYTEORDER);
        return false;
    }
    // Neither the data nor the decoded fields are converted. Clearing initd makes the next
    // objrec_validate decode the bytes again, and until then the getters return the old values. An
    // equal order keeps the decoded fields.
    if (!objbyteorder_equal(order, rec->byteorder))
        rec->initd = 0;
    // The pointer is stored without a copy, so the order must live as long as the record uses it.
    rec->byteorder = order;
    return true;
}

// --- Accessors ---

objcode_t *objrec_getObject(const objrec_t *rec)
{
    return rec ? rec->owner : nullptr;
}

uint32_t objrec_getType(const objrec_t *rec)
{
    return rec ? rec->type : 0;
}

uint32_t objrec_getLength(const objrec_t *rec)
{
    return rec ? rec->length : 0;
}

uint32_t objrec_getHeaderLength(const objrec_t *rec)
{
    return rec ? OBJ_REC_HEADER_SIZE : 0;
}

// The size of the record in the file, header included.
uint32_t objrec_getTotalLength(const objrec_t *rec)
{
    return rec ? rec->length + OBJ_REC_HEADER_SIZE : 0;
}

// Counts from the start of the whole data; objrec_getTextByte counts from the start of the text.
uint8_t objrec_getDataByte(const objrec_t *rec, uint32_t index)
{
    if (!rec)
        return 0;
    if (index >= rec->length) {
        objerr_add(errors_of(rec), OBJERR_BAD_INDEX);
        return 0;
    }
    return rec->data[index];
}

objbyteorder_t *objrec_getIdentByteOrder(const objrec_t *rec)
{
    return field<objbyteorder_t *>(rec, {OBJ_REC_IDENT}, [](auto r) { return r->f.ident.order; });
}

uint32_t objrec_getIdentMajor(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_IDENT}, [](auto r) { return r->f.ident.major; });
}

uint32_t objrec_getIdentMinor(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_IDENT}, [](auto r) { return r->f.ident.minor; });
}

const char *objrec_getIdentMachine(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_IDENT}, [](auto r) { return r->f.ident.machine; });
}

const char *objrec_getIdentArch(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_IDENT}, [](auto r) { return r->f.ident.arch; });
}

const char *objrec_getIdentIsa(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_IDENT}, [](auto r) { return r->f.ident.isa; });
}

// Two null names are equal here, so IDENT records that both lack an arch or isa can still match.
// The same holds for two absent byte orders.
bool objrec_identEqual(const objrec_t *a, const objrec_t *b)
{
    if (!a || !b || a->type != OBJ_REC_IDENT || b->type != OBJ_REC_IDENT)
        return false;
    auto same = [](const char *x, const char *y) { return x == y || (x && y && strcmp(x, y) == 0); };
    const auto &x = a->f.ident, &y = b->f.ident;
    const bool orders = (!x.order && !y.order) || (x.order && y.order && objbyteorder_equal(x.order, y.order));
    return orders && x.major == y.major && x.minor == y.minor && same(x.machine, y.machine) &&
           same(x.arch, y.arch) && same(x.isa, y.isa);
}

const char *objrec_getTextPsect(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_TEXT}, [](auto r) { return r->f.text.psect; });
}

uint32_t objrec_getTextOffset(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_TEXT}, [](auto r) { return r->f.text.offset; });
}

uint32_t objrec_getTextLength(const objrec_t *rec)
{
    // An LR_TEXT record is nothing but text, so its length is that of the data.
    return field<uint32_t>(rec, {OBJ_REC_TEXT, OBJ_REC_LR_TEXT}, [](auto r) {
        return r->type == OBJ_REC_TEXT ? r->f.text.count : r->length;
    });
}

uint8_t objrec_getTextByte(const objrec_t *rec, uint32_t index)
{
    const objrec_t *r = of_type(rec, {OBJ_REC_TEXT, OBJ_REC_LR_TEXT});
    if (!r)
        return 0;
    const uint32_t count = r->type == OBJ_REC_TEXT ? r->f.text.count : r->length;
    // The index counts within the text: in a TEXT record whose text starts at 8, index 2 is data
    // byte 10. LR_TEXT starts at 0.
    const uint32_t start = r->type == OBJ_REC_TEXT ? r->f.text.start : 0;
    if (index >= count) {
        objerr_add(errors_of(r), OBJERR_BAD_INDEX);
        return 0;
    }
    return r->data[start + index];
}

// XPSECT and PSECTLIM records carry no flags, and asking them for flags records an error.
uint32_t objrec_getPsectFlags(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_PSECT, OBJ_REC_PSECTBOUND}, [](auto r) {
        return r->type == OBJ_REC_PSECT ? r->f.psect.flags : r->f.psectbound.flags;
    });
}

const char *objrec_getPsectName(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_PSECT, OBJ_REC_XPSECT, OBJ_REC_PSECTLIM, OBJ_REC_PSECTBOUND},
                               [](auto r) {
                                   switch (r->type) {
                                   case OBJ_REC_PSECT: return r->f.psect.name;
                                   case OBJ_REC_XPSECT: return r->f.xpsect.name;
                                   case OBJ_REC_PSECTLIM: return r->f.psectlim.name;
                                   default: return r->f.psectbound.name;
                                   }
                               });
}

const char *objrec_getPsectClass(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_XPSECT, OBJ_REC_PSECTBOUND}, [](auto r) {
        return r->type == OBJ_REC_XPSECT ? r->f.xpsect.cls : r->f.psectbound.cls;
    });
}

// Returns the number as it was decoded; apply_psect_space cuts it to 8 bits.
uint32_t objrec_getPsectSpace(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_XPSECT, OBJ_REC_PSECTBOUND}, [](auto r) {
        return r->type == OBJ_REC_XPSECT ? r->f.xpsect.space : r->f.psectbound.space;
    });
}

uint32_t objrec_getPsectDelta(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_XPSECT, OBJ_REC_PSECTBOUND}, [](auto r) {
        return r->type == OBJ_REC_XPSECT ? r->f.xpsect.delta : r->f.psectbound.delta;
    });
}

uint32_t objrec_getPsectMaxSize(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_XPSECT}, [](auto r) { return r->f.xpsect.size; });
}

uint32_t objrec_getPsectReloc(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_XPSECT}, [](auto r) { return r->f.xpsect.reloc; });
}

uint32_t objrec_getPsectSelector(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_XPSECT}, [](auto r) { return r->f.xpsect.selector; });
}

uint32_t objrec_getPsectType(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_XPSECT}, [](auto r) { return r->f.xpsect.type; });
}

const char *objrec_getPsectWith(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_XPSECT}, [](auto r) { return r->f.xpsect.with; });
}

uint32_t objrec_getPsectLimit(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_PSECTLIM}, [](auto r) { return r->f.psectlim.limit; });
}

uint32_t objrec_getPsectBoundStart(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_PSECTBOUND}, [](auto r) { return r->f.psectbound.start; });
}

// The bound itself lies outside the psect, as the range is half open.
uint32_t objrec_getPsectBoundEnd(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_PSECTBOUND}, [](auto r) { return r->f.psectbound.end; });
}

uint32_t objrec_countSyms(const objrec_t *rec)
{
    return field<uint32_t>(rec, sym_types, [](auto r) { return vec_size(r->f.sym.list); });
}

uint32_t objrec_getSymValue(const objrec_t *rec, uint32_t index)
{
    return entry_field<objsym_t, uint32_t>(rec, sym_types, index, objsym_getValue);
}

uint32_t objrec_getSymType(const objrec_t *rec, uint32_t index)
{
    return entry_field<objsym_t, uint32_t>(rec, sym_types, index, objsym_getType);
}

uint32_t objrec_getSymFlags(const objrec_t *rec, uint32_t index)
{
    return entry_field<objsym_t, uint32_t>(rec, sym_types, index, objsym_getFlags);
}

const char *objrec_getSymPsect(const objrec_t *rec, uint32_t index)
{
    return entry_field<objsym_t, const char *>(rec, sym_types, index, objsym_getPsect);
}

const char *objrec_getSymName(const objrec_t *rec, uint32_t index)
{
    return entry_field<objsym_t, const char *>(rec, sym_types, index, objsym_getName);
}

// Only XSYM entries have a selector, so sym_types would be too wide here.
uint32_t objrec_getSymSelector(const objrec_t *rec, uint32_t index)
{
    return entry_field<objsym_t, uint32_t>(rec, {OBJ_REC_XSYM}, index, objsym_getSelector);
}

uint32_t objrec_getStartOffset(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_START, OBJ_REC_SEGSTART}, [](auto r) { return r->f.start.offset; });
}

const char *objrec_getStartPsect(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_START, OBJ_REC_SEGSTART}, [](auto r) { return r->f.start.psect; });
}

uint32_t objrec_getEndFlags(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_END}, [](auto r) { return r->f.end.flags; });
}

uint32_t objrec_countSegments(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_SEGMENT}, [](auto r) { return vec_size(r->f.segment.list); });
}

const char *objrec_getSegmentName(const objrec_t *rec, uint32_t index)
{
    return entry_field<objseg_t, const char *>(rec, {OBJ_REC_SEGMENT}, index, objseg_getName);
}

uint32_t objrec_getSegmentSize(const objrec_t *rec, uint32_t index)
{
    return entry_field<objseg_t, uint32_t>(rec, {OBJ_REC_SEGMENT}, index, objseg_getSize);
}

uint32_t objrec_getSegmentBase(const objrec_t *rec, uint32_t index)
{
    return entry_field<objseg_t, uint32_t>(rec, {OBJ_REC_SEGMENT}, index, objseg_getBase);
}

uint32_t objrec_getSegmentOrigin(const objrec_t *rec, uint32_t index)
{
    return entry_field<objseg_t, uint32_t>(rec, {OBJ_REC_SEGMENT}, index, objseg_getOrigin);
}

uint32_t objrec_getSegmentSelector(const objrec_t *rec, uint32_t index)
{
    return entry_field<objseg_t, uint32_t>(rec, {OBJ_REC_SEGMENT}, index, objseg_getSelector);
}

uint32_t objrec_getSignature(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_SIGNAT}, [](auto r) { return r->f.signat.signature; });
}

const char *objrec_getSignatName(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_SIGNAT}, [](auto r) { return r->f.signat.name; });
}

const char *objrec_getFnconfPsect(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_FNCONF}, [](auto r) { return r->f.fnconf.psect; });
}

const char *objrec_getFnconfLocalPrefix(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_FNCONF}, [](auto r) { return r->f.fnconf.localPrefix; });
}

const char *objrec_getFnconfArgPrefix(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_FNCONF}, [](auto r) { return r->f.fnconf.argPrefix; });
}

uint32_t objrec_getFnconfDepth(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_FNCONF}, [](auto r) { return r->f.fnconf.depth; });
}

const char *objrec_getListInput(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_LISTRELOC}, [](auto r) { return r->f.listreloc.input; });
}

const char *objrec_getListOutput(const objrec_t *rec)
{
    return field<const char *>(rec, {OBJ_REC_LISTRELOC}, [](auto r) { return r->f.listreloc.output; });
}

uint32_t objrec_getCodelimitSpace(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_CODELIMIT}, [](auto r) { return r->f.codelimit.space; });
}

uint32_t objrec_getCodelimitLimit(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_CODELIMIT}, [](auto r) { return r->f.codelimit.limit; });
}

objcmplx_t *objrec_getCondExpr(const objrec_t *rec)
{
    return field<objcmplx_t *>(rec, {OBJ_REC_CONDEXPR}, [](auto r) { return r->f.condexpr.expr; });
}

uint32_t objrec_countDabs(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_DABS}, [](auto r) { return vec_size(r->f.dabs.list); });
}

uint32_t objrec_getDabsSpace(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_dabs_t, uint32_t>(rec, {OBJ_REC_DABS}, index, [](auto e) { return e->space; });
}

uint32_t objrec_getDabsAddress(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_dabs_t, uint32_t>(rec, {OBJ_REC_DABS}, index, [](auto e) { return e->address; });
}

uint32_t objrec_getDabsSize(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_dabs_t, uint32_t>(rec, {OBJ_REC_DABS}, index, [](auto e) { return e->size; });
}

const char *objrec_getDabsName(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_dabs_t, const char *>(rec, {OBJ_REC_DABS}, index, [](auto e) { return e->name; });
}

uint32_t objrec_countFnalign(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_FNALIGN}, [](auto r) { return vec_size(r->f.fnalign.list); });
}

// The elements are the names themselves, so the entry is returned without a field lookup. The
// string is interned and must not be freed.
const char *objrec_getFnalignName(const objrec_t *rec, uint32_t index)
{
    return entry<char>(rec, {OBJ_REC_FNALIGN}, index);
}

uint32_t objrec_getFnalignList(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_FNALIGN}, [](auto r) { return r->f.fnalign.number; });
}

uint32_t objrec_countFninfo(const objrec_t *rec)
{
    return field<uint32_t>(rec, {OBJ_REC_FNINFO}, [](auto r) { return vec_size(r->f.fninfo.list); });
}

// The entry stays the record's own and is valid until the record is decoded again or freed.
const objrec_fninfo_t *objrec_getFninfoEntry(const objrec_t *rec, uint32_t index)
{
    return entry<objrec_fninfo_t>(rec, {OBJ_REC_FNINFO}, index);
}

// Accepts any sub-type, so a caller can use it to choose among the getters below, which record an
// error for the wrong one.
uint32_t objrec_getFninfoType(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = objrec_getFninfoEntry(rec, index);
    return e ? e->type : 0;
}

// For the sub-types that say something about a single function. Those that describe a call or a
// break go through the caller and callee getters, though all keep the first name in name1.
const char *objrec_getFninfoName(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index, {OBJ_FNINFO_FNADDR, OBJ_FNINFO_FNSIZE, OBJ_FNINFO_FNROOT});
    return e ? e->name1 : nullptr;
}

const char *objrec_getFninfoCaller(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index,
                                      {OBJ_FNINFO_FNCALL, OBJ_FNINFO_FNARG, OBJ_FNINFO_FNINDIR, OBJ_FNINFO_FNINDARG,
                                       OBJ_FNINFO_FNBREAK});
    return e ? e->name1 : nullptr;
}

// FNINDIR and FNINDARG are left out, as they give the called side by signature and not by name.
const char *objrec_getFninfoCallee(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index, {OBJ_FNINFO_FNCALL, OBJ_FNINFO_FNARG, OBJ_FNINFO_FNBREAK});
    return e ? e->name2 : nullptr;
}

// For FNSIGARG this is the signature of the called side; the calling side has its own getter.
uint32_t objrec_getFninfoSignature(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index, {OBJ_FNINFO_FNINDIR, OBJ_FNINFO_FNINDARG, OBJ_FNINFO_FNSIGARG});
    return e ? e->signature : 0;
}

uint32_t objrec_getFninfoCallerSignature(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index, {OBJ_FNINFO_FNSIGARG});
    return e ? e->callerSignature : 0;
}

// Only FNSIZE entries hold sizes. A result of 0 may be a real size or a failed lookup.
uint32_t objrec_getFninfoLocals(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index, {OBJ_FNINFO_FNSIZE});
    return e ? e->locals : 0;
}

uint32_t objrec_getFninfoArgs(const objrec_t *rec, uint32_t index)
{
    const objrec_fninfo_t *e = fninfo(rec, index, {OBJ_FNINFO_FNSIZE});
    return e ? e->args : 0;
}

uint32_t objrec_countRelocs(const objrec_t *rec)
{
    return field<uint32_t>(rec, reloc_types, [](auto r) { return vec_size(r->f.reloc.list); });
}

const objrec_reloc_t *objrec_getRelocEntry(const objrec_t *rec, uint32_t index)
{
    return entry<objrec_reloc_t>(rec, reloc_types, index);
}

// Takes the narrower type, so that digits and data are not read from a plain RELOC entry.
const objrec_reloc_t *objrec_getLrRelocEntry(const objrec_t *rec, uint32_t index)
{
    return entry<objrec_reloc_t>(rec, {OBJ_REC_LR_RELOC}, index);
}

// The result is -1 both when no text record came before and when the record is of the wrong type;
// only the second records an error.
int32_t objrec_getRelocTextRecord(const objrec_t *rec)
{
    return field<int32_t>(rec, reloc_types, [](auto r) { return r->f.reloc.textRecord; }, -1);
}

// Falls back to -1, so a failed lookup can't be taken for a kind numbered 0.
int32_t objrec_getRelocType(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, int32_t>(rec, reloc_types, index,
                                                [](auto e) { return static_cast<int32_t>(e->kind); }, -1);
}

uint32_t objrec_getRelocOffset(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, uint32_t>(rec, reloc_types, index, [](auto e) { return e->offset; });
}

uint32_t objrec_getRelocSize(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, uint32_t>(rec, reloc_types, index, [](auto e) { return e->size; });
}

uint32_t objrec_getRelocData(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, uint32_t>(rec, {OBJ_REC_LR_RELOC}, index, [](auto e) { return e->data; });
}

uint32_t objrec_getRelocDigits(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, uint32_t>(rec, {OBJ_REC_LR_RELOC}, index, [](auto e) { return e->digits; });
}

bool objrec_isRelocNamed(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, bool>(rec, reloc_types, index,
                                             [](auto e) { return objreloc_kindHasName(e->kind); });
}

bool objrec_isRelocBit(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, bool>(rec, reloc_types, index,
                                             [](auto e) { return objreloc_kindIsBit(e->kind); });
}

bool objrec_isRelocComplex(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, bool>(rec, reloc_types, index,
                                             [](auto e) { return objreloc_kindHasComplex(e->kind); });
}

const char *objrec_getRelocName(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, const char *>(rec, reloc_types, index, [](auto e) { return e->name; });
}

// The expression still belongs to the entry. A caller that wants to keep it must copy it, as
// make_reloc does.
objcmplx_t *objrec_getRelocComplex(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, objcmplx_t *>(rec, reloc_types, index, [](auto e) { return e->complex; });
}

// A range check is recognised by the entry's expression, not by its kind.
bool objrec_isRelocRangeCheck(const objrec_t *rec, uint32_t index)
{
    return entry_field<objrec_reloc_t, bool>(rec, reloc_types, index,
                                             [](auto e) { return objcmplx_isRangeCheck(e->complex); });
}
