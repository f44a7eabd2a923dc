/*
 * Reads Intel HEX text into an image, merges two images, and keeps the options that steer a read.
 * ihex_readSpecd empties the object and picks the text or the object file reader. For text,
 * read_INTEL_HEX hands line after line to read_record, which checks the record and stores its data
 * through take_run, take_byte or straight into the image. A reader_t carries the address base and
 * the outcome from record to record. A false result ends the reading at once, while a cleared ok
 * lets it go on and fails it at the end.
 */
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "ihex.h"
#include "qvdebug.h"

namespace {

// Digit values by character; -1 for everything else.
struct digit_table_t {
    // Signed, so that -1 can mark the characters that are not digits.
    int8_t value[256];
    constexpr digit_table_t() : value()
    {
        // Everything is set to -1 first, and the digits then overwrite their own places; both
        // letter cases get the same values.
        for (int c = 0; c < 256; c++)
            value[c] = -1;
        for (int c = 0; c < 10; c++)
            value['0' + c] = static_cast<int8_t>(c);
        for (int c = 0; c < 6; c++)
            value['A' + c] = value['a' + c] = static_cast<int8_t>(10 + c);
    }
};
constexpr digit_table_t digits;

// The parameter is unsigned so that bytes from 0x80 up index the table within 0 to 255; callers
// cast their char first.
int hex_digit(unsigned char c)
{
    return digits.value[c];
}

bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Tells how an address past the end of a block is treated: none lets it run on, segment wraps it
// within 64K, linear wraps it at 4G.
enum class addr_mode { none, segment, linear };

// The reader's state across lines.
struct reader_t {
    ihex_t *ih;
    // NULL for a plain read, which means no window, no offset, no flags and no note.
    const ihex_readspec_t *spec;
    bool force;
    uint32_t line = 0;
    // Cleared by faults that do not stop the reading; it becomes the result once the input is used
    // up.
    bool ok = true;
    bool eofSeen = false;
    addr_mode mode = addr_mode::none;
    // Stays 0 until a type 2 or 4 record sets it together with mode, and holds until the next such
    // record.
    uint64_t base = 0;
};

// Stores one data byte; false ends the reading.
bool take_byte(reader_t &r, uint64_t addr, uint8_t value)
{
    const ihex_readspec_t *s = r.spec;
    hexdata_t *img = r.ih->ih_image;
    if (s) {
        // The window is inclusive and applies to the address in the file, before the offset. A
        // byte outside is skipped, which is no error.
        if ((s->rs_hasStart && addr < s->rs_start) || (s->rs_hasEnd && addr > s->rs_end))
            return true;
        // Widening before the negation matters: the lowest int32_t value has no positive
        // counterpart in 32 bits.
        if (s->rs_offset < 0 && addr < static_cast<uint64_t>(-static_cast<int64_t>(s->rs_offset))) {
            hex_pushErrno(HEX_EBELOWZERO);
            return false;
        }
        addr += static_cast<int64_t>(s->rs_offset);
    }
    // A refused store stays on the stack; the reading goes on.
    if (!hex_putByteEx(img, addr, value, r.force))
        return true;
    if (s && s->rs_willPreserveData)
        hex_setPreservedFlags(img, addr, addr, true, false);
    if (s && s->rs_hasNote)
        hex_setNoteRange(img, addr, addr, s->rs_note);
    return true;
}

// The bytes of one record at consecutive addresses, as take_byte would
// store them one by one: the window cuts the run, the offset moves it, and
// the stored bytes get the read options' flags and note by ranges.
bool take_run(reader_t &r, uint64_t addr, const uint8_t *data, size_t n)
{
    // Unlike take_byte this needs a spec, and n must not be 0, or last would fall before addr.
    // read_record sees to both.
    const ihex_readspec_t *s = r.spec;
    uint64_t first = addr, last = addr + n - 1;
    if (s->rs_hasStart && first < s->rs_start)
        first = s->rs_start;
    if (s->rs_hasEnd && last > s->rs_end)
        last = s->rs_end;
    if (first > last)
        return true;
    // Keeps data in step with the cut window. A 16 byte record at 0x100 with the window 0x104 to
    // 0x109 moves data on by 4 and stores 6 bytes.
    data += first - addr;
    // first is the lowest address left, so it alone decides whether the offset leads below zero.
    // take_byte then pushes the error, as it does for single bytes.
    if (s->rs_offset < 0 && first < static_cast<uint64_t>(-static_cast<int64_t>(s->rs_offset))) {
        // Bytes that would go below zero end the reading where they start.
        for (uint64_t a = first; a <= last; a++)
            if (!take_byte(r, a, data[a - first]))
                return false;
        return true;
    }
    const uint64_t to = first + static_cast<int64_t>(s->rs_offset);
    const uint64_t count = last - first + 1;
    hexdata_t *img = r.ih->ih_image;
    // The height of the error stack before the store shows afterwards whether some byte was
    // refused.
    const uint32_t before = hex_countErrno();
    hex_putBytesEx(img, to, data, count, r.force);
    if (!s->rs_willPreserveData && !s->rs_hasNote)
        return true;
    // With no new error the whole run was stored, and flags and note can be set for the range at
    // once.
    if (hex_countErrno() == before) {
        if (s->rs_willPreserveData)
            hex_setPreservedFlags(img, to, to + count - 1, true, false);
        if (s->rs_hasNote)
            hex_setNoteRange(img, to, to + count - 1, s->rs_note);
        return true;
    }
    // Some bytes were refused: their records name them.
    for (uint64_t a = to; a < to + count; a++) {
        bool refused = false;
        for (uint32_t i = before; i < hex_countErrno() && !refused; i++) {
            hex_error_t e = hex_getErrnoAt(i);
            // A refused address still holds its older byte, so it must not get the flags or note
            // of this input. Only these two codes are taken as refusals.
            refused = (e.err_code == HEX_ECLASH || e.err_code == HEX_EPRESERVED) && e.err_args.ea_addr.address == a;
        }
        if (refused)
            continue;
        if (s->rs_willPreserveData)
            hex_setPreservedFlags(img, a, a, true, false);
        if (s->rs_hasNote)
            hex_setNoteRange(img, a, a, s->rs_note);
    }
    return true;
}

// One line; false ends the reading.
bool read_record(reader_t &r, const char *text, size_t len)
{
    // The line arrives with its line end; trimming it also deals with CR LF and trailing blanks,
    // which would upset the length test below.
    while (len && is_space(static_cast<unsigned char>(text[len - 1])))
        len--;
    if (!len)
        return true;
    const char *colon = static_cast<const char *>(memchr(text, ':', len));
    if (!colon)
        return true;
    // Lines with text before the colon are held to a lower standard: a
    // fault skips them silently.
    bool strict = colon == text;
    size_t rest = len - static_cast<size_t>(colon - text);
    const char *p = colon + 1;
    // Always gives true, so the caller goes on with the next line. Only the faults of form use it;
    // checksum, length and type errors further down are reported for lenient lines too.
    auto fault = [&](uint32_t code) {
        if (strict) {
            hex_pushErrno(code, r.line);
            r.ok = false;
        }
        return true;
    };
    // The shortest record has no data: the colon, two digits of count, four of offset, two of type
    // and two of checksum make 11 characters.
    if (rest < 11)
        return fault(HEX_EREADHEX);
    // The digits run up to the first white space; anything else is a bad
    // character.
    size_t digitsEnd = 1;
    while (digitsEnd < rest && hex_digit(static_cast<unsigned char>(colon[digitsEnd])) >= 0)
        digitsEnd++;
    if (digitsEnd < rest && !is_space(static_cast<unsigned char>(colon[digitsEnd])))
        return fault(HEX_EBADCHAR);
    // Takes the k-th digit pair after the colon. It may be used only on characters already known
    // to be digits, as hex_digit gives -1 for others.
    auto byte_at = [&](size_t k) { return hex_digit(p[2 * k]) << 4 | hex_digit(p[2 * k + 1]); };
    if (digitsEnd < 3)
        return fault(HEX_EBADCHAR);
    size_t n = static_cast<size_t>(byte_at(0));
    // The count fixes the length exactly: a count of 0x10 needs 2 * 16 + 11 = 43 characters. Text
    // behind a complete record therefore fails here as well.
    if (rest != 2 * n + 11)
        return fault(HEX_EREADHEX);
    // White space inside the record is a bad character too.
    if (digitsEnd < rest)
        return fault(HEX_EBADCHAR);
    // Holds the largest record exactly: count, two offset bytes, type, 255 data bytes and checksum
    // make 260.
    uint8_t bytes[260] = {};
    unsigned sum = 0;
    for (size_t k = 0; k < n + 5; k++) {
        bytes[k] = static_cast<uint8_t>(byte_at(k));
        sum += bytes[k];
    }
    // The checksum byte is part of the sum, so a good record gives 0 in the low byte. A bad one is
    // still carried out, but the read as a whole then fails.
    if (sum & 0xFF) {
        hex_pushErrno(HEX_ECHECKSUM, r.line);
        r.ok = false;
    }
    uint64_t address = uint64_t(bytes[1]) << 8 | bytes[2];
    uint32_t type = bytes[3];
    const uint8_t *data = bytes + 4;
    uint64_t value16 = n >= 2 ? uint64_t(data[0]) << 8 | data[1] : 0;
    ihex_t *ih = r.ih;
    switch (type) {
    case 0:
        // Runs that do not wrap go to the image at once.
        if (n && (r.mode == addr_mode::none || (r.mode == addr_mode::segment && address + n <= 0x10000) ||
                  (r.mode == addr_mode::linear && r.base + address + n <= 0x100000000ull))) {
            if (!r.spec) {
                hex_putBytesEx(ih->ih_image, address + r.base, data, n, r.force);
                return true;
            }
            return take_run(r, address + r.base, data, n);
        }
        // Only wrapping records, and empty ones, come here. In segment mode with base 0x10000, 16
        // bytes at offset 0xFFF8 put 8 bytes at 0x1FFF8 and the other 8 at 0x10000.
        for (size_t i = 0; i < n; i++) {
            uint64_t a;
            if (r.mode == addr_mode::none)
                a = address + i;
            else if (r.mode == addr_mode::segment)
                a = ((address + i) & 0xFFFF) + r.base;
            else
                a = (r.base + address + i) & 0xFFFFFFFF;
            if (!take_byte(r, a, data[i]))
                return false;
        }
        return true;
    case 1:
        // Only noted, not acted on: later lines are still read and carried out until the stream
        // ends.
        r.eofSeen = true;
        return true;
    case 2:
    case 4:
        // Without a valid base the addresses of the following data would be unknown, so this ends
        // the reading, whereas a bad start record does not.
        if (n != 2) {
            hex_pushErrno(HEX_EREADHEX, r.line);
            return false;
        }
        // 0x1000 in a type 2 record and 0x0001 in a type 4 record both give base 0x10000; they
        // differ only in how addresses wrap.
        r.base = type == 2 ? value16 * 16 : value16 * 65536;
        r.mode = type == 2 ? addr_mode::segment : addr_mode::linear;
        if (type == 2)
            TRACEF("SBA: %05llX", static_cast<unsigned long long>(r.base));
        else
            TRACEF("LBA: %08llX", static_cast<unsigned long long>(r.base));
        return true;
    case 3: {
        if (n != 4) {
            hex_pushErrno(HEX_EREADHEX, r.line);
            r.ok = false;
            return true;
        }
        uint64_t cs = value16, ip = uint64_t(data[2]) << 8 | data[3];
        TRACEF("CS = 0x%04llX", static_cast<unsigned long long>(cs));
        TRACEF("IP = 0x%04llX", static_cast<unsigned long long>(ip));
        // A repeated start address is accepted if it is equal. A different one fails the read,
        // though the later value is still stored.
        if (ih->ih_hasCS && ih->ih_CS != cs) {
            hex_pushErrno(HEX_ECSCONFLICT, r.line);
            r.ok = false;
        }
        if (ih->ih_hasIP && ih->ih_IP != ip) {
            hex_pushErrno(HEX_EIPCONFLICT, r.line);
            r.ok = false;
        }
        ih->ih_CS = cs;
        ih->ih_IP = ip;
        ih->ih_hasCS = ih->ih_hasIP = true;
        return true;
    }
    case 5: {
        if (n != 4) {
            hex_pushErrno(HEX_EREADHEX, r.line);
            r.ok = false;
            return true;
        }
        // The four bytes come highest first: 00 01 20 34 gives 0x00012034.
        uint64_t eip = value16 << 16 | uint64_t(data[2]) << 8 | data[3];
        TRACEF("EIP = 0x%04llX", static_cast<unsigned long long>(eip));
        if (ih->ih_hasEIP && ih->ih_EIP != eip) {
            hex_pushErrno(HEX_EEIPCONFLICT, r.line);
            r.ok = false;
        }
        ih->ih_EIP = eip;
        ih->ih_hasEIP = true;
        return true;
    }
    default:
        hex_pushErrno(HEX_EUNKNOWNREC, r.line, type);
        return false;
    }
}

} // namespace

