// The TMF model: tables, record checks and queries.
#include "tmf.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "hash.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "tmf_internal.h"

// Shared state of the model. tmf_init and tmf_term set the first two together; the open file in
// tmf_file decides whether an error report carries a location.
bool tmf_initialised = false;
tmf_model_t *tmf_model = nullptr;
tmf_file_state_t tmf_file = {};

namespace {

// Stands for an absent name. It is a literal and not from the string cache, so test for it by
// text, as tmf_add_dabs does.
constexpr const char *NONE = "-";

bool empty(const char *s)
{
    return !s || !*s;
}

// The result belongs to the string cache or is the literal, so records never free their names.
const char *intern_or_none(const char *s)
{
    return empty(s) ? NONE : strcache_dup(s);
}

// The adders and queries check this first; outside tmf_init and tmf_term they give null or an
// empty vector.
bool ready()
{
    return tmf_initialised && tmf_model;
}

// A shallow copy: its name pointers are still the caller's until the adder replaces them with
// cached strings.
template <typename T> T *record_copy(const T *rec)
{
    T *r = static_cast<T *>(alloc_zeroed(sizeof(T)));
    *r = *rec;
    return r;
}

int free_value(void *, const void *, void *value)
{
    free(value);
    return 0;
}

// Frees the values before the table. The keys are cached strings and are not freed here.
void free_table(skiplist_t *t)
{
    if (!t)
        return;
    skiplist_forEach(t, nullptr, free_value);
    skiplist_free(t);
}

// A value of the psects table is itself a table, holding the psects of one object file.
int free_psect_table(void *, const void *, void *value)
{
    free_table(static_cast<skiplist_t *>(value));
    return 0;
}

// For vectors that own their elements. Vectors returned by the tmf_get_ queries, apart from
// function ranges, hold the model's own records and must not come here.
void free_vector_of_records(vec_t *v)
{
    for (uint32_t i = 0; i < vec_size(v); i++)
        free(vec_elementAt(v, i));
    vec_free(v);
}

// The ranges belong to the record, so a plain free of the value would leak them.
int free_unused(void *, const void *, void *value)
{
    auto *u = static_cast<tmf_unused_t *>(value);
    free_vector_of_records(u->ranges);
    free(u);
    return 0;
}

int free_linetab(void *, const void *, void *value)
{
    auto *t = static_cast<tmf_linetab_t *>(value);
    free_vector_of_records(t->lines);
    free(t);
    return 0;
}

int free_note(void *, const void *, void *value)
{
    auto *n = static_cast<tmf_note_t *>(value);
    free(n->tmfnp_data);
    free(n);
    return 0;
}

// Null is accepted, as on the first tmf_init. Tables whose records own further storage need their
// own visitor; the others go through free_table.
void model_free(tmf_model_t *m)
{
    if (!m)
        return;
    skiplist_forEach(m->psects, nullptr, free_psect_table);
    skiplist_free(m->psects);
    skiplist_forEach(m->unused, nullptr, free_unused);
    skiplist_free(m->unused);
    skiplist_forEach(m->lines, nullptr, free_linetab);
    skiplist_free(m->lines);
    free_table(m->symbols);
    free_vector_of_records(m->splits);
    free_table(m->dabs);
    free_vector_of_records(m->nameless_dabs);
    free_table(m->segments);
    skiplist_forEach(m->notes, nullptr, free_note);
    skiplist_free(m->notes);
    free(m);
}

// Clearing the lowest set bit must leave nothing: 8 & 7 is 0, but 12 & 11 is 8. Zero is ruled out
// separately because it would pass that test.
bool is_power_of_2(uint32_t v)
{
    return v && !(v & (v - 1));
}

// Called with pointers to the vector's slots. Orders by address, then file, line and psect, so
// lines at one address have a fixed order.
int line_cmp(const void *a, const void *b)
{
    const auto *x = *static_cast<tmf_line_t *const *>(a);
    const auto *y = *static_cast<tmf_line_t *const *>(b);
    if (x->tmfln_addr != y->tmfln_addr)
        return x->tmfln_addr < y->tmfln_addr ? -1 : 1;
    if (int c = strcmp(x->tmfln_file, y->tmfln_file))
        return c;
    if (x->tmfln_line != y->tmfln_line)
        return x->tmfln_line < y->tmfln_line ? -1 : 1;
    return strcmp(x->tmfln_psect, y->tmfln_psect);
}

// Sorting waits until the lines are asked for. tmf_add_line clears the flag, so an unchanged table
// is sorted only once.
void sort_linetab(tmf_linetab_t *t)
{
    if (!t->sorted) {
        vec_sort(t->lines, line_cmp);
        t->sorted = true;
    }
}

// The argument is evaluated before ready() is tested, so callers must check tmf_model before
// reaching into it. The caller frees the vector but not the records in it.
vec_t *values_or_empty(skiplist_t *t)
{
    return ready() ? skiplist_values(t) : vec_new();
}

// Links the waiting splits: a child (with whatever chain it heads) goes
// directly after its parent. A child already inside a chain, or one whose
// chain holds the parent, would tie the chain into a loop; such a split
// stays unlinked.
void link_splits()
{
    // A split gives two psect names but no object file, so every object's table is tried, and the
    // first that holds both and can be linked takes it.
    vec_t *objs = skiplist_values(tmf_model->psects);
    for (uint32_t o = 0; o < vec_size(objs); o++) {
        auto *psects = static_cast<skiplist_t *>(vec_elementAt(objs, o));
        for (uint32_t i = 0; i < vec_size(tmf_model->splits); i++) {
            auto *s = static_cast<tmf_split_t *>(vec_elementAt(tmf_model->splits, i));
            if (s->linked)
                continue;
            auto *parent = static_cast<tmf_psect_t *>(skiplist_lookup(psects, s->parent));
            auto *child = static_cast<tmf_psect_t *>(skiplist_lookup(psects, s->child));
            if (!parent || !child)
                continue;
            // Walks to the end of the child's chain, looking for the parent on the way. With A->B
            // linked, a split of A from B finds B in A's chain and is refused, as is a psect split
            // from itself.
            tmf_psect_t *tail = child;
            bool loops = child->prev != nullptr;
            for (; !loops && tail; tail = tail->next) {
                if (tail == parent)
                    loops = true;
                if (!tail->next)
                    break;
            }
            if (loops) {
                db_printf("TMF: split of %s from %s left unlinked", s->child, s->parent);
                // Its linked flag stays false, so the split can still be tried in the following
                // objects and in a later pass.
                continue;
            }
            // The tail must take over the parent's old successor before parent->next is
            // overwritten. With P->X and a child chain C->D, the result is P->C->D->X.
            tail->next = parent->next;
            if (parent->next)
                parent->next->prev = tail;
            parent->next = child;
            child->prev = parent;
            s->linked = true;
        }
    }
    vec_free(objs);
    // The next tmf_add_split sets this again and so brings on another pass.
    tmf_model->splits_waiting = false;
}

// Appends {lo, hi} unless the range would be empty.
void add_range(vec_t *v, uint64_t lo, uint64_t hi)
{
    // The bounds come in 64 bits, so an end past the 32-bit range is noticed and dropped instead
    // of wrapping to a small address.
    if (lo > hi || hi > UINT32_MAX)
        return;
    auto *r = static_cast<tmf_range_t *>(alloc_zeroed(sizeof(tmf_range_t)));
    r->lo = static_cast<uint32_t>(lo);
    r->hi = static_cast<uint32_t>(hi);
    vec_add(v, r);
}

// Inclusive, so link 0x100 with length 0x20 gives 0x11F. A zero length gives an end below the
// start, or at link 0 a huge value; add_range drops both.
uint64_t last_address(const tmf_psect_t *p)
{
    return static_cast<uint64_t>(p->link) + p->length - 1;
}

} // namespace

