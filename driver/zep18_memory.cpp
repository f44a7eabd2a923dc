/*
 * Models a device's memory for the linker as spaces that hold classes, and classes that hold
 * available and used ranges. driver_initMemory creates the classes and ties them to memory kinds;
 * zep18_splitRange then cuts an address range into pieces by kind, and each piece goes to the
 * classes of its kind. Memory options add, reserve or offset ranges first, driver_setupMemory adds
 * those of the device or the linker script and drops classes left empty, and driver_describePsects
 * must follow because it attaches psects to the classes that remain. The state lives in mem until
 * zep18_memoryReset.
 */
#include "zep18_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "chip.h"
#include "chipinfo.h"
#include "hash.h"
#include "lkrfile.h"
#include "lists.h"
#include "main.h"
#include "metadata.h"
#include "options.h"
#include "qvdebug.h"
#include "shalloc.h"
#include "state.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// K_BANK must stay the highest value, because bank n uses K_BANK + n: bank 5 is kind 15. No class
// is tied to K_DEVID, so pieces of that kind are claimed but reach no class.
enum : uint32_t {
    K_ACCESS = 1, K_SFR = 2, K_PROGRAM = 3, K_EEPROM = 4, K_CONFIG = 5, K_IDLOC = 6, K_EXTDATA = 7,
    K_EXTPROG = 8, K_DEVID = 9, K_BANK = 10
};

struct memory_state_t {
    lists_space_t *spaces = nullptr;
    hash_t *classTab = nullptr;
    // Indexed by kind; one class may stand under several kinds. The entries are plain pointers and
    // are not removed when a class leaves its space.
    std::vector<std::vector<lists_class_t *>> kinds; // phy2classMappings
    bool initialised = false, finished = false;
    bool savedProgram = false;
    // progLo moves up with each accepted code offset, while progHi stays at the device's ROM top.
    uint32_t progLo = 0, progHi = 0; // the program memory saved by --codeoffset
    uint32_t codeOffset = 0;
    lists_space_t unlinked{}; // holds the classes taken out of their spaces until the end
    std::vector<lists_class_t *> excluded; // classes a script's own regions leave alone
    hash_t *sectionRegions = nullptr;       // section name to region name of the script
};
memory_state_t mem;

// Moves the class instead of freeing it, because mem.kinds and mem.excluded may still point to it.
// Its next pointer is overwritten, so a caller walking the list must read that first.
void retire(lists_space_t *space, lists_class_t *c)
{
    lists_unlinkClass(space, c);
    c->next = mem.unlinked.classes;
    mem.unlinked.classes = c;
}

lists_space_t *add_space(const char *name, uint32_t number, const char *description, uint32_t unit, bool data)
{
    lists_space_t t{};
    t.name = name;
    t.number = number;
    t.description = description;
    t.kind = unit;
    t.data = data;
    return lists_addSpace(&mem.spaces, &t);
}

void ensure_spaces()
{
    // The default spaces are made only while the list is empty, so a later lookup does not bring
    // back one removed by zep18_finishClasses as long as another space is left.
    if (!mem.spaces) {
        add_space("code", 0, "Program space", LISTS_UNIT_BYTES, false);
        add_space("data", 1, "Data space", LISTS_UNIT_BYTES, true);
        add_space("config", 4, "Configuration bits", LISTS_UNIT_WORDS, false);
    }
}

void map_kind(uint32_t kind, lists_class_t *c)
{
    if (mem.kinds.size() <= kind)
        mem.kinds.resize(kind + 1);
    mem.kinds[kind].push_back(c);
}

lists_class_t *make_class(lists_space_t *space, const char *name, uint32_t boundary, uint32_t value)
{
    lists_class_t *c = lists_addClass(space, name, LISTS_UNIT_BYTES, 0, 0, value);
    c->boundary = boundary;
    hash_insert(mem.classTab, c->name, c);
    return c;
}

uint32_t banks()
{
    // The modulo keeps the shift below 32, beyond which it would be undefined. Six bits give 64
    // banks; without a device there is one.
    return co.device ? 1u << (co.device->c_bsrbits % 32) : 1u;
}

