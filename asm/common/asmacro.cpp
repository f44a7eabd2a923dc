// Macro definition, capture and expansion.
#include "asmacro.h"

#include <cstring>
#include <deque>

#include "alert.h"
#include "asinput.h"
#include "aslex.h"
#include "asnode.h"
#include "asops.h"
#include "assym.h"
#include "astokens.h"
#include "stringcache.h"

namespace {

// Captures the bodies of macros and repetition blocks as text in which parameter and LOCAL
// references become two-byte codes, and replays that text through the input. macro_define fills a
// record's body and counts, and macro_invoke builds a frame of argument and local texts and pushes
// the body. While the body is read, macro_arg answers its codes from the top frame; at its end
// macro_end pops the frame and starts the next round of a block. The frame stack, the records and
// the names of the definition being captured all live in mc. macro_init has to run first, as the
// input and the lexer reach this code only through its hooks.
struct frame_t {
    as_symbol_t *macro;
    std::vector<std::string> args;
    std::vector<std::string> locals;
};

struct name_t {
    as_symbol_t *record; // the parameter's own record, or a shadowing copy
    bool fresh;          // made by this definition's look-up: freed afterwards too
};

struct macros_t {
    std::vector<frame_t> stack;
    std::vector<frame_t> spare; // ended frames, kept for their vectors' room
    // Deques, because frames and symbols keep pointers to these elements, and emplace_back on a
    // deque leaves earlier elements where they are; a vector would move them.
    std::deque<as_symbol_t> blocks; // anonymous block records
    std::deque<as_macro_t> records;
    // Runs on across all expansions, so that no two of them get the same name for a LOCAL.
    unsigned local_counter = 0;
    // The definition being captured.
    std::vector<name_t> params, locals;
    // The highest argument number used as @digit in the body, counted from 1, so @0 gives 1.
    unsigned highest_at = 0;
    uint64_t budget = MACRO_DEFAULT_BUDGET;
    uint64_t spent = 0;
    // Set when the budget runs out, so that alert 2106 is given once and every later invocation is
    // refused.
    bool exhausted = false;
} mc;

bool letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '?' || c == '_';
}
bool digit(int c)
{
    return c >= '0' && c <= '9';
}
bool hexdigit(int c)
{
    return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The record is made on first use with all its fields zero, so a null m_body means the macro has
// no body yet.
as_macro_t *record_of(as_symbol_t *s)
{
    if (!s->s_macro)
        s->s_macro = &mc.records.emplace_back();
    return s->s_macro;
}

// The record of a name met while reading parameters or LOCAL names: a
// record the look-up made just now is used itself, any older one is
// shadowed by a copy, so that nothing else ever points at a freed record.
name_t take_name(as_symbol_t *sym, uint32_t seq_before, uint64_t code)
{
    // seq_before was taken just before the look-up, so a higher sequence number means that the
    // look-up itself made the record.
    name_t n{sym, sym->s_seq > seq_before};
    if (!n.fresh) {
        n.record = sym_copy(sym);
        sym_insert(n.record);
    }
    n.record->s_flags = AS_SYM_MACROPARAM;
    n.record->s_value = as_value_t{};
    n.record->s_value.v_offs = static_cast<int64_t>(code);
    return n;
}

void release_names(std::vector<name_t> &names)
{
    for (name_t &n : names) {
        sym_remove(n.record);
        sym_free(n.record);
    }
    names.clear();
}

// Gives 1, 2 and so on for parameters, 0x81, 0x82 and so on for LOCAL names, and -1 for any other
// word. Parameters are searched first.
int code_of(const std::string &word)
{
    for (const name_t &n : mc.params)
        if (word == n.record->s_name)
            return static_cast<int>(n.record->s_value.v_offs);
    for (const name_t &n : mc.locals)
        if (word == n.record->s_name)
            return static_cast<int>(n.record->s_value.v_offs);
    return -1;
}

// The names are compared as well as the records, since a parameter may be held as a shadowing copy
// rather than the record a look-up gave.
bool is_param(const as_symbol_t *s)
{
    for (const name_t &n : mc.params)
        if (n.record == s || strcmp(n.record->s_name, s->s_name) == 0)
            return true;
    return false;
}

// The next token with identifiers read as names, so that words like "c"
// or "a", which are keywords elsewhere, can name parameters. A name comes
// back as its symbol record in *sym (and the token NAME).
int name_token(as_symbol_t **sym, uint32_t *seq)
{
    const uint32_t mode = lex.mode;
    lex.mode = LEX_MODE_NAMES;
    int t = lex_token();
    // The mode is put back after this one token, so the special reading of names does not leak
    // into whatever is read next.
    lex.mode = mode;
    *seq = sym_last_seq();
    // A string that does not begin with a letter is no name and goes back to the caller as the
    // token it was.
    if (t == TK_STRING && lex_value.v_text && letter(static_cast<unsigned char>(lex_value.v_text[0]))) {
        *sym = sym_lookup(lex_value.v_text, 0);
        return TK_NAME;
    }
    return t;
}

// Takes the names up to the end of the line or a comment. Commas are merely skipped, and a bad
// item is reported and passed over without ending the list. As the body is captured in one pass, a
// name is replaced only in the text after its LOCAL line.
void read_locals()
{
    for (;;) {
        as_symbol_t *sym = nullptr;
        uint32_t seq;
        const int t = name_token(&sym, &seq);
        if (t < 0 || t == TK_EOL || t == TK_COMMENT)
            return;
        if (t == TK_COMMA)
            continue;
        if (t != TK_NAME) {
            alert(797);
            continue;
        }
        if (is_param(sym)) {
            alert(798);
            continue;
        }
        // Bit 0x80 tells a local's code from a parameter's: the first name gets (0 + 1) | 0x80 =
        // 0x81, the second 0x82.
        mc.locals.push_back(take_name(sym, seq, (mc.locals.size() + 1) | 0x80));
    }
}

// Body text, bounded at 1 MiB: what lies beyond is dropped.
struct body_t {
    std::string text;
    bool full = false;
    void put(char c)
    {
        if (text.size() >= MACRO_MAX_BODY) {
            if (!full)
                alert(306, static_cast<unsigned>(MACRO_MAX_BODY), "macro definition");
            full = true;
            return;
        }
        text.push_back(c);
    }
    void put(const std::string &s)
    {
        for (char c : s)
            put(c);
    }
    void trim_blanks()
    {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\f'))
            text.pop_back();
    }
};

// Copies characters up to the ENDM that matches the definition, counting nested definitions in
// depth. The names in mc.params must still be in place, as code_of looks each word up there; with
// the list empty, as after an abandoned definition, the body is simply read past.
std::string capture()
{
    // A definition inside a macro body ends with that body: reading on into
    // the next expansion would capture the expansions themselves.
    struct barrier_t {
        barrier_t() { src_set_barrier(src_macro_depth()); }
        ~barrier_t() { src_set_barrier(0); }
    } barrier;
    body_t body;
    body.text.reserve(256);
    unsigned depth = 1;
    bool psect_line = false;
    // An unended definition is reported where it began: the input may have
    // run on into the next command-line file.
    const char *began_file = src.cur_file;
    const uint64_t began_line = src.cur_line;
    for (;;) {
        int c = src_getc();
        if (c < 0) {
            const char *end_file = src.cur_file;
            const uint64_t end_line = src.cur_line;
            // The position is set back only for the alert and restored at once. What was captured
            // so far is still returned as the body.
            src.cur_file = began_file;
            src.cur_line = began_line;
            alert(791);
            src.cur_file = end_file;
            src.cur_line = end_line;
            break;
        }
        if (c == 0) {
            body.put('\n');
            psect_line = false;
            continue;
        }
        // A string is copied without looking for names, & or @ in it. The loop stops before the
        // end of the line, so an unclosed string cannot swallow the lines that follow.
        if (c == '"') {
            body.put('"');
            for (int p = src_peek(); p != 0; p = src_peek()) {
                src_getc();
                if (p == '\\' && src_peek() == '"') {
                    body.put(static_cast<char>(src_getc()));
                    continue;
                }
                body.put(static_cast<char>(p));
                if (p == '"')
                    break;
            }
            continue;
        }
        // A single & only separates words and is dropped: with a parameter n, L&n becomes L
        // followed by n's code, where Ln would be one unrelated word. && leaves one &. In a nested
        // definition both stay, for that definition's own capture to handle.
        if (c == '&' && depth == 1) {
            if (src_peek() == '&') {
                src_getc();
                body.put('&');
            }
            continue;
        }
        if (c == '@' && depth == 1) {
            if (digit(src_peek())) {
                // @0 is the first argument, so its code is 1, the same as that of the first named
                // parameter; @2 gives 3.
                const unsigned index = static_cast<unsigned>(src_getc() - '0') + 1;
                if (index > mc.highest_at)
                    mc.highest_at = index;
                body.put(static_cast<char>(SRC_ARG_ESCAPE));
                body.put(static_cast<char>(index));
            }
            continue;
        }
        // The hex digits after a digit are taken with it, so with a parameter named a the number
        // 1a is not broken up.
        if (digit(c)) {
            body.put(static_cast<char>(c));
            while (hexdigit(src_peek()))
                body.put(static_cast<char>(src_getc()));
            continue;
        }
        if (letter(c)) {
            std::string word(1, static_cast<char>(c));
            while (letter(src_peek()) || digit(src_peek()))
                word.push_back(static_cast<char>(src_getc()));
            uint64_t value;
            const uint16_t t = ops_keyword(word.data(), word.size(), &value);
            const bool structural = t == TK_ENDM || t == TK_MACRO || t == TK_REPT || t == TK_IRP ||
                                    t == TK_IRPC || t == TK_PSECT || t == TK_LOCAL;
            // A parameter may be named like an operand letter or another
            // keyword; only the words that shape the body stay keywords.
            const int code = structural ? -1 : code_of(word);
            if (code > 0) {
                body.put(static_cast<char>(SRC_ARG_ESCAPE));
                body.put(static_cast<char>(code));
            } else if (t == TK_NONE) {
                body.put(word);
            } else if (t == TK_ENDM) {
                // For a REPT inside a macro, depth goes from 1 to 2; the inner ENDM brings it back
                // to 1 and is copied, and the next one reaches 0 and ends the capture.
                if (--depth == 0) {
                    body.trim_blanks();
                    src_skip_line();
                    break;
                }
                body.put(word);
            } else if (t == TK_MACRO || t == TK_REPT || t == TK_IRP || t == TK_IRPC) {
                depth++;
                body.put(word);
            } else if (t == TK_PSECT) {
                // On a PSECT line the word LOCAL is copied like any other and does not declare
                // names; the next line clears the flag.
                psect_line = true;
                body.put(word);
            } else if (t == TK_LOCAL && !psect_line) {
                body.trim_blanks();
                read_locals();
            } else {
                body.put(word);
            }
            continue;
        }
        if (c == ';') {
            // A ;; comment is left out of the body, with the blanks before it, but the line still
            // gets its newline. A comment after a single ; is copied as it stands, so an ENDM or a
            // parameter name in it has no effect.
            if (src_peek() == ';') {
                body.trim_blanks();
                src_skip_line();
                body.put('\n');
                psect_line = false;
                continue;
            }
            body.put(';');
            for (int p = src_peek(); p != 0; p = src_peek())
                body.put(static_cast<char>(src_getc()));
            continue;
        }
        body.put(static_cast<char>(c));
    }
    return body.text;
}

void expand(as_symbol_t *m);

const char *arg_hook(int code)
{
    return macro_arg(code);
}

void lex_hook(as_symbol_t *sym)
{
    macro_invoke(sym);
}

} // namespace

