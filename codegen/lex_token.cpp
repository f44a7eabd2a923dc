// The p1 token reader: characters from a file, a library member (maybe
// scrambled) or a text in memory; tokens, the pushed-back token, source
// position markers, name escapes and the few raw-line reads.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "lex.h"
#include "libformat.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"

namespace {

// The reader is single-threaded: no stream lock per character.
inline int readByte(FILE *f)
{
#ifdef _WIN32
    return _getc_nolock(f);
#else
    return getc_unlocked(f);
#endif
}

// One character, or -1 at the end of the input. Carriage returns are
// dropped (they still count against a member's length).
int nextChar(lex_input_t *in)
{
    // A whole file or a text in memory, nearly every input: nothing to
    // count and nothing to unscramble per character.
    if (in->remaining == LEX_UNLIMITED && !in->scrambled) {
        if (in->stream) {
            for (;;) {
                const int c = readByte(in->stream);
                if (c == EOF)
                    return -1;
                if (c != '\r')
                    return c;
            }
        }
        if (!in->text)
            return -1;
        for (;;) {
            const unsigned char c = static_cast<unsigned char>(*in->text);
            // The pointer stays on the NUL, so further calls keep giving -1 instead of running
            // past the text.
            if (!c)
                return -1;
            in->text++;
            if (c != '\r')
                return c;
        }
    }
    for (;;) {
        // The end of a member, even though the stream holds more bytes after it; the test comes
        // first so that no byte beyond the member is consumed.
        if (in->remaining == 0)
            return -1;
        int c;
        if (in->stream) {
            c = readByte(in->stream);
            if (c == EOF)
                return -1;
            if (in->remaining != LEX_UNLIMITED)
                in->remaining--;
            if (in->scrambled) {
                // The key depends on the byte's position, so the count moves for each scrambled
                // byte read, dropped carriage returns included. One byte missed here would garble
                // the rest of the member.
                const uint32_t k = LIB_SCRAMBLE_START + in->scramblecount++;
                c = (c ^ static_cast<int>(k & 0xff) ^ lib_scrambleTable()[k % 32]) & 0xff;
            }
        } else {
            if (!in->text || *in->text == '\0')
                return -1;
            c = static_cast<unsigned char>(*in->text++);
            if (in->remaining != LEX_UNLIMITED)
                in->remaining--;
        }
        if (c != '\r')
            return c;
    }
}

// The C white-space set, without a locale lookup per character.
bool isSpace(int c)
{
    // The range covers tab, newline, vertical tab, form feed and carriage return. The end value -1
    // is outside it, so loops that skip blanks stop at the end of input.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads one raw token into the buffer; blanks end it unless blanksInside.
// Gives the length, -1 at the end of input; *ender is what ended it.
int readRaw(lex_input_t *in, bool blanksInside, int *ender)
{
    int c = nextChar(in);
    // Only spaces and tabs are skipped here: passing a newline would take the next line's text for
    // the rest of this one.
    if (blanksInside) {
        while (c == ' ' || c == '\t')
            c = nextChar(in);
    } else {
        while (isSpace(c))
            c = nextChar(in);
    }
    if (c < 0 || (blanksInside && isSpace(c))) {
        *ender = c;
        lex_state.token[0] = '\0';
        return c < 0 ? -1 : 0;
    }
    uint32_t n = 0;
    for (;;) {
        // With blanksInside a space belongs to the token but a tab still ends it: "my file.c"
        // comes back whole, while "a b", a tab and "c" give "a b".
        if (c < 0 || (isSpace(c) && !(blanksInside && c == ' '))) {
            *ender = c;
            break;
        }
        if (n == LEX_TOKEN_MAX) {
            // The 511th character goes; what follows starts the next token.
            *ender = c;
            break;
        }
        lex_state.token[n++] = static_cast<char>(c);
        c = nextChar(in);
    }
    lex_state.token[n] = '\0';
    return static_cast<int>(n);
}

std::string joinPath(const char *dir, const char *name)
{
    // Either slash counts as a separator already there. An empty directory gets none, or the name
    // would turn into one at the root.
    std::string s = dir;
    if (!s.empty() && s.back() != '/' && s.back() != '\\')
        s += '/';
    return s + name;
}

bool isAbsolute(const char *name)
{
    // A drive letter and colon are enough, so "c:x.h" counts as absolute too; a single leading
    // backslash does not.
    if (name[0] && name[1] == ':' && isalpha(static_cast<unsigned char>(name[0])))
        return true;
    return (name[0] == '\\' && name[1] == '\\') || name[0] == '/';
}

// out is written only on success, so callers can try several directories with the same string.
bool existsIn(int kind, const char *name, std::string *out)
{
    const char *dir = reg_instdir(kind);
    if (!dir)
        return false;
    std::string p = joinPath(dir, name);
    if (!osd_exists(p.c_str()))
        return false;
    *out = p;
    return true;
}

bool existsInCwd(const char *name, std::string *out)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    std::string p = joinPath(cwd, name);
    if (!osd_exists(p.c_str()))
        return false;
    *out = p;
    return true;
}

bool endsInH(const char *name)
{
    const size_t n = strlen(name);
    return n >= 2 && name[n - 2] == '.' && (name[n - 1] == 'h' || name[n - 1] == 'H');
}

const char *baseName(const char *name)
{
    const char *b = name;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\')
            b = p + 1;
    return b;
}

// The source file a position marker names.
std::string resolveFile(const char *name, bool fromBase)
{
    std::string found;
    if (fromBase) {
        if (!isAbsolute(name) && existsIn(REG_BASE, name, &found))
            return found;
        return name;
    }
    // The order decides which of several files of one name is taken: the name as it stands, the
    // current directory, then the sources directory. If nothing is found the name goes back
    // unchanged, so a marker still sets a file.
    if (osd_exists(name))
        return name;
    if (existsInCwd(name, &found) || existsIn(REG_SOURCES, name, &found))
        return found;
    if (!endsInH(name))
        return name;
    // For headers the directories in the name are dropped and the bare name is looked up:
    // "old/inc/x.h" is tried as "x.h".
    const char *base = baseName(name);
    if (existsInCwd(base, &found) || existsIn(REG_CLIB_INCLUDE, base, &found) || existsIn(REG_INCLUDE, base, &found))
        return found;
    return name;
}

// A token that starts with a double quote: the line, and maybe a file.
void readMarker(lex_input_t *in, int ender)
{
    const char *p = lex_state.token + 1;
    const bool fromBase = *p == '"';
    if (fromBase)
        p++;
    uint64_t line = 0;
    while (*p >= '0' && *p <= '9')
        line = line * 10 + static_cast<uint64_t>(*p++ - '0');
    lex_state.curline = static_cast<uint32_t>(line);
    // The marker ended with its line, so it names no file and the current one stays. Reading on
    // would take the next line for a name.
    if (ender < 0 || ender == '\n')
        return;
    int nameEnder;
    if (readRaw(in, true, &nameEnder) <= 0)
        return;
    std::string file = resolveFile(lex_state.token, fromBase);
    lexSetFile(file.c_str());
}

} // namespace