// Everything of remaining that overlaps lo..hi goes, each stretch of the
// overlap a piece of the kind: memory a user asked for is not dropped.
void take(std::vector<zep18_piece_t> &pieces, std::vector<std::pair<uint32_t, uint32_t>> &remaining,
          uint32_t kind, uint32_t lo, uint32_t hi)
{
    std::vector<std::pair<uint32_t, uint32_t>> left;
    for (auto r : remaining) {
        if (r.second < lo || r.first > hi) {
            left.push_back(r);
            continue;
        }
        // Bounds are inclusive. Taking 0x200..0x2FF out of 0..0xFFF adds the piece 0x200..0x2FF
        // and leaves 0..0x1FF and 0x300..0xFFF.
        const uint32_t a = std::max(r.first, lo), b = std::min(r.second, hi);
        pieces.push_back({kind, a, b});
        // The comparison also keeps a - 1 from wrapping at address 0, as the one below does for b
        // + 1 at the top.
        if (r.first < a)
            left.push_back({r.first, a - 1});
        if (b < r.second)
            left.push_back({b + 1, r.second});
    }
    remaining = left;
}

void each_class_of(const zep18_piece_t &p, uint32_t list_kind, bool (*skip)(const lists_class_t *) = nullptr)
{
    if (p.kind >= mem.kinds.size())
        return;
    // The same addresses go to each class of the kind, with that class's own boundary. Classes
    // therefore overlap, and a reservation has to reach all of them to hold.
    for (lists_class_t *c : mem.kinds[p.kind])
        if (!skip || !skip(c))
            lists_addClassRange(c, list_kind, p.lo, p.hi, c->boundary);
}

void reserve_in_space(const char *space, uint32_t lo, uint32_t hi)
{
    // Marks the classes of the space directly, without a split by kind, so even a class with no
    // range at these addresses gets the used entry.
    if (lists_space_t *s = zep18_space(space))
        for (lists_class_t *c = s->classes; c; c = c->next)
            lists_addClassRange(c, LISTS_USED, lo, hi, 0);
}

void add_device_ranges(vec_t *v, int space)
{
    for (uint32_t i = 0; v && i < vec_size(v); i++) {
        auto *r = static_cast<const chip_range_t *>(vec_elementAt(v, i));
        zep18_addRange(space, r->lo, r->hi);
    }
}

void reserve_debugger(vec_t *v, const char *space)
{
    for (uint32_t i = 0; v && i < vec_size(v); i++) {
        auto *r = static_cast<const chip_range_t *>(vec_elementAt(v, i));
        reserve_in_space(space, r->lo, r->hi);
    }
}

// Where a region's pieces go besides its own class: not the classes of
// registers, configuration, ID, EEPROM, absolute or off-chip memory.
bool excluded_class(const lists_class_t *c)
{
    for (const lists_class_t *x : mem.excluded)
        if (x == c)
            return true;
    return false;
}

// A linker script in use takes the memory out of the options' hands.
bool script_in_use()
{
    // Three things are needed: a model in the list, a first entry that is not null, and the CC_K18
    // mode.
    return !co.lkrModels.empty() && co.lkrModels[0] && ov.ccmode == CC_K18;
}

} // namespace

lists_space_t *&zep18_spaces()
{
    ensure_spaces();
    return mem.spaces;
}

lists_space_t *zep18_space(const char *name)
{
    return lists_findSpace(zep18_spaces(), name);
}

