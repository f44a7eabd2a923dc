/*
 * Keeps a hashed table of macros, fills it from definition lines and replaces calls by pushing
 * text onto the input stack. read_body stores a body in coded form, with parameters as single
 * units and marks for paste and stringize, which copy_body resolves at each call. do_define and
 * expand_macro share the work area as a stack and set work_pos back when they finish. pp_name
 * holds the identifier read last, so it has to be used before another one is scanned. m_inuse
 * blocks a macro inside its own expansion, and openpar lowers it for argument text.
 */
#include "ppmacro.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "alert.h"
#include "alloc.h"
#include "cmode.h"

pp_macro_t *pp_macros[PP_MACRO_BUCKETS];
int32_t pp_depth;
pp_macro_t *pp_outermost;
// Null while no report is wanted, so both hooks are tested before each call.
pp_macro_report_fn pp_report_define;
pp_macro_report_fn pp_report_expand;

// Parameter names of a #define and the arguments of a call. Used as a stack:
// a call met while another call's arguments are collected keeps what lies
// below its start.
static osd_wchar_t work[PP_WORK_SIZE];
// Index of the next free unit. do_define and expand_macro save it as a mark on entry and set it
// back, which releases the names or arguments stored since.
static uint32_t work_pos;

// Calls whose arguments are being collected, and whether an expansion met
// inside them hit the depth limit: the text they were reading is gone, so
// they give up too.
static int collecting;
static bool abandoned;

// Entries taken out of the table while an input still refers to them; they
// stay allocated so that no input is left pointing at freed memory.
static pp_macro_t *retired;
// The body a #define replaces, kept reachable while the new one is read.
static osd_wchar_t *replaced_body;

void work_put(osd_wchar_t c)
{
    if (work_pos >= PP_WORK_SIZE) {
        alert(149);
        return;
    }
    work[work_pos++] = c;
}

// The order of the units does not count: "ab" and "ba" both give 97 + 98 + 2 = 197 and share a
// bucket. Equal hashes therefore prove nothing, and lookups compare the names as well.
uint32_t macro_hash(const osd_wchar_t *name)
{
    uint32_t h = 0, n = 0;
    for (; name[n]; n++)
        h += name[n];
    return h + n;
}


// Issues message n with the macro's name as its first argument.
static void alert_name(unsigned n, const pp_macro_t *m)
{
    alert(n, wstr_text(m->m_name));
}

static pp_macro_t *find_macro(const osd_wchar_t *name, uint32_t hash)
{
    for (pp_macro_t *m = pp_macros[hash % PP_MACRO_BUCKETS]; m; m = m->m_next)
        if (m->m_hash == hash && osd_wcscmp(m->m_name, name) == 0)
            return m;
    return nullptr;
}

// Walks the whole input stack, because a macro can be in use through its expansion (i_macro) or
// through the text of one of its arguments (i_argof).
static bool referenced(const pp_macro_t *m)
{
    for (pp_input_t *in = pp_top; in; in = in->i_below)
        if (in->i_macro == m || in->i_argof == m)
            return true;
    return false;
}

// The entry must be unlinked from its bucket first, since m_next is reused here to chain it into
// retired. pp_outermost is cleared so that the depth message cannot read a freed name.
static void free_macro(pp_macro_t *m)
{
    if (m == pp_outermost)
        pp_outermost = nullptr;
    if (referenced(m)) {
        m->m_next = retired;
        retired = m;
        return;
    }
    free(m->m_body);
    free(m->m_name);
    free(m->m_file);
    free(m);
}

