// Numbered messages: the built-in catalogue, issuing at the current source
// location, error and warning counting with the error limit, and the printer
// that lays every message out as one line on standard error (or through an
// output callback).
#pragma once
#include <cstdarg>
#include <cstdint>

#include "vector.h"

#define ALERT_PRINTF(f, a) __attribute__((format(printf, f, a)))

enum alert_kind_t : uint32_t {
    ALERT_FATAL = 1,
    ALERT_MESSAGE = 2,
    ALERT_ERROR = 3,
    ALERT_WARNING = 4,
    ALERT_SUPPRESSED = 5, // never in a catalogue: the result of an override
};

// A catalogue entry, and the resolved copy handed to the printer.
struct alert_msg_t {
    uint32_t kind;    // alert_kind_t
    uint32_t number;
    const char *text; // printf format, interned; "%m" is the system error text
    int32_t level;    // warnings only
};

// Where messages are reported. The counter and the two positions are read
// when a message is printed, so a reader registers its variables once.
struct alert_location_t {
    const char *file;              // null for none
    const uint32_t *line;          // the reader's line counter
    const char *const *line_start; // the reader's start of the current line
    const char *const *pos;        // the reader's position in that line
};

typedef void (*alert_hook_fn)();
// Receives each finished line, newline included.
typedef int (*alert_output_fn)(const char *line);
// Shows the current source line once (the preprocessor's display).
typedef void (*alert_show_line_fn)(const char *line_start, const char *file);

// The built-in catalogue and its version; it takes part in message-file
// comparisons under the name "<version>_en.msgs".
extern const char alert_builtin_catalogue[];
extern const long long alert_builtin_version;
const char *alert_builtin_name();

// Settings. Nothing needs calling first: the module sets itself up on the
// first message.
void alert_init();
unsigned set_maxerrors(unsigned n);
int set_warnlevel(int n);
void set_warnings_fail(int flag);
// 1 when an error was issued, or a warning while warnings count as failure.
int alert_has_errors();
void set_alert_hook(alert_hook_fn fn);
alert_hook_fn get_alert_hook();
void set_alert_output(alert_output_fn fn);
alert_output_fn get_alert_output();
void set_alert_location(const char *file, const uint32_t *line_ptr,
                        const char *const *line_start_ptr, const char *const *pos_ptr);
void push_alert_location();
void pop_alert_location();

// Tables.
const char *alert_msgfile();
int alert_valid_number(unsigned n);
int alert_is_warning(unsigned n);
int alert_is_message(unsigned n);
// Loads a catalogue file over the built-in one (the built-in name reads no
// file); null, and nothing changed, when the file cannot be opened.
vec_t *read_msg_file(const char *name);
// The kind, level and text number n is issued with.
alert_msg_t alert_lookup(unsigned n);

// Issuing: 1 when the message was printed, 0 when not.
int alert(unsigned n, ...);
int valert(unsigned n, va_list args);
// The file shown as "Non line specific message", no line number.
int alert_noline(unsigned n, ...);
int valert_noline(unsigned n, va_list args);
// Neither file, line nor column.
void alert_noloc(unsigned n, ...);
// At most once per number, line and file.
int alert_once(unsigned n, ...);
int valert_once(unsigned n, va_list args);
int alert_once_noline(unsigned n, ...);
int valert_once_noline(unsigned n, va_list args);
void alert_once_noloc(unsigned n, ...);
// A number with a kind string ("F", "E", "M" or a warning level) and a text
// given by the caller, bypassing the tables.
int alert_numbered_text(unsigned n, const char *kind, const char *format, ...) ALERT_PRINTF(3, 4);
// The same without a number.
int alert_text(const char *kind, const char *format, ...) ALERT_PRINTF(2, 3);
// Reports an internal error (message 5) and ends the program with the code.
[[noreturn]] void alert_fatal(int code);

// Layout of the printed line: the fixed layout, or the three templates.
void set_use_formats(unsigned flag);
void set_default_formats(const char *err, const char *warn, const char *msg);
void set_alert_formats(const char *err, const char *warn, const char *msg);
const char *get_err_format();
const char *get_warn_format();
const char *get_msg_format();
// With a display installed, the fixed layout shows errors and warnings with
// a position in the current line under that line, with a caret.
void set_alert_show_line(alert_show_line_fn fn);

