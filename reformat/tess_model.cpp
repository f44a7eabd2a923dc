// The debug model: records, indexes and the one finishing step.
#include "tess_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "alloc.h"
#include "lists.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "tess_driver.h"

// Collects the files, symbols, lines, psects, segments and data blocks that readers add, with
// lookup maps kept beside the lists. Records refer to files and segments by 1-based number, 0
// meaning none, so the order of those two lists must not change. After reading,
// map_data_list_to_segments ties each data block to a segment, making, splitting and growing
// segments as needed. tess_compute_line_ends should run before tess_build_file_tables, whose sort
// and listing use the line ends, and the per-file searches find nothing until those tables exist.
// tess_model_reset frees everything and starts over.
tess_model_t tess_model;

namespace {

// Null gives the empty key. The cast is needed because tolower is undefined for negative char
// values other than EOF.
std::string fold(const char *s)
{
    std::string k(s ? s : "");
    for (char &c : k)
        c = char(tolower(static_cast<unsigned char>(c)));
    return k;
}

// tess_add_file and tess_find_file both go through here, so a name is stored and looked up in the
// same form.
const char *file_key_name(const char *name)
{
    return tess_model.strip_ext ? strcache_strip_ext(name) : strcache_dup(name);
}

// Frees only the pointer arrays; the symbols and lines they point to belong to the model's own
// lists.
void free_file(tess_file_t *f)
{
    free(f->syms);
    free(f->lines);
    delete f;
}

// With "text" and "text_1" taken the answer is "text_2". The loop ends when the counter wraps to
// 0.
const char *unique_segment_name(const char *base)
{
    if (!tess_model.seg_by_name.count(base))
        return base;
    for (unsigned i = 1; i != 0; i++) {
        const char *n = strcache_printf("%s_%u", base, i);
        if (!tess_model.seg_by_name.count(n))
            return n;
    }
    DB_ASSERT(0);
    return nullptr;
}

// hi is inclusive, so 100-1FF gives 100 hex. An empty range has hi one below lo, and the unsigned
// arithmetic makes that 0 even for lo 0 and hi FFFFFFFF.
uint32_t range_len(const tess_range_t *r)
{
    return r->hi + 1 - r->lo;
}

// An absolute psect sits at its lo address, any other at its load address. add_seg_range applies
// the same rule when it attaches ranges.
uint32_t placement(const tess_segrange_t &sr)
{
    const tess_range_t *r = sr.sr_psect->ps_ranges[sr.sr_index];
    return sr.sr_psect->ps_abs ? r->lo : r->load;
}

bool cmp_seg_range(const tess_segrange_t &l, const tess_segrange_t &r)
{
    DB_ASSERT(l.sr_psect->ps_space == r.sr_psect->ps_space);
    return int32_t(placement(l) - placement(r)) < 0;
}

// Keeps the index in step with the list when a segment is replaced.
void seg_index_put(tess_seg_t *seg)
{
    // Each segment put on the list must also come through here, because tess_find_segment and the
    // tests for a taken name look only at this map.
    tess_model.seg_by_name.emplace(seg->name, seg);
}

// In 64 bits a block that reaches the top of the address space ends at 100000000 rather than at 0.
uint64_t block_end(const tess_data_t *dp)
{
    return uint64_t(dp->address) + dp->da_len;
}

// Appends bytes with geometric growth so that merging a long run copies each byte once.
void data_append(tess_data_t *dst, const tess_data_t *src)
{
    uint64_t need = uint64_t(dst->da_len) + src->da_len;
    if (need > UINT32_MAX)
        alert(296);
    if (need > dst->da_cap) {
        // Doubling sets the pace: a full block of 16 bytes that takes 16 more grows to 32, and the
        // next 16 bring it to 64.
        uint64_t cap = std::max<uint64_t>(need, uint64_t(dst->da_cap) * 2);
        // da_cap has 32 bits, so doubling must stop there; need itself has already been checked.
        cap = std::min<uint64_t>(cap, UINT32_MAX);
        uint8_t *b = static_cast<uint8_t *>(realloc(dst->bytes, size_t(cap)));
        if (!b)
            alert(296);
        dst->bytes = b;
        dst->da_cap = uint32_t(cap);
    }
    if (src->da_len)
        memcpy(dst->bytes + dst->da_len, src->bytes, src->da_len);
    dst->da_len = uint32_t(need);
}

void free_data(tess_data_t *dp)
{
    free(dp->bytes);
    delete dp;
}

// Copies the bytes, so the caller keeps its buffer. Null bytes leave the block zeroed, and a
// length of 0 still allocates one byte.
tess_data_t *new_data(uint32_t address, uint32_t length, const uint8_t *bytes, uint32_t seg)
{
    tess_data_t *dp = new tess_data_t();
    dp->address = address;
    dp->da_len = length;
    dp->da_cap = length;
    dp->bytes = static_cast<uint8_t *>(alloc_zeroed(length ? length : 1));
    if (bytes && length)
        memcpy(dp->bytes, bytes, length);
    dp->da_seg = seg;
    return dp;
}

} // namespace

// Every record pointer handed out earlier is invalid afterwards. Names are not freed here because
// they come from the string cache.
void tess_model_reset()
{
    tess_model_t &m = tess_model;
    for (tess_file_t *f : m.files)
        free_file(f);
    for (tess_sym_t *s : m.syms)
        delete s;
    for (tess_line_t *l : m.lines)
        delete l;
    // Split segments share their range lists.
    std::set<std::vector<tess_segrange_t> *> lists;
    for (tess_seg_t *s : m.segs) {
        // split_segment gives all parts of a segment the same list, and the set makes sure it is
        // deleted once.
        lists.insert(s->ranges);
        delete s;
    }
    for (auto *l : lists)
        delete l;
    for (tess_data_t *d : m.data)
        free_data(d);
    for (tess_psect_t *p : m.psects) {
        for (tess_range_t *r : p->ps_ranges)
            delete r;
        delete p;
    }
    delete m.by_basename;
    // Destroying and rebuilding the object in place empties every list and map at once. The
    // records must be freed before this, since the lists hold plain pointers.
    m.~tess_model_t();
    new (&m) tess_model_t();
    m.code_delta = 1;
}

