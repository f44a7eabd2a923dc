/*
 * Rewrites one command line into a list of forwarded arguments and starts another program on it.
 * qv8_main sorts the arguments first, then redirects standard error, then applies the extensions,
 * so that messages about these already go to the error file. runDriver hands standard error back,
 * closes the error file, lets qv8_spawn run the program and redirects again. The file-static qs
 * carries the extension, the error file and the saved descriptor between these steps, so a second
 * run in the same process starts afresh only after qv8_reset.
 */
#include "qv8.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "alloc.h"
#include "cmdline.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

namespace {

struct qv8_ext_t {
    unsigned e_number; // 0 ends the table
    const char *e_name;
    // Ends with a null entry; selectExtension forwards what comes before it.
    const char *const *e_options;
};

const char *const ext_none[] = {nullptr};
const char *const ext_scd[] = {"--ccmode=scd", nullptr};
const char *const ext_iar[] = {"--ccmode=iar", nullptr};
const qv8_ext_t ext_table[] = {
    {1, "QV8", ext_none},
    {2, "SCD", ext_scd},
    {3, "IAR", ext_iar},
    {0, nullptr, nullptr},
};

struct qv8_state_t {
    const qv8_ext_t *q_ext = nullptr;
    std::string q_errfile; // empty: no error file
    // True from the start for -E+name, otherwise set once the file has been created, so that
    // reopening it keeps its contents.
    bool q_errappend = false;
    // Open only while qv8 itself writes; runDriver closes it before the driver starts.
    FILE *q_errfp = nullptr;
    // Duplicate of the original descriptor 2, or -1 until redirectErrors first runs.
    int q_savedStderr = -1;
};

qv8_state_t qs;
int qv8_verbosity = 1;

bool prefix(const char *arg, const char *pre)
{
    return strncasecmp(arg, pre, strlen(pre)) == 0;
}

bool same(const char *arg, const char *word)
{
    return strcasecmp(arg, word) == 0;
}

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(strcache_dup(s)));
}

} // namespace

void selectExtension(const char *name, vec_t *forwarded)
{
    const qv8_ext_t *e = ext_table;
    while (e->e_number && strcasecmp(e->e_name, name) != 0)
        e++;
    if (!e->e_number) {
        alert_noloc(1443, name);
        return;
    }
    // Each extension has one static row, so comparing pointers is enough: a repeated --ext=scd
    // passes quietly and does not add its options twice.
    if (qs.q_ext == e)
        return;
    if (qs.q_ext)
        alert_noloc(1444, qs.q_ext->e_name, e->e_name);
    qs.q_ext = e;
    for (const char *const *o = e->e_options; *o; o++)
        add(forwarded, *o);
}

void redirectErrors()
{
    if (!qs.q_errfp && !qs.q_errfile.empty()) {
        const char *name = qs.q_errfile.c_str();
        if (qs.q_errappend) {
            // This mode neither truncates nor creates. An existing file is kept and written from
            // its end, while a missing one leaves q_errfp null and is created below.
            qs.q_errfp = fopen(name, "r+");
            if (qs.q_errfp)
                fseek(qs.q_errfp, 0, SEEK_END);
        }
        if (!qs.q_errfp) {
            qs.q_errfp = fopen(name, "w");
            // Later openings, after the driver has written to it, append.
            qs.q_errappend = true;
        }
        if (!qs.q_errfp)
            alert_noloc(141, "error", name);
    }
    // Saved once, before the first dup2; a later call would otherwise take the redirected
    // descriptor for the original.
    if (qs.q_savedStderr < 0)
        qs.q_savedStderr = dup(2);
    fflush(stdout);
    fflush(stderr);
    dup2(qs.q_errfp ? fileno(qs.q_errfp) : 1, 2);
    setvbuf(stdout, nullptr, _IOLBF, 512);
    setvbuf(stderr, nullptr, _IOLBF, 512);
}

