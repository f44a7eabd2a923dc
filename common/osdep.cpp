/*
 * Gives programs their host services on Linux: ending on signals, private temporary files, running
 * other programs, and facts such as time and processor count. A started child stays in a table
 * until osd_spawn_wait has collected it, so that a signal handler can end it first. Temporary
 * paths gather in one state record that belongs to the process that made them and are removed at
 * exit. osd_popen joins the two: it runs a program to its end with the output in a temporary file
 * and keeps the status for osd_pclose.
 */
#include "osdep.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "hash.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

extern char **environ;

namespace {

// Host signal, and the status the program ends with for it.
struct signal_exit {
    int signal;
    int status;
};
// The status is not always the host's signal number: SIGABRT is 6 on Linux but ends the program
// with 22.
const signal_exit handled_signals[] = {
    {SIGINT, 2}, {SIGTERM, 15}, {SIGABRT, 22}, {SIGSEGV, 11}, {SIGFPE, 8},
};

// -1 means that no duplicate is held; osd_install_signals makes one and restore_stream uses it up.
int saved_stdout = -1;
int saved_stderr = -1;
bool signals_installed;
bool sigint_ignored; // at the first install: a background job keeps it so
// Set when the handler starts and not cleared again, since the handler ends the program.
volatile sig_atomic_t in_signal_handler;

// The children started and not yet waited for, so that a signal that ends
// this program ends them first. A signal handler reads the table.
constexpr int MAX_CHILDREN = 256;
// A slot holds a process id, or 0 when free. The type lets a handler read a slot whole even if it
// interrupts a change.
volatile sig_atomic_t running_children[MAX_CHILDREN];

// Takes the first free slot when a child starts and clears the slot with its id when it has ended.
// If no slot fits, the table stays as it is.
void note_child(pid_t pid, bool running)
{
    for (volatile sig_atomic_t &slot : running_children)
        if (slot == (running ? 0 : pid)) {
            slot = running ? pid : 0;
            return;
        }
}

osd_temps_t temps;
// Maps a stream returned by osd_popenv to the exit status of its program; made at the first use.
hash_t *pipe_status_tab;
char *progpath_override;
bool timezone_set;

int exit_status_for(int sig)
{
    for (const signal_exit &s : handled_signals)
        if (s.signal == sig)
            return s.status;
    return 1;
}

void restore_stream(FILE *stream, int fd, int &saved, const char *text)
{
    if (saved < 0)
        return;
    // Flushed before the descriptor is switched back, so that buffered output still goes where it
    // was meant to go.
    fflush(stream);
    dup2(saved, fd);
    close(saved);
    // Makes a second call do nothing.
    saved = -1;
    if (text) {
        fputs(text, stream);
        fflush(stream);
    }
}

// A duplicate the children must not inherit.
int save_descriptor(int fd)
{
    // The duplicate gets number 3 or higher and so cannot take the place of a standard stream that
    // happens to be closed.
    return fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

} // namespace

// Asks the children in the table to end with SIGTERM, then collects them, so that none is left
// running or as a zombie.
void osd_end_children()
{
    bool any = false;
    for (volatile sig_atomic_t &slot : running_children)
        if (slot > 0) {
            kill(static_cast<pid_t>(slot), SIGTERM);
            any = true;
        }
    if (!any)
        return;
    // A child that has not ended within two seconds is killed.
    const timespec tick = {0, 20 * 1000 * 1000};
    // 100 rounds of 20 ms make the two seconds. Round 100 sends SIGKILL and waits without WNOHANG,
    // as a killed child is sure to end.
    for (int round = 0; round <= 100; round++) {
        bool left = false;
        for (volatile sig_atomic_t &slot : running_children) {
            if (slot <= 0)
                continue;
            const pid_t pid = static_cast<pid_t>(slot);
            if (round == 100)
                kill(pid, SIGKILL);
            const pid_t r = waitpid(pid, nullptr, round == 100 ? 0 : WNOHANG);
            // ECHILD means that there is no such child left to wait for, so its slot is freed as
            // well.
            if (r == pid || (r < 0 && errno == ECHILD))
                slot = 0;
            else
                left = true;
        }
        if (!left)
            return;
        nanosleep(&tick, nullptr);
    }
}

void osd_signal_handler(int sig)
{
    // A fault while the handler itself runs (in the exit handlers, say)
    // must not loop back into it.
    if (in_signal_handler)
        _exit(exit_status_for(sig));
    in_signal_handler = 1;
    // The children are ended only for a request to stop. After a fault the program goes straight
    // to its message and exit.
    if (sig == SIGINT || sig == SIGTERM)
        osd_end_children();
    // The streams may have been redirected since the install; putting them back first lets the
    // message below reach the original standard error.
    restore_stream(stdout, STDOUT_FILENO, saved_stdout, "\n");
    restore_stream(stderr, STDERR_FILENO, saved_stderr, nullptr);
    int status = exit_status_for(sig);
    if (sig == SIGFPE || sig == SIGSEGV || sig == SIGABRT) {
        fputs("\n\nAn unexpected problem has been encountered and the program must quit; "
              "contact Veltrona support with details\n\n",
              stderr);
        fflush(stderr);
    }
    // exit() runs the atexit handlers, among them the removal of the temporary files.
    exit(status);
}

namespace {

void (*volatile own_removal)();
// Negative means that no status was asked for, and SIGTERM then ends the program as a signal, like
// SIGPIPE.
volatile sig_atomic_t term_exit_status = -1;

// Ends the children before removing any files, since a running child could still be writing to
// them.
void end_by_signal(int sig)
{
    osd_end_children();
    osd_output_unlink_pending();
    if (own_removal)
        own_removal();
    if (sig == SIGTERM && term_exit_status >= 0) {
        // No exit(): flushing could block on the pipe that stopped the run.
        osd_cleanup_temps();
        // _exit skips the atexit handlers, so the temporaries had to be removed by the direct call
        // above.
        _exit(term_exit_status);
    }
    // With the default action back, the raised signal itself ends the program, and the parent sees
    // a death by signal and not an exit status.
    signal(sig, SIG_DFL);
    raise(sig); // blocked until the handler returns
}

} // namespace

void osd_end_by_signals(void (*remove_own)(), int term_status)
{
    // Both values are stored before the handlers go in, because a signal can arrive right after
    // sigaction.
    own_removal = remove_own;
    term_exit_status = term_status;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = end_by_signal;
    sigemptyset(&sa.sa_mask);
    // Each of the two signals is held back while the handler runs for the other, so the clean-up
    // is not entered twice.
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGPIPE);
    for (int sig : {SIGTERM, SIGPIPE}) {
        struct sigaction old;
        // A signal that the parent had set to be ignored stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    }
}

void osd_install_signals()
{
    // Repeated calls keep the duplicate already held. Taking a new one could save a redirected
    // stream in place of the original.
    if (saved_stdout < 0)
        saved_stdout = save_descriptor(STDOUT_FILENO);
    if (saved_stderr < 0)
        saved_stderr = save_descriptor(STDERR_FILENO);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = osd_signal_handler;
    sigemptyset(&sa.sa_mask);
    if (!signals_installed) {
        struct sigaction old;
        // Asked only the first time; afterwards SIGINT would show this program's own handler.
        sigint_ignored = sigaction(SIGINT, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }
    for (const signal_exit &s : handled_signals)
        if (s.signal != SIGINT || !sigint_ignored)
            sigaction(s.signal, &sa, nullptr);
    signals_installed = true;
}

// --- temporary files ---------------------------------------------------

namespace {

// The tool name of the program, blanks made '_'.
char *temp_tool_name()
{
    char *name = alloc_strdup(osd_tool_name());
    for (char *p = name; *p; p++)
        if (*p == ' ')
            *p = '_';
    return name;
}

// The list owns its strings. Setting it to null lets add_path start a new one.
void free_path_list(vec_t *&list)
{
    if (!list)
        return;
    for (uint32_t i = 0; i < vec_size(list); i++)
        free(vec_elementAt(list, i));
    vec_free(list);
    list = nullptr;
}

// Stores a copy, so the caller keeps its own string. A null path is ignored, and the list is made
// with the first entry.
void add_path(vec_t *&list, const char *path)
{
    if (!path)
        return;
    if (!list)
        list = vec_new();
    vec_add(list, alloc_strdup(path));
}

// A process that inherited the state by fork starts over with its own
// directory; the parent's stays the parent's to remove.
void forget_inherited_temps()
{
    // The owner is 0 at the start, which is no process's own id, so the first call also lands
    // below and claims the state.
    if (temps.t_owner == static_cast<long>(getpid()))
        return;
    free(temps.t_dir);
    temps.t_dir = nullptr;
    free_path_list(temps.t_files);
    free_path_list(temps.t_dirs);
    // t_registered is left alone: a forked child inherits the atexit handlers and must not add a
    // second one.
    temps.t_counter = 0;
    temps.t_owner = static_cast<long>(getpid());
}

// A variable set to an empty string counts as not set.
const char *env_nonempty(const char *name)
{
    const char *v = getenv(name);
    return v && *v ? v : nullptr;
}

// Makes the private temporary directory below the TEMP, TMP or TMPDIR
// root, else below the current directory. mkdtemp makes it atomically and
// private to the user, so nobody can put a file of theirs in its place.
char *make_temp_root()
{
    const char *root = env_nonempty("TEMP");
    if (!root)
        root = env_nonempty("TMP");
    if (!root)
        root = env_nonempty("TMPDIR");
    if (!root)
        root = ".";
    // Absolute, so that the clean-up still finds it after a change of
    // directory.
    char *full = osd_fullpath(root);
    // The result is not looked at: if the root cannot be made, mkdtemp fails below and the caller
    // gets null.
    if (!osd_isdir(full))
        osd_mkdirs(full);
    char *result = nullptr;
    // Tries the prefixes qvA to qvZ until one works. mkdtemp writes the final name over the six X,
    // in the string that is returned.
    for (char letter = 'A'; letter <= 'Z' && !result; letter++) {
        char *candidate = alloc_printf("qv%cXXXXXX", letter);
        char *path = osd_path_join(full, candidate);
        free(candidate);
        if (mkdtemp(path))
            result = path;
        else
            free(path);
    }
    db_printf("Temporary directory: \"%s\"", result ? result : "(none)");
    free(full);
    return result;
}

} // namespace

// With a nonzero flag the clean-up leaves the files on disk but still forgets their paths.
void osd_keep_temps(int flag)
{
    temps.t_keep = flag;
}

void osd_add_temp_file(const char *path)
{
    forget_inherited_temps();
    add_path(temps.t_files, path);
}

void osd_add_temp_dir(const char *path)
{
    forget_inherited_temps();
    add_path(temps.t_dirs, path);
}

// Returns a new path in the private directory, which is made on the first call. Unless make_dir is
// set, nothing exists at that path yet. The caller frees the string; null means that a directory
// could not be made.
char *osd_make_temp(const char *ext, int make_dir)
{
    forget_inherited_temps();
    if (!temps.t_dir) {
        temps.t_dir = make_temp_root();
        if (!temps.t_dir)
            return nullptr;
        // With the whole directory listed for removal, the single files made in it need no entry
        // of their own.
        osd_add_temp_dir(temps.t_dir);
        if (!temps.t_registered) {
            atexit(osd_cleanup_temps);
            temps.t_registered = 1;
        }
        free(temps.t_tool);
        temps.t_tool = temp_tool_name();
    }
    bool has_ext = ext && *ext;
    // The extension works with or without its dot: for tool "my tool", "o" and ".o" as first
    // requests both give "my_tool_tmp_0.o". The counter keeps names apart within a process.
    char *name = alloc_printf("%s_tmp_%u%s%s", temps.t_tool, temps.t_counter++,
                              has_ext && *ext != '.' ? "." : "", has_ext ? ext : "");
    char *path = osd_path_join(temps.t_dir, name);
    free(name);
    if (make_dir) {
        // A directory already there is accepted; anything else of that name is a failure.
        if (osd_exists(path) ? !osd_isdir(path) : osd_mkdirs(path) != 0) {
            free(path);
            return nullptr;
        }
    }
    return path;
}

char *osd_tempfile(const char *ext)
{
    return osd_make_temp(ext, 0);
}

char *osd_tempname()
{
    return osd_make_temp(nullptr, 0);
}

char *osd_tempdir()
{
    return osd_make_temp(nullptr, 1);
}

void osd_cleanup_temps()
{
    // Only the process that made the directory removes it; a forked child
    // leaving through exit() must not take its parent's files away.
    if (temps.t_owner != static_cast<long>(getpid()))
        return;
    if (!temps.t_keep) {
        for (uint32_t i = 0; i < vec_size(temps.t_files); i++) {
            const char *path = static_cast<const char *>(vec_elementAt(temps.t_files, i));
            struct stat st;
            // lstat looks at the entry itself, so a link whose target is gone is still removed,
            // while a path that no longer exists is skipped.
            if (lstat(path, &st) == 0)
                remove(path);
        }
        for (uint32_t i = 0; i < vec_size(temps.t_dirs); i++) {
            const char *path = static_cast<const char *>(vec_elementAt(temps.t_dirs, i));
            struct stat st;
            if (lstat(path, &st) == 0)
                osd_remove_tree(path);
        }
    }
    // Emptied even when the files are kept, so a second call finds nothing to do.
    free_path_list(temps.t_files);
    free_path_list(temps.t_dirs);
}

namespace {

// Removes everything below the open directory dirfd, never following a
// symbolic link: a link is removed itself, whatever it points at.
int remove_below(int dirfd)
{
    // From here the stream owns dirfd, and closedir closes it. Only when fdopendir fails must it
    // be closed by hand.
    DIR *d = fdopendir(dirfd);
    if (!d) {
        close(dirfd);
        return -1;
    }
    int result = 0;
    while (struct dirent *e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        struct stat st;
        if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result = -1;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW makes this fail if the entry has become a link since fstatat looked at
            // it.
            int sub = openat(dirfd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The call takes over sub and closes it. The contents have to go first, because only
            // an empty directory can be removed.
            if (sub < 0 || remove_below(sub) != 0) {
                result = -1;
                break;
            }
            if (unlinkat(dirfd, e->d_name, AT_REMOVEDIR) != 0) {
                result = -1;
                break;
            }
        } else if (unlinkat(dirfd, e->d_name, 0) != 0) {
            result = -1;
            break;
        }
    }
    closedir(d);
    return result;
}

} // namespace

// Returns 0 once the tree is gone, else -1. Null, a missing path, a plain file and a link to a
// directory are refused. A failure part way leaves the rest in place.
int osd_remove_tree(const char *dir)
{
    struct stat st;
    if (!dir || lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (remove_below(fd) != 0)
        return -1;
    return rmdir(dir);
}

// --- running programs --------------------------------------------------

namespace {

// Starts program with argv, its standard output and error sent to out_fd
// when that is not negative: the child's id, or -1.
long spawn_start(const char *program, const char *const *argv, int out_fd)
{
    // Without arguments the program still gets its own path as argv[0].
    const char *fallback[] = {program, nullptr};
    if (!argv)
        argv = fallback;
    // What this program has printed so far must come out ahead of the child's output.
    fflush(stdout);
    fflush(stderr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out_fd, STDERR_FILENO);
    }
    // The ending signals wait until the child is in the table; the child
    // starts with the mask this program had.
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigprocmask(SIG_BLOCK, &ending, &before);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Without this the child would inherit the block and not react to SIGINT or SIGTERM.
    posix_spawnattr_setsigmask(&attr, &before);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    // POSIX promises not to change the strings or the array.
    int rc = posix_spawn(&pid, program, &actions, &attr, const_cast<char *const *>(argv),
                         environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // Entered before the mask is restored: a signal that waited meanwhile is delivered there and
    // finds the child in the table.
    if (rc == 0)
        note_child(pid, true);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (rc != 0) {
        // posix_spawn returns its error and need not set errno; callers get it in the usual place.
        errno = rc;
        return -1;
    }
    return pid;
}

int spawn_wait(const char *program, const char *const *argv, int out_fd)
{
    long pid = spawn_start(program, argv, out_fd);
    return pid < 0 ? -1 : osd_spawn_wait(pid);
}

} // namespace

int osd_spawn(const char *program, const char *const *argv)
{
    if (!program)
        return -1;
    return spawn_wait(program, argv, -1);
}

// Does not wait. The id returned has to go to osd_spawn_wait, which collects the child and frees
// its slot.
long osd_spawn_start(const char *program, const char *const *argv)
{
    if (!program)
        return -1;
    return spawn_start(program, argv, -1);
}

int osd_spawn_wait(long pid)
{
    if (pid <= 0)
        return -1;
    int status;
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
        // An interrupted wait is simply repeated. After any other error there is no status to be
        // had, so the child is forgotten.
        if (errno != EINTR) {
            note_child(static_cast<pid_t>(pid), false);
            return -1;
        }
    }
    note_child(static_cast<pid_t>(pid), false);
    // Sets the program's handlers again after each child waited for, if it uses them at all.
    if (signals_installed)
        osd_install_signals();
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGKILL, signal 9, gives 137. A child that itself exits with 137 looks the
    // same.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

char *osd_quote_arg(const char *arg)
{
    for (const char *p = arg; *p; p++)
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
            return alloc_printf("\"%s\"", arg);
    return alloc_strdup(arg);
}

// Runs the program named by the first element and returns its output as a stream to read, or null.
// The vector is freed here in either case.
FILE *osd_popenv(vec_t *vec)
{
    FILE *result = nullptr;
    const char *program = vec_size(vec) ? static_cast<const char *>(vec_elementAt(vec, 0)) : nullptr;
    // The program must be given as a path to an existing file; there is no search through PATH.
    if (program && osd_exists(program) && !osd_isdir(program)) {
        uint32_t n = vec_size(vec);
        const char **argv = static_cast<const char **>(alloc_array(n + 1, sizeof *argv));
        for (uint32_t i = 0; i < n && vec_elementAt(vec, i); i++)
            argv[i] = static_cast<const char *>(vec_elementAt(vec, i));
        char *name = osd_tempname();
        FILE *out = name ? fopen(name, "w") : nullptr;
        if (out) {
            // The program has ended before its output is opened for reading, so a reader cannot
            // hold it up.
            int status = spawn_wait(program, argv, fileno(out));
            if (fclose(out) == 0)
                result = fopen(name, "r");
            if (result) {
                if (!pipe_status_tab)
                    pipe_status_tab = hash_new(5, nullptr, nullptr);
                DB_ASSERT(!hash_haskey(pipe_status_tab, result));
                // The status is stored in the pointer itself. Even -1 for a failed start is kept,
                // so a stream does not mean that the program ran well.
                hash_replace(pipe_status_tab, result,
                             reinterpret_cast<void *>(static_cast<intptr_t>(status)));
            }
        }
        free(name);
        free(argv);
    }
    vec_free(vec);
    return result;
}

// The arguments after program must end with a null pointer, which stops the loop.
FILE *osd_popen(const char *program, ...)
{
    vec_t *vec = vec_new();
    vec_add(vec, const_cast<char *>(program));
    va_list ap;
    va_start(ap, program);
    while (const char *arg = va_arg(ap, const char *))
        vec_add(vec, const_cast<char *>(arg));
    va_end(ap);
    vec_add(vec, nullptr);
    return osd_popenv(vec);
}

int osd_pclose(FILE *stream)
{
    if (!stream || !pipe_status_tab || !hash_haskey(pipe_status_tab, stream))
        return -1;
    // The entry goes before the stream is closed, as a later fopen may return the same address and
    // would then meet a stale status.
    int status = static_cast<int>(reinterpret_cast<intptr_t>(hash_remove(pipe_status_tab, stream)));
    fclose(stream);
    return status;
}

// --- host facts --------------------------------------------------------

unsigned osd_max_cmdline()
{
    return 7191;
}

int osd_setenv(const char *name, const char *value)
{
    if (!name)
        return 0;
    // An existing value is replaced, and a null value becomes an empty string.
    return setenv(name, value ? value : "", 1);
}

int64_t osd_time(int64_t *t)
{
    // One zone for every program, so that the times they print agree.
    if (!timezone_set) {
        // This changes the program's own environment, so children started later get the same zone.
        osd_setenv("TZ", "EST0EDT");
        tzset();
        timezone_set = true;
    }
    int64_t now = static_cast<int64_t>(time(nullptr));
    if (t)
        *t = now;
    return now;
}

unsigned osd_cpu_count(int use_env)
{
    if (use_env) {
        if (const char *v = getenv("bamboo_capability_Cores")) {
            errno = 0;
            long long n = strtoll(v, nullptr, 10);
            // 0, which is also what text without a number gives, falls through to the processors
            // online. A negative number counts as 1, and one above INT_MAX is cut to it.
            if (n != 0 && errno == 0)
                return n < 1 ? 1u : n > INT_MAX ? static_cast<unsigned>(INT_MAX) : static_cast<unsigned>(n);
        }
    }
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1u : static_cast<unsigned>(n);
}

char *osd_hostname()
{
    return alloc_strdup("localhost");
}

unsigned osd_flags()
{
    return 0;
}

const char *osd_name()
{
    return "Linux";
}

char *osd_progpath()
{
    if (progpath_override)
        return alloc_strdup(progpath_override);
    char buf[PATH_MAX + 1];
    // readlink adds no NUL, hence the extra byte in the buffer and the terminator set below.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return nullptr;
    buf[n] = '\0';
    return alloc_strdup(buf);
}

void osd_set_progpath(const char *path)
{
    free(progpath_override);
    // Keeps a copy; null brings back the path of the running program.
    progpath_override = path ? alloc_strdup(path) : nullptr;
}

osd_timer_t *osd_timer_new()
{
    return static_cast<osd_timer_t *>(alloc_zeroed(sizeof(osd_timer_t)));
}

static void timer_read(int64_t *wsec, int64_t *wusec, int64_t *csec, int64_t *cnsec)
{
    struct timespec cpu = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    struct timeval wall = {};
    gettimeofday(&wall, nullptr);
    *csec = cpu.tv_sec;
    *cnsec = cpu.tv_nsec;
    *wsec = wall.tv_sec;
    *wusec = wall.tv_usec;
}

void osd_timer_start(osd_timer_t *t)
{
    if (!t)
        return;
    *t = osd_timer_t{};
    t->started = 1;
    timer_read(&t->wall_start_sec, &t->wall_start_usec, &t->cpu_start_sec, &t->cpu_start_nsec);
}

void osd_timer_stop(osd_timer_t *t)
{
    if (!t || !t->started) {
        TRACEF("timer has not been started!");
        return;
    }
    timer_read(&t->wall_stop_sec, &t->wall_stop_usec, &t->cpu_stop_sec, &t->cpu_stop_nsec);
    t->stopped = 1;
}

long double osd_timer_elapsed(const osd_timer_t *t)
{
    if (!t || !t->started || !t->stopped) {
        TRACEF("could not calculate elapsed time");
        return 0;
    }
    // From 10 s 900000 us to 12 s 100000 us is 2000000 - 800000 = 1200000 us, which is 1200 ms and
    // gives 1.2 seconds.
    int64_t usec = (t->wall_stop_sec - t->wall_start_sec) * 1000000 + (t->wall_stop_usec - t->wall_start_usec);
    int64_t ms = usec / 1000;
    if (ms > 0)
        return ms / 1000.0L;
    // Under a millisecond of wall time (or the clock went back): the CPU
    // time, which is finer and never negative.
    int64_t ns = (t->cpu_stop_sec - t->cpu_start_sec) * 1000000000 + (t->cpu_stop_nsec - t->cpu_start_nsec);
    if (ns < 0)
        ns = 0;
    return static_cast<uint32_t>(ns) / 1000000000.0L;
}

const char *osd_timer_elapsedString(const osd_timer_t *t)
{
    // Two decimals: 1.2 seconds reads "1.20", and anything below 5 ms reads "0.00".
    return strcache_printf("%.2Lf", osd_timer_elapsed(t));
}

void osd_reset()
{
    // Files on disk go first, while the lists still name them. In a forked child they belong to
    // the parent and only the copied lists are dropped.
    if (temps.t_owner == static_cast<long>(getpid()))
        osd_cleanup_temps();
    free_path_list(temps.t_files);
    free_path_list(temps.t_dirs);
    free(temps.t_dir);
    free(temps.t_tool);
    // Carried over the reset because an atexit handler cannot be taken back; clearing the mark
    // would register it twice.
    int registered = temps.t_registered;
    temps = osd_temps_t{};
    temps.t_registered = registered;
    temps.t_owner = static_cast<long>(getpid());
    if (pipe_status_tab) {
        hash_free(pipe_status_tab);
        pipe_status_tab = nullptr;
    }
    osd_set_progpath(nullptr);
}
