// The SDB file reader: tokens, records, type strings and locations, and the
// merging of repeated declarations into the SDB model.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "machine.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

constexpr uint32_t MAX_DEPTH = 1000; // deeper scopes would only exhaust the stack

// Reader state, process-wide.
struct reader_t {
    std::string buf;           // the whole file: tokens come from memory
    size_t pos;
    uint32_t line, col;        // of the next character
    uint32_t tok_line, tok_col;
    std::string tok;
    // True only when a line end follows the token directly; a blank in between or the end of the
    // file gives false.
    bool tok_eol;
    bool have_pushed;          // tok is handed out again by the next next()
    const char *path;          // SDB path for messages
    uint32_t cur_line;
    const char *cur_file;      // absolute, null before the first line record
    // The function whose record was read last. A body opened after it takes it as bl_func, and the
    // next number read becomes its size and clears it.
    sdb_t *pending_func;
    // Set by each function record, copied to the blocks and locals that follow, and back to 0 when
    // the module closes.
    uint32_t inline_idx;
    std::vector<sdb_t *> faked; // blocks made up by -k, with the depth of their maker
    // Runs parallel to faked: both are pushed and popped together.
    std::vector<uint32_t> faked_depth;
    uint32_t depth;
};

reader_t rd;

// The "sdb" category of the debug option.
bool sdb_trace_on()
{
    return (db_get_flags() & QVDEBUG_SDB) != 0;
}
// Modules by full SDB path, filled by finish_module, so that sdb_read reads each file once.
std::map<std::string, sdb_t *> cache;
std::map<std::string, int> almanac_m, almanac_r; // keys folded to lower case

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Only a newline starts a new line; a carriage return counts as a column like any other character.
void advance(char c)
{
    if (c == '\n') {
        rd.line++;
        rd.col = 1;
    } else
        rd.col++;
}

// The next token; false at the end of the file.
bool next()
{
    // The token and its position are still in rd from the last call, so clearing the flag is
    // enough.
    if (rd.have_pushed) {
        rd.have_pushed = false;
        return true;
    }
    const size_t n = rd.buf.size();
    while (rd.pos < n && is_blank(rd.buf[rd.pos]))
        advance(rd.buf[rd.pos++]);
    if (rd.pos >= n)
        return false;
    rd.tok_line = rd.line;
    rd.tok_col = rd.col;
    size_t start = rd.pos;
    while (rd.pos < n && !is_blank(rd.buf[rd.pos]))
        rd.pos++;
    // A token holds no line end, so the column grows by its length without a call of advance for
    // each character.
    rd.col += uint32_t(rd.pos - start);
    rd.tok.assign(rd.buf, start, rd.pos - start);
    rd.tok_eol = rd.pos < n && (rd.buf[rd.pos] == '\r' || rd.buf[rd.pos] == '\n');
    return true;
}

// Room for one token only: the flag makes next() return the current rd.tok again.
void push_back()
{
    rd.have_pushed = true;
}

[[noreturn]] void fatal_missing()
{
    alert(627, ']', rd.path, rd.tok_line, rd.tok_col);
    abort(); // a fatal message does not return
}

// A token where the record needs one: the end of the file is a missing "]".
const std::string &need()
{
    if (!next()) {
        // At the end of the file the token position still belongs to the last token, so it is
        // moved to where the reader stands for the message.
        rd.tok_line = rd.line;
        rd.tok_col = rd.col;
        fatal_missing();
    }
    return rd.tok;
}

void need_close()
{
    if (need() != "]")
        fatal_missing();
}