const char *lexGetToken(lex_input_t *in)
{
    if (lex_state.pushedback) {
        const char *t = lex_state.pushedback;
        lex_state.pushedback = nullptr;
        return t;
    }
    for (;;) {
        int ender;
        // The text returned below lies in the shared token buffer and lasts only until the next
        // read.
        if (readRaw(in, false, &ender) < 0)
            return LEX_EOF;
        if (lex_state.token[0] != '"')
            return lex_state.token;
        readMarker(in, ender);
    }
}

void lexPushBack(const char *token)
{
    // There is one slot: a pushed-back token must be fetched before another is pushed.
    DB_ASSERT(lex_state.pushedback == NULL);
    // The end marker is recognised by its address, so it is stored as it is and not as new text.
    if (token == LEX_EOF) {
        lex_state.pushedback = LEX_EOF;
        return;
    }
    lex_state.pushedback = strcache_dup(token);
}

const char *lexConvertName(const char *text)
{
    if (text == LEX_EOF || !text)
        return text;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    bool high = false;
    for (const unsigned char *q = p; *q; q++)
        high |= *q > 127;
    if (!high)
        return strcache_dup(text);
    std::string out;
    char hex[8];
    while (*p) {
        if (*p <= 127) {
            out += static_cast<char>(*p++);
            continue;
        }
        // High bytes go in pairs where they can: C3 A9 becomes _0uC3A9, and E2 82 AC becomes
        // _0uE282_0uAC. At the last byte p[1] is the terminating NUL, so the pair test stays
        // inside the text. The longer form fills hex exactly, seven characters and the NUL.
        if (p[1] > 127) {
            snprintf(hex, sizeof hex, "_0u%02X%02X", p[0], p[1]);
            p += 2;
        } else {
            snprintf(hex, sizeof hex, "_0u%02X", p[0]);
            p++;
        }
        out += hex;
    }
    return strcache_dup(out.c_str());
}

const char *lexGetName(lex_input_t *in)
{
    return lexConvertName(lexGetToken(in));
}

void lexExpectChar(lex_input_t *in, int c)
{
    // Reads characters straight from the input; a pushed-back token is not looked at and stays in
    // its slot.
    int got = nextChar(in);
    while (isSpace(got))
        got = nextChar(in);
    if (got < 0) {
        // Passing 255 makes the end of input acceptable.
        if (c != 255)
            alert(714);
        return;
    }
    if (got != c)
        alert(714);
}

char *lexReadLine(lex_input_t *in)
{
    // The caller owns the buffer and releases it with free. The newline is consumed but not
    // stored, so an empty line and the end of input both give an empty string.
    size_t cap = 200, n = 0;
    char *buf = static_cast<char *>(alloc_zeroed(cap));
    for (;;) {
        const int c = nextChar(in);
        if (c < 0 || c == '\n')
            break;
        // One byte is held back for the NUL: the first 200 bytes take 199 characters before the
        // buffer grows to 400.
        if (n + 1 >= cap) {
            char *bigger = static_cast<char *>(alloc_zeroed(cap + 200));
            memcpy(bigger, buf, n);
            free(buf);
            buf = bigger;
            cap += 200;
        }
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    return buf;
}

int lexReadLineBounded(lex_input_t *in, char *buffer, uint32_t size)
{
    if (size == 0)
        return 0;
    uint32_t n = 0;
    // With size 4, "ab" and a newline are stored whole and give 3; "abc" and a newline store
    // "abc", give -1 and leave the newline unread. The end of input before a newline gives -1 too,
    // with what was read in the buffer.
    while (n + 1 < size) {
        const int c = nextChar(in);
        if (c < 0)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            buffer[n] = '\0';
            return static_cast<int>(n);
        }
    }
    buffer[n] = '\0';
    return -1;
}
