// romforge: the hex engine on the command line. The program keeps its own
// message and help options and hands every other argument to the engine;
// --legacy hands the whole command line to the older engine instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "alert.h"
#include "cmdline.h"
#include "old_romforge.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "romforge.h"
#include "vector.h"

namespace {

struct own_option_t {
    const char *name, *usage, *description, *example;
};

const own_option_t ownOptions[] = {
    {"--WERROR", "%s[=msgno]", "Convert all warnings to errors, or just a specific warning", "%s=1601"},
    {"--WNO-ERROR", "%s[=msgno]", "Prevent conversion of all warnings to errors, or just a specific warning",
     "%s=1601"},
    {"-W", "%slevel[!]", "Adjust the sensitivity of warnings, add '!' to stop on warnings", "%s9!"},
    {"+", "%s<argument>",
     "Prepend an argument with '+' to use forced storage ie. Any overlapping data will be overwritten",
     "%sinput.hex +-SERIAL=1234@1000"},
    {"--EDF", "%s=path", "Specify path and filename of the message description file",
     "%s=\"c:\\program files\\Veltrona\\qv8\\v1.43\\en_msgs.txt\""},
    {"--EMAX", "%s=number", "Set the maximum number of error messages before exiting", "%s=8"},
    {"--MSGDISABLE", "%s=message_number[[:(on|off)][,message_number ...]]",
     "Specify a comma-seperated list of messages (advisories, warnings, or errors) to disable", "%s=962,168:off"},
    {"--DISL", "see --MSGDISABLE", "synonym of --MSGDISABLE", "see --MSGDISABLE"},
    {"--VER", "%s", "Print version information and quit", "%s"},
};

const char *skipLeading(const char *text, const char *chars)
{
    while (*text && strchr(chars, *text))
        text++;
    return text;
}

// The row whose name, without its leading dashes or commas, begins the
// value; the value's own leading dashes are not part of it.
const own_option_t *findOwn(const char *value)
{
    value = skipLeading(value, "-");
    for (const own_option_t &o : ownOptions) {
        const char *name = skipLeading(o.name, "-,");
        if (*name && strncasecmp(value, name, strlen(name)) == 0)
            return &o;
    }
    return nullptr;
}

void printOwn(const own_option_t &o)
{
    printf(" %s : %s\n  USAGE: ", o.name, o.description);
    printf(o.usage, o.name);
    printf("\n  Example: ");
    printf(o.example, o.name);
    printf("\n");
}

// The help of the option named after the first two characters of arg.
void helpAfterPrefix(const char *arg)
{
    if (strlen(arg) < 2)
        return;
    if (const own_option_t *o = findOwn(arg + 2))
        printOwn(*o);
}

void malformed(const char *arg)
{
    alert(1600, arg, "malformed option");
    helpAfterPrefix(arg);
}

bool startsWith(const char *arg, const char *prefix)
{
    return strncasecmp(arg, prefix, strlen(prefix)) == 0;
}

// The value of "<name>=value" options, or null when it is missing.
const char *valueOf(const char *arg, size_t nameLength)
{
    return arg[nameLength] == '=' && arg[nameLength + 1] ? arg + nameLength + 1 : nullptr;
}

// On the message channel, where the engine lists its own options next.
void listOwn()
{
    reg_print_version("romforge");
    fflush(stdout);
    alert(1032);
    alert(1033);
    for (const own_option_t &o : ownOptions)
        alert_print_raw("  %-*s : %s", 9, o.name, o.description);
}

// The argument lists, freed at the exit.
vec_t *args, *engineArgs;

[[noreturn]] void runLegacy(int argc, char **argv, vec_t *args)
{
    int n = int(vec_size(args));
    char **legacy = static_cast<char **>(calloc(size_t(n) + 2, sizeof(char *)));
    int k = 0;
    legacy[k++] = strdup(argc > 0 && argv[0] ? argv[0] : "romforge");
    for (int i = 0; i < n; i++) {
        const char *a = static_cast<const char *>(vec_elementAt(args, i));
        if (strcasecmp(a, "--legacy") != 0)
            legacy[k++] = strdup(a);
    }
    legacy[k] = nullptr;
    cleanup(storeTypes(k, legacy));
}

} // namespace

