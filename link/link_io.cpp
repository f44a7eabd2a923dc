// Records in and out: the header and data readers over the input's bytes,
// the pending output record, the byte-order helpers and IDENT.
#include <cassert>
#include <cstring>

#include "alert.h"
#include "link.h"

// Input is consumed from L.in at L.inPos: link_rdheader takes a length and type, then
// link_rdrecord copies the data out or link_skiprec steps over it, so one of the two must follow
// each header. Output gathers in L.pend through link_recstart and link_recadvance and is written
// when the type changes, the room runs out or link_recflush is called, while link_putrec writes at
// once. The link_rd_ functions walk one record field by field, and link_doident uses them to set
// the byte order that the get and put helpers share.
void (*link_twrite)() = [] {};

namespace {

link_state_t &L = link_state;

// Comparing n with the bytes left, instead of adding it to inPos, cannot wrap as long as inPos
// stays at or below inSize. On failure nothing is consumed.
bool take(size_t n)
{
    if (L.inSize - L.inPos < n)
        return false;
    L.inPos += n;
    return true;
}

void writeBytes(const uint8_t *p, size_t n)
{
    if (n && fwrite(p, 1, n, L.out) != n)
        alert(413, L.outName.c_str());
}

void writeHeader(uint8_t type, uint16_t length)
{
    // The length goes out low byte first whatever L.order holds: 261 (0x0105) becomes 05 01, then
    // the type.
    const uint8_t h[3] = {uint8_t(length & 0xFF), uint8_t(length >> 8), type};
    writeBytes(h, 3);
}

// Writes the pending record; the next one is of type `next`.
void writePending(uint8_t next)
{
    const uint8_t type = L.pendType;
    const uint16_t len = L.pendLen;
    // Cleared before anything is written, so a flush reached through link_twrite finds no length
    // pending and cannot write the record twice. A record held back by the tests below is dropped,
    // not kept.
    L.pendType = next;
    L.pendLen = 0;
    // A raw binary image holds the text alone.
    if (!type || !len || L.suppressed || !L.out || L.opt.binary)
        return;
    if (L.opt.F && type != OBJ_REC_SYM && type != OBJ_REC_XSYM && type != OBJ_REC_SIGNAT)
        return;
    // The text has to reach the output ahead of the relocations that follow it.
    if (type == OBJ_REC_RELOC)
        link_twrite();
    writeHeader(type, len);
    writeBytes(L.pend, len);
}

} // namespace

bool link_rdheader()
{
    // A failed header thus leaves length zero, with which link_skiprec moves nothing.
    L.reclen = 0;
    L.rectype = 0;
    if (L.moduleEnded || L.inSize - L.inPos < 3) {
        L.inPos = L.inSize;
        L.moduleEnded = true;
        alert(505);
        return false;
    }
    const uint8_t *h = L.in + L.inPos;
    L.inPos += 3;
    L.recCount++;
    L.reclen = uint16_t(h[0] | h[1] << 8);
    L.rectype = h[2];
    // An unknown type is reported but still returns true, so the caller must consume its data to
    // stay in step.
    if (L.rectype < OBJ_REC__FIRST || L.rectype > OBJ_REC__LAST)
        alert(380, int(L.rectype));
    return true;
}

bool link_rdrecord(uint8_t *buf)
{
    // An over-long record was reported by the caller; its data is dropped.
    if (L.reclen > OBJ_REC_WRITE_MAX) {
        link_skiprec();
        return false;
    }
    if (L.inSize - L.inPos < L.reclen) {
        L.inPos = L.inSize;
        L.moduleEnded = true;
        alert(1044);
        return false;
    }
    memcpy(buf, L.in + L.inPos, L.reclen);
    L.inPos += L.reclen;
    return true;
}

void link_skiprec()
{
    if (!take(L.reclen)) {
        L.inPos = L.inSize;
        L.moduleEnded = true;
        alert(1044);
    }
}

void link_putrec(uint8_t type, uint16_t length, const uint8_t *data)
{
    // L.pend is not flushed here: a record still pending comes out after this one unless
    // link_recflush runs first.
    if (L.suppressed || !L.out || L.opt.binary)
        return;
    writeHeader(type, length);
    writeBytes(data, length);
}

// Returns the place for the next entry, with at least room bytes free; the caller fills it, then
// calls link_recadvance with the size used. An entry that exactly fills the record still fits.
uint8_t *link_recstart(uint8_t type, uint16_t room)
{
    assert(room <= OBJ_REC_WRITE_MAX);
    if (L.pendType != type || L.pendLen + room > OBJ_REC_WRITE_MAX)
        writePending(type);
    return L.pend + L.pendLen;
}

void link_recadvance(uint16_t n)
{
    // n must not exceed the room given to link_recstart, where the limit is tested. Bytes filled
    // but not advanced over are overwritten by the next entry.
    L.pendLen = uint16_t(L.pendLen + n);
}

void link_recflush()
{
    writePending(0);
}

