// The statement passes: each iteration throws the last iteration's trees
// away and works on fresh ones built from the saved node lists, so what a
// pass decided from stale facts never survives into the next round.
#include "optim_stmt.h"

#include <algorithm>
#include <cinttypes>
#include <bit>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "alert.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cgen_rewrite.h"
#include "fold.h"
#include "interrupts.h"
#include "lex.h"
#include "mach.h"
#include "matrix.h"
#include "optim_calls.h"
#include "optim_stack.h"
#include "qvdebug.h"
#include "stmt_lower.h"
#include "stringcache.h"
#include "trees_call.h"
#include "trees_fold.h"
#include "trees_walk.h"
#include "zep18_spaces.h"

namespace {

// Walk orders, octal digits from the lowest up: 4 node, 1 left, 2 right.
constexpr uint32_t WALK_NODE_LEFT_RIGHT = 0214;
constexpr uint32_t WALK_NODE_RIGHT_LEFT = 0124;
constexpr uint32_t WALK_POST = 0412;

// Chains longer than this many nested assignments are cut.
constexpr uint32_t MAX_NESTED_ASSIGNS = 5;

// (function, caller, callee, position in s_nodes) to the temporary, kept
// for the run so that every iteration finds the same symbol.
matrix_t *tempTable;

// The statement funcHoistCallArgs is at; its comment goes on the hoisted
// assignments.
trees_node_t *hoistStmt;
// Whether the first hoisting walk of the statement met a call: without one
// the statement holds none for the second walk either.
bool hoistSawCall;
// Whether it met a dereference. The hoists between the walks put only
// temporaries in the statement: without a call or a dereference there,
// the later walks that act on those alone have nothing to find.
bool hoistSawStar;
// Whether it met a 64-bit operation, for the same reason.
bool hoistSawWide;

template <typename T> T *at(const vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

void addOnce(vec_t **v, void *member)
{
    if (!*v)
        *v = vec_new();
    if (!vec_contains(*v, member))
        vec_add(*v, member);
}

// The target symbols of the point of a pointer expression, in set order.
vec_t *pointTargets(trees_node_t *ptr)
{
    sym_point_t *p = ptr ? ptr->t_point : nullptr;
    if (!p || !p->p_targets)
        return vec_new();
    return ptrset_toVector(p->p_targets);
}

bool isVoidFunction(sym_symbol_t *fn)
{
    sym_type_t *ft = typeUnqual(fn->s_type);
    sym_type_t *rt = ft ? ft->t_sub : nullptr;
    // void has size 1 here, so that pointers to it step by bytes.
    return !rt || typeUnqual(rt) == type_void || (typeArithClass(rt) == 0 && typeSize(rt) == 0);
}

bool namedByAsm(const sym_symbol_t *fn)
{
    return fn->s_storage == GLOBVAR && asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename);
}

const char *baseName(const sym_symbol_t *s)
{
    return s->s_basename ? s->s_basename : "";
}

bool binaryNode(const trees_node_t *t)
{
    return lexArity(t->t_op) == BINARY;
}

// op is an assignment other than "=" with a side effect.
bool isSideEffectAssign(uint32_t op)
{
    return op != ASSIGN && (dopetab[op] & 0xc00c) == 0x8008;
}

// What the simplifier and the rewrite read of a node and may change: not
// the serial (a node the simplifier frees and makes again keeps its place
// but not its number) nor the instruction selection's annotation (the
// rewrite's matching writes it, and matches again from these).
struct NodeFacts {
    const trees_node_t *at;
    uint32_t op, flag;
    const void *left, *right, *args, *type, *sym, *file, *comment, *callsym, *point, *text, *memb, *partner, *calls;
    int64_t val;
    uint64_t record, fval;
    uint32_t line, ptlevel, nargs;

    bool operator==(const NodeFacts &) const = default;
};

[[gnu::always_inline]] inline NodeFacts nodeFacts(const trees_node_t *n)
{
    NodeFacts f{};
    f.at = n;
    f.op = n->t_op;
    f.flag = n->t_flag;
    f.left = n->t_left;
    f.right = n->t_right;
    f.args = n->t_args;
    f.type = n->t_type;
    f.sym = n->t_sym;
    f.file = n->t_file;
    f.comment = n->t_comment;
    f.callsym = n->t_callsym;
    f.point = n->t_point;
    f.text = n->t_text;
    f.memb = n->t_memb;
    f.partner = n->t_partner;
    f.calls = n->t_calls;
    f.val = n->t_val;
    f.record = n->t_record;
    std::memcpy(&f.fval, &n->t_fval, sizeof f.fval);
    f.line = n->t_line;
    f.ptlevel = n->t_ptlevel;
    f.nargs = n->t_args ? vec_size(n->t_args) : 0;
    return f;
}

// A tree's nodes and their argument lists: a tree that matches its image
// was left as it was.
struct TreeImage {
    std::vector<NodeFacts> nodes;
    std::vector<const void *> args;
    std::vector<uint64_t> serials; // of the nodes, apart: made again, a node keeps its facts
};

template <typename Visit> bool eachImageNode(const trees_node_t *t, Visit visit)
{
    // Every statement of every round is imaged and matched: one stack for them.
    static std::vector<const trees_node_t *> todo;
    todo.assign(1, t);
    while (!todo.empty()) {
        const trees_node_t *n = todo.back();
        todo.pop_back();
        if (!n)
            continue;
        if (!visit(n))
            return false;
        for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
            todo.push_back(at<trees_node_t>(n->t_args, i));
        const uint32_t arity = lexArity(n->t_op);
        if (arity != NULLARY && arity != RESW)
            todo.push_back(n->t_left);
        if (arity == BINARY)
            todo.push_back(n->t_right);
    }
    return true;
}

void treeImage(const trees_node_t *t, TreeImage &img)
{
    img.nodes.clear();
    img.args.clear();
    img.serials.clear();
    eachImageNode(t, [&img](const trees_node_t *n) {
        img.nodes.push_back(nodeFacts(n));
        img.serials.push_back(n->t_serial);
        for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
            img.args.push_back(vec_elementAt(n->t_args, i));
        return true;
    });
}

// With innerLines false, the nodes below the root may differ in their
// line: a node the rewrite frees and makes again takes the line current
// then, and the statement's own line places its output.
bool matchesImage(const trees_node_t *t, const TreeImage &img, bool innerLines = true)
{
    size_t node = 0, arg = 0;
    const bool same = eachImageNode(t, [&](const trees_node_t *n) {
        if (node >= img.nodes.size())
            return false;
        NodeFacts f = nodeFacts(n);
        if (!innerLines && node > 0)
            f.line = img.nodes[node].line;
        if (!(f == img.nodes[node++]))
            return false;
        for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
            if (arg >= img.args.size() || img.args[arg++] != vec_elementAt(n->t_args, i))
                return false;
        return true;
    });
    return same && node == img.nodes.size() && arg == img.args.size();
}

// Whether a run of the simplifier that made t of the tree imaged in img
// left it as a second run would leave it: as it was but for the effect
// class it cached on nodes (NODE_PURE, which only nodeSideEffects reads)
// and for nodes it freed and made again in their place, each node it made
// one of those. A node made again has a new serial, which orders argument
// assignments alone: none may be an assignment. The second run asks for no
// class the first did not, and finds those the first cached.
bool matchesImageAgain(const trees_node_t *t, const TreeImage &img, uint64_t made)
{
    size_t node = 0, arg = 0;
    uint64_t remade = 0;
    const bool same = eachImageNode(t, [&](const trees_node_t *n) {
        if (node >= img.nodes.size())
            return false;
        NodeFacts f = nodeFacts(n);
        const NodeFacts &was = img.nodes[node];
        // A node made again is made again with no class: it may have none
        // now (the second run finds the class cached above it).
        const bool again = n->t_serial != img.serials[node];
        if (!again && f.flag == (was.flag | NODE_PURE))
            f.flag = was.flag;
        if (!(f == was) || (again && n->t_op == ASSIGN))
            return false;
        remade += again;
        node++;
        for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++)
            if (arg >= img.args.size() || img.args[arg++] != vec_elementAt(n->t_args, i))
                return false;
        return true;
    });
    return same && node == img.nodes.size() && arg == img.args.size() && remade == made;
}

// The statements of the function rebuilt last as the rebuild left them,
// the simplifier's results: the lowering does not simplify them again.
// Those the rebuild's rewrite left as it found them (the simplifier's
// result at its fixed point, no rewrite applying) are settled: the
// lowering's rewrite would leave them so again, and is not run.
struct Rebuilt {
    struct Entry {
        const trees_node_t *tree;
        bool settled;
        bool gone; // freed since: a new node may have its address
    };
    const sym_symbol_t *fn = nullptr;
    std::vector<Entry> trees;       // in statement order
    std::vector<uint32_t> byTree;   // trees' indexes by address, made on the first miss
    uint32_t next = 0;              // where the next lookup looks first

    void clear()
    {
        trees.clear();
        byTree.clear();
        next = 0;
    }
    void add(const trees_node_t *t, bool settled) { trees.push_back({t, settled, false}); }
    // The passes after the rebuild keep its statements in order, so the
    // one asked for is nearly always the next one; new ones between them
    // are looked up by address.
    Entry *find(const trees_node_t *t)
    {
        while (next < trees.size() && trees[next].gone)
            next++;
        if (next < trees.size() && trees[next].tree == t)
            return &trees[next++];
        if (byTree.empty() && !trees.empty()) {
            byTree.resize(trees.size());
            for (uint32_t i = 0; i < byTree.size(); i++)
                byTree[i] = i;
            std::sort(byTree.begin(), byTree.end(), [this](uint32_t a, uint32_t b) {
                return std::less<const trees_node_t *>()(trees[a].tree, trees[b].tree);
            });
        }
        const auto at = std::lower_bound(byTree.begin(), byTree.end(), t, [this](uint32_t i, const trees_node_t *key) {
            return std::less<const trees_node_t *>()(trees[i].tree, key);
        });
        if (at == byTree.end() || trees[*at].tree != t || trees[*at].gone)
            return nullptr;
        next = *at + 1;
        return &trees[*at];
    }
    void erase(const trees_node_t *t)
    {
        if (Entry *e = find(t))
            e->gone = true;
    }
    TreeImage image;
};
Rebuilt rebuilt;

bool checkingSettled()
{
    return stmt_checkSettled || db_get_assert_level();
}

// Whether a step that should leave t as it found it, run anyway for a
// check, changed it; t becomes what the step made.
template <typename Step> bool stepChanged(trees_node_t *&t, Step step, bool innerLines)
{
    TreeImage before;
    treeImage(t, before);
    trees_node_t *r = step(t);
    const bool changed = r != t || !matchesImage(r, before, innerLines);
    t = r;
    return changed;
}

// The rewrite of a settled statement run anyway, for the check.
trees_node_t *checkedRewrite(trees_node_t *t)
{
    stmt_settledChecked++;
    if (stepChanged(t, [](trees_node_t *x) { return nodeRewrite(x); }, false)) {
        stmt_settledChanged++;
        DB_ASSERT(!"a settled statement changed in the rewrite");
    }
    return t;
}

// The simplification the rebuild's rewrite leaves out run anyway, for the check.
trees_node_t *checkedSimplify(trees_node_t *t)
{
    stmt_fixedChecked++;
    if (stepChanged(t, nodeOptimize, true)) {
        stmt_fixedChanged++;
        DB_ASSERT(!"a statement at the simplifier's fixed point changed");
    }
    return t;
}

void freeTrees(vec_t *trees)
{
    for (uint32_t i = 0; i < vec_size(trees); i++)
        nodeFreeTree(at<trees_node_t>(trees, i));
    vec_clear(trees);
}

} // namespace

bool stmt_checkSettled;
uint32_t stmt_settledChecked;
uint32_t stmt_settledChanged;
uint32_t stmt_fixedChecked;
uint32_t stmt_fixedChanged;

// ------------------------------------------------------------ rebuilding

void funcRebuildTrees(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    if (!fp)
        return;
    // The rewrites make temporaries of the current function, counted from
    // its first again: each round finds the same ones.
    cg_curfunc = fn;
    rebuilt.fn = fn;
    rebuilt.clear();
    freeTrees(fp->f_trees);
    if (fp->f_entrylabel)
        nodeFreeTree(fp->f_entrylabel);
    fp->f_entrylabel = nullptr;
    for (uint32_t i = 0; i < vec_size(fp->f_stmts); i++) {
        lex_state.comment = nullptr;
        trees_node_t *t = nodeBuildFromList(at<vec_t>(fp->f_stmts, i));
        if (lex_state.comment)
            t->t_comment = lex_state.comment;
        // The rewrite ends in the simplifier: its result is not simplified again.
        // A run that left the tree as it found it, made no node and sized no
        // point would do the same again: the rewrite does not repeat it; nor
        // one whose changes a second run would only make again.
        treeImage(t, rebuilt.image);
        trees_node_t *const built = t;
        const uint64_t made = nodeAllocCount();
        const uint32_t resized = foldPointResizes;
        t = nodeOptimize(t);
        const bool same = t == built && foldPointResizes == resized;
        const bool exact = same && nodeAllocCount() == made && matchesImage(t, rebuilt.image);
        const bool fixed = exact || (same && matchesImageAgain(t, rebuilt.image, nodeAllocCount() - made));
        if (!exact)
            treeImage(t, rebuilt.image);
        if (fixed && checkingSettled())
            t = checkedSimplify(t);
        trees_node_t *const before = t;
        t = nodeRewrite(t, fixed);
        const bool settled = t == before && matchesImage(t, rebuilt.image);
        if (lex_state.comment)
            t->t_comment = lex_state.comment;
        lex_state.comment = nullptr;
        if (!fp->f_entrylabel && vec_size(fp->f_trees) == 0) {
            DB_ASSERT(t->t_op == LABEL);
            if (t->t_op == LABEL) {
                fp->f_entrylabel = t;
                continue;
            }
        }
        vec_add(fp->f_trees, t);
        rebuilt.add(t, settled);
    }
}

// ------------------------------------------------------------ returns

