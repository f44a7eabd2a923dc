// Configuration settings and the configuration and ID-location psects.
#include "ascfg.h"

#include <deque>
#include <strings.h>

#include "alert.h"
#include "asexpr.h"
#include "asmodel.h"
#include "asnode.h"
#include "asops.h"
#include "assym.h"
#include "astokens.h"
#include "cfgdata.h"
#include "chip.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// Turns configuration directives into register values and later emits those values as ORG and DB
// nodes in the config and idloc psects. Directive text is split into name and value pairs, each
// name is classified as a register, a setting or a switch, and the value is stored through the
// record found. The switches, the named flags, the geometry of the current programming unit and
// the emitted data items are shared through cs. cfg_make_psects works from what the directives
// left behind, so it has to run after the last of them.
struct switch_t {
    const char *name;
    unsigned kind; // 0 on/off, 1 off/auto/always
    uint32_t value;
};

// Indexed by cfg_switch_id_t, so the order must match the enum. A switch added there needs an
// entry here and in cfgstate_t::switches; otherwise its name is null and find_switch passes that
// to strcasecmp.
constexpr switch_t initial_switches[CFG_SW_COUNT] = {
    {"default_configs", 1, CFG_SW_AUTO}, {"default_idlocs", 1, CFG_SW_OFF}, {"pad_punits", 0, 0},
    {"apply_mask", 0, 1}, {"ignore_cmsgs", 0, 1},
};

struct cfgstate_t {
    switch_t switches[CFG_SW_COUNT] = {initial_switches[0], initial_switches[1], initial_switches[2],
                                       initial_switches[3], initial_switches[4]};
    // Both flags are set as soon as cfg_classify recognizes a name, even if programming then
    // fails. The auto state of the default switches depends on them.
    bool config_named = false;
    bool idloc_named = false;
    // Geometry of the current unit: numcregs addresses, delta apart, from a multiple of alignment.
    // None may be zero, since the loops step by delta and the start is found modulo alignment.
    uint32_t numcregs = 1, delta = 1, alignment = 1;
    as_symbol_t *config = nullptr;
    as_symbol_t *idloc = nullptr;
    // Each DB node points to its item here. A deque leaves earlier elements in place as it grows
    // at the end, where a vector would move them.
    std::deque<as_dataitem_t> items;
} cs;

bool is_config_addr(uint32_t address)
{
    const chip_info_t *dev = as_device();
    return dev && chip_isConfigAddr(dev, address);
}

bool is_idloc_addr(uint32_t address)
{
    const chip_info_t *dev = as_device();
    return dev && chip_isIDLocAddr(dev, address);
}

// The match ignores case. The pointer leads into cs, so writing through it changes the live
// switch.
switch_t *find_switch(const char *name)
{
    for (switch_t &sw : cs.switches)
        if (strcasecmp(sw.name, name) == 0)
            return &sw;
    return nullptr;
}

// ascfg_reset does not make this call, so cfg_classify repeats it before each lookup; the two
// programming functions repeat it after changing a switch.
void apply_ignore_cmsgs()
{
    cfg_ignore_cmsgs(cs.switches[CFG_SW_IGNORE_CMSGS].value != 0);
}

// An address outside the configuration range counts as an ID location, which is also the outcome
// when there is no device.
void note_named(uint32_t address)
{
    if (is_config_addr(address))
        cs.config_named = true;
    else
        cs.idloc_named = true;
}

void unknown(const char *what, uint64_t value)
{
    alert(1363, what, strcache_printf("0x%llX", static_cast<unsigned long long>(value)));
}

void programmed_by_settings(cfg_reg_t *reg)
{
    reg->programmed = 1;
    reg->state = CFG_NAMED;
}

// The largest field value of a setting.
uint32_t field_limit(const cfg_setting_t *s)
{
    return cfg_normalize_value(s, s->mask);
}

void comment(const char *text)
{
    comment_line(text);
}

