// Type descriptors, their equality and hash, and the type table.
#include "type.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "qvdebug.h"
#include "sdb.h"

// Builds, compares, hashes and tabulates C types held as one contiguous array of levels.
// type_add_level appends outward, so type_outermost is the last element and type_inner steps back
// one element at a time until index 0. type_equal and type_hash walk inward from the outermost
// level, and types that compare equal must hash equal, because type_table_lookup picks a bucket by
// hash and then compares. Struct comparisons share two file-level visited lists, so only one
// comparison can run at a time. Tables borrow their keys: a type's level array has to stay in
// place while a table refers to it.
type_t *type_new()
{
    type_t *tp = static_cast<type_t *>(alloc_zeroed(sizeof(type_t)));
    tp->ty_alloc = 3;
    tp->ty_levels = static_cast<type_level_t *>(alloc_array(3, sizeof(type_level_t)));
    memset(tp->ty_levels, 0, 3 * sizeof(type_level_t));
    return tp;
}

void type_free(type_t *tp)
{
    if (!tp)
        return;
    free(tp->ty_levels);
    free(tp);
}

// Copies the array at its full capacity, so both types can grow and be freed independently. The
// text and tag pointers inside the levels remain shared.
type_t *type_copy(const type_t *tp)
{
    if (!tp)
        return nullptr;
    type_t *c = static_cast<type_t *>(alloc_zeroed(sizeof(type_t)));
    c->ty_cnt = tp->ty_cnt;
    c->ty_alloc = tp->ty_alloc;
    c->ty_levels = static_cast<type_level_t *>(alloc_array(tp->ty_alloc, sizeof(type_level_t)));
    memcpy(c->ty_levels, tp->ty_levels, tp->ty_alloc * sizeof(type_level_t));
    return c;
}

// A full array moves to a block three levels larger, 3 to 6 and then 9. Level pointers returned
// earlier, and table keys into the old block, dangle after that move.
type_level_t *type_add_level(type_t *tp, uint32_t kind, const char *text)
{
    if (tp->ty_cnt == tp->ty_alloc) {
        uint32_t n = tp->ty_alloc + 3;
        type_level_t *l = static_cast<type_level_t *>(alloc_array(n, sizeof(type_level_t)));
        memset(l, 0, n * sizeof(type_level_t));
        memcpy(l, tp->ty_levels, tp->ty_cnt * sizeof(type_level_t));
        free(tp->ty_levels);
        tp->ty_levels = l;
        tp->ty_alloc = n;
    }
    type_level_t *lp = &tp->ty_levels[tp->ty_cnt];
    *lp = type_level_t();
    lp->tl_kind = kind;
    lp->tl_text = text;
    // The index is the count before the increment, so the first level gets 0, which is where
    // type_inner stops.
    lp->tl_index = tp->ty_cnt++;
    return lp;
}

type_level_t *type_outermost(const type_t *tp)
{
    DB_ASSERT(tp != NULL);
    if (!tp)
        return nullptr;
    DB_ASSERT(tp->ty_cnt != 0);
    return tp->ty_cnt ? &tp->ty_levels[tp->ty_cnt - 1] : nullptr;
}

// Works only on a level inside its type's array, since the inner level is found as the neighbour
// just before it.
const type_level_t *type_inner(const type_level_t *lp)
{
    return lp && lp->tl_index ? lp - 1 : nullptr;
}

// Looks at the outermost level only, and one matching bit is enough; a qualifier behind a pointer
// does not count.
bool type_has_qualifier(const type_t *tp, uint32_t bits)
{
    if (!tp || !tp->ty_cnt)
        return false;
    const type_level_t *o = &tp->ty_levels[tp->ty_cnt - 1];
    return o->tl_kind == TY_QUAL && (o->tl_value & bits);
}

bool type_is_bit(const type_level_t *lp)
{
    return lp && lp->tl_kind == TY_BASIC && lp->tl_encoding == TY_BIT && lp->tl_size == 0;
}

