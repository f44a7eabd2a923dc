// The listing and the relocatable listing.
#include "aslisting.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alert.h"
#include "asexpr.h"
#include "asmtext.h"
#include "asnode.h"
#include "assym.h"
#include "astokens.h"
#include "encode.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objformat.h"
#include "objout.h"
#include "objrec.h"
#include "objreloc.h"
#include "objwrite.h"
#include "osdep_path.h"
#include "vector.h"

namespace {

// An LR_TEXT record is written once it holds this many bytes.
constexpr uint16_t LR_TEXT_MAX = 509;
// Column at which source text starts on a code line. Columns that run past it push the text right
// instead of being cut, and the wrap width in listing_line is still reckoned from 32.
constexpr uint32_t CODE_COLUMNS = 32;

// One encoded word waiting to be printed. It shows as base plus the low bits of value, in two hex
// digits per byte; with has_value false or bits 0, only base is shown.
struct word_t {
    uint32_t base;
    as_value_t value; // valid until the next node is encoded
    bool has_value;
    uint8_t bytes;
    uint8_t bits;
};

// Everything the listing carries from call to call. The encoder's callbacks get no context
// argument, so they reach both listings and the pending words through this one object.
struct listing_state_t {
    FILE *out = nullptr;
    // the relocatable listing
    FILE *rlf = nullptr;
    osd_output_t rlf_out{};
    objcode_t *model = nullptr; // owner of its records while they are written
    objrec_t *text = nullptr;   // the pending LR_TEXT record
    const char *family = "";
    bool write_failed = false;
    // pages
    uint32_t width = 132;
    // Lines per page. Zero switches off form feeds and page numbers, which leaves one header
    // before the first line.
    uint64_t form = 0;
    std::string version, title, subtitle, time;
    uint64_t page_lines = 0; // 0: a header is due
    uint32_t page = 0;
    uint32_t line_no = 0;
    // the node being listed
    bool has_value = false;
    as_value_t value{};
    std::vector<word_t> words;
    as_symbol_t *psect = nullptr;
} ls;

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a stack buffer first and goes to the heap only when the result needs 512 bytes or
// more, since vsnprintf returns the full length even when it cuts the text. An encoding error
// gives an empty string.
std::string format(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    char buf[512];
    const int n = vsnprintf(buf, sizeof buf, fmt, a);
    va_end(a);
    if (n < 0)
        return "";
    if (static_cast<size_t>(n) < sizeof buf)
        return std::string(buf, static_cast<size_t>(n));
    // The extra byte takes the terminator vsnprintf writes, and the resize below drops it again.
    // The argument list was used up by the first pass, so it has to be started anew.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(a, fmt);
    vsnprintf(big.data(), big.size(), fmt, a);
    va_end(a);
    big.resize(static_cast<size_t>(n));
    return big;
}

// ---- the relocatable listing's records ----


// Writes one record with the object library's record writer and frees it.
bool write_record(objrec_t *r, bool checked)
{
    if (!r)
        return false;
    bool ok = true;
    if (ls.rlf && r->length) {
        // The record sits in the model's list only during the call. The list is emptied before the
        // record is freed, or the model would keep a pointer to freed memory.
        vec_add(ls.model->records.list, r);
        ok = objrec_writeAll(ls.rlf, ls.model);
        vec_clear(ls.model->records.list);
    }
    objrec_free(r);
    // write_failed limits message 804 to one per relocatable listing, however many text records
    // fail, and makes listing_finish_rlf abandon the output.
    if (!ok && checked && !ls.write_failed) {
        ls.write_failed = true;
        alert(804);
    }
    return ok;
}

// Ends the pending text record. This must come before any other kind of record is written, because
// the order of records in the file is the order of the listing. The pointer is cleared since the
// record is freed on either path.
void flush_text()
{
    if (ls.text && ls.text->length)
        write_record(ls.text, true);
    else if (ls.text)
        objrec_free(ls.text);
    ls.text = nullptr;
}

void write_ident()
{
    objrec_t *r = objrec_newForWriting(OBJ_REC_IDENT, ls.model);
    if (!r)
        return;
    static const uint8_t orders[] = {0, 1, 2, 3, 0, 1};
    std::string machine = ls.family;
    // The cut keeps the record small: 6 order bytes, at most 500 characters with their terminator,
    // and 2 more bytes make 509, the same as LR_TEXT_MAX.
    if (machine.size() > 500)
        machine.resize(500);
    objrec_putBytes(r, orders, sizeof orders);
    objrec_putBytes(r, machine.c_str(), machine.size() + 1);
    objrec_put8(r, 3);
    objrec_put8(r, 11);
    write_record(r, false);
}

void rlf_text(const char *s, size_t n)
{
    if (!ls.rlf)
        return;
    // Going byte by byte lets a string be split at any point between records. Starting with
    // nothing pending, 1200 bytes give two records of 509 and leave 182 waiting in ls.text.
    for (size_t i = 0; i < n; i++) {
        if (!ls.text && !(ls.text = objrec_newForWriting(OBJ_REC_LR_TEXT, ls.model)))
            return;
        objrec_putBytes(ls.text, s + i, 1);
        if (ls.text->length >= LR_TEXT_MAX)
            flush_text();
    }
}

void rlf_text(const std::string &s)
{
    rlf_text(s.data(), s.size());
}

// A relocatable value shown in digits characters: the pending text, then
// one LR_RELOC record.
void rlf_value(const as_value_t &e, uint32_t base, unsigned size_byte, unsigned digits)
{
    if (!ls.rlf)
        return;
    flush_text();
    objcmplx_t *c = objout_complex(&e, ls.model);
    if (!c)
        return;
    // Sizes from 0xC0 up mean a field counted in bits, smaller ones a count of bytes. So 0xCC is a
    // 12-bit field and 2 a two-byte one.
    const bool bit_field = size_byte >= 0xC0;
    objreloc_t *reloc = objreloc_new(ls.model, bit_field ? OBJ_RELOC_BIT_COMPLEX : OBJ_RELOC_COMPLEX,
                                     bit_field ? size_byte - 0xC0 : size_byte, c);
    if (!reloc) {
        objcmplx_free(c);
        return;
    }
    objrec_t *r = objrec_newForWriting(OBJ_REC_LR_RELOC, ls.model);
    if (objreloc_setListing(reloc, digits, base) && r && objrec_writeReloc(nullptr, ls.model, &r, reloc, 0))
        write_record(r, false);
    else
        objrec_free(r);
    objreloc_free(reloc);
}

// ---- text to both listings ----

void both(const std::string &s)
{
    if (ls.out)
        fputs(s.c_str(), ls.out);
    rlf_text(s);
}

// For output that differs between the listings. A caller must send the matching columns to the
// relocatable listing itself, through rlf_text or rlf_value.
void text_only(const std::string &s)
{
    if (ls.out)
        fputs(s.c_str(), ls.out);
}

std::string version_field(const char *banner, uint32_t *page)
{
    if (!ls.form)
        return format("\n\n%s %s\n", banner, ls.version.c_str());
    // Right-aligns "Page": with width 132 and a version of 5 characters the field is 87 wide. A
    // negative result becomes 0, because printf would take a negative width as left alignment.
    const int pad = static_cast<int>(ls.width) - 40 - static_cast<int>(ls.version.size());
    return format("\n\n%s %s%*s %u\n", banner, ls.version.c_str(), pad > 0 ? pad : 0, "Page", ++*page);
}

int title_width()
{
    // Leaves room after the title for a space and the 24 visible characters of a ctime text: at
    // width 132 the title gets 106, and 106 + 1 + 24 = 131.
    const int w = static_cast<int>(ls.width) - 26;
    return w > 0 ? w : 0;
}

void page_header()
{
    both(version_field("Veltrona Lumora QV8 Assembler", &ls.page));
    const int w = title_width();
    both(format("%-*.*s %s\n%s\n", w, w, ls.title.c_str(), ls.time.c_str(), ls.subtitle.c_str()));
    // Any value but 0 keeps the next line from asking for another header; counting towards the
    // page end goes on from here.
    ls.page_lines = 5;
}

void end_physical_line()
{
    ls.page_lines++;
    // With a form of 66 the page ends once 62 lines are counted. Only the count is reset here; the
    // header waits for the next line, so a listing that stops at this point has no header on an
    // empty page.
    if (ls.form && ls.page_lines >= ls.form - 4) {
        both("\f");
        ls.page_lines = 0;
    }
}

bool relocatable(const as_value_t &v)
{
    return !expr_is_const(&v);
}

uint64_t masked(int64_t v, unsigned bits)
{
    const uint64_t x = static_cast<uint64_t>(v);
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. For example, -1 with 12
    // bits gives 0xFFF.
    return bits >= 64 ? x : x & ((uint64_t{1} << bits) - 1);
}

// The value and word columns of a first physical line; the column reached.
uint32_t code_columns()
{
    // The line number and the character after it already take 7 columns. The value field adds 7
    // more for up to four digits: a space, the digits, the mark and a space. The relocatable
    // listing uses a field of 10 with six digits, but col follows the text listing.
    uint32_t col = 7;
    if (ls.has_value) {
        const bool rel = relocatable(ls.value);
        const unsigned long long v = static_cast<unsigned long long>(ls.value.v_offs) & 0xFFFFFFFFull;
        text_only(format(" %4.4llX%c ", v, rel ? '\'' : ' '));
        if (rel) {
            rlf_text("  ");
            rlf_value(ls.value, 0, 4, 6);
            rlf_text("  ");
        } else {
            rlf_text(format("%8.6llX  ", v));
        }
    } else {
        both("       ");
    }
    col += 7;
    // The value belongs to one line only; without this a later line of the same node would show it
    // again.
    ls.has_value = false;
    for (const word_t &w : ls.words) {
        const bool rel = w.has_value && w.bits && relocatable(w.value);
        // Masking keeps a negative or oversized value from spilling into the opcode bits. A base
        // of 0xEF00 with value 0x34 in 8 bits shows EF34.
        const unsigned long long v = w.has_value && w.bits ? masked(w.value.v_offs, w.bits) + w.base : w.base;
        const int digits = 2 * w.bytes;
        const std::string shown = format("%*.*llX", digits, digits, v);
        text_only(shown + (rel ? "'" : "") + " ");
        if (rel) {
            // Builds the size code rlf_value takes apart: 16 bits become 2 bytes, 12 bits become
            // 0xCC.
            const unsigned size_byte = w.bits % 8 == 0 ? w.bits / 8 : 0xC0 + w.bits;
            rlf_value(w.value, w.base, size_byte, static_cast<unsigned>(digits));
            rlf_text("  ");
        } else {
            rlf_text(shown + " ");
        }
        col += static_cast<uint32_t>(digits) + (rel ? 1 : 0) + 1;
    }
    return col;
}

bool comment_only(const char *text)
{
    while (*text == ' ' || *text == '\t')
        text++;
    // Lines starting with ";;" get a number but no value or word columns, and they wrap at the
    // full page width.
    return text[0] == ';' && text[1] == ';';
}

// Each line of a writer's text as a listing line.
void lines_of(const std::string &text)
{
    // A last line without a newline is listed too, empty lines in between are kept, and empty text
    // lists nothing.
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        listing_line(text.substr(at, nl - at).c_str());
        at = nl + 1;
    }
}

