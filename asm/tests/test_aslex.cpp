// The lexer and the input stack: numbers in every notation, strings,
// operators, words, line handling, included files and argument escapes.
#include <cmath>
#include <string>

#include "asm_fixture.h"
#include "asmodel.h"

using LexTest = AsmTest;

TEST_F(LexTest, Numbers)
{
    // Rows worth tracing: 3b is a backward reference to temporary label 3, but 3B is binary with a
    // digit out of range, so it gives 0 and message 223. $17o is read as hexadecimal 17, which is
    // 23, and draws message 794. 18446744073709551617 is 2 to the 64th plus 1 and wraps to 1
    // without a message.
    struct {
        const char *text;
        bool lmasm;
        int token;
        uint64_t value;
        int message; // 0 for none
    } cases[] = {
        {"0x1F", false, TK_INTEGER, 31, 0}, {"$1F", false, TK_INTEGER, 31, 0}, {"@1F", false, TK_INTEGER, 31, 0},
        {"1Fh", false, TK_INTEGER, 31, 0}, {"0X1f", false, TK_INTEGER, 31, 0}, {"17o", false, TK_INTEGER, 15, 0},
        {"17q", false, TK_INTEGER, 15, 0}, {"17Q", false, TK_INTEGER, 15, 0}, {"101B", false, TK_INTEGER, 5, 0},
        {"%101", false, TK_INTEGER, 5, 0}, {"0b101", false, TK_INTEGER, 5, 0}, {"0B101", false, TK_INTEGER, 5, 0},
        {"12f", false, TK_TLABF, 12, 0}, {"3b", false, TK_TLABB, 3, 0}, {"3B", false, TK_INTEGER, 0, 223},
        {"0b", false, TK_INTEGER, 0, 0}, {"19", false, TK_INTEGER, 19, 0}, {"1A", false, TK_INTEGER, 0, 223},
        {"$17o", false, TK_INTEGER, 23, 794}, {"18446744073709551617", false, TK_INTEGER, 1, 0},
        {"H'1F'", true, TK_INTEGER, 31, 0}, {"B'101'", true, TK_INTEGER, 5, 0}, {"D'10'", true, TK_INTEGER, 10, 0},
        {"O'17'", true, TK_INTEGER, 15, 0}, {"h'1f'", true, TK_INTEGER, 31, 0}, {".10", true, TK_INTEGER, 10, 0},
        {"H'1F", true, TK_INTEGER, 31, 876},
        // A hexadecimal number whose first digit is B, after the 0.
        {"0Bh", false, TK_INTEGER, 11, 0}, {"0B5h", false, TK_INTEGER, 0xB5, 0}, {"0B1h", false, TK_INTEGER, 0xB1, 0},
        {"0BFFFh", false, TK_INTEGER, 0xBFFF, 0}, {"0b1010", false, TK_INTEGER, 10, 0},
    };
    for (const auto &c : cases) {
        // Each literal is lexed from a clean state, so a message or mode from the row before
        // cannot leak into the count below.
        reset();
        asm_messages.clear();
        set_alert_output(asm_capture);
        set_maxerrors(UINT_MAX);
        started = false;
        // The mode is chosen after the reset. The quoted forms such as H'1F' and the decimal with
        // a leading point are tried with it on.
        if (c.lmasm)
            cmode_set("lmasm");
        tok_t t = first(c.text);
        EXPECT_EQ(t.token, c.token) << c.text;
        EXPECT_EQ(t.value, c.value) << c.text;
        // The total is checked as well as the number, so a second, unexpected message fails the
        // row too.
        EXPECT_EQ(asm_messages.size(), c.message ? 1u : 0u) << c.text << ": " << all_messages();
        if (c.message) {
            EXPECT_EQ(count(c.message), 1) << c.text << ": " << all_messages();
        }
    }
}

