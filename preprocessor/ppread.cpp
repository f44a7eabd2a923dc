/*
 * Turns a stack of inputs, source files and macro or argument texts, into a stream of cleaned
 * units, scans tokens from it and writes output text with line markers. fetch takes a raw unit
 * from pp_top and pops finished inputs; read_unit puts trigraphs, line splicing and comment
 * removal on top, and the scanners read through get_char. Giving a unit back means stepping the
 * position of pp_top back by one, so an input must stay on the stack until the next read. pp_line
 * is the live line number: it is saved in the covered input on a push and restored on a pop.
 * ppread_reset returns this state to its start.
 */
#include "ppread.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "cmode.h"
#include "hash.h"
#include "ppmacro.h"
#include "stringcache.h"

pp_input_t *pp_top;
// The main input. pop_file leaves it allocated when it leaves the stack, so this pointer stays
// good until ppread_reset.
pp_input_t *pp_first;
uint32_t pp_line;
// Nonzero inside literals and comment bodies. read_unit then starts no comment and joins no lines,
// so whoever sets it must deal with backslashes itself.
int pp_string;
// While nonzero, fetch hands out a parameter unit as it stands instead of opening the argument.
int pp_lookahead;
int pp_keep_comments;
// Set when the lines written no longer match the lines read, or the file changed; emit_line_marker
// and sync_output_lines clear it.
int pp_need_marker;
int pp_in_asm;
int pp_dep_mode;
int pp_line_shown;
int pp_show_headers;
FILE *pp_output;

// scan_id stores up to pp_idlen units and a terminator here, so pp_idlen must not exceed
// PP_NAME_MAX.
osd_wchar_t pp_name[PP_NAME_MAX + 1];
unsigned pp_idlen = 31;

osd_wchar_t pp_linebuf[PP_LINEBUF_SIZE];
uint32_t pp_linepos;

// Text read at the main input before its first line (--include=).
static char *preinclude;
static size_t preinclude_len;
static size_t preinclude_pos;
static uint32_t preinclude_reads; // reads at the main input since that text ran out

// block_comment compares this before and after a read to notice a comment that runs past the end
// of a file.
static uint32_t file_pops;         // file inputs ended so far
static unsigned open_files;        // file inputs on the stack
static osd_wchar_t *marker_name;   // name written in the last line marker
static hash_t *shown_headers;      // paths printed for -H

// ---- character classes ----

static const uint8_t class_table[256] = {
    69, 0,  0,  0,  0,  0,  0,  0,  0,  67, 0,  0,  0,  0,  0,  0,  // 0x00
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  2,  0,  67, // 0x10
    67, 27, 65, 0,  2,  7,  10, 65, 28, 29, 5,  3,  0,  4,  66, 6,  // ' '..'/'
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  22, 0,  15, 13, 18, 21, // '0'..'?'
    0,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  // '@'..'O'
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  0,  68, 0,  12, 2,  // 'P'..'_'
    0,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  // '`'..'o'
    2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  0,  11, 0,  26, 0,  // 'p'..0x7F
};

int char_class(unsigned c)
{
    // The marker units are tested before the table because they need a class of their own: as a
    // letter, PP_NOEXPAND stays part of the name that scan_id collects.
    if (c == PP_NOEXPAND)
        return CC_LETTER;
    if (c == PP_PASTE)
        return CC_WHITE;
    if (c > 255)
        return CC_OTHER;
    return class_table[c];
}

// ---- 16-bit strings ----

osd_wchar_t *wstr_from_bytes(const char *s)
{
    // A null string is taken as empty. The loop stores n units and no terminator, so the end of
    // the string relies on what alloc_array leaves in the last unit.
    size_t n = s ? strlen(s) : 0;
    osd_wchar_t *w = static_cast<osd_wchar_t *>(alloc_array(n + 1, sizeof *w));
    for (size_t i = 0; i < n; i++)
        w[i] = static_cast<unsigned char>(s[i]);
    return w;
}

