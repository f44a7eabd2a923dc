// The map file and the TMF records that come from the same walks over the
// psects. The legacy driver reads the map back, so the layout is fixed to
// the character.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

#include "alert.h"
#include "html.h"
#include "link.h"
#include "metadata.h"
#include "tmf.h"

namespace {

// All the printing below works from this one shared link state, so the order of calls counts. Rows
// for a module need that module's pieces still in L.pieces, and the closing call,
// cmap_add_linetab, first finishes the commons because they change psect lengths that the totals,
// the TMF records and the HTML bars then read.
link_state_t &L = link_state;

using u64 = uint64_t;

// Accepts null so that calls can be nested, as in rec(symPsect(s)), without a test in between;
// isClass and psectName below do need a real symbol.
link_psect_t *rec(const link_sym_t *s)
{
    return s ? s->sy_link : nullptr;
}

bool isClass(const link_sym_t *s)
{
    return s->sy_flags & LS_ISGROUP;
}

// A stored delta of 0 means that none was set and counts as 1, as does a missing psect, so callers
// can divide by the result without checking it.
uint32_t deltaOf(const link_psect_t *ps)
{
    return ps && ps->ps_delta ? ps->ps_delta : 1;
}

// The sum is made in 64 bits, so rounding up cannot wrap near the top of the 32-bit range. 10 by 4
// gives 13 / 4 = 3, and a divisor of 0 hands the value back unchanged.
uint32_t ceilDiv(u64 a, u64 b)
{
    return b ? uint32_t((a + b - 1) / b) : uint32_t(a);
}

// The pointer belongs to the symbol's own name string, so it holds only while that symbol and its
// name stay as they are.
const char *psectName(const link_sym_t *s)
{
    return s == L.absPsect || s->sy_name.empty() ? "(abs)" : s->sy_name.c_str();
}

// The option alone is not enough: records may be added only once the TMF writer has been
// initialised as well.
bool tmfOn()
{
    return !L.opt.tmf.empty() && tmf_initialised;
}

// The --ms= descriptions: name and three hexadecimal numbers.
struct space_t {
    std::string name;
    // high is one past the last address: cmap_spaces prints high - 1, and memoryBars takes it as
    // the total size of the space.
    uint32_t low, high, page;
};

// The position in the list is the memory space number. "code,0,2000,800" gives low 0, high 0x2000
// and page 0x800; strtoul stops by itself at the next comma. Fields left out at the end keep the 0
// they were initialised with, and a text without a comma is all name.
std::vector<space_t> spaces()
{
    std::vector<space_t> v;
    for (const std::string &m : L.opt.ms) {
        space_t s{};
        const size_t comma = m.find(',');
        s.name = m.substr(0, comma);
        uint32_t *num[] = {&s.low, &s.high, &s.page};
        size_t at = comma;
        for (uint32_t *n : num) {
            if (at == std::string::npos)
                break;
            *n = uint32_t(strtoul(m.c_str() + at + 1, nullptr, 16));
            at = m.find(',', at + 1);
        }
        v.push_back(s);
    }
    return v;
}

std::string spaceName(unsigned space)
{
    // The option texts are parsed again on each call, so nothing has to be kept in step with them.
    // A number past the list, or an entry without a name, becomes "Unknown".
    const std::vector<space_t> v = spaces();
    return space < v.size() && !v[space].name.empty() ? v[space].name : "Unknown";
}

bool spacesNamed()
{
    return !L.opt.ms.empty();
}

// The rows of one input: pieces of the current module (ps_size).
void psectRows(const char *input)
{
    FILE *m = L.map;
    if (m) {
        // A name of up to 15 characters leaves at least one blank before the first psect column. A
        // longer one gets a line of its own, followed by 16 blanks, so that the columns still line
        // up.
        if (strlen(input) < 16)
            fprintf(m, "%-16.15s", input);
        else
            fprintf(m, "%s\n%16s", input, "");
    }
    // The first row continues the line that already holds the input name, while later rows must
    // indent themselves. If it is still true after the loop, no row was printed and the line has
    // yet to be ended.
    bool first = true;
    // Only the psects this module gave a piece, in creation order.
    std::vector<link_psect_t *> v = L.pieces;
    // A psect may have been pushed more than once for the same module. Sorting by ps_order brings
    // the repeats together, which std::unique needs to drop them; otherwise a psect would get two
    // rows and two TMF records.
    std::sort(v.begin(), v.end(), [](const link_psect_t *a, const link_psect_t *b) { return a->ps_order < b->ps_order; });
    v.erase(std::unique(v.begin(), v.end()), v.end());
    for (link_psect_t *ps : v) {
        link_sym_t *s = L.psects[ps->ps_order];
        // ps_order indexes L.psects. A record that its symbol no longer points to, or one to which
        // this module added nothing, is left out.
        if (rec(s) != ps || !ps->ps_size)
            continue;
        const uint32_t d = deltaOf(ps);
        const uint32_t scale = ps->ps_scale ? ps->ps_scale : 1;
        uint32_t link, load;
        if (isClass(s)) {
            link = load = 0;
        } else if (L.opt.R) {
            // With this option the bases are left out, so both columns show the position inside
            // the psect.
            link = ps->ps_offset / d;
            load = ceilDiv(ps->ps_offset, scale) / d;
        } else {
            // Base and offset are added in 64 bits before the division by the delta: base 0x1000,
            // offset 0x20 and delta 2 show as 810. For the load address the offset is first turned
            // into load units, so with scale 8 the same offset counts as 4.
            link = uint32_t((u64(ps->ps_base) + ps->ps_offset) / d);
            load = uint32_t((u64(ps->ps_load) + ceilDiv(ps->ps_offset, scale)) / d);
        }
        const uint32_t size = ps->ps_size / d;
        if (m) {
            if (!first)
                fprintf(m, "%16s", "");
            fprintf(m, "%-30.30s %8X %8X %8X", psectName(s), link, load, size);
            if (spacesNamed())
                fprintf(m, "%9X   %10s", ps->ps_selector, spaceName(ps->ps_space).c_str());
            else
                fprintf(m, "%9X  %6X", ps->ps_selector, unsigned(ps->ps_space));
            if (scale != 1)
                fprintf(m, " %5X", scale);
            fputc('\n', m);
        }
        first = false;
        if (tmfOn()) {
            tmf_psect_t t{};
            t.obj = input;
            t.name = psectName(s);
            t.cls = ps->ps_class && !ps->ps_class->sy_name.empty() ? ps->ps_class->sy_name.c_str() : nullptr;
            t.space = ps->ps_space;
            t.link = link;
            t.load = load;
            // The record wants load units, rounded up. A remainder adds a whole delta, so that the
            // division below still yields one more unit: size 10 with scale 8 and delta 1 becomes
            // 1 + 1 = 2.
            uint32_t len = ps->ps_size / scale;
            if (ps->ps_size % scale)
                len += d;
            t.length = len / d;
            t.delta = d;
            t.reloc = ps->ps_reloc ? ps->ps_reloc : 1;
            tmf_add_psect(&t);
        }
    }
    if (m && first)
        fputc('\n', m);
}

} // namespace

