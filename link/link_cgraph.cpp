// The call graph of the FNINFO, FNCONF and FNALIGN records: the depth walk
// that places every function's argument and local blocks in the compiled
// stack, the symbols that reach them, and the call-graph report of the map.
// With -R the graph goes back out as records instead.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "alert.h"
#include "link.h"

namespace {

link_state_t &L = link_state;

enum : uint32_t {
    CG_ARG = 0x1,
    CG_ONPATH = 0x2,
    CG_REPORTED = 0x4,
    CG_INDIRECT = 0x8,
    CG_ROOTLIST = 0x10,
    CG_REACHED = 0x20,
    CG_ASSIGNED = 0x40,
    CG_IGNORED = 0x100,
    CG_DEEPEST = 0x200,
    CG_EXPANDING = 0x400,
    CG_PRINTED = 0x800,
};

// A function has two of these, one for its argument block and one for its local block, and an
// indirect-call signature has a pair as well. The argument node leads to the local node, so the
// walk puts locals above arguments.
struct cg_node_t {
    link_sym_t *fn; // none for indirect nodes
    std::vector<cg_node_t *> succ;
    // The block covers depth up to depth + size. Depth is the largest start found on any path so
    // far, and submax the largest end seen at or below the node over all walks.
    uint32_t size, depth, submax;
    uint16_t sig, root;
    uint32_t flags;
    uint32_t reach;  // the largest end of the last full walk from depth
    bool walked;     // reach holds for the current root
};

struct cg_fn_t {
    cg_node_t *arg, *local;
    // Indices into the root list. When the list is not empty, the walk enters the function only
    // from these roots; empty means no limit.
    std::vector<uint16_t> breaks;
};

struct cg_state_t {
    // Owns the nodes. Each is allocated on its own, so the raw pointers in succ, fns, sigs and
    // path stay good while this vector grows.
    std::vector<std::unique_ptr<cg_node_t>> nodes;
    std::map<const link_sym_t *, cg_fn_t> fns;         // look-up; output follows the symbol table
    std::map<uint16_t, std::pair<cg_node_t *, cg_node_t *>> sigs; // grows with the signatures
    cg_node_t *roots = nullptr;
    std::map<uint16_t, std::vector<link_sym_t *>> align;
    bool hasConf = false;
    std::string psect, localPrefix, argPrefix;
    uint16_t maxDepth = 0;
    // The walk and the report.
    std::vector<cg_node_t *> path;
    bool indeterminate = false;
    unsigned deepest = 0;
};

// Created by the first cg() call. The walk and the report use G directly, which holds because
// link_callGraph returns early when it is null.
cg_state_t *G;

cg_state_t &cg()
{
    if (!G)
        G = new cg_state_t();
    return *G;
}

cg_node_t *newNode(link_sym_t *fn, uint32_t flags)
{
    auto n = std::make_unique<cg_node_t>();
    n->fn = fn;
    n->flags = flags;
    n->size = n->depth = n->submax = n->reach = 0;
    n->sig = n->root = 0;
    n->walked = false;
    cg().nodes.push_back(std::move(n));
    return cg().nodes.back().get();
}

// Repeated records add no second edge. Successors keep the order in which they were first
// recorded, which is also the order of the walk and of the report.
void edge(cg_node_t *from, cg_node_t *to)
{
    if (std::find(from->succ.begin(), from->succ.end(), to) == from->succ.end()) {
        if (from->succ.size() == from->succ.capacity())
            from->succ.reserve(from->succ.size() + 32);
        from->succ.push_back(to);
    }
}

// The reference stays good while other functions are added, since a std::map does not move its
// elements. The edge from arguments to locals is made here once, so no record has to carry it.
cg_fn_t &fnNodes(link_sym_t *s)
{
    cg_fn_t &f = cg().fns[s];
    if (!f.arg) {
        f.arg = newNode(s, CG_ARG);
        f.local = newNode(s, 0);
        edge(f.arg, f.local);
    }
    return f;
}

// Indirect callers lead to the first node. The second leads to the functions that have the
// signature and whose address is taken, so an indirect call is walked as a call to all of them.
std::pair<cg_node_t *, cg_node_t *> sigNodes(uint16_t sig)
{
    auto it = cg().sigs.find(sig);
    if (it != cg().sigs.end())
        return it->second;
    cg_node_t *a = newNode(nullptr, CG_ARG | CG_INDIRECT), *l = newNode(nullptr, CG_INDIRECT);
    a->sig = l->sig = sig;
    edge(a, l);
    return cg().sigs[sig] = {a, l};
}

cg_node_t *rootList()
{
    if (!cg().roots)
        cg().roots = newNode(nullptr, CG_ROOTLIST);
    return cg().roots;
}

// The input index goes in the high half and the module index in the low half: input 2, module 5
// gives 0x00020005. blockSymbol builds the same key from the symbol's own file and module.
uint32_t modKey()
{
    return uint32_t(L.inputIndex) << 16 | L.moduleIndex;
}

// A function's symbol: the module's own, else the global one.
link_sym_t *lookup(const char *name)
{
    auto it = L.modLocal.find(modKey());
    if (it != L.modLocal.end())
        for (link_sym_t *s : it->second)
            if (!(s->sy_flags & LS_NAMESPACE) && s->sy_name == name)
                return s;
    return link_findGlobal(name, 0);
}

link_sym_t *need(const char *name, unsigned msg)
{
    link_sym_t *s = lookup(name);
    if (!s)
        alert(msg, name);
    return s;
}

void addRoot(link_sym_t *s)
{
    edge(rootList(), fnNodes(s).arg);
}

// The function must already be a root; for one that is not, the result would be the length of the
// list. That is why FNBREAK calls addRoot first.
uint16_t rootIndex(link_sym_t *s)
{
    cg_node_t *a = fnNodes(s).arg;
    const std::vector<cg_node_t *> &r = rootList()->succ;
    return uint16_t(std::find(r.begin(), r.end(), a) - r.begin());
}

// The first switch reads the operands of an item and the second acts on them. Items that are to be
// ignored must be read as well, or the reader would not stand at the next type byte.
void doFninfo()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    while (!link_rd_done(&r) && !r.bad) {
        uint8_t type;
        if (!link_rd_u8(&r, &type))
            return;
        if (type < 1 || type > 9) {
            alert(375, unsigned(type));
            return;
        }
        // Under -K the call, argument-call, indirect and root items are read and dropped. Sizes,
        // address-taken items, signature arguments and breaks still count.
        const bool graphOff = L.opt.K && type != OBJ_FNINFO_FNSIZE && type != OBJ_FNINFO_FNADDR &&
                              type != OBJ_FNINFO_FNSIGARG && type != OBJ_FNINFO_FNBREAK;
        const char *a = nullptr, *b = nullptr;
        uint16_t sig = 0, sig2 = 0;
        uint32_t locals = 0, args = 0;
        switch (type) {
        case OBJ_FNINFO_FNCALL:
        case OBJ_FNINFO_FNARG:
        case OBJ_FNINFO_FNBREAK:
            if (!(a = link_rd_str(&r)) || !(b = link_rd_str(&r)))
                return;
            break;
        case OBJ_FNINFO_FNINDIR:
        case OBJ_FNINFO_FNINDARG:
            if (!(a = link_rd_str(&r)) || !link_rd_u16(&r, &sig))
                return;
            break;
        case OBJ_FNINFO_FNADDR:
        case OBJ_FNINFO_FNROOT:
            if (!(a = link_rd_str(&r)))
                return;
            break;
        case OBJ_FNINFO_FNSIZE:
            if (!(a = link_rd_str(&r)) || !link_rd_u32(&r, &locals) || !link_rd_u32(&r, &args))
                return;
            break;
        case OBJ_FNINFO_FNSIGARG:
            if (!link_rd_u16(&r, &sig) || !link_rd_u16(&r, &sig2))
                return;
            break;
        }
        if (graphOff)
            continue;
        switch (type) {
        case OBJ_FNINFO_FNCALL:
        case OBJ_FNINFO_FNARG: {
            // The second name is looked up only when the first was found, so an unknown caller
            // does not bring a message about the callee too.
            link_sym_t *x = need(a, 468), *y = x ? need(b, 468) : nullptr;
            if (x && y) {
                cg_fn_t &f = fnNodes(x);
                // A call leaves from the local node, so the callee starts above the caller's
                // arguments and locals. A call made for an argument leaves from the argument node:
                // with arguments of size 4 at depth 10, that callee starts at 14, as the caller's
                // own locals do.
                edge(type == OBJ_FNINFO_FNCALL ? f.local : f.arg, fnNodes(y).arg);
            }
            break;
        }
        case OBJ_FNINFO_FNINDIR:
        case OBJ_FNINFO_FNINDARG:
            if (link_sym_t *x = need(a, 466)) {
                cg_fn_t &f = fnNodes(x);
                edge(type == OBJ_FNINFO_FNINDIR ? f.local : f.arg, sigNodes(sig).first);
            }
            break;
        case OBJ_FNINFO_FNADDR:
            if (link_sym_t *x = need(a, 467))
                edge(sigNodes(x->sy_signature).second, fnNodes(x).arg);
            break;
        case OBJ_FNINFO_FNSIZE:
            if (link_sym_t *x = need(a, 470)) {
                cg_fn_t &f = fnNodes(x);
                // Several records may give sizes for one function; the largest of each kind is
                // kept.
                f.local->size = std::max(f.local->size, locals);
                f.arg->size = std::max(f.arg->size, args);
                // With the call edges dropped, each sized function is made a root. walkRoots
                // stacks roots one above the other, so these blocks share no space.
                if (L.opt.K)
                    addRoot(x);
            }
            break;
        case OBJ_FNINFO_FNROOT:
            if (link_sym_t *x = need(a, 469))
                addRoot(x);
            break;
        case OBJ_FNINFO_FNSIGARG:
            edge(sigNodes(sig).first, sigNodes(sig2).first);
            break;
        case OBJ_FNINFO_FNBREAK: {
            link_sym_t *x = need(a, 465), *y = x ? need(b, 465) : nullptr;
            if (x && y) {
                addRoot(y);
                const uint16_t i = rootIndex(y);
                std::vector<uint16_t> &br = fnNodes(x).breaks;
                if (std::find(br.begin(), br.end(), i) == br.end())
                    br.push_back(i);
            }
            break;
        }
        }
    }
}

