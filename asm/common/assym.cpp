// The symbol table. The chain order is part of the output: the object
// writer, the listing and the assembly text walk the table bucket by
// bucket, so a new record always goes to the head of its chain.
#include "assym.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "alert.h"
#include "stringcache.h"

namespace {

// A name and the value to define for it, held by sym_note_inlined until sym_define_inlined makes
// the symbols.
struct inlined_t {
    const char *name;
    uint32_t number;
};

// The state behind the functions below. Chains, psect lists and callers hold plain pointers into
// the arena, so a record's address must stay good until sym_reset; a deque that only grows at its
// end ensures that. Records made by sym_lookup raise live; labels, copies and predefined symbols
// do not.
struct symtab_t {
    std::vector<as_symbol_t *> chains; // SYM_BUCKETS heads once created
    std::deque<as_symbol_t> arena;     // records stay where they are
    std::vector<as_symbol_t *> free_records;
    std::vector<std::vector<const char *> *> psect_vectors;
    std::vector<as_fninfo_t *> fninfos;
    uint32_t live = 0;
    uint16_t longest = 0;
    uint16_t psect_counter = 0;
    uint32_t anon_counter = 0;
    uint32_t seq = 0;
    std::vector<as_symbol_t *> psect_order;
    std::vector<as_symbol_t *> sorted;
    std::vector<inlined_t> inlined;
    std::vector<as_dabs_t> dabs;
    FILE *xref = nullptr;
} st;

// Takes a freed record first and grows the arena only when none is left. Either way the caller
// gets a cleared record that is in no chain.
as_symbol_t *new_record()
{
    as_symbol_t *s;
    if (!st.free_records.empty()) {
        s = st.free_records.back();
        st.free_records.pop_back();
        *s = as_symbol_t{};
    } else {
        s = &st.arena.emplace_back();
    }
    return s;
}

void ensure_table()
{
    if (st.chains.empty())
        st.chains.assign(SYM_BUCKETS, nullptr);
}

// The value of a name not yet defined is a reference to the symbol itself, so an expression that
// uses it can be resolved later.
void self_reference(as_symbol_t *s)
{
    s->s_value = as_value_t{};
    s->s_value.v_rtype = OBJ_CMPLX_NAME;
    s->s_value.v_sym = s;
}

void note_name(size_t n)
{
    // The length is compared at full width and then capped: 70000 is kept as 65535, where a plain
    // cast would keep 4464.
    if (n > st.longest)
        st.longest = static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

} // namespace

// Each byte doubles the sum before it, so "ab" gives 97 * 2 + 98 = 292. The sum wraps at 32 bits,
// so bytes more than 32 places from the end no longer count. Another formula would change the
// output order.
uint32_t sym_hash(const char *name, size_t n)
{
    uint32_t h = 0;
    for (size_t i = 0; i < n; i++)
        h = h * 2 + static_cast<unsigned char>(name[i]);
    return h % SYM_BUCKETS;
}

void sym_set_xref(FILE *xref)
{
    st.xref = xref;
}

FILE *sym_xref()
{
    return st.xref;
}

void sym_init()
{
    ensure_table();
    // The file and line are set before the first lookup because each new record copies them.
    as_model.cur_file = strcache_dup("(command line)");
    as_model.cur_line = 0;
    as_symbol_t *one = sym_lookup("__ORVANE__", 0);
    // The lookup left a reference to itself and the undefined flag; both must go before the symbol
    // counts as the constant 1.
    one->s_value = as_value_t{};
    one->s_value.v_offs = 1;
    one->s_flags = (one->s_flags & ~AS_SYM_UNDEF) | AS_SYM_SET;
    as_symbol_t *abs = sym_lookup("__absolute__", AS_SYM_PSECT);
    if (!abs) {
        alert(781);
        return;
    }
    abs->s_value = as_value_t{};
    abs->s_flags |= AS_SYM_GLOBAL | AS_SYM_OVRLD | AS_SYM_ABS;
    as_model.current_psect = abs;
}

as_symbol_t *sym_lookup(const char *name, size_t n, uint64_t flags)
{
    ensure_table();
    const uint64_t space = flags & AS_SYM_NAMESPACE;
    // Written for every ordinary lookup, whether it finds or creates the name, so each call counts
    // as a reference. sym_find is the way to look without leaving a line.
    if (!space && st.xref)
        fprintf(st.xref, "%.*s %lld\n", static_cast<int>(n), name, static_cast<long long>(as_model.cur_line));
    const uint32_t h = sym_hash(name, n);
    // Chains grow long (the hash is kept for the order it gives the output),
    // so the names are compared here rather than through a library call.
    for (as_symbol_t *s = st.chains[h]; s; s = s->s_next) {
        const char *a = s->s_name;
        size_t i = 0;
        while (i < n && a[i] && a[i] == name[i])
            i++;
        // The test of a[n] keeps "foo" from matching a stored "foobar". The name space must match
        // too, since a psect and a symbol of the same name share a chain.
        if (i == n && a[n] == 0 && (s->s_flags & AS_SYM_NAMESPACE) == space)
            return s;
    }
    if (++st.live >= SYM_BUCKETS)
        alert(309);
    as_symbol_t *s = new_record();
    s->s_seq = ++st.seq;
    s->s_name = strcache_ndup(name, n);
    s->s_file = as_model.cur_file;
    s->s_line = as_model.cur_line;
    note_name(n);
    s->s_next = st.chains[h];
    st.chains[h] = s;
    if (!space) {
        self_reference(s);
        s->s_flags = AS_SYM_UNDEF;
    } else {
        s->s_flags = space;
        if (space == AS_SYM_PSECT) {
            // Psects are numbered from 0 in order of creation. The comment vector is also kept in
            // psect_vectors, which owns it: sym_free leaves it alone and sym_reset deletes it.
            s->s_psect.p_number = st.psect_counter++;
            s->s_psect.p_list = as_new_psectlist(s);
            s->s_psect.p_comments = new std::vector<const char *>;
            st.psect_vectors.push_back(s->s_psect.p_comments);
        }
    }
    return s;
}

as_symbol_t *sym_lookup(const char *name, uint64_t flags)
{
    return sym_lookup(name, strlen(name), flags);
}

as_symbol_t *sym_find(const char *name)
{
    if (st.chains.empty())
        return nullptr;
    for (as_symbol_t *s = st.chains[sym_hash(name, strlen(name))]; s; s = s->s_next)
        if (!(s->s_flags & AS_SYM_NAMESPACE) && strcmp(s->s_name, name) == 0)
            return s;
    return nullptr;
}

// The label goes into no chain, so a lookup of its text, such as "L1", does not find it; the
// returned pointer is the only way to it.
as_symbol_t *sym_new_label()
{
    as_symbol_t *s = new_record();
    const uint32_t n = ++st.anon_counter;
    s->s_name = strcache_printf("L%u", n);
    s->s_anon = static_cast<uint16_t>(n);
    s->s_seq = ++st.seq;
    s->s_file = as_model.cur_file;
    s->s_line = as_model.cur_line;
    self_reference(s);
    return s;
}

// A name already in the table wins: its record comes back unchanged and the value is ignored.
as_symbol_t *sym_define_predefined(const char *name, int64_t value)
{
    if (as_symbol_t *old = sym_find(name))
        return old;
    ensure_table();
    as_symbol_t *s = new_record();
    const size_t n = strlen(name);
    s->s_name = strcache_dup(name);
    s->s_seq = ++st.seq;
    s->s_file = as_model.cur_file;
    s->s_line = as_model.cur_line;
    s->s_value.v_offs = value;
    s->s_flags = AS_SYM_GLOBAL | AS_SYM_SET;
    s->s_uses = 1;
    note_name(n);
    const uint32_t h = sym_hash(name, n);
    s->s_next = st.chains[h];
    st.chains[h] = s;
    return s;
}

// Only unlinks; the record stays usable and can go back through sym_insert. The chain is found
// from the name, so the name must not change while the record is linked.
void sym_remove(as_symbol_t *sym)
{
    if (!sym || st.chains.empty())
        return;
    as_symbol_t **link = &st.chains[sym_hash(sym->s_name, strlen(sym->s_name))];
    while (*link && *link != sym)
        link = &(*link)->s_next;
    if (*link)
        *link = sym->s_next;
    sym->s_next = nullptr;
}

// Makes no check for duplicates. A record put at the head hides an older one of the same name and
// name space from later searches.
void sym_insert(as_symbol_t *sym)
{
    ensure_table();
    const uint32_t h = sym_hash(sym->s_name, strlen(sym->s_name));
    sym->s_next = st.chains[h];
    st.chains[h] = sym;
}

as_symbol_t *sym_copy(const as_symbol_t *sym)
{
    as_symbol_t *s = new_record();
    *s = *sym;
    // The copy is in no chain until sym_insert, so it must not keep the link of the original.
    s->s_next = nullptr;
    return s;
}

// The record must be out of its chain first: it is cleared here and handed out again by the next
// new_record, which would corrupt a chain that still held it.
void sym_free(as_symbol_t *sym)
{
    if (!sym)
        return;
    if (st.live)
        st.live--;
    *sym = as_symbol_t{};
    st.free_records.push_back(sym);
}

const std::vector<as_symbol_t *> &sym_sort_all()
{
    st.sorted.clear();
    for (as_symbol_t *&head : st.chains) {
        for (as_symbol_t *s = head; s; s = s->s_next)
            st.sorted.push_back(s);
        head = nullptr;
    }
    // Records without a name sort last. The sort is stable, so equal names, such as a psect and a
    // symbol, keep their chain order, newest first.
    std::stable_sort(st.sorted.begin(), st.sorted.end(), [](const as_symbol_t *a, const as_symbol_t *b) {
        const bool ea = !a->s_name || !*a->s_name, eb = !b->s_name || !*b->s_name;
        if (ea || eb)
            return !ea && eb;
        return strcmp(a->s_name, b->s_name) < 0;
    });
    return st.sorted;
}

void sym_order_psects()
{
    st.psect_order.clear();
    // Members met in the current walk: a chain that runs into a loop not
    // through its start would otherwise be walked for ever.
    std::vector<const as_symbol_t *> walk;
    for (as_psectlist_t *pl : as_model.psects) {
        as_symbol_t *start = pl->pl_psect;
        // A psect that already has a depth was reached from another one or numbered by an earlier
        // call, so no walk starts from it.
        if (start->s_psect.p_withdepth == 0) {
            walk.clear();
            uint32_t depth = 1;
            for (as_symbol_t *p = start; p; p = p->s_psect.p_with, depth++) {
                // The depth grows on every lap, so the depth test below would never end a loop.
                if (std::find(walk.begin(), walk.end(), p) != walk.end()) {
                    alert(783);
                    break;
                }
                // Keeps the longest distance. If B with C gave B 1 and C 2, a later A with B
                // raises them to 2 and 3; a D with C then stops at C, since 3 >= 2.
                if (p != start && p->s_psect.p_withdepth >= depth)
                    break;
                p->s_psect.p_withdepth = depth;
                walk.push_back(p);
            }
        }
        st.psect_order.push_back(start);
    }
    // Deepest first, so a psect comes after those it is placed with: A with B with C gives C, B,
    // A. Equal depths put the newer psect first.
    std::stable_sort(st.psect_order.begin(), st.psect_order.end(), [](const as_symbol_t *a, const as_symbol_t *b) {
        if (a->s_psect.p_withdepth != b->s_psect.p_withdepth)
            return a->s_psect.p_withdepth > b->s_psect.p_withdepth;
        return a->s_seq > b->s_seq;
    });
}

const std::vector<as_symbol_t *> &sym_psect_order()
{
    return st.psect_order;
}

void sym_note_inlined(const as_symbol_t *function, const as_symbol_t *psect, uint32_t value)
{
    const char *name = strcache_printf("_inlined$%s", function->s_name);
    uint32_t number = value;
    // A value of 1 becomes 3 when the psect is marked keep; other values pass unchanged.
    if (value == 1)
        number = psect && psect->s_psect.p_keep ? 3 : 1;
    for (inlined_t &i : st.inlined)
        if (i.name == name) {
            i.number = number;
            return;
        }
    st.inlined.push_back({name, number});
}

void sym_define_inlined()
{
    for (const inlined_t &i : st.inlined)
        sym_define_predefined(i.name, i.number);
}

// Records the reservation and, when there is a symbol, defines it as a global at that address,
// replacing any value it had.
void dabs_add(uint8_t space, uint32_t address, uint32_t size, as_symbol_t *sym)
{
    st.dabs.push_back({space, address, size, sym ? sym->s_name : strcache_dup("")});
    if (sym) {
        sym->s_value = as_value_t{};
        sym->s_value.v_offs = address;
        sym->s_flags = (sym->s_flags & ~AS_SYM_UNDEF) | AS_SYM_GLOBAL | AS_SYM_DABS;
        sym->s_uses++;
    }
}

const std::vector<as_dabs_t> &dabs_list()
{
    return st.dabs;
}

uint32_t sym_last_seq()
{
    return st.seq;
}

uint32_t sym_live_count()
{
    return st.live;
}

uint16_t sym_longest_name()
{
    return st.longest;
}

as_symbol_t *sym_chain(uint32_t bucket)
{
    return bucket < st.chains.size() ? st.chains[bucket] : nullptr;
}

void sym_reset()
{
    for (auto *v : st.psect_vectors)
        delete v;
    for (auto *f : st.fninfos)
        delete f;
    // The chain heads are kept: a run of tests or fuzz inputs need not
    // allocate them again.
    std::vector<as_symbol_t *> chains = std::move(st.chains);
    // The arena is about to free the records, so every head must be cleared or it would point at
    // freed memory.
    std::fill(chains.begin(), chains.end(), nullptr);
    st = symtab_t{};
    st.chains = std::move(chains);
    as_model_reset();
}