[[noreturn]] void cleanup(int status)
{
    old_abandon();
    osd_cleanup_temps();
    TRACEF("Exiting with status code %d", status);
    db_at_exit();
    // Help, -SIZE and the image on a full standard output fail the run.
    static bool closing;
    if (!closing) {
        closing = true;
        bool lost = fflush(stdout) != 0 || ferror(stdout);
        if ((fclose(stdout) != 0 || lost) && status == 0)
            alert(413, "standard output");
        vec_free(engineArgs);
        vec_free(args);
        engineArgs = args = nullptr;
    }
    exit(status);
}

const char *osd_tool_name()
{
    return "romforge";
}

int main(int argc, char **argv)
{
    osd_install_signals();
    // The catalogue is built now, while there is memory: out of memory, its
    // text could not be had.
    alert_valid_number(0);
    args = cmdline_args(argc, argv);
    for (int i = 0; i < int(vec_size(args)); i++)
        if (strcasecmp(static_cast<const char *>(vec_elementAt(args, i)), "--legacy") == 0)
            runLegacy(argc, argv, args);

    set_alert_location(nullptr, nullptr, nullptr, nullptr);
    engineArgs = vec_new();
    int level = 0;
    bool helped = false;
    for (int i = 0; i < int(vec_size(args)); i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        if (startsWith(arg, "--edf")) {
            if (const char *v = valueOf(arg, 5)) {
                if (!open_edf(v))
                    alert(1600, arg, "could not open error description file");
            } else {
                malformed(arg);
            }
        } else if (startsWith(arg, "--qvdebug=")) {
            // handled while the arguments were gathered
        } else if (strcasecmp(arg, "--ver") == 0) {
            reg_print_version("romforge");
            cleanup(0);
        } else if (strcasecmp(arg, "-help") == 0 || strcasecmp(arg, "-help=") == 0) {
            listOwn();
            vec_add(engineArgs, const_cast<char *>("-help"));
        } else if (startsWith(arg, "-help=")) {
            if (const own_option_t *o = findOwn(arg + 6)) {
                printOwn(*o);
                helped = true;
            } else
                vec_add(engineArgs, const_cast<char *>(arg));
        } else if (startsWith(arg, "--disl") || startsWith(arg, "--msgdisable")) {
            if (const char *v = valueOf(arg, startsWith(arg, "--disl") ? 6 : 12))
                alert_disable_list(v);
            else
                malformed(arg);
        } else if (startsWith(arg, "--emax")) {
            if (const char *v = valueOf(arg, 6))
                set_maxerrors(unsigned(strtoul(v, nullptr, 10)));
            else
                malformed(arg);
        } else if (startsWith(arg, "-w")) {
            const char *rest = arg + 2;
            long n = strtol(rest, nullptr, 10);
            if (strchr(rest, '!'))
                set_use_formats(1);
            if (n == 0 && rest[0] != '0')
                alert(168, arg);
            else
                level = int(n < -9 ? -9 : n > 9 ? 9 : n);
        } else if (startsWith(arg, "-e")) {
            set_use_formats(1);
        } else if (werr_isOption(arg)) {
            if (!werr_option(arg, 0))
                helpAfterPrefix(arg);
        } else {
            vec_add(engineArgs, const_cast<char *>(arg));
        }
    }
    set_warnlevel(level);
    fflush(stdout);
    // Help alone is the whole run; the engine would write an empty image.
    if (helped && !vec_size(engineArgs))
        cleanup(alert_has_errors() ? 1 : 0);

    int status;
    if (!romforge_setArgs(engineArgs) || alert_has_errors())
        status = 1;
    else
        status = !romforge_run(1) || alert_has_errors() ? 1 : 0;
    cleanup(status);
}
