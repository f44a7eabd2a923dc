/*
 * Reads the --qvdebug option and provides the aids it switches on: a trace file, assertion
 * reports, a zip package of files, and running programs under a debugger. All settings live in the
 * single record st. db_parse_options matches each item against options_table, whose handlers fill
 * st, and db_make_option walks the same table the other way to build the option handed to a child
 * program. The tracing functions write to st.out and print nothing while it is null. db_at_exit
 * packages the finished trace, and db_reset frees the state and returns it to its defaults.
 */
#include "qvdebug.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>
#include <unistd.h>

#include <zip.h>

#include "alert.h"
#include "alloc.h"
#include "hash.h"
#include "osdep.h"
#include "stringcache.h"
#include "tally_table.h"
#include "vector.h"

extern "C" {
// The debugger script in this file sets this to 1 when the debugged program stops at main;
// db_reset sets it back to 0.
int gInDebugger = 0;
}

namespace {

constexpr unsigned DEFAULT_WIDTH = 20;
constexpr unsigned DEFAULT_STEP = 4;
constexpr const char *DEFAULT_ZIP = "qv8_package.zip";
constexpr const char *DEFAULT_DEBUGGER = "/usr/bin/lldb";
// The command is attached to breakpoint 2, the one on main, so the order of the first two lines
// matters. DONE ends that command list before run starts the program.
constexpr const char *DEBUGGER_SCRIPT =
    "break set --name db_assert\nbreak set --name main\nbreak command add 2\nexpr gInDebugger=1\nDONE\nrun";

// The char * members are heap copies owned here and freed by close_trace or db_reset. The defaults
// given here are also what db_reset restores.
struct db_state_t {
    qvdebug_flags_t flags = 0;
    FILE *out = nullptr;
    bool out_owned = false; // opened here, closed here
    char *out_path = nullptr;
    // Tells a trace named by the out option from one opened under the default name: only the
    // former is passed on to children.
    bool out_given = false;
    char *zip = nullptr;
    hash_t *debug_table = nullptr; // tool names to debug, heap copies
    // Becomes part of the default trace name, so that several runs of one tool can write separate
    // files.
    unsigned number = 1;
    tally_table_t *child_counts = nullptr;
    char *tool = nullptr; // null: the program's tool name
    char *app = nullptr;  // null: "qv8"
    unsigned width = DEFAULT_WIDTH;
    unsigned level_indent = 0;
    unsigned step = DEFAULT_STEP;
    const char *loc_file = nullptr; // source position of the message being issued
    int loc_line = 0;
    bool parsed = false;
    bool args_printed = false;
    bool exited = false;
    char *debugger = nullptr;  // null: the default
    int debugger_checked = -1; // -1 not yet, else whether it exists
};

db_state_t st;

const char *tool_name()
{
    return st.tool ? st.tool : osd_tool_name();
}

const char *app_name()
{
    return st.app ? st.app : "qv8";
}

const char *debugger_path()
{
    return st.debugger ? st.debugger : DEFAULT_DEBUGGER;
}

// Gives the tool name, a dash and the number, such as "tool-2.out" for a tool called "tool" with
// number 2. The caller frees it.
char *default_trace_name()
{
    return alloc_printf("%s-%u.out", tool_name(), st.number);
}

// A stream supplied through db_set_trace_stream is not owned, so it is dropped here without being
// closed.
void close_trace()
{
    if (st.out && st.out_owned)
        fclose(st.out);
    st.out = nullptr;
    st.out_owned = false;
    free(st.out_path);
    st.out_path = nullptr;
}

// Opens path as the trace file, replacing any open one; fatal on failure.
void open_trace(const char *path, bool append)
{
    // The new file is opened before the old one is closed, so a failed open leaves the current
    // trace untouched.
    FILE *f = fopen(path, append ? "a" : "w");
    if (!f) {
        alert(141, "debug-out", path);
        return;
    }
    close_trace();
    st.out = f;
    st.out_owned = true;
    st.out_path = alloc_strdup(path);
}

// One trace line: the "file:line" column, the indent, the text.
void write_line(const char *src, int line, const char *text)
{
    if (!st.out)
        return;
    char where[PATH_MAX + 32];
    snprintf(where, sizeof where, "%s:%d", src ? osd_basename(src) : "", line);
    // Pads the position to the trace width, then prints an empty string padded to the indent. With
    // width 20, level 2 and step 4 the text follows 20 columns, "> " and 8 spaces.
    fprintf(st.out, "%-*s> %*s%s\n", static_cast<int>(st.width), where, static_cast<int>(db_get_indent()), "",
            text);
    // Flushing after each line keeps the trace complete up to the last call if the program dies.
    fflush(st.out);
}

void write_raw(const char *text)
{
    if (!st.out)
        return;
    fputs(text, st.out);
    fflush(st.out);
}

// The non-empty lines of text.
std::vector<std::string> split_lines(const char *text)
{
    std::vector<std::string> pieces;
    for (const char *p = text; *p;) {
        const char *nl = strchr(p, '\n');
        size_t n = nl ? static_cast<size_t>(nl - p) : strlen(p);
        if (n)
            pieces.emplace_back(p, n);
        // Steps over the newline only when there was one, so the walk stops at the terminator.
        // "a\n\nb" gives "a" and "b".
        p += n + (nl ? 1 : 0);
    }
    return pieces;
}

// The format is split into lines before anything is formatted. args serves the first line only;
// later lines are written as they stand, percent signs included.
void trace_pieces(const char *src, int line, const char *format, va_list args, const char *what)
{
    if (!st.out)
        return;
    std::vector<std::string> pieces = split_lines(format ? format : "");
    if (pieces.empty()) {
        db_warning("%s (at %s:%d) contains no lines", what, src ? src : "", line);
        return;
    }
    for (size_t i = 0; i < pieces.size(); i++) {
        if (i == 0 && args) {
            char *first = alloc_vprintf(pieces[0].c_str(), args);
            write_line(src, line, first);
            free(first);
        } else {
            write_line(src, line, pieces[i].c_str());
        }
    }
}

// --- option items --------------------------------------------------------

void warn_missing(const char *name, const char *what)
{
    db_warning("option \"%s\", must have %s", name, what);
}

void handle_out(const char *arg)
{
    if (!arg || !*arg) {
        warn_missing("out", "a filename argument");
        return;
    }
    // A leading '+' means append. gen_out sends the path in this form so that a child adds to the
    // parent's trace instead of emptying it.
    bool append = *arg == '+';
    if (append)
        arg++;
    char *path = nullptr;
    if (osd_isdir(arg)) {
        // Uses the number known at this moment, so a num item affects the name only if it comes
        // before out in the option.
        char *name = default_trace_name();
        path = osd_path_join(arg, name);
        free(name);
    } else {
        path = alloc_strdup(arg);
    }
    // Must run before open_trace, which frees the old path named in the message.
    if (st.out_path)
        db_warning("debug-out file was set to \"%s\", resetting to \"%s\"", st.out_path, path);
    open_trace(path, append);
    st.out_given = true;
    free(path);
}

void handle_zip(const char *arg)
{
    // The first zip item wins; later ones only cause a warning.
    if (st.zip) {
        db_warning("Zip file already set to \"%s\", ignoring addtional zip options", st.zip);
        return;
    }
    // The '+' form, which gen_zip sends to children, names a package already in use, so the
    // removal below is skipped and files are added to it.
    if (arg && *arg == '+') {
        st.zip = alloc_strdup(arg + 1);
        return;
    }
    st.zip = alloc_strdup(arg && *arg ? arg : DEFAULT_ZIP);
    if (osd_exists(st.zip)) {
        db_warning("Package zip \"%s\" already exists and will be over-written", st.zip);
        if (remove(st.zip) != 0)
            db_warning("Unable to remove \"%s\", it will be updated if possible", st.zip);
    }
}

// The position of each word is the numeric assertion level: handle_assert casts the index and
// gen_assert indexes with the level. Reordering the words would change their meaning.
const char *const level_words[] = {"ignore", "fatal", "error", "warning"};

void handle_assert(const char *arg)
{
    if (!arg || !*arg) {
        warn_missing("assert", "an argument");
        return;
    }
    for (int i = 0; i < 4; i++) {
        if (strcasecmp(arg, level_words[i]) == 0) {
            db_assertLevel = static_cast<qvdebug_assert_level_t>(i);
            return;
        }
    }
    db_warning("unknown argument (%s) given to assert option", arg);
}

// Splits names at ':', so "debug:a:b" arrives as "a:b" and registers two. Empty names are skipped,
// and repeats are found without regard to case.
void handle_debug(const char *arg)
{
    bool any = false;
    for (const char *p = arg ? arg : ""; *p;) {
        size_t n = strcspn(p, ":");
        if (n) {
            std::string name(p, n);
            if (!st.debug_table)
                st.debug_table = hash_new(13, hash_strcasehash, hash_strcasecmp, __FILE__, __LINE__);
            if (!hash_haskey(st.debug_table, name.c_str())) {
                char *key = alloc_strdup(name.c_str());
                // One heap copy serves as both key and value, so db_reset frees it only once.
                hash_insert(st.debug_table, key, key, __FILE__, __LINE__);
            }
            any = true;
        }
        p += n + (p[n] ? 1 : 0);
    }
    if (!any)
        warn_missing("debug", "at least one argument");
}

void handle_num(const char *arg)
{
    if (!arg || !*arg) {
        warn_missing("num", "an argument");
        return;
    }
    char *end = nullptr;
    errno = 0;
    unsigned long n = strtoul(arg, &end, 10);
    // strtoul accepts a minus sign and negates the result, so '-' is tested by hand. The other
    // tests refuse trailing text such as "12x", overflow, zero, and values too large for unsigned.
    if (*arg == '-' || *end || errno || n < 1 || n > UINT_MAX) {
        db_warning("\"num\" option must be a decimal integer > 0, using \"%u\"", st.number);
        return;
    }
    st.number = static_cast<unsigned>(n);
}

// Like the other generators, returns a heap string that db_make_option frees, or null to leave the
// item out.
char *gen_flag(const qvdebug_option_t *opt, qvdebug_caller_t, const char *)
{
    return (st.flags & opt->dbo_flags) ? alloc_strdup(opt->dbo_name) : nullptr;
}

char *gen_out(const qvdebug_option_t *, qvdebug_caller_t, const char *)
{
    // A trace under the default name is not passed on, so the child picks a name of its own.
    return st.out_given && st.out_path ? alloc_printf("out:+%s", st.out_path) : nullptr;
}

char *gen_zip(const qvdebug_option_t *, qvdebug_caller_t, const char *)
{
    return st.zip ? alloc_printf("zip:+%s", st.zip) : nullptr;
}

char *gen_assert(const qvdebug_option_t *, qvdebug_caller_t, const char *)
{
    return db_assertLevel ? alloc_printf("assert:%s", level_words[db_assertLevel]) : nullptr;
}

// Names the caller's own child would debug again are left out: qv8-cc
// drops "qv8" names (but keeps "qv8-..."), qv8 drops "zepc..." names.
bool passes_debug_name(qvdebug_caller_t caller, const char *name)
{
    // Comparing three letters first guarantees that name[3] can be read. For this caller "qv8" and
    // "qv8x" are dropped and "qv8-x" is kept.
    if (caller == DBC_QV8CC)
        return !(strncasecmp(name, "qv8", 3) == 0 && name[3] != '-');
    if (caller == DBC_QV8)
        return strncasecmp(name, "zepc", 4) != 0;
    return true;
}

char *gen_debug(const qvdebug_option_t *, qvdebug_caller_t caller, const char *)
{
    if (!st.debug_table)
        return nullptr;
    vec_t *names = hash_keys(st.debug_table);
    // Stays null until a name passes the filter, so no bare "debug" item is produced when all are
    // dropped.
    char *text = nullptr;
    for (uint32_t i = 0; i < vec_size(names); i++) {
        const char *name = static_cast<const char *>(vec_elementAt(names, i));
        if (passes_debug_name(caller, name))
            text = alloc_concat_free(alloc_concat_free(text ? text : alloc_strdup("debug"), ":"), name);
    }
    vec_free(names);
    return text;
}

char *gen_num(const qvdebug_option_t *, qvdebug_caller_t, const char *callee)
{
    // The number is sent only when some flag is on. Each call adds to the callee's tally, so
    // building an option is not free of side effects: build it once per child started.
    if (!st.flags)
        return nullptr;
    if (!st.child_counts)
        st.child_counts = tally_new(13, 1, hash_strcasehash, nullptr);
    // Keys are compared as pointers: one cached spelling per name.
    void *key = const_cast<char *>(strcache_lower(callee ? callee : ""));
    return alloc_printf("num:%u", tally_add(st.child_counts, key));
}

// Order matters twice: match_item takes the first name that the item starts with, and
// db_make_option emits items in this order. A new name that begins with an existing one must come
// before it. Rows with flag 0 do not by themselves cause a default trace to be opened.
const qvdebug_option_t options_table[] = {
    {QVDEBUG_TRACE, "default", nullptr, gen_flag},
    {QVDEBUG_TRACE, "on", nullptr, gen_flag},
    {0, "out", handle_out, gen_out},
    {QVDEBUG_SDB, "sdb", nullptr, gen_flag},
    {QVDEBUG_DWARF, "dwarf", nullptr, gen_flag},
    {0, "zip", handle_zip, gen_zip},
    {QVDEBUG_ALERTS, "alerts", nullptr, gen_flag},
    {0, "assert", handle_assert, gen_assert},
    {0, "debug", handle_debug, gen_debug},
    {QVDEBUG_ADT, "adt", nullptr, gen_flag},
    {0, "num", handle_num, gen_num},
};

const qvdebug_option_t *match_item(const char *item)
{
    // Only the length of the table name is compared, without regard to case, so "ZIP:x" matches
    // "zip" and so does "zipfile".
    for (const qvdebug_option_t &opt : options_table)
        if (strncasecmp(item, opt.dbo_name, strlen(opt.dbo_name)) == 0)
            return &opt;
    return nullptr;
}

// --- package zip ---------------------------------------------------------

// The components of path, without empty and "." ones; false when one is "..".
bool path_components(const char *path, std::vector<std::string> &out)
{
    for (const char *p = path; *p;) {
        size_t n = 0;
        while (p[n] && !osd_is_sep(p[n]))
            n++;
        std::string c(p, n);
        // Components gathered before the ".." stay in out, so a caller that gets false must clear
        // it.
        if (c == "..")
            return false;
        if (!c.empty() && c != ".")
            out.push_back(c);
        p += n + (p[n] ? 1 : 0);
    }
    return true;
}

// The name of a file inside the package zip: the relative path as it is, an
// absolute one (or one that climbs with "..") under "SYSTEM_ROOT" without its
// root; '/' separated, never absolute, never with "..".
std::string archive_name(const char *file)
{
    std::vector<std::string> parts;
    // A relative path such as "src/./a.c" becomes "src/a.c"; "/usr/x.h" becomes
    // "SYSTEM_ROOT/usr/x.h".
    bool rooted = osd_is_absolute(file) || !path_components(file, parts);
    if (rooted) {
        char *full = osd_fullpath(file);
        const char *rest = full;
        if (rest[0] && rest[1] == ':')
            rest += 2; // the drive prefix
        // Drops what the first pass may have collected before it met "..".
        parts.clear();
        path_components(rest, parts);
        free(full);
        parts.insert(parts.begin(), "SYSTEM_ROOT");
    }
    std::string name;
    for (const std::string &c : parts)
        name += (name.empty() ? "" : "/") + c;
    return name;
}

// Compares full paths as text, so two names that reach one file through a link count as different.
// db_zip_add uses it to keep the package out of itself.
bool same_file(const char *a, const char *b)
{
    char *fa = osd_fullpath(a);
    char *fb = osd_fullpath(b);
    bool same = strcmp(fa, fb) == 0;
    free(fa);
    free(fb);
    return same;
}

// --- the debugger --------------------------------------------------------

bool debugger_available()
{
    // The file test runs once and its answer is kept; db_set_debugger sets it back to -1 when the
    // path changes.
    if (st.debugger_checked < 0)
        st.debugger_checked = access(debugger_path(), X_OK) == 0;
    return st.debugger_checked;
}

bool wants_debugger(const char *app)
{
    if (!st.debug_table || !app)
        return false;
    // Only the base name without its extension is looked up, so "/bin/tool.x" is found under
    // "tool".
    char *name = osd_basename_noext(app);
    bool found = hash_haskey(st.debug_table, name);
    free(name);
    return found;
}

int spawn_debugged(const char *app, const char *const *argv)
{
    char *script = osd_tempname();
    FILE *f = script ? fopen(script, "w") : nullptr;
    if (!f || fputs(DEBUGGER_SCRIPT, f) < 0 || fclose(f) != 0) {
        db_warning("Unable to write the debugger script \"%s\"", script ? script : "");
        free(script);
        // Without a script the program still runs, just not under the debugger.
        return osd_spawn(app, argv);
    }
    std::vector<const char *> dargv = {debugger_path(), "-s", script, "--", app};
    // Starts at 1 because app already stands in for argv[0]. db_spawn guarantees that this first
    // entry exists.
    for (size_t i = 1; argv[i]; i++)
        dargv.push_back(argv[i]);
    dargv.push_back(nullptr);
    // The status is that of the debugger process. The script is removed only after it has ended,
    // since the debugger reads it.
    int status = osd_spawn(debugger_path(), dargv.data());
    remove(script);
    free(script);
    return status;
}

} // namespace