void doFnconf()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    const char *ps = link_rd_str(&r), *lp = ps ? link_rd_str(&r) : nullptr, *ap = lp ? link_rd_str(&r) : nullptr;
    if (!ap)
        return;
    uint16_t depth = 0;
    // The depth is read only from 3.4 on: 3.3 leaves it out, while 3.4 and 4.0 have it. When it is
    // missing, maxDepth keeps its earlier value.
    const bool hasDepth = (L.major > 3 || (L.major == 3 && L.minor >= 4)) && link_rd_u16(&r, &depth);
    cg_state_t &c = cg();
    if (!c.hasConf) {
        c.hasConf = true;
        c.psect = ps;
        c.localPrefix = lp;
        c.argPrefix = ap;
    } else {
        // The first record fixes the psect and the two prefixes. Later ones are only compared with
        // them, each difference giving its own message, whereas the depth is taken from the last
        // record that has one.
        for (auto [mine, theirs] : {std::pair<const std::string *, const char *>{&c.psect, ps}, {&c.localPrefix, lp},
                                    {&c.argPrefix, ap}})
            if (*mine != theirs)
                alert(475);
    }
    if (hasDepth)
        c.maxDepth = depth;
}

void doFnalign()
{
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    uint16_t group;
    if (!link_rd_u16(&r, &group))
        return;
    // Records with the same group number add to one list. The names are entered as globals, so a
    // member may be listed before it is defined.
    std::vector<link_sym_t *> &g = cg().align[group];
    while (!link_rd_done(&r))
        if (const char *name = link_rd_str(&r))
            g.push_back(link_enterGlobal(name, 0));
        else
            return;
}

