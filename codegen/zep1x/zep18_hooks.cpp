// The ZEP18 answers to the questions of the target-independent tree code
// (parameters in W, operand order, narrowing, relations) and the register
// set that expression code may use in the stack model.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "mach.h"
#include "qvdebug.h"
#include "regs.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"
#include "zep18_spaces.h"

namespace {

sym_type_t *typeOf(const trees_node_t *n)
{
    return n ? n->t_type : nullptr;
}

// Yields 0 for a missing node or type, so the size tests below can be applied to an operand
// without checking first that it exists.
uint32_t sizeOf(const trees_node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

bool floating(const trees_node_t *n)
{
    return n && n->t_type && typeArithClass(n->t_type) == ARITH_FLOAT;
}

bool isPointer(sym_type_t *t)
{
    t = typeUnqual(t);
    return t && t->t_item == T_PTR;
}

bool isConvOp(const trees_node_t *n)
{
    return n && n->t_op == CONV;
}

} // namespace

// ------------------------------------------------- parameters and registers

uint32_t local_paramInW(sym_symbol_t *param, uint32_t index)
{
    // Only a single one-byte argument can travel in W, so index 0 is required and pointers and
    // arrays are turned away even at one byte. Reentrant functions and functions whose name is in
    // asmRefNames are also refused.
    if (!param || index != 0 || typeSize(param->s_type) != 1 || isPtrArrayType(param->s_type))
        return 0;
    sym_symbol_t *fn = symOwnerFunc(param);
    if (fn && (fn->s_flags2 & S2_REENTRANT))
        return 0;
    if (fn && asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename))
        return 0;
    return 1;
}

uint32_t local_retInW(sym_symbol_t *fn)
{
    if (!fn || (fn->s_flags2 & S2_REENTRANT))
        return 0;
    // fn may be a function or a pointer to one; in the second case typeFtnOfPtr supplies the
    // function type whose t_sub is the return type. Unlike local_paramInW, asmRefNames plays no
    // part in the answer.
    sym_type_t *ft = typeUnqual(fn->s_type);
    if (ft && ft->t_item != T_FTN)
        ft = typeFtnOfPtr(fn->s_type);
    sym_type_t *ret = ft ? ft->t_sub : nullptr;
    if (!ret || typeSize(ret) != 1 || isPointer(ret))
        return 0;
    return 1; // wreg
}

bool local_symInRegs(sym_symbol_t *, regset_t *)
{
    return false;
}

// ------------------------------------------------------------- tree hooks

bool local_isConstAddr(trees_node_t *node)
{
    // Constant offsets are peeled off from the outside in, so &g + 4 + 2 is judged by &g alone.
    // The address qualifies when g has storage GLOBVAR or above and no const qualifier. A sum
    // whose right operand is not a CONST ends the walk with false.
    while (node) {
        if (dopetab[node->t_op] & DOPTYPE_CONST)
            return true;
        if (node->t_op == STRLAB)
            return false;
        if (node->t_op == ADDROF) {
            trees_node_t *id = node->t_left;
            if (!id || id->t_op != ID || !id->t_sym)
                return false;
            const sym_symbol_t *s = id->t_sym;
            return s->s_storage >= GLOBVAR && !(typeQuals(s->s_type) & Q_CONST);
        }
        if (node->t_op == PLUS && node->t_right && node->t_right->t_op == CONST) {
            node = node->t_left;
            continue;
        }
        return false;
    }
    return false;
}

// The first matching test wins, so the address of a named object ranks 12 before nodeIsConstExpr
// gets to see it. Plain constants rank 0, constant expressions 1, a register plus constant
// dereference 2, and the rest take the low four bits of their dopetab entry.
uint32_t local_operandKind(trees_node_t *node)
{
    // Conversions that keep the class and do not widen say nothing of rank.
    while (isConvOp(node) && node->t_left && typeOf(node) && typeOf(node->t_left) &&
           typeArithClass(node->t_type) == typeArithClass(node->t_left->t_type) &&
           sizeOf(node) <= sizeOf(node->t_left))
        node = node->t_left;
    if (!node)
        return 0;
    if (node->t_op == ADDROF && node->t_left && node->t_left->t_op == ID)
        return 12;
    if (dopetab[node->t_op] & DOPTYPE_CONST)
        return 0;
    if (nodeIsConstExpr(node))
        return 1;
    if (node->t_op == STAR && node->t_left && node->t_left->t_op == PLUS && node->t_left->t_left &&
        node->t_left->t_left->t_op == REG && node->t_left->t_right && node->t_left->t_right->t_op == CONST)
        return 2;
    return dopetab[node->t_op] & 0xF;
}

// The tests run from special to general. One-byte shifts pass only for a constant count of 1, and
// four-byte integer sums and differences pass before their operands are looked at. The other
// one-byte and floating cases fail.
bool local_narrowOK(trees_node_t *node)
{
    if (!node)
        return false;
    switch (node->t_op) {
    case MOD:
    case MUL:
    case DIV:
        return false;
    default:
        break;
    }
    const uint32_t size = sizeOf(node);
    if (size == 1 && (node->t_op == SHL || node->t_op == SHR))
        return node->t_right && node->t_right->t_op == CONST && node->t_right->t_val == 1;
    if (size == 4 && (node->t_op == PLUS || node->t_op == MINUS) && !floating(node))
        return true;
    if (size == 1 || floating(node))
        return false;
    // Looks down the left side only, and goes deeper only through conversions. A two-byte AND
    // whose left operand is a converted variable is refused, because the ID is found under the
    // CONV; one whose left operand is a PLUS stops there and is accepted.
    for (trees_node_t *l = node->t_left; l; l = l->t_left) {
        if (floating(l))
            return false;
        switch (l->t_op) {
        case DIV:
        case MOD:
        case MUL:
        case CALL:
        case ID:
        case CALLRESULT:
            return false;
        default:
            break;
        }
        if (l->t_op != CONV)
            break;
    }
    return true;
}

