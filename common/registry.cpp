/*
 * Maps a kind of installation directory to a path and reports the program's release. A lookup
 * takes its base from an override for that kind if there is one, otherwise from the installation
 * found through qvinstdir, and then appends the kind's sub-directory and, for some kinds, the C
 * library name. Overrides, C library name and version text are file-level state holding
 * string-cache pointers.
 */
#include "registry.h"

#include <cstdio>
#include <cstring>

#include "alert.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "stringcache.h"

namespace {

// What a program reports of itself; romforge keeps its own release.
struct release_t {
    const char *product;
    int major, minor;
    const char *build_date;
    const char *build_number;
};
const release_t toolchain_release = {"QV8", 2, 50, "Jul 25 2024", "20240725155939"};
const release_t romforge_release = {"Romforge", 3, 0, "Oct 26 2023", "20231026210952"};

const release_t &current_release()
{
    return strcmp(osd_tool_name(), "romforge") == 0 ? romforge_release : toolchain_release;
}

// Overrides of the kinds bin, lib, include, dat and sources.
const char *overrides[REG_SOURCES + 1];
const char *c_stdlib;
const char *version_text;

// Guards the overrides array, which ends at REG_SOURCES: test a kind here before using it as an
// index.
bool overridable(int kind)
{
    return kind == REG_BIN || kind == REG_LIB || kind == REG_INCLUDE || kind == REG_DAT ||
           kind == REG_SOURCES;
}

} // namespace

// Returns 1 when the override was set or, for a null dir, removed; 0 for a kind without overrides
// or a dir that does not exist, leaving the old value in place.
int reg_set_path(int kind, const char *dir)
{
    if (!overridable(kind))
        return 0;
    if (!dir) {
        overrides[kind] = nullptr;
        return 1;
    }
    if (!osd_isdir(dir))
        return 0;
    overrides[kind] = strcache_dup(dir);
    return 1;
}

void reg_set_c_stdlib(const char *name)
{
    c_stdlib = strcache_dup(name);
}

const char *reg_get_c_stdlib()
{
    return c_stdlib;
}

const char *reg_create_path(const char *base, int kind)
{
    // Sub-directory of each kind; lib, sources and the C library include
    // directory go one further, into the C library choice.
    struct kind_dir {
        const char *sub;
        bool by_c_stdlib;
    };
    // The row number is the kind, so rows must stay in the order of the kind values, the empty row
    // 9 included.
    static const kind_dir dirs[] = {
        {nullptr, false},   // base: the base itself
        {"bin", false},     {"lib", true},       {"help", false}, {"include", false},
        {"dat", false},     {"sources", true},   {"resources", false}, {"docs", false},
        {nullptr, false},   // no kind 9
        {"include", true},  // C library include
    };
    if (kind < 0 || kind > REG_CLIB_INCLUDE || (kind != REG_BASE && !dirs[kind].sub)) {
        DB_ASSERT(!"no such installation kind");
        return nullptr;
    }
    if (kind == REG_BASE)
        return strcache_dup(base);
    DB_ASSERT(kind != REG_CLIB_INCLUDE || c_stdlib != NULL);
    const char *dir = strcache_path_join(base, dirs[kind].sub);
    return dirs[kind].by_c_stdlib ? strcache_path_join(dir, c_stdlib) : dir;
}

const char *reg_instdir(int kind)
{
    // Without a C library name there is no directory to go down into, so the plain include
    // directory serves.
    if (kind == REG_CLIB_INCLUDE && !c_stdlib)
        kind = REG_INCLUDE;
    // The C library include directory has no override of its own and follows the one for include.
    int override_kind = kind == REG_CLIB_INCLUDE ? REG_INCLUDE : kind;
    // An override replaces the base, not the finished directory: "/x" set for REG_BIN yields
    // "/x/bin".
    if (overridable(override_kind) && overrides[override_kind])
        return reg_create_path(overrides[override_kind], kind);
    if (!set_qvinstall_paths())
        return nullptr;
    const char *base = qvinstdir(QVINSTDIR_ZEP);
    // Without a "zep" tree the kinds lie directly in the version directory.
    if (!base || !osd_isdir(base))
        base = qvinstdir(QVINSTDIR_VERSION);
    return reg_create_path(base, kind);
}

const char *reg_mkpath(int kind, const char *name)
{
    if (osd_is_absolute(name))
        return strcache_dup(name);
    const char *dir = reg_instdir(kind);
    return dir ? strcache_path_join(dir, name) : nullptr;
}

int reg_setup(const char *)
{
    return 0;
}

const char *version_string()
{
    // Formatted once, so the tool name at the first call decides the text until reg_reset(). Minor
    // numbers get two digits: 3 and 0 give "3.00".
    if (!version_text) {
        const release_t &r = current_release();
        version_text = strcache_printf("%d.%02d", r.major, r.minor);
    }
    return version_text;
}

const char *reg_get_version()
{
    return version_string();
}

void reg_print_version(const char *component)
{
    const release_t &r = current_release();
    printf("\nProduct:\t%s\nComponent:\t%s\nVersion:\t%s%c\nBuild date:\t%s\nRelease:\t%s\n"
           "Build number:\t%s\n",
           r.product, component ? component : osd_tool_name(), version_string(), ' ',
           r.build_date, "", r.build_number);
}

void reg_reset()
{
    for (const char *&o : overrides)
        o = nullptr;
    c_stdlib = nullptr;
    version_text = nullptr;
}
