// Linker scripts: scanning, the grammar's actions and reports, the model and
// its printed form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "lkrfile.h"

namespace {

// Holds the reports of the running test. Only SetUp and some tests clear it, so reports of several
// parse() calls add up.
std::vector<std::string> captured;

int capture(const char *line)
{
    captured.push_back(line);
    return 0;
}

class LkrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the alert state first, so that errors counted by an earlier test do not carry
        // over; the limit is raised to let a test produce many reports.
        alert_reset();
        set_maxerrors(1000);
        captured.clear();
        set_alert_output(capture);
    }
    void TearDown() override
    {
        lkr_free(lc);
        alert_reset();
    }

    // Runs the text through a temporary file, since lkr_parse takes a stream. The former script is
    // freed, so region pointers from an earlier call must not be used afterwards. On the first
    // call lc is null, which lkr_free has to accept.
    lkr_script_t *parse(const std::string &text, const char *name = "test.lkr")
    {
        lkr_free(lc);
        FILE *f = tmpfile();
        fwrite(text.data(), 1, text.size(), f);
        rewind(f);
        lc = lkr_new();
        lkr_parse(lc, f, name);
        fclose(f);
        return lc;
    }

    // Counts the messages that contain the text, not how often it occurs in them.
    static size_t reported(const std::string &text)
    {
        size_t n = 0;
        for (const std::string &m : captured)
            n += m.find(text) != std::string::npos;
        return n;
    }

    // A null result means that the script defined no such region; several tests rely on that.
    lkr_region_t *data(const char *name) { return static_cast<lkr_region_t *>(hash_lookup(lc->data_regions, name)); }
    lkr_region_t *code(const char *name) { return static_cast<lkr_region_t *>(hash_lookup(lc->code_regions, name)); }
    static lkr_range_t *range(lkr_region_t *r, uint32_t i)
    {
        return static_cast<lkr_range_t *>(vec_elementAt(r->ranges, i));
    }

    lkr_script_t *lc = nullptr;
};

TEST_F(LkrTest, CodepageFillWarnsAndFills)
{
    parse("CODEPAGE NAME=page START=0x0 END=0x7FFF FILL=0xFFFF\n");
    // The size check shows that nothing else is reported besides the FILL warning, and the range
    // still records the fill.
    EXPECT_EQ(captured.size(), 1u);
    EXPECT_EQ(reported("the FILL option is not supported"), 1u);
    lkr_region_t *r = code("page");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, MEMR_CODEPAGE);
    lkr_range_t *g = range(r, 0);
    EXPECT_EQ(g->start_addr, 0u);
    EXPECT_EQ(g->end_addr, 0x7FFFu);
    EXPECT_TRUE(g->isFilled);
    EXPECT_EQ(g->fill, 0xFFFFu);
    EXPECT_FALSE(g->is_protected);
}

TEST_F(LkrTest, DatabankFillGivesTwoWarningsAndNoFill)
{
    parse("DATABANK NAME=gpr0 START=0x60 END=0xFF PROTECTED FILL=0\n");
    ASSERT_EQ(captured.size(), 2u);
    // The order is fixed: the first warning comes while the option is read, the second once the
    // whole region is known.
    EXPECT_NE(captured[0].find("the FILL option is not supported"), std::string::npos);
    EXPECT_NE(captured[1].find("only CODEPAGE memory regions can be filled, FILL ignored"), std::string::npos);
    lkr_range_t *g = range(data("gpr0"), 0);
    EXPECT_TRUE(g->is_protected);
    EXPECT_FALSE(g->isFilled);
    EXPECT_FALSE(alert_has_errors());
}

TEST_F(LkrTest, RegionEndingBeforeItStarts)
{
    parse("DATABANK NAME=gpr1 START=0x100 END=0xFF\n");
    EXPECT_EQ(reported("memory region (gpr1) start address (0x100) > end address (0xFF)"), 1u);
    // The reversed range is reported but leaves no region behind.
    EXPECT_EQ(data("gpr1"), nullptr);
    EXPECT_TRUE(alert_has_errors());
}