// Fills exactly n units, padding with zeros. A string of n bytes or more leaves no terminator, so
// callers needing one must add it.
void wstr_from_bytes_n(osd_wchar_t *dst, const char *s, size_t n)
{
    size_t i = 0;
    for (; s && i < n && s[i]; i++)
        dst[i] = static_cast<unsigned char>(s[i]);
    for (; i < n; i++)
        dst[i] = 0;
}

// Keeps the low byte of each unit and drops marker units. The result is cut to fit and terminated:
// size 4 holds at most 3 bytes. With size 0 nothing is written.
char *bytes_from_wstr(char *dst, const osd_wchar_t *s, size_t size)
{
    size_t n = 0;
    for (; s && *s && n + 1 < size; s++)
        if (!pp_is_marker(*s))
            dst[n++] = static_cast<char>(*s & 0xFF);
    if (size)
        dst[n] = 0;
    return dst;
}

char *bytes_from_wstr_dup(const osd_wchar_t *s)
{
    size_t n = s ? osd_wcslen(s) : 0;
    char *b = static_cast<char *>(alloc_zeroed(n + 1));
    return bytes_from_wstr(b, s, n + 1);
}

const char *wstr_text(const osd_wchar_t *s)
{
    char *b = bytes_from_wstr_dup(s);
    // The text goes through the string cache so that the temporary can be freed here; callers get
    // a pointer they do not free.
    const char *t = strcache_dup(b);
    free(b);
    return t;
}

// Stops at the first non-digit and reports it through end: "12a" gives 1 * 10 + 2 = 12 with end at
// the 'a'. Without a digit the value is 0 and end equals s. Large values wrap modulo 2^32.
uint32_t wstr_atou(const osd_wchar_t *s, const osd_wchar_t **end)
{
    uint32_t v = 0;
    for (; *s >= '0' && *s <= '9'; s++)
        v = v * 10 + (*s - '0');
    if (end)
        *end = s;
    return v;
}

const osd_wchar_t *wstr_chr(const osd_wchar_t *s, osd_wchar_t c)
{
    for (; *s; s++)
        if (*s == c)
            return s;
    // Searching for 0 finds the terminator, as strchr does.
    return c ? nullptr : s;
}

const osd_wchar_t *wstr_rchr(const osd_wchar_t *s, osd_wchar_t c)
{
    const osd_wchar_t *found = nullptr;
    for (; *s; s++)
        if (*s == c)
            found = s;
    return c ? found : s;
}

// The terminators take part in the comparison, so a prefix sorts first: "ab" against "abc" gives 0
// - 99 = -99.
int wstr_cmp_bytes(const osd_wchar_t *w, const char *b)
{
    for (;; w++, b++) {
        int x = *w, y = static_cast<signed char>(*b);
        if (x != y)
            return x - y;
        if (!x)
            return 0;
    }
}

// ---- the line buffer ----

void line_put(osd_wchar_t c)
{
    // The last unit is reserved for the terminator. When the buffer is full the message shows what
    // was collected, and c is not stored.
    if (pp_linepos >= PP_LINEBUF_SIZE - 1) {
        pp_linebuf[PP_LINEBUF_SIZE - 1] = 0;
        alert(156, wstr_text(pp_linebuf));
        return;
    }
    pp_linebuf[pp_linepos++] = c;
}

// ---- inputs ----

static osd_wchar_t empty_name[1];

// The new input goes on top with a copy of name, or an empty name for null. The current line is
// stored in the input being covered, so a caller that changes pp_line must do so after this call.
pp_input_t *push_input(uint32_t capacity, const osd_wchar_t *name)
{
    pp_input_t *in = static_cast<pp_input_t *>(alloc_zeroed(sizeof *in));
    in->i_capacity = capacity;
    // Room for the terminator and one guard unit past a full buffer.
    in->i_buf = static_cast<osd_wchar_t *>(alloc_array(capacity + 2, sizeof(osd_wchar_t)));
    in->i_name = osd_wcsdup(name ? name : empty_name);
    if (pp_top)
        pp_top->i_line = pp_line;
    in->i_line = pp_line;
    in->i_below = pp_top;
    pp_top = in;
    return in;
}

