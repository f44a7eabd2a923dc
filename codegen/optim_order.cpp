// Sort orders of the whole-program pass and its small walk callbacks.
#include "optim_order.h"

#include <cctype>
#include <cstring>

#include "cg_settings.h"
#include "optim_calls.h"
#include "qvdebug.h"

namespace {

template <typename T> const T *elem(const void *p)
{
    // A sort callback gets the address of a vector slot, and the slot itself holds an object
    // pointer, so one dereference yields the object.
    return *static_cast<T *const *>(p);
}

int cmpU(uint64_t a, uint64_t b)
{
    // Compared rather than subtracted: a 64-bit difference cut down to int could lose its sign.
    return a < b ? -1 : a > b ? 1 : 0;
}

int nodesByDepth(const dag_node_t *a, const dag_node_t *b)
{
    // Deeper nodes come first, so depth 3 sorts before depth 1; at equal depth the lower serial
    // wins, which keeps the order repeatable.
    if (a->depth != b->depth)
        return a->depth > b->depth ? -1 : 1;
    return cmpU(a->serial, b->serial);
}

// Leading '?' and '_' skipped; a node without symbol is the empty name.
const char *sortName(const sym_point_t *p)
{
    const char *s = p->p_sym && p->p_sym->s_basename ? p->p_sym->s_basename : "";
    // "?_foo" and "foo" both sort as "foo"; callers that must tell them apart need a further key.
    while (*s == '?' || *s == '_')
        s++;
    return s;
}

bool isNullObject(const sym_point_t *p)
{
    // Matches the raw name exactly, before any prefix is skipped, so "_NULL" does not count.
    return p->p_sym && p->p_sym->s_basename && strcmp(p->p_sym->s_basename, "NULL") == 0;
}

// Within one offset: argument area first, auto area last.
int areaRank(const sym_symbol_t *s)
{
    const char *n = s->s_basename ? s->s_basename : "";
    if (n[0] == '?' && n[1] == '?')
        return 2;
    return n[0] == '?' ? 0 : 1;
}

} // namespace

int nodeDepthOrder(const void *a, const void *b)
{
    return nodesByDepth(elem<dag_node_t>(a), elem<dag_node_t>(b));
}

int funcDepthOrder(const void *a, const void *b)
{
    const sym_symbol_t *x = elem<sym_symbol_t>(a), *y = elem<sym_symbol_t>(b);
    // Both functions need their call record by now, because the depth is read from its node.
    DB_ASSERT(x->s_calls && y->s_calls);
    return nodesByDepth(x->s_calls->c_node, y->s_calls->c_node);
}

int callNameOrder(const dag_node_t *a, const dag_node_t *b)
{
    const auto *x = static_cast<const optim_calls_t *>(a->data), *y = static_cast<const optim_calls_t *>(b->data);
    // Unlike the sort callbacks, this takes the nodes themselves. A node without data or symbol
    // compares as the empty name and so comes first.
    const char *nx = x && x->c_sym ? symCallName(x->c_sym) : nullptr;
    const char *ny = y && y->c_sym ? symCallName(y->c_sym) : nullptr;
    if (const int c = strcmp(nx ? nx : "", ny ? ny : ""))
        return c;
    return cmpU(a->serial, b->serial);
}

int localObjectOrder(const void *a, const void *b)
{
    const sym_symbol_t *x = elem<sym_symbol_t>(a), *y = elem<sym_symbol_t>(b);
    DB_ASSERT(x->s_owner && y->s_owner);
    // Objects group by space, higher start first: 0x100 before 0x80. A missing space counts as
    // start 0 and serial 0.
    if (x->s_space != y->s_space) {
        const uint32_t sx = x->s_space ? x->s_space->v_start : 0, sy = y->s_space ? y->s_space->v_start : 0;
        if (sx != sy)
            return sx > sy ? -1 : 1;
        const uint32_t nx = x->s_space ? x->s_space->v_serial : 0, ny = y->s_space ? y->s_space->v_serial : 0;
        // Negated, so of two spaces with the same start the higher serial comes first.
        return -cmpU(nx, ny);
    }
    if (x->s_offset != y->s_offset)
        return x->s_offset < y->s_offset ? -1 : 1;
    if (const int r = areaRank(x) - areaRank(y))
        return r;
    if (const int c = cmpU(typeSize(x->s_type), typeSize(y->s_type)))
        return c;
    return cmpU(x->s_serial, y->s_serial);
}

int pointerNodeOrder(const void *a, const void *b)
{
    const sym_point_t *x = elem<sym_point_t>(a), *y = elem<sym_point_t>(b);
    const bool nx = isNullObject(x), ny = isNullObject(y);
    // The null object goes last whatever the other names are.
    if (nx != ny)
        return nx ? 1 : -1;
    if (const int c = strcasecmp(sortName(x), sortName(y)))
        return c;
    if (x->p_sym && y->p_sym) {
        const char *fx = x->p_sym->s_filename ? x->p_sym->s_filename : "";
        const char *fy = y->p_sym->s_filename ? y->p_sym->s_filename : "";
        // Negated: for equal names, "b.c" comes before "a.c".
        if (const int c = strcmp(fx, fy))
            return -c;
        if (x->p_sym->s_serial != y->p_sym->s_serial)
            return x->p_sym->s_serial > y->p_sym->s_serial ? -1 : 1;
        return 1;
    }
    if (x->p_serial != y->p_serial)
        return x->p_serial > y->p_serial ? -1 : 1;
    return 1;
}

void levelClear(sym_symbol_t *fn, uint32_t)
{
    // levelAdd only ORs bits in, so levels left from an earlier walk would stay set without this.
    fn->s_levels = 0;
}

void levelAdd(sym_symbol_t *fn, uint32_t)
{
    // s_levels gathers every level that reaches the function, while s_deflevels keeps just the
    // latest one.
    fn->s_levels = static_cast<uint16_t>(fn->s_levels | intlevel);
    fn->s_deflevels = static_cast<uint16_t>(intlevel);
}

void countCallee(sym_symbol_t *fn, uint32_t)
{
    // Adds one per visit, so the count depends on how often the walk calls this for a function.
    fn->s_uses++;
    fn->s_flags2 &= ~S2_UNREACHABLE;
}
