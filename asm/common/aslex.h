// The assembler's lexer: tokens of the source stream with their lexical
// values, numbers in every radix notation, strings, comments, keywords
// (through the keyword table of the target) and symbols. The grammar sets
// the mode before it reads a word of one of its context tables.
#pragma once
#include <cstddef>
#include <cstdint>

struct as_symbol_t;
struct cfg_reg_t;
struct cfg_setting_t;

// Lexer modes.
constexpr uint32_t LEX_MODE_NORMAL = 0;
constexpr uint32_t LEX_MODE_DF = 2;       // numbers are floating
constexpr uint32_t LEX_MODE_OPT = 3;      // OPT controls
constexpr uint32_t LEX_MODE_LIST = 4;     // LIST options
constexpr uint32_t LEX_MODE_PROCNAME = 5; // LIST processor name after "p="
constexpr uint32_t LEX_MODE_NAMES = 6;    // identifiers are names, not symbols
constexpr uint32_t LEX_MODE_NOFLOAT = 8;  // numbers are never floating
constexpr uint32_t LEX_MODE_CONFIG = 10;
constexpr uint32_t LEX_MODE_ASMOPT = 11;
constexpr uint32_t LEX_MODE_DEBUGSRC = 12;
constexpr uint32_t LEX_MODE_ESCQUOTE = 13; // strings keep escaped quotes
constexpr uint32_t LEX_MODE_ERRLEVEL = 14;

// The psect-flag context word: nonzero while a psect's flag list is read.
constexpr uint32_t LEX_PSECT_CONTEXT = 0x100;

struct lex_value_t {
    uint64_t v_int;
    double v_float;
    const char *v_text; // interned, except a COMMENT's text (valid to the next comment)
    as_symbol_t *v_sym;
    void *v_cfg; // configuration register, setting or value record
};

struct lex_state_t {
    uint32_t mode;
    uint32_t psect_ctx;
    uint32_t radix;       // 10 at the start
    uint32_t saved_radix; // the radix stack of depth one; 0 when empty
    cfg_reg_t *cfg_reg;
    cfg_setting_t *cfg_setting;
};

extern lex_value_t lex_value;
extern lex_state_t lex;

// The next token with lex_value set; -1 at the end of all input.
int lex_token();
void lex_unget_token(int token);

void radix_push(uint32_t radix);
void radix_pop();
uint32_t radix_pending();

// The text of the last word, number or string read.
const char *lex_text();
size_t lex_text_length();

// The macro reader's expansion of a macro name met as a word.
typedef void (*lex_macro_fn)(as_symbol_t *macro);
void lex_set_macro_hook(lex_macro_fn fn);

// Back to the start: mode 0, radix 10, nothing pushed back.
void lex_reset();
