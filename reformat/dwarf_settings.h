// DWARF settings of the command line, the version choice, the encoders'
// internal-error report and the names of DWARF constants for the dumpers.
#pragma once
#include <cstdint>

enum : int { DWARF_USE_NEVER = 0, DWARF_USE_AUTO = 1, DWARF_USE_ALWAYS = 2 };

// Process-wide; filled by the command line before any output is written.
struct dwarf_settings_t {
    bool dwarf_enabled;            // --disable-dwarf clears it
    bool dwarf_standard;           // --standard-dwarf
    int dwarf_use_ranges;          // DWARF_USE_*
    int dwarf_use_location_lists;  // DWARF_USE_*
    uint8_t dwarf_addr_size;       // 0: the target's own
};
extern dwarf_settings_t dwarf_settings;
void dwarf_settings_reset();

// "never", "auto" or "always" in any case; other text leaves *setting alone.
void dwarf_parse_use_option(int *setting, const char *value);
int dwarf_get_version();
bool dwarf_is_supported_version(unsigned version);
[[noreturn]] void dwarf_internal_error();

struct dwarf_name_t {
    uint32_t value;
    const char *name;
};
// A list ended by {0, nullptr}; user_lo and user_hi bound the user-defined
// range (0 when there is none).
struct dwarf_name_table_t {
    const char *prefix;
    uint32_t user_lo, user_hi;
    const dwarf_name_t *names;
};

extern const dwarf_name_table_t dwarf_tag_names;
extern const dwarf_name_table_t dwarf_at_names;
extern const dwarf_name_table_t dwarf_form_names;
extern const dwarf_name_table_t dwarf_op_names;
extern const dwarf_name_table_t dwarf_lns_names;
extern const dwarf_name_table_t dwarf_lne_names;
extern const dwarf_name_table_t dwarf_macinfo_names;
extern const dwarf_name_table_t dwarf_cfa_names;

// Text in a static buffer that the next call overwrites.
const char *dwarf_value_name(const dwarf_name_table_t *table, uint32_t value, bool with_prefix);
const char *dwarf_value_name_padded(const dwarf_name_table_t *table, uint32_t value, bool with_prefix,
                                    unsigned width);
