// Names and address ranges per compile unit, and the dumps of the tables
// tessel reads but does not write.
#include "dwarf_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dwarf_read.h"
#include "dwarf_settings.h"
#include "machine.h"
#include "qvdebug.h"

// Builds .debug_pubnames and .debug_aranges one compile unit at a time, and prints both, along
// with strings, macro information and call frames, from raw bytes. Each writer appends to its own
// section global: init comes first, then start, add and finish for a unit, then finalize to fetch
// the bytes and reset to free them. Units of one section must not overlap, because a unit's length
// is measured from its start to the section's current end. The dumps use neither global and walk
// the bytes they are given with a bounded reader_t.
dwarf_section_info_t dwarf_pubnames_section, dwarf_aranges_section;

namespace {

bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

// Turns a DWARF offset or length into a count of the section's actual bytes; unscale goes the
// other way. Length and offset fields hold the unscaled number, while reader positions and
// dwarf_section_get_size are in actual bytes. target_data_ops must be set before either is called.
uint64_t scale(uint64_t v)
{
    return target_data_ops->dwarf_scale_offset(v);
}

uint64_t unscale(uint64_t v)
{
    return target_data_ops->dwarf_unscale_offset(v);
}

// The length field does not count its own 4 bytes, hence the subtraction. A first .debug_aranges
// unit with one range has 16 bytes up to the tuples, 8 for the range and 8 for the closing zeros,
// 32 in all, so 28 is stored. The unit must be complete by now, since bytes appended later are not
// counted.
void patch_length(dwarf_section_info_t *sec, uint32_t unit_start)
{
    const uint64_t length = unscale(dwarf_section_get_size(sec) - unit_start) - 4;
    dwarf_section_put_value_at(sec, length, 4, unit_start);
}

// Bounded reading of a section for the dumps.
// Offsets count from the start of the section; strings keep at most 128
// characters and a missing NUL ends the string at the section's end.
struct reader_t : dwarf_read_t {
    // Kept apart from the read position, so that a reader set down in the middle of a section, as
    // for a CIE, still reports offsets from the section's beginning.
    const uint8_t *start;
    reader_t(const uint8_t *s, const uint8_t *at, const uint8_t *e) : dwarf_read_t{at, e}, start(s) {}
    std::string str()
    {
        // The limit of 128 cuts the returned text but not the step: a string of 200 characters
        // gives 128 of them and p moves on by 201.
        const size_t n = strnlen(reinterpret_cast<const char *>(p), left());
        std::string s(reinterpret_cast<const char *>(p), n < 128 ? n : 128);
        p += n < left() ? n + 1 : n;
        return s;
    }
    uint64_t offset() const { return uint64_t(p - start); }
};

// " (actual %lu)" when the scaled value differs.
void actual(uint64_t v, const char *format)
{
    // format must hold exactly one conversion for an unsigned long, the type the scaled value is
    // passed as.
    if (scale(v) != v)
        printf(format, (unsigned long)scale(v));
}

} // namespace

void dwarf_pubnames_init()
{
    dwarf_section_init(&dwarf_pubnames_section, 1024, 128);
}

void dwarf_pubnames_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_get_data(&dwarf_pubnames_section, start, size);
}

void dwarf_pubnames_reset()
{
    dwarf_section_free(&dwarf_pubnames_section);
}

// Writes nothing yet and only notes where the unit would begin. The header waits for the first
// name, so nothing else may be appended to the section in between, or pu_offset would no longer
// point at it.
dwarf_pubnames_unit_t *dwarf_pubnames_start_unit(uint32_t info_offset)
{
    auto *u = static_cast<dwarf_pubnames_unit_t *>(dwarf_section_alloc_memory(sizeof(dwarf_pubnames_unit_t)));
    u->pu_offset = dwarf_section_get_size(&dwarf_pubnames_section);
    u->pu_info_offset = info_offset;
    return u;
}

void dwarf_pubnames_add_name(dwarf_pubnames_unit_t *unit, uint32_t entry_offset, const char *name)
{
    dwarf_section_info_t *sec = &dwarf_pubnames_section;
    if (tracing())
        TRACEF("unit_offset = 0x%lx ; name - %s", (unsigned long)entry_offset, name ? name : "");
    if (!unit->created_header) {
        // Room for the unit's length, and further down for the size of its .debug_info area.
        // Neither is known yet; dwarf_pubnames_finish_unit fills in both.
        dwarf_section_reserve(sec, 4);
        dwarf_section_put2(sec, uint16_t(dwarf_get_version()));
        dwarf_section_put4(sec, unit->pu_info_offset);
        dwarf_section_reserve(sec, 4);
        unit->created_header = true;
    }
    dwarf_section_put4(sec, entry_offset);
    dwarf_section_put_string(sec, name);
}

