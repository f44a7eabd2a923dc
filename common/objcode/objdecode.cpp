/*
 * Turns the raw bytes of object records into typed fields and checks their structure without
 * building the model. Data enters through objdecode_read, which takes one record from a stream, or
 * as a buffer the caller already holds. A cursor then walks the data, and the entry decoders are
 * chains of the small field readers, which advance it only after a bounds check. Failures come
 * back as false, and the errors raised here go to the list of the owner model the cursor carries.
 * objdecode_check picks the decoder for a record type and drops the decoded fields, and
 * objdecode_checkStream repeats that over a stream, carrying the byte orders of an IDENT record
 * forward to the records after it.
 */
#include "objdecode.h"

#include <cstring>

#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "objreloc.h"
#include "objseg.h"
#include "objsym.h"
#include "stringcache.h"
#include "vector.h"

namespace {

objerr_t *errors_of(const objdecode_cursor_t *cur)
{
    return objcode_getErrors(cur->owner);
}

// The bounds check behind the fixed-size readers. It records the short-data error itself, so
// callers just return false and must not add a second entry. The cursor is left alone either way.
bool need(objdecode_cursor_t *cur, uint32_t n)
{
    if (objdecode_left(cur) >= n)
        return true;
    objerr_add(errors_of(cur), OBJERR_SHORT_DATA);
    return false;
}

// True means the name was empty and the error is already recorded, so callers treat true as
// failure. The name must be a string already read, since its first byte is examined without a null
// check.
bool empty_name(objdecode_cursor_t *cur, const char *name)
{
    if (*name)
        return false;
    objerr_add(errors_of(cur), OBJERR_NULL);
    return true;
}

// Entries of a list record, one after the other to the end of the data.
template <typename entry_t, typename decode_t>
bool all_entries(objdecode_cursor_t *c, decode_t decode)
{
    // The loop ends only because a successful decode consumes at least one byte; a decoder that
    // succeeded without moving the cursor would spin here. Data with no bytes left passes with
    // zero entries, so a list that needs an entry must rely on the minimum length tested in
    // objdecode_check.
    while (objdecode_left(c)) {
        entry_t e;
        if (!decode(c, &e))
            return false;
    }
    return true;
}

// Binds the xsym flag, because all_entries calls its decoder with just the cursor and the entry.
bool sym_entry(objdecode_cursor_t *c, objdecode_sym_t *e)
{
    return objdecode_sym(c, false, e);
}

bool xsym_entry(objdecode_cursor_t *c, objdecode_sym_t *e)
{
    return objdecode_sym(c, true, e);
}

// A record of fixed fields, checked by its decoder.
template <typename fields_t, bool (*decode)(objdecode_cursor_t *, fields_t *)>
bool check_fields(objdecode_cursor_t *c)
{
    // The fields are scratch and are dropped; only the verdict matters. Whether trailing bytes are
    // refused depends on the decoder passed in, as nothing here looks at what is left.
    fields_t f;
    return decode(c, &f);
}

// Kept apart from all_entries because a decoded entry can own a complex expression, which has to
// be freed before the next entry is read. When objdecode_reloc fails it has already freed its
// expression and cleared the entry, so the early return leaks nothing.
bool check_relocs(objdecode_cursor_t *c, bool listing)
{
    while (objdecode_left(c)) {
        objdecode_reloc_t r;
        if (!objdecode_reloc(c, listing, &r))
            return false;
        objcmplx_free(r.complex);
    }
    return true;
}

bool check_condexpr(objdecode_cursor_t *c)
{
    // The expression is needed only as a place to decode into, and it is freed whether or not the
    // decode succeeds.
    objcmplx_t *expr = objcmplx_new(c->owner);
    bool ok = objdecode_condexpr(c, expr);
    objcmplx_free(expr);
    return ok;
}

bool check_fnalign(objdecode_cursor_t *c)
{
    uint16_t list;
    if (!objdecode_u16(c, &list))
        return false;
    // The test comes after the body, so a list number with no function name behind it fails in
    // objdecode_name instead of passing as an empty list.
    do {
        const char *name;
        if (!objdecode_name(c, &name))
            return false;
    } while (objdecode_left(c));
    return true;
}

bool check_psectbound(objdecode_cursor_t *c)
{
    objdecode_psectbound_t p;
    // objdecode_psectbound itself leaves trailing bytes alone; the exact-length rule is added
    // here, so a caller that uses the decoder directly has to call objdecode_end for the same
    // strictness.
    return objdecode_psectbound(c, &p) && objdecode_end(c);
}

} // namespace

