// The older engine behind --legacy, run through the installed romforge.
#include "romforge_run.h"

namespace {

// Runs romforge with --legacy as a child process and compares its exit status, messages and output
// files with literal expectations. A test puts its inputs in the fixture's scratch directory,
// passes options through forge(), or through run() when it needs other arguments, standard input
// or a size limit, and then reads back out.hex. Most of the checks are tables of cases walked by a
// loop. The runs within one test share that directory, so out.hex holds whatever the last
// successful run left there, and some tests seed it with known text to show that a failing run
// does not touch it.
class Legacy : public RomforgeRun {
protected:
    // The HEX text written to out.hex by the options.
    Outcome forge(std::vector<std::string> args)
    {
        // The vector is taken by value, so the caller's list stays as it was and loops can still
        // label failures with c.args[0].
        args.insert(args.begin(), {"--legacy", "-Oout.hex"});
        return run(args);
    }
    // "123456789" at address 0, a common check input for CRCs.
    void putCheckInput()
    {
        // The nine characters are the bytes 31h to 39h at addresses 0 to 8, which is why the CRC
        // cases use the range 0-8.
        put("check.hex", datarec(0, {'1', '2', '3', '4', '5', '6', '7', '8', '9'}) + endrec);
    }
};

TEST_F(Legacy, RepeatedFillPattern)
{
    // The end address is inclusive: 0:5 is six bytes, so the three values are laid down exactly
    // twice.
    Outcome r = run({"--legacy", "-FILL=w1:1,2,3@0:5", "-Oout.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("out.hex"), ":06000000010203010203EE\n:00000001FF\n");
    // --LEGACY anywhere selects the engine; the other arguments keep order.
    r = run({"-Oout.hex", "-FILL=w1:4@0:1", "--LEGACY", "-FILL=w1:5@0:3"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The first fill takes addresses 0 and 1; the second covers 0 to 3 but lands only on 2 and 3,
    // because a fill leaves occupied bytes alone. Swapped fills would give four 5s.
    EXPECT_EQ(file("out.hex"), datarec(0, {4, 4, 5, 5}) + endrec);
}

TEST_F(Legacy, StoredBytes)
{
    // How some of the bytes come about: the t7F suffix follows every character with 7Fh, the
    // closing zero included. STRPACK joins A and B as 41h << 7 | 42h = 20C2h, stored low byte
    // first as C2 20; C is left alone in its word, 43h << 7 = 2180h, giving 80 21. A fill without
    // a width uses two-byte units, so 0xFF becomes FF 00, and += steps once per unit. SERIAL keeps
    // the digits in the order written, 12 34. A mask is ANDed in: 77h & F0h = 70h at address 1
    // only.
    struct {
        std::vector<std::string> args;
        // Data records only; the loop appends the end record and compares the whole file, so stray
        // records fail the case too.
        std::string hex;
    } cases[] = {
        {{"-STRING@200t7F=AB"}, ":06020000417F427F007FF8\n"},
        {{"-STRING@200=AB"}, datarec(0x200, {0x41, 0x42, 0})},
        // 14-bit words, first character in the upper seven bits.
        {{"-STRPACK@10=ABC"}, datarec(0x10, {0xC2, 0x20, 0x80, 0x21})},
        {{"-FILL=0xFF@0:3"}, datarec(0, {0xFF, 0, 0xFF, 0})},
        {{"-FILL=0+=1@0:3"}, datarec(0, {0, 0, 1, 0})},
        {{"-FILL=w8:0x12345678@0:7"}, datarec(0, {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0})},
        {{"-SERIAL=1234@100r2"}, datarec(0x100, {0x12, 0x34, 0x12, 0x34})},
        {{"-SERIAL=1234+1@100r2"}, datarec(0x100, {0x12, 0x34, 0x12, 0x35})},
        // Word addressing doubles every address given.
        {{"-ADDRESSING=2", "-FILL=w1:9@1:1"}, datarec(2, {9, 9})},
        {{"-FILL=w1:0xAA@0:0xF", "-BREAK=8"},
         datarec(0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}) +
             datarec(8, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA})},
        {{"-FILL=w1:7@0:2", "-MASK=0F@1-1"}, datarec(0, {7, 7, 7})},
        {{"-FILL=w1:0x77@0:2", "-MASK=F0@1-1"}, datarec(0, {0x77, 0x70, 0x77})},
        {{"-FILL=w1:1@0:0", "--SLA=8000"}, datarec(0, {1}) + ":040000050000800077\n"},
    };
    for (const auto &c : cases) {
        Outcome r = forge(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
        EXPECT_EQ(file("out.hex"), c.hex + endrec) << c.args[0];
    }
}

TEST_F(Legacy, Checksums)
{
    // Only the cases that name check.hex read this file; the others build their data with a fill.
    putCheckInput();
    struct {
        std::vector<std::string> args;
        // Empty means that the loop checks only the status. A positive width stores the high byte
        // first: 256 ones add up to 0100h, which is 01 00 with w2 and 00 01 with w-2.
        std::string hex;
    } cases[] = {
        {{"-FILL=w1:1@0:0xFF", "-CK=0-FF@100w2"}, datarec(0x100, {1, 0})},
        {{"-FILL=w1:1@0:0xFF", "-CK=0-FF@100w-2"}, datarec(0x100, {0, 1})},
        // CRC-16 with polynomial 1021h, and the reflected CRC-16 of 8005h.
        {{"check.hex", "-CK=0-8@10g5w2p1021"}, datarec(0x10, {0x31, 0xC3})},
        {{"check.hex", "-CK=0-8@10g-5w2p8005"}, datarec(0x10, {0xBB, 0x3D})},
        // Reflected CRC-32 from all ones, without the final inversion.
        {{"check.hex", "-CK=0-8@10+FFFFFFFFg-5w4p04C11DB7"}, datarec(0x10, {0x34, 0x0B, 0xC6, 0xD9})},
        // A checksum over another one's result waits for it.
        {{"-FILL=w1:1@0:0x1F", "-CK=10-1F@20w1", "-CK=0-F@10w1"}, ""},
    };
    for (const auto &c : cases) {
        Outcome r = forge(c.args);
        EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
        if (!c.hex.empty()) {
            // A search and not an equality, since the output also holds the bytes that were
            // summed.
            EXPECT_NE(file("out.hex").find(c.hex), std::string::npos) << c.args[1] << "\n" << file("out.hex");
        }
    }
    // This reads what the last case of the table left in out.hex, so the chained case has to stay
    // last.
    std::string chained = file("out.hex");
    // Sixteen ones give 10h, which replaces the fill byte at address 10h.
    EXPECT_NE(chained.find(datarec(0, std::vector<unsigned>(16, 1)) + datarec(0x10, {0x10, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                                     1, 1, 1, 1, 1, 1})),
              std::string::npos)
        << chained;
    // The range 10-1F now holds 10h and fifteen ones, 1Fh in total. Had the options been worked
    // through in the order given, the old fill byte would have been summed and the result would be
    // 10h.
    EXPECT_NE(chained.find(datarec(0x20, {0x1F})), std::string::npos) << chained;

    // SHA-256 of "abc", stored in digest order.
    put("abc.hex", datarec(0, {'a', 'b', 'c'}) + endrec);
    Outcome r = forge({"abc.hex", "-CK=0-2@10g10w256"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The record holds the first 16 of the 32 digest bytes; the text stops before its checksum,
    // and the second half is not compared.
    EXPECT_NE(file("out.hex").find(":10001000BA7816BF8F01CFEA414140DE5DAE2223"), std::string::npos) << file("out.hex");

    // The same CRC request as in the table but without the p part, which has to be reported rather
    // than computed with a zero polynomial.
    r = forge({"check.hex", "-CK=0-8@10g5w2"});
    EXPECT_NE(r.err.find("(2060) CRC polynomial unspecified or set to 0"), std::string::npos) << r.err;
}

TEST_F(Legacy, UnresolvableChecksums)
{
    // In the first set each checksum is stored inside the range of the other, so neither can go
    // first; in the second the result at address 5 lies within its own range 0-F.
    for (std::vector<std::string> args : {std::vector<std::string>{"-CK=0-F@10w1", "-CK=10-1F@0w1"},
                                          std::vector<std::string>{"-CK=0-F@5w1"}}) {
        // The fill gives every address in both ranges a value, so the checksum results are the
        // only undetermined bytes.
        args.insert(args.begin(), "-FILL=w1:1@0:0x1F");
        put("out.hex", "before\n");
        Outcome r = forge(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(945) checksum range (0h to Fh) contained an indeterminate value"), std::string::npos)
            << r.err;
        EXPECT_EQ(file("out.hex"), "before\n");
    }
}

TEST_F(Legacy, FindReplaceDelete)
{
    // The pair 12 34 occurs at addresses 0 and 4, with 34 12 at 3 as a near miss in the wrong
    // order.
    put("in.hex", datarec(0, {0x12, 0x34, 0x56, 0x34, 0x12, 0x34}) + endrec);
    struct {
        std::vector<std::string> args;
        std::string hex;
        // Number of (1212) messages expected; only the cases with the w suffix ask for them. With
        // 0034M00FF and /2 the pairs at 0, 2 and 4 all end in 34h, hence 3. Starting at 1 instead
        // leaves out the pair at 0, so the last case changes only the bytes at 2 and 4.
        int warnings;
    } cases[] = {
        {{"-FIND=1234@0-5w"}, datarec(0, {0x12, 0x34, 0x56, 0x34, 0x12, 0x34}), 2},
        {{"-FIND=1234@0-5,REPLACE=ABCD"}, datarec(0, {0xAB, 0xCD, 0x56, 0x34, 0xAB, 0xCD}), 0},
        {{"-FIND=1234@0-5,DELETE"}, datarec(2, {0x56, 0x34}), 0},
        // Only the masked bits must match; the replace mask keeps the rest.
        {{"-FIND=0034M00FF@0-5/2w"}, datarec(0, {0x12, 0x34, 0x56, 0x34, 0x12, 0x34}), 3},
        {{"-FIND=0034M00FF@1-5,REPLACE=9900MFF00"}, datarec(0, {0x12, 0x34, 0x99, 0x34, 0x99, 0x34}), 0},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "in.hex");
        Outcome r = forge(args);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
        EXPECT_EQ(file("out.hex"), c.hex + endrec) << c.args[0];
        int n = 0;
        // The search position is assigned in the condition, and p++ steps past the match just
        // counted; without it the loop would find the same one forever.
        for (size_t p = 0; (p = r.err.find("(1212) found ", p)) != std::string::npos; p++)
            n++;
        EXPECT_EQ(n, c.warnings) << c.args[0] << r.err;
    }
    // The text after t is the name shown in the message. The second match, at 4, is the one looked
    // for.
    Outcome r = forge({"in.hex", "-FIND=1234@0-5wtCALL"});
    EXPECT_NE(r.err.find("found CALL (1234h) at address 4h"), std::string::npos) << r.err;
}

TEST_F(Legacy, OverlappingInputs)
{
    put("a.hex", datarec(0, {0x11}) + endrec);
    put("b.hex", datarec(0, {0x11}) + endrec);
    put("c.hex", datarec(0, {0x22}) + endrec);
    // Both files put 11h at address 0; equal bytes do not count as a conflict.
    Outcome r = forge({"a.hex", "b.hex"});
    EXPECT_EQ(r.status, 0) << r.err;

    r = forge({"a.hex", "c.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(944) data conflict at address 0h between a.hex and c.hex"), std::string::npos) << r.err;

    // A leading + lets a file win whatever its position. When both files have it, the later one
    // wins and the clash is reported as a warning, with status still 0.
    struct {
        std::vector<std::string> args;
        unsigned byte;
        bool warned;
    } cases[] = {
        {{"a.hex", "+c.hex"}, 0x22, false},
        {{"+a.hex", "c.hex"}, 0x11, false},
        {{"+a.hex", "+c.hex"}, 0x22, true},
    };
    for (const auto &c : cases) {
        r = forge(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << c.args[1] << r.err;
        EXPECT_EQ(file("out.hex"), datarec(0, {c.byte}) + endrec) << c.args[0] << c.args[1];
        EXPECT_EQ(r.err.find("(962) forced data conflict") != std::string::npos, c.warned) << r.err;
    }
}

TEST_F(Legacy, InputRangesOffsetsAndFormats)
{
    // The type 4 record sets the upper address half to 1, so the byte 5 lies at 10000h, just
    // beyond 16-bit addressing.
    put("in.hex", datarec(0, {1, 2, 3, 4}) + hexrec(4, 0, {0, 1}) + datarec(0, {5}) + endrec);
    // r1-2 keeps the bytes 2 and 3 from addresses 1 and 2, and s10 moves them up by 10h to 11h;
    // the byte at 10000h is outside the range and drops out.
    Outcome r = forge({"r1-2s10,in.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("out.hex"), datarec(0x11, {2, 3}) + endrec);

    r = forge({"in.hex"});
    EXPECT_EQ(file("out.hex"), datarec(0, {1, 2, 3, 4}) + hexrec(4, 0, {0, 1}) + datarec(0, {5}) + endrec);
    // INHX8M ends at the first record above FFFFh; INHX032 starts with an
    // address record.
    r = forge({"in.hex", "-FORMAT=INHX8M"});
    EXPECT_EQ(file("out.hex"), datarec(0, {1, 2, 3, 4}) + endrec);
    // The ,2 limits data records to two bytes, so the first four bytes come out as two records.
    r = forge({"in.hex", "-FORMAT=INHX032,2"});
    EXPECT_EQ(file("out.hex"), hexrec(4, 0, {0, 0}) + datarec(0, {1, 2}) + datarec(2, {3, 4}) +
                                   hexrec(4, 0, {0, 1}) + datarec(0, {5}) + endrec);
    r = forge({"in.hex", "-FORMAT=INHX99"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(1202) unknown format requested in -FORMAT: INHX99"), std::string::npos) << r.err;

    // A bad checksum warns; a missing end record warns; a bad digit ends it.
    put("bad.hex", ":0100000001FF\n");
    // The sum of 01 and 01 calls for a checksum of FE, not FF, and there is no end record. Both
    // are only warnings, so the status stays 0.
    r = forge({"bad.hex"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("(636) checksum error in Intel HEX file \"bad.hex\" on line 1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(966)"), std::string::npos) << r.err;
    put("bad.hex", ":01000000G1FF\n");
    r = forge({"bad.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(942)"), std::string::npos) << r.err;
    put("bad.hex", hexrec(2, 0, {0x10, 0}) + endrec);
    // hexrec() gives the type 02 record a correct checksum, so the type is the only thing left to
    // object to.
    r = forge({"bad.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(960) unsupported record type 02 on line 1"), std::string::npos) << r.err;
}

// Bad values end the run with a numbered message, status 1 and no output.
TEST_F(Legacy, BadOptions)
{
    struct {
        std::string arg;
        // Matched anywhere in the error text; where only the number is given, the wording is left
        // open.
        std::string message;
    } cases[] = {
        {"-FILL=1", "(941) bad \"-FILL\" assignment; USAGE: -FILL=[wN:]fill_expr[@address:[end_address]]"},
        {"-FILL=w1:5@9:3", "(951)"},
        {"-FILL=w1:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33@0",
         "(1204) -FILL value must be between 1 and 32 bytes long"},
        {"-FILL=w1:099@0", "(941)"},
        {"-FILL=w1:5000000000@0", "(2032) romforge option value limited to 32 bits in size"},
        {"-FIND=123456789A@0-F", "(1204) -FIND value must be between 1 and 4 bytes long"},
        {"-FIND=1234MFF@0-F", "(1201)"},
        {"-FIND=12@0-F/0", "(1245) value greater than zero required for -FIND /align"},
        {"-SERIAL=0012345678@0", "(956)"},
        {"-SERIAL=12,34@0", "(941)"},
        {"-CK=0-F@10w5", "(948)"},
        {"-CK=F-0@10", "(949)"},
        {"-CK=0-F@10g6", "(1240) unknown checksum algorithm type (6)"},
        {"-CK=0-F@10r3", "(2062)"},
        {"-CK=1-F@10r2", "(2063)"},
        {"-CK=0-F@10s1", "(2074)"},
        {"-CK=0-F@10w3t55.2", "(2079)"},
        {"-ADDRESSING=5", "(928)"},
        {"-HELP=NOTHING", "(953) unknown -HELP sub-option: NOTHING"},
        {"-NOSUCH", "(168) unknown option \"-NOSUCH\""},
        {"-Wx", "(168) unknown option \"-Wx\""},
        {"--emax", "(1600) \"--emax\" argument : malformed option"},
        {"missing.hex", "(141)"},
    };
    for (const auto &c : cases) {
        put("out.hex", "before\n");
        // The valid fill comes first, so there is data to write and the unchanged out.hex shows
        // that the bad option stopped it. It also covers 0-F, the addresses that the -CK cases
        // refer to.
        Outcome r = forge({"-FILL=w1:1@0:0xF", c.arg});
        EXPECT_EQ(r.status, 1) << c.arg;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arg << "\n" << r.err;
        EXPECT_EQ(file("out.hex"), "before\n") << c.arg;
    }
    Outcome r = forge({"-FILL=w1:1@0:0", "-CK=0-0@10", "-CK=0-0@11", "-CK=0-0@12", "-CK=0-0@13"});
    EXPECT_NE(r.err.find("(1198) too many -CK specifications; 3 maximum"), std::string::npos) << r.err;
    // None of these files exists, yet the message expected is the one about their number, not one
    // about a missing file.
    r = forge({"1.hex", "2.hex", "3.hex", "4.hex", "5.hex", "6.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(958) too many input files specified; 5 file maximum"), std::string::npos) << r.err;
}

TEST_F(Legacy, FailedWriteKeepsThePreviousOutput)
{
    std::string previous = datarec(0, {1}) + endrec;
    put("out.hex", previous);
    // Far more than the file-size limit of the child.
    Outcome r = run({"--legacy", "-FILL=w1:0xFF@0:0xFFF", "-Oout.hex"}, "", 512);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(413) write error on \"out.hex\""), std::string::npos) << r.err;
    EXPECT_EQ(file("out.hex"), previous);
    // out.hex alone in the directory shows that no partial or temporary file stays behind after
    // the failure.
    EXPECT_EQ(listing(), std::vector<std::string>{"out.hex"});

    r = run({"--legacy", "-FILL=w1:1@0:0", "-Ono/such/dir/out.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(378) can't create temporary output file"), std::string::npos) << r.err;
}

TEST_F(Legacy, ArgumentsFromStandardInputAndHelp)
{
    // With --legacy as the sole argument, the options are taken from standard input.
    Outcome r = run({"--legacy"}, "-FILL=w1:3@0:1 -Oout.hex\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("out.hex"), datarec(0, {3, 3}) + endrec);

    r = run({"--legacy", "-HELP=FILL"});
    EXPECT_EQ(r.status, 0);
    // 30 is the length of the expected text, so this compares the start of the output exactly.
    EXPECT_EQ(r.out.substr(0, 30), " -FILL : Fill unused locations");
    EXPECT_NE(r.out.find("  USAGE: -FILL=[wN:]fill_expr[@address:[end_address]]\n"), std::string::npos);
    r = run({"--legacy", "-HELP=+"});
    EXPECT_NE(r.out.find("  USAGE: [r[start]-[end]][sOffset],file.hex\n  Example: r0-1FFs1F00,file.hex\n"),
              std::string::npos)
        << r.out;
    r = run({"--legacy", "-HELP"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  -CK       : "), std::string::npos) << r.out;
    // The full help uses both channels: the option list goes to standard output, this heading to
    // standard error.
    EXPECT_NE(r.err.find("available command-line options:"), std::string::npos) << r.err;
    r = run({"--legacy", "--ver"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Version:\t3.00"), std::string::npos) << r.out;
}

TEST_F(Legacy, LogFile)
{
    put("in.hex", datarec(0, {0x12, 0x34, 0x56}) + endrec);
    // The options cover a replacement, a search for 77h that has no match in the input, a serial
    // number, a fill, a checksum and a size report, so that each can show up in the log.
    Outcome r = forge({"in.hex", "-FIND=1234@0-F,REPLACE=ABCD", "-FIND=77@0-F", "-SERIAL=01@40", "-FILL=w1:0xEE@3:5",
                       "-CK=0-5@8w1", "-SIZE", "-LOGFILE=out.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Three input bytes, three filled at 3 to 5, one checksum at 8 and one serial byte at 40h make
    // 8; the replacement keeps the length.
    EXPECT_EQ(r.out, "Total data: 8 (8h) bytes\n");
    // The whole log is compared, so any change to its wording or layout needs the golden file
    // changed with it.
    EXPECT_EQ(file("out.log"), read_file(QV8_TEST_DATA "/romforge/golden/legacy.log"));
}

} // namespace