bool type_is_sized_bit(const type_level_t *lp)
{
    return lp && lp->tl_kind == TY_BASIC && lp->tl_encoding == TY_BIT && lp->tl_size != 0;
}

namespace {

// Struct tags entered on each side of the comparison now running.
std::vector<const sdb_t *> visited_left, visited_right;
int equal_depth;

bool seen(const std::vector<const sdb_t *> &list, const sdb_t *tag)
{
    for (const sdb_t *s : list)
        if (s == tag)
            return true;
    return false;
}

bool same_name(const char *a, const char *b)
{
    return (!a && !b) || (a && b && strcmp(a, b) == 0);
}

bool equal_levels(const type_level_t *a, const type_level_t *b);

// Identical entries match at once, and a null matches only a null. Both entries go onto the
// visited lists before their members are walked, so that a member leading back to one of them is
// noticed.
bool struct_equal(const sdb_t *x, const sdb_t *y)
{
    if (x == y)
        return true;
    if (!x || !y)
        return false;
    const sdb_struct_t &l = x->sdb_struct, &r = y->sdb_struct;
    if (l.st_size != r.st_size || l.st_count != r.st_count || !same_name(l.st_tag, r.st_tag))
        return false;
    visited_left.push_back(x);
    visited_right.push_back(y);
    for (uint32_t i = 0; i < l.st_count; i++) {
        const sdb_member_t &ma = l.st_members[i], &mb = r.st_members[i];
        if (!same_name(ma.mb_name, mb.mb_name) || ma.mb_size != mb.mb_size || ma.mb_offset != mb.mb_offset ||
            ma.mb_bitwidth != mb.mb_bitwidth || ma.mb_bitoffset != mb.mb_bitoffset)
            return false;
        if (!ma.mb_type || !mb.mb_type || !ma.mb_type->ty_cnt || !mb.mb_type->ty_cnt) {
            if (ma.mb_type != mb.mb_type)
                return false;
            continue;
        }
        // Element 0 is the innermost level, so this finds a struct beneath any pointers or arrays.
        const type_level_t *ia = &ma.mb_type->ty_levels[0], *ib = &mb.mb_type->ty_levels[0];
        if (ia->tl_kind == TY_STRUCT && ib->tl_kind == TY_STRUCT && ia->tl_tag == ib->tl_tag)
            continue;
        // Entering a visited struct again could recurse without end, as with a list node pointing
        // to its own kind. The comparison answers unequal instead, so two separate definitions of
        // such a node do not match.
        if ((ia->tl_kind == TY_STRUCT && seen(visited_left, ia->tl_tag)) ||
            (ib->tl_kind == TY_STRUCT && seen(visited_right, ib->tl_tag)))
            return false;
        if (!equal_levels(type_outermost(ma.mb_type), type_outermost(mb.mb_type)))
            return false;
    }
    return true;
}

// Walks both types inward in step. Basic, enum and struct levels decide the result at once; the
// other kinds go on, and types of different depth fail when the kinds differ or one side runs out.
bool equal_levels(const type_level_t *a, const type_level_t *b)
{
    if (a == b)
        return true;
    while (a && b) {
        if (a->tl_kind != b->tl_kind)
            return false;
        switch (a->tl_kind) {
        case TY_BASIC:
            return a->tl_encoding == b->tl_encoding && a->tl_size == b->tl_size;
        case TY_FUNC:
            // The tag holds the parameters; the return type is the next level inward, so the loop
            // continues.
            if (!struct_equal(a->tl_tag, b->tl_tag))
                return false;
            break;
        case TY_POINTER:
            break;
        case TY_QUAL:
        case TY_ARRAY:
            if (a->tl_value != b->tl_value)
                return false;
            break;
        case TY_ENUM:
            return a->tl_tag == b->tl_tag;
        case TY_STRUCT:
            return a->tl_tag == b->tl_tag || struct_equal(a->tl_tag, b->tl_tag);
        default:
            alert(624);
            return false;
        }
        a = type_inner(a);
        b = type_inner(b);
    }
    return !a && !b;
}

} // namespace

