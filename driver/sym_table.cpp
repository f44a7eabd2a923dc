/*
 * Loads a symbol file into memory and answers questions about its symbols, psects, segments and
 * functions. symt_read cuts the file into lines and hands each to the parser of the current
 * section; symbol lines also build psect records from the __L, __H and __B names and function
 * records from the __end_of names. Links from symbols to psects, the iteration order and the
 * function sizes are worked out after the last line, because they need the whole table. Everything
 * lives in st, and pointers to symbols and names hold until symt_clear. Clear or initialise before
 * reading another file, as symt_read adds to what is there.
 */
#include "sym_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "hash.h"
#include "vector.h"

namespace {

// The symbols live in a deque, so that the pointers handed out stay valid;
// an open-addressed index over their names, with each name's hash kept,
// finds them without a second hash of the name.
struct symt_state_t {
    std::deque<symt_symbol_t> symbols;
    // Runs parallel to symbols: entry i belongs to symbol i, so both must grow together.
    std::vector<uint32_t> hashes; // hash_strhash of each symbol's name
    std::vector<uint32_t> slots;  // symbol index + 1; 0 is empty
    bool ready = false;
    // The records are allocated in update_psects and deleted in symt_clear; psectList and the
    // symbols' links only point to them.
    hash_t *psects = nullptr; // name -> symt_psect_t
    std::vector<symt_segment_t> segments;
    std::vector<symt_function_t> functions;
    uint32_t total = 0;
    // Points into the symbols' own strings, in iteration order.
    std::vector<const char *> names;
    std::vector<symt_psect_t *> psectList;
    size_t position = 0;
    int iterState = 0;
    symt_filter_t filter = nullptr;
    std::string psectFilter;
    bool byPsect = false;
};
symt_state_t st;
const uint32_t name_buckets = 2777;

int free_psect(void *, const void *, void *value)
{
    delete static_cast<symt_psect_t *>(value);
    return 0;
}

// Returns the slot that holds the name, or the empty one where it belongs. The mask needs a
// power-of-two table that is not empty, and the probe ends only because process_line keeps at
// least half of the slots free.
uint32_t find_slot(const char *name, size_t len, uint32_t h)
{
    const uint32_t mask = static_cast<uint32_t>(st.slots.size()) - 1;
    for (uint32_t i = h & mask;; i = (i + 1) & mask) {
        const uint32_t at = st.slots[i];
        if (!at)
            return i;
        const symt_symbol_t &s = st.symbols[at - 1];
        if (st.hashes[at - 1] == h && s.name.size() == len && memcmp(s.name.data(), name, len) == 0)
            return i;
    }
}

// Starts at 1024 slots and doubles, so the size stays a power of two. Entries are placed again by
// their kept hashes; names need no comparison because duplicates never get in.
void grow_index()
{
    std::vector<uint32_t> old;
    old.swap(st.slots);
    st.slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const uint32_t mask = static_cast<uint32_t>(st.slots.size()) - 1;
    for (uint32_t at : old)
        if (at) {
            uint32_t i = st.hashes[at - 1] & mask;
            while (st.slots[i])
                i = (i + 1) & mask;
            st.slots[i] = at;
        }
}

symt_symbol_t *lookup(const char *name)
{
    // Before the first symbol there are no slots, and find_slot cannot work on an empty table.
    if (st.slots.empty() || !name)
        return nullptr;
    const uint32_t at = st.slots[find_slot(name, strlen(name), hash_strhash(name))];
    return at ? &st.symbols[at - 1] : nullptr;
}

// The blank-separated tokens of a line, each ended in place by a NUL.
size_t tokens(char *line, char *end, char **out, size_t most)
{
    size_t n = 0;
    for (char *p = line; p < end;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
            p++;
        if (p >= end)
            break;
        // The NUL may land on end itself, so that position must be writable. Tokens beyond most
        // are terminated but not returned.
        char *q = p;
        while (q < end && *q != ' ' && *q != '\t' && *q != '\r')
            q++;
        *q = '\0';
        if (n < most)
            out[n++] = p;
        p = q + 1;
    }
    return n;
}

// Tells the optional number in the third column from a psect name. One leading minus is allowed,
// but a minus alone is not a number.
bool is_hex_number(const char *t)
{
    if (*t == '-')
        t++;
    if (!*t)
        return false;
    for (; *t; t++)
        if (!isxdigit(static_cast<unsigned char>(*t)))
            return false;
    return true;
}

uint32_t hex(const char *t)
{
    return static_cast<uint32_t>(strtoul(t, nullptr, 16));
}

// Gathers the low, high and base symbols of one psect, named by the text after the three-character
// prefix. state is 0 with no bound, 1 with the low, 2 with the high and 3 with both, so the bounds
// may come in either order.
void update_psects(symt_symbol_t *sym)
{
    sym->extra = 0;
    const char *name = sym->name.c_str() + 3;
    auto *p = static_cast<symt_psect_t *>(hash_lookup(st.psects, name));
    if (!p) {
        p = new symt_psect_t;
        p->name = name;
        p->token = sym->psect;
        // The key is the record's own name string, which lives as long as the record.
        if (!hash_insert(st.psects, p->name.c_str(), p)) {
            alert_print_raw("Error (update_psects): couldn't add psect (%s)\n", name);
            delete p;
            return;
        }
    }
    const char kind = sym->name[2];
    if (kind == 'L') {
        if (p->state == 1) {
            alert_print_raw("Error (update_psects): found two low psect symbols for %s\n", name);
            return;
        }
        p->low = sym->value;
        p->decimal = sym->decimal;
        p->token = sym->psect;
        // With __H at 120 read first, size holds 120; __L at 100 then makes it 20 (all hex).
        if (p->state == 2)
            p->size -= p->low; // size held the high address
        p->state = p->state == 0 ? 1 : 3;
    } else if (kind == 'H') {
        if (p->state == 2 || p->state == 3) {
            alert_print_raw("Error (update_psects): found two high psect symbols for %s\n", name);
            return;
        }
        p->size = p->state == 1 ? sym->value - p->low : sym->value;
        p->state = p->state == 0 ? 2 : 3;
    } else {
        // The base address plays no part in state or size.
        p->base = sym->value;
    }
}

// Requiring more than three characters means that a psect name is left after the prefix.
bool bound_name(const std::string &n)
{
    return n.size() > 3 && n[0] == '_' && n[1] == '_' && (n[2] == 'L' || n[2] == 'H' || n[2] == 'B');
}

void process_line(char *line, char *end)
{
    char *t[5];
    const size_t count = tokens(line, end, t, 5);
    if (!count)
        return;
    const size_t len = strlen(t[0]);
    const uint32_t h = hash_strhash(t[0]);
    // Growing must come before find_slot, because it moves the slots and would make the found
    // position stale. It happens when the new symbol would fill more than half: with 1024 slots,
    // at the 513th symbol.
    if ((st.symbols.size() + 1) * 2 > st.slots.size())
        grow_index();
    const uint32_t slot = find_slot(t[0], len, h);
    // The first definition wins; a later one is reported and dropped.
    if (st.slots[slot]) {
        alert_print_raw("Error (process_line): symbol (%s) redefined in file\n", t[0]);
        return;
    }
    symt_symbol_t &sym = st.symbols.emplace_back();
    sym.name.assign(t[0], len);
    sym.value = count > 1 ? hex(t[1]) : 0;
    size_t next = 2;
    // The signed number is optional, and next marks where the remaining columns begin. "-10" is
    // stored as FFFFFFF0, its 32-bit two's complement.
    if (count > 2 && is_hex_number(t[2])) {
        const bool negative = t[2][0] == '-';
        const uint32_t v = hex(t[2] + (negative ? 1 : 0));
        sym.extra = negative ? 0u - v : v;
        next = 3;
    }
    if (count > next) {
        sym.psect = t[next];
        sym.hasPsect = true;
        next++;
    }
    if (count > next)
        sym.decimal = static_cast<uint32_t>(strtoul(t[next], nullptr, 10));
    st.hashes.push_back(h);
    // Stored as index plus one, since 0 means an empty slot; the size after the insertion is just
    // that.
    st.slots[slot] = static_cast<uint32_t>(st.symbols.size());
    const std::string &n = sym.name;
    if (bound_name(n))
        update_psects(&sym);
    else if (n.compare(0, 8, "__end_of") == 0) {
        // "__end_of_main" describes the function "_main". Its start is filled in by symt_read, as
        // that symbol may come later in the file.
        symt_function_t &f = st.functions.emplace_back();
        f.name.assign(n, 8);
        f.psect = sym.psect;
        f.end = sym.value;
    }
}

void process_segment(char *line, char *end)
{
    char *t[6];
    const size_t count = tokens(line, end, t, 6);
    if (!count)
        return;
    symt_segment_t s;
    s.name = t[0];
    s.start = count > 1 ? hex(t[1]) : 0;
    const uint32_t last = count > 2 ? hex(t[2]) : 0;
    // The third column is the last address, inclusive: 100 to 1FF gives a length of 100 hex.
    s.length = last - s.start + 1;
    s.cls = count > 3 ? t[3] : "";
    s.load = count > 4 ? hex(t[4]) : 0;
    s.space = count > 5 ? static_cast<uint32_t>(strtoul(t[5], nullptr, 10)) : 0;
    st.segments.push_back(s);
}

// The section marker a line holds after its leading blanks, if any.
bool marker(const char *line, const char *end, const char *word)
{
    while (line < end && (*line == ' ' || *line == '\t'))
        line++;
    // Only the beginning is compared, so a carriage return or other text after the word does not
    // hide the marker.
    const size_t n = strlen(word);
    return static_cast<size_t>(end - line) >= n && memcmp(line, word, n) == 0;
}

bool accepted(const char *name)
{
    // The psect filter takes precedence over the callback. It relies on the links set at the end
    // of symt_read and rejects symbols without one.
    if (st.byPsect) {
        const symt_symbol_t *s = lookup(name);
        return s && s->link && s->link->name == st.psectFilter;
    }
    return !st.filter || st.filter(name);
}

} // namespace

