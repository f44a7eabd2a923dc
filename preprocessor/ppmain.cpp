/*
 * Runs the preprocessor from command line to exit status. macrion_main applies the options in
 * their order, opens the files and lets pp_process read the main input, where directive lines go
 * to do_directive and other lines to pp_process_tokens. Depending on opt, the result is
 * preprocessed text, a dependency list or a macro table, with an HTML report beside it if asked
 * for. macrion_cleanup has to follow, because it writes the dependency list and either commits or
 * abandons the output file. The message callbacks share the msg_ and shown_ variables to locate
 * and print source lines.
 */
#include "ppmain.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "cmdline.h"
#include "cmode.h"
#include "html.h"
#include "osdep.h"
#include "ppdirect.h"
#include "ppexpr.h"
#include "ppmacro.h"
#include "ppread.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Default values double as the reset state for ppmain_reset. The pointers refer to argument text
// and are not owned, so that text has to outlive the run.
struct options_t {
    unsigned emax = 10;
    int dep_mode = 0;
    bool dump = false;    // -dM
    bool verbose = false; // -V
    bool dep_nosys = false;
    const char *make_target = nullptr; // --dep_target: the make rule's target as given
    int keep_comments = 0;
    const char *source = ""; // -F
    // The input comes first, then the output. A null entry or "-" means the standard stream.
    const char *files[2] = {nullptr, nullptr};
    int nfiles = 0;
    const char *html = nullptr;
};

options_t opt;
bool html_on; // the --udf= report is being written
FILE *dep_out;          // where the dependency list goes
const char *dep_target; // the output name of the make rule
const char *dump_name;  // -dM: the file the table goes to
const char *log_name;   // -E<file>: the message log
int log_saved_fd = -1;  // -E<file>: standard error as it was
char *dump_temp;        // -dM: the text goes here and is thrown away
FILE *dump_temp_file;
// The output file, renamed over its target at a successful end.
osd_output_t output;

// A null pp_output stands for standard output, so text is written through here instead of testing
// it each time.
FILE *text_out()
{
    return pp_output ? pp_output : stdout;
}

// ---- message display ----

char msg_line[PP_FILE_BUFSIZE + 1];
const char *msg_start;
const char *msg_pos;
uint32_t msg_lineno;
// What show_source_line printed last, kept so that several messages about one line show its text
// once and the file heading appears only when the file changes.
const char *shown_file;
uint32_t shown_line;
const char *shown_for;

// The location of every message: the innermost input, its line and column.
void set_message_location()
{
    pp_input_t *in = pp_top;
    msg_lineno = pp_line;
    msg_start = msg_pos = nullptr;
    const char *file = nullptr;
    if (!in && pp_first) {
        // After the end of all input: the main file.
        char *n = bytes_from_wstr_dup(pp_first->i_name);
        // Standard input is pushed with an empty name, and then the message has no file at all.
        // The cached copy is taken because the converted name is freed right after.
        file = *n ? strcache_dup(n) : nullptr;
        free(n);
    } else if (in) {
        const osd_wchar_t *name = in->i_stream && in->i_linename ? in->i_linename : in->i_name;
        if (name && *name) {
            char *n = bytes_from_wstr_dup(name);
            file = strcache_dup(n);
            free(n);
        }
        // Only a stream has a source line to show. For pushed text msg_start and msg_pos stay
        // null.
        if (in->i_stream) {
            size_t k = 0;
            for (; k < PP_FILE_BUFSIZE && in->i_buf[k]; k++)
                msg_line[k] = static_cast<char>(in->i_buf[k] & 0xFF);
            msg_line[k] = 0;
            msg_start = msg_line;
            // The position is clamped to the text copied, so it never points past the final zero
            // of msg_line.
            msg_pos = msg_line + (in->i_linepos <= k ? in->i_linepos : k);
            // A line read up to its newline still counts as the current one.
            if (msg_pos > msg_line && msg_pos[-1] == '\n') {
                msg_pos--;
                msg_lineno = pp_line ? pp_line - 1 : 0;
            }
        }
    }
    set_alert_location(file, &msg_lineno, &msg_start, &msg_pos);
}

