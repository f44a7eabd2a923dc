/*
 * Brings configuration values from the symbol table into the cfg registers and writes those
 * registers out as assembly. config_init sets up the device's data file first, config_applySymbols
 * then programs registers from the __CFG_ and __LITCFG_ symbols, and config_writeAssembly walks
 * the registers one program unit at a time, leaving out units with nothing programmed unless all
 * are wanted. The unit's shape is the shared punit, set anew for each register that starts a unit.
 * While cfg is disabled, applying, writing and the path lookups return at once.
 */
#include "config.h"

#include <cstring>
#include <string>

#include "alert.h"
#include "cfgdata.h"
#include "chip.h"
#include "chipinfo.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "state.h"
#include "stringcache.h"
#include "sym_table.h"

namespace {

// A unit is count addresses, delta apart, starting at a multiple of align.
struct punit_t {
    uint32_t count = 2, delta = 1, align = 2;
};
punit_t punit;

int is_cfg_symbol(const char *name)
{
    return config_isCfgSymbol(name) ? 1 : 0;
}

// An empty or null name stands for the device's alias, or its own name if it has no alias. Name
// "ABC" and kind "cfgmap" give cfgmap/abc.cfgmap under the data directory; only the file name is
// lowered. The result is null while cfg is disabled.
const char *data_path(const char *name, const char *kind)
{
    if (!cfg_is_enabled())
        return nullptr;
    const chip_info_t *ci = co.device;
    const char *base = name && *name ? name : ci ? (ci->c_alias && *ci->c_alias ? ci->c_alias : ci->c_name) : "";
    const char *dat = reg_instdir(REG_DAT);
    const char *file = strcache_lower(strcache_printf("%s.%s", base, kind));
    const char *path = strcache_path_join(strcache_path_join(dat ? dat : "", kind), file);
    if (!osd_exists(path))
        alert_noloc(1364, path);
    return path;
}

bool programmed(const cfg_reg_t *reg)
{
    return reg && (reg->programmed || reg->state != CFG_UNSET);
}

// The state selects just the comment lines; the register's value is written in each case. An unset
// register that has settings also raises alert 1311.
void describe(FILE *out, cfg_reg_t *g)
{
    const char *name = cfg_get_reg_name(g);
    fprintf(out, "\n; Config register %s%s@ 0x%X\n", name ? name : "", name && *name ? " " : "", g->address);
    switch (g->state) {
    case CFG_PROGRAMMED:
        fputs(";\tusing specified literal value\n", out);
        break;
    case CFG_UNSET:
        if (cfg_count_settings(g))
            alert_noloc(1311, g->address);
        fputs(";\tunspecified using default value\n", out);
        break;
    default:
        for (uint32_t i = 0; g->settings && i < vec_size(g->settings); i++) {
            auto *s = static_cast<const cfg_setting_t *>(vec_elementAt(g->settings, i));
            fprintf(out, ";\t%s\n", s->description ? s->description : "");
            const char *sname = cfg_get_setting_name(s);
            if (s->state == CFG_NAMED && s->chosen)
                fprintf(out, ";\t%s = %s, %s\n", sname, cfg_get_value_name(s->chosen),
                        s->chosen->description ? s->chosen->description : "");
            else if (s->state == CFG_PROGRAMMED)
                fprintf(out, ";\t%s = 0x%X, user specified literal\n", sname, s->number);
            else
                fprintf(out, ";\t%s = 0x%X, unprogrammed default\n", sname, cfg_normalize_value(s, g->value));
        }
        break;
    }
    fputs("\n", out);
    driver_configWord(out, g->address, g->mask, g->value);
}

// Which memory an address lies in and where that memory starts.
const char *memory_of(uint32_t address, uint32_t *start)
{
    const chip_info_t *ci = co.device;
    if (!ci)
        return nullptr;
    if (chip_isConfigAddr(ci, address)) {
        *start = ci->c_config.range.lo;
        return "config";
    }
    if (chip_isIDLocAddr(ci, address)) {
        *start = ci->c_idloc.range.lo;
        return "idloc";
    }
    return nullptr;
}

} // namespace

bool config_isCfgSymbol(const char *name)
{
    return name && (strncmp(name, "__CFG_", 6) == 0 || strncmp(name, "__LITCFG_", 9) == 0);
}