objdecode_status_t objdecode_read(FILE *f, objcode_t *owner, objdecode_record_t *rec)
{
    objerr_t *errors = objcode_getErrors(owner);
    if (!f || !rec) {
        objerr_add(errors, OBJERR_NULL);
        return OBJDECODE_ERROR;
    }
    // Type and length are zeroed first so that a failure inside the header does not leave the
    // values of an earlier record in a reused structure.
    rec->type = 0;
    rec->length = 0;
    rec->position = ftell(f);
    uint8_t header[OBJ_REC_HEADER_SIZE];
    size_t got = fread(header, 1, 2, f);
    // A clean end needs zero bytes, the end-of-file flag and no stream error. A single leftover
    // byte, or a read error, falls through to the length error below.
    if (got == 0 && feof(f) && !ferror(f))
        return OBJDECODE_EOF;
    if (got < 2) {
        objerr_add(errors, OBJERR_IO_LENGTH, rec->position);
        return OBJDECODE_ERROR;
    }
    // Taken before the read so that the error names the place of the type byte, two bytes past the
    // header start, and not wherever the failed read left the stream.
    long type_pos = ftell(f);
    if (fread(header + 2, 1, 1, f) != 1) {
        objerr_add(errors, OBJERR_IO_TYPE, type_pos);
        return OBJDECODE_ERROR;
    }
    // The header length is little-endian whatever orders an IDENT record sets: bytes 0x10 0x01
    // give 0x0110, or 272. It counts the data alone, without the header.
    rec->length = header[0] | static_cast<uint32_t>(header[1]) << 8;
    rec->type = header[2];
    if (!objformat_recordType(rec->type)) {
        objerr_add(errors, OBJERR_BAD_RECID, unsigned(rec->type));
        return OBJDECODE_ERROR;
    }
    // This must stay ahead of the data read: rec->data holds OBJ_REC_MAX_DATA bytes, while a
    // 16-bit length can ask for up to 65535.
    if (rec->length > OBJ_REC_MAX_DATA) {
        objerr_add(errors, OBJERR_EXCESS_DATA, unsigned(OBJ_REC_HEADER_SIZE), unsigned(rec->length));
        return OBJDECODE_ERROR;
    }
    long data_pos = ftell(f);
    if (fread(rec->data, 1, rec->length, f) != rec->length) {
        objerr_add(errors, OBJERR_IO_DATA, data_pos);
        return OBJDECODE_ERROR;
    }
    return OBJDECODE_RECORD;
}

// The cursor borrows the data and the order, so both must outlive it. Null data is given length 0,
// which makes later reads fail as short data instead of touching the pointer.
void objdecode_begin(objdecode_cursor_t *cur, const uint8_t *data, uint32_t length, const objbyteorder_t *order,
                     objcode_t *owner)
{
    cur->data = data;
    cur->length = data ? length : 0;
    cur->pos = 0;
    cur->order = order ? order : objbyteorder_default();
    cur->owner = owner;
}

uint32_t objdecode_left(const objdecode_cursor_t *cur)
{
    // Cannot wrap as long as pos never passes length. The readers keep that rule by advancing only
    // after need, or after finding a terminator inside the data.
    return cur->length - cur->pos;
}

bool objdecode_u8(objdecode_cursor_t *cur, uint8_t *out)
{
    if (!need(cur, 1))
        return false;
    *out = cur->data[cur->pos++];
    return true;
}

bool objdecode_u16(objdecode_cursor_t *cur, uint16_t *out)
{
    if (!need(cur, 2))
        return false;
    objbyteorder_get16(cur->order, out, cur->data + cur->pos);
    cur->pos += 2;
    return true;
}