void cmap_header(const std::vector<std::string> &args)
{
    FILE *m = L.map;
    if (!m)
        return;
    fputs("Veltrona Lumora ", m);
    if (!L.opt.verProduct.empty())
        fprintf(m, "%s ", L.opt.verProduct.c_str());
    else
        fputs("C Compiler ", m);
    if (!L.opt.verVersion.empty())
        fputs(L.opt.verVersion.c_str(), m);
    if (!L.opt.verBuild.empty())
        fprintf(m, " (%s)", L.opt.verBuild.c_str());
    fputs("\n\nLinker command line:\n\n", m);
    size_t col = 0;
    // The floor of 10 keeps width - 4 from wrapping below zero in unsigned arithmetic when a tiny
    // width is asked for.
    const size_t width = size_t(std::max(L.opt.width, 10));
    for (const std::string &a : args) {
        if (a.compare(0, 2, "-B") == 0)
            continue;
        // The four columns held back leave room for the separating blank and the backslash. With
        // width 80 the limit is 76: at column 70 an argument of 6 characters moves to a new line,
        // where the count restarts at 2 for the indent. An argument longer than a line is printed
        // whole, not split.
        if (col + a.size() >= width - 4) {
            fputs("\\\n  ", m);
            col = 2;
        }
        fprintf(m, "%s ", a.c_str());
        col += a.size() + 1;
    }
    fputs("\n\n", m);
}

void cmap_spaces()
{
    FILE *m = L.map;
    if (!m)
        return;
    if (spacesNamed()) {
        fprintf(m, "MEMORY SPACES\n\n%16sName           Low     High     Page\n", "");
        for (const space_t &s : spaces())
            fprintf(m, "%16s%-9.9s %8X %8X %8X\n", "", s.name.c_str(), s.low, s.high - 1, s.page);
    }
    // These headings belong to the rows that psectRows prints later. Both choose the wide or
    // narrow space column by the same test, spacesNamed, so a change to one needs the same change
    // in the other.
    fprintf(m, "\n\n%16sName                               Link     Load   Length Selector   Space", "");
    fputs(spacesNamed() ? "         Scale\n" : " Scale\n", m);
}