// --- parsing ----------------------------------------------------------------

void db_parse_options(const char *option)
{
    // Only the first call counts, even if it held no valid item.
    if (st.parsed) {
        db_warning("Ignoring extra --qvdebug options");
        return;
    }
    st.parsed = true;
    const char *text = option ? strchr(option, '=') : nullptr;
    // Takes what follows the first '='; text without one is read as the item list itself.
    text = text ? text + 1 : (option ? option : "");
    for (const char *p = text; *p;) {
        size_t n = strcspn(p, ",");
        std::string item(p, n);
        p += n + (p[n] ? 1 : 0);
        if (item.empty())
            continue;
        const qvdebug_option_t *opt = match_item(item.c_str());
        if (!opt) {
            db_warning("unknown option \"%s\"", item.c_str());
            continue;
        }
        st.flags |= opt->dbo_flags;
        if (opt->dbo_handler) {
            size_t colon = item.find(':');
            // The handler gets everything after the first colon, further colons included, or null
            // when there is none.
            opt->dbo_handler(colon == std::string::npos ? nullptr : item.c_str() + colon + 1);
        }
    }
    // Done after all items, so that num can shape the default name and an out item prevents a
    // default file.
    if (st.flags && !st.out) {
        char *path = default_trace_name();
        open_trace(path, false);
        free(path);
    }
    if (st.flags & QVDEBUG_ADT) {
        vec_setTracking(true);
        hash_setTracking(true);
    }
}