void tmf_error(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    // The text lives in the string cache, so nothing is freed after the alert.
    const char *text = strcache_vprintf(format, ap);
    va_end(ap);
    // Without an open TMF file the report has no location of its own.
    if (tmf_file.fp)
        alert(1437, text);
    else
        alert_noloc(1437, text);
}

// Keys are hashed and compared as text, so lookups may use strings that are not from the cache.
skiplist_t *tmf_table_new()
{
    return skiplist_new(hash_strhash, hash_strcmp, nullptr, __FILE__, __LINE__);
}

// May be called again: the old model is freed first, and every record pointer obtained from it
// becomes invalid.
void tmf_init()
{
    model_free(tmf_model);
    tmf_model = static_cast<tmf_model_t *>(alloc_zeroed(sizeof(tmf_model_t)));
    tmf_model->psects = tmf_table_new();
    tmf_model->unused = tmf_table_new();
    tmf_model->lines = tmf_table_new();
    tmf_model->symbols = tmf_table_new();
    tmf_model->splits = vec_new();
    tmf_model->dabs = tmf_table_new();
    tmf_model->nameless_dabs = vec_new();
    tmf_model->segments = tmf_table_new();
    tmf_model->notes = tmf_table_new();
    tmf_initialised = true;
    // Until a file is opened, tmf_error reports without a location.
    tmf_file.fp = nullptr;
}

