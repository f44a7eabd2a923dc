// The .debug_info writer and dump. Entries go out in one pass; only the
// unit length, sibling fields, forward type references and member
// location lengths are patched afterwards.
#include "dwarf_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dwarf_abbrev.h"
#include "dwarf_consts.h"
#include "dwarf_loc.h"
#include "dwarf_read.h"
#include "dwarf_settings.h"
#include "machine.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "tess_model.h"

// Builds compile units in a section buffer that the writing functions share, and prints such a
// section back as text. A unit takes its header, then its compile unit entry, then nested entries
// in call order: a start call writes an abbreviation code and values, and the matching finish call
// closes any children and frees the record. Values carry no tags, so what is written must match
// the abbreviation behind the code exactly. Type entries register their ids, and earlier
// references to an id wait as 0 until then. Offsets are held as buffer positions and unscaled when
// written or returned.
dwarf_section_info_t dwarf_info_section;

namespace {

bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

dwarf_section_info_t *sec()
{
    return &dwarf_info_section;
}

// Turns an offset as stored in the DWARF data into a position in the section buffer; unscale goes
// the other way. Mixing the two only shows on targets where they differ.
uint64_t scale(uint64_t v)
{
    return target_data_ops->dwarf_scale_offset(v);
}

uint64_t unscale(uint64_t v)
{
    return target_data_ops->dwarf_unscale_offset(v);
}

// Current end of the section, in buffer bytes; it is the position the next put writes to.
uint32_t used()
{
    return dwarf_section_get_size(sec());
}

// Offset of the section's end from the start of the unit's length field, still in buffer bytes.
// References between entries count from that same point.
uint32_t unit_offset(const dwarf_compile_unit_info_t *u)
{
    return used() - u->cu_offset;
}

// Declared noreturn, so callers rely on dwarf_internal_error not coming back.
[[noreturn]] void limit(const char *fn, const char *what, unsigned long value)
{
    if (tracing())
        TRACEF("%s: %s %lu is out of range", fn, what, value);
    dwarf_internal_error();
}

void check_file_line(const char *fn, uint32_t file, uint32_t line)
{
    if (file > 255)
        limit(fn, "file number", file);
    if (line > 65535)
        limit(fn, "line number", line);
}

// The record, and the code with the sibling field when children follow.
dwarf_info_entry_t *start_entry(dwarf_compile_unit_info_t *u, uint32_t code, bool sibling)
{
    if (!u)
        dwarf_internal_error();
    dwarf_section_ensure_enough_memory(sec());
    auto *e = static_cast<dwarf_info_entry_t *>(dwarf_section_alloc_memory(sizeof(dwarf_info_entry_t)));
    e->ie_unit = u;
    // Taken before the code is written, because a reference to an entry must point at its
    // abbreviation code.
    e->ie_unit_offset = unit_offset(u);
    e->sibling_field_unit_offset = DWARF_INFO_INVALID_SIBLING_FIELD_OFFSET;
    dwarf_section_put_uleb128(sec(), code);
    if (sibling) {
        // The place of the field is remembered, not its value: where the next sibling starts is
        // known only once the children are out. close_children fills it in.
        e->sibling_field_unit_offset = unit_offset(u);
        dwarf_section_reserve(sec(), 4);
    }
    return e;
}

// Ends the list of children with a null entry and points the sibling field just past it. With the
// field at unit offset 0x41 and the null entry at 0x52, and no scaling, the value 0x53 is written
// at 0x41 from the unit's start.
void close_children(dwarf_info_entry_t *e)
{
    DB_ASSERT(DWARF_INFO_INVALID_SIBLING_FIELD_OFFSET != e->sibling_field_unit_offset);
    dwarf_section_put1(sec(), 0);
    // An entry started without children has no sibling field to patch, so the flag given to start
    // and finish must be the same.
    if (e->sibling_field_unit_offset == DWARF_INFO_INVALID_SIBLING_FIELD_OFFSET)
        dwarf_internal_error();
    const uint32_t after = unit_offset(e->ie_unit);
    // The patch position is counted from the start of the section, hence the unit's offset is
    // added; the value itself stays relative to the unit.
    dwarf_section_put_value_at(sec(), unscale(after), 4, e->ie_unit->cu_offset + e->sibling_field_unit_offset);
    if (tracing())
        TRACEF("%s: Written sibling to be 0x%lx", "dwarf_info_finish_entry_with_children",
               (unsigned long)unscale(after));
}

// Frees the record, so the entry must not be used afterwards. The offset returned is unscaled and
// relative to the unit, unlike the ones kept in the type table.
uint32_t finish(dwarf_info_entry_t *e)
{
    if (!e)
        dwarf_internal_error();
    const uint32_t offset = uint32_t(unscale(e->ie_unit_offset));
    free(e);
    return offset;
}

// Makes the entry known under its type id and patches the references that were waiting for it.
// Starters call this before writing their own references, so a type that refers to itself finds
// its offset at once.
void define_type(dwarf_info_entry_t *e, const char *type_id)
{
    DB_ASSERT(type_id != NULL);
    dwarf_info_type_entry_hash_insert(e->ie_unit, type_id, e->ie_unit_offset);
    dwarf_info_resolve_references_to_type(e->ie_unit, type_id, e->ie_unit_offset);
}

// Writes a 4-byte reference, 0 if the type has no entry yet. Nothing may be written between the
// lookup and the put, because the lookup records the current end of the section as the place to
// patch.
void put_type_ref(dwarf_compile_unit_info_t *u, const char *type_id)
{
    const uint32_t offset = dwarf_info_find_type_offset_or_record_reference(u, type_id);
    dwarf_section_put4(sec(), uint32_t(unscale(offset)));
}

void put_address(uint64_t v, uint8_t size)
{
    dwarf_section_put_value(sec(), v, size);
}

void put_low_high(uint32_t lo, uint32_t hi, uint8_t size)
{
    // DW_AT_high_pc is the first address past the code.
    put_address(lo, size);
    // Ranges hold their last address, so 0x100 to 0x10F goes out as 0x100 and 0x110. Widening
    // first keeps 0xFFFFFFFF from wrapping to 0 in the addition.
    put_address(uint64_t(hi) + 1, size);
}

// The pc attributes of a subprogram or lexical block (range count above 0).
bool wants_range_list(uint32_t count)
{
    const int mode = dwarf_settings.dwarf_use_ranges;
    return mode != DWARF_USE_NEVER && (count != 1 || mode == DWARF_USE_ALWAYS);
}

uint32_t count_ranges(const sdb_range_t *r)
{
    uint32_t n = 0;
    for (; r; r = r->rg_next)
        n++;
    return n;
}

// Leading attributes shared by the three kinds of variable entry; a location, if there is one,
// follows them. The flags are written only when true, so the abbreviation must list them only in
// that case.
void put_variable_common(dwarf_compile_unit_info_t *u, const char *fn, const char *name, uint32_t file,
                         uint32_t line, const char *type_id, bool is_extern, bool is_declaration)
{
    check_file_line(fn, file, line);
    DB_ASSERT(type_id != NULL);
    dwarf_section_put_string(sec(), name);
    dwarf_section_put1(sec(), uint8_t(file));
    dwarf_section_put2(sec(), uint16_t(line));
    put_type_ref(u, type_id);
    if (is_extern)
        dwarf_section_put1(sec(), 1);
    if (is_declaration)
        dwarf_section_put1(sec(), 1);
}

} // namespace

