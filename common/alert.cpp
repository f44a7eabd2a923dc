// The message system: catalogue tables, resolution of a number into kind,
// level and text, the issuing entry points with their counters and the error
// limit, and the current source location.
#include "alert.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert_internal.h"
#include "alloc.h"
#include "hash.h"
#include "osdep.h"
#include "qvdebug.h"
#include "stringcache.h"

alert_where_t alert_where;

namespace {

const char DEFAULT_TEXT[] = "An error, warning or message was generated, but no description is available";
constexpr size_t MAX_LINE = 255;
constexpr uint32_t SEEN_BUCKETS = 199;

// Serves as key and value of the seen table. A stored entry owns its file string, while the key
// built for a lookup only borrows one.
struct alert_seen_t {
    uint32_t number;
    uint32_t line;
    char *file;
};

// The state that alert_reset restores by assigning a fresh module_t. After the first load both
// table pointers name the same vector, so code that frees them must compare them first.
struct module_t {
    vec_t *kind_table; // the first table loaded: decides kinds and levels
    vec_t *text_table; // the latest load: supplies the texts
    const char *msgfile;
    // The number of the last built-in entry read, which is the highest as long as the built-in
    // catalogue is in ascending order.
    unsigned highest;
    unsigned errors;
    unsigned warnings;
    // With 20, twenty errors are accepted and the next one ends the program.
    unsigned maxerrors = 20;
    int warnlevel;
    int warnings_fail;
    alert_hook_fn hook;
    bool initialised;
    bool initialising;
    hash_t *seen;
};
module_t mod;
// Saved locations; named for the consistency check that reports its misuse.
vec_t *set_alert_stack;

// ---- catalogue text ----

// Pieces of at most MAX_LINE characters, as a catalogue is read: a longer
// line is taken in pieces, each counted as a line.
class piece_reader {
public:
    explicit piece_reader(FILE *f) : file_(f) {}
    explicit piece_reader(const char *text) : text_(text) {}

    // Returns false only when no character is left; an empty line is a piece of its own, so line
    // counts stay right. A line of 300 characters comes as pieces of 255 and 45.
    bool next(std::string &piece)
    {
        piece.clear();
        int c = get();
        if (c == EOF)
            return false;
        while (c != EOF && c != '\n') {
            piece += static_cast<char>(c);
            if (piece.size() == MAX_LINE) {
                // Looks one character ahead so that a line of exactly 255 characters takes its
                // newline along and is not followed by an empty piece.
                c = get();
                if (c != '\n' && c != EOF)
                    unget(c);
                break;
            }
            c = get();
        }
        if (!piece.empty() && piece.back() == '\r')
            piece.pop_back();
        return true;
    }

private:
    int get()
    {
        if (file_)
            return fgetc(file_);
        if (!*text_)
            return EOF;
        // The cast keeps a byte of 0xff from being negative and looking like EOF.
        return static_cast<unsigned char>(*text_++);
    }
    // Valid only for a character that get has just returned. EOF does not advance text_, so giving
    // it back would step too far.
    void unget(int c)
    {
        if (file_)
            ungetc(c, file_);
        else
            text_--;
    }

