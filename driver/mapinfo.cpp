/*
 * Turns the linker's map text into psects in the driver's memory spaces and prints usage reports
 * from those spaces. mapinfo_read finds the column headings and hands each class block to
 * readClass, which looks up or makes the class and adds its psects. The printers walk spaces,
 * classes and psects, and all but mapinfo_hexUsage send their text through vprint, which the
 * shared collecting flag can mute. mapinfo_memmap runs the whole path for one map: set up the
 * spaces, read the map, then print through the dispatcher that mapinfo_install fills.
 */
#include "mapinfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "chipinfo.h"
#include "main.h"
#include "memxml.h"
#include "options.h"
#include "zep18_memory.h"
#include "shahash.h"
#include "state.h"
#include "stringcache.h"
#include "util.h"

namespace {

// Sizes are held undivided and divided by divisor just before printing, so a word class using 200h
// shows 100h (256).
struct unit_t {
    const char *name;
    uint32_t divisor;
};
// By the unit number of a class or space.
const unit_t units[] = {{"unit", 1}, {"bit", 1}, {"byte", 1}, {"word", 2}, {"nibble", 1}};
// The numbering of units again, by name, for lists_psectUsage; the null name ends it. The two
// tables must change together.
const lists_kindname_t unitKinds[] = {{"unit", 0}, {"bit", 1}, {"byte", 2}, {"word", 3}, {"nibble", 4}, {nullptr, 0}};

// A kind of 5 or more falls back to entry 0, so an unknown number does not read past the table.
const unit_t &unitOf(uint32_t kind)
{
    return units[kind < 5 ? kind : 0];
}

// A unit name, plural unless the number is 1.
std::string unitName(uint32_t kind, unsigned long n)
{
    std::string s = unitOf(kind).name;
    if (n != 1)
        s += 's';
    return s;
}

// Set by usage while it works out a memory summary. vprint then drops its text, so the class code
// can run for its totals alone.
bool collecting;


// Splits at blanks and line ends. A run of them is one gap, so leading or doubled blanks give no
// empty words.
std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        i = line.find_first_not_of(" \t\r\n", i);
        if (i == std::string::npos)
            break;
        const size_t e = line.find_first_of(" \t\r\n", i);
        w.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i));
        i = e == std::string::npos ? line.size() : e;
    }
    return w;
}

