// Expression values.
#include "asexpr.h"

#include <vector>

#include "alert.h"
#include "aspool.h"
#include "assym.h"
#include "astokens.h"

namespace {

// Builds and folds expression values: constants are combined at once, while anything that depends
// on an unresolved symbol becomes a tree of operator nodes whose operands live in arena.
// expr_unary and expr_binary rewrite their first operand in place, and expr_simplify repeats the
// folds later, when more symbols have values. For names, psects and operator nodes v_offs is an
// addend on top of what the kind denotes, so adding a constant needs no new node. Numeric
// temporary labels are kept apart in tl, where one pass fills the list and later passes are
// checked against it.
as_pool_t<as_value_t> arena;

struct tlab_entry_t {
    uint16_t number;
    // Not owned. Its psect and address are read only at lookup, so they may still change after the
    // label is defined.
    as_node_t *node;
};
struct {
    std::vector<tlab_entry_t> entries;
    // Number of labels met so far in this pass; it divides entries into those behind and those
    // ahead.
    size_t current = 0;
} tl;

// A deep copy for operands; the arena owns it, so nobody frees it singly.
as_value_t *copy_of(const as_value_t *s)
{
    as_value_t *d = expr_new();
    expr_copy(d, s);
    return d;
}

// Operators with v_left only. Together with is_binary and is_leaf this decides how trees are
// walked: a new kind missing from all three makes expr_copy raise alert 787 and drop its operands.
bool is_unary(unsigned k)
{
    return k == OBJ_CMPLX_LOW || k == OBJ_CMPLX_HI || k == OBJ_CMPLX_CPL || k == OBJ_CMPLX_NEG ||
           k == OBJ_CMPLX_ABS;
}

bool is_binary(unsigned k)
{
    switch (k) {
    case OBJ_CMPLX_ADD: case OBJ_CMPLX_SUB: case OBJ_CMPLX_MUL: case OBJ_CMPLX_DIV: case OBJ_CMPLX_SHL:
    case OBJ_CMPLX_SHR: case OBJ_CMPLX_AND: case OBJ_CMPLX_OR: case OBJ_CMPLX_XOR: case OBJ_CMPLX_MOD:
    case OBJ_CMPLX_ASHR:
        return true;
    default:
        return false;
    }
}

bool is_leaf(unsigned k)
{
    switch (k) {
    case OBJ_CMPLX_END: case OBJ_CMPLX_VAL: case OBJ_CMPLX_PSECT: case OBJ_CMPLX_DEFD: case OBJ_CMPLX_NAME:
    case OBJ_CMPLX_DOUBLE: case OBJ_CMPLX_STRING: case OBJ_CMPLX_TFWD: case OBJ_CMPLX_TBACK:
    case OBJ_CMPLX_LOCCTR: case OBJ_CMPLX_RSPSECT: case OBJ_CMPLX_RSNAME:
        return true;
    default:
        return false;
    }
}

// v becomes an operator node over copies of its old self and r.
void make_node(as_value_t *v, uint8_t kind, const as_value_t *r)
{
    // Both operands are copied before v is overwritten, so r may be a temporary of the caller or
    // even v itself. The old offset moves into the left copy and the new node starts with offset
    // 0.
    as_value_t *left = copy_of(v);
    as_value_t *right = r ? copy_of(r) : nullptr;
    *v = as_value_t{};
    v->v_rtype = kind;
    v->v_left = left;
    v->v_right = right;
}

// Signed arithmetic that wraps instead of overflowing.
int64_t wrap(uint64_t x)
{
    // Callers compute in uint64_t, where wrapping is defined, and convert last: INT64_MAX + 1
    // comes back as INT64_MIN.
    return static_cast<int64_t>(x);
}

// Only the low 32 bits of x take part and the count is taken modulo 32. Rotating 0x80000001 left
// by 4 gives 0x10 | 0x8 = 0x18.
uint64_t rotate32(uint64_t x, uint64_t n, bool left)
{
    const uint32_t v = static_cast<uint32_t>(x);
    const unsigned k = static_cast<unsigned>(n % 32);
    // A count of 0 would need a shift by 32 below, which is undefined for a 32-bit value.
    if (k == 0)
        return v;
    return left ? static_cast<uint32_t>(v << k | v >> (32 - k)) : static_cast<uint32_t>(v >> k | v << (32 - k));
}

// b must not be 0; callers test that first. Dividing INT64_MIN by -1 overflows, so -1 is handled
// as a wrapping negation. Otherwise the quotient is cut toward zero: -7 / 2 is -3.
int64_t divide(int64_t a, int64_t b)
{
    return b == -1 ? wrap(0 - static_cast<uint64_t>(a)) : a / b;
}

int64_t modulo(int64_t a, int64_t b)
{
    // The same overflow applies to %, and the remainder by -1 is 0 anyway. Otherwise the sign
    // follows a: -7 % 2 is -1.
    return b == -1 ? 0 : a % b;
}

} // namespace