void funcPassReturns(sym_symbol_t *fn, bool resultUsed)
{
    optim_func_t *fp = fn->s_func;
    if (!fp || isVoidFunction(fn))
        return;
    cg_curfunc = fn;
    const bool used = resultUsed || (typeQuals(fn->s_type) & Q_MINZOR) || (minzorFlags & MINZOR_ALL);
    const bool nested = fn->s_calls && (fn->s_calls->c_flags & C_NESTED);
    vec_t *out = vec_new();
    const char *carry = nullptr; // a dropped return's comment, for the next statement
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        trees_node_t *t = at<trees_node_t>(fp->f_trees, i);
        if (t->t_op != FORCE) {
            if (carry) {
                t->t_comment = t->t_comment ? strcache_printf("%s%s", carry, t->t_comment) : carry;
                carry = nullptr;
            }
            vec_add(out, t);
            continue;
        }
        if (!used && !nested && !namedByAsm(fn)) {
            const char *note = strcache_printf("%s;\tReturn value of %s is never used\n",
                                               t->t_comment ? t->t_comment : "", baseName(fn));
            if (carry)
                note = strcache_printf("%s%s", carry, note);
            carry = nullptr;
            trees_node_t *value = t->t_left;
            t->t_left = nullptr;
            rebuilt.erase(t);
            nodeFree(t);
            const uint32_t first = vec_size(out);
            if (value) {
                value->t_comment = nullptr;
                nodeExpandStmt(value, out);
            }
            if (vec_size(out) > first) {
                at<trees_node_t>(out, first)->t_comment = note;
                for (uint32_t k = first + 1; k < vec_size(out); k++)
                    at<trees_node_t>(out, k)->t_comment = nullptr;
            } else {
                carry = note;
            }
            continue;
        }
        if (carry) {
            t->t_comment = t->t_comment ? strcache_printf("%s%s", carry, t->t_comment) : carry;
            carry = nullptr;
        }
        if (t->t_left && retNeedsArea(t->t_type, fn)) {
            nodeSetMsgPos(t);
            trees_node_t *value = t->t_left;
            t->t_left = nullptr;
            // The area is typed as the function; a returned pointer is
            // sized by its targets, as the return (and the caller's read) is.
            trees_node_t *area = nodeNewSym(symArgBase(fn));
            area->t_type = t->t_type;
            trees_node_t *a = buildtree(ASSIGN, area, value);
            a->t_flag |= NODE_TAGGED;
            a->t_comment = t->t_comment;
            rebuilt.erase(t);
            nodeFree(t);
            t = a;
        }
        vec_add(out, t);
    }
    vec_free(fp->f_trees);
    fp->f_trees = out;
}

// ------------------------------------------------------------ lowering

namespace {

// A call's result used in an expression comes back in the callee's area;
// read there, it needs no copy into a temporary, as long as no other call
// (which may overlay that area) runs between the call and the reads: the
// calls in its own arguments run before it.
struct CallScan {
    std::vector<trees_node_t **> slots; // the calls outside other calls' arguments
    uint32_t calls = 0;
    bool conditional = false; // one of them under ?:, &&, || or ","
    bool assembly = false;
};

void scanCalls(trees_node_t **slot, CallScan &cs, bool conditional)
{
    trees_node_t *n = *slot;
    if (!n)
        return;
    if (n->t_op == ASMNODE)
        cs.assembly = true;
    if (n->t_op == CALL) {
        // Its arguments, calls among them, go with it.
        cs.calls++;
        cs.slots.push_back(slot);
        cs.conditional = cs.conditional || conditional;
        return;
    }
    const bool inner = conditional || n->t_op == QUEST || n->t_op == COLON || n->t_op == ANDAND ||
                       n->t_op == OROR || n->t_op == COMMA || n->t_op == SEQ;
    // The calls of a statement list are counted, never taken out of it.
    for (uint32_t i = 0; n->t_args && i < vec_size(n->t_args); i++) {
        CallScan list;
        auto *arg = at<trees_node_t>(n->t_args, i);
        scanCalls(&arg, list, true);
        cs.calls += list.calls;
        cs.assembly = cs.assembly || list.assembly;
    }
    scanCalls(&n->t_left, cs, inner);
    if (binaryNode(n))
        scanCalls(&n->t_right, cs, inner);
}

// The callee whose area holds a hoistable call's result, or none: a direct
// call of a compiled-stack function with an arithmetic result of 2 to 4
// bytes (a byte comes back in W, a pointer is sized by its targets).
sym_symbol_t *areaCallee(trees_node_t *call)
{
    if (!call->t_left || call->t_left->t_op != ID)
        return nullptr;
    sym_symbol_t *fn = nodeCallee(call);
    if (!fn || (fn->s_flags2 & (S2_REENTRANT | S2_VARIADIC)) || (fn->s_flags & (ABSADDR | S_FAKE)))
        return nullptr;
    sym_type_t *t = call->t_type ? typeUnqual(call->t_type) : nullptr;
    if (!t || t->t_item == T_PTR || t->t_item == T_STRUCT || !retNeedsArea(call->t_type, fn))
        return nullptr;
    const uint32_t arith = typeArithClass(call->t_type);
    if ((arith != ARITH_SIGNED && arith != ARITH_UNSIGNED && arith != ARITH_FLOAT) || typeSize(call->t_type) > 4)
        return nullptr;
    return symCallValueBase(fn, call->t_flag) ? fn : nullptr;
}

// The slot of the node whose left operand is child, or null.
trees_node_t **parentSlot(trees_node_t **slot, const trees_node_t *child)
{
    trees_node_t *n = *slot;
    if (!n || n == child)
        return nullptr;
    if (n->t_left == child)
        return slot;
    if (trees_node_t **s = parentSlot(&n->t_left, child))
        return s;
    return binaryNode(n) ? parentSlot(&n->t_right, child) : nullptr;
}

// The area read only by a shift by a constant count, shifted where it
// lies: nothing reads it after the statement, and shifted in a copy it
// would first be copied out whole.
void shiftInArea(trees_node_t **stmt, trees_node_t *area, sym_symbol_t *base, vec_t *out)
{
    trees_node_t **slot = parentSlot(stmt, area);
    trees_node_t *shift = slot ? *slot : nullptr;
    if (!shift || (shift->t_op != SHL && shift->t_op != SHR) || shift == *stmt || !shift->t_right ||
        shift->t_right->t_op != CONST || !shift->t_type || !area->t_type ||
        typeUnqual(shift->t_type) != typeUnqual(area->t_type))
        return;
    // Narrowed to bytes the shift reads in place, the area is read there.
    if (trees_node_t **up = shift->t_op == SHR ? parentSlot(stmt, shift) : nullptr;
        up && (*up)->t_op == CONV && nodeConvReadsShiftedBytes(*up)) {
        *up = nodeConvSimplify(*up);
        return;
    }
    trees_node_t *into = nodeNewSym(base);
    into->t_type = area->t_type;
    trees_node_t *a = buildtree(shift->t_op == SHL ? ASSHL : ASSHR, into, shift->t_right);
    a->t_file = shift->t_file;
    a->t_line = shift->t_line;
    shift->t_right = nullptr;
    shift->t_left = nullptr;
    *slot = area;
    nodeFree(shift);
    nodeExpandStmt(a, out, true);
}

// The calls of a statement taken out as statements of their own, in the
// order they stand, into *out: each but the last into a temporary of the
// caller (a later call may overlay its area), the last left in the
// callee's area, which the statement then reads in its place. A call that
// is the statement, its whole value assigned to a variable or its whole
// returned value is read from the area by its own rules: it stays, and the
// others go into temporaries. One stored through a pointer or an index
// goes too: read from the area, it needs no temporary to wait in while
// the address is worked out.
// Nothing moves when a call runs only under a condition, or one of them
// comes back other than in an area.
void hoistAreaCalls(trees_node_t *stmt, vec_t *out)
{
    if (!stmt || stmt->t_op == CALL || data_stack_model == STACK_REENTRANT ||
        (cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT)))
        return;
    CallScan cs;
    scanCalls(&stmt, cs, false);
    if (cs.slots.empty() || cs.calls != cs.slots.size() || cs.conditional || cs.assembly)
        return;
    for (trees_node_t **slot : cs.slots)
        if (*slot == stmt || !areaCallee(*slot))
            return;
    trees_node_t **kept = nullptr;
    if (stmt->t_op == ASSIGN && cs.slots.back() == &stmt->t_right && stmt->t_left && stmt->t_left->t_op == ID)
        kept = cs.slots.back();
    else if (stmt->t_op == FORCE && cs.slots.back() == &stmt->t_left)
        kept = cs.slots.back();
    if (kept && cs.slots.size() == 1)
        return;
    for (size_t i = 0; i < cs.slots.size(); i++) {
        trees_node_t **slot = cs.slots[i];
        if (slot == kept)
            break;
        trees_node_t *call = *slot;
        call->t_comment = stmt->t_comment;
        stmt->t_comment = nullptr;
        if (i + 1 < cs.slots.size()) {
            sym_symbol_t *temp = symTempVarFor(cg_curfunc, call);
            trees_node_t *a = buildtree(ASSIGN, nodeNewSym(temp), call);
            a->t_file = call->t_file;
            a->t_line = call->t_line;
            *slot = nodeNewSym(temp);
            nodeExpandStmt(a, out, true);
            continue;
        }
        sym_symbol_t *base = symCallValueBase(areaCallee(call), call->t_flag);
        trees_node_t *area = nodeNewSym(base);
        area->t_type = call->t_type;
        *slot = area;
        call->t_flag |= NODE_AREAREAD;
        nodeExpandStmt(call, out, true);
        shiftInArea(&stmt, area, base, out);
    }
}

// The operands of a chain of + of one type, first to last.
void sumOperands(trees_node_t *n, sym_type_t *type, std::vector<trees_node_t *> &ops)
{
    if (n->t_op == PLUS && n->t_type && typeUnqual(n->t_type) == type) {
        sumOperands(n->t_left, type, ops);
        sumOperands(n->t_right, type, ops);
        return;
    }
    ops.push_back(n);
}

// x = a + b + c with calls among the operands, x an integer variable of
// the function that nothing else can reach, as x = a; x += b; x += c:
// each call's value is then added from its area where it lies, and none
// waits in a temporary. The operands are calls, variables and constants,
// none of them reading x; the sum is grouped as it was.
bool sumInto(trees_node_t *stmt, vec_t *out)
{
    if (!stmt || stmt->t_op != ASSIGN || !stmt->t_left || stmt->t_left->t_op != ID || !stmt->t_right ||
        stmt->t_right->t_op != PLUS || data_stack_model == STACK_REENTRANT ||
        (cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT)))
        return false;
    sym_symbol_t *x = stmt->t_left->t_sym;
    sym_type_t *type = stmt->t_left->t_type ? typeUnqual(stmt->t_left->t_type) : nullptr;
    if (!x || !type || (x->s_storage != STOR_AUTO && x->s_storage != STOR_PARAM) ||
        (x->s_flags2 & S2_ADDRTAKEN) || (x->s_flags & (S_FRAME | S_ABSOLUTE)) ||
        (typeQuals(x->s_type) & Q_VOLATILE) ||
        !stmt->t_right->t_type || typeUnqual(stmt->t_right->t_type) != type)
        return false;
    const uint32_t arith = typeArithClass(type);
    if ((arith != ARITH_SIGNED && arith != ARITH_UNSIGNED) || typeSize(type) < 2 || typeSize(type) > 4)
        return false;
    std::vector<trees_node_t *> ops;
    sumOperands(stmt->t_right, type, ops);
    uint32_t calls = 0;
    for (trees_node_t *op : ops) {
        if (op->t_op == CALL) {
            if (!areaCallee(op))
                return false;
            calls++;
        } else if (op->t_op != ID && op->t_op != CONST) {
            return false;
        }
        if (nodeFind(op, x, nodeRefersToSym) || nodeFind(op, nullptr, [](trees_node_t *n, void *) {
                return n->t_op == ASMNODE;
            }))
            return false;
    }
    if (calls < 2)
        return false;
    // The operands move into the new statements; the nodes around them go.
    std::vector<trees_node_t *> chain{stmt->t_right};
    while (!chain.empty()) {
        trees_node_t *n = chain.back();
        chain.pop_back();
        if (std::find(ops.begin(), ops.end(), n) != ops.end())
            continue;
        chain.push_back(n->t_left);
        chain.push_back(n->t_right);
        n->t_left = n->t_right = nullptr;
        nodeFree(n);
    }
    const char *file = stmt->t_file;
    const uint32_t line = stmt->t_line;
    for (size_t i = 0; i < ops.size(); i++) {
        trees_node_t *into = nodeNewSym(x);
        into->t_type = stmt->t_left->t_type;
        trees_node_t *a = buildtree(i == 0 ? ASSIGN : ASPLUS, into, ops[i]);
        a->t_file = file;
        a->t_line = line;
        if (i == 0) {
            a->t_comment = stmt->t_comment;
            stmt->t_comment = nullptr;
        }
        if (a->t_right->t_op == CALL && i > 0)
            hoistAreaCalls(a, out);
        nodeExpandStmt(a, out, true);
    }
    nodeFree(stmt->t_left);
    stmt->t_left = stmt->t_right = nullptr;
    nodeFree(stmt);
    return true;
}

// Whether t names any of vars.
bool namesAny(trees_node_t *t, const std::vector<sym_symbol_t *> &vars)
{
    for (sym_symbol_t *v : vars)
        if (nodeFind(t, v, nodeRefersToSym))
            return true;
    return false;
}

// q = x / y; r = x % y (either order, either as a whole statement or
// read in one, as itoa's digit loop has them): the routine leaves both,
// so the second statement reads the first call's remainder or quotient
// where it lies instead of calling again. Only between two statements
// with no label between them, the operands variables of the function that
// nothing else reaches (or constants), the first statement's only call
// unconditional and nothing else in it naming the operands: no other call
// runs in between to overlay the routine's bytes, and the operands hold
// what they held. In every stack model: the routines keep their bytes in
// the compiled stack under the reentrant one too, and an interrupt calls
// its own copy.
struct DivShare {
    sym_symbol_t *fn = nullptr;
    trees_node_t *args = nullptr; // a copy of the first call's arguments
    bool remainder = false;
    std::vector<sym_symbol_t *> operands;
};

void divShareDrop(DivShare &ds)
{
    if (ds.args)
        nodeFreeTree(ds.args);
    ds = DivShare{};
}

bool stableOperand(trees_node_t *n)
{
    while (n && n->t_op == CONV)
        n = n->t_left;
    if (!n)
        return false;
    if (n->t_op == CONST)
        return true;
    if (n->t_op != ID || !n->t_sym)
        return false;
    const sym_symbol_t *v = n->t_sym;
    return (v->s_storage == STOR_AUTO || v->s_storage == STOR_PARAM) && !(v->s_flags2 & S2_ADDRTAKEN) &&
           !(v->s_flags & (S_FRAME | S_ABSOLUTE)) && !(typeQuals(v->s_type) & Q_VOLATILE);
}