    FILE *file_ = nullptr;
    const char *text_ = nullptr;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// One entry line: number, blanks, kind token, one blank or tab, text.
bool parse_entry(const std::string &line, alert_msg_t &msg)
{
    // For example, "349 2 some text" gives number 349, a warning of level 2 and the text "some
    // text". On failure msg may be partly changed, so the caller must not use it.
    const char *p = line.c_str();
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long number = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + static_cast<unsigned long>(*p++ - '0');
        // Tested after each digit, so a long run of digits is refused before the number can
        // overflow.
        if (number > ALERT_MAX_NUMBER)
            return false;
    }
    while (*p && !is_blank(*p)) // the rest of the number's token
        p++;
    if (!is_blank(*p))
        return false;
    while (is_blank(*p))
        p++;
    const char *kind = p;
    while (*p && !is_blank(*p))
        p++;
    if (p == kind || !*p)
        return false;
    // Just one separator is skipped; further blanks belong to the text.
    const char *text = p + 1;
    if (!*text)
        return false;
    msg.number = static_cast<uint32_t>(number);
    msg.level = 0;
    // The first character of the token decides the kind, and the whole token is converted only for
    // a warning level, so "-9" gives level -9.
    switch (*kind) {
    case 'F':
    case 'f':
        msg.kind = ALERT_FATAL;
        break;
    case 'E':
    case 'e':
        msg.kind = ALERT_ERROR;
        break;
    case 'M':
    case 'm':
        msg.kind = ALERT_MESSAGE;
        break;
    default:
        if (*kind != '-' && !isdigit(static_cast<unsigned char>(*kind)))
            return false;
        msg.kind = ALERT_WARNING;
        msg.level = static_cast<int32_t>(strtol(kind, nullptr, 10));
        break;
    }
    msg.text = strcache_dup(text);
    return true;
}

// The arguments a printf format takes, one letter group per argument, or
// "!" for a format this system never passes ("%n", unknown conversions).
std::string argument_signature(const char *format)
{
    // "%-*s %lu" gives "is,il,": an int for the width, a string, then a long integer. "%d" and
    // "%x" both give "i,", so a replacement text may change between them.
    std::string sig;
    for (const char *p = format; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        // Neither "%%" nor "%m" takes an argument.
        if (*p == '%' || *p == 'm')
            continue;
        while (*p && strchr("-+ #0'", *p))
            p++;
        // Width and precision: digits, or "*" taking an int argument.
        auto field = [&p, &sig] {
            if (*p == '*') {
                sig += 'i';
                p++;
            }
            while (isdigit(static_cast<unsigned char>(*p)))
                p++;
        };
        field();
        if (*p == '.') {
            p++;
            field();
        }
        std::string length;
        while (*p && strchr("hlLqjzt", *p))
            length += *p++;
        // This test has to come before the strchr calls below, because strchr also finds the
        // terminating null and would accept a format that stops after "%".
        if (!*p)
            return "!";
        if (strchr("diouxXc", *p))
            sig += "i" + length + ",";
        else if (strchr("eEfFgGaA", *p))
            sig += "f" + length + ",";
        else if (*p == 's')
            sig += "s" + length + ",";
        else if (*p == 'p')
            sig += "p,";
        else
            return "!";
    }
    return sig;
}

alert_msg_t *new_entry(const alert_msg_t &m)
{
    alert_msg_t *e = static_cast<alert_msg_t *>(alloc_zeroed(sizeof *e));
    *e = m;
    return e;
}

// Frees the entries but not their texts, which belong to the string cache. Slots that
// read_msg_file set to null are harmless to free.
void free_table(vec_t *table)
{
    if (!table)
        return;
    for (uint32_t i = 0; i < vec_size(table); i++)
        free(vec_elementAt(table, i));
    vec_free(table);
}

// Uses a text of its own instead of a catalogue entry, because it can be called while the first
// catalogue is still being read.
void report_malformed(unsigned line, const char *file)
{
    alert_numbered_text(3, "M", "Malformed error information on line %u, in file %s\n", line, file);
}

alert_msg_t *entry_of(const vec_t *table, unsigned n)
{
    return table ? static_cast<alert_msg_t *>(vec_elementAt(table, n)) : nullptr;
}

// ---- message files and warning control ----

const char *default_msgfile()
{
    return msg_filename(LANG_NONE);
}

// The -Werror promotion first, then the number's state.
void apply_warning_control(alert_msg_t &m)
{
    // Because this comes first, a promoted warning is already an error when the state is applied:
    // state 1 no longer suppresses it, state 2 still does, and state 3 turns it back into a
    // warning.
    if (m.kind == ALERT_WARNING && werr_isError(m.number))
        m.kind = ALERT_ERROR;
    switch (alert_get_state(m.number)) {
    case ALERT_STATE_DISABLED:
        if (m.kind == ALERT_MESSAGE || m.kind == ALERT_WARNING)
            m.kind = ALERT_SUPPRESSED;
        break;
    case ALERT_STATE_OFF:
    case ALERT_STATE_OFF_LIST:
        if (m.kind != ALERT_FATAL)
            m.kind = ALERT_SUPPRESSED;
        break;
    case ALERT_STATE_AS_WARNING:
        // At the threshold, so that it is shown.
        if (m.kind == ALERT_ERROR) {
            m.kind = ALERT_WARNING;
            m.level = mod.warnlevel;
        }
        break;
    case ALERT_STATE_AS_ERROR:
        if (m.kind == ALERT_WARNING)
            m.kind = ALERT_ERROR;
        break;
    default:
        break;
    }
}

// The base name of the program's own path; null when unknown.
const char *program_base_name()
{
    static char *path = osd_progpath();
    return path ? osd_basename(path) : nullptr;
}

// ---- issuing ----

void ensure_init()
{
    // The initialising flag breaks the cycle in which alert_init calls read_msg_file, which calls
    // back here.
    if (!mod.initialised && !mod.initialising)
        alert_init();
}

// Only warnings are measured against the level. At threshold 0 a warning of level -1 is hidden and
// one of level 0 is shown.
bool suppressed(const alert_msg_t &m)
{
    return m.kind == ALERT_SUPPRESSED || (m.kind == ALERT_WARNING && m.level < mod.warnlevel);
}

[[noreturn]] void end_program(int status)
{
    cleanup(status);
    exit(status);
}

// Must be called before the error is printed. With the limit at 20, the 21st error is replaced by
// "too many errors (21)" and the program ends with status 1.
void count_error()
{
    if (mod.errors >= mod.maxerrors) {
        // Kind "M" is not counted as an error, so this call does not come back here.
        alert_numbered_text(1, "M", "too many errors (%u)", mod.errors + 1);
        end_program(1);
    }
    mod.errors++;
}

// Every numbered entry point ends here; a fatal message ends the program
// with fatal_status.
int issue(unsigned n, va_list args, int fatal_status = 1)
{
    // Taken before anything else, since loading a catalogue can change errno; the caller gets the
    // same value back on return.
    int saved = errno;
    ensure_init();
    alert_msg_t m = alert_lookup(n);
    if (suppressed(m)) {
        errno = saved;
        return 0;
    }
    alert_where.saved_errno = saved;
    if (mod.hook)
        mod.hook();
    alert_line_clear();
    // Counts by the resolved kind, so a warning promoted to an error counts towards the error
    // limit.
    if (m.kind == ALERT_ERROR)
        count_error();
    else if (m.kind == ALERT_WARNING)
        mod.warnings++;
    alert_print(m.number, m.kind, m.text, args);
    if (m.kind == ALERT_FATAL)
        end_program(fatal_status);
    errno = saved;
    return 1;
}

enum class loc_mode_t { normal, noline, noloc };

// Holds a location mode for the duration of one issue.
class mode_scope {
public:
    // Scopes do not restore an outer mode: the destructor clears both flags, whatever they were
    // before.
    explicit mode_scope(loc_mode_t mode)
    {
        alert_where.noline = mode == loc_mode_t::noline;
        alert_where.noloc = mode == loc_mode_t::noloc;
    }
    ~mode_scope() { alert_where.noline = alert_where.noloc = 0; }
};

uint32_t seen_hash(const void *key)
{
    const alert_seen_t *k = static_cast<const alert_seen_t *>(key);
    return (k->line << 16) ^ k->number ^ hash_strhash(k->file);
}

// Orders by number, then line, then file, with a null file before a named one. It has to agree
// with seen_hash on which keys are equal.
int seen_compare(const void *a, const void *b)
{
    const alert_seen_t *x = static_cast<const alert_seen_t *>(a);
    const alert_seen_t *y = static_cast<const alert_seen_t *>(b);
    if (x->number != y->number)
        return x->number < y->number ? -1 : 1;
    if (x->line != y->line)
        return x->line < y->line ? -1 : 1;
    if (!x->file || !y->file)
        return x->file ? 1 : y->file ? -1 : 0;
    return strcmp(x->file, y->file);
}

int issue_once(unsigned n, va_list args, loc_mode_t mode)
{
    // The hook called here already sees the noloc mode, but noline is set only for the issue
    // itself.
    mode_scope noloc(mode == loc_mode_t::noloc ? mode : loc_mode_t::normal);
    // Runs before the key is built, so a location that the hook sets is the one remembered. A
    // message that is shown runs the hook again in issue.
    if (mod.hook)
        mod.hook();
    if (!mod.seen)
        mod.seen = hash_new(SEEN_BUCKETS, seen_hash, seen_compare);
    const alert_location_t &loc = alert_where.loc;
    // A missing line counts as 0 and a missing file as the empty string, so messages without a
    // location are also issued just once per number.
    alert_seen_t key = {n, loc.line ? *loc.line : 0, const_cast<char *>(loc.file ? loc.file : "")};
    if (hash_haskey(mod.seen, &key))
        return 0;
    // A message suppressed now is not remembered, so it shows once enabled.
    if (!suppressed(alert_lookup(n))) {
        alert_seen_t *copy = static_cast<alert_seen_t *>(alloc_zeroed(sizeof *copy));
        *copy = key;
        // The entry outlives the current location, so it needs its own copy of the name;
        // alert_reset frees it.
        copy->file = alloc_strdup(key.file);
        hash_insert(mod.seen, copy, copy);
    }
    mode_scope scope(mode);
    return issue(n, args);
}

// Works without the tables and without ensure_init, so it can report problems during a catalogue
// load. The kind string alone decides counting, the level and whether the program ends.
int vnumbered(unsigned n, const char *kind, const char *format, va_list args, bool call_hook)
{
    alert_where.saved_errno = errno;
    if (!kind)
        kind = "";
    // Kinds that are not numeric get level 10. A kind of "-3" gives level -3, which is hidden at
    // threshold 0.
    int level = 10;
    if (isdigit(static_cast<unsigned char>(kind[0])) ||
        (kind[0] == '-' && isdigit(static_cast<unsigned char>(kind[1]))))
        level = static_cast<int>(strtol(kind, nullptr, 10));
    char k = kind[0];
    if (k == 'e' || k == 'E')
        count_error();
    if (level < mod.warnlevel)
        return 0;
    if (call_hook && mod.hook)
        mod.hook();
    alert_line_clear();
    alert_print(n, static_cast<unsigned char>(k), format, args);
    if (k == 'f' || k == 'F')
        end_program(1);
    return 1;
}

} // namespace

