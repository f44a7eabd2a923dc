// UBROF identification, the CRC register and the record listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_fixture.h"
#include "tess_driver.h"
#include "ubrof.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// The file head: tag and a valid date (2024-03-05 10:20:30).
const bytes_t HEAD = {0xA5, 30, 20, 10, 5, 3, 124};

// Presents byte vectors as open files to ubrof_identify and ubrof_dump and checks the result, the
// listing on stdout and the messages collected by the base fixture. open() keeps the bytes in
// data_ while a stream reads them, and both identify() and dump() go through it. Most inputs are
// HEAD followed by hand-written records joined with cat(), and crc() computes the checksums that
// such a file must carry.
class Ubrof : public AlertFixture {
protected:
    void TearDown() override
    {
        tess_driver_reset();
        AlertFixture::TearDown();
    }
    FILE *open(const bytes_t &b)
    {
        // The stream reads directly from data_, so the bytes are copied into the member, and only
        // one stream may be open at a time.
        data_ = b;
        // Some C libraries refuse fmemopen with size 0, so empty input is read from /dev/null
        // instead.
        return data_.empty() ? fopen("/dev/null", "rb") : fmemopen(data_.data(), data_.size(), "rb");
    }
    bool identify(const bytes_t &b)
    {
        FILE *f = open(b);
        bool ok = ubrof_identify(f);
        fclose(f);
        return ok;
    }
    std::string dump(const bytes_t &b, bool *ok, int verbose = 0)
    {
        // This is set on each call, so a verbose run does not carry over into the next dump.
        tess_opts.verbose = verbose;
        FILE *f = open(b);
        ::testing::internal::CaptureStdout();
        *ok = ubrof_dump(f);
        // Capture has to end before the next one can start, and it is limited to the dump itself.
        std::string out = ::testing::internal::GetCapturedStdout();
        fclose(f);
        return out;
    }
    bool saw(const char *text)
    {
        for (const std::string &l : captured)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    static bytes_t cat(bytes_t a, const bytes_t &b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    static uint16_t crc(const bytes_t &b)
    {
        // The register starts at 0 and is returned as it stands, with no final step.
        uint16_t c = 0;
        for (uint8_t x : b)
            c = ubrof_crc_update(c, x);
        return c;
    }
    bytes_t data_;
};

TEST_F(Ubrof, Identification)
{
    // An empty file and a wrong tag are turned down silently. The end-of-file message appears only
    // once the tag has matched and the date breaks off, here after three of its six bytes.
    const struct {
        const char *label;
        bytes_t bytes;
        bool ok;
        bool eof_message;
    } cases[] = {
        {"head", HEAD, true, false},
        {"empty", {}, false, false},
        {"other tag", {0xA4, 0, 0, 0, 0, 0, 0}, false, false},
        {"month 13", {0xA5, 0, 0, 0, 1, 13, 90}, false, false},
        {"seconds 60", {0xA5, 60, 0, 0, 1, 1, 90}, false, false},
        {"cut date", {0xA5, 1, 2, 3}, false, true},
    };
    for (const auto &c : cases) {
        restart();
        EXPECT_EQ(identify(c.bytes), c.ok) << c.label;
        EXPECT_EQ(saw("(1044) end of file encountered"), c.eof_message) << c.label;
    }
}

TEST_F(Ubrof, CrcRegister)
{
    EXPECT_EQ(crc({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xBCDD);
}

TEST_F(Ubrof, CrcRecordsCoverTheBytesSinceThePreviousOne)
{
    // The checksum covers the 0x3F tag as well, but not the two bytes that follow it, so it is
    // computed over these 11 bytes.
    bytes_t first = cat(HEAD, {0x53, 0x01, 0x02, 0x3F});
    const uint16_t c1 = crc(first);
    bytes_t second = {0x53, 0x03, 0x04, 0x3F};
    const uint16_t c2 = crc(second);
    // Each checksum is stored with its high byte first, and 0xFF closes the file.
    bytes_t file = cat(cat(cat(first, {uint8_t(c1 >> 8), uint8_t(c1)}), second), {uint8_t(c2 >> 8), uint8_t(c2), 0xFF});
    bool ok;
    std::string out = dump(file, &ok, 1);
    EXPECT_TRUE(ok) << out;
    EXPECT_NE(out.find("UBROF file: 2024/3/5 10:20:30 Aux record: 0x01 0x02\n"), std::string::npos) << out;
    // This is the offset of the 0x3F tag: seven head bytes and three of the 0x53 record put it at
    // 10. The second tag is at 7 + 3 + 1 + 2 + 3 = 16, printed as 10 in hex.
    EXPECT_NE(out.find("CRC matched at A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("CRC matched at 10\n"), std::string::npos) << out;

    // The second CRC over everything since the file start is wrong.
    const uint16_t whole = crc(cat(cat(first, {uint8_t(c1 >> 8), uint8_t(c1)}), second));
    // The last byte is the closing 0xFF, so the second checksum occupies the two bytes before it.
    file[file.size() - 3] = uint8_t(whole >> 8);
    file[file.size() - 2] = uint8_t(whole);
    restart();
    out = dump(file, &ok);
    EXPECT_FALSE(ok);
    char want[64];
    // The message counts just the four bytes since the first checksum, and the value it expects is
    // c2.
    snprintf(want, sizeof want, "(1049) wrong CRC on 0x4 bytes; should be %04X", c2);
    EXPECT_TRUE(saw(want)) << want;
}

TEST_F(Ubrof, Records)
{
    // Numbers are stored high byte first, so 0x10, 0x00 is 0x1000, and strings follow a length
    // byte. The origin record matters to the data after it: the data record has no address of its
    // own and is listed in segment 1 at 0x1234.
    const bytes_t records = {
        0x01, 0x00, 0x00, 0x00, 0x00, 4, 'C', 'O', 'D', 'E', 0x02, 1, 0, 0, 0x10, 0x00, 0, 0, 0x01, 0x00, // segment
        0x02, 0x03, 0x03, 0x10, 5, 3, 124, 2, 'm', 'a',                                                 // program
        0x51, 0x01, 0, 0, 0x12, 0x34,                                                                   // origin
        0x39, 3, 0xAA, 0xBB, 0xCC,                                                                      // data
        0x4C, 0x09, 0x00, 0x01, 0, 0, 0, 0x10, 3, 'a', 'b', 'c', 0, 0, 0,                               // symbol
        0x47, 0, 12, 0, 1, 0, 14, 0x05, 0, 7,                                                           // statement
        0xBD, 6, 0x00, 0x00, 0x05, 0xBA, 0x02, 0xBE, 0xFF, 0xBF, 0x02, 0xC0, 0xFF, 0xC1, 0x05,          // version
        0xFF,
    };
    bool ok;
    const std::string out = dump(cat(HEAD, records), &ok);
    EXPECT_TRUE(ok) << out;
    for (const char *line : {"Segment: \"CODE\" flags 0x2\nStart\tLength\n0x1000\t0x0100\n\n",
                             "Program: \"ma\" 2024/3/5  version 3, language 0x10, (C) 16 bit normal bit order\n",
                             "Data: 3 bytes in seg 1 at 0x1234\n",
                             "Symbol; type?? 0x09 CODE addr = 0x10  \"abc\"\n",
                             "Statement: line 12-14 seg 1 flags 5 7\n", "UBROF version 6\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
    EXPECT_EQ(out.find("Funny"), std::string::npos);
}

TEST_F(Ubrof, BadInput)
{
    // HEAD alone satisfies ubrof_identify but not ubrof_dump, which needs a further record after
    // the date. The bad date has hour 24, the cut data promises four bytes and holds two, and the
    // cut string promises five and holds one.
    const struct {
        const char *label;
        bytes_t bytes;
        const char *message;
    } cases[] = {
        {"ends after the date", HEAD, "(1044) end of file encountered"},
        {"unknown tag", cat(HEAD, {0x55}), "(1052) unknown record type"},
        {"bad first byte", {0xA4, 0, 0, 0, 0, 0, 0}, "(1047) bad type byte for UBROF file"},
        {"bad date", {0xA5, 0, 0, 24, 1, 1, 1}, "(1048) bad time/date stamp"},
        {"cut data", cat(HEAD, {0x39, 4, 1, 2}), "(1045) short read on block of 4 bytes"},
        {"cut string", cat(HEAD, {0x54, 1, 2, 5, 'a'}), "(1046) short string read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        restart();
        // Starting from true shows that the false below was really set by the dump.
        bool ok = true;
        const std::string out = dump(c.bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(saw(c.message));
    }
    restart();
    bool ok;
    // The file line is printed before the missing record is noticed, so even a failed dump shows
    // the date.
    EXPECT_NE(dump(HEAD, &ok).find("UBROF file: 2024/3/5 10:20:30 "), std::string::npos);
}

} // namespace
