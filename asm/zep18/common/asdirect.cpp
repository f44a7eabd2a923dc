// The directive statements.
#include "asdirect.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <strings.h>

#include "alert.h"
#include "ascfg.h"
#include "asexpr.h"
#include "aspool.h"
#include "asgram.h"
#include "asinput.h"
#include "aslex.h"
#include "asmacro.h"
#include "asnode.h"
#include "asops.h"
#include "assym.h"
#include "astokens.h"
#include "cfgdata.h"
#include "chipinfo.h"
#include "stringcache.h"

// Carries out one directive statement at a time: direct_statement picks a handler by keyword, the
// handler pulls its operands through next(), and the result becomes a node, a flag or value on a
// symbol, or a setting in direct, src, lex or node_ctx. The lexer classifies words by lex.mode and
// lex.psect_ctx, so a handler sets these before it reads a special word and puts them back
// afterwards. A token read too far is pushed back, which leaves the line end for the grammar.
// Settings change while the source is being read, whereas conditions are merely recorded as nodes
// for cond_resolve.
direct_state_t direct;

namespace {

// The program space that the table pointer's 22 bits address, configuration
// words and device ID included: no alignment can need more.
constexpr uint64_t AS_ADDRESS_SPACE = 0x400000;

// Storage behind pointers that outlive the statement: nodes link to the data items and symbols
// hold s_fninfo. A deque keeps the addresses of its existing elements when emplace_back adds one;
// a vector would move them and leave those pointers stale.
struct data_t {
    as_pool_t<as_dataitem_t> items; // the data lists of DB nodes
    std::deque<as_fninfo_t> fninfo;
} dd;

int next()
{
    return gram_next();
}

// The next token, which must be one of the statement's end.
bool at_end(int t)
{
    // A negative token counts as an end too, so a loop such as the one in skip_rest stops there as
    // well as at a line end or a comment.
    return t < 0 || t == TK_EOL || t == TK_COMMENT;
}

// A comma, or the end of the statement (left unread): false at the end.
bool more_items()
{
    // Serves as the condition of the item loops. After true the comma is consumed and an item has
    // to follow, so a trailing comma makes the next item reader meet the line end.
    const int t = next();
    if (t == TK_COMMA)
        return true;
    if (!at_end(t))
        gram_error_at(t);
    lex_unget_token(t);
    return false;
}

// An expression read in the ordinary lexer mode.
as_value_t plain_expression()
{
    // Callers are in the middle of a flag or option list, where the lexer gives words a special
    // meaning. Both settings are cleared for the expression and put back so that the next flag or
    // option is recognized again.
    const uint32_t mode = lex.mode, ctx = lex.psect_ctx;
    lex.mode = 0;
    lex.psect_ctx = 0;
    as_value_t v = gram_expression();
    lex.mode = mode;
    lex.psect_ctx = ctx;
    return v;
}

bool non_negative(const as_value_t &v)
{
    // Constness is tested first: the offset of a relocatable value says nothing about its final
    // sign.
    return expr_is_const(&v) && v.v_offs >= 0;
}

// A value that must fit a field of the given width: 1339 and false when it
// does not.
bool fits(uint64_t value, unsigned bits)
{
    // With 8 bits 255 passes and 256 is reported. The width must stay below 64, because a shift by
    // 64 is undefined; the callers here use 8 and 16.
    if (value < (uint64_t{1} << bits))
        return true;
    alert(1339, bits, "unsigned");
    return false;
}

as_symbol_t *name_operand()
{
    const int t = next();
    if (t != TK_NAME)
        gram_error_at(t);
    // lex_value belongs to the token read last, so the symbol has to be taken before another token
    // is read.
    return lex_value.v_sym;
}

uint64_t integer_operand()
{
    const int t = next();
    if (t != TK_INTEGER)
        gram_error_at(t);
    return lex_value.v_int;
}

// s or "(" s ")".
const char *text_operand()
{
    int t = next();
    const bool paren = t == TK_LPAREN;
    if (paren)
        t = next();
    if (t != TK_STRING)
        gram_error_at(t);
    // Taken before gram_expect reads the closing parenthesis, since that token may replace
    // lex_value.
    const char *s = lex_value.v_text;
    if (paren)
        gram_expect(TK_RPAREN);
    return s;
}

as_fninfo_t *fninfo(as_symbol_t *sym)
{
    // The record is made on first use and reused later, so several directives about one function
    // add to the same data.
    if (!sym->s_fninfo)
        sym->s_fninfo = &dd.fninfo.emplace_back();
    sym->s_flags |= AS_SYM_FNINFO;
    return sym->s_fninfo;
}

// Adds a symbol to a set ordered by creation sequence.
void add_to_set(std::vector<as_symbol_t *> &set, as_symbol_t *sym)
{
    // The binary search finds the first symbol whose s_seq is not below the new one. With 2, 5 and
    // 9 in the set, adding 7 inserts before 9 and adding 5 finds it present. Comparing a single
    // element is enough as long as sequence numbers are distinct.
    auto at = std::lower_bound(set.begin(), set.end(), sym,
                               [](const as_symbol_t *a, const as_symbol_t *b) { return a->s_seq < b->s_seq; });
    if (at == set.end() || *at != sym)
        set.insert(at, sym);
}

// ---- data and space ----

as_dataitem_t *new_item(const as_value_t &v)
{
    as_dataitem_t *item = dd.items.take();
    item->d_value = v;
    return item;
}

void data_list(uint32_t size)
{
    as_node_t *n = gram_make_node(TK_DB, size);
    // Points at the link to be filled next, first n_data and then the d_next of the last item, so
    // the first item needs no special case and source order is kept.
    as_dataitem_t **tail = &n->n_data;
    lex.mode = LEX_MODE_ESCQUOTE;
    do {
        const int t = next();
        if (t == TK_STRING) {
            // Saved because looking at the following token replaces lex_value, and the text is
            // needed on both paths below.
            const lex_value_t string = lex_value;
            const int u = next();
            lex_unget_token(u);
            // What follows decides the meaning: in "AB",1 the string is data and yields the bytes
            // 65 and 66, while in 'A'+1 it starts an expression.
            if (u == TK_COMMA || at_end(u)) {
                // a string item: one byte per character
                if (!*string.v_text)
                    alert(876);
                // An empty string gets message 876 and adds no item. Characters go through signed
                // char, so byte 0xE9 becomes the value -23 whatever the signedness of plain char.
                for (const char *p = string.v_text; *p; p++) {
                    *tail = new_item(expr_const(static_cast<signed char>(*p)));
                    tail = &(*tail)->d_next;
                }
                // In a do-while loop, continue goes to the condition, so more_items still consumes
                // the comma or stops at the line end.
                continue;
            }
            // a character constant that an operator follows
            lex_value = string;
            // Pushed back after the token that follows it, because gram_expression has to meet the
            // string first and then the operator. Its lex_value was put back just before for the
            // same reason.
            lex_unget_token(t);
        } else {
            lex_unget_token(t);
        }
        *tail = new_item(gram_expression());
        tail = &(*tail)->d_next;
    } while (more_items());
    lex.mode = 0;
}

void space_directive()
{
    // Zero passes the check. The expression itself is kept as the operand, and unlike ORG and
    // ALIGN the node gets no n_arg.
    as_value_t e = gram_expression();
    if (!non_negative(e))
        alert(854);
    as_node_t *n = gram_make_node(TK_DS, 0);
    n->n_op1.o_kind = AS_OPND_LITERAL;
    n->n_op1.o_value = e;
}

void org_directive()
{
    as_value_t e = gram_expression();
    if (!non_negative(e))
        alert(855);
    as_node_t *n = gram_make_node(TK_ORG, 0);
    // The bare number goes into n_arg and the full expression stays in the operand, so both forms
    // are at hand later.
    n->n_arg = static_cast<uint64_t>(e.v_offs);
    n->n_op1.o_kind = AS_OPND_LITERAL;
    n->n_op1.o_value = e;
}

void align_directive()
{
    as_value_t e = gram_expression();
    // Constness and the lower bound come first, so the cast to unsigned in the second test sees
    // positive numbers. An alignment of exactly 0x400000 still passes.
    if (!expr_is_const(&e) || e.v_offs < 1) {
        alert(856);
    } else if (static_cast<uint64_t>(e.v_offs) > AS_ADDRESS_SPACE) {
        // padding to it would write more than any device holds
        alert(2401, static_cast<unsigned long long>(e.v_offs), static_cast<unsigned long long>(AS_ADDRESS_SPACE));
        // An alignment of 1 asks for no padding, so the node stays in the list without moving
        // anything after the message.
        e.v_offs = 1;
    }
    as_node_t *n = gram_make_node(TK_ALIGN, 0);
    n->n_arg = static_cast<uint64_t>(e.v_offs);
    n->n_op1.o_kind = AS_OPND_LITERAL;
    n->n_op1.o_value = e;
}

void dabs_directive()
{
    // The three numbers are copied one by one, since each further token may replace lex_value. The
    // result goes to dabs_add and no node is made.
    const uint64_t space = integer_operand();
    gram_expect(TK_COMMA);
    const uint64_t address = integer_operand();
    gram_expect(TK_COMMA);
    const uint64_t size = integer_operand();
    as_symbol_t *sym = nullptr;
    int t = next();
    if (t == TK_COMMA) {
        sym = name_operand();
        if (!(sym->s_flags & AS_SYM_UNDEF)) {
            // Cut to 32 bits just as in the dabs_add call below. Going through uint32_t first
            // makes 0xFFFFFFFF compare as 4294967295 and not as -1.
            as_value_t addr = expr_const(static_cast<int64_t>(static_cast<uint32_t>(address)));
            if (!expr_equal(&sym->s_value, &addr))
                alert(845, sym->s_name);
        }
    } else {
        lex_unget_token(t);
    }
    dabs_add(static_cast<uint8_t>(space), static_cast<uint32_t>(address), static_cast<uint32_t>(size), sym);
}

// ---- symbols ----

void equ_directive(int token, as_symbol_t *sym)
{
    // Read before the symbol is touched, so that "x SET x+1" computes with the old value of x.
    as_value_t e = gram_expression();
    if (token == TK_EQU) {
        // A repeated EQU is accepted when the value agrees: 5 and 5 pass, 5 and then 6 gives
        // message 845. SET skips the comparison because it is meant to change the value.
        if (!(sym->s_flags & AS_SYM_UNDEF) && !expr_equal(&sym->s_value, &e))
            alert(845, sym->s_name);
        sym->s_flags |= AS_SYM_EQU;
    } else {
        sym->s_flags |= AS_SYM_SET;
    }
    expr_copy(&sym->s_value, &e);
    // From here on the symbol counts as defined, which the checks in dabs_directive and
    // scope_directive rely on.
    sym->s_flags &= ~AS_SYM_UNDEF;
    as_node_t *n = gram_make_node(token, 0);
    n->n_op1.o_value = expr_name(sym);
    // The symbol holds just its latest value, and a later SET replaces it, so the node keeps the
    // value that was valid at this statement.
    n->n_op2.o_value = e;
}

void scope_directive(int token)
{
    do {
        int t = next();
        // An optional "c:" before the name is checked for its colon and then dropped; it has no
        // influence on the flags.
        if (t == TK_c) {
            gram_expect(TK_COLON);
            t = next();
        }
        if (t != TK_NAME)
            gram_error_at(t);
        as_symbol_t *sym = lex_value.v_sym;
        switch (token) {
        // EXTRN on a symbol that already has a value is reported with 862, and PUBLIC on one
        // declared external with 863, so the clash is noticed in either order.
        case TK_EXTRN:
            if (!(sym->s_flags & AS_SYM_UNDEF))
                alert(862);
            sym->s_flags |= AS_SYM_GLOBAL | AS_SYM_EXTERN;
            break;
        case TK_PUBLIC:
            if (sym->s_flags & AS_SYM_EXTERN)
                alert(863);
            sym->s_flags |= AS_SYM_GLOBAL;
            break;
        // LOCAL does not look for a clash with global scope here. For psects psect_directive makes
        // that check once the flags are read.
        case TK_LOCAL:
            sym->s_flags |= AS_SYM_LOCAL;
            break;
        default:
            sym->s_flags |= AS_SYM_GLOBAL;
            break;
        }
        // counts as referenced
        sym->s_uses = 32767;
    } while (more_items());
}

// ---- psects ----

struct value_flag_t {
    // The AS_PGIVEN bit that remembers in p_given that the flag has appeared, since the field
    // value alone cannot tell zero from not given.
    uint8_t given;
    // Message numbers: bad for a value that is negative or not constant, redefined for a repeat
    // that differs from the first.
    unsigned bad, redefined;
    unsigned bits; // 0: no width check
};

// A value flag: stored when new, kept (with the redefined message) when it
// differs from one given before.
template <typename T>
void value_flag(as_psect_t &p, T *field, const value_flag_t &f)
{
    gram_expect(TK_EQUALS);
    as_value_t e = plain_expression();
    // Seen as unsigned, a negative value becomes huge: -1 turns into 2^64-1, which the width test
    // further down catches.
    const uint64_t v = static_cast<uint64_t>(e.v_offs);
    if (!non_negative(e)) {
        alert(f.bad);
        // A field without a width, or a value that happens to fit, goes on and is stored even
        // though it was reported.
        if (f.bits && v >= (uint64_t{1} << f.bits))
            return; // reported once; a narrow field keeps no wrapped value
    } else if (f.bits && !fits(v, f.bits)) {
        return;
    }
    // The first value wins. After "delta=2" another "delta=2" passes silently, while "delta=1" is
    // reported and 2 stays. The comparison uses the width of the field, as the stored value does.
    if (p.p_given & f.given) {
        if (*field != static_cast<T>(v))
            alert(f.redefined);
        return;
    }
    *field = static_cast<T>(v);
    p.p_given |= f.given;
}

void optim_words(as_psect_t &p)
{
    gram_expect(TK_EQUALS);
    // Each turn takes one word and then looks for a colon; "inline:pa" therefore sets two bits.
    // Bits are added to what earlier statements for the same psect have set.
    for (;;) {
        int t = next();
        switch (t) {
        case TK_P_inline: p.p_optim |= AS_POPT_INLINE; break;
        case TK_P_pa: p.p_optim |= AS_POPT_PA; break;
        case TK_P_jump: p.p_optim |= AS_POPT_JUMP; break;
        case TK_P_peep: p.p_optim |= AS_POPT_PEEP; break;
        case TK_P_remove: p.p_optim |= AS_POPT_REMOVE; break;
        case TK_P_codecov: p.p_optim |= AS_POPT_CODECOV; break;
        // The colon goes back so that the separator test after the switch reads it; "inline::pa"
        // is accepted that way.
        case TK_COLON: lex_unget_token(t); break; // an empty word
        default:
            if (t == TK_COMMA || at_end(t)) {
                // The break leaves just the switch. The code after it reads the same token again,
                // finds no colon, pushes it back and ends the loop.
                lex_unget_token(t);
                break;
            }
            gram_error_at(t);
        }
        t = next();
        if (t != TK_COLON) {
            lex_unget_token(t);
            break;
        }
    }
    p.p_optim |= AS_POPT_GIVEN;
    // An explicit list decides both fields afresh from the collected bits: "optim=inline:remove"
    // gives p_inline 1 and p_keep 0, while "optim=pa" alone gives 0 and 1. An earlier "inline" or
    // "keep" flag is overridden by this.
    p.p_inline = (p.p_optim & AS_POPT_INLINE) ? 1 : 0;
    p.p_keep = (p.p_optim & AS_POPT_REMOVE) ? 0 : 1;
}

// class= and with=: a second, different name is reported and not taken.
void named_flag(as_symbol_t **field, uint32_t ns, unsigned redefined)
{
    gram_expect(TK_EQUALS);
    // The name after the equals sign is looked up in its own name space, classes or psects. The
    // psect context returns right after that one token because more flags may follow.
    lex.psect_ctx = ns;
    const int t = next();
    lex.psect_ctx = LEX_PSECT_CONTEXT;
    if (t != TK_NAME)
        gram_error_at(t);
    as_symbol_t *sym = lex_value.v_sym;
    // Symbols are compared by address, so naming the same class or psect again is not a clash.
    if (*field && *field != sym) {
        alert(redefined);
        return;
    }
    *field = sym;
}

void psect_flag(as_symbol_t *ps, int t)
{
    // Repeated PSECT statements for one name end up in the same p, so flags accumulate over the
    // source.
    as_psect_t &p = ps->s_psect;
    switch (t) {
    case TK_PFLAG: ps->s_flags |= lex_value.v_int; break;
    case TK_P_size: value_flag(p, &p.p_size, {AS_PGIVEN_SIZE, 864, 865, 0}); break;
    // The initializer gives the p_given bit, the two message numbers and the width: a limit may
    // reach 65535, delta and space 255, and a width of 0 means no check.
    case TK_P_limit: value_flag(p, &p.p_limit, {AS_PGIVEN_LIMIT, 1013, 1014, 16}); break;
    case TK_P_reloc: value_flag(p, &p.p_reloc, {AS_PGIVEN_RELOC, 866, 867, 0}); break;
    case TK_P_delta: value_flag(p, &p.p_delta, {AS_PGIVEN_DELTA, 868, 869, 8}); break;
    case TK_P_space: value_flag(p, &p.p_space, {AS_PGIVEN_SPACE, 871, 872, 8}); break;
    case TK_P_class: named_flag(&p.p_class, AS_SYM_CLASS, 873); break;
    case TK_P_with: named_flag(&p.p_with, AS_SYM_PSECT, 874); break;
    case TK_P_group: {
        gram_expect(TK_EQUALS);
        as_value_t e = plain_expression();
        if (!expr_is_const(&e))
            alert(847);
        // Groups have no p_given bit, so a later "group=" simply replaces the earlier number.
        p.p_group = static_cast<uint32_t>(e.v_offs);
        break;
    }
    case TK_P_inline: p.p_inline = 1; break;
    case TK_P_keep: p.p_keep = 1; break;
    case TK_P_noexec: p.p_noexec = 1; break;
    case TK_P_lowdata: p.p_lowdata = 1; break;
    case TK_P_minzor: p.p_optim |= AS_POPT_MINZOR; break;
    case TK_P_codecov: p.p_optim |= AS_POPT_CODECOV; break;
    case TK_P_optim: optim_words(p); break;
    default: gram_error_at(t);
    }
}

void psect_directive()
{
    // Has to be set before the name is read, since the lexer then looks it up as a psect; flags
    // are read in the same context.
    lex.psect_ctx = LEX_PSECT_CONTEXT;
    int t = next();
    if (t != TK_NAME || !(lex_value.v_sym->s_flags & AS_SYM_PSECT))
        gram_error_at(t);
    as_symbol_t *ps = lex_value.v_sym;
    comments_to_psect(ps);
    as_model.current_psect = ps;
    t = next();
    if (!at_end(t)) {
        // The comma between the name and its first flag may be left out; between flags more_items
        // demands it.
        if (t == TK_COMMA)
            t = next();
        for (;;) {
            psect_flag(ps, t);
            if (!more_items())
                break;
            t = next();
        }
    } else {
        lex_unget_token(t);
    }
    as_psect_t &p = ps->s_psect;
    // Judged after the flags, because one of them may have made the psect local. Without that mark
    // it becomes global, and carrying both marks gives message 857.
    if (!(ps->s_flags & AS_SYM_LOCAL))
        ps->s_flags |= AS_SYM_GLOBAL;
    else if (ps->s_flags & AS_SYM_GLOBAL)
        alert(857);
    // Note psects hold no code, so they are marked as not executable, and grouping, inlining,
    // optimization and keep settings are cleared, with the message given once per run.
    if (ps->s_flags & AS_SYM_NOTE) {
        p.p_noexec = 1;
        if (p.p_group || p.p_inline || p.p_optim || p.p_keep) {
            alert_once(1519);
            p.p_group = 0;
            p.p_inline = 0;
            p.p_optim = 0;
            p.p_keep = 0;
        }
    }
    lex.psect_ctx = 0;
}

// ---- conditionals, messages, titles ----

void condition(int token)
{
    // Nothing is skipped while parsing. The condition is stored, and statements in a branch that
    // is dropped later have already been parsed, so an EQU there has set its symbol.
    as_value_t e = gram_expression();
    expr_simplify(&e);
    as_node_t *n = gram_make_node(token, 0);
    n->n_op1.o_kind = AS_OPND_LITERAL;
    n->n_op1.o_value = e;
}

void message_directive(uint32_t kind)
{
    // Read before the node is made, so a statement without a proper text adds no node.
    const char *text = text_operand();
    node_set_text(gram_make_node(TK_MESSG, kind), text);
}

void title_directive(bool sub)
{
    const char *text = text_operand();
    // Both kinds make a TK_TITLE node. They differ in the field of direct that keeps the text,
    // where the last one read wins and is used for the listing header.
    node_set_text(gram_make_node(TK_TITLE, 0), text);
    (sub ? direct.subtitle : direct.title) = text;
}

// ---- listing controls ----

void set_listing(bool on)
{
    // Switching on works unconditionally, but switching off is ignored while list_all is set, so
    // that option overrides the source.
    if (on)
        src.listing = 1;
    else if (!src.list_all)
        src.listing = 0;
}

void set_expand(bool on)
{
    if (on)
        src.expand_listing = true;
    else if (!src.list_all)
        src.expand_listing = false;
}

// The device named by "p=" or "processor", read in the name mode.
void processor_name(uint32_t resume_mode)
{
    lex.mode = LEX_MODE_PROCNAME;
    const int t = next();
    // Put back before the token is checked, so the special mode covers exactly one token.
    lex.mode = resume_mode;
    if (t != TK_LNAME)
        gram_error_at(t);
    const chip_info_t *dev = as_device();
    // Compared without regard to case, and merely compared: the statement never selects the
    // device, a different name just gives message 2070.
    if (dev && dev->c_name && strcasecmp(dev->c_name, lex_value.v_text) != 0)
        alert(2070);
}

void list_options()
{
    lex.mode = LEX_MODE_LIST;
    int t = next();
    // A bare LIST or NOLIST has no options; the caller has applied the on or off already.
    if (at_end(t)) {
        lex_unget_token(t);
        lex.mode = 0;
        return;
    }
    for (;;) {
        switch (t) {
        case TK_L_c:
        case TK_L_n: {
            gram_expect(TK_EQUALS);
            as_value_t e = plain_expression();
            const bool width = t == TK_L_c;
            // The width must be at least 49 and the length at least 15. A smaller number is
            // reported and leaves the earlier setting: c=48 gives message 860, c=49 is taken.
            if (!non_negative(e)) {
                alert(width ? 859 : 861);
            } else if (width) {
                if (e.v_offs >= 49)
                    direct.page_width = static_cast<uint32_t>(e.v_offs);
                else
                    alert(860);
            } else {
                if (e.v_offs >= 15)
                    direct.page_length = static_cast<uint32_t>(e.v_offs);
                else
                    alert(835);
            }
            break;
        }
        case TK_L_t: {
            gram_expect(TK_EQUALS);
            const int u = next();
            // The on or off is checked for form and then dropped.
            if (u != TK_L_on && u != TK_L_off)
                gram_error_at(u);
            break;
        }
        case TK_L_p:
            gram_expect(TK_EQUALS);
            processor_name(LEX_MODE_LIST);
            break;
        case TK_L_r: {
            gram_expect(TK_EQUALS);
            const int u = next();
            if (u != TK_RADIXNAME)
                gram_error_at(u);
            alert(2069);
            lex.radix = static_cast<uint32_t>(lex_value.v_int);
            break;
        }
        default:
            gram_error_at(t);
        }
        // the options end at anything but a comma (inside "opt" the next control)
        t = next();
        // Under "opt" a list control may be followed by another control word, which must go back
        // for opt_controls to read.
        if (t != TK_COMMA) {
            lex_unget_token(t);
            break;
        }
        t = next();
    }
    lex.mode = 0;
}

void asmopt_word(int t)
{
    switch (t) {
    case TK_A_off: node_ctx.asmopt |= AS_NODE_NOOPT; break;
    case TK_A_on: node_ctx.asmopt &= ~AS_NODE_NOOPT; break;
    // The whole option word is saved, not just the on/off bit. A pop without a push gives message
    // 1507 and leaves the current setting alone.
    case TK_A_push: direct.asmopt_stack.push_back(node_ctx.asmopt); break;
    case TK_A_pop:
        if (direct.asmopt_stack.empty()) {
            alert(1507);
        } else {
            node_ctx.asmopt = direct.asmopt_stack.back();
            direct.asmopt_stack.pop_back();
        }
        break;
    default: gram_error_at(t);
    }
}

// "opt" and "$": the older control words, each reported as deprecated.
void opt_controls()
{
    lex.mode = LEX_MODE_OPT;
    int t = next();
    do {
        // Can be true on the first pass alone, since the loop condition ends the later ones: a
        // bare "opt" is an error.
        if (at_end(t))
            gram_error_at(t);
        // Word and value are copied before the operands are read, because reading on replaces the
        // lexer's current token.
        const char *word = strcache_dup(lex_text());
        const uint64_t value = lex_value.v_int;
        alert(2068, word);
        lex.mode = 0;
        switch (t) {
        case TK_TITLE: title_directive(false); break;
        case TK_SUBTITLE: title_directive(true); break;
        case TK_INCLUDE: {
            // The order matters: the name is read, the node is added, and then the input is
            // switched. No token may be read after src_open, or it would already come from the
            // included file.
            const char *name = text_operand();
            node_set_text(gram_make_node(TK_INCLUDE, 0), name);
            src_open(name);
            // the statement ends here; the rest of the line is read after
            // the included file
            lex.mode = 0;
            // Stands in for the line end that was not read yet, so the grammar can finish the
            // statement.
            lex_unget_token(TK_EOL);
            return;
        }
        case TK_COND: break;
        case TK_EXPAND: set_expand(value != 0); break;
        case TK_LIST:
            set_listing(value != 0);
            list_options();
            break;
        case TK_CALLSTACK: node_ctx.callstack = static_cast<uint32_t>(integer_operand()); break;
        case TK_ASMOPT_ONOFF: asmopt_word(value ? TK_A_on : TK_A_off); break;
        case TK_ASMOPT_PUSHPOP: asmopt_word(value ? TK_A_push : TK_A_pop); break;
        case TK_PAGELENGTH: direct.page_length = static_cast<uint32_t>(integer_operand()); break;
        case TK_PAGEWIDTH: direct.page_width = static_cast<uint32_t>(integer_operand()); break;
        default: gram_error_at(t);
        }
        // Set again on each turn because the control was handled in ordinary mode, and
        // list_options also leaves the mode at 0.
        lex.mode = LEX_MODE_OPT;
        t = next();
    } while (!at_end(t));
    lex_unget_token(t);
    lex.mode = 0;
}

void debug_source()
{
    lex.mode = LEX_MODE_DEBUGSRC;
    const int t = next();
    lex.mode = 0;
    switch (t) {
    // The setting is a small number, 1 for c and 2 for asm. Push and pop work as for ASMOPT, with
    // message 1523 when the stack is empty.
    case TK_D_c: node_ctx.dbgsrc = 1; break;
    case TK_D_asm: node_ctx.dbgsrc = 2; break;
    case TK_D_push: direct.dbgsrc_stack.push_back(node_ctx.dbgsrc); break;
    case TK_D_pop:
        if (direct.dbgsrc_stack.empty()) {
            alert(1523);
        } else {
            node_ctx.dbgsrc = direct.dbgsrc_stack.back();
            direct.dbgsrc_stack.pop_back();
        }
        break;
    default: gram_error_at(t);
    }
}

unsigned message_number()
{
    const int t = next();
    if (t != TK_INTEGER)
        gram_error_at(t);
    return static_cast<unsigned>(lex_value.v_int);
}

void errorlevel()
{
    lex.mode = LEX_MODE_ERRLEVEL;
    do {
        const int t = next();
        switch (t) {
        case TK_INTEGER:
            // A bare 0, 1 or 2 acts on the message state as a whole, and another number gives
            // 2221. With a sign in front, the number names a single message.
            switch (lex_value.v_int) {
            case 0: alert_state_op(0, ALERT_OP_CLEAR); break;
            case 1: alert_state_op(0, ALERT_OP_DISABLE_MESSAGES); break;
            case 2: alert_state_op(0, ALERT_OP_DISABLE_ALL); break;
            default: alert(2221, static_cast<unsigned long long>(lex_value.v_int)); break;
            }
            break;
        case TK_PLUS: alert_state_op(message_number(), ALERT_STATE_DEFAULT); break;
        case TK_MINUS: {
            const unsigned n = message_number();
            // Only warnings and plain messages can be switched off; for another number 1607 is
            // given and its state stays.
            if (alert_is_warning(n) || alert_is_message(n))
                alert_state_op(n, ALERT_STATE_DISABLED);
            else
                alert(1607, n);
            break;
        }
        case TK_BANG: alert_state_op(message_number(), ALERT_STATE_AS_ERROR); break;
        case TK_E_push: alert_state_op(0, ALERT_OP_PUSH); break;
        case TK_E_pop: alert_state_op(0, ALERT_OP_POP); break;
        default: gram_error_at(t);
        }
    } while (more_items());
    lex.mode = 0;
}

// "__maxram" and the like: accepted as written.
void skip_rest()
{
    for (;;) {
        const int t = next();
        if (at_end(t)) {
            lex_unget_token(t);
            return;
        }
    }
}

// ---- source positions ----

bool in_expansion()
{
    // Text from a macro body is still checked for syntax, but numbers, file names and "#"
    // positions in it are not applied, so positions keep referring to the place of the call.
    return macro_depth() > 0;
}

void line_directive()
{
    const int t = next();
    if (t == TK_HASH) {
        node_ctx.cline_follows = true;
        return;
    }
    if (t != TK_INTEGER)
        gram_error_at(t);
    if (in_expansion())
        return;
    const uint64_t n = lex_value.v_int;
    src.c_line = n;
    node_ctx.cline_follows = false;
    // When the number equals the current line, the counter steps back by one, for instance from 20
    // to 19.
    if (n == src.cur_line)
        src.cur_line = n - 1;
}

void file_directive()
{
    const int t = next();
    if (t != TK_STRING)
        gram_error_at(t);
    if (in_expansion())
        return;
    src.c_file = *lex_value.v_text ? lex_value.v_text : src.level_file;
}

void hash_directive()
{
    int t = next();
    // A bare "#" returns to the real position in the file being read, undoing an earlier "#" line.
    if (at_end(t)) {
        lex_unget_token(t);
        if (!in_expansion()) {
            src.cur_line = src.file_line;
            src.cur_file = src.level_file;
        }
        return;
    }
    if (t != TK_INTEGER)
        gram_error_at(t);
    const uint64_t n = lex_value.v_int;
    t = next();
    const char *name = nullptr;
    if (t == TK_STRING) {
        // Kept before the flag numbers are read, since they replace lex_value.
        name = lex_value.v_text;
        // trailing flag numbers
        for (t = next(); t == TK_INTEGER; t = next()) {
        }
    }
    if (!at_end(t))
        gram_error_at(t);
    lex_unget_token(t);
    if (in_expansion())
        return;
    if (!name) {
        // The number names the following line, so one less is stored: "# 10" leaves 9.
        src.cur_line = src.c_line = n - 1;
        return;
    }
    const size_t len = strlen(name);
    // Preprocessor markers such as <built-in> are not files and leave the position unchanged. The
    // length test keeps an empty name from being indexed at -1.
    if (name[0] == '<' || (len && name[len - 1] == '>'))
        return;
    src.cur_line = n - 1;
    src.cur_file = src.c_file = name;
    src.c_line = src.cur_line;
}

// ---- function information ----

void fn_pair(int token)
{
    as_symbol_t *f = name_operand();
    gram_expect(TK_COMMA);
    as_fninfo_t *fi = fninfo(f);
    if (token == TK_FNINDIR) {
        int t = next();
        bool negative = false;
        if (t == TK_MINUS) {
            negative = true;
            t = next();
        }
        if (t != TK_INTEGER)
            gram_error_at(t);
        // Negating as unsigned and cutting to 16 bits gives two's complement, so -1 and 65535 end
        // up as the same entry. The list stays sorted and free of duplicates.
        const uint64_t raw = negative ? 0 - lex_value.v_int : lex_value.v_int;
        const int16_t sig = static_cast<int16_t>(static_cast<uint16_t>(raw));
        auto at = std::lower_bound(fi->fi_indir.begin(), fi->fi_indir.end(), sig);
        if (at == fi->fi_indir.end() || *at != sig)
            fi->fi_indir.insert(at, sig);
        return;
    }
    as_symbol_t *g = name_operand();
    // The second function gets a record as well, even if no directive names it first.
    fninfo(g);
    add_to_set(token == TK_FNCALL ? fi->fi_calls : token == TK_FNARG ? fi->fi_args : fi->fi_breaks, g);
}

void fnsize()
{
    as_symbol_t *f = name_operand();
    gram_expect(TK_COMMA);
    as_value_t e1 = gram_expression();
    gram_expect(TK_COMMA);
    as_value_t e2 = gram_expression();
    if (!non_negative(e1) || !non_negative(e2)) {
        alert(853);
        return;
    }
    const uint64_t locals = static_cast<uint64_t>(e1.v_offs), args = static_cast<uint64_t>(e2.v_offs);
    // Both are checked before either is used, so two oversized numbers are both reported and a
    // good one is still taken.
    const bool ok1 = fits(locals, 16), ok2 = fits(args, 16);
    as_fninfo_t *fi = fninfo(f);
    // Repeated statements keep the largest of each: 4,2 followed by 3,6 leaves 4 locals and 6
    // bytes of arguments.
    if (ok1)
        fi->fi_locals = std::max<uint16_t>(fi->fi_locals, static_cast<uint16_t>(locals));
    if (ok2)
        fi->fi_argsize = std::max<uint16_t>(fi->fi_argsize, static_cast<uint16_t>(args));
    f->s_flags |= AS_SYM_FNSIZE;
}

void signat()
{
    as_symbol_t *f = name_operand();
    gram_expect(TK_COMMA);
    const uint64_t n = integer_operand();
    if (!fits(n, 16))
        return;
    // Reached with a fitting number only, so a signature that is too large neither creates the
    // record nor sets the flag. A later signature replaces an earlier one.
    fninfo(f)->fi_signat = static_cast<uint16_t>(n);
    f->s_flags |= AS_SYM_SIGNAT;
}

void fnconf()
{
    lex.mode = LEX_MODE_NAMES;
    const char *names[3];
    for (int i = 0; i < 3; i++) {
        if (i)
            gram_expect(TK_COMMA);
        const int t = next();
        if (t != TK_STRING)
            gram_error_at(t);
        names[i] = lex_value.v_text;
    }
    int t = next();
    if (t == TK_COMMA) {
        const uint64_t depth = integer_operand();
        // Without the fourth operand, or with one too large, the depth set before stays.
        if (fits(depth, 16))
            direct.fnconf.fc_depth = static_cast<uint16_t>(depth);
    } else {
        lex_unget_token(t);
    }
    lex.mode = 0;
    // Stored once the operands have been read, so a statement that breaks off in the names does
    // not leave a mixture of old and new names.
    direct.fnconf.fc_psect = names[0];
    direct.fnconf.fc_local = names[1];
    direct.fnconf.fc_arg = names[2];
}

void fnalign()
{
    std::vector<as_symbol_t *> group;
    do {
        as_symbol_t *f = name_operand();
        fninfo(f);
        group.push_back(f);
    } while (more_items());
    // One statement makes one group, in the order written. as_hand_directives later passes the
    // groups to the object writer.
    direct.fnalign.push_back(std::move(group));
}

// ---- configuration ----

const char *hex_text(uint64_t n)
{
    return strcache_printf("0x%llX", static_cast<unsigned long long>(n));
}

// One name = value item, its left token read.
void config_item(int left)
{
    // The caller has read the left token, so lex_value still describes it. It must be saved before
    // the equals sign and the right token replace it.
    const lex_value_t lv = lex_value;
    gram_expect(TK_EQUALS);
    const int right = next();
    const lex_value_t rv = lex_value;
    const char *what = nullptr;
    switch (left) {
    case TK_CFGSETTING: what = cfg_get_setting_name(static_cast<cfg_setting_t *>(lv.v_cfg)); break;
    case TK_CFGREG: what = cfg_get_reg_name(static_cast<cfg_reg_t *>(lv.v_cfg)); break;
    case TK_CFGNAME411: case TK_STRING: what = lv.v_text; break;
    default: gram_error_at(left);
    }
    // Known settings with known values go by name, and a number is programmed for a setting,
    // register or TK_CFGNAME411. A plain string on the left ends in message 1363 with a number or
    // a string, and so does a string given to a known setting or register.
    if (left == TK_CFGSETTING && right == TK_CFGVALUE)
        cfg_prog_with_name(what, cfg_get_value_name(static_cast<cfg_value_t *>(rv.v_cfg)));
    else if (right == TK_INTEGER && left != TK_STRING)
        cfg_prog_with_value(what, rv.v_int);
    else if (right == TK_INTEGER)
        alert(1363, what, hex_text(rv.v_int));
    else if (right == TK_STRING && left == TK_CFGNAME411)
        cfg_prog_with_name(what, rv.v_text);
    else if (right == TK_STRING)
        alert(1363, what, rv.v_text);
    else
        gram_error_at(right);
}

void config_directive()
{
    lex.mode = LEX_MODE_CONFIG;
    // Cleared before and after, so that a register or setting from another CONFIG statement cannot
    // influence how names are read.
    lex.cfg_reg = nullptr;
    lex.cfg_setting = nullptr;
    int t = next();
    if (t == TK_STRING) {
        const lex_value_t s = lex_value;
        const int u = next();
        lex_unget_token(u);
        // The look at the following token replaced it, and config_item expects the value of the
        // left token on entry.
        lex_value = s;
        if (u != TK_EQUALS) {
            cfg_prog_from_string(s.v_text);
            // Marks the string as used up. The loop below still accepts further items after a
            // comma.
            t = TK_NONE;
        }
    }
    if (t != TK_NONE)
        config_item(t);
    while (more_items())
        config_item(next());
    lex.mode = 0;
    lex.cfg_reg = nullptr;
    lex.cfg_setting = nullptr;
}

} // namespace

