// Command lines: expansion of "@file" command files and escapes, arguments
// read from standard input, running a tool from an options vector (through a
// command file when the line is too long), and the forwarding drivers' main.
#pragma once
#include <cstdio>

struct vec_t;

// When cmdline_spawn writes a command file.
enum cmdline_cmdfile_mode_t : int { CMDFILE_AUTO = 0, CMDFILE_ALWAYS = 1, CMDFILE_NEVER = 2 };

typedef void (*cmdline_arg_fn)(const char *arg);
// Takes the expanded arguments, returns the options vector to run (or null).
typedef vec_t *(*cmdline_options_fn)(vec_t *args);

// The arguments after argv[0], expanded: a new vector of cached strings.
// The callback, when given, sees each argument as it was given.
vec_t *cmdline_expand(int argc, const char *const *argv, cmdline_arg_fn callback);
vec_t *cmdline_args(int argc, const char *const *argv);
vec_t *cmdline_args_cb(int argc, const char *const *argv, cmdline_arg_fn callback);
bool cmdline_debug_option_seen();
// Base name of argv[0] of the first expansion; null before it.
const char *cmdline_progname();

// Arguments read from standard input: a null-terminated array of heap
// strings, element 0 the program name; it replaces the previous array.
char **getargs(int oneline, const char *progname);
// The same reader over a text, or over a stream of the caller's (no prompt).
char **getargs_text(const char *text, const char *progname);
char **getargs_stream(FILE *in, const char *progname);
int getargs_count();
// A pass run with no arguments reads them from standard input, one run with
// the single argument "@file" from that file (fatal 141 when it cannot be
// opened); argc and argv are replaced then. Returns whether they were.
bool getargs_main(int *argc, char ***argv, const char *progname);
void getargs_add(const char *arg);
char *getargs_readline(char **out, FILE *stream);

// Runs options[0] with options[1..]: its exit status, or 1 when it could not
// be run. Verbosity above 0 echoes the command, below 0 discards the child's
// output.
int cmdline_spawn(vec_t *options, cmdline_cmdfile_mode_t mode, int verbosity);
int cmdline_driver(int argc, const char *const *argv, cmdline_options_fn options_process,
                   cmdline_cmdfile_mode_t mode, int *verbosity_ptr);

// The line of a command file that reads back as arg (heap string).
char *cmdline_cmdfile_line(const char *arg);

// Forgets the program name, the debug-option flag and the argument array.
void cmdline_reset();
