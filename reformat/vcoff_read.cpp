// vcoff identification, the reader into the debug model and the dump.
// Every declared size is checked against the file's length before anything
// is allocated for it, so a damaged file cannot make us allocate at will.
#include "vcoff.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alert.h"
#include "encdec.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

// Recognises vcoff files, loads them into the debug model and prints them. vcoff_read and
// vcoff_dump follow the same path: file header, optional header, string table, section headers,
// symbols, line numbers. The string table comes before sections and symbols because entry_name may
// have to look up a name in it. Both read through read_at, which checks each request against the
// length in input_t, and decode with vcoff_get2 and vcoff_get4. The reader creates segments first
// and keeps their numbers, which the data, symbols and lines then use.
struct basic_t {
    const char *name;
    uint32_t size;
};

// Indexed by the VCOFF_T_ values, so the order must follow them: entry 4 is int with 2 bytes. A
// size of 0 means that the table knows none, and symbol_size has a case for that.
const basic_t BASIC[VCOFF_T_MAX + 1] = {
    {"null", 0},  {"void", 0},   {"char", 1},   {"short", 2},  {"int", 2},    {"long", 4},   {"float", 3},
    {"double", 4}, {"struct", 0}, {"union", 0}, {"enum", 0},   {"moe", 0},    {"uchar", 1},  {"ushort", 2},
    {"uint", 2},  {"ulong", 4},  {"lngdbl", 8}, {"slong", 3},  {"uslong", 3}, {"llong", 8},  {"ullong", 8},
};

struct class_text_t {
    int sclass;
    const char *text;
};

// Searched by value, so gaps do no harm. The class is a signed byte: 0xFF in the file is -1 here.
const class_text_t CLASSES[] = {
    {-1, "physical end of function"},
    {0, "null class"},
    {1, "automatic variable"},
    {2, "external symbol"},
    {3, "static"},
    {4, "register variable"},
    {5, "external definition"},
    {6, "label"},
    {7, "undefined label"},
    {8, "member of structure"},
    {9, "function argument"},
    {10, "structure tag"},
    {11, "member of union"},
    {12, "union tag"},
    {13, "type definition"},
    {14, "undefined static"},
    {15, "enumeration tag"},
    {16, "member of enumeration"},
    {17, "register parameter"},
    {18, "bit field"},
    {19, "auto argument"},
    {20, "dummy entry (end of block)"},
    {100, ".bb or .eb"},
    {101, ".bf or .ef"},
    {102, "end of structure"},
    {103, "file name"},
    {104, "line # reformatted as symbol table entry"},
    {105, "duplicate tag"},
    {106, "ext symbol in dmert public lib"},
    {107, "end of file"},
    {108, "absolute listing toggle"},
    {109, "section"},
    {127, "weak symbol (GNU)"},
};

// Indexed by bit number, so 0x100 is entry 8. A null entry makes the dump pass over the bit.
const char *const FILE_FLAGS[13] = {
    "Stripped", "Executable", "No lines", "No locals", nullptr, nullptr, nullptr, "16 bit little endian",
    "32 bit little endian", "32 bit big endian", nullptr, nullptr, "New style syms",
};

// Indexed by bit number too: VCOFF_STYP_TEXT is 0x20, bit 5. dump_section prints the entries
// without a null test, so each needs a text.
const char *const SECTION_FLAGS[17] = {
    "dummy", "noload", "group", "padding", "group end", "text", "data", "bss", "romdata",
    "0x200", "0x400", "0x800", "absolute", "shared", "overlaid", "access bank", "activation record",
};

// opthdr is the length in bytes of the optional header, and so also fixes where the section
// headers start.
struct header_t {
    uint16_t magic, nscns;
    uint32_t timdat, symptr, nsyms;
    uint16_t opthdr, flags;
};

// The two widths are in bits; unit_of turns them into bytes.
struct opthdr_t {
    uint16_t magic;
    uint32_t vstamp, proc_type, rom_width, ram_width;
};

// scnptr and lnnoptr are file offsets. relptr and nreloc are only printed by the dump; no
// relocations are read.
struct section_t {
    std::string name;
    uint32_t paddr, vaddr, size, scnptr, relptr, lnnoptr;
    uint16_t nreloc, nlnno;
    uint32_t flags;
};