int qv8_spawn(vec_t *command, int force)
{
    DB_ENTER("%d", force);
    const char *program = static_cast<const char *>(vec_elementAt(command, 0));
    std::string joined;
    for (uint32_t i = 1; i < vec_size(command); i++) {
        if (i > 1)
            joined += ' ';
        joined += static_cast<const char *>(vec_elementAt(command, i));
    }
    vec_t *run = command;
    // The length counts the program, one blank and the arguments joined by blanks: zepc with -q
    // and t.c makes 4 + 1 + 6 = 11. The arguments are passed directly only when this fits and
    // force is not set.
    if (force || strlen(program) + 1 + joined.size() > osd_max_cmdline()) {
        char *path = osd_tempfile(".cmd");
        if (!path) {
            alert_noloc(2082);
            DB_EXIT("%d", -1);
            return -1;
        }
        FILE *f = fopen(path, "w");
        if (!f) {
            TRACEF("Could not create command file \"%s\"", path);
            free(path);
            DB_EXIT("%d", -1);
            return -1;
        }
        // Each line reads back through the command-file reader as the
        // argument itself, whatever blanks, quotes or backslashes it holds.
        for (uint32_t i = 1; i < vec_size(command); i++) {
            char *line = cmdline_cmdfile_line(static_cast<const char *>(vec_elementAt(command, i)));
            fprintf(f, "%s\n", line);
            free(line);
        }
        // Read before fclose, after which f may not be used. fclose can still fail on its own
        // while it writes out buffered text, so both results count.
        bool failed = ferror(f) != 0;
        if (fclose(f) != 0 || failed) {
            TRACEF("Could not write command file \"%s\"", path);
            free(path);
            DB_EXIT("%d", -1);
            return -1;
        }
        run = vec_new(__FILE__, __LINE__);
        vec_add(run, const_cast<char *>(program));
        // The name is formatted into a new string, so path can be freed right after.
        vec_add(run, const_cast<char *>(strcache_printf("@%s", path)));
        free(path);
    }
    const char *shown = run == command ? joined.c_str() : static_cast<const char *>(vec_elementAt(run, 1));
    TRACEF("Executing: %s %s [ %s ]", program, shown, joined.c_str());
    if (qv8_verbosity > 0)
        printf("%s %s [ %s ]\n", program, shown, joined.c_str());
    // Without the flush, the echoed command could appear after the output of the program it
    // announces.
    fflush(stdout);
    fflush(stderr);
    int status = db_spawn(program, run, 0);
    if (run != command)
        vec_free(run);
    DB_EXIT("%d", status);
    return status;
}

bool runDriver(const char *driver, vec_t *forwarded)
{
    const char *path = reg_mkpath(REG_BIN, driver);
    if (!path) {
        alert_noloc(900, driver);
        return false;
    }
    // Works on a copy so that the caller's list stays without the path, which qv8_spawn expects as
    // element 0.
    vec_t *command = vec_copy(forwarded, __FILE__, __LINE__);
    vec_insertAt(command, const_cast<char *>(path), 0);
    // The driver writes to the error file itself, appending.
    fflush(stderr);
    // The driver inherits descriptor 2, so it is pointed back at the original before the start.
    if (qs.q_savedStderr >= 0)
        dup2(qs.q_savedStderr, 2);
    if (qs.q_errfp) {
        fclose(qs.q_errfp);
        qs.q_errfp = nullptr;
    }
    int status = qv8_spawn(command, 1);
    vec_free(command);
    // Reopens the error file at its end, as q_errappend is set by now, so the alerts below follow
    // the driver's messages.
    redirectErrors();
    if (status == -1)
        alert_noloc(900, path);
    if (status != 0) {
        alert_noloc(908, status);
        return false;
    }
    return true;
}

const char *qv8_cmdfileDriverStream(FILE *f)
{
    const char *driver = nullptr;
    char *line;
    while (!driver && getargs_readline(&line, f)) {
        std::string low = line;
        free(line);
        for (char &c : low)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        // Tested before the general form and anywhere in the line, even inside quotes. A single
        // line with both --chip=14c500 and --chip=18f452 therefore gives zepc18 whatever their
        // order.
        if (low.find("--chip=18") != std::string::npos || low.find("--chip=zep18") != std::string::npos)
            driver = "zepc18";
        else if (low.find("--chip=") != std::string::npos)
            driver = "zepc";
    }
    return driver;
}

const char *qv8_cmdfileDriver(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return nullptr;
    const char *driver = qv8_cmdfileDriverStream(f);
    fclose(f);
    return driver;
}

