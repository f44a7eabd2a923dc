// Location expressions and lists, range lists, and their dumps.
#include "dwarf_loc.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dwarf_settings.h"
#include "machine.h"
#include "qvdebug.h"

// Writes variable locations and address ranges into two growing section buffers, and prints
// finished section bytes as text. The two halves mirror each other: init sets up a section and its
// address width, the add function appends one list and returns a position for its start, finalize
// hands out the bytes and reset frees the buffer. put_expression encodes one operation,
// dwarf_loc_put_block2_location puts a length before it, and dwarf_loc_add_list puts an address
// pair before that. In the other direction dwarf_loc_dump walks the pairs and decodes each
// expression through dwarf_loc_print_location and dwarf_loc_read_location.
dwarf_section_info_t dwarf_loc_section, dwarf_ranges_section;

namespace {

// Address width in bytes for each section, 4 until the matching init sets it and again after
// reset. A dump reads a whole section with one width, so it must not change between lists.
uint8_t loc_address_size = 4, ranges_address_size = 4;

bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

bool valid_size(unsigned n)
{
    return n == 1 || n == 2 || n == 4 || n == 8;
}

uint64_t largest(unsigned size)
{
    // Shifting a 64-bit value by 64 is undefined, so width 8 takes all ones directly. Width 4
    // gives (1 << 32) - 1 = 0xFFFFFFFF. Both kinds of list use the result to mark a base address
    // entry.
    return size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * size)) - 1;
}

// Bounded LEB128 reading: stops at end.
uint64_t uleb(const uint8_t **p, const uint8_t *end)
{
    uint64_t v = 0;
    unsigned shift = 0;
    while (*p < end) {
        const uint8_t b = *(*p)++;
        // Bits past the 64th are dropped, but their bytes are still consumed so that *p ends up
        // after the number. The bytes 0x80 0x01 give 0 | 1 << 7 = 128.
        if (shift < 64)
            v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80))
            break;
    }
    return v;
}

int64_t sleb(const uint8_t **p, const uint8_t *end)
{
    uint64_t v = 0;
    unsigned shift = 0;
    uint8_t b = 0;
    while (*p < end) {
        b = *(*p)++;
        if (shift < 64)
            v |= uint64_t(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80))
            break;
    }
    // Bit 6 of the last byte read is the sign, and it fills the bits above those read. The single
    // byte 0x78 leaves shift at 7, and filling from bit 7 up turns it into -8. Empty input gives
    // 0.
    if (shift < 64 && (b & 0x40))
        v |= ~uint64_t(0) << shift;
    return int64_t(v);
}

void put_expression(dwarf_section_info_t *sec, const sdb_loc_t *loc, uint8_t address_size)
{
    switch (loc->loc_kind) {
    case LOC_REG:
        if (tracing())
            TRACEF("%s: Variable is located in register %d", "dwarf_loc_put_block2_location", int(loc->loc_value));
        // Registers up to 30 fit in a one-byte opcode, so register 5 becomes 0x55. Higher ones
        // need 0x90 and a ULEB128 number: register 31 becomes 0x90 0x1F.
        if (loc->loc_value <= 30)
            dwarf_section_put1(sec, uint8_t(0x50 + loc->loc_value));
        else {
            dwarf_section_put1(sec, 0x90);
            dwarf_section_put_uleb128(sec, loc->loc_value);
        }
        break;
    case LOC_OFFSET:
        if (tracing())
            TRACEF("%s: Variable is located in offset %d from frame buffer reg", "dwarf_loc_put_block2_location",
                   int32_t(loc->loc_value));
        dwarf_section_put1(sec, 0x91);
        // Narrowing to a signed 32-bit number first keeps negative offsets short: 0xFFFFFFF8
        // counts as -8 and takes the single byte 0x78.
        dwarf_section_put_sleb128(sec, int32_t(loc->loc_value));
        break;
    // Each remaining kind is treated as a fixed address, written in the caller's address width.
    default:
        if (tracing())
            TRACEF("%s: Variable is located in address 0x%lX", "dwarf_loc_put_block2_location",
                   (unsigned long)loc->loc_value);
        dwarf_section_put1(sec, 0x03);
        dwarf_section_put_value(sec, loc->loc_value, address_size);
        break;
    }
}

