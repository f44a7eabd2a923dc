// The TMF link map: records, the text file both ways, and function ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "layout_support.h"
#include "tmf.h"

using namespace layout_test;

namespace {

// Gives the tests a fresh link map and short ways to fill it and read it back. psect and symbol
// enter records with common defaults, written and section turn the model into text lines, and
// ranges turns a function's range list into plain pairs. The tmf calls take no handle: they share
// one global model, so it is started and ended around each test.
class TmfTest : public LayoutTest {
protected:
    // The base fixture is set up before the model and TearDown undoes the two in reverse, so the
    // base is there for the model's whole life.
    void SetUp() override
    {
        LayoutTest::SetUp();
        tmf_init();
    }
    void TearDown() override
    {
        tmf_term();
        LayoutTest::TearDown();
    }

    // Starts from a zeroed record, so fields not set here stay 0. Link and load address are equal,
    // and reloc is 1 because 0 would raise a message of its own (see
    // BadRelocIsReportedAndEntered).
    static tmf_psect_t *psect(const char *obj, const char *name, uint32_t link, uint32_t length,
                              uint32_t delta = 1, const char *cls = "CODE")
    {
        tmf_psect_t p = {};
        p.obj = obj;
        p.name = name;
        p.cls = cls;
        p.link = p.load = link;
        p.length = length;
        p.delta = delta;
        p.reloc = 1;
        return tmf_add_psect(&p);
    }

    // The object file is fixed to a.obj and the class to CODE. adj is signed, as a load adjustment
    // can be negative.
    static tmf_symbol_t *symbol(const char *label, uint32_t value, const char *psect_name, int32_t adj = 0)
    {
        tmf_symbol_t s = {};
        s.label = label;
        s.value = value;
        s.loadadj = adj;
        s.cls = "CODE";
        s.psect = psect_name;
        s.file = "a.obj";
        return tmf_add_symbol(&s);
    }

    // The lines of the written map that are not comments.
    std::vector<std::string> written()
    {
        std::string path = scratch();
        tmf_write(path.c_str());
        std::vector<std::string> out;
        // Empty lines are kept, so a stray line end in the output shows up as an extra entry in
        // section().
        for (const std::string &l : split_lines(slurp(path)))
            if (l.empty() || l[0] != '#')
                out.push_back(l);
        return out;
    }

    // The entries of one section of the written map.
    std::vector<std::string> section(const std::string &name)
    {
        std::vector<std::string> all = written(), out;
        bool in = false;
        for (const std::string &l : all) {
            // Index 0 of an empty std::string yields the null character, so a blank line is no
            // header and counts as an entry.
            if (l[0] == '%') {
                in = l == name;
                continue;
            }
            if (in)
                out.push_back(l);
        }
        return out;
    }

    // Copies the bounds out before the list is freed, since r points to an element of it. Both
    // ends are inclusive: a function at 0x110 whose end symbol is 0x120 gives the pair 0x110,
    // 0x11F.
    static std::vector<std::pair<uint32_t, uint32_t>> ranges(const char *label)
    {
        vec_t *v = tmf_get_func_ranges(label);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t i = 0; i < vec_size(v); i++) {
            auto *r = static_cast<tmf_range_t *>(vec_elementAt(v, i));
            out.emplace_back(r->lo, r->hi);
        }
        tmf_free_ranges(v);
        return out;
    }
};

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(TmfTest, PsectLineFollowsItsObjectLine)
{
    psect("a.obj", "text", 0x100, 0x20);
    std::vector<std::string> lines = written();
    // Ends the test here if lines are lacking, because the indexing below has no bounds check.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "%TMF");
    EXPECT_EQ(lines[1], "%PSECTS");
    EXPECT_EQ(lines[2], "$a.obj");
    // Numbers are hex without a prefix: 100 100 are the equal link and load addresses, 20 is the
    // length 0x20, and the two ones are delta and reloc. The 0 after the class is a field that
    // psect() leaves unset.
    EXPECT_EQ(lines[3], "text CODE 0 100 100 20 1 1");
    EXPECT_TRUE(messages().empty());
}

