// Rewriting in the matcher's rewrite state: a rule's replacement is p1
// text, so the new tree is built by the reader itself, with path tokens
// copying the subtrees of the matched one.
#include "cgen_rewrite.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "alert.h"
#include "cgen.h"
#include "fold.h"
#include "lex.h"
#include "mach.h"
#include "regs.h"
#include "regs_table.h"
#include "trees_walk.h"

bool inRewrite;

namespace {

constexpr int REWRITE_MAX = 30;

std::string buffer; // grows with the longest text, kept for the run

uint32_t sizeOf(trees_node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

// The p1 basic-type code of a node's type: pointers and small structures
// as the unsigned type of their size, enumerations by size and class.
const char *basicCode(trees_node_t *n)
{
    sym_type_t *t = n && n->t_type ? typeUnqual(n->t_type) : nullptr;
    if (!t)
        return "";
    if (t->t_item == T_BASIC && t->t_name)
        return t->t_name;
    uint32_t arith = ARITH_UNSIGNED;
    if (t->t_item == T_ENUM)
        arith = t->t_arith;
    sym_type_t *b = typeFindBasic(typeSize(t), arith);
    return b && b->t_name ? b->t_name : "";
}

const char *opStem(uint32_t op)
{
    const char *s = op < CGEN_NOPS && cgen_tables && cgen_tables->opStems ? cgen_tables->opStems[op] : nullptr;
    return s ? s : "";
}

uint64_t bitfieldOffset(trees_node_t *n)
{
    return n && n->t_op == BITFIELD && n->t_memb ? n->t_memb->s_bitoffs : 0;
}

uint64_t bitfieldWidth(trees_node_t *n)
{
    return n && n->t_op == BITFIELD && n->t_memb ? n->t_memb->s_bitwidth : 0;
}

bool isEscape(char c)
{
    switch (c) {
    case 'A':
    case 'C':
    case 'N':
    case 'O':
    case 'Q':
    case 'T':
    case 'W':
    case 'Z':
        return true;
    default:
        return false;
    }
}

// Appends the text of one escape; false when the whole expansion must be
// empty.
bool expandEscape(char letter, int digit, trees_node_t *n, std::string &out)
{
    char text[64] = "";
    switch (letter) {
    case 'A':
        out += arithName(n);
        return true;
    case 'C':
        if (digit == 9) {
            alert_once(712);
            return false;
        }
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bitfieldOffset(n)));
        break;
    case 'N':
        if (!n->t_label)
            n->t_label = symNewLabel();
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n->t_label));
        break;
    case 'O':
        out += digit == 9 ? lex_opspell[n->t_op] : opStem(n->t_op);
        return true;
    case 'Q': {
        const char *m = mach_opMnemonic(n->t_op, n, digit < 0 ? 0 : static_cast<uint32_t>(digit));
        out += m ? m : opStem(n->t_op);
        return true;
    }
    case 'T':
        snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bitfieldWidth(n)));
        break;
    case 'W':
        if (digit == 9)
            out += basicCode(n);
        else if (digit != 3)
            out += mach_widthLetter(sizeOf(n));
        return true;
    case 'Z':
        snprintf(text, sizeof text, "%u", sizeOf(n));
        break;
    default:
        break;
    }
    out += text;
    return true;
}

// An additional p1 stream of the rule's declarations or trailing records.
void readStream(trees_node_t *node, const char *tmpl)
{
    const char *text = expandRewrite(node, tmpl);
    if (!*text)
        return;
    const std::string copy = text; // the buffer is reused by nested expansions
    lex_input_t in{};
    in.text = copy.c_str();
    in.remaining = LEX_UNLIMITED;
    in.name = "rewrite";
    lexParse(&in);
}

int topLevel(const trees_node_t *n)
{
    return n->t_npat ? static_cast<int>(n->t_npat) - 1 : 0;
}

} // namespace

const char *expandRewrite(trees_node_t *node, const char *tmpl)
{
    std::string out;
    bool quoted = false; // inside a backquoted type word
    for (const char *t = tmpl ? tmpl : ""; *t; t++) {
        const char c = *t;
        if (quoted) {
            if (isspace(static_cast<unsigned char>(c)))
                quoted = false;
            out += c;
            continue;
        }
        if (c == '`') {
            quoted = true;
            out += c;
            continue;
        }
        if (isEscape(c)) {
            const char *p = t + 1;
            int digit = -1;
            if (isdigit(static_cast<unsigned char>(*p)))
                digit = *p++ - '0';
            trees_node_t *sel = nullptr;
            if (*p == 'N')
                sel = node;
            else if (*p == 'L')
                sel = node ? node->t_left : nullptr;
            else if (*p == 'R')
                sel = node ? node->t_right : nullptr;
            if (*p == 'N' || *p == 'L' || *p == 'R') {
                if (sel && !expandEscape(c, digit, sel, out)) {
                    buffer.clear();
                    return buffer.c_str();
                }
                t = p;
                continue;
            }
            out += c;
            continue;
        }
        if ((c == '$' || c == '&' || c == '*' || c == '-' || c == ':') && islower(static_cast<unsigned char>(t[1]))) {
            out += c;
            out += static_cast<char>(toupper(static_cast<unsigned char>(t[1])));
            t++;
            continue;
        }
        if (c == ',' && t[1] == ',') {
            out += ';';
            t++;
            continue;
        }
        out += c;
    }
    if (buffer.capacity() < out.size() + 1)
        buffer.reserve((out.size() / 256 + 1) * 256);
    buffer = out;
    return buffer.c_str();
}

