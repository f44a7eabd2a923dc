// The device database reader: finding sections, keys and values, walks,
// counting keys and the messages of bad files.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device_fixture.h"

namespace {

using ChipInfo = DeviceTest;

// The record is consumed: its name is copied into the string before chipinfo_free, so the caller
// must not touch ci afterwards. A null record and a null c_name both read as "(none)", which lets
// a failed lookup be compared like a name.
std::string name_of(chip_info_t *ci)
{
    std::string n = ci && ci->c_name ? ci->c_name : "(none)";
    chipinfo_free(ci);
    return n;
}

TEST_F(ChipInfo, SectionsFoundByNameOrByTheirOnlySuffix)
{
    // F452 ends both names and so finds neither, while 18F452 ends only ZEP18F452, the other name
    // having an L in between. A mere beginning such as ZEP18F45 is never enough.
    const std::string both = zep18_section("ZEP18F452") + zep18_section("ZEP18LF452");
    const std::string one = zep18_section("ZEP18LF999") + zep18_section("ZEP18F452");
    struct Case {
        const std::string *text;
        const char *wanted;
        const char *found;
    };
    const Case cases[] = {
        {&both, "F452", "(none)"},       // two sections end with the name
        {&both, "18F452", "ZEP18F452"},  // only one does
        {&both, "zep18lf452", "ZEP18LF452"}, // the whole name, any case
        {&both, "ZEP18F452", "ZEP18F452"},
        {&one, "18F452", "ZEP18F452"},   // the only section ending with it
        {&one, "F999", "ZEP18LF999"},
        {&one, "ZEP18F45", "(none)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_of(load(*c.text, c.wanted)), c.found) << c.wanted;
}

TEST_F(ChipInfo, AnExactSectionAfterASuffixOneWins)
{
    // The suffix match comes first in the file, so a reader that stopped at the first fitting
    // section would report 0x3FFF. The exact name has to win: its size is hexadecimal 2000, and
    // the top is the size less one, 0x1FFF.
    std::string text = zep18_section("ZEP18F452", "ROMSIZE=4000\n") + zep18_section("18F452", "ROMSIZE=2000\n");
    chip_info_t *ci = load(text, "18F452");
    ASSERT_TRUE(ci);
    EXPECT_STREQ(ci->c_name, "18F452");
    EXPECT_EQ(chip_getRomTop(ci), 0x1FFFu);
    chipinfo_free(ci);
}

TEST_F(ChipInfo, SuffixSectionIsReadWithItsOwnLines)
{
    // If reading ran on into the next section, that one's ROMSIZE of 8000 would replace the 4000
    // and the top would be 0x7FFF.
    chip_info_t *ci = load(zep18_section("ZEP18F452", "ROMSIZE=4000\n") + zep18_section("ZEP18X1"), "18F452");
    ASSERT_TRUE(ci);
    EXPECT_EQ(chip_getRomTop(ci), 0x3FFFu);
    EXPECT_TRUE(device_messages.empty());
    chipinfo_free(ci);
}

TEST_F(ChipInfo, UnknownDeviceIsFatal922)
{
    std::string path = write(scratch / "t.ini", zep18_section("ZEP18F452"));
    EXPECT_FATAL(chipinfo_get(path.c_str(), "ZEP18F999"),
                 "chip \"ZEP18F999\" not present in chipinfo file \".*t.ini\"");
    // The same file and name that make chipinfo_get fatal give null here, so a caller of
    // chipinfo_find has to test the result.
    chip_info_t *ci = chipinfo_find(path.c_str(), "ZEP18F999");
    EXPECT_EQ(ci, nullptr);
}

TEST_F(ChipInfo, KeysAndValues)
{
    // Lines ahead of the first section header are common to the devices, and a key may be followed
    // by = or by a colon. FAMILY stands in both parts, so the lookups below show that the
    // section's own value is preferred.
    std::string text = "# common part\nARCH=ZEP18\nMANUFACTURER: maker\nFAMILY=common\n" +
                       zep18_section("ZEP18A", "FAMILY=own extra words\nERRATA\nMAKE=Test\nLIB=a\nLIB=b\n");
    chip_info_t *ci = load(text, "ZEP18A");
    ASSERT_TRUE(ci);
    EXPECT_STREQ(chipinfo_getValue(ci, "family"), "own"); // the first word only
    EXPECT_STREQ(chipinfo_getValue(ci, "MANUFACTURER"), "maker");
    EXPECT_EQ(vec_size(chipinfo_getCommonValues(ci, "FAMILY")), 1u);
    // A key without a value is present but empty: the single-value lookup gives null, the list
    // lookup a vector of size 0. The first alone cannot show that ERRATA was given.
    EXPECT_EQ(chipinfo_getValue(ci, "ERRATA"), nullptr);
    ASSERT_TRUE(chipinfo_getValues(ci, "ERRATA"));
    EXPECT_EQ(vec_size(chipinfo_getValues(ci, "ERRATA")), 0u);
    vec_t *libs = chipinfo_getValues(ci, "LIB");
    ASSERT_EQ(vec_size(libs), 2u);
    EXPECT_STREQ(static_cast<char *>(vec_elementAt(libs, 1)), "b");
    EXPECT_STREQ(ci->c_make, "Test");
    EXPECT_TRUE(chipinfo_isTestChip(ci));
    EXPECT_STREQ(ci->c_family, "own");
    EXPECT_EQ(chipinfo_getValue(ci, "ARCH"), nullptr); // architecture is not a table key
    EXPECT_TRUE(device_messages.empty());
    chipinfo_free(ci);
}

TEST_F(ChipInfo, AliasIsKeptOutOfTheTable)
{
    chip_info_t *ci = load(zep18_section("ZEP18A", "ALIAS=ZEP18B\n"), "ZEP18A");
    ASSERT_TRUE(ci);
    EXPECT_STREQ(ci->c_alias, "ZEP18B");
    EXPECT_EQ(chipinfo_getValues(ci, "ALIAS"), nullptr);
    chipinfo_free(ci);
}

TEST_F(ChipInfo, NumericValuesAreHexadecimal)
{
    const std::pair<const char *, uint32_t> cases[] = {{"8000", 0x7FFF}, {"0x8000", 0x7FFF}, {"0X10", 0xF},
                                                       {"0", 0}};
    for (const auto &[value, top] : cases) {
        // The section is spelled out so that the value under test is its only ROMSIZE. Both 8000
        // and 0x8000 give 0x7FFF, and a size of 0 gives a top of 0 instead of wrapping round to
        // 0xFFFFFFFF.
        std::string text = "ARCH=ZEP18\n[D]\nRAMSIZE=600\nROMSIZE=" + std::string(value) +
                           "\nPCBITS=14\nBSRBITS=4\nCOMMON=0-7F\nSFRCOMMON=F80-FFF\nGPRBANKS=80-FF\n"
                           "SFRBANKS=F80-FFF\nCFGMEM=300000-30000D\n";
        chip_info_t *ci = load(text, "D");
        ASSERT_TRUE(ci) << value;
        EXPECT_EQ(chip_getRomTop(ci), top) << value;
        chipinfo_free(ci);
    }
}

TEST_F(ChipInfo, MalformedValuesAreFatal)
{
    struct Case {
        const char *line;
        const char *message;
    };
    // Each line becomes the fourth of its file, hence the number in the messages. Hexadecimal
    // 100000000 is one more than 32 bits hold, F0-E0 runs backwards, a comma must be followed by
    // another range, and 80G shows that valid leading digits do not excuse what follows them.
    const Case cases[] = {
        {"ROMSIZE=G000", "syntax error reading \"ROMSIZE\" value in chipinfo file \".*\" at line 4"},
        {"ROMSIZE=80G", "syntax error reading \"ROMSIZE\" value"},
        {"ROMSIZE=100000000", "syntax error reading \"ROMSIZE\" value"},
        {"EEPROM=F0-E0", "syntax error reading \"EEPROM\" range in chipinfo file \".*\" at line 4"},
        {"EEPROM=F0-", "syntax error reading \"EEPROM\" range"},
        {"EEPROM=F0-FF,", "syntax error reading \"EEPROM\" range"},
        {"EEPROM=F0", "syntax error reading \"EEPROM\" range"},
        {"EEPROM=X0-FF", "syntax error reading \"EEPROM\" range"},
        {"ARCH", "syntax error in chipinfo file \".*\" at line 4"},
        {"ARCH=ZEP19", "unknown architecture in chipinfo file \".*\" at line 4"},
    };
    for (const Case &c : cases) {
        std::string text = "# x\n[D]\nARCH=ZEP18\n" + std::string(c.line) + "\n";
        std::string path = write(scratch / "bad.ini", text);
        EXPECT_FATAL(chipinfo_find(path.c_str(), "D"), c.message) << c.line;
    }
}

TEST_F(ChipInfo, BadFilesAreFatal)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"", "empty chipinfo file"},
        {"[]\n", "syntax error in chipinfo file \".*\" at line 1"},
        {"[D]\nROMSIZE=10\n", "missing architecture in chipinfo file \".*\" at line 2"},
        {"ARCH=ZEP18\n[D]\nRAMSIZE=600\n", "missing \"ROMSIZE\" specification in chipinfo file"},
    };
    for (const Case &c : cases) {
        std::string path = write(scratch / "bad.ini", c.text);
        EXPECT_FATAL(chipinfo_find(path.c_str(), "D"), c.message) << c.text;
    }
    std::string missing = scratch / "missing.ini";
    EXPECT_FATAL(chipinfo_readFile(missing.c_str(), "D", nullptr, nullptr),
                 "can't open chip info file \".*missing.ini\"");
    EXPECT_FATAL(chipinfo_readFile(nullptr, "D", nullptr, nullptr), "target device was not recognized");
}

