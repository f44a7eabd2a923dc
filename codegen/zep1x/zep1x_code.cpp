// Pointer classification and the pointer-size computation.
#include "zep1x_code.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "lex.h"
#include "ptrflags.h"
#include "ptrkind.h"
#include "qvdebug.h"
#include "zep18_pred.h"

namespace {

// The default behind zep1x_callGraphBuilt. While it answers false, pruning stays off and only the
// relaxed rule can drop unreachable targets.
bool notBuilt()
{
    return false;
}

// The eeprom qualifier without the volatile it implies.
constexpr uint64_t EEPROM_BIT = Q_EEPROM & ~Q_VOLATILE;

bool isFtn(const sym_symbol_t *s)
{
    sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    return t && t->t_item == T_FTN;
}

bool isExternOrStatic(const sym_symbol_t *s)
{
    return s->s_storage == GLOBVAR || s->s_storage == STOR_STATIC;
}

bool isLocal(const sym_symbol_t *s)
{
    return s->s_storage == STOR_PARAM || s->s_storage == STOR_AUTO;
}

sym_symbol_t *partOf(sym_symbol_t *s)
{
    // s_owner means the enclosing object only for S_MEMBOBJ symbols; for a local variable it can
    // be the function, which is how classifyTarget reads it.
    return s && (s->s_flags & S_MEMBOBJ) ? s->s_owner : nullptr;
}

bool placedAbsolute(const sym_symbol_t *s)
{
    // Address 0 counts as not placed yet; byPlace warns about such an object when its address is
    // taken.
    return s && (s->s_flags & ABSADDR) && s->s_addr != 0;
}

// The pointer variable's type points to an eeprom-qualified type.
bool isEepromPointer(sym_symbol_t *var)
{
    sym_type_t *t = var ? typeUnqual(var->s_type) : nullptr;
    // Testing against Q_EEPROM itself would also match a target that is merely volatile.
    return t && t->t_item == T_PTR && (typeQuals(t->t_sub) & EEPROM_BIT);
}

// Copies the set into a plain vector and frees the one ptrset_toVector made. The points themselves
// are shared, not copied, so target kinds written on them while classifying stay there.
std::vector<sym_point_t *> targetsOf(const sym_point_t *p)
{
    std::vector<sym_point_t *> out;
    if (!p->p_targets)
        return out;
    vec_t *v = ptrset_toVector(p->p_targets);
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(static_cast<sym_point_t *>(vec_elementAt(v, i)));
    vec_free(v);
    return out;
}

bool pseudoNamed(const sym_symbol_t *s, const char *name)
{
    // The flag test keeps an ordinary object that happens to be called RAM or NULL from being
    // taken for the pseudo-object.
    return s && (s->s_flags & S_ABSPSEUDO) && s->s_lexname && strcmp(s->s_lexname, name) == 0;
}

uint32_t accessBank()
{
    return cg_chip ? chip_getAccessRamBank(cg_chip) : 0;
}

uint64_t ramLimit()
{
    return cg_chip ? cg_chip->c_ramsize : 0;
}

// The conditions under which reachability prunes targets, apart from the
// built call graph and the EEPROM pointer.
bool reachabilityTrusted()
{
    if (optLevel > 1 && (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT)))
        return true;
    if (data_stack_model & STACK_REENTRANT)
        return true;
    return lex_state.curfunc && (lex_state.curfunc->s_flags2 & S2_REENTRANT);
}

// One target's contribution; the adders note that something was added.
struct target_t {
    sym_point_t *P;
    sym_point_t *t;
    // Tells classifyTarget whether the default is still needed. Flags put on P directly with
    // ptrflags_add, such as PF_VARARG, do not count.
    bool added = false;
    void flag(uint32_t id)
    {
        ptrflags_add(P, id);
        added = true;
    }
    void kind(uint32_t id)
    {
        ptrflags_addTarget(t, id);
        added = true;
    }
    void bank(uint32_t b)
    {
        ptrflags_addBank(P, b);
        added = true;
    }
    void allBanks()
    {
        ptrflags_addAllBanks(P);
        added = true;
    }
};