void zep18_initClasses()
{
    // A second run would create the classes twice, so it asserts and, where assertions are off,
    // returns.
    DB_ASSERT(!mem.initialised);
    if (mem.initialised)
        return;
    mem.initialised = true;
    ensure_spaces();
    mem.classTab = hash_new(37, hash_strhash, hash_strcmp);
    lists_space_t *code = zep18_space("code"), *data = zep18_space("data");
    const uint32_t b = banks();
    // Errata bit 0 puts a 0x4000 boundary on CODE alone; the other program classes keep theirs.
    const uint32_t codeBoundary = (ov.errata & 0x1) ? 0x4000 : 0;
    struct {
        const char *name;
        uint32_t boundary;
    } codeClasses[] = {{"CODE", codeBoundary}, {"CONST", 0}, {"SMALLCONST", 256}, {"MEDIUMCONST", 0x10000}};
    for (auto &cc : codeClasses) {
        lists_class_t *c = make_class(code, cc.name, cc.boundary, 0);
        // Internal and external program memory feed the same four classes, so code and constants
        // may go to either.
        map_kind(K_PROGRAM, c);
        map_kind(K_EXTPROG, c);
    }
    map_kind(K_EXTDATA, make_class(code, "FARRAM", 0, 0x4));
    map_kind(K_ACCESS, make_class(data, "COMRAM", 0, 0x8));
    lists_class_t *abs1 = make_class(data, "ABS1", 0, 0);
    // ABS1, BIGRAM and RAM are tied to the kinds of all banks. ABS1 and BIGRAM also take access
    // RAM, but RAM does not, so addresses claimed as K_ACCESS reach neither RAM nor a BANK class.
    for (uint32_t n = 0; n < b; n++)
        map_kind(K_BANK + n, abs1);
    map_kind(K_ACCESS, abs1);
    lists_class_t *bigram = make_class(data, "BIGRAM", 0, 0);
    map_kind(K_ACCESS, bigram);
    for (uint32_t n = 0; n < b; n++)
        map_kind(K_BANK + n, bigram);
    lists_class_t *ram = make_class(data, "RAM", 256, 0);
    for (uint32_t n = 0; n < b; n++)
        map_kind(K_BANK + n, ram);
    static const uint32_t bankValues[] = {0x8000, 0x10000, 0x20000, 0x40000};
    // One class per bank, tied to that bank's kind alone. The first four get a value from the
    // table, later ones 0.
    for (uint32_t n = 0; n < b; n++)
        map_kind(K_BANK + n, make_class(data, strcache_printf("BANK%u", n), 256, n < 4 ? bankValues[n] : 0));
    map_kind(K_SFR, make_class(data, "SFR", 256, 0));
    map_kind(K_SFR, make_class(data, "BIGSFR", 0, 0));
    map_kind(K_CONFIG, make_class(zep18_space("config"), "CONFIG", 0, 0));
    map_kind(K_IDLOC, make_class(add_space("idloc", 5, "ID Location space", LISTS_UNIT_BYTES, false), "IDLOC", 0, 0));
    map_kind(K_EEPROM,
             make_class(add_space("eedata", 3, "EEPROM space", LISTS_UNIT_BYTES, false), "EEDATA", 0, 0));
}

std::vector<zep18_piece_t> zep18_splitRange(int space, uint32_t lo, uint32_t hi)
{
    std::vector<zep18_piece_t> pieces;
    std::vector<std::pair<uint32_t, uint32_t>> remaining = {{lo, hi}};
    const chip_info_t *ci = co.device;
    if (!ci)
        return pieces;
    // A range with both ends 0 counts as absent from the device.
    auto present = [](uint32_t a, uint32_t b) { return a || b; };
    if (space == 0) {
        // The first taker owns an address, so the order matters: configuration, ID, EEPROM and
        // device ID memory must go before program memory, which without a code offset takes all
        // that remains.
        if (ci->c_config.defined)
            take(pieces, remaining, K_CONFIG, ci->c_config.range.lo, ci->c_config.range.hi);
        if (ci->c_idloc.defined)
            take(pieces, remaining, K_IDLOC, ci->c_idloc.range.lo, ci->c_idloc.range.hi);
        if (present(ci->c_eeprom.lo, ci->c_eeprom.hi))
            take(pieces, remaining, K_EEPROM, ci->c_eeprom.lo, ci->c_eeprom.hi);
        if (present(ci->c_devidmem.lo, ci->c_devidmem.hi))
            take(pieces, remaining, K_DEVID, ci->c_devidmem.lo, ci->c_devidmem.hi);
        // A range past the program space is refused before anything is
        // built of it.
        bool beyond = false;
        for (auto &r : remaining)
            if (r.second > ZEP18_PROGRAM_TOP) {
                beyond = true;
                r.second = ZEP18_PROGRAM_TOP;
            }
        // A range wholly above the top now has its start above its end and is removed; one that
        // straddles the top keeps its lower part. The alert below is raised once, however many
        // ranges were cut.
        remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                       [](const std::pair<uint32_t, uint32_t> &r) { return r.first > r.second; }),
                        remaining.end());
        if (beyond)
            alert_noloc(1411);
        // Once driver_codeOffset has run, program memory is limited to progLo..progHi, and
        // addresses below the offset no longer count as program pieces.
        if (mem.savedProgram && present(mem.progLo, mem.progHi)) {
            take(pieces, remaining, K_PROGRAM, mem.progLo, mem.progHi);
        } else {
            // Unclaimed program memory: all that remains.
            for (auto &r : remaining)
                pieces.push_back({K_PROGRAM, r.first, r.second});
            remaining.clear();
        }
        if (present(ci->c_extmem.lo, ci->c_extmem.hi))
            take(pieces, remaining, K_EXTPROG, ci->c_extmem.lo, ci->c_extmem.hi);
        // The alert is raised only when no piece was found. A partly matched range keeps its
        // pieces, and the rest reaches no class.
        if (!remaining.empty() && pieces.empty())
            alert_noloc(1411);
        return pieces;
    }
    // Access RAM goes before the banks. With access RAM 0..0x5F and a bank at 0..0xFF, the range
    // 0..0xFF splits into K_ACCESS 0..0x5F and K_BANK 0x60..0xFF.
    if (present(ci->c_accessram.lo, ci->c_accessram.hi))
        take(pieces, remaining, K_ACCESS, ci->c_accessram.lo, ci->c_accessram.hi);
    for (uint32_t i = 0; ci->c_gprbanks && i < vec_size(ci->c_gprbanks) && !remaining.empty(); i++) {
        auto *r = static_cast<const chip_range_t *>(vec_elementAt(ci->c_gprbanks, i));
        // The bank comes from the low address alone: 0x500..0x5FF is bank 5, whose pieces go to
        // ABS1, BIGRAM, RAM and BANK5.
        take(pieces, remaining, K_BANK + r->lo / 256, r->lo, r->hi);
    }
    for (uint32_t i = 0; ci->c_sfrbanks && i < vec_size(ci->c_sfrbanks) && !remaining.empty(); i++) {
        auto *r = static_cast<const chip_range_t *>(vec_elementAt(ci->c_sfrbanks, i));
        take(pieces, remaining, K_SFR, r->lo, r->hi);
    }
    if (present(ci->c_extmem.lo, ci->c_extmem.hi))
        take(pieces, remaining, K_EXTDATA, ci->c_extmem.lo, ci->c_extmem.hi);
    if (!remaining.empty() && pieces.empty())
        alert_noloc(1054);
    return pieces;
}