// The other fields stay zero: unless the caller sets i_macro on the result, fetch pops the text at
// its end without handing out PP_ENDEXP.
pp_input_t *push_text(const osd_wchar_t *text)
{
    size_t n = osd_wcslen(text);
    pp_input_t *in = push_input(static_cast<uint32_t>(n + 1), nullptr);
    memcpy(in->i_buf, text, n * sizeof *text);
    return in;
}

// Releases what the input owns, including a stream still open. It leaves pp_top, open_files and
// the macro use counts alone; those belong to pop_text and pop_file.
void free_input(pp_input_t *in)
{
    if (!in)
        return;
    if (in->i_args) {
        for (int32_t k = 0; k < in->i_nparams; k++)
            free(in->i_args[k]);
        free(in->i_args);
    }
    if (in->i_stream)
        fclose(in->i_stream);
    free(in->i_name);
    free(in->i_linename);
    free(in->i_buf);
    free(in);
}

// Passes over macro and argument texts to the innermost file. Gives null when no file is left on
// the stack.
pp_input_t *pp_file_input()
{
    for (pp_input_t *in = pp_top; in; in = in->i_below)
        if (in->i_stream)
            return in;
    return nullptr;
}

static FILE *open_host_file(const char *path)
{
    return osd_fopen_input(strcache_native_path(path), "r");
}

// Replaceable opener for source files. It must give a stream that the input stack may close with
// fclose, or null on failure.
pp_open_fn pp_open_source = open_host_file;

static void note_header(const char *path)
{
    if (!shown_headers)
        shown_headers = hash_new(237, hash_strhash, hash_strcmp);
    const char *key = strcache_dup(path);
    if (hash_insert(shown_headers, key, const_cast<char *>(key)))
        fprintf(stderr, "%s\n", path);
}

static void push_file(FILE *f, const char *name)
{
    osd_wchar_t *wname = wstr_from_bytes(name);
    pp_input_t *in = push_input(PP_FILE_BUFSIZE, wname);
    free(wname);
    in->i_stream = f;
    open_files++;
    // Set after push_input, which has just saved the line of the including file.
    pp_line = 1;
    pp_need_marker = 1;
}

// Tries the path as given, then its lower-case form with a message. The name that opened is the
// one shown in line markers and in the header list. On false nothing has been pushed.
bool open_file_input(const char *path)
{
    // A header that includes itself without a guard would otherwise nest
    // until memory or descriptors run out.
    if (open_files >= PP_FILES_MAX) {
        errno = EMFILE;
        return false;
    }
    const char *used = path;
    FILE *f = pp_open_source(path);
    if (!f) {
        const char *lower = strcache_lower(path);
        f = pp_open_source(lower);
        if (!f)
            return false;
        alert(164, path);
        used = lower;
    }
    if (pp_show_headers)
        note_header(used);
    if (!osd_exists_exact(path))
        alert(165, path);
    push_file(f, used);
    return true;
}

void push_main_input(FILE *stream, const char *name)
{
    push_file(stream, name);
    // Recorded after the push because fetch and unget recognise the main input by this pointer
    // when they serve the pre-include text.
    pp_first = pp_top;
}

// Appends, so files are included in the order of the calls: a.h then b.h gives "#include <a.h>"
// followed by "#include <b.h>", each on its own line. The old text is freed after the new one has
// been built from it.
void add_preinclude(const char *name)
{
    char *text = alloc_printf("%s#include <%s>\n", preinclude ? preinclude : "", name);
    free(preinclude);
    preinclude = text;
    preinclude_len = strlen(text);
}

// Doubles the line buffer of a file input. Positions are 32-bit, so a line
// past that range is treated as exhausted memory.
static void grow_line_buffer(pp_input_t *in)
{
    if (in->i_capacity >= UINT32_MAX / 4)
        alloc_out_of_memory();
    uint32_t capacity = in->i_capacity * 2;
    // The buffer may move, so a pointer into i_buf must not be kept across a call that can read a
    // line; positions stay valid.
    void *p = realloc(in->i_buf, (static_cast<size_t>(capacity) + 2) * sizeof(osd_wchar_t));
    if (!p)
        alloc_out_of_memory();
    in->i_buf = static_cast<osd_wchar_t *>(p);
    in->i_capacity = capacity;
}