void put_address(dwarf_section_info_t *sec, uint64_t v, uint8_t size)
{
    dwarf_section_put_value(sec, v, size);
}

} // namespace

void dwarf_loc_init(uint8_t address_size)
{
    dwarf_section_init(&dwarf_loc_section, 64, 20);
    loc_address_size = address_size;
}

void dwarf_loc_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_get_data(&dwarf_loc_section, start, size);
}

void dwarf_loc_reset()
{
    dwarf_section_free(&dwarf_loc_section);
    loc_address_size = 4;
}

uint32_t dwarf_loc_put_block2_location(dwarf_section_info_t *sec, const sdb_loc_t *loc, uint8_t address_size)
{
    dwarf_section_ensure_initalisation_and_enough_memory(sec);
    const uint32_t at = dwarf_section_get_size(sec);
    // The length is known only once the expression is written, so two bytes are held open and
    // filled in later. Keeping an offset in `at`, not a pointer, stays correct if the buffer moves
    // while it grows.
    dwarf_section_reserve(sec, 2);
    put_expression(sec, loc, address_size);
    // Counts the expression without its length field. A frame offset of -8 gives 2 here; the
    // stored length is that 2 passed through dwarf_unscale_offset, while the return value is the
    // plain 2 + 2 = 4.
    const uint32_t bytes = dwarf_section_get_size(sec) - at - 2;
    const uint64_t length = target_data_ops->dwarf_unscale_offset(bytes);
    dwarf_section_put2_at(sec, uint16_t(length), at);
    if (tracing())
        TRACEF("%s: assigned length to %lu", "dwarf_loc_put_block2_location", (unsigned long)length);
    return bytes + 2;
}

uint32_t dwarf_loc_add_list(const sdb_t *var)
{
    dwarf_section_info_t *sec = &dwarf_loc_section;
    dwarf_section_ensure_initalisation_and_enough_memory(sec);
    const uint32_t start = dwarf_section_get_size(sec);
    const uint8_t as = loc_address_size;
    // The largest address followed by 0 selects base address 0, so the pairs that follow are
    // absolute and do not depend on the compile unit's own base.
    put_address(sec, largest(as), as);
    put_address(sec, 0, as);
    // A null variable, or one without locations, still gets the opening entry and the end pair: 16
    // bytes with 4-byte addresses.
    if (var && var->sdb_var.va_locations)
        for (const sdb_loc_t *l : *var->sdb_var.va_locations) {
            put_address(sec, l->loc_lo, as);
            // loc_hi is the last address covered, but the format wants the first one past it:
            // 0x100 to 0x103 is written as 0x100, 0x104.
            put_address(sec, uint64_t(l->loc_hi) + 1, as);
            dwarf_loc_put_block2_location(sec, l, as);
        }
    put_address(sec, 0, as);
    put_address(sec, 0, as);
    return uint32_t(target_data_ops->dwarf_unscale_offset(start));
}

void dwarf_loc_print_location(const uint8_t *expr, uint16_t length, uint8_t address_size)
{
    char name[96], format[16];
    bool has;
    uint64_t value;
    dwarf_loc_read_location(expr, length, address_size, name, sizeof name, &has, format, sizeof format, &value);
    printf("(%s", name);
    if (!has)
        return;
    printf(": ");
    // The format text is only compared, so each printf keeps a literal format with a matching
    // cast. A format not matched here prints as hex.
    if (strcmp(format, "(unknown)") == 0)
        printf("(unknown)");
    else if (strcmp(format, "%lld") == 0)
        printf("%lld", (long long)value);
    else if (strcmp(format, "%llu") == 0)
        printf("%llu", (unsigned long long)value);
    else
        printf("0x%llx", (unsigned long long)value);
}