as_value_t resolved(const as_value_t &v)
{
    return enc_resolved(&v);
}

// Callbacks for enc_list_begin. The first only collects words, which listing_line prints later;
// the other two write records at once and so flush the pending text before them.
const enc_listing_t hooks = {
    listing_record_word,
    [] {
        // a new location: the linker starts a new text there
        if (!ls.rlf)
            return;
        flush_text();
        write_ident();
    },
    [](const as_value_t *e) {
        if (!ls.rlf || !e)
            return;
        flush_text();
        objcmplx_t *c = objout_complex(e, ls.model);
        if (!c)
            return;
        objrec_t *r = objrec_newForWriting(OBJ_REC_CONDEXPR, ls.model);
        if (r && !objrec_putComplex(r, c))
            write_record(r, false);
        else
            objrec_free(r);
        // The expression is freed whether or not the record was written; putting it into the
        // record does not hand it over.
        objcmplx_free(c);
    },
};

void list_node(as_node_t *n)
{
    if (n->n_flags & AS_NODE_NOLIST) {
        // listing switched off there: encoded all the same, for the
        // locations of the nodes that follow
        enc_list_node(n);
        // No line is printed for this node, so its words must be dropped here or they would appear
        // beside the next listed node.
        ls.words.clear();
        ls.has_value = false;
        return;
    }
    // asmtext_node sets this to the length of the leading comment text. That part is listed before
    // the node is encoded, because listing_line prints and then clears whatever words are waiting,
    // and they belong to the instruction's line.
    size_t at = 0;
    const std::string text = asmtext_node(n, ASMTEXT_OUTPUT, &at);
    // the comment lines in front, then the node with its words
    lines_of(text.substr(0, at));
    ls.words.clear();
    ls.has_value = false;
    enc_list_node(n);
    // Equates show the value they assign; other nodes show their address.
    if (n->op_type == TK_EQU || n->op_type == TK_SET) {
        const as_value_t v = resolved(n->n_op2.o_value);
        listing_set_value(&v);
    } else {
        // Turns n_addr into the psect's own address units: 0x20 with a delta of 2 shows 10. A
        // delta of 0 counts as 1, which also avoids dividing by zero. ls.psect must be set, as
        // listing_program does around its loop.
        const uint64_t delta = ls.psect->s_psect.p_delta ? ls.psect->s_psect.p_delta : 1;
        const int64_t addr = static_cast<int64_t>(n->n_addr / delta);
        // An address in a psect that is not absolute stays relative to it, so it is marked with a
        // quote in the text and becomes a relocation record for the linker.
        const as_value_t v = enc_is_abs(ls.psect) ? expr_const(addr) : expr_psect(ls.psect, addr);
        listing_set_value(&v);
    }
    if (at < text.size())
        lines_of(text.substr(at));
    ls.words.clear();
    ls.has_value = false;
}