// Steps for one object in its space and by its type; false when the
// target ends before the default.
void byPlace(target_t &c, sym_symbol_t *T, bool absolute)
{
    // Flags are collected from the space first and from the qualifiers after it, so one object can
    // add several. Space kind 0 gives code memory, kind 3 EEPROM and kind 1 banked RAM. An object
    // that matches nothing leaves c.added as it was, and the caller then applies its default.
    sym_symbol_t *owner = partOf(T);
    sym_varspace_t *space = symSpace(T);
    if (space && space != sym_nullspace) {
        if (space->v_kind == 0) {
            c.flag(PF_CODEM);
            c.kind(PF_ROMTARGET);
            if (absolute)
                c.flag(PF_ABSCONST);
            if (T->s_section || (owner && owner->s_section))
                c.flag(PF_SECCONST);
            if (T->s_flags & S_DECLONLY)
                c.flag(PF_FAR);
        } else if (space->v_kind == 3) {
            c.flag(PF_EEPROM);
            c.kind(PF_ROMTARGET);
            c.kind(PF_RAMTARGET);
        }
    } else if (space == sym_nullspace && space) {
        c.flag(PF_NULL);
        ptrflags_add(c.t, PF_NULL);
    }
    const bool isConst = symHasQual(T, Q_CONST);
    // A const object counts as code memory even without a space of its own, unless it is a local
    // or is cached in RAM.
    if (isConst && !isLocal(T) && !(T->s_flags & S_RAMCACHED)) {
        c.flag(PF_CODEM);
        c.kind(PF_ROMTARGET);
        if (T->s_flags & S_DECLONLY)
            c.flag(PF_FAR);
    }
    if (symHasQual(T, Q_FAR))
        c.flag(PF_FAR);
    if (space && space != sym_nullspace && space->v_kind == 1) {
        // BANK_ACCESS is a marker and not a bank number, so it is translated before the sign test.
        // Other negative values mean that no single bank is known, while 5 simply gives bank 5.
        if (space->v_bank == BANK_ACCESS)
            c.bank(accessBank());
        else if (space->v_bank < 0)
            c.flag(PF_ANYBANK);
        else
            c.bank(static_cast<uint32_t>(space->v_bank));
        c.kind(PF_RAMTARGET);
    } else if (!isConst && (T->s_flags & S_DECLONLY)) {
        c.kind(PF_RAMTARGET);
        c.flag(PF_ANYBANK);
    }
    if (!space || space == sym_nullspace || suppress_output || featureScan)
        return;
    // An address taken before the object has one: comparisons may be wrong.
    if ((T->s_flags & ABSADDR) && T->s_addr == 0 && (T->s_flags2 & S2_ADDRTAKEN) &&
        !(T->s_flags & (S_ADDRCHECK | S_FAKE))) {
        symAlertOnce(1413, T, T->s_basename ? T->s_basename : "");
        // Makes the condition above false from now on, so classifying T again for another pointer
        // stays quiet.
        T->s_flags |= S_ADDRCHECK;
    }
}