// ---- The depth walk ----

bool isArgOf(const cg_node_t *n)
{
    return n->flags & CG_ARG;
}

const std::vector<link_sym_t *> &rootFns()
{
    // One static vector serves all calls, and the next call refills it. Its order is that of the
    // root list, so a node's root field indexes it directly.
    static std::vector<link_sym_t *> v;
    v.clear();
    for (cg_node_t *r : rootList()->succ)
        v.push_back(r->fn);
    return v;
}

std::string nodeName(const cg_node_t *n)
{
    return n->fn ? n->fn->sy_name : "indirect(" + std::to_string(n->sig) + ")";
}

void recursion(cg_node_t *n)
{
    std::string cycle;
    // From this node back along the path.
    auto at = std::find(G->path.begin(), G->path.end(), n);
    // The loop runs from n's place on the path to the end and then n again: with path P, A, B and
    // B calling A, it is A, B, A. The node must be on the path, which CG_ONPATH tells the caller.
    std::vector<cg_node_t *> loop(at, G->path.end());
    loop.push_back(n);
    for (cg_node_t *p : loop) {
        // A node reported in an earlier cycle cuts the text short with "...". The closing n was
        // marked by the first turn of this loop, so it is let through by the p != n test.
        if (p->flags & CG_REPORTED && p != n) {
            cycle += "...";
            break;
        }
        if (p->flags & CG_INDIRECT)
            cycle += "indirect(" + std::to_string(p->sig) + ") -> ";
        else if (isArgOf(p))
            cycle += "ARG(" + p->fn->sy_name + ") -> ";
        else
            cycle += p->fn->sy_name + " -> ";
        p->flags |= CG_REPORTED;
    }
    alert_numbered_text(471, "E", "recursive function calls: %s", cycle.c_str());
}