// Adding.

uint32_t tess_add_file(const char *name)
{
    // Names that differ only in case, or only in extension when strip_ext is set, count as one
    // file, and the existing number is returned.
    const char *n = file_key_name(name);
    std::string key = fold(n);
    auto it = tess_model.file_by_name.find(key);
    if (it != tess_model.file_by_name.end())
        return it->second->number;
    tess_file_t *f = new tess_file_t();
    f->name = n;
    // The number is the position in the list plus one, which tess_get_file relies on.
    f->number = uint32_t(tess_model.files.size() + 1);
    tess_model.files.push_back(f);
    tess_model.file_by_name.emplace(key, f);
    // The base name index would lack the new file; tess_line_at_basename rebuilds it when next
    // needed.
    delete tess_model.by_basename;
    tess_model.by_basename = nullptr;
    return f->number;
}

// The record is copied and its name replaced by a cached one, so the caller may reuse both. A null
// name becomes "".
tess_sym_t *tess_add_symbol(const tess_sym_t *rec)
{
    tess_sym_t *s = new tess_sym_t(*rec);
    s->name = strcache_dup(rec->name ? rec->name : "");
    tess_model.sym_by_name.emplace(s->name, s);
    // Symbols whose name starts with 'F' stay out of the value index, so tess_find_symbol_at does
    // not return them.
    if (s->name[0] != 'F')
        tess_model.sym_by_value.emplace(s->value, s);
    // This count later sizes the file's symbol array and is checked against it in
    // tess_build_file_tables. The file must therefore be added before its symbols.
    if (tess_file_t *f = tess_get_file(s->file))
        f->nsyms++;
    tess_model.syms.push_back(s);
    return s;
}

// The end address is not taken from rec; tess_compute_line_ends works it out once all lines are
// known.
tess_line_t *tess_add_line(const tess_line_t *rec)
{
    tess_line_t *l = new tess_line_t();
    l->file = rec->file;
    l->addr = rec->addr;
    l->seg = rec->seg;
    l->kind = rec->kind;
    l->line = rec->line;
    l->psect = rec->psect;
    if (tess_file_t *f = tess_get_file(l->file))
        f->nlines++;
    tess_model.lines.push_back(l);
    return l;
}

// The block goes to the end of the list with its own copy of the bytes. Segment 0 leaves it to be
// mapped later; any other number is kept as given.
tess_data_t *tess_add_data(uint32_t address, uint32_t length, const uint8_t *bytes, uint32_t seg)
{
    tess_data_t *dp = new_data(address, length, bytes, seg);
    tess_model.data.push_back(dp);
    return dp;
}

// A name already known returns its existing psect, and space and delta are then only compared by
// assertion. A new psect starts without ranges.
tess_psect_t *tess_add_psect(const char *name, uint32_t space, uint32_t delta)
{
    // An address unit of 0 would later be divided by.
    if (delta == 0)
        delta = 1;
    auto it = tess_model.psect_by_name.find(name);
    if (it != tess_model.psect_by_name.end()) {
        tess_psect_t *pp = it->second;
        DB_ASSERT(space == pp->ps_space);
        DB_ASSERT(delta == pp->ps_delta);
        return pp;
    }
    tess_psect_t *ps = new tess_psect_t();
    ps->ps_name = strcache_dup(name);
    ps->ps_space = space;
    ps->ps_delta = delta;
    // Flags recorded for this name beforehand win over the defaults, so they must be in
    // psect_flags before the psect is added.
    auto f = tess_model.psect_flags.find(name);
    if (f != tess_model.psect_flags.end()) {
        ps->ps_flags = f->second;
    } else if (tess_is_data_space(space)) {
        // PDB_NOSPACE passes on to a segment that takes its flags from this psect, and
        // map_data_list_to_segments then does not match unmapped data against it.
        ps->ps_flags = PDB_WRITE | PDB_NOSPACE;
        TRACEF("flags => PDB_WRITE|PDB_NOSPACE");
    } else {
        ps->ps_flags = PDB_WRITE;
        TRACEF("flags => PDB_WRITE");
    }
    tess_model.psects.push_back(ps);
    tess_model.psect_by_name.emplace(ps->ps_name, ps);
    return ps;
}

// Takes lo, hi and load in address units with hi exclusive, and stores bytes with hi inclusive.
// With delta 2, lo 100, hi 200 and load 100 become 200, 3FF and 200. The caller's range is copied,
// and the copy belongs to the psect.
tess_range_t *tess_add_psect_range(tess_psect_t *ps, const tess_range_t *range)
{
    DB_ASSERT(ps != NULL);
    if (!ps)
        return nullptr;
    tess_range_t *r = new tess_range_t(*range);
    r->lo = range->lo * ps->ps_delta;
    r->hi = range->hi * ps->ps_delta - 1;
    r->load = range->load * ps->ps_delta;
    r->psect = ps;
    ps->ps_ranges.push_back(r);
    TRACEF("tess_add_psect_range(%lX-%lX) -> psect(%s)", (unsigned long)r->lo, (unsigned long)r->hi, ps->ps_name);
    return r;
}