namespace {

trees_node_t *rewriteMatched(trees_node_t *tree);

// prepared: the subtree is as matchPrepare left it (an ancestor's match
// never reached the matcher), so its nodes need no second preparation.
trees_node_t *rewriteIn(trees_node_t *tree, bool prepared)
{
    if (!tree)
        return nullptr;
    // The match sets the message position itself, except at a comment.
    if (tree->t_op == ASMNODE)
        nodeSetMsgPos(tree);
    const int r = prepared ? genMatchPrepared(tree, CGEN_REWRITE, regSetOf(REG_ALLREG))
                           : genMatch(tree, CGEN_REWRITE, regSetOf(REG_ALLREG));
    if (r != 0) {
        // The operands matchPrepare walks (never the arguments: a list of
        // them always runs the matcher).
        const uint32_t arity = lexArity(tree->t_op);
        const bool below = (arity == UNARY || arity == BINARY) && !matchRuns(tree, CGEN_REWRITE);
        if (arity == NULLARY)
            return nullptr;
        if (arity == BINARY) {
            if (trees_node_t *n = rewriteIn(tree->t_right, below)) {
                tree->t_right = n;
                return tree;
            }
        }
        bool replaced = false;
        for (uint32_t i = 0; tree->t_args && i < vec_size(tree->t_args); i++) {
            auto *arg = static_cast<trees_node_t *>(vec_elementAt(tree->t_args, i));
            if (trees_node_t *n = rewriteIn(arg, false)) {
                vec_setAt(tree->t_args, n, i);
                replaced = true;
            }
        }
        if (replaced)
            return tree;
        if (trees_node_t *l = rewriteIn(tree->t_left, below)) {
            tree->t_left = l;
            return tree;
        }
        return nullptr;
    }
    return rewriteMatched(tree);
}

// The rewrite of a tree the rewrite state has just matched at its root.
trees_node_t *rewriteMatched(trees_node_t *tree)
{
    const cgen_pattern_t *p = cgen_pattern(static_cast<uint32_t>(tree->t_pat[topLevel(tree)]));
    if (p->codeTemplate)
        readStream(tree, p->codeTemplate);
    const char *value = p->valueCount == 1 ? p->valueTemplate.text
                        : p->valueCount > 1 ? p->valueTemplate.texts[0]
                                            : nullptr;
    if (!value || !*value)
        return nullptr;
    const char *text = expandRewrite(tree, value);
    if (!*text)
        return nullptr;
    const std::string line = text;
    lex_input_t in{};
    in.text = line.c_str();
    in.remaining = LEX_UNLIMITED;
    in.pathtree = tree;
    in.name = "rewrite";
    trees_node_t *result = getexpr(&in);
    result->t_comment = tree->t_comment;
    tree->t_comment = nullptr;
    // x % y as the division's call (or x = that call for x %= y).
    if (p->flags & CGEN_F_REMAINDER) {
        trees_node_t *call = result->t_op == CALL ? result : result->t_right;
        if (call && call->t_op == CALL)
            call->t_flag |= NODE_REMAINDER;
    }
    nodeFreeTree(tree);
    if (p->postTemplate)
        readStream(result, p->postTemplate);
    return result;
}

} // namespace

trees_node_t *rewriteOnce(trees_node_t *tree)
{
    return rewriteIn(tree, false);
}

trees_node_t *nodeRewrite(trees_node_t *tree, bool simplified)
{
    if (!tree || tree->t_op == ASMNODE)
        return tree;
    inRewrite = true;
    if (!simplified)
        tree = nodeOptimize(tree);
    int n = 0;
    for (;;) {
        trees_node_t *r = rewriteOnce(tree);
        if (!r)
            break;
        tree = nodeOptimize(r);
        if (++n >= REWRITE_MAX) {
            inRewrite = false;
            alert_fatal(1059);
        }
    }
    inRewrite = false;
    // Without a rewrite the tree is as the simplifier left it.
    return n ? nodeOptimize(tree) : tree;
}