as_symbol_t *value_psect(bool idloc)
{
    // A reference to the cached pointer, so the lookup below fills cs.idloc or cs.config and the
    // attributes are set only for the first value placed since a reset.
    as_symbol_t *&ps = idloc ? cs.idloc : cs.config;
    if (!ps) {
        ps = sym_lookup(idloc ? "idloc" : "config", AS_SYM_PSECT);
        ps->s_flags |= AS_SYM_GLOBAL | AS_SYM_OVRLD | AS_SYM_ABS;
        ps->s_psect.p_noexec = 1;
        ps->s_psect.p_space = idloc ? 5 : 4;
        ps->s_psect.p_delta = 1;
        ps->s_psect.p_class = sym_lookup(idloc ? "IDLOC" : "CONFIG", AS_SYM_CLASS);
    }
    return ps;
}

void write_register(cfg_reg_t *q)
{
    cfg_emit_msgs(q);
    cfg_place_value(q->address, q->mask, q->value, cs.switches[CFG_SW_APPLY_MASK].value != 0);
}

} // namespace

uint32_t cfg_switch_value(unsigned id)
{
    // An id out of range reads as CFG_SW_OFF.
    return id < CFG_SW_COUNT ? cs.switches[id].value : 0;
}

bool cfg_is_switch(const char *name)
{
    return find_switch(name) != nullptr;
}

// Registers are tried first, then settings, then switches, so a name used twice goes to the
// earlier kind. The return code tells which type *record points to, and callers must cast by it;
// for CFG_IS_UNKNOWN *record is left untouched. Finding a register or setting also sets a named
// flag, so even a mere lookup can influence cfg_make_psects.
int cfg_classify(const char *what, void **record)
{
    apply_ignore_cmsgs();
    if (cfg_reg_t *r = cfg_find_reg_by_name(what)) {
        note_named(r->address);
        *record = r;
        return CFG_IS_REGISTER;
    }
    if (cfg_setting_t *s = cfg_find_setting(what)) {
        note_named(s->reg->address);
        *record = s;
        return CFG_IS_SETTING;
    }
    if (switch_t *sw = find_switch(what)) {
        *record = sw;
        return CFG_IS_SWITCH;
    }
    return CFG_IS_UNKNOWN;
}

void cfg_prog_with_name(const char *what, const char *with)
{
    void *rec = nullptr;
    switch (cfg_classify(what, &rec)) {
    case CFG_IS_SWITCH: {
        auto *sw = static_cast<switch_t *>(rec);
        // -1 marks a word that does not suit this kind of switch: "on" for default_configs leaves
        // v at -1, raises alert 1361 and keeps the old value.
        int v = -1;
        if (sw->kind == 0) {
            if (strcasecmp(with, "on") == 0)
                v = 1;
            else if (strcasecmp(with, "off") == 0)
                v = 0;
        } else if (strcasecmp(with, "always") == 0) {
            v = CFG_SW_ALWAYS;
        } else if (strcasecmp(with, "off") == 0) {
            v = CFG_SW_OFF;
        } else if (strcasecmp(with, "auto") == 0) {
            v = CFG_SW_AUTO;
        }
        if (v < 0)
            alert_once(1361);
        else
            sw->value = static_cast<uint32_t>(v);
        apply_ignore_cmsgs();
        break;
    }
    case CFG_IS_SETTING: {
        auto *s = static_cast<cfg_setting_t *>(rec);
        if (cfg_program_setting_name(s, with))
            programmed_by_settings(s->reg);
        else
            alert(1363, what, with);
        break;
    }
    // A register ends up here too, since it takes numbers and not value names.
    default:
        alert(1363, what, with);
        break;
    }
}