const char *db_make_option(qvdebug_caller_t caller, const char *callee)
{
    DB_ASSERT(caller == DBC_QV8CC || caller == DBC_QV8 || caller == DBC_DRIVER);
    // Repeats the assertion's test because db_assert does nothing at the ignore level and the
    // function would otherwise go on.
    if (caller != DBC_QV8CC && caller != DBC_QV8 && caller != DBC_DRIVER)
        return nullptr;
    std::string text;
    for (const qvdebug_option_t &opt : options_table) {
        char *item = opt.dbo_optGenerator ? opt.dbo_optGenerator(&opt, caller, callee) : nullptr;
        if (!item)
            continue;
        // The first item is preceded by the option name, later ones by a comma. With tracing on,
        // the text starts "--qvdebug=default,on", as both names carry the same flag.
        text += (text.empty() ? "--qvdebug=" : ",");
        text += item;
        free(item);
    }
    return text.empty() ? nullptr : strcache_dup(text.c_str());
}

qvdebug_flags_t db_get_flags()
{
    return st.flags;
}

// At this starting level db_assert reports nothing; the assert item changes it.
qvdebug_assert_level_t db_assertLevel = DBA_IGNORE;

// --- trace output -------------------------------------------------------------

void tracef(const char *src, int line, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    trace_pieces(src, line, format, ap, "tracef");
    va_end(ap);
}

