// Pragma records and configuration settings read from p1 text in memory.
#include <string>
#include <vector>

#include "alert.h"
#include "cfgdata.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "lex_pragma.h"

namespace {

// The writer is a plain function without a context argument, so the captured output has to live
// outside the fixture.
std::string pragmaOut;

// Takes the length as given and does not rely on a terminating null.
void pragmaCapture(const char *text, size_t n)
{
    pragmaOut.append(text, n);
}

// Does nothing, so that a psect check adds no text to the captured output.
void pragmaNoPsect(bool) {}

class PragmaTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        cfg_reset();
        emit_reset();
        pragmaOut.clear();
        emit_setWriter(pragmaCapture);
        emit_setPsectCheck(pragmaNoPsect);
    }
    void TearDown() override
    {
        emit_reset();
        cfg_reset();
        CodegenTest::TearDown();
    }
    void device()
    {
        // The directory macro must be a string literal, as it is joined to the file name at
        // compile time.
        cfg_init(CG_CFGDATA_DIR "/zep18f452.cfgdata");
        ASSERT_TRUE(cfg_load());
    }
};

// The text of a record after its "[p".
void pragmaFeed(const char *text)
{
    // The text has to include the closing "]", which ends the record.
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    lexParsePragma(&in);
}

TEST_F(PragmaTest, PsectRenamingBelongsToItsFile)
{
    lexSetFile("a.c");
    pragmaFeed("s text=mytext ]");
    EXPECT_NE(pragmaOut.find(";\tpragma psect text=mytext\n"), std::string::npos);
    EXPECT_STREQ(lexPsectName("text"), "mytext");
    EXPECT_STREQ(lexTextPsect(), "mytext");
    lexSetFile("b.c");
    EXPECT_STREQ(lexPsectName("text"), "text");
    // Without a renaming this returns null, whereas lexPsectName falls back to the name it was
    // given.
    EXPECT_EQ(lexTextPsect(), nullptr);
    // A colon separates the names as well as an equals sign does.
    pragmaFeed("s text:other ]");
    EXPECT_STREQ(lexPsectName("text"), "other");
    // Going back to the first file brings its renaming back; it was kept, not overwritten by the
    // one in b.c.
    lexSetFile("a.c");
    EXPECT_STREQ(lexPsectName("text"), "mytext");
    lex_input_t fn{};
    // The text of a variable record after its "[v"; the function takes the text psect of the file
    // that is current when it is parsed.
    fn.text = "_f `(v 1 e ]";
    fn.remaining = LEX_UNLIMITED;
    symParseVar(&fn);
    EXPECT_STREQ(symLookup("_f")->s_textpsect, "mytext");
    lexSetFile("c.c");
    fn.text = "_g `(v 1 e ]";
    symParseVar(&fn);
    EXPECT_EQ(symLookup("_g")->s_textpsect, nullptr);
    lexSetFile("a.c");
    // A word without a separator is no renaming and is reported.
    pragmaFeed("s nosplit ]");
    EXPECT_EQ(cg_count("bad string \"nosplit\" in pragma \"psect\""), 1);
}

TEST_F(PragmaTest, SwitchWordsAndLevels)
{
    pragmaFeed("w jumptable ]");
    EXPECT_EQ(lex_state.switchstrategy, 7u);
    pragmaFeed("w foo ]");
    EXPECT_EQ(cg_count("unknown argument \"foo\" to pragma \"switch\""), 1);
    pragmaFeed("l 3 ]");
    EXPECT_EQ(cg_count("interrupt level cannot be greater than 2"), 1);
    // The level is recorded in spite of the message, as bit 3.
    EXPECT_EQ(lex_pragma_state.intlevels, 1u << 3);
    pragmaFeed("! ]");
    EXPECT_EQ(cg_count("bad pragma \"!\""), 1);
    // Several items in one record, and the empty record.
    pragmaFeed("mainexit m simple ]");
    EXPECT_TRUE(lex_pragma_state.mainexit);
    EXPECT_EQ(lex_state.switchstrategy, 1u);
    pragmaFeed("]");
}