void tmf_term()
{
    model_free(tmf_model);
    tmf_model = nullptr;
    tmf_initialised = false;
}

// ---- adding records ----

tmf_psect_t *tmf_add_psect(const tmf_psect_t *rec)
{
    if (!ready() || !rec)
        return nullptr;
    // Both names are checked before giving up, so one call can report both.
    bool refused = false;
    if (empty(rec->name)) {
        tmf_error("psect name is NULL or an empty string");
        refused = true;
    }
    if (empty(rec->obj)) {
        tmf_error("psect object file name is NULL or an empty string");
        refused = true;
    }
    if (refused)
        return nullptr;
    // Psects are kept in two levels, object file and then name, so the same name may occur in
    // several objects but only once in each.
    auto *psects = static_cast<skiplist_t *>(skiplist_lookup(tmf_model->psects, rec->obj));
    if (psects && skiplist_haskey(psects, rec->name)) {
        tmf_error("psect (%s) from object file \"%s\" already defined", rec->name, rec->obj);
        return nullptr;
    }
    // From here on a problem is reported but the psect is still entered. A null class is accepted
    // silently and an empty one is reported; both are stored as "-".
    if (rec->cls && !*rec->cls)
        tmf_error("psect's class name is an empty string");
    if (!rec->length)
        tmf_error("psect with a zero length");
    if (!rec->delta)
        tmf_error("psect with a zero delta");
    if (!is_power_of_2(rec->reloc))
        tmf_error("psect reloc is not a power of 2");
    tmf_psect_t *p = record_copy(rec);
    p->obj = strcache_dup(rec->obj);
    p->name = strcache_dup(rec->name);
    p->cls = intern_or_none(rec->cls);
    // Links copied from the caller are dropped, as only link_splits builds chains.
    p->next = p->prev = nullptr;
    // The first psect of an object file creates its table.
    if (!psects) {
        psects = tmf_table_new();
        skiplist_insert(tmf_model->psects, const_cast<char *>(p->obj), psects, __FILE__, __LINE__);
    }
    skiplist_insert(psects, const_cast<char *>(p->name), p, __FILE__, __LINE__);
    return p;
}

tmf_unused_t *tmf_add_unused(const char *cls, uint32_t delta, uint32_t lo, uint32_t hi)
{
    if (!ready())
        return nullptr;
    if (empty(cls)) {
        tmf_error("unused memory in a class with a NULL name or empty string");
        return nullptr;
    }
    // A reversed range or a zero delta is reported and still stored, so readers of these ranges
    // must expect both.
    if (lo > hi)
        tmf_error("unused memory low address (0x%lX) is > high address (0x%lX)", static_cast<unsigned long>(lo),
                  static_cast<unsigned long>(hi));
    if (!delta)
        tmf_error("unused memory range with a delta of 0");
    auto *u = static_cast<tmf_unused_t *>(skiplist_lookup(tmf_model->unused, cls));
    if (!u) {
        u = static_cast<tmf_unused_t *>(alloc_zeroed(sizeof(tmf_unused_t)));
        u->cls = strcache_dup(cls);
        // The delta of a class is taken from its first range; later calls add only their
        // addresses.
        u->delta = delta;
        u->ranges = vec_new();
        skiplist_insert(tmf_model->unused, const_cast<char *>(u->cls), u, __FILE__, __LINE__);
    }
    auto *r = static_cast<tmf_range_t *>(alloc_zeroed(sizeof(tmf_range_t)));
    r->lo = lo;
    r->hi = hi;
    vec_add(u->ranges, r);
    return u;
}