void zep18_addRange(int space, uint32_t lo, uint32_t hi)
{
    for (const zep18_piece_t &p : zep18_splitRange(space, lo, hi))
        each_class_of(p, LISTS_RANGES);
}

void zep18_reserveRange(int space, uint32_t lo, uint32_t hi)
{
    // Uses the same split as zep18_addRange, so a reservation reaches the same classes that
    // receive the memory.
    for (const zep18_piece_t &p : zep18_splitRange(space, lo, hi))
        each_class_of(p, LISTS_USED);
}

lists_class_t *zep18_findClass(const char *name)
{
    return mem.classTab ? static_cast<lists_class_t *>(hash_lookup(mem.classTab, name)) : nullptr;
}

void zep18_finishClasses()
{
    DB_ASSERT(!mem.finished);
    if (mem.finished || !mem.classTab)
        return;
    mem.finished = true;
    for (lists_space_t *s = mem.spaces; s; s = s->next)
        for (lists_class_t *c = s->classes; c;) {
            // Read before retire, which relinks the class into another list.
            lists_class_t *next = c->next;
            // Comparing the pointer limits this to classes registered in the table; a different
            // class that merely shares a name stays.
            if (!c->ranges && hash_lookup(mem.classTab, c->name) == c) {
                hash_remove(mem.classTab, c->name);
                retire(s, c);
            }
            c = next;
        }
    // Just these five spaces go when empty. "stack" and "heap" have no class yet and must survive
    // until driver_describePsects gives them one.
    for (const char *name : {"data", "code", "config", "idloc", "eedata"})
        if (lists_space_t *s = lists_findSpace(mem.spaces, name))
            if (!s->classes)
                lists_removeSpace(&mem.spaces, s);
}

void zep18_addRegion(const lkr_region_t *region)
{
    if (!region)
        return;
    // Filled on the first region, from the classes present at that time, and reused for later
    // regions.
    if (mem.excluded.empty())
        for (const char *name : {"CONFIG", "SFR", "BIGSFR", "IDLOC", "EEDATA", "ABS1", "FARRAM"})
            if (lists_class_t *c = zep18_findClass(name))
                mem.excluded.push_back(c);
    const bool data = region->type == MEMR_DATABANK || region->type == MEMR_SHAREBANK ||
                      region->type == MEMR_ACCESSBANK;
    DB_ASSERT(data || region->type == MEMR_CODEPAGE);
    const int space = data ? 1 : 0;
    lists_class_t *own = nullptr;
    // A region gets a class of its own only if sections are placed in it. A class already known by
    // the region's name is used again rather than doubled.
    if (region->sections && vec_size(region->sections) && mem.classTab) {
        own = zep18_findClass(region->name);
        if (!own) {
            own = lists_addClass(zep18_space(data ? "data" : "code"), strcache_dup(region->name), LISTS_UNIT_BYTES,
                                 0, 0, 0);
            if (own)
                hash_insert(mem.classTab, own->name, own);
        }
    }
    for (uint32_t i = 0; region->ranges && i < vec_size(region->ranges); i++) {
        auto *r = static_cast<const lkr_range_t *>(vec_elementAt(region->ranges, i));
        for (const zep18_piece_t &p : zep18_splitRange(space, r->start_addr, r->end_addr)) {
            // The general classes get the piece both as a range and as used, so nothing else is
            // placed in a region that has its own class. Classes in mem.excluded are spared the
            // used mark and can still place things there.
            if (own) {
                lists_addClassRange(own, LISTS_RANGES, p.lo, p.hi, 0);
                each_class_of(p, LISTS_USED, excluded_class);
            }
            // A protected range is marked used even when the region has no class of its own.
            if (r->is_protected)
                each_class_of(p, LISTS_USED, excluded_class);
            each_class_of(p, LISTS_RANGES);
        }
    }
}

