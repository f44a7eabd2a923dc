// Register sets over the register tables; every set the matcher tests comes
// from a cache, so equal registers and masks share one set object.
#include "regs.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "alert.h"
#include "cg_settings.h"
#include "mach.h"
#include "sym.h"
#include "trees.h"
#include "zep18_spaces.h"

// Maps register numbers to shared sets of simple registers and picks a free register for an
// operand or result. A number is a plain register, a class from CLBASE up, or a temporary from
// MAXREG up; regSetOf goes from the number over its hardware mask to a cached set. The select
// functions walk a class's member list, which is a working copy that can be edited until regReset
// restores the defaults. Temporaries come from tempRegAlloc, which keeps its byte map in
// regTempUsed. regSelectFor notes in regNeeded what it could not find.
regset_t *regFuncUsed;
regset_t *regNeeded;
// Bit i stands for the temporary byte at TEMPREG + i.
uint64_t regTempUsed;

namespace {

uint32_t classLists[REG_NCLASSES][REG_CLASS_ROOM];
bool listsLoaded;
std::map<uint64_t, regset_t *> maskSets;
// Asked for in every step of the matcher: the numbers a set can hold index
// an array, the rest (a fatal temporary) go through the map.
regset_t *numberArray[BITSET_N];
std::map<uint32_t, regset_t *> numberSets;
// Looked up for every matched node: hashed, never iterated.
struct WordsHash {
    size_t operator()(const std::pair<uint64_t, uint64_t> &w) const
    {
        return std::hash<uint64_t>()(w.first * 0x9e3779b97f4a7c15ull ^ w.second);
    }
};
std::unordered_map<std::pair<uint64_t, uint64_t>, regset_t *, WordsHash> interned;
// Per class: 0 not known yet, 1 no temporary member, 2 one.
uint8_t classTemp[REG_NCLASSES];
// Holds the text regName returns, until its next call.
std::string nameBuf;

bool isClass(uint32_t r)
{
    return r >= CLBASE && r < MAXREG;
}

bool isTemp(uint32_t r)
{
    return r >= MAXREG;
}

void loadLists()
{
    if (listsLoaded)
        return;
    memcpy(classLists, regClassDefaults, sizeof classLists);
    listsLoaded = true;
}

// The members of a class: a list that starts with 0 goes on at its second
// entry (0 and 0 is empty).
const uint32_t *members(uint32_t cls)
{
    const uint32_t *m = regClassMembers(cls);
    return m[0] == 0 ? m + 1 : m;
}

uint32_t costOf(uint32_t r)
{
    // A temporary gets the highest cost the mask allows, so no table entry costs more.
    return r < MAXREG ? regCosts[r] & REG_COST_MASK : REG_COST_MASK;
}

// A member, or all of its simple registers are.
bool available(const regset_t *set, uint32_t r)
{
    if (isTemp(r))
        return true;
    if (bitset_contains(set, r))
        return true;
    const regset_t *own = regSetOf(r);
    // A register without simple registers is refused explicitly, as an empty set would pass a
    // containment test against any set.
    return !bitset_isEmpty(own) && bitset_containsAll(set, own);
}

bool inUse(uint32_t r)
{
    const regset_t *own = regSetOf(r);
    return regFuncUsed && !bitset_isEmpty(own) && bitset_containsAll(regFuncUsed, own);
}

bool inside(uint32_t r, const regset_t *wanted)
{
    return isTemp(r) || bitset_containsAll(wanted, regSetOf(r));
}

void need(const regset_t *set)
{
    bitset_union(&regNeeded, set);
}

} // namespace

// Class masks are the union of the members' masks, nested classes included, and temporaries add
// nothing. The constant defaults are read here, not the edited lists, which is why cached sets
// stay valid after regClassRemove or regClassDropTemps.
uint64_t regMaskOf(uint32_t r)
{
    if (!isClass(r))
        return r < MAXREG ? regSimpleMasks[r] : 0;
    uint64_t mask = 0;
    for (const uint32_t *m = regClassDefaults[r - CLBASE]; *m; m++)
        mask |= regMaskOf(*m);
    return mask;
}

