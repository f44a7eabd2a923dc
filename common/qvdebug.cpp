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
