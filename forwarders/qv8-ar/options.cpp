/*
 * Turns an ar-style argument list into the command line of the archiver that does the work:
 * shelvar for ZEP devices, qel-ar otherwise. options_process first lets targetKind settle the
 * device kind from --target or the input files, since that kind decides how the handlers rewrite a
 * key. options_handler then walks the arguments, looks them up in a hash of ar_options and lets
 * the matching handler append to the output; arguments without a match pass through. The echo
 * level, ar_verbosity, is raised along the way.
 */
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <string>

#include <cstring>
#include <initializer_list>

#include "alert.h"
#include "cc_driver.h"
#include "fileid.h"
#include "hash.h"
#include "osdep.h"
#include "qv8ar.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

namespace qv8ar {

// Goes up by one for each -v handled and, for ZEP, for each v after the operation in a key group,
// so "-tvv" adds two.
int ar_verbosity;

namespace {

hash_t *table;

bool zep(int kind)
{
    return (kind & CC_KIND_ZEP) != 0;
}

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(strcache_dup(s)));
}

// Swallows its argument: nothing is added to the output, and the 0 means that no following
// argument is dropped.
int h_nothing(int, const char *, vec_t *, vec_t *, uint32_t)
{
    return 0;
}

int h_nodel(int, const char *, vec_t *, vec_t *, uint32_t)
{
    osd_keep_temps(1);
    return 0;
}

// A key: the librarian's letter for ZEP, as written for QEL.
int key(int kind, const char *arg, vec_t *out, const char *letter)
{
    add(out, zep(kind) ? letter : arg);
    return 0;
}

// The lambda captures nothing, so it converts to a plain function pointer with the row's letter
// built into its body.
#define KEY(letter) [](int kind, const char *arg, vec_t *out, vec_t *, uint32_t) -> int { return key(kind, arg, out, letter); }

// shelvar takes no -v (it answers with its usage and fails): for ZEP the
// option only raises the echo.
int h_verbose(int kind, const char *arg, vec_t *out, vec_t *, uint32_t)
{
    ar_verbosity++;
    if (!zep(kind))
        add(out, arg);
    return 0;
}

// Returns how many following arguments to drop: 0 for "--target=18F452", which carries its value,
// 1 for "--target 18F452". Neither form is added to the output.
int h_target(int, const char *arg, vec_t *, vec_t *, uint32_t)
{
    return strchr(arg, '=') ? 0 : 1;
}

