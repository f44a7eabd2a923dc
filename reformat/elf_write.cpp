// ELF output: the machine selection from the -p items, and the writer that
// lays out header, segment data, string and symbol tables, DWARF and note
// sections, section headers and program headers, every field in the run's
// byte order.
#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

#include "alert.h"
#include "dwarf_out.h"
#include "dwarf_settings.h"
#include "elf_file.h"
#include "elf_names.h"
#include "encdec.h"
#include "machine.h"
#include "qvdebug.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tmf.h"
#include "vector.h"

namespace {

// Set by elf_select_machine and cleared by elf_reset. add_symbols and elf_write use it without a
// null test, so a successful selection must come before them.
const elf_extension_t *selected;

// A string table: a NUL first, names appended with their NUL.
struct strtab_t {
    // The leading NUL makes offset 0 the empty name, which the null section and the null symbol
    // refer to.
    std::string bytes = std::string(1, '\0');
    // Returns the offset where the name starts, which is the size before appending. The first name
    // gets 1; after "main" with its NUL the next gets 6. Equal names are stored again, and a null
    // name is stored as an empty one.
    uint32_t add(const char *name)
    {
        uint32_t at = uint32_t(bytes.size());
        bytes.append(name ? name : "");
        bytes.push_back('\0');
        return at;
    }
};

// What is collected while the file is written from front to back, because the counts and offsets
// are known only later. A position in sh is the section number used by symbols and links, so
// entries must not be reordered or removed once added. The stream and path belong to the caller;
// the name index is created and freed by elf_write.
struct writer_t {
    FILE *out;
    const char *path;
    Elf32_Ehdr eh;
    std::vector<Elf32_Shdr> sh;
    std::vector<Elf32_Phdr> ph;
    std::vector<Elf32_Sym> locals, globals;
    strtab_t strtab, shstrtab;
    sdb_name_index_t *names;
};

// Writes are checked: a refused one ends the run (the driver removes the file).
void put(writer_t &w, const void *bytes, size_t n)
{
    // An empty write is skipped, so it cannot count as refused and bytes is not touched.
    if (n && fwrite(bytes, 1, n, w.out) != n)
        alert(413, w.path);
}

void seek(writer_t &w, long offset)
{
    if (fseek(w.out, offset, SEEK_SET) != 0)
        alert(413, w.path);
}

long tell(writer_t &w)
{
    long at = ftell(w.out);
    if (at < 0)
        alert(413, w.path);
    return at;
}

// The low byte of a delta as a signed number; what is not 1 to 127 counts as 1.
uint32_t address_unit(uint32_t delta)
{
    // The result is a divisor in elf_write, so it must not be 0. 0x102 gives 2; 0x100 gives 1, and
    // so does 0x80, which reads as -128.
    int8_t unit = int8_t(delta & 0xFF);
    return unit >= 1 ? uint32_t(unit) : 1;
}

// The debug record found under the symbol's name decides first, and the symbol's own kind is the
// fallback when there is no record or its class is not listed. The search is by name alone, so
// symbols with equal names get their type from the same search.
uint8_t symbol_type(const writer_t &w, const tess_sym_t *s)
{
    if (const sdb_t *e = sdb_name_index_find(w.names, s->name)) {
        switch (e->sdb_sclass) {
        case sc_extern:
        case sc_global:
        case sc_static:
            return isfunc(e->sdb_var.va_type) ? STT_FUNC : STT_OBJECT;
        case sc_auto:
        case sc_param:
            return STT_OBJECT;
        case sc_module:
        case sc_asmodule:
            return STT_SECTION;
        case sc_func:
            return STT_FUNC;
        case sc_filename:
            return STT_FILE;
        default:
            break;
        }
    }
    return (s->kind & TESS_SYM_DABS) ? STT_OBJECT : STT_NOTYPE;
}

// Symbols in the order of the files' symbol lists; locals and globals are
// kept apart, as ELF wants every local before the first global.
void add_symbols(writer_t &w, uint16_t shndx, const std::vector<tess_sym_t *> &syms)
{
    for (const tess_sym_t *s : syms) {
        // The size stays 0, as nothing here fills it in.
        Elf32_Sym e = {};
        e.st_name = w.strtab.add(s->name);
        e.st_value = s->value;
        const bool local = (s->kind & TESS_SYM_LOCAL) != 0;
        // Binding in the high four bits, type in the low four: a global function gives 0x12.
        e.st_info = uint8_t(((local ? STB_LOCAL : STB_GLOBAL) << 4) | symbol_type(w, s));
        // The extension is given the finished st_info, so this must follow the line above.
        e.st_other = selected->symbol_other(s, e.st_info);
        // Section number 0 would mark the symbol as undefined, so 0 from the caller becomes the
        // absolute marker.
        e.st_shndx = shndx ? shndx : SHN_ABS;
        (local ? w.locals : w.globals).push_back(e);
    }
}

// The model's symbols file by file, each file's in list order, then those
// of no file; bucketed once by segment number.
std::vector<std::vector<tess_sym_t *>> symbols_by_segment()
{
    const tess_model_t &m = tess_model;
    // File numbers start at 1. Slot 0 takes the symbols of no file and those whose number lies
    // beyond the list.
    std::vector<std::vector<tess_sym_t *>> by_file(m.files.size() + 1);
    for (tess_sym_t *s : m.syms)
        by_file[s->file <= m.files.size() ? s->file : 0].push_back(s);
    // Segment numbers also start at 1, so slot i + 1 belongs to segs[i] and slot 0 to no segment.
    std::vector<std::vector<tess_sym_t *>> by_seg(m.segs.size() + 1);
    auto take = [&](const std::vector<tess_sym_t *> &list) {
        for (tess_sym_t *s : list)
            if (s->seg <= m.segs.size())
                by_seg[s->seg].push_back(s);
            else
                by_seg[0].push_back(s); // a number beyond the list: no segment
    };
    // Numbered files come first and slot 0 last; this order carries through to the symbol table.
    for (size_t f = 1; f < by_file.size(); f++)
        take(by_file[f]);
    take(by_file[0]);
    return by_seg;
}

// Returns the new section's number, for use in sh_link and st_shndx.
uint32_t add_section(writer_t &w, const Elf32_Shdr &h)
{
    w.sh.push_back(h);
    return uint32_t(w.sh.size() - 1);
}

// Written field by field, because the run's byte order may differ from the host's. Ten fields of 4
// bytes make the 40 announced in e_shentsize.
void put_shdr(writer_t &w, const Elf32_Shdr &h)
{
    uint8_t b[40], *p = b;
    p = encdec_put4(p, h.sh_name);
    p = encdec_put4(p, h.sh_type);
    p = encdec_put4(p, h.sh_flags);
    p = encdec_put4(p, h.sh_addr);
    p = encdec_put4(p, h.sh_offset);
    p = encdec_put4(p, h.sh_size);
    p = encdec_put4(p, h.sh_link);
    p = encdec_put4(p, h.sh_info);
    p = encdec_put4(p, h.sh_addralign);
    encdec_put4(p, h.sh_entsize);
    put(w, b, sizeof b);
}

// Eight fields of 4 bytes make the 32 announced in e_phentsize.
void put_phdr(writer_t &w, const Elf32_Phdr &h)
{
    uint8_t b[32], *p = b;
    p = encdec_put4(p, h.p_type);
    p = encdec_put4(p, h.p_offset);
    p = encdec_put4(p, h.p_vaddr);
    p = encdec_put4(p, h.p_paddr);
    p = encdec_put4(p, h.p_filesz);
    p = encdec_put4(p, h.p_memsz);
    p = encdec_put4(p, h.p_flags);
    encdec_put4(p, h.p_align);
    put(w, b, sizeof b);
}

// The two single bytes need no byte order. Three fields of 4 bytes, these two and a 2-byte section
// number make 16, the sh_entsize of the symbol table.
void put_sym(writer_t &w, const Elf32_Sym &s)
{
    uint8_t b[16], *p = b;
    p = encdec_put4(p, s.st_name);
    p = encdec_put4(p, s.st_value);
    p = encdec_put4(p, s.st_size);
    *p++ = s.st_info;
    *p++ = s.st_other;
    encdec_put2(p, s.st_shndx);
    put(w, b, sizeof b);
}

// The identification is copied as plain bytes, since a reader needs it before it knows the byte
// order. Its 16 bytes and 36 bytes of fields make 52, the offset at which the first segment's data
// starts.
void put_ehdr(writer_t &w)
{
    uint8_t b[52], *p = b;
    memcpy(p, w.eh.e_ident, EI_NIDENT);
    p += EI_NIDENT;
    p = encdec_put2(p, w.eh.e_type);
    p = encdec_put2(p, w.eh.e_machine);
    p = encdec_put4(p, w.eh.e_version);
    p = encdec_put4(p, w.eh.e_entry);
    p = encdec_put4(p, w.eh.e_phoff);
    p = encdec_put4(p, w.eh.e_shoff);
    p = encdec_put4(p, w.eh.e_flags);
    p = encdec_put2(p, w.eh.e_ehsize);
    p = encdec_put2(p, w.eh.e_phentsize);
    p = encdec_put2(p, w.eh.e_phnum);
    p = encdec_put2(p, w.eh.e_shentsize);
    p = encdec_put2(p, w.eh.e_shnum);
    encdec_put2(p, w.eh.e_shstrndx);
    put(w, b, sizeof b);
}

// One segment's data blocks at their places in the section; the data size
// reaches to the end of the last block (gaps read as zero bytes).
uint32_t write_segment_data(writer_t &w, const tess_seg_t *seg, uint32_t number, long base)
{
    // Starting at the load address makes a segment without blocks return 0. The 64-bit type keeps
    // a block that ends at the top of the address space from wrapping to 0.
    uint64_t extent = seg->load;
    for (const tess_data_t *d : tess_model.data) {
        if (d->da_seg != number)
            continue;
        if (d->address < seg->load) {
            // Before its section: it would overwrite what lies in front.
            TRACEF("elf_write: block at 0x%X lies below segment %s at 0x%X", d->address, seg->name, seg->load);
            continue;
        }
        // Blocks may come in any order, as each is placed by its address. With base 52 and load
        // 0x100, 8 bytes at 0x110 go to offset 68 and the result is at least 24.
        seek(w, base + long(d->address - seg->load));
        put(w, d->bytes, d->da_len);
        extent = std::max<uint64_t>(extent, uint64_t(d->address) + d->da_len);
    }
    return uint32_t(extent - seg->load);
}

} // namespace

