// The symbolic-debug file: its records as written, and a written file read
// back by the installed reformatter into ELF with DWARF.
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "cg_sdb.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "lex.h"
#include "program_run.h"
#include "scratch.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "tmf.h"

namespace {

class SdbTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        featureScan = false;
        cg_curfunc = nullptr;
        path_ = dir_ / "t.sdb";
        sdb_open(path_.c_str());
        ASSERT_TRUE(sdb_active());
        lexSetFile("t.c");
        lex_state.curline = 1;
    }
    void TearDown() override
    {
        sdb_reset();
        cg_curfunc = nullptr;
        // Only tests that call device() have a chip to free; clearing the pointer keeps the next
        // TearDown from freeing it again.
        if (cg_chip)
            chipinfo_free(cg_chip);
        cg_chip = nullptr;
        SpaceTest::TearDown();
    }
    // The project's own device file.
    static void device()
    {
        cg_chip = chipinfo_find(QV8_VERSION_DIR "/zep/dat/zepc-18.ini", "ZEP18F452");
        // ASSERT_NE returns from the function it stands in, so this helper has to return void.
        ASSERT_NE(cg_chip, nullptr);
    }
    static void feed(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
    // The file as written so far; the writer goes on.
    std::string written()
    {
        // The file is read back by name, so records still in the stream's buffer would be missing
        // without the flush. While a temporary file is in use, the text is there and not yet under
        // path_.
        fflush(sdb_state.stream);
        return read_file(sdb_state.out.o_temp ? sdb_state.out.o_temp : path_);
    }
    // A variable that the writer finds worth describing.
    static sym_symbol_t *used(const char *name, const char *type, char storage)
    {
        // The use count and the 0x1 flag get the symbol past the writer's filter;
        // OnlyDescribableSymbols shows a global without them and an auto with cleared flags being
        // left out.
        sym_symbol_t *s = declareVar(name, type, storage);
        s->s_uses = 1;
        s->s_flags2 |= 0x1;
        return s;
    }
    ScratchDir dir_;
    std::string path_;
};

