/*
 * Turns raw arguments into an options vector and runs a tool with it. Expansion walks argv,
 * replaces "@name" by the words of that file when it can be read and is not already being
 * expanded, and resolves escapes in what was typed directly. The same word splitter fills a
 * separate result: one argument array, read from standard input, a stream or a text, which each
 * new read replaces. A tool gets its options directly or through a temporary command file, escaped
 * so that the splitter can undo it. The driver entry chains the steps: expand, let the callback
 * build the options, spawn unless an error was reported.
 */
#include "cmdline.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "osdep.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Longest argument that put will build: the 2048th character raises message 917 and ends the
// argument.
constexpr size_t ARG_MAX_CHARS = 2047;
constexpr int ARGS_ROOM_STEP = 1024;

// Set by the first expansion that has an argv[0] and kept until cmdline_reset; a heap string owned
// here.
char *progname;
bool debug_option_seen;
// Null-terminated and owned here, strings included. args_count leaves out the terminator;
// args_room counts slots, the terminator's among them.
char **args_array;
int args_count;
int args_room;

void free_args_array()
{
    for (int i = 0; i < args_count; i++)
        free(args_array[i]);
    free(args_array);
    // Reset together, so that the next getargs_add finds no room and allocates afresh instead of
    // writing to the freed block.
    args_array = nullptr;
    args_count = args_room = 0;
}

// Splits the lines of a stream into arguments. Quotes group blanks; a
// backslash makes the next blank, quote, backslash, tab, carriage return or
// newline ordinary (an escaped newline continues the argument on the next
// line) and is kept before any other character. An unescaped tab or newline
// ends an argument in every state; a carriage return before the newline is
// the line end of a text file.
class ArgReader {
public:
    ArgReader(FILE *in, const char *prompt) : in_(in), prompt_(prompt) {}

    // In oneline mode reading stops after the first line, unless its newline was escaped: split
    // then returns true and the next line goes on with the same argument.
    void read(bool oneline, std::vector<std::string> &out)
    {
        while (char *line = next_line()) {
            bool more = split(line, out);
            free(line);
            if (!more && oneline)
                break;
        }
        if (escaped_)
            cur_ += '\\';
        // An argument is still open here only when the input ended right after an escaped newline;
        // split closes the others itself.
        if (pending_)
            end_arg(out);
    }

private:
    char *next_line()
    {
        if (prompt_) {
            printf("%s> ", prompt_);
            fflush(stdout);
        }
        char *line = nullptr;
        return getargs_readline(&line, in_);
    }

    void end_arg(std::vector<std::string> &out)
    {
        out.push_back(cur_);
        cur_.clear();
        pending_ = false;
    }

    // Appends c; false (after message 917) when the argument is full.
    bool put(char c)
    {
        if (cur_.size() >= ARG_MAX_CHARS) {
            alert(917);
            return false;
        }
        cur_ += c;
        pending_ = true;
        return true;
    }

    // One line; true when an escaped newline continues it on the next line.
    bool split(const char *line, std::vector<std::string> &out)
    {
        // Each separator ends an argument even if none was begun, so "a  b" gives "a", "" and "b".
        // expand_into later drops the empty ones, while the getargs functions keep them.
        for (const char *p = line; *p; p++) {
            char c = *p;
            bool ok = true;
            if (escaped_) {
                escaped_ = false;
                if (strchr(" \"'\\\t\r\n", c)) {
                    ok = put(c);
                    // The newline itself stays in the argument. Returning here skips the reset of
                    // quote_, so a quoted argument goes on with its quote still open.
                    if (ok && c == '\n')
                        return true;
                } else {
                    ok = put('\\') && put(c);
                }
            } else if (c == '\\') {
                escaped_ = pending_ = true;
            } else if (c == '"' || c == '\'') {
                if (!quote_) {
                    quote_ = c;
                    pending_ = true;
                } else if (quote_ == c) {
                    quote_ = 0;
                } else {
                    // The other kind of quote inside a group is plain text: "it's" gives it's.
                    ok = put(c);
                }
            } else if (c == '\t' || c == '\n') {
                // This case comes before the test for blanks and ignores quote_: a tab inside
                // quotes splits the argument, but the quote stays open, so blanks after it are
                // still grouped.
                end_arg(out);
            } else if (c == '\r' && (p[1] == '\n' || !p[1])) {
                // the text-file line end: the newline (or the end) follows
            } else if (c == ' ' && !quote_) {
                end_arg(out);
            } else {
                ok = put(c);
            }
            if (!ok) {
                // The shortened argument stands; the rest of the line is skipped.
                escaped_ = false;
                end_arg(out);
                break;
            }
        }
        // Text that ends without a newline closes its last argument here. A backslash with nothing
        // after it is kept as an ordinary character.
        if (pending_ || escaped_) {
            if (escaped_)
                cur_ += '\\';
            escaped_ = false;
            end_arg(out);
        }
        // An unclosed quote does not reach past its line.
        quote_ = 0;
        return false;
    }

