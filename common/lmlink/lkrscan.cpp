// The linker-script scanner. At every position each rule that applies in the
// current state is tried; the longest match wins, and at equal length the
// rule listed first.
#include "lkrscan.h"

#include <cctype>
#include <cstring>

#include "alert.h"
#include "stringcache.h"

// One counter serves all scanners and lkr_scan_begin resets it, so a script has to be finished
// before another is begun.
uint32_t lkr_lineno = 1;

namespace {

// The state picks which rules compete for the next characters. A line end returns to S_NORMAL, so
// a name, path or number has to stand on the same line as its keyword.
enum state_t {
    S_NORMAL,
    S_PATHS,   // after LIBPATH, FILES
    S_NAME,    // after NAME, ROM, RAM
    S_NUMBERS, // after START, END, FILL, SIZE
    S_REST,    // after ERROR, INCLUDE, LKRPATH
    S_MARKER,  // after "#": a line marker of the preprocessor
};
// Marks keywords that leave the scanner state as it is.
constexpr int UNCHANGED = -1;

struct keyword_t {
    const char *text;
    lkr_tok_t tok;
    uint32_t value;
    int next_state;
};

// The values of the LKR_KIND entries must equal the lkr_memr_t constants, because the parser casts
// them directly.
const keyword_t KEYWORDS[] = {
    {"LIBPATH", LKR_LIBPATH, 0, S_PATHS},
    {"FILES", LKR_FILES, 0, S_PATHS},
    {"DATABANK", LKR_KIND, 0, UNCHANGED},
    {"SHAREBANK", LKR_KIND, 1, UNCHANGED},
    {"ACCESSBANK", LKR_KIND, 2, UNCHANGED},
    {"CODEPAGE", LKR_KIND, 3, UNCHANGED},
    {"NAME", LKR_NAME, 0, S_NAME},
    {"START", LKR_START, 0, S_NUMBERS},
    {"END", LKR_END, 0, S_NUMBERS},
    {"FILL", LKR_FILL, 0, S_NUMBERS},
    {"PROTECTED", LKR_PROTECTED, 0, S_NORMAL},
    {"SECTION", LKR_SECTION, 0, UNCHANGED},
    {"ROM", LKR_ROM, 0, S_NAME},
    {"RAM", LKR_RAM, 0, S_NAME},
    {"STACK", LKR_STACK, 0, UNCHANGED},
    {"SIZE", LKR_SIZE, 0, S_NUMBERS},
    {"ERROR", LKR_ERROR, 0, S_REST},
    {"INCLUDE", LKR_INCLUDE, 0, S_REST},
    {"LKRPATH", LKR_LKRPATH, 0, S_REST},
};
constexpr int KEYWORD_COUNT = sizeof KEYWORDS / sizeof KEYWORDS[0];

// The rules after the keywords, in priority order.
enum rule_t {
    // Rule numbers below KEYWORD_COUNT are indexes into KEYWORDS, so the other rules start right
    // after them. The order matters for ties: the name STACK matches both the keyword and R_IDENT
    // at five characters, and the keyword wins.
    R_IDENT = KEYWORD_COUNT,
    R_DECIMAL,
    R_MARKER_LINE,
    R_HEX_0X,
    R_HEX_H,
    R_PATH,
    R_QUOTED_PATH,
    R_MARKER_FILE,
    R_REST,
    R_SEMI,
    R_EQ,
    R_MINUS,
    R_PLUS,
    R_STAR,
    R_COMMENT,
    R_SLASH,
    R_CRLF,
    R_LF,
    R_BLANK,
    R_HASH,
    R_OTHER,
    R_COUNT,
};

bool is_path_char(int c)
{
    // The test for zero is needed because strchr also finds the terminating null of its string.
    return isalnum(c) || (c && strchr("-./:\\_", c));
}

bool is_hex(int c)
{
    return isxdigit(c) != 0;
}

size_t span(const char *s, size_t n, bool (*ok)(int))
{
    size_t i = 0;
    // The cast keeps bytes above 127 from reaching the ctype functions as negative values, which
    // would be undefined.
    while (i < n && s[i] && ok(static_cast<unsigned char>(s[i])))
        i++;
    return i;
}

bool is_digit(int c)
{
    return isdigit(c) != 0;
}

bool is_ident_char(int c)
{
    return isalnum(c) || c == '_';
}

bool is_quoted_char(int c)
{
    return is_path_char(c) || c == ' ';
}

// Returns the length with both quotes, or 0 if the body is empty, holds another character or is
// not closed. For "c d.o" the body is 5 and the result 7. A line end is not a quoted character, so
// the text cannot run on to the next line.
size_t quoted(const char *s, size_t n)
{
    if (n < 3 || s[0] != '"')
        return 0;
    size_t body = span(s + 1, n - 1, is_quoted_char);
    return body && body + 1 < n && s[body + 1] == '"' ? body + 2 : 0;
}

// Characters up to the line end, which is "\r\n" or "\n".
size_t rest_of_line(const char *s, size_t n)
{
    size_t i = 0;
    // A "\r" without "\n" after it belongs to the line.
    while (i < n && s[i] != '\n' && !(s[i] == '\r' && i + 1 < n && s[i + 1] == '\n'))
        i++;
    return i;
}

bool applies(int rule, int state)
{
    // Keywords are shut out here because they would win a tie against R_REST and turn message text
    // into a token.
    if (rule < KEYWORD_COUNT)
        return state != S_REST;
    switch (rule) {
    case R_IDENT:
        return state == S_NAME;
    case R_DECIMAL:
    case R_HEX_0X:
    case R_HEX_H:
    case R_MINUS:
    case R_PLUS:
    case R_STAR:
    case R_SLASH:
        return state == S_NUMBERS;
    case R_MARKER_LINE:
    case R_MARKER_FILE:
        return state == S_MARKER;
    case R_PATH:
    case R_QUOTED_PATH:
        return state == S_PATHS;
    case R_REST:
        return state == S_REST;
    // Punctuation, comments, blanks, line ends, "#" and the catch-all take part in every state;
    // where they overlap with others, length and order decide.
    default:
        return true;
    }
}

// The length the rule matches at s (n characters left), 0 for none.
size_t match(int rule, const char *s, size_t n)
{
    if (rule < KEYWORD_COUNT) {
        size_t k = strlen(KEYWORDS[rule].text);
        // Case matters, and no word boundary is checked. Longer words are kept whole only where a
        // longer rule applies: NAMEx after "NAME=" is an identifier.
        return n >= k && !memcmp(s, KEYWORDS[rule].text, k) ? k : 0;
    }
    switch (rule) {
    case R_IDENT:
        return isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_' ? span(s, n, is_ident_char) : 0;
    case R_DECIMAL:
    case R_MARKER_LINE:
        return span(s, n, is_digit);
    case R_HEX_0X:
        if (n > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            size_t d = span(s + 2, n - 2, is_hex);
            return d ? d + 2 : 0;
        }
        return 0;
    case R_HEX_H: {
        size_t d = span(s, n, is_hex);
        // The suffix is what makes the number hexadecimal: on "10h" R_DECIMAL matches 2 characters
        // and this rule 3, so the value is 16. No digits are required, so "h" alone reads as 0.
        return d < n && (s[d] == 'h' || s[d] == 'H') ? d + 1 : 0;
    }
    case R_PATH:
        return span(s, n, is_path_char);
    case R_QUOTED_PATH:
    case R_MARKER_FILE:
        return quoted(s, n);
    case R_REST:
        return rest_of_line(s, n);
    case R_SEMI:
        return s[0] == ';';
    case R_EQ:
        return s[0] == '=';
    case R_MINUS:
        return s[0] == '-';
    case R_PLUS:
        return s[0] == '+';
    case R_STAR:
        return s[0] == '*';
    case R_COMMENT:
        // Two slashes are longer than the single one of R_SLASH, so a comment can follow a number.
        return n >= 2 && s[0] == '/' && s[1] == '/' ? rest_of_line(s, n) : 0;
    case R_SLASH:
        return s[0] == '/';
    case R_CRLF:
        return n >= 2 && s[0] == '\r' && s[1] == '\n' ? 2 : 0;
    case R_LF:
        return s[0] == '\n';
    case R_BLANK:
        return s[0] == ' ' || s[0] == '\t';
    case R_HASH:
        return s[0] == '#';
    default:
        return 1;
    }
}

// Digits of the base, wrapping as unsigned 32-bit arithmetic does.
uint32_t number(const char *s, size_t n, unsigned base)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++) {
        int c = static_cast<unsigned char>(s[i]);
        // Expects only valid digits, so callers cut off "0x" and "h" first. The decimal text
        // 4294967297 is one more than 32 bits hold twice over zero, and comes out as 1.
        v = v * base + static_cast<uint32_t>(isdigit(c) ? c - '0' : tolower(c) - 'a' + 10);
    }
    return v;
}

