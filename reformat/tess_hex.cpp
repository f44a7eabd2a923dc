// Intel HEX and Motorola S-records: a data block per data record in, the
// model's data blocks in records of at most 16 bytes out.
#include "tess_hex.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "encdec.h"
#include "tess_model.h"

namespace {

// Converts between hex text and the blocks in tess_model.data, one line at a time. The readers
// share line_reader_t, check a line's length and digits before decoding it, and hand the bytes to
// tess_add_data with segment 0, which leaves the choice of segment to map_data_list_to_segments. A
// malformed line raises an alert with path and line number and makes the read answer false, while
// blocks added before it stay in the model. The writers build each record in a local buffer sized
// from PIECE. The identify functions look at the first line only.
constexpr uint32_t PIECE = 16;
const char hexdigits[] = "0123456789ABCDEF";

// Lines of any length; the buffer is kept between calls.
struct line_reader_t {
    // getline allocates and grows this buffer with malloc and realloc, hence free() in the
    // destructor. A line is valid only until the next call of next().
    char *buf = nullptr;
    size_t cap = 0;
    ~line_reader_t() { free(buf); }
    // Length without the line end and trailing blanks; -1 at the end of the file.
    ssize_t next(FILE *in)
    {
        ssize_t n = getline(&buf, &cap, in);
        if (n < 0)
            return -1;
        while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ' || buf[n - 1] == '\t'))
            n--;
        // Terminates the trimmed text, so the readers can test l[0] and l[1] even on an empty
        // line.
        buf[n] = '\0';
        return n;
    }
};

// encdec_hexDigit marks a character that is no hex digit with 65535. With n of 0 the answer is
// true.
bool all_hex(const char *s, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (encdec_hexDigit(s + i) == 65535)
            return false;
    return true;
}

// Decodes n bytes of hex text; false when a pair is not hexadecimal.
bool decode(const char *s, uint8_t *out, size_t n)
{
    // The caller must have checked that 2 * n characters are there; a result above 255 marks a bad
    // pair.
    for (size_t i = 0; i < n; i++) {
        unsigned b = encdec_hexByte(s + 2 * i);
        if (b > 255)
            return false;
        out[i] = uint8_t(b);
    }
    return true;
}

// Writes two digits without a terminator and returns the position after them, so calls chain
// through p.
char *put_byte(char *p, unsigned b)
{
    *p++ = hexdigits[(b >> 4) & 0xF];
    *p++ = hexdigits[b & 0xF];
    return p;
}

// The newline is stored at end, so the caller's buffer needs one spare byte there.
void write_line(FILE *out, char *start, char *end)
{
    *end++ = '\n';
    fwrite(start, 1, size_t(end - start), out);
}

} // namespace

bool tess_ihex_identify(FILE *in)
{
    line_reader_t r;
    ssize_t n = r.next(in);
    if (n < 1 || r.buf[0] != ':')
        return false;
    const char *d = r.buf + 1;
    size_t len = size_t(n - 1);
    // After the colon a record is whole bytes, so an odd number of digits rules the format out.
    if (len % 2 || !all_hex(d, len))
        return false;
    unsigned sum = 0;
    for (size_t i = 0; i < len; i += 2)
        sum += encdec_hexByte(d + i);
    // A record's bytes, checksum included, add up to 0 modulo 256. For ":00000001FF" the sum is 01
    // + FF = 100, whose low byte is 0.
    return (sum & 0xFF) == 0;
}

bool tess_ihex_read(FILE *in, const char *path)
{
    line_reader_t r;
    std::vector<uint8_t> bytes;
    // Set by record types 2 and 4 and added to the 16-bit address of each data record until the
    // next such record replaces it.
    uint64_t base = 0;
    for (int lineno = 1;; lineno++) {
        ssize_t n = r.next(in);
        if (n < 0)
            return true;
        const char *l = r.buf;
        // The count must be hexadecimal and the line must hold what it promises.
        if (l[0] != ':' || n < 11 || !all_hex(l + 1, 8)) {
            alert(635, path, lineno);
            return false;
        }
        unsigned count = encdec_hexByte(l + 1);
        unsigned addr = encdec_hexWord(l + 3);
        unsigned type = encdec_hexByte(l + 7);
        // The address counts as two separate bytes in the checksum.
        unsigned sum = count + (addr >> 8) + (addr & 0xFF) + type;
        // Types 2 and 4 carry a two-byte base and types 3 and 5 four bytes, whatever the count
        // field says; only data records use the count.
        size_t ndata = type == 0 ? count : type == 2 || type == 4 ? 2 : type == 3 || type == 5 ? 4 : 0;
        if (type == 1)
            return true;
        // At least one element keeps bytes.data() a real pointer for a record without data.
        bytes.resize(ndata ? ndata : 1);
        // Nine characters precede the data and two follow it: a count of 10 hex, or 16 bytes,
        // needs 9 + 32 + 2 = 43 characters.
        if (size_t(n) < 9 + 2 * ndata + 2 || !decode(l + 9, bytes.data(), ndata) ||
            encdec_hexByte(l + 9 + 2 * ndata) > 255) {
            alert(635, path, lineno);
            return false;
        }
        for (size_t i = 0; i < ndata; i++)
            sum += bytes[i];
        sum += encdec_hexByte(l + 9 + 2 * ndata);
        if (sum & 0xFF) {
            alert(636, path, lineno);
            return false;
        }
        if (type == 0) {
            // Kept in 64 bits so that a sum past the top shows: base FFFF0000 plus FFF8 leaves
            // room for exactly 8 bytes.
            uint64_t at = base + addr;
            // Blocks end inside the 32-bit address space.
            if (at + count > (uint64_t(1) << 32)) {
                alert(635, path, lineno);
                return false;
            }
            tess_add_data(uint32_t(at), count, bytes.data(), 0);
        } else if (type == 2) {
            // The value is a paragraph number: 1000 gives base 10000.
            base = uint64_t((bytes[0] << 8) | bytes[1]) * 16;
        } else if (type == 4) {
            // The value is the upper half of the address: 0800 gives base 08000000.
            base = uint64_t((bytes[0] << 8) | bytes[1]) << 16;
        }
    }
}

