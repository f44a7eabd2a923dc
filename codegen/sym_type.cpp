// Type records: the basic and qualifier tables, construction, p1 type
// strings and the queries on single types.
#include <cstring>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "sym_internal.h"

// Holds the tables of basic types and qualifiers, and builds, parses and queries the types made
// from them. A type is a chain of records linked by t_sub with the outermost layer first, and
// qualifiers sit in a T_QUAL layer of their own that queries look through. typeAddQuals merges
// qualifiers into a single layer, and typeDerive lifts those of an array element above the array.
// Records are shared between types, so typeForPoint rebuilds before it changes one, while the
// typeSet functions write in place. The type pointers and sym_basicrecords must be filled before
// typeParse and typeFindBasic can give useful results.
const sym_basictype_t sym_basictypes[SYM_NBASIC] = {
    {"i", 2, 0, 1},   {"s", 2, 0, 1},  {"c", 1, 0, 1},   {"l", 4, 0, 1},  {"o", 8, 0, 1},
    {"ui", 2, 0, 2},  {"us", 2, 0, 2}, {"uc", 1, 0, 2},  {"ul", 4, 0, 2}, {"uo", 8, 0, 2},
    {"f", 3, 0, 3},   {"d", 3, 0, 3},  {"tx", 3, 0, 1},  {"utx", 3, 0, 2}, {"x", 2, 0, 1},
    {"ux", 2, 0, 2},  {"nx", 1, 0, 1}, {"unx", 1, 0, 2}, {"a", 1, 0, 4},  {"b", 0, 0, 4},
    {"v", 1, 0, 0},   {"m", 3, 0, 1},  {"um", 3, 0, 2},
};

namespace {
constexpr uint32_t ALL = 0xffffffffu;
constexpr uint32_t M_IAR = CMODE_IAR;
constexpr uint32_t M_OVCSCD = CMODE_OVC | CMODE_SCD;
constexpr uint32_t M_K18 = CMODE_K18 | CMODE_K18E;
} // namespace

// Keywords sharing a letter and a bit, such as interrupt and __irq, end up as the same qualifier.
// The bits of eeprom include the 0x2 of volatile, so such an object counts as volatile too. Loops
// over the table stop at the row with the null keyword.
const sym_qualifier_t sym_qualifiers[] = {
    {"__big_endian", '0', 0, ALL, M_IAR, "", 0, 1440},
    {"const", 'C', 0x200000, ALL, ALL, "", 0, 0},
    {"volatile", 'V', 0x2, ALL, ALL, "", 0, 0},
    {"near", 'N', 0x8, ALL, ALL, "", 0, 0},
    {"interrupt", 'I', 0x10, ALL, ALL, "", 0, 0},
    {"__irq", 'I', 0x10, ALL, M_IAR, "", 0, 0},
    {"__fiq", 'K', 0x200, ALL, M_IAR, "", 0, 0},
    {"persistent", 'S', 0x20, ALL, ALL, "", 0, 0},
    {"__no_init", 'S', 0x20, ALL, M_IAR, "", 0, 0},
    {"inline", 'T', 0x100, ALL, ALL, "", 0, 0},
    {"__pack", 'Q', 0x2000000, ALL, M_OVCSCD, "", 0, 0},
    {"reentrant", 'R', 0x40, ALL, ALL, "", 0, 0},
    {"software", 'R', 0x40, ALL, ALL, "", 0, 0},
    {"nonreentrant", 'J', 0x400, ALL, ALL, "", 0, 0},
    {"compiled", 'J', 0x400, ALL, ALL, "", 0, 0},
    {"__discrete", 'U', 0x800, ALL, ALL, "", 0, 0},
    {"__minzor", 'A', 0x1000, ALL, ALL, "", 0, 0},
    {"eeprom", 'E', 0, ALL, ALL, "", 0, 1479},
    {"eeprom", 'E', 0x4000002, ALL, ALL, "", 0, 0},
    {"low_priority", 'L', 0x2000, ALL, ALL, "", 0, 0},
    {"high_priority", 'H', 0x4000, ALL, ALL, "", 0, 0},
    {"__invariant", '0', 0, ALL, ALL, "", 0, 1512},
    {"__stable", '0', 0, ALL, ALL, "", 0, 1512},
    {"restrict", '0', 0, ALL, M_OVCSCD, "", 0, 0},
    {"bank0", 'W', 0x8000, ALL, ALL, "", 0, 0},
    {"bank1", 'X', 0x10000, ALL, ALL, "", 0, 0},
    {"bank2", 'Y', 0x20000, ALL, ALL, "", 0, 0},
    {"bank3", 'Z', 0x40000, ALL, ALL, "", 0, 0},
    {"bdata", 'B', 0x100000, ALL, CMODE_OVC, "", 0, 0},
    {"far", 'F', 0x4, ALL, ALL, "", 0, 0},
    {"rom", 'P', 0x400000, ALL, M_K18, "", 0, 0},
    {"ram", 'M', 0x800000, ALL, M_K18, "", 0, 0},
    {"__rom", 'P', 0x400000, ALL, M_OVCSCD, "", 0, 0},
    {"__ram", 'M', 0x800000, ALL, M_OVCSCD, "", 0, 0},
    {"overlay", 'O', 0x1000000, ALL, M_K18, "", 0, 0},
    {nullptr, 0, 0, 0, 0, nullptr, 0, 0},
};