// The printer. kind is an alert_kind_t or the first character of a
// caller-given kind string.
void alert_print(unsigned number, unsigned kind, const char *text, va_list args);
int alert_flush();
void alert_line_printf(const char *format, ...) ALERT_PRINTF(1, 2);
void alert_print_raw(const char *format, ...) ALERT_PRINTF(1, 2);
void alert_vprint_raw(const char *format, va_list args);
// Builds one line in pieces, starting with a tab; flush 1 writes it.
void alert_continue(int flush, const char *format, ...) ALERT_PRINTF(2, 3);

// ---- Message files and language ----
// A message file replaces catalogue texts: "<version>_<code>.msgs", or the
// legacy "<code>_msgs.txt" of version 0. Only a newer file than the loaded
// catalogue is taken; the first catalogue loaded keeps deciding the kinds.

// Language identifiers; LANG_NONE (none chosen) reads English files.
constexpr unsigned LANG_GERMAN = 7;
constexpr unsigned LANG_ENGLISH = 9;
constexpr unsigned LANG_FRENCH = 12;
constexpr unsigned LANG_NONE = 255;
// A language by two-letter code or by name, without case; LANG_NONE when
// nothing matches.
unsigned lang_from_name(const char *name);
const char *lang_code(unsigned id);
unsigned lang_default();
void lang_setup();
// The decimal digits at the start of the base name; 0 without any.
uint64_t getMsgFileVersion(const char *name);
// Appends the paths (string-cache strings) of the directory's message
// files of the language to list; how many were appended.
unsigned findMsgFiles(const char *dir, unsigned lang, vec_t *list);
// Sort order of message-file names (slots of const char *): the higher
// version first, at equal versions one inside the version directory, then
// the greater name.
int compareMsgFiles(const void *a, const void *b);
// The message file to use for the language (or the built-in name).
const char *msg_filename(unsigned lang);
// Loads name when it is newer than the loaded catalogue: true when loaded
// or not newer, false when the file is missing or cannot be read.
bool open_edf(const char *name);
// open_edf of the directory's newest English file; true when it has none,
// false when the directory is missing.
bool open_edf_dir(const char *dir);
// Loads the language's message file; ends the program when that fails.
void alert_set_language(unsigned lang);

// ---- Warning control ----
// How a number is issued, by the top map of the state stack.
enum alert_state_t : unsigned {
    ALERT_STATE_DEFAULT = 0,    // as catalogued
    ALERT_STATE_DISABLED = 1,   // messages and warnings suppressed
    ALERT_STATE_OFF = 2,        // everything but fatal messages suppressed
    ALERT_STATE_AS_WARNING = 3, // an error is a warning at the threshold level
    ALERT_STATE_AS_ERROR = 4,   // a warning is an error
    ALERT_STATE_OFF_LIST = 5,   // as 2, from a ":off" disable-list item
};
// Operations of alert_state_op beyond setting a state (0 to 5).
enum alert_state_op_t : unsigned {
    ALERT_OP_PUSH = 6,              // push a copy of the top map
    ALERT_OP_POP = 7,               // pop it, never the bottom map
    ALERT_OP_DISABLE_ALL = 8,       // messages and warnings get state 1
    ALERT_OP_OFF_ALL = 9,           // everything not fatal gets state 2
    ALERT_OP_CLEAR = 10,            // every number back to state 0
    ALERT_OP_DISABLE_MESSAGES = 11, // messages get state 1
};
void alert_state_op(unsigned n, unsigned op);
alert_state_t alert_get_state(unsigned n);
// "n,n:off,...": state 1, or 5 with ":off"; a leading "0" is operation 8.
void alert_disable_list(const char *text);

// -Werror / -Wno-error in any number of leading dashes and any case, alone,
// "=all" or "=<number>".
bool werr_isOption(const char *str);
// 1 when handled. With forwarding set (a driver passing the option on) a
// value that names no number is no failure: the program receiving it judges.
int werr_option(const char *str, int forwarding);
// Whether warning n is issued as an error.
bool werr_isError(unsigned n);
// The options (string-cache strings) that pass the same settings to a pass,
// and those recorded for the C99 front end.
vec_t *werr_forwardOptions();
vec_t *werr_options();

// Back to the state before the first message, for tests; also clears the
// warning control.
void alert_reset();

// Supplied by every program: its clean-up, then the end of the process with
// the status. Fatal messages and the error limit end the program here.
[[noreturn]] void cleanup(int status);
// The clean-up of a program with nothing of its own to clean: a failed flush
// of standard output turns status 0 into 1, then tracing ends and the process.
[[noreturn]] void alert_exit_checked(int status);
// Supplied by every program: its name in messages ("%a"), e.g. "linker".
const char *osd_tool_name();
