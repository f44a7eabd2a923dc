// What the option-style drivers print instead of compiling: the option help,
// the target help joined with the QEL driver's, and the device lists.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "cmdline.h"
#include "devices.h"
#include "options.h"
#include "osdep.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Pairs a word accepted after "--help=" with the flag bit it adds to the mask. The bits are the
// ones the rows carry in o_flags, so a mask can be tested against a row directly.
struct help_class_t {
    const char *h_name;
    unsigned h_bit;
};
// The last two words select rows by the CC_JOINED and CC_SEPARATE bits instead of a help topic, so
// "--help=joined" lists the rows that have CC_JOINED set.
const help_class_t help_classes[] = {
    {"common", CC_HELP_COMMON},   {"optimizers", CC_HELP_OPTIMIZERS}, {"params", CC_HELP_PARAMS},
    {"target", CC_HELP_TARGET},   {"warnings", CC_HELP_WARNINGS},     {"undocumented", CC_HELP_UNDOCUMENTED},
    {"joined", CC_JOINED},        {"separate", CC_SEPARATE},
};

void usage_lines()
{
    const char *name = cmdline_progname();
    printf("Usage: %s [options] file...\nOptions:\n", name ? name : "qv8-cc");
}

[[noreturn]] void end(int status)
{
    // The buffered listing is written out first, so that it does not depend on how cleanup ends
    // the process.
    fflush(stdout);
    cleanup(status);
}

// Gives one line of any length with its newline, or null once nothing is left. A last line without
// a newline is still returned. The text comes from strdup and the caller frees it.
char *next_line(FILE *f)
{
    std::string line;
    int c;
    while ((c = fgetc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return line.empty() ? nullptr : strdup(line.c_str());
}

bool begins(const char *s, const char *prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

// The QEL driver's target sections: from the line after the first "The
// following" up to "Assembler", then the next "The following" section.
void print_qel_sections()
{
    // Text already buffered for standard error must leave before descriptor 2 is switched, or it
    // would land in the temporary file.
    fflush(stderr);
    const int saved = dup(2);
    char *name = saved >= 0 ? osd_tempname() : nullptr;
    FILE *quiet = name ? fopen(name, "w") : nullptr;
    free(name);
    if (!quiet) {
        TRACEF("Could not redirect standard error for the QEL driver");
        if (saved >= 0)
            close(saved);
        return;
    }
    // The descriptor is switched, not just the stream, because the driver started below inherits
    // descriptor 2 and its error output is to be kept off the terminal.
    dup2(fileno(quiet), 2);
    const char *driver = getDriverPath(CC_DRIVER_QEL);
    FILE *p = driver ? osd_popen(driver, "--target-help", static_cast<const char *>(nullptr)) : nullptr;
    if (!p) {
        TRACEF("Could not run the QEL driver for its target help");
    } else {
        // The "The following" line that opens a section and the "Assembler" line that closes it
        // only change the state and are not printed. A later "The following" line opens printing
        // again.
        enum { SKIP, PRINT } state = SKIP;
        bool headed = false;
        while (char *line = next_line(p)) {
            if (state == SKIP) {
                if (begins(line, "The following"))
                    state = PRINT;
            } else if (begins(line, "Assembler")) {
                state = SKIP;
            } else {
                // The heading waits for the first line that is really printed, so a driver without
                // such sections leaves no empty heading.
                if (!headed)
                    printf("\nThe following options are QEL target specific:\n\n");
                headed = true;
                fputs(line, stdout);
            }
            free(line);
        }
        osd_pclose(p);
    }
    // Flushed while descriptor 2 still points at the temporary file, so that nothing buffered
    // meanwhile appears after the restore.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(quiet);
}

void help_action(int kind, const char *arg)
{
    if (kind == CC_KIND_QEL)
        return;
    // Plain "--help" shows these five classes; undocumented rows have to be asked for by name.
    unsigned mask = CC_HELP_COMMON | CC_HELP_OPTIMIZERS | CC_HELP_PARAMS | CC_HELP_TARGET | CC_HELP_WARNINGS;
    // "--help=warnings" leaves "warnings" for helpClasses, while "--help=" ends the program with
    // status 1. If no word is known the mask is 0, and just the usage lines are printed.
    if (strlen(arg) > strlen("--help")) {
        const char *eq = strchr(arg, '=');
        if (!eq || !eq[1]) {
            alert_noloc(1195, arg);
            end(1);
        }
        mask = helpClasses(eq + 1);
    }
    usage_lines();
    printOptionHelp(mask);
    end(0);
}

void print_devices_action(int)
{
    // Since end does not return, the walk that reached this row goes no further.
    printDeviceList(getDeviceList(CC_LIST_ZEP1X | CC_LIST_ZEP18 | CC_LIST_QEL), 1);
    end(0);
}

void print_zep_devices_action(int)
{
    printDeviceList(getDeviceList(CC_LIST_ZEP1X | CC_LIST_ZEP18), 1);
    end(0);
}

} // namespace

// Words are compared exactly and joined by OR: "common,target" gives CC_HELP_COMMON |
// CC_HELP_TARGET. Unknown words add nothing, and null is read as empty text.
unsigned helpClasses(const char *text)
{
    unsigned mask = 0;
    vec_t *words = strcache_split(text ? text : "", ",");
    for (uint32_t i = 0; i < vec_size(words); i++) {
        const char *w = static_cast<const char *>(vec_elementAt(words, i));
        for (const help_class_t &c : help_classes)
            if (strcmp(w, c.h_name) == 0)
                mask |= c.h_bit;
    }
    vec_free(words);
    return mask;
}

void printOptionHelp(unsigned mask)
{
    for (const cc_option_t *o = cc_options; o->o_name; o++) {
        if (!o->o_handler || (o->o_flags & (CC_HIDDEN | CC_SUBOPTION)) || !(o->o_flags & (CC_QV8CC | CC_ZEPAS)) ||
            !(o->o_flags & mask))
            continue;
        const char *help = o->o_help ? o->o_help : "";
        // Help text starts in the same column for each row. A longer name, such as the 26
        // characters of -mno-const-data-in-progmem, gets a line of its own and its help follows
        // beneath.
        if (strlen(o->o_name) > 25)
            printf("  %s\n  %-25s %s\n", o->o_name, "", help);
        else
            printf("  %-25s %s\n", o->o_name, help);
    }
}

void print_qel_target_specific_options(int)
{
    vec_t *devices = getDeviceList(CC_LIST_ZEP1X | CC_LIST_ZEP18 | CC_LIST_QEL);
    printf("\nThe following options are ZEP10/12/14/16/18 target specific:\n\n");
    printOptionHelp(CC_HELP_TARGET);
    fflush(stdout);
    print_qel_sections();
    printf("Known device names:\n");
    printDeviceList(devices, 0);
    end(0);
}

// Must run before the walk, because the handlers call these hooks while it is under way. The
// self-test and self-init hooks are left as they were.
void options_useListingActions()
{
    cc_actions.a_help = help_action;
    cc_actions.a_targetHelp = print_qel_target_specific_options;
    cc_actions.a_printDevices = print_devices_action;
    cc_actions.a_printZepDevices = print_zep_devices_action;
}