bool objdecode_u32(objdecode_cursor_t *cur, uint32_t *out)
{
    if (!need(cur, 4))
        return false;
    objbyteorder_get32(cur->order, out, cur->data + cur->pos);
    cur->pos += 4;
    return true;
}

bool objdecode_skip(objdecode_cursor_t *cur, uint32_t n)
{
    if (!need(cur, n))
        return false;
    cur->pos += n;
    return true;
}

// The search for the terminator is limited to the bytes left, so an unterminated string is an
// error and is not read on into whatever follows the data. The result is not a copy: it lives as
// long as the buffer, and with objdecode_checkStream that is until the next record overwrites it.
bool objdecode_str(objdecode_cursor_t *cur, const char **out)
{
    const uint8_t *start = cur->data + cur->pos;
    // With nothing left the search is skipped, since the data pointer may be null then.
    const void *nul = objdecode_left(cur) ? memchr(start, 0, objdecode_left(cur)) : nullptr;
    if (!nul) {
        objerr_add(errors_of(cur), OBJERR_SHORT_DATA);
        return false;
    }
    *out = reinterpret_cast<const char *>(start);
    // Steps over the terminator too: "abc" moves the cursor by 4, and an empty string by 1.
    cur->pos += static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - start) + 1;
    return true;
}

bool objdecode_psect(objdecode_cursor_t *cur, const char **out)
{
    if (!objdecode_str(cur, out))
        return false;
    // In this case *out no longer points into the record data, so callers must not work out
    // offsets from it.
    if (!**out)
        *out = OBJ_ABS_PSECT;
    return true;
}

bool objdecode_name(objdecode_cursor_t *cur, const char **out)
{
    // objdecode_str has already stepped over the terminator by the time the empty name is noticed,
    // so the start is kept to put the cursor back.
    const uint32_t start = cur->pos;
    if (!objdecode_str(cur, out))
        return false;
    if (empty_name(cur, *out)) {
        cur->pos = start;
        return false;
    }
    return true;
}

// Meant as the last step of a decoder. The error carries the whole data length, not the number of
// bytes left over.
bool objdecode_end(objdecode_cursor_t *cur)
{
    if (cur->pos == cur->length)
        return true;
    objerr_add(errors_of(cur), OBJERR_EXCESS_DATA, unsigned(OBJ_REC_HEADER_SIZE), unsigned(cur->length));
    return false;
}

namespace {

// Runs the field readers of one record; on failure the fields are cleared
// and the cursor is back where it was.
template <typename fields_t, typename read_t>
bool fixed_fields(objdecode_cursor_t *cur, fields_t *out, read_t read)
{
    *out = {};
    const uint32_t start = cur->pos;
    // The callbacks chain their readers with &&, so fields are taken strictly in file order and
    // the first failure stops the rest. Reordering the operands would change the format being
    // read.
    if (read())
        return true;
    *out = {};
    cur->pos = start;
    return false;
}

} // namespace

bool objdecode_psectdecl(objdecode_cursor_t *cur, objdecode_psectdecl_t *out)
{
    return fixed_fields(cur, out, [&] { return objdecode_u16(cur, &out->flags) && objdecode_psect(cur, &out->name); });
}

bool objdecode_start(objdecode_cursor_t *cur, objdecode_start_t *out)
{
    return fixed_fields(cur, out,
                        [&] { return objdecode_u32(cur, &out->offset) && objdecode_psect(cur, &out->psect); });
}

bool objdecode_signat(objdecode_cursor_t *cur, objdecode_signat_t *out)
{
    return fixed_fields(cur, out, [&] {
        return objdecode_u16(cur, &out->signature) && objdecode_str(cur, &out->name) && objdecode_end(cur);
    });
}

bool objdecode_fnconf(objdecode_cursor_t *cur, objdecode_fnconf_t *out)
{
    return fixed_fields(cur, out, [&] {
        return objdecode_str(cur, &out->psect) && objdecode_str(cur, &out->localPrefix) &&
               objdecode_str(cur, &out->argPrefix) && objdecode_u16(cur, &out->depth) && objdecode_end(cur);
    });
}

