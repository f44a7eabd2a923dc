// The selection of self tests and reports, the manifest written by
// --selfinit, and the text helpers the tests share.
#include "selftest.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "alloc.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "shahash.h"
#include "stringcache.h"
#include "tsuite.h"
#include "vector.h"

namespace {

// Gates the output of selftest_print and selftest_printf: at zero both stay silent. The "verbose"
// option, the help text and selftest_init each raise it.
int verbose_count = 0;
// Above zero this decides the progress mode in selftest, even when verbose_count is raised too.
int batch_count = 0;
bool xml_report = false;
bool txt_report = false;
vec_t *selection = nullptr; // const selftest_opt_t *, first added first
// The suite of the run; its tests live until the process ends.
tsuite_t *suite = nullptr;

const char *const xml_report_name = "test_report.xml";
const char *const txt_report_name = "test_report.txt";

// The actions only set state and run when selftest walks the selection. "verbose" is a default
// entry, so an empty list prints progress, while a list of just "docs_readme" runs silently and
// leaves only the exit status.
void verbose_action()
{
    verbose_count++;
}

void batch_action()
{
    batch_count++;
}

void xml_action()
{
    xml_report = true;
}

void txt_action()
{
    txt_report = true;
}

// Keeps groups out of "all" and "default", along with rows that have neither tests nor an action,
// such as "help", "none" and the blank separator.
bool runnable(const selftest_opt_t *o)
{
    return (o->o_tests || o->o_action) && !o->o_group;
}

void select_entry(const selftest_opt_t *o)
{
    // The cast only satisfies the vector's untyped elements; entries are read back as const and
    // the table is never written through them.
    vec_addUnique(selection, const_cast<selftest_opt_t *>(o));
}

// Ignores case. The separator row has an empty name, not a null one, so the scan goes on past it
// to the last rows.
const selftest_opt_t *find_entry(const char *name)
{
    for (const selftest_opt_t *o = selftest_options; o->o_name; o++)
        if (strcasecmp(o->o_name, name) == 0)
            return o;
    return nullptr;
}

// Affects only what is selected so far, so "default,-build_QEL" drops that test while
// "-build_QEL,default" keeps it. Unknown names change nothing.
void unselect(const char *name)
{
    const selftest_opt_t *o = find_entry(name);
    if (!o)
        return;
    vec_remove(selection, const_cast<selftest_opt_t *>(o));
    if (!o->o_group)
        return;
    // A group takes its members (its name and a suffix) with it.
    const size_t n = strlen(o->o_name);
    // Runs from the end so that a removal does not shift entries still to be visited. For "-docs",
    // n is 4 and both docs_readme and docs_userguide match. Only the prefix is compared, so a new
    // option whose name starts with a group's name leaves with that group.
    for (uint32_t i = vec_size(selection); i-- > 0;) {
        const selftest_opt_t *s = static_cast<const selftest_opt_t *>(vec_elementAt(selection, i));
        if (strncasecmp(s->o_name, o->o_name, n) == 0)
            vec_removeAt(selection, i);
    }
}

void print_help()
{
    // Without this selftest_printf would drop the help text, as no action has run yet when the
    // list is parsed.
    verbose_count++;
    selftest_printf(stdout, "     %-25s %s\n\n", "Option", "Description");
    for (const selftest_opt_t *o = selftest_options; o->o_name; o++)
        selftest_printf(stdout, "  %s  %-25s %s\n", o->o_default ? "*" : " ", o->o_name, o->o_description);
    selftest_printf(stdout, "\n\n");
}

// Fills the selection from the list; false when help was asked for.
bool parse_selection(const char *list)
{
    // No list means the default entries without the groups.
    if (!list || !*list) {
        for (const selftest_opt_t *o = selftest_options; o->o_name; o++)
            if (o->o_default && !o->o_group)
                select_entry(o);
        return true;
    }
    vec_t *items = strcache_split(list, ",");
    // A flag rather than a return inside the loop, so that the items are freed after "help" as
    // well.
    bool more = true;
    for (uint32_t i = 0; i < vec_size(items) && more; i++) {
        const char *item = static_cast<const char *>(vec_elementAt(items, i));
        if (!item || !*item)
            continue;
        if (strcmp(item, "help") == 0) {
            print_help();
            more = false;
        } else if (strcmp(item, "all") == 0 || strcmp(item, "default") == 0) {
            // Only "all" and "default" reach this point, so the first letter tells them apart.
            // "all" takes in the options with actions too, so it also turns on batchverbose and
            // both reports.
            const bool all = item[0] == 'a';
            for (const selftest_opt_t *o = selftest_options; o->o_name; o++)
                if (runnable(o) && (all || o->o_default))
                    select_entry(o);
        } else if (strcmp(item, "none") == 0) {
            // Drops only what earlier items chose; later items can still add entries.
            vec_clear(selection);
        } else if (item[0] == '-') {
            unselect(item + 1);
        } else if (const selftest_opt_t *o = find_entry(item[0] == '+' ? item + 1 : item)) {
            // The leading plus is optional: "+docs" and "docs" select the same row. A name not in
            // the table is passed over.
            select_entry(o);
        }
    }
    vec_free(items);
    return more;
}

} // namespace

