// The manifest checker: command line, manifest generation, the split of a
// check over child processes, and the check of one range of lines.
#include "tallyvet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "alloc.h"
#include "cmdline.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "shahash.h"
#include "stringcache.h"
#include "vector.h"

// Shared by the whole checker: tallyvet_parse fills it and the later steps read it. tallyvet_reset
// must come first, because two of the defaults are not zero.
tallyvet_settings_t tallyvet_settings;

namespace {

// A line of the option list in the help text.
void usage_line(const char *option, const char *text)
{
    printf("  %-25s    %s\n", option, text);
}

// A decimal number that fills the whole text.
bool parse_long(const char *text, long min, long max, long *out)
{
    // strtol alone would skip leading blanks and take a "+", so the first character is checked
    // here.
    if (!*text || !(isdigit(static_cast<unsigned char>(*text)) || *text == '-'))
        return false;
    char *end;
    // strtol sets errno on overflow but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    long v = strtol(text, &end, 10);
    // A text such as "12x" leaves end on the "x", and a lone "-" leaves it at the start; both are
    // refused.
    if (errno || *end || v < min || v > max)
        return false;
    *out = v;
    return true;
}

bool invalid_option(const char *name)
{
    // The constant false result lets a parser report and fail in one return statement.
    fprintf(stderr, "Invalid syntax for option: %s\n", name);
    return false;
}

// "position,first,last".
bool parse_range(const char *value)
{
    const char *c1 = strchr(value, ',');
    const char *c2 = c1 ? strchr(c1 + 1, ',') : nullptr;
    if (!c2)
        return invalid_option("--check");
    long position, first, last;
    if (!parse_long(strcache_ndup(value, size_t(c1 - value)), LONG_MIN, LONG_MAX, &position) ||
        !parse_long(strcache_ndup(c1 + 1, size_t(c2 - c1 - 1)), 0, UINT_MAX, &first) ||
        !parse_long(c2 + 1, 0, UINT_MAX, &last))
        return invalid_option("--check");
    // Nothing is stored until all three numbers have parsed, so a bad value leaves the settings as
    // they were.
    tallyvet_settings.tv_range = true;
    tallyvet_settings.tv_position = position;
    tallyvet_settings.tv_first = static_cast<unsigned>(first);
    tallyvet_settings.tv_last = static_cast<unsigned>(last);
    // A process given a range keeps quiet, since the one that started it prints the verdict.
    tallyvet_settings.tv_level = 0;
    return true;
}

bool installation_exists(const char *instdir)
{
    if (instdir && osd_isdir(instdir))
        return true;
    TRACEF("Given installation path \"%s\" does not exist", instdir ? instdir : "");
    return false;
}

bool enter_dir(const char *dir)
{
    if (chdir(strcache_native_path(dir)) == 0)
        return true;
    TRACEF("Could not change to directory: \"%s\"", dir);
    return false;
}

// Runs work with dir as the current directory, then changes back; false
// when either change fails.
template <class Work>
bool in_dir(const char *dir, Work work)
{
    // Saved before the change, as it is the only way back. The directory belongs to the whole
    // process, so relative paths used inside work resolve against dir.
    char *cwd = osd_getcwd();
    if (!cwd || !enter_dir(dir)) {
        free(cwd);
        return false;
    }
    bool ok = work();
    // Counts as a failure even when work succeeded, because later relative paths would resolve in
    // the wrong place.
    if (!enter_dir(cwd))
        ok = false;
    free(cwd);
    return ok;
}

FILE *open_manifest(const char *manifest)
{
    // Binary mode keeps the offsets from ftell equal to byte positions, which read_range later
    // seeks to. The caller closes the file.
    FILE *f = fopen(strcache_native_path(manifest), "rb");
    if (!f)
        TRACEF("Could not open manifest file \"%s\"", manifest);
    return f;
}

// A manifest names files inside the installation: no absolute path, no
// climbing out with "..", and only regular files (a pipe or a device would
// hang the hashing).
bool names_installed_file(const char *path)
{
    if (!*path || osd_is_absolute(path))
        return false;
    // Looks at one path component at a time, with n as its length. "a/../b" is refused at its
    // second component, while "..a" passes because its length is 3.
    for (const char *p = path; *p;) {
        size_t n = 0;
        while (p[n] && !osd_is_sep(p[n]))
            n++;
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return false;
        // Steps over a separator only if there is one, so p never moves past the terminating NUL.
        p += n + (p[n] ? 1 : 0);
    }
    struct stat st;
    // The path is relative, so this gives the right answer only while the installation is the
    // current directory, as it is inside in_dir.
    return stat(strcache_native_path(path), &st) == 0 && S_ISREG(st.st_mode);
}

// The lines of the range, as they are in the file.
std::vector<const char *> read_range(FILE *f, long position, unsigned first, unsigned last)
{
    std::vector<const char *> lines;
    // Without a position, lines are counted from the top of the file and those before first are
    // read and dropped. With one, the file is already at line first after the seek, so counting
    // starts there. Both ends are inclusive, and a last beyond the end of the file just stops at
    // the last line. A failed seek gives an empty result.
    if (position <= 0) {
        // The counter is wider than last: with last at UINT_MAX, a 32-bit k would wrap to 0 and
        // the loop would never end.
        for (uint64_t k = 0; k <= last; k++) {
            const char *line = strcache_read_line(f);
            if (!line)
                break;
            if (k >= first)
                lines.push_back(line);
        }
    } else if (fseek(f, position, SEEK_SET) == 0) {
        for (uint64_t k = first; k <= last; k++) {
            const char *line = strcache_read_line(f);
            if (!line)
                break;
            lines.push_back(line);
        }
    }
    return lines;
}

// The byte offset of every line start; false when the manifest cannot be read.
bool index_manifest(const char *manifest, const char *instdir, std::vector<long> *index)
{
    return in_dir(instdir, [&] {
        FILE *f = open_manifest(manifest);
        if (!f)
            return false;
        long position = 0;
        while (strcache_read_line(f)) {
            // Stores the offset taken before this line was read; ftell then gives the start of the
            // next one. With a first line of 70 bytes the index begins 0, 70. The offset after the
            // last line is not stored, because the next read ends the loop.
            index->push_back(position);
            position = ftell(f);
        }
        fclose(f);
        return true;
    });
}

// The child's trace file: beside this process's own when that has a directory.
const char *child_trace_option(const tallyvet_range_t &r)
{
    // The line range in the name keeps children that run at the same time from writing to one
    // file.
    const char *name = strcache_printf("tallyvet_%u-%u.out", r.r_first, r.r_last);
    if (const char *out = db_get_out_path()) {
        const char *dir = strcache_dirname(out);
        if (dir && *dir)
            name = strcache_path_join(dir, name);
    }
    return strcache_printf("--qvdebug=on,out:%s", name);
}

// A check process could not be started: the run failed, whatever the files.
bool start_failed;

// Starts one checking child per range, then waits for each in start order.
bool run_children(const char *manifest, const char *instdir, const std::vector<tallyvet_range_t> &ranges)
{
    // argv[0] need not name a file (a name found on PATH), so the child is
    // this program's own file.
    char *self = osd_progpath();
    // The arguments may point into self, so it is freed only after the last child has been
    // started.
    const char *program = self ? self : tallyvet_settings.tv_program;
    const char *manifest_arg = strcache_printf("--manifest=%s", manifest);
    const char *instdir_arg = strcache_printf("--instdir=%s", instdir);
    std::vector<long> pids;
    for (const tallyvet_range_t &r : ranges) {
        // The child gets its share through --check in the form parse_range reads, and goes
        // straight to check_manifest_range.
        std::vector<const char *> argv = {
            program, manifest_arg, instdir_arg,
            strcache_printf("--check=%ld,%u,%u", r.r_position, r.r_first, r.r_last)};
        if (cmdline_debug_option_seen())
            argv.push_back(child_trace_option(r));
        argv.push_back(nullptr);
        // Cleared so that the message below can tell a system error from having no program to run.
        errno = 0;
        long pid = program ? osd_spawn_start(program, argv.data()) : -1;
        if (pid < 0) {
            TRACEF("Could not create process for \"%s\"", program ? program : "");
            // Said once: the installation is not at fault, the run is.
            if (!start_failed)
                fprintf(stderr, "Could not start a check process: %s\n",
                        errno ? strerror(errno) : "no program to run");
            // Makes tallyvet_run end with status 2 instead of reporting a failed verification.
            start_failed = true;
        }
        // A failed start is stored too, so that the numbers in the trace below still match the
        // ranges.
        pids.push_back(pid);
    }
    free(self);
    bool ok = true;
    // Goes on after a failure, so that each child that was started is waited for.
    for (size_t i = 0; i < pids.size(); i++) {
        TRACEF("Waiting for process %zu to finish", i);
        if (pids[i] < 0) {
            TRACEF("proc id is zero, process mustn't have started");
            ok = false;
        } else if (osd_spawn_wait(pids[i]) == 0) {
            TRACEF("Process %zu successfully verify its hashes", i);
        } else {
            TRACEF("Process %zu did not successfully verify its hashes", i);
            ok = false;
        }
    }
    return ok;
}

} // namespace