TEST_F(TmfTest, EmptyModelWritesAllSectionsAndTheirCommentBlocks)
{
    std::string path = scratch();
    tmf_write(path.c_str());
    std::string text = slurp(path);
    std::vector<std::string> lines = split_lines(text);
    EXPECT_EQ(lines[1], "# %PSECTS Section");
    EXPECT_NE(text.find("#    <address> <psect name> <class name> ><line number>:<file name>\n"), std::string::npos);
    EXPECT_NE(text.find("# was defined in a psect then <psect> will be \"-\". File-name\n"), std::string::npos);
    // Sections without entries still get their header. A reader depends on that: tmf_load gives up
    // on a file that lacks %SYMTAB (see MissingSectionLeavesTheModelUninitialised).
    EXPECT_EQ(written(), (std::vector<std::string>{"%TMF", "%PSECTS", "%UNUSED", "%LINETAB", "%SYMTAB",
                                                   "%SPLITSTAB", "%DABS", "%SEGMENTS", "%NOTES"}));
}

TEST_F(TmfTest, NegativeLoadAdjustmentRoundTrips)
{
    psect("a.obj", "text", 0x100, 0x20);
    symbol("_main", 0x104, "text", -16);
    // -16 is written as a sign and a hex magnitude, -10, not as the two's complement FFFFFFF0. The
    // reader has to accept the sign for the value to come back as -16.
    EXPECT_EQ(section("%SYMTAB"), std::vector<std::string>{"_main 104 -10 CODE 0 text a.obj"});
    std::string path = scratch();
    tmf_write(path.c_str());
    ASSERT_EQ(tmf_load(path.c_str()), 1);
    tmf_symbol_t *s = tmf_find_symbol("_main");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->loadadj, -16);
    EXPECT_EQ(s->value, 0x104u);
    EXPECT_STREQ(s->psect, "text");
}

TEST_F(TmfTest, NoteRowsHoldSixteenBytes)
{
    uint8_t data[17];
    // The values climb by 16 from 0x01 and wrap in the cast: i = 15 gives 0xF1, while i = 16 gives
    // 257, which is stored as 0x01.
    for (int i = 0; i < 17; i++)
        data[i] = static_cast<uint8_t>(i * 16 + 1);
    tmf_append_note("codecov", 10, data);
    // A second append under the same name extends the note: 10 and 7 bytes become one entry with
    // the decimal length 17, a row of 16 and a row of 1. Rows break by position in the whole note,
    // not where the first call ended.
    tmf_append_note("codecov", 7, data + 10);
    EXPECT_EQ(section("%NOTES"), (std::vector<std::string>{
                                     "$codecov 17",
                                     "01 11 21 31 41 51 61 71 81 91 A1 B1 C1 D1 E1 F1 ",
                                     "01 ",
                                 }));
    // A length of a whole row ends with a single line end.
    tmf_init();
    // tmf_init has emptied the model, so the codecov note is gone. The name line and one row make
    // 2 entries; a second line end after the full row would add an empty third.
    tmf_append_note("n", 16, data);
    EXPECT_EQ(section("%NOTES").size(), 2u);
}

