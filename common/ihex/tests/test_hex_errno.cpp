/*
 * Checks the error stack behind hex_pushErrno: a queue of records read by index or popped oldest
 * first, and beside it a current code that hex_errno returns. A push adds a record and sets the
 * current code; popping removes records but leaves that code as it is, and only a clear resets
 * both. Each record carries a code, its name and a union of arguments whose valid member depends
 * on the code. The stack outlives a single test, so the fixture clears it before and after each
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hex_errno.h"

namespace {

class HexErrno : public testing::Test {
protected:
    void SetUp() override { hex_clearErrno(); }
    void TearDown() override { hex_clearErrno(); }
};

// Compares the whole union byte by byte, so leftovers in a member that the code does not use are
// noticed too. The static object starts out zeroed throughout.
bool args_zero(const hex_error_t &e)
{
    static const hex_errargs_t zero{};
    return memcmp(&e.err_args, &zero, sizeof zero) == 0;
}

TEST_F(HexErrno, ClearLeavesEmptyStackAndEOK)
{
    hex_pushErrno(HEX_EARG);
    hex_clearErrno();
    EXPECT_EQ(hex_errno(), HEX_EOK);
    EXPECT_EQ(hex_countErrno(), 0u);
}

TEST_F(HexErrno, RecordsKeepPushOrderAndLastCodeIsCurrent)
{
    // The cast matters: the address is read as 64 bits, and a plain literal would be passed as an
    // int.
    hex_pushErrno(HEX_ECLASH, uint64_t(0x100));
    hex_pushErrno(HEX_EPRESERVED, uint64_t(0x200));
    EXPECT_EQ(hex_errno(), HEX_EPRESERVED);
    ASSERT_EQ(hex_countErrno(), 2u);

    hex_error_t e = hex_getErrnoAt(0);
    EXPECT_EQ(e.err_code, HEX_ECLASH);
    EXPECT_STREQ(e.err_name, "ECLASH");
    EXPECT_EQ(e.err_args.ea_addr.address, 0x100u);
    e = hex_getErrnoAt(1);
    EXPECT_STREQ(e.err_name, "EPRESERVED");
    EXPECT_EQ(e.err_args.ea_addr.address, 0x200u);
}

TEST_F(HexErrno, PopTakesOldestAndLeavesCurrentCode)
{
    hex_pushErrno(HEX_ENODATA);
    hex_pushErrno(HEX_EMEMORY);
    EXPECT_EQ(hex_popErrno().err_code, HEX_ENODATA);
    EXPECT_EQ(hex_countErrno(), 1u);
    // After a pop the remaining records move down, so index 0 is always the oldest one left.
    EXPECT_EQ(hex_getErrnoAt(0).err_code, HEX_EMEMORY);
    EXPECT_EQ(hex_popErrno().err_code, HEX_EMEMORY);
    EXPECT_EQ(hex_errno(), HEX_EMEMORY);

    // Popping an empty stack is allowed. It yields an HEX_EOK record without a name, while the
    // current code still tells of the last push.
    hex_error_t e = hex_popErrno();
    EXPECT_EQ(e.err_code, HEX_EOK);
    EXPECT_EQ(e.err_name, nullptr);
    EXPECT_TRUE(args_zero(e));
    EXPECT_EQ(hex_errno(), HEX_EMEMORY);

    // The stack works on after being drained.
    hex_pushErrno(HEX_EARG);
    EXPECT_EQ(hex_countErrno(), 1u);
    EXPECT_EQ(hex_getErrnoAt(0).err_code, HEX_EARG);
}

TEST_F(HexErrno, IndexPastEndGivesEFILETYPEWithoutName)
{
    hex_pushErrno(HEX_ECLASH, uint64_t(7));
    // With one record, 0 is the only valid index. Index 1 gives a code that differs from the
    // HEX_EOK of an empty pop.
    hex_error_t e = hex_getErrnoAt(1);
    EXPECT_EQ(e.err_code, HEX_EFILETYPE);
    EXPECT_EQ(e.err_name, nullptr);
    EXPECT_TRUE(args_zero(e));
}

TEST_F(HexErrno, UnknownCodesAreStoredWithNameUnknown)
{
    // 40 is the first number after HEX_EBADINDEX, the highest code checked in this file.
    EXPECT_STREQ(hex_strerror(40), "Unknown");
    hex_pushErrno(45);
    hex_error_t e = hex_getErrnoAt(0);
    EXPECT_EQ(e.err_code, 45u);
    EXPECT_STREQ(e.err_name, "Unknown");
    EXPECT_TRUE(args_zero(e));
    EXPECT_EQ(hex_errno(), 45u);
}

TEST_F(HexErrno, CodeNumbersMatchPrintedNames)
{
    // Callers and logs rely on the numbers as much as on the names.
    const struct {
        uint32_t code;
        const char *name;
    } cases[] = {
        {HEX_EOK, "EOK"},
        {HEX_ENODATA, "ENODATA"},
        {HEX_EIO, "EIO"},
        {HEX_EREADHEX, "EREADHEX"},
        {HEX_EOCODE_TEXT_CLASH, "EOCODE_TEXT_CLASH"},
        {HEX_EOCODE_READ, "EOCODE_READ"},
        {HEX_EBADALIGN, "EBADALIGN"},
        {HEX_EUNDEFADDR, "EUNDEFADDR"},
        {HEX_EFILETYPE, "EFILETYPE"},
        {HEX_EBADINDEX, "EBADINDEX"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(hex_strerror(c.code), c.name) << c.code;
    // Pins the number itself, since the table alone would still pass if code and name moved
    // together.
    EXPECT_EQ(HEX_EBADINDEX, 39u);
}

TEST_F(HexErrno, EachCodeKeepsItsOwnArguments)
{
    int note;
    const char *text = "bad record";
    // The address needs more than 32 bits, so a truncated one would show.
    hex_pushErrno(HEX_ECLOBBERED, uint64_t(0x1234567890), static_cast<void *>(&note));
    hex_pushErrno(HEX_EUNKNOWNREC, 12u, 7u);
    hex_pushErrno(HEX_EHEX, 3u);
    hex_pushErrno(HEX_EOCODE_READ, text);
    hex_pushErrno(HEX_EOCODE_TEXT_CLASH, uint64_t(0x40), "text", "data", 0x12, 0x1AB);
    hex_pushErrno(HEX_EUNDEFADDR, uint64_t(0x80), 0u, 0x3FF);
    // No assumed byte is passed for a skipped address, and the record must then report 0 for it.
    hex_pushErrno(HEX_EUNDEFADDR, uint64_t(0x81), 1u);
    // A code that keeps nothing reads no argument, whatever is passed.
    hex_pushErrno(HEX_ENULL, uint64_t(99));

    // Popping returns the records in push order, so the checks below follow the pushes above one
    // for one.
    hex_error_t e = hex_popErrno();
    EXPECT_EQ(e.err_args.ea_addr.address, 0x1234567890u);
    EXPECT_EQ(e.err_args.ea_addr.note, &note);
    e = hex_popErrno();
    EXPECT_EQ(e.err_args.ea_line.line, 12u);
    EXPECT_EQ(e.err_args.ea_line.type, 7u);
    e = hex_popErrno();
    EXPECT_EQ(e.err_args.ea_line.line, 3u);
    // EXPECT_EQ compares the pointers: the text is not copied, so it has to stay valid as long as
    // the record is read.
    EXPECT_EQ(hex_popErrno().err_args.ea_text, text);
    e = hex_popErrno();
    EXPECT_EQ(e.err_args.ea_clash.address, 0x40u);
    EXPECT_STREQ(e.err_args.ea_clash.earlier, "text");
    EXPECT_STREQ(e.err_args.ea_clash.later, "data");
    EXPECT_EQ(e.err_args.ea_clash.earlierByte, 0x12);
    // Byte arguments keep only their low eight bits, so 0x1AB becomes 0xAB, just as the assumed
    // 0x3FF becomes 0xFF below.
    EXPECT_EQ(e.err_args.ea_clash.laterByte, 0xAB);
    e = hex_popErrno();
    EXPECT_EQ(e.err_args.ea_undef.address, 0x80u);
    EXPECT_FALSE(e.err_args.ea_undef.skipped);
    EXPECT_EQ(e.err_args.ea_undef.assumed, 0xFF);
    e = hex_popErrno();
    EXPECT_TRUE(e.err_args.ea_undef.skipped);
    EXPECT_EQ(e.err_args.ea_undef.assumed, 0);
    EXPECT_TRUE(args_zero(hex_popErrno()));
}

TEST_F(HexErrno, ManyRecordsSurviveAndClear)
{
    // One record per byte of a large range is a normal load.
    const uint32_t n = 200000;
    for (uint32_t i = 0; i < n; i++)
        hex_pushErrno(HEX_ECLASH, uint64_t(i));
    ASSERT_EQ(hex_countErrno(), n);
    EXPECT_EQ(hex_getErrnoAt(n - 1).err_args.ea_addr.address, n - 1);
    // ASSERT ends the test at the first wrong record instead of reporting up to 100000 of them.
    for (uint32_t i = 0; i < n / 2; i++)
        ASSERT_EQ(hex_popErrno().err_args.ea_addr.address, i);
    // The first half is gone, so index 0 now stands for the push numbered 100000.
    EXPECT_EQ(hex_getErrnoAt(0).err_args.ea_addr.address, n / 2);
    hex_clearErrno();
    EXPECT_EQ(hex_countErrno(), 0u);
}

// Records that continue an address run read back one per push, in order,
// whether walked by index or popped; a change of note, flag or code, or a
// gap, starts a new run.
TEST_F(HexErrno, AddressRunsReadAsOneRecordPerPush)
{
    int a, b;
    // The ten pushes form seven runs: 0x10 to 0x11, 0x12 with another flag, 0x14 after a gap, 0x15
    // to 0x16, 0x17 with another note, 0x18 to 0x19, and 0x1A with another code.
    struct { uint32_t code; uint64_t address; void *note; uint32_t skipped; } pushes[] = {
        {HEX_EUNDEFADDR, 0x10, nullptr, 0}, {HEX_EUNDEFADDR, 0x11, nullptr, 0},
        {HEX_EUNDEFADDR, 0x12, nullptr, 1}, {HEX_EUNDEFADDR, 0x14, nullptr, 1},
        {HEX_ECLOBBERED, 0x15, &a, 0},      {HEX_ECLOBBERED, 0x16, &a, 0},
        {HEX_ECLOBBERED, 0x17, &b, 0},      {HEX_ECLASH, 0x18, nullptr, 0},
        {HEX_ECLASH, 0x19, nullptr, 0},     {HEX_EPRESERVED, 0x1A, nullptr, 0},
    };
    for (auto &p : pushes) {
        if (p.code == HEX_EUNDEFADDR)
            hex_pushErrno(p.code, p.address, p.skipped, 0x7F);
        else if (p.code == HEX_ECLOBBERED)
            hex_pushErrno(p.code, p.address, p.note);
        else
            hex_pushErrno(p.code, p.address);
    }
    const uint32_t n = sizeof pushes / sizeof pushes[0];
    ASSERT_EQ(hex_countErrno(), n);
    // Walking backwards and doing it twice shows that a lookup depends neither on rising indexes
    // nor on what was read before.
    for (uint32_t round = 0; round < 2; round++)
        for (uint32_t i = n; i-- > 0;) {
            hex_error_t e = hex_getErrnoAt(i);
            EXPECT_EQ(e.err_code, pushes[i].code) << i;
            // Read through ea_addr for HEX_EUNDEFADDR records as well, which relies on the address
            // lying at the same place in both union members.
            EXPECT_EQ(e.err_args.ea_addr.address, pushes[i].address) << i;
            if (e.err_code == HEX_ECLOBBERED) {
                EXPECT_EQ(e.err_args.ea_addr.note, pushes[i].note) << i;
            }
            if (e.err_code == HEX_EUNDEFADDR) {
                EXPECT_EQ(e.err_args.ea_undef.skipped, pushes[i].skipped != 0) << i;
            }
        }
    for (uint32_t i = 0; i < n; i++) {
        EXPECT_EQ(hex_getErrnoAt(0).err_args.ea_addr.address, pushes[i].address) << i;
        // The last record moves down by one with each pop: after four pops it is found at index 5
        // instead of 9.
        EXPECT_EQ(hex_getErrnoAt(n - 1 - i).err_code, pushes[n - 1].code) << i;
        hex_error_t e = hex_popErrno();
        EXPECT_EQ(e.err_args.ea_addr.address, pushes[i].address) << i;
        EXPECT_EQ(hex_countErrno(), n - 1 - i);
    }
    EXPECT_EQ(hex_popErrno().err_code, HEX_EOK);
    // A push after draining must count as one new record and bring back none of those already
    // popped.
    hex_pushErrno(HEX_ECLASH, uint64_t(0x1B));
    EXPECT_EQ(hex_countErrno(), 1u);
    EXPECT_EQ(hex_getErrnoAt(0).err_args.ea_addr.address, 0x1Bu);
}

} // namespace
