// The printer: lays a message out as one line, in the fixed layout or in one
// of the three templates, and writes it to standard error or the output
// callback.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "alert_internal.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

constexpr size_t LINE_SIZE = 8192; // at most 8191 characters before the newline
// Includes the terminating null, so a message body is cut after 511 characters.
constexpr size_t BODY_SIZE = 512;
const char NO_LINE_FILE[] = "Non line specific message";

// The values index DEFAULT_TEMPLATES, TEMPLATE_VARIABLES and printer_t::templates, so all of them
// must keep this order.
enum template_t { T_ERROR, T_WARNING, T_MESSAGE };
const char *const DEFAULT_TEMPLATES[] = {"%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s"};
const char *const TEMPLATE_VARIABLES[] = {"OVC_ERR_FORMAT", "OVC_WARN_FORMAT", "OVC_MSG_FORMAT"};

// A message passes through these buffers in turn: text holds the format after "%m" is replaced,
// body the formatted message, and line the finished output.
struct printer_t {
    char line[LINE_SIZE];
    // Characters in line without the terminating null; the append functions write from here.
    size_t length;
    char body[BODY_SIZE];
    char text[BODY_SIZE];
    unsigned use_formats;
    // Until templates are set, the bare message text is printed.
    const char *templates[3] = {"%s", "%s", "%s"};
    // Nonzero while alert_continue() has an unfinished line.
    int continuing;
    alert_output_fn output;
    alert_show_line_fn show_line;
};
printer_t pr;

void append(const char *s, size_t n)
{
    // One byte is kept for the terminating null; text that does not fit is cut.
    size_t room = LINE_SIZE - 1 - pr.length;
    if (n > room)
        n = room;
    memcpy(pr.line + pr.length, s, n);
    pr.length += n;
    pr.line[pr.length] = '\0';
}

void append(const char *s)
{
    append(s, strlen(s));
}

void vappendf(const char *format, va_list args)
{
    size_t room = LINE_SIZE - pr.length;
    int n = vsnprintf(pr.line + pr.length, room, format, args);
    // vsnprintf returns the length the full text would have had. With 10 bytes of room and a
    // result of 25, only 9 characters were stored, so length grows by 9.
    if (n > 0)
        pr.length += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
    // Ends the line again at the old length if formatting failed.
    pr.line[pr.length] = '\0';
}

void appendf(const char *format, ...) ALERT_PRINTF(1, 2);
void appendf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vappendf(format, ap);
    va_end(ap);
}

// Kinds arrive as ALERT_ constants or as letters in either case. Anything not listed counts as a
// warning.
template_t class_of(unsigned kind)
{
    switch (kind) {
    case ALERT_FATAL:
    case ALERT_ERROR:
    case 'E':
    case 'e':
    case 'F':
    case 'f':
        return T_ERROR;
    case ALERT_MESSAGE:
    case 'M':
    case 'm':
        return T_MESSAGE;
    default:
        return T_WARNING;
    }
}

// The text with each "%m" replaced by the system error text, which is
// escaped so that the formatting that follows prints it as it is.
void replace_errno_text(const char *text)
{
    const char *error = alert_where.saved_errno ? strerror(alert_where.saved_errno) : "";
    size_t n = 0;
    // The strict comparison leaves a byte for the terminating null.
    auto room = [&n](size_t k) { return n + k < BODY_SIZE; };
    for (const char *p = text; *p; p++) {
        if (*p != '%') {
            if (!room(1))
                break;
            pr.text[n++] = *p;
        } else if (p[1] == 'm') {
            for (const char *e = error; *e; e++) {
                // A percent sign in the error text takes two places, because the result is used as
                // a format: "50%" is stored as "50%%" and printed as "50%".
                size_t k = *e == '%' ? 2 : 1;
                if (!room(k))
                    break;
                pr.text[n++] = *e;
                if (k == 2)
                    pr.text[n++] = '%';
            }
            p++;
        } else {
            // Other pairs are copied whole, so in "%%m" the second percent sign is not taken for
            // the start of "%m". A pair that does not fit is dropped rather than split, and so is
            // a lone percent sign at the end.
            if (!p[1] || !room(2))
                break;
            pr.text[n++] = *p++;
            pr.text[n++] = *p;
        }
    }
    pr.text[n] = '\0';
}

bool has_file()
{
    return alert_where.loc.file && *alert_where.loc.file;
}

// The length of a separator (":" or ": ") at p, 0 when there is none.
size_t separator_at(const char *p)
{
    return *p != ':' ? 0 : p[1] == ' ' ? 2 : 1;
}