TEST_F(TmfTest, FullModelRoundTripsExactly)
{
    psect("a.obj", "text", 0x100, 0x20);
    psect("a.obj", "data", 0x20, 0x10, 1, "RAM");
    // The null class is written as "-" and comes back as the string "-", not as null. The last
    // check of this test relies on it.
    psect("b.obj", "text", 0x120, 0x8, 2, nullptr);
    tmf_add_unused("CODE", 2, 0x200, 0x3FF);
    tmf_add_unused("CODE", 2, 0x500, 0x5FF);
    tmf_add_unused("RAM", 1, 0x60, 0x7F);
    tmf_line_t l = {"a.obj", "C:\\src\\main.c", 12, 0x104, "text", "CODE"};
    tmf_add_line(&l);
    // The same local record is changed and added again. Both rows, 100 and 104, are expected
    // later, so the model must hold its own copy and not the pointer it was given.
    l.tmfln_addr = 0x100;
    l.tmfln_line = 10;
    tmf_add_line(&l);
    symbol("_main", 0x104, "text", 0x10);
    symbol("__end_of_main", 0x110, "text");
    // An absolute symbol has no class, psect or file. The three nulls need a placeholder in the
    // text, since the fields are told apart by their position in the line.
    tmf_symbol_t abs_sym = {"_PORTA", 0xF80, 0, nullptr, 1, nullptr, nullptr};
    tmf_add_symbol(&abs_sym);
    tmf_add_split("text", "text_1");
    tmf_add_split("text", "text_2");
    tmf_dabs_t d1 = {"buffer", 1, 0x100, 0x40};
    tmf_dabs_t d2 = {nullptr, 1, 0x200, 0x2};
    // Entered with the higher address first; the written section lists 100 before 200, so entry
    // order does not decide the output.
    tmf_add_dabs(&d2);
    tmf_add_dabs(&d1);
    tmf_segment_t seg = {"text", 0, 0x100, 0x200, 0x28, 2};
    tmf_add_segment(&seg);
    // The 16 bytes not listed are zero. With 20 bytes the note spans a full row and one of 4, so
    // the reader has to join rows.
    uint8_t bytes[20] = {0xDE, 0xAD, 0xBE, 0xEF};
    tmf_append_note("codecov_info_hdr", 20, bytes);
    tmf_sort_lines();

    std::string first = scratch(), second = scratch();
    tmf_write(first.c_str());
    // Loading replaces the model that was just written. If it added to it, the psects would be
    // reported as already defined and the empty message list below would fail.
    ASSERT_EQ(tmf_load(first.c_str()), 1);
    tmf_write(second.c_str());
    // Compares the whole files, comment blocks included, so what was lost or reordered in loading
    // shows up here.
    EXPECT_EQ(slurp(first), slurp(second));
    // The streamed part is evaluated only when the check fails, so messages()[0] is not reached on
    // an empty list.
    EXPECT_TRUE(messages().empty()) << messages()[0];

    EXPECT_EQ(section("%LINETAB"), (std::vector<std::string>{"$a.obj", "100 text CODE >10:C:\\src\\main.c",
                                                             "104 text CODE >12:C:\\src\\main.c"}));
    EXPECT_EQ(section("%DABS"), (std::vector<std::string>{"buffer 1 100 40", "- 1 200 2"}));
    EXPECT_EQ(section("%UNUSED"), (std::vector<std::string>{"RAM 60-7F 1", "CODE 200-3FF 2", "CODE 500-5FF 2"}));
    tmf_symbol_t *s = tmf_find_symbol("_PORTA");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->cls, "-");
    EXPECT_STREQ(s->file, "-");
    vec_t *dabs = tmf_get_dabs();
    ASSERT_EQ(vec_size(dabs), 2u);
    // The getter has its own order: the entry without a name is first here, but last in the %DABS
    // section. Code that walks the list must not assume file order.
    EXPECT_STREQ(static_cast<tmf_dabs_t *>(vec_elementAt(dabs, 0))->name, "-");
    vec_free(dabs);
    EXPECT_EQ(tmf_find_segment("text")->faddr, 0x200u);
    EXPECT_EQ(tmf_find_note("codecov_info_hdr")->tmfnp_data[3], 0xEF);
    EXPECT_STREQ(tmf_find_psect("text", "b.obj")->cls, "-");
}

TEST_F(TmfTest, MissingSectionLeavesTheModelUninitialised)
{
    psect("a.obj", "text", 0x100, 0x20);
    symbol("_main", 0x100, "text");
    std::string path = scratch();
    tmf_write(path.c_str());
    std::string text = slurp(path);
    // The search text includes the line end, so a comment line with more words after the section
    // name does not match. Only the header goes; the symbol's row stays behind in the section
    // before it.
    size_t at = text.find("%SYMTAB\n");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, strlen("%SYMTAB\n"));
    spill(path, text);

    EXPECT_EQ(tmf_load(path.c_str()), 0);
    // A failed load leaves no model at all, neither the old records nor the part read so far. The
    // lookups that follow must cope with this and answer null, an empty list or 0.
    EXPECT_FALSE(tmf_initialised);
    EXPECT_EQ(count_messages("(1437) TMF error: Did not find section %SYMTAB"), 1u);
    EXPECT_EQ(tmf_find_psect("text", "a.obj"), nullptr);
    EXPECT_EQ(tmf_find_symbol("_main"), nullptr);
    vec_t *v = tmf_get_psects();
    EXPECT_EQ(vec_size(v), 0u);
    vec_free(v);
    EXPECT_EQ(tmf_get_func_size("_main"), 0u);
}