// The operand symbols of an argument list (a "," chain, or the stores of
// a lowered one) in *out; false for
// an operand that may change behind the function's back.
bool divOperands(trees_node_t *args, std::vector<sym_symbol_t *> &out)
{
    if (!args)
        return true;
    // Lowered: one store into a parameter per argument.
    if (args->t_op == CALLARGS) {
        for (uint32_t i = 0; args->t_args && i < vec_size(args->t_args); i++) {
            auto *a = at<trees_node_t>(args->t_args, i);
            if (a->t_op != ASSIGN || !divOperands(a->t_right, out))
                return false;
        }
        return true;
    }
    if (args->t_op == COMMA)
        return divOperands(args->t_left, out) && divOperands(args->t_right, out);
    if (!stableOperand(args))
        return false;
    trees_node_t *n = args;
    while (n->t_op == CONV)
        n = n->t_left;
    if (n->t_op == ID)
        out.push_back(n->t_sym);
    return true;
}

// Code that calls nothing, so that none of the routine's bytes is
// overlaid: no call, no in-line assembly, no structure copy.
bool quietCode(trees_node_t *stmt)
{
    return !nodeFind(stmt, nullptr, [](trees_node_t *n, void *) {
        if (n->t_op == ASMNODE || n->t_op == CALL)
            return true;
        const sym_type_t *t = n->t_type ? typeUnqual(n->t_type) : nullptr;
        return t && (t->t_item == T_STRUCT || typeSize(n->t_type) > 4);
    });
}

// A statement of such code. A jump may go on (a label ends the sharing).
bool quietStatement(trees_node_t *stmt)
{
    const uint32_t op = stmt->t_op;
    if (op == LABEL || op == ASMNODE || op == FORCE || lexArity(op) == NULLARY)
        return false;
    return quietCode(stmt);
}

bool sharedDivisionRoutine(const sym_symbol_t *fn)
{
    if (!fn)
        return false;
    const char *name = symName(fn);
    return strcmp(name, "___lbdiv") == 0 || strcmp(name, "___lwdiv") == 0 || strcmp(name, "___ltdiv") == 0 ||
           strcmp(name, "___lldiv") == 0;
}

// Where a division routine's call leaves its value for a later read: the
// remainder in its scratch r, the quotient in its area. A byte routine's
// quotient has no such place: it returns in W, and its a, the parameter
// that comes in W, reads as W.
sym_symbol_t *divisionValueBase(sym_symbol_t *fn, const trees_node_t *call)
{
    if (call->t_flag & NODE_REMAINDER)
        return symCallValueBase(fn, call->t_flag);
    return typeSize(call->t_type) == 1 ? nullptr : symArgBase(fn);
}

// The same arguments of a division routine: lowered, a byte routine's
// dividend goes into W, a register that nodeEqual never matches.
bool sameDivisionArgs(trees_node_t *a, trees_node_t *b)
{
    if (!a || !b || a->t_op != CALLARGS || b->t_op != CALLARGS)
        return nodeEqual(a, b);
    const uint32_t n = a->t_args ? vec_size(a->t_args) : 0;
    if (n != (b->t_args ? vec_size(b->t_args) : 0) || !nodeEqual(a->t_left, b->t_left))
        return false;
    for (uint32_t i = 0; i < n; i++) {
        auto *x = at<trees_node_t>(a->t_args, i), *y = at<trees_node_t>(b->t_args, i);
        if (x->t_op != ASSIGN || y->t_op != ASSIGN || !nodeEqual(x->t_right, y->t_right))
            return false;
        const trees_node_t *l = x->t_left, *m = y->t_left;
        const bool same = l && m && l->t_op == REG && m->t_op == REG
                              ? l->t_val == m->t_val && typeSize(l->t_type) == typeSize(m->t_type)
                              : nodeEqual(x->t_left, y->t_left);
        if (!same)
            return false;
    }
    return true;
}

sym_symbol_t *directCallee(trees_node_t *call)
{
    return call && call->t_op == CALL && call->t_left && call->t_left->t_op == ID
               ? nodeCallee(call)
               : nullptr;
}

// The one call of stmt, unconditional, or null.
trees_node_t **onlyCall(trees_node_t **stmt)
{
    CallScan cs;
    scanCalls(stmt, cs, false);
    if (cs.calls != 1 || cs.slots.size() != 1 || cs.conditional || cs.assembly)
        return nullptr;
    trees_node_t *call = *cs.slots[0];
    if (call->t_right && nodeFindCall(call->t_right))
        return nullptr;
    return cs.slots[0];
}

void divShareStep(trees_node_t **stmt, DivShare &ds)
{
    if (!*stmt || (*stmt)->t_op == LABEL) {
        divShareDrop(ds);
        return;
    }
    // A step such as the n++ of digits[n++] = '0' + u % 10, split off as
    // a statement of its own, keeps the values.
    if (ds.fn && quietStatement(*stmt)) {
        if (namesAny(*stmt, ds.operands))
            divShareDrop(ds);
        return;
    }
    trees_node_t **slot = onlyCall(stmt);
    trees_node_t *call = slot ? *slot : nullptr;
    sym_symbol_t *fn = directCallee(call);
    if (!sharedDivisionRoutine(fn) || *slot == *stmt || ((*stmt)->t_op != ASSIGN && (*stmt)->t_op != FORCE)) {
        divShareDrop(ds);
        return;
    }
    std::vector<sym_symbol_t *> operands;
    if (!divOperands(call->t_right, operands)) {
        divShareDrop(ds);
        return;
    }
    // Only the other value: a shift of the first one's value may have
    // moved it where it lies.
    if (ds.fn == fn && ds.remainder != ((call->t_flag & NODE_REMAINDER) != 0) && sameDivisionArgs(ds.args, call->t_right)) {
        if (sym_symbol_t *base = divisionValueBase(fn, call)) {
            trees_node_t *read = nodeNewSym(base);
            read->t_type = call->t_type;
            *slot = read;
            nodeFreeTree(call);
            call = nullptr;
        }
    }
    // What the statement does besides the call must leave the operands be.
    trees_node_t *kept = call ? *slot : nullptr;
    if (kept)
        *slot = nullptr;
    const bool touches = namesAny(*stmt, operands);
    if (kept)
        *slot = kept;
    if (touches) {
        divShareDrop(ds);
        return;
    }
    if (call) {
        divShareDrop(ds);
        ds.fn = fn;
        ds.args = nodeCopyTree(call->t_right);
        ds.remainder = (call->t_flag & NODE_REMAINDER) != 0;
        ds.operands = operands;
    }
}

// x / y and x % y in one statement (bcd's (v / 10) << 4 | v % 10): the
// quotient's call goes first as a statement of its own (a byte one into a
// temporary), and the statement reads the quotient and the remainder
// where the routine leaves them. Only when the two are the statement's
// only calls, unconditional, of the same operands (as divShareStep takes
// them) that nothing else in the statement names, and the rest of the
// statement calls nothing.
bool divShareInStatement(trees_node_t *stmt, vec_t *out)
{
    if (!stmt)
        return false;
    CallScan cs;
    scanCalls(&stmt, cs, false);
    if (cs.calls != 2 || cs.slots.size() != 2 || cs.conditional || cs.assembly)
        return false;
    const bool firstRem = ((*cs.slots[0])->t_flag & NODE_REMAINDER) != 0;
    trees_node_t **qs = cs.slots[firstRem ? 1 : 0], **rs = cs.slots[firstRem ? 0 : 1];
    trees_node_t *q = *qs, *r = *rs;
    sym_symbol_t *fn = directCallee(q);
    if (q == stmt || r == stmt || !sharedDivisionRoutine(fn) || directCallee(r) != fn ||
        (q->t_flag & NODE_REMAINDER) || !(r->t_flag & NODE_REMAINDER) || !sameDivisionArgs(q->t_right, r->t_right) ||
        (q->t_right && nodeFindCall(q->t_right)))
        return false;
    std::vector<sym_symbol_t *> operands;
    const bool byte = typeSize(q->t_type) == 1;
    sym_symbol_t *vq = byte ? nullptr : divisionValueBase(fn, q), *vr = divisionValueBase(fn, r);
    if ((!byte && !vq) || !vr || !divOperands(q->t_right, operands))
        return false;
    trees_node_t *rr = nodeNewSym(vr);
    rr->t_type = r->t_type;
    *qs = nullptr;
    *rs = rr;
    if (!quietCode(stmt) || namesAny(stmt, operands)) {
        *qs = q;
        *rs = r;
        nodeFree(rr);
        return false;
    }
    nodeFreeTree(r);
    trees_node_t *call = q;
    if (byte) {
        sym_symbol_t *temp = symTempVarFor(cg_curfunc, q);
        call = buildtree(ASSIGN, nodeNewSym(temp), q);
        *qs = nodeNewSym(temp);
    } else {
        trees_node_t *rq = nodeNewSym(vq);
        rq->t_type = q->t_type;
        *qs = rq;
        q->t_flag |= NODE_AREAREAD;
    }
    call->t_file = stmt->t_file;
    call->t_line = stmt->t_line;
    nodeExpandStmt(call, out, true);
    return true;
}

// The lists of taken assignments, one per depth of expandStatement, kept
// from one statement to the next: most statements take none.
std::vector<vec_t *> takenLists;
uint32_t takenDepth = 0;

// One statement of the pass: simplified and rewritten unless the rebuild
// left it settled, then lowered into out. The assignments inside its call
// arguments go first, each as a statement of its own: left in place they
// hide the calls from the rewrites of the operations around them.
void expandStatement(sym_symbol_t *fn, trees_node_t *t, bool rebuiltTree, bool settled, DivShare &share, vec_t *out)
{
    const char *file = t->t_file;
    const uint32_t line = t->t_line;
    const uint32_t before = vec_size(out);
    if (takenLists.size() <= takenDepth)
        takenLists.push_back(vec_new());
    vec_t *taken = takenLists[takenDepth];
    vec_clear(taken);
    nodeTakeArgAssigns(&t, taken);
    takenDepth++;
    for (uint32_t i = 0; i < vec_size(taken); i++) {
        trees_node_t *a = at<trees_node_t>(taken, i);
        a->t_file = file;
        a->t_line = line;
        expandStatement(fn, a, false, false, share, out);
    }
    takenDepth--;
    if (vec_size(taken))
        rebuiltTree = settled = false;
    vec_clear(taken);
    if (!rebuiltTree)
        t = nodeSimplify(t);
    // The rewrite ends in the simplifier.
    if (!rebuiltTree || !settled)
        t = nodeRewrite(t);
    else if (checkingSettled())
        t = checkedRewrite(t);
    if (divShareInStatement(t, out))
        divShareDrop(share);
    divShareStep(&t, share);
    uint32_t dropped = 0;
    if (!sumInto(t, out)) {
        hoistAreaCalls(t, out);
        dropped = nodeExpandStmt(t, out, true);
    }
    if (dropped && !(fn->s_flags & S_LIBSYM) && !funcReadsKnownConstants(fn)) {
        if (file) {
            lexSetFile(file);
            lex_state.curline = line;
        }
        alert_once(vec_size(out) == before ? 759 : 760);
    }
}

// A multi-byte sum, difference or bitwise operation of two plain
// variables: the rules work it out into a temporary wherever it stands.
bool sharableOperand(const trees_node_t *e)
{
    if (!e || (e->t_op != PLUS && e->t_op != MINUS && e->t_op != AND && e->t_op != OR && e->t_op != XOR))
        return false;
    const uint32_t size = typeSize(e->t_type);
    const uint32_t cls = typeArithClass(e->t_type);
    if (size < 2 || size > 4 || (cls != ARITH_SIGNED && cls != ARITH_UNSIGNED))
        return false;
    for (const trees_node_t *o : {e->t_left, e->t_right})
        if (!o || o->t_op != ID || !o->t_sym || (typeQuals(o->t_type) & Q_VOLATILE) ||
            typeSize(o->t_type) != size)
            return false;
    return true;
}

// The slot of a subtree of t equal to e, or null.
trees_node_t **equalSlot(trees_node_t **slot, trees_node_t *e)
{
    trees_node_t *t = *slot;
    if (!t)
        return nullptr;
    if (nodeEqual(t, e))
        return slot;
    const uint32_t arity = lexArity(t->t_op);
    if (arity != UNARY && arity != BINARY)
        return nullptr;
    if (trees_node_t **found = equalSlot(&t->t_left, e))
        return found;
    return arity == BINARY ? equalSlot(&t->t_right, e) : nullptr;
}

// if (v < r + b) goto L; v -= r + b: the operand the branch compares with,
// computed again by the statement the branch falls through to, goes into
// a temporary once and both read it. Nothing runs between the two reads
// but the branch's own test, which changes nothing.
void shareBranchOperands(sym_symbol_t *fn, vec_t *out)
{
    for (uint32_t i = 0; i + 1 < vec_size(out); i++) {
        trees_node_t *b = at<trees_node_t>(out, i);
        trees_node_t *next = at<trees_node_t>(out, i + 1);
        if (!b || b->t_op != CBRANCH || !b->t_left || !next || !next->t_right)
            continue;
        trees_node_t *c = b->t_left;
        if (!nodeIsCompareOp(c->t_op) || nodeSideEffects(c) != 0)
            continue;
        if (lexArity(next->t_op) != BINARY || !(dopetab[next->t_op] & DOP_SIDEEFFECT) ||
            nodeSideEffects(next->t_right) != 0 || next->t_op == CBRANCH)
            continue;
        for (trees_node_t **side : {&c->t_left, &c->t_right}) {
            if (!sharableOperand(*side))
                continue;
            trees_node_t **use = equalSlot(&next->t_right, *side);
            if (!use)
                continue;
            sym_symbol_t *temp = symTempVarFor(fn, *side);
            trees_node_t *e = *side;
            *side = nodeNewSym(temp);
            nodeFreeTree(*use);
            *use = nodeNewSym(temp);
            trees_node_t *store = buildtree(ASSIGN, nodeNewSym(temp), e);
            store->t_file = b->t_file;
            store->t_line = b->t_line;
            vec_insertAt(out, store, i);
            i++;
            break;
        }
    }
}

// ------------------------------------------------------------ shared tails

// A register named outside what a call's arguments load into its
// parameters may carry a value from the statement before, and the
// temporary's store or the new label would come between.
bool namesRegister(const trees_node_t *t)
{
    if (!t)
        return false;
    if (t->t_op == REG || t->t_op == INAREG)
        return true;
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++) {
        auto *a = at<trees_node_t>(t->t_args, i);
        if (namesRegister(a && a->t_op == ASSIGN ? a->t_right : a))
            return true;
    }
    const uint32_t arity = lexArity(t->t_op);
    if (arity == NULLARY)
        return false;
    return namesRegister(t->t_left) || (arity == BINARY && namesRegister(t->t_right));
}

// A statement that may join a shared tail: work without control.
bool tailStatement(const trees_node_t *t)
{
    if (namesRegister(t))
        return false;
    switch (t ? t->t_op : 0) {
    case ASSIGN:
    case ASPLUS:
    case ASMINUS:
    case ASAND:
    case ASOR:
    case ASXOR:
    case ASMUL:
    case ASDIV:
    case ASMOD:
    case ASSHL:
    case ASSHR:
    case CALL:
    case POSTINC:
    case POSTDEC:
        return true;
    default:
        return false;
    }
}