// Reads the next line of a file input into its buffer, which grows to hold
// the whole line: cutting a long line would change the meaning of a name or
// a string in it. CR LF is read as LF, a zero byte ends the line there (the
// rest of that physical line is dropped), and a newline is added where the
// line has none. False at the end of the file.
static bool read_source_line(pp_input_t *in)
{
    FILE *f = in->i_stream;
    size_t n = 0;       // bytes taken
    uint32_t len = 0;   // units stored
    bool cut = false;   // a zero byte was met
    for (;;) {
        int ch = getc(f);
        if (ch == EOF)
            break;
        // A CR without LF is kept in the buffer, and the unit read after it goes back to the
        // stream. read_unit drops such a CR later, outside literals and comments.
        if (ch == '\r') {
            int next = getc(f);
            if (next == '\n')
                ch = '\n';
            else if (next != EOF)
                ungetc(next, f);
        }
        n++;
        // Bytes after the zero are still consumed up to the newline, so the next call starts at
        // the next physical line.
        if (ch == 0)
            cut = true;
        if (!cut && ch != '\n') {
            // Room stays for the newline and the terminator.
            if (len + 1 >= in->i_capacity)
                grow_line_buffer(in);
            in->i_buf[len++] = static_cast<unsigned char>(ch);
        }
        if (ch == '\n')
            break;
    }
    if (ferror(f)) {
        alert(414, wstr_text(in->i_name));
    }
    // Bytes are counted rather than stored units: an empty line counts its newline, and a last
    // line without one counts its text, so 0 means that the file had nothing left.
    if (n == 0)
        return false;
    in->i_buf[len++] = '\n';
    in->i_buf[len] = 0;
    in->i_linepos = 0;
    return true;
}

// Takes a finished text input off the stack.
static void pop_text(pp_input_t *in)
{
    if (pp_macro_t *m = in->i_macro) {
        // The expansion has ended, so its macro is in use one time less.
        if (--m->m_inuse < 0) {
            alert(158, wstr_text(m->m_name));
        }
    }
    // The macro whose argument was being read counts as in use again from here on.
    if (in->i_argof)
        in->i_argof->m_inuse++;
    pp_top = in->i_below;
    if (pp_top)
        pp_line = pp_top->i_line;
    // Gives back the depth that fetch had put off in this input.
    pp_depth -= in->i_release;
    if (pp_depth < 0)
        pp_depth = 0;
    free_input(in);
}

// Takes a file input at its end off the stack; the main file's entry stays
// allocated.
static void pop_file(pp_input_t *in)
{
    fclose(in->i_stream);
    in->i_stream = nullptr;
    pp_need_marker = 1;
    file_pops++;
    open_files--;
    pp_top = in->i_below;
    if (pp_top)
        pp_line = pp_top->i_line;
    // Freeing the main input here would leave pp_first dangling for fetch, unget and ppread_reset.
    if (in != pp_first)
        free_input(in);
}