// One input: its length, known once, bounds every read.
struct input_t {
    FILE *in;
    uint64_t length;
    std::vector<char> strings; // the whole string table, NUL appended
};

// Leaves the position at the end of the file, which does no harm because read_at seeks before it
// reads. A failure gives 0, and the header read then fails with 1037.
uint64_t file_length(FILE *in)
{
    if (fseek(in, 0, SEEK_END) != 0)
        return 0;
    long n = ftell(in);
    return n < 0 ? 0 : uint64_t(n);
}

// n bytes at offset; false after 1037 with what when the file holds fewer.
bool read_at(input_t &f, uint64_t offset, void *out, uint64_t n, const char *what)
{
    // The first test keeps the subtraction from wrapping, and offset + n is never formed. With n 0
    // fread is skipped, since out may then be the null pointer of an empty vector.
    if (offset > f.length || n > f.length - offset || fseek(f.in, long(offset), SEEK_SET) != 0 ||
        (n && fread(out, 1, size_t(n), f.in) != n)) {
        alert(1037, what);
        return false;
    }
    return true;
}

// Kept apart from read_header because vcoff_identify takes its bytes straight from the stream.
void decode_header(const uint8_t *b, header_t &h)
{
    h.magic = vcoff_get2(b);
    h.nscns = vcoff_get2(b + 2);
    h.timdat = vcoff_get4(b + 4);
    h.symptr = vcoff_get4(b + 8);
    h.nsyms = vcoff_get4(b + 12);
    h.opthdr = vcoff_get2(b + 16);
    h.flags = vcoff_get2(b + 18);
}

bool read_header(input_t &f, header_t &h)
{
    uint8_t b[VCOFF_FILHSZ];
    if (!read_at(f, 0, b, sizeof b, "COFF header"))
        return false;
    decode_header(b, h);
    return true;
}

// Expects an optional header of exactly VCOFF_OPTHSZ bytes, which both callers test first. After
// the 2-byte magic the 4-byte fields lie at offsets such as 2 and 6, so they are picked out of a
// byte buffer.
bool read_opthdr(input_t &f, opthdr_t &o, const char *what)
{
    uint8_t b[VCOFF_OPTHSZ];
    if (!read_at(f, VCOFF_FILHSZ, b, sizeof b, what))
        return false;
    o.magic = vcoff_get2(b);
    o.vstamp = vcoff_get4(b + 2);
    o.proc_type = vcoff_get4(b + 6);
    o.rom_width = vcoff_get4(b + 10);
    o.ram_width = vcoff_get4(b + 14);
    return true;
}

// The string at a table offset; "" for an offset outside the table.
const char *string_at(const input_t &f, uint32_t offset)
{
    // Offsets count from the start of the table, whose first four bytes are its size, so 0 to 3
    // cannot name a string.
    if (offset < 4 || offset >= f.strings.size())
        return "";
    return f.strings.data() + offset;
}

// s_name and n_name: eight bytes, or a string-table offset after four zeros.
std::string entry_name(const input_t &f, const uint8_t *p)
{
    if (vcoff_get4(p) == 0)
        return string_at(f, vcoff_get4(p + 4));
    // A name of eight characters fills the field without a NUL, so the scan has to stop at 8.
    return std::string(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), 8));
}

bool read_strings(input_t &f, const header_t &h)
{
    // The table follows the last symbol directly. The 64-bit product cannot wrap, however large
    // the count.
    const uint64_t at = uint64_t(h.symptr) + uint64_t(VCOFF_SYMESZ) * h.nsyms;
    uint8_t b[4];
    if (!read_at(f, at, b, 4, "COFF string table size"))
        return false;
    const uint32_t length = vcoff_get4(b);
    // The length includes its own four bytes, so 4 is an empty table and anything smaller is
    // impossible.
    if (length < 4) {
        alert(1038);
        return false;
    }
    if (length > f.length - at) {
        alert(1037, "COFF string table");
        return false;
    }
    // The extra NUL ends a last string that lacks one, so string_at and the strlen loop of the
    // dump stay inside the vector.
    f.strings.assign(length + 1, '\0');
    // Reads from the size field again, so that offsets from the file index the vector directly.
    return read_at(f, at, f.strings.data(), length, "COFF string table");
}