as_value_t expr_const(int64_t value)
{
    as_value_t v{};
    v.v_offs = value;
    return v;
}

// The symbol's value is not looked at here; expr_simplify puts it in once it is known.
as_value_t expr_name(as_symbol_t *sym)
{
    as_value_t v{};
    v.v_rtype = OBJ_CMPLX_NAME;
    v.v_sym = sym;
    return v;
}

as_value_t expr_psect(as_symbol_t *psect, int64_t offset)
{
    as_value_t v{};
    v.v_rtype = OBJ_CMPLX_PSECT;
    v.v_sym = psect;
    v.v_offs = offset;
    return v;
}

as_value_t *expr_new()
{
    return arena.take();
}

// Shortens the bits of a 32-bit float to 24: sign, 8 exponent bits and the upper 15 mantissa bits,
// rounded by adding half of the last kept place. 1.5 is 0x3FC00000, with e = 127 and m = 0x400000,
// and gives 0x4000 | 127 << 15 = 0x3FC000.
uint64_t expr_float24(uint64_t x)
{
    const uint64_t m = x & 0x7FFFFF, e = (x >> 23) & 0xFF;
    uint64_t r;
    if ((x & 0x7FFFFF80) == 0)
        r = 0;
    else if (m >= 0x7FFF80)
        r = e < 255 ? (e + 1) << 15 : 0x7FFFFF;
    else
        r = (((m + 0x800080) >> 8) & 0x7FFF) | (e << 15);
    if (x & 0x80000000u)
        r |= 0x800000;
    return r;
}

uint64_t expr_normalize32(uint64_t x)
{
    // A zero exponent means zero or a denormal; both become plain 0, so the sign of 0x80000000 is
    // lost too.
    return ((x >> 23) & 0xFF) == 0 ? 0 : x;
}

void expr_unary(unsigned op, as_value_t *v)
{
    // Comes before the constant test, so the offset is dropped and the kind marked whatever the
    // operand is.
    if (op == EXPR_SEG) {
        v->v_offs = 0;
        v->v_rtype |= 0x80;
        return;
    }
    if (expr_is_const(v)) {
        const uint64_t c = static_cast<uint64_t>(v->v_offs);
        switch (op) {
        case EXPR_MINUS: v->v_offs = wrap(0 - c); break;
        case EXPR_NOT: v->v_offs = wrap(~c); break;
        case EXPR_LOW: v->v_offs = wrap(c & 0xFF); break;
        case EXPR_HIGH: v->v_offs = wrap((c >> 8) & 0xFF); break;
        case EXPR_HIGHWORD: v->v_offs = wrap((c >> 16) & 0xFFFF); break;
        case EXPR_ABS: v->v_offs = v->v_offs < 0 ? wrap(0 - c) : v->v_offs; break;
        case EXPR_FLOAT24: v->v_offs = wrap(expr_float24(c)); break;
        case EXPR_NORMALIZE32: v->v_offs = wrap(expr_normalize32(c)); break;
        default: break;
        }
        return;
    }
    switch (op) {
    case EXPR_MINUS: make_node(v, OBJ_CMPLX_NEG, nullptr); break;
    case EXPR_NOT: make_node(v, OBJ_CMPLX_CPL, nullptr); break;
    case EXPR_LOW: make_node(v, OBJ_CMPLX_LOW, nullptr); break;
    case EXPR_HIGH: make_node(v, OBJ_CMPLX_HI, nullptr); break;
    // Expressed as a right shift by 16. The local operand may go out of scope because make_node
    // copies it.
    case EXPR_HIGHWORD: {
        const as_value_t sixteen = expr_const(16);
        make_node(v, OBJ_CMPLX_SHR, &sixteen);
        break;
    }
    case EXPR_ABS: make_node(v, OBJ_CMPLX_ABS, nullptr); break;
    // Neither can be left to the linker; the value stays as it was.
    case EXPR_FLOAT24: alert(786); break;
    case EXPR_NORMALIZE32: alert(1494); break;
    default: break;
    }
}

