#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hexdata.h"
#include "qvdebug.h"

namespace {

class HexData : public testing::Test {
protected:
    void SetUp() override
    {
        hex_clearErrno();
        img = hex_new();
    }
    void TearDown() override
    {
        hex_free(img);
        hex_clearErrno();
    }

    // The codes pushed since the last call, oldest first.
    static std::vector<uint32_t> codes()
    {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < hex_countErrno(); i++)
            v.push_back(hex_getErrnoAt(i).err_code);
        hex_clearErrno();
        return v;
    }

    // The one record pushed since the last clear, expected to have this code.
    static hex_error_t only(uint32_t code)
    {
        EXPECT_EQ(hex_countErrno(), 1u);
        hex_error_t e = hex_getErrnoAt(0);
        EXPECT_EQ(e.err_code, code);
        return e;
    }

    // Whether the byte is marked forced: a forced store of its own value warns
    // exactly then. The probe leaves the byte forced.
    static bool forced(hexdata_t *h, uint64_t addr)
    {
        hex_clearErrno();
        hex_putByteForced(h, addr, hex_getByte(h, addr));
        return codes() == std::vector<uint32_t>{HEX_ECLOBBERED};
    }

    void expect_bounds(uint64_t count, uint64_t lo, uint64_t hi)
    {
        EXPECT_EQ(img->hex_byteCount, count);
        EXPECT_EQ(img->hex_loAddr, lo);
        EXPECT_EQ(img->hex_hiAddr, hi);
    }

    hexdata_t *img = nullptr;
};

using Codes = std::vector<uint32_t>;

TEST_F(HexData, SameValueTwiceCountsOnce)
{
    EXPECT_EQ(hex_putByte(img, 0x1000, 0x12), 1);
    EXPECT_EQ(hex_putByte(img, 0x1000, 0x12), 1);
    EXPECT_EQ(hex_getByteCount(img), 1u);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HexData, DifferentValueClashesAndKeepsOldValue)
{
    hex_putByte(img, 0x1005, 0x12);
    EXPECT_EQ(hex_putByte(img, 0x1005, 0x34), 0);
    hex_error_t e = only(HEX_ECLASH);
    EXPECT_EQ(e.err_args.ea_addr.address, 0x1005u);
    EXPECT_EQ(hex_getByte(img, 0x1005), 0x12);
    EXPECT_EQ(hex_getByteCount(img), 1u);
}

// A fresh run across a row boundary goes in whole; a run touching a defined
// or reserved byte stores nothing and leaves no error.
TEST_F(HexData, FreshRunsOnlyAndSilently)
{
    const uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_TRUE(hex_putFresh(img, 0x1FE, b, 4));
    expect_bounds(4, 0x1FE, 0x201);
    EXPECT_EQ(hex_getByte(img, 0x1FF), 2);
    EXPECT_EQ(hex_getByte(img, 0x201), 4);
    EXPECT_FALSE(hex_putFresh(img, 0x1FC, b, 4)); // its last two are defined
    EXPECT_FALSE(hex_hasByte(img, 0x1FC));
    hex_setPreservedRange(img, 0x300, 0x300, true);
    EXPECT_FALSE(hex_putFresh(img, 0x2FF, b, 2));
    EXPECT_FALSE(hex_hasByte(img, 0x2FF));
    EXPECT_FALSE(hex_putFresh(img, HEX_ADDR_LIMIT - 1, b, 2));
    EXPECT_TRUE(codes().empty());
    expect_bounds(4, 0x1FE, 0x201);
}

