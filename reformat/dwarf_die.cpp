// DIE generation: walks the SDB model module by module.
#include "dwarf_die.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "alert.h"
#include "dwarf_abbrev.h"
#include "dwarf_info.h"
#include "dwarf_line.h"
#include "dwarf_loc.h"
#include "dwarf_settings.h"
#include "dwarf_tables.h"
#include "machine.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"
#include "tess_model.h"

namespace {

// Turns a module's symbol tree into a compile unit of debugging entries plus its line program.
// die_compile_unit sets the shared unit state and calls symblock, which dispatches symbols by
// storage class to writers that obtain types through do_type. Inside functions and blocks types
// are only referenced, and create_delayed writes the outstanding ones between module-level
// symbols. Type records sit in two registries, one kept from unit to unit and one emptied for
// each. The line program comes last, because file markers met in the walk fill its tables.
struct registry_t {
    std::vector<die_dtype_t *> order; // creation order
    // The map hashes and compares the pointer, not the characters, so a record is found only
    // through the same string address it was registered with; do_type takes its ids from
    // strcache_dup by way of die_create_type_id.
    std::unordered_map<const char *, die_dtype_t *> by_id; // lookups only
    size_t cursor = 0;                // records before it need nothing more
    void clear()
    {
        for (die_dtype_t *d : order)
            delete d;
        order.clear();
        by_id.clear();
        cursor = 0;
    }
    die_dtype_t *find(const char *id) const
    {
        auto it = by_id.find(id);
        return it == by_id.end() ? nullptr : it->second;
    }
};

// global_types keeps its records from unit to unit, with their state reset by die_compile_unit,
// while unit_types is emptied before and after each unit. do_type searches the global one first.
registry_t global_types, unit_types;
bool has_delayed_types;
die_file_t *current_file;
die_file_list_t *files;
die_dir_list_t *dirs;
// Enclosing function bodies and blocks of the entry being written, outermost first.
std::vector<const sdb_t *> scopes;
// The model's line records by address, line and file; sorted once per run.
std::vector<const tess_line_t *> *sorted_lines;
const char *producer;

dwarf_compile_unit_info_t *cu;

bool is_void(const type_level_t *lp)
{
    return lp && lp->tl_kind == TY_BASIC && lp->tl_encoding == TY_VOID;
}

const type_level_t *innermost(const type_t *tp)
{
    return tp && tp->ty_cnt ? &tp->ty_levels[0] : nullptr;
}

// The element under the outer qualifiers.
const type_level_t *unqualified(const type_level_t *lp)
{
    while (lp && lp->tl_kind == TY_QUAL)
        lp = type_inner(lp);
    return lp;
}

uint32_t file_number()
{
    return current_file ? current_file->df_number : 0;
}

const char *id_of(const die_dtype_t *d)
{
    return d ? d->dt_id : nullptr;
}

uint32_t set_offset(die_dtype_t *rec, uint32_t offset)
{
    rec->dt_offset = offset;
    return offset;
}

die_dtype_t *emit_type(die_dtype_t *rec, const type_level_t *lp, const type_level_t *bound);

// Null means there is nothing to refer to, for instance because lp is already the bound or the
// level below is void; pointer and subroutine entries then use an abbreviation without a type.
die_dtype_t *inner_type(const type_level_t *lp, const type_level_t *bound)
{
    if (lp == bound)
        return nullptr;
    const type_level_t *in = type_inner(lp);
    return in ? do_type(in, bound, true, cu) : nullptr;
}

struct base_name_t {
    const char *text, *name;
    uint8_t encoding;
};
const base_name_t base_names[] = {
    {"c", "signed char", 6},
    {"s", "short int", 5},
    {"i", "int", 5},
    {"m", "short long int", 5},
    {"l", "long int", 5},
    {"o", "long long int", 5},
    {"uc", "unsigned char", 8},
    {"us", "short unsigned int", 7},
    {"ui", "unsigned int", 7},
    {"um", "short long unsigned int", 7},
    {"ul", "long unsigned int", 7},
    {"uo", "long long unsigned int", 7},
    {"f", "float", 4},
    {"d", "double", 4},
};

// The encoding is first chosen from tl_encoding and then refined by the table: an unsigned level
// with text "uc" starts with 7 and ends with 8 and the name "unsigned char". An unlisted text
// stays as the name.
die_dtype_t *base_type(die_dtype_t *rec, const type_level_t *lp)
{
    if (is_void(lp))
        return nullptr;
    const char *text = lp->tl_text ? lp->tl_text : "";
    const bool bit = type_is_bit(lp);
    const char *name = text;
    uint8_t encoding = 0, size = lp->tl_size;
    switch (lp->tl_encoding) {
    case TY_SIGNED: encoding = 5; break;
    case TY_UNSIGNED: encoding = 7; break;
    case TY_FLOAT: encoding = 4; break;
    default: break;
    }
    if (bit) {
        name = "bit";
        encoding = 7;
        size = 1;
    } else if (lp->tl_encoding == TY_BIT) {
        name = "_Bool";
        encoding = 2;
    } else
        for (const base_name_t &b : base_names)
            if (strcmp(b.text, text) == 0) {
                name = b.name;
                encoding = b.encoding;
                break;
            }
    const uint32_t code = dwarf_abbrev_get_basic_type_entry(bit);
    dwarf_info_entry_t *e =
        dwarf_info_start_basic_type_entry(cu, code, name, rec->dt_id, size, encoding, bit ? 1 : 0, lp->tl_bitpos);
    set_offset(rec, dwarf_info_finish_basic_type_entry(e));
    return rec;
}

// The return type is resolved before the entry is started, so that an entry written for it comes
// first and not in the middle of this one. Parameters are not described, hence the child flag 0.
die_dtype_t *subroutine_type(die_dtype_t *rec, const type_level_t *lp, const type_level_t *bound)
{
    die_dtype_t *ret = inner_type(lp, bound);
    const uint32_t code = dwarf_abbrev_get_subroutine_type_entry(0, ret != nullptr);
    dwarf_info_entry_t *e = dwarf_info_start_subroutine_entry(cu, code, rec->dt_id, id_of(ret), false);
    set_offset(rec, dwarf_info_finish_subroutine_entry(e, false));
    return rec;
}

die_dtype_t *pointer_type(die_dtype_t *rec, const type_level_t *lp, const type_level_t *bound)
{
    die_dtype_t *target = inner_type(lp, bound);
    const uint32_t code = dwarf_abbrev_get_pointer_type_entry(target != nullptr);
    const uint32_t size = machine_pointer_size(lp);
    dwarf_info_entry_t *e =
        dwarf_info_start_pointer_type_entry(cu, code, rec->dt_id, id_of(target), uint8_t(size), uint8_t(lp->tl_value));
    set_offset(rec, dwarf_info_finish_pointer_type_entry(e));
    return rec;
}

die_dtype_t *enum_type(die_dtype_t *rec, const type_level_t *lp)
{
    const sdb_t *tag = lp->tl_tag;
    if (!tag)
        return nullptr;
    const sdb_enum_t &en = tag->sdb_enum;
    const uint32_t code = dwarf_abbrev_get_enum_type_entry(en.en_tag != nullptr, en.en_size != 0);
    dwarf_info_entry_t *e =
        dwarf_info_start_enum_type_entry(cu, code, en.en_tag, rec->dt_id, en.en_size, file_number(), tag->sdb_decl_line);
    set_offset(rec, dwarf_info_get_entry_offset(e));
    for (uint32_t i = 0; i < en.en_count && en.en_values; i++) {
        const uint32_t c = dwarf_abbrev_get_enumerator_entry();
        dwarf_info_finish_enumerator_entry(
            dwarf_info_start_enumerator_entry(cu, c, en.en_values[i].ev_name, uint32_t(en.en_values[i].ev_value)));
    }
    dwarf_info_finish_enum_type_entry(e);
    return rec;
}

die_dtype_t *compound_type(die_dtype_t *rec, const type_level_t *lp)
{
    const sdb_t *tag = lp->tl_tag;
    if (!tag)
        return nullptr;
    const sdb_struct_t &st = tag->sdb_struct;
    const bool children = st.st_count > 0 && st.st_members;
    const uint32_t code = st.st_union
                              ? dwarf_abbrev_get_union_type_entry(children, st.st_tag != nullptr, st.st_size)
                              : dwarf_abbrev_get_structure_type_entry(children, st.st_tag != nullptr, st.st_size);
    dwarf_info_entry_t *e = dwarf_info_start_compound_type(cu, code, children, st.st_tag, rec->dt_id, st.st_size,
                                                           file_number(), tag->sdb_decl_line);
    // Known before the members, so that a member may point to the type itself.
    set_offset(rec, dwarf_info_get_entry_offset(e));
    for (uint32_t i = 0; children && i < st.st_count; i++) {
        const sdb_member_t &m = st.st_members[i];
        const uint32_t mcode = dwarf_abbrev_get_member_entry(m.mb_bitwidth != 0, st.st_union != 0);
        // Creation is off here, since writing a type now would put its entry among the members.
        // do_type marks a new type as delayed instead, and the member refers to it by id.
        die_dtype_t *mt = m.mb_type && m.mb_type->ty_cnt
                              ? do_type(type_outermost(m.mb_type), innermost(m.mb_type), false, cu)
                              : nullptr;
        if (!mt) {
            alert(1293, m.mb_name ? m.mb_name : "");
            continue;
        }
        // Counts from the most significant end of the storage unit, as DW_AT_bit_offset does,
        // while mb_bitoffset counts from the other end: a 5-bit field at bit 3 of a 2-byte unit
        // gives 16 - 3 - 5 = 8.
        const uint32_t bit_offset = m.mb_bitwidth ? m.mb_size * 8 - m.mb_bitoffset - m.mb_bitwidth : 0;
        dwarf_info_finish_member_entry(dwarf_info_start_member_entry(cu, mcode, m.mb_name, mt->dt_id, m.mb_size,
                                                                     m.mb_bitwidth, bit_offset,
                                                                     st.st_union ? 0 : m.mb_offset,
                                                                     st.st_union ? 1 : 0));
    }
    dwarf_info_finish_compound_type_entry(e, children);
    return rec;
}

// Folds directly nested arrays into one entry with a subrange per dimension, outermost first: an
// array of 2 arrays of 3 gives upper bounds 1 and 2. The result is null if the levels end in an
// array or the element yields no type.
die_dtype_t *array_type(die_dtype_t *rec, const type_level_t *lp, const type_level_t *bound)
{
    const type_level_t *el = lp;
    while (el && el->tl_kind == TY_ARRAY && el != bound)
        el = type_inner(el);
    if (!el || el->tl_kind == TY_ARRAY)
        return nullptr;
    die_dtype_t *elem = do_type(el, bound, true, cu);
    if (!elem)
        return nullptr;
    dwarf_info_entry_t *e = dwarf_info_start_array_type_entry(cu, dwarf_abbrev_get_array_type_entry(), rec->dt_id,
                                                              elem->dt_id);
    for (const type_level_t *a = lp; a && a != el; a = type_inner(a))
        dwarf_info_finish_subrange_entry(
            dwarf_info_start_subrange_entry(cu, dwarf_abbrev_get_subrange_entry(), a->tl_value - 1));
    set_offset(rec, dwarf_info_finish_array_type_entry(e));
    return rec;
}

// Writes a chain with one link per const or volatile bit, lowest bit first, ending at the target.
// With const_bit 1, volatile_bit 2 and both set, the const link has a type because bit 2 follows,
// and the volatile link has one only if there is a target.
die_dtype_t *qualified_type(die_dtype_t *rec, const type_level_t *lp, const type_level_t *bound)
{
    die_dtype_t *target = inner_type(lp, bound);
    const uint32_t const_bit = machine_current ? machine_current->const_bit : 0;
    const uint32_t volatile_bit = machine_current ? machine_current->volatile_bit : 0;
    const uint32_t bits = lp->tl_value & (const_bit | volatile_bit);
    std::vector<uint32_t> codes;
    for (uint32_t b = 1; b && b <= bits; b <<= 1) {
        if (!(bits & b))
            continue;
        const bool further = (bits & ~((b << 1) - 1)) != 0;
        const bool has_type = further || target != nullptr;
        codes.push_back(b == const_bit ? dwarf_abbrev_get_const_type_entry(has_type)
                                       : dwarf_abbrev_get_volatile_type_entry(has_type));
    }
    if (!codes.empty()) {
        dwarf_info_entry_t *e = dwarf_info_start_qualified_type_entry(cu, codes, rec->dt_id, id_of(target));
        set_offset(rec, dwarf_info_finish_qualified_type_entry(e));
        return rec;
    }
    // No entry of its own: the qualifier's id answers with its target's entry.
    rec->dt_referenced = false;
    // The record takes over the target's offset, so later do_type calls return this record with
    // its own id; the alias lets references to that id reach the target's entry.
    if (target && target->dt_offset) {
        rec->dt_offset = target->dt_offset;
        dwarf_info_define_type_alias(cu, rec->dt_id, uint32_t(target_data_ops->dwarf_scale_offset(target->dt_offset)));
    }
    return target;
}

die_dtype_t *emit_type(die_dtype_t *rec, const type_level_t *lp, const type_level_t *bound)
{
    // Set before descending, so a type that reaches itself again is not entered twice. For a
    // pointer to a structure with a member of that same pointer type, the member's do_type call
    // finds the pointer already tried and returns its record without writing anything.
    rec->dt_tried = true;
    switch (lp->tl_kind) {
    case TY_BASIC: return base_type(rec, lp);
    case TY_FUNC: return subroutine_type(rec, lp, bound);
    case TY_POINTER: return pointer_type(rec, lp, bound);
    case TY_ENUM: return enum_type(rec, lp);
    case TY_STRUCT: return compound_type(rec, lp);
    case TY_ARRAY: return array_type(rec, lp, bound);
    case TY_QUAL: return qualified_type(rec, lp, bound);
    default: return nullptr;
    }
}

// A type is due when it is referenced, has no entry and has not been tried. The last test keeps a
// type that yields no entry from being retried forever.
bool waiting(const die_dtype_t *d)
{
    return !d->dt_offset && d->dt_referenced && !d->dt_tried && !is_void(d->dt_type);
}

// Writes at most one waiting type and returns 1, or 0 when none is left. It walks by index because
// do_type can append to order, which would invalidate iterators.
int create_delayed_types(registry_t *list)
{
    // Records before the cursor are done: created, tried, or never wanted in this unit.
    for (size_t i = list->cursor; i < list->order.size(); i++) {
        die_dtype_t *d = list->order[i];
        if (!waiting(d))
            continue;
        // Only the unit list moves its cursor. A global record can exist before it is wanted, so
        // one already passed over may become referenced later, and that scan has to start from the
        // front again.
        if (list == &unit_types)
            list->cursor = i + 1;
        do_type(d->dt_type, d->dt_last, true, cu);
        // do_type can return without touching this record, for example if the id now finds another
        // one; marking it here makes sure the loops in create_delayed come to an end.
        d->dt_tried = true;
        return 1;
    }
    if (list == &unit_types)
        list->cursor = list->order.size();
    return 0;
}

// Repeats until a pass raises no new delay, because writing a structure can reference types not
// yet written. A member of a unit type may need a global type after the global loop has already
// finished.
void create_delayed()
{
    do {
        has_delayed_types = false;
        while (create_delayed_types(&global_types)) {
        }
        while (create_delayed_types(&unit_types)) {
        }
    } while (has_delayed_types);
}

void symblock(const sdb_t *scope, bool may_create, dwarf_pubnames_unit_t *pub);

uint32_t range_count(const sdb_range_t *r)
{
    uint32_t n = 0;
    for (; r; r = r->rg_next)
        n++;
    return n;
}

// The function type's element under its outer qualifiers.
const type_level_t *func_element(const type_t *tp)
{
    const type_level_t *lp = tp && tp->ty_cnt ? type_outermost(tp) : nullptr;
    while (lp && lp->tl_kind == TY_QUAL)
        lp = type_inner(lp);
    return lp && lp->tl_kind == TY_FUNC ? lp : nullptr;
}

// Writes one entry covering count ranges from first on, with the body's symbols as children. Types
// are requested with creation off, so they are written only once control is back at module level.
void die_subprogram_add(const sdb_t *body, const sdb_range_t *first, uint32_t count, dwarf_pubnames_unit_t *pub)
{
    const sdb_t *fn = body->sdb_block.bl_func;
    if (!fn)
        return;
    const char *name = fn->sdb_var.va_uname ? fn->sdb_var.va_uname : fn->sdb_name;
    const type_t *tp = fn->sdb_var.va_type;
    bool inline_flag = false;
    uint8_t inline_value = 0;
    if (fn->sdb_var.va_inline != 0) {
        inline_flag = true;
        const type_level_t *out = tp && tp->ty_cnt ? type_outermost(tp) : nullptr;
        inline_value = out && out->tl_kind == TY_QUAL && (out->tl_value & 256) ? 3 : 1;
    }
    const type_level_t *f = func_element(tp);
    const type_level_t *ret = f ? type_inner(f) : nullptr;
    die_dtype_t *rt = ret && !is_void(ret) ? do_type(ret, innermost(tp), false, cu) : nullptr;
    const bool frame_base = sdb_func_is_reentrant(fn) && sdb_has_framptr();
    const bool external = fn->sdb_sclass == sc_extern;
    const bool children = body->sdb_block.bl_count > 0;
    const uint32_t code =
        dwarf_abbrev_get_subprogram_entry(children, rt != nullptr, frame_base, external, inline_flag, count);
    dwarf_info_entry_t *e = dwarf_info_start_subprogram_entry(cu, code, name, id_of(rt), external, file_number(),
                                                              fn->sdb_decl_line, frame_base, inline_value, first,
                                                              count, children);
    const sdb_range_t *r = first;
    // rg_hi is the last address of the range, while the address table is given the end after it:
    // 0x100 to 0x10F is passed as 0x100 and 0x110.
    for (uint32_t i = 0; i < count && r; i++, r = r->rg_next)
        dwarf_aranges_add_range(r->rg_lo, r->rg_hi + 1);
    scopes.push_back(body);
    symblock(body, false, pub);
    scopes.pop_back();
    const uint32_t offset = dwarf_info_finish_subprogram_entry(e, children);
    if (external)
        dwarf_pubnames_add_name(pub, offset, name);
}

// An inline function gets an entry even without ranges. For others the setting decides between one
// entry holding the whole list and one entry per range; with ranges off, a function of three
// ranges gets three entries, each repeating its symbols.
void die_function(const sdb_t *body, dwarf_pubnames_unit_t *pub)
{
    const sdb_t *fn = body->sdb_block.bl_func;
    const sdb_rangelist_t &rl = body->sdb_block.bl_ranges;
    const uint32_t count = range_count(rl.rl_head);
    if (fn && fn->sdb_var.va_inline != 0) {
        die_subprogram_add(body, rl.rl_head, count, pub);
        return;
    }
    if (count == 0)
        return; // no code: no entry, with ranges on or off
    if (dwarf_settings.dwarf_use_ranges != DWARF_USE_NEVER)
        die_subprogram_add(body, rl.rl_head, count, pub);
    else
        for (const sdb_range_t *r = rl.rl_head; r; r = r->rg_next)
            die_subprogram_add(body, r, 1, pub);
}

void die_block(const sdb_t *block, dwarf_pubnames_unit_t *pub)
{
    const bool children = block->sdb_block.bl_count > 0;
    const uint32_t count = range_count(block->sdb_block.bl_ranges.rl_head);
    // An inline copy, or a block with no code of its own: no pc attributes.
    const bool no_pc = block->sdb_block.bl_inline != 0 || count == 0;
    const uint32_t code = dwarf_abbrev_get_lexical_block_entry(children, no_pc, count);
    dwarf_info_entry_t *e = dwarf_info_start_lexical_block(cu, code, block, children, no_pc);
    scopes.push_back(block);
    symblock(block, false, pub);
    scopes.pop_back();
    dwarf_info_finish_lexical_block(e, children);
}

void die_typedef(const sdb_t *td, bool may_create)
{
    const type_t *tp = td->sdb_var.va_type;
    const type_level_t *out = tp && tp->ty_cnt ? type_outermost(tp) : nullptr;
    die_dtype_t *t = out && !is_void(out) ? do_type(out, innermost(tp), may_create, cu) : nullptr;
    const uint32_t code = dwarf_abbrev_get_typedef_entry(t != nullptr);
    dwarf_info_finish_typedef_entry(
        dwarf_info_start_typedef_entry(cu, code, td->sdb_name, file_number(), td->sdb_decl_line, id_of(t)));
}

// Sums the first trailer value of the open scopes, from the innermost out to the enclosing
// function. With 4 in a block and 6 in its function, a symbol of the block gets 10 and one
// directly in the function gets 6. Outside a function, or in one that is not reentrant, the result
// is 0.
int32_t frame_adjustment()
{
    int64_t sum = 0;
    for (size_t i = scopes.size(); i-- > 0;) {
        const sdb_t *s = scopes[i];
        sum += s->sdb_block.bl_trailer[0];
        if (s->sdb_sclass == sc_func)
            return s->sdb_block.bl_func && sdb_func_is_reentrant(s->sdb_block.bl_func) ? int32_t(sum) : 0;
    }
    return 0;
}

// The abbreviation and the start call must agree on the number of locations (none, one or a list),
// so count is settled before either; a nonzero va_inline or a declaration drops it to 0. Functions
// and symbols without a type are passed over silently.
void die_variable(const sdb_t *v, bool may_create, dwarf_pubnames_unit_t *pub)
{
    const type_t *tp = v->sdb_var.va_type;
    if (!tp || !tp->ty_cnt || isfunc(tp))
        return;
    die_dtype_t *t = do_type(type_outermost(tp), innermost(tp), may_create, cu);
    const char *name = v->sdb_var.va_uname ? v->sdb_var.va_uname : v->sdb_name;
    if (!t) {
        alert(1293, name ? name : "");
        return;
    }
    const std::vector<sdb_loc_t *> *locs = v->sdb_var.va_locations;
    uint32_t count = v->sdb_var.va_inline != 0 || !locs ? 0 : uint32_t(locs->size());
    const bool param = v->sdb_sclass == sc_param;
    bool external = false, declaration = false;
    uint32_t code;
    if (param)
        code = dwarf_abbrev_get_parameter_entry(count);
    else {
        external = v->sdb_sclass == sc_extern;
        declaration = v->sdb_var.va_dim == 0;
        if (declaration)
            count = 0;
        code = dwarf_abbrev_get_variable_entry(external, declaration, count);
    }
    // The locations as written: copies, the model keeps its own.
    std::vector<sdb_loc_t> copies;
    std::vector<sdb_loc_t *> pointers;
    if (count) {
        const bool bit = !param && type_is_bit(unqualified(type_outermost(tp)));
        int32_t adjust = 0;
        if (v->sdb_sclass == sc_auto || param)
            adjust = frame_adjustment();
        copies.reserve(locs->size());
        for (const sdb_loc_t *l : *locs) {
            sdb_loc_t c = *l;
            // Bit addresses are turned into byte addresses: 0x103 becomes 0x20. The position
            // within the byte is left to the type, whose id carries it.
            if (bit && c.loc_kind == LOC_ADDR)
                c.loc_value >>= 3;
            // Offsets are rebased with signed arithmetic: with an adjustment of 10, 12 becomes 2
            // and 4 becomes -6, stored in its unsigned form.
            if (c.loc_kind == LOC_OFFSET)
                c.loc_value = uint32_t(int32_t(c.loc_value) - adjust);
            copies.push_back(c);
        }
        // Addresses are taken only after the last push_back, as growth of the vector would move
        // the copies.
        for (sdb_loc_t &c : copies)
            pointers.push_back(&c);
    }
    const uint32_t file = file_number(), line = v->sdb_decl_line;
    dwarf_info_entry_t *e;
    if (count == 0)
        e = dwarf_info_start_variable_entry_no_location(cu, code, name, file, line, t->dt_id, external, declaration);
    else if (count == 1)
        e = dwarf_info_start_variable_entry_single_location(cu, code, name, file, line, t->dt_id, external,
                                                            &copies[0]);
    else {
        sdb_t tmp = *v;
        tmp.sdb_var.va_locations = &pointers;
        const uint32_t list = dwarf_loc_add_list(&tmp);
        e = dwarf_info_start_variable_entry_multiple_locations(cu, code, name, file, line, t->dt_id, external, list);
    }
    const uint32_t offset = dwarf_info_finish_variable_entry(e);
    if (external)
        dwarf_pubnames_add_name(pub, offset, name);
}

// Tries the name as given, then the full path, then the first model file with the same base name.
// With no match the result is 0, and lnno_compile_unit selects no line records for that file.
uint32_t model_file(const char *name, const char *full, const char *base)
{
    if (tess_file_t *f = tess_find_file(name))
        return f->number;
    if (tess_file_t *f = tess_find_file(full))
        return f->number;
    for (const tess_file_t *f : tess_model.files)
        if (f->name && strcmp(strcache_basename(f->name), base) == 0)
            return f->number;
    return 0;
}

// Makes the marker's file current for the symbols after it, so the declaration file of an entry
// depends on the order of the module's children.
void file_marker(const sdb_t *marker)
{
    const char *name = marker->sdb_name ? marker->sdb_name : "";
    const char *full = osd_is_absolute(name) ? name : strcache_fullpath(name);
    const char *base = strcache_basename(full);
    const char *slash = strrchr(full, '/');
    const std::string dir = slash ? std::string(full, size_t(slash - full) + (slash == full ? 1 : 0)) : "";
    for (die_file_t *f : *files)
        if (strcmp(f->df_name, base) == 0) {
            current_file = f;
            return;
        }
    auto *f = new die_file_t();
    f->df_name = base;
    if (!dir.empty()) {
        // Directory indexes start at 1 and slot 0 is not searched. The caller's list must already
        // hold that slot: with just that one element, the first new directory gets index 1.
        size_t i = 1;
        while (i < dirs->size() && (*dirs)[i] != dir)
            i++;
        if (i == dirs->size())
            dirs->push_back(dir);
        f->df_dir = uint32_t(i);
    }
    files->push_back(f);
    f->df_number = uint32_t(files->size());
    f->df_model_file = model_file(name, full, base);
    current_file = f;
}

void symblock(const sdb_t *scope, bool may_create, dwarf_pubnames_unit_t *pub)
{
    const sdb_block_t &b = scope->sdb_block;
    for (uint32_t i = 0; i < b.bl_count; i++) {
        const sdb_t *c = b.bl_children[i];
        switch (c->sdb_sclass) {
        case sc_extern:
        case sc_global:
        case sc_static:
        case sc_auto:
        case sc_param:
        case sc_reg: die_variable(c, may_create, pub); break;
        case sc_typedef: die_typedef(c, may_create); break;
        case sc_block: die_block(c, pub); break;
        case sc_func: die_function(c, pub); break;
        case sc_filename: file_marker(c); break;
        default: break;
        }
        // Done only at module level, after the symbol's entry is finished, so that delayed types
        // become children of the unit and are written before it is closed.
        if (may_create && has_delayed_types)
            create_delayed();
    }
}

bool line_before(const tess_line_t *a, const tess_line_t *b)
{
    if (a->addr != b->addr)
        return a->addr < b->addr;
    if (a->line != b->line)
        return a->line < b->line;
    return a->file < b->file;
}

// Goes through the line records of the whole model and keeps those whose file is in this unit's
// list. An instruction width of 0, or no current machine, is written as 1.
void lnno_compile_unit(uint32_t stmt_list)
{
    const uint32_t width = machine_current ? machine_current->min_insn_width : 0;
    dwarf_line_unit_t *lu = dwarf_line_start_compile_unit_information(uint16_t(dwarf_get_version()),
                                                                      uint8_t(width ? width : 1));
    dwarf_line_start_include_directories_record();
    for (size_t i = 1; i < dirs->size(); i++)
        dwarf_line_add_include_directory((*dirs)[i].c_str());
    dwarf_line_finish_include_directories_record();
    dwarf_line_start_file_names_record();
    for (const die_file_t *f : *files)
        dwarf_line_add_file_name(f->df_name, f->df_dir, f->df_mtime, f->df_length);
    dwarf_line_finish_file_names_record();
    dwarf_line_start_statement_program(lu);

    // Sorted for the first unit and reused by later ones, so lines added to the model after that
    // are not seen until die_reset drops the vector.
    if (!sorted_lines) {
        sorted_lines = new std::vector<const tess_line_t *>(tess_model.lines.begin(), tess_model.lines.end());
        std::stable_sort(sorted_lines->begin(), sorted_lines->end(), line_before);
    }
    uint32_t last_model = 0;
    bool first = true, skipping = false, started = false;
    die_file_t *cur = files->empty() ? nullptr : (*files)[0], *found = cur;
    uint32_t prev_addr = 0, prev_line = 1;
    for (const tess_line_t *l : *sorted_lines) {
        // The lookup is repeated only when the file number changes. The first flag forces it for
        // the first record, whose number may be 0, the same as the initial last_model; records
        // with number 0 are left out.
        if (first || l->file != last_model) {
            first = false;
            last_model = l->file;
            found = nullptr;
            for (size_t i = files->size(); l->file && i-- > 0;)
                if ((*files)[i]->df_model_file == l->file) {
                    found = (*files)[i];
                    break;
                }
            skipping = found == nullptr;
        }
        if (skipping)
            continue;
        if (found != cur) {
            dwarf_line_set_file(found->df_number);
            cur = found;
        }
        const int32_t line_delta = int32_t(l->line - prev_line);
        if (!started) {
            dwarf_line_start_sequence(lu, line_delta, l->addr);
            started = true;
        } else
            dwarf_line_advance_line_and_pc(lu, line_delta, l->addr - prev_addr);
        prev_addr = l->addr;
        prev_line = l->line;
    }
    dwarf_line_end_sequence(lu);
    dwarf_line_finish_statement_program();
    const uint32_t actual = dwarf_line_finish_compile_unit_information(lu);
    // The unit entry has already been written with stmt_list, so nothing else may add to the line
    // section between reading that offset and this unit's line program.
    DB_ASSERT(actual == stmt_list);
    (void)actual;
}

} // namespace

