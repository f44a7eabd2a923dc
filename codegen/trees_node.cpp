// Expression tree nodes: the pool and its free list, copies, equality,
// the leaf constructors, constant conversion, sizes and masks, and the
// count of tree changes that tells the simplifier it has settled.
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "alert.h"
#include "alloc.h"
#include "alloc_bulk.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

// Manages expression tree nodes through their whole life: they come from a free list or the bulk
// allocator, are filled in, copied or compared, and go back to the free list. Allocating and
// freeing both feed one change counter, which treeChangeControl zeroes, pauses and reads, so a
// caller can tell whether a pass altered the tree. The constructors build on nodeAlloc, and
// constants with a target type pass through nodeConstConvert, which cuts the value to what the
// type holds. The free list, serial, counter and saved states are shared by the whole file.
uint32_t optimLoopCount;

namespace {

// Free nodes are chained through their t_type field, so the type of a freed node must not be read.
trees_node_t *freeList;
uint64_t nodeSerial;
bool counting;
uint32_t changeCount;
vec_t *countStack; // saved counting states

constexpr uint32_t COUNTING_ROUNDS = 5;

void countChange()
{
    // After round five, allocations and frees stop counting, but an explicit treeChangeControl(1)
    // still does.
    if (optimLoopCount <= COUNTING_ROUNDS && counting)
        changeCount++;
}

// Clears what a new node may read. The selection annotation goes too: a
// rule that leaves a child unmatched would otherwise emit the code, labels
// or call record of the node's previous life.
void clearForReuse(trees_node_t *tp)
{
    // The four register sets are not cleared here because nodeFree has already released and nulled
    // them; serial, file and line are overwritten by nodeAlloc.
    tp->t_link = nullptr;
    tp->t_state = 0;
    tp->t_npat = 0;
    memset(tp->t_pat, 0, sizeof tp->t_pat);
    memset(tp->t_reg, 0, sizeof tp->t_reg);
    memset(tp->t_ret, 0, sizeof tp->t_ret);
    memset(tp->t_scratch, 0, sizeof tp->t_scratch);
    tp->t_label = 0;
    tp->t_calls = nullptr;
    tp->t_op = 0;
    tp->t_flag = 0;
    tp->t_type = nullptr;
    tp->t_record = 0;
    tp->t_height = 0;
    tp->t_val = 0;
    tp->t_comment = nullptr;
    tp->t_args = nullptr;
    tp->t_callsym = nullptr;
    tp->t_point = nullptr;
    tp->t_ptlevel = 0;
    tp->t_left = tp->t_right = nullptr;
    tp->t_sym = nullptr;
    tp->t_fval = 0;
    tp->t_text = nullptr;
    tp->t_memb = nullptr;
    tp->t_cgword = 0;
    tp->t_partner = nullptr;
}

// Constructors that must not count as a change of the tree.
template <typename F>
trees_node_t *uncounted(F make)
{
    // Command 5 saves the counting state, 2 switches it off and 6 restores it, so this also nests
    // inside a stretch where counting is already off.
    treeChangeControl(5);
    treeChangeControl(2);
    trees_node_t *n = make();
    treeChangeControl(6);
    return n;
}

} // namespace

trees_node_t *nodeAlloc()
{
    countChange();
    trees_node_t *tp;
    if (freeList) {
        tp = freeList;
        // The link to the next free node sits in t_type and must be read before clearForReuse
        // wipes it.
        freeList = reinterpret_cast<trees_node_t *>(tp->t_type);
        clearForReuse(tp);
    } else {
        // Bodies keep every statement's nodes: carved from slabs, not one
        // allocation each.
        tp = static_cast<trees_node_t *>(alloc_bulk(sizeof(trees_node_t)));
    }
    tp->t_flag = NODEINUSE;
    tp->t_serial = ++nodeSerial;
    // A new node takes the lexer's current position; nodeCopy replaces it with that of its source.
    tp->t_file = lex_state.curfile;
    tp->t_line = lex_state.curline;
    return tp;
}

// The serial goes up on each nodeAlloc, reused nodes included, and never down on a free, so this
// is a running total since the last reset, not the number of live nodes.
uint64_t nodeAllocCount()
{
    return nodeSerial;
}

