// ZEP18 pointer sizes, the const model, the pseudo targets of constant
// pointers and the space and placement questions of the allocation.
#include "zep18_spaces.h"

#include <algorithm>
#include <cstring>

#include "alert.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmode.h"
#include "lex.h"
#include "ptrflags.h"
#include "qvdebug.h"
#include "trees.h"

uint32_t cpSize;
zep18_tblptr_t zep18_tblptr;
int zep18_constModelsForced;

namespace {

bool farFuncPtrSeen;
bool smallLatchedOff, mediumLatchedOff;
sym_symbol_t *nullTarget, *defaultTarget, *romTarget, *ramTarget;

uint32_t romTop()
{
    return cg_chip ? chip_getRomTop(cg_chip) : 0;
}

uint32_t ramSize()
{
    return cg_chip ? cg_chip->c_ramsize : 0;
}

bool startsWith(const char *s, const char *prefix)
{
    return s && strncmp(s, prefix, strlen(prefix)) == 0;
}

bool nameIs(const char *s, const char *name)
{
    return s && strcmp(s, name) == 0;
}

// A class's memory kind is the number of the memory space that holds it.
uint32_t memoryKind(const lists_class_t *cls)
{
    return cls->space ? cls->space->number : cls->kind;
}

// Bytes of const data the lists hold.
uint32_t constTotal()
{
    lexPrepareGlobals();
    return lex_totals.constsize;
}

// Const data fits the program memory above the RAM image at all.
bool fitsRom(uint32_t total)
{
    const uint32_t top = romTop(), ram = ramSize();
    return ram < top && static_cast<uint64_t>(top) - 1 - ram >= total;
}

const lists_range_t *smallestBlock(const char *className)
{
    const lists_class_t *cls = lists_findClassInSpaces(cg_memspaces, className);
    const lists_range_t *r = cls ? lists_smallestFreeBlock(cls) : nullptr;
    DB_ASSERT(!r || r->hi >= r->lo);
    return r && r->hi >= r->lo ? r : nullptr;
}

sym_symbol_t *pseudo(sym_symbol_t **slot, const char *name, uint64_t quals, uint64_t address, sym_varspace_t *space)
{
    if (!*slot) {
        *slot = symNewAbsObject(name, quals, 1, address);
        (*slot)->s_storage = STOR_STATIC;
        (*slot)->s_space = space;
    }
    return *slot;
}

} // namespace

void zep18_spacesReset()
{
    cpSize = 0;
    farFuncPtrSeen = false;
    smallLatchedOff = mediumLatchedOff = false;
    zep18_constModelsForced = 0;
    nullTarget = defaultTarget = romTarget = ramTarget = nullptr;
    zep18_tblptr = {};
}

// ---------------------------------------------------------- pointer sizes

uint32_t funPtrSize(sym_symbol_t *sym)
{
    if (cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR))
        return romTop() > 0xFFFF ? 3 : 2;
    if (sym) {
        sym_type_t *t = typeUnqual(sym->s_type);
        if (t && t->t_item == T_PTR) {
            uint64_t q = typeQuals(t->t_sub);
            if (q & Q_FAR) {
                farFuncPtrSeen = true;
                return 3;
            }
            if (q & Q_NEAR)
                return 2;
        }
    }
    if (farFuncPtrSeen)
        return 3;
    return cpSize ? cpSize : romPtrSize();
}

uint32_t constPtrSize()
{
    if (cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR))
        return funPtrSize(nullptr);
    return cpSize ? cpSize : romPtrSize();
}

uint32_t romPtrSize()
{
    if (cpSize)
        return cpSize;
    return romTop() < 0x10000 ? 2 : 3;
}

uint32_t smallSize(sym_symbol_t *sym)
{
    uint32_t n = sym ? typeSize(sym->s_type) : 0;
    return n <= 3 ? n : 0;
}

// ------------------------------------------------------------- const model

bool smallconstFits()
{
    if (zep18_constModelsForced)
        return zep18_constModelsForced == 1;
    if (smallLatchedOff)
        return false;
    const uint32_t total = constTotal();
    const lists_range_t *r = fitsRom(total) ? smallestBlock("SMALLCONST") : nullptr;
    if (r && std::min<uint64_t>(r->hi - r->lo, 254) >= total && total < 255)
        return true;
    smallLatchedOff = true;
    return false;
}

