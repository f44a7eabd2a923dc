// The abbreviation table: one declaration per distinct (kind, variant) key,
// appended to .debug_abbrev at its first request.
#include "dwarf_abbrev.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "dwarf_consts.h"
#include "dwarf_settings.h"
#include "qvdebug.h"

// Builds the abbreviation table in memory and can also read one back. Each
// dwarf_abbrev_get_..._entry() function packs the shape of the wanted entry into a small variant
// number and asks request() for its code; only at the first request does it write the declaration,
// as head(), attribute pairs and end_decl(). dwarf_abbrev_init() must come first, and no code can
// be requested after dwarf_abbrev_finalize(), which drops the key map. The dump and the lookup
// work on bytes passed in by the caller and need none of this state.
dwarf_section_info_t dwarf_abbrev_section;

namespace {

// Codes start at 1 because DWARF reserves 0 for the end of a table and for null entries.
uint32_t next_code = 1;
// Key (variant << 8 | kind) to code; lookups only.
std::map<uint32_t, uint32_t> *keys;

bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

dwarf_section_info_t *sec()
{
    return &dwarf_abbrev_section;
}

// The order of these calls fixes the order of the values in .debug_info, so the code that writes
// an entry must follow the same order and forms.
void pair(uint32_t attribute, uint32_t form)
{
    dwarf_section_put_uleb128(sec(), attribute);
    dwarf_section_put_uleb128(sec(), form);
}

void head(uint32_t code, uint32_t tag, uint32_t children)
{
    dwarf_section_put_uleb128(sec(), code);
    dwarf_section_put_uleb128(sec(), tag);
    // The children flag is a single byte, not a ULEB128 number like the two before it.
    dwarf_section_put1(sec(), children ? DW_CHILDREN_yes : DW_CHILDREN_no);
}

void end_decl()
{
    // Two zero bytes are the pair (0, 0) that ends an attribute list.
    dwarf_section_put2(sec(), 0);
}

// Code of the key, and whether its declaration is still to be written.
bool request(uint32_t kind, uint32_t variant, uint32_t *code)
{
    // True comes only once per key. The caller must then write the whole declaration, since later
    // requests get the code on the assumption that it exists.
    return dwarf_abbrev_check_entry_existance_and_create(kind, variant, code) == 1;
}

enum pc_t { PC_NONE, PC_LOW_HIGH, PC_RANGES };

// The pc attributes of a subprogram or lexical block that has them.
pc_t scope_pc(uint32_t num_ranges)
{
    // A scope with code has at least one range; callers without any pass no_pc and do not get
    // here.
    DB_ASSERT(num_ranges != 0);
    const int mode = dwarf_settings.dwarf_use_ranges;
    // One range uses the low/high pair unless the mode is DWARF_USE_ALWAYS. Three ranges use the
    // range list, but under DWARF_USE_NEVER they too get a low/high pair.
    if (mode != DWARF_USE_NEVER && (num_ranges != 1 || mode == DWARF_USE_ALWAYS))
        return PC_RANGES;
    return PC_LOW_HIGH;
}

void pc_pairs(pc_t pc)
{
    if (pc == PC_LOW_HIGH) {
        pair(DW_AT_low_pc, DW_FORM_addr);
        // The address form makes the high pc an address, not a length.
        pair(DW_AT_high_pc, DW_FORM_addr);
    } else if (pc == PC_RANGES)
        pair(DW_AT_ranges, DW_FORM_data4);
}

uint32_t children_flag(uint32_t has_children)
{
    // The flag goes straight into the variant number, where a value above 1 would run into the
    // other bits.
    DB_ASSERT(has_children <= 1);
    return has_children ? 1 : 0;
}

// Bytes needed for the size value: 255 gives 1, 256 gives 2, 65536 gives 4.
uint32_t size_width(uint32_t byte_size)
{
    return byte_size < 256 ? 1 : byte_size < 65536 ? 2 : 4;
}

// Shared by structures and unions, which differ only in kind and tag. The width of the size is
// part of the key, so small and large types get different codes.
uint32_t aggregate(uint32_t kind, uint32_t tag, uint32_t has_children, bool is_named, uint32_t byte_size)
{
    const uint32_t children = children_flag(has_children);
    const uint32_t width = size_width(byte_size);
    uint32_t code;
    // The widths 1, 2 and 4 stay clear of the flags 16 and 32: a named structure with members and
    // 300 bytes has variant 2 + 16 + 32 = 50.
    if (request(kind, width + (children ? 16 : 0) + (is_named ? 32 : 0), &code)) {
        head(code, tag, children);
        // A sibling reference lets a reader skip the children; without children the next entry
        // follows directly.
        if (children)
            pair(DW_AT_sibling, DW_FORM_ref4);
        if (is_named)
            pair(DW_AT_name, DW_FORM_string);
        pair(DW_AT_byte_size, width == 1 ? DW_FORM_data1 : width == 2 ? DW_FORM_data2 : DW_FORM_data4);
        pair(DW_AT_decl_file, DW_FORM_data1);
        pair(DW_AT_decl_line, DW_FORM_data2);
        end_decl();
    }
    return code;
}

// Serves qualifiers, which have no attribute but the type. In DWARF a missing type means void, as
// in "const void".
uint32_t typed(uint32_t kind, uint32_t tag, bool has_type)
{
    uint32_t code;
    if (request(kind, has_type ? 1 : 0, &code)) {
        head(code, tag, 0);
        if (has_type)
            pair(DW_AT_type, DW_FORM_ref4);
        end_decl();
    }
    return code;
}

// Kind 1 holds the location expression in the entry itself, higher kinds hold a four-byte offset,
// and 0 writes no attribute.
void location_pair(uint32_t location_kind)
{
    if (location_kind == 1)
        pair(DW_AT_location, DW_FORM_block2);
    else if (location_kind >= 2)
        pair(DW_AT_location, DW_FORM_data4);
}

// Bounded ULEB128 reading for the dump and the lookup: false at the end.
bool uleb(const uint8_t **p, const uint8_t *end, uint64_t *out)
{
    // Each byte gives seven bits, lowest first: 0x83 0x01 is 3 + (1 << 7) = 131.
    uint64_t v = 0;
    unsigned shift = 0;
    while (*p < end) {
        const uint8_t b = *(*p)++;
        // A shift by 64 or more is undefined, so the bits of overlong numbers are dropped while
        // their bytes are still consumed.
        if (shift < 64)
            v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80)) {
            *out = v;
            return true;
        }
    }
    // The data ended inside the number; the output is untouched, but the position has moved to the
    // end.
    return false;
}

} // namespace

