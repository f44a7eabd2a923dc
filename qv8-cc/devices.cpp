/*
 * Tells device kinds from option text, finds the installation's programs and collects the names of
 * supported devices. getDeviceList reads deviceSupport.xml first and turns to the drivers only
 * when that gives no list; either way the names go through the string cache in lower case, so
 * freeing a vector leaves them alone. The XML reader picks names by option_DeviceType, while the
 * driver way starts one program for each kind asked for and takes the names it prints. Standard
 * error is diverted for the whole process while those programs run.
 */
#include "devices.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "cc_option.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "stringcache.h"
#include "uxml2.h"
#include "vector.h"

const char *const cc_deviceOptions[] = {"-mmcu", "-mcpu", "-mprocessor", nullptr};

namespace {

bool starts_nocase(const char *s, const char *prefix)
{
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

const char *exe(const char *name)
{
    return osd_flags() & OSD_FLAG_DOSPATHS ? strcache_printf("%s.exe", name) : strcache_dup(name);
}

// The full path of a program in dir, or null when dir is null, nothing is there or a directory has
// that name. Taking a null dir lets callers pass on the result of qvinstdir unchecked.
const char *existing(const char *dir, const char *name)
{
    if (!dir)
        return nullptr;
    const char *path = strcache_path_join(dir, exe(name));
    return osd_exists(path) && !osd_isdir(path) ? path : nullptr;
}

void add_lower(vec_t *list, const char *name)
{
    vec_add(list, const_cast<char *>(strcache_lower(name)));
}

// Standard error into a temporary file while the drivers talk; the saved
// descriptor, or -1 when that cannot be done.
struct quiet_stderr_t {
    int q_saved = -1;
    FILE *q_file = nullptr;
    bool begin()
    {
        // Text still buffered belongs to the old destination, so it goes out before descriptor 2
        // changes.
        fflush(stderr);
        q_saved = dup(2);
        char *name = q_saved >= 0 ? osd_tempname() : nullptr;
        q_file = name ? fopen(name, "w") : nullptr;
        free(name);
        if (!q_file) {
            TRACEF("Could not redirect standard error");
            // end copes with a half-done begin: it restores only a saved descriptor and closes
            // only an opened file.
            end();
            return false;
        }
        // Replacing descriptor 2 itself, not just the stream, is what silences the programs
        // started later, since they inherit it.
        dup2(fileno(q_file), 2);
        return true;
    }
    void end()
    {
        fflush(stderr);
        if (q_saved >= 0) {
            dup2(q_saved, 2);
            close(q_saved);
        }
        if (q_file)
            fclose(q_file);
        q_saved = -1;
        q_file = nullptr;
    }
};

// The next line with its newline, or null at the end of input. It grows as needed, so no length
// limit applies, and a last line without a newline still counts. The caller frees the result.
char *next_line(FILE *f)
{
    std::string line;
    int c;
    while ((c = fgetc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (line.empty())
        return nullptr;
    return strdup(line.c_str());
}

} // namespace

// Compares only as many characters as the name has, so "-mcpu=16F84" matches "-mcpu", and so does
// any longer option that starts that way.
bool option_matches(const char *arg, const char *const *names)
{
    if (!arg || arg[0] != '-')
        return false;
    for (; *names; names++)
        if (strncmp(arg, *names, strlen(*names)) == 0)
            return true;
    return false;
}

// Goes by the first letters or digits of the name, ignoring the case of letters. For
// "-mcpu=ZEP18F45" the name is "ZEP18F45"; it begins with no QEL or ZEP1X word, loses its "zep"
// and then starts with "18", which gives CC_KIND_ZEP18. "16F84" gives CC_KIND_ZEP1X with or
// without the "zep".
int option_DeviceType(const char *arg)
{
    if (!arg)
        return CC_KIND_NONE;
    const char *eq = strchr(arg, '=');
    const char *name = eq ? eq + 1 : arg;
    for (const char *q : {"ky", "qel", "orla"})
        if (starts_nocase(name, q))
            return CC_KIND_QEL;
    for (const char *z : {"wz", "vkd", "vke"})
        if (starts_nocase(name, z))
            return CC_KIND_ZEP1X;
    if (starts_nocase(name, "zep"))
        name += 3;
    if (strncmp(name, "18", 2) == 0)
        return CC_KIND_ZEP18;
    for (const char *z : {"10", "12", "14", "16"})
        if (strncmp(name, z, 2) == 0)
            return CC_KIND_ZEP1X;
    TRACEF("device was not identified: \"%s\"", arg);
    return CC_KIND_NONE;
}

int option_DFPType(const char *arg)
{
    const char *eq = arg ? strchr(arg, '=') : nullptr;
    // Past this block eq is used unchecked, which holds because cleanup does not come back.
    if (!eq || !eq[1]) {
        alert_noloc(1195, arg ? arg : "unknown");
        cleanup(1);
    }
    // "zep" is tested first, so a pack with both sub-directories counts as CC_KIND_ZEP1X;
    // CC_KIND_ZEP18 is never the answer here.
    if (osd_isdir(strcache_path_join(eq + 1, "zep")))
        return CC_KIND_ZEP1X;
    if (osd_isdir(strcache_path_join(eq + 1, "qel")))
        return CC_KIND_QEL;
    return CC_KIND_NONE;
}

const char *getDriverPath(int kind)
{
    const char *path = nullptr;
    const char *name = nullptr;
    auto bin_of = [](int index) -> const char * {
        const char *d = qvinstdir(index);
        return d ? strcache_path_join(d, "bin") : nullptr;
    };
    switch (kind) {
    case CC_DRIVER_QEL:
        name = "qel-gcc";
        path = existing(bin_of(QVINSTDIR_QEL), name);
        break;
    case CC_DRIVER_ZEPC:
    case CC_DRIVER_ZEPC18:
    case CC_DRIVER_QV8: {
        name = kind == CC_DRIVER_ZEPC ? "zepc" : kind == CC_DRIVER_ZEPC18 ? "zepc18" : "qv8";
        const char *bin = bin_of(QVINSTDIR_ZEP);
        path = existing(bin, name);
        // The second try is the same name with a "d" behind it, so "zepc" is followed by "zepcd";
        // existing adds any ".exe" after that.
        if (!path)
            path = existing(bin, strcache_printf("%sd", name));
        break;
    }
    case CC_DRIVER_QV8CC:
        name = "qv8-cc";
        path = existing(qvinstdir(QVINSTDIR_BIN), name);
        break;
    case CC_DRIVER_LMASMX:
        name = "lmasmx";
        path = existing(qvinstdir(QVINSTDIR_LMASMX), name);
        break;
    case CC_DRIVER_ZEPAS:
        name = "zep-as";
        path = existing(bin_of(QVINSTDIR_ZEP_AS), name);
        break;
    default:
        return nullptr;
    }
    if (path)
        TRACEF("Found driver: \"%s\"", path);
    else
        TRACEF("Could not locate driver: \"%s\"", name);
    return path;
}

vec_t *getDeviceListFromXML(unsigned set, const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return nullptr;
    vec_t *list = getDeviceListFromXMLStream(set, f);
    fclose(f);
    return list;
}

// Expects groups below the root and devices below the groups. Null means no readable root or an
// empty one; a file that merely has no device of the set gives an empty vector, which
// getDeviceList accepts without asking the drivers. The stream stays open for the caller to close.
vec_t *getDeviceListFromXMLStream(unsigned set, FILE *f)
{
    uxml_node_t *root = uxml_read(f);
    if (!root || vec_size(root->children) == 0) {
        uxml_free(root);
        return nullptr;
    }
    vec_t *list = vec_new(__FILE__, __LINE__);
    for (uint32_t g = 0; g < vec_size(root->children); g++) {
        auto *group = static_cast<uxml_node_t *>(vec_elementAt(root->children, g));
        for (uint32_t d = 0; d < vec_size(group->children); d++) {
            auto *device = static_cast<uxml_node_t *>(vec_elementAt(group->children, d));
            for (uint32_t a = 0; a < vec_size(device->attributes); a++) {
                auto *attr = static_cast<uxml_attr_t *>(vec_elementAt(device->attributes, a));
                if (!attr->value || !*attr->value)
                    continue;
                // The value alone decides, whatever the attribute is called.
                const int kind = option_DeviceType(attr->value);
                if ((kind == CC_KIND_ZEP1X && (set & CC_LIST_ZEP1X)) ||
                    (kind == CC_KIND_ZEP18 && (set & CC_LIST_ZEP18)) || (kind == CC_KIND_QEL && (set & CC_LIST_QEL)))
                    add_lower(list, attr->value);
            }
        }
    }
    uxml_free(root);
    return list;
}

// Runs the driver with --chipinforaw and keeps what stands before the last colon of a line:
// "16F84:1" yields "16f84". Lines without a colon are skipped. Null when the driver is not found
// or cannot be started.
vec_t *getZEPDeviceList_helper(int driver)
{
    const char *path = getDriverPath(driver);
    FILE *p = path ? osd_popen(path, "--chipinforaw", static_cast<const char *>(nullptr)) : nullptr;
    if (!p)
        return nullptr;
    vec_t *list = vec_new(__FILE__, __LINE__);
    while (char *line = next_line(p)) {
        if (char *colon = strrchr(line, ':')) {
            *colon = '\0';
            add_lower(list, line);
        }
        free(line);
    }
    osd_pclose(p);
    return list;
}

vec_t *getQELDeviceList()
{
    const char *path = getDriverPath(CC_DRIVER_QEL);
    FILE *p = path ? osd_popen(path, "--target-help", static_cast<const char *>(nullptr)) : nullptr;
    if (!p)
        return nullptr;
    vec_t *list = vec_new(__FILE__, __LINE__);
    // False until the "Known MCU names" heading has gone by; from the next line on, each word is a
    // device name, up to a line that begins with "Linker".
    bool names = false;
    while (char *line = next_line(p)) {
        if (!names) {
            names = strncmp(line, "Known MCU names", 15) == 0;
        } else if (strncmp(line, "Linker", 6) == 0) {
            // The break skips the free at the end of the loop body.
            free(line);
            break;
        } else {
            vec_t *pieces = strcache_split(line, " \t\r\n");
            for (uint32_t i = 0; i < vec_size(pieces); i++) {
                const char *piece = static_cast<const char *>(vec_elementAt(pieces, i));
                if (strcmp(piece, "qel1") != 0)
                    add_lower(list, piece);
            }
            vec_free(pieces);
        }
        free(line);
    }
    osd_pclose(p);
    return list;
}

// Null only when standard error cannot be diverted. A driver that gives no list adds nothing, so
// the result may be empty.
vec_t *getDeviceListFromDrivers(unsigned set)
{
    quiet_stderr_t quiet;
    if (!quiet.begin())
        return nullptr;
    vec_t *list = vec_new(__FILE__, __LINE__);
    auto append = [list](vec_t *part) {
        if (part)
            vec_addAll(list, part);
        vec_free(part);
    };
    if (set & CC_LIST_ZEP1X)
        append(getZEPDeviceList_helper(CC_DRIVER_ZEPC));
    if (set & CC_LIST_ZEP18)
        append(getZEPDeviceList_helper(CC_DRIVER_ZEPC18));
    if (set & CC_LIST_QEL)
        append(getQELDeviceList());
    // quiet_stderr_t has no destructor, so a return added between begin and here would leave
    // standard error diverted unless it calls end itself.
    quiet.end();
    return list;
}

vec_t *getDeviceList(unsigned set)
{
    const char *bin = qvinstdir(QVINSTDIR_BIN);
    const char *path = bin ? strcache_path_join(bin, "deviceSupport.xml") : nullptr;
    // Kept for the warning, which tells an absent file from one that gave no list.
    const bool present = path && osd_exists(path);
    if (present)
        if (vec_t *list = getDeviceListFromXML(set, path))
            return list;
    alert_print_raw("::: warning: deviceSupport.xml %s. Supported device list may be inaccurate",
                    present ? "could not be read" : "missing");
    return getDeviceListFromDrivers(set);
}

void printDeviceList(vec_t *list, int onePerLine)
{
    if (!list)
        return;
    const uint32_t n = vec_size(list);
    for (uint32_t i = 0; i < n; i++) {
        const char *name = static_cast<const char *>(vec_elementAt(list, i));
        if (onePerLine) {
            printf("%s\n", name);
        } else {
            printf("%20s ", name);
            if (i % 4 == 3)
                printf("\n");
        }
    }
    if (!onePerLine && n)
        printf("\n");
    fflush(stdout);
    vec_free(list);
}
