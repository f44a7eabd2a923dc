// The SFR and SFR-field tables of a device, built on first use from its
// "SFR" and "SFRFLD" keys, or taken from the device its "ALIAS" names.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "chip.h"
#include "chip_internal.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// SFR names compare without regard to case, in step with hash_strcasehash in table_new. Hash and
// comparison must treat case alike, or a name written differently could miss its entry.
int name_compare(const void *a, const void *b)
{
    return strcasecmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// Field names keep their case, unlike SFR names, so two fields of one register may differ in case
// alone.
int exact_compare(const void *a, const void *b)
{
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// The address travels in the pointer value itself, so no key storage has to be kept. Insertion and
// lookup must both build the key here.
void *address_key(uint32_t address)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(address));
}

int cur_line()
{
    return static_cast<int>(chipinfo_curLine());
}

// Both keys must have values before anything is built.
vec_t *required_values(chip_info_t *ci, const char *key)
{
    vec_t *v = chipinfo_getValues(ci, key);
    if (!vec_size(v))
        chip_fatal(1015, key, chipinfo_curFile(), cur_line());
    return v;
}

// The caller frees the returned vector but goes on using names taken from it, so the strings must
// not belong to the vector. Too few pieces end in message 1016, while too many are left to the
// assertion.
vec_t *split_spec(const char *spec, uint32_t need, const char *key)
{
    TRACEF("spec = \"%s\"", spec);
    vec_t *pieces = strcache_split(spec, ",");
    if (vec_size(pieces) < need)
        chip_fatal(1016, "(s)", key, chipinfo_curFile(), cur_line());
    DB_ASSERT(vec_size(pieces) == need);
    return pieces;
}

const char *piece(vec_t *pieces, uint32_t i)
{
    return static_cast<const char *>(vec_elementAt(pieces, i));
}

// Reads piece i as exactly one number no larger than limit, which is itself allowed. The format in
// what receives the record's name (piece 0) and then the offending text, so it needs two %s in
// that order.
uint32_t number(vec_t *pieces, uint32_t i, int base, const char *what, uint32_t limit)
{
    uint32_t v[1];
    if (chip_parseNumbers(piece(pieces, i), base, v, 1) != 1 || v[0] > limit) {
        const char *text = strcache_printf(what, piece(pieces, 0), piece(pieces, i));
        chip_fatal(1021, text, chipinfo_curFile(), cur_line());
    }
    return v[0];
}

// The sfrs and flds vectors hold each record once. The name tables can't serve for freeing, since
// an alias is a second name for the same record.
chip_sfrtab_t *table_new()
{
    auto *tab = static_cast<chip_sfrtab_t *>(alloc_zeroed(sizeof(chip_sfrtab_t)));
    tab->sfrsNameTab = skiplist_new(hash_strcasehash, name_compare, nullptr, __FILE__, __LINE__);
    tab->sfrsAddrTab = skiplist_new(nullptr, nullptr, nullptr, __FILE__, __LINE__);
    tab->fldsNameTab = skiplist_new(hash_strhash, exact_compare, nullptr, __FILE__, __LINE__);
    tab->sfrs = vec_new(__FILE__, __LINE__);
    tab->flds = vec_new(__FILE__, __LINE__);
    return tab;
}

