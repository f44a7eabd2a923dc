// The linker's symbol file read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alert.h"
#include "hash.h"
#include "vector.h"
#include "scratch.h"
#include "sym_table.h"

namespace {

// Filled by sym_table_capture and read by the tests. It sits at namespace scope because the alert
// hook receives nothing but the line and so cannot reach the fixture.
std::vector<std::string> raw_lines;
int sym_table_capture(const char *line)
{
    raw_lines.push_back(line);
    return 0;
}

// The symbol reader is used without a handle, so what it read would outlive a test: SetUp prepares
// the tables with symt_init and TearDown empties them with symt_clear. The hook goes in after
// alert_reset, so the reset cannot undo it.
class SymTable : public testing::Test {
protected:
    void SetUp() override
    {
        alert_reset();
        raw_lines.clear();
        set_alert_output(sym_table_capture);
        symt_init();
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        alert_reset();
        symt_clear();
    }
    // A second call overwrites prog.sym, so a test has to read one text before it writes the next.
    std::string file(const std::string &text)
    {
        const std::string path = dir / "prog.sym";
        FILE *f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        return path;
    }
    ScratchDir dir;
};

TEST_F(SymTable, SymbolLinesAndPsectBounds)
{
    // The return value stays 1 although the second __Ltext is reported as an error.
    ASSERT_EQ(symt_read(file("_main 1A2 text 0\n"
                             "_x 2F0 -10 bss 1\n"
                             "__Htext 180 text 0\n"
                             "__Ltext 100 text 0\n"
                             "_end 180 text 0\n"
                             "__Ltext 200 text 0\n"
                             "__end_of_main 1B0 text 0\n")
                            .c_str()),
              1);
    const symt_symbol_t *m = symt_symbol("_main");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->value, 0x1A2u);
    EXPECT_EQ(m->extra, 0u);
    EXPECT_EQ(m->psect, "text");
    EXPECT_EQ(m->decimal, 0u);
    const symt_symbol_t *x = symt_symbol("_x");
    ASSERT_NE(x, nullptr);
    // The sign goes with the hex digits: minus 0x10 wraps to 0xFFFFFFF0 in 32 bits.
    EXPECT_EQ(x->extra, 0xFFFFFFF0u);
    EXPECT_EQ(x->psect, "bss");
    EXPECT_EQ(x->decimal, 1u);
    EXPECT_TRUE(symt_hasPsect("text"));
    // The high bound is one past the end: 0x180 - 0x100 = 0x80.
    EXPECT_EQ(symt_psectSize("text"), 0x80u);
    EXPECT_EQ(symt_value("__Ltext"), 0x100u); // the second one is dropped
    // _end lies at 0x180, the high bound itself, and is still linked: linking counts the end
    // address in although the size does not.
    ASSERT_NE(symt_symbol("_end")->link, nullptr);
    EXPECT_EQ(symt_symbol("_end")->link->name, "text");
    ASSERT_EQ(raw_lines.size(), 1u);
    EXPECT_NE(raw_lines[0].find("Error (process_line): symbol (__Ltext) redefined in file"), std::string::npos);
    ASSERT_EQ(symt_functions().size(), 1u);
    EXPECT_EQ(symt_functions()[0].name, "_main");
    EXPECT_EQ(symt_functions()[0].start, 0x1A2u);
    // A function runs from its symbol to the matching __end_of_ symbol: 0x1B0 - 0x1A2 = 0xE. _x
    // and _end have no such partner and are not listed.
    EXPECT_EQ(symt_functions()[0].size, 0xEu);
    EXPECT_EQ(symt_functionsTotal(), 0xEu);
}

TEST_F(SymTable, LowBoundAfterTheHighOne)
{
    // Here the low bound comes first, the reverse of the file in the test above, and the size is
    // the same.
    ASSERT_EQ(symt_read(file("__Ltext 100 text 0\n__Htext 180 text 0\n").c_str()), 1);
    EXPECT_EQ(symt_psectSize("text"), 0x80u);
}