// A run goes on over row ends and stops at the first undefined byte or at
// max, wherever they fall among the eight flags read at a time.
TEST_F(HexData, RunsOfDefinedBytes)
{
    std::vector<uint8_t> b(600);
    for (size_t i = 0; i < b.size(); i++)
        b[i] = uint8_t(i * 7);
    hex_putBytes(img, 0xF3, b.data(), 540); // 0xF3 .. 0x30E
    hex_putBytes(img, 0x310, b.data(), 4);  // after a gap at 0x30F
    uint8_t out[600] = {};
    EXPECT_EQ(hex_getRun(img, 0xF3, 600, out), 540u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 540), std::vector<uint8_t>(b.begin(), b.begin() + 540));
    for (uint32_t max : {1u, 13u, 269u})
        EXPECT_EQ(hex_getRun(img, 0xF3, max, out), max);
    EXPECT_EQ(hex_getRun(img, 0x300, 100, out), 15u);
    EXPECT_EQ(out[14], b[0x30E - 0xF3]);
    EXPECT_EQ(hex_getRun(img, 0x30F, 100, out), 0u);
    EXPECT_EQ(hex_getRun(img, 0x310, 100, out), 4u);
}

TEST_F(HexData, ForcedStores)
{
    int note;
    hex_setNoteRange(img, 0x20, 0x20, &note);
    hex_putByte(img, 0x20, 1);
    // Over a plain byte: silent.
    EXPECT_EQ(hex_putByteForced(img, 0x20, 2), 1);
    EXPECT_TRUE(codes().empty());
    // Over a forced byte: warns with the note, and stores all the same.
    EXPECT_EQ(hex_putByteEx(img, 0x20, 3, true), 1);
    hex_error_t e = only(HEX_ECLOBBERED);
    EXPECT_EQ(e.err_args.ea_addr.address, 0x20u);
    EXPECT_EQ(e.err_args.ea_addr.note, &note);
    EXPECT_EQ(hex_getByte(img, 0x20), 3);
    EXPECT_EQ(hex_getNote(img, 0x20), &note) << "stores leave notes alone";
    EXPECT_EQ(hex_getByteCount(img), 1u);
    hex_clearErrno();

    // A plain store over a forced byte is an ordinary clash.
    EXPECT_EQ(hex_putByte(img, 0x20, 4), 0);
    EXPECT_EQ(codes(), Codes{HEX_ECLASH});
    // A forced store into an empty address marks it forced.
    EXPECT_EQ(hex_putByteForced(img, 0x21, 5), 1);
    EXPECT_EQ(hex_getByteCount(img), 2u);
    EXPECT_TRUE(forced(img, 0x21));
    hex_putByte(img, 0x22, 6);
    EXPECT_FALSE(forced(img, 0x22));
}

TEST_F(HexData, ReservedRangeRefusesEveryStore)
{
    EXPECT_EQ(hex_setPreservedRange(img, 0x300, 0x3FF, true), 1);
    EXPECT_EQ(hex_getByteCount(img), 0u);
    EXPECT_TRUE(hex_isPreserved(img, 0x3FF));
    EXPECT_FALSE(hex_isPreserved(img, 0x400));
    EXPECT_EQ(hex_putByte(img, 0x310, 1), 0);
    EXPECT_EQ(hex_putByteForced(img, 0x3FF, 1), 0);
    const uint8_t run[] = {1, 2, 3};
    EXPECT_EQ(hex_putBytes(img, 0x2FF, run, 3), 1u) << "only the byte before the reservation";
    EXPECT_EQ(codes(), (Codes{HEX_EPRESERVED, HEX_EPRESERVED, HEX_EPRESERVED, HEX_EPRESERVED}));
    EXPECT_FALSE(hex_hasByte(img, 0x310));
    expect_bounds(1, 0x2FF, 0x2FF);

    // Lifting the reservation lets stores in again.
    hex_setPreservedRange(img, 0x300, 0x3FF, false);
    EXPECT_EQ(hex_putByte(img, 0x310, 1), 1);
}

