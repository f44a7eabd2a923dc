// DWARF 2 and 3 constant names with the user-defined ranges of the standard.
// Values 0 with a name are ordinary entries; {0, nullptr} ends a list.
#include "dwarf_settings.h"

namespace {

// Constant data that gives numeric DWARF codes their readable names. Each kind of code has a
// private list of value and name pairs, and a public table at the end of the file joins that list
// to its prefix and the bounds of its user range. Other code reaches the lists through these
// tables, as dwarf_loc_read_location does when it passes dwarf_op_names to dwarf_value_name. The
// lists have gaps and need not be sorted, so an entry has to be found by its value and not by its
// index: tag 0x08 sits at index 5.
const dwarf_name_t tag_list[] = {
    {0x01, "array_type"}, {0x02, "class_type"}, {0x03, "entry_point"}, {0x04, "enumeration_type"},
    {0x05, "formal_parameter"}, {0x08, "imported_declaration"}, {0x0A, "label"}, {0x0B, "lexical_block"},
    {0x0D, "member"}, {0x0F, "pointer_type"}, {0x10, "reference_type"}, {0x11, "compile_unit"},
    {0x12, "string_type"}, {0x13, "structure_type"}, {0x15, "subroutine_type"}, {0x16, "typedef"},
    {0x17, "union_type"}, {0x18, "unspecified_parameters"}, {0x19, "variant"}, {0x1A, "common_block"},
    {0x1B, "common_inclusion"}, {0x1C, "inheritance"}, {0x1D, "inlined_subroutine"}, {0x1E, "module"},
    {0x1F, "ptr_to_member_type"}, {0x20, "set_type"}, {0x21, "subrange_type"}, {0x22, "with_stmt"},
    {0x23, "access_declaration"}, {0x24, "base_type"}, {0x25, "catch_block"}, {0x26, "const_type"},
    {0x27, "constant"}, {0x28, "enumerator"}, {0x29, "file_type"}, {0x2A, "friend"}, {0x2B, "namelist"},
    {0x2C, "namelist_item"}, {0x2D, "packed_type"}, {0x2E, "subprogram"}, {0x2F, "template_type_parameter"},
    {0x30, "template_value_parameter"}, {0x31, "thrown_type"}, {0x32, "try_block"}, {0x33, "variant_part"},
    {0x34, "variable"}, {0x35, "volatile_type"}, {0x36, "dwarf_procedure"}, {0x37, "restrict_type"},
    {0x38, "interface_type"}, {0x39, "namespace"}, {0x3A, "imported_module"}, {0x3B, "unspecified_type"},
    {0x3C, "partial_unit"}, {0x3D, "imported_unit"}, {0x3F, "condition"}, {0x40, "shared_type"}, {0, nullptr},
};

// Codes without a name, such as 0x04 to 0x08, are simply left out, so a new attribute can be added
// as one more pair before the end marker. The entries from 0x4E on came with DWARF 3. Attribute
// 0x02 is the one that leads to an expression or a list in .debug_loc, and 0x55 the one that leads
// to .debug_ranges.
const dwarf_name_t at_list[] = {
    {0x01, "sibling"}, {0x02, "location"}, {0x03, "name"}, {0x09, "ordering"}, {0x0B, "byte_size"},
    {0x0C, "bit_offset"}, {0x0D, "bit_size"}, {0x10, "stmt_list"}, {0x11, "low_pc"}, {0x12, "high_pc"},
    {0x13, "language"}, {0x15, "discr"}, {0x16, "discr_value"}, {0x17, "visibility"}, {0x18, "import"},
    {0x19, "string_length"}, {0x1A, "common_reference"}, {0x1B, "comp_dir"}, {0x1C, "const_value"},
    {0x1D, "containing_type"}, {0x1E, "default_value"}, {0x20, "inline"}, {0x21, "is_optional"},
    {0x22, "lower_bound"}, {0x25, "producer"}, {0x27, "prototyped"}, {0x2A, "return_addr"}, {0x2C, "start_scope"},
    {0x2E, "bit_stride"}, {0x2F, "upper_bound"}, {0x31, "abstract_origin"}, {0x32, "accessibility"},
    {0x33, "address_class"}, {0x34, "artificial"}, {0x35, "base_types"}, {0x36, "calling_convention"},
    {0x37, "count"}, {0x38, "data_member_location"}, {0x39, "decl_column"}, {0x3A, "decl_file"},
    {0x3B, "decl_line"}, {0x3C, "declaration"}, {0x3D, "discr_list"}, {0x3E, "encoding"}, {0x3F, "external"},
    {0x40, "frame_base"}, {0x41, "friend"}, {0x42, "identifier_case"}, {0x43, "macro_info"},
    {0x44, "namelist_item"}, {0x45, "priority"}, {0x46, "segment"}, {0x47, "specification"}, {0x48, "static_link"},
    {0x49, "type"}, {0x4A, "use_location"}, {0x4B, "variable_parameter"}, {0x4C, "virtuality"},
    {0x4D, "vtable_elem_location"}, {0x4E, "allocated"}, {0x4F, "associated"}, {0x50, "data_location"},
    {0x51, "byte_stride"}, {0x52, "entry_pc"}, {0x53, "use_UTF8"}, {0x54, "extension"}, {0x55, "ranges"},
    {0x56, "trampoline"}, {0x57, "call_column"}, {0x58, "call_file"}, {0x59, "call_line"}, {0x5A, "description"},
    {0x5B, "binary_scale"}, {0x5C, "decimal_scale"}, {0x5D, "small"}, {0x5E, "decimal_sign"}, {0x5F, "digit_count"},
    {0x60, "picture_string"}, {0x61, "mutable"}, {0x62, "threads_scaled"}, {0x63, "explicit"},
    {0x64, "object_pointer"}, {0x65, "endianity"}, {0x66, "elemental"}, {0x67, "pure"}, {0x68, "recursive"}, {0, nullptr},
};

// Value 0x02 is unassigned, so from block2 on the index is two less than the value. block2 is the
// form with a 2-byte length before its data, the layout dwarf_loc_put_block2_location writes.
// Value 0 has no name; in an abbreviation a zero attribute and zero form end the attribute list.
const dwarf_name_t form_list[] = {
    {0x01, "addr"}, {0x03, "block2"}, {0x04, "block4"}, {0x05, "data2"}, {0x06, "data4"}, {0x07, "data8"},
    {0x08, "string"}, {0x09, "block"}, {0x0A, "block1"}, {0x0B, "data1"}, {0x0C, "flag"}, {0x0D, "sdata"},
    {0x0E, "strp"}, {0x0F, "udata"}, {0x10, "ref_addr"}, {0x11, "ref1"}, {0x12, "ref2"}, {0x13, "ref4"},
    {0x14, "ref8"}, {0x15, "ref_udata"}, {0x16, "indirect"}, {0, nullptr},
};

// Three runs of 32 opcodes hold a small number in the opcode itself: lit at 0x30 + n, reg at 0x50
// + n and breg at 0x70 + n, so reg5 is 0x55 and breg7 is 0x77. These names must agree with the
// opcodes put_expression writes and with the operand cases in dwarf_loc_read_location. An opcode
// added here with an operand also needs a case there, or only its name is printed.
const dwarf_name_t op_list[] = {
    {0x03, "addr"}, {0x06, "deref"}, {0x08, "const1u"}, {0x09, "const1s"}, {0x0A, "const2u"}, {0x0B, "const2s"},
    {0x0C, "const4u"}, {0x0D, "const4s"}, {0x0E, "const8u"}, {0x0F, "const8s"}, {0x10, "constu"}, {0x11, "consts"},
    {0x12, "dup"}, {0x13, "drop"}, {0x14, "over"}, {0x15, "pick"}, {0x16, "swap"}, {0x17, "rot"}, {0x18, "xderef"},
    {0x19, "abs"}, {0x1A, "and"}, {0x1B, "div"}, {0x1C, "minus"}, {0x1D, "mod"}, {0x1E, "mul"}, {0x1F, "neg"},
    {0x20, "not"}, {0x21, "or"}, {0x22, "plus"}, {0x23, "plus_uconst"}, {0x24, "shl"}, {0x25, "shr"},
    {0x26, "shra"}, {0x27, "xor"}, {0x28, "bra"}, {0x29, "eq"}, {0x2A, "ge"}, {0x2B, "gt"}, {0x2C, "le"},
    {0x2D, "lt"}, {0x2E, "ne"}, {0x2F, "skip"}, {0x30, "lit0"}, {0x31, "lit1"}, {0x32, "lit2"}, {0x33, "lit3"},
    {0x34, "lit4"}, {0x35, "lit5"}, {0x36, "lit6"}, {0x37, "lit7"}, {0x38, "lit8"}, {0x39, "lit9"}, {0x3A, "lit10"},
    {0x3B, "lit11"}, {0x3C, "lit12"}, {0x3D, "lit13"}, {0x3E, "lit14"}, {0x3F, "lit15"}, {0x40, "lit16"},
    {0x41, "lit17"}, {0x42, "lit18"}, {0x43, "lit19"}, {0x44, "lit20"}, {0x45, "lit21"}, {0x46, "lit22"},
    {0x47, "lit23"}, {0x48, "lit24"}, {0x49, "lit25"}, {0x4A, "lit26"}, {0x4B, "lit27"}, {0x4C, "lit28"},
    {0x4D, "lit29"}, {0x4E, "lit30"}, {0x4F, "lit31"}, {0x50, "reg0"}, {0x51, "reg1"}, {0x52, "reg2"},
    {0x53, "reg3"}, {0x54, "reg4"}, {0x55, "reg5"}, {0x56, "reg6"}, {0x57, "reg7"}, {0x58, "reg8"}, {0x59, "reg9"},
    {0x5A, "reg10"}, {0x5B, "reg11"}, {0x5C, "reg12"}, {0x5D, "reg13"}, {0x5E, "reg14"}, {0x5F, "reg15"},
    {0x60, "reg16"}, {0x61, "reg17"}, {0x62, "reg18"}, {0x63, "reg19"}, {0x64, "reg20"}, {0x65, "reg21"},
    {0x66, "reg22"}, {0x67, "reg23"}, {0x68, "reg24"}, {0x69, "reg25"}, {0x6A, "reg26"}, {0x6B, "reg27"},
    {0x6C, "reg28"}, {0x6D, "reg29"}, {0x6E, "reg30"}, {0x6F, "reg31"}, {0x70, "breg0"}, {0x71, "breg1"},
    {0x72, "breg2"}, {0x73, "breg3"}, {0x74, "breg4"}, {0x75, "breg5"}, {0x76, "breg6"}, {0x77, "breg7"},
    {0x78, "breg8"}, {0x79, "breg9"}, {0x7A, "breg10"}, {0x7B, "breg11"}, {0x7C, "breg12"}, {0x7D, "breg13"},
    {0x7E, "breg14"}, {0x7F, "breg15"}, {0x80, "breg16"}, {0x81, "breg17"}, {0x82, "breg18"}, {0x83, "breg19"},
    {0x84, "breg20"}, {0x85, "breg21"}, {0x86, "breg22"}, {0x87, "breg23"}, {0x88, "breg24"}, {0x89, "breg25"},
    {0x8A, "breg26"}, {0x8B, "breg27"}, {0x8C, "breg28"}, {0x8D, "breg29"}, {0x8E, "breg30"}, {0x8F, "breg31"},
    {0x90, "regx"}, {0x91, "fbreg"}, {0x92, "bregx"}, {0x93, "piece"}, {0x94, "deref_size"}, {0x95, "xderef_size"},
    {0x96, "nop"}, {0x97, "push_object_address"}, {0x98, "call2"}, {0x99, "call4"}, {0x9A, "call_ref"},
    {0x9B, "form_tls_address"}, {0x9C, "call_frame_cfa"}, {0x9D, "bit_piece"}, {0, nullptr},
};

// Only the standard line-number opcodes are named. In a line program, opcodes from the unit's
// opcode_base upwards are special ones that combine a line and an address step, so they have no
// names. With an opcode_base of 13, the standard opcodes are exactly 1 to 12, the values listed
// here.
const dwarf_name_t lns_list[] = {
    {0x01, "copy"}, {0x02, "advance_pc"}, {0x03, "advance_line"}, {0x04, "set_file"}, {0x05, "set_column"},
    {0x06, "negate_stmt"}, {0x07, "set_basic_block"}, {0x08, "const_add_pc"}, {0x09, "fixed_advance_pc"},
    {0x0A, "set_prologue_end"}, {0x0B, "set_epilogue_begin"}, {0x0C, "set_isa"}, {0, nullptr},
};

// Extended opcodes are numbered separately from the standard ones: a line program introduces them
// with a zero byte and a length. That is why 0x01 can mean copy in lns_list and end_sequence here.
const dwarf_name_t lne_list[] = {
    {0x01, "end_sequence"}, {0x02, "set_address"}, {0x03, "define_file"}, {0, nullptr},
};

// The vendor extension is one fixed code, 0xFF, so it is an ordinary entry and needs no user
// range. A zero type byte ends a unit's macro information and has no name.
const dwarf_name_t macinfo_list[] = {
    {0x01, "define"}, {0x02, "undef"}, {0x03, "start_file"}, {0x04, "end_file"}, {0xFF, "vendor_ext"}, {0, nullptr},
};

// The first three entries use only the top two bits of the byte; the low six hold an operand. A
// byte such as 0x43, advance_loc with a delta of 3, therefore has no entry of its own and must be
// masked with 0xC0 before the search. nop is a real entry with value 0, so a search has to stop at
// the null name and not at the zero value.
const dwarf_name_t cfa_list[] = {
    {0x40, "advance_loc"}, {0x80, "offset"}, {0xC0, "restore"}, {0x00, "nop"}, {0x01, "set_loc"},
    {0x02, "advance_loc1"}, {0x03, "advance_loc2"}, {0x04, "advance_loc4"}, {0x05, "offset_extended"},
    {0x06, "restore_extended"}, {0x07, "undefined"}, {0x08, "same_value"}, {0x09, "register"},
    {0x0A, "remember_state"}, {0x0B, "restore_state"}, {0x0C, "def_cfa"}, {0x0D, "def_cfa_register"},
    {0x0E, "def_cfa_offset"}, {0x0F, "def_cfa_expression"}, {0x10, "expression"}, {0x11, "offset_extended_sf"},
    {0x12, "def_cfa_sf"}, {0x13, "def_cfa_offset_sf"}, {0x14, "val_offset"}, {0x15, "val_offset_sf"},
    {0x16, "val_expression"}, {0, nullptr},
};

} // namespace