sym_type_t *type_void;
sym_type_t *type_int;
sym_type_t *type_char;
sym_type_t *type_uchar;
sym_type_t *type_long;
sym_type_t *type_ulong;
sym_type_t *type_longlong;
sym_type_t *type_ulonglong;
sym_type_t *type_double;
sym_type_t *type_float;
sym_type_t *type_bit;
sym_type_t *type_x;
sym_type_t *type_ux;
sym_type_t *type_constchar;
// Runs parallel to sym_basictypes: typeFindBasic matches a row there and returns the record with
// the same index here.
sym_type_t *sym_basicrecords[SYM_NBASIC];

namespace {

// Leaves t_list null even for kinds that need one; typeNew adds it, and typeRebuild uses this form
// to share an existing list.
sym_type_t *rawType(uint32_t kind)
{
    sym_type_t *t = static_cast<sym_type_t *>(alloc_zeroed(sizeof *t));
    t->t_item = kind;
    return t;
}

bool isQual(const sym_type_t *t)
{
    return t && t->t_item == T_QUAL;
}

// One qualifier layer looked through, with the doubly-qualified check.
sym_type_t *unqualChecked(sym_type_t *t, unsigned msg)
{
    // After the alert a second qualifier layer is handed back as it is, so the callers find no
    // kind they know and give their negative answer.
    if (isQual(t)) {
        t = t->t_sub;
        if (isQual(t))
            alert(msg);
    }
    return t;
}

// Pointer sizes by what the pointer leads to.
void setDefaultPtr(sym_type_t *p, sym_type_t *pointee)
{
    sym_type_t *target = typeUnqual(pointee);
    if (target && target->t_item == T_FTN) {
        // Set at once so that typeHasFtnPtr need not search the chain for this pointer.
        p->t_flags |= TF_FTNPTR;
        p->t_size = constPtrSize();
    } else {
        p->t_size = romPtrSize();
    }
    p->t_flags |= TF_PTR;
    p->t_ptrkind = 2;
}

// Below qualifier, function and array layers (which ones as given).
sym_type_t *typeBottom(sym_type_t *t, bool arrays)
{
    // Stops at the first pointer, basic, structure or enum record. With arrays false it also stops
    // at an array, which typeSetPtrKind then rejects.
    while (t && (t->t_item == T_QUAL || t->t_item == T_FTN || (arrays && t->t_item == T_ARRAY)))
        t = t->t_sub;
    return t;
}

} // namespace