bool blank(const std::string &line)
{
    return line.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// n must be the length of prefix. A shorter string compares unequal, so "Len" does not match
// "Length".
bool startsWith(const std::string &s, const char *prefix, size_t n)
{
    return s.compare(0, n, prefix, n) == 0;
}

// Two messages go out for a bad line: its text, then number, which tells the missing column, with
// the position where it was looked for.
void malformed(const std::string &line, unsigned number, unsigned position)
{
    alert_noloc(162, line.c_str());
    alert_noloc(number, position);
}

// A class found in no space is added to OTHER, which is made on first need. It is then looked up
// again by name, so the caller gets the listed entry, and the class's next psect finds it at the
// first search.
lists_class_t *classFor(lists_space_t **spaces, const char *name)
{
    if (lists_class_t *c = lists_findClassInSpaces(*spaces, name))
        return c;
    lists_space_t *other = lists_findSpace(*spaces, "OTHER");
    if (!other) {
        lists_space_t t{};
        t.name = strcache_dup("OTHER");
        t.number = UINT32_MAX;
        t.kind = LISTS_UNIT_BYTES;
        other = lists_addSpace(spaces, &t);
    }
    lists_addClass(other, strcache_dup(name), LISTS_UNIT_BYTES, 0, 0, 0);
    return lists_findClassInSpaces(*spaces, name);
}

// The psect lines of one class; false when the class ended on a line
// without its length.
void readClass(FILE *map, lists_space_t **spaces, const std::string &cls, const unsigned col[5])
{
    enum { NAME, LINK, LOAD, LENGTH, SPACE };
    std::string line;
    while (main_readLine(map, line) && !blank(line)) {
        const std::vector<std::string> w = words(line);
        // Positions count from 1, and 0 stands for a heading that was not found. In a heading line
        // of TOTAL Name Link, Name is word 1, yet it is word 0 of a psect line, which lacks the
        // leading TOTAL.
        const auto word = [&](unsigned c) -> const std::string * {
            return col[c] >= 1 && col[c] <= w.size() ? &w[col[c] - 1] : nullptr;
        };
        const std::string *space = word(SPACE);
        if (!space) {
            malformed(line, 1520, col[SPACE]);
            continue;
        }
        // Tested before the other columns, so a line of this space is dropped without a message
        // even when they are missing.
        if (strtoul(space->c_str(), nullptr, 10) == 6)
            continue;
        const std::string *name = word(NAME), *link = word(LINK), *load = word(LOAD), *length = word(LENGTH);
        if (!name) {
            malformed(line, 1285, col[NAME]);
            continue;
        }
        if (!link) {
            malformed(line, 1286, col[LINK]);
            continue;
        }
        if (!load) {
            malformed(line, 1287, col[LOAD]);
            continue;
        }
        // Unlike the other columns, a missing length ends the class here; mapinfo_read goes on
        // with the next line.
        if (!length) {
            malformed(line, 1288, col[LENGTH]);
            return;
        }
        lists_class_t *c = classFor(spaces, cls.c_str());
        if (!c)
            continue;
        // The psect's unit may differ from that of its class. The three hex numbers are converted
        // from the one to the other, so the psect is stored in the class's unit.
        const uint32_t unit = lists_psectKindByPrefix(c, name->c_str());
        const auto value = [&](const std::string &s) {
            return lists_convertUnits(static_cast<uint32_t>(strtoul(s.c_str(), nullptr, 16)), unit, c->kind);
        };
        lists_addPsect(c, strcache_dup(name->c_str()), c->kind, nullptr, value(*link), value(*load), value(*length));
    }
}

void vprint(FILE *out, const char *format, va_list ap)
{
    if (collecting)
        return;
    if (out) {
        vfprintf(out, format, ap);
        fputc('\n', out);
    } else {
        // The newline is joined to the format, so text and line end go out in a single message.
        const std::string f = std::string(format) + "\n";
        alert_vprint_raw(f.c_str(), ap);
    }
}

// The share of a space in use: what lies outside the space's ranges (a
// psect the user placed there) does not make it more than full.
double share(unsigned long used, unsigned long size)
{
    const double p = lists_percent(double(used), double(size));
    return p > 100.0 ? 100.0 : p;
}

const char *spaceLabel(const lists_space_t *s)
{
    return s->description ? s->description : "";
}

// Gives at least 1, also for 0. For 1234h the shifts leave 123h, 12h, 1 and 0, which makes 4.
unsigned hexDigits(unsigned long v)
{
    unsigned n = 1;
    while (v >>= 4)
        n++;
    return n;
}

unsigned decDigits(unsigned long v)
{
    unsigned n = 1;
    while (v /= 10)
        n++;
    return n;
}

// Widths of the psect map's name, contents, address and size columns.
struct widths_t {
    int name = 5, contents = 8, address = 4, size = 1;
};

// The lengths follow the row format in mapinfo_psectMap. Two addresses, each with its h, and the
// dash between them take 2 * address + 5, so 4 digits need 13 and, with a blank on either side, a
// rule of 15. Change both together.
std::string rule(const widths_t &w, char c)
{
    return std::string(w.name + 2, c) + "|" + std::string(w.contents + 2, c) + "|" +
           std::string(2 * w.address + 7, c) + "|" + std::string(w.size + 10, c);
}

// Class usage and memory summary: the class lines, and one summary line
// per space.
void usage(FILE *out, const lists_space_t *spaces, bool summary)
{
    mapinfo_print(out, "%s", "");
    // For the summary the loop below still runs in full, but muted, because it fills lines and the
    // used fields.
    if (summary)
        collecting = true;
    else
        mapinfo_print(out, "Memory Class Usage:\n");
    std::vector<std::string> lines;
    // The const is cast away because the loop stores the usage in s->used.
    for (lists_space_t *s = const_cast<lists_space_t *>(spaces); s; s = s->next) {
        if ((s->name && !strcmp(s->name, "OTHER")) || s->hidden)
            continue;
        const bool named = *spaceLabel(s) != 0;
        mapinfo_print(out, "%s:", named ? spaceLabel(s) : "Extra space");
        // One range list is gathered over the space's classes. The space's size comes from it and
        // not from the sum of class sizes, in which addresses shared by two classes would count
        // twice.
        lists_range_t *merged = nullptr;
        unsigned long used = 0;
        for (lists_class_t *c = s->classes; c; c = c->next) {
            for (const lists_range_t *r = c->ranges; r; r = r->next)
                lists_addRange(&merged, r->lo, r->hi, 1);
            const unsigned long u = lists_psectUsage(c, unitKinds);
            const unsigned long size = lists_classFreeSize(c);
            // Added before the skip below, so a class that is hidden or has no size still counts
            // in the space's total.
            used += u;
            if (size == 0 || c->hide)
                continue;
            const unsigned long d = unitOf(c->kind).divisor;
            // The percentage is taken from the undivided numbers; a size that divides down to 0
            // units shows 0.0.
            if (named)
                mapinfo_print(out, "    %-20.20s used %5lXh (%6ld) of %5lXh %-7.7s (%5.1f%%)", c->name, u / d,
                              static_cast<long>(u / d), size / d, unitName(c->kind, size).c_str(),
                              size / d ? share(u, size) : 0.0);
            else
                mapinfo_print(out, "    %-20.20s used %5lXh (%6ld)", c->name, u / d, static_cast<long>(u / d));
        }
        if (!s->classes)
            mapinfo_print(out, "                         None available");
        mapinfo_print(out, "%s", "");
        const unsigned long size = lists_sizeAndFreeRanges(merged);
        const unsigned long d = unitOf(s->kind).divisor;
        char buf[256];
        // A space without a description gets its use but no size or percentage, whatever its
        // ranges hold.
        if (!named)
            snprintf(buf, sizeof buf, "    %-20.20s used %5lXh (%6ld)", "Extra sections", used / d,
                     static_cast<long>(used / d));
        else if (size == 0)
            snprintf(buf, sizeof buf, "    %-20.20s None available", spaceLabel(s));
        else
            snprintf(buf, sizeof buf, "    %-20.20s used %5lXh (%6ld) of %5lXh %-7.7s (%5.1f%%)", spaceLabel(s),
                     used / d, static_cast<long>(used / d), size / d, unitName(s->kind, size).c_str(),
                     size / d ? share(used, size) : 0.0);
        lines.push_back(buf);
        // programUsed is kept in the space's own unit, s->used undivided: for a word space 200h is
        // stored as 100h here and as 200h below.
        if (named && !strcmp(spaceLabel(s), "Program space"))
            co.programUsed = static_cast<uint32_t>(used / d);
        s->used = static_cast<uint32_t>(used);
    }
    if (!summary)
        return;
    // The flag must be cleared before the collected lines are printed, or vprint would drop them
    // too.
    collecting = false;
    const char *device = co.device && co.device->c_name ? co.device->c_name : nullptr;
    if (device)
        mapinfo_print(out, "%s Memory Summary:", device);
    else
        mapinfo_print(out, "Memory Summary:");
    for (const std::string &l : lines)
        mapinfo_print(out, "%s", l.c_str());
    mapinfo_print(out, "%s", "");
}

} // namespace