bool read_INTEL_HEX(ihex_t *ih, FILE *in, const ihex_readspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(in))
        return false;
    reader_t r{ih, spec, spec && !spec->rs_canBeClobbered};
    // One line buffer for the whole input.
    char *text = nullptr;
    size_t size = 0;
    // getline allocates and enlarges the buffer, so it has to be freed on every way out. It gives
    // -1 at the end of the input and on a stream error alike; ihex_readSpecd tells them apart with
    // feof.
    for (ssize_t len; (len = getline(&text, &size, in)) >= 0;) {
        r.line++;
        if (!read_record(r, text, static_cast<size_t>(len))) {
            free(text);
            return false;
        }
    }
    free(text);
    if (!r.eofSeen) {
        hex_pushErrno(HEX_ENOEOF);
        return false;
    }
    return r.ok;
}

bool ihex_readSpecd(ihex_t *ih, FILE *in, const ihex_readspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(in))
        return false;
    // The old contents go before the reading starts, so old start addresses cannot conflict with
    // new ones. A failed read does not bring them back.
    ihex_clearStartSegment(ih);
    ihex_clearStartLinear(ih);
    hex_clear(ih->ih_image);
    bool ok = spec && spec->rs_fileType == 2 ? read_OCODE(ih, in, spec) : read_INTEL_HEX(ih, in, spec);
    // Tested only after a success, so a read that has already failed gets no HEX_EIO on top.
    if (ok && !feof(in)) {
        hex_pushErrno(HEX_EIO);
        return false;
    }
    return ok;
}

