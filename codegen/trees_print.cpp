// Trees in prefix form, one blank between tokens: each node's spelling and
// "`" with its p1 type. Used by tests and traces.
#include <string>

#include "stringcache.h"
#include "sym.h"
#include "trees.h"

namespace {

// Walks the tree recursively, node before left before right operand, each call appending to one
// shared string that the entry point hands to the string cache.
void printNode(const trees_node_t *tp, std::string &out)
{
    if (!out.empty())
        out += ' ';
    if (!tp) {
        out += "<null>";
        return;
    }
    switch (tp->t_op) {
    case ID:
        out += tp->t_sym && tp->t_sym->s_lexname ? tp->t_sym->s_lexname : "?";
        break;
    case CONST:
        out += std::to_string(tp->t_val);
        break;
    case FCONST:
        // The dot keeps 2.0, written as .2, apart from the integer 2.
        out += strcache_printf(".%g", tp->t_fval);
        break;
    case TYPE:
        out += '`';
        out += typeToP1(tp->t_type);
        break;
    default:
        out += tp->t_op < LEX_NOPS && lex_opspell[tp->t_op] ? lex_opspell[tp->t_op] : "?";
        break;
    }
    if (tp->t_type && typeUnqual(tp->t_type) != type_void) {
        out += '`';
        out += typeToP1(tp->t_type);
    }
    // Arity decides here, not a null test, since a leaf's operand pointers may be stale.
    const uint32_t arity = lexArity(tp->t_op);
    if (arity == UNARY || arity == BINARY)
        printNode(tp->t_left, out);
    if (arity == BINARY)
        printNode(tp->t_right, out);
}

} // namespace

const char *treePrefixText(const trees_node_t *tp)
{
    std::string out;
    printNode(tp, out);
    // The local string dies on return, so its own buffer cannot be handed out.
    return strcache_dup(out.c_str());
}
