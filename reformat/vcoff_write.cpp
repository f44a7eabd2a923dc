// The vcoff writer: the memory image as sections, the SDB entries as COFF
// symbols (scopes, functions, struct tags, groups of bit variables), the
// remaining linker symbols as labels and one line entry per instruction
// address. The whole file is laid out in memory first and then written in
// one pass, every write checked.
#include "vcoff.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "alert.h"
#include "encdec.h"
#include "fileid.h"
#include "machine.h"
#include "qvdebug.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "type.h"

namespace {

// Sizes in bytes as the debug entries give them. type_of reads a 3-byte floating type as float and
// the others as double, and fix_float uses the same two sizes to correct a type by its variable's
// size.
constexpr uint32_t FLOAT_SIZE = 3, DOUBLE_SIZE = 4;

int made_up_names; // ".u%d", across calls

using entry_t = std::array<uint8_t, VCOFF_SYMESZ>;

// A type as it goes into a symbol entry: the type word and, for arrays and structs, the auxiliary
// entry that must follow it. The aux is carried outwards through derivations, so a pointer to a
// struct still brings the struct's tag index and size.
struct coff_type_t {
    uint32_t type = 0;
    bool has_aux = false;
    entry_t aux{};
    const type_level_t *pending_tag = nullptr; // struct whose tag index is not known yet
};

// One section header in the making. A section's number is its position in the vector plus one, so
// nothing may be inserted or removed once symbols refer to it. The block stays null for "ABS" and
// data sections, which is how later loops tell them from text.
struct section_t {
    std::string name;
    uint32_t paddr = 0, size = 0, scnptr = 0, lnnoptr = 0, flags = 0;
    uint32_t nlnno = 0;
    const tess_data_t *block = nullptr; // text sections
};

// What the line pass needs to know of a function, gathered while the symbols are written. The
// start and end are source lines, the entry is a code address that counts only with has_entry, and
// fcn_index is 0 when the function got no symbol of its own.
struct body_t {
    const sdb_t *func;
    const char *file;
    uint32_t start, end;
    uint32_t fcn_index;
    bool has_entry;
    uint32_t entry;
    std::vector<const tess_line_t *> lines;
};

// A bit address with the first variable seen there. The name is kept apart from the entry because
// further variables at the same bit are joined into it.
struct bitvar_t {
    const sdb_t *entry;
    std::string name;
};

struct writer_t {
    FILE *out = nullptr;
    const char *path = nullptr;
    bool strip = false;
    uint32_t rom_width = 0, ram_width = 8, proc_type = 0;
    // Bytes per address unit in code and data. Model blocks and segments are held in bytes, symbol
    // values in units, so section lookups multiply by these and section headers divide.
    uint32_t code_unit = 1, data_unit = 1;
    std::vector<entry_t> syms;
    std::vector<std::string> strings;
    std::unordered_map<std::string, uint32_t> string_offsets;
    // Starts at 4 because string offsets count from the table's own 4-byte length word. The first
    // string is therefore at offset 4.
    uint32_t string_size = 4;
    std::vector<section_t> sections;
    std::vector<uint32_t> data_section_of_seg; // model segment number to section number, 0 for code
    std::vector<body_t> bodies;
    tess_name_table_t names;
    type_table_t *tags = nullptr;
    // Aux entries whose struct had no tag index when they were written. They are held as indexes,
    // not pointers, because syms may reallocate as it grows.
    std::vector<std::pair<uint32_t, const type_level_t *>> patches; // aux entry index, struct level
    std::unordered_map<uint32_t, bitvar_t> bits; // by bit address; sorted once when written
    const char *current_file = nullptr;
    std::map<uint32_t, uint32_t> file_index; // model file number to its ".file" entry
    std::unordered_map<const sdb_t *, uint32_t> sdb_entry;
    int bit_groups = 0;
};

void put(writer_t &w, const void *bytes, size_t n)
{
    // The length test keeps an empty buffer, whose data pointer may be null, away from fwrite. A
    // short write is reported at once, with the output path.
    if (n && fwrite(bytes, 1, n, w.out) != n)
        alert(413, w.path);
}

uint32_t add_string(writer_t &w, const std::string &s)
{
    // Equal strings share one table entry. Otherwise the new one takes the current end of the
    // table and the end moves by its length plus the terminating zero: an 11-character first
    // string sits at 4 and the next one at 16.
    auto it = w.string_offsets.find(s);
    if (it != w.string_offsets.end())
        return it->second;
    const uint32_t at = w.string_size;
    w.string_offsets.emplace(s, at);
    w.strings.push_back(s);
    w.string_size += uint32_t(s.size()) + 1;
    return at;
}

std::string made_up_name()
{
    return ".u" + std::to_string(made_up_names++);
}

// The name of an entry: a leading underscore removed under -m, a made-up one when none.
std::string c_name(const writer_t &w, const char *name)
{
    if (!name || !*name)
        return made_up_name();
    // A lone underscore is kept, as removing it would leave an empty name.
    if (w.strip && name[0] == '_' && name[1])
        return name + 1;
    return name;
}

void set_name(writer_t &w, uint8_t *p, const std::string &name)
{
    // Names of up to 8 characters are stored in place, and one of exactly 8 has no terminator. A
    // longer name leaves the first four bytes zero, which marks the next four as a string table
    // offset.
    memset(p, 0, 8);
    if (name.size() <= 8)
        memcpy(p, name.data(), name.size());
    else
        vcoff_put4(p + 4, add_string(w, name));
}

uint32_t add_entry(writer_t &w, const std::string &name, uint32_t value, uint16_t scnum, uint32_t type,
                   uint8_t sclass, uint8_t numaux)
{
    // Appends one symbol and returns its index, which other entries use to refer to it. Aux
    // entries take indexes too, so the caller must follow this at once with exactly numaux calls
    // of add_aux, or a reader would take a symbol for an aux entry.
    entry_t e{};
    set_name(w, e.data(), name);
    vcoff_put4(e.data() + 8, value);
    vcoff_put2(e.data() + 12, scnum);
    vcoff_put4(e.data() + 14, type);
    e[18] = sclass;
    e[19] = numaux;
    w.syms.push_back(e);
    return uint32_t(w.syms.size() - 1);
}

uint32_t add_aux(writer_t &w, const entry_t &aux)
{
    w.syms.push_back(aux);
    return uint32_t(w.syms.size() - 1);
}

// Flags the linker symbol of this name so that labels() does not write it a second time. It must
// therefore run before labels().
void mark_written(const char *name)
{
    if (tess_sym_t *s = tess_find_symbol(name))
        s->kind |= TESS_SYM_WRITTEN;
}

// Processor settings from the -p items; false when unusable.
bool processor_settings(writer_t &w)
{
    const char *name = tess_opts.processor;
    if (!name || !*name)
        return false;
    const std::vector<const char *> &items = tess_opts.pitems;
    // The first item is read as a hexadecimal number. Without it the processor type stays 0.
    if (!items.empty() && items[0] && *items[0])
        w.proc_type = uint32_t(strtoul(items[0], nullptr, 16));
    // A negative family means that the items did not name one. With "ZEP18" as the second item,
    // the digits after the prefix give 18. An item with the prefix but no digits gives 0, which
    // ends in the refusal below, not in the guess from the processor name.
    int family = -1;
    if (items.size() >= 2 && items[1] && strlen(items[1]) >= 5 && strncmp(items[1], "ZEP", 3) == 0)
        family = atoi(items[1] + 3);
    if (family < 0) {
        // The second character without the family prefix: ZEP18F452 counts like 18F452.
        const char *n = strncasecmp(name, "ZEP", 3) == 0 ? name + 3 : name;
        const bool is18 = n[0] && n[1] == '8';
        w.rom_width = is18 ? 8 : 0;
        w.code_unit = is18 ? 1 : 2;
    } else if (family == 18) {
        w.rom_width = 8;
        w.code_unit = 1;
    } else if (family == 12 || family == 14 || family == 16) {
        w.rom_width = uint32_t(family);
        w.code_unit = 2;
    } else {
        return false;
    }
    w.ram_width = 8;
    w.data_unit = 1;
    return true;
}

// Puts a new derivation next to the 5-bit basic type and moves the older ones up by 3 bits. The
// outermost derivation thus ends up in bits 5 to 7: for a pointer to a function, type_of adds the
// function first, then the pointer pushes it to bits 8 to 10. The word has room for nine
// derivations; further ones are shifted out at the top.
uint32_t insert_derived(uint32_t type, uint32_t field)
{
    return (type & 0x1F) | ((type & ~0x1Fu) << 3) | (field << 5);
}

bool is_tagged_basic(uint32_t type)
{
    const uint32_t b = type & 0x1F;
    return b == VCOFF_T_STRUCT || b == VCOFF_T_UNION || b == VCOFF_T_ENUM;
}

uint32_t *tag_index(writer_t &w, const type_level_t *lp)
{
    return type_table_lookup(w.tags, lp);
}

// Works from the inside out: the inner type is converted first, then the derivation is added to
// the result. It writes no symbols itself. A struct without a tag index yet comes back with
// pending_tag set, and a missing type gives type 0 without an aux entry.
coff_type_t type_of(writer_t &w, const type_level_t *lp)
{
    coff_type_t t;
    while (lp && lp->tl_kind == TY_QUAL)
        lp = type_inner(lp);
    if (!lp)
        return t;
    switch (lp->tl_kind) {
    case TY_BASIC: {
        const uint32_t size = lp->tl_size;
        // Tested by name before the encoding, so that a _Bool becomes an unsigned char whatever
        // its encoding says.
        if (lp->tl_text && strcmp(lp->tl_text, "_Bool") == 0) {
            t.type = VCOFF_T_UCHAR;
        } else if (lp->tl_encoding == TY_SIGNED || lp->tl_encoding == TY_UNSIGNED) {
            const bool u = lp->tl_encoding == TY_UNSIGNED;
            // Eight-byte integers share the long types with four-byte ones, and an integer of a
            // size not listed gets the null type.
            t.type = size == 1   ? (u ? VCOFF_T_UCHAR : VCOFF_T_CHAR)
                     : size == 2 ? (u ? VCOFF_T_UINT : VCOFF_T_INT)
                     : size == 3 ? (u ? VCOFF_T_USLONG : VCOFF_T_SLONG)
                     : (size == 4 || size == 8) ? (u ? VCOFF_T_ULONG : VCOFF_T_LONG)
                                                : VCOFF_T_NULL;
        } else if (lp->tl_encoding == TY_FLOAT) {
            t.type = size == FLOAT_SIZE ? VCOFF_T_FLOAT : VCOFF_T_DOUBLE;
        } else if (lp->tl_encoding == TY_VOID) {
            t.type = VCOFF_T_VOID;
        }
        return t;
    }
    case TY_POINTER:
    case TY_FUNC:
        t = type_of(w, type_inner(lp));
        t.type = insert_derived(t.type, lp->tl_kind == TY_POINTER ? VCOFF_DT_PTR : VCOFF_DT_FCN);
        return t;
    case TY_ARRAY: {
        coff_type_t inner = type_of(w, type_inner(lp));
        t = inner;
        t.type = insert_derived(inner.type, VCOFF_DT_ARY);
        // Bytes of one element: the inner array's, a pointer's, a tagged type's, else the basic size.
        const uint32_t d = (inner.type >> 5) & 7;
        uint32_t inner_size;
        if (d == VCOFF_DT_ARY || (d == 0 && is_tagged_basic(inner.type)))
            inner_size = inner.has_aux ? vcoff_get2(inner.aux.data() + 6) : 0;
        else if (d == VCOFF_DT_PTR)
            inner_size = 2;
        else
            inner_size = vcoff_basic_size(inner.type & 0x1F);
        uint8_t *a = t.aux.data();
        // Dimensions are 16-bit values from byte 8 on, outermost first, so the inner ones move up
        // by one place before this one goes in. For a 2-byte element in [2][3], the inner array
        // stores 3 and size 6. The outer one moves the 3 to byte 10, puts 2 at byte 8 and makes
        // the size 12. Only two older dimensions are moved, so at most three are kept.
        memmove(a + 10, a + 8, 4);
        vcoff_put2(a + 8, uint16_t(lp->tl_value));
        vcoff_put2(a + 6, uint16_t(lp->tl_value * inner_size));
        t.has_aux = true;
        return t;
    }
    case TY_STRUCT: {
        t.type = VCOFF_T_STRUCT;
        t.has_aux = true;
        const uint32_t size = lp->tl_tag ? lp->tl_tag->sdb_struct.st_size : 0;
        // A struct without tag information counts as size 0. Sizes are stored in 16 bits.
        vcoff_put2(t.aux.data() + 6, uint16_t(size));
        if (uint32_t *idx = tag_index(w, lp))
            vcoff_put4(t.aux.data(), *idx);
        else
            t.pending_tag = lp;
        return t;
    }
    case TY_ENUM:
        // Enums are written as plain char, without a tag or aux entry.
        t.type = VCOFF_T_CHAR;
        return t;
    default:
        return t;
    }
}

// An entry's auxiliary entry, remembered for patching when its struct tag comes later.
void add_type_aux(writer_t &w, const coff_type_t &t)
{
    const uint32_t at = add_aux(w, t.aux);
    if (t.pending_tag)
        w.patches.emplace_back(at, t.pending_tag);
}

void struct_symbols(writer_t &w, const type_level_t *lp);

// The struct reached through pointers, functions, arrays and qualifiers.
const type_level_t *innermost_struct(const type_level_t *lp)
{
    while (lp && (lp->tl_kind == TY_POINTER || lp->tl_kind == TY_FUNC || lp->tl_kind == TY_ARRAY ||
                  lp->tl_kind == TY_QUAL))
        lp = type_inner(lp);
    return lp && lp->tl_kind == TY_STRUCT ? lp : nullptr;
}

coff_type_t convert_type(writer_t &w, const type_level_t *lp)
{
    // The struct's own entries must be in the table before the caller adds the symbol that uses
    // it. Written later, they would come between that symbol and its aux entry.
    if (const type_level_t *s = innermost_struct(lp))
        struct_symbols(w, s);
    coff_type_t t = type_of(w, lp);
    if (t.pending_tag)
        if (uint32_t *idx = tag_index(w, t.pending_tag)) {
            vcoff_put4(t.aux.data(), *idx);
            t.pending_tag = nullptr;
        }
    // Writing structs may have given tags to types that earlier aux entries were waiting for.
    // Those entries get their index now, and the rest stay on the list for a later call.
    std::vector<std::pair<uint32_t, const type_level_t *>> left;
    for (auto &[at, tag] : w.patches)
        if (uint32_t *idx = tag_index(w, tag))
            vcoff_put4(w.syms[at].data(), *idx);
        else
            left.emplace_back(at, tag);
    w.patches.swap(left);
    return t;
}

void struct_symbols(writer_t &w, const type_level_t *lp)
{
    // A struct is written once: a tag index in the table means its entries exist or are being
    // written. This also ends the recursion for structs that refer to each other.
    if (tag_index(w, lp) || !lp->tl_tag)
        return;
    const sdb_struct_t &st = lp->tl_tag->sdb_struct;
    const uint32_t tag = add_entry(w, c_name(w, st.st_tag), 0, 0, 0, VCOFF_C_STRTAG, 1);
    entry_t aux{};
    vcoff_put2(aux.data() + 6, uint16_t(st.st_size));
    const uint32_t tag_aux = add_aux(w, aux);
    // Registered before the members are written, so that a member pointing back to its own struct
    // finds the index at once.
    type_table_add(w.tags, lp, tag);
    for (uint32_t i = 0; i < st.st_count; i++) {
        const sdb_member_t &m = st.st_members[i];
        const std::string name = m.mb_name && *m.mb_name ? std::string(m.mb_name) : made_up_name();
        if (m.mb_bitwidth) {
            // A bit field's value is its position in bits from the start of the struct: bit 3 of
            // the byte at offset 2 gives 19. Its width goes into the aux entry.
            add_entry(w, name, m.mb_bitoffset + 8 * m.mb_offset, 0, VCOFF_T_UCHAR, VCOFF_C_FIELD, 1);
            entry_t a{};
            vcoff_put2(a.data() + 6, uint16_t(m.mb_bitwidth));
            add_aux(w, a);
        } else {
            // Uses type_of, not convert_type, because writing another struct here would put its
            // entries among this one's members. A member struct not written yet is left on the
            // patch list.
            coff_type_t t = type_of(w, m.mb_type ? type_outermost(m.mb_type) : nullptr);
            add_entry(w, name, m.mb_offset, 0, t.type, VCOFF_C_MOS, t.has_aux ? 1 : 0);
            if (t.has_aux)
                add_type_aux(w, t);
        }
    }
    add_entry(w, ".eos", 0, 0, 0, VCOFF_C_EOS, 1);
    entry_t eos{};
    vcoff_put4(eos.data(), tag);
    vcoff_put2(eos.data() + 6, uint16_t(st.st_size));
    const uint32_t eos_aux = add_aux(w, eos);
    // The tag's aux entry gets its end index only now that the closing entry exists. The index is
    // that of the ".eos" aux entry, the last one of the struct.
    vcoff_put4(w.syms[tag_aux].data() + 12, eos_aux);
    // Structs used by the members follow after ".eos", so that member lists do not nest. The tags
    // they get here are filled into the waiting aux entries by the loop in convert_type.
    for (uint32_t i = 0; i < st.st_count; i++)
        if (st.st_members[i].mb_type)
            if (const type_level_t *s = innermost_struct(type_outermost(st.st_members[i].mb_type)))
                struct_symbols(w, s);
}

// Section of an address: a text section by the data block holding it, else by data segment.
uint16_t section_of(const writer_t &w, uint32_t address, uint32_t segnum)
{
    // A segment known to hold data skips the search of the text blocks, since code and data
    // addresses can overlap. An unknown segment is tried as code first and then as data.
    const tess_seg_t *seg = tess_get_segment(segnum);
    if (!seg || !tess_seg_is_data(seg)) {
        // Blocks are held in bytes. With a code unit of 2, address 0x100 is looked up as byte
        // 0x200. The 64-bit product keeps high addresses from wrapping.
        const uint64_t at = uint64_t(address) * w.code_unit;
        for (size_t i = 0; i < w.sections.size(); i++) {
            const tess_data_t *b = w.sections[i].block;
            if (b && b->address <= at && at < uint64_t(b->address) + b->da_len)
                return uint16_t(i + 1);
        }
        if (seg)
            return uint16_t(seg->space + 1);
    }
    const uint64_t at = uint64_t(address) * w.data_unit;
    for (size_t i = 0; i < tess_model.segs.size(); i++) {
        const tess_seg_t *s = tess_model.segs[i];
        // Segment i of the model has number i + 1, and the table already holds section numbers
        // counted from one.
        if (!tess_seg_is_code(s) && s->addr <= at && at < uint64_t(s->addr) + s->size)
            return uint16_t(w.data_section_of_seg[i + 1]);
    }
    // Section 1 is "ABS", for addresses that no block or data segment holds.
    return 1;
}

const tess_sym_t *entry_symbol(const sdb_t *scope, const char *name)
{
    std::string n = std::string("entry_") + (name ? name : "");
    // Static functions in different files may share a name, so their symbol is looked up in the
    // file of the nearest enclosing scope that names one. Without such a scope the search is
    // global.
    if (scope && scope->sdb_sclass == sc_static) {
        for (const sdb_t *p = scope; p; p = p->sdb_parent)
            if (p->sdb_block.bl_file)
                return tess_find_file_symbol(p->sdb_block.bl_file, n.c_str());
    }
    return tess_find_symbol(n.c_str());
}

// The float/double rule: a basic type follows the variable's size when the two differ.
void fix_float(coff_type_t &t, uint32_t var_size)
{
    if (t.type == VCOFF_T_DOUBLE && var_size == FLOAT_SIZE)
        t.type = VCOFF_T_FLOAT;
    else if (t.type == VCOFF_T_FLOAT && var_size == DOUBLE_SIZE)
        t.type = VCOFF_T_DOUBLE;
}

void add_bit_variable(writer_t &w, const sdb_t *e, uint32_t bitaddr)
{
    // The first variable at a bit address supplies the entry, and later ones only add their name
    // in front. With "_A" first and "_B" second the result is "_B/_A". Under -m the older name
    // loses its underscore here, giving "_B/A", and c_name removes the remaining one when the
    // field is written.
    auto it = w.bits.find(bitaddr);
    if (it == w.bits.end()) {
        w.bits.emplace(bitaddr, bitvar_t{e, e->sdb_name ? e->sdb_name : ""});
        return;
    }
    const char *name = e->sdb_name ? e->sdb_name : "";
    if (it->second.name == name)
        return;
    std::string old = it->second.name;
    if (w.strip && !old.empty() && old[0] == '_')
        old.erase(0, 1);
    it->second.name = std::string(name) + "/" + old;
}

// The entry of a variable or function; false when it has none.
bool variable_symbol(writer_t &w, const sdb_t *v, bool skip_unsized_array)
{
    uint64_t a;
    if (!sdb_var_address(v, &a))
        return false;
    // The address comes packed, with the value in the low 32 bits and the segment number in the
    // high 32.
    uint32_t value = uint32_t(a);
    const uint32_t segnum = uint32_t(a >> 32);
    const type_level_t *lp = v->sdb_var.va_type ? type_outermost(v->sdb_var.va_type) : nullptr;
    // With 12-bit code a function's address is taken from its "entry_" symbol when there is one.
    // function_symbols does the same, so that the symbol and its ".bf" agree.
    if (w.rom_width == 12 && isfunc(v->sdb_var.va_type))
        if (const tess_sym_t *s = entry_symbol(v, v->sdb_name))
            value = s->value;
    // Bit variables get no symbol here. They are collected and written by bit_groups after all
    // scopes have been walked.
    if (lp && type_is_bit(lp)) {
        add_bit_variable(w, v, value);
        return false;
    }
    // May append struct entries, so it has to come before add_entry. They stay in the table even
    // if the array test below drops the variable.
    coff_type_t t = convert_type(w, lp);
    if (skip_unsized_array && ((t.type >> 5) & 7) == VCOFF_DT_ARY && vcoff_get2(t.aux.data() + 6) == 0)
        return false;
    // Applies to plain types only. In a pointer or array the variable's size says nothing about
    // the size of the basic type.
    if ((t.type & ~0x1Fu) == 0)
        fix_float(t, v->sdb_var.va_size);
    uint8_t sclass = VCOFF_C_STAT;
    // An external object of size 0 that is not a function gets VCOFF_C_EXTDEF instead of
    // VCOFF_C_EXT.
    if (v->sdb_sclass == sc_extern || v->sdb_sclass == sc_global)
        sclass = (v->sdb_var.va_size || isfunc(v->sdb_var.va_type)) ? VCOFF_C_EXT : VCOFF_C_EXTDEF;
    const uint32_t at = add_entry(w, c_name(w, v->sdb_name), value, section_of(w, value, segnum), t.type, sclass,
                                  t.has_aux ? 1 : 0);
    if (t.has_aux)
        add_type_aux(w, t);
    // function_symbols reads the index back from here to tie line entries to their function.
    w.sdb_entry[v] = at;
    mark_written(v->sdb_name);
    return true;
}

// Differs from variable_symbol in that the linker symbol of the same name is not marked as
// written. A local thus does not suppress the label of a global that shares its name.
void local_symbol(writer_t &w, const sdb_t *v)
{
    uint64_t a;
    if (!sdb_var_address(v, &a))
        return;
    const type_level_t *lp = v->sdb_var.va_type ? type_outermost(v->sdb_var.va_type) : nullptr;
    coff_type_t t = convert_type(w, lp);
    if ((t.type & ~0x1Fu) == 0)
        fix_float(t, v->sdb_var.va_size);
    add_entry(w, c_name(w, v->sdb_name), uint32_t(a), section_of(w, uint32_t(a), uint32_t(a >> 32)), t.type,
              v->sdb_sclass == sc_reg ? VCOFF_C_REG : VCOFF_C_STAT, t.has_aux ? 1 : 0);
    if (t.has_aux)
        add_type_aux(w, t);
}

void file_symbol(writer_t &w, const char *name)
{
    const uint32_t at = add_entry(w, ".file", 0, VCOFF_N_DEBUG, 0, VCOFF_C_FILE, 1);
    std::string path = name ? name : "";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    entry_t aux{};
    // The path goes into the string table even when it is short, since this aux entry holds just
    // an offset.
    vcoff_put4(aux.data(), add_string(w, path));
    add_aux(w, aux);
    // Looked up under the original name, not the one with backslashes. The line entries need this
    // index, so a file's symbol has to be written before line_entries runs.
    if (tess_file_t *f = tess_find_file(name))
        w.file_index[f->number] = at;
}

void scope_symbols(writer_t &w, const sdb_t *scope, bool has_entry, uint32_t entry, uint16_t entry_scn);

// A pair of opening and closing entries around a scope; the opening one's end index points at the closing aux.
uint32_t open_pair(writer_t &w, const char *name, uint8_t sclass, uint32_t value, uint16_t scn, uint32_t line)
{
    add_entry(w, name, value, scn, 0, sclass, 1);
    entry_t aux{};
    vcoff_put2(aux.data() + 4, uint16_t(line));
    // Returns the aux entry's index, not the symbol's, because the aux entry is what the caller
    // patches and what the end index refers to.
    return add_aux(w, aux);
}

void block_symbols(writer_t &w, const sdb_t *block, bool has_entry, uint32_t entry, uint16_t scn)
{
    // Inner blocks have no address of their own here. They all repeat the function's entry and
    // section, or zeros when the function has no entry.
    const uint32_t value = has_entry ? entry : 0;
    const uint16_t s = has_entry ? scn : 0;
    const uint32_t bb = open_pair(w, ".bb", VCOFF_C_BLOCK, value, s, block->sdb_block.bl_start);
    scope_symbols(w, block, has_entry, entry, scn);
    const uint32_t eb = open_pair(w, ".eb", VCOFF_C_BLOCK, value, s, block->sdb_block.bl_end);
    vcoff_put4(w.syms[bb].data() + 12, eb);
}

void function_symbols(writer_t &w, const sdb_t *body)
{
    const sdb_t *decl = body->sdb_block.bl_func;
    const char *fname = decl && decl->sdb_name ? decl->sdb_name : body->sdb_name;
    uint32_t fcn_index = 0;
    if (decl) {
        const type_level_t *lp = decl->sdb_var.va_type ? type_outermost(decl->sdb_var.va_type) : nullptr;
        uint64_t a;
        // A function whose type is a bit is collected like a bit variable and keeps fcn_index 0.
        // Otherwise its symbol comes directly before ".bf".
        if (lp && type_is_bit(lp) && sdb_var_address(decl, &a))
            add_bit_variable(w, decl, uint32_t(a));
        else if (variable_symbol(w, decl, true))
            fcn_index = w.sdb_entry[decl];
    }
    const bool has_entry = decl && decl->sdb_var.va_locations && !decl->sdb_var.va_locations->empty();
    uint32_t entry = 0, segnum = 0;
    if (has_entry) {
        const uint64_t e = sdb_func_entry(body);
        entry = uint32_t(e);
        segnum = uint32_t(e >> 32);
        if (w.rom_width == 12)
            if (const tess_sym_t *s = entry_symbol(decl, fname))
                entry = s->value;
    }
    const uint16_t scn = section_of(w, entry, segnum);
    const uint32_t bf = open_pair(w, ".bf", VCOFF_C_FCN, entry, scn, body->sdb_block.bl_start);
    body_t b{body, body->sdb_block.bl_file, body->sdb_block.bl_start, body->sdb_block.bl_end, fcn_index,
             has_entry, entry, {}};
    w.bodies.push_back(b);
    // Parameters go between ".bf" and the first ".bb". scope_symbols has no case for them, so they
    // are not written again with the body.
    for (uint32_t i = 0; i < body->sdb_block.bl_count; i++)
        if (body->sdb_block.bl_children[i]->sdb_sclass == sc_param)
            local_symbol(w, body->sdb_block.bl_children[i]);
    block_symbols(w, body, has_entry, entry, scn);
    uint32_t end = entry;
    std::string end_name = std::string("__end_of") + (fname ? fname : "");
    // The "__end_of" symbol lies one past the function, so the last address is its value less one.
    // Without it the function ends at its entry.
    if (const tess_sym_t *s = tess_find_symbol(end_name.c_str()))
        end = s->value - 1;
    const uint32_t ef = open_pair(w, ".ef", VCOFF_C_FCN, end, scn, body->sdb_block.bl_end);
    vcoff_put4(w.syms[bf].data() + 12, ef);
}

bool is_file_entry(const writer_t &w, size_t index)
{
    // Byte 18 of an entry is the storage class, as add_entry lays it out.
    return index < w.syms.size() && w.syms[index][18] == VCOFF_C_FILE;
}

void scope_symbols(writer_t &w, const sdb_t *scope, bool has_entry, uint32_t entry, uint16_t entry_scn)
{
    // A function with a body gets its entry from the body, right before its ".bf";
    // its declaration in the same scope would give it a second one.
    std::unordered_map<const sdb_t *, bool> bodies;
    for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++) {
        const sdb_t *c = scope->sdb_block.bl_children[i];
        if (c->sdb_sclass == sc_func && c->sdb_block.bl_func)
            bodies[c->sdb_block.bl_func] = true;
    }
    for (uint32_t i = 0; i < scope->sdb_block.bl_count; i++) {
        const sdb_t *c = scope->sdb_block.bl_children[i];
        switch (c->sdb_sclass) {
        case sc_extern:
        case sc_global:
        case sc_static:
            if (!bodies.count(c))
                variable_symbol(w, c, false);
            break;
        case sc_auto:
        case sc_reg:
            local_symbol(w, c);
            break;
        case sc_block:
            block_symbols(w, c, has_entry, entry, entry_scn);
            break;
        case sc_func:
            function_symbols(w, c);
            break;
        case sc_filename:
            if (w.current_file) {
                // Two entries back from the end is where a ".file" symbol stands when nothing but
                // its own aux entry followed it.
                if (w.syms.size() >= 2 && is_file_entry(w, w.syms.size() - 2)) {
                    // The previous file produced nothing: its ".file" goes.
                    w.syms.resize(w.syms.size() - 2);
                    // Indexes at or beyond the new end belonged to the removed entry. Left in
                    // place, they would tie line entries to whatever symbol is added there next.
                    for (auto it = w.file_index.begin(); it != w.file_index.end();)
                        it = it->second >= w.syms.size() ? w.file_index.erase(it) : std::next(it);
                } else {
                    add_entry(w, ".eof", 0, VCOFF_N_DEBUG, 0, VCOFF_C_EOF, 0);
                }
            }
            w.current_file = c->sdb_name;
            file_symbol(w, c->sdb_name);
            break;
        default:
            break;
        }
    }
}