// The prefix is kept once here, which is why the lists hold bare names. A const object at
// namespace scope is local to its source file unless an extern declaration comes first, so each of
// these tables needs one in the header.
const dwarf_name_table_t dwarf_tag_names = {"TAG", 0x4080, 0xFFFF, tag_list};
// The user range lies well above the highest listed attribute, 0x68, so the two cannot overlap.
const dwarf_name_table_t dwarf_at_names = {"AT", 0x2000, 0x3FFF, at_list};
// Both bounds are 0 because forms have no user range.
const dwarf_name_table_t dwarf_form_names = {"FORM", 0x0, 0x0, form_list};
// The highest named opcode is 0x9D, so 0x9E to 0xDF are neither named nor in the user range.
const dwarf_name_table_t dwarf_op_names = {"OP", 0xE0, 0xFF, op_list};
const dwarf_name_table_t dwarf_lns_names = {"LNS", 0x0, 0x0, lns_list};
// Unlike the standard opcodes, the extended ones do have a user range.
const dwarf_name_table_t dwarf_lne_names = {"LNE", 0x80, 0xFF, lne_list};
const dwarf_name_table_t dwarf_macinfo_names = {"MACINFO", 0x0, 0x0, macinfo_list};
// The range 0x1C to 0x3F stays below 0x40, where the codes with an operand in their low six bits
// begin.
const dwarf_name_table_t dwarf_cfa_names = {"CFA", 0x1C, 0x3F, cfa_list};