void cfg_prog_with_value(const char *what, uint64_t value)
{
    void *rec = nullptr;
    switch (cfg_classify(what, &rec)) {
    case CFG_IS_SWITCH: {
        auto *sw = static_cast<switch_t *>(rec);
        // A three-way switch cannot be set to auto by number: 1 gives CFG_SW_ALWAYS although
        // CFG_SW_AUTO is 1.
        if (sw->kind == 0)
            sw->value = value != 0;
        else
            sw->value = value ? CFG_SW_ALWAYS : CFG_SW_OFF;
        apply_ignore_cmsgs();
        break;
    }
    case CFG_IS_REGISTER: {
        auto *r = static_cast<cfg_reg_t *>(rec);
        cfg_program_reg_value(r, static_cast<uint32_t>(value));
        r->programmed = 1;
        // The state picks the branch in cfg_make_psects: a register with settings is listed
        // setting by setting, one without is shown as a literal.
        if (cfg_count_settings(r)) {
            r->state = CFG_NAMED;
            // Bits outside the mask are taken from the default: mask 0x3F with default 0xFF adds
            // 0xC0.
            r->value |= ~r->mask & r->defvalue;
        } else {
            r->state = CFG_PROGRAMMED;
        }
        break;
    }
    case CFG_IS_SETTING: {
        // The range test has to come before the cast to 32 bits, which would cut 0x100000001 to 1.
        auto *s = static_cast<cfg_setting_t *>(rec);
        // a number wider than the field is no value of the setting
        if (value <= field_limit(s) && cfg_program_setting_value(s, static_cast<uint32_t>(value)))
            programmed_by_settings(s->reg);
        else
            unknown(what, value);
        break;
    }
    default:
        unknown(what, value);
        break;
    }
}

// Routes one pair by the kind of name and by whether the value parses as a number. The functions
// it calls classify the name again. It returns 0 in each case, so errors show only as alerts.
int prog_from_string_cb(const char *what, const char *with)
{
    void *rec = nullptr;
    uint32_t number;
    const bool is_number = cfg_parse_number(with, &number);
    switch (cfg_classify(what, &rec)) {
    case CFG_IS_SWITCH:
        if (is_number)
            cfg_prog_with_value(what, number);
        else
            cfg_prog_with_name(what, with);
        break;
    // A value name wins over a number, so a setting that has a value named "1" gets that value and
    // not the field content 1.
    case CFG_IS_SETTING:
        if (cfg_find_value_by_name(static_cast<cfg_setting_t *>(rec), with))
            cfg_prog_with_name(what, with);
        else if (is_number)
            cfg_prog_with_value(what, number);
        else
            alert(1363, what, with);
        break;
    case CFG_IS_REGISTER:
        if (is_number)
            cfg_prog_with_value(what, number);
        else
            alert(1363, what, with);
        break;
    default:
        alert(1363, what, with);
        break;
    }
    return 0;
}

void cfg_prog_from_string(const char *text)
{
    // The equals sign is not a separator, so "A=ON, B=OFF" is cut into A=ON and B=OFF.
    vec_t *tokens = strcache_split(text, "\" ,\r\t()");
    if (vec_size(tokens) == 0)
        alert_once(1361);
    else
        cfg_parse_pragma(tokens, [](const char *what, const char *with) { prog_from_string_cb(what, with); });
    vec_free(tokens);
}

// The product is taken in 64 bits, because 0x10000 times 0x10000 would wrap to 0 in 32 bits and
// pass the test. A geometry of 2, 1, 1 is refused since 2 exceeds 1, and becomes 2, 1, 2.
void cfg_set_punit(uint32_t numcregs, uint32_t delta, uint32_t alignment)
{
    // A device file with a zero or overlapping geometry would never end a
    // unit: the default geometry is used instead.
    if (!numcregs || !delta || !alignment || uint64_t{numcregs} * delta > alignment) {
        DB_ASSERT(numcregs && delta && alignment && uint64_t{numcregs} * delta <= alignment);
        numcregs = 2;
        delta = 1;
        alignment = 2;
    }
    cs.numcregs = numcregs;
    cs.delta = delta;
    cs.alignment = alignment;
}

