// The device model: keys, completion of ZEP18 devices, file search, memory
// queries and the maximised device.
#include "chip.h"

#include <strings.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "chip_internal.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"

namespace {

// The ranges come from append_range, which allocates each one separately, so the vector owns its
// elements and they must be freed before it.
void free_ranges(vec_t *v)
{
    for (uint32_t i = 0; i < vec_size(v); i++)
        free(vec_elementAt(v, i));
    vec_free(v);
}

// Takes the address of the vector pointer because the vector is created only when its first range
// arrives. Ranges keep the order of the calls, and chip_getGprTop relies on that by reading the
// last one.
void append_range(vec_t **v, uint32_t lo, uint32_t hi)
{
    if (!*v)
        *v = vec_new(__FILE__, __LINE__);
    auto *r = static_cast<chip_range_t *>(alloc_zeroed(sizeof(chip_range_t)));
    r->lo = lo;
    r->hi = hi;
    vec_add(*v, r);
}

void set_memspec(chip_memspec_t *spec, uint32_t lo, uint32_t hi)
{
    spec->defined = 1;
    spec->range.lo = lo;
    spec->range.hi = hi;
    spec->range.next = nullptr;
    // Both limits belong to the range, hence the added one: 0x2007 to 0x2008 has size 2.
    spec->size = hi + 1 - lo;
}

// The access RAM or the access SFR window of a ZEP18 device: one range.
void set_access(const chip_info_t *ci, lists_range_t *range, uint32_t *count, const char *what, uint32_t lo,
                uint32_t hi)
{
    if (*count)
        chipinfo_error(ci, "Too many %s RAM ranges defined", what);
    // Equal limits pass, giving a window of a single address.
    if (hi < lo)
        chipinfo_error(ci, "Invalid %s limits", what);
    range->lo = lo;
    range->hi = hi;
    range->next = nullptr;
    (*count)++;
}

// False for a device with no architecture or with a mask outside both families. Callers then leave
// the model untouched.
bool is_family(const chip_info_t *ci)
{
    DB_ASSERT(chip_isZEP18(ci) || chip_isZEP(ci));
    return chip_isZEP18(ci) || chip_isZEP(ci);
}

// Keys of single ranges overwrite the earlier value when repeated, while keys of bank lists
// append. Apart from the two access windows, repeats are not noticed here; zep18_post checks the
// counts once the keys are in.
void zep18_range_key(chip_info_t *ci, uint32_t key, uint32_t lo, uint32_t hi)
{
    switch (key) {
    case CHIP_RK_COMMON:
        set_access(ci, &ci->c_accessram, &ci->c_accessram_count, "COMMON", lo, hi);
        break;
    case CHIP_RK_SFRCOMMON:
        set_access(ci, &ci->c_accesssfr, &ci->c_accesssfr_count, "SFRCOMMON", lo, hi);
        break;
    case CHIP_RK_KDX2RAM:
        append_range(&ci->c_kdx2ram, lo, hi);
        break;
    case CHIP_RK_KDX2ROM:
        append_range(&ci->c_kdx2rom, lo, hi);
        break;
    case CHIP_RK_VORNISKRAM:
        append_range(&ci->c_vorniskram, lo, hi);
        break;
    case CHIP_RK_VORNISKROM:
        append_range(&ci->c_vorniskrom, lo, hi);
        break;
    case CHIP_RK_VOLSFRS:
        lists_addRange(&ci->c_volsfrs, lo, hi, 1);
        break;
    case CHIP_RK_EEPROM:
        ci->c_eeprom = {lo, hi};
        break;
    case CHIP_RK_GPRBANKS:
        // A GPR range has to stay within one 256-byte bank: 0x100 to 0x1FF passes, 0x1F0 to 0x20F
        // does not.
        DB_ASSERT((lo >> 8) == (hi >> 8));
        append_range(&ci->c_gprbanks, lo, hi);
        break;
    case CHIP_RK_SFRBANKS:
        append_range(&ci->c_sfrbanks, lo, hi);
        break;
    case CHIP_RK_EXTMEM:
        ci->c_extmem = {lo, hi};
        break;
    case CHIP_RK_CFGMEM:
        set_memspec(&ci->c_config, lo, hi);
        break;
    case CHIP_RK_USERIDMEM:
        set_memspec(&ci->c_idloc, lo, hi);
        break;
    case CHIP_RK_DEVIDMEM:
        ci->c_devidmem = {lo, hi};
        break;
    case CHIP_RK_KDX1RAM:
    case CHIP_RK_KDX1ROM:
    case CHIP_RK_KDX3RAM:
    case CHIP_RK_KDX3ROM:
    default:
        DB_ASSERT(!"range key of a ZEP1x device");
        break;
    }
}

void zep1x_range_key(chip_info_t *ci, uint32_t key, uint32_t lo, uint32_t hi)
{
    switch (key) {
    case CHIP_RK_RAMBANK:
        append_range(&ci->c_rambanks, lo, hi);
        // A byte-wide copy of the vector's size. Code that adds RAM banks by another route has to
        // refresh it, as chip_maximize does.
        ci->c_rambank_count = static_cast<uint8_t>(vec_size(ci->c_rambanks));
        break;
    case CHIP_RK_COMMON:
        append_range(&ci->c_commons, lo, hi);
        break;
    // Accepted without being stored, so that these keys do not reach the assertion in the default
    // case.
    case CHIP_RK_KDX1RAM:
    case CHIP_RK_KDX1ROM:
    case CHIP_RK_KDX2RAM:
    case CHIP_RK_KDX2ROM:
    case CHIP_RK_KDX3RAM:
    case CHIP_RK_KDX3ROM:
        break;
    case CHIP_RK_FLASHDATA:
        ci->c_flashdata = {lo, hi};
        break;
    case CHIP_RK_VOLSFRS:
        lists_addRange(&ci->c_volsfrs, lo, hi, 1);
        break;
    case CHIP_RK_EEPROM:
        ci->c_eeprom = {lo, hi};
        break;
    case CHIP_RK_CONFIG:
        // The test has to come before set_memspec, which sets the flag it reads.
        if (ci->c_config.defined)
            chipinfo_error(ci, "Too many CONFIG ranges defined");
        set_memspec(&ci->c_config, lo, hi);
        break;
    case CHIP_RK_IDLOC:
        if (ci->c_idloc.defined)
            chipinfo_error(ci, "Too many IDLOC ranges defined");
        set_memspec(&ci->c_idloc, lo, hi);
        break;
    default:
        DB_ASSERT(!"range key of a ZEP18 device");
        break;
    }
}

// The table of keys must end in null, since the loop has no other stop.
void check_one(const chip_info_t *ci, bool required, uint32_t expected, const char *const *keys)
{
    for (; *keys; keys++)
        chipinfo_checkCount(ci, required, expected, *keys, nullptr);
}

// Needs the range and numeric keys to be stored already: the programming data depends on c_config
// and c_idloc, and the EEADRBITS check on c_eeprom.
void zep18_post(chip_info_t *ci)
{
    // Fixed for this family, where numeric_fields ignores BANKSIZE. chip_getBank divides by it.
    ci->c_banksize = 256;
    ci->c_procid = chipinfo_getValue(ci, "PROCID");
    ci->c_errata = chipinfo_getValue(ci, "ERRATA");
    ci->c_family = chipinfo_getValue(ci, "FAMILY");
    if (const char *plib = chipinfo_getValue(ci, "PLIB")) {
        uint32_t v[1];
        // Exactly one decimal number is accepted, and any nonzero value switches the flag on.
        // "1,2" is fatal because the parser has room for one number.
        if (chip_parseNumbers(plib, 10, v, 1) != 1)
            chip_fatal(1021, "PLIB", chipinfo_curFile(), static_cast<int>(chipinfo_curLine()));
        ci->c_plib = v[0] != 0;
    }
    if (const char *ew = chipinfo_getValue(ci, "FLASH_EW")) {
        uint32_t v[2];
        // Two hexadecimal numbers, erase size first: "40,20" gives 0x40 and 0x20, with or without
        // a 0x prefix.
        if (chip_parseNumbers(ew, 16, v, 2) != 2)
            chip_fatal(1016, "s", "FLASH_EW", chipinfo_curFile(), static_cast<int>(chipinfo_curLine()));
        ci->c_flash_erase = v[0];
        ci->c_flash_write = v[1];
    }
    init_prog_spec(ci, "CFGPROG", &ci->c_config);
    init_prog_spec(ci, "USERIDPROG", &ci->c_idloc);
    static const char *const exactly_one[] = {"RAMSIZE", "ROMSIZE", "COMMON", "SFRCOMMON", "GPRBANKS",
                                              "SFRBANKS", "CFGMEM", "PCBITS", "BSRBITS", nullptr};
    static const char *const at_most_one[] = {"USERIDMEM", "DEVIDMEM", "EEPROM", "EXTMEM", nullptr};
    check_one(ci, true, 1, exactly_one);
    check_one(ci, false, 1, at_most_one);
    // The address width is required only when there is an EEPROM range, because chip_maximize
    // computes the widened range from it.
    chipinfo_checkCount(ci, ci->c_eeprom.lo && ci->c_eeprom.hi, 1, "EEADRBITS", nullptr);
    // The default comes after the keys, so an explicit STACKDEPTH of 0 becomes 31 as well.
    if (!ci->c_stackdepth)
        ci->c_stackdepth = 31;
}

bool within(const lists_range_t &r, uint32_t address)
{
    return r.lo <= address && address <= r.hi;
}

// Shifting a 32-bit value by 32 or more is undefined, so large widths saturate at 0xFFFFFFFF, one
// less than the true power for 32 bits.
uint32_t pow2(uint32_t bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : 1u << bits;
}

// Extends a vector of per-bank ranges to n banks of the given size, each new
// range at the same offsets within its bank as the existing ones.
void extend_banks(vec_t **v, uint32_t n, uint32_t size)
{
    DB_ASSERT(n != 0 && size != 0);
    // Without an existing range there is no pattern to copy, and a zero size would divide by zero
    // below.
    if (!n || !size || !vec_size(*v))
        return;
    // The pattern is the lowest start offset and the highest end offset over all ranges. With
    // banks of 0x80, the ranges 0x20 to 0x7F and 0xA0 to 0xEF give offsets 0x20 and 0x7F.
    uint32_t highest_lo = 0, start = 0xFFFFFFFFu, end = 0;
    for (uint32_t i = 0; i < vec_size(*v); i++) {
        auto *r = static_cast<chip_range_t *>(vec_elementAt(*v, i));
        uint32_t base = r->lo - r->lo % size;
        if (r->lo > highest_lo)
            highest_lo = r->lo;
        if (r->lo - base < start)
            start = r->lo - base;
        if (r->hi - base > end)
            end = r->hi - base;
    }
    // Banks up to the one holding the highest start count as present, even if some have no range.
    // In the example above 0xA0 / 0x80 + 1 makes 2, so the first new range is bank 2, 0x120 to
    // 0x17F.
    uint32_t used = highest_lo / size + 1;
    if (vec_size(*v) > used)
        used = vec_size(*v);
    // Adds nothing when n banks or more are already in use; existing ranges are never cut back.
    for (uint32_t b = used; b < n; b++) {
        uint32_t lo = b * size + start;
        append_range(v, lo, lo + (end - start));
    }
}

// The GPR banks of a maximised ZEP18 device: every bank the BSR reaches,
// less the access bank and the SFR banks.
void maximize_data_space(chip_info_t *ci)
{
    uint32_t banks = pow2(ci->c_bsrbits);
    // At this cap, banks * 256 wraps to 0 in 32 bits and the subtraction of 1 yields 0xFFFFFFFF,
    // the full address space. With 4 BSR bits there are 16 banks and the end is 0xFFF.
    if (banks > 0x1000000u)
        banks = 0x1000000u;
    lists_range_t *all = nullptr, *taken = nullptr;
    lists_addRangePaged(&all, 0, banks * 256 - 1, 256, 0);
    // The count decides, not the address, since an access RAM window may well start at 0.
    if (ci->c_accessram_count)
        lists_addRangePaged(&taken, ci->c_accessram.lo, ci->c_accessram.hi, 256, 0);
    if (ci->c_accesssfr_count)
        lists_addRangePaged(&taken, ci->c_accesssfr.lo, ci->c_accesssfr.hi, 256, 0);
    for (uint32_t i = 0; i < vec_size(ci->c_sfrbanks); i++) {
        auto *r = static_cast<chip_range_t *>(vec_elementAt(ci->c_sfrbanks, i));
        lists_addRangePaged(&taken, r->lo, r->hi, 256, 0);
    }
    // With 4 BSR bits, access RAM at 0 to 0x5F and SFRs at 0xF60 to 0xFFF, what remains is 0x60 to
    // 0xF5F.
    lists_range_t *free_space = lists_subtractRanges(all, taken);
    uint32_t i = 0;
    for (lists_range_t *r = free_space; r; r = r->next, i++) {
        // Existing entries are rewritten in place and new ones are appended only when they run
        // out, so i ends as the number of free ranges.
        if (i < vec_size(ci->c_gprbanks)) {
            auto *g = static_cast<chip_range_t *>(vec_elementAt(ci->c_gprbanks, i));
            g->lo = r->lo;
            g->hi = r->hi;
        } else {
            append_range(&ci->c_gprbanks, r->lo, r->hi);
        }
    }
    // Banks beyond the new layout would describe memory that is not there.
    while (vec_size(ci->c_gprbanks) > i)
        free(vec_pop(ci->c_gprbanks));
    // The limits were copied into c_gprbanks, so none of the three temporary lists is referred to
    // any longer.
    lists_freeRanges(all);
    lists_freeRanges(taken);
    lists_freeRanges(free_space);
}

// The field each numeric key sets, per family (null: ignored, or set above).
struct numeric_field_t {
    // Pointers to members let chip_setNumericKey store a value without a case for each key. They
    // fit uint32_t fields only, so the byte-wide BANKS and SPAREBIT are set by hand there.
    uint32_t chip_info_t::*zep18;
    uint32_t chip_info_t::*zep1x;
};
// Indexed by key number, so the rows must stay in the order of the CHIP_NK constants.
const numeric_field_t numeric_fields[CHIP_NK_COUNT] = {
    {&chip_info_t::c_ramsize, nullptr},                           // RAMSIZE
    {nullptr, &chip_info_t::c_romsize},                           // ROMSIZE
    {nullptr, nullptr},                                           // BANKS
    {nullptr, &chip_info_t::c_databank},                          // DATABANK
    {nullptr, nullptr},                                           // SPAREBIT
    {nullptr, &chip_info_t::c_osccal},                            // OSCCAL
    {nullptr, &chip_info_t::c_osccon},                            // OSCCON
    {nullptr, &chip_info_t::c_flash_read},                        // FLASH_READ
    {nullptr, &chip_info_t::c_flash_write},                       // FLASH_WRITE
    {nullptr, &chip_info_t::c_flash_erase},                       // FLASH_ERASE
    {&chip_info_t::c_stackdepth, &chip_info_t::c_stackdepth},     // STACKDEPTH
    {nullptr, &chip_info_t::c_pagesize},                          // PAGESIZE
    {nullptr, &chip_info_t::c_banksize},                          // BANKSIZE
    {nullptr, &chip_info_t::c_linearbase},                        // LINEARBASE
    {&chip_info_t::c_pcbits, &chip_info_t::c_pcbits},             // PCBITS
    {&chip_info_t::c_eeadrbits, &chip_info_t::c_eeadrbits},       // EEADRBITS
    {nullptr, &chip_info_t::c_bankselbits},                       // BANKSELBITS
    {&chip_info_t::c_bsrbits, nullptr},                           // BSRBITS
};

} // namespace

