// UBROF identification and the record listing. Every byte the dump reads
// goes through the CRC register and the record buffer, so that a CRC
// record can be checked against what preceded it.
#include "ubrof.h"

#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

// Recognises a UBROF file by its 0xA5 byte and date, and lists its records on standard output.
// ubrof_dump reads that header and then loops: one tag byte, then record(), which reads the fields
// belonging to the tag through byte, block, number and string. These pass what they read to
// take(), which keeps the CRC, the buffer and the count in one ubrof_t, so a read that went around
// it would upset the next CRC check. Tag 0xFF ends the listing well; a CRC mismatch, an unknown
// tag or a missing tag ends it with failure.
constexpr size_t RECORD_BUFFER = 4096;

// State of one dump. The CRC and count start again after each matching CRC record; segment and
// address come from an origin record and say where the next data belongs.
struct ubrof_t {
    FILE *in;
    uint16_t crc;
    uint8_t buf[RECORD_BUFFER];
    uint32_t count;      // bytes since the last CRC record, also those not kept
    uint32_t segment;
    uint32_t address;
};

struct date_t {
    int sec, min, hour, day, month, year;
};

// Bytes beyond the buffer still enter the CRC and the count, so a long stretch can be checked
// although its dump is cut at 4096 bytes.
void take(ubrof_t &u, uint8_t b)
{
    u.crc = ubrof_crc_update(u.crc, b);
    if (u.count < RECORD_BUFFER)
        u.buf[u.count] = b;
    u.count++;
}

// One byte, or -1 after message 1044.
int byte(ubrof_t &u)
{
    // Held as an int so that a real 0xFF byte stays distinct from EOF.
    int c = getc(u.in);
    if (c == EOF) {
        alert(1044);
        return -1;
    }
    take(u, uint8_t(c));
    return c;
}

// A byte where the record can go on: 255 at the end of the file.
uint8_t byte_or_ff(ubrof_t &u)
{
    int c = byte(u);
    return c < 0 ? 0xFF : uint8_t(c);
}

// n bytes; false after message 1045.
bool block(ubrof_t &u, uint8_t *out, unsigned n)
{
    for (unsigned i = 0; i < n; i++) {
        int c = getc(u.in);
        if (c == EOF) {
            alert(1045, n);
            return false;
        }
        take(u, uint8_t(c));
        out[i] = uint8_t(c);
    }
    return true;
}

// Big-endian numbers; a number cut by the end of the file is 1045 and reads as all ones.
uint32_t number(ubrof_t &u, unsigned n)
{
    // Limits n to 4; the callers ask for 2 or 4.
    uint8_t b[4];
    if (!block(u, b, n))
        return n == 2 ? 0xFFFF : 0xFFFFFFFF;
    uint32_t v = 0;
    // The bytes 12 34 become 0x12 << 8 | 0x34 = 0x1234.
    for (unsigned i = 0; i < n; i++)
        v = v << 8 | b[i];
    return v;
}

// One length byte, then that many characters without a terminator, so 255 at most. A missing
// length raises 1044, missing characters 1046.
bool string(ubrof_t &u, std::string &out)
{
    int n = byte(u);
    if (n < 0)
        return false;
    out.assign(size_t(n), '\0');
    for (int i = 0; i < n; i++) {
        int c = getc(u.in);
        if (c == EOF) {
            alert(1046);
            return false;
        }
        take(u, uint8_t(c));
        out[size_t(i)] = char(c);
    }
    return true;
}

// Tests upper bounds only. The fields come from single bytes and cannot be negative; a day or
// month of 0 passes.
bool date_valid(const date_t &d)
{
    return d.sec <= 59 && d.min <= 59 && d.hour <= 23 && d.day <= 31 && d.month <= 12;
}

