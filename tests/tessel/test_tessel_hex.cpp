// HEX and S-records through the installed tessel, checked against the
// independent reader of common/ihex.
#include <gtest/gtest.h>

#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ihex.h"
#include "program_run.h"
#include "scratch.h"

namespace {

// Converts images with tessel in a scratch directory and judges them by their bytes, not their
// text. writeImage() produces an input, run() converts it, and image() loads a HEX file into a map
// from address to byte that can be compared with another. The failing runs cover a bad input line,
// an output that would land on its input and a write cut off by a file size limit. They expect
// status 1, and exists() or listing() then shows that no output was left behind.
class TesselHex : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/tessel";

    // A fileLimit of 0 runs without a limit. Another value caps the size of the files the program
    // may write, which provokes a write error without filling a disk.
    Outcome run(std::vector<std::string> args, rlim_t fileLimit = 0)
    {
        args.insert(args.begin(), {"--code-spaces=1", "--data-spaces=2"});
        return run_program(program, std::move(args), s_.path(), "", fileLimit);
    }
    std::string path(const std::string &name) { return s_ / name; }
    bool exists(const std::string &name) { return access(path(name).c_str(), F_OK) == 0; }
    // The order of readdir() is unspecified, so the names are sorted to compare with a fixed list.
    // Names that start with a dot are skipped, which covers "." and "..".
    std::vector<std::string> listing()
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(s_.path().c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every defined byte of a HEX file, read by common/ihex.
    std::map<uint64_t, uint8_t> image(const std::string &name)
    {
        std::map<uint64_t, uint8_t> bytes;
        FILE *f = fopen(path(name).c_str(), "r");
        // EXPECT and an early return are used because ASSERT does not compile in a function that
        // returns a value.
        EXPECT_NE(f, nullptr) << name;
        if (!f)
            return bytes;
        ihex_t *ih = ihex_new();
        EXPECT_TRUE(ihex_read(ih, f)) << name;
        fclose(f);
        const hexdata_t *img = ihex_getHexData(ih);
        // An empty image has no lowest or highest address to loop between, so the count is tested
        // first. The highest address is inclusive, and gaps between runs are left out of the map.
        if (hex_getByteCount(img))
            for (uint64_t a = hex_getLoAddr(img); a <= hex_getHiAddr(img); a++)
                if (hex_hasByte(img, a))
                    bytes[a] = hex_getByte(img, a);
        ihex_free(ih);
        return bytes;
    }
    // A HEX file written by common/ihex: 32-byte records and a start address.
    void writeImage(const std::string &name, const std::vector<std::pair<uint64_t, uint32_t>> &runs)
    {
        ihex_t *ih = ihex_new();
        ihex_setMaxRecordLength(ih, 32);
        // The value of a byte depends on its address, so a shifted block shows up as a difference.
        // Address 0x100 gives 256 * 13 / 8 = 416, cut to 0xA0.
        for (auto [at, len] : runs)
            for (uint32_t i = 0; i < len; i++)
                ihex_putByte(ih, at + i, uint8_t((at + i) * 13 >> 3));
        ihex_setStartLinear(ih, 0x1234);
        FILE *f = fopen(path(name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(ihex_write(ih, f, IHEX_INHX32));
        fclose(f);
        ihex_free(ih);
    }

    ScratchDir s_;
};

TEST_F(TesselHex, RoundTripThroughSRecords)
{
    // The runs pick out edges of the formats. 0x1FFF0 plus 0x20 crosses a 64K boundary, 0x41 bytes
    // make two full 32-byte records and one of a single byte, and 0x1000000 needs more than 24
    // address bits, so the S-records need their four-byte address form.
    writeImage("prog.hex", {{0x0, 0x100}, {0x1FFF0, 0x20}, {0x123400, 0x41}, {0x1000000, 3}});
    Outcome a = run({"prog.hex", "-os19", "prog.s19"});
    ASSERT_EQ(a.status, 0) << a.err;
    Outcome b = run({"prog.s19", "-oihex", "back.hex"});
    ASSERT_EQ(b.status, 0) << b.err;
    std::map<uint64_t, uint8_t> want = image("prog.hex"), got = image("back.hex");
    // The total, 356 bytes, is checked on its own so that two empty maps cannot pass as equal.
    EXPECT_EQ(want.size(), 0x100u + 0x20 + 0x41 + 3);
    EXPECT_EQ(got, want);
}

// A line that ends the reading fails the run with an error, and the run
// leaves no output: a conversion of part of the input is no conversion.
TEST_F(TesselHex, BadLineFailsTheRunWithoutOutput)
{
    // Good records stand before and after the bad line, so a converter that merely stopped or
    // skipped would still have data to write.
    write_file(path("bad.hex"), ":0100000011EE\n:0100010022DC\nnot a record\n:0100020033CA\n:00000001FF\n");
    Outcome r = run({"bad.hex", "-oihex", "out.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(635) invalid HEX file \"bad.hex\" on line 3"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("out.hex"));

    // The second record should end in DC; DD makes its sum wrong by one.
    write_file(path("sum.hex"), ":0100000011EE\n:0100010022DD\n:00000001FF\n");
    r = run({"sum.hex", "-oihex", "out2.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(636) checksum error in Intel HEX file \"sum.hex\" on line 2"), std::string::npos)
        << r.err;
    EXPECT_FALSE(exists("out2.hex"));
}

TEST_F(TesselHex, ConversionOntoTheInputIsRefused)
{
    writeImage("prog.hex", {{0x100, 0x10}});
    const std::string before = read_file(path("prog.hex"));
    // With no output name given, the name comes from the input. S-records also take the extension
    // .hex, so the output would be prog.hex itself.
    Outcome r = run({"prog.hex", "-os19"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(378) can't create output file \"prog.hex\""), std::string::npos) << r.err;
    EXPECT_EQ(read_file(path("prog.hex")), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"prog.hex"});
}

TEST_F(TesselHex, RefusedWriteLeavesNoFile)
{
    writeImage("prog.hex", {{0x0, 0x4000}});
    // Each of the 16384 bytes takes two characters in an S-record, so the text far exceeds the
    // limit of 4096 and the write fails partway.
    Outcome r = run({"prog.hex", "-os19", "out"}, 4096);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(413) write error on \"out.hex\""), std::string::npos) << r.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"prog.hex"});
}

TEST_F(TesselHex, RefusedElfWriteLeavesNoFile)
{
    writeImage("prog.hex", {{0x0, 0x4000}});
    // The ELF file holds the 16384 bytes themselves, which is also above the limit.
    Outcome r = run({"prog.hex", "-oelf", "out"}, 4096);
    EXPECT_EQ(r.status, 1);
    // The pattern stops after "out", so the rest of the file name in the message is left open.
    EXPECT_NE(r.err.find("(413) write error on \"out"), std::string::npos) << r.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"prog.hex"});
    // Without the limit the same run writes the image.
    r = run({"prog.hex", "-oelf", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(), (std::vector<std::string>{"out.elf", "prog.hex"}));
}

} // namespace