bool integerTyped(const trees_node_t *t)
{
    const uint32_t cls = t && t->t_type ? typeArithClass(t->t_type) : 0;
    return cls == ARITH_SIGNED || cls == ARITH_UNSIGNED;
}

// A constant that a variable of its type can stand in for at no great
// cost: an operand of a sum or bitwise operation of its own size. A
// stored constant is not: setting the temporary costs what the store did.
bool tailConstPlace(const node_constdiff_t &d)
{
    const trees_node_t *p = d.parent, *k = *d.a;
    if (p->t_op != PLUS && p->t_op != MINUS && p->t_op != AND && p->t_op != OR && p->t_op != XOR)
        return false;
    return integerTyped(p) && integerTyped(k) && typeSize(p->t_type) == typeSize(k->t_type);
}

// Rough program-memory bytes of a statement: operands mostly ride in
// their operation's instructions.
uint32_t tailWeight(const trees_node_t *t)
{
    if (!t)
        return 0;
    const uint32_t arity = lexArity(t->t_op);
    if (arity == NULLARY)
        return 0;
    uint32_t w = t->t_op == CALL ? 8 : 4 * std::max<uint32_t>(1, t->t_type ? typeSize(t->t_type) : 1);
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        w += tailWeight(at<trees_node_t>(t->t_args, i));
    w += tailWeight(t->t_left);
    if (arity == BINARY)
        w += tailWeight(t->t_right);
    return w;
}

bool labelStatement(const trees_node_t *t, uint32_t op)
{
    return t && t->t_op == op && t->t_left && t->t_left->t_op == CONST;
}

// The arms that reach a label (its jumps and the statement falling into
// it) and end in the same statements, or in statements that differ only
// in one constant: the statements stay in one arm, behind a new label the
// others jump to, and the constant becomes a temporary each arm sets.
// Each arm runs the same statements in the same order as before; a tail
// holds no label, so nothing enters it but through its arm's end.
bool sinkOneTail(sym_symbol_t *fn, vec_t *out, std::set<int64_t> &made)
{
    std::map<int64_t, std::vector<uint32_t>> jumps;
    for (uint32_t i = 0; i < vec_size(out); i++)
        if (trees_node_t *t = at<trees_node_t>(out, i); labelStatement(t, JUMP))
            jumps[t->t_left->t_val].push_back(i);
    for (uint32_t j = 0; j < vec_size(out); j++) {
        if (!labelStatement(at<trees_node_t>(out, j), LABEL) ||
            (j > 0 && labelStatement(at<trees_node_t>(out, j - 1), LABEL)))
            continue;
        // Labels in a row are one join. Each arm ends at ends[i]: a jump
        // to one of them, or the first one fallen into. The first arm
        // keeps the statements: the one falling in, else the last.
        std::vector<uint32_t> ends;
        for (uint32_t l = j; l < vec_size(out) && labelStatement(at<trees_node_t>(out, l), LABEL); l++) {
            const int64_t value = at<trees_node_t>(out, l)->t_left->t_val;
            if (auto found = jumps.find(value); found != jumps.end() && !made.count(value))
                ends.insert(ends.end(), found->second.begin(), found->second.end());
        }
        std::sort(ends.begin(), ends.end(), std::greater<uint32_t>());
        if (j > 0 && tailStatement(at<trees_node_t>(out, j - 1)))
            ends.insert(ends.begin(), j);
        const size_t arms = ends.size();
        if (arms < 2)
            continue;
        uint32_t n = 0;
        node_constdiff_t diff;
        std::vector<trees_node_t *> values(arms, nullptr);
        for (uint32_t k = 1;; k++) {
            bool ok = true;
            node_constdiff_t place;
            std::vector<trees_node_t *> vals(arms, nullptr);
            for (size_t i = 0; ok && i < arms; i++) {
                if (ends[i] < k || !tailStatement(at<trees_node_t>(out, ends[i] - k))) {
                    ok = false;
                    break;
                }
                if (i == 0)
                    continue;
                trees_node_t *s0 = at<trees_node_t>(out, ends[0] - k), *si = at<trees_node_t>(out, ends[i] - k);
                node_constdiff_t d;
                if (!nodeEqualButConst(&s0, &si, &d))
                    ok = false;
                else if (d.a && (diff.a || (place.a && place.a != d.a) || !tailConstPlace(d)))
                    ok = false;
                else if (d.a) {
                    place = d;
                    vals[i] = *d.b;
                }
            }
            if (!ok)
                break;
            if (place.a) {
                diff = place;
                values = vals;
                values[0] = *place.a;
                for (size_t i = 1; i < arms; i++)
                    if (!values[i])
                        values[i] = *place.a;
            }
            n = k;
        }
        if (!n)
            continue;
        uint32_t weight = 0;
        for (uint32_t k = 1; k <= n; k++)
            weight += tailWeight(at<trees_node_t>(out, ends[0] - k));
        const uint32_t size = diff.a ? typeSize((*diff.a)->t_type) : 0;
        const uint64_t cost = arms * 4 * size + 2 * size + 4;
        if (static_cast<uint64_t>(arms - 1) * weight <= cost)
            continue;
        sym_symbol_t *temp = diff.a ? symTempVarFor(fn, *diff.a) : nullptr;
        const uint32_t label = symNewLabel();
        made.insert(label);
        // What goes before each arm's tail; the tails of all arms but the
        // first go.
        std::map<uint32_t, std::vector<trees_node_t *>> before;
        std::set<uint32_t> gone;
        for (size_t i = 0; i < arms; i++) {
            const uint32_t start = ends[i] - n;
            trees_node_t *first = at<trees_node_t>(out, start);
            if (temp) {
                trees_node_t *set = buildtree(ASSIGN, nodeNewSym(temp), nodeCopyTree(values[i]));
                set->t_file = first->t_file;
                set->t_line = first->t_line;
                before[start].push_back(set);
            }
            if (i == 0) {
                before[start].push_back(buildtree(LABEL, nodeNewTypedConst(label, type_int), nullptr));
                continue;
            }
            for (uint32_t k = start; k < ends[i]; k++)
                gone.insert(k);
            at<trees_node_t>(out, ends[i])->t_left->t_val = label;
        }
        if (temp) {
            nodeFreeTree(*diff.a);
            *diff.a = nodeNewSym(temp);
        }
        vec_t *fresh = vec_new();
        for (uint32_t i = 0; i < vec_size(out); i++) {
            if (auto b = before.find(i); b != before.end())
                for (trees_node_t *t : b->second)
                    vec_add(fresh, t);
            if (gone.count(i))
                nodeFreeTree(at<trees_node_t>(out, i));
            else
                vec_add(fresh, vec_elementAt(out, i));
        }
        vec_clear(out);
        vec_addAll(out, fresh);
        vec_free(fresh);
        return true;
    }
    return false;
}

void sinkSharedTails(sym_symbol_t *fn, vec_t *out)
{
    std::set<int64_t> made;
    for (uint32_t round = 0; round < vec_size(out) && sinkOneTail(fn, out, made); round++) {
    }
}

} // namespace

void funcPassExpand(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    if (!fp)
        return;
    cg_curfunc = fn;
    for (vec_t *l : {fn->s_paramlist, fn->s_autolist})
        for (uint32_t i = 0; l && i < vec_size(l); i++)
            at<sym_symbol_t>(l, i)->s_flags2 &= ~S2_INREG;
    bitset_clear(&cg_usedRegs);
    bitset_assign(&cg_freeRegs, mach_usableRegs);
    vec_t *out = vec_new();
    DivShare share;
    rebuilt.next = 0;
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        trees_node_t *t = at<trees_node_t>(fp->f_trees, i);
        const Rebuilt::Entry *fresh = rebuilt.fn == fn ? rebuilt.find(t) : nullptr;
        expandStatement(fn, t, fresh != nullptr, fresh && fresh->settled, share, out);
    }
    divShareDrop(share);
    sinkSharedTails(fn, out);
    shareBranchOperands(fn, out);
    vec_free(fp->f_trees);
    fp->f_trees = out;
    rebuilt.fn = nullptr;
    rebuilt.clear();
}

// ------------------------------------------------------------ assignment chains

void funcSplitAssignChains(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    if (!fp)
        return;
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        trees_node_t *t = at<trees_node_t>(fp->f_trees, i);
        if (t->t_op != ASSIGN)
            return;
        uint32_t nested = 0;
        for (trees_node_t *n = t->t_right; n && n->t_op == ASSIGN; n = n->t_right)
            nested++;
        if (nested <= MAX_NESTED_ASSIGNS)
            continue;
        uint32_t insertAt = i;
        for (uint32_t d = nested; d > MAX_NESTED_ASSIGNS; d--) {
            trees_node_t *parent = t;
            for (uint32_t k = 1; k < d; k++)
                parent = parent->t_right;
            trees_node_t *n = parent->t_right;
            trees_node_t *value = nullptr;
            if (n->t_right && (n->t_right->t_op == CONST ||
                               (n->t_right->t_op == ID && !(nodeSideEffects(n->t_right) & 3))))
                value = n->t_right;
            else if (n->t_left && n->t_left->t_op == ID && !(nodeSideEffects(n->t_left) & 3))
                value = n->t_left;
            if (!value)
                continue;
            parent->t_right = nodeCopyTree(value);
            vec_insertAt(fp->f_trees, n, insertAt);
            insertAt++;
            i++;
        }
    }
}

// ------------------------------------------------------------ call arguments

bool callReachesFunc(trees_node_t *tp, void *arg)
{
    auto *f = static_cast<sym_symbol_t *>(arg);
    if (!tp || tp->t_op != CALL || !tp->t_left || !f || !f->s_func)
        return false;
    auto reaches = [f](sym_symbol_t *g) {
        if (!g || !g->s_func)
            return false;
        const bool gf = g->s_calls && g->s_calls->c_reach && ptrset_contains(g->s_calls->c_reach, f);
        const bool fg = f->s_calls && f->s_calls->c_reach && ptrset_contains(f->s_calls->c_reach, g);
        // Callees of one pointer share one argument area: a call of one
        // inside the arguments of another overwrites those already stored.
        const bool shared = f->s_parshare && ptrset_contains(f->s_parshare, g);
        if (!gf && !fg && !shared)
            return false;
        isreached_record = {g, f};
        return true;
    };
    trees_node_t *l = tp->t_left;
    if (l->t_op == ID)
        return reaches(l->t_sym);
    if (l->t_op != STAR)
        return false;
    vec_t *targets = pointTargets(l->t_left);
    bool found = false;
    for (uint32_t i = 0; i < vec_size(targets) && !found; i++)
        found = reaches(at<sym_point_t>(targets, i)->p_sym);
    vec_free(targets);
    return found;
}

// stmt goes before the statement hoisted from, at the same line.
void queueStatement(sym_symbol_t *fn, trees_node_t *stmt, const char *file, uint32_t line)
{
    stmt->t_file = file;
    stmt->t_line = line;
    stmt->t_comment = hoistStmt ? hoistStmt->t_comment : nullptr;
    if (!fn->s_nodes)
        fn->s_nodes = vec_new();
    vec_add(fn->s_nodes, stmt);
}

// expr stored into temp by a statement before the one hoisted from; the
// value is then read from temp.
trees_node_t *queueTempAssign(sym_symbol_t *fn, sym_symbol_t *temp, trees_node_t *expr)
{
    const char *file = expr->t_file;
    const uint32_t line = expr->t_line;
    queueStatement(fn, buildtree(ASSIGN, nodeNewSym(temp), expr), file, line);
    return nodeNewSym(temp);
}

trees_node_t *argTempAssign(sym_symbol_t *fn, trees_node_t *expr)
{
    if (!fn->s_nodes)
        fn->s_nodes = vec_new();
    const uint32_t index = vec_size(fn->s_nodes);
    if (!tempTable)
        tempTable = matrix_new(4);
    auto *temp = static_cast<sym_symbol_t *>(
        matrix_get(tempTable, fn, isreached_record.caller, isreached_record.callee, index));
    if (temp) {
        addOnce(&fn->s_autolist, temp);
        addOnce(&fn->s_dropautos, temp);
    } else {
        temp = newNodeTempVar(fn, expr, true);
        matrix_set(tempTable, temp, fn, isreached_record.caller, isreached_record.callee, index);
    }
    return queueTempAssign(fn, temp, expr);
}

void hoistConflictingArgs(sym_symbol_t *fn, sym_symbol_t *callee, vec_t *args)
{
    for (uint32_t i = 0; args && i < vec_size(args); i++) {
        trees_node_t *a = at<trees_node_t>(args, i);
        if (!a || a->t_op != ASSIGN || !a->t_left || a->t_left->t_op == REG)
            continue;
        // Every argument from a on whose value calls into the callee's
        // area waits in a temporary, not only the first: a later one's call
        // would overwrite a's store (the W argument's, computed last).
        for (uint32_t j = i; j < vec_size(args); j++) {
            trees_node_t *b = at<trees_node_t>(args, j);
            if (!b || !binaryNode(b) || !b->t_right || !nodeFind(b, callee, callReachesFunc))
                continue;
            b->t_right = argTempAssign(fn, b->t_right);
        }
    }
}

namespace {
bool wideOperation(const trees_node_t *tp);
bool wideOperandsWait(const trees_node_t *tp);
} // namespace

trees_node_t *hoistCallArgsVisit(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (tp->t_op == STAR)
        hoistSawStar = true;
    if (!hoistSawWide && (wideOperation(tp) || wideOperandsWait(tp)))
        hoistSawWide = true;
    if (tp->t_op != CALL)
        return tp;
    hoistSawCall = true;
    trees_node_t *args = tp->t_right, *l = tp->t_left;
    DB_ASSERT((args && args->t_op == CALLARGS) || nodeInlineBuiltinCall(tp));
    if (!args || args->t_op != CALLARGS || !l)
        return tp;
    if (l->t_op == ID) {
        hoistConflictingArgs(fn, l->t_sym, args->t_args);
        return tp;
    }
    DB_ASSERT(l->t_op == STAR);
    if (l->t_op != STAR)
        return tp;
    vec_t *targets = pointTargets(l->t_left);
    for (uint32_t i = 0; i < vec_size(targets); i++) {
        sym_symbol_t *g = at<sym_point_t>(targets, i)->p_sym;
        if (!g)
            continue;
        if (l->t_left && nodeFind(l->t_left, g, callReachesFunc))
            l->t_left = argTempAssign(fn, l->t_left);
        hoistConflictingArgs(fn, g, args->t_args);
    }
    vec_free(targets);
    return tp;
}

