// The "[p" records of a p1 file: pragmas, and the configuration settings
// that arrive as one.
#pragma once
#include <cstdint>

struct lex_input_t;

// Pragma state beyond the per-file settings of lex_state.
struct lex_pragma_state_t {
    uint32_t intlevels;     // interrupt-level mask of the next function (bit 0 main)
    bool mainexit;
    uint8_t retoffset;
    bool stackmode;         // a USR_MODE or SYS_MODE stack size was given
    int32_t roundrobin;     // last library number dealt out, 0 none
};
extern lex_pragma_state_t lex_pragma_state;

// The rest of a "[p" record.
void lexParsePragma(lex_input_t *in);
// The psect name to use for name in the current source file.
const char *lexPsectName(const char *name);
// The renaming of "text" of the current source file, or none.
const char *lexTextPsect();
int32_t lexFuncLibnum();

void configTokens(lex_input_t *in);
void configSetting(const char *name, const char *value);
// The settings programmed so far, at the end of global data.
void cfgEmitAll();
// how 0: the named value valueName; how 1: the number.
void cfgEmitSymbol(const char *name, int how, const char *valueName, uint64_t number);
void cfgEmitDirective(const char *name, int how, const char *valueName, uint64_t number);

// Back to no pragmas seen, for tests.
void lex_pragma_reset();