const char *zep18_sectionRegion(const char *section)
{
    return mem.sectionRegions && section ? static_cast<const char *>(hash_lookup(mem.sectionRegions, section))
                                         : nullptr;
}

void driver_initMemory()
{
    zep18_initClasses();
}

void driver_addMemRange(uint32_t option, uint32_t lo, uint32_t hi)
{
    // With a script in use the option is reported and dropped, so that script and options do not
    // both lay out memory.
    if (script_in_use()) {
        puts("RAM/ROM option ignored, linker script in use");
        return;
    }
    if (option == 66)
        zep18_addRange(0, lo, hi);
    else if (option == 67)
        zep18_addRange(1, lo, hi);
}

void driver_reserveMemRange(uint32_t option, uint32_t lo, uint32_t hi)
{
    if (script_in_use()) {
        puts("RAM/ROM/serial/checksum option ignored, linker script in use");
        return;
    }
    if (option == 67) {
        zep18_reserveRange(1, lo, hi);
        return;
    }
    if (option != 66 && option != 69 && option != 70 && option != 1024)
        return;
    const chip_info_t *ci = co.device;
    // Configuration, ID and device ID addresses are cut out first, and only what is left gets
    // reserved. The kind 0 passed to take is a filler, as the dropped pieces are not used.
    std::vector<std::pair<uint32_t, uint32_t>> left = {{lo, hi}};
    std::vector<zep18_piece_t> dropped;
    if (ci) {
        if (ci->c_config.defined)
            take(dropped, left, 0, ci->c_config.range.lo, ci->c_config.range.hi);
        if (ci->c_idloc.defined)
            take(dropped, left, 0, ci->c_idloc.range.lo, ci->c_idloc.range.hi);
        if (ci->c_devidmem.lo || ci->c_devidmem.hi)
            take(dropped, left, 0, ci->c_devidmem.lo, ci->c_devidmem.hi);
    }
    for (auto &r : left)
        zep18_reserveRange(0, r.first, r.second);
}

void driver_codeOffset(uint32_t offset)
{
    const chip_info_t *ci = co.device;
    if (!ci)
        return;
    if (script_in_use()) {
        alert_noloc(1472, "linker script in use");
        return;
    }
    // Saved on the first call only; from then on progLo records how far earlier offsets have moved
    // the start.
    if (!mem.savedProgram) {
        mem.savedProgram = true;
        mem.progLo = 0;
        mem.progHi = ci->c_romtop;
    }
    // An offset must lie above the current start. After 0x800, a second 0x800 or anything lower is
    // refused, while 0x1000 is accepted and reserves 0x800..0xFFF.
    if (offset == 0 || offset <= mem.progLo) {
        alert_noloc(1472, "duplicate or conflicting option");
        return;
    }
    // Must run before progLo moves: zep18_splitRange recognises program memory by progLo..progHi,
    // and with the new start these addresses would match no class.
    driver_reserveMemRange(1024, mem.progLo, offset - 1);
    mem.codeOffset = offset;
    // An offset past the top leaves progLo equal to progHi, which driver_setupMemory takes to mean
    // that no program memory is left to add.
    mem.progLo = std::min(offset, mem.progHi);
}

uint32_t driver_codeOffsetValue()
{
    return mem.codeOffset;
}

