// Configuration-word data of a device: its configuration registers, their
// named settings and values, and advisory messages tied to combinations of
// values. Read lazily from the device's data file on the first question.
#pragma once
#include <cstdint>

#include "hash.h"
#include "vector.h"

// Programming states of registers and settings.
constexpr uint32_t CFG_NAMED = 0;      // settings: programmed with a named value
constexpr uint32_t CFG_PROGRAMMED = 1; // programmed with a number
constexpr uint32_t CFG_UNSET = 2;      // not programmed

struct cfg_setting_t;
struct cfg_value_t;

struct cfg_reg_t {
    uint32_t address;
    uint32_t mask; // implemented bits
    uint32_t defvalue;
    uint32_t value;
    uint32_t state;
    uint8_t programmed; // named by a CONFIG directive that programmed it
    vec_t *names;
    const char *usedname;
    hash_t *settings_by_name; // null until the first setting
    vec_t *settings;          // file order
};

struct cfg_setting_t {
    vec_t *names;
    const char *usedname;
    const char *description;
    uint32_t mask;
    hash_t *values_by_name;
    vec_t *values;
    uint32_t state;
    uint32_t number;     // CFG_PROGRAMMED: the field value
    cfg_value_t *chosen; // CFG_NAMED
    cfg_reg_t *reg;
};

struct cfg_value_t {
    vec_t *names;
    const char *usedname;
    const char *description;
    uint32_t value; // in register position
    cfg_setting_t *setting;
};

struct cfg_msg_t {
    uint32_t msgno;
    vec_t *settings; // cfg_setting_t, pairs by index with values
    vec_t *values;
    uint8_t emitted;
    uint32_t matches;
    vec_t *matched; // non-null for each pair already matched
};

// Called for each name = value of a configuration pragma.
typedef void (*cfg_config_cb_t)(const char *name, const char *value);

// The device's own data file: "<name>.cfgdata" in lower case in the
// "cfgdata" directory of the installation's data; name is the device's
// alias when it has one. Null when configuration data is switched off or
// the file is missing; a missing file is fatal 1364 (once per path) when
// must_exist, else it only means that the device has no data.
const char *cfgdata_path(const char *name, bool must_exist = true);
void cfg_init(const char *file);
void cfg_disable();
bool cfg_is_enabled();
bool cfg_load();
void cfg_rewind();
cfg_reg_t *cfg_next_reg();
void cfg_sort_regs();
uint32_t cfg_count_regs();
cfg_reg_t *cfg_find_reg_by_addr(uint32_t address);
cfg_reg_t *cfg_find_reg_by_name(const char *name);
cfg_setting_t *cfg_find_setting(const char *name);
cfg_value_t *cfg_find_value_by_name(const cfg_setting_t *setting, const char *name);
cfg_value_t *cfg_find_value(const cfg_setting_t *setting, uint32_t field_value);
uint32_t cfg_normalize_value(const cfg_setting_t *setting, uint32_t value);
uint32_t cfg_position_value(const cfg_setting_t *setting, uint32_t value);
uint32_t cfg_mask_value(const cfg_setting_t *setting, uint32_t value);
vec_t *cfg_get_settings(const cfg_reg_t *reg);
uint32_t cfg_count_settings(const cfg_reg_t *reg);
uint32_t cfg_count_values(const cfg_setting_t *setting);
const char *cfg_get_reg_name(const cfg_reg_t *reg);
const char *cfg_get_setting_name(const cfg_setting_t *setting);
const char *cfg_get_value_name(const cfg_value_t *value);
void cfg_set_reg_name(cfg_reg_t *reg, const char *name);
void cfg_set_setting_name(cfg_setting_t *setting, const char *name);
void cfg_set_value_name(cfg_value_t *value, const char *name);
uint32_t cfg_get_setting_value(const cfg_setting_t *setting);
bool cfg_parse_number(const char *text, uint32_t *result);
// 1 when programmed, 0 after a conflict.
int cfg_program_reg_value(cfg_reg_t *reg, uint32_t number);
int cfg_program_reg_text(cfg_reg_t *reg, const char *text);
cfg_setting_t *cfg_program_setting(const char *name, const char *text);
bool cfg_program_setting_name(cfg_setting_t *setting, const char *name);
bool cfg_program_setting_value(cfg_setting_t *setting, uint32_t number);
void cfg_parse_pragma(vec_t *tokens, cfg_config_cb_t config_cb);
void cfg_ignore_cmsgs(bool flag);
void cfg_emit_msgs(cfg_reg_t *creg);

// Frees the data and restores every setting of the module, for tests.
void cfg_reset();