namespace {

// A call of a reentrant function whose value of 5 bytes or more comes back
// on the software stack: the rules copy it off only into a variable.
bool stackValueCall(const trees_node_t *tp)
{
    if (tp->t_op != CALL || !tp->t_left || tp->t_left->t_op != ID || !tp->t_left->t_sym)
        return false;
    const sym_symbol_t *f = tp->t_left->t_sym;
    return (f->s_flags2 & S2_REENTRANT) && tp->t_type && typeSize(tp->t_type) > 4;
}

// A typed call of a named function inside a reentrant function.
bool namedCallInReentrant(const sym_symbol_t *fn, const trees_node_t *tp)
{
    return tp->t_op == CALL && (fn->s_flags2 & S2_REENTRANT) && tp->t_left && tp->t_left->t_op == ID && tp->t_type;
}

// A direct call with an integer value inside a larger expression of a
// reentrant function:
// the statement's temporaries are btemp bytes, and those of its arguments
// and of the rest of the expression would be held at once (past btemp in
// the deepest statements).
bool reentrantNestedCall(const sym_symbol_t *fn, const trees_node_t *tp)
{
    if (!namedCallInReentrant(fn, tp))
        return false;
    const uint32_t cls = typeArithClass(tp->t_type);
    if ((cls != ARITH_SIGNED && cls != ARITH_UNSIGNED) || typeSize(tp->t_type) == 0)
        return false;
    // The floating routines' compares and conversions have rules of their own.
    const trees_node_t *args = tp->t_right;
    for (uint32_t i = 0; args && args->t_args && i < vec_size(args->t_args); i++) {
        const trees_node_t *a = at<trees_node_t>(args->t_args, i);
        if (a && a->t_type && typeArithClass(a->t_type) == ARITH_FLOAT)
            return false;
    }
    return true;
}

// A reentrant callee's float value inside a larger expression of a
// reentrant function (compared, converted): the rules take a float on the
// frame, not one in btemp.
bool reentrantNestedFloatCall(const sym_symbol_t *fn, const trees_node_t *tp)
{
    if (!namedCallInReentrant(fn, tp) || !tp->t_left->t_sym || !(tp->t_left->t_sym->s_flags2 & S2_REENTRANT))
        return false;
    const uint32_t size = typeSize(tp->t_type);
    return typeArithClass(tp->t_type) == ARITH_FLOAT && size >= 3 && size <= 4;
}

// The one call of the statement that the rules take as it is: the
// statement itself, or the value assigned to a variable.
trees_node_t *hoistExempt;

// The temporaries of the statement being hoisted from: each is assigned
// just before it and read in it alone.
std::vector<sym_symbol_t *> hoistTemps;

trees_node_t *hoistToTemp(sym_symbol_t *fn, trees_node_t *tp)
{
    sym_symbol_t *temp = symTempVarFor(fn, tp);
    hoistTemps.push_back(temp);
    return queueTempAssign(fn, temp, tp);
}

// Such calls inside a larger expression go into a temporary of the caller
// first, unless evaluated only under a condition.
// A pointer-valued direct call with an offset added or taken away, the sum
// stored or passed: the rules add offsets to a pointer variable, so the
// value waits in one.
bool pointerCallOperand(const trees_node_t *tp)
{
    if (!tp || tp->t_op != CALL || !tp->t_left || tp->t_left->t_op != ID || !tp->t_type)
        return false;
    const sym_type_t *t = typeUnqual(tp->t_type);
    return t && t->t_item == T_PTR;
}

// A pointer, or a pointer negated.
bool pointerSide(const trees_node_t *tp)
{
    if (tp && tp->t_op == NEG)
        tp = tp->t_left;
    if (!tp || !tp->t_type)
        return false;
    const sym_type_t *t = typeUnqual(tp->t_type);
    return t && t->t_item == T_PTR;
}

// A value of a 64-bit integer type.
bool wideInteger(const trees_node_t *n)
{
    if (!n || !n->t_type || typeSize(n->t_type) != 8)
        return false;
    const uint32_t cls = typeArithClass(n->t_type);
    return cls == ARITH_SIGNED || cls == ARITH_UNSIGNED;
}

// A direct call of a compiled-stack function with a 64-bit integer value:
// it comes back in the callee's area, which the rules copy into a
// variable and nothing else.
bool areaWideCall(const trees_node_t *tp)
{
    return tp && tp->t_op == CALL && tp->t_left && tp->t_left->t_op == ID && tp->t_left->t_sym &&
           !(tp->t_left->t_sym->s_flags2 & S2_REENTRANT) && wideInteger(tp);
}

// Whether tp takes such a call's value as the rules do (assigned whole to
// a variable, returned), or evaluates its operands only under a condition.
bool keepsWideCallOperand(const trees_node_t *tp)
{
    switch (tp->t_op) {
    case ASSIGN:
        return tp->t_left && tp->t_left->t_op == ID;
    case FORCE:
    case CALL:
    case QUEST:
    case COLON:
    case ANDAND:
    case OROR:
    case COMMA:
    case SEQ:
        return true;
    default:
        return false;
    }
}

trees_node_t *hoistStackValueVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (!conditional && !keepsWideCallOperand(tp)) {
        if (areaWideCall(tp->t_left))
            tp->t_left = hoistToTemp(fn, tp->t_left);
        if (binaryNode(tp) && areaWideCall(tp->t_right))
            tp->t_right = hoistToTemp(fn, tp->t_right);
    }
    if (trees_node_t *sum = tp->t_op == ASSIGN ? tp->t_right : nullptr;
        !conditional && sum && (sum->t_op == PLUS || sum->t_op == MINUS)) {
        if (pointerCallOperand(sum->t_left))
            sum->t_left = hoistToTemp(fn, sum->t_left);
        if (pointerCallOperand(sum->t_right))
            sum->t_right = hoistToTemp(fn, sum->t_right);
    }
    // The distance of two pointers, either of them a call's value (the
    // sum of one and the other negated): the rules subtract variables.
    if (!conditional && (tp->t_op == PLUS || tp->t_op == MINUS) && pointerSide(tp->t_left) &&
        pointerSide(tp->t_right)) {
        for (trees_node_t **side : {&tp->t_left, &tp->t_right}) {
            trees_node_t **call = (*side)->t_op == NEG ? &(*side)->t_left : side;
            if (pointerCallOperand(*call))
                *call = hoistToTemp(fn, *call);
        }
    }
    // The distance as an integer: the difference of the two converted, the
    // form the rules take for pointer variables.
    if (tp->t_op == CONV && tp->t_left && tp->t_type && pointerSide(tp->t_left->t_left) &&
        pointerSide(tp->t_left->t_right) && (tp->t_left->t_op == PLUS || tp->t_left->t_op == MINUS)) {
        const uint32_t cls = typeArithClass(tp->t_type);
        trees_node_t *e = tp->t_left;
        trees_node_t *a = e->t_left->t_op == NEG ? e->t_left->t_left : e->t_left;
        trees_node_t *b = e->t_right->t_op == NEG ? e->t_right->t_left : e->t_right;
        const bool minus = (e->t_op == MINUS) != (e->t_right->t_op == NEG) && e->t_left->t_op != NEG;
        // A call's temporary on either side, the other without effects (a
        // variable or an address): the fold did this before the call moved.
        // No wider than the pointers: the difference wraps as theirs does.
        const auto temp = [](const trees_node_t *n) { return n->t_op == ID && (n->t_sym->s_flags & S_FAKE); };
        const bool temps = (temp(a) || temp(b)) && nodeSideEffects(a) == 0 && nodeSideEffects(b) == 0;
        if ((cls == ARITH_SIGNED || cls == ARITH_UNSIGNED) && minus && temps && nodeSize(tp) <= nodeSize(e)) {
            trees_node_t *d = buildtree(MINUS, nodeConvertTo(a, nodeNewType(tp->t_type)),
                                        nodeConvertTo(b, nodeNewType(tp->t_type)));
            for (trees_node_t *side : {e->t_left, e->t_right})
                if (side->t_op == NEG)
                    nodeFree(side);
            nodeFree(e);
            nodeFreeTree(tp->t_right);
            nodeFree(tp);
            return d;
        }
    }
    if (conditional || tp == hoistExempt ||
        (!stackValueCall(tp) && !reentrantNestedCall(fn, tp) && !reentrantNestedFloatCall(fn, tp)))
        return tp;
    return hoistToTemp(fn, tp);
}

// A 64-bit integer operation that the rules take on variables and
// constants alone, one operation a statement.
bool wideOperation(const trees_node_t *tp)
{
    if (!wideInteger(tp))
        return false;
    switch (tp->t_op) {
    case PLUS:
    case MINUS:
    case AND:
    case OR:
    case XOR:
    case SHL:
    case SHR:
    case NEG:
    case COMPL:
        return true;
    default:
        return false;
    }
}

bool wideLeaf(const trees_node_t *n)
{
    return n && (n->t_op == ID || n->t_op == CONST);
}

// A compare of two 64-bit values, one of them read through a pointer or
// computed, the other no constant: the rules read one operand through
// fsr0 beside a variable (of the frame, only beside another of the
// frame), so the others wait in temporaries first.
bool wideOperandsWait(const trees_node_t *tp)
{
    switch (tp->t_op) {
    case EQ:
    case NE:
    case LT:
    case LE:
    case GT:
    case GE:
        return wideInteger(tp->t_left) && wideInteger(tp->t_right) && tp->t_left->t_op != CONST &&
               tp->t_right->t_op != CONST && (!wideLeaf(tp->t_left) || !wideLeaf(tp->t_right));
    default:
        return false;
    }
}

// A 64-bit operation inside a larger expression, on operands that are
// variables or constants, in any stack model: it goes into a temporary of
// the function first (a variable of its own, never the 64-bit registers,
// which share bytes with the statement temporaries).
bool nestedWide(const trees_node_t *tp)
{
    if (!wideOperation(tp))
        return false;
    const bool unary = tp->t_op == NEG || tp->t_op == COMPL;
    return wideLeaf(tp->t_left) && (unary || wideLeaf(tp->t_right));
}

// An operand of such an operation, nested or not, that is a call, a
// dereference or a conversion waits in a temporary of its own before it.
trees_node_t *wideOperand(sym_symbol_t *fn, trees_node_t *operand)
{
    if (!operand || (operand->t_op != CALL && operand->t_op != STAR && operand->t_op != CONV))
        return operand;
    // A reentrant function's calls, and the calls in their arguments, go
    // into temporaries with the calls of the statement (below).
    if (operand->t_op == CALL && (fn->s_flags2 & S2_REENTRANT))
        return operand;
    return hoistToTemp(fn, operand);
}

trees_node_t *hoistWideVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (!conditional && wideOperandsWait(tp)) {
        if (fn->s_flags2 & S2_REENTRANT) {
            tp->t_left = wideOperand(fn, tp->t_left);
            tp->t_right = wideOperand(fn, tp->t_right);
        } else if (!wideLeaf(tp->t_left) && !wideLeaf(tp->t_right)) {
            tp->t_left = wideOperand(fn, tp->t_left);
        }
        return tp;
    }
    if (conditional || !wideOperation(tp))
        return tp;
    tp->t_left = wideOperand(fn, tp->t_left);
    if (tp->t_op != NEG && tp->t_op != COMPL)
        tp->t_right = wideOperand(fn, tp->t_right);
    if (tp == hoistExempt || !nestedWide(tp))
        return tp;
    return hoistToTemp(fn, tp);
}

// In a reentrant function, a compound assignment to an auto or a
// parameter used as a value (`if ((n -= 3) == 0)`, `s = (n -= 1)`, a
// pre-increment tested): the rules step a frame variable as a statement
// of its own, so the step goes first and the value is the variable's.
bool frameStepValue(const sym_symbol_t *fn, const trees_node_t *tp)
{
    if (!(fn->s_flags2 & S2_REENTRANT))
        return false;
    switch (tp->t_op) {
    case ASPLUS:
    case ASMINUS:
    case ASAND:
    case ASOR:
    case ASXOR:
    case ASSHL:
    case ASSHR:
    case ASMUL:
    case ASDIV:
    case ASMOD:
        break;
    default:
        return false;
    }
    const trees_node_t *l = tp->t_left;
    if (!l || l->t_op != ID || !l->t_sym || !l->t_type || (typeQuals(l->t_type) & Q_VOLATILE))
        return false;
    const uint32_t storage = l->t_sym->s_storage;
    const uint32_t cls = typeArithClass(l->t_type);
    // The function's own: a callee's parameter is assigned its argument.
    return (storage == STOR_AUTO || storage == STOR_PARAM) && l->t_sym->s_owner == fn &&
           (cls == ARITH_SIGNED || cls == ARITH_UNSIGNED);
}

trees_node_t *hoistStepVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (conditional || tp == hoistExempt || !frameStepValue(fn, tp))
        return tp;
    sym_symbol_t *var = tp->t_left->t_sym;
    queueStatement(fn, tp, tp->t_file, tp->t_line);
    return nodeNewSym(var);
}

// A reentrant function's statement temporaries are btemp bytes, past
// those the classes use: an expression whose nested values hold more at
// once (widened compares inside wider conversions) stops with 2315. Such
// an estimate is the value's bytes, above the most that one operand needs
// while the other's value is held.
constexpr uint32_t DEEP_NONE = 0;

bool deepLeaf(const trees_node_t *n)
{
    return n->t_op == ID || n->t_op == CONST || n->t_op == FCONST || n->t_op == CALL || n->t_op == TYPE;
}

// A frame variable or a temporary of the function is loaded into one.
uint32_t deepLeafNeed(const sym_symbol_t *fn, trees_node_t *n)
{
    if (n->t_op == CALL)
        return nodeSize(n);
    if (n->t_op != ID || !n->t_sym)
        return DEEP_NONE;
    const sym_symbol_t *s = n->t_sym;
    const bool frame = (s->s_flags & S_FAKE) || ((s->s_storage == STOR_AUTO || s->s_storage == STOR_PARAM) && s->s_owner == fn);
    return frame ? nodeSize(n) : DEEP_NONE;
}

bool isAssignRoot(const trees_node_t *n)
{
    return n->t_op == ASSIGN || isSideEffectAssign(n->t_op);
}

uint32_t deepNeed(const sym_symbol_t *fn, trees_node_t *n, bool root = false)
{
    if (!n)
        return DEEP_NONE;
    if (deepLeaf(n))
        return deepLeafNeed(fn, n);
    const uint32_t own = root && isAssignRoot(n) ? 0 : nodeSize(n);
    if (lexArity(n->t_op) != BINARY)
        return own + deepNeed(fn, n->t_left);
    const uint32_t l = deepNeed(fn, n->t_left), r = deepNeed(fn, n->t_right);
    const uint32_t heldL = l ? nodeSize(n->t_left) : 0, heldR = r ? nodeSize(n->t_right) : 0;
    return own + std::max(heldL + r, heldR + l);
}