void driver_setupMemory()
{
    if (cf.f_std == 2)
        cf.f_longlong = 3;
    const chip_info_t *ci = co.device;
    if (!ci || !mem.initialised)
        return;
    add_space("stack", 2, "Data stack space", LISTS_UNIT_BYTES, true);
    add_space("heap", 7, "Data heap space", LISTS_UNIT_BYTES, true);
    // Setting 4 is resolved by ROM size: a top of 0xFFFF or 0x10000 gives 1, a top of 0x1FFFF
    // gives 2.
    if (ov.cp == 4)
        ov.cp = ci->c_romtop < 0x10001 ? 1 : 2;
    lists_space_t *code = zep18_space("code"), *data = zep18_space("data");
    if (script_in_use()) {
        const lkr_script_t *script = co.lkrModels[0];
        for (hash_t *regions : {script->code_regions, script->data_regions}) {
            vec_t *names = regions ? hash_keys(regions) : nullptr;
            // Sorting by name makes the order in which regions are added, and so the resulting
            // lists, independent of the hash order.
            if (names)
                vec_sort(names, [](const void *a, const void *b) {
                    return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
                });
            for (uint32_t i = 0; names && i < vec_size(names); i++)
                zep18_addRegion(static_cast<const lkr_region_t *>(hash_lookup(regions, vec_elementAt(names, i))));
            vec_free(names);
        }
        if (!mem.sectionRegions)
            mem.sectionRegions = hash_new(5, hash_strhash, hash_strcmp);
        for (uint32_t i = 0; script->sections && i < vec_size(script->sections); i++) {
            auto *sec = static_cast<const lkr_section_t *>(vec_elementAt(script->sections, i));
            // The first section of a given name wins. The region name is handed over without a
            // copy, so the script must outlive the lookups in zep18_sectionRegion.
            if (sec->name && sec->region && !hash_haskey(mem.sectionRegions, sec->name))
                hash_insert(mem.sectionRegions, strcache_dup(sec->name), const_cast<char *>(sec->region->name));
        }
    } else if (!data || !data->replaced) {
        zep18_addRange(1, ci->c_accessram.lo, ci->c_accessram.hi);
        add_device_ranges(ci->c_gprbanks, 1);
        add_device_ranges(ci->c_sfrbanks, 1);
        // External memory also serves as data: FARRAM lives there.
        if (ci->c_extmem.lo || ci->c_extmem.hi)
            zep18_addRange(1, ci->c_extmem.lo, ci->c_extmem.hi);
    }
    const bool codeReplaced = code && code->replaced;
    auto freeBytes = [](const char *space) {
        const lists_space_t *s = zep18_space(space);
        return s ? lists_spaceFreeSize(s) : 0u;
    };
    if (!codeReplaced) {
        // After a code offset only the part from the offset up is added; the addresses below it
        // already carry a used mark.
        if (mem.savedProgram) {
            if (mem.progLo != mem.progHi)
                zep18_addRange(0, mem.progLo, mem.progHi);
        } else if (ci->c_romtop) {
            zep18_addRange(0, 0, ci->c_romtop);
        }
    }
    // Same rule as for ID and EEPROM memory below: when the code space is marked replaced, the
    // device's range is added only if the space has no free bytes. A missing space counts as
    // having none.
    if (ci->c_config.defined && (!codeReplaced || freeBytes("config") == 0))
        zep18_addRange(0, ci->c_config.range.lo, ci->c_config.range.hi);
    if (ci->c_idloc.defined && !(codeReplaced && freeBytes("idloc")))
        zep18_addRange(0, ci->c_idloc.range.lo, ci->c_idloc.range.hi);
    if ((ci->c_eeprom.lo || ci->c_eeprom.hi) && !(codeReplaced && freeBytes("eedata")))
        zep18_addRange(0, ci->c_eeprom.lo, ci->c_eeprom.hi);

    uint32_t depth = ci->c_stackdepth;
    const uint32_t dbg = ov.debugger;
    vec_t *dram = nullptr, *drom = nullptr;
    // Only values of exactly 4 or 0x20 choose the first pair of lists; otherwise any of the listed
    // bits chooses the second. Either list may be null.
    if (dbg == 4 || dbg == 0x20) {
        dram = ci->c_kdx2ram;
        drom = ci->c_kdx2rom;
    } else if (dbg & (8 | 0x10 | 0x800 | 0x40 | 0x80 | 0x1000 | 0x100 | 0x200 | 0x400)) {
        dram = ci->c_vorniskram;
        drom = ci->c_vorniskrom;
    }
    if (dram || drom) {
        // Debugger memory also costs one hardware stack level, 31 becoming 30; a depth of 0 stays
        // 0 instead of wrapping.
        depth = depth ? depth - 1 : 0;
        md_setDebuggerHwstk(main_metadata(), 1);
        reserve_debugger(dram, "data");
        reserve_debugger(drom, "code");
    } else {
        md_setDebuggerHwstk(main_metadata(), 0);
    }
    md_setHwstkSize(main_metadata(), depth);

    const uint32_t cstart = ci->c_accessram.lo, cend = ci->c_accessram.hi;
    // Runtime bit 0x800 takes the first byte of access RAM away from the two classes.
    if (ov.runtime & 0x800)
        for (const char *name : {"COMRAM", "BIGRAM"})
            if (lists_class_t *c = zep18_findClass(name))
                lists_addClassRange(c, LISTS_USED, cstart, cstart, 0);
    if (ov.isa == 1) {
        const uint32_t a = cstart / 256;
        lists_class_t *bank = zep18_findClass(strcache_printf("BANK%u", a));
        lists_class_t *ram = zep18_findClass("RAM");
        // Access RAM was split off from the bank, so the bank's first range may start above it.
        // With access RAM 0..0x7F in bank 0, l is 0x80, and 0..0x7F is handed back to RAM and
        // BANK0.
        const uint32_t l = bank && bank->ranges ? bank->ranges->lo : 0;
        if (l > 0)
            for (lists_class_t *c : {ram, bank})
                if (c)
                    lists_addClassRange(c, LISTS_RANGES, 0, l - 1, c->boundary);
        // Splits access RAM after 96 bytes. For 0..0x7F, RAM and BANK0 lose 0x60..0x7F here and
        // COMRAM loses 0..0x5F below, so the two sides do not compete for a byte. The 64-bit casts
        // keep the sum from wrapping.
        if (static_cast<int64_t>(cstart) + 96 < static_cast<int64_t>(cend))
            for (lists_class_t *c : {ram, bank})
                if (c)
                    lists_addClassRange(c, LISTS_USED, cstart + 96, cend, 0);
        if (lists_class_t *c = zep18_findClass("COMRAM"))
            lists_addClassRange(c, LISTS_USED, cstart, cstart + 95, 0);
    }
    const uint32_t t = chip_getRamTop(ci);
    // Rounds the RAM top up to a multiple of 256 and takes the last address before it: 0xF5F gives
    // 0xFFF.
    const uint32_t r = ((t + 255) & ~0xFFu) - 1;
    // Constants of this class are kept off 0..r, with 0x10000 as the step for repeating the
    // stretch. SMALLCONST is barred from the first stretch only.
    if (lists_class_t *c = zep18_findClass("MEDIUMCONST"))
        lists_addRepeatedRange(c, LISTS_USED, 0, r, 0x10000);
    if (lists_class_t *c = zep18_findClass("SMALLCONST"))
        lists_addClassRange(c, LISTS_USED, 0, r, 0);
    // Comes last, because a class that has no range by now is taken out of its space.
    zep18_finishClasses();
}

