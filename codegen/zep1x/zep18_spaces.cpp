// ZEP18 pointer sizes, the const model, the pseudo targets of constant
// pointers and the space and placement questions of the allocation.
#include "zep18_spaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "stringcache.h"
#include "cg_interim.h"
#include "code_psect.h"
#include "k18.h"
#include "../runtime/rt_routines.h"
#include "zep18_pred.h"
#include "zep18_psect.h"
#include "zep18_switch.h"
#include <vector>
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

// Zero means derive the size from the ROM top; any other value is taken as the size by romPtrSize
// and constPtrSize, except that constPtrSize ignores it in the OVC, SCD and IAR modes.
uint32_t cpSize;
zep18_tblptr_t zep18_tblptr;
// 0 measures the const data, 1 forces the small model and 2 the medium one. Any other value makes
// both fit tests fail, which leaves the plain const psect.
int zep18_constModelsForced;

namespace {

// Set once a far function pointer has been sized; from then on function pointers without a near or
// far pointee take 3 bytes too, so the answer can grow from 2 to 3 during a run.
bool farFuncPtrSeen;
// Once a model has been found too small it stays off until the reset, even if a later measurement
// would fit. A positive answer is not kept and is measured again.
bool smallLatchedOff, mediumLatchedOff;
// Made on first use and shared by later requests, so pointers to the same pseudo target can be
// compared by symbol.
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

// Bytes of const data the lists hold, with the string literals that share
// their psect.
uint32_t constTotal()
{
    // The totals are read after this call, which has to come first. The sum is formed in 64 bits
    // and capped, since a wrapped total would look small enough to fit.
    lexPrepareGlobals();
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{lex_totals.constsize} + lexStringBytes(), 0xffffffffu));
}

// Const data fits the program memory above the RAM image at all.
bool fitsRom(uint32_t total)
{
    // Testing ram < top first keeps the unsigned subtraction from wrapping. With a ROM top of
    // 0x7FFF and 0x600 bytes of RAM, 0x7FFE - 0x600 = 31230 bytes fit. Without a chip both are 0
    // and nothing fits.
    const uint32_t top = romTop(), ram = ramSize();
    return ram < top && static_cast<uint64_t>(top) - 1 - ram >= total;
}

// The smallest free block of a class, by value: the list element is ours
// to free.
struct FreeBlock {
    bool found;
    uint64_t lo, hi;
};

// Copies the bounds out before the list element is freed. An unknown class or one without a free
// block gives found = false, which the fit tests treat as no room.
FreeBlock smallestBlock(const char *className)
{
    const lists_class_t *cls = lists_findClassInSpaces(cg_memspaces, className);
    lists_range_t *r = cls ? lists_smallestFreeBlock(cls) : nullptr;
    DB_ASSERT(!r || r->hi >= r->lo);
    FreeBlock b = {false, 0, 0};
    if (r && r->hi >= r->lo)
        b = {true, r->lo, r->hi};
    lists_freeRanges(r);
    return b;
}

// The name, qualifiers, address and space count just on the first call for a slot; later calls
// return the existing symbol unchanged.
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

// Forgets the pseudo symbols and the latches together with the space lists. A latch carried over
// would deny the next run a const model that it could use.
void zep18_spacesReset()
{
    cpSize = 0;
    farFuncPtrSeen = false;
    smallLatchedOff = mediumLatchedOff = false;
    zep18_constModelsForced = 0;
    nullTarget = defaultTarget = romTarget = ramTarget = nullptr;
    zep18_tblptr = {};
    zep18_spacesListsReset();
}

// ---------------------------------------------------------- pointer sizes