// Adds to P what one target implies. The steps first drop targets that cannot matter, then handle
// the pseudo-objects and functions, and finally absolute, stack and ordinary objects; an early
// return ends this target's contribution. A target without a symbol that was not dropped is
// treated like the pseudo-object RAM and may lie in any bank.
void classifyTarget(sym_point_t *P, sym_point_t *t, bool prune, bool relaxed, bool eepromPtr)
{
    sym_symbol_t *var = P->p_sym;
    sym_symbol_t *T = t ? t->p_sym : nullptr;
    // Globals, statics and bare declarations are kept even when a function is unreachable, since
    // their storage does not belong to one function.
    if (prune && T && !isExternOrStatic(T) && !(T->s_flags & S_DECLONLY)) {
        sym_symbol_t *fn = T->s_owner;
        if (fn && isFtn(fn) && (fn->s_flags2 & S2_UNREACHABLE))
            return;
    }
    // An EEPROM pointer takes no flags from a target outside EEPROM. The mismatch is reported
    // unless output is suppressed, a feature scan is running or the pointer belongs to a library
    // function.
    if (eepromPtr && !(T && symHasQual(T, EEPROM_BIT))) {
        sym_symbol_t *fn = symOwnerFunc(var);
        if (!suppress_output && !featureScan && !(fn && (fn->s_flags & S_LIBSYM)))
            symAlertOnce(2216, var, symSourceName(var));
        return;
    }
    if (T && !isExternOrStatic(T) && symHasQual(T, EEPROM_BIT))
        return;
    if (var && T && relaxed && (T->s_flags2 & S2_UNREACHABLE) && !isFtn(T))
        return;
    if (var && T) {
        if (T->s_uses)
            T->s_flags2 |= S2_ADDRTAKEN;
        sym_symbol_t *fn = var->s_storage == STOR_PARAM ? symOwnerFunc(var) : nullptr;
        if (fn && (fn->s_flags2 & S2_VARIADIC) && t->p_flags && ptrflags_has(t, PF_VARARG))
            ptrflags_add(P, PF_VARARG);
    }
    target_t c{P, t};
    if (T) {
        // The size is only raised here, so the reach found by an earlier classification is kept.
        P->p_size = std::max(P->p_size, typeSize(T->s_type));
        sym_varspace_t *sp = symSpace(T);
        if (var && T->s_uses && (T->s_flags2 & S2_INITASSIGNED) && sp && sp != sym_nullspace)
            var->s_flags2 |= S2_INITTARGETS;
    }
    if (pseudoNamed(T, "NULL")) {
        c.flag(PF_NULL);
        return;
    }
    if (pseudoNamed(T, "DEFAULT")) {
        c.allBanks();
        ptrflags_addList(P, PF_CODEM, PF_ANYBANK, PF_ABSCONST, 0u);
        c.kind(PF_ROMTARGET);
        c.kind(PF_RAMTARGET);
        return;
    }
    if (!T || pseudoNamed(T, "RAM")) {
        c.allBanks();
        c.flag(PF_ANYBANK);
        c.kind(PF_RAMTARGET);
        return;
    }
    if (isFtn(T)) {
        c.flag(PF_FUNC);
        return;
    }
    const bool ownAbs = placedAbsolute(T);
    const bool absolute = ownAbs || symInAbsOwner(T);
    if (absolute) {
        sym_symbol_t *owner = partOf(T);
        // A member's address is its owner's plus its offset: an owner at 0x200 and an offset of 4
        // give 0x204.
        const uint64_t addr = ownAbs ? T->s_addr : owner->s_addr + static_cast<uint64_t>(T->s_offset);
        sym_varspace_t *sp = symSpace(T);
        // Absolute data is settled inside this block. Only a const or far object outside a kind 1
        // space goes on below as code memory.
        if ((sp && sp != sym_nullspace && sp->v_kind == 1) || !symHasQual(T, Q_CONST | Q_FAR)) {
            c.kind(PF_RAMTARGET);
            if (addr > ramLimit()) {
                c.flag(PF_NOSMALLCONST);
                c.flag(PF_NOMEDIUMCONST);
            }
            const int32_t b = rangeBank(addr, typeSize(T->s_type));
            if (b == BANK_ACCESS)
                c.bank(accessBank());
            else if (b == 0)
                c.bank(0);
            else
                c.flag(PF_ANYBANK);
            return;
        }
        c.flag(PF_CODEM);
        c.flag(PF_ABSCONST);
        c.kind(PF_ROMTARGET);
        c.flag(PF_NOSMALLCONST);
        if (addr <= ramLimit())
            c.flag(PF_NOMEDIUMCONST);
    }
    // A parameter or auto of a reentrant function lives on the software stack, so its space and
    // bank are not looked at.
    sym_symbol_t *fn = isLocal(T) ? symOwnerFunc(T) : nullptr;
    if (fn && (fn->s_flags2 & S2_REENTRANT)) {
        c.flag(PF_STACKVAR);
        c.kind(PF_RAMTARGET);
        return;
    }
    byPlace(c, T, absolute);
    // The default must stay off a target that is already described: it would widen a pointer into
    // one bank to all banks.
    if (c.added)
        return;
    if (symHasQual(T, Q_CONST)) {
        c.flag(PF_CODEM);
        c.flag(PF_ANYBANK);
        c.kind(PF_ROMTARGET);
    } else {
        c.allBanks();
        c.flag(PF_ANYBANK);
        c.kind(PF_RAMTARGET);
    }
}

