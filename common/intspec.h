// The interrupt specifier of a function (the "__interrupt" argument list):
// priorities, IRQ numbers, vector-table bases, the default flag and the
// flags groups of software vector tables; and, once per run, the device's
// interrupt sources that the parser reads names and numbers against.
#pragma once
#include <cstdint>

#include "numset.h"
#include "ptrset.h"
#include "vector.h"

struct chip_info_t;
struct chip_sfrfld_t;

enum isp_state_t : uint32_t {
    ISP_STATE_START = 0,
    ISP_STATE_BASE_KEYWORD = 1, // "(" expected
    ISP_STATE_BASE_LIST = 2,
    ISP_STATE_IRQ_KEYWORD = 3, // "(" expected
    ISP_STATE_IRQ_LIST = 4,
    ISP_STATE_FLAGS_KEYWORD = 5, // "(" expected
    ISP_STATE_FLAGS_LIST = 6,
    ISP_STATE_FINISHED = 7,
};

// Bits of isp_compare.
typedef uint32_t isp_cmp_t;
constexpr isp_cmp_t ISP_CMP_OK = 0, ISP_CMP_PRIORITY = 1, ISP_CMP_DEFAULT = 2, ISP_CMP_IRQ = 4, ISP_CMP_BASE = 8,
                    ISP_CMP_IRQ_INTR = 16, ISP_CMP_BASE_INTR = 32;

// Results of isp_parseToken and isp_finish.
enum isp_result_t : int {
    ISP_OK = 0,
    ISP_NULL = 1,
    ISP_NOT_PART = 2, // the caller reports the fatal 1318
    ISP_UNKNOWN_IN_IRQ = 3,
    ISP_BAD_IRQ = 4,
    ISP_UNKNOWN_SFR = 5,
    ISP_DUP_LOW = 6,
    ISP_DUP_HIGH = 7,
    ISP_DUP_DEFAULT = 8,
    ISP_MISPLACED_KEYWORD = 9,
    ISP_MISPLACED_OPEN = 10,
    ISP_MISPLACED_CLOSE = 11,
    ISP_MISPLACED_SOURCE = 12,
    ISP_MISPLACED_NUMBER = 13,
    ISP_MISPLACED_SFR = 14,
    ISP_EMPTY_IRQS = 15,
    ISP_EMPTY_FLAGS = 16,
    ISP_DUP_IRQ = 17,
    ISP_DUP_BASE = 18,
    ISP_DUP_FLAGS = 19,
    ISP_EMPTY_BASES = 20,
    ISP_PRIORITY_CONFLICT = 21,
    ISP_OPEN_EXPECTED = 22,
    ISP_CLOSE_EXPECTED = 23,
    ISP_BAD_BASE = 24,
    ISP_DEFAULT_PRIORITY = 25,
    ISP_PRIORITY_PLACE = 26,
    ISP_DEFAULT_WITH_SFR = 27,
    ISP_AMBIGUOUS_SFR = 28,
    ISP_SFR_WIDTH = 29,
    ISP_FLAGS_PRIORITY = 30,
};

// A flags group: one-bit SFR fields and an optional priority.
struct ispf_t {
    vec_t *ispf_bits; // chip_sfrfld_t *, in the order given
    uint32_t ispf_priority;
    uint8_t ispf_hasPriority;
    uint32_t ispf_serial; // creation order, first group 1
    uint8_t ispf_isDefault;
};

struct isp_t {
    uint8_t isp_loPriority;
    uint8_t isp_hiPriority;
    uint8_t isp_default;
    numset_t *isp_irqs;
    numset_t *isp_bases;
    ptrset_t *isp_groups; // ispf_t *, by ispf_order; owned
    uint32_t isp_unique;
    uint8_t isp_enabled; // flags handling
    uint32_t _state;
    uint32_t isp_irqCount;
    uint32_t isp_baseCount;
    ispf_t *_flags; // the group being read
};

// Life cycle. The first isp_new of a run reads the device's interrupt
// sources; a null device reads as one without sources or SFRs.
isp_t *isp_new(chip_info_t *ci);
void isp_free(isp_t *is);
int isp_finish(isp_t *is);
int isp_parseToken(isp_t *is, const char *tok);
// Moves what from holds into into; groups that move belong to into.
void isp_merge(isp_t *into, isp_t *from);
isp_cmp_t isp_compare(const isp_t *a, const isp_t *b);
bool isp_isEmpty(const isp_t *is);
void isp_dump(const isp_t *is, const char *file, int line);
// Forgets the device table and the counters (tests, a second run).
void isp_reset();

bool isp_isLoPriority(const isp_t *is);
bool isp_isHiPriority(const isp_t *is);
void isp_setLoPriority(isp_t *is, bool enable);
void isp_setHiPriority(isp_t *is, bool enable);
void isp_clearPriority(isp_t *is);
bool isp_isDefault(const isp_t *is);
void isp_setDefault(isp_t *is, bool enable);

// Iterations: begin; while (isp_irqIterEnd(is, isp_irqIterHasNext(is)))
// n = isp_irqIterNext(is);
bool isp_hasIRQs(const isp_t *is);
void isp_clearIRQs(isp_t *is);
void isp_irqIterBegin(isp_t *is);
bool isp_irqIterHasNext(const isp_t *is);
uint32_t isp_irqIterNext(isp_t *is);
bool isp_irqIterEnd(isp_t *is, bool more);

bool isp_hasBases(const isp_t *is);
void isp_addBase(isp_t *is, uint32_t base);
void isp_baseIterBegin(isp_t *is);
bool isp_baseIterHasNext(const isp_t *is);
uint32_t isp_baseIterNext(isp_t *is);
bool isp_baseIterEnd(isp_t *is, bool more);

bool isp_hasFlags(const isp_t *is);
void isp_flagsIterBegin(isp_t *is);
bool isp_flagsIterHasNext(const isp_t *is);
ispf_t *isp_flagsIterNext(isp_t *is);
bool isp_flagsIterEnd(isp_t *is, bool more);

bool isp_getFlagsEnabled(const isp_t *is);
void isp_setFlagsEnabled(isp_t *is, bool enable);

bool isp_hasINTSRC(const char *name);
uint32_t isp_getINTSRC(const char *name);

bool isp_hasFlagsGroup(const isp_t *is, const ispf_t *group);
// False after 2210 when another group has the group's priority.
bool isp_checkFlagsPriority(const isp_t *is, const ispf_t *group);

bool ispf_hasPriority(const ispf_t *fp);
uint32_t ispf_getPriority(const ispf_t *fp);
uint32_t ispf_countBits(const ispf_t *fp);
chip_sfrfld_t *ispf_getBit(const ispf_t *fp, uint32_t i);
bool ispf_hasBit(const ispf_t *fp, const chip_sfrfld_t *bit);
// "A,B,2": the bit names and the priority (interned).
const char *ispf_toString(const ispf_t *fp);
bool ispf_equal(const ispf_t *a, const ispf_t *b);
int ispf_compare(const ispf_t *a, const ispf_t *b);
// The order of a specifier's groups; a and b point at group pointers.
int ispf_order(const void *a, const void *b);