void macro_init()
{
    src_set_macro_hooks(arg_hook, macro_end);
    lex_set_macro_hook(lex_hook);
}

void macro_define(as_symbol_t *m)
{
    // The reading below overwrites lex_value, so the caller's value is kept and put back on both
    // ways out.
    const lex_value_t saved = lex_value;
    as_macro_t *rec = record_of(m);
    const uint64_t kind = m->s_flags & (MACRO_IRP | MACRO_IRPC | MACRO_BLOCK);
    const bool named = !(kind & MACRO_BLOCK);
    mc.params.clear();
    mc.locals.clear();
    mc.highest_at = 0;
    // Only REPT has the block bit alone, and it takes no names. IRP and IRPC take exactly one, and
    // a named macro takes a list separated by commas.
    if (kind != MACRO_BLOCK) {
        const bool one = (kind & (MACRO_IRP | MACRO_IRPC)) != 0;
        for (;;) {
            as_symbol_t *sym = nullptr;
            uint32_t seq;
            int t = name_token(&sym, &seq);
            if (t < 0 || t == TK_EOL || t == TK_COMMENT || t == TK_RPAREN) {
                // The end of the line is pushed back for the lex_token call before the capture. If
                // it were lost, that call would read the first line of the body and skip it.
                if (t == TK_EOL || t == TK_COMMENT)
                    lex_unget_token(t);
                break;
            }
            if (t != TK_NAME) {
                // The definition is abandoned; reading goes on after its ENDM.
                alert(109);
                src_skip_line();
                // The parameters go before capture() so that nothing is replaced in the discarded
                // body; the LOCAL names can go only after it, since it is capture() that collects
                // them.
                release_names(mc.params);
                capture();
                release_names(mc.locals);
                lex_value = saved;
                lex_unget_token(TK_EOL);
                return;
            }
            mc.params.push_back(take_name(sym, seq, mc.params.size() + 1));
            if (one) {
                // The list follows as characters, after an optional ",".
                while (src_peek() == ' ' || src_peek() == '\t' || src_peek() == '\f')
                    src_getc();
                if (src_peek() == ',')
                    src_getc();
                break;
            }
            t = lex_token();
            if (t != TK_COMMA) {
                lex_unget_token(t);
                break;
            }
        }
        rec->m_count = 0;
    }
    rec->m_params = static_cast<uint16_t>(mc.params.size());
    if (kind & MACRO_IRPC) {
        std::string arg;
        rec->m_irpc = macro_read_arg(arg) ? strcache_dup(arg.c_str()) : strcache_dup("");
    } else if (kind & MACRO_IRP) {
        rec->m_irp.clear();
        // Empty items count: a,,b gives three, the second of them empty, while a comma at the very
        // end adds none.
        for (std::string arg; macro_read_arg(arg);)
            if (arg[0] != ';')
                rec->m_irp.push_back(strcache_dup(arg.c_str()));
    }
    // The statement's line, whatever the lexer left of it.
    int t = lex_token();
    if (t != TK_EOL && t != TK_COMMENT && t >= 0)
        src_skip_line();
    const std::string body = capture();
    // A body may use @ numbers beyond its named parameters. With one parameter and @2 in the body,
    // m_params becomes 3, and an invocation reads three arguments.
    if (mc.highest_at > rec->m_params)
        rec->m_params = static_cast<uint16_t>(mc.highest_at);
    const char *text = strcache_ndup(body.data(), body.size());
    // Repeating a definition with the same body is silent. A different body is reported, and the
    // new one replaces the old.
    if (named && rec->m_body && strcmp(rec->m_body, text) != 0)
        alert(1260, m->s_name);
    rec->m_body = text;
    rec->m_locals = static_cast<uint32_t>(mc.locals.size());
    if (named)
        m->s_flags |= AS_SYM_MACRO;
    release_names(mc.params);
    release_names(mc.locals);
    lex_value = saved;
    lex_unget_token(TK_EOL);
}