// Sets the geometry for reg, so it must run before cs.alignment and the others are used for it. A
// geometry defined by the device wins; without one an ID location is a unit of its own and a
// configuration register belongs to a pair of adjacent addresses.
void cfg_punit_start(const cfg_reg_t *reg)
{
    const char *name = cfg_get_reg_name(reg);
    DB_ENTER("%s", name ? name : "");
    const chip_info_t *dev = as_device();
    const bool idloc = is_idloc_addr(reg->address);
    const chip_memspec_t *mem = dev ? (idloc ? &dev->c_idloc : &dev->c_config) : nullptr;
    const bool defined = mem && mem->programming.defined;
    TRACEF(idloc ? "Found User-id programming = %u" : "Found Config programming = %u", defined ? 1u : 0u);
    uint32_t n, d, a;
    if (defined) {
        n = mem->programming.numcregs;
        d = mem->programming.delta;
        a = mem->programming.alignment;
    } else if (idloc) {
        n = 1;
        // A mask of 0xFF gives 1 and a mask of 0x3FFF gives 2, the same widths cfg_place_value
        // uses for the data.
        d = a = reg->mask < 256 ? 1 : 2;
    } else {
        n = 2;
        d = 1;
        a = 2;
    }
    TRACEF("numcregs = %u", n);
    TRACEF("delta = %u", d);
    TRACEF("alignment = %u", a);
    cfg_set_punit(n, d, a);
    DB_EXIT("%s", name ? name : "");
}

void cfg_comment_settings(const cfg_reg_t *reg)
{
    vec_t *settings = cfg_get_settings(reg);
    for (uint32_t i = 0; i < vec_size(settings); i++) {
        auto *s = static_cast<cfg_setting_t *>(vec_elementAt(settings, i));
        comment(strcache_printf(";\t%s", s->description ? s->description : ""));
        switch (s->state) {
        // A named setting must have chosen set, as it is dereferenced without a test.
        case CFG_NAMED:
            comment(strcache_printf(";\t%s = %s, %s", cfg_get_setting_name(s), cfg_get_value_name(s->chosen),
                                    s->chosen->description ? s->chosen->description : ""));
            break;
        case CFG_PROGRAMMED:
            comment(strcache_printf(";\t%s = 0x%lX, user specified literal", cfg_get_setting_name(s),
                                    static_cast<unsigned long>(s->number)));
            break;
        default:
            // The number shown is the setting's field cut from the register's current value, not
            // s->number.
            comment(strcache_printf(";\t%s = 0x%lX, unprogrammed default", cfg_get_setting_name(s),
                                    static_cast<unsigned long>(cfg_normalize_value(s, reg->value))));
            break;
        }
    }
}

void cfg_place_value(uint32_t address, uint32_t mask, uint32_t value, bool apply_mask)
{
    (void)apply_mask; // the value is placed as it is
    as_symbol_t *ps = value_psect(is_idloc_addr(address));
    // Each value gets its own ORG in front of it, so gaps between registers need no filler.
    as_node_t *org = node_new();
    node_append(ps, org);
    org->op_type = TK_ORG;
    org->n_arg = address;
    org->n_op1.o_kind = AS_OPND_LITERAL;
    org->n_op1.o_value = expr_const(address);
    as_node_t *db = node_new();
    node_append(ps, db);
    db->op_type = TK_DB;
    db->n_subop = mask < 256 ? 1 : 2;
    as_dataitem_t *item = &cs.items.emplace_back();
    item->d_value = expr_const(value);
    db->n_data = item;
}

void cfg_pad_erased(uint32_t address)
{
    cfg_place_value(address, 255, 255, false);
}