bool mediumconstFits()
{
    if (zep18_constModelsForced)
        return zep18_constModelsForced == 2;
    if (mediumLatchedOff)
        return false;
    const uint32_t total = constTotal();
    const lists_range_t *r = fitsRom(total) ? smallestBlock("MEDIUMCONST") : nullptr;
    if (r && static_cast<int64_t>(r->hi) - 1 - r->lo >= static_cast<int64_t>(total))
        return true;
    mediumLatchedOff = true;
    return false;
}

namespace {

// The table-pointer count; 0 only when nothing needs the table pointer.
uint32_t tblptrCount()
{
    const zep18_tblptr_t &t = zep18_tblptr;
    if (minzorFlags)
        return 3;
    uint32_t f = 0;
    if (t.romPtrDerefSeen) {
        f = funPtrSize(nullptr);
        if (f == 3)
            return 3;
    }
    if (t.simpleByteLarge || t.rom24AccessSeen || t.farramUsed)
        return 3;
    uint32_t a = f, floor = 0;
    if (t.simpleByteEmitted || t.rom16AccessSeen)
        a = floor = 2;
    if (t.absConstSeen) {
        if (t.absConstTop > 0xFFFF)
            return 3;
        a = floor = 2;
    }
    if (constTotal() == 0)
        return a;
    if (t.farObjects || t.absConstSeen) {
        if (romTop() > 0xFFFE)
            return 3;
        floor = 2;
    }
    if (smallconstFits())
        return std::max(floor, 1u);
    if (mediumconstFits())
        return std::max(floor, 2u);
    return 3;
}

} // namespace

uint32_t activeTblptrBytes()
{
    return tblptrCount();
}

void constPtrKind16(zep18_ptrclass_t *out)
{
    const uint32_t n = tblptrCount();
    out->size = 2;
    out->kind = (n == 1 || n == 2) ? 35 : 34;
}

// ----------------------------------------------------- pointer classification

namespace {

constexpr uint32_t K_VOID1 = 1, K_CODE2b = 25, K_BANK0 = 30, K_CODE1a = 31, K_CODE2a = 32, K_CODE3 = 33,
                   K_MIXED3 = 36, K_FUNC2 = 37, K_FUNC3 = 38, K_BANKN = 39;

zep18_ptrclass_t voidKind(uint32_t size)
{
    return {size, K_VOID1 + size - 1};
}

bool flag(sym_point_t *p, uint32_t id)
{
    return p->p_flags && ptrflags_has(p, id);
}

bool anyBankFlag(sym_point_t *p)
{
    return p->p_flags && ptrflags_hasAnyBank(p);
}

bool nullOnly(sym_point_t *p)
{
    return !p->p_flags || ptrflags_count(p) == 0 || !ptrflags_hasOther(p, PF_EEPROM, PF_NULL, PF_WARNED, PF_VARARG, 0u);
}

bool targetsRam(sym_point_t *p, bool farOK)
{
    for (uint32_t id : {PF_CODEM, PF_EEPROM, PF_ABSCONST, PF_SECCONST, PF_FUNC})
        if (flag(p, id))
            return false;
    if (flag(p, PF_FAR) && !farOK)
        return false;
    if (flag(p, PF_NULL) || flag(p, PF_ANYBANK) || flag(p, PF_STACKVAR) || flag(p, PF_ACCESS))
        return true;
    return anyBankFlag(p);
}

bool targetsRom(sym_point_t *p, bool farOK)
{
    if (flag(p, PF_ANYBANK) || flag(p, PF_STACKVAR) || flag(p, PF_ACCESS) || anyBankFlag(p))
        return false;
    if (flag(p, PF_FAR) && !farOK)
        return false;
    return flag(p, PF_NULL) || flag(p, PF_CODEM) || flag(p, PF_ABSCONST) || flag(p, PF_SECCONST) || flag(p, PF_FUNC);
}

// Every RAM target lies in the access RAM's bank, and that is bank 0.
bool accessBankOnly(sym_point_t *p)
{
    const uint32_t bank = cg_chip ? chip_getAccessRamBank(cg_chip) : 0;
    if (bank != 0)
        return false;
    return !ptrflags_hasOther(p, PF_BANK0, PF_NULL, PF_ACCESS, 0u);
}

sym_type_t *pointeeOf(sym_symbol_t *s)
{
    sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    return t && t->t_item == T_PTR ? t->t_sub : nullptr;
}

zep18_ptrclass_t smallConstMixed()
{
    zep18_ptrclass_t k{};
    constPtrKind16(&k);
    return k;
}

} // namespace

