// The ZEP18 target predicates, operand banks and the bit helpers.
#include <sys/wait.h>

#include <string>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "cgen_format.h"
#include "chipinfo.h"
#include "mach.h"
#include "ptrflags.h"
#include "trees.h"
#include "zep18_pred.h"

namespace {

// Gives each test a chip description and a clear errata word, since the predicates read both
// through globals.
class Zep18PredTest : public CodegenTest {
protected:
    chip_info_t chip{};
    void SetUp() override
    {
        CodegenTest::SetUp();
        chip = cg_zep18Chip(0x7FFF, 0x1000);
        cg_chip = &chip;
        errataWord = 0;
    }
    void TearDown() override
    {
        // cg_chip points into this fixture object, so it must be cleared before the object is
        // destroyed.
        cg_chip = nullptr;
        errataWord = 0;
        // The constant and bit count tests switch 64-bit integers on, which changes the width
        // later tests would be judged in.
        longLongLevel = 0;
        CodegenTest::TearDown();
    }
};

trees_node_t *node(uint32_t op, const char *type)
{
    auto *n = new trees_node_t{};
    n->t_op = op;
    n->t_type = typeParse(type);
    return n;
}

// Takes an unsigned value so that patterns with the top bit set can be written directly; the cast
// keeps the bits as they are.
trees_node_t *konst(uint64_t v, const char *type)
{
    trees_node_t *n = node(CONST, type);
    n->t_val = static_cast<int64_t>(v);
    return n;
}

trees_node_t *id(sym_symbol_t *s)
{
    auto *n = new trees_node_t{};
    n->t_op = ID;
    n->t_sym = s;
    n->t_type = s->s_type;
    return n;
}

// Predicate numbers by name, as the tables know them.
constexpr uint32_t ONEBIT = 238, MINUS_ONE = 236, MINUSONE = 262, POWER_OF_TWO = 230, ONE_LESS_POWER_OF_TWO = 231,
                   TRANSBANK_ID = 91, COMMON_ID = 92, INTRABANK_ID = 93, ISCODE = 8, ISRAM = 268, ISRAM_PTR = 219,
                   ISFAR = 272, BSR1563_ERRATA_ID = 267, ONEBIT_24 = 242, TWOBIT = 239, ONEBITCOMP = 247;

TEST_F(Zep18PredTest, ConstantValues)
{
    // With wide off, a value is judged in 32 bits: the sign-extended 0xFFFFFFFF80000000 counts as
    // the single bit 31, while 0x8000000000000000 has no bit left. MINUS_ONE follows the type's
    // width, so 0xff matches as uc but not as ui. Zero is one less than a power of two, as 1 - 1.
    // ONEBITCOMP inverts within the type: 0xfe gives 0x01, but 0xfc gives 0x03, which is two bits.
    struct {
        uint32_t pred;
        uint64_t value;
        const char *type;
        bool wide; // 64-bit integers enabled
        bool want;
    } cases[] = {
        {ONEBIT, 0x80000000, "ul", false, true},
        {ONEBIT, 0xFFFFFFFF80000000ull, "l", false, true},
        {ONEBIT_24, 0x80000000, "ul", false, true},
        {ONEBIT, 0x8000000000000000ull, "uo", true, true},
        {ONEBIT, 0, "ul", false, false},
        {ONEBIT, 0xFFFFFFFFFFFFFFFEull, "l", false, false},
        {ONEBIT, 0x8000000000000000ull, "uo", false, false},
        {ONEBIT, 0x40, "uc", false, true},
        {TWOBIT, 0x41, "uc", false, true},
        {TWOBIT, 0, "uc", false, false},
        {MINUS_ONE, 0xff, "uc", false, true},
        {MINUS_ONE, 0xffff, "ui", false, true},
        {MINUS_ONE, 0xff, "ui", false, false},
        {MINUSONE, 0xffff, "ui", false, false},
        {MINUSONE, ~0ull, "o", false, true},
        {POWER_OF_TWO, 1, "uc", false, true},
        {POWER_OF_TWO, 0, "uc", false, false},
        {POWER_OF_TWO, 6, "uc", false, false},
        {ONE_LESS_POWER_OF_TWO, 0, "uc", false, true},
        {ONE_LESS_POWER_OF_TWO, 1, "uc", false, true},
        {ONE_LESS_POWER_OF_TWO, 3, "uc", false, true},
        {ONE_LESS_POWER_OF_TWO, 255, "uc", false, true},
        {ONE_LESS_POWER_OF_TWO, 254, "uc", false, false},
        {ONEBITCOMP, 0xfe, "uc", false, true},
        {ONEBITCOMP, 0xfc, "uc", false, false},
    };
    for (const auto &c : cases) {
        // Set for every row, also back to 0, so the order of the rows does not matter.
        longLongLevel = c.wide ? LONGLONG_ENABLED | LONGLONG_USED : 0;
        EXPECT_EQ(mach_predicate(konst(c.value, c.type), c.pred), c.want)
            << c.pred << " " << std::hex << c.value << " " << c.type << (c.wide ? " wide" : "");
    }
}

TEST_F(Zep18PredTest, BitCount)
{
    uint32_t count = 0, pos = 0;
    mach_bitCount(0x80000000, &count, &pos);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(pos, 31u);
    mach_bitCount(0, &count, &pos);
    // Zero yields 32, not 0, while 64-bit integers are off, so a caller cannot treat the count as
    // a plain number of set bits. The position is not checked here.
    EXPECT_EQ(count, 32u);
    mach_bitCount(0x0A00, &count, &pos);
    EXPECT_EQ(count, 2u);
    // 0x0A00 has bits 9 and 11 set, and the position given is the lower one.
    EXPECT_EQ(pos, 9u);
    longLongLevel = LONGLONG_ENABLED | LONGLONG_USED;
    mach_bitCount(static_cast<uint64_t>(-5), &count, &pos);
    EXPECT_EQ(count, 64u);
    EXPECT_EQ(pos, 63u);
}

TEST_F(Zep18PredTest, BanksOfObjects)
{
    EXPECT_EQ(rangeBank(0x10, 4), BANK_ACCESS);
    EXPECT_EQ(rangeBank(0xF80, 1), BANK_ACCESS); // an access SFR
    EXPECT_EQ(rangeBank(0x5E, 4), 0); // leaves the access RAM within bank 0
    // A bank is 256 bytes, so the four bytes from 0x1FE to 0x201 straddle banks 1 and 2 and no
    // single bank number fits.
    EXPECT_EQ(rangeBank(0x1FE, 4), BANK_BIG);
    EXPECT_EQ(rangeBank(0x300, 16), 3);
    EXPECT_TRUE(mach_isAccessAddr(0x20));
    EXPECT_TRUE(mach_isAccessAddr(0xFFF));
    EXPECT_FALSE(mach_isAccessAddr(0x100));

    sym_varspace_t bank15{}, comram{};
    bank15.v_bank = 15;
    comram.v_bank = BANK_ACCESS;
    sym_symbol_t *x = makeSym("_x", "uc");
    x->s_storage = GLOBVAR;
    x->s_space = &bank15;
    sym_symbol_t *y = makeSym("_y", "uc");
    y->s_storage = GLOBVAR;
    y->s_space = &comram;
    // Has no space, only an absolute address, so its owner is found from the address and reported
    // as a tag instead of a symbol.
    sym_symbol_t *sfr = makeSym("_PORTA", "uc");
    sfr->s_flags |= ABSADDR;
    sfr->s_addr = 0xF80;
    EXPECT_EQ(bankOf(id(x)).bank, 15);
    EXPECT_EQ(bankOf(id(x)).owner, x);
    EXPECT_EQ(bankOf(id(sfr)).tag, OWNER_SFR);
    EXPECT_EQ(bankOf(konst(3, "uc")).bank, BANK_NONE);
    // A dereference takes its bank from the object named below it, here the access bank of y.
    trees_node_t *deref = node(STAR, "uc");
    deref->t_left = id(y);
    EXPECT_EQ(bankOf(deref).bank, BANK_ACCESS);

    EXPECT_TRUE(mach_predicate(id(x), INTRABANK_ID));
    EXPECT_FALSE(mach_predicate(id(x), TRANSBANK_ID));
    EXPECT_TRUE(mach_predicate(id(y), COMMON_ID));
    // Set only after the normal answers are checked. The same node for x then moves from
    // INTRABANK_ID to TRANSBANK_ID, while y in the access bank is not affected.
    errataWord = 0x20; // bank 15 is not reliably selected
    EXPECT_TRUE(mach_predicate(id(x), TRANSBANK_ID));
    EXPECT_FALSE(mach_predicate(id(x), INTRABANK_ID));
    EXPECT_TRUE(mach_predicate(id(x), BSR1563_ERRATA_ID));
    EXPECT_FALSE(mach_predicate(id(y), BSR1563_ERRATA_ID));
}

// p->a op= p->b: both sides members of one pointer variable, b within the
// signed reach of plusw from a, and the pointer read once only when it is
// not volatile.
TEST_F(Zep18PredTest, SameBaseMembers)
{
    constexpr uint32_t SAME_BASE_MEMBERS = 301;
    sym_symbol_t *p = makeSym("_p", "*ui"), *q = makeSym("_q", "*ui"), *v = makeSym("_v", "V*ui");
    // Builds *(s + offset) with a new ID node each time, so two members share a base only through
    // the symbol, not through a common node.
    auto member = [](sym_symbol_t *s, uint64_t offset) {
        trees_node_t *sum = node(PLUS, "*ui");
        sum->t_left = id(s);
        sum->t_right = konst(offset, "ui");
        trees_node_t *m = node(STAR, "ui");
        m->t_left = sum;
        return m;
    };
    auto add = [](trees_node_t *l, trees_node_t *r) {
        trees_node_t *a = node(ASPLUS, "ui");
        a->t_left = l;
        a->t_right = r;
        return a;
    };
    // Same pointer and offset as a passing row, but a byte where the left side is a ui, so the
    // differing operand type is the reason for refusal.
    trees_node_t *narrow = member(p, 2);
    narrow->t_type = typeParse("uc");
    // The reach is the right offset minus the left and must lie in -128 to 127: 129 - 2 = 127
    // passes and 130 - 2 = 128 fails, while 2 - 130 = -128 passes and 2 - 131 = -129 fails.
    struct {
        trees_node_t *tree;
        bool want;
    } cases[] = {
        {add(member(p, 4), member(p, 2)), true},
        {add(member(p, 2), member(p, 129)), true},
        {add(member(p, 2), member(p, 130)), false},
        {add(member(p, 130), member(p, 2)), true},
        {add(member(p, 131), member(p, 2)), false},
        {add(member(p, 4), member(q, 2)), false},
        {add(member(v, 4), member(v, 2)), false},
        {add(member(p, 4), narrow), false},
        {add(id(p), member(p, 2)), false},
    };
    // Iterates by reference because the failure message works out the row number from the address
    // of c.
    for (const auto &c : cases)
        EXPECT_EQ(mach_predicate(c.tree, SAME_BASE_MEMBERS), c.want) << &c - cases;
}

TEST_F(Zep18PredTest, CachedConstObjectsAreRam)
{
    // A space that is not RAM and has no bank, which is what makes tbl count as code at first.
    sym_varspace_t code{};
    code.v_ram = 0;
    code.v_bank = BANK_NONE;
    sym_symbol_t *tbl = makeSym("_tbl", "Cuc");
    tbl->s_storage = GLOBVAR;
    tbl->s_space = &code;
    trees_node_t *ptr = node(CONST, "*Fuc");
    ptr->t_sym = tbl;
    EXPECT_TRUE(mach_predicate(id(tbl), ISCODE));
    EXPECT_FALSE(mach_predicate(id(tbl), ISRAM));
    EXPECT_TRUE(mach_predicate(ptr, ISFAR));
    trees_node_t *addr = node(ADDROF, "*Cuc");
    addr->t_left = id(tbl);
    EXPECT_FALSE(mach_predicate(addr, ISRAM_PTR));
    // Nothing but this flag changes, and addr and ptr are the nodes built earlier. All four
    // answers flip, so the predicates must read the symbol at each call and not rely on its space
    // alone.
    tbl->s_flags |= S_RAMCACHED;
    EXPECT_FALSE(mach_predicate(id(tbl), ISCODE));
    EXPECT_TRUE(mach_predicate(id(tbl), ISRAM));
    EXPECT_TRUE(mach_predicate(addr, ISRAM_PTR));
    EXPECT_FALSE(mach_predicate(ptr, ISFAR));
}

TEST_F(Zep18PredTest, PointerTargets)
{
    ptrflags_reset();
    ptrflags_init();
    trees_node_t *p = node(ID, "*uc");
    // Replaces the parsed type so that the pointer size can be set by hand: one byte for the 8-bit
    // predicate here, two for the 16-bit ones below.
    p->t_type = typeDerive(type_uchar, T_PTR);
    p->t_type->t_size = 1;
    p->t_point = pointNewAnon();
    ptrflags_add(p->t_point, PF_BANK0);
    EXPECT_TRUE(mach_predicate(p, 17));  // BANK0_8_PTR
    EXPECT_FALSE(mach_predicate(p, 34)); // CODE_PTR
    // Target flags add up. Once bank 1 joins bank 0, the pointer no longer qualifies as a bank 0
    // pointer.
    ptrflags_addBank(p->t_point, 1);
    EXPECT_FALSE(mach_predicate(p, 17));
    trees_node_t *c = node(ID, "*uc");
    c->t_type = typeDerive(type_uchar, T_PTR);
    c->t_type->t_size = 2;
    c->t_point = pointNewAnon();
    ptrflags_add(c->t_point, PF_CODEM);
    EXPECT_TRUE(mach_predicate(c, 96));  // CODE_16_PTR
    EXPECT_TRUE(mach_predicate(c, 34));
    EXPECT_FALSE(mach_predicate(c, 16)); // DATA_16_PTR
    // Adding a data target to one that already has a code target makes the pointer mixed.
    ptrflags_add(c->t_point, PF_ANYBANK);
    EXPECT_TRUE(mach_predicate(c, 200)); // MIXED_16_PTR
    ptrflags_reset();
}

// A number with no test stops with 689, which names the predicate when
// the tables have a name for it and shows the number past them.
TEST_F(Zep18PredTest, UnknownPredicate)
{
    trees_node_t *n = konst(1, "uc");
    // Accepts only a normal exit with a nonzero status; a child killed by a signal does not count
    // as the expected stop.
    auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    // EXPECT_EXIT matches its text against the child's standard error, so the message has to be
    // written there.
    set_alert_output(nullptr);
    // Predicate 1 is answered by predTest before the target is asked, so calling mach_predicate
    // directly with it reaches the error.
    EXPECT_EXIT(mach_predicate(n, 1), failed, "unknown predicate");
    // The first number past the last valid one, so no name exists and the message has to show the
    // digits.
    const std::string past = std::to_string(CGEN_NPREDS + 1);
    EXPECT_EXIT(mach_predicate(n, CGEN_NPREDS + 1), failed, "unknown predicate \"" + past + "\"");
    EXPECT_EXIT(mach_predicate(n, 5000), failed, "unknown predicate \"5000\"");
}

} // namespace