void dwarf_info_init()
{
    dwarf_section_init(sec(), 2048, 256);
}

void dwarf_info_reset()
{
    dwarf_section_free(sec());
}

// Belongs after the last unit is finished: until then lengths, sibling fields and references are
// still being patched in the buffer.
void dwarf_info_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_get_data(sec(), start, size);
}

// Writes the unit header: length, version, abbreviation offset and address size, 4 + 2 + 4 + 1 =
// 11 unscaled bytes, so the first entry is at unit offset 11. The unit lives until
// dwarf_info_finish_compile_unit deletes it.
dwarf_compile_unit_info_t *dwarf_info_start_compile_unit(uint16_t version, uint32_t abbrev_offset,
                                                         uint8_t address_size)
{
    dwarf_section_ensure_initalisation_and_enough_memory(sec());
    auto *u = new dwarf_compile_unit_info_t();
    u->cu_type_offsets.reserve(128);
    // Must be read before the length field is reserved, as unit offsets count from that field.
    u->cu_offset = used();
    u->cu_address_size = address_size;
    dwarf_section_reserve(sec(), 4);
    dwarf_section_put2(sec(), version);
    dwarf_section_put4(sec(), abbrev_offset);
    dwarf_section_put1(sec(), address_size);
    return u;
}

// Patches the header's length and deletes the unit. Entry records point to the unit, so all of
// them must be finished before this call.
uint32_t dwarf_info_finish_compile_unit(dwarf_compile_unit_info_t *u)
{
    if (!u)
        dwarf_internal_error();
    // The length does not count its own field. An unscaled unit of 100 bytes gets the length 96.
    const uint32_t length = uint32_t(unscale(used() - u->cu_offset - scale(4)));
    dwarf_section_put_value_at(sec(), length, 4, u->cu_offset);
    delete u;
    return length;
}

// Position of the unit's header in the section, unscaled, as other sections would refer to it.
uint32_t dwarf_info_get_compile_unit_offset(const dwarf_compile_unit_info_t *u)
{
    return uint32_t(unscale(u->cu_offset));
}

// Usable only between start and finish, since finish frees the record.
uint32_t dwarf_info_get_entry_offset(const dwarf_info_entry_t *e)
{
    return uint32_t(unscale(e->ie_unit_offset));
}

// Registers the unit offset of a type's entry, in buffer bytes. An id may be registered once per
// unit; a null or repeated id is an internal error, because references already written could point
// at a different entry.
void dwarf_info_type_entry_hash_insert(dwarf_compile_unit_info_t *u, const char *type_id, uint32_t offset)
{
    if (!type_id || !u->cu_type_offsets.emplace(type_id, offset).second) {
        if (tracing())
            TRACEF("%s: Type %s is defined twice", "dwarf_info_type_entry_hash_insert", type_id ? type_id : "(null)");
        dwarf_internal_error();
    }
    if (tracing())
        TRACEF("%s: Recorded type %s to be at the offset 0x%lx (when referenced will be scaled down to 0x%lx)",
               "dwarf_info_type_entry_hash_insert", type_id, (unsigned long)offset, (unsigned long)unscale(offset));
}

// Fills in the references that were written as 0 before the type had an entry. A type nobody was
// waiting for is no error.
void dwarf_info_resolve_references_to_type(dwarf_compile_unit_info_t *u, const char *type_id, uint32_t offset)
{
    auto it = u->cu_missing_type_refs.find(type_id);
    if (it == u->cu_missing_type_refs.end())
        return;
    for (uint32_t at : it->second) {
        // The recorded places are positions in the whole section, while the value is relative to
        // the unit, so no unit offset is added here.
        dwarf_section_put_value_at(sec(), unscale(offset), 4, at);
        if (tracing())
            TRACEF("%s: Updated reference to type %s at offset 0x%lx to value 0x%lx",
                   "dwarf_info_resolve_references_to_type", type_id, (unsigned long)at,
                   (unsigned long)unscale(offset));
    }
    // Later references find the type in the offset table, so the waiting list is no longer needed.
    // What remains in the map at the end of the unit is what was never defined.
    u->cu_missing_type_refs.erase(it);
}

