// The device model built from a device's database keys: family, memories,
// banks, access bank, configuration and ID memories, banking and the linear
// view of enhanced ZEP14 devices, interrupt keys, and the SFR tables.
#pragma once
#include <cstdint>

#include "chipinfo.h"
#include "skiplist.h"
#include "vector.h"

// Taking keys while a section is read, and completing the device after it.
void chip_setNumericKey(chip_info_t *ci, uint32_t key, uint32_t value);
void chip_setRangeKey(chip_info_t *ci, uint32_t key, uint32_t lo, uint32_t hi);
void zep1x_chip_post(chip_info_t *ci);
// Frees the model fields and clears them (the key tables stay).
void chip_clearModel(chip_info_t *ci);

// Files.
const char *chip_INI_path(const char *name);
const char *chip_alias_INI_path(const chip_info_t *ci);
void init_prog_spec(chip_info_t *ci, const char *key, chip_memspec_t *spec);

// Families.
bool chip_isZEP18(const chip_info_t *ci);
bool chip_isZEP(const chip_info_t *ci);
bool chip_isZEP12(const chip_info_t *ci);
bool chip_isZEP12E(const chip_info_t *ci);
bool chip_isZEP12IE(const chip_info_t *ci);
bool chip_isZEP14(const chip_info_t *ci);
bool chip_isZEP14E(const chip_info_t *ci);
bool chip_isZEP14EX(const chip_info_t *ci);
bool chip_isAnyZEP12(const chip_info_t *ci);
bool chip_isZEP12EorIE(const chip_info_t *ci);
bool chip_isAnyZEP14(const chip_info_t *ci);
bool chip_isEnhancedZEP14(const chip_info_t *ci);

// Memories.
bool chip_hasEEPROM(const chip_info_t *ci);
bool chip_isEEPROMAddr(const chip_info_t *ci, uint32_t address);
uint32_t chip_getEEPROMSize(const chip_info_t *ci);
bool chip_hasCommonRAM(const chip_info_t *ci);
bool chip_isJPart(const chip_info_t *ci);
bool chip_hasExtMem(const chip_info_t *ci);
bool chip_hasConfig(const chip_info_t *ci);
bool chip_hasIDLoc(const chip_info_t *ci);
bool chip_isConfigAddr(const chip_info_t *ci, uint32_t address);
bool chip_isIDLocAddr(const chip_info_t *ci, uint32_t address);
uint32_t chip_getConfigSize(const chip_info_t *ci);
uint32_t chip_getIDLocSize(const chip_info_t *ci);
uint32_t chip_getConfigStart(const chip_info_t *ci);
uint32_t chip_getConfigEnd(const chip_info_t *ci);
uint32_t chip_getIDLocStart(const chip_info_t *ci);
uint32_t chip_getIDLocEnd(const chip_info_t *ci);
bool chip_isAccessRamAddr(const chip_info_t *ci, uint32_t address);
bool chip_isAccessSfrAddr(const chip_info_t *ci, uint32_t address);
bool chip_isAccessBankAddr(const chip_info_t *ci, uint32_t address);
bool chip_isAccessSfrOffset(const chip_info_t *ci, uint32_t offset);
uint32_t chip_getAccessRamBank(const chip_info_t *ci);
uint32_t chip_getAccessSfrBank(const chip_info_t *ci);
bool chip_isCommonAddr(const chip_info_t *ci, uint32_t address);
bool chip_isBankedAddr(const chip_info_t *ci, uint32_t address);
uint32_t chip_getBank(const chip_info_t *ci, uint32_t address);
uint32_t chip_getRomTop(const chip_info_t *ci);
uint32_t chip_getGprTop(const chip_info_t *ci);
uint32_t chip_getRamTop(const chip_info_t *ci);
void chip_maximize(chip_info_t *ci);

// Banking of ZEP1x devices.
uint32_t chip_getBankStart(const chip_info_t *ci, uint32_t bank);
uint32_t chip_getBankGprTop(const chip_info_t *ci, uint32_t bank);
uint32_t chip_getBankMask(const chip_info_t *ci);
uint32_t chip_getLinearChunk(const chip_info_t *ci);
uint32_t chip_getBankGprStart(const chip_info_t *ci);
uint32_t chip_bankedToLinear(const chip_info_t *ci, uint32_t address);
uint32_t chip_linearToBanked(const chip_info_t *ci, uint32_t address);
// A new vector of chip_range_t pieces; the caller frees elements and vector.
vec_t *chip_splitLinearBlock(const chip_info_t *ci, uint32_t address, uint32_t size);
uint32_t chip_getCommonTop(const chip_info_t *ci);
uint32_t chip_getCommonTopBank(const chip_info_t *ci);
uint32_t chip_getBankBase(const chip_info_t *ci, uint32_t bank);
uint32_t chip_bankAlign(const chip_info_t *ci, uint32_t address);

// Interrupts.
bool chip_supportsHIVT(const chip_info_t *ci);
uint32_t chip_getIVTBase(const chip_info_t *ci);
uint32_t chip_getIntVector(const chip_info_t *ci);
bool chip_supportsReset(const chip_info_t *ci);
bool chip_supportsTrap(const chip_info_t *ci);
uint32_t chip_getUndefIntHandling(const chip_info_t *ci, uint32_t level);
bool chip_hasInterrupts(const chip_info_t *ci);
uint32_t chip_numIntLevels(const chip_info_t *ci);
int32_t chip_getMaxIntSrc(const chip_info_t *ci);
const char *chip_getIntSrcName(const chip_info_t *ci, uint32_t number);
bool chip_hasIntSrc(const chip_info_t *ci, uint32_t number);

// SFRs and their bit fields.
struct chip_sfr_t {
    const char *sfr_name;
    uint32_t sfr_address;
    uint32_t sfr_width;   // bits
    vec_t *sfr_aliases;   // further names, or null
    vec_t *sfr_kids;      // members of a joined SFR, or null
    skiplist_t *sfr_flds; // fields by name, or null
    chip_sfr_t *sfr_parent;
};

struct chip_sfrfld_t {
    chip_sfr_t *fld_owner;
    const char *fld_name;
    uint32_t fld_bitpos;
    uint32_t fld_width;
    uint32_t fld_address;
    uint32_t fld_mask;
};

struct chip_sfrtab_t {
    skiplist_t *sfrsNameTab;
    skiplist_t *sfrsAddrTab;
    skiplist_t *fldsNameTab; // name -> vec_t of chip_sfrfld_t
    vec_t *sfrs;             // every record, for freeing
    vec_t *flds;
};

chip_sfrtab_t *make_sfrtab(chip_info_t *ci);
chip_sfr_t *chip_getSFR(chip_info_t *ci, const char *name);
vec_t *chip_getSFRFldList(chip_info_t *ci, const char *name);
chip_sfrfld_t *chip_getSFRFld(chip_info_t *ci, const char *name);
bool sfr_isJoined(const chip_sfr_t *sfr);
bool sfr_isMember(const chip_sfr_t *sfr);
chip_sfrfld_t *sfr_getFld(const chip_sfr_t *sfr, const char *name);
void chip_insertSfr(chip_sfrtab_t *tab, chip_sfr_t *sfr);
void chip_freeSfrTab(chip_sfrtab_t *tab);
// Frees a table together with its records.
void chip_dropSfrTab(chip_sfrtab_t *tab);