tmf_line_t *tmf_add_line(const tmf_line_t *rec)
{
    if (!ready() || !rec)
        return nullptr;
    // Only the first missing item is named. It goes to the trace, not to tmf_error, and the line
    // is dropped.
    const char *why = empty(rec->tmfln_obj)     ? "no object file defined for the line"
                      : empty(rec->tmfln_file)  ? "no source file defined for the line"
                      : empty(rec->tmfln_psect) ? "no psect defined for the line"
                      : empty(rec->tmfln_class) ? "no class defined for the line"
                      : !rec->tmfln_line        ? "zero line number"
                                                : nullptr;
    if (why) {
        db_printf("TMF: %s", why);
        return nullptr;
    }
    tmf_line_t *l = record_copy(rec);
    // Lines come in runs that share their names.
    const char **last = tmf_model->last_line_names;
    // Keeps the last cached string for each of the four names. While a name repeats, one
    // comparison replaces the search of the string cache, and the reference updates the slot when
    // it changes.
    auto dup = [](const char *s, const char *&before) {
        if (!before || strcmp(s, before) != 0)
            before = strcache_dup(s);
        return before;
    };
    l->tmfln_obj = dup(rec->tmfln_obj, last[0]);
    l->tmfln_file = dup(rec->tmfln_file, last[1]);
    l->tmfln_psect = dup(rec->tmfln_psect, last[2]);
    l->tmfln_class = dup(rec->tmfln_class, last[3]);
    // The table of the previous line is tried first, so a run of lines from one object needs no
    // lookup.
    tmf_linetab_t *t = tmf_model->last_lines;
    if (!t || t->obj != l->tmfln_obj) // cached names: the same name is the same pointer
        t = static_cast<tmf_linetab_t *>(skiplist_lookup(tmf_model->lines, l->tmfln_obj));
    if (!t) {
        t = static_cast<tmf_linetab_t *>(alloc_zeroed(sizeof(tmf_linetab_t)));
        t->obj = l->tmfln_obj;
        t->lines = vec_new();
        skiplist_insert(tmf_model->lines, const_cast<char *>(t->obj), t, __FILE__, __LINE__);
    }
    vec_add(t->lines, l);
    // The new line goes to the end whatever its address, so the next query must sort again.
    t->sorted = false;
    tmf_model->last_lines = t;
    return l;
}

tmf_symbol_t *tmf_add_symbol(const tmf_symbol_t *rec)
{
    if (!ready() || !rec)
        return nullptr;
    if (empty(rec->label)) {
        tmf_error("symbol name is NULL or an empty string");
        return nullptr;
    }
    // Labels are unique over all object files; the first definition stays.
    if (skiplist_haskey(tmf_model->symbols, rec->label)) {
        tmf_error("symbol with the same name (%s) already in the table", rec->label);
        return nullptr;
    }
    // An empty string is reported for these three names but the symbol is kept, with "-" in its
    // place; null gives "-" without a report.
    if (rec->cls && !*rec->cls)
        tmf_error("symbol's (%s) linker class is an empty string", rec->label);
    if (rec->psect && !*rec->psect)
        tmf_error("symbol's (%s) psect is an empty string", rec->label);
    if (rec->file && !*rec->file)
        tmf_error("symbol's (%s) object file name is an empty string", rec->label);
    tmf_symbol_t *s = record_copy(rec);
    s->label = strcache_dup(rec->label);
    s->cls = intern_or_none(rec->cls);
    s->psect = intern_or_none(rec->psect);
    s->file = intern_or_none(rec->file);
    skiplist_insert(tmf_model->symbols, const_cast<char *>(s->label), s, __FILE__, __LINE__);
    return s;
}

