// The target pragmas fioflags and sivt, the pseudo-functions at absolute
// addresses, the arithmetic-class letters and the extraction macros.
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "lex_pragma.h"
#include "mach.h"
#include "metadata.h"
#include "struct_fixture.h"
#include "trees.h"
#include "zep18_qual.h"
#include "zep1x_pragma.h"

namespace {

// Everything the emitter writes during a test gathers here, so a check can look at whole sequences
// of lines and not at single writes.
std::string out;

// Appends by length because the emitter may hand over its text in pieces; the order of the calls
// is the order in the string.
void capture(const char *text, size_t n)
{
    out.append(text, n);
}

class TargetPragmaTest : public CodegenTest {
protected:
    // The buffer is emptied before the writer is installed, so a test sees its own output alone.
    void SetUp() override
    {
        CodegenTest::SetUp();
        out.clear();
        emit_setWriter(capture);
    }
    // The emitter is reset before the base fixture is taken down, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        emit_reset();
        CodegenTest::TearDown();
    }
};

// A "[p" record's text after its keyword letter; the "]" must be left for
// the reader, which ends the record.
void pragma(const char *text)
{
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    lexParsePragma(&in);
}

TEST_F(TargetPragmaTest, ArithmeticClassLetters)
{
    // Plain int gives "a", the unsigned types and the pointer give "l", and both floating types
    // give "f".
    struct {
        const char *type;
        const char *letter;
    } cases[] = {{"i", "a"}, {"uc", "l"}, {"f", "f"}, {"d", "f"}, {"*uc", "l"}, {"ul", "l"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(arithName(cgNode(CONST, c.type)), c.letter);
    }
    // A structure has no arithmetic class: the result is an empty string, not null, and no message
    // is reported.
    trees_node_t *s = cgNode(CONST);
    s->t_type = structOf({{"a", "i"}, {"b", "c"}});
    EXPECT_STREQ(arithName(s), "");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
}

TEST_F(TargetPragmaTest, ExtractionMacros)
{
    emitByteMacros();
    // Position 0 is required, not merely a match: getbyte has to open the output, ahead of the
    // byte macros that use it.
    EXPECT_EQ(out.find("getbyte\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and 0xff)\nendm\n"
                       "byte0\tmacro\tval\n\t(getbyte(val,0))\nendm\n"),
              0u);
    EXPECT_NE(out.find("byte7\tmacro\tval\n\t(getbyte(val,7))\nendm\n"
                       "getword\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and 0xffff)\nendm\n"),
              std::string::npos);
    // The second argument is a byte offset, not an element index: word3 starts at 3 * 2 = 6, which
    // getword turns into a shift of 48 bits. In the same way tword2 starts at 2 * 3 = 6 and dword1
    // at 1 * 4 = 4.
    EXPECT_NE(out.find("word3\tmacro\tval\n\t(getword(val,6))\nendm\n"
                       "gettword\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and 0xffffff)\nendm\n"),
              std::string::npos);
    EXPECT_NE(out.find("tword2\tmacro\tval\n\t(gettword(val,6))\nendm\n"
                       "getdword\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and 0xffffffff)\nendm\n"
                       "dword0\tmacro\tval\n\t(getdword(val,0))\nendm\n"
                       "dword1\tmacro\tval\n\t(getdword(val,4))\nendm\n"),
              std::string::npos);
    // Every name once, the last one last.
    size_t n = 0;
    // Stepping on by one after a match keeps find from returning the same "endm" for ever.
    for (size_t at = 0; (at = out.find("endm\n", at)) != std::string::npos; at++)
        n++;
    // Four get macros, then eight byte, four word, three tword and two dword macros make 21.
    EXPECT_EQ(n, 4u + 8 + 4 + 3 + 2);
    const std::string last = "dword1\tmacro\tval\n\t(getdword(val,4))\nendm\n";
    // Stops the test on short output, where the unsigned subtraction below would wrap.
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

TEST_F(TargetPragmaTest, AbsoluteFunctionsNamedOnceAndWrittenOnce)
{
    const char *a = absFunctionName(0x1234);
    EXPECT_STREQ(a, "___AbsoluteFunctionAt0x1234");
    // This compares pointers, not text: a repeated address has to give back the string already
    // stored.
    EXPECT_EQ(absFunctionName(0x1234), a);
    EXPECT_STREQ(absFunctionName(0xABC), "___AbsoluteFunctionAt0xABC");
    // Far apart addresses of one bucket stay apart.
    EXPECT_STREQ(absFunctionName(0x1234 + 127), "___AbsoluteFunctionAt0x12B3");
    // Four calls but three addresses, since 0x1234 was asked for twice.
    EXPECT_EQ(absFunctionCount(), 3u);
    absFunctionsEmit();
    const std::string one = "global ___AbsoluteFunctionAt0x1234\n___AbsoluteFunctionAt0x1234 set 0x1234\n";
    EXPECT_NE(out.find(one), std::string::npos) << out;
    // The first and the last match being the same place proves a single definition.
    EXPECT_EQ(out.find(one), out.rfind(one));
    EXPECT_NE(out.find("___AbsoluteFunctionAt0xABC set 0xABC\n"), std::string::npos);
    // Written out, the store is empty.
    EXPECT_EQ(absFunctionCount(), 0u);
    out.clear();
    absFunctionsEmit();
    EXPECT_EQ(out, "");
}

TEST_F(TargetPragmaTest, InitialisedAbsoluteVariables)
{
    // The messages name the variable without its leading underscore, so "_r" is reported as "r".
    sym_symbol_t *r = declareVar("_r", "uc", 'g');
    absInitError(r);
    EXPECT_EQ(cg_count("(1349) initialization of absolute variable \"r\" in RAM is not supported"), 1)
        << (cg_lines.empty() ? "" : cg_lines[0]);
    sym_symbol_t *e = makeSym("_e", "Euc");
    absInitError(e);
    EXPECT_EQ(cg_count("(2027) initialization of absolute variable \"e\" in EEPROM is not supported"), 1);
    // While featureScan is set the error is not reported, so the shared part of both messages
    // still counts 2, one from each call above.
    featureScan = true;
    absInitError(r);
    featureScan = false;
    EXPECT_EQ(cg_count("initialization of absolute variable"), 2);
}

TEST_F(TargetPragmaTest, FioflagsAccumulateAndReachTheMetadata)
{
    pragma("z fioflags printf FP_LONG FP_FFMT ]");
    pragma("z FIOFLAGS _printf FP_WIDTH ]");
    // A scanf flag for a printf function is taken the same way.
    pragma("z fioflags sprintf FS_CHARSEQ ]");
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    EXPECT_EQ(fioflagsOf("_printf"), 0x2000u | 0x10 | 0x8000);
    EXPECT_EQ(fioflagsOf("_sprintf"), 0x1u);
    pragma("z fioflags scanf FS_LONG ]");

    // The global is swapped for a private object and put back at the end; the checks between are
    // EXPECTs, so a failing one still reaches the restore.
    md_metadata_t *saved = cg_metadata;
    cg_metadata = md_new();
    md_setPrintfAttribute(cg_metadata, "_printf", 0x1800010);
    md_setPrintfAttribute(cg_metadata, "_puts", 0x800004);
    // Nearly all bits are set to show what is dropped: 0xFF0000FF comes out as 0x1000010.
    md_setScanfAttribute(cg_metadata, "_scanf", 0xFF0000FF);
    mach_pfDump();
    EXPECT_EQ(md_getPrintfAttribute(cg_metadata, "_printf"), 0x180A010u);
    EXPECT_EQ(md_getPrintfAttribute(cg_metadata, "_puts"), 0x800004u);
    // Only the status bits survive the pragma.
    EXPECT_EQ(md_getScanfAttribute(cg_metadata, "_scanf"), 0x1000010u);
    // Names the metadata does not list are not added.
    EXPECT_FALSE(md_hasPrintfAttribute(cg_metadata, "_sprintf"));
    md_free(cg_metadata);
    cg_metadata = saved;
}

TEST_F(TargetPragmaTest, FioflagsErrors)
{
    // Flag names, unlike the keyword, must match in case, so "fp_long" is refused; FP_NONE is not
    // accepted as a flag either.
    struct {
        const char *text, *message;
    } cases[] = {
        {"z fioflags ]", "#pragma qv fioflags: expected function name"},
        {"z fioflags printf ]", "#pragma qv fioflags: no flags specified"},
        {"z fioflags printf FP_NONE ]", "#pragma qv fioflags: unknowm flag (FP_NONE)"},
        {"z fioflags printf fp_long ]", "#pragma qv fioflags: unknowm flag (fp_long)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        cg_lines.clear();
        pragma(c.text);
        ASSERT_EQ(cg_lines.size(), 1u);
        EXPECT_NE(cg_lines[0].find(c.message), std::string::npos) << cg_lines[0];
        EXPECT_EQ(alert_has_errors(), 1);
    }
    EXPECT_EQ(fioflagsOf("_printf"), 0u);
    // A bad name among good ones costs only itself.
    cg_lines.clear();
    pragma("z fioflags printf FP_BAD FP_LONG ]");
    EXPECT_EQ(cg_lines.size(), 1u);
    EXPECT_EQ(fioflagsOf("_printf"), 0x10u);
}

TEST_F(TargetPragmaTest, SivtSwitch)
{
    // Starting from true makes the effect of OFF visible. The surplus argument is reported, yet
    // the switch is still carried out.
    sivtEnabled = true;
    pragma("z sivt OFF extra ]");
    EXPECT_FALSE(sivtEnabled);
    EXPECT_EQ(cg_lines.size(), 1u);
    EXPECT_EQ(cg_count("#pragma qv sivt: has excess argument (extra)"), 1);
    cg_lines.clear();
    pragma("z SIVT On ]");
    EXPECT_TRUE(sivtEnabled);
    // A word that is neither on nor off switches it off without a message.
    pragma("z sivt maybe ]");
    EXPECT_FALSE(sivtEnabled);
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    pragma("z sivt on ]");
    // With no argument at all the error is reported and the setting stays as it was, here on.
    pragma("z sivt ]");
    EXPECT_TRUE(sivtEnabled);
    EXPECT_EQ(cg_count("#pragma qv sivt: expected argument (on|off)"), 1);
}

} // namespace
