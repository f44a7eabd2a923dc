// The SFR table and the register predicates.
#include "assfr.h"

#include <cstdint>

#include "alert.h"
#include "asops.h"
#include "astokens.h"
#include "chip.h"
#include "hash.h"
#include "qvdebug.h"

namespace {

// Maps operands to special function registers of the selected device. sfr_init() asks the chip
// description for the address of each named row and hashes the rows by address; it must run before
// the operand predicates. Those turn an operand into an address, look up its row and compare the
// row's kind with single values or ranges. Rows must stay in kind order starting at kind 1,
// because lookups by kind index the table with kind - 1. sfr_reset() drops the hash and addresses
// so that another device can be loaded.
as_sfr_t sfr_table[] = {
    {SFR_TOSU, "tosu", 0},         {SFR_TOSH, "tosh", 0},         {SFR_TOSL, "tosl", 0},
    {SFR_STKPTR, "stkptr", 0},     {SFR_PCLATU, "pclatu", 0},     {SFR_PCLATH, "pclath", 0},
    {SFR_PCL, "pcl", 0},           {SFR_TBLPTRU, "tblptru", 0},   {SFR_TBLPTRH, "tblptrh", 0},
    {SFR_TBLPTRL, "tblptrl", 0},   {SFR_TABLAT, "tablat", 0},     {SFR_PRODH, "prodh", 0},
    {SFR_PRODL, "prodl", 0},       {SFR_INDF0, "indf0", 0},       {SFR_POSTINC0, "postinc0", 0},
    {SFR_POSTDEC0, "postdec0", 0}, {SFR_PREINC0, "preinc0", 0},   {SFR_PLUSW0, "plusw0", 0},
    {SFR_FSR0H, "fsr0h", 0},       {SFR_FSR0L, "fsr0l", 0},       {SFR_WREG, "wreg", 0},
    {SFR_INDF1, "indf1", 0},       {SFR_POSTINC1, "postinc1", 0}, {SFR_POSTDEC1, "postdec1", 0},
    {SFR_PREINC1, "preinc1", 0},   {SFR_PLUSW1, "plusw1", 0},     {SFR_FSR1H, "fsr1h", 0},
    {SFR_FSR1L, "fsr1l", 0},       {SFR_BSR, "bsr", 0},           {SFR_INDF2, "indf2", 0},
    {SFR_POSTINC2, "postinc2", 0}, {SFR_POSTDEC2, "postdec2", 0}, {SFR_PREINC2, "preinc2", 0},
    {SFR_PLUSW2, "plusw2", 0},     {SFR_FSR2H, "fsr2h", 0},       {SFR_FSR2L, "fsr2l", 0},
    {SFR_STATUS, "status", 0},     {0xFFFFFFFF, nullptr, 0},
};

hash_t *sfrtab = nullptr;
bool sfrs_initialized = false;

void *key_of(uint64_t address)
{
    // The address value itself is the key, so no key storage has to be kept alive.
    return reinterpret_cast<void *>(static_cast<uintptr_t>(address));
}

// The table entry the operand's plain address names, or null.
// The data address a plain operand names: an access-bank offset written
// with ",c" ("movwf 0xDB,c") reaches the SFR bank.
bool address_of(const as_operand_t *op, uint64_t *address)
{
    const as_value_t &v = op->o_value;
    // Relocatable and negative values have no known address; *address is then left unset, and
    // callers must test the result first.
    if (v.v_rtype != 0 || v.v_offs < 0)
        return false;
    *address = static_cast<uint64_t>(v.v_offs);
    const chip_info_t *dev = as_device();
    // Only offsets up to 0xFF that the device maps to SFRs are rebased: with SFR bank 15, 0xDB
    // becomes 0xFDB.
    if (op->o_access == TK_c && v.v_offs <= 0xFF && dev &&
        chip_isAccessSfrOffset(dev, static_cast<uint32_t>(v.v_offs)))
        *address = (static_cast<uint64_t>(chip_getAccessSfrBank(dev)) << 8) | static_cast<uint64_t>(v.v_offs);
    return true;
}

// The table entry the operand's plain address names, or null.
const as_sfr_t *entry_of(const as_operand_t *op)
{
    DB_ASSERT(sfrs_initialized);
    uint64_t address;
    if (!sfrtab || !address_of(op, &address))
        return nullptr;
    return static_cast<const as_sfr_t *>(hash_lookup(sfrtab, key_of(address)));
}

uint32_t kind_of(const as_operand_t *op)
{
    const as_sfr_t *e = entry_of(op);
    // Zero means that no row matched, so it must stay outside the kinds in use.
    return e ? e->kind : 0;
}

bool kind_in(const as_operand_t *op, uint32_t lo, uint32_t hi)
{
    const uint32_t k = kind_of(op);
    return k >= lo && k <= hi;
}

bool kind_is(const as_operand_t *op, uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t k = kind_of(op);
    return k && (k == a || k == b || k == c);
}

// The FSR group of an indirect-access kind, 0 for other kinds.
int fsr_group(uint32_t k)
{
    // The range test needs the five indirect kinds of each FSR to be consecutive. The result is
    // the FSR number plus one, so INDF1 gives 2.
    if (k >= SFR_INDF0 && k <= SFR_PLUSW0)
        return 1;
    if (k >= SFR_INDF1 && k <= SFR_PLUSW1)
        return 2;
    if (k >= SFR_INDF2 && k <= SFR_PLUSW2)
        return 3;
    return 0;
}

bool access_sfr_constant(const as_operand_t *op)
{
    uint64_t address;
    // The upper bound keeps the cast to 32 bits below from turning a large value into a valid
    // address.
    if (!address_of(op, &address) || address > 0xFFFFFFFF)
        return false;
    const chip_info_t *dev = as_device();
    if (!dev) {
        alert_once(814);
        return false;
    }
    return chip_isAccessSfrAddr(dev, static_cast<uint32_t>(address));
}

} // namespace