// *defined is filled in whether or not del is set. When a new entry is wanted, name must not be
// the old entry's own m_name, because the old entry may be freed before name is copied.
pp_macro_t *replace_macro_entry(const osd_wchar_t *name, bool del, bool *defined)
{
    uint32_t hash = macro_hash(name);
    pp_macro_t **link = &pp_macros[hash % PP_MACRO_BUCKETS];
    bool found = false;
    for (pp_macro_t **p = link; *p; p = &(*p)->m_next) {
        if ((*p)->m_hash == hash && osd_wcscmp((*p)->m_name, name) == 0) {
            pp_macro_t *old = *p;
            *p = old->m_next;
            free_macro(old);
            found = true;
            break;
        }
    }
    if (defined)
        *defined = found;
    if (del)
        return nullptr;
    // Equal hashes stand in ascending order of name.
    pp_macro_t **p = link;
    // Stops only at an entry with the same hash and a greater name, otherwise at the end of the
    // chain. With "ba" present, "ab" (both 197) goes in front of it, while a name with another
    // hash is appended.
    while (*p && !((*p)->m_hash == hash && osd_wcscmp((*p)->m_name, name) > 0))
        p = &(*p)->m_next;
    // A zeroed entry has m_kind 0, which reads as function-like without parameters, so the caller
    // has to set m_kind as well as the body.
    pp_macro_t *m = static_cast<pp_macro_t *>(alloc_zeroed(sizeof *m));
    m->m_name = osd_wcsdup(name);
    m->m_hash = hash;
    m->m_next = *p;
    *p = m;
    return m;
}

// Null means either undefined or being expanded just now. In both cases the identifier is left in
// pp_name for the caller.
pp_macro_t *lookup_macro(osd_wchar_t c)
{
    scan_id(c);
    pp_macro_t *m = find_macro(pp_name, macro_hash(pp_name));
    if (!m || m->m_inuse <= 0)
        return m;
    // An argument read inside an expansion of this very macro may call it.
    if (pp_top && pp_top->i_argof && pp_top->i_below && pp_top->i_below->i_macro == m)
        return m;
    return nullptr;
}

// ---- #define and #undef ----

static bool is_printable(unsigned c)
{
    return c >= 32 && c < 127;
}

// Taking off one blank is enough, as read_body folds white space to a single blank.
static void body_trim_blank()
{
    if (pp_linepos && pp_linebuf[pp_linepos - 1] == ' ')
        pp_linepos--;
}

// Index of the parameter named by pp_name, or -1.
static int param_index(const uint32_t *starts, int nparams)
{
    // The first match wins, so with f(a, a) each a in the body becomes parameter 0.
    for (int k = 0; k < nparams; k++)
        if (osd_wcscmp(work + starts[k], pp_name) == 0)
            return k;
    return -1;
}