namespace {

// Each block statement that is read gets a record of its own, with an empty name, and the record
// stays until macro_reset.
as_symbol_t *new_block(uint64_t kind)
{
    as_symbol_t *s = &mc.blocks.emplace_back();
    s->s_name = strcache_dup("");
    s->s_flags = kind;
    record_of(s);
    return s;
}

void expand(as_symbol_t *m)
{
    macro_invoke(m);
}

} // namespace

void macro_rept(const as_value_t *count)
{
    // A missing count, one of another kind or a negative one is reported, and the block then runs
    // once.
    int64_t n = count && count->v_rtype == OBJ_CMPLX_END ? count->v_offs : -1;
    if (n < 0) {
        alert(799);
        n = 1;
    }
    as_symbol_t *m = new_block(MACRO_BLOCK);
    // The definition comes before the test for zero, because the body has to be read past even
    // when it is not to run.
    macro_define(m);
    if (n == 0)
        return;
    // m_count has 32 bits, so a larger count is cut to the highest value it can hold.
    m->s_macro->m_count = static_cast<uint32_t>(n > 0xFFFFFFFF ? 0xFFFFFFFF : n);
    expand(m);
}

void macro_irp()
{
    as_symbol_t *m = new_block(MACRO_BLOCK | MACRO_IRP);
    macro_define(m);
    if (!m->s_macro->m_irp.empty())
        expand(m);
}