// The "_%sbits" struct-typed symbol of a group of bit variables.
void bits_symbol(writer_t &w, uint32_t tag, uint32_t byte_address)
{
    const char *prefix = w.strip ? "" : "_";
    std::string name;
    // A symbol X at the byte's address gives "_Xbits", or "Xbits" under -m. Without one the
    // group's running number is used, as in "_bitvars0".
    if (const tess_sym_t *s = tess_find_symbol_at(byte_address))
        name = std::string(prefix) + s->name + "bits";
    else
        name = std::string(prefix) + "bitvars" + std::to_string(w.bit_groups);
    add_entry(w, name, byte_address, 1, VCOFF_T_STRUCT, VCOFF_C_EXT, 1);
    entry_t aux{};
    vcoff_put4(aux.data(), tag);
    vcoff_put2(aux.data() + 6, uint16_t(w.data_unit));
    add_aux(w, aux);
}

// Writes one struct per byte that holds bit variables, with a one-bit field for each and "-"
// fields for the gaps. Bit addresses 259 and 262 both lie in byte 32, at bits 3 and 6: the fields
// are a gap of 3 bits, bit 3, a gap of 2 bits and bit 6.
void bit_groups(writer_t &w)
{
    const uint32_t per_byte = 8 * w.data_unit;
    bool open = false;
    uint32_t byte = 0, tag = 0, tag_aux = 0, reached = 0;
    // Ends the current struct, links its tag to the closing entry and then adds the variable that
    // has the struct as its type. It works on the tag and byte of the open group, so it must run
    // before they change.
    auto close = [&]() {
        add_entry(w, ".eos", 0, VCOFF_N_BITEND, 0, VCOFF_C_EOS, 1);
        entry_t aux{};
        vcoff_put4(aux.data(), tag);
        vcoff_put2(aux.data() + 6, uint16_t(w.data_unit));
        const uint32_t at = add_aux(w, aux);
        vcoff_put4(w.syms[tag_aux].data() + 12, at);
        bits_symbol(w, tag, byte);
        w.bit_groups++;
    };
    std::vector<uint32_t> order;
    order.reserve(w.bits.size());
    for (const auto &kv : w.bits)
        order.push_back(kv.first);
    // The map has no order of its own. Out of order, a byte's group would be closed and opened
    // again, and the gaps could not be worked out from the last bit reached.
    std::sort(order.begin(), order.end());
    for (const uint32_t bitaddr : order) {
        const bitvar_t &bv = w.bits.at(bitaddr);
        const uint32_t b = bitaddr / per_byte, pos = bitaddr % per_byte;
        if (!open || b != byte) {
            if (open)
                close();
            open = true;
            byte = b;
            tag = add_entry(w, made_up_name(), 0, VCOFF_N_DEBUG, 0, VCOFF_C_STRTAG, 1);
            entry_t aux{};
            vcoff_put2(aux.data() + 6, uint16_t(w.data_unit));
            tag_aux = add_aux(w, aux);
            reached = 0;
        }
        if (pos > reached) {
            add_entry(w, "-", reached, VCOFF_N_DEBUG, VCOFF_T_UCHAR, VCOFF_C_FIELD, 1);
            entry_t aux{};
            vcoff_put2(aux.data() + 6, uint16_t(pos - reached));
            add_aux(w, aux);
        }
        const sdb_t *e = bv.entry;
        std::string name;
        // A static with an owner is written under the owner's name instead of its own.
        if (e->sdb_sclass == sc_static && e->sdb_var.va_owner && *e->sdb_var.va_owner)
            name = e->sdb_var.va_owner;
        else
            name = c_name(w, bv.name.c_str());
        add_entry(w, name, pos, VCOFF_N_DEBUG, VCOFF_T_UCHAR, VCOFF_C_FIELD, 1);
        entry_t aux{};
        vcoff_put2(aux.data() + 6, 1);
        add_aux(w, aux);
        mark_written(e->sdb_name);
        reached = pos + 1;
    }
    // The loop closes a group only when the next byte begins, so the last one is still open here.
    if (open)
        close();
}