// The arguments after n must match what message n expects. Callers go on to use parsed values
// without a further test, so this must never return.
[[noreturn]] void chip_fatal(unsigned n, ...)
{
    va_list ap;
    va_start(ap, n);
    valert(n, ap);
    va_end(ap);
    cleanup(1);
}

// Reads numbers separated by commas and returns how many, or -1 if any part of the text does not
// fit: a blank, a sign, an empty item or a trailing comma. On -1, out may already hold the earlier
// numbers. Text must not be null, and base is 10 or 16.
int chip_parseNumbers(const char *text, int base, uint32_t *out, int max)
{
    int n = 0;
    const char *p = text;
    for (;;) {
        if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
            p += 2;
        uint64_t v = 0;
        // Set after the prefix, so that a bare "0x" counts as having no digits and fails.
        const char *digits = p;
        for (;; p++) {
            int d;
            if (*p >= '0' && *p <= '9')
                d = *p - '0';
            else if (base == 16 && *p >= 'a' && *p <= 'f')
                d = *p - 'a' + 10;
            else if (base == 16 && *p >= 'A' && *p <= 'F')
                d = *p - 'A' + 10;
            else
                break;
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            // Testing after every digit keeps v within 32 bits before the next multiplication, so
            // the 64-bit product cannot overflow however long the text is.
            if (v > 0xFFFFFFFFu)
                return -1;
        }
        // The limit is tested before the store, so one number too many is an error and not a write
        // past the end of out.
        if (p == digits || (*p && *p != ',') || n == max)
            return -1;
        out[n++] = static_cast<uint32_t>(v);
        if (!*p)
            return n;
        p++;
    }
}

