// The device database: INI files of one section per device. A lookup finds
// a device's file and section and builds its record; a walk visits every
// device of a file or of a directory. Numeric and range keys reach the
// device model (chip.h) as they are read.
#pragma once
#include <cstdint>

#include "hash.h"
#include "lists.h"
#include "vector.h"

struct chip_arch_t {
    uint32_t mask;
    const char *name;
};

constexpr uint32_t CHIP_ARCH_ANY = 0xFFFFFFFFu;
constexpr uint32_t CHIPINFO_ANY_COUNT = 0xFFFFFFFFu;

// Numeric keys, in the order the model receives their index.
enum chipinfo_numkey_t : uint32_t {
    CHIP_NK_RAMSIZE, CHIP_NK_ROMSIZE, CHIP_NK_BANKS, CHIP_NK_DATABANK, CHIP_NK_SPAREBIT,
    CHIP_NK_OSCCAL, CHIP_NK_OSCCON, CHIP_NK_FLASH_READ, CHIP_NK_FLASH_WRITE, CHIP_NK_FLASH_ERASE,
    CHIP_NK_STACKDEPTH, CHIP_NK_PAGESIZE, CHIP_NK_BANKSIZE, CHIP_NK_LINEARBASE, CHIP_NK_PCBITS,
    CHIP_NK_EEADRBITS, CHIP_NK_BANKSELBITS, CHIP_NK_BSRBITS,
    CHIP_NK_COUNT
};

// Range keys, likewise.
enum chipinfo_rangekey_t : uint32_t {
    CHIP_RK_RAMBANK, CHIP_RK_COMMON, CHIP_RK_KDX1RAM, CHIP_RK_KDX1ROM, CHIP_RK_KDX2RAM,
    CHIP_RK_KDX2ROM, CHIP_RK_KDX3RAM, CHIP_RK_KDX3ROM, CHIP_RK_VORNISKROM, CHIP_RK_VORNISKRAM,
    CHIP_RK_FLASHDATA, CHIP_RK_VOLSFRS, CHIP_RK_EEPROM, CHIP_RK_CONFIG, CHIP_RK_IDLOC,
    CHIP_RK_GPRBANKS, CHIP_RK_SFRBANKS, CHIP_RK_EXTMEM, CHIP_RK_CFGMEM, CHIP_RK_USERIDMEM,
    CHIP_RK_DEVIDMEM, CHIP_RK_SFRCOMMON,
    CHIP_RK_COUNT
};

// An inclusive address range, one heap element of a vector.
struct chip_range_t {
    uint32_t lo;
    uint32_t hi;
};

// The configuration or ID-location memory of a device.
struct chip_memspec_t {
    uint8_t defined;
    lists_range_t range; // a one-element range list
    uint32_t size;
    struct {
        uint32_t defined;
        uint32_t numcregs;
        uint32_t delta;
        uint32_t alignment;
    } programming;
};

struct chip_intsrc_t {
    const char *name;        // interned
    uint32_t number;
    const char *description; // interned, or null
};

struct chip_sfrtab_t;

// One device. The model fields after the key tables are cleared at every
// section header and rebuilt from the keys.
struct chip_info_t {
    char *c_name;
    char *c_alias;
    const char *c_file;
    char *c_make;
    const chip_arch_t *c_arch;
    hash_t *c_common_keys; // key -> vec_t of value strings
    hash_t *c_device_keys;