TEST_F(HexData, PreservedDefinedBytesAreNeitherChangedNorDeleted)
{
    const uint8_t run[] = {1, 2, 3, 4};
    hex_putBytes(img, 0x10, run, 4);
    // Only defined bytes get the flag; the undefined 0x14 stays free.
    EXPECT_EQ(hex_preserveDefined(img, 0x11, 0x14), 0x15u);
    EXPECT_FALSE(hex_isPreserved(img, 0x10));
    EXPECT_TRUE(hex_isPreserved(img, 0x13));
    EXPECT_FALSE(hex_isPreserved(img, 0x14));
    EXPECT_EQ(hex_putByte(img, 0x14, 9), 1);
    EXPECT_EQ(hex_putByteForced(img, 0x12, 9), 0);
    EXPECT_EQ(hex_getByte(img, 0x12), 3);
    EXPECT_EQ(hex_anyPreserved(img, 0x0, 0x11), 0);
    EXPECT_EQ(hex_anyPreserved(img, 0x0, 0x12), 1);
    hex_setPreservedDefined(img, 0x10, 0x20, false);
    EXPECT_EQ(hex_anyPreserved(img, 0x0, 0x100), 0);
}

TEST_F(HexData, RangeArgumentsOfPreserveAndNotes)
{
    int note;
    // first = last + 1 is the empty range; any other last < first is EARG.
    EXPECT_EQ(hex_setPreservedRange(img, 0x11, 0x10, true), 1);
    EXPECT_EQ(hex_setNoteRange(img, 0x11, 0x10, &note), 1);
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(hex_setPreservedRange(img, 0x12, 0x10, true), 0);
    EXPECT_EQ(hex_setNoteRange(img, 0x12, 0x10, &note), 0);
    EXPECT_EQ(hex_anyPreserved(img, 0x10, 0), 0);
    EXPECT_EQ(hex_delete(img, 0x10, 0), 0);
    EXPECT_EQ(hex_findByte(img, 0x12, 0x10), 0u);
    EXPECT_EQ(hex_findNoteRange(img, 0x12, 0x10), 0u);
    EXPECT_EQ(codes(), Codes(6, HEX_EARG));
    EXPECT_EQ(hex_anyByte(img, 0x10, 0), 0);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HexData, BoundsFollowEveryStoreAndDelete)
{
    const struct {
        bool store;
        uint64_t addr, count;
        uint64_t byteCount, lo, hi;
    } steps[] = {
        {true, 0x500, 1, 1, 0x500, 0x500},
        {true, 0x480, 1, 2, 0x480, 0x500},
        {true, 0x12345, 1, 3, 0x480, 0x12345},
        {true, 0x10, 4, 7, 0x10, 0x12345},
        {false, 0x10, 1, 6, 0x11, 0x12345},      // lowest goes to the next byte
        {false, 0x12345, 1, 5, 0x11, 0x500},     // highest back over empty rows
        {false, 0x0, 0x13, 3, 0x13, 0x500},      // run reaching below the lowest
        {false, 0x490, 0x200, 2, 0x13, 0x480},
        {false, 0x14, 0x46C, 2, 0x13, 0x480},     // a run of nothing changes nothing
        {true, 0xFFFFFFFF, 1, 3, 0x13, 0xFFFFFFFF},
        {false, 0xFFFFFFFF, 1, 2, 0x13, 0x480},  // highest back across empty pages
        {true, 0xFFFFFFFF, 1, 3, 0x13, 0xFFFFFFFF},
        {false, 0x0, UINT64_MAX, 0, 0, 0},       // everything, to the top
        {true, 0x777, 1, 1, 0x777, 0x777},
    };
    for (const auto &s : steps) {
        if (s.store) {
            std::vector<uint8_t> data(s.count, 0xA5);
            EXPECT_EQ(hex_putBytes(img, s.addr, data.data(), s.count), s.count);
        } else {
            EXPECT_EQ(hex_delete(img, s.addr, s.count), 1);
        }
        SCOPED_TRACE(testing::Message() << (s.store ? "store " : "delete ") << std::hex << s.addr);
        expect_bounds(s.byteCount, s.lo, s.hi);
    }
    EXPECT_TRUE(codes().empty());
}