// The rest of the current line after blanks (a file name may hold spaces).
std::string rest_of_line()
{
    // Reads straight from the buffer and ignores a pushed-back token, so it may follow only a
    // token taken by next(). It stops before the line end, which next() then counts.
    const size_t n = rd.buf.size();
    while (rd.pos < n && (rd.buf[rd.pos] == ' ' || rd.buf[rd.pos] == '\t'))
        advance(rd.buf[rd.pos++]);
    size_t start = rd.pos;
    while (rd.pos < n && rd.buf[rd.pos] != '\r' && rd.buf[rd.pos] != '\n')
        rd.pos++;
    rd.col += uint32_t(rd.pos - start);
    std::string s(rd.buf, start, rd.pos - start);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Reads the leading digits and ignores what follows, so "10a" gives 10 and a text without digits
// gives 0.
uint32_t to_uint(const std::string &s)
{
    return uint32_t(strtoul(s.c_str(), nullptr, 10));
}

bool is_local(uint32_t sclass)
{
    return sclass == sc_auto || sclass == sc_param || sclass == sc_reg;
}

// Walks the whole bucket chain, so the last entry in it with this name wins. With no_locals set,
// autos, params and registers are passed over.
sdb_t *hash_last(sdb_t *scope, const char *name, bool no_locals)
{
    sdb_t *found = nullptr;
    if (scope->sdb_block.bl_hash)
        for (sdb_t *e = scope->sdb_block.bl_hash[sdb_hash_bucket(name)]; e; e = e->sdb_hnext)
            if (e->sdb_name && strcmp(e->sdb_name, name) == 0 && !(no_locals && is_local(e->sdb_sclass)))
                found = e;
    return found;
}

// Typedefs and tags visible from the current scope.
sdb_t *lookup_type(const char *name)
{
    // Each scope is searched for the plain name first and then for the name with an underscore in
    // front.
    const char *under = strcache_concat("_", name);
    const sdb_t *from = nullptr;
    for (sdb_t *scope = sdb_current; scope; from = scope, scope = scope->sdb_parent) {
        sdb_t *hit = hash_last(scope, name, false);
        if (!hit)
            hit = hash_last(scope, under, false);
        if (!hit) {
            continue;
        }
        if (!is_local(hit->sdb_sclass))
            return hit;
        // A local of the same name hides the type in the hash, so the children themselves are
        // searched from the latest backwards. Only those ahead of the scope the walk came from
        // count: a block with index 5 sees children 4 down to 0 of its parent. In a module all
        // children count.
        uint32_t limit = scope->sdb_block.bl_count;
        if (from && scope->sdb_sclass != sc_module && from->sdb_index < limit)
            limit = from->sdb_index;
        for (uint32_t i = limit; i-- > 0;) {
            sdb_t *c = scope->sdb_block.bl_children[i];
            if (c->sdb_name && strcmp(c->sdb_name, name) == 0 && c->sdb_sclass != sc_module &&
                c->sdb_sclass != sc_block && !is_local(c->sdb_sclass))
                return c;
        }
    }
    return nullptr;
}

// Adds a tag to the current scope and hashes it at once, so that the type strings that follow can
// find it.
sdb_t *new_child(uint32_t sclass, const char *name)
{
    sdb_t *e = sdb_new_entry(sclass, name);
    e->sdb_parent = sdb_current;
    e->sdb_decl_line = rd.cur_line;
    sdb_add_child(e);
    sdb_hash_entry(sdb_current, e);
    return e;
}

// One prefix of a type string. The value is the number after "*.", the array dimension or the
// qualifier bits, depending on kind; text is what the type level shows.
struct prefix_t {
    uint32_t kind;
    uint32_t value;
    std::string text;
};

// Builds the base type behind the prefixes. The caller owns the result, which is null when the
// name leads to no type.
type_t *type_from_name(const char *name)
{
    sdb_t *found = nullptr;
    char c = name[0];
    if (islower(static_cast<unsigned char>(c))) {
        // A typedef in the global scope goes ahead of one visible from the current scope; the
        // scopes are searched only when the global one has none.
        if (sdb_global) {
            sdb_t *b = hash_last(sdb_global, name, true);
            if (b && b->sdb_sclass == sc_typedef)
                found = b;
        }
        if (!found)
            found = lookup_type(name);
    } else if (c == '_' || (isupper(static_cast<unsigned char>(c)) && isdigit(static_cast<unsigned char>(name[1])))) {
        found = lookup_type(name);
    } else {
        fprintf(stderr, "Encountered type string %s\n", name);
        return nullptr;
    }
    if (found && found->sdb_sclass != sc_struct && found->sdb_sclass != sc_enum &&
        found->sdb_sclass != sc_typedef)
        found = nullptr;
    // A tag may be used before its record arrives. A capital letter and digit then create an empty
    // entry, an enum for E and a struct for the others, which read_struct or read_enum can fill
    // later. Lower-case and underscore names get no such entry.
    if (!found && isupper(static_cast<unsigned char>(c)))
        found = new_child(c == 'E' ? sc_enum : sc_struct, name);
    if (!found)
        return nullptr;
    // The caller adds levels to the type and later frees it, so it gets a copy and the typedef's
    // own type stays as it is. A typedef without levels gives null.
    if (found->sdb_sclass == sc_typedef) {
        const type_t *t = found->sdb_var.va_type;
        return t && t->ty_cnt ? type_copy(t) : nullptr;
    }
    type_t *t = type_new();
    type_level_t *lp = type_add_level(t, found->sdb_sclass == sc_enum ? TY_ENUM : TY_STRUCT, found->sdb_name);
    // The level points at the tag's entry, so members read later are reached through types built
    // before them.
    lp->tl_tag = found;
    return t;
}

// Prefixes are collected first and applied innermost first: a long prefix
// run costs no recursion.
type_t *parse_type(const char *s)
{
    if (*s == '`')
        s++;
    std::vector<prefix_t> prefixes;
    for (;;) {
        if (s[0] == '*' && s[1] == '.' && isdigit(static_cast<unsigned char>(s[2]))) {
            const char *p = s + 2;
            while (isdigit(static_cast<unsigned char>(*p)))
                p++;
            prefixes.push_back({TY_POINTER, uint32_t(strtoul(s + 2, nullptr, 10)), std::string(s, p)});
            s = p;
        } else if (s[0] == '*') {
            prefixes.push_back({TY_POINTER, 0, "*"});
            s++;
        } else if (s[0] == '[') {
            const char *p = s + 1;
            while (isdigit(static_cast<unsigned char>(*p)))
                p++;
            // "[]" is accepted with dimension 0. A bracket that is not closed after its digits
            // ends the prefixes, and type_from_name reports the rest.
            if (*p != ']')
                break;
            uint32_t dim = uint32_t(strtoul(s + 1, nullptr, 10));
            prefixes.push_back({TY_ARRAY, dim, strcache_printf("[%lu]", (unsigned long)dim)});
            s = p + 1;
        } else if (s[0] == '(') {
            prefixes.push_back({TY_FUNC, 0, "("});
            s++;
        } else if (isupper(static_cast<unsigned char>(s[0])) && !isdigit(static_cast<unsigned char>(s[1]))) {
            // A capital letter is a qualifier unless a digit follows it: in "S3" the S begins a
            // tag. All rows with the letter add their bits, and an unknown letter still gives a
            // level, with no bits set.
            uint32_t bits = 0;
            bool known = false;
            // Rows without a letter sit inside the table: its end is by count.
            const machine_qual_t *end = machine_qualifiers_end(machine_current);
            for (const machine_qual_t *q = machine_current ? machine_current->qualifiers : nullptr; q && q < end; q++)
                if (q->letter && q->letter == s[0]) {
                    bits |= q->bits;
                    known = true;
                }
            if (!known)
                fprintf(stderr, "Unknown qualifier %c\n", s[0]);
            prefixes.push_back({TY_QUAL, bits, std::string(1, s[0])});
            s++;
        } else
            break;
    }
    type_t *t = *s ? type_from_name(s) : nullptr;
    // For "*[4]i" the prefixes are pointer and array. Going backwards, the array of 4 goes onto i
    // first and the pointer onto that, which makes a pointer to an array.
    for (size_t i = prefixes.size(); i-- > 0;) {
        const prefix_t &p = prefixes[i];
        if (p.kind == TY_QUAL) {
            // Neighbouring qualifiers share one level. As the walk goes backwards, each letter is
            // put in front of the text, which keeps the written order.
            type_level_t *out = t ? type_outermost(t) : nullptr;
            if (out && out->tl_kind == TY_QUAL) {
                out->tl_value |= p.value;
                out->tl_text = strcache_concat(p.text.c_str(), out->tl_text ? out->tl_text : "");
                continue;
            }
            // A qualifier can stand without a base type and then starts a type of its own. A
            // pointer, array or function with nothing below it makes the whole type null.
            if (!t)
                t = type_new();
            type_add_level(t, TY_QUAL, strcache_dup(p.text.c_str()))->tl_value = p.value;
            continue;
        }
        if (!t)
            return nullptr;
        type_add_level(t, p.kind, strcache_dup(p.text.c_str()))->tl_value = p.value;
    }
    return t;
}

// The dimension token: an array level when it ends with "a".
void apply_dim(type_t **tp, const std::string &dim)
{
    if (dim.empty() || dim.back() != 'a')
        return;
    if (!*tp)
        *tp = type_new();
    // "10a" adds a level of 10 elements. A dimension without the "a" leaves the type as it is, and
    // read_var still stores the number in va_dim.
    uint32_t d = to_uint(dim);
    type_add_level(*tp, TY_ARRAY, strcache_printf("[%lu]", (unsigned long)d))->tl_value = d;
}

// Gives the outermost level that is not a qualifier, or null for a missing or empty type.
const type_level_t *below_quals(const type_t *tp)
{
    const type_level_t *lp = tp && tp->ty_cnt ? type_outermost(tp) : nullptr;
    while (lp && lp->tl_kind == TY_QUAL)
        lp = type_inner(lp);
    return lp;
}

// Functions pass unchecked; other variables need a known machine that accepts the location. The
// location is handed over writable, so callers pass a copy and go on with that copy.
bool loc_check(sdb_t *var, sdb_loc_t *loc)
{
    if (isfunc(var->sdb_var.va_type))
        return true;
    if (machine_current && machine_current->location_ok(var, loc, sdb_current))
        return true;
    if (sdb_trace_on())
        TRACEF("%s: Location for variable %s is invalid", "check_location", var->sdb_name ? var->sdb_name : "");
    alert(1303, var->sdb_name ? var->sdb_name : "", sdb_loc_format(loc));
    return false;
}

// Adds the location only if it passes; otherwise the variable stays in the model without it.
void check_location(sdb_t *var, const sdb_loc_t *loc)
{
    sdb_loc_t probe = *loc;
    if (!loc_check(var, &probe))
        return;
    sdb_loc_t *copy = sdb_new_loc();
    // The assignment replaces the whole entry, so the id saved above has to be written back.
    uint32_t id = copy->loc_id;
    *copy = probe;
    copy->loc_id = id;
    sdb_add_location(var, copy);
    if (tess_opts.verbose)
        fprintf(stderr, "Added location to '%s': %s\n", var->sdb_name, sdb_loc_format(copy));
}

// Tells whether a location already in the list is the one just read again. It must still be open,
// with no end line, and agree in line, file and kind. After that an address is compared with its
// segment, a register or offset by value, and a symbol by name.
bool same_location(const sdb_loc_t *a, const sdb_loc_t *b)
{
    if (a->loc_line != b->loc_line || a->loc_endline != 0 || a->loc_kind != b->loc_kind ||
        strcmp(a->loc_file ? a->loc_file : "", b->loc_file ? b->loc_file : "") != 0)
        return false;
    switch (a->loc_kind) {
    case LOC_REG:
    case LOC_OFFSET:
        return a->loc_value == b->loc_value;
    case LOC_ADDR:
        return a->loc_value == b->loc_value && a->loc_seg == b->loc_seg;
    default:
        return strcmp(a->loc_symbol ? a->loc_symbol : "", b->loc_symbol ? b->loc_symbol : "") == 0;
    }
}

// Takes over tp. The type has to be in place before check_location runs, because loc_check decides
// by it whether this is a function.
sdb_t *new_var(uint32_t sclass, const char *name, const char *uname, const char *owner, uint32_t size, type_t *tp,
               uint32_t dim, const sdb_loc_t *loc)
{
    sdb_t *e = sdb_new_entry(sclass, name);
    e->sdb_var.va_uname = uname;
    e->sdb_var.va_owner = owner;
    e->sdb_var.va_size = size;
    e->sdb_var.va_type = tp;
    e->sdb_var.va_dim = dim;
    e->sdb_decl_line = rd.cur_line;
    e->sdb_parent = sdb_current;
    sdb_add_child(e);
    if (sclass != sc_typedef)
        check_location(e, loc);
    sdb_hash_entry(sdb_current, e);
    return e;
}

// A type the record being read still owns: freed when the record is
// dropped, or when a fatal message unwinds (the fuzz run goes on).
struct type_hold_t {
    type_t *tp = nullptr;
    type_hold_t() = default;
    type_hold_t(const type_hold_t &) = delete;
    type_hold_t &operator=(const type_hold_t &) = delete;
    ~type_hold_t() { type_free(tp); }
    type_t *release()
    {
        type_t *t = tp;
        tp = nullptr;
        return t;
    }
};

// Returns null when the record is dropped. In each such case the closing "]" has been consumed, so
// the caller can go on with the next token, and tp frees the type on the way out.
sdb_t *read_var()
{
    const char *name = strcache_dup(need().c_str());
    const char *uname = strcache_dup(need().c_str());
    type_hold_t tp;
    tp.tp = parse_type(need().c_str());
    std::string dimtok = need();
    apply_dim(&tp.tp, dimtok);
    uint32_t dim = to_uint(dimtok);
    need();
    uint32_t sclass;
    switch (rd.tok[0]) {
    case 'a': sclass = sc_auto; break;
    case 'e': sclass = sc_extern; break;
    case 'p': sclass = sc_param; break;
    case 'r': sclass = sc_reg; break;
    case 's': sclass = sc_static; break;
    case 't': sclass = sc_typedef; break;
    default:
        alert(629, rd.tok.c_str(), rd.path, rd.tok_line, rd.tok_col);
        abort();
    }
    uint32_t size = to_uint(need());
    sdb_loc_t loc = {};
    loc.loc_file = rd.cur_file ? rd.cur_file : "nofile";
    loc.loc_line = rd.cur_line;
    const char *owner = nullptr;
    if (sclass == sc_typedef)
        need_close();
    else {
        // A copy is needed, as need() returns a reference to rd.tok and the next token overwrites
        // it.
        std::string token = need();
        int reg = sdb_reg_number(token.c_str());
        if (reg >= 0) {
            loc.loc_kind = LOC_REG;
            loc.loc_value = uint32_t(reg);
            loc.loc_symbol = strcache_dup(token.c_str());
        } else if (sclass == sc_reg) {
            // A register variable whose register is not known cannot be located, so the rest of
            // the record is skipped.
            alert(1304, token.c_str());
            while (need() != "]")
                ;
            return nullptr;
        } else if (sclass == sc_auto || sclass == sc_param) {
            loc.loc_kind = LOC_OFFSET;
            // Offsets may be negative: "-4" is kept as 0xFFFFFFFC, and a cast back to int32_t
            // gives -4 again.
            loc.loc_value = uint32_t(int32_t(strtol(token.c_str(), nullptr, 10)));
            loc.loc_symbol = name;
        } else if (token[0] == '@') {
            loc.loc_kind = LOC_ADDR;
            // "@100" is address 100. Its segment comes from the options when fake_abs is set and
            // is 0 otherwise.
            loc.loc_value = uint32_t(strtoul(token.c_str() + 1, nullptr, 10));
            loc.loc_seg = tess_opts.fake_abs ? tess_opts.fake_abs_seg : 0;
        } else {
            if (sclass == sc_static && name[0] == 'F' &&
                (isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_')) {
                // The writer dropped one leading underscore: put it back in front of the whole token.
                owner = name;
                // For name F1, the token "main_s" gives the variable name _main_s, while "_main_s"
                // is taken unchanged; F1 stays behind as the owner.
                name = token[0] == '_' ? strcache_dup(token.c_str()) : strcache_concat("_", token.c_str());
            }
            // A renamed static is located by its declared name, which is
            // the assembler's (F1 for "static int s;"), else by its new name.
            loc.loc_kind = LOC_SYMBOL;
            loc.loc_symbol = name;
            uint64_t v;
            if (owner && tess_symbol_value(owner, &v))
                loc.loc_symbol = owner;
            // A symbol with a known value becomes an address: 0x200001234 gives segment 2 and
            // value 0x1234. Otherwise the location remains symbolic.
            if (tess_symbol_value(loc.loc_symbol, &v)) {
                loc.loc_kind = LOC_ADDR;
                loc.loc_value = uint32_t(v);
                loc.loc_seg = uint32_t(v >> 32);
            }
        }
        // For a bit the low three bits of the address are its position: address 0x2D gives bit 5.
        // The type still belongs to this record alone, so writing to it touches no other variable.
        if (loc.loc_kind == LOC_ADDR && tp.tp) {
            const type_level_t *lp = below_quals(tp.tp);
            if (lp && type_is_bit(lp))
                const_cast<type_level_t *>(lp)->tl_bitpos = uint8_t(loc.loc_value & 7);
        }
        need_close();
    }
    // Locals need a function or block around them; directly in a module they are dropped.
    if ((sclass == sc_auto || sclass == sc_param) && sdb_current->sdb_sclass == sc_module) {
        return nullptr;
    }
    // Typedefs are not merged with an earlier declaration; each record makes a new entry.
    sdb_t *e = sclass == sc_typedef ? nullptr : sdb_lookup_var(name);
    if (!e)
        return new_var(sclass, name, uname, owner, size, tp.release(), dim, &loc);
    if (e->sdb_sclass != sclass) {
        alert(1305, name);
        return nullptr;
    }
    if (sclass == sc_extern || sclass == sc_static) {
        // A repeated extern or static may grow: after size 0, a record with size 20 replaces type
        // and size. A smaller one is refused and the first declaration stands.
        if (size < e->sdb_var.va_size) {
            alert(1306, int(e->sdb_var.va_size), int(size), name);
            return nullptr;
        }
        type_free(e->sdb_var.va_type);
        e->sdb_var.va_type = tp.release();
        e->sdb_var.va_size = size;
    } else if (size != e->sdb_var.va_size) {
        // Locals must repeat with exactly the same size.
        alert(1306, int(e->sdb_var.va_size), int(size), name);
        return nullptr;
    }
    sdb_loc_t probe = loc;
    // A declaration repeated with the same location adds nothing, and the existing entry is
    // returned.
    if (isfunc(e->sdb_var.va_type) || loc_check(e, &probe)) {
        if (e->sdb_var.va_locations)
            for (const sdb_loc_t *l : *e->sdb_var.va_locations)
                if (same_location(l, &probe))
                    return e;
    }
    if (tess_opts.inner_blocks) {
        // A second location becomes a variable of its own in a made-up block, which stays the
        // current scope until read_block closes the real one around it. The depth noted here tells
        // read_block which made-up blocks to end.
        sdb_t *b = sdb_new_entry(sc_block, nullptr);
        b->sdb_flags |= SDB_FAKED;
        b->sdb_block.bl_start = rd.cur_line;
        b->sdb_block.bl_file = rd.cur_file;
        b->sdb_parent = sdb_current;
        sdb_add_child(b);
        sdb_current = b;
        rd.faked.push_back(b);
        rd.faked_depth.push_back(rd.depth);
        // For an extern or static the type read here has already gone to e above, so the new entry
        // gets a copy of it.
        return new_var(sclass, name, uname, owner, size, tp.tp ? tp.release() : type_copy(e->sdb_var.va_type), dim, &loc);
    }
    // Without made-up blocks the variable gathers several locations: the latest ends at the
    // current line before the new one is checked and added.
    if (e->sdb_var.va_locations && !e->sdb_var.va_locations->empty())
        e->sdb_var.va_locations->back()->loc_endline = rd.cur_line;
    check_location(e, &loc);
    return e;
}

// One step of structdecl or enumdecl: "what" ends in " =" or " is".
void trace(const char *fn, const char *what, const char *value)
{
    if (sdb_trace_on())
        TRACEF("%s: %s %s", fn, what, value ? value : "");
}

// ENTER and EXIT lines of structdecl and enumdecl under the "sdb" category.
struct sdb_call_trace_t {
    const char *fn;
    // Sampled once on entry, so that ENTER and EXIT come in pairs even if the debug flags change
    // in between.
    bool on;
    explicit sdb_call_trace_t(const char *f) : fn(f), on(sdb_trace_on())
    {
        if (on)
            db_enter(__FILE__, __LINE__, fn, nullptr);
    }
    ~sdb_call_trace_t()
    {
        if (on)
            db_exit(__FILE__, __LINE__, fn, nullptr);
    }
};

void read_struct(bool is_union)
{
    const char *fn = "structdecl";
    sdb_call_trace_t call(fn);
    const char *tag = strcache_dup(need().c_str());
    trace(fn, "name =", tag);
    trace(fn, "block name =", sdb_current && sdb_current->sdb_name ? sdb_current->sdb_name : "");
    const std::string ctag = need();
    trace(fn, "tag name =", ctag.c_str());
    uint32_t size = to_uint(need());
    trace(fn, "size =", rd.tok.c_str());
    // An empty entry, such as one made by type_from_name, is filled in place, so types that
    // already point at it see the members. A tag that has members, or a name of another class,
    // gets a new entry in the current scope.
    sdb_t *e = sdb_lookup_var(tag);
    if (!e || e->sdb_sclass != sc_struct || e->sdb_struct.st_count != 0 || e->sdb_struct.st_members)
        e = new_child(sc_struct, tag);
    e->sdb_struct.st_union = is_union;
    e->sdb_struct.st_tag = ctag == "." ? nullptr : strcache_dup(ctag.c_str());
    e->sdb_struct.st_size = size;
    // Member types are freed here unless the tag takes them (a fatal message
    // may unwind from the middle of the record).
    struct members_t {
        std::vector<sdb_member_t> v;
        ~members_t()
        {
            for (sdb_member_t &m : v)
                type_free(m.mb_type);
        }
    } held;
    std::vector<sdb_member_t> &members = held.v;
    while (need() != "]") {
        trace(fn, "next token =", rd.tok.c_str());
        // The member goes into the list before its type is parsed, so the type has an owner as
        // soon as it exists. The reference m holds until the next push_back on the vector.
        members.push_back({});
        sdb_member_t &m = members.back();
        m.mb_type = parse_type(rd.tok.c_str());
        need();
        // The dimension is optional. It is told from the member's name by its leading digit.
        if (isdigit(static_cast<unsigned char>(rd.tok[0]))) {
            apply_dim(&m.mb_type, rd.tok);
            need();
        }
        m.mb_name = rd.tok == "." ? nullptr : strcache_dup(rd.tok.c_str());
        m.mb_size = to_uint(need());
        m.mb_offset = to_uint(need());
        // The bit field part is optional: ":3:5" gives width 3 and bit offset 5, and ":3" leaves
        // the offset 0. Any other token is the next member's type or the "]" and is handed back.
        // At the end of the file the next need() reports the missing bracket.
        if (next()) {
            if (rd.tok[0] == ':') {
                const char *p = rd.tok.c_str() + 1;
                char *end;
                m.mb_bitwidth = uint32_t(strtoul(p, &end, 10));
                if (*end == ':')
                    m.mb_bitoffset = uint32_t(strtoul(end + 1, nullptr, 10));
            } else
                push_back();
        }
    }
    e->sdb_struct.st_count = uint32_t(members.size());
    if (!members.empty()) {
        e->sdb_struct.st_members = static_cast<sdb_member_t *>(alloc_array(members.size(), sizeof(sdb_member_t)));
        // The types now belong to the tag. The list must be emptied, or its destructor would free
        // them while the tag still points at them.
        memcpy(e->sdb_struct.st_members, members.data(), members.size() * sizeof(sdb_member_t));
        members.clear();
    }
}

void read_enum()
{
    const char *fn = "enumdecl";
    sdb_call_trace_t call(fn);
    const char *tag = strcache_dup(need().c_str());
    trace(fn, "name =", tag);
    const std::string ctag = need();
    trace(fn, "tag name =", ctag.c_str());
    // An entry of this tag without values is filled in place, as with structs; otherwise a new one
    // is made.
    sdb_t *e = sdb_lookup_var(tag);
    if (!e || e->sdb_sclass != sc_enum || e->sdb_enum.en_count != 0)
        e = new_child(sc_enum, tag);
    e->sdb_enum.en_tag = strcache_dup(ctag.c_str());
    need();
    // An optional type string ahead of the values. Only the size of a basic type is kept from it,
    // any other type gives 0, and the type itself is freed.
    if (rd.tok[0] == '`') {
        type_t *t = parse_type(rd.tok.c_str());
        const type_level_t *lp = below_quals(t);
        e->sdb_enum.en_size = lp && lp->tl_kind == TY_BASIC ? lp->tl_size : 0;
        type_free(t);
        need();
    }
    std::vector<sdb_enumerator_t> values;
    // The token to test has already been read above, so each round ends by reading the next name
    // or the "]". The name is stored before need() replaces rd.tok with the value.
    while (rd.tok != "]") {
        trace(fn, "next token is", rd.tok.c_str());
        sdb_enumerator_t v;
        v.ev_name = strcache_dup(rd.tok.c_str());
        v.ev_value = int32_t(strtol(need().c_str(), nullptr, 10));
        values.push_back(v);
        need();
    }
    e->sdb_enum.en_count = uint32_t(values.size());
    free(e->sdb_enum.en_values);
    e->sdb_enum.en_values = nullptr;
    if (!values.empty()) {
        e->sdb_enum.en_values =
            static_cast<sdb_enumerator_t *>(alloc_array(values.size(), sizeof(sdb_enumerator_t)));
        memcpy(e->sdb_enum.en_values, values.data(), values.size() * sizeof(sdb_enumerator_t));
    }
}

void read_define()
{
    std::string key = need();
    std::string value = need();
    // Another token in place of the bracket is only reported, and the definition is still made.
    if (need() != "]")
        alert(1292, rd.path);
    sdb_define(key.c_str(), value.c_str());
}

void read_almanac()
{
    if (!next() || rd.tok == "]") {
        alert(2280, rd.path);
        return;
    }
    std::map<std::string, int> *table = rd.tok[0] == 'm' ? &almanac_m : rd.tok[0] == 'r' ? &almanac_r : nullptr;
    if (!table) {
        alert(2281, rd.path);
        return;
    }
    // Values count up as in a C enum: "a b=5 c" gives a 0, b 5 and c 6.
    int ordinal = 0;
    while (need() != "]") {
        // Cut to 64 characters before the "=" is looked for, so both name and value have to fit in
        // them.
        std::string text = rd.tok.substr(0, 64);
        size_t eq = text.find('=');
        if (eq != std::string::npos) {
            ordinal = int(strtol(text.c_str() + eq + 1, nullptr, 10));
            text.resize(eq);
        }
        // A name that comes twice keeps its first value, but the count still moves on.
        table->emplace(strcache_lower(text.c_str()), ordinal);
        ordinal++;
    }
}

// Widens the line span to take in n; a lower end of 0 means not set yet.
void span(uint32_t *lo, uint32_t *hi, uint32_t n)
{
    if (*lo == 0 || *lo > n)
        *lo = n;
    if (*hi < n)
        *hi = n;
}

// Reads a scope whose opening has been consumed, up to its "}" or the end of the file. The scope
// returned is not in its parent's list yet; the caller adds it.
sdb_t *read_block(uint32_t sclass)
{
    sdb_t *prev = sdb_current;
    sdb_t *scope = sdb_new_entry(sclass, nullptr);
    scope->sdb_parent = prev;
    // The position the scope will take in its parent. It is set before the content is read,
    // because lookup_type uses it to hide declarations that come after the scope.
    scope->sdb_index = prev ? prev->sdb_block.bl_count : 0;
    scope->sdb_block.bl_start = rd.cur_line;
    scope->sdb_block.bl_file = rd.cur_file;
    if (sclass == sc_func)
        scope->sdb_block.bl_func = rd.pending_func;
    sdb_current = scope;
    rd.depth++;
    uint32_t lo = rd.cur_line, hi = rd.cur_line;
    bool func_seen = false;
    sdb_t *closed = nullptr;
    uint32_t trailer_state = 0;
    while (next()) {
        // t refers to rd.tok, so its text changes as soon as a branch reads another token.
        const std::string &t = rd.tok;
        if (t == "{") {
            // Each nested scope is a recursive call, so the depth is checked before going down.
            if (rd.depth >= MAX_DEPTH) {
                alert(631, t.c_str(), rd.path, rd.tok_line, rd.tok_col);
                abort();
            }
            // A brace after a function record opens its body; any other opens a plain block.
            uint32_t cls = func_seen ? sc_func : sc_block;
            sdb_t *child = read_block(cls);
            child->sdb_block.bl_inline = rd.inline_idx;
            // read_block has put sdb_current back to the enclosing scope, where sdb_add_child now
            // places the finished child.
            sdb_add_child(child);
            if (cls == sc_func)
                trailer_state = 0;
            closed = child;
            func_seen = false;
            span(&lo, &hi, rd.cur_line);
        } else if (t == "}") {
            // The parent is the global scope, so it is the module itself that closes.
            if (prev == sdb_global)
                rd.inline_idx = 0;
            break;
        } else if (t[0] == '"') {
            rd.cur_line = to_uint(t.substr(1));
            if (!rd.tok_eol) {
                std::string file = rest_of_line();
                if (!file.empty() && (!rd.cur_file || file != rd.cur_file)) {
                    rd.cur_file = osd_is_absolute(file.c_str()) ? strcache_dup(file.c_str())
                                                                : strcache_fullpath(file.c_str());
                    // Line numbers of different files cannot be compared, so the span of this
                    // scope starts again in the new file.
                    lo = hi = rd.cur_line;
                    sdb_t *f = sdb_new_entry(sc_filename, rd.cur_file);
                    f->sdb_decl_line = rd.cur_line;
                    f->sdb_parent = sdb_current;
                    sdb_add_child(f);
                }
            }
            span(&lo, &hi, rd.cur_line);
        } else if (isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-') {
            uint32_t n = uint32_t(strtoul(t.c_str(), nullptr, 10));
            if (rd.pending_func) {
                rd.pending_func->sdb_var.va_size = n;
                rd.pending_func = nullptr;
            }
            if (closed) {
                // Up to four numbers after a closed block are stored in its trailer; further ones
                // are only counted.
                if (trailer_state < 4)
                    closed->sdb_block.bl_trailer[trailer_state] = n;
                trailer_state++;
            }
        } else if (t == "[v") {
            sdb_t *v = read_var();
            // A function record prepares for the body that may follow: it sets the pending
            // function, the class of the next brace and the inline index. Autos and params take
            // the current index, other variables 0.
            if (v && isfunc(v->sdb_var.va_type)) {
                rd.pending_func = v;
                func_seen = true;
                rd.inline_idx = sdb_inline_index(v);
            } else if (v)
                v->sdb_var.va_inline = v->sdb_sclass == sc_auto || v->sdb_sclass == sc_param ? rd.inline_idx : 0;
        } else if (t == "[s" || t == "[u") {
            read_struct(t == "[u");
        } else if (t == "[e") {
            read_enum();
        } else if (t == "[d") {
            read_define();
        } else if (t == "[a") {
            read_almanac();
        } else if (t[0] == '[' && t.size() > 1) {
            func_seen = false;
        } else {
            alert(631, t.c_str(), rd.path, rd.tok_line, rd.tok_col);
            abort();
        }
    }
    // Replaces the start line set on entry with the span gathered from the line records and inner
    // blocks.
    scope->sdb_block.bl_start = lo;
    scope->sdb_block.bl_end = hi;
    // Ends the made-up blocks created at this depth, of which there may be several, one inside the
    // other. It has to happen before the depth goes down.
    while (!rd.faked.empty() && rd.faked_depth.back() == rd.depth) {
        rd.faked.back()->sdb_block.bl_end = rd.cur_line;
        rd.faked.pop_back();
        rd.faked_depth.pop_back();
    }
    rd.depth--;
    // Leaves any made-up blocks as well, since prev is the scope from before this one.
    sdb_current = prev;
    return scope;
}

sdb_t *finish_module(sdb_t *m, const char *input, const char *sdb_path)
{
    m->sdb_name = strcache_dup(input);
    rd.cur_line = 1;
    sdb_add_child(m);
    cache[sdb_path] = m;
    return m;
}

// Stands in for an input without usable debug information: an empty assembler module. It can be
// reached before any machine is set up, so it creates the global scope itself if there is none.
sdb_t *as_module(const char *input, const char *sdb_path)
{
    if (!sdb_global)
        sdb_init_global(nullptr);
    if (!sdb_current)
        sdb_current = sdb_global;
    sdb_t *m = sdb_new_entry(sc_asmodule, nullptr);
    m->sdb_parent = sdb_current;
    m->sdb_index = sdb_current->sdb_block.bl_count;
    m->sdb_block.bl_start = rd.cur_line;
    m->sdb_block.bl_file = rd.cur_file;
    return finish_module(m, input, sdb_path);
}

// Changes the typedef's own type. Types already built from it are copies and keep their size, so
// this has to run before the module's records are read.
void set_float_size(const char *name, bool ieee)
{
    sdb_t *e = sdb_global ? hash_last(sdb_global, name, true) : nullptr;
    if (e && e->sdb_sclass == sc_typedef && e->sdb_var.va_type && e->sdb_var.va_type->ty_cnt)
        e->sdb_var.va_type->ty_levels[0].tl_size = ieee ? 4 : 3;
}

} // namespace

// Forgets the reader's state and the cached modules, so the next sdb_read opens its file again.
// The model under sdb_global is not touched.
void sdb_read_reset()
{
    rd.buf.clear();
    rd.buf.shrink_to_fit();
    rd.pos = 0;
    rd.line = rd.col = 1;
    rd.tok_line = rd.tok_col = 0;
    rd.tok.clear();
    rd.tok_eol = rd.have_pushed = false;
    rd.path = nullptr;
    rd.cur_line = 0;
    rd.cur_file = nullptr;
    rd.pending_func = nullptr;
    rd.inline_idx = 0;
    rd.faked.clear();
    rd.faked_depth.clear();
    rd.depth = 0;
    cache.clear();
    almanac_m.clear();
    almanac_r.clear();
}

int sdb_almanac_value(char table, const char *name)
{
    // Any letter but m selects the second table. Names are folded to lower case as in
    // read_almanac, and an unknown name gives -1.
    const std::map<std::string, int> &t = table == 'm' ? almanac_m : almanac_r;
    auto it = t.find(strcache_lower(name ? name : ""));
    return it == t.end() ? -1 : it->second;
}

sdb_t *sdb_read(const char *input)
{
    // The full path is the cache key, so a second request returns the module already in the model
    // and adds nothing to it.
    const char *sdb_path = strcache_fullpath(strcache_replace_ext(input, "sdb"));
    auto hit = cache.find(sdb_path);
    if (hit != cache.end())
        return hit->second;
    rd.path = sdb_path;
    FILE *f = fopen(sdb_path, "rb");
    rd.buf.clear();
    if (f) {
        char chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
            rd.buf.append(chunk, n);
        fclose(f);
    }
    // A file that cannot be opened and one that is empty are treated alike.
    if (rd.buf.empty())
        return as_module(input, sdb_path);
    rd.pos = 0;
    rd.line = rd.col = 1;
    rd.have_pushed = false;
    if (!next() || rd.tok != "[p") {
        alert(630, sdb_path);
        abort();
    }
    std::vector<std::string> words;
    // Collects the rest of the header line. It ends at the token that stands directly before the
    // line end, and a closing "]" there is not kept as a word.
    while (next()) {
        bool last = rd.tok_eol;
        if (!(last && rd.tok == "]"))
            words.push_back(rd.tok);
        if (last)
            break;
    }
    if (!machine_init(words)) {
        // 668 or 669 was given: the module is kept without its debug information.
        rd.buf.clear();
        return as_module(input, sdb_path);
    }
    rd.cur_file = nullptr;
    // The words are registered before set_float_size below asks for two of them.
    for (const std::string &w : words)
        if (!machine_add_prefix(w.c_str()))
            alert(637, w.c_str(), sdb_path);
    set_float_size("f", machine_has_prefix("IEEE_FLT"));
    set_float_size("d", machine_has_prefix("IEEE_DBL"));
    // The module has to be read with the global scope as its parent: read_block recognises the end
    // of the module by that.
    sdb_current = sdb_global;
    rd.depth = 0;
    rd.pending_func = nullptr;
    sdb_t *m = read_block(sc_module);
    rd.buf.clear();
    return finish_module(m, input, sdb_path);
}