TEST_F(SymTable, FiltersSegmentsAndLongLines)
{
    // If this line were cut, its tail could pass for a line of its own with "20" as the name,
    // which the check for "20" below would catch.
    const std::string longName(5000, 'q');
    ASSERT_EQ(symt_read(file("__CFG_WDT 300000 config 0\n_x 10 bss 0\n__CFG_OSC 300001 config 0\n_" + longName +
                             " 20 bss 0\n%segments\nreset_vec 0 3 CODE 0 0\n%locals\n_y 5 bss 0\n")
                            .c_str()),
              1);
    EXPECT_TRUE(symt_exists(("_" + longName).c_str()));
    EXPECT_FALSE(symt_exists("_y"));
    EXPECT_FALSE(symt_exists("20"));
    ASSERT_EQ(symt_segments().size(), 1u);
    // Segment bounds are inclusive, unlike those of psects: 0 to 3 is 4 long.
    EXPECT_EQ(symt_segments()[0].length, 4u);
    EXPECT_EQ(symt_segments()[0].cls, "CODE");
    // The filter keeps a name by returning nonzero. symt_next(0) then rewinds, and symt_next(1)
    // hands out one name per call and null at the end.
    symt_setFilter([](const char *n) { return strncmp(n, "__CFG_", 6) == 0 ? 1 : 0; });
    symt_next(0);
    std::vector<std::string> names;
    while (const char *n = symt_next(1))
        names.push_back(n);
    ASSERT_EQ(names.size(), 2u);
    for (const std::string &n : names)
        EXPECT_EQ(n.rfind("__CFG_", 0), 0u);
    EXPECT_EQ(symt_next(7), nullptr);
    ASSERT_FALSE(raw_lines.empty());
    EXPECT_NE(raw_lines.back().find("Unknown iterator command (7)"), std::string::npos);
}

// The iterator's order is that of a 2777-bucket table of the names, whatever
// the reader uses for its look-ups; psects linked by their bounds stay the
// first of the psect list that holds them, neighbours sharing an end included.
TEST_F(SymTable, NameOrderAndPsectLinksOfAManySymbolFile)
{
    std::string text = "__Lps0 0 ps0 0\n__Hps0 100 ps0 0\n__Lps1 100 ps1 0\n__Hps1 200 ps1 0\n";
    for (int i = 0; i < 6000; i++) {
        char value[16];
        // The values stay in 0 to 0x1FE, so _s256 gets 0x100 and _s257 gets 0x101. The psect
        // column says ps0 for both, yet _s257 has to link to ps1: the value decides, not the
        // column.
        snprintf(value, sizeof value, "%X", i % 0x1FF);
        text += "_s" + std::to_string(i) + " " + value + " ps0 0\n";
    }
    ASSERT_EQ(symt_read(file(text).c_str()), 1);
    hash_t *h = hash_new(2777, hash_strhash, hash_strcmp);
    std::vector<std::string> read;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        // The text must end in a newline: without one, end is npos, end + 1 wraps to 0 and the
        // loop starts over.
        read.push_back(text.substr(at, text.find(' ', at) - at));
        at = end + 1;
    }
    for (const std::string &n : read)
        hash_insert(h, n.c_str(), nullptr);
    vec_t *keys = hash_keys(h);
    symt_next(0);
    for (uint32_t i = 0; i < vec_size(keys); i++) {
        const char *n = symt_next(1);
        ASSERT_NE(n, nullptr);
        ASSERT_STREQ(n, static_cast<const char *>(vec_elementAt(keys, i))) << i;
    }
    // The loop took as many names as the table holds, so a further one would be an extra.
    EXPECT_EQ(symt_next(1), nullptr);
    vec_free(keys);
    hash_free(h);

    // 0x100 lies in both psects: the link is the first of the psect list.
    ASSERT_NE(symt_symbol("_s256")->link, nullptr);
    ASSERT_NE(symt_symbol("_s257")->link, nullptr);
    // Which psect is first depends on the hash, so a 277-bucket table of the two names supplies
    // the expected one.
    hash_t *ps = hash_new(277, hash_strhash, hash_strcmp);
    hash_insert(ps, "ps0", nullptr);
    hash_insert(ps, "ps1", nullptr);
    vec_t *order = hash_keys(ps);
    EXPECT_EQ(symt_symbol("_s256")->link->name, static_cast<const char *>(vec_elementAt(order, 0)));
    vec_free(order);
    hash_free(ps);
    EXPECT_EQ(symt_symbol("_s255")->link->name, "ps0");
    EXPECT_EQ(symt_symbol("_s257")->link->name, "ps1");
}

TEST_F(SymTable, MissingFileLeavesTheTablesEmpty)
{
    // A failed read returns 0 and the look-ups still answer. Since symt_value gives 0 for an
    // unknown name too, symt_exists is what tells it from a symbol at 0.
    EXPECT_EQ(symt_read((dir / "none.sym").c_str()), 0);
    EXPECT_FALSE(symt_exists("_main"));
    EXPECT_EQ(symt_value("_main"), 0u);
    EXPECT_EQ(symt_psectSize("text"), 0u);
    EXPECT_TRUE(symt_functions().empty());
}

} // namespace