void show_source_line(const char *line_start, const char *file)
{
    const char *f = file ? file : "";
    // The file is compared by pointer here, while the heading below compares the text. pp_process
    // clears pp_line_shown for each line, so the same line can be shown again on a later round.
    if (shown_for == f && shown_line == msg_lineno && pp_line_shown)
        return;
    if (!shown_file || strcmp(shown_file, f) != 0) {
        fprintf(stderr, "%s:\n", f);
        shown_file = f;
    }
    // The text may or may not contain its newline. It is printed up to there, and the format adds
    // its own.
    const char *end = strchr(line_start, '\n');
    int len = static_cast<int>(end ? end - line_start : static_cast<long>(strlen(line_start)));
    fprintf(stderr, "%6d:\t%.*s\n", static_cast<int>(msg_lineno), len, line_start);
    fflush(stderr);
    shown_for = f;
    shown_line = msg_lineno;
    pp_line_shown = 1;
}

// ---- the main loop ----

} // namespace

// pending counts input lines that have produced no output yet, such as blank or skipped ones.
// sync_output_lines settles them just before the next line of text, so that output line numbers
// keep matching the input.
void pp_process()
{
    uint32_t pending = 0;
    for (;;) {
        pp_line_shown = 0;
        // Leading blanks are counted only in assembler text and are written again below. Elsewhere
        // the indentation is dropped.
        unsigned lead = 0;
        osd_wchar_t c = get_char();
        while (char_class(c) == CC_WHITE) {
            if (pp_in_asm)
                lead++;
            c = get_char();
        }
        if (c == 0)
            break;
        if (c == '\n') {
            pending++;
            continue;
        }
        if (c == '#') {
            pp_keep_comments = 0;
            pending = do_directive(pending);
            // Worked out anew after every directive, because a conditional may have switched
            // pp_processing.
            pp_keep_comments = opt.keep_comments && pp_processing;
            // The directive left the rest of its line to be treated as ordinary text, so it is
            // processed here before a new line is begun.
            if (pp_rest_is_text) {
                pp_rest_is_text = 0;
                if (!pp_process_tokens())
                    break;
            }
            continue;
        }
        if (!pp_processing) {
            skip_line();
            pending++;
            continue;
        }
        sync_output_lines(pending);
        pending = 0;
        // The first unit of the line was read only to classify it. pp_process_tokens has to see it
        // again.
        unget();
        if (cmode_test(CMODE_LMASM))
            asm_ifdef_line();
        for (unsigned i = 0; i < lead && !pp_dep_mode; i++)
            put_text_char(' ');
        if (!pp_process_tokens())
            break;
    }
    if (pending && !pp_dep_mode)
        fputc('\n', text_out());
}

static void write_name()
{
    // Marks in front of the name only steer expansion and must not reach the output.
    const osd_wchar_t *s = pp_name;
    while (*s == PP_NOEXPAND || *s == PP_ENDEXP)
        s++;
    for (; *s; s++)
        put_text_char(*s);
}