// Reads a body up to the end of the line into the line buffer, c being its
// first unit.
static void read_body(osd_wchar_t c, const pp_macro_t *m, const uint32_t *starts, int nparams)
{
    pp_linepos = 0;
    while (c != '\n' && c != 0) {
        int cl = char_class(c);
        if (c == '#') {
            osd_wchar_t d = get_char();
            if (d == '#') {
                // Blanks on both sides of ## vanish: this call drops the one already stored and
                // skip_ws passes those that follow, so "a ## b" is stored as a, PP_PASTE, b.
                body_trim_blank();
                line_put(PP_PASTE);
                c = skip_ws();
                cl = char_class(c);
                // Digits are copied here and closed by a second marker, so "a ## 12" is stored as
                // a, PP_PASTE, 1, 2, PP_PASTE. The closing marker lets text after the digits join
                // too, and paste_tokens accepts it when nothing follows.
                if (cl == CC_DIGIT) {
                    while (char_class(c) == CC_DIGIT) {
                        line_put(c);
                        c = get_char();
                    }
                    line_put(PP_PASTE);
                } else if (cl != CC_LETTER) {
                    if (is_printable(c))
                        alert(137, static_cast<int>(c));
                    else
                        alert(138, static_cast<int>(c));
                }
                continue;
            }
            // Blanks after a single # are dropped, so "# x" and "#x" are stored alike. Whether a
            // parameter follows is left for copy_body to find out.
            c = pp_is_white(d) ? skip_ws() : d;
            line_put(PP_STRINGIZE);
            continue;
        }
        if (cl == CC_DIGIT || c == '.') {
            scan_number(c, line_put);
        } else if (cl == CC_LETTER) {
            scan_id(c);
            int k = param_index(starts, nparams);
            if (k >= 0) {
                // One unit stands for the whole name: for f(a, b) the body "b a" becomes PP_PARAM
                // + 1, a blank, PP_PARAM + 0. The parameter names are not needed after the
                // definition.
                line_put(static_cast<osd_wchar_t>(PP_PARAM + k));
            } else {
                // A macro that names itself in its body gets the mark in front of that name, so
                // that reading the expansion does not start it again.
                if (osd_wcscmp(pp_name, m->m_name) == 0)
                    line_put(PP_NOEXPAND);
                for (const osd_wchar_t *s = pp_name; *s; s++)
                    line_put(*s);
            }
        } else if (cl == CC_QUOTE) {
            osd_wchar_t quote = c;
            line_put(c);
            pp_string = 1;
            for (;;) {
                osd_wchar_t d = get_char();
                // A backslash and the unit after it are copied as a pair, otherwise the escaped
                // quote in "a\"b" would end the literal early.
                if (d == '\\') {
                    line_put(d);
                    d = get_char();
                    if (d == 0) {
                        alert(113);
                        c = 0;
                        break;
                    }
                    line_put(d);
                    continue;
                }
                if (d == '\n' || d == 0) {
                    alert(113);
                    c = d;
                    break;
                }
                line_put(d);
                if (d == quote)
                    break;
            }
            pp_string = 0;
            // An unterminated literal has already read the end of the line. Leaving the outer loop
            // with c unchanged lets the code below give a newline back instead of reading into the
            // next line.
            if (c == '\n' || c == 0)
                break;
        } else if (cl == CC_WHITE || c == PP_ENDEXP) {
            if (c != PP_ENDEXP && !(pp_linepos && pp_linebuf[pp_linepos - 1] == ' '))
                line_put(' ');
        } else if (c == '\\') {
            // The unit after a backslash is stored unexamined. If it is a newline it becomes part
            // of the body, and pp_need_marker is raised, as it is where collect_args swallows one.
            line_put(c);
            osd_wchar_t d = get_char();
            if (d == 0) {
                c = 0;
                break;
            }
            line_put(d);
            if (d == '\n')
                pp_need_marker = 1;
        } else {
            line_put(c);
        }
        c = get_char();
    }
    if (c == '\n')
        unget();
    body_trim_blank();
    pp_linebuf[pp_linepos] = 0;
}

// Drops what is left of a line whose unit c was read last.
static void abandon_line(osd_wchar_t c)
{
    // A newline that was just read is given back. Calling drop_line then would lose the following
    // line.
    if (c == '\n')
        unget();
    else if (c)
        drop_line();
}

// A known macro keeps its entry and only gets a new body and kind, so m_file and m_line go on
// naming the first definition, which warning 111 quotes. The old body waits in replaced_body to be
// compared, or to be put back when the parameter list is bad.
void do_define()
{
    osd_wchar_t c = skip_ws();
    if (char_class(c) != CC_LETTER) {
        alert(112);
        abandon_line(c);
        return;
    }
    pp_macro_t *m = lookup_macro(c);
    bool existed = m != nullptr;
    int32_t old_kind = 0;
    // Still set only if an earlier call was left before it reached its end.
    free(replaced_body);
    replaced_body = nullptr;
    if (m) {
        replaced_body = m->m_body;
        old_kind = m->m_kind;
        // Ownership has moved to replaced_body. Two pointers to the same body would get it freed
        // twice.
        m->m_body = nullptr;
    } else {
        m = replace_macro_entry(pp_name, false);
        m->m_line = pp_line;
        pp_input_t *src = pp_file_input();
        m->m_file = src ? bytes_from_wstr_dup(src->i_name) : alloc_strdup("");
    }

    uint32_t mark = work_pos;
    uint32_t starts[PP_MAX_PARAMS];
    int nparams = PP_OBJECT_LIKE;
    c = get_char();
    // Only a parenthesis directly after the name opens a parameter list: "#define f(x)" takes one
    // parameter, while "#define f (x)" is object-like with the body "(x)".
    if (c == '(') {
        nparams = 0;
        bool ok = true;
        for (;;) {
            c = skip_ws();
            if (c == ')')
                break;
            if (char_class(c) != CC_LETTER) {
                ok = false;
                break;
            }
            if (nparams == static_cast<int>(PP_MAX_PARAMS)) {
                alert(148);
                ok = false;
                break;
            }
            scan_id(c);
            starts[nparams++] = work_pos;
            for (const osd_wchar_t *s = pp_name; *s; s++)
                work_put(*s);
            work_put(0);
            c = skip_ws();
            if (c == ')')
                break;
            if (c != ',') {
                ok = false;
                break;
            }
        }
        if (!ok) {
            // Leave the table as it was before this line.
            alert(112);
            if (existed) {
                m->m_body = replaced_body;
                replaced_body = nullptr;
                m->m_kind = old_kind;
            } else {
                // The copy keeps the argument valid while the entry that owns the original name is
                // being freed.
                osd_wchar_t *name = osd_wcsdup(m->m_name);
                replace_macro_entry(name, true);
                free(name);
            }
            work_pos = mark;
            abandon_line(c);
            return;
        }
        c = skip_ws();
    } else if (pp_is_white(c)) {
        c = skip_ws();
    }

    // An object-like macro passes 0 parameters, as starts has not been filled in and nparams is
    // -1.
    read_body(c, m, starts, nparams < 0 ? 0 : nparams);
    m->m_body = osd_wcsdup(pp_linebuf);
    m->m_kind = nparams;
    // Each new definition may give warning 172 once more.
    m->m_stray_hash_told = false;
    work_pos = mark;
    if (pp_report_define)
        pp_report_define(m);
    // Only a changed body is reported. Parameter names do not matter, since "f(a) a" and "f(b) b"
    // are both stored as PP_PARAM + 0. A missing old body, as __LINE__ has, counts as changed.
    if (existed && (!replaced_body || osd_wcscmp(replaced_body, m->m_body) != 0)) {
        alert(111, wstr_text(m->m_name), m->m_file ? m->m_file : "", static_cast<int>(m->m_line));
    }
    free(replaced_body);
    replaced_body = nullptr;
}