TEST_F(LexTest, FloatingNumbers)
{
    // The rows with LEX_MODE_DF show that a plain 10 becomes a floating number there, while 0x10,
    // with its explicit radix, stays the integer 16.
    struct {
        const char *text;
        uint32_t mode;
        int token;
        double value;
    } cases[] = {
        {"1.5", 0, TK_FLOAT, 1.5}, {"1e3", 0, TK_FLOAT, 1000}, {"2E-2", 0, TK_FLOAT, 0.02},
        {"2e+2", 0, TK_FLOAT, 200}, {"10", LEX_MODE_DF, TK_FLOAT, 10}, {"0x10", LEX_MODE_DF, TK_INTEGER, 16},
    };
    for (const auto &c : cases) {
        reset();
        started = false;
        lex.mode = c.mode;
        tok_t t = first(c.text);
        EXPECT_EQ(t.token, c.token) << c.text;
        // The floating value is compared only for floating tokens; for an integer row the token
        // kind is the whole check.
        if (t.token == TK_FLOAT) {
            EXPECT_DOUBLE_EQ(t.fvalue, c.value) << c.text;
        }
    }
    // Without floating numbers a number stops before the point.
    reset();
    started = false;
    lex.mode = LEX_MODE_NOFLOAT;
    auto toks = lex_all("1.5\n");
    // At least two tokens are required, since the point and what follows it must still come out as
    // something after the 1.
    ASSERT_GE(toks.size(), 2u);
    EXPECT_EQ(toks[0].token, TK_INTEGER);
    EXPECT_EQ(toks[0].value, 1u);
}

TEST_F(LexTest, RadixAndItsOneLineOverride)
{
    lex.radix = 16;
    // With radix 16 the first 10 is 16. The # switches to decimal for the rest of its line, so
    // both numbers after it are 10, and the new line is back at 16.
    auto toks = lex_all("10 #10 10\n10\n");
    std::vector<std::pair<int, uint64_t>> got;
    // Values of tokens that are no integers are replaced by 0, so the comparison does not depend
    // on them.
    for (const tok_t &t : toks)
        got.push_back({t.token, t.token == TK_INTEGER ? t.value : 0});
    std::vector<std::pair<int, uint64_t>> want = {
        {TK_INTEGER, 16}, {TK_HASH, 0}, {TK_INTEGER, 10}, {TK_INTEGER, 10},
        {TK_EOL, 0},      {TK_INTEGER, 16}, {TK_EOL, 0}};
    EXPECT_EQ(got, want);
    // The override is used up at the line end and must leave the lasting radix untouched.
    EXPECT_EQ(radix_pending(), 0u);
    EXPECT_EQ(lex.radix, 16u);
}

TEST_F(LexTest, OperatorsAndPunctuation)
{
    // Several operators share a token and differ only in the value: <>, <=, <, >= and > are all
    // TK_RELOP. Two-character operators have to be taken whole, so <= must not come out as <
    // followed by =.
    auto toks = lex_all(", : ! ( ) * + - = [ ] & / ^ | ~ <> <= << < >= >> > $ #\n");
    std::vector<std::pair<int, uint64_t>> want = {
        {TK_COMMA, 0}, {TK_COLON, 0}, {TK_BANG, 0}, {TK_LPAREN, 0}, {TK_RPAREN, 0}, {TK_STAR, 0},
        {TK_PLUS, 0}, {TK_MINUS, 0}, {TK_EQUALS, 0}, {TK_LBRACK, 0}, {TK_RBRACK, 0}, {TK_ANDOP, 1},
        {TK_MULOP, 2}, {TK_OROP, 18}, {TK_OROP, 25}, {TK_NOTOP, 19}, {TK_RELOP, 12}, {TK_RELOP, 7},
        {TK_SHIFTOP, 15}, {TK_RELOP, 8}, {TK_RELOP, 5}, {TK_SHIFTOP, 16}, {TK_RELOP, 6}, {TK_DOLLAR, 0},
        {TK_HASH, 0}, {TK_EOL, 0}};
    std::vector<std::pair<int, uint64_t>> got;
    for (const tok_t &t : toks)
        got.push_back({t.token, t.value});
    EXPECT_EQ(got, want);
}