void trace(const char *src, int line, const char *text)
{
    if (!st.out)
        return;
    // The text is not a format: all its lines are written as they are, percent signs included.
    std::vector<std::string> pieces = split_lines(text ? text : "");
    if (pieces.empty())
        db_warning("trace (at %s:%d) contains no lines", src ? src : "", line);
    for (const std::string &piece : pieces)
        write_line(src, line, piece.c_str());
}

namespace {

// head, the formatted arguments (when there is a format), tail.
void write_call_line(const char *src, int line, const std::string &head, const char *tail, const char *format,
                     va_list args)
{
    std::string text = head;
    // args is read only when there is a format, so callers may pass a null format with no
    // arguments.
    if (format) {
        char *formatted = alloc_vprintf(format, args);
        text += formatted;
        free(formatted);
    }
    text += tail;
    write_line(src, line, text.c_str());
}

} // namespace

void db_enter(const char *src, int line, const char *func, const char *format, ...)
{
    if (st.out) {
        va_list ap;
        va_start(ap, format);
        write_call_line(src, line, std::string("ENTER ") + (func ? func : "") + "(", ")", format, ap);
        va_end(ap);
    }
    // Indents after writing, while db_exit unindents before it, so the ENTER and EXIT lines of a
    // call align. Both adjust the level even without a trace, which keeps it balanced if one is
    // opened later.
    db_indent();
}