// Handles the registers one unit at a time: a first pass over the unit finds out whether anything
// in it is programmed, a second one emits. If the configuration data cannot be loaded, nothing is
// placed.
void cfg_make_psects()
{
    if (!cfg_load())
        return;
    cfg_rewind();
    // The skip at the end of the inner loop assumes that the next register delivered is the one
    // just handled, which needs address order.
    cfg_sort_regs();
    const uint32_t def_configs = cs.switches[CFG_SW_DEFAULT_CONFIGS].value;
    const uint32_t def_idlocs = cs.switches[CFG_SW_DEFAULT_IDLOCS].value;
    const bool pad = cs.switches[CFG_SW_PAD_PUNITS].value != 0;
    while (cfg_reg_t *r = cfg_next_reg()) {
        cfg_punit_start(r);
        // With alignment 2, a register at 5 belongs to the unit starting at 4; two registers with
        // delta 1 make that unit 4 and 5.
        const uint64_t start = r->address - r->address % cs.alignment;
        // In 32 bits a unit at 0xFFFFFFFE would end at 0 and the loops would not run; here it ends
        // at 0x100000000.
        const uint64_t end = start + uint64_t{cs.numcregs} * cs.delta;
        bool any_programmed = false;
        for (uint64_t a = start; a < end; a += cs.delta) {
            const cfg_reg_t *q = cfg_find_reg_by_addr(static_cast<uint32_t>(a));
            any_programmed = any_programmed || (q && q->programmed);
        }
        for (uint64_t x = start; x < end; x += cs.delta) {
            const uint32_t addr = static_cast<uint32_t>(x);
            TRACEF("punit_address = 0x%lx", static_cast<unsigned long>(addr));
            // Under auto, one named register or setting anywhere in the configuration range is
            // enough to want defaults in all units of that range.
            const bool want_config = is_config_addr(addr) &&
                                     (def_configs == CFG_SW_ALWAYS || (def_configs == CFG_SW_AUTO && cs.config_named));
            const bool want_idloc = is_idloc_addr(addr) &&
                                    (def_idlocs == CFG_SW_ALWAYS || (def_idlocs == CFG_SW_AUTO && cs.idloc_named));
            if (!any_programmed && !want_config && !want_idloc)
                continue;
            TRACEF("\tprogram punit");
            cfg_reg_t *q = cfg_find_reg_by_addr(addr);
            if (q)
                TRACEF("creg_address = 0x%lx", static_cast<unsigned long>(q->address));
            if (!q) {
                // Without pad_punits the gap gets neither ORG nor data.
                if (pad) {
                    comment("; Padding undefined space");
                    cfg_pad_erased(addr);
                }
                continue;
            }
            const char *name = cfg_get_reg_name(q);
            comment(strcache_printf(";Config register %s%s@ 0x%lX", name ? name : "", name ? " " : "",
                                    static_cast<unsigned long>(q->address)));
            switch (q->state) {
            case CFG_PROGRAMMED:
                comment(";\tusing specified literal value");
                write_register(q);
                break;
            case CFG_NAMED:
                cfg_comment_settings(q);
                write_register(q);
                break;
            // No directive programmed this register: either defaults are wanted here or another
            // register of the unit is programmed. In the latter case alone it is written only if
            // pad_punits is on.
            default:
                if (cfg_count_settings(q))
                    alert(1311, static_cast<unsigned>(q->address));
                if (want_config || pad || want_idloc) {
                    comment(";\tunspecified, using default values");
                    cfg_comment_settings(q);
                    write_register(q);
                } else {
                    comment(";\tunspecified, skipping");
                }
                break;
            }
            // q follows r in address order and has now been handled
            if (q != r)
                cfg_next_reg();
        }
    }
}

as_symbol_t *cfg_config_psect()
{
    // Null as long as no configuration value has been placed since the last reset.
    return cs.config;
}

as_symbol_t *cfg_idloc_psect()
{
    return cs.idloc;
}

// Destroys the items that DB nodes point to and forgets both psects, so nodes emitted earlier must
// not be used afterwards. The programmed state of the registers is not held in cs and is not
// cleared here.
void ascfg_reset()
{
    cs = cfgstate_t{};
}
