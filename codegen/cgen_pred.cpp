// The numbered predicates the patterns guard themselves with: sizes,
// signedness, the current function and a few special trees; the target
// answers every other number.
#include <cstring>

#include "alert.h"
#include "cg_settings.h"
#include "cgen.h"
#include "cmode.h"
#include "mach.h"
#include "optim_super.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "trees_walk.h"

namespace {

// A null or untyped node measures 0, so it fails each exact-size predicate but passes the
// upper-bound ones, such as 41 (size < 5) and 201 (size < 256).
uint32_t sizeOf(trees_node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

uint32_t classOf(trees_node_t *n)
{
    return n && n->t_type ? typeArithClass(n->t_type) : ARITH_NONE;
}

bool isBool(trees_node_t *n)
{
    return n && n->t_type && isBoolType(n->t_type);
}

bool isFloating(trees_node_t *n)
{
    return classOf(n) == ARITH_FLOAT;
}

// The bool test is separate, so a bool node qualifies whatever arithmetic class its type reports.
bool unsOrBool(trees_node_t *n)
{
    return classOf(n) == ARITH_UNSIGNED || isBool(n);
}

bool curReentrant()
{
    return cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT);
}

// The node must not be null here; predTest has already ruled that out. The lexical name wins over
// the base name when both are set, and a symbol with neither matches nothing.
bool idNamed(trees_node_t *n, const char *name)
{
    if (n->t_op != ID || !n->t_sym)
        return false;
    const sym_symbol_t *s = n->t_sym;
    const char *text = s->s_lexname ? s->s_lexname : s->s_basename;
    return text && strcmp(text, name) == 0;
}

bool isPtrNode(trees_node_t *n)
{
    sym_type_t *t = n && n->t_type ? typeUnqual(n->t_type) : nullptr;
    return t && t->t_item == T_PTR;
}

bool isShift(const trees_node_t *n)
{
    return n && (n->t_op == SHL || n->t_op == SHR);
}

// The node's operands shift one operand in opposite directions, on a byte.
bool swapShifts(trees_node_t *n)
{
    // With a one-byte x, (x << 4) | (x >> 4) passes: opposite directions, equal left operands,
    // size 1. Two shifts the same way fail. The shift counts take no part in the answer.
    trees_node_t *l = n->t_left, *r = n->t_right;
    if (lexArity(n->t_op) != BINARY || !isShift(l) || !isShift(r) || l->t_op == r->t_op)
        return false;
    return nodeEqual(l->t_left, r->t_left) && sizeOf(n) == 1;
}

bool useSwapf(trees_node_t *n)
{
    // An assignment qualifies only when it swaps its own destination in place, as in x = (x << 4)
    // | (x >> 4); with y as the destination the nodeEqual test fails. Other nodes are judged
    // directly as the pair of shifts.
    if (n->t_op != ASSIGN)
        return swapShifts(n);
    trees_node_t *rhs = n->t_right;
    if (!rhs || (rhs->t_op != XOR && rhs->t_op != OR && rhs->t_op != PLUS))
        return false;
    if (!isShift(rhs->t_left) || !isShift(rhs->t_right) || !nodeEqual(rhs->t_left->t_left, n->t_left))
        return false;
    return swapShifts(rhs);
}

// A call that reaches no function. The answer needs the call record's
// flags and target list, which the call graph has yet to carry: until then
// no call is known to reach nothing.
// A call that the complete pointer graph could resolve to no function: its
// callee is the pseudo function at an absolute address, and that points
// nowhere.
bool nullFuncPtr(trees_node_t *n)
{
    // Until the pointer graph is complete, an empty target set may only mean that targets are
    // still to be found, so the answer stays false.
    if (!pointGraphCompleted || n->t_op != CALL || !n->t_left)
        return false;
    trees_node_t *callee = n->t_left;
    if (callee->t_op != ID && callee->t_op != STAR)
        return false;
    // The symbol recorded on the call comes first, then the one on the callee. Only a plain ID can
    // fall back on its own symbol; a STAR callee without a recorded one is rejected below.
    sym_symbol_t *fn = n->t_callsym ? n->t_callsym : callee->t_callsym;
    if (!fn && callee->t_op == ID)
        fn = callee->t_sym;
    // Both flags must be set, hence the comparison with the whole mask instead of a nonzero test.
    constexpr uint64_t pseudo = ABSADDR | S_FAKE;
    if (!fn || (fn->s_flags & pseudo) != pseudo)
        return false;
    const sym_point_t *pt = fn->s_point;
    return !pt || !pt->p_targets || ptrset_size(pt->p_targets) == 0;
}

// Not a pure test: a delay above the limit also raises alert 1274 each time the predicate is
// asked. A count equal to DELAY_MAX_CYCLES is accepted.
bool threeLoop(trees_node_t *n)
{
    if (delayCycles(n) <= DELAY_MAX_CYCLES)
        return true;
    alert(1274, static_cast<unsigned long>(DELAY_MAX_CYCLES));
    return false;
}

} // namespace

