/*
 * Keeps the root functions of the program grouped by interrupt level, along with the settings for
 * undefined interrupts and the vector table base. Levels travel as bit masks in which bit n stands
 * for level n, and become plain numbers where they index the level list. int_addFunction takes the
 * shared intlevel mask, creates the level's record on demand and files the function there; the
 * query functions then read those records. int_reset empties everything and may be followed by a
 * new round of registrations.
 */
#include "interrupts.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "alloc.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "hash.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "zep1x.h"

namespace {

// Rows must stay in the order of their ids: int_getUndefKeyword and int_getUndefDescription use
// the id as a row index, and undefint_idx starts out as an id.
const undefint_t undefint_tab[] = {
    {UNDEFINTS_UNKNOWN, "unknown", "unknown"},
    {UNDEFINTS_IGNORE, "ignore", "ignored"},
    {UNDEFINTS_RESET, "reset", "RESET instruction"},
    {UNDEFINTS_SWBP, "swbp", "software breakpoint instruction"},
    {UNDEFINTS_SELFJMP, "selfjmp", "jump-to-self instruction"},
};
constexpr uint32_t undefintRows = sizeof undefint_tab / sizeof undefint_tab[0];

vec_t *levels; // int_level_t *, by level number; holes are null
// Mask of the levels noted so far; bit 0 is always stripped before it gets here.
uint32_t usedLevels;
bool indirectCalls;
uint32_t undefint_idx = UNDEFINTS_UNKNOWN;
int32_t ivtbaseInit = HIVTBASE_UNKNOWN;

uint32_t lowestBit(uint32_t mask)
{
    // ~mask + 1 is the two's complement negation, so only the lowest set bit survives: 12 gives 4,
    // and 0 gives 0.
    return mask & (~mask + 1);
}

int_level_t *findOrCreate(uint32_t level)
{
    if (!levels)
        levels = vec_new();
    // Pads with nulls so that a record's index equals its level: asking for level 3 on an empty
    // list adds four slots and fills only the last.
    while (vec_size(levels) <= level)
        vec_add(levels, nullptr);
    auto *ip = static_cast<int_level_t *>(vec_elementAt(levels, level));
    if (!ip) {
        ip = static_cast<int_level_t *>(alloc_zeroed(sizeof *ip));
        ip->i_functions = vec_new();
        ip->i_level = level;
        ip->i_suffix = level ? strcache_printf("i%u", level) : strcache_dup("");
        vec_setAt(levels, ip, level);
    }
    return ip;
}

bool calledFromAsm(const sym_symbol_t *fn)
{
    return asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename);
}

} // namespace

bool int_isMultiBit(uint32_t mask)
{
    // Subtracting one and masking clears the lowest set bit, so 6 leaves 4 but 4 leaves 0. A mask
    // of 0 also counts as not multi-bit, so int_maskToLevel checks for it separately.
    return (mask & (mask - 1)) != 0;
}

uint32_t int_maskToLevel(uint32_t mask)
{
    DB_ASSERT(mask != 0);
    DB_ASSERT(!int_isMultiBit(mask));
    // The lowest bit answers for a mask the checks above refuse.
    return mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0;
}

const char *int_levelSuffix(uint32_t mask)
{
    const uint32_t level = int_maskToLevel(mask);
    return level ? strcache_printf("i%u", level) : strcache_dup("");
}

const char *int_curLevelSuffix()
{
    // Bit 0 wins over higher bits: a mask of 5 gives no suffix.
    if (!intlevel || (intlevel & 1))
        return "";
    const sym_symbol_t *fn = cg_curfunc;
    if (fn && ((fn->s_flags2 & S2_REENTRANT) || calledFromAsm(fn)))
        return "";
    // With several levels active the lowest names the suffix: 12 is cut to 4, which is level 2,
    // giving "i2".
    return int_levelSuffix(lowestBit(intlevel));
}