// Scans stop at the null name, so that row must stay last. A group's name must be the start of its
// members' names, because unselect finds them by that prefix.
const selftest_opt_t selftest_options[] = {
    {"help", "Display a list of available options", false, false, nullptr, nullptr},
    {"verbose", "Display self test progress and information", false, true, nullptr, verbose_action},
    {"batchverbose", "Display self test progress suitable for automated environments", false, false, nullptr,
     batch_action},
    {"xmlreport", "Report results in a JUnit xml file", false, false, nullptr, xml_action},
    {"txtreport", "Report results in a text file", false, true, nullptr, txt_action},
    {"docs_readme", "Ensure readme files are present", false, true, stDocsReadme_tests, nullptr},
    {"docs_userguide", "Ensure user guide files are present", false, true, stDocsUG_tests, nullptr},
    {"docs", "All document related tests", true, true, stDocs_tests, nullptr},
    {"integrity_manifest", "Ensure manifest is present and valid", false, true, stIntegrityManifest_tests, nullptr},
    {"integrity_sha", "SHA check installed files", false, true, stIntegritySHA_tests, nullptr},
    {"integrity_detailedsha", "SHA check installed files and note failed files", false, false,
     stIntegritySHAdetailed_tests, nullptr},
    {"integrity_extra", "Check for extraneous files", false, true, stIntegrityExtra_tests, nullptr},
    {"integrity", "All integrity related tests", true, true, stIntegrity_tests, nullptr},
    {"build_devicesupport", "The device support file exists and is valid", false, true, stBuildDeviceSupport_tests,
     nullptr},
    {"build_assembleZEP", "Assemble a test file (zep-as) for all ZEP devices", false, true, stBuildAssemble_tests,
     nullptr},
    {"build_C90ZEP", "C90 compile a test file for all ZEP devices", false, true, stBuildC90_tests, nullptr},
    {"build_C99ZEP", "C99 compile a test file for all ZEP devices", false, true, stBuildC99_tests, nullptr},
    {"build_MACRION", "Check for predefined macros and search paths", false, true, stBuildMACRION_tests, nullptr},
    {"build_lib", "Ensure objects can be added to/removed from libraries", false, true, stBuildLib_tests, nullptr},
    {"build_QEL", "Compile a test file for all QEL devices", false, true, stBuildQEL_tests, nullptr},
    {"build", "All build related tests", true, true, stBuild_tests, nullptr},
    {"", "", false, false, nullptr, nullptr},
    {"all", "All of the above", false, false, nullptr, nullptr},
    {"none", "None of the above", false, false, nullptr, nullptr},
    {"default", "Default values (*)", false, false, nullptr, nullptr},
    {nullptr, nullptr, false, false, nullptr, nullptr},
};

void selftest_print(const char *text)
{
    if (verbose_count > 0 && text) {
        fputs(text, stdout);
        // Flushed each time so that progress shows up while a long test is still running, even
        // when stdout is a pipe.
        fflush(stdout);
    }
}