// Special cases come first; the rest go through numeric_fields, where a null entry means that the
// family ignores the key.
void chip_setNumericKey(chip_info_t *ci, uint32_t key, uint32_t value)
{
    if (!is_family(ci))
        return;
    if (key >= CHIP_NK_COUNT) {
        DB_ASSERT(key < CHIP_NK_COUNT);
        return;
    }
    const bool z18 = chip_isZEP18(ci);
    if (z18 && key == CHIP_NK_ROMSIZE) {
        // This family keeps the last address instead of the size: 0x8000 becomes 0x7FFF. Zero
        // stays 0 to avoid wrapping to 0xFFFFFFFF.
        ci->c_romtop = value ? value - 1 : 0;
    } else if (!z18 && key == CHIP_NK_BANKS) {
        ci->c_banks = static_cast<uint8_t>(value);
    } else if (!z18 && key == CHIP_NK_SPAREBIT) {
        ci->c_sparebit = static_cast<uint8_t>(value);
    } else if (uint32_t chip_info_t::*field = z18 ? numeric_fields[key].zep18 : numeric_fields[key].zep1x) {
        ci->*field = value;
    }
    // The erase size defaults to the write size. An erase size read earlier is kept, and one read
    // later replaces this default, so the order of the two keys does not matter.
    if (!z18 && key == CHIP_NK_FLASH_WRITE && !ci->c_flash_erase)
        ci->c_flash_erase = value;
}

