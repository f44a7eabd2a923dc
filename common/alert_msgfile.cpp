// Message files on disk and the choice of language: which file is newest,
// and loading it over the catalogue in use.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "alert.h"
#include "alert_internal.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "registry.h"
#include "stringcache.h"

namespace {

struct lang_t {
    unsigned id;
    const char *names; // separated by ';' or ','
    const char *code;
};
const lang_t LANGUAGES[] = {
    {LANG_GERMAN, "German;Deutsch", "de"},
    {LANG_ENGLISH, "English", "en"},
    {LANG_FRENCH, "French;Francais", "fr"},
    {LANG_NONE, "English", "en"},
};

// Compares whole items, ignoring case: "deutsch" is found in "German;Deutsch", but "Germ" is not,
// because the lengths 4 and 6 differ.
bool has_name(const char *names, const char *name)
{
    size_t len = strlen(name);
    for (const char *p = names; *p;) {
        size_t n = strcspn(p, ";,");
        if (n == len && strncasecmp(p, name, n) == 0)
            return true;
        p += n;
        if (*p)
            p++;
    }
    return false;
}

// Keeps null pointers out of the "%s" of the trace lines.
const char *safe(const char *s)
{
    return s ? s : "(null)";
}

const char *truth(bool b)
{
    return b ? "true" : "false";
}

// The version without trace lines; sorting asks for it often.
uint64_t version_of(const char *name)
{
    if (!name)
        return 0;
    // The version is the leading digits of the last path component: "dat/0123_en.msgs" gives 123,
    // and "en_msgs.txt" gives 0.
    const char *base = name;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    uint64_t v = 0;
    for (const char *p = base; isdigit(static_cast<unsigned char>(*p)); p++) {
        unsigned d = static_cast<unsigned>(*p - '0');
        // Tests for overflow before it happens: v * 10 + d fits in 64 bits exactly when v is no
        // larger than this quotient.
        if (v > (UINT64_MAX - d) / 10)
            return UINT64_MAX; // more digits than 64 bits hold
        v = v * 10 + d;
    }
    return v;
}

// Whether name lies in the version directory of the installation.
bool in_version_dir(const char *name)
{
    const char *vd = qvinstdir(QVINSTDIR_VERSION);
    if (!vd || !*vd || !name)
        return false;
    size_t len = strlen(vd);
    if (strncmp(name, vd, len) != 0)
        return false;
    // The matching prefix must end at a separator, either its own last character or the next one
    // in name. Otherwise "/opt/v1" would also claim files in "/opt/v10".
    return osd_is_sep(vd[len - 1]) || osd_is_sep(name[len]);
}

bool is_regular_file(const char *path)
{
    struct stat st;
    // stat() follows symbolic links, so a link to a regular file counts; a path that cannot be
    // examined does not.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The "dat" directory beside the directory that holds the program.
const char *program_dat_dir()
{
    char *prog = osd_progpath();
    char *dir = osd_dirname(prog);
    free(prog);
    if (!dir)
        return nullptr;
    size_t len = strlen(dir);
    // Strips trailing dots and separators, so that the next osd_dirname() steps up from the
    // program's directory and does not merely remove a final "/.".
    while (len && (dir[len - 1] == '.' || osd_is_sep(dir[len - 1])))
        dir[--len] = '\0';
    char *parent = osd_dirname(dir);
    free(dir);
    if (!parent || !*parent) {
        free(parent);
        return nullptr;
    }
    // The joined path lives in the string cache, so parent can be freed right after.
    const char *dat = strcache_path_join(parent, "dat");
    free(parent);
    return dat;
}

// Returns a cached copy and frees the allocated one. Null when the directory is unknown, which
// findMsgFiles() treats as no files.
const char *current_dir()
{
    char *cwd = osd_getcwd();
    const char *dir = cwd ? strcache_dup(cwd) : nullptr;
    free(cwd);
    return dir;
}

// Whether name should replace the loaded catalogue.
bool newer_than_loaded(const char *name, const char *loaded)
{
    uint64_t vn = version_of(name), vl = version_of(loaded);
    if (vn != vl)
        return vn > vl;
    // At equal versions a catalogue loaded from the version directory stays, even when name lies
    // there too.
    if (in_version_dir(loaded))
        return false;
    if (in_version_dir(name))
        return true;
    // Last resort: the name later in byte order wins, as in compareMsgFiles().
    return strcmp(loaded, name) < 0;
}

// True means that name, or a catalogue ranked at least as high, is in use. False means a null
// name, no regular file, or a failed read.
bool load_if_newer(const char *name)
{
    if (!name)
        return false;
    // The built-in catalogue is exempt from the file test, since its name need not exist on disk.
    if (strcmp(name, alert_builtin_name()) != 0 && !is_regular_file(name))
        return false;
    // Must come before the loaded name is asked for and compared.
    alert_init();
    const char *loaded = alert_msgfile();
    if (strcmp(name, loaded) == 0)
        return true;
    if (!newer_than_loaded(name, loaded)) {
        TRACEF("\"%s\" is not newer than \"%s\"", name, loaded);
        return true;
    }
    return read_msg_file(name) != nullptr;
}

// Sorts the list in place, best file first. The list must not be empty.
const char *newest(vec_t *files)
{
    vec_sort(files, compareMsgFiles);
    return static_cast<const char *>(vec_elementAt(files, 0));
}

} // namespace

unsigned lang_from_name(const char *name)
{
    if (!name)
        return LANG_NONE;
    // Language codes have two letters, so other lengths are compared with the names alone: "DE"
    // and "German" both give LANG_GERMAN.
    bool is_code = strlen(name) == 2;
    for (const lang_t &l : LANGUAGES)
        if ((is_code && strcasecmp(name, l.code) == 0) || has_name(l.names, name))
            return l.id;
    return LANG_NONE;
}

const char *lang_code(unsigned id)
{
    switch (id) {
    case LANG_GERMAN:
        return "de";
    case LANG_FRENCH:
        return "fr";
    default:
        return "en";
    }
}

unsigned lang_default()
{
    return LANG_ENGLISH;
}

void lang_setup()
{
}

uint64_t getMsgFileVersion(const char *name)
{
    DB_ENTER("\"%s\"", safe(name));
    uint64_t v = version_of(name);
    DB_EXIT("%llu", static_cast<unsigned long long>(v));
    return v;
}

// Appends matching paths to list and returns how many it added. For German these are "de_msgs.txt"
// and names ending in "_de.msgs". A null argument or a directory that cannot be opened gives 0.
unsigned findMsgFiles(const char *dir, unsigned lang, vec_t *list)
{
    DB_ENTER("\"%s\"", safe(dir));
    unsigned found = 0;
    DIR *d = dir && list ? opendir(dir) : nullptr;
    if (d) {
        std::string code = lang_code(lang);
        std::string legacy = code + "_msgs.txt";
        std::string suffix = "_" + code + ".msgs";
        TRACEF("legacyMsgFile = \"%s\"", legacy.c_str());
        TRACEF("msgFileSuffix = \"%s\"", suffix.c_str());
        std::vector<std::string> names;
        while (const dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == legacy ||
                (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0))
                names.push_back(name);
        }
        closedir(d);
        // The directory's own order is no order at all.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) {
            const char *path = strcache_path_join(dir, name.c_str());
            // Checked on the joined path, because the bare entry name would be looked up in the
            // current directory.
            if (is_directory(path))
                continue;
            TRACEF("Found: %s", path);
            vec_add(list, const_cast<char *>(path));
            found++;
        }
    }
    DB_EXIT("%u", found);
    return found;
}