// A directory page holds only the rows up to its highest one: reads and
// walks past that must see no row, and rows stored before it grows stay.
TEST_F(HexData, RowsOfAPageThatGrows)
{
    const struct {
        uint64_t addr, next; // the next byte after it once it is stored
    } stores[] = {{0x1005, 0}, {0xF10, 0x1005}, {0x0, 0xF10}, {0x10000, 0}, {0xFFFFF, 0}, {0x100000, 0}};
    uint8_t v = 1;
    for (const auto &st : stores) {
        hex_putByte(img, st.addr, v++);
        // past the highest row so far, in the same page: nothing there
        EXPECT_FALSE(hex_hasByte(img, st.addr + 0x800)) << std::hex << st.addr;
        EXPECT_EQ(hex_findByte(img, st.addr + 1, 0x1FFFFF), st.next) << std::hex << st.addr;
    }
    v = 1;
    for (const auto &st : stores)
        EXPECT_EQ(hex_getByte(img, st.addr), v++) << std::hex << st.addr;
    expect_bounds(6, 0x0, 0x100000);
    const struct {
        uint64_t addr;
        uint64_t lo, hi;
    } deletes[] = {
        {0x100000, 0x0, 0xFFFFF}, // back into the full page
        {0xFFFFF, 0x0, 0x10000},
        {0x10000, 0x0, 0x1005},   // back over rows the page never held
        {0x0, 0xF10, 0x1005},
        {0xF10, 0x1005, 0x1005},
    };
    for (const auto &d : deletes) {
        EXPECT_EQ(hex_delete(img, d.addr, 1), 1);
        EXPECT_EQ(img->hex_loAddr, d.lo) << std::hex << d.addr;
        EXPECT_EQ(img->hex_hiAddr, d.hi) << std::hex << d.addr;
    }
    int note;
    EXPECT_EQ(hex_setNoteRange(img, 0x7F000, 0x7F0FF, &note), 1);
    EXPECT_EQ(hex_getNote(img, 0x7F080), &note);
    EXPECT_EQ(hex_getNote(img, 0x7F180), nullptr);
    EXPECT_EQ(hex_findNoteRange(img, 0x7F100, 0xFFFFF), 0xFFFFFu);
    hex_clearErrno();
}

TEST_F(HexData, EmptyImageHasNoBounds)
{
    EXPECT_EQ(hex_getLoAddr(img), 0u);
    EXPECT_EQ(hex_getHiAddr(img), 0u);
    EXPECT_EQ(codes(), (Codes{HEX_ENODATA, HEX_ENODATA}));
    hex_putByte(img, 0x42, 1);
    EXPECT_EQ(hex_getLoAddr(img), 0x42u);
    EXPECT_EQ(hex_getHiAddr(img), 0x42u);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HexData, DeleteStopsAtPreservedByteWithExactBounds)
{
    const uint8_t run[] = {1, 2, 3, 4, 5};
    hex_putBytes(img, 0x1FE, run, 5);   // 0x1FE..0x202 over a row boundary
    hex_putByte(img, 0x210, 6);
    hex_preserveDefined(img, 0x201, 0x201);
    EXPECT_EQ(hex_delete(img, 0x1FE, 0x20), 0);
    EXPECT_EQ(only(HEX_EPRESERVED).err_args.ea_addr.address, 0x201u);
    EXPECT_FALSE(hex_hasByte(img, 0x200));
    EXPECT_TRUE(hex_hasByte(img, 0x202));
    expect_bounds(3, 0x201, 0x210);
}

TEST_F(HexData, DeletingForcedByteWarnsAndRemovesIt)
{
    int note;
    hex_setNoteRange(img, 0x30, 0x3F, &note);
    hex_putByteForced(img, 0x31, 7);
    hex_putByte(img, 0x32, 8);
    EXPECT_EQ(hex_delete(img, 0x30, 0x10), 1);
    hex_error_t e = only(HEX_ECLOBBERED);
    EXPECT_EQ(e.err_args.ea_addr.address, 0x31u);
    EXPECT_EQ(e.err_args.ea_addr.note, &note);
    EXPECT_FALSE(hex_hasByte(img, 0x31));
    expect_bounds(0, 0, 0);
    hex_clearErrno();
    EXPECT_EQ(hex_getByte(img, 0x31), 0);
    EXPECT_EQ(codes(), Codes{HEX_ENODATA});
}