void chip_setRangeKey(chip_info_t *ci, uint32_t key, uint32_t lo, uint32_t hi)
{
    if (!is_family(ci))
        return;
    if (chip_isZEP18(ci))
        zep18_range_key(ci, key, lo, hi);
    else
        zep1x_range_key(ci, key, lo, hi);
}

// Serves both families, despite its name, and belongs after the last key of the device has been
// stored.
void zep1x_chip_post(chip_info_t *ci)
{
    if (!is_family(ci))
        return;
    if (chip_isZEP18(ci))
        zep18_post(ci);
    else
        chip_zep1xPost(ci);
    chip_readInterruptKeys(ci);
}

// Releases what the model owns, then zeroes every member from c_procid to the end of the
// structure; members declared before it survive. A new owning pointer in that part has to be freed
// here first, or the memset loses it.
void chip_clearModel(chip_info_t *ci)
{
    free_ranges(ci->c_kdx2ram);
    free_ranges(ci->c_kdx2rom);
    free_ranges(ci->c_vorniskram);
    free_ranges(ci->c_vorniskrom);
    free_ranges(ci->c_gprbanks);
    free_ranges(ci->c_sfrbanks);
    free_ranges(ci->c_rambanks);
    free_ranges(ci->c_commons);
    lists_freeRanges(ci->c_volsfrs);
    for (uint32_t i = 0; i < vec_size(ci->c_intsrcs); i++)
        free(vec_elementAt(ci->c_intsrcs, i));
    vec_free(ci->c_intsrcs);
    // A table taken from an alias device goes with that device.
    if (ci->c_alias_info)
        chipinfo_free(ci->c_alias_info);
    else if (ci->c_sfrtab)
        chip_dropSfrTab(ci->c_sfrtab);
    const size_t start = offsetof(chip_info_t, c_procid);
    memset(reinterpret_cast<char *>(ci) + start, 0, sizeof(chip_info_t) - start);
    // The empty value is -1, so the zero left by the memset has to be replaced.
    ci->c_intsrc_max = -1;
}

