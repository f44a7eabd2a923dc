// Metadata attribute tables: general, printf and scanf attributes, and the
// typed accessors of the named general attributes.
#include <cstdlib>

#include "alloc.h"
#include "metadata.h"
#include "metadata_internal.h"
#include "stringcache.h"

// Stores named 64-bit values in the three hash tables of a handle and gives typed access to some
// of the general ones. The public functions are thin wrappers around a few file-local helpers,
// with a which_t choosing the table, and macros produce the groups that differ only in name.
// Reading an absent name gives 0, so the has functions are what separates absent from zero;
// md_getStbisypw applies a default of 1 instead. The two arrays pair the names of printf and scanf
// features with their bits, each array with its count.
const md_flag_t md_printf_flags[] = {
    {"FP_AFMT", 0x80000000},     {"FP_ALTERN", 0x20},       {"FP_BYTE", 0x2000000},    {"FP_CHAR", 0x80000},
    {"FP_COUNT", 0x200},         {"FP_EFMT", 0x800},        {"FP_EIGHT", 0x100},       {"FP_FFMT", 0x2000},
    {"FP_FILL", 0x4},            {"FP_GFMT", 0x1000},       {"FP_HEXLOWCASE", 0x400000}, {"FP_HEXUPCASE", 0x200000},
    {"FP_INTMAX", 0x10000000},   {"FP_LEFT", 0x8},          {"FP_LONG", 0x10},         {"FP_LONGLONG", 0x8000000},
    {"FP_MANSIGN", 0x2},         {"FP_PERCPERC", 0x100000}, {"FP_POINTER", 0x4000},    {"FP_PRECISION", 0x10000},
    {"FP_PTRDIFF", 0x20000000},  {"FP_RETV", 0x1000000},    {"FP_SHORT", 0x4000000},   {"FP_SIZE", 0x40000000},
    {"FP_SPCSIGN", 0x1},         {"FP_STAR", 0x20000},      {"FP_STRING", 0x40000},    {"FP_TEN", 0x80},
    {"FP_UNSIGN", 0x400},        {"FP_UPCASE", 0x40},       {"FP_USED", 0x800000},     {"FP_WIDTH", 0x8000},
};
// The 32 entries take up the 32 bits of a mask, one each, so a further flag would not fit in
// uint32_t. The count is computed here because users of the header see the array without its bound
// and cannot apply sizeof to it.
const uint32_t md_printf_flag_count = sizeof md_printf_flags / sizeof md_printf_flags[0];

// Sorted by name like the printf table, but some bits mean something else here: 0x1 is FS_CHARSEQ
// against FP_SPCSIGN, and 0x20 is FS_INTEGER against FP_ALTERN. A mask therefore has to be read
// with the table it belongs to.
const md_flag_t md_scanf_flags[] = {
    {"FS_AFMT", 0x80000000},   {"FS_BYTE", 0x2000000},   {"FS_CHAR", 0x80000},     {"FS_CHARSEQ", 0x1},
    {"FS_COUNT", 0x200},       {"FS_EFMT", 0x800},       {"FS_EIGHT", 0x100},      {"FS_FFMT", 0x2000},
    {"FS_GFMT", 0x1000},       {"FS_HEX", 0x400000},     {"FS_INTEGER", 0x20},     {"FS_INTMAX", 0x10000000},
    {"FS_LONG", 0x10},         {"FS_LONGLONG", 0x8000000}, {"FS_PERCPERC", 0x100000}, {"FS_POINTER", 0x4000},
    {"FS_PTRDIFF", 0x20000000}, {"FS_RETV", 0x1000000},  {"FS_SHORT", 0x4000000},  {"FS_SIZE", 0x40000000},
    {"FS_STAR", 0x20000},      {"FS_STRING", 0x40000},   {"FS_TEN", 0x80},         {"FS_UNSIGN", 0x400},
    {"FS_UPLONG", 0x2},        {"FS_USED", 0x800000},    {"FS_WIDTH", 0x8000},
};
const uint32_t md_scanf_flag_count = sizeof md_scanf_flags / sizeof md_scanf_flags[0];

namespace {

// These strings are the keys in the general table. If one is changed, its accessors no longer find
// values stored under the old text.
const char STKOPT[] = "stkopt";
const char STKGUIDEOPT[] = "stkguideopt";
const char OPTIMLEVEL[] = "optimlevel";
const char DEBUGGER_HWSTK[] = "debugger_hwstk";
const char HWSTK_SIZE[] = "hwstk_size";

enum which_t { GENERAL, PRINTF, SCANF };

// A const handle still yields a table that can be modified, because the const covers the pointer
// in the handle and not what it points to.
hash_t *table_of(const md_metadata_t *m, which_t w)
{
    return w == GENERAL ? m->genattrs.table : w == PRINTF ? m->prfattrs.table : m->scfattrs.table;
}

int set_attr(md_metadata_t *m, which_t w, const char *name, uint64_t value)
{
    if (!m)
        return 0;
    if (!name)
        return md_fail(m, MD_ERR_NULL);
    // Tested before the table is touched, so a rejected name adds no entry.
    if (!*name)
        return md_fail(m, MD_ERR_EMPTY);
    hash_t *t = table_of(m, w);
    // A name that is already present keeps its cell and has the value replaced, so the count does
    // not grow.
    auto *cell = static_cast<uint64_t *>(hash_lookup(t, name));
    if (!cell) {
        cell = static_cast<uint64_t *>(alloc_zeroed(sizeof(uint64_t)));
        // The key must live as long as the handle, whatever the caller passed.
        hash_insert(t, strcache_dup(name), cell);
    }
    *cell = value;
    return 1;
}

bool has_attr(md_metadata_t *m, which_t w, const char *name)
{
    if (!m)
        return false;
    // A null name records an error besides answering false, so even a query can change the error
    // state of the handle.
    if (!name)
        return md_fail(m, MD_ERR_NULL);
    return hash_haskey(table_of(m, w), name);
}

uint64_t get_attr(md_metadata_t *m, which_t w, const char *name)
{
    if (!m)
        return 0;
    if (!name)
        return md_fail(m, MD_ERR_NULL);
    auto *cell = static_cast<uint64_t *>(hash_lookup(table_of(m, w), name));
    return cell ? *cell : 0;
}

uint32_t count_attrs(const md_metadata_t *m, which_t w)
{
    return m ? hash_count(table_of(m, w)) : 0;
}

vec_t *attr_names(md_metadata_t *m, which_t w)
{
    if (!m)
        return nullptr;
    vec_t *v = hash_keys(table_of(m, w));
    // The code lets the caller tell this case from a missing handle, which also gives null but has
    // nowhere to keep a code.
    if (!v)
        md_fail(m, MD_ERR_NOMEM);
    return v;
}

uint32_t get_u32(md_metadata_t *m, const char *name)
{
    // The table holds 64 bits and the upper half is dropped here: 0x100000005 stored through
    // md_setAttribute reads back as 5.
    return static_cast<uint32_t>(get_attr(m, GENERAL, name));
}

} // namespace

