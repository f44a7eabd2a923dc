// Configuration settings: the CONFIG directive's programming of the
// device's configuration and ID-location registers through the
// configuration data, its five switches, and, after parsing, the
// placement of the programmed values as data of the "config" and "idloc"
// psects, one programming unit at a time.
#pragma once
#include <cstdint>

struct cfg_reg_t;
struct as_symbol_t;

// The switches.
enum cfg_switch_id_t : unsigned {
    CFG_SW_DEFAULT_CONFIGS,
    CFG_SW_DEFAULT_IDLOCS,
    CFG_SW_PAD_PUNITS,
    CFG_SW_APPLY_MASK,
    CFG_SW_IGNORE_CMSGS,
    CFG_SW_COUNT
};
constexpr uint32_t CFG_SW_OFF = 0;
constexpr uint32_t CFG_SW_AUTO = 1;
constexpr uint32_t CFG_SW_ALWAYS = 2;
uint32_t cfg_switch_value(unsigned id);

// cfg_classify results.
constexpr int CFG_IS_SETTING = 0;
constexpr int CFG_IS_REGISTER = 1;
constexpr int CFG_IS_SWITCH = 2;
constexpr int CFG_IS_UNKNOWN = 3;

bool cfg_is_switch(const char *name);
int cfg_classify(const char *what, void **record);
void cfg_prog_with_name(const char *what, const char *with);
void cfg_prog_with_value(const char *what, uint64_t value);
int prog_from_string_cb(const char *what, const char *with);
void cfg_prog_from_string(const char *text);

// Programming units.
void cfg_set_punit(uint32_t numcregs, uint32_t delta, uint32_t alignment);
void cfg_punit_start(const cfg_reg_t *reg);
void cfg_comment_settings(const cfg_reg_t *reg);
// Appends an ORG and a one- or two-byte data node to "idloc" or "config".
void cfg_place_value(uint32_t address, uint32_t mask, uint32_t value, bool apply_mask);
void cfg_pad_erased(uint32_t address);
// Once, after parsing.
void cfg_make_psects();

// The two psects once made, else null.
as_symbol_t *cfg_config_psect();
as_symbol_t *cfg_idloc_psect();

// Back to the initial switches and flags, for tests.
void ascfg_reset();
