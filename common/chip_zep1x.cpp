// ZEP1x devices: completion, banking and the linear view of enhanced ZEP14
// devices; and the interrupt keys and questions of both families.
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc.h"
#include "chip.h"
#include "chip_internal.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// Interrupt-source numbers index a vector; larger ones are not plausible.
constexpr uint32_t MAX_INTSRC = 0xFFFF;

bool arch_in(const chip_info_t *ci, uint32_t masks)
{
    return chipinfo_isArch(ci, masks);
}

int cur_line()
{
    return static_cast<int>(chipinfo_curLine());
}

// first + the index of the key's value in names; absent without a value;
// any other value fails with text.
uint32_t code_of(chip_info_t *ci, const char *key, const char *const *names, uint32_t first, uint32_t absent,
                 const char *text)
{
    const char *value = chipinfo_getValue(ci, key);
    if (!value || !*value)
        return absent;
    // The match is exact, including case. With first = 1, "CALWORD" at index 1 gives 2.
    for (uint32_t i = 0; names[i]; i++)
        if (strcmp(value, names[i]) == 0)
            return first + i;
    chipinfo_error(ci, "%s", text);
}

// The list of keys must end with a null pointer.
void check_each(const chip_info_t *ci, bool required, uint32_t expected, const char *const *keys)
{
    for (; *keys; keys++)
        chipinfo_checkCount(ci, required, expected, *keys, nullptr);
}

// The values of an interrupt key; none is fatal only where the device has a
// hardware vector table.
vec_t *interrupt_values(chip_info_t *ci, const char *key)
{
    vec_t *v = chipinfo_getValues(ci, key);
    if (!vec_size(v)) {
        if (chip_supportsHIVT(ci))
            chip_fatal(1015, key, chipinfo_curFile(), cur_line());
        // Callers take null as nothing to read and leave their model fields as they were.
        return nullptr;
    }
    return v;
}

[[noreturn]] void missing_arguments(const char *plural, const char *key)
{
    chip_fatal(1016, plural, key, chipinfo_curFile(), cur_line());
}

// Each value is a name, a decimal number and an optional description. "ABC,5,first*second" gives
// name ABC, number 5 and description "first second". Only the first two commas separate, so a
// description may contain commas itself.
void read_intsrc(chip_info_t *ci)
{
    vec_t *values = interrupt_values(ci, "INTSRC");
    for (uint32_t i = 0; i < vec_size(values); i++) {
        const char *value = static_cast<const char *>(vec_elementAt(values, i));
        const char *comma = strchr(value, ',');
        if (!comma)
            missing_arguments("(s)", "INTSRC");
        const char *number = comma + 1;
        const char *after = strchr(number, ',');
        // The number can sit in the middle of the value, while chip_parseNumbers wants the whole
        // text to be numeric, so the digits are copied out first.
        std::string digits(number, after ? static_cast<size_t>(after - number) : strlen(number));
        uint32_t n[1];
        // The bound also keeps the later casts to int32_t in range.
        if (chip_parseNumbers(digits.c_str(), 10, n, 1) != 1 || n[0] > MAX_INTSRC)
            chip_fatal(1021, "INTSRC", chipinfo_curFile(), cur_line());
        auto *src = static_cast<chip_intsrc_t *>(alloc_zeroed(sizeof(chip_intsrc_t)));
        src->name = strcache_ndup(value, static_cast<size_t>(comma - value));
        src->number = n[0];
        // A trailing comma with nothing behind it leaves the description null, the same as no
        // second comma.
        if (after && after[1])
            src->description = strcache_translate(after + 1, "*", " ");
        TRACEF("INTSRC %s @ %u '%s'", src->name, src->number,
               src->description ? src->description : "<n/a>");
        if (!ci->c_intsrcs)
            ci->c_intsrcs = vec_new(__FILE__, __LINE__);
        // When a number appears twice, the later record wins. The earlier one is freed before its
        // slot is overwritten, and an unused slot holding null is harmless to free. The size test
        // must come first, because the slot may not exist yet.
        if (src->number < vec_size(ci->c_intsrcs))
            free(vec_elementAt(ci->c_intsrcs, src->number));
        vec_setAt(ci->c_intsrcs, src, src->number);
        if (static_cast<int32_t>(src->number) > ci->c_intsrc_max)
            ci->c_intsrc_max = static_cast<int32_t>(src->number);
    }
}