// Places n no lower than start, walks its successors from its end, and returns the largest end
// found. A result of 0 or start adds nothing to the caller's maximum, so both serve for paths that
// are not followed.
uint32_t visit(cg_node_t *n, uint32_t start, uint16_t root, bool viaArg)
{
    if (n->flags & CG_IGNORED)
        return 0;
    if (n->fn) {
        // A function with breaks is passed over when the walk comes from a root that is not in its
        // list. Returning start leaves the caller's own end as it was.
        auto f = G->fns.find(n->fn);
        if (f != G->fns.end() && !f->second.breaks.empty() &&
            std::find(f->second.breaks.begin(), f->second.breaks.end(), root) == f->second.breaks.end())
            return start;
    }
    // The path has come back to a node that is still open. Two live copies of a block with a size
    // would need the same space, so the cycle is reported, once per node; a node without size
    // holds nothing and is left out of later walks.
    if (n->flags & CG_ONPATH) {
        if (n->size && !(n->flags & CG_REPORTED))
            recursion(n);
        else if (!n->size)
            n->flags |= CG_IGNORED;
        return 0;
    }
    // Within one root a node already walked from no shallower a start gives the same.
    if (n->walked && (n->flags & CG_REACHED) && n->root == root && start <= n->depth)
        return n->reach;
    // Depth only grows, which keeps a shared callee above all its callers. If it is reached from
    // 10 and later from 24, a size of 6 gives it 24 to 30.
    n->depth = std::max(n->depth, start);
    const uint32_t end = n->depth + n->size;
    // Message 472 names the function and both roots. A node without size takes no space, so it may
    // be reached from several roots without a message.
    if (n->size && (n->flags & CG_REACHED) && n->root != root) {
        const std::vector<link_sym_t *> &r = rootFns();
        alert(472, nodeName(n).c_str(), r[n->root]->sy_name.c_str(), r[root]->sy_name.c_str());
    }
    n->root = root;
    n->flags |= CG_REACHED | CG_ONPATH | CG_EXPANDING;
    G->path.push_back(n);
    uint32_t result = end;
    bool deepest = n->succ.empty();
    std::vector<std::pair<cg_node_t *, uint32_t>> got;
    for (cg_node_t *s : n->succ) {
        if (viaArg && (s->flags & CG_EXPANDING) && !(s->flags & CG_ONPATH))
            continue;
        const uint32_t r = visit(s, end, root, isArgOf(n) && s->fn != n->fn);
        got.push_back({s, r});
        result = std::max(result, r);
    }
    // No successor reaches past this node's own block, so the deepest chain ends here.
    if (result == end)
        deepest = true;
    // A successor may be deepest within its own subtree and still fall short of this node's
    // result, hence both tests.
    for (auto &[s, r] : got)
        if ((s->flags & CG_DEEPEST) && r == result)
            deepest = true;
    if (deepest)
        n->flags |= CG_DEEPEST;
    // submax keeps the largest end over all walks, as the report needs it, while reach holds only
    // the result of the walk just done.
    n->submax = std::max(n->submax, result);
    G->path.pop_back();
    n->flags &= ~uint32_t(CG_ONPATH | CG_EXPANDING);
    n->reach = result;
    n->walked = true;
    return result;
}

