// Byte order, LEB128, hexadecimal digits, and the HEX and S-record rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alert_fixture.h"
#include "encdec.h"
#include "tess_driver.h"
#include "tess_hex.h"
#include "tess_model.h"

namespace {

// Encodes into a scratch buffer and checks that the returned count equals the distance the encoder
// moved p. Sixteen bytes are ample, because 64 bits in groups of seven need at most ten.
std::vector<uint8_t> uleb(uint64_t v)
{
    uint8_t buf[16], *p = buf;
    unsigned n = encdec_encodeULEB128(&p, v);
    EXPECT_EQ(size_t(p - buf), n);
    return {buf, p};
}

// Signed twin of uleb, with the same check that count and pointer movement agree.
std::vector<uint8_t> sleb(int64_t v)
{
    uint8_t buf[16], *p = buf;
    unsigned n = encdec_encodeSLEB128(&p, v);
    EXPECT_EQ(size_t(p - buf), n);
    return {buf, p};
}

TEST(Encdec, Leb128AndByteOrder)
{
    using B = std::vector<uint8_t>;
    EXPECT_EQ(uleb(0), B{0x00});
    EXPECT_EQ(uleb(127), B{0x7F});
    // 128 needs an eighth bit: the low seven bits are zero and go out as 0x80 with the
    // continuation bit, then 0x01 carries the rest.
    EXPECT_EQ(uleb(128), (B{0x80, 0x01}));
    EXPECT_EQ(sleb(-1), B{0x7F});
    EXPECT_EQ(sleb(63), B{0x3F});
    // Bit 6 of the last byte is the sign. 64 is 0x40 and has that bit set, so an extra 0x00 group
    // keeps it positive; -65 needs a closing 0x7F for the opposite reason.
    EXPECT_EQ(sleb(64), (B{0xC0, 0x00}));
    EXPECT_EQ(sleb(-64), B{0x40});
    EXPECT_EQ(sleb(-65), (B{0xBF, 0x7F}));
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(1) << 40, -(int64_t(1) << 62), INT64_MIN, INT64_MAX}) {
        B b = sleb(v);
        const uint8_t *p = b.data();
        EXPECT_EQ(encdec_decodeSLEB128(&p), v);
        // The decoder must stop exactly where the encoder did, or whatever follows in a stream
        // would be misread.
        EXPECT_EQ(p, b.data() + b.size());
    }
    B u = uleb(UINT64_MAX);
    const uint8_t *q = u.data();
    EXPECT_EQ(encdec_decodeULEB128(&q), UINT64_MAX);
    // Four zero groups supply bits 0 to 27. The last group, 0x78, is -8 as a signed seven-bit
    // number, and -8 times 2^28 is -2147483648.
    const uint8_t min32[] = {0x80, 0x80, 0x80, 0x80, 0x78};
    const uint8_t *p = min32;
    EXPECT_EQ(encdec_decodeSLEB128(&p), -2147483648LL);

    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    // After a reset the order is little-endian, so 0x12 0x34 reads as 0x3412. The -b argument
    // below switches the same functions to big-endian.
    encdec_reset();
    EXPECT_EQ(encdec_get2(bytes), 0x3412);
    EXPECT_EQ(encdec_get4(bytes), 0x78563412u);
    tess_driver_reset();
    tess_process_arg("-b");
    EXPECT_EQ(encdec_get2(bytes), 0x1234);
    EXPECT_EQ(encdec_get8(bytes), 0x123456789ABCDEF0ull);
    uint8_t out[16];
    // The arguments are the low half, then the high half. In big-endian order the high half is
    // stored first, so 2 ends at out[7] and 1 at out[15].
    EXPECT_EQ(encdec_put16(out, 1, 2), out + 16);
    EXPECT_EQ(out[7], 2);
    EXPECT_EQ(out[15], 1);
    uint64_t lo, hi;
    encdec_get16(out, &lo, &hi);
    EXPECT_EQ(lo, 1u);
    EXPECT_EQ(hi, 2u);
    // The byte order outlives the test, so it is put back for the tests that follow.
    encdec_reset();
    tess_driver_reset();
}

TEST(Encdec, HexDigits)
{
    EXPECT_EQ(encdec_hexDigit("f"), 15u);
    EXPECT_EQ(encdec_hexDigit("G"), 65535u);
    // One bad digit in either position makes the whole byte 65535, not a partly decoded value.
    EXPECT_EQ(encdec_hexByte("g0"), 65535u);
    EXPECT_EQ(encdec_hexByte("0g"), 65535u);
    EXPECT_EQ(encdec_hexByte("aB"), 0xABu);
    EXPECT_EQ(encdec_hexWord("12AB"), 0x12ABu);
    // hexWord computes high * 256 + low without looking for the 65535 marker. A bad low byte
    // therefore gives 0x12 * 256 + 65535 = 70143, more than a 16-bit variable can hold.
    EXPECT_EQ(encdec_hexWord("12zz"), 0x12u * 256 + 65535);
    EXPECT_EQ(encdec_hexWord("zzAB"), 0xFFFF00u + 0xAB);
    EXPECT_EQ(encdec_hexWord("1"), 65535u * 256 + 65535);
}