// Uses the first value only. "1A0,5,2" stores address 0x1A0 followed by 5 and 2 in that order,
// while the trace prints the last two swapped.
void read_intstat(chip_info_t *ci)
{
    vec_t *values = interrupt_values(ci, "INTSTAT");
    if (!values)
        return;
    std::string text = static_cast<const char *>(vec_elementAt(values, 0));
    // The address is hexadecimal, the two numbers after it decimal.
    size_t comma = text.find(',');
    uint32_t a[1], n[2];
    // The two bases need two calls. The npos test must come first: without a comma, comma + 1
    // wraps to 0 and the second call would read the whole text.
    if (comma == std::string::npos || chip_parseNumbers(text.substr(0, comma).c_str(), 16, a, 1) != 1 ||
        chip_parseNumbers(text.substr(comma + 1).c_str(), 10, n, 2) != 2)
        missing_arguments("(s)", "INTSTAT");
    ci->c_intstat = {1, a[0], n[0], n[1]};
    TRACEF("INTSTAT %X<%u,%u>", a[0], n[1], n[0]);
}

// Takes six hexadecimal numbers as three pairs of address and reset value. "100,8,101,1,102,0"
// gives addresses 100, 101, 102 and reset values 8, 1, 0, from which chip_getIVTBase makes 0x108.
void read_ivtbase(chip_info_t *ci)
{
    vec_t *values = interrupt_values(ci, "IVTBASE");
    if (!values)
        return;
    uint32_t v[6];
    if (chip_parseNumbers(static_cast<const char *>(vec_elementAt(values, 0)), 16, v, 6) != 6)
        missing_arguments("(s)", "IVTBASE");
    // Must be set before the trace below, since chip_getIVTBase returns 0 while it is clear.
    ci->c_ivtbase.defined = 1;
    for (int i = 0; i < 3; i++) {
        ci->c_ivtbase.address[i] = v[2 * i];
        ci->c_ivtbase.reset[i] = v[2 * i + 1];
    }
    TRACEF("IVTBASE %X,%X,%X (%X)", v[0], v[2], v[4], chip_getIVTBase(ci));
}

void read_ivtenable(chip_info_t *ci)
{
    vec_t *values = interrupt_values(ci, "IVTENABLE");
    if (!values)
        return;
    const char *value = static_cast<const char *>(vec_elementAt(values, 0));
    const char *comma = strchr(value, ',');
    if (!comma)
        missing_arguments("(s)", "IVTENABLE");
    // The comma is present but nothing follows it, so exactly one argument is missing and the
    // plural ending is left empty.
    if (!comma[1])
        missing_arguments("", "IVTENABLE");
    uint32_t v[1];
    // The value is stored as an int, hence the limit of 0x7FFFFFFF.
    if (chip_parseNumbers(comma + 1, 10, v, 1) != 1 || v[0] > 0x7FFFFFFF)
        chip_fatal(1021, "IVTENABLE", chipinfo_curFile(), cur_line());
    ci->c_ivtenable.defined = 1;
    ci->c_ivtenable.name = strcache_ndup(value, static_cast<size_t>(comma - value));
    ci->c_ivtenable.value = static_cast<int>(v[0]);
    TRACEF("IVTENABLE %s = %u", ci->c_ivtenable.name, v[0]);
}

// An index past the end gives null, which lets the callers below turn a missing bank into 0.
const chip_range_t *range_at(const vec_t *v, uint32_t i)
{
    return i < vec_size(v) ? static_cast<const chip_range_t *>(vec_elementAt(v, i)) : nullptr;
}

// The banking functions call this first because they don't apply to ZEP18 devices. The cast uses
// ci even where the assertion compiles to nothing.
void not_zep18(const chip_info_t *ci)
{
    DB_ASSERT(!chip_isZEP18(ci));
    (void)ci;
}

} // namespace