// The next raw unit of the innermost input, finished inputs popped. *direct
// is set for a unit of the pre-include text, which gets no further treatment.
static osd_wchar_t fetch(bool *direct)
{
    // Counts the text inputs finished during this call; ended files are not counted.
    int pops = 0;
    bool counted = false;
    for (;;) {
        pp_input_t *in = pp_top;
        if (!in)
            return 0;
        if (in == pp_first && preinclude) {
            if (preinclude_pos < preinclude_len) {
                *direct = true;
                return static_cast<osd_wchar_t>(static_cast<signed char>(preinclude[preinclude_pos++]));
            }
            // Counts a call once, however often the loop comes round, so that unget can tell units
            // of the main file from units of the pre-include text.
            if (!counted)
                preinclude_reads++;
            counted = true;
        }
        osd_wchar_t c;
        if (in->i_stream) {
            c = in->i_buf[in->i_linepos];
            // The next line is loaded on demand, not when the newline is handed out, so unget can
            // still step back over that newline.
            if (c == 0) {
                if (!read_source_line(in))
                    pop_file(in);
                continue;
            }
            in->i_linepos++;
        } else {
            // The pop waits until the read after PP_ENDEXP, which keeps the text on the stack long
            // enough for unget to give that marker back.
            if (in->i_usedup) {
                pop_text(in);
                pops++;
                continue;
            }
            c = in->i_buf[in->i_textpos];
            if (c == 0) {
                if (!in->i_macro) {
                    pop_text(in);
                    pops++;
                    continue;
                }
                in->i_usedup = 1;
                // Moves past the terminator into the guard unit of the buffer; unget undoes this
                // together with i_usedup.
                in->i_textpos++;
                c = PP_ENDEXP;
            } else {
                in->i_textpos++;
                // The position is already behind the parameter, so this text resumes after it once
                // whatever openpar put on top is finished.
                if (pp_is_param(c) && !pp_lookahead) {
                    openpar(c - PP_PARAM);
                    continue;
                }
            }
        }
        // Lowering pp_depth is put off by one read: the first unit after ended texts is still
        // returned at the old depth. With pp_depth 3 and two texts popped, i_release goes from 0
        // to 2, and the next read that pops nothing brings the depth to 1.
        if (pp_input_t *below = in->i_below) {
            if (pops == 0) {
                pp_depth -= below->i_release;
                if (pp_depth < 0)
                    pp_depth = 0;
                below->i_release = 0;
            } else {
                below->i_release += pops;
            }
        }
        return c;
    }
}

// Steps the top input back one unit, which is right only while the unit last read came from that
// input. At the end of all input pp_top is null and the call does nothing, so scanners may call it
// after reading 0.
void unget()
{
    pp_input_t *in = pp_top;
    if (!in)
        return;
    if (in == pp_first && preinclude) {
        // A positive count means the last unit came from the main file's own buffer: the count
        // drops and the normal step back follows. Otherwise the step is made in the pre-include
        // text.
        if (preinclude_reads > 0) {
            preinclude_reads--;
        } else {
            if (preinclude_pos == 0)
                alert(159);
            else
                preinclude_pos--;
            return;
        }
    }
    if (in->i_stream) {
        if (in->i_linepos == 0) {
            alert(159);
            return;
        }
        // Undoes the line count that read_unit made for this newline.
        if (in->i_buf[--in->i_linepos] == '\n')
            pp_line--;
    } else if (in->i_usedup) {
        in->i_usedup = 0;
        in->i_textpos--;
    } else {
        if (in->i_textpos == 0) {
            alert(159);
            return;
        }
        in->i_textpos--;
    }
}

// ??x sequences of a file line; the replacement goes into the buffer in place
// of the third unit so that unget reads it again.
static osd_wchar_t trigraph(pp_input_t *in)
{
    static const char from[] = "=(/)'<!>-";
    static const char to[] = "#[\\]^{|}~";
    osd_wchar_t *b = in->i_buf;
    uint32_t p = in->i_linepos;
    // The first '?' is already taken, so p is at the second. A zero unit must be refused because
    // strchr would match it with the terminator of from.
    if (b[p] != '?' || b[p + 1] == 0 || b[p + 1] > 127)
        return '?';
    const char *hit = strchr(from, static_cast<char>(b[p + 1]));
    if (!hit)
        return '?';
    osd_wchar_t third = b[p + 1];
    b[p + 1] = static_cast<unsigned char>(to[hit - from]);
    in->i_linepos = p + 2;
    alert_once(1470, static_cast<int>(third));
    return b[p + 1];
}

// After a backslash of input in: removes white space and the newline that
// follow it in the same buffer. The newline always lies in the same buffer
// for a file line, so no unit is pushed back across inputs.
static bool splice(pp_input_t *in)
{
    if (!in)
        return false;
    // Works on the position of either kind of input, and leaves it unchanged when no newline
    // follows.
    uint32_t *pos = in->i_stream ? &in->i_linepos : &in->i_textpos;
    const osd_wchar_t *b = in->i_buf;
    uint32_t q = *pos;
    while (b[q] && pp_is_white(b[q]))
        q++;
    if (b[q] != '\n')
        return false;
    if (q > *pos)
        alert(1342);
    *pos = q + 1;
    if (in->i_stream)
        pp_line++;
    // Two source lines now make one output line, so the numbering has to be set again.
    pp_need_marker = 1;
    return true;
}