void tallyvet_reset()
{
    // Clears what an earlier run left behind. Then -1 stands for a task count still to be worked
    // out, and level 1 turns the normal messages on.
    tallyvet_settings = tallyvet_settings_t{};
    tallyvet_settings.tv_tasks = -1;
    tallyvet_settings.tv_level = 1;
}

// Returns -1 when the run should go on, 0 after the help text and 1 after a malformed value.
// Arguments are handled from left to right, so the last --manifest or --tasks wins.
int tallyvet_parse(vec_t *args)
{
    tallyvet_settings_t &s = tallyvet_settings;
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *arg = static_cast<const char *>(vec_elementAt(args, i));
        const char *value;
        if (!strcmp(arg, "-g")) {
            s.tv_generate = true;
        } else if (!strcmp(arg, "-c")) {
            s.tv_check = true;
        } else if (!strcmp(arg, "-v")) {
            s.tv_level++;
        } else if (!strcmp(arg, "-h") || strcache_has_prefix(arg, "--help")) {
            tallyvet_usage();
            return 0;
        } else if ((value = strcache_skip_prefix(arg, "--manifest="))) {
            s.tv_manifest = strcache_fullpath(value);
        } else if ((value = strcache_skip_prefix(arg, "--instdir="))) {
            s.tv_instdir = strcache_fullpath(value);
        } else if ((value = strcache_skip_prefix(arg, "--tasks="))) {
            long n;
            if (!parse_long(value, LONG_MIN, LONG_MAX, &n))
                return invalid_option("--tasks"), 1;
            // tv_tasks is an int, so larger numbers are cut to INT_MAX, and anything below -1
            // becomes -1, the automatic choice.
            s.tv_tasks = n > INT_MAX ? INT_MAX : n < -1 ? -1 : static_cast<int>(n);
        } else if ((value = strcache_skip_prefix(arg, "--check="))) {
            if (!parse_range(value))
                return 1;
        }
    }
    return -1;
}