void selftest_printf(FILE *stream, const char *format, ...)
{
    // The verbosity check covers stderr as well, so error messages are also lost unless the count
    // was raised first.
    if (verbose_count <= 0 || !stream)
        return;
    va_list ap;
    va_start(ap, format);
    vfprintf(stream, format, ap);
    va_end(ap);
    fflush(stream);
}

// Parses the list, gathers the tests of the selected entries into one suite, runs it and writes
// the reports asked for. Returns 0 after help or when no test failed, otherwise 1. Selection and
// flags outlast the call, so a second run adds to them unless selftest_reset comes between.
int selftest(const char *list)
{
    DB_ENTER("\"%s\"", list ? list : "(null)");
    if (!selection)
        selection = vec_new(__FILE__, __LINE__);
    if (!parse_selection(list))
        return 0;
    tsuite_free(suite);
    suite = tsuite_new("QV8-CC self test");
    for (uint32_t i = 0; i < vec_size(selection); i++) {
        const selftest_opt_t *o = static_cast<const selftest_opt_t *>(vec_elementAt(selection, i));
        TRACEF("Selected \"%s\"", o->o_name);
        // Every action runs before the suite starts, so the place of "verbose" or "xmlreport" in
        // the list does not matter.
        if (o->o_action)
            o->o_action();
        if (!o->o_tests)
            continue;
        vec_t *tests = o->o_tests();
        for (uint32_t j = 0; j < vec_size(tests); j++)
            tsuite_addtest(suite, static_cast<tsuite_test_t *>(vec_elementAt(tests, j)));
        // Frees only the list that carried the tests; the suite goes on using the tests
        // themselves.
        vec_free(tests);
    }
    // Batch wins over verbose: with both set the mode is 1, with verbose alone 4, with neither 0.
    tsuite_setProgressMode(batch_count > 0 ? 1 : verbose_count > 0 ? 4 : 0);
    const int failed = tsuite_run(suite, selftest_print);
    if (xml_report) {
        // An older report left in place is not announced as this run's.
        if (tsuite_writeJUnit(suite, xml_report_name) >= 0 && osd_exists(xml_report_name))
            selftest_printf(stdout, "XML test report written to: %s\n", strcache_fullpath(xml_report_name));
    }
    if (txt_report) {
        tsuite_failDetails(suite, txt_report_name);
        if (osd_exists(txt_report_name))
            selftest_printf(stdout, "TXT test report written to: %s\n", strcache_fullpath(txt_report_name));
    }
    // A failed test must read as a failure to the script that ran us.
    return failed > 0 ? 1 : 0;
}