void dwarf_pubnames_finish_unit(dwarf_pubnames_unit_t *unit, uint32_t info_size)
{
    if (!unit)
        return;
    dwarf_section_info_t *sec = &dwarf_pubnames_section;
    if (unit->created_header) {
        // The area size comes after the length (4 bytes), the version (2) and the .debug_info
        // offset (4), that is at 10, scaled because pu_offset counts actual bytes.
        dwarf_section_put_value_at(sec, info_size, 4, unit->pu_offset + uint32_t(scale(10)));
        // The zero offset ends the list of names and is part of the unit, so it has to be written
        // before patch_length measures.
        dwarf_section_put4(sec, 0);
        patch_length(sec, unit->pu_offset);
    } else if (tracing())
        TRACEF("%s: Empty unit", "dwarf_pubnames_finish_unit");
    free(unit);
}

void dwarf_aranges_init()
{
    dwarf_section_init(&dwarf_aranges_section, 512, 128);
}

void dwarf_aranges_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_get_data(&dwarf_aranges_section, start, size);
}

void dwarf_aranges_reset()
{
    dwarf_section_free(&dwarf_aranges_section);
}

// The header is written at once here, so unlike in .debug_pubnames a unit without ranges still
// leaves a header and a terminator. The caller keeps the returned start offset for
// dwarf_aranges_finish_unit, which needs it to place the length and frees it.
dwarf_aranges_unit_t *dwarf_aranges_start_unit(uint32_t info_offset)
{
    dwarf_section_info_t *sec = &dwarf_aranges_section;
    auto *u = static_cast<dwarf_aranges_unit_t *>(dwarf_section_alloc_memory(sizeof(dwarf_aranges_unit_t)));
    *u = dwarf_section_get_size(sec);
    dwarf_section_reserve(sec, 4);
    dwarf_section_put2(sec, uint16_t(dwarf_get_version()));
    dwarf_section_put4(sec, info_offset);
    dwarf_section_put1(sec, 4); // the tuples are 4 bytes whatever the unit's address size
    dwarf_section_put1(sec, 0);
    const uint64_t used = unscale(dwarf_section_get_size(sec));
    // Brings the first tuple to a multiple of 8 counted from the section's start, where
    // dwarf_aranges_dump looks for it. The header takes 12 bytes, 12 % 8 is 4, so 4 zeros follow
    // and the tuples start at 16. Ranges and terminator take 8 bytes each, so a later unit again
    // starts at a multiple of 8 and gets the same padding.
    const int padding = int(8 - used % 8);
    if (tracing())
        TRACEF("%s: padding is %d bytes (%ld actual bytes)", "dwarf_aranges_start_unit", padding,
               (long)scale(uint64_t(padding)));
    for (int i = 0; i < padding; i++)
        dwarf_section_put1(sec, 0);
    return u;
}

void dwarf_aranges_add_range(uint32_t start, uint32_t end)
{
    if (tracing())
        TRACEF("start_addr = 0x%lx ; end_addr = 0x%lx", (unsigned long)start, (unsigned long)end);
    DB_ASSERT(end > start);
    dwarf_section_put4(&dwarf_aranges_section, start);
    // The table holds a length and not an end: 0x100 to 0x180 is stored as 0x100, 0x80. An end at
    // or below the start gives 0 here, where the unsigned difference could wrap to a huge number.
    dwarf_section_put4(&dwarf_aranges_section, end > start ? end - start : 0);
}

void dwarf_aranges_finish_unit(dwarf_aranges_unit_t *unit)
{
    if (!unit)
        return;
    // A tuple of two zeros closes the unit and counts towards its length, so it goes in before
    // patch_length.
    dwarf_section_put4(&dwarf_aranges_section, 0);
    dwarf_section_put4(&dwarf_aranges_section, 0);
    patch_length(&dwarf_aranges_section, *unit);
    free(unit);
}

void dwarf_str_dump(const uint8_t *start, uint32_t size)
{
    reader_t r{start, start, start + size};
    // An empty string still moves p past its NUL, so each turn makes progress.
    while (r.p < r.end) {
        const uint64_t at = r.offset();
        if (unscale(at) != at)
            printf("  <%lx (actual %lx)>: ", (unsigned long)unscale(at), (unsigned long)at);
        else
            printf("  <%lx>: ", (unsigned long)at);
        printf("\"%s\"\n", r.str().c_str());
    }
}