// The status is 0 for success, 1 for a usage error, a failed generation or a failed verification,
// and 2 when a check process could not be started.
int tallyvet_run()
{
    tallyvet_settings_t &s = tallyvet_settings;
    if (!s.tv_instdir) {
        tallyvet_usage();
        fputs("Missing installation directory. Please specify the tool path with the option: --instdir=path\n",
              stderr);
        return 1;
    }
    if (s.tv_generate && s.tv_check) {
        tallyvet_usage();
        fputs("Both the generate -g and check -c options were provided. Only one can be accepted\n", stderr);
        return 1;
    }
    // Without --manifest, the file called "manifest" in the installation directory is used.
    const char *manifest = s.tv_manifest ? s.tv_manifest : strcache_path_join(s.tv_instdir, "manifest");
    if (s.tv_generate) {
        if (!generate_manifest(manifest, s.tv_instdir)) {
            fputs("There was a problem generating the manifest file\n", stderr);
            return 1;
        }
        if (s.tv_level)
            puts("Manifest file successfully created");
        return 0;
    }
    if (s.tv_range || s.tv_check) {
        start_failed = false;
        // The range comes first because a child is started with --check and without -c.
        bool ok = s.tv_range ? check_manifest_range(manifest, s.tv_instdir, s.tv_position, s.tv_first, s.tv_last)
                             : check_manifest(manifest, s.tv_instdir);
        // Tested before ok: a child that did not start also makes ok false, but that says nothing
        // about the files.
        if (start_failed) {
            fputs("Verification could not be completed\n", stderr);
            return 2;
        }
        if (s.tv_level)
            printf("Verification %s\n", ok ? "passed" : "failed");
        return ok ? 0 : 1;
    }
    tallyvet_usage();
    fputs("Missing generate -g or check -c options. One of them must be provided\n", stderr);
    return 1;
}