void cmap_add_psect()
{
    // The pieces of the module just read must still be listed at this point. Without a current
    // input the name column stays blank.
    psectRows(L.curInput ? L.curInput : "");
}

void cmap_commons()
{
    // The compiled stack was added at the end of pass 1, outside every module.
    for (link_sym_t *s : L.psects)
        if (link_psect_t *ps = rec(s))
            ps->ps_offset += ps->ps_extra;
    // Without commons the sizes and the piece list are left as they are. The loop above has run by
    // then, though, and it adds ps_extra to the length each time, so this function must run just
    // once per link.
    bool any = false;
    for (link_sym_t *s : L.psects)
        if (link_psect_t *ps = rec(s); ps && ps->ps_common)
            any = true;
    if (!any)
        return;
    for (link_sym_t *s : L.psects) {
        link_psect_t *ps = rec(s);
        if (!ps)
            continue;
        // Sizes left over from the last module are cleared first, since psectRows prints whatever
        // has a nonzero size among the pieces.
        ps->ps_size = 0;
        if (!ps->ps_common)
            continue;
        // The commons start at the next aligned offset, so the row shows where they begin: offset
        // 0x13 with alignment 4 becomes 0x14. The psect has to be pushed to L.pieces below,
        // because psectRows looks only there.
        if (ps->ps_reloc && !(s->sy_flags & LS_BIGSEG))
            ps->ps_offset = ceilDiv(ps->ps_offset, ps->ps_reloc) * ps->ps_reloc;
        ps->ps_size = ps->ps_common;
        L.pieces.push_back(ps);
    }
    if (L.map)
        fputc('\n', L.map);
    psectRows("COMMON");
    link_endPieces();
}