// The const-model questions of the size computation order the globals by
// size, which asks pointer sizes again: inside a computation a pointer keeps
// the size its type has.
bool computing;

// Classifies p and derives size and kind from its flags. A nested question, asked while computing
// is set, is answered from the declared type, or with romPtrSize() when that is not a pointer;
// otherwise sizes and the ordering of globals would keep asking each other.
zep18_ptrclass_t sizeAndKind(sym_point_t *p)
{
    if (!p)
        return mach_ptrClassify(nullptr);
    if (computing) {
        sym_type_t *t = p->p_sym ? typeFtnArrayBase(p->p_sym->s_type) : nullptr;
        const uint32_t n = t && t->t_item == T_PTR ? typeSize(t) : romPtrSize();
        return {n, ptr_voidKind(static_cast<int32_t>(n))};
    }
    // Clears the mark on every way out of the scope. Left set, it would make later questions
    // return the declared size without classifying.
    struct guard_t {
        guard_t() { computing = true; }
        ~guard_t() { computing = false; }
    } guard;
    pointClassify(p);
    zep18_ptrclass_t sc{};
    const zep18_ptrclass_t k = mach_ptrClassify(p);
    ptrSizeKindSet(&sc, k.size, k.kind);
    return sc;
}

} // namespace

bool (*zep1x_callGraphBuilt)() = notBuilt;
uint32_t (*zep1x_pointSizeOverride)(sym_point_t *) = nullptr;

// Starts from an emptied flag list, adds one target after another and then fills the gaps.
// PF_WARNED or PF_VARARG is carried over the rebuild; when both are set, only PF_WARNED is.
void pointClassify(sym_point_t *P)
{
    DB_ASSERT(P != nullptr);
    if (!P)
        return;
    if (ptrflags_has(P, PF_WARNED))
        ptrflags_setList(P, PF_WARNED, 0u);
    else if (ptrflags_has(P, PF_VARARG))
        ptrflags_setList(P, PF_VARARG, 0u);
    else
        ptrflags_clear(P);
    sym_symbol_t *var = P->p_sym;
    if (pointIsFuncPtr(P) || isFtn(var))
        ptrflags_add(P, PF_FUNC);
    P->p_classcount++;

    const bool eepromPtr = isEepromPointer(var);
    const bool built = zep1x_callGraphBuilt && zep1x_callGraphBuilt();
    const bool trusted = reachabilityTrusted();
    // prune needs the built graph and relaxed its absence, so at most one of them holds. An EEPROM
    // pointer is pruned as soon as the graph exists, without the optimisation or stack conditions.
    const bool prune = built && (eepromPtr || trusted);
    const bool relaxed = !built && trusted;
    for (sym_point_t *t : targetsOf(P))
        classifyTarget(P, t, prune, relaxed, eepromPtr);

    // With no flags from any target, a const pointer variable is taken to point to code memory.
    if (ptrflags_count(P) == 0 && var && symHasQual(var, Q_CONST)) {
        ptrflags_add(P, PF_CODEM);
        if (placedAbsolute(var) || symInAbsOwner(var))
            ptrflags_add(P, PF_ABSCONST);
    }
    // An empty flag list also passes pointIsEepromOnly, so a non-const pointer without targets
    // leaves here with PF_NULL instead of nothing.
    if (pointIsEepromOnly(P) && !ptrflags_has(P, PF_NULL))
        ptrflags_add(P, PF_NULL);
}