// Writes one line with macros expanded. False means that the input ended before a newline, which
// also ends pp_process.
bool pp_process_tokens()
{
    // A blank is written only between two tokens, so "  a   +  b  " comes out as "a + b".
    bool blank = false, any = false;
    osd_wchar_t c = get_char();
    while (c != '\n' && c != 0) {
        if (c == PP_PASTE || c == PP_ENDEXP) {
            c = get_char();
            continue;
        }
        if (char_class(c) == CC_WHITE) {
            blank = true;
            c = get_char();
            continue;
        }
        if (char_class(c) == CC_LETTER) {
            // What comes back after an expansion is dispatched afresh.
            c = expand_if_macro(c);
            if (char_class(c) != CC_LETTER)
                continue;
        }
        int cl = char_class(c);
        // Has to be tried before anything is written: if a paste marker follows, the token is only
        // the left half, and the joined text is read instead.
        if ((cl == CC_LETTER || cl == CC_DIGIT) && paste_tokens(c)) {
            c = get_char();
            continue;
        }
        if (blank && any)
            put_text_char(' ');
        blank = false;
        any = true;
        if (cl == CC_DIGIT || c == '.')
            scan_number(c, put_text_char);
        else if (cl == CC_LETTER)
            write_name();
        else if (cl == CC_QUOTE)
            copy_literal(c, put_text_char);
        else
            put_text_char(c);
        c = get_char();
    }
    if (c == 0)
        return false;
    put_text_char('\n');
    // This newline came from pushed text and not from a source line, so the output has gained a
    // line and needs a new marker.
    if (pp_top && !pp_top->i_stream)
        pp_need_marker = 1;
    return true;
}

// ---- dependency list ----

static void dep_name(FILE *f, const char *s)
{
    for (; *s; s++) {
        if (*s == '\\')
            fputc('/', f);
        else if (*s == ' ')
            fputs("\\ ", f);
        else
            fputc(*s, f);
    }
}

void write_dependencies(FILE *f, int mode, const char *output, const char *source)
{
    const char *base = opt.dep_nosys ? reg_instdir(0) : nullptr;
    size_t blen = base ? strlen(base) : 0;
    // Without a dot in the output name no target is written in front of the list.
    bool target = mode == PP_DEP_MAKE && output && strchr(output, '.');
    vec_t *paths = dep_paths();
    // A named target makes the rule make reads: "target: source headers",
    // also without headers, and a newline at the end.
    const char *rule = mode == PP_DEP_MAKE ? opt.make_target : nullptr;
    if (rule) {
        dep_name(f, rule);
        fputs(": ", f);
        dep_name(f, source);
        target = false;
    }
    for (uint32_t i = 0; i < vec_size(paths); i++) {
        const char *p = static_cast<const char *>(vec_elementAt(paths, i));
        // Written once, in front of the first path, and even if that path is then skipped. In the
        // ovc mode, source a.c with output a.i gives " a.i  a.p1:  a.c".
        if (target) {
            const char *sdot = strrchr(source, '.');
            const char *ext = "obj";
            if (sdot && strcmp(sdot, ".c") == 0)
                ext = cmode_get() == CMODE_OVC || cmode_get() == CMODE_SCD ? "p1" : "o";
            fputc(' ', f);
            dep_name(f, output);
            fputc(' ', f);
            fputc(' ', f);
            dep_name(f, strcache_strip_ext(output));
            fprintf(f, ".%s: ", ext);
            fputc(' ', f);
            dep_name(f, source);
            target = false;
        }
        // The length test matters: comparing zero characters counts as equal, so an empty base
        // would drop every header.
        if (blen && strncmp(p, base, blen) == 0)
            continue;
        fputc(' ', f);
        dep_name(f, p);
        if (mode == PP_DEP_LIST)
            fputc('\n', f);
    }
    if (rule)
        fputc('\n', f);
    vec_free(paths);
}

