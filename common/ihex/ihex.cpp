/*
 * Keeps an Intel HEX image in memory and turns it into record text. The object owns a memory image
 * and a set of break addresses; the byte, note, fill and search calls check for NULL and pass on
 * to that image, while start addresses and record length sit in the object itself. ihex_write
 * first has check_for_write hold the image against the format, then walks the stored bytes upwards
 * and cuts them into data records assembled in a record_t. A start address and the end record
 * follow the data.
 */
#include "ihex.h"

#include <cstdlib>

#include "alloc.h"
#include "ckspec.h"
#include "fill_spec.h"
#include "serial_spec.h"
#include "numset.h"
#include "qvdebug.h"

// Each row stands at the index given in its fmt_row, which is not the format code: rows 1 to 4
// write codes 0 to 3. Rows 0 and 5 fall back to IHEX_INHX032, as row 4 does.
const ihex_format_t ihex_outputFormats[IHEX_FORMAT_ROWS] = {
    {0, "UNKNOWN", IHEX_INHX032, true, false, 0},
    {1, "INHX8M", IHEX_INHX8M, false, false, 2},
    {2, "INHX16", IHEX_INHX16, false, true, 3},
    {3, "INHX32", IHEX_INHX32, true, false, 4},
    {4, "INHX032", IHEX_INHX032, true, false, 4},
    {5, "UNKNOWN", IHEX_INHX032, true, false, 0},
};

namespace {

// One record built in a buffer and written at once: at most 255 data bytes.
struct record_t {
    // The longest record takes the colon, 2 * (4 + 255 + 1) = 520 digits and the newline, 522
    // characters. No terminating zero is stored, so len alone tells how much is used.
    char text[2 * 260 + 4];
    unsigned len = 0;
    uint8_t sum = 0;