// Each root starts where the roots before it end, so two roots that share no functions and need 30
// and 20 get 0 to 30 and 30 to 50, and the result is 50.
uint32_t walkRoots()
{
    cg_node_t *rl = rootList();
    uint32_t top = 0;
    for (size_t i = 0; i < rl->succ.size(); i++)
        top = std::max(top, visit(rl->succ[i], top, uint16_t(i), false));
    return top;
}

// ---- The report ----

// An argument node whose only successor is its own local node stands for both.
bool onlyOwnLocal(const cg_node_t *n)
{
    if (!isArgOf(n) || n->succ.size() != 1 || isArgOf(n->succ[0]))
        return false;
    const cg_node_t *l = n->succ[0];
    // Indirect nodes have no function to compare, so the signature has to match instead.
    if (n->flags & CG_INDIRECT)
        return (l->flags & CG_INDIRECT) && l->sig == n->sig;
    return n->fn && l->fn == n->fn && !(l->flags & CG_INDIRECT);
}

// Prints one line for n and then its successors one level deeper. limit is the root's submax,
// count the number of functions entered above n, and mayBeCritical tells whether the parent was on
// a critical path.
void printNode(cg_node_t *n, uint32_t limit, unsigned level, unsigned count, bool mayBeCritical)
{
    FILE *m = L.map;
    // visit has cleared this flag by the time of the report, which uses it again to stop at
    // cycles.
    if (n->flags & CG_ONPATH)
        return;
    bool allStartAtEnd = true;
    // A successor that another caller has pushed higher does not start at this node's end. With
    // the node at 10 to 14, one at 14 continues the chain directly and one at 20 does not.
    for (const cg_node_t *s : n->succ)
        if (s->depth != n->depth + n->size)
            allStartAtEnd = false;
    const bool critical = mayBeCritical && (n->flags & CG_DEEPEST) &&
                          (n->depth + n->size >= limit || (n->submax == limit && allStartAtEnd));
    // Nothing is lost below a node that is passed over, since a successor can be critical only if
    // its parent is.
    if (L.opt.cgform == 'c' && !critical)
        return;
    const bool both = onlyOwnLocal(n);
    // A function shown by two lines is counted once, on its local line. Indirect nodes and
    // separate ARG lines do not count.
    const bool isFn = n->fn && !(n->flags & CG_INDIRECT) && (!isArgOf(n) || both);
    fputs(critical ? "*" : " ", m);
    for (unsigned i = 0; i < level; i++)
        fputs("    ", m);
    if (n->flags & CG_INDIRECT) {
        fprintf(m, "INDIRECT %d", int(n->sig));
        // No function's address has the signature.
        if (!isArgOf(n) ? n->succ.empty() : both && n->succ[0]->succ.empty())
            G->indeterminate = true;
    } else if (both)
        fprintf(m, "%s size %ld,%ld offset %ld", n->fn->sy_name.c_str(), long(n->size), long(n->succ[0]->size),
                long(n->depth));
    else
        fprintf(m, "%s %ssize %ld offset %ld", n->fn->sy_name.c_str(), isArgOf(n) ? "ARG " : "", long(n->size),
                long(n->depth));
    if (isFn)
        G->deepest = std::max(G->deepest, count + 1);
    // A maxDepth of 0 means no limit. count leaves out the function being printed, so with a limit
    // of 3 the first one marked has four above it.
    if (isFn && G->maxDepth && count > G->maxDepth) {
        fputs(" *** OVERDEEP ***\n", m);
        alert(521, n->fn->sy_name.c_str());
    } else
        fputc('\n', m);
    // Outside the full form a subtree is printed only at the first appearance of its node; later
    // appearances give the line alone. The full form expands it each time and stops only at a
    // cycle.
    if (L.opt.cgform != 'f' && (n->flags & CG_PRINTED))
        return;
    n->flags |= CG_PRINTED | CG_ONPATH;
    // When one line stands for both nodes, the local node is stepped over and its successors are
    // printed directly. It is marked as printed too, since its line is not shown.
    const std::vector<cg_node_t *> &succ = both ? n->succ[0]->succ : n->succ;
    const unsigned inner = count + ((isFn && (both || !isArgOf(n))) ? 1 : 0);
    if (both)
        n->succ[0]->flags |= CG_PRINTED;
    for (cg_node_t *s : succ)
        printNode(s, limit, level + 1, inner, critical);
    n->flags &= ~uint32_t(CG_ONPATH);
}