bool objdecode_psectlim(objdecode_cursor_t *cur, objdecode_psectlim_t *out)
{
    return fixed_fields(cur, out, [&] {
        // The skipped bytes have no field in the result, but they have to be stepped over to reach
        // the name.
        return objdecode_u32(cur, &out->limit) && objdecode_skip(cur, OBJ_PSECTLIM_UNUSED) &&
               objdecode_str(cur, &out->name) && objdecode_end(cur);
    });
}

bool objdecode_listreloc(objdecode_cursor_t *cur, objdecode_listreloc_t *out)
{
    return fixed_fields(cur, out, [&] {
        return objdecode_str(cur, &out->input) && objdecode_str(cur, &out->output) && objdecode_end(cur);
    });
}

bool objdecode_codelimit(objdecode_cursor_t *cur, objdecode_codelimit_t *out)
{
    return fixed_fields(cur, out,
                        [&] { return objdecode_u8(cur, &out->space) && objdecode_u32(cur, &out->limit); });
}

bool objdecode_condexpr(objdecode_cursor_t *cur, objcmplx_t *expr)
{
    const uint32_t start = cur->pos;
    // The decoder answers the number of bytes it used, and 0 stands for failure, in which case the
    // cursor has not moved.
    uint32_t used = objcmplx_decode(expr, cur->data + cur->pos, objdecode_left(cur), cur->order);
    if (!used)
        return false;
    cur->pos += used;
    if (objdecode_end(cur))
        return true;
    // An expression that decoded but left bytes behind is emptied again, so the caller does not
    // keep half-accepted content. The object itself still belongs to the caller.
    objcmplx_clear(expr);
    cur->pos = start;
    return false;
}

bool objdecode_text(objdecode_cursor_t *cur, objdecode_text_t *out)
{
    *out = {};
    if (!objdecode_u32(cur, &out->offset) || !objdecode_psect(cur, &out->psect))
        return false;
    // What remains after the psect name is text by definition, so there is no excess to refuse.
    // The bytes are borrowed from the record, and the cursor is moved to the end to mark them as
    // consumed.
    out->count = objdecode_left(cur);
    out->bytes = out->count ? cur->data + cur->pos : nullptr;
    cur->pos = cur->length;
    return true;
}

bool objdecode_xpsect(objdecode_cursor_t *cur, objdecode_xpsect_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    // One byte between delta and type is read and dropped; it must be consumed for type and name
    // to line up. The fixed part is 4+2+2+1+1+1+1 = 12 bytes, so the name starts at offset 12.
    uint8_t unused;
    if (!objdecode_u32(cur, &out->size) || !objdecode_u16(cur, &out->reloc) || !objdecode_u16(cur, &out->selector) ||
        !objdecode_u8(cur, &out->space) || !objdecode_u8(cur, &out->delta) || !objdecode_u8(cur, &unused) ||
        !objdecode_u8(cur, &out->type) || !objdecode_psect(cur, &out->name))
        goto fail;
    // Class and with may be left out, in that order.
    if (objdecode_left(cur) && !objdecode_str(cur, &out->cls))
        goto fail;
    // A single string after the name is always the class. To give a with and no class, the data
    // must hold an empty class string first, which is turned into none below.
    if (objdecode_left(cur) && !objdecode_str(cur, &out->with))
        goto fail;
    // The defaults are applied only after the reads have succeeded, so a caller never sees them on
    // a failed record.
    if (!out->reloc)
        out->reloc = 1;
    if (!out->delta)
        out->delta = 1;
    if (out->cls && !*out->cls)
        out->cls = nullptr;
    if (out->with && !*out->with)
        out->with = nullptr;
    return true;
fail:
    *out = {};
    cur->pos = start;
    return false;
}