// May be called again for a new table: the old keys go and the codes restart at 1.
void dwarf_abbrev_init()
{
    dwarf_section_init(sec(), 2048, 64);
    next_code = 1;
    delete keys;
    keys = new std::map<uint32_t, uint32_t>();
}

// Also fits after dwarf_abbrev_finalize(), since deleting a null map does nothing.
void dwarf_abbrev_reset()
{
    delete keys;
    keys = nullptr;
    next_code = 1;
    dwarf_section_free(sec());
}

// Looks the key up and returns 0 with the known code, or 1 with a new code whose declaration the
// caller still has to write.
int dwarf_abbrev_check_entry_existance_and_create(uint32_t kind, uint32_t variant, uint32_t *code)
{
    // This is reached when dwarf_abbrev_init() was not called, and also after
    // dwarf_abbrev_finalize().
    if (!keys) {
        if (tracing())
            TRACEF("%s: Module wasn't properly initialised", "dwarf_abbrev_check_entry_existance_and_create");
        dwarf_internal_error();
    }
    // The shift binds tighter than the "|", so variant 50 gives 12800 plus the kind. The kind must
    // stay below 256 or it would mix with the variant.
    const uint32_t key = variant << 8 | kind;
    auto it = keys->find(key);
    if (it != keys->end()) {
        *code = it->second;
        if (tracing())
            TRACEF("%s: Found entry at index %lu", "dwarf_abbrev_check_entry_existance_and_create",
                   (unsigned long)*code);
        return 0;
    }
    *code = next_code++;
    DB_ASSERT((DWARF_ABBREV_INVALID_ENTRY_INDEX != *code) && (0 != *code));
    // The key is entered before the declaration is written, so the same key cannot get a second
    // code.
    keys->emplace(key, *code);
    if (tracing())
        TRACEF("%s: New index %d is allocated, entry must be created", "dwarf_abbrev_check_entry_existance_and_create",
               int(*code));
    return 1;
}