uint16_t link_get16(const uint8_t *p)
{
    // L.order holds its default until the first IDENT is read, so a value converted before that
    // uses the default order.
    uint16_t v = 0;
    objbyteorder_get16(&L.order, &v, p);
    return v;
}

uint32_t link_get24(const uint8_t *p)
{
    uint32_t v = 0;
    objbyteorder_get24(&L.order, &v, p);
    return v;
}

uint32_t link_get32(const uint8_t *p)
{
    uint32_t v = 0;
    objbyteorder_get32(&L.order, &v, p);
    return v;
}

void link_put16(uint32_t v, uint8_t *p)
{
    objbyteorder_put16(&L.order, p, uint16_t(v));
}

void link_put24(uint32_t v, uint8_t *p)
{
    objbyteorder_put24(&L.order, p, v);
}

void link_put32(uint32_t v, uint8_t *p)
{
    objbyteorder_put32(&L.order, p, v);
}

// ---- Bounded field reader ----

link_rd_t link_rd_begin()
{
    return {L.rec, L.reclen, 0, false};
}

namespace {

bool fail(link_rd_t *r)
{
    // The first failure alone is reported. bad then stays set, so later reads of the same record
    // fail quietly.
    if (!r->bad)
        alert(382, int(L.rectype), int(r->len));
    r->bad = true;
    return false;
}

} // namespace

bool link_rd_u8(link_rd_t *r, uint8_t *v)
{
    if (r->bad || r->len - r->pos < 1)
        return fail(r);
    *v = r->data[r->pos++];
    return true;
}

bool link_rd_u16(link_rd_t *r, uint16_t *v)
{
    if (r->bad || r->len - r->pos < 2)
        return fail(r);
    *v = link_get16(r->data + r->pos);
    r->pos = uint16_t(r->pos + 2);
    return true;
}

bool link_rd_u32(link_rd_t *r, uint32_t *v)
{
    if (r->bad || r->len - r->pos < 4)
        return fail(r);
    *v = link_get32(r->data + r->pos);
    r->pos = uint16_t(r->pos + 4);
    return true;
}

const char *link_rd_str(link_rd_t *r)
{
    if (r->bad)
        return nullptr;
    if (r->pos >= r->len) {
        fail(r);
        return nullptr;
    }
    // The terminator must lie inside the record, or the string would run on into whatever the
    // buffer held before. The result points into that buffer and lasts until it is filled again.
    const void *z = memchr(r->data + r->pos, 0, size_t(r->len - r->pos));
    if (!z) {
        fail(r);
        return nullptr;
    }
    const char *s = reinterpret_cast<const char *>(r->data + r->pos);
    r->pos = uint16_t(static_cast<const uint8_t *>(z) - r->data + 1);
    return s;
}

bool link_rd_done(const link_rd_t *r)
{
    return !r->bad && r->pos >= r->len;
}

// ---- IDENT ----

void link_doident()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint8_t o[OBJ_IDENT_ORDER_BYTES];
    for (uint8_t &b : o)
        if (!link_rd_u8(&r, &b))
            return;
    const char *machine = link_rd_str(&r);
    if (!machine)
        return;
    // The version counts only when its minor byte lies inside the record.
    unsigned major = 0, minor = 0;
    if (r.len - r.pos >= 2) {
        major = r.data[r.pos];
        minor = r.data[r.pos + 1];
    }
    L.major = major;
    L.minor = minor;

    // "abc:def" gives the name abc and the architecture def; without a colon the whole string is
    // the name. The first architecture met is kept and later ones are compared with it.
    const char *colon = strchr(machine, ':');
    if (colon) {
        if (L.hasArch && L.arch != colon + 1)
            alert(2081, colon + 1, L.arch.c_str());
        if (!L.hasArch) {
            L.hasArch = true;
            L.arch = colon + 1;
        }
    }
    const std::string name = colon ? std::string(machine, size_t(colon - machine)) : std::string(machine);

    if (L.identSeen) {
        // A later object cannot change the order in force: each differing byte gives an alert and
        // reading goes on.
        for (unsigned k = 0; k < 4; k++)
            if (o[k] != L.order.order32[k])
                alert(503);
        for (unsigned k = 0; k < 2; k++)
            if (o[4 + k] != L.order.order16[k])
                alert(503);
    } else {
        // An order that is no permutation keeps the default.
        objbyteorder_set32(&L.order, o[0], o[1], o[2], o[3]);
        objbyteorder_set16(&L.order, o[4], o[5]);
        L.identSeen = true;
        if (L.map) {
            if (major || minor)
                fprintf(L.map, "Object code version is %u.%u\n\n", major, minor);
            fprintf(L.map, "Machine type is %s\n\n", !L.opt.Q.empty() ? L.opt.Q.c_str() : name.c_str());
        }
        if (!L.opt.binary)
            link_putrec(OBJ_REC_IDENT, L.reclen, L.rec);
        // 3.11 is the last version accepted quietly: 3.12 and 4.0 give the alert, 2.40 does not.
        if (major > 3 || (major == 3 && minor > 11))
            alert(504, 3, 11);
    }
    L.machine = name;
}