void report()
{
    FILE *m = L.map;
    if (!m || L.opt.cgform == 'n')
        return;
    fputs(L.opt.cgform == 'f'   ? "Call graph: (fully expanded)\n\n"
          : L.opt.cgform == 'c' ? "Call graph (critical paths only):\n\n"
                                : "Call graph: (short form)\n\n",
          m);
    for (cg_node_t *r : rootList()->succ) {
        G->deepest = 0;
        const std::string &name = r->fn->sy_name;
        // The roots _main and those beginning with "intlevel" count from 0, others from 1. So
        // _main with one plain callee reaches deepest 2 and prints 1, and any other root without
        // calls prints 1 as well.
        const unsigned extra = name != "_main" && name.compare(0, 8, "intlevel") != 0 ? 1 : 0;
        printNode(r, r->submax, 0, extra, true);
        fprintf(m, "\nEstimated maximum call depth: %d\n%s\n", int(G->deepest ? G->deepest - 1 : 0),
                G->indeterminate ? "\tindeterminate indirect call(s) detected -- this may increase call depth" : "");
    }
    fputc('\n', m);
}

// ---- The compiled stack ----

link_sym_t *blockSymbol(const cg_node_t *n)
{
    // The block symbol is the prefix followed by the function's name. It is searched for in the
    // function's own module before the globals, so module-local functions of the same name keep
    // separate blocks.
    const std::string name = (isArgOf(n) ? G->argPrefix : G->localPrefix) + n->fn->sy_name;
    auto it = L.modLocal.find(uint32_t(n->fn->sy_file) << 16 | n->fn->sy_module);
    if (it != L.modLocal.end())
        for (link_sym_t *s : it->second)
            if (!(s->sy_flags & LS_NAMESPACE) && s->sy_name == name)
                return s;
    return link_findGlobal(name.c_str(), 0);
}