// Subtraction and addition come first because they can often be absorbed into v_offs even when an
// operand is relocatable. The other operators need two constants to fold; if they have no node
// kind, l stays unchanged.
void expr_binary(unsigned op, as_value_t *l, const as_value_t *r)
{
    if (op == EXPR_MINUS) {
        if (!expr_is_const(r)) {
            // Two places in the same psect, or relative to the same symbol, have a fixed distance
            // wherever the linker puts them: psect+10 minus psect+4 is the constant 6.
            if ((r->v_rtype == OBJ_CMPLX_PSECT || r->v_rtype == OBJ_CMPLX_NAME) && l->v_rtype == r->v_rtype &&
                l->v_sym == r->v_sym) {
                const int64_t d = wrap(static_cast<uint64_t>(l->v_offs) - static_cast<uint64_t>(r->v_offs));
                *l = expr_const(d);
            } else {
                make_node(l, OBJ_CMPLX_SUB, r);
            }
        } else {
            // Holds for a relocatable l as well: sym - 2 stays a name, with offset -2.
            l->v_offs = wrap(static_cast<uint64_t>(l->v_offs) - static_cast<uint64_t>(r->v_offs));
        }
        return;
    }
    if (op == EXPR_PLUS) {
        if (expr_is_const(l)) {
            // The sum and flags are taken before l is overwritten with r. The result has the kind
            // of r, so 3 + sym becomes sym with offset 3.
            const int64_t sum = wrap(static_cast<uint64_t>(l->v_offs) + static_cast<uint64_t>(r->v_offs));
            const uint8_t flags = l->v_flags | r->v_flags;
            *l = *r;
            l->v_offs = sum;
            l->v_flags = flags;
        } else if (expr_is_const(r)) {
            l->v_offs = wrap(static_cast<uint64_t>(l->v_offs) + static_cast<uint64_t>(r->v_offs));
        } else {
            make_node(l, OBJ_CMPLX_ADD, r);
        }
        return;
    }
    if (!expr_is_const(l) || !expr_is_const(r)) {
        uint8_t kind = 0;
        switch (op) {
        case EXPR_AND: kind = OBJ_CMPLX_AND; break;
        case EXPR_DIV: kind = OBJ_CMPLX_DIV; break;
        case EXPR_MOD: kind = OBJ_CMPLX_MOD; break;
        case EXPR_MUL: kind = OBJ_CMPLX_MUL; break;
        case EXPR_SHL: kind = OBJ_CMPLX_SHL; break;
        case EXPR_SHR: kind = OBJ_CMPLX_SHR; break;
        case EXPR_XOR: kind = OBJ_CMPLX_XOR; break;
        case EXPR_OR: kind = OBJ_CMPLX_OR; break;
        // Comparisons and rotations have no node kind to wait in, so both operands must be
        // constant when they are parsed.
        case EXPR_EQ: case EXPR_GE: case EXPR_GT: case EXPR_LE: case EXPR_LT: case EXPR_NE:
        case EXPR_ROR: case EXPR_ROL:
            alert(846);
            return;
        default:
            return;
        }
        make_node(l, kind, r);
        return;
    }
    const int64_t a = l->v_offs, b = r->v_offs;
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    int64_t x = a;
    switch (op) {
    case EXPR_AND: x = a & b; break;
    case EXPR_DIV:
    case EXPR_MOD:
        // l keeps the dividend as its value, so parsing can go on after the alert.
        if (b == 0) {
            alert_once(743);
            return;
        }
        x = op == EXPR_DIV ? divide(a, b) : modulo(a, b);
        break;
    case EXPR_EQ: x = a == b; break;
    case EXPR_GE: x = a >= b; break;
    case EXPR_GT: x = a > b; break;
    case EXPR_LE: x = a <= b; break;
    case EXPR_LT: x = a < b; break;
    case EXPR_MUL: x = wrap(ua * ub); break;
    case EXPR_NE: x = a != b; break;
    // The count is cut to 0..63, since shifting by 64 or more is undefined: 1 << 65 acts as 1 << 1
    // and gives 2.
    case EXPR_SHL: x = wrap(ua << (ub & 63)); break;
    // Shifts the signed value, so the sign is kept: -8 >> 1 is -4.
    case EXPR_SHR: x = a >> (ub & 63); break;
    case EXPR_XOR: x = a ^ b; break;
    case EXPR_OR: x = a | b; break;
    // Rotations of a 32-bit value.
    case EXPR_ROL: x = wrap(rotate32(ua, ub, true)); break;
    case EXPR_ROR: x = wrap(rotate32(ua, ub, false)); break;
    default: break;
    }
    l->v_offs = x;
}

