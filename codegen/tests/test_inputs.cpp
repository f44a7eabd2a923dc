// Whole p1 streams and the inputs of a run: the version line, the records
// of a stream, p1 files and libraries with their search, scrambled members
// and the merging of string literals.
#include <string>
#include <sys/wait.h>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "p1lib_fixture.h"
#include "scratch.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "trees.h"

namespace {

// Holds one entry for each call of the writer, so its size tells how many pieces were written.
// SetUp empties it, since it outlives a single test.
std::vector<std::string> emitted;

// The length is passed on because it, not a terminating zero, marks the end of the text.
void captureEmit(const char *text, size_t n)
{
    emitted.emplace_back(text, n);
}

// Serves as the first line of streams that go through files or libraries. The newline is part of
// it, as records start on the following line.
const std::string V40 = "Version 4.0 OR-VANE Software Intermediate Code\n";

// Text gets in by two routes: put() and read() go through real files, which begin with a version
// line, while parseText() hands records straight to the parser and has no such line.
class InputsTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        // The reset comes before the writer is installed, so it can't undo the capture set up
        // after it.
        emit_reset();
        emitted.clear();
        emit_setWriter(captureEmit);
        emit_setPsectCheck([](bool) {});
    }
    void TearDown() override
    {
        emit_reset();
        SpaceTest::TearDown();
    }
    void put(const std::string &name, const std::string &text) { write_file(dir / name, text); }
    void read(std::initializer_list<const char *> names)
    {
        // The vector keeps bare pointers, and the string made by dir / n is gone at the end of its
        // statement, hence the cached copies. The order of names is kept, which
        // FilesBeforeLibraries relies on.
        vec_t *inputs = vec_new();
        for (const char *n : names)
            vec_add(inputs, const_cast<char *>(strcache_dup((dir / n).c_str())));
        lexReadInputs(inputs);
    }
    // One stream from memory inside the driver's block.
    void parseText(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        // Each call counts as a new stream, so two calls in one test act like two input files.
        lex_state.labelkey++;
        lexEnterBlock();
        lexParse(&in);
        lexLeaveBlock();
    }
    // A record with size 0 leaves only a declaration, which doesn't count here; neither does a
    // name that was never seen.
    static bool defined(const char *name)
    {
        sym_symbol_t *s = symLookup(name);
        return s && !(s->s_flags & S_DECLONLY);
    }
    ScratchDir dir;
};

// Passed to EXPECT_EXIT: the child must end by itself with a non-zero status. Death by a signal
// doesn't satisfy it.
bool failed(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

TEST_F(InputsTest, VersionLines)
{
    struct Case {
        const char *line;
        int messages;
    } cases[] = {
        {"Version 4.0\n", 0},
        {"Version 3.2\n", 0},
        {"Version 4.0 with a trailer\n", 0},
        {"Version 4.1\n", 1},
        {"Version 2\n", 1},
        {"\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        cg_lines.clear();
        put("v.p1", std::string(c.line) + "[v _v `i ~T0 @X0 1 e ]\n");
        read({"v.p1"});
        EXPECT_EQ(cg_count("incompatible intermediate code version; should be 4.0"), c.messages);
        EXPECT_TRUE(defined("_v")) << "the stream is read anyway";
    }
    // One for each of the six cases: an input counts even when its version line is refused.
    EXPECT_EQ(lex_state.inputnum, 6u);
}

TEST_F(InputsTest, MisplacedRecords)
{
    parseText("[e = _x 1 ]\n");
    EXPECT_EQ(cg_count("bad intermediate code"), 1) << "a statement before any function";
    cg_lines.clear();
    // A close of the driver's own block is stray: the level stays.
    parseText("} } [v _after `i ~T0 @X0 1 e ]\n");
    // Two closes, two messages. Had either of them lowered the level, lexLeaveBlock would not have
    // brought it back to 0.
    EXPECT_EQ(cg_count("bad intermediate code"), 2);
    EXPECT_EQ(lex_state.level, 0);
    EXPECT_TRUE(defined("_after"));
    cg_lines.clear();
    parseText("[\\ _x .. ] ^ [f ]\n");
    // Each stray token is reported by itself, and the parser goes on with the next one; the
    // closing [f ] adds nothing to the count.
    EXPECT_EQ(cg_count("bad intermediate code"), 5) << "no records: [\\ _x .. ] ^";
}

TEST_F(InputsTest, BodyLeftOpenAtTheEnd)
{
    put("open.p1", V40 + "[v _f `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n");
    put("next.p1", V40 + "[v _g `i ~T0 @X0 1 e ]\n");
    read({"open.p1", "next.p1"});
    // The count covers both files: the open body is reported once, and next.p1 brings no further
    // message.
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
}

TEST_F(InputsTest, CommentLines)
{
    parseText("[; ;at file scope\n"
              "[v _f `(v ~T0 @X0 1 e ]\n{\n[; ;in the body\n");
    // Just the comment at file scope has reached the writer, with a newline added. The one in the
    // body is held in lex_state.comment, waiting for a statement.
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], ";at file scope\n");
    EXPECT_TRUE(asmComments);
    ASSERT_NE(lex_state.comment, nullptr);
    // The next statement's first node takes it.
    lex_input_t in{};
    in.text = "= _y 2";
    in.remaining = LEX_UNLIMITED;
    vec_t *nodes = vec_new();
    lexReadExpr(&in, nodes);
    ASSERT_GT(vec_size(nodes), 0u);
    EXPECT_STREQ(static_cast<trees_node_t *>(vec_elementAt(nodes, 0))->t_comment, ";in the body");
    // The comment is handed over, not copied, so a later statement can't receive it again.
    EXPECT_EQ(lex_state.comment, nullptr);
}