// Needs the strings already loaded for long names. The result is indexed from 0, while symbols
// number the same sections from 1.
bool read_sections(input_t &f, const header_t &h, std::vector<section_t> &out)
{
    // Uses the declared length, so an optional header of another size is stepped over correctly.
    const uint64_t at = VCOFF_FILHSZ + uint64_t(h.opthdr);
    const uint64_t n = uint64_t(h.nscns) * VCOFF_SCNHSZ;
    if (at > f.length || n > f.length - at) {
        alert(1037, "COFF section header");
        return false;
    }
    std::vector<uint8_t> b(n);
    if (!read_at(f, at, b.data(), n, "COFF section header"))
        return false;
    out.resize(h.nscns);
    for (uint32_t i = 0; i < h.nscns; i++) {
        const uint8_t *p = b.data() + i * VCOFF_SCNHSZ;
        section_t &s = out[i];
        s.name = entry_name(f, p);
        s.paddr = vcoff_get4(p + 8);
        s.vaddr = vcoff_get4(p + 12);
        s.size = vcoff_get4(p + 16);
        s.scnptr = vcoff_get4(p + 20);
        s.relptr = vcoff_get4(p + 24);
        s.lnnoptr = vcoff_get4(p + 28);
        s.nreloc = vcoff_get2(p + 32);
        s.nlnno = vcoff_get2(p + 34);
        s.flags = vcoff_get4(p + 36);
    }
    return true;
}

// The symbol table; its place was checked with the string table after it.
bool read_symbols(input_t &f, const header_t &h, std::vector<uint8_t> &out)
{
    const uint64_t n = uint64_t(h.nsyms) * VCOFF_SYMESZ;
    if (h.symptr > f.length || n > f.length - h.symptr) {
        alert(1037, "COFF symbol table");
        return false;
    }
    out.resize(n);
    return read_at(f, h.symptr, out.data(), n, "COFF symbol table");
}

// The caller reuses out from section to section. The 16-bit count keeps it just under 1 MB, 65535
// * 16 bytes at most.
bool read_lines(input_t &f, const section_t &s, std::vector<uint8_t> &out)
{
    const uint64_t n = uint64_t(s.nlnno) * VCOFF_LINESZ;
    if (s.lnnoptr > f.length || n > f.length - s.lnnoptr) {
        alert(1037, "COFF line number");
        return false;
    }
    out.assign(n, 0);
    return read_at(f, s.lnnoptr, out.data(), n, "COFF line number");
}

// Rounds bits up to whole bytes: 8 gives 1, 12 and 16 give 2, 24 gives 3. An unknown width of 0
// gives 1, which leaves addresses unscaled.
uint32_t unit_of(uint32_t width)
{
    return width ? (width + 7) / 8 : 1;
}

// These types have size 0 in BASIC; the dump takes their size and tag from the auxiliary entry.
bool is_tagged(uint32_t basic)
{
    return basic == VCOFF_T_STRUCT || basic == VCOFF_T_UNION || basic == VCOFF_T_ENUM;
}

} // namespace

