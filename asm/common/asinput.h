// The assembler's input: the stack of source files, included files, macro
// bodies and inserted argument texts; the line reader with its counters
// and line annotations; and the character reader that the lexer pulls from.
// All command-line files are read one after the other as one stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr uint32_t SRC_FILE = 0;
constexpr uint32_t SRC_MACRO = 1;  // a macro or repetition body
constexpr uint32_t SRC_INSERT = 2; // an argument, LOCAL name or repetition value

// The byte in a macro body that names an argument by the byte after it.
constexpr int SRC_ARG_ESCAPE = 0x7F;
// INCLUDE files open at once below a command-line file, at most.
constexpr unsigned SRC_MAX_INCLUDE_DEPTH = 32;

// The command-line inputs, in order; reading opens the first at the first
// read and the next when one ends.
void src_add_input(const char *name);

bool src_open(const char *name);
// Pushes an open stream read as the file name; the input closes it.
void src_open_stream(FILE *fp, const char *name);
// The next character (consumed); 0 at the end of a line, -1 at the end of
// all input. src_peek does not consume and reads no new line; at the end
// of an inserted text it looks into the line the text was inserted into.
int src_getc();
int src_peek();
// The characters of the current line from the read position on that
// src_getc would give one by one, or none: they end at the line's end or
// at an argument escape. line_end, when given, tells whether src_peek
// gives 0 after them (the end of a line that is not an inserted text).
// src_advance consumes n of them.
const char *src_span(size_t *n, bool *line_end = nullptr);
void src_advance(size_t n);
// Counts the changes of the read position and of the input stack other
// than src_advance: a span stays valid while it is unchanged.
extern uint64_t src_epoch;
void src_push_text(const char *text, bool macro_body);
void src_skip_line();
// Appends the rest of the current line from the read position, without
// its end, to out.
void src_rest_of_line(std::string &out);

// Counters and flags of the current line.
struct src_state_t {
    uint64_t file_line;    // line within the current file
    uint64_t cur_line;     // line for messages and nodes
    uint64_t c_line;       // C-source line
    const char *c_file;    // C-source file (interned)
    const char *cur_file;  // file for messages (interned)
    const char *level_file;
    uint16_t listing;      // lines are listed
    long line_offset;      // offset of the current line in its file
    bool line_volatile;    // ";volatile" or ";volsfr"
    bool line_volsfr;      // ";volsfr"
    bool line_cannotated;  // ";#"
    bool vflag;            // -V: the C-source line follows the current line
    bool expand_listing;   // "expand": macro expansions are listed
    bool list_all;         // -I: listing controls cannot switch listing off
};
extern src_state_t src;

// While a barrier is set, the end of the macro body at that depth (the
// 1-based frame number) reads as the end of all input instead of ending
// the expansion: a definition inside a body ends with the body. 0 clears.
void src_set_barrier(size_t depth);
// The depth of the innermost macro-body frame, 0 for none.
size_t src_macro_depth();

// The kind of the top frame, or -1 with an empty stack.
int src_frame_kind();
size_t src_depth();

// Hooks of the macro reader: the text of an argument escape's byte in the
// current macro body (null or empty for none), and the end of a macro body.
typedef const char *(*src_arg_fn)(int index);
typedef void (*src_body_end_fn)();
void src_set_macro_hooks(src_arg_fn arg, src_body_end_fn body_end);

// Closes every file and forgets the inputs, for tests.
void src_reset();