// The comment readers call this with false, so a comment opener inside a comment body does not
// start another one.
static osd_wchar_t read_unit(bool comments);

static void comment_out(osd_wchar_t c)
{
    if (pp_keep_comments && !pp_is_marker(c))
        put_text_char(c);
}

// The body of a // or ; comment; the newline that ends it is returned.
static osd_wchar_t line_comment()
{
    int saved = pp_string;
    // Turns off splicing in read_unit, so the backslash arrives here and the unit after it is
    // taken unchecked. A backslash before a newline thus carries the comment on to the next line.
    pp_string = 1;
    for (;;) {
        osd_wchar_t c = read_unit(false);
        // The end of input also ends the comment and is reported as a newline; the next read gives
        // the 0.
        if (c == 0 || c == '\n') {
            pp_string = saved;
            return '\n';
        }
        comment_out(c);
        if (c == '\\') {
            c = read_unit(false);
            if (c == 0) {
                pp_string = saved;
                return '\n';
            }
            comment_out(c);
            if (c == '\n' && !pp_keep_comments)
                pp_need_marker = 1;
        }
    }
}

// The body of a block comment; gives the unit that stands for it.
static osd_wchar_t block_comment()
{
    int saved = pp_string;
    pp_string = 1;
    osd_wchar_t prev = 0;
    for (;;) {
        uint32_t pops_before = file_pops;
        osd_wchar_t c = read_unit(false);
        if (file_pops != pops_before && c)
            alert(180);
        if (c == 0) {
            pp_string = saved;
            alert(139);
            return 0;
        }
        comment_out(c);
        if (c == '\n' && !pp_keep_comments)
            pp_need_marker = 1;
        if (prev == '/' && c == '*')
            alert(179);
        if (prev == '*' && c == '/')
            break;
        prev = c;
    }
    pp_string = saved;
    // The comment becomes one blank: white space or a newline after it stands
    // for it; otherwise the closing '/' is overwritten with a blank.
    pp_input_t *in = pp_top;
    // The position just behind the closing '/', remembered to tell whether the look ahead left
    // this input or moved on in it.
    uint32_t pos = in ? (in->i_stream ? in->i_linepos : in->i_textpos) : 0;
    osd_wchar_t next = read_unit(false);
    if (next == '\n' || char_class(next) == CC_WHITE)
        return next;
    unget();
    if (in && pp_top == in && pos > 0 && (in->i_stream ? in->i_linepos : in->i_textpos) == pos)
        in->i_buf[pos - 1] = ' ';
    return ' ';
}

// One unit after splicing, trigraphs and (with comments) comment removal.
static osd_wchar_t read_unit(bool comments)
{
    for (;;) {
        bool direct = false;
        osd_wchar_t c = fetch(&direct);
        if (direct)
            return c;
        pp_input_t *in = pp_top;
        bool file = in && in->i_stream;
        if (file && c == '?')
            c = trigraph(in);
        if (c == ';' && comments && cmode_get() == CMODE_LMASM && !pp_string) {
            comment_out(';');
            return line_comment();
        }
        // Comes before the pp_string test so that newlines inside literals and comments are
        // counted too.
        if (c == '\n') {
            if (file)
                pp_line++;
            return c;
        }
        if (pp_string)
            return c;
        if (c == '/' && comments) {
            // A '/' ending a macro or argument text starts no comment, and
            // looking past it would take that text off the stack, so that
            // the '/' could no longer be given back.
            if (in && !in->i_stream && in->i_buf[in->i_textpos] == 0)
                return '/';
            // Opening an argument here would put a new input on top, and the unget below would
            // then step back in the wrong text.
            pp_lookahead++;
            osd_wchar_t next = read_unit(false);
            pp_lookahead--;
            if (next == '/' || next == '*') {
                comment_out('/');
                comment_out(next);
                return next == '/' ? line_comment() : block_comment();
            }
            unget();
            return '/';
        }
        if (c == '\\') {
            // After a join the loop reads on, so the caller sees neither the backslash nor the
            // newline.
            if (splice(in))
                continue;
            return c;
        }
        if (c == '\v' || c == '\f')
            return ' ';
        if (c == '\r')
            continue;
        return c;
    }
}

