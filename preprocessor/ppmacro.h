// macrion's macros: the table, #define and #undef, the predefined names, and
// expansion by pushing the replacement text as a new input. Arguments are
// substituted lazily: a parameter unit left in the text opens the saved
// argument when the reader reaches it (openpar).
#pragma once
#include <cstdint>
#include <cstdio>

#include "ppread.h"

constexpr int32_t PP_OBJECT_LIKE = -1;
constexpr int32_t PP_KIND_LINE = -2; // __LINE__
constexpr int32_t PP_KIND_FILE = -3; // __FILE__
constexpr uint32_t PP_MACRO_BUCKETS = 8192;
constexpr uint32_t PP_MAX_PARAMS = 31;
constexpr int32_t PP_MAX_DEPTH = 1000;
constexpr uint32_t PP_WORK_SIZE = 65536;

struct pp_macro_t {
    pp_macro_t *m_next;  // same bucket
    osd_wchar_t *m_body; // null for __LINE__ and __FILE__
    uint32_t m_hash;     // sum of the units plus the length
    int32_t m_kind;      // parameter count, or PP_OBJECT_LIKE / PP_KIND_*
    int32_t m_inuse;     // above 0 while an expansion is read: not expanded again
    char *m_file;        // place of the first #define
    uint32_t m_line;
    osd_wchar_t *m_name;
    bool m_stray_hash_told; // warning 172 given for this definition
};

extern pp_macro_t *pp_macros[PP_MACRO_BUCKETS];
extern int32_t pp_depth;            // nested expansions being read
extern pp_macro_t *pp_outermost;    // the macro that began the outermost one

// Called for every definition and expansion when the HTML report is on.
typedef void (*pp_macro_report_fn)(const pp_macro_t *m);
extern pp_macro_report_fn pp_report_define;
extern pp_macro_report_fn pp_report_expand;

uint32_t macro_hash(const osd_wchar_t *name);
void work_put(osd_wchar_t c);

void do_define();
void do_undef();
// Removes the macro of that name; with del, reports in *defined whether there
// was one and gives null, else gives a new empty entry in its place.
pp_macro_t *replace_macro_entry(const osd_wchar_t *name, bool del, bool *defined = nullptr);
// Reads an identifier starting with c into pp_name; the macro when it is
// defined and not being expanded.
pp_macro_t *lookup_macro(osd_wchar_t c);
// Looks up and expands identifiers from c on; gives the unit to go on with.
// A unit that starts an identifier comes back with the identifier in pp_name.
osd_wchar_t expand_if_macro(osd_wchar_t c);
bool expand_macro(pp_macro_t *m);
void openpar(unsigned n);
// After a token whose first unit is c (an identifier is taken from pp_name):
// when a paste marker follows, the joined text is pushed and true given.
bool paste_tokens(osd_wchar_t c);
void predefine_macros();
void dump_macros(FILE *f);

// Drops every macro and the expansion state, for tests.
void ppmacro_reset();