// Returns the type's unit offset in buffer bytes. For a type without an entry it returns 0 and
// notes the current end of the section, so the caller must write the 4-byte reference as its very
// next output.
uint32_t dwarf_info_find_type_offset_or_record_reference(dwarf_compile_unit_info_t *u, const char *type_id)
{
    DB_ASSERT(type_id != NULL);
    auto it = u->cu_type_offsets.find(type_id ? type_id : "");
    if (it != u->cu_type_offsets.end()) {
        // The unit header occupies offset 0, so no entry can have it, and 0 is free to mean that
        // the type is still missing.
        DB_ASSERT(it->second > 0);
        return it->second;
    }
    const uint32_t at = used();
    u->cu_missing_type_refs[type_id ? type_id : ""].push_back(at);
    if (tracing())
        TRACEF("%s: Added reference to type %s to be at the offset 0x%lx (when referenced will be scaled down to "
               "0x%lx)",
               "dwarf_info_find_type_offset_or_record_reference", type_id, (unsigned long)(at - u->cu_offset),
               (unsigned long)unscale(at - u->cu_offset));
    return 0;
}

// Gives an existing entry a further type id and settles references to that id. The offset must be
// in buffer bytes, as in the type table; the finish functions return unscaled offsets, which would
// be unscaled a second time when referenced.
void dwarf_info_define_type_alias(dwarf_compile_unit_info_t *u, const char *type_id, uint32_t offset)
{
    dwarf_info_type_entry_hash_insert(u, type_id, offset);
    dwarf_info_resolve_references_to_type(u, type_id, offset);
}

// Starts the unit's root entry. It carries no sibling field even though it normally has children,
// because nothing follows it in the unit.
dwarf_info_entry_t *dwarf_info_start_compile_unit_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                        uint32_t stmt_list, const char *producer, uint16_t language,
                                                        const char *name, const sdb_rangelist_t *ranges)
{
    DB_ASSERT(producer != NULL && name != NULL);
    dwarf_info_entry_t *e = start_entry(u, code, false);
    dwarf_section_put4(sec(), stmt_list);
    dwarf_section_put_string(sec(), producer);
    dwarf_section_put2(sec(), language);
    dwarf_section_put_string(sec(), name);
    // The working directory is written only for a relative name, so that a reader can complete the
    // path. The abbreviation must include it in exactly the same case.
    if (!osd_is_absolute(name ? name : "")) {
        char *cwd = osd_fullpath("");
        dwarf_section_put_string(sec(), cwd ? cwd : "");
        free(cwd);
    }
    const uint32_t count = ranges ? count_ranges(ranges->rl_head) : 0;
    const int mode = dwarf_settings.dwarf_use_ranges;
    // A unit without ranges, or with lists switched off, gets no address attributes at all. Here a
    // single range still becomes low and high addresses, but only if lists are not switched off.
    if (mode != DWARF_USE_NEVER && count > 0) {
        if (count > 1 || mode == DWARF_USE_ALWAYS)
            dwarf_section_put4(sec(), dwarf_ranges_add_list(ranges->rl_head));
        else
            put_low_high(ranges->rl_head->rg_lo, ranges->rl_head->rg_hi, u->cu_address_size);
    }
    return e;
}

// Must run before dwarf_info_finish_compile_unit, which deletes the unit used here.
void dwarf_info_finish_compile_unit_entry(dwarf_info_entry_t *e, bool has_children)
{
    if (!e)
        dwarf_internal_error();
    dwarf_compile_unit_info_t *u = e->ie_unit;
    if (has_children && !u->cu_missing_type_refs.empty()) {
        // Types referenced but never defined: one entry answers them all, so
        // that no reference points at the unit header.
        const uint32_t code = dwarf_abbrev_get_unspecified_type_entry();
        // Taken before the code is written, so that it is the offset of the shared entry itself.
        // The entry consists of its code only.
        const uint32_t at = unit_offset(u);
        dwarf_section_put_uleb128(sec(), code);
        for (auto &[id, positions] : u->cu_missing_type_refs)
            for (uint32_t p : positions)
                dwarf_section_put_value_at(sec(), unscale(at), 4, p);
        u->cu_missing_type_refs.clear();
    }
    // The null entry has to come after the shared type entry; the other way round that entry would
    // lie outside the unit's children.
    if (has_children)
        dwarf_section_put1(sec(), 0);
    free(e);
}

// Starts a function entry. The ranges are read from first onwards and limited by range_count, as
// the chain may continue with ranges that belong to something else. A null type_id writes no type.
dwarf_info_entry_t *dwarf_info_start_subprogram_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                      const char *name, const char *type_id, bool is_extern,
                                                      uint32_t file, uint32_t line, bool has_frame_base,
                                                      uint8_t inline_value, const sdb_range_t *first,
                                                      uint32_t range_count, bool has_children)
{
    dwarf_info_entry_t *e = start_entry(u, code, has_children);
    dwarf_section_put_string(sec(), name);
    if (type_id)
        put_type_ref(u, type_id);
    if (is_extern)
        dwarf_section_put1(sec(), 1);
    // Written in variable length, so the one-byte and two-byte limits of check_file_line do not
    // apply here.
    dwarf_section_put_uleb128(sec(), file);
    dwarf_section_put_uleb128(sec(), line);
    // Only an entry with inline_value 0 has code of its own and so needs at least one range;
    // otherwise no address attributes are written.
    if (inline_value == 0) {
        DB_ASSERT(first != NULL && range_count > 0);
        if (!first || range_count == 0)
            dwarf_internal_error();
        if (wants_range_list(range_count)) {
            // The list holds this entry's ranges only.
            std::vector<sdb_range_t> copy;
            const sdb_range_t *r = first;
            for (uint32_t i = 0; i < range_count && r; i++, r = r->rg_next)
                copy.push_back({r->rg_lo, r->rg_hi, nullptr});
            // Linked only after the vector has its final size: push_back may move the elements,
            // which would leave earlier pointers dangling. Stopping at the last but one keeps its
            // next pointer null, which ends the list.
            for (size_t i = 0; i + 1 < copy.size(); i++)
                copy[i].rg_next = &copy[i + 1];
            dwarf_section_put4(sec(), dwarf_ranges_add_list(&copy[0]));
        } else
            put_low_high(first->rg_lo, first->rg_hi, u->cu_address_size);
    }
    if (has_frame_base) {
        // The frame pointer's address, read as the 2-byte frame pointer.
        dwarf_section_put1(sec(), uint8_t(u->cu_address_size + 3));
        dwarf_section_put1(sec(), 0x03);
        put_address(uint32_t(sdb_get_frameptr()), u->cu_address_size);
        dwarf_section_put1(sec(), 0x94);
        dwarf_section_put1(sec(), 2);
    }
    dwarf_section_put1(sec(), inline_value);
    return e;
}

