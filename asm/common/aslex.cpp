// The token recogniser.
#include "aslex.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "alert.h"
#include "asinput.h"
#include "asmodel.h"
#include "asops.h"
#include "assym.h"
#include "cfgdata.h"
#include "cmode.h"
#include "stringcache.h"

lex_value_t lex_value;
lex_state_t lex = {0, 0, 10, 0, nullptr, nullptr};

namespace {

constexpr uint8_t CL_UPPER = 0x01;
constexpr uint8_t CL_LOWER = 0x02;
constexpr uint8_t CL_DIGIT = 0x04;
constexpr uint8_t CL_SPACE = 0x08;
constexpr uint8_t CL_PUNCT = 0x10;
constexpr uint8_t CL_HEX = 0x40;

// Codes 128 to 255, and 0x7F outside macro bodies, have no class.
constexpr std::array<uint8_t, 256> build_classes()
{
    std::array<uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; c++)
        t[c] = CL_UPPER | (c <= 'F' ? CL_HEX : 0);
    for (int c = 'a'; c <= 'z'; c++)
        t[c] = CL_LOWER | (c <= 'f' ? CL_HEX : 0);
    t['$'] = t['?'] = t['_'] = CL_LOWER;
    for (int c = '0'; c <= '9'; c++)
        t[c] = CL_DIGIT | CL_HEX;
    for (int c : {0x08, 0x09, 0x0C, 0x0D, 0x20})
        t[c] = CL_SPACE;
    for (const char *p = "!\"#%&'()*+,-./:;<=>[\\]^"; *p; p++)
        t[static_cast<unsigned char>(*p)] = CL_PUNCT;
    return t;
}
constexpr auto classes = build_classes();