TEST_F(LexTest, WordsKeywordsAndSymbols)
{
    // Instruction names are matched in any case, but a leading underscore makes an ordinary name.
    // The nine tokens are the seven words, with $x counted as two, and the line end.
    auto toks = lex_all("AddWf _addwf __badram config mod ?q $x\n");
    ASSERT_EQ(toks.size(), 9u);
    EXPECT_EQ(toks[0].token, TK_ADDWF);
    // 2400 hexadecimal is the opcode of addwf with its operand bits clear.
    EXPECT_EQ(toks[0].value, 0x2400u);
    EXPECT_EQ(toks[1].token, TK_NAME);
    EXPECT_EQ(toks[1].text, "_addwf");
    EXPECT_EQ(toks[2].token, TK_BADRAM);
    EXPECT_EQ(toks[3].token, TK_CONFIG);
    EXPECT_EQ(toks[4].token, TK_MULOP);
    EXPECT_EQ(toks[4].value, 10u);
    EXPECT_EQ(toks[5].text, "?q");
    EXPECT_EQ(toks[6].token, TK_DOLLAR); // "$" followed by a letter that is no hex digit
    EXPECT_EQ(toks[7].text, "x");
    // In a psect's flag list "config" is a name in the psect name space,
    // and the flags come from their own table.
    lex.psect_ctx = LEX_PSECT_CONTEXT;
    toks = lex_all("config abs\n", "p.s");
    ASSERT_EQ(toks.size(), 3u);
    EXPECT_EQ(toks[0].token, TK_NAME);
    // The name must not turn up in the ordinary name space, where it would collide with symbols of
    // the same name.
    EXPECT_EQ(sym_find("config"), nullptr);
    EXPECT_EQ(sym_lookup("config", AS_SYM_PSECT)->s_flags, AS_SYM_PSECT);
    EXPECT_EQ(toks[1].token, TK_PFLAG);
    EXPECT_EQ(toks[1].value, 0x80u);
}

TEST_F(LexTest, ContextModes)
{
    // The same kind of text gives different tokens in different modes. A processor name may start
    // with digits and comes out in upper case, and movlw is a plain string where names are
    // expected. With LEX_MODE_ESCQUOTE a backslash before a quote is dropped and the quote kept,
    // while \c stays as it is; without it the string ends at that quote and keeps the backslash.
    struct {
        uint32_t mode;
        const char *text;
        int token;
        std::string text_out;
    } cases[] = {
        {LEX_MODE_OPT, "asmopt_push", TK_ASMOPT_PUSHPOP, ""}, {LEX_MODE_LIST, "q", TK_NAME, "q"},
        {LEX_MODE_LIST, "R", TK_L_r, ""}, {LEX_MODE_PROCNAME, "18f452", TK_LNAME, "18F452"},
        {LEX_MODE_NAMES, "movlw", TK_STRING, "movlw"}, {LEX_MODE_ASMOPT, "push", TK_A_push, ""},
        {LEX_MODE_DEBUGSRC, "c", TK_D_c, ""}, {LEX_MODE_ERRLEVEL, "pop", TK_E_pop, ""},
        {LEX_MODE_ESCQUOTE, "\"a\\\"b\\c\"", TK_STRING, "a\"b\\c"}, {0, "\"a\\\"b\"", TK_STRING, "a\\"},
    };
    for (const auto &c : cases) {
        reset();
        started = false;
        // The mode has to be set after the reset and before the first token, because it decides
        // how that token is read.
        lex.mode = c.mode;
        tok_t t = first(c.text);
        EXPECT_EQ(t.token, c.token) << c.text;
        EXPECT_EQ(t.text, c.text_out) << c.text;
    }
}

TEST_F(LexTest, StringsAndComments)
{
    // A semicolon inside quotes does not start a comment. The first line gives five tokens, the
    // comment being the last, and the second gives db, the unclosed string and a line end.
    auto toks = lex_all("db \"abc\", 'x;y' ; note\n\tdb \"open ; to the end\n");
    ASSERT_EQ(toks.size(), 8u);
    EXPECT_EQ(toks[1].token, TK_STRING);
    EXPECT_EQ(toks[1].text, "abc");
    EXPECT_EQ(toks[3].text, "x;y");
    EXPECT_EQ(toks[4].token, TK_COMMENT); // in place of the line end
    EXPECT_EQ(toks[4].text, "; note");
    EXPECT_EQ(toks[6].token, TK_STRING);
    EXPECT_EQ(toks[6].text, "open ; to the end");
    EXPECT_EQ(toks[7].token, TK_EOL);
    // The missing quote is reported once, and the string takes the rest of the line, semicolon
    // included.
    EXPECT_EQ(count(968), 1);
    cmode_set("lmasm");
    toks = lex_all("A'str'\n", "l.s");
    ASSERT_FALSE(toks.empty());
    EXPECT_EQ(toks[0].token, TK_STRING);
    EXPECT_EQ(toks[0].text, "str");
}