    // Model (chip.h).
    const char *c_procid; // these three point into the key tables
    const char *c_errata;
    const char *c_family;
    uint32_t c_ramsize;
    uint32_t c_romtop;
    chip_range_t c_extmem;
    lists_range_t c_accessram;
    uint32_t c_accessram_count;
    lists_range_t c_accesssfr;
    uint32_t c_accesssfr_count;
    chip_range_t c_devidmem;
    chip_range_t c_eeprom;
    vec_t *c_kdx2ram;
    vec_t *c_kdx2rom;
    vec_t *c_vorniskram;
    vec_t *c_vorniskrom;
    vec_t *c_gprbanks;
    vec_t *c_sfrbanks;
    lists_range_t *c_volsfrs;
    uint32_t c_flash_read;
    uint32_t c_flash_write;
    uint32_t c_flash_erase;
    uint32_t c_stackdepth;
    uint8_t c_plib;
    uint32_t c_pcbits;
    uint32_t c_eeadrbits;
    uint32_t c_bsrbits;
    uint32_t c_flashtype;
    uint8_t c_banks;
    uint8_t c_rambank_count;
    uint32_t c_romsize;
    uint32_t c_databank;
    uint8_t c_sparebit;
    uint32_t c_osccal;
    uint32_t c_osccon;
    uint32_t c_oschow;
    uint32_t c_eepromint;
    uint32_t c_linearbase;
    uint32_t c_banksize;
    uint32_t c_pagesize;
    uint32_t c_bankselbits;
    vec_t *c_rambanks;
    vec_t *c_commons;
    chip_range_t c_flashdata;
    chip_memspec_t c_config;
    chip_memspec_t c_idloc;

    // Interrupt keys.
    int32_t c_intsrc_max; // -1 without sources
    vec_t *c_intsrcs;     // chip_intsrc_t by number, gaps null
    struct {
        uint8_t defined;
        uint32_t address;
        uint32_t first;
        uint32_t second;
    } c_intstat;
    struct {
        uint8_t defined;
        uint32_t address[3]; // low, high, upper byte
        uint32_t reset[3];
    } c_ivtbase;
    struct {
        uint8_t defined;
        const char *name; // interned
        int value;
    } c_ivtenable;

    chip_sfrtab_t *c_sfrtab;    // built on first use
    chip_info_t *c_alias_info;  // the alias device whose tables are used
};

// Walk callback: non-zero stops the walk of the current file.
typedef int (*chipinfo_callback_t)(void *context, chip_info_t *ci);
typedef void (*chipinfo_numhook_t)(chip_info_t *ci, uint32_t key, uint32_t value);
typedef void (*chipinfo_rangehook_t)(chip_info_t *ci, uint32_t key, uint32_t lo, uint32_t hi);
typedef void (*chipinfo_rangefn_t)(void *context, uint32_t lo, uint32_t hi);

extern const chip_arch_t chipinfo_archs[];
extern const uint32_t chipinfo_arch_count;

chip_info_t *chipinfo_read(const char *path, const char *name, void *context, chipinfo_callback_t callback);
chip_info_t *chipinfo_readFile(const char *path, const char *name, void *context,
                               chipinfo_callback_t callback);
chip_info_t *chipinfo_find(const char *path, const char *name);
chip_info_t *chipinfo_probe(const char *path, const char *name);
// As chipinfo_find; an absent device is fatal.
chip_info_t *chipinfo_get(const char *path, const char *name);
void chipinfo_forEach(const char *path, void *context, chipinfo_callback_t callback);
void chipinfo_free(chip_info_t *ci);

vec_t *chipinfo_getValues(const chip_info_t *ci, const char *key);
vec_t *chipinfo_getCommonValues(const chip_info_t *ci, const char *key);
const char *chipinfo_getValue(const chip_info_t *ci, const char *key);
// keys: names ending with a null pointer.
void chipinfo_checkCount(const chip_info_t *ci, bool required, uint32_t expected, ...);
bool chipinfo_isArch(const chip_info_t *ci, uint32_t masks);
const char *chipinfo_archName(uint32_t mask);
bool chipinfo_isTestChip(const chip_info_t *ci);
[[noreturn]] void chipinfo_error(const chip_info_t *ci, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// One hexadecimal number, up to '=', blank, tab, newline or the end.
bool chipinfo_parseHex(const char *text, uint32_t *result);
// The next "lo-hi" range of *text; *text advances (null at the end). False
// when a number is missing or hi is below lo.
bool chipinfo_parseRange(const char **text, uint32_t *lo, uint32_t *hi);
int chipinfo_parseRangeList(const char *text, void *context, chipinfo_rangefn_t add, chipinfo_rangefn_t remove);

void chipinfo_setNumericHook(chipinfo_numhook_t hook);
void chipinfo_setRangeHook(chipinfo_rangehook_t hook);

// The file being read and its current line, for the messages of the model.
const char *chipinfo_curFile();
uint32_t chipinfo_curLine();

// Forgets the reported unknown keys, the hooks and the current file.
void chipinfo_reset();