sym_type_t *typeNew(uint32_t kind)
{
    sym_type_t *t = rawType(kind);
    if (kind == T_FTN || kind == T_STRUCT || kind == T_ENUM)
        t->t_list = vec_new();
    return t;
}

sym_type_t *typeDerive(sym_type_t *base, uint32_t kind)
{
    sym_type_t *t = rawType(kind);
    t->t_sub = base;
    // Only the TF_INHERIT flags pass from the base to the new layer.
    t->t_flags = base ? base->t_flags & TF_INHERIT : 0;
    switch (kind) {
    case T_PTR:
        setDefaultPtr(t, base);
        break;
    case T_FTN:
        t->t_list = vec_new();
        break;
    case T_ARRAY:
        t->t_align = base ? base->t_align : 0;
        // An array of const char becomes a const layer over an array of char. The result is then
        // the qualifier record, so a caller that wants to set the dimension must go one layer
        // down.
        if (isQual(base)) {
            // Qualifiers of the element qualify the array.
            t->t_sub = base->t_sub;
            sym_type_t *q = rawType(T_QUAL);
            q->t_sub = t;
            q->t_quals = base->t_quals;
            q->t_align = t->t_align;
            q->t_flags = t->t_flags & TF_INHERIT;
            return q;
        }
        break;
    case T_QUAL:
        t->t_align = base ? base->t_align : 0;
        break;
    default:
        // An unexpected kind raises an alert but still gives a record with its base linked.
        alert(1094);
        break;
    }
    return t;
}

// Gives back the same record if nothing is added. Otherwise the old type stays untouched and a new
// layer holds the union: adding 0x2 to a type with 0x200000 gives 0x200002 over the same base.
sym_type_t *typeAddQuals(sym_type_t *t, uint64_t bits)
{
    if (!bits || !t)
        return t;
    if (isQual(t) && (t->t_quals & bits) == bits)
        return t;
    sym_type_t *base = typeUnqual(t);
    sym_type_t *q = rawType(T_QUAL);
    q->t_sub = base;
    q->t_quals = bits | typeQuals(t);
    q->t_align = base ? base->t_align : 0;
    q->t_flags = base ? base->t_flags & TF_INHERIT : 0;
    return q;
}

sym_type_t *typeRemoveQuals(sym_type_t *t, uint64_t bits)
{
    if (!isQual(t))
        return t;
    uint64_t left = t->t_quals & ~bits;
    // An empty qualifier layer is never made; the bare type takes its place.
    if (!left)
        return t->t_sub;
    if (left == t->t_quals)
        return t;
    sym_type_t *q = rawType(T_QUAL);
    q->t_sub = t->t_sub;
    q->t_quals = left;
    q->t_align = t->t_sub ? t->t_sub->t_align : 0;
    q->t_flags = t->t_sub ? t->t_sub->t_flags & TF_INHERIT : 0;
    return q;
}

sym_type_t *typeCopy(sym_type_t *t)
{
    DB_ASSERT(t != NULL);
    // A record without t_sub, such as a basic type, is shared and not copied, so a change to it
    // would reach the original.
    if (!t || !t->t_sub)
        return t;
    sym_type_t *c = rawType(t->t_item);
    *c = *t;
    c->t_sub = typeCopy(t->t_sub);
    // The copy gets a list of its own, so adding an entry to one leaves the other's list as it
    // was.
    if (t->t_list && (t->t_item == T_FTN || t->t_item == T_STRUCT || t->t_item == T_ENUM))
        c->t_list = vec_copy(t->t_list);
    return c;
}