void dwarf_macinfo_dump(const uint8_t *start, uint32_t size)
{
    reader_t r{start, start, start + size};
    while (r.p < r.end && r.ok) {
        const uint64_t type = r.uleb();
        // A zero type ends one list but not the section, so the loop goes on with the bytes after
        // it and prints nothing for the zero itself.
        if (type == 0)
            continue;
        printf("  %s - ", dwarf_value_name(&dwarf_macinfo_names, uint32_t(type), true));
        switch (type) {
        case 0x03: {
            // The operands are read into variables first, because the order in which a call's
            // arguments are evaluated is unspecified and the data holds the line before the file.
            const uint64_t line = r.uleb();
            const uint64_t file = r.uleb();
            printf("lineno : %llu   file : %llu", (unsigned long long)line, (unsigned long long)file);
            break;
        }
        case 0x01:
        case 0x02: {
            const uint64_t line = r.uleb();
            printf("lineno : %llu   macro : %s", (unsigned long long)line, r.str().c_str());
            break;
        }
        case 0xFF: {
            const uint64_t first = r.uleb();
            printf("first operand : %llu   second operand : %s", (unsigned long long)first, r.str().c_str());
            break;
        }
        default:
            break;
        }
        printf("\n");
    }
}

namespace {

// The words from the position to the unit's end must be zero.
void check_padding(reader_t &r, const uint8_t *unit_end, unsigned step)
{
    while (r.p < unit_end && r.ok) {
        // A rest shorter than step counts as bad too: with step 4 and 6 bytes left, one word is
        // read and the last 2 bytes bring the warning.
        if (size_t(unit_end - r.p) < step || r.get(step) != 0) {
            printf(" WARNING: non zero padding at the end of current unit...\n");
            break;
        }
    }
    // Done after a warning as well, so the caller's next turn begins at the next unit.
    r.p = unit_end;
}

} // namespace

void dwarf_pubnames_dump(const uint8_t *start, uint32_t size)
{
    reader_t r{start, start, start + size};
    while (r.p < r.end) {
        const uint8_t *unit = r.p;
        const uint64_t length = r.get(4);
        printf("\n");
        printf("  Length:                              %lu", (unsigned long)length);
        actual(length, " (actual %lu)");
        printf("\n");
        // The 10 bytes are the version, the .debug_info offset and the area size that follow the
        // length field.
        if (length < 10 || !r.ok) {
            printf(" WARNING: Length is too small, can not continue...\n");
            return;
        }
        // A length that reaches past the section is cut to its end. The sizes are compared before
        // the pointer is formed, so it cannot point beyond the buffer: with 100 bytes left and a
        // length of 200, unit_end is r.end.
        const uint8_t *unit_end = scale(length) + 4 > size_t(r.end - unit) ? r.end : unit + 4 + scale(length);
        const unsigned version = unsigned(r.get(2));
        printf("  Version:                             %u\n", version);
        if (!dwarf_is_supported_version(version)) {
            printf(" WARNING: Unsupported DWARF version (%d), can not continue...\n", int(version));
            return;
        }
        const uint64_t info = r.get(4), area = r.get(4);
        printf("  Offset into .debug_info section:     0x%lx", (unsigned long)info);
        actual(info, " (actual 0x%lx)");
        printf("\n");
        printf("  Size of area in .debug_info section: %lu", (unsigned long)area);
        actual(area, " (actual %lu)");
        printf("\n");
        printf("\n      Offset    Name\n");
        while (r.p < unit_end && r.ok) {
            const uint64_t offset = r.get(4);
            // A zero offset closes the list; what lies between it and unit_end is left to
            // check_padding.
            if (offset == 0 || !r.ok)
                break;
            printf("    0x%08lX: \"%s\"\n", (unsigned long)offset, r.str().c_str());
        }
        // A read that failed in the list leaves ok false. Left so, check_padding would skip its
        // test and the next unit would be refused for its length.
        r.ok = true;
        check_padding(r, unit_end, 4);
    }
}