void mapinfo_print(FILE *out, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprint(out, format, ap);
    va_end(ap);
}

// Looks for the heading line, notes where the five columns stand, then reads class blocks up to
// SEGMENTS or a blank line. The blank line that closes a block is consumed by readClass and does
// not end the table; a second one in a row does.
void mapinfo_read(FILE *map, lists_space_t **spaces)
{
    if (!map || !spaces)
        return;
    static const struct {
        const char *word;
        size_t n;
    } heads[] = {{"Name", 4}, {"Link", 4}, {"Load", 4}, {"Length", 6}, {"Space", 5}};
    // A column left at 0 was not in the heading line. TOTAL takes word 0 there, so a column that
    // was found is at least 1.
    unsigned col[5] = {};
    std::string line;
    while (main_readLine(map, line)) {
        const size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos || line.compare(b, 5, "TOTAL") != 0 || line.find("Name") == std::string::npos)
            continue;
        const std::vector<std::string> w = words(line);
        for (unsigned k = 0; k < 5; k++)
            for (unsigned i = 0; i < w.size(); i++)
                if (startsWith(w[i], heads[k].word, heads[k].n)) {
                    col[k] = i;
                    break;
                }
        break;
    }
    while (main_readLine(map, line)) {
        if (startsWith(line, "SEGMENTS", 8) || blank(line))
            break;
        const std::vector<std::string> w = words(line);
        // A stray line is reported and passed over, so the classes after it are still read.
        if (w.empty() || w[0] != "CLASS") {
            alert_noloc(162, line.c_str());
            alert_noloc(1284);
            continue;
        }
        readClass(map, spaces, w.size() > 1 ? w[1] : std::string(), col);
    }
}