void symt_clear()
{
    // The psect records must be deleted while the table can still reach them. Resetting st also
    // drops the filters and the iterator's position.
    if (st.psects) {
        hash_forEach(st.psects, nullptr, free_psect);
        hash_free(st.psects);
    }
    st = symt_state_t{};
}

void symt_init()
{
    symt_clear();
    st.ready = true;
    st.psects = hash_new(277, hash_strhash, hash_strcmp);
}

int symt_read(const char *path)
{
    if (!st.ready)
        symt_init();
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return 0;
    // The whole file at once; lines are cut in place, however long.
    std::vector<char> text;
    // The size is only used to reserve memory; if seeking fails, the loop below still reads
    // everything.
    if (fseek(f, 0, SEEK_END) == 0) {
        const long size = ftell(f);
        if (size > 0)
            text.reserve(static_cast<size_t>(size) + 1);
        rewind(f);
    }
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        text.insert(text.end(), chunk, chunk + n);
    fclose(f);
    // Gives a last line without a newline a position where tokens can write its closing NUL.
    text.push_back('\n');
    enum { SYMBOLS, SEGMENTS, LOCALS } section = SYMBOLS;
    char *p = text.data();
    char *const stop = p + text.size() - 1;
    while (p < stop) {
        char *nl = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(stop - p)));
        char *end = nl ? nl : stop;
        // Markers are tested before the section's parser, so a marker line is never taken for
        // data. Lines under %locals are skipped.
        if (marker(p, end, "%segments"))
            section = SEGMENTS;
        else if (marker(p, end, "%locals"))
            section = LOCALS;
        else if (section == SYMBOLS)
            process_line(p, end);
        else if (section == SEGMENTS)
            process_segment(p, end);
        p = end + 1;
    }

    // The iterator's order: by bucket of a 2777-bucket table, then as read.
    std::vector<uint32_t> start(name_buckets + 1, 0);
    // A counting sort. Counts are kept one place up, so that after summing, start[b] is the first
    // position of bucket b. Symbols in buckets 2, 0, 2 come out as 1, 0, 2, with equal buckets in
    // reading order.
    for (uint32_t h : st.hashes)
        start[h % name_buckets + 1]++;
    for (uint32_t b = 0; b < name_buckets; b++)
        start[b + 1] += start[b];
    std::vector<uint32_t> byBucket(st.symbols.size());
    for (uint32_t i = 0; i < st.symbols.size(); i++)
        byBucket[start[st.hashes[i] % name_buckets]++] = i;
    st.names.reserve(byBucket.size());
    vec_t *values = hash_values(st.psects);
    for (uint32_t i = 0; i < vec_size(values); i++)
        st.psectList.push_back(static_cast<symt_psect_t *>(vec_elementAt(values, i)));
    vec_free(values);

    // A symbol links to the first psect of the list whose bounds hold it;
    // the psects sorted by their low bound find the candidates without a
    // walk over the whole list for every symbol.
    std::vector<uint32_t> order;
    // The largest psect size limits how far back the search below has to go.
    uint32_t widest = 0;
    for (uint32_t i = 0; i < st.psectList.size(); i++)
        if (st.psectList[i]->size) {
            order.push_back(i);
            widest = std::max(widest, st.psectList[i]->size);
        }
    std::sort(order.begin(), order.end(),
              [](uint32_t a, uint32_t b) { return st.psectList[a]->low < st.psectList[b]->low; });
    for (uint32_t index : byBucket) {
        symt_symbol_t *s = &st.symbols[index];
        st.names.push_back(s->name.c_str());
        if (bound_name(s->name)) {
            // Bound symbols link to the psect they name, whatever their address.
            s->link = static_cast<symt_psect_t *>(hash_lookup(st.psects, s->name.c_str() + 3));
            continue;
        }
        const uint32_t v = s->value;
        auto it = std::upper_bound(order.begin(), order.end(), v,
                                   [](uint32_t value, uint32_t i) { return value < st.psectList[i]->low; });
        // Holds the smallest list index among the matches, since the list's order decides between
        // overlapping psects, not the address order being walked.
        uint32_t first = UINT32_MAX;
        while (it != order.begin()) {
            const symt_psect_t *ps = st.psectList[*--it];
            // Low bounds only fall from here on, so the distance grows and no earlier psect can
            // reach v.
            if (v - ps->low > widest)
                break;
            // The upper limit is included: a psect at 100 with size 20 also takes a symbol at 120.
            if (v - ps->low <= ps->size)
                first = std::min(first, *it);
        }
        if (first != UINT32_MAX)
            s->link = st.psectList[first];
    }
    st.position = 0;
    st.iterState = 0;
    st.total = 0;
    // Runs once all symbols are in. _main at 200 with its end at 240 gives a size of 40 (hex).
    for (symt_function_t &fn : st.functions) {
        const symt_symbol_t *s = lookup(fn.name.c_str());
        fn.start = s ? s->value : 0;
        fn.extra = s ? s->extra : 0;
        fn.size = fn.end - fn.start;
        st.total += fn.size;
    }
    return 1;
}

