// The p1 token reader and expression reader: tokens, position markers,
// name escapes, line reads, member lengths, leaf tokens, label renumbering
// and the prefix lists of expressions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "libformat.h"
#include "registry.h"
#include "trees.h"

namespace {

lex_input_t textInput(const char *text)
{
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    return in;
}

// The end is found by comparing pointers with LEX_EOF, not texts. Each token is copied into a
// string before the next call, so nothing depends on how long the reader keeps its own text.
std::vector<std::string> allTokens(lex_input_t *in)
{
    std::vector<std::string> out;
    for (const char *t = lexGetToken(in); t != LEX_EOF; t = lexGetToken(in))
        out.emplace_back(t);
    return out;
}

// The prefix list of one expression as spellings and values.
std::string listText(vec_t *nodes)
{
    std::string s;
    for (uint32_t i = 0; i < vec_size(nodes); i++) {
        auto *n = static_cast<trees_node_t *>(vec_elementAt(nodes, i));
        if (!s.empty())
            s += ' ';
        // Constants print their value and identifiers their s_lexname; the default case uses the
        // operator as an index into lex_opspell. TYPE nodes all print as T, so a wrong type does
        // not show in this text and LeafTypes checks types separately.
        switch (n->t_op) {
        case CONST:
            s += std::to_string(n->t_val);
            break;
        case FCONST:
            s += "F" + std::to_string(n->t_fval);
            break;
        case ID:
            s += n->t_sym->s_lexname;
            break;
        case TYPE:
            s += "T";
            break;
        default:
            s += lex_opspell[n->t_op];
        }
    }
    return s;
}

class LexTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        lex_state.labelkey = 1;
    }
    std::string readList(const char *text)
    {
        lex_input_t in = textInput(text);
        vec_t *nodes = vec_new();
        lexReadExpr(&in, nodes);
        std::string s = listText(nodes);
        vec_free(nodes);
        return s;
    }
};

TEST_F(LexTest, WhiteSpaceOfAnyKindSeparatesAlike)
{
    lex_input_t a = textInput("= x + y 1\n");
    const char *crlf = "  =\t\tx \r\n+   y\r\n\r\n1";
    lex_input_t b = textInput(crlf);
    const std::vector<std::string> want = allTokens(&a);
    EXPECT_EQ(allTokens(&b), want);
    // The same from a file, read whole and read for a counted length
    // (whose carriage returns count, though they are dropped).
    for (const uint64_t length : {LEX_UNLIMITED, static_cast<uint64_t>(strlen(crlf))}) {
        FILE *f = tmpfile();
        ASSERT_TRUE(f);
        fputs(crlf, f);
        // The counted length is strlen(crlf), 19 bytes with 3 carriage returns. If the dropped
        // ones were not counted, the reader would take 3 bytes more, " pa", and return an extra
        // token pa. Read without a limit, the file gives past as its last token.
        fputs(" past", f);
        rewind(f);
        lex_input_t in{};
        in.stream = f;
        in.remaining = length;
        std::vector<std::string> got = allTokens(&in);
        if (length == LEX_UNLIMITED) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got.back(), "past");
            got.pop_back();
        }
        EXPECT_EQ(got, want) << length;
        fclose(f);
    }
}

TEST_F(LexTest, PositionMarkers)
{
    // A marker is a quote at the start of a line, then a line number and a name. It sets the
    // position and yields no token, so = comes first; the name runs to the end of the line and may
    // hold a space.
    lex_input_t in = textInput("\"12 foo bar.c\n= x 1\n\"40\nz");
    EXPECT_STREQ(lexGetToken(&in), "=");
    EXPECT_STREQ(lex_state.curfile, "foo bar.c");
    EXPECT_EQ(lex_state.curline, 12u);
    allTokens(&in);
    EXPECT_STREQ(lex_state.curfile, "foo bar.c");
    EXPECT_EQ(lex_state.curline, 40u);
}