sym_type_t *typeRebuild(sym_type_t *t)
{
    if (!t)
        return t;
    switch (t->t_item) {
    case T_ARRAY: {
        sym_type_t *elem = typeRebuild(t->t_sub);
        sym_type_t *a = typeDerive(elem, T_ARRAY);
        // typeDerive may have put the element's qualifiers on top. The dimension belongs to the
        // array record itself, while the alignment is set on both.
        sym_type_t *arr = isQual(a) ? a->t_sub : a;
        arr->t_dim = t->t_dim;
        arr->t_align = t->t_align;
        if (isQual(a))
            a->t_align = t->t_align;
        return a;
    }
    case T_PTR:
        // Rebuilding ends at the pointer: it gets the default size and kind again, and what it
        // points to is shared with the old type.
        return typeDerive(t->t_sub, T_PTR);
    case T_FTN: {
        sym_type_t *f = rawType(T_FTN);
        f->t_sub = typeRebuild(t->t_sub);
        f->t_flags = t->t_flags;
        // The parameter list is shared with the old function type, unlike in typeCopy.
        f->t_list = t->t_list;
        f->t_dim = t->t_dim;
        return f;
    }
    case T_QUAL: {
        sym_type_t *inner = typeRebuild(t->t_sub);
        // A rebuilt array can already carry the qualifiers lifted from its element; if they cover
        // these bits, no further layer is needed.
        if (isQual(inner) && (inner->t_quals & t->t_quals) == t->t_quals)
            return inner;
        return typeAddQuals(inner, t->t_quals);
    }
    default:
        return t;
    }
}

void typeSetDim(sym_type_t *t, uint32_t n)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(tt && tt->t_item == T_ARRAY);
    // Changes the array record in place, so every type that shares it gets the new dimension.
    if (tt && tt->t_item == T_ARRAY)
        tt->t_dim = n;
}

// p1 type strings, read without recursion: the prefix layers are
// collected, then applied from the innermost out.
sym_type_t *typeParse(const char *text)
{
    struct layer {
        uint32_t kind;
        uint64_t bits;
    };
    std::vector<layer> layers;
    const char *p = text ? text : "";
    for (;;) {
        if (*p == '*') {
            layers.push_back({T_PTR, 0});
            p++;
        } else if (*p == '(') {
            layers.push_back({T_FTN, 0});
            p++;
        } else if (*p >= 'A' && *p <= 'Z' && !(p[1] >= '0' && p[1] <= '9')) {
            uint64_t bits = 0;
            // A run of letters makes one layer. A letter without a bit adds nothing, and a layer
            // left with no bits is dropped by typeAddQuals.
            while (*p >= 'A' && *p <= 'Z' && !(p[1] >= '0' && p[1] <= '9'))
                bits |= typeQualBit(*p++);
            layers.push_back({T_QUAL, bits});
        } else {
            break;
        }
    }
    bool name = *p == '_' || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z');
    if (!name) {
        alert(1097, text ? text : "");
        return nullptr;
    }
    // The rest of the string is taken whole as the name, and it is created if unknown.
    sym_symbol_t *sym = symFindOrCreate(p);
    // Class 0 marks a record not declared yet, so the tag is used before its definition. It gets
    // an empty structure type now, which lets pointers to it be built.
    if (sym->s_class == 0 && p[0] == 'S' && p[1] >= '0' && p[1] <= '9') {
        sym->s_class = SDECL;
        sym_type_t *st = typeNew(T_STRUCT);
        st->t_align = 0;
        st->t_tag = sym;
        const char *tag = strcache_printf("S%u", sym->s_serial);
        sym->s_basename = tag;
        sym->s_callname = tag;
        st->t_name = tag;
        sym->s_type = st;
    } else if (sym->s_class != EDECL && sym->s_class != SDECL && sym->s_class != TYPEDEF) {
        // The alert does not stop the parse; the symbol's type is used anyway, which is type_void
        // for a record just created.
        alert(714);
    }
    sym_type_t *t = sym->s_type;
    if (t && (t == type_longlong || t == type_ulonglong)) {
        // With long long switched off, the type falls back to long of the same signedness and the
        // alert comes once. Otherwise its use is recorded in longLongLevel.
        if (!(longLongLevel & LONGLONG_ENABLED)) {
            alert_once(1516);
            t = t == type_longlong ? type_long : type_ulong;
        } else {
            longLongLevel |= LONGLONG_USED;
        }
    }
    // For *Cc the layers are pointer, then const. Going backwards puts const on c first and the
    // pointer on top, giving a pointer to const c.
    for (size_t i = layers.size(); i-- > 0;) {
        if (layers[i].kind == T_QUAL)
            t = typeAddQuals(t, layers[i].bits);
        else
            t = typeDerive(t, layers[i].kind);
    }
    return t;
}