// ---- tables ----

const char *alert_builtin_name()
{
    static const char *name = strcache_dup(std::to_string(alert_builtin_version).append("_en.msgs").c_str());
    return name;
}

// Reads the file into a table of its own, then walks the built-in catalogue and picks the file's
// entry or the built-in one for each number. File entries whose number is not built in are
// dropped. The module owns the returned table, and a later load may free it, so callers must not
// free or keep it.
vec_t *read_msg_file(const char *name)
{
    if (!name)
        return nullptr;
    // The default catalogue is the first load: it fixes the kinds.
    ensure_init();
    vec_t *file_table = vec_new();
    vec_t *file_lines = vec_new();
    std::string piece;
    alert_msg_t m;
    // The built-in name reads no file: file_table stays empty and the result is the built-in
    // catalogue alone.
    if (strcmp(name, alert_builtin_name()) != 0) {
        FILE *f = fopen(name, "r");
        if (!f) {
            vec_free(file_table);
            vec_free(file_lines);
            return nullptr;
        }
        piece_reader reader(f);
        for (unsigned line = 1; reader.next(piece); line++) {
            if (piece[0] == '#')
                continue;
            if (!parse_entry(piece, m)) {
                report_malformed(line, name);
                continue;
            }
            // A later line with the same number replaces the earlier entry.
            free(vec_elementAt(file_table, m.number));
            vec_setAt(file_table, new_entry(m), m.number);
            // The line number is stored in the pointer itself, so file_lines is released without
            // freeing its elements.
            vec_setAt(file_lines, reinterpret_cast<void *>(static_cast<uintptr_t>(line)), m.number);
        }
        fclose(f);
    }

    vec_t *table = vec_new();
    unsigned highest = 0;
    piece_reader builtin(alert_builtin_catalogue);
    for (unsigned line = 1; builtin.next(piece); line++) {
        if (piece[0] == '#')
            continue;
        if (!parse_entry(piece, m)) {
            report_malformed(line, alert_builtin_name());
            continue;
        }
        highest = m.number;
        alert_msg_t *from_file = entry_of(file_table, m.number);
        // A replacement text must take the arguments the program passes.
        if (from_file && argument_signature(from_file->text) != argument_signature(m.text)) {
            report_malformed(static_cast<unsigned>(reinterpret_cast<uintptr_t>(vec_elementAt(file_lines, m.number))),
                             name);
            from_file = nullptr;
        }
        // The entry now belongs to the new table. Clearing its slot keeps free_table below from
        // freeing it as well.
        if (from_file)
            vec_setAt(file_table, nullptr, m.number);
        free(vec_elementAt(table, m.number));
        vec_setAt(table, from_file ? from_file : new_entry(m), m.number);
    }
    free_table(file_table);
    vec_free(file_lines);

    // The previous texts are freed unless that table also decides the kinds, which must last until
    // alert_reset.
    if (mod.text_table != mod.kind_table)
        free_table(mod.text_table);
    mod.text_table = table;
    if (!mod.kind_table)
        mod.kind_table = table;
    mod.highest = highest;
    mod.msgfile = strcache_dup(name);
    return table;
}

