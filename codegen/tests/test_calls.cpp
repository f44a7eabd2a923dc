// Call lowering: the CALLARGS statements of a call, the argument offsets,
// pushes for a reentrant callee, sizeof and the prototype check.
#include <string>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "lex.h"
#include "ptrflags.h"
#include "cg_target.h"
#include "struct_fixture.h"
#include "sym.h"
#include "trees.h"
#include "trees_call.h"
#include "trees_walk.h"

namespace {

// Lowers small calls and address expressions through sub_call and compares the resulting trees
// with their prefix text. Each test starts from a 2-byte int a and a 4-byte long b, the sizes
// behind the expected offsets. A callee must be declared, with flags such as S2_REENTRANT set,
// before the text that names it is lowered, because its symbol decides the form of the argument
// statements. Warnings gather in cg_lines, and flags such as S2_CALLED stay on the symbols, so
// some cases check those instead of the tree.
class CallTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        rewriteTestStart({{"a", "i"}, {"b", "l"}});
    }
    // Declares a global function returning int. Its parameters are named _p0, _p1 and so on, from
    // the list's size before each is added, and the expected texts rely on these names.
    sym_symbol_t *function(const char *name, std::initializer_list<const char *> params)
    {
        sym_symbol_t *f = declareVar(name, "(i", 'g');
        f->s_paramlist = vec_new();
        for (const char *t : params)
            vec_add(f->s_paramlist, declareVar(("_p" + std::to_string(vec_size(f->s_paramlist))).c_str(), t, 'p'));
        return f;
    }
    // The walk may return a different root, such as a SEQ or CONST in place of the node read, so
    // callers must go on with the result.
    static trees_node_t *lower(const char *text)
    {
        return nodeWalk(266, nullptr, readTree(text), sub_call, false, false, true);
    }
    // Joins the argument statements in list order. The node must be the CALL itself with its
    // CALLARGS on the right; a SEQ root has to be descended first.
    static std::string statements(trees_node_t *call)
    {
        std::string out;
        for (uint32_t i = 0; i < vec_size(call->t_right->t_args); i++)
            out += std::string(i ? " | " : "") +
                   treePrefixText(static_cast<trees_node_t *>(vec_elementAt(call->t_right->t_args, i)));
        return out;
    }
};

TEST_F(CallTest, ArgumentsBoundLastFirst)
{
    sym_symbol_t *f = function("_f", {"i", "l"});
    trees_node_t *call = lower("( _f , a b");
    ASSERT_EQ(call->t_op, CALL);
    ASSERT_EQ(call->t_right->t_op, CALLARGS);
    EXPECT_EQ(statements(call), "=`l *U`l +`*l &U`*l _p1`l 0`ux b`l | =`i *U`i +`*i &U`*i _p0`i 0`ux a`i");
    // Two bytes for the int and four for the long.
    EXPECT_EQ(f->parcur, 6u);
    EXPECT_TRUE(f->s_flags2 & S2_CALLED);
    EXPECT_EQ(cg_lines.size(), 0u);
}

TEST_F(CallTest, ExtraArgumentsGoToTheArgumentArea)
{
    // One declared parameter but three arguments: _p0 takes bytes 0 to 1, the long lies at offset
    // 2 and the last int at 6, which makes parcur 8. Offsets in the argument area thus count from
    // the start of all arguments, not from the first extra one.
    sym_symbol_t *f = function("_f", {"i"});
    trees_node_t *call = lower("( _f , , a b a");
    const std::string area = symArgBase(f)->s_lexname;
    EXPECT_EQ(statements(call), "=`i *U`i +`*i &U`*i " + area + "`i 6`ux a`i | =`l *U`l +`*l &U`*l " + area +
                                    "`l 2`ux b`l | =`i *U`i +`*i &U`*i _p0`i 0`ux a`i");
    EXPECT_EQ(f->parcur, 8u);
}