TEST_F(LexTest, LineEnds)
{
    // A carriage return before the newline belongs to the line end and draws no message. The last
    // line has no newline: that gives message 337 once, yet a line end token still follows, which
    // makes six tokens for three lines.
    auto toks = lex_all("nop\r\nnop\r\n\tnop");
    EXPECT_EQ(count(844), 0);
    EXPECT_EQ(count(337), 1);
    ASSERT_EQ(toks.size(), 6u);
    EXPECT_EQ(toks[5].token, TK_EOL);
    // A carriage return, backspace or vertical tab inside a line is a word
    // of one character.
    asm_messages.clear();
    // The literal is split because c and d are hexadecimal digits: joined up, \x08c would be read
    // as a single escape. The three control characters are reported and dropped, leaving a, b, c,
    // d and the line end.
    toks = lex_all("a\rb\x08" "c\x0b" "d\n", "cr.s");
    EXPECT_EQ(count(844), 3);
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[3].text, "d");
}

// Lines that cross the input's read blocks (64 KiB): a last line without
// its newline that ends a file of exactly one block, and a line longer
// than a block, read whole.
TEST_F(LexTest, LinesAcrossReadBlocks)
{
    // The token of nop is fetched by lexing it, to compare with the tokens around the long lines
    // below.
    const int nop = lex_all("\tnop\n", "n.s")[0].token;
    std::string text = "\tnop\n\tmovlw 7 ;";
    // Must be worked out before the append changes the size. The text so far has 15 characters, so
    // 65521 are added, and the comment with its semicolon has 65522.
    const size_t comment = 65536 - text.size() + 1;
    text.append(65536 - text.size(), 'x');
    // The comment takes the end of its line.
    auto toks = lex_all(text, "b1.s");
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[0].token, nop);
    EXPECT_EQ(toks[3].value, 7u);
    EXPECT_EQ(toks[4].token, TK_COMMENT);
    EXPECT_EQ(toks[4].text.size(), comment);
    EXPECT_EQ(count(337), 1);

    // The line has 200010 characters before its newline, more than three blocks of 65536, so it
    // has to be pieced together from four reads. The nop after it shows that reading resumes at
    // the right place.
    std::string long_line = "\tmovlw 5 ;" + std::string(200000, 'y') + "\n\tnop\n";
    toks = lex_all(long_line, "b2.s");
    ASSERT_EQ(toks.size(), 5u);
    EXPECT_EQ(toks[1].value, 5u);
    EXPECT_EQ(toks[2].text.size(), 200001u);
    EXPECT_EQ(toks[3].token, nop);
}

TEST_F(LexTest, IncludedFileLines)
{
    std::string parent;
    for (int i = 1; i <= 12; i++)
        parent += "l" + std::to_string(i) + (i == 11 ? " `" : "") + "\n";
    std::string inc = file("inc.s", "i1\ni2\ni3\ni4\ni5\n");
    sym_init();
    src_add_input(file("main.s", parent).c_str());
    std::vector<tok_t> names;
    for (int t; (t = lex_token()) >= 0;) {
        tok_t k = current(t);
        if (t != TK_NAME)
            continue;
        names.push_back(k);
        if (k.text == "l10") {
            ASSERT_TRUE(src_open(inc.c_str()));
        }
    }
    // Twelve names from the parent and five from the included file.
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[10].text, "i1");
    EXPECT_EQ(names[10].line, 1u);
    EXPECT_EQ(names[14].line, 5u);
    EXPECT_EQ(names[15].text, "l11");
    EXPECT_EQ(names[15].line, 11u);
    ASSERT_EQ(count(844), 1);
    EXPECT_NE(asm_messages[0].find("main.s: 11:"), std::string::npos) << asm_messages[0];
}