namespace {

// Serves psects described by a single range; more than one fails the assertion.
tess_range_t *only_range(tess_psect_t *ps, bool create)
{
    DB_ASSERT(ps != NULL);
    if (!ps)
        return nullptr;
    DB_ASSERT(ps->ps_ranges.size() <= 1);
    if (ps->ps_ranges.empty()) {
        if (!create)
            return nullptr;
        tess_range_t r = {};
        // Zeros become lo 0, hi FFFFFFFF and load 0, which range_len counts as empty.
        tess_add_psect_range(ps, &r);
    }
    return ps->ps_ranges.front();
}

} // namespace

// The value is stored as a byte address, without the scaling by delta that tess_add_psect_range
// does.
void tess_psect_set_lo(tess_psect_t *ps, uint32_t value)
{
    if (tess_range_t *r = only_range(ps, true))
        r->lo = value;
}

// The value is the last byte, inclusive, and is not scaled.
void tess_psect_set_hi(tess_psect_t *ps, uint32_t value)
{
    if (tess_range_t *r = only_range(ps, true))
        r->hi = value;
}

void tess_psect_set_load(tess_psect_t *ps, uint32_t value)
{
    if (tess_range_t *r = only_range(ps, true))
        r->load = value;
}

// Reading also creates the empty range when the psect has none, so this call can change the model.
uint32_t tess_psect_lo(tess_psect_t *ps)
{
    tess_range_t *r = only_range(ps, true);
    return r ? r->lo : 0;
}

// For a psect without a range the answer is FFFFFFFF, the hi of the empty range created here.
uint32_t tess_psect_hi(tess_psect_t *ps)
{
    tess_range_t *r = only_range(ps, true);
    return r ? r->hi : 0;
}

uint32_t tess_psect_load(tess_psect_t *ps)
{
    tess_range_t *r = only_range(ps, true);
    return r ? r->load : 0;
}

// Attaches the ranges of ps that lie wholly within the segment's load window. Psects of another
// space or flagged PDB_NOSEG are passed over.
void add_seg_range(tess_seg_t *seg, tess_psect_t *ps)
{
    if ((ps->ps_flags & PDB_NOSEG) || ps->ps_space != seg->space)
        return;
    for (uint32_t i = 0; i < ps->ps_ranges.size(); i++) {
        const tess_range_t *r = ps->ps_ranges[i];
        uint32_t len = range_len(r);
        if (len == 0)
            continue;
        uint64_t p = ps->ps_abs ? r->lo : r->load;
        // With load 1000 and size 100, a range at 10F0 of length 20 ends at 1110, past 1100, and
        // is not attached.
        if (seg->load <= p && p + len <= uint64_t(seg->load) + seg->size) {
            // The entry stores an index into ps_ranges, so ranges may be appended to a psect later
            // but not reordered or removed.
            seg->ranges->push_back({ps, i});
            TRACEF("  ADD RANGE: \"%s\" @[%lX-%lX][%lX+%lX]", ps->ps_name, (unsigned long)r->lo,
                   (unsigned long)r->hi, (unsigned long)r->load, (unsigned long)len);
        }
    }
}

// Returns null when the name is taken. Otherwise it registers a copy of desc and, unless the
// segment is fixed or attach is false, attaches matching psect ranges and starts a further segment
// wherever their flags change.
tess_seg_t *add_seg_internal(const tess_seg_t *desc, bool attach)
{
    if (tess_model.seg_by_name.count(desc->name ? desc->name : ""))
        return nullptr;
    tess_seg_t *seg = new tess_seg_t(*desc);
    seg->name = strcache_dup(desc->name ? desc->name : "");
    // Each new segment starts with its own empty list; a list in desc is ignored.
    seg->ranges = new std::vector<tess_segrange_t>();
    if (seg->delta == 0)
        seg->delta = 1;
    // A number given in desc is kept; 0 asks for the next list position.
    if (seg->number == 0)
        seg->number = uint32_t(tess_model.segs.size() + 1);
    tess_model.segs.push_back(seg);
    seg_index_put(seg);
    TRACEF("SEGMENT: \"%s\" @[%lX-%lX][%lX+%lX] space[%u] flags[%s] delta[%u]", seg->name, (unsigned long)seg->addr,
           (unsigned long)(seg->addr + seg->size - 1), (unsigned long)seg->load, (unsigned long)seg->size, seg->space,
           lists_psectFlagsToString(seg->flags), seg->delta);
    if (seg->fixed || !attach)
        return seg;
    for (tess_psect_t *ps : tess_model.psects)
        add_seg_range(seg, ps);
    // With nothing attached, the size and flags from desc stand.
    if (seg->ranges->empty())
        return seg;
    std::vector<tess_segrange_t> attached = std::move(*seg->ranges);
    seg->ranges->clear();
    // Sorted by placement so that neighbouring ranges with equal flags end up in one segment.
    std::stable_sort(attached.begin(), attached.end(), cmp_seg_range);
    tess_seg_t *cur = seg;
    // The declared size is dropped and rebuilt as the sum of the range lengths: ranges of 40 and
    // 20 give 60, whatever gap lies between them.
    cur->size = 0;
    cur->flags = attached.front().sr_psect->ps_flags;
    for (const tess_segrange_t &sr : attached) {
        const tess_range_t *r = sr.sr_psect->ps_ranges[sr.sr_index];
        // Only a change from the previous range matters: flags A, A, B, A give three segments, not
        // two.
        if (sr.sr_psect->ps_flags != cur->flags) {
            tess_seg_t *ns = new tess_seg_t();
            ns->number = uint32_t(tess_model.segs.size() + 1);
            ns->addr = r->lo;
            ns->load = r->load;
            ns->flags = sr.sr_psect->ps_flags;
            // The further segment is named after the psect that starts it, with a suffix if that
            // name is taken.
            ns->name = unique_segment_name(sr.sr_psect->ps_name);
            ns->delta = cur->delta;
            ns->space = cur->space;
            ns->fixed = cur->fixed;
            ns->ranges = new std::vector<tess_segrange_t>();
            tess_model.segs.push_back(ns);
            seg_index_put(ns);
            cur = ns;
        }
        cur->ranges->push_back(sr);
        cur->size += range_len(r);
    }
    // The caller gets the first segment; the ones split off are found through the list or by name.
    return seg;
}