// The generic accessors of one table.
#define MD_TABLE_ACCESSORS(Infix, which)                                              \
    int md_set##Infix##Attribute(md_metadata_t *m, const char *name, uint64_t value) \
    {                                                                                 \
        return set_attr(m, which, name, value);                                       \
    }                                                                                 \
    bool md_has##Infix##Attribute(md_metadata_t *m, const char *name)                \
    {                                                                                 \
        return has_attr(m, which, name);                                              \
    }                                                                                 \
    uint64_t md_get##Infix##Attribute(md_metadata_t *m, const char *name)            \
    {                                                                                 \
        return get_attr(m, which, name);                                              \
    }                                                                                 \
    uint32_t md_count##Infix##Attributes(const md_metadata_t *m)                     \
    {                                                                                 \
        return count_attrs(m, which);                                                 \
    }
// The empty first argument puts nothing between the fixed parts of the names, so this use defines
// md_setAttribute, md_hasAttribute, md_getAttribute and md_countAttributes. The next one yields
// md_setPrintfAttribute and its siblings.
MD_TABLE_ACCESSORS(, GENERAL)
MD_TABLE_ACCESSORS(Printf, PRINTF)
MD_TABLE_ACCESSORS(Scanf, SCANF)
#undef MD_TABLE_ACCESSORS

vec_t *md_getPrintfAttributeNames(md_metadata_t *m)
{
    return attr_names(m, PRINTF);
}

vec_t *md_getScanfAttributeNames(md_metadata_t *m)
{
    return attr_names(m, SCANF);
}

int md_setStkopt(md_metadata_t *m, md_stkopt_t value)
{
    return set_attr(m, GENERAL, STKOPT, value);
}

md_stkopt_t md_getStkopt(md_metadata_t *m)
{
    // A number outside the enum is passed on as it is, so a switch over the result needs a default
    // case.
    return static_cast<md_stkopt_t>(get_u32(m, STKOPT));
}

bool md_hasStkopt(md_metadata_t *m)
{
    return has_attr(m, GENERAL, STKOPT);
}

int md_setOptimlevel(md_metadata_t *m, char level)
{
    // The step through signed char makes the stored value the same whether plain char is signed or
    // not: 's' is stored as 0x73, and a char with the bits 0xFF as 64 one bits.
    return set_attr(m, GENERAL, OPTIMLEVEL, static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(level))));
}

char md_getOptimlevel(md_metadata_t *m)
{
    // The mask undoes the sign extension of the setter: 64 one bits become 0xFF again, the bits of
    // the char that was set.
    return static_cast<char>(get_attr(m, GENERAL, OPTIMLEVEL) & 0xFF);
}

bool md_hasOptimlevel(md_metadata_t *m)
{
    return has_attr(m, GENERAL, OPTIMLEVEL);
}

// The named general attributes of 32-bit values.
#define MD_U32_ATTRIBUTE(Name, key)                         \
    int md_set##Name(md_metadata_t *m, uint32_t value)      \
    {                                                       \
        return set_attr(m, GENERAL, key, value);            \
    }                                                       \
    uint32_t md_get##Name(md_metadata_t *m)                 \
    {                                                       \
        return get_u32(m, key);                             \
    }                                                       \
    bool md_has##Name(md_metadata_t *m)                     \
    {                                                       \
        return has_attr(m, GENERAL, key);                   \
    }
// Each use defines a set, a get and a has function for one key, here md_setStkguideopt,
// md_getStkguideopt and md_hasStkguideopt. The setter takes 32 bits, so what it stores passes
// unchanged through the 32-bit getter.
MD_U32_ATTRIBUTE(Stkguideopt, STKGUIDEOPT)
MD_U32_ATTRIBUTE(DebuggerHwstk, DEBUGGER_HWSTK)
MD_U32_ATTRIBUTE(HwstkSize, HWSTK_SIZE)
#undef MD_U32_ATTRIBUTE

// The stack-report selection; 1 when the file does not say.
uint32_t md_getStbisypw(md_metadata_t *m)
{
    // Presence is tested first because get_attr gives 0 for an absent name, which would look like
    // a stored 0. A null handle also ends up with 1.
    return has_attr(m, GENERAL, "stbisypw") ? static_cast<uint32_t>(get_attr(m, GENERAL, "stbisypw")) : 1;
}
