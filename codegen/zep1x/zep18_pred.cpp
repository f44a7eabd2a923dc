// The ZEP18 answers to the pattern predicates: one test per predicate
// number, looked up in a table; numbers the common dispatcher answers
// itself have no entry here.
#include "zep18_pred.h"

#include <array>
#include <cstring>
#include <utility>

#include "alert.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "mach.h"
#include "ptrflags.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "trees_walk.h"
#include "zep18_spaces.h"
#include "zep18_startup.h"

namespace {

// Bits of errataWord: the first marks bank 15 as affected, the second bank 63. Only errataBank
// reads them.
constexpr uint64_t ERRATA_BSR15 = 0x20;
constexpr uint64_t ERRATA_BSR63 = 0x80000;

using node_t = trees_node_t;

// sz, cls and quals answer 0 or ARITH_NONE for a null node or a node without a type. The table
// below relies on this when it passes n->t_left or n->t_right of a node that may lack that
// operand.
uint32_t sz(const node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

uint32_t cls(const node_t *n)
{
    return n && n->t_type ? typeArithClass(n->t_type) : ARITH_NONE;
}

bool isFloat(const node_t *n)
{
    return cls(n) == ARITH_FLOAT;
}

bool isBool(const node_t *n)
{
    return n && n->t_type && isBoolType(n->t_type);
}

bool unsOrBool(const node_t *n)
{
    return cls(n) == ARITH_UNSIGNED || isBool(n);
}

// A bool passes whatever its size or class; other types must be unsigned and exactly one byte.
bool unsByte(const node_t *n)
{
    return (cls(n) == ARITH_UNSIGNED && sz(n) == 1) || isBool(n);
}

uint64_t quals(const node_t *n)
{
    return n && n->t_type ? typeQuals(n->t_type) : 0;
}

sym_type_t *unq(const node_t *n)
{
    return n && n->t_type ? typeUnqual(n->t_type) : nullptr;
}

bool isPtr(const node_t *n)
{
    sym_type_t *t = unq(n);
    return t && t->t_item == T_PTR;
}

uint64_t pointeeQuals(const node_t *n)
{
    sym_type_t *t = unq(n);
    return t && t->t_item == T_PTR ? typeQuals(t->t_sub) : 0;
}

bool isStruct(const node_t *n)
{
    sym_type_t *t = unq(n);
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    return t && t->t_item == T_STRUCT;
}

// Reads the node without a null check, unlike the type helpers above, and reinterprets a negative
// constant as a large unsigned one: -1 becomes all ones in 64 bits. Tests that must ignore the
// bits beyond the type's width apply nodeValueMask to the result.
uint64_t val(const node_t *n)
{
    return static_cast<uint64_t>(n->t_val);
}

bool cached(const sym_symbol_t *s)
{
    return s && (s->s_flags & S_RAMCACHED);
}

// The object a node names: an ID, or what an address or a member names.
sym_symbol_t *namedObj(const node_t *n)
{
    // A dereference is not followed, so *p names nothing and gives null, while &s.m + 2 leads to
    // s. Only left operands are taken, so the object must stand on the left of a PLUS.
    while (n && n->t_op != ID && (n->t_op == ADDROF || n->t_op == MEMBER || n->t_op == CONV || n->t_op == PLUS))
        n = n->t_left;
    if (n && n->t_op == ID)
        return n->t_sym;
    return nullptr;
}

bool notCached(const node_t *n)
{
    // The node's own symbol takes precedence over the object found by namedObj. When neither
    // exists the answer is true, so an anonymous const or far access counts as uncached.
    return !cached(n ? (n->t_sym ? n->t_sym : namedObj(n)) : nullptr);
}

bool constOrFar(const node_t *n)
{
    return quals(n) & (Q_CONST | Q_FAR);
}

// ------------------------------------------------------- pointer targets

sym_point_t *pt(const node_t *n)
{
    return n ? n->t_point : nullptr;
}

bool has(const node_t *n, uint32_t id)
{
    sym_point_t *p = pt(n);
    return p && p->p_flags && ptrflags_has(p, id);
}

uint32_t flagCount(const node_t *n)
{
    sym_point_t *p = pt(n);
    return p && p->p_flags ? ptrflags_count(p) : 0;
}

bool anyBank(const node_t *n)
{
    sym_point_t *p = pt(n);
    return p && p->p_flags && ptrflags_hasAnyBank(p);
}

bool ramTarget(const node_t *n)
{
    return anyBank(n) || has(n, PF_ACCESS) || has(n, PF_ANYBANK) || has(n, PF_STACKVAR);
}

// A pointer with no recorded flags counts as null only. Eeprom, warned and vararg flags do not
// spoil the answer either, so the set need not contain PF_NULL itself.
bool nullOnly(const node_t *n)
{
    sym_point_t *p = pt(n);
    if (!p || !p->p_flags || ptrflags_count(p) == 0)
        return true;
    return !ptrflags_hasOther(p, PF_EEPROM, PF_NULL, PF_WARNED, PF_VARARG, 0u);
}

bool nullOnlyPtr(const node_t *n)
{
    return n && isPtr(n) && nullOnly(n);
}

// A pointer of the size (0 any) whose target flags are set, none CODEM or FAR.
bool ramPtr(const node_t *n, bool size3ok)
{
    // At least one flag is required, so a pointer about which nothing is known does not pass for a
    // RAM pointer. Three-byte pointers are refused unless size3ok is set, which predicate 303 does
    // after testing the size itself.
    if (!n || !isPtr(n) || (!size3ok && sz(n) == 3) || flagCount(n) == 0)
        return false;
    return !has(n, PF_CODEM) && !has(n, PF_FAR);
}

bool bank0Ptr8(const node_t *n)
{
    if (!n || !isPtr(n) || sz(n) != 1)
        return false;
    sym_point_t *p = pt(n);
    if (!p || !p->p_flags)
        return false;
    return !ptrflags_hasOther(p, PF_BANK0, PF_NULL, 0u);
}

// Works by exclusion: some flag is set, it is more than a null, and none of the RAM flags is among
// them. PF_CODEM is not demanded, so a pointer to far objects only also passes; codePtrN is the
// strict form.
bool codePtr(const node_t *n)
{
    return n && isPtr(n) && !nullOnly(n) && flagCount(n) > 0 && !ramTarget(n);
}

bool codePtrN(const node_t *n, uint32_t size)
{
    // Demands PF_CODEM and the exact size, and then refuses the five flags below, so a two-byte
    // pointer that may reach both program memory and far objects fails here.
    if (!n || !isPtr(n) || sz(n) != size || ramTarget(n) || !has(n, PF_CODEM))
        return false;
    for (uint32_t id : {PF_INSTRINVAR, PF_STACKVAR, PF_SECCONST, PF_WARNED, PF_FAR})
        if (has(n, id))
            return false;
    return true;
}

bool mixed16(const node_t *n)
{
    return n && isPtr(n) && sz(n) == 2 && has(n, PF_CODEM) && ramTarget(n);
}

bool farOnly(const node_t *n, uint32_t size)
{
    return n && isPtr(n) && (!size || sz(n) == size) && flagCount(n) == 1 && has(n, PF_FAR);
}

bool ramPtrTo(const node_t *n)
{
    // Decides by the qualifiers of the pointed-to type and not by the target flags, which sets it
    // apart from ramPtr. A pointer to const still passes when the object it names is cached in
    // RAM.
    return isPtr(n) && (!(pointeeQuals(n) & (Q_CONST | Q_FAR)) || cached(namedObj(n)));
}

// ------------------------------------------------------------ objects

bool isId(const node_t *n)
{
    return n && n->t_op == ID && n->t_sym;
}

bool named(const node_t *n, const char *name)
{
    if (!isId(n))
        return false;
    const sym_symbol_t *s = n->t_sym;
    // The lexical name wins over the base name when both exist, so the names in the table are
    // compared with s_lexname first.
    const char *text = s->s_lexname ? s->s_lexname : s->s_basename;
    return text && strcmp(text, name) == 0;
}

bool paramOrAuto(const sym_symbol_t *s)
{
    return s->s_storage == STOR_PARAM || s->s_storage == STOR_AUTO;
}

bool reentrantLocal(sym_symbol_t *s)
{
    if (!paramOrAuto(s))
        return false;
    sym_symbol_t *fn = symOwnerFunc(s);
    return fn && (fn->s_flags2 & S2_REENTRANT);
}

bool isFunctionType(sym_type_t *t)
{
    t = typeUnqual(t);
    return t && t->t_item == T_FTN;
}

bool plainData(const node_t *n)
{
    if (!isId(n))
        return false;
    sym_symbol_t *s = n->t_sym;
    // Parameters, autos and objects moved to RAM pass before the qualifiers are examined, so a
    // const auto is plain data. Other objects must be neither functions nor const or far, unless
    // they are cached in RAM.
    if (paramOrAuto(s) || (s->s_flags2 & S2_RAMMOVED))
        return true;
    if (!isFunctionType(s->s_type) && !(typeQuals(s->s_type) & (Q_CONST | Q_FAR)))
        return true;
    return cached(s);
}

bool inMinzorFunc()
{
    return cg_curfunc && (typeQuals(cg_curfunc->s_type) & Q_MINZOR);
}

bool errataBank(int32_t bank)
{
    return (bank == 15 && (errataWord & ERRATA_BSR15)) || (bank == 63 && (errataWord & ERRATA_BSR63));
}

int32_t idBank(node_t *n)
{
    // The node must be an ID, or the assertion fires. Predicates that use this therefore test
    // plainData first and depend on && stopping there.
    DB_ASSERT(n && n->t_op == ID);
    return bankOf(n).bank;
}

bool absBit(const node_t *n)
{
    return isId(n) && isBitType(n->t_sym->s_type) && (n->t_sym->s_flags & ABSADDR);
}

// The bank of a bit object's byte, for a banked (not access) address.
bool absBitBanked(const node_t *n, int32_t *bank)
{
    if (!absBit(n))
        return false;
    // The symbol's address counts bits here, hence the division by 8. Bit address 8003 lies in
    // byte 1000, which is in bank 3. The bank is written only when the result is true, so callers
    // must not use it otherwise.
    const uint64_t byte = n->t_sym->s_addr / 8;
    if (mach_isAccessAddr(byte))
        return false;
    *bank = static_cast<int32_t>(byte / 256);
    return true;
}

// Left operands down to a bit-field; its member's bit offset, -1 without.
int bitOffset(const node_t *n)
{
    // Descends through left operands until a bit-field appears and gives up with -1 at a leaf.
    // Since -1 equals none of the offsets 0 to 7, predicates 76 to 83 all fail for a tree without
    // a bit-field.
    while (n && n->t_op != BITFIELD) {
        if (lexArity(n->t_op) == NULLARY)
            return -1;
        n = n->t_left;
    }
    return n && n->t_memb ? n->t_memb->s_bitoffs : -1;
}

uint64_t bitWidth(const node_t *n)
{
    // Unlike bitOffset this does not descend: the node itself must be the bit-field. The 0
    // returned otherwise fails all the width comparisons in the table.
    return n && n->t_op == BITFIELD && n->t_memb ? n->t_memb->s_bitwidth : 0;
}

bool regVar(const node_t *n)
{
    return isId(n) && n->t_sym->s_reg != 0;
}

bool fsrId(const node_t *n)
{
    if (!isId(n))
        return false;
    const uint32_t r = n->t_sym->s_reg;
    return r == 59 || r == 60 || r == 62;
}

// --------------------------------------------------------------- values

bool powerOfTwo(uint64_t v)
{
    // Zero has to be excluded by itself, since 0 & (0 - 1) is also 0.
    return v && !(v & (v - 1));
}

uint32_t bitCount(const node_t *n, uint32_t *pos)
{
    uint32_t count = 0;
    mach_bitCount(val(n), &count, pos);
    return count;
}

// Uses the position mach_bitCount reports for the lowest set bit. For 0x400 the count is 1 and the
// position 10, so the range 8 to 15 accepts it and 16 to 23 does not.
bool oneBitAt(const node_t *n, uint32_t lo, uint32_t hi)
{
    uint32_t pos = 0;
    return bitCount(n, &pos) == 1 && pos >= lo && pos <= hi;
}

bool oneBitComp(const node_t *n, uint32_t lo, uint32_t hi)
{
    // Finds the single clear bit of a constant within its type's width. For a two-byte 0xFBFF the
    // complement is 0x0400, so the position is 10. Without the mask the complement would also
    // contain the bits above the type, and narrow constants would fail.
    const uint64_t c = ~val(n) & nodeValueMask(const_cast<node_t *>(n));
    if (!powerOfTwo(c))
        return false;
    const auto pos = static_cast<uint32_t>(__builtin_ctzll(c));
    return pos >= lo && pos <= hi;
}

bool byteOnly(const node_t *n, uint32_t byte)
{
    DB_ASSERT(n->t_op == CONST);
    // Checks that no byte other than the given one has a set bit. 0x1200 passes for byte 1 but not
    // for byte 0, and zero passes for every byte. Masking first drops sign bits above the type, so
    // a two-byte constant held as -256 still passes for byte 1.
    const uint64_t v = val(n) & nodeValueMask(const_cast<node_t *>(n));
    return (v & ~(0xffull << (8 * byte))) == 0;
}

uint64_t floatBits4(const node_t *n)
{
    return floatToBits(n->t_fval, 4, 0);
}

// ----------------------------------------------------- assignment sources

bool ptrAssignOK(const node_t *n, bool largerNull)
{
    // The source is the right side of an ASSIGN or the operand of a Push; other nodes have no
    // source to object to and pass. A source of unknown size or of the node's own size is
    // accepted. With largerNull, a wider source is accepted too, provided it is a null-only
    // pointer.
    const node_t *src = n->t_op == ASSIGN ? n->t_right : n->t_op == Push ? n->t_left : nullptr;
    if (!src)
        return true;
    const uint32_t s = sz(src);
    if (s == 0 || s == sz(n))
        return true;
    return largerNull && s > sz(n) && nullOnlyPtr(src);
}

bool zop(const node_t *n)
{
    const node_t *l = n->t_left, *r = n->t_right;
    if (sz(l) == sz(r))
        return true;
    // With unequal sizes the larger operand must be a null-only pointer. A three-byte null
    // compared with a two-byte pointer passes, while a two-byte null against a three-byte pointer
    // does not.
    return nullOnlyPtr(sz(l) > sz(r) ? l : r);
}

bool starInc(const node_t *n)
{
    if (constOrFar(n) && notCached(n))
        return false;
    const node_t *l = n->t_left;
    // The step of the pointer must equal the size of the object accessed: a two-byte access fits a
    // step of 2, but not a step of 1.
    return l && l->t_right && l->t_right->t_op == CONST && val(l->t_right) == sz(n);
}

bool samesame(const node_t *n)
{
    const node_t *l = n->t_left;
    if (!l || sz(n) != sz(l) || isFloat(n) || isFloat(l) || cls(n) == ARITH_NONE || cls(l) == ARITH_NONE)
        return false;
    if (isPtr(n)) {
        if (!isPtr(l))
            return false;
        sym_point_t *a = pt(n), *b = pt(l);
        // When either side has no flag set allocated, the two agree only if both are empty. An
        // allocated set with no flags counts as empty, the same as a missing one.
        if (!a || !b || !a->p_flags || !b->p_flags)
            return (!a || !a->p_flags || !ptrflags_count(a)) == (!b || !b->p_flags || !ptrflags_count(b));
        return ptrflags_equal(a, b);
    }
    return !isPtr(l);
}

// The pointer variable and constant offset of a member read through it,
// *(p + k) or *(&*p + k), the forms the fsr0 rules load.
const sym_symbol_t *memberBase(const node_t *n, int64_t *offset, bool *wrapped)
{
    if (!n || n->t_op != STAR || !n->t_left)
        return nullptr;
    const node_t *s = n->t_left;
    if (s->t_op != PLUS || !s->t_right || s->t_right->t_op != CONST)
        return nullptr;
    const node_t *b = s->t_left;
    *wrapped = b && b->t_op == ADDROF && b->t_left && b->t_left->t_op == STAR;
    if (*wrapped)
        b = b->t_left->t_left;
    // a volatile pointer is read once for each side
    if (!isId(b) || (quals(b) & Q_VOLATILE))
        return nullptr;
    *offset = s->t_right->t_val;
    return b->t_sym;
}

// Both sides members through one pointer, the right one within the
// signed reach of plusw from the left one.
bool sameBaseMembers(const node_t *n)
{
    int64_t a = 0, b = 0;
    bool wa = false, wb = false;
    const sym_symbol_t *l = memberBase(n->t_left, &a, &wa), *r = memberBase(n->t_right, &b, &wb);
    // The distance is right offset minus left offset and must fit a signed byte. With the left
    // member at 10, a right member at 130 is 120 away and passes, while one at 140 is 130 away and
    // fails.
    return l && l == r && wa == wb && b - a >= -128 && b - a <= 127 && sz(n->t_left) == sz(n->t_right) &&
           !isFloat(n->t_left);
}

// (x / c << k) op x % c with the same plain variable x: one quotient
// serves both, x read twice but never changed in between.
bool quotientAndRemainder(const node_t *n)
{
    // Either order of the operands is accepted: the swap brings the shifted quotient into sh and
    // the remainder into rem. If both are remainders, the swap still leaves a MOD in sh and the
    // test for SHL rejects the node.
    const node_t *sh = n->t_left, *rem = n->t_right;
    if (sh && sh->t_op == MOD)
        std::swap(sh, rem);
    if (!sh || sh->t_op != SHL || !rem || rem->t_op != MOD || !sh->t_left || sh->t_left->t_op != DIV)
        return false;
    const node_t *div = sh->t_left;
    // Drops conversions that keep the size. A conversion that widens x stays in place, so the
    // operand is then no ID and the match fails. Signedness is tested on the variable underneath,
    // not on the conversion.
    const auto plain = [](const node_t *x) {
        while (x && x->t_op == CONV && sz(x->t_left) == sz(x))
            x = x->t_left;
        return x;
    };
    const node_t *a = plain(div->t_left), *b = plain(rem->t_left);
    // Testing the size and class of a is enough for both operands, as they name the same symbol.
    // The divisors must be equal constants: x / 10 << 4 with x % 10 matches, and with x % 8 it
    // does not.
    return isId(a) && isId(b) && a->t_sym == b->t_sym && sz(a) == 1 && unsOrBool(a) && unsOrBool(div) &&
           unsOrBool(rem) && !(quals(a) & Q_VOLATILE) && !(quals(b) & Q_VOLATILE) && div->t_right &&
           rem->t_right && div->t_right->t_op == CONST && rem->t_right->t_op == CONST &&
           val(div->t_right) == val(rem->t_right);
}

bool bsfShift(const node_t *n)
{
    const node_t *l = n->t_left, *r = n->t_right;
    if (sz(n) != 1 || !isId(l) || !r || !r->t_left)
        return false;
    const node_t *sh = r->t_left;
    if ((sh->t_op != SHL && sh->t_op != SHR) || !isId(sh->t_left) || sh->t_left->t_sym != l->t_sym)
        return false;
    // Despite its name, amt is the right operand of the outer operator and not the shift count,
    // which is not examined here. In x = x << 1 | 1 it is the 1 that fills the vacated low bit;
    // for a right shift the filler must be 128, the high bit.
    const node_t *amt = r->t_right;
    if (amt && amt->t_op == CONST)
        return sh->t_op == SHL ? val(amt) == 1 : val(amt) == 128;
    if (amt && amt->t_op == CONV)
        return sh->t_op == SHL;
    return true;
}

bool sameBank(const node_t *n)
{
    DB_ASSERT(n->t_left && n->t_right);
    const int32_t a = bankOf(n->t_left).bank, b = bankOf(n->t_right).bank;
    // Access memory agrees with any bank, so one such side is enough. BANK_BIG is refused even
    // against itself, because two objects that each span several banks need not lie in the same
    // ones.
    return a == BANK_ACCESS || b == BANK_ACCESS || (a == b && a != BANK_BIG);
}

bool stkIdInRange(node_t *n)
{
    DB_ASSERT(n->t_op == ID);
    if (!isId(n))
        return false;
    // The sum must fit a signed byte offset: 120 plus 10 gives 130 and is refused, while 120 plus
    // 7 is the last value accepted.
    const int64_t off = n->t_sym->s_offset + mach_stackAutoOffset(n->t_sym);
    return off >= -128 && off <= 127;
}

bool retvOnStack(const node_t *n)
{
    if (n->t_op != CALL)
        return false;
    sym_symbol_t *fn = nodeCallee(n);
    if (!fn)
        return false;
    sym_type_t *ft = typeUnqual(fn->s_type);
    if (ft && ft->t_item != T_FTN)
        ft = typeFtnOfPtr(fn->s_type);
    sym_type_t *ret = ft ? ft->t_sub : nullptr;
    return ret && typeSize(ret) > 4 && retNeedsArea(ret, fn);
}

bool reentVaFunc(const node_t *n)
{
    auto reent = [](const sym_symbol_t *s) { return s && (s->s_flags2 & (S2_REENTRANT | S2_VARIADIC)); };
    // For a direct call the function's own flags decide, and variadic is as good as reentrant.
    // Through a pointer only S2_REENTRANT counts, and one such target is enough.
    if (isId(n))
        return reent(n->t_sym);
    if (n->t_op == STAR && n->t_left && n->t_left->t_point && n->t_left->t_point->p_targets) {
        // A variadic target of the compiled stack takes its arguments in
        // its argument area, as the caller stores them: it is called as
        // any other function there.
        return zep18_someTarget(n->t_left, [](sym_symbol_t *t) { return t && (t->s_flags2 & S2_REENTRANT); });
    }
    return false;
}

bool isCode(const node_t *n)
{
    if (n->t_op == STAR)
        return has(n->t_left, PF_CODEM);
    if (isId(n)) {
        sym_symbol_t *s = n->t_sym;
        // Registers, parameters, autos and RAM copies are ruled out before the address space is
        // examined, so a const object that is cached in RAM is not treated as program memory.
        if (s->s_reg || paramOrAuto(s) || cached(s) || !s->s_space)
            return false;
        if (s->s_space->v_ram == 0)
            return true;
        // The absolute space has a nonzero v_ram, so an object placed there counts as program
        // memory only when it is qualified far.
        return s->s_space == sym_absspace && (typeQuals(s->s_type) & Q_FAR);
    }
    if (n->t_op == CONST)
        return isPtr(n) && (pointeeQuals(n) & Q_ROM) && notCached(n);
    return false;
}

// A const object of the small const psect on a device whose program memory
// ends below 64 KiB: it lies in one 256-byte page with every other, so an
// element's address differs from the object's in the low byte only, and
// every table read leaves tblptru zero.
bool inSmallConst(const node_t *n)
{
    if (!isId(n) || !isCode(n) || !smallconstFits() || !zep18_romBelow64K())
        return false;
    const sym_symbol_t *s = n->t_sym;
    // Absolute objects, objects in a section of their own and functions are left out, since they
    // do not share the single page that the low-byte address arithmetic depends on.
    return s->s_space && s->s_space->v_ram == 0 && !(s->s_flags & S_ABSOLUTE) && !s->s_section &&
           !isFunctionType(s->s_type);
}

bool isRam(const node_t *n)
{
    // Register variables and autos are RAM whatever their qualifiers. For other nodes const or far
    // rules RAM out, unless the object is cached there.
    if (isId(n) && (n->t_sym->s_reg || n->t_sym->s_storage == STOR_AUTO))
        return true;
    return !constOrFar(n) || cached(n->t_sym ? n->t_sym : namedObj(n));
}

bool tblptruZero(const node_t *n)
{
    // Without a chip the top is 0, so the first branch is taken. With a top of 32767 the pointer
    // must mix program memory and RAM targets; from 65535 up it must instead reach far objects but
    // no PF_CODEM ones, along with one of the flags listed.
    const uint32_t top = cg_chip ? chip_getRomTop(cg_chip) : 0;
    if (top < 65535)
        return mixed16(n);
    if (!isPtr(n) || sz(n) != 2 || !has(n, PF_FAR) || has(n, PF_CODEM))
        return false;
    return has(n, PF_BANK0) || has(n, PF_ANYBANK) || has(n, PF_ACCESS) || has(n, PF_STACKVAR) ||
           has(n, PF_WARNED) || has(n, PF_NULL);
}

bool isParamBase(const node_t *n)
{
    if (!isId(n))
        return false;
    sym_symbol_t *s = n->t_sym;
    if (cg_curfunc && s == cg_curfunc->s_argsym)
        return true;
    // A parameter of another function is one whose argument is being stored for a call. The
    // current function's own parameters do not match here; only its s_argsym does.
    return s->s_storage == STOR_PARAM && symOwnerFunc(s) != cg_curfunc;
}

bool vaStart(const node_t *n)
{
    return isId(n) && (n->t_sym->s_flags2 & S2_BUILTIN) && named(n, "___va_start");
}

} // namespace

// Only a function declared here and defined nowhere in the program: a
// program may define its own function of such a name.
bool mach_inlineBuiltin(const sym_symbol_t *fn)
{
    static const char *const names[] = {"__delay",
                                        "__delaywdt",
                                        "__delay3",
                                        "___nop",
                                        "___nop0000",
                                        "___nopf000",
                                        "___nopffff",
                                        "___builtin_software_breakpoint",
                                        "___builtin_qv8core_special_op",
                                        "___builtin_qv8core_exit_pass",
                                        "___builtin_qv8core_exit_fail"};
    if (!fn || fn->s_func || (fn->s_flags & S_DEFINED) || !isFunctionType(fn->s_type))
        return false;
    const char *text = fn->s_lexname ? fn->s_lexname : fn->s_basename;
    for (const char *name : names)
        if (text && strcmp(text, name) == 0)
            return true;
    return false;
}

namespace {

using pred_fn = bool (*)(node_t *);

// The lambda captures nothing, so it converts to a plain function pointer and can be stored in a
// constexpr array. Some expressions, such as those testing modeFlags, do not use n, hence the
// maybe_unused.
#define P(num, expr) t[num] = []([[maybe_unused]] node_t *n) -> bool { return (expr); }

// clang-format off
constexpr std::array<pred_fn, CGEN_NPREDS + 1> makePreds()
{
    // Value initialization leaves null in all entries not assigned below, and mach_predicate
    // relies on that to recognize numbers without a test. The extra element lets a predicate
    // number index the array directly.
    std::array<pred_fn, CGEN_NPREDS + 1> t{};
    P(7, sz(n) >= 5 && isStruct(n) && !(constOrFar(n) && notCached(n)));
    P(8, isCode(n));
    P(9, n->t_type && isBitType(n->t_type));
    // A four-byte float constant also counts as zero when its exponent field, bits 23 to 30, is
    // zero, whatever its sign. Predicate 168 picks out those with the sign bit set.
    P(10, n->t_op == FCONST ? (n->t_fval == 0.0 || (sz(n) == 4 && ((floatBits4(n) >> 23) & 0xff) == 0)) : n->t_val == 0);
    P(11, !isFloat(n->t_left) && sz(n) == 2 && sz(n->t_left) == 4);
    P(12, !isFloat(n->t_left) && sz(n) == 2 && sz(n->t_left) == 8);
    P(13, !isFloat(n) && !isFloat(n->t_left) && sz(n) == 4 && sz(n->t_left) == 8);
    P(15, isPtr(n));
    P(16, isPtr(n) && sz(n) == 2 && flagCount(n) > 0 && !has(n, PF_CODEM) && !has(n, PF_FAR));
    P(17, bank0Ptr8(n));
    P(18, sz(n) > 1);
    P(20, named(n, "___builtin_qv8core_special_op"));
    P(21, named(n, "___builtin_qv8core_exit_pass"));
    P(22, named(n, "___builtin_qv8core_exit_fail"));
    P(23, named(n, "___nop") || named(n, "___nop0000"));
    P(24, named(n, "___nopf000"));
    P(25, named(n, "___nopffff"));
    P(26, named(n, "___builtin_software_breakpoint"));
    P(30, isFunctionType(n->t_type));
    P(32, sz(n) == 1 && (quals(n) & Q_VOLATILE));
    P(33, ramPtr(n->t_right, false));
    P(34, codePtr(n));
    P(35, ptrAssignOK(n, true));
    P(38, cls(n) == ARITH_SIGNED && sz(n) == 8);
    P(39, cls(n) == ARITH_UNSIGNED && sz(n) == 8);
    P(43, cls(n) == ARITH_UNSIGNED && sz(n) == 2);
    P(44, cls(n) == ARITH_UNSIGNED && sz(n) == 4);
    P(47, (!isFloat(n) && sz(n) == 8 && (cls(n) != ARITH_NONE)) || predTest(n, 40));
    P(48, !(quals(n) & Q_VOLATILE));
    // Matches x = x op y, where the left operand of the source is the variable assigned to.
    // Predicate 227 is the mirror case, x = y op x.
    P(49, isId(n->t_left) && n->t_right && isId(n->t_right->t_left) && n->t_right->t_left->t_sym == n->t_left->t_sym);
    P(50, ptrAssignOK(n, false));
    P(51, sz(n->t_left) < sz(n) && unsOrBool(n->t_left) && !isFloat(n));
    P(53, !isFloat(n) && sz(n) == 3 && sz(n->t_left) == 2 && cls(n->t_left) == ARITH_UNSIGNED);
    P(55, n->t_op == CONST && val(n) <= 255);
    P(57, ramPtr(n, false));
    P(58, sz(n) == 3 && !isFloat(n));
    // Accepts a three-byte pointer that is null only, or one that may point both into RAM and at
    // program memory, far or constant targets, so that the kind of memory has to be found out at
    // run time.
    P(59, isPtr(n) && sz(n) == 3 && (nullOnly(n) || ((has(n, PF_CODEM) || has(n, PF_FAR) || has(n, PF_ABSCONST) || has(n, PF_SECCONST)) && ramTarget(n))));
    P(60, isPtr(n) && sz(n) == 3);
    P(61, stkIdInRange(n));
    P(62, namedObj(n) && (namedObj(n)->s_flags2 & S2_REENTRANT));
    P(63, retvOnStack(n));
    P(64, reentVaFunc(n));
    P(65, sz(n->t_left) == 1);
    P(66, sz(n->t_left) == 2);
    P(67, n->t_op == BITFIELD && bitWidth(n) == 1);
    P(68, nodeEqual(n->t_left, n->t_right));
    P(69, absBit(n) && mach_isAccessAddr(n->t_sym->s_addr / 8) && (!inMinzorFunc() || (n->t_sym->s_space && (n->t_sym->s_space->v_flags & VS_BIGRAM))));
    // An absolute bit is judged by the bank of its address. A bit without a fixed address
    // qualifies through its storage class alone, as its place is not yet known.
    P(70, absBit(n) ? [](node_t *m) { int32_t b = 0; return absBitBanked(m, &b) && !errataBank(b); }(n)
                    : isId(n) && isBitType(n->t_sym->s_type) && (n->t_sym->s_storage == GLOBVAR || n->t_sym->s_storage == STOR_STATIC));
    P(71, [](node_t *m) { int32_t b = 0; return absBitBanked(m, &b) && errataBank(b); }(n));
    P(73, n->t_right && n->t_right->t_op == NOT && n->t_right->t_left && n->t_right->t_left->t_left && n->t_right->t_left->t_left->t_op == CONV && bitOffset(n->t_right->t_left->t_left) == bitOffset(n->t_left));
    P(74, sz(n->t_right) == 1);
    P(75, !isFloat(n));
    P(76, bitOffset(n) == 0); P(77, bitOffset(n) == 1); P(78, bitOffset(n) == 2); P(79, bitOffset(n) == 3);
    P(80, bitOffset(n) == 4); P(81, bitOffset(n) == 5); P(82, bitOffset(n) == 6); P(83, bitOffset(n) == 7);
    P(84, bitWidth(n) == 3); P(85, bitWidth(n) == 4); P(86, bitWidth(n) == 5); P(87, bitWidth(n) == 6);
    P(88, bitWidth(n) == 7); P(89, bitWidth(n) > 2); P(90, bitWidth(n) > 4);
    // plainData has to stand first: it proves the node is an ID, which idBank asserts. The same
    // order is kept in 92, 93, 94 and 267.
    P(91, plainData(n) && [](node_t *m) { const int32_t b = idBank(m); return b == BANK_BIG || b == BANK_NONE || errataBank(b); }(n));
    P(92, plainData(n) && !reentrantLocal(n->t_sym) && !inMinzorFunc() && idBank(n) == BANK_ACCESS);
    P(93, plainData(n) && !reentrantLocal(n->t_sym) && [](node_t *m) { const int32_t b = idBank(m); return (b == BANK_ACCESS || b >= 0) && !errataBank(b); }(n));
    P(94, plainData(n) && !reentrantLocal(n->t_sym) && idBank(n) == BANK_ACCESS && cg_chip && chip_isAccessSfrAddr(cg_chip, static_cast<uint32_t>(n->t_sym->s_addr)));
    P(95, codePtrN(n, 1));
    P(96, codePtrN(n, 2));
    P(97, isPtr(n) && sz(n) == 3 && !ramTarget(n) && (has(n, PF_CODEM) || has(n, PF_ABSCONST) || has(n, PF_SECCONST)));
    P(98, samesame(n));
    P(99, isPtr(n->t_left));
    P(100, sz(n) != 1);
    P(101, (isId(n) && n->t_sym->s_reg == 1) || (n->t_op == REG && n->t_val == 1));
    P(102, !n->t_left || n->t_left->t_op != REG);
    P(103, (n->t_type && isBitType(n->t_type)) || (n->t_op == BITFIELD && bitWidth(n) == 1));
    P(104, nullOnlyPtr(n->t_left) || nullOnlyPtr(n->t_right));
    P(105, zop(n));
    P(106, isFloat(n->t_left));
    P(107, unsOrBool(n->t_left));
    P(108, sz(n->t_left) == sz(n->t_right));
    P(109, cls(n->t_left) == ARITH_SIGNED);
    P(110, sz(n) == 1 && sz(n->t_left) == 4 && !isFloat(n->t_left));
    P(111, sz(n) == 1 && sz(n->t_left) == 8 && !isFloat(n->t_left));
    P(112, sz(n) == 1 && sz(n->t_left) == 2);
    P(114, sz(n) == 1 && (unsOrBool(n) || n->t_op == ASSHL || n->t_op == SHL));
    P(115, cls(n) == ARITH_SIGNED && sz(n) == 1);
    P(117, unsByte(n));
    P(118, sz(n->t_left) < sz(n) && sz(n->t_left) == 1 && cls(n->t_left) == ARITH_SIGNED && !isFloat(n));
    P(119, isPtr(n) ? (nullOnlyPtr(n->t_left) || bank0Ptr8(n->t_left)) : cls(n->t_left) != ARITH_SIGNED);
    P(120, isPtr(n) && !isPtr(n->t_left));
    P(121, cls(n) == ARITH_SIGNED && sz(n) == 2);
    P(122, sz(n) == sz(n->t_left) && isPtr(n->t_left));
    P(123, isPtr(n->t_left) && sz(n->t_left) == 3);
    P(124, !isFloat(n->t_left) && sz(n) == 2 && sz(n->t_left) == 3);
    P(125, data_stack_model == STACK_COMPILED);
    P(127, !isFloat(n) && !isFloat(n->t_left) && sz(n) == 3 && sz(n->t_left) == 4);
    P(128, !isFloat(n) && !isFloat(n->t_left) && sz(n) == 3 && sz(n->t_left) == 8);
    P(129, !isFloat(n) && constOrFar(n) && sz(n) == 3 && sz(n->t_left) == 4);
    P(130, !isFloat(n) && constOrFar(n) && sz(n) == 3 && sz(n->t_left) == 8);
    P(131, isFloat(n) && isFloat(n->t_left) && sz(n) == 3 && sz(n->t_left) == 4);
    P(132, !isFloat(n) && sz(n) == 3 && cls(n->t_left) == ARITH_SIGNED && sz(n->t_left) == 2);
    P(133, !isFloat(n) && sz(n) == 3 && unsByte(n->t_left));
    P(134, !isFloat(n) && sz(n) == 3 && cls(n->t_left) == ARITH_SIGNED && sz(n->t_left) == 1);
    P(135, isFloat(n));
    P(137, cls(n) == ARITH_SIGNED);
    P(139, sz(n) == 4 && sz(n->t_left) == 1 && cls(n->t_left) == ARITH_SIGNED && !isFloat(n));
    P(140, sz(n) == 4 && sz(n->t_left) == 2 && cls(n->t_left) == ARITH_SIGNED && !isFloat(n));
    P(141, cls(n) == ARITH_SIGNED && sz(n) == 4);
    P(142, isFloat(n) && sz(n) == 4 && isFloat(n->t_left) && sz(n->t_left) == 3);
    P(143, !isFloat(n) && !isFloat(n->t_left) && sz(n) == 4 && sz(n->t_left) == 3);
    P(144, sz(n) == 4 && sz(n->t_left) == 2 && cls(n->t_left) == ARITH_UNSIGNED && !isFloat(n));
    P(146, sz(n) == 8 && sz(n->t_left) == 1 && cls(n->t_left) == ARITH_SIGNED && !isFloat(n));
    P(147, sz(n) == 8 && sz(n->t_left) == 2 && cls(n->t_left) == ARITH_SIGNED && !isFloat(n));
    P(149, !isFloat(n) && !isFloat(n->t_left) && sz(n) == 8 && sz(n->t_left) == 3);
    P(150, sz(n) == 8 && sz(n->t_left) == 4 && cls(n->t_left) == ARITH_SIGNED && !isFloat(n));
    P(151, modeFlags & MODE_SPEEDOPT);
    P(152, !isFloat(n->t_left) && sz(n) == 1 && sz(n->t_left) == 3);
    P(153, unsByte(n->t_left));
    P(154, !isPtr(n));
    P(155, cls(n->t_left) == ARITH_SIGNED && sz(n->t_left) == 1);
    // Predicates 156 to 159 look at the value unmasked, so sign bits above the type count. A
    // two-byte constant held as -256 fails here, while predicate 256, which goes through byteOnly,
    // accepts it.
    P(156, (val(n) & ~0xff00ull) == 0);
    P(157, (val(n) & ~0xff0000ull) == 0);
    P(158, (val(n) & ~0xff000000ull) == 0);
    P(159, (val(n) & ~0xff00000000000000ull) == 0);
    P(160, val(n) == 255); P(161, val(n) == 0xff00); P(162, val(n) == 256); P(163, val(n) == 0x10000);
    P(164, val(n) == 0x1000000); P(165, val(n) >= 1 && val(n) <= 65535);
    P(167, isFloat(n) && sz(n) == 4);
    P(168, n->t_op == FCONST && sz(n) == 4 && (floatBits4(n) & 0x80000000u) && ((floatBits4(n) >> 23) & 0xff) == 0);
    P(169, isFloat(n) && sz(n) == 3);
    P(170, val(n) == 8); P(171, val(n) == 15); P(172, val(n) == 16); P(173, val(n) == 23); P(174, val(n) == 24);
    P(175, val(n) == 31); P(176, val(n) == 32); P(177, val(n) == 63); P(178, val(n) == 40); P(179, val(n) == 48);
    P(180, val(n) == 55); P(181, val(n) == 56); P(182, val(n) == 64); P(183, val(n) == 128); P(184, val(n) == 127);
    P(185, val(n) == 12); P(186, val(n) == 7);
    P(187, sz(n->t_right) == 2);
    P(188, !isPtr(n->t_left));
    P(189, cls(n->t_left) == ARITH_SIGNED && sz(n->t_left) == 2);
    P(190, cls(n->t_left) == ARITH_UNSIGNED && sz(n->t_left) == 2);
    P(191, cls(n->t_left) == ARITH_UNSIGNED && sz(n->t_left) == 3);
    P(192, sz(n->t_left) == 3);
    P(193, cls(n->t_left) == ARITH_SIGNED && sz(n->t_left) == 3);
    P(194, fsrId(n));
    P(195, val(n) == 4); P(196, val(n) == 5); P(197, val(n) == 6); P(198, val(n) >= 1 && val(n) <= 3);
    P(199, n->t_op == Pushsp && n->t_val > 4);
    P(200, mixed16(n));
    P(203, isId(n) && n->t_sym->s_callname && strcmp(n->t_sym->s_callname, "___lbdiv") == 0);
    P(204, isId(n) && n->t_sym->s_callname && strcmp(n->t_sym->s_callname, "___lbmod") == 0);
    P(205, !vaStart(n));
    // Waits for pointGraphCompleted, so the answer for the same node can change from false to true
    // once that flag is set.
    P(206, pointGraphCompleted && isId(n) && isFunctionType(n->t_sym->s_type) && (n->t_sym->s_flags & ABSADDR) && n->t_sym->s_addr != 0);
    P(207, sz(n) == 1 && isStruct(n));
    P(208, isFloat(n->t_right));
    P(209, nodeSideEffects(n) != 0);
    P(210, sz(n->t_left) == sz(n->t_right));
    P(212, isFloat(n->t_left) && sz(n->t_left) == 4);
    P(213, sz(n) == 2 && (n->t_op == REG || regVar(n)));
    P(214, sz(n) == 1 && (n->t_op == REG || regVar(n)));
    P(215, sz(n) == sz(n->t_left) && (!isFloat(n) || isFloat(n->t_left)));
    P(217, (val(n) & 0xff) == 0xff);
    P(218, bsfShift(n));
    P(219, ramPtrTo(n));
    P(220, fsrId(n->t_left));
    P(221, sz(n->t_left) >= 5 && sz(n->t_left) <= 128);
    P(222, sz(n->t_left) >= 5 && sz(n->t_left) <= 256);
    P(223, !(quals(n->t_left) & Q_VOLATILE) && sz(n->t_left) == 1);
    P(224, !(quals(n->t_left) & Q_VOLATILE) && sz(n->t_left) == 2);
    P(225, bank0Ptr8(n->t_right));
    P(226, codePtrN(n->t_right, 1));
    P(227, isId(n->t_left) && n->t_right && isId(n->t_right->t_right) && n->t_right->t_right->t_sym == n->t_left->t_sym);
    P(228, sameBank(n));
    P(229, isPtr(n) && sz(n) == 2);
    P(230, powerOfTwo(val(n)));
    // True for a run of low ones such as 255, since 256 is a power of two, and also for 0. A value
    // with all 64 bits set wraps to 0 and is refused.
    P(231, powerOfTwo(val(n) + 1));
    P(232, unsByte(n->t_right));
    P(233, cls(n->t_right) == ARITH_SIGNED && sz(n->t_right) == 1);
    P(234, val(n) == 1); P(235, val(n) == 128);
    // Compares only the bits of the node's type, so a one-byte constant matches both as 255 and as
    // -1. Predicate 262 wants all 64 bits set.
    P(236, (val(n) & nodeValueMask(n)) == nodeValueMask(n));
    P(237, n->t_val >= -256 && n->t_val <= -1);
    // Negative values other than the lone sign bit are reported by mach_bitCount as having 32 or
    // 64 bits, so they match neither this test nor the next one.
    P(238, [](node_t *m) { uint32_t p; return bitCount(m, &p) == 1; }(n));
    P(239, [](node_t *m) { uint32_t p; return bitCount(m, &p) == 2; }(n));
    P(240, oneBitAt(n, 8, 15)); P(241, oneBitAt(n, 16, 23)); P(242, oneBitAt(n, 24, 31)); P(243, oneBitAt(n, 32, 39));
    P(244, oneBitAt(n, 40, 47)); P(245, oneBitAt(n, 48, 55)); P(246, oneBitAt(n, 56, 63));
    P(247, oneBitComp(n, 0, 63));
    P(248, oneBitComp(n, 8, 15)); P(249, oneBitComp(n, 16, 23)); P(250, oneBitComp(n, 24, 31));
    P(251, oneBitComp(n, 32, 39)); P(252, oneBitComp(n, 40, 47)); P(253, oneBitComp(n, 48, 55));
    P(254, oneBitComp(n, 56, 63));
    P(255, byteOnly(n, 0)); P(256, byteOnly(n, 1)); P(257, byteOnly(n, 2)); P(258, byteOnly(n, 3));
    P(259, val(n) == 2);
    P(260, !(quals(n) & Q_VOLATILE) && !isFloat(n) && sz(n) == 4);
    P(261, !(quals(n) & Q_VOLATILE) && !isFloat(n) && sz(n) == 8);
    P(262, val(n) == ~0ull);
    P(263, val(n) == 0x8000);
    P(264, !(val(n) >> 63));
    P(265, starInc(n));
    P(266, isParamBase(n));
    P(267, plainData(n) && errataBank(idBank(n)));
    P(268, isRam(n));
    P(269, sz(n) > 4);
    P(270, sz(n) > 256);
    P(271, nullOnlyPtr(n->t_right) && flagCount(n->t_right) == 1);
    P(272, n->t_op == CONST && isPtr(n) && (pointeeQuals(n) & Q_FAR) && notCached(n));
    P(273, farOnly(n, 0));
    // isPtr comes first because it guarantees that the unqualified type exists before its t_sub is
    // read.
    P(274, isPtr(n) && [](node_t *m) { sym_type_t *s = typeUnqual(unq(m)->t_sub); return s && s->t_item == T_STRUCT; }(n));
    P(275, sz(n) <= 4 && isStruct(n));
    P(276, (quals(n) & Q_NEAR) && sz(n) >= 5 && isStruct(n));
    P(277, !(val(n) & 1));
    P(278, activeTblptrBytes() < 3);
    P(279, tblptruZero(n));
    P(280, activeTblptrBytes() < 4);
    P(281, farOnly(n, 2));
    P(282, farOnly(n, 3));
    P(287, val(n) == 3); P(288, val(n) == 10);
    P(289, !isPtr(n) && sz(n->t_left) < sz(n) && unsOrBool(n->t_left) && !isFloat(n));
    P(290, vaStart(n));
    P(291, named(n, "_WREG") && (n->t_sym->s_flags & ABSADDR) && mach_isAccessAddr(n->t_sym->s_addr));
    P(292, sz(n->t_left) == 2 && ramPtrTo(n->t_left));
    P(293, codePtr(n->t_left));
    P(294, isPtr(n->t_left) && sz(n->t_left) == 1 && (pointeeQuals(n->t_left) & Q_NEAR));
    P(295, sz(n) == 8 && sz(n->t_left) == 2 && cls(n->t_left) == ARITH_UNSIGNED && !isFloat(n));
    P(296, sz(n) == 8 && sz(n->t_left) == 4 && cls(n->t_left) == ARITH_UNSIGNED && !isFloat(n));
    // Reads the entry of the last pattern. With no patterns index 0 is used, which keeps t_npat -
    // 1 from going below zero.
    P(297, n->t_ret[n->t_npat ? n->t_npat - 1 : 0] != 0);
    P(299, inSmallConst(n));
    P(301, sameBaseMembers(n));
    P(302, quotientAndRemainder(n));
    P(303, sz(n) == 3 && ramPtr(n, true));
    return t;
}
// Built at compile time, so the table is complete before any other initialization runs.
constexpr std::array<pred_fn, CGEN_NPREDS + 1> preds = makePreds();
// clang-format on
#undef P

} // namespace

bool zep18_someTarget(const trees_node_t *ptr, bool (*test)(sym_symbol_t *))
{
    if (!ptr || !ptr->t_point || !ptr->t_point->p_targets)
        return false;
    // The vector belongs to this function and is freed before the return, so the loop ends through
    // found and not by returning early. The test receives the symbol as recorded and has to cope
    // with null itself, as the caller in reentVaFunc does.
    vec_t *targets = ptrset_toVector(ptr->t_point->p_targets);
    bool found = false;
    for (uint32_t i = 0; i < vec_size(targets) && !found; i++)
        found = test(static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym);
    vec_free(targets);
    return found;
}

bool mach_predicate(trees_node_t *node, uint32_t n)
{
    // The bound is checked before the table is indexed. For a known number a null node simply
    // fails the predicate; a number without an entry raises the alert below and also yields false.
    if (n <= CGEN_NPREDS && preds[n])
        return node && preds[n](node);
    // The tables name predicates up to 298; a number past them has no name.
    const char *name = n <= CGEN_NPREDS && cgen_tables && cgen_tables->predNames ? cgen_tables->predNames[n] : nullptr;
    alert(689, name && *name ? name : strcache_printf("%u", n));
    return false;
}

void mach_bitCount(uint64_t value, uint32_t *count, uint32_t *position)
{
    // The word is 64 bits wide with long long enabled and 32 bits otherwise, which decides the
    // highest position and the mask used for the rest of the count.
    const bool wide = longLongEnabled();
    const uint32_t top = wide ? 63 : 31;
    const uint64_t mask = wide ? ~0ull : 0xffffffffull;
    const uint64_t sign = 1ull << top;
    const auto s = static_cast<int64_t>(value);
    // The sign bit alone is a single bit at the top and must be caught before the test for
    // negative values. In 32-bit mode it can arrive as 0x80000000 or sign-extended as INT32_MIN,
    // and both give count 1 and position 31.
    if (value == sign || (!wide && s == INT32_MIN)) {
        *count = 1;
        *position = top;
        return;
    }
    // Zero and the remaining negative values report every bit of the word, 32 or 64, so callers
    // looking for one or two set bits never match them.
    if (s < 1) {
        *count = top + 1;
        *position = top;
        return;
    }
    // In 32-bit mode the masked value can still be zero, as for 1 << 32. The count is then 0 and
    // the position falls back to the top, because __builtin_ctzll is undefined for zero.
    const uint64_t v = value & mask;
    *count = static_cast<uint32_t>(__builtin_popcountll(v));
    *position = v ? static_cast<uint32_t>(__builtin_ctzll(v)) : top;
}

bool mach_isAccessAddr(uint64_t address)
{
    // Addresses above 32 bits are refused before the cast, which would otherwise cut them down to
    // some unrelated low address.
    return cg_chip && address <= 0xffffffffu && chip_isAccessBankAddr(cg_chip, static_cast<uint32_t>(address));
}

int32_t rangeBank(uint64_t address, uint64_t size)
{
    // A size of 0 is treated as one byte. An object at 0x1FE of size 4 ends at 0x201, so it
    // touches banks 1 and 2 and gives BANK_BIG; at 0x1FC it ends at 0x1FF and stays in bank 1.
    const uint64_t last = address + (size ? size - 1 : 0);
    if (address / 256 != last / 256)
        return BANK_BIG;
    if (cg_chip && address <= 0xffffffffu) {
        const auto a = static_cast<uint32_t>(address), l = static_cast<uint32_t>(last);
        // For access RAM both ends must be inside, since its border may fall within a bank. For
        // special function registers only the first address is tested.
        if ((chip_isAccessRamAddr(cg_chip, a) && chip_isAccessRamAddr(cg_chip, l)) ||
            chip_isAccessSfrAddr(cg_chip, a))
            return BANK_ACCESS;
    }
    return static_cast<int32_t>(address / 256);
}

// Follows left operands to an ID, call or constant and reports the bank of what it finds. A
// constant or a missing symbol gives BANK_NONE with a null owner. An owner of null together with
// OWNER_SFR means that the place is a hardware register and belongs to no symbol.
zep18_bank_t bankOf(trees_node_t *node)
{
    zep18_bank_t r = {BANK_NONE, nullptr, OWNER_SYMBOL};
    while (node && node->t_op != ID && node->t_op != CALL && node->t_op != CONST && lexArity(node->t_op) != NULLARY)
        node = node->t_left;
    if (!node || node->t_op == CONST)
        return r;
    sym_symbol_t *s = node->t_sym;
    if (node->t_op == CALL) {
        sym_symbol_t *fn = nodeCallee(node);
        // A call is located by where its value is returned; if there is no such symbol, the base
        // of the callee's argument area stands in. An unknown callee leaves s null and the result
        // at BANK_NONE.
        s = fn ? symCallValueBase(fn, node->t_flag) : nullptr;
        if (!s && fn)
            s = symArgBase(fn);
    }
    if (!s || (node->t_op != ID && node->t_op != CALL))
        return r;
    r.owner = s;
    // Compares with the whole of S2_INREG, so if that constant has several bits, all of them must
    // be set and not just one.
    if ((s->s_flags2 & S2_INREG) == S2_INREG) {
        r.bank = BANK_ACCESS;
        r.owner = nullptr;
        r.tag = OWNER_SFR;
        return r;
    }
    if (s->s_flags & ABSADDR) {
        const bool bit = isBitType(s->s_type);
        // Bit objects carry a bit address, so it is turned into a byte address and the object is
        // taken as one byte long: bit address 1987 is bit 3 of byte 248.
        const uint64_t addr = bit ? s->s_addr / 8 : s->s_addr;
        r.bank = rangeBank(addr, bit ? 1 : typeSize(s->s_type));
        if (cg_chip && addr <= 0xffffffffu && chip_isAccessSfrAddr(cg_chip, static_cast<uint32_t>(addr))) {
            r.owner = nullptr;
            r.tag = OWNER_SFR;
        }
        return r;
    }
    // Objects without a fixed address take the bank of their address space; without a space the
    // bank remains unknown.
    r.bank = s->s_space ? s->s_space->v_bank : BANK_NONE;
    return r;
}