TEST_F(HexData, ReadsOfUndefinedBytes)
{
    hex_putByte(img, 0x101, 0x11);
    hex_putByte(img, 0x103, 0x33);
    uint8_t *buf = hex_getBytes(img, 0x100, 5);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), (std::vector<uint8_t>{0, 0x11, 0, 0x33, 0}));
    free(buf);
    EXPECT_EQ(codes(), Codes(3, HEX_ENODATA));
    EXPECT_EQ(hex_anyByte(img, 0x104, 0x1000), 0);
    EXPECT_EQ(hex_anyByte(img, 0x0, 0x102), 1);
}

TEST_F(HexData, FindByte)
{
    EXPECT_EQ(hex_findByte(img, 0, 0xFFFFFFFF), 0u);
    hex_putByte(img, 0, 1);
    EXPECT_EQ(hex_findByte(img, 0, 0xFFFFFFFF), 0u) << "indistinguishable from no byte";
    hex_putByte(img, 0x3456789, 1);
    EXPECT_EQ(hex_findByte(img, 1, UINT64_MAX), 0x3456789u);
    EXPECT_EQ(hex_findByte(img, 1, 0x3456788), 0u);
    hex_putByte(img, 0x3456700, 1);
    EXPECT_EQ(hex_findByte(img, 0x3456701, 0x3456789), 0x3456789u);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HexData, FindNoteRange)
{
    int a, b;
    hex_setNoteRange(img, 0x100, 0x2FF, &a);
    hex_setNoteRange(img, 0x180, 0x18F, &b);
    hex_setNoteRange(img, 0x1000, 0x10FF, &a);
    const struct {
        uint64_t first, last, result;
    } cases[] = {
        {0x100, 0x1FFF, 0x17F},    // a run ends where another note starts
        {0x180, 0x1FFF, 0x18F},
        {0x190, 0x1FFF, 0x2FF},    // a missing note row ends a run of a note
        {0x190, 0x250, 0x250},     // the walk reaches last
        {0x300, 0x5000, 0xFFF},    // a NULL run passes over missing rows
        {0x300, 0x500, 0x500},
        {0x1000, 0x10FF, 0x10FF},
        {0x1000, UINT64_MAX, 0x10FF},
        {0x1100, UINT64_MAX, UINT64_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex_findNoteRange(img, c.first, c.last), c.result) << std::hex << c.first;

    // Clearing a note back to NULL joins the NULL runs around it.
    hex_setNoteRange(img, 0x1000, 0x10FF, nullptr);
    EXPECT_EQ(hex_findNoteRange(img, 0x300, 0x5000), 0x5000u);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HexData, CopyRowsWithoutForceClashesButMergesTheRest)
{
    hexdata_t *src = hex_new();
    const uint8_t mine[] = {1, 2, 3};
    const uint8_t theirs[] = {1, 9, 3, 4};
    hex_putBytes(img, 0x100, mine, 3);
    hex_putBytes(src, 0x100, theirs, 4);
    hex_putByte(src, 0x5000, 5);
    EXPECT_EQ(copyRows(img, src, false), 0);
    EXPECT_EQ(only(HEX_ECLASH).err_args.ea_addr.address, 0x101u);
    EXPECT_EQ(hex_getByte(img, 0x101), 2);
    EXPECT_EQ(hex_getByte(img, 0x103), 4);
    EXPECT_EQ(hex_getByte(img, 0x5000), 5);
    expect_bounds(5, 0x100, 0x5000);
    hex_free(src);
}

TEST_F(HexData, CopyRowsWithForceOverwritesSilently)
{
    hexdata_t *src = hex_new();
    int note;
    hex_putByte(img, 0x100, 1);
    hex_putByte(src, 0x100, 2);
    hex_putByte(src, 0x90000, 3);
    hex_setNoteRange(src, 0x90000, 0x90000, &note);
    EXPECT_EQ(copyRows(img, src, true), 1);
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(hex_getByte(img, 0x100), 2);
    EXPECT_EQ(hex_getNote(img, 0x90000), &note);
    expect_bounds(2, 0x100, 0x90000);
    EXPECT_TRUE(forced(img, 0x90000)) << "a copied row is marked forced too";

    // A second forced merge over forced bytes of other values warns.
    hex_clear(src);
    hex_putByte(src, 0x100, 7);
    EXPECT_EQ(copyRows(img, src, true), 1);
    EXPECT_EQ(codes(), Codes{HEX_ECLOBBERED});
    EXPECT_EQ(hex_getByte(img, 0x100), 7);
    hex_free(src);
}

TEST_F(HexData, CopyRowsRefusedByteDoesNotMoveBounds)
{
    hexdata_t *src = hex_new();
    hex_putByte(img, 0x800, 1);
    hex_setPreservedRange(img, 0x10, 0x10, true);
    hex_putByte(src, 0x10, 2);
    EXPECT_EQ(copyRows(img, src, true), 0);
    EXPECT_EQ(codes(), Codes{HEX_EPRESERVED});
    expect_bounds(1, 0x800, 0x800);

    // An empty source merges trivially.
    hex_clear(src);
    EXPECT_EQ(copyRows(img, src, false), 1);
    expect_bounds(1, 0x800, 0x800);
    hex_free(src);
}

TEST_F(HexData, AddressesBeyondTheRowIndexAreRefused)
{
    // They would alias low addresses through the 32-bit row index.
    EXPECT_EQ(hex_putByte(img, HEX_ADDR_LIMIT, 1), 0);
    EXPECT_EQ(hex_putByte(img, HEX_ADDR_LIMIT + 0x10, 1), 0);
    EXPECT_EQ(hex_setPreservedRange(img, 0, HEX_ADDR_LIMIT, true), 0);
    EXPECT_EQ(codes(), Codes(3, HEX_EARG));
    EXPECT_FALSE(hex_hasByte(img, 0x10));
    EXPECT_EQ(hex_getByteCount(img), 0u);

    EXPECT_EQ(hex_putByte(img, HEX_ADDR_LIMIT - 1, 1), 1);
    EXPECT_FALSE(hex_hasByte(img, HEX_ADDR_LIMIT + HEX_ADDR_LIMIT - 1));
    expect_bounds(1, HEX_ADDR_LIMIT - 1, HEX_ADDR_LIMIT - 1);
}

TEST_F(HexData, RecycledRowsComeBackEmpty)
{
    int note;
    for (uint64_t a = 0; a < 0x4000; a++)
        hex_putByteForced(img, a, 0xFF);
    hex_setNoteRange(img, 0, 0x3FFF, &note);
    hex_setPreservedRange(img, 0, 0x3FFF, true);
    hex_clear(img);
    expect_bounds(0, 0, 0);
    hexdata_t *other = hex_new();
    hex_putByte(other, 0x1234, 1);
    hex_putByte(img, 0x2345, 1);
    for (hexdata_t *h : {img, other}) {
        EXPECT_EQ(hex_getByteCount(h), 1u);
        EXPECT_FALSE(hex_hasByte(h, 0x1233));
        EXPECT_FALSE(hex_isPreserved(h, 0x1233));
        EXPECT_EQ(hex_getNote(h, 0x2344), nullptr);
        EXPECT_EQ(hex_findByte(h, 0, 0x3FFF), h == img ? 0x2345u : 0x1234u);
    }
    hex_free(other);
}

TEST_F(HexData, FourMebibyteImageByteByByte)
{
    const uint64_t size = 4u << 20;
    for (uint64_t a = 0; a < size; a++)
        ASSERT_EQ(hex_putByte(img, a, static_cast<uint8_t>(a * 7)), 1);
    expect_bounds(size, 0, size - 1);
    unsigned sum = 0, expected = 0;
    for (uint64_t a = 0; a < size; a++) {
        sum += hex_getByte(img, a);
        expected += static_cast<uint8_t>(a * 7);
    }
    EXPECT_EQ(sum, expected);

    hexdata_t *copy = hex_new();
    EXPECT_EQ(copyRows(copy, img, false), 1);
    EXPECT_EQ(hex_getByteCount(copy), size);
    EXPECT_EQ(hex_getByte(copy, size - 1), static_cast<uint8_t>((size - 1) * 7));
    hex_free(copy);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HexData, SearchesTraceTheirResults)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    db_set_trace_stream(f);
    int note;
    hex_putByte(img, 0x40, 1);
    hex_setNoteRange(img, 0x40, 0x4F, &note);
    hex_findByte(img, 0x41, 0x50);
    hex_findByte(img, 0, 0x50);
    hex_findNoteRange(img, 0x40, 0x4F);
    hex_findNoteRange(img, 0x40, 0x60);
    copyRows(img, img, false);
    db_set_trace_stream(nullptr);
    fclose(f);
    const std::string trace(buf, len);
    free(buf);
    for (const char *text : {"EXIT hex_findByte() -> no byte found", "EXIT hex_findByte() -> 0x40",
                             "EXIT hex_findNoteRange() -> end", "EXIT hex_findNoteRange() -> 0x4F",
                             "ENTER copyRows(", "EXIT copyRows() -> 1", "note = 0x"})
        EXPECT_NE(trace.find(text), std::string::npos) << text << " in\n" << trace;
}