regset_t *regSetFromMask(uint64_t mask)
{
    regset_t *&set = maskSets[mask];
    if (!set) {
        set = bitset_new();
        // One shared bit is enough to include a register, so a partly covered one counts as a
        // member.
        for (uint32_t r = 1; r <= REG_NSIMPLE; r++)
            if (mask & regSimpleMasks[r])
                bitset_add(&set, r);
    }
    return set;
}

// The set belongs to the cache and is handed to every caller that asks for this number, so it must
// not be changed in place.
regset_t *regSetOf(uint32_t r)
{
    regset_t *&set = r < BITSET_N ? numberArray[r] : numberSets[r];
    if (!set) {
        if (isTemp(r)) {
            set = bitset_new();
            // Beyond the set's room a temporary cannot be tracked at all.
            if (!bitset_canContain(r))
                alert_fatal(2315);
            bitset_add(&set, r);
        } else {
            set = regSetFromMask(regMaskOf(r));
        }
    }
    return set;
}

bool regOverlaps(const regset_t *set, uint32_t r)
{
    return bitset_intersects(set, regSetOf(r));
}

bool regSetIsEmpty(const regset_t *set)
{
    return bitset_isEmpty(set);
}

bool regSetsIntersect(const regset_t *a, const regset_t *b)
{
    return bitset_intersects(a, b);
}

regset_t *regSetIntern(const regset_t *set)
{
    if (!set)
        return nullptr;
    // The first two words are the key. The caller's set is copied, so later changes to it do not
    // reach the shared object.
    regset_t *&copy = interned[{set->bits[0], set->bits[1]}];
    if (!copy)
        copy = bitset_copy(set);
    return copy;
}

// Splits a compound register into its parts down to those with none; only these leaves are added,
// not the compound number itself.
void regSetAddExpanded(regset_t **set, uint32_t r)
{
    if (r >= MAXREG || regSizes[r] == 0) {
        bitset_add(set, r);
        return;
    }
    for (uint32_t i = 0; i < regSizes[r]; i++)
        regSetAddExpanded(set, regParts[r][i]);
}

uint32_t *regClassMembers(uint32_t cls)
{
    // Two zeros are needed: members steps over a leading 0 and reads the entry after it.
    static uint32_t none[2];
    if (!isClass(cls))
        return none;
    loadLists();
    return classLists[cls - CLBASE];
}

bool regClassHasTemp(uint32_t r)
{
    if (r < CLBASE)
        return false;
    if (isTemp(r))
        return true;
    uint8_t &known = classTemp[r - CLBASE];
    if (!known) {
        known = 1;
        for (const uint32_t *m = members(r); *m; m++)
            if (isTemp(*m))
                known = 2;
    }
    return known == 2;
}

void regClassDropTemps(uint32_t cls)
{
    if (!isClass(cls))
        return;
    for (uint32_t *m = const_cast<uint32_t *>(members(cls)); *m; m++)
        if (isTemp(*m)) {
            *m = 0;
            break;
        }
    // The cached answer came from the old list; 0 makes regClassHasTemp walk the members again.
    classTemp[cls - CLBASE] = 0;
}

bool regClassRemove(uint32_t cls, uint32_t r)
{
    if (!isClass(cls))
        return false;
    uint32_t *m = const_cast<uint32_t *>(members(cls));
    // An empty list counts as success, while a register missing from a filled list answers false.
    if (!*m)
        return true;
    for (; *m; m++)
        if (*m == r) {
            // Closes the gap by moving the rest down, ending 0 included: taking 5 out of 3 5 7 0
            // leaves 3 7 0.
            do
                m[0] = m[1];
            while (*m++);
            return true;
        }
    return false;
}

void regReset()
{
    // Clearing the flag forces a new copy of the defaults, which undoes all edits to the lists.
    listsLoaded = false;
    loadLists();
    memset(classTemp, 0, sizeof classTemp);
    // The cached sets depend on the constant tables only and stay.
    regFuncUsed = nullptr;
    regNeeded = nullptr;
    regTempKeep(0);
}

void regTempKeep(uint64_t used)
{
    regTempUsed = used;
}

uint32_t regTempEnd()
{
    // One past the highest used byte: 0x5 has 61 leading zeros and gives 3. Zero is tested first
    // because the builtin is undefined for it.
    return regTempUsed ? 64 - static_cast<uint32_t>(__builtin_clzll(regTempUsed)) : 0;
}