void zep1x_codeReset()
{
    zep1x_callGraphBuilt = notBuilt;
    zep1x_pointSizeOverride = nullptr;
    computing = false;
}

uint32_t pointSize(sym_point_t *point)
{
    // The override replaces the whole computation: nothing is classified and no size is stored.
    // pointPtrId does not ask it.
    if (zep1x_pointSizeOverride)
        return zep1x_pointSizeOverride(point);
    const zep18_ptrclass_t k = sizeAndKind(point);
    if (point)
        pointSetSize(point, k.size);
    return k.size;
}

// Stores the size just as pointSize does, so asking for the kind also updates the pointer
// variable.
uint32_t pointPtrId(sym_point_t *point)
{
    const zep18_ptrclass_t k = sizeAndKind(point);
    if (point)
        pointSetSize(point, k.size);
    return k.kind;
}

bool pointIsEepromOnly(sym_point_t *point)
{
    if (!point || !point->p_flags || ptrflags_count(point) == 0)
        return true;
    return !ptrflags_hasOther(point, PF_EEPROM, PF_NULL, PF_WARNED, PF_VARARG, 0u);
}

void ptrSizeKindSet(zep18_ptrclass_t *sc, uint32_t sz, uint32_t kind)
{
    DB_ASSERT(sc != nullptr);
    if (!sc)
        return;
    if (sc->kind == PTR_NULL) {
        DB_ASSERT(sc->size <= sz);
        sc->size = sz;
        sc->kind = kind;
        return;
    }
    // For these kinds the size can only grow and the kind follows from it, so the kind argument is
    // ignored. A record of size 1 given 2 becomes size 2 with ptr_voidKind(2); given 1 it stays as
    // it is.
    if (sc->kind >= 1 && sc->kind <= 3) {
        if (sz > sc->size) {
            sc->size = sz;
            sc->kind = ptr_voidKind(static_cast<int32_t>(sz));
        }
        return;
    }
    DB_ASSERT(sc->kind == PTR_NULL);
    sc->size = sz;
    sc->kind = kind;
}

bool symHasQual(sym_symbol_t *sym, uint64_t bits)
{
    if (!sym)
        return false;
    if (typeQuals(sym->s_type) & bits)
        return true;
    // Only the direct owner is asked, and one matching bit is enough.
    sym_symbol_t *owner = partOf(sym);
    return owner && (typeQuals(owner->s_type) & bits);
}

bool symInAbsOwner(sym_symbol_t *sym)
{
    return placedAbsolute(partOf(sym));
}

// Counts a pointer with at least 3 bytes, whatever its type says: a 2-byte pointer gives 3, and a
// 2 by 5 array of pointers gives 10 * 3 = 30. Other arrays take typeSize of the whole object,
// which already covers the dimensions.
uint32_t symAllocSize(sym_symbol_t *obj)
{
    if (!obj)
        return 0;
    sym_type_t *t = typeUnqual(obj->s_type);
    uint32_t count = 1;
    bool array = false;
    while (t && t->t_item == T_ARRAY) {
        array = true;
        count *= t->t_dim;
        t = typeUnqual(t->t_sub);
    }
    if (t && t->t_item == T_PTR)
        return array ? count * 3 : std::max(typeSize(obj->s_type), 3u);
    return typeSize(obj->s_type);
}
