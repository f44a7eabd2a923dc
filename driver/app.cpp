/*
 * Turns a pass's argument list into a finished run: app_spawn puts the shared arguments in front,
 * writes the arguments to a command file, echoes the command, starts the program with db_spawn and
 * reduces its status to 1 or 0. The head of the list is the program name, and what follows it are
 * the arguments. A dump request returns before anything is prepared, while a switched-off or
 * show-only pass is prepared and echoed but not started. driver_mode, set beforehand, makes the
 * hex step take its arguments directly instead of from a command file.
 */
#include "app.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "cmdline.h"
#include "main.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "state.h"
#include "stringcache.h"
#include "util.h"
#include "vector.h"

namespace {

// Indexed by app_id_t, so entries must keep that enum's order, including the two slots that share
// one name.
const char *const app_names[APP_COUNT] = {"tavro", "macrion",  "p1",    "cgzep18", "aszep18", "bindle", "romforge",
                                          "romforge", "tessel", "shelvar", "cref", "dump", "clang"};
bool driver_mode;

arglist_elem_t *elem(llist_node_t *n)
{
    return static_cast<arglist_elem_t *>(llist_data(n));
}

std::string upper(const char *s)
{
    std::string u = s;
    for (char &c : u)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return u;
}

void write_options(arglist_t *list, const char *file)
{
    FILE *f = fopen(file, "w+");
    if (!f)
        alert_noloc(899, file, app_name(list->app));
    for (llist_node_t *n = llist_head(list->elements); n; n = llist_next(n))
        if (elem(n)->flags & ARG_CONFIGURABLE)
            fprintf(f, "%s\n", elem(n)->text);
    fclose(f);
}

// Replaces the configurable elements by the lines of file.
void replace_options(arglist_t *list, const char *file)
{
    FILE *in = fopen(file, "r");
    if (!in)
        alert_noloc(899, file, app_name(list->app));
    // Lines are taken whole, however long.
    std::vector<const char *> lines;
    for (std::string line; main_readLine(in, line);)
        lines.push_back(strcache_dup(line.c_str()));
    fclose(in);
    size_t next = 0;
    llist_node_t *last = nullptr;
    // The i-th configurable element takes the i-th line, so fixed arguments keep their places.
    // With slots A and B and lines x, y, z, A becomes x, B becomes y and z follows B; with x
    // alone, B is removed.
    for (llist_node_t *n = llist_head(list->elements); n;) {
        // Taken now, because the node may be removed below.
        llist_node_t *following = llist_next(n);
        if (elem(n)->flags & ARG_CONFIGURABLE) {
            if (next < lines.size()) {
                elem(n)->text = lines[next++];
                last = n;
            } else {
                free(llist_remove(list->elements, n));
            }
        }
        n = following;
    }
    if (last) {
        for (; next < lines.size(); next++) {
            arglist_elem_t *e = static_cast<arglist_elem_t *>(calloc(1, sizeof(arglist_elem_t)));
            e->text = lines[next];
            llist_insertAfter(list->elements, last, e);
            last = llist_next(last);
        }
    } else {
        // There was no slot to fill, so the lines go to the front. Prepending from the last line
        // back leaves them in file order: y, then x, gives x, y.
        for (size_t i = lines.size(); i-- > 0;)
            arglist_prependRef(list, lines[i]);
    }
}

} // namespace

const char *app_name(uint32_t app)
{
    return app < APP_COUNT ? app_names[app] : "";
}

// The lowest matching identifier wins: "zep18" gives 3 and not 4, and "p1" gives 2 though two
// later names contain it as well.
int app_find(const char *text)
{
    // Identifier 6 is never started: "romforge" names the hex step, 7.
    for (unsigned i = 0; i < APP_COUNT; i++)
        if (i != APP_ROMFORGE_OLD && strstr(app_names[i], text))
            return static_cast<int>(i);
    return -1;
}

void app_setDriverMode(bool on)
{
    driver_mode = on;
}