bool ihex_read(ihex_t *ih, FILE *in)
{
    return ihex_readSpecd(ih, in, nullptr);
}

bool ihex_merge(ihex_t *dest, const ihex_t *src, bool force)
{
    if (hex_isNull(dest) || hex_isNull(src))
        return false;
    bool conflict = false;
    if (src->ih_hasCS && src->ih_hasIP) {
        if (dest->ih_hasCS && dest->ih_hasIP && !force &&
            (dest->ih_CS != src->ih_CS || dest->ih_IP != src->ih_IP)) {
            if (dest->ih_IP != src->ih_IP)
                hex_pushErrno(HEX_EIPCONFLICT, 0u);
            if (dest->ih_CS != src->ih_CS)
                hex_pushErrno(HEX_ECSCONFLICT, 0u);
            conflict = true;
            // A segment conflict keeps the linear address from being taken over below, so a
            // difference there has to be reported here.
            if (src->ih_hasEIP && dest->ih_hasEIP && dest->ih_EIP != src->ih_EIP)
                hex_pushErrno(HEX_EEIPCONFLICT, 0u);
        } else {
            ihex_setStartSegment(dest, static_cast<uint32_t>(src->ih_CS), static_cast<uint32_t>(src->ih_IP));
        }
    }
    if (!conflict && src->ih_hasEIP) {
        if (dest->ih_hasEIP && !force && dest->ih_EIP != src->ih_EIP) {
            hex_pushErrno(HEX_EEIPCONFLICT, 0u);
            conflict = true;
        } else {
            ihex_setStartLinear(dest, src->ih_EIP);
        }
    }
    // The bytes are merged even after a start address conflict, so a false result does not mean
    // that dest is unchanged.
    bool merged = copyRows(dest->ih_image, src->ih_image, force) != 0;
    return merged && !conflict;
}

