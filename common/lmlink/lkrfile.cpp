// The linker-script model: regions, sections, files and the stack, and its
// readable rendering.
#include "lkrfile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "alloc.h"
#include "stringcache.h"

namespace {

constexpr uint32_t DATA_BUCKETS = 37;
constexpr uint32_t CODE_BUCKETS = 13;

// The cast is unchecked, so T must be the type that was stored in that vector.
template <typename T> T *at(const vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

void model_error(const char *text)
{
    alert_text("E", "error in linker script: %s", text);
}

// Frees the region with its range records, but just the vector of its sections: the section
// records belong to the script's own list and are freed by lkr_free. That vector is null until the
// first section is placed in the region.
void free_region(lkr_region_t *r)
{
    for (uint32_t i = 0; i < vec_size(r->ranges); i++)
        free(vec_elementAt(r->ranges, i));
    vec_free(r->ranges);
    if (r->sections)
        vec_free(r->sections);
    free(r);
}

void free_regions(hash_t *t)
{
    vec_t *regions = hash_values(t);
    for (uint32_t i = 0; i < vec_size(regions); i++)
        free_region(at<lkr_region_t>(regions, i));
    vec_free(regions);
    hash_free(t);
}

void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats in two passes, the first measuring the text and the second writing it into the string. A
// va_list is used up by vsnprintf, hence the copy for the second pass.
void appendf(std::string &out, const char *format, ...)
{
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n > 0) {
        size_t at = out.size();
        // vsnprintf also writes a terminating zero, so one extra byte is made and then trimmed.
        // Appending 3 characters to a string of 5 grows it to 9, then cuts it to 8.
        out.resize(at + static_cast<size_t>(n) + 1);
        vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// Regions come out in the order hash_values gives them, while the ranges of a region keep the
// order in which they were added.
void print_regions(std::string &out, const hash_t *table)
{
    vec_t *regions = hash_values(table);
    if (!vec_size(regions))
        out += " None";
    for (uint32_t i = 0; i < vec_size(regions); i++) {
        const auto *r = at<lkr_region_t>(regions, i);
        appendf(out, "\n    %s %s\n", lkr_kind_name(r->type), r->name);
        for (uint32_t k = 0; k < vec_size(r->ranges); k++) {
            const auto *g = at<lkr_range_t>(r->ranges, k);
            // The fill bracket is left open here so that the value can follow, as in
            // fill(true,0xFF) against fill(false).
            appendf(out, "\t0x%X-0x%X protected(%s) fill(%s", g->start_addr, g->end_addr,
                    g->is_protected ? "true" : "false", g->isFilled ? "true" : "false");
            if (g->isFilled)
                appendf(out, ",0x%X", g->fill);
            out += ")\n";
        }
    }
    vec_free(regions);
}

} // namespace

const char *lkr_kind_name(lkr_memr_t type)
{
    // Indexed by the region type, so the order must match lkr_memr_t. A type above MEMR_CODEPAGE
    // yields an empty string.
    static const char *const NAMES[] = {"DATABANK", "SHAREBANK", "ACCESSBANK", "CODEPAGE"};
    return type <= MEMR_CODEPAGE ? NAMES[type] : "";
}

// The stack and file name stay null until set, and lkr_print has a text for both cases.
lkr_script_t *lkr_new()
{
    auto *lc = static_cast<lkr_script_t *>(alloc_zeroed(sizeof(lkr_script_t)));
    lc->data_regions = hash_new(DATA_BUCKETS, hash_strhash, hash_strcmp);
    lc->code_regions = hash_new(CODE_BUCKETS, hash_strhash, hash_strcmp);
    lc->sections = vec_new();
    lc->cmds_files = vec_new();
    lc->cmds_paths = vec_new();
    return lc;
}

// Each file entry owns its copy of the search paths, so that vector is freed along with the entry.
// Names and paths come from the string cache and are not freed here.
void lkr_free(lkr_script_t *lc)
{
    if (!lc)
        return;
    free_regions(lc->data_regions);
    free_regions(lc->code_regions);
    for (uint32_t i = 0; i < vec_size(lc->sections); i++)
        free(vec_elementAt(lc->sections, i));
    vec_free(lc->sections);
    for (uint32_t i = 0; i < vec_size(lc->cmds_files); i++) {
        auto *f = at<lkr_file_t>(lc->cmds_files, i);
        vec_free(f->paths);
        free(f);
    }
    vec_free(lc->cmds_files);
    vec_free(lc->cmds_paths);
    free(lc->stack);
    free(lc);
}

lkr_script_t *lkr_read(const char *path)
{
    // A null path is handled like a file that fails to open.
    FILE *fp = path ? fopen(path, "r") : nullptr;
    if (!fp) {
        alert_print_raw("Can't open linker script (%s)\n", path ? path : "");
        cleanup(1);
    }
    lkr_script_t *lc = lkr_new();
    lc->filename = strcache_dup(path);
    lkr_parse(lc, fp, path);
    fclose(fp);
    return lc;
}

void lkr_add_path(lkr_script_t *lc, const char *path)
{
    vec_add(lc->cmds_paths, const_cast<char *>(strcache_dup(path)));
}

// The file gets a copy of the paths known so far, so paths added later do not affect it. With path
// A, file 1, path B, file 2, the first file has A and the second has A and B.
void lkr_add_file(lkr_script_t *lc, const char *path)
{
    auto *f = static_cast<lkr_file_t *>(alloc_zeroed(sizeof(lkr_file_t)));
    f->path = strcache_dup(path);
    f->paths = vec_copy(lc->cmds_paths);
    vec_add(lc->cmds_files, f);
}

// Adds one address range, creating the region on first use of its name. A later call with the same
// name and type adds a further range to the same region; a different type is reported and returns
// null.
lkr_region_t *lkr_add_region(lkr_script_t *lc, lkr_memr_t type, const char *name, uint32_t start, uint32_t end,
                             bool is_protected, bool isFilled, uint32_t fill)
{
    // Both tables are searched, which keeps a name unique across data and code regions and lets a
    // change of type be noticed.
    auto *r = static_cast<lkr_region_t *>(hash_lookup(lc->data_regions, name));
    if (!r)
        r = static_cast<lkr_region_t *>(hash_lookup(lc->code_regions, name));
    if (!r) {
        r = static_cast<lkr_region_t *>(alloc_zeroed(sizeof(lkr_region_t)));
        r->name = strcache_dup(name);
        r->type = type;
        r->ranges = vec_new();
        // The key is the region's cached name, not the caller's pointer, which may not last as
        // long as the table.
        hash_insert(type == MEMR_CODEPAGE ? lc->code_regions : lc->data_regions, r->name, r);
    }
    // A region created just above has the requested type, so this concerns existing regions, and
    // it returns before a range is allocated.
    if (r->type != type) {
        alert_text("E", "Redfined region \"%s\" from %s to %s", name, lkr_kind_name(r->type), lkr_kind_name(type));
        return nullptr;
    }
    auto *g = static_cast<lkr_range_t *>(alloc_zeroed(sizeof(lkr_range_t)));
    g->start_addr = start;
    g->end_addr = end;
    g->is_protected = is_protected;
    g->isFilled = isFilled;
    g->fill = fill;
    vec_add(r->ranges, g);
    return r;
}

// The rom flag picks the table to search, and the region must already be defined there; otherwise
// the error is reported and null returned. The section is entered in two lists: the script's,
// which owns it, and the region's, which merely refers to it.
lkr_section_t *lkr_add_section(lkr_script_t *lc, const char *name, const char *region, bool rom)
{
    auto *r = static_cast<lkr_region_t *>(hash_lookup(rom ? lc->code_regions : lc->data_regions, region));
    if (!r) {
        model_error(strcache_printf("No such region \"%s\"", region));
        return nullptr;
    }
    auto *s = static_cast<lkr_section_t *>(alloc_zeroed(sizeof(lkr_section_t)));
    s->name = strcache_dup(name);
    s->region = r;
    vec_add(lc->sections, s);
    if (!r->sections)
        r->sections = vec_new();
    vec_add(r->sections, s);
    return s;
}

// A second definition is reported as an error, yet it still replaces the first. Without a region
// name, the stack's region stays null and prints as "default". Code regions are not searched, so
// naming one is an error and also leaves the region null.
void lkr_set_stack(lkr_script_t *lc, uint32_t size, const char *region)
{
    if (lc->stack) {
        model_error("Redefined STACK");
        free(lc->stack);
    }
    lc->stack = static_cast<lkr_stack_t *>(alloc_zeroed(sizeof(lkr_stack_t)));
    lc->stack->size = size;
    if (!region)
        return;
    lc->stack->region = static_cast<lkr_region_t *>(hash_lookup(lc->data_regions, region));
    if (!lc->stack->region)
        model_error(strcache_printf("No such RAM region \"%s\"", region));
}

const char *lkr_print(const lkr_script_t *lc)
{
    std::string out = "LINKER COMMAND FILE:\n";
    appendf(out, "Source: %s\n", lc->filename ? lc->filename : "");
    out += "All Search Paths:";
    if (!vec_size(lc->cmds_paths))
        out += " None";
    for (uint32_t i = 0; i < vec_size(lc->cmds_paths); i++)
        appendf(out, "\n    \"%s\"", at<const char>(lc->cmds_paths, i));
    out += "\nFiles: ";
    if (!vec_size(lc->cmds_files))
        out += " None";
    for (uint32_t i = 0; i < vec_size(lc->cmds_files); i++) {
        const auto *f = at<lkr_file_t>(lc->cmds_files, i);
        appendf(out, "\n  \"%s\" search in", f->path);
        if (!vec_size(f->paths))
            out += " default";
        for (uint32_t k = 0; k < vec_size(f->paths); k++)
            appendf(out, "\n      \"%s\"", at<const char>(f->paths, k));
    }
    out += "\nRAM Regions:";
    print_regions(out, lc->data_regions);
    out += "\nROM Regions:";
    print_regions(out, lc->code_regions);
    out += "\nSections:";
    if (!vec_size(lc->sections))
        out += " None";
    for (uint32_t i = 0; i < vec_size(lc->sections); i++) {
        const auto *s = at<lkr_section_t>(lc->sections, i);
        // The region needs no null check because lkr_add_section stores no section without one.
        appendf(out, "\n    %s -> %s %s", s->name, s->region->name, lkr_kind_name(s->region->type));
    }
    out += "\nStack: ";
    if (!lc->stack) {
        out += "None\n";
    } else {
        appendf(out, "size(0x%X) -> %s\n", lc->stack->size,
                lc->stack->region ? strcache_printf("%s %s", lc->stack->region->name,
                                                    lkr_kind_name(lc->stack->region->type))
                                  : "default");
    }
    // The text is built in a local string, so a cached copy is returned to outlive it.
    return strcache_dup(out.c_str());
}
