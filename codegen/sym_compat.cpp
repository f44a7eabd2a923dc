// Type compatibility across translation units, the identity of structure
// definitions, and the safety of pointer conversions.
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "shortname.h"
#include "sym.h"

namespace {

// Decides whether two types agree, whether two structure definitions are the same, and whether a
// pointer conversion is harmless. typeCompatible walks both type chains in step and hands
// structures and enumerations to helpers, which call it again for their members; TF_COMPARING, set
// in the types themselves, ends that recursion on cyclic types. structEqual adds member names to
// this test, and structHash and structCompare offer it in the form a hash table needs. ptrConvSafe
// has a side effect as well: it joins the pointer members it pairs up in the point graph.
bool namesMatch(const char *a, const char *b)
{
    if (!a || !b)
        return !a && !b;
    return shortNameEqual(a, b);
}

sym_symbol_t *memberAt(const sym_type_t *t, uint32_t i)
{
    return t->t_list && i < vec_size(t->t_list) ? static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i)) : nullptr;
}

// Accepts a null type, which memberAt does not, so callers can loop up to this count without
// testing the type first.
uint32_t memberCount(const sym_type_t *t)
{
    return t && t->t_list ? vec_size(t->t_list) : 0;
}

bool structsCompatible(sym_type_t *a, sym_type_t *b, bool strict)
{
    if ((a->t_flags ^ b->t_flags) & TF_UNION)
        return false;
    // A zero size means there are no members worth comparing, so under strict the tag names
    // decide. If either side lacks a named tag, the two are taken as different.
    if (strict && (a->t_size == 0 || b->t_size == 0)) {
        if (!a->t_tag || !b->t_tag || !a->t_tag->s_realname || !b->t_tag->s_realname)
            return false;
        return shortNameEqual(a->t_tag->s_realname, b->t_tag->s_realname);
    }
    if (structDefaultSize(a) != structDefaultSize(b))
        return false;
    // A structure holding a pointer to its own kind arrives here again while its members are being
    // compared. Answering true leaves the verdict to the outer comparison; without this the
    // recursion would not end.
    if ((a->t_flags | b->t_flags) & TF_COMPARING)
        return true;
    a->t_flags |= TF_COMPARING;
    b->t_flags |= TF_COMPARING;
    bool same = true;
    const uint32_t na = memberCount(a), nb = memberCount(b);
    // Outside C90 mode union members pair up by name in any order, so {int i; char c;} agrees with
    // {char c; int i;}. A member of a without a namesake in b is passed over, and the counts are
    // not compared.
    if (!c90Mode && (a->t_flags & TF_UNION)) {
        std::vector<bool> taken(nb, false);
        for (uint32_t i = 0; same && i < na; i++) {
            sym_symbol_t *ma = memberAt(a, i);
            for (uint32_t j = 0; j < nb; j++) {
                sym_symbol_t *mb = memberAt(b, j);
                if (!namesMatch(ma->s_basename, mb->s_basename))
                    continue;
                // Each member of b can be claimed once; a second claim fails the comparison.
                same = !taken[j] && typeCompatible(ma->s_type, mb->s_type, true);
                taken[j] = true;
                break;
            }
        }
    } else {
        // Here members pair up by position and their names play no part. A different count skips
        // the loop but still reaches the code that clears the flags.
        same = na == nb;
        for (uint32_t i = 0; same && i < na; i++) {
            sym_symbol_t *ma = memberAt(a, i), *mb = memberAt(b, i);
            same = ma->s_isbitfield == mb->s_isbitfield &&
                   (!ma->s_isbitfield || (ma->s_bitwidth == mb->s_bitwidth && ma->s_offset == mb->s_offset)) &&
                   typeCompatible(ma->s_type, mb->s_type, true);
        }
    }
    // Every path that set TF_COMPARING must come through here. A flag left behind would make later
    // comparisons of that type succeed at once.
    a->t_flags &= ~TF_COMPARING;
    b->t_flags &= ~TF_COMPARING;
    return same;
}

// Only the low 16 bits take part, so 0x10001 and 1 count as the same value.
uint32_t enumValue(const sym_symbol_t *e)
{
    return static_cast<uint32_t>(e->s_addr & 0xffff);
}

// Outside C90 mode constants pair up by name, and those found on one side only are ignored. In C90
// mode values must match by position and names are ignored. So {A=0, B=1} against {B=1, A=0}
// passes the first way and fails the second, where 0 meets 1.
bool enumsCompatible(sym_type_t *a, sym_type_t *b)
{
    if (typeSize(a) != typeSize(b) || a->t_arith != b->t_arith)
        return false;
    const uint32_t na = memberCount(a), nb = memberCount(b);
    if (!c90Mode) {
        std::vector<bool> taken(nb, false);
        for (uint32_t i = 0; i < na; i++) {
            sym_symbol_t *ea = memberAt(a, i);
            for (uint32_t j = 0; j < nb; j++) {
                sym_symbol_t *eb = memberAt(b, j);
                if (!namesMatch(ea->s_enumname, eb->s_enumname))
                    continue;
                if (taken[j] || enumValue(ea) != enumValue(eb))
                    return false;
                taken[j] = true;
                break;
            }
        }
        return true;
    }
    if (na != nb)
        return false;
    for (uint32_t i = 0; i < na; i++)
        if (enumValue(memberAt(a, i)) != enumValue(memberAt(b, i)))
            return false;
    return true;
}