    // Every byte of a record has to pass through here, because the checksum made in end() rests on
    // sum having seen each one.
    void byte(uint8_t b)
    {
        static const char digits[] = "0123456789ABCDEF";
        text[len++] = digits[b >> 4];
        text[len++] = digits[b & 15];
        sum = static_cast<uint8_t>(sum + b);
    }
    void begin(uint8_t count, uint16_t offset, uint8_t type)
    {
        // ihex_write uses one record_t for all its data records, so length and sum of the previous
        // one must go first.
        len = 0;
        sum = 0;
        text[len++] = ':';
        byte(count);
        byte(static_cast<uint8_t>(offset >> 8));
        byte(static_cast<uint8_t>(offset));
        byte(type);
    }
    void end(FILE *out)
    {
        // The two's complement makes the bytes of a record add up to 0 modulo 256. For 02 00 10 00
        // AA 55 the sum is 0x111, kept as 0x11, and the checksum is EF.
        byte(static_cast<uint8_t>(-sum));
        text[len++] = '\n';
        fwrite(text, 1, len, out);
    }
};

void write_start(FILE *out, uint8_t type, uint64_t value)
{
    record_t r;
    r.begin(4, 0, type);
    // The highest byte goes first: 0x12345678 is written as 12 34 56 78. For a segment start this
    // puts CS before IP.
    for (int k = 3; k >= 0; k--)
        r.byte(static_cast<uint8_t>(value >> (8 * k)));
    r.end(out);
}

bool check_for_write(const ihex_t *ih, uint32_t format)
{
    db_enter(__FILE__, __LINE__, "checkForWrite", "format %u", format);
    // Indexed by format, so the caller must have refused codes above IHEX_INHX032 before. The
    // limits are 16, 20, 32 and 32 address bits.
    static const uint64_t limits[] = {0xFFFF, 0xFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    bool ok = true;
    const hexdata_t *h = ih->ih_image;
    // An empty image has no highest address to compare and passes for every format.
    if (hex_getByteCount(h) && hex_getHiAddr(h) > limits[format]) {
        hex_pushErrno(HEX_EHEX, format < 2 ? format : 2u);
        ok = false;
    }
    // This push and the next are warnings: ok is left alone, and ihex_write goes on without the
    // start address.
    if (format <= IHEX_INHX16 && ih->ih_hasEIP)
        hex_pushErrno(HEX_EHEX, 4u);
    if (format != IHEX_INHX16 && (ih->ih_hasCS || ih->ih_hasIP))
        hex_pushErrno(HEX_EHEX, 3u);
    db_exit(__FILE__, __LINE__, "checkForWrite", "%s", ok ? "true" : "false");
    return ok;
}

} // namespace

ihex_t *ihex_new()
{
    // Zeroed memory already means that no start address is set; only the record length needs a
    // default of its own.
    auto *ih = static_cast<ihex_t *>(alloc_zeroed(sizeof(ihex_t)));
    ih->ih_image = hex_new();
    ih->ih_breaks = numset_new();
    ih->ih_maxRecordLength = 16;
    return ih;
}

int ihex_free(ihex_t *ih)
{
    if (!hex_isNull(ih)) {
        // The image belongs to the object, so a pointer got from ihex_getHexData must not be used
        // after this.
        hex_free(ih->ih_image);
        numset_free(ih->ih_breaks);
        free(ih);
    }
    return 0;
}

hexdata_t *ihex_getHexData(const ihex_t *ih)
{
    return hex_isNull(ih) ? nullptr : ih->ih_image;
}

int ihex_setStartSegment(ihex_t *ih, uint32_t cs, uint32_t ip)
{
    if (hex_isNull(ih))
        return 0;
    // An oversized half is reported but still stored, cut to its low 16 bits: 0x12345 becomes
    // 0x2345 and the result is 1.
    if (cs > 0xFFFF || ip > 0xFFFF)
        hex_pushErrno(HEX_EARG);
    ih->ih_CS = cs & 0xFFFF;
    ih->ih_IP = ip & 0xFFFF;
    ih->ih_hasCS = ih->ih_hasIP = true;
    return 1;
}

bool ihex_hasStartSegment(const ihex_t *ih)
{
    return !hex_isNull(ih) && ih->ih_hasCS && ih->ih_hasIP;
}

uint64_t ihex_getStartSegment(const ihex_t *ih)
{
    // CS 0x1234 and IP 0x0010 give 0x12340010. A start address of 0:0 also gives 0, so ask
    // ihex_hasStartSegment to tell it from none.
    return ihex_hasStartSegment(ih) ? ih->ih_CS << 16 | ih->ih_IP : 0;
}

int ihex_clearStartSegment(ihex_t *ih)
{
    if (hex_isNull(ih))
        return 0;
    ih->ih_CS = ih->ih_IP = 0;
    ih->ih_hasCS = ih->ih_hasIP = false;
    return 1;
}

int ihex_setStartLinear(ihex_t *ih, uint64_t eip)
{
    if (hex_isNull(ih))
        return 0;
    ih->ih_EIP = eip & 0xFFFFFFFF;
    ih->ih_hasEIP = true;
    return 1;
}

bool ihex_hasStartLinear(const ihex_t *ih)
{
    return !hex_isNull(ih) && ih->ih_hasEIP;
}

uint64_t ihex_getStartLinear(const ihex_t *ih)
{
    return ihex_hasStartLinear(ih) ? ih->ih_EIP : 0;
}

int ihex_clearStartLinear(ihex_t *ih)
{
    if (hex_isNull(ih))
        return 0;
    ih->ih_EIP = 0;
    ih->ih_hasEIP = false;
    return 1;
}

int ihex_addBreak(ihex_t *ih, uint64_t address)
{
    if (hex_isNull(ih))
        return 0;
    if (address > ihex_getMaxBreak()) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    numset_add(ih->ih_breaks, address);
    return 1;
}

uint64_t ihex_getMaxBreak()
{
    return 0xFFFFFFFFFFFFFFFEull;
}

uint32_t ihex_countBreaks(const ihex_t *ih)
{
    return hex_isNull(ih) ? 0 : numset_size(ih->ih_breaks);
}

int ihex_setMaxRecordLength(ihex_t *ih, uint32_t length)
{
    if (hex_isNull(ih))
        return 0;
    // ihex_write moves on by the bytes of each record, so a length of zero could never advance.
    // Lengths above 255 are kept here and capped only when writing.
    if (length == 0) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    ih->ih_maxRecordLength = length;
    return 1;
}

uint32_t ihex_getMaxRecordLength(const ihex_t *ih)
{
    return hex_isNull(ih) ? 0 : ih->ih_maxRecordLength;
}

int ihex_putByte(ihex_t *ih, uint64_t addr, uint8_t value)
{
    return hex_isNull(ih) ? 0 : hex_putByte(ih->ih_image, addr, value);
}

int ihex_putByteForced(ihex_t *ih, uint64_t addr, uint8_t value)
{
    return hex_isNull(ih) ? 0 : hex_putByteForced(ih->ih_image, addr, value);
}

int ihex_delete(ihex_t *ih, uint64_t addr, uint64_t count)
{
    return hex_isNull(ih) ? 0 : hex_delete(ih->ih_image, addr, count);
}

int ihex_setNoteRange(ihex_t *ih, uint64_t first, uint64_t last, void *note)
{
    return hex_isNull(ih) ? 0 : hex_setNoteRange(ih->ih_image, first, last, note);
}

void *ihex_getNote(const ihex_t *ih, uint64_t addr)
{
    return hex_isNull(ih) ? nullptr : hex_getNote(ih->ih_image, addr);
}

bool ihex_checksum(ihex_t *ih, const ckspec_t *spec, bytearray_t **result)
{
    // The test stops at the first NULL, so a call pushes at most one HEX_ENULL.
    if (hex_isNull(ih) || hex_isNull(spec))
        return false;
    return hex_checksum(ih->ih_image, spec, result);
}

bool ihex_fill(ihex_t *ih, const fillspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(spec))
        return false;
    return hex_fill(ih->ih_image, spec);
}