class Hex : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        tess_model_reset();
    }
    void TearDown() override
    {
        // Teardown mirrors setup: the shared model is emptied while the base fixture is still in
        // place.
        tess_model_reset();
        AlertFixture::TearDown();
    }
    // The rewind is needed because the readers start at the current position. The caller owns the
    // stream and must close it.
    FILE *text(const std::string &s)
    {
        FILE *f = tmpfile();
        fputs(s.c_str(), f);
        rewind(f);
        return f;
    }
    bool read(bool (*reader)(FILE *, const char *), const std::string &s)
    {
        FILE *f = text(s);
        bool ok = reader(f, "in.hex");
        fclose(f);
        return ok;
    }
    bool identify(bool (*id)(FILE *), const std::string &s)
    {
        FILE *f = text(s);
        bool ok = id(f);
        fclose(f);
        return ok;
    }
    // The buffer and length of open_memstream are dependable only after a flush or close, so the
    // stream is closed before the string is built. The buffer then belongs to the caller, hence
    // the free.
    std::string write(bool (*writer)(FILE *, const char *))
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        writer(f, "out");
        fclose(f);
        std::string s(buf, len);
        free(buf);
        return s;
    }
    // Matches a substring of any captured alert, so a test can look for just a message number. Old
    // alerts match too, which is why tests clear captured between checks.
    bool saw(const std::string &what)
    {
        for (const std::string &l : captured)
            if (l.find(what) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(Hex, Identify)
{
    // Intel HEX bytes must sum to zero modulo 256: 01 + FF does, 01 + FE does not. S-record bytes
    // sum to FF, as 03 + FC does. An odd number of digits fails in both formats, while trailing
    // blanks and a carriage return are accepted.
    struct {
        bool (*id)(FILE *);
        const char *text;
        bool want;
    } cases[] = {
        {tess_ihex_identify, ":00000001FF\n", true},
        {tess_ihex_identify, ":\n", true},
        {tess_ihex_identify, ":00000001FE\n", false},
        {tess_ihex_identify, ":0000001FF\n", false},
        {tess_ihex_identify, "S1030000FC\n", false},
        {tess_srec_identify, "S1030000FC  \r\n", true},
        {tess_srec_identify, "S103000FC\n", false},
        {tess_srec_identify, "SX030000FC\n", false},
        {tess_srec_identify, ":00000001FF\n", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(identify(c.id, c.text), c.want) << c.text;
}

TEST_F(Hex, ReadIntelHex)
{
    // Extended linear 0x0001, data at 0x0100; extended segment 0x1000;
    // start linear; an empty data record.
    ASSERT_TRUE(read(tess_ihex_read, ":020000040001F9\n"
                                     ":020100001122CA\n"
                                     ":020000021000EC\n"
                                     ":0400000500000000F7\n"
                                     ":0100200033AC\n"
                                     ":00003000D0\n"
                                     ":00000001FF\n"
                                     ":01002000FFE0\n"));
    EXPECT_TRUE(captured.empty());
    // The record after the end record has a valid checksum but is not stored, so reading stops at
    // type 01. The empty data record does count as an entry.
    ASSERT_EQ(tess_model.data.size(), 3u);
    EXPECT_EQ(tess_model.data[0]->address, 0x10100u);
    EXPECT_EQ(tess_model.data[0]->bytes[1], 0x22);
    // The segment base replaces the linear one: 0x1000 * 16 + 0x20 = 0x10020.
    EXPECT_EQ(tess_model.data[1]->address, 0x10020u);
    EXPECT_EQ(tess_model.data[2]->da_len, 0u);
}

TEST_F(Hex, BadIntelHexKeepsWhatWasRead)
{
    EXPECT_FALSE(read(tess_ihex_read, ":0100000011EE\n:0100010022DC\nbad line\n:0100020033CA\n"));
    EXPECT_TRUE(saw("(635) invalid HEX file \"in.hex\" on line 3"));
    EXPECT_EQ(tess_model.data.size(), 2u);
    captured.clear();
    tess_model_reset();
    EXPECT_FALSE(read(tess_ihex_read, ":0100000011EF\n"));
    EXPECT_TRUE(saw("(636) checksum error in Intel HEX file \"in.hex\" on line 1"));
    captured.clear();
    // Promises more data than the line holds; runs past the address space.
    EXPECT_FALSE(read(tess_ihex_read, ":10000000112233\n"));
    EXPECT_TRUE(saw("(635)"));
    captured.clear();
    // The base 0xFFFF0000 plus 0xFFFF is the last 32-bit address, so the second data byte has
    // nowhere to go. Both checksums are correct, which leaves the address as the cause.
    EXPECT_FALSE(read(tess_ihex_read, ":02000004FFFFFC\n:02FFFF001122CD\n"));
    EXPECT_TRUE(saw("(635) invalid HEX file \"in.hex\" on line 2"));
}

TEST_F(Hex, LongRecordsAreRead)
{
    std::string rec = ":FF000000";
    // The sum starts with the count byte 0xFF, since the address and type bytes are zero. The data
    // adds 0x7E81, giving 0x7F80, so the checksum is 0x100 - 0x80 = 0x80.
    unsigned sum = 0xFF;
    for (int i = 0; i < 255; i++) {
        char b[3];
        snprintf(b, sizeof b, "%02X", i);
        rec += b;
        sum += unsigned(i);
    }
    char ck[4];
    snprintf(ck, sizeof ck, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    ASSERT_TRUE(read(tess_ihex_read, rec + ck + ":00000001FF\n"));
    ASSERT_EQ(tess_model.data.size(), 1u);
    EXPECT_EQ(tess_model.data[0]->da_len, 255u);
    EXPECT_EQ(tess_model.data[0]->bytes[254], 254);
}

TEST_F(Hex, WriteIntelHex)
{
    EXPECT_EQ(write(tess_ihex_write), ":00000001FF\n");
    std::vector<uint8_t> b(40);
    for (size_t i = 0; i < b.size(); i++)
        b[i] = uint8_t(i);
    // The 40 bytes go out as 16, 16 and 8. The first record runs across the 64K boundary unsplit;
    // the next starts at 0x10008 and so needs an extended linear record first.
    tess_add_data(0xFFF8, 40, b.data(), 0);
    std::string s = write(tess_ihex_write);
    std::vector<std::string> lines;
    for (size_t p = 0, e; (e = s.find('\n', p)) != std::string::npos; p = e + 1)
        lines.push_back(s.substr(p, e - p));
    ASSERT_EQ(lines.size(), 5u) << s;
    EXPECT_EQ(lines[0].substr(0, 9), ":10FFF800");
    EXPECT_EQ(lines[1], ":020000040001F9");
    EXPECT_EQ(lines[2].substr(0, 9), ":10000800");
    EXPECT_EQ(lines[3].substr(0, 9), ":08001800");
    EXPECT_EQ(lines[4], ":00000001FF");
    // What was written reads back.
    tess_model_reset();
    ASSERT_TRUE(read(tess_ihex_read, s));
    uint32_t total = 0;
    for (const tess_data_t *d : tess_model.data)
        total += d->da_len;
    EXPECT_EQ(total, 40u);
    EXPECT_EQ(tess_model.data[1]->address, 0x10008u);
    EXPECT_EQ(tess_model.data[1]->bytes[0], 16);
}

TEST_F(Hex, SRecords)
{
    const uint8_t b[2] = {0xAA, 0x55};
    // Each address needs a wider form than the one before: two bytes give S1, three S2 and four
    // S3. For the first record 05 + 80 + 00 + AA + 55 = 0x184, and the complement of 84 is the
    // checksum 7B.
    tess_add_data(0x8000, 2, b, 0);
    tess_add_data(0x123456, 2, b, 0);
    tess_add_data(0x1000000, 2, b, 0);
    std::string s = write(tess_srec_write);
    EXPECT_EQ(s, "S1058000AA557B\nS206123456AA555E\nS30701000000AA55F8\n");
    tess_model_reset();
    // The S0 and S5 records are accepted but add no data, so three entries remain.
    ASSERT_TRUE(read(tess_srec_read, "S00600004844521B\n" + s + "S5030003F9\nS1058000AA557B\n"));
    ASSERT_EQ(tess_model.data.size(), 3u);
    EXPECT_EQ(tess_model.data[1]->address, 0x123456u);
    EXPECT_EQ(tess_model.data[2]->bytes[1], 0x55);
    // A line without "S" fails the read with a message.
    tess_model_reset();
    EXPECT_FALSE(read(tess_srec_read, "S1058000AA557B\n\nS1058000AA557B\n"));
    EXPECT_TRUE(saw("(635) invalid HEX file \"in.hex\" on line 2"));
    EXPECT_EQ(tess_model.data.size(), 1u);
    captured.clear();
    // The count promises two bytes after it, but only one is there.
    EXPECT_FALSE(read(tess_srec_read, "S102AA\n"));
    EXPECT_TRUE(saw("(635)"));
    captured.clear();
    EXPECT_FALSE(read(tess_srec_read, "S307FFFFFFFFAA55FF\n"));
    EXPECT_TRUE(saw("(635)"));
}

} // namespace
