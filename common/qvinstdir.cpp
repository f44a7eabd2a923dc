/*
 * Locates the toolchain from the running program's own path and builds the paths of its
 * directories. A lookup first makes sure the version directory and its parent are known, searching
 * for them unless an earlier search or an explicit setting has supplied them. The pair is shared
 * by the whole file and lasts until the reset.
 */
#include "qvinstdir.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alloc.h"
#include "osdep.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// Indexed by qvinstdir_path_t, so the order must follow that enum. The first two entries are never
// joined, as qvinstdir() returns the stored directories for them.
const char *const subdir_names[QVINSTDIR_LAST] = {
    "qv8", "v*", "bin", "docs", "include", "etc", "zep", "qel", "lmasmx", "zep-as",
};

// Set and cleared as a pair; the strings come from the string cache and are not freed here.
const char *version_dir;
const char *install_dir;

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// The directory that holds path (heap string); the root for a path right
// below it; null when path names no directory.
char *parent_of(const char *path)
{
    char *dir = osd_dirname(path);
    if (dir && !*dir && is_separator(path[0])) {
        free(dir);
        return alloc_strdup("/");
    }
    if (dir && !*dir) {
        free(dir);
        return nullptr;
    }
    return dir;
}

// Last path component without its extension, compared without case.
bool name_is(const char *path, const char *name)
{
    char *base = osd_basename_noext(path);
    bool same = strcasecmp(base, name) == 0;
    free(base);
    return same;
}

// Example: /i/v/zep/bin/prog gives candidate /i/v/zep, then /i/v after the extra step up. As
// /i/v/zep is a directory, /i/v becomes the version directory and /i the installation directory.
// Nothing is stored before all tests have passed.
bool find_installation()
{
    char *prog = osd_progpath();
    db_printf("Application path: \"%s\"", prog ? prog : "(unknown)");
    char *dir = prog ? parent_of(prog) : nullptr;
    free(prog);
    if (dir) {
        size_t len = strlen(dir);
        // Turns "/i/v/bin/." into "/i/v/bin" so that the last component can be compared with
        // "bin".
        while (len && (dir[len - 1] == '.' || is_separator(dir[len - 1])))
            dir[--len] = '\0';
    }
    if (!dir || !*dir) {
        db_printf("ERROR - the application path has no directory");
        free(dir);
        return false;
    }
    db_printf("Application directory: \"%s\"", dir);
    if (strcasecmp(osd_basename(dir), "bin") != 0) {
        db_printf("ERROR - the application is not running from a 'bin' directory");
        free(dir);
        return false;
    }
    char *candidate = parent_of(dir);
    free(dir);
    if (!candidate) {
        db_printf("ERROR - path not deep enough?");
        return false;
    }
    if (name_is(candidate, "zep") || name_is(candidate, "zep-as")) {
        char *up = parent_of(candidate);
        free(candidate);
        if (!up) {
            db_printf("ERROR - path not deep enough?");
            return false;
        }
        candidate = up;
    }
    char *zep = osd_path_join(candidate, "zep");
    bool has_zep = osd_isdir(zep);
    db_printf("Looking for \"%s\": %s", zep, has_zep ? "found" : "not found");
    free(zep);
    char *parent = has_zep ? parent_of(candidate) : nullptr;
    if (!parent) {
        db_printf("Could not locate installation directory");
        free(candidate);
        return false;
    }
    version_dir = strcache_dup(candidate);
    install_dir = strcache_dup(parent);
    db_printf("Version directory: \"%s\"", version_dir);
    db_printf("Installation directory: \"%s\"", install_dir);
    free(candidate);
    free(parent);
    return true;
}

} // namespace

bool set_qvinstall_paths()
{
    // Only success is remembered: after a failed search both are null and the next call searches
    // again.
    if (version_dir && install_dir)
        return true;
    version_dir = install_dir = nullptr;
    return find_installation();
}

// Does not require a "zep" directory in dir, as the search does. On failure the earlier pair
// stays.
int qvinstdir_set(const char *dir)
{
    if (!dir || !osd_isdir(dir))
        return 1;
    char *parent = parent_of(dir);
    bool ok = parent && osd_isdir(parent);
    if (ok) {
        version_dir = strcache_dup(dir);
        install_dir = strcache_dup(parent);
    }
    free(parent);
    return ok ? 0 : 1;
}

const char *qvinstdir(int path)
{
    DB_ASSERT((path >= QVINSTDIR_FIRST) && (path < QVINSTDIR_LAST));
    // The range is tested again because DB_ASSERT evaluates nothing at level 0.
    if (path < QVINSTDIR_FIRST || path >= QVINSTDIR_LAST || !set_qvinstall_paths())
        return nullptr;
    if (path == QVINSTDIR_INSTALL)
        return install_dir;
    if (path == QVINSTDIR_VERSION)
        return version_dir;
    return strcache_path_join(version_dir, subdir_names[path]);
}

void qvinstdir_reset()
{
    version_dir = install_dir = nullptr;
}