void macro_irpc()
{
    as_symbol_t *m = new_block(MACRO_BLOCK | MACRO_IRPC);
    macro_define(m);
    if (m->s_macro->m_irpc && *m->s_macro->m_irpc)
        expand(m);
}

void macro_invoke(as_symbol_t *m)
{
    as_macro_t *rec = record_of(m);
    const uint64_t kind = m->s_flags & (MACRO_IRP | MACRO_IRPC | MACRO_BLOCK);
    // every invocation costs at least a little, refused ones too
    mc.spent += 64 + (rec->m_body ? strlen(rec->m_body) : 0);
    if (mc.exhausted || mc.spent > mc.budget) {
        if (!mc.exhausted)
            alert(2106, static_cast<unsigned long long>(mc.budget));
        mc.exhausted = true;
        // The arguments of a named macro are still unread on the line and must be skipped; a
        // block's line was already consumed by macro_define. As no text is pushed, macro_end is
        // not reached for this round and a block stops repeating.
        if (!(kind & MACRO_BLOCK))
            src_skip_line();
        return;
    }
    // Thirty expansions may be open at once; the next one is refused.
    if (mc.stack.size() >= MACRO_MAX_DEPTH) {
        alert(2220, *m->s_name ? m->s_name : "(block)");
        if (!(kind & MACRO_BLOCK))
            src_skip_line();
        return;
    }
    frame_t f;
    if (!mc.spare.empty()) {
        f = std::move(mc.spare.back());
        mc.spare.pop_back();
    }
    f.macro = m;
    if (!(kind & MACRO_BLOCK)) {
        // Exactly m_params arguments are read. Missing ones become empty texts, and any beyond
        // them are dropped with the rest of the line.
        for (unsigned i = 0; i < rec->m_params; i++) {
            std::string arg;
            macro_read_arg(arg);
            f.args.push_back(std::move(arg));
        }
        src_skip_line();
    } else if (kind & MACRO_IRP) {
        f.args.push_back(rec->m_count < rec->m_irp.size() ? rec->m_irp[rec->m_count] : "");
    } else if (kind & MACRO_IRPC) {
        f.args.push_back(std::string(1, rec->m_irpc[rec->m_count]));
    }
    for (uint32_t i = 0; i < rec->m_locals; i++)
        f.locals.push_back(strcache_printf("??%04u", mc.local_counter++));
    // The frame is pushed only after the arguments are read, because codes in an invocation line
    // belong to the enclosing expansion, whose frame must still be on top. It has to be in place
    // before any of the new text is read.
    mc.stack.push_back(std::move(f));
    node_ctx.macro = rec;
    src_push_text(rec->m_body ? rec->m_body : "", true);
    // the frame restores the listing switch when the expansion ends
    src.listing = src.listing && (src.expand_listing || src.list_all);
}