// Gives the final exit status, which turns from 0 to 1 when an output cannot be completed. done is
// set before any work, so a call that arrives while this one is running returns at once.
int macrion_cleanup(int status)
{
    static bool done;
    if (done)
        return status;
    done = true;
    // Comes before the flush and the commit, since the list goes to the same stream as the output
    // text.
    if (opt.dep_mode && dep_out)
        write_dependencies(dep_out, opt.dep_mode, dep_target, opt.source);
    fflush(stdout);
    if (output.o_stream) {
        pp_output = nullptr;
        // Read before the commit so that the choice between the two messages rests on the state
        // the output was opened with.
        bool in_place = output.o_in_place;
        // A failed run leaves the old output as it was.
        if (status != 0) {
            osd_output_abandon(&output);
        } else if (!osd_output_commit(&output)) {
            status = 1;
            if (in_place)
                alert(413, opt.files[1]);
            else
                alert(140, "output", opt.files[1]);
        }
    } else if (pp_output && pp_output != stdout) {
        fclose(pp_output);
    }
    pp_output = nullptr;
    if (dump_temp) {
        unlink(dump_temp);
        free(dump_temp);
        dump_temp = nullptr;
    }
    // A lost log or standard output is a failed run, not a quiet success.
    if (log_saved_fd >= 0 && (fflush(stderr) != 0 || ferror(stderr))) {
        // Standard error goes back to its first descriptor, otherwise the message about the failed
        // log would be written into that very log.
        dup2(log_saved_fd, 2);
        clearerr(stderr);
        status = 1;
        alert_noloc(413, log_name);
    }
    // The error state is read while the stream is still open. In the next line fclose stands first
    // so that it runs whatever the status, and an earlier failure is not reported a second time.
    bool lost = fflush(stdout) != 0 || ferror(stdout);
    if ((fclose(stdout) != 0 || lost) && status == 0) {
        status = 1;
        alert_noloc(413, "standard output");
    }
    return status;
}

// ---- HTML report ----

// A macro body as the report shows it: parameters as <n>, control units as
// <^X>, other units as octal. The text itself is escaped, so that a body
// such as a<b cannot become markup of the page.
static std::string html_body(const osd_wchar_t *s)
{
    std::string out;
    char buf[16];
    for (; *s; s++) {
        unsigned c = *s;
        if (c == PP_STRINGIZE)
            continue;
        if (pp_is_param(c))
            snprintf(buf, sizeof buf, "<%u>", c - PP_PARAM);
        else if ((c >= 32 && c < 127) || c == '\t' || c == '\n')
            snprintf(buf, sizeof buf, "%c", static_cast<int>(c));
        else if (c < 32)
            snprintf(buf, sizeof buf, "<^%c>", static_cast<int>(c + 64));
        else
            snprintf(buf, sizeof buf, "<\\0%o>", c);
        out += c >= 32 && c < 127 ? html_escape(buf) : buf;
    }
    return out;
}

// Serves both the table at the start and the two report hooks, which add a row for each later
// definition and expansion. Without an open report it does nothing.
void html_macro_row(const pp_macro_t *m)
{
    if (!html_on)
        return;
    char *name = bytes_from_wstr_dup(m->m_name);
    html_tableCell("<code>%s</code>", html_escape(name));
    free(name);
    if (m->m_kind == 0)
        html_tableCell("empty");
    else if (m->m_kind < 0)
        html_tableCell("none");
    else
        html_tableCell("%d", static_cast<int>(m->m_kind));
    if (!m->m_body)
        html_tableCell("<i>dynamic replacement</i>");
    else
        html_tableCell("%s", html_body(m->m_body).c_str());
}

// Leaves the table open on purpose: rows from the hooks continue it during the run, and
// macrion_main ends it afterwards.
void html_macro_table()
{
    html_startTable(3);
    html_tableCell("<b>Macro name</b>");
    html_tableCell("<b>Arguments</b>");
    html_tableCell("<b>Value</b>");
    for (uint32_t b = 0; b < PP_MACRO_BUCKETS; b++)
        for (const pp_macro_t *m = pp_macros[b]; m; m = m->m_next)
            html_macro_row(m);
}

static void html_open_report(const char *name, const char *input, int argc, char **argv)
{
    html_open(name, "MACRION information for ", input, "udf_styles.css");
    html_on = true;
    html_startFrames(3);
    html_anchor("MACRION");
    html_commandLine(argv, argc, "macrion");
}

// ---- options ----

static bool prefix(const char *arg, const char *name, const char **value)
{
    // The name is matched in either case and the value is left as typed, so "--EMAX=5" gives "5".
    // Without a match *value is not touched.
    size_t n = strlen(name);
    if (strncasecmp(arg, name, n) != 0)
        return false;
    *value = arg + n;
    return true;
}

