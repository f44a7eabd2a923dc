// Expressions of the assembly language.
#include "asparse.h"

#include <cstring>

#include "alert.h"
#include "asexpr.h"
#include "aslex.h"
#include "astokens.h"
#include "asgram.h"

namespace {

// Parses one expression by recursive descent, pulling tokens through tok() and building the value
// in the caller's as_value_t. The outermost parse_expression() takes a first term and folds each
// following operator and term into it, while term_from() handles prefixes and primary() the leaves
// and parentheses, which recurse into parse_expression(). The shared nesting state in ps bounds
// that recursion. A token that cannot continue the expression is pushed back, so the caller sees
// it next.
struct parser_t {
    unsigned depth = 0;
    bool exhausted = false;
} ps;

// Depth of the nested terms and parentheses, bounded so that a deep input
// ends the parse instead of the stack.
struct nest_t {
    bool ok;
    // The depth is raised even when the check fails, because the destructor lowers it in either
    // case.
    nest_t() : ok(++ps.depth <= PARSE_MAX_DEPTH)
    {
        // The message appears once per outermost expression, however many levels unwind
        // afterwards.
        if (!ok && !ps.exhausted) {
            ps.exhausted = true;
            alert_print_raw("memory exhausted");
        }
    }
    ~nest_t() { ps.depth--; }
};

// Every token read counts towards the end of error recovery.
int tok()
{
    gram_count_token();
    return lex_token();
}

int fail(int token)
{
    // Exhaustion has already been reported, so no syntax error is added to it.
    if (ps.exhausted)
        return PARSE_EXHAUSTED;
    lex_unget_token(token);
    gram_syntax_error();
    return PARSE_SYNTAX;
}

uint32_t float_bits(double d)
{
    // The value is narrowed to single precision first, then its bit pattern is taken: 1.0 gives
    // 0x3F800000.
    const float f = static_cast<float>(d);
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The operation of a binary operator token, 0 for none.
unsigned binary_op(int t)
{
    switch (t) {
    case TK_OROP: case TK_ANDOP: case TK_RELOP: case TK_SHIFTOP: case TK_MULOP:
        // These tokens each stand for several operators; the lexer value tells which, so it must
        // be read before the next token replaces it.
        return static_cast<unsigned>(lex_value.v_int);
    case TK_EQUALS: return EXPR_EQ;
    case TK_PLUS: return EXPR_PLUS;
    case TK_MINUS: return EXPR_MINUS;
    case TK_STAR: return EXPR_MUL;
    default: return 0;
    }
}

// Operators whose right operand's access flag joins the result's.
bool joins_flags(int t)
{
    return t == TK_OROP || t == TK_ANDOP || t == TK_RELOP || t == TK_SHIFTOP || t == TK_PLUS || t == TK_MULOP;
}

int term(as_value_t *v);

int primary(int t, as_value_t *v)
{
    *v = as_value_t{};
    switch (t) {
    case TK_INTEGER:
        v->v_offs = static_cast<int64_t>(lex_value.v_int);
        return PARSE_OK;
    case TK_STRING: {
        const char *s = lex_value.v_text ? lex_value.v_text : "";
        if (strlen(s) != 1)
            alert(875);
        // The character is sign-extended, so byte 0xFF yields -1.
        v->v_offs = static_cast<signed char>(s[0]);
        return PARSE_OK;
    }
    case TK_NAME: {
        as_symbol_t *sym = lex_value.v_sym;
        // The use count saturates at 0xFFFF instead of wrapping to zero.
        if (sym->s_uses < 0xFFFF)
            sym->s_uses++;
        // An equ or set symbol is replaced by its current value; other names stay symbolic
        // references.
        if (sym->s_flags & (AS_SYM_EQU | AS_SYM_SET))
            expr_copy(v, &sym->s_value);
        else
            *v = expr_name(sym);
        return PARSE_OK;
    }
    case TK_DOLLAR:
        v->v_rtype = OBJ_CMPLX_LOCCTR;
        v->v_sym = as_model.current_psect;
        if (v->v_sym && (v->v_sym->s_flags & AS_SYM_COMMON))
            v->v_flags |= VALUE_ACCESS;
        return PARSE_OK;
    case TK_TLABF:
    case TK_TLABB:
        v->v_rtype = t == TK_TLABF ? OBJ_CMPLX_TFWD : OBJ_CMPLX_TBACK;
        v->v_offs = static_cast<int64_t>(lex_value.v_int);
        return PARSE_OK;
    case TK_DEFINED: {
        const int s = tok();
        if (s != TK_STRING)
            return fail(s);
        v->v_rtype = OBJ_CMPLX_DEFD;
        v->v_string = lex_value.v_text;
        return PARSE_OK;
    }
    case TK_LPAREN: {
        // The nested call runs at depth 1 or more, so it does not clear ps.exhausted.
        int r = parse_expression(v);
        if (r != PARSE_OK)
            return r;
        const int close = tok();
        return close == TK_RPAREN ? PARSE_OK : fail(close);
    }
    default:
        return fail(t);
    }
}

int term_from(int t, as_value_t *v)
{
    nest_t nest;
    if (!nest.ok)
        return PARSE_EXHAUSTED;
    switch (t) {
    case TK_NOTOP:
    case TK_UNARYFN:
    case TK_MINUS: {
        // The operator is fetched before term() reads on and overwrites lex_value.
        const unsigned op = t == TK_MINUS ? EXPR_MINUS : static_cast<unsigned>(lex_value.v_int);
        int r = term(v);
        if (r == PARSE_OK)
            expr_unary(op, v);
        return r;
    }
    case TK_PLUS:
        return term(v);
    case TK_c:
    case TK_b: {
        const int colon = tok();
        if (colon != TK_COLON)
            return fail(colon);
        int r = term(v);
        // The flag is set after the operand is parsed, since primary() clears the whole value
        // first.
        if (r == PARSE_OK && t == TK_c)
            v->v_flags |= VALUE_ACCESS;
        return r;
    }
    default:
        return primary(t, v);
    }
}

int term(as_value_t *v)
{
    return term_from(tok(), v);
}

} // namespace

int parse_expression(as_value_t *out)
{
    if (ps.depth == 0)
        ps.exhausted = false;
    int t = tok();
    int r = PARSE_OK;
    if (t == TK_FLOAT) {
        *out = expr_const(float_bits(lex_value.v_float));
    } else if (t == TK_MINUS) {
        const int next = tok();
        if (next == TK_FLOAT) {
            *out = expr_const(float_bits(-lex_value.v_float));
        } else {
            // The minus is already consumed, so it is passed on as the token while its operand
            // goes back for term() to read.
            lex_unget_token(next);
            r = term_from(TK_MINUS, out);
        }
    } else {
        r = term_from(t, out);
    }
    if (r != PARSE_OK)
        return r;
    for (;;) {
        t = tok();
        const unsigned op = binary_op(t);
        if (!op) {
            lex_unget_token(t);
            return PARSE_OK;
        }
        // The right side is a single term, which gives equal precedence: 2+3*4 folds to 5*4, that
        // is 20.
        as_value_t right{};
        r = term(&right);
        if (r != PARSE_OK)
            return r;
        // The flags are worked out before expr_binary() and stored after it, so this rule alone
        // decides them; a constant right operand adds none.
        const uint8_t flags = out->v_flags | (joins_flags(t) && !expr_is_const(&right) ? right.v_flags : 0);
        expr_binary(op, out, &right);
        out->v_flags = flags;
    }
}