TEST_F(LexTest, MarkerNamesAFileThatExistsInTheWorkingDirectory)
{
    const char *name = "lex_marker_probe.c";
    FILE *f = fopen(name, "w");
    ASSERT_TRUE(f);
    fclose(f);
    // The three markers precede the only token, so just the last one can be seen in curfile. The
    // .h file is created further down, so at this point its base name leads nowhere.
    lex_input_t in = textInput("\"3 lex_marker_probe.c\n\"4 sub/dir/lex_marker_probe.h\n\"5 sub/lex_marker_probe.h\nx");
    EXPECT_STREQ(lexGetToken(&in), "x");
    EXPECT_STREQ(lex_state.curfile, "sub/lex_marker_probe.h"); // found nowhere: as given
    lex_input_t again = textInput("\"3 lex_marker_probe.c\ny");
    EXPECT_STREQ(lexGetToken(&again), "y");
    // A name that exists as given is kept as given, with no directory put in front; the header
    // below is found by its base name and gets the full path instead.
    EXPECT_STREQ(lex_state.curfile, name);
    remove(name);
    // A header found by its base name in the working directory.
    const char *header = "lex_marker_probe.h";
    f = fopen(header, "w");
    ASSERT_TRUE(f);
    fclose(f);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    lex_input_t h = textInput("\"9 sub/dir/lex_marker_probe.h\nz");
    EXPECT_STREQ(lexGetToken(&h), "z");
    EXPECT_EQ(std::string(lex_state.curfile), std::string(cwd) + "/" + header);
    EXPECT_EQ(lex_state.curline, 9u);
    remove(header);
}

TEST_F(LexTest, NameEscapes)
{
    // Bytes 82 A0 go into one escape of four hex digits, E9 into one of two, even directly after
    // such a pair. ASCII characters pass unchanged, and so does the _ in plain_1.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"a\x82\xA0", "a_0u82A0"},
        {"\xE9x", "_0uE9x"},
        {"tail\xE9", "tail_0uE9"},
        {"\x82\xA0\xE9", "_0u82A0_0uE9"},
        {"plain_1", "plain_1"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(lexConvertName(c.in), c.out) << c.out;
    EXPECT_EQ(lexConvertName(LEX_EOF), LEX_EOF);
}

TEST_F(LexTest, LongTokenIsCutAtTheLimit)
{
    std::string text(LEX_TOKEN_MAX, 'a');
    // With the token full at LEX_TOKEN_MAX characters, the reader takes b, finds no room and ends
    // the token. So b belongs to neither token, and the next one starts at c.
    text += "bcd e";
    lex_input_t in = textInput(text.c_str());
    std::vector<std::string> t = allTokens(&in);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], std::string(LEX_TOKEN_MAX, 'a'));
    EXPECT_EQ(t[1], "cd"); // the 511th character is dropped
    EXPECT_EQ(t[2], "e");
}

TEST_F(LexTest, PushBackAndLookup)
{
    lex_input_t in = textInput("a b");
    EXPECT_STREQ(lexGetToken(&in), "a");
    // The pushed token is returned before the input is read further, so b is still the next token
    // after it. The call names no input: what is pushed back belongs to the reader, not to this
    // input.
    lexPushBack("a");
    EXPECT_STREQ(lexGetToken(&in), "a");
    EXPECT_STREQ(lexGetToken(&in), "b");
    EXPECT_EQ(lexGetToken(&in), LEX_EOF);
    lex_input_t names = textInput("a\xE9 b");
    EXPECT_STREQ(lexGetName(&names), "a_0uE9");
    EXPECT_STREQ(lexGetName(&names), "b");
    EXPECT_EQ(lexGetName(&names), LEX_EOF);
    // Looking up each spelling must lead back to its own index, so two operators below
    // LEX_NTOKENOPS cannot share a spelling: one of them would come back with the other's number.
    for (uint32_t op = 0; op < LEX_NTOKENOPS; op++)
        EXPECT_EQ(lexLookupOp(lex_opspell[op]), static_cast<int>(op)) << lex_opspell[op];
    EXPECT_EQ(lexLookupOp("+5"), -1);
    EXPECT_EQ(lexLookupOp("ID"), -1);
}

TEST_F(LexTest, MemberEndsAfterItsLength)
{
    FILE *f = tmpfile();
    ASSERT_TRUE(f);
    fputs("one two three", f);
    rewind(f);
    lex_input_t in{};
    in.stream = f;
    in.remaining = 6; // "one tw"
    EXPECT_EQ(allTokens(&in), (std::vector<std::string>{"one", "tw"}));
    fclose(f);
}