// Folds v in place from the operands upward as far as constants reach; what cannot be folded yet
// stays as a tree for a later call. Operator nodes must have their operands, which are followed
// without a null test. When a node folds, its own v_offs is added to the result: LOW of 0x1234
// with addend 3 gives 0x34 + 3 = 0x37.
void expr_simplify(as_value_t *v)
{
    const unsigned k = v->v_rtype;
    if (is_unary(k)) {
        expr_simplify(v->v_left);
        if (!expr_is_const(v->v_left))
            return;
        const int64_t c = v->v_left->v_offs;
        const uint64_t uc = static_cast<uint64_t>(c);
        int64_t f = 0;
        switch (k) {
        case OBJ_CMPLX_LOW: f = wrap(uc & 0xFF); break;
        case OBJ_CMPLX_HI: f = wrap((uc >> 8) & 0xFF); break;
        case OBJ_CMPLX_CPL: f = wrap(~uc); break;
        case OBJ_CMPLX_NEG: f = wrap(0 - uc); break;
        case OBJ_CMPLX_ABS: f = c < 0 ? wrap(0 - uc) : c; break;
        default: break;
        }
        *v = expr_const(wrap(static_cast<uint64_t>(f) + static_cast<uint64_t>(v->v_offs)));
        return;
    }
    if (k == OBJ_CMPLX_SUB) {
        as_value_t *a = v->v_left, *b = v->v_right;
        expr_simplify(a);
        expr_simplify(b);
        const bool same_sym = (a->v_rtype == OBJ_CMPLX_PSECT || a->v_rtype == OBJ_CMPLX_NAME) &&
                              a->v_rtype == b->v_rtype && a->v_sym == b->v_sym;
        // Subtracting a constant leaves the left value with a shifted offset. If both sides have
        // the same kind, the symbols cancel or both are constants, and only the offset remains:
        // addend 1 with psect+10 and psect+4 gives 1 + 10 - 4 = 7.
        if (expr_is_const(b) || same_sym) {
            const int64_t offs = wrap(static_cast<uint64_t>(v->v_offs) + static_cast<uint64_t>(a->v_offs) -
                                      static_cast<uint64_t>(b->v_offs));
            const bool same_kind = a->v_rtype == b->v_rtype;
            *v = *a;
            v->v_offs = offs;
            if (same_kind)
                *v = expr_const(offs);
        }
        return;
    }
    if (is_binary(k)) {
        expr_simplify(v->v_left);
        expr_simplify(v->v_right);
        if (!expr_is_const(v->v_left) || !expr_is_const(v->v_right))
            return;
        const int64_t a = v->v_left->v_offs, b = v->v_right->v_offs;
        const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
        int64_t g = a;
        switch (k) {
        case OBJ_CMPLX_ADD: g = wrap(ua + ub); break;
        case OBJ_CMPLX_MUL: g = wrap(ua * ub); break;
        case OBJ_CMPLX_DIV:
        case OBJ_CMPLX_MOD:
            if (b == 0) {
                alert(743);
                g = a;
            } else {
                g = k == OBJ_CMPLX_DIV ? divide(a, b) : modulo(a, b);
            }
            break;
        case OBJ_CMPLX_SHL: g = wrap(ua << (ub & 63)); break;
        case OBJ_CMPLX_SHR:
        case OBJ_CMPLX_ASHR: g = a >> (ub & 63); break;
        case OBJ_CMPLX_AND: g = a & b; break;
        case OBJ_CMPLX_OR: g = a | b; break;
        case OBJ_CMPLX_XOR: g = a ^ b; break;
        default: break;
        }
        *v = expr_const(wrap(static_cast<uint64_t>(g) + static_cast<uint64_t>(v->v_offs)));
        return;
    }
    if (k == OBJ_CMPLX_DEFD) {
        // An unknown symbol leaves the node as it is, since the symbol may still be defined before
        // the next call.
        if (v->v_string && sym_find(v->v_string))
            *v = expr_const(1);
        return;
    }
    if (k == OBJ_CMPLX_NAME && v->v_sym) {
        const as_symbol_t *s = v->v_sym;
        if (s->s_flags & AS_SYM_UNDEF)
            return;
        const as_value_t &sv = s->s_value;
        const bool self = sv.v_rtype == OBJ_CMPLX_NAME && sv.v_sym == s;
        // A symbol that stands for itself or for a place in a psect stays a name.
        if (self || sv.v_rtype == OBJ_CMPLX_PSECT)
            return;
        // The symbol's value replaces the name, the offsets add up and the flags of v survive.
        // Only one level is resolved per call: a symbol equal to another name becomes that name.
        const int64_t offs = wrap(static_cast<uint64_t>(sv.v_offs) + static_cast<uint64_t>(v->v_offs));
        const uint8_t flags = v->v_flags;
        *v = sv;
        v->v_offs = offs;
        v->v_flags = flags;
    }
}