namespace {

// Starts at 1 so that a value of 0 still gets a digit; 0x1234 is shifted three times before it
// runs out and gives 4.
unsigned hexDigits(uint32_t v)
{
    unsigned n = 1;
    while (v >>= 4)
        n++;
    return n;
}

bool ordinary(const link_sym_t *s)
{
    return s && !(s->sy_flags & LS_NAMESPACE);
}

// The psect whose delta and name a symbol shows.
const link_sym_t *symPsect(const link_sym_t *s)
{
    // When the symbol's psect has no record but itself refers to another psect, that one is used.
    // The result can be null or still lack a record, which is why callers pass it through rec.
    const link_sym_t *p = s->sy_psect;
    if (p && !rec(p) && p->sy_psect)
        p = p->sy_psect;
    return p;
}

void totalRow(link_sym_t *s)
{
    FILE *m = L.map;
    link_psect_t *ps = rec(s);
    // Empty psects are listed only when a debug level is set.
    if (!ps->ps_offset && L.opt.debug == 0)
        return;
    const uint32_t d = deltaOf(ps);
    fprintf(m, "%16s%-30.30s ", "", psectName(s));
    if (L.opt.R)
        fprintf(m, "%8c", ' ');
    else
        fprintf(m, "%8X", ps->ps_base / d);
    fprintf(m, " %8X %8X", ps->ps_load / d, ps->ps_offset / d);
    if (spacesNamed())
        fprintf(m, "    %-10s", spaceName(ps->ps_space).c_str());
    else
        fprintf(m, " %9d", int(ps->ps_space));
    fputc('\n', m);
}

// The fourth character is the number of the memory space: totals turns "ABS2" into space 2 and
// lists the absolute objects of that space under the class.
bool absClassName(const std::string &n)
{
    return n.size() == 4 && n.compare(0, 3, "ABS") == 0;
}

// Gathers the absolute objects of one space into runs and prints a row for each run. Entries at 20
// with size 2, 20 with size 4 and 24 with size 1 make a single row: the second raises the size to
// 4, and the third starts exactly at the end and makes it 5.
void absRuns(unsigned space)
{
    FILE *m = L.map;
    std::vector<size_t> idx;
    for (size_t i = 0; i < L.dabs.size(); i++)
        if (L.dabs[i].space == space)
            idx.push_back(i);
    std::stable_sort(idx.begin(), idx.end(),
                     [](size_t a, size_t b) { return L.dabs[a].address < L.dabs[b].address; });
    for (size_t i = 0; i < idx.size();) {
        const uint32_t at = L.dabs[idx[i]].address;
        uint32_t size = L.dabs[idx[i]].size;
        size_t j = i + 1;
        for (; j < idx.size(); j++) {
            const link_dabs_t &n = L.dabs[idx[j]];
            // The 64-bit sum keeps a run that ends at the very top of the address range from
            // appearing to continue at address 0.
            if (n.address == u64(at) + size)
                size += n.size;
            else if (n.address == at)
                size = std::max(size, n.size);
            else
                break;
        }
        fprintf(m, "%16s%-30.30s ", "", ("abs_s" + std::to_string(space)).c_str());
        fprintf(m, "%8lX %8lX %8lX", static_cast<unsigned long>(at), static_cast<unsigned long>(at),
                static_cast<unsigned long>(size));
        if (spacesNamed())
            fprintf(m, "    %-10s", spaceName(space).c_str());
        else
            fprintf(m, " %9d", int(space));
        fputc('\n', m);
        i = j;
    }
}

void totals()
{
    FILE *m = L.map;
    fputs("\nTOTAL           Name                               Link     Load   Length     Space\n", m);
    for (link_sym_t *c : L.psects) {
        if (!isClass(c) || !rec(c))
            continue;
        link_psect_t *cp = rec(c);
        fprintf(m, "        CLASS   %-15.15s", c->sy_name.c_str());
        // ps_high is one past the end, so 0 means that no bounds are known and is kept away from
        // the subtraction.
        if (L.opt.debug >= 1 && cp->ps_high)
            fprintf(m, " Bounds: %X-%X", cp->ps_low, cp->ps_high - 1);
        fputc('\n', m);
        if (!L.dabs.empty() && absClassName(c->sy_name))
            absRuns(unsigned(c->sy_name[3] - '0'));
        // Each class walks the whole psect list and picks its own members, which keeps them in
        // creation order within the class.
        for (link_sym_t *s : L.psects)
            if (!isClass(s) && rec(s) && s->sy_link->ps_class == c)
                totalRow(s);
        fputc('\n', m);
    }
    bool header = false;
    // What is left are psects outside any class. The heading waits for the first one with
    // contents, so a link without such psects shows no empty group.
    for (link_sym_t *s : L.psects) {
        link_psect_t *ps = rec(s);
        if (isClass(s) || !ps || ps->ps_class || !ps->ps_offset)
            continue;
        if (!header)
            fputs("        CLASS   UNCLASSED\n", m);
        header = true;
        totalRow(s);
    }
}

void segments()
{
    FILE *m = L.map;
    std::vector<const link_seg_t *> v;
    for (const link_seg_t &g : L.segs)
        v.push_back(&g);
    // Pointers are sorted, not the segments, so that L.segs keeps its own order. Segments with the
    // same load address fall back on sg_seq, which keeps the map repeatable.
    std::stable_sort(v.begin(), v.end(), [](const link_seg_t *a, const link_seg_t *b) {
        return a->load != b->load ? a->load < b->load : a->sg_seq < b->sg_seq;
    });
    fputs("\n\nSEGMENTS        Name                           Load    Length   Top    Selector   Space  Class", m);
    if (L.usedD)
        fputs("     Delta", m);
    fputs("\n\n", m);
    for (const link_seg_t *g : v) {
        if (!g->length)
            continue;
        const uint32_t d = g->delta ? g->delta : 1;
        // Top is the address after the last one. Load 0x100, length 0x20 and delta 2 print as 80,
        // 10 and 90.
        fprintf(m, "%16s%-30.30s %6.6X  %6.6X  %6.6X  %8X", "", g->sg_name.c_str(), g->load / d, g->length / d,
                uint32_t((u64(g->load) + g->length) / d), g->selector);
        if (spacesNamed())
            fprintf(m, "     %-10s  %-8.8s", spaceName(g->space).c_str(), g->cls.c_str());
        else
            fprintf(m, "     %3d  %-8.8s", int(g->space), g->cls.c_str());
        if (L.usedD)
            fprintf(m, "%5u", unsigned(d));
        fputc('\n', m);
    }
}

// The widest value is taken before any division by a delta, so a divided value fits the column
// too.
unsigned valueWidth()
{
    uint32_t most = 0;
    for (uint32_t slot : L.usedSlots)
        if (const link_sym_t *s = L.symtab[slot]; ordinary(s))
            most = std::max(most, s->sy_value);
    return hexDigits(most);
}

const std::string &className(const link_psect_t *cls)
{
    // A static string, because callers keep references to the result; a temporary would be gone by
    // the time they use it.
    static const std::string none;
    return cls ? cls->ps_sym->sy_name : none;
}

// The unused ranges of the classes; printed with a map, handed to the TMF
// file whenever one is written.
void unused()
{
    FILE *m = L.map;
    if (m)
        fputc('\n', m);
    if (L.master.empty())
        return;
    const unsigned w = valueWidth();
    // A copy is sorted, since L.master is the allocator's list. Sorting by class name and then by
    // load address puts neighbouring ranges of a class next to each other, which the merging below
    // depends on.
    std::vector<link_range_t> v = L.master;
    std::stable_sort(v.begin(), v.end(), [](const link_range_t &a, const link_range_t &b) {
        const std::string &na = className(a.cls), &nb = className(b.cls);
        return na != nb ? na < nb : a.load < b.load;
    });
    if (m)
        fputs("\nUNUSED ADDRESS RANGES\n\n        Name                Unused          Largest block    Delta\n", m);
    const link_psect_t *lastCls = nullptr;
    // Needed beside lastCls because a null class is a valid value: without the flag, a first range
    // without a class would look like a continuation.
    bool anyCls = false;
    uint32_t lastLoad = 0, lastLen = 0;
    for (size_t i = 0; i < v.size();) {
        const link_range_t &r = v[i];
        // Left out are empty ranges, the ABS classes when there are absolute objects, and an exact
        // repeat of the range that ended the previous row.
        if (!r.length || (!L.dabs.empty() && absClassName(className(r.cls))) ||
            (anyCls && r.cls == lastCls && r.load == lastLoad && r.length == lastLen)) {
            i++;
            continue;
        }
        const bool firstOfClass = !anyCls || r.cls != lastCls;
        const std::string &cn = className(r.cls);
        uint32_t largest = r.length;
        size_t j = i;
        // Ranges of one class that touch are shown as one, but the largest block stays the largest
        // single range: 0 with length 0x800 and 800 with length 0x400 print as 0-BFF with block
        // 800. An overrun ends the merge, because it is printed behind the last address of its own
        // range.
        while (j + 1 < v.size() && !v[j].overrun && v[j + 1].cls == r.cls &&
               v[j + 1].load == u64(v[j].load) + v[j].length) {
            j++;
            largest = std::max(largest, v[j].length);
        }
        const uint32_t first = r.load, last = uint32_t(u64(v[j].load) + v[j].length - 1);
        if (m) {
            if (firstOfClass)
                fprintf(m, "        %-16.16s ", cn.c_str());
            else
                fprintf(m, "%24s ", "");
            fprintf(m, "%*.*X-%*.*X", int(w), int(w), first, int(w), int(w), last);
            if (v[j].overrun)
                fprintf(m, "+%*.*X", int(w), int(w), v[j].overrun);
            else
                fprintf(m, "%*s", int(w), "");
            fprintf(m, "     %6lX", static_cast<unsigned long>(largest));
            if (firstOfClass && L.usedD && r.cls && r.cls->ps_delta)
                fprintf(m, "           %u", unsigned(r.cls->ps_delta));
            fputc('\n', m);
        }
        // The TMF file gets the merged range with an inclusive last address, with or without a
        // map; ranges of a class without a name have nothing to be filed under.
        if (tmfOn() && !cn.empty())
            tmf_add_unused(cn.c_str(), deltaOf(r.cls), first, last);
        anyCls = true;
        lastCls = r.cls;
        lastLoad = v[j].load;
        lastLen = v[j].length;
        i = j + 1;
    }
}

// Filled by columns: n and p are the longest symbol and psect names, w is the width of a value.
// Blank and filled entries are padded from the same numbers.
struct symcol_t {
    size_t n, p;
    unsigned w;
};

void valuePart(FILE *m, const link_sym_t *s, const symcol_t &c)
{
    if (link_symType(s) == OBJ_SYM_EXTERN) {
        // An external symbol has no value to show. Its blanks match the filled form, a space, the
        // psect name, a space and the value, which is p + 2 + w characters.
        fprintf(m, "%*c", int(c.p + 2 + c.w), ' ');
        return;
    }
    const link_sym_t *p = symPsect(s);
    const link_psect_t *pr = rec(p);
    const char *pn = p ? psectName(p) : "(abs)";
    // In this form w includes the five characters of the selector and its colon, which columns
    // added, so w - 5 is left for the digits. The value is printed undivided here; the other form
    // divides it by the delta.
    if (L.opt.eight)
        fprintf(m, " %-*s %4.4X:%*.*X", int(c.p), pn, pr ? pr->ps_selector : 0u, int(c.w - 5), int(c.w - 5),
                s->sy_value);
    else
        fprintf(m, " %-*s %*.*X", int(c.p), pn, int(c.w), int(c.w), s->sy_value / deltaOf(pr));
}

symcol_t columns(std::vector<const link_sym_t *> *v)
{
    for (uint32_t slot : L.usedSlots)
        if (const link_sym_t *s = L.symtab[slot]; ordinary(s))
            v->push_back(s);
    symcol_t c{0, 0, valueWidth()};
    if (L.opt.eight)
        c.w += 5;
    for (const link_sym_t *s : *v)
        c.n = std::max(c.n, s->sy_name.size());
    for (const link_sym_t *s : L.psects)
        c.p = std::max(c.p, strlen(psectName(s)));
    return c;
}

// The metadata symbols of the features "cached in RAM" (1) and "absolute" (2).
void featureLists()
{
    if (!L.md)
        return;
    std::vector<const link_sym_t *> v;
    // Called only for the widths, so that these lists line up with the symbol table; the collected
    // symbols are not used.
    const symcol_t c = columns(&v);
    for (auto [bit, name] : {std::pair<uint64_t, const char *>{1, "cached in RAM"}, {2, "absolute"}}) {
        uint32_t total = 0;
        bool any = false;
        for (uint32_t i = 0; i < md_countSymbols(L.md); i++) {
            const md_symbol_t *s = md_getSymbolAt(L.md, i);
            const uint64_t f = md_getSymbolFlags(s);
            // A symbol needs both the bit of the feature and the 0x1000 bit. One that has both
            // feature bits appears in both lists and counts towards both totals.
            if (!(f & bit) || !(f & 0x1000))
                continue;
            if (!any)
                fprintf(L.map, "\n\nSymbols %s\n\n", name);
            any = true;
            const char *base = md_getSymbolBasename(s);
            fprintf(L.map, "%-*s %-*u\n", int(c.n), base ? base : "", int(c.p), md_getSymbolSize(s));
            total += md_getSymbolSize(s);
        }
        if (any)
            fprintf(L.map, "\nTotal: %u bytes\n", total);
    }
}

void symbolTable()
{
    FILE *m = L.map;
    std::vector<const link_sym_t *> v;
    const symcol_t c = columns(&v);
    std::stable_sort(v.begin(), v.end(), [](const link_sym_t *a, const link_sym_t *b) {
        // Equal values, or a table not sorted by value, fall through to the name, and symbols of
        // the same name to sy_seq, so the order is the same on each run.
        if (L.opt.N && a->sy_value != b->sy_value)
            return a->sy_value < b->sy_value;
        return a->sy_name != b->sy_name ? a->sy_name < b->sy_name : a->sy_seq < b->sy_seq;
    });
    fputc('\n', m);
    // The title is 12 characters long, so width 80 puts 34 blanks before it.
    if (L.opt.width > 12)
        fprintf(m, "%*s", (L.opt.width - 12) / 2, "");
    fputs("Symbol Table\n\n", m);
    auto line = [&](const link_sym_t *s) {
        fprintf(m, "        %-*s", int(c.n), s->sy_name.c_str());
        valuePart(m, s, c);
        fputc('\n', m);
    };
    auto inPsect = [](const link_sym_t *s, const link_sym_t *ps) { return symPsect(s) == ps; };
    // The symbols are grouped by class first, then by the psects that have no class. Inside a
    // group they keep the order of the sort above.
    if (L.opt.Nmode == 'c') {
        for (const link_sym_t *cls : L.psects) {
            if (!isClass(cls))
                continue;
            fprintf(m, "\nCLASS   %-15.15s\n", cls->sy_name.c_str());
            for (const link_sym_t *s : v) {
                const link_sym_t *p = symPsect(s);
                if (p && rec(p) && rec(p)->ps_class == cls)
                    line(s);
            }
        }
        for (const link_sym_t *ps : L.psects) {
            if (isClass(ps) || !rec(ps) || rec(ps)->ps_class)
                continue;
            fprintf(m, "\nPSECT   %-9.9s\n", psectName(ps));
            for (const link_sym_t *s : v)
                if (inPsect(s, ps))
                    line(s);
        }
        return;
    }
    if (L.opt.Nmode == 's') {
        for (unsigned space = 0;; space++) {
            std::vector<const link_sym_t *> in;
            for (const link_sym_t *s : v) {
                // A symbol without a psect record counts as belonging to space 0.
                const link_psect_t *pr = rec(symPsect(s));
                if ((pr ? pr->ps_space : 0) == space)
                    in.push_back(s);
            }
            if (in.empty())
                break;
            fprintf(m, "\nSPACE   %u\n", space);
            for (const link_sym_t *s : in)
                line(s);
        }
        return;
    }
    // At least one entry a line, however long the names.
    const size_t entry = c.n + 3 + c.w + c.p;
    // Raising the width to at least 1 keeps the subtraction from wrapping. With width 80 and
    // entries of 26 characters, 79 / 26 gives 3 per line.
    const size_t per = std::max<size_t>(1, (size_t(std::max(L.opt.width, 1)) - 1) / entry);
    size_t col = 0;
    for (const link_sym_t *s : v) {
        if (col)
            fputs("  ", m);
        fprintf(m, "%-*s", int(c.n), s->sy_name.c_str());
        valuePart(m, s, c);
        if (++col == per) {
            fputc('\n', m);
            col = 0;
        }
    }
    if (col)
        fputc('\n', m);
}

} // namespace

