// ZEP18 interrupts as the driver sees them: the interrupt code of the
// pre-link, the levels in use, the checks of --undefints and of the ivt
// runtime sub-option, and their options for the code generator and linker.
#pragma once
#include <cstdint>

#include "arglist.h"

struct chip_info_t;

constexpr uint32_t UNDEFINTS_IGNORE = 1, UNDEFINTS_RESET = 2, UNDEFINTS_SWBP = 4, UNDEFINTS_SELFJMP = 8;

// "main", "low priority", "high priority"; "" for any other level.
const char *driver_intLevelName(int level);
// From the pre-link's symbols: 0x2 high, 0x1 low, 0x8 and 0x10 the
// software vector tables.
uint32_t driver_interruptCodeMask();
bool driver_intLevelUsed(int level);
// Whether the final link is being prepared (the levels follow the pre-link's code).
void driver_setFinalLink(bool final);

void ivt_checkOptions();
const char *ivt_undefintsOption();
const char *ivt_hivtinitOption();
bool ivt_isBaseSymbol(const char *name);
void ivt_linkOptions(arglist_t *list);
// The interrupt-source section of a device page.
void driver_irqTableHtml(const chip_info_t *ci);

void interrupts_reset();