TEST_F(PragmaTest, LibnumStopsAtTheNextFile)
{
    lexSetFile("a.c");
    pragmaFeed("libnum 4 ]");
    EXPECT_EQ(lexFuncLibnum(), 4);
    lexSetFile("b.c");
    EXPECT_EQ(lexFuncLibnum(), 0);
    // With 2 subsets the numbers are dealt in turn from 1: 1, 2, then 1 again. Each call to
    // lexFuncLibnum moves on, so the results are collected in order.
    pragmaFeed("minzor_subsets 2 ]");
    std::vector<int32_t> dealt;
    for (int i = 0; i < 3; i++)
        dealt.push_back(lexFuncLibnum());
    EXPECT_EQ(dealt, (std::vector<int32_t>{1, 2, 1}));
}

TEST_F(PragmaTest, StackSizes)
{
    pragmaFeed("b USR_MODE,40 ]");
    pragmaFeed("b SYS_MODE(20) ]");
    // The digits are taken as hexadecimal, 40 becoming 040h. Comparing the whole output also shows
    // that the rejected SYS_MODE record wrote nothing.
    EXPECT_EQ(pragmaOut, "\tGLOBAL __USR_MODE\n\t__USR_MODE\tEQU 040h\n");
    EXPECT_EQ(cg_count("specification of both SYS_MODE and USR_MODE stack is illegal"), 1);
}

TEST_F(PragmaTest, ConfigurationSettingsOfTheDevice)
{
    device();
    pragmaFeed("x WDT=OFF ]");
    cfg_setting_t *wdt = cfg_find_setting("WDT");
    ASSERT_NE(wdt, nullptr);
    EXPECT_EQ(wdt->state, CFG_NAMED);
    pragmaFeed("x FOO=1 ]");
    EXPECT_EQ(cg_count("unknown configuration setting/register (FOO = 1) used"), 1);
    // An item with no value is treated as malformed input, not as an unknown setting.
    pragmaFeed("x __config ]");
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
}

TEST_F(PragmaTest, ProgrammedSettingsWrittenBack)
{
    device();
    configSetting("WDT", "OFF");
    cfgEmitAll();
    EXPECT_NE(pragmaOut.find("global __cfg_WDT$OFF\n__cfg_WDT$OFF equ 0x0\n"), std::string::npos) << pragmaOut;
    pragmaOut.clear();
    // The same settings are written a second time, now as config directives instead of equ
    // symbols.
    pragmaconfigFlags = PRAGMACONFIG_AS;
    cfgEmitAll();
    const std::string head = "; #config settings\n\tconfig pad_punits      = on\n\tconfig apply_mask      = off\n"
                             "\tconfig ignore_cmsgs    = off\n\tconfig default_configs = off\n"
                             "\tconfig default_idlocs  = off\n";
    // Only the fixed beginning is compared exactly; the settings after it are searched for one
    // line.
    EXPECT_EQ(pragmaOut.substr(0, head.size()), head);
    EXPECT_NE(pragmaOut.find("\tconfig WDT = \"OFF\"\n"), std::string::npos) << pragmaOut;
    pragmaOut.clear();
    // With no value name given, the number is printed in hexadecimal.
    cfgEmitDirective("CONFIG1H", 1, nullptr, 0x27);
    EXPECT_EQ(pragmaOut, "\tconfig CONFIG1H = 0x27\n");
}

TEST_F(PragmaTest, PsectPragmaRecordReachesLaterFunctionsOfItsFile)
{
    // Position markers change the file between the records.
    lex_input_t in{};
    in.text = "\"1 a.c\n[v _before `(v 1 e ] { }\n[p s text=mytext ]\n[v _f `(v 1 e ] { }\n"
              "\"1 b.c\n[v _h `(v 1 e ] { }\n";
    in.remaining = LEX_UNLIMITED;
    lexEnterBlock();
    lexParse(&in);
    // The message is evaluated only on failure, when there is a first line to show.
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    EXPECT_NE(pragmaOut.find(";\tpragma psect text=mytext\n"), std::string::npos);
    EXPECT_EQ(symLookup("_before")->s_textpsect, nullptr);
    EXPECT_STREQ(symLookup("_f")->s_textpsect, "mytext");
    EXPECT_EQ(symLookup("_h")->s_textpsect, nullptr);
    lexLeaveBlock();
}

} // namespace