// ---- read specifications ---------------------------------------------------

ihex_readspec_t *ihex_readspec_new()
{
    // The zeroed rest means no window, offset 0, no preserving and no note. Clobbering has to be
    // switched on, as false would make the stores forced.
    auto *s = static_cast<ihex_readspec_t *>(alloc_zeroed(sizeof(ihex_readspec_t)));
    s->rs_fileType = 1;
    s->rs_canBeClobbered = true;
    return s;
}

int ihex_readspec_free(ihex_readspec_t *spec)
{
    if (!hex_isNull(spec))
        free(spec);
    return 0;
}

int ihex_readspec_setFileType(ihex_readspec_t *spec, uint32_t type)
{
    if (hex_isNull(spec))
        return 0;
    if (type != 1 && type != 2) {
        hex_pushErrno(HEX_EFILETYPE);
        return 0;
    }
    spec->rs_fileType = type;
    return 1;
}

uint32_t ihex_readspec_getFileType(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_fileType; }

int ihex_readspec_setStart(ihex_readspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return 0;
    // The order of calls matters when a window moves: from 0x100-0x1FF to 0x300-0x3FF the end must
    // be set first, since start 0x300 is refused while the end is 0x1FF. A refused call leaves the
    // old value.
    if (spec->rs_hasEnd && address > spec->rs_end) {
        hex_pushErrno(HEX_EBADADDR);
        return 0;
    }
    // With offset -0x100 the start must be at least 0x100. ihex_readspec_setOffset makes the same
    // test from its side, so either order of the two calls is covered.
    if (spec->rs_offset < 0 && address < static_cast<uint64_t>(-static_cast<int64_t>(spec->rs_offset))) {
        hex_pushErrno(HEX_EBELOWZERO);
        return 0;
    }
    spec->rs_start = address;
    spec->rs_hasStart = true;
    return 1;
}