uint8_t elf_submachine_code()
{
    uint8_t osabi = 0;
    bool found = false;
    // Items are tried in order and the first one found in any row decides; a null item ends the
    // search.
    for (const char *item : tess_opts.pitems) {
        if (!item || found)
            break;
        // A case-sensitive search for the item within the text, in table order: "ZEP18" stops at
        // 0x82, "ZEP18X" at 0x86.
        for (const elf_name_t *r = elf_osabi_names; r->text && !found; r++)
            if (strstr(r->text, item)) {
                osabi = uint8_t(r->value);
                found = true;
            }
    }
    DB_ASSERT(osabi != 0);
    return osabi;
}

bool elf_select_machine()
{
    const uint8_t code = elf_submachine_code();
    // Cleared first, so that a failed selection does not leave the extension of an earlier run in
    // place.
    selected = nullptr;
    // The order is the preference: the first extension that accepts the code is taken, and
    // elf_ext_default is asked last.
    for (const elf_extension_t *e : {&elf_ext_zep18, &elf_ext_zep, &elf_ext_default})
        if (e->is_for(code)) {
            selected = e;
            break;
        }
    if (!selected) {
        alert(1302);
        return false;
    }
    set_data_ops(selected->data_ops());
    return true;
}

const elf_extension_t *elf_selected_extension()
{
    return selected;
}