vec_t *ihex_find(const ihex_t *ih, const findspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(spec))
        return nullptr;
    return hex_find(ih->ih_image, spec);
}

bool ihex_mask(ihex_t *ih, const maskspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(spec))
        return false;
    return hex_mask(ih->ih_image, spec);
}

bool ihex_serial(ihex_t *ih, const serialspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(spec))
        return false;
    return hex_serial(ih->ih_image, spec);
}

bool ihex_string(ihex_t *ih, const stringspec_t *spec)
{
    if (hex_isNull(ih) || hex_isNull(spec))
        return false;
    return hex_string(ih->ih_image, spec);
}

void ihex_writeExtAddress(FILE *out, uint16_t value, uint8_t type)
{
    record_t r;
    r.begin(2, 0, type);
    r.byte(static_cast<uint8_t>(value >> 8));
    r.byte(static_cast<uint8_t>(value));
    r.end(out);
}

bool ihex_write(const ihex_t *ih, FILE *out, uint32_t format)
{
    if (hex_isNull(ih) || hex_isNull(out))
        return false;
    if (format > IHEX_INHX032) {
        hex_pushErrno(HEX_EARG);
        return false;
    }
    // From here on each return needs its DB_EXIT; the argument checks above return before the
    // trace is entered.
    DB_ENTER("format %u", format);
    if (!check_for_write(ih, format)) {
        DB_EXIT("false");
        return false;
    }
    const hexdata_t *h = ih->ih_image;
    bool breaks = !numset_isEmpty(ih->ih_breaks);
    // Counts above 255 do not fit the count field.
    uint32_t maxLen = ih->ih_maxRecordLength > 255 ? 255 : ih->ih_maxRecordLength;
    if (hex_getByteCount(h)) {
        uint64_t next = hex_getLoAddr(h), hi = hex_getHiAddr(h), base = 0;
        bool extWritten = false;
        record_t r;
        while (next <= hi) {
            uint64_t a = hex_findByte(h, next, hi);
            // A result of 0 can mean a byte at address 0 or no byte found, and only hex_hasByte
            // tells which.
            if (a == 0 && !hex_hasByte(h, 0))
                break;
            uint64_t off = a - base;
            if (off < 0x10000) {
                // INHX032 states the upper address half before its first data record even when it
                // is 0; the other formats rely on a base of 0 until an address passes 0xFFFF.
                if (format == IHEX_INHX032 && !extWritten) {
                    ihex_writeExtAddress(out, static_cast<uint16_t>(a >> 16), 4);
                    base = a & ~0xFFFFull;
                    off = a & 0xFFFF;
                }
            } else {
                // Address 0x12345 gives base 0x10000 and offset 0x2345. INHX16 then writes the
                // segment 0x1000, the linear formats write 0x0001.
                base = a & ~0xFFFFull;
                off = a & 0xFFFF;
                if (format == IHEX_INHX16)
                    ihex_writeExtAddress(out, static_cast<uint16_t>(base >> 4), 2);
                else if (format != IHEX_INHX8M)
                    ihex_writeExtAddress(out, static_cast<uint16_t>(a >> 16), 4);
            }
            extWritten = extWritten || format == IHEX_INHX032;
            uint8_t data[255];
            // A record must stay inside its 64K block, as one base holds for all its bytes. Offset
            // 0xFFF8 leaves room for 8 bytes, so a 16 byte record is cut there.
            uint64_t room = 0x10000 - off;
            uint32_t n = hex_getRun(h, a, room < maxLen ? static_cast<uint32_t>(room) : maxLen, data);
            if (breaks)
                for (uint32_t k = 1; k < n; k++)
                    if (numset_contains(ih->ih_breaks, a + k)) {
                        n = k;
                        break;
                    }
            r.begin(static_cast<uint8_t>(n), static_cast<uint16_t>(off), 0);
            for (uint32_t i = 0; i < n; i++)
                r.byte(data[i]);
            r.end(out);
            next = a + n;
            if (next == 0)
                break;
        }
    }
    // Both halves are needed for the record, while the warning for other formats is given for
    // either one.
    if (format == IHEX_INHX16 && ih->ih_hasCS && ih->ih_hasIP)
        write_start(out, 3, ih->ih_CS << 16 | ih->ih_IP);
    else if (format >= IHEX_INHX32 && ih->ih_hasEIP)
        write_start(out, 5, ih->ih_EIP);
    fputs(":00000001FF\n", out);
    DB_EXIT("true");
    return true;
}
