// macrion's directives: conditional compilation, #include and its search,
// #line, the pass-through of #pragma and #asm blocks, the diagnostic
// directives, and the assembler-mode rewrite of a line-initial ifdef.
#pragma once
#include <cstdint>

#include "vector.h"

constexpr unsigned PP_COND_MAX = 31;
constexpr unsigned PP_INCDIR_MAX = 255;

// Flags of a conditional group.
constexpr uint8_t PP_COND_OUTER = 1; // the enclosing level was processed
constexpr uint8_t PP_COND_ELSE = 2;  // #else seen
constexpr uint8_t PP_COND_TAKEN = 4; // a branch was taken

struct pp_cond_t {
    uint8_t c_flags;
    uint32_t c_line;
};

extern uint8_t pp_processing;     // 1 while lines are output, 0 while skipped
extern pp_cond_t pp_conds[PP_COND_MAX];
extern unsigned pp_ncond;
// Set by a directive whose rest of line the main loop writes as text.
extern int pp_rest_is_text;

// Carries out a directive line, the '#' read; gives the new pending count.
uint32_t do_directive(uint32_t pending);
void do_include();
bool open_include(const char *name, bool quoted);
void asm_ifdef_line();

// -I directories in option order.
void add_include_dir(const char *dir);
unsigned include_dir_count();
const char *include_dir(unsigned i);

// The files opened by #include, each once.
void dep_add(const char *path);
bool dep_has(const char *path);
// The paths in the set's order (buckets in order, each in insertion order).
vec_t *dep_paths();

void ppdirect_reset();