size_t countOf(const std::string &s, const std::string &what)
{
    size_t n = 0;
    // Moves on by one character after a hit, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

TEST_F(SdbTest, HeaderRecordsInOrder)
{
    // Must come before sdb_header, which takes the chip name and the frame pointer address from
    // the device. Addresses are written in decimal: 4065 is 0xFE1.
    device();
    // The expected record lists the modes in the writer's order, not in the order they are
    // combined here.
    modeFlags = MODE_LFSROK | MODE_GLOBOPT | MODE_SPACEOPT;
    sdb_header();
    modeFlags = 0;
    // FSR1L of the device is the frame pointer.
    EXPECT_EQ(written(), "[p GLOBOPT LFSROK SPACEOPT QV8 ]\n[d version 1.1 ]\n[d chip ZEP18F452 ]\n"
                         "[d frameptr 4065 ]\n");
}

TEST_F(SdbTest, LineRecords)
{
    // Nothing written yet: no line to step back onto.
    lex_state.curline = 1;
    EXPECT_EQ(sdb_holdLine(), 1u);
    EXPECT_EQ(lex_state.curline, 1u);
    sdb_fileLine("a.c", 3);
    sdb_fileLine("a.c", 3);
    sdb_fileLine("a.c", 4);
    // Kept to 16 bits: a line above 32767 never matches the last one.
    sdb_fileLine("a.c", 40000);
    sdb_fileLine("a.c", 40000);
    // Nor does a line beyond 16 bits pass for a small one.
    sdb_fileLine("a.c", 65539);
    sdb_fileLine("a.c", 3);
    // An existing file is named by its full path.
    mkdir((dir_ / "sub").c_str(), 0755);
    write_file(dir_ / "b.c", "int x;\n");
    const std::string b = dir_ / "sub/../b.c";
    sdb_fileLine(b.c_str(), 7);
    sdb_fileLine(b.c_str(), 7);
    sdb_fileLine("a.c", 7);
    EXPECT_EQ(written(), "\"3 a.c\n\"4\n\"40000\n\"40000\n\"65539\n\"3\n\"7 " + (dir_ / "b.c") + "\n\"7 a.c\n");

    // The current position, once it has a file.
    lexSetFile("");
    sdb_line();
    lexSetFile("a.c");
    lex_state.curline = 8;
    sdb_line();
    sdb_line();
    EXPECT_EQ(countOf(written(), "\"8\n"), 1u);

    // The current line steps back only onto the line before it.
    lex_state.curline = 9;
    EXPECT_EQ(sdb_holdLine(), 9u);
    EXPECT_EQ(lex_state.curline, 8u);
    lex_state.curline = 12;
    EXPECT_EQ(sdb_holdLine(), 12u);
    EXPECT_EQ(lex_state.curline, 12u);
}

TEST_F(SdbTest, StructureOncePerFunctionScope)
{
    feed("[s S1 `i 1 `c 1 ] [n S1 point x y ]");
    sym_symbol_t *tag = symLookup("S1");
    ASSERT_NE(tag, nullptr);
    sym_symbol_t *f = used("_f", "(v", 'g');
    sym_symbol_t *g = used("_g", "(v", 'g');
    sym_symbol_t *a = used("_a", "S1", 'a');
    sym_symbol_t *b = used("_b", "S1", 'a');
    sym_symbol_t *c = used("_c", "S1", 'a');
    // The structure takes 3 bytes: x has 2 at offset 0 and y has 1 at offset 2. The serial number
    // in the name ties a variable's type to this record.
    const std::string record = "[s S" + std::to_string(tag->s_serial) + " point 3 `i 1 x 2 0 `c 1 y 1 2 ]\n";

    cg_curfunc = f;
    sdb_symbol(a, 1);
    // Same function as before, so the structure is already known and only the variable is written.
    sdb_symbol(b, 1);
    std::string s = written();
    EXPECT_EQ(countOf(s, "[s S"), 1u) << s;
    // Order matters here: structure first, then the line record, then the variable that refers to
    // the structure.
    EXPECT_NE(s.find(record + "\"1 t.c\n[v _a a `S" + std::to_string(tag->s_serial) + "  1 a 3 0 ]\n"),
              std::string::npos)
        << s;
    cg_curfunc = g;
    sdb_symbol(c, 1);
    s = written();
    EXPECT_EQ(countOf(s, record), 2u) << s;
    // rfind picks the second copy, the one written for _g, and it has to stand ahead of the
    // variable that needs it.
    EXPECT_LT(s.rfind(record), s.find("[v _c "));
}

TEST_F(SdbTest, MembersAndNestedStructures)
{
    // A structure that holds another describes it first; a pointer back to
    // itself does not describe it twice.
    feed("[s S1 :3 `uc 1 :5 `uc 1 `i 1 ] [n S1 bits lo hi n ]");
    sym_symbol_t *inner = symLookup("S1");
    ASSERT_NE(inner, nullptr);
    feed("[s S2 `S1 1 `c 1 ] [n S2 outer in k ]");
    sym_symbol_t *v = used("_v", "S2", 'g');
    // Only the outer variable is handed over; the inner structure's record has to come from
    // walking the members.
    sdb_symbol(v, 1);
    const std::string s = written();
    const std::string first = "[s S" + std::to_string(inner->s_serial) + " bits ";
    ASSERT_NE(s.find(first), std::string::npos) << s;
    EXPECT_LT(s.find(first), s.find(" outer "));
    // Bit-fields end with width and position and a newline; the next member
    // goes on.
    EXPECT_NE(s.find("`uc 1 lo 1 0 :3:0 \n`uc 1 hi 1 0 :5:3 \n`i 1 n 2 1 ]\n"), std::string::npos) << s;
    EXPECT_EQ(countOf(s, "[s S"), 2u) << s;

    // In a union both members are at offset 0 and the size is that of the largest, 2 bytes for i.
    feed("[u S3 `i 1 `c 1 ] [n S3 either i c ]");
    sym_symbol_t *either = symLookup("S3");
    ASSERT_NE(either, nullptr);
    sdb_symbol(used("_e", "S3", 'g'), 1);
    EXPECT_NE(written().find("[u S" + std::to_string(either->s_serial) + " either 2 `i 1 i 2 0 `c 1 c 1 0 ]\n"),
              std::string::npos)
        << written();
}

TEST_F(SdbTest, EnumeratorsAsSixteenBitNumbers)
{
    feed("[c E3 1 2 .. ]");
    sym_symbol_t *tag = symLookup("E3");
    ASSERT_NE(tag, nullptr);
    // Naming the enumeration writes it.
    feed("[n E3 color red green ]");
    EXPECT_NE(written().find("[e E3 color `uc\nred 1\ngreen 2\n]\n"), std::string::npos) << written();
    sym_type_t *et = typeUnqual(tag->s_type);
    // Values are changed in the enumerator symbols themselves, then the tag is written once more
    // by a direct call. 70000 - 65536 leaves 4464, while -1 keeps its sign.
    static_cast<sym_symbol_t *>(vec_elementAt(et->t_list, 0))->s_enumval = -1;
    static_cast<sym_symbol_t *>(vec_elementAt(et->t_list, 1))->s_enumval = 70000;
    sdb_tag(tag);
    EXPECT_NE(written().find("red -1\ngreen 4464\n]\n"), std::string::npos) << written();
}

TEST_F(SdbTest, LocationsByStorage)
{
    // A static is located by its real name less the leading underscore, so _s1 is found as hidden.
    // _s2, given no other name, is located by its own.
    sym_symbol_t *hidden = used("_s1", "i", 's');
    hidden->s_realname = "_hidden";
    sym_symbol_t *plain = used("_s2", "uc", 's');
    sym_symbol_t *port = used("_port", "uc", 'g');
    port->s_flags |= ABSADDR;
    // An absolute address is written in decimal after an @, 0xF80 becoming @3968. The external _e
    // has no such address and gets 0.
    port->s_addr = 0xF80;
    sym_symbol_t *ext = used("_e", "l", 'g');
    sym_symbol_t *copied = used("_q", "i", 'a');
    // Declared as an auto, yet the flag makes the record use the parameter letter p; the negative
    // offset is written as it is.
    copied->s_flags |= S_PARAMINMEM;
    copied->s_offset = -3;
    sym_symbol_t *held = used("_r", "uc", 'a');
    held->s_flags2 = S2_INREG;
    // Register 1 appears by its name, wreg, in the place where an offset would otherwise stand.
    held->s_reg = 1;
    for (sym_symbol_t *s : {hidden, plain, port, ext, copied, held})
        sdb_symbol(s, 2);
    const std::string s = written();
    EXPECT_NE(s.find("[v _s1 s1 `i  1 s 2 hidden ]\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[v _s2 s2 `uc  1 s 1 s2 ]\n"), std::string::npos) << s;
    EXPECT_STREQ(plain->s_realname, "_s2");
    EXPECT_NE(s.find("[v _port port `uc  1 e 1 @3968 ]\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[v _e e `l  1 e 4 0 ]\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[v _q q `i  1 p 2 -3 ]\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[v _r r `uc  1 a 1 wreg ]\n"), std::string::npos) << s;
    EXPECT_TRUE(hidden->s_flags & S_SDBDESCRIBED);
}

TEST_F(SdbTest, EveryFieldIsOneToken)
{
    // The reader counts tokens: names that are missing or empty still fill
    // their place.
    feed("[s S1 `i 1 `c 1 ]");
    sym_symbol_t *tag = symLookup("S1");
    ASSERT_NE(tag, nullptr);
    sym_symbol_t *v = used("_v", "S1", 'g');
    sym_symbol_t *st = used("_st", "i", 's');
    // Nothing is left once the underscore is dropped, so a 0 fills the field. Likewise the unnamed
    // tag and members print a dot, and _r falls back to its offset 2.
    st->s_realname = "_";
    sym_symbol_t *r = used("_r", "uc", 'a');
    r->s_flags2 = S2_INREG; // held, but in no register
    r->s_offset = 2;
    for (sym_symbol_t *s : {v, st, r})
        sdb_symbol(s, 2);
    const std::string s = written();
    EXPECT_NE(s.find("[s S" + std::to_string(tag->s_serial) + " . 3 `i 1 . 2 0 `c 1 . 1 2 ]\n"), std::string::npos)
        << s;
    EXPECT_NE(s.find("[v _st st `i  1 s 2 0 ]\n"), std::string::npos) << s;
    EXPECT_NE(s.find("[v _r r `uc  1 a 1 2 ]\n"), std::string::npos) << s;
}

TEST_F(SdbTest, OnlyDescribableSymbols)
{
    // Four cases against the filter: no use, the S_FAKE flag, an auto without placement flags, and
    // a V-qualified type. Only the last is written, although it has no recorded use either.
    sym_symbol_t *unused = declareVar("_u", "i", 'g');
    sym_symbol_t *own = used("_o", "i", 'g');
    own->s_flags |= S_FAKE;
    sym_symbol_t *unplaced = used("_n", "i", 'a');
    unplaced->s_flags2 = 0;
    sym_symbol_t *vol = declareVar("_vol", "Vi", 'g');
    sym_symbol_t *x = used("_x", "i", 'g');
    for (sym_symbol_t *s : {unused, own, unplaced, vol})
        sdb_symbol(s, 1);
    // The second argument is out of range at both ends: 4 and -1 write nothing, even for a symbol
    // marked as used.
    sdb_symbol(x, 4);
    sdb_symbol(x, -1);
    EXPECT_EQ(written(), "\"1 t.c\n[v _vol vol `Vi  1 e 2 0 ]\n");
}

TEST_F(SdbTest, ParameterInItsPassingRegister)
{
    sym_symbol_t *p = used("_p", "uc", 'p');
    p->s_parmreg = 1;
    p->s_offset = 4;
    // With 0 the record shows the passing register; with 3 it shows the offset 4 and no line
    // record, although the line has changed. The register is borrowed for the record only, so
    // s_reg and s_flags2 must come out unchanged.
    sdb_symbol(p, 0);
    // Loads and stores leave the line record to the caller.
    lex_state.curline = 2;
    sdb_symbol(p, 3);
    EXPECT_EQ(written(), "\"1 t.c\n[v _p p `uc  1 p 1 wreg ]\n[v _p p `uc  1 p 1 4 ]\n");
    EXPECT_EQ(p->s_reg, 0u);
    EXPECT_EQ(p->s_flags2, 0x1u);
}

TEST_F(SdbTest, FunctionBodies)
{
    sym_symbol_t *fn = used("_main", "(i", 'g');
    fn->s_callname = "_main";
    fn->s_framesize = 3;
    // Shows up as the R in front of the type. The frame size set above follows the closing brace,
    // and sdb_funcBegin writes the line and symbol records before the opening one.
    fn->s_flags2 |= S2_REENTRANT;
    cg_curfunc = fn;
    sdb_funcBegin(fn);
    lex_state.curline = 5;
    sdb_funcEnd(fn);
    EXPECT_EQ(written(), "\"1 t.c\n[v _main main `R(i  1 e 0 0 ]\n{\n\"5\n} 3\n");
}

TEST_F(SdbTest, PointerLayersByKind)
{
    sym_symbol_t *p = used("_p", "*uc", 'g');
    sym_symbol_t *q = used("_q", "*C*(i", 'g');
    sdb_symbol(p, 1);
    sdb_symbol(q, 1);
    const std::string s = written();
    // Every pointer layer carries its kind, here the plain one of its size.
    EXPECT_TRUE(std::regex_search(s, std::regex("\\[v _p p `\\*\\.[0-9]+uc  1 e 2 0 \\]\n"))) << s;
    EXPECT_TRUE(std::regex_search(s, std::regex("\\[v _q q `\\*\\.[0-9]+C\\*\\.[0-9]+\\(i  1 e 2 0 \\]\n"))) << s;
    // The patterns accept any digits as the kind; this check rules out a layer whose kind was left
    // at 0.
    EXPECT_EQ(s.find("*.0"), std::string::npos) << s;
}

TEST_F(SdbTest, OutputOrder)
{
    auto make = [](const char *name, const char *type, const char *file, uint32_t line, uint32_t serial) {
        sym_symbol_t *s = declareVar(name, type, 'g');
        s->s_filename = file;
        s->s_line = line;
        s->s_serial = serial;
        return s;
    };
    sym_symbol_t *v1 = make("_v1", "i", "A.c", 1, 1);
    sym_symbol_t *f1 = make("_f1", "(v", "b.c", 9, 2);
    sym_symbol_t *v2 = make("_v2", "i", "a.c", 2, 3);
    sym_symbol_t *v3 = make("_v3", "i", "a.c", 2, 0);
    sym_symbol_t *v4 = make("_v4", "i", "B.c", 1, 4);
    vec_t *v = vec_new();
    // Added out of order, so the expected sequence can only come from the sort.
    for (sym_symbol_t *s : {v4, v2, v1, f1, v3})
        vec_add(v, s);
    vec_sort(v, sdbSymbolOrder);
    const std::vector<sym_symbol_t *> want = {f1, v1, v3, v2, v4};
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(vec_elementAt(v, static_cast<uint32_t>(i)), want[i]) << i;
    vec_free(v);
}

TEST_F(SdbTest, NothingWithoutTheFile)
{
    // From here each call has to do nothing, and the symbol must not be marked as described.
    // TearDown resets once more, so sdb_reset has to stand being called twice.
    sdb_reset();
    EXPECT_FALSE(sdb_active());
    sym_symbol_t *x = used("_x", "i", 'g');
    sdb_symbol(x, 1);
    sdb_fileLine("a.c", 2);
    lex_state.curline = 2;
    EXPECT_EQ(sdb_holdLine(), 2u);
    EXPECT_EQ(lex_state.curline, 2u);
    EXPECT_FALSE(x->s_flags & S_SDBDESCRIBED);
}

bool installed(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A written file through the installed reformatter: the map names the
// module t.obj, whose debug file is t.sdb beside it.
TEST_F(SdbTest, ReadBackIntoDwarf)
{
    const std::string tessel = QV8_VERSION_DIR "/zep/bin/tessel";
    const char *const readelf = "/usr/bin/readelf";
    if (!installed(tessel) || !installed(readelf))
        GTEST_SKIP() << "no tessel or readelf";
    const std::string src = dir_ / "t.c";
    // The source has to exist for its line records to carry the full path, the same one the map's
    // line entries use below.
    write_file(src, "struct point { int x; char y; };\n");
    lexSetFile(src.c_str());
    device();
    sdb_header();
    feed("[s S1 `i 1 `c 1 ] [n S1 point x y ] [c E2 0 1 .. ] [n E2 color red green ]");
    lex_state.curline = 2;
    sym_symbol_t *origin = used("_origin", "S1", 'g');
    lex_state.curline = 3;
    sym_symbol_t *count = used("_count", "ui", 'g');
    sym_symbol_t *col = used("_col", "E2", 'g');
    sym_symbol_t *st = used("_st", "uc", 's');
    st->s_realname = "_st";
    sym_symbol_t *ptr = used("_ptr", "*uc", 'g');
    sym_symbol_t *fn = used("_main", "(i", 'g');
    fn->s_callname = "_main";
    for (sym_symbol_t *s : {origin, count, col, st, ptr, fn})
        sdb_update(s);
    lex_state.curline = 5;
    // An auto of a function on the compiled stack is found by its own name.
    sym_symbol_t *t = used("main@t", "i", 'a');
    t->s_lexname = "_t";
    cg_curfunc = fn;
    sdb_funcBegin(fn);
    sdb_symbol(t, 0);
    lex_state.curline = 6;
    sdb_funcEnd(fn);
    // The reformatter opens t.sdb by name, so the output must be in its final place before the
    // program runs.
    ASSERT_TRUE(sdb_commit());

    const std::string obj = dir_ / "t.obj";
    tmf_init();
    tmf_psect_t text = {obj.c_str(), "text", "CODE", 0, 0, 0, 0x10, 1, 1, nullptr, nullptr};
    tmf_add_psect(&text);
    tmf_psect_t bss = {obj.c_str(), "bss", "-", 1, 0x60, 0x60, 0x10, 1, 1, nullptr, nullptr};
    tmf_add_psect(&bss);
    // The addresses follow the sizes: _origin takes 3 bytes from 0x60, so _count begins at 0x63
    // and, being 2 bytes long, puts _col at 0x65. All of them fit the bss section, 0x10 bytes from
    // 0x60.
    tmf_symbol_t syms[] = {{"_main", 0, 0, "CODE", 0, "text", obj.c_str()},
                           {"__end_of_main", 0x10, 0, "CODE", 0, "text", obj.c_str()},
                           {"_origin", 0x60, 0, "-", 1, "bss", obj.c_str()},
                           {"_count", 0x63, 0, "-", 1, "bss", obj.c_str()},
                           {"_col", 0x65, 0, "-", 1, "bss", obj.c_str()},
                           {"_st", 0x66, 0, "-", 1, "bss", obj.c_str()},
                           {"_ptr", 0x68, 0, "-", 1, "bss", obj.c_str()},
                           {"main@t", 0x6A, 0, "-", 1, "bss", obj.c_str()}};
    for (tmf_symbol_t &s : syms)
        tmf_add_symbol(&s);
    for (uint32_t line : {5u, 6u}) {
        tmf_line_t l = {obj.c_str(), src.c_str(), line, (line - 5) * 8, "text", "CODE"};
        tmf_add_line(&l);
    }
    tmf_write((dir_ / "t.tmf").c_str());
    tmf_term();
    // One record with 16 data bytes, matching the length of text. The bytes of count, address,
    // type and data add up to 0x98, so the checksum is 0x100 - 0x98 = 0x68.
    write_file(dir_ / "t.hex", ":100000000102030405060708090A0B0C0D0E0F1068\n:00000001FF\n");

    // Runs inside the scratch directory, which is why the bare file names are enough.
    Outcome r = run_program(tessel, {"--code-spaces=0", "--data-spaces=1", "t.hex", "t.tmf", "-pZEP18F452,ZEP18", "--dwarf-addr-size=3",
                                     "-oelf", "t.elf"},
                            dir_.path(), "");
    ASSERT_EQ(r.status, 0) << r.err;
    // Leaving out the first letter catches both Warning and warning.
    EXPECT_EQ(r.err.find("arning"), std::string::npos) << r.err;
    Outcome d = run_program(readelf, {"--debug-dump=info,line", "t.elf"}, dir_.path(), "");
    ASSERT_EQ(d.status, 0) << d.err;
    // The colon before and the newline after make each match a whole name; a bare x or t would
    // turn up almost anywhere in the dump.
    for (const char *name : {"origin", "count", "col", "st", "main", "point", "x", "y", "color", "red", "green", "ptr",
                             "t"})
        EXPECT_NE(d.out.find(std::string(": ") + name + "\n"), std::string::npos) << name << "\n" << d.out;
    // The static and the auto at their symbols' addresses.
    for (const char *what : {"DW_TAG_pointer_type", "(DW_OP_addr: 66)", "(DW_OP_addr: 6a)"})
        EXPECT_NE(d.out.find(what), std::string::npos) << what << "\n" << d.out;
    EXPECT_NE(d.out.find("t.c"), std::string::npos) << d.out;
}

} // namespace