// Builds the text that would follow #define and runs it through do_define. "A=b=c" is split at the
// first equals sign and becomes "A b=c", a bare "A" becomes "A 1", and "A=" gets an empty body.
static void define_option(const char *text)
{
    char *line = alloc_strdup(text);
    char *eq = strchr(line, '=');
    char *src;
    if (eq) {
        *eq = 0;
        src = alloc_printf("%s %s\n", line, eq + 1);
    } else {
        src = alloc_printf("%s 1\n", line);
    }
    // An earlier definition goes without the redefinition warning.
    osd_wchar_t *w = wstr_from_bytes(line);
    replace_macro_entry(w, true);
    free(w);
    w = wstr_from_bytes(src);
    pp_input_t *in = push_text(w);
    free(w);
    do_define();
    // Reads off whatever do_define left, such as the newline, so that nothing of this text remains
    // on the stack below the main file.
    while (pp_top == in)
        if (get_char() == 0)
            break;
    free(src);
    free(line);
}

// Sees only what is defined so far, that is the predefined names and -D options further left on
// the command line.
static void undefine_option(const char *name)
{
    osd_wchar_t *w = wstr_from_bytes(name);
    bool defined = false;
    replace_macro_entry(w, true, &defined);
    free(w);
    if (!defined)
        alert(177, name);
}

static void long_option(const char *arg)
{
    const char *v;
    if (strcasecmp(arg, "--ver") == 0) {
        reg_print_version("preprocessor");
        cleanup(0);
    } else if (strcasecmp(arg, "--dep_nosys") == 0) {
        opt.dep_nosys = true;
    } else if (prefix(arg, "--dep_target=", &v) && *v) {
        // An empty value fails the test above and ends up as an unknown option with message 168.
        opt.make_target = v;
    } else if (prefix(arg, "--edf=", &v)) {
        if (!open_edf(v))
            alert_print_raw("Could not open error description file %s\n", v);
    } else if (prefix(arg, "--udf=", &v)) {
        // The report is three files side by side, which a device's
        // directory is no place for.
        if (osd_is_special_file(v))
            alert_noloc(2340, v);
        opt.html = v;
    } else if (prefix(arg, "--disl=", &v) || prefix(arg, "--msgdisable=", &v)) {
        alert_disable_list(v);
    } else if (prefix(arg, "--emax=", &v)) {
        opt.emax = static_cast<unsigned>(strtoul(v, nullptr, 10));
    } else if (prefix(arg, "--cmode=", &v)) {
        cmode_set(v);
    } else if (prefix(arg, "--include=", &v)) {
        add_preinclude(v);
    } else if (prefix(arg, "--qvdebug=", &v)) {
        db_parse_options(v);
    } else if (werr_isOption(arg)) {
        werr_option(arg, 0);
    } else {
        alert(168, arg);
    }
}

// -E<file>: messages go to the file. Standard error stays open until the
// file is, so that a failure to open it can still be told, and its first
// descriptor is kept to tell a write error of the log at the end.
static void open_log(const char *name)
{
    FILE *f = fopen(strcache_native_path(name), "a");
    if (!f)
        alert(141, "output", name);
    fflush(stderr);
    if (log_saved_fd < 0)
        log_saved_fd = dup(2);
    dup2(fileno(f), 2);
    // Descriptor 2 now refers to the file as well, so f itself is no longer needed.
    fclose(f);
    clearerr(stderr);
    setvbuf(stderr, nullptr, _IOFBF, 512);
    log_name = strcache_dup(name);
}

