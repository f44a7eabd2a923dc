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

// Back to the state before the first message, for tests.
void alert_reset();

// Supplied by every program: its clean-up, then the end of the process with
// the status. Fatal messages and the error limit end the program here.
[[noreturn]] void cleanup(int status);
// Supplied by every program: its name in messages ("%a"), e.g. "linker".
const char *osd_tool_name();