// Joins the level texts from the outermost down to and including the bound. A bit type under the
// outer qualifiers also gets its bit position, so bits at positions 3 and 5 have different ids and
// separate entries.
const char *die_create_type_id(const type_level_t *outermost, const type_level_t *bound)
{
    std::string id;
    const type_level_t *below = unqualified(outermost);
    for (const type_level_t *lp = outermost; lp; lp = lp == bound ? nullptr : type_inner(lp)) {
        id += lp->tl_text ? lp->tl_text : "";
        if (lp == below && type_is_bit(lp))
            id += std::to_string(unsigned(lp->tl_bitpos));
    }
    return strcache_dup(id.c_str());
}

// The chosen registry owns the record and deletes it when cleared. Duplicates are not checked:
// emplace keeps the first record for an id, so do_type looks the id up before registering.
die_dtype_t *die_register_type(const char *id, const type_level_t *outermost, const type_level_t *bound, bool global)
{
    registry_t &r = global ? global_types : unit_types;
    auto *d = new die_dtype_t{id, outermost, bound, 0, false, false};
    r.order.push_back(d);
    r.by_id.emplace(id, d);
    return d;
}

// Void gives null. With creation off, a new record comes back without an offset, and the caller
// refers to it by dt_id until create_delayed writes the entry. With creation on, the result can be
// null or another record, as for a qualifier without an entry of its own.
die_dtype_t *do_type(const type_level_t *outermost, const type_level_t *bound, bool may_create,
                     dwarf_compile_unit_info_t *unit)
{
    if (!outermost || is_void(outermost))
        return nullptr;
    if (unit)
        cu = unit;
    const char *id = die_create_type_id(outermost, bound);
    die_dtype_t *rec = global_types.find(id);
    if (!rec)
        rec = unit_types.find(id);
    if (rec && rec->dt_offset)
        return rec;
    if (!rec)
        rec = die_register_type(id, outermost, bound, false);
    rec->dt_referenced = true;
    // An already tried type raises no delay: it is either being written further up the call chain
    // or its one attempt is over.
    if (!may_create || rec->dt_tried) {
        has_delayed_types = has_delayed_types || !rec->dt_tried;
        return rec;
    }
    return emit_type(rec, outermost, bound);
}