void assign(cg_node_t *n, link_sym_t *psect, uint32_t base, uint32_t depth)
{
    n->flags |= CG_ASSIGNED;
    link_sym_t *s = blockSymbol(n);
    // Only a symbol that is still undefined gets a value here. One with a definition keeps it and
    // must not lower the undefined count.
    if (!s || link_symType(s) != OBJ_SYM_EXTERN)
        return;
    // Of the old flags only LS_GLOBAL survives, and the type becomes that of a plain defined
    // symbol.
    s->sy_flags = (s->sy_flags & ~SYM_TYPE_MASK & LS_GLOBAL) | OBJ_SYM_NULTY;
    s->sy_psect = psect;
    s->sy_value = base + depth;
    L.nundef--;
}

// Function nodes in symbol-table order, then the module-local ones.
std::vector<std::pair<link_sym_t *, cg_fn_t *>> functions()
{
    // G->fns is sorted by the address of the symbol, which may differ from run to run. Going
    // through the symbol table instead gives the messages and written records a steady order.
    std::vector<std::pair<link_sym_t *, cg_fn_t *>> v;
    for (uint32_t slot : L.usedSlots)
        if (link_sym_t *s = L.symtab[slot]; s && !(s->sy_flags & LS_NAMESPACE)) {
            auto it = G->fns.find(s);
            if (it != G->fns.end())
                v.push_back({s, &it->second});
        }
    for (link_sym_t *s : L.locals) {
        auto it = G->fns.find(s);
        if (it != G->fns.end())
            v.push_back({s, &it->second});
    }
    return v;
}

// Gives the block symbols their addresses and enlarges the psect by the space needed. used is the
// top of the stack after the walk and any alignment.
void compiledStack(uint32_t used)
{
    // Without the psect the block symbols stay undefined and are reported so.
    link_sym_t *ps = link_findGlobal(G->psect.c_str(), LS_PSECT);
    link_psect_t *pr = ps ? ps->sy_link : nullptr;
    if (!pr)
        return;
    // Rounds the start up to a multiple of ps_reloc: offset 13 with 4 becomes 16. A value of 0
    // means no rounding and would otherwise divide by zero.
    if (pr->ps_reloc)
        pr->ps_offset = (pr->ps_offset + pr->ps_reloc - 1) / pr->ps_reloc * pr->ps_reloc;
    const uint32_t base = pr->ps_offset;
    uint32_t grow = used;
    for (auto &[s, f] : functions()) {
        for (cg_node_t *n : {f->arg, f->local}) {
            if (n->flags & CG_ASSIGNED)
                continue;
            if (n->flags & CG_REACHED) {
                assign(n, ps, base, n->depth);
                continue;
            }
            // Blocks that were not reached all start at the base and share it with the others. The
            // psect must still hold the largest: with used at 40, an unreached block of 50 makes
            // it grow by 50.
            assign(n, ps, base, 0);
            grow = std::max(grow, n->size);
        }
        // Neither node was reached from any root. The message is 520 for a function without breaks
        // and 473 for one that has them.
        if (!(f->arg->flags & CG_REACHED) && !(f->local->flags & CG_REACHED)) {
            if (f->breaks.empty())
                alert(520, s->sy_name.c_str());
            else
                alert(473, s->sy_name.c_str());
        }
    }
    pr->ps_offset += grow;
    pr->ps_extra += grow;
}

