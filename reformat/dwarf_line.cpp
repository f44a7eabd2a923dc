// The line-number program writer and its dump. Rows are encoded as they
// come; nothing is buffered per row.
#include "dwarf_line.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dwarf_read.h"
#include "dwarf_settings.h"
#include "machine.h"
#include "qvdebug.h"

// Writes line-number programs into .debug_line and prints such a section back as a listing with a
// row matrix. Writer calls must come in a fixed order, enforced by a step counter shared across
// the file: header, directories, file names, statements, end of unit. Lengths unknown at the start
// are left as gaps and patched once the bytes they cover exist. Each row is packed into the
// shortest of a few opcode patterns, and the dump undoes the same arithmetic. The section and the
// counter are global, so one unit is written at a time.
dwarf_section_info_t dwarf_line_section;

namespace {

// The LNS and LNE values overlap on purpose: an extended opcode is announced by a zero byte and a
// length, so 1 means copy in one place and end of sequence in the other.
enum : uint8_t {
    LNS_copy = 1,
    LNS_advance_pc = 2,
    LNS_advance_line = 3,
    LNS_set_file = 4,
    LNS_set_column = 5,
    LNS_negate_stmt = 6,
    LNS_set_basic_block = 7,
    LNS_const_add_pc = 8,
    LNS_fixed_advance_pc = 9,
    LNE_end_sequence = 1,
    LNE_set_address = 2,
    LNE_define_file = 3,
};

// Together with LINE_RANGE this sets the line steps a single special opcode can carry: -15 up to
// -15 + 20 - 1 = 4.
constexpr int8_t LINE_BASE = -15;
constexpr uint8_t LINE_RANGE = 20;
// One more than the highest standard opcode, 9. Byte values from 10 to 255 are therefore special
// opcodes.
constexpr uint8_t OPCODE_BASE = 10;
constexpr int MAX_SPECIAL_OPCODE = 255;
// Operand counts of opcodes 1 to 9, in that order. The table must hold OPCODE_BASE - 1 entries,
// since a reader takes exactly that many from the header.
const uint8_t standard_lengths[9] = {0, 1, 1, 1, 1, 0, 0, 0, 1};

uint8_t address_size = 4;
// Last step reached in the current unit: 1 header written, 2 and 3 directories open and closed, 4
// and 5 file names open and closed, 6 statements, 7 statements closed, 8 unit finished. 0 means no
// unit since init or reset.
int state = 0;

bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

dwarf_section_info_t *sec()
{
    return &dwarf_line_section;
}

// Accepts only the direct predecessor, so no step can be skipped or repeated. Even a unit without
// directories has to open and close that list, because the closing zero byte must be present.
void next_state(const char *fn, int next)
{
    if (state != next - 1) {
        if (tracing())
            TRACEF("%s: Invalid next state: %d, expecting %d", fn, state, next - 1);
        dwarf_internal_error();
    }
    state = next;
}

// Checks the step without moving on, which lets the add and row calls run as often as needed
// within one step.
void current_state(const char *fn, int expected)
{
    if (state != expected) {
        if (tracing())
            TRACEF("%s: Invalid current state: %d, expecting %d", fn, state, expected);
        dwarf_internal_error();
    }
}

// Converts an offset as stored in the DWARF data into a position in the section buffer. The two
// differ only on targets that scale offsets, so every stored length or offset has to pass through
// this pair.
uint64_t scale(uint64_t v)
{
    return target_data_ops->dwarf_scale_offset(v);
}

uint64_t unscale(uint64_t v)
{
    return target_data_ops->dwarf_unscale_offset(v);
}

// Packs a line step and an address step into one number, which is a valid opcode only up to 255.
// Line +1 with advance 8 gives (1 + 15) + 20 * 8 + 10 = 186. The caller must have checked the line
// step with in_special_range and must test the upper limit itself.
int special_opcode(const dwarf_line_unit_t *u, int32_t line_delta, uint32_t advance)
{
    const int64_t op = int64_t(line_delta - u->line_base) + int64_t(u->line_range) * advance + u->opcode_base;
    if (tracing())
        TRACEF("%s: For line_delta = %ld and address_delta = 0x%lx (%ld), the special opcode is %ld",
               "dwarf_line_calculate_special_opcode", long(line_delta), (unsigned long)advance, long(advance),
               long(op));
    // Clamped because a plain cast could wrap into the valid range. Line step 0 with advance
    // 214748365 gives 4294967325, whose low 32 bits are 29 and would pass as a real opcode.
    return op > 0x7FFFFFFF ? 0x7FFFFFFF : int(op);
}

bool in_special_range(const dwarf_line_unit_t *u, int32_t line_delta)
{
    return line_delta >= u->line_base && line_delta < int32_t(u->line_base) + u->line_range;
}

// Fills a 4-byte gap with the number of bytes from behind it to the current end. On a target
// without scaling, a field at 6 with 60 bytes used gets 60 - 6 - 4 = 50. It must run before
// anything is written that the length should not cover.
void patch_length(uint32_t field)
{
    const uint32_t used = dwarf_section_get_size(sec());
    const uint64_t length = unscale(used - field - scale(4));
    dwarf_section_put_value_at(sec(), length, 4, field);
}

} // namespace