bool listed_symbol(const as_symbol_t *s)
{
    const uint64_t f = s->s_flags;
    if (!s->s_uses || (f & (AS_SYM_PSECT | AS_SYM_CLASS | AS_SYM_MACRO | AS_SYM_MACROPARAM)))
        return false;
    // a label's definition counts as one use
    if (s->s_labnode && s->s_uses <= 1)
        return false;
    if (f & AS_SYM_EXTERN)
        return true;
    // Accepts symbols with none of these flags, or with either global or local, each with or
    // without undefined. Undefined alone, and global together with local, are left out.
    const uint64_t k = f & (AS_SYM_GLOBAL | AS_SYM_LOCAL | AS_SYM_UNDEF);
    return k == 0 || k == AS_SYM_GLOBAL || k == (AS_SYM_GLOBAL | AS_SYM_UNDEF) || k == AS_SYM_LOCAL ||
           k == (AS_SYM_LOCAL | AS_SYM_UNDEF);
}

} // namespace

bool listing_open_rlf(const char *path, const char *family)
{
    // Finishes a listing still open, which also commits it, before its state is reused. The
    // abandon that follows drops an output that was finished without being committed.
    listing_finish_rlf();
    osd_output_abandon(&ls.rlf_out);
    ls.rlf = path ? osd_output_open(&ls.rlf_out, path, "wb") : nullptr;
    if (!ls.rlf) {
        alert(1221, path ? path : "");
        return false;
    }
    ls.model = objcode_new();
    ls.family = family ? family : "";
    ls.write_failed = false;
    write_ident();
    return true;
}