TEST_F(LexTest, FilesThatCannotBeOpened)
{
    sym_init();
    src_add_input(file("a.s", "x\n").c_str());
    EXPECT_EQ(lex_token(), TK_NAME);
    // A failed open reports the file and returns false but leaves the current input in place, so
    // the drain below can still finish a.s.
    EXPECT_FALSE(src_open((scratch / "missing.inc").c_str()));
    ASSERT_EQ(count(140), 1);
    EXPECT_NE(asm_messages[0].find("can't open include file \"" + scratch / "missing.inc" + "\""), std::string::npos)
        << asm_messages[0];
    drain();
    // A command-line file names no kind; reading goes on with the next one.
    asm_messages.clear();
    src_add_input((scratch / "gone.s").c_str());
    src_add_input(file("b.s", "y\n").c_str());
    auto toks = drain();
    ASSERT_EQ(count(140), 1);
    // The two blanks are intended: between them stands the kind of file, such as "include" in the
    // message above, and here it is empty.
    EXPECT_NE(asm_messages[0].find("can't open  file"), std::string::npos) << asm_messages[0];
    // Just the name y and its line end, so the file that could not be opened added no tokens.
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].text, "y");
    EXPECT_FALSE(src_open(scratch.path().c_str())); // a directory is no source
}

TEST_F(LexTest, TokensOfAnyLength)
{
    // Each of the three long tokens is larger than a 64 KiB read block, so none of them fits into
    // a single read.
    const std::string big(100000, 'k');
    auto toks = lex_all(big + " \"" + big + "\" " + std::string(100000, '7') + "\n");
    ASSERT_EQ(toks.size(), 4u);
    EXPECT_EQ(toks[0].token, TK_NAME);
    EXPECT_EQ(toks[0].text, big);
    EXPECT_EQ(toks[1].token, TK_STRING);
    EXPECT_EQ(toks[1].text, big);
    // Only the kind is checked, because a number of 100000 digits is far beyond 64 bits.
    EXPECT_EQ(toks[2].token, TK_INTEGER);
    EXPECT_EQ(lex_text_length(), 100000u);
    EXPECT_EQ(sym_longest_name(), 65535u); // the count saturates
}

namespace {
// Stands in for the arguments of a macro call. The index is the byte that follows 0x7F in the
// body, and other indexes have no text.
const char *argument_text(int index)
{
    return index == 1 ? "first" : index == 2 ? "2" : nullptr;
}
} // namespace

TEST_F(LexTest, ArgumentEscapesOnlyInMacroBodies)
{
    // In a file 0x7F is a character without class; the line goes on.
    src_set_macro_hooks(argument_text, nullptr);
    // The hook is already installed, so it is the kind of input, and not a lack of arguments, that
    // keeps the escape from being expanded here.
    auto toks = lex_all("p1 \x7f\x01 q1\n");
    EXPECT_EQ(count(844), 2); // the escape byte and the byte after it, each a word
    ASSERT_EQ(toks.size(), 3u);
    EXPECT_EQ(toks[1].text, "q1");
    // In a macro body it inserts the argument, which continues the line.
    asm_messages.clear();
    src_push_text("x\x7f\x01y + \x7f\x02\nz\n", true);
    EXPECT_EQ(src_frame_kind(), static_cast<int>(SRC_MACRO));
    toks = drain();
    // The first argument joins the letters on both sides into one word, xfirsty, and the second is
    // lexed as the number 2. With the plus, the line end, z and its line end that makes six
    // tokens.
    ASSERT_EQ(toks.size(), 6u) << all_messages();
    EXPECT_EQ(toks[0].text, "xfirsty");
    EXPECT_EQ(toks[1].token, TK_PLUS);
    EXPECT_EQ(toks[2].value, 2u);
    EXPECT_EQ(toks[3].token, TK_EOL);
    EXPECT_EQ(toks[4].text, "z");
    EXPECT_TRUE(asm_messages.empty()) << all_messages();
}

namespace {
int expansions;
// Counts the call and skips the rest of the line in place of a real expansion, so the macro's
// arguments do not reach the token list.
void expand_macro(as_symbol_t *)
{
    expansions++;
    src_skip_line();
}
} // namespace

TEST_F(LexTest, MacroNames)
{
    sym_init();
    // The name has to be marked as a macro before lexing starts, since the lexer looks at this
    // flag when it meets the word.
    sym_lookup("mac", 0)->s_flags |= AS_SYM_MACRO;
    expansions = 0;
    lex_set_macro_hook(expand_macro);
    // Before Equ, matched in any case, the name is reported with 843 and not expanded. The second
    // line is an ordinary call, so the hook runs once and skips it whole; what is left is the Equ
    // and the first line end.
    auto toks = lex_all("mac  Equ  \nmac 1, 2\n");
    EXPECT_EQ(count(843), 1);
    EXPECT_EQ(expansions, 1);
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].token, TK_EQU);
}

