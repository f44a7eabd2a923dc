// The installed romforge with its default engine: the program's own options,
// the engine's operations, reports and failures.
#include "romforge_run.h"

namespace {

class Romforge : public RomforgeRun {
protected:
    // E8 FF 00 C0 under the masks 00 F0 00 F0 matches at 10h only: 21h is
    // odd and the bytes at 30h differ in a masked nibble.
    void putFindInput()
    {
        put("in.hex", datarec(0x10, {0x11, 0xF2, 0x33, 0xC4}) + datarec(0x21, {0x11, 0xF2, 0x33, 0xC4}) +
                          datarec(0x30, {0x11, 0xE2, 0x33, 0xC4}) + endrec);
    }
    const std::string find = "-FIND=C000FFE8MF000F000@0-FFFF/2";
    const std::string untouched = datarec(0x21, {0x11, 0xF2, 0x33, 0xC4}) + datarec(0x30, {0x11, 0xE2, 0x33, 0xC4});
};

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p++)
        n++;
    return n;
}

TEST_F(Romforge, FillChecksumAndSize)
{
    Outcome r = run({"-FILL=w1:0xFF@0:0xF", "-CK=0-F@10g1w1", "-SIZE", "-Oout.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Total data: 17 (11h) bytes\n");
    EXPECT_EQ(file("out.hex"), ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n:01001000F0FF\n:00000001FF\n");
}

TEST_F(Romforge, FindReplaceDelete)
{
    putFindInput();
    const std::string match = "(1212) found OPCode (C433F211h) at address 10h";
    Outcome r = run({"in.hex", find + "w", "-Oout.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "(1212) found "), 1u) << r.err;
    EXPECT_NE(r.err.find(match), std::string::npos) << r.err;
    EXPECT_EQ(file("out.hex"), file("in.hex"));

    r = run({"in.hex", find + ",REPLACE=00000000", "-Oout.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("out.hex"), datarec(0x10, {0, 0, 0, 0}) + untouched + endrec);
    // Only the bits under the replacement mask change.
    r = run({"in.hex", find + ",REPLACE=A0000000MF0000000", "-Oout.hex"});
    EXPECT_EQ(file("out.hex"), datarec(0x10, {0x11, 0xF2, 0x33, 0xA4}) + untouched + endrec);

    r = run({"in.hex", find + "w,DELETE", "-Oout.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(match), std::string::npos) << r.err;
    EXPECT_EQ(file("out.hex"), untouched + endrec);

    // The warning level hides the level-3 warning; -e switches to the
    // templates, which leave out the location the message does not have.
    r = run({"-w5!", "in.hex", find + "w", "-O"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("(1212)"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    Outcome plain = run({"in.hex", find + "w", "-O"});
    Outcome templ = run({"-e", "in.hex", find + "w", "-O"});
    EXPECT_EQ(templ.err, plain.err);
    EXPECT_EQ(templ.err, "(1212) found OPCode (C433F211h) at address 10h (warning)\n");
    // --WERROR makes it an error; a single dash is a bad warning level.
    r = run({"--WERROR", "in.hex", find + "w", "-O"});
    EXPECT_EQ(r.status, 1);
    r = run({"-WERROR", "in.hex", "-O"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(168) unknown option \"-WERROR\""), std::string::npos) << r.err;
}

// An object cut short, or one whose name does not say it is one, is read as
// an object: its first record tells it from a HEX file.
TEST_F(Romforge, ObjectsAreKnownByTheirFirstRecord)
{
    const std::string bin = QV8_VERSION_DIR "/zep/bin/";
    put("t.as", "\tpsect text,class=CODE,reloc=2\n\tnop\n\treturn\n");
    ASSERT_EQ(run_program(bin + "aszep18", {"-18f452", "t.as"}, s_.path()).status, 0);
    ASSERT_EQ(run_program(bin + "bindle", {"-Ptext=0", "-Ol.obj", "t.obj"}, s_.path()).status, 0);
    const std::string whole = file("l.obj");
    Outcome r = run({"l.obj", "-Ol.hex"});
    ASSERT_EQ(r.status, 0) << r.err;
    put("l.img", whole);
    r = run({"l.img", "-Oimg.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("img.hex"), file("l.hex"));
    for (size_t keep : {size_t(3), size_t(20), whole.size() - 2}) {
        SCOPED_TRACE(keep);
        put("cut.obj", whole.substr(0, keep));
        r = run({"cut.obj", "-Ocut.hex"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("error reading object-file (cut.obj)"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("hex-file"), std::string::npos) << r.err;
    }
}

TEST_F(Romforge, HelpAndVersion)
{
    Outcome r = run({"-FORMAT=INHX32X"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(1600) \"-FORMAT=INHX32X\" argument : garbage (\"X\") at the end of option"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.rfind(" -FORMAT : ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n  USAGE: -FORMAT=INHXtype[,reclength]\n"), std::string::npos) << r.out;

    r = run({"-HELP=CK"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(" -CK : ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n  USAGE: -CK=start-end@dest"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  Example: -CK="), std::string::npos) << r.out;

    r = run({"--ver"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("\nProduct:\tRomforge\nComponent:\tromforge\nVersion:\t3.00 \n", 0), 0u) << r.out;

    // The program's own options and then the engine's, on the message channel.
    r = run({"-help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Version:\t3.00"), std::string::npos);
    size_t own = r.err.find("  --WERROR  : Convert all warnings");
    size_t ver = r.err.find("  --VER     : Print version information and quit");
    size_t engine = r.err.find("  -ADDRESSING : ");
    EXPECT_NE(own, std::string::npos) << r.err;
    EXPECT_LT(own, ver);
    EXPECT_LT(ver, engine) << r.err;

    struct {
        std::string arg, out;
    } own_help[] = {
        {"-help=W", " -W : Adjust the sensitivity of warnings, add '!' to stop on warnings\n"
                    "  USAGE: -Wlevel[!]\n  Example: -W9!\n"},
        {"-HELP=--emax", " --EMAX : Set the maximum number of error messages before exiting\n"
                         "  USAGE: --EMAX=number\n  Example: --EMAX=8\n"},
    };
    for (const auto &c : own_help) {
        r = run({c.arg});
        EXPECT_EQ(r.status, 0) << c.arg;
        EXPECT_EQ(r.out, c.out);
    }
}

// A malformed option names the whole option and ends with status 1; the
// engine runs only when its options were all taken.
TEST_F(Romforge, MalformedOptions)
{
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--emax"}, "(1600) \"--emax\" argument : malformed option"},
        {{"--DISL"}, "(1600) \"--DISL\" argument : malformed option"},
        {{"--edf=missing.msgs"}, "(1600) \"--edf=missing.msgs\" argument : could not open error description file"},
        {{"-wx"}, "(168) unknown option \"-wx\""},
        {{"-FILL=w1:1@0:0xF", "-CK=0-F@10g1w1xyz"}, "(1600) \"-CK=0-F@10g1w1xyz\" argument : "},
        {{"-FILL=w1:0xFF@9:2"}, "(1600) \"-FILL=w1:0xFF@9:2\" argument : "},
        {{"-NOSUCH"}, "(168) unknown option \"-NOSUCH\""},
        {{"missing.hex"}, "missing.hex"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-Oout.hex");
        put("out.hex", "before\n");
        Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << "\n" << r.err;
        EXPECT_EQ(file("out.hex"), "before\n") << c.args[0];
    }
    Outcome r = run({"--emax"});
    EXPECT_EQ(r.out, " --EMAX : Set the maximum number of error messages before exiting\n"
                     "  USAGE: --EMAX=number\n  Example: --EMAX=8\n");
    // Levels are clamped; a level that reads as a number is fine.
    for (const char *level : {"-w0", "-w-12", "-W9"})
        EXPECT_EQ(run({level, "-O"}).status, 0) << level;
}

TEST_F(Romforge, FailedWriteKeepsThePreviousOutput)
{
    std::string previous = datarec(0, {1}) + endrec;
    put("out.hex", previous);
    Outcome r = run({"-FILL=w1:0xFF@0:0xFFF", "-Oout.hex"}, "", 512);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("out.hex"), std::string::npos) << r.err;
    EXPECT_EQ(file("out.hex"), previous);
    EXPECT_EQ(listing(), std::vector<std::string>{"out.hex"});
}

TEST_F(Romforge, LogFile)
{
    putFindInput();
    Outcome r = run({"in.hex", find + ",DELETE", "-FILL=w1:0x55@0:3", "-CK=0-3@4g1w2", "-SIZE", "-O",
                     "-LOGFILE=out.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("out.log"), read_file(QV8_TEST_DATA "/romforge/golden/engine.log"));
}

} // namespace