// Turns the "name,address,width" values into records and groups joined registers in one pass. With
// W,10,16 then L,10,8 then H,11,8, L is narrower at the same address and opens a group under W
// with 8 bits. H skips no bytes and brings the sum to 8 + 8 = 16, which still fits W. A following
// register at 12 would need at least one bit more, so it closes the group.
void add_sfrs(chip_info_t *ci, chip_sfrtab_t *tab, vec_t *values)
{
    TRACEF("Process SFRs");
    // prev is the last record created. An alias leaves it unchanged, so several aliases in a row
    // all attach to the same record.
    chip_sfr_t *prev = nullptr, *joined = nullptr;
    uint32_t joined_bits = 0;
    for (uint32_t i = 0; i < vec_size(values); i++) {
        vec_t *pieces = split_spec(static_cast<const char *>(vec_elementAt(values, i)), 3, "SFR");
        const char *name = piece(pieces, 0);
        uint32_t address = number(pieces, 1, 16, "SFR (%s) address (%s)", 0xFFFFFFFFu);
        uint32_t width = number(pieces, 2, 10, "SFR (%s) bit-width (%s)", 0xFFFFu);
        vec_free(pieces);
        // The join arithmetic below needs ascending addresses.
        if (prev && address < prev->sfr_address)
            chipinfo_error(ci, "SFR (%s) out of address order", name);
        // The same address and width as the previous record means another name for it, so no new
        // record is made. The name is noted as an alias and also entered in the name table, so
        // lookups by either name give the same record.
        if (prev && address == prev->sfr_address && width == prev->sfr_width) {
            if (!prev->sfr_aliases)
                prev->sfr_aliases = vec_new(__FILE__, __LINE__);
            vec_add(prev->sfr_aliases, const_cast<char *>(name));
            skiplist_insert(tab->sfrsNameTab, const_cast<char *>(name), prev, __FILE__, __LINE__);
            continue;
        }
        auto *sfr = static_cast<chip_sfr_t *>(alloc_zeroed(sizeof(chip_sfr_t)));
        sfr->sfr_name = name;
        sfr->sfr_address = address;
        sfr->sfr_width = width;
        vec_add(tab->sfrs, sfr);
        if (prev && address == prev->sfr_address && width < prev->sfr_width) {
            // A wider register made of the ones that follow.
            DB_ASSERT(joined_bits == 0);
            DB_ASSERT(prev->sfr_kids == NULL);
            joined = prev;
            joined_bits = width;
            joined->sfr_kids = vec_new(__FILE__, __LINE__);
            vec_add(joined->sfr_kids, sfr);
            sfr->sfr_parent = joined;
        } else if (joined) {
            // Bytes skipped since the previous member count 8 bits each.
            int64_t skipped = int64_t(address) - 1 - int64_t(prev->sfr_address);
            // Members at 10 and 12 skip one byte, so two 8-bit members count 24 bits. A wider
            // register at the previous address gives skipped = -1, and the maximum value then
            // keeps it out of the group.
            uint64_t more = skipped < 0 ? UINT64_MAX : joined_bits + uint64_t(width) + uint64_t(skipped) * 8;
            if (more <= joined->sfr_width) {
                vec_add(joined->sfr_kids, sfr);
                sfr->sfr_parent = joined;
                joined_bits = static_cast<uint32_t>(more);
            } else {
                // A full group stays open until a record no longer fits. The next wide register
                // therefore closes it before its own first member opens another, and the group is
                // expected to be filled exactly by then.
                DB_ASSERT(joined_bits == joined->sfr_width);
                joined = nullptr;
                joined_bits = 0;
            }
        }
        chip_insertSfr(tab, sfr);
        prev = sfr;
    }
}

bool same_field(const chip_sfrfld_t *a, const chip_sfrfld_t *b)
{
    // The mask needs no comparison because it is computed from bit position and width.
    return a->fld_address == b->fld_address && a->fld_owner == b->fld_owner && a->fld_bitpos == b->fld_bitpos &&
           a->fld_width == b->fld_width && strcmp(a->fld_name, b->fld_name) == 0;
}

