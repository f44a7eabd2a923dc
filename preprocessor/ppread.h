// macrion's bottom layer: the stack of inputs (files, macro expansions,
// macro arguments, pushed-back text), the character reader with line
// splicing, trigraphs and comment removal, the small scanners, and the
// primitives that write text and line markers.
//
// All text is held as 16-bit units. A file byte becomes the unit of the same
// value; a range of units above 255 marks positions inside macro text and is
// never written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "osdep_path.h"

struct pp_macro_t;

// Marker units.
constexpr osd_wchar_t PP_STRINGIZE = 0x7F1C; // '#' in a stored body, before a parameter
constexpr osd_wchar_t PP_NOEXPAND = 0x7F1D;  // before a name that must not expand
constexpr osd_wchar_t PP_PASTE = 0x7F1E;     // '##'
constexpr osd_wchar_t PP_ENDEXP = 0x7F1F;    // end of a macro expansion
constexpr osd_wchar_t PP_PARAM = 0x7F7F;     // parameter 0; parameter n is PP_PARAM + n
constexpr osd_wchar_t PP_PARAM_LAST = 0x7F9F;
constexpr osd_wchar_t PP_MARKER_FIRST = 0x7F1C;
constexpr osd_wchar_t PP_MARKER_LAST = 0x7F9F;

inline bool pp_is_param(unsigned c)
{
    return c >= PP_PARAM && c <= PP_PARAM_LAST;
}
inline bool pp_is_marker(unsigned c)
{
    return c >= PP_MARKER_FIRST && c <= PP_MARKER_LAST;
}

// Character classes; they double as the operator codes of the #if evaluator.
constexpr int CC_OTHER = 0;
constexpr int CC_DIGIT = 1;
constexpr int CC_LETTER = 2;
constexpr int CC_QUOTE = 65;
constexpr int CC_DOT = 66;
constexpr int CC_WHITE = 67;
constexpr int CC_BACKSLASH = 68;
constexpr int CC_END = 69;
int char_class(unsigned c);
// White space for the scanners: class 67 (which holds PP_PASTE) and PP_ENDEXP.
inline bool pp_is_white(unsigned c)
{
    return char_class(c) == CC_WHITE || c == PP_ENDEXP;
}

// Buffer sizes in units.
constexpr uint32_t PP_FILE_BUFSIZE = 10240;    // one source line
constexpr uint32_t PP_LINEBUF_SIZE = 32768;    // the shared line buffer
constexpr uint32_t PP_NAME_MAX = 255;          // longest significant length
constexpr unsigned PP_FILES_MAX = 256;         // files open at once, the main file included

// One entry of the input stack.
struct pp_input_t {
    uint32_t i_linepos;     // read position in the line (file inputs)
    uint32_t i_textpos;     // read position in the text (text inputs)
    uint32_t i_line;        // line counter saved while an input above is read
    FILE *i_stream;         // null for text inputs
    pp_input_t *i_below;
    osd_wchar_t *i_name;    // path of a file, name of an expanded macro, else empty
    pp_macro_t *i_macro;    // expansions: the macro expanded
    osd_wchar_t **i_args;   // expansions: saved argument texts, or null
    osd_wchar_t *i_linename;  // set by #line
    int32_t i_release;      // pending depth release
    int32_t i_usedup;       // text inputs: the end marker was returned
    uint32_t i_capacity;
    pp_macro_t *i_argof;    // arguments: the macro whose argument this is
    osd_wchar_t *i_buf;
    int32_t i_nparams;      // expansions: parameter slots of i_args
};

// Reader state.
extern pp_input_t *pp_top;   // innermost input
extern pp_input_t *pp_first; // the main file's entry
extern uint32_t pp_line;     // line counter of the innermost input
extern int pp_string;        // return raw units (literals, include names, comments)
extern int pp_lookahead;     // leave parameter units unopened
extern int pp_keep_comments; // -C
extern int pp_need_marker;   // a line marker must precede the next output line
extern int pp_in_asm;        // inside #asm ... #endasm
extern int pp_dep_mode;      // dependency output only: no text at all
extern int pp_line_shown;    // the message display showed the current line
extern int pp_show_headers;  // -H
extern FILE *pp_output;      // where text goes; null for standard output

// The name buffer: the last identifier read, cut to the significant length.
extern osd_wchar_t pp_name[PP_NAME_MAX + 1];
extern unsigned pp_idlen;

// The shared line buffer for directive texts and macro bodies.
extern osd_wchar_t pp_linebuf[PP_LINEBUF_SIZE];
extern uint32_t pp_linepos;
void line_put(osd_wchar_t c);

typedef void (*pp_put_fn)(osd_wchar_t c);

// Reading.
osd_wchar_t get_char();
void unget();
osd_wchar_t skip_ws();
void skip_line();
osd_wchar_t get_nonmarker();
void scan_id(osd_wchar_t c);
int copy_literal(osd_wchar_t quote, pp_put_fn put);
void scan_number(osd_wchar_t c, pp_put_fn put);
// Reads and drops the rest of the line and pushes its newline back.
void drop_line();

// Inputs.
// Opens a source for reading (null with errno set when it cannot be read);
// tests put their own opener in place.
typedef FILE *(*pp_open_fn)(const char *path);
extern pp_open_fn pp_open_source;
pp_input_t *push_input(uint32_t capacity, const osd_wchar_t *name);
pp_input_t *push_text(const osd_wchar_t *text);
bool open_file_input(const char *path);
void push_main_input(FILE *stream, const char *name);
// The innermost file input, or null.
pp_input_t *pp_file_input();
// Appends "#include <name>" to the text read before the main file.
void add_preinclude(const char *name);
// Frees an input entry that is off the stack (the main file's at the end).
void free_input(pp_input_t *in);

// Output.
void put_text_char(osd_wchar_t c);
void put_wstr(const osd_wchar_t *s, FILE *f);
void emit_line_marker();
void sync_output_lines(uint32_t n);
void force_line_marker();

// 16-bit string helpers.
osd_wchar_t *wstr_from_bytes(const char *s);
// Widens into exactly n units, the rest zero.
void wstr_from_bytes_n(osd_wchar_t *dst, const char *s, size_t n);
// Low bytes, marker units dropped; the buffer form cuts at size - 1.
char *bytes_from_wstr(char *dst, const osd_wchar_t *s, size_t size);
char *bytes_from_wstr_dup(const osd_wchar_t *s);
// The same text interned: message arguments, which must not be lost when a
// fatal message ends the run.
const char *wstr_text(const osd_wchar_t *s);
uint32_t wstr_atou(const osd_wchar_t *s, const osd_wchar_t **end);
const osd_wchar_t *wstr_chr(const osd_wchar_t *s, osd_wchar_t c);
const osd_wchar_t *wstr_rchr(const osd_wchar_t *s, osd_wchar_t c);
int wstr_cmp_bytes(const osd_wchar_t *w, const char *b);

// Drops every input and all reader state, for tests.
void ppread_reset();