void chip_zep1xPost(chip_info_t *ci)
{
    ci->c_procid = chipinfo_getValue(ci, "PROCID");
    static const char *const flashtypes[] = {"READ", "READWRITE_1", "READWRITE_A", "READWRITE_B", nullptr};
    static const char *const oschow[] = {"RETLW", "CALWORD", nullptr};
    static const char *const eepromint[] = {"EEREG_INT", "NVMREG_INT", nullptr};
    // FLASHTYPE codes start at 0, so a missing key needs a separate value, 240. The next two keys
    // count from 1 and keep 0 for a missing key.
    ci->c_flashtype = code_of(ci, "FLASHTYPE", flashtypes, 0, 240, "Unknown FLASHTYPE");
    ci->c_oschow = code_of(ci, "OSCHOW", oschow, 1, 0, "Unknown OSCHOW");
    ci->c_eepromint = code_of(ci, "EEPROMINT", eepromint, 1, 0, "Unknown register interface");
    init_prog_spec(ci, "CONFIGPROG", &ci->c_config);
    init_prog_spec(ci, "IDLOCPROG", &ci->c_idloc);
    static const char *const exactly_one[] = {"ROMSIZE",    "BANKS",  "BANKSIZE",    "PAGESIZE",
                                              "STACKDEPTH", "PCBITS", "BANKSELBITS", nullptr};
    static const char *const at_most_one[] = {"COMMON",     "EEPROM",      "DATABANK",    "SPAREBIT",
                                              "OSCCAL",     "OSCCON",      "EEADRBITS",   "FLASH_READ",
                                              "FLASH_WRITE", "FLASH_ERASE", "FLASHDATA",  nullptr};
    check_each(ci, true, 1, exactly_one);
    chipinfo_checkCount(ci, true, CHIPINFO_ANY_COUNT, "RAMBANK", nullptr);
    check_each(ci, false, 1, at_most_one);
    // The linear conversions compute from this base, so an enhanced ZEP14 device must give it
    // exactly once, and other devices must not give it at all.
    if (chip_isEnhancedZEP14(ci))
        chipinfo_checkCount(ci, true, 1, "LINEARBASE", nullptr);
    else
        chipinfo_checkCount(ci, false, 0, "LINEARBASE", nullptr);
}

// The architecture must be known before this runs, as it decides whether a key without values is
// fatal.
void chip_readInterruptKeys(chip_info_t *ci)
{
    read_intsrc(ci);
    read_intstat(ci);
    read_ivtbase(ci);
    read_ivtenable(ci);
}

// Each family has one bit, and the group tests combine them: 0x7 is the three ZEP12 families, 0x6
// leaves out the plain one, 0x38 is the three ZEP14 families and 0x30 the two enhanced ones. A new
// family bit has to be added to each group it belongs to.
bool chip_isZEP12(const chip_info_t *ci) { return arch_in(ci, 0x1); }
bool chip_isZEP12E(const chip_info_t *ci) { return arch_in(ci, 0x2); }
bool chip_isZEP12IE(const chip_info_t *ci) { return arch_in(ci, 0x4); }
bool chip_isZEP14(const chip_info_t *ci) { return arch_in(ci, 0x8); }
bool chip_isZEP14E(const chip_info_t *ci) { return arch_in(ci, 0x10); }
bool chip_isZEP14EX(const chip_info_t *ci) { return arch_in(ci, 0x20); }
bool chip_isAnyZEP12(const chip_info_t *ci) { return arch_in(ci, 0x7); }
bool chip_isZEP12EorIE(const chip_info_t *ci) { return arch_in(ci, 0x6); }
bool chip_isAnyZEP14(const chip_info_t *ci) { return arch_in(ci, 0x38); }
bool chip_isEnhancedZEP14(const chip_info_t *ci) { return arch_in(ci, 0x30); }

// A missing bank gives 0, which can't be told from a bank that starts at 0.
uint32_t chip_getBankStart(const chip_info_t *ci, uint32_t bank)
{
    not_zep18(ci);
    const chip_range_t *r = range_at(ci->c_rambanks, bank);
    return r ? r->lo : 0;
}

// General-purpose bytes end just below the bank's common range: common bytes from 0x70 give 0x6F.
// A bank without a common range gives 0.
uint32_t chip_getBankGprTop(const chip_info_t *ci, uint32_t bank)
{
    not_zep18(ci);
    const chip_range_t *r = range_at(ci->c_commons, bank);
    return r ? r->lo - 1 : 0;
}

// Combines all bank numbers from 0 to c_banks - 1. Five banks give 0|1|2|3|4 = 7, and 32 banks
// give 0x1F. Families other than those tested here get 0.
uint32_t chip_getBankMask(const chip_info_t *ci)
{
    not_zep18(ci);
    if (!chip_isEnhancedZEP14(ci) && !chip_isZEP12EorIE(ci))
        return 0;
    uint32_t mask = 0;
    for (uint32_t b = 0; b < ci->c_banks; b++)
        mask |= b;
    return mask;
}