// Each row enters one bad record and names the text it must raise. The lambdas capture nothing,
// which lets them convert to plain function pointers. Where a duplicate is tested, one lambda adds
// the record twice.
TEST_F(TmfTest, RecordChecks)
{
    struct {
        const char *what;
        void (*add)();
        const char *message;
    } cases[] = {
        {"no name", [] { psect("a.obj", "", 0, 1); }, "psect name is NULL or an empty string"},
        {"no object", [] { psect(nullptr, "x", 0, 1); }, "psect object file name is NULL or an empty string"},
        {"twice", [] { psect("a.obj", "x", 0, 1), psect("a.obj", "x", 0, 1); },
         "psect (x) from object file \"a.obj\" already defined"},
        {"empty class", [] { psect("a.obj", "x", 0, 1, 1, ""); }, "psect's class name is an empty string"},
        {"zero length", [] { psect("a.obj", "x", 0, 0); }, "psect with a zero length"},
        {"zero delta", [] { psect("a.obj", "x", 0, 1, 0); }, "psect with a zero delta"},
        {"unused without class", [] { tmf_add_unused("", 1, 0, 1); },
         "unused memory in a class with a NULL name or empty string"},
        {"unused backwards", [] { tmf_add_unused("C", 1, 5, 4); },
         "unused memory low address (0x5) is > high address (0x4)"},
        {"unused delta", [] { tmf_add_unused("C", 0, 4, 5); }, "unused memory range with a delta of 0"},
        {"symbol twice", [] { symbol("s", 0, "p"), symbol("s", 0, "p"); },
         "symbol with the same name (s) already in the table"},
        {"symbol psect", [] { symbol("s", 0, ""); }, "symbol's (s) psect is an empty string"},
        {"split parent", [] { tmf_add_split(nullptr, "c"); }, "parent of a psect split is NULL or an empty string"},
        {"split child", [] { tmf_add_split("p", ""); }, "child of a psect split is NULL or an empty string"},
        {"dabs label", [] { tmf_dabs_t d = {"", 0, 0, 1}; tmf_add_dabs(&d); }, "dabs label is an empty string"},
        {"segment twice",
         [] { tmf_segment_t s = {"s", 0, 0, 0, 1, 1}; tmf_add_segment(&s), tmf_add_segment(&s); },
         "segment (s) already defined"},
        {"segment delta", [] { tmf_segment_t s = {"s", 0, 0, 0, 1, 0}; tmf_add_segment(&s); },
         "segment (s) has a zero delta"},
    };
    for (const auto &c : cases) {
        // Rows reuse names such as "x" in a.obj. Without a new model the later rows would meet the
        // earlier records and could report a duplicate instead of their own error.
        tmf_init();
        messages().clear();
        c.add();
        // The count must be exactly one, so a check that reports twice fails as well as one that
        // stays silent.
        EXPECT_EQ(count_messages(std::string("TMF error: ") + c.message), 1u) << c.what;
    }
}

TEST_F(TmfTest, BadRelocIsReportedAndEntered)
{
    // 0 has no bit set and 3 has two, so neither is a power of 2. In contrast to a refused record,
    // the psect is still entered and returned.
    for (uint32_t reloc : {0u, 3u}) {
        tmf_init();
        messages().clear();
        tmf_psect_t p = {};
        p.obj = "a.obj";
        p.name = "text";
        p.length = p.delta = 1;
        p.reloc = reloc;
        EXPECT_NE(tmf_add_psect(&p), nullptr);
        EXPECT_EQ(count_messages("psect reloc is not a power of 2"), 1u) << reloc;
    }
}

TEST_F(TmfTest, RefusedLinesAreNamedInTheTrace)
{
    tmf_line_t l = {"a.obj", "a.c", 0, 0, "text", "CODE"};
    EXPECT_EQ(tmf_add_line(&l), nullptr);
    // The line number is made valid, so the second refusal cannot come from it; the empty class is
    // the new fault. Both refusals are seen just in the null result, as no message is raised.
    l.tmfln_line = 1;
    l.tmfln_class = "";
    EXPECT_EQ(tmf_add_line(&l), nullptr);
    EXPECT_TRUE(messages().empty());
}