uint32_t funPtrSize(sym_symbol_t *sym)
{
    // In these modes the qualifiers, the latch and cpSize have no say: a ROM top of 0xFFFF gives 2
    // and 0x1FFFF gives 3.
    if (cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR))
        return romTop() > 0xFFFF ? 3 : 2;
    if (sym) {
        sym_type_t *t = typeUnqual(sym->s_type);
        if (t && t->t_item == T_PTR) {
            // The qualifiers looked at are those of the function pointed to, not those of the
            // pointer variable. A near one stays at 2 bytes even after the latch is set.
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
    // With no chip the top reads as 0, which gives 2.
    return romTop() < 0x10000 ? 2 : 3;
}

uint32_t smallSize(sym_symbol_t *sym)
{
    // Sizes up to 3 come back as they are; a 4-byte object and a null symbol both give 0.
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
    const FreeBlock r = fitsRom(total) ? smallestBlock("SMALLCONST") : FreeBlock{false, 0, 0};
    // A block from 0x100 to 0x1FF has a difference of 255, capped to 254, so 254 bytes of const
    // data pass and 255 do not. A block from 0x100 to 0x17F admits 127.
    if (r.found && std::min<uint64_t>(r.hi - r.lo, 254) >= total && total < 255)
        return true;
    // Latched so that code generated later does not switch back to the small model.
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
    const FreeBlock r = fitsRom(total) ? smallestBlock("MEDIUMCONST") : FreeBlock{false, 0, 0};
    // Signed arithmetic is needed: a block of one address gives -1, which would wrap to a huge
    // unsigned number and pass. A block from 0 to 0xFFFF admits 65534 bytes.
    if (r.found && static_cast<int64_t>(r.hi) - 1 - static_cast<int64_t>(r.lo) >= static_cast<int64_t>(total))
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
    // The first variable is the answer when there is no const data at all; the second is the least
    // count allowed once there is some.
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
    // Settles the code space's const psect before the model is asked for, if that has not happened
    // yet.
    codeSpaceConstPsect();
    if (t.farObjects || t.absConstSeen) {
        if (romTop() > 0xFFFE)
            return 3;
        floor = 2;
    }
    // With 100 bytes of const data in the small model the count is 1, but an absolute const at a
    // low address has raised the floor to 2, and then 2 is returned.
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

// The size is 2 in either case; the count merely picks the kind. Counts of 1 and 2 give 35, while
// 0 and 3 give 34.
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

// The size must be at least 1, as the kind is found by offset: sizes 1, 2 and 3 give kinds 1, 2
// and 3.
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
    // A pointer without flags counts as null only. The trailing 0u ends the variadic flag list and
    // must stay unsigned and last.
    return !p->p_flags || ptrflags_count(p) == 0 || !ptrflags_hasOther(p, PF_EEPROM, PF_NULL, PF_WARNED, PF_VARARG, 0u);
}

// One flag for program memory or eeprom rules RAM out, whatever else is set. A pointer with just
// the null flag passes both this and targetsRom, so the order in which callers ask decides its
// kind.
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

// The mirror of targetsRam: any RAM flag rules it out, and null alone is enough to pass. Callers
// that accept far targets must test the far flag themselves to get the wider size.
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
    // Flags outside this list, such as another bank, mean that one byte cannot hold the address.
    return !ptrflags_hasOther(p, PF_BANK0, PF_NULL, PF_ACCESS, 0u);
}

sym_type_t *pointeeOf(sym_symbol_t *s);

// The pointee a union's pointer members give it, those of a structure
// nested in it included (they share the union's point all the same): one
// to a basic type first (which may need the widest pointer).
sym_type_t *memberPointee(sym_type_t *t)
{
    // Remembers the first pointee but keeps looking, since a later member pointing to a basic type
    // takes precedence. Nested structures are searched by recursion, arrays by their element type.
    sym_type_t *found = nullptr;
    for (uint32_t i = 0; t->t_list && i < vec_size(t->t_list); i++) {
        auto *member = static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i));
        sym_type_t *mt = member ? typeUnqual(member->s_type) : nullptr;
        while (mt && mt->t_item == T_ARRAY)
            mt = typeUnqual(mt->t_sub);
        sym_type_t *m = mt && mt->t_item == T_STRUCT ? memberPointee(mt) : pointeeOf(member);
        sym_type_t *mu = m ? typeUnqual(m) : nullptr;
        if (mu && mu->t_item == T_BASIC)
            return m;
        if (m && !found)
            found = m;
    }
    return found;
}

sym_type_t *pointeeOf(sym_symbol_t *s)
{
    // Arrays are looked through, so an array of pointers is classified like one pointer. A
    // structure that is not a union gives null.
    sym_type_t *t = s ? typeUnqual(s->s_type) : nullptr;
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    // A union's pointer members share the union's point: their reads take
    // its size, so it is classified as its pointer members are.
    if (t && t->t_item == T_STRUCT && (t->t_flags & TF_UNION))
        return memberPointee(t);
    return t && t->t_item == T_PTR ? t->t_sub : nullptr;
}

// The variable whose type classifies p. An element reached through a
// pointer (*pp) has no variable of its own: the tables it stands for
// decide, or the element would be sized apart from the objects it reads.
sym_symbol_t *classVar(sym_point_t *p)
{
    // Falls back to the aliases just when the point has no symbol, and takes the first alias whose
    // variable has a pointee. The vector made from the set belongs to this function and is freed
    // here.
    if (p->p_sym || !p->p_aliases)
        return p->p_sym;
    sym_symbol_t *found = nullptr;
    vec_t *v = ptrset_toVector(p->p_aliases);
    for (uint32_t i = 0; i < vec_size(v) && !found; i++) {
        auto *a = static_cast<sym_point_t *>(vec_elementAt(v, i));
        if (a->p_sym && pointeeOf(a->p_sym))
            found = a->p_sym;
    }
    vec_free(v);
    return found;
}