osd_wchar_t get_char()
{
    return read_unit(true);
}

osd_wchar_t skip_ws()
{
    for (;;) {
        osd_wchar_t c = get_char();
        if (!pp_is_white(c))
            return c;
    }
}

// Consumes the newline as well, unlike drop_line, which leaves it to be read again.
void skip_line()
{
    for (;;) {
        osd_wchar_t c = get_char();
        if (c == '\n' || c == 0)
            return;
    }
}

void drop_line()
{
    int saved = pp_string;
    // Lets comments and joined lines be recognised while skipping, even when the caller stopped
    // inside a literal; the old state is put back at the end.
    pp_string = 0;
    for (;;) {
        osd_wchar_t c = get_char();
        if (c == '\n') {
            unget();
            break;
        }
        if (c == 0)
            break;
    }
    pp_string = saved;
}

// Skips these two markers alone; other marker units are passed to the caller.
osd_wchar_t get_nonmarker()
{
    for (;;) {
        osd_wchar_t c = get_char();
        if (c != PP_PASTE && c != PP_ENDEXP)
            return c;
    }
}

// Takes the first unit from the caller and reads the rest. Units beyond pp_idlen are consumed but
// not stored, so with the default of 31, names that agree in their first 31 units are the same
// name. The unit that ends the name is given back.
void scan_id(osd_wchar_t c)
{
    unsigned n = 0;
    pp_name[n++] = c;
    for (;;) {
        osd_wchar_t d = get_char();
        int cl = char_class(d);
        if (cl != CC_DIGIT && cl != CC_LETTER)
            break;
        if (n < pp_idlen)
            pp_name[n++] = d;
    }
    unget();
    pp_name[n] = 0;
}

// Gives 1 when the closing quote was found and 0 when the line or the input ended first. The
// newline is given back so that the caller still sees the end of the line. pp_string is 0 on
// return, whatever it was before.
int copy_literal(osd_wchar_t quote, pp_put_fn put)
{
    pp_string = 1;
    put(quote);
    for (;;) {
        osd_wchar_t c = get_char();
        if (c == '\n' || c == 0) {
            pp_string = 0;
            if (c)
                unget();
            return 0;
        }
        put(c);
        if (c == quote) {
            pp_string = 0;
            return 1;
        }
        // The unit after a backslash is copied without being tested, so an escaped quote does not
        // close the literal and an escaped newline does not end it.
        if (c == '\\') {
            c = get_char();
            if (c == 0) {
                pp_string = 0;
                return 0;
            }
            put(c);
        }
    }
}

