// The TMF text file: writing the model out and reading it back.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "osdep_path.h"
#include "stringcache.h"
#include "tmf.h"
#include "tmf_internal.h"

namespace {

// ---- the message location while a file is open ----

alert_hook_fn saved_hook = nullptr;

// Passes the address of the line counter, not its value, so the counter can keep moving while the
// file is processed.
void location_hook()
{
    set_alert_location(tmf_file.name, &tmf_file.line, nullptr, nullptr);
}

void open_location(FILE *fp, const char *name, uint32_t line)
{
    tmf_file.fp = fp;
    tmf_file.name = strcache_dup(name ? name : "");
    tmf_file.line = line;
    push_alert_location();
    saved_hook = get_alert_hook();
    set_alert_hook(location_hook);
}

// Undoes open_location in reverse order. It forgets the stream but does not close it; that stays
// with the caller.
void close_location()
{
    set_alert_hook(saved_hook);
    pop_alert_location();
    tmf_file.fp = nullptr;
}

// The order matters: tmf_read demands the sections in this sequence, tmf_write puts out its blocks
// in the same sequence, and the index is the case number in read_section.
const char *const SECTION_NAMES[] = {"%PSECTS", "%UNUSED", "%LINETAB", "%SYMTAB",
                                     "%SPLITSTAB", "%DABS", "%SEGMENTS", "%NOTES"};
// Bounds the loop in tmf_read and must equal the number of names above. A new section also needs a
// case in read_section and a block in tmf_write.
constexpr unsigned SECTION_COUNT = 8;

// The comment blocks, as they appear in the file; each ends with its section line.
const char *const BLOCK_PSECTS[] = {
    "# %PSECTS Section",
    "# For each object file, details of its psects are enumerated here.",
    "# The begining of the section is indicated by %PSECTS.  The first",
    "# line indicates the name of the first object file, e.g.",
    "#    $foo.obj",
    "# Each line that follows describes a psect in that object file, until",
    "# the next object file.  The lines that describe a psect have the",
    "# format:",
    "#    <psect name> <class name> <space> <link address> <load addresses> <length> <delta> <reloc>",
    "# All addresses and the length are given in unqualified hexadecimal",
    "# in delta units.  Any other numeric values are decimal.",
    "%PSECTS",
    nullptr};
// As in every block, each line but the last starts with '#', which makes the reader skip it. The
// last must match its entry in SECTION_NAMES exactly, or tmf_read gives up there.
const char *const BLOCK_UNUSED[] = {
    "# %UNUSED Section",
    "# This section enumerates the unused ranges of each CLASS. Each entry",
    "# is described on a single line as follows:",
    "#    <class name> <range> <delta>",
    "# Addresses given in the range are in hexadecimal and units of delta.",
    "%UNUSED",
    nullptr};
// The ascending order promised in this text is not made by write_linetab, which writes the entries
// in the order it finds them.
const char *const BLOCK_LINETAB[] = {
    "# %LINETAB Section",
    "# This section enumerates the file/line to address mappings.",
    "# The beginning of the section is indicated by %LINETAB.",
    "# The first line indicates the name of the first object file, e.g.",
    "#   $foo.obj",
    "# Each line that follows describes a single mapping until the next",
    "# object file.  Mappings have the following format:",
    "#    <address> <psect name> <class name> ><line number>:<file name>",
    "# The address is absolute and given given in unqualified hex ",
    "# in delta units of the psect. All mappings within an object file",
    "# are in ascending order of addresses.",
    "# All other numeric values are in decimal.",
    "%LINETAB",
    nullptr};
const char *const BLOCK_SYMTAB[] = {
    "# %SYMTAB Section",
    "# An enumeration of all symbols in the program.",
    "# The beginning of the section is indicated by %SYMTAB.",
    "# Each line describes a single symbol as follows:",
    "#    <label> <value> [-]<load-adj> <class> <space> <psect> <file-name>",
    "# The value and load-adj are both in unqualified hexadecimal.",
    "# All other numeric values are in decimal.  The load-adj is the",
    "# quantity one needs to add to the symbol value in order to obtain the load",
    "# address of the symbol.  This value may be signed. If the symbol",
    "# was defined in a psect then <psect> will be \"-\". File-name",
    "# is the name of the object file in which the symbol was defined.",
    "%SYMTAB",
    nullptr};
const char *const BLOCK_SPLITSTAB[] = {
    "# %SPLITSTAB Section",
    "# This section enumerates all the psect splits performed by the assembler.",
    "# The beginning of the section is indicated by %SPLITSTAB.",
    "# Each line is a record a particular split, where the parent psect is on",
    "# the left and the child on the right.  Note that a child psect is always",
    "# split form the top of the parent psect. All splits from a given parent",
    "# are listed in the order in which they occurred.",
    "%SPLITSTAB",
    nullptr};
const char *const BLOCK_DABS[] = {
    "# %DABS Section",
    "# This section contains a table of all usuage of the assember",
    "# directive DABS in the program. Each line has the following format:",
    "#   <name> <space> <address> <size>",
    "# If the DABS was originally labelled then that shall be <name>,",
    "# otherwise name will be \"-\".  The <space> number is in decimal.",
    "# <address> and <size> are in byte units as unqaulified hexadecimal",
    "%DABS",
    nullptr};
const char *const BLOCK_SEGMENTS[] = {
    "# %SEGMENTS Section",
    "# This sections enumerates the segments of the program.  Each segment",
    "# is described on a single line as follows:",
    "#    <name> <space> <link address> <file address> <size> <delta>",
    "# Addresses and size are in unqualified hexadecimal.  The link address",
    "# and size are in units of delta. The file address is in units of bytes.",
    "# All other numeric quantities are in decimal.",
    "%SEGMENTS",
    nullptr};
const char *const BLOCK_NOTES[] = {
    "# %NOTES Section",
    "# This section contains data of all the note-psects.  The beginning of the section",
    "# is indicated by %NOTES. The first line indicates the name and decimal",
    "# byte-length of the first note-psect, e.g.",
    "#   $codecov_info_hdr 16",
    "# Each line that follows contains the byte-data of the psect in hexadecimal as a",
    "# space-separated list. These lines are limited to 16 bytes of data.",
    "%NOTES",
    nullptr};

// Shared by both directions: write_note breaks its rows at this count, and note_reader_t::row
// sizes its buffer by it and cuts longer rows down to it.
constexpr unsigned NOTE_ROW = 16;

// ---- writing ----

void out(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Counts only the newlines in the format, not those in the arguments, so a string passed for %s
// must not contain one or later messages carry the wrong line.
void out(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vfprintf(tmf_file.fp, format, ap);
    va_end(ap);
    for (const char *p = format; *p; p++)
        tmf_file.line += *p == '\n';
}

// Kept between calls so that write_line can reuse its storage instead of allocating for each
// entry.
std::string line_buffer;

// As %X or %u would.
void put_number(std::string &o, uint32_t v, uint32_t base)
{
    // Ten characters hold the longest case, 4294967295 in base 10. A base below 10 could need
    // more.
    char b[10];
    int n = 0;
    // Digits come out lowest first and are appended in reverse: 26 in base 16 gives 'A', then '1',
    // and ends up as "1A". Testing at the bottom of the loop makes zero print as "0".
    do {
        b[n++] = "0123456789ABCDEF"[v % base];
        v /= base;
    } while (v);
    while (n)
        o += b[--n];
}

// Lines go through %s, so the percent signs in the section names are printed as they are.
void out_block(const char *const *block)
{
    for (; *block; block++)
        out("%s\n", *block);
}

// Walks a list by way of a temporary vector of its values. Only that vector is freed here; the
// records stay with the model.
template <typename T> void each(skiplist_t *t, void (*fn)(T *))
{
    vec_t *v = skiplist_values(t);
    for (uint32_t i = 0; i < vec_size(v); i++)
        fn(static_cast<T *>(vec_elementAt(v, i)));
    vec_free(v);
}

// Same walk for a plain vector, which belongs to the model and so is not freed.
template <typename T> void each(vec_t *v, void (*fn)(T *))
{
    for (uint32_t i = 0; i < vec_size(v); i++)
        fn(static_cast<T *>(vec_elementAt(v, i)));
}

// The field order and the number bases must match the token indexes in read_psects: link, load and
// length in hexadecimal, the other numbers in decimal.
void write_psect(tmf_psect_t *p)
{
    out("%s %s %u %X %X %X %u %u\n", p->name, p->cls, p->space, p->link, p->load, p->length, p->delta, p->reloc);
}

// Takes the object name from the first psect, so a list must hold the psects of one object only.
// An empty list writes no "$" line at all.
void write_object_psects(skiplist_t *psects)
{
    auto *first = static_cast<tmf_psect_t *>(skiplist_first(psects));
    if (!first)
        return;
    out("$%s\n", first->obj);
    each<tmf_psect_t>(psects, write_psect);
}

// Writes one line per range and repeats the class and delta on each, so read_unused can treat
// every line on its own. A class without ranges leaves no trace in the file.
void write_unused(tmf_unused_t *u)
{
    for (uint32_t i = 0; i < vec_size(u->ranges); i++) {
        auto *r = static_cast<tmf_range_t *>(vec_elementAt(u->ranges, i));
        out("%s %X-%X %u\n", u->cls, r->lo, r->hi, u->delta);
    }
}

// A line entry, put together without the formatter: a map holds one for
// every line of every input.
void write_line(tmf_line_t *l)
{
    // Equivalent to the format "%X %s %s >%u:%s". The '>' and the first ':' after it are what
    // read_line_entry splits on, and the file name comes last so that it may contain spaces.
    std::string &o = line_buffer;
    o.clear();
    put_number(o, l->tmfln_addr, 16);
    o += ' ';
    o += l->tmfln_psect;
    o += ' ';
    o += l->tmfln_class;
    o += " >";
    put_number(o, l->tmfln_line, 10);
    o += ':';
    o += l->tmfln_file;
    o += '\n';
    fwrite(o.data(), 1, o.size(), tmf_file.fp);
    // This line bypasses out(), so it has to be counted by hand.
    tmf_file.line++;
}

void write_linetab(tmf_linetab_t *t)
{
    out("$%s\n", t->obj);
    each<tmf_line_t>(t->lines, write_line);
}

void write_symbol(tmf_symbol_t *s)
{
    // Negates in unsigned arithmetic, which stays defined for the lowest value: -2147483648 gives
    // 80000000, where negating the signed value would overflow. An adjustment of -16 is written as
    // "-10".
    uint32_t magnitude = s->loadadj < 0 ? 0u - static_cast<uint32_t>(s->loadadj) : static_cast<uint32_t>(s->loadadj);
    out("%s %X ", s->label, s->value);
    if (s->loadadj < 0)
        out("-");
    out("%X %s %u %s %s\n", magnitude, s->cls, s->space, s->psect, s->file);
}

void write_split(tmf_split_t *s)
{
    out("%s %s\n", s->parent, s->child);
}

void write_dabs(tmf_dabs_t *d)
{
    out("%s %u %X %X\n", d->name, d->space, d->addr, d->size);
}

void write_segment(tmf_segment_t *s)
{
    out("%s %u %X %X %X %u\n", s->name, s->space, s->link, s->faddr, s->size, s->delta);
}

void write_note(tmf_note_t *n)
{
    // The length in this header is what note_reader_t later checks the number of bytes read
    // against.
    out("$%s %u\n", n->name, n->tmfnp_length);
    for (uint32_t i = 0; i < n->tmfnp_length; i++) {
        out("%02X ", n->tmfnp_data[i]);
        // Ends a row after every 16th byte and after the last one. With 20 bytes the rows hold 16
        // and 4; with 16 both conditions meet on the same byte, so there is one newline and no
        // blank row. The space left at the end of a row is harmless because split() drops empty
        // tokens.
        if ((i + 1) % NOTE_ROW == 0 || i + 1 == n->tmfnp_length)
            out("\n");
    }
}

// ---- reading ----

int digit_value(char c)
{
    // 99 is above every base in use, so parse_number rejects a non-digit with the same test that
    // rejects a digit too large for the base.
    const int d = strcache_hex_digit(c);
    return d < 0 ? 99 : d;
}

// Digits of the base; false at the first other character or at a value
// beyond 32 bits, with *out holding the value read up to there.
bool parse_number(std::string_view s, int base, uint32_t *out)
{
    // Held in 64 bits so the range test sees the true result before it is cut to 32. In base 16,
    // "12G" fails with 0x12 stored, and "100000000" fails at its ninth digit with 0x10000000
    // stored. Empty text stores 0 and fails too.
    uint64_t v = 0;
    for (char c : s) {
        int d = digit_value(c);
        if (d >= base || v * base + d > UINT32_MAX) {
            *out = static_cast<uint32_t>(v);
            return false;
        }
        v = v * base + d;
    }
    *out = static_cast<uint32_t>(v);
    return !s.empty();
}

// Reads the map line by line. text and tokens are views into buf, so they die with the next call
// to next(); whatever must last longer has to be interned, as str() does. The reader owns buf, so
// pass it by reference: a copy would free the same buffer twice.
struct reader_t {
    char *buf = nullptr;          // the current line, line end removed
    std::string_view text;
    std::vector<std::string_view> tokens;
    bool eof = false;

    ~reader_t() { free(buf); }

    // The next line that is neither a comment nor empty; false at the end.
    bool next()
    {
        for (;;) {
            free(buf);
            size_t len = 0;
            buf = read_line_len(tmf_file.fp, &len);
            // With buf null and the views cleared, nothing points at the freed line, and callers
            // must test eof before touching tokens[0] or text[0].
            if (!buf) {
                eof = true;
                text = {};
                tokens.clear();
                return false;
            }
            // Comments and blank lines count as well, so messages give the real line of the file.
            tmf_file.line++;
            // Measures again up to the first zero byte, so anything after a zero byte within a
            // line is ignored.
            len = strlen(buf);
            // The newline goes first and then a carriage return before it, so "abc\r\n" and
            // "abc\n" both become "abc".
            if (len && buf[len - 1] == '\n')
                buf[--len] = 0;
            if (len && buf[len - 1] == '\r')
                buf[--len] = 0;
            text = std::string_view(buf, len);
            if (text.empty() || text[0] == '#')
                continue;
            split();
            // A line of spaces alone yields no tokens and is skipped. A true result therefore
            // guarantees a non-empty text and a tokens[0], which tmf_read, at_section and the note
            // header rely on.
            if (!tokens.empty())
                return true;
        }
    }

    void split()
    {
        // Only the space separates tokens, not the tab. Runs of spaces and spaces at either end
        // produce nothing: " a  b " gives "a" and "b".
        tokens.clear();
        size_t i = 0;
        while (i < text.size()) {
            size_t j = text.find(' ', i);
            if (j == std::string_view::npos)
                j = text.size();
            if (j > i)
                tokens.push_back(text.substr(i, j - i));
            i = j + 1;
        }
    }

    // Looks at the first character only, so any line starting with '%' ends the current section,
    // whether or not its name is known.
    bool at_section() const { return !eof && text[0] == '%'; }

    // The token as an interned string, none when it is absent.
    const char *str(unsigned i) const
    {
        return i < tokens.size() ? strcache_ndup(tokens[i].data(), tokens[i].size()) : nullptr;
    }

    // Reports a bad field but does not stop the record: a missing token counts as 0, and a
    // malformed one yields the digits read before the fault.
    uint32_t num(unsigned i, int base) const
    {
        if (i >= tokens.size()) {
            tmf_error("no token at index %u", i);
            return 0;
        }
        if (tokens[i].empty()) {
            tmf_error("empty token at index %u", i);
            return 0;
        }
        uint32_t v = 0;
        if (!parse_number(tokens[i], base, &v))
            tmf_error("token %u is not unsigned long of base %d", i, base);
        return v;
    }
};

// Takes everything after the first character of the line rather than a token, so an object name
// may contain spaces. A bare "$" is reported and gives null.
const char *object_name(const reader_t &r)
{
    if (r.text.size() > 1)
        return strcache_ndup(r.text.data() + 1, r.text.size() - 1);
    tmf_error("Nameless object file");
    return nullptr;
}

// obj belongs to read_section and carries the current object from its "$" line to the psect lines
// below it. After a nameless "$" line it is null, so the psects that follow are reported and
// dropped.
void read_psects(reader_t &r, const char *&obj)
{
    if (r.text[0] == '$') {
        obj = object_name(r);
        return;
    }
    if (!obj) {
        tmf_error("psect defined outside of an object file");
        return;
    }
    tmf_psect_t p = {};
    p.obj = obj;
    p.name = r.str(0);
    p.cls = r.str(1);
    p.space = r.num(2, 10);
    p.link = r.num(3, 16);
    p.load = r.num(4, 16);
    p.length = r.num(5, 16);
    p.delta = r.num(6, 10);
    p.reloc = r.num(7, 10);
    // A null result is taken to mean that the psect is already in the model; reading then goes on
    // with the next line.
    if (!tmf_add_psect(&p))
        tmf_error("duplicate psect entry");
}

// Splits the second token at its first dash, so "100-1FF" gives lo 0x100 and hi 0x1FF. A range
// that cannot be split is reported and leaves both at 0; the entry is still added.
void read_unused(reader_t &r)
{
    uint32_t lo = 0, hi = 0;
    if (r.tokens.size() < 2) {
        tmf_error("no token at index %u", 1);
    } else {
        std::string_view range = r.tokens[1];
        size_t dash = range.find('-');
        if (dash == std::string_view::npos || dash == 0) {
            tmf_error("token %u is not a valid range token", 1);
        } else {
            if (!parse_number(range.substr(0, dash), 16, &lo))
                tmf_error("low address of token %u is not an unsigned long of base %d", 1, 16);
            if (!parse_number(range.substr(dash + 1), 16, &hi))
                tmf_error("high address of token %u is not an unsigned long of base %d", 1, 16);
        }
    }
    uint32_t delta = r.num(2, 10);
    tmf_add_unused(r.str(0), delta, lo, hi);
}

void read_line_entry(reader_t &r, const char *obj)
{
    size_t gt = r.text.find('>');
    if (gt == std::string_view::npos || gt + 1 >= r.text.size()) {
        tmf_error("missing line:file token");
        return;
    }
    tmf_line_t l = {};
    l.tmfln_obj = obj;
    l.tmfln_addr = r.num(0, 16);
    l.tmfln_psect = r.str(1);
    l.tmfln_class = r.str(2);
    std::string_view rest = r.text.substr(gt + 1);
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos || colon + 1 >= rest.size()) {
        tmf_error("Invalid line:file token");
    } else {
        std::string_view number = rest.substr(0, colon);
        if (!parse_number(number, 10, &l.tmfln_line))
            tmf_error("line number (%s) is not an unsigned long of base 10",
                      strcache_ndup(number.data(), number.size()));
        l.tmfln_file = strcache_ndup(rest.data() + colon + 1, rest.size() - colon - 1);
    }
    tmf_add_line(&l);
}

// Reverses what write_symbol does: "-10" has magnitude 0x10, and 0 minus that in unsigned
// arithmetic is 0xFFFFFFF0, which is -16. A missing token or a lone "-" falls through to num(),
// which reports it.
int32_t signed_hex(const reader_t &r, unsigned i)
{
    if (i < r.tokens.size() && r.tokens[i].size() > 1 && r.tokens[i][0] == '-') {
        uint32_t magnitude = 0;
        if (!parse_number(r.tokens[i].substr(1), 16, &magnitude))
            tmf_error("token %u is not unsigned long of base %d", i, 16);
        return static_cast<int32_t>(0u - magnitude);
    }
    return static_cast<int32_t>(r.num(i, 16));
}

// Token order must match write_symbol, where the minus sign is part of the third token.
void read_symbol(reader_t &r)
{
    tmf_symbol_t s = {};
    s.label = r.str(0);
    s.value = r.num(1, 16);
    s.loadadj = signed_hex(r, 2);
    s.cls = r.str(3);
    s.space = r.num(4, 10);
    s.psect = r.str(5);
    s.file = r.str(6);
    tmf_add_symbol(&s);
}

void read_dabs(reader_t &r)
{
    tmf_dabs_t d = {};
    d.name = r.str(0);
    d.space = r.num(1, 10);
    d.addr = r.num(2, 16);
    d.size = r.num(3, 16);
    tmf_add_dabs(&d);
}

void read_segment(reader_t &r)
{
    tmf_segment_t s = {};
    s.name = r.str(0);
    s.space = r.num(1, 10);
    s.link = r.num(2, 16);
    s.faddr = r.num(3, 16);
    s.size = r.num(4, 16);
    s.delta = r.num(5, 10);
    tmf_add_segment(&s);
}

// The note psect whose data rows are being read.
struct note_reader_t {
    const char *name = nullptr;
    uint32_t length = 0;
    uint32_t read = 0;

