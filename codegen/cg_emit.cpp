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

// Room for n more characters; the buffer grows in steps of 256.
void reserve(size_t n)
{
    if (fill + n <= capacity)
        return;
    size_t size = capacity;
    while (fill + n > size)
        size += 256;
    char *bigger = static_cast<char *>(alloc_zeroed(size));
    if (line)
        memcpy(bigger, line, fill);
    free(line);
    line = bigger;
    capacity = static_cast<uint32_t>(size);
}

void append(int c)
{
    reserve(1);
    if (c == '\r') {
        line[fill++] = '\n';
        return;
    }
    line[fill++] = static_cast<char>(c);
    if (c == '\n')
        endLine();
}

// Characters up to the first line end (none left out), at once.
size_t appendRun(const char *text, size_t n)
{
    size_t k = 0;
    while (k < n && text[k] != '\n' && text[k] != '\r')
        k++;
    if (k) {
        reserve(k);
        memcpy(line + fill, text, k);
        fill += static_cast<uint32_t>(k);
    }
    return k;
}

// The text as character after character through append.
void appendText(const char *text, size_t n)
{
    for (size_t i = 0; i < n && !suppress_output;) {
        i += appendRun(text + i, n - i);
        if (i < n)
            append(static_cast<unsigned char>(text[i++]));
    }
}

// The conversions a plain format may hold: %d %i %u %c %s %% with no
// flags, width or precision, the integers also with l or ll.
bool isPlainFormat(const char *f)
{
    for (; (f = strchr(f, '%')); f++) {
        f++;
        if (*f == '%' || *f == 'c' || *f == 's')
            continue;
        if (*f == 'l')
            f += f[1] == 'l' ? 2 : 1;
        if (*f != 'd' && *f != 'i' && *f != 'u')
            return false;
    }
    return true;
}

// Where a plain format's text goes: cut to the area as vsnprintf cuts it,
// the full length counted.
struct Sink {
    char *out;
    size_t size, n;
    void put(char c)
    {
        if (n + 1 < size)
            out[n] = c;
        n++;
    }
    void puts(const char *s)
    {
        while (*s)
            put(*s++);
    }
    void number(unsigned long long v, bool negative)
    {
        char digits[24];
        int k = 0;
        do
            digits[k++] = static_cast<char>('0' + v % 10);
        while (v /= 10);
        if (negative)
            put('-');
        while (k)
            put(digits[--k]);
    }
    void sign(long long v)
    {
        number(v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), v < 0);
    }
};

int plainFormat(char *out, size_t size, const char *f, va_list args)
{
    Sink s{out, size, 0};
    for (; *f; f++) {
        if (*f != '%') {
            s.put(*f);
            continue;
        }
        f++;
        int longs = 0;
        while (*f == 'l')
            f++, longs++;
        switch (*f) {
        case '%':
            s.put('%');
            break;
        case 'c':
            s.put(static_cast<char>(va_arg(args, int)));
            break;
        case 's': {
            const char *t = va_arg(args, const char *);
            s.puts(t ? t : "(null)");
            break;
        }
        case 'u':
            s.number(longs == 2   ? va_arg(args, unsigned long long)
                     : longs == 1 ? va_arg(args, unsigned long)
                                  : va_arg(args, unsigned),
                     false);
            break;
        default: // d, i
            s.sign(longs == 2 ? va_arg(args, long long) : longs == 1 ? va_arg(args, long) : va_arg(args, int));
            break;
        }
    }
    if (size)
        out[s.n < size ? s.n : size - 1] = 0;
    return static_cast<int>(s.n);
}

} // namespace

int emit_vformat(char *out, size_t size, const char *format, va_list args)
{
    // The expander's numbers and names, without the library's general
    // formatter.
    if (isPlainFormat(format))
        return plainFormat(out, size, format, args);
    return vsnprintf(out, size, format, args);
}

namespace {

// Formats into the area, or into a heap block for a longer text (so that
// no line loses its end); answers the length, -1 on a format error.
int format(char (&area)[4096], char **big, const char *fmt, va_list args)
{
    va_list again;
    va_copy(again, args);
    const int n = emit_vformat(area, sizeof area, fmt, args);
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
        appendText(text, static_cast<size_t>(n));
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

void emitText(const char *text, size_t n)
{
    if (suppress_output)
        return;
    if (direct) {
        for (size_t i = 0; i < n; i++)
            emitChar(text[i]);
        return;
    }
    appendText(text, n);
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