tess_seg_t *tess_add_segment(const tess_seg_t *desc)
{
    return add_seg_internal(desc, true);
}

// Finding.

tess_sym_t *tess_find_symbol(const char *name)
{
    auto it = tess_model.sym_by_name.find(name ? name : "");
    return it == tess_model.sym_by_name.end() ? nullptr : it->second;
}

tess_sym_t *tess_find_symbol_at(uint32_t value)
{
    auto it = tess_model.sym_by_value.find(value);
    return it == tess_model.sym_by_value.end() ? nullptr : it->second;
}

// Ignores case, and also the extension when strip_ext is set, just as tess_add_file does.
tess_file_t *tess_find_file(const char *name)
{
    if (!name)
        return nullptr;
    auto it = tess_model.file_by_name.find(fold(file_key_name(name)));
    return it == tess_model.file_by_name.end() ? nullptr : it->second;
}

tess_psect_t *tess_find_psect(const char *name)
{
    auto it = tess_model.psect_by_name.find(name ? name : "");
    return it == tess_model.psect_by_name.end() ? nullptr : it->second;
}

tess_seg_t *tess_find_segment(const char *name)
{
    auto it = tess_model.seg_by_name.find(name ? name : "");
    return it == tess_model.seg_by_name.end() ? nullptr : it->second;
}

// Returns null for 0 and for numbers past the end, so callers can pass a record's file field
// unchecked.
tess_file_t *tess_get_file(uint32_t number)
{
    return number && number <= tess_model.files.size() ? tess_model.files[number - 1] : nullptr;
}

// Looks up by list position, so a segment's number must match its place for this to find it.
tess_seg_t *tess_get_segment(uint32_t number)
{
    return number && number <= tess_model.segs.size() ? tess_model.segs[number - 1] : nullptr;
}

bool tess_symbol_value(const char *name, uint64_t *out)
{
    tess_sym_t *s = tess_find_symbol(name);
    if (!s)
        return false;
    // The value fills the low 32 bits and the segment number the high ones: value 1234 in segment
    // 2 gives 200001234. A null out only asks whether the symbol exists.
    if (out)
        *out = uint64_t(s->value) | (uint64_t(s->seg) << 32);
    return true;
}

// Needs tess_build_file_tables to have run; until then syms is null and nothing is found.
tess_sym_t *tess_find_file_symbol(const char *file, const char *name)
{
    tess_file_t *f = tess_find_file(file);
    if (!f || !f->syms || !name)
        return nullptr;
    for (uint32_t i = 0; i < f->nsyms; i++)
        if (f->syms[i] && strcmp(f->syms[i]->name, name) == 0)
            return f->syms[i];
    return nullptr;
}

// The address is in the psect's units and is scaled to bytes first. A range that contains it is
// preferred; with adjacent set, one ending just before it will do. With delta 2, address 200
// becomes 400 and is adjacent to 200-3FF.
tess_range_t *tess_psect_range_at(tess_psect_t *ps, uint32_t address, bool adjacent)
{
    if (!ps)
        return nullptr;
    uint64_t a = uint64_t(address) * ps->ps_delta;
    for (tess_range_t *r : ps->ps_ranges)
        if (r->lo <= a && a <= r->hi)
            return r;
    if (adjacent)
        for (tess_range_t *r : ps->ps_ranges)
            if (uint64_t(r->hi) + 1 == a)
                return r;
    return nullptr;
}

// Returns the 1-based list position of the first segment that bears rec's number and contains the
// scaled value. If none does, rec's own number comes back unchanged.
uint32_t tess_segment_at(const tess_sym_t *rec, uint32_t scale)
{
    uint64_t v = uint64_t(rec->value) * scale;
    for (size_t i = 0; i < tess_model.segs.size(); i++) {
        const tess_seg_t *s = tess_model.segs[i];
        if (s->number == rec->seg && s->addr <= v && v < uint64_t(s->addr) + s->size)
            return uint32_t(i + 1);
    }
    return rec->seg;
}

namespace {

// A null list accepts every address. Both bounds of a range are inclusive.
bool acceptable(uint32_t addr, const tess_addr_range_t *ranges)
{
    if (!ranges)
        return true;
    for (; ranges; ranges = ranges->next)
        if (ranges->lo <= addr && addr <= ranges->hi)
            return true;
    return false;
}

// Returns 1 for the exact line, -1 when the next line with a record stands in, and 0 for none. The
// records must be sorted by line number, as tess_build_file_tables leaves them.
int line_in_file(const tess_file_t *f, uint32_t L, uint32_t *out, const tess_addr_range_t *ranges)
{
    if (!f->lines)
        return 0;
    // A file of one record has no pair to look at; its line still counts.
    if (f->nlines == 1) {
        const tess_line_t *only = f->lines[0];
        if (only->line == L && acceptable(only->addr, ranges)) {
            *out = only->addr;
            return 1;
        }
        return 0;
    }
    for (uint32_t i = 1; i < f->nlines; i++) {
        const tess_line_t *prev = f->lines[i - 1], *cur = f->lines[i];
        if (!(prev->line <= L && L <= cur->line))
            continue;
        if (prev->line == L && acceptable(prev->addr, ranges)) {
            *out = prev->addr;
            return 1;
        }
        // Also reached when prev is the exact line but its address is not acceptable, so a later
        // record can still answer.
        if (acceptable(cur->addr, ranges)) {
            *out = cur->addr;
            return cur->line == L ? 1 : -1;
        }
    }
    return 0;
}

} // namespace