TEST_F(ChipInfo, DuplicateArchIsAnErrorAndTheLaterOneCounts)
{
    chip_info_t *ci = load(zep18_section("D") + "ARCH=ZEP18X\n", "D");
    ASSERT_TRUE(ci);
    EXPECT_STREQ(ci->c_arch->name, "ZEP18X");
    ASSERT_EQ(device_messages.size(), 1u);
    EXPECT_NE(device_messages[0].find("duplicate ARCH specification in chipinfo file"), std::string::npos);
    EXPECT_NE(device_messages[0].find("at line 12"), std::string::npos) << device_messages[0];
    chipinfo_free(ci);
}

TEST_F(ChipInfo, UnknownKeysAreReportedOnceAndNotStored)
{
    // Loading goes on past the unknown key and returns a record. The key leaves a message but no
    // entry, not even the empty list that a known key without a value gets.
    chip_info_t *ci = load(zep18_section("D", "NOSUCHKEY=1\n"), "D");
    ASSERT_TRUE(ci);
    EXPECT_EQ(chipinfo_getValues(ci, "NOSUCHKEY"), nullptr);
    ASSERT_EQ(device_messages.size(), 1u);
    EXPECT_NE(device_messages[0].find("(2094)"), std::string::npos) << device_messages[0];
    chipinfo_free(ci);
}