void db_exit(const char *src, int line, const char *func, const char *format, ...)
{
    db_unindent();
    if (!st.out)
        return;
    va_list ap;
    va_start(ap, format);
    // The arrow appears only when a result is formatted, as in "EXIT f() -> 3"; otherwise the line
    // ends at "()".
    write_call_line(src, line, std::string("EXIT ") + (func ? func : "") + "()" + (format ? " -> " : ""), "",
                    format, ap);
    va_end(ap);
}

void db_hexdump(const char *name, const void *addr, size_t size, unsigned width, bool ascii, const char *src,
                int line)
{
    if (!st.out)
        return;
    if (!width)
        width = 16;
    const auto *bytes = static_cast<const unsigned char *>(addr);
    char buf[64];
    snprintf(buf, sizeof buf, " (%p)", addr);
    std::string head = std::string("Hexdump: ") + (name ? name : "") + buf;
    if (size == 0) {
        write_line(src, line, (head + " zero bytes").c_str());
        return;
    }
    // Needs start < size, as size - start is unsigned. The last row may be short: 20 bytes at
    // width 16 give rows of 16 and 4.
    auto row = [&](size_t start) {
        std::string text;
        size_t n = size - start < width ? size - start : width;
        for (size_t i = 0; i < n; i++) {
            snprintf(buf, sizeof buf, " %02X", bytes[start + i]);
            text += buf;
        }
        if (ascii) {
            // A byte takes 3 characters, so a 4-byte row at width 16 gets 36 spaces and its
            // character column lines up with the rows above.
            text.append(3 * (width - n), ' ');
            text += " |";
            for (size_t i = 0; i < n; i++) {
                unsigned char c = bytes[start + i];
                text += ' ';
                // Bytes outside printable ASCII show as dots, whatever the locale.
                text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
            }
        }
        return text;
    };
    // Data that fits one row shares the heading's line; longer data gets a heading and rows that
    // each start with their address.
    if (size <= width) {
        write_line(src, line, (head + " |" + row(0)).c_str());
        return;
    }
    write_line(src, line, head.c_str());
    for (size_t start = 0; start < size; start += width) {
        char where[32];
        snprintf(where, sizeof where, "%p |", static_cast<const void *>(bytes + start));
        write_line(src, line, (where + row(start)).c_str());
    }
}