void init_prog_spec(chip_info_t *ci, const char *key, chip_memspec_t *spec)
{
    // Cleared first, so that each early return leaves the memory marked as having no programming
    // data.
    spec->programming.defined = 0;
    if (!spec->defined)
        return;
    vec_t *values = chipinfo_getValues(ci, key);
    if (!vec_size(values))
        return;
    if (vec_size(values) > 1)
        chip_fatal(1019, key, chipinfo_curFile(), static_cast<int>(chipinfo_curLine()));
    spec->programming.defined = 1;
    uint32_t v[3];
    // Three decimal numbers, none of them zero, in the order register count, delta, alignment:
    // "7,1,2" gives 7, 1 and 2.
    if (chip_parseNumbers(static_cast<const char *>(vec_elementAt(values, 0)), 10, v, 3) != 3 || !v[0] || !v[1] ||
        !v[2])
        chip_fatal(1024, chipinfo_curFile(), static_cast<int>(chipinfo_curLine()));
    spec->programming.numcregs = v[0];
    spec->programming.delta = v[1];
    spec->programming.alignment = v[2];
}

const char *chip_INI_path(const char *name)
{
    if (!name)
        return nullptr;
    const char *dat = reg_instdir(REG_DAT);
    if (!dat)
        return nullptr;
    // Device files are named after the whole device name, and drivers pass
    // the name without its family prefix too ("18f452").
    const char *rest = strncasecmp(name, "zep", 3) == 0 ? name + 3 : name;
    const char *file = strcache_lower(strcache_printf("%s.ini", name));
    const char *whole = strcache_lower(strcache_printf("zep%s.ini", rest));
    const char *ini = strcache_path_join(dat, "ini");
    // The "ini" directory is tried before the data directory, and the name as given before the
    // completed one. For "18f452" that means 18f452.ini in both places, then zep18f452.ini in
    // both.
    const char *candidates[] = {
        strcache_path_join(ini, file),
        strcache_path_join(dat, file),
        strcache_path_join(ini, whole),
        strcache_path_join(dat, whole),
    };
    for (const char *c : candidates)
        if (osd_exists(c))
            return c;
    // With no file for the device alone, a shared file is chosen by whether the name without its
    // prefix starts with "18".
    const char *multi = strcache_path_join(dat, strncmp(rest, "18", 2) == 0 ? "zepc-18.ini" : "zepc.ini");
    return osd_exists(multi) ? multi : nullptr;
}