// The arithmetic class of a scalar side, pointers as unsigned.
uint32_t scalarClass(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    if (u && u->t_item == T_QUAL)
        alert(1096);
    if (u && u->t_item == T_PTR)
        return ARITH_UNSIGNED;
    return u ? u->t_arith : ARITH_NONE;
}

bool isPointer(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_PTR;
}

bool isStructType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_STRUCT;
}

void joinPointers(sym_symbol_t *to, sym_symbol_t *from)
{
    pointArc(symPoint(to), 1, symPoint(from), 1);
}

// Pointers count as unsigned here, so a 2-byte pointer and a 2-byte unsigned integer pass. A
// structure as the target fails whatever its size.
bool scalarsSafe(sym_type_t *from, sym_type_t *to)
{
    if (isStructType(to))
        return false;
    return typeSize(from) == typeSize(to) && scalarClass(from) == scalarClass(to);
}

} // namespace

// The strict flag matters only to structsCompatible, for structures of size zero; nested member
// and parameter comparisons pass true regardless of it.
bool typeCompatible(sym_type_t *a, sym_type_t *b, bool strict)
{
    for (;;) {
        if (a == b)
            return true;
        if (!a || !b)
            return false;
        const bool aq = a->t_item == T_QUAL, bq = b->t_item == T_QUAL;
        if (aq && bq) {
            if (a->t_quals != b->t_quals)
                return false;
            a = a->t_sub;
            b = b->t_sub;
            continue;
        }
        if (aq != bq) {
            sym_type_t *q = aq ? a : b, *o = aq ? b : a;
            // With a qualifier on one side only, the types differ, except for a volatile structure
            // against a plain one when either node carries TF_PTR.
            if ((q->t_quals & Q_VOLATILE) && ((a->t_flags | b->t_flags) & TF_PTR) && q->t_sub &&
                q->t_sub->t_item == T_STRUCT && o->t_item == T_STRUCT)
                return structsCompatible(q->t_sub, o, strict);
            return false;
        }
        if (a->t_item != b->t_item)
            return false;
        switch (a->t_item) {
        case T_FTN:
            // TF_QUERY on either side skips the parameter check, leaving just the return types,
            // which the next turn of the loop compares through t_sub.
            if (!((a->t_flags | b->t_flags) & TF_QUERY)) {
                if (!typeParamsCompatible(a, b))
                    return false;
                if (((a->t_flags ^ b->t_flags) & (TF_VARARGS | TF_FLAGF)) && (a->t_dim & 0xff) != (b->t_dim & 0xff))
                    return false;
            }
            break;
        case T_ARRAY:
            // A zero dimension is an open one and fits any length: [] agrees with [10], while [5]
            // does not.
            if (a->t_dim && b->t_dim && a->t_dim != b->t_dim)
                return false;
            break;
        case T_PTR:
            break;
        case T_BASIC:
            return a->t_arith == b->t_arith && a->t_size == b->t_size;
        case T_STRUCT:
            return structsCompatible(a, b, strict);
        case T_ENUM:
            return enumsCompatible(a, b);
        default:
            return false;
        }
        a = a->t_sub;
        b = b->t_sub;
    }
}

bool typeCompatibleStrict(sym_type_t *a, sym_type_t *b)
{
    return typeCompatible(a, b, true);
}

// A function's t_list holds types rather than member symbols, so the elements are read directly
// and not through memberAt.
bool typeParamsCompatible(sym_type_t *f, sym_type_t *g)
{
    const uint32_t n = memberCount(f);
    if (n != memberCount(g))
        return false;
    for (uint32_t i = 0; i < n; i++)
        if (!typeCompatible(static_cast<sym_type_t *>(vec_elementAt(f->t_list, i)),
                            static_cast<sym_type_t *>(vec_elementAt(g->t_list, i)), true))
            return false;
    return true;
}

