// The C dialect a program was written in, chosen with --cmode=. One table
// serves every tool that takes the option; the current mode is one flag bit,
// 0 while no mode is selected.
#pragma once
#include <cstdint>

struct cmode_t {
    const char *c_keyword; // the --cmode= value, matched exactly
    const char *c_name;    // display name
    uint32_t c_flag;
};

constexpr uint32_t CMODE_OVC = 1;
constexpr uint32_t CMODE_K18 = 2;
constexpr uint32_t CMODE_K18E = 4;
constexpr uint32_t CMODE_LMASM = 8;
constexpr uint32_t CMODE_LMLINK = 16;
constexpr uint32_t CMODE_LMLIB = 32;
constexpr uint32_t CMODE_SCD = 64;
constexpr uint32_t CMODE_IAR = 128;

// The rows in order, ended by a row of nulls.
extern const cmode_t cmode_table[];

// Selects the row of the keyword and gives its flag; an unknown keyword is
// reported and leaves no mode selected (0).
uint32_t cmode_set(const char *keyword);
uint32_t cmode_get();
uint32_t cmode_test(uint32_t mask);
// Null while no mode is selected.
const char *cmode_getName();
// Back to no mode, for tests.
void cmode_reset();
