// Starting a pass: shared arguments, the command file, the echo, the wait
// and the failure accounting; --getoption and --setoption work on the
// configurable arguments here.
#pragma once
#include <cstdint>

#include "arglist.h"

enum app_id_t : uint32_t {
    APP_TAVRO = 0,
    APP_MACRION = 1,
    APP_P1 = 2,
    APP_CGZEP18 = 3,
    APP_ASZEP18 = 4,
    APP_BINDLE = 5,
    APP_ROMFORGE_OLD = 6,
    APP_ROMFORGE = 7,
    APP_TESSEL = 8,
    APP_SHELVAR = 9,
    APP_CREF = 10,
    APP_DUMP = 11,
    APP_CLANG = 12,
};

const char *app_name(uint32_t app);
// The pass whose name contains text, or -1.
int app_find(const char *text);

// Runs the pass and frees the list: 1 when it succeeded, was switched off,
// only shown or only had its options dumped; 0 when it failed.
int app_spawn(arglist_t *list);

// Whether the hex engine runs inside the driver.
void app_setDriverMode(bool on);

// One row of the symbol-qualifier table the parsers are given: a keyword
// and how the parser is to treat it. flags is the target's to read: the
// ZEP18 target keeps one of the two eeprom rows by it, the one with flags
// set on a device with EEPROM, the other on a device without.
struct app_qualifier_t {
    const char *keyword;
    char letter;
    uint32_t modes; // the C modes (--ccmode bits) that know the keyword
    const char *prefix;
    bool bank, skip;
    unsigned message;
    uint32_t flags;
};