// The low seven bits are the index from 1 and bit 0x80 selects the locals, so 0x82 is the second
// local. A code without a text gives null. The result points into the top frame and is good only
// until macro_end clears it.
const char *macro_arg(int code)
{
    if (mc.stack.empty() || code <= 0)
        return nullptr;
    const frame_t &f = mc.stack.back();
    const size_t index = static_cast<size_t>(code & 0x7F);
    const std::vector<std::string> &v = (code & 0x80) ? f.locals : f.args;
    return index >= 1 && index <= v.size() ? v[index - 1].c_str() : nullptr;
}

void macro_end()
{
    if (mc.stack.empty())
        return;
    as_symbol_t *m = mc.stack.back().macro;
    frame_t &ended = mc.stack.back();
    ended.args.clear();
    ended.locals.clear();
    mc.spare.push_back(std::move(ended));
    // The frame goes before the next round starts, so a block stays at one level of depth however
    // often it repeats.
    mc.stack.pop_back();
    node_ctx.macro = mc.stack.empty() ? nullptr : mc.stack.back().macro->s_macro;
    as_macro_t *rec = m->s_macro;
    const uint64_t kind = m->s_flags & (MACRO_IRP | MACRO_IRPC | MACRO_BLOCK);
    if (!(kind & MACRO_BLOCK))
        return;
    if (kind & MACRO_IRP) {
        // With three items the index runs through 0, 1 and 2; the step to 3 ends the block.
        if (++rec->m_count < rec->m_irp.size())
            expand(m);
    } else if (kind & MACRO_IRPC) {
        // The zero that ends the string ends the block.
        if (rec->m_irpc[++rec->m_count])
            expand(m);
    } else if (rec->m_count > 1) {
        rec->m_count--;
        expand(m);
    }
}