// The name must match the stored one exactly, case included. out may be null when only the result
// matters, and it is written only on a nonzero result.
int tess_line_at(const char *file, uint32_t line, uint32_t *out, const tess_addr_range_t *ranges)
{
    uint32_t dummy;
    if (!out)
        out = &dummy;
    if (!file)
        return 0;
    for (const tess_file_t *f : tess_model.files)
        if (strcmp(f->name, file) == 0)
            if (int r = line_in_file(f, line, out, ranges))
                return r;
    return 0;
}

int tess_line_at_basename(const char *file, uint32_t line, uint32_t *out, const tess_addr_range_t *ranges)
{
    uint32_t dummy;
    if (!out)
        out = &dummy;
    // The full name goes first, so a base name shared by several files matters only when this
    // finds nothing.
    if (int r = tess_line_at(file, line, out, ranges))
        return r;
    if (!file)
        return 0;
    // Built on first use and dropped by tess_add_file. Of several files with one base name, the
    // first in the list keeps the entry.
    if (!tess_model.by_basename) {
        tess_model.by_basename = new std::map<std::string, tess_file_t *>();
        for (tess_file_t *f : tess_model.files)
            tess_model.by_basename->emplace(osd_basename(f->name), f);
    }
    auto it = tess_model.by_basename->find(osd_basename(file));
    return it == tess_model.by_basename->end() ? 0 : line_in_file(it->second, line, out, ranges);
}

// The first request for "x" returns "x", later ones "x1", "x2" and so on. The counter lives in the
// caller's table, so names are unique per table.
const char *tess_unique_name(tess_name_table_t *table, const char *name)
{
    auto [it, fresh] = table->emplace(name, 0);
    if (fresh)
        return strcache_dup(name);
    return strcache_printf("%s%d", name, ++it->second);
}

bool tess_is_code_space(uint32_t space)
{
    return tess_model.code_spaces.count(space) != 0;
}

bool tess_is_data_space(uint32_t space)
{
    return tess_model.data_spaces.count(space) != 0;
}

bool tess_is_eeprom_space(uint32_t space)
{
    return tess_model.eeprom_spaces.count(space) != 0;
}

// A null segment answers false, which lets tess_segnum_is_code pass on the result of
// tess_get_segment for an unknown number.
bool tess_seg_is_code(const tess_seg_t *seg)
{
    return seg && tess_is_code_space(seg->space);
}

bool tess_seg_is_data(const tess_seg_t *seg)
{
    return seg && tess_is_data_space(seg->space);
}

bool tess_seg_is_eeprom(const tess_seg_t *seg)
{
    return seg && tess_is_eeprom_space(seg->space);
}

bool tess_segnum_is_code(uint32_t number)
{
    return tess_seg_is_code(tess_get_segment(number));
}

bool tess_segnum_is_data(uint32_t number)
{
    return tess_seg_is_data(tess_get_segment(number));
}

bool tess_segnum_is_eeprom(uint32_t number)
{
    return tess_seg_is_eeprom(tess_get_segment(number));
}

// Tells whether tess_add_psect would take this name's flags from psect_flags instead of the
// defaults.
bool tess_psect_has_flags(const char *name)
{
    return name && tess_model.psect_flags.count(name) != 0;
}

bool tess_psect_flags_given()
{
    return tess_model.psect_flags_given;
}

// Finishing.

void split_data_block(tess_data_t *dp, int32_t count)
{
    DB_ASSERT(dp != NULL);
    // Widened before negation, because the lowest int32_t has no positive counterpart in 32 bits.
    uint32_t n = count < 0 ? uint32_t(-int64_t(count)) : uint32_t(count);
    if (!dp || n == dp->da_len)
        return;
    DB_ASSERT(n < dp->da_len);
    if (n > dp->da_len)
        return;
    tess_data_t *nd;
    if (count > 0) {
        nd = new_data(dp->address, n, dp->bytes, 0);
        // The regions may overlap, hence memmove. The front bytes must already be copied into nd,
        // as they are overwritten here.
        memmove(dp->bytes, dp->bytes + n, dp->da_len - n);
        dp->address += n;
    } else {
        nd = new_data(dp->address + (dp->da_len - n), n, dp->bytes + (dp->da_len - n), 0);
    }
    dp->da_len -= n;
    // This may reallocate the list, so a caller walking it must use an index, not an iterator.
    tess_model.data.push_back(nd);
    TRACEF("split off [%lX-%lX]", (unsigned long)nd->address, (unsigned long)(nd->address + nd->da_len - 1));
}