static bool is_alpha(osd_wchar_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void scan_number(osd_wchar_t c, pp_put_fn put)
{
    bool dot = false, exp = false, sign = false, extra = false;
    int radix = 10;
    put(c);
    // A '.' with no digit after it is written alone and ends the scan.
    if (c == '.') {
        osd_wchar_t d = get_char();
        unget();
        if (char_class(d) != CC_DIGIT)
            return;
        dot = true;
    } else if (c == '0') {
        osd_wchar_t d = get_char();
        if (d == 'x' || d == 'X') {
            radix = 16;
            put(d);
        } else if (d == 'b' || d == 'B') {
            radix = 2;
            put(d);
        } else {
            radix = 8;
            unget();
        }
    }
    for (;;) {
        osd_wchar_t d = get_char();
        if (char_class(d) == CC_DIGIT) {
            // Digits are not checked against the radix; beyond the prefix, the radix matters only
            // for the letters taken as hexadecimal digits.
            put(d);
        } else if (radix == 16 && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F'))) {
            // Tested before the exponent, so the 'e' of 0x1e+2 is a digit, exp stays false and the
            // '+' ends the number at 0x1e.
            put(d);
        } else if (d == 'e' || d == 'E') {
            if (exp) {
                extra = true;
                // A second exponent letter ends the number in C text, while in assembler text it
                // is written and the scan goes on.
                if (!pp_in_asm) {
                    unget();
                    break;
                }
            }
            exp = true;
            put(d);
        } else if ((d == '+' || d == '-') && exp && !sign) {
            sign = true;
            put(d);
        } else if (d == '.') {
            if (dot) {
                extra = true;
                unget();
                break;
            }
            dot = true;
            put(d);
        } else if (d == PP_ENDEXP) {
            // taken, never written
        } else if (pp_in_asm && is_alpha(d)) {
            put(d);
        } else {
            unget();
            break;
        }
    }
    // A plain integer takes one 'u' and one 'l' in either order, as in 10UL or 10lu. A number with
    // a dot or an exponent takes a single 'l'.
    if (!dot && !exp && !extra) {
        bool u = false, l = false;
        for (;;) {
            osd_wchar_t d = get_char();
            if ((d == 'u' || d == 'U') && !u) {
                u = true;
            } else if ((d == 'l' || d == 'L') && !l) {
                l = true;
            } else {
                unget();
                break;
            }
            put(d);
        }
    } else {
        osd_wchar_t d = get_char();
        if (d == 'l' || d == 'L')
            put(d);
        else
            unget();
    }
}

// ---- output ----

static FILE *out()
{
    return pp_output ? pp_output : stdout;
}

void put_text_char(osd_wchar_t c)
{
    // In dependency mode no program text is written.
    if (pp_dep_mode || pp_is_marker(c))
        return;
    putc(c & 0xFF, out());
}

// Writes in dependency mode too, unlike put_text_char. Null writes nothing.
void put_wstr(const osd_wchar_t *s, FILE *f)
{
    for (; s && *s; s++)
        if (!pp_is_marker(*s))
            putc(*s & 0xFF, f);
}

void emit_line_marker()
{
    FILE *o = out();
    if (pp_in_asm) {
        fputs("\n#endasm", o);
        pp_line--;
    }
    fprintf(o, "\n# %u", pp_line);
    if (pp_top && pp_top->i_stream) {
        const osd_wchar_t *name = pp_top->i_linename ? pp_top->i_linename : pp_top->i_name;
        // The file name is written only when it differs from the one in the last marker that had a
        // name.
        if (!marker_name || osd_wcscmp(marker_name, name) != 0) {
            fputs(" \"", o);
            put_wstr(name, o);
            fputc('"', o);
            free(marker_name);
            marker_name = osd_wcsdup(name);
        }
    }
    if (pp_in_asm) {
        fputs("\n#asm", o);
        pp_line++;
    }
    fputc('\n', o);
    pp_need_marker = 0;
}

// Brings the output forward by n lines. Small gaps are filled with newlines and larger ones with a
// marker: n = 4 writes four newlines, n = 5 writes a marker.
void sync_output_lines(uint32_t n)
{
    bool needed = pp_need_marker && pp_top && pp_top->i_stream;
    if (!needed && n < 5) {
        if (!pp_dep_mode)
            for (uint32_t i = 0; i < n; i++)
                fputc('\n', out());
    } else if (!pp_dep_mode) {
        emit_line_marker();
    }
    pp_need_marker = 0;
}

void force_line_marker()
{
    if (!pp_dep_mode)
        emit_line_marker();
}

void ppread_reset()
{
    while (pp_top) {
        pp_input_t *in = pp_top;
        pp_top = in->i_below;
        // The main input may be on the stack or already off it, so the walk passes over it and it
        // is freed once, after the loop.
        if (in != pp_first)
            free_input(in);
    }
    free_input(pp_first);
    pp_first = nullptr;
    pp_line = 0;
    pp_string = pp_lookahead = pp_keep_comments = pp_need_marker = 0;
    pp_in_asm = pp_dep_mode = pp_line_shown = pp_show_headers = 0;
    pp_output = nullptr;
    pp_idlen = 31;
    pp_name[0] = 0;
    pp_linepos = 0;
    free(preinclude);
    preinclude = nullptr;
    preinclude_len = preinclude_pos = 0;
    preinclude_reads = 0;
    file_pops = 0;
    open_files = 0;
    free(marker_name);
    marker_name = nullptr;
    if (shown_headers)
        hash_free(shown_headers);
    shown_headers = nullptr;
}