void labels(writer_t &w)
{
    auto label = [&](tess_sym_t *s) {
        // Skips local symbols and those already written as a variable, function or bit field.
        // Setting the flag afterwards keeps a symbol from being written twice.
        if (s->kind & (TESS_SYM_LOCAL | TESS_SYM_WRITTEN))
            return;
        add_entry(w, c_name(w, s->name), s->value, 0, 0, VCOFF_C_LABEL, 0);
        s->kind |= TESS_SYM_WRITTEN;
    };
    for (tess_file_t *f : tess_model.files)
        for (tess_sym_t *s : tess_model.syms)
            if (s->file == f->number)
                label(s);
    // Symbols of no file are labels too; dropping them would lose them on a round trip.
    for (tess_sym_t *s : tess_model.syms)
        if (s->file == 0 || s->file > tess_model.files.size())
            label(s);
}

void build_line_lists(writer_t &w)
{
    // With 12-bit code the lines that fall into the "jmp_tab" psect are kept out of the function's
    // list.
    tess_psect_t *jmp_tab = w.rom_width == 12 ? tess_find_psect("jmp_tab") : nullptr;
    for (body_t &b : w.bodies) {
        // A body without a start line gets no lines, and one without an end line covers its start
        // line alone. Both ends of the range are included.
        if (b.start == 0)
            continue;
        const uint32_t end = b.end ? b.end : b.start;
        const tess_file_t *f = tess_find_file(b.file);
        if (!f)
            continue;
        for (const tess_line_t *l : tess_model.lines) {
            if (l->file != f->number || !tess_segnum_is_code(l->seg) || l->line < b.start || l->line > end)
                continue;
            if (jmp_tab && tess_psect_range_at(jmp_tab, l->addr, false))
                continue;
            b.lines.push_back(l);
        }
    }
}