void writeBack()
{
    uint8_t data[OBJ_REC_WRITE_MAX];
    auto put = [&](size_t n) {
        link_recflush();
        link_putrec(OBJ_REC_FNINFO, uint16_t(n), data);
    };
    auto str = [&](size_t at, const std::string &s) {
        // Copies at most 200 characters and a closing zero, and returns the offset behind it:
        // "abc" put at 1 fills 1 to 4 and gives 5. That result is where the next operand goes, so
        // calls can be nested.
        const size_t n = std::min<size_t>(s.size(), 200);
        memcpy(data + at, s.data(), n);
        data[at + n] = 0;
        return at + n + 1;
    };
    if (G->hasConf) {
        size_t at = str(0, G->psect);
        at = str(at, G->localPrefix);
        at = str(at, G->argPrefix);
        link_put16(G->maxDepth, data + at);
        at += 2;
        link_recflush();
        link_putrec(OBJ_REC_FNCONF, uint16_t(at), data);
    }
    for (auto &[s, f] : functions()) {
        if (f->local->size || f->arg->size) {
            data[0] = OBJ_FNINFO_FNSIZE;
            size_t at = str(1, s->sy_name);
            link_put32(f->local->size, data + at);
            link_put32(f->arg->size, data + at + 4);
            put(at + 8);
        }
        for (cg_node_t *from : {f->local, f->arg})
            for (cg_node_t *to : from->succ) {
                // This edge is made again by fnNodes when the records are read, so it is not
                // written.
                if (to == f->local)
                    continue;
                size_t at;
                if (to->flags & CG_INDIRECT) {
                    data[0] = from == f->local ? OBJ_FNINFO_FNINDIR : OBJ_FNINFO_FNINDARG;
                    at = str(1, s->sy_name);
                    link_put16(to->sig, data + at);
                    at += 2;
                } else {
                    data[0] = from == f->local ? OBJ_FNINFO_FNCALL : OBJ_FNINFO_FNARG;
                    at = str(str(1, s->sy_name), to->fn->sy_name);
                }
                put(at);
            }
    }
    for (auto &[sig, pair] : G->sigs)
        for (cg_node_t *to : pair.second->succ)
            if (to->fn) {
                // Only the name is needed, because doFninfo takes the signature from the symbol.
                data[0] = OBJ_FNINFO_FNADDR;
                put(str(1, to->fn->sy_name));
            }
    for (cg_node_t *r : rootList()->succ) {
        data[0] = OBJ_FNINFO_FNROOT;
        put(str(1, r->fn->sy_name));
    }
}

} // namespace

// Runs once the records have all been read. The order matters: the report and the block addresses
// both use the depths, so they come after the alignment groups have moved their members.
void link_callGraph()
{
    if (!G || G->fns.empty())
        return;
    if (L.opt.R)
        return;
    if (!G->hasConf) {
        alert(474);
        return;
    }
    uint32_t used = walkRoots();
    for (auto &[group, members] : G->align) {
        // Members are raised to the deepest one's depth: at 10 and 24, both should start at 24.
        // The new walk moves their callees along with them.
        uint32_t m = 0;
        for (link_sym_t *s : members)
            if (auto it = G->fns.find(s); it != G->fns.end())
                m = std::max(m, it->second.arg->depth);
        for (link_sym_t *s : members)
            if (auto it = G->fns.find(s); it != G->fns.end()) {
                cg_node_t *a = it->second.arg;
                // Moved up, the blocks may reach past the rest of the stack.
                used = std::max(used, visit(a, m, a->root, false));
                // If one member is called below another, raising the caller can push the callee
                // past the common depth, and message 1238 is given.
                if (a->depth != m)
                    alert(1238, s->sy_name.c_str());
            }
    }
    report();
    compiledStack(used);
}

void link_callGraphOut()
{
    if (G && !G->fns.empty() && L.opt.R)
        writeBack();
}

// Deletes the nodes with the state, so no node pointer may be kept across this call. The next cg()
// starts an empty graph.
void link_callGraphReset()
{
    delete G;
    G = nullptr;
}

void link_installCallGraph()
{
    // Only pass 0 collects the graph; the cells for passes 1 and 2 are left as they are, so the
    // records are not counted again.
    jmptab[OBJ_REC_FNINFO][0] = doFninfo;
    jmptab[OBJ_REC_FNCONF][0] = doFnconf;
    jmptab[OBJ_REC_FNALIGN][0] = doFnalign;
}