// Returns a copy, so the warning control changes this result and never the tables. A number
// without an entry is issued as an error with the default text.
alert_msg_t alert_lookup(unsigned n)
{
    ensure_init();
    alert_msg_t m = {ALERT_ERROR, n, DEFAULT_TEXT, 0};
    // Something went wrong before a catalogue existed: nothing can go on.
    if (!mod.kind_table && mod.initialising)
        m.kind = ALERT_FATAL;
    if (const alert_msg_t *e = entry_of(mod.kind_table, n)) {
        // Kind and level come from the first catalogue loaded; only the text is taken from the
        // latest one.
        m = *e;
        if (const alert_msg_t *t = entry_of(mod.text_table, n))
            m.text = t->text;
    }
    apply_warning_control(m);
    return m;
}

const vec_t *alert_kind_table()
{
    ensure_init();
    return mod.kind_table;
}

const char *alert_msgfile()
{
    ensure_init();
    return mod.msgfile;
}

// Checks the upper bound only, so a number in a gap of the catalogue passes too.
int alert_valid_number(unsigned n)
{
    ensure_init();
    return n <= mod.highest;
}

// The kind before warning control is applied, or 0 for a number without an entry, which equals no
// alert_kind_t value.
static unsigned catalogued_kind(unsigned n)
{
    ensure_init();
    const alert_msg_t *e = entry_of(mod.kind_table, n);
    if (!e)
        e = entry_of(mod.text_table, n);
    return e ? e->kind : 0;
}

