// Trees from prefix form: getexpr reads a token stream (with path tokens
// into a rewrite template's tree), nodeBuildNext rebuilds a tree from a
// prefix node list. Both keep pending operators on a heap stack, so the
// depth of an expression does not reach the machine stack.
#include <deque>
#include <vector>

#include "alert.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"

namespace {

bool isPathStart(char c)
{
    return c == 'J' || c == 'L' || c == 'N' || c == 'R';
}

trees_node_t *step(trees_node_t *tp, bool right, const char *rest)
{
    trees_node_t *next = right ? tp->t_right : tp->t_left;
    if (right)
        DB_ASSERT(tp->t_right);
    else
        DB_ASSERT(tp->t_left);
    if (!next)
        alert(1119, rest); // a template that leads off the tree
    return next;
}

trees_node_t *followPath(trees_node_t *tp, const char *p)
{
    while (*p) {
        switch (*p) {
        case 'J':
            for (p++; *p != 'N'; p++) {
                if (*p != '0' && *p != '1')
                    alert(1118, p);
                tp = step(tp, *p == '1', p);
            }
            p++;
            break;
        case 'L':
        case 'R':
            tp = step(tp, *p == 'R', p);
            p++;
            break;
        case 'N':
            p++;
            break;
        default:
            alert(1119, p);
            return nodeNewConst(0);
        }
    }
    return nodeCopyTree(tp);
}

struct pending_t {
    uint32_t op;
    trees_node_t *left; // null until the left operand is built
    trees_node_t *listnode;
};

bool isOperator(uint32_t op)
{
    const uint32_t a = lexArity(op);
    return a == UNARY || a == BINARY;
}

} // namespace

trees_node_t *getexpr(lex_input_t *in)
{
    std::vector<pending_t> stack;
    for (;;) {
        const char *tok = lexGetToken(in);
        trees_node_t *r;
        if (tok != LEX_EOF && in->pathtree && isPathStart(tok[0])) {
            r = followPath(in->pathtree, tok);
        } else {
            r = lexParseNode(tok, in);
            if (!r) {
                alert(714);
                r = nodeNewConst(0);
            } else if (isOperator(r->t_op)) {
                if (stack.size() >= LEX_EXPR_DEPTH_MAX)
                    alert(1121);
                stack.push_back({r->t_op, nullptr, nullptr});
                nodeFree(r);
                continue;
            }
        }
        for (;;) {
            if (stack.empty())
                return r;
            pending_t &top = stack.back();
            if (lexArity(top.op) == BINARY && !top.left) {
                top.left = r;
                break;
            }
            r = lexArity(top.op) == BINARY ? buildtree(top.op, top.left, r) : buildtree(top.op, r, nullptr);
            stack.pop_back();
        }
    }
}

trees_node_t *nodeBuildFromList(vec_t *list)
{
    vec_iterBegin(list);
    trees_node_t *tp = nodeBuildNext(list);
    vec_iterEnd(list, 0);
    return tp;
}

trees_node_t *nodeBuildNext(vec_t *list)
{
    // Every statement of every round is built here: the operator stacks
    // are kept for the run, one for each depth of a build that a build
    // (through buildtree) starts.
    static std::deque<std::vector<pending_t>> stacks;
    static size_t depth;
    struct Lease {
        std::vector<pending_t> &stack;
        Lease() : stack(depth < stacks.size() ? stacks[depth] : stacks.emplace_back()) { depth++; }
        ~Lease() { depth--; }
    } lease;
    std::vector<pending_t> &stack = lease.stack;
    stack.clear();
    for (;;) {
        if (!vec_iterHasNext(list)) {
            // Lists come whole from the reader; a short one is our own fault.
            alert_fatal(10);
        }
        auto *n = static_cast<trees_node_t *>(vec_iterNext(list));
        if (n->t_file) {
            const bool newFile = n->t_file != lex_state.curfile;
            lex_state.curfile = n->t_file;
            lex_state.curline = n->t_line;
            if (newFile)
                lexTellMessagePosition();
        }
        trees_node_t *r;
        const uint32_t arity = lexArity(n->t_op);
        if (arity == UNARY || arity == BINARY) {
            if (n->t_comment)
                lex_state.comment = strcache_dup(n->t_comment);
            if (stack.size() >= LEX_EXPR_DEPTH_MAX)
                alert(1121);
            stack.push_back({n->t_op, nullptr, n});
            continue;
        }
        if (arity == RESW)
            alert_fatal(10);
        if (n->t_op == ID) {
            r = nodeNewSym(n->t_sym);
            if (!n->t_sym->s_point) {
                r->t_type = n->t_type;
                r->t_point = n->t_point;
            }
            r->t_flag |= n->t_flag & NODE_NOPROTO;
            r->t_comment = n->t_comment;
        } else {
            r = nodeCopy(n);
        }
        for (;;) {
            if (stack.empty())
                return r;
            pending_t &top = stack.back();
            if (lexArity(top.op) == BINARY && !top.left) {
                top.left = r;
                break;
            }
            trees_node_t *ln = top.listnode;
            if (lexArity(top.op) == BINARY) {
                r = buildtree(top.op, top.left, r);
                if (top.op == SWITCH && r->t_op == SWITCH)
                    r->t_record = ln->t_record;
            } else {
                r = buildtree(top.op, r, nullptr);
                if ((top.op == SIZEOF || top.op == STAR) && r->t_op == top.op && ln->t_type &&
                    typeUnqual(ln->t_type) != type_void) {
                    r->t_type = pointGraphCompleted ? typeForPoint(ln->t_type, r->t_point) : ln->t_type;
                }
            }
            stack.pop_back();
        }
    }
}