uint64_t typeQuals(const sym_type_t *t)
{
    return isQual(t) ? t->t_quals : 0;
}

sym_type_t *typeSub(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    if (tt && (tt->t_item == T_PTR || tt->t_item == T_FTN || tt->t_item == T_ARRAY))
        return tt->t_sub;
    // Kinds with nothing below them end here, so this must not be called just to find out whether
    // a type is derived.
    alert_fatal(1095);
}

uint32_t typeArithClass(sym_type_t *t)
{
    sym_type_t *tt = unqualChecked(t, 1096);
    if (!tt)
        return 0;
    if (tt->t_item == T_BASIC || tt->t_item == T_ENUM)
        return tt->t_arith;
    // Pointers count as unsigned here, although typeIsIntegral refuses them.
    if (tt->t_item == T_PTR)
        return ARITH_UNSIGNED;
    return 0;
}

bool typeIsIntegral(sym_type_t *t)
{
    sym_type_t *tt = unqualChecked(t, 1096);
    if (!tt || (tt->t_item != T_BASIC && tt->t_item != T_ENUM))
        return false;
    // Only the low byte of t_arith holds the class, so the rest is masked off before comparing.
    uint32_t c = tt->t_arith & 0xff;
    return c == ARITH_SIGNED || c == ARITH_UNSIGNED || c == ARITH_BIT;
}

bool isBitType(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(tt != NULL);
    // Size 0 is what separates a bit from the bool type, since both have the class ARITH_BIT.
    return tt && tt->t_item == T_BASIC && (tt->t_arith & 0xff) == ARITH_BIT && tt->t_size == 0;
}

bool isBoolType(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(tt != NULL);
    return tt && tt->t_item == T_BASIC && (tt->t_arith & 0xff) == ARITH_BIT && tt->t_size != 0;
}

// The product is kept in 64 bits and capped, so a huge array never wraps
// round to a small (or empty) object.
// Arrays and functions, and the types typeSize answers inline.
uint32_t typeSizeOfDerived(sym_type_t *t)
{
    constexpr uint64_t CAP = TYPE_SIZE_MAX + 1;
    uint64_t mult = 1;
    t = typeUnqual(t);
    while (t) {
        switch (t->t_item) {
        case T_PTR:
        case T_BASIC:
        case T_STRUCT:
        case T_ENUM:
            mult *= t->t_size;
            return static_cast<uint32_t>(mult > TYPE_SIZE_MAX ? TYPE_SIZE_MAX : mult);
        case T_FTN:
            // A function counts with the size of what it returns.
            t = t->t_sub;
            break;
        case T_ARRAY:
            // Three rows of four 2-byte elements give 3 * 4 * 2 = 24. A zero dimension makes the
            // whole size 0, as for an array whose length is not known yet.
            mult *= t->t_dim;
            // Capping after each dimension keeps the product from growing step by step until it
            // wraps, and the cap lies one above the maximum so the final test still sees it as too
            // large.
            if (mult > CAP)
                mult = CAP;
            t = t->t_sub;
            break;
        default:
            return 0;
        }
        if (isQual(t)) {
            t = t->t_sub;
            if (isQual(t)) {
                alert(1104);
                return 0;
            }
        }
    }
    return 0;
}