bool tess_ihex_write(FILE *out, const char *)
{
    // The longest record takes 1 + 8 + 32 + 2 characters and a newline, 44 of the 48 bytes.
    char line[16 + 2 * PIECE];
    // A base of 0 is what a reader starts with, so data below 10000 hex needs no type 4 record.
    uint32_t upper = 0;
    for (const tess_data_t *dp : tess_model.data) {
        for (uint32_t off = 0; off < dp->da_len; off += PIECE) {
            uint32_t len = dp->da_len - off < PIECE ? dp->da_len - off : PIECE;
            uint32_t at = dp->address + off;
            if ((at >> 16) != upper) {
                upper = at >> 16;
                // For upper 0800 the sum is 2 + 4 + 8 + 0 = 0E and the checksum F2, giving
                // ":020000040800F2".
                unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
                fprintf(out, ":02000004%4.4X%2.2X\n", upper, (0x100 - (sum & 0xFF)) & 0xFF);
            }
            char *p = line;
            *p++ = ':';
            p = put_byte(p, len);
            p = put_byte(p, (at >> 8) & 0xFF);
            p = put_byte(p, at & 0xFF);
            p = put_byte(p, 0);
            // The record type is 0 and adds nothing to the sum.
            unsigned sum = len + ((at >> 8) & 0xFF) + (at & 0xFF);
            for (uint32_t i = 0; i < len; i++) {
                p = put_byte(p, dp->bytes[off + i]);
                sum += dp->bytes[off + i];
            }
            p = put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF);
            write_line(out, line, p);
        }
    }
    fputs(":00000001FF\n", out);
    return true;
}

bool tess_srec_identify(FILE *in)
{
    line_reader_t r;
    ssize_t n = r.next(in);
    if (n < 2 || r.buf[0] != 'S' || !(r.buf[1] >= '0' && r.buf[1] <= '9'))
        return false;
    // The letter and the type digit make one pair, so the whole line has an even length.
    return n % 2 == 0 && all_hex(r.buf + 1, size_t(n - 1));
}

bool tess_srec_read(FILE *in, const char *path)
{
    line_reader_t r;
    std::vector<uint8_t> bytes;
    for (int lineno = 1;; lineno++) {
        ssize_t n = r.next(in);
        if (n < 0)
            return true;
        const char *l = r.buf;
        if (l[0] != 'S') {
            alert(635, path, lineno);
            return false;
        }
        if (!(l[1] >= '0' && l[1] <= '9'))
            return true;
        int type = l[1] - '0';
        if (type == 0)
            continue;
        if (type >= 4)
            return true;
        // S1, S2 and S3 have addresses of 2, 3 and 4 bytes.
        size_t alen = size_t(type) + 1;
        // A line too short to hold a count gets 65535, which the next test rejects.
        unsigned count = n >= 4 ? encdec_hexByte(l + 2) : 65535;
        // The count covers the address, the data and the checksum.
        if (count > 255 || count < alen + 1 || size_t(n) < 4 + 2 * size_t(count)) {
            alert(635, path, lineno);
            return false;
        }
        // A count of 13 hex in an S1 record is 19 bytes: 2 of address, 1 of checksum and 16 of
        // data.
        size_t ndata = count - alen - 1;
        bytes.resize(alen + ndata);
        if (!decode(l + 4, bytes.data(), alen + ndata)) {
            alert(635, path, lineno);
            return false;
        }
        uint64_t at = 0;
        for (size_t i = 0; i < alen; i++)
            at = (at << 8) | bytes[i];
        if (at + ndata > (uint64_t(1) << 32)) {
            alert(635, path, lineno);
            return false;
        }
        tess_add_data(uint32_t(at), uint32_t(ndata), bytes.data() + alen, 0);
    }
}

bool tess_srec_write(FILE *out, const char *)
{
    char line[16 + 2 * PIECE];
    for (const tess_data_t *dp : tess_model.data) {
        for (uint32_t off = 0; off < dp->da_len; off += PIECE) {
            uint32_t len = dp->da_len - off < PIECE ? dp->da_len - off : PIECE;
            uint32_t at = dp->address + off;
            // The shortest address form that holds this piece's start is chosen per record, so one
            // block may mix types.
            int type = at <= 0xFFFF ? 1 : at <= 0xFFFFFF ? 2 : 3;
            unsigned alen = unsigned(type) + 1;
            unsigned count = len + alen + 1;
            char *p = line;
            *p++ = 'S';
            *p++ = char('0' + type);
            p = put_byte(p, count);
            unsigned sum = count;
            // Address bytes go out most significant first; the test before the decrement lets the
            // unsigned index stop after 0.
            for (unsigned i = alen; i-- > 0;) {
                unsigned b = (at >> (8 * i)) & 0xFF;
                p = put_byte(p, b);
                sum += b;
            }
            for (uint32_t i = 0; i < len; i++) {
                p = put_byte(p, dp->bytes[off + i]);
                sum += dp->bytes[off + i];
            }
            // The checksum is the ones' complement of the low byte of the sum over count, address
            // and data.
            p = put_byte(p, ~sum & 0xFF);
            write_line(out, line, p);
        }
    }
    return true;
}