void dwarf_line_init(uint8_t size)
{
    dwarf_section_init(sec(), 2048, 128);
    address_size = size;
    state = 0;
}

void dwarf_line_reset()
{
    dwarf_section_free(sec());
    address_size = 4;
    state = 0;
}

// Taken before a unit is started, this is the offset at which that unit will begin, in the
// unscaled form that other sections store.
uint32_t dwarf_line_get_offset()
{
    return uint32_t(unscale(dwarf_section_get_size(sec())));
}

// Writes the fixed part of the header and returns the unit, which the caller passes on to the
// later calls and which dwarf_line_finish_compile_unit_information frees.
dwarf_line_unit_t *dwarf_line_start_compile_unit_information(uint16_t version, uint8_t minimum_instruction_length)
{
    dwarf_section_ensure_initalisation_and_enough_memory(sec());
    auto *u = static_cast<dwarf_line_unit_t *>(dwarf_section_alloc_memory(sizeof(dwarf_line_unit_t)));
    // Position of the unit_length gap reserved below. It is kept for patching and also becomes the
    // offset of the unit returned at the end.
    u->lu_offset = dwarf_section_get_size(sec());
    // Address steps are divided by this value, so zero is replaced by 1.
    u->minimum_instruction_length = minimum_instruction_length ? minimum_instruction_length : 1;
    u->line_base = LINE_BASE;
    u->line_range = LINE_RANGE;
    u->opcode_base = OPCODE_BASE;
    dwarf_section_reserve(sec(), 4);
    dwarf_section_put2(sec(), version);
    u->lu_header_length_offset = dwarf_section_get_size(sec());
    dwarf_section_reserve(sec(), 4);
    dwarf_section_put1(sec(), u->minimum_instruction_length);
    dwarf_section_put1(sec(), 1); // default_is_stmt
    // Stored as its two's complement byte, so -15 becomes 0xF1; the dump casts it back to int8_t.
    dwarf_section_put1(sec(), uint8_t(u->line_base));
    dwarf_section_put1(sec(), u->line_range);
    dwarf_section_put1(sec(), u->opcode_base);
    for (uint8_t n : standard_lengths)
        dwarf_section_put_uleb128(sec(), n);
    // Set directly rather than through next_state, because a unit may follow reset (0) as well as
    // a finished unit (8).
    state = 1;
    return u;
}

void dwarf_line_start_include_directories_record()
{
    next_state("dwarf_line_start_include_directories_record", 2);
}

// Directories are numbered from 1 in the order of these calls, and file names refer to them by
// that number. An empty string must not be passed, as an empty entry is what ends the list.
void dwarf_line_add_include_directory(const char *dir)
{
    current_state("dwarf_line_add_include_directory", 2);
    dwarf_section_put_string(sec(), dir);
}

void dwarf_line_finish_include_directories_record()
{
    next_state("dwarf_line_finish_include_directories_record", 3);
    dwarf_section_put1(sec(), 0);
}

void dwarf_line_start_file_names_record()
{
    next_state("dwarf_line_start_file_names_record", 4);
}