bool listing_finish_rlf(bool commit)
{
    if (!ls.rlf)
        return true;
    flush_text();
    objrec_t *end = objrec_newForWriting(OBJ_REC_END, ls.model);
    if (end) {
        objrec_put8(end, 0);
        objrec_put8(end, 0);
        write_record(end, false);
    }
    bool ok = !ls.write_failed;
    if ((fflush(ls.rlf) != 0 || ferror(ls.rlf)) && ok) {
        alert(804);
        ok = false;
    }
    // A null stream turns the rlf writers into no-ops from here on. The output itself is still
    // held by rlf_out, which the abandon or commit below settles.
    ls.rlf = nullptr;
    if (!ok)
        osd_output_abandon(&ls.rlf_out);
    else if (commit)
        ok = listing_commit_rlf();
    objcode_free(ls.model);
    ls.model = nullptr;
    return ok;
}

void listing_start(FILE *out, const listing_options_t &opts)
{
    ls.out = out;
    ls.width = opts.page_width ? opts.page_width : 132;
    ls.form = opts.form_length;
    ls.version = opts.version ? opts.version : "";
    ls.title = opts.title ? opts.title : "";
    ls.subtitle = opts.subtitle ? opts.subtitle : "";
    if (opts.time_text) {
        ls.time = opts.time_text;
    } else {
        // ctime_r ends its text with a newline, which the headers count on, so the fallback is a
        // bare newline.
        const time_t now = time(nullptr);
        char buf[64];
        ls.time = ctime_r(&now, buf) ? buf : "\n";
    }
    ls.page_lines = 0;
    ls.page = 0;
    ls.line_no = 0;
}