const char *chip_alias_INI_path(const chip_info_t *ci)
{
    if (!ci || !ci->c_alias)
        return nullptr;
    if (const char *path = chip_INI_path(ci->c_alias))
        return path;
    // The usual search comes first; the alias may also lie beside the file that the device itself
    // was read from.
    if (ci->c_file) {
        const char *file = strcache_lower(strcache_printf("%s.ini", ci->c_alias));
        const char *path = strcache_path_join(strcache_dirname(ci->c_file), file);
        if (osd_exists(path))
            return path;
    }
    TRACEF("cannot find %s", ci->c_alias);
    return nullptr;
}

// The mask ranges of this test and chip_isZEP do not overlap, so a device is never in both
// families. One without an architecture is in neither.
bool chip_isZEP18(const chip_info_t *ci)
{
    DB_ASSERT(ci != NULL);
    return ci && ci->c_arch && ci->c_arch->mask >= 0x80 && ci->c_arch->mask <= 0x400;
}

bool chip_isZEP(const chip_info_t *ci)
{
    DB_ASSERT(ci != NULL);
    return ci && ci->c_arch && ci->c_arch->mask >= 0x1 && ci->c_arch->mask <= 0x40;
}

// Both limits must be nonzero, so an EEPROM range starting at address 0 counts as none.
bool chip_hasEEPROM(const chip_info_t *ci)
{
    return ci && ci->c_eeprom.lo && ci->c_eeprom.hi;
}

bool chip_isEEPROMAddr(const chip_info_t *ci, uint32_t address)
{
    return chip_hasEEPROM(ci) && ci->c_eeprom.lo <= address && address <= ci->c_eeprom.hi;
}

uint32_t chip_getEEPROMSize(const chip_info_t *ci)
{
    return chip_hasEEPROM(ci) ? ci->c_eeprom.hi + 1 - ci->c_eeprom.lo : 0;
}

bool chip_hasCommonRAM(const chip_info_t *ci)
{
    if (!is_family(ci))
        return false;
    if (chip_isZEP18(ci))
        return ci->c_accessram.lo || ci->c_accessram.hi;
    return vec_size(ci->c_commons) > 0;
}

