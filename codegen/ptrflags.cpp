/*
 * Keeps sets of flag records on the nodes of the pointer graph, and answers questions about them.
 * An id is turned into its record through the master list, and the sets hold pointers to those
 * shared records. A node has two separate sets, p_flags and p_kinds, reached through flagsOf and
 * kindsOf. ptrflags_init must run before flags are added or tested by id: until then no id has a
 * record, so additions do nothing and such tests answer false.
 */
#include "ptrflags.h"

#include <cstdarg>
#include <cstdlib>

#include "alloc.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

const ptrflag_t fixedFlags[] = {
    {PF_ANYBANK, "ANYBANK"},       {PF_CODEM, "CODEM"},           {PF_EEPROM, "EEPROM"},
    {PF_WARNED, "WARNED"},         {PF_NULL, "NULL"},             {PF_ABSCONST, "ABSCONST"},
    {PF_SECCONST, "SECCONST"},     {PF_STACKVAR, "STACKVAR"},     {PF_INSTRINVAR, "INSTRINVAR"},
    {PF_FUNC, "FUNC"},             {PF_FAR, "FAR"},               {PF_VARARG, "VARARG"},
    {PF_COMMON, "COMMON"},         {PF_ACCESS, "ACCESS"},         {PF_LINEAR, "LINEAR"},
    {PF_NOSMALLCONST, "NOSMALLCONST"}, {PF_NOMEDIUMCONST, "NOMEDIUMCONST"},
    {PF_ROMTARGET, "ROMTARGET"},   {PF_RAMTARGET, "RAMTARGET"},
};

vec_t *master;        // indexed by pf_id
ptrflags_t *bankFlags;
uint32_t bankCount;

// Fills the list with nulls up to the id, so an id that was skipped reads as having no record. In
// an empty list, id 20 makes 21 entries. The assertion catches two records with one id.
void store(ptrflag_t *f)
{
    while (vec_size(master) <= f->pf_id)
        vec_add(master, nullptr);
    DB_ASSERT(vec_elementAt(master, f->pf_id) == nullptr);
    vec_setAt(master, f, f->pf_id);
}

// Where the assertion lets a node without a set through, an empty set is attached to it, so even a
// query can change the node.
ptrset_t *flagsOf(sym_point_t *node)
{
    DB_ASSERT(node && node->p_flags);
    if (!node->p_flags)
        node->p_flags = ptrflags_new();
    return node->p_flags->pf_set;
}

// The target calls work on this set, so what they add is not seen by ptrflags_count, ptrflags_has
// or ptrflags_equal, which read p_flags.
ptrset_t *kindsOf(sym_point_t *node)
{
    DB_ASSERT(node && node->p_kinds);
    if (!node->p_kinds)
        node->p_kinds = ptrflags_new();
    return node->p_kinds->pf_set;
}

void addId(ptrset_t *set, uint32_t id)
{
    if (const ptrflag_t *f = ptrflags_lookup(id))
        ptrset_add(set, const_cast<ptrflag_t *>(f));
}

// An id without a record answers false, so asking about a bank beyond the device's count needs no
// range check.
bool holds(const ptrset_t *set, uint32_t id)
{
    const ptrflag_t *f = ptrflags_lookup(id);
    return f && ptrset_contains(set, f);
}

// The flags of an id list, as a new set.
ptrset_t *listSet(va_list ap)
{
    ptrset_t *s = ptrset_new(nullptr);
    for (uint32_t id; (id = va_arg(ap, uint32_t)) != 0;)
        addId(s, id);
    return s;
}

} // namespace

void ptrflags_init()
{
    // The bank count of the first call holds until ptrflags_reset; selecting another device in
    // between changes nothing here.
    if (master)
        return;
    master = vec_new();
    for (const ptrflag_t &f : fixedFlags)
        store(const_cast<ptrflag_t *>(&f));
    bankFlags = ptrflags_new();
    const uint32_t bits = cg_chip ? cg_chip->c_bsrbits : 0;
    // With 2 bits there are 4 banks; with no chip, 0 bits still give one. From 16 bits on the
    // count stays at 65536, which also keeps the shift within the width of the type.
    bankCount = bits < 16 ? 1u << bits : 1u << 16;
    for (uint32_t n = 0; n < bankCount; n++) {
        auto *f = static_cast<ptrflag_t *>(alloc_zeroed(sizeof(ptrflag_t)));
        // Bank 3 gets id 23. Bank ids run upward without a gap from PF_BANK0, so a new fixed flag
        // needs an id below it, or store meets an occupied slot.
        f->pf_id = PF_BANK0 + n;
        f->name = strcache_printf("BANK%u", n);
        store(f);
        ptrset_add(bankFlags->pf_set, f);
    }
}

void ptrflags_reset()
{
    // Bank records stay allocated: sets made before may still refer to them.
    master = nullptr;
    bankFlags = nullptr;
    bankCount = 0;
}

uint32_t ptrflags_bankCount()
{
    return bankCount;
}

const ptrflag_t *ptrflags_lookup(uint32_t id)
{
    // Null covers an id past the end, a gap in the list and a list not yet built.
    if (!master || id >= vec_size(master))
        return nullptr;
    return static_cast<const ptrflag_t *>(vec_elementAt(master, id));
}

ptrflags_t *ptrflags_new()
{
    auto *s = static_cast<ptrflags_t *>(alloc_zeroed(sizeof(ptrflags_t)));
    s->pf_set = ptrset_new(nullptr);
    return s;
}

// Frees the set and its holder; the flag records are shared with other sets and stay.
void ptrflags_free(ptrflags_t *set)
{
    if (!set)
        return;
    ptrset_free(set->pf_set);
    free(set);
}

uint32_t ptrflags_count(sym_point_t *node)
{
    return ptrset_size(flagsOf(node));
}