TEST_F(LkrTest, RegionsGrowAndKeepTheirKind)
{
    parse("DATABANK NAME=gpr START=0x60 END=0x7F\n"
          "DATABANK NAME=gpr START=0x100 END=0x1FF\n"
          "CODEPAGE NAME=gpr START=0x0 END=0xFF\n"
          "ACCESSBANK NAME=acc START=0 END=0x5F\n");
    lkr_region_t *r = data("gpr");
    ASSERT_NE(r, nullptr);
    // A second DATABANK line of the same name adds a range to the region instead of replacing it.
    EXPECT_EQ(vec_size(r->ranges), 2u);
    EXPECT_EQ(range(r, 1)->start_addr, 0x100u);
    EXPECT_EQ(reported("Redfined region \"gpr\" from DATABANK to CODEPAGE"), 1u);
    // The name is already taken by a RAM region, so the CODEPAGE line is refused and does not
    // appear among the ROM regions either.
    EXPECT_EQ(code("gpr"), nullptr);
    EXPECT_EQ(data("acc")->type, MEMR_ACCESSBANK);
}

TEST_F(LkrTest, StackInAMissingRegion)
{
    parse("STACK SIZE=0x100 RAM=nowhere\n");
    EXPECT_EQ(reported("the STACK directive is not supported"), 1u);
    EXPECT_EQ(reported("error in linker script: No such RAM region \"nowhere\""), 1u);
    ASSERT_NE(lc->stack, nullptr);
    EXPECT_EQ(lc->stack->size, 0x100u);
    // An unknown region does not discard the stack: the size is kept and the region stays null,
    // the default.
    EXPECT_EQ(lc->stack->region, nullptr);
    parse("DATABANK NAME=gpr START=0 END=0xFF\nSTACK SIZE=0x10 RAM=gpr\nSTACK SIZE=0x20\n");
    EXPECT_EQ(reported("error in linker script: Redefined STACK"), 1u);
    // The later STACK replaces the earlier one as a whole; having no RAM part, it also drops the
    // region gpr.
    EXPECT_EQ(lc->stack->size, 0x20u);
    EXPECT_EQ(lc->stack->region, nullptr);
}

TEST_F(LkrTest, NumbersAndExpressions)
{
    // Covers the number forms, precedence (2+3*4 is 14), grouping from the left (100/10/5 is 2),
    // integer division and wrapping: 0x10000*0x10000 is 2 to the 32nd and becomes 0.
    struct {
        const char *expression;
        uint32_t value;
    } cases[] = {
        {"10h", 16},         {"0x10", 16},       {"16", 16},           {"0X1f", 31},       {"h", 0},
        {"0FFH", 255},       {"2+3*4", 14},      {"8-2-1", 5},         {"100/10/5", 2},    {"2*3+4*5", 26},
        {"0-1", 0xFFFFFFFF}, {"0x10000*0x10000", 0}, {"4294967297", 1}, {"7 / 2 * 2", 6},
    };
    for (const auto &c : cases) {
        parse(std::string("STACK SIZE=") + c.expression + "\n");
        ASSERT_NE(lc->stack, nullptr) << c.expression;
        EXPECT_EQ(lc->stack->size, c.value) << c.expression;
    }
    // Counts over all cases, because parse() does not clear the captured reports.
    EXPECT_EQ(reported("syntax error"), 0u);
}

TEST_F(LkrTest, DivisionByZeroIsReported)
{
    parse("STACK SIZE=10/0\nCODEPAGE NAME=p START=0 END=0x100/0\n");
    EXPECT_EQ(reported("error in linker script: division by zero"), 2u);
    EXPECT_EQ(lc->stack->size, 0u);
    // The failed division gives END the value 0, which is not below START, so the region is still
    // added with the single address 0.
    EXPECT_EQ(range(code("p"), 0)->end_addr, 0u);
}

TEST_F(LkrTest, LowerCaseKeywordsAreLexicalErrors)
{
    parse("databank NAME=x START=0 END=1\n");
    // One report per line, for the first character; then the parse fails.
    EXPECT_EQ(reported("(1004) lexical error on \"d\""), 1u);
    EXPECT_EQ(reported("lexical error"), 1u);
    // The lower-case letters yield no token, so the first one the parser sees is NAME, which
    // cannot begin a directive.
    EXPECT_EQ(reported("error in linker script: syntax error"), 1u);
    EXPECT_EQ(hash_count(lc->data_regions), 0u);
}