// Needs the address table filled by add_sfrs, because a field names its register only by address.
void add_fields(chip_info_t *ci, chip_sfrtab_t *tab, vec_t *values)
{
    TRACEF("Process SFRFLDs");
    for (uint32_t i = 0; i < vec_size(values); i++) {
        vec_t *pieces = split_spec(static_cast<const char *>(vec_elementAt(values, i)), 4, "SFRFLD");
        chip_sfrfld_t f = {};
        f.fld_name = piece(pieces, 0);
        f.fld_address = number(pieces, 1, 16, "SFRFLD (%s) address (%s)", 0xFFFFFFFFu);
        f.fld_bitpos = number(pieces, 2, 10, "SFRFLD (%s) bit-position (%s)", 31);
        // The limit keeps the field inside 32 bits: position 30 leaves at most 2. The position was
        // already held to 31, so the subtraction can't wrap.
        f.fld_width = number(pieces, 3, 10, "SFRFLD (%s) bit-width (%s)", 32 - f.fld_bitpos);
        vec_free(pieces);
        // Position 4 and width 2 give 3 << 4 = 0x30. The 64-bit shift matters for width 32, where
        // shifting a 32-bit value by 32 would be undefined.
        f.fld_mask = static_cast<uint32_t>(((uint64_t(1) << f.fld_width) - 1) << f.fld_bitpos);
        chip_sfr_t *owner = static_cast<chip_sfr_t *>(skiplist_lookup(tab->sfrsAddrTab, address_key(f.fld_address)));
        if (!owner)
            chipinfo_error(ci, "SFRFLD (%s) at address %X names no SFR", f.fld_name, f.fld_address);
        // A joined register and its first member share an address. Whichever of them the lookup
        // returns, the field ends up on the first member.
        if (sfr_isJoined(owner))
            owner = static_cast<chip_sfr_t *>(vec_elementAt(owner->sfr_kids, 0));
        f.fld_owner = owner;
        // An exact repeat within a register is dropped, and one that differs is an error. The
        // candidate is still on the stack, so dropping it leaves nothing to free.
        if (chip_sfrfld_t *old = sfr_getFld(owner, f.fld_name)) {
            if (!same_field(old, &f))
                chipinfo_error(ci, "invalid duplicate SFRFLD (%s)", f.fld_name);
            continue;
        }
        auto *fld = static_cast<chip_sfrfld_t *>(alloc_zeroed(sizeof(chip_sfrfld_t)));
        *fld = f;
        vec_add(tab->flds, fld);
        if (!owner->sfr_flds)
            owner->sfr_flds = skiplist_new(hash_strhash, exact_compare, nullptr, __FILE__, __LINE__);
        skiplist_insert(owner->sfr_flds, const_cast<char *>(fld->fld_name), fld, __FILE__, __LINE__);
        // Different registers may have fields of the same name, so this table maps a name to a
        // list, kept in the order of the database values.
        vec_t *same_name = static_cast<vec_t *>(skiplist_lookup(tab->fldsNameTab, fld->fld_name));
        if (!same_name) {
            same_name = vec_new(__FILE__, __LINE__);
            skiplist_insert(tab->fldsNameTab, const_cast<char *>(fld->fld_name), same_name, __FILE__, __LINE__);
        }
        vec_add(same_name, fld);
    }
}

// chain: the devices whose aliases led here, to stop at a cycle.
chip_sfrtab_t *build(chip_info_t *ci, std::vector<std::string> &chain)
{
    if (ci->c_sfrtab)
        return ci->c_sfrtab;
    const char *name = ci->c_name ? ci->c_name : "";
    db_enter(__FILE__, __LINE__, "make_sfrtab", "%s", name);
    const char *alias_path = ci->c_alias ? chip_alias_INI_path(ci) : nullptr;
    if (alias_path) {
        // The device's own name goes in before the check, so a device that aliases itself is
        // caught too. If A aliases B and B aliases A, building B finds A in the chain and reports
        // "A -> B -> A".
        chain.push_back(name);
        for (const std::string &seen : chain) {
            if (strcasecmp(seen.c_str(), ci->c_alias) == 0) {
                std::string path;
                for (const std::string &n : chain)
                    path += n + " -> ";
                chipinfo_error(ci, "ALIAS cycle (%s%s)", path.c_str(), ci->c_alias);
            }
        }
        // Messages after this still concern the device itself.
        const char *file = chipinfo_curFile();
        uint32_t line = chipinfo_curLine();
        ci->c_alias_info = chipinfo_get(alias_path, ci->c_alias);
        // The device and its alias target now share one table, so it must be dropped only once.
        ci->c_sfrtab = build(ci->c_alias_info, chain);
        chip_setLocation(file, line);
    } else {
        chip_sfrtab_t *tab = table_new();
        ci->c_sfrtab = tab;
        vec_t *sfrs = required_values(ci, "SFR");
        vec_t *flds = required_values(ci, "SFRFLD");
        add_sfrs(ci, tab, sfrs);
        add_fields(ci, tab, flds);
    }
    db_exit(__FILE__, __LINE__, "make_sfrtab", nullptr);
    return ci->c_sfrtab;
}

// The first query builds the table, which is why the lookups take a non-const device.
chip_sfrtab_t *table_of(chip_info_t *ci)
{
    return ci->c_sfrtab ? ci->c_sfrtab : make_sfrtab(ci);
}