// dir is 0 for the compilation directory or the number of an added directory. Files too are
// numbered from 1 in call order, and dwarf_line_set_file uses that number.
void dwarf_line_add_file_name(const char *name, uint64_t dir, uint64_t time, uint64_t length)
{
    current_state("dwarf_line_add_file_name", 4);
    dwarf_section_put_string(sec(), name);
    dwarf_section_put_uleb128(sec(), dir);
    dwarf_section_put_uleb128(sec(), time);
    dwarf_section_put_uleb128(sec(), length);
}

void dwarf_line_finish_file_names_record()
{
    next_state("dwarf_line_finish_file_names_record", 5);
    dwarf_section_put1(sec(), 0);
}

void dwarf_line_start_statement_program(dwarf_line_unit_t *unit)
{
    next_state("dwarf_line_start_statement_program", 6);
    // The header length runs from behind its own field to the first statement opcode, so it is
    // patched here, after the file table is closed and before an opcode is written.
    patch_length(unit->lu_header_length_offset);
}

// Holds for the rows that follow. dwarf_line_start_sequence already emits a row, so a sequence
// that begins in a file other than 1 needs this call before it.
void dwarf_line_set_file(uint32_t file)
{
    current_state("dwarf_line_set_file", 6);
    if (tracing())
        TRACEF("%s: DW_LNS_set_file %lu", "dwarf_line_set_file", (unsigned long)file);
    dwarf_section_put1(sec(), LNS_set_file);
    dwarf_section_put_uleb128(sec(), file);
}

void dwarf_line_start_sequence(dwarf_line_unit_t *unit, int32_t line_delta, uint32_t address)
{
    current_state("dwarf_line_start_sequence", 6);
    if (tracing())
        TRACEF("%s: DW_LNE_set_address 0x%lx", "dwarf_line_start_sequence", (unsigned long)address);
    dwarf_section_put1(sec(), 0);
    // The length covers the sub-opcode byte and the address, so 4-byte addresses give 5.
    dwarf_section_put_uleb128(sec(), uint64_t(address_size) + 1);
    dwarf_section_put1(sec(), LNE_set_address);
    dwarf_section_put_value(sec(), address, address_size);
    if (line_delta != 0 && in_special_range(unit, line_delta)) {
        // With no address step the opcode is line_delta + 25, for example 29 for a step of 4.
        dwarf_section_put1(sec(), uint8_t(special_opcode(unit, line_delta, 0)));
        return;
    }
    if (line_delta != 0) {
        dwarf_section_put1(sec(), LNS_advance_line);
        dwarf_section_put_sleb128(sec(), line_delta);
    }
    dwarf_section_put1(sec(), LNS_copy);
}

// Emits exactly one row, trying the shortest encoding first: copy, one special opcode,
// const_add_pc plus a special opcode, then advance_pc with an explicit operand. Both deltas are
// relative to the previous row.
void dwarf_line_advance_line_and_pc(dwarf_line_unit_t *unit, int32_t line_delta, uint32_t address_delta)
{
    current_state("dwarf_line_advance_line_and_pc", 6);
    // The program counts addresses in minimum instructions, so address_delta should be a multiple
    // of that length; a remainder is dropped by the division.
    const uint32_t advance = address_delta / unit->minimum_instruction_length;
    if (line_delta != 0 && !in_special_range(unit, line_delta)) {
        dwarf_section_put1(sec(), LNS_advance_line);
        dwarf_section_put_sleb128(sec(), line_delta);
        // The line register has already moved, so the rest of the method only has the address step
        // left to encode and must not add the line step again.
        line_delta = 0;
    }
    if (line_delta == 0 && address_delta < unit->minimum_instruction_length) {
        dwarf_section_put1(sec(), LNS_copy);
        return;
    }
    const int s = special_opcode(unit, line_delta, advance);
    if (s <= MAX_SPECIAL_OPCODE) {
        dwarf_section_put1(sec(), uint8_t(s));
        return;
    }
    // The address step that const_add_pc stands for, equal to that of special opcode 255: (255 -
    // 10) / 20 = 12. A reader derives it from the same header fields.
    const uint32_t m = (255u - unit->opcode_base) / unit->line_range;
    // Below 2 * m the rest after const_add_pc fits a special opcode. Line +1 with advance 14 would
    // need opcode 306; const_add_pc takes 12, and the remaining 2 give 16 + 40 + 10 = 66, two
    // bytes in all.
    if (advance >= m && advance < 2 * m) {
        const int s2 = special_opcode(unit, line_delta, advance - m);
        if (s2 <= MAX_SPECIAL_OPCODE) {
            dwarf_section_put1(sec(), LNS_const_add_pc);
            dwarf_section_put1(sec(), uint8_t(s2));
            return;
        }
    }
    dwarf_section_put1(sec(), LNS_advance_pc);
    dwarf_section_put_uleb128(sec(), advance);
    if (line_delta == 0) {
        dwarf_section_put1(sec(), LNS_copy);
        return;
    }
    // advance_pc has moved the address without making a row. This opcode adds the line step with
    // advance 0 and emits the row, and since the step is in range the result lies between 10 and
    // 29.
    const int s3 = special_opcode(unit, line_delta, 0);
    DB_ASSERT(s3 >= 0);
    DB_ASSERT(s3 <= MAX_SPECIAL_OPCODE);
    dwarf_section_put1(sec(), uint8_t(s3));
}