TEST_F(InputsTest, FunctionBodies)
{
    parseText("[v _f `(v ~T0 @X0 1 e ]\n{\n[v _p `i ~T0 @X0 1 P0 ]\n"
              "[e :U 1 ]\n[e = _p 1 ]\n[; <\" nop \">\n}\n");
    // The message part guards against an empty cg_lines, because an error may be on record without
    // a captured line to show.
    EXPECT_EQ(alert_has_errors(), 0) << (cg_lines.empty() ? "" : cg_lines[0]);
    sym_symbol_t *f = symLookup("_f");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->s_func, nullptr);
    ASSERT_EQ(vec_size(lex_state.funclist), 1u);
    EXPECT_EQ(vec_elementAt(lex_state.funclist, 0), f);
    // The closing brace has to clear both, or records that follow would still be taken as part of
    // _f.
    EXPECT_EQ(lex_state.curfunc, nullptr);
    EXPECT_FALSE(lex_state.infunction);
}

TEST_F(InputsTest, StringLiteralRecords)
{
    // Labels are the record's number plus this base: 3 becomes 13 and 4 becomes 14, which is also
    // the highest label checked at the end.
    lex_state.strlabelbase = 10;
    // Bytes may be decimal, hexadecimal or octal: 97, 0x62 and 0143 are 97, 98 and 99, the letters
    // abc. The final 0 is stored too, giving a length of 4.
    parseText("[a 3 97 0x62 0143 0 ]\n[a 4 1 junk 2 ]\n");
    ASSERT_EQ(vec_size(lex_state.strlits), 2u);
    auto *a = static_cast<lex_strlit_t *>(vec_elementAt(lex_state.strlits, 0));
    EXPECT_EQ(a->labelnum, 13u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(a->bytes), a->length), std::string("abc\0", 4));
    EXPECT_EQ(a->label, symStringLiteral(13));
    EXPECT_EQ(typeSize(a->label->s_type), 4u);
    auto *b = static_cast<lex_strlit_t *>(vec_elementAt(lex_state.strlits, 1));
    EXPECT_EQ(b->length, 2u) << "a token that is no number is no byte";
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
    EXPECT_EQ(lex_state.strlabelmax, 14u);
}