bool symt_exists(const char *name)
{
    return lookup(name) != nullptr;
}

const symt_symbol_t *symt_symbol(const char *name)
{
    return lookup(name);
}

// An unknown name also gives 0; symt_exists tells it from a symbol whose value is 0.
uint32_t symt_value(const char *name)
{
    const symt_symbol_t *s = symt_symbol(name);
    return s ? s->value : 0;
}

bool symt_hasPsect(const char *name)
{
    return st.psects && hash_haskey(st.psects, name);
}

uint32_t symt_psectSize(const char *name)
{
    const auto *p = st.psects ? static_cast<const symt_psect_t *>(hash_lookup(st.psects, name)) : nullptr;
    return p ? p->size : 0;
}

// Command 0 rewinds and returns null; command 1 returns the next accepted name, or null at the
// end. After the end it keeps returning null until it is rewound.
const char *symt_next(int command)
{
    if (command == 0) {
        st.position = 0;
        st.iterState = 0;
        return nullptr;
    }
    if (command != 1) {
        alert_print_raw("Unknown iterator command (%d)\n", command);
        return nullptr;
    }
    st.iterState = 1;
    while (st.position < st.names.size()) {
        const char *name = st.names[st.position++];
        if (accepted(name))
            return name;
    }
    st.iterState = 2;
    return nullptr;
}

// Also ends a psect filter, but does not rewind the iterator. Set it after symt_init, which clears
// both filters.
void symt_setFilter(symt_filter_t filter)
{
    st.filter = filter;
    st.byPsect = false;
}

// Null switches back to the callback filter, which stays stored meanwhile.
void symt_setPsectFilter(const char *psect)
{
    st.byPsect = psect != nullptr;
    st.psectFilter = psect ? psect : "";
}

// Refers to the live list, which symt_read fills and symt_clear empties.
const std::vector<symt_function_t> &symt_functions()
{
    return st.functions;
}

uint32_t symt_functionsTotal()
{
    return st.total;
}

const std::vector<symt_segment_t> &symt_segments()
{
    return st.segments;
}
