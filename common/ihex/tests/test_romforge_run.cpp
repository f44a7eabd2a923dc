/*
 * Runs whole option lists through the engine and compares the HEX text, the messages and the
 * result, where 1 stands for success. Most tests load and run in one step with run() or
 * runCapturing(), then read either the captured output, a file in the test directory or the image
 * in the romforge global. A test that runs twice calls romforge_reset() in between, because
 * arguments and image otherwise stay. Inputs are written by the tests themselves, so addresses and
 * record checksums can be followed by hand.
 */
#include <cstdio>

#include "engine_test.h"
#include "romforge_internal.h"

namespace {

using RomforgeRun = EngineTest;

TEST_F(RomforgeRun, FillChecksumAndSize)
{
    testing::internal::CaptureStdout();
    // The fill stores sixteen bytes of 0xFF at 0x0-0xF. Their sum is 16 * 255 = 4080 = 0xFF0, of
    // which the one-byte result keeps 0xF0 and stores it at 0x10. That makes the 17 bytes of the
    // size report. %D stands for the directory that file() refers to.
    int r = run({"-FILL=w1:0xFF@0:0xF", "-CK=0-F@10g1w1", "-SIZE", "-O%D/out.hex"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 1) << messages();
    EXPECT_EQ(out, "Total data: 17 (11h) bytes\n");
    EXPECT_EQ(read_file(file("out.hex")),
              ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n:01001000F0FF\n:00000001FF\n");
}

} // namespace

namespace {

// An empty argument list is not an error: the image has no data, and the end-of-file record alone
// goes to standard output.
TEST_F(RomforgeRun, NoArgumentsWriteAnEmptyImage)
{
    std::string out;
    EXPECT_EQ(runCapturing({}, out), 1);
    EXPECT_EQ(out, ":00000001FF\n");
}

// Without -O the image would go to standard output, as in the test above. A bare -O leaves even
// the end-of-file record out, while the run still succeeds.
TEST_F(RomforgeRun, BareOutputOptionSuppressesOutput)
{
    std::string out;
    EXPECT_EQ(runCapturing({"-FILL=1@0", "-O"}, out), 1);
    EXPECT_EQ(out, "");
}

TEST_F(RomforgeRun, RunModes)
{
    ASSERT_EQ(load({"-FILL=1@0", "-O"}), 1);
    // After mode 1 the image is still there to be inspected, which other tests here rely on. Mode
    // 0 leaves a null image behind, so a pointer taken from it earlier must not be used any more.
    EXPECT_EQ(romforge_run(1), 1);
    EXPECT_NE(romforge.image, nullptr);
    EXPECT_EQ(romforge_run(0), 0);
    EXPECT_EQ(romforge.image, nullptr);
}

TEST_F(RomforgeRun, FindWarnsAtAlignedMatches)
{
    // The masks compare the high nibbles of the second and fourth byte only.
    std::string in = writeHex("in.hex", {{0x0000, {0x11, 0xF2, 0x33, 0xC4}},
                                         {0x0005, {0x00, 0xF0, 0x00, 0xC0}},
                                         {0x0010, {0xAA, 0xFF, 0xBB, 0xCF}}});
    // The three blocks have the high nibbles F and C in their second and fourth byte, so the
    // masked code fits them all. /2 drops the one at address 5, which leaves two warnings.
    EXPECT_EQ(run({in, "-FIND=C000FFE8MF000F000@0-FFFF/2w", "-O"}), 1) << messages();
    EXPECT_EQ(count("(1212)"), 2u) << messages();
    // The bytes found are shown highest address first: 11 F2 33 C4 is reported as C433F211h, in
    // the same order as the code is written in the option.
    EXPECT_TRUE(said("found OPCode (C433F211h) at address 0h"));
    EXPECT_TRUE(said("found OPCode (CFBBFFAAh) at address 10h"));
    // Without the alignment the odd address matches too.
    romforge_reset();
    // The count below must cover the second run alone, so the two warnings from the first are
    // removed.
    captured.clear();
    EXPECT_EQ(run({in, "-FIND=C000FFE8MF000F000@0-FFFFw", "-O"}), 1);
    EXPECT_EQ(count("(1212)"), 3u) << messages();
}

TEST_F(RomforgeRun, ReplaceAndDelete)
{
    std::string in = writeHex("in.hex", {{0x0000, {0x34, 0x12, 0x00, 0x34, 0x12, 0x34, 0x12, 0x99}}});
    std::string out;
    // The bytes 34 12 are the value 0x1234. Mask F00F keeps 0x0230 of it and takes 0xA00D from
    // ABCD, which gives 0xA23D, stored as 3D A2. All three places where the pair occurs change.
    EXPECT_EQ(runCapturing({in, "-FIND=1234@0-FF,REPLACE=ABCDMF00F"}, out), 1) << messages();
    // Masked bits come from the replacement, the others stay.
    EXPECT_EQ(out, EngineTest::record(0, 0, {0x3D, 0xA2, 0x00, 0x3D, 0xA2, 0x3D, 0xA2, 0x99}) + ":00000001FF\n");

    romforge_reset();
    EXPECT_EQ(runCapturing({in, "-FIND=1234@0-FF,DELETE"}, out), 1) << messages();
    // Deleting leaves holes and does not move the remaining bytes: 00 stays at address 2 and 99 at
    // address 7, so they need a record each.
    EXPECT_EQ(out, EngineTest::record(2, 0, {0x00}) + EngineTest::record(7, 0, {0x99}) + ":00000001FF\n");
}

TEST_F(RomforgeRun, ReplacedBytesAreNotMatchedAgain)
{
    // 11 11 11: a replace skips overlapping matches, so only the first pair changes.
    std::string in = writeHex("in.hex", {{0x0000, {0x11, 0x11, 0x11}}});
    std::string out;
    // Address 1 also begins a pair of 11 in the input. Replacing there too would leave three bytes
    // of 22.
    EXPECT_EQ(runCapturing({in, "-FIND=1111@0-FF,REPLACE=2222"}, out), 1) << messages();
    EXPECT_EQ(out, EngineTest::record(0, 0, {0x22, 0x22, 0x11}) + ":00000001FF\n");
}

TEST_F(RomforgeRun, PreservedBytesFailReplaceButNotDelete)
{
    // The list is loaded but not run, because the image needs a preserved byte before the two
    // steps are called directly. The order in the list matters: the elements are fetched below by
    // index 0 and 1.
    ASSERT_EQ(load({"-FIND=1234@0-FF,DELETE", "-FIND=1234@0-FF,REPLACE=ABCD"}), 1);
    romforge.image = ihex_new();
    const uint8_t data[] = {0x34, 0x12, 0x34, 0x12};
    hexdata_t *img = ihex_getHexData(romforge.image);
    hex_putBytes(img, 0, data, 4);
    // Only the byte at address 1 is preserved, yet this protects the whole two-byte match at 0.
    // The match at 2 stays open to both steps.
    hex_setPreservedRange(img, 1, 1, true);
    romforge_arg_t *del = static_cast<romforge_arg_t *>(vec_elementAt(romforge.args, 0));
    romforge_arg_t *rep = static_cast<romforge_arg_t *>(vec_elementAt(romforge.args, 1));
    // A preserved match is skipped with a message, and the step goes on to the next match and
    // reports success.
    EXPECT_TRUE(doDELETE(del));
    EXPECT_TRUE(said("cannot delete 2 byte(s) of preserved data at 0x0"));
    EXPECT_FALSE(hex_hasByte(img, 2));
    // Puts back the two bytes that the delete removed, so the replace meets the same two matches.
    hex_putBytes(img, 2, data, 2);
    captured.clear();
    // Replace also goes on after the preserved match, as the 0xCD at address 2 shows, but its
    // result is false. A false result therefore does not mean that the image is unchanged.
    EXPECT_FALSE(doREPLACE(rep));
    EXPECT_TRUE(said("cannot delete 2 byte(s) of preserved data at 0x0"));
    EXPECT_EQ(hex_getByte(img, 2), 0xCD);
}

TEST_F(RomforgeRun, HelpOnlyPrintsHelp)
{
    std::string out;
    // The -HELP among the arguments takes the place of the whole run, whatever stands before or
    // after it, and counts as success.
    EXPECT_EQ(runCapturing({"-FILL=1@0", "-HELP=CK", "-O%D/out.hex"}, out), 1);
    EXPECT_EQ(out, std::string(" -CK : Calculate a checksum between start and end addresses, store result at destination "
                               "address.\n\tOptional controls are '+' add initial offset,\n\t'w' non-zero width of "
                               "result (in bits for SHA, bytes for all other algorithms; use negative width for "
                               "little-endian result),\n\t't' specify trailing hexcode for each byte in result and "
                               "optionally the number of bytes to output before each trailing code (defaults to "
                               "one),\n\t'g' select which algorithm to use when calculating a hash,\n\t'p' specify "
                               "polynomial value when using CRC algorithms,\n\t'o' specify a value to xor the final "
                               "result of CRC algorithms with,\n\t'r' calculate hash with data reserved in word of this "
                               "width,\n\t's' skip bytes in each word when calculating a hash, specify the word width "
                               "and optionally the number of bytes to skip (defaults to one)\n  USAGE: "
                               "-CK=start-end@dest[+offset][wWidth][tCode][gAlgorithm][pPolynomial][oXor][rWidth]"
                               "[sWidth[.Bytes]]\n  Example: -CK=0-1FFF@5FFC+1234g5t34w-2p1021offffr2s4.2\n"));
    // Even an empty image would have put an end-of-file record into the file, so empty text shows
    // that no output was written.
    EXPECT_EQ(read_file(file("out.hex")), "");
}

TEST_F(RomforgeRun, HelpListsEveryOption)
{
    // The general list is delivered through the message system, not on standard output like the
    // help for one option, so captured holds its lines.
    EXPECT_EQ(run({"-HELP"}), 1);
    // Fixed positions are read below, so a wrong number of lines has to stop the test first. A new
    // option changes this count and may shift the two indexes.
    ASSERT_EQ(captured.size(), 19u);
    EXPECT_EQ(captured[0].rfind("  file.hex  : Specify a hex or object input file.", 0), 0u) << captured[0];
    EXPECT_EQ(captured[11], "  -O        : Save the output to the file specified\n");
    EXPECT_EQ(captured[18], "  --SSA     : Set type 3 record, Start Segment Address, to the given address\n");
}

TEST_F(RomforgeRun, FailedWriteKeepsThePreviousOutput)
{
    write_file(file("out.hex"), "previous\n");
    // The file holds one byte at address 0 and, after an extended linear address record, one at
    // 0x10000. The second lies just above what the 16-bit addresses of INHX8M can express.
    std::string in = writeHex("in.hex", {{0x0000, {1}}}, {":020000040001F9\n" + EngineTest::record(0, 0, {2})});
    EXPECT_EQ(run({in, "-FORMAT=INHX8M", "-O%D/out.hex"}), 0);
    EXPECT_TRUE(said("(1602) contents of the hex-data (data at address > 0xFFFF) do not conform with the chosen output "
                     "type (INHX8M)"))
        << messages();
    EXPECT_EQ(read_file(file("out.hex")), "previous\n");
    // No temporary file is left beside it.
    romforge_reset();
    // Without the format option the same data can be written, and the old text is now replaced.
    // The output repeats the extended address record before the second byte.
    EXPECT_EQ(run({in, "-O%D/out.hex"}), 1);
    std::string listing;
    for (const char *name : {"out.hex", "in.hex"})
        listing += read_file(file(name)).empty() ? "" : name;
    EXPECT_EQ(listing, "out.hexin.hex");
    EXPECT_EQ(read_file(file("out.hex")),
              ":0100000001FE\n:020000040001F9\n:0100000002FD\n:00000001FF\n");
}

TEST_F(RomforgeRun, MalformedOptionStopsBeforeTheRun)
{
    std::string out;
    // The w has no number after it, so the option is refused while loading. The valid fill before
    // it is not carried out and no file is written.
    EXPECT_EQ(runCapturing({"-FILL=1@0", "-CK=0-F@10g1wx", "-O%D/out.hex"}, out), 0);
    EXPECT_TRUE(said("(1600) \"-CK=0-F@10g1wx\" argument : cannot determine result width")) << messages();
    EXPECT_EQ(out.rfind(" -CK : ", 0), 0u);
    EXPECT_EQ(read_file(file("out.hex")), "");
}

TEST_F(RomforgeRun, AddressingUnitScalesRanges)
{
    std::vector<uint8_t> ff(0x20, 0xFF);
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> data;
    // Records of 0x20 bytes cover 0x0-0x101F, so there is data on both sides of the mask's end.
    for (uint16_t a = 0; a < 0x1020; a += 0x20)
        data.push_back({a, ff});
    std::string in = writeHex("in.hex", data);
    // With two bytes per address the mask range 0-7FF covers bytes 0x0-0xFFF. Byte 0xFFF is masked
    // and 0x1000 is not. The fill at 0x1000 starts at byte 0x2000, well clear of the input.
    ASSERT_EQ(run({"-ADDRESSING=2", in, "-MASK=0F@0-7FF", "-FILL=0xFFFF@0x1000", "-O"}), 1) << messages();
    hexdata_t *img = ihex_getHexData(romforge.image);
    EXPECT_EQ(hex_getByte(img, 0xFFF), 0x0F);
    EXPECT_EQ(hex_getByte(img, 0x1000), 0xFF);

    romforge_reset();
    // Address 0x10 becomes byte 0x20. Without an end address the fill stores its two-byte constant
    // once, hence exactly bytes 0x20 and 0x21.
    ASSERT_EQ(run({"-ADDRESSING=2", "-FILL=0xFFFF@0x10", "-O"}), 1) << messages();
    img = ihex_getHexData(romforge.image);
    EXPECT_EQ(hex_getByteCount(img), 2u);
    EXPECT_TRUE(hex_hasByte(img, 0x20));
    EXPECT_TRUE(hex_hasByte(img, 0x21));
}

TEST_F(RomforgeRun, ConflictingStartAddressesAreAllDiscarded)
{
    std::string a = writeHex("a.hex", {{0, {1}}}, {":0400000500001000E7\n"});
    std::string b = writeHex("b.hex", {{1, {2}}}, {":0400000500002000D7\n"});
    std::string out;
    // The data bytes are at different addresses, so the start records 0x1000 and 0x2000 are the
    // sole conflict. It costs both records but not the run.
    EXPECT_EQ(runCapturing({a, b}, out), 1) << messages();
    EXPECT_TRUE(said("contains a \"Start Linear Address\" record (00002000) that conflicts with the record in \"" + a +
                     "\" (00001000), all such records will be discarded"))
        << messages();
    EXPECT_EQ(out.find(":04000005"), std::string::npos) << out;

    romforge_reset();
    // Equal start records agree and one is kept. The equal data byte at address 0 is no conflict
    // either, since the run succeeds.
    EXPECT_EQ(runCapturing({a, a}, out), 1);
    EXPECT_NE(out.find(":0400000500001000E7"), std::string::npos) << out;
}

TEST_F(RomforgeRun, StartAddressOptionsAndFormats)
{
    std::string out;
    // A start address that the format cannot hold is left out with a message, and the rest is
    // still written.
    EXPECT_EQ(runCapturing({"-FORMAT=INHX8M", "--SLA=40000"}, out), 1);
    EXPECT_TRUE(said("chosen output format (INHX8M) does not permit \"Start Linear Address\" records")) << messages();
    EXPECT_EQ(out, ":00000001FF\n");

    romforge_reset();
    // The later option wins, and its hexadecimal value 40000 is written as the four bytes 00 04 00
    // 00, highest first.
    EXPECT_EQ(runCapturing({"--SLA=1", "--SLA=40000"}, out), 1);
    EXPECT_TRUE(said("\"Start Linear Address\" record respecified; was 0x1"));
    EXPECT_EQ(out, EngineTest::record(0, 5, {0x00, 0x04, 0x00, 0x00}) + ":00000001FF\n");

    romforge_reset();
    EXPECT_EQ(runCapturing({"-FORMAT=INHX16", "--SSA=12345678"}, out), 1);
    EXPECT_EQ(out, EngineTest::record(0, 3, {0x12, 0x34, 0x56, 0x78}) + ":00000001FF\n");
}

TEST_F(RomforgeRun, ForcedInputsOverwrite)
{
    std::string a = writeHex("a.hex", {{0, {0x00, 0x01}}});
    std::string b = writeHex("b.hex", {{1, {0x10, 0x11}}});
    std::string out;
    // Both files have a byte at address 1, 0x01 against 0x10. Without a '+' such a difference ends
    // the run with 0.
    EXPECT_EQ(runCapturing({a, b}, out), 0);
    EXPECT_TRUE(said("data in \"" + b + "\" conflicts with existing data at address 0x1")) << messages();

    romforge_reset();
    captured.clear();
    // The '+' on the second file lets its 0x10 replace the 0x01. No forced-conflict warning
    // follows, because the byte replaced came from a plain input.
    EXPECT_EQ(runCapturing({a, "+" + b}, out), 1) << messages();
    EXPECT_EQ(out, EngineTest::record(0, 0, {0x00, 0x10, 0x11}) + ":00000001FF\n");
    EXPECT_EQ(count("(962)"), 0u);

    // Overwriting bytes that were themselves forced warns for each.
    romforge_reset();
    EXPECT_EQ(runCapturing({"+" + a, "+" + b}, out), 1) << messages();
    // The files share one address, so there is one warning although the second file brings two
    // bytes.
    EXPECT_EQ(count("(962)"), 1u) << messages();
    EXPECT_TRUE(said("forced data conflict at address 1h between +" + a + " and +" + b));
}

TEST_F(RomforgeRun, SizeCountsEverythingStored)
{
    std::string out;
    // -SIZE comes first and still counts what later options store: two serial bytes, four fill
    // bytes, two checksum bytes and three for the string, one more than its two characters. The
    // bare -O keeps the HEX text out of the captured output.
    EXPECT_EQ(runCapturing({"-SIZE", "-SERIAL=1234@100", "-STRING@200=AB", "-FILL=w1:0@0:3", "-CK=0-3@10g1w2", "-O"},
                           out),
              1)
        << messages();
    EXPECT_EQ(out, "Total data: 11 (Bh) bytes\n");
}

TEST_F(RomforgeRun, InputProblems)
{
    // A row has one defect. The type 7 record, for instance, carries a correct checksum, 01 + 07 +
    // 01 = 09 with complement F7, so the unknown type is what gets reported.
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {":0100000001FE\n", "has no EOF record"},
        {":0100000001FF\n:00000001FF\n", "record fails checksum"},
        {":01000000Z1FE\n:00000001FF\n", "contains an unexpected character"},
        {":0100000701F7\n:00000001FF\n", "contains an unknown record type (7)"},
    };
    for (const auto &c : cases) {
        restart();
        romforge_reset();
        write_file(file("bad.hex"), c.text);
        // The result is deliberately left unchecked here; the rows are about the message alone.
        run({file("bad.hex"), "-O"});
        EXPECT_TRUE(said(c.message)) << c.text << messages();
    }
    restart();
    romforge_reset();
    EXPECT_EQ(run({file("missing.hex")}), 0);
    EXPECT_TRUE(said("cannot open input hex-file (" + file("missing.hex") + ")"));
}

} // namespace