void dwarf_loc_read_location(const uint8_t *expr, uint16_t length, uint8_t address_size, char *name,
                             size_t name_size, bool *has_operand, char *format, size_t format_size,
                             uint64_t *value)
{
    *has_operand = false;
    *value = 0;
    // The outputs get defined values before the first early return, and a buffer of size 0 is left
    // untouched.
    if (name_size)
        name[0] = 0;
    if (format_size)
        format[0] = 0;
    if (length == 0 || !expr)
        return;
    const uint8_t op = expr[0];
    snprintf(name, name_size, "%s", dwarf_value_name(&dwarf_op_names, op, true));
    const uint8_t *p = expr + 1, *end = expr + length;
    const char *fmt = nullptr;
    // The other negative codes are -2 for one signed LEB128 and -3 for an unsigned register number
    // followed by a signed offset.
    int need = 0; // bytes after the opcode; -1: LEB128, not checked
    switch (op) {
    case 0x03: fmt = "0x%llx"; need = address_size; break;
    case 0x08: case 0x15: case 0x94: case 0x95: fmt = "%llu"; need = 1; break;
    case 0x09: fmt = "%lld"; need = 1; break;
    case 0x0A: fmt = "%llu"; need = 2; break;
    case 0x0B: case 0x28: case 0x2F: fmt = "%lld"; need = 2; break;
    case 0x0C: fmt = "%llu"; need = 4; break;
    case 0x0D: fmt = "%lld"; need = 4; break;
    case 0x0E: case 0x0F: fmt = "0x%llx"; need = 8; break;
    case 0x10: case 0x23: case 0x90: case 0x93: fmt = "%llu"; need = -1; break;
    case 0x11: case 0x91: fmt = "%lld"; need = -2; break;
    case 0x92: fmt = "%lld"; need = -3; break;
    default:
        // These opcodes hold the base register in themselves, so only the signed offset follows:
        // 0x77 0x78 is register 7 with offset -8.
        if (op >= 0x70 && op <= 0x8F) {
            fmt = "%lld";
            need = -2;
        }
        break;
    }
    if (!fmt)
        return;
    *has_operand = true;
    if (need > 0) {
        // The opcode counts too, so 0x03 with 4-byte addresses needs a length of at least 5. A
        // shorter expression still reports an operand, but with the format "(unknown)" and value
        // 0.
        if (length < 1 + need || !valid_size(unsigned(need))) {
            if (tracing())
                TRACEF("%s: length is %u but length of the expression should be at least %d",
                       "dwarf_loc_read_location", unsigned(length), 1 + need);
            snprintf(format, format_size, "(unknown)");
            return;
        }
        *value = dwarf_get(p, unsigned(need));
    } else if (need == -1)
        *value = uleb(&p, end);
    else if (need == -2)
        *value = uint64_t(sleb(&p, end));
    else {
        const uint64_t reg = uleb(&p, end);
        // snprintf must not read from the buffer it writes, so the name is copied before the
        // register number is appended. The bytes 0x92 0x07 0x78 add "7" to the name and give the
        // value -8.
        char base[64];
        snprintf(base, sizeof base, "%s", name);
        snprintf(name, name_size, "%s%llu", base, (unsigned long long)reg);
        *value = uint64_t(sleb(&p, end));
    }
    snprintf(format, format_size, "%s", fmt);
}

