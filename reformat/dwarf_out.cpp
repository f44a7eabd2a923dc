// The DWARF output driver and the dump of an ELF file's DWARF sections.
#include "dwarf_out.h"

#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "dwarf_abbrev.h"
#include "dwarf_die.h"
#include "dwarf_info.h"
#include "dwarf_line.h"
#include "dwarf_loc.h"
#include "dwarf_settings.h"
#include "dwarf_tables.h"
#include "encdec.h"
#include "qvdebug.h"
#include "sdb.h"
#include "stringcache.h"

namespace {

// Drives DWARF output and the ELF dump through one table of section entries indexed by section id.
// For output, dwarf_write clears the table and the encoders, creates the entries it wants, starts
// the encoders, walks the global symbol block, then collects the finished buffers and appends them
// to the caller's list. For a dump, find_sections fills the same table from the ELF headers, and
// dwarf_dump loads, prints and unloads the sections it finds. Both paths begin by clearing the
// table, so entries of a write and a dump never mix.
struct section_name_t {
    const char *name, *description;
};
// Indexed by section id, so the rows must keep the order of the enum: id 2, for instance, has to
// be .debug_info.
const section_name_t section_names[DWARF_SEC_COUNT] = {
    {".debug_str", "string table"},
    {".debug_abbrev", "abbreviation table"},
    {".debug_info", "debug contributions"},
    {".debug_line", "line number information"},
    {".debug_frame", "call frame information"},
    {".debug_pubnames", "name lookup table"},
    {".debug_pubtypes", "name lookup table"},
    {".debug_aranges", "address range table"},
    {".debug_macinfo", "macro information"},
    {".debug_loc", "location lists"},
    {".debug_ranges", "address ranges"},
};

// A null entry means the section is absent or not wanted; an entry with null data is known but
// holds no bytes yet.
dwarf_secinfo_t *sections[DWARF_SEC_COUNT];
bool loaded[DWARF_SEC_COUNT]; // data owned here (the dump), not by an encoder

bool tracing()
{
    return (db_get_flags() & QVDEBUG_DWARF) != 0;
}

// Frees only the bytes load_section allocated. After a write the data pointers belong to the
// encoders, so they are just dropped.
void clear_table()
{
    for (int i = 0; i < DWARF_SEC_COUNT; i++) {
        if (sections[i] && loaded[i])
            free(sections[i]->data);
        delete sections[i];
        sections[i] = nullptr;
        loaded[i] = false;
    }
}

// Overwrites the slot without deleting what it held, so the slot must be empty: dwarf_write clears
// the table first and find_sections tests the entry.
dwarf_secinfo_t *create(int id)
{
    sections[id] = new dwarf_secinfo_t{section_names[id].name, 0, 0, nullptr};
    return sections[id];
}

void reset_encoders()
{
    dwarf_abbrev_reset();
    dwarf_info_reset();
    dwarf_loc_reset();
    dwarf_line_reset();
    dwarf_pubnames_reset();
    dwarf_aranges_reset();
    dwarf_ranges_reset();
    die_reset();
}

// The finalizer fills the entry's data and size directly. loaded stays false, which keeps
// clear_table from freeing an encoder's buffer.
void store(int id, void (*finalize)(uint8_t **, uint32_t *))
{
    if (sections[id])
        finalize(&sections[id]->data, &sections[id]->size);
}

// Passes on the pointer, not a copy of the bytes, so the buffer must outlive the use of the list.
void append(std::vector<dwarf_out_section_t> *out, int id)
{
    if (sections[id])
        out->push_back({sections[id]->name, sections[id]->data, sections[id]->size});
}

// Reads one section into a fresh buffer. A failure, including a size of zero, leaves data null and
// loaded false, so callers test data_of instead of a return value.
void load_section(FILE *in, int id)
{
    if (tracing())
        TRACEF("id = %d", id);
    dwarf_secinfo_t *s = sections[id];
    if (!s) {
        if (tracing())
            TRACEF("section %s (id = %d) NOT found", section_names[id].name, id);
        return;
    }
    bool ok = false;
    long length = -1;
    if (fseek(in, 0, SEEK_END) == 0)
        length = ftell(in);
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and fails
    // the length test, where 32 bits would wrap to 0x10. Testing before malloc also keeps a bad
    // header from requesting more memory than the file has bytes.
    if (s->size && length >= 0 && uint64_t(s->offset) + s->size <= uint64_t(length) &&
        fseek(in, long(s->offset), SEEK_SET) == 0) {
        s->data = static_cast<uint8_t *>(malloc(s->size));
        ok = s->data && fread(s->data, 1, s->size, in) == s->size;
    }
    if (!ok) {
        if (tracing())
            TRACEF("failed to read information");
        free(s->data);
        s->data = nullptr;
        alert(666, s->name, section_names[id].description);
        return;
    }
    loaded[id] = true;
    if (tracing())
        TRACEF("found section %s (id = %d) offset is 0x%lx, resides at %p in memory, has size 0x%lx (%lu)", s->name,
               id, (unsigned long)s->offset, static_cast<void *>(s->data), (unsigned long)s->size,
               (unsigned long)s->size);
}

// The entry itself stays, so later tests of sections[id] still find the section present.
void unload(int id)
{
    dwarf_secinfo_t *s = sections[id];
    if (s && loaded[id]) {
        free(s->data);
        s->data = nullptr;
        loaded[id] = false;
    }
}

const uint8_t *data_of(int id)
{
    return sections[id] ? sections[id]->data : nullptr;
}

// Gives zero while no bytes are held, even if the header's size is already in the entry.
uint32_t size_of(int id)
{
    return sections[id] && sections[id]->data ? sections[id]->size : 0;
}

// Records offsets and sizes without reading any contents. If two headers carry the same name, the
// later one overwrites the earlier.
void find_sections(const dwarf_dump_context_t *ctx)
{
    clear_table();
    if (tracing())
        TRACEF("number of headers: %d", int(ctx->shnum));
    for (uint32_t i = 0; i < ctx->shnum; i++) {
        const uint8_t *h = ctx->shdrs ? ctx->shdrs + size_t(i) * ctx->shentsize : nullptr;
        const uint32_t name = h ? encdec_get4(h) : 0;
        // The name offset must lie inside the string table, which also makes room at least 1
        // below.
        if (!h || !ctx->shstrtab || name >= ctx->shstrtab_size) {
            alert(1301);
            continue;
        }
        const char *text = ctx->shstrtab + name;
        const size_t room = ctx->shstrtab_size - name;
        // strcmp needs a NUL within the table, or it could read past the table's end.
        if (memchr(text, 0, room) == nullptr)
            continue; // unterminated: no name of ours
        if (tracing())
            TRACEF("section name: %s", text);
        for (int id = 0; id < DWARF_SEC_COUNT; id++)
            if (strcmp(text, section_names[id].name) == 0) {
                dwarf_secinfo_t *s = sections[id] ? sections[id] : create(id);
                // A 32-bit ELF section header has the file offset at byte 16 and the size at byte
                // 20.
                s->offset = encdec_get4(h + 16);
                s->size = encdec_get4(h + 20);
                if (tracing()) {
                    TRACEF("section number: %d", int(i));
                    TRACEF("section offset: 0x%lx", (unsigned long)s->offset);
                    TRACEF("section size: 0x%lx (%lu)", (unsigned long)s->size, (unsigned long)s->size);
                }
                break;
            }
    }
}

} // namespace