int free_vector(void *, const void *, void *value)
{
    vec_free(static_cast<vec_t *>(value));
    return 0;
}

} // namespace

chip_sfrtab_t *make_sfrtab(chip_info_t *ci)
{
    std::vector<std::string> chain;
    return build(ci, chain);
}

// An alias finds the record too, so the sfr_name of the result can differ from the name asked for.
chip_sfr_t *chip_getSFR(chip_info_t *ci, const char *name)
{
    return static_cast<chip_sfr_t *>(skiplist_lookup(table_of(ci)->sfrsNameTab, name));
}

vec_t *chip_getSFRFldList(chip_info_t *ci, const char *name)
{
    return static_cast<vec_t *>(skiplist_lookup(table_of(ci)->fldsNameTab, name));
}

// Gives the first field of that name in the database. Where several registers share the name, use
// sfr_getFld on the wanted register.
chip_sfrfld_t *chip_getSFRFld(chip_info_t *ci, const char *name)
{
    vec_t *v = chip_getSFRFldList(ci, name);
    return vec_size(v) ? static_cast<chip_sfrfld_t *>(vec_elementAt(v, 0)) : nullptr;
}

bool sfr_isJoined(const chip_sfr_t *sfr)
{
    return sfr && vec_size(sfr->sfr_kids) > 0;
}

bool sfr_isMember(const chip_sfr_t *sfr)
{
    if (!sfr || !sfr->sfr_parent)
        return false;
    DB_ASSERT(sfr_isJoined(sfr->sfr_parent));
    return true;
}

// Searches this register alone. add_fields puts fields at a joined register's address on its first
// member, so ask that member for them.
chip_sfrfld_t *sfr_getFld(const chip_sfr_t *sfr, const char *name)
{
    return sfr && sfr->sfr_flds ? static_cast<chip_sfrfld_t *>(skiplist_lookup(sfr->sfr_flds, name)) : nullptr;
}

// Only makes the record findable. The caller must also put it in tab->sfrs, or chip_dropSfrTab
// won't free it.
void chip_insertSfr(chip_sfrtab_t *tab, chip_sfr_t *sfr)
{
    skiplist_insert(tab->sfrsNameTab, const_cast<char *>(sfr->sfr_name), sfr, __FILE__, __LINE__);
    skiplist_insert(tab->sfrsAddrTab, address_key(sfr->sfr_address), sfr, __FILE__, __LINE__);
}

// Expects the three lookup tables to be emptied already and doesn't free the records they led to.
void chip_freeSfrTab(chip_sfrtab_t *tab)
{
    if (!tab)
        return;
    DB_ASSERT(skiplist_count(tab->sfrsNameTab) == 0);
    DB_ASSERT(skiplist_count(tab->sfrsAddrTab) == 0);
    DB_ASSERT(skiplist_count(tab->fldsNameTab) == 0);
    skiplist_free(tab->sfrsNameTab);
    skiplist_free(tab->sfrsAddrTab);
    skiplist_free(tab->fldsNameTab);
    vec_free(tab->sfrs);
    vec_free(tab->flds);
    free(tab);
}

// Frees the records, then the field lists, and only then clears the tables, since fldsNameTab
// holds the pointers to those lists. Clearing must come before chip_freeSfrTab, which asserts
// empty tables.
void chip_dropSfrTab(chip_sfrtab_t *tab)
{
    if (!tab)
        return;
    for (uint32_t i = 0; i < vec_size(tab->sfrs); i++) {
        auto *sfr = static_cast<chip_sfr_t *>(vec_elementAt(tab->sfrs, i));
        vec_free(sfr->sfr_aliases);
        vec_free(sfr->sfr_kids);
        if (sfr->sfr_flds)
            skiplist_free(sfr->sfr_flds);
        free(sfr);
    }
    for (uint32_t i = 0; i < vec_size(tab->flds); i++)
        free(vec_elementAt(tab->flds, i));
    skiplist_forEach(tab->fldsNameTab, nullptr, free_vector);
    skiplist_clear(tab->sfrsNameTab);
    skiplist_clear(tab->sfrsAddrTab);
    skiplist_clear(tab->fldsNameTab);
    chip_freeSfrTab(tab);
}