TEST_F(LexTest, PushedBackToken)
{
    auto toks = lex_all("17 x\n");
    // Starts the input over, so that the tokens can be taken one at a time by hand.
    sym_reset();
    src_reset();
    lex_reset();
    started = false;
    sym_init();
    src_add_input(file("u.s", "17 x\n").c_str());
    EXPECT_EQ(lex_token(), TK_INTEGER);
    lex_unget_token(TK_INTEGER);
    // Clears the value to show that the second read puts 17 back along with the token and does not
    // just find it still lying there.
    lex_value.v_int = 0;
    EXPECT_EQ(lex_token(), TK_INTEGER);
    EXPECT_EQ(lex_value.v_int, 17u);
    EXPECT_EQ(lex_token(), TK_NAME);
}

TEST_F(LexTest, LineFlagsAndCounters)
{
    src.vflag = true;
    sym_init();
    src_add_input(file("f.s", "x1 ;volatile\nx2 ;volsfr\nx3 ;# x\n").c_str());
    // The flags are already set when the first word comes back, although the comment stands behind
    // it, so the line is examined as a whole before its tokens are handed out.
    EXPECT_EQ(lex_token(), TK_NAME);
    EXPECT_TRUE(src.line_volatile);
    EXPECT_FALSE(src.line_volsfr);
    EXPECT_EQ(src.c_line, 1u);
    // Takes the comment, which stands in place of the line end, so that the next call starts on
    // the following line.
    lex_token();
    EXPECT_EQ(lex_token(), TK_NAME);
    // The annotation volsfr sets both flags, whereas volatile on the first line set just its own.
    EXPECT_TRUE(src.line_volatile && src.line_volsfr);
    lex_token();
    EXPECT_EQ(lex_token(), TK_NAME);
    EXPECT_TRUE(src.line_cannotated);
    EXPECT_EQ(src.c_line, 3u);
    // The offset of the third line: 13 characters for the first and 11 for the second, newlines
    // included.
    EXPECT_EQ(src.line_offset, 24);
}

TEST_F(LexTest, ConfigurationWords)
{
    // The table names a value that begins with a digit, 4MHZ, so the lexer cannot settle on a
    // number from the first character alone.
    cfg_init(file("t.cfgdata", "CWORD:300000:2F:22:CONFIG1L\nCSETTING:0F:OSC:Oscillator\nCVALUE:00:LP:Low\n"
                               "CVALUE:02:HS:High\nCVALUE:03:4MHZ:Four\nCSETTING:20:OSCS:Switching\n"
                               "CVALUE:00:ON:On\n")
                 .c_str());
    lex.mode = LEX_MODE_CONFIG;
    // After a setting, words are looked up among its values: HS and 4MHZ are known, 4XYZ is not
    // and stays a string, and 3 is a plain integer. The last line shows that an unknown word
    // becomes a string too, while a quoted name of a setting is still recognised as that setting.
    auto toks = lex_all("OSC = HS\nOSC = 4MHZ\nOSC = 4XYZ\nOSC = 3\nCONFIG1L = 0x22\n"
                        "Default_Configs junk \"OSCS\" 0x10\n");
    std::vector<std::pair<int, std::string>> got;
    // Line ends are left out and integers are written in decimal, so 0x22 appears as 34 and 0x10
    // as 16.
    for (const tok_t &t : toks)
        if (t.token != TK_EOL)
            got.push_back({t.token, t.token == TK_INTEGER ? std::to_string(t.value) : t.text});
    std::vector<std::pair<int, std::string>> want = {
        {TK_CFGSETTING, ""}, {TK_EQUALS, ""}, {TK_CFGVALUE, ""},
        {TK_CFGSETTING, ""}, {TK_EQUALS, ""}, {TK_CFGVALUE, ""},
        {TK_CFGSETTING, ""}, {TK_EQUALS, ""}, {TK_STRING, "4XYZ"},
        {TK_CFGSETTING, ""}, {TK_EQUALS, ""}, {TK_INTEGER, "3"},
        {TK_CFGREG, ""},     {TK_EQUALS, ""}, {TK_INTEGER, "34"},
        {TK_CFGNAME411, ""}, {TK_STRING, "junk"}, {TK_CFGSETTING, ""}, {TK_INTEGER, "16"}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(lex.cfg_setting, nullptr); // an integer clears the choice
}
