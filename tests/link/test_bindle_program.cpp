// bindle as a user runs it: the command line, the record reader's faults,
// IDENT checks and the output object, in a scratch directory each.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fileid.h"
#include "libformat.h"
#include "objbyteorder.h"
#include "objcode.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objsym.h"
#include "objtext.h"
#include "vector.h"
#include "objwrite.h"
#include "program_run.h"
#include "scratch.h"
#include "sym_table.h"

namespace {

using bytes_t = std::string;

bytes_t record(unsigned type, const bytes_t &data)
{
    bytes_t r;
    r += char(data.size() & 0xFF);
    r += char(data.size() >> 8);
    r += char(type);
    return r + data;
}

bytes_t identData(const bytes_t &orders, const std::string &machine, int major = 3, int minor = 11)
{
    bytes_t d = orders + machine + '\0';
    if (major >= 0)
        d += char(major), d += char(minor);
    return d;
}

const bytes_t LE = bytes_t("\0\1\2\3\0\1", 6);
const bytes_t END = record(6, bytes_t(2, '\0'));

bytes_t object(const std::string &machine = "m:A", const bytes_t &orders = LE, int major = 3, int minor = 11)
{
    return record(7, identData(orders, machine, major, minor)) + END;
}

class Bindle : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/bindle";

    Outcome run(std::vector<std::string> args, const std::string &input = "")
    {
        return run_program(program, std::move(args), s_.path(), input);
    }
    std::string file(const std::string &name) { return read_file(s_ / name); }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    std::vector<std::string> listing()
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(s_.path().c_str())) {
            while (dirent *e = readdir(d))
                if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") && strcmp(e->d_name, ".in") &&
                    strcmp(e->d_name, ".out") && strcmp(e->d_name, ".err"))
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static int count(const std::string &text, const std::string &what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }

    ScratchDir s_;
};

TEST_F(Bindle, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message; // on standard error
        std::string output;  // the file the link leaves, or ""
    } cases[] = {
        {{"-M"}, 1, "(397) usage: bindle [-options] files.obj files.lib", ""},
        {{"-Tx", "a.obj"}, 1, "(168) unknown option \"Tx\"", ""},
        {{"-W-12", "a.obj"}, 0, "(523) argument to -W option (-12) illegal and ignored", "l.obj"},
        {{"--fixupoverflow=ignore,warn", "a.obj"}, 1, "(1195) invalid syntax for \"fixupoverflow\" option", ""},
        {{"--fixupoverflow=", "a.obj"}, 1, "(1195)", ""},
        {{"--fixupoverflow=warn:lstwarn", "a.obj"}, 0, "", "l.obj"},
        {{"-C0", "-R", "a.obj"}, 1, "(616) option -Cbaseaddr is illegal with options -R or -L", ""},
        {{"-L", "-C100h", "a.obj"}, 1, "(616)", ""},
        {{"-C0", "a.obj"}, 0, "", "l.bin"},
        {{"-Oout.obj", "a.obj"}, 0, "", "out.obj"},
        {{"-Oa.obj", "a.obj"}, 1, "(398) output file can't be also an input file", ""},
        {{"-O./a.obj", "a.obj"}, 1, "(398) output file can't be also an input file", ""},
        {{"-O.\\a.obj", "a.obj"}, 1, "(398)", ""},
        {{"a.obj", "l.obj"}, 1, "(398)", ""},
        // The map, symbol, TMF and HTML files must not replace an input either.
        {{"-Ma.obj", "a.obj"}, 1, "(398)", ""},
        {{"-H./a.obj", "a.obj"}, 1, "(398)", ""},
        {{"-Da.obj", "a.obj"}, 1, "(398)", ""},
        {{"--tmf=a.obj", "a.obj"}, 1, "(398)", ""},
        {{"--udf=a.obj", "a.obj"}, 1, "(398)", ""},
        {{"-Ml.map", "-Hl.sym", "--tmf=l.tmf", "a.obj"}, 0, "", "l.obj"},
        {{"-Ox.obj", "-Oy.obj", "a.obj"}, 1, "(389) illegal or too many -O options", ""},
        {{"-Hx.sym", "-Hy.sym", "a.obj"}, 1, "(394) duplicate -D or -H option", ""},
        {{"-H", "-Hl.sym", "a.obj"}, 0, "", "l.obj"},
        {{"-Ma.map", "-Mb.map", "a.obj"}, 1, "(388) duplicate -M option", ""},
        {{"-J", "a.obj"}, 1, "(395) missing argument to -J", ""},
        {{"-Wx", "a.obj"}, 1, "(393) missing argument to -W", ""},
        {{"-G", "a.obj"}, 1, "(387) illegal or too many -G options", ""},
        {{"--tmf=", "a.obj"}, 1, "Missing argument to --tmf option", ""},
        {{"--unknown-long", "-B-whatever", "a.obj"}, 0, "", "l.obj"},
        {{"-Ono/such/x.obj", "a.obj"}, 1, "(378) can't create output file \"no/such/x.obj\"", ""},
        {{"missing.obj"}, 1, "(141) can't open object file \"missing.obj\"", ""},
    };
    for (const Case &c : cases) {
        ScratchDir fresh;
        std::swap(s_, fresh);
        put("a.obj", object());
        put("l.obj", "old");
        const Outcome r = run(c.args);
        std::string line;
        for (const std::string &a : c.args)
            line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << r.err;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << line << r.err;
        }
        EXPECT_EQ(file("a.obj"), object()) << line;
        if (c.output != "l.obj") {
            EXPECT_EQ(file("l.obj"), "old") << line;
        }
        if (!c.output.empty()) {
            EXPECT_EQ(access((s_ / c.output).c_str(), F_OK), 0) << line;
        }
        for (const std::string &n : listing())
            EXPECT_NE(n.rfind(".bindle-", 0), 0u) << line << n;
        std::swap(s_, fresh);
    }
}

std::vector<unsigned> typesOf(const std::string &l)
{
    std::vector<unsigned> types;
    for (size_t at = 0; at + 3 <= l.size(); at += 3 + (uint8_t(l[at]) | size_t(uint8_t(l[at + 1])) << 8))
        types.push_back(uint8_t(l[at + 2]));
    return types;
}

TEST_F(Bindle, OutputRecordsByKindOfOutput)
{
    put("a.obj", object());
    using T = std::vector<unsigned>;
    struct {
        std::vector<std::string> args;
        T types;
    } cases[] = {
        {{"a.obj"}, T{7, 2, 4, 6}},    // the absolute psect and its space bounds
        {{"-F", "a.obj"}, T{7, 6}},    // symbol-only: no psects, no reserved symbols
        {{"-R", "a.obj"}, T{7, 1, 2, 6}}, // relocatable: sizes kept as empty TEXT records
        {{"-S", "a.obj"}, T{7, 6}},
    };
    for (auto &c : cases) {
        ASSERT_EQ(run(c.args).status, 0) << c.args[0];
        EXPECT_EQ(typesOf(file("l.obj")), c.types) << c.args[0];
    }
}

TEST_F(Bindle, BinaryImageHoldsNoRecords)
{
    put("a.obj", object());
    EXPECT_EQ(run({"-C0", "a.obj"}).status, 0);
    EXPECT_EQ(access((s_ / "l.bin").c_str(), F_OK), 0);
    EXPECT_EQ(file("l.bin"), "");
}

TEST_F(Bindle, SideOutputs)
{
    put("a.obj", object());
    const Outcome r = run({"-Eerr.txt", "-T", "--udf=page.html", "a.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(file("err.txt").find("unknown option \"T\""), std::string::npos) << r.err;
    const std::string page = file("page.html");
    EXPECT_NE(page.find("Linker information for "), std::string::npos) << page;
    EXPECT_NE(file("main_page.html").find("a.obj"), std::string::npos);
}