zep18_ptrclass_t smallConstMixed()
{
    zep18_ptrclass_t k{};
    constPtrKind16(&k);
    return k;
}

} // namespace

// The order of the tests is the rule: function pointers first, then the explicit __ram and __rom
// of the pointee, then what the flags say. Moving a flag test above the qualifiers would let the
// targets override the declared type.
zep18_ptrclass_t mach_ptrClassify(sym_point_t *p)
{
    if (!p)
        return voidKind(romPtrSize());
    if (flag(p, PF_FUNC)) {
        const uint32_t f = funPtrSize(p->p_sym);
        return {f, f == 3 ? K_FUNC3 : K_FUNC2};
    }
    sym_symbol_t *var = classVar(p);
    sym_type_t *pointee = pointeeOf(var);
    // A pointer to a basic type must be able to hold a function address as well, so it takes 3
    // bytes when function pointers do. With 2-byte function pointers the later tests decide.
    if (pointee && typeUnqual(pointee) && typeUnqual(pointee)->t_item == T_BASIC) {
        const uint32_t f = funPtrSize(nullptr);
        if (f == 3)
            return voidKind(3);
    }
    const uint64_t pq = pointee ? typeQuals(pointee) : 0;
    const bool smallRom = romTop() < 0x10000;
    const bool noMedium = flag(p, PF_NOMEDIUMCONST);
    // RAM addresses take two bytes here however small the target; the one-byte form is reached
    // from the flags alone.
    if (pq & Q_RAM)
        return {2, K_BANKN};
    if (pq & Q_ROM)
        return smallRom && !noMedium ? zep18_ptrclass_t{2, K_CODE2b} : zep18_ptrclass_t{3, K_CODE3};
    const bool far = flag(p, PF_FAR);
    // This branch gives no one-byte kinds, and it asks for null-only pointers before RAM and ROM
    // because a null flag would satisfy both of those.
    if (minzorFlags) {
        if (nullOnly(p)) {
            if (smallRom && !noMedium)
                return voidKind(2);
            if (var)
                return (pq & Q_FAR) ? voidKind(3) : !(pq & Q_CONST) ? voidKind(2) : voidKind(3);
            // Without a variable the answer depends on suppress_output: 2 bytes while it is set
            // and 3 otherwise.
            return voidKind(suppress_output ? 2 : 3);
        }
        if (targetsRom(p, true))
            return far || !smallRom || noMedium ? zep18_ptrclass_t{3, K_CODE3} : zep18_ptrclass_t{2, K_CODE2b};
        if (targetsRam(p, false))
            return {2, K_BANKN};
        return {3, K_MIXED3};
    }
    // Asked before targetsRom, so a pointer with nothing but the null flag ends up as a RAM
    // pointer here. nullOnly further down is left with cases such as a pointer that has no flags.
    if (targetsRam(p, false)) {
        // One byte needs all three: targets within access bank 0, no vararg use and p_size below
        // 256. At 256 the pointer grows to two bytes.
        if (accessBankOnly(p) && !flag(p, PF_VARARG) && p->p_size < 256)
            return {1, K_BANK0};
        return {2, K_BANKN};
    }
    const bool absOrSec = flag(p, PF_ABSCONST) || flag(p, PF_SECCONST);
    if (targetsRom(p, true)) {
        // Far, absolute and section constants may lie anywhere, so neither const model may shorten
        // their pointers.
        if (absOrSec || far)
            return {3, K_CODE3};
        // A pointer refused here, for instance with p_size 256, still gets two bytes if the medium
        // model fits, and three if it does not.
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
    // When the small model fits but this pointer was barred from it, three bytes are used. The
    // last line is therefore reached just with the medium model and no small one.
    if (smallconstFits() || !mediumconstFits())
        return {3, K_MIXED3};
    return smallConstMixed();
}

// --------------------------------------------------------- pointer targets

sym_symbol_t *nullTargetSym()
{
    return pseudo(&nullTarget, "NULL", Q_CONST, 0, sym_nullspace);
}

// A zero constant gives the null symbol and an all-ones constant the DEFAULT one; other values are
// mapped to ROM or RAM by the pointee's qualifiers, without regard to the address itself.
sym_symbol_t *constPtrTarget(sym_type_t *pointee, sym_type_t *ptrtype, uint64_t value, int isConstant)
{
    if (isConstant && value == 0)
        return nullTargetSym();
    const uint32_t size = ptrtype ? typeSize(ptrtype) : 2;
    // The all-ones value follows the pointer's size: 0xFFFF for 2 bytes, 0xFFFFFF for 3, and
    // 0xFFFFFFFF from 4 up, where the shift is avoided. A missing pointer type counts as 2 bytes.
    const uint64_t ones = size < 4 ? (1ull << (8 * size)) - 1 : 0xFFFFFFFFull;
    if (isConstant && value == ones) {
        if (!defaultTarget) {
            pseudo(&defaultTarget, "DEFAULT", 0, value, sym_nullspace);
            // Flagged for RAM and program memory at once, so a point with these flags passes
            // neither targetsRam nor targetsRom. They are added once, when the symbol is made.
            ptrflags_addList(symPoint(defaultTarget), PF_CODEM, PF_ANYBANK, PF_ABSCONST, 0u);
        }
        return defaultTarget;
    }
    const uint64_t q = pointee ? typeQuals(pointee) : 0;
    // A __ram pointee goes to the RAM symbol even when it is const.
    if ((q & (Q_CONST | Q_ROM)) && !(q & Q_RAM)) {
        if (!romTarget) {
            pseudo(&romTarget, "ROM", Q_CONST, romTop(), sym_codespace);
            ptrflags_add(symPoint(romTarget), PF_CODEM);
        }
        return romTarget;
    }
    return pseudo(&ramTarget, "RAM", 0, ramSize(), sym_dataspace);
}

// False just when the flags name both a RAM bank and program memory or far. A pointer to program
// memory alone also gives true, as does one without flags.
bool ptrIsDataOnly(trees_node_t *ptr)
{
    sym_point_t *p = ptr ? ptr->t_point : nullptr;
    if (!p || !p->p_flags)
        return true;
    const bool ram = ptrflags_hasAnyBank(p) || ptrflags_has(p, PF_ANYBANK);
    const bool rom = ptrflags_has(p, PF_CODEM) || ptrflags_has(p, PF_FAR);
    return !(ram && rom);
}

// Changes the symbol as soon as the pointer may reach program memory, even if it has RAM targets
// as well.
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
    // In the K18E mode any space qualifier counts as far.
    return (q & Q_FAR) || (cmode_test(CMODE_K18E) && (q & Q_SPACEMASK));
}