TEST_F(ChipInfo, CountingKeys)
{
    struct Case {
        const char *lines;
        bool required;
        uint32_t expected;
        const char *message; // null: accepted
    };
    // Entries under LIB and START are counted together, so one of each meets an expected 2, and
    // having none passes unless required is set. Against an expected 1, two entries are called a
    // duplicate and three an illegal number.
    const Case cases[] = {
        {"", false, 1, nullptr},
        {"", true, 1, "missing \"LIB/START\" specification in chipinfo file \".*\" at line"},
        {"LIB=a\n", true, 1, nullptr},
        {"LIB=a\nSTART=b\n", true, 2, nullptr},
        {"LIB=a\nLIB=b\nLIB=c\n", false, CHIPINFO_ANY_COUNT, nullptr},
        {"LIB\n", false, 1, "missing argument to \"LIB/START\" specification"},
        {"LIB\n", false, 2, "missing arguments to \"LIB/START\" specification"},
        {"LIB=a\n", false, 0, "extraneous argument to \"LIB/START\" specification"},
        {"LIB=a\nLIB=b\n", false, 0, "extraneous arguments to \"LIB/START\""},
        {"LIB=a\nLIB=b\n", false, 1, "duplicate \"LIB/START\" specification"},
        {"LIB=a\nLIB=b\nLIB=c\n", false, 1,
         "illegal number of \"LIB/START\" specifications \\(3 found; 1 expected\\)"},
        {"LIB=a\n", false, 3, "illegal number of \"LIB/START\" specification \\(1 found; 3 expected\\)"},
    };
    for (const Case &c : cases) {
        chip_info_t *ci = load(zep18_section("D", c.lines), "D");
        ASSERT_TRUE(ci) << c.lines;
        if (c.message) {
            EXPECT_FATAL(chipinfo_checkCount(ci, c.required, c.expected, "LIB", "START", nullptr), c.message)
                << c.lines;
        } else {
            chipinfo_checkCount(ci, c.required, c.expected, "LIB", "START", nullptr);
        }
        chipinfo_free(ci);
    }
}

TEST_F(ChipInfo, ErrorNamesTheChip)
{
    chip_info_t *ci = load(zep18_section("ZEP18Q"), "ZEP18Q");
    ASSERT_TRUE(ci);
    // Loading is over by now, so the line named is the last one read, 11 for a section of 11
    // lines.
    EXPECT_FATAL(chipinfo_error(ci, "bad %s", "thing"),
                 "bad thing for chip ZEP18Q in chipinfo file \".*t.ini\" at line 11");
    EXPECT_FATAL(chipinfo_error(nullptr, "bad"), "bad in chipinfo file");
    chipinfo_free(ci);
}