uint32_t regSelect(const regset_t *set, uint32_t r)
{
    if (isTemp(r))
        return r;
    if (!isClass(r))
        return available(set, r) ? r : 0;
    // The cheapest available member wins. On equal cost, one the function already uses beats one
    // it does not, and otherwise the earlier stays. The first temporary seen is kept aside and
    // returned only when no real register is available.
    uint32_t best = 0, temp = 0;
    for (const uint32_t *m = members(r); *m; m++) {
        uint32_t x = *m;
        if (isTemp(x)) {
            if (!temp)
                temp = x;
            continue;
        }
        // A nested class is replaced by its own best pick, which can be a temporary, hence the
        // second test below.
        if (isClass(x) ? !(x = regSelect(set, x)) : !available(set, x))
            continue;
        if (isTemp(x)) {
            if (!temp)
                temp = x;
        } else if (!best || costOf(x) < costOf(best) ||
                   (costOf(x) == costOf(best) && inUse(x) && !inUse(best))) {
            best = x;
        }
    }
    return best ? best : temp;
}

uint32_t regSelectWithin(const regset_t *set, uint32_t r, const regset_t *wanted)
{
    if (bitset_isEmpty(wanted) || isTemp(r))
        return regSelect(set, r);
    if (!isClass(r)) {
        const uint32_t x = regSelect(set, r);
        return x && inside(x, wanted) ? x : 0;
    }
    // List order decides here, not cost. A temporary ends the search at once, so it wins over
    // members listed after it.
    for (const uint32_t *m = members(r); *m; m++) {
        if (isTemp(*m))
            return *m;
        const uint32_t x = isClass(*m) ? regSelectWithin(set, *m, wanted) : regSelect(set, *m);
        if (x && inside(x, wanted))
            return x;
    }
    return 0;
}

uint32_t regSelectFor(const regset_t *set, const regset_t *preferred, const regset_t *wanted,
                      uint32_t r, bool cheapest)
{
    if (isTemp(r))
        return r;
    const bool noPref = bitset_isEmpty(preferred), noWant = bitset_isEmpty(wanted);
    // With no sets to respect and no wish for the cheapest, regSelect's own rule is enough; a
    // plain register leaves no choice either.
    if (!isClass(r) || (noPref && noWant && !cheapest)) {
        const uint32_t x = regSelect(set, r);
        if (!x)
            need(regSetOf(r));
        return x;
    }
    auto meets = [&](uint32_t x) { return !noPref && bitset_intersects(regSetOf(x), preferred); };
    uint32_t best = 0, first = 0, firstPref = 0;
    bool bestPref = false;
    // Recorded before the search, since a temporary may still be picked although no wanted
    // register is available.
    if (!noWant && !bitset_intersects(set, wanted))
        need(wanted);
    for (const uint32_t *m = members(r); *m; m++) {
        const uint32_t x = regSelect(set, *m);
        if (!x || (!noWant && !inside(x, wanted)))
            continue;
        if (!first)
            first = x;
        if (!firstPref && meets(x))
            firstPref = x;
        // A member that is both wanted and preferred cannot be bettered unless cost matters, so
        // the walk can stop here.
        if (!noWant && meets(x)) {
            if (!cheapest)
                return x;
            // Equal cost is enough, so that a preferred register displaces an earlier one that is
            // only wanted.
            if (!best || costOf(x) <= costOf(best)) {
                best = x;
                bestPref = true;
            }
            continue;
        }
        if (!best || (cheapest && costOf(x) < costOf(best))) {
            best = x;
            bestPref = meets(x);
        } else if (cheapest && noWant && costOf(x) == costOf(best) && meets(x) && !bestPref) {
            best = x;
            bestPref = true;
        }
    }
    uint32_t x = best;
    // Preference must not cost extra: with a first choice at cost 2, a preferred register at cost
    // 2 is taken and one at cost 3 is not.
    if (noWant && !noPref && !cheapest)
        x = firstPref && costOf(first) >= costOf(firstPref) ? firstPref : first;
    if (!x && noWant)
        need(regSetOf(r));
    return x;
}