int tallyvet_main(int argc, const char *const *argv)
{
    tallyvet_reset();
    // Set after the reset, which would wipe it. run_children falls back on it when osd_progpath
    // gives nothing.
    tallyvet_settings.tv_program = argc > 0 ? argv[0] : nullptr;
    vec_t *args = cmdline_args(argc, argv);
    int status = tallyvet_parse(args);
    vec_free(args);
    // Only -1 leads on to the run; 0 and 1 from parsing are already the exit status.
    if (status < 0)
        status = tallyvet_run();
    fflush(stdout);
    return status;
}

void tallyvet_usage()
{
    printf("Veltrona Tallyvet V%s\n\nOptions:\n", version_string());
    usage_line("-g", "Generate a manifest containing hashes of files found under the directory specified by --instdir");
    usage_line("-c", "Check a manifest containing hashes of files found under the directory specified by --instdir");
    usage_line("-v", "Turn on verbose (default is on)");
    usage_line("-h", "Display this help text");
    usage_line("--manifest=<argument>", "The path to the manifest file");
    usage_line("--instdir=<argument>", "The top-level directory where under the files to be verified or hashed exist");
    usage_line("--tasks=<argument>",
               "Specify how many parallel tasks should be used. If not specified, it will be calculated automatically");
    usage_line("--help", "Display this help text");
    printf("\n\nExample usage:\n"
           "To generate a new manifest file named \"foo\" for the files under the directory \"bar\", use;\n"
           "  tallyvet -v -g --manifest=foo --instdir=bar\n"
           "To check hashes in manifest file \"foo\" against the files under the directory \"bar\", use;\n"
           "  tallyvet -v -c --manifest=foo --instdir=bar\n");
}

bool generate_manifest(const char *manifest, const char *instdir)
{
    if (!installation_exists(instdir))
        return false;
    if (tallyvet_settings.tv_level)
        printf("Generating manifest \"%s\" for installation \"%s\"\n", manifest, instdir);
    // The root is passed as "." with the installation as the current directory. The check works
    // from the same directory and refuses absolute paths.
    return in_dir(instdir, [&] { return shahash_write_manifest(osd_flags(), ".", manifest); });
}

unsigned tallyvet_task_count(unsigned lines, unsigned cpus, int tasks)
{
    // More processes than this only exhaust the process table.
    const unsigned cap = std::clamp(cpus > 64 ? 256u : 4 * cpus, 1u, 256u);
    // A requested count is only cut to the cap: with 16 processors, --tasks=500 gives 64. Zero and
    // -1 fall through to the automatic choice.
    if (tasks > 0)
        return std::min(static_cast<unsigned>(tasks), cap);
    if (cpus <= 1)
        return 1;
    unsigned n = cap;
    // May exceed the number of lines; tallyvet_split brings it down.
    if (n >= lines)
        return n;
    // Lowers n until each process has more than 100 lines. For 1000 lines and 16 processors it
    // goes from 64 down to 9, as 1000 / 10 is only 100 but 1000 / 9 is 111.
    while (n > 1 && lines / n <= 100)
        n--;
    return n;
}

