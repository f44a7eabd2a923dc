// Development switches given with --test=; only "oldbanking" is consulted.
#pragma once
#include <cstdint>

struct testopt_t {
    uint32_t enabled;  // 0 or 1
    const char *value; // the text after "=", or null
    const char *name;
};

constexpr int TESTOPT_STACK = 0;
constexpr int TESTOPT_BANKS = 1;
constexpr int TESTOPT_NOWREG = 2;
constexpr int TESTOPT_OLDBANKING = 3;
constexpr int TESTOPT_COUNT = 4;

extern testopt_t testopts[TESTOPT_COUNT];

void testopts_parse(const char *list);
void testopts_finish();
void testopts_reset();
