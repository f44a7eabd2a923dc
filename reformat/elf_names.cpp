// The ELF name tables.
#include "elf_names.h"

#include <cstdio>

#include "tess_driver.h"

// The rows here serve elf_name_lookup and elf_name_text, which walk from the first row until they
// meet a null text. The text ends the walk and the value does not, so 0 can be an ordinary row:
// {0, "Invalid class"} is found before {0, nullptr} stops the loop. A new row must go in front of
// that last one, and a table without it would be read past its end.
const elf_name_t elf_class_names[] = {{0, "Invalid class"}, {1, "32-bit objects"}, {2, "64-bit objects"}, {0, nullptr}};

// elf_write stores 1 or 2 in the identification bytes, following the byte order that encdec uses
// for the other header fields.
const elf_name_t elf_data_names[] = {
    {0, "Invalid data encoding"}, {1, "2's complement, little endian"}, {2, "2's complement, big endian"}, {0, nullptr}};

// Read in both directions: the dump goes from value to text, while elf_submachine_code looks for a
// -p item inside the text and takes the value. Wording and row order therefore decide the
// selection. "ZEP12" is contained in the first row and gives 0x20, "ZEP12E" is first found in the
// second and gives 0x21. Moving a longer name above its base name would change what the shorter
// item selects.
const elf_name_t elf_osabi_names[] = {
    {0x20, "Veltrona Technology (ZEP12) base-line ZEP"},
    {0x21, "Veltrona Technology (ZEP12E) enhanced base-line ZEP"},
    {0x23, "Veltrona Technology (ZEP12IE) enhanced base-line ZEP with interrupts"},
    {0x42, "Veltrona Technology (ZEP14) mid-range ZEP"},
    {0x43, "Veltrona Technology (ZEP14E) enhanced mid-range ZEP"},
    {0x47, "Veltrona Technology (ZEP14EX) enhanced mid-range ZEP with extended RAM"},
    {0x82, "Veltrona Technology ZEP18"},
    {0x86, "Veltrona Technology ZEP18 (ZEP18X) with extended RAM"},
    {0x8E, "Veltrona Technology ZEP18 (ZEP18XV) with extended RAM and multi-vector interrupts"},
    {0, "UNIX System V Revision 4"},
    {1, "HP-UX"},
    {2, "NetBSD"},
    {3, "Linux"},
    {4, "Hurd"},
    {6, "Solaris"},
    {7, "AIX"},
    {8, "IRIX"},
    {9, "FreeBSD"},
    {10, "TRU64 UNIX"},
    {11, "Novell Modesto"},
    {12, "OpenBSD"},
    {97, "ARM"},
    {255, "Standalone (embedded)"},
    {0, nullptr},
};

// The rows need not be in numeric order, since the search is linear. elf_write produces type 2
// only.
const elf_name_t elf_type_names[] = {
    {0, "ET_NONE"}, {2, "ET_EXEC"}, {1, "ET_REL"}, {3, "ET_DYN"}, {4, "ET_CORE"}, {0, nullptr}};