// ---- TMF records of the end of pass 1 and of pass 2, and the HTML page ----

namespace {

// The input or library module a symbol was first entered in.
std::string inputOfSym(const link_sym_t *s)
{
    // Libraries are looked up first, because sy_file alone names only the library and sy_module
    // picks the member. If neither table knows the number, the result is empty.
    auto lib = L.libModules.find(s->sy_file);
    if (lib != L.libModules.end() && s->sy_module < lib->second.size())
        return lib->second[s->sy_module];
    return s->sy_file < L.inputs.size() ? L.inputs[s->sy_file].name : "";
}

} // namespace

void link_tmfPass1()
{
    if (!tmfOn())
        return;
    // Per input: psect numbers (pnum$) and splits (psplit$).
    std::map<std::string, std::map<uint32_t, std::string>> pnum;
    // Both tables are filled while the symbols are walked and joined only afterwards, as the
    // symbol that names a psect number can come after the split that mentions it.
    std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> splits;
    for (uint32_t slot : L.usedSlots) {
        const link_sym_t *s = L.symtab[slot];
        if (!ordinary(s) || !(s->sy_flags & LS_GLOBAL))
            continue;
        const link_sym_t *p = symPsect(s);
        const link_psect_t *pr = rec(p);
        const std::string file = inputOfSym(s);
        // A pnum$ symbol links a number to the psect name after the prefix. A psplit$ symbol packs
        // two such numbers into its value: 0x00030005 has parent 3 and child 5.
        if (s->sy_name.compare(0, 5, "pnum$") == 0)
            pnum[file][s->sy_value] = s->sy_name.substr(5);
        else if (s->sy_name.compare(0, 7, "psplit$") == 0)
            splits[file].push_back({s->sy_value >> 16, s->sy_value & 0xFFFF});
        tmf_symbol_t t{};
        t.label = s->sy_name.c_str();
        t.value = s->sy_value;
        // The unsigned difference is read as signed, so a psect linked at 0x2000 and loaded at
        // 0x1000 gets -0x1000.
        t.loadadj = pr ? int32_t(pr->ps_load - pr->ps_base) : 0;
        const link_sym_t *cls = pr ? pr->ps_class : nullptr;
        t.cls = cls && !cls->sy_name.empty() ? cls->sy_name.c_str() : "ABS";
        t.space = pr ? pr->ps_space : 0;
        // A named absolute object knows its memory space itself, and that overrides the one taken
        // from the psect.
        if (auto d = L.dabsNamed.find(s->sy_name); d != L.dabsNamed.end())
            t.space = L.dabs[d->second].space;
        t.psect = p && !p->sy_name.empty() ? p->sy_name.c_str() : "-";
        t.file = file.empty() ? nullptr : file.c_str();
        tmf_add_symbol(&t);
    }
    // Sorted so that the records do not depend on the order of the symbol table. A pair is written
    // only if both numbers have a name in the same input.
    for (auto &[file, list] : splits) {
        std::sort(list.begin(), list.end());
        const std::map<uint32_t, std::string> &num = pnum[file];
        for (const auto &[parent, child] : list) {
            auto a = num.find(parent), b = num.find(child);
            if (a != num.end() && b != num.end())
                tmf_add_split(a->second.c_str(), b->second.c_str());
        }
    }
    for (const link_dabs_t &d : L.dabs) {
        tmf_dabs_t t{d.name.empty() ? "-" : d.name.c_str(), d.space, d.address, d.size};
        tmf_add_dabs(&t);
    }
    for (const link_seg_t &g : L.segs) {
        if (!g.length)
            continue;
        const uint32_t d = g.delta ? g.delta : 1;
        tmf_segment_t t{g.sg_name.c_str(), g.space, g.link / d, g.load, g.length / d, d};
        tmf_add_segment(&t);
    }
}

