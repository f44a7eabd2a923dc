// The ZEP18 tree hooks, the numbered predicates and the usable register set.
#include <string>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "mach.h"
#include "ptrset.h"
#include "regs.h"
#include "zep18_spaces.h"
#include "trees.h"

namespace {

// Adds no set-up of its own, so the hook tests run on whatever state CodegenTest prepares.
class HookTest : public CodegenTest {};

// The braces value-initialise the node, so whatever the arguments leave out stays zero or null:
// hkNode(CONST) is a constant 0, and without a type string t_type is null.
trees_node_t *hkNode(uint32_t op, trees_node_t *l = nullptr, trees_node_t *r = nullptr, const char *type = nullptr)
{
    trees_node_t *n = new trees_node_t{};
    n->t_op = op;
    n->t_left = l;
    n->t_right = r;
    if (type)
        n->t_type = typeParse(type);
    return n;
}

// The node points at the symbol's own type object instead of parsing a new one, so the two cannot
// disagree.
trees_node_t *hkId(sym_symbol_t *s)
{
    trees_node_t *n = hkNode(ID);
    n->t_sym = s;
    n->t_type = s->s_type;
    return n;
}

// The value is stored as given, without being cut to the width of the type, so a caller with a
// wide value has to pass a matching type string.
trees_node_t *hkConst(int64_t v, const char *type = "uc")
{
    trees_node_t *n = hkNode(CONST, nullptr, nullptr, type);
    n->t_val = v;
    return n;
}

TEST_F(HookTest, ConstantAddresses)
{
    sym_symbol_t *g = makeSym("_g", "i");
    g->s_storage = GLOBVAR;
    sym_symbol_t *st = makeSym("_st", "i");
    st->s_storage = STOR_STATIC;
    // rom has the same storage as g and differs only in the C of its type, so that alone turns the
    // answer for its address to false.
    sym_symbol_t *rom = makeSym("_rom", "Ci");
    rom->s_storage = GLOBVAR;
    sym_symbol_t *au = makeSym("_au", "i");
    au->s_storage = STOR_AUTO;
    EXPECT_TRUE(local_isConstAddr(hkNode(CONST)));
    EXPECT_TRUE(local_isConstAddr(hkNode(ADDROF, hkId(g))));
    EXPECT_TRUE(local_isConstAddr(hkNode(ADDROF, hkId(st))));
    EXPECT_FALSE(local_isConstAddr(hkNode(ADDROF, hkId(rom))));
    EXPECT_FALSE(local_isConstAddr(hkNode(ADDROF, hkId(au))));
    // A sum passes only when both sides do: the address of g plus a constant is accepted, but the
    // address of g plus the value of g is not.
    EXPECT_TRUE(local_isConstAddr(hkNode(PLUS, hkNode(ADDROF, hkId(g)), hkNode(CONST))));
    EXPECT_FALSE(local_isConstAddr(hkNode(PLUS, hkNode(ADDROF, hkId(g)), hkId(g))));
    // A STRLAB is refused even though the bare CONST beneath it would pass, so the answer depends
    // on the operator and not just on the child.
    EXPECT_FALSE(local_isConstAddr(hkNode(STRLAB, hkNode(CONST))));
    EXPECT_FALSE(local_isConstAddr(hkId(g)));
    EXPECT_FALSE(local_isConstAddr(nullptr));
}

TEST_F(HookTest, ParameterInW)
{
    sym_symbol_t *fn = makeSym("_f", "(v");
    // Each parameter is owned by the one shared fn, so flags changed on fn below affect the
    // answers for parameters made afterwards.
    auto par = [&](const char *type) {
        sym_symbol_t *p = symAlloc();
        p->s_type = typeParse(type);
        p->s_owner = fn;
        return p;
    };
    EXPECT_EQ(local_paramInW(par("uc"), 0), 1u);
    // Only the index differs from the line above: the second parameter does not get W even when it
    // is a byte.
    EXPECT_EQ(local_paramInW(par("uc"), 1), 0u);
    EXPECT_EQ(local_paramInW(par("i"), 0), 0u);
    cpSize = 2;
    EXPECT_EQ(local_paramInW(par("*uc"), 0), 0u);
    fn->s_flags2 |= S2_REENTRANT;
    EXPECT_EQ(local_paramInW(par("uc"), 0), 0u);
    // Clears the reentrant flag so that the 0 expected below can come only from the entry in
    // asmRefNames.
    fn->s_flags2 = 0;
    // Static because its address is handed to the hash table, which may outlive this function's
    // frame.
    static cg_asmref_t ref = {"_f", 1};
    hash_insert(asmRefNames, "_f", &ref);
    EXPECT_EQ(local_paramInW(par("uc"), 0), 0u);
}

TEST_F(HookTest, IncrementRewrites)
{
    EXPECT_TRUE(local_rewriteIncDec(hkNode(POSTINC, hkNode(ID, nullptr, nullptr, "i"))));
    EXPECT_FALSE(local_incDecNeedsTemp(hkNode(POSTINC, hkNode(ID, nullptr, nullptr, "i"))));
    // Only the type differs from the line above: the integer needs no temporary, the float does.
    EXPECT_TRUE(local_incDecNeedsTemp(hkNode(POSTINC, hkNode(ID, nullptr, nullptr, "f"))));
    EXPECT_FALSE(local_incDecNeedsTemp(nullptr));
}

TEST_F(HookTest, RelationsOperandKindsNarrowingAndReturnRegister)
{
    sym_symbol_t *v = declareVar("_v", "uc", 'g');
    trees_node_t *a = hkId(v), *b = hkConst(3);
    // Exchanging the operands mirrors the relation to keep its meaning: a > 3 becomes 3 < a, and a
    // <= 3 becomes 3 >= a. LT is already in the wanted form and keeps its operands in place.
    trees_node_t *gt = local_swapRelop(hkNode(GT, a, b, "uc"));
    EXPECT_EQ(gt->t_op, LT);
    EXPECT_EQ(gt->t_left, b);
    EXPECT_EQ(gt->t_right, a);
    trees_node_t *le = local_swapRelop(hkNode(LE, a, b, "uc"));
    EXPECT_EQ(le->t_op, GE);
    EXPECT_EQ(le->t_left, b);
    trees_node_t *lt = local_swapRelop(hkNode(LT, a, b, "uc"));
    EXPECT_EQ(lt->t_op, LT);
    EXPECT_EQ(lt->t_left, a);

    EXPECT_EQ(local_operandKind(hkNode(ADDROF, hkId(v), nullptr, "*uc")), 12u);
    EXPECT_EQ(local_operandKind(hkConst(7)), 0u);
    // An ID has no kind of its own here; the expected value is the low four bits of its dopetab
    // entry.
    EXPECT_EQ(local_operandKind(hkId(v)), dopetab[ID] & 0xF);

    // The count is the right operand and the left is a constant 5, both in the row's type. Only
    // for SHL is it varied: a byte shift by 1 may be narrowed, a shift by 2 may not.
    struct {
        uint32_t op;
        const char *type;
        int64_t count;
        bool ok;
    } narrow[] = {
        {MUL, "ui", 0, false}, {DIV, "ui", 0, false}, {MOD, "ui", 0, false}, {SHL, "uc", 2, false},
        {SHL, "uc", 1, true},  {PLUS, "ul", 0, true}, {PLUS, "uc", 0, false}, {PLUS, "f", 0, false},
    };
    for (const auto &c : narrow) {
        SCOPED_TRACE(std::string(lex_opspell[c.op]) + " " + c.type);
        trees_node_t *n = hkNode(c.op, hkConst(5, c.type), hkConst(c.count, c.type), c.type);
        EXPECT_EQ(local_narrowOK(n), c.ok);
    }
    // A widened operand that comes from an ID is kept wide.
    EXPECT_FALSE(local_narrowOK(hkNode(PLUS, hkNode(CONV, hkId(v), nullptr, "ui"), hkConst(1, "ui"), "ui")));
    // The same addition with a plain constant on the left passes, so it is the CONV over an ID
    // that blocks the case above.
    EXPECT_TRUE(local_narrowOK(hkNode(PLUS, hkConst(1, "ui"), hkConst(1, "ui"), "ui")));

    cpSize = 2;
    sym_symbol_t *byteFn = makeSym("_bf", "(uc");
    sym_symbol_t *ptrFn = makeSym("_pf", "(*uc");
    sym_symbol_t *reent = makeSym("_rf", "(uc");
    // reent returns the same type as byteFn, so the flag alone changes the expected answer from 1
    // to 0.
    reent->s_flags2 |= S2_REENTRANT;
    EXPECT_EQ(local_retInW(byteFn), 1u);
    EXPECT_EQ(local_retInW(ptrFn), 0u);
    EXPECT_EQ(local_retInW(reent), 0u);
    EXPECT_EQ(local_retInW(makeSym("_wf", "(ui")), 0u);
    EXPECT_EQ(local_addrNarrowType(v), nullptr);
    EXPECT_FALSE(local_symInRegs(v, nullptr));
}

class RegSetupTest : public CodegenTest {
protected:
    // The stack model is global and mach_regSetup edits the register classes. The model is put
    // back first and the tables are then reset, so neither change reaches a later test.
    void TearDown() override
    {
        data_stack_model = STACK_COMPILED;
        regReset();
        CodegenTest::TearDown();
    }
    // The member list ends at a zero entry, so register number 0 can never be reported as offered.
    static bool offers(uint32_t cls, uint32_t r)
    {
        for (const uint32_t *m = regClassMembers(cls); *m; m++)
            if (*m == r)
                return true;
        return false;
    }
};

TEST_F(RegSetupTest, CompiledModelDropsTheSoftwareStackTemporaries)
{
    data_stack_model = STACK_COMPILED;
    zep18_spacestate.btempSize = 13; // reserved up to btemp+12
    regReset();
    // Shows that the class held the register before the set-up, so its absence below is the work
    // of mach_regSetup. An ASSERT, since the later checks would prove nothing without it.
    ASSERT_TRUE(offers(94, 24)); // btemp+8
    mach_regSetup();
    // Register 24 is btemp+8 and a size of 13 ends at btemp+12, so the last register dropped is 24
    // + 4 = 28. Register 23, just below the range, must stay.
    for (uint32_t r = 24; r <= 28; r++)
        EXPECT_FALSE(offers(94, r)) << r;
    EXPECT_TRUE(offers(94, 23));
    for (uint32_t cls = CLBASE; cls < MAXREG; cls++)
        EXPECT_FALSE(offers(cls, 85)) << "lltemp1 in class " << cls;
    EXPECT_FALSE(offers(95, 71));
    EXPECT_FALSE(offers(97, 80));
    EXPECT_TRUE(bitset_contains(mach_usableRegs, 4));
    // Both the free and the allocatable set must start out equal to the usable set, so a register
    // removed from one is missing from all three.
    EXPECT_TRUE(bitset_equals(cg_freeRegs, mach_usableRegs));
    EXPECT_TRUE(bitset_equals(mach_allocRegs, mach_usableRegs));
}

TEST_F(RegSetupTest, SoftwareStackReservesFsr1)
{
    for (uint32_t model : {STACK_REENTRANT, STACK_HYBRID}) {
        data_stack_model = model;
        // Reset on each pass, or the classes trimmed for the first model would still be trimmed
        // when the second is tested.
        regReset();
        mach_regSetup();
        // Registers 4 and 5 are withheld under both models, while the compiled model above leaves
        // 4 usable.
        for (uint32_t r : {4u, 5u})
            EXPECT_FALSE(bitset_contains(mach_usableRegs, r)) << model << " " << regName(r);
        EXPECT_TRUE(bitset_contains(mach_usableRegs, 1u));
        EXPECT_FALSE(regClassHasTemp(94));
        EXPECT_FALSE(offers(99, 85)); // no 64-bit integers
    }
}

class PredTest : public CodegenTest {
protected:
    void TearDown() override
    {
        // Predicate 6 depends on the current function, so a reentrant one left here would change
        // its answer in later tests.
        cg_curfunc = nullptr;
        CodegenTest::TearDown();
    }
};

TEST_F(PredTest, SizesClassesAndTheFunction)
{
    EXPECT_FALSE(predTest(nullptr, 1));
    trees_node_t *dbl = hkNode(ID);
    // Built by hand so that size and arithmetic kind can be set separately. The node keeps the
    // pointer, so each change to t_size below shows in the next predicate call.
    sym_type_t *eight = typeNew(T_BASIC);
    eight->t_size = 8;
    eight->t_arith = ARITH_FLOAT;
    dbl->t_type = eight;
    EXPECT_TRUE(predTest(dbl, 36));
    EXPECT_TRUE(predTest(dbl, 145));
    eight->t_size = 4;
    EXPECT_FALSE(predTest(dbl, 4));
    EXPECT_TRUE(predTest(dbl, 14));
    eight->t_size = 8;
    // Eight bytes are not enough for predicate 5: the float fails here and the signed integer of
    // the same size passes below. Predicate 4 likewise refuses the four-byte float.
    EXPECT_FALSE(predTest(dbl, 5));
    trees_node_t *ll = hkNode(ID);
    ll->t_type = typeFindBasic(8, ARITH_SIGNED);
    EXPECT_TRUE(predTest(ll, 5));
    // Several rows come in pairs that differ in one property, such as uc and c for 42, ul and l
    // for 54, or Vuc and uc for 52, so a wrong answer points at that property.
    struct {
        const char *type;
        uint32_t n;
        bool want;
    } cases[] = {
        {"uc", 1, true},  {"ui", 2, true},   {"ul", 4, true},   {"f", 3, true},   {"f", 42, false},
        {"uc", 42, true}, {"c", 42, false},  {"l", 54, false},  {"ul", 54, true}, {"ui", 41, true},
        {"ul", 46, false}, {"ui", 56, false}, {"uc", 201, true}, {"Vuc", 52, true}, {"uc", 52, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.n));
        EXPECT_EQ(predTest(hkNode(ID, nullptr, nullptr, c.type), c.n), c.want);
    }
    // Code 0x2006: REENT must be false on the node itself.
    cgen_pattern_t p{};
    // CGEN_PRED_NEG contributes 0x2000 and the low bits hold the predicate number, 6. The pattern
    // therefore matches until the current function is marked reentrant.
    p.pred[0] = CGEN_PRED_NEG | 6;
    trees_node_t *n = hkNode(ID, nullptr, nullptr, "uc");
    EXPECT_TRUE(patTestPredicates(&p, n));
    cg_curfunc = makeSym("_fn", "(v");
    cg_curfunc->s_flags2 |= S2_REENTRANT;
    EXPECT_FALSE(patTestPredicates(&p, n));
    EXPECT_TRUE(predTest(n, 6));
    // A child test without its child is false.
    p.pred[0] = CGEN_PRED_LEFT | CGEN_PRED_NEG | 1;
    // The negation must not rescue the test: predicate 1 is false for a null node, so simply
    // inverting that result would give true.
    EXPECT_FALSE(patTestPredicates(&p, n));
}