struct line_writer_t {
    writer_t &w;
    std::vector<uint8_t> &buf;
    uint32_t count = 0;
    uint64_t dropped = 0;
    void add(uint32_t srcndx, uint32_t lnno, uint32_t addr, uint32_t fcnndx)
    {
        // The limit holds for one section, as each gets its own line_writer_t. Entries beyond it
        // are counted, not stored, so that the caller can report them.
        if (count >= VCOFF_MAX_LINES) {
            dropped++;
            return;
        }
        uint8_t e[VCOFF_LINESZ] = {};
        vcoff_put4(e, srcndx);
        vcoff_put2(e + 4, uint16_t(lnno));
        vcoff_put4(e + 6, addr);
        vcoff_put4(e + 12, fcnndx);
        buf.insert(buf.end(), e, e + sizeof e);
        count++;
    }
    void range(uint32_t lo, uint32_t hi, uint32_t srcndx, uint32_t lnno, uint32_t fcnndx, uint32_t step)
    {
        // Counts in 64 bits, because a 32-bit address could never pass an upper end of 0xFFFFFFFF
        // and the loop would not stop. Both ends count: 0x10 to 0x15 in steps of 2 gives 0x10,
        // 0x12 and 0x14. The step must not be zero.
        for (uint64_t a = lo; a <= hi; a += step)
            add(srcndx, lnno, uint32_t(a), fcnndx);
    }
};