bool chip_isJPart(const chip_info_t *ci)
{
    // Only a capital J matches.
    return chip_isZEP18(ci) && ci->c_name && strchr(ci->c_name, 'J');
}

bool chip_hasExtMem(const chip_info_t *ci)
{
    // The strict comparison makes the unset range 0 to 0 false.
    return chip_isZEP18(ci) && ci->c_extmem.lo < ci->c_extmem.hi;
}

bool chip_hasConfig(const chip_info_t *ci)
{
    return ci && ci->c_config.defined;
}

bool chip_hasIDLoc(const chip_info_t *ci)
{
    return ci && ci->c_idloc.defined;
}

bool chip_isConfigAddr(const chip_info_t *ci, uint32_t address)
{
    return chip_hasConfig(ci) && within(ci->c_config.range, address);
}

bool chip_isIDLocAddr(const chip_info_t *ci, uint32_t address)
{
    return chip_hasIDLoc(ci) && within(ci->c_idloc.range, address);
}

uint32_t chip_getConfigSize(const chip_info_t *ci)
{
    return ci ? ci->c_config.size : 0;
}

uint32_t chip_getIDLocSize(const chip_info_t *ci)
{
    return ci ? ci->c_idloc.size : 0;
}

uint32_t chip_getConfigStart(const chip_info_t *ci)
{
    // Zero also results when there is no configuration memory; chip_hasConfig tells the two cases
    // apart.
    return chip_hasConfig(ci) ? ci->c_config.range.lo : 0;
}

uint32_t chip_getConfigEnd(const chip_info_t *ci)
{
    return chip_hasConfig(ci) ? ci->c_config.range.hi : 0;
}

uint32_t chip_getIDLocStart(const chip_info_t *ci)
{
    return chip_hasIDLoc(ci) ? ci->c_idloc.range.lo : 0;
}

uint32_t chip_getIDLocEnd(const chip_info_t *ci)
{
    return chip_hasIDLoc(ci) ? ci->c_idloc.range.hi : 0;
}

bool chip_isAccessRamAddr(const chip_info_t *ci, uint32_t address)
{
    // Without the count, an unset window of 0 to 0 would claim address 0.
    return chip_isZEP18(ci) && ci->c_accessram_count && within(ci->c_accessram, address);
}

bool chip_isAccessSfrAddr(const chip_info_t *ci, uint32_t address)
{
    return chip_isZEP18(ci) && ci->c_accesssfr_count && within(ci->c_accesssfr, address);
}

bool chip_isAccessBankAddr(const chip_info_t *ci, uint32_t address)
{
    return chip_isAccessRamAddr(ci, address) || chip_isAccessSfrAddr(ci, address);
}

bool chip_isAccessSfrOffset(const chip_info_t *ci, uint32_t offset)
{
    // Compares offsets within a bank: a window of 0xF60 to 0xFFF accepts 0x60 to 0xFF. A full
    // address above 0xFF never matches.
    return chip_isZEP18(ci) && ci->c_accesssfr_count && (ci->c_accesssfr.lo & 0xFF) <= offset &&
           offset <= (ci->c_accesssfr.hi & 0xFF);
}

uint32_t chip_getAccessRamBank(const chip_info_t *ci)
{
    return chip_isZEP18(ci) ? ci->c_accessram.lo >> 8 : 0;
}

uint32_t chip_getAccessSfrBank(const chip_info_t *ci)
{
    return chip_isZEP18(ci) ? ci->c_accesssfr.lo >> 8 : 0;
}

bool chip_isCommonAddr(const chip_info_t *ci, uint32_t address)
{
    if (!is_family(ci))
        return false;
    if (chip_isZEP18(ci))
        return chip_isAccessBankAddr(ci, address);
    for (uint32_t i = 0; i < vec_size(ci->c_commons); i++) {
        auto *r = static_cast<chip_range_t *>(vec_elementAt(ci->c_commons, i));
        if (r->lo <= address && address <= r->hi)
            return true;
    }
    return false;
}

bool chip_isBankedAddr(const chip_info_t *ci, uint32_t address)
{
    if (chip_isCommonAddr(ci, address))
        return false;
    // On these devices, addresses from c_linearbase upwards are not banked, even outside the
    // common ranges.
    if (chip_isEnhancedZEP14(ci))
        return address < ci->c_linearbase;
    return true;
}