// Works in two passes: the first measures the psects to set the column widths, the second prints
// them. Both skip psects of length 0, for which link + length - 1 would fall below the start.
void mapinfo_psectMap(FILE *out, const lists_space_t *spaces)
{
    mapinfo_print(out, "\nPsect Usage Map:\n");
    size_t n = 0, c = 0;
    unsigned a = 0, sz = 0;
    for (const lists_space_t *s = spaces; s; s = s->next)
        for (const lists_class_t *k = s->classes; k; k = k->next)
            for (const lists_psect_t *p = k->psects; p; p = p->next) {
                if (!p->length)
                    continue;
                n = std::max(n, p->name ? strlen(p->name) : 0);
                c = std::max(c, p->description ? strlen(p->description) : 0);
                // The end is inclusive: link 100h and length 20h end at 11Fh. It is never below
                // the start, so its digits set the width of both addresses.
                a = std::max(a, hexDigits(static_cast<unsigned long>(p->link) + p->length - 1));
                sz = std::max(sz, decDigits(p->length));
            }
    widths_t w;
    // Names get 5 to 10 columns and contents 8 to 34; the row format cuts longer text to that
    // width.
    w.name = n <= 4 ? 5 : static_cast<int>(std::min<size_t>(n, 10));
    w.contents = c <= 7 ? 8 : static_cast<int>(std::min<size_t>(c, 34));
    w.address = static_cast<int>(std::clamp(a, 4u, 8u));
    w.size = static_cast<int>(std::max(1u, std::min(sz, 5u)));
    mapinfo_print(out, " %-*.*s | %-*.*s | %-*.*s | Size", w.name, w.name, "Psect", w.contents, w.contents,
                  "Contents", 2 * w.address + 5, 2 * w.address + 5, "Memory Range");
    mapinfo_print(out, "%s", rule(w, '-').c_str());
    for (const lists_space_t *s = spaces; s; s = s->next) {
        bool spacePrinted = false;
        for (lists_class_t *k = s->classes; k; k = k->next) {
            // Sorts the class's own list, so it must come before k->psects is read for the walk.
            lists_sortPsects(k, LISTS_SORT_LINK);
            bool classPrinted = false;
            for (const lists_psect_t *p = k->psects; p; p = p->next) {
                if (!p->length)
                    continue;
                // An empty rule parts a class from the one printed before it in the same space; a
                // class with nothing to print adds none.
                if (!classPrinted && spacePrinted)
                    mapinfo_print(out, "%s", rule(w, ' ').c_str());
                classPrinted = spacePrinted = true;
                const unsigned long end = static_cast<unsigned long>(p->link) + p->length - 1;
                mapinfo_print(out, " %-*.*s | %-*.*s | %*.*lXh - %*.*lXh | %*X %-7.7s", w.name, w.name,
                              p->name ? p->name : "", w.contents, w.contents, p->description ? p->description : "",
                              w.address, w.address, static_cast<unsigned long>(p->link), w.address, w.address, end,
                              w.size, p->length, unitName(k->kind, p->length).c_str());
            }
        }
        if (spacePrinted)
            mapinfo_print(out, "%s", rule(w, '-').c_str());
    }
    mapinfo_print(out, "%s", "");
}

