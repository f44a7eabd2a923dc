/*
 * Evaluates the constant expression of a conditional directive in 32-bit arithmetic, using
 * operator precedence with two stacks in eval_t, one for values and one for waiting operators.
 * eval_if takes tokens from next_token until the line ends; values are pushed, while an operator
 * goes to process_operator, which first applies the stored operators that bind at least as
 * tightly. Operands that cannot affect the result are still parsed and computed, but a skip mark
 * on an operator silences some of their alerts. The type sizes behind sizeof live in one table
 * that outlasts an evaluation, so eval_set_sizes must run before the expressions that rely on it.
 */
#include "ppexpr.h"

#include <cctype>
#include <cstring>

#include "alert.h"
#include "ppmacro.h"
#include "ppread.h"
#include "stringcache.h"

namespace {

// Operator codes; most are the character classes of their first character.
enum : uint8_t {
    // The codes index op_prec and op_name, so the three lists must keep the same order and length.
    OP_END = 0,
    OP_VAL = 1,
    OP_ID = 2,
    OP_ADD = 3,
    OP_SUB = 4,
    OP_MUL = 5,
    OP_DIV = 6,
    OP_MOD = 7,
    OP_SHL = 8,
    OP_SHR = 9,
    OP_AND = 10,
    OP_OR = 11,
    OP_XOR = 12,
    OP_EQ = 13,
    OP_NE = 14,
    OP_LT = 15,
    OP_LE = 16,
    OP_GE = 17,
    OP_GT = 18,
    OP_LAND = 19,
    OP_LOR = 20,
    OP_QUEST = 21,
    OP_COLON = 22,
    OP_COMMA = 23,
    OP_PLUS = 24,
    OP_NEG = 25,
    OP_COMPL = 26,
    OP_NOT = 27,
    OP_LPAREN = 28,
    OP_RPAREN = 29,
    OP_BOTTOM = 30,
};

// Precedence bytes: priority in bits 2-6; bit 0 set when a value must come
// before the operator, bit 1 when a value stands after it.
const uint8_t op_prec[31] = {
    0x01, 0x02, 0x00, 0x61, 0x61, 0x69, 0x69, 0x69, 0x59, 0x59, 0x41, 0x39, 0x39, 0x49, 0x49, 0x51,
    0x51, 0x51, 0x51, 0x31, 0x29, 0x21, 0x21, 0x19, 0x70, 0x70, 0x70, 0x70, 0x78, 0x0B, 0x13,
};
// '(' arrives with 0x78 and is pushed at once, but it is kept with this low value, so that an
// inner operator such as '+' (0x61) stops in front of it and applies nothing from outside the
// bracket.
constexpr uint8_t PREC_LPAREN_STORED = 0x0B; // only ')' reaches a stored '('
// An arriving ':' (0x21) or a tighter operator stops in front of this value and is pushed, while
// ',' (0x19), ')' (0x0B) and the end (0x01) do reach the stored '?'.
constexpr uint8_t PREC_QUEST_STORED = 0x1C;  // only ':' gets past a stored '?'

const char *const op_name[31] = {
    "end of expression", "val", "id", "+", "-", "*", "/", "%", "<<", ">>", "&",
    "|", "^", "==", "!=", "<", "<=", ">=", ">", "&&", "||", "?",
    ":", ",", "unary +", "unary -", "~", "!", "(", ")", "(none)",
};

constexpr int MAX_VALUES = 127;
constexpr int MAX_OPS = 127; // above the bottom entry

// The bits are kept unsigned so that overflow wraps; sign only selects how division, right shift
// and ordering read them.
struct value_t {
    uint32_t v;
    bool sign;
};

// skip belongs to the operator and not to the operand, so it lapses by itself when the operator is
// applied and popped.
struct opent_t {
    uint8_t code;
    uint8_t prec; // as stored
    bool skip;    // the operand after it is skipped
};

struct size_row_t {
    unsigned code;
    uint16_t size;
    uint16_t ptr;
};

struct size_table_t {
    size_row_t rows[8];
};
// The row order matters: eval_set_sizes assigns its numbers by position. The function pointer row
// has no plain size and must stay last, since a list of sizes stops before it.
const size_table_t initial_sizes = {{
    {PP_T_CHAR, 1, 8},  {PP_T_SHORT, 2, 8}, {PP_T_INT, 4, 8},    {PP_T_INT24, 4, 8},
    {PP_T_LONG, 4, 8},  {PP_T_FLOAT, 4, 8}, {PP_T_DOUBLE, 8, 8}, {PP_T_FUNCPTR, 0, 8},
}};
constexpr int NSIZES = 8;
size_table_t sizes = initial_sizes;

struct keyword_t {
    const char *name;
    unsigned code;
};
const keyword_t type_keywords[] = {
    {"char", PP_T_CHAR},        {"int", PP_T_INT},         {"float", PP_T_FLOAT},
    {"double", PP_T_DOUBLE},    {"short", PP_T_SHORT},     {"long", PP_T_LONG},
    {"signed", PP_T_SIGNED},    {"unsigned", PP_T_UNSIGNED}, {"__int24", PP_T_INT24},
    {"__uint24", PP_T_INT24},
};
// Each mask is a group of type bits of which a sizeof type may hold at most one; short with long
// is the one exception, handled in read_sizeof.
const unsigned combination_masks[] = {0x3C, 0x0F, 0xCC, 0x31};

// TOK_QUIT ends the evaluation like TOK_FAIL, but with no alert given.
enum tok_t { TOK_VALUE, TOK_OP, TOK_FAIL, TOK_QUIT };
enum step_t { STEP_GO, STEP_DONE, STEP_FAIL };

// ops[0] holds the bottom entry for the whole evaluation, so nops is at least 1 and looking at the
// top operator needs no check for an empty stack.
struct eval_t {
    value_t vals[MAX_VALUES];
    int nv;
    opent_t ops[MAX_OPS + 1];
    int nops;
    bool have_value; // a value came last
    value_t result;
};

bool skipping(const eval_t &e)
{
    // The whole stack is searched because a skipped operand may hold operators of its own: in 0 &&
    // (1 / 0) the mark sits on '&&', below the '(' and the '/'.
    for (int i = 0; i < e.nops; i++)
        if (e.ops[i].skip)
            return true;
    return false;
}

int hex_digit(osd_wchar_t c)
{
    return strcache_hex_digit(long(c));
}

value_t read_number(osd_wchar_t c)
{
    uint32_t v = 0;
    int radix = 10;
    // A leading 0 means octal unless an x follows. In 08 the 8 is no octal digit, so it is put
    // back and the number read is 0.
    if (c == '0') {
        osd_wchar_t d = get_char();
        if (d == 'x' || d == 'X')
            radix = 16;
        else {
            radix = 8;
            unget();
        }
    } else {
        v = c - '0';
    }
    for (;;) {
        int dv = hex_digit(get_char());
        if (dv < 0 || dv >= radix) {
            unget();
            break;
        }
        // Wraps modulo 2 to the 32nd with no alert: 4294967296 gives 0.
        v = v * radix + dv;
    }
    // A constant with the top bit set is unsigned even without a suffix: 0x7FFFFFFF is signed,
    // 0x80000000 is not.
    value_t r = {v, (v & 0x80000000u) == 0};
    for (;;) {
        osd_wchar_t d = get_char();
        if (d == 'u' || d == 'U')
            r.sign = false;
        else if (d != 'l' && d != 'L') {
            unget();
            break;
        }
    }
    return r;
}

// One character of a character constant after its backslash.
uint32_t read_escape(osd_wchar_t c)
{
    switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
        uint32_t v = 0;
        // At most three hex digits are taken and the first other character is put back; \x41 gives
        // 65.
        for (int i = 0; i < 3; i++) {
            int dv = hex_digit(get_char());
            if (dv < 0) {
                unget();
                break;
            }
            v = v * 16 + dv;
        }
        return v;
    }
    default:
        break;
    }
    if (c >= '0' && c <= '7') {
        uint32_t v = c - '0';
        // The first digit is already in v, so two more at most: \101 gives 1, 8, then 65.
        for (int i = 1; i < 3; i++) {
            osd_wchar_t d = get_char();
            if (d < '0' || d > '7') {
                unget();
                break;
            }
            v = v * 8 + (d - '0');
        }
        return v;
    }
    // Any other character stands for itself, which covers the escaped quote and backslash.
    return c;
}