void sfr_init(chip_info_t *device)
{
    // A repeated call changes nothing, even with a different device; sfr_reset() has to come
    // first.
    if (sfrs_initialized)
        return;
    sfrtab = hash_new(43, hash_voidhash, hash_voidcmp, __FILE__, __LINE__);
    for (as_sfr_t *e = sfr_table; e->kind != 0xFFFFFFFF; e++) {
        // Registers the device lacks keep address 0 and are not entered in the hash.
        e->addr = 0;
        chip_sfr_t *sfr = device ? chip_getSFR(device, e->name) : nullptr;
        if (!sfr)
            continue; // a register the device lacks
        e->addr = sfr->sfr_address;
        // The insertion stands outside the assertion so that it still happens where assertions
        // compile to nothing. Two registers at one address would trip the assertion.
        const int added = hash_insert(sfrtab, key_of(e->addr), e, __FILE__, __LINE__);
        DB_ASSERT(added);
        (void)added;
    }
    sfrs_initialized = true;
}

int sfr_kind(const as_operand_t *op)
{
    if (const as_sfr_t *e = entry_of(op))
        return static_cast<int>(e->kind);
    // An SFR address without a row gives -1, which keeps it apart from 0 for an operand that is no
    // SFR.
    return access_sfr_constant(op) ? -1 : 0;
}

uint64_t sfr_kindAddr(uint32_t kind)
{
    if (kind < SFR_TOSU || kind > SFR_STATUS)
        return 0;
    return sfr_table[kind - 1].addr;
}

const char *sfr_nameAt(uint64_t address)
{
    if (!sfrtab)
        return nullptr;
    const auto *e = static_cast<const as_sfr_t *>(hash_lookup(sfrtab, key_of(address)));
    return e ? e->name : nullptr;
}

const char *sfr_kindName(uint32_t kind)
{
    if (kind < SFR_TOSU || kind > SFR_STATUS || !sfrtab)
        return nullptr;
    const as_sfr_t &e = sfr_table[kind - 1];
    // An absent register has address 0, so the lookup finds nothing or another row. Comparing the
    // name pointers confirms that the row found is this one.
    return sfr_nameAt(e.addr) == e.name ? e.name : nullptr;
}

int sfr_fsrIndex(const as_operand_t *op)
{
    if (const int g = fsr_group(kind_of(op)))
        return g;
    // An indexed operand counts as group 3, the same as the FSR2 registers.
    return (op->o_flags & AS_OPND_INDEXED) ? 3 : 0;
}

bool sfr_isIndirect(const as_operand_t *op)
{
    return fsr_group(kind_of(op)) != 0 || (op->o_flags & AS_OPND_INDEXED);
}

bool sfr_isWreg(const as_operand_t *op)
{
    return kind_of(op) == SFR_WREG;
}

bool sfr_isTblptr(const as_operand_t *op)
{
    return kind_in(op, SFR_TBLPTRU, SFR_TBLPTRL);
}

bool sfr_isTos(const as_operand_t *op)
{
    return kind_in(op, SFR_TOSU, SFR_TOSL);
}

bool sfr_isStatus(const as_operand_t *op)
{
    return kind_of(op) == SFR_STATUS;
}

bool sfr_isBsr(const as_operand_t *op)
{
    return kind_of(op) == SFR_BSR;
}

bool sfr_isPcl(const as_operand_t *op)
{
    return kind_in(op, SFR_PCLATU, SFR_PCL);
}

bool sfr_isPostdec(const as_operand_t *op)
{
    return kind_is(op, SFR_POSTDEC0, SFR_POSTDEC1, SFR_POSTDEC2);
}

bool sfr_isPostinc(const as_operand_t *op)
{
    return kind_is(op, SFR_POSTINC0, SFR_POSTINC1, SFR_POSTINC2);
}

bool sfr_isPreinc(const as_operand_t *op)
{
    return kind_is(op, SFR_PREINC0, SFR_PREINC1, SFR_PREINC2);
}

bool sfr_isPlusw(const as_operand_t *op)
{
    return kind_is(op, SFR_PLUSW0, SFR_PLUSW1, SFR_PLUSW2);
}

bool sfr_isSfr(const as_operand_t *op)
{
    // The named rows are tried first, so a match skips the device query and its alert for a
    // missing device.
    return entry_of(op) != nullptr || access_sfr_constant(op);
}

void sfr_reset()
{
    if (sfrtab)
        hash_free(sfrtab);
    // With the pointer cleared, name lookups return null instead of reading the freed table.
    sfrtab = nullptr;
    sfrs_initialized = false;
    // Clearing the addresses makes sfr_kindAddr() return 0 until the next sfr_init().
    for (as_sfr_t *e = sfr_table; e->kind != 0xFFFFFFFF; e++)
        e->addr = 0;
}
