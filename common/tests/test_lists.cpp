/*
 * Exercises the range, class, space and psect routines of lists.h, mostly through tables of cases.
 * Small helpers turn vectors of bound pairs into linked lists and back, so that a mismatch prints
 * plain numbers. Tests on the fixture hang their classes on one list of spaces, which is freed
 * after each test, while bare range lists are freed by the test that made them. Input that must
 * end the program runs in a child process, where the exit status and the message number are
 * checked.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lists.h"
#include "vector.h"

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Inserts with merge 0, so ranges that only touch, such as 0-3 and 4-10, stay separate nodes. An
// empty vector gives a null list. The caller frees the result.
lists_range_t *make(const Ranges &rs)
{
    lists_range_t *head = nullptr;
    for (auto [lo, hi] : rs)
        lists_addRange(&head, lo, hi, 0);
    return head;
}

// Copies the bounds and leaves the list alone; a null list gives an empty vector, which is how the
// tests compare against "no ranges".
Ranges ranges_of(const lists_range_t *r)
{
    Ranges out;
    for (; r; r = r->next)
        out.emplace_back(r->lo, r->hi);
    return out;
}

// The ranges of a list the caller owns, which is freed.
Ranges taken(lists_range_t *r)
{
    // The bounds must be copied out before the nodes are freed.
    Ranges out = ranges_of(r);
    lists_freeRanges(r);
    return out;
}

// Sorted and no address shared.
bool well_formed(const lists_range_t *r)
{
    // The bound is strict but allows touching: 0-3 then 4-7 passes, while 0-3 then 3-7 shares
    // address 3 and fails.
    for (; r && r->next; r = r->next)
        if (r->lo > r->hi || r->hi >= r->next->lo)
            return false;
    return true;
}

// Text for failure messages, in decimal: 0-3 and 5-9 give "[0,3][5,9]". The list is only read and
// stays with the caller.
std::string take_text(const lists_range_t *r)
{
    std::string s;
    for (; r; r = r->next)
        s += "[" + std::to_string(r->lo) + "," + std::to_string(r->hi) + "]";
    return s;
}

// A class of a space of its own, for statements that end the program.
lists_class_t *lone_class()
{
    // The list head is a local, so after the return the space is reachable only through the class.
    // Nothing frees it, which does not matter in a child process that is about to exit.
    lists_space_t templ = {};
    templ.name = "S";
    lists_space_t *spaces = nullptr;
    return lists_addClass(lists_addSpace(&spaces, &templ), "CODE", 2, 0, 0, 0);
}

struct FatalCase {
    const char *text;
    // Digits of the message number. They are wrapped in escaped parentheses to form a regular
    // expression, so "442" has to show up as (442) on the child's standard error.
    const char *message;
};

// Each text, given to run, ends the program with status 1 and the message.
template <class Run>
void expect_fatal(const std::vector<FatalCase> &cases, Run run)
{
    // Each case gets its own child process, so one exit does not stop the others. If run returns,
    // exit(0) yields status 0 and the check for status 1 fails.
    for (const auto &c : cases)
        EXPECT_EXIT(
            {
                run(c.text);
                exit(0);
            },
            testing::ExitedWithCode(1), std::string("\\(") + c.message + "\\)")
            << c.text;
}

// A space of classes for the tests; freed by the fixture.
class Lists : public testing::Test {
protected:
    // Head of the list that space() adds to and TearDown frees. Anything a test links in here must
    // be fit for lists_freeSpaces.
    lists_space_t *spaces = nullptr;

    // Adding a name that exists hands back the existing space, so repeated calls with "RAM" share
    // one space. Template fields not set here are zero.
    lists_space_t *space(const char *name, uint32_t number = 1)
    {
        lists_space_t templ = {};
        templ.name = name;
        templ.number = number;
        return lists_addSpace(&spaces, &templ);
    }
    // Without a space the class goes into "RAM". The ranges are added unmerged, so neighbours such
    // as 0-0xFF and 0x100-0x1FF stay two nodes, which the repeat counts in option texts and the
    // exact-fit allocation test rely on. A class name already in the space returns the old class
    // with whatever ranges it still has.
    lists_class_t *cls(const char *name, const Ranges &ranges, lists_space_t *in = nullptr)
    {
        lists_class_t *c = lists_addClass(in ? in : space("RAM"), name, 2, 0, 0, 0);
        for (auto [lo, hi] : ranges)
            lists_addClassRangeUnmerged(c, LISTS_RANGES, lo, hi);
        return c;
    }
    // GoogleTest also runs this after a failed ASSERT, so an early return from a test still frees
    // the spaces.
    void TearDown() override { lists_freeSpaces(spaces); }
};

// Overlapping ranges join whatever the flag says: 2-25 laid over 0-3 and 20-30 gives 0-30 with
// merge 0 and 1 alike. The flag decides about ranges that merely touch: 4-10 after 0-3 becomes
// 0-10 with 1 and stays a second node with 0. The last two rows sit at 0xFFFFFFFF, where a
// neighbour test written as hi + 1 would wrap to 0.
TEST(ListsRange, Insert)
{
    struct {
        Ranges before;
        uint32_t lo, hi;
        int merge;
        Ranges after;
    } cases[] = {
        {{}, 5, 5, 0, {{5, 5}}},
        {{{0, 3}}, 5, 9, 0, {{0, 3}, {5, 9}}},
        {{{0, 3}}, 4, 10, 1, {{0, 10}}},
        {{{0, 3}}, 4, 10, 0, {{0, 3}, {4, 10}}},
        {{{0, 3}, {20, 30}}, 4, 19, 1, {{0, 19}, {20, 30}}},
        {{{0, 3}, {20, 30}}, 10, 19, 1, {{0, 3}, {10, 30}}},
        {{{0, 3}, {20, 30}}, 10, 19, 0, {{0, 3}, {10, 19}, {20, 30}}},
        {{{0, 3}, {20, 30}}, 2, 25, 0, {{0, 30}}},
        {{{0, 3}, {20, 30}}, 2, 25, 1, {{0, 30}}},
        {{{10, 20}}, 12, 15, 1, {{10, 20}}},
        {{{10, 20}, {30, 40}}, 0, 100, 0, {{0, 100}}},
        {{{10, 20}, {30, 40}}, 5, 35, 0, {{5, 40}}},
        {{{10, 20}}, 0, 5, 0, {{0, 5}, {10, 20}}},
        {{{10, 20}}, 0, 9, 1, {{0, 20}}},
        {{{0, 0xFFFFFFFE}}, 0xFFFFFFFF, 0xFFFFFFFF, 1, {{0, 0xFFFFFFFF}}},
        {{{0xFFFFFFFF, 0xFFFFFFFF}}, 0, 0xFFFFFFFE, 0, {{0, 0xFFFFFFFE}, {0xFFFFFFFF, 0xFFFFFFFF}}},
    };
    for (const auto &c : cases) {
        lists_range_t *list = make(c.before);
        // The address of the head is passed because an insert into an empty list has to set it.
        lists_addRange(&list, c.lo, c.hi, c.merge);
        EXPECT_EQ(ranges_of(list), c.after) << take_text(make(c.before)) << " + " << c.lo << "-" << c.hi
                                            << " merge " << c.merge;
        lists_freeRanges(list);
    }
}

TEST(ListsRange, ReversedBoundsAreFatal)
{
    // The text is not used, so one case with an empty text is enough. Number 1314 is also expected
    // for a zero repeat step and for a bad allocation mode, so it does not identify the bounds
    // check by itself.
    expect_fatal({{"", "1314"}}, [](const char *) {
        lists_range_t *list = nullptr;
        lists_addRange(&list, 9, 5, 0);
    });
}

TEST(ListsRange, PagedInsertCutsAtPageMultiples)
{
    lists_range_t *list = nullptr;
    // Cuts fall on absolute multiples of the page, not at steps from the low bound: the first
    // piece is only 0xF0-0xFF, then comes a full page, then the rest 0x200-0x210.
    lists_addRangePaged(&list, 0xF0, 0x210, 0x100, 0);
    EXPECT_EQ(ranges_of(list), (Ranges{{0xF0, 0xFF}, {0x100, 0x1FF}, {0x200, 0x210}}));
    lists_freeRanges(list);

    // With merging the pieces join again.
    list = nullptr;
    lists_addRangePaged(&list, 0xF0, 0x210, 0x100, 1);
    EXPECT_EQ(ranges_of(list), (Ranges{{0xF0, 0x210}}));
    lists_freeRanges(list);

    // The last page of the address space ends the walk.
    list = nullptr;
    // The address after 0xFFFFFFFF is 0 in 32 bits, so a walk that relied on the next start
    // exceeding the high bound would not stop here.
    lists_addRangePaged(&list, 0xFFFFFF00, 0xFFFFFFFF, 0x80, 0);
    EXPECT_EQ(ranges_of(list), (Ranges{{0xFFFFFF00, 0xFFFFFF7F}, {0xFFFFFF80, 0xFFFFFFFF}}));
    lists_freeRanges(list);

    list = nullptr;
    // Page size 0 means no cutting; the range goes in whole.
    lists_addRangePaged(&list, 0x10, 0x20, 0, 1);
    EXPECT_EQ(ranges_of(list), (Ranges{{0x10, 0x20}}));
    lists_freeRanges(list);
}

// An intersection keeps the cuts of its second operand: 0-511 with 0-255 and 256-511 gives two
// pieces, although they touch. A subtraction can split one range into several, as 0-100 less 10-20
// and 30-40 leaves three.
TEST(ListsRange, SubtractAndIntersect)
{
    struct {
        Ranges a, b, minus, both;
    } cases[] = {
        {{{0, 511}}, {{0, 255}, {256, 511}}, {}, {{0, 255}, {256, 511}}},
        {{{0, 1}}, {{0, 0}, {1, 2}}, {}, {{0, 0}, {1, 1}}},
        {{{0, 100}}, {{10, 20}, {30, 40}}, {{0, 9}, {21, 29}, {41, 100}}, {{10, 20}, {30, 40}}},
        {{{0, 9}, {20, 29}}, {{5, 24}}, {{0, 4}, {25, 29}}, {{5, 9}, {20, 24}}},
        {{{0, 0xFFFFFFFF}}, {{0xFFFFFFF0, 0xFFFFFFFF}}, {{0, 0xFFFFFFEF}}, {{0xFFFFFFF0, 0xFFFFFFFF}}},
        {{{5, 6}}, {{7, 9}}, {{5, 6}}, {}},
    };
    for (const auto &c : cases) {
        lists_range_t *a = make(c.a), *b = make(c.b);
        // Both calls build new lists and leave a and b as they were, so all four lists are freed
        // below.
        lists_range_t *minus = lists_subtractRanges(a, b), *both = lists_intersectRanges(a, b);
        EXPECT_EQ(ranges_of(minus), c.minus) << take_text(a) << " - " << take_text(b);
        EXPECT_EQ(ranges_of(both), c.both) << take_text(a) << " & " << take_text(b);
        lists_freeRanges(minus);
        lists_freeRanges(both);
        lists_freeRanges(a);
        lists_freeRanges(b);
    }

    lists_range_t *a = make({{1, 2}});
    // Subtracting nothing still gives a new list rather than a itself; both are freed at the end,
    // which would be a double free if they were the same.
    lists_range_t *copy = lists_subtractRanges(a, nullptr);
    EXPECT_EQ(ranges_of(copy), ranges_of(a));
    EXPECT_NE(copy, a);
    EXPECT_EQ(lists_subtractRanges(nullptr, a), nullptr);
    EXPECT_EQ(lists_intersectRanges(a, nullptr), nullptr);
    lists_freeRanges(copy);
    lists_freeRanges(a);
}

TEST(ListsRange, SizeContainsAndSymbols)
{
    // Both bounds count: 0-9 is 10 addresses and 20-20 is 1. The call also frees the list, so the
    // temporary needs no variable.
    EXPECT_EQ(lists_sizeAndFreeRanges(make({{0, 9}, {20, 20}})), 11u);
    // The whole address space wraps to 0.
    EXPECT_EQ(lists_sizeAndFreeRanges(make({{0, 0xFFFFFFFF}})), 0u);

    lists_range_t *list = make({{0x10, 0x1F}, {0x40, 0x4F}});
    EXPECT_TRUE(lists_rangeContains(list, 0x1F));
    EXPECT_FALSE(lists_rangeContains(list, 0x20));

    testing::internal::CaptureStdout();
    // The L symbol is the first address and the H symbol is one past the last: 0x10-0x1F gives 16
    // and 32. The digit at the end counts the ranges from 0.
    lists_emitRangeSymbols(list, "RAM");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\tGLOBAL\t__LRAM0\n__LRAM0\tEQU\t16\n\tGLOBAL\t__HRAM0\n__HRAM0\tEQU\t32\n"
              "\tGLOBAL\t__LRAM1\n__LRAM1\tEQU\t64\n\tGLOBAL\t__HRAM1\n__HRAM1\tEQU\t80\n");
    lists_freeRanges(list);
}

TEST_F(Lists, ClassOptionText)
{
    struct {
        // Used ranges are taken out before the text is written: 0-0xFF with 0-0x7F used leaves
        // 080h-0FFh, and a class with nothing left gives an empty text. Touching ranges of equal
        // length fold into one item with a count, so three of 0x100 become x3, while 0x100-0x17F
        // is shorter and gets its own item.
        Ranges ranges, used;
        // The overrun appears as a middle number, lo + overrun - 1: 0x80 on 0-0xFF prints 07Fh,
        // and 8 on 0x10-0x1F prints 017h. The load is printed with the low bound added: 0x200 for
        // 0x10-0x1F prints 0210h.
        uint32_t overrun, load;
        const char *text;
    } cases[] = {
        {{{0, 0xFF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x400, 0x4FF}}, {}, 0, 0,
         "-ACODE=00h-0FFhx3,0400h-04FFh"},
        {{{0, 0xFF}, {0x100, 0x17F}}, {}, 0, 0, "-ACODE=00h-0FFh,0100h-017Fh"},
        {{{0, 0xFF}}, {}, 0x80, 0, "-ACODE=00h-07Fh-0FFh"},
        {{{0x10, 0x1F}}, {}, 0, 0x200, "-ACODE=010h-01Fh/0210h"},
        {{{0, 0xF}, {0x10, 0x1F}}, {}, 0, 0x100, "-ACODE=00h-0Fh/0100hx2"},
        // An overrun keeps equal neighbours apart.
        {{{0, 0xF}, {0x10, 0x1F}}, {}, 0x8, 0, "-ACODE=00h-07h-0Fh,010h-017h-01Fh"},
        {{{0, 0xFF}}, {{0, 0x7F}}, 0, 0, "-ACODE=080h-0FFh"},
        {{{0, 0xFF}}, {{0, 0xFF}}, 0, 0, ""},
        {{}, {}, 0, 0, ""},
    };
    for (const auto &c : cases) {
        // The same class comes back on each pass, because its name and space already exist. That
        // is why its ranges are cleared at the end of the loop body.
        lists_class_t *k = cls("CODE", c.ranges);
        for (auto [lo, hi] : c.used)
            lists_addClassRange(k, LISTS_USED, lo, hi, 0);
        k->overrun = c.overrun;
        k->load = c.load;
        EXPECT_STREQ(lists_classOptionText(k, "-A", "CODE"), c.text);
        lists_clearClassRanges(k);
    }
}

TEST_F(Lists, ClassSpecRoundTripsThroughOptionText)
{
    lists_class_t *k = cls("CODE", {});
    EXPECT_TRUE(lists_parseClassSpec(k, "CODE=0-0FFhx3,400h-4FFh"));
    EXPECT_EQ(ranges_of(k->ranges), (Ranges{{0, 0xFF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x400, 0x4FF}}));
    // The text is not the input letter for letter: 0 comes back as 00h and 400h as 0400h. What
    // survives is the set of ranges and the folding into x3.
    EXPECT_STREQ(lists_classOptionText(k, "-A", "CODE"), "-ACODE=00h-0FFhx3,0400h-04FFh");
}

// A count lays copies end to end, so 10h-1Fhx4 starts them at 0x10, 0x20, 0x30 and 0x40. The star
// means the same as x, and a count of 0 succeeds without adding a range.
TEST_F(Lists, ClassSpecs)
{
    struct {
        const char *text;
        Ranges ranges;
        uint32_t overrun, load;
    } cases[] = {
        {"CODE=0-FFh", {{0, 0xFF}}, 0, 0},
        {"CODE=10h-1Fhx4/200h", {{0x10, 0x1F}, {0x20, 0x2F}, {0x30, 0x3F}, {0x40, 0x4F}}, 0, 0x200},
        {"CODE=0-0FFh-7Fh", {{0, 0xFF}}, 0x7F, 0},
        // The last item decides the overrun.
        {"CODE=0-0Fh-8,20h-2Fh", {{0, 0xF}, {0x20, 0x2F}}, 0, 0},
        {"CODE=0-9*2,0x100-0x1FF", {{0, 9}, {10, 19}, {0x100, 0x1FF}}, 0, 0},
        {"CODE=0-9x0", {}, 0, 0},
        {"CODE=0FFFFFF00h-0FFFFFFFFh", {{0xFFFFFF00, 0xFFFFFFFF}}, 0, 0},
    };
    for (const auto &c : cases) {
        lists_class_t *k = cls("CODE", {});
        EXPECT_TRUE(lists_parseClassSpec(k, c.text)) << c.text;
        EXPECT_EQ(ranges_of(k->ranges), c.ranges) << c.text;
        EXPECT_EQ(k->overrun, c.overrun) << c.text;
        EXPECT_EQ(k->load, c.load) << c.text;
        lists_clearClassRanges(k);
        // Clearing the ranges is not relied on to reset these two fields, and the same class is
        // reused, so a value such as 0x200 must not reach the next case.
        k->overrun = k->load = 0;
    }
}

// The number tells how far parsing got: 442 for a missing = or item, 443 for the low bound, 444
// for the dash, 445 for the high bound, 446 for the overrun, 447 for the load, 448 for the count
// and 449 for text left over at the end.
TEST(ListsDeath, MalformedClassSpecsAreFatal)
{
    // Some rows fail for less obvious reasons. FF without a suffix is read as decimal and is no
    // number. A second copy of 0FFFFFF00h-0FFFFFFFFh would start beyond the address space. A load
    // ends the spec, so the comma after /2h counts as leftover text.
    expect_fatal({
        {"CODE", "442"},
        {"CODE=", "442"},
        {"CODE=0-1h,", "442"},
        {"CODE=g-1", "443"},
        {"CODE=0+1", "444"},
        {"CODE=0-FF", "445"},
        {"CODE=10h-1", "445"},
        {"CODE=0-100000000h", "445"},
        {"CODE=0-1h-zz", "446"},
        {"CODE=0-1h/zz", "447"},
        {"CODE=0-1hxq", "448"},
        {"CODE=0-1hx99999999999", "448"},
        {"CODE=0FFFFFF00h-0FFFFFFFFhx2", "448"},
        {"CODE=0-0hx100000", "448"},
        {"CODE=0-1h;", "449"},
        {"CODE=0-1h/2h,3", "449"},
    }, [](const char *text) { lists_parseClassSpec(lone_class(), text); });
}

// The base comes from the suffix (h, o or q, d) or from a 0x prefix, and is decimal otherwise.
// Digits must suit it, so 18o and 1Fd fail, while the D of 0x1D is a digit and not a suffix.
// Values above 0xFFFFFFFF are refused rather than wrapped.
TEST(ListsNumber, Parse)
{
    struct {
        const char *text;
        int result;
        uint32_t value;
        const char *rest;
    } cases[] = {
        {"10", 0, 10, ""},
        {"10h", 0, 16, ""},
        {"10H-", 0, 16, "-"},
        {"0x10", 0, 16, ""},
        {"0XfF,", 0, 255, ","},
        {"17o", 0, 15, ""},
        {"17Q", 0, 15, ""},
        {"10d", 0, 10, ""},
        {"0x1D", 0, 0x1D, ""},
        {"0FFFFFFFFh", 0, 0xFFFFFFFF, ""},
        {"4294967295", 0, 0xFFFFFFFF, ""},
        // "0x" without a digit after it is the number 0.
        {"0x", 0, 0, "x"},
        {"18o", 1, 0, nullptr},
        {"FF", 1, 0, nullptr},
        {"1Fd", 1, 0, nullptr},
        {"d", 1, 0, nullptr},
        {"", 1, 0, nullptr},
        {"-1", 1, 0, nullptr},
        {"4294967296", 1, 0, nullptr},
        {"100000000h", 1, 0, nullptr},
    };
    for (const auto &c : cases) {
        const char *p = c.text;
        uint32_t v = 0;
        EXPECT_EQ(lists_parseNumber(&p, &v), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_STREQ(p, c.rest) << c.text;
        } else {
            // This compares pointers, not text: a failed parse must leave the caller's position
            // where it was.
            EXPECT_EQ(p, c.text) << c.text;
        }
    }
}

TEST_F(Lists, SpaceSpecs)
{
    // The first two specs name the same space, so both classes must land in one PROGRAM entry. A
    // blank or a comma may follow the space number.
    EXPECT_TRUE(lists_parseSpaceSpec("1 PROGRAM:1F@CODE=0-7FFFh", &spaces));
    EXPECT_TRUE(lists_parseSpaceSpec("1 PROGRAM:2@CONST=8000h-0FFFFh", &spaces));
    EXPECT_TRUE(lists_parseSpaceSpec("12,DATA:0@RAM=0-5FFh", &spaces));
    ASSERT_NE(spaces, nullptr);
    EXPECT_STREQ(spaces->name, "PROGRAM");
    EXPECT_EQ(spaces->number, 1u);
    EXPECT_EQ(spaces->kind, 2u);
    lists_class_t *code = lists_findClass(spaces, "CODE");
    ASSERT_NE(code, nullptr);
    // The class number is hexadecimal without any suffix, so 1F is 0x1F, while the space number 12
    // is read as decimal.
    EXPECT_EQ(code->number, 0x1Fu);
    EXPECT_EQ(code->kind, 2u);
    EXPECT_EQ(ranges_of(code->ranges), (Ranges{{0, 0x7FFF}}));
    EXPECT_NE(lists_findClass(spaces, "CONST"), nullptr);
    lists_space_t *data = lists_findSpace(spaces, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->number, 12u);
    // RAM is the only class of DATA, so it must be the head of that space's class list.
    EXPECT_EQ(lists_findClassInSpaces(spaces, "RAM"), data->classes);
}

TEST(ListsDeath, MalformedSpaceSpecsAreFatal)
{
    // Faults in front of the class spec give 449. From the class name on, the numbers are those of
    // a class spec on its own: 442 for a missing = and 445 for a bad high bound.
    expect_fatal({
        {"1", "449"},
        {"1 PROGRAM@CODE=0-1", "449"},
        {"1 PROGRAM:1F=0-1", "449"},
        {"1 PROGRAM:1G@CODE=0-1", "449"},
        {"1 PROGRAM:100000000@CODE=0-1", "449"},
        {"99999999999 PROGRAM:1@CODE=0-1", "449"},
        {"1 PROGRAM:1@CODE", "442"},
        {"1 PROGRAM:1@CODE=0-FF", "445"},
    }, [](const char *text) {
        lists_space_t *spaces = nullptr;
        lists_parseSpaceSpec(text, &spaces);
    });
}

TEST_F(Lists, RepeatedRanges)
{
    lists_class_t *k = cls("BANKS", {{0, 0x3FF}});
    // The class top is 0x3FF, so copies start at 0, 0x100, 0x200 and 0x300; the next start, 0x400,
    // is beyond it.
    lists_addRepeatedRange(k, LISTS_USED, 0, 0xF, 0x100);
    EXPECT_EQ(ranges_of(k->used), (Ranges{{0, 0xF}, {0x100, 0x10F}, {0x200, 0x20F}, {0x300, 0x30F}}));

    // Copies are cut at multiples of the step.
    lists_class_t *cut = cls("CUT", {{0, 0x2FF}});
    // Copies start at 0xF0, 0x1F0 and 0x2F0, and each is split where it crosses a multiple of
    // 0x100. Only the start is held against the top of 0x2FF, so the last copy runs on to 0x30F.
    lists_addRepeatedRange(cut, LISTS_USED, 0xF0, 0x10F, 0x100);
    EXPECT_EQ(ranges_of(cut->used), (Ranges{{0xF0, 0xFF},
                                            {0x100, 0x10F},
                                            {0x1F0, 0x1FF},
                                            {0x200, 0x20F},
                                            {0x2F0, 0x2FF},
                                            {0x300, 0x30F}}));

    // Overlapping copies keep the list sorted and disjoint.
    lists_class_t *o = cls("OVER", {{0, 20}});
    // Copies of 10 addresses start at 0, 4, 8, 12 and 16; a start of 20 equals the top and is left
    // out. The last one ends at 16 + 9 = 25, which gives the short final piece 24-25.
    lists_addRepeatedRange(o, LISTS_USED, 0, 9, 4);
    EXPECT_TRUE(well_formed(o->used));
    EXPECT_EQ(ranges_of(o->used), (Ranges{{0, 3}, {4, 7}, {8, 11}, {12, 15}, {16, 19}, {20, 23}, {24, 25}}));

    // Nothing at or above the top, nothing without ranges.
    lists_class_t *e = cls("EMPTY", {});
    lists_addRepeatedRange(e, LISTS_USED, 0, 1, 2);
    lists_addRepeatedRange(k, LISTS_RESERVED, 0x3FF, 0x400, 2);
    EXPECT_EQ(e->used, nullptr);
    EXPECT_EQ(k->reserved, nullptr);
}

TEST(ListsDeath, RepeatStepZeroIsFatal)
{
    expect_fatal({{"", "1314"}}, [](const char *) {
        lists_class_t *k = lone_class();
        // Without a range the repeat call adds nothing, as for the empty class above, so the class
        // needs one for the step of 0 to be what is tested.
        lists_addClassRange(k, LISTS_RANGES, 0, 0xFF, 0);
        lists_addRepeatedRange(k, LISTS_USED, 0, 1, 0);
    });
}

TEST_F(Lists, ClassRangeListsAndPaging)
{
    lists_class_t *k = cls("C", {});
    // With page 0 touching ranges merge, unlike those added by cls(). A page size, as in the used
    // range below, cuts the range and leaves the pieces apart.
    lists_addClassRange(k, LISTS_RANGES, 0, 0xF, 0);
    lists_addClassRange(k, LISTS_RANGES, 0x10, 0x1F, 0);
    EXPECT_EQ(ranges_of(k->ranges), (Ranges{{0, 0x1F}}));
    lists_addClassRange(k, LISTS_USED, 0x8, 0x17, 0x10);
    EXPECT_EQ(ranges_of(k->used), (Ranges{{0x8, 0xF}, {0x10, 0x17}}));
    // A bad list kind adds nothing.
    lists_addClassRange(k, 7, 0, 1, 0);
    EXPECT_EQ(ranges_of(k->reserved), Ranges{});
}

TEST_F(Lists, FreeSpaceQueries)
{
    lists_class_t *k = cls("C", {{0, 0xFF}, {0x200, 0x2FF}});
    lists_addClassRange(k, LISTS_USED, 0, 0x7F, 0);
    lists_addClassRange(k, LISTS_USED, 0x280, 0x2FF, 0);
    // Free are 0x80-0xFF and 0x200-0x27F, 0x80 addresses each. The class top ignores use and stays
    // 0x2FF, whereas the free top and bottom are the outer ends of these two blocks.
    EXPECT_EQ(lists_classFreeSize(k), 0x100u);
    EXPECT_EQ(lists_classTop(k), 0x2FFu);
    EXPECT_EQ(lists_classFreeTop(k), 0x27Fu);
    EXPECT_EQ(lists_classFreeBottom(k), 0x80u);
    // Single ranges on the stack, not to be passed to lists_freeRanges. The second one spans the
    // gap 0x100-0x1FF, which belongs to no range of the class.
    lists_range_t probe = {0x80, 0xFF, nullptr}, across = {0xF0, 0x200, nullptr};
    EXPECT_TRUE(lists_rangeIsFree(&probe, k));
    EXPECT_FALSE(lists_rangeIsFree(&across, k));
    // Containing looks at the ranges only: 0x10 is used and still counts as inside.
    EXPECT_TRUE(lists_classContains(0x10, k));
    EXPECT_FALSE(lists_classContains(0x100, k));

    lists_space_t *rom = space("ROM", 2);
    cls("R", {{0x1000, 0x1FFF}}, rom);
    EXPECT_TRUE(lists_spaceContains(0x1000, rom));
    EXPECT_TRUE(lists_spacesContain(0x1000, spaces, 2));
    EXPECT_FALSE(lists_spacesContain(0x1000, spaces, 1));
    // 0xFFFFFFFF as the number matches spaces of any number; 0x10 is found in RAM, whose number is
    // 1.
    EXPECT_TRUE(lists_spacesContain(0x10, spaces, 0xFFFFFFFF));
    EXPECT_EQ(lists_spaceFreeSize(rom), 0x1000u);

    lists_class_t *full = cls("F", {{0, 1}}, rom);
    lists_addClassRange(full, LISTS_USED, 0, 1, 0);
    // With nothing free the results are 0 for the top and 0xFFFFFFFF for the bottom, a reversed
    // pair. A top of 0 alone could also mean that address 0 is free.
    EXPECT_EQ(lists_classFreeTop(full), 0u);
    EXPECT_EQ(lists_classFreeBottom(full), 0xFFFFFFFFu);
}

TEST_F(Lists, AllocationPrefersExactFit)
{
    lists_space_t *ram = space("RAM");
    lists_class_t *a = cls("A", {{0, 0xFF}, {0x100, 0x10F}}, ram);
    lists_class_t *b = cls("B", {{0, 0x10F}}, ram);

    // The second range is exactly 0x10 long and wins over the lower but larger 0-0xFF. In class B
    // the same addresses are only part of a bigger range, yet they are marked there too.
    EXPECT_EQ(taken(lists_allocBlock(ram, a, 0x10, LISTS_ALLOC_USE)), (Ranges{{0x100, 0x10F}}));
    // Marked in every class of the space.
    EXPECT_EQ(ranges_of(b->used), (Ranges{{0x100, 0x10F}}));

    // No exact fit is left, so the block is cut from the low end of 0-0xFF. The End variant cuts
    // from the high end instead: 0xFF - 0x10 + 1 = 0xF0.
    EXPECT_EQ(taken(lists_allocBlock(ram, a, 0x10, LISTS_ALLOC_USE)), (Ranges{{0, 0xF}}));
    EXPECT_EQ(taken(lists_allocBlockEnd(ram, a, 0x10, LISTS_ALLOC_RESERVE, 1)), (Ranges{{0xF0, 0xFF}}));
    EXPECT_EQ(ranges_of(a->reserved), (Ranges{{0xF0, 0xFF}}));

    // A query marks nothing and hands back the whole free block.
    EXPECT_EQ(taken(lists_allocBlock(ram, a, 4, LISTS_ALLOC_QUERY)), (Ranges{{0x10, 0xEF}}));
    EXPECT_EQ(lists_allocBlock(ram, a, 0x1000, LISTS_ALLOC_USE), nullptr);

    // This result is only looked at and not freed, unlike that of lists_smallestFreeBlock below,
    // which goes through taken().
    const lists_range_t *largest = lists_largestFreeBlock(a);
    EXPECT_EQ(largest->lo, 0x10u);
    EXPECT_EQ(largest->hi, 0xEFu);

    // Reserved ranges become used in each class and merge with their neighbours: 0xF0-0xFF joins
    // 0x100-0x10F.
    lists_commitReserved(ram);
    EXPECT_EQ(a->reserved, nullptr);
    EXPECT_EQ(ranges_of(a->used), (Ranges{{0, 0xF}, {0xF0, 0x10F}}));
    EXPECT_EQ(ranges_of(b->used), (Ranges{{0, 0xF}, {0xF0, 0x10F}}));

    lists_class_t *c = cls("C", {{0, 3}, {0x10, 0x11}, {0x20, 0x21}}, ram);
    // 0x10-0x11 and 0x20-0x21 are equally small; the first one is returned.
    EXPECT_EQ(taken(lists_smallestFreeBlock(c)), (Ranges{{0x10, 0x11}}));

    lists_class_t *none = cls("N", {}, ram);
    // A class without ranges reports the whole address space as its largest block, but null as its
    // smallest.
    EXPECT_EQ(lists_largestFreeBlock(none)->lo, 0u);
    EXPECT_EQ(lists_largestFreeBlock(none)->hi, 0xFFFFFFFFu);
    EXPECT_EQ(lists_smallestFreeBlock(none), nullptr);
}

TEST(ListsDeath, BadAllocationModeIsFatal)
{
    expect_fatal({{"", "1314"}}, [](const char *) {
        lists_class_t *k = lone_class();
        lists_addClassRange(k, LISTS_RANGES, 0, 0xFF, 0);
        // One address fits easily into 0-0xFF, so only the mode 4 can be what ends the program.
        lists_allocBlock(k->space, k, 1, 4);
    });
}

TEST_F(Lists, ClassesAndSpaces)
{
    lists_space_t *ram = space("RAM");
    lists_class_t *a = cls("A", {}, ram), *b = cls("B", {}, ram), *c = cls("C", {}, ram);
    // An existing name returns the old class and ignores the other arguments: the kind stays 2 and
    // does not become 9.
    EXPECT_EQ(lists_addClass(ram, "B", 9, 9, 9, 9), b);
    EXPECT_EQ(b->kind, 2u);
    EXPECT_EQ(a->space, ram);

    lists_unlinkClass(ram, b);
    EXPECT_EQ(ram->classes, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, nullptr);
    // Once unlinked, b is out of reach of TearDown, so the test has to free it.
    free(b);

    vec_t *found = vec_new();
    cls("BANK0", {}, ram);
    cls("BANK1", {}, space("RAM2"));
    // Matches by the start of the name across all spaces, in list order. The vector merely points
    // at the classes, which stay owned by their spaces.
    lists_collectClasses(spaces, "BANK", found);
    ASSERT_EQ(vec_size(found), 2u);
    EXPECT_STREQ(static_cast<lists_class_t *>(vec_elementAt(found, 1))->name, "BANK1");
    vec_free(found);

    // Spaces match by name exactly when added, ignoring case when found.
    EXPECT_EQ(space("RAM"), ram);
    lists_space_t *lower = space("ram");
    EXPECT_NE(lower, ram);
    // Both "RAM" and "ram" match when case is ignored; the one earlier in the list is returned.
    EXPECT_EQ(lists_findSpace(spaces, "ram"), ram);
    lists_removeSpace(&spaces, lower);
    EXPECT_EQ(ram->next, lists_findSpace(spaces, "ram2"));
    EXPECT_EQ(ram->next->next, nullptr);

    lists_space_t *copy = lists_copySpaces(spaces);
    // Adding a range to the copy must not show up in the original, so the classes are copied too,
    // and each copied class has to point at its new space.
    lists_addClassRange(lists_findClass(copy, "A"), LISTS_RANGES, 0, 1, 0);
    EXPECT_EQ(a->ranges, nullptr);
    EXPECT_EQ(lists_findClass(copy, "A")->space, copy);
    lists_freeSpaces(copy);

    lists_space_t *ram2 = lists_findSpace(spaces, "RAM2");
    lists_clearSpace(ram2);
    EXPECT_EQ(ram2->classes, nullptr);
    EXPECT_EQ(ram2->cleared, 1u);
    // Allocated on the heap because it joins the list that TearDown frees. calloc leaves its class
    // list and next pointer null.
    lists_space_t *fresh = static_cast<lists_space_t *>(calloc(1, sizeof *fresh));
    fresh->name = "NEW";
    lists_replaceSpace(&spaces, ram2, fresh);
    EXPECT_EQ(ram->next, fresh);
    EXPECT_EQ(lists_findSpace(spaces, "RAM2"), nullptr);
}

TEST_F(Lists, IntersectAndAdjustClassRanges)
{
    lists_class_t *a = cls("A", {{0, 0xFF}});
    lists_class_t *b = cls("B", {{0x80, 0x17F}});
    lists_addClassRange(b, LISTS_USED, 0x80, 0x8F, 0);
    // The ranges of a shrink to the common part 0x80-0xFF. The used range of b ends up in a, and b
    // is left without one.
    EXPECT_EQ(lists_intersectClassRanges(a, b, 1), a);
    EXPECT_EQ(ranges_of(a->ranges), (Ranges{{0x80, 0xFF}}));
    EXPECT_EQ(ranges_of(a->used), (Ranges{{0x80, 0x8F}}));
    EXPECT_EQ(b->used, nullptr);
    lists_class_t *empty = cls("E", {});
    EXPECT_EQ(lists_intersectClassRanges(a, empty, 0), nullptr);

    lists_range_t *r = lists_adjustRange(a, 0x80, 0x90, 0);
    ASSERT_NE(r, nullptr);
    // The high bound is 0x80 + 0x90 - 1 = 0x10F when the last argument is 0. Below, a last
    // argument of 0x9F gives 0x9F instead of 0x90 + 0x90 - 1 = 0x11F, and a length of 0 gives no
    // range.
    EXPECT_EQ(r->hi, 0x10Fu);
    EXPECT_EQ(lists_adjustRange(a, 0x90, 0x90, 0x9F)->hi, 0x9Fu);
    EXPECT_EQ(lists_adjustRange(a, 0x80, 0, 0), nullptr);
}

TEST_F(Lists, Psects)
{
    lists_class_t *k = cls("CODE", {});
    lists_addPsect(k, "text", 0, "Program and library code", 0x100, 0x100, 0x20);
    lists_addPsect(k, "bss", 1, "Uninitialised data", 0, 0, 0);
    lists_addPsect(k, "text12", 0, nullptr, 0x200, 0x200, 4);
    lists_addPsect(k, "bss_1", 0, nullptr, 0, 0, 2);
    // Same name, both lengths set: a second psect right after the first.
    lists_addPsect(k, "text", 0, nullptr, 0x300, 0x300, 8);
    // Same name, no length: the first is updated.
    lists_addPsect(k, "bss", 3, "Zeroed data", 0x50, 0x50, 0);

    std::vector<std::string> names;
    for (lists_psect_t *p = k->psects; p; p = p->next)
        names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"text", "text", "bss", "text12", "bss_1"}));

    lists_psect_t *text12 = lists_findPsect(k, "text12");
    ASSERT_NE(text12, nullptr);
    // text12 was added without a description and shows that of text, as does the second text.
    // bss_1 gets none from bss.
    EXPECT_STREQ(text12->description, "Program and library code");
    EXPECT_EQ(lists_lookupPsect(k, "bss_1")->description, nullptr);
    EXPECT_STREQ(k->psects->next->description, "Program and library code");
    lists_psect_t *bss = lists_lookupPsect(k, "bss");
    // The second call for bss changed only the description; its kind 3 and address 0x50 did not
    // replace the 1 and 0 of the first call.
    EXPECT_EQ(bss->kind, 1u);
    EXPECT_STREQ(bss->description, "Zeroed data");
    EXPECT_EQ(bss->link, 0u);
    EXPECT_EQ(lists_lookupPsect(nullptr, "bss"), nullptr);
    // No psect is called bss_77, so the kind comes from bss, whose name it starts with. A name
    // that matches nothing gives 0.
    EXPECT_EQ(lists_psectKindByPrefix(k, "bss_77"), 1u);
    EXPECT_EQ(lists_psectKindByPrefix(k, "data"), 0u);

    // Shortest first: 0 for bss, 2 for bss_1, 4 for text12, then the two text entries of 8 and
    // 0x20.
    lists_sortPsects(k, LISTS_SORT_LENGTH);
    names.clear();
    for (lists_psect_t *p = k->psects; p; p = p->next)
        names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"bss", "bss_1", "text12", "text", "text"}));
}

TEST_F(Lists, PsectUsageSubtractsOverlaps)
{
    // The entry with a null name ends the table.
    static const lists_kindname_t kinds[] = {{"unit", 0}, {"bit", 1}, {"byte", 2}, {nullptr, 0}};
    lists_class_t *k = cls("DATA", {});
    EXPECT_EQ(lists_psectUsage(k, kinds), 0u);
    lists_addPsect(k, "b", 2, nullptr, 0x18, 0, 0x10);
    lists_addPsect(k, "a", 2, nullptr, 0x10, 0, 0x10);
    lists_addPsect(k, "z", 1, nullptr, 0x40, 0, 0);
    lists_addPsect(k, "c", 2, nullptr, 0x40, 0, 4);
    // a 10-1F and b 18-27 overlap by 8.
    EXPECT_EQ(lists_psectUsage(k, kinds), 0x10u + 0x10u - 8u + 4u);
    // b was added before a, so a in front shows that the usage call also reorders the list by
    // address.
    EXPECT_STREQ(k->psects->name, "a");
}

TEST(ListsText, FlagsUnitsAndPercent)
{
    // The letters w, x, s and f stand for bits 0 to 3, so 5 is "ws". Bits without a letter print
    // nothing, and other letters are skipped when reading: "rwx" is 1 + 2 and "fake" is 8.
    EXPECT_STREQ(lists_psectFlagsToString(0xF), "wxsf");
    EXPECT_STREQ(lists_psectFlagsToString(0x10), "");
    EXPECT_STREQ(lists_psectFlagsToString(0), "");
    EXPECT_STREQ(lists_psectFlagsToString(0x5), "ws");
    EXPECT_EQ(lists_psectFlagsFromString("rwx"), 3u);
    EXPECT_EQ(lists_psectFlagsFromString("fake"), 8u);
    EXPECT_EQ(lists_psectFlagsFromString(""), 0u);

    // Conversion to a larger unit rounds up: 3 bytes need 2 words and 9 bits need 2 bytes. For
    // 0xFFFFFFFF bytes, adding 1 before halving would wrap to 0 in 32 bits. An unknown unit, or
    // the same one twice, leaves the value alone.
    struct {
        uint32_t value, from, to, result;
    } units[] = {
        {3, LISTS_UNIT_BYTES, LISTS_UNIT_WORDS, 2},
        {9, LISTS_UNIT_BITS, LISTS_UNIT_BYTES, 2},
        {17, LISTS_UNIT_BITS, LISTS_UNIT_WORDS, 2},
        {3, LISTS_UNIT_BYTES, LISTS_UNIT_BITS, 24},
        {3, LISTS_UNIT_WORDS, LISTS_UNIT_BITS, 48},
        {3, LISTS_UNIT_WORDS, LISTS_UNIT_BYTES, 6},
        {0xFFFFFFFF, LISTS_UNIT_BYTES, LISTS_UNIT_WORDS, 0x80000000},
        {7, LISTS_UNIT_NONE, LISTS_UNIT_BITS, 7},
        {7, LISTS_UNIT_WORDS, LISTS_UNIT_WORDS, 7},
        {7, 9, LISTS_UNIT_BITS, 7},
    };
    for (const auto &u : units)
        EXPECT_EQ(lists_convertUnits(u.value, u.from, u.to), u.result) << u.value << " " << u.from << "->" << u.to;

    EXPECT_DOUBLE_EQ(lists_percent(1, 4), 25.0);
    // A total of 0 gives 0 rather than a division by zero.
    EXPECT_DOUBLE_EQ(lists_percent(1, 0), 0.0);
}

} // namespace