// The e_machine descriptions of the System V ABI, with the family's own rows.
const elf_name_t elf_machine_names[] = {
    {0, "No machine"},
    {1, "AT&T WE 32100"},
    {2, "SPARC"},
    {3, "Intel 80386"},
    {4, "Motorola 68000"},
    {5, "Motorola 88000"},
    {7, "Intel 80860"},
    {8, "MIPS I or ZEP32MX Architecture"},
    {9, "IBM System/370 Processor"},
    {10, "MIPS RS3000 Little-endian"},
    {15, "Hewlett-Packard PA-RISC"},
    {17, "Fujitsu VPP500"},
    {18, "Enhanced instruction set SPARC"},
    {19, "Intel 80960"},
    {20, "PowerPC"},
    {21, "64-bit PowerPC"},
    {22, "IBM System/390 Processor"},
    {36, "NEC V800"},
    {37, "Fujitsu FR20"},
    {38, "TRW RH-32"},
    {39, "Motorola RCE"},
    {40, "Advanced RISC Machines ARM"},
    {41, "Digital Alpha"},
    {42, "Hitachi SH"},
    {43, "SPARC Version 9"},
    {44, "Siemens TriCore embedded processor"},
    {45, "Argonaut RISC Core, Argonaut Technologies Inc."},
    {46, "Hitachi H8/300"},
    {47, "Hitachi H8/300H"},
    {48, "Hitachi H8S"},
    {49, "Hitachi H8/500"},
    {50, "Intel IA-64 processor architecture"},
    {51, "Stanford MIPS-X"},
    {52, "Motorola ColdFire"},
    {53, "Motorola M68HC12"},
    {54, "Fujitsu MMA Multimedia Accelerator"},
    {55, "Siemens PCP"},
    {56, "Sony nCPU embedded RISC processor"},
    {57, "Denso NDR1 microprocessor"},
    {58, "Motorola Star*Core processor"},
    {59, "Toyota ME16 processor"},
    {60, "STMicroelectronics ST100 processor"},
    {61, "Advanced Logic Corp. TinyJ embedded processor family"},
    {62, "AMD x86-64 architecture"},
    {63, "Sony DSP Processor"},
    {64, "Digital Equipment Corp. PDP-10"},
    {65, "Digital Equipment Corp. PDP-11"},
    {66, "Siemens FX66 microcontroller"},
    {67, "STMicroelectronics ST9+ 8/16 bit microcontroller"},
    {68, "STMicroelectronics ST7 8-bit microcontroller"},
    {69, "Motorola MC68HC16 Microcontroller"},
    {70, "Motorola MC68HC11 Microcontroller"},
    {71, "Motorola MC68HC08 Microcontroller"},
    {72, "Motorola MC68HC05 Microcontroller"},
    {73, "Silicon Graphics SVx"},
    {74, "STMicroelectronics ST19 8-bit microcontroller"},
    {75, "Digital VAX"},
    {76, "Axis Communications 32-bit embedded processor"},
    {77, "Infineon Technologies 32-bit embedded processor"},
    {78, "Element 14 64-bit DSP Processor"},
    {79, "LSI Logic 16-bit DSP Processor"},
    {80, "Donald Knuth's educational 64-bit processor"},
    {81, "Harvard University machine-independent object files"},
    {82, "SiTera Prism"},
    {83, "8-bit RISC microcontroller"},
    {84, "Fujitsu FR30"},
    {85, "Mitsubishi D10V"},
    {86, "Mitsubishi D30V"},
    {87, "NEC v850"},
    {88, "Mitsubishi M32R"},
    {89, "Matsushita MN10300"},
    {90, "Matsushita MN10200"},
    {91, "picoJava"},
    {92, "OpenRISC 32-bit embedded processor"},
    {93, "ARC Cores Tangent-A5"},
    {94, "Tensilica Xtensa Architecture"},
    {95, "Alphamosaic VideoCore processor"},
    {96, "Thompson Multimedia General Purpose Processor"},
    {97, "National Semiconductor 32000 series"},
    {98, "Tenor Network TPC processor"},
    {99, "Trebia SNP 1000 processor"},
    {100, "STMicroelectronics ST200 microcontroller"},
    {101, "Ubicom IP2xxx microcontroller family"},
    {102, "MAX Processor"},
    {103, "National Semiconductor CompactRISC microprocessor"},
    {104, "Fujitsu F2MC16"},
    {105, "Texas Instruments embedded microcontroller msp430"},
    {106, "Analog Devices Blackfin (DSP) processor"},
    {107, "S1C33 Family of Seiko Epson processors"},
    {108, "Sharp embedded microprocessor"},
    {109, "Arca RISC Microprocessor"},
    {110, "Microprocessor series from PKU-Unity Ltd. and MPRC of Peking University"},
    {118, "Veltrona Technology dsZEP30F DSC"},
    {204, "Veltrona 8-bit ZEP(r) family"},
    {0, nullptr},
};

