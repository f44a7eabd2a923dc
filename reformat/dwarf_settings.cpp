// DWARF settings, the version choice and constant names.
#include "dwarf_settings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "qvdebug.h"

// Holds the process-wide DWARF settings, derives the version from them and turns DWARF constants
// into printable names. The name functions share one static buffer, so each result lasts only
// until the next call.
dwarf_settings_t dwarf_settings = {true, false, DWARF_USE_NEVER, DWARF_USE_NEVER, 0};

// Repeats the initial values above; the two lists must stay in step.
void dwarf_settings_reset()
{
    dwarf_settings = {true, false, DWARF_USE_NEVER, DWARF_USE_NEVER, 0};
}

// Case is ignored. An unknown or empty value trips an assertion at most and leaves the setting as
// it was.
void dwarf_parse_use_option(int *setting, const char *value)
{
    DB_ASSERT(value != NULL);
    if (!value)
        return;
    DB_ASSERT(value[0] != '\0');
    if (strcasecmp(value, "never") == 0)
        *setting = DWARF_USE_NEVER;
    else if (strcasecmp(value, "auto") == 0)
        *setting = DWARF_USE_AUTO;
    else if (strcasecmp(value, "always") == 0)
        *setting = DWARF_USE_ALWAYS;
    else if (value[0])
        DB_ASSERT(0);
}

// Either setting being nonzero selects version 3.
int dwarf_get_version()
{
    return dwarf_settings.dwarf_use_ranges || dwarf_settings.dwarf_use_location_lists ? 3 : 2;
}

bool dwarf_is_supported_version(unsigned version)
{
    return version == 2 || version == 3;
}

void dwarf_internal_error()
{
    alert(1521);
    cleanup(1); // not reached: the message is fatal
}

namespace {

constexpr size_t NAME_MAX_LEN = 128;
char name_buffer[NAME_MAX_LEN + 1];

} // namespace

const char *dwarf_value_name(const dwarf_name_table_t *table, uint32_t value, bool with_prefix)
{
    for (const dwarf_name_t *n = table->names; n && n->name; n++)
        if (n->value == value) {
            if (with_prefix)
                snprintf(name_buffer, sizeof name_buffer, "DW_%s_%s", table->prefix, n->name);
            else
                snprintf(name_buffer, sizeof name_buffer, "%s", n->name);
            return name_buffer;
        }
    bool user = table->user_lo && table->user_hi && table->user_lo <= value && value <= table->user_hi;
    snprintf(name_buffer, sizeof name_buffer, "?? 0x%08lX%s", (unsigned long)value, user ? " (user-defined)" : "");
    return name_buffer;
}

const char *dwarf_value_name_padded(const dwarf_name_table_t *table, uint32_t value, bool with_prefix,
                                    unsigned width)
{
    dwarf_value_name(table, value, with_prefix);
    size_t len = strlen(name_buffer);
    // Capping at 128 leaves the buffer's last byte for the NUL. Longer names are not cut to width.
    size_t target = width > NAME_MAX_LEN ? NAME_MAX_LEN : width;
    while (len < target)
        name_buffer[len++] = ' ';
    name_buffer[len] = '\0';
    return name_buffer;
}