    // Compares the bytes read with the length announced, so both short and long data are reported.
    // Clearing the name makes a second call do nothing.
    void finish()
    {
        if (name && read != length)
            tmf_error("note-psect \"%s\" has length %u, but read only %u bytes", name, length, read);
        name = nullptr;
    }

    void header(const reader_t &r)
    {
        // Must come before the fields are replaced, since it checks the previous note against its
        // own length.
        finish();
        const char *n = r.tokens[0].size() > 1 ? strcache_ndup(r.tokens[0].data() + 1, r.tokens[0].size() - 1)
                                               : nullptr;
        if (!n)
            tmf_error("missing note-psect name");
        uint32_t len = r.num(1, 10);
        if (!len)
            tmf_error("note-psect cannot have zero length");
        // After a bad header no note stays open, so its rows are reported by row() instead of
        // being added to the note before it.
        if (n && len) {
            name = n;
            length = len;
            read = 0;
        }
    }

    void row(const reader_t &r)
    {
        if (!name) {
            tmf_error("missing note-psect name and length");
            return;
        }
        unsigned count = static_cast<unsigned>(r.tokens.size());
        // Extra values are dropped after the report, which keeps the loop below within bytes[].
        if (count > NOTE_ROW) {
            tmf_error("line must contain (0,%u] bytes of data", NOTE_ROW);
            count = NOTE_ROW;
        }
        uint8_t bytes[NOTE_ROW];
        for (unsigned i = 0; i < count; i++) {
            uint32_t v = r.num(i, 16);
            // Only the low byte of an oversized value is kept, so 1FF is reported and stored as
            // FF. The count of bytes is unaffected.
            if (v > 0xFF)
                tmf_error("value of token %u (base %d) is wider than unsigned char", i, 16);
            bytes[i] = static_cast<uint8_t>(v);
        }
        // Each row is handed over separately under the same name; the whole note is never gathered
        // here.
        tmf_append_note(name, count, bytes);
        read += count;
    }
};

// Reads the entries of section s up to the next section line or the end.
void read_section(reader_t &r, unsigned s)
{
    // Both live for one section, so an object or note named in one section has no effect on the
    // next.
    const char *obj = nullptr;
    note_reader_t note;
    // The section line that stops the loop stays the reader's current line, and tmf_read checks it
    // next without fetching another.
    while (r.next() && !r.at_section()) {
        switch (s) {
        case 0:
            read_psects(r, obj);
            break;
        case 1:
            read_unused(r);
            break;
        case 2:
            if (r.text[0] == '$')
                obj = object_name(r);
            else
                read_line_entry(r, obj);
            break;
        case 3:
            read_symbol(r);
            break;
        case 4:
            tmf_add_split(r.str(0), r.str(1));
            break;
        case 5:
            read_dabs(r);
            break;
        case 6:
            read_segment(r);
            break;
        case 7:
            if (r.text[0] == '$')
                note.header(r);
            else
                note.row(r);
            break;
        }
    }
    // The last note has no header after it to trigger the length check, so it is done here.
    note.finish();
}

} // namespace