static void parse_option(const char *arg)
{
    if (arg[1] == '-') {
        long_option(arg);
        return;
    }
    // Must be tested before the switch, which ignores case and would take "-dM" as a definition of
    // M.
    if (strcmp(arg, "-dM") == 0) {
        opt.dump = true;
        return;
    }
    const char *v = arg + 2;
    switch (toupper(static_cast<unsigned char>(arg[1]))) {
    case 'C':
        opt.keep_comments = 1;
        break;
    case 'D':
        define_option(v);
        break;
    case 'E':
        if (!*v)
            break;
        // A single digit selects a message format and anything longer is a file name: -E2 sets
        // format 2, while -E12 logs to the file 12.
        if (isdigit(static_cast<unsigned char>(*v)) && !v[1])
            set_use_formats(static_cast<unsigned>(*v - '0'));
        else
            open_log(v);
        break;
    case 'F':
        opt.source = v;
        break;
    case 'H':
        pp_show_headers = 1;
        break;
    case 'I':
        add_include_dir(v);
        break;
    case 'L':
        // The mode can be chosen once. A second -L is reported and leaves the first choice in
        // place.
        if (opt.dep_mode) {
            alert(1447, v);
        } else if (!*v) {
            alert(1448);
        } else if (strcasecmp(v, "list") == 0) {
            opt.dep_mode = PP_DEP_LIST;
        } else if (strcasecmp(v, "gcc") == 0) {
            opt.dep_mode = PP_DEP_MAKE;
        } else {
            alert(1449, v);
        }
        break;
    case 'N':
        if (*v) {
            long n = strtol(v, nullptr, 10);
            // Kept between 31 and 255: -N10 gives 31 and -N300 gives 255. A bare -N changes
            // nothing.
            pp_idlen = static_cast<unsigned>(n < 31 ? 31 : n > 255 ? 255 : n);
        }
        break;
    case 'S':
        if (toupper(static_cast<unsigned char>(*v)) == 'P' || *v == '*')
            eval_set_sizes(v + 1, true);
        else
            eval_set_sizes(v, false);
        break;
    case 'U':
        undefine_option(v);
        break;
    case 'V':
        opt.verbose = true;
        break;
    case 'W':
        // The exclamation mark may stand before or after the number: -W!3 and -W3! both set level
        // 3 and make warnings fail the run.
        set_warnlevel(static_cast<int>(strtol(v[0] == '!' ? v + 1 : v, nullptr, 10)));
        if (strchr(arg, '!'))
            set_warnings_fail(1);
        break;
    default:
        alert(168, arg);
        break;
    }
}

static FILE *open_or_fail(const char *name, const char *mode, const char *kind)
{
    FILE *f = *mode == 'r' ? osd_fopen_input(strcache_native_path(name), mode) : fopen(strcache_native_path(name), mode);
    if (!f)
        alert(141, kind, name);
    return f;
}

// Has to run before the options are read, so that their messages already use these formats and the
// location hook.
void macrion_messages()
{
    set_default_formats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
    set_alert_hook(set_message_location);
    set_alert_show_line(show_source_line);
}