void mapinfo_classUsage(FILE *out, const lists_space_t *spaces)
{
    usage(out, spaces, false);
}

void mapinfo_memorySummary(FILE *out, const lists_space_t *spaces)
{
    usage(out, spaces, true);
}

// Text before the line that starts with " Legend:" is left out, and the title goes out once in
// front of it. A null out means stdout here, and collecting has no effect. Without a usage file
// the output is one empty line.
void mapinfo_hexUsage(FILE *out, FILE *usage)
{
    FILE *to = out ? out : stdout;
    std::string line;
    bool on = false;
    while (usage && main_readLine(usage, line)) {
        if (!on && line.compare(0, 8, " Legend:") == 0) {
            fputs("HEX File Usage Map:\n\n", to);
            on = true;
        }
        if (on)
            fprintf(to, "%s\n", line.c_str());
    }
    fputc('\n', to);
}

namespace {
void digest(FILE *out, FILE *hex, const char *prefix, bool sha1)
{
    if (!hex)
        return;
    // The hash must cover the file from its first byte, wherever earlier use left the position.
    rewind(hex);
    uint8_t *d = sha1 ? sha1_stream(hex) : sha256_stream(hex);
    if (!d)
        return;
    mapinfo_print(out, "%s%s", prefix ? prefix : "", sha1 ? sha1_hex(d) : sha256_hex(d));
    // The buffer is this function's to free, which must wait until its hex text has been printed.
    free(d);
}
} // namespace

void mapinfo_sha1(FILE *out, FILE *hex, const char *prefix)
{
    digest(out, hex, prefix, true);
}

void mapinfo_sha256(FILE *out, FILE *hex, const char *prefix)
{
    digest(out, hex, prefix, false);
}

void mapinfo_install()
{
    util_summary_printers_t p{};
    p.psectMap = mapinfo_psectMap;
    p.classUsage = mapinfo_classUsage;
    p.memorySummary = mapinfo_memorySummary;
    p.hexUsage = [](FILE *out, FILE *hxl) { mapinfo_hexUsage(out, hxl); };
    p.digest = [](FILE *out, FILE *hex, const char *prefix, bool sha1) {
        (sha1 ? mapinfo_sha1 : mapinfo_sha256)(out, hex, prefix);
    };
    // The mask is read when the summary is printed, not when this is installed, so cf.f_summary
    // must be set before util_printSummaries runs.
    p.xmlSummary = [](const lists_space_t *spaces, bool) {
        memxml_write(cf.f_summary & (SUM_XML | SUM_XMLFULL), spaces);
    };
    util_setSummaryPrinters(p);
}

void mapinfo_memmap(const char *path)
{
    FILE *map = fopen(path, "r");
    if (!map)
        alert_noloc(141, "map", path);
    // The option runs before the memory phase, which it ends.
    // The descriptions come first: they give bit psects their unit.
    if (co.device) {
        driver_initMemory();
        driver_setupMemory();
        driver_describePsects();
    }
    // Classes the spaces already hold receive their psects here; the rest land in OTHER, which the
    // usage reports leave out but the psect map shows.
    mapinfo_read(map, &zep18_spaces());
    fclose(map);
    cf.f_summary = ov.summary;
    util_printSummaries(zep18_spaces(), cf.f_summary & (SUM_FILE | SUM_XML | SUM_XMLFULL));
}