// Three rows share 0x6FFFFFFF and the lookup returns the first, "Version symbol table. ", so their
// order matters. The start and end rows match their exact value, not the range between them:
// 0x70000001 finds nothing and is shown as a number. The value 0x80000000, which
// elf_note_section_name gives to notes without a row of their own, does have a text.
const elf_name_t elf_section_type_names[] = {
    {0, "Unused"},
    {1, "Program data"},
    {2, "Symbol table"},
    {3, "String table"},
    {4, "Reloc entries with addends"},
    {5, "Symbol hash table"},
    {6, "Dynamic linking information"},
    {7, "Notes"},
    {8, "Prog space without data (bss)"},
    {9, "Reloc entries, no addends"},
    {10, "Reserved"},
    {11, "Dynamic linker symbol table"},
    {0x60000000, "Start OS-specific"},
    {0x6FFFFFFB, "Sun-specific low bound. "},
    {0x6FFFFFFD, "Version definition section. "},
    {0x6FFFFFFE, "Version needs section. "},
    {0x6FFFFFFF, "Version symbol table. "},
    {0x6FFFFFFF, "Sun-specific high bound. "},
    {0x6FFFFFFF, "End OS-specific type"},
    {0x70000000, "Start of processor-specific"},
    {0x7FFFFFFF, "End of processor-specific"},
    {0x80000000, "Start of application-specific"},
    {0x8FFFFFFF, "End of application-specific"},
    {0, nullptr},
};

// The type is the low four bits of a symbol's st_info. The five rows cover what symbol_type in the
// writer can return, 0 to 4.
const elf_name_t elf_symbol_type_names[] = {{0, "unspecified"},
                                            {1, "data object"},
                                            {2, "code object"},
                                            {3, "associated with a section"},
                                            {4, "file name"},
                                            {0, nullptr}};

// The binding is the high four bits of st_info, so 0x12 is a global code object. The writer
// produces local and global symbols, not weak ones.
const elf_name_t elf_binding_names[] = {{0, "Local"}, {1, "Global"}, {2, "Weak"}, {0, nullptr}};

// elf_write produces type 1 only, one header for a segment whose size is not zero.
const elf_name_t elf_phdr_type_names[] = {{0, "Unused"},
                                          {1, "Loadable program segment"},
                                          {2, "Dynamic linking information"},
                                          {3, "Program interpreter"},
                                          {4, "Auxiliary information"},
                                          {5, "Reserved"},
                                          {6, "Program header table"},
                                          {0, nullptr}};

// Section numbers with a special meaning in a symbol's st_shndx. The writer uses 0xFFF1 for
// symbols that belong to no segment. An ordinary number such as 5 has no row, so elf_name_lookup
// returns null for it.
const elf_name_t elf_special_index_names[] = {{0xFFF1, "ABS"}, {0, "UNDEF"}, {0xFFF2, "COMMON"}, {0, nullptr}};

// Matched by the exact note name in elf_note_section_name. A row is needed when the section name
// is more than a dot and the note name: without one, codecov_info_hdr would become
// .codecov_info_hdr instead of .codecov_info.hdr, and its type would be the general 0x80000000.
const elf_note_section_t elf_note_sections[] = {
    {"codecov_info", ".codecov_info", 0x80000CC0u},
    {"codecov_info_hdr", ".codecov_info.hdr", 0x80000CC1u},
    {nullptr, nullptr, 0},
};

const char *elf_name_lookup(const elf_name_t *table, uint32_t value)
{
    // The text is tested before the value is compared, so the closing row cannot match a search
    // for 0.
    for (const elf_name_t *r = table; r->text; r++)
        if (r->value == value)
            return r->text;
    // Null lets the caller tell an unknown value from a known one; elf_name_text turns it into a
    // number.
    return nullptr;
}

// Picks one of three results. With elf_machine_names, 204 gives the row's own text below verbosity
// 3 and the same text followed by " (0xCC)" from 3 on, while 0x1234 gives "0x1234" at any
// verbosity. The result belongs to the table or to the buffer and must not be freed.
const char *elf_name_text(const elf_name_t *table, uint32_t value)
{
    // Shared by the calls for all tables: two results used in one printf could both show the later
    // value. Copy the first if both are needed. snprintf would cut a text that did not fit.
    static char buf[160];
    const char *t = elf_name_lookup(table, value);
    if (!t)
        snprintf(buf, sizeof buf, "0x%X", value);
    else if (tess_opts.verbose >= 3)
        snprintf(buf, sizeof buf, "%s (0x%X)", t, value);
    else
        return t;
    return buf;
}