TEST_F(TmfTest, FunctionRanges)
{
    psect("a.obj", "text", 0x100, 0x40);
    psect("a.obj", "text_1", 0x200, 0x10);
    psect("a.obj", "text_2", 0x300, 0x20);
    // With a delta of 2, symbol values count twice as fast as psect addresses. _wide runs from
    // 0x800 to 0x808, which gives 0x800 / 2 = 0x400 up to 0x808 / 2 - 1 = 0x403.
    psect("a.obj", "wide", 0x400, 0x10, 2);
    psect("a.obj", "other", 0x500, 0x10);
    symbol("_same", 0x110, "text");
    symbol("__end_of_same", 0x110, "text");
    symbol("_plain", 0x110, "text");
    symbol("__end_of_plain", 0x120, "text");
    symbol("_split", 0x130, "text");
    symbol("__end_of_split", 0x308, "text_2");
    symbol("_wide", 0x800, "wide");
    symbol("__end_of_wide", 0x808, "wide");
    symbol("_stray", 0x130, "text");
    symbol("__end_of_stray", 0x504, "other");
    symbol("_lost", 0x900, "text");
    symbol("_noend", 0x104, "text");
    symbol("_back", 0x120, "text");
    symbol("__end_of_back", 0x110, "text");
    // The two splits form the chain text, text_1, text_2. A function that starts in one psect and
    // ends in another is followed along such a chain.
    tmf_add_split("text", "text_1");
    tmf_add_split("text_1", "text_2");

    // Start and end are equal here, yet the result is one address and not an empty or backward
    // range.
    EXPECT_EQ(ranges("_same"), (Ranges{{0x110, 0x110}}));
    EXPECT_EQ(ranges("_plain"), (Ranges{{0x110, 0x11F}}));
    EXPECT_EQ(tmf_get_func_size("_plain"), 0x10u);
    // The entry psect counts from the symbol to its last address 0x13F, text_1 in between counts
    // whole, and text_2 counts up to 0x308 - 1. The size below is the sum of the three parts.
    EXPECT_EQ(ranges("_split"), (Ranges{{0x130, 0x13F}, {0x200, 0x20F}, {0x300, 0x307}}));
    EXPECT_EQ(tmf_get_func_size("_split"), 0x10u + 0x10u + 0x8u);
    EXPECT_EQ(ranges("_wide"), (Ranges{{0x400, 0x403}}));
    // End psect off the entry's chain: only the entry psect's part is known.
    EXPECT_EQ(ranges("_stray"), (Ranges{{0x130, 0x13F}}));
    // 0x900 lies outside text, and that gives the single pair 0, 0. _lost has no end symbol
    // either, so the psect test must come before the search for the end; _noend, which lies
    // inside, gets an empty list.
    EXPECT_EQ(ranges("_lost"), (Ranges{{0, 0}}));
    EXPECT_EQ(ranges("_noend"), Ranges{});
    EXPECT_EQ(ranges("_nothing"), Ranges{});
    // An end below the start is cut to the one address of the entry, as for _same.
    EXPECT_EQ(ranges("_back"), (Ranges{{0x120, 0x120}}));
}

TEST_F(TmfTest, SymbolPsectBoundsAndZeroDelta)
{
    psect("a.obj", "text", 0x100, 0x20);
    psect("b.obj", "zero", 0x100, 0x20, 0);
    // The address just past the psect, 0x100 + 0x20 = 0x120, still counts as inside, because an
    // end symbol marks the first address after its function. One further, 0x121, does not.
    EXPECT_NE(tmf_find_sym_psect(symbol("_end", 0x120, "text")), nullptr);
    EXPECT_EQ(tmf_find_sym_psect(symbol("_past", 0x121, "text")), nullptr);
    EXPECT_EQ(tmf_find_sym_psect(symbol("_z", 0x100, "zero")), nullptr);
    symbol("__end_of_z", 0x104, "zero");
    // An entry symbol without a psect gives 0, 0 as for _lost, even though an end symbol exists.
    EXPECT_EQ(ranges("_z"), (Ranges{{0, 0}}));
}