// Takes the same has_children as the start call. If start had it and finish does not, the sibling
// field is never filled in and the children have no end.
uint32_t dwarf_info_finish_subprogram_entry(dwarf_info_entry_t *e, bool has_children)
{
    // The test for null only keeps close_children from using a missing record; finish then reports
    // the error.
    if (e && has_children)
        close_children(e);
    return finish(e);
}

// A bit type gets two more bytes, a 1 and the bit offset, so it needs an abbreviation of its own.
dwarf_info_entry_t *dwarf_info_start_basic_type_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                      const char *name, const char *type_id, uint8_t byte_size,
                                                      uint8_t encoding, uint8_t is_bit, uint8_t bit_offset)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    define_type(e, type_id);
    dwarf_section_put_string(sec(), name);
    dwarf_section_put1(sec(), byte_size);
    dwarf_section_put1(sec(), encoding);
    if (is_bit) {
        dwarf_section_put1(sec(), 1);
        dwarf_section_put1(sec(), bit_offset);
    }
    return e;
}

uint32_t dwarf_info_finish_basic_type_entry(dwarf_info_entry_t *e)
{
    return finish(e);
}

// Writes a chain of entries, one per code, from the last code to the first. For codes {A, B} entry
// B goes out first and refers to the child type, then A refers to B. Only A is returned and
// registered under type_id; the inner entries are reachable through it alone.
dwarf_info_entry_t *dwarf_info_start_qualified_type_entry(dwarf_compile_unit_info_t *u,
                                                          const std::vector<uint32_t> &codes, const char *type_id,
                                                          const char *child_type_id)
{
    // Without a code there would be no entry to register or return.
    if (codes.empty())
        dwarf_internal_error();
    uint32_t previous = 0;
    dwarf_info_entry_t *e = nullptr;
    // Counts down and stops after index 0; testing before the decrement keeps the unsigned index
    // from wrapping.
    for (size_t i = codes.size(); i-- > 0;) {
        e = start_entry(u, codes[i], false);
        if (i + 1 == codes.size()) {
            // Without a child type the innermost entry has no type attribute, so its abbreviation
            // must have none either.
            if (child_type_id)
                put_type_ref(u, child_type_id);
        } else
            dwarf_section_put4(sec(), uint32_t(unscale(previous)));
        previous = e->ie_unit_offset;
        // Only the record of the outermost entry, index 0, is handed out; the others are freed as
        // soon as their offset is saved.
        if (i != 0)
            free(e);
    }
    define_type(e, type_id);
    return e;
}

uint32_t dwarf_info_finish_qualified_type_entry(dwarf_info_entry_t *e)
{
    return finish(e);
}

// A null target_id leaves out the type attribute, for a pointer whose target has no type entry.
dwarf_info_entry_t *dwarf_info_start_pointer_type_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                        const char *type_id, const char *target_id,
                                                        uint8_t byte_size, uint8_t address_class)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    define_type(e, type_id);
    if (target_id)
        put_type_ref(u, target_id);
    dwarf_section_put1(sec(), byte_size);
    dwarf_section_put1(sec(), address_class);
    return e;
}

uint32_t dwarf_info_finish_pointer_type_entry(dwarf_info_entry_t *e)
{
    return finish(e);
}

// Opened with a sibling field in every case, since the dimensions follow as child entries. They
// must be written between this call and dwarf_info_finish_array_type_entry.
dwarf_info_entry_t *dwarf_info_start_array_type_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                      const char *type_id, const char *element_id)
{
    dwarf_info_entry_t *e = start_entry(u, code, true);
    define_type(e, type_id);
    put_type_ref(u, element_id);
    return e;
}

uint32_t dwarf_info_finish_array_type_entry(dwarf_info_entry_t *e)
{
    if (e)
        close_children(e);
    return finish(e);
}

// One dimension of an array, given by its highest index and not by its element count: 10 elements
// counted from 0 have the bound 9.
dwarf_info_entry_t *dwarf_info_start_subrange_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                    uint32_t upper_bound)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    dwarf_section_put4(sec(), upper_bound);
    return e;
}

void dwarf_info_finish_subrange_entry(dwarf_info_entry_t *e)
{
    finish(e);
}

// The entry is not registered under a type id here. A caller that wants it found by id has to do
// that through dwarf_info_define_type_alias.
dwarf_info_entry_t *dwarf_info_start_typedef_entry(dwarf_compile_unit_info_t *u, uint32_t code, const char *name,
                                                   uint32_t file, uint32_t line, const char *type_id)
{
    check_file_line("dwarf_info_start_typedef_entry", file, line);
    dwarf_info_entry_t *e = start_entry(u, code, false);
    dwarf_section_put_string(sec(), name);
    dwarf_section_put1(sec(), uint8_t(file));
    dwarf_section_put2(sec(), uint16_t(line));
    if (type_id)
        put_type_ref(u, type_id);
    return e;
}

