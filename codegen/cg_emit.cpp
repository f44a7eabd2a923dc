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
bool direct; // emit writes straight to the writer

void writeOut(const char *text, size_t n)
{
    if (writer)
        writer(text, n);
    else
        fwrite(text, 1, n, stdout);
}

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
    writeOut(line, fill);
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

namespace {

// Formats into the area, or into a heap block for a longer text (so that
// no line loses its end); answers the length, -1 on a format error.
int format(char (&area)[4096], char **big, const char *fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(area, sizeof area, fmt, args);
    if (n >= 0 && static_cast<size_t>(n) >= sizeof area) {
        *big = static_cast<char *>(alloc_zeroed(static_cast<size_t>(n) + 1));
        vsnprintf(*big, static_cast<size_t>(n) + 1, fmt, again);
    }
    va_end(again);
    return n;
}

void vemit(bool straight, const char *fmt, va_list args)
{
    if (suppress_output)
        return;
    char area[4096];
    char *big = nullptr;
    const char *text = nullptr;
    if (fmt[0] == '%' && fmt[1] == 's' && !fmt[2]) {
        // A name or a mnemonic, the expander's most common text, goes
        // without a format pass or a copy: unless it holds a line end,
        // whose psect writer might reuse the buffer the text is in.
        va_list again;
        va_copy(again, args);
        text = va_arg(again, const char *);
        va_end(again);
        if (text && strchr(text, '\n'))
            text = nullptr;
    }
    int n;
    if (text) {
        n = static_cast<int>(strlen(text));
    } else {
        n = format(area, &big, fmt, args);
        text = big ? big : area;
    }
    if (n < 0)
        return;
    if (straight || direct) {
        writeOut(text, static_cast<size_t>(n));
    } else {
        for (int i = 0; i < n && !suppress_output; i++)
            append(static_cast<unsigned char>(text[i]));
    }
    free(big);
}

} // namespace

void emit(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vemit(false, format, args);
    va_end(args);
}

void emitDirect(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vemit(true, format, args);
    va_end(args);
}

bool emit_setDirect(bool on)
{
    const bool before = direct;
    direct = on;
    return before;
}

void emitChar(int c)
{
    if (suppress_output)
        return;
    if (direct) {
        const char ch = static_cast<char>(c == '\r' ? '\n' : c);
        writeOut(&ch, 1);
        return;
    }
    append(c);
}

void emitEndLine()
{
    emitChar('\n');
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
    direct = false;
}