value_t read_char_constant(const eval_t &e)
{
    // Must be 0 again before the next token is read, so the ways out of the loop below are breaks
    // that pass the reset.
    pp_string = 1;
    uint32_t v = 0;
    int count = 0;
    for (;;) {
        osd_wchar_t c = get_char();
        if (c == '\'' || c == 0)
            break;
        if (c == '\n') {
            unget();
            break;
        }
        uint32_t u = c;
        if (c == '\\') {
            osd_wchar_t d = get_char();
            if (d == '\n' || d == 0) {
                if (d)
                    unget();
                break;
            }
            u = read_escape(d);
        }
        // Each character after the first raises the alert, unless the constant is in a skipped
        // operand.
        if (count++ > 0 && !skipping(e))
            alert(174, static_cast<int>(u));
        // Earlier characters move up a byte: 'ab' gives 97 * 256 + 98 = 24930. An empty constant
        // gives 0.
        v = v * 256 + u;
    }
    pp_string = 0;
    return {v, true};
}

bool name_is(const char *word)
{
    return wstr_cmp_bytes(pp_name, word) == 0;
}

// Error n of a construct whose last unit read was c; a newline read with it
// is left to end the line.
tok_t fail_at(unsigned n, osd_wchar_t c)
{
    if (c == '\n')
        unget();
    alert(n);
    return TOK_FAIL;
}

