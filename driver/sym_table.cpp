#include "sym_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "hash.h"
#include "vector.h"

namespace {

struct symt_state_t {
    hash_t *symbols = nullptr; // name -> symt_symbol_t
    hash_t *psects = nullptr;  // name -> symt_psect_t
    std::vector<symt_segment_t> segments;
    std::vector<symt_function_t> functions;
    uint32_t total = 0;
    std::vector<const char *> names;
    std::vector<const char *> inserted; // the symbol names in the order read
    std::vector<symt_psect_t *> psectList;
    size_t position = 0;
    int iterState = 0;
    symt_filter_t filter = nullptr;
    std::string psectFilter;
    bool byPsect = false;
};
symt_state_t st;
const uint32_t name_buckets = 2777;

int free_symbol(void *, const void *, void *value)
{
    delete static_cast<symt_symbol_t *>(value);
    return 0;
}

int free_psect(void *, const void *, void *value)
{
    delete static_cast<symt_psect_t *>(value);
    return 0;
}

// The blank-separated tokens of line in out; the vector and its strings are
// reused from line to line, since a large file has a great many.
void tokens(const std::string &line, std::vector<std::string> &out)
{
    size_t n = 0;
    size_t at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(" \t\r\n", at);
        if (at == std::string::npos)
            break;
        size_t end = line.find_first_of(" \t\r\n", at);
        const size_t len = end == std::string::npos ? line.size() - at : end - at;
        if (n == out.size())
            out.emplace_back();
        out[n++].assign(line, at, len);
        at = end == std::string::npos ? line.size() : end;
    }
    out.resize(n);
}