uint8_t dwarf_output_address_size()
{
    const unsigned n = dwarf_settings.dwarf_addr_size;
    switch (n) {
    case 1:
    case 2:
    case 4:
    case 8:
        return uint8_t(n);
    case 3:
        if (tracing())
            TRACEF("%s: WARNING: address can't be %u, changing it to be 4 bytes", "dwarf_write", n);
        return 4;
    case 5:
    case 6:
    case 7:
        if (tracing())
            TRACEF("%s: WARNING: address can't be %u, changing it to be 8 bytes", "dwarf_write", n);
        return 8;
    case 0:
        if (tracing())
            TRACEF("%s: ERROR in SDB information: address can't be %u, changing it to be 4 bytes", "dwarf_write", n);
        alert(632, 0ul);
        return 4;
    default:
        if (tracing())
            TRACEF("%s: ERROR: address can't be %u, changing it to be 8 bytes", "dwarf_write", n);
        alert(632, (unsigned long)n);
        return 8;
    }
}

// Entries must exist before store and append, which silently skip a null slot, and the encoders
// must be initialised before the walk that feeds them.
int dwarf_write(std::vector<dwarf_out_section_t> *out)
{
    if (!sdb_global)
        return 0;
    clear_table();
    reset_encoders();
    // Decided once, so that creating, initialising, finalising and appending the ranges section
    // all agree.
    const bool ranges = dwarf_settings.dwarf_use_ranges != DWARF_USE_NEVER;
    for (int id : {DWARF_SEC_INFO, DWARF_SEC_ABBREV, DWARF_SEC_LINE, DWARF_SEC_LOC, DWARF_SEC_PUBNAMES,
                   DWARF_SEC_ARANGES})
        create(id);
    if (ranges)
        create(DWARF_SEC_RANGES);
    const uint8_t address_size = dwarf_output_address_size();

    dwarf_abbrev_init();
    dwarf_info_init();
    dwarf_loc_init(address_size);
    dwarf_line_init(address_size);
    dwarf_pubnames_init();
    dwarf_aranges_init();
    if (ranges)
        dwarf_ranges_init(address_size);

    sdb_raise_all_files();
    sdb_calc_ranges();

    const sdb_block_t &g = sdb_global->sdb_block;
    for (uint32_t i = 0; i < g.bl_count; i++) {
        sdb_t *c = g.bl_children[i];
        // Only the two module classes get a compile unit. Typedefs at this level are registered as
        // types, and other symbols are passed over.
        if (c->sdb_sclass == sc_module || c->sdb_sclass == sc_asmodule) {
            die_file_list_t files;
            // Both lists are new for each unit; the pointers left in files are deleted here once
            // the unit is done.
            die_dir_list_t dirs(1, std::string());
            die_compile_unit(c, &files, &dirs, address_size);
            for (die_file_t *f : files)
                delete f;
        } else if (c->sdb_sclass == sc_typedef) {
            // The level count is tested before the address of level 0 is taken.
            const type_t *tp = c->sdb_var.va_type;
            if (tp && tp->ty_cnt && c->sdb_name)
                die_register_type(strcache_dup(c->sdb_name), &tp->ty_levels[0], &tp->ty_levels[0], true);
        }
    }

    // Finalising waits until the walk has added its last entry. The sizes are zero until then, and
    // the tests below depend on them.
    store(DWARF_SEC_ABBREV, dwarf_abbrev_finalize);
    store(DWARF_SEC_INFO, dwarf_info_finalize);
    store(DWARF_SEC_LOC, dwarf_loc_finalize);
    store(DWARF_SEC_LINE, dwarf_line_finalize);
    store(DWARF_SEC_PUBNAMES, dwarf_pubnames_finalize);
    store(DWARF_SEC_ARANGES, dwarf_aranges_finalize);
    if (ranges)
        store(DWARF_SEC_RANGES, dwarf_ranges_finalize);

    // Abbreviations, info and lines go out even when empty, as do ranges when in use; the other
    // three need a nonzero size. Their entries were created above without condition, so they can
    // be dereferenced.
    append(out, DWARF_SEC_ABBREV);
    append(out, DWARF_SEC_INFO);
    append(out, DWARF_SEC_LINE);
    if (ranges)
        append(out, DWARF_SEC_RANGES);
    if (sections[DWARF_SEC_LOC]->size)
        append(out, DWARF_SEC_LOC);
    if (sections[DWARF_SEC_PUBNAMES]->size)
        append(out, DWARF_SEC_PUBNAMES);
    if (sections[DWARF_SEC_ARANGES]->size)
        append(out, DWARF_SEC_ARANGES);
    return 0;
}