uint16_t vcoff_get2(const uint8_t *p)
{
    // The bytes 40 12 give 0x1240, which is VCOFF_MAGIC.
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t vcoff_get4(const uint8_t *p)
{
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
    // would run into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void vcoff_put2(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The inverse of vcoff_get4: 0x12345678 is stored as 78 56 34 12.
void vcoff_put4(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t vcoff_basic_size(uint32_t basic)
{
    // The type field has five bits and reaches 31, while the table ends at 20.
    return basic <= VCOFF_T_MAX ? BASIC[basic].size : 0;
}

// Gives null beyond the table, so a caller has to test before printing.
const char *vcoff_basic_name(uint32_t basic)
{
    return basic <= VCOFF_T_MAX ? BASIC[basic].name : nullptr;
}

const char *vcoff_class_text(int sclass)
{
    for (const class_text_t &c : CLASSES)
        if (c.sclass == sclass)
            return c.text;
    return nullptr;
}

// Reads from the current position and raises no message, because a refusal is normal for a file of
// another format. Besides the magic it demands at most 1000 sections, and a symbol offset and
// count below 2^31.
bool vcoff_identify(FILE *in)
{
    uint8_t b[VCOFF_FILHSZ];
    if (fread(b, 1, sizeof b, in) != sizeof b)
        return false;
    header_t h;
    decode_header(b, h);
    if (h.magic != VCOFF_MAGIC || h.nscns > VCOFF_MAX_SECTIONS || int32_t(h.symptr) < 0 || int32_t(h.nsyms) < 0)
        return false;
    // Only a file that is ours sets the order: every input is probed here, and -b must survive that.
    encdec_set_order(ENCDEC_LITTLE);
    return true;
}

// The order matters: widths before addresses, strings before names, segments before data and
// symbols, file entries before line numbers. A failure returns at once, and what was already added
// to the model stays there.
bool vcoff_read(FILE *in, const char *)
{
    input_t f{in, file_length(in), {}};
    header_t h;
    if (!read_header(f, h))
        return false;
    // Zeroed, so without an 18-byte optional header both widths are 0 and both units become 1.
    opthdr_t o{};
    if (h.opthdr == VCOFF_OPTHSZ) {
        if (!read_opthdr(f, o, "Veltrona optional header"))
            return false;
    } else {
        alert(1043);
    }
    if (o.rom_width == 0 || o.ram_width == 0)
        alert(639, o.rom_width);
    const uint32_t code_unit = unit_of(o.rom_width), data_unit = unit_of(o.ram_width);

    if (!read_strings(f, h))
        return false;
    std::vector<section_t> sections;
    if (!read_sections(f, h, sections))
        return false;

    // The segment number of each section (the model may hold segments of other inputs).
    std::vector<uint32_t> seg_of(sections.size() + 1, 0);
    for (size_t k = 0; k < sections.size(); k++) {
        const section_t &s = sections[k];
        tess_seg_t desc{};
        desc.name = s.name.c_str();
        const bool text = (s.flags & VCOFF_STYP_TEXT) != 0;
        const bool bss = (s.flags & VCOFF_STYP_BSS) != 0;
        // With a 16-bit ROM a text section at 0x100 starts at byte 0x200. The contents are added
        // below with the same scaling, so the two expressions must change together.
        desc.addr = desc.load = s.paddr * code_unit;
        desc.size = s.size;
        desc.space = 0;
        desc.delta = text ? code_unit : data_unit;
        desc.flags = PDB_WRITE | (text ? PDB_EXEC : 0) | (bss ? PDB_NOSPACE : 0);
        tess_seg_t *seg = tess_add_segment(&desc);
        // When no new segment results, an existing one of the same name is used if there is one.
        if (!seg)
            seg = tess_find_segment(s.name.c_str());
        // Slot k + 1 matches the section numbers in symbols, which begin at 1. Slot 0 stays 0, for
        // no segment.
        seg_of[k + 1] = seg ? seg->number : 0;
    }

    std::vector<uint8_t> piece;
    for (size_t k = 0; k < sections.size(); k++) {
        const section_t &s = sections[k];
        // A BSS section has a size but no bytes in the file, so neither the length test nor the
        // copy applies.
        if (s.flags & VCOFF_STYP_BSS)
            continue;
        // Tests the whole section before its first piece, so a truncated section adds no data. The
        // sum is formed in 64 bits and cannot wrap.
        if (uint64_t(s.scnptr) + s.size > f.length) {
            alert(1037, "COFF data");
            return false;
        }
        for (uint32_t off = 0; off < s.size; off += VCOFF_DATA_PIECE) {
            // A section of 40000 bytes goes in as 16384, 16384 and 7232, which keeps the buffer to
            // one piece.
            const uint32_t n = std::min<uint32_t>(VCOFF_DATA_PIECE, s.size - off);
            piece.resize(n);
            if (!read_at(f, uint64_t(s.scnptr) + off, piece.data(), n, "COFF data"))
                return false;
            tess_add_data(s.paddr * code_unit + off, n, piece.data(), seg_of[k + 1]);
        }
    }

    std::vector<uint8_t> syms;
    if (!read_symbols(f, h, syms))
        return false;
    struct file_entry_t {
        // index is the entry's place in the symbol table, by which line entries name a file;
        // number is what the model calls it.
        uint32_t index, number;
    };
    std::vector<file_entry_t> files;
    uint32_t current = 0;
    for (uint32_t i = 0; i < h.nsyms; i++) {
        const uint8_t *p = syms.data() + uint64_t(i) * VCOFF_SYMESZ;
        // Read as signed, so 0xFF becomes -1 and ends in the default case.
        const int sclass = int8_t(p[18]);
        const uint32_t numaux = p[19];
        // An auxiliary entry is simply the next slot of the table. The test keeps a last symbol
        // that claims one from pointing past the end.
        const uint8_t *aux = (numaux && i + 1 < h.nsyms) ? p + VCOFF_SYMESZ : nullptr;
        switch (sclass) {
        case VCOFF_C_FILE: {
            // The entry is named ".file"; the source's name is in its auxiliary entry.
            std::string name = aux ? string_at(f, vcoff_get4(aux)) : "";
            if (name.empty())
                name = entry_name(f, p);
            // Symbols that follow belong to this file until the next file entry; before the first
            // one the number is 0.
            current = tess_add_file(name.c_str());
            files.push_back({i, current});
            break;
        }
        case VCOFF_C_EXT:
        case VCOFF_C_STAT:
        case VCOFF_C_LABEL: {
            std::string name = entry_name(f, p);
            const int16_t scnum = int16_t(vcoff_get2(p + 12));
            tess_sym_t rec{};
            rec.file = current;
            rec.value = vcoff_get4(p + 8);
            // Read as signed, 0xFFFE is -2. Like 0 and numbers beyond the last section, it gives
            // segment 0.
            rec.seg = (scnum > 0 && size_t(scnum) <= sections.size()) ? seg_of[scnum] : 0;
            rec.name = name.c_str();
            tess_add_symbol(&rec);
            break;
        }
        // Known classes that add nothing to the model. They are listed so that they do not raise
        // 633.
        case 0: case 1: case 8: case 10: case 11: case 12: case 13: case 15: case 16: case 17: case 18: case 19:
        case 100: case 101: case 102: case 107: case 108: case 109:
            break;
        default:
            alert(633, sclass);
            break;
        }
        // Steps over the auxiliary entries, which would otherwise be decoded as symbols.
        i += numaux;
    }

    std::vector<uint8_t> lines;
    for (size_t k = 0; k < sections.size(); k++) {
        const section_t &s = sections[k];
        if (!read_lines(f, s, lines))
            return false;
        // Starts again at 0 for each section, so lines ahead of its first file reference carry
        // file 0.
        uint32_t file = 0;
        for (uint32_t j = 0; j < s.nlnno; j++) {
            const uint8_t *p = lines.data() + j * VCOFF_LINESZ;
            const uint16_t lnno = vcoff_get2(p + 4);
            const uint32_t paddr = vcoff_get4(p + 6);
            if (lnno == 0) {
                for (const file_entry_t &fe : files)
                    if (fe.index == paddr) {
                        file = fe.number;
                        break;
                    }
                continue;
            }
            tess_line_t rec{};
            rec.file = file;
            rec.addr = paddr;
            rec.line = lnno;
            rec.seg = seg_of[k + 1];
            rec.kind = TESS_LINE_COFF;
            tess_add_line(&rec);
        }
    }
    return true;
}

// Takes the derived fields from bit 5 upward, three bits each, until one is 0, and then names the
// basic type. 0x164 holds 3 (array), 1 (pointer) and basic 4; with a first dimension of 10 it
// reads "array [10] of pointer to int". The buffer is static, so each call overwrites the previous
// result, and one printf must not use two of them.
const char *vcoff_type_text(uint32_t type, const uint8_t *aux)
{
    static std::string text;
    text.clear();
    char b[64];
    unsigned arrays = 0;
    for (uint32_t t = type & 0xFFFF; (t >> 5) & 7; t >>= 3) {
        switch ((t >> 5) & 7) {
        case VCOFF_DT_PTR:
            text += "pointer to ";
            break;
        case VCOFF_DT_FCN:
            text += "function ";
            if (aux) {
                // A function keeps these two numbers in bytes 8 to 15, the same bytes that hold
                // the dimensions of an array.
                snprintf(b, sizeof b, "[lineptr %lX, endndx %ld] ", (unsigned long)vcoff_get4(aux + 8),
                         (long)int32_t(vcoff_get4(aux + 12)));
                text += b;
            }
            text += "returning ";
            break;
        case VCOFF_DT_ARY:
            text += "array ";
            // Four 2-byte dimensions fit in bytes 8 to 15, taken in the order of the array fields.
            if (aux && arrays < 4) {
                snprintf(b, sizeof b, "[%u] of ", vcoff_get2(aux + 8 + 2 * arrays));
                text += b;
            } else {
                text += "[] of ";
            }
            arrays++;
            break;
        default:
            // Fields 4 to 7 have no meaning here; they add no words.
            break;
        }
    }
    const uint32_t basic = type & 0x1F;
    if (basic > VCOFF_T_MAX) {
        snprintf(b, sizeof b, "type 0x%lX", (unsigned long)basic);
        text += b;
    } else {
        text += BASIC[basic].name;
    }
    // The first four bytes of the auxiliary entry refer to the tag.
    if (is_tagged(basic) && aux) {
        snprintf(b, sizeof b, " [%lu]", (unsigned long)vcoff_get4(aux));
        text += b;
    }
    return text.c_str();
}

namespace {

// Size and count of a symbol as the dump shows them.
void symbol_size(uint32_t type, const uint8_t *aux, uint32_t *size, uint32_t *count)
{
    const uint32_t basic = type & 0x1F;
    const uint32_t d1 = (type >> 5) & 7;
    const uint32_t bsize = vcoff_basic_size(basic);
    *count = 1;
    // Without an auxiliary entry only the type word is known: a pointer counts 2 bytes, anything
    // else its size from the table.
    if (!aux) {
        *size = d1 == VCOFF_DT_PTR ? 2 : bsize;
        return;
    }
    const uint32_t asize = vcoff_get2(aux + 6);
    if (d1 == VCOFF_DT_PTR) {
        *size = is_tagged(basic) ? asize : 2;
        return;
    }
    *size = is_tagged(basic) ? asize : bsize;
    if (d1 == VCOFF_DT_ARY) {
        *size = asize;
        // Skips every array field to reach the element, so all dimensions are counted together.
        // For an array of int with an auxiliary size of 20 the element has 2 bytes and the count
        // is 10.
        uint32_t t = type >> 5;
        while ((t & 7) == VCOFF_DT_ARY)
            t >>= 3;
        uint32_t elem = (t & 7) == VCOFF_DT_PTR ? 2 : bsize;
        // A struct element has size 0 in the table, so the whole array counts as one element. If
        // the total is 0 as well, the count is 0 and no division takes place.
        if (elem == 0)
            elem = *size;
        *count = elem ? *size / elem : 0;
    }
}

void dump_file_header(const header_t &h)
{
    const time_t when = time_t(h.timdat);
    // The text from ctime ends with a newline, so the format has none after it and the substitute
    // for a null result brings its own.
    const char *date = ctime(&when);
    printf("COFF header:\n\tMagic:\t\t0x%X\n\tSections:\t%u\n\tDated:\t\t%s\tSymptr:\t\t0x%lX\n\tNsyms:\t\t%ld\n"
           "\tOpthdr:\t\t%u\n\tFlags:\t\t0x%X",
           h.magic, h.nscns, date ? date : "?\n", (unsigned long)h.symptr, (long)int32_t(h.nsyms), h.opthdr, h.flags);
    for (unsigned bit = 0; bit < 13; bit++)
        if ((h.flags & (1u << bit)) && FILE_FLAGS[bit])
            printf(" %s", FILE_FLAGS[bit]);
    printf("\n\n");
}

// index counts from 0 here, one less than the number by which symbols name the same section.
void dump_section(int index, const section_t &s, int verbose)
{
    printf("Section %d: %s: @%lX", index, s.name.c_str(), (unsigned long)s.paddr);
    if (verbose >= 2)
        printf(" scnptr 0x%lX relptr 0x%lX lnnoptr 0x%lX", (unsigned long)s.scnptr, (unsigned long)s.relptr,
               (unsigned long)s.lnnoptr);
    printf(" size 0x%lX lines %u relocs %u flags 0x%lX", (unsigned long)s.size, s.nlnno, s.nreloc,
           (unsigned long)s.flags);
    if (verbose >= 2) {
        bool first = true;
        // Goes from bit 16 down to 1, so bit 0 and the bits above 16 get no name. The first name
        // found opens the parenthesis, and without one none is closed.
        for (int bit = 16; bit >= 1; bit--)
            if (s.flags & (1u << bit)) {
                printf(first ? " ( %s" : ", %s", SECTION_FLAGS[bit]);
                first = false;
            }
        if (!first)
            printf(" )");
    }
    printf("\n");
}

const char *section_name(const std::vector<section_t> &sections, uint16_t scnum)
{
    // Read as unsigned, so with the section count vcoff_identify admits, 0xFFFE and 0xFFFF lie
    // beyond the table and show as absolute, like 0.
    return (scnum == 0 || scnum > sections.size()) ? "(abs)" : sections[scnum - 1].name.c_str();
}

// One symbol with its auxiliary entry; the name kept for the line dump.
void dump_symbol(const input_t &f, const std::vector<section_t> &sections, uint32_t index, const uint8_t *p,
                 const uint8_t *aux, std::string *kept)
{
    const int sclass = int8_t(p[18]);
    const uint32_t numaux = p[19];
    const uint32_t value = vcoff_get4(p + 8);
    const uint16_t scnum = vcoff_get2(p + 12);
    const uint32_t type = vcoff_get4(p + 14);
    std::string name = entry_name(f, p);
    char ctext[32];
    const char *ct = vcoff_class_text(sclass);
    if (!ct) {
        snprintf(ctext, sizeof ctext, "??Unknown (%u)", unsigned(uint8_t(p[18])));
        ct = ctext;
    }
    uint32_t size, count;
    // The start of the line is the same for each class. The switch then adds what the class gives
    // meaning to, and a class it does not name gets nothing more.
    symbol_size(type, aux, &size, &count);
    printf("%5u:\t%24.24s %u %lu[%lu]\t", index, ct, numaux, (unsigned long)size, (unsigned long)count);
    switch (sclass) {
    case 0:
        printf("%s", name.c_str());
        break;
    case 1:
    case 4:
    case 8:
    case 9:
    case 11:
    case 13:
    case 16:
    case 17:
    case 19:
        printf("%s = %lX: %s", name.c_str(), (unsigned long)value, vcoff_type_text(type, aux));
        break;
    case 2:
    case 3:
    case 6:
    case 127:
        printf("%s = %lX: %s %s", name.c_str(), (unsigned long)value, section_name(sections, scnum),
               vcoff_type_text(type, aux));
        break;
    case 10:
    case 12:
    case 15:
    case 102:
        printf("%s", name.c_str());
        if (aux)
            printf(": tag %lu, size %u, index %lu", (unsigned long)vcoff_get4(aux), vcoff_get2(aux + 6),
                   (unsigned long)vcoff_get4(aux + 12));
        break;
    case 18:
        printf("%s = %lX", name.c_str(), (unsigned long)value);
        if (aux)
            printf(": size %u", vcoff_get2(aux + 6));
        break;
    case 100:
    case 101:
        printf("%s = %lX: %s", name.c_str(), (unsigned long)value, section_name(sections, scnum));
        if (aux)
            printf(": line %u, index %lu", vcoff_get2(aux + 4), (unsigned long)vcoff_get4(aux + 12));
        break;
    case 103:
        // Replaces the entry's own name with the source's, which is then also the name kept for
        // line entries that refer to this symbol.
        if (aux)
            name = string_at(f, vcoff_get4(aux));
        printf("%s [%u]", name.c_str(), aux ? unsigned(vcoff_get4(aux + 4)) : 0u);
        break;
    case 107:
        printf("%s", name.c_str());
        break;
    case 108:
        printf("%s: %lX", name == ".list" ? "ON" : name == ".nolist" ? "OFF" : name.c_str(), (unsigned long)value);
        break;
    case 109:
        printf("%s = %lX", name.c_str(), (unsigned long)value);
        if (aux)
            printf(": size %lX, relocs %d, lines %d", (unsigned long)vcoff_get4(aux), vcoff_get2(aux + 4),
                   vcoff_get2(aux + 6));
        break;
    default:
        break;
    }
    printf("\n");
    *kept = name;
}

} // namespace

// Verbosity sets the depth: 0 stops after the string table's size, 1 adds symbols and line
// numbers, 2 adds file offsets, section flag names and the strings. Symbols and lines are
// therefore not even read at 0.
bool vcoff_dump(FILE *in)
{
    const int verbose = tess_opts.verbose;
    input_t f{in, file_length(in), {}};
    header_t h;
    if (!read_header(f, h))
        return false;
    dump_file_header(h);
    if (h.opthdr != 0) {
        // Another length is only reported; the section headers are still found through the
        // declared one.
        if (h.opthdr != VCOFF_OPTHSZ) {
            alert(1036, "optional", VCOFF_OPTHSZ);
        } else {
            opthdr_t o;
            if (!read_opthdr(f, o, "optional header"))
                return false;
            printf("Optional header:\n\tMagic:\t\t0x%X", o.magic);
            if (o.magic >= 5000 && o.magic <= 5999)
                printf(" (OR-VANE Software)");
            printf("\n\tVersion:\t%ld\n\tProcessor:\t0x%lX\n\tROM width:\t%lu\n\tRAM width:\t%lu\n",
                   (long)int32_t(o.vstamp), (unsigned long)o.proc_type, (unsigned long)o.rom_width,
                   (unsigned long)o.ram_width);
            // A different version is reported, and the dump goes on.
            if (o.vstamp != VCOFF_VSTAMP)
                alert(638, VCOFF_VSTAMP);
        }
        printf("\n");
    }
    if (!read_strings(f, h))
        return false;
    std::vector<section_t> sections;
    if (!read_sections(f, h, sections))
        return false;
    for (size_t k = 0; k < sections.size(); k++)
        dump_section(int(k), sections[k], verbose);

    // read_strings has refused tables shorter than four bytes, so the size field is present.
    const uint32_t strsize = vcoff_get4(reinterpret_cast<const uint8_t *>(f.strings.data()));
    printf("\nString table: %ld bytes, file offset 0x%lX\n", (long)int32_t(strsize),
           (unsigned long)(uint64_t(h.symptr) + uint64_t(VCOFF_SYMESZ) * h.nsyms));
    if (verbose >= 2 && strsize > 4)
        for (uint32_t off = 4; off < strsize; off += uint32_t(strlen(f.strings.data() + off)) + 1)
            printf("%5d:\t%s\n", int(off), f.strings.data() + off);
    printf("\n");
    if (verbose < 1)
        return true;

    std::vector<uint8_t> syms;
    if (!read_symbols(f, h, syms))
        return false;
    // One slot for each table entry, so line entries can use their symbol index directly. Slots of
    // auxiliary entries stay empty. Allocated after read_symbols, which has tied the count to the
    // length of the file.
    std::vector<std::string> kept(h.nsyms);
    printf("Symbol table:\n");
    for (uint32_t i = 0; i < h.nsyms; i++) {
        const uint8_t *p = syms.data() + uint64_t(i) * VCOFF_SYMESZ;
        const uint32_t numaux = p[19];
        // The last auxiliary entry must still lie in the table: with 10 entries, symbol 8 may have
        // one but not two.
        if (uint64_t(i) + numaux >= h.nsyms) {
            alert(1039);
            return false;
        }
        dump_symbol(f, sections, i, p, numaux ? p + VCOFF_SYMESZ : nullptr, &kept[i]);
        i += numaux;
    }

    std::vector<uint8_t> lines;
    for (size_t k = 0; k < sections.size(); k++) {
        const section_t &s = sections[k];
        // Without lines the section's line pointer is not looked at.
        if (s.nlnno == 0)
            continue;
        if (!read_lines(f, s, lines))
            return false;
        printf("Section %d line numbers: %lu, file offset 0x%lX\n", int(k), (unsigned long)s.nlnno,
               (unsigned long)s.lnnoptr);
        for (uint32_t j = 0; j < s.nlnno; j++) {
            const uint8_t *p = lines.data() + j * VCOFF_LINESZ;
            const uint16_t lnno = vcoff_get2(p + 4);
            const uint32_t paddr = vcoff_get4(p + 6);
            if (lnno == 0) {
                const char *name = paddr < kept.size() && !kept[paddr].empty() ? kept[paddr].c_str() : "??";
                printf("Symbol: %s (%lu)\n", name, (unsigned long)paddr);
            } else {
                printf("%5.5ld:\tsrcndx: %lu, paddr: 0x%lX, flags 0x%X, fcnndx: %lu\n", (long)lnno,
                       (unsigned long)vcoff_get4(p), (unsigned long)paddr, vcoff_get2(p + 10),
                       (unsigned long)vcoff_get4(p + 12));
            }
        }
    }
    return true;
}