// Frees the node with its argument trees and register sets, but not t_left and t_right;
// nodeFreeTree handles those. Null is ignored.
void nodeFree(trees_node_t *tp)
{
    if (!tp)
        return;
    DB_ASSERT(tp->t_flag & NODEINUSE);
    // A node already on the free list linked again would be handed out twice.
    if (!(tp->t_flag & NODEINUSE))
        return;
    countChange();
    if (tp->t_args) {
        for (uint32_t i = 0; i < vec_size(tp->t_args); i++)
            nodeFreeTree(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i)));
        vec_free(tp->t_args);
        tp->t_args = nullptr;
    }
    for (regset_t **r : {&tp->t_used, &tp->t_valregs, &tp->t_keepregs, &tp->t_leafregs}) {
        if (*r)
            bitset_free(*r);
        *r = nullptr;
    }
    // With the flag cleared, a second free of this node stops at the check above.
    tp->t_flag &= ~NODEINUSE;
    tp->t_text = nullptr;
    tp->t_type = reinterpret_cast<sym_type_t *>(freeList);
    freeList = tp;
}

// Frees the operands before the node. Only operands that the operator's arity grants are followed,
// so whatever a unary node or a leaf has in t_right is left alone.
void nodeFreeTree(trees_node_t *tp)
{
    DB_ASSERT(tp);
    if (!tp)
        return;
    DB_ASSERT((dopetab[tp->t_op] & ARITY) != RESW);
    const uint32_t arity = lexArity(tp->t_op);
    // The right side is asked for while the left one is freed.
    if (arity == BINARY)
        __builtin_prefetch(tp->t_right);
    // A rewrite takes the subtrees it reuses out of the tree it replaces,
    // so a freed husk may lack its operands.
    if ((arity == UNARY || arity == BINARY) && tp->t_left)
        nodeFreeTree(tp->t_left);
    if (arity == BINARY && tp->t_right)
        nodeFreeTree(tp->t_right);
    nodeFree(tp);
}

// Frees the node alone: its operands are detached and stay with the caller, while argument trees
// in t_args still go with it. The node must not be null.
void nodeDrop(trees_node_t *tp)
{
    tp->t_left = tp->t_right = nullptr;
    nodeFree(tp);
}

// Removes a conversion and hands its operand to the caller. The TYPE leaf on the right is freed
// first, since nodeDrop would only detach it and nothing would refer to it any more.
trees_node_t *nodeDropConv(trees_node_t *conv)
{
    trees_node_t *inner = conv->t_left;
    if (conv->t_right && conv->t_right->t_op == TYPE)
        nodeFree(conv->t_right);
    nodeDrop(conv);
    return inner;
}

void nodeFreeListRelease()
{
    while (freeList) {
        // The link lives inside the node, so it is read before the node's memory is given back.
        trees_node_t *next = reinterpret_cast<trees_node_t *>(freeList->t_type);
        alloc_bulk_free(freeList, sizeof(trees_node_t));
        freeList = next;
    }
}

// A shallow copy: operands are shared with the original, so one of the two must get other operands
// before both are freed as trees. Argument vector, register sets and selection state are not
// carried over, and the copy has a serial of its own.
trees_node_t *nodeCopy(trees_node_t *tp)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = tp->t_op;
    n->t_flag = tp->t_flag | NODEINUSE;
    n->t_height = tp->t_height;
    n->t_val = tp->t_val;
    n->t_file = tp->t_file;
    n->t_line = tp->t_line;
    n->t_callsym = tp->t_callsym;
    n->t_point = tp->t_point;
    n->t_ptlevel = tp->t_ptlevel;
    n->t_left = tp->t_left;
    n->t_right = tp->t_right;
    n->t_sym = tp->t_sym;
    n->t_fval = tp->t_fval;
    n->t_record = tp->t_record;
    n->t_memb = tp->t_memb;
    n->t_cgword = tp->t_cgword;
    n->t_partner = tp->t_partner;
    n->t_comment = tp->t_comment;
    n->t_text = tp->t_text ? strcache_dup(tp->t_text) : nullptr;
    n->t_type = typeForPoint(tp->t_type, tp->t_point);
    return n;
}

trees_node_t *nodeCopyTree(trees_node_t *tp)
{
    if (!tp)
        return nullptr;
    const uint32_t arity = lexArity(tp->t_op);
    if (arity != NULLARY) {
        __builtin_prefetch(tp->t_left);
        __builtin_prefetch(tp->t_right);
    }
    trees_node_t *n = nodeCopy(tp);
    if (arity == NULLARY)
        return n;
    if (tp->t_args) {
        // The copy needs its own vector and argument trees, since nodeFree releases both with the
        // node.
        n->t_args = vec_new();
        for (uint32_t i = 0; i < vec_size(tp->t_args); i++)
            vec_add(n->t_args, nodeCopyTree(static_cast<trees_node_t *>(vec_elementAt(tp->t_args, i))));
    }
    n->t_left = nodeCopyTree(tp->t_left);
    if (arity == BINARY)
        n->t_right = nodeCopyTree(tp->t_right);
    return n;
}