bool in_section(const writer_t &w, size_t n, uint32_t address)
{
    const tess_data_t *b = w.sections[n].block;
    const uint64_t at = uint64_t(address) * w.code_unit;
    return b && b->address <= at && at < uint64_t(b->address) + b->da_len;
}

void line_entries(writer_t &w, std::vector<uint8_t> &buf, uint32_t base)
{
    const machine_desc_t *md = machine_current;
    // At least 1, which range() relies on to come to an end.
    const uint32_t step = md && md->min_insn_width ? md->min_insn_width : 1;
    std::vector<const tess_file_t *> asm_files;
    for (const tess_file_t *f : tess_model.files)
        if (f->nlines && fileid_is_asm(f->name))
            asm_files.push_back(f);
    // Entries of one section must lie together, since its header holds just a start and a count.
    // Hence the outer loop runs over sections and goes through all functions again for each.
    for (size_t n = 0; n < w.sections.size(); n++) {
        section_t &s = w.sections[n];
        if (!s.block)
            continue;
        line_writer_t lw{w, buf};
        const size_t first = buf.size();
        if (md) {
            for (const body_t &b : w.bodies) {
                if (!b.has_entry || !in_section(w, n, b.entry))
                    continue;
                const tess_file_t *f = tess_find_file(b.file);
                auto fi = f ? w.file_index.find(f->number) : w.file_index.end();
                const uint32_t srcndx = fi == w.file_index.end() ? 0 : fi->second;
                for (size_t i = 0; i < b.lines.size(); i++) {
                    const tess_line_t *l = b.lines[i];
                    // The last line of a function covers a single width from its address instead
                    // of running to its recorded end. With a second_width of 2, a last line at
                    // 0x100 covers 0x100 and 0x101.
                    const uint64_t hi = i + 1 == b.lines.size() ? uint64_t(l->addr) + md->second_width - 1 : l->end;
                    if (hi < l->addr)
                        continue;
                    lw.range(l->addr, uint32_t(std::min<uint64_t>(hi, UINT32_MAX)), srcndx, l->line, b.fcn_index,
                             step);
                }
            }
            // Lines of assembler files belong to no function, so they carry function index 0 and
            // are matched to the section one by one.
            for (const tess_file_t *f : asm_files) {
                auto fi = w.file_index.find(f->number);
                const uint32_t srcndx = fi == w.file_index.end() ? 0 : fi->second;
                for (const tess_line_t *l : tess_model.lines)
                    if (l->file == f->number && l->addr && in_section(w, n, l->addr) && l->end >= l->addr)
                        lw.range(l->addr, l->end, srcndx, l->line, 0, step);
            }
        }
        if (lw.dropped)
            TRACEF("vcoff: section %s: %llu line entries beyond %u left out", s.name.c_str(),
                   (unsigned long long)lw.dropped, VCOFF_MAX_LINES);
        s.nlnno = lw.count;
        // The position in the buffer plus the buffer's place in the file. A section without lines
        // gets 0.
        s.lnnoptr = lw.count ? base + uint32_t(first) : 0;
    }
}