// Replaces seg by one segment per block, named "text$0", "text$1" and so on for a segment "text".
// Part 0 takes over the old number and list slot, so other segments keep their numbers; the
// remaining parts go to the end. A single block that fills the segment leaves it as it is.
void split_segment(tess_seg_t *seg, const std::vector<tess_data_t *> &blocks)
{
    DB_ASSERT(seg != NULL);
    if (!seg || blocks.empty())
        return;
    if (blocks.size() == 1 && blocks[0]->da_len == seg->size)
        return;
    // The old record leaves the list with part 0; its fields still name the parts.
    const tess_seg_t old = *seg;
    for (size_t i = 0; i < blocks.size(); i++) {
        tess_data_t *dp = blocks[i];
        tess_seg_t d = {};
        d.name = strcache_printf("%s$%u", old.name, unsigned(i));
        // Keeps the distance between run and load address: addr 0 and load 1000 give a block at
        // 1020 the address 20.
        d.addr = old.addr + (dp->address - old.load);
        d.load = dp->address;
        d.size = dp->da_len;
        d.flags = old.flags;
        d.delta = old.delta;
        d.space = old.space;
        // Nothing is attached, because the parts take over the old segment's ranges below;
        // attaching could also split them again.
        tess_seg_t *ns = add_seg_internal(&d, false);
        DB_ASSERT(ns != NULL);
        if (!ns)
            continue;
        // Swaps the fresh empty list for the shared one. tess_model_reset allows for this sharing,
        // and so must any other code that frees a list.
        delete ns->ranges;
        ns->ranges = old.ranges;
        if (i == 0) {
            // add_seg_internal put the part at the end of the list; it moves into the old
            // segment's slot instead.
            tess_model.segs.pop_back();
            ns->number = old.number;
            tess_model.segs[old.number - 1] = ns;
            tess_model.seg_by_name.erase(old.name);
            // Otherwise last_stray would point to the segment deleted next.
            if (tess_model.last_stray == seg)
                tess_model.last_stray = ns;
            delete seg;
            seg = nullptr;
        } else {
            // The part was just appended, so the list size is its 1-based position. Its block must
            // follow to the new number, while the block of part 0 already carries the right one.
            ns->number = uint32_t(tess_model.segs.size());
            dp->da_seg = ns->number;
        }
    }
}

namespace {

// Brings the blocks of a segment together in address order, which merging, splitting and the
// search for a first block depend on.
bool cmp_data_by_seg(const tess_data_t *a, const tess_data_t *b)
{
    if (a->da_seg != b->da_seg)
        return a->da_seg < b->da_seg;
    return a->address < b->address;
}

// An empty block or segment overlaps nothing, and merely touching ends do not count.
bool overlaps(const tess_data_t *dp, const tess_seg_t *s)
{
    return dp->da_len && s->size && dp->address < uint64_t(s->load) + s->size && block_end(dp) > s->load;
}

// Maps dp onto s: the parts outside the segment are split off unmapped.
void map_onto(tess_data_t *dp, const tess_seg_t *s)
{
    // A block F0-20F on a segment at 100-1FF loses 10 hex bytes here and 10 more at the end,
    // leaving 100-1FF. Both cut pieces go back on the list and are mapped in a later round.
    if (dp->address < s->load)
        split_data_block(dp, int32_t(s->load - dp->address));
    uint64_t segEnd = uint64_t(s->load) + s->size;
    if (block_end(dp) > segEnd)
        split_data_block(dp, -int32_t(block_end(dp) - segEnd));
    dp->da_seg = s->number;
    TRACEF("data [%lX-%lX] -> seg[%s,%lX-%lX]\n", (unsigned long)dp->address,
           (unsigned long)(dp->address + dp->da_len - 1), s->name, (unsigned long)s->load,
           (unsigned long)(s->load + s->size - 1));
}

void print_summary()
{
    tess_model_t &m = tess_model;
    uint64_t total = 0;
    for (const tess_data_t *dp : m.data)
        total += dp->da_len;
    fprintf(stderr, "\nData blocks: %u, total size %lX\n", unsigned(m.data.size()), (unsigned long)total);
    if (tess_opts.verbose >= 2) {
        for (const tess_data_t *dp : m.data) {
            fprintf(stderr, "\t%lX-%lX", (unsigned long)dp->address, (unsigned long)(dp->address + dp->da_len - 1));
            if (dp->da_seg == 0 || dp->da_seg > m.segs.size())
                fprintf(stderr, " seg %d", int(dp->da_seg) - 1);
            else
                fprintf(stderr, " %s", m.segs[dp->da_seg - 1]->name);
            fprintf(stderr, "\n");
        }
    }
    fprintf(stderr, "\nSegments: %u\n", unsigned(m.segs.size()));
    for (const tess_seg_t *s : m.segs) {
        fprintf(stderr, "\t%-*s %lX", 0, s->name, (unsigned long)s->addr);
        if (s->size)
            fprintf(stderr, "-%lX", (unsigned long)(s->addr + s->size - 1));
        if (s->load != s->addr)
            fprintf(stderr, " Load@%lX", (unsigned long)s->load);
        fprintf(stderr, "\n");
    }
    fprintf(stderr, "\n");
}

} // namespace

