// Debug trace facility: the "--qvdebug=" option, the trace file with its
// ENTER/EXIT lines and hexdumps, internal consistency checks, the package
// zip, and running named child programs under a debugger.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>

struct vec_t;

// The flag word; 0 means tracing is off.
typedef unsigned qvdebug_flags_t;
constexpr qvdebug_flags_t QVDEBUG_TRACE = 1; // "default", "on"
constexpr qvdebug_flags_t QVDEBUG_SDB = 2;
constexpr qvdebug_flags_t QVDEBUG_DWARF = 4;
constexpr qvdebug_flags_t QVDEBUG_ALERTS = 8; // message lines echoed to the trace
constexpr qvdebug_flags_t QVDEBUG_ADT = 16;   // container tracking

enum qvdebug_assert_level_t { DBA_IGNORE = 0, DBA_FATAL = 1, DBA_ERROR = 2, DBA_WARNING = 3 };

// Who builds an option for a child (db_make_option).
enum qvdebug_caller_t { DBC_QV8CC = 0, DBC_QV8 = 1, DBC_DRIVER = 2 };

// One item of the option: flags it sets, name, handler of the text after its
// first ':' (null without one), and the generator of its text for a child
// (null when the item is not passed on).
struct qvdebug_option_t {
    qvdebug_flags_t dbo_flags;
    const char *dbo_name;
    void (*dbo_handler)(const char *arg);
    char *(*dbo_optGenerator)(const qvdebug_option_t *opt, qvdebug_caller_t caller, const char *callee);
};

// Option parsing (once per process) and the option text for a child:
// "--qvdebug=" and the generated items, a cached string, or null.
void db_parse_options(const char *option);
const char *db_make_option(qvdebug_caller_t caller, const char *callee);

qvdebug_flags_t db_get_flags();
// Asked at every check, in the tree walks among them: read in line.
extern qvdebug_assert_level_t db_assertLevel;
inline qvdebug_assert_level_t db_get_assert_level()
{
    return db_assertLevel;
}

// Trace output; nothing happens while no trace file is open. tracef writes
// one line per line of the format, with the "file:line" prefix and indent.
void tracef(const char *src, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
void trace(const char *src, int line, const char *text);
void db_enter(const char *src, int line, const char *func, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void db_exit(const char *src, int line, const char *func, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void db_hexdump(const char *name, const void *addr, size_t size, unsigned width, bool ascii, const char *src,
                int line);
// One line without prefix.
void db_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void db_vprintf(const char *format, va_list args);
void db_puts(const char *text);
void db_print_args(const vec_t *args);
void db_print_argv(int argc, const char *const *argv);
// A finished message line (its newline optional).
void db_alert_echo(const char *line);
// Issues message number through alert_func (valert and its like) with the
// source position recorded, so that the echo in the trace carries it.
int db_alert(int (*alert_func)(unsigned, va_list), const char *src, int line, unsigned number, ...);
void db_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));

#define TRACEF(...) tracef(__FILE__, __LINE__, __VA_ARGS__)
#define DB_ENTER(...) db_enter(__FILE__, __LINE__, __func__, __VA_ARGS__)
#define DB_EXIT(...) db_exit(__FILE__, __LINE__, __func__, __VA_ARGS__)

// Indentation: the indent in blanks is level x step.
void db_set_indent_level(unsigned n);
void db_indent();
void db_unindent();
unsigned db_get_indent_level();
void db_set_indent_step(unsigned n);
unsigned db_get_indent_step();
unsigned db_get_indent();
unsigned db_get_trace_width();
void db_set_trace_width(unsigned n);

// Reports a failed consistency check as message 1503, 1502 or 1501 by the
// assertion level; nothing at level 0. Checks evaluate their condition only
// when the level is not 0.
void db_assert(const char *expression, const char *file, int line);
#define DB_ASSERT(cond) \
    do { \
        if (db_get_assert_level() && !(cond)) \
            db_assert(#cond, __FILE__, __LINE__); \
    } while (0)

// The package zip; problems are warnings only.
void db_zip_add(const char *file, const char *comment);
void db_zip_add_file(const char *file);

void db_set_app(const char *name);
// The program's tool name, which names the default trace file.
void db_set_tool(const char *name);
const char *db_get_out_path();

// End of run: the trace file into the package zip, the container lists.
void db_at_exit();

// Runs options[0] with options[1..] as its arguments, under the debugger
// when forced or when the program is named by the "debug" item.
int db_spawn(const char *app, vec_t *options, int force);

// Set by the debugger's command script in a debugged program.
extern "C" int gInDebugger;

// Test hooks: a stream (not owned) that takes the place of the trace file
// (null: none); the debugger to look for; back to the state before any option.
void db_set_trace_stream(FILE *f);
void db_set_debugger(const char *path);
void db_reset();