void dwarf_info_finish_typedef_entry(dwarf_info_entry_t *e)
{
    finish(e);
}

// A function type; a null return_id means no type attribute. With has_children the parameters
// follow as child entries before the finish call.
dwarf_info_entry_t *dwarf_info_start_subroutine_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                      const char *type_id, const char *return_id,
                                                      bool has_children)
{
    dwarf_info_entry_t *e = start_entry(u, code, has_children);
    define_type(e, type_id);
    if (return_id)
        put_type_ref(u, return_id);
    return e;
}

uint32_t dwarf_info_finish_subroutine_entry(dwarf_info_entry_t *e, bool has_children)
{
    if (e && has_children)
        close_children(e);
    return finish(e);
}

// With no_pc the entry has no address attributes, and scope is not touched. Otherwise the scope
// must own at least one range, and the form is chosen as for a subprogram.
dwarf_info_entry_t *dwarf_info_start_lexical_block(dwarf_compile_unit_info_t *u, uint32_t code,
                                                   const sdb_t *scope, bool has_children, bool no_pc)
{
    dwarf_info_entry_t *e = start_entry(u, code, has_children);
    if (no_pc)
        return e;
    const sdb_rangelist_t &ranges = scope->sdb_block.bl_ranges;
    const uint32_t count = count_ranges(ranges.rl_head);
    DB_ASSERT(count > 0);
    if (count == 0)
        dwarf_internal_error();
    if (wants_range_list(count)) {
        dwarf_section_put4(sec(), dwarf_ranges_add_list(ranges.rl_head));
        return e;
    }
    // The first range serves as the default; it stays in force if either of the line lookups below
    // returns 0.
    uint32_t lo = ranges.rl_head->rg_lo, hi = ranges.rl_head->rg_hi;
    if (count > 1) {
        // Ranges off and code in pieces: from the first line's code to the last's.
        uint32_t start = 0, end = 0;
        if (tess_line_at(scope->sdb_block.bl_file, scope->sdb_block.bl_start, &start, nullptr) != 0 &&
            tess_line_at(scope->sdb_block.bl_file, scope->sdb_block.bl_end, &end, nullptr) != 0) {
            DB_ASSERT(end >= start);
            if (end < start)
                dwarf_internal_error();
            lo = start;
            hi = end;
        }
    }
    put_low_high(lo, hi, u->cu_address_size);
    return e;
}

void dwarf_info_finish_lexical_block(dwarf_info_entry_t *e, bool has_children)
{
    if (e && has_children)
        close_children(e);
    finish(e);
}

// The only one of the three variable starters that can mark a declaration; the other two describe
// a variable that has a location.
dwarf_info_entry_t *dwarf_info_start_variable_entry_no_location(dwarf_compile_unit_info_t *u, uint32_t code,
                                                                const char *name, uint32_t file, uint32_t line,
                                                                const char *type_id, bool is_extern,
                                                                bool is_declaration)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    put_variable_common(u, "dwarf_info_start_variable_entry_no_location", name, file, line, type_id, is_extern,
                        is_declaration);
    return e;
}

// For a variable with one location throughout; the location expression is stored in the entry
// itself, after the common attributes.
dwarf_info_entry_t *dwarf_info_start_variable_entry_single_location(dwarf_compile_unit_info_t *u, uint32_t code,
                                                                    const char *name, uint32_t file, uint32_t line,
                                                                    const char *type_id, bool is_extern,
                                                                    const sdb_loc_t *loc)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    put_variable_common(u, "dwarf_info_start_variable_entry_single_location", name, file, line, type_id, is_extern,
                        false);
    dwarf_loc_put_block2_location(sec(), loc, u->cu_address_size);
    return e;
}

// For a variable whose location changes: the entry holds only the 4-byte offset of a location
// list, which must therefore be known before this call.
dwarf_info_entry_t *dwarf_info_start_variable_entry_multiple_locations(dwarf_compile_unit_info_t *u,
                                                                       uint32_t code, const char *name,
                                                                       uint32_t file, uint32_t line,
                                                                       const char *type_id, bool is_extern,
                                                                       uint32_t list_offset)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    put_variable_common(u, "dwarf_info_start_variable_entry_multiple_locations", name, file, line, type_id,
                        is_extern, false);
    dwarf_section_put4(sec(), list_offset);
    return e;
}

uint32_t dwarf_info_finish_variable_entry(dwarf_info_entry_t *e)
{
    return finish(e);
}

// A structure or union member. The three size bytes are written for bit-fields only, and a union
// member gets no location, so each of these cases needs its own abbreviation. A missing name
// becomes an empty string.
dwarf_info_entry_t *dwarf_info_start_member_entry(dwarf_compile_unit_info_t *u, uint32_t code, const char *name,
                                                  const char *type_id, uint32_t byte_size, uint32_t bit_size,
                                                  uint32_t bit_offset, uint32_t member_offset,
                                                  uint8_t is_union_member)
{
    // Checked for bit-fields only, as the byte size of a plain member is not written at all.
    if (bit_size != 0 && byte_size > 255)
        limit("dwarf_info_start_member_entry", "bit-field byte size", byte_size);
    DB_ASSERT(bit_size <= 0xff);
    DB_ASSERT(bit_offset <= 0xff);
    dwarf_info_entry_t *e = start_entry(u, code, false);
    dwarf_section_put_string(sec(), name ? name : "");
    put_type_ref(u, type_id);
    if (bit_size != 0) {
        dwarf_section_put1(sec(), uint8_t(byte_size));
        dwarf_section_put1(sec(), uint8_t(bit_size));
        dwarf_section_put1(sec(), uint8_t(bit_offset));
    }
    if (!is_union_member) {
        // The length of the location comes first but depends on how many bytes the offset takes,
        // so its byte is reserved and patched. Offset 200 takes 2 bytes in ULEB128, which with the
        // opcode gives the length 3.
        const uint32_t at = used();
        dwarf_section_reserve(sec(), 1);
        dwarf_section_put1(sec(), 0x23); // DW_OP_plus_uconst
        const uint32_t n = dwarf_section_put_uleb128(sec(), member_offset);
        dwarf_section_put1_at(sec(), uint8_t(1 + n), at);
    }
    return e;
}

