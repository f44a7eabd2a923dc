// Types as text: the listing form of typeString, the p1 type-string writer
// and the qualifier dump.
#include <cstdio>
#include <cstring>
#include <string>

#include "cmode.h"
#include "hash.h"
#include "stringcache.h"
#include "sym.h"

namespace {

// Turns a chain of type nodes into listing text, p1 letters or a dump on stderr. typeString clears
// these three variables and typeTextAppend then adds to them through piece, so listing text is
// shared state: the next typeString call overwrites the text returned by the one before. typeToP1
// does not touch them; it builds its own string and returns a cached copy.
char text_buf[TYPE_TEXT_SIZE];
uint32_t text_pos;
bool text_full; // a piece did not fit: the rest is cut

// A piece is written whole or not at all; once one is left out nothing
// after it is written, so an over-long type ends at a piece boundary.
bool piece(const char *s)
{
    if (text_full)
        return false;
    size_t n = strlen(s);
    // The extra 1 is the closing null, so the longest text is TYPE_TEXT_SIZE - 1 characters.
    if (text_pos + n + 1 > TYPE_TEXT_SIZE) {
        text_full = true;
        return false;
    }
    // Copying n + 1 bytes takes the null along, so text_buf is a complete string after each piece;
    // text_pos stops on that null and the next piece overwrites it.
    memcpy(text_buf + text_pos, s, n + 1);
    text_pos += static_cast<uint32_t>(n);
    return true;
}

// Room for a piece of n characters, without writing it.
bool fits(size_t n)
{
    // Unlike in piece, a refusal here leaves text_full as it was, so the caller can still try a
    // shorter name.
    return !text_full && text_pos + n + 1 <= TYPE_TEXT_SIZE;
}

// Each name ends in a blank so that the next piece can follow directly. Null for an unlisted
// letter makes basicText print the raw code instead.
const char *intName(char c)
{
    switch (c) {
    case 'c':
        return "char ";
    case 'i':
        return "int ";
    case 'l':
        return "long ";
    case 'o':
        return "long long ";
    case 's':
        return "short ";
    default:
        return nullptr;
    }
}

void qualName(uint64_t mask)
{
    if (mask == Q_MINZOR) {
        piece(" ");
        return;
    }
    // The whole mask must equal the row, so a combination with a row of its own prints under that
    // single keyword.
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++) {
        if (q->bit && q->bit == mask) {
            piece(q->keyword);
            piece(" ");
            return;
        }
    }
    // No single row: the common bits by name, the rest in octal.
    static const struct {
        uint64_t bit;
        const char *name;
    } common[] = {{Q_CONST, "const"}, {Q_VOLATILE, "volatile"}, {Q_FAR, "far"}, {Q_NEAR, "near"},
                  {Q_INTERRUPT, "interrupt"}};
    uint64_t rest = mask;
    bool any = false;
    for (const auto &c : common) {
        if (mask & c.bit) {
            if (any)
                piece(" ");
            piece(c.name);
            any = true;
            rest &= ~c.bit;
        }
    }
    if (rest) {
        char buf[40];
        // With const already printed and a rest of 8, this adds " Q_010". A 64-bit value has at
        // most 22 octal digits, so buf has room to spare.
        snprintf(buf, sizeof buf, "%sQ_0%llo", any ? " " : "", static_cast<unsigned long long>(rest));
        piece(buf);
    }
    piece(" ");
}

void basicText(const sym_type_t *t)
{
    const char *code = t->t_name ? t->t_name : "";
    switch (t->t_arith & 0xff) {
    case ARITH_NONE:
        piece("void ");
        break;
    case ARITH_SIGNED: {
        const char *n = intName(code[0]);
        piece(n ? n : code);
        break;
    }
    case ARITH_UNSIGNED: {
        piece("unsigned ");
        // The kind letter is the second one here: "uc" gives "unsigned char ". Testing code[0]
        // first keeps an empty code from being read past its null.
        const char *n = code[0] ? intName(code[1]) : nullptr;
        piece(n ? n : code);
        break;
    }
    case ARITH_FLOAT:
        if (strcmp(code, "f") == 0)
            piece("float ");
        break;
    case ARITH_BIT:
        piece(t->t_size == 0 ? "bit " : "_Bool ");
        break;
    default:
        piece(code);
        break;
    }
}

} // namespace

// Appends to whatever text_buf already holds. Nodes whose text comes before that of their subtype
// just move t along the chain; parameters and array elements recurse, because more text must
// follow them. A function taking int and returning char reads "FTN(int ,)char ".
void typeTextAppend(sym_type_t *t)
{
    while (true) {
        if (!t) {
            piece("(NOTYPE)");
            return;
        }
        switch (t->t_item) {
        case T_PTR:
            piece("PTR ");
            t = t->t_sub;
            continue;
        case T_FTN: {
            piece("FTN(");
            if (t->t_list)
                for (uint32_t i = 0; i < vec_size(t->t_list); i++) {
                    typeTextAppend(static_cast<sym_type_t *>(vec_elementAt(t->t_list, i)));
                    piece(",");
                }
            if (t->t_flags & TF_VARARGS)
                piece("...");
            piece(")");
            t = t->t_sub;
            continue;
        }
        case T_ARRAY: {
            // The element goes first and the dimension after it, so two arrays of three char come
            // out as "char [3][2]", innermost dimension first.
            typeTextAppend(t->t_sub);
            char buf[16];
            snprintf(buf, sizeof buf, "[%u]", t->t_dim);
            piece(buf);
            return;
        }
        case T_QUAL:
            qualName(t->t_quals);
            t = t->t_sub;
            continue;
        case T_STRUCT: {
            piece("struct ");
            const sym_symbol_t *tag = t->t_tag;
            const char *names[] = {tag && (tag->s_lexname || tag->s_realname) ? symSourceName(tag) : nullptr,
                                   tag ? tag->s_lexname : nullptr, t->t_name};
            // The first candidate that fits is used. Asking fits beforehand matters: a name too
            // long for piece would set text_full and shut out the shorter ones after it.
            for (const char *n : names)
                if (n && fits(strlen(n))) {
                    piece(n);
                    break;
                }
            return;
        }
        case T_ENUM: {
            piece("enum ");
            const char *n = t->t_name;
            if (!n && t->t_tag && (t->t_tag->s_lexname || t->t_tag->s_realname))
                n = symSourceName(t->t_tag);
            if (n)
                piece(n);
            return;
        }
        case T_BASIC:
            basicText(t);
            return;
        default:
            // Any other item adds no text of its own. If the chain runs out behind it, the null
            // test at the top of the loop writes "(NOTYPE)".
            t = t->t_sub;
            continue;
        }
    }
}