TEST_F(LkrTest, IncludeIsNotSupported)
{
    parse("INCLUDE other.lkr\nLKRPATH /opt/lkr\nDATABANK NAME=gpr START=0 END=1\n");
    EXPECT_EQ(reported("the INCLUDE directive is not supported"), 1u);
    EXPECT_EQ(reported("the LKRPATH directive is not supported"), 1u);
    // The named file is not recorded, and the directive on the third line is still carried out.
    EXPECT_EQ(vec_size(lc->cmds_files), 0u);
    EXPECT_NE(data("gpr"), nullptr);
}

TEST_F(LkrTest, ErrorDirective)
{
    parse("ERROR   this device is not supported  \n");
    // The blanks around the text are trimmed, while those inside it stay.
    EXPECT_EQ(reported("linker script error message:\"this device is not supported\""), 1u);
    EXPECT_TRUE(alert_has_errors());
}

TEST_F(LkrTest, SyntaxErrorKeepsWhatCameBefore)
{
    parse("DATABANK NAME=a START=0 END=1\n"
          "SECTION NAME=s RAM=a\n"
          "DATABANK START=2 END=3\n"
          "DATABANK NAME=b START=4 END=5\n");
    EXPECT_EQ(reported("error in linker script: syntax error"), 1u);
    EXPECT_NE(data("a"), nullptr);
    // The third line lacks NAME and stops the parser, so the correct fourth line is never read.
    EXPECT_EQ(data("b"), nullptr);
    EXPECT_EQ(vec_size(lc->sections), 1u);
    // Each text breaks off where a part is required: message text, a path, a path after ";", a
    // number, and ROM or RAM. The last one starts with no directive at all.
    for (const char *bad : {"ERROR\n", "FILES\n", "LIBPATH a;\n", "STACK SIZE=\n", "SECTION NAME=s\n", "=\n"}) {
        captured.clear();
        parse(bad);
        EXPECT_EQ(reported("syntax error"), 1u) << bad;
    }
}

TEST_F(LkrTest, SectionsNeedTheirRegion)
{
    parse("CODEPAGE NAME=page START=0 END=0xFF\nSECTION NAME=text ROM=page\nSECTION NAME=data RAM=page\n");
    // The region exists, but as ROM; a RAM section is looked up among the RAM regions only, so
    // just the first section is added.
    EXPECT_EQ(reported("error in linker script: No such region \"page\""), 1u);
    ASSERT_EQ(vec_size(lc->sections), 1u);
    lkr_region_t *r = code("page");
    ASSERT_NE(r->sections, nullptr);
    EXPECT_EQ(vec_size(r->sections), 1u);
}

TEST_F(LkrTest, LineMarkersMoveTheLocation)
{
    parse("# 1 \"orig.lkr\"\n\n\nBOGUS\n# 40\nDATABANK NAME=x START=5 END=4\n", "orig.pre");
    EXPECT_EQ(reported("orig.lkr: 3: (1004) lexical error on \"B\""), 1u) << captured[0];
    // The region's report points at its own line, not the one after it.
    ASSERT_EQ(reported("memory region (x)"), 1u);
    EXPECT_EQ(captured.back().rfind("orig.lkr: 40: ", 0), 0u) << captured.back();
}

TEST_F(LkrTest, CommentsAndLineEnds)
{
    parse("// a comment\r\nFILES a.o b.o // more\r\nLIBPATH .;lib\\x // y\n"
          "FILES \"c d.o\"\n"
          "\tCODEPAGE  NAME=p START=0 END=8 // trailing\n");
    EXPECT_EQ(reported("the FILES directive is not supported"), 2u);
    EXPECT_EQ(reported("the LIBPATH directive is not supported"), 1u);
    EXPECT_EQ(reported("lexical error"), 0u);
    // Two files come from the first FILES line and one, with a blank in its name, from the second.
    ASSERT_EQ(vec_size(lc->cmds_files), 3u);
    ASSERT_EQ(vec_size(lc->cmds_paths), 2u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(lc->cmds_paths, 1)), "lib\\x");
    auto *c = static_cast<lkr_file_t *>(vec_elementAt(lc->cmds_files, 2));
    EXPECT_STREQ(c->path, "c d.o");
    // A file keeps the search paths known when it was named: "c d.o" follows LIBPATH and has two,
    // a.o precedes it and has none.
    EXPECT_EQ(vec_size(c->paths), 2u);
    EXPECT_EQ(vec_size(static_cast<lkr_file_t *>(vec_elementAt(lc->cmds_files, 0))->paths), 0u);
    EXPECT_NE(code("p"), nullptr);
}