// The text of a location placeholder, empty when that part of the location
// is unknown.
std::string location_field(char c)
{
    const alert_where_t &w = alert_where;
    const alert_location_t &loc = w.loc;
    if (w.noloc)
        return "";
    switch (c) {
    case 'c':
        // The location holds pointers to the caller's variables, so both the pointers and what
        // they point to are checked. The column is the distance from the start of the line.
        if (loc.pos && loc.line_start && loc.line && has_file() && *loc.pos && *loc.line_start)
            return std::to_string(static_cast<unsigned>(*loc.pos - *loc.line_start));
        return "";
    case 'f':
        return w.noline ? NO_LINE_FILE : has_file() ? loc.file : "";
    default:
        return !w.noline && loc.line && has_file() ? std::to_string(static_cast<unsigned>(*loc.line)) : "";
    }
}

// An unknown part of the location is left out with one separator, so that
// "%f:%l:%c: error" never reads "a.c:3::" or ":::": of the separators on
// either side the one with the blank stays, and without a field before it
// the one after it goes.
void expand_template(const char *tpl, unsigned number)
{
    const alert_where_t &w = alert_where;
    size_t field_end = 0; // where the text after the last field written starts
    bool any_field = false;
    // Marks where each written field ends, so a later empty field can tell whether a mere
    // separator stands between them.
    auto field = [&](const std::string &text) {
        append(text.c_str(), text.size());
        field_end = pr.length;
        any_field = true;
    };
    for (const char *p = tpl; *p; p++) {
        if (*p != '%') {
            append(p, 1);
            continue;
        }
        // Steps onto the placeholder letter; a percent sign at the very end of the template is
        // ignored.
        char c = *++p;
        if (!c)
            break;
        switch (c) {
        case 'a':
            field(osd_tool_name());
            break;
        case 'c':
        case 'f':
        case 'l': {
            const std::string text = location_field(c);
            if (!text.empty()) {
                field(text);
                break;
            }
            const size_t after = separator_at(p + 1);
            size_t before = 0;
            // Counts as a separator only if it is everything written since the last field; other
            // text in between is kept.
            if (any_field && pr.length > field_end &&
                separator_at(pr.line + field_end) == pr.length - field_end)
                before = pr.length - field_end;
            // For "%f:%l:%c: error" without a column, "a.c:3:" has been written. The separator
            // before is 1 long and the one after is 2, so the first is removed and the line reads
            // "a.c:3: error". With equal lengths the one after is skipped.
            if (before && (!after || before < after)) {
                pr.length -= before;
                pr.line[pr.length] = '\0';
            } else {
                p += after;
            }
            break;
        }
        case 'm':
            field(strerror(w.saved_errno));
            break;
        case 'n':
            field(std::to_string(number));
            break;
        case 's':
            field(pr.body);
            break;
        default:
            // Prints the character without its percent sign, so "%%" gives "%".
            append(p, 1);
            break;
        }
    }
}

// The end of the line that starts at s.
const char *line_end(const char *s)
{
    while (*s && *s != '\n')
        s++;
    return s;
}

// The preprocessor shows an error or warning under its source line, with a
// caret at the position, when the position lies in the current line.
bool show_under_line(template_t cls)
{
    const alert_where_t &w = alert_where;
    const alert_location_t &loc = w.loc;
    if (!pr.show_line || cls == T_MESSAGE || w.noline || w.noloc || !loc.pos || !loc.line_start)
        return false;
    const char *start = *loc.line_start;
    const char *pos = *loc.pos;
    // The position must lie after the start of the line and no further than its end; otherwise the
    // caller prints the ordinary location.
    if (!start || !pos || pos <= start || pos > line_end(start))
        return false;
    pr.show_line(start, loc.file);
    unsigned v = 0;
    // Finds the screen column of the character just before pos, with tab stops every 8. For a tab
    // followed by "ab" and pos at start + 3, v goes 8, then 9.
    for (const char *p = start; p < pos - 1; p++)
        v = *p == '\t' ? (v / 8 + 1) * 8 : v + 1;
    if (pos <= start + 1)
        appendf("\t%*c %s", 1, '^', pr.body);
    else if (strlen(pr.body) + 1 >= v)
        appendf("\t%*c %s", static_cast<int>(v + 1), '^', pr.body);
    else
        appendf("\t%*s ^", static_cast<int>(v - 1), pr.body);
    return true;
}

// Gives lines such as "a.c: 3: (111) text (warning)". The number is already part of the body, and
// errors carry no suffix.
void fixed_layout(template_t cls)
{
    const alert_where_t &w = alert_where;
    if (!show_under_line(cls)) {
        if (w.loc.file && !w.noloc) {
            append(w.noline ? NO_LINE_FILE : w.loc.file);
            append(": ");
        }
        if (w.loc.line && !w.noline && !w.noloc)
            appendf("%u: ", static_cast<unsigned>(*w.loc.line));
        append(pr.body);
    }
    if (cls == T_WARNING)
        append(" (warning)");
}