// defined X, defined(X)
tok_t read_defined(value_t *val)
{
    osd_wchar_t c = skip_ws();
    bool paren = c == '(';
    if (paren)
        c = skip_ws();
    if (char_class(c) != CC_LETTER)
        return fail_at(127, c);
    // The name goes straight to lookup_macro and not through expand_if_macro, since expanding it
    // would lose the name being asked about.
    bool defined = lookup_macro(c) != nullptr;
    if (paren && (c = skip_ws()) != ')')
        return fail_at(127, c);
    *val = {defined ? 1u : 0u, true};
    return TOK_VALUE;
}

const size_row_t *size_row(unsigned code)
{
    for (const size_row_t &row : sizes.rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// sizeof(type), after the keyword.
tok_t read_sizeof(value_t *val)
{
    osd_wchar_t c = skip_ws();
    if (c != '(')
        return fail_at(134, c);
    unsigned type = 0;
    const char *last = nullptr;
    for (;;) {
        // Type words may come from macros, so each one is expanded before it is compared.
        c = expand_if_macro(skip_ws());
        if (pp_is_white(c))
            continue;
        if (c == '(') {
            // (*) or (*)(): a function pointer
            if ((c = skip_ws()) != '*' || (c = skip_ws()) != ')')
                return fail_at(134, c);
            type |= PP_T_FUNCPTR;
            if ((c = skip_ws()) == '(') {
                if ((c = skip_ws()) != ')')
                    return fail_at(134, c);
            } else {
                // The character after (*) was no parameter list; it is put back for the next
                // round, which normally finds the closing bracket.
                unget();
            }
            continue;
        }
        if (char_class(c) != CC_LETTER)
            break;
        const keyword_t *kw = nullptr;
        for (const keyword_t &k : type_keywords)
            if (name_is(k.name))
                kw = &k;
        if (!kw) {
            char name[PP_NAME_MAX + 1];
            alert(130, bytes_from_wstr(name, pp_name, sizeof name));
            return TOK_FAIL;
        }
        // Words are gathered as bits, so their order is free and a repeated word changes nothing:
        // long long counts as long.
        type |= kw->code;
        last = kw->name;
    }
    if (c == '*') {
        type |= PP_T_POINTER;
        c = skip_ws();
    }
    if (c != ')')
        return fail_at(134, c);

    for (unsigned mask : combination_masks) {
        if (__builtin_popcount(type & mask) < 2)
            continue;
        // short and long together are the spelling of the 24-bit type; signedness and int are
        // dropped, the pointer bits stay.
        if ((type & (PP_T_SHORT | PP_T_LONG)) == (PP_T_SHORT | PP_T_LONG)) {
            type = (type & (PP_T_POINTER | PP_T_FUNCPTR)) | PP_T_INT24;
            break;
        }
        alert(131);
        return TOK_FAIL;
    }
    unsigned row_code;
    bool pointer;
    // A function pointer overrides the other type bits, so the return type in int (*)() has no
    // effect on the size.
    if (type & PP_T_FUNCPTR) {
        row_code = PP_T_FUNCPTR;
        pointer = true;
    } else {
        // Rows exist only for bare types, so signedness goes, and so does int beside short or
        // long: unsigned long int looks up the long row.
        type &= ~(PP_T_SIGNED | PP_T_UNSIGNED);
        if (type & (PP_T_SHORT | PP_T_LONG))
            type &= ~PP_T_INT;
        pointer = (type & PP_T_POINTER) != 0;
        row_code = type & ~PP_T_POINTER;
        if (row_code == 0) {
            alert(132);
            return TOK_FAIL;
        }
    }
    const size_row_t *row = size_row(row_code);
    if (!row) {
        alert(133, row_code);
        return TOK_FAIL;
    }
    unsigned value = pointer ? row->ptr : row->size;
    if (pointer)
        alert(1486, value);
    // The alert names the last type word in capitals, so unsigned long reports LONG. XXX is left
    // for a function pointer written without a type word.
    char word[16];
    if (row_code == PP_T_INT24) {
        strcpy(word, "SHORT_LONG");
    } else if (last) {
        size_t i = 0;
        for (; last[i] && i + 1 < sizeof word; i++)
            word[i] = static_cast<char>(toupper(static_cast<unsigned char>(last[i])));
        word[i] = 0;
    } else {
        strcpy(word, "XXX");
    }
    alert(2035, word);
    *val = {value, false};
    return TOK_VALUE;
}

// Operators that may take a second character.
int read_operator(osd_wchar_t c, const eval_t &e)
{
    auto next_is = [](osd_wchar_t want) {
        if (get_char() == want)
            return true;
        unget();
        return false;
    };
    switch (c) {
    case '!': return next_is('=') ? OP_NE : OP_NOT;
    case '=':
        if (next_is('='))
            return OP_EQ;
        alert(128);
        return -1;
    case '<': return next_is('<') ? OP_SHL : next_is('=') ? OP_LE : OP_LT;
    case '>': return next_is('>') ? OP_SHR : next_is('=') ? OP_GE : OP_GT;
    case '&': return next_is('&') ? OP_LAND : OP_AND;
    case '|': return next_is('|') ? OP_LOR : OP_OR;
    // Only the token before tells the two forms apart: after a value the sign is binary, otherwise
    // it is a prefix.
    case '+': return e.have_value ? OP_ADD : OP_PLUS;
    case '-': return e.have_value ? OP_SUB : OP_NEG;
    default: break;
    }
    int code = char_class(c);
    if (code > OP_BOTTOM) {
        alert(119);
        return -1;
    }
    return code;
}

tok_t next_token(eval_t &e, value_t *val, int *op)
{
    for (;;) {
        osd_wchar_t c = expand_if_macro(skip_ws());
        int cl = char_class(c);
        if ((cl == CC_LETTER || cl == CC_DIGIT) && paste_tokens(c))
            continue;
        if (pp_is_white(c)) // the end of an empty expansion
            continue;
        if (c == '\n' || c == 0) {
            // The newline stays unread, so the end can be met again by a further call and is still
            // there once the evaluation is over.
            if (c)
                unget();
            *op = OP_END;
            return TOK_OP;
        }
        if (cl == CC_DIGIT) {
            *val = read_number(c);
            return TOK_VALUE;
        }
        if (c == '\'') {
            *val = read_char_constant(e);
            return TOK_VALUE;
        }
        if (c == '"') {
            alert(126);
            return TOK_FAIL;
        }
        // A name that is still here after expansion and is neither defined nor sizeof counts as a
        // signed 0.
        if (cl == CC_LETTER) {
            if (name_is("defined"))
                return read_defined(val);
            if (name_is("sizeof"))
                return read_sizeof(val);
            *val = {0, true};
            return TOK_VALUE;
        }
        if (c == '\\') {
            if (get_char() == '\n')
                continue;
            unget();
            alert(129);
            return TOK_FAIL;
        }
        if (cl == CC_OTHER) {
            if (skipping(e))
                return TOK_QUIT;
            if (c >= PP_STRINGIZE && c <= PP_ENDEXP)
                alert(1500);
            else if (c > 126 || c < 32)
                alert(125, static_cast<int>(c));
            else
                alert(124, static_cast<int>(c));
            return TOK_FAIL;
        }
        *op = read_operator(c, e);
        return *op < 0 ? TOK_FAIL : TOK_OP;
    }
}

// ---- applying operators ----

bool pop_value(eval_t &e, value_t *v)
{
    if (e.nv == 0) {
        alert(119);
        return false;
    }
    *v = e.vals[--e.nv];
    return true;
}

bool apply_unary(eval_t &e, int code)
{
    value_t v;
    if (!pop_value(e, &v))
        return false;
    switch (code) {
    case OP_PLUS: break;
    case OP_NEG: v.v = 0u - v.v; break;
    case OP_COMPL: v.v = ~v.v; break;
    default: v.v = v.v == 0; break;
    }
    e.vals[e.nv++] = v;
    return true;
}

bool apply_binary(eval_t &e, int code)
{
    // ',' and a ')' without its '(' can be pushed but not applied; they end here with alert 135.
    if (code < OP_ADD || code > OP_LOR) {
        alert(135, code);
        return false;
    }
    value_t r, l;
    // The right operand was pushed last, so it comes off first.
    if (!pop_value(e, &r) || !pop_value(e, &l))
        return false;
    // One unsigned operand makes the whole operation unsigned: -1 < 1u compares 0xFFFFFFFF with 1
    // and gives 0.
    bool both = l.sign && r.sign;
    uint32_t a = l.v, b = r.v, x = 0;
    int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    switch (code) {
    case OP_ADD: x = a + b; break;
    case OP_SUB: x = a - b; break;
    case OP_MUL: x = a * b; break;
    case OP_DIV:
    case OP_MOD:
        if (b == 0) {
            // A zero divisor in a skipped operand is no error, so 0 && 1 / 0 gives 0 without an
            // alert.
            if (!skipping(e))
                alert(code == OP_DIV ? 175 : 990);
            x = 0;
        } else if (both && sa == INT32_MIN && sb == -1) {
            // the one quotient that does not fit: wraps, remainder 0
            x = code == OP_DIV ? a : 0;
        } else if (both) {
            x = static_cast<uint32_t>(code == OP_DIV ? sa / sb : sa % sb);
        } else {
            x = code == OP_DIV ? a / b : a % b;
        }
        break;
    // Only the low five bits of the count are used, so 1 << 33 gives 2.
    case OP_SHL: x = a << (b & 31); break;
    case OP_SHR: x = l.sign ? static_cast<uint32_t>(sa >> (b & 31)) : a >> (b & 31); break;
    case OP_AND: x = a & b; break;
    case OP_OR: x = a | b; break;
    case OP_XOR: x = a ^ b; break;
    case OP_EQ: x = a == b; break;
    case OP_NE: x = a != b; break;
    case OP_LT: x = both ? sa < sb : a < b; break;
    case OP_LE: x = both ? sa <= sb : a <= b; break;
    case OP_GE: x = both ? sa >= sb : a >= b; break;
    case OP_GT: x = both ? sa > sb : a > b; break;
    case OP_LAND: x = a && b; break;
    case OP_LOR: x = a || b; break;
    default: break;
    }
    e.vals[e.nv++] = {x, both};
    return true;
}

step_t push_operator(eval_t &e, int code, uint8_t prec)
{
    // nops counts the bottom entry too, so the array is full at MAX_OPS + 1.
    if (e.nops > MAX_OPS) {
        alert(121, op_name[code]);
        return STEP_FAIL;
    }
    opent_t ent = {static_cast<uint8_t>(code), prec, false};
    if (code == OP_LPAREN)
        ent.prec = PREC_LPAREN_STORED;
    else if (code == OP_QUEST)
        ent.prec = PREC_QUEST_STORED;
    // Tighter operators to the left are already applied, so the top value is the complete left
    // operand or condition.
    uint32_t left = e.nv ? e.vals[e.nv - 1].v : 0;
    if (code == OP_LAND)
        ent.skip = left == 0;
    else if (code == OP_LOR || code == OP_QUEST)
        ent.skip = code == OP_LOR ? left != 0 : left == 0;
    else if (code == OP_COLON && e.ops[e.nops - 1].code == OP_QUEST)
        e.ops[e.nops - 1].skip = !e.ops[e.nops - 1].skip;
    e.ops[e.nops++] = ent;
    e.have_value = (prec & 2) != 0;
    return STEP_GO;
}

step_t process_operator(eval_t &e, int code)
{
    uint8_t prec = op_prec[code];
    // Catches two operators in a row, an empty bracket and an empty expression, each of which
    // lacks the value that must come first.
    if ((prec & 1) != (e.have_value ? 1 : 0)) {
        alert(120, op_name[code]);
        return STEP_FAIL;
    }
    // A prefix operator or '(' completes no operand, so it applies nothing:
    // applying would take operands that are not there yet (as in !!x).
    while ((prec & 1) && e.ops[e.nops - 1].prec >= prec) {
        const opent_t top = e.ops[e.nops - 1];
        switch (top.code) {
        case OP_LPAREN:
            // The end of the line also gets down to an open '(' and reports the missing bracket
            // here.
            if (code != OP_RPAREN) {
                alert(122, op_name[code]);
                return STEP_FAIL;
            }
            e.nops--;
            e.have_value = true;
            return STEP_GO;
        case OP_BOTTOM:
            if (code == OP_END) {
                if (e.nv == 0) {
                    alert(119);
                    return STEP_FAIL;
                }
                e.result = e.vals[e.nv - 1];
                return STEP_DONE;
            }
            // Reached by a ')' with no '(' to match; its entry makes the expression fail later in
            // apply_binary.
            return push_operator(e, code, prec);
        case OP_QUEST:
            // The '?' still lacks its ':', so it cannot be applied. In 1 ? 2 the end is pushed on
            // top, next_token meets the newline again, and that second end fails the value check
            // with alert 120.
            return push_operator(e, code, prec);
        case OP_COLON: {
            const opent_t &below = e.ops[e.nops - 2];
            if (below.code != OP_QUEST) {
                alert(123, op_name[below.code]);
                return STEP_FAIL;
            }
            value_t c, a, b;
            if (!pop_value(e, &b) || !pop_value(e, &a) || !pop_value(e, &c))
                return STEP_FAIL;
            // Both branches were computed; the chosen one keeps its own signedness. Removing ':'
            // and '?' together lets the loop go on with the entry below.
            e.vals[e.nv++] = c.v ? a : b;
            e.nops -= 2;
            break;
        }
        case OP_PLUS:
        case OP_NEG:
        case OP_COMPL:
        case OP_NOT:
            if (!apply_unary(e, top.code))
                return STEP_FAIL;
            e.nops--;
            break;
        default:
            if (!apply_binary(e, top.code))
                return STEP_FAIL;
            e.nops--;
            break;
        }
    }
    return push_operator(e, code, prec);
}

} // namespace

uint32_t eval_if()
{
    eval_t e = {};
    e.ops[0] = {OP_BOTTOM, op_prec[OP_BOTTOM], false};
    e.nops = 1;
    for (;;) {
        value_t val;
        int op = 0;
        tok_t t = next_token(e, &val, &op);
        step_t step = STEP_GO;
        if (t == TOK_VALUE) {
            if (e.have_value) {
                alert(117);
                step = STEP_FAIL;
            } else if (e.nv == MAX_VALUES) {
                alert(118);
                step = STEP_FAIL;
            } else {
                e.vals[e.nv++] = val;
                e.have_value = true;
            }
        } else if (t == TOK_OP) {
            step = process_operator(e, op);
        } else {
            step = STEP_FAIL;
        }
        if (step == STEP_DONE)
            return e.result.v;
        if (step == STEP_FAIL) {
            // A failed expression yields 1, so to the caller it looks like a true condition; the
            // rest of the line is dropped.
            pp_string = 0;
            drop_line();
            return 1;
        }
    }
}

void eval_set_sizes(const char *list, bool pointers)
{
    unsigned values[NSIZES];
    int n = 0;
    // Anything that is not a digit separates numbers, and numbers past the eighth are ignored.
    for (const char *p = list; *p && n < NSIZES;) {
        if (!isdigit(static_cast<unsigned char>(*p))) {
            p++;
            continue;
        }
        unsigned v = 0;
        for (; isdigit(static_cast<unsigned char>(*p)); p++)
            v = v * 10 + (*p - '0');
        values[n++] = v;
    }
    int rows = pointers ? NSIZES : NSIZES - 1;
    // A list too short for all rows leaves the 24-bit type out: with 1,2,4,4,4,8 the fourth number
    // goes to long and the 24-bit size stays as it was. Rows beyond the end of the list also keep
    // their values.
    bool skip24 = n < rows;
    int k = 0;
    for (int r = 0; r < rows && k < n; r++) {
        size_row_t &row = sizes.rows[r];
        if (skip24 && row.code == PP_T_INT24)
            continue;
        uint16_t v = static_cast<uint16_t>(values[k++]);
        (pointers ? row.ptr : row.size) = v;
    }
}

unsigned eval_size(unsigned code, bool pointer)
{
    // An unknown code gives 0, which the plain size of a function pointer also gives at the start.
    const size_row_t *row = size_row(code);
    return row ? (pointer ? row->ptr : row->size) : 0;
}

void ppexpr_reset()
{
    sizes = initial_sizes;
}