    FILE *in_;
    const char *prompt_;
    std::string cur_;
    // The quote character that opened the current group, 0 outside quotes.
    char quote_ = 0;
    // A backslash was read and the next character decides what it means.
    bool escaped_ = false;
    // An argument has begun, even if cur_ is empty. Without this flag a closing "" at the very end
    // of the input would be lost.
    bool pending_ = false;
};

// The argument with its escapes resolved: a backslash before a blank, a quote
// or a backslash gives that character; other backslashes stay.
const char *resolve_escapes(const char *arg)
{
    std::string out;
    for (const char *p = arg; *p; p++) {
        // The test of p[1] comes first because strchr also finds the terminating null; without it
        // a trailing backslash would move p past the end of the string.
        if (*p == '\\' && p[1] && strchr(" \"'\\", p[1]))
            p++;
        out += *p;
    }
    return strcache_dup(out.c_str());
}

// Command files being expanded, so that one naming itself is not re-entered.
std::vector<std::string> open_files;

void expand_into(vec_t *result, int argc, const char *const *argv, cmdline_arg_fn callback, bool from_file);

// Expands "@name" into result; false when it is kept as an argument.
bool expand_cmdfile(vec_t *result, const char *name, cmdline_arg_fn callback)
{
    if (!*name || !osd_exists(name) || osd_isdir(name))
        return false;
    // The resolved path is the key, so two spellings of one file count as the same. If it cannot
    // be resolved, the name as given serves.
    char *full = realpath(name, nullptr);
    std::string key = full ? full : name;
    free(full);
    // The list holds only files whose expansion is under way: a file may be named twice in a row,
    // but inside itself its "@name" stays an argument.
    for (const std::string &f : open_files)
        if (f == key)
            return false;
    FILE *in = fopen(name, "r");
    if (!in)
        return false;
    // The file is read whole and closed before its words are expanded, so nested files do not keep
    // streams open.
    std::vector<std::string> words;
    ArgReader(in, nullptr).read(false, words);
    fclose(in);
    // expand_into skips element 0 as it would a program name, so an empty string fills that place.
    // The pointers stay valid because words is not changed any more.
    std::vector<const char *> nested = {""};
    for (const std::string &w : words)
        nested.push_back(w.c_str());
    open_files.push_back(key);
    expand_into(result, static_cast<int>(nested.size()), nested.data(), callback, true);
    open_files.pop_back();
    return true;
}

// Words of a command file had their escapes resolved by the reader; a second
// pass would take a backslash from "\\\\srv" and the like.
void expand_into(vec_t *result, int argc, const char *const *argv, cmdline_arg_fn callback, bool from_file)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // The callback gets the "@name" first and then, through the recursion, each word of the
        // file.
        if (callback)
            callback(arg);
        // The option takes effect during expansion, yet it also goes into result like the others.
        if (strncmp(arg, "--qvdebug", 9) == 0) {
            db_parse_options(arg);
            debug_option_seen = true;
        }
        if (arg[0] == '@') {
            if (!expand_cmdfile(result, arg + 1, callback))
                vec_add(result, const_cast<char *>(strcache_dup(arg)));
        } else if (*arg) {
            vec_add(result, const_cast<char *>(from_file ? strcache_dup(arg) : resolve_escapes(arg)));
        }
    }
}