void dwarf_info_finish_member_entry(dwarf_info_entry_t *e)
{
    finish(e);
}

// Structure or union entry; the type is registered before its members are written, so members that
// point back to it resolve immediately. An unnamed type has no name attribute.
dwarf_info_entry_t *dwarf_info_start_compound_type(dwarf_compile_unit_info_t *u, uint32_t code,
                                                   bool has_children, const char *name, const char *type_id,
                                                   uint32_t byte_size, uint32_t file, uint32_t line)
{
    check_file_line("dwarf_info_start_compound_type", file, line);
    dwarf_info_entry_t *e = start_entry(u, code, has_children);
    define_type(e, type_id);
    if (name)
        dwarf_section_put_string(sec(), name);
    // The field has the smallest width that holds the size: 255 takes one byte, 256 two and 65536
    // four. The code passed in must have been chosen with the same limits. A size of 0 is written
    // as 1.
    if (byte_size == 0)
        dwarf_section_put1(sec(), 1);
    else if (byte_size < 256)
        dwarf_section_put1(sec(), uint8_t(byte_size));
    else if (byte_size < 65536)
        dwarf_section_put2(sec(), uint16_t(byte_size));
    else
        dwarf_section_put4(sec(), byte_size);
    dwarf_section_put1(sec(), uint8_t(file));
    dwarf_section_put2(sec(), uint16_t(line));
    return e;
}

void dwarf_info_finish_compound_type_entry(dwarf_info_entry_t *e, bool has_children)
{
    if (e && has_children)
        close_children(e);
    finish(e);
}

// Always has a sibling field, since the enumerators follow as children.
dwarf_info_entry_t *dwarf_info_start_enum_type_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                     const char *name, const char *type_id, uint32_t byte_size,
                                                     uint32_t file, uint32_t line)
{
    check_file_line("dwarf_info_start_enum_type_entry", file, line);
    if (byte_size > 255)
        limit("dwarf_info_start_enum_type_entry", "byte size", byte_size);
    dwarf_info_entry_t *e = start_entry(u, code, true);
    define_type(e, type_id);
    if (name)
        dwarf_section_put_string(sec(), name);
    // Size 0 leaves the attribute out, so the abbreviation must not list it in that case.
    if (byte_size)
        dwarf_section_put1(sec(), uint8_t(byte_size));
    else if (tracing())
        TRACEF("%s: No size", "dwarf_info_start_enum_type_entry");
    dwarf_section_put1(sec(), uint8_t(file));
    dwarf_section_put2(sec(), uint16_t(line));
    return e;
}

uint32_t dwarf_info_finish_enum_type_entry(dwarf_info_entry_t *e)
{
    if (e)
        close_children(e);
    return finish(e);
}

// Belongs between the start and finish of its enumeration. The value always takes four bytes,
// whatever the size of the enumeration.
dwarf_info_entry_t *dwarf_info_start_enumerator_entry(dwarf_compile_unit_info_t *u, uint32_t code,
                                                      const char *name, uint32_t value)
{
    dwarf_info_entry_t *e = start_entry(u, code, false);
    dwarf_section_put_string(sec(), name);
    dwarf_section_put4(sec(), value);
    return e;
}

void dwarf_info_finish_enumerator_entry(dwarf_info_entry_t *e)
{
    finish(e);
}