uint32_t int_lowestLevel(const sym_symbol_t *pp)
{
    // One bit past the highest level, used as the stop mark: with two levels it is 8, so bits 1, 2
    // and 4 are tried. The result is a mask, not a level number.
    const uint32_t max_level = 1u << (mach_int_numLevels() + 1);
    uint32_t lowest_level = 1;
    while (lowest_level != max_level && !(pp->s_ointlevel & lowest_level))
        lowest_level <<= 1;
    DB_ASSERT(lowest_level != max_level);
    return lowest_level;
}

uint32_t int_highestLevel(const sym_symbol_t *pp)
{
    DB_ASSERT(pp->s_ointlevel != 0);
    for (uint32_t bit = 1u << mach_int_numLevels(); bit; bit >>= 1)
        if (pp->s_ointlevel & bit)
            return bit;
    return 0;
}

void int_noteIndirectCall()
{
    indirectCalls = true;
}

bool int_anyIndirectCalls()
{
    return indirectCalls;
}

void int_addLevelMask(uint32_t intlevel_mask)
{
    DB_ASSERT((intlevel_mask & 1) == 0);
    usedLevels |= intlevel_mask & ~1u;
}

uint32_t int_usedLevels()
{
    return usedLevels;
}

bool int_isISR(const sym_symbol_t *sym)
{
    if (!sym)
        return false;
    const sym_type_t *t = typeUnqual(sym->s_type);
    if (!t || t->t_item != T_FTN)
        return false;
    // The qualifiers are read from the original type, since t has had them stripped.
    if (typeQuals(sym->s_type) & (Q_INTERRUPT | Q_FIQ))
        return true;
    if (sym->s_intspec)
        return true;
    return sym->s_specs && hash_haskey(sym->s_specs, "__interrupt");
}

bool int_isMain(const sym_symbol_t *sym)
{
    if (!sym || !sym->s_basename)
        return false;
    const sym_type_t *t = typeUnqual(sym->s_type);
    return t && t->t_item == T_FTN && strcmp(sym->s_basename, "_main") == 0;
}

// Reads and also changes intlevel. When it is 1, the target supplies the function's own mask: if
// that is 4 for an interrupt function, intlevel becomes 4, bit 2 joins the used levels and the
// function is filed under level 2.
void int_addFunction(sym_symbol_t *pp)
{
    DB_ASSERT(pp != NULL);
    if (!pp)
        return;
    const bool isr = int_isISR(pp);
    uint32_t mask;
    if (isr) {
        mask = intlevel;
        if (mask == 1)
            mask = mach_int_funcLevelMask(pp);
        mask &= ~1u;
        int_addLevelMask(mask);
        intlevel = mask;
    } else {
        if (intlevel == 1)
            intlevel = mach_int_funcLevelMask(pp);
        mask = intlevel;
    }
    // A mask of 0 never reaches here (intlevel stays non-zero); level 0
    // stands in for it rather than an undefined bit index.
    const uint32_t level = mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0;
    // A function with several levels is reported and filed only under the lowest: mask 6 goes to
    // level 1.
    if (int_isMultiBit(mask))
        alert(692, pp->s_basename);
    if (level > mach_int_numLevels())
        alert(1179, pp->s_basename, static_cast<int>(mach_int_numLevels()));
    int_level_t *ip = findOrCreate(level);
    if (isr && pp->s_intspec && isp_hasFlags(pp->s_intspec))
        ip->i_hasSIVT = true;
    // Assembly may name a routine many times: it is one root of its level.
    if (!vec_contains(ip->i_functions, pp))
        vec_add(ip->i_functions, pp);
    // Counted on each call, even when the function was already listed.
    pp->s_uses++;
    mach_int_checkLevel(pp, level);
}

int_level_t *int_getLevel(uint32_t level)
{
    DB_ASSERT(level != 0);
    if (!levels || level >= vec_size(levels))
        return nullptr;
    auto *ip = static_cast<int_level_t *>(vec_elementAt(levels, level));
    DB_ASSERT(!ip || level == ip->i_level);
    return ip;
}

// The vector still belongs to the level record and dies with int_reset, so callers must not free
// it.
vec_t *int_levelFunctions(uint32_t level)
{
    const int_level_t *ip = int_getLevel(level);
    return ip ? ip->i_functions : nullptr;
}