// Nothing in it is evaluated under a condition or changes anything, so
// it may be evaluated before the statement.
bool deepPlain(trees_node_t *n)
{
    if (!n || deepLeaf(n))
        return !n || n->t_op != CALL;
    if ((dopetab[n->t_op] & (DOP_SEQ | DOP_SIDEEFFECT)) || n->t_op == BITFIELD)
        return false;
    return deepPlain(n->t_left) && (lexArity(n->t_op) != BINARY || deepPlain(n->t_right));
}

// The subtree of most need within the room that may wait in a temporary
// of the function: an integer value of up to 4 bytes computed from plain
// operands, not under a condition.
void deepPick(const sym_symbol_t *fn, trees_node_t **slot, uint32_t room, trees_node_t **&best, uint32_t &bestNeed)
{
    trees_node_t *n = *slot;
    if (!n || deepLeaf(n) || (dopetab[n->t_op] & DOP_SEQ) || n->t_op == COMMA)
        return;
    const uint32_t cls = n->t_type ? typeArithClass(n->t_type) : 0;
    const uint32_t size = nodeSize(n);
    if ((cls == ARITH_SIGNED || cls == ARITH_UNSIGNED) && size >= 1 && size <= 4 && deepPlain(n)) {
        const uint32_t need = deepNeed(fn, n);
        if (need <= room && need > bestNeed) {
            best = slot;
            bestNeed = need;
        }
    }
    deepPick(fn, &n->t_left, room, best, bestNeed);
    if (lexArity(n->t_op) == BINARY)
        deepPick(fn, &n->t_right, room, best, bestNeed);
}

// The subtrees of most need moved into temporaries of the function while
// t needs more than the room; t itself stays, and so does the stored-to
// side of an assignment at the root.
void hoistDeepRounds(sym_symbol_t *fn, trees_node_t *t, uint32_t room, bool root)
{
    const bool assign = root && isAssignRoot(t);
    for (int round = 0; round < 16 && deepNeed(fn, t, root) > room; round++) {
        trees_node_t **best = nullptr;
        uint32_t bestNeed = 0;
        if (!assign)
            deepPick(fn, &t->t_left, room, best, bestNeed);
        if (lexArity(t->t_op) == BINARY)
            deepPick(fn, &t->t_right, room, best, bestNeed);
        // Its own value need not wait: only what it holds besides.
        if (!best || (assign && *best == t->t_right))
            break;
        *best = hoistToTemp(fn, *best);
    }
}

// The arguments of the calls in t (the division routines' among them),
// each computed on its own: one deep argument is hoisted from alone.
void hoistDeepArgs(sym_symbol_t *fn, trees_node_t *t, uint32_t room)
{
    if (!t || t->t_op == ID || t->t_op == CONST || t->t_op == FCONST || t->t_op == TYPE ||
        (dopetab[t->t_op] & DOP_SEQ) || t->t_op == COMMA)
        return;
    if (t->t_op == CALL) {
        trees_node_t *args = t->t_right;
        for (uint32_t i = 0; args && args->t_op == CALLARGS && args->t_args && i < vec_size(args->t_args); i++) {
            trees_node_t *a = at<trees_node_t>(args->t_args, i);
            if (!a)
                continue;
            hoistDeepArgs(fn, a, room);
            const uint32_t cls = a->t_type ? typeArithClass(a->t_type) : 0;
            if ((cls == ARITH_SIGNED || cls == ARITH_UNSIGNED) && deepNeed(fn, a) > room)
                hoistDeepRounds(fn, a, room, false);
        }
        return;
    }
    hoistDeepArgs(fn, t->t_left, room);
    if (lexArity(t->t_op) == BINARY)
        hoistDeepArgs(fn, t->t_right, room);
}

trees_node_t *hoistDeep(sym_symbol_t *fn, trees_node_t *t)
{
    const zep18_spacestate_t &st = zep18_spacestate;
    if (!(fn->s_flags2 & S2_REENTRANT) || st.btempSize <= ZEP18_BTEMP_CLASS_BYTES)
        return t;
    const uint32_t room = st.btempSize - ZEP18_BTEMP_CLASS_BYTES;
    hoistDeepArgs(fn, t, room);
    hoistDeepRounds(fn, t, room, true);
    return t;
}

// The statement t with its nested 64-bit operations in temporaries; none
// to find where the statement is known to hold none.
trees_node_t *hoistWide(sym_symbol_t *fn, trees_node_t *t, bool noneThere = false)
{
    hoistExempt = t;
    if ((t->t_op == ASSIGN || t->t_op == FORCE) && (t->t_op == FORCE ? t->t_left : t->t_right))
        hoistExempt = t->t_op == FORCE ? t->t_left : t->t_right;
    return noneThere ? t : nodeWalk(WALK_POST, fn, t, hoistWideVisit, false, false, true);
}

// The temporary t holds a pointer of the class of `from`.
void takePointClass(trees_node_t *t, const sym_point_t *from)
{
    if (!from || !pointGraphCompleted || !t || !t->t_sym)
        return;
    sym_point_t *held = symPoint(t->t_sym);
    held->p_flags = from->p_flags;
    held->p_size = from->p_size;
    ptrset_union(held->p_targets, from->p_targets);
}

// A 3-byte data pointer, or a 2-byte one that reaches both RAM and const
// data, read from memory other than a global's place at a constant offset:
// an element of a table at a variable index, or what a pointer points at
// (*pp, *ct[i]).
bool loadedWidePointer(const trees_node_t *x)
{
    if (!x || x->t_op != STAR || !x->t_type)
        return false;
    const uint32_t size = typeSize(x->t_type);
    if (size != 3 && !(size == 2 && mach_predicate(const_cast<trees_node_t *>(x), 200))) // MIXED_16_PTR
        return false;
    const sym_type_t *t = typeUnqual(x->t_type);
    const sym_type_t *sub = t && t->t_item == T_PTR ? typeUnqual(t->t_sub) : nullptr;
    if (!sub || sub->t_item == T_FTN)
        return false;
    const trees_node_t *a = x->t_left;
    if (a && a->t_op == PLUS && a->t_right && a->t_right->t_op == CONST)
        a = a->t_left;
    return !(a && a->t_op == ADDROF);
}

// The rules read through a 3-byte pointer variable: a pointer read through
// another (**pp, *ct[i], (*pp)[k]) waits in a temporary first. Not under a
// condition, which would run it always.
trees_node_t *hoistWidePointerVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (conditional)
        return tp;
    if (tp->t_op == STAR) {
        trees_node_t **at = &tp->t_left;
        if (*at && ((*at)->t_op == PLUS || (*at)->t_op == MINUS))
            at = &(*at)->t_left;
        if (loadedWidePointer(*at))
            *at = hoistToTemp(fn, *at);
    }
    // Stored into such a place (ct[i] = &s[j], and for a 2-byte pointer
    // ct[i] = &cs too): the rules store a pointer variable of the place's
    // class there, and a 3-byte one also an address constant.
    trees_node_t *v = tp->t_op == ASSIGN ? tp->t_right : nullptr;
    if (v && v->t_op != ID && loadedWidePointer(tp->t_left) &&
        (nodeSize(tp->t_left) == 2 || !nodeIsConstExpr(v))) {
        tp->t_right = hoistToTemp(fn, v);
        takePointClass(tp->t_right, tp->t_left->t_point);
    }
    return tp;
}

// In a reentrant function, an auto's or a parameter's address compared
// (`p == &p`): the rules compare a pointer with a global's address or with
// another variable, so the frame address waits in a temporary.
trees_node_t *hoistFrameAddressVisit(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (!nodeIsCompareOp(tp->t_op))
        return tp;
    for (trees_node_t **side : {&tp->t_left, &tp->t_right}) {
        const trees_node_t *a = *side;
        const sym_symbol_t *v = a && a->t_op == ADDROF && a->t_left && a->t_left->t_op == ID ? a->t_left->t_sym : nullptr;
        if (v && v->s_owner == fn && (v->s_storage == STOR_AUTO || v->s_storage == STOR_PARAM))
            *side = hoistToTemp(fn, *side);
    }
    return tp;
}

// In a reentrant function, a shift by a constant that is no whole number
// of bytes, narrowed and stored through a pointer (`*p = (int)(l >> 3)`):
// the rules store such a value into variables, so the shift waits in a
// temporary and its low bytes are stored.
trees_node_t *hoistNarrowedShiftVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (conditional || tp->t_op != ASSIGN || !tp->t_left || tp->t_left->t_op != STAR)
        return tp;
    trees_node_t *c = tp->t_right;
    if (!c || c->t_op != CONV || !c->t_left)
        return tp;
    trees_node_t *sh = c->t_left;
    if ((sh->t_op != SHR && sh->t_op != SHL) || !sh->t_right || sh->t_right->t_op != CONST ||
        sh->t_right->t_val % 8 == 0 || nodeSize(c) >= nodeSize(sh))
        return tp;
    const uint32_t cls = sh->t_type ? typeArithClass(sh->t_type) : 0;
    if (cls != ARITH_SIGNED && cls != ARITH_UNSIGNED)
        return tp;
    c->t_left = hoistToTemp(fn, sh);
    return tp;
}

// An address at a computed offset pushed for a reentrant callee's 2-byte
// pointer parameter that reaches both RAM and const data (&sc[i], &rs[i]
// into one parameter): the rules push such a pointer at constant offsets
// only. The sum waits in a temporary, which is pushed as it is.
trees_node_t *hoistPushedSumVisit(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    if (conditional || tp->t_op != CALL || !tp->t_right || tp->t_right->t_op != CALLARGS)
        return tp;
    vec_t *args = tp->t_right->t_args;
    for (uint32_t i = 0; args && i < vec_size(args); i++) {
        trees_node_t *a = at<trees_node_t>(args, i);
        if (!a || a->t_op != Push || !a->t_left || !isptr(a) || nodeSideEffects(a->t_left))
            continue;
        trees_node_t *v = a->t_left;
        while (v->t_op == CONV && v->t_left)
            v = v->t_left;
        if ((v->t_op != PLUS && v->t_op != MINUS) || nodeIsConstExpr(v))
            continue;
        if (nodeSize(a) != 2 || !mach_predicate(a, 200)) // MIXED_16_PTR
            continue;
        a->t_left = hoistToTemp(fn, a->t_left);
        // The temporary is a pointer of the parameter's class, not of the
        // one object its sum reaches (a 1-byte pointer into bank 0 or the
        // small const page).
        takePointClass(a->t_left, a->t_point);
    }
    return tp;
}

} // namespace

void funcHoistCallArgs(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    if (!fp)
        return;
    DB_ASSERT(!fn->s_nodes || vec_size(fn->s_nodes) == 0);
    vec_t *out = vec_new();
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        hoistStmt = at<trees_node_t>(fp->f_trees, i);
        hoistSawCall = false;
        hoistSawStar = false;
        hoistSawWide = false;
        hoistTemps.clear();
        // The visit notes and changes calls, dereferences and 64-bit operations
        // alone: a tree without them is not walked.
        trees_node_t *t = hoistStmt;
        if (nodeFindIf(t, [](const trees_node_t *n) {
                return n->t_op == STAR || n->t_op == CALL || wideOperation(n) || wideOperandsWait(n);
            }))
            t = nodeWalk(WALK_POST, fn, t, hoistCallArgsVisit, false, false, true);
        const uint32_t before = fn->s_nodes ? vec_size(fn->s_nodes) : 0;
        if (fn->s_flags2 & S2_REENTRANT) {
            hoistExempt = t;
            t = nodeWalk(WALK_POST, fn, t, hoistStepVisit, false, false, true);
            t = nodeWalk(WALK_POST, fn, t, hoistFrameAddressVisit, false, false, true);
            t = nodeWalk(WALK_POST, fn, t, hoistNarrowedShiftVisit, false, false, true);
        }
        t = hoistWide(fn, t, !hoistSawWide);
        if (hoistSawStar)
            t = nodeWalk(WALK_POST, fn, t, hoistWidePointerVisit, false, false, true);
        if (hoistSawCall)
            t = nodeWalk(WALK_POST, fn, t, hoistPushedSumVisit, false, false, true);
        t = hoistDeep(fn, t);
        if (!hoistSawCall && (!fn->s_nodes || vec_size(fn->s_nodes) == 0)) {
            vec_add(out, t);
            continue;
        }
        hoistExempt = t;
        if (t->t_op == ASSIGN && t->t_left && t->t_left->t_op == ID)
            hoistExempt = t->t_right;
        const uint32_t calls = fn->s_nodes ? vec_size(fn->s_nodes) : 0;
        t = nodeWalk(WALK_POST, fn, t, hoistStackValueVisit, false, false, true);
        // The 64-bit operations on the calls' temporaries now.
        if ((fn->s_flags2 & S2_REENTRANT) && fn->s_nodes && vec_size(fn->s_nodes) > calls)
            t = hoistWide(fn, t);
        // A member of the value read through its address becomes the
        // temporary's member.
        if (fn->s_nodes && vec_size(fn->s_nodes) > before)
            t = nodeQuickFoldTree(t);
        for (uint32_t k = 0; fn->s_nodes && k < vec_size(fn->s_nodes); k++)
            vec_add(out, vec_elementAt(fn->s_nodes, k));
        if (fn->s_nodes)
            vec_clear(fn->s_nodes);
        vec_add(out, t);
        for (sym_symbol_t *v : hoistTemps)
            v->s_tempstmt = i + 1;
    }
    hoistTemps.clear();
    hoistStmt = nullptr;
    hoistExempt = nullptr;
    vec_free(fp->f_trees);
    fp->f_trees = out;
}

// ------------------------------------------------------------ references

namespace {

// Users past this many are looked up through a set beside the list.
constexpr uint32_t USEDBY_SET_MIN = 16;
constexpr uint32_t USEDBY_SET_BUCKETS = 251;

bool usedByHas(const sym_symbol_t *v, const sym_symbol_t *f)
{
    if (v->s_usedbyset)
        return hash_haskey(v->s_usedbyset, f);
    return v->s_usedby && vec_contains(v->s_usedby, f);
}

// f, not yet a user, joins v's users (the list keeps the order found).
void usedByAdd(sym_symbol_t *v, sym_symbol_t *f)
{
    if (!v->s_usedby)
        v->s_usedby = vec_new();
    vec_add(v->s_usedby, f);
    if (v->s_usedbyset) {
        hash_insert(v->s_usedbyset, f, f);
    } else if (vec_size(v->s_usedby) >= USEDBY_SET_MIN) {
        v->s_usedbyset = hash_new(USEDBY_SET_BUCKETS, nullptr, nullptr);
        for (uint32_t i = 0; i < vec_size(v->s_usedby); i++)
            hash_insert(v->s_usedbyset, vec_elementAt(v->s_usedby, i), vec_elementAt(v->s_usedby, i));
    }
}

} // namespace