bool objdecode_psectbound(objdecode_cursor_t *cur, objdecode_psectbound_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    // The fields before the name take 1+2+4+4+1+1 = 13 bytes, so the name is read at offset 13.
    // Unlike in XPSECT the class string must be present, though it may be empty.
    if (!objdecode_u8(cur, &out->noffset) || !objdecode_u16(cur, &out->flags) || !objdecode_u32(cur, &out->start) ||
        !objdecode_u32(cur, &out->end) || !objdecode_u8(cur, &out->space) || !objdecode_u8(cur, &out->delta) ||
        !objdecode_psect(cur, &out->name) || !objdecode_str(cur, &out->cls)) {
        *out = {};
        cur->pos = start;
        return false;
    }
    if (!*out->cls)
        out->cls = nullptr;
    return true;
}

bool objdecode_reloc(objdecode_cursor_t *cur, bool listing, objdecode_reloc_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    uint8_t typesize;
    // The two layouts differ in order as well as width. A listing entry starts with 32 bits of
    // data and has an 8-bit offset, at most 255, while a plain entry starts with a 16-bit offset.
    // Both are widened into the same field.
    if (listing) {
        uint8_t offset, digits;
        if (!objdecode_u32(cur, &out->data) || !objdecode_u8(cur, &offset) || !objdecode_u8(cur, &typesize) ||
            !objdecode_u8(cur, &digits))
            goto fail;
        out->offset = offset;
        out->digits = digits;
    } else {
        uint16_t offset;
        if (!objdecode_u16(cur, &offset) || !objdecode_u8(cur, &typesize))
            goto fail;
        out->offset = offset;
    }
    // One byte packs kind and size, and the kind decides what operand follows: a name, a complex
    // expression or a plain string. A wrong kind would therefore also misplace the start of the
    // next entry.
    out->kind = OBJ_RELOC_KIND_OF(typesize);
    out->size = OBJ_RELOC_SIZE_OF(typesize);
    if (objreloc_kindHasName(out->kind)) {
        if (!objdecode_str(cur, &out->name) || empty_name(cur, out->name))
            goto fail;
    } else if (objreloc_kindHasComplex(out->kind)) {
        // Stored in out before decoding so that the failure path can find and free it. On success
        // the ownership passes to the caller.
        out->complex = objcmplx_new(cur->owner);
        uint32_t used = objcmplx_decode(out->complex, cur->data + cur->pos, objdecode_left(cur), cur->order);
        if (!used)
            goto fail;
        cur->pos += used;
    } else {
        // A zero byte; a relocation description of an absolute output names
        // the psect of the field there instead.
        const char *described = nullptr;
        // The string is read only to move past it, so its content is accepted whatever it is and
        // is not reported to the caller.
        if (!objdecode_str(cur, &described))
            goto fail;
    }
    return true;
fail:
    // The expression is freed before the structure is cleared, as clearing would lose the only
    // pointer to it.
    objcmplx_free(out->complex);
    *out = {};
    cur->pos = start;
    return false;
}

bool objdecode_sym(objdecode_cursor_t *cur, bool xsym, objdecode_sym_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    uint16_t flagtype;
    // The selector exists only in XSYM entries and sits between the flags and the psect. For SYM
    // it is not read and keeps the 0 from the clearing above.
    if (!objdecode_u32(cur, &out->value) || !objdecode_u16(cur, &flagtype) ||
        (xsym && !objdecode_u16(cur, &out->selector)) || !objdecode_psect(cur, &out->psect) ||
        !objdecode_str(cur, &out->name)) {
        cur->pos = start;
        return false;
    }
    // Type and flags share one 16-bit field; the mask splits it, and the flag part keeps its bit
    // positions.
    out->type = flagtype & SYM_TYPE_MASK;
    out->flags = flagtype & ~SYM_TYPE_MASK;
    // The symbol object holds the rules on names and flags.
    objsym_t *sym = objsym_new(out->name, out->type, cur->owner);
    // The temporary symbol is only a test of the rules and is freed on either outcome. If it
    // refuses the entry, the cursor goes back but out keeps the decoded fields, so callers must go
    // by the result.
    bool ok = sym && objsym_setFlags(sym, out->flags);
    objsym_free(sym);
    if (!ok)
        cur->pos = start;
    return ok;
}