uint32_t time_of_writing()
{
    // SOURCE_DATE_EPOCH replaces the clock so that builds can be repeated byte for byte. A value
    // with anything after the digits is ignored, as is an empty one.
    if (const char *e = getenv("SOURCE_DATE_EPOCH"))
        if (*e) {
            char *end;
            unsigned long long v = strtoull(e, &end, 10);
            if (!*end)
                return uint32_t(v);
        }
    return uint32_t(time(nullptr));
}

} // namespace

void vcoff_reset()
{
    // Made-up names start again at ".u0", so that a later file does not depend on how many were
    // used before.
    made_up_names = 0;
}

bool vcoff_write(FILE *out, const char *path)
{
    writer_t w;
    w.out = out;
    w.path = path;
    w.strip = tess_opts.strip_underscore;
    // Tested before anything is written, so a refusal leaves the output untouched. This is the one
    // case that returns false; failed writes are reported by put().
    if (!processor_settings(w)) {
        alert(600);
        return false;
    }
    encdec_set_order(ENCDEC_LITTLE);
    w.tags = type_table_new();

    // Sections: "ABS", the segments outside the code spaces, one per data block.
    w.sections.push_back(section_t{"ABS", 0, 0, 0, 0, VCOFF_STYP_ABS, 0, nullptr});
    w.data_section_of_seg.assign(tess_model.segs.size() + 1, 0);
    for (size_t i = 0; i < tess_model.segs.size(); i++) {
        const tess_seg_t *seg = tess_model.segs[i];
        if (tess_seg_is_code(seg))
            continue;
        section_t s;
        s.name = tess_unique_name(&w.names, seg->name && *seg->name ? seg->name : made_up_name().c_str());
        s.paddr = seg->addr / w.data_unit;
        s.size = seg->size;
        s.flags = VCOFF_STYP_BSS;
        w.sections.push_back(s);
        // Taken after the push, so the size is the new section's number counted from one.
        w.data_section_of_seg[i + 1] = uint32_t(w.sections.size());
    }
    const size_t first_text = w.sections.size();
    for (const tess_data_t *b : tess_model.data) {
        const tess_seg_t *seg = b->da_seg ? tess_get_segment(b->da_seg) : nullptr;
        section_t s;
        s.name = tess_unique_name(&w.names, seg && seg->name && *seg->name ? seg->name : "text");
        s.paddr = b->address / w.code_unit;
        s.size = b->da_len;
        s.flags = VCOFF_STYP_TEXT;
        s.block = b;
        w.sections.push_back(s);
    }
    uint64_t offset = VCOFF_FILHSZ + VCOFF_OPTHSZ + uint64_t(VCOFF_SCNHSZ) * w.sections.size();
    for (size_t n = first_text; n < w.sections.size(); n++) {
        w.sections[n].scnptr = uint32_t(offset);
        offset += w.sections[n].size;
    }

    // Symbols.
    if (sdb_global)
        for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++) {
            const sdb_t *m = sdb_global->sdb_block.bl_children[i];
            if (m->sdb_sclass == sc_module)
                scope_symbols(w, m, false, 0, 0);
        }
    // Needs the bits collected from all modules, and must run before labels() because it marks
    // their symbols as written.
    bit_groups(w);
    if (w.current_file)
        add_entry(w, ".eof", 0, VCOFF_N_DEBUG, 0, VCOFF_C_EOF, 0);
    labels(w);
    build_line_lists(w);
    // Files with assembler lines get an empty ".file" and ".eof" pair after the labels. This has
    // to precede line_entries, which looks up their indexes.
    for (const tess_file_t *f : tess_model.files)
        if (f->nlines && fileid_is_asm(f->name)) {
            file_symbol(w, f->name);
            add_entry(w, ".eof", 0, VCOFF_N_DEBUG, 0, VCOFF_C_EOF, 0);
        }

    std::vector<uint8_t> lines;
    line_entries(w, lines, uint32_t(offset));
    offset += lines.size();
    // The symbol table starts right after the line entries, so its place is known only once these
    // have been built.
    const uint32_t symptr = uint32_t(offset);
    type_table_free(w.tags);
    w.tags = nullptr;

    // The file, front to back.
    uint8_t h[VCOFF_FILHSZ + VCOFF_OPTHSZ] = {};
    vcoff_put2(h, VCOFF_MAGIC);
    vcoff_put2(h + 2, uint16_t(w.sections.size()));
    vcoff_put4(h + 4, time_of_writing());
    vcoff_put4(h + 8, symptr);
    vcoff_put4(h + 12, uint32_t(w.syms.size()));
    vcoff_put2(h + 16, VCOFF_OPTHSZ);
    vcoff_put2(h + 18, 2);
    uint8_t *o = h + VCOFF_FILHSZ;
    vcoff_put2(o, VCOFF_OPT_MAGIC);
    vcoff_put4(o + 2, VCOFF_VSTAMP);
    vcoff_put4(o + 6, w.proc_type);
    vcoff_put4(o + 10, w.rom_width);
    vcoff_put4(o + 14, w.ram_width);
    put(w, h, sizeof h);
    for (const section_t &s : w.sections) {
        uint8_t b[VCOFF_SCNHSZ] = {};
        // Long section names are added to the string table here, after the symbols. That works
        // because the table and its length are written last.
        set_name(w, b, s.name);
        vcoff_put4(b + 8, s.paddr);
        vcoff_put4(b + 16, s.size);
        vcoff_put4(b + 20, s.scnptr);
        vcoff_put4(b + 28, s.lnnoptr);
        vcoff_put2(b + 34, uint16_t(s.nlnno));
        vcoff_put4(b + 36, s.flags);
        put(w, b, sizeof b);
    }
    // Same order as when the offsets were given out, or the headers would point at the wrong
    // bytes.
    for (size_t n = first_text; n < w.sections.size(); n++)
        put(w, w.sections[n].block->bytes, w.sections[n].size);
    put(w, lines.data(), lines.size());
    for (const entry_t &e : w.syms)
        put(w, e.data(), e.size());
    uint8_t len[4];
    // The length includes its own four bytes, in line with the offsets handed out by add_string.
    vcoff_put4(len, w.string_size);
    put(w, len, 4);
    for (const std::string &s : w.strings)
        put(w, s.c_str(), s.size() + 1);
    return true;
}