// Gives 0 or 1 as the status so far. The output file is still uncommitted then and is left to
// macrion_cleanup.
int macrion_main(int argc, char **argv)
{
    macrion_messages();
    reg_set_c_stdlib("c90");
    cmode_set("ovc");
    getargs_main(&argc, &argv, "macrion");
    // Done before the options, so that -U can remove a predefined name and -D can replace one.
    predefine_macros();
    // A separate pass, because options standing before -L would otherwise give their messages
    // before the run is made quiet.
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-' && toupper(static_cast<unsigned char>(argv[i][1])) == 'L') {
            // Dependency runs stay quiet but for what stops them.
            alert_state_op(0, ALERT_OP_DISABLE_ALL);
            for (unsigned n : {109u, 110u, 140u, 141u, 146u, 147u, 168u, 1447u, 1448u, 1449u})
                alert_state_op(n, ALERT_STATE_DEFAULT);
            break;
        }

    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        // A lone "-" is not an option but a file argument for a standard stream.
        if (a[0] == '-' && a[1]) {
            parse_option(a);
            continue;
        }
        if (opt.nfiles == 2) {
            alert(110);
            cleanup(1);
        }
        opt.files[opt.nfiles++] = a;
    }
    pp_dep_mode = opt.dep_mode != 0;
    pp_keep_comments = opt.keep_comments;
    if (opt.html)
        html_open_report(opt.html, opt.files[0] ? opt.files[0] : "", argc, argv);

    const char *in_name = opt.files[0] && strcmp(opt.files[0], "-") != 0 ? opt.files[0] : "";
    // For -dM the whole input must still be processed, as the table shows the macros defined at
    // its end. The text produced on the way goes to a temporary file.
    if (opt.dump && !pp_dep_mode) {
        dump_temp = osd_tempname();
        if (!dump_temp)
            alert(2082);
        dump_temp_file = open_or_fail(dump_temp, "w", "temp");
        pp_output = dump_temp_file;
    }
    const char *out_name = opt.files[1] && strcmp(opt.files[1], "-") != 0 ? opt.files[1] : nullptr;
    // Before anything is opened: the output would replace the input.
    if (out_name && *in_name && osd_same_file(in_name, out_name))
        alert(398);
    if (out_name) {
        // The named output receives the table and is opened only after the run, so here just its
        // name is kept.
        if (opt.dump && !pp_dep_mode)
            dump_name = out_name;
        else if (!(pp_output = osd_output_open(&output, out_name, "w")))
            alert(141, "output", out_name);
    }
    FILE *in = stdin;
    if (*in_name)
        in = open_or_fail(in_name, "r", "input");
    // A dependency run stops at the first error, whatever --emax says.
    set_maxerrors(pp_dep_mode ? 1 : opt.emax);
    if (opt.verbose && !pp_dep_mode) {
        fputs("#include \"...\" search starts here:\n#include <...> search starts here:\n", stderr);
        for (unsigned i = 0; i < include_dir_count(); i++)
            fprintf(stderr, "%s\n", include_dir(i));
        fputs("End of search list.\n", stderr);
    }
    // The list goes where the text would have gone. Only the stream is chosen here, and
    // macrion_cleanup writes to it.
    if (pp_dep_mode) {
        dep_out = text_out();
        dep_target = out_name;
    }
    // A name given with -F takes precedence over the input's name in the make rule.
    if (!*opt.source)
        opt.source = in_name;
    push_main_input(in, in_name);
    force_line_marker();
    if (html_on) {
        html_anchor("symbol_table");
        html_heading(2, "MACRION symbol table");
        // Lists what is defined before the first line is read, meaning predefined and command line
        // macros. The hooks are set afterwards, so these do not appear twice.
        html_macro_table();
        pp_report_define = html_macro_row;
        pp_report_expand = html_macro_row;
    }

    pp_process();

    // A conditional is still open at the end of the input. The message gives the line of the first
    // entry in pp_conds.
    if (pp_ncond) {
        alert(100, static_cast<int>(pp_conds[0].c_line));
    }
    if (opt.dump && !pp_dep_mode) {
        fflush(pp_output);
        fclose(pp_output);
        // Cleared after closing so that macrion_cleanup does not close the stream again.
        pp_output = nullptr;
        FILE *f = dump_name ? open_or_fail(dump_name, "w", "output") : stdout;
        dump_macros(f);
        if (f != stdout && (ferror(f) | fclose(f)) != 0)
            alert(413, dump_name);
    }
    if (alert_has_errors())
        return 1;
    if (html_on) {
        html_endTable();
        // Cleared before the report is closed, so that a later call of html_macro_row writes
        // nothing into it.
        html_on = false;
        if (!html_close())
            alert(413, opt.html);
    }
    return 0;
}

// A report that was left open by a failed run is discarded with html_reset before the state is
// cleared for the next run.
void ppmain_reset()
{
    opt = options_t();
    if (html_on)
        html_reset();
    html_on = false;
    dep_out = nullptr;
    dep_target = dump_name = nullptr;
    shown_file = shown_for = nullptr;
    ppdirect_reset();
}
