// The map's psect table and the three summaries printed from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert.h"
#include "lists.h"
#include "main.h"
#include "mapinfo.h"
#include "memxml.h"
#include "options.h"
#include "scratch.h"
#include "state.h"
#include "stringcache.h"

namespace {

// Checks how a linker map is read into a tree of memory spaces, classes and psects, and what the
// summaries and the XML file make of that tree. The fixture builds a small tree by hand, read()
// sends map text through a scratch file into it, and print() runs one printer and returns its text
// for comparison with golden files or literals. Warnings collect in a shared vector. The printers
// also use global state such as co.device and ov.summarydir, which the tests set themselves.
std::vector<std::string> map_messages;
int map_capture(const char *line)
{
    map_messages.push_back(line);
    return 0;
}

// The golden files are found next to this source by its compile-time path, so the source tree must
// be present when the tests run.
std::string golden(const std::string &name)
{
    std::string f = __FILE__;
    return f.substr(0, f.rfind('/')) + "/golden/" + name;
}

class MapInfo : public testing::Test {
protected:
    void SetUp() override
    {
        alert_reset();
        map_messages.clear();
        set_alert_output(map_capture);
        lists_space_t *code = space("code", "Program space", LISTS_UNIT_BYTES, "CODE", 0, 0x7fff);
        // CONST covers the same addresses as CODE. The XML test expects a program length of 32768,
        // which is 0x8000 bytes counted once and not once for each class.
        lists_addClassRange(lists_addClass(code, strcache_dup("CONST"), LISTS_UNIT_BYTES, 0, 0, 0), LISTS_RANGES, 0,
                            0x7fff, 0);
        lists_space_t *d = space("data", "Data space", LISTS_UNIT_BYTES, "RAM", 0, 0x5ff);
        // Bit units are given here for bitbss. The first test looks for bitbss0 in the same class
        // and expects its figures in bytes.
        lists_addPsect(lists_findClass(d, "RAM"), strcache_dup("bitbss"), LISTS_UNIT_BITS, "bit objects", 0, 0, 0);
        // The range 0x300000 to 0x30000d holds 14 bytes. This space shows words, hence the length
        // of 7 in the full XML.
        space("config", "Configuration bits", LISTS_UNIT_WORDS, "CONFIG", 0x300000, 0x30000d);
    }
    void TearDown() override
    {
        set_alert_output(nullptr);
        alert_reset();
        // One test frees the tree itself and sets the pointer to null, so this call must also cope
        // with an empty tree.
        lists_freeSpaces(spaces);
    }
    lists_space_t *space(const char *name, const char *description, uint32_t unit, const char *cls, uint32_t lo,
                         uint32_t hi)
    {
        // The remaining fields start as zero. The class goes into the space that lists_addSpace()
        // returns, not into this local template.
        lists_space_t t{};
        t.name = strcache_dup(name);
        t.description = strcache_dup(description);
        t.kind = unit;
        lists_space_t *s = lists_addSpace(&spaces, &t);
        // Classes count bytes; a space may show words.
        lists_class_t *c = lists_addClass(s, strcache_dup(cls), LISTS_UNIT_BYTES, 0, 0, 0);
        lists_addClassRange(c, LISTS_RANGES, lo, hi, 0);
        return s;
    }
    void read(const std::string &text)
    {
        write_file(dir / "t.map", text);
        FILE *f = fopen((dir / "t.map").c_str(), "r");
        // A failed assertion leaves read() but not the calling test, which then goes on with an
        // unchanged tree.
        ASSERT_NE(f, nullptr);
        // The head pointer is passed by address because reading can add spaces: OTHER is not built
        // in SetUp() but is expected after the first map.
        mapinfo_read(f, &spaces);
        fclose(f);
    }
    std::string print(void (*printer)(FILE *, const lists_space_t *))
    {
        FILE *f = fopen((dir / "out").c_str(), "w");
        printer(f, spaces);
        // Closing the file flushes it, which must happen before the text is read back.
        fclose(f);
        return read_file(dir / "out");
    }
    // Looks through all messages since the last clear, so tests empty the vector between two maps.
    bool said(const std::string &part) const
    {
        for (const std::string &m : map_messages)
            if (m.find(part) != std::string::npos)
                return true;
        return false;
    }
    lists_space_t *spaces = nullptr;
    ScratchDir dir;
};

TEST_F(MapInfo, SummariesOfATestMap)
{
    read(read_file(golden("summary.map")));
    EXPECT_TRUE(map_messages.empty());
    const lists_class_t *ram = lists_findClassInSpaces(spaces, "RAM");
    const lists_psect_t *bits = lists_findPsect(ram, "bitbss0");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->link, 0x10u) << "bits to bytes";
    EXPECT_EQ(bits->length, 2u);
    EXPECT_EQ(lists_findPsect(lists_findClassInSpaces(spaces, "CODE"), "junk6"), nullptr) << "space 6";
    ASSERT_NE(lists_findSpace(spaces, "OTHER"), nullptr);
    EXPECT_NE(lists_findClass(lists_findSpace(spaces, "OTHER"), "MYSTERY"), nullptr);
    EXPECT_EQ(print(mapinfo_psectMap), read_file(golden("summary.pum")));
    EXPECT_EQ(print(mapinfo_classUsage), read_file(golden("summary.mcu")));
    // The memory summary is compared without a device, so one left over from elsewhere must not
    // change its text.
    co.device = nullptr;
    EXPECT_EQ(print(mapinfo_memorySummary), read_file(golden("summary.mum")));
    // 0x1e is 30 bytes, the same use that the XML test finds as 30 used and 32738 free of 32768.
    EXPECT_EQ(co.programUsed, 0x1eu);
}