// The options after the program, joined with single blanks.
std::string joined_arguments(vec_t *options)
{
    // Blanks inside an option are not marked: this text serves messages and the length test in
    // cmdline_spawn, not the child.
    std::string text;
    for (uint32_t i = 1; i < vec_size(options); i++) {
        if (i > 1)
            text += ' ';
        text += static_cast<const char *>(vec_elementAt(options, i));
    }
    return text;
}

const char *name_for_lines()
{
    return progname ? progname : osd_tool_name();
}

// Writes the command file: each option on its own line. Null (after the
// raw line) when it cannot be made.
char *write_cmdfile(vec_t *options)
{
    // The path is a heap string that passes to the caller; the failure exits below free it.
    char *path = osd_tempfile(".cmd");
    if (!path) {
        alert_print_raw("%s: fatal error: Could not create temporary file", name_for_lines());
        return nullptr;
    }
    tracef(__FILE__, __LINE__, "Command file name: \"%s\"", path);
    FILE *f = fopen(path, "w");
    if (!f) {
        alert_print_raw("%s: fatal error: Could not open temporary file", name_for_lines());
        free(path);
        return nullptr;
    }
    for (uint32_t i = 1; i < vec_size(options); i++) {
        // The child reads the file as it would read the options given
        // directly, escapes resolved.
        char *line = cmdline_cmdfile_line(resolve_escapes(static_cast<const char *>(vec_elementAt(options, i))));
        tracef(__FILE__, __LINE__, "Writing option to command file: %s", line);
        fprintf(f, "%s\n", line);
        free(line);
    }
    // A command file cut short would run the tool with options missing.
    bool failed = ferror(f) != 0;
    // fclose stands first so that it runs in either case. It flushes what is still buffered and
    // can fail by itself, on a full disk for instance; ferror had to be asked while the stream was
    // open.
    if (fclose(f) != 0 || failed) {
        alert_print_raw("%s: fatal error: Could not write temporary file", name_for_lines());
        free(path);
        return nullptr;
    }
    return path;
}

// Runs the child with its output discarded when verbosity is below 0.
int cmdline_exe(const char *program, vec_t *run, int verbosity)
{
    db_enter(__FILE__, __LINE__, "cmdline_exe", "\"%s\"", program);
    int status = -1;
    if (verbosity < 0) {
        // Each step is tried only if the one before it worked, so "both" being true means that all
        // of them did. The two dup calls keep the real descriptors for restoring.
        int saved_out = dup(1);
        int saved_err = saved_out >= 0 ? dup(2) : -1;
        char *tmp = saved_err >= 0 ? osd_tempname() : nullptr;
        int fd = tmp ? open(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
        tracef(__FILE__, __LINE__, "tmpfile = \"%s\"", tmp ? tmp : "");
        bool redirected = fd >= 0 && dup2(fd, 1) >= 0;
        bool both = redirected && dup2(fd, 2) >= 0;
        if (both)
            status = db_spawn(program, run, 0);
        if (fd >= 0)
            close(fd);
        // Only descriptors that dup2 replaced are put back, and before the messages below, so that
        // this process stops writing to the temporary file.
        if (redirected)
            dup2(saved_out, 1);
        if (both)
            dup2(saved_err, 2);
        if (saved_out >= 0)
            close(saved_out);
        if (saved_err >= 0)
            close(saved_err);
        if (tmp && osd_exists(tmp))
            remove(tmp);
        free(tmp);
        // Without the redirection the child was not started at all.
        if (!both) {
            alert_print_raw("%s: fatal error: Could not redirect stdout/stderr", name_for_lines());
            db_exit(__FILE__, __LINE__, "cmdline_exe", "%d", 1);
            return 1;
        }
    } else {
        status = db_spawn(program, run, 0);
    }
    tracef(__FILE__, __LINE__, "Execution returned %d", status);
    if (status < 0) {
        alert_print_raw("%s: fatal error: Could not run \"%s\"", name_for_lines(), program);
        status = 1;
    }
    db_exit(__FILE__, __LINE__, "cmdline_exe", "%d", status);
    return status;
}

} // namespace