// The dump. Nothing is read past the unit's end; malformed input ends the
// dump with a warning, never the run.
namespace {

using info_reader_t = dwarf_read_t;

// What stays fixed while one unit is dumped. info is the start of the whole section, while abbrev
// already points at the unit's own table. Adding unit_offset to a reference within the unit gives
// the section offset under which entries are printed.
struct info_dump_t {
    const uint8_t *info;
    const uint8_t *abbrev;
    uint32_t abbrev_size;
    const uint8_t *str;
    uint32_t str_size;
    uint8_t address_size;
    uint64_t unit_offset; // unscaled
};

// Prints a block as bytes and, for attributes that hold a location, also decoded. The length comes
// from the data, so it is checked against what is left of the unit before any byte is touched.
bool dump_block(info_reader_t &r, uint64_t length, uint32_t attribute, const info_dump_t &d)
{
    if (!r.has(length)) {
        r.ok = false;
        return false;
    }
    printf("%llu byte block ", (unsigned long long)length);
    for (uint64_t i = 0; i < length; i++)
        printf("%x ", r.p[i]);
    if (attribute == DW_AT_location || attribute == DW_AT_data_member_location || attribute == DW_AT_frame_base) {
        printf("    ");
        // The printer takes a 16-bit length, so a longer block is decoded only in its first 0xFFFF
        // bytes; the reader still moves past all of it.
        dwarf_loc_print_location(r.p, uint16_t(length > 0xFFFF ? 0xFFFF : length), d.address_size);
        printf(")");
    }
    printf("\n");
    r.p += length;
    return true;
}

// Prints one value and moves the reader past it; false means that the place of the next value is
// unknown and the walk has to stop. The form decides how many bytes are read, the attribute only
// whether a block is decoded as a location.
bool dump_value(info_reader_t &r, uint32_t attribute, uint32_t form, const info_dump_t &d, int depth)
{
    switch (form) {
    case 0x01: // addr
        printf("0x%llx\n", (unsigned long long)r.get(d.address_size));
        break;
    case 0x03: {
        const uint64_t n = r.get(2);
        return r.ok && dump_block(r, n, attribute, d);
    }
    case 0x04: {
        const uint64_t n = r.get(4);
        return r.ok && dump_block(r, n, attribute, d);
    }
    case 0x09: {
        const uint64_t n = r.uleb();
        return r.ok && dump_block(r, n, attribute, d);
    }
    case 0x0A: {
        const uint64_t n = r.get(1);
        return r.ok && dump_block(r, n, attribute, d);
    }
    case 0x0B:
    case 0x05: {
        const uint64_t v = r.get(form == 0x0B ? 1 : 2);
        // Both widths print their decimal value without a sign, so 0xFF gives 255. The 4-byte case
        // below is sign-extended instead: 0xFFFFFFFF gives -1.
        printf("0x%x (%d)\n", unsigned(v), int(v));
        break;
    }
    case 0x06: {
        const uint64_t v = r.get(4);
        printf("0x%lx (%ld)\n", (unsigned long)v, long(int32_t(v)));
        break;
    }
    case 0x07: {
        const uint64_t v = r.get(8);
        printf("0x%llx (%lld)\n", (unsigned long long)v, (long long)v);
        break;
    }
    case 0x0D: {
        const int64_t v = r.sleb();
        printf("0x%llx (%lld)\n", (unsigned long long)v, (long long)v);
        break;
    }
    case 0x0F: {
        const uint64_t v = r.uleb();
        printf("0x%llx (%llu)\n", (unsigned long long)v, (unsigned long long)v);
        break;
    }
    case 0x08: {
        std::string s;
        if (!r.string(&s, 256))
            return false;
        printf("\"%s\"\n", s.c_str());
        break;
    }
    case 0x0C: {
        const uint64_t v = r.get(1);
        if (v <= 1)
            printf("%s\n", v ? "true" : "false");
        else
            printf("%u\n", unsigned(v));
        break;
    }
    case 0x0E: {
        const uint64_t off = r.get(4);
        // The stored offset has to be scaled to index the string section. An offset outside it
        // prints a placeholder, and the dump goes on because the reader is already past the field.
        const uint64_t at = scale(off);
        if (!d.str || at >= d.str_size)
            printf("<%lx> (\"%s\")\n", (unsigned long)off, "???");
        else {
            std::string s;
            // Stops at the terminator, the end of the string section or 512 characters, so an
            // unterminated string cannot run past the section.
            for (uint64_t i = at; i < d.str_size && d.str[i] && s.size() < 512; i++)
                s.push_back(char(d.str[i]));
            printf("<%lx> (\"%s\")\n", (unsigned long)off, s.c_str());
        }
        break;
    }
    case 0x11:
    case 0x12:
    case 0x13: {
        const uint64_t v = r.get(form == 0x11 ? 1 : form == 0x12 ? 2 : 4);
        // Stored relative to the unit, printed relative to the section: 0x35 in a unit at 0x200
        // appears as <235>, the same number as in the target entry's heading.
        printf("<%lx>\n", (unsigned long)(v + d.unit_offset));
        break;
    }
    case 0x10:
    case 0x14:
    case 0x15: {
        const uint64_t v = form == 0x10 ? r.get(d.address_size) : form == 0x14 ? r.get(8) : r.uleb();
        printf("<%llx>\n", (unsigned long long)(v + d.unit_offset));
        break;
    }
    case 0x16: {
        // The real form is stored in the data, in front of the value. An indirect form that names
        // itself again is not followed, so the data cannot drive the recursion.
        const uint64_t actual = r.uleb();
        if (!r.ok || actual == 0x16 || depth > 8)
            break;
        return dump_value(r, attribute, uint32_t(actual), d, depth + 1);
    }
    default:
        // The size of an unknown form is unknown too, so everything after it in the unit would be
        // misread.
        printf("\n\nWARNING: invalid attribute form, could not proceed...\n");
        return false;
    }
    return r.ok;
}

// How a list of entries ended: at a null entry, at the end of the unit's data, or at damage that
// makes further reading pointless.
enum entries_end_t { ENTRIES_NULL, ENTRIES_END, ENTRIES_ERROR };

// Prints one list of siblings and calls itself for the children of each entry. The reader is
// shared by all levels, so after a child list ends it already stands at the next sibling.
entries_end_t dump_entries(info_reader_t &r, const info_dump_t &d, int depth)
{
    if (depth > 256) // deeper than any real program: a damaged section
        return ENTRIES_ERROR;
    while (r.p < r.end) {
        // Taken before the code is read, as an entry's offset is that of its code.
        const uint64_t at = uint64_t(r.p - d.info);
        const uint64_t code = r.uleb();
        if (!r.ok)
            return ENTRIES_ERROR;
        if (code == 0)
            return ENTRIES_NULL;
        printf(" <%d><%lx>: Abbrev Number: %lu", depth, (unsigned long)unscale(at), (unsigned long)code);
        // The lookup takes a 32-bit code. A larger one is treated as not found, since cutting it
        // down could match some other entry.
        dwarf_abbrev_entry_t *e = code > 0xFFFFFFFFu ? nullptr
                                                     : dwarf_abbrev_locate_entry(d.abbrev, d.abbrev_size,
                                                                                 uint32_t(code));
        if (!e) {
            printf("\n\n WARNING: Could not locate abbrev entry, could not continue...\n");
            return ENTRIES_ERROR;
        }
        printf(" (%s)\n", dwarf_value_name(&dwarf_tag_names, uint32_t(dwarf_abbrev_entry_get_tag(e)), true));
        if (r.p >= r.end) {
            printf(" WARNING: Unexpectedly reached the end of compile unit, could not continue...\n");
            dwarf_abbrev_entry_free(e);
            return ENTRIES_ERROR;
        }
        bool failed = false;
        for (;;) {
            uint32_t attribute, form;
            dwarf_abbrev_entry_next_attribute(e, &attribute, &form);
            // A pair of zeros ends the attribute list of an abbreviation. Running out of data part
            // way through also ends the loop, but without counting as a failure.
            if (attribute == 0 && form == 0)
                break;
            if (r.p >= r.end)
                break;
            printf("     %s :", dwarf_value_name_padded(&dwarf_at_names, attribute, true, 20));
            if (!dump_value(r, attribute, form, d, 0)) {
                failed = true;
                break;
            }
        }
        // Read before the abbreviation entry is freed, which happens ahead of the failure check so
        // that both ways out release it.
        const bool children = dwarf_abbrev_entry_has_children(e);
        dwarf_abbrev_entry_free(e);
        if (failed)
            return ENTRIES_ERROR;
        if (children && r.p < r.end) {
            const entries_end_t sub = dump_entries(r, d, depth + 1);
            if (sub == ENTRIES_ERROR)
                return ENTRIES_ERROR;
        }
    }
    return ENTRIES_END;
}

} // namespace