TEST_F(LexTest, ScrambledMemberReadsPlain)
{
    std::string body = "Version 4.0\n= x 1\n";
    std::vector<uint8_t> bytes(body.begin(), body.end());
    lib_scrambler_t s;
    lib_scramble(&s, bytes.data(), bytes.size());
    FILE *f = tmpfile();
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    lex_input_t in{};
    in.stream = f;
    in.remaining = LEX_UNLIMITED;
    char line[64];
    ASSERT_EQ(lexReadLineBounded(&in, line, sizeof line), 12); // the version line is plain
    // Set only after the version line has been read, as that line is stored plain. The 12 bytes
    // consumed are its 11 characters and the newline, so decoding begins with the = sign.
    in.scrambled = 1;
    EXPECT_EQ(allTokens(&in), (std::vector<std::string>{"=", "x", "1"}));
    fclose(f);
}

TEST_F(LexTest, ExpectCharAndLines)
{
    lex_input_t in = textInput("  ]]rest of line\nn");
    lexExpectChar(&in, ']');
    EXPECT_EQ(cg_count("(714)"), 0);
    lexExpectChar(&in, ']');
    char *rest = lexReadLine(&in);
    EXPECT_STREQ(rest, "rest of line");
    free(rest);
    // The wrong character is used up as well as reported: n is gone afterwards, and the next call
    // already finds the end.
    lexExpectChar(&in, 'x');
    EXPECT_EQ(cg_count("(714)"), 1);
    lexExpectChar(&in, 255); // at the end: expected
    EXPECT_EQ(cg_count("(714)"), 1);
    lexExpectChar(&in, ']');
    EXPECT_EQ(cg_count("(714)"), 2);
    rest = lexReadLine(&in);
    EXPECT_STREQ(rest, "");
    free(rest);

    lex_input_t b = textInput("abc\ndefgh");
    char buf[4];
    EXPECT_EQ(lexReadLineBounded(&b, buf, 0), 0);
    // Four bytes hold three characters and the terminator. abc fills them before the newline is
    // seen, which gives -1, but the characters are consumed, so the next call returns the newline
    // alone with length 1.
    EXPECT_EQ(lexReadLineBounded(&b, buf, sizeof buf), -1); // limit before the newline
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(lexReadLineBounded(&b, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "\n");
    EXPECT_EQ(lexReadLineBounded(&b, buf, sizeof buf), -1);
}

TEST_F(LexTest, LibrarySourceFlag)
{
    char dir[] = "/tmp/cg5srcXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    ASSERT_EQ(reg_set_path(REG_SOURCES, dir), 1);
    const std::string sources = reg_instdir(REG_SOURCES);
    // Nothing is created in the directory, so the flag can only come from the name: the sources
    // path together with a file the reader knows. other.c in the same place does not set it.
    lexSetFile((sources + "/common/__setjmp.c").c_str());
    EXPECT_TRUE(lex_state.libsource);
    // The interned name again and again, as node positions give it: the
    // flag and the file's version come back each time.
    const char *interned = lex_state.curfile;
    const uint32_t major = lex_state.vmajor, minor = lex_state.vminor;
    for (int i = 0; i < 2; i++) {
        // Wrong values go in first, so that the checks below prove the call sets flag and version
        // again, even for a name equal to the current one.
        lex_state.libsource = false;
        lex_state.vmajor = major + 1;
        lex_state.vminor = minor + 1;
        lexSetFile(interned);
        EXPECT_TRUE(lex_state.libsource) << i;
        EXPECT_EQ(lex_state.vmajor, major) << i;
        EXPECT_EQ(lex_state.vminor, minor) << i;
    }
    lexSetFile("user.c");
    EXPECT_TRUE(lex_state.libsource); // stays set
    lex_reset();
    lexSetFile((sources + "\\common\\doprnt.c").c_str()); // either separator
    EXPECT_TRUE(lex_state.libsource);
    lex_reset();
    lexSetFile((sources + "/common/other.c").c_str());
    EXPECT_FALSE(lex_state.libsource);
    reg_set_path(REG_SOURCES, nullptr);
    rmdir(dir);
}

TEST_F(LexTest, NewFileResetsThePerFileSettings)
{
    lexSetFile("a.c");
    auto set = [] {
        lex_state.libnum = 3;
        lex_state.minzorcount = 2;
        lex_state.qualdump = true;
        lex_state.comment = "; waiting";
    };
    set();
    lexSetFile("a.c"); // the same file: nothing changes
    EXPECT_EQ(lex_state.libnum, 3);
    EXPECT_TRUE(lex_state.comment);
    lexSetFile("b.c");
    EXPECT_EQ(lex_state.libnum, -1);
    EXPECT_EQ(lex_state.minzorcount, 0u);
    EXPECT_FALSE(lex_state.qualdump);
    EXPECT_EQ(lex_state.comment, nullptr);
    set();
    lex_state.infunction = true; // a function body keeps its comment
    lexSetFile("c.c");
    EXPECT_STREQ(lex_state.comment, "; waiting");
}

TEST_F(LexTest, ExpressionLists)
{
    makeSym("x", "i");
    makeSym("y", "i");
    // Spacing decides between -5, one constant, and - 5, an operator with an operand. Values wrap
    // to 64 bits and are held signed: 18446744073709551615 is 2^64 - 1 and prints as -1, while
    // 99999999999999999999 less 5 times 2^64 leaves 7766279631452241919.
    const struct {
        const char *text, *list;
    } cases[] = {
        {"= x + y 1", "= x + y 1"},
        {"-5", "-5"},
        {"- 5 x", "- 5 x"},
        {"12C", "12"},
        {".2.5", "F2.500000"},
        {"..", ".."},
        {"~ -> x `uc", "~ -> x T"},
        {"18446744073709551615", "-1"},
        {"99999999999999999999", "7766279631452241919"},
        {"; = x 1 ; = y 2 ..", "; = x 1 ; = y 2 .."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readList(c.text), c.list) << c.text;
    EXPECT_EQ(cg_lines.size(), 0u);
}

TEST_F(LexTest, LeafTypes)
{
    lex_input_t in = textInput("12C -7 .. `*uc");
    trees_node_t *c = lexParseNode(lexGetToken(&in), &in);
    EXPECT_EQ(c->t_op, CONST);
    EXPECT_EQ(c->t_val, 12);
    EXPECT_EQ(typeToP1(c->t_type), typeToP1(typeParse("Ci")));
    trees_node_t *m = lexParseNode(lexGetToken(&in), &in);
    EXPECT_EQ(m->t_val, -7);
    EXPECT_EQ(typeToP1(m->t_type), typeToP1(type_int));
    EXPECT_EQ(lexParseNode(lexGetToken(&in), &in)->t_op, EMPTY);
    trees_node_t *t = lexParseNode(lexGetToken(&in), &in);
    EXPECT_EQ(t->t_op, TYPE);
    EXPECT_EQ(typeToP1(t->t_type), typeToP1(typeParse("*uc")));
    EXPECT_EQ(lexParseNode(lexGetToken(&in), &in), nullptr);
}

TEST_F(LexTest, UnknownOperatorIsReportedAndSkipped)
{
    EXPECT_EQ(readList("+5 7"), "7");
    EXPECT_EQ(cg_count("bad op \"+5\""), 1);
}

TEST_F(LexTest, CutExpressionStillFormsATree)
{
    // The = needs two operands and the input ends after one. A constant 0 fills the gap, so the
    // list can still be built into a tree.
    EXPECT_EQ(readList("= x"), "= x 0");
    EXPECT_EQ(cg_count("(714)"), 1);
}

TEST_F(LexTest, LabelsAreGlobalPerInput)
{
    lex_state.labelkey = 7;
    lex_input_t in = textInput("$U 3 $U 3 $U 0 $U 0");
    std::vector<int64_t> labels;
    for (int i = 0; i < 4; i++) {
        vec_t *nodes = vec_new();
        lexReadExpr(&in, nodes);
        ASSERT_EQ(vec_size(nodes), 2u);
        labels.push_back(static_cast<trees_node_t *>(vec_elementAt(nodes, 1))->t_val);
        vec_free(nodes);
    }
    EXPECT_EQ(labels[0], labels[1]);
    EXPECT_NE(labels[2], labels[3]); // local 0 is always fresh
    EXPECT_NE(labels[2], labels[0]);
    lex_state.labelkey = 8;
    lex_input_t next = textInput("$U 3");
    vec_t *nodes = vec_new();
    lexReadExpr(&next, nodes);
    EXPECT_NE(static_cast<trees_node_t *>(vec_elementAt(nodes, 1))->t_val, labels[0]);
    vec_free(nodes);

    // A conditional jump renumbers its label, not its condition; an
    // initializer keeps its numbers.
    lex_state.labelkey = 7;
    // The key is 7 again, and local 3 gets the number it had before: the mapping outlives the
    // input. Both operands are 3 so that only their place tells condition from label.
    std::string cj = readList("$ 3 3");
    EXPECT_EQ(cj, "$ 3 " + std::to_string(labels[0]));
    lex_state.ininit = true;
    EXPECT_EQ(readList(":U 3"), ":U 3");
    lex_state.ininit = false;
    EXPECT_EQ(readList(":U ..") , ":U ..");
}

TEST_F(LexTest, StringLabelsAddTheBase)
{
    lex_state.strlabelbase = 100;
    // 100 + 4 gives 104, and strlabelmax remembers it. For x, which is no number, the local part
    // counts as 0 and the label is the base itself, 100, with one message.
    EXPECT_EQ(readList(":s 4"), ":s 104");
    EXPECT_EQ(lex_state.strlabelmax, 104u);
    EXPECT_EQ(readList(":s x"), ":s 100");
    EXPECT_EQ(cg_count("(714)"), 1);
}

TEST_F(LexTest, SwitchStrategyAndCaseLabel)
{
    makeSym("x", "uc");
    lex_state.labelkey = 3;
    const uint32_t expect = symLabelGlobal(3, 9);
    lex_input_t in = textInput("[\\ x , 1 9");
    vec_t *nodes = vec_new();
    lexReadExpr(&in, nodes);
    ASSERT_EQ(vec_size(nodes), 5u);
    auto *sw = static_cast<trees_node_t *>(vec_elementAt(nodes, 0));
    EXPECT_EQ(sw->t_record, SWITCH_SIMPLE);
    EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(nodes, 4))->t_val, expect);
    vec_free(nodes);

    optLevel = 9;
    modeFlags |= MODE_SPEEDOPT;
    lex_input_t a = textInput("[\\");
    EXPECT_EQ(lexParseNode(lexGetToken(&a), &a)->t_record, SWITCH_SPEED);
    // The setting overrides the choice made from the optimisation settings, but the first switch
    // uses it up, so the second falls back to SWITCH_SPEED.
    lex_state.switchstrategy = SWITCH_DIRECT;
    lex_input_t b = textInput("[\\ [\\");
    EXPECT_EQ(lexParseNode(lexGetToken(&b), &b)->t_record, SWITCH_DIRECT);
    EXPECT_EQ(lexParseNode(lexGetToken(&b), &b)->t_record, SWITCH_SPEED); // for one switch only
}