TEST_F(LkrTest, ScriptIsPrintedBack)
{
    parse("FILES start.o\n"
          "LIBPATH lib\n"
          "FILES main.o\n"
          "CODEPAGE NAME=page START=0x0 END=0x7FFF FILL=0xFFFF\n"
          "DATABANK NAME=gpr0 START=0x60 END=0xFF PROTECTED\n"
          "DATABANK NAME=gpr0 START=0x100 END=0x1FF\n"
          "SECTION NAME=text ROM=page\n"
          "SECTION NAME=vars RAM=gpr0\n"
          "STACK SIZE=0x40 RAM=gpr0\n",
          "app.lkr");
    // Set by hand, as the name given to lkr_parse is meant for messages; the printed Source line
    // comes from this field.
    lc->filename = "app.lkr";
    EXPECT_STREQ(lkr_print(lc), "LINKER COMMAND FILE:\n"
                                "Source: app.lkr\n"
                                "All Search Paths:\n    \"lib\""
                                "\nFiles: \n  \"start.o\" search in default"
                                "\n  \"main.o\" search in\n      \"lib\""
                                "\nRAM Regions:\n    DATABANK gpr0\n"
                                "\t0x60-0xFF protected(true) fill(false)\n"
                                "\t0x100-0x1FF protected(false) fill(false)\n"
                                "\nROM Regions:\n    CODEPAGE page\n"
                                "\t0x0-0x7FFF protected(false) fill(true,0xFFFF)\n"
                                "\nSections:\n    text -> page CODEPAGE\n    vars -> gpr0 DATABANK"
                                "\nStack: size(0x40) -> gpr0 DATABANK\n");
    // The rest checks an empty script, where each list prints as None, and then a stack without a
    // region. The new script is left in lc for TearDown to free.
    lkr_free(lc);
    lc = lkr_new();
    EXPECT_STREQ(lkr_print(lc), "LINKER COMMAND FILE:\nSource: \nAll Search Paths: None\nFiles:  None"
                                "\nRAM Regions: None\nROM Regions: None\nSections: None\nStack: None\n");
    lkr_set_stack(lc, 8, nullptr);
    EXPECT_NE(std::string(lkr_print(lc)).find("\nStack: size(0x8) -> default\n"), std::string::npos);
}

TEST_F(LkrTest, ReadingFromAFile)
{
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char name[] = "/tmp/qv8_lkr_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const char text[] = "SHAREBANK NAME=shr START=0x70 END=0x7F\n";
    // One byte less than the array, so the terminating null does not get into the script.
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    lc = lkr_read(name);
    EXPECT_STREQ(lc->filename, name);
    EXPECT_EQ(data("shr")->type, MEMR_SHAREBANK);
    unlink(name);
    // The exit happens in a child process, so the test program itself carries on.
    EXPECT_EXIT(lkr_read("/nonexistent/x.lkr"), ::testing::ExitedWithCode(1), "");
}

} // namespace

namespace {

// Damaged scripts are reported, never crash the reader.
TEST_F(LkrTest, DamagedScriptsAreSurvived)
{
    const std::string script = "# 1 \"x.lkr\"\nLIBPATH .\nFILES a.o\nCODEPAGE NAME=p START=0 END=0x7FFF FILL=0\n"
                               "DATABANK NAME=g START=0x60 END=0xFF PROTECTED\nSECTION NAME=t ROM=p\n"
                               "STACK SIZE=0x10 RAM=g\nERROR stop\n";
    const char alphabet[] = " \n\r\t#\"=;+-*/0xhH9AZaz_.:\\";
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(2123);
    // The reports of all 2000 rounds add up, and the usual limit would be reached long before the
    // end.
    set_maxerrors(1u << 30);
    for (int n = 0; n < 2000; n++) {
        std::string s = script;
        // Changes one to five bytes. Seven times in eight the new byte comes from the alphabet,
        // which has meaning to the scanner; otherwise it is any byte value, zero included.
        for (int i = 1 + static_cast<int>(rng() % 5); i > 0; i--)
            s[rng() % s.size()] = rng() % 8 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(rng());
        // Cuts the script at a random place, from nothing left to its full length, so it may end
        // inside a token.
        s.resize(rng() % (s.size() + 1));
        parse(s);
        // Printing walks the partly built script, which must hold together after any early stop.
        lkr_print(lc);
    }
}

} // namespace