// Six bytes; false at the end of the file (after 1044).
bool date(ubrof_t &u, date_t *d)
{
    // The file stores seconds first and the year last, which is the member order of date_t; the
    // assignment below depends on it.
    int v[6];
    for (int &x : v)
        if ((x = byte(u)) < 0)
            return false;
    *d = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// The year counts from 1900, so 99 prints as 1999 and 124 as 2024.
void print_date(const date_t &d)
{
    printf("%d/%d/%d %02d:%02d:%02d", 1900 + d.year, d.month, d.day, d.hour, d.min, d.sec);
}

void verbose_dump(const uint8_t *bytes, uint32_t n, uint32_t from)
{
    tess_hexdump(stdout, from, 16, bytes, n, "%04lX:", true);
}

// Entered after the zero byte that marks this form. The name, the flags and a count come next,
// then that many pairs of start and length.
bool segment_record(ubrof_t &u)
{
    // The segment form reads three bytes and prints four; the fourth is 0.
    uint8_t b[4] = {byte_or_ff(u), byte_or_ff(u), byte_or_ff(u), 0};
    std::string name;
    if (!string(u, name))
        return false;
    const uint8_t flags = byte_or_ff(u);
    const int n = byte(u);
    if (n < 0)
        return false;
    printf("Segment: ");
    if (b[0] || b[1] || b[2] || b[3])
        printf("%02X %02X %02X %02X ", b[0], b[1], b[2], b[3]);
    printf("\"%s\" flags 0x%X\nStart\tLength\n", name.c_str(), flags);
    for (int i = 0; i < n; i++) {
        // Separate declarators are evaluated left to right, so start is read before length. As
        // arguments of one call their order would be open.
        const uint32_t start = number(u, 4), length = number(u, 4);
        printf("0x%04lX\t0x%04lX\n", (unsigned long)start, (unsigned long)length);
    }
    printf("\n");
    return true;
}

// version is the nonzero byte that told this form from a segment record.
bool program_record(ubrof_t &u, uint8_t version)
{
    const uint8_t flags = byte_or_ff(u), language = byte_or_ff(u);
    // Once a field is missing the later ones become -1 without reading, so the end of the file
    // raises 1044 once before 1051.
    int day = byte(u), month = day < 0 ? -1 : byte(u), year = month < 0 ? -1 : byte(u);
    if (year < 0) {
        alert(1051);
        return false;
    }
    // An impossible date is reported, but the record is still listed.
    if (month > 12 || day > 31)
        alert(1051);
    std::string name;
    if (!string(u, name))
        return false;
    printf("Program: \"%s\" %d/%d/%d ", name.c_str(), 1900 + year, month, day);
    printf(" version %d, language 0x%0X, ", version, language);
    if (language == 0)
        printf("(Assembler) ");
    else if (language == 16)
        printf("(C) ");
    static const char *const widths[] = {"8 bit ", "16 bit ", "32 bit ", "segmented  "};
    // Bits 1 and 2 select the width: flags 0x03 give (3 >> 1) & 3 = 1, "16 bit", and bit 0 adds
    // the bit order.
    printf("%s", widths[(flags >> 1) & 3]);
    if (flags & 1)
        printf("normal bit order");
    printf("\n");
    return true;
}

// Kinds 1 to 5 return fixed text; others are written into buf, so the result lasts only as long as
// the caller's buffer.
const char *symbol_kind(uint8_t k, char *buf, size_t n)
{
    static const char *const kinds[] = {"public/abs ", "public/reloc ", "local/abs ", "local/reloc ", "external "};
    if (k >= 1 && k <= 5)
        return kinds[k - 1];
    snprintf(buf, n, "type?? 0x%02X ", k);
    return buf;
}

// Works like symbol_kind for types 1 to 7. It needs a buffer of its own, because both texts go
// into one printf.
const char *segment_type(uint32_t t, char *buf, size_t n)
{
    static const char *const types[] = {"CODE ", "DATA ", "XDATA ", "IDATA ", "BIT ", "REGISTER ", "CONST "};
    if (t >= 1 && t <= 7)
        return types[t - 1];
    snprintf(buf, n, "segment 0x%X ", t);
    return buf;
}

// One record after its tag; false ends the dump with failure, *done ends it well.
bool record(ubrof_t &u, int tag, long tag_pos, uint16_t crc_after_tag, bool *done)
{
    const bool verbose = tess_opts.verbose != 0;
    switch (tag) {
    case 0x01:
    case 0x02: {
        // The two tags share two layouts, and this byte, not the tag, decides between them.
        int first = byte(u);
        if (first < 0)
            return false;
        return first == 0 ? segment_record(u) : program_record(u, uint8_t(first));
    }
    case 0x39: {
        const int n = byte(u);
        if (n < 0)
            return false;
        // The length is one byte, so 255 is enough for the largest record.
        uint8_t data[255];
        if (!block(u, data, unsigned(n)))
            return false;
        printf("Data: %d bytes in seg %d at 0x%lX\n", n, int(u.segment), (unsigned long)u.address);
        if (verbose)
            verbose_dump(data, uint32_t(n), u.address);
        // The next data record continues here: 16 bytes at 0x100 leave 0x110.
        u.address += uint32_t(n);
        return true;
    }
    case 0x3F: {
        // Reading the stored value sends its two bytes through take() and changes u.crc. The
        // comparison therefore uses the CRC as it stood just after this record's tag.
        const uint16_t value = uint16_t(number(u, 2));
        // Takes the two CRC bytes out again, so the dump after a mismatch ends with the tag, the
        // last byte the CRC covers.
        u.count = u.count >= 2 ? u.count - 2 : 0;
        if (value != crc_after_tag) {
            alert(1049, (unsigned long)u.count, unsigned(crc_after_tag));
            if (verbose)
                verbose_dump(u.buf, u.count < RECORD_BUFFER ? u.count : uint32_t(RECORD_BUFFER), 0);
            return false;
        }
        if (verbose)
            printf("CRC matched at %lX\n", (unsigned long)tag_pos);
        // The next stretch begins with a cleared register; the stored CRC bytes belong to neither
        // stretch.
        u.crc = 0;
        u.count = 0;
        return true;
    }
    case 0x47: {
        const uint32_t first = number(u, 2), seg = number(u, 2), last = number(u, 2);
        const uint8_t b = byte_or_ff(u);
        const uint32_t w = number(u, 2);
        printf("Statement: line %u", first);
        if (last != first)
            printf("-%u", last);
        printf(" seg %X flags ", seg);
        printf("%X %X\n", b, w);
        return true;
    }
    case 0x4A: {
        // These fields are read only to keep the stream in step, and nothing is printed. At the
        // end of the file the byte reads as 0xFF, so no string is expected and the next tag read
        // ends the dump.
        number(u, 2);
        if (byte_or_ff(u) == 0x11) {
            std::string s;
            return string(u, s);
        }
        return true;
    }
    case 0x4C: {
        const uint8_t kind = byte_or_ff(u);
        const uint32_t type = number(u, 2), addr = number(u, 4);
        std::string name;
        if (!string(u, name))
            return false;
        const uint8_t x[3] = {byte_or_ff(u), byte_or_ff(u), byte_or_ff(u)};
        char kb[32], tb[32];
        printf("Symbol; %s%s", symbol_kind(kind, kb, sizeof kb), segment_type(type, tb, sizeof tb));
        printf("addr = 0x%lX ", (unsigned long)addr);
        printf(" \"%s\"", name.c_str());
        if (x[0] || x[1] || x[2])
            printf(" %02X %02X %02X", x[0], x[1], x[2]);
        printf("\n");
        return true;
    }
    case 0x51: {
        const int seg = byte(u);
        if (seg < 0)
            return false;
        // Data records carry no address, so they depend on these two values.
        u.segment = uint32_t(seg);
        u.address = number(u, 4);
        if (verbose)
            printf("Origin 0x%lX in segment %d\n", (unsigned long)u.address, seg);
        return true;
    }
    case 0x52: {
        uint8_t b[5];
        if (!block(u, b, 5))
            return false;
        std::string s;
        if (!string(u, s))
            return false;
        date_t d;
        if (!date(u, &d))
            return false;
        printf("Debug record: ");
        static const uint8_t usual[5] = {0x00, 0xB9, 0x00, 0x00, 0x00};
        if (memcmp(b, usual, 5) != 0)
            printf("%02X %02X %02X %02X %02X ", b[0], b[1], b[2], b[3], b[4]);
        printf("\"%s\" modified ", s.c_str());
        print_date(d);
        printf("\n");
        // The message comes after the listing, and the dump goes on.
        if (!date_valid(d))
            alert(1050);
        return true;
    }
    case 0x53: {
        const uint8_t a = byte_or_ff(u), b = byte_or_ff(u);
        printf("Aux record: 0x%02X ", a);
        printf("0x%02X\n", b);
        return true;
    }
    case 0x54: {
        const uint8_t a = byte_or_ff(u), b = byte_or_ff(u);
        std::string s;
        if (!string(u, s))
            return false;
        printf("Translator: 0x%02X ", a);
        printf("0x%02X ", b);
        printf("\"%s\"\n", s.c_str());
        return true;
    }
    case 0xBD: {
        const uint8_t version = byte_or_ff(u);
        uint8_t b[13];
        if (!block(u, b, 13))
            return false;
        static const uint8_t expected[13] = {0x00, 0x00, 0x05, 0xBA, 0x02, 0xBE, 0xFF,
                                             0xBF, 0x02, 0xC0, 0xFF, 0xC1, 0x05};
        printf("UBROF version %d\n", version);
        // A body that differs is printed beside the expected one but does not stop the dump.
        if (memcmp(b, expected, 13) != 0) {
            printf("Funny BD record; should be:\nBD 06 ");
            for (uint8_t e : expected)
                printf("%02X ", e);
            printf("but was:\nBD %02X ", version);
            for (uint8_t x : b)
                printf("%02X ", x);
            printf("\n");
        }
        return true;
    }
    case 0xC0: {
        uint8_t b[6];
        for (uint8_t &x : b)
            x = byte_or_ff(u);
        printf("C0 record: %02X %02X %02X %02X %02X %02X\n", b[0], b[1], b[2], b[3], b[4], b[5]);
        return true;
    }
    // The tag comes from byte(), which gives -1 at the end of the file, so only a 0xFF really
    // present in the file arrives here.
    case 0xFF:
        *done = true;
        return true;
    default:
        // Nothing read so far tells how long an unknown record is, so the listing cannot step over
        // it.
        alert(1052);
        return false;
    }
}

} // namespace