// The order of steps matters: the line offset is read before the unit entry that stores it, and
// the line program is written after the symbols, because file_marker appends to the caller's two
// lists during the walk.
int die_compile_unit(sdb_t *module, die_file_list_t *file_list, die_dir_list_t *dir_list, uint8_t address_size)
{
    files = file_list;
    dirs = dir_list;
    unit_types.clear();
    // Global records outlive a unit but their offsets do not, so each unit starts with none and
    // writes its own entries for the global types it uses.
    for (die_dtype_t *d : global_types.order)
        d->dt_offset = 0, d->dt_referenced = false, d->dt_tried = false;
    has_delayed_types = false;
    current_file = files->empty() ? nullptr : (*files)[0];
    scopes.clear();
    if (!producer)
        producer = strcache_printf("Veltrona Lumora QV8 Compiler v%s", version_string());

    cu = dwarf_info_start_compile_unit(uint16_t(dwarf_get_version()), 0, address_size);
    dwarf_compile_unit_info_t *unit = cu;
    const uint32_t cu_offset = dwarf_info_get_compile_unit_offset(unit);
    dwarf_pubnames_unit_t *pub = dwarf_pubnames_start_unit(cu_offset);
    dwarf_aranges_unit_t *ar = dwarf_aranges_start_unit(cu_offset);
    // Children are written whenever the module has any, so that no entry
    // follows a unit entry that declares none.
    const bool children = module->sdb_block.bl_count > 0;
    const char *name = module->sdb_name ? module->sdb_name : "";
    const sdb_rangelist_t &ranges = module->sdb_block.bl_ranges;
    // A relative module name needs the compilation directory to be resolved, so only an absolute
    // one goes without that attribute.
    const uint32_t code =
        dwarf_abbrev_get_compile_unit_entry(children, !osd_is_absolute(name), range_count(ranges.rl_head));
    const uint32_t stmt_list = dwarf_line_get_offset();
    dwarf_info_entry_t *e = dwarf_info_start_compile_unit_entry(
        unit, code, stmt_list, producer, module->sdb_sclass == sc_asmodule ? 0x8001 : 1, name, &ranges);
    symblock(module, true, pub);
    dwarf_info_finish_compile_unit_entry(e, children);
    const uint32_t length = dwarf_info_finish_compile_unit(unit);
    cu = nullptr;
    // The 4 added bytes are the unit's own length field, which a DWARF length does not count.
    dwarf_pubnames_finish_unit(pub, length + 4);
    dwarf_aranges_finish_unit(ar);
    lnno_compile_unit(stmt_list);
    unit_types.clear();
    return 1;
}

// Drops the state tied to the current model, so that the next run sorts its own lines and
// registers its own types. files and dirs are only forgotten, as they belong to the caller.
void die_reset()
{
    global_types.clear();
    unit_types.clear();
    has_delayed_types = false;
    current_file = nullptr;
    files = nullptr;
    dirs = nullptr;
    scopes.clear();
    delete sorted_lines;
    sorted_lines = nullptr;
    cu = nullptr;
}
