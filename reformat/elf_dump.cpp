// ELF identification and the readable dump: header, section headers,
// symbol and string tables, section and segment data, program headers,
// then the DWARF sections. Every table is checked against the file's size
// before it is read, so a damaged file is a short read, never a read past
// its end or a huge allocation.
#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

#include "alert.h"
#include "dwarf_out.h"
#include "elf_file.h"
#include "elf_names.h"
#include "encdec.h"
#include "tess_driver.h"

namespace {

// Recognises 32-bit ELF files and prints their contents in readable form. header_fault judges the
// first 52 bytes for both entry points, elf_identify and elf_dump, and each then sets the byte
// order, which has to happen before a field is decoded. elf_dump loads headers and string tables
// through read_at, selects the machine and only then starts printing. tess_opts.verbose adds
// symbols and strings from 1, extra columns from 2 and raw data from 3. With sections present, the
// result of the dump is that of dwarf_dump.
struct header_t {
    uint8_t ident[EI_NIDENT];
    uint16_t type, machine;
    uint32_t version, entry, phoff, shoff, flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};

// The ten 4-byte words of an ELF32 section header in file order, 40 bytes. elf_dump fills it by
// position, so the fields must not be reordered.
struct section_t {
    uint32_t name, type, flags, addr, offset, size, link, info, align, entsize;
};

// The eight 4-byte words of an ELF32 program header in file order, 32 bytes, also filled by
// position.
struct segment_t {
    uint32_t type, offset, vaddr, paddr, filesz, memsz, flags, align;
};

// Why a 52-byte header is no ELF32 file of version 1; null when it is one.
const char *header_fault(const uint8_t *b, size_t n, int *detail)
{
    // The length is tested first because the later tests index b. The returned texts serve as
    // printf formats, and those with a %d take *detail, which is set just before the test
    // concerned; earlier faults leave it untouched, so callers start it at 0.
    if (n < 52)
        return "ELF header too short\n";
    if (b[EI_MAG0] != ELFMAG0 || b[EI_MAG1] != ELFMAG1 || b[EI_MAG2] != ELFMAG2 || b[EI_MAG3] != ELFMAG3)
        return "Magic number not ELF\n";
    if (b[EI_CLASS] != ELFCLASS32)
        return "Not 32 bit ELF\n";
    *detail = b[EI_DATA];
    if (b[EI_DATA] != ELFDATA2LSB && b[EI_DATA] != ELFDATA2MSB)
        return "Not big or little-endian ELF (%d)\n";
    *detail = b[EI_VERSION];
    if (b[EI_VERSION] != EV_CURRENT)
        return "Unsupported ELF Version %d\n";
    return nullptr;
}

// Needs all 52 bytes and the byte order already set. Offsets count from the end of the 16
// identification bytes, so shstrndx at p + 34 is bytes 50 and 51, the last of the header.
void decode_header(const uint8_t *b, header_t *h)
{
    memcpy(h->ident, b, EI_NIDENT);
    const uint8_t *p = b + EI_NIDENT;
    h->type = encdec_get2(p);
    h->machine = encdec_get2(p + 2);
    h->version = encdec_get4(p + 4);
    h->entry = encdec_get4(p + 8);
    h->phoff = encdec_get4(p + 12);
    h->shoff = encdec_get4(p + 16);
    h->flags = encdec_get4(p + 20);
    h->ehsize = encdec_get2(p + 24);
    h->phentsize = encdec_get2(p + 26);
    h->phnum = encdec_get2(p + 28);
    h->shentsize = encdec_get2(p + 30);
    h->shnum = encdec_get2(p + 32);
    h->shstrndx = encdec_get2(p + 34);
}

// Leaves the file positioned at its end, which does no harm to read_at since that seeks for
// itself. The -1 of a failure makes each read_at fail.
long file_size(FILE *in)
{
    if (fseek(in, 0, SEEK_END) != 0)
        return -1;
    return ftell(in);
}

// count bytes at offset, or false when the file ends first.
bool read_at(FILE *in, long size, uint64_t offset, uint64_t count, std::vector<uint8_t> &out)
{
    // Subtracting from size, once offset is known to be within it, avoids a sum that could
    // overflow: with size 100, offset 90 and count 20, 20 > 10 refuses the read. As this precedes
    // the resize, a false count in a damaged file cannot ask for more memory than the file has
    // bytes.
    if (size < 0 || offset > uint64_t(size) || count > uint64_t(size) - offset)
        return false;
    out.resize(size_t(count));
    // An empty vector may have a null data pointer, so a read of nothing succeeds without calling
    // fread.
    if (count == 0)
        return true;
    return fseek(in, long(offset), SEEK_SET) == 0 && fread(out.data(), 1, out.size(), in) == out.size();
}

// A name of a string table, bounded by its end; null when outside it.
std::string table_string(const std::vector<uint8_t> &table, uint32_t offset, bool *found)
{
    *found = offset < table.size();
    // found tells an offset outside the table from a name that is really empty, as both return an
    // empty string.
    if (!*found)
        return std::string();
    const char *s = reinterpret_cast<const char *>(table.data()) + offset;
    // strnlen bounds a last name that lacks its NUL.
    return std::string(s, strnlen(s, table.size() - offset));
}

void print_strings(const char *title, const std::vector<uint8_t> &table)
{
    printf("\nString table: %s\n\n", title);
    bool any = false;
    // Prints each string with its offset, the number a name field would hold. A NUL followed by
    // "abc" and its NUL has an empty string at 0, which is skipped, then prints "abc" at 00000001
    // and ends at 5.
    for (size_t at = 0; at < table.size();) {
        const char *s = reinterpret_cast<const char *>(table.data()) + at;
        size_t n = strnlen(s, table.size() - at);
        if (n) {
            printf("%08lX: \"%.*s\"\n", (unsigned long)at, int(n), s);
            any = true;
        }
        at += n + 1;
    }
    if (!any)
        printf("Empty\n");
}

// Puts a backslash before inner quotes, so the closing one can be told apart. The section table
// cuts the result at 20 characters, so a long name loses its closing quote there.
std::string quoted(const std::string &name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace

// Reads from the current position and leaves the file after the bytes read, so a caller that reads
// on must seek. The byte order changes only on success.
bool elf_identify(FILE *in)
{
    uint8_t b[52];
    size_t n = fread(b, 1, sizeof b, in);
    int detail = 0;
    if (const char *why = header_fault(b, n, &detail)) {
        // The reason is shown only at verbose 2 and up, so trying a file of another kind stays
        // quiet by default.
        if (tess_opts.verbose >= 2)
            fprintf(stderr, why, detail);
        return false;
    }
    encdec_set_order(b[EI_DATA] == ELFDATA2MSB ? ENCDEC_BIG : ENCDEC_LITTLE);
    return true;
}

void elf_hexdump(FILE *in, long offset, uint32_t count, FILE *out)
{
    // Printing nothing is the only sign of a failed seek.
    if (fseek(in, offset, SEEK_SET) != 0)
        return;
    fprintf(out, "  offset:  byte data\n");
    uint8_t row[16];
    for (uint32_t done = 0; done < count;) {
        // Rows hold 16 bytes and the last one the rest: a count of 20 gives rows of 16 and 4.
        size_t want = count - done < 16 ? count - done : 16;
        size_t got = fread(row, 1, want, in);
        if (got == 0)
            break;
        fprintf(out, "%8lX: ", (unsigned long)(offset + done));
        for (size_t i = 0; i < got; i++)
            fprintf(out, " %2.2X", row[i]);
        fprintf(out, "\n");
        done += uint32_t(got);
        // A short read means the file ended or failed. Its bytes are already printed, and stopping
        // here keeps a count larger than the file from looping on.
        if (got < want)
            break;
    }
}

bool elf_dump(FILE *in)
{
    const int v = tess_opts.verbose;
    const long size = file_size(in);
    std::vector<uint8_t> raw;
    if (!read_at(in, size, 0, 52, raw)) {
        alert(1037, "ELF header");
        return false;
    }
    int detail = 0;
    // A file that fails here is refused without an alert, unlike the short reads around it.
    if (header_fault(raw.data(), raw.size(), &detail))
        return false;
    encdec_set_order(raw[EI_DATA] == ELFDATA2MSB ? ENCDEC_BIG : ENCDEC_LITTLE);
    header_t h;
    decode_header(raw.data(), &h);

    std::vector<section_t> sh(h.shnum);
    if (h.shnum) {
        std::vector<uint8_t> b;
        // Ten words are decoded per entry, so 40 bytes are the least allowed; larger entries work
        // because the stride is shentsize. The cast matters: two 16-bit values multiply as int,
        // and 65535 * 65535 does not fit in one.
        if (h.shentsize < 40 || !read_at(in, size, h.shoff, uint64_t(h.shnum) * h.shentsize, b)) {
            alert(1037, "ELF section headers");
            return false;
        }
        for (uint32_t i = 0; i < h.shnum; i++) {
            const uint8_t *p = b.data() + size_t(i) * h.shentsize;
            sh[i] = {encdec_get4(p),      encdec_get4(p + 4),  encdec_get4(p + 8),  encdec_get4(p + 12),
                     encdec_get4(p + 16), encdec_get4(p + 20), encdec_get4(p + 24), encdec_get4(p + 28),
                     encdec_get4(p + 32), encdec_get4(p + 36)};
        }
        // From here on raw holds the undecoded section headers and no longer the ELF header.
        // dwarf_dump receives them at the end.
        raw = std::move(b);
    }
    std::vector<uint8_t> shstr, strtab;
    if (h.shnum) {
        // The index comes from the file, so it is checked before it selects an element of sh.
        if (h.shstrndx >= h.shnum) {
            alert(1291);
            return false;
        }
        const section_t &s = sh[h.shstrndx];
        if (!read_at(in, size, s.offset, s.size, shstr)) {
            alert(1037, "ELF string table");
            return false;
        }
        bool found;
        // The search does not stop at the first match, so of several .strtab sections the last one
        // stays. Without one strtab remains empty and symbol names show as (unknown).
        for (const section_t &t : sh)
            if (table_string(shstr, t.name, &found) == ".strtab" && found &&
                !read_at(in, size, t.offset, t.size, strtab)) {
                alert(1037, "ELF string table");
                return false;
            }
    }
    std::vector<segment_t> ph(h.phnum);
    if (h.phnum) {
        std::vector<uint8_t> b;
        // The same check as for sections, with 32 bytes for the eight words decoded below.
        if (h.phentsize < 32 || !read_at(in, size, h.phoff, uint64_t(h.phnum) * h.phentsize, b)) {
            alert(1037, "ELF program headers");
            return false;
        }
        for (uint32_t i = 0; i < h.phnum; i++) {
            const uint8_t *p = b.data() + size_t(i) * h.phentsize;
            ph[i] = {encdec_get4(p),      encdec_get4(p + 4),  encdec_get4(p + 8),  encdec_get4(p + 12),
                     encdec_get4(p + 16), encdec_get4(p + 20), encdec_get4(p + 24), encdec_get4(p + 28)};
        }
    }
    // Comes before the first printf, so a machine that cannot be selected yields no partial dump.
    if (!elf_select_machine())
        return false;

    const uint8_t *id = h.ident;
    printf("ELF header:\n");
    printf("\tMagic:          %02x '%c' '%c' '%c' %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x\n", id[0],
           id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11], id[12], id[13], id[14],
           id[15]);
    printf("\tClass:          %s\n", elf_name_text(elf_class_names, id[EI_CLASS]));
    printf("\tData:           %s\n", elf_name_text(elf_data_names, id[EI_DATA]));
    printf("\tVersion:        0x%X\n", id[EI_VERSION]);
    printf("\tOS ABI:         %s\n", elf_name_text(elf_osabi_names, id[EI_OSABI]));
    printf("\tType:           %s\n", elf_name_text(elf_type_names, h.type));
    printf("\tMachine:        %s\n", elf_name_text(elf_machine_names, h.machine));
    printf("\tFlags:          0x%lx\n", (unsigned long)h.flags);
    printf("\tProg hdrs:      %d at [0x%X] %u bytes each", h.phnum, h.phentsize, h.phentsize);
    if (v >= 2)
        printf(" (@ 0x%lX/%lu bytes into file)", (unsigned long)h.phoff, (unsigned long)h.phoff);
    printf("\n");
    printf("\tSec hdrs:       %d at [0x%X] %u bytes each", h.shnum, h.shentsize, h.shentsize);
    if (v >= 2)
        printf(" (@ 0x%lX/%lu bytes into file)", (unsigned long)h.shoff, (unsigned long)h.shoff);
    printf("\n");
    printf("\tshstrtab index: 0x%X\n", h.shstrndx);
    printf("\tStart addr:     0x%lX\n", (unsigned long)h.entry);
    printf("\n");

    if (h.shnum) {
        printf("\nSection Headers:\n\nNo.   Name                 Type                           Address  Offset   Size     "
               "Link     ");
        if (v >= 2)
            printf("Info     Align    ");
        printf("Flags\n");
        for (uint32_t i = 0; i < h.shnum; i++) {
            const section_t &s = sh[i];
            bool found;
            std::string name = table_string(shstr, s.name, &found);
            printf("%-4X  %-20.20s %-30.30s", i, found ? quoted(name).c_str() : "(unknown)",
                   elf_name_text(elf_section_type_names, s.type));
            printf(" %08lX %08lX %08lX %08lX", (unsigned long)s.addr, (unsigned long)s.offset,
                   (unsigned long)s.size, (unsigned long)s.link);
            // These two columns must appear under the same condition as their headings above, or
            // the table no longer lines up.
            if (v >= 2)
                printf(" %08lX %08lX", (unsigned long)s.info, (unsigned long)s.align);
            if (s.flags & SHF_ALLOC)
                printf(" ALLOC");
            if (s.flags & SHF_EXECINSTR)
                printf(" EXECINSTR");
            if (s.flags & SHF_WRITE)
                printf(" WRITE");
            if (s.flags & 0x20000000u)
                printf(" EEDATA");
            printf("\n");
        }
    }

    // The last symbol table wins and -1 means none. The section data loop uses the index again to
    // leave that section out.
    int symtab = -1;
    for (uint32_t i = 0; i < h.shnum; i++)
        if (sh[i].type == SHT_SYMTAB)
            symtab = int(i);
    if (v >= 1 && h.shnum) {
        if (symtab >= 0) {
            const section_t &s = sh[symtab];
            std::vector<uint8_t> data;
            if (!read_at(in, size, s.offset, s.size, data)) {
                alert(1037, "ELF symbol table");
                return false;
            }
            // An entry size below the entry's 16 bytes would read past it.
            const uint32_t es = s.entsize >= 16 ? s.entsize : 16;
            printf("\nSymbol Table:\n");
            printf("Symbol entry size: 0x%X/%u bytes\n", s.entsize, s.entsize);
            // The bound drops an incomplete entry at the end: with 40 bytes and a step of 16,
            // entries at 0 and 16 are printed, while 32 + 16 exceeds 40.
            for (size_t at = 0; at + 16 <= data.size(); at += es) {
                const uint8_t *p = data.data() + at;
                if (at == 0)
                    printf("name                          value       size   binding       type                       "
                           "other  section\n");
                bool found;
                std::string name = table_string(strtab, encdec_get4(p), &found);
                // One byte holds two values, the binding in the upper four bits and the type in
                // the lower four: 0x12 is binding 1, type 2.
                const uint8_t info = p[12];
                const uint16_t shndx = encdec_get2(p + 14);
                // Copied into a string, so it does not depend on what the later elf_name_text
                // calls do with the text they return.
                const std::string index_text = elf_name_text(elf_special_index_names, shndx);
                printf("\t%-24s  0x%08lX  %-5ld", found ? name.c_str() : "(unknown)", (unsigned long)encdec_get4(p + 4),
                       (long)encdec_get4(p + 8));
                printf("  %-12s", elf_name_text(elf_binding_names, info >> 4));
                printf("  %-25s", elf_name_text(elf_symbol_type_names, info & 15));
                printf("  0x%02X   %s\n", p[13], index_text.c_str());
            }
        }
        print_strings(".strtab", strtab);
        print_strings(".shstrtab", shstr);
    }

    if (v >= 3)
        for (uint32_t i = 0; i < h.shnum; i++) {
            const section_t &s = sh[i];
            // NOBITS sections occupy no bytes in the file, so their offset and size describe
            // nothing to dump.
            if (int(i) == symtab || s.size == 0 || !(s.flags & SHF_ALLOC) || s.type == SHT_NOBITS)
                continue;
            bool found;
            std::string name = table_string(shstr, s.name, &found);
            printf("\nSection Data: %s\n", found ? name.c_str() : "(unknown)");
            fflush(stdout);
            // The size was not checked against the file; elf_hexdump stops by itself where the
            // file ends.
            elf_hexdump(in, long(s.offset), s.size, stdout);
            printf("\n");
        }

    printf("\nProgram Headers:\n\nNo.   Type                                 Virtual  Physical ");
    printf("Memsize  Offset   Filesize Flg ");
    if (v >= 2)
        printf("Align    ");
    printf("\n");
    for (uint32_t i = 0; i < h.phnum; i++) {
        const segment_t &p = ph[i];
        printf("%-4X  %-36.36s", i, elf_name_text(elf_phdr_type_names, p.type));
        // Printed in the order of the headings, with memsz before offset and filesz, which is not
        // the order of segment_t.
        printf(" %08lX %08lX %08lX %08lX %08lX", (unsigned long)p.vaddr, (unsigned long)p.paddr,
               (unsigned long)p.memsz, (unsigned long)p.offset, (unsigned long)p.filesz);
        printf(" %c%c%c", (p.flags & PF_R) ? 'r' : '-', (p.flags & PF_W) ? 'w' : '-', (p.flags & PF_X) ? 'x' : '-');
        if (v >= 2)
            printf(" %08lX", (unsigned long)p.align);
        printf("\n");
    }
    // A segment may take up memory and yet have no bytes in the file; those are left out.
    if (v >= 3)
        for (uint32_t i = 0; i < h.phnum; i++)
            if (ph[i].filesz) {
                printf("\nSegment Data: No. %X, %s\n", i, elf_name_text(elf_phdr_type_names, ph[i].type));
                elf_hexdump(in, long(ph[i].offset), ph[i].filesz, stdout);
            }

    if (h.shnum) {
        // The context points into raw and shstr, which belong to this function, so it is valid
        // only during the call.
        dwarf_dump_context_t ctx = {in, h.shnum, raw.data(), h.shentsize,
                                    reinterpret_cast<const char *>(shstr.data()), uint32_t(shstr.size())};
        return dwarf_dump(&ctx);
    }
    return true;
}