void symNoteUser(sym_symbol_t *v, sym_symbol_t *f)
{
    if (!v || !f || v->s_lastuser == f)
        return;
    // A global's users are most functions of the program, and each use
    // asks again: the list only grows, so the last one found stays in it.
    if (usedByHas(v, f)) {
        v->s_lastuser = f;
        return;
    }
    if (v->s_storage == GLOBVAR || v->s_storage == STOR_STATIC)
        addOnce(&f->s_globsused, v);
    usedByAdd(v, f);
    v->s_lastuser = f;
    addOnce(&v->s_usedbyall, f);
    const sym_type_t *vt = typeUnqual(v->s_type);
    if ((vt && vt->t_item == T_FTN) || !f->s_calls || !f->s_calls->c_reach)
        return;
    // Listed once per filling of the set: each new user of each variable walks it.
    optim_calls_t *calls = f->s_calls;
    if (!calls->c_reachlist)
        calls->c_reachlist = ptrset_toVector(calls->c_reach);
    for (uint32_t i = 0; i < vec_size(calls->c_reachlist); i++) {
        sym_symbol_t *g = at<sym_symbol_t>(calls->c_reachlist, i);
        if (g && g->s_func)
            addOnce(&v->s_usedbyall, g);
    }
}

trees_node_t *assignedPlace(trees_node_t *tp)
{
    if (!tp || (tp->t_op != ASSIGN && !isSideEffectAssign(tp->t_op)))
        return nullptr;
    trees_node_t *l = tp->t_left;
    if (l && (l->t_op == BITFIELD || l->t_op == MEMBER))
        l = l->t_left;
    return l;
}

namespace {
// The statement the assignment walk is on: its own root assignment's
// value goes nowhere.
const trees_node_t *assignWalkRoot;
} // namespace

trees_node_t *noteAssignments(void *ctx, trees_node_t *tp, bool conditional, bool, bool)
{
    auto *fn = static_cast<sym_symbol_t *>(ctx);
    const uint32_t op = tp->t_op;
    if (op == ID) {
        if (tp->t_sym) {
            if (fn)
                symNoteUser(tp->t_sym, fn);
            tp->t_sym->s_uses++;
        }
        return tp;
    }
    const bool plain = op == ASSIGN;
    trees_node_t *l = assignedPlace(tp);
    const uint64_t bits = plain ? 0x44 : 0x4;
    if (!l || l->t_op == REG)
        return tp;
    if (l->t_op == ID) {
        if (l->t_sym)
            l->t_sym->s_flags |= bits;
        if (!plain && conditional)
            return tp;
        // A compound assignment inside a larger expression gives its value
        // to it: the variable is read there (the step of va_arg, c-- in a
        // condition). Uncounted, the sweep would drop the variable and
        // fold the read away.
        if (!plain && tp != assignWalkRoot && l->t_sym)
            l->t_sym->s_uses++;
        if (binaryNode(tp))
            tp->t_right = nodeWalk(WALK_NODE_LEFT_RIGHT, ctx, tp->t_right, noteAssignments, conditional, false, true);
        return nullptr;
    }
    if (l->t_op != STAR) {
        DB_ASSERT(featureScan);
        return tp;
    }
    vec_t *targets = pointTargets(l->t_left);
    for (uint32_t i = 0; i < vec_size(targets); i++)
        if (sym_symbol_t *s = at<sym_point_t>(targets, i)->p_sym)
            s->s_flags |= bits;
    vec_free(targets);
    return tp;
}

void funcAssignWalk(sym_symbol_t *fn)
{
    optim_func_t *fp = fn ? fn->s_func : nullptr;
    if (!fp)
        return;
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        auto *t = at<trees_node_t>(fp->f_trees, i);
        assignWalkRoot = t;
        trees_node_t *r = nodeWalk(WALK_NODE_RIGHT_LEFT, fn, t, noteAssignments, false, false, true);
        assignWalkRoot = nullptr;
        if (r != t)
            vec_setAt(fp->f_trees, r, i);
    }
}

void countInitRefs(sym_symbol_t *obj)
{
    for (uint32_t i = 0; obj->s_initsaved && i < vec_size(obj->s_initsaved); i++) {
        trees_node_t *t = nodeBuildFromList(at<vec_t>(obj->s_initsaved, i));
        t = nodeWalk(WALK_POST, nullptr, t, noteAssignments, false, false, true);
        nodeFreeTree(t);
    }
}

void countLocalRefs(vec_t *funcs)
{
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        uint32_t total = 0;
        for (vec_t *l : {f->s_paramlist, f->s_autolist})
            for (uint32_t k = 0; l && k < vec_size(l); k++) {
                sym_symbol_t *v = at<sym_symbol_t>(l, k);
                v->s_refs = static_cast<int32_t>(v->s_uses);
                if (v->s_uses)
                    v->s_flags2 |= 0x1;
                total += v->s_uses;
            }
        if (f->s_calls)
            f->s_calls->c_refcount = total;
    }
}

void paramShareCheck(sym_symbol_t *fn, uint32_t)
{
    if (!fn || !fn->s_parshare || (fn->s_flags2 & S2_REENTRANT) || !fn->s_calls || !fn->s_calls->c_reach)
        return;
    vec_t *shared = ptrset_toVector(fn->s_parshare);
    for (uint32_t i = 0; i < vec_size(shared); i++) {
        sym_symbol_t *g = at<sym_symbol_t>(shared, i);
        if (!ptrset_contains(fn->s_calls->c_reach, g))
            continue;
        if (g->s_paramlist && vec_size(g->s_paramlist))
            alert_noline(1481, baseName(fn), baseName(g));
        break;
    }
    vec_free(shared);
}

// ------------------------------------------------------------ constants

namespace {

const uint32_t compoundOps[] = {ASMOD, ASAND, ASMUL, ASPLUS, ASMINUS, ASDIV, ASSHL, ASSHR, ASXOR, ASOR};
const uint32_t plainOps[] = {MOD, AND, MUL, PLUS, MINUS, DIV, SHL, SHR, XOR, OR};

bool isIdOf(const trees_node_t *t, const sym_symbol_t *v)
{
    return t && t->t_op == ID && t->t_sym == v;
}

void makeConst(trees_node_t *t, int64_t c)
{
    trees_node_t *k = nodeNewConst(c);
    t->t_op = CONST;
    t->t_sym = nullptr;
    t->t_point = nullptr;
    nodeConstConvert(t, k);
    t->t_val = k->t_val;
    t->t_fval = k->t_fval;
    nodeFree(k);
}

} // namespace

bool constSubstitute(trees_node_t *t, sym_symbol_t *v, int64_t c)
{
    if (!t)
        return false;
    const uint32_t arity = lexArity(t->t_op);
    if (arity == NULLARY || arity == RESW) {
        if (!isIdOf(t, v))
            return false;
        makeConst(t, c);
        return true;
    }
    if (t->t_op == ADDROF)
        return false;
    bool any = false;
    if (arity == UNARY) {
        if (isIdOf(t->t_left, v)) {
            if (t->t_op == CALLZAP)
                return false;
            makeConst(t->t_left, c);
            t->t_flag |= NODE_NOWARN;
            return true;
        }
        return constSubstitute(t->t_left, v, c);
    }
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        any |= constSubstitute(at<trees_node_t>(t->t_args, i), v, c);
    any |= constSubstitute(t->t_right, v, c);
    trees_node_t *l = t->t_left;
    if (isIdOf(l, v)) {
        for (uint32_t k = 0; k < sizeof compoundOps / sizeof compoundOps[0]; k++) {
            if (t->t_op != compoundOps[k])
                continue;
            trees_node_t *k1 = nodeCopy(l);
            makeConst(k1, c);
            t->t_right = buildtree(plainOps[k], k1, t->t_right);
            t->t_op = ASSIGN;
            t->t_flag |= NODE_NOWARN;
            return true;
        }
        if (t->t_op == CALL || (dopetab[t->t_op] & 0xc00c) == 0x8008)
            return any;
        makeConst(l, c);
        t->t_flag |= NODE_NOWARN;
        return true;
    }
    if (l && l->t_op != ADDROF)
        any |= constSubstitute(l, v, c);
    return any;
}

// ------------------------------------------------------------ argument calls

void argCallCheck(trees_node_t *call, sym_symbol_t *callee)
{
    trees_node_t *args = call->t_right;
    if (!callee || !callee->s_func || !args || !args->t_args || vec_size(args->t_args) == 0)
        return;
    bool any = false;
    for (uint32_t i = 0; i < vec_size(args->t_args) && !any; i++) {
        trees_node_t *a = at<trees_node_t>(args->t_args, i);
        any = a && binaryNode(a) && a->t_left && a->t_left->t_op != REG;
    }
    if (!any)
        return;
    if (call->t_left && call->t_left->t_op == STAR)
        nodeWalk(WALK_POST, callee, call->t_left->t_left, argCallArcVisit, false, false, true);
    for (uint32_t i = 0; i < vec_size(args->t_args); i++) {
        trees_node_t *a = at<trees_node_t>(args->t_args, i);
        if (!a)
            continue;
        trees_node_t *w = a->t_op != SEQ && binaryNode(a) && a->t_right ? a->t_right : a;
        nodeWalk(WALK_POST, callee, w, argCallArcVisit, false, false, true);
    }
}

trees_node_t *argCallVisit(void *, trees_node_t *tp, bool, bool, bool)
{
    if (tp->t_op == CALL) {
        DB_ASSERT((tp->t_right && tp->t_right->t_op == CALLARGS) || nodeInlineBuiltinCall(tp));
        if (!tp->t_right || tp->t_right->t_op != CALLARGS || !tp->t_left)
            return tp;
        trees_node_t *l = tp->t_left;
        if (l->t_op == ID) {
            argCallCheck(tp, l->t_sym);
        } else if (l->t_op == STAR) {
            vec_t *targets = pointTargets(l->t_left);
            for (uint32_t i = 0; i < vec_size(targets); i++)
                argCallCheck(tp, at<sym_point_t>(targets, i)->p_sym);
            vec_free(targets);
        }
        return tp;
    }
    if (tp->t_op == INIT && tp->t_right && tp->t_right->t_op == CALL && tp->t_left)
        if (sym_symbol_t *g = nodeCallSym(tp->t_right->t_left))
            nodeWalk(WALK_POST, g, tp->t_left, argCallArcVisit, false, false, true);
    return tp;
}

void flagMemoryVars(optim_func_t *fp)
{
    for (uint32_t i = 0; fp->f_tracked && i < vec_size(fp->f_tracked); i++)
        at<sym_symbol_t>(fp->f_tracked, i)->s_flags &= ~S_DEFINED;
    for (uint32_t b = 0; fp->f_blocks && b < vec_size(fp->f_blocks); b++) {
        auto *bp = at<optim_block_t>(fp->f_blocks, b);
        for (uint32_t k = 0; bp->b_regvars && k < vec_size(bp->b_regvars); k++) {
            auto *u = at<optim_varuse_t>(bp->b_regvars, k);
            if (u->v_uses && !u->v_reg) {
                u->v_sym->s_flags2 |= 0x1;
                break;
            }
        }
    }
}

void optim_stmt_reset()
{
    stmt_settledChecked = 0;
    stmt_settledChanged = 0;
    stmt_fixedChecked = 0;
    stmt_fixedChanged = 0;
    tempTable = nullptr;
    hoistStmt = nullptr;
    isreached_record = {};
}

// ------------------------------------------------------------ known addresses

