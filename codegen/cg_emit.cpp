#include "cg_emit.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "cg_target.h"

namespace {

char *line;
uint32_t capacity;
uint32_t fill;
emit_writer_fn writer;
emit_psect_fn psectCheck;
bool ending; // the psect writer is at work for the line being ended

void endLine()
{
    if (suppress_output)
        return;
    if (!ending) {
        ending = true;
        (psectCheck ? psectCheck : emitPsectDirective)(false);
        ending = false;
    }
    // The psect writer may append to the buffer: what it added leaves too.
    if (writer)
        writer(line, fill);
    else
        fwrite(line, 1, fill, stdout);
    fill = 0;
}

void append(int c)
{
    if (fill == capacity) {
        char *bigger = static_cast<char *>(alloc_zeroed(static_cast<size_t>(capacity) + 256));
        if (line)
            memcpy(bigger, line, fill);
        free(line);
        line = bigger;
        capacity += 256;
    }
    if (c == '\r') {
        line[fill++] = '\n';
        return;
    }
    line[fill++] = static_cast<char>(c);
    if (c == '\n')
        endLine();
}

} // namespace

void emit(const char *format, ...)
{
    if (suppress_output)
        return;
    char area[4096];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(area, sizeof area, format, args);
    va_end(args);
    if (n < 0)
        return;
    const char *text = area;
    char *big = nullptr;
    // A longer text is formatted again, whole, so that no line loses its end.
    if (static_cast<size_t>(n) >= sizeof area) {
        big = static_cast<char *>(alloc_zeroed(static_cast<size_t>(n) + 1));
        va_start(args, format);
        vsnprintf(big, static_cast<size_t>(n) + 1, format, args);
        va_end(args);
        text = big;
    }
    for (int i = 0; i < n && !suppress_output; i++)
        append(static_cast<unsigned char>(text[i]));
    free(big);
}

void emitChar(int c)
{
    if (!suppress_output)
        append(c);
}

void emitEndLine()
{
    if (!suppress_output)
        append('\n');
}

const char *emit_buffer()
{
    return line;
}

uint32_t emit_fill()
{
    return fill;
}

uint32_t emit_capacity()
{
    return capacity;
}

void emit_setWriter(emit_writer_fn fn)
{
    writer = fn;
}

void emit_psectSwitch(bool force)
{
    (psectCheck ? psectCheck : emitPsectDirective)(force);
}

void emit_setPsectCheck(emit_psect_fn fn)
{
    psectCheck = fn;
}

void emit_reset()
{
    free(line);
    line = nullptr;
    capacity = 0;
    fill = 0;
    writer = nullptr;
    psectCheck = nullptr;
    ending = false;
}