void db_vprintf(const char *format, va_list args)
{
    if (!st.out)
        return;
    // Written without position column or indent, unlike tracef; a newline is added.
    vfprintf(st.out, format, args);
    fputc('\n', st.out);
    fflush(st.out);
}

void db_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    db_vprintf(format, ap);
    va_end(ap);
}

void db_puts(const char *text)
{
    // Passing the text as an argument keeps its percent signs from being read as a format.
    db_printf("%s", text);
}

namespace {

// get fetches argument i from either a vector or an argv array, so both callers share one layout.
// The APP heading is written once, before the first list.
void print_args(uint32_t n, const char *(*get)(const void *, uint32_t), const void *from)
{
    if (!st.out)
        return;
    if (!st.args_printed) {
        char *upper = osd_strupr(alloc_strdup(tool_name()));
        fprintf(st.out, "\nAPP: %s\n", upper);
        free(upper);
        st.args_printed = true;
    }
    fputs("ARGS:", st.out);
    if (!n)
        fputs(" None", st.out);
    for (uint32_t i = 0; i < n; i++) {
        const char *arg = get(from, i);
        fprintf(st.out, " %s", arg ? arg : "");
    }
    fputc('\n', st.out);
    fflush(st.out);
}

} // namespace

void db_print_args(const vec_t *args)
{
    print_args(
        args ? vec_size(args) : 0,
        [](const void *v, uint32_t i) {
            return static_cast<const char *>(vec_elementAt(static_cast<const vec_t *>(v), i));
        },
        args);
}

void db_print_argv(int argc, const char *const *argv)
{
    print_args(
        argc > 0 && argv ? static_cast<uint32_t>(argc) : 0,
        [](const void *v, uint32_t i) { return static_cast<const char *const *>(v)[i]; }, argv);
}