// The linear view takes this many bytes from each bank, measured on bank 0: RAM from 0x20 and
// common bytes from 0x70 give 0x50. The result is 0 where there is no linear view, so test it
// before dividing by it.
uint32_t chip_getLinearChunk(const chip_info_t *ci)
{
    not_zep18(ci);
    const chip_range_t *common = range_at(ci->c_commons, 0), *ram = range_at(ci->c_rambanks, 0);
    return chip_isEnhancedZEP14(ci) && common && ram ? common->lo - ram->lo : 0;
}

// Bank 0's offset stands for every bank in the conversions, which assume that all banks are laid
// out alike.
uint32_t chip_getBankGprStart(const chip_info_t *ci)
{
    not_zep18(ci);
    const chip_range_t *ram = range_at(ci->c_rambanks, 0);
    return chip_isEnhancedZEP14(ci) && ram ? ram->lo : 0;
}

// With bank size 0x80, linear base 0x2000, chunk 0x50 and start 0x20, address 0xA5 is in bank 1 at
// offset 5, giving 0x2000 + 0x50 + 5 = 0x2055. The address must be a general-purpose byte of its
// bank, which isn't checked here.
uint32_t chip_bankedToLinear(const chip_info_t *ci, uint32_t address)
{
    not_zep18(ci);
    if (!chip_isEnhancedZEP14(ci) || !ci->c_banksize)
        return address;
    uint32_t bank = address / ci->c_banksize;
    return ci->c_linearbase + bank * chip_getLinearChunk(ci) +
           (address - bank * ci->c_banksize - chip_getBankGprStart(ci));
}

// The reverse of chip_bankedToLinear: with the same numbers, 0x2055 has offset 0x55, so bank 1 and
// remainder 5, giving 0x80 + 5 + 0x20 = 0xA5. Addresses below the linear base must not be passed.
uint32_t chip_linearToBanked(const chip_info_t *ci, uint32_t address)
{
    not_zep18(ci);
    uint32_t chunk = chip_getLinearChunk(ci);
    if (!chip_isEnhancedZEP14(ci) || !chunk)
        return address;
    uint32_t offset = address - ci->c_linearbase;
    return (offset / chunk) * ci->c_banksize + offset % chunk + chip_getBankGprStart(ci);
}

// Accepts a linear or a banked address. With the layout used above, 100 bytes at 0x2000 start at
// banked 0x20: the first piece is 0x20 to 0x6F (80 bytes) and the second 0xA0 to 0xB3 (20 bytes).
// The pieces can add up to less than size when the split ends early, so a caller that needs the
// whole block must sum them.
vec_t *chip_splitLinearBlock(const chip_info_t *ci, uint32_t address, uint32_t size)
{
    not_zep18(ci);
    vec_t *pieces = vec_new(__FILE__, __LINE__);
    if (chip_isEnhancedZEP14(ci) && address >= ci->c_linearbase)
        address = chip_linearToBanked(ci, address);
    // Has to come before the loop, which divides by the bank size. The result is then an empty
    // vector, not null.
    if (!ci->c_banksize)
        return pieces;
    uint64_t left = size;
    while (left) {
        uint32_t bank = address / ci->c_banksize;
        uint32_t top = chip_getBankGprTop(ci, bank);
        // A piece that starts above its bank's general-purpose bytes, or a
        // block that runs past the last bank, ends the split.
        if (address > top)
            break;
        uint64_t room = uint64_t(top) - address + 1;
        uint64_t take = left < room ? left : room;
        auto *r = static_cast<chip_range_t *>(alloc_zeroed(sizeof(chip_range_t)));
        r->lo = address;
        r->hi = static_cast<uint32_t>(address + take - 1);
        vec_add(pieces, r);
        left -= take;
        const chip_range_t *next = range_at(ci->c_rambanks, bank + 1);
        if (!next)
            break;
        address = next->lo;
    }
    return pieces;
}

// Looks at every range, so their order doesn't matter. Without common ranges the result is 0.
uint32_t chip_getCommonTop(const chip_info_t *ci)
{
    uint32_t top = 0;
    for (uint32_t i = 0; i < vec_size(ci->c_commons); i++)
        if (range_at(ci->c_commons, i)->hi > top)
            top = range_at(ci->c_commons, i)->hi;
    return top;
}