void dwarf_line_end_sequence(dwarf_line_unit_t *)
{
    current_state("dwarf_line_end_sequence", 6);
    // The end row must lie past the last instruction, so the address moves on by one minimum
    // instruction from the last row before the sequence is closed. The counter stays at 6, and
    // another sequence may follow.
    dwarf_section_put1(sec(), LNS_advance_pc);
    dwarf_section_put_uleb128(sec(), 1);
    dwarf_section_put1(sec(), 0);
    dwarf_section_put_uleb128(sec(), 1);
    dwarf_section_put1(sec(), LNE_end_sequence);
}

void dwarf_line_finish_statement_program()
{
    next_state("dwarf_line_finish_statement_program", 7);
}

// Closes the unit and returns its offset for use by other sections. The unit is freed here, so the
// caller must drop its pointer; the offset is read out before that.
uint32_t dwarf_line_finish_compile_unit_information(dwarf_line_unit_t *unit)
{
    next_state("dwarf_line_finish_compile_unit_information", 8);
    patch_length(unit->lu_offset);
    const uint32_t offset = uint32_t(unscale(unit->lu_offset));
    free(unit);
    return offset;
}

void dwarf_line_finalize(uint8_t **start, uint32_t *size)
{
    dwarf_section_get_data(sec(), start, size);
}

// The dump. Every read is bounded by the section end.
namespace {

using line_reader_t = dwarf_read_t;

struct line_regs_t {
    uint64_t address;
    uint64_t file;
    int64_t line;
    int64_t column;
    bool is_stmt, basic_block, end_sequence;
};

// stmt is the number printed beside the opcode in the listing, so a matrix row can be traced to
// what produced it. Opcodes that make no row leave gaps in these numbers.
struct line_row_t {
    unsigned long stmt;
    line_regs_t regs;
};

// Carries a header failure from dump_units up to dwarf_line_dump, which clears it at the start of
// each run.
bool prolog_failed;

// Only reports and sets the flag; it does not stop the dump, so each caller returns right after
// it.
void prolog_error()
{
    prolog_failed = true;
    fprintf(stderr, "  Error occurred while reading prolog of .debug_line section, could not proceed.\n");
}

// Shows the stored value, and on targets with scaled offsets also the scaled one that matches
// positions in the buffer.
void length_line(const char *label, uint64_t v)
{
    if (scale(1) != 1)
        printf("  %s%lu (actual %lu)\n", label, (unsigned long)v, (unsigned long)scale(v));
    else
        printf("  %s%lu\n", label, (unsigned long)v);
}

const char *tf(bool b)
{
    return b ? "true" : "false";
}

void print_matrix(const std::vector<line_row_t> &rows)
{
    printf("\nGenerated line number matrix:\n\n");
    printf("stmt    address           file        line        column      is_stmt      basic_block\n");
    for (const line_row_t &r : rows) {
        printf("%5.5lu:", r.stmt);
        printf("  %016llX", (unsigned long long)r.regs.address);
        printf("  %-10lu", (unsigned long)r.regs.file);
        printf("  %-10lld", (long long)r.regs.line);
        printf("  %-10ld", (long)r.regs.column);
        printf("  %-5s", tf(r.regs.is_stmt));
        printf("        %-5s", tf(r.regs.basic_block));
        if (r.regs.end_sequence)
            printf("      (end of sequence)");
        printf("\n");
    }
}

const char *lns_name(uint32_t op)
{
    return dwarf_value_name(&dwarf_lns_names, op, true);
}

} // namespace

