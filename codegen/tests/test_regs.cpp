// Register numbers, sets, class selection, temporaries and pragma lists.
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "regs.h"
#include "trees.h"

namespace {

// Checks the register tables and the functions that pick registers from them. A number can stand
// for a single register, a group such as a pair, a class from CLBASE on, or a temporary; sets hold
// single registers and temporaries, and the selectors turn a set and a class into one number, with
// 0 for none. The tables and the record of used temporaries are shared globals that tests edit, so
// the fixture calls regReset on both sides of each test.
class RegsTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        regReset();
    }
    void TearDown() override
    {
        regReset();
        CodegenTest::TearDown();
    }
};

// Walks the numbers upwards, so expected lists must be in ascending order whatever order the
// registers were added in.
std::vector<uint32_t> members(const regset_t *set)
{
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < BITSET_N; r++)
        if (bitset_contains(set, r))
            out.push_back(r);
    return out;
}

// bitset_add gets the address of the pointer and may change it, so s is returned after the last
// addition. The set is not interned.
regset_t *setOf(std::initializer_list<uint32_t> regs)
{
    regset_t *s = bitset_new();
    for (uint32_t r : regs)
        bitset_add(&s, r);
    return s;
}

TEST_F(RegsTest, TableRowsNumbersNamesAndMasks)
{
    struct Row {
        uint32_t r;
        const char *name;
        // Register r is bit r - 1: 16 gives 0x8000. A group is the union of its members, so
        // status, 0x0c00, is registers 11 and 12.
        uint64_t mask;
        uint32_t size, cost;
    };
    const Row rows[] = {
        {1, "wreg", 0x1, 0, 1},         {7, "fsr1h", 0x40, 0, 1},
        {11, "status,2", 0x400, 0, 0},  {16, "btemp", 0x8000, 0, 2},
        {28, "btemp+12", 0x8000000, 0, 2}, {29, "btemp+13", 0x10000000, 0, 1},
        {48, "tosl", 0x800000000000, 0, 1}, {57, "cstack", 0x100000000000000, 0, 128},
        {58, "status", 0x0c00, 2, 0},   {61, "fsr1", 0x60, 2, 2},
        {63, "tblptr", 0xe000000000000, 3, 9}, {73, "wtemp8", 0x30000, 2, 4},
        {80, "ttemp7", 0x3800000, 3, 6}, {85, "lltemp1", 0x7f800000, 8, 13},
        {89, "structreg", 0x1000000000019, 3, 131}, {91, "btemp&0ffh,0", 0x8000, 1, 2},
        {92, "allreg", 0x16fffffffffffff, 45, 196},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.r);
        EXPECT_STREQ(regName(row.r), row.name);
        EXPECT_EQ(regMaskOf(row.r), row.mask);
        EXPECT_EQ(regSizes[row.r], row.size);
        EXPECT_EQ(regCosts[row.r], row.cost);
    }
    // Indexed from CLBASE. Entry 6 belongs to class 100: 0x19e has bits 1 to 4, 7 and 8, hence
    // registers 2 to 5, 8 and 9.
    const uint64_t classMasks[REG_NCLASSES] = {0x7ff8000, 0x7ff8000, 0x7fe0000, 0x7ff8000, 0x7ff8000,
                                               0x7fffffff8000, 0x19e, 0x3bb8000, 0x3838000, 0x1818000};
    for (uint32_t c = 0; c < REG_NCLASSES; c++)
        EXPECT_EQ(regMaskOf(CLBASE + c), classMasks[c]) << CLBASE + c;
}