trees_node_t *local_swapRelop(trees_node_t *node)
{
    // Leaves the tree with LT and GE only: a <= b becomes b >= a, and a > b becomes b < a. The
    // node is changed in place, so the operator and the operands must be exchanged together or the
    // relation would change its meaning.
    if (!node || (node->t_op != LE && node->t_op != GT))
        return node;
    node->t_op = node->t_op == LE ? GE : LT;
    trees_node_t *l = node->t_left;
    node->t_left = node->t_right;
    node->t_right = l;
    return node;
}

bool local_rewriteIncDec(trees_node_t *)
{
    return true;
}

bool local_incDecNeedsTemp(trees_node_t *node)
{
    sym_type_t *t = node && node->t_left ? node->t_left->t_type : nullptr;
    return t && (typeArithClass(t) == ARITH_FLOAT || isBoolType(t));
}

// This target keeps every offset from an address in the type it has.
sym_type_t *local_addrNarrowType(sym_symbol_t *)
{
    return nullptr;
}

// ------------------------------------------------------ usable registers

regset_t *mach_usableRegs;
regset_t *mach_allocRegs;

namespace {

constexpr uint32_t REG_FSR1L = 4, REG_FSR1H = 5, REG_FSR1L2 = 6, REG_FSR1H2 = 7;
constexpr uint32_t REG_BTEMP = 16;
constexpr uint32_t REG_WTEMP4 = 71, REG_WTEMP5 = 72;
constexpr uint32_t REG_TTEMP2 = 76, REG_TTEMP3 = 77, REG_TTEMP7 = 80;
constexpr uint32_t REG_LTEMP2 = 83;
constexpr uint32_t REG_LLTEMP1 = 85, REG_LLTEMP2 = 86, REG_LLTEMP3 = 87;

void dropLongLongTemps()
{
    for (uint32_t r : {REG_LLTEMP1, REG_LLTEMP2, REG_LLTEMP3})
        regClassRemove(99, r);
}

// The hardware bits of btemp .. btemp+31.
constexpr uint64_t BTEMP_BYTES = 0xFFFFFFFFull << 15;

// A class member that lies in btemp is kept only when all its bytes are in
// the reserved temporary area and none is the interrupt-level flag byte
// there; the classes then fall back to their temporaries.
void dropUnreservedTemps()
{
    // Bit 15 + i stands for byte i of btemp. With btempSize 4 and the interrupt flags in use, i
    // runs from 1 to 3, so bits 16 to 18 are allowed and a member touching bit 15 or 19 is
    // dropped. Sizes above 32 are cut to the 32 bytes the mask covers.
    const uint32_t first = int_flagsInUse() ? 1 : 0, size = std::min<uint32_t>(zep18_spacestate.btempSize, 32);
    uint64_t allowed = 0;
    for (uint32_t i = first; i < size; i++)
        allowed |= 0x8000ull << i;
    for (uint32_t cls = 94; cls <= 99; cls++) {
        // The members to drop are collected first, since regClassRemove changes the class whose
        // zero-terminated list is being walked.
        std::vector<uint32_t> drop;
        for (const uint32_t *m = regClassMembers(cls); *m; m++)
            if (*m < TEMPREG && (regMaskOf(*m) & BTEMP_BYTES & ~allowed))
                drop.push_back(*m);
        for (uint32_t r : drop)
            regClassRemove(cls, r);
    }
}

} // namespace

// Trims the register classes to the stack model, then builds the sets from what is left of
// REG_ALLREG. The old sets are freed first, so repeated calls do not pile them up, but nothing
// here puts a removed class member back. The reserved set stays empty in the compiled stack model.
void mach_regSetup()
{
    regset_t *reserved = bitset_new();
    if (data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) {
        // fsr1 is the software-stack pointer.
        for (uint32_t r : {REG_FSR1L, REG_FSR1H, REG_FSR1L2, REG_FSR1H2})
            bitset_add(&reserved, r);
        for (uint32_t cls : {95u, 96u, 94u, 98u, 97u, 99u})
            regClassDropTemps(cls);
        if (!longLongEnabled())
            dropLongLongTemps();
    } else {
        for (uint32_t r = REG_BTEMP + 8; r <= REG_BTEMP + 12; r++)
            regClassRemove(94, r);
        for (uint32_t cls : {95u, 96u}) {
            regClassRemove(cls, REG_WTEMP4);
            regClassRemove(cls, REG_WTEMP5);
        }
        for (uint32_t r : {REG_TTEMP2, REG_TTEMP3, REG_TTEMP7})
            regClassRemove(97, r);
        regClassRemove(98, REG_LTEMP2);
        dropLongLongTemps();
        dropUnreservedTemps();
    }
    regset_t *setALLREG = regSetOf(REG_ALLREG);
    DB_ASSERT(setALLREG != NULL);
    bitset_free(mach_usableRegs);
    bitset_free(mach_allocRegs);
    mach_usableRegs = bitset_subtractNew(setALLREG, reserved);
    // A copy of its own, because both sets are freed separately on the next call; sharing one set
    // would free it twice.
    mach_allocRegs = bitset_copy(mach_usableRegs);
    bitset_assign(&cg_freeRegs, mach_usableRegs);
    bitset_free(reserved);
}