bool predTest(trees_node_t *node, uint32_t n)
{
    if (!node)
        return false;
    const uint32_t size = sizeOf(node);
    switch (n) {
    case 1:
    case 113:
        return size == 1;
    case 2:
    case 116:
        return size == 2;
    case 3:
    case 126:
        return size == 3;
    case 4:
        // Unlike 14 and 138 below, this number turns away four-byte floating operands.
        return size == 4 && !isFloating(node);
    case 5:
        return predLlong(node);
    case 6:
        return curReentrant();
    case 14:
    case 138:
        return size == 4;
    case 19:
        return node->t_op == ID && node->t_sym && (node->t_sym->s_flags2 & S2_INLINE);
    case 27:
        return idNamed(node, "__delay");
    case 28:
        return idNamed(node, "__delaywdt");
    case 29:
        return idNamed(node, "__delay3");
    case 31:
        return predStackVar(node);
    case 36:
    case 145:
        return size == 8;
    case 37:
        return isPtrNode(node->t_left) && isPtrNode(node->t_right);
    case 40:
        // Optimization level 2 is not enough by itself; a speed or space mode must be on too.
        return cmode_test(CMODE_K18E) || curReentrant() || (optLevel >= 2 && (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT)));
    case 41:
        return size < 5;
    case 42:
        return unsOrBool(node);
    case 45:
        return size == 3 && unsOrBool(node);
    case 46:
        return size > 4;
    case 52:
        // The qualifier sits on an outer T_QUAL type, so the type is read as it stands, without
        // typeUnqual.
        return node->t_type && node->t_type->t_item == T_QUAL && (node->t_type->t_quals & Q_VOLATILE);
    case 54:
        return size == 4 && unsOrBool(node);
    case 56:
        return size > 2;
    case 72:
        return nodeOperandsOverlap(node);
    case 136:
        return size == 3 && classOf(node) == ARITH_SIGNED;
    case 148:
        return size == 8 && unsOrBool(node);
    case 166:
        return inRewrite;
    case 201:
        return size < 256;
    case 202:
        return nullFuncPtr(node);
    case 211:
        return isBool(node);
    case 216:
        return useSwapf(node);
    case 283:
        // The three bounds nest: a delay of 8 passes all of them, while 1000 fails this one and
        // passes the next two.
        return delayCycles(node) < 9;
    case 284:
        return delayCycles(node) < 1793;
    case 285:
        return delayCycles(node) < 197127;
    case 286:
        return threeLoop(node);
    case 298:
        return (dopetab[node->t_op] & DOPTYPE_BIT) && !(dopetab[node->t_op] & DOPTYPE_CONST);
    case 300:
        // The node plays no part: the answer is whether the current interrupt level shares a bit
        // with the recorded level mask.
        return (super_lmulLevels & intlevel) != 0;
    case 304:
        return (super_wmulLevels & intlevel) != 0;
    default:
        return mach_predicate(node, n);
    }
}

bool predStackVar(trees_node_t *node)
{
    DB_ASSERT(node != nullptr);
    if (!node || node->t_op != ID || !node->t_sym)
        return false;
    sym_symbol_t *s = node->t_sym;
    if (s->s_storage != STOR_PARAM && s->s_storage != STOR_AUTO)
        return false;
    // The function that owns the variable decides, not the one being generated, which is what
    // curReentrant looks at.
    sym_symbol_t *fn = symOwnerFunc(s);
    return fn && (fn->s_flags2 & S2_REENTRANT);
}

bool predUnsignedOrBool(trees_node_t *node)
{
    DB_ASSERT(node != nullptr);
    return node && unsOrBool(node);
}

bool predSigned(trees_node_t *node)
{
    DB_ASSERT(node != nullptr);
    return node && classOf(node) == ARITH_SIGNED;
}

// The one-byte limit binds only the unsigned class; a bool passes without a size check.
bool predUnsByteOrBool(trees_node_t *node)
{
    DB_ASSERT(node != nullptr);
    return node && ((classOf(node) == ARITH_UNSIGNED && sizeOf(node) == 1) || isBool(node));
}

bool predLlong(trees_node_t *node)
{
    DB_ASSERT(node != nullptr);
    if (!node || isFloating(node) || sizeOf(node) != 8)
        return false;
    // Eight bytes alone satisfy predicate 36, but here the type must also be signed, unsigned or
    // bool, so an operand of class ARITH_NONE that is not bool fails.
    const uint32_t c = classOf(node);
    return c == ARITH_UNSIGNED || c == ARITH_SIGNED || isBool(node);
}
