// p1 expressions: the node of one token and the prefix list of one
// expression, with label operands made unique across inputs. The reader
// keeps its pending operators on an explicit stack, so a deep expression
// costs heap, not machine stack.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits in unsigned 64-bit arithmetic: twenty of them wrap, never overflow.
trees_node_t *constNode(const char *token)
{
    const char *p = token;
    const bool negative = *p == '-';
    if (negative)
        p++;
    uint64_t v = 0;
    while (isDigit(*p))
        v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    if (negative)
        v = 0 - v;
    uint64_t quals = 0;
    while (*p >= 'A' && *p <= 'Z')
        quals |= typeQualBit(*p++);
    // The value stays whole: a wider constant reaches its type by a
    // conversion of its own.
    trees_node_t *n = nodeNewConst(static_cast<int64_t>(v));
    n->t_type = quals ? typeAddQuals(type_int, quals) : type_int;
    return n;
}

bool isFloatToken(const char *token)
{
    if (token[0] != '.')
        return false;
    for (const char *p = token + 1; *p; p++)
        if (*p != '.')
            return true;
    return false;
}

uint32_t switchStrategy()
{
    uint32_t s = lex_state.switchstrategy;
    if (s == 0)
        s = (modeFlags & MODE_SPEEDOPT) ? SWITCH_SPEED : SWITCH_SPACE;
    if (!(optLevel > 1 && (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT))))
        s = SWITCH_SIMPLE;
    lex_state.switchstrategy = 0;
    return s;
}

uint32_t globalLabel(int64_t local)
{
    return symLabelGlobal(lex_state.labelkey, static_cast<uint64_t>(local));
}

// What the next operand of the innermost pending operator is.
enum class want_t { EXPR, LABEL, STRLABEL };

want_t firstOperand(uint32_t op)
{
    switch (op) {
    case JUMP:
    case JUMPE:
    case LABEL:
    case LABELE:
        return want_t::LABEL;
    case STRLAB:
        return want_t::STRLABEL;
    default:
        return want_t::EXPR;
    }
}

struct pending_t {
    uint32_t op;
    uint32_t left; // operands still to read
};

} // namespace

uint32_t symLabelGlobal(uint64_t inputkey, uint64_t local)
{
    if (local == 0)
        return symNewLabel();
    // Key 0 is the label map's fresh-label row: input keys stay clear of it.
    return symLabelFor(inputkey | (1ull << 63), local);
}

trees_node_t *lexParseNode(const char *token, lex_input_t *in)
{
    for (;; token = lexGetToken(in)) {
        if (token == LEX_EOF || !token)
            return nullptr;
        const char c = token[0];
        if (isDigit(c) || (c == '-' && isDigit(token[1])))
            return constNode(token);
        if (c == '`' || c == '\'')
            return nodeNewType(typeParse(token + 1));
        if (isFloatToken(token)) {
            trees_node_t *n = nodeAlloc();
            n->t_op = FCONST;
            n->t_type = type_double;
            n->t_fval = floatFlushed(strtod(token + 1, nullptr), nodeSize(n));
            return n;
        }
        if (c == '_' || isalpha(static_cast<unsigned char>(c))) {
            sym_symbol_t *sym = symFindOrCreate(lexConvertName(token));
            // Inside a function with interrupt levels, its copies are meant.
            sym_symbol_t *fn = lex_state.infunction ? lex_state.curfunc : nullptr;
            if (!fn || !fn->s_levels)
                return nodeNewSym(sym);
            const uint32_t saved = intlevel;
            intlevel = fn->s_levels;
            trees_node_t *n = nodeNewSym(sym);
            intlevel = saved;
            return n;
        }
        const int op = lexLookupOp(token);
        if (op < 0) {
            alert(730, token);
            continue;
        }
        if (op == ASMNODE) {
            if (trees_node_t *n = nodeReadAsmRecord(in))
                return n;
            continue;
        }
        if (op == REC_C || op == REC_S || op == REC_U || op == REC_V) {
            // Symbol records inside an expression are not read yet.
            alert(714);
            continue;
        }
        if (lexArity(static_cast<uint32_t>(op)) == RESW) {
            alert(1121);
            return nullptr; // a fatal message does not come back
        }
        trees_node_t *n = nodeAlloc();
        n->t_op = static_cast<uint32_t>(op);
        if (dopetab[op] & (DOPTYPE_CONST | DOPTYPE_BIT))
            n->t_type = type_void;
        if (op == SWITCH)
            n->t_record = switchStrategy();
        return n;
    }
}

void lexReadExpr(lex_input_t *in, vec_t *nodes)
{
    std::vector<pending_t> stack;
    want_t want = want_t::EXPR;
    bool ended = false; // the input ended inside the expression
    for (;;) {
        trees_node_t *n = ended ? nullptr : lexParseNode(lexGetToken(in), in);
        if (!n) {
            // A cut input: one message, and leaves for what is missing so
            // that the list still forms a whole tree.
            if (!ended)
                alert(714);
            ended = true;
            n = nodeNewConst(0);
        }
        if (lex_state.comment) {
            n->t_comment = lex_state.comment;
            lex_state.comment = nullptr;
        }
        const uint32_t arity = lexArity(n->t_op);
        if (arity == RESW) {
            nodeFree(n);
            continue;
        }
        if (want != want_t::EXPR) {
            if (arity != NULLARY || (want == want_t::STRLABEL && n->t_op != CONST)) {
                alert(714);
                nodeFree(n);
                n = nodeNewConst(0);
            }
            if (want == want_t::STRLABEL) {
                n->t_val += lex_state.strlabelbase;
                if (n->t_val > lex_state.strlabelmax)
                    lex_state.strlabelmax = static_cast<uint32_t>(n->t_val);
            } else if (n->t_op == CONST && !lex_state.ininit) {
                n->t_val = globalLabel(n->t_val);
            } else if (n->t_op == EMPTY) {
                n->t_val = 0;
            }
        }
        vec_add(nodes, n);
        if (arity != NULLARY && want == want_t::EXPR) {
            if (stack.size() >= LEX_EXPR_DEPTH_MAX)
                alert(1121);
            stack.push_back({n->t_op, arity == BINARY ? 2u : 1u});
            want = firstOperand(n->t_op);
            continue;
        }
        // An operand is complete: finish the operators it completes.
        for (;;) {
            if (stack.empty())
                return;
            pending_t &top = stack.back();
            if (--top.left > 0) {
                want = top.op == CBRANCH ? want_t::LABEL : want_t::EXPR;
                break;
            }
            if (top.op == SWITCH) {
                auto *last = static_cast<trees_node_t *>(vec_elementAt(nodes, vec_size(nodes) - 1));
                if (last->t_op == CONST)
                    last->t_val = globalLabel(last->t_val);
                else
                    alert(714);
            }
            stack.pop_back();
        }
    }
}