namespace {

void dump_units(const uint8_t *start, uint32_t size)
{
    if (!start || size == 0)
        return;
    std::vector<line_row_t> rows;
    line_reader_t r{start, start + size};
    // Counts across the whole section and is not reset per unit, so each number in the listing is
    // unique.
    unsigned long stmt = 0;
    while (r.p < r.end) {
        const uint64_t at = uint64_t(r.p - start);
        if (scale(1) != 1)
            printf("\n  Statement program at offset 0x%lx (actual 0x%lx)\n", (unsigned long)unscale(at),
                   (unsigned long)at);
        else
            printf("\n  Statement program at offset 0x%lx\n", (unsigned long)at);
        // The fixed fields take 4 + 2 + 4 + 5 = 15 bytes. At least one more is demanded, so the
        // reads below stay inside the section.
        if (uint64_t(r.end - r.p) <= scale(15)) {
            prolog_error();
            return;
        }
        const uint64_t unit_length = r.get(4);
        length_line("Length:                      ", unit_length);
        printf("  DWARF Version:               %u\n", unsigned(r.get(2)));
        const uint64_t header_length = r.get(4);
        length_line("Prologue Length:             ", header_length);
        const uint64_t room = uint64_t(r.end - r.p);
        // A program start exactly at the section end is refused as well, since at least one opcode
        // has to follow the header.
        if (scale(header_length) >= room) {
            fprintf(stderr, "Prolog is too big (goes beyond the section limit).\n");
            prolog_error();
            return;
        }
        // Where the header claims the opcodes begin. It is only compared after both tables are
        // read, as a check that they were parsed to the right place.
        const uint8_t *program = r.p + scale(header_length);
        const uint8_t min_len = uint8_t(r.get(1));
        const bool default_is_stmt = r.get(1) != 0;
        const int8_t line_base = int8_t(r.get(1));
        const uint8_t line_range = uint8_t(r.get(1));
        const uint8_t opcode_base = uint8_t(r.get(1));
        printf("  Minimum Instruction Length:  %u\n", unsigned(min_len));
        printf("  Initial value of 'is_stmt':  %u\n", unsigned(default_is_stmt));
        printf("  Line Base:                   %d\n", int(line_base));
        printf("  Line Range:                  %u\n", unsigned(line_range));
        printf("  Opcode Base:                 %u\n", unsigned(opcode_base));
        // There are opcode_base - 1 operand counts of at least one byte each, and the directory
        // table needs one more byte.
        if (opcode_base == 0 || !r.has(opcode_base)) {
            prolog_error();
            return;
        }
        printf("\n Opcodes:\n");
        // Indexed by the opcode itself, so slot 0 stays unused and any opcode below opcode_base is
        // a valid index.
        std::vector<uint64_t> lengths(opcode_base, 0);
        bool odd = false;
        for (unsigned op = 1; op < opcode_base; op++) {
            lengths[op] = r.uleb();
            printf("  Opcode %u has %u args", op, unsigned(lengths[op]));
            // Has one entry more than the writer's table: opcode 10, which DWARF 3 added without
            // operands. Other producers may declare it.
            static const uint8_t standard[10] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0};
            if (op <= 10 && lengths[op] != standard[op - 1]) {
                printf(" (not standard)");
                odd = true;
            }
            printf("\n");
        }
        if (!r.ok) {
            prolog_error();
            return;
        }
        // The switch below reads the operands of known opcodes in their standard layout, so a
        // different count would put the reader out of step. The check waits until the whole list
        // has been printed.
        if (odd) {
            fprintf(stderr, "Non standard opcode length was defined, could not proceed\n");
            prolog_error();
            return;
        }
        std::string text;
        if (!r.has(1)) {
            prolog_error();
            return;
        }
        if (*r.p == 0) {
            printf("\n The Directory Table is empty.\n");
            r.p++;
        } else {
            printf("\n The Directory Table:\n");
            for (long n = 1; r.has(1) && *r.p; n++) {
                if (!r.string(&text, 512))
                    break;
                printf("%5ld.  \"%s\"\n", n, text.c_str());
            }
            if (!r.has(1)) {
                prolog_error();
                return;
            }
            r.p++;
        }
        if (!r.has(1)) {
            prolog_error();
            return;
        }
        if (*r.p == 0) {
            // Valid DWARF: a program may name no file at all.
            printf("\n The File Name Table is emptry.\n");
            r.p++;
        } else {
            printf("\n The File Name Table:\n");
            for (long n = 1; r.has(1) && *r.p; n++) {
                if (!r.string(&text, 512))
                    break;
                // Declarators in one declaration are evaluated from left to right, so the three
                // values are read in their stored order. As arguments of a single call their order
                // would not be fixed.
                const uint64_t dir = r.uleb(), time = r.uleb(), length = r.uleb();
                if (!r.ok)
                    break;
                printf("%5ld.  \"%s\"\n", n, text.c_str());
                if (dir)
                    printf("\t\tdir: %llu\n", (unsigned long long)dir);
                if (time) {
                    const time_t t = time_t(time);
                    const char *s = ctime(&t);
                    // ctime ends its text with a newline, so the format has none and the fallback
                    // brings its own. It can return null for a time it cannot represent.
                    printf("\t\ttime: %s", s ? s : "?\n");
                }
                if (length)
                    printf("\t\tsize: %llu\n", (unsigned long long)length);
            }
            if (!r.has(1)) {
                prolog_error();
                return;
            }
            r.p++;
        }
        if (r.p != program) {
            fprintf(stderr, "Prolog length information is not correct.\n");
            prolog_error();
            return;
        }

        line_regs_t regs = {0, 1, 1, 0, default_is_stmt, false, false};
        bool ended = false;
        // Stores a copy of the registers under the current statement number. basic_block describes
        // a single row, so it is cleared afterwards.
        auto append_row = [&]() {
            rows.push_back({stmt, regs});
            regs.basic_block = false;
        };
        while (r.p < r.end && !ended) {
            stmt++;
            const uint8_t op = *r.p++;
            printf("%05d: ", int(stmt));
            if (op >= opcode_base) {
                const uint8_t adjusted = uint8_t(op - opcode_base);
                // Reverses special_opcode: 186 - 10 = 176, 176 / 20 = 8 address steps, and -15 +
                // 176 % 20 = 1 line. A line_range of 0 from the input would divide by zero, so it
                // yields no address step.
                const uint64_t addr_adv = line_range ? uint64_t(adjusted / line_range) * min_len : 0;
                const int64_t line_adv = line_range ? line_base + adjusted % line_range : line_base;
                regs.address += addr_adv;
                regs.line += line_adv;
                printf("%-24s: <0x%llx, %lld> (Special opcode %u: advance Address by 0x%llx to 0x%llx and Line by "
                       "%lld to %lld)\n",
                       "SPECIAL", (unsigned long long)addr_adv, (long long)line_adv, unsigned(op),
                       (unsigned long long)addr_adv, (unsigned long long)regs.address, (long long)line_adv,
                       (long long)regs.line);
                append_row();
                continue;
            }
            if (op == 0) {
                const uint64_t length = r.uleb();
                if (!r.ok || length == 0 || !r.has(length)) {
                    printf("%-24s\n", dwarf_value_name(&dwarf_lne_names, 0, true));
                    r.p = r.end;
                    break;
                }
                // Fixed before the operands are read, so the reader resumes at the right byte
                // however much of the opcode is understood.
                const uint8_t *next = r.p + length;
                const uint8_t sub = *r.p++;
                printf("%-24s", dwarf_value_name(&dwarf_lne_names, sub, true));
                if (sub == LNE_end_sequence) {
                    regs.end_sequence = true;
                    append_row();
                    ended = true;
                } else if (sub == LNE_set_address) {
                    // The length includes the sub-opcode, so the address takes one byte less.
                    // Sizes other than 1, 2, 4 and 8 are not decoded and leave the address at 0.
                    const unsigned n = unsigned(length - 1);
                    uint64_t a = 0;
                    if (n == 1 || n == 2 || n == 4 || n == 8)
                        a = dwarf_get(r.p, n);
                    regs.address = a;
                    printf(": 0x%llX (Extended opcode %d: set Address to 0x%llx)", (unsigned long long)a, 2,
                           (unsigned long long)a);
                } else if (sub == LNE_define_file) {
                    // A reader of its own that ends with this opcode, so a name or number that
                    // runs on cannot take bytes from the next one.
                    line_reader_t d{r.p, next};
                    d.string(&text, 512);
                    const uint64_t dir = d.uleb(), time = d.uleb(), len = d.uleb();
                    printf(": %s ; dir=%llu ; time=%llu ; size=%llu", text.c_str(), (unsigned long long)dir,
                           (unsigned long long)time, (unsigned long long)len);
                }
                // Unknown extended opcodes are skipped by their length.
                printf("\n");
                r.p = next;
                continue;
            }
            printf("%-24s", lns_name(op));
            switch (op) {
            case LNS_copy:
                append_row();
                break;
            case LNS_advance_pc: {
                // The operand counts minimum instructions; the multiplication turns it into an
                // address step, the counterpart of the division in dwarf_line_advance_line_and_pc.
                const uint64_t n = r.uleb() * min_len;
                regs.address += n;
                printf(": 0x%llX (Advance Address by 0x%llx to 0x%llx)", (unsigned long long)n,
                       (unsigned long long)n, (unsigned long long)regs.address);
                break;
            }
            case LNS_advance_line: {
                const int64_t n = r.sleb();
                regs.line += n;
                printf(": %lld (Advance Line by %lld to %lld)", (long long)n, (long long)n, (long long)regs.line);
                break;
            }
            case LNS_set_file: {
                const uint64_t n = r.uleb();
                regs.file = n;
                printf(": %llu (Set file to be %lu)", (unsigned long long)n, (unsigned long)n);
                break;
            }
            case LNS_set_column: {
                const uint64_t n = r.uleb();
                regs.column = int64_t(n);
                printf(": %lld (Set column to be %ld)", (long long)n, (long)n);
                break;
            }
            case LNS_negate_stmt:
                regs.is_stmt = !regs.is_stmt;
                printf(": (Set is_stmt to be %u)", unsigned(regs.is_stmt));
                break;
            case LNS_set_basic_block:
                regs.basic_block = true;
                break;
            case LNS_const_add_pc: {
                // Must agree with m in the writer: (255 - 10) / 20 = 12 instructions, here
                // multiplied by their length.
                const uint64_t n = line_range ? uint64_t((255 - opcode_base) / line_range) * min_len : 0;
                regs.address += n;
                printf(": (Advance Address by 0x%lx to 0x%llx)", (unsigned long)n, (unsigned long long)regs.address);
                break;
            }
            case LNS_fixed_advance_pc: {
                // The one standard opcode with a plain 2-byte operand. It is not a LEB128 number,
                // and it is not multiplied by the minimum instruction length.
                const uint64_t n = r.get(2);
                regs.address += n;
                printf(": (Advance Address by 0x%x to 0x%llx)", unsigned(n), (unsigned long long)regs.address);
                break;
            }
            default:
                // Opcodes of later versions: skipped by the header's operand counts.
                for (uint64_t i = 0; i < lengths[op] && r.ok; i++)
                    r.uleb();
                break;
            }
            printf("\n");
        }
        if (r.p > r.end || !r.ok)
            fprintf(stderr, "\n WARNING: Length field was incorrect\n");
        if (ended)
            print_matrix(rows);
        // The vector is shared by all units, so it is emptied before the next one adds rows.
        rows.clear();
    }
}

} // namespace

// Returns false only when a header could not be read. A null or empty section prints nothing and
// counts as success, and trouble inside the opcodes is at most printed.
bool dwarf_line_dump(const uint8_t *start, uint32_t size)
{
    prolog_failed = false;
    dump_units(start, size);
    return !prolog_failed;
}
