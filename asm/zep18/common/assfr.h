// The special function registers that matter to code transformations:
// a fixed table of 37 register kinds whose addresses come from the
// selected device, and predicates that tell whether an instruction
// operand names one of them.
#pragma once
#include <cstdint>

#include "asmodel.h"

struct chip_info_t;

struct as_sfr_t {
    uint32_t kind; // 1 to 37; 0xFFFFFFFF closes the table
    const char *name;
    uint64_t addr; // on the selected device, 0 when it lacks the register
};

// Register kinds.
enum sfr_kind_t : uint32_t {
    SFR_TOSU = 1, SFR_TOSH, SFR_TOSL, SFR_STKPTR, SFR_PCLATU, SFR_PCLATH, SFR_PCL, SFR_TBLPTRU, SFR_TBLPTRH,
    SFR_TBLPTRL, SFR_TABLAT, SFR_PRODH, SFR_PRODL, SFR_INDF0, SFR_POSTINC0, SFR_POSTDEC0, SFR_PREINC0, SFR_PLUSW0,
    SFR_FSR0H, SFR_FSR0L, SFR_WREG, SFR_INDF1, SFR_POSTINC1, SFR_POSTDEC1, SFR_PREINC1, SFR_PLUSW1, SFR_FSR1H,
    SFR_FSR1L, SFR_BSR, SFR_INDF2, SFR_POSTINC2, SFR_POSTDEC2, SFR_PREINC2, SFR_PLUSW2, SFR_FSR2H, SFR_FSR2L,
    SFR_STATUS,
};

// Builds the table once for the device; later calls do nothing.
void sfr_init(chip_info_t *device);
int sfr_kind(const as_operand_t *op);
uint64_t sfr_kindAddr(uint32_t kind);
const char *sfr_nameAt(uint64_t address);
// The name of a register kind the device has, else null.
const char *sfr_kindName(uint32_t kind);
int sfr_fsrIndex(const as_operand_t *op);
bool sfr_isIndirect(const as_operand_t *op);
bool sfr_isWreg(const as_operand_t *op);
bool sfr_isTblptr(const as_operand_t *op);
bool sfr_isTos(const as_operand_t *op);
bool sfr_isStatus(const as_operand_t *op);
bool sfr_isBsr(const as_operand_t *op);
bool sfr_isPcl(const as_operand_t *op);
bool sfr_isPostdec(const as_operand_t *op);
bool sfr_isPostinc(const as_operand_t *op);
bool sfr_isPreinc(const as_operand_t *op);
bool sfr_isPlusw(const as_operand_t *op);
bool sfr_isSfr(const as_operand_t *op);

// Forgets the table, for tests.
void sfr_reset();