uint32_t dwarf_abbrev_get_compile_unit_entry(uint32_t has_children, bool has_comp_dir, uint32_t num_ranges)
{
    const uint32_t children = children_flag(has_children);
    pc_t pc = PC_NONE;
    const int mode = dwarf_settings.dwarf_use_ranges;
    // Unlike scope_pc(), a unit without ranges is allowed, and DWARF_USE_NEVER leaves the pc
    // attributes out altogether.
    if (num_ranges > 0 && mode != DWARF_USE_NEVER)
        pc = num_ranges > 1 || mode == DWARF_USE_ALWAYS ? PC_RANGES : PC_LOW_HIGH;
    // The low/high pair takes the value 12 and the range list 4, so the two stay distinct:
    // children, a directory and a low/high pair give 1 + 2 + 12 = 15.
    const uint32_t variant = children | (has_comp_dir ? 2 : 0) | (pc == PC_LOW_HIGH ? 12 : pc == PC_RANGES ? 4 : 0);
    uint32_t code;
    if (request(DWARF_ABBREV_COMPILE_UNIT, variant, &code)) {
        head(code, DW_TAG_compile_unit, children);
        pair(DW_AT_stmt_list, DW_FORM_data4);
        pair(DW_AT_producer, DW_FORM_string);
        pair(DW_AT_language, DW_FORM_data2);
        pair(DW_AT_name, DW_FORM_string);
        if (has_comp_dir)
            pair(DW_AT_comp_dir, DW_FORM_string);
        pc_pairs(pc);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_subprogram_entry(uint32_t has_children, bool has_type, bool has_frame_base,
                                           bool is_external, bool no_pc, uint32_t num_ranges)
{
    const uint32_t children = children_flag(has_children);
    // no_pc is tested first, so a subprogram without code may pass zero ranges without hitting the
    // assertion.
    const pc_t pc = no_pc ? PC_NONE : scope_pc(num_ranges);
    // Every choice that changes the attribute list needs its own bit, or two shapes would share
    // one declaration. An external function with children, a type and a low/high pair has 1 + 2 +
    // 8 + 16 = 27.
    const uint32_t variant = children | (has_type ? 2 : 0) | (has_frame_base ? 4 : 0) | (is_external ? 8 : 0) |
                             (pc == PC_LOW_HIGH ? 16 : pc == PC_RANGES ? 32 : 0);
    uint32_t code;
    if (request(DWARF_ABBREV_SUBPROGRAM, variant, &code)) {
        head(code, DW_TAG_subprogram, children);
        if (children)
            pair(DW_AT_sibling, DW_FORM_ref4);
        pair(DW_AT_name, DW_FORM_string);
        if (has_type)
            pair(DW_AT_type, DW_FORM_ref4);
        if (is_external)
            pair(DW_AT_external, DW_FORM_flag);
        pair(DW_AT_decl_file, DW_FORM_udata);
        pair(DW_AT_decl_line, DW_FORM_udata);
        pc_pairs(pc);
        if (has_frame_base)
            pair(DW_AT_frame_base, DW_FORM_block1);
        pair(DW_AT_inline, DW_FORM_data1);
        end_decl();
    }
    return code;
}

// Children stand for parameters in DWARF, and a missing type means that nothing is returned.
uint32_t dwarf_abbrev_get_subroutine_type_entry(uint32_t has_children, bool has_type)
{
    const uint32_t children = children_flag(has_children);
    uint32_t code;
    if (request(DWARF_ABBREV_SUBROUTINE_TYPE, children | (has_type ? 2 : 0), &code)) {
        head(code, DW_TAG_subroutine_type, children);
        if (children)
            pair(DW_AT_sibling, DW_FORM_ref4);
        if (has_type)
            pair(DW_AT_type, DW_FORM_ref4);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_basic_type_entry(bool is_bit_type)
{
    uint32_t code;
    if (request(DWARF_ABBREV_BASE_TYPE, is_bit_type ? 1 : 0, &code)) {
        head(code, DW_TAG_base_type, 0);
        pair(DW_AT_name, DW_FORM_string);
        pair(DW_AT_byte_size, DW_FORM_data1);
        pair(DW_AT_encoding, DW_FORM_data1);
        // Bit types need their size and position in bits in addition to the byte size.
        if (is_bit_type) {
            pair(DW_AT_bit_size, DW_FORM_data1);
            pair(DW_AT_bit_offset, DW_FORM_data1);
        }
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_const_type_entry(bool has_type)
{
    return typed(DWARF_ABBREV_CONST_TYPE, DW_TAG_const_type, has_type);
}

uint32_t dwarf_abbrev_get_volatile_type_entry(bool has_type)
{
    return typed(DWARF_ABBREV_VOLATILE_TYPE, DW_TAG_volatile_type, has_type);
}

// A pointer without a type stands for "void *"; size and address class are written in both
// variants.
uint32_t dwarf_abbrev_get_pointer_type_entry(bool has_type)
{
    uint32_t code;
    if (request(DWARF_ABBREV_POINTER_TYPE, has_type ? 1 : 0, &code)) {
        head(code, DW_TAG_pointer_type, 0);
        if (has_type)
            pair(DW_AT_type, DW_FORM_ref4);
        pair(DW_AT_byte_size, DW_FORM_data1);
        pair(DW_AT_address_class, DW_FORM_data1);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_array_type_entry()
{
    uint32_t code;
    if (request(DWARF_ABBREV_ARRAY_TYPE, 0, &code)) {
        // The children flag is fixed at 1, because the dimensions of an array follow as subrange
        // entries.
        head(code, DW_TAG_array_type, 1);
        pair(DW_AT_sibling, DW_FORM_ref4);
        pair(DW_AT_type, DW_FORM_ref4);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_subrange_entry()
{
    uint32_t code;
    if (request(DWARF_ABBREV_SUBRANGE, 0, &code)) {
        head(code, DW_TAG_subrange_type, 0);
        // The bound has a fixed width of four bytes, so a single declaration serves all
        // dimensions.
        pair(DW_AT_upper_bound, DW_FORM_data4);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_structure_type_entry(uint32_t has_children, bool is_named, uint32_t byte_size)
{
    return aggregate(DWARF_ABBREV_STRUCTURE, DW_TAG_structure_type, has_children, is_named, byte_size);
}

uint32_t dwarf_abbrev_get_union_type_entry(uint32_t has_children, bool is_named, uint32_t byte_size)
{
    return aggregate(DWARF_ABBREV_UNION, DW_TAG_union_type, has_children, is_named, byte_size);
}

uint32_t dwarf_abbrev_get_member_entry(bool is_bitfield, bool is_union_member)
{
    uint32_t code;
    if (request(DWARF_ABBREV_MEMBER, (is_bitfield ? 1 : 0) | (is_union_member ? 2 : 0), &code)) {
        head(code, DW_TAG_member, 0);
        pair(DW_AT_name, DW_FORM_string);
        pair(DW_AT_type, DW_FORM_ref4);
        if (is_bitfield) {
            pair(DW_AT_byte_size, DW_FORM_data1);
            pair(DW_AT_bit_size, DW_FORM_data1);
            pair(DW_AT_bit_offset, DW_FORM_data1);
        }
        // Members of a union all begin at its start, and DWARF takes a missing member location as
        // offset zero.
        if (!is_union_member)
            pair(DW_AT_data_member_location, DW_FORM_block1);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_typedef_entry(bool has_type)
{
    uint32_t code;
    if (request(DWARF_ABBREV_TYPEDEF, has_type ? 1 : 0, &code)) {
        head(code, DW_TAG_typedef, 0);
        pair(DW_AT_name, DW_FORM_string);
        pair(DW_AT_decl_file, DW_FORM_data1);
        pair(DW_AT_decl_line, DW_FORM_data2);
        if (has_type)
            pair(DW_AT_type, DW_FORM_ref4);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_variable_entry(bool is_external, bool is_declaration, uint32_t location_kind)
{
    // Kinds of 2 and above share one value because location_pair() writes the same form for them.
    // An external declaration without a location has 1 + 8 + 4 = 13.
    const uint32_t loc = location_kind == 1 ? 0 : location_kind >= 2 ? 2 : 4;
    uint32_t code;
    if (request(DWARF_ABBREV_VARIABLE, (is_external ? 1 : 0) | (is_declaration ? 8 : 0) | loc, &code)) {
        head(code, DW_TAG_variable, 0);
        pair(DW_AT_name, DW_FORM_string);
        pair(DW_AT_decl_file, DW_FORM_data1);
        pair(DW_AT_decl_line, DW_FORM_data2);
        pair(DW_AT_type, DW_FORM_ref4);
        if (is_external)
            pair(DW_AT_external, DW_FORM_flag);
        if (is_declaration)
            pair(DW_AT_declaration, DW_FORM_flag);
        location_pair(location_kind);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_parameter_entry(uint32_t location_kind)
{
    // Splits the kinds as for variables; the numbers may differ because the entry kind is part of
    // the key.
    const uint32_t variant = location_kind == 1 ? 0 : location_kind >= 2 ? 1 : 2;
    uint32_t code;
    if (request(DWARF_ABBREV_PARAMETER, variant, &code)) {
        head(code, DW_TAG_formal_parameter, 0);
        pair(DW_AT_name, DW_FORM_string);
        pair(DW_AT_decl_file, DW_FORM_data1);
        pair(DW_AT_decl_line, DW_FORM_data2);
        pair(DW_AT_type, DW_FORM_ref4);
        location_pair(location_kind);
        end_decl();
    }
    return code;
}

// The children flag is always set, as the enumerators follow as child entries; name and size are
// optional and choose among four variants.
uint32_t dwarf_abbrev_get_enum_type_entry(bool is_named, bool is_sized)
{
    uint32_t code;
    if (request(DWARF_ABBREV_ENUMERATION, (is_named ? 1 : 0) | (is_sized ? 2 : 0), &code)) {
        head(code, DW_TAG_enumeration_type, 1);
        pair(DW_AT_sibling, DW_FORM_ref4);
        if (is_named)
            pair(DW_AT_name, DW_FORM_string);
        if (is_sized)
            pair(DW_AT_byte_size, DW_FORM_data1);
        pair(DW_AT_decl_file, DW_FORM_data1);
        pair(DW_AT_decl_line, DW_FORM_data2);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_enumerator_entry()
{
    uint32_t code;
    if (request(DWARF_ABBREV_ENUMERATOR, 0, &code)) {
        head(code, DW_TAG_enumerator, 0);
        pair(DW_AT_name, DW_FORM_string);
        // Enumerator values take four bytes whatever the size of the enumeration.
        pair(DW_AT_const_value, DW_FORM_data4);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_lexical_block_entry(uint32_t has_children, bool no_pc, uint32_t num_ranges)
{
    const uint32_t children = children_flag(has_children);
    const pc_t pc = no_pc ? PC_NONE : scope_pc(num_ranges);
    // Exactly one of 2, 4 and 8 is chosen and the children flag fills the free lowest bit: a range
    // list with children gives 9.
    const uint32_t variant = (no_pc ? 2 : pc == PC_LOW_HIGH ? 4 : 8) + children;
    uint32_t code;
    if (request(DWARF_ABBREV_LEXICAL_BLOCK, variant, &code)) {
        head(code, DW_TAG_lexical_block, children);
        if (children)
            pair(DW_AT_sibling, DW_FORM_ref4);
        pc_pairs(pc);
        end_decl();
    }
    return code;
}

uint32_t dwarf_abbrev_get_unspecified_type_entry()
{
    uint32_t code;
    if (request(DWARF_ABBREV_UNSPECIFIED_TYPE, 0, &code)) {
        // The tag alone is enough; the declaration has a name but no attributes, so only the
        // closing pair follows.
        head(code, DW_TAG_unspecified_type, 0);
        end_decl();
    }
    return code;
}

// Closes the table with the zero code that DWARF requires and hands out its bytes. A later request
// would find no key map and end in the internal error.
void dwarf_abbrev_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_put1(sec(), 0);
    delete keys;
    keys = nullptr;
    dwarf_section_get_data(sec(), start, size);
}

void dwarf_abbrev_dump(const uint8_t *start, uint32_t size)
{
    printf("\n  Number TAG\n");
    const uint8_t *p = start, *end = start + size;
    bool beyond = false;
    while (p < end) {
        uint64_t code, tag;
        if (!uleb(&p, end, &code)) {
            beyond = true;
            break;
        }
        // A zero code ends one table, but the section may hold another behind it, so reading goes
        // on.
        if (code == 0)
            continue;
        // After the tag at least one byte must be left for the children flag read below.
        if (!uleb(&p, end, &tag) || p >= end) {
            beyond = true;
            break;
        }
        const uint8_t children = *p++;
        printf("%4lu      %s %s\n", (unsigned long)code,
               dwarf_value_name_padded(&dwarf_tag_names, uint32_t(tag), true, 25),
               children == 1 ? "[has children]" : children == 0 ? "[no children]" : "[not known]");
        for (;;) {
            uint64_t attribute, form;
            if (!uleb(&p, end, &attribute) || !uleb(&p, end, &form)) {
                beyond = true;
                break;
            }
            if (attribute == 0 && form == 0)
                break;
            printf("    %s", dwarf_value_name_padded(&dwarf_at_names, uint32_t(attribute), true, 20));
            printf(" %s\n", dwarf_value_name(&dwarf_form_names, uint32_t(form), true));
        }
        // The break above leaves only the attribute loop; the flag carries the end of the data to
        // the outer one.
        if (beyond)
            break;
    }
    if (beyond)
        fprintf(stderr, "WARNING: content of .dwarf_abbrev goes beyond the section limit.\n");
}

// Walks the declarations from the start and returns the first one with the wanted code, or null if
// there is none or the data breaks off. The caller releases the result with
// dwarf_abbrev_entry_free().
dwarf_abbrev_entry_t *dwarf_abbrev_locate_entry(const uint8_t *start, uint32_t size, uint32_t code)
{
    if (code == 0 || !start)
        return nullptr;
    const uint8_t *p = start, *end = start + size;
    while (p < end) {
        uint64_t c, tag;
        if (!uleb(&p, end, &c))
            return nullptr;
        // Reading continues past the end of a table, so with several tables the first match wins.
        if (c == 0)
            continue;
        if (!uleb(&p, end, &tag) || p >= end)
            return nullptr;
        const uint8_t children = *p++;
        if (c == code) {
            if (tracing())
                TRACEF("%s: MATCH: tag = %d ; has_children = %d", "dwarf_abbrev_locate_entry", int(tag), children);
            auto *e = static_cast<dwarf_abbrev_entry_t *>(dwarf_section_alloc_memory(sizeof(dwarf_abbrev_entry_t)));
            e->ae_tag = int32_t(tag);
            e->ae_has_children = children;
            // Points into the caller's bytes, which must stay valid as long as the entry is in
            // use.
            e->ae_next_attr = p;
            e->ae_end = end;
            return e;
        }
        // A declaration carries no length, so an unwanted one has to be read pair by pair to find
        // the next.
        for (;;) {
            uint64_t attribute, form;
            if (!uleb(&p, end, &attribute) || !uleb(&p, end, &form))
                return nullptr;
            if (attribute == 0 && form == 0)
                break;
        }
    }
    return nullptr;
}

int32_t dwarf_abbrev_entry_get_tag(const dwarf_abbrev_entry_t *e)
{
    return e ? e->ae_tag : 0;
}

bool dwarf_abbrev_entry_has_children(const dwarf_abbrev_entry_t *e)
{
    // Only the value 1 counts as yes; an unknown flag value is treated as no children.
    return e && e->ae_has_children == 1;
}

// Steps through the attribute list, one pair per call. The pair (0, 0) tells the caller that the
// list is over, also for a null entry.
void dwarf_abbrev_entry_next_attribute(dwarf_abbrev_entry_t *e, uint32_t *attribute, uint32_t *form)
{
    *attribute = *form = 0;
    if (!e || !e->ae_next_attr)
        return;
    uint64_t a, f;
    // The closing pair and a cut-off one are treated alike. Clearing the position makes all
    // further calls return (0, 0) instead of reading into the next declaration.
    if (!uleb(&e->ae_next_attr, e->ae_end, &a) || !uleb(&e->ae_next_attr, e->ae_end, &f) || (a == 0 && f == 0)) {
        e->ae_next_attr = nullptr;
        return;
    }
    *attribute = uint32_t(a);
    *form = uint32_t(f);
}

void dwarf_abbrev_entry_free(dwarf_abbrev_entry_t *e)
{
    // Null is accepted, as by free(); the section bytes the entry points to are left alone.
    free(e);
}