// Each data bit is compared with the register's top bit before the shift, and the polynomial is
// applied when they differ. From 0, the byte 0x80 leaves the register at 0 for seven bits, and its
// bit 7, fed last, makes it 0x8005.
uint16_t ubrof_crc_update(uint16_t crc, uint8_t b)
{
    for (int bit = 0; bit < 8; bit++) {
        const bool feedback = ((crc >> 15) & 1) != ((b >> bit) & 1);
        crc = uint16_t(crc << 1);
        if (feedback)
            crc ^= 0x8005;
    }
    return crc;
}

// Consumes up to seven bytes from the current position. Another first byte is refused without a
// message; a file cut within the date raises 1044.
bool ubrof_identify(FILE *in)
{
    int c = getc(in);
    if (c != 0xA5)
        return false;
    int v[6];
    for (int &x : v)
        if ((x = getc(in)) == EOF) {
            alert(1044);
            return false;
        }
    return date_valid({v[0], v[1], v[2], v[3], v[4], v[5]});
}

bool ubrof_dump(FILE *in)
{
    // CRC and count start at 0, and the 0xA5 byte and the date pass through take() too, so the
    // first CRC record covers them.
    ubrof_t u = {};
    u.in = in;
    int c = byte(u);
    if (c < 0)
        return true; // an empty file: nothing to list
    if (c != 0xA5) {
        alert(1047);
        return false;
    }
    date_t d;
    if (!date(u, &d))
        return false;
    if (!date_valid(d)) {
        alert(1048);
        return false;
    }
    printf("UBROF file: ");
    print_date(d);
    printf(" ");
    for (bool done = false; !done;) {
        // Taken before the tag is read, so it is the offset of the tag itself.
        const long pos = ftell(in);
        const int tag = byte(u);
        if (tag < 0)
            return false;
        if (!record(u, tag, pos, u.crc, &done))
            return false;
    }
    return true;
}

// Reports success without touching the stream, so nothing enters the model.
bool ubrof_read(FILE *, const char *)
{
    return true;
}

// Writes nothing and reports success.
bool ubrof_write(FILE *, const char *)
{
    return true;
}