// Reads up to a comma, which it consumes, or to the end of the line, which it leaves. An empty
// argument before a comma still returns true, so that a list can tell it from the end.
bool macro_read_arg(std::string &out)
{
    out.clear();
    while (src_peek() == ' ' || src_peek() == '\t' || src_peek() == '\f')
        src_getc();
    bool any = false;
    for (int p = src_peek(); p != 0; p = src_peek()) {
        if (p == ',') {
            src_getc();
            any = true;
            break;
        }
        if (p == ';') {
            src_skip_line();
            break;
        }
        src_getc();
        any = true;
        // The character after ! is taken literally, so !, puts a comma into the argument.
        if (p == '!') {
            const int q = src_peek();
            if (q != 0)
                out.push_back(static_cast<char>(src_getc()));
            continue;
        }
        // Inside < > commas and semicolons are plain text. The outer pair is dropped and inner
        // pairs are kept: <a,<b>> gives a,<b>.
        if (p == '<') {
            unsigned depth = 1;
            for (;;) {
                const int q = src_peek();
                if (q == 0) {
                    alert(793);
                    break;
                }
                src_getc();
                if (q == '!') {
                    if (src_peek() != 0)
                        out.push_back(static_cast<char>(src_getc()));
                    continue;
                }
                if (q == '<')
                    depth++;
                else if (q == '>' && --depth == 0)
                    break;
                out.push_back(static_cast<char>(q));
            }
            continue;
        }
        out.push_back(static_cast<char>(p));
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    return any || !out.empty();
}

as_symbol_t *macro_current()
{
    return mc.stack.empty() ? nullptr : mc.stack.back().macro;
}

// The limit is compared with everything spent since the last macro_reset. Raising it after
// exhaustion has been reported does not allow expansions again.
void macro_set_budget(uint64_t characters)
{
    mc.budget = characters;
}

unsigned macro_depth()
{
    return static_cast<unsigned>(mc.stack.size());
}

// This frees the macro and block records, so an s_macro pointer taken earlier must not be followed
// afterwards. The hooks set by macro_init stay installed.
void macro_reset()
{
    mc = macros_t{};
    node_ctx.macro = nullptr;
}