TEST_F(InputsTest, StringLiteralsMerge)
{
    // As text these are abc, bc, c, x and x, each with its zero, and a sixth with no bytes at all.
    // A literal equal to the tail of another needs no storage of its own.
    parseText("[a 1 97 98 99 0 ]\n[a 2 98 99 0 ]\n[a 3 99 0 ]\n[a 4 120 0 ]\n[a 5 120 0 ]\n[a 6 ]\n");
    lexMergeStrings();
    std::vector<std::string> kept;
    for (uint32_t i = 0; i < vec_size(lex_state.strlits); i++) {
        auto *l = static_cast<lex_strlit_t *>(vec_elementAt(lex_state.strlits, i));
        kept.push_back(l->label->s_basename);
    }
    // The order is part of the check and is not that of the records. STR_6 has no bytes and stays
    // a literal of its own.
    EXPECT_EQ(kept, (std::vector<std::string>{"STR_4", "STR_1", "STR_6"}));
    std::vector<std::string> merged;
    for (uint32_t i = 0; i < vec_size(lex_state.mergedlits); i++) {
        auto *l = static_cast<lex_strlit_t *>(vec_elementAt(lex_state.mergedlits, i));
        merged.push_back(std::string(l->label->s_basename) + " in " + l->owner->label->s_basename + "+" +
                         std::to_string(l->offset));
    }
    // The offset is where the shared tail starts: bc begins 1 byte into abc, and c begins 2 bytes
    // in. STR_3 names STR_1 as its owner and not STR_2, which is itself merged, so an owner is
    // always a kept literal here.
    EXPECT_EQ(merged, (std::vector<std::string>{"STR_5 in STR_4+0", "STR_2 in STR_1+1", "STR_3 in STR_1+2"}));
}

TEST_F(InputsTest, Initializers)
{
    put("a.p1", V40 + "\"10 a.c\n[v _s `i ~T0 @X0 1 e ]\n[i _s\n5\n]\n"
                      "[v _arr `s ~T0 @X0 -> 0 `x e ]\n[i _arr\n:U ..\n1\n2\n3\n..\n]\n"
                      "[v _z `i ~T0 @X0 1 e ]\n[i _z\n0\n]\n"
                      "[v _d `d ~T0 @X0 1 e ]\n[i _d\n-> .0.0 `d\n]\n"
                      "[v _k `Ci ~T0 @X0 1 e ]\n[i _k\n0\n]\n"
                      "[v _za `i ~T0 @X0 2 e ]\n[i _za\n:U ..\n0\n0\n..\n]\n");
    put("b.p1", V40 + "\"20 b.c\n[v _s `i ~T0 @X0 1 e ]\n[i _s\n6\n]\n");
    read({"a.p1", "b.p1"});
    EXPECT_EQ(cg_count("initial value for \"s\" differs to that in a.c:10"), 1) << (cg_lines.empty() ? "" : cg_lines[0]);
    // After the message the later value is the one kept.
    EXPECT_EQ(symLookup("_s")->s_init->t_val, 6);
    sym_symbol_t *arr = symLookup("_arr");
    // The array is declared with dimension 0 and takes its length from the three elements: 3 of 2
    // bytes each make 6.
    EXPECT_EQ(typeUnqual(arr->s_type)->t_dim, 3u);
    EXPECT_EQ(typeSize(arr->s_type), 6u);
    // An initializer that is zero throughout is dropped, be it a plain integer, a floating zero or
    // a braced list of zeros.
    EXPECT_EQ(symLookup("_z")->s_init, nullptr);
    EXPECT_EQ(symLookup("_d")->s_init, nullptr);
    EXPECT_EQ(symLookup("_za")->s_init, nullptr);
    EXPECT_NE(symLookup("_k")->s_init, nullptr) << "a const zero is data";
}

TEST_F(InputsTest, InitializerCutShort)
{
    // The list opened by :U .. meets the closing bracket before its second .. mark. Reading has to
    // stop at that bracket, or _next would be swallowed.
    parseText("[v _a `i ~T0 @X0 2 e ]\n[i _a\n:U ..\n1\n]\n[v _next `i ~T0 @X0 1 e ]\n");
    EXPECT_EQ(cg_count("bad intermediate code"), 1) << "the next record is read whole";
    EXPECT_TRUE(defined("_next"));
    cg_lines.clear();
    // Both lists are well formed, but the first names an unknown symbol and the second has a type
    // where the name belongs. Each gives one message.
    parseText("[i _undeclared\n5\n]\n[i `i\n:U ..\n..\n]\n");
    EXPECT_EQ(cg_count("bad intermediate code"), 2);
}