bool objdecode_segment(objdecode_cursor_t *cur, objdecode_seg_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    if (objdecode_u32(cur, &out->size) && objdecode_u32(cur, &out->base) && objdecode_u16(cur, &out->selector) &&
        objdecode_skip(cur, 2) && objdecode_u32(cur, &out->origin) && objdecode_str(cur, &out->name) &&
        !empty_name(cur, out->name))
        return true;
    cur->pos = start;
    return false;
}

bool objdecode_fninfo(objdecode_cursor_t *cur, objdecode_fninfo_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    uint8_t type;
    bool ok = objdecode_u8(cur, &type);
    if (ok) {
        out->type = type;
        switch (type) {
        case OBJ_FNINFO_FNCALL:
        case OBJ_FNINFO_FNARG:
        case OBJ_FNINFO_FNBREAK:
            ok = objdecode_str(cur, &out->name1) && objdecode_str(cur, &out->name2);
            break;
        case OBJ_FNINFO_FNINDIR:
        case OBJ_FNINFO_FNINDARG:
            ok = objdecode_str(cur, &out->name1) && objdecode_u16(cur, &out->signature);
            break;
        case OBJ_FNINFO_FNADDR:
        case OBJ_FNINFO_FNROOT:
            ok = objdecode_str(cur, &out->name1);
            break;
        case OBJ_FNINFO_FNSIZE:
            ok = objdecode_str(cur, &out->name1) && objdecode_u32(cur, &out->locals) &&
                 objdecode_u32(cur, &out->args);
            break;
        case OBJ_FNINFO_FNSIGARG:
            ok = objdecode_u16(cur, &out->callerSignature) && objdecode_u16(cur, &out->signature);
            break;
        default:
            objerr_add(errors_of(cur), OBJERR_FNINFO_TYPE, unsigned(type));
            ok = false;
            break;
        }
    }
    if (!ok) {
        *out = {};
        cur->pos = start;
    }
    return ok;
}

bool objdecode_dabs(objdecode_cursor_t *cur, objdecode_dabs_t *out)
{
    *out = {};
    const uint32_t start = cur->pos;
    if (!objdecode_u8(cur, &out->space) || !objdecode_u32(cur, &out->address) || !objdecode_u32(cur, &out->size) ||
        !objdecode_str(cur, &out->name)) {
        cur->pos = start;
        return false;
    }
    if (!*out->name)
        out->name = nullptr;
    return true;
}

bool objdecode_ident(objcode_t *owner, const uint8_t *data, uint32_t length, objdecode_ident_t *out)
{
    objdecode_cursor_t c;
    objdecode_begin(&c, data, length, objbyteorder_default(), owner);
    *out = {};
    out->order = *objbyteorder_default();
    if (!need(&c, OBJ_IDENT_ORDER_BYTES))
        return false;
    if (!objbyteorder_set16(&out->order, data[4], data[5]) ||
        !objbyteorder_set32(&out->order, data[0], data[1], data[2], data[3])) {
        objerr_add(objcode_getErrors(owner), OBJERR_BAD_BYTEORDER);
        return false;
    }
    c.pos = OBJ_IDENT_ORDER_BYTES;
    const char *machine;
    if (!objdecode_str(&c, &machine) || !objdecode_u8(&c, &out->major) || !objdecode_u8(&c, &out->minor))
        return false;

    // machine[:arch][:ISA=isa]; separators run together, and the first
    // architecture and instruction set found count.
    vec_t *tokens = strcache_split(machine, ":=");
    const uint32_t n = vec_size(tokens);
    out->machine = n ? static_cast<const char *>(vec_elementAt(tokens, 0)) : strcache_dup("");
    for (uint32_t i = 1; i < n; i++) {
        const char *tok = static_cast<const char *>(vec_elementAt(tokens, i));
        if (strcmp(tok, "ISA") == 0) {
            if (i + 1 < n && !out->isa)
                out->isa = static_cast<const char *>(vec_elementAt(tokens, i + 1));
            i++;
        } else if (!out->arch) {
            out->arch = tok;
        }
    }
    vec_free(tokens);
    return true;
}

