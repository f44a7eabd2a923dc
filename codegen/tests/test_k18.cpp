// The older compiler's sections read from p1 pragma records, the spaces of
// its absolute and mapped sections, and the C names of its in-line assembly.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_main.h"
#include "cg_phases.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "cmode.h"
#include "k18.h"
#include "lex.h"
#include "metadata.h"
#include "metadata_file.h"
#include "program_run.h"
#include "scratch.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "zep18_pred.h"
#include "zep18_psect.h"
#include "zep18_spaces.h"
#include "zsim_harness.h"

namespace {

// Feeds p1 text to the lexer in the k18 mode and checks the section each object gets, the spaces
// and psects those sections lead to, and the names taken from in-line assembly. The first fixture
// works in process: its set-up points the emitter at this string, a test makes its address ranges,
// parses records, then queries symbols and sections by name. Section-to-space mappings are given
// before the ranges are made. The second fixture runs the installed cgzep18 on whole p1 files, and
// its last test also runs the generated start-up code in the simulator. Sections, mode and chip
// are global state, so they are reset around each test.
std::string k18Out;

// Output can arrive in several pieces, each with its own length, so the text is joined by count
// and not by a terminator.
void k18Capture(const char *text, size_t n)
{
    k18Out.append(text, n);
}

void k18NoPsect(bool) {}

class K18Test : public SpaceTest {
protected:
    // The second argument bounds the spaces of absolute RAM sections: one at 256 gets 0x600 - 256
    // = 1280 bytes.
    chip_info_t chip = cg_zep18Chip(0x7FFF, 0x600);
    void SetUp() override
    {
        SpaceTest::SetUp();
        chip.c_bsrbits = 4;
        // Bounds the space of an absolute rom section in the same way: one at 8192 gets 0x8000 -
        // 8192 = 24576 bytes.
        chip.c_romsize = 0x8000;
        // The global points into this fixture, so TearDown must clear it before the member goes
        // away.
        cg_chip = &chip;
        k18_reset();
        cmode_set("k18");
        // The string outlives each test. Without this, the exact comparisons of output would see
        // the text of an earlier one.
        k18Out.clear();
        emit_reset();
        emit_setWriter(k18Capture);
        emit_setPsectCheck(k18NoPsect);
    }
    void TearDown() override
    {
        emit_reset();
        k18_reset();
        cmode_reset();
        cg_chip = nullptr;
        SpaceTest::TearDown();
    }
    // Records of a p1 stream.
    void parse(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        // No count limits the reading, so the end of the text ends it.
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
    // Gives "-" for an object without a section, which lets the tables of expected names stay
    // plain strings and keeps a null out of std::string.
    static std::string sectionOf(const char *name)
    {
        const char *s = k18SymSectionName(symLookup(name));
        return s ? s : "-";
    }
};

TEST_F(K18Test, CurrentSectionsBindTheObjectsDeclaredAfterThem)
{
    spaces({"1:DATA:0@COMRAM=0h-5Fh", "1:DATA:0@BANK0=060h-0FFh"});
    lexEnterBlock();
    // An S record holds the kind letter, the overlay flag, the access flag, the name, and perhaps
    // "x" with an address. In a v record the digit before "e" is 1 for a definition and 0 for a
    // declaration alone.
    parse("\"1 a.c\n"
          "[v _before `uc ~T0 @X0 1 e ]\n"
          "\"2\n"
          "[p S u 0 0 sec1 ]\n"
          "\"3\n"
          "[v _a `uc ~T0 @X0 1 e ]\n"
          "[v _ext `uc ~T0 @X0 0 e ]\n"
          "\"4\n"
          "[p S u 0 0 sec1 ]\n"
          "[v _b `ui ~T0 @X0 1 e ]\n"
          "\"5\n"
          "[p S i 0 0 isec ]\n"
          "[v _c `uc ~T0 @X0 1 e ]\n"
          "[i _c\n-> 5 `uc\n]\n"
          "[v _n `Nuc ~T0 @X0 1 e ]\n"
          "\"6\n"
          "[p S u 0 1 acc ]\n"
          "[v _na `Nuc ~T0 @X0 1 e ]\n"
          "[v _plain `uc ~T0 @X0 1 e ]\n"
          "\"7\n"
          "[p S u 0 0 ]\n"
          "[v _after `uc ~T0 @X0 1 e ]\n");
    // The message is evaluated only when the check fails, so cg_lines[0] is never read from an
    // empty list.
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    struct {
        const char *name, *section;
    } cases[] = {
        {"_before", "-"}, {"_a", "sec1"}, {"_b", "sec1"}, {"_c", "isec"},
        // near objects only in access sections, others never there
        {"_n", "-"}, {"_na", "acc"}, {"_plain", "-"},
        // an unnamed udata pragma: the default psect again
        {"_after", "-"},
        // a declaration alone is external: left alone
        {"_ext", "-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sectionOf(c.name), c.section) << c.name;
    // The same name and attributes twice are one section.
    EXPECT_EQ(k18SymSection(symLookup("_a")), k18SymSection(symLookup("_b")));
    EXPECT_EQ(k18SymSectionKind(symLookup("_c")), 'i');
    EXPECT_EQ(k18SectionKindByName("sec1"), 'u');
    // _a is one byte and _b two, which makes 3. The external _ext adds nothing although sec1 was
    // current when it was declared.
    EXPECT_EQ(k18SectionSize("sec1"), 3u);
    EXPECT_EQ(k18SectionSize("nosuch"), 0u);
    // Objects sort by section, then name; outside sections they are equal.
    sym_symbol_t *a = symLookup("_a"), *b = symLookup("_b"), *c = symLookup("_c");
    // Both lie in sec1, so the name decides.
    EXPECT_LT(cmpBySection(a, b), 0);
    EXPECT_GT(cmpBySection(b, a), 0);
    // The section is compared before the name: isec comes before sec1 although _c comes after _a.
    EXPECT_GT(cmpBySection(a, c), 0) << "isec before sec1";
    EXPECT_EQ(cmpBySection(a, symLookup("_before")), 0);
    EXPECT_EQ(cmpBySection(a, a), 0);
    // Neither has an absolute address or a space: no bank to tell.
    EXPECT_EQ(k18SectionBank("sec1"), BANK_NONE);
    lexLeaveBlock();
}

// A code section with only a name does not move a function. It takes effect when it has an
// address, as "fixed" has, or is mapped to a space, as "mapped" is.
TEST_F(K18Test, SectionsOfFunctionsNeedASpaceOrAnAddress)
{
    // The mapping precedes the making of the ranges, so gpr1 is already known as a section's space
    // when its range is read.
    k18MapSectionSpace("mapped", "gpr1");
    spaces({"1:DATA:0@gpr1=100h-1FFh", "0:CODE:0@CODE=0-7FFFh"});
    lexEnterBlock();
    parse("\"1 f.c\n"
          "[p S c 0 0 loose ]\n"
          "[v _f1 `(v ~T0 @X0 1 e ]\n"
          "\"2\n"
          "[p S c 0 0 fixed x 4096 ]\n"
          "[v _f2 `(v ~T0 @X0 1 e ]\n"
          "\"3\n"
          "[p S c 0 0 mapped ]\n"
          "[v _f3 `(v ~T0 @X0 1 e ]\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    EXPECT_EQ(sectionOf("_f1"), "-");
    EXPECT_EQ(sectionOf("_f2"), "fixed");
    EXPECT_EQ(sectionOf("_f3"), "mapped");
    EXPECT_EQ(k18SymSectionKind(symLookup("_f3")), 'c');
    EXPECT_EQ(k18FindSection("fixed")->address, 4096u);
    EXPECT_EQ(k18FindSection("fixed")->sec_varspace, nullptr) << "code sections get no space";
    EXPECT_EQ(k18FindSection("mapped")->sec_varspace, varspaceFind("gpr1"));
    lexLeaveBlock();
}

// Each absolute section gets a space that starts at its address and runs to the end of its memory.
// Each absolute RAM section also gets an object of the size of its members, which stands for the
// bytes they take.
TEST_F(K18Test, AbsoluteSectionsGetASpaceAndAReservingObject)
{
    lexEnterBlock();
    parse("\"1 abs.c\n"
          "[p S i 0 0 Tables x 256 ]\n"
          "[v _t1 `uc ~T0 @X0 1 e ]\n"
          "[i _t1\n-> 1 `uc\n]\n"
          "[v _t2 `ul ~T0 @X0 1 e ]\n"
          "[i _t2\n-> 2 `ul\n]\n"
          "[p S u 0 0 Scratch x 1024 ]\n"
          "[v _s `ui ~T0 @X0 1 e ]\n"
          "[p S r 0 0 Consts x 8192 ]\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    // The space is named after the section in capitals, with _ABS added.
    sym_varspace_t *v = varspaceFind("TABLES_ABS");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->v_start, 256u);
    EXPECT_EQ(v->v_size, 0x600u - 256);
    EXPECT_EQ(v->v_kind, 1u);
    EXPECT_EQ(k18FindSection("Tables")->sec_varspace, v);
    EXPECT_STREQ(k18SectionSpaceName("Tables"), "TABLES_ABS");
    EXPECT_EQ(v->v_data, psectRow(PSECT_K18_ABSIDATA));
    EXPECT_EQ(v->v_idata, psectRow(PSECT_K18_IMAGE));
    sym_varspace_t *rom = varspaceFind("CONSTS_ABS");
    ASSERT_NE(rom, nullptr);
    EXPECT_EQ(rom->v_parent, sym_codespace);
    EXPECT_EQ(rom->v_size, 0x8000u - 8192);
    // The caller makes and frees this vector; the call only adds to it.
    vec_t *all = vec_new();
    k18AllSpaces(all);
    EXPECT_EQ(vec_size(all), 2u) << "the RAM sections' spaces";
    vec_free(all);

    // This vector is kept and handed out again by later calls, so unlike the one above it is not
    // freed here.
    vec_t *objs = k18AbsSections();
    ASSERT_NE(objs, nullptr);
    ASSERT_EQ(vec_size(objs), 2u) << "udata and idata only";
    auto *t = static_cast<sym_symbol_t *>(vec_elementAt(objs, 0));
    EXPECT_STREQ(symName(t), "k18abssec_Tables");
    EXPECT_STREQ(t->s_lexname, "k18abssec_Tables");
    EXPECT_STREQ(t->s_callname, "k18abssec_Tables");
    EXPECT_EQ(t->s_addr, 256u);
    EXPECT_EQ(t->s_class, VAR);
    EXPECT_EQ(t->s_storage, GLOBVAR);
    EXPECT_EQ(t->s_flags & 0x480, 0x480u);
    EXPECT_EQ(t->s_flags2 & 0x10, 0x10u);
    // The one byte of _t1 and the four of _t2.
    EXPECT_EQ(typeSize(t->s_type), 5u) << "sized by its members";
    EXPECT_TRUE(typeQuals(t->s_type) & Q_VOLATILE);
    // The array type carries the volatile qualifier, so the qualifiers come off before its kind is
    // read.
    EXPECT_EQ(typeUnqual(t->s_type)->t_item, T_ARRAY);
    EXPECT_STREQ(symName(static_cast<sym_symbol_t *>(vec_elementAt(objs, 1))), "k18abssec_Scratch");
    EXPECT_EQ(k18AbsSections(), objs) << "built once";
    // The five bytes 256 to 260 all lie in one bank, so the section has a bank to name.
    EXPECT_EQ(k18SectionBank("Tables"), rangeBank(256, 5));
    // Banks are 256 bytes long, so address 1024 is the start of bank 4.
    EXPECT_EQ(k18SectionBank("Scratch"), 4);
    EXPECT_EQ(k18SectionBank("Consts"), BANK_NONE);
    // A file starts without sections; in an absolute one the file sorts first.
    parse("\"1 z2.c\n[v _none `uc ~T0 @X0 1 e ]\n[p S u 0 0 Scratch x 1024 ]\n[v _a1 `uc ~T0 @X0 1 e ]\n"
          "\"1 a2.c\n[p S u 0 0 Scratch x 1024 ]\n[v _z1 `uc ~T0 @X0 1 e ]\n");
    EXPECT_EQ(sectionOf("_none"), "-");
    // By name alone _a1 would come first. In an absolute section the file is compared before the
    // name, and a2.c comes before z2.c.
    EXPECT_LT(cmpBySection(symLookup("_z1"), symLookup("_a1")), 0);
    lexLeaveBlock();
}

// Only RAM sections with an address make their objects volatile. "loose" has no address and
// "rfixed" is rom, so their objects stay as they were declared.
TEST_F(K18Test, ObjectsOfAbsoluteRamSectionsAreVolatile)
{
    spaces({"1:DATA:0@BANK0=060h-0FFh", "0:CODE:0@CODE=0-7FFFh"});
    lexEnterBlock();
    parse("\"1 v.c\n"
          "[p S u 0 0 fixed x 256 ]\n"
          "[v _u `uc ~T0 @X0 1 e ]\n"
          "[p S i 0 0 ifixed x 512 ]\n"
          "[v _i `uc ~T0 @X0 1 e ]\n"
          "[i _i\n-> 1 `uc\n]\n"
          "[p S u 0 0 loose ]\n"
          "[v _l `uc ~T0 @X0 1 e ]\n"
          "[p S r 0 0 rfixed x 4096 ]\n"
          "[v _r `Puc ~T0 @X0 1 e ]\n"
          "[i _r\n-> 2 `uc\n]\n");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    struct {
        const char *name;
        bool isVolatile;
    } cases[] = {{"_u", true}, {"_i", true}, {"_l", false}, {"_r", false}};
    for (const auto &c : cases) {
        sym_symbol_t *s = symLookup(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        // The qualifier on the type and the flag on the symbol are set apart from each other, so
        // each is checked.
        EXPECT_EQ((typeQuals(s->s_type) & Q_VOLATILE) != 0, c.isVolatile) << c.name;
        EXPECT_EQ((s->s_flags2 & S2_VOLACCESS) != 0, c.isVolatile) << c.name;
    }
    // A rom object takes its absolute section's space, and stays const.
    sym_symbol_t *r = symLookup("_r");
    EXPECT_EQ(r->s_space, varspaceFind("RFIXED_ABS"));
    EXPECT_TRUE(typeQuals(r->s_type) & Q_CONST);
    lexLeaveBlock();
}

// A faulty record is reported and reading goes on. What it leaves differs: the overlay section is
// still made, the one without an address is kept at address 0, and the one of an unknown kind is
// dropped.
TEST_F(K18Test, BadRecordsAndOtherModes)
{
    lexEnterBlock();
    parse("\"1 bad.c\n"
          "[p S u 1 0 ov ]\n"
          "[p S u 0 0 noaddr x ]\n"
          "[p S q 0 0 odd ]\n"
          "[p I 1 2 3 4 5 6 7 8 ]\n"
          "[v _x `uc ~T0 @X0 1 e ]\n");
    EXPECT_EQ(cg_count("Section attribute \"overlay\" is not supported and will be ignored"), 1);
    // The "I" record in the same stream adds nothing to this count.
    EXPECT_EQ(cg_count("bad intermediate code"), 2) << "no address; no such kind";
    EXPECT_EQ(k18FindSection("noaddr")->address, 0u);
    EXPECT_NE(k18FindSection("ov"), nullptr);
    EXPECT_EQ(k18FindSection("odd"), nullptr);
    // The dropped "q" record does not replace the current udata section either, so _x still goes
    // to the last one accepted.
    EXPECT_EQ(sectionOf("_x"), "noaddr") << "reading went on after the records";
    // Emptied so that the next count sees only the messages of the parse below.
    cg_lines.clear();
    cmode_reset();
    parse("[p S u 0 0 plain ]\n");
    EXPECT_EQ(cg_count("bad pragma \"S\""), 1);
    EXPECT_EQ(k18FindSection("plain"), nullptr);
    lexLeaveBlock();
}

// A section mapped to a space shares that space's range and bank but keeps its own psect name. The
// space takes the k18 psects and no longer counts among the ordinary banks.
TEST_F(K18Test, SpacesTheSectionsAreMappedTo)
{
    k18MapSectionSpace("MYSEC", "gpr1");
    spaces({"1:DATA:0@COMRAM=0h-5Fh", "1:DATA:0@gpr1=200h-2FFh", "1:DATA:0@gpr2=300h-3FFh",
            "0:CODE:0@CODE=0-7FFFh"});
    sym_varspace_t *v = varspaceFind("gpr1");
    ASSERT_NE(v, nullptr);
    // The name of the space and the name of the section mapped to it both count as sections; gpr2,
    // which nothing is mapped to, does not.
    EXPECT_TRUE(k18IsSection("gpr1"));
    EXPECT_TRUE(k18IsSection("MYSEC"));
    EXPECT_FALSE(k18IsSection("gpr2"));
    EXPECT_EQ(v->v_cstack, nullptr);
    EXPECT_EQ(v->v_nv, nullptr);
    EXPECT_EQ(v->v_bss, psectRow(PSECT_K18_UDATA));
    EXPECT_EQ(v->v_data, psectRow(PSECT_K18_IDATA));
    EXPECT_EQ(v->v_idata, psectRow(PSECT_K18_IMAGE));
    // Its range starts at 200h, and 200h / 100h = 2.
    EXPECT_EQ(v->v_bank, 2) << "the bank of its addresses";
    EXPECT_EQ(varspaceFind("BITgpr1"), nullptr) << "no bit space";
    // The numbered banks of the target are the other spaces.
    EXPECT_EQ(zep18_spacestate.topBank, varspaceFind("gpr2"));

    lexEnterBlock();
    parse("\"1 m.c\n[p S u 0 0 MYSEC ]\n[v _m `uc ~T0 @X0 1 e ]\n");
    EXPECT_EQ(k18FindSection("MYSEC")->sec_varspace, v);
    sym_symbol_t *m = symLookup("_m");
    EXPECT_EQ(k18SymSectionSpace(m), v);
    EXPECT_STREQ(k18SymSectionSpaceName(m), "gpr1");
    EXPECT_EQ(k18SectionBank("MYSEC"), 2);
    EXPECT_TRUE(spaceOK(v, m));
    EXPECT_FALSE(spaceOK(varspaceFind("gpr2"), m)) << "only its section's space";
    // Its psect is named after the section, of the space's class.
    setPsect(m, v->v_bss);
    emitPsectDirective(true);
    EXPECT_NE(k18Out.find("psect\tMYSEC,class=gpr1,space=1,delta=1,noexec\n"), std::string::npos) << k18Out;
    lexLeaveBlock();
}

TEST_F(K18Test, InlineAssemblyNames)
{
    // The assembler name is made to differ from the C name, so the cases show that a word is
    // looked up as a symbol: count finds _count and gives _count_1. Words without a symbol, such
    // as flags, just get an underscore.
    makeSym("_count", "uc")->s_basename = "_count_1";
    // Which operands count depends on the mnemonic, in either case of letters: movlw gives no
    // name, movwf one, movff two. Numbers, comments and "main" give none, while a label and the
    // target of a goto are both listed.
    struct {
        const char *line;
        std::vector<std::string> names;
    } cases[] = {
        {"movlw count", {}},
        {"movwf count", {"_count_1"}},
        {"MOVWF count", {"_count_1"}},
        {"movwf flags ; count", {"_flags"}},
        {"movff src , dst", {"_src", "_dst"}},
        {"movff\tsrc,dst\r\n", {"_src", "_dst"}},
        {"movwf flags , 0", {"_flags"}},
        {"bsf flags , 3", {"_flags"}},
        {"lfsr 0 , buf", {"_buf"}},
        {"movwf main", {}},
        {"movwf 0x1F", {}},
        {"loop : goto loop", {"_loop", "_loop"}},
        {"; movwf count", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        vec_t *v = k18MapAsmNames(c.line);
        std::vector<std::string> got;
        // Copied into strings here, because the vector is freed at the end of the turn.
        for (uint32_t i = 0; i < vec_size(v); i++)
            got.emplace_back(static_cast<const char *>(vec_elementAt(v, i)));
        EXPECT_EQ(got, c.names) << c.line;
        vec_free(v);
    }
    // In-line text is outside input: long words and stray bytes are safe.
    const std::string longName(2000, 'n');
    // The temporary string passed in is gone after this statement, while the result is read below.
    // The names must therefore not point into the input line.
    vec_t *v = k18MapAsmNames(("movwf " + longName).c_str());
    ASSERT_EQ(vec_size(v), 1u);
    EXPECT_EQ(static_cast<const char *>(vec_elementAt(v, 0)), "_" + longName);
    vec_free(v);
    v = k18MapAsmNames("movwf \xff\x80 count");
    EXPECT_EQ(vec_size(v), 1u);
    vec_free(v);

    // The way back: the assembler name finds the symbol that carries it, and the result is its C
    // name without the underscore.
    EXPECT_STREQ(k18AsmCName("_count_1"), "count");
    EXPECT_EQ(k18AsmCName("_flags"), nullptr) << "no such symbol yet";
    makeSym("_flags", "uc");
    EXPECT_STREQ(k18AsmCName("_flags"), "flags") << "looked up when asked";
    EXPECT_EQ(k18AsmCName("_unknown"), nullptr);

    // Writes out what the calls above have gathered, so it depends on them. A name appears once
    // however often it was seen, and _src, _dst, _buf and _loop are left out because no symbol has
    // been made for them.
    emitK18AsmExterns();
    EXPECT_EQ(k18Out, "\tdebug_source C\n;;\n;; K18 inline assembly external references (forward declarations)\n;;\n"
                      "global _count_1, count\nglobal _flags, flags\n");
}

// With nothing gathered since the reset in SetUp, the heading is followed by a "None" line.
// Outside the k18 mode only the debug_source line remains.
TEST_F(K18Test, ExternLinesWithoutNames)
{
    emitK18AsmExterns();
    EXPECT_EQ(k18Out, "\tdebug_source C\n;;\n;; K18 inline assembly external references (forward declarations)\n;;\n"
                      ";; None.\n");
    k18Out.clear();
    cmode_reset();
    emitK18AsmExterns();
    EXPECT_EQ(k18Out, "\tdebug_source C\n");
}

// The installed code generator over a program with sections and in-line
// assembly.
class K18Program : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir_ / "chip.ini", read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini"));
        ASSERT_TRUE(write_empty_metadata(dir_ / "m"));
    }
    // Writes the p1 text and runs the generator in the scratch directory, which is why the file
    // names are relative. Extra options go before the input file, which stays last.
    Outcome run(const std::string &p1, std::vector<std::string> more = {})
    {
        write_file(dir_ / "in.p1", p1);
        std::vector<std::string> args = {"-Cchip.ini", "-PZEP18F452", "--md=m", "-PMS1:DATA:0@RAM=020h-5FFh",
                                         "-PMS1:CODE:0@ROM=0h-7FFFh", "--cmode=k18", "-Aout.as"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("in.p1");
        return run_program(QV8_VERSION_DIR "/zep/bin/cgzep18", args, dir_.path());
    }
    ScratchDir dir_;
};

// The unchanged file must pass without a message. The changed copy gives buf a second address,
// which must end the run with status 1 and a single line of error.
TEST_F(K18Program, ASectionRedefinedStopsTheRun)
{
    const std::string text = read_file(QV8_TEST_DATA "/tests/p1/k18_sections.p1");
    Outcome r = run(text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The in-line text's C name is declared with its assembler name.
    const std::string out = read_file(dir_ / "out.as");
    EXPECT_NE(out.find(";; K18 inline assembly external references (forward declarations)\n;;\n"
                       "global _first, first\n"),
              std::string::npos)
        << out;

    // The same name at another address.
    std::string bad = text;
    const std::string unnamed = "[p S u 0 0 ]";
    // If the record ever leaves the p1 file, find gives npos and replace throws, so the test
    // cannot pass on unchanged text.
    bad.replace(bad.find(unnamed), unnamed.size(), "[p S u 0 0 buf x 512 ]");
    r = run(bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Section \"buf\" has been redefined"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "the run stops there: " << r.err;
}

// The start-up code of a program with absolute and mapped sections, run
// on the test core: each RAM section is cleared or given its values, and
// the rom table lies at its section's address.
TEST_F(K18Program, TheStartUpCodeFillsTheSections)
{
    write_file(dir_ / "in.p1", read_file(QV8_TEST_DATA "/tests/p1/k18_startup.p1"));
    const Outcome r = run_program(
        QV8_VERSION_DIR "/zep/bin/cgzep18",
        {"-Cchip.ini", "-PZEP18F452", "--md=m", "-PMS0:code:0@CODE=00h-07FFFh", "-PMS0:code:0@CONST=00h-07FFFh",
         "-PMS1:data:8@COMRAM=01h-07Fh", "-PMS1:data:0@ABS1=00h-05FFh", "-PMS1:data:0@BIGRAM=01h-05FFh",
         "-PMS1:data:8000@BANK0=080h-0FFh", "-PMS1:data:10000@BANK1=0100h-01FFh",
         "-PMS1:data:20000@BANK2=0200h-02FFh", "-PMS1:data:0@SFR=0F80h-0FFFh", "-PMS1:data:0@gpr3=0300h-037Fh",
         "-Psec=MYSEC,gpr3,sec=MYI,gpr3", "-Pramsize=0x5FF", "-Promsize=0x7FFF", "--stack=compiled",
         "--cmode=k18", "--runtime=init", "--runtime=clear", "-Aout.as", "in.p1"},
        dir_.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string out = read_file(dir_ / "out.as");
    for (const char *text : {"; Clear objects allocated to K18 Section: buf (1 bytes)\n",
                             "; Initialize objects allocated to K18 Section: ibuf (1 bytes)\n",
                             "; Clear objects allocated to K18 Section: MYSEC (2 bytes)\n",
                             "; Initialize objects allocated to K18 Section: MYI (1 bytes)\n",
                             "global k18abssec_Consts\nk18abssec_Consts equ 8192\n",
                             "psect\tConsts,class=CONST,space=0,delta=1,reloc=2,noexec\n",
                             "psect\tMYSEC,class=gpr3,space=1,delta=1,noexec\n",
                             "k18abssec_buf  equ     256\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text << out;
    // main gives _m its value first, so start-up leaves it alone; it still
    // lies in its section.
    const size_t mysec = out.find("psect\tMYSEC,");
    ASSERT_NE(mysec, std::string::npos) << out;
    // The label must lie between the MYSEC directive and the next psect directive. If no other
    // follows, the right side is npos, the largest value, and the check still holds; if the label
    // is missing, the left side is npos and it fails.
    EXPECT_LT(out.find("\n_m:\n", mysec), out.find("psect", mysec + 1)) << out;
    // What the driver's start-up file would give: symbols, and a stop in
    // place of the program's start.
    const size_t end = out.rfind("\tend\n");
    ASSERT_NE(end, std::string::npos);
    // The text is cut at its last "end" so that the added lines are still assembled. The two
    // symbols are one past the last address: 5FFh + 1 for the RAM and 7Fh + 1 for COMRAM.
    out = out.substr(0, end) + "__ramtop equ 600h\n__accesstop equ 80h\n"
                               "\tpsect\tzstop,class=CODE,delta=1\n\tglobal\tstart\nstart:\n\tsleep\n\tend\n";
    zsim_runopts_t opts;
    // The copy made below keeps this seed, so both runs start from the same RAM contents.
    opts.ram_seed = 5;
    opts.entry = "start_initialization";
    // The absolute sections must go where the p1 text put them: Consts at 2000h = 8192 and buf at
    // 100h = 256. MYSEC goes to 300h, the start of gpr3, and MYI follows it.
    opts.placement =
        "-Pcinit=0,text0,ibuf_i,MYI_i,const,zstop,Consts=2000h,buf=100h,ibuf=200h,nvCOMRAM=10h,MYSEC=300h,MYI";
    zsim_runopts_t bare = opts;
    bare.placement = "-Pcinit=0";
    // The bare program has no start_initialization label, so the entry taken over with the copy is
    // removed.
    bare.entry.clear();
    // A program that only sleeps leaves the seeded RAM untouched, which shows what the start-up
    // code had to change.
    const zsim_result_t base = zsim_runSource(dir_.path(), "base", "\tpsect\tcinit,class=CODE,delta=1\n\tsleep\n", bare);
    const zsim_result_t res = zsim_runSource(dir_.path(), "p", out, opts);
    ASSERT_TRUE(base.built) << base.messages;
    ASSERT_TRUE(res.built) << res.messages << out;
    ASSERT_EQ(res.stop, ZSIM_SLEEP) << out;
    // main has run: it read each section's objects, then gave _m the
    // value of _mi and _out the second entry of the rom table.
    std::map<std::string, uint32_t> at;
    for (const char *name : {"_first", "_init", "_m", "_m2", "_mi", "_out", "_tab"})
        ASSERT_TRUE(zsim_findSymbol(dir_ / "p.lnk", name, &at[name])) << name;
    EXPECT_EQ(at["_first"], 0x100u);
    EXPECT_EQ(at["_init"], 0x200u);
    EXPECT_EQ(at["_tab"], 0x2000u);
    // A zero after the real run proves clearing only if the byte was not zero before, so the bare
    // run is checked first.
    for (const char *cleared : {"_first", "_m2"}) {
        ASSERT_NE(base.ram[at[cleared]], 0) << "the seed leaves " << cleared << " set";
        EXPECT_EQ(res.ram[at[cleared]], 0) << cleared << " cleared";
    }
    EXPECT_EQ(res.ram[at["_init"]], 9) << "ibuf copied";
    EXPECT_EQ(res.ram[at["_mi"]], 52) << "MYI copied";
    // 52 is the value start-up copied into _mi, so this shows that main ran after the copying.
    EXPECT_EQ(res.ram[at["_m"]], 52);
    EXPECT_EQ(res.ram[at["_out"]], 2) << "read from the rom section";
}

} // namespace