TEST_F(InputsTest, PragmaSignaturesAndUses)
{
    // The ~ records give the signatures that later T records are checked against. The word "at" in
    // __section is fixed text and yields no argument, so "fast" is argument 0 and 0x20 is argument
    // 1.
    parseText("[t ~ __interrupt . k ]\n[t ~ __section s p at i ]\n[t ~ bad . i i ]\n"
              "[t T1 __interrupt high_priority , irq ]\n"
              "[t T2 __section fast at 0x20 ]\n"
              "[v _isr `(v ~T1 @X0 1 e ]\n[v _obj `i ~T2 @X0 1 e ]\n");
    EXPECT_EQ(cg_count("bad intermediate code"), 1) << "an optional parameter beside another";
    auto *isr = static_cast<sym_spec_t *>(symGetSpecifier(symLookup("_isr"), "__interrupt"));
    ASSERT_NE(isr, nullptr);
    sym_specarg_t *tokens = specArgAt(isr, 0);
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(tokens->ap_type, APT_TOKEN);
    // The comma only separates: high_priority and irq are the two tokens stored.
    ASSERT_EQ(vec_size(tokens->ap_tokens), 2u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(tokens->ap_tokens, 1)), "irq");
    auto *sec = static_cast<sym_spec_t *>(symGetSpecifier(symLookup("_obj"), "__section"));
    ASSERT_NE(sec, nullptr);
    EXPECT_STREQ(specArgAt(sec, 0)->ap_text, "fast");
    EXPECT_EQ(specArgAt(sec, 1)->ap_type, APT_INT);
    EXPECT_EQ(specArgAt(sec, 1)->ap_value, 0x20);

    // The table shows what may be left out: the whole "at" part of __section and the tokens of
    // __interrupt, but not the section's name. Stray commas, extra words, a non-number after "at"
    // and a name without a signature each give one message.
    struct Case {
        const char *use;
        int messages;
    } cases[] = {
        {"[t T3 __section x ]", 0},  {"[t T3 __section ]", 1},         {"[t T3 __nothing ]", 1},
        {"[t T3 __section , x ]", 1}, {"[t T3 __section x at zz ]", 1}, {"[t T3 __interrupt ]", 0},
        {"[t T3 __section x , ]", 1}, {"[t T3 __section x y ]", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use);
        cg_lines.clear();
        parseText(c.use);
        EXPECT_EQ(cg_count("bad intermediate code"), c.messages);
    }
    // Uses are per stream, signatures for the run.
    cg_lines.clear();
    // _late refers to T1 before this stream has defined it. The T1 of the first stream no longer
    // counts, hence the message, while the __interrupt signature from that stream still serves the
    // record that follows.
    parseText("[v _late `i ~T1 @X0 1 e ]\n[t T1 __interrupt low_priority ]\n");
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
    EXPECT_NE(hash_lookup(lex_state.specdefs, "T1"), nullptr);
}

TEST_F(InputsTest, Aliases)
{
    // Two aliases stand for one section name, and the record without a section name accounts for
    // the one message.
    parseText("[x Xfast fastdata ]\n[x Xquick fastdata ]\n[x bad ]\n"
              "[v _a `i ~T0 @Xfast 1 e ]\n[v _b `i ~T0 @Xquick 1 e ]\n");
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
    sym_symbol_t *a = symLookup("_a"), *b = symLookup("_b");
    ASSERT_NE(a->s_section, nullptr);
    EXPECT_STREQ(a->s_section->name, "fastdata");
    // Comparing pointers shows that both aliases lead to the same section object, not to two with
    // equal names.
    EXPECT_EQ(a->s_section, b->s_section);
}

TEST_F(InputsTest, FilesBeforeLibraries)
{
    put("a.p1", V40 + "[v _a `i ~T0 @X0 1 e ]\n");
    put("b.lpp", p1Library({{"m.p1", {"_f"}, V40 + "[v _f `i ~T0 @X0 1 e ]\n"}}));
    // This file only declares _f, yet it follows the library on the list. The module is wanted
    // only if all p1 files are read ahead of the library search.
    put("c.p1", V40 + "[v _f `i ~T0 @X0 0 e ]\n");
    read({"a.p1", "b.lpp", "c.p1"});
    EXPECT_EQ(lex_state.libcount, 1u);
    EXPECT_EQ(cg_interim.libraryCount(), 1u);
    EXPECT_TRUE(defined("_f")) << "c.p1 was read before the search";
    // The mark comes from the module that defines _f, even though c.p1 had declared the name
    // first.
    EXPECT_TRUE(symLookup("_f")->s_flags & S_LIBSYM);
    EXPECT_FALSE(symLookup("_a")->s_flags & S_LIBSYM);
    // Counts a.p1 and c.p1; neither the library nor the module read from it adds to the number.
    EXPECT_EQ(lex_state.inputnum, 2u);
    EXPECT_EQ(alert_has_errors(), 0) << (cg_lines.empty() ? "" : cg_lines[0]);
}