zep18_ptrclass_t mach_ptrClassify(sym_point_t *p)
{
    if (!p)
        return voidKind(romPtrSize());
    if (flag(p, PF_FUNC)) {
        const uint32_t f = funPtrSize(p->p_sym);
        return {f, f == 3 ? K_FUNC3 : K_FUNC2};
    }
    sym_symbol_t *var = p->p_sym;
    sym_type_t *pointee = pointeeOf(var);
    if (pointee && typeUnqual(pointee) && typeUnqual(pointee)->t_item == T_BASIC) {
        const uint32_t f = funPtrSize(nullptr);
        if (f == 3)
            return voidKind(3);
    }
    const uint64_t pq = pointee ? typeQuals(pointee) : 0;
    const bool smallRom = romTop() < 0x10000;
    const bool noMedium = flag(p, PF_NOMEDIUMCONST);
    if (pq & Q_RAM)
        return {2, K_BANKN};
    if (pq & Q_ROM)
        return smallRom && !noMedium ? zep18_ptrclass_t{2, K_CODE2b} : zep18_ptrclass_t{3, K_CODE3};
    const bool far = flag(p, PF_FAR);
    if (minzorFlags) {
        if (nullOnly(p)) {
            if (smallRom && !noMedium)
                return voidKind(2);
            if (var)
                return (pq & Q_FAR) ? voidKind(3) : !(pq & Q_CONST) ? voidKind(2) : voidKind(3);
            return voidKind(suppress_output ? 2 : 3);
        }
        if (targetsRom(p, true))
            return far || !smallRom || noMedium ? zep18_ptrclass_t{3, K_CODE3} : zep18_ptrclass_t{2, K_CODE2b};
        if (targetsRam(p, false))
            return {2, K_BANKN};
        return {3, K_MIXED3};
    }
    if (targetsRam(p, false)) {
        if (accessBankOnly(p) && !flag(p, PF_VARARG) && p->p_size < 256)
            return {1, K_BANK0};
        return {2, K_BANKN};
    }
    const bool absOrSec = flag(p, PF_ABSCONST) || flag(p, PF_SECCONST);
    if (targetsRom(p, true)) {
        if (absOrSec || far)
            return {3, K_CODE3};
        if (smallconstFits() && p->p_size < 256 && !flag(p, PF_NOSMALLCONST) && !noMedium && !flag(p, PF_VARARG))
            return {1, K_CODE1a};
        if (!mediumconstFits() || noMedium)
            return {3, K_CODE3};
        return {2, K_CODE2a};
    }
    if (nullOnly(p)) {
        if (smallRom && !noMedium)
            return voidKind(2);
        sym_type_t *pu = pointee ? typeUnqual(pointee) : nullptr;
        if (var && var->s_storage <= STOR_AUTO && !(pu && pu->t_item == T_FTN) && !(pq & Q_CONST))
            return voidKind(2);
        return voidKind(romPtrSize());
    }
    if (absOrSec || noMedium || far)
        return {3, K_MIXED3};
    if (smallconstFits() && !flag(p, PF_NOSMALLCONST))
        return smallConstMixed();
    if (smallconstFits() || !mediumconstFits())
        return {3, K_MIXED3};
    return smallConstMixed();
}

// --------------------------------------------------------- pointer targets

sym_symbol_t *nullTargetSym()
{
    return pseudo(&nullTarget, "NULL", Q_CONST, 0, sym_nullspace);
}

sym_symbol_t *constPtrTarget(sym_type_t *pointee, sym_type_t *ptrtype, uint64_t value, int isConstant)
{
    if (isConstant && value == 0)
        return nullTargetSym();
    const uint32_t size = ptrtype ? typeSize(ptrtype) : 2;
    const uint64_t ones = size < 4 ? (1ull << (8 * size)) - 1 : 0xFFFFFFFFull;
    if (isConstant && value == ones) {
        if (!defaultTarget) {
            pseudo(&defaultTarget, "DEFAULT", 0, value, sym_nullspace);
            ptrflags_addList(symPoint(defaultTarget), PF_CODEM, PF_ANYBANK, PF_ABSCONST, 0u);
        }
        return defaultTarget;
    }
    const uint64_t q = pointee ? typeQuals(pointee) : 0;
    if ((q & (Q_CONST | Q_ROM)) && !(q & Q_RAM)) {
        if (!romTarget) {
            pseudo(&romTarget, "ROM", Q_CONST, romTop(), sym_codespace);
            ptrflags_add(symPoint(romTarget), PF_CODEM);
        }
        return romTarget;
    }
    return pseudo(&ramTarget, "RAM", 0, ramSize(), sym_dataspace);
}