// Prints the units one after another. Returns the address size of the last unit whose header was
// accepted, or 0 if there was none, even when the dump stops early. Damage inside a unit ends the
// whole dump instead of moving on to the next one.
uint8_t dwarf_info_dump(const uint8_t *info, uint32_t info_size, const uint8_t *abbrev, uint32_t abbrev_size,
                        const uint8_t *str, uint32_t str_size)
{
    if (!info)
        return 0;
    // 7 is what a header holds after its length field: 2 bytes of version, 4 of abbreviation
    // offset and 1 of address size. The same minimum is applied to each unit's length below.
    if (info_size < scale(7)) {
        printf(" WARNING: Size of .dwarf_info section is too small, must be at least (%ld), could not continue...\n\n",
               long(scale(7)));
        return 0;
    }
    uint8_t pointer_size = 0;
    const uint8_t *p = info, *end = info + info_size;
    while (p < end) {
        info_reader_t r{p, end};
        const uint64_t unit_at = uint64_t(p - info);
        printf("\n  Compilation Unit @ %lx:\n", (unsigned long)unscale(unit_at));
        const uint64_t length = r.get(4);
        if (!r.ok) {
            printf(" WARNING: length of .dwarf_info section is too small, could not continue...\n\n");
            return pointer_size;
        }
        if (scale(1) != 1)
            printf("   Length:        %lu (actual %lu)\n", (unsigned long)length, (unsigned long)scale(length));
        else
            printf("   Length:        %lu\n", (unsigned long)length);
        if (length < 7) {
            printf(" WARNING: length of .dwarf_info section is too small, could not continue...\n\n");
            return pointer_size;
        }
        const uint64_t room = uint64_t(end - r.p);
        // A length that reaches past the section is cut to the section's end. The comparison is
        // made on sizes, so no pointer beyond the buffer is ever formed.
        const uint8_t *unit_end = scale(length) > room ? end : r.p + scale(length);
        // From here on the reader stops at the unit's end, so a damaged entry cannot run into the
        // next unit.
        r.end = unit_end;
        const unsigned version = unsigned(r.get(2));
        printf("   Version:       %u\n", version);
        if (!dwarf_is_supported_version(version)) {
            printf(" WARNING: Unsupported DWARF version (%d), can not continue...\n", int(version));
            return pointer_size;
        }
        const uint64_t abbrev_offset = r.get(4);
        if (scale(abbrev_offset) != abbrev_offset)
            printf("   Abbrev Offset: 0x%lx (actual 0x%lx)\n", (unsigned long)abbrev_offset,
                   (unsigned long)scale(abbrev_offset));
        else
            printf("   Abbrev Offset: 0x%lx\n", (unsigned long)abbrev_offset);
        // The offset must lie inside the abbreviation section, because the subtraction that gives
        // the remaining size would otherwise wrap.
        if (!r.ok || scale(abbrev_offset) >= abbrev_size) {
            printf(" WARNING: Abbrev Offset is too big, beyond the section limit, could not continue...\n");
            return pointer_size;
        }
        const uint8_t size = uint8_t(r.get(1));
        printf("   Pointer Size:  %u\n", unsigned(size));
        // Addresses are read with this many bytes, so other sizes are refused before any entry is
        // read.
        if (!r.ok || (size != 1 && size != 2 && size != 4 && size != 8)) {
            printf(" WARNING: Pointer Size is invalid, could not continue...\n");
            return pointer_size;
        }
        pointer_size = size;
        const info_dump_t d = {info,     abbrev + scale(abbrev_offset), uint32_t(abbrev_size - scale(abbrev_offset)),
                               str,      str_size,
                               size,     unscale(unit_at)};
        const entries_end_t how = dump_entries(r, d, 0);
        if (how == ENTRIES_ERROR) {
            printf("ERROR occurred while dumping .debug_info section...\n");
            return pointer_size;
        }
        // The top-level list can end at a null entry before the unit does. Zeros after it are
        // skipped silently as padding; anything else draws a warning. Either way the next unit
        // starts where this one's length says it ends.
        if (r.p < unit_end) {
            while (r.p < unit_end && *r.p == 0)
                r.p++;
            if (r.p < unit_end)
                printf(" WARNING: Compile unit entry has siblings when it should not have, ignoring...\n");
            p = unit_end;
        } else
            p = r.p;
    }
    return pointer_size;
}