TEST_F(InputsTest, LibrarySearch)
{
    // Builds a module that defines one name and, unless the last argument is empty, declares
    // another with size 0. That declaration is what makes the search go on to a further module.
    auto mod = [](const char *name, const char *defines, const char *uses) {
        std::string text = V40 + "[v " + defines + " `i ~T0 @X0 1 e ]\n";
        if (*uses)
            text += std::string("[v ") + uses + " `i ~T0 @X0 0 e ]\n";
        return p1mod_t{name, {defines}, text};
    };
    // Nothing refers to _r1 or _r2. The shared $root$x entry is what brings a module in, and it
    // does so once for each root name.
    p1mod_t root1{"r1.p1", {"$root$x", "_r1"}, V40 + "[v _r1 `i ~T0 @X0 1 e ]\n"};
    p1mod_t root2{"r2.p1", {"$root$x", "_r2"}, V40 + "[v _r2 `i ~T0 @X0 1 e ]\n"};
    p1mod_t object{"o.obj", {"_o"}, V40 + "[v _o `i ~T0 @X0 1 e ]\n"};
    // The member order matters: _a needs _b further on, and _b needs _c, which has been passed by
    // then. One forward pass would miss _c.
    put("l.lpp", p1Library({mod("c.p1", "_c", ""), mod("a.p1", "_a", "_b"), root1, mod("b.p1", "_b", "_c"),
                            root2, object, mod("u.p1", "_unused", "")}));
    // _nowhere is in no module. The search must still come to an end, and it raises no error for
    // the name.
    put("main.p1", V40 + "[v _a `i ~T0 @X0 0 e ]\n[v _nowhere `i ~T0 @X0 0 e ]\n");
    read({"main.p1", "l.lpp"});
    EXPECT_TRUE(defined("_a"));
    EXPECT_TRUE(defined("_b")) << "needed by a, later in the library";
    EXPECT_TRUE(defined("_c")) << "needed by b, earlier in the library";
    EXPECT_TRUE(defined("_r1")) << "the first module of a root";
    EXPECT_EQ(symLookup("_r2"), nullptr) << "the same root again";
    EXPECT_EQ(symLookup("_o"), nullptr) << "not a p1 module";
    EXPECT_EQ(symLookup("_unused"), nullptr);
    EXPECT_EQ(alert_has_errors(), 0) << (cg_lines.empty() ? "" : cg_lines[0]);
}

// Kept outside the test because the callbacks given to libScan capture nothing.
std::vector<int32_t> numbersSeen;