namespace {

// A pointer parameter's state in the scan: no call seen yet, one object's
// address at every call so far, or anything else.
struct knownArg_t {
    sym_symbol_t *param;
    sym_symbol_t *obj;
    bool mixed;
    const trees_node_t *value; // the constant of every call so far
    bool valueMixed;
};

struct knownScan_t {
    sym_symbol_t *callee;
    std::vector<knownArg_t> args;
    bool bad; // something other than a direct call names the function
};

// The object whose address the argument is, through pointer conversions:
// a static or global data object; otherwise null. Not an auto, even at a
// fixed place: the analyses of locals take every auto for its function's.
sym_symbol_t *argAddressedObject(const trees_node_t *a)
{
    while (a && a->t_op == CONV && a->t_type && typeUnqual(a->t_type)->t_item == T_PTR)
        a = a->t_left;
    if (!a || a->t_op != ADDROF || !a->t_left || a->t_left->t_op != ID)
        return nullptr;
    sym_symbol_t *o = a->t_left->t_sym;
    if (!o || (o->s_storage != GLOBVAR && o->s_storage != STOR_STATIC) || (o->s_flags & S_FAKE))
        return nullptr;
    const sym_type_t *t = typeUnqual(o->s_type);
    if (!t || t->t_item == T_FTN || (sym_nullspace && o->s_space == sym_nullspace))
        return nullptr;
    return o;
}

// Two argument constants that give the parameter one value.
bool sameParamValue(const sym_symbol_t *param, const trees_node_t *a, const trees_node_t *b)
{
    const uint32_t size = typeSize(param->s_type);
    const uint64_t mask = size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
    return (static_cast<uint64_t>(a->t_val) & mask) == (static_cast<uint64_t>(b->t_val) & mask);
}

// An integer parameter whose reads may become a constant: no float, no
// aggregate, nothing another agent may change.
bool constantParam(const sym_symbol_t *p)
{
    sym_type_t *t = typeUnqual(p->s_type);
    const uint32_t size = typeSize(p->s_type);
    return t && t->t_item != T_PTR && t->t_item != T_STRUCT && t->t_item != T_ARRAY && t->t_item != T_FTN &&
           typeArithClass(p->s_type) != ARITH_FLOAT && !isBitType(p->s_type) && size >= 1 && size <= 4 &&
           !(typeQuals(p->s_type) & Q_VOLATILE);
}

// The calls of the scanned functions in t, and any other use of their names.
void scanKnownCalls(trees_node_t *t, std::vector<knownScan_t> &scans)
{
    if (!t)
        return;
    const uint32_t arity = lexArity(t->t_op);
    if (arity == NULLARY || arity == RESW) {
        for (knownScan_t &k : scans)
            if (t->t_op == ID && t->t_sym == k.callee)
                k.bad = true;
        return;
    }
    trees_node_t *args = t->t_right;
    const bool direct = t->t_op == CALL && t->t_left && t->t_left->t_op == ID;
    for (knownScan_t &k : scans) {
        if (!direct || t->t_left->t_sym != k.callee)
            continue;
        const uint32_t n = args && args->t_op == CALLARGS && args->t_args ? vec_size(args->t_args) : 0;
        if (n != k.args.size()) {
            k.bad = true;
            continue;
        }
        for (uint32_t i = 0; i < n; i++) {
            knownArg_t &a = k.args[i];
            // The argument as the assignment of its parameter, or its value.
            const trees_node_t *v = at<trees_node_t>(args->t_args, i);
            if (v && v->t_op == ASSIGN)
                v = v->t_left && v->t_left->t_op == ID && v->t_left->t_sym == a.param ? v->t_right : nullptr;
            sym_symbol_t *o = argAddressedObject(v);
            if (!o || (a.obj && a.obj != o))
                a.mixed = true;
            else
                a.obj = o;
            if (!v || v->t_op != CONST || (a.value && !sameParamValue(a.param, a.value, v)))
                a.valueMixed = true;
            else
                a.value = v;
        }
    }
    // The called name is no use of the function's address.
    if (!direct)
        scanKnownCalls(t->t_left, scans);
    if (arity == BINARY)
        scanKnownCalls(t->t_right, scans);
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        scanKnownCalls(at<trees_node_t>(t->t_args, i), scans);
}

// Whether pred holds at a node of t: operators and their arguments, not
// below a leaf.
template <typename Pred> bool anyNode(const trees_node_t *t, const Pred &pred)
{
    if (!t)
        return false;
    if (pred(t))
        return true;
    const uint32_t arity = lexArity(t->t_op);
    if (arity == NULLARY || arity == RESW)
        return false;
    if (anyNode(t->t_left, pred) || (arity == BINARY && anyNode(t->t_right, pred)))
        return true;
    for (uint32_t i = 0; t->t_args && i < vec_size(t->t_args); i++)
        if (anyNode(at<trees_node_t>(t->t_args, i), pred))
            return true;
    return false;
}

template <typename Pred> bool bodyAnyNode(const optim_func_t *fp, const Pred &pred)
{
    for (uint32_t i = 0; fp->f_trees && i < vec_size(fp->f_trees); i++)
        if (anyNode(at<trees_node_t>(fp->f_trees, i), pred))
            return true;
    return false;
}

// Whether the body writes v, takes its address or holds assembly.
bool bodyTouches(const optim_func_t *fp, const sym_symbol_t *v)
{
    return bodyAnyNode(fp, [v](const trees_node_t *t) {
        if (t->t_op == ASMNODE)
            return true;
        const uint32_t dope = t->t_op < LEX_NOPS ? dopetab[t->t_op] : 0;
        if (t->t_op != ADDROF && !(dope & DOP_SIDEEFFECT))
            return false;
        const trees_node_t *l = t->t_left;
        while (l && (l->t_op == MEMBER || l->t_op == BITFIELD))
            l = l->t_left;
        return l && l->t_op == ID && l->t_sym == v;
    });
}

bool bodyNames(const optim_func_t *fp, const sym_symbol_t *v)
{
    return bodyAnyNode(fp, [v](const trees_node_t *t) { return t->t_op == ID && t->t_sym == v; });
}

// Whether fn hands v back as its value as it is (under conversions): the
// value may then be laid on v's bytes, which the calls must fill.
bool bodyReturns(const sym_symbol_t *fn, const sym_symbol_t *v)
{
    return bodyAnyNode(fn->s_func, [fn, v](const trees_node_t *t) {
        if (t->t_op != ASSIGN || !t->t_left || t->t_left->t_op != ID || !t->t_left->t_sym ||
            t->t_left->t_sym != fn->s_argsym)
            return false;
        const trees_node_t *r = t->t_right;
        while (r && r->t_op == CONV)
            r = r->t_left;
        return r && r->t_op == ID && r->t_sym == v;
    });
}

// The known parameters of fn that its body, rebuilt with their addresses
// in place, no longer reads: their calls need not pass them.
void markKnownOnly(sym_symbol_t *fn)
{
    optim_func_t *fp = fn->s_func;
    const bool known = knownValues;
    const uint32_t level = intlevel;
    sym_symbol_t *current = cg_curfunc;
    knownValues = true;
    intlevel = fp->f_intlevel ? fp->f_intlevel : 1;
    fn->s_tempcount = 0;
    funcRebuildTrees(fn);
    for (uint32_t p = 0; p < vec_size(fn->s_paramlist); p++) {
        sym_symbol_t *v = at<sym_symbol_t>(fn->s_paramlist, p);
        if ((!v->s_knownaddr && !v->s_knownconst) || (fn->s_flags2 & S2_REENTRANT) || v->s_reg)
            continue;
        v->s_knownonly = !bodyNames(fp, v);
    }
    knownValues = known;
    intlevel = level;
    cg_curfunc = current;
}

// A function whose every caller this program shows, at one level.
bool callersAllSeen(const sym_symbol_t *f)
{
    return f->s_func && !(f->s_flags2 & (S2_ADDRTAKEN | S2_VARIADIC | S2_INLINE | S2_SHAREDACCESS)) &&
           !(f->s_flags & (S_LIBSYM | S_DECLONLY | S_FAKE)) && !int_isISR(f) &&
           std::popcount(static_cast<uint32_t>(f->s_levels)) < 2 && (!f->s_levelcopies ||
           vec_size(f->s_levelcopies) < 2) && !namedByAsm(f) && f != symLookup("_main");
}

// Functions that assembly modules call: callers out of view.
std::set<const sym_symbol_t *> asmModuleCallees()
{
    std::set<const sym_symbol_t *> called;
    for (const cg_callarc_t *arc : callsCommandLineArcs())
        if (const sym_symbol_t *c = arc->callee ? symLookup(arc->callee) : nullptr)
            called.insert(c);
    return called;
}

} // namespace

bool funcReadsKnownConstants(const sym_symbol_t *f)
{
    if (!f || !knownValues)
        return false;
    for (uint32_t p = 0; f->s_paramlist && p < vec_size(f->s_paramlist); p++)
        if (at<sym_symbol_t>(f->s_paramlist, p)->s_knownconst)
            return true;
    return false;
}

void knownParamAddresses(vec_t *funcs)
{
    std::vector<knownScan_t> scans;
    const std::set<const sym_symbol_t *> asmCalled = asmModuleCallees();
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        for (uint32_t p = 0; f->s_paramlist && p < vec_size(f->s_paramlist); p++) {
            at<sym_symbol_t>(f->s_paramlist, p)->s_knownaddr = nullptr;
            at<sym_symbol_t>(f->s_paramlist, p)->s_knownonly = false;
            at<sym_symbol_t>(f->s_paramlist, p)->s_knownconst = false;
        }
        if (!f->s_paramlist || !vec_size(f->s_paramlist) || !callersAllSeen(f) || asmCalled.count(f))
            continue;
        knownScan_t k{f, {}, false};
        for (uint32_t p = 0; p < vec_size(f->s_paramlist); p++)
            k.args.push_back({at<sym_symbol_t>(f->s_paramlist, p), nullptr, false, nullptr, false});
        scans.push_back(k);
    }
    if (scans.empty())
        return;
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        std::vector<sym_symbol_t *> bodies{f};
        for (uint32_t c = 0; f->s_levelcopies && c < vec_size(f->s_levelcopies); c++)
            if (auto *copy = at<sym_symbol_t>(f->s_levelcopies, c); copy && copy != f)
                bodies.push_back(copy);
        for (sym_symbol_t *b : bodies)
            for (uint32_t t = 0; b->s_func && b->s_func->f_trees && t < vec_size(b->s_func->f_trees); t++)
                scanKnownCalls(at<trees_node_t>(b->s_func->f_trees, t), scans);
    }
    for (const knownScan_t &k : scans) {
        if (k.bad)
            continue;
        bool any = false;
        for (const knownArg_t &a : k.args) {
            const sym_type_t *pt = typeUnqual(a.param->s_type);
            // a body that never names the parameter may still hand it back
            // from its bytes, its value laid on them
            if (!a.valueMixed && a.value && constantParam(a.param) && !(a.param->s_flags2 & S2_ADDRTAKEN) &&
                bodyNames(k.callee->s_func, a.param) && !bodyReturns(k.callee, a.param) &&
                !bodyTouches(k.callee->s_func, a.param)) {
                a.param->s_knownconst = true;
                a.param->s_knownval = a.value->t_val;
                any = true;
                TRACEF("%s: parameter %s is always %" PRId64, symName(k.callee), symName(a.param), a.value->t_val);
                continue;
            }
            if (a.mixed || !a.obj || !pt || pt->t_item != T_PTR || (typeQuals(a.param->s_type) & Q_VOLATILE) ||
                (a.param->s_flags2 & S2_ADDRTAKEN) || bodyTouches(k.callee->s_func, a.param))
                continue;
            a.param->s_knownaddr = a.obj;
            any = true;
            TRACEF("%s: parameter %s is always &%s", symName(k.callee), symName(a.param), symName(a.obj));
        }
        if (any)
            markKnownOnly(k.callee);
    }
}

// ------------------------------------------------------------ return place

namespace {

bool wholeValueType(sym_type_t *t)
{
    const sym_type_t *u = typeUnqual(t);
    return u && !isBitType(t) && (u->t_item == T_PTR || typeIsIntegral(t));
}

// The function whose argument area an ID names, or null.
sym_symbol_t *areaOwner(const trees_node_t *n)
{
    if (!n || n->t_op != ID || !n->t_sym || !(n->t_sym->s_flags & S_FRAME))
        return nullptr;
    sym_symbol_t *o = n->t_sym->s_owner;
    return o && o->s_argsym == n->t_sym ? o : nullptr;
}

// The auto a returned value is, whole or its low bytes (a narrowing), or null.
sym_symbol_t *returnedAuto(trees_node_t *v)
{
    if (v->t_op == CONV && v->t_left && wholeValueType(v->t_type) && wholeValueType(v->t_left->t_type) &&
        typeSize(v->t_type) <= typeSize(v->t_left->t_type))
        v = v->t_left;
    if (v->t_op != ID || v->t_val != 0 || !v->t_sym || v->t_args)
        return nullptr;
    sym_symbol_t *s = v->t_sym;
    // An ID narrower than its object reads the low bytes.
    const bool whole = typeSize(v->t_type) == symSize(s);
    return s->s_storage == STOR_AUTO && (whole || (wholeValueType(v->t_type) && wholeValueType(s->s_type) &&
                                                   typeSize(v->t_type) < symSize(s)))
               ? s
               : nullptr;
}

struct retScan_t {
    sym_symbol_t *fn;
    bool bad;
    sym_symbol_t *place;                  // the auto every return gives, when one does
    std::vector<trees_node_t *> copies;   // the returns that copy it into the area
};

struct areaRefs_t {
    std::vector<retScan_t> *scans;
    const std::map<const sym_symbol_t *, size_t> *index; // looked up, never iterated
};

bool spoilArea(trees_node_t *n, void *arg)
{
    auto *r = static_cast<areaRefs_t *>(arg);
    if (sym_symbol_t *o = areaOwner(n))
        if (const auto it = r->index->find(o); it != r->index->end())
            (*r->scans)[it->second].bad = true;
    return false;
}

// Whether the auto can hold the value for the callers: in the area's space
// (the callers select its bank), in memory to the end, never reached by a
// pointer.
bool placeFits(sym_symbol_t *fn, sym_symbol_t *s, uint32_t size)
{
    const sym_symbol_t *area = fn->s_argsym;
    return s->s_owner == fn && vec_contains(fn->s_autolist, s) && area && s->s_space == area->s_space &&
           s->s_space && s->s_space->v_cstack && (s->s_flags2 & S2_NEEDMEM) && !(s->s_flags2 & S2_HELDINREG) &&
           !s->s_reg && !(s->s_flags2 & (S2_ADDRTAKEN | S2_VOLACCESS | S2_SHAREDACCESS)) &&
           !(typeQuals(s->s_type) & Q_VOLATILE) && symSize(s) >= size;
}

} // namespace

void funcReturnPlaces(vec_t *funcs)
{
    std::vector<retScan_t> scans;
    std::map<const sym_symbol_t *, size_t> index;
    const std::set<const sym_symbol_t *> asmCalled = asmModuleCallees();
    for (uint32_t i = 0; funcs && i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        f->s_retplace = nullptr;
        const sym_type_t *ft = typeUnqual(f->s_type);
        sym_type_t *rt = ft ? ft->t_sub : nullptr;
        if (!callersAllSeen(f) || asmCalled.count(f) || (f->s_flags2 & S2_REENTRANT) || f->s_parshare ||
            f->s_levelcopies || !f->s_argsym || !rt || !wholeValueType(rt) || typeSize(rt) > 4 ||
            !retNeedsArea(rt, f) || (asmRefNames && hash_haskey(asmRefNames, symName(f->s_argsym))))
            continue;
        index[f] = scans.size();
        scans.push_back({f, false, nullptr, {}});
    }
    if (scans.empty())
        return;
    areaRefs_t refs{&scans, &index};
    for (uint32_t i = 0; i < vec_size(funcs); i++) {
        sym_symbol_t *f = at<sym_symbol_t>(funcs, i);
        const auto own = index.find(f);
        for (uint32_t b = 0; f->s_func && b < vec_size(f->s_func->f_blocks); b++) {
            optim_block_t *bp = at<optim_block_t>(f->s_func->f_blocks, b);
            const uint32_t n = bp->b_trees ? vec_size(bp->b_trees) : 0;
            for (uint32_t k = 0; k < n; k++) {
                trees_node_t *t = at<trees_node_t>(bp->b_trees, k);
                if (!t)
                    continue;
                // Assembly of the program may name any area; a run-time
                // routine's names its own.
                if (t->t_op == ASMNODE && !(f->s_flags & S_LIBSYM)) {
                    for (retScan_t &r : scans)
                        r.bad = true;
                    break;
                }
                // A return: the area set last in its block.
                if (own != index.end() && t->t_op == ASSIGN && (t->t_flag & NODE_TAGGED) && !t->t_args &&
                    areaOwner(t->t_left) == f && k + 1 == n && t->t_right) {
                    retScan_t &r = scans[own->second];
                    if (t->t_right->t_op == CONST)
                        continue;
                    if (sym_symbol_t *s = returnedAuto(t->t_right)) {
                        r.bad = r.bad || (r.place && r.place != s);
                        r.place = s;
                        r.copies.push_back(t);
                        continue;
                    }
                }
                nodeFind(t, &refs, spoilArea);
            }
        }
    }
    for (retScan_t &r : scans) {
        sym_type_t *rt = typeUnqual(r.fn->s_type)->t_sub;
        if (r.bad || !r.place || !placeFits(r.fn, r.place, typeSize(rt)))
            continue;
        r.fn->s_retplace = r.place;
        TRACEF("%s: value left in %s", symName(r.fn), symName(r.place));
        for (trees_node_t *t : r.copies) {
            nodeFreeTree(t->t_left);
            nodeFreeTree(t->t_right);
            t->t_left = t->t_right = nullptr;
            t->t_op = EMPTY;
            t->t_type = type_void;
        }
    }
}
