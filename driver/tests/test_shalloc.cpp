// Software stacks and the heap shared out of the free banked RAM.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "chipinfo.h"
#include "device_fixture.h"
#include "interrupts.h"
#include "main.h"
#include "metadata.h"
#include "options.h"
#include "scratch.h"
#include "shalloc.h"
#include "state.h"

namespace {

// Checks how shalloc_compute divides a list of free RAM ranges among three software stacks and the
// heap. The fixture resets the modules, captures alerts, writes a one-device devices.ini and
// selects software stacks. A test then states through program which interrupt levels and whether a
// heap are in use, sets the size options, calls shalloc_compute and reads back sizes, ranges and
// messages. Settings must be in place before the compute call.
std::vector<std::string> shalloc_messages;
int shalloc_capture(const char *line)
{
    shalloc_messages.push_back(line);
    return 0;
}

class Shalloc : public testing::Test {
protected:
    void SetUp() override
    {
        main_reset();
        options_reset();
        shalloc_reset();
        chipinfo_reset();
        alert_reset();
        shalloc_messages.clear();
        set_alert_output(shalloc_capture);
        options_setDefaults(true); // C99: a heap is possible
        FILE *f = fopen((dir / "devices.ini").c_str(), "w");
        fputs(zep18_section("ZEP18T1").c_str(), f);
        fclose(f);
        co.device = chipinfo_get((dir / "devices.ini").c_str(), "ZEP18T1");
        ov.stack = 4; // software
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        alert_reset();
        main_reset();
        options_reset();
        shalloc_reset();
        chipinfo_reset();
    }
    void program(uint64_t interrupts, bool heap)
    {
        // Bit n of the interrupts value puts stack n in use: 0x4 means stack 2, the high-priority
        // one, and 0x6 means stacks 1 and 2. Stack 0 needs no bit.
        md_setAttribute(main_metadata(), "any_interrupts___", interrupts);
        md_setAttribute(main_metadata(), "any_heap___", heap ? 1 : 0);
    }
    bool said(const char *text) const
    {
        for (const std::string &m : shalloc_messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
    ScratchDir dir;
};

TEST_F(Shalloc, SizesFromTheOptionAndTheLevelsInUse)
{
    program(0x4, true); // high priority code only
    // Items go to stacks 0, 1 and 2 in order. Here auto falls on stack 1, which is not in use, and
    // draws no warning; stack 2 has no item and is sized automatically.
    ov.stackSizes = "20:auto";
    shalloc_compute({{0x100, 0x1FF}});
    EXPECT_EQ(shalloc_stackType(0), SHALLOC_SPECIFIED);
    EXPECT_EQ(shalloc_stackSize(0), 20u);
    EXPECT_EQ(shalloc_stackType(1), SHALLOC_NOT_USED);
    EXPECT_EQ(shalloc_stackType(2), SHALLOC_AUTO_SIZE);
    EXPECT_EQ(shalloc_heapType(), SHALLOC_AUTO_SIZE);
    // The 236 bytes left are shared by the high-priority stack and the heap.
    EXPECT_EQ(shalloc_stackSize(2), 118u);
    EXPECT_EQ(shalloc_heapSize(), 118u);
    EXPECT_EQ(shalloc_stackRange(0).lo, 0x100u);
    // This range covers both stacks together, 0x100 to 0x189, and not stack 0 alone. The heap's
    // 118 bytes follow, up to 0x1FF.
    EXPECT_EQ(shalloc_stackRange(0).hi, 0x100u + 20 + 118 - 1);
    EXPECT_EQ(shalloc_heapRange(1).hi, 0x1FFu);
    EXPECT_TRUE(shalloc_messages.empty()) << shalloc_messages[0];
}

TEST_F(Shalloc, WarningsOfTheEdgeCases)
{
    // Bytes that do not divide evenly go to stack 0: 100 bytes for three stacks give 34, 33 and
    // 33, and 29 bytes for two stacks and the heap give 11, 9 and 9. When the sizes asked for
    // exceed the room, as 60 + 60 does in 100 bytes, they are given up for such sharing. An
    // unrecognized size also falls back to automatic, so "x" gives stack 0 the whole 256 bytes.
    struct {
        uint64_t interrupts;
        bool heap;
        const char *sizes, *heapArg;
        std::vector<shalloc_range_t> free;
        const char *message;
        uint32_t s0, s1, s2, heapSize;
    } cases[] = {
        {0x6, false, "20:30:40:50", "", {{0x100, 0x1FF}}, "(1456) too many stack size specifiers", 20, 30, 40, 0},
        {0x6, false, "60:60", "", {{0x100, 0x163}},
         "(1526) total software stack(s) and memory heap size specified (120 bytes) is greater than available (100 "
         "bytes)",
         34, 33, 33, 0},
        {0x4, true, "", "", {{0x100, 0x11C}},
         "(1527) auto-sized software stack(s) and/or memory heap will share in 29 byte(s) of memory", 11, 0, 9, 9},
        {0x0, false, "10:20", "", {{0x100, 0x1FF}},
         "(1453) stack size specified for non-existent or unused low priority software stack", 10, 0, 0, 0},
        {0x0, false, "x", "", {{0x100, 0x1FF}}, "(1455) unrecognized stack size \"x\" in \"x\"", 256, 0, 0, 0},
        {0x0, true, "", "lots", {{0x100, 0x1FF}}, "(1524) unrecognized heap size \"lots\"", 128, 0, 0, 128},
        {0x0, false, "", "", {}, "(1528) no memory can be allocated", 0, 0, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.message);
        main_reset();
        options_reset();
        options_setDefaults(true);
        co.device = chipinfo_get((dir / "devices.ini").c_str(), "ZEP18T1");
        // Set again as in SetUp, because options_reset comes before it in this loop.
        ov.stack = 4;
        shalloc_messages.clear();
        // main_reset above freed the previous device.
        program(c.interrupts, c.heap);
        ov.stackSizes = c.sizes;
        ov.heap = c.heapArg;
        shalloc_compute(c.free);
        EXPECT_TRUE(said(c.message)) << (shalloc_messages.empty() ? "no message" : shalloc_messages[0]);
        EXPECT_EQ(shalloc_stackSize(0), c.s0);
        EXPECT_EQ(shalloc_stackSize(1), c.s1);
        EXPECT_EQ(shalloc_stackSize(2), c.s2);
        EXPECT_EQ(shalloc_heapSize(), c.heapSize);
    }
}

TEST_F(Shalloc, NoLinkerSupportOrNoHeapStandard)
{
    program(0, true);
    ov.runtime &= ~0x800u; // -clink
    shalloc_compute({{0x100, 0x1FF}});
    EXPECT_FALSE(shalloc_stacksUsed());
    EXPECT_FALSE(shalloc_heapUsed());
    EXPECT_TRUE(shalloc_messages.empty()) << shalloc_messages[0]; // nothing was asked for

    // The same situation now draws a message, because a size was asked for.
    ov.stackSizes = "20";
    shalloc_compute({{0x100, 0x1FF}});
    EXPECT_TRUE(said("(1528)"));

    shalloc_messages.clear();
    options_reset();
    options_setDefaults(false); // C90
    ov.heap = "auto";
    shalloc_compute({{0x100, 0x1FF}});
    EXPECT_TRUE(said("(1525) selected language standard or device does not support a memory heap"));
    EXPECT_FALSE(shalloc_heapUsed());
}

TEST_F(Shalloc, LargestChunkLessTheRamInUse)
{
    program(0, false);
    shalloc_setRamUsed({{0x180, 0x1FF}});
    // The range at 0x180 is as large as the one at 0x100, 128 bytes, but wholly in use, and the
    // one at 0x300 has just 64. Stack 0, the sole claimant, gets the whole chosen range.
    shalloc_compute({{0x300, 0x33F}, {0x100, 0x17F}, {0x180, 0x1FF}});
    EXPECT_EQ(shalloc_region().lo, 0x100u);
    EXPECT_EQ(shalloc_region().hi, 0x17Fu);
    EXPECT_EQ(shalloc_stackSize(0), 0x80u);
}

} // namespace