TEST_F(ChipInfo, Architectures)
{
    chip_info_t *ci = load(zep18_section("D", ivt_keys, "ZEP18XV"), "D");
    ASSERT_TRUE(ci);
    // The architecture is a set of bits: ZEP18XV is 0x300, and either bit alone tests true. Names
    // go by the whole value, so 0x180 has none although it shares a bit with ZEP18XV.
    EXPECT_TRUE(chipinfo_isArch(ci, 0x100));
    EXPECT_TRUE(chipinfo_isArch(ci, 0x200));
    EXPECT_FALSE(chipinfo_isArch(ci, 0x80));
    EXPECT_TRUE(chip_isZEP18(ci));
    EXPECT_FALSE(chip_isZEP(ci));
    chipinfo_free(ci);
    EXPECT_STREQ(chipinfo_archName(0x300), "ZEP18XV");
    EXPECT_STREQ(chipinfo_archName(0xFFFFFFFF), "ANY");
    EXPECT_EQ(chipinfo_archName(0x180), nullptr);
}

// Context for walk_cb. A stop_after of 0 lets the walk run to its end; otherwise it stops once
// that many devices are in seen.
struct Walk {
    std::vector<std::string> seen;
    size_t stop_after = 0;
};

// A nonzero return ends the walk. The record is neither kept nor freed here: what the tests need
// is copied into one string, name:alias:top, with the top in decimal and - for no alias.
int walk_cb(void *context, chip_info_t *ci)
{
    auto *w = static_cast<Walk *>(context);
    w->seen.push_back(std::string(ci->c_name) + ":" + (ci->c_alias ? ci->c_alias : "-") + ":" +
                      std::to_string(chip_getRomTop(ci)));
    return w->stop_after && w->seen.size() >= w->stop_after;
}

TEST_F(ChipInfo, WalkTakesEverySectionWithTheCommonKeys)
{
    // ROMSIZE of the common part is the default of every device.
    std::string text = "ARCH=ZEP18\nROMSIZE=100\n" + zep18_section("A", "ALIAS=X\n") +
                       "[B]\nRAMSIZE=1\nPCBITS=1\nBSRBITS=1\nCOMMON=0-7F\nSFRCOMMON=F80-FFF\nGPRBANKS=80-FF\n"
                       "SFRBANKS=F80-FFF\nCFGMEM=300000-30000D\n";
    std::string path = write(scratch / "w.ini", text);
    Walk w;
    chipinfo_forEach(path.c_str(), &w, walk_cb);
    // A has its own ROMSIZE=8000, so its top is 32767. B has none and takes the common 100, which
    // is 256, for a top of 255.
    EXPECT_EQ(w.seen, (std::vector<std::string>{"A:X:32767", "B:-:255"}));
    Walk first;
    first.stop_after = 1;
    chipinfo_forEach(path.c_str(), &first, walk_cb);
    EXPECT_EQ(first.seen.size(), 1u);
    EXPECT_TRUE(device_messages.empty());
}

TEST_F(ChipInfo, DirectoryWalkGoesByFileName)
{
    const std::string dir = scratch / "walk";
    ASSERT_EQ(osd_mkdirs((dir + "/sub.ini").c_str()), 0); // a directory: skipped
    write(dir + "/b.ini", zep18_section("B1") + zep18_section("B2"));
    write(dir + "/a.INI", zep18_section("A1"));
    write(dir + "/c.txt", zep18_section("C1"));
    write(dir + "/B.ini", zep18_section("UPPER"));
    Walk w;
    chipinfo_forEach(dir.c_str(), &w, walk_cb);
    std::vector<std::string> names;
    for (const std::string &s : w.seen)
        names.push_back(s.substr(0, s.find(':')));
    // File names are ordered by byte value, so the capital B.ini precedes a.INI and b.ini, and the
    // sections of one file keep their order. The extension matches in either case, and c.txt is
    // passed over.
    EXPECT_EQ(names, (std::vector<std::string>{"UPPER", "A1", "B1", "B2"}));
}