void expr_copy(as_value_t *d, const as_value_t *s)
{
    // Along the left operands without recursion; right operands recurse.
    for (;;) {
        *d = *s;
        const unsigned k = s->v_rtype;
        if (is_binary(k)) {
            d->v_right = s->v_right ? copy_of(s->v_right) : nullptr;
        } else if (!is_unary(k)) {
            if (!is_leaf(k)) {
                alert(787, static_cast<int>(k));
                d->v_left = d->v_right = nullptr;
            }
            return;
        }
        if (!s->v_left)
            return;
        // d gets its new operand before s moves on, so d and s must be different values; otherwise
        // s would step into the empty new node.
        d->v_left = expr_new();
        d = d->v_left;
        s = s->v_left;
    }
}

// Simplifies both arguments in place, then compares the trees by structure. Operand order counts,
// so a + b and b + a of two unresolved names are unequal.
bool expr_equal(as_value_t *a, as_value_t *b)
{
    expr_simplify(a);
    expr_simplify(b);
    if (a->v_offs != b->v_offs)
        return false;
    for (;;) {
        if (a->v_offs != b->v_offs || a->v_rtype != b->v_rtype)
            return false;
        const unsigned k = a->v_rtype;
        switch (k) {
        case OBJ_CMPLX_NAME: return a->v_sym == b->v_sym;
        case OBJ_CMPLX_DOUBLE: return a->v_double == b->v_double;
        case OBJ_CMPLX_STRING:
            return a->v_string == b->v_string ||
                   (a->v_string && b->v_string && __builtin_strcmp(a->v_string, b->v_string) == 0);
        case OBJ_CMPLX_END:
        case OBJ_CMPLX_VAL: return true;
        default: break;
        }
        if (is_binary(k)) {
            if (!a->v_right || !b->v_right || !expr_equal(a->v_right, b->v_right))
                return false;
        } else if (!is_unary(k)) {
            return false;
        }
        // Operands missing on both sides count as equal, missing on one side as different.
        if (!a->v_left || !b->v_left)
            return a->v_left == b->v_left;
        a = a->v_left;
        b = b->v_left;
    }
}

void tlab_init()
{
    tl.entries.clear();
    tl.current = 0;
}

// While the list is complete up to current, definitions are appended. After tlab_reset the same
// labels must come again in the same order with the same nodes; a mismatch raises alert 840 and
// the old entry stays.
void tlab_define(uint16_t number, as_node_t *node)
{
    if (tl.current < tl.entries.size()) {
        const tlab_entry_t &e = tl.entries[tl.current];
        if (e.number != number || e.node != node)
            alert(840);
    } else {
        tl.entries.push_back({number, node});
    }
    tl.current++;
}

// Starts another pass: the entries remain, so labels further on can now be found by forward
// lookups.
void tlab_reset()
{
    tl.current = 0;
}

// Takes the nearest label with this number on the wanted side of current. With labels 1, 2, 1 and
// current at 2, a backward search for 1 finds the first entry and a forward search the third. In
// the pass that fills the list there is nothing ahead yet, so a forward search raises alert 803.
as_value_t tlab_lookup(uint16_t number, unsigned dir)
{
    const tlab_entry_t *found = nullptr;
    const size_t cur = tl.current < tl.entries.size() ? tl.current : tl.entries.size();
    if (dir == TK_TLABF) {
        for (size_t i = cur; i < tl.entries.size() && !found; i++)
            if (tl.entries[i].number == number)
                found = &tl.entries[i];
    } else {
        for (size_t i = cur; i-- > 0 && !found;)
            if (tl.entries[i].number == number)
                found = &tl.entries[i];
    }
    if (!found || !found->node) {
        alert(803);
        // A placeholder constant that lets the caller carry on after the alert.
        return expr_const(0xFFFF);
    }
    as_symbol_t *psect = found->node->n_psect;
    // n_addr is divided by the psect's delta to get its address units: 10 with delta 2 gives 5. A
    // missing psect or a delta of 0 leaves it undivided.
    const uint8_t delta = psect ? psect->s_psect.p_delta : 0;
    return expr_psect(psect, delta ? found->node->n_addr / delta : found->node->n_addr);
}

// Ends the life of all values from expr_new, including the operands of trees still held elsewhere,
// so none of those may be used afterwards.
void expr_reset()
{
    arena.clear();
    tlab_init();
}
