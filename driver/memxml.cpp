/*
 * Writes the memory use held in the spaces to an XML file, and turns the debugger choice into
 * predefined macros. memxml_write first sums the spaces into memory_t records, then builds a tree
 * of nodes from them and writes it in one go. Sizes stay undivided in the records and are divided
 * by their unit just before output. memxml_debuggerMacros is a separate step that works from the
 * options alone.
 */
#include "memxml.h"

#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "compiler_info.h"
#include "options.h"
#include "osdep.h"
#include "state.h"
#include "stringcache.h"
#include "util.h"
#include "uxml2.h"

namespace {

struct memory_t {
    std::string name;
    unsigned long length = 0, used = 0;
    uint32_t unit = LISTS_UNIT_BYTES;
};

// Gives the singular; memxml_write adds the s.
const char *unitName(uint32_t unit)
{
    static const char *const names[] = {"unit", "bit", "byte", "word", "nibble"};
    return names[unit < 5 ? unit : 0];
}

unsigned long divisor(uint32_t unit)
{
    return unit == LISTS_UNIT_WORDS ? 2 : 1;
}

uxml_node_t *element(const char *name, const std::string &text)
{
    uxml_node_t *n = uxml_new(name);
    uxml_set_text(n, text.c_str());
    return n;
}

void attribute(uxml_node_t *n, const char *name, const char *value)
{
    uxml_attr_t *a = uxml_new_attribute(name);
    uxml_set_attribute_value(a, value);
    uxml_add_attribute(n, a);
}

} // namespace

void memxml_write(uint32_t mask, const lists_space_t *spaces)
{
    // The xml bit wins when both are set.
    const bool xml = mask & SUM_XML;
    if (!xml && !(mask & SUM_XMLFULL))
        return;
    std::vector<memory_t> memories;
    for (const lists_space_t *s = spaces; s; s = s->next) {
        if (s->hidden)
            continue;
        const char *label = s->description ? s->description : "";
        memory_t *m = nullptr;
        if (xml) {
            const char *name = !strcmp(label, "Program space") ? "program" : !strcmp(label, "Data space") ? "data"
                                                                                                         : nullptr;
            if (!name)
                continue;
            // Spaces with the same label share one record, so two data spaces of 100h and 80h give
            // a length of 180h.
            for (memory_t &e : memories)
                if (e.name == name)
                    m = &e;
            if (!m) {
                memories.push_back({name});
                // Taken after the push, since growing the vector may move its elements; m is not
                // kept beyond this space.
                m = &memories.back();
            }
        } else {
            memories.push_back({*label ? label : "Extra space"});
            m = &memories.back();
        }
        lists_range_t *merged = nullptr;
        for (lists_class_t *c = s->classes; c; c = c->next) {
            for (const lists_range_t *r = c->ranges; r; r = r->next)
                lists_addRange(&merged, r->lo, r->hi, 1);
            static const lists_kindname_t kinds[] = {{"unit", 0}, {"bit", 1},   {"byte", 2},
                                                     {"word", 3}, {"nibble", 4}, {nullptr, 0}};
            m->used += lists_psectUsage(c, kinds);
        }
        m->length += lists_sizeAndFreeRanges(merged);
        m->unit = s->kind;
    }

    std::string path = "memory.xml";
    // A summarydir that is not an existing directory is taken as the path of the file itself.
    if (!ov.summarydir.empty())
        path = osd_isdir(ov.summarydir.c_str()) ? std::string(strcache_path_join(ov.summarydir.c_str(), "memory.xml"))
                                                : ov.summarydir;
    // Opened before the tree is built, so a failure here leaves no nodes to free.
    FILE *f = fopen(path.c_str(), "w+");
    if (!f) {
        alert_noloc(892, path.c_str());
        return;
    }
    uxml_node_t *project = uxml_new("project");
    uxml_node_t *exe = uxml_new("executable");
    attribute(exe, "name", util_outputName("hex"));
    uxml_add_child(project, exe);
    for (const memory_t &m : memories) {
        const unsigned long d = divisor(m.unit);
        uxml_node_t *mem = uxml_new("memory");
        attribute(mem, "name", m.name.c_str());
        uxml_add_child(mem, element("units", std::string(unitName(m.unit)) + "s"));
        uxml_add_child(mem, element("length", std::to_string(m.length / d)));
        uxml_add_child(mem, element("used", std::to_string(m.used / d)));
        // More used than there is (overlapping psects) leaves nothing free.
        const unsigned long len = m.length / d, used = m.used / d;
        // The test keeps the unsigned subtraction from wrapping: a length of 100 with 120 used
        // gives 0, not a huge number.
        uxml_add_child(mem, element("free", std::to_string(len > used ? len - used : 0)));
        uxml_add_child(exe, mem);
    }
    // The result is held so that the tree is freed and the file closed before any message goes
    // out.
    const bool ok = uxml_write(project, f);
    uxml_free(project);
    // fclose stands first so that it runs even after a failed write. Its own failure counts too,
    // as buffered data may be written only then.
    if (fclose(f) != 0 || !ok)
        alert_noloc(892, path.c_str());
}

void memxml_debuggerMacros()
{
    static const struct {
        uint32_t value;
        const char *macro[2];
        const char *text[2];
    } table[] = {
        {0x4, {"__LUMORA_KDX2__", "LUMORA_KDX"}, {"1", "2"}},
        {0x8, {"__LUMORA_KDX3__", "LUMORA_KDX"}, {"1", "3"}},
        {0x10, {"__LUMORA_KDX4__", "LUMORA_KDX"}, {"1", "4"}},
        {0x800, {"__LUMORA_KDX5__", "LUMORA_KDX"}, {"1", "5"}},
        {0x20, {"__LUMORA_PRANIX2__", nullptr}, {"1", nullptr}},
        {0x40, {"__LUMORA_PRANIX3__", nullptr}, {"1", nullptr}},
        {0x80, {"__LUMORA_PRANIX4__", nullptr}, {"1", nullptr}},
        {0x1000, {"__LUMORA_PRANIX5__", nullptr}, {"1", nullptr}},
        {0x100, {"__LUMORA_PLIMO__", nullptr}, {"1", nullptr}},
        {0x200, {"__LUMORA_VORNISK__", "__LUMORA_KMX__"}, {"1", "1"}},
        {0x400, {"__LUMORA_KMX4__", "__LUMORA_KMX__"}, {"1", "1"}},
    };
    // 0 becomes 1, which has no row in the table, so no macro is defined, now or on a later call.
    if (ov.debugger == 0) {
        ov.debugger = 1;
        return;
    }
    // The value is compared whole, not bit by bit. 0x4 adds -D__LUMORA_KDX2__=1 and
    // -DLUMORA_KDX=2; a null second macro ends the row.
    for (const auto &row : table)
        if (row.value == ov.debugger)
            for (int i = 0; i < 2 && row.macro[i]; i++) {
                co.ppArgs.push_back(std::string("-D") + row.macro[i] + "=" + row.text[i]);
                cinfo_addMacro(row.macro[i], row.text[i]);
            }
}