TEST_F(ChipInfo, DeviceFileSearch)
{
    write(dat("ini/zep18own.ini"), zep18_section("ZEP18OWN"));
    write(dat("zep18flat.ini"), zep18_section("ZEP18FLAT"));
    write(dat("zepc-18.ini"), zep18_section("ZEP18M") + zep18_section("ZEP18N"));
    write(dat("zepc.ini"), zep1x_section("ZEP14M", "ZEP14", "RAMBANK=20-6F\n"));
    struct Case {
        const char *name;
        std::string path;
    };
    // A file named after the device in lower case is found in ini or beside it. Devices without
    // one come from the shared files, zepc-18.ini or zepc.ini, and their names may lack the
    // leading ZEP.
    const Case cases[] = {
        {"ZEP18OWN", dat("ini/zep18own.ini")}, {"zep18flat", dat("zep18flat.ini")},
        {"ZEP18M", dat("zepc-18.ini")},        {"18N", dat("zepc-18.ini")},
        {"Zep14M", dat("zepc.ini")},           {"14M", dat("zepc.ini")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(std::string(chip_INI_path(c.name) ? chip_INI_path(c.name) : "(null)"), c.path) << c.name;
        EXPECT_NE(name_of(chipinfo_find(nullptr, c.name)), "(none)") << c.name;
    }
    // Found in the directory given, by its own file name.
    EXPECT_EQ(name_of(chipinfo_find(dat("ini").c_str(), "zep18own")), "ZEP18OWN");
}

TEST_F(ChipInfo, NoDeviceFileIsFatal2043)
{
    EXPECT_EQ(chip_INI_path("ZEP18NONE"), nullptr);
    EXPECT_FATAL(chipinfo_find(nullptr, "ZEP18NONE"), "target device was not recognized");
}

// The hooks get no context pointer, so both write here in the order of the calls. The n or r in
// front keeps numeric and range keys apart.
std::vector<std::string> hooked;

void num_hook(chip_info_t *, uint32_t key, uint32_t value)
{
    hooked.push_back("n" + std::to_string(key) + "=" + std::to_string(value));
}

void range_hook(chip_info_t *, uint32_t key, uint32_t lo, uint32_t hi)
{
    hooked.push_back("r" + std::to_string(key) + "=" + std::to_string(lo) + "-" + std::to_string(hi));
}

TEST_F(ChipInfo, HooksSeeEachKeyAsItIsRead)
{
    hooked.clear();
    chipinfo_setNumericHook(num_hook);
    chipinfo_setRangeHook(range_hook);
    chipinfo_free(load(zep18_section("D", "STACKDEPTH=10\nVOLSFRS=F80-F81,F90-F90\n"), "D"));
    // The hooks outlast the load, and left in place they would go on filling hooked in later
    // tests.
    chipinfo_setNumericHook(nullptr);
    chipinfo_setRangeHook(nullptr);
    // Values arrive as parsed: ROMSIZE=8000 is 32768, not the top 32767, and STACKDEPTH=10 is 16.
    // A list makes one call per range, so VOLSFRS gives r11 twice. The two kinds of key are
    // numbered separately: n1 is ROMSIZE, r1 is COMMON.
    std::vector<std::string> expected = {"n0=1536", "n1=32768", "n14=20", "n17=4", "r1=0-127", "r21=3968-4095",
                                         "r15=128-255", "r15=256-511", "r16=3968-4095", "r18=3145728-3145741",
                                         "n10=16", "r11=3968-3969", "r11=3984-3984"};
    EXPECT_EQ(hooked, expected);
}

std::vector<std::string> ranges;

void add_cb(void *, uint32_t lo, uint32_t hi)
{
    ranges.push_back("+" + std::to_string(lo) + "-" + std::to_string(hi));
}

void remove_cb(void *, uint32_t lo, uint32_t hi)
{
    ranges.push_back("-" + std::to_string(lo) + "-" + std::to_string(hi));
}

TEST(ChipInfoRanges, SignedRangeLists)
{
    struct Case {
        const char *text;
        int ok;
        std::vector<std::string> calls;
    };
    // A sign holds for its own range and those after it until another sign comes, so
    // -100-1FF,300-3FF removes both; without any sign ranges are added. Each range is handed over
    // as soon as it is parsed: "10-1F," fails for want of a second range, yet +16-31 has already
    // been called. A caller that gets 0 must allow for such a partly applied list.
    const Case cases[] = {
        {"-100-1FF,300-3FF", 1, {"-256-511", "-768-1023"}},
        {"+100-1FF,-300-3FF", 1, {"+256-511", "-768-1023"}},
        {"0x10-0X1f", 1, {"+16-31"}},
        {"10-1F,", 0, {"+16-31"}},
        {"", 0, {}},
        {"10-1F, 20-2F", 0, {"+16-31"}},
        {"20-10", 0, {}},
        {"10", 0, {}},
        {"10-1G", 0, {}},
    };
    for (const Case &c : cases) {
        ranges.clear();
        EXPECT_EQ(chipinfo_parseRangeList(c.text, nullptr, add_cb, remove_cb), c.ok) << c.text;
        EXPECT_EQ(ranges, c.calls) << c.text;
    }
}

} // namespace