int alert_is_warning(unsigned n)
{
    return catalogued_kind(n) == ALERT_WARNING;
}

int alert_is_message(unsigned n)
{
    return catalogued_kind(n) == ALERT_MESSAGE;
}

// ---- settings ----

void alert_init()
{
    if (mod.initialised || mod.initialising)
        return;
    mod.initialising = true;
    alert_formats_from_env();
    // The fallback opens no file, so it still works when the message file cannot be read.
    if (!read_msg_file(default_msgfile()))
        read_msg_file(alert_builtin_name());
    mod.initialising = false;
    mod.initialised = true;
}

// Returns the old limit so that a caller can put it back. A limit of 0 ends the program at the
// first error.
unsigned set_maxerrors(unsigned n)
{
    unsigned old = mod.maxerrors;
    mod.maxerrors = n;
    return old;
}

int set_warnlevel(int n)
{
    int old = mod.warnlevel;
    mod.warnlevel = n;
    return old;
}

void set_warnings_fail(int flag)
{
    mod.warnings_fail = flag;
}

int alert_has_errors()
{
    return mod.errors > 0 || (mod.warnings_fail && mod.warnings > 0);
}

void set_alert_hook(alert_hook_fn fn)
{
    mod.hook = fn;
}

alert_hook_fn get_alert_hook()
{
    return mod.hook;
}

// Keeps the pointers to the counter and positions, not their values, so those variables must stay
// alive while the location is set. An empty file name counts as none.
void set_alert_location(const char *file, const uint32_t *line_ptr, const char *const *line_start_ptr,
                        const char *const *pos_ptr)
{
    // The code generator sets the same interned name for node after node.
    if (!file || file != alert_where.loc.file)
        alert_where.loc.file = file && *file ? strcache_dup(file) : nullptr;
    alert_where.loc.line = line_ptr;
    alert_where.loc.line_start = line_start_ptr;
    alert_where.loc.pos = pos_ptr;
}

// Saves the pointers, not the line number, so after the matching pop a message shows the counter's
// value at that time.
void push_alert_location()
{
    if (!set_alert_stack)
        set_alert_stack = vec_new();
    alert_location_t *saved = static_cast<alert_location_t *>(alloc_zeroed(sizeof *saved));
    *saved = alert_where.loc;
    vec_add(set_alert_stack, saved);
}