bool is_trimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Needed because R_REST starts directly after the keyword and so takes in the blanks before the
// text. Text made of blanks alone becomes an empty string, not null.
const char *trimmed(const char *s, size_t n)
{
    while (n && is_trimmed(s[0])) {
        s++;
        n--;
    }
    while (n && is_trimmed(s[n - 1]))
        n--;
    return strcache_ndup(s, n);
}

} // namespace

void lkr_scan_begin(lkr_scanner_t *sc, FILE *fp, const char *name)
{
    sc->buf.clear();
    char chunk[4096];
    // The whole stream is held in memory, so the rules can look ahead freely and a match never
    // breaks at a chunk border.
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, fp)) > 0;)
        sc->buf.append(chunk, n);
    sc->pos = 0;
    sc->state = S_NORMAL;
    lkr_lineno = 1;
    // Passes the address of the counter, so messages follow the scanner without further calls.
    set_alert_location(name, &lkr_lineno, nullptr, nullptr);
}

namespace {

// Skips blanks, comments, markers and line ends inside the loop and returns at the first real
// token. The line field is left 0 for lkr_scan_next to fill in.
lkr_token_t scan(lkr_scanner_t *sc)
{
    for (;;) {
        size_t left = sc->buf.size() - sc->pos;
        // The position stays at the end, so further calls give LKR_EOF again.
        if (!left)
            return {LKR_EOF, 0, nullptr, 0};
        const char *s = sc->buf.data() + sc->pos;
        int best = R_OTHER;
        size_t len = 0;
        for (int rule = 0; rule < R_COUNT; rule++) {
            if (!applies(rule, sc->state))
                continue;
            size_t l = match(rule, s, left);
            // Strictly longer, so the earlier rule keeps a tie. R_OTHER matches one character in
            // every state, hence len is at least 1 and the loop always moves on.
            if (l > len) {
                best = rule;
                len = l;
            }
        }
        sc->pos += len;
        if (best < KEYWORD_COUNT) {
            const keyword_t &k = KEYWORDS[best];
            if (k.next_state != UNCHANGED)
                sc->state = k.next_state;
            return {k.tok, k.value, nullptr, 0};
        }
        switch (best) {
        case R_IDENT:
            // A keyword announces a single name; a second word on the line is no longer read as an
            // identifier.
            sc->state = S_NORMAL;
            return {LKR_IDENT, 0, strcache_ndup(s, len), 0};
        case R_DECIMAL:
            return {LKR_NUMBER, number(s, len, 10), nullptr, 0};
        case R_MARKER_LINE:
            // The next line has this number.
            lkr_lineno = number(s, len, 10) - 1;
            break;
        case R_HEX_0X:
            return {LKR_NUMBER, number(s + 2, len - 2, 16), nullptr, 0};
        case R_HEX_H:
            return {LKR_NUMBER, number(s, len - 1, 16), nullptr, 0};
        case R_PATH:
            return {LKR_PATH, 0, strcache_ndup(s, len), 0};
        case R_QUOTED_PATH:
            return {LKR_PATH, 0, strcache_ndup(s + 1, len - 2), 0};
        case R_MARKER_FILE:
            set_alert_location(strcache_ndup(s + 1, len - 2), &lkr_lineno, nullptr, nullptr);
            break;
        case R_REST:
            sc->state = S_NORMAL;
            return {LKR_TEXT, 0, trimmed(s, len), 0};
        case R_SEMI:
            return {LKR_SEMI, 0, nullptr, 0};
        case R_EQ:
            return {LKR_EQ, 0, nullptr, 0};
        case R_MINUS:
            return {LKR_MINUS, 0, nullptr, 0};
        case R_PLUS:
            return {LKR_PLUS, 0, nullptr, 0};
        case R_STAR:
            return {LKR_STAR, 0, nullptr, 0};
        case R_SLASH:
            return {LKR_SLASH, 0, nullptr, 0};
        case R_CRLF:
        case R_LF:
            lkr_lineno++;
            sc->state = S_NORMAL;
            break;
        case R_HASH:
            sc->state = S_MARKER;
            break;
        case R_COMMENT:
        case R_BLANK:
            break;
        default:
            // The character is dropped and scanning goes on, so the parser never sees it.
            alert_once(1004, strcache_ndup(s, 1));
            break;
        }
    }
}

} // namespace

lkr_token_t lkr_scan_next(lkr_scanner_t *sc)
{
    lkr_token_t t = scan(sc);
    // Taken after the scan, when the counter has passed the line ends in front of the token but
    // none behind it.
    t.line = lkr_lineno;
    return t;
}