bool is_hex_number(const std::string &t)
{
    size_t i = t[0] == '-' ? 1 : 0;
    if (i >= t.size())
        return false;
    for (; i < t.size(); i++)
        if (!isxdigit(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

uint32_t hex(const std::string &t)
{
    return static_cast<uint32_t>(strtoul(t.c_str(), nullptr, 16));
}

void update_psects(symt_symbol_t *sym)
{
    sym->extra = 0;
    const std::string name = sym->name.substr(3);
    auto *p = static_cast<symt_psect_t *>(hash_lookup(st.psects, name.c_str()));
    if (!p) {
        p = new symt_psect_t;
        p->name = name;
        p->token = sym->psect;
        if (!hash_insert(st.psects, p->name.c_str(), p)) {
            alert_print_raw("Error (update_psects): couldn't add psect (%s)\n", name.c_str());
            delete p;
            return;
        }
    }
    const char kind = sym->name[2];
    if (kind == 'L') {
        if (p->state == 1) {
            alert_print_raw("Error (update_psects): found two low psect symbols for %s\n", name.c_str());
            return;
        }
        p->low = sym->value;
        p->decimal = sym->decimal;
        p->token = sym->psect;
        if (p->state == 2)
            p->size -= p->low; // size held the high address
        p->state = p->state == 0 ? 1 : 3;
    } else if (kind == 'H') {
        if (p->state == 2 || p->state == 3) {
            alert_print_raw("Error (update_psects): found two high psect symbols for %s\n", name.c_str());
            return;
        }
        p->size = p->state == 1 ? sym->value - p->low : sym->value;
        p->state = p->state == 0 ? 2 : 3;
    } else {
        p->base = sym->value;
    }
}

void process_line(const std::string &line)
{
    static std::vector<std::string> t;
    tokens(line, t);
    if (t.empty())
        return;
    auto *sym = new symt_symbol_t;
    sym->name = t[0];
    sym->value = t.size() > 1 ? hex(t[1]) : 0;
    size_t next = 2;
    if (t.size() > 2 && is_hex_number(t[2])) {
        const bool negative = t[2][0] == '-';
        const uint32_t v = hex(negative ? t[2].substr(1) : t[2]);
        sym->extra = negative ? 0u - v : v;
        next = 3;
    }
    if (t.size() > next) {
        sym->psect = t[next];
        sym->hasPsect = true;
        next++;
    }
    if (t.size() > next)
        sym->decimal = static_cast<uint32_t>(strtoul(t[next].c_str(), nullptr, 10));
    if (hash_haskey(st.symbols, sym->name.c_str())) {
        alert_print_raw("Error (process_line): symbol (%s) redefined in file\n", sym->name.c_str());
        delete sym;
        return;
    }
    hash_insert(st.symbols, sym->name.c_str(), sym);
    st.inserted.push_back(sym->name.c_str());
    const std::string &n = sym->name;
    if (n.size() > 3 && n[0] == '_' && n[1] == '_' && (n[2] == 'L' || n[2] == 'H' || n[2] == 'B'))
        update_psects(sym);
    else if (n.compare(0, 8, "__end_of") == 0) {
        symt_function_t f;
        f.name = n.substr(8);
        f.psect = sym->psect;
        f.end = sym->value;
        st.functions.push_back(f);
    }
}

void process_segment(const std::string &line)
{
    static std::vector<std::string> t;
    tokens(line, t);
    if (t.empty())
        return;
    symt_segment_t s;
    s.name = t[0];
    s.start = t.size() > 1 ? hex(t[1]) : 0;
    const uint32_t end = t.size() > 2 ? hex(t[2]) : 0;
    s.length = end - s.start + 1;
    s.cls = t.size() > 3 ? t[3] : "";
    s.load = t.size() > 4 ? hex(t[4]) : 0;
    s.space = t.size() > 5 ? static_cast<uint32_t>(strtoul(t[5].c_str(), nullptr, 10)) : 0;
    st.segments.push_back(s);
}

// A whole line, however long.
bool read_line(FILE *f, std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = getc_unlocked(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    return any;
}

bool accepted(const char *name)
{
    if (st.byPsect) {
        auto *s = static_cast<symt_symbol_t *>(hash_lookup(st.symbols, name));
        return s && s->link && s->link->name == st.psectFilter;
    }
    return !st.filter || st.filter(name);
}

} // namespace

void symt_clear()
{
    if (st.symbols) {
        hash_forEach(st.symbols, nullptr, free_symbol);
        hash_free(st.symbols);
    }
    if (st.psects) {
        hash_forEach(st.psects, nullptr, free_psect);
        hash_free(st.psects);
    }
    st = symt_state_t{};
}

void symt_init()
{
    symt_clear();
    // Wide enough for large programs' files; the names keep the order of
    // the table of 2777 buckets that users of the iterator know.
    st.symbols = hash_new(131071, hash_strhash, hash_strcmp);
    st.psects = hash_new(277, hash_strhash, hash_strcmp);
}

int symt_read(const char *path)
{
    if (!st.symbols)
        symt_init();
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f)
        return 0;
    enum { SYMBOLS, SEGMENTS, LOCALS } section = SYMBOLS;
    for (std::string line; read_line(f, line);) {
        const size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && line.compare(at, 9, "%segments") == 0) {
            section = SEGMENTS;
            continue;
        }
        if (at != std::string::npos && line.compare(at, 7, "%locals") == 0) {
            section = LOCALS;
            continue;
        }
        if (section == SYMBOLS)
            process_line(line);
        else if (section == SEGMENTS)
            process_segment(line);
    }
    fclose(f);

    std::vector<std::pair<uint32_t, const char *>> byBucket;
    byBucket.reserve(st.inserted.size());
    for (const char *name : st.inserted)
        byBucket.push_back({hash_strhash(name) % name_buckets, name});
    std::stable_sort(byBucket.begin(), byBucket.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &b : byBucket)
        st.names.push_back(b.second);
    vec_t *values = hash_values(st.psects);
    for (uint32_t i = 0; i < vec_size(values); i++)
        st.psectList.push_back(static_cast<symt_psect_t *>(vec_elementAt(values, i)));
    vec_free(values);

    // A symbol links to the first psect of the list whose bounds hold it;
    // the psects sorted by their low bound find the candidates without a
    // walk over the whole list for every symbol.
    std::vector<uint32_t> order;
    uint32_t widest = 0;
    for (uint32_t i = 0; i < st.psectList.size(); i++)
        if (st.psectList[i]->size) {
            order.push_back(i);
            widest = std::max(widest, st.psectList[i]->size);
        }
    std::sort(order.begin(), order.end(),
              [](uint32_t a, uint32_t b) { return st.psectList[a]->low < st.psectList[b]->low; });
    for (const char *name : st.names) {
        auto *s = static_cast<symt_symbol_t *>(hash_lookup(st.symbols, name));
        const std::string &n = s->name;
        if (n.size() > 3 && n[0] == '_' && n[1] == '_' && (n[2] == 'L' || n[2] == 'H' || n[2] == 'B')) {
            s->link = static_cast<symt_psect_t *>(hash_lookup(st.psects, n.c_str() + 3));
            continue;
        }
        const uint32_t v = s->value;
        auto it = std::upper_bound(order.begin(), order.end(), v,
                                   [](uint32_t value, uint32_t i) { return value < st.psectList[i]->low; });
        uint32_t first = UINT32_MAX;
        while (it != order.begin()) {
            const symt_psect_t *p = st.psectList[*--it];
            if (v - p->low > widest)
                break;
            if (v - p->low <= p->size)
                first = std::min(first, *it);
        }
        if (first != UINT32_MAX)
            s->link = st.psectList[first];
    }
    st.position = 0;
    st.iterState = 0;
    st.total = 0;
    for (symt_function_t &fn : st.functions) {
        auto *s = static_cast<symt_symbol_t *>(hash_lookup(st.symbols, fn.name.c_str()));
        fn.start = s ? s->value : 0;
        fn.extra = s ? s->extra : 0;
        fn.size = fn.end - fn.start;
        st.total += fn.size;
    }
    return 1;
}

bool symt_exists(const char *name)
{
    return st.symbols && hash_haskey(st.symbols, name);
}

const symt_symbol_t *symt_symbol(const char *name)
{
    return st.symbols ? static_cast<const symt_symbol_t *>(hash_lookup(st.symbols, name)) : nullptr;
}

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

void symt_setFilter(symt_filter_t filter)
{
    st.filter = filter;
    st.byPsect = false;
}

void symt_setPsectFilter(const char *psect)
{
    st.byPsect = psect != nullptr;
    st.psectFilter = psect ? psect : "";
}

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