// With given_first the order is argument, environment, default; otherwise the environment
// overrides the argument. Chosen strings are cached, so the caller's buffer may change afterwards.
const char *template_from(int which, const char *given, bool given_first)
{
    const char *env = getenv(TEMPLATE_VARIABLES[which]);
    if (given_first && given)
        return strcache_dup(given);
    if (env)
        return strcache_dup(env);
    if (given)
        return strcache_dup(given);
    return DEFAULT_TEMPLATES[which];
}

void set_templates(const char *err, const char *warn, const char *msg, bool given_first)
{
    alert_init();
    const char *given[] = {err, warn, msg};
    for (int i = 0; i < 3; i++)
        pr.templates[i] = template_from(i, given[i], given_first);
}

} // namespace

void alert_line_clear()
{
    pr.length = 0;
    pr.line[0] = '\0';
}

void alert_formats_from_env()
{
    for (int i = 0; i < 3; i++)
        pr.templates[i] = template_from(i, nullptr, false);
}

void alert_printer_reset()
{
    // Also drops the output and source line callbacks and any unfinished continuation line.
    pr = printer_t();
}

void set_use_formats(unsigned flag)
{
    pr.use_formats = flag;
}

// The user's environment variables win over these templates, unlike in set_alert_formats().
void set_default_formats(const char *err, const char *warn, const char *msg)
{
    set_templates(err, warn, msg, false);
}

void set_alert_formats(const char *err, const char *warn, const char *msg)
{
    set_templates(err, warn, msg, true);
}

const char *get_err_format()
{
    return strcache_dup(pr.templates[T_ERROR]);
}

const char *get_warn_format()
{
    return strcache_dup(pr.templates[T_WARNING]);
}

const char *get_msg_format()
{
    return strcache_dup(pr.templates[T_MESSAGE]);
}

void set_alert_output(alert_output_fn fn)
{
    pr.output = fn;
}

alert_output_fn get_alert_output()
{
    return pr.output;
}

void set_alert_show_line(alert_show_line_fn fn)
{
    pr.show_line = fn;
}

// Adds to the current line without clearing it, so the caller must call alert_line_clear() first;
// text written in between by alert_line_printf() stays in front.
void alert_print(unsigned number, unsigned kind, const char *text, va_list args)
{
    template_t cls = class_of(kind);
    size_t prefix = 0;
    // Templates place the number themselves with "%n", so it goes into the body for the fixed
    // layout alone, and not for plain messages.
    if (!pr.use_formats && cls != T_MESSAGE)
        prefix = static_cast<size_t>(snprintf(pr.body, BODY_SIZE, "(%u) ", number));
    replace_errno_text(text ? text : "");
    // Uses pr.text as the format, so replace_errno_text() must run first. For number 111 the
    // prefix "(111) " takes 6 bytes and leaves 506.
    vsnprintf(pr.body + prefix, BODY_SIZE - prefix, pr.text, args);
    if (pr.use_formats)
        expand_template(pr.templates[cls], number);
    else
        fixed_layout(cls);
    alert_flush();
}

// Returns the callback's result, or 0 after writing to standard error. The line is not emptied, so
// the next one must start with alert_line_clear().
int alert_flush()
{
    // A full line of 8191 characters gives up its last one, so that the newline and the
    // terminating null still fit.
    if (pr.length == LINE_SIZE - 1)
        pr.length--;
    pr.line[pr.length++] = '\n';
    pr.line[pr.length] = '\0';
    if (db_get_flags() & QVDEBUG_ALERTS)
        db_alert_echo(pr.line);
    if (pr.output)
        return pr.output(pr.line);
    fputs(pr.line, stderr);
    fflush(stderr);
    return 0;
}

void alert_line_printf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vappendf(format, ap);
    va_end(ap);
}

void alert_vprint_raw(const char *format, va_list args)
{
    // Saved first, because the calls that follow may change errno.
    alert_where.saved_errno = errno;
    alert_line_clear();
    vappendf(format, args);
    alert_flush();
}

void alert_print_raw(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    alert_vprint_raw(format, ap);
    va_end(ap);
}

// Builds one tab-indented line over several calls. A call with flush 0 and "a", then one with
// flush 1 and "b", prints a tab and "ab". Any flush value other than 1 leaves the line open.
void alert_continue(int flush, const char *format, ...)
{
    if (!pr.continuing) {
        alert_line_clear();
        append("\t");
    }
    va_list ap;
    va_start(ap, format);
    vappendf(format, ap);
    va_end(ap);
    pr.continuing = 1;
    if (flush == 1) {
        alert_flush();
        pr.continuing = 0;
    }
}