void dwarf_loc_dump(const uint8_t *start, uint32_t size, uint8_t address_size)
{
    printf("   Offset   Begin    End      Expression\n");
    if (!valid_size(address_size) || !start)
        return;
    const uint8_t *p = start, *end = start + size;
    const uint64_t top = largest(address_size);
    while (p < end) {
        // Converted in the same way as the result of dwarf_loc_add_list, so the printed offset can
        // be matched with the one a variable refers to.
        const uint64_t list = target_data_ops->dwarf_unscale_offset(uint64_t(p - start));
        bool first = true;
        for (;;) {
            // A pair cut off by the end of the section ends the whole dump, not just this list.
            if (size_t(end - p) < 2u * address_size)
                return;
            const uint64_t begin = dwarf_get(p, address_size), stop = dwarf_get(p + address_size, address_size);
            p += 2 * address_size;
            if (begin == 0 && stop == 0) {
                printf("           <End of list>\n");
                break;
            }
            if (first)
                printf("  %08lx", (unsigned long)list);
            else
                printf("          ");
            first = false;
            printf(" %08llx %08llx", (unsigned long long)begin, (unsigned long long)stop);
            // A base address entry has no length or expression; reading one here would swallow the
            // start of the next pair.
            if (begin == top)
                printf(" (base address");
            else {
                if (end - p < 2) {
                    printf(")\n");
                    return;
                }
                uint16_t len = uint16_t(dwarf_get(p, 2));
                p += 2;
                // A length reaching past the section is cut to the bytes left, so neither the
                // decoder nor the step below passes end.
                if (len > end - p)
                    len = uint16_t(end - p);
                printf(" ");
                dwarf_loc_print_location(p, len, address_size);
                p += len;
            }
            printf(")\n");
            if (p >= end)
                return;
        }
    }
}

void dwarf_ranges_init(uint8_t address_size)
{
    dwarf_section_init(&dwarf_ranges_section, 64, 20);
    ranges_address_size = address_size;
}

void dwarf_ranges_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_get_data(&dwarf_ranges_section, start, size);
}

void dwarf_ranges_reset()
{
    dwarf_section_free(&dwarf_ranges_section);
    ranges_address_size = 4;
}

uint32_t dwarf_ranges_add_list(const sdb_range_t *first)
{
    // At least one range is required here, whereas dwarf_loc_add_list accepts a null variable.
    DB_ASSERT(first != NULL);
    dwarf_section_info_t *sec = &dwarf_ranges_section;
    dwarf_section_ensure_initalisation_and_enough_memory(sec);
    const uint32_t start = dwarf_section_get_size(sec);
    const uint8_t as = ranges_address_size;
    put_address(sec, largest(as), as);
    put_address(sec, 0, as);
    for (const sdb_range_t *r = first; r; r = r->rg_next) {
        put_address(sec, r->rg_lo, as);
        // rg_hi is inclusive as well: 0x200 to 0x20F becomes 0x200, 0x210.
        put_address(sec, uint64_t(r->rg_hi) + 1, as);
    }
    put_address(sec, 0, as);
    put_address(sec, 0, as);
    return start;
}

void dwarf_ranges_dump(const uint8_t *start, uint32_t size, uint8_t address_size)
{
    printf("      Offset        Begin          End\n");
    if (!valid_size(address_size) || !start)
        return;
    const uint64_t top = largest(address_size);
    // The sum is made in 64 bits so that it cannot wrap for a very large size. An incomplete last
    // pair is left out: size 20 with 4-byte addresses prints offsets 0 and 8. An end pair does not
    // stop the loop, because the next list follows directly.
    for (uint32_t at = 0; uint64_t(at) + 2u * address_size <= size; at += 2 * address_size) {
        const uint64_t begin = dwarf_get(start + at, address_size);
        const uint64_t stop = dwarf_get(start + at + address_size, address_size);
        printf("    %8lx ", (unsigned long)at);
        printf("    %8lx ", (unsigned long)begin);
        printf("    %8lx", (unsigned long)stop);
        if (begin == top)
            printf(" (base address)");
        else if (begin == 0 && stop == 0)
            printf(" (end of list)");
        printf("\n");
    }
}
