// The "__interrupt" argument parser over the installation's devices: one
// with interrupt sources and no vector table (ZEP18F452), one without
// sources whose interrupt flags select routines (ZEP18X200), and one with a
// vector table based at 8 (ZEP18XV300).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "alert.h"
#include "chip.h"
#include "chipinfo.h"
#include "intspec.h"
#include "qvdebug.h"
#include "scratch.h"
#include "trace_capture.h"

namespace {

// The message callback gets no context argument, so the lines are collected here and not in the
// fixture; restart() empties them.
std::vector<std::string> lines;

int capture(const char *line)
{
    lines.emplace_back(line);
    return 0;
}

const char *const devices = QV8_VERSION_DIR "/zep/dat/zepc-18.ini";

class Intspec : public testing::Test {
protected:
    void SetUp() override
    {
        restart();
        chipinfo_reset();
        isp_reset();
    }
    void TearDown() override
    {
        // Specifiers go first, while their device is still loaded: their flags groups point to
        // fields that belong to it.
        for (isp_t *is : made)
            isp_free(is);
        isp_reset();
        chipinfo_reset();
        set_alert_output(nullptr);
        alert_reset();
    }
    // Messages again from nothing: "once" is per position, and these have none.
    static void restart()
    {
        alert_reset();
        lines.clear();
        set_alert_output(capture);
    }
    // A device of the installation, the first one asked for in a test.
    chip_info_t *device(const char *name, const char *file = devices)
    {
        chip_info_t *ci = chipinfo_find(file, name);
        EXPECT_NE(ci, nullptr) << name;
        return ci;
    }
    // Parses blank-separated tokens; the results of the tokens and then of
    // isp_finish.
    isp_t *parse(chip_info_t *ci, const std::string &text, std::vector<int> *results = nullptr, bool flags = true)
    {
        // The fixture owns the specifier from here on and frees it in TearDown. A test that frees
        // one itself must also take it out of "made".
        isp_t *is = isp_new(ci);
        made.push_back(is);
        isp_setFlagsEnabled(is, flags);
        std::istringstream in(text);
        std::vector<int> r;
        // Tokens are split at blanks only, so parentheses in the test texts need blanks around
        // them.
        for (std::string tok; in >> tok;)
            r.push_back(isp_parseToken(is, tok.c_str()));
        // The answer of isp_finish is the last entry, so there is one more result than tokens:
        // "irq ( )" gives four, and an empty text gives one.
        r.push_back(isp_finish(is));
        if (results)
            *results = r;
        return is;
    }
    // The message numbers printed, in order.
    static std::vector<int> numbers()
    {
        std::vector<int> out;
        // Matches digits alone in parentheses, so "(2006)" counts and a group such as "(INT0IF,3)"
        // does not. The first match of a line is taken, and lines without one are skipped.
        static const std::regex number(R"(\((\d+)\))");
        for (const std::string &l : lines) {
            std::smatch m;
            if (std::regex_search(l, m, number))
                out.push_back(std::stoi(m[1]));
        }
        return out;
    }
    static std::vector<uint32_t> irqs(isp_t *is)
    {
        std::vector<uint32_t> out;
        isp_irqIterBegin(is);
        // The End call is given the answer of HasNext and passes it on, closing the iteration when
        // it is false. A loop that stops early has to call it with false itself.
        while (isp_irqIterEnd(is, isp_irqIterHasNext(is)))
            out.push_back(isp_irqIterNext(is));
        return out;
    }
    static std::vector<uint32_t> bases(isp_t *is)
    {
        std::vector<uint32_t> out;
        isp_baseIterBegin(is);
        while (isp_baseIterEnd(is, isp_baseIterHasNext(is)))
            out.push_back(isp_baseIterNext(is));
        return out;
    }
    static std::vector<std::string> groups(isp_t *is)
    {
        std::vector<std::string> out;
        isp_flagsIterBegin(is);
        while (isp_flagsIterEnd(is, isp_flagsIterHasNext(is)))
            out.emplace_back(ispf_toString(isp_flagsIterNext(is)));
        return out;
    }
    std::vector<isp_t *> made;