bool structEqual(sym_symbol_t *a, sym_symbol_t *b)
{
    if (!namesMatch(a->s_realname, b->s_realname))
        return false;
    if (!typeCompatible(a->s_type, b->s_type, true))
        return false;
    sym_type_t *ta = typeUnqual(a->s_type), *tb = typeUnqual(b->s_type);
    const uint32_t n = memberCount(ta);
    if (n != memberCount(tb))
        return false;
    // Two types sharing one member list need no walk through it.
    if (ta && tb && ta->t_list == tb->t_list)
        return true;
    for (uint32_t i = 0; i < n; i++) {
        sym_symbol_t *ma = memberAt(ta, i), *mb = memberAt(tb, i);
        if (!namesMatch(ma->s_realname, mb->s_realname) || ma->s_isbitfield != mb->s_isbitfield)
            return false;
        if (ma->s_isbitfield && (ma->s_bitwidth != mb->s_bitwidth || ma->s_offset != mb->s_offset))
            return false;
        if (!typeCompatible(ma->s_type, mb->s_type, false))
            return false;
        // Only structures embedded by value are descended into, never those behind a pointer, so
        // this recursion ends.
        if (isStructType(ma->s_type) && !structEqual(ma, mb))
            return false;
    }
    return true;
}

// Reports 0 for equal and 1 for anything else. That serves lookups but gives no order to sort by.
int structCompare(const void *a, const void *b)
{
    return structEqual(static_cast<sym_symbol_t *>(const_cast<void *>(a)),
                       static_cast<sym_symbol_t *>(const_cast<void *>(b)))
               ? 0
               : 1;
}

// Each character is added to twice the running value: "ab" gives 98 + 2 * 97 = 292, and a first
// member named "x" then makes 120 + 2 * 292 = 704. Members contribute just their first letter,
// unnamed ones nothing.
uint32_t structHash(const void *tag)
{
    const auto *t = static_cast<const sym_symbol_t *>(tag);
    uint32_t h = 0;
    for (const char *p = t->s_realname; p && *p; p++)
        h = static_cast<uint32_t>(static_cast<unsigned char>(*p)) + 2 * h;
    const sym_type_t *st = typeUnqual(t->s_type);
    for (uint32_t i = 0; i < memberCount(st); i++) {
        const sym_symbol_t *m = memberAt(st, i);
        if (m->s_realname)
            h = static_cast<uint32_t>(static_cast<unsigned char>(m->s_realname[0])) + 2 * h;
    }
    return h;
}

// Removes pointer levels from both sides together, then judges what lies beneath. For structures
// the second type must cover the first: each member of from needs a counterpart in to, which may
// go on with further members.
bool ptrConvSafe(sym_type_t *from, sym_type_t *to)
{
    sym_type_t *f = typeUnqual(from), *t = typeUnqual(to);
    while (f && f->t_item == T_PTR) {
        if (!t || t->t_item != T_PTR) {
            if (from == to)
                return true;
            return scalarsSafe(f, t);
        }
        f = typeUnqual(f->t_sub);
        t = typeUnqual(t->t_sub);
    }
    if (f == t)
        return true;
    if (!f || !t)
        return false;
    if (f->t_item == T_FTN) {
        // Any function converts to any other; parameters and return types are not looked at.
        if (t->t_item == T_FTN)
            return true;
        if (t->t_item == T_STRUCT)
            return false;
        return scalarsSafe(f, t);
    }
    if (f->t_item != T_STRUCT || t->t_item != T_STRUCT)
        return scalarsSafe(f, t);
    const uint32_t na = memberCount(f), nb = memberCount(t);
    for (uint32_t i = 0;; i++) {
        if (i >= na)
            return true;
        if (i >= nb)
            return false;
        sym_symbol_t *ma = memberAt(f, i), *mb = memberAt(t, i);
        const bool pa = isPointer(ma->s_type), pb = isPointer(mb->s_type);
        if (typeCompatible(ma->s_type, mb->s_type, true)) {
            if (pa && pb)
                joinPointers(ma, mb);
            continue;
        }
        // A structure used as the structure that starts with it.
        if (i == 0 && isStructType(mb->s_type) && ptrConvSafe(f, typeUnqual(mb->s_type)))
            return true;
        // Members that failed the type comparison may still pass on equal size, so signed against
        // unsigned of one width is accepted. Structures must also pass the full test.
        if (!pa && !pb) {
            if (typeSize(ma->s_type) != typeSize(mb->s_type))
                return false;
            if (isStructType(ma->s_type) || isStructType(mb->s_type))
                if (!ptrConvSafe(ma->s_type, mb->s_type))
                    return false;
            continue;
        }
        // Two pointers are joined and accepted even though their targets differ in type.
        if (pa && pb) {
            joinPointers(ma, mb);
            continue;
        }
        if (isStructType(ma->s_type) || isStructType(mb->s_type))
            if (!ptrConvSafe(ma->s_type, mb->s_type))
                return false;
    }
}

// The destination goes in as the first argument of ptrConvSafe, so the source structure may be
// longer than the destination but not shorter. Once the point graph is completed, neither arcs nor
// warnings are produced.
void ptrConvCheck(sym_type_t *to, sym_type_t *from)
{
    if (pointGraphCompleted)
        return;
    // Evaluated for its arcs even when no warning can follow.
    if (!ptrConvSafe(to, from) && ptrConvWarn)
        alert(1264);
}