int ihex_readspec_setEnd(ihex_readspec_t *spec, uint64_t address)
{
    if (hex_isNull(spec))
        return 0;
    if (spec->rs_hasStart && address < spec->rs_start) {
        hex_pushErrno(HEX_EBADADDR);
        return 0;
    }
    spec->rs_end = address;
    spec->rs_hasEnd = true;
    return 1;
}

int ihex_readspec_hasStart(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_hasStart; }
// An unset start gives 0 like a start at 0, so ihex_readspec_hasStart has to be asked as well.
uint64_t ihex_readspec_getStart(const ihex_readspec_t *spec) { return hex_isNull(spec) || !spec->rs_hasStart ? 0 : spec->rs_start; }
int ihex_readspec_hasEnd(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_hasEnd; }
uint64_t ihex_readspec_getEnd(const ihex_readspec_t *spec) { return hex_isNull(spec) || !spec->rs_hasEnd ? 0 : spec->rs_end; }

int ihex_readspec_setOffset(ihex_readspec_t *spec, int32_t offset)
{
    if (hex_isNull(spec))
        return 0;
    // Without a start there is nothing to test yet; the readers then check the addresses they
    // take.
    if (offset < 0 && spec->rs_hasStart && spec->rs_start < static_cast<uint64_t>(-static_cast<int64_t>(offset))) {
        hex_pushErrno(HEX_EBELOWZERO);
        return 0;
    }
    spec->rs_offset = offset;
    return 1;
}

int32_t ihex_readspec_getOffset(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_offset; }

int ihex_readspec_setWillPreserveData(ihex_readspec_t *spec, bool preserve)
{
    if (hex_isNull(spec))
        return 0;
    spec->rs_willPreserveData = preserve;
    return 1;
}

int ihex_readspec_willPreserveData(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_willPreserveData; }

int ihex_readspec_setCanBeClobbered(ihex_readspec_t *spec, bool clobbered)
{
    if (hex_isNull(spec))
        return 0;
    spec->rs_canBeClobbered = clobbered;
    return 1;
}

int ihex_readspec_canBeClobbered(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_canBeClobbered; }

int ihex_readspec_setNote(ihex_readspec_t *spec, bool hasNote, void *note)
{
    if (hex_isNull(spec))
        return 0;
    spec->rs_hasNote = hasNote;
    // Switching the note off leaves the old pointer in place, and ihex_readspec_getNote still
    // returns it. rs_hasNote alone decides whether the readers set a note, which may itself be
    // NULL.
    if (hasNote)
        spec->rs_note = note;
    return 1;
}

int ihex_readspec_hasNote(const ihex_readspec_t *spec) { return hex_isNull(spec) ? 0 : spec->rs_hasNote; }
void *ihex_readspec_getNote(const ihex_readspec_t *spec) { return hex_isNull(spec) ? nullptr : spec->rs_note; }