TEST_F(CallTest, StatementsSequencedInTheArgumentListGoFirst)
{
    function("_f", {"l"});
    trees_node_t *t = lower("( _f ; = a 1 ; = a 2 b");
    ASSERT_EQ(t->t_op, SEQ);
    EXPECT_EQ(std::string(treePrefixText(t->t_left)), "=`i a`i 2`i"); // the last one outermost
    ASSERT_EQ(t->t_right->t_op, SEQ);
    EXPECT_EQ(std::string(treePrefixText(t->t_right->t_left)), "=`i a`i 1`i");
    EXPECT_EQ(t->t_right->t_right->t_op, CALL);
    // bound without sub_call, they stay with the call
    trees_node_t *call = readTree("( _f ; = a 3 b");
    // Calls nodeSplitArgs directly, with an empty CALLARGS put in place of the detached list. Both
    // nodes then use t_args, but differently: the CALL's holds the sequenced statements, the
    // CALLARGS' the bound arguments.
    trees_node_t *ca = buildtree(CALLARGS, nodeAlloc(), nullptr);
    ca->t_callsym = call->t_callsym;
    trees_node_t *list = call->t_right;
    call->t_right = ca;
    nodeSplitArgs(call, ca, list);
    ASSERT_EQ(vec_size(call->t_args), 1u);
    EXPECT_EQ(std::string(treePrefixText(static_cast<trees_node_t *>(vec_elementAt(call->t_args, 0)))), "=`i a`i 3`i");
    EXPECT_EQ(vec_size(ca->t_args), 1u);
}

TEST_F(CallTest, ReentrantCalleeGetsPushes)
{
    // A reentrant callee returning more than 4 bytes on the stack gets room
    // for what its arguments do not cover.
    sym_symbol_t *f = function("_f", {"i", "l"});
    f->s_flags2 |= S2_REENTRANT;
    trees_node_t *call = lower("( _f , a b");
    EXPECT_EQ(statements(call), "Push`l b`l | Push`i a`i");
    sym_symbol_t *g = function("_g", {"i"});
    // The long long level needs to be on just while the type text is parsed; the type keeps its
    // size afterwards.
    longLongLevel = LONGLONG_ENABLED | LONGLONG_USED; // an 8-byte return value
    g->s_type = typeParse("(o");
    longLongLevel = 0;
    g->s_flags2 |= S2_REENTRANT;
    call = lower("( _g a");
    EXPECT_EQ(statements(call), "Pushsp | Push`i a`i");
    // The 8-byte return value less the 2 bytes pushed for a leaves 6 to reserve, and that step
    // comes before the pushes. The int result of _f above fits within its 6 bytes of arguments, so
    // it gets none.
    EXPECT_EQ(static_cast<trees_node_t *>(vec_elementAt(call->t_right->t_args, 0))->t_val, 6);
    g->s_flags2 &= ~S2_REENTRANT; // returns through its own area
    EXPECT_EQ(statements(lower("( _g a")).find("Pushsp"), std::string::npos);
}

TEST_F(CallTest, ArgumentsToAFunctionWithoutParameters)
{
    const struct {
        uint64_t flags;
        const char *message;
        int count;
    } cases[] = {
        {0, "number of arguments passed to function \"h\" does not match function's prototype", 1},
        {0x10000, "1464", 1},
        {0x100000, "prototype", 0},
    };
    for (const auto &c : cases) {
        // Emptied so that the counts are those of one case.
        cg_lines.clear();
        sym_symbol_t *h = declareVar("_h", "(i", 'g');
        h->s_flags |= c.flags;
        lower("( _h a");
        EXPECT_EQ(cg_count(c.message), c.count) << c.message;
        // The two diagnostics exclude each other: a case that expects one must not raise the
        // other.
        EXPECT_EQ(cg_count(c.flags == 0x10000 ? "2093" : "1464"), 0);
    }
}

TEST_F(CallTest, SizeofAnEmptyStructure)
{
    sym_symbol_t *s = makeSym("s", "i");
    s->s_type = structOf({});
    trees_node_t *c = sub_call(nullptr, buildtree(SIZEOF, nodeNewSym(s), nullptr), false, false, true);
    // The size folds to a constant even when it is 0; the message is the only sign of the empty
    // type.
    ASSERT_EQ(c->t_op, CONST);
    EXPECT_EQ(c->t_val, 0);
    EXPECT_EQ(cg_count("sizeof yields 0"), 1);
    c = sub_call(nullptr, buildtree(SIZEOF, readTree("b"), nullptr), false, false, true);
    EXPECT_EQ(c->t_val, 4);
}