uint32_t typeAlign(sym_type_t *t)
{
    DB_ASSERT(t != NULL);
    return t ? t->t_align : 0;
}

// The result has no qualifier layer, and neither has that of typeFtnArrayBase. typePtrArrayBase
// and typePtrBase return the bottom with its qualifiers.
sym_type_t *typeArrayBase(sym_type_t *t)
{
    t = typeUnqual(t);
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    return t;
}

bool isPtrArrayType(sym_type_t *t)
{
    sym_type_t *tt = typeArrayBase(t);
    return tt && tt->t_item == T_PTR;
}

sym_type_t *typeFtnArrayBase(sym_type_t *t)
{
    t = typeUnqual(t);
    while (t && (t->t_item == T_FTN || t->t_item == T_ARRAY))
        t = typeUnqual(t->t_sub);
    return t;
}

// Looks through a qualifier only to test the kind, so for a pointer to const char the result is
// still const char.
sym_type_t *typePtrArrayBase(sym_type_t *t)
{
    while (typeUnqual(t) && (typeUnqual(t)->t_item == T_PTR || typeUnqual(t)->t_item == T_ARRAY))
        t = typeUnqual(t)->t_sub;
    return t;
}

sym_type_t *typePtrBase(sym_type_t *t)
{
    while (typeUnqual(t) && typeUnqual(t)->t_item == T_PTR)
        t = typeUnqual(t)->t_sub;
    return t;
}