    struct Case {
        const char *text;
        std::vector<int> results; // per token, then isp_finish
        std::vector<int> messages;
    };
    void runCases(chip_info_t *ci, const std::vector<Case> &cases)
    {
        // Each case gets a new specifier on the same device and an empty message list, so no case
        // sees the numbers or messages of another.
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            restart();
            std::vector<int> r;
            parse(ci, c.text, &r);
            EXPECT_EQ(r, c.results);
            EXPECT_EQ(numbers(), c.messages);
        }
    }
};

TEST_F(Intspec, DeviceWithInterruptSources)
{
    chip_info_t *ci = device("ZEP18F452");
    isp_t *is = parse(ci, "irq ( 3 5 ) base ( 8 )");
    // The numbers come back in ascending order, not as written: "TMR2 SSP 0" below gives 0, 3, 5.
    EXPECT_EQ(irqs(is), (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(bases(is), (std::vector<uint32_t>{8}));
    EXPECT_TRUE(lines.empty());
    // Source names are their numbers.
    EXPECT_EQ(irqs(parse(ci, "__irq ( TMR2 SSP 0 )")), (std::vector<uint32_t>{0, 3, 5}));
    EXPECT_TRUE(isp_isDefault(parse(ci, "irq ( default )")));

    // Every token has a result, but a repeated message can be printed once: "irq ( 3 3 3 )" gives
    // 17 twice and 2006 once. Refused entries do not count as entries, so "irq ( 99 bogus 0x3 )"
    // gives 4, 3, 3 and then 15 at the ")", just as "irq ( )" does. What is still open shows in
    // the last result: 22 when a "(" is awaited, 23 when a ")" is, as in "irq ( 3". An error need
    // not spoil the end, since most cases with a closed list finish with 0.
    runCases(ci,
             {
                 {"irq ( 3 5 ) base ( 8 )", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
                 {"irq ( 3 3 3 )", {0, 0, 0, 17, 17, 0, 0}, {2006}},
                 {"irq ( default )", {0, 0, 0, 0, 0}, {}},
                 {"irq ( )", {0, 0, 15, 0}, {2004}},
                 {"low_priority high_priority", {0, 21, 0}, {2002}},
                 {"high_priority __low_priority", {0, 21, 0}, {2002}},
                 {"low_priority low_priority", {0, 6, 0}, {2003}},
                 {"high_priority high_priority", {0, 7, 0}, {2003}},
                 {"irq ( default default )", {0, 0, 0, 8, 0, 0}, {2003}},
                 // "(" expected after base; irq after irq is misplaced.
                 {"base irq ( 3 )", {0, 22, 0, 0, 0, 0}, {317}},
                 {"irq irq", {0, 9, 22}, {2000, 317}},
                 {"base base ( 8 )", {0, 9, 0, 0, 0, 0}, {2000}},
                 {"irq base", {0, 22, 22}, {317, 317}},
                 {"irq ( 3 base", {0, 0, 0, 9, 23}, {2000, 194}},
                 {"irq ( 3 ) low_priority", {0, 0, 0, 0, 0, 0}, {}},
                 {"irq ( low_priority )", {0, 0, 9, 15, 0}, {2000, 2004}},
                 // User text the front end passes on unbalanced.
                 {"irq low_priority", {0, 22, 22}, {317}},
                 {"irq ( 3", {0, 0, 0, 23}, {194}},
                 {"( ( ) )", {10, 10, 11, 11, 0}, {2001}},
                 {"0x100", {2, 0}, {}},
                 {"irq ( 99 bogus 0x3 )", {0, 0, 4, 3, 3, 15, 0}, {2008, 2008, 2008, 2004}},
                 {"5", {13, 0}, {2009}},
                 {"TMR0", {12, 0}, {2010}},
                 {"irq TMR0", {0, 22, 22}, {317}},
                 {"base ( 8 8 0 )", {0, 0, 0, 18, 0, 0, 0}, {2007}},
                 {"base ( )", {0, 0, 20, 0}, {2005}},
                 {"base ( 99999999999 )", {0, 0, 24, 20, 0}, {2011, 2005}},
                 // Flags groups are for devices without sources: their
                 // names are taken and ignored.
                 {"flags ( INT0IF )", {0, 0, 0, 0, 0}, {2013}},
                 {"INT0IF", {14, 0}, {2205}},
                 {"flags ( bogus )", {0, 0, 2, 0, 0}, {2013}},
                 {"default", {9, 0}, {2000}},
                 {"", {0}, {}},
             });
}

TEST_F(Intspec, FlagsGroupsOnADeviceWithoutSources)
{
    chip_info_t *ci = device("ZEP18X200");
    isp_t *is = parse(ci, "flags ( INT0IF 2 )");
    // The steps below take the first group without asking again, so the test must stop here if
    // there is none.
    ASSERT_EQ(groups(is), (std::vector<std::string>{"INT0IF,2"}));
    isp_flagsIterBegin(is);
    ASSERT_TRUE(isp_flagsIterEnd(is, isp_flagsIterHasNext(is)));
    ispf_t *g = isp_flagsIterNext(is);
    EXPECT_EQ(ispf_getPriority(g), 2u);
    ASSERT_EQ(ispf_countBits(g), 1u);
    // The same pointer is expected, as a group refers to the field of the device and holds no
    // copy. An index past the last bit gives null.
    EXPECT_EQ(ispf_getBit(g, 0), chip_getSFRFld(ci, "INT0IF"));
    EXPECT_TRUE(ispf_hasBit(g, chip_getSFRFld(ci, "INT0IF")));
    EXPECT_EQ(ispf_getBit(g, 1), nullptr);
    // Only one group was taken, so the iteration is closed by hand.
    isp_flagsIterEnd(is, false);
    EXPECT_TRUE(isp_hasFlags(is));

    // "default" is a property of the specifier and not a group, so isp_hasFlags stays false.
    isp_t *d = parse(ci, "flags ( default )");
    EXPECT_TRUE(isp_isDefault(d));
    EXPECT_FALSE(isp_hasFlags(d));
    // An irq list is not for this device, yet it is read.
    EXPECT_FALSE(isp_hasIRQs(parse(ci, "irq ( 3 )")));

    // A priority must follow a flag and may be given once: "2 INT0IF" fails at the 2, and "INT0IF
    // 2 3" at the 3, both with 26. More flags may follow it. Clashes with earlier groups appear at
    // the closing ")", when the group is complete: 30 for a priority already used by another
    // group, 19 for an equal group. "default" goes with neither flags (27) nor a priority (25),
    // whichever comes first. In a list that is not for this device an unknown name gives 2, and
    // its ")" raises no complaint about an empty list.
    runCases(ci,
             {
                 {"flags ( INT0IF 2 )", {0, 0, 0, 0, 0, 0}, {}},
                 {"flags ( 2 INT0IF )", {0, 0, 26, 0, 0, 0}, {2203}},
                 {"flags ( INT0IF 2 3 )", {0, 0, 0, 0, 26, 0, 0}, {2203}},
                 {"flags ( INT0IF 2 TMR0IF )", {0, 0, 0, 0, 0, 0, 0}, {}},
                 {"flags ( default )", {0, 0, 0, 0, 0}, {}},
                 {"flags ( INT0IF 2 ) flags ( TMR0IF 2 )", {0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0}, {2210}},
                 {"flags ( INT0IF ) flags ( INT0IF )", {0, 0, 0, 0, 0, 0, 0, 19, 0}, {2209}},
                 {"irq ( 3 )", {0, 0, 0, 0, 0}, {2013}},
                 {"irq ( bogus )", {0, 0, 2, 0, 0}, {2013}},
                 {"base ( 8 )", {0, 0, 0, 0, 0}, {2013}},
                 // A keyword inside a flags list is misplaced; after flags
                 // the "(" is missing.
                 {"flags ( INT0IF irq )", {0, 0, 0, 9, 0, 0}, {2000}},
                 {"flags ( INT0IF base )", {0, 0, 0, 9, 0, 0}, {2000}},
                 {"flags irq", {0, 22, 22}, {317, 317}},
                 {"flags base", {0, 22, 22}, {317, 317}},
                 {"base flags", {0, 22, 22}, {2013, 317, 317}},
                 {"irq flags", {0, 22, 22}, {2013, 317, 317}},
                 {"flags flags", {0, 9, 22}, {2000, 317}},
                 {"flags ( )", {0, 0, 16, 0}, {2208}},
                 {"flags ( bogus )", {0, 0, 5, 16, 0}, {2200, 2208}},
                 {"flags ( default INT0IF )", {0, 0, 0, 27, 0, 0}, {2204}},
                 {"flags ( INT0IF default )", {0, 0, 0, 27, 0, 0}, {2204}},
                 {"flags ( default 2 )", {0, 0, 0, 25, 0, 0}, {2202}},
                 {"flags ( INT0IF 2 default )", {0, 0, 0, 0, 25, 0, 0}, {2202}},
                 {"flags ( default default )", {0, 0, 0, 8, 0, 0}, {2003}},
                 {"flags ( INT0IF", {0, 0, 0, 23}, {194}},
                 {"INT0IF", {14, 0}, {2205}},
             });

    // Without flags handling the keyword is no part of the specifier.
    restart();
    std::vector<int> r;
    parse(ci, "flags ( INT0IF )", &r, false);
    // Only the answer to the keyword itself is checked; those to the remaining tokens are left
    // open.
    EXPECT_EQ(r[0], ISP_NOT_PART);
}

TEST_F(Intspec, AmbiguousAndWideFlags)
{
    ScratchDir dir;
    const std::string path = dir / "t.ini";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A small device made for this test: EN exists in two registers, at F80 and at F81, and WIDE
    // covers four bits where a flag has to be one.
    fputs("ARCH=ZEP18\n[ZEP18T1]\nRAMSIZE=600\nROMSIZE=8000\nPCBITS=14\nBSRBITS=4\nCOMMON=000-07F\n"
          "SFRCOMMON=F80-FFF\nGPRBANKS=080-0FF\nSFRBANKS=F80-FFF\nCFGMEM=300000-30000D\n"
          "SFR=A,F80,8\nSFR=B,F81,8\nSFRFLD=EN,F80,0,1\nSFRFLD=EN,F81,1,1\nSFRFLD=WIDE,F81,4,4\n",
          f);
    // Closing writes out the buffered text, which must be in the file before the device is read
    // from it.
    fclose(f);
    chip_info_t *ci = device("ZEP18T1", path.c_str());
    std::vector<int> r;
    parse(ci, "flags ( EN WIDE )", &r);
    // EN gives 28 and WIDE 29. Neither is kept, so the ")" finds an empty group and gives 16,
    // while isp_finish still succeeds.
    EXPECT_EQ(r, (std::vector<int>{0, 0, 28, 29, 16, 0}));
    EXPECT_EQ(numbers(), (std::vector<int>{2206, 2207, 2208}));
}

TEST_F(Intspec, VectorTableBase)
{
    chip_info_t *ci = device("ZEP18XV300", QV8_VERSION_DIR "/zep/dat/ini/zep18xv300.ini");
    std::vector<int> r;
    isp_t *is = parse(ci, "irq ( 8 INT0 ) base ( 4 8 1024 )", &r);
    // INT0 is source 8 on this device, so it repeats the number before it and gives 17. Base 4,
    // below the table base of 8, is refused with 24, and the other two are kept.
    EXPECT_EQ(r, (std::vector<int>{0, 0, 0, 17, 0, 0, 0, 24, 0, 0, 0, 0}));
    EXPECT_EQ(numbers(), (std::vector<int>{2006, 2011}));
    EXPECT_EQ(bases(is), (std::vector<uint32_t>{8, 1024}));
    // These calls take no specifier. U1RX does not occur in the parsed text, so its number comes
    // from the sources of the device.
    EXPECT_TRUE(isp_hasINTSRC("U1RX"));
    EXPECT_EQ(isp_getINTSRC("U1RX"), 40u);
    EXPECT_FALSE(isp_hasINTSRC("TMR1"));
}

TEST_F(Intspec, GroupOrder)
{
    chip_info_t *ci = device("ZEP18X200");
    isp_t *is = parse(ci, "flags ( TMR0IF ) flags ( INT0IF TMR0IF ) flags ( INT0IF ) flags ( INT0IF 3 ) "
                          "flags ( TMR0IF 1 ) flags ( GIE )");
    // A flag may be in several groups as long as the groups differ: INT0IF alone, INT0IF with
    // priority 3 and INT0IF with TMR0IF are three groups.
    EXPECT_TRUE(lines.empty());
    // Priorities first, ascending; then by register address and bit, the
    // shorter group's last bit standing for the rest.
    EXPECT_EQ(groups(is), (std::vector<std::string>{"TMR0IF,1", "INT0IF,3", "INT0IF", "INT0IF,TMR0IF", "TMR0IF", "GIE"}));
    // Equal bits in another order are another group; equal ones tie on the
    // creation order.
    ispf_t a{}, b{};
    // Null sorts after any group.
    EXPECT_EQ(ispf_compare(&a, nullptr), -1);
    EXPECT_EQ(ispf_compare(nullptr, &a), 1);
    // These groups are filled in by hand, so they need serial numbers too; ispf_order uses them to
    // break a tie.
    a.ispf_serial = 1;
    b.ispf_serial = 2;
    a.ispf_bits = vec_new();
    b.ispf_bits = vec_new();
    vec_add(a.ispf_bits, chip_getSFRFld(ci, "INT0IF"));
    vec_add(b.ispf_bits, chip_getSFRFld(ci, "INT0IF"));
    // The comparison leaves the serial out and gives 0. ispf_order takes pointers to pointers, as
    // a sort callback does, and then puts serial 1 before serial 2.
    EXPECT_EQ(ispf_compare(&a, &b), 0);
    const ispf_t *pa = &a, *pb = &b;
    EXPECT_LT(ispf_order(&pa, &pb), 0);
    EXPECT_TRUE(ispf_equal(&a, &b));
    // A group is found by its content and not by its address: the specifier has its own INT0IF
    // without a priority.
    EXPECT_TRUE(isp_hasFlagsGroup(is, &a));
    // With priority 3 the group equals the other INT0IF group. The priority check still reports
    // it, because it asks only whether 3 is in use already.
    b.ispf_hasPriority = 1;
    b.ispf_priority = 3;
    EXPECT_FALSE(ispf_equal(&a, nullptr));
    EXPECT_TRUE(isp_hasFlagsGroup(is, &b));
    EXPECT_FALSE(isp_checkFlagsPriority(is, &b));
    EXPECT_EQ(numbers(), (std::vector<int>{2210}));
    EXPECT_EQ(lines.back().find("\"flags\" (INT0IF,3) with a priority that conflicts with an existing \"flags\" (INT0IF,3)") !=
                  std::string::npos,
              true)
        << lines.back();
    // Only the vectors are released. Both hold the same field, which stays with the device.
    vec_free(a.ispf_bits);
    vec_free(b.ispf_bits);
}

TEST_F(Intspec, MergeMovesGroupsItHasNot)
{
    chip_info_t *ci = device("ZEP18X200");
    isp_t *into = parse(ci, "high_priority flags ( INT0IF 1 ) flags ( GIE )");
    isp_t *from = parse(ci, "flags ( TMR0IF 1 ) flags ( INT0IF ) flags ( GIE ) flags ( default )");
    EXPECT_TRUE(lines.empty());
    // One side is high priority and the other has none, which is not a conflict. This is checked
    // before merging, as the random test below also does.
    EXPECT_EQ(isp_compare(into, from) & ISP_CMP_PRIORITY, 0u);
    // INT0IF moves over. TMR0IF with priority 1 stays behind because INT0IF holds that priority,
    // and GIE stays because an equal group is there already. The default setting is carried over
    // as well.
    isp_merge(into, from);
    // The clash is reported and the group stays with its specifier.
    EXPECT_EQ(numbers(), (std::vector<int>{2210}));
    EXPECT_EQ(groups(into), (std::vector<std::string>{"INT0IF,1", "INT0IF", "GIE"}));
    EXPECT_EQ(groups(from), (std::vector<std::string>{"TMR0IF,1", "GIE"}));
    EXPECT_TRUE(isp_isHiPriority(into));
    EXPECT_TRUE(isp_isDefault(into));
    // Freeing the source leaves the moved group alone (the sanitizer run
    // catches a double free when the tests end).
    isp_free(from);
    // Without this TearDown would free the specifier a second time.
    made.erase(std::find(made.begin(), made.end(), from));
    EXPECT_EQ(groups(into).size(), 3u);
}

TEST_F(Intspec, Compare)
{
    chip_info_t *ci = device("ZEP18F452");
    isp_t *a = parse(ci, "low_priority irq ( 1 2 ) base ( 8 )");
    isp_t *b = parse(ci, "high_priority irq ( 2 3 ) base ( 8 )");
    // Sources {1, 2} and {2, 3} differ and share 2, so both IRQ bits are set. The bases are equal,
    // so only the shared bit is set for them and not ISP_CMP_BASE.
    EXPECT_EQ(isp_compare(a, b), ISP_CMP_PRIORITY | ISP_CMP_IRQ | ISP_CMP_IRQ_INTR | ISP_CMP_BASE_INTR);
    EXPECT_EQ(isp_compare(a, a), ISP_CMP_OK);
    EXPECT_EQ(isp_compare(a, nullptr), ISP_CMP_OK);
    isp_t *empty = parse(ci, "");
    EXPECT_TRUE(isp_isEmpty(empty));
    // An empty specifier conflicts with nothing, whichever side it is on.
    EXPECT_EQ(isp_compare(empty, a), ISP_CMP_OK);
    EXPECT_EQ(isp_compare(a, empty), ISP_CMP_OK);
    // The default has no numbers to share, so the lists differ without an intersection bit.
    EXPECT_EQ(isp_compare(a, parse(ci, "irq ( default )")), ISP_CMP_DEFAULT | ISP_CMP_IRQ | ISP_CMP_BASE);
}

TEST_F(Intspec, NullsAndAccessors)
{
    EXPECT_EQ(isp_finish(nullptr), ISP_NULL);
    EXPECT_EQ(isp_parseToken(nullptr, "irq"), ISP_NULL);
    isp_free(nullptr);
    EXPECT_FALSE(isp_isLoPriority(nullptr));
    // UINT32_MAX stands for "no value" in these answers, which is also why it is not accepted as a
    // base further down.
    EXPECT_EQ(isp_irqIterNext(nullptr), UINT32_MAX);
    EXPECT_EQ(ispf_getPriority(nullptr), UINT32_MAX);
    chip_info_t *ci = device("ZEP18F452");
    isp_t *is = parse(ci, "irq ( 3 )");
    EXPECT_EQ(isp_parseToken(is, nullptr), ISP_NULL);
    // Finishing twice is harmless.
    EXPECT_EQ(isp_finish(is), ISP_OK);
    isp_clearIRQs(is);
    EXPECT_FALSE(isp_hasIRQs(is));
    isp_addBase(is, UINT32_MAX);
    EXPECT_FALSE(isp_hasBases(is));
    isp_setLoPriority(is, true);
    isp_clearPriority(is);
    EXPECT_FALSE(isp_isLoPriority(is));
    // A second specifier of the run reads the same device; serials count up.
    isp_t *next = parse(ci, "irq ( RC )");
    EXPECT_EQ(irqs(next), (std::vector<uint32_t>{7}));
    // The serial rises by one for each specifier created, so no other may be created between these
    // two.
    EXPECT_EQ(next->isp_unique, is->isp_unique + 1);
}

// Any token sequence leaves the specifier usable: every answer a result
// code, the end one of three, nothing kept from an unclosed group.
TEST_F(Intspec, RandomTokenSequences)
{
    const char *const pool[] = {"irq",  "__base", "base",   "flags",  "default", "(",     ")",      "low_priority",
                                "high_priority", "3",  "0",     "8",      "99999999999", "INT0IF", "TMR0IF", "TMR0",
                                "GIE",  "bogus",  "",       "__flags", "__default", "2"};
    for (int d = 0; d < 2; d++) {
        // The second pass changes the device, so what was kept for the first one has to go before
        // the next lookup.
        isp_reset();
        chipinfo_reset();
        chip_info_t *ci = chipinfo_find(QV8_VERSION_DIR "/zep/dat/zepc-18.ini", d ? "ZEP18X200" : "ZEP18F452");
        ASSERT_NE(ci, nullptr);
        // The fixed seed makes each run repeat the same sequences; the unsigned arithmetic wraps
        // at 32 bits by design.
        uint32_t seed = 12345u + static_cast<uint32_t>(d);
        for (int round = 0; round < 300; round++) {
            restart();
            isp_t *is = isp_new(ci);
            // Flags handling is off in every third round, starting with the first.
            isp_setFlagsEnabled(is, round % 3 != 0);
            // Between 0 and 11 tokens: the first round has 12345 % 12 = 9. With 0 an untouched
            // specifier is finished.
            const int n = static_cast<int>(seed % 12);
            for (int i = 0; i < n; i++) {
                seed = seed * 1103515245u + 12345u;
                // The upper half of the seed picks the token, as the low bits of such a generator
                // repeat after a short period.
                const int r = isp_parseToken(is, pool[(seed >> 16) % (sizeof pool / sizeof pool[0])]);
                // A missing ")" can be known only at the end, so isp_finish may report it but a
                // token never does.
                EXPECT_TRUE(r == ISP_OK || (r >= ISP_NOT_PART && r <= ISP_FLAGS_PRIORITY && r != ISP_CLOSE_EXPECTED))
                    << r;
            }
            const int f = isp_finish(is);
            EXPECT_TRUE(f == ISP_OK || f == ISP_OPEN_EXPECTED || f == ISP_CLOSE_EXPECTED) << f;
            EXPECT_EQ(is->_flags, nullptr);
            EXPECT_FALSE(isp_isLoPriority(is) && isp_isHiPriority(is));
            isp_t *into = isp_new(ci);
            isp_finish(into);
            if (!(isp_compare(into, is) & ISP_CMP_PRIORITY))
                isp_merge(into, is);
            isp_free(is);
            // Walks the merged groups after their source is gone, so a group still owned by the
            // source would show up in a sanitizer run.
            groups(into);
            isp_free(into);
            // Needed for rounds without tokens: the seed would otherwise stay as it is, and every
            // later round would be empty too.
            seed = seed * 1103515245u + 12345u;
        }
    }
}

TEST_F(Intspec, TraceListing)
{
    chip_info_t *ci = device("ZEP18X200");
    isp_t *is = parse(ci, "low_priority flags ( INT0IF TMR0IF 4 ) flags ( GIE )");
    // Tracing starts switched off, so that the first dump can be shown to print nothing.
    db_reset();
    TraceCapture trace;
    isp_dump(is, "f.c", 3); // tracing off: nothing
    EXPECT_TRUE(trace.lines().empty());
    db_parse_options("on");
    isp_dump(is, "f.c", 3);
    std::string all;
    for (const std::string &l : trace.lines())
        all += l + "\n";
    // The spacing is part of the check: there is a blank before "(priority: 4)" but none before
    // "(priority: default)".
    for (const char *want : {"\tlo pri     : 1", "\tIRQs       : <none>", "\tBase Addrs : <none>",
                             "\tFlags      : 2 (enabled:1)", "\t             INT0IF TMR0IF (priority: 4)",
                             "\t             GIE(priority: default)"})
        EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    // Switches tracing off again, as the setting would outlast this test.
    db_reset();
}

} // namespace