void driver_describePsects()
{
    // The class is created here, after zep18_finishClasses has run, with a range of just address
    // 0.
    if (lists_space_t *s = zep18_space("stack"))
        lists_addClassRange(lists_addClass(s, "STACK", LISTS_UNIT_BYTES, 0, 0, 0), LISTS_RANGES, 0, 0, 0);
    if (lists_space_t *s = zep18_space("heap"))
        lists_addClassRange(lists_addClass(s, "HEAP", LISTS_UNIT_BYTES, 0, 0, 0), LISTS_RANGES, 0, 0, 0);
    const bool hivt = co.device && chip_supportsHIVT(co.device);
    struct row_t {
        const char *cls, *psect;
        bool bit;
        const char *description;
        bool vectorless; // only on devices without a hardware vector table
    };
    static const row_t rows[] = {
        {"STACK", "stack", false, "Data stack space", false},
        {"HEAP", "heap", false, "Data heap space", false},
        {"COMRAM", "rdata", false, "Near RAM initialized data", false},
        {"CODE", "irdata", false, "Near RAM initialized data (ROM image)", false},
        {"COMRAM", "rbss", false, "Near RAM variables", false},
        {"RAM", "bss", false, "RAM variables", false},
        {"CODE", "idata", false, "RAM initialized data (ROM image)", false},
        {"RAM", "data", false, "RAM initialized data", false},
        {"COMRAM", "rbit", true, "Bit variables", false},
        {"CODE", "text", false, "Program and library code", false},
        {"CODE", "ftext0", false, "Arithmetic routine code", false},
        {"CODE", "init", false, "Initialization code", false},
        {"CODE", "intentry", false, "Interrupt context entry code", true},
        {"CODE", "sivt_lo", false, "Low-priority Software Interrupt Vector Table", true},
        {"CODE", "sivt_hi", false, "High-priority Software Interrupt Vector Table", true},
        {"CODE", "intcode", false, "Interrupt service routine", true},
        {"CODE", "intcode_body", false, "Interrupt service routine", true},
        {"CODE", "intret", false, "Interrupt context return code", true},
        {"CODE", "ctext", false, "Program and library code", false},
        {"CODE", "powerup", false, "Power on reset code", false},
        {"CODE", "vectors", false, "Rest vector", false},
        {"CODE", "clrtext", false, "Memory clearing code", false},
        {"CONST", "const", false, "Strings and constant data", false},
        {"COMRAM", "struct", false, "Structure return area", false},
        {"BIGRAM", "intsave_r", false, "Registers saved on interrupt", false},
        {"COMRAM", "temp", false, "Temporary RAM data", false},
        {"EEDATA", "eeprom_da", false, "User-programmed EEPROM data", false},
        {"CONFIG", "config", false, "Device configuration words", false},
        {"IDLOC", "idloc", false, "User ID registers", false},
        {"COMRAM", "nvbit", true, "Persistent bit variables", false},
        {"COMRAM", "bitnvCOMRAM", true, "Persistent bit variables", false},
        {"COMRAM", "bitbssCOMRAM", true, "Bit variables", false},
        {"COMRAM", "nvrram", false, "Persistent Near RAM variables", false},
        {"BIGRAM", "bigbss", false, "Large RAM variables", false},
        {"BIGRAM", "bigdata", false, "Large initialized RAM variables", false},
        {"CODE", "ibigdata", false, "Large initialized RAM variables (ROM image)", false},
        {"CODE", "ifardata", false, "Off-chip initialized variables (ROM image)", false},
        {"FARRAM", "farbss", false, "Off-chip variables", false},
        {"FARRAM", "fardata", false, "Off-chip initialized variables", false},
    };
    for (const row_t &r : rows) {
        if (r.vectorless && hivt)
            continue;
        // A class dropped for lack of memory is not found, and its psects are skipped without a
        // message; a device with no EEPROM range thus gets no "eeprom_da".
        lists_class_t *c = lists_findClassInSpaces(zep18_spaces(), r.cls);
        if (c)
            lists_addPsect(c, r.psect, r.bit ? LISTS_UNIT_BITS : LISTS_UNIT_BYTES, r.description, 0, 0, 0);
    }
}