TEST_F(TmfTest, SplitLoopsAreNotLinked)
{
    psect("a.obj", "text", 0x100, 0x10);
    psect("a.obj", "text_1", 0x200, 0x10);
    symbol("_f", 0x100, "text");
    symbol("__end_of_f", 0x204, "text_1");
    tmf_add_split("text", "text_1");
    // The first split is sound; the next three would link a psect to itself or back to its parent.
    // The range walk follows these links, so a loop could keep it from ending. The result must be
    // the same as with the first split alone: 0x200 to 0x204 - 1 in text_1.
    tmf_add_split("text", "text");
    tmf_add_split("text_1", "text");
    tmf_add_split("text_1", "text_1");
    EXPECT_EQ(ranges("_f"), (Ranges{{0x100, 0x10F}, {0x200, 0x203}}));
}

TEST_F(TmfTest, LinesSortByAddressFileLineAndPsect)
{
    tmf_line_t rows[] = {
        {"a.obj", "b.c", 5, 0x10, "text", "CODE"},
        {"a.obj", "a.c", 7, 0x10, "text", "CODE"},
        {"a.obj", "a.c", 3, 0x10, "text", "CODE"},
        {"a.obj", "a.c", 3, 0x10, "init", "CODE"},
        {"a.obj", "z.c", 1, 0x08, "text", "CODE"},
    };
    for (const tmf_line_t &r : rows)
        tmf_add_line(&r);
    vec_t *v = tmf_get_lines("a.obj");
    std::vector<std::string> got;
    for (uint32_t i = 0; i < vec_size(v); i++) {
        auto *l = static_cast<tmf_line_t *>(vec_elementAt(v, i));
        got.push_back(std::string(l->tmfln_file) + ":" + std::to_string(l->tmfln_line) + ":" + l->tmfln_psect);
    }
    vec_free(v);
    EXPECT_EQ(got, (std::vector<std::string>{"z.c:1:text", "a.c:3:init", "a.c:3:text", "a.c:7:text", "b.c:5:text"}));
}

TEST_F(TmfTest, ReadingReportsBadEntriesWithFileAndLine)
{
    // Lines are counted from 1 at %TMF, and the numbers in the expected messages depend on it: a
    // line added in the middle shifts those after it. Tokens in a line are counted from 0, so 1G0
    // is token 3.
    std::string path = scratch("%TMF\n"
                               "%PSECTS\n"
                               "text CODE 0 100 100 20 1 1\n"
                               "$a.obj\r\n"
                               "text CODE 0 1G0 100 20 1 1\n"
                               "text CODE 0 100 100 20 1 1\n"
                               "%UNUSED\n"
                               "CODE 100 1\n"
                               "CODE 100-2Z0 1\n"
                               "%LINETAB\n"
                               "$a.obj\n"
                               "100 text CODE 12:a.c\n"
                               "104 text CODE >12a.c\n"
                               "108 text CODE >1x:a.c\n"
                               "10C text\tCODE >13:a b.c\n"
                               "%SYMTAB\n"
                               "_main 100\n"
                               "%SPLITSTAB\n"
                               "%DABS\n"
                               "%SEGMENTS\n"
                               "%NOTES\n"
                               "00 01\n"
                               "$\n"
                               "$hdr 0\n"
                               "$hdr 3\n"
                               "00 01 100 03\n"
                               "$big 17\n"
                               "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10\n");
    // Bad entries do not fail the load as long as the sections are there. They are reported and
    // then dropped or kept in part.
    EXPECT_EQ(tmf_load(path.c_str()), 1);
    const char *expected[] = {
        ": 3: (1437) TMF error: psect defined outside of an object file",
        ": 5: (1437) TMF error: token 3 is not unsigned long of base 16",
        ": 6: (1437) TMF error: psect (text) from object file \"a.obj\" already defined",
        ": 6: (1437) TMF error: duplicate psect entry",
        ": 8: (1437) TMF error: token 1 is not a valid range token",
        ": 9: (1437) TMF error: high address of token 1 is not an unsigned long of base 16",
        ": 12: (1437) TMF error: missing line:file token",
        ": 13: (1437) TMF error: Invalid line:file token",
        ": 14: (1437) TMF error: line number (1x) is not an unsigned long of base 10",
        ": 17: (1437) TMF error: no token at index 2",
        ": 22: (1437) TMF error: missing note-psect name and length",
        ": 23: (1437) TMF error: missing note-psect name",
        ": 24: (1437) TMF error: note-psect cannot have zero length",
        ": 26: (1437) TMF error: value of token 2 (base 16) is wider than unsigned char",
        ": 27: (1437) TMF error: note-psect \"hdr\" has length 3, but read only 4 bytes",
        ": 28: (1437) TMF error: line must contain (0,16] bytes of data",
        ": 28: (1437) TMF error: note-psect \"big\" has length 17, but read only 16 bytes",
    };
    for (const char *e : expected)
        EXPECT_EQ(count_messages(path + e), 1u) << e;
    // The first psect line was refused; the object's psect came from line 5.
    EXPECT_EQ(tmf_find_psect("text", "a.obj")->link, 1u);
    // The low address and delta of the range 100-2Z0 are usable, so the entry stays in spite of
    // its bad high address.
    EXPECT_EQ(tmf_find_unused("CODE")->delta, 1u);
    // Tabs are no separators: the class token is "text\tCODE".
    vec_t *lines = tmf_get_lines("a.obj");
    // Of the four rows under $a.obj two are kept, and the one at 10C is the last.
    ASSERT_EQ(vec_size(lines), 2u);
    auto *last = static_cast<tmf_line_t *>(vec_elementAt(lines, 1));
    EXPECT_STREQ(last->tmfln_psect, "text\tCODE");
    // The file name runs from the colon to the end of the line, so it may hold spaces, though
    // spaces part the other fields.
    EXPECT_STREQ(last->tmfln_file, "a b.c");
    vec_free(lines);
    // 100 in hex is 256, too wide for a byte, and is stored as 0. The length becomes the 4 bytes
    // read, not the 3 announced.
    EXPECT_EQ(tmf_find_note("hdr")->tmfnp_data[2], 0x00);
    EXPECT_EQ(tmf_find_note("hdr")->tmfnp_length, 4u);
}