namespace {

void tmfLines()
{
    if (!tmfOn())
        return;
    char cwd[4096];
    const std::string here = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
    // Many line records share a file name, so each full path is built once, on first use. The
    // separate flags are needed because an empty name is a valid result.
    std::vector<std::string> full(L.lineName.size()); // by name number, once made
    std::vector<bool> made(L.lineName.size());
    for (const link_line_t &e : L.lines) {
        if (!made[e.file]) {
            const std::string &name = *L.lineName[e.file];
            made[e.file] = true;
            // Names that start with a slash or backslash or have a drive colon are complete
            // already, and an empty name stays empty. If the working directory cannot be read, the
            // prefix is empty and names stay as given.
            full[e.file] = name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')
                               ? name
                               : here + name;
        }
        const std::string &file = full[e.file];
        const link_psect_t *pr = rec(e.psect);
        const link_sym_t *cls = pr ? pr->ps_class : nullptr;
        tmf_line_t t{};
        t.tmfln_obj = L.lineName[e.input]->c_str();
        t.tmfln_file = file.c_str();
        t.tmfln_line = e.line;
        t.tmfln_addr = e.address;
        t.tmfln_psect = e.psect ? psectName(e.psect) : "-";
        t.tmfln_class = cls && !cls->sy_name.empty() ? cls->sy_name.c_str() : "ABS";
        tmf_add_line(&t);
    }
}

// The graphical memory usage map of the HTML page.
void memoryBars()
{
    if (L.opt.udf.empty() || !spacesNamed())
        return;
    html_heading(2, "Graphical memory usage map");
    const std::vector<space_t> named = spaces();
    // A space without psects is passed over, but the loop goes on while some psect with contents
    // lies in a higher one.
    for (unsigned space = 0;; space++) {
        std::vector<const link_sym_t *> in;
        bool higher = false;
        for (const link_sym_t *s : L.psects) {
            const link_psect_t *ps = rec(s);
            if (!ps || isClass(s))
                continue;
            if (ps->ps_space == space)
                in.push_back(s);
            else if (ps->ps_space > space && ps->ps_offset)
                higher = true;
        }
        if (!in.empty()) {
            const space_t *sp = space < named.size() ? &named[space] : nullptr;
            const uint32_t total = sp ? sp->high : 0, page = sp ? sp->page : 0;
            html_printf("Psects for memory space \"%s\"; total memory %lXh; page size %lXh<br>\n",
                        sp && !sp->name.empty() ? sp->name.c_str() : "Unknown", static_cast<unsigned long>(total),
                        static_cast<unsigned long>(page));
            if (page) {
                html_startBar(100, 5);
                // With page nonzero and no larger than total there is at least one page, so 100 /
                // pages cannot divide by zero.
                if (page <= total) {
                    const uint32_t pages = total / page;
                    for (uint32_t i = 0; i < pages; i++) {
                        html_barSegment(0, "black");
                        html_barSegment(double(100 / pages), "white");
                    }
                }
                html_barSegment(0, "black");
                html_endBar();
            }
            // A space of no size has nothing to show the psects against.
            if (total) {
                std::stable_sort(in.begin(), in.end(), [](const link_sym_t *a, const link_sym_t *b) {
                    return rec(a)->ps_base / deltaOf(rec(a)) < rec(b)->ps_base / deltaOf(rec(b));
                });
                html_startBar(100, 10);
                double at = 0;
                bool blue = true;
                for (const link_sym_t *s : in) {
                    const link_psect_t *ps = rec(s);
                    if (!ps->ps_offset)
                        continue;
                    const double start = double(ps->ps_base / deltaOf(ps));
                    // Gaps are drawn in gray. With total 0x100, a psect of 0x40 at 0 takes 25
                    // percent in blue, and one at 0x80 is preceded by 25 percent of gray.
                    if (start > at)
                        html_barSegment((start - at) * 100.0 / total, "gray");
                    const double size = double(ps->ps_offset) / deltaOf(ps);
                    html_barSegment(size * 100.0 / total, blue ? "blue" : "red");
                    blue = !blue;
                    // The maximum keeps the position from moving back when a psect lies inside an
                    // earlier one.
                    at = std::max(at, start + size);
                }
                if (at < total)
                    html_barSegment((total - at) * 100.0 / total, "gray");
                html_endBar();
            }
        }
        if (!higher)
            break;
    }
}

} // namespace

// Closes the map. The commons come first because they still change psect lengths. The steps
// outside the map tests also serve the TMF file and the HTML page, so they run without a map and
// decide for themselves whether there is anything to write.
void cmap_add_linetab()
{
    cmap_commons();
    if (L.map) {
        totals();
        segments();
    }
    unused();
    if (L.map) {
        symbolTable();
        featureLists();
    }
    tmfLines();
    memoryBars();
}