vec_t *cmdline_expand(int argc, const char *const *argv, cmdline_arg_fn callback)
{
    if (argc > 0 && !progname)
        progname = osd_basename_dup(argv[0]);
    vec_t *result = vec_new(__FILE__, __LINE__);
    expand_into(result, argc, argv, callback, false);
    return result;
}

// Printing follows the expansion because that is where --qvdebug options reach db_parse_options.
vec_t *cmdline_args_cb(int argc, const char *const *argv, cmdline_arg_fn callback)
{
    vec_t *args = cmdline_expand(argc, argv, callback);
    db_print_args(args);
    return args;
}

vec_t *cmdline_args(int argc, const char *const *argv)
{
    return cmdline_args_cb(argc, argv, nullptr);
}

bool cmdline_debug_option_seen()
{
    return debug_option_seen;
}

const char *cmdline_progname()
{
    return progname;
}

char **getargs(int oneline, const char *name)
{
    free_args_array();
    getargs_add(name ? name : "");
    // A prompt appears only when several lines are read, a name was given and a person can see it,
    // that is, standard input is a terminal.
    const char *prompt = !oneline && name && isatty(fileno(stdin)) ? name : nullptr;
    std::vector<std::string> words;
    ArgReader(stdin, prompt).read(oneline != 0, words);
    for (const std::string &w : words)
        getargs_add(w.c_str());
    return args_array;
}

char **getargs_stream(FILE *in, const char *name)
{
    free_args_array();
    getargs_add(name ? name : "");
    std::vector<std::string> words;
    ArgReader(in, nullptr).read(false, words);
    for (const std::string &w : words)
        getargs_add(w.c_str());
    return args_array;
}

char **getargs_text(const char *text, const char *name)
{
    // POSIX lets fmemopen refuse a length of zero, so an empty text is answered here with the name
    // alone.
    if (!text || !*text) {
        free_args_array();
        getargs_add(name ? name : "");
        return args_array;
    }
    // The cast drops const only for the signature; mode "r" does not write to the text.
    FILE *in = fmemopen(const_cast<char *>(text), strlen(text), "r");
    if (!in)
        alert_fatal(1);
    char **result = getargs_stream(in, name);
    fclose(in);
    return result;
}

// Reopening stdin on the named file lets one getargs call serve both cases. The new argv is
// args_array itself, so the next read frees it.
bool getargs_main(int *argc, char ***argv, const char *name)
{
    if (*argc > 2 || (*argc == 2 && (*argv)[1][0] != '@'))
        return false;
    if (*argc == 2) {
        std::string file = (*argv)[1] + 1;
        // Backslashes become slashes only in the name that is opened; message 141 shows it as
        // given.
        for (char &c : file)
            if (c == '\\')
                c = '/';
        if (!freopen(file.c_str(), "r", stdin))
            alert(141, "command", (*argv)[1] + 1);
    }
    *argv = getargs(0, name);
    *argc = getargs_count();
    return true;
}

int getargs_count()
{
    return args_count;
}

void getargs_add(const char *arg)
{
    // One slot stays free for the terminator: with room for 1024 the array grows at the 1024th
    // argument, to 2048. Growing moves the array, so pointers to it obtained earlier become stale.
    if (args_count >= args_room - 1) {
        int room = args_room + ARGS_ROOM_STEP;
        char **grown = static_cast<char **>(alloc_array(static_cast<size_t>(room), sizeof *grown));
        if (args_count)
            memcpy(grown, args_array, static_cast<size_t>(args_count) * sizeof *grown);
        free(args_array);
        args_array = grown;
        args_room = room;
    }
    args_array[args_count++] = alloc_strdup(arg ? arg : "");
    args_array[args_count] = nullptr;
}

char *getargs_readline(char **out, FILE *stream)
{
    *out = read_line(stream);
    return *out;
}

char *cmdline_cmdfile_line(const char *arg)
{
    std::string line;
    bool white = false;
    for (const char *p = arg; *p; p++) {
        if (strchr("\\ '\"\t\r\n", *p))
            line += '\\';
        if (strchr(" \t\r\n", *p))
            white = true;
        line += *p;
    }
    if (white)
        line = '"' + line + '"';
    return alloc_strdup(line.c_str());
}