// True for nodes that are no float at all and for floats under 4 bytes. In the SCD mode every
// float gives false, whatever its size.
bool notFloat32(trees_node_t *node)
{
    sym_type_t *t = node ? node->t_type : nullptr;
    if (!t || typeArithClass(t) != ARITH_FLOAT)
        return true;
    if (cmode_test(CMODE_SCD))
        return false;
    return typeSize(t) < 4;
}

// Results of up to 4 bytes from a reentrant function, and of 1 byte from others, need no area. An
// unknown callee is treated like a function that is not reentrant.
bool retNeedsArea(sym_type_t *ret, sym_symbol_t *fn)
{
    const uint32_t n = ret ? typeSize(ret) : 0;
    return n > ((fn && (fn->s_flags2 & S2_REENTRANT)) ? 4u : 1u);
}

// Gives the bytes by which a large result exceeds the parameters: an 8-byte result with parameters
// of 2 and 1 bytes gives 5, and with 10 bytes of parameters 0. Results of 4 bytes or less give 0
// from the start.
uint32_t callArgBytes(trees_node_t *call)
{
    sym_symbol_t *fn = nodeCallee(call);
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

// Accepts classes of memory kind 1 except those named here; classes whose own name begins with
// BIGRAM are among the ones refused.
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

// For an object now in a BIGRAM space, true if the other space is smaller than its own, or if its
// own space cannot hold the object. The object's type must be set when its space is.
bool fitsBigram(sym_symbol_t *obj, sym_varspace_t *space)
{
    sym_varspace_t *own = obj ? obj->s_space : nullptr;
    if (!own || !space || !startsWith(own->v_name, "BIGRAM"))
        return false;
    return space->v_size < own->v_size || own->v_size < typeSize(obj->s_type);
}

// ------------------------------------------------------ space set-up

zep18_spacestate_t zep18_spacestate;
// Counts just without a software stack and with no interrupt flags in use; completeAccessBank then
// reserves this many bytes, possibly none.
uint32_t zep18_btempRequest;

namespace {

// A psect role the space does not have; nothing else holds it yet.
void dropPsect(code_psect_t *&p)
{
    // Frees the descriptor and clears the owner's pointer through the reference. It must not be
    // given a row from psectRow, since those belong to the shared table.
    free(p);
    p = nullptr;
}

vec_t *sfrSpaces, *bitSpaces, *bigramSpaces, *globSpaces, *excludedSpaces;

vec_t *listOf(vec_t **slot)
{
    if (!*slot)
        *slot = vec_new();
    return *slot;
}

bool softwareStack()
{
    return (data_stack_model & (STACK_HYBRID | STACK_REENTRANT)) != 0;
}

void appendFlags(code_psect_t *p, const char *text)
{
    // Psects marked 0x4000, which varspaceInit sets on those of BIGRAM spaces, keep their flags as
    // they are.
    if (p && !(p->dflags & 0x4000))
        p->flags = strcache_printf("%s%s", p->flags ? p->flags : "", text);
}

void lowdata(sym_varspace_t *v)
{
    for (code_psect_t *p : {v->v_cstack, v->v_bss, v->v_data, v->v_nv})
        appendFlags(p, ",lowdata");
}

// Bytes taken from the start of the access bank.
void reserveAccess(sym_varspace_t *v, uint32_t bytes)
{
    DB_ASSERT(v->v_size >= bytes);
    if (v->v_size < bytes)
        bytes = v->v_size;
    // Moves the start up and shrinks the size by the same amount, so the end stays put: 32 bytes
    // from a space at 1 with size 95 leave 33 with size 63.
    v->v_start += bytes;
    v->v_size -= bytes;
}

// Larger first, then the higher class number.
bool bigramBefore(const sym_varspace_t *a, const sym_varspace_t *b)
{
    if (a->v_size != b->v_size)
        return a->v_size > b->v_size;
    const uint32_t ca = a->v_class ? a->v_class->number : 0, cb = b->v_class ? b->v_class->number : 0;
    return ca > cb;
}

// The class of the first space becomes bigramClass and stays so, even if a larger space later
// sorts ahead of it. Ranges of spaces from other classes are added to that class.
void addBigram(sym_varspace_t *v, lists_class_t *cls)
{
    vec_t *list = listOf(&bigramSpaces);
    if (!vec_size(list)) {
        zep18_spacestate.bigramClass = cls;
        vec_add(list, v);
        return;
    }
    vec_add(list, v);
    std::vector<sym_varspace_t *> sorted;
    for (uint32_t i = 0; i < vec_size(list); i++)
        sorted.push_back(static_cast<sym_varspace_t *>(vec_elementAt(list, i)));
    // The stable sort keeps spaces of equal size and class number in their order of arrival.
    std::stable_sort(sorted.begin(), sorted.end(), bigramBefore);
    for (uint32_t i = 0; i < sorted.size(); i++)
        vec_setAt(list, sorted[i], i);
    // An empty space is skipped because its inclusive end, start + size - 1, would lie before its
    // start.
    if (zep18_spacestate.bigramClass && zep18_spacestate.bigramClass != cls && v->v_size)
        lists_addClassRange(zep18_spacestate.bigramClass, LISTS_RANGES, v->v_start, v->v_start + v->v_size - 1, 0);
}

void raiseRamTop(const sym_varspace_t *v)
{
    // The top is inclusive: a space at 0x500 with 0x100 bytes raises it to 0x5FF. Empty spaces do
    // not count.
    if (v->v_size)
        zep18_spacestate.ramTop =
            std::max<uint64_t>(zep18_spacestate.ramTop, static_cast<uint64_t>(v->v_start) + v->v_size - 1);
}

void completeAccessBank(sym_varspace_t *v)
{
    v->v_bank = BANK_ACCESS;
    v->v_rank = 0;
    v->v_quals |= Q_NEAR;
    zep18_spacestate_t &st = zep18_spacestate;
    uint32_t size;
    st.btempSpare = 0;
    if (softwareStack()) {
        // A reentrant function's statement temporaries are btemp bytes
        // (it has no compiled area to grow): the 20 past the classes'
        // bytes, of the 32 that the registers name, shared with the
        // 64-bit registers when those are enabled.
        st.btempLonglong = longLongEnabled() ? 20 : 0;
        size = 32;
        st.btempSpare = size - ZEP18_BTEMP_CLASS_BYTES - st.btempLonglong;
    } else {
        // Without a software stack a single byte is kept when interrupt flags are in use;
        // otherwise the request decides.
        size = int_flagsInUse() ? 1 : zep18_btempRequest;
    }
    // Must be stored before reserveAccess moves the start, or it would point behind the reserved
    // bytes.
    st.btempStart = v->v_start;
    st.btempSize = size;
    if (size) {
        reserveAccess(v, size);
        st.btempInUse = true;
    }
    if (runtimeFlags & RUNTIME_FLP) {
        // Taken after the btemp bytes, so the two bytes follow them directly.
        st.flpAddress = v->v_start;
        st.flpReserved = true;
        reserveAccess(v, 2);
    }
    lowdata(v);
}

// A space the older compiler's sections are mapped to: their psects are
// named after the sections, so the space keeps only the section rows.
void completeSectionSpace(sym_varspace_t *v)
{
    // The space's own descriptors are freed before the table rows are stored; in the other order
    // the shared rows would be freed.
    for (code_psect_t **p : {&v->v_cstack, &v->v_bss, &v->v_data, &v->v_idata, &v->v_nv})
        dropPsect(*p);
    v->v_bss = psectRow(PSECT_K18_UDATA);
    v->v_data = psectRow(PSECT_K18_IDATA);
    v->v_idata = psectRow(PSECT_K18_IMAGE);
    v->v_bank = rangeBank(v->v_start, v->v_size);
    // Global objects of its sections are placed in it like in any other.
    k18AddSpace(v);
    k18SpaceMade(v);
}

bool isLonglongCode(const char *code, size_t n)
{
    // Strips pointer and unsigned marks, so "*uo" counts as 64-bit just like "o". What remains
    // must be exactly one letter.
    while (n && (*code == '*' || *code == 'u')) {
        code++;
        n--;
    }
    return n == 1 && *code == 'o';
}

bool usesLonglong(const rt_proto_t &r)
{
    if (isLonglongCode(r.result, strlen(r.result)))
        return true;
    // Parameters are codes separated by blanks: for "us uo" the first pass tests "us", the second
    // "uo", and the result is true.
    for (const char *p = r.params; *p;) {
        const size_t n = strcspn(p, " ");
        if (isLonglongCode(p, n))
            return true;
        p += n;
        p += strspn(p, " ");
    }
    return false;
}

} // namespace

void zep18_spacesListsReset()
{
    zep18_spacestate = {};
    zep18_btempRequest = 0;
    sfrSpaces = bitSpaces = bigramSpaces = globSpaces = excludedSpaces = nullptr;
}

vec_t *getSfrSpaces()
{
    return listOf(&sfrSpaces);
}

vec_t *zep18_bitSpaces()
{
    return listOf(&bitSpaces);
}

vec_t *zep18_bigramSpaces()
{
    return listOf(&bigramSpaces);
}

// Completes a new space by its kind and name. Spaces of kind 1 whose names begin with ABS or RAM
// return 0 early and skip the bank statistics and psect changes at the end; the others return 1.
int varspaceInit(sym_varspace_t *v, lists_class_t *cls)
{
    TRACEF("varspaceInit %s\n", v->v_name);
    zep18_spacestate_t &st = zep18_spacestate;
    const uint32_t kind = cls ? memoryKind(cls) : v->v_kind;
    const char *name = v->v_name;
    const bool sfrLike = startsWith(name, "SFR") || startsWith(name, "BITSFR") || startsWith(name, "BIGSFR");
    if (kind == 3) {
        dropPsect(v->v_cstack);
        for (code_psect_t *p : {v->v_bss, v->v_data, v->v_idata, v->v_nv})
            if (p)
                p->dflags |= 0x2000;
    }
    // Comes before the bit test, which relies on VS_SFR to keep register spaces out of the bit
    // list.
    if (sfrLike) {
        dropPsect(v->v_cstack);
        v->v_flags |= VS_SFR | VS_ABS;
        v->v_base = 1;
        vec_add(listOf(&sfrSpaces), v);
    }
    if (v->v_bits == 1) {
        dropPsect(v->v_cstack);
        if (!(v->v_flags & VS_SFR))
            vec_add(listOf(&bitSpaces), v);
    }
    if (startsWith(name, "BIGRAM")) {
        raiseRamTop(v);
        v->v_flags |= VS_BIGRAM;
        dropPsect(v->v_cstack);
        v->v_bank = BANK_BIG;
        v->v_base = 1;
        for (code_psect_t *p : {v->v_bss, v->v_data, v->v_idata, v->v_nv})
            if (p)
                p->dflags |= 0x4000;
        addBigram(v, cls);
    } else if (kind == 1) {
        if (startsWith(name, "ABS"))
            return 0;
        if (!sfrLike)
            raiseRamTop(v);
        if (startsWith(name, "RAM"))
            return 0;
        if (nameIs(name, "COMRAM")) {
            completeAccessBank(v);
        } else if (k18IsSection(name)) {
            completeSectionSpace(v);
        } else if (!sfrLike) {
            if (v->v_bank < 16)
                lowdata(v);
            // Ranks order the banks: -1 to 15 become 0 to 16, and from 16 on 101 is added, so bank
            // 16 gets 117. Banks below -1 get 200.
            v->v_rank = v->v_bank < -1 ? 200 : v->v_bank <= 15 ? static_cast<uint32_t>(v->v_bank + 1)
                                                                : static_cast<uint32_t>(v->v_bank + 101);
        }
    }
    // Register spaces and section spaces are left out, because spaceOK compares objects with the
    // largest ordinary bank. For equal bank numbers the first space stays on top.
    if (v->v_size && v->v_bank >= 0 && !(v->v_flags & VS_SFR) && !(v->v_flags & VS_SECTION) &&
        !k18IsSection(name)) {
        st.largestBank = std::max(st.largestBank, v->v_size);
        if (!st.topBank || v->v_bank > st.topBank->v_bank)
            st.topBank = v;
    }
    if (nameIs(name, "FARRAM")) {
        v->v_quals |= Q_FAR;
        dropPsect(v->v_cstack);
        v->v_bank = BANK_FAR;
        st.farram = v;
        for (code_psect_t *p : {v->v_bss, v->v_nv, v->v_data})
            if (p)
                p->flags = strcache_printf("%s,reloc=2,delta=1", p->flags ? p->flags : "");
    } else if (kind == 0) {
        v->v_quals |= Q_CONST;
    }
    if (cmode_test(CMODE_K18 | CMODE_K18E) && (v->v_quals & Q_ROM)) {
        for (code_psect_t **p : {&v->v_cstack, &v->v_bss, &v->v_data, &v->v_nv})
            dropPsect(*p);
        free(v->v_idata);
        // The old descriptor is freed just above, as the field now refers to a row of the shared
        // table.
        v->v_idata = psectRow(10);
    } else if (v->v_idata && v->v_idata->kind == PSECT_IDATA) {
        v->v_idata->delta = 1;
        v->v_idata->flags = strcache_printf("class=CODE,space=%d,delta=%d,noexec", 0, 1);
    }
    return 1;
}

void codeSpaceConstPsect()
{
    sym_varspace_t *code = sym_codespace;
    // A psect already chosen is kept, so the const model in force at the first call fixes it for
    // the rest of the run.
    if (!code || code->v_data)
        return;
    // The code space has no memory class (class number 0); objects routed
    // here are const.
    code->v_quals = Q_CONST;
    code->v_data = psectRow(smallconstFits()    ? PSECT_SMALLCONST
                            : mediumconstFits() ? PSECT_MEDIUMCONST
                                                : PSECT_CONST);
}

void mach_symInit()
{
    // Plain char is signed: the bytes of string literals are not.
    type_constchar = typeAddQuals(type_uchar, Q_CONST);
    if (modeFlags & MODE_IEEE_DBL)
        type_double->t_size = 4;
    if (modeFlags & MODE_IEEE_FLT)
        type_float->t_size = 4;
    // The alert is limited to C90 and is not raised during a feature scan.
    if ((modeFlags & (MODE_IEEE_DBL | MODE_IEEE_FLT)) && !featureScan && c90Mode)
        alert_once(1492);
    // A 64-bit routine read from a library without 64-bit integers would
    // only draw warning 1516 for every program.
    for (const rt_proto_t &r : rt_runtimeRoutines())
        if (!usesLonglong(r) || (longLongLevel & LONGLONG_ENABLED))
            lexAddNeeded(r.name);
    vec_add(switch_strategies, &zep18_simpleByte);
    codeSpaceConstPsect();
    const int32_t bank = cg_chip ? chip_getAccessRamBank(cg_chip) : 0;
    zep18_spacestate.accessBank = bank;
    // Adding the bank to PF_BANK0 relies on the bank flags having consecutive numbers.
    zep18_spacestate.accessBankFlag = PF_BANK0 + static_cast<uint32_t>(bank);
}

// -------------------------------------------------------- space lists

vec_t *getGlobSpaces()
{
    // The list persists between calls and just gains what it lacks, so spaces added by a split
    // stay. Exclusions are applied last on each call, which lets them override every source.
    vec_t *list = listOf(&globSpaces);
    auto addOnce = [list](sym_varspace_t *v) {
        if (v && !vec_contains(list, v))
            vec_add(list, v);
    };
    for (vec_t *from : {varspace_auto, bigramSpaces})
        for (uint32_t i = 0; from && i < vec_size(from); i++)
            addOnce(static_cast<sym_varspace_t *>(vec_elementAt(from, i)));
    addOnce(zep18_spacestate.farram);
    k18AllSpaces(list);
    for (uint32_t i = 0; excludedSpaces && i < vec_size(excludedSpaces); i++)
        vec_remove(list, vec_elementAt(excludedSpaces, i));
    return list;
}

void add_mach_globspace_split(sym_varspace_t *space, sym_varspace_t *split)
{
    DB_ASSERT(space && split);
    if (!space || !split)
        return;
    // The split joins just when its parent is already listed, so getGlobSpaces must have built the
    // list before.
    if (globSpaces && vec_contains(globSpaces, space)) {
        TRACEF("varspace %s is included in the list of global spaces, therefore %s will be added\n",
                 space->v_name, split->v_name);
        if (!vec_contains(globSpaces, split))
            vec_add(globSpaces, split);
    } else {
        TRACEF("varspace %s was not part of the global spaces, therefore %s won't be added\n",
                 space->v_name, split->v_name);
    }
}

// Puts the space on the excluded list; the next getGlobSpaces takes it out of the global spaces.
void addGlobSpace(sym_varspace_t *space)
{
    vec_add(listOf(&excludedSpaces), space);
}

// ---------------------------------------------------- placement tests

namespace {

bool defaultMode()
{
    return !cmode_get() || cmode_test(CMODE_OVC);
}

} // namespace

// Restricts the access bank alone. Outside the default mode a near object is admitted there even
// under MINZOR_ALL, while in the default mode near makes no difference.
bool spaceAllowsSym(sym_varspace_t *space, sym_symbol_t *obj)
{
    if (!space || !obj || space->v_bank != BANK_ACCESS)
        return true;
    const uint64_t q = typeQuals(obj->s_type);
    if (defaultMode()) {
        if (q & Q_MINZOR)
            return false;
    } else {
        if (q & Q_NEAR)
            return true;
        if (q & Q_MINZOR)
            return false;
    }
    return !(minzorFlags & MINZOR_ALL);
}

bool spaceOK(sym_varspace_t *space, sym_symbol_t *obj)
{
    if (!space || !obj)
        return false;
    uint64_t q = typeQuals(obj->s_type);
    if (space->v_bank == BANK_ACCESS && ((q & Q_MINZOR) || (minzorFlags & MINZOR_ALL)) &&
        !(!defaultMode() && (q & Q_NEAR)))
        return false;
    sym_type_t *t = typeUnqual(obj->s_type);
    if ((q & Q_FAR) && t && t->t_item == T_FTN) {
        alert_once(1324, "far");
        obj->s_type = typeRemoveQuals(obj->s_type, Q_FAR);
        // The local copy must follow the type, or the tests below would still treat the function
        // as far.
        q &= ~Q_FAR;
    }
    // A section that no space holds is placed like any object.
    if (const k18_section_t *sec = k18SymSection(obj); sec && sec->sec_varspace)
        return sec->sec_varspace == space;
    // Big RAM is kept for objects that no single bank exceeds in size: with a largest bank of 256
    // bytes, an object of 255 is refused and one of 256 may go in.
    if (space->v_bank == BANK_BIG && typeSize(obj->s_type) < zep18_spacestate.largestBank)
        return false;
    if (space->v_ram == 0) {
        if (!(q & Q_FAR))
            return false;
        // Asking the question has a lasting effect: accepting a far object here records that
        // program-memory data exists, which is read when pointers are sized.
        psect_romDataSeen = true;
        return true;
    }
    if (space->v_ram == 1 && (q & Q_FAR))
        return false;
    // In the K18E mode the space must share at least one space qualifier with the object.
    if ((q & Q_SPACEMASK) && cmode_test(CMODE_K18E))
        return (space->v_quals & q & Q_SPACEMASK) != 0;
    return true;
}

// ------------------------------------------- the older compiler's modes

int k18ConstSection(sym_symbol_t *obj)
{
    if (!obj || !cmode_test(CMODE_K18 | CMODE_K18E) || !(typeQuals(obj->s_type) & Q_ROM))
        return 0;
    const k18_section_t *sec = k18SymSection(obj);
    // Moves the rom object into its section's space, or the code space if the section has none,
    // and returns 1; 0 means that the object was left alone.
    obj->s_space = sec && sec->sec_varspace ? sec->sec_varspace : sym_codespace;
    return 1;
}

// ------------------------------------------------- __ram and __rom checks

namespace {

void reportTargets(sym_point_t *ptr, uint32_t wrongKind, const char *qualifier)
{
    if (!ptr->p_targets)
        return;
    ptrset_iterBegin(ptr->p_targets);
    while (ptrset_iterEnd(ptr->p_targets, ptrset_iterHasNext(ptr->p_targets))) {
        auto *t = static_cast<sym_point_t *>(ptrset_iterNext(ptr->p_targets));
        sym_symbol_t *target = t ? t->p_sym : nullptr;
        if (!target)
            continue;
        // A far target is reported under either qualifier; others need the target kind that
        // contradicts it. Targets without a symbol are skipped, having no name to print.
        if ((typeQuals(target->s_type) & Q_FAR) || (t->p_kinds && ptrflags_hasTarget(t, wrongKind)))
            symAlert(1513, ptr->p_sym, symName(target), symName(ptr->p_sym), qualifier);
    }
}

} // namespace

void checkRomRamTargets(sym_point_t *ptr)
{
    // Waits for the completed point graph, since the flags and targets are judged as a whole.
    if (!ptr || !ptr->p_sym || !pointGraphCompleted || !cmode_test(CMODE_OVC | CMODE_SCD | CMODE_IAR))
        return;
    sym_type_t *pointee = pointeeOf(ptr->p_sym);
    if (!pointee)
        return;
    const uint64_t q = typeQuals(pointee);
    // Far targets are not accepted for either qualifier. A pointer with just the null flag
    // satisfies both tests and draws no alert.
    if ((q & Q_RAM) && !targetsRam(ptr, false))
        reportTargets(ptr, PF_ROMTARGET, "__ram");
    else if ((q & Q_ROM) && !targetsRom(ptr, false))
        reportTargets(ptr, PF_RAMTARGET, "__rom");
}