void dwarf_aranges_dump(const uint8_t *start, uint32_t size)
{
    reader_t r{start, start, start + size};
    while (r.p < r.end) {
        const uint8_t *unit = r.p;
        const uint64_t length = r.get(4);
        printf("  Length:                   %lu", (unsigned long)length);
        actual(length, " (actual %lu)");
        printf("\n");
        if (length < 6 || !r.ok) {
            printf(" WARNING: Length is too small, can not continue...\n");
            return;
        }
        const uint8_t *unit_end = scale(length) + 4 > size_t(r.end - unit) ? r.end : unit + 4 + scale(length);
        const unsigned version = unsigned(r.get(2));
        printf("  Version:                             %u\n", version);
        if (!dwarf_is_supported_version(version)) {
            printf(" WARNING: Unsupported DWARF version (%d), can not continue...\n", int(version));
            return;
        }
        const uint64_t info = r.get(4);
        printf("  Offset into .debug_info:  0x%lx", (unsigned long)info);
        actual(info, " (actual 0x%lx)");
        printf("\n");
        const unsigned pointer = unsigned(r.get(1));
        printf("  Pointer Size:             %u\n", pointer);
        if (pointer > 8) {
            printf(" WARNING: Pointer size is too big, can not continue...\n");
            return;
        }
        const unsigned segment = unsigned(r.get(1));
        printf("  Segment Size:             %u %s\n", segment, segment == 0 ? "(flat)" : "");
        printf("\n");
        if (!r.ok)
            return;
        // Other pointer sizes have their tuples passed over. The test also keeps a pointer size of
        // 0 out of the division by pair below.
        const bool sized = pointer == 1 || pointer == 2 || pointer == 4 || pointer == 8;
        if (sized) {
            const uint64_t pair = scale(2 * pointer);
            const uint64_t at = r.offset();
            // Steps over the padding before the first tuple, counted from the section's start:
            // with 4-byte pointers pair is 8, so offset 12 moves on to 16. The minimum keeps p
            // inside a section that ends sooner.
            if (at % pair)
                r.p += std::min<uint64_t>(pair - at % pair, r.left());
            for (unsigned long n = 0; r.p < unit_end && r.ok; n++) {
                const uint64_t s = r.get(pointer), len = r.get(pointer);
                // Both numbers must be zero to end the list; a range that starts at address 0 and
                // has a length is still printed.
                if (!r.ok || (s == 0 && len == 0))
                    break;
                printf(" [%lu] start: 0x%08llx   end: 0x%08llx   length: %5llu (0x%llx)\n", n,
                       (unsigned long long)s, (unsigned long long)(s + len), (unsigned long long)len,
                       (unsigned long long)len);
            }
            r.ok = true;
            check_padding(r, unit_end, pointer);
        } else
            r.p = unit_end;
        printf("\n");
    }
}

namespace {

// Multipliers that a CIE sets for the instructions of its own entry and of the FDEs that refer to
// it: code applies to location advances, data to the offsets of saved registers.
struct cie_factors_t {
    uint64_t code;
    int64_t data;
};

void frame_inst(reader_t &r, const cie_factors_t &f, uint8_t address_size)
{
    const uint8_t byte = uint8_t(r.get(1));
    // When one of the top two bits is set, they are the opcode and the lower six bits an operand;
    // otherwise the whole byte is the opcode. So 0x85 gives op 0x80 with low 5, while 0x0C stays
    // 0x0C.
    uint32_t op = byte & 0xC0 ? byte & 0xC0 : byte;
    const uint32_t low = byte & 0x3F;
    printf("  %s", dwarf_value_name(&dwarf_cfa_names, op, true));
    switch (op) {
    case 0x80: {
        const uint64_t n = r.uleb();
        printf(": r%u at cfa-%lld", low, (long long)(int64_t(n) * f.data));
        break;
    }
    case 0x01:
        printf(": %llx", (unsigned long long)r.get(address_size));
        break;
    case 0x02:
    case 0x03:
    case 0x04: {
        // The opcode decides whether the operand has 1, 2 or 4 bytes. It counts in units of the
        // code factor: 3 with a factor of 4 prints 12.
        const uint64_t delta = r.get(op == 0x02 ? 1 : op == 0x03 ? 2 : 4);
        printf(": %llu", (unsigned long long)(delta * f.code));
        break;
    }
    case 0x05: {
        const uint64_t reg = r.uleb(), n = r.uleb();
        printf(": r%llu at cfa-%lld", (unsigned long long)reg, (long long)(int64_t(n) * f.data));
        break;
    }
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0D:
    case 0x0E:
        printf(": r%llu", (unsigned long long)r.uleb());
        break;
    case 0x09: {
        const uint64_t a = r.uleb(), b = r.uleb();
        printf(": r%llu r%llu", (unsigned long long)a, (unsigned long long)b);
        break;
    }
    case 0x0C: {
        const uint64_t reg = r.uleb();
        // Unlike the saved-register offsets above, this one is printed as read, without the data
        // factor.
        const int64_t ofs = int64_t(r.uleb());
        printf(": r%llu ofs %lld", (unsigned long long)reg, (long long)ofs);
        break;
    }
    default:
        break;
    }
    printf("\n");
}

void frame_error()
{
    printf(" ERROR dumping \".debug_frame\" section, could not continue...\n");
}

// Version, augmentation and the two factors of the CIE at p; false when damaged.
bool cie_factors(reader_t r, cie_factors_t *f, bool print)
{
    // r is a copy, so the caller's reader stays where it was. That is why dwarf_frame_dump steps
    // over the same fields again to reach what follows them.
    const unsigned version = unsigned(r.get(1));
    const std::string aug = r.str();
    if (print) {
        printf("  Version:               %u\n", version);
        // An augmentation ends the attempt with or without printing, before the factors are read,
        // so f keeps what the caller put in it.
        if (!aug.empty()) {
            printf("  Augmentation:          (unknown) = %s\n", aug.c_str());
            return false;
        }
        printf("  Augmentation:          \"\"\n");
    } else if (!aug.empty())
        return false;
    f->code = r.uleb();
    f->data = r.sleb();
    return r.ok;
}

} // namespace