TEST_F(MapInfo, MalformedLinesWarnAndAreSkipped)
{
    // A psect line comes before any CLASS line: the warning quotes the line first and then gives
    // the reason.
    read("TOTAL Name Link Load Length Space\n"
         "  text 0 0 10 0\n"
         "\n");
    EXPECT_TRUE(said("#warning:   text 0 0 10 0"));
    EXPECT_TRUE(said("malformed mapfile while generating summary: CLASS expected but not found"));
    map_messages.clear();
    // The text line has four fields, so position 5, the space, is missing. The init line after it
    // must still be taken in.
    read("TOTAL Name Link Load Length Space\n"
         "        CLASS   CODE\n"
         "                text 0 0 10\n"
         "                init 20 20 6 0\n"
         "\n");
    EXPECT_TRUE(said("malformed mapfile while generating summary: no space at position 5"));
    EXPECT_NE(lists_findPsect(lists_findClassInSpaces(spaces, "CODE"), "init"), nullptr);
    map_messages.clear();
    // Without the TOTAL heading the table never begins, so its lines are passed over with no
    // warning.
    read("        CLASS   CODE\n"
         "                late 40 40 6 0\n");
    EXPECT_EQ(lists_findPsect(lists_findClassInSpaces(spaces, "CODE"), "late"), nullptr) << "no header";
    EXPECT_TRUE(map_messages.empty());
}

TEST_F(MapInfo, EmptySummaryPrintsTheTitle)
{
    lists_freeSpaces(spaces);
    // Prevents TearDown() from freeing the same tree twice.
    spaces = nullptr;
    co.device = nullptr;
    EXPECT_EQ(print(mapinfo_memorySummary), "\nMemory Summary:\n\n");
    // The first 60 characters are exactly the title and the column heading; with no psects, the
    // columns keep the width of their headings.
    EXPECT_EQ(print(mapinfo_psectMap).substr(0, 60), "\nPsect Usage Map:\n\n Psect | Contents | Memory Range  | Size\n");
}

} // namespace

namespace {

TEST_F(MapInfo, MemoryXmlHoldsProgramAndData)
{
    read(read_file(golden("summary.map")));
    main_setOutputName((dir / "t.hex").c_str());
    // A directory gets a file named memory.xml, while a path ending in a file name, as used
    // further down, is taken as it is.
    ov.summarydir = dir.path();
    memxml_write(SUM_XML | SUM_XMLFULL, spaces);
    const std::string x = read_file(dir / "memory.xml");
    EXPECT_NE(x.find("<executable name=\""), std::string::npos) << x;
    EXPECT_NE(x.find("t.hex\""), std::string::npos) << x;
    EXPECT_NE(x.find("<memory name=\"program\">"), std::string::npos) << x;
    EXPECT_NE(x.find("<memory name=\"data\">"), std::string::npos) << x;
    EXPECT_EQ(x.find("Configuration"), std::string::npos) << "xml wins over xmlfull";
    EXPECT_NE(x.find("<length>32768</length>"), std::string::npos) << x;
    EXPECT_NE(x.find("<used>30</used>"), std::string::npos) << x;
    EXPECT_NE(x.find("<free>32738</free>"), std::string::npos) << x;

    ov.summarydir = dir / "x.xml";
    memxml_write(SUM_XMLFULL, spaces);
    const std::string full = read_file(dir / "x.xml");
    EXPECT_NE(full.find("<memory name=\"Configuration bits\">"), std::string::npos) << full;
    EXPECT_NE(full.find("<units>words</units>"), std::string::npos) << full;
    EXPECT_NE(full.find("<length>7</length>"), std::string::npos) << full;

    // A file that cannot be opened gives a message and the call returns, so the run is not ended
    // by it.
    ov.summarydir = dir / "no/such/dir/m.xml";
    memxml_write(SUM_XML, spaces);
    EXPECT_TRUE(said("can't open memory usage map file"));
    // The fixture does not reset the options, so the path is cleared by hand.
    ov.summarydir.clear();
}

} // namespace
