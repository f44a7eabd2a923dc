#include "qvdebug.h"

namespace {
FILE *trace_stream;
}

void db_set_trace_stream(FILE *f)
{
    trace_stream = f;
}

void db_vprintf(const char *format, va_list args)
{
    if (!trace_stream)
        return;
    vfprintf(trace_stream, format, args);
    fputc('\n', trace_stream);
}

void db_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    db_vprintf(format, ap);
    va_end(ap);
}

void db_puts(const char *text)
{
    db_printf("%s", text);
}

int db_get_assert_level()
{
    return 0;
}

void db_assert(const char *, const char *, int)
{
}

void tracef(const char *src, int line, const char *format, ...)
{
    if (!trace_stream)
        return;
    va_list ap;
    va_start(ap, format);
    fprintf(trace_stream, "%s:%d> ", src, line);
    vfprintf(trace_stream, format, ap);
    fputc('\n', trace_stream);
    va_end(ap);
}

void db_enter(const char *src, int line, const char *func, const char *format, ...)
{
    if (!trace_stream)
        return;
    va_list ap;
    va_start(ap, format);
    fprintf(trace_stream, "%s:%d> ENTER %s(", src, line, func);
    if (format)
        vfprintf(trace_stream, format, ap);
    fputs(")\n", trace_stream);
    va_end(ap);
}

void db_exit(const char *src, int line, const char *func, const char *format, ...)
{
    if (!trace_stream)
        return;
    va_list ap;
    va_start(ap, format);
    fprintf(trace_stream, "%s:%d> EXIT %s()", src, line, func);
    if (format) {
        fputs(" -> ", trace_stream);
        vfprintf(trace_stream, format, ap);
    }
    fputc('\n', trace_stream);
    va_end(ap);
}

void db_hexdump(const char *name, const void *addr, size_t size, unsigned width, bool, const char *src, int line)
{
    if (!trace_stream)
        return;
    fprintf(trace_stream, "%s:%d> Hexdump: %s (%p)", src, line, name, addr);
    const auto *p = static_cast<const unsigned char *>(addr);
    for (size_t i = 0; i < size; i++)
        fprintf(trace_stream, i % (width ? width : 16) ? " %02X" : "\n %02X", p[i]);
    fputc('\n', trace_stream);
}