// Drops the entries before the encoders are reset, so none is left pointing at a released buffer.
// Lists filled by dwarf_write must not be used afterwards.
void dwarf_out_reset()
{
    clear_table();
    reset_encoders();
}

// Info comes before most sections because the frame, location and range dumps need the address
// size it yields. A file lacking .debug_info or .debug_abbrev still gives true; only the line dump
// can make the result false.
bool dwarf_dump(const dwarf_dump_context_t *ctx)
{
    bool ok = true;
    find_sections(ctx);
    if (!sections[DWARF_SEC_INFO]) {
        printf("\n\nNo DWARF found\n");
        return true;
    }
    printf("\n\nDWARF:\n");
    if (!sections[DWARF_SEC_ABBREV]) {
        alert(667);
        return true;
    }
    FILE *in = ctx->in;
    if (sections[DWARF_SEC_STR]) {
        load_section(in, DWARF_SEC_STR);
        printf("\n\nContents of the %s section:\n", ".debug_str");
        if (data_of(DWARF_SEC_STR))
            dwarf_str_dump(data_of(DWARF_SEC_STR), size_of(DWARF_SEC_STR));
    }
    load_section(in, DWARF_SEC_ABBREV);
    printf("\n\nContents of the %s section:\n", ".debug_abbrev");
    if (data_of(DWARF_SEC_ABBREV))
        dwarf_abbrev_dump(data_of(DWARF_SEC_ABBREV), size_of(DWARF_SEC_ABBREV));
    load_section(in, DWARF_SEC_INFO);
    printf("\n\nThe section %s contains:\n", ".debug_info");
    uint8_t address_size = 0;
    // Info is decoded only together with its abbreviations. Strings are optional and arrive as
    // null with size zero when absent.
    if (data_of(DWARF_SEC_INFO) && data_of(DWARF_SEC_ABBREV))
        address_size = dwarf_info_dump(data_of(DWARF_SEC_INFO), size_of(DWARF_SEC_INFO), data_of(DWARF_SEC_ABBREV),
                                       size_of(DWARF_SEC_ABBREV), data_of(DWARF_SEC_STR), size_of(DWARF_SEC_STR));
    // The remaining dumps use none of these three, so their memory is released first.
    unload(DWARF_SEC_INFO);
    unload(DWARF_SEC_ABBREV);
    unload(DWARF_SEC_STR);
    // Zero means that the info dump did not run or found no size; 4 is the fallback.
    if (address_size == 0)
        address_size = 4;

    struct later_t {
        int id;
        const char *heading;
    };
    const later_t later[] = {
        {DWARF_SEC_LINE, "\n\nDump of debug contents of section %s:\n"},
        {DWARF_SEC_FRAME, "\n\nThe section %s contains:\n"},
        {DWARF_SEC_PUBNAMES, "\n\nContents of the %s section:\n"},
        {DWARF_SEC_ARANGES, "\n\nThe section %s contains:\n"},
        {DWARF_SEC_MACINFO, "\n\nThe section %s contains:\n"},
        {DWARF_SEC_LOC, "\n\nContents of the %s section:\n"},
        {DWARF_SEC_RANGES, "\n\nContents of the %s section:\n"},
    };
    for (const later_t &l : later) {
        if (!sections[l.id])
            continue;
        load_section(in, l.id);
        printf(l.heading, section_names[l.id].name);
        const uint8_t *d = data_of(l.id);
        const uint32_t n = size_of(l.id);
        if (d) {
            switch (l.id) {
            // The call stands before ok so that the dump runs whatever ok holds, while an earlier
            // false is kept.
            case DWARF_SEC_LINE: ok = dwarf_line_dump(d, n) && ok; break;
            case DWARF_SEC_FRAME: dwarf_frame_dump(d, n, address_size); break;
            case DWARF_SEC_PUBNAMES: dwarf_pubnames_dump(d, n); break;
            case DWARF_SEC_ARANGES: dwarf_aranges_dump(d, n); break;
            case DWARF_SEC_MACINFO: dwarf_macinfo_dump(d, n); break;
            case DWARF_SEC_LOC: dwarf_loc_dump(d, n, address_size); break;
            case DWARF_SEC_RANGES: dwarf_ranges_dump(d, n, address_size); break;
            default: break;
            }
        }
        // Released on each pass, so only one of these sections is in memory at a time.
        unload(l.id);
    }
    return ok;
}