const char *typeString(sym_type_t *t)
{
    text_buf[0] = 0;
    text_pos = 0;
    text_full = false;
    typeTextAppend(t);
    return text_buf;
}

// Letters covering more bits first, so that E (eeprom with volatile) is
// not split into V and a bit that no letter stands for.
const char *typeToP1(sym_type_t *t)
{
    std::string out;
    while (t) {
        switch (t->t_item) {
        case T_PTR:
            out += '*';
            t = t->t_sub;
            continue;
        case T_FTN:
            // Only the return type follows the parenthesis; parameters are left out. A pointer to
            // a function returning "i" gives "*(i".
            out += '(';
            t = t->t_sub;
            continue;
        case T_ARRAY:
            // p1 writes arrays in symbol records, not in type strings.
            t = t->t_sub;
            continue;
        case T_QUAL: {
            uint64_t rest = t->t_quals;
            for (int pass = 0; pass < 2; pass++)
                for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++) {
                    // Clearing the lowest set bit leaves something only when several are set: 6 &
                    // 5 is 4, but 4 & 3 is 0. Pass 0 takes the multi-bit rows, pass 1 the single
                    // bits still in rest, so no bit is spelled by two letters.
                    bool multi = (q->bit & (q->bit - 1)) != 0;
                    if (q->bit && multi == (pass == 0) && (rest & q->bit) == q->bit &&
                        typeQualBit(q->letter) == q->bit) {
                        out += q->letter;
                        rest &= ~static_cast<uint64_t>(q->bit);
                    }
                }
            t = t->t_sub;
            continue;
        }
        case T_BASIC:
            out += t->t_name ? t->t_name : "v";
            return strcache_dup(out.c_str());
        case T_STRUCT:
        case T_ENUM:
            if (t->t_tag && t->t_tag->s_lexname)
                out += t->t_tag->s_lexname;
            else if (t->t_name)
                out += t->t_name;
            return strcache_dup(out.c_str());
        default:
            return strcache_dup(out.c_str());
        }
    }
    return strcache_dup(out.c_str());
}

namespace {

// Prints each row whose bits are all in the mask, so overlapping rows can both appear, unlike in
// qualName. The table of seen keywords ignores case and keeps a keyword with several rows from
// being printed twice.
void dumpQuals(uint64_t mask)
{
    hash_t *seen = hash_new(13, hash_strcasehash, hash_strcasecmp);
    bool any = false;
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++) {
        if (!q->bit || (mask & q->bit) != q->bit || (q->cmodes != 0xffffffffu && !cmode_test(q->cmodes)))
            continue;
        if (hash_haskey(seen, q->keyword))
            continue;
        hash_insert(seen, q->keyword, const_cast<char *>(q->keyword));
        fprintf(stderr, "%s%s", any ? " " : "", q->keyword);
        any = true;
    }
    if (!any)
        fputs("<none>", stderr);
    hash_free(seen);
}

void dumpType(const sym_symbol_t *sym, int depth)
{
    if (sym && sym->s_ismemb && (sym->s_lexname || sym->s_realname))
        fprintf(stderr, " %s ", symSourceName(sym));
    sym_type_t *t = sym ? sym->s_type : nullptr;
    while (t) {
        sym_type_t *layer = t;
        // Qualifiers are read from the layer before typeUnqual strips them, so each level prints
        // its own set ahead of its <ary>, <ptr>, <ftn> or <su> mark.
        dumpQuals(typeQuals(layer));
        t = typeUnqual(layer);
        if (!t)
            break;
        if (t->t_item == T_ARRAY || t->t_item == T_PTR || t->t_item == T_FTN) {
            fputs(t->t_item == T_ARRAY ? " <ary> " : t->t_item == T_PTR ? " <ptr> " : " <ftn> ", stderr);
            t = t->t_sub;
        } else if (t->t_item == T_STRUCT) {
            const sym_symbol_t *tag = t->t_tag;
            fprintf(stderr, " <su %s>",
                    tag && (tag->s_lexname || tag->s_realname) ? symSourceName(tag) : "");
            // A structure that contains itself through members ends the walk.
            if (depth < 16 && t->t_list)
                for (uint32_t i = 0; i < vec_size(t->t_list); i++)
                    dumpType(static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i)), depth + 1);
            fputs(" <su> ", stderr);
            break;
        } else {
            break;
        }
    }
}

} // namespace

// Rows limited to some C modes apply only in those modes.
void symTypeDump(sym_symbol_t *sym)
{
    dumpType(sym, 0);
    fputc('\n', stderr);
}