tmf_split_t *tmf_add_split(const char *parent, const char *child)
{
    if (!ready())
        return nullptr;
    bool refused = false;
    if (empty(parent)) {
        tmf_error("parent of a psect split is NULL or an empty string");
        refused = true;
    }
    if (empty(child)) {
        tmf_error("child of a psect split is NULL or an empty string");
        refused = true;
    }
    if (refused)
        return nullptr;
    // Only the names are stored, so the psects need not exist yet. Linking waits until
    // tmf_get_func_ranges needs the chain.
    auto *s = static_cast<tmf_split_t *>(alloc_zeroed(sizeof(tmf_split_t)));
    s->parent = strcache_dup(parent);
    s->child = strcache_dup(child);
    vec_add(tmf_model->splits, s);
    tmf_model->splits_waiting = true;
    return s;
}

tmf_dabs_t *tmf_add_dabs(const tmf_dabs_t *rec)
{
    if (!ready() || !rec)
        return nullptr;
    if (rec->name && !*rec->name)
        tmf_error("dabs label is an empty string");
    // Null, empty and "-" all mean nameless. Such records go into a vector with no check for
    // duplicates, since they have no key.
    if (empty(rec->name) || !strcmp(rec->name, NONE)) {
        tmf_dabs_t *d = record_copy(rec);
        d->name = NONE;
        vec_add(tmf_model->nameless_dabs, d);
        return d;
    }
    // A repeated name is dropped without a report, unlike a repeated symbol or segment.
    if (skiplist_haskey(tmf_model->dabs, rec->name))
        return nullptr;
    tmf_dabs_t *d = record_copy(rec);
    d->name = strcache_dup(rec->name);
    skiplist_insert(tmf_model->dabs, const_cast<char *>(d->name), d, __FILE__, __LINE__);
    return d;
}

tmf_segment_t *tmf_add_segment(const tmf_segment_t *rec)
{
    if (!ready() || !rec)
        return nullptr;
    if (empty(rec->name)) {
        tmf_error("segment name is NULL or an empty string");
        return nullptr;
    }
    // The first definition stays; the caller gets null for the second.
    if (skiplist_haskey(tmf_model->segments, rec->name)) {
        tmf_error("segment (%s) already defined", rec->name);
        return nullptr;
    }
    if (!rec->delta)
        tmf_error("segment (%s) has a zero delta", rec->name);
    tmf_segment_t *s = record_copy(rec);
    s->name = strcache_dup(rec->name);
    skiplist_insert(tmf_model->segments, const_cast<char *>(s->name), s, __FILE__, __LINE__);
    return s;
}

// Notes of one name are joined in the order they arrive. Null comes back for missing input or when
// the total would not fit.
tmf_note_t *tmf_append_note(const char *name, uint32_t length, const uint8_t *data)
{
    if (!ready() || empty(name) || !length || !data)
        return nullptr;
    auto *n = static_cast<tmf_note_t *>(skiplist_lookup(tmf_model->notes, name));
    if (!n) {
        n = static_cast<tmf_note_t *>(alloc_zeroed(sizeof(tmf_note_t)));
        n->name = strcache_dup(name);
        skiplist_insert(tmf_model->notes, const_cast<char *>(n->name), n, __FILE__, __LINE__);
    }
    // The total is held in 32 bits. With 0xFFFFFFF0 bytes present, at most 15 more fit, so 16 are
    // refused and the note stays as it was.
    if (length > UINT32_MAX - n->tmfnp_length)
        return nullptr;
    // The old bytes are freed only after both copies, so data may even point into the note itself.
    auto *bytes = static_cast<uint8_t *>(alloc_array(n->tmfnp_length + static_cast<size_t>(length), 1));
    if (n->tmfnp_length)
        memcpy(bytes, n->tmfnp_data, n->tmfnp_length);
    memcpy(bytes + n->tmfnp_length, data, length);
    free(n->tmfnp_data);
    n->tmfnp_data = bytes;
    n->tmfnp_length += length;
    return n;
}

// ---- queries ----

tmf_psect_t *tmf_find_psect(const char *name, const char *obj)
{
    // Both names are needed, as the object file selects the table to search.
    if (!ready() || !name || !obj)
        return nullptr;
    auto *psects = static_cast<skiplist_t *>(skiplist_lookup(tmf_model->psects, obj));
    return psects ? static_cast<tmf_psect_t *>(skiplist_lookup(psects, name)) : nullptr;
}