namespace {

bool integerConst(const trees_node_t *n)
{
    if (!n->t_type)
        return false;
    const uint32_t cls = typeArithClass(n->t_type);
    return cls == ARITH_SIGNED || cls == ARITH_UNSIGNED;
}

// nodeEqual, and with d the one place where two integer constants of one
// type may differ in value (a second such place makes the trees unequal).
bool equalWalk(trees_node_t **pa, trees_node_t **pb, trees_node_t *parent, node_constdiff_t *d)
{
    // The left operand is followed by looping and the right one by recursion, so long left-leaning
    // chains need no stack depth. pa and pb stay addresses of slots, which lets a differing
    // constant be reported by its place.
    for (;;) {
        trees_node_t *a = *pa, *b = *pb;
        if (!a || !b)
            return a == b;
        if (a->t_op != b->t_op)
            return false;
        if (a->t_args) {
            if (!b->t_args || vec_size(a->t_args) != vec_size(b->t_args))
                return false;
            // A constant may differ inside an argument, not as one: the
            // slot of an argument is the vector's.
            for (uint32_t i = 0; i < vec_size(a->t_args); i++) {
                auto *x = static_cast<trees_node_t *>(vec_elementAt(a->t_args, i));
                auto *y = static_cast<trees_node_t *>(vec_elementAt(b->t_args, i));
                // An argument that is itself the differing constant would be recorded as the
                // address of the local x, which dies with this iteration. Deeper differences point
                // into nodes and remain valid.
                if (!equalWalk(&x, &y, a, d) || (d && d->a == &x))
                    return false;
            }
        } else if (b->t_args) {
            return false;
        }
        const uint32_t arity = lexArity(a->t_op);
        if (arity == NULLARY) {
            switch (a->t_op) {
            case EMPTY:
                return true;
            case TYPE:
                return typeCompatible(a->t_type, b->t_type, false);
            case ID: {
                const sym_symbol_t *sa = a->t_sym, *sb = b->t_sym;
                // Two absolute symbols with the same flags are one place when their addresses
                // match, even if the symbol records differ.
                if (sa && sb && (sa->s_flags & S_ABSOLUTE) == S_ABSOLUTE &&
                    (sb->s_flags & S_ABSOLUTE) == S_ABSOLUTE && sa->s_flags == sb->s_flags)
                    return sa->s_addr == sb->s_addr;
                return sa == sb && nodeSize(a) == nodeSize(b) && a->t_type == b->t_type;
            }
            case CONST:
                if (a->t_val == b->t_val)
                    return true;
                // A difference is accepted once only, below some parent, and between integer
                // constants of the same size and signedness; a differing constant at the root has
                // no parent and fails.
                if (!d || d->a || !parent || !integerConst(a) || !integerConst(b) ||
                    typeSize(a->t_type) != typeSize(b->t_type) ||
                    typeArithClass(a->t_type) != typeArithClass(b->t_type))
                    return false;
                d->a = pa;
                d->b = pb;
                d->parent = parent;
                return true;
            default:
                // Other leaves never compare equal, not even a node with itself, so callers must
                // read false as "not known equal".
                return false;
            }
        }
        if (arity == BINARY && !equalWalk(&a->t_right, &b->t_right, a, d))
            return false;
        // The operand does not tell which bits are read, so offset and width must match too; a bit
        // field without its member record is unequal.
        if (a->t_op == BITFIELD) {
            const sym_symbol_t *ma = a->t_memb, *mb = b->t_memb;
            if (!ma || !mb || ma->s_bitoffs != mb->s_bitoffs || ma->s_bitwidth != mb->s_bitwidth)
                return false;
        }
        parent = a;
        pa = &a->t_left;
        pb = &b->t_left;
    }
}

} // namespace

bool nodeEqual(trees_node_t *a, trees_node_t *b)
{
    return equalWalk(&a, &b, nullptr, nullptr);
}

// The contents of d mean something only when this returns true; then a null d->a says that the
// trees match without a differing constant. The slots in d point into the compared trees and last
// only as long as those do.
bool nodeEqualButConst(trees_node_t **a, trees_node_t **b, node_constdiff_t *d)
{
    *d = node_constdiff_t{};
    return equalWalk(a, b, nullptr, d);
}