// A name that is not defined passes silently, unlike in undefine_option. What follows the name on
// the line is left unread.
void do_undef()
{
    osd_wchar_t c = skip_ws();
    if (char_class(c) != CC_LETTER) {
        alert(114);
        abandon_line(c);
        return;
    }
    scan_id(c);
    replace_macro_entry(pp_name, true);
}

// ---- predefined macros ----

static void define_text(const char *name, int32_t kind, const char *body)
{
    osd_wchar_t *wname = wstr_from_bytes(name);
    pp_macro_t *m = replace_macro_entry(wname, false);
    free(wname);
    m->m_kind = kind;
    m->m_body = body ? wstr_from_bytes(body) : nullptr;
}

void predefine_macros()
{
    static const char months[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t now = time(nullptr);
    // If localtime gives null the zeroed structure is used, so the month index stays 0 and the
    // clock reads 00:00:00.
    struct tm tm = {};
    if (const struct tm *local = localtime(&now))
        tm = *local;
    char date[128], clock[128];
    snprintf(date, sizeof date, "\"%s %2d %04d\"", months[tm.tm_mon % 12], tm.tm_mday, tm.tm_year + 1900);
    snprintf(clock, sizeof clock, "\"%02d:%02d:%02d\"", tm.tm_hour, tm.tm_min, tm.tm_sec);
    define_text("__STDC__", PP_OBJECT_LIKE, "1");
    // These two have no stored body. Their kinds lie below PP_OBJECT_LIKE, which is how
    // expand_macro knows to compute the text at each use.
    define_text("__LINE__", PP_KIND_LINE, nullptr);
    define_text("__FILE__", PP_KIND_FILE, nullptr);
    define_text("__DATE__", PP_OBJECT_LIKE, date);
    define_text("__TIME__", PP_OBJECT_LIKE, clock);
}

// ---- expansion ----

osd_wchar_t expand_if_macro(osd_wchar_t c)
{
    // With a stream on top no expansion is open, so the count for the depth limit starts again.
    if (pp_top && pp_top->i_stream)
        pp_depth = 0;
    // Loops because a replacement can begin with another macro. With A defined as B and B as 3, A
    // pushes "B", B pushes "3", and the digit ends the loop and is returned.
    while (char_class(c) == CC_LETTER) {
        pp_macro_t *m = lookup_macro(c);
        if (!m)
            return c;
        osd_wchar_t next = get_char();
        unget();
        // The left operand of a paste must not be expanded by itself. Its name stays in pp_name,
        // where paste_tokens picks it up.
        if (next == PP_PASTE || !expand_macro(m))
            return c;
        c = get_char();
    }
    return c;
}

static void push_wtext(const osd_wchar_t *text)
{
    if (*text)
        push_text(text);
}

// __LINE__ and __FILE__.
static void expand_dynamic(const pp_macro_t *m)
{
    if (m->m_kind == PP_KIND_LINE) {
        char digits[16];
        snprintf(digits, sizeof digits, "%u", pp_line);
        osd_wchar_t *text = wstr_from_bytes(digits);
        push_text(text);
        free(text);
        return;
    }
    if (m->m_kind != PP_KIND_FILE) {
        alert_name(150, m);
        return;
    }
    pp_input_t *in = pp_file_input();
    // A name in i_linename takes precedence over the input's own name.
    const osd_wchar_t *name = in ? (in->i_linename ? in->i_linename : in->i_name) : nullptr;
    size_t n = name ? osd_wcslen(name) : 0;
    // Room for the worst case, where every unit is a backslash and gets doubled, plus two quotes
    // and the final zero. For a\b (n = 3) that is 9 units, of which 7 are used.
    osd_wchar_t *text = static_cast<osd_wchar_t *>(alloc_array(2 * n + 3, sizeof *text));
    size_t k = 0;
    text[k++] = '"';
    for (size_t i = 0; i < n; i++) {
        if (name[i] == '\\')
            text[k++] = '\\';
        text[k++] = name[i];
    }
    text[k++] = '"';
    text[k] = 0;
    push_text(text);
    free(text);
}

// Gives back what was skipped after a function-like name that is not called.
static void give_back(bool newline, bool blank, osd_wchar_t c)
{
    // Holds at most a newline, a blank, the unit and the final zero. After a newline only the
    // blanks behind it count, so a name followed by " \n  x" gives back "\n x".
    osd_wchar_t text[4];
    int k = 0;
    if (newline)
        text[k++] = '\n';
    if (blank)
        text[k++] = ' ';
    if (c)
        text[k++] = c;
    text[k] = 0;
    push_wtext(text);
}

// Collects the arguments of a call after its '('; gives their number and
// their starts in the work area, or -1 when the call was abandoned.
static int collect_args(const pp_macro_t *m, uint32_t *starts)
{
    // Kept so that message 116 names the line where the call began and not the end of the input.
    uint32_t line0 = pp_line;
    osd_wchar_t c = get_char();
    if (c == ')')
        return 0;
    int nargs = 0;
    for (;;) {
        // Has to come before starts[nargs] is written, because the array has exactly PP_MAX_PARAMS
        // places.
        if (nargs == static_cast<int>(PP_MAX_PARAMS)) {
            alert(151);
            return nargs;
        }
        starts[nargs] = work_pos;
        int nesting = 0;
        // A blank is only remembered, and stored once another unit follows. That drops leading and
        // trailing white space and folds the rest, so "(  a   b )" gives "a b".
        bool started = false, blank = false;
        for (;;) {
            if (c == 0)
                break;
            // The two sides of a paste are one token: no blank between them,
            // also when the argument is stringized later.
            if (c == PP_PASTE) {
                blank = false;
                c = get_char();
                continue;
            }
            if (c == '\n' || char_class(c) == CC_WHITE) {
                if (c == '\n')
                    pp_need_marker = 1;
                blank = started;
                c = get_char();
                continue;
            }
            if (c == PP_ENDEXP) {
                c = get_char();
                continue;
            }
            // Commas and parentheses count only at nesting level 0: f((a,b),c) has the two
            // arguments "(a,b)" and "c".
            if (nesting == 0 && (c == ',' || c == ')'))
                break;
            if (blank)
                work_put(' ');
            blank = false;
            started = true;
            int cl = char_class(c);
            if (c == '(') {
                nesting++;
            } else if (c == ')') {
                nesting--;
            } else if (cl == CC_QUOTE) {
                // Literals are copied whole, so a comma or parenthesis between quotes neither
                // splits nor ends an argument.
                copy_literal(c, work_put);
                c = get_char();
                continue;
            } else if (c == '\\') {
                work_put(c);
                c = get_char();
                if (c == 0)
                    break;
            } else if (cl == CC_LETTER && pp_top && !pp_top->i_stream && !pp_top->i_macro) {
                // Argument or pushed text: macros in it are expanded now.
                c = expand_if_macro(c);
                // An expansion inside this argument hit the depth limit and dropped the pushed
                // text this call was reading, so its closing parenthesis can no longer be found.
                if (abandoned)
                    return -1;
                if (char_class(c) == CC_LETTER) {
                    // The name was not expanded and is still in pp_name. If it is the called macro
                    // itself, the mark keeps it from being expanded when the argument is read
                    // later.
                    if (osd_wcscmp(pp_name, m->m_name) == 0)
                        work_put(PP_NOEXPAND);
                    for (const osd_wchar_t *s = pp_name; *s; s++)
                        work_put(*s);
                    c = get_char();
                }
                continue;
            }
            work_put(c);
            c = get_char();
        }
        work_put(0);
        nargs++;
        if (c == ')')
            return nargs;
        if (c == 0) {
            alert(116, static_cast<int>(line0));
            return nargs;
        }
        c = get_char();
    }
}

// Copies the body into the expansion buffer of in.
static void copy_body(const pp_macro_t *m, pp_input_t *in, osd_wchar_t **args, int nargs)
{
    const osd_wchar_t *body = m->m_body ? m->m_body : u"";
    osd_wchar_t *out = in->i_buf;
    uint32_t n = 0;
    // The last place of the buffer is reserved for the final zero. The input must have been pushed
    // with PP_FILE_BUFSIZE units, as expand_macro does.
    auto put = [&](osd_wchar_t u) {
        if (n >= PP_FILE_BUFSIZE - 1) {
            alert_name(153, m);
            return;
        }
        out[n++] = u;
    };
    // Null stands for a parameter the call gave no argument for. The loops below treat it as
    // empty, so f(1) for a macro with two parameters leaves the second one blank.
    auto arg = [&](osd_wchar_t p) -> const osd_wchar_t * {
        int k = p - PP_PARAM;
        return k < nargs ? args[k] : nullptr;
    };
    for (size_t i = 0; body[i]; i++) {
        osd_wchar_t u = body[i];
        // The argument is copied as collected, without opening it for expansion. Quotes and
        // backslashes get a backslash, so the argument "a\n" with its quotes becomes "\"a\\n\"".
        if (u == PP_STRINGIZE) {
            osd_wchar_t v = body[i + 1];
            if (pp_is_param(v)) {
                i++;
                put('"');
                for (const osd_wchar_t *a = arg(v); a && *a; a++) {
                    if (*a == '"' || *a == '\\')
                        put('\\');
                    put(*a);
                }
                put('"');
                continue;
            }
            // Once per definition, not at every expansion.
            if (!m->m_stray_hash_told) {
                const_cast<pp_macro_t *>(m)->m_stray_hash_told = true;
                alert(172);
            }
            put('#');
            if (v) {
                put(v);
                i++;
            }
            continue;
        }
        if (u == PP_PASTE) {
            // The left operand was stored as a parameter unit one step earlier. It is taken back
            // and replaced by the argument itself, so x ## y with ab and cd gives a, b, PP_PASTE,
            // PP_NOEXPAND, c, d.
            if (n && pp_is_param(out[n - 1])) {
                const osd_wchar_t *a = arg(out[--n]);
                for (; a && *a; a++)
                    put(*a);
            }
            put(PP_PASTE);
            osd_wchar_t v = body[i + 1];
            if (pp_is_param(v)) {
                i++;
                const osd_wchar_t *a = arg(v);
                if (!a || a[0] != PP_NOEXPAND)
                    put(PP_NOEXPAND);
                for (; a && *a; a++)
                    put(*a);
            }
            continue;
        }
        // Parameters outside # and ## stay as units, and openpar opens their arguments when the
        // reader gets there.
        put(u);
    }
    out[n] = 0;
}

// True means that replacement text was pushed and is to be read next. False means that the name
// stays ordinary text, because no parenthesis followed or the call was given up.
bool expand_macro(pp_macro_t *m)
{
    if (pp_report_expand)
        pp_report_expand(m);
    if (pp_depth++ == 0)
        pp_outermost = m;
    if (pp_depth >= PP_MAX_DEPTH) {
        alert(115, wstr_text(m->m_name), pp_outermost ? wstr_text(pp_outermost->m_name) : "");
        bool read = false;
        // Reads away all pushed text until a stream is on top. The read that runs off the last
        // pushed input has already taken a unit from below, which is why unget follows, but only
        // if something was read.
        while (pp_top && !pp_top->i_stream) {
            read = true;
            if (get_char() == 0)
                break;
        }
        if (read)
            unget();
        pp_depth = 0;
        abandoned = collecting > 0;
        return false;
    }
    if (m->m_kind < PP_OBJECT_LIKE) {
        expand_dynamic(m);
        return true;
    }

    uint32_t mark = work_pos;
    uint32_t starts[PP_MAX_PARAMS];
    int nargs = 0;
    if (m->m_kind >= 0) {
        bool newline = false, white_before = false, white_after = false;
        osd_wchar_t c;
        for (;;) {
            c = get_char();
            if (c == '\n') {
                // One newline can be handed back by give_back if no parenthesis comes. From the
                // second on they are lost to the output, so a line marker is asked for.
                if (newline)
                    pp_need_marker = 1;
                newline = true;
            } else if (pp_is_white(c)) {
                (newline ? white_after : white_before) = true;
            } else {
                break;
            }
        }
        if (c != '(') {
            give_back(newline, newline ? white_after : white_before, c);
            return false;
        }
        // Counts nested collections, because an argument can contain further calls. Only when the
        // outermost one has given up is abandoned cleared below.
        collecting++;
        nargs = collect_args(m, starts);
        collecting--;
        if (nargs < 0) {
            work_pos = mark;
            if (collecting == 0)
                abandoned = false;
            return false;
        }
        // A wrong number of arguments is reported but the expansion goes on: missing ones are
        // empty and surplus ones are not used.
        if (nargs != m->m_kind && !cmode_test(CMODE_SCD) && wstr_cmp_bytes(m->m_name, "__interrupt") != 0) {
            alert(171, wstr_text(m->m_name), nargs, static_cast<int>(m->m_kind));
        }
    }

    osd_wchar_t *args[PP_MAX_PARAMS];
    // These point into the work area and hold only until work_pos goes back to the mark. Arguments
    // that are opened later are duplicated below for that reason.
    for (int k = 0; k < nargs; k++)
        args[k] = work + starts[k];
    pp_input_t *in = push_input(PP_FILE_BUFSIZE, m->m_name);
    in->i_macro = m;
    in->i_nparams = m->m_kind > 0 ? m->m_kind : 0;
    copy_body(m, in, args, nargs);
    m->m_inuse++;
    bool lazy = false;
    // Saved arguments are needed only while a parameter unit remains in the text. Those used by #
    // or ## alone have already been copied in.
    for (const osd_wchar_t *s = in->i_buf; *s && !lazy; s++)
        lazy = pp_is_param(*s);
    if (nargs > 0 && lazy) {
        in->i_args = static_cast<osd_wchar_t **>(alloc_array(in->i_nparams, sizeof *in->i_args));
        for (int k = 0; k < in->i_nparams && k < nargs; k++)
            in->i_args[k] = osd_wcsdup(args[k]);
    }
    work_pos = mark;
    return true;
}

// Must be called while the expansion that contained the unit is still on top of the input stack,
// since the saved arguments are taken from there. A missing argument simply adds nothing.
void openpar(unsigned n)
{
    pp_input_t *in = pp_top;
    if (!in || !in->i_macro || static_cast<int32_t>(n) >= in->i_nparams) {
        alert(152, static_cast<unsigned>(PP_PARAM + n));
        return;
    }
    if (!in->i_args || !in->i_args[n])
        return;
    pp_macro_t *m = in->i_macro;
    pp_input_t *a = push_text(in->i_args[n]);
    a->i_argof = m;
    // Lets the macro be called in its own argument: with f(x) defined as (x), f(f(2)) becomes
    // ((2)).
    m->m_inuse--;
}

bool paste_tokens(osd_wchar_t c)
{
    // Looks one unit ahead. Without a paste marker that unit is given back and nothing has
    // changed.
    if (get_char() != PP_PASTE) {
        unget();
        return false;
    }
    constexpr size_t limit = 32767;
    osd_wchar_t *joined = static_cast<osd_wchar_t *>(alloc_array(limit + 2, sizeof *joined));
    size_t n = 0;
    // An identifier has been read completely and lies in pp_name, where leading marks are skipped.
    // For anything else c alone is the left operand.
    if (char_class(c) == CC_LETTER) {
        const osd_wchar_t *s = pp_name;
        while (*s == PP_NOEXPAND)
            s++;
        while (*s)
            joined[n++] = *s++;
    } else {
        joined[n++] = c;
    }
    auto overflow = [&]() {
        joined[n] = 0;
        alert(155, wstr_text(joined));
    };
    osd_wchar_t d = get_char();
    int cl = char_class(d);
    if (d == PP_NOEXPAND || cl == 1 || cl == 2 || cl == 3 || cl == 4 || cl == 10 || cl == 15 || cl == 18) {
        for (;;) {
            if (n >= limit) {
                overflow();
                break;
            }
            // the mark kept the operand from expanding on its own; the
            // joined name is looked up afresh
            if (d != PP_NOEXPAND)
                joined[n++] = d;
            d = get_char();
            cl = char_class(d);
            // The right operand runs on through letters and digits. For "a ## b1+" the joined text
            // is "ab1" and the plus sign is given back.
            if (cl != CC_DIGIT && cl != CC_LETTER) {
                unget();
                break;
            }
        }
    } else {
        // At the end of the expansion there is nothing to join: the marker
        // closing digits pasted in the body, or a trailing ## that was
        // reported when it was defined.
        if (d != PP_ENDEXP)
            alert(169, static_cast<int>(d));
        unget();
    }
    joined[n] = 0;
    // Pushed after the unget, so the joined text is read first and then the unit behind it. If a
    // macro has the joined name, it is expanded on that reading.
    push_text(joined);
    free(joined);
    return true;
}

void dump_macros(FILE *f)
{
    for (uint32_t b = 0; b < PP_MACRO_BUCKETS; b++) {
        for (const pp_macro_t *m = pp_macros[b]; m; m = m->m_next) {
            if (!m->m_body)
                continue;
            fputs("#define ", f);
            put_wstr(m->m_name, f);
            if (m->m_kind > 0) {
                fputc('(', f);
                // Parameter names are not kept with a definition, so they are numbered: f(a,b)
                // with the body a+b is written as "#define f(val0,val1) val0+val1".
                for (int32_t k = 0; k < m->m_kind; k++)
                    fprintf(f, "%sval%d", k ? "," : "", k);
                fputc(')', f);
            }
            fputc(' ', f);
            for (const osd_wchar_t *s = m->m_body; *s; s++) {
                unsigned u = *s;
                if (pp_is_param(u))
                    fprintf(f, "val%u", u - PP_PARAM);
                else if (is_printable(u) || u == '\t' || u == '\n')
                    fputc(static_cast<int>(u), f);
                else if (u < 32)
                    fprintf(f, "^%c", static_cast<int>(u + 64));
                else if (u == PP_PASTE)
                    fputs(" ##", f);
            }
            fputc('\n', f);
        }
    }
}

// Frees entries outright, without looking at the input stack as free_macro does. No input that
// refers to a macro may be read after this.
void ppmacro_reset()
{
    pp_outermost = nullptr;
    for (pp_macro_t *&head : pp_macros) {
        while (pp_macro_t *m = head) {
            head = m->m_next;
            free(m->m_body);
            free(m->m_name);
            free(m->m_file);
            free(m);
        }
    }
    while (pp_macro_t *m = retired) {
        retired = m->m_next;
        free(m->m_body);
        free(m->m_name);
        free(m->m_file);
        free(m);
    }
    free(replaced_body);
    replaced_body = nullptr;
    pp_depth = 0;
    work_pos = 0;
    collecting = 0;
    abandoned = false;
    pp_report_define = pp_report_expand = nullptr;
}