bool int_levelHasSIVT(uint32_t level)
{
    const int_level_t *ip = int_getLevel(level);
    return ip && ip->i_hasSIVT;
}

bool int_levelMaskHasSIVT(uint32_t mask)
{
    return int_levelHasSIVT(int_maskToLevel(mask));
}

uint32_t int_functionLevel(const sym_symbol_t *fn)
{
    // Searching downwards gives the highest level for a function filed under several; 0 means none
    // was found.
    for (uint32_t level = mach_int_numLevels(); level >= 1; level--) {
        vec_t *fns = int_levelFunctions(level);
        if (fns && vec_contains(fns, fn))
            return level;
    }
    return 0;
}

vec_t *int_allISRFunctions()
{
    // A fresh vector for the caller to free, filled in ascending level order.
    vec_t *all = vec_new();
    for (uint32_t level = 1; level <= mach_int_numLevels(); level++)
        if (vec_t *fns = int_levelFunctions(level))
            vec_addAll(all, fns);
    return all;
}

bool int_isUndefKeyword(const char *word)
{
    for (const undefint_t &row : undefint_tab)
        if (word && strcasecmp(word, row.keyword) == 0)
            return true;
    return false;
}

uint32_t int_setUndefHandling(const char *word)
{
    uint32_t i = 0;
    while (i < undefintRows && !(word && strcasecmp(word, undefint_tab[i].keyword) == 0))
        i++;
    DB_ASSERT(i != undefintRows);
    // An unmatched word leaves the earlier choice in force.
    if (i != undefintRows)
        undefint_idx = i;
    return undefint_tab[undefint_idx].id;
}

uint32_t int_getUndefHandling()
{
    DB_ASSERT(undefint_idx < undefintRows);
    return undefint_tab[undefint_idx].id;
}

const char *int_getUndefKeyword()
{
    return undefint_tab[int_getUndefHandling()].keyword;
}

const char *int_getUndefDescription()
{
    return undefint_tab[int_getUndefHandling()].description;
}

bool int_isIvtbaseArg(const char *arg)
{
    if (!arg || !*arg)
        return false;
    if (strcmp(arg, "none") == 0 || strcmp(arg, "default") == 0)
        return true;
    uint64_t value = 0;
    for (const char *p = arg; *p; p++) {
        // Digits are hexadecimal without a prefix, so "0x100" is refused at the x.
        if (!isxdigit(static_cast<unsigned char>(*p)))
            return false;
        value = value * 16 + static_cast<uint64_t>(isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                                          : (tolower(*p) - 'a' + 10));
        // Testing after each digit keeps a long string from overflowing value, and the limit
        // ensures the number fits the int32_t in int_setIvtbaseInit.
        if (value > 0x7FFFFFFF)
            return false;
    }
    return true;
}

void int_setIvtbaseInit(const char *arg)
{
    DB_ASSERT(arg != NULL);
    const bool ok = int_isIvtbaseArg(arg);
    DB_ASSERT(ok);
    if (!ok)
        return;
    if (strcmp(arg, "none") == 0)
        ivtbaseInit = HIVTBASE_NONE;
    else if (strcmp(arg, "default") == 0)
        ivtbaseInit = HIVTBASE_DEFAULT;
    else {
        ivtbaseInit = static_cast<int32_t>(strtol(arg, nullptr, 16));
        DB_ASSERT(ivtbaseInit >= 0);
    }
}

int32_t int_getIvtbaseInit()
{
    return ivtbaseInit;
}

void int_reset()
{
    // Frees the records and their vectors but not the function symbols, which the lists only point
    // to. intlevel is left as it is.
    for (uint32_t i = 0; levels && i < vec_size(levels); i++)
        if (auto *ip = static_cast<int_level_t *>(vec_elementAt(levels, i))) {
            vec_free(ip->i_functions);
            free(ip);
        }
    if (levels)
        vec_free(levels);
    levels = nullptr;
    usedLevels = 0;
    indirectCalls = false;
    undefint_idx = UNDEFINTS_UNKNOWN;
    ivtbaseInit = HIVTBASE_UNKNOWN;
}