int qv8_main(int argc, const char *const *argv)
{
    vec_t *args = cmdline_args(argc, argv);
    vec_t *forwarded = vec_new(__FILE__, __LINE__);
    vec_t *extensions = vec_new(__FILE__, __LINE__);
    const char *driver = "zepc";
    const char *suffix = "";
    const char *cmdfile = nullptr;
    bool chipSeen = false, summaryNext = false;
    reg_set_c_stdlib("c90");
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *a = static_cast<const char *>(vec_elementAt(args, i));
        // Holds for just the one argument after --memorysummary: "--memorysummary out" forwards
        // --summary=+xml and --summarydir=out, whereas a following -q is handled as usual.
        const bool afterSummary = summaryNext;
        summaryNext = false;
        // The expansion has acted on it; the driver gets an option of its own.
        if (strncmp(a, "--qvdebug=", 10) == 0)
            continue;
        if (strcmp(a, "--qv8cc") == 0)
            db_set_tool("qv8-cc");
        // zepc18 takes the device name with the family prefix too.
        if (prefix(a, "--chip=18") || prefix(a, "--chip=zep18"))
            driver = "zepc18";
        if (afterSummary && a[0] != '-') {
            add(forwarded, strcache_printf("--summarydir=%s", a));
            continue;
        }
        if (prefix(a, "--bins=debug")) {
            // Joined to the driver's name at the end, so zepc18 becomes zepc18d. The last --bins
            // option wins, and none is forwarded.
            suffix = "d";
        } else if (prefix(a, "--bins=release")) {
            suffix = "";
        } else if (prefix(a, "--chip=")) {
            chipSeen = true;
            add(forwarded, a);
        } else if (same(a, "-v")) {
            qv8_verbosity++;
            add(forwarded, a);
        } else if (same(a, "-q") || same(a, "--ver")) {
            qv8_verbosity = 0;
            add(forwarded, a);
        } else if (same(a, "--memorysummary")) {
            add(forwarded, "--summary=+xml");
            summaryNext = true;
        } else if (same(a, "--scd")) {
            add(extensions, "scd");
        } else if (prefix(a, "--ext=")) {
            add(extensions, a + 6);
        } else if (prefix(a, "--std=")) {
            reg_set_c_stdlib(a + 6);
            add(forwarded, a);
        } else if (a[0] == '@') {
            cmdfile = a + 1;
            add(forwarded, a);
        } else if (prefix(a, "-E")) {
            const char *name = a + 2;
            // A bare -E or -E+ drops a file named earlier, which leaves errors going to standard
            // output.
            if (!*name || strcmp(name, "+") == 0) {
                qs.q_errfile.clear();
                add(forwarded, "-E");
            } else if (*name == '+') {
                qs.q_errfile = name + 1;
                qs.q_errappend = true;
                add(forwarded, a);
            } else {
                qs.q_errfile = name;
                qs.q_errappend = false;
                // redirectErrors creates the file before the driver opens it, so the driver must
                // append: -Elog is forwarded as -E+log.
                add(forwarded, strcache_printf("-E+%s", name));
            }
        } else if (werr_isOption(a)) {
            if (werr_option(a, 1))
                add(forwarded, a);
        } else {
            add(forwarded, a);
        }
    }
    redirectErrors();
    for (uint32_t i = 0; i < vec_size(extensions); i++)
        selectExtension(static_cast<const char *>(vec_elementAt(extensions, i)), forwarded);
    // A --chip on the command line takes precedence. Otherwise the last @ file is searched, and if
    // it names no chip the default zepc stays.
    if (!chipSeen && cmdfile) {
        if (const char *named = qv8_cmdfileDriver(cmdfile))
            driver = named;
    }
    if (!qs.q_ext)
        selectExtension("QV8", forwarded);
    if (const char *trace = db_make_option(DBC_QV8, "driver"))
        vec_insertAt(forwarded, const_cast<char *>(trace), 0);
    bool ok = runDriver(strcache_printf("%s%s", driver, suffix), forwarded);
    vec_free(extensions);
    vec_free(forwarded);
    vec_free(args);
    return ok ? 0 : 1;
}

void qv8_reset()
{
    if (qs.q_errfp)
        fclose(qs.q_errfp);
    if (qs.q_savedStderr >= 0)
        close(qs.q_savedStderr);
    qs = qv8_state_t();
    qv8_verbosity = 1;
}
