// Debug trace facility. Minimal stand-in: trace lines go to the stream set
// with db_set_trace_stream (none by default); consistency checks are off.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>

void db_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void db_vprintf(const char *format, va_list args);
void db_puts(const char *text);
void db_set_trace_stream(FILE *f);

// Assertion level 0 (off) to 3; checks evaluate their condition only when on.
int db_get_assert_level();
void db_assert(const char *expression, const char *file, int line);
#define DB_ASSERT(cond) \
    do { \
        if (db_get_assert_level() && !(cond)) \
            db_assert(#cond, __FILE__, __LINE__); \
    } while (0)

// Trace lines at a source position, and the ENTER/EXIT lines of a function.
void tracef(const char *src, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));
void db_enter(const char *src, int line, const char *func, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void db_exit(const char *src, int line, const char *func, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
void db_hexdump(const char *name, const void *addr, size_t size, unsigned width, bool ascii, const char *src,
                int line);