bool ptrIsDataOnly(trees_node_t *ptr)
{
    sym_point_t *p = ptr ? ptr->t_point : nullptr;
    if (!p || !p->p_flags)
        return true;
    const bool ram = ptrflags_hasAnyBank(p) || ptrflags_has(p, PF_ANYBANK);
    const bool rom = ptrflags_has(p, PF_CODEM) || ptrflags_has(p, PF_FAR);
    return !(ram && rom);
}

void applyCodeTarget(sym_symbol_t *sym, trees_node_t *ptr)
{
    sym_point_t *p = ptr ? ptr->t_point : nullptr;
    if (!sym || !p || !p->p_flags || !ptrflags_has(p, PF_CODEM))
        return;
    if (!(typeQuals(sym->s_type) & Q_CONST))
        sym->s_type = typeAddQuals(sym->s_type, Q_CONST);
    sym->s_space = sym_codespace;
}

// ---------------------------------------------------- types and qualifiers

bool hasSpaceQualifier(sym_symbol_t *sym)
{
    return sym && (typeQuals(sym->s_type) & Q_SPACEMASK);
}

bool isFarQualified(sym_symbol_t *sym)
{
    if (!sym)
        return false;
    const uint64_t q = typeQuals(sym->s_type);
    return (q & Q_FAR) || (cmode_test(CMODE_K18E) && (q & Q_SPACEMASK));
}

bool notFloat32(trees_node_t *node)
{
    sym_type_t *t = node ? node->t_type : nullptr;
    if (!t || typeArithClass(t) != ARITH_FLOAT)
        return true;
    if (cmode_test(CMODE_SCD))
        return false;
    return typeSize(t) < 4;
}

bool retNeedsArea(sym_type_t *ret, sym_symbol_t *fn)
{
    const uint32_t n = ret ? typeSize(ret) : 0;
    return n > ((fn && (fn->s_flags2 & S2_REENTRANT)) ? 4u : 1u);
}

uint32_t callArgBytes(trees_node_t *call)
{
    sym_symbol_t *fn = call ? (call->t_callsym ? call->t_callsym : nodeCallSym(call->t_left)) : nullptr;
    if (!fn || !(fn->s_flags2 & (S2_REENTRANT | S2_VARIADIC)))
        return 0;
    sym_type_t *ft = typeUnqual(fn->s_type);
    if (ft && ft->t_item != T_FTN)
        ft = typeFtnOfPtr(fn->s_type);
    const uint32_t ret = ft && ft->t_sub ? typeSize(ft->t_sub) : 0;
    if (ret <= 4)
        return 0;
    uint32_t args = 0;
    for (uint32_t i = 0; fn->s_paramlist && i < vec_size(fn->s_paramlist); i++)
        args += typeSize(static_cast<sym_symbol_t *>(vec_elementAt(fn->s_paramlist, i))->s_type);
    return ret > args ? ret - args : 0;
}

// ------------------------------------------------------------ memory spaces

bool isFarramSpace(const lists_class_t *cls)
{
    if (!cls || nameIs(cls->name, "RAM"))
        return false;
    const uint32_t kind = memoryKind(cls);
    return k18IsSection(cls->name) || kind == 1 || kind == 3 || nameIs(cls->name, "FARRAM");
}

bool isBigramSpace(const lists_class_t *cls)
{
    if (!cls || startsWith(cls->name, "ABS") || nameIs(cls->name, "RAM") || startsWith(cls->name, "BIGRAM") ||
        k18IsSection(cls->name))
        return false;
    return memoryKind(cls) == 1;
}

bool spacesNestable(const sym_varspace_t *child, const sym_varspace_t *parent)
{
    return !startsWith(child ? child->v_name : nullptr, "BIGRAM") &&
           !startsWith(parent ? parent->v_name : nullptr, "BIGRAM");
}

bool isPlainSpace(const sym_varspace_t *space, const sym_symbol_t *)
{
    return !(space && k18IsSection(space->v_name));
}

bool fitsBigram(sym_symbol_t *obj, sym_varspace_t *space)
{
    sym_varspace_t *own = obj ? obj->s_space : nullptr;
    if (!own || !space || !startsWith(own->v_name, "BIGRAM"))
        return false;
    return space->v_size < own->v_size || own->v_size < typeSize(obj->s_type);
}