// Makes a lookup by key for each table with a single level. The record found still belongs to the
// model.
#define TMF_FINDER(fn, type, table)                                           \
    type *fn(const char *key)                                                 \
    {                                                                         \
        if (!ready() || !key)                                                 \
            return nullptr;                                                   \
        return static_cast<type *>(skiplist_lookup(tmf_model->table, key));   \
    }
TMF_FINDER(tmf_find_unused, tmf_unused_t, unused)
TMF_FINDER(tmf_find_symbol, tmf_symbol_t, symbols)
TMF_FINDER(tmf_find_dabs, tmf_dabs_t, dabs)
TMF_FINDER(tmf_find_segment, tmf_segment_t, segments)
TMF_FINDER(tmf_find_note, tmf_note_t, notes)
#undef TMF_FINDER

tmf_psect_t *tmf_find_sym_psect(const tmf_symbol_t *sym)
{
    if (!ready() || !sym || !sym->psect)
        return nullptr;
    // The symbol's psect name may occur in several object files, so each psect of that name is
    // tested against the symbol's address. The first that fits is taken.
    vec_t *objs = skiplist_values(tmf_model->psects);
    tmf_psect_t *found = nullptr;
    for (uint32_t i = 0; !found && i < vec_size(objs); i++) {
        auto *p = static_cast<tmf_psect_t *>(
            skiplist_lookup(static_cast<skiplist_t *>(vec_elementAt(objs, i)), sym->psect));
        // A psect of delta 0 was reported when it was entered; it holds nothing.
        if (!p || !p->delta)
            continue;
        // Dividing by delta turns the value into the units of link and length: value 0x200 with
        // delta 2 is unit 0x100. The upper bound is inclusive, so an end label just behind the
        // last unit, at 0x120 for link 0x100 and length 0x20, still belongs to the psect.
        uint64_t unit = sym->value / p->delta;
        if (p->link <= unit && unit <= static_cast<uint64_t>(p->link) + p->length)
            found = p;
    }
    vec_free(objs);
    return found;
}

// Gathers the psects of all objects into one vector, object by object. The caller frees the
// vector, not the psects.
vec_t *tmf_get_psects()
{
    vec_t *out = vec_new();
    if (!ready())
        return out;
    vec_t *objs = skiplist_values(tmf_model->psects);
    for (uint32_t i = 0; i < vec_size(objs); i++) {
        vec_t *ps = skiplist_values(static_cast<skiplist_t *>(vec_elementAt(objs, i)));
        vec_addAll(out, ps);
        vec_free(ps);
    }
    vec_free(objs);
    return out;
}

vec_t *tmf_get_unused()
{
    // The model is tested here because the table is read before values_or_empty makes its own
    // check.
    return values_or_empty(tmf_model ? tmf_model->unused : nullptr);
}

vec_t *tmf_get_line_objects()
{
    return ready() ? skiplist_keys(tmf_model->lines) : vec_new();
}

vec_t *tmf_get_lines(const char *obj)
{
    if (!ready() || !obj)
        return vec_new();
    auto *t = static_cast<tmf_linetab_t *>(skiplist_lookup(tmf_model->lines, obj));
    if (!t)
        return vec_new();
    // Sorts the stored table rather than the copy, so the order is kept for later calls.
    sort_linetab(t);
    return vec_copy(t->lines);
}

vec_t *tmf_get_symbols()
{
    return values_or_empty(tmf_model ? tmf_model->symbols : nullptr);
}

vec_t *tmf_get_splits()
{
    return ready() ? vec_copy(tmf_model->splits) : vec_new();
}

vec_t *tmf_get_dabs()
{
    if (!ready())
        return vec_new();
    // The nameless records come first, followed by the named ones.
    vec_t *out = vec_copy(tmf_model->nameless_dabs);
    vec_t *named = skiplist_values(tmf_model->dabs);
    vec_addAll(out, named);
    vec_free(named);
    return out;
}

vec_t *tmf_get_segments()
{
    return values_or_empty(tmf_model ? tmf_model->segments : nullptr);
}