// The first btemp byte of a reentrant function's temporaries: past the
// bytes the register classes hand out, which a statement's nodes hold
// beside its temporaries (with a smaller area, past the interrupt-level
// flag byte, when kept in software at btemp+0).
uint32_t regReentTempBase()
{
    if (zep18_spacestate.btempSize > ZEP18_BTEMP_CLASS_BYTES)
        return ZEP18_BTEMP_CLASS_BYTES;
    return int_flagsInUse() ? 1 : 0;
}

uint32_t tempRegAlloc(trees_node_t *node, uint32_t t)
{
    // The request carries its size: TEMPREG + 2 asks for two bytes, while plain TEMPREG takes the
    // size from the node's type, at least 1.
    uint32_t size = t - TEMPREG;
    if (t == TEMPREG) {
        size = node && node->t_type ? typeSize(node->t_type) : 0;
        if (size < 1)
            size = 1;
    }
    // Every type of this target has alignment 1: the offset needs no
    // rounding. The first gap that holds the size, else the end.
    const uint64_t bytes = size >= 64 ? ~0ull : (1ull << size) - 1;
    const uint32_t end = regTempEnd();
    uint32_t offset = 0;
    // With bytes 0, 1 and 3 used, one byte fits at offset 2, but two bytes fit only at the end,
    // offset 4. The bound also keeps the shift below 64.
    while (offset < end && (regTempUsed >> offset) & bytes)
        offset++;
    const uint32_t r = TEMPREG + offset;
    if (!bitset_canContain(r) || offset + size > 64)
        alert_fatal(2315);
    // A reentrant function's temporaries are the btemp bytes: past them
    // they would overwrite other objects of the access bank.
    if (cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT) && zep18_spacestate.btempSize &&
        regReentTempBase() + offset + size > zep18_spacestate.btempSize)
        alert_fatal(2315);
    // The number names only the first byte, so the map must mark all of them: two bytes at offset
    // 4 set 0x30.
    regTempKeep(regTempUsed | bytes << offset);
    return r;
}

// Cuts the caller's text into words in place, so the buffer must be writable and is changed
// afterwards. Unknown names raise a warning and are skipped; null comes back when no name was
// recognised.
regset_t *regParseList(char *text)
{
    regset_t *set = nullptr;
    bool added = false;
    bool firstWord = true;
    char *p = text;
    while (p && *p) {
        // A newline separates words only until the first one has been read.
        const char *stops = firstWord ? ", \t\n]" : ", \t]";
        const size_t n = strcspn(p, stops);
        // Worked out before the terminator is written, as p[n] still tells a separator from the
        // end of the text.
        char *next = p[n] ? p + n + 1 : p + n;
        p[n] = '\0';
        if (n) {
            firstWord = false;
            uint32_t found = 0;
            for (uint32_t r = 1; r <= REG_ALLREG && !found; r++)
                if (regCosts[r] < REG_COST_NOPRAGMA && strcasecmp(p, regNames[r]) == 0)
                    found = r;
            if (found) {
                regSetAddExpanded(&set, found);
                added = true;
            } else {
                alert(749, p);
            }
        }
        p = next;
    }
    return added ? set : nullptr;
}

// The result is overwritten by the next call, so a caller that needs two names at once must copy
// the first.
const char *regName(uint32_t r)
{
    char num[32];
    if (r == 0) {
        nameBuf = "0";
    } else if (r > 65535) {
        // Such numbers also pass isTemp, so this case has to come before it.
        snprintf(num, sizeof num, "U%X", r);
        nameBuf = num;
    } else if (isTemp(r)) {
        nameBuf = "TEMPREG";
        if (r > TEMPREG)
            nameBuf += std::to_string(r - TEMPREG);
    } else if (isClass(r)) {
        nameBuf = "(";
        const char *sep = "";
        for (const uint32_t *m = members(r); *m; m++) {
            nameBuf += sep;
            sep = "|";
            if (isTemp(*m)) {
                nameBuf += "TEMPREG";
                if (*m > TEMPREG)
                    nameBuf += std::to_string(*m - TEMPREG);
            } else {
                nameBuf += regNames[*m];
            }
        }
        nameBuf += ")";
    } else {
        nameBuf = regNames[r];
    }
    return nameBuf.c_str();
}
