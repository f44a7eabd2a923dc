/*
 * Collects built-in function names and predefined macros in the static ci and prints them sorted,
 * in the forms that the bits of ov.info select. Names are interned on entry, so duplicates are
 * found by comparing pointers. cinfo_print sorts copies, which leaves the registries in order of
 * registration. Devices are listed last, by a callback that opens the output file for itself.
 */
#include "compiler_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "alert.h"
#include "chipinfo.h"
#include "options.h"
#include "stringcache.h"

namespace {

struct cinfo_macro_t {
    const char *name;  // interned
    const char *value; // interned, or null
};

struct cinfo_state_t {
    std::vector<const char *> builtins;
    std::vector<cinfo_macro_t> macros;
};
cinfo_state_t ci;

enum : uint32_t { INFO_BUILTINS = 0x1, INFO_DEFINES = 0x2, INFO_DEFVALS = 0x4, INFO_DEVICES = 0x8, INFO_CONF = 0x20 };

// Identical names compare as 1, so this is false both ways round, as the sort requires of equal
// entries.
bool before(const char *a, const char *b)
{
    return cinfo_compareNames(a, b) < 0;
}

struct device_list_t {
    FILE *out;
    const char *file;
};

// The file is opened in append mode and closed again for each device, so names land after whatever
// cinfo_print wrote before. A device without a name is passed over.
int listDevice(void *context, chip_info_t *device)
{
    auto *d = static_cast<device_list_t *>(context);
    if (!device->c_name)
        return 0;
    if (!d->file) {
        fprintf(stdout, "%s\n", device->c_name);
        return 0;
    }
    FILE *f = fopen(d->file, "a");
    if (!f) {
        alert_once_noloc(461, "compiler info", d->file);
        return 0;
    }
    fprintf(f, "%s\n", device->c_name);
    fclose(f);
    return 0;
}

} // namespace

// The names without their underscores decide first and the full names only break a tie: "A" comes
// before "_A", and both before "B".
int cinfo_compareNames(const char *a, const char *b)
{
    const char *sa = a + strspn(a, "_"), *sb = b + strspn(b, "_");
    int c = strcmp(sa, sb);
    if (c == 0)
        c = strcmp(a, b);
    return c == 0 ? 1 : c;
}

int cinfo_compareMacros(const void *a, const void *b)
{
    return cinfo_compareNames(static_cast<const cinfo_macro_t *>(a)->name,
                              static_cast<const cinfo_macro_t *>(b)->name);
}

void cinfo_addBuiltin(const char *name)
{
    const char *n = strcache_dup(name);
    if (std::find(ci.builtins.begin(), ci.builtins.end(), n) == ci.builtins.end())
        ci.builtins.push_back(n);
}

// The older entry is erased and the new one goes to the end: X=1 followed by X=2 leaves just X=2.
void cinfo_addMacro(const char *name, const char *value)
{
    const char *n = strcache_dup(name);
    std::erase_if(ci.macros, [&](const cinfo_macro_t &m) { return m.name == n; });
    ci.macros.push_back({n, value ? strcache_dup(value) : nullptr});
}

void cinfo_print()
{
    const uint32_t info = ov.info;
    const char *file = ov.infofile.empty() ? nullptr : ov.infofile.c_str();
    FILE *out = stdout;
    // The file is emptied only for these listings. With the device listing alone it is not opened
    // here, and the names are appended to what it holds.
    if (file && (info & (INFO_BUILTINS | INFO_DEFINES | INFO_DEFVALS | INFO_CONF))) {
        out = fopen(file, "w");
        if (!out) {
            alert_noloc(461, "compiler info", file);
            return;
        }
    }
    std::vector<const char *> builtins = ci.builtins;
    std::stable_sort(builtins.begin(), builtins.end(), before);
    std::vector<cinfo_macro_t> macros = ci.macros;
    std::stable_sort(macros.begin(), macros.end(),
                     [](const cinfo_macro_t &a, const cinfo_macro_t &b) { return before(a.name, b.name); });
    if (info & INFO_BUILTINS)
        for (const char *b : builtins)
            fprintf(out, "%s\n", b);
    if (info & (INFO_DEFINES | INFO_DEFVALS))
        for (const cinfo_macro_t &m : macros) {
            // The plain form wins when both bits are set: N with value 3 prints as "#define N",
            // and as "#define N 3" only under INFO_DEFVALS alone.
            if (!m.value || (info & INFO_DEFINES))
                fprintf(out, "#define %s\n", m.name);
            else
                fprintf(out, "#define %s %s\n", m.name, m.value);
        }
    if (info & INFO_CONF) {
        for (const cinfo_macro_t &m : macros)
            fprintf(out, "#define %s\n", m.name);
        if (!builtins.empty()) {
            if (!macros.empty())
                fputs("\n", out);
            for (const char *b : builtins)
                fprintf(out, "#function %s\n", b);
        }
    }
    if (out != stdout)
        fclose(out);
    else
        fflush(stdout);
    if (info & INFO_DEVICES) {
        device_list_t d{stdout, file};
        options_forEachDevice(&d, listDevice);
        fflush(stdout);
    }
}

void cinfo_reset()
{
    ci = cinfo_state_t{};
}