TEST_F(HexData, NullImageIsENull)
{
    uint8_t b = 0;
    EXPECT_EQ(hex_putByte(nullptr, 0, 1), 0);
    EXPECT_EQ(hex_getByte(nullptr, 0), 0);
    EXPECT_EQ(hex_getBytes(nullptr, 0, 1), nullptr);
    EXPECT_EQ(hex_putBytes(img, 0, nullptr, 1), 0u);
    EXPECT_EQ(hex_putBytes(nullptr, 0, &b, 1), 0u);
    EXPECT_EQ(hex_delete(nullptr, 0, 1), 0);
    EXPECT_EQ(hex_getNote(nullptr, 0), nullptr);
    EXPECT_EQ(copyRows(img, nullptr, false), 0);
    EXPECT_EQ(hex_free(nullptr), 0);
    EXPECT_EQ(codes(), Codes(9, HEX_ENULL));
}

} // namespace

namespace {

// Notes set byte by byte, in pieces and over whole rows read back as set,
// whether a row keeps one note for all its addresses or one each.
TEST(HexNotes, RowsOfOneNoteAndOfMixedNotes)
{
    hexdata_t *img = hex_new();
    int a, b;
    for (uint64_t x = 0x100; x <= 0x1FF; x++) // a whole row, one byte at a time
        hex_setNoteRange(img, x, x, &a);
    hex_setNoteRange(img, 0x250, 0x250, &b);  // one byte of another row
    hex_setNoteRange(img, 0x300, 0x3FF, &a);  // a whole row at once
    hex_setNoteRange(img, 0x310, 0x31F, &b);  // then split
    hex_setNoteRange(img, 0x310, 0x31F, &a);  // and joined again
    hex_setNoteRange(img, 0x340, 0x340, nullptr);
    struct {
        uint64_t addr;
        void *note;
    } cases[] = {
        {0xFF, nullptr}, {0x100, &a}, {0x1FF, &a}, {0x24F, nullptr}, {0x250, &b}, {0x251, nullptr},
        {0x300, &a},     {0x318, &a}, {0x340, nullptr}, {0x341, &a}, {0x3FF, &a}, {0x400, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex_getNote(img, c.addr), c.note) << std::hex << c.addr;
    EXPECT_EQ(hex_findNoteRange(img, 0x100, 0x2FF), 0x1FFu);
    EXPECT_EQ(hex_findNoteRange(img, 0x300, 0x3FF), 0x33Fu);
    // A copy of the image carries the same notes.
    hexdata_t *copy = hex_new();
    EXPECT_EQ(hex_putByte(img, 0x341, 1), 1);
    EXPECT_EQ(hex_putByte(img, 0x250, 2), 1);
    EXPECT_EQ(copyRows(copy, img, false), 1);
    EXPECT_EQ(hex_getNote(copy, 0x341), &a);
    EXPECT_EQ(hex_getNote(copy, 0x340), nullptr);
    EXPECT_EQ(hex_getNote(copy, 0x250), &b);
    hex_free(copy);
    hex_free(img);
}

} // namespace