TEST_F(CallTest, AddressesAndDereferences)
{
    declareVar("p", "*i", 'g');
    sym_symbol_t *port = declareVar("port", "uc", 'g');
    port->s_flags |= ABSADDR;
    port->s_addr = 0x1F;
    sym_symbol_t *f = declareVar("_f", "(i", 'g');
    const struct {
        const char *in, *out;
    } cases[] = {
        {"*U &U a", "a`i"},
        {"&U *U p", "p`*i"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(treePrefixText(lower(c.in))), c.out) << c.in;
    trees_node_t *addr = readTree("&U port");
    addr->t_type = typeFindBasic(2, ARITH_UNSIGNED); // an address used as a number
    EXPECT_EQ(std::string(treePrefixText(sub_call(nullptr, addr, false, false, true))), "31`ui");
    // The result is ignored, since what matters is the mark left on the function's symbol.
    lower("&U _f");
    EXPECT_TRUE(f->s_flags2 & S2_ADDRTAKEN);
}

TEST_F(CallTest, PointerMinusAWiderInteger)
{
    declareVar("p", "*i", 'g');
    EXPECT_EQ(ptrDiffType(readTree("p"), ARITH_SIGNED), typeFindBasic(2, ARITH_SIGNED));
    // The 4-byte b is cast to the pointer difference type, here a 2-byte signed int, before the
    // subtraction.
    EXPECT_EQ(std::string(treePrefixText(lower("- p b"))), "-`*i p`*i ->`i b`l `i`i");
}

TEST_F(CallTest, MembersBecomeDereferencesAtTheirOffset)
{
    sym_symbol_t *s = makeSym("st", "i");
    s->s_class = VAR;
    s->s_storage = GLOBVAR;
    s->s_type = structOf({{"a", "i"}, {"b", "l"}, {"f", "uc", 3}});
    structLayout(s->s_type);
    // The structure's tag is part of the printed type, so the expected text is built from it.
    const std::string tag = typeToP1(s->s_type);
    // The constant is the member's index, not its offset: index 1 is b, which lies at offset 2
    // behind the 2-byte a.
    trees_node_t *m = buildtree(MEMBER, nodeNewSym(s), nodeNewConst(1));
    EXPECT_EQ(std::string(treePrefixText(sub_call(nullptr, m, false, false, true))), "*U`l +`*l &U`*l st`" + tag + " 2`ux");
    trees_node_t *f = sub_call(nullptr, buildtree(MEMBER, nodeNewSym(s), nodeNewConst(2)), false, false, true);
    // A bit-field keeps a BITFIELD node above the dereference, because the width is needed beyond
    // the address.
    ASSERT_EQ(f->t_op, BITFIELD);
    EXPECT_EQ(f->t_memb->s_bitwidth, 3u);
    EXPECT_EQ(f->t_left->t_op, STAR);
}

TEST_F(CallTest, VariableArgumentsInTheArgumentArea)
{
    for (const char *name : {"___va_start", "___va_arg"})
        declareVar(name, "(*uc", 'g')->s_flags2 |= S2_BUILTIN;
    sym_symbol_t *fn = function("_v", {"i", "l"});
    // Both built-ins work on the current function, whose argument area and reentrancy shape the
    // result.
    cg_curfunc = fn;
    fn->s_parsize = 9;
    fn->s_argextra = 3; // above the declared parameters
    declareVar("ap", "*uc", 'g');
    trees_node_t *start = lower("( ___va_start ..");
    ASSERT_EQ(start->t_op, PLUS);
    EXPECT_STREQ(typeToP1(start->t_type), "*uc");
    ASSERT_EQ(start->t_left->t_op, ADDROF);
    EXPECT_EQ(start->t_left->t_left->t_sym, symArgBase(fn));
    // Offset 6 is where the variable part begins, just past the int and the long.
    EXPECT_EQ(start->t_right->t_val, 9 - 3);
    EXPECT_TRUE(start->t_flag & NODE_VAARG);
    EXPECT_TRUE(start->t_left->t_flag & NODE_VAARG);
    EXPECT_TRUE(fn->s_flags2 & S2_VARIADIC);
    const struct {
        bool reentrant;
        // The step is in bytes even for an int pointer, hence 2 and not 1. Without reentrancy the
        // pointer moves up by a post-increment, which yields the address before the step; in a
        // reentrant function it moves down by the same size.
        const char *in, *out;
    } cases[] = {
        {false, "( ___va_arg , (. ap `l", "++`*uc ap`*uc 4`x"},
        {false, "( ___va_arg , (. -> ap `*i `i", "++`*i ap`*i 2`x"},
        {true, "( ___va_arg , (. ap `l", "=-`*uc ap`*uc 4`x"},
    };
    for (const auto &c : cases) {
        fn->s_flags2 = c.reentrant ? fn->s_flags2 | S2_REENTRANT : fn->s_flags2 & ~S2_REENTRANT;
        trees_node_t *step = lower(c.in);
        EXPECT_EQ(std::string(treePrefixText(step)), c.out) << c.in;
        EXPECT_TRUE(step->t_flag & NODE_VAARG);
    }
    // a pointer argument: its size is the pointer size the area's point gets
    ptrflags_init();
    // The last case left the function reentrant, which would give a subtraction instead of the
    // POSTINC expected below.
    fn->s_flags2 &= ~S2_REENTRANT;
    trees_node_t *ptrArg = lower("( ___va_arg , (. ap `*i");
    ASSERT_EQ(ptrArg->t_op, POSTINC);
    sym_point_t *area = pointDeref(ptrArg->t_left->t_point, ptrArg->t_left->t_ptlevel, false);
    EXPECT_TRUE(ptrflags_has(area, PF_VARARG));
    EXPECT_EQ(ptrArg->t_right->t_val, int64_t(pointSize(area)));
    // a reentrant function counts from its return value
    fn->s_flags2 |= S2_REENTRANT;
    trees_node_t *back = lower("( ___va_start ..");
    // The 2-byte return value less the 6 declared bytes gives -4.
    EXPECT_EQ(back->t_right->t_val, 2 - (9 - 3));
    // a pointer passed to the variable part marks the callee's area
    sym_symbol_t *g = function("_g", {"i"});
    g->s_flags2 |= S2_VARIADIC;
    // The int a fills the one declared parameter, so ap falls into the variable part.
    lower("( _g , a ap");
    EXPECT_TRUE(ptrflags_has(symPoint(symArgBase(g)), PF_VARARG));
    ptrflags_reset();
}

TEST_F(CallTest, CallSignatures)
{
    longLongLevel = LONGLONG_ENABLED | LONGLONG_USED;
    const struct {
        const char *type;
        uint32_t modes;
        uint32_t argbyte;
        // The low three bits hold the size of the return value, and the 8-byte type reads 7, the
        // most they can hold. Bit 3 marks an unsigned type. For the last case, 2 for the int, bit
        // 5 for the argument byte and 3 shifted to bit 12 make 12322.
        uint32_t signat;
    } cases[] = {
        {"(l", 0, 0, 4},
        {"(ul", 0, 0, 4 | 1 << 3},
        {"(o", 0, 0, 7},
        {"(uc", MODE_AUTOSTATIC, 0, 1 | 1 << 3 | 1 << 6},
        {"(i", 0, 3, 2 | 1 << 5 | 3 << 12},
    };
    for (const auto &c : cases) {
        modeFlags = c.modes;
        sym_symbol_t *f = declareVar("_g", c.type, 'g');
        // A fresh copy of the function type takes the argument byte and its flag, so the type it
        // was copied from stays as it was.
        sym_type_t *ft = typeNew(T_FTN);
        *ft = *typeUnqual(f->s_type);
        ft->t_dim = c.argbyte;
        if (c.argbyte)
            ft->t_flags |= TF_FLAGF;
        f->s_type = ft;
        EXPECT_EQ(symSignat(f), c.signat) << c.type;
    }
}

} // namespace