uint32_t chip_getBank(const chip_info_t *ci, uint32_t address)
{
    // A bank size of 0 yields bank 0 instead of a division by zero. With banks of 0x80, address
    // 0x1A0 is in bank 3.
    return ci && ci->c_banksize ? address / ci->c_banksize : 0;
}

uint32_t chip_getRomTop(const chip_info_t *ci)
{
    if (!is_family(ci))
        return 0;
    // External memory, when present, sets the top in place of the internal ROM. This family stores
    // a last address, the other a size, hence the subtraction below.
    if (chip_isZEP18(ci))
        return chip_hasExtMem(ci) ? ci->c_extmem.hi : ci->c_romtop;
    return ci->c_romsize ? ci->c_romsize - 1 : 0;
}

uint32_t chip_getGprTop(const chip_info_t *ci)
{
    if (!is_family(ci))
        return 0;
    auto last_hi = [](const vec_t *v) {
        // Takes the last range, not the highest, so the ranges have to be in ascending order.
        return vec_size(v) ? static_cast<chip_range_t *>(vec_top(v))->hi : 0u;
    };
    if (chip_isZEP18(ci))
        return last_hi(ci->c_gprbanks);
    uint32_t common = last_hi(ci->c_commons), ram = last_hi(ci->c_rambanks);
    return common > ram ? common : ram;
}

uint32_t chip_getRamTop(const chip_info_t *ci)
{
    uint32_t top = chip_getGprTop(ci);
    if (!chip_isZEP18(ci))
        return top;
    for (uint32_t i = 0; i < vec_size(ci->c_sfrbanks); i++) {
        auto *r = static_cast<chip_range_t *>(vec_elementAt(ci->c_sfrbanks, i));
        // Only an SFR range that directly follows the current top extends it: 0xEFF and 0xF00 to
        // 0xFFF give 0xFFF. There is a single pass, so adjoining ranges must be listed in
        // ascending order.
        if (r->lo == top + 1)
            top = r->hi;
    }
    return top;
}

// Changes the model in place, growing its memories to what the address widths can reach. It needs
// the widths and existing ranges to be filled in, as new banks are patterned on the present ones.
void chip_maximize(chip_info_t *ci)
{
    if (!is_family(ci))
        return;
    auto widen_eeprom = [ci] {
        // The start stays and the width sets the end: from 0xF00000, 8 bits end at 0xF000FF. A
        // device without EEPROM gains none.
        if (ci->c_eeprom.lo && ci->c_eeprom.hi)
            ci->c_eeprom.hi = ci->c_eeprom.lo + pow2(ci->c_eeadrbits) - 1;
    };
    if (chip_isZEP18(ci)) {
        ci->c_romtop = chip_hasExtMem(ci) ? ci->c_extmem.hi : pow2(ci->c_pcbits + 1);
        widen_eeprom();
        // At 24 bits the size would be 2 to the power of 32, which does not fit, so it saturates.
        // 4 bits give 4096.
        ci->c_ramsize = ci->c_bsrbits >= 24 ? 0xFFFFFFFFu : 256u << ci->c_bsrbits;
        maximize_data_space(ci);
        return;
    }
    ci->c_romsize = pow2(ci->c_pcbits);
    if (chip_isAnyZEP12(ci) && ci->c_config.defined && ci->c_config.range.lo &&
        ci->c_config.range.lo - 1 < ci->c_romsize)
        ci->c_romsize = ci->c_config.range.lo - 1;
    widen_eeprom();
    // The bank count is a byte.
    uint32_t banks = ci->c_bankselbits > 7 ? 128 : pow2(ci->c_bankselbits);
    if (chip_isZEP12EorIE(ci)) {
        extend_banks(&ci->c_rambanks, banks, ci->c_banksize);
    } else {
        extend_banks(&ci->c_commons, banks, ci->c_banksize);
        extend_banks(&ci->c_rambanks, banks, ci->c_banksize);
    }
    // extend_banks appends without touching the count, so it is taken again afterwards.
    ci->c_rambank_count = static_cast<uint8_t>(vec_size(ci->c_rambanks));
    ci->c_banks = static_cast<uint8_t>(banks);
}