int cmdline_spawn(vec_t *options, cmdline_cmdfile_mode_t mode, int verbosity)
{
    db_enter(__FILE__, __LINE__, "cmdline_spawn", "%d, %d", static_cast<int>(mode), verbosity);
    if (!options || vec_size(options) == 0) {
        alert_print_raw("%s: fatal error: no input files\nprogram terminated.", name_for_lines());
        db_exit(__FILE__, __LINE__, "cmdline_spawn", "%d", 1);
        return 1;
    }
    const char *program = static_cast<const char *>(vec_elementAt(options, 0));
    std::string text = joined_arguments(options);
    // Program, one blank and the joined options: cc with -c and a.c gives 2 + 1 + 6 = 9. In
    // automatic mode a length equal to the limit still goes directly.
    size_t length = strlen(program) + 1 + text.size();
    bool use_file = false;
    if (mode == CMDFILE_ALWAYS) {
        use_file = true;
    } else if (mode == CMDFILE_AUTO) {
        use_file = length > osd_max_cmdline();
        if (use_file)
            tracef(__FILE__, __LINE__, "Command line length is too long for OS (%u), using command file",
                   static_cast<unsigned>(length));
    } else if (mode != CMDFILE_NEVER) {
        DB_ASSERT(0);
        db_exit(__FILE__, __LINE__, "cmdline_spawn", "%d", 1);
        return 1;
    }
    // run stays the caller's vector unless a command file is used; the comparison before vec_free
    // below relies on that.
    vec_t *run = options;
    char *cmdfile = nullptr;
    if (use_file) {
        cmdfile = write_cmdfile(options);
        if (!cmdfile) {
            db_exit(__FILE__, __LINE__, "cmdline_spawn", "%d", 1);
            return 1;
        }
        run = vec_new(__FILE__, __LINE__);
        vec_add(run, const_cast<char *>(program));
        vec_add(run, const_cast<char *>(strcache_printf("@%s", cmdfile)));
        tracef(__FILE__, __LINE__, "Executing: %s @%s [ %s ]", program, cmdfile, text.c_str());
        if (verbosity > 0)
            printf("%s @%s [ %s ]\n", program, cmdfile, text.c_str());
    } else {
        tracef(__FILE__, __LINE__, "Executing: %s %s", program, text.c_str());
        if (verbosity > 0)
            printf("%s %s\n", program, text.c_str());
    }
    // Text still buffered here, such as the echoed command, has to go out before descriptors are
    // redirected and the child writes its own output.
    fflush(stdout);
    fflush(stderr);
    int status = cmdline_exe(program, run, verbosity);
    if (run != options)
        vec_free(run);
    free(cmdfile);
    tracef(__FILE__, __LINE__, "Returning status: %d", status);
    db_exit(__FILE__, __LINE__, "cmdline_spawn", "%d", status);
    return status;
}

int cmdline_driver(int argc, const char *const *argv, cmdline_options_fn options_process,
                   cmdline_cmdfile_mode_t mode, int *verbosity_ptr)
{
    osd_install_signals();
    vec_t *args = cmdline_expand(argc, argv, nullptr);
    db_print_args(args);
    vec_t *options = options_process(args);
    db_set_tool(osd_tool_name());
    int status = 1;
    if (!alert_has_errors()) {
        if (options && vec_size(options))
            tracef(__FILE__, __LINE__, "Executing driver: \"%s\"",
                   static_cast<const char *>(vec_elementAt(options, 0)));
        // The verbosity is read through the pointer only now, so a value that options_process has
        // set counts.
        status = cmdline_spawn(options, mode, verbosity_ptr ? *verbosity_ptr : 0);
    }
    // The callback may return the vector it was given, which must not be freed twice.
    if (options != args)
        vec_free(options);
    vec_free(args);
    tracef(__FILE__, __LINE__, "Returning status: %d", status);
    db_at_exit();
    return status;
}

// With progname null again, the next cmdline_expand takes its name from its own argv[0].
void cmdline_reset()
{
    free(progname);
    progname = nullptr;
    debug_option_seen = false;
    free_args_array();
    open_files.clear();
}
