/*
 * Looks up the --cmode= keyword in a fixed table and remembers the matching row, from which the
 * flag, the mask test and the display name are all read.
 */
#include "cmode.h"

#include <cstring>

#include "alert.h"

const cmode_t cmode_table[] = {
    {"ovc", "OR-VANE C", CMODE_OVC},
    {"k18", "Lumora K18 Traditional", CMODE_K18},
    {"k18e", "Lumora K18 Extended", CMODE_K18E},
    {"lmasm", "Lumora LMASM Toolsuite", CMODE_LMASM},
    {"lmlink", "Lumora Toolsuite Linker", CMODE_LMLINK},
    {"lmlib", "Lumora Toolsuite Librarian", CMODE_LMLIB},
    {"scd", "Shared C Dialect", CMODE_SCD},
    {"iar", "Foreign Embedded C Dialect", CMODE_IAR},
    {nullptr, nullptr, 0},
};

static const cmode_t *cmode_current;

uint32_t cmode_set(const char *keyword)
{
    // Cleared first, so that an unknown or null keyword leaves no mode selected rather than the
    // previous one.
    cmode_current = nullptr;
    for (const cmode_t *row = cmode_table; row->c_keyword; row++) {
        if (keyword && strcmp(row->c_keyword, keyword) == 0) {
            cmode_current = row;
            return row->c_flag;
        }
    }
    alert_print_raw("Unknown cmode (%s)", keyword ? keyword : "");
    return 0;
}

uint32_t cmode_get()
{
    return cmode_current ? cmode_current->c_flag : 0;
}

// With k18e selected, a mask of CMODE_K18 | CMODE_K18E (6) gives 4.
uint32_t cmode_test(uint32_t mask)
{
    return cmode_get() & mask;
}

const char *cmode_getName()
{
    return cmode_current ? cmode_current->c_name : nullptr;
}

void cmode_reset()
{
    cmode_current = nullptr;
}