// Dispatches on the keyword. Its own lex_value is taken first because it carries a variant, such
// as the item size of DB, the kind of message or on and off, and the first operand read would
// replace it.
void direct_statement(int token, as_symbol_t *name)
{
    const uint64_t value = lex_value.v_int;
    switch (token) {
    case TK_DB: data_list(static_cast<uint32_t>(value)); break;
    case TK_DS: space_directive(); break;
    case TK_ORG: org_directive(); break;
    case TK_ALIGN: align_directive(); break;
    case TK_DABS: dabs_directive(); break;
    case TK_EQU: case TK_SET: equ_directive(token, name); break;
    case TK_GLOBAL: case TK_EXTRN: case TK_PUBLIC: case TK_LOCAL: scope_directive(token); break;
    case TK_SIGNAT: signat(); break;
    case TK_PSECT: psect_directive(); break;
    case TK_IF: case TK_ELSIF: condition(token); break;
    case TK_ELSE: case TK_ENDIF: gram_make_node(token, 0); break;
    case TK_MESSG: message_directive(static_cast<uint32_t>(value)); break;
    case TK_TITLE: title_directive(false); break;
    case TK_SUBTITLE: title_directive(true); break;
    case TK_LIST:
        set_listing(value != 0);
        list_options();
        break;
    case TK_EXPAND: set_expand(value != 0); break;
    // Accepted without effect: the word has no operands and changes no state.
    case TK_COND: break;
    case TK_PAGELENGTH: direct.page_length = static_cast<uint32_t>(integer_operand()); break;
    case TK_PAGEWIDTH: direct.page_width = static_cast<uint32_t>(integer_operand()); break;
    case TK_OPT: case TK_DOLLAR: opt_controls(); break;
    case TK_ASMOPT: {
        lex.mode = LEX_MODE_ASMOPT;
        const int t = next();
        lex.mode = 0;
        asmopt_word(t);
        break;
    }
    case TK_DEBUG_SOURCE: debug_source(); break;
    case TK_CALLSTACK: node_ctx.callstack = static_cast<uint32_t>(integer_operand()); break;
    case TK_ERRORLEVEL: errorlevel(); break;
    case TK_RADIX: {
        const int t = next();
        if (t != TK_RADIXNAME)
            gram_error_at(t);
        lex.radix = static_cast<uint32_t>(lex_value.v_int);
        break;
    }
    case TK_PROCESSOR: processor_name(0); break;
    case TK_MAXRAM: case TK_BADRAM: skip_rest(); break;
    case TK_LINE: line_directive(); break;
    case TK_FILE: file_directive(); break;
    case TK_HASH: hash_directive(); break;
    case TK_FNADDR: case TK_FNROOT: {
        as_symbol_t *f = name_operand();
        fninfo(f);
        f->s_flags |= token == TK_FNADDR ? AS_SYM_FNADDR : AS_SYM_FNROOT;
        break;
    }
    case TK_FNCALL: case TK_FNARG: case TK_FNBREAK: case TK_FNINDIR: fn_pair(token); break;
    case TK_FNSIZE: fnsize(); break;
    case TK_FNCONF: fnconf(); break;
    case TK_FNALIGN: fnalign(); break;
    case TK_CONFIG: config_directive(); break;
    default: gram_error_at(token);
    }
}

void direct_reset()
{
    direct = direct_state_t{};
    // Frees the data items and function records, so nodes and symbols of the finished run must not
    // be used afterwards.
    dd = data_t{};
}
