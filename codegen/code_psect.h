// A psect descriptor of the output: the fields the memory spaces set up.
// Selection and the psect directive come with the psect table.
#pragma once
#include <cstdint>

struct code_psect_t {
    const char *name;    // name pattern or the concrete name
    const char *flags;   // flags text behind the name; null until set
    uint32_t kind;       // descriptor number: 35..39 data-space roles, 0x1000 more for bits
    uint32_t unit;       // 1 bit psect, 2 byte psect
    uint32_t delta;
    uint32_t image;      // 1: the program-memory image of initialised data
    code_psect_t *next;  // the psect of the same role in a bit space chained after it
    uint32_t dflags;     // descriptor flags: 0x2000 class of type 3, 0x4000 big banked RAM
};

// Data-space psect roles.
constexpr uint32_t PSECT_CSTACK = 35;
constexpr uint32_t PSECT_BSS = 36;
constexpr uint32_t PSECT_DATA = 37;
constexpr uint32_t PSECT_IDATA = 38;
constexpr uint32_t PSECT_NV = 39;
constexpr uint32_t PSECT_BIT = 0x1000;

code_psect_t *psectNew(const char *name, uint32_t unit, const char *flags, uint32_t kind);
// A copy with the suffix appended to its name.
code_psect_t *psectCopy(const code_psect_t *p, const char *suffix);
// Links p after the last psect of the chain.
void psectChain(code_psect_t *first, code_psect_t *p);