// Named symbols go first and literal ones second, so a literal value for a whole register replaces
// what the names built up.
void config_applySymbols()
{
    if (!cfg_is_enabled())
        return;
    symt_setFilter(is_cfg_symbol);
    symt_next(0);
    while (const char *sym = symt_next(1)) {
        if (strncmp(sym, "__CFG_", 6) != 0)
            continue;
        // "__CFG_A$B" splits into n "A" and v "B", and the symbol's own value is not used.
        // "__CFG_A" leaves v empty, and the number x then programs the register or setting called
        // A.
        const char *rest = sym + 6;
        const char *dollar = strchr(rest, '$');
        const std::string n = dollar ? std::string(rest, dollar) : std::string(rest);
        const std::string v = dollar ? std::string(dollar + 1) : std::string();
        const uint32_t x = symt_value(sym);
        cfg_setting_t *setting = cfg_find_setting(n.c_str());
        cfg_reg_t *reg = cfg_find_reg_by_name(n.c_str());
        DB_ASSERT(!(setting && reg));
        if (reg && !setting && v.empty()) {
            cfg_program_reg_value(reg, x);
            reg->programmed = 1;
        } else if (setting && v.empty()) {
            cfg_program_setting_value(setting, x);
            if (setting->reg) {
                setting->reg->state = CFG_NAMED;
                setting->reg->programmed = 1;
            }
        } else if (!v.empty()) {
            if (cfg_setting_t *s = cfg_program_setting(n.c_str(), v.c_str()); s && s->reg) {
                s->reg->state = CFG_NAMED;
                s->reg->programmed = 1;
            }
        }
    }
    symt_next(0);
    while (const char *sym = symt_next(1)) {
        if (strncmp(sym, "__LITCFG_", 9) != 0)
            continue;
        const char *text = sym + 9;
        uint32_t address = 0;
        cfg_reg_t *reg = cfg_parse_number(text, &address) ? cfg_find_reg_by_addr(address) : nullptr;
        if (!reg) {
            alert_noloc(1354, text);
            continue;
        }
        const uint32_t value = symt_value(sym);
        // Compared before the overwrite below: a literal that repeats the programmed value passes
        // silently, a different one raises alert 1373.
        if (reg->programmed && reg->value != value)
            alert_noloc(1373, reg->address);
        reg->programmed = 1;
        reg->value = value;
        reg->state = CFG_PROGRAMMED;
    }
    // The filter would otherwise stay in force and hide other symbols from later walks of the
    // table.
    symt_setFilter(nullptr);
}

// count * delta must fit in align so that neighbouring units do not overlap, and
// config_writeAssembly divides by align.
void config_setProgUnit(uint32_t count, uint32_t delta, uint32_t align)
{
    DB_ASSERT(count && delta && align && count * delta <= align);
    punit = punit_t{count, delta, align};
}

// Must run before punit is read for a register. Outside the ID locations a unit is two single
// addresses; an ID location is one two-address word if its mask exceeds 255, else one address.
void driver_configUnit(const cfg_reg_t *reg)
{
    const chip_info_t *ci = co.device;
    if (!ci || !chip_isIDLocAddr(ci, reg->address))
        config_setProgUnit(2, 1, 2);
    else if (reg->mask > 255)
        config_setProgUnit(1, 2, 2);
    else
        config_setProgUnit(1, 1, 1);
}

// org counts from the start of the psect: with a start of 0x100, address 0x103 and mask 0xFF give
// "org 0x3" and a db. A mask of 256 or more gives a dw. An address in neither memory writes
// nothing.
void driver_configWord(FILE *out, uint32_t address, uint32_t mask, uint32_t value)
{
    uint32_t start = 0;
    const char *psect = memory_of(address, &start);
    DB_ASSERT(psect != nullptr);
    if (!psect)
        return;
    fprintf(out, "\tpsect %s\t\n\t\torg 0x%X\n\t\td%c 0x%X\n", psect, address - start, mask < 256 ? 'b' : 'w', value);
}

void driver_configPad(FILE *out, uint32_t address)
{
    driver_configWord(out, address, 0xFF, 0xFF);
}

void config_writeAssembly(FILE *out)
{
    if (!cfg_is_enabled() || !cfg_load())
        return;
    cfg_rewind();
    // The walk needs ascending addresses, since it skips covered registers by comparing with the
    // unit's end.
    cfg_sort_regs();
    cfg_rewind();
    const bool all = (cf.f_runtime & RT_CONFIG) != 0;
    for (cfg_reg_t *r = cfg_next_reg(); r;) {
        driver_configUnit(r);
        // Rounds down to the unit's start: address 5 with align 2, count 2 and delta 1 gives s 4
        // and end 6, so address 4 is written too, even if no register lies there.
        const uint32_t s = r->address / punit.align * punit.align;
        const uint32_t end = s + punit.count * punit.delta;
        // One programmed address is enough to write the whole unit; its other addresses then get
        // their default value or padding.
        bool any = false;
        for (uint32_t a = s; a < end; a += punit.delta)
            any = any || programmed(cfg_find_reg_by_addr(a));
        cfg_reg_t *next = cfg_next_reg();
        for (uint32_t a = s; a < end; a += punit.delta) {
            if (!any && !all)
                continue;
            cfg_reg_t *g = cfg_find_reg_by_addr(a);
            if (!g) {
                fputs("\n; Padding undefined space\n", out);
                driver_configPad(out, a);
                continue;
            }
            describe(out, g);
        }
        // Registers the unit covered are done.
        while (next && next->address < end)
            next = cfg_next_reg();
        r = next;
    }
    fputs("\n", out);
}

const char *config_cfgdataPath(const char *name)
{
    return data_path(name, "cfgdata");
}

const char *config_cfgmapPath(const char *name)
{
    return data_path(name, "cfgmap");
}

void config_init()
{
    if (!co.device)
        return;
    const char *base = co.device->c_alias && *co.device->c_alias ? co.device->c_alias : co.device->c_name;
    const char *dat = reg_instdir(REG_DAT);
    // Built here and not through config_cfgdataPath, which raises an alert for a missing file
    // before the test-device exception could apply.
    const char *path = strcache_path_join(strcache_path_join(dat ? dat : "", "cfgdata"),
                                          strcache_lower(strcache_printf("%s.cfgdata", base)));
    // Only a test device may come without its configuration data; for any
    // other its absence is fatal when the data is first read.
    if (!osd_exists(path) && chipinfo_isTestChip(co.device)) {
        cfg_disable();
        return;
    }
    cfg_init(path);
}

// The unit shape goes back to 2, 1, 2 along with the cfg state, so nothing carries over from an
// earlier device.
void config_reset()
{
    punit = punit_t{};
    cfg_reset();
}