// Finishes the data in five steps that build on one another: map, make segments for strays, merge,
// split, grow. The finished flag turns a second call into a no-op; a call without any data does
// not set it, so the step can still run later.
void map_data_list_to_segments()
{
    tess_model_t &m = tess_model;
    if (m.finished || m.data.empty())
        return;

    // 1 and 2: mapping, stray data. Segments made up for stray data never
    // overlap one another, so they are found through an address index
    // instead of a walk over all of them.
    const size_t given = m.segs.size();
    std::map<uint32_t, tess_seg_t *> strays; // by load address
    // The size is read afresh each round because map_onto can append cut-off pieces, which need
    // mapping too.
    for (size_t i = 0; i < m.data.size(); i++) {
        tess_data_t *dp = m.data[i];
        // A segment chosen when the block was added is kept.
        if (dp->da_seg)
            continue;
        const tess_seg_t *hit = nullptr;
        for (size_t k = 0; k < given && !hit; k++) {
            const tess_seg_t *s = m.segs[k];
            if (!(s->flags & PDB_NOSPACE) && overlaps(dp, s))
                hit = s;
        }
        if (!hit && !strays.empty()) {
            // First in list order among the strays the block overlaps.
            auto it = strays.upper_bound(dp->address);
            if (it != strays.begin())
                --it;
            for (; it != strays.end() && it->first < block_end(dp); ++it)
                if (overlaps(dp, it->second) && (!hit || it->second->number < hit->number))
                    hit = it->second;
        }
        if (hit) {
            map_onto(dp, hit);
            continue;
        }
        tess_seg_t *ls = m.last_stray;
        // A block that begins exactly where the latest stray ends extends it: after a stray at 100
        // of size 10, a block at 110 needs no new segment.
        if (ls && dp->address == uint64_t(ls->load) + ls->size) {
            ls->size += dp->da_len;
            dp->da_seg = ls->number;
        } else {
            tess_seg_t *s = new tess_seg_t();
            s->number = uint32_t(m.segs.size() + 1);
            s->addr = s->load = dp->address;
            s->size = dp->da_len;
            s->flags = PDB_WRITE;
            s->name = strcache_printf("_stray_data_%u_", m.stray_count++);
            // Falls back to 1, since a delta of 0 would be no usable address unit.
            s->delta = m.code_delta ? m.code_delta : 1;
            s->space = m.code_spaces.empty() ? 0 : *m.code_spaces.begin();
            s->ranges = new std::vector<tess_segrange_t>();
            m.segs.push_back(s);
            seg_index_put(s);
            m.last_stray = s;
            strays.emplace(s->load, s);
            dp->da_seg = s->number;
        }
        DB_ASSERT(dp->da_seg != 0);
    }

    // 3: merging runs of touching blocks of one segment.
    std::stable_sort(m.data.begin(), m.data.end(), cmp_data_by_seg);
    std::vector<tess_data_t *> kept;
    kept.reserve(m.data.size());
    for (tess_data_t *dp : m.data) {
        tess_data_t *prev = kept.empty() ? nullptr : kept.back();
        // Only an exact fit merges: 100-10F and 110-11F become one block, while gaps and overlaps
        // stay separate. This is how the 16-byte records of a hex file become long blocks.
        if (prev && prev->da_seg == dp->da_seg && block_end(prev) == dp->address) {
            data_append(prev, dp);
            free_data(dp);
        } else {
            kept.push_back(dp);
        }
    }
    m.data = std::move(kept);

    // 4: a segment with gaps in its data becomes one segment per block.
    if (m.data.size() >= 2) {
        // Runs are gathered before any split, because split_segment changes da_seg. Splitting
        // leaves the numbers of the other runs valid, as new parts only go to the end.
        std::vector<std::pair<uint32_t, std::vector<tess_data_t *>>> runs;
        for (tess_data_t *dp : m.data) {
            if (runs.empty() || runs.back().first != dp->da_seg)
                runs.push_back({dp->da_seg, {}});
            runs.back().second.push_back(dp);
        }
        for (auto &[num, blocks] : runs)
            if (tess_seg_t *s = tess_get_segment(num))
                split_segment(s, blocks);
        // Blocks of later parts now have higher segment numbers, so the earlier order no longer
        // holds.
        std::stable_sort(m.data.begin(), m.data.end(), cmp_data_by_seg);
    }

    // 5: a segment grows down and up to its first block.
    std::map<uint32_t, tess_data_t *> first;
    for (tess_data_t *dp : m.data)
        first.emplace(dp->da_seg, dp);
    for (tess_seg_t *s : m.segs) {
        auto it = first.find(s->number);
        if (it == first.end() || it->second->da_len == 0)
            continue;
        tess_data_t *dp = it->second;
        // Taken before load moves down, or the old end would be lost.
        uint64_t oldEnd = uint64_t(s->load) + s->size;
        if (dp->address < s->load) {
            uint32_t down = s->load - dp->address;
            s->load = dp->address;
            // addr moves by the same amount as load, keeping their distance. Load 1000 and size
            // 100 with a block FF0-100F become load FF0 and size 110.
            s->addr -= down;
        }
        uint64_t end = std::max(oldEnd, block_end(dp));
        // A segment spanning the full 32-bit space would need a size of 100000000, which is capped
        // at FFFFFFFF.
        s->size = std::max<uint64_t>(s->size, end - s->load) > UINT32_MAX ? UINT32_MAX
                                                                           : uint32_t(std::max<uint64_t>(s->size, end - s->load));
    }

    if (tess_opts.verbose)
        print_summary();
    m.finished = true;
}

namespace {

bool cmp_line_by_addr(const tess_line_t *a, const tess_line_t *b)
{
    if (a->addr != b->addr)
        return a->addr < b->addr;
    if (a->line != b->line)
        return a->line < b->line;
    return a->file < b->file;
}

// The order line_in_file needs. The end address is the last tie-break, so the ends must be
// computed before sorting.
bool cmp_line_by_lineno(const tess_line_t *a, const tess_line_t *b)
{
    if (a->line != b->line)
        return a->line < b->line;
    if (a->addr != b->addr)
        return a->addr < b->addr;
    return a->end < b->end;
}

const char *seg_name_of(uint32_t seg)
{
    const tess_seg_t *s = tess_get_segment(seg);
    return s ? s->name : "";
}

} // namespace

// Gives each line an inclusive end address, one below the next line's start. It works on a sorted
// copy, so the order of the model's list stays as read.
void tess_compute_line_ends()
{
    if (tess_model.lines.empty())
        return;
    std::vector<tess_line_t *> byAddr(tess_model.lines);
    std::stable_sort(byAddr.begin(), byAddr.end(), cmp_line_by_addr);
    for (size_t i = 0; i + 1 < byAddr.size(); i++) {
        tess_line_t *l = byAddr[i];
        const tess_line_t *next = byAddr[i + 1];
        // Of several records at one address only the last gets the extent: starts 10, 10 and 18
        // end at 10, 10 and 17.
        if (next->addr == l->addr) {
            l->end = l->addr;
        } else if (next->addr - l->addr <= 255) {
            // A step of up to 255 bytes counts as one line's code; a larger one is taken as a gap,
            // and the line then covers only its own address.
            l->end = next->addr - 1;
        } else {
            l->end = l->addr;
            if (l->file == next->file)
                alert(1289);
        }
    }
    // The last line has no successor to end it.
    byAddr.back()->end = byAddr.back()->addr;
}