// A function counts only when a pointer leads straight to it. Functions and arrays on the way are
// passed through, so a function returning a pointer to a function gives the latter; structure
// members are not searched.
sym_type_t *typeFtnOfPtr(sym_type_t *t)
{
    t = typeUnqual(t);
    while (t) {
        if (t->t_item == T_PTR) {
            sym_type_t *target = typeUnqual(t->t_sub);
            if (target && target->t_item == T_FTN)
                return target;
            t = target;
        } else if (t->t_item == T_FTN || t->t_item == T_ARRAY) {
            t = typeUnqual(t->t_sub);
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

bool typeHasFtnPtr(sym_type_t *t)
{
    if (!t)
        return false;
    if (t->t_flags & TF_FTNPTR)
        return true;
    if (t->t_flags & TF_NOFTNPTR)
        return false;
    bool has = typeFtnOfPtr(t) != nullptr;
    // The answer is kept in the record, with neither flag set meaning not asked yet. Changing what
    // lies below the type later would leave an outdated answer.
    t->t_flags |= has ? TF_FTNPTR : TF_NOFTNPTR;
    return has;
}

bool typeSamePointeeQual(sym_type_t *a, sym_type_t *b)
{
    DB_ASSERT(a && b && a->t_item == T_PTR && b->t_item == T_PTR);
    if (!a || !b || a->t_item != T_PTR || b->t_item != T_PTR)
        return false;
    sym_type_t *ta = a->t_sub, *tb = b->t_sub;
    // Steps through bare array layers only, so a qualifier above an array stops the walk and is
    // compared.
    while (ta && ta->t_item == T_ARRAY)
        ta = ta->t_sub;
    while (tb && tb->t_item == T_ARRAY)
        tb = tb->t_sub;
    if (!ta || !tb)
        return false;
    uint32_t ia = ta->t_item;
    // Qualifiers are compared here, not types: a pointer to int and a pointer to a structure agree
    // if neither target is qualified.
    if ((ia == T_PTR || ia == T_BASIC || ia == T_STRUCT || ia == T_ENUM) && !isQual(tb))
        return true;
    if (ia == T_FTN && tb->t_item == T_FTN)
        return true;
    return isQual(ta) && isQual(tb) && ta->t_quals == tb->t_quals;
}

uint32_t typeMaxAlignForSize(uint32_t n)
{
    uint32_t best = 0;
    for (const sym_basictype_t &b : sym_basictypes)
        if (b.size == n && b.align > best)
            best = b.align;
    return best;
}

uint32_t typeSizeForValue(uint32_t v)
{
    return v <= 255 ? 1 : v <= 65535 ? 2 : 4;
}

sym_type_t *typeFindBasic(uint32_t size, uint32_t arith)
{
    // The first matching row wins, so i is chosen before s, which has the same size and class. The
    // order of the table therefore matters.
    for (uint32_t i = 0; i < SYM_NBASIC; i++)
        if (sym_basictypes[i].size == size && sym_basictypes[i].arith == arith)
            return sym_basicrecords[i];
    if (db_get_flags() & QVDEBUG_TRACE)
        TRACEF("No exact type match: size %d, arith %d", size, arith);
    return nullptr;
}

namespace {
uint32_t commonClass(sym_type_t *t)
{
    uint32_t c = typeArithClass(t) & 0xff;
    // A bit operand takes part in the conversion as an unsigned value.
    return c == ARITH_BIT ? ARITH_UNSIGNED : c;
}
} // namespace

sym_type_t *typeCommonIntegral(sym_type_t *t1, sym_type_t *t2)
{
    DB_ASSERT(typeIsIntegral(t1));
    DB_ASSERT(typeIsIntegral(t2));
    uint32_t s1 = typeSize(t1), s2 = typeSize(t2);
    uint32_t c1 = commonClass(t1), c2 = commonClass(t2);
    uint32_t size, cls;
    if (s1 == s2) {
        size = s2;
        cls = c2;
        // Neither operand can hold the other's range, so the result is signed and twice as wide:
        // signed and unsigned 2-byte operands give a signed 4-byte type.
        if ((c1 == ARITH_SIGNED) != (c2 == ARITH_SIGNED)) {
            size *= 2;
            cls = ARITH_SIGNED;
        }
    } else if (s2 > s1) {
        size = s2;
        cls = c2;
        // A wider unsigned type cannot hold negative values of the narrower one: signed 1-byte
        // with unsigned 2-byte gives signed 4-byte. A wider signed type already holds a narrower
        // unsigned one and stays as it is.
        if (c1 == ARITH_SIGNED && cls != ARITH_SIGNED) {
            size *= 2;
            cls = ARITH_SIGNED;
        }
    } else {
        size = s1;
        cls = c1;
        if (c2 == ARITH_SIGNED && cls != ARITH_SIGNED) {
            size *= 2;
            cls = ARITH_SIGNED;
        }
    }
    // Two bit operands have size 0, which would otherwise lead to the bit type as their common
    // type.
    if (size == 0)
        size = 1;
    uint32_t limit = longLongEnabled() ? 8 : 4;
    // Signed and unsigned 4-byte operands would need 8 bytes; without long long they stay at 4 and
    // the result is signed.
    if (size > limit)
        size = limit;
    // Two 3-byte operands of mixed sign give 6 bytes, which no basic type
    // has: the next larger one holds the value.
    for (uint32_t n = size; n <= limit; n++)
        if (sym_type_t *t = typeFindBasic(n, cls))
            return t;
    return typeFindBasic(size, cls);
}

namespace {
vec_t *membList(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(tt && (tt->t_item == T_STRUCT || tt->t_item == T_ENUM));
    if (!tt || (tt->t_item != T_STRUCT && tt->t_item != T_ENUM))
        return nullptr;
    return tt->t_list;
}
} // namespace

sym_symbol_t *typeFirstMemb(sym_type_t *t)
{
    vec_t *l = membList(t);
    if (!l)
        return nullptr;
    // The position of the walk is kept in the member list itself. A second walk over the same
    // type, or over one sharing its list, disturbs the first.
    vec_iterBegin(l);
    return typeNextMemb(t);
}

sym_symbol_t *typeNextMemb(sym_type_t *t)
{
    vec_t *l = membList(t);
    if (!l)
        return nullptr;
    if (vec_iterEnd(l, vec_iterHasNext(l)))
        return static_cast<sym_symbol_t *>(vec_iterNext(l));
    return nullptr;
}

int typeMembDone(sym_type_t *t, int more)
{
    vec_t *l = membList(t);
    return l ? vec_iterEnd(l, more) : 0;
}

sym_symbol_t *typeMembAt(sym_type_t *t, uint32_t i)
{
    vec_t *l = membList(t);
    // Uses an index and leaves the walk position alone, so it can be called inside a walk. An
    // index past the end gives null.
    return l && i < vec_size(l) ? static_cast<sym_symbol_t *>(vec_elementAt(l, i)) : nullptr;
}

uint32_t typeMembCount(sym_type_t *t)
{
    // Null is answered here because membList asserts on it.
    if (!t)
        return 0;
    vec_t *l = membList(t);
    return l ? vec_size(l) : 0;
}

bool typeSameStruct(sym_type_t *a, sym_type_t *b)
{
    sym_type_t *ta = typeUnqual(a), *tb = typeUnqual(b);
    // Structures are the same when they share one member list; equal members in separate lists do
    // not count.
    return ta && tb && ta->t_item == T_STRUCT && (tb->t_item == T_STRUCT || tb->t_item == T_ENUM) &&
           ta->t_list == tb->t_list;
}

void typeSetPtrSize(sym_type_t *t, uint32_t n)
{
    // Before the graph is completed the call has no effect and raises no alert.
    if (!pointGraphCompleted)
        return;
    sym_type_t *p = typeBottom(t, true);
    if (!p || p->t_item != T_PTR) {
        alert(1104);
        return;
    }
    // Written into the shared record, so other types built on this pointer change too;
    // typeForPoint avoids that by rebuilding first.
    p->t_size = n;
}

void typeSetPtrKind(sym_type_t *t, uint32_t k)
{
    // Arrays are not looked through here, so an array of pointers raises the alert, whereas
    // typeSetPtrSize accepts it.
    sym_type_t *p = typeBottom(t, false);
    if (!p || p->t_item != T_PTR) {
        alert(1104);
        return;
    }
    p->t_ptrkind = k;
}

uint32_t typePtrKind(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(tt);
    DB_ASSERT(tt && tt->t_item == T_PTR);
    return tt ? tt->t_ptrkind : 0;
}

sym_type_t *typeForPoint(sym_type_t *t, sym_point_t *point)
{
    if (!pointGraphCompleted || !point)
        return t;
    sym_type_t *p = typeBottom(t, true);
    // TF_FTNPTR is inherited: it also marks a pointer to a function pointer
    // (or to a structure holding one), which the graph sizes like any other.
    if (!p || p->t_item != T_PTR)
        return t;
    sym_type_t *target = typeUnqual(p->t_sub);
    // A pointer straight to a function keeps its size, whatever the graph says about the point.
    if (target && target->t_item == T_FTN)
        return t;
    uint32_t size = pointSize(point);
    if (typeSize(p) == size)
        return t;
    // Other symbols may share the pointer record, so the new size goes into a rebuilt chain. The
    // caller must use the returned type; the one passed in keeps its size.
    sym_type_t *r = typeRebuild(t);
    sym_type_t *rp = typeBottom(r, true);
    if (rp && rp->t_item == T_PTR)
        rp->t_size = size;
    return r;
}

uint64_t typeQualBit(char letter)
{
    if (letter == '0')
        return 0;
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++)
        if (q->letter == letter && q->bit)
            return q->bit;
    return 0;
}

// symAlloc gives new symbols type_void, so the types must be set up again before symbols are made
// after a reset.
void sym_types_reset()
{
    type_void = type_int = type_char = type_uchar = nullptr;
    type_long = type_ulong = type_longlong = type_ulonglong = nullptr;
    type_double = type_float = type_bit = type_x = type_ux = type_constchar = nullptr;
    for (sym_type_t *&r : sym_basicrecords)
        r = nullptr;
}