bool type_equal(const type_level_t *a, const type_level_t *b)
{
    if (equal_depth == 0) {
        visited_left.clear();
        visited_right.clear();
    }
    equal_depth++;
    bool r = equal_levels(a, b);
    equal_depth--;
    return r;
}

// Gives 0 for equal and 1 for different, which is no ordering and cannot drive a sort.
int type_table_compare(const type_level_t *a, const type_level_t *b)
{
    visited_left.clear();
    visited_right.clear();
    return type_equal(a, b) ? 0 : 1;
}

// Sums the levels inward. Struct tags and parameter entries stay out, since equal types may have
// different ones and would land in different buckets. A pointer to a signed 2-byte basic gives 3 *
// 256 + 1 + 2 = 771, bucket 771 % 123 = 33.
uint32_t type_hash(const type_level_t *lp)
{
    uint32_t s = 0;
    for (; lp; lp = type_inner(lp)) {
        switch (lp->tl_kind) {
        case TY_POINTER:
        case TY_FUNC:
        case TY_ARRAY:
            s += lp->tl_kind * 256;
            break;
        case TY_QUAL:
            s += lp->tl_value + 0x700;
            break;
        case TY_ENUM:
        case TY_STRUCT:
            return lp->tl_kind * 256 + s;
        case TY_BASIC:
            return s + lp->tl_encoding + lp->tl_size;
        default:
            alert(623);
            return s;
        }
    }
    return s;
}

struct type_table_t {
    static constexpr uint32_t BUCKETS = 123;
    // Each number has its own heap cell, so a pointer from type_table_lookup stays good when the
    // vector grows.
    std::vector<std::pair<const type_level_t *, uint32_t *>> buckets[BUCKETS];
};

type_table_t *type_table_new()
{
    return new type_table_t();
}

// A type equal to one already present is ignored, so the first number stands.
void type_table_add(type_table_t *table, const type_level_t *outermost, uint32_t number)
{
    if (type_table_lookup(table, outermost))
        return;
    uint32_t *n = static_cast<uint32_t *>(alloc_zeroed(sizeof(uint32_t)));
    *n = number;
    table->buckets[type_hash(outermost) % type_table_t::BUCKETS].push_back({outermost, n});
}

uint32_t *type_table_lookup(type_table_t *table, const type_level_t *outermost)
{
    for (auto &[key, n] : table->buckets[type_hash(outermost) % type_table_t::BUCKETS])
        if (type_table_compare(key, outermost) == 0)
            return n;
    return nullptr;
}

// Keys are shared and keep their bucket; the numbers get new cells, so a change through one table
// does not reach the other.
type_table_t *type_table_copy(const type_table_t *table)
{
    type_table_t *c = new type_table_t();
    for (uint32_t b = 0; b < type_table_t::BUCKETS; b++)
        for (auto &[key, n] : table->buckets[b]) {
            uint32_t *m = static_cast<uint32_t *>(alloc_zeroed(sizeof(uint32_t)));
            *m = *n;
            c->buckets[b].push_back({key, m});
        }
    return c;
}

// Frees the number cells but not the types, and leaves the table empty and usable.
void type_table_clear(type_table_t *table)
{
    for (auto &bucket : table->buckets) {
        for (auto &entry : bucket)
            free(entry.second);
        bucket.clear();
    }
}

void type_table_free(type_table_t *table)
{
    if (!table)
        return;
    type_table_clear(table);
    delete table;
}

// Null and empty strings give 0, and long ones wrap at 32 bits. "ab" gives 2 * 97 + 98 = 292. The
// cast keeps characters above 127 from being added as negative values.
uint32_t sdb_define_hash(const char *s)
{
    uint32_t h = 0;
    for (; s && *s; s++)
        h = 2 * h + uint32_t(static_cast<unsigned char>(*s));
    return h;
}