TEST_F(TmfTest, MessagesOutsideAFileHaveNoLocation)
{
    uint32_t line = 7;
    set_alert_location("prog.c", &line, nullptr, nullptr);
    psect("a.obj", "text", 0, 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].find("prog.c"), std::string::npos) << messages()[0];
    // Reading leaves the program's location as it was.
    std::string path = scratch("%TMF\n%PSECTS\n");
    // This file lacks most sections, so the load fails; the way out after an error must restore
    // the location too.
    tmf_load(path.c_str());
    alert(1437, "after");
    EXPECT_NE(messages().back().find("prog.c"), std::string::npos) << messages().back();
}

TEST_F(TmfTest, RecognisesTmfFiles)
{
    // Comments and blank lines, also those ending in \r\n, may come before %TMF, and the last line
    // needs no line end. A section header in front of it rules the file out.
    struct {
        const char *text;
        bool is;
    } cases[] = {
        {"%TMF\n", true},
        {"# comment\n\n%TMF\n%PSECTS\n", true},
        {"\r\n%TMF", true},
        {"%PSECTS\n%TMF\n", false},
        {"", false},
    };
    for (const auto &c : cases) {
        std::string path = scratch(c.text);
        FILE *f = fopen(path.c_str(), "r");
        EXPECT_EQ(tmf_isTMF(f), c.is) << c.text;
        fclose(f);
    }
}

TEST_F(TmfTest, UnopenableFilesAreFatal)
{
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 ends the child and not
    // the test program.
    EXPECT_EXIT(tmf_load("/nonexistent/dir/map.tmf"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(tmf_write("/nonexistent/dir/map.tmf"), ::testing::ExitedWithCode(1), "");
}

TEST_F(TmfTest, QueriesAreEmptyWithoutAModel)
{
    // TearDown calls tmf_term once more, so ending a model that is already gone has to be
    // harmless.
    tmf_term();
    EXPECT_EQ(tmf_add_psect(nullptr), nullptr);
    EXPECT_EQ(tmf_find_symbol("x"), nullptr);
    for (vec_t *(*list)() : {tmf_get_psects, tmf_get_unused, tmf_get_line_objects, tmf_get_symbols,
                             tmf_get_splits, tmf_get_dabs, tmf_get_segments, tmf_get_notes}) {
        // The result goes through vec_size and vec_free even without a model, so callers can loop
        // over it and release it with no special case.
        vec_t *v = list();
        EXPECT_EQ(vec_size(v), 0u);
        vec_free(v);
    }
}

} // namespace