void ptrflags_clear(sym_point_t *node)
{
    // flagsOf needs a node, hence the test.
    if (node)
        ptrset_clear(flagsOf(node));
}

void ptrflags_add(sym_point_t *node, uint32_t id)
{
    addId(flagsOf(node), id);
}

void ptrflags_addTarget(sym_point_t *node, uint32_t id)
{
    addId(kindsOf(node), id);
}

void ptrflags_addList(sym_point_t *node, ...)
{
    va_list ap;
    va_start(ap, node);
    for (uint32_t id; (id = va_arg(ap, uint32_t)) != 0;)
        ptrflags_add(node, id);
    va_end(ap);
}

void ptrflags_addTargetList(sym_point_t *node, ...)
{
    va_list ap;
    va_start(ap, node);
    for (uint32_t id; (id = va_arg(ap, uint32_t)) != 0;)
        ptrflags_addTarget(node, id);
    va_end(ap);
}

void ptrflags_addBank(sym_point_t *node, uint32_t bank)
{
    ptrflags_add(node, PF_BANK0 + bank);
}

void ptrflags_addAllBanks(sym_point_t *node)
{
    ptrset_t *s = flagsOf(node);
    // Adds the records of all the device's banks at once, keeping the flags already there.
    // PF_ANYBANK is not among them.
    if (bankFlags)
        ptrset_union(s, bankFlags->pf_set);
}

// Replaces whatever the node held. An id without a record leaves the set empty.
void ptrflags_set(sym_point_t *node, uint32_t id)
{
    ptrset_clear(flagsOf(node));
    ptrflags_add(node, id);
}

void ptrflags_setList(sym_point_t *node, ...)
{
    ptrset_clear(flagsOf(node));
    va_list ap;
    va_start(ap, node);
    for (uint32_t id; (id = va_arg(ap, uint32_t)) != 0;)
        ptrflags_add(node, id);
    va_end(ap);
}

bool ptrflags_has(sym_point_t *node, uint32_t id)
{
    return holds(flagsOf(node), id);
}

bool ptrflags_hasTarget(sym_point_t *node, uint32_t id)
{
    return holds(kindsOf(node), id);
}

bool ptrflags_hasAny(sym_point_t *node, ...)
{
    const ptrset_t *s = flagsOf(node);
    bool found = false;
    va_list ap;
    va_start(ap, node);
    // found is tested first, so reading stops at the first flag held and the rest of the list is
    // left unread.
    for (uint32_t id; !found && (id = va_arg(ap, uint32_t)) != 0;)
        found = holds(s, id);
    va_end(ap);
    return found;
}

// Looks at the numbered banks alone: a node holding just PF_ANYBANK answers false.
bool ptrflags_hasAnyBank(sym_point_t *node)
{
    const ptrset_t *s = flagsOf(node);
    for (uint32_t n = 0; n < bankCount; n++)
        if (holds(s, PF_BANK0 + n))
            return true;
    return false;
}

bool ptrflags_hasBank(sym_point_t *node, uint32_t bank)
{
    return ptrflags_has(node, PF_BANK0 + bank);
}

bool ptrflags_hasOther(sym_point_t *node, ...)
{
    // The subtraction works on a copy, so the node keeps its flags. With FUNC and BANK1 held and
    // PF_FUNC listed, BANK1 remains and the answer is true; an empty set answers false.
    ptrset_t *rest = ptrset_copy(flagsOf(node));
    va_list ap;
    va_start(ap, node);
    ptrset_t *listed = listSet(ap);
    va_end(ap);
    ptrset_subtract(rest, listed);
    const bool other = !ptrset_isEmpty(rest);
    ptrset_free(rest);
    ptrset_free(listed);
    return other;
}

bool ptrflags_matches(sym_point_t *node, ...)
{
    ptrset_t *rest = ptrset_copy(flagsOf(node));
    va_list ap;
    va_start(ap, node);
    ptrset_t *first = listSet(ap);
    ptrset_t *second = listSet(ap);
    va_end(ap);
    ptrset_subtract(rest, first);
    const bool same = ptrset_equals(rest, second);
    ptrset_free(rest);
    ptrset_free(first);
    ptrset_free(second);
    return same;
}

bool ptrflags_isOnly(sym_point_t *node, uint32_t id)
{
    const ptrset_t *s = flagsOf(node);
    return ptrset_size(s) == 1 && holds(s, id);
}

// Reads p_flags directly, so no set is created by comparing. A null node counts as one without a
// set, and two of those are equal; a missing set and an empty one are not.
bool ptrflags_equal(sym_point_t *a, sym_point_t *b)
{
    const ptrflags_t *fa = a ? a->p_flags : nullptr;
    const ptrflags_t *fb = b ? b->p_flags : nullptr;
    if (fa == fb)
        return true;
    if (!fa || !fb)
        return false;
    return ptrset_equals(fa->pf_set, fb->pf_set);
}

ptrflags_t *ptrflags_intersect(sym_point_t *node, ...)
{
    const ptrset_t *s = flagsOf(node);
    ptrflags_t *out = ptrflags_new();
    va_list ap;
    va_start(ap, node);
    // With BANK0 and BANK2 held, a list of banks 1 and 2 gives BANK2. The node's own set is not
    // changed.
    for (uint32_t id; (id = va_arg(ap, uint32_t)) != 0;)
        if (holds(s, id))
            addId(out->pf_set, id);
    va_end(ap);
    return out;
}

// Takes a bare set, such as ptrflags_intersect returns, instead of a node; null answers false.
bool ptrflags_setIsOnly(ptrflags_t *set, uint32_t id)
{
    return set && ptrset_size(set->pf_set) == 1 && holds(set->pf_set, id);
}