bool begins_nocase(const char *s, const char *prefix)
{
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

const cc_option_t *find(hash_t *h, const char *key)
{
    return static_cast<const cc_option_t *>(hash_lookup(h, key));
}

// The kind an existing input file decides, 0 when it decides nothing.
int file_kind(const char *path)
{
    if (!osd_exists(path) || osd_isdir(path)) {
        TRACEF("file \"%s\" not found", path);
        return 0;
    }
    const fileid_t id = fileid(path);
    // A match here settles on ZEP; a library counts as QEL only when none of these classes fit and
    // its contents are unknown.
    for (fileid_t zepClass : {FID_P1, FID_OBJECT | FID_VALID_OBJ, FID_LIBRARY | FID_LIB_P1 | FID_LIB_OBJ,
                              FID_LIBRARY | FID_LIB_P1, FID_LIBRARY | FID_LIB_OBJ})
        if (fileid_matches_fid(id, zepClass))
            return AR_KIND_ZEPFILE;
    if (fileid_matches_fid(id, FID_LIBRARY | FID_LIB_UNKNOWN))
        return CC_KIND_QEL;
    TRACEF("file was not identified");
    return 0;
}

// The six operations of the keys, in archiver spelling.
bool is_operation(char c)
{
    // strchr also finds the terminating null, so without the test on c an empty key would pass as
    // an operation.
    return c && strchr("dmprtx", c) != nullptr;
}

// A key with letters after its operation, as archivers take them ("rcs",
// "-tv"); not an option of the table, nor a file that exists.
bool key_group(const char *arg)
{
    // Only one dash is stripped, so "--nodel" leaves "-nodel", which begins with no operation and
    // is turned down.
    const char *k = arg[0] == '-' ? arg + 1 : arg;
    if (!is_operation(k[0]) || !k[1])
        return false;
    for (const char *p = k; *p; p++)
        if (!isalpha(static_cast<unsigned char>(*p)))
            return false;
    // With a dash it is a key outright; a bare word such as "rx" is one only while no file has
    // that name.
    return arg[0] == '-' || !osd_exists(arg);
}

// The operation of a key argument, 0 for any other argument.
char key_operation(const char *arg)
{
    const char *k = arg[0] == '-' ? arg + 1 : arg;
    // Gives 'x' for "x", 't' for "-tv", and 0 for "-v" or "main.p1".
    return is_operation(k[0]) && (!k[1] || key_group(arg)) ? k[0] : 0;
}

// shelvar takes one operation; of the letters after it only v, the echo,
// has a meaning here. The others are named, and nothing runs.
void check_key_group(const char *arg)
{
    const char *k = arg[0] == '-' ? arg + 1 : arg;
    std::string rejected;
    for (const char *p = k + 1; *p; p++)
        if (*p == 'v')
            ar_verbosity++;
        else
            rejected += *p;
    // One alert names all the rejected letters together: "rcs" reports "cs", while "tv" reports
    // nothing.
    if (!rejected.empty())
        alert_noloc(2391, rejected.c_str(), arg);
}

// Without a device or a file that decides the kind, a named file that does
// not exist is reported as missing instead of being handed to an archiver.
// The library of a replacement may be new.
void report_missing_files(vec_t *args)
{
    char operation = 0;
    bool library = true, skipNext = false;
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if (strcmp(arg, "--target") == 0) {
            skipNext = true;
            continue;
        }
        if (const char k = key_operation(arg)) {
            if (!operation)
                operation = k;
            continue;
        }
        if (arg[0] == '-' || strlen(arg) == 1)
            continue;
        // True for the first plain name only: with "r new.lib a.p1", a missing new.lib is accepted
        // but a missing a.p1 is reported.
        const bool first = library;
        library = false;
        if (osd_exists(arg) || (first && operation == 'r'))
            continue;
        // Set by hand, because earlier calls may have left another value in errno.
        errno = ENOENT;
        alert_noloc(141, "input", arg);
    }
}

} // namespace