// Child 0 takes lines 0 to e, each next child the e lines after the one
// before, and the last child the rest. No more processes than lines, and a
// child that would have no line is not started.
std::vector<tallyvet_range_t> tallyvet_split(const std::vector<long> &index, unsigned n)
{
    std::vector<tallyvet_range_t> ranges;
    size_t count = index.size();
    if (!count)
        return ranges;
    // Staying below UINT_MAX means that r_last + 1 cannot wrap to 0 further down.
    unsigned lines = count > UINT_MAX - 1 ? UINT_MAX - 1 : static_cast<unsigned>(count);
    n = std::clamp(n, 1u, lines);
    unsigned e = lines / n;
    // Ranges include their last line, so the first child has e + 1 lines. Ten lines over three
    // children give e = 3 and the ranges 0-3, 4-6 and 7-10. The final 10 is one past the last
    // line, where read_range simply meets the end of the file.
    ranges.push_back({0, 0, n == 1 ? lines : e});
    for (unsigned i = 1; i < n; i++) {
        unsigned first = ranges.back().r_last + 1;
        // The extra line of the first child can use up the rest early: 4 lines for 4 children give
        // 0-1, 2-2 and 3-3, and the fourth is dropped.
        if (first >= lines)
            break;
        unsigned last = i == n - 1 ? lines : std::min(ranges.back().r_last + e, lines);
        ranges.push_back({index[first], first, last});
    }
    return ranges;
}

bool check_manifest(const char *manifest, const char *instdir)
{
    if (!installation_exists(instdir))
        return false;
    if (tallyvet_settings.tv_level)
        printf("Checking manifest \"%s\" for installation \"%s\"\n", manifest, instdir);
    std::vector<long> index;
    // The index is built before anything is checked, as the split needs both the number of lines
    // and their offsets.
    if (!index_manifest(manifest, instdir, &index))
        return false;
    unsigned lines = index.size() > UINT_MAX - 1 ? UINT_MAX - 1 : static_cast<unsigned>(index.size());
    unsigned n = tallyvet_task_count(lines, osd_cpu_count(1), tallyvet_settings.tv_tasks);
    std::vector<tallyvet_range_t> ranges = tallyvet_split(index, n);
    TRACEF("%u manifest lines, %u processes", lines, static_cast<unsigned>(ranges.size()));
    // One range is checked in this process, without the cost of a child. An empty manifest gives
    // no ranges and comes here too; the range check then reads no line and fails.
    if (ranges.size() <= 1) {
        TRACEF("Only 1 core available, doing manifest directly...");
        return check_manifest_range(manifest, instdir, 0, 0, lines);
    }
    TRACEF("Each core will do %u hashes", lines / static_cast<unsigned>(ranges.size()));
    return run_children(manifest, instdir, ranges);
}

bool check_manifest_range(const char *manifest, const char *instdir, long position, unsigned first,
                          unsigned last)
{
    if (!installation_exists(instdir))
        return false;
    return in_dir(instdir, [&] {
        FILE *f = open_manifest(manifest);
        if (!f)
            return false;
        // The lines are held in memory, so the manifest can be closed before the slow hashing
        // starts.
        std::vector<const char *> lines = read_range(f, position, first, last);
        fclose(f);
        // Without this test a range that yields no line would pass with nothing checked.
        if (lines.empty()) {
            TRACEF("ERROR: no data was read from the manifest");
            return false;
        }
        for (const char *line : lines) {
            const char *digest, *path;
            if (!shahash_parse_line(line, &digest, &path)) {
                TRACEF("Manifest data was malformed");
                return false;
            }
            // The order matters: the name is checked first, so that no file outside the
            // installation and no pipe is opened for hashing. The first line that fails ends the
            // range.
            if (!names_installed_file(path) || !shahash_verify_file(digest, path)) {
                TRACEF("File \"%s\" did not verify against manifest hash.", path);
                return false;
            }
        }
        TRACEF("All hashes in the range verified correctly");
        return true;
    });
}