void pop_alert_location()
{
    DB_ASSERT(set_alert_stack != NULL);
    // With nothing saved, the current location stays as it is.
    if (!set_alert_stack || !vec_size(set_alert_stack))
        return;
    alert_location_t *saved = static_cast<alert_location_t *>(vec_pop(set_alert_stack));
    alert_where.loc = *saved;
    free(saved);
}

// ---- issuing ----

// The variadic forms hand their arguments to the va_list forms.
#define FORWARD_ARGS(last, call) \
    va_list ap;                  \
    va_start(ap, last);          \
    auto r = call;               \
    va_end(ap);                  \
    return r

int valert(unsigned n, va_list args)
{
    return issue(n, args);
}

int alert(unsigned n, ...)
{
    FORWARD_ARGS(n, issue(n, ap));
}

int valert_noline(unsigned n, va_list args)
{
    // Holds during the single issue call and is cleared on return.
    mode_scope scope(loc_mode_t::noline);
    return issue(n, args);
}

int alert_noline(unsigned n, ...)
{
    FORWARD_ARGS(n, valert_noline(n, ap));
}

void alert_noloc(unsigned n, ...)
{
    mode_scope scope(loc_mode_t::noloc);
    va_list ap;
    va_start(ap, n);
    issue(n, ap);
    va_end(ap);
}

int valert_once(unsigned n, va_list args)
{
    return issue_once(n, args, loc_mode_t::normal);
}

int alert_once(unsigned n, ...)
{
    FORWARD_ARGS(n, valert_once(n, ap));
}

int valert_once_noline(unsigned n, va_list args)
{
    return issue_once(n, args, loc_mode_t::noline);
}

int alert_once_noline(unsigned n, ...)
{
    FORWARD_ARGS(n, valert_once_noline(n, ap));
}

void alert_once_noloc(unsigned n, ...)
{
    va_list ap;
    va_start(ap, n);
    issue_once(n, ap, loc_mode_t::noloc);
    va_end(ap);
}

// Does not call the hook, unlike alert_text.
int alert_numbered_text(unsigned n, const char *kind, const char *format, ...)
{
    FORWARD_ARGS(format, vnumbered(n, kind, format, ap, false));
}

int alert_text(const char *kind, const char *format, ...)
{
    FORWARD_ARGS(format, vnumbered(0, kind, format, ap, true));
}

// Exists to turn the details into the va_list that issue takes, and passes the exit status on.
static int issue_fatal(int status, ...)
{
    FORWARD_ARGS(status, issue(5, ap, status));
}

// Code 5 in a program named linker gives "linker fatal error 5" and exit status 5. Code 0 exits
// with 1, so an internal error does not look like success.
void alert_fatal(int code)
{
    const char *name = program_base_name();
    if (!name || !*name)
        name = "QV8";
    char *details = alloc_printf("%s%s fatal error %d", "", name, code);
    // Message 5 is fatal: the program ends there, with the code as status.
    issue_fatal(code ? code : 1, details);
    free(details);
    // Ends the program even if issue returned, which keeps the promise never to return.
    exit(code ? code : 1);
}

void alert_exit_checked(int status)
{
    if (fflush(stdout) != 0 && status == 0)
        status = 1;
    db_at_exit();
    exit(status);
}

void alert_reset()
{
    if (mod.text_table != mod.kind_table)
        free_table(mod.text_table);
    free_table(mod.kind_table);
    if (mod.seen) {
        // The keys are listed first, so entries can be freed without walking the table. Key and
        // value are the same object and are freed once.
        vec_t *keys = hash_keys(mod.seen);
        for (uint32_t i = 0; i < vec_size(keys); i++) {
            alert_seen_t *k = static_cast<alert_seen_t *>(vec_elementAt(keys, i));
            free(k->file);
            free(k);
        }
        vec_free(keys);
        hash_free(mod.seen);
    }
    if (set_alert_stack) {
        for (uint32_t i = 0; i < vec_size(set_alert_stack); i++)
            free(vec_elementAt(set_alert_stack, i));
        vec_free(set_alert_stack);
        set_alert_stack = nullptr;
    }
    alert_control_reset();
    // Restores the defaults, such as the limit of 20, and drops the pointers to the tables freed
    // above.
    mod = module_t();
    alert_where = alert_where_t();
    alert_printer_reset();
}