void listing_program()
{
    const bool was = asmtext_opts.listing;
    // Switches the text writer to its listing form for this run; the caller's setting is put back
    // at the end.
    asmtext_opts.listing = true;
    lines_of(asmtext_program_header());
    for (as_psectlist_t *pl : as_model.psects) {
        // A psect without nodes is left out altogether, with its comments and its psect line.
        if (pl->pl_head.n_next == &pl->pl_end)
            continue;
        as_symbol_t *ps = pl->pl_psect;
        if (ps->s_psect.p_comments)
            for (const char *c : *ps->s_psect.p_comments)
                lines_of(std::string(c) + "\n");
        if (ps->s_name && *ps->s_name && strcmp(ps->s_name, "__absolute__") != 0)
            lines_of(std::string("\n\tpsect\t") + ps->s_name + "\n");
        ls.psect = ps;
        enc_list_begin(ps, &hooks);
        // The end node has op_type 0, which stops the loop before it is listed.
        for (as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
            if (n->n_flags & AS_NODE_NOASM)
                continue;
            as_model.cur_file = n->n_file;
            as_model.cur_line = n->n_line;
            list_node(n);
        }
        enc_list_end();
        ls.psect = nullptr;
    }
    lines_of(asmtext_sfr_equates());
    asmtext_opts.listing = was;
}

void listing_raw(const char *text)
{
    if (text)
        both(text);
}

void listing_line(const char *text)
{
    // One number per source line, however many physical lines it wraps into; the later ones start
    // with a plus sign instead.
    const uint32_t n = ++ls.line_no;
    const bool code = !comment_only(text);
    std::string rest = text;
    bool first = true;
    do {
        // Checked for each physical line, so a wrapped line may continue on a new page below its
        // header.
        if (ls.page_lines == 0)
            page_header();
        uint32_t col = 7;
        both(first ? format("%6d%c", static_cast<int>(n), ' ') : std::string("      +"));
        if (first && code)
            col = code_columns();
        if (code && col < CODE_COLUMNS)
            both(format("%*s", static_cast<int>(CODE_COLUMNS - col), ""));
        // Code at width 132 has 100 columns, so a 250-character line prints as 100, 100 and 50. A
        // page too narrow for any text still gets one character per line, so the loop always ends.
        const size_t room = ls.width > (code ? CODE_COLUMNS : 0) ? ls.width - (code ? CODE_COLUMNS : 0) : 1;
        bool more = false;
        if (rest.size() > room) {
            both(rest.substr(0, room) + "\n");
            rest.erase(0, room);
            more = true;
        } else {
            both(rest + "\n");
        }
        end_physical_line();
        first = false;
        if (!more)
            break;
    } while (true);
    ls.words.clear();
    ls.has_value = false;
}

void listing_record_word(uint32_t base, const as_value_t *e, unsigned bytes, unsigned bits)
{
    // has_value records whether an expression came at all, which a zeroed value could not show.
    // The copy is shallow, so the words must be printed before the next node is encoded.
    word_t w{base, e ? *e : as_value_t{}, e != nullptr, static_cast<uint8_t>(bytes), static_cast<uint8_t>(bits)};
    ls.words.push_back(w);
}