// The value is stored as given, with type_long; nodeNewTypedConst is the one that fits it to a
// type.
trees_node_t *nodeNewConst(int64_t v)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = CONST;
    n->t_val = v;
    n->t_type = type_long;
    return n;
}

trees_node_t *nodeNewType(sym_type_t *type)
{
    return uncounted([type] {
        trees_node_t *n = nodeAlloc();
        n->t_op = TYPE;
        n->t_type = type;
        return n;
    });
}

// Only the constant counts as a change. The TYPE node that carries the target type to
// nodeConstConvert is made and freed uncounted.
trees_node_t *nodeNewTypedConst(int64_t v, sym_type_t *type)
{
    trees_node_t *c = nodeNewConst(v);
    trees_node_t *t = nodeNewType(type);
    nodeConstConvert(t, c);
    uncounted([t] {
        nodeFree(t);
        return static_cast<trees_node_t *>(nullptr);
    });
    return c;
}

// Besides making the node, this records the use on the symbol: shared access, access levels and
// referenced flags. The node may end up naming a different symbol from the one passed in, namely a
// copy made for the current intlevel.
trees_node_t *nodeNewSym(sym_symbol_t *sym)
{
    trees_node_t *n = nodeAlloc();
    n->t_op = ID;
    const bool global = sym->s_storage == GLOBVAR || sym->s_storage == STOR_STATIC;
    sym_type_t *ut = typeUnqual(sym->s_type);
    const bool variable = global && !(ut && ut->t_item == T_FTN);
    // Initialised const variables are exempt from the shared access mark, as are functions.
    if (intlevel > 1 && variable && !((typeQuals(sym->s_type) & Q_CONST) && sym->s_init))
        sym->s_flags2 |= S2_SHAREDACCESS;
    if (ut && ut->t_item == T_FTN)
        sym = symLevelCopy(sym, intlevel);
    else if (global && pointGraphCompleted)
        sym->s_accesslevels |= intlevel;
    // A parameter or local of a function that has a separate copy at this level must name the
    // copy's own symbol, or the code would refer to the storage of the original function.
    if ((sym->s_storage == STOR_PARAM || sym->s_storage == STOR_AUTO) && intlevel > 1) {
        sym_symbol_t *owner = symOwnerFunc(sym);
        sym_symbol_t *copy = owner ? symLevelCopy(owner, intlevel) : nullptr;
        if (copy && copy != owner) {
            sym_symbol_t *mapped = nullptr;
            if (sym == owner->s_argsym)
                mapped = copy->s_argsym;
            else if (sym == owner->s_autosym)
                mapped = copy->s_autosym;
            for (auto lists : {std::pair{owner->s_autolist, copy->s_autolist},
                               std::pair{owner->s_paramlist, copy->s_paramlist}}) {
                if (mapped || !lists.first)
                    continue;
                // Original and copy are matched by position, so their symbol lists must keep the
                // same order.
                const uint32_t i = vec_indexOf(lists.first, sym);
                if (i != VEC_NOT_FOUND && lists.second && i < vec_size(lists.second))
                    mapped = static_cast<sym_symbol_t *>(vec_elementAt(lists.second, i));
            }
            DB_ASSERT(mapped != NULL);
            if (mapped)
                sym = mapped;
        }
    }
    n->t_sym = sym;
    n->t_type = sym->s_type;
    n->t_point = symPoint(sym);
    n->t_ptlevel = 1;
    sym_type_t *pt = typeUnqual(sym->s_type);
    if (pt && pt->t_item == T_PTR) {
        // Pointers to functions keep the declared type; other pointers get the type that belongs
        // to the symbol's point.
        sym_type_t *target = typeUnqual(pt->t_sub);
        if (!target || target->t_item != T_FTN)
            n->t_type = typeForPoint(n->t_type, n->t_point);
    }
    if (sym->s_storage == GLOBVAR && !(sym->s_flags & S_PREDEF))
        sym->s_flags2 |= S2_REFERENCED;
    const bool library = cg_curfunc && (cg_curfunc->s_flags & S_LIBSYM);
    const sym_type_t *st = typeUnqual(sym->s_type);
    // The flag S2_UNSETREPORTED is set along with the message, so a symbol is reported once
    // however many nodes name it.
    if (!library && useChecking && sym->s_storage == STOR_AUTO && !(st && st->t_item == T_STRUCT) &&
        !(sym->s_flags & S_OBJFLAG4) && !(sym->s_flags2 & (S2_ADDRTAKEN | S2_UNSETREPORTED))) {
        alert_once(1257, symSourceName(sym));
        sym->s_flags2 |= S2_UNSETREPORTED;
    }
    return n;
}