TEST_F(Bindle, TheTargetKeepsItsMode)
{
    put("a.obj", object());
    put("l.obj", "old");
    chmod((s_ / "l.obj").c_str(), 0640);
    ASSERT_EQ(run({"a.obj"}).status, 0);
    struct stat st;
    ASSERT_EQ(stat((s_ / "l.obj").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Bindle, AReadOnlyTargetIsNotReplaced)
{
    put("a.obj", object());
    put("l.obj", "old");
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    chmod((s_ / "l.obj").c_str(), 0444);
    const Outcome r = run({"a.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(378) can't create output file \"l.obj\""), std::string::npos) << r.err;
    EXPECT_EQ(file("l.obj"), "old");
}

TEST_F(Bindle, AnErrorFileThatCannotBeOpenedKeepsStandardError)
{
    put("a.obj", object());
    const Outcome r = run({"-Eno/such/err.txt", "-T", "a.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("unknown option \"T\""), std::string::npos) << r.err;
}

TEST_F(Bindle, SymbolFileNames)
{
    put("a.obj", object());
    EXPECT_EQ(run({"-H", "-Hx.sym", "a.obj"}).status, 0);
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.obj", "l.obj", "x.sym"}));
}

TEST_F(Bindle, UnknownLettersGoOnWithTheRestOfTheArgument)
{
    put("a.obj", object());
    const Outcome r = run({"-Tx", "a.obj"});
    EXPECT_EQ(count(r.err, "(168)"), 1) << r.err; // the x is option -X
}

TEST_F(Bindle, NoArgumentsReadsThemFromStandardInput)
{
    put("a.obj", object());
    const Outcome r = run({}, "-Oout.obj a.obj\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("out.obj").substr(0, 3 + 12), object().substr(0, 15));
}

TEST_F(Bindle, CommandFileAsTheOnlyArgument)
{
    put("a.obj", object());
    put("cmd", "-Oc.obj\na.obj\n");
    EXPECT_EQ(run({"@cmd"}).status, 0);
    EXPECT_FALSE(file("c.obj").empty());
    const Outcome r = run({"@nothere"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(141) can't open command file \"nothere\""), std::string::npos) << r.err;
}

TEST_F(Bindle, RecordFaultsLeaveTheOldOutput)
{
    const bytes_t ident = record(7, identData(LE, "m:A"));
    struct Case {
        const char *what;
        bytes_t bytes;
        int status;
        std::string message;
    } cases[] = {
        {"no END", ident, 1, "(505) no end record found inobject file"},
        {"509 bytes", ident + record(17, bytes_t(509, 'x')) + END, 0, ""},
        {"510 bytes", ident + record(17, bytes_t(510, 'x')) + END, 1, "(506) object file record too long: 3+510"},
        {"65535 bytes", ident + record(17, bytes_t(65535, 'x')) + END, 1, "(506)"},
        {"type 24", ident + record(24, "ab") + END, 1, "(380) unknown record type (24)"},
        {"type 0", ident + record(0, "") + END, 1, "(380) unknown record type (0)"},
        {"data cut short", ident + record(17, "abcdef").substr(0, 6), 1, "(1044) end of file encountered"},
        {"header cut short", ident + bytes_t("\2", 1), 1, "(505)"},
        {"IDENT machine without its zero", record(7, bytes_t("\0\1\2\3\0\1m:A", 9)) + END, 1,
         "(382) incomplete record: type = 7, length = 9"},
        {"IDENT shorter than its orders", record(7, bytes_t("\0\1\2", 3)) + END, 1, "(382)"},
    };
    for (const Case &c : cases) {
        put("a.obj", c.bytes);
        put("l.obj", "older");
        const Outcome r = run({"a.obj"});
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << r.err;
        }
        if (c.status) {
            EXPECT_EQ(file("l.obj"), "older") << c.what;
        } else {
            EXPECT_EQ(file("l.obj").substr(0, ident.size()), ident) << c.what;
        }
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.obj", "l.obj"})) << c.what;
    }
}

TEST_F(Bindle, IdentChecks)
{
    put("a.obj", object("m:A"));
    put("b16.obj", object("m:A", bytes_t("\0\1\2\3\1\0", 6)));
    put("b.obj", object("m:B"));
    put("noarch.obj", object("m"));
    put("v312.obj", object("m:A", LE, 3, 12));
    put("v40.obj", object("m:A", LE, 4, 0));
    put("v0.obj", object("m:A", LE, -1));

    Outcome r = run({"a.obj", "b16.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "(503) ident records do not match"), 2) << r.err;
    EXPECT_EQ(file("l.obj"), "") << "an error leaves no output";

    r = run({"a.obj", "b.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(2081) The device architecture \"B\" does not match previously encountered object "
                         "files \"A\""),
              std::string::npos)
        << r.err;

    r = run({"noarch.obj", "a.obj", "b.obj"});
    EXPECT_NE(r.err.find("(2081) The device architecture \"B\" does not match previously encountered object "
                         "files \"A\""),
              std::string::npos)
        << "an IDENT without architecture records none: " << r.err;

    for (const char *v : {"v312.obj", "v40.obj"}) {
        r = run({v});
        EXPECT_EQ(r.status, 1) << v;
        EXPECT_NE(r.err.find("(504) object code version is greater than 3.11"), std::string::npos) << r.err;
    }
    r = run({"a.obj", "v312.obj"});
    EXPECT_EQ(r.status, 0) << "only the first IDENT is checked: " << r.err;

    r = run({"-M", "a.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Object code version is 3.11\n\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Machine type is m\n\n"), std::string::npos) << r.out;

    r = run({"-M", "-Qzep18x", "v0.obj"});
    EXPECT_EQ(r.out.find("Object code version"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Machine type is zep18x\n\n"), std::string::npos) << r.out;

    r = run({"-Mmap.txt", "a.obj"});
    EXPECT_NE(file("map.txt").find("Machine type is m\n"), std::string::npos);
}

TEST_F(Bindle, OutputRoundTrip)
{
    // A model with IDENT and END only, written by the object library.
    put("src.obj", object("zep:z18", LE));
    objcode_t *m = objcode_new();
    FILE *f = fopen((s_ / "src.obj").c_str(), "rb");
    ASSERT_TRUE(objcode_read(m, f));
    fclose(f);
    f = fopen((s_ / "w.obj").c_str(), "wb");
    ASSERT_TRUE(objcode_write(m, f));
    fclose(f);
    objcode_free(m);

    const Outcome r = run({"w.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string w = file("w.obj"), l = file("l.obj");
    const size_t identLen = 3 + (uint8_t(w[0]) | uint8_t(w[1]) << 8);
    ASSERT_EQ(w[2], 7);
    EXPECT_EQ(l.substr(0, identLen), w.substr(0, identLen));
    std::vector<unsigned> types;
    for (size_t at = 0; at + 3 <= l.size();) {
        const size_t n = uint8_t(l[at]) | size_t(uint8_t(l[at + 1])) << 8;
        EXPECT_LE(n, 509u);
        types.push_back(uint8_t(l[at + 2]));
        at += 3 + n;
        ASSERT_LE(at, l.size());
    }
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), 6u);
    EXPECT_EQ(l.substr(l.size() - 5), END);

    EXPECT_TRUE(fileid_is_obj((s_ / "l.obj").c_str()));
    objcode_t *back = objcode_new();
    f = fopen((s_ / "l.obj").c_str(), "rb");
    EXPECT_TRUE(objcode_read(back, f));
    fclose(f);
    EXPECT_STREQ(objcode_getMachine(back), "zep");
    objcode_free(back);
}

TEST_F(Bindle, LibrariesAndSymbolFilesAreInputs)
{
    put("a.obj", object());
    put("s.syf", record(4, bytes_t()) + END);
    EXPECT_EQ(run({"a.obj", "s.syf"}).status, 0);
    const Outcome r = run({"a.obj", "none.lib"});
    EXPECT_NE(r.err.find("(141) can't open library file \"none.lib\""), std::string::npos) << r.err;
}

} // namespace

// ---- Linking text and relocations ----

namespace {

// a.obj: text 00 00 12 34 with a 2-byte NAME relocation to _f at 0; b.obj:
// text FF FF defining _f at 0.
void writeModel(objcode_t *m, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(objcode_write(m, f));
    fclose(f);
    objcode_free(m);
}

class Linked : public Bindle {
protected:
    void objects()
    {
        objcode_t *a = objcode_new();
        objpsect_t *t = objcode_needPsect(a, "text");
        objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
        const uint8_t at[] = {0, 0, 0x12, 0x34};
        objpsect_appendText(t, at, 4);
        objpsect_setTextReloc(t, 0, objreloc_new(a, OBJ_RELOC_NAME, 2, "_f"));
        vec_add(a->symbols.list, objsym_new("_f", OBJ_SYM_EXTERN, a));
        writeModel(a, s_ / "a.obj");

        objcode_t *b = objcode_new();
        objpsect_t *u = objcode_needPsect(b, "text");
        objpsect_setFlags(u, OBJ_PSECT_GLOBAL);
        const uint8_t bt[] = {0xFF, 0xFF};
        objpsect_appendText(u, bt, 2);
        objsym_t *f = objsym_new("_f", OBJ_SYM_NULTY, b);
        objsym_setFlags(f, OBJ_SYMF_GLOBAL);
        objsym_setPsect(f, "text");
        objsym_setValue(f, 0);
        vec_add(b->symbols.list, f);
        writeModel(b, s_ / "b.obj");
    }
    std::string hex(const std::string &obj)
    {
        const Outcome r = run_program(QV8_VERSION_DIR "/zep/bin/romforge", {obj, "-Ol.hex"}, s_.path());
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        return file("l.hex");
    }
};

TEST_F(Linked, TwoModulesEndToEnd)
{
    objects();
    const Outcome r = run({"-Ptext=100h", "-Ol.obj", "a.obj", "b.obj"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const std::string h = hex("l.obj");
    EXPECT_NE(h.find(":0601000004011234FFFFB0"), std::string::npos) << h;
    EXPECT_NE(h.find(":00000001FF"), std::string::npos) << h;
}

} // namespace

namespace {

TEST_F(Linked, PlacementOptionFaults)
{
    objects();
    const struct {
        std::vector<std::string> opts;
        const char *message;
    } cases[] = {
        {{"-ACODE=0"}, "(444) expected \"-\" in -A spec"},
        {{"-ACODE="}, "(442) missing address in -A spec"},
        {{"-ACODE=0-0FFh;"}, "(449) syntax error in -A spec: ;"},
        {{"-ACODE=0-FF"}, "(445) bad high address \"CODE=0-FF\" in -A spec"},
        {{"-ACODE"}, "(441) bad -A spec: \"CODE\""},
        // Ranges that would wrap at 32 bits.
        {{"-ACODE=0FFh-0"}, "(445) bad high address"},
        {{"-ACODE=0-0FFh-10h"}, "(446) bad overrun address"},
        {{"-ACODE=10h-0FFFFFFFFh/20h"}, "(447) bad load address"},
        {{"-ACODE=0-7FFFFFFFhx3"}, "(448) bad repeat count"},
        {{"-ACODE=100000000h-100000001h"}, "(443) bad low address"},
        {{"-SCLASS=0"}, "(438) bad size in -S option"},
        {{"-Dx=0"}, "(440) bad delta value in -D spec"},
        {{"-Dx=256"}, "(440) bad delta value in -D spec"},
        {{"-Ptext=./."}, "(454) link and load address can't both be set to \".\" in -P option"},
        {{"-Ptext=100h%"}, "(453) missing number after \"%\" in -P option"},
        {{"-Pnone=100h"}, "(450) psect \"none\" was never defined, or is local"},
        {{"-Ptext=100h", "-GA/0"}, "(435) bad segment selector \"A/0\""},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.opts;
        args.insert(args.end(), {"a.obj", "b.obj"});
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1) << c.opts[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.opts[0] << ": " << r.err;
    }
    const Outcome r = run({"-Cdata=RAM", "-Cdata=RAM", "-Cdata=ROM", "a.obj", "b.obj"});
    EXPECT_NE(r.err.find("(484) psect \"data\" can't be in classes \"ROM\" and \"RAM\""), std::string::npos) << r.err;
}

TEST_F(Linked, RelinkedAndListedOutputsGiveTheSameHex)
{
    objects();
    ASSERT_EQ(run({"-L", "-Ptext=100h", "-Ol.obj", "a.obj", "b.obj"}).status, 0);
    EXPECT_NE(hex("l.obj").find(":0601000004011234FFFFB0"), std::string::npos);
    Outcome r = run({"-R", "-Or.obj", "a.obj", "b.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"-Ptext=100h", "-Ol.obj", "r.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(hex("l.obj").find(":0601000004011234FFFFB0"), std::string::npos) << file("l.hex");
    // Alone, a.obj keeps its reference to _f for the next link.
    ASSERT_EQ(run({"-R", "-Or.obj", "a.obj"}).status, 0);
    objcode_t *back = objcode_new();
    FILE *in = fopen((s_ / "r.obj").c_str(), "rb");
    ASSERT_TRUE(objcode_read(back, in));
    fclose(in);
    objpsect_t *text = objcode_findPsect(back, "text");
    ASSERT_TRUE(text);
    const objtext_reloc_t *e = objpsect_getTextReloc(text, 0);
    ASSERT_TRUE(e);
    EXPECT_EQ(objreloc_getType(e->reloc), uint32_t(OBJ_RELOC_NAME));
    objcode_free(back);
}

// -L describes plain relocations, -LM segment and bit-field ones: an
// absolute entry naming the psect, its size kept (in bits for a bit field).
TEST_F(Linked, RelocationDescriptionsOfAnAbsoluteOutput)
{
    struct {
        uint32_t kind, size;
        const char *option;
        bool listed;
        uint32_t outKind;
    } cases[] = {
        {OBJ_RELOC_NAME, 2, "-L", true, OBJ_RELOC_ABS},
        {OBJ_RELOC_NAME, 2, "-LM", false, 0},
        {OBJ_RELOC_BIT_NAME, 12, "-LM", true, OBJ_RELOC_BIT_ABS},
        {OBJ_RELOC_BIT_NAME, 12, "-L", false, 0},
        {OBJ_RELOC_BIT_NAME, 12, "-LLM", true, OBJ_RELOC_BIT_ABS},
    };
    for (const auto &c : cases) {
        objects();
        objcode_t *a = objcode_new();
        objpsect_t *t = objcode_needPsect(a, "text");
        objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
        const uint8_t at[] = {0, 0, 0x12, 0x34};
        objpsect_appendText(t, at, 4);
        objpsect_setTextReloc(t, 0, objreloc_new(a, c.kind, c.size, "_f"));
        vec_add(a->symbols.list, objsym_new("_f", OBJ_SYM_EXTERN, a));
        writeModel(a, s_ / "a.obj");
        const Outcome r = run({c.option, "-Ptext=100h", "a.obj", "b.obj"});
        ASSERT_EQ(r.status, 0) << r.err;
        objcode_t *back = objcode_new();
        FILE *in = fopen((s_ / "l.obj").c_str(), "rb");
        ASSERT_TRUE(objcode_read(back, in)) << c.option;
        fclose(in);
        objpsect_t *text = objcode_findPsect(back, "text");
        ASSERT_TRUE(text);
        const objtext_reloc_t *e = objpsect_getTextReloc(text, 0x100);
        EXPECT_EQ(e != nullptr, c.listed) << c.option << " " << c.kind;
        if (e && c.listed) {
            EXPECT_EQ(objreloc_getType(e->reloc), c.outKind);
            EXPECT_EQ(objreloc_getSize(e->reloc), c.size);
            EXPECT_EQ(objreloc_getByteCount(e->reloc), 2u);
        }
        objcode_free(back);
    }
    // romforge takes the plain description.
    objects();
    ASSERT_EQ(run({"-L", "-Ptext=100h", "a.obj", "b.obj"}).status, 0);
    EXPECT_NE(hex("l.obj").find(":0601000004011234FFFFB0"), std::string::npos);
}

} // namespace

namespace {

// A module of one text byte in psect text defining `def` and using `use`.
void module(const std::string &path, const std::string &def, const std::string &use)
{
    objcode_t *m = objcode_new();
    objpsect_t *t = objcode_needPsect(m, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    const uint8_t byte = 0xAA;
    objpsect_appendText(t, &byte, 1);
    if (!def.empty()) {
        objsym_t *d = objsym_new(def.c_str(), OBJ_SYM_NULTY, m);
        objsym_setFlags(d, OBJ_SYMF_GLOBAL);
        objsym_setPsect(d, "text");
        vec_add(m->symbols.list, d);
    }
    if (!use.empty()) {
        objsym_t *u = objsym_new(use.c_str(), OBJ_SYM_EXTERN, m);
        objsym_setFlags(u, OBJ_SYMF_GLOBAL);
        vec_add(m->symbols.list, u);
    }
    writeModel(m, path);
}

TEST_F(Linked, LibrariesTakeWhatIsUndefinedAtTheirScan)
{
    objects();
    const std::string shelvar = QV8_VERSION_DIR "/zep/bin/shelvar";
    ASSERT_EQ(run_program(shelvar, {"r", "x.lib", "b.obj"}, s_.path()).status, 0);
    ASSERT_EQ(run({"-Ptext=100h", "a.obj", "x.lib"}).status, 0);
    EXPECT_NE(hex("l.obj").find(":0601000004011234FFFFB0"), std::string::npos);
    // Before its user it takes nothing.
    const Outcome r = run({"-Ptext=100h", "x.lib", "a.obj"});
    EXPECT_NE(r.err.find("_f"), std::string::npos) << r.err;

    // Each module needs the one after it: one scan per module, and one more.
    for (int n : {9, 10}) {
        std::vector<std::string> members;
        for (int k = n - 1; k >= 0; k--) {
            const std::string name = "m" + std::to_string(k) + ".obj";
            module(s_ / name, "s" + std::to_string(k), k + 1 < n ? "s" + std::to_string(k + 1) : "");
            members.push_back(name);
        }
        module(s_ / "main.obj", "", "s0");
        members.insert(members.begin(), {"r", "o.lib"});
        remove((s_ / "o.lib").c_str());
        ASSERT_EQ(run_program(shelvar, members, s_.path()).status, 0);
        const Outcome o = run({"-Ptext=100h", "main.obj", "o.lib"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(count(o.err, "(522) library \"o.lib\" is badly ordered"), n == 10 ? 1 : 0) << n << o.err;
        // Every module's byte is linked, main's first.
        char head[16];
        snprintf(head, sizeof head, ":%02X010000", n + 1);
        std::string data = head;
        for (int k = 0; k <= n; k++)
            data += "AA";
        EXPECT_NE(hex("l.obj").find(data), std::string::npos) << n;
    }
}

} // namespace

namespace {

TEST_F(Linked, ByteOrdersOfTheIdentRecord)
{
    auto orders = [](objcode_t *m) {
        // Its own orders: the default is shared by every model.
        static objbyteorder_t own = *objbyteorder_default();
        m->records.byteorder = &own;
        objbyteorder_set32(objcode_getByteOrder(m), 1, 2, 3, 0);
        objbyteorder_set16(objcode_getByteOrder(m), 1, 0);
    };
    objcode_t *a = objcode_new();
    orders(a);
    objpsect_t *t = objcode_needPsect(a, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    const uint8_t at[] = {0, 0, 0x12, 0x34};
    objpsect_appendText(t, at, 4);
    objpsect_setTextReloc(t, 0, objreloc_new(a, OBJ_RELOC_NAME, 2, "_f"));
    objsym_t *uf = objsym_new("_f", OBJ_SYM_EXTERN, a);
    objsym_setFlags(uf, OBJ_SYMF_GLOBAL);
    vec_add(a->symbols.list, uf);
    writeModel(a, s_ / "a.obj");

    objcode_t *b = objcode_new();
    orders(b);
    objpsect_t *u = objcode_needPsect(b, "text");
    objpsect_setFlags(u, OBJ_PSECT_GLOBAL);
    const uint8_t bt[] = {0xFF, 0xFF, 0, 0, 0, 0};
    objpsect_appendText(u, bt, 6);
    objpsect_setTextReloc(u, 2, objreloc_new(b, OBJ_RELOC_NAME, 4, "_g"));
    objsym_t *f = objsym_new("_f", OBJ_SYM_NULTY, b);
    objsym_setFlags(f, OBJ_SYMF_GLOBAL);
    objsym_setPsect(f, "text");
    vec_add(b->symbols.list, f);
    objsym_t *g = objsym_new("_g", OBJ_SYM_NULTY, b);
    objsym_setFlags(g, OBJ_SYMF_GLOBAL);
    objsym_setValue(g, 0x1234);
    vec_add(b->symbols.list, g);
    writeModel(b, s_ / "b.obj");

    const Outcome r = run({"-Ptext=100h", "a.obj", "b.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(hex("l.obj").find(":0A01000001041234FFFF12000034"), std::string::npos) << file("l.hex");
    objcode_t *back = objcode_new();
    FILE *in = fopen((s_ / "l.obj").c_str(), "rb");
    ASSERT_TRUE(objcode_read(back, in));
    fclose(in);
    std::map<std::string, uint32_t> values;
    for (uint32_t i = 0; i < objcode_countSymbols(back); i++) {
        objsym_t *s = objcode_getSymbol(back, i);
        values[objsym_getName(s)] = objsym_getValue(s);
    }
    objcode_free(back);
    EXPECT_EQ(values["_f"], 0x104u);
    EXPECT_EQ(values["_g"], 0x1234u);
}

TEST_F(Linked, APsectOverItsMaximumSizeLeavesNoOutput)
{
    objcode_t *a = objcode_new();
    objpsect_t *t = objcode_needPsect(a, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    objpsect_setMaxSize(t, 2);
    const uint8_t at[] = {1, 2, 3};
    objpsect_appendText(t, at, 3);
    writeModel(a, s_ / "a.obj");
    const Outcome r = run({"-Ptext=100h", "a.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(497) psect \"text\" exceeds max size"), std::string::npos) << r.err;
    EXPECT_TRUE(file("l.obj").empty());
}

} // namespace

namespace {

TEST_F(Bindle, DamagedTextAndRelocationRecords)
{
    const bytes_t ident = record(7, identData(LE, "m:A"));
    // A RELOC with no TEXT before it in its module, and a TEXT too short for its name.
    put("r.obj", ident + record(3, bytes_t("\0\0\x12text\0", 8)) + END);
    put("t.obj", ident + record(1, bytes_t("\0\0", 2)) + END);
    Outcome r = run({"r.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "(508) relocation offset (0) out of range"), 1) << r.err;
    r = run({"t.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "(516) text record has bad length: 2-4-(0+1) < 0"), 1) << r.err;
}

} // namespace

namespace {

bytes_t u32le(uint32_t v)
{
    bytes_t b;
    for (int i = 0; i < 4; i++)
        b += char(v >> (8 * i) & 0xFF);
    return b;
}

bytes_t symEntry(uint32_t value, unsigned flags, const std::string &psect, const std::string &name)
{
    return u32le(value) + char(flags & 0xFF) + char(flags >> 8) + psect + '\0' + name + '\0';
}

// One module with a source file, a line, two local labels and a 1-byte
// field in psect text that overflows when text lies at 120h.
bytes_t linedModule()
{
    const bytes_t ident = record(7, identData(LE, "m:A"));
    const bytes_t psect = record(2, bytes_t("\x10\0text\0", 7));
    const bytes_t text = record(1, u32le(0) + "text" + '\0' + bytes_t(2, '\0'));
    const bytes_t syms = record(4, symEntry(1, OBJ_SYM_FILNAM, "", "x.c") + symEntry(0, OBJ_SYM_LINENO, "text", "12") +
                                       symEntry(1, OBJ_SYM_NULTY, "text", "l123") +
                                       symEntry(1, OBJ_SYM_NULTY, "text", "l12a"));
    const bytes_t reloc = record(3, bytes_t("\1\0\x11text\0", 8));
    return ident + psect + syms + text + reloc + END;
}

TEST_F(Bindle, LocalSymbolsAndSourceLines)
{
    put("m.obj", linedModule());
    // The overflow names the source line of its field.
    Outcome r = run({"-Ptext=120h", "m.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("x.c: 12: (1356) fixup overflow referencing psect text (0x120) into 1 byte at 0x121"),
              std::string::npos)
        << r.err;

    const struct {
        const char *option;
        std::vector<std::string> names;
    } cases[] = {
        {"-W0", {"12", "l123", "l12a", "x.c"}},
        {"-Z", {"12", "l12a", "x.c"}},
        {"-X", {}},
    };
    for (const auto &c : cases) {
        r = run({c.option, "--fixupoverflow=ignore", "-Ptext=120h", "m.obj"});
        ASSERT_EQ(r.status, 0) << c.option << r.err;
        objcode_t *back = objcode_new();
        FILE *in = fopen((s_ / "l.obj").c_str(), "rb");
        ASSERT_TRUE(objcode_read(back, in)) << c.option;
        fclose(in);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < objcode_countSymbols(back); i++) {
            objsym_t *s = objcode_getSymbol(back, i);
            if (objsym_getName(s)[0] != '_')
                names.push_back(objsym_getName(s));
            if (!strcmp(objsym_getName(s), "l12a")) {
                EXPECT_EQ(objsym_getValue(s), 0x121u);
            }
        }
        objcode_free(back);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << c.option;
    }
}

// Line entries from two source files at one address, one of them given
// twice, and a second input with a file of the same name: the repeat is
// listed once, and a field names the last line at or before it.
TEST_F(Bindle, RepeatedAndSharedLineEntries)
{
    const bytes_t ident = record(7, identData(LE, "m:A"));
    const bytes_t psect = record(2, bytes_t("\x10\0text\0", 7));
    const bytes_t text = record(1, u32le(0) + "text" + '\0' + bytes_t(2, '\0'));
    const bytes_t reloc = record(3, bytes_t("\1\0\x11text\0", 8));
    const bytes_t syms =
        record(4, symEntry(0, OBJ_SYM_FILNAM, "", "b.c") + symEntry(1, OBJ_SYM_LINENO, "text", "7") +
                      symEntry(1, OBJ_SYM_LINENO, "text", "7") + symEntry(0, OBJ_SYM_LINENO, "text", "3") +
                      symEntry(0, OBJ_SYM_FILNAM, "", "a.c") + symEntry(1, OBJ_SYM_LINENO, "text", "9"));
    put("m.obj", ident + psect + syms + text + reloc + END);
    const bytes_t other = record(4, symEntry(0, OBJ_SYM_FILNAM, "", "a.c") + symEntry(0, OBJ_SYM_LINENO, "text", "1"));
    put("k.obj", ident + psect + other + record(1, u32le(0) + "text" + '\0' + bytes_t(1, '\0')) + END);
    Outcome r = run({"-Ptext=120h", "m.obj", "k.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("b.c: 7: (1356) fixup overflow"), std::string::npos) << r.err;

    r = run({"--fixupoverflow=ignore", "-Ptext=120h", "--tmf=l.tmf", "m.obj", "k.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string tmf = file("l.tmf"), here = s_.path() + "/";
    const size_t from = tmf.find("%LINETAB"), to = tmf.find("%SYMTAB");
    ASSERT_NE(from, std::string::npos) << tmf;
    ASSERT_NE(to, std::string::npos) << tmf;
    const std::string lines = tmf.substr(from, to - from);
    EXPECT_EQ(count(lines, ">7:" + here + "b.c"), 1) << lines;
    EXPECT_EQ(count(lines, ">3:" + here + "b.c"), 1) << lines;
    EXPECT_EQ(count(lines, ">9:" + here + "a.c"), 1) << lines;
    EXPECT_EQ(count(lines, ">1:" + here + "a.c"), 1) << lines;
    EXPECT_LT(lines.find("$k.obj"), lines.find("$m.obj")) << lines;
}

} // namespace

namespace {

// Psects of two bytes each, placed by -P options; read back by their __L
// and __H symbols (link address, end).
class Placed : public Linked {
protected:
    void SetUp() override
    {
        objcode_t *m = objcode_new();
        for (const char *name : {"reset_vec", "init", "powerup", "a", "b", "c", "stack", "bss"}) {
            objpsect_t *p = objcode_needPsect(m, name);
            objpsect_setFlags(p, OBJ_PSECT_GLOBAL);
            const uint8_t two[] = {1, 2};
            objpsect_appendText(p, two, 2);
        }
        writeModel(m, s_ / "p.obj");
    }
    std::map<std::string, uint32_t> links()
    {
        std::map<std::string, uint32_t> at;
        objcode_t *back = objcode_new();
        FILE *in = fopen((s_ / "l.obj").c_str(), "rb");
        EXPECT_TRUE(in && objcode_read(back, in));
        if (in)
            fclose(in);
        for (uint32_t i = 0; i < objcode_countSymbols(back); i++) {
            objsym_t *s = objcode_getSymbol(back, i);
            if (!strncmp(objsym_getName(s), "__L", 3) || !strncmp(objsym_getName(s), "__H", 3))
                at[objsym_getName(s) + 2] = objsym_getValue(s);
        }
        objcode_free(back);
        return at;
    }
};

TEST_F(Placed, PlacementOptions)
{
    using A = std::map<std::string, uint32_t>;
    const struct {
        std::vector<std::string> opts;
        A at;
    } cases[] = {
        {{"-Preset_vec=0,init"}, A{{"Lreset_vec", 0}, {"Linit", 2}}},
        {{"-ACODE=400h-4FFh", "-Ppowerup=CODE,init"}, A{{"Lpowerup", 0x400}, {"Linit", 0x402}}},
        // b and c go inside a, at its end.
        {{"-Pa+b+c=100h"}, A{{"La", 0x100}, {"Ha", 0x106}}},
        {{"-Pstack=-800h"}, A{{"Lstack", 0x7FE}, {"Hstack", 0x800}}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.opts;
        args.push_back("p.obj");
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << c.opts.back() << r.err;
        const A got = links();
        for (const auto &[name, address] : c.at) {
            ASSERT_TRUE(got.count(name)) << name;
            EXPECT_EQ(got.at(name), address) << c.opts.back() << " " << name;
        }
    }
    Outcome r = run({"-ABANK=0-0FFhx0", "-Pbss=BANK", "p.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(1315) undefined or empty class used to link psect bss"), std::string::npos) << r.err;
    r = run({"-Pa=100h", "-Pb=101h", "p.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(596) segment \"a\" (100-101) overlaps segment \"b\" (101-102)"), std::string::npos)
        << r.err;
}

} // namespace

namespace {

TEST_F(Linked, BinaryImageFromItsBase)
{
    objects();
    Outcome r = run({"-C1000h", "-Ptext=1100h", "a.obj", "b.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string image = file("l.bin");
    EXPECT_EQ(image, std::string(0x100, '\0') + bytes_t("\x04\x11\x12\x34\xFF\xFF", 6));
    r = run({"-C1000h", "-Ptext=800h", "a.obj", "b.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(989) module has code below file base of 01000h"), std::string::npos) << r.err;
}

} // namespace

namespace {

struct LibEntry {
    std::string name;
    std::vector<std::string> defines;
    std::string body;
};

// A library of the entries, in the layout the librarian writes; the u16
// sizes are kept modulo 65536 as it keeps them.
std::string library(const std::vector<LibEntry> &entries)
{
    std::string dir, bodies;
    for (const LibEntry &e : entries) {
        std::string syms;
        for (const std::string &d : e.defines)
            syms += '\0' + d + '\0';
        uint8_t h[LIB_ENTRY_SIZE];
        lib_encodeEntry(h, lib_module_t{uint16_t(syms.size()), uint16_t(e.defines.size()), uint32_t(e.body.size()), 0});
        dir += std::string(reinterpret_cast<char *>(h), sizeof h) + e.name + '\0' + syms;
        bodies += e.body;
    }
    uint8_t h[LIB_HEADER_SIZE];
    lib_encodeHeader(h, lib_header_t{uint16_t(dir.size()), uint16_t(entries.size())});
    return std::string(reinterpret_cast<char *>(h), sizeof h) + dir + bodies;
}

TEST_F(Linked, LibraryDirectories)
{
    objects();
    const std::string b = file("b.obj");
    // Past 64 KiB of directory, the module that defines _f is still found.
    std::vector<LibEntry> big;
    for (int i = 0; i < 300; i++)
        big.push_back({"pad" + std::to_string(i) + ".obj", {std::string(240, 'p') + std::to_string(i)}, END});
    big.push_back({"b.obj", {"_f"}, b});
    const std::string lib = library(big);
    ASSERT_GT(lib.size(), 65536u);
    put("big.lib", lib);
    Outcome r = run({"-Ptext=100h", "a.obj", "big.lib"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(hex("l.obj").find(":0601000004011234FFFFB0"), std::string::npos);

    // Intermediate code is never taken, even when it defines what is missing.
    put("p1.lib", library({{"f.p1", {"_f"}, b}}));
    r = run({"-Ptext=100h", "a.obj", "p1.lib"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(2096) undefined symbol \"_f\""), std::string::npos) << r.err;
    put("p1.lib", library({{"f.p1", {"_f"}, b}, {"b.obj", {"_f"}, b}}));
    r = run({"-Ptext=100h", "a.obj", "p1.lib"});
    EXPECT_EQ(r.status, 0) << r.err;

    // A library cut inside a body: one 507.
    put("cut.lib", library({{"b.obj", {"_f"}, b}}).substr(0, 40));
    r = run({"-Ptext=100h", "a.obj", "cut.lib"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "(507)"), 1) << r.err;
}

} // namespace

namespace {

// A copy of bindle away from the installation, with no device data beside
// it, links the same.
TEST_F(Linked, OutsideTheInstallation)
{
    objects();
    const std::string copy = s_ / "bindle";
    write_file(copy, read_file(program));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    const Outcome r = run_program(copy, {"-Ptext=100h", "a.obj", "b.obj"}, s_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(hex("l.obj").find(":0601000004011234FFFFB0"), std::string::npos);
}

} // namespace

namespace {

TEST_F(Linked, SymbolFiles)
{
    objects();
    const struct {
        std::vector<std::string> opts;
        const char *file;
        std::vector<std::string> has, hasNot;
    } cases[] = {
        {{"-Dx.sym"}, "x.sym", {"0104 _f\n", "0100 __Ltext\n"}, {"%locals"}},
        {{"-H"}, "l.sym", {"_f 104 0\n", "%locals\n"}, {"%segments"}},
        {{"-H+s.sym"}, "s.sym", {"_f 104 0 ABS 0\n", "%segments\ntext 100 105  100 0\n", "%locals\n"}, {}},
        // Loaded 100h below its link address.
        {{"-H", "-Ptext=200h/100h"}, "l.sym", {"_f 204 -100\n"}, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.opts;
        if (args.size() == 1)
            args.push_back("-Ptext=100h");
        args.insert(args.end(), {"a.obj", "b.obj"});
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << c.opts[0] << r.err;
        const std::string text = file(c.file);
        for (const std::string &h : c.has)
            EXPECT_NE(text.find(h), std::string::npos) << c.opts[0] << " " << h << "\n" << text;
        for (const std::string &h : c.hasNot)
            EXPECT_EQ(text.find(h), std::string::npos) << c.opts[0] << " " << h << "\n" << text;
    }
    // The locals of pass 2 follow their input's name.
    put("m.obj", linedModule());
    Outcome r = run({"-H", "--fixupoverflow=ignore", "-Ptext=120h", "m.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("l.sym").find("%locals\nm.obj\nx.c\n12 120 0\nl123 121 0\nl12a 121 0\n"), std::string::npos)
        << file("l.sym");

    // A symbol file that cannot be written whole fails the link.
    if (access("/dev/full", W_OK) == 0) {
        r = run({"-H/dev/full", "-Ptext=100h", "a.obj", "b.obj"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(413) write error on \"/dev/full\""), std::string::npos) << r.err;
        r = run({"-M/dev/full", "-Ptext=100h", "a.obj", "b.obj"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(413) write error on \"/dev/full\""), std::string::npos) << r.err;
    }
}

} // namespace

namespace {

// Each kind of line of the symbol file, in its short, full and extended form.
TEST_F(Bindle, SymbolFileLines)
{
    const bytes_t ident = record(7, identData(LE, "m:A"));
    const bytes_t psect = record(2, bytes_t("\x10\0text\0", 7));
    const bytes_t text = record(1, u32le(0) + "text" + '\0' + bytes_t(4, '\0'));
    const bytes_t syms = record(
        4, symEntry(0, OBJ_SYM_FILNAM, "", "s.c") + symEntry(0xFFFFFFFE, OBJ_SYM_STACK, "", "frame") +
               symEntry(0x1A, OBJ_SYM_REGNAM, "", "wreg") + symEntry(3, OBJ_SYM_NULTY, "text", "here") +
               symEntry(2, unsigned(OBJ_SYM_NULTY) | unsigned(OBJ_SYMF_GLOBAL), "text", "_main"));
    put("s.obj", ident + psect + syms + text + END);
    const struct {
        const char *option;
        std::vector<std::string> lines;
    } cases[] = {
        {"-D", {"0102 _main\n", "0103 here\n"}},
        {"-H", {"_main 102 0\n", "s.obj\n", "s.c\n", "frame stk -2\n", "wreg reg 1A\n", "here 103 0\n"}},
        {"-H+", {"_main 102 0 ABS 0\n", "frame stk -2\n", "wreg reg 1A\n", "here 103 0 ABS 0\n"}},
    };
    for (const auto &c : cases) {
        const Outcome r = run({c.option, "-Ptext=100h", "s.obj"});
        ASSERT_EQ(r.status, 0) << c.option << r.err;
        const std::string sym = file("l.sym");
        for (const std::string &line : c.lines)
            EXPECT_NE(sym.find(line), std::string::npos) << c.option << " " << line << sym;
    }
}

TEST_F(Bindle, AvmapKeys)
{
    put("m.obj", linedModule());
    // Only the section of the machine "m" counts, in any case; its header
    // line carries the default entry.
    put("av.txt", "# keys\nother - K1\n\ttext K2\nM - KA\n\ttext KT\n\tnone KX\n  \t \nnext - KN\n");
    Outcome r = run({"-H", "-Vav.txt", "--fixupoverflow=ignore", "-Ptext=120h", "m.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string sym = file("l.sym");
    EXPECT_NE(sym.find("AS l12a KA:121\n"), std::string::npos) << sym;
    EXPECT_NE(sym.find("SG text KT:120 121\n"), std::string::npos) << sym;
    EXPECT_EQ(sym.find("%locals"), std::string::npos) << sym;

    // A failed link leaves the previous symbol file as it was.
    put("av.txt", "M - KA\n\ttext KT\n\tbad\n");
    r = run({"-H", "-Vav.txt", "--fixupoverflow=ignore", "-Ptext=120h", "m.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "(463) missing memory key in avmap file"), 1) << r.err;
    EXPECT_EQ(file("l.sym"), sym);
    put("av.txt", "other - K1\n");
    r = run({"-H", "-Vav.txt", "--fixupoverflow=ignore", "-Ptext=120h", "m.obj"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count(r.err, "(464) missing key in avmap file"), 1) << r.err;
    EXPECT_EQ(file("l.sym"), sym);
}

} // namespace

namespace {

bytes_t vals(std::initializer_list<uint32_t> v)
{
    bytes_t b;
    for (uint32_t x : v)
        b += char(OBJ_CMPLX_VAL) + u32le(x);
    return b;
}

// A listing with a 4-digit value relocated to 12345h, text dropped by a
// false condition, and a 1-byte value that overflows.
bytes_t rlfListing()
{
    const bytes_t end(1, char(OBJ_CMPLX_END));
    return record(17, "v=") +
           record(18, u32le(0) + char(0) + char(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 4)) + char(4) +
                          vals({0x12345}) + end) +
           record(19, vals({0}) + end) + record(17, " hidden") + record(19, vals({1}) + end) + record(17, " shown") +
           record(18, u32le(0) + char(0) + char(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)) + char(2) +
                          vals({0x123}) + end) +
           END;
}

TEST_F(Bindle, ListingUpdate)
{
    const bytes_t obj = record(7, identData(LE, "m:A")) + record(16, bytes_t("x.rlf\0x.lst\0", 12)) + END;
    put("m.obj", obj);
    put("x.rlf", rlfListing());
    // A listing's overflows are reported into the listing alone.
    Outcome r = run({"m.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("x.lst"), "v=2345 shown23");
    // Made beside the old listing and renamed over it: nothing else is left.
    EXPECT_EQ(listing(), (std::vector<std::string>{"l.obj", "m.obj", "x.lst", "x.rlf"}));

    r = run({"--fixupoverflow=lstwarn", "m.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("x.lst"), "v=2345 shown\n" + std::string(17, ' ') + "fixup overflow storing 0x123 in 1 byte" +
                                 std::string(17, ' ') + "23");
    EXPECT_NE(r.err.find("fixup overflow messages have been recorded in the list file \"x.lst\""),
              std::string::npos)
        << r.err;

    for (const char *off : {"--norlf", "-R"}) {
        remove((s_ / "x.lst").c_str());
        EXPECT_EQ(run({off, "--fixupoverflow=ignore", "m.obj"}).status, 0) << off;
        EXPECT_NE(access((s_ / "x.lst").c_str(), F_OK), 0) << off;
    }

    // Beside an object in another directory.
    remove((s_ / "x.rlf").c_str());
    mkdir((s_ / "sub").c_str(), 0755);
    put("sub/m.obj", obj);
    put("sub/x.rlf", rlfListing());
    r = run({"--fixupoverflow=ignore", "sub/m.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("sub/x.lst"), "v=2345 shown23");
    remove((s_ / "sub/x.rlf").c_str());
    r = run({"--fixupoverflow=ignore", "sub/m.obj"});
    EXPECT_NE(r.err.find("(524) unable to open list file \"x.rlf\""), std::string::npos) << r.err;
}

TEST_F(Bindle, ListingNotWrittenWhole)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    put("m.obj", record(7, identData(LE, "m:A")) + record(16, bytes_t("x.rlf\0/dev/full\0", 16)) + END);
    put("x.rlf", rlfListing());
    const Outcome r = run({"--fixupoverflow=ignore", "m.obj"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("(413) write error on \"/dev/full\""), std::string::npos) << r.err;
    EXPECT_EQ(file("l.obj"), "");
}

} // namespace

namespace {

// The symbol file bindle writes, read back as the driver reads it after a
// pre-link.
TEST_F(Linked, SymbolFileReadsBackInTheDriver)
{
    objects();
    const Outcome r = run({"-H+s.sym", "-Ptext=100h", "a.obj", "b.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    symt_init();
    ASSERT_EQ(symt_read((s_ / "s.sym").c_str()), 1) << file("s.sym");
    ASSERT_TRUE(symt_exists("_f")) << file("s.sym");
    EXPECT_EQ(symt_value("_f"), 0x104u);
    ASSERT_TRUE(symt_hasPsect("text")) << file("s.sym");
    EXPECT_EQ(symt_psectSize("text"), 6u) << file("s.sym");
    ASSERT_NE(symt_symbol("_f")->link, nullptr);
    EXPECT_EQ(symt_symbol("_f")->link->name, "text");
    ASSERT_EQ(symt_segments().size(), 1u) << file("s.sym");
    EXPECT_EQ(symt_segments()[0].name, "text");
    EXPECT_EQ(symt_segments()[0].start, 0x100u);
    EXPECT_EQ(symt_segments()[0].length, 6u);
    symt_clear();
}

} // namespace

#ifdef BINDLE_GOLDEN
namespace {

// Maps of links of sources the installed assembler made.
class Mapped : public Bindle {
protected:
    void assemble(const std::string &name, const std::string &text)
    {
        put(name + ".as", text);
        const Outcome r = run_program(QV8_VERSION_DIR "/zep/bin/aszep18", {"-18f452", name + ".as"}, s_.path());
        ASSERT_EQ(r.status, 0) << r.err << r.out;
    }
    void sources()
    {
        assemble("s", read_file(BINDLE_GOLDEN "/m.as"));
        assemble("b", "\tpsect\tflags,class=COMRAM,space=1,bit\n\tglobal\t_fl\n_fl:\tds\t3\n"
                      "\tpsect\ttext,class=CODE,delta=1\n\tglobal\t_" +
                          std::string(44, 'n') + "\n_" + std::string(44, 'n') + ":\treturn\n");
        assemble("t", "\tpsect\ttext,class=CODE,delta=1\n\tglobal\t_m\n_m:\treturn\n"
                      "\tpsect\tfar,class=FAR,space=2,delta=1\n\tglobal\t_far\n_far:\tds\t1\n");
    }
    // The legacy driver's command line.
    static std::vector<std::string> driverLine()
    {
        return {"-ACODE=00h-07FFFh", "-ACOMRAM=01h-05Fh", "-preset_vec=0h,powerup,init", "-pbssCOMRAM=COMRAM",
                "-ptext=CODE", "-cs", "-h+l.sym", "--tmf=l.tmf", "-Ml.map", "-ol.obj", "-Q18F452", "-E1", "-w9",
                "--norlf", "-z", "s.obj"};
    }
};

// The usage top of a data space: the end of what was allocated in it, and
// the space's low bound when nothing was, so that code referring to it
// links.
TEST_F(Mapped, UsageTopOfADataSpace)
{
    const std::string code = "\tpsect\ttext,class=CODE,delta=1\n\tglobal\t__S1\n\tmovlw\tlow(__S1)\n"
                             "\tpsect\tvars,class=COMRAM,space=1\n";
    assemble("empty", code);
    assemble("used", code + "v:\tds\t3\n");
    for (const auto &[name, value] : {std::pair<std::string, std::string>{"empty", "0"}, {"used", "13"}}) {
        const Outcome r = run({"-ACODE=00h-07FFFh", "-ACOMRAM=010h-05Fh", "-ptext=CODE,vars=COMRAM", "-h+l.sym",
                               "-ol.obj", name + ".obj"});
        ASSERT_EQ(r.status, 0) << name << r.err << r.out;
        EXPECT_NE(file("l.sym").find("__S1 " + value + " 0 ABS 0\n"), std::string::npos) << name << file("l.sym");
    }
}

TEST_F(Mapped, GoldenMap)
{
    sources();
    const Outcome r = run(driverLine());
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(file("l.map"), read_file(BINDLE_GOLDEN "/l.map"));
}

TEST_F(Mapped, MapLayout)
{
    sources();
    rename((s_ / "b.obj").c_str(), (s_ / "abcdefghijk.obj").c_str());  // 15 characters
    rename((s_ / "s.obj").c_str(), (s_ / "abcdefghijkl.obj").c_str()); // 16
    const std::string a68 = "--" + std::string(66, 'a'), a67 = "--" + std::string(65, 'a');
    const std::string both[] = {"abcdefghijk.obj", "abcdefghijkl.obj"};
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> has, hasNot;
    } cases[] = {
        {{"-ACODE=0-0FFh,100h-1FFh", "-ACOMRAM=01h-05Fh", both[0], both[1]},
         {"\nabcdefghijk.obj flags   ", "\nabcdefghijkl.obj\n                bssCOMRAM   ",
          // a bit psect's scale
          "flags                                18        3        3        1       1     8\n",
          // two adjacent pages of one class on one line, with the larger block
          "        CODE             12-1FF          100\n"},
         {"        CODE             12-FF"}},
        // The argument that would reach column 76 goes on the next line.
        {{a68, "-Ml.map", "t.obj"}, {a68 + " \\\n  -Ml.map t.obj \n"}, {}},
        {{a67, "-Ml.map", "t.obj"}, {a67 + " -Ml.map \\\n  t.obj \n"}, {}},
        // -Ns stops at space 1, which has no symbols.
        {{"-ACODE=0-0FFh", "-AFAR=0-0FFh", "-Ns", "t.obj"},
         {"\nSPACE   0\n        __Hfar     far   0\n"},
         {"SPACE   2", "_far "}},
        {{"-ACODE=0-0FFh", "-AFAR=0-0FFh", "-Nc", "t.obj"},
         {"\nCLASS   FAR            \n        _far       far   0\n\nPSECT   (abs)    \n"},
         {}},
        {{"-R", "-Or.obj", "t.obj"},
         {"        CLASS   CODE           \n                text                                           0        2"
          "         0\n"},
         {}},
        // Names longer than the page still get one entry a line.
        {{"-W40", "-ACODE=0-0FFh", "-ACOMRAM=01h-05Fh", both[0]},
         {"\n__Htext" + std::string(39, ' ') + "text   0\n__Lflags "},
         {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "-Ml.map") == args.end())
            args.insert(args.begin(), "-Ml.map");
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << c.args[0] << r.err;
        const std::string map = file("l.map");
        for (const std::string &h : c.has)
            EXPECT_NE(map.find(h), std::string::npos) << c.args[0] << ": " << h << "\n" << map;
        for (const std::string &h : c.hasNot)
            EXPECT_EQ(map.find(h), std::string::npos) << c.args[0] << ": " << h << "\n" << map;
    }
}

} // namespace
#endif

#ifdef BINDLE_GOLDEN
namespace {

// A module of the functions with their argument (?) and local (??) block
// symbols, the compiled stack "cstack" and the directives given.
std::string graphModule(const std::vector<std::string> &fns, const std::string &directives)
{
    std::string s = "\tpsect\ttext,class=CODE,delta=1\n\tfnconf\tcstack,??,?\n";
    for (const std::string &f : fns)
        s += "\tglobal\t" + f + ",?" + f + ",??" + f + "\n" + f + ":\treturn\n";
    return s + directives + "\tpsect\tcstack,class=COMRAM,space=1,delta=1\n";
}

TEST_F(Mapped, CallGraphAndCompiledStack)
{
    const std::string mainF = "\tfnroot\t_main\n\tfnsize\t_main,4,2\n\tfnsize\t_f,3,1\n\tfncall\t_main,_f\n";
    const struct {
        std::string name;
        std::vector<std::string> fns;
        std::string directives;
        std::vector<std::string> opts, has, hasNot;
    } cases[] = {
        {"blocks",
         {"_main", "_f", "_g", "_x"},
         mainF + "\tfnsize\t_g,2,2\n\tfncall\t_main,_g\n\tfnsize\t_x,5,0\n",
         {},
         {"*_main size 2,4 offset 0\n*    _f size 1,3 offset 6\n*    _g size 2,2 offset 6\n",
          "\nEstimated maximum call depth: 1\n\n", "?_main 20 0\n", "??_main 22 0\n", "?_f 26 0\n", "??_f 27 0\n",
          "?_g 26 0\n", "__Hcstack 2A 0\n", "(520) function \"_x\" is never called", "?_x 20 0\n", "??_x 20 0\n"},
         {"indeterminate"}},
        {"interrupt root above main",
         {"_main", "_f", "intlevel1"},
         mainF + "\tfnroot\tintlevel1\n\tfnsize\tintlevel1,1,1\n",
         {},
         {"?intlevel1 2A 0\n", "??intlevel1 2B 0\n", "__Hcstack 2C 0\n"},
         {}},
        {"-K shares nothing",
         {"_main", "_f", "_g"},
         mainF + "\tfnsize\t_g,2,2\n\tfncall\t_main,_g\n",
         {"-K"},
         {"?_f 20 0\n", "?_g 24 0\n", "?_main 28 0\n", "__Hcstack 2E 0\n"},
         {"(520)"}},
        {"recursion",
         {"_main", "_f", "_g"},
         mainF + "\tfnsize\t_g,1,1\n\tfncall\t_f,_g\n\tfncall\t_g,_f\n",
         {},
         {"(471) recursive function calls: ARG(_f) -> _f -> ARG(_g) -> _g -> ARG(_f) -> "},
         {}},
        {"shared by two roots",
         {"_main", "_f", "intlevel1"},
         mainF + "\tfnroot\tintlevel1\n\tfncall\tintlevel1,_f\n",
         {},
         {"(472) non-reentrant function \"_f\" appears in multiple call graphs: rooted at \"_main\" and "
          "\"intlevel1\""},
         {}},
        {"too deep",
         {"_main", "_a", "_b", "_c"},
         "\tfnconf\tcstack,??,?,2\n\tfnroot\t_main\n\tfncall\t_main,_a\n\tfncall\t_a,_b\n\tfncall\t_b,_c\n"
         "\tfnsize\t_c,1,0\n",
         {},
         {"    _b size 0,0 offset 0\n", "            _c size 0,1 offset 0 *** OVERDEEP ***\n",
          "(521) call depth exceeded by function \"_c\"", "Estimated maximum call depth: 3\n"},
         {"_b size 0,0 offset 0 *** OVERDEEP"}},
        // _f, at 6 under main, moves up to _g, at 10 above main's tree.
        {"aligned blocks",
         {"_main", "_f", "intlevel1", "_g"},
         mainF + "\tfnroot\tintlevel1\n\tfncall\tintlevel1,_g\n\tfnsize\t_g,1,1\n\tfnalign\t_f,_g\n",
         {},
         {"?_f 2A 0\n", "??_f 2B 0\n", "?_g 2A 0\n", "__Hcstack 2E 0\n"},
         {"(1238)"}},
        {"conflicting FNCONF", {"_main"}, "\tfnroot\t_main\n", {"h.obj"},
         {"(475) conflicting FNCONF records"}, {}},
        // _h and its callee _k under _f and again under _g.
        {"short form",
         {"_main", "_f", "_g", "_h", "_k"},
         "\tfnroot\t_main\n\tfncall\t_main,_f\n\tfncall\t_main,_g\n\tfncall\t_f,_h\n\tfncall\t_g,_h\n"
         "\tfncall\t_h,_k\n\tfnsize\t_k,1,1\n",
         {"-Cs"},
         {"Call graph: (short form)\n\n", "*    _g size 0,0 offset 0\n*        _h size 0,0 offset 0\n\n"
                                            "Estimated maximum call depth: 3\n"},
         {}},
        {"fully expanded",
         {"_main", "_f", "_g", "_h", "_k"},
         "\tfnroot\t_main\n\tfncall\t_main,_f\n\tfncall\t_main,_g\n\tfncall\t_f,_h\n\tfncall\t_g,_h\n"
         "\tfncall\t_h,_k\n\tfnsize\t_k,1,1\n",
         {"-Cf"},
         {"Call graph: (fully expanded)\n\n",
          "*    _g size 0,0 offset 0\n*        _h size 0,0 offset 0\n*            _k size 1,1 offset 0\n\n"},
         {}},
        {"critical paths only", {"_main", "_f"}, mainF + "\tfnindir\t_main,7\n", {"-Cc"},
         {"Call graph (critical paths only):\n\n*_main size 2,4 offset 0\n*    _f size 1,3 offset 6\n\n"}, {"INDIRECT"}},
        {"no call graph", {"_main", "_f"}, mainF, {"-Cn"}, {"?_f 26 0\n"}, {"Call graph"}},
        {"indirect call without targets",
         {"_main", "_f", "intlevel1"},
         mainF + "\tfnindir\t_main,7\n\tfnroot\tintlevel1\n",
         {},
         {"     INDIRECT 7\n\nEstimated maximum call depth: 1\n"
          "\tindeterminate indirect call(s) detected -- this may increase call depth\n",
          "*intlevel1 size 0,0 offset 10\n\nEstimated maximum call depth: 0\n"
          "\tindeterminate indirect call(s) detected -- this may increase call depth\n"},
         {}},
    };
    // A second module's FNCONF names another psect.
    assemble("h", "\tpsect\ttext,class=CODE,delta=1\n\tfnconf\tother,??,?\n\tnop\n");
    for (const auto &c : cases) {
        assemble("g", graphModule(c.fns, c.directives));
        std::vector<std::string> args = {"-ACODE=0-0FFFh", "-ACOMRAM=01h-05Fh", "-Pcstack=20h", "-Ml.map",
                                         "-Hl.sym"};
        args.insert(args.end(), c.opts.begin(), c.opts.end());
        args.push_back("g.obj");
        const Outcome r = run(args);
        const std::string all = file("l.map") + file("l.sym") + r.err;
        for (const std::string &h : c.has)
            EXPECT_NE(all.find(h), std::string::npos) << c.name << ": " << h << "\n" << all;
        for (const std::string &h : c.hasNot)
            EXPECT_EQ(all.find(h), std::string::npos) << c.name << ": " << h << "\n" << all;
    }
}

// A relocatable output carries the graph on to the next link.
TEST_F(Mapped, RelocatableOutputKeepsTheCallGraph)
{
    assemble("g", graphModule({"_main", "_f"}, "\tfnroot\t_main\n\tfnsize\t_main,4,2\n\tfnsize\t_f,3,1\n"
                                               "\tfncall\t_main,_f\n\tfnindir\t_f,9\n"));
    Outcome r = run({"-R", "-Or.obj", "g.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = run({"-ACODE=0-0FFFh", "-ACOMRAM=01h-05Fh", "-Pcstack=20h", "-Ml.map", "r.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("l.map").find("*_main size 2,4 offset 0\n*    _f size 1,3 offset 6\n*        INDIRECT 9\n"),
              std::string::npos)
        << file("l.map");
}

// Signatures are 16-bit: more of them than any fixed table holds still link.
TEST_F(Mapped, ManySignatures)
{
    std::string d = "\tfnroot\t_main\n";
    for (int sig = 1; sig <= 450; sig++)
        d += "\tfnindir\t_main," + std::to_string(sig) + "\n";
    assemble("g", graphModule({"_main"}, d));
    const Outcome r = run({"-ACODE=0-0FFFh", "-ACOMRAM=01h-05Fh", "-Pcstack=20h", "-Ml.map", "g.obj"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("l.map").find("    INDIRECT 450\n"), std::string::npos);
}

} // namespace
#endif

#ifdef BINDLE_GOLDEN
#include "tmf.h"

namespace {

// The psect rows of one input in the map: name to link, load and length.
std::map<std::string, std::vector<uint32_t>> mapRows(const std::string &map, const std::string &input)
{
    std::map<std::string, std::vector<uint32_t>> rows;
    size_t at = map.find("\n" + input + " ");
    if (at == std::string::npos)
        return rows;
    at += 1 + input.size();
    while (at < map.size() && map[at] != '\n') {
        const size_t nl = map.find('\n', at);
        char name[64];
        unsigned link, load, length;
        if (sscanf(map.c_str() + at, "%63s %x %x %x", name, &link, &load, &length) == 4)
            rows[name] = {link, load, length};
        at = nl + 1;
    }
    return rows;
}

TEST_F(Mapped, TmfFileAgreesWithTheMap)
{
    sources();
    Outcome r = run(driverLine());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string map = file("l.map");
    const auto rows = mapRows(map, "s.obj");
    ASSERT_EQ(rows.size(), 5u) << map;
    ASSERT_TRUE(tmf_load((s_ / "l.tmf").c_str()));
    for (const auto &[name, v] : rows) {
        const tmf_psect_t *p = tmf_find_psect(name.c_str(), "s.obj");
        ASSERT_TRUE(p) << name;
        EXPECT_EQ((std::vector<uint32_t>{p->link, p->load, p->length}), v) << name;
    }
    // _main in text at Ah, _count in bssCOMRAM at 1; the segment of the code 10h long
    for (auto [name, value] : {std::pair<const char *, uint32_t>{"_main", 0xA}, {"_count", 1}}) {
        const tmf_symbol_t *s = tmf_find_symbol(name);
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(s->value, value) << name;
        EXPECT_NE(map.find(std::string(name) + " "), std::string::npos);
    }
    const tmf_segment_t *g = tmf_find_segment("reset_vec");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->size, 0x10u);
    EXPECT_NE(map.find("reset_vec                      000000  000010  000010"), std::string::npos) << map;
    tmf_term();
    // The installed reformatter reads it.
    r = run_program(QV8_VERSION_DIR "/zep/bin/tessel",
                    {"l.tmf", "-p18F452", "--code-spaces=0", "--data-spaces=1", "-oelf", "out"}, s_.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("out.elf").find("_count"), std::string::npos);
}

TEST_F(Mapped, TmfFileWithoutAMap)
{
    sources();
    // A common symbol of 4 bytes in "bss".
    objcode_t *m = objcode_new();
    objpsect_t *p = objcode_needPsect(m, "bss");
    objpsect_setFlags(p, OBJ_PSECT_GLOBAL);
    objsym_t *c = objsym_new("_c", OBJ_SYM_COMM, m);
    objsym_setFlags(c, OBJ_SYMF_GLOBAL);
    objsym_setPsect(c, "bss");
    objsym_setValue(c, 4);
    vec_add(m->symbols.list, c);
    FILE *f = fopen((s_ / "c.obj").c_str(), "wb");
    ASSERT_TRUE(f && objcode_write(m, f));
    fclose(f);
    objcode_free(m);
    std::vector<std::string> args = driverLine();
    args.erase(std::find(args.begin(), args.end(), "-Ml.map"));
    args.insert(args.begin(), "-Pbss=100h");
    args.push_back("c.obj");
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string tmf = file("l.tmf");
    EXPECT_NE(tmf.find("\n%UNUSED\nCODE A-FF 1\nCODE 10A-7FFF 1\nCOMRAM 3-5F 1\n"), std::string::npos) << tmf;
    EXPECT_NE(tmf.find("\n$COMMON\nbss - 0 100 100 4 1 1\n"), std::string::npos) << tmf;
    EXPECT_EQ(access((s_ / "l.map").c_str(), F_OK), -1);
}

TEST_F(Mapped, SplitsAndTheMemoryBar)
{
    assemble("p", "\tpsect\ttext,class=CODE,delta=1\n\tglobal\tpnum$text,pnum$data,psplit$x\n"
                  "pnum$text\tequ\t3\npnum$data\tequ\t4\npsplit$x\tequ\t30004h\n\tnop\n"
                  "\tpsect\tra,class=RAM,space=1,delta=1\n\tds\t4\n\tpsect\trb,class=RAM,space=1,delta=1\n\tds\t2\n"
                  "\tpsect\trc,class=RAM,space=1,delta=1\n\tds\t2\n");
    const Outcome r = run({"-ACODE=0-0FFh", "-ARAM=0-0FFh", "--ms=Program,0,100,0", "--ms=Data,0,100,40",
                           "--udf=l.html", "--tmf=l.tmf", "p.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(file("l.tmf").find("\n%SPLITSTAB\ntext data\n"), std::string::npos) << file("l.tmf");
    const std::string page = file("main_l.html");
    const size_t data = page.find("Psects for memory space \"Data\"; total memory 100h; page size 40h<br>");
    ASSERT_NE(data, std::string::npos) << page;
    std::vector<std::string> colours;
    for (size_t at = page.find("height=\"10\"", data); at != std::string::npos;
         at = page.find("height=\"10\"", at + 1)) {
        const size_t c = page.rfind("bgcolor=\"", at) + 9;
        colours.push_back(page.substr(c, page.find('"', c) - c));
    }
    EXPECT_EQ(colours, (std::vector<std::string>{"blue", "red", "blue", "gray"})) << page;
}

} // namespace
#endif

#ifdef BINDLE_GOLDEN
#include "metadata.h"

namespace {

TEST_F(Mapped, FeatureListsOfTheMetadata)
{
    sources();
    md_metadata_t *m = md_new();
    md_addSymbol(m, md_newSymbol(1, "_tab", "tab", 16, 0, 0x1001, "x.c", 1));
    md_addSymbol(m, md_newSymbol(2, "_buf", "buf", 4, 0, 0x1001, "x.c", 2));
    md_addSymbol(m, md_newSymbol(3, "_other", "other", 8, 0, 0x1, "x.c", 3)); // without 0x1000
    FILE *f = fopen((s_ / "m.md").c_str(), "wb");
    ASSERT_TRUE(f && md_write(m, f));
    fclose(f);
    md_free(m);
    const Outcome r = run({"-ACODE=0-7FFFh", "-ACOMRAM=01h-05Fh", "--md=m.md", "-Ml.map", "s.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string map = file("l.map");
    // names padded to the longest symbol name (12), sizes to the longest psect name (9)
    EXPECT_NE(map.find("\n\nSymbols cached in RAM\n\ntab          16       \nbuf          4        \n\nTotal: 20 bytes\n"),
              std::string::npos)
        << map;
    EXPECT_EQ(map.find("other"), std::string::npos);
    EXPECT_EQ(map.find("Symbols absolute"), std::string::npos);
}

} // namespace
namespace {

// A relative branch or call to another psect: only the linker knows the
// distance, and one that does not fit the 11-bit field must not link.
TEST_F(Mapped, RelativeBranchesOutOfReach)
{
    assemble("far", "\tpsect\ttext,class=CODE,delta=1\n\trcall\tFAR\n"
                    "\tpsect\tother,class=CODE,delta=1\nFAR:\treturn\n");
    assemble("call", "\tpsect\ttext,class=CODE,delta=1\n\tglobal\t_far\n\tbra\t_far\n");
    assemble("near", "\tpsect\tfar,class=CODE,delta=1\n\tglobal\t_far\n_far:\treturn\n");
    struct Case {
        std::vector<std::string> args;
        std::string message; // "" when it links
    } cases[] = {
        // from 0 an 11-bit distance reaches 2 + 2 * 1023
        {{"-Ptext=0,other=800h", "far.obj"}, ""},
        {{"-Ptext=0,other=802h", "far.obj"}, "value 0x400 > limit 0x3FF"},
        {{"-Ptext=0,other=9C4h", "far.obj"}, "value 0x4E1 > limit 0x3FF"},
        // backwards from 1000h: 1002h - 2 * 1024
        {{"-Ptext=1000h,other=802h", "far.obj"}, ""},
        {{"-Ptext=1000h,other=800h", "far.obj"}, "value 0x401 > limit 0x400"},
        // a bra to a symbol of another module
        {{"-Ptext=0,far=800h", "call.obj", "near.obj"}, ""},
        {{"-Ptext=0,far=802h", "call.obj", "near.obj"}, "value 0x400 > limit 0x3FF"},
        {{"-Ptext=1000h,far=0", "call.obj", "near.obj"}, "value 0x801 > limit 0x400"},
        // no fixup overflow: "ignore" leaves it an error
        {{"--fixupoverflow=ignore", "-Ptext=0,other=9C4h", "far.obj"}, "value 0x4E1 > limit 0x3FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        remove((s_ / "l.obj").c_str());
        const Outcome r = run(c.args);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(access((s_ / "l.obj").c_str(), F_OK), 0);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(478) relative branch/call offset range check failed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(count(r.err, "(478)"), 1) << r.err;
        EXPECT_NE(access((s_ / "l.obj").c_str(), F_OK), 0);
    }
}

} // namespace
#endif
