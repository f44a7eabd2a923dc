// The numbers global allocation sorts and weighs by.
#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "sym.h"

// Computes the numbers by which objects are ordered and weighed for memory placement.
// symAllocWeight combines size and reference count, using typeMeanElemSize, which averages a
// structure's members recursively and caches the rounded mean in the type. Both sort comparators
// run the same ordering and differ only in the form they pass on, so ties break alike.
// symAssocWeight works apart from these and weighs an object by its element size.
uint32_t typeMeanElemSize(sym_type_t *t)
{
    sym_type_t *tt = typeArrayBase(t);
    if (!tt)
        return 1;
    if (tt->t_meansize)
        return tt->t_meansize;
    if (tt->t_item != T_STRUCT) {
        const uint32_t n = typeSize(tt);
        return n ? n : 1;
    }
    const uint32_t count = tt->t_list ? vec_size(tt->t_list) : 0;
    if (count == 0) {
        tt->t_meansize = 0;
        return 1;
    }
    uint64_t sum = 0;
    for (uint32_t i = 0; i < count; i++)
        sum += typeMeanElemSize(static_cast<sym_symbol_t *>(vec_elementAt(tt->t_list, i))->s_type);
    uint32_t mean = static_cast<uint32_t>((sum + count / 2) / count);
    if (mean == 0)
        mean = 1;
    tt->t_meansize = mean;
    return mean;
}

uint64_t symAllocWeight(sym_symbol_t *sym, int form)
{
    // The size becomes the divisor in form 0, so it must not be zero.
    uint64_t n = typeSize(sym->s_type);
    if (n == 0)
        n = 1;
    if (sym->s_flags & ABSADDR)
        return 0;
    uint64_t w, d;
    // Form 0 weighs references per byte, form 1 plain size. An unqualified 4-byte object with 3
    // references and mean element size 1 has w = 3 and d = 4; with the 5 added below it returns
    // 256 * 8 / 4 = 512.
    if (form == 0) {
        w = static_cast<uint32_t>(static_cast<uint32_t>(sym->s_refs) * typeMeanElemSize(sym->s_type));
        d = n;
    } else {
        w = n;
        d = 1;
    }
    if ((addrqualPolicy & ADDRQUAL_REQUEST) && hasSpaceQualifier(sym))
        w *= 3;
    if (isBitType(sym->s_type)) {
        w = 2 * w + 5;
        if (typeQuals(sym->s_type) & Q_VOLATILE)
            w *= 2;
    }
    if (!sym->s_initlist || sym->s_initlist != lex_state.keptlist)
        w += 5;
    return 256 * w / d;
}

namespace {

// The weights compare as 64-bit numbers: their difference cut to 32 bits
// would tie or flip large objects and make the order inconsistent.
int compareForAllocation(const void *x, const void *y, int form)
{
    sym_symbol_t *a = *static_cast<sym_symbol_t *const *>(x);
    sym_symbol_t *b = *static_cast<sym_symbol_t *const *>(y);
    const bool ca = (a->s_flags & S_CCOVBIT) != 0, cb = (b->s_flags & S_CCOVBIT) != 0;
    // S_CCOVBIT symbols sort last and skip the weights: among themselves only the serial counts.
    if (ca != cb)
        return ca ? 1 : -1;
    if (!ca) {
        const bool fa = isFarQualified(a), fb = isFarQualified(b);
        if (fa != fb)
            return fa ? -1 : 1;
        const uint64_t wa = symAllocWeight(a, form), wb = symAllocWeight(b, form);
        if (wa != wb)
            return wa > wb ? -1 : 1;
    }
    // The serial settles equal weights, so the result does not depend on how the sort treats ties.
    if (a->s_serial != b->s_serial)
        return a->s_serial < b->s_serial ? -1 : 1;
    return 0;
}

} // namespace

int symCmpByDensity(const void *a, const void *b)
{
    return compareForAllocation(a, b, 0);
}

int symCmpBySize(const void *a, const void *b)
{
    return compareForAllocation(a, b, 1);
}

uint32_t symAssocWeight(sym_symbol_t *sym)
{
    if ((sym->s_flags & ABSADDR) || sym->s_uses == 0 || typeSize(sym->s_type) == 0)
        return 0;
    // Strips arrays and function types down to the element, allowing one qualifier node per level.
    // A static array of ten 2-byte elements weighs 2 * 5 = 10, whatever its length.
    sym_type_t *t = typeUnqual(sym->s_type);
    while (t && (t->t_item == T_ARRAY || t->t_item == T_FTN)) {
        t = t->t_sub;
        if (t && t->t_item == T_QUAL) {
            t = t->t_sub;
            if (t && t->t_item == T_QUAL) {
                alert(1104);
                return 0;
            }
        }
    }
    uint32_t size = typeSize(t);
    if (sym->s_storage == GLOBVAR || sym->s_storage == STOR_STATIC)
        size *= 5;
    return size;
}