// nodeNewSym supplies type and point, with its marks on the symbol as well; then the symbol is
// dropped and t_val holds the register number.
trees_node_t *nodeNewReg(sym_symbol_t *sym, uint32_t reg)
{
    trees_node_t *n = nodeNewSym(sym);
    n->t_op = REG;
    n->t_sym = nullptr;
    n->t_val = reg;
    return n;
}

bool nodeFromOldP1(trees_node_t *tp)
{
    if (!tp || !tp->t_file || !lex_state.fileversions)
        return false;
    void *stored = hash_lookup(lex_state.fileversions, tp->t_file);
    if (!stored)
        return false;
    // The table holds the version plus one, which keeps version 0 apart from a missing entry. The
    // version tested for, 196610, is thus stored as 196611.
    const uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stored) - 1);
    return v == ((3u << 16) | 2u);
}

// Converts c in place to the type of t, which may be a TYPE node or a BITFIELD whose width
// matters.
void nodeConstConvert(trees_node_t *t, trees_node_t *c)
{
    sym_type_t *T = t->t_type;
    int64_t v = c->t_val;
    const uint32_t limit = longLongEnabled() ? 64 : 32;
    // a _Bool holds the truth of the value, a one-bit field its low bit
    if (isBoolType(T)) {
        c->t_val = v != 0;
        c->t_type = T;
        return;
    }
    if (t->t_op == BITFIELD && t->t_memb && t->t_memb->s_bitwidth == 1) {
        c->t_val = v & 1;
        c->t_type = T;
        return;
    }
    (void)limit;
    const uint32_t s = typeSize(T);
    if (s == 0) {
        if (isBitType(T))
            c->t_val = v & 1;
        c->t_type = T;
        return;
    }
    // Eight bytes hold the full int64_t, and the shifts below would be undefined for 64 bits.
    if (s >= 8) {
        c->t_type = T;
        return;
    }
    const uint32_t bits = 8 * s;
    const uint64_t mask = (1ull << bits) - 1;
    const uint32_t cls = typeArithClass(T);
    const bool isX = typeUnqual(T) == type_x;
    bool inRange = true;
    // For floating types the low bits are kept as a raw pattern, with no range check and no sign
    // extension.
    if (cls == ARITH_FLOAT) {
        c->t_val = static_cast<int64_t>(static_cast<uint64_t>(v) & mask);
        c->t_type = T;
        return;
    }
    if (!isX) {
        if (cls == ARITH_SIGNED)
            inRange = v >= -(int64_t(1) << (bits - 1)) && v < (int64_t(1) << (bits - 1));
        else
            inRange = v >= -(int64_t(1) << bits) && v < (int64_t(1) << bits);
    }
    if (!inRange && !lex_state.libsource && nodeFromOldP1(c) && !(c->t_flag & NODE_NOWARN))
        alert_once(751);
    uint64_t u = static_cast<uint64_t>(v) & mask;
    // Copies the sign bit upwards. 200 in one signed byte is 0xC8 with bit 7 set, so it becomes
    // -56; unsigned, it stays 200, and -1 becomes 255.
    if ((cls == ARITH_SIGNED || isX) && (u >> (bits - 1)) & 1)
        u |= ~mask;
    c->t_val = static_cast<int64_t>(u);
    c->t_type = T;
}

uint32_t nodeSize(trees_node_t *tp)
{
    DB_ASSERT(tp && tp->t_type);
    return tp && tp->t_type ? typeSize(tp->t_type) : 0;
}

uint32_t nodePointeeSize(trees_node_t *tp)
{
    sym_type_t *t = tp ? typeUnqual(tp->t_type) : nullptr;
    if (t && t->t_item == T_PTR)
        return typeSize(t->t_sub);
    // Anything but a pointer counts in units of one, so scaling by the result leaves it unchanged.
    return 1;
}

uint64_t sizeMask(uint32_t n)
{
    DB_ASSERT(n <= sizeof(uint64_t));
    // A shift by 64 is undefined, so eight bytes are answered separately; 2 bytes give 0xFFFF.
    return n < 8 ? (1ull << (8 * n)) - 1 : ~0ull;
}