bool is_letter(int c)
{
    return c > 0 && c < 256 && (classes[c] & (CL_UPPER | CL_LOWER));
}
bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}
bool is_hex(int c)
{
    return c > 0 && c < 256 && (classes[c] & CL_HEX);
}
bool word_char(int c)
{
    return c > 0 && c < 256 && ((classes[c] & (CL_UPPER | CL_LOWER | CL_DIGIT)) || c == '@');
}
int hex_value(int c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct lexer_t {
    std::string text;    // the current word, number or string, of any length
    std::string raw;     // a number as written, for CONFIG values
    std::string comment; // the last COMMENT's text
    // Pushed-back tokens, the last one on top: a statement may look two
    // tokens ahead.
    int pushed[2] = {TK_NONE, TK_NONE};
    lex_value_t pushed_value[2]{};
    unsigned npushed = 0;
    lex_macro_fn macro_fn = nullptr;
} lx;

// The lexer reads the current line straight from the input's span and
// tells the input how far it got (cur_sync) before anything else reads the
// input: a call per character was most of the lexer's time. The span
// stays valid from token to token while the input's epoch is unchanged.
// Outside the span the input's own readers run.
struct cursor_t {
    const char *p = nullptr;
    size_t left = 0; // unread bytes of the span
    size_t used = 0; // bytes read but not yet advanced in the input
    bool line_end = false; // src_peek gives 0 after the span
    bool valid = false;
    uint64_t epoch = 0;
} cur;

void cur_load()
{
    cur.p = src_span(&cur.left, &cur.line_end);
    cur.used = 0;
    cur.valid = true;
    cur.epoch = src_epoch;
}

void cur_sync()
{
    if (cur.used)
        src_advance(cur.used);
    cur.used = 0;
}

int next_char()
{
    if (cur.left) {
        cur.left--;
        cur.used++;
        return static_cast<unsigned char>(*cur.p++);
    }
    cur_sync();
    const int c = src_getc();
    if (c > 0) {
        cur_load();
    } else {
        // At the end of a line or of the input there is no span to ask for.
        cur = cursor_t{};
        cur.valid = true;
        cur.epoch = src_epoch;
    }
    return c;
}

int peek_char()
{
    if (cur.left)
        return static_cast<unsigned char>(*cur.p);
    if (cur.line_end)
        return 0;
    cur_sync();
    const int c = src_peek();
    cur_load();
    return c;
}

int take()
{
    int c = next_char();
    // Only a CONFIG value takes the number as written.
    if (lex.mode == LEX_MODE_CONFIG)
        lx.raw.push_back(static_cast<char>(c));
    return c;
}

void clear_config_choice()
{
    lex.cfg_reg = nullptr;
    lex.cfg_setting = nullptr;
}

const char *interned_text()
{
    return strcache_ndup(lx.text.data(), lx.text.size());
}

// A word (or string) in CONFIG mode.
int config_word()
{
    const char *w = interned_text();
    lex_value.v_text = w;
    if (lex.cfg_setting) {
        if (cfg_value_t *v = cfg_find_value_by_name(lex.cfg_setting, w)) {
            lex_value.v_cfg = v;
            clear_config_choice();
            return TK_CFGVALUE;
        }
    } else if (!lex.cfg_reg) {
        if (cfg_reg_t *r = cfg_find_reg_by_name(w)) {
            lex_value.v_cfg = r;
            lex.cfg_reg = r;
            return TK_CFGREG;
        }
        if (cfg_setting_t *s = cfg_find_setting(w)) {
            lex_value.v_cfg = s;
            lex.cfg_setting = s;
            return TK_CFGSETTING;
        }
    }
    clear_config_choice();
    for (const char *name : {"default_configs", "default_idlocs", "pad_punits", "apply_mask", "ignore_cmsgs"})
        if (strcasecmp(w, name) == 0)
            return TK_CFGNAME411;
    uint32_t number;
    if (cfg_parse_number(w, &number)) {
        lex_value.v_int = number;
        return TK_INTEGER;
    }
    return TK_STRING;
}

int integer(unsigned radix);

// base: a radix given by a prefix (0 for none); quoted: the lmasm form
// X'digits'; first: the first character, already read, or -1.
int number(int first, unsigned base, bool quoted)
{
    lx.text.clear();
    lx.raw.clear();
    if (first >= 0 && lex.mode == LEX_MODE_CONFIG)
        lx.raw.push_back(static_cast<char>(first));
    const bool prefixed = base != 0;
    bool definite = prefixed || lex.mode == LEX_MODE_NOFLOAT;
    bool binary_prefix = false, suffixed = false, exponent = false;
    if (first == '0' && !prefixed && (peek_char() == 'x' || peek_char() == 'X')) {
        take();
        base = 16;
        definite = true;
    } else if (first == '0' && !prefixed && (peek_char() == 'b' || peek_char() == 'B')) {
        take();
        binary_prefix = definite = true;
    } else if (first >= 0) {
        lx.text.push_back(static_cast<char>(first));
    }
    for (;;) {
        const int p = peek_char();
        if (binary_prefix) {
            if (p != '0' && p != '1') {
                // "0Bh", "0B5h": the B is the first digit of a hexadecimal
                // number, the form the code generator writes for 0Bxh.
                if (!is_hex(p) && p != 'H' && p != 'h')
                    break;
                lx.text.insert(0, 1, 'B');
                binary_prefix = false;
                continue;
            }
        } else if (!definite && (p == 'E' || p == 'e') && !lx.text.empty()) {
            lx.text.push_back(static_cast<char>(take()));
            const int s = peek_char();
            if (s == '+' || s == '-' || is_digit(s)) {
                exponent = true;
                if (!is_digit(s))
                    lx.text.push_back(static_cast<char>(take()));
                while (is_digit(peek_char()))
                    lx.text.push_back(static_cast<char>(take()));
                break;
            }
            continue;
        } else if (is_hex(p)) {
            if (!is_digit(p))
                definite = true;
        } else if (!(p == '.' && !definite)) {
            break;
        }
        lx.text.push_back(static_cast<char>(take()));
    }
    // Suffixes.
    const int s = peek_char();
    bool syntax_error = false;
    if (quoted) {
        if (s == '\'')
            take();
        else
            syntax_error = true;
    } else if (s == 'O' || s == 'o' || s == 'Q' || s == 'q') {
        take();
        suffixed = definite = true;
        if (prefixed || binary_prefix || base)
            alert(794);
        else
            base = 8;
    } else if (s == 'H' || s == 'h') {
        take();
        suffixed = definite = true;
        base = 16;
    }
    if (syntax_error)
        alert(876);
    if (!base && !binary_prefix && !suffixed && lx.text.size() >= 2) {
        const char last = lx.text.back();
        bool decimal = true;
        for (size_t i = 0; i + 1 < lx.text.size(); i++)
            decimal = decimal && is_digit(lx.text[i]);
        if ((last == 'f' || last == 'b') && decimal) {
            uint64_t v = 0;
            for (size_t i = 0; i + 1 < lx.text.size(); i++)
                v = v * 10 + static_cast<uint64_t>(lx.text[i] - '0');
            lex_value.v_int = v;
            return last == 'f' ? TK_TLABF : TK_TLABB;
        }
        if (last == 'B') {
            lx.text.pop_back();
            base = 2;
            definite = true;
        }
    }
    if (!definite && (exponent || lex.mode == LEX_MODE_DF || lx.text.find('.') != std::string::npos)) {
        lex_value.v_float = strtod(lx.text.c_str(), nullptr);
        return TK_FLOAT;
    }
    return integer(base ? base : binary_prefix ? 2 : lex.radix);
}

// The number of the span that starts with the digit first, read at once
// where it is plain: decimal digits, or 0x and hex digits, ending inside
// the span at a character that cannot continue it. TK_NONE otherwise,
// with nothing read.
int plain_number(int first)
{
    if (lex.mode == LEX_MODE_CONFIG || lex.mode == LEX_MODE_DF)
        return TK_NONE;
    const char *p = cur.p;
    size_t k = 0;
    const bool prefixed = first == '0' && cur.left && (p[0] == 'x' || p[0] == 'X');
    if (prefixed) {
        k = 1;
        while (k < cur.left && is_hex(static_cast<unsigned char>(p[k])))
            k++;
        if (k == 1)
            return TK_NONE;
    } else {
        while (k < cur.left && is_digit(p[k]))
            k++;
    }
    if (k == cur.left && !cur.line_end)
        return TK_NONE;
    const int end = k < cur.left ? static_cast<unsigned char>(p[k]) : 0;
    if (is_hex(end) || end == '.' || end == 'O' || end == 'o' || end == 'Q' || end == 'q' || end == 'H' || end == 'h')
        return TK_NONE;
    lx.text.clear();
    if (prefixed)
        lx.text.append(p + 1, k - 1);
    else
        lx.text.append(1, static_cast<char>(first)).append(p, k);
    cur.p += k;
    cur.left -= k;
    cur.used += k;
    return integer(prefixed ? 16 : lex.radix);
}

// The value of the digits in lx.text in the radix.
int integer(unsigned radix)
{
    uint64_t v = 0;
    for (char ch : lx.text) {
        const int d = hex_value(static_cast<unsigned char>(ch));
        if (d < 0) {
            alert(788, ch);
            v = 0;
            break;
        }
        if (static_cast<unsigned>(d) >= radix) {
            alert(223);
            v = 0;
            break;
        }
        v = v * radix + static_cast<unsigned>(d);
    }
    lex_value.v_int = v;
    if (lex.mode == LEX_MODE_CONFIG && lex.cfg_setting && is_letter(peek_char())) {
        while (is_letter(peek_char()) || is_digit(peek_char()))
            take();
        lx.text = lx.raw;
        const char *w = interned_text();
        lex_value.v_text = w;
        cfg_setting_t *setting = lex.cfg_setting;
        clear_config_choice();
        if (cfg_value_t *cv = cfg_find_value_by_name(setting, w)) {
            lex_value.v_cfg = cv;
            return TK_CFGVALUE;
        }
        return TK_STRING;
    }
    clear_config_choice();
    return TK_INTEGER;
}

int string(int delim)
{
    lx.text.clear();
    for (;;) {
        const int p = peek_char();
        if (p == 0) {
            alert(968);
            break;
        }
        next_char();
        if (lex.mode == LEX_MODE_ESCQUOTE && p == '\\' && (peek_char() == '"' || peek_char() == '\'')) {
            lx.text.push_back(static_cast<char>(next_char()));
            continue;
        }
        if (p == delim)
            break;
        lx.text.push_back(static_cast<char>(p));
    }
    if (lex.mode == LEX_MODE_CONFIG)
        return config_word();
    lex_value.v_text = interned_text();
    return TK_STRING;
}

bool exactly_equ_or_set(const std::string &rest)
{
    size_t a = 0, b = rest.size();
    while (a < b && (classes[static_cast<unsigned char>(rest[a])] & CL_SPACE))
        a++;
    while (b > a && (classes[static_cast<unsigned char>(rest[b - 1])] & CL_SPACE))
        b--;
    return b - a == 3 && (strncasecmp(rest.data() + a, "equ", 3) == 0 || strncasecmp(rest.data() + a, "set", 3) == 0);
}

// A word starting with c; TK_NONE when it gives no token.
int word(int c)
{
    const bool run = is_letter(c) || lex.mode == LEX_MODE_PROCNAME;
    size_t k = 0;
    if (run)
        while (k < cur.left && word_char(static_cast<unsigned char>(cur.p[k])))
            k++;
    // c came from the span when the cursor has moved: the word lies there whole.
    if (cur.used)
        lx.text.assign(cur.p - 1, k + 1);
    else
        lx.text.assign(1, static_cast<char>(c)).append(cur.p, k);
    if (run) {
        // the run within the line at once, then what may follow it
        cur.p += k;
        cur.left -= k;
        cur.used += k;
        for (int p = peek_char(); word_char(p); p = peek_char())
            lx.text.push_back(static_cast<char>(next_char()));
    }
    const char *w = lx.text.data();
    const size_t n = lx.text.size();
    if (lex.mode == LEX_MODE_CONFIG)
        return config_word();
    if (lex.mode == LEX_MODE_NAMES) {
        lex_value.v_text = interned_text();
        return TK_STRING;
    }
    uint16_t t = TK_NONE;
    uint64_t v = 0;
    switch (lex.mode) {
    case LEX_MODE_OPT:
        t = ops_optControl(w, n, &v);
        break;
    case LEX_MODE_LIST:
    case LEX_MODE_PROCNAME:
        t = ops_listOption(w, n, &v, lex.mode == LEX_MODE_PROCNAME, &lex_value.v_text);
        break;
    case LEX_MODE_ASMOPT:
        t = ops_asmoptWord(w, n, &v);
        break;
    case LEX_MODE_DEBUGSRC:
        t = ops_debugSourceWord(w, n, &v);
        break;
    case LEX_MODE_ERRLEVEL:
        t = ops_errorlevelWord(w, n, &v);
        break;
    default:
        if (lex.psect_ctx)
            t = ops_psectFlag(w, n, &v);
        break;
    }
    if (t == TK_NONE && !(w[0] == '_' && (n < 2 || w[1] != '_')))
        t = ops_keyword(w, n, &v, lex.psect_ctx);
    if (t != TK_NONE) {
        lex_value.v_int = v;
        return t;
    }
    if (!is_letter(static_cast<unsigned char>(w[0]))) {
        alert(844);
        return TK_NONE;
    }
    as_symbol_t *sym = sym_lookup(w, n, lex.psect_ctx);
    lex_value.v_sym = sym;
    if (!(sym->s_flags & AS_SYM_NAMESPACE) && (sym->s_flags & AS_SYM_MACRO)) {
        cur_sync();
        std::string rest;
        src_rest_of_line(rest);
        if (exactly_equ_or_set(rest))
            alert(843);
        else if (lx.macro_fn)
            lx.macro_fn(sym);
        return TK_NONE;
    }
    return TK_NAME;
}

// One token from the cursor; TK_NONE for a word that gives none.
int scan()
{
    while (cur.left && (*cur.p == ' ' || *cur.p == '\t' || *cur.p == '\f')) {
        cur.p++;
        cur.left--;
        cur.used++;
    }
    int c = next_char();
    while (c == ' ' || c == '\t' || c == '\f')
        c = next_char();
    lex_value = lex_value_t{};
    if (c < 0) {
        radix_pop();
        return -1;
    }
    if (c == 0) {
        radix_pop();
        return TK_EOL;
    }
    switch (c) {
    case ',': return TK_COMMA;
    case ':': return TK_COLON;
    case '!': return TK_BANG;
    case '(': return TK_LPAREN;
    case ')': return TK_RPAREN;
    case '*': return TK_STAR;
    case '+': return TK_PLUS;
    case '-': return TK_MINUS;
    case '=': return TK_EQUALS;
    case '[': return TK_LBRACK;
    case ']': return TK_RBRACK;
    case '&': lex_value.v_int = 1; return TK_ANDOP;
    case '/': lex_value.v_int = 2; return TK_MULOP;
    case '^': lex_value.v_int = 18; return TK_OROP;
    case '|': lex_value.v_int = 25; return TK_OROP;
    case '~': lex_value.v_int = 19; return TK_NOTOP;
    case '<': {
        const int p = peek_char();
        if (p == '>' || p == '=' || p == '<')
            next_char();
        lex_value.v_int = p == '>' ? 12 : p == '=' ? 7 : p == '<' ? 15 : 8;
        return p == '<' ? TK_SHIFTOP : TK_RELOP;
    }
    case '>': {
        const int p = peek_char();
        if (p == '=' || p == '>')
            next_char();
        lex_value.v_int = p == '=' ? 5 : p == '>' ? 16 : 6;
        return p == '>' ? TK_SHIFTOP : TK_RELOP;
    }
    case ';': {
        cur_sync();
        lx.comment.clear();
        lx.comment.push_back(';');
        src_rest_of_line(lx.comment);
        src_skip_line();
        radix_pop();
        lex_value.v_text = lx.comment.c_str();
        return TK_COMMENT;
    }
    case '#':
        radix_push(10);
        return TK_HASH;
    case '$':
    case '@':
        if (is_hex(peek_char()))
            return number(-1, 16, false);
        return TK_DOLLAR;
    default:
        break;
    }
    if (c == '%' && is_digit(peek_char()))
        return number(-1, 2, false);
    if (cmode_test(CMODE_LMASM)) {
        const int p = peek_char();
        if (p == '\'') {
            switch (c) {
            case 'B': case 'b': next_char(); return number(-1, 2, true);
            case 'D': case 'd': next_char(); return number(-1, 10, true);
            case 'H': case 'h': next_char(); return number(-1, 16, true);
            case 'O': case 'o': next_char(); return number(-1, 8, true);
            case 'A': case 'a': next_char(); return string('\'');
            default: break;
            }
        }
        if (c == '.' && is_digit(p))
            return number(-1, 10, false);
    }
    if (c == '\'' || c == '"')
        return string(c);
    if (is_digit(c) && lex.mode != LEX_MODE_PROCNAME) {
        const int t = plain_number(c);
        return t != TK_NONE ? t : number(c, 0, false);
    }
    return word(c);
}

} // namespace