TEST_F(PredTest, DelayLimitsAndTargetPredicates)
{
    // Limits are inclusive: 8 cycles pass predicate 283 and 9 do not, and 197126 pass 285 where
    // 197127 do not.
    struct {
        int64_t cycles;
        uint32_t n;
        bool want;
    } cases[] = {{8, 283, true}, {9, 283, false}, {1792, 284, true}, {197126, 285, true}, {197127, 285, false},
                 {50463240, 286, true}};
    for (const auto &c : cases) {
        trees_node_t *call = hkNode(CALL, hkNode(ID), hkConst(c.cycles, "ul"), "v");
        EXPECT_EQ(predTest(call, c.n), c.want) << c.cycles << " " << c.n;
    }
    // Refusals by 283 and 285 must stay silent. Only a delay beyond the limit of 286, the largest,
    // raises message 1274, and the text quotes that limit, not the requested count.
    EXPECT_EQ(cg_count("(1274)"), 0);
    trees_node_t *tooLong = hkNode(CALL, hkNode(ID), hkConst(50463241, "ul"), "v");
    EXPECT_FALSE(predTest(tooLong, 286));
    EXPECT_EQ(cg_count("(1274)"), 1);
    EXPECT_EQ(cg_count("50463240 cycles"), 1);

    // 202: a call the complete pointer graph resolved to the pseudo function
    // at an absolute address, which points nowhere.
    sym_symbol_t *nowhere = makeSym("NULL", "(v");
    nowhere->s_flags |= ABSADDR | S_FAKE;
    sym_symbol_t *real = makeSym("_real", "(v");
    sym_symbol_t *fp = makeSym("_fp", "*(v");
    // t_callsym carries the function the call was resolved to; a direct call passes null here and
    // is judged by its callee instead.
    auto call = [](trees_node_t *callee, sym_symbol_t *sym) {
        trees_node_t *c = hkNode(CALL, callee, hkNode(CALLARGS), "v");
        c->t_callsym = sym;
        return c;
    };
    auto through = [&](sym_symbol_t *sym) { return call(hkNode(STAR, hkId(fp), nullptr, "(v"), sym); };
    // The constant row is refused although its resolved symbol is nowhere, so the form of the
    // callee counts as well as the symbol. The third row repeats the first with only the graph
    // state changed.
    struct {
        const char *what;
        trees_node_t *node;
        bool completed, want;
    } nullCalls[] = {
        {"through a pointer to nothing", through(nowhere), true, true},
        {"named directly", call(hkId(nowhere), nullptr), true, true},
        {"before the graph is complete", through(nowhere), false, false},
        {"through a pointer to a function", through(real), true, false},
        {"of a function", call(hkId(real), nullptr), true, false},
        {"through a constant", call(hkConst(0, "*(v"), nowhere), true, false},
        {"not a call", hkId(nowhere), true, false},
    };
    for (const auto &c : nullCalls) {
        pointGraphCompleted = c.completed;
        EXPECT_EQ(predTest(c.node, 202), c.want) << c.what;
    }
    // once something points on from it, it is a call somewhere
    ptrset_add(symPoint(nowhere)->p_targets, symPoint(real));
    pointGraphCompleted = true;
    // The same tree as the first row, now refused because nowhere has gained a target in its
    // points-to set.
    EXPECT_FALSE(predTest(through(nowhere), 202));
    pointGraphCompleted = false;

    // Numbers the common predicates leave go to the target's table.
    trees_node_t *n = hkNode(ID, nullptr, nullptr, "uc");
    EXPECT_FALSE(predTest(n, 7)); // a byte is no structure
    EXPECT_TRUE(predTest(n, 1));
    EXPECT_TRUE(predTest(n, 75)); // not floating
}

} // namespace