uint64_t typeMask(sym_type_t *type)
{
    const uint32_t n = typeSize(type);
    return n < 8 ? (1ull << (8 * n)) - 1 : ~0ull;
}

// The bits a value of this node can have set: 7 for a three-bit field, 1 for a bool or bit, 0xFF
// for one byte. Other types of size zero give 0.
uint64_t nodeValueMask(trees_node_t *tp)
{
    if (tp->t_op == BITFIELD && tp->t_memb) {
        const uint32_t limit = longLongEnabled() ? 64 : 32;
        const uint64_t w = tp->t_memb->s_bitwidth;
        return w < limit && w < 64 ? (1ull << w) - 1 : ~0ull;
    }
    if (isBoolType(tp->t_type))
        return 1;
    const uint32_t n = nodeSize(tp);
    if (n == 0)
        return isBitType(tp->t_type) ? 1 : 0;
    return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
}

// Fields wider than eight bits answer false even when signed.
bool nodeSignedField(const trees_node_t *tp)
{
    return tp && tp->t_op == BITFIELD && tp->t_memb && tp->t_memb->s_type && tp->t_memb->s_bitwidth >= 1 &&
           tp->t_memb->s_bitwidth <= 8 && typeArithClass(tp->t_memb->s_type) == ARITH_SIGNED;
}

// The number of the single set bit counted from 1, or 0 if v is not a power of two: 8 gives 4, 1
// gives 1, 6 gives 0.
uint32_t nodeBitNumber(uint64_t v, trees_node_t *tp)
{
    const uint32_t bits = 8 * nodeSize(tp);
    // Drops the sign extension of a narrow constant: -128 in one byte becomes 0x80, bit number 8.
    if (bits && bits < 64)
        v &= (1ull << bits) - 1;
    // The top bit is answered here because for eight bytes the sign test below would reject it.
    if (bits && bits <= 64 && v == 1ull << (bits - 1))
        return bits;
    if (v == 0 || (v & (v - 1)) || static_cast<int64_t>(v) < 0)
        return 0;
    uint32_t n = 0;
    while (!(v & 1)) {
        v >>= 1;
        n++;
    }
    return n + 1;
}

// Turns a level bit into an array index: 1, 2, 4, 8 give 0, 1, 2, 3. A mask of 0 also gives 0.
uint32_t levelIndex(uint32_t mask)
{
    DB_ASSERT(mask <= 8);
    uint32_t i = 0;
    while (mask > 1) {
        mask >>= 1;
        i++;
    }
    return i;
}

// Moves the lexer's position to the node's and does not restore it, so nodes allocated afterwards
// carry this line too. A node without a file changes nothing.
void nodeSetMsgPos(trees_node_t *tp)
{
    if (!tp || !tp->t_file)
        return;
    lexSetFile(tp->t_file);
    lex_state.curline = tp->t_line;
}

// Commands: 0 starts from zero, 1 notes a change, 2 pauses, 3 resumes, 4 only reads, 5 saves the
// counting state, 6 restores it. The count itself is not saved, so changes made between 5 and 6
// stay in it. Each command returns the current count.
uint32_t treeChangeControl(uint32_t cmd)
{
    switch (cmd) {
    case 0:
        counting = true;
        changeCount = 0;
        break;
    case 1:
        if (counting)
            changeCount++;
        break;
    case 2:
        counting = false;
        break;
    case 3:
        counting = true;
        break;
    case 4:
        break;
    case 5:
        if (!countStack)
            countStack = vec_new();
        vec_add(countStack, reinterpret_cast<void *>(static_cast<uintptr_t>(counting ? 2 : 1)));
        break;
    case 6:
        // A restore without a matching save leaves the state as it is.
        if (countStack && vec_size(countStack))
            counting = reinterpret_cast<uintptr_t>(vec_pop(countStack)) == 2;
        break;
    default:
        DB_ASSERT(0);
        break;
    }
    return changeCount;
}

void treeChangeNote()
{
    treeChangeControl(1);
}

// Saves the state without altering it; the matching restore is treeChangeControl(6).
void treeChangePush()
{
    treeChangeControl(5);
}

// Forgets the free list and the saved states without releasing them; nodeFreeListRelease has to
// run first if the free nodes are to go back to the allocator.
void trees_nodes_reset()
{
    freeList = nullptr;
    nodeSerial = 0;
    counting = false;
    changeCount = 0;
    countStack = nullptr;
    optimLoopCount = 0;
}