// Returns nonzero on success. A null path succeeds with just the initialised model; a file that
// cannot be opened is reported and gives 0. The opened stream is handed to tmf_read, which closes
// it.
int tmf_load(const char *path)
{
    tmf_init();
    if (!path)
        return 1;
    FILE *fp = fopen(path, "r");
    if (!fp) {
        alert(141, "TMF", path);
        return 0;
    }
    return tmf_read(fp, path);
}

// Decides by the first line that is neither a comment nor blank, and only by its first four
// characters. It rewinds before and after, so the stream must be seekable and the caller gets it
// back at the start.
bool tmf_isTMF(FILE *fp)
{
    if (!fp)
        return false;
    rewind(fp);
    bool is = false;
    while (char *line = read_line(fp)) {
        // Line ends are still attached here, so a blank line shows up as "\n" or "\r\n".
        bool skip = line[0] == '#' || line[0] == '\n' || !strcmp(line, "\r\n");
        if (!skip)
            is = !strncmp(line, "%TMF", 4);
        free(line);
        if (!skip)
            break;
    }
    rewind(fp);
    return is;
}

// Takes over fp: whether or not reading succeeds, a non-null stream is closed on return.
int tmf_read(FILE *fp, const char *path)
{
    tmf_init();
    if (!fp)
        return 0;
    open_location(fp, path, 0);
    rewind(fp);
    {
        reader_t r;
        // Skipped without a check; tmf_isTMF is the function that tests it. The second call brings
        // up the first section line, as the loop expects.
        r.next(); // the "%TMF" line
        r.next();
        for (unsigned s = 0; s < SECTION_COUNT; s++) {
            // eof is tested first because there is no tokens[0] at the end of the file. A missing
            // or misplaced section clears tmf_initialised, so queries answer nothing, even for
            // sections already read, and the result is 0.
            if (r.eof || r.tokens[0] != SECTION_NAMES[s]) {
                tmf_error("Did not find section %s", SECTION_NAMES[s]);
                tmf_initialised = false;
                break;
            }
            read_section(r, s);
        }
    }
    close_location();
    fclose(fp);
    return tmf_initialised;
}