// The arguments point to list elements, hence the extra dereference. A negative result puts a
// first, so the order is descending: version 10 precedes version 9, although "9" sorts after "1"
// as text.
int compareMsgFiles(const void *a, const void *b)
{
    const char *x = *static_cast<const char *const *>(a);
    const char *y = *static_cast<const char *const *>(b);
    uint64_t vx = version_of(x), vy = version_of(y);
    if (vx != vy)
        return vx > vy ? -1 : 1;
    // Between equal versions, a file in the version directory goes first.
    bool ix = in_version_dir(x), iy = in_version_dir(y);
    if (ix != iy)
        return ix ? -1 : 1;
    int c = strcmp(x, y);
    return c > 0 ? -1 : c < 0 ? 1 : 0;
}

const char *msg_filename(unsigned lang)
{
    DB_ENTER("%u", lang);
    TRACEF("lnum = %lu", static_cast<unsigned long>(lang));
    vec_t *files = vec_new();
    // The first directory holding any file of the language decides.
    const char *(*const dirs[])() = {[] { return reg_instdir(REG_DAT); }, program_dat_dir, current_dir};
    for (auto dir : dirs) {
        unsigned n = findMsgFiles(dir(), lang, files);
        TRACEF("numFound = %u", n);
        if (n)
            break;
    }
    // The built-in catalogue competes too. The list is therefore never empty, and a file on disk
    // must outrank it to be chosen.
    vec_add(files, const_cast<char *>(alert_builtin_name()));
    TRACEF("cnt = %u", vec_size(files));
    const char *name = newest(files);
    // Frees the list alone; the chosen name is not owned by it and stays valid.
    vec_free(files);
    DB_EXIT("\"%s\"", name);
    return name;
}

bool open_edf(const char *name)
{
    DB_ENTER("\"%s\"", safe(name));
    bool ok = load_if_newer(name);
    DB_EXIT("%s", truth(ok));
    return ok;
}

bool open_edf_dir(const char *dir)
{
    DB_ENTER("\"%s\"", safe(dir));
    bool ok = false;
    if (dir && is_directory(dir)) {
        vec_t *files = vec_new();
        // A directory without English message files counts as success and leaves the catalogue
        // alone; a missing directory gives false.
        ok = !findMsgFiles(dir, LANG_ENGLISH, files) || open_edf(newest(files));
        vec_free(files);
    }
    DB_EXIT("%s", truth(ok));
    return ok;
}

void alert_set_language(unsigned lang)
{
    alert_init();
    const char *name = msg_filename(lang);
    // Failure is final here: the message is printed and cleanup(1) is called.
    if (!open_edf(name)) {
        alert_print_raw("Could not open message file %s\n", name);
        cleanup(1);
    }
}