namespace {

// Out of line, so that a pushed-back token is returned without the
// scanner's frame.
[[gnu::noinline]] int scan_token()
{
    if (lx.text.capacity() < 768)
        lx.text.reserve(768);
    for (;;) {
        if (!cur.valid || cur.epoch != src_epoch)
            cur_load();
        const int t = scan();
        cur_sync();
        if (t != TK_NONE)
            return t;
    }
}

} // namespace

int lex_token()
{
    if (lx.npushed) {
        lx.npushed--;
        lex_value = lx.pushed_value[lx.npushed];
        return lx.pushed[lx.npushed];
    }
    return scan_token();
}

void lex_unget_token(int token)
{
    // A third token replaces the top one; no statement looks that far.
    if (lx.npushed == 2)
        lx.npushed = 1;
    lx.pushed[lx.npushed] = token;
    lx.pushed_value[lx.npushed] = lex_value;
    lx.npushed++;
}

void radix_push(uint32_t radix)
{
    if (radix == 0)
        return;
    // A second "#" on a line keeps the radix saved by the first.
    if (!lex.saved_radix)
        lex.saved_radix = lex.radix;
    lex.radix = radix;
}

void radix_pop()
{
    if (lex.saved_radix) {
        lex.radix = lex.saved_radix;
        lex.saved_radix = 0;
    }
}

uint32_t radix_pending()
{
    return lex.saved_radix;
}

const char *lex_text()
{
    return lx.text.c_str();
}

size_t lex_text_length()
{
    return lx.text.size();
}

void lex_set_macro_hook(lex_macro_fn fn)
{
    lx.macro_fn = fn;
}

void lex_reset()
{
    lx = lexer_t{};
    cur = cursor_t{};
    lex = lex_state_t{0, 0, 10, 0, nullptr, nullptr};
    lex_value = lex_value_t{};
}