void tmf_write(const char *path)
{
    // Beside the old map until complete; a device is written in place.
    osd_output_t output;
    FILE *fp = osd_output_open(&output, path, "w");
    if (!fp) {
        alert(378, "TMF", path);
        return;
    }
    // Static because the stream uses it until it is closed, and setvbuf must be called before
    // anything is written. Two maps therefore cannot be written at the same time.
    static char buffer[65536];
    setvbuf(fp, buffer, _IOFBF, sizeof buffer);
    open_location(fp, path, 1);
    out("%%TMF\n");
    // Without a model the headings are still written, all eight of them, because tmf_read refuses
    // a map that lacks a section.
    tmf_model_t *m = tmf_initialised ? tmf_model : nullptr;
    out_block(BLOCK_PSECTS);
    if (m)
        each<skiplist_t>(m->psects, write_object_psects);
    out_block(BLOCK_UNUSED);
    if (m)
        each<tmf_unused_t>(m->unused, write_unused);
    out_block(BLOCK_LINETAB);
    if (m)
        each<tmf_linetab_t>(m->lines, write_linetab);
    out_block(BLOCK_SYMTAB);
    if (m)
        each<tmf_symbol_t>(m->symbols, write_symbol);
    out_block(BLOCK_SPLITSTAB);
    if (m)
        each<tmf_split_t>(m->splits, write_split);
    out_block(BLOCK_DABS);
    if (m) {
        // Labelled and unlabelled reservations are kept apart in the model but share one section,
        // the labelled ones first.
        each<tmf_dabs_t>(m->dabs, write_dabs);
        each<tmf_dabs_t>(m->nameless_dabs, write_dabs);
    }
    out_block(BLOCK_SEGMENTS);
    if (m)
        each<tmf_segment_t>(m->segments, write_segment);
    out_block(BLOCK_NOTES);
    if (m)
        each<tmf_note_t>(m->notes, write_note);
    // A half-written map must not pass for a good one.
    if (!osd_output_commit(&output))
        tmf_error("cannot write \"%s\"", path);
    // Comes after the commit so that a failure reported there still carries the file name and
    // line.
    close_location();
}