// Finds the installation, works out its platform, and writes the manifest from inside its version
// directory. Returns 0 once the manifest is written, 1 on any failure. A null or empty dir leaves
// the choice of installation to qvinstdir.
int selftest_init(const char *dir)
{
    // No option list is parsed on this path, so the count is raised here or every message below
    // would be muted.
    verbose_count++;
    const bool given = dir && *dir;
    if (given && qvinstdir_set(dir) != 0) {
        selftest_printf(stderr, "A valid compiler installation could not be found at: %s\n", dir);
        return 1;
    }
    const char *version = qvinstdir(QVINSTDIR_VERSION);
    const char *bin = qvinstdir(QVINSTDIR_BIN);
    if (!version || !bin) {
        selftest_printf(stderr, "A valid compiler installation could not be found at: %s\n", given ? dir : "");
        return 1;
    }
    selftest_printf(stdout, "Compiler installation found at: %s\n", version);
    unsigned flags;
    // The platform is judged by the compiler's file name, not by the host, so a Windows
    // installation gets DOS path handling on another system too. If both files exist, the .exe
    // decides.
    if (osd_exists(strcache_path_join(bin, "qv8-cc.exe"))) {
        selftest_printf(stdout, "Compiler installation identified as %swindows OS\n", "");
        flags = OSD_FLAG_DOSPATHS;
    } else if (osd_exists(strcache_path_join(bin, "qv8-cc"))) {
        selftest_printf(stdout, "Compiler installation identified as %swindows OS\n", "non-");
        flags = osd_flags();
    } else {
        selftest_printf(stderr, "A valid compiler installation could not be found at: %s\n", given ? dir : version);
        return 1;
    }
    selftest_printf(stdout, "Generating installation integrity hashes...");
    // Taken before the chdir, since the starting directory cannot be recovered afterwards.
    char *cwd = osd_getcwd();
    // The hashing below works on "." and a bare file name, so going on after a failed chdir would
    // hash and write in the wrong directory.
    if (chdir(strcache_native_path(version)) != 0) {
        selftest_printf(stderr, "Could not change to directory: \"%s\"\n", version);
        free(cwd);
        return 1;
    }
    const bool written = shahash_write_manifest(flags, ".", "manifest");
    // Goes back before the result is looked at, so a failed write also leaves the process where it
    // started. A null cwd counts as not returned.
    const bool back = cwd && chdir(cwd) == 0;
    free(cwd);
    const char *manifest = strcache_path_join(version, "manifest");
    if (!written) {
        // Reporting it saved would leave the integrity tests checking an old
        // manifest, or none.
        selftest_printf(stderr, "\nCould not write the integrity hash file: %s\n", manifest);
        return 1;
    }
    // Only traced, because the manifest is already complete and the result is still 0.
    if (!back)
        TRACEF("Could not change back to the starting directory");
    selftest_printf(stdout, "done\n");
    selftest_printf(stdout, "Compiler integrity hash file saved to: %s\n", manifest);
    return 0;
}

// Reads from the current position to the end and leaves the stream open for the caller. Numbering
// starts at 1, giving "1: " and "2: " before the first two lines. An empty stream yields an empty
// string, a null one yields null.
const char *fpString(FILE *f, bool numbered)
{
    if (!f)
        return nullptr;
    std::string text;
    int n = 0;
    while (char *line = read_line(f)) {
        if (numbered)
            text += strcache_printf("%d: ", ++n);
        text += line;
        free(line);
    }
    // The local string dies on return, so the caller gets the string cache's copy.
    return strcache_dup(text.c_str());
}

const char *fileString(const char *path, bool numbered)
{
    FILE *f = path ? fopen(strcache_native_path(path), "r") : nullptr;
    if (!f)
        return nullptr;
    const char *text = fpString(f, numbered);
    // A failed close discards the text, so null can mean a missing path, a failed open or a failed
    // close.
    return fclose(f) == 0 ? text : nullptr;
}

// Joins for display: "a" and "b" become "a b " with a trailing space. Nothing is quoted, so
// arguments containing spaces cannot be told apart again.
const char *vecString(vec_t *v)
{
    std::string text;
    for (uint32_t i = 0; i < vec_size(v); i++)
        if (const char *s = static_cast<const char *>(vec_elementAt(v, i))) {
            text += s;
            text += ' ';
        }
    return strcache_dup(text.c_str());
}

// The arguments must end with a null pointer of pointer type, as in vecCommand("p", "a", nullptr);
// a plain 0 may be narrower than the pointer va_arg reads.
vec_t *vecCommand(const char *program, ...)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    vec_add(v, const_cast<char *>(strcache_dup(program)));
    va_list ap;
    va_start(ap, program);
    while (const char *arg = va_arg(ap, const char *))
        vec_add(v, const_cast<char *>(strcache_dup(arg)));
    va_end(ap);
    // The terminator is a real element, so the example above has size 3. vecString skips it.
    vec_add(v, nullptr);
    return v;
}

// Returns the file's state to its starting values so that a further selftest call is not affected
// by earlier ones. The selection vector is emptied but kept for reuse.
void selftest_reset()
{
    verbose_count = batch_count = 0;
    xml_report = txt_report = false;
    if (selection)
        vec_clear(selection);
    tsuite_free(suite);
    // Cleared because selftest and this function both free whatever suite points to; a stale
    // pointer would be freed twice.
    suite = nullptr;
    selftest_build_reset();
}