TEST_F(RegsTest, SetsOfPairsClassesAndAllreg)
{
    EXPECT_EQ(members(regSetOf(59)), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(members(regSetOf(89)), (std::vector<uint32_t>{1, 4, 5, 49}));
    EXPECT_EQ(members(regSetOf(100)), (std::vector<uint32_t>{2, 3, 4, 5, 8, 9}));
    EXPECT_TRUE(bitset_isEmpty(regSetOf(0)));
    EXPECT_TRUE(bitset_isEmpty(regSetOf(93)));
    EXPECT_EQ(members(regSetOf(107)), (std::vector<uint32_t>{107}));
    std::vector<uint32_t> all;
    // 53 and 56 are the two gaps in the allreg mask, whose bits 52 and 55 are clear.
    for (uint32_t r = 1; r <= REG_NSIMPLE; r++)
        if (r != 53 && r != 56)
            all.push_back(r);
    EXPECT_EQ(members(regSetOf(REG_ALLREG)), all);
    // One set per number and per mask.
    EXPECT_EQ(regSetOf(59), regSetOf(59));
    // The pointers are compared, not the contents: mask 0x6 is registers 2 and 3, the same set as
    // number 59.
    EXPECT_EQ(regSetFromMask(0x6), regSetOf(59));
    EXPECT_TRUE(regOverlaps(regSetOf(60), 89));
    EXPECT_FALSE(regOverlaps(regSetOf(59), 89));
}

TEST_F(RegsTest, InternAndExpand)
{
    regset_t *a = setOf({1, 2});
    regset_t *b = setOf({2, 1});
    EXPECT_NE(a, b);
    EXPECT_EQ(regSetIntern(a), regSetIntern(b));
    EXPECT_EQ(regSetIntern(nullptr), nullptr);
    regset_t *s = nullptr;
    regSetAddExpanded(&s, 88); // w_stat: wreg and the status pair
    // A temporary's number goes in as it is, while 88 was replaced by its members 1, 11 and 12.
    regSetAddExpanded(&s, 105);
    EXPECT_EQ(members(s), (std::vector<uint32_t>{1, 11, 12, 105}));
}

TEST_F(RegsTest, SelectFromClasses)
{
    // Equal cost: a register the function already uses wins.
    regFuncUsed = setOf({18});
    EXPECT_EQ(regSelect(setOf({17, 18}), 94), 18u);
    regFuncUsed = nullptr;
    // With no used register to prefer, the lower number wins the tie.
    EXPECT_EQ(regSelect(setOf({17, 18}), 94), 17u);
    // Nothing available: the class's temporary, or none without one.
    EXPECT_EQ(regSelect(setOf({1}), 95), 106u);
    EXPECT_EQ(regSelect(setOf({1}), 100), 0u);
    // Cheapest member: fsr0 (2) before structreg-like costs; a pair needs both halves.
    EXPECT_EQ(regSelect(setOf({4, 8, 9}), 100), 62u);
    EXPECT_EQ(regSelect(setOf({1}), 1), 1u);
    // Pair 59 needs registers 2 and 3, and just 2 is available.
    EXPECT_EQ(regSelect(setOf({2}), 59), 0u);
    EXPECT_EQ(regSelect(nullptr, 110), 110u);
    EXPECT_EQ(regSelectWithin(regSetOf(92), 100, regSetOf(62)), 62u);
    // The fallback to the class's temporary ignores the limiting set: 106 is not in it.
    EXPECT_EQ(regSelectWithin(setOf({1}), 95, regSetOf(62)), 106u);
}

TEST_F(RegsTest, SelectForPreferredWantedCheapest)
{
    regset_t *all = regSetOf(REG_ALLREG);
    EXPECT_EQ(regSelectFor(all, nullptr, nullptr, 101, false), 74u);
    EXPECT_EQ(regSelectFor(all, regSetOf(80), nullptr, 101, false), 80u);
    EXPECT_EQ(regSelectFor(all, nullptr, regSetOf(79), 101, false), 79u);
    // Nothing of class 100 inside the wanted set: none, and the wanted set is needed.
    regNeeded = nullptr;
    EXPECT_EQ(regSelectFor(setOf({1}), nullptr, regSetOf(59), 100, false), 0u);
    EXPECT_TRUE(bitset_containsAll(regNeeded, regSetOf(59)));
    regNeeded = nullptr;
    // A failed selection records what it lacked: both halves of the pair go into regNeeded, though
    // 2 was available.
    EXPECT_EQ(regSelectFor(setOf({2}), nullptr, nullptr, 59, false), 0u);
    EXPECT_EQ(members(regNeeded), (std::vector<uint32_t>{2, 3}));
    // Cheapest: btemp+13 (cost 1) is not in class 94; among 16..27 all cost 2.
    EXPECT_EQ(regSelectFor(all, nullptr, nullptr, 94, true), 16u);
}

TEST_F(RegsTest, ClassListsEditAndNames)
{
    EXPECT_EQ(std::string(regName(94)),
              "(btemp|btemp+1|btemp+2|btemp+3|btemp+4|btemp+5|btemp+6|btemp+7|btemp+8|btemp+9|"
              "btemp+10|btemp+11|TEMPREG1)");
    EXPECT_STREQ(regName(107), "TEMPREG3");
    EXPECT_STREQ(regName(104), "TEMPREG");
    EXPECT_STREQ(regName(0), "0");
    EXPECT_STREQ(regName(0x1abcd), "U1ABCD");
    EXPECT_TRUE(regClassHasTemp(95));
    EXPECT_FALSE(regClassHasTemp(100));
    EXPECT_FALSE(regClassHasTemp(60));
    EXPECT_TRUE(regClassHasTemp(104));
    regClassDropTemps(95);
    EXPECT_FALSE(regClassHasTemp(95));
    // This request gave 106 while the class still had its temporary.
    EXPECT_EQ(regSelect(setOf({1}), 95), 0u);
    EXPECT_TRUE(regClassRemove(102, 74));
    EXPECT_STREQ(regName(102), "(ttemp7)");
    // The member is already gone, so nothing is removed and the result is false.
    EXPECT_FALSE(regClassRemove(102, 74));
    EXPECT_TRUE(regClassRemove(102, 80));
    EXPECT_TRUE(regClassRemove(102, 80)); // an empty list
    EXPECT_STREQ(regName(102), "()");
    regReset();
    EXPECT_STREQ(regName(102), "(ttemp0|ttemp7)");
}

TEST_F(RegsTest, TemporariesOfAStatement)
{
    trees_node_t node{};
    EXPECT_EQ(tempRegAlloc(&node, 104), 104u); // no type: one byte
    // The result is 104 plus the first byte taken. This two-byte request gets bytes 1 and 2, hence
    // 105; the next takes byte 3, hence 107, and the end becomes 4.
    EXPECT_EQ(tempRegAlloc(&node, 106), 105u);
    EXPECT_EQ(tempRegAlloc(&node, 105), 107u);
    EXPECT_EQ(regTempEnd(), 4u);
    // Freed bytes are used again where the size fits, else the end.
    regTempKeep(0b1001);
    EXPECT_EQ(tempRegAlloc(&node, 107), 108u); // three bytes: past byte 3
    EXPECT_EQ(regTempEnd(), 7u);
    EXPECT_EQ(tempRegAlloc(&node, 106), 105u); // two: bytes 1 and 2
    EXPECT_EQ(tempRegAlloc(&node, 104), 111u);
    EXPECT_EQ(regTempUsed, 0xFFu);
}

TEST_F(RegsTest, PragmaRegisterLists)
{
    char text[] = "wreg, FSR0 nosuch]";
    regset_t *set = regParseList(text);
    // The unknown name is reported and skipped; the rest of the list still counts, and FSR0 is
    // accepted in capitals as registers 2 and 3.
    EXPECT_EQ(members(set), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(cg_count("749"), 1);
    char refused[] = "allreg cstack";
    EXPECT_EQ(regParseList(refused), nullptr);
    // The count runs on from the first list: one message there and one for each of the two refused
    // names.
    EXPECT_EQ(cg_count("749"), 3);
    char empty[] = " , ";
    EXPECT_EQ(regParseList(empty), nullptr);
}

} // namespace