void dwarf_frame_dump(const uint8_t *start, uint32_t size, uint8_t address_size)
{
    reader_t r{start, start, start + size};
    // With another address size the pc range is shown as 0 and instruction addresses are read as 4
    // bytes.
    const bool addr_ok = address_size == 1 || address_size == 2 || address_size == 4 || address_size == 8;
    while (r.p < r.end) {
        const uint8_t *entry = r.p;
        const uint64_t length = r.get(4);
        // The length must exceed the 4 bytes of the id and fit in what is left. r.ok is tested
        // first: it tells that the length field was really there, so the subtraction of 4 cannot
        // wrap.
        if (!r.ok || scale(length) <= 4 || scale(length) > size_t(r.end - entry) - 4) {
            printf("Invalid length information in .debug_frame section, could not continue...\n");
            return;
        }
        const uint8_t *entry_end = entry + 4 + scale(length);
        const uint64_t id = r.get(4);
        const uint64_t offset = unscale(r.offset());
        // A reader of its own, ending with the entry, keeps a damaged instruction from running
        // into the next entry, and its failure leaves r.ok alone.
        reader_t body{start, r.p, entry_end};
        // All ones marks a CIE; another value is the offset of the CIE whose factors this FDE
        // needs.
        if (id == 0xFFFFFFFFu) {
            printf("\n");
            printf("%08lx %08lx %8lx CIE", (unsigned long)offset, (unsigned long)length, 0xffffffffUL);
            printf("\n");
            if (length < 8) {
                printf(" WARNING, the length of CIE entry is too small, could not print...\n");
                frame_error();
                return;
            }
            cie_factors_t f = {};
            if (!cie_factors(body, &f, true)) {
                frame_error();
                return;
            }
            // Past version, augmentation and factors: the return column, the instructions.
            body.get(1);
            body.str();
            body.uleb();
            body.sleb();
            printf("  Code alignment factor: %llu\n", (unsigned long long)f.code);
            printf("  Data alignment factor: %lld\n", (long long)f.data);
            printf("  Return address column: %u\n", unsigned(body.get(1)));
            while (body.p < body.end && body.ok)
                frame_inst(body, f, addr_ok ? address_size : 4);
        } else {
            printf("\n");
            const uint64_t loc = addr_ok ? body.get(address_size) : 0;
            // This is a length, so the printed end is loc + range.
            const uint64_t range = addr_ok ? body.get(address_size) : 0;
            printf("%08lx %08lx %08lx FDE cie=%08lx pc=%08llx..%08llx", (unsigned long)offset,
                   (unsigned long)length, (unsigned long)id, (unsigned long)id, (unsigned long long)loc,
                   (unsigned long long)(loc + range));
            cie_factors_t f = {};
            const uint64_t cie_at = scale(id);
            bool found = false;
            // The 8 bytes are the CIE's length and id. The reader starts past the length, and the
            // id is read before cie is copied into cie_factors, which expects to begin at the
            // version.
            if (cie_at + 8 <= size) {
                reader_t cie{start, start + cie_at + 4, start + size};
                found = cie.get(4) == 0xFFFFFFFFu && cie_factors(cie, &f, false);
            }
            if (!found) {
                printf("\n WARNING: FDE doesn't reference proper CIE.\n");
                printf(" WARNING: Could not properly retrieve code and data alignment factors from CIE entry, could "
                       "not continue...\n");
                frame_error();
                return;
            }
            printf("\n");
            while (body.p < body.end && body.ok)
                frame_inst(body, f, addr_ok ? address_size : 4);
        }
        // Follows the entry's length and not the place where body stopped, so unread bytes do not
        // shift the next entry.
        r.p = entry_end;
    }
}