vec_t *tmf_get_notes()
{
    return values_or_empty(tmf_model ? tmf_model->notes : nullptr);
}

void tmf_sort_lines()
{
    if (!ready())
        return;
    vec_t *tabs = skiplist_values(tmf_model->lines);
    for (uint32_t i = 0; i < vec_size(tabs); i++)
        sort_linetab(static_cast<tmf_linetab_t *>(vec_elementAt(tabs, i)));
    vec_free(tabs);
}

// Gives the address ranges a function occupies, both ends included, from its entry to the label
// that marks its end. A function split over several psects gets one range for each part. The
// caller releases the result with tmf_free_ranges.
vec_t *tmf_get_func_ranges(const char *label)
{
    vec_t *out = vec_new();
    tmf_symbol_t *entry = tmf_find_symbol(label);
    if (!entry)
        return out;
    tmf_psect_t *p = tmf_find_sym_psect(entry);
    if (!p) {
        // A known symbol that lies in no psect gives the single range 0 to 0, whereas an unknown
        // label gives none.
        add_range(out, 0, 0);
        return out;
    }
    // For "_main" this looks up "__end_of_main".
    tmf_symbol_t *end_sym = tmf_find_symbol(strcache_concat("__end_of", label));
    if (!end_sym)
        return out;
    tmf_psect_t *e = tmf_find_sym_psect(end_sym);
    // The division is sound because tmf_find_sym_psect passes over psects with a zero delta.
    uint32_t start = entry->value / p->delta;
    if (e == p) {
        // The end label is one past the last address: a start of 0x100 and an end of 0x110 give
        // 0x100 to 0x10F.
        uint32_t end = end_sym->value / e->delta;
        // An end label at or before the entry leaves the entry address alone.
        add_range(out, start, end > start ? end - 1 : start);
        return out;
    }
    // Only a function that ends in another psect needs the chains, so they are brought up to date
    // here.
    if (tmf_model->splits_waiting)
        link_splits();
    // Searches forward from the entry's psect only. A null end psect skips the loop and counts as
    // not found.
    bool on_chain = false;
    for (tmf_psect_t *c = p->next; e && c && !on_chain; c = c->next)
        on_chain = c == e;
    // The first part runs from the entry to the end of its psect, as the function continues
    // elsewhere.
    add_range(out, start, last_address(p));
    // Without an end psect on the entry's chain the rest is unknown.
    if (!on_chain)
        return out;
    // Psects between the first and the last belong to the function whole. The loop is sure to meet
    // e, because the search above found it on this chain.
    for (tmf_psect_t *c = p->next; c != e; c = c->next)
        add_range(out, c->link, last_address(c));
    // The last part starts at the psect's link. With the entry at 0x110 in a psect ending at
    // 0x11F, and the end label at 0x308 in one linked at 0x300, the ranges are 0x110 to 0x11F and
    // 0x300 to 0x307.
    uint32_t end = end_sym->value / e->delta;
    add_range(out, e->link, end > e->link ? end - 1 : e->link);
    return out;
}

// Frees the ranges along with the vector, so it must not be given the ranges of a tmf_unused_t,
// which belong to the model.
void tmf_free_ranges(vec_t *ranges)
{
    if (ranges)
        free_vector_of_records(ranges);
}

uint32_t tmf_ranges_size(const vec_t *ranges)
{
    // Summed in 64 bits and capped at the end, so many large ranges cannot wrap to a small size.
    uint64_t size = 0;
    for (uint32_t i = 0; i < vec_size(ranges); i++) {
        auto *r = static_cast<tmf_range_t *>(vec_elementAt(ranges, i));
        // Both ends count, so 0x110 to 0x11F adds 16. Reversed ranges add nothing.
        if (r->hi >= r->lo)
            size += static_cast<uint64_t>(r->hi) - r->lo + 1;
    }
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Sums the parts of a split function; an unknown label gives 0.
uint32_t tmf_get_func_size(const char *label)
{
    vec_t *ranges = tmf_get_func_ranges(label);
    uint32_t size = tmf_ranges_size(ranges);
    tmf_free_ranges(ranges);
    return size;
}
