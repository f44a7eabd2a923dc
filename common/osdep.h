// Operating-system layer, process side: signal handling, the per-process
// temporary directory, running programs and small host facts.
#pragma once
#include <cstdint>
#include <cstdio>

#include "osdep_path.h"

struct vec_t;

// Saves the standard streams (once) and installs osd_signal_handler for the
// interrupt, terminate, abort, segment-violation and floating-point signals;
// an interrupt signal ignored at the first call stays ignored.
void osd_install_signals();
[[noreturn]] void osd_signal_handler(int sig);
// SIGTERM (how a driver ends its passes) and SIGPIPE (a closed pipe on the
// way to the user), unless ignored at the call, end the run by the signal
// itself, so that whoever waits sees it: after the children are ended, the
// new files of the outputs not committed and those that remove_own (when
// given; it must be safe in a signal handler) removes are gone. With a
// term_status of 0 or more, SIGTERM ends the run with that status instead.
void osd_end_by_signals(void (*remove_own)() = nullptr, int term_status = -1);
// Ends the children started and not yet waited for: SIGTERM, then SIGKILL
// for those still running two seconds later. Safe in a signal handler.
void osd_end_children();

// Per-process temporary files. The directory is made on first use and,
// with everything registered, removed at exit unless kept.
struct osd_temps_t {
    char *t_tool;         // tool name, blanks made '_'
    char *t_dir;          // the private temporary directory, null until made
    unsigned t_counter;   // numbers the temporary names
    vec_t *t_files;       // files to remove at exit
    vec_t *t_dirs;        // directories to remove (recursively) at exit
    int t_keep;           // leave everything in place at exit
    int t_registered;     // exit handler registered
    long t_owner;         // process that made the directory
};

void osd_keep_temps(int flag);
void osd_add_temp_file(const char *path);
void osd_add_temp_dir(const char *path);
char *osd_make_temp(const char *ext, int make_dir);
char *osd_tempfile(const char *ext);
char *osd_tempname();
char *osd_tempdir();
void osd_cleanup_temps();
int osd_remove_tree(const char *dir);

// Runs program (a path; PATH is not searched) with the null-terminated
// argument vector as it is, and waits: the exit status, 128 + the signal
// number for a child killed by a signal, -1 when it cannot be started.
int osd_spawn(const char *program, const char *const *argv);
// The same in two steps, so that several children can run at once: the
// child's id (-1 when it cannot be started), then its status as above.
long osd_spawn_start(const char *program, const char *const *argv);
int osd_spawn_wait(long pid);
char *osd_quote_arg(const char *arg);

// Runs the program of vec (element 0, then its arguments, a null element
// last) with standard output and error sent to a temporary file, and returns
// that file opened for reading. vec is freed in every case.
FILE *osd_popenv(vec_t *vec);
FILE *osd_popen(const char *program, ...);
int osd_pclose(FILE *stream);

unsigned osd_max_cmdline();
int osd_setenv(const char *name, const char *value);
int64_t osd_time(int64_t *t);
unsigned osd_cpu_count(int use_env);
char *osd_hostname();
// Bit 16 set: backslash paths, drive letters and ".exe" programs.
constexpr unsigned OSD_FLAG_DOSPATHS = 0x10000;
unsigned osd_flags();
const char *osd_name();
// The program's own path (heap copy); null when it cannot be read.
char *osd_progpath();
// Takes the place of the program's own path (null: back to the real one).
void osd_set_progpath(const char *path);

// A timer over the wall clock and the process's CPU-time clock.
struct osd_timer_t {
    uint8_t started;
    uint8_t stopped;
    int64_t wall_start_sec, wall_start_usec;
    int64_t wall_stop_sec, wall_stop_usec;
    int64_t cpu_start_sec, cpu_start_nsec;
    int64_t cpu_stop_sec, cpu_stop_nsec;
};
osd_timer_t *osd_timer_new();
void osd_timer_start(osd_timer_t *t);
void osd_timer_stop(osd_timer_t *t);
// Seconds; 0 unless started and stopped.
long double osd_timer_elapsed(const osd_timer_t *t);
// The elapsed seconds as "%.2Lf" (an interned text).
const char *osd_timer_elapsedString(const osd_timer_t *t);

// Forgets the temporary directory (removing it unless kept), the keep flag,
// the open pipe streams and any program path set.
void osd_reset();