TEST_F(InputsTest, LibraryNumbersOfModules)
{
    // Every member has the same text, whose _x differs from the listed names. The selection below
    // therefore depends on the library's own list of names.
    const std::string m = V40 + "[v _x `i ~T0 @X0 1 e ]\n";
    put("one.lpp", p1Library({{"a.p1", {"_a"}, m}}));
    put("two.lpp", p1Library({{"b.p1", {"_b"}, m}, {"c.p1", {"_c"}, m}}));
    vec_t *libs = vec_new();
    for (const char *n : {"one.lpp", "two.lpp"})
        vec_add(libs, const_cast<char *>(strcache_dup((dir / n).c_str())));
    numbersSeen.clear();
    libScan(
        libs, [](const char *name) { return name[1] != 'b'; },
        [](lex_input_t *in) {
            numbersSeen.push_back(cg_interim.libraryNumber());
            lexReadModule(in);
        });
    // One member is read from each library and _b is turned down. Libraries count from 1, and the
    // number is back at 0 once the scan is over.
    EXPECT_EQ(numbersSeen, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(cg_interim.libraryNumber(), 0);
}

TEST_F(InputsTest, NeededNames)
{
    put("l.lpp", p1Library({{"n.p1", {"_n"}, V40 + "[v _n `i ~T0 @X0 1 e ]\n"}}));
    put("main.p1", V40);
    read({"main.p1", "l.lpp"});
    // No p1 file mentions _n, so its module stays out until the name is added by hand below.
    EXPECT_EQ(symLookup("_n"), nullptr);
    spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
    // The table may already hold names, so the test checks the increase: adding _n twice raises
    // the count by one.
    const uint32_t before = hash_count(lex_state.needed);
    lexAddNeeded("_n");
    lexAddNeeded("_n");
    EXPECT_EQ(hash_count(lex_state.needed), before + 1);
    read({"main.p1", "l.lpp"});
    EXPECT_TRUE(defined("_n"));
}

TEST_F(InputsTest, InputsThatCannotBeRead)
{
    // The length is given explicitly because a string built from the bare literal would stop at
    // its first zero byte.
    put("objects.lpp", std::string("\0\0\0\0", 4));
    read({"missing.p1", "objects.lpp", "gone.lpp"});
    EXPECT_EQ(cg_count("can't open intermediate file \"" + dir / "missing.p1" + "\": "), 1);
    EXPECT_EQ(cg_count("can't open library file \"" + dir / "gone.lpp" + "\""), 1);
    EXPECT_EQ(cg_lines.size(), 2u) << "an empty library is no error";

    const std::string lib = p1Library({{"m.p1", {"_m", "_n"}, V40}});
    // EXPECT_EXIT matches against the child's stderr, so the alerts must no longer go to the
    // fixture's own output.
    set_alert_output(nullptr);
    // The member's text forms the end of the library, so the last cut drops that text and one byte
    // before it. All four cuts thus fall ahead of the text.
    for (size_t cut : {size_t(2), size_t(10), size_t(20), lib.size() - V40.size() - 1}) {
        SCOPED_TRACE(cut);
        put("cut.lpp", lib.substr(0, cut));
        EXPECT_EXIT(read({"cut.lpp"}), failed, "unexpected end of file");
    }
}

TEST_F(InputsTest, ScrambledMembersReadAsPlain)
{
    const std::string text = V40 + "[v _m `i ~T0 @X0 1 e ]\n\"7 m.c\n[v _k `uc ~T0 @X0 -> 4 `x s ]\n";
    put("plain.p1", text);
    // The record added after the library lies outside the member's length. Reading too far would
    // define _past.
    put("lib.lpp", p1Library({{"m.p1", {"_m"}, text}}) + "[v _past `i ~T0 @X0 1 e ]\n");
    auto tokensOf = [](FILE *f, uint64_t length, bool scrambled) {
        lex_input_t in{};
        in.stream = f;
        in.remaining = length;
        in.scrambled = scrambled;
        char line[80];
        EXPECT_NE(fgets(line, sizeof line, f), nullptr);
        // The version line is plain even in a scrambled member, so it is read directly. Its bytes
        // still belong to the member's length and have to be taken off by hand.
        in.remaining -= strlen(line);
        std::vector<std::string> out;
        // The end is recognised by the LEX_EOF pointer itself, not by comparing text.
        for (const char *t = lexGetToken(&in); t != LEX_EOF; t = lexGetToken(&in))
            out.emplace_back(t);
        return out;
    };
    FILE *plain = fopen((dir / "plain.p1").c_str(), "rb");
    const std::vector<std::string> expected = tokensOf(plain, LEX_UNLIMITED, false);
    fclose(plain);
    const std::string lib = read_file(dir / "lib.lpp");
    FILE *f = fopen((dir / "lib.lpp").c_str(), "rb");
    // Counts back from the end of the file over the added record and the member's text, which
    // lands on the member's first byte.
    fseek(f, long(lib.size() - text.size() - strlen("[v _past `i ~T0 @X0 1 e ]\n")), SEEK_SET);
    EXPECT_EQ(tokensOf(f, text.size(), true), expected);
    fclose(f);
    // The two v records have 8 and 10 tokens, and the position line between them yields none. The
    // fixed number also rules out two equal but empty lists.
    EXPECT_EQ(expected.size(), 18u);

    // No p1 file is read in this run, so the names must be asked for here or neither member would
    // be picked.
    lexAddNeeded("_m");
    lexAddNeeded("_long");
    // A first line longer than the version stays plain too.
    const std::string head = V40.substr(0, V40.size() - 1) + std::string(200, ' ') + "\n";
    put("lib2.lpp", p1Library({{"long.p1", {"_long"}, head + "[v _long `i ~T0 @X0 1 e ]\n"}}));
    read({"lib.lpp", "lib2.lpp"});
    EXPECT_TRUE(defined("_m"));
    EXPECT_TRUE(defined("_long"));
    EXPECT_EQ(symLookup("_past"), nullptr) << "the member ends after its length";
    EXPECT_EQ(alert_has_errors(), 0) << (cg_lines.empty() ? "" : cg_lines[0]);
}

} // namespace