void db_alert_echo(const char *line)
{
    if (!st.out || !line)
        return;
    std::string text(line);
    // Trailing newlines are removed because both branches below supply their own.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // A non-zero line means the echo happens inside db_alert, which recorded the source position.
    if (st.loc_line) {
        write_line(st.loc_file, st.loc_line, text.c_str());
    } else {
        write_raw(("ALERT> " + text + "\n").c_str());
    }
}

int db_alert(int (*alert_func)(unsigned, va_list), const char *src, int line, unsigned number, ...)
{
    // Held in st only while alert_func runs, so that an echo made during the call can show the
    // position. It is cleared afterwards so that later alerts do not inherit it.
    st.loc_file = src;
    st.loc_line = line;
    va_list ap;
    va_start(ap, number);
    int result = alert_func(number, ap);
    va_end(ap);
    st.loc_file = nullptr;
    st.loc_line = 0;
    return result;
}

void db_warning(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *body = alloc_vprintf(format, ap);
    va_end(ap);
    char *text = alloc_concat("QVDEBUG (warning): ", body);
    // The trace gets a copy only once the trace flag is set, so warnings given earlier in parsing
    // go only to alert_print_raw.
    if (st.flags & QVDEBUG_TRACE)
        write_line(__FILE__, __LINE__, text);
    alert_print_raw("%s", text);
    free(text);
    free(body);
}

// --- indentation ----------------------------------------------------------------

void db_set_indent_level(unsigned n)
{
    st.level_indent = n;
}

void db_indent()
{
    // Stops at the maximum, since wrapping to 0 would lose the nesting.
    if (st.level_indent == UINT_MAX)
        db_warning("max debug-out indent level reached");
    else
        st.level_indent++;
}

void db_unindent()
{
    // An unmatched exit stays at 0; an unsigned decrement would wrap to a huge indent.
    if (st.level_indent == 0)
        db_warning("min debug-out indent level reached");
    else
        st.level_indent--;
}

unsigned db_get_indent_level()
{
    return st.level_indent;
}

void db_set_indent_step(unsigned n)
{
    st.step = n;
}

unsigned db_get_indent_step()
{
    return st.step;
}

unsigned db_get_indent()
{
    // Multiplied in the wider type, so the product cannot wrap before it is limited.
    unsigned long long indent = static_cast<unsigned long long>(st.level_indent) * st.step;
    // A line cannot be indented further than printf can pad.
    return indent > INT_MAX ? INT_MAX : static_cast<unsigned>(indent);
}

unsigned db_get_trace_width()
{
    return st.width;
}

void db_set_trace_width(unsigned n)
{
    DB_ASSERT(n != 0);
    if (n == 0)
        return;
    // A small width is accepted after the warning. It is a minimum, so a longer position is not
    // cut but pushes the text to the right.
    if (n < 4)
        db_warning("desired trace width (%u) is < default (%u)", n, DEFAULT_WIDTH);
    st.width = n;
}

// --- consistency checks --------------------------------------------------------

void db_assert(const char *expression, const char *file, int line)
{
    // The alert number follows the level: "fatal" stores 1 and gives 1503, "error" 1502, "warning"
    // 1501. At the ignore level nothing happens, so callers must handle the bad value themselves.
    if (db_assertLevel >= DBA_FATAL && db_assertLevel <= DBA_WARNING)
        alert_noline(1504 - db_assertLevel, expression, file, line);
}

// --- package zip -------------------------------------------------------------