bool objdecode_check(objcode_t *owner, uint32_t type, const uint8_t *data, uint32_t length,
                     const objbyteorder_t *order, objdecode_ident_t *ident)
{
    const objformat_rectype_t *row = objformat_recordType(type);
    if (!row) {
        objerr_add(objcode_getErrors(owner), OBJERR_BAD_RECID, unsigned(type));
        return false;
    }
    if (!data && length) {
        objerr_add(objcode_getErrors(owner), OBJERR_NULL);
        return false;
    }
    if (length < row->min) {
        objerr_add(objcode_getErrors(owner), OBJERR_SHORT_DATA);
        return false;
    }
    objdecode_cursor_t c;
    objdecode_begin(&c, data, length, order, owner);
    switch (type) {
    case OBJ_REC_TEXT:
        return check_fields<objdecode_text_t, objdecode_text>(&c);
    case OBJ_REC_PSECT:
        return check_fields<objdecode_psectdecl_t, objdecode_psectdecl>(&c);
    case OBJ_REC_RELOC:
        return check_relocs(&c, false);
    case OBJ_REC_LR_RELOC:
        return check_relocs(&c, true);
    case OBJ_REC_SYM:
        return all_entries<objdecode_sym_t>(&c, sym_entry);
    case OBJ_REC_XSYM:
        return all_entries<objdecode_sym_t>(&c, xsym_entry);
    case OBJ_REC_START:
    case OBJ_REC_SEGSTART:
        return check_fields<objdecode_start_t, objdecode_start>(&c);
    case OBJ_REC_END: {
        uint16_t flags;
        return objdecode_u16(&c, &flags);
    }
    case OBJ_REC_IDENT: {
        objdecode_ident_t scratch;
        return objdecode_ident(owner, data, length, ident ? ident : &scratch);
    }
    case OBJ_REC_XPSECT:
        return check_fields<objdecode_xpsect_t, objdecode_xpsect>(&c);
    case OBJ_REC_SEGMENT:
        return all_entries<objdecode_seg_t>(&c, objdecode_segment);
    case OBJ_REC_SIGNAT:
        return check_fields<objdecode_signat_t, objdecode_signat>(&c);
    case OBJ_REC_FNINFO:
        return all_entries<objdecode_fninfo_t>(&c, objdecode_fninfo);
    case OBJ_REC_FNCONF:
        return check_fields<objdecode_fnconf_t, objdecode_fnconf>(&c);
    case OBJ_REC_PSECTLIM:
        return check_fields<objdecode_psectlim_t, objdecode_psectlim>(&c);
    case OBJ_REC_LISTRELOC:
        return check_fields<objdecode_listreloc_t, objdecode_listreloc>(&c);
    case OBJ_REC_LR_TEXT:
        return true;
    case OBJ_REC_CONDEXPR:
        return check_condexpr(&c);
    case OBJ_REC_DABS:
        return all_entries<objdecode_dabs_t>(&c, objdecode_dabs);
    case OBJ_REC_CODELIMIT:
        return check_fields<objdecode_codelimit_t, objdecode_codelimit>(&c);
    case OBJ_REC_FNALIGN:
        return check_fnalign(&c);
    case OBJ_REC_PSECTBOUND:
        return check_psectbound(&c);
    }
    return false;
}

bool objdecode_checkStream(FILE *f, objcode_t *owner)
{
    objdecode_record_t rec;
    objbyteorder_t order = *objbyteorder_default();
    for (;;) {
        switch (objdecode_read(f, owner, &rec)) {
        case OBJDECODE_EOF:
            return true;
        case OBJDECODE_ERROR:
            return false;
        case OBJDECODE_RECORD:
            break;
        }
        objdecode_ident_t ident;
        if (!objdecode_check(owner, rec.type, rec.data, rec.length, &order, &ident))
            return false;
        if (rec.type == OBJ_REC_IDENT)
            order = ident.order;
    }
}