int driver_reserveAbsPsect(const char *cls, uint32_t address, uint32_t length)
{
    // Returns 0 only for an unknown class, so a caller can tell that case from a length of 0,
    // which succeeds with nothing to reserve.
    lists_class_t *c = lists_findClassInSpaces(zep18_spaces(), cls);
    if (!c)
        return 0;
    if (length == 0)
        return 1;
    // The classes of a space overlap, so the stretch is marked in each of them: address 0x500 with
    // length 16 blocks 0x500..0x50F. Length 0 has to be ruled out first, or the end would fall
    // before the start.
    for (lists_class_t *k = c->space ? c->space->classes : c; k; k = k->next)
        lists_addClassRange(k, LISTS_USED, address, address + length - 1, 0);
    return 1;
}

void driver_hideUnusedSpaces()
{
    // The register classes leave the data space but stay in the class table. zep18_findClass can
    // still return them, which works because retire keeps them allocated.
    if (lists_space_t *data = zep18_space("data"))
        for (const char *name : {"SFR", "BIGSFR"})
            if (lists_class_t *c = lists_findClass(data, name))
                retire(data, c);
    const bool reent = md_getAttribute(main_metadata(), "any_reent___") != 0;
    // The stack space is hidden only if the metadata reports no any_reent___ attribute and the
    // stack option is 1; the heap space is hidden when the heap was not used.
    if (lists_space_t *s = zep18_space("stack"))
        s->hidden = !reent && ov.stack == 1;
    if (lists_space_t *s = zep18_space("heap"))
        s->hidden = !shalloc_heapUsed();
}

void zep18_memoryReset()
{
    // The table refers to classes, so it goes before the spaces that own them.
    if (mem.classTab)
        hash_free(mem.classTab);
    if (mem.spaces)
        lists_freeSpaces(mem.spaces);
    // Retired classes are no longer reachable through mem.spaces and need their own release.
    if (mem.unlinked.classes) {
        // A copy on the heap, since the spaces are freed as a list.
        auto *held = static_cast<lists_space_t *>(calloc(1, sizeof(lists_space_t)));
        held->classes = mem.unlinked.classes;
        lists_freeSpaces(held);
    }
    if (mem.sectionRegions)
        hash_free(mem.sectionRegions);
    // Clears the pointers just freed along with the flags, so that zep18_initClasses can run again
    // for another device.
    mem = memory_state_t{};
}