TEST_F(LexTest, TypeStrings)
{
    sym_type_t *f = typeParse("*(i");
    ASSERT_EQ(typeUnqual(f)->t_item, T_PTR);
    EXPECT_EQ(typeUnqual(typeUnqual(f)->t_sub)->t_item, T_FTN);
    EXPECT_EQ(typeUnqual(typeUnqual(f)->t_sub)->t_sub, type_int);
    sym_type_t *cv = typeParse("CV*c");
    EXPECT_EQ(typeQuals(cv), Q_CONST | Q_VOLATILE);
    EXPECT_EQ(typeUnqual(cv)->t_item, T_PTR);
    EXPECT_EQ(typeUnqual(cv)->t_sub, type_char);
    sym_type_t *s = typeParse("S12");
    EXPECT_EQ(s->t_item, T_STRUCT);
    sym_type_t *cs = typeParse("CS12");
    EXPECT_EQ(typeQuals(cs), Q_CONST);
    EXPECT_EQ(typeUnqual(cs), s);
}

TEST_F(LexTest, TooDeepExpressionIsFatal)
{
    std::string deep;
    // With <= the loop adds LEX_EXPR_DEPTH_MAX + 1 nested operators, so the operators alone
    // already pass the limit.
    for (uint32_t i = 0; i <= LEX_EXPR_DEPTH_MAX; i++)
        deep += "~ ";
    deep += "1";
    set_alert_output(nullptr);
    // Takes a normal exit with a nonzero status and refuses death by a signal, so running out of
    // stack does not pass for the reader's own limit.
    auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT(readList(deep.c_str()), failed, "expression error");
}

} // namespace