// The ZEP letters differ from the ar ones in three cases: m becomes o, p becomes m and t becomes
// s. The null name in the last row ends the loop in options_initialize.
cc_option_t ar_options[] = {
    {0x540, "--qvdebug", "", "turns on qv debug features", h_nothing},
    {0x540, "--nodel", "", "don't delete temporary files", h_nodel},
    {0x400, "-d", "", "delete modules", KEY("d")},
    {0x400, "d", "", "delete modules", KEY("d")},
    {0x400, "-m", "", "re-order modules", KEY("o")},
    {0x400, "m", "", "re-order modules", KEY("o")},
    {0x400, "-p", "", "list modules", KEY("m")},
    {0x400, "p", "", "list modules", KEY("m")},
    {0x400, "-r", "", "replace modules", KEY("r")},
    {0x400, "r", "", "replace modules", KEY("r")},
    {0x400, "-t", "", "list modules with symbols", KEY("s")},
    {0x400, "t", "", "list modules with symbols", KEY("s")},
    {0x400, "-x", "", "extract modules", KEY("x")},
    {0x400, "x", "", "extract modules", KEY("x")},
    {0x400, "-v", "", "turn on verbose messages", h_verbose},
    {0x600, "--target", "", "specify target device", h_target},
    {0x500, "--target", "", "specify target device", h_target},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// Compares prefixes only. A leading "zep" is cut off first, so "zep18f452" and "18F452" both reach
// the "18" test. A null or unknown name gives CC_KIND_NONE, which targetKind takes as undecided.
int option_DeviceType(const char *name)
{
    if (!name)
        return CC_KIND_NONE;
    if (begins_nocase(name, "ky") || begins_nocase(name, "qel"))
        return CC_KIND_QEL;
    for (const char *z : {"wz", "vkd", "vke"})
        if (begins_nocase(name, z))
            return CC_KIND_ZEP1X;
    if (begins_nocase(name, "zep"))
        name += 3;
    if (strncmp(name, "18", 2) == 0)
        return CC_KIND_ZEP18;
    for (const char *z : {"10", "12", "14", "16"})
        if (strncmp(name, z, 2) == 0)
            return CC_KIND_ZEP1X;
    return CC_KIND_NONE;
}

// Builds the hash on the first call and returns the same one afterwards. It holds pointers into
// ar_options, for rows flagged CC_QV8CC only; when a name is repeated, as --target is, the first
// such row stays.
hash_t *options_initialize()
{
    if (!table) {
        table = hash_new(127, hash_strhash, hash_strcmp, __FILE__, __LINE__);
        for (cc_option_t *o = ar_options; o->o_name; o++)
            if ((o->o_flags & CC_QV8CC) && !hash_haskey(table, o->o_name))
                hash_insert(table, o->o_name, o, __FILE__, __LINE__);
    }
    return table;
}

// Tries the whole argument, then the part before "=", then the first two characters:
// "--target=18F452" is found at the second step, "-verbose" as "-v" at the third. Arguments
// shorter than three characters must match exactly.
const cc_option_t *option_lookup(hash_t *h, const char *arg, const char *)
{
    if (const cc_option_t *o = find(h, arg))
        return o;
    if (strlen(arg) < 3)
        return nullptr;
    if (const cc_option_t *o = find(h, strcache_printf("%.*s", static_cast<int>(strcspn(arg, "=")), arg)))
        return o;
    return find(h, strcache_printf("%.2s", arg));
}

// Leaves args as it is and returns a new list, which the caller frees.
vec_t *options_handler(vec_t *args, int kind, const char *owner)
{
    hash_t *h = options_initialize();
    vec_t *out = vec_new(__FILE__, __LINE__);
    int skip = 0;
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        if (skip > 0) {
            skip--;
            continue;
        }
        if (zep(kind) && key_group(arg)) {
            // The operation alone reaches the librarian.
            check_key_group(arg);
            // "-tv" becomes "-t", which the table then maps to "s". For QEL this step is skipped,
            // so "-tv" is found by its first two characters and added whole.
            arg = strcache_printf("%.*s", arg[0] == '-' ? 2 : 1, arg);
        }
        const cc_option_t *o = option_lookup(h, arg, owner);
        if (!o || !o->o_handler)
            add(out, arg);
        else
            skip = o->o_handler(kind, arg, out, args, i);
    }
    return out;
}

// The first argument that decides wins, from left to right, so a recognised input file ahead of
// --target settles the kind before the option is read.
int targetKind(vec_t *args)
{
    bool tryNext = false;
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        // Reads the device name of a separate "--target 18F452"; a name not recognised goes on to
        // be tested as an ordinary argument.
        if (tryNext)
            if (const int k = option_DeviceType(arg))
                return k;
        if (strncmp(arg, "--target", 8) == 0) {
            if (const char *eq = strchr(arg, '=')) {
                if (const int k = option_DeviceType(eq + 1))
                    return k;
                alert_noloc(1195, "--target");
            }
            tryNext = true;
            continue;
        }
        tryNext = false;
        if (arg[0] == '-' || strlen(arg) == 1)
            continue;
        if (const int k = file_kind(arg))
            return k;
    }
    report_missing_files(args);
    TRACEF("could not determine target device, assuming QEL");
    return CC_KIND_QEL;
}

vec_t *options_process(vec_t *args)
{
    if (!args)
        return nullptr;
    const int kind = targetKind(args);
    const char *archiver;
    if (zep(kind)) {
        archiver = cc_findProgram(reg_instdir(REG_BIN), "shelvar");
        cc_setupMessages();
    } else {
        const char *qel = qvinstdir(QVINSTDIR_QEL);
        archiver = cc_findProgram(qel ? strcache_path_join(qel, "bin") : nullptr, "qel-ar");
    }
    // The archiver must be the first element, so the handled arguments are collected in a list of
    // their own, appended after it, and that list is freed.
    vec_t *command = vec_new(__FILE__, __LINE__);
    add(command, archiver);
    vec_t *out = options_handler(args, kind, nullptr);
    vec_addAll(command, out);
    vec_free(out);
    return command;
}

} // namespace qv8ar