// Undoes both effects of elf_select_machine, the selection and the data operations.
void elf_reset()
{
    selected = nullptr;
    set_data_ops(nullptr);
}

int cmp_u32(uint32_t a, uint32_t b)
{
    // Compared rather than subtracted, because an unsigned difference wraps: 0 minus 0xFFFFFFFF
    // would be 1 and look greater.
    return a < b ? -1 : a > b ? 1 : 0;
}

// Sets *type on both paths, so the caller need not initialise it. The note name must not be null,
// which is why elf_write passes "" in its place.
const char *elf_note_section_name(const char *note, uint32_t *type)
{
    for (const elf_note_section_t *n = elf_note_sections; n->note; n++)
        if (strcmp(n->note, note) == 0) {
            *type = n->type;
            return n->section;
        }
    *type = 0x80000000u;
    return strcache_concat(".", note);
}

bool elf_read(FILE *, const char *)
{
    return false;
}

// Segment data goes out first, then the string and symbol tables, DWARF, notes, section names and
// the two header tables; the ELF header is written last, into the space left at the front. The
// false result means that no machine was selected, while failed writes are reported through alert.
bool elf_write(FILE *out, const char *path)
{
    if (!elf_select_machine())
        return false;
    writer_t w = {};
    w.out = out;
    w.path = path;
    // symbol_type searches this index, so it must exist before the first add_symbols.
    w.names = sdb_name_index_new();

    unsigned char *id = w.eh.e_ident;
    id[EI_MAG0] = ELFMAG0;
    id[EI_MAG1] = ELFMAG1;
    id[EI_MAG2] = ELFMAG2;
    id[EI_MAG3] = ELFMAG3;
    id[EI_CLASS] = ELFCLASS32;
    // Must agree with the order in which the encdec calls write the other fields, or a reader
    // would misread the file.
    id[EI_DATA] = encdec_get_order() == ENCDEC_BIG ? ELFDATA2MSB : ELFDATA2LSB;
    id[EI_VERSION] = EV_CURRENT;
    id[EI_OSABI] = elf_submachine_code();
    w.eh.e_type = ET_EXEC;
    w.eh.e_machine = 204;
    w.eh.e_version = EV_CURRENT;
    w.eh.e_ehsize = 52;
    w.eh.e_phentsize = 32;
    w.eh.e_shentsize = 40;
    // Section 0 is the required null entry. With it in place, segs[i] becomes section i + 1.
    add_section(w, Elf32_Shdr{});

    std::vector<std::vector<tess_sym_t *>> syms = symbols_by_segment();
    add_symbols(w, 0, syms[0]);

    long offset = 52;
    seek(w, offset);
    const std::vector<tess_seg_t *> &segs = tess_model.segs;
    for (size_t i = 0; i < segs.size(); i++) {
        const tess_seg_t *seg = segs[i];
        const uint32_t unit = address_unit(seg->delta);
        Elf32_Shdr h = {};
        h.sh_name = w.shstrtab.add(seg->name);
        // Byte addresses become addresses in the segment's units: load 0x2000 with a unit of 2
        // gives 0x1000. Sizes and file offsets stay in bytes.
        h.sh_addr = seg->load / unit;
        h.sh_size = seg->size;
        h.sh_offset = uint32_t(offset);
        const uint32_t data_size = write_segment_data(w, seg, uint32_t(i + 1), offset);
        // An empty segment keeps its section but gets no program header.
        if (seg->size != 0) {
            Elf32_Phdr p = {};
            p.p_type = PT_LOAD;
            p.p_offset = uint32_t(offset);
            p.p_vaddr = seg->addr / unit;
            p.p_paddr = seg->load / unit;
            p.p_filesz = data_size;
            p.p_memsz = seg->size;
            p.p_flags = PF_R | ((seg->flags & PDB_WRITE) ? PF_W : 0) | ((seg->flags & PDB_EXEC) ? PF_X : 0);
            w.ph.push_back(p);
        }
        // Without data, the section still counts as having contents unless the segment also
        // carries PDB_NOSPACE.
        h.sh_type = data_size == 0 && (seg->flags & PDB_NOSPACE) ? SHT_NOBITS : SHT_PROGBITS;
        uint32_t flags = SHF_ALLOC;
        if (seg->flags & PDB_WRITE)
            flags |= SHF_WRITE;
        if (seg->flags & PDB_EXEC)
            flags |= SHF_EXECINSTR;
        if (tess_is_eeprom_space(seg->space))
            flags |= 0x20000000u;
        // The extension has the last word: it gets the flags built so far and its result is
        // stored.
        h.sh_flags = selected->section_flags(seg, data_size, flags);
        // The next section follows directly, without padding; a segment without data takes no
        // room.
        offset += data_size;
        const uint32_t index = add_section(w, h);
        add_symbols(w, uint16_t(index), syms[i + 1]);
    }

    // Blocks may have been written out of address order, so the stream need not stand at the end
    // of the data.
    seek(w, offset);
    // The hook works on a copy and only e_flags is taken back; its other changes are dropped.
    Elf32_Ehdr hooked = w.eh;
    selected->header_hook(&hooked);
    w.eh.e_flags = hooked.e_flags;
    Elf32_Shdr st = {};
    st.sh_name = w.shstrtab.add(".strtab");
    st.sh_type = SHT_STRTAB;
    st.sh_offset = uint32_t(offset);
    st.sh_size = uint32_t(w.strtab.bytes.size());
    // Complete only now that the symbols of all segments are added. A name added later would not
    // reach the file.
    put(w, w.strtab.bytes.data(), w.strtab.bytes.size());
    offset += st.sh_size;
    const uint32_t strtab_index = add_section(w, st);

    Elf32_Shdr sy = {};
    sy.sh_name = w.shstrtab.add(".symtab");
    sy.sh_type = SHT_SYMTAB;
    sy.sh_offset = uint32_t(offset);
    sy.sh_link = strtab_index;
    // The number of the first global symbol: the null symbol and 3 locals give 4.
    sy.sh_info = uint32_t(1 + w.locals.size());
    sy.sh_entsize = 16;
    // The null symbol, which the 1 in sh_info and sh_size accounts for.
    put_sym(w, Elf32_Sym{});
    for (const Elf32_Sym &s : w.locals)
        put_sym(w, s);
    for (const Elf32_Sym &s : w.globals)
        put_sym(w, s);
    sy.sh_size = uint32_t(16 * (1 + w.locals.size() + w.globals.size()));
    offset += sy.sh_size;
    add_section(w, sy);
    sdb_name_index_free(w.names);
    w.names = nullptr;

    if (dwarf_settings.dwarf_enabled) {
        std::vector<dwarf_out_section_t> sections;
        dwarf_write(&sections);
        for (const dwarf_out_section_t &d : sections) {
            if (d.size == 0)
                continue;
            // Written without put, so that the message can name the section.
            if (fwrite(d.data, 1, d.size, out) != d.size)
                alert(621, d.name, path);
            Elf32_Shdr h = {};
            h.sh_name = w.shstrtab.add(d.name);
            h.sh_type = selected->dwarf_sh_type;
            h.sh_offset = uint32_t(offset);
            h.sh_size = d.size;
            add_section(w, h);
            offset += d.size;
        }
    }

    vec_t *notes = tmf_get_notes();
    for (uint32_t i = 0; i < vec_size(notes); i++) {
        const tmf_note_t *n = static_cast<const tmf_note_t *>(vec_elementAt(notes, i));
        uint32_t type;
        Elf32_Shdr h = {};
        // This call also fills in type, so it must come before sh_type is set.
        h.sh_name = w.shstrtab.add(elf_note_section_name(n->name ? n->name : "", &type));
        h.sh_type = type;
        h.sh_offset = uint32_t(offset);
        h.sh_size = n->tmfnp_length;
        put(w, n->tmfnp_data, n->tmfnp_length);
        add_section(w, h);
        offset = tell(w);
    }
    vec_free(notes);

    Elf32_Shdr ss = {};
    // The table holds its own name, which must be added before its size is taken.
    ss.sh_name = w.shstrtab.add(".shstrtab");
    ss.sh_type = SHT_STRTAB;
    ss.sh_offset = uint32_t(offset);
    ss.sh_size = uint32_t(w.shstrtab.bytes.size());
    // Taken before add_section, when the count still equals the number this section will get.
    w.eh.e_shstrndx = uint16_t(w.sh.size());
    put(w, w.shstrtab.bytes.data(), w.shstrtab.bytes.size());
    add_section(w, ss);
    w.eh.e_shoff = uint32_t(tell(w));
    w.eh.e_shnum = uint16_t(w.sh.size());
    for (const Elf32_Shdr &h : w.sh)
        put_shdr(w, h);

    // Only loadable segments: a table that no segment loads gets no PT_PHDR.
    w.eh.e_phnum = uint16_t(w.ph.size());
    w.eh.e_phoff = w.ph.empty() ? 0 : uint32_t(tell(w));
    for (const Elf32_Phdr &p : w.ph)
        put_phdr(w, p);

    // The offsets and counts in the header are final only here.
    seek(w, 0);
    put_ehdr(w);
    // Buffered bytes may be refused only at this point, so success is not returned before the
    // flush.
    if (fflush(out) != 0)
        alert(413, path);
    return true;
}
