// The installed tessel as a user runs it: the command line, the order of
// the inputs, the naming of the outputs and runs that must fail cleanly.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_run.h"
#include "scratch.h"

namespace {

// An empty map: every section, none with entries.
const char *const tmfText = "%TMF\n%PSECTS\n%UNUSED\n%LINETAB\n%SYMTAB\n%SPLITSTAB\n%DABS\n%SEGMENTS\n%NOTES\n";

// Fixture for command line tests. run() passes the arguments exactly as given, so a test can leave
// out the memory spaces and see the complaint, while runSpaces() supplies them for runs that are
// about something else. Each test gets its own scratch directory.
class Tessel : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/tessel";

    // The second parameter becomes the program's standard input, from which tessel reads its
    // arguments when the command line has none.
    Outcome run(std::vector<std::string> args, const std::string &input = "")
    {
        return run_program(program, std::move(args), s_.path(), input);
    }
    // A run with the spaces every normal run needs.
    Outcome runSpaces(std::vector<std::string> args)
    {
        // The options go in front, so a test can end its list with an incomplete option such as a
        // lone -o.
        args.insert(args.begin(), {"--code-spaces=1", "--data-spaces=2"});
        return run(std::move(args));
    }
    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    bool exists(const std::string &name)
    {
        struct stat st;
        return stat((s_ / name).c_str(), &st) == 0;
    }
    // Lists the scratch directory or one directory below it, sorted because readdir() gives no
    // fixed order. A directory that cannot be opened yields an empty list.
    std::vector<std::string> listing(const std::string &sub = "")
    {
        std::vector<std::string> names;
        if (DIR *d = opendir((sub.empty() ? s_.path() : s_ / sub).c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDir s_;
};

TEST_F(Tessel, FormatList)
{
    Outcome r = run({"-l"});
    EXPECT_EQ(r.status, 0);
    // The whole text is compared, so adding, renaming or reordering a format changes this test.
    // The list goes to standard error.
    EXPECT_EQ(r.err, "Formats available are:\n\nKey        Name\n\n"
                     "tesssym    Lumora QV8 Tessel Map File\n"
                     "orvane     OR-VANE Software\n"
                     "ihex       Intel HEX\n"
                     "s19        Motorola HEX\n"
                     "vcoff      Veltrona COFF\n"
                     "elf        ELF/DWARF\n"
                     "ubrof      UBROF\n"
                     "\nKeys may be unambiguously abbreviated.\n");
}

TEST_F(Tessel, UsageAndRefusedOptions)
{
    Outcome h = run({"-h"});
    // Asking for help ends with status 1, the same as a refused option.
    EXPECT_EQ(h.status, 1);
    // rfind() with position 0 can match nowhere but at the start, so this is a test for a prefix.
    EXPECT_EQ(h.err.rfind("Tessel: the symbol file reformatter\n", 0), 0u) << h.err;
    EXPECT_NE(h.err.find("\nThe output file type is required.\n"), std::string::npos);
    // Every option the program takes, and none that it refuses.
    for (const char *option : {" -v:", " -d:", " -c:", " -f:", " -k:", " -o<format>:", " -i<format>:", " -l:",
                               " -b:", " -m:", " -e:", " -e<digit>:", " -e<file>:", " -pname:", " -s<spaces>:",
                               " -a:", " -w<level>:", " -h:", " --edf=", " --emax=", " --msgdisable=", " --ver:",
                               " --qvdebug=", " --standard-dwarf:", " --disable-dwarf:", " --dwarf-use-ranges=",
                               "--dwarf-use-loclists=", " --dwarf-addr-size=", "--psect-flags=", " --code-delta=",
                               " --code-spaces=", " --data-spaces=", " --eeprom-spaces=", "--Werror",
                               "--Wno-error"})
        EXPECT_NE(h.err.find(option), std::string::npos) << option;
    // The option is refused below, so the help text must not offer it.
    EXPECT_EQ(h.err.find("force-emachine"), std::string::npos) << h.err;

    for (const char *bad : {"--force-emachine=204", "--no-such", "-q", "-"}) {
        SCOPED_TRACE(bad);
        Outcome r = run({bad});
        EXPECT_EQ(r.status, 1);
        // A refused option prints one line and then the same help text as -h, which is why the
        // earlier output is reused here.
        EXPECT_EQ(r.err, std::string("Unrecognized option '") + bad + "'\n" + h.err);
    }
}

// A format conversion of an image needs no memory spaces: they sort memory
// for the debug outputs only.
TEST_F(Tessel, ImageConversionsNeedNoSpaces)
{
    // The checksum brings each record's sum to zero modulo 256. The first one adds up to 0x118
    // with its length, and 0x18 + 0xE8 is 0x100.
    put("p.hex", ":0400000012345678E8\n:0200100000AA44\n:00000001FF\n");
    Outcome r = run({"p.hex", "-os19", "p.s19"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // An S-record's count includes address and checksum, so four data bytes give 07. Its checksum
    // is the complement of the sum: 07 + 0x114 = 0x11B, and 0x1B turns into E4. The expected text
    // has neither a header nor an end record.
    EXPECT_EQ(file("p.s19"), "S107000012345678E4\nS1050010" "00AA40\n");
    r = run({"p.s19", "-oihex", "back.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The input was written in the form tessel itself produces, so the way back can be compared as
    // text.
    EXPECT_EQ(file("back.hex"), file("p.hex"));
    // Both kinds of image at once, and a debug output that does need them.
    r = run({"p.hex", "-oihex", "two.hex", "-os19", "two.s19"});
    EXPECT_EQ(r.status, 0) << r.err;
    // One debug output among the image outputs is enough to make the spaces necessary.
    r = run({"p.hex", "-os19", "x.s19", "-oelf", "x.elf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(1451) no code spaces have been defined"), std::string::npos) << r.err;
}

TEST_F(Tessel, FormatKeysOfTheOutputOption)
{
    put("m.tmf", tmfText);
    // The good rows shorten the key or put it in a separate argument. The bad ones show that keys
    // are case sensitive, that an unknown letter is refused, and that an option following -o is
    // not taken for a format.
    struct {
        std::vector<std::string> args;
        int status;
        std::string err; // part of standard error
        std::string written;
    } cases[] = {
        {{"-oe"}, 0, "", "m.elf"},
        {{"-oel"}, 0, "", "m.elf"},
        {{"-o", "elf"}, 0, "", "m.elf"},
        {{"-oELF"}, 1, "(604) unknown file format name \"ELF\"", ""},
        {{"-ox"}, 1, "(604) unknown file format name \"x\"", ""},
        {{"-o", "-v"}, 1, "(602) null file format name", ""},
        {{"-o"}, 1, "(602) null file format name", ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> args = {"m.tmf"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = runSpaces(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (!c.written.empty()) {
            EXPECT_TRUE(exists(c.written));
            // The output is removed before the listing, which then shows that nothing else was
            // written and leaves the next case a clean directory.
            unlink((s_ / c.written).c_str());
        }
        EXPECT_EQ(listing(), std::vector<std::string>{"m.tmf"});
    }
}

TEST_F(Tessel, OutputNamesFollowTheLastNameUsed)
{
    put("prog.tmf", tmfText);
    // "out" is given to the first output alone. The COFF output takes over that name with its own
    // extension, and the second ELF output arrives at out.elf again, so three outputs leave two
    // files.
    Outcome r = runSpaces({"prog.tmf", "-p18F452", "-oelf", "out", "-ovcoff", "-oelf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(), (std::vector<std::string>{"out.cof", "out.elf", "prog.tmf"}));
}

TEST_F(Tessel, HexInputsAreReadFirstAndNameTheOutputs)
{
    // Every input is read as a map (-i), so each holds an empty one.
    put("prog.sym", tmfText);
    put("prog.hex", tmfText);
    put("other.x", tmfText);
    // The command line asks for prog.HEX while the file on disk is prog.hex. On a file system that
    // tells case apart these are two files, so this run has to fail.
    Outcome r = runSpaces({"-v", "-itesssym", "prog.sym", "prog.HEX", "other.x", "-oelf", "-oorv", "res"});
    EXPECT_NE(r.status, 0); // prog.HEX does not exist
    put("prog.HEX", tmfText);
    // prog.HEX stands second on the command line but is to be read first. Its extension counts as
    // HEX in capitals too, even though -i has it read as a map.
    r = runSpaces({"-v", "-itesssym", "prog.sym", "prog.HEX", "other.x", "-oelf"});
    EXPECT_EQ(r.status, 0) << r.err;
    size_t hex = r.err.find("==> Reading 'prog.HEX' as Lumora QV8 Tessel Map File");
    size_t sym = r.err.find("==> Reading 'prog.sym' as");
    size_t other = r.err.find("==> Reading 'other.x' as");
    // This position must be known to exist before it is compared, because npos is larger than any
    // real position. The other two inputs keep the order in which they were given.
    ASSERT_NE(hex, std::string::npos) << r.err;
    EXPECT_LT(hex, sym);
    EXPECT_LT(sym, other);
    EXPECT_NE(r.err.find("==> Read 3 input files"), std::string::npos);
    // No output name is given, so the stem comes from prog.HEX, the input that was read first.
    EXPECT_NE(r.err.find("==> Writing 'prog.elf' as ELF/DWARF"), std::string::npos);
    EXPECT_TRUE(exists("prog.elf"));
}

TEST_F(Tessel, IdentifyOnly)
{
    // The format is recognised from the content, past a comment and a blank line.
    put("map.tmf", "# made by hand\n\n%TMF\n");
    // Identifying a file needs no memory spaces and writes no output, so plain run() is used.
    Outcome r = run({"-c", "map.tmf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("==> Confirmed as Lumora QV8 Tessel Map File\n"), std::string::npos) << r.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"map.tmf"});

    put("junk.bin", "nothing known\n");
    r = run({"-c", "junk.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(605) did not recognize format of input file"), std::string::npos) << r.err;

    // The message names the input that was not recognised, in either mode.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-c", "map.tmf", "junk.bin"},
          std::vector<std::string>{"--code-spaces=0", "--data-spaces=1", "map.tmf", "junk.bin", "-oelf", "o.elf"}}) {
        r = run(args);
        EXPECT_EQ(r.status, 1);
        // The leading newline ties the message to the start of a line, so the file name has to
        // come first in it.
        EXPECT_NE(r.err.find("\njunk.bin: (605) did not recognize format of input file\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("map.tmf: (605)"), std::string::npos) << r.err;
    }
}

// A dump that cannot be made is an error, and fails the run.
TEST_F(Tessel, DumpOfAMapFails)
{
    put("map.tmf", tmfText);
    Outcome r = run({"-d", "map.tmf"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("(634) error dumping \"map.tmf\""), std::string::npos) << r.err;
    // The failed dump still puts a single newline on standard output; the error goes to standard
    // error.
    EXPECT_EQ(r.out, "\n");
}

TEST_F(Tessel, DumpsOfElfAndUbrofFiles)
{
    put("p.hex", ":0400000001020304F2\n:00000001FF\n");
    // The processor given with -p decides the machine and OS ABI lines expected in the dump below.
    Outcome w = runSpaces({"p.hex", "-pZEP18F452,ZEP18", "-oelf", "p.elf"});
    EXPECT_EQ(w.status, 0) << w.err;
    Outcome r = run({"-d", "p.elf"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ELF header:\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tMachine:        Veltrona 8-bit ZEP(r) family\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\tOS ABI:         Veltrona Technology ZEP18\n"), std::string::npos) << r.out;

    // A UBROF file whose second record is unknown.
    put("o.d43", std::string("\xA5\x1E\x14\x0A\x05\x03\x7C\x53\x01\x02\x55", 11));
    r = run({"-d", "o.d43"});
    // What was read before the unknown record is still printed. The reader's error and the general
    // dump error then both appear on standard error.
    EXPECT_NE(r.out.find("UBROF file: 2024/3/5 10:20:30 Aux record: 0x01 0x02\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("(1052) unknown record type"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(634) error dumping \"o.d43\""), std::string::npos) << r.err;
}

TEST_F(Tessel, TooManyInputs)
{
    put("m.tmf", tmfText);
    std::vector<std::string> args = {"-itesssym"};
    // The limit is 127 inputs, and naming the same file repeatedly counts each time. No output
    // format is given, so the first run is judged by the absence of message 611 and not by its
    // status.
    for (int i = 0; i < 127; i++)
        args.push_back("m.tmf");
    Outcome ok = runSpaces(args);
    EXPECT_EQ(ok.err.find("(611)"), std::string::npos) << ok.err;
    // One more makes 128, the first count that is refused.
    args.push_back("m.tmf");
    Outcome r = runSpaces(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(611) too many input files"), std::string::npos) << r.err;
}

TEST_F(Tessel, SpaceSetsAreChecked)
{
    put("m.tmf", tmfText);
    // want lists messages that must appear and unwanted those that must not. An invalid code space
    // is reported by itself, without a second complaint about missing spaces, and a missing set is
    // reported for its own kind alone.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> want, unwanted;
    } cases[] = {
        {{"--code-spaces=1,x", "--data-spaces=2"},
         {"(1450) invalid --code-spaces argument (x)"},
         {"(1451)"}},
        {{"--code-spaces=1"}, {"(1451) no data spaces have been defined"}, {"no code"}},
        {{"--data-spaces=2"}, {"(1451) no code spaces have been defined"}, {"no data"}},
        {{"--code-spaces=1,3", "--data-spaces=3"}, {"(1452) one or more spaces are defined as data and code"}, {}},
        {{"--code-spaces=1", "--eeprom-spaces=4,", "--data-spaces=2", "--code-delta=0"},
         {"Invalid code space delta specified (0)"},
         {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"m.tmf", "-oelf"});
        // Plain run() is used because each row brings its own space options; runSpaces() would add
        // the sets that some rows leave out on purpose.
        Outcome r = run(args);
        EXPECT_NE(r.status, 0) << r.err;
        for (const std::string &w : c.want)
            EXPECT_NE(r.err.find(w), std::string::npos) << r.err;
        for (const std::string &w : c.unwanted)
            EXPECT_EQ(r.err.find(w), std::string::npos) << r.err;
        // A failed run leaves no output.
        EXPECT_FALSE(exists("m.elf"));
    }
}

TEST_F(Tessel, OutputsNeverReplaceTheirInputs)
{
    // The contents are neither HEX nor a map. What matters is that the refusal is reported and
    // that the text survives unchanged.
    put("prog.hex", "keep me\n");
    put("x.sym", "keep me too\n");
    // In the first three rows the default extension leads back to the input. The last row names
    // the same file with a different spelling, so comparing the two names as text would not catch
    // it.
    struct {
        std::vector<std::string> args;
        std::string name;
    } cases[] = {
        {{"prog.hex", "-os19"}, "prog.hex"},
        {{"prog.hex", "-oihex"}, "prog.hex"},
        {{"x.sym", "-oorvane"}, "x.sym"},
        {{"x.sym", "-oelf", "./x.sym"}, "./x.sym"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-itesssym"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = runSpaces(args);
        EXPECT_EQ(r.status, 1);
        // The message repeats the name as it was given or derived, including the leading "./".
        EXPECT_NE(r.err.find("(378) can't create output file \"" + c.name + "\""), std::string::npos) << r.err;
        EXPECT_EQ(file("prog.hex"), "keep me\n");
        EXPECT_EQ(file("x.sym"), "keep me too\n");
        // Neither an output nor a temporary file may remain beside the two inputs.
        EXPECT_EQ(listing(), (std::vector<std::string>{"prog.hex", "x.sym"}));
    }
}

TEST_F(Tessel, OutputNamesTakeTheExtensionFromTheBaseName)
{
    // Both directory names contain a dot, so a search for the extension over the whole path would
    // cut in the wrong place and turn build.d/prog into build.elf.
    mkdir((s_ / "build.d").c_str(), 0755);
    mkdir((s_ / "dir.x").c_str(), 0755);
    put("build.d/prog", tmfText);
    // The ELF output has no name and goes beside the input in build.d. The map output is named and
    // goes to dir.x, with .tmf added.
    Outcome r = runSpaces({"build.d/prog", "-oelf", "-otesssym", "dir.x/out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing("build.d"), (std::vector<std::string>{"prog", "prog.elf"}));
    EXPECT_EQ(listing("dir.x"), std::vector<std::string>{"out.tmf"});
    EXPECT_EQ(listing(), (std::vector<std::string>{"build.d", "dir.x"}));
}

TEST_F(Tessel, OutputInAMissingDirectory)
{
    put("m.tmf", tmfText);
    Outcome r = runSpaces({"m.tmf", "-oelf", "nowhere/out"});
    EXPECT_EQ(r.status, 1);
    // The message shows the full name with its extension, not the argument as typed.
    EXPECT_NE(r.err.find("(378) can't create output file \"nowhere/out.elf\""), std::string::npos) << r.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"m.tmf"});
}

// An output reached through a symbolic link is written where the link leads.
TEST_F(Tessel, OutputThroughALink)
{
    put("m.tmf", tmfText);
    mkdir((s_ / "real").c_str(), 0755);
    put("real/out.elf", "old");
    // The target of a relative link is resolved from the directory that holds the link, here the
    // scratch directory.
    ASSERT_EQ(symlink("real/out.elf", (s_ / "out.elf").c_str()), 0);
    Outcome r = runSpaces({"m.tmf", "-oelf", "out.elf"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    // lstat() looks at the link itself where stat() would follow it. This shows that the link was
    // not replaced by a regular file.
    ASSERT_EQ(lstat((s_ / "out.elf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The old text has to be gone and the ELF mark has to start the file. The literal is split
    // because E is a hex digit and would otherwise become part of the \x7f escape.
    EXPECT_EQ(file("real/out.elf").rfind("\x7f" "ELF", 0), 0u);
    // Nothing besides the output may be left in the directory the link leads to.
    EXPECT_EQ(listing("real"), std::vector<std::string>{"out.elf"});
}

TEST_F(Tessel, MissingPiecesOfARun)
{
    put("m.tmf", tmfText);
    // Each row lacks one thing. A bare -p does not take the next argument as its value, so m.tmf
    // is still an input there, and -wx has a letter where the level belongs.
    struct {
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {{"m.tmf"}, "(613) no output file format specified"},
        {{"-oelf"}, "(614) no input files specified"},
        {{"gone.tmf", "-oelf"}, "(141) can't open input file \"gone.tmf\": "},
        {{"-p", "m.tmf", "-oelf"}, "(609) missing processor spec after -P"},
        {{"-wx", "m.tmf", "-oelf"}, "(393) missing argument to -W"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.want);
        Outcome r = runSpaces(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
        // The map is the sole file before and after each case, so the listing also shows that no
        // row produced an output.
        EXPECT_EQ(listing(), std::vector<std::string>{"m.tmf"});
    }
}

TEST_F(Tessel, ArgumentsFromACommandFileAndVersion)
{
    put("m.tmf", tmfText);
    // The quotes keep "o u t" together as one argument, so the blanks end up in the file name.
    put("args.cmd", "--code-spaces=1 --data-spaces=2 m.tmf -oelf \"o u t\"\n");
    Outcome r = run({"@args.cmd"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("o u t.elf"));
    // Without arguments the command line is read from standard input.
    r = run({}, "-c m.tmf\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Confirmed as"), std::string::npos);
    r = run({"@missing.cmd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(141) can't open command file \"missing.cmd\""), std::string::npos) << r.err;
    // The version goes to standard output, unlike the help text and the format list.
    r = run({"--ver"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("tessel"), std::string::npos) << r.out;
}

TEST_F(Tessel, MessagesToAFile)
{
    put("m.tmf", tmfText);
    // The file name is joined to -e. Plain run() leaves the spaces out, which produces a known
    // error to look for in the file.
    Outcome r = run({"-emsgs.txt", "m.tmf", "-oelf"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(file("msgs.txt").find("(1451) no code spaces have been defined"), std::string::npos);
}

} // namespace