int app_spawn(arglist_t *list)
{
    const uint32_t app = list->app;
    const char *name = app_name(app);
    const std::string &optfile = co.optionFiles[app < APP_COUNT ? app : 0];

    // Only the configurable options of the named pass are written out.
    if (cf.f_getoption) {
        if (!optfile.empty())
            write_options(list, optfile.c_str());
        arglist_free(list);
        return 1;
    }

    // Replaced options, or the pass switched off.
    bool switched_off = false;
    if (cf.f_setoption && !optfile.empty()) {
        // The word is matched in any letter case. The pass is still prepared and echoed, and stops
        // only before db_spawn.
        if (strcasecmp(optfile.c_str(), "off") == 0)
            switched_off = true;
        else
            replace_options(list, optfile.c_str());
    }

    // The arguments every pass but the listing tool and clang shares.
    const bool in_driver = app == APP_ROMFORGE && driver_mode;
    // Each prepend lands before the last, so with everything set the list ends as name, trace
    // option, warning argument, --edf, --msgdisable, --emax and then the pass's own arguments.
    if (app != APP_TAVRO && app != APP_CLANG) {
        if (cf.f_errors)
            arglist_prependRef(list, strcache_printf("--emax=%d", cf.f_errors));
        if (!co.msgdisable.empty())
            arglist_prependRef(list, strcache_printf("--msgdisable=%s", co.msgdisable.c_str()));
        const char *msgfile = alert_msgfile();
        if (msgfile && strcmp(msgfile, alert_builtin_name()) != 0 && (app != APP_ROMFORGE || in_driver))
            arglist_prependRef(list, strcache_printf("--edf=%s", msgfile));
        if (!co.warnArg.empty())
            arglist_prepend(list, co.warnArg.c_str());
    }

    // The program name, and the trace option for it.
    if (app != APP_CLANG)
        if (const char *dbopt = db_make_option(DBC_DRIVER, name))
            arglist_prependRef(list, dbopt);
    // This must be the last prepend: the walks below start at the second element to skip the name.
    arglist_prependRef(list, name);

    // The program lies in the installation's bin directory.
    const char *program = reg_mkpath(REG_BIN, name);
    if (!program)
        alert_noloc(1228);

    // The command file, one argument a line that reads back exactly.
    std::string echo;
    const char *cmdfile = nullptr;
    llist_node_t *first = llist_next(llist_head(list->elements));
    if (!in_driver) {
        cmdfile = util_commandFileName(name);
        FILE *f = fopen(cmdfile, "w");
        if (!f)
            alert_noloc(141, strcache_printf("%s command", name), cmdfile);
        for (llist_node_t *n = first; n; n = llist_next(n)) {
            char *line = cmdline_cmdfile_line(elem(n)->text);
            fprintf(f, "%s\n", line);
            free(line);
        }
        // A command file cut short would run the pass with arguments missing.
        const bool failed = fflush(f) != 0 || ferror(f) != 0;
        // fclose stands first so that the file is closed even when a write has already failed.
        if (fclose(f) != 0 || failed) {
            if (!errno)
                errno = EIO;
            alert_noloc(141, strcache_printf("%s command", name), cmdfile);
        }
    }
    std::string args;
    for (llist_node_t *n = first; n; n = llist_next(n)) {
        if (!args.empty())
            args += ' ';
        args += elem(n)->text;
    }
    // With a command file argv holds just the name and "@" plus the file; without one it holds the
    // name and each argument.
    vec_t *argv = vec_new();
    vec_add(argv, const_cast<char *>(name));
    if (cmdfile) {
        vec_add(argv, const_cast<char *>(strcache_printf("@%s", cmdfile)));
        db_zip_add(cmdfile, upper(name).c_str());
        echo = std::string("@") + cmdfile + " [ " + args + " ]";
    } else {
        for (llist_node_t *n = first; n; n = llist_next(n))
            vec_add(argv, const_cast<char *>(elem(n)->text));
        echo = args;
    }

    // The echo.
    if (cf.f_verbose) {
        if (in_driver)
            printf("( %s %s )\n", program, echo.c_str());
        else
            printf("%s%s %s%s\n", "", program, echo.c_str(), "");
        fflush(stdout);
    }
    if (switched_off || cf.f_showonly) {
        vec_free(argv);
        arglist_free(list);
        return 1;
    }

    // The user's extra options ask for the original streams.
    int saved_out = -1, saved_err = -1;
    if (co.errfile.empty() && (!co.ppExtras.empty() || !co.parserExtras.empty())) {
        // Buffered output must leave before the descriptors change, or it would come out on the
        // wrong stream; the same holds when they are put back below.
        fflush(stdout);
        fflush(stderr);
        saved_out = dup(1);
        saved_err = dup(2);
        main_restoreStartStreams();
    }

    // Run and wait.
    const int status = db_spawn(program, argv, list->debug ? 1 : 0);
    if (saved_out >= 0) {
        fflush(stdout);
        fflush(stderr);
        dup2(saved_out, 1);
        dup2(saved_err, 2);
        close(saved_out);
        close(saved_err);
    }

    // The failure accounting.
    if (status != 0) {
        if (cf.f_exefailmsg) {
            // argv is printed as it was passed, so a pass run through a command file shows as,
            // say, P1-FAILED[ p1 @file].
            std::string line = upper(name) + "-FAILED[";
            for (uint32_t i = 0; i < vec_size(argv); i++)
                line += std::string(" ") + static_cast<const char *>(vec_elementAt(argv, i));
            printf("%s]\n", line.c_str());
            fflush(stdout);
        }
        if (status == -1)
            alert_noloc(900, program);
        main_passFailed();
        if (!cf.f_formats)
            alert_noloc(908, status);
    }
    vec_free(argv);
    arglist_free(list);
    return status == 0 ? 1 : 0;
}
