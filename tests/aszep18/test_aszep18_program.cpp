// aszep18 as a user runs it: the command line, messages and exit status,
// the object it writes, the assembly text of -A, and a whole run through
// bindle and romforge to a HEX image.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "scratch.h"

namespace {

const std::string BIN = QV8_VERSION_DIR "/zep/bin/";

class Aszep18 : public testing::Test {
protected:
    Outcome run(std::vector<std::string> args, const std::string &input = "")
    {
        return run_program(BIN + "aszep18", std::move(args), s_.path(), input);
    }
    Outcome tool(const char *name, std::vector<std::string> args)
    {
        return run_program(BIN + name, std::move(args), s_.path());
    }
    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    bool exists(const std::string &name)
    {
        FILE *f = fopen((s_ / name).c_str(), "rb");
        if (f)
            fclose(f);
        return f != nullptr;
    }
    // The TEXT and RELOC records of an object, as they are in the file.
    std::string text_records(const std::string &obj)
    {
        const std::string b = file(obj);
        std::string out;
        for (size_t at = 0; at + 3 <= b.size();) {
            const size_t n = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
            if (b[at + 2] == 1 || b[at + 2] == 3)
                out += b.substr(at, 3 + n);
            at += 3 + n;
        }
        return out;
    }
    ScratchDir s_;
};

TEST_F(Aszep18, CommandLine)
{
    put("a.as", "\tnop\n");
    put("-O", "\tmovlw 1\n");
    const struct {
        std::vector<std::string> args;
        int status;
        const char *message; // in standard error, or "" for none
    } cases[] = {
        {{"-18f452", "a.as"}, 0, ""},
        {{"-mcpu=18f452", "a.as"}, 0, ""},
        {{"-mcpu=ZEP18F452", "a.as", "-O"}, 0, ""},
        {{"a.as"}, 1, "(2042) no target device specified; use the -mcpu option to specify a target device"},
        {{"-18f452"}, 1, "(836) no file arguments"},
        {{"-mcpu=18q999", "a.as"}, 1, "(922) chip \"18Q999\" not present"},
        {{"-F14", "-18f452", "a.as"}, 1, "(835) form length must be >= 15"},
        {{"-T59", "-18f452", "a.as"}, 1, "(834) page width must be >= 60"},
        {{"--foo", "-18f452", "a.as"}, 1, "(168) unknown option \"--foo\""},
        {{"-F15", "-T60", "-18f452", "a.as"}, 0, ""},
        {{"--VER", "--foo", "nothing.as"}, 0, ""},
    };
    for (const auto &c : cases) {
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        remove((s_ / "a.obj").c_str());
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err << r.out;
        if (*c.message)
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        EXPECT_EQ(exists("a.obj"), c.status == 0 && c.args[0] != "--VER");
    }
    // the device of either form, and "-O" read as the second input
    const Outcome r = run({"-mcpu=ZEP18F452", "a.as", "-O"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string obj = file("a.obj");
    EXPECT_NE(obj.find("ZEP18F452"), std::string::npos);
    EXPECT_NE(text_records("a.obj").find(std::string("\0\0\x01\x0E", 4)), std::string::npos);
    EXPECT_NE(run({"--VER"}).out.find("assembler"), std::string::npos);
}

TEST_F(Aszep18, MessageFormatModes)
{
    put("t.as", "\tnop\n\tnop\n\tmovlw ,\n");
    Outcome r = run({"-E5", "-18f452", "t.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(876)"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("5"));
    r = run({"-E55", "-18f452", "t.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(file("55"), "t.as: 3: (876) syntax error (error)\n");
}

// A symbol entry must fit one object record together with its psect's
// name: a longer name is named with the limit, not found at writing.
TEST_F(Aszep18, SymbolsTooLongForTheObjectFile)
{
    struct {
        size_t length;
        std::string psect;
        unsigned limit; // 0: fits
    } cases[] = {{497, "text", 0}, {498, "text", 497}, {513, "text", 497}, {498, "tx", 0}, {500, "tx", 499}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " in " + c.psect);
        const std::string name(c.length, 'x');
        put("t.as", "\tglobal " + name + "\n\tpsect " + c.psect + ",class=CODE,reloc=2\n" + name + ":\treturn\n");
        unlink((s_ / "t.obj").c_str());
        const Outcome r = run({"-18f452", "t.as"});
        if (!c.limit) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(exists("t.obj"));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "t.as: 3: (2392) symbol \"" + std::string(24, 'x') + "...\" is " + std::to_string(c.length) +
                             " characters long; the object file takes at most " + std::to_string(c.limit) +
                             " (error)\n");
        EXPECT_FALSE(exists("t.obj"));
    }
}

TEST_F(Aszep18, StatusAndKeptObject)
{
    put("t.as", "\tnop\n\tnop\n\tmovlw ,\n");
    put("t.obj", "previous");
    const Outcome r = run({"-18f452", "t.as"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "t.as: 3: (876) syntax error (error)\n");
    // an object is not written after errors; the one there stays
    EXPECT_EQ(file("t.obj"), "previous");
    put("t.as", "\tnop\n");
    EXPECT_EQ(run({"-18f452", "t.as"}).status, 0);
    EXPECT_NE(file("t.obj"), "previous");
    // a write that fails leaves the previous object and no temporary file
    put("t.obj", "previous");
    const Outcome cut = run_program(BIN + "aszep18", {"-18f452", "t.as"}, s_.path(), "", 20);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("(804)"), std::string::npos) << cut.err; // the message itself is cut too
    EXPECT_EQ(file("t.obj"), "previous");
    std::vector<std::string> names;
    if (DIR *d = opendir(s_.path().c_str())) {
        while (dirent *e = readdir(d))
            if (strstr(e->d_name, ".tmp"))
                names.push_back(e->d_name);
        closedir(d);
    }
    EXPECT_TRUE(names.empty()) << names[0];
    // an output that cannot be created
    const Outcome bad = run({"-18f452", "-Onowhere/t.obj", "t.as"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("(1222)"), std::string::npos) << bad.err;
}

// An output naming a pipe (or a device such as /dev/null) is written into
// it; a rename of a temporary file would put a file in its place.
TEST_F(Aszep18, OutputIntoAPipe)
{
    put("t.as", "\tnop\n");
    ASSERT_EQ(run({"-18f452", "t.as"}).status, 0);
    const std::string expected = file("t.obj");
    const std::string pipe = s_ / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string got;
    // opened without waiting for the writer, so that no outcome hangs
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::thread reader([&] {
        pollfd p = {fd, POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
        }
    });
    const Outcome r = run({"-18f452", "-Opipe", "t.as"});
    reader.join();
    close(fd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, expected);
    struct stat st;
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// An output named through a symbolic link replaces the file the link leads
// to; the link stays, for the object and for the -A text.
TEST_F(Aszep18, OutputThroughALink)
{
    put("t.as", "\tnop\n");
    ASSERT_EQ(run({"-18f452", "t.as"}).status, 0);
    const std::string expected = file("t.obj");
    for (const char *option : {"-O", "-A"}) {
        put("real", "old");
        const std::string link = s_ / "link";
        remove(link.c_str());
        ASSERT_EQ(symlink("real", link.c_str()), 0);
        const Outcome r = run(option == std::string("-O") ? std::vector<std::string>{"-18f452", "-Olink", "t.as"}
                                                          : std::vector<std::string>{"-18f452", "-A", "-Olink", "t.as"});
        EXPECT_EQ(r.status, 0) << option << r.err;
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << option;
        if (option == std::string("-O")) {
            EXPECT_EQ(file("real"), expected);
        } else {
            EXPECT_NE(file("real").find("nop"), std::string::npos) << file("real");
        }
    }
}

TEST_F(Aszep18, ImplicitLowAndHighOfCompilerLines)
{
    put("c.as", "\tpsect\ttext\n\tmovlb\t_x\t;# line 1\n\tmovwf\t_x,b\t;# line 2\n\tmovlb\t_x\n\tmovwf\t_x,b\n");
    const Outcome r = run({"--cmode=lmasm", "-A", "-18f452", "c.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = file("c.opt");
    EXPECT_NE(text.find("\tmovlb\thigh _x\t;# assembler added high\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovwf\tlow _x,b\t;# assembler added low\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovlb\t_x\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovwf\t_x,b\n"), std::string::npos) << text;
}

TEST_F(Aszep18, AssemblyText)
{
    put("h.as", "unused:\n\tmovlw 255\nused:\tbra used\n\tmovlw high(sym+4)\n");
    Outcome r = run({"-A", "-18f452", "h.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = file("h.opt");
    EXPECT_EQ(text.find("unused:"), std::string::npos) << text;
    EXPECT_NE(text.find("\nused:\n\tbra\tused\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovlw\t255\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovlw\thigh (sym+4)\n"), std::string::npos) << text;
    r = run({"-A", "-H", "-18f452", "h.as"});
    text = file("h.opt");
    EXPECT_NE(text.find("\tmovlw\t$FF\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tmovlw\thigh (sym+$4)\n"), std::string::npos) << text;
    // the 37 equates end the text
    const size_t first = text.find("tosu\tequ\t0xFFF\n");
    ASSERT_NE(first, std::string::npos);
    size_t lines = 0;
    for (size_t at = first; at < text.size(); at++)
        lines += text[at] == '\n';
    EXPECT_EQ(lines, 37u);
    const std::string last = "status\tequ\t0xFD8\n";
    EXPECT_TRUE(text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0);
}

TEST_F(Aszep18, AssemblyTextAssemblesAgain)
{
    put("p.as", "\tpsect text\nstart:\tmovlw low(start+3)\n\tmovwf 0x20,b\n\tcall sub\n1:\tdecfsz 0x10,f,b\n"
                "\tbra 1b\n\tgoto start\nsub:\tbz start\n\tbsf 0x21,3,b\n\tlfsr 1,0x234\n\tretlw 7\n"
                "\tmovwf 0xFE8,c\n\tmovff 0xFD8,0xFE9\n\tclrf 0xF85,c\n");
    ASSERT_EQ(run({"-18f452", "p.as"}).status, 0);
    ASSERT_EQ(run({"-A", "-18f452", "-Oq.as", "p.as"}).status, 0);
    const std::string text = file("q.as");
    EXPECT_NE(text.find("\tmovwf\twreg,c\n\tmovff\tstatus,fsr0l\n\tclrf\t3973,c\n"), std::string::npos) << text;
    const Outcome r = run({"-18f452", "q.as"});
    ASSERT_EQ(r.status, 0) << r.err << text;
    // the same object, predefined symbols included
    const Outcome d1 = tool("dump", {"p.obj"}), d2 = tool("dump", {"q.obj"});
    EXPECT_EQ(d1.out.substr(d1.out.find('\n')), d2.out.substr(d2.out.find('\n')));
    EXPECT_FALSE(text_records("p.obj").empty());
    EXPECT_EQ(text_records("q.obj"), text_records("p.obj"));
}

// EQU and SET lines keep their names and values in the text, which then
// assembles to the same bytes.
TEST_F(Aszep18, AssemblyTextOfEquAndSet)
{
    put("e.as", "\tpsect text\nK equ 3\n\tmovlw K\nS\tset\t1\n\tmovlw S\nS set K+S\n\tmovlw S\n"
                "A_NAME_LONGER_THAN_15 equ 0x20\n\tmovwf A_NAME_LONGER_THAN_15,c\n");
    ASSERT_EQ(run({"-18f452", "e.as"}).status, 0);
    ASSERT_EQ(run({"-A", "-18f452", "-Of.as", "e.as"}).status, 0);
    const std::string text = file("f.as");
    for (const char *line : {"\nK               equ\t3\n", "\nS               set\t1\n",
                             "\nS               set\t4\n", "\nA_NAME_LONGER_THAN_15 equ\t32\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    const Outcome r = run({"-18f452", "f.as"});
    ASSERT_EQ(r.status, 0) << r.err << text;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(text_records("e.obj").empty());
    EXPECT_EQ(text_records("f.obj"), text_records("e.obj"));
}

// With -O: the optimised program written with -A assembles again without
// a message, and optimised once more into the object -O wrote directly.
TEST_F(Aszep18, OptimisedTextAssemblesAgain)
{
    put("o.as", "\tpsect text,class=CODE\n\tglobal start,sub\nstart:\tmovlw 5\n\tmovlw 5\n\tmovwf 0x20,c\n"
                "\tmovlw 5\n\tmovwf 0x20,c\n\tmovlw 1\n\taddwf 0x21,f,c\n\tcall sub\n\tbtfsc 0x22,0,c\n"
                "\tgoto skip\n\tincf 0x23,f,c\nskip:\tmovwf 0x24,c\n\tmovf 0x25,w,c\n\tmovff WREG,0x30\n"
                "\tgoto start\n\tnop\n\tnop\nsub:\tmovlw 7\n\tcall leaf\n\treturn\nleaf:\tmovwf 0x26,c\n"
                "\tgoto done\ndone:\treturn\nWREG equ 0xFE8\n");
    Outcome r = run({"-18f452", "-Oplain.obj", "o.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"-18f452", "-O", "o.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = run({"-18f452", "-O", "-A", "o.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = file("o.opt");
    EXPECT_EQ(text.find("\tnop\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tbtfss\t"), std::string::npos) << text;
    r = run({"-18f452", "-Oagain.obj", "o.opt"});
    ASSERT_EQ(r.status, 0) << r.err << text;
    EXPECT_EQ(r.err, "") << text;
    // optimised again, the text is where -O left it
    r = run({"-18f452", "-O", "-Oagain.obj", "o.opt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(text_records("again.obj"), text_records("o.obj"));
    EXPECT_LT(text_records("o.obj").size(), text_records("plain.obj").size());
}

// Assembled, linked and made into HEX by the installed programs.
TEST_F(Aszep18, EndToEndHex)
{
    put("e.as", "inc2\tmacro\tr\n\tincf\tr,f,c\n\tincf\tr,f,c\n\tendm\n"
                "start:\n\tmovlw 0x55\n\tmovwf 0x20,c\n\tinc2\t0x30\n\trcall sub\n\tbra start\n"
                "sub:\tmovlw low(start)\n\treturn\n");
    Outcome r = run({"-18f452", "e.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool("bindle", {"-Ol.obj", "e.obj"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    r = tool("romforge", {"l.obj", "-Ol.hex"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(file("l.hex"), ":10000000550E206E302A302A01D8FAD7000E120081\n:00000001FF\n");
}

// Two relocatable modules: psect flags, ORG, data, EQU, a false IF arm and
// a call to the other module's global function, linked and made into HEX;
// a CONFIG setting lands at its configuration address.
TEST_F(Aszep18, DirectivesReachTheHex)
{
    put("m.as", "\tpsect\tcode,class=CODE,reloc=2,delta=1\n\tglobal\t_g\n"
                "K\tequ\t0x42\n_main:\tcall\t_g\n\tmovlw\tK\n"
                "\tIF 0\n\tmovlw\t1\n\tELSE\n\tmovlw\t2\n\tENDIF\n"
                "\tpsect\tconst,class=CODE,delta=1\n\torg\t2\n\tdb\t0x11,\"AB\"\n\tdw\t0x1234\n"
                "\tconfig\tWDT=OFF\n");
    put("g.as", "\tpsect\tcode,class=CODE,reloc=2,delta=1\n\tglobal\t_g\n_g:\treturn\n");
    Outcome r = run({"-18f452", "--cfgdata=" QV8_VERSION_DIR "/zep/dat/cfgdata/zep18f452.cfgdata", "m.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"-18f452", "g.as"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool("bindle", {"-Pcode=0,const=0x100", "-Ol.obj", "m.obj", "g.obj"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    r = tool("romforge", {"l.obj", "-Ol.hex"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // call _g (at 8), movlw 0x42, movlw 2, return; at 0x102 the data; the
    // configuration bytes, CONFIG2L (WDT off) 0x0E at 0x300002
    EXPECT_EQ(file("l.hex"), ":0A00000004EC00F0420E020E1200A4\n:0501020011414234121E\n:020000040030CA\n"
                             ":0A000000221F0E850FC00FE00F4015\n:00000001FF\n");
}

// Without --cfgdata the device's own configuration data is used.
TEST_F(Aszep18, DefaultConfigurationData)
{
    put("c.as", "\tconfig\tWDT=OFF\n");
    ASSERT_EQ(run({"-18f452", "--cfgdata=" QV8_VERSION_DIR "/zep/dat/cfgdata/zep18f452.cfgdata", "c.as"}).status, 0);
    const std::string given = text_records("c.obj");
    EXPECT_FALSE(given.empty());
    Outcome r = run({"-18f452", "c.as"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(text_records("c.obj"), given);
    r = run({"-18f452", "--cfgdata=disabled", "c.as"});
    EXPECT_EQ(r.status, 1) << r.err << r.out;
}

// A condition on a value of another module is decided by bindle: when it
// is 0 the rest of the module is passed over.
TEST_F(Aszep18, RelocatableConditionDecidedByTheLinker)
{
    put("a.as", "\tglobal _opt\n\tpsect text,global\n\tmovlw 1\n\tif _opt\n\tmovlw 2\n\tendif\n");
    ASSERT_EQ(run({"-18f452", "a.as"}).status, 0);
    put("d.as", "\tpsect text,global\n\tmovlw 1\n\tif defined \"_opt\"\n\tmovlw 2\n\tendif\n");
    ASSERT_EQ(run({"-18f452", "d.as"}).status, 0);
    const struct {
        const char *module;
        int opt;
        const char *hex;
    } cases[] = {
        {"a.obj", 1, ":04000000010E020EDD\n:00000001FF\n"},
        {"a.obj", 0, ":02000000010EEF\n:00000001FF\n"},
        {"d.obj", 0, ":04000000010E020EDD\n:00000001FF\n"},
    };
    for (const auto &c : cases) {
        put("b.as", "\tglobal _opt\n_opt equ " + std::to_string(c.opt) + "\n");
        ASSERT_EQ(run({"-18f452", "b.as"}).status, 0);
        for (bool first : {true, false}) {
            Outcome r = tool("bindle", {"-Ptext=0", "-Ol.obj", first ? c.module : "b.obj", first ? "b.obj" : c.module});
            ASSERT_EQ(r.status, 0) << c.module << c.opt << ": " << r.err << r.out;
            r = tool("romforge", {"l.obj", "-Ol.hex"});
            ASSERT_EQ(r.status, 0) << r.err << r.out;
            EXPECT_EQ(file("l.hex"), c.hex) << c.module << " _opt=" << c.opt << (first ? " first" : " second");
        }
    }
    // _opt defined nowhere
    ASSERT_EQ(tool("bindle", {"-Ptext=0", "-Ol.obj", "d.obj"}).status, 0);
    ASSERT_EQ(tool("romforge", {"l.obj", "-Ol.hex"}).status, 0);
    EXPECT_EQ(file("l.hex"), ":02000000010EEF\n:00000001FF\n");
}

// The psect limit and the function directives reach their records.
TEST_F(Aszep18, LimitAndFunctionRecords)
{
    put("f.as", "\tpsect text,limit=0x200\n\tfnconf rbss,?,?a,3\n\tfnalign fa,fb\n\tfnalign fb,fc\nfa:\treturn\n");
    ASSERT_EQ(run({"-18f452", "f.as"}).status, 0);
    const Outcome d = tool("dump", {"f.obj"});
    ASSERT_EQ(d.status, 0) << d.err;
    for (const char *line : {"PSECTLIM (15)\n00 02 00 00 ", "FNCONF (13)\n72 62 73 73 00 ", "depth         3\n",
                             "list no.      0\n", "0             fa\n", "1             fb\n", "2             fc\n"}) {
        std::string want = line;
        const size_t nl = want.find('\n');
        // the dump's lines: the field then, on the next line, its bytes
        const size_t at = d.out.find(want.substr(0, nl));
        ASSERT_NE(at, std::string::npos) << line << d.out;
        if (nl + 1 < want.size()) {
            EXPECT_EQ(d.out.compare(d.out.find('\n', at) + 1, want.size() - nl - 1, want.substr(nl + 1)), 0) << line;
        }
    }
    EXPECT_EQ(d.out.find("list no.", d.out.find("list no.") + 1), std::string::npos) << "one list of three";
}

// A psect ending in reserved space keeps its full size in the object.
TEST_F(Aszep18, SizeOfAPsectEndingInSpace)
{
    put("d.as", "\tpsect\tvars,class=DATA,space=1\n\tdb\t1\n\tds\t3\n\tpsect\ttext\n\tnop\n");
    ASSERT_EQ(run({"-18f452", "d.as"}).status, 0);
    const Outcome d = tool("dump", {"d.obj"});
    ASSERT_EQ(d.status, 0) << d.err;
    const size_t vars = d.out.find("vars    flags:");
    ASSERT_NE(vars, std::string::npos) << d.out;
    EXPECT_NE(d.out.find("   extent: 0x4\n", vars), std::string::npos) << d.out;
    // a code psect whose bytes reach its end has no such record
    const size_t text = d.out.find("text    flags:");
    ASSERT_NE(text, std::string::npos) << d.out;
    EXPECT_EQ(d.out.substr(text, d.out.find("type:", text) - text).find("extent"), std::string::npos) << d.out;
}

// The bit number of "bsf" comes from another module: bindle checks it
// against 7 through the range check the assembler wrote.
TEST_F(Aszep18, ExternalBitNumberIsRangeCheckedByTheLinker)
{
    const struct {
        int bit;
        int status;
        const char *hex;      // "" when the link fails
        const char *message;  // "" none
    } cases[] = {
        // banked access: 0x8100 | bit << 9 | 0x20
        {3, 0, ":02000000208757\n:00000001FF\n", ""},
        {7, 0, ":02000000208F4F\n:00000001FF\n", ""},
        {9, 1, "", "(478) bit number range check failed (location 0x0 (0x0+0), value 0x9 > limit 0x7)"},
    };
    put("a.as", "\tglobal _bit\n\tpsect text,global\n\tbsf 0x20,_bit\n");
    ASSERT_EQ(run({"-18f452", "a.as"}).status, 0);
    for (const auto &c : cases) {
        put("b.as", "\tglobal _bit\n_bit equ " + std::to_string(c.bit) + "\n");
        ASSERT_EQ(run({"-18f452", "b.as"}).status, 0);
        Outcome r = tool("bindle", {"-Ptext=0", "-Ol.obj", "a.obj", "b.obj"});
        EXPECT_EQ(r.status, c.status) << c.bit << ": " << r.err << r.out;
        if (*c.message)
            EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << c.bit << ": " << r.err << r.out;
        else
            EXPECT_EQ(r.err + r.out, "") << c.bit;
        if (!*c.hex)
            continue;
        r = tool("romforge", {"l.obj", "-Ol.hex"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(file("l.hex"), c.hex) << c.bit;
    }
}

// Two assembled modules, the second taken from a library made by shelvar:
// the word at 100h refers to _f, defined in the library's module.
TEST_F(Aszep18, TwoModulesAndALibraryToHex)
{
    put("a.as", "\tglobal _f\n\tpsect text,global\n\tdw _f\n\tdb 0x12,0x34\n");
    put("b.as", "\tglobal _f\n\tpsect text,global\n_f:\tdb 0xFF,0xFF\n");
    ASSERT_EQ(run({"-18f452", "a.as"}).status, 0);
    ASSERT_EQ(run({"-18f452", "b.as"}).status, 0);
    Outcome r = tool("shelvar", {"r", "b.lib", "b.obj"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const char *hex = ":0601000004011234FFFFB0\n:00000001FF\n";
    for (const char *second : {"b.obj", "b.lib"}) {
        r = tool("bindle", {"-Ptext=100h", "-Ol.obj", "a.obj", second});
        ASSERT_EQ(r.status, 0) << second << ": " << r.err << r.out;
        r = tool("romforge", {"l.obj", "-Ol.hex"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(file("l.hex"), hex) << second;
    }
    // Linked again from a relocatable link of the two.
    ASSERT_EQ(tool("bindle", {"-R", "-Or.obj", "a.obj", "b.lib"}).status, 0);
    ASSERT_EQ(tool("bindle", {"-Ptext=100h", "-Ol.obj", "r.obj"}).status, 0);
    ASSERT_EQ(tool("romforge", {"l.obj", "-Ol.hex"}).status, 0);
    EXPECT_EQ(file("l.hex"), hex);
}

} // namespace