// Gives each file its own arrays of symbols and lines, the lines sorted by number for
// line_in_file. Old arrays are freed first, so it can run again after more records were added.
void tess_build_file_tables()
{
    tess_model_t &m = tess_model;
    int width = 0;
    for (const tess_seg_t *s : m.segs)
        width = std::max(width, int(strlen(s->name)));
    // One pass over each list: every file's array is filled in list order.
    std::vector<uint32_t> symFill(m.files.size()), lineFill(m.files.size());
    for (tess_file_t *f : m.files) {
        free(f->syms);
        free(f->lines);
        // At least one slot is requested even for a file without symbols, as a null array means
        // that the tables are not built.
        f->syms = static_cast<tess_sym_t **>(alloc_array(f->nsyms ? f->nsyms : 1, sizeof(tess_sym_t *)));
        f->lines = static_cast<tess_line_t **>(alloc_array(f->nlines ? f->nlines : 1, sizeof(tess_line_t *)));
    }
    for (tess_sym_t *s : m.syms)
        if (tess_file_t *f = tess_get_file(s->file)) {
            uint32_t &n = symFill[f->number - 1];
            // The array holds nsyms slots, so a surplus symbol is not stored.
            if (n < f->nsyms)
                f->syms[n++] = s;
        }
    for (tess_line_t *l : m.lines)
        if (tess_file_t *f = tess_get_file(l->file)) {
            uint32_t &n = lineFill[f->number - 1];
            if (n < f->nlines)
                f->lines[n++] = l;
        }
    for (tess_file_t *f : m.files) {
        if (tess_opts.verbose) {
            fprintf(stderr, "\nFile: %s\n", f->name);
            fprintf(stderr, "Symbols: %u\n", f->nsyms);
        }
        // Reports a file whose count disagrees with the symbols found. For lines, 607 does the
        // same.
        if (symFill[f->number - 1] != f->nsyms)
            alert(606);
        if (tess_opts.verbose >= 2)
            for (uint32_t i = 0; i < f->nsyms; i++)
                fprintf(stderr, "\t%-*s %-8lX %s\n", width, seg_name_of(f->syms[i]->seg),
                        (unsigned long)f->syms[i]->value, f->syms[i]->name);
        if (tess_opts.verbose)
            fprintf(stderr, "Lines: %u\n", f->nlines);
        if (lineFill[f->number - 1] != f->nlines)
            alert(607);
        std::stable_sort(f->lines, f->lines + f->nlines, cmp_line_by_lineno);
        if (tess_opts.verbose >= 2)
            for (uint32_t i = 0; i < f->nlines; i++) {
                const tess_line_t *l = f->lines[i];
                fprintf(stderr, "\t%5.5lu: %lX-%lX %s\n", (unsigned long)l->line, (unsigned long)l->addr,
                        (unsigned long)l->end, seg_name_of(l->seg));
            }
    }
}

// offset_format must take exactly one unsigned long. A per_row of 0 means 16.
void tess_hexdump(FILE *out, uint32_t start, unsigned per_row, const uint8_t *bytes, uint32_t count,
                  const char *offset_format, bool printable)
{
    if (per_row == 0)
        per_row = 16;
    for (uint32_t row = 0; row < count; row += per_row) {
        uint32_t n = std::min<uint32_t>(per_row, count - row);
        fprintf(out, offset_format, (unsigned long)(start + row));
        for (uint32_t i = 0; i < n; i++)
            fprintf(out, " %02X", bytes[row + i]);
        if (printable) {
            // Each byte takes three columns, so 20 bytes in rows of 16 leave 12 missing and 36
            // blanks, which lines up the text column.
            for (uint32_t i = n; i < per_row; i++)
                fputs("   ", out);
            fputc(' ', out);
            for (uint32_t i = 0; i < n; i++) {
                int c = bytes[row + i];
                fputc(c >= 0x20 && c < 0x7F ? c : '.', out);
            }
        }
        fputc('\n', out);
    }
}

// Traces the segment and its ranges; after a split each part lists the whole shared set.
void dump_segment(const tess_seg_t *seg)
{
    TRACEF("SEGMENT: \"%s\" @[%lX-%lX] space[%u] flags[%s] delta[%u]", seg->name, (unsigned long)seg->addr,
           (unsigned long)(seg->addr + seg->size - 1), seg->space, lists_psectFlagsToString(seg->flags), seg->delta);
    for (const tess_segrange_t &sr : *seg->ranges) {
        const tess_range_t *r = sr.sr_psect->ps_ranges[sr.sr_index];
        TRACEF("  RANGE: \"%s\" @[%lX-%lX] flags[%s]", sr.sr_psect->ps_name, (unsigned long)r->lo,
               (unsigned long)r->hi, lists_psectFlagsToString(sr.sr_psect->ps_flags));
    }
}

void dump_data_list()
{
    unsigned i = 0;
    for (const tess_data_t *dp : tess_model.data) {
        TRACEF("%-3u) addr[%lx] size[%lx]", i++, (unsigned long)dp->address, (unsigned long)dp->da_len);
        const tess_seg_t *s = tess_get_segment(dp->da_seg);
        TRACEF("     seg: %s", s ? s->name : "");
    }
}