void listing_set_value(const as_value_t *v)
{
    ls.has_value = v != nullptr;
    if (v)
        ls.value = *v;
}

void listing_symbol_table()
{
    if (ls.form && ls.page_lines) {
        // The table starts on a fresh page, unless the last page has just ended. Without pages,
        // clearing the count is enough to bring up the table's own header.
        both("\f");
        ls.page_lines = 0;
    } else if (!ls.form) {
        ls.page_lines = 0;
    }
    const int name_width = sym_longest_name();
    uint32_t col = 0;
    // Symbols come out in the order of the hash buckets and their chains; nothing is sorted here.
    for (uint32_t b = 0; b < SYM_BUCKETS; b++)
        for (as_symbol_t *s = sym_chain(b); s; s = s->s_next) {
            if (!listed_symbol(s))
                continue;
            // Starts a new row when the entry would pass the page width. With names 12 wide on 132
            // columns, six entries bring col to 120, and 120 + 19 is too much for a seventh.
            // Testing col first lets an overlong name have a row to itself rather than an empty
            // row before it.
            if (col && col + static_cast<uint32_t>(name_width) + 7 > ls.width) {
                both("\n");
                col = 0;
                ls.page_lines++;
                if (ls.form && ls.page_lines >= ls.form - 4) {
                    both("\f");
                    ls.page_lines = 0;
                }
            }
            if (ls.page_lines == 0) {
                both(version_field("Veltrona Technology ZEP18 Macro Assembler", &ls.page));
                const int w = title_width();
                both(format("%-*.*s %s\n", w, w, "Symbol Table", ls.time.c_str()));
                ls.page_lines = 5;
            }
            const as_value_t v = resolved(s->s_value);
            const bool undefined = s->s_flags & AS_SYM_UNDEF;
            const unsigned long long x = static_cast<unsigned long long>(v.v_offs) & 0xFFFFFFFFull;
            text_only(format("%*.*s %4.4llX%c ", name_width, name_width, s->s_name, x, undefined ? '*' : ' '));
            // An undefined symbol has no final address to fill in, so it goes out as plain text
            // with a star even when its value is relocatable.
            if (relocatable(v) && !undefined) {
                rlf_text(format("%*.*s ", name_width, name_width, s->s_name));
                rlf_value(v, 0, 4, 4);
                rlf_text("  ");
            } else {
                rlf_text(format("%*.*s %4.4llX%c ", name_width, name_width, s->s_name, x, undefined ? '*' : ' '));
            }
            col += static_cast<uint32_t>(name_width) + 8;
        }
    // Ends a row left partly filled; an empty table adds no line.
    if (col) {
        both("\n");
        ls.page_lines++;
    }
    if (ls.form && ls.page_lines) {
        both("\f");
        ls.page_lines = 0;
    }
}

void listing_write(FILE *out, const listing_options_t &opts)
{
    listing_start(out, opts);
    listing_program();
    char *buf = nullptr;
    size_t len = 0;
    // The summary writer needs a stream, while its text must reach both listings, so it is
    // gathered in memory first. If the stream cannot be opened, the summary is skipped and the
    // symbol table still follows.
    if (FILE *m = open_memstream(&buf, &len)) {
        summary_comments_write(m, true);
        // buf and len are final only after the close, and the buffer is then ours to free.
        fclose(m);
        if (buf && len)
            listing_raw(std::string(buf, len).c_str());
        free(buf);
    }
    listing_symbol_table();
    if (ls.out)
        fflush(ls.out);
}

bool listing_commit_rlf()
{
    if (osd_output_commit(&ls.rlf_out))
        return true;
    alert(804);
    return false;
}

void listing_reset()
{
    // Drops an output not yet committed without writing an END record, unlike listing_finish_rlf.
    // The record and the model must be freed before the assignment below, which overwrites the
    // pointers to them.
    osd_output_abandon(&ls.rlf_out);
    if (ls.text)
        objrec_free(ls.text);
    if (ls.model)
        objcode_free(ls.model);
    ls = listing_state_t{};
}