void db_zip_add(const char *file, const char *comment)
{
    // Without a package, or for a missing file, a directory or the package itself, the call does
    // nothing and gives no message.
    if (!st.zip || !file || !osd_exists(file) || osd_isdir(file) || same_file(file, st.zip))
        return;
    std::string name = archive_name(file);
    int err = 0;
    zip_t *za = nullptr;
    if (osd_exists(st.zip)) {
        za = zip_open(st.zip, 0, &err);
        if (!za) {
            db_warning("Unable to open package zip file (%s) for reading to append \"%s\"", st.zip, file);
            return;
        }
    } else {
        za = zip_open(st.zip, ZIP_CREATE | ZIP_EXCL, &err);
        if (!za) {
            db_warning("Unable to init package zip file (%s) to add \"%s\"", st.zip, file);
            return;
        }
    }
    // Covers the file from offset 0 to its end. libzip reads the data when the archive is closed,
    // so the file must exist until then.
    zip_source_t *src = zip_source_file(za, file, 0, -1);
    // An entry of the same name is replaced, so adding a file twice keeps one entry.
    zip_int64_t index = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
    if (index < 0) {
        // A successful add hands the source to the archive, so it is freed here only when the add
        // failed.
        if (src)
            zip_source_free(src);
        db_warning("Unable to add archive \"%s\" (from \"%s\") to package zip (%s)", name.c_str(), file, st.zip);
        zip_discard(za);
        return;
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    // The comment length is a 16-bit field, so longer text is cut at 65535 bytes.
    if (comment)
        zip_file_set_comment(za, static_cast<zip_uint64_t>(index), comment,
                             static_cast<zip_uint16_t>(strnlen(comment, 0xFFFF)), 0);
    // The archive is written here. A failed close leaves the handle open, so it is discarded to
    // release it.
    if (zip_close(za) != 0) {
        db_warning("Unable to finalize package zip (%s) after adding \"%s\"", st.zip, file);
        zip_discard(za);
    }
}

void db_zip_add_file(const char *file)
{
    db_zip_add(file, nullptr);
}

// --- names and the end of the run -------------------------------------------------

void db_set_app(const char *name)
{
    free(st.app);
    st.app = name ? alloc_strdup(name) : nullptr;
}

void db_set_tool(const char *name)
{
    free(st.tool);
    st.tool = name ? alloc_strdup(name) : nullptr;
}

// Returns the stored pointer, valid until the trace is closed or replaced; null when none was
// opened by path.
const char *db_get_out_path()
{
    return st.out_path;
}

void db_at_exit()
{
    // Makes repeated calls harmless: the lists are dumped and the trace packaged once.
    if (st.exited)
        return;
    st.exited = true;
    // The lists first, so that the packaged trace holds them too.
    if (st.flags & QVDEBUG_ADT) {
        hash_dumpMasterList();
        vec_dumpMasterList();
    }
    // The package reads the file by name, so buffered output must reach it first.
    if (st.out)
        fflush(st.out);
    // The trace is packaged when this tool is the application itself or when an out item named the
    // file. A tool that opened a default-named trace under another application leaves it out.
    if (st.out_path && (strcmp(app_name(), tool_name()) == 0 || st.out_given))
        db_zip_add(st.out_path, nullptr);
}

// --- running programs ------------------------------------------------------

int db_spawn(const char *app, vec_t *options, int force)
{
    std::vector<const char *> argv;
    for (uint32_t i = 0; options && i < vec_size(options); i++)
        argv.push_back(static_cast<const char *>(vec_elementAt(options, i)));
    // The options vector supplies argv[0] as its first entry; with no options the program name
    // fills that place.
    if (argv.empty())
        argv.push_back(app);
    argv.push_back(nullptr);
    if (force || wants_debugger(app)) {
        if (debugger_available())
            return spawn_debugged(app, argv.data());
        // A missing debugger only causes a warning, and the program is then started normally.
        db_warning("Debugger \"%s\" is not available", debugger_path());
    }
    return osd_spawn(app, argv.data());
}

// --- test hooks ------------------------------------------------------------

void db_set_trace_stream(FILE *f)
{
    // f stays the caller's to close. No path is recorded, so db_at_exit does not package it; a
    // null f turns tracing off.
    close_trace();
    st.out = f;
}

void db_set_debugger(const char *path)
{
    free(st.debugger);
    st.debugger = path ? alloc_strdup(path) : nullptr;
    // Forgets the earlier test, which was for another path.
    st.debugger_checked = -1;
}

void db_reset()
{
    close_trace();
    free(st.zip);
    if (st.debug_table) {
        // The names are the table's heap keys, so they are listed and freed here; hash_free is
        // left to release the table.
        vec_t *names = hash_keys(st.debug_table);
        for (uint32_t i = 0; i < vec_size(names); i++)
            free(vec_elementAt(names, i));
        vec_free(names);
        hash_free(st.debug_table);
    }
    tally_free(st.child_counts);
    free(st.tool);
    free(st.app);
    free(st.debugger);
    // Comes after the frees above, as the assignment overwrites the only pointers to those blocks.
    st = db_state_t();
    db_assertLevel = DBA_IGNORE;
    gInDebugger = 0;
}