uint32_t chip_getCommonTopBank(const chip_info_t *ci)
{
    return chip_getBank(ci, chip_getCommonTop(ci));
}

// This is where the bank's window begins by arithmetic, whereas chip_getBankStart gives the start
// of its listed RAM. For bank 1 of size 0x80 that can be 0x80 against 0xA0.
uint32_t chip_getBankBase(const chip_info_t *ci, uint32_t bank)
{
    return bank * ci->c_banksize;
}

// Rounds down to the start of the bank, 0xA5 to 0x80 with size 0x80. A bank size of 0 returns the
// address unchanged and avoids a division by zero.
uint32_t chip_bankAlign(const chip_info_t *ci, uint32_t address)
{
    return ci->c_banksize ? address - address % ci->c_banksize : address;
}

bool chip_supportsHIVT(const chip_info_t *ci)
{
    return arch_in(ci, 0x200);
}

// Joins the low bytes of the three reset values, lowest first. Without an IVTBASE key the result
// is 0.
uint32_t chip_getIVTBase(const chip_info_t *ci)
{
    if (!ci->c_ivtbase.defined)
        return 0;
    return (ci->c_ivtbase.reset[0] & 0xFF) | (ci->c_ivtbase.reset[1] & 0xFF) << 8 |
           (ci->c_ivtbase.reset[2] & 0xFF) << 16;
}

// The mask 0x3 covers ZEP12 and ZEP12E, which get 0. ZEP12IE falls through to 4 together with the
// ZEP14 families.
uint32_t chip_getIntVector(const chip_info_t *ci)
{
    if (chip_isZEP18(ci))
        return chip_supportsHIVT(ci) ? chip_getIVTBase(ci) : 8;
    return arch_in(ci, 0x3) ? 0 : 4;
}

bool chip_supportsReset(const chip_info_t *ci)
{
    return chip_isZEP18(ci) || chip_isEnhancedZEP14(ci);
}

bool chip_supportsTrap(const chip_info_t *ci)
{
    return chip_supportsReset(ci);
}

// ZEP18 devices get 2 whatever the level. Elsewhere level 0 gives 3 and levels 1 to 3 give 2. A
// higher level is a caller's error, and the 0 is returned only where the assertion doesn't stop
// it.
uint32_t chip_getUndefIntHandling(const chip_info_t *ci, uint32_t level)
{
    if (chip_isZEP18(ci))
        return 2;
    if (level == 0)
        return 3;
    if (level <= 3)
        return 2;
    DB_ASSERT(level <= 3);
    return 0;
}

// Among the ZEP12 families only ZEP12IE has interrupts, so testing chip_isAnyZEP12 instead would
// wrongly exclude it.
bool chip_hasInterrupts(const chip_info_t *ci)
{
    return chip_isZEP18(ci) || (chip_isZEP(ci) && !arch_in(ci, 0x3));
}

// A device without interrupts still counts 1, so use chip_hasInterrupts, not a nonzero count, to
// ask whether there are any.
uint32_t chip_numIntLevels(const chip_info_t *ci)
{
    if (chip_isZEP18(ci))
        return 3;
    return chip_hasInterrupts(ci) ? 2 : 1;
}

int32_t chip_getMaxIntSrc(const chip_info_t *ci)
{
    return ci->c_intsrc_max;
}

// An unused number inside the vector and one past its end both give null. The assertion relies on
// read_intsrc, which ends the program when a device with a hardware vector table has no INTSRC
// values.
const char *chip_getIntSrcName(const chip_info_t *ci, uint32_t number)
{
    if (!ci->c_intsrcs) {
        DB_ASSERT(!chip_supportsHIVT(ci));
        return nullptr;
    }
    auto *src = number < vec_size(ci->c_intsrcs) ? static_cast<chip_intsrc_t *>(vec_elementAt(ci->c_intsrcs, number))
                                                  : nullptr;
    return src ? src->name : nullptr;
}

// A source exists when its number has a name, so a device without INTSRC values answers false for
// every number.
bool chip_hasIntSrc(const chip_info_t *ci, uint32_t number)
{
    return chip_getIntSrcName(ci, number) != nullptr;
}
