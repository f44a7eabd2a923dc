/*
 * Loads a text table of hardware registers, their bit-field settings, the named values of those
 * and messages tied to value combinations, then records what a program sets in them. All of it
 * hangs off the single mod record: cfg_init names the file, and the first query that goes through
 * ensure() reads it. Names and numbers given by the user end in program_named or program_number,
 * which refuse conflicting settings and merge the bits into the register's value. cfg_emit_msgs
 * afterwards compares register values with the message records. Pointers handed out stay valid
 * until cfg_init or cfg_reset frees the data.
 */
#include "cfgdata.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"

namespace {

// The only state of the module. regs owns the registers; file_order and both hash tables point at
// the same records.
struct {
    // Null when no file was named, in which case the queries find nothing.
    const char *file;
    bool disabled;
    // Set once the tables are built; clearing it makes the next query read the file again.
    bool ready;
    // Messages stay off until cfg_ignore_cmsgs(false) is called.
    bool ignore_cmsgs = true;
    vec_t *regs;       // current order
    vec_t *file_order; // the order of the file, for name searches
    hash_t *by_address;
    hash_t *by_name;
    vec_t *cmsgs;
    // Cursor of cfg_next_reg into regs.
    uint32_t next;
    uint32_t line; // of the file being read
} mod;

// The address itself serves as the key, so nothing is allocated for it.
void *address_key(uint32_t address)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(address));
}

// The guard is needed because __builtin_ctz is undefined for 0. A mask of 0xF0 gives 4.
uint32_t trailing_zeros(uint32_t mask)
{
    return mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0;
}

const char *first_name(const vec_t *names)
{
    return vec_size(names) ? static_cast<const char *>(vec_elementAt(names, 0)) : "";
}

// The vector belongs to the record it is stored in and is released with it.
vec_t *split_names(const char *text)
{
    return strcache_split(strcache_trim(text), ",");
}

hash_t *name_table(uint32_t buckets)
{
    return hash_new(buckets, hash_strhash, hash_strcmp, __FILE__, __LINE__);
}

// Appends record to list and enters its names in table, making both on
// first use.
void add_named(vec_t **list, hash_t **table, uint32_t buckets, const vec_t *names, void *record)
{
    if (!*list)
        *list = vec_new(__FILE__, __LINE__);
    if (!*table)
        *table = name_table(buckets);
    // Each alias leads to the same record. A record without names still joins the list but cannot
    // be found by name.
    for (uint32_t i = 0; i < vec_size(names); i++)
        hash_insert(*table, vec_elementAt(names, i), record, __FILE__, __LINE__);
    vec_add(*list, record);
}

// Frees the name vectors but not the strings in them, which come from the string cache.
void free_setting(cfg_setting_t *s)
{
    for (uint32_t i = 0; i < vec_size(s->values); i++) {
        auto *v = static_cast<cfg_value_t *>(vec_elementAt(s->values, i));
        vec_free(v->names);
        free(v);
    }
    vec_free(s->values);
    if (s->values_by_name)
        hash_free(s->values_by_name);
    vec_free(s->names);
    free(s);
}

// Walks regs only: file_order holds the same pointers, and following both would free each register
// twice.
void free_data()
{
    for (uint32_t i = 0; i < vec_size(mod.regs); i++) {
        auto *r = static_cast<cfg_reg_t *>(vec_elementAt(mod.regs, i));
        for (uint32_t j = 0; j < vec_size(r->settings); j++)
            free_setting(static_cast<cfg_setting_t *>(vec_elementAt(r->settings, j)));
        vec_free(r->settings);
        if (r->settings_by_name)
            hash_free(r->settings_by_name);
        vec_free(r->names);
        free(r);
    }
    for (uint32_t i = 0; i < vec_size(mod.cmsgs); i++) {
        auto *m = static_cast<cfg_msg_t *>(vec_elementAt(mod.cmsgs, i));
        // A message borrows its settings and values from the registers, so only the vectors are
        // freed.
        vec_free(m->settings);
        vec_free(m->values);
        vec_free(m->matched);
        free(m);
    }
    vec_free(mod.regs);
    vec_free(mod.file_order);
    vec_free(mod.cmsgs);
    if (mod.by_address)
        hash_free(mod.by_address);
    if (mod.by_name)
        hash_free(mod.by_name);
    mod.regs = mod.file_order = mod.cmsgs = nullptr;
    mod.by_address = mod.by_name = nullptr;
    mod.next = 0;
    // mod.file is kept here, so it is up to the caller to replace or clear it.
    mod.ready = false;
}

void syntax_error()
{
    alert_text("E", "Syntax error in \"%s\" line %u", mod.file, mod.line);
}

// A whole hexadecimal field, blanks around it allowed.
bool hex_field(const std::string &text, uint32_t *out)
{
    const char *s = strcache_trim(text.c_str());
    char *end = nullptr;
    // Rejects an empty field, and also a sign, which strtoull would accept.
    if (!isxdigit(static_cast<unsigned char>(*s)))
        return false;
    // strtoull sets errno only on failure, so an old value must be cleared first.
    errno = 0;
    unsigned long long v = strtoull(s, &end, 16);
    // Anything left after the digits fails the field. The largest value accepted is FFFFFFFE.
    if (errno || *end || v >= 0xFFFFFFFFull)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// The fields of a record after its word: the first count - 1 fields end at
// a ':', the last one holds the rest of the line.
std::vector<std::string> fields(const char *rest, size_t count)
{
    std::vector<std::string> out;
    // With count 3, "3:ON,YES:see: note" gives "3", "ON,YES" and "see: note". A line with fewer
    // colons gives fewer fields, which the callers check.
    while (out.size() + 1 < count) {
        const char *colon = strchr(rest, ':');
        if (!colon)
            break;
        out.emplace_back(rest, static_cast<size_t>(colon - rest));
        rest = colon + 1;
    }
    out.emplace_back(rest);
    return out;
}

// The register and setting that the lines being read belong to: a CSETTING joins the last CWORD, a
// CVALUE the last CSETTING.
struct reader_t {
    cfg_reg_t *reg;
    cfg_setting_t *setting;
};

// Takes address, mask, default and an optional list of names. The record is built only after the
// three numbers have parsed, so a bad line leaves nothing behind.
void read_cword(reader_t *r, const char *rest)
{
    std::vector<std::string> f = fields(rest, 4);
    uint32_t address, mask, defvalue;
    if (f.size() < 3 || !hex_field(f[0], &address) || !hex_field(f[1], &mask) || !hex_field(f[2], &defvalue)) {
        syntax_error();
        return;
    }
    auto *reg = static_cast<cfg_reg_t *>(alloc_zeroed(sizeof(cfg_reg_t)));
    reg->address = address;
    reg->mask = mask;
    reg->defvalue = defvalue;
    // An unprogrammed register reads as its default.
    reg->value = defvalue;
    reg->state = CFG_UNSET;
    reg->names = split_names(f.size() > 3 ? f[3].c_str() : "");
    vec_add(mod.file_order, reg);
    hash_insert(mod.by_address, address_key(address), reg, __FILE__, __LINE__);
    // The name table comes with the first register that has names.
    if (vec_size(reg->names))
        add_named(&mod.regs, &mod.by_name, 23, reg->names, reg);
    else
        vec_add(mod.regs, reg);
    r->reg = reg;
    // A CVALUE must not attach to a setting of the previous register.
    r->setting = nullptr;
}

void read_csetting(reader_t *r, const char *rest)
{
    std::vector<std::string> f = fields(rest, 3);
    uint32_t mask;
    // A setting needs its register and at least one bit.
    if (!r->reg || f.size() < 2 || !hex_field(f[0], &mask) || !mask) {
        syntax_error();
        // Without this, the CVALUE lines after a bad CSETTING would land in the setting before it.
        r->setting = nullptr;
        return;
    }
    auto *s = static_cast<cfg_setting_t *>(alloc_zeroed(sizeof(cfg_setting_t)));
    s->mask = mask;
    s->names = split_names(f[1].c_str());
    s->description = strcache_trim(f.size() > 2 ? f[2].c_str() : "");
    s->state = CFG_UNSET;
    s->reg = r->reg;
    // Setting names are kept per register, which is why find_setting has to go through the
    // registers.
    add_named(&r->reg->settings, &r->reg->settings_by_name, 31, s->names, s);
    r->setting = s;
}

void read_cvalue(reader_t *r, const char *rest)
{
    std::vector<std::string> f = fields(rest, 3);
    uint32_t value;
    if (!r->setting || f.size() < 2 || !hex_field(f[0], &value)) {
        syntax_error();
        return;
    }
    auto *v = static_cast<cfg_value_t *>(alloc_zeroed(sizeof(cfg_value_t)));
    // Kept in register position, not shifted down: under mask 0x30 the file writes field value 2
    // as 20.
    v->value = value;
    v->names = split_names(f[1].c_str());
    v->description = strcache_trim(f.size() > 2 ? f[2].c_str() : "");
    v->setting = r->setting;
    add_named(&r->setting->values, &r->setting->values_by_name, 7, v->names, v);
}

// Declared early because read_cmsg needs it; it works on the registers read so far.
cfg_setting_t *find_setting(const char *name);

// A message issued without arguments must not ask for any.
bool takes_no_arguments(uint32_t msgno)
{
    if (!alert_valid_number(msgno))
        return false;
    const char *text = alert_lookup(msgno).text;
    // Stepping by two passes over both characters of "%%", so its second half is not taken for a
    // new directive. "100%% done" passes, "%s" does not.
    for (const char *p = text ? text : ""; (p = strchr(p, '%')); p += 2)
        if (p[1] != '%' && p[1] != 'm')
            return false;
    return true;
}

// Reads pairs and a decimal message number: "A=ON,B=OFF:1234" splits into A, ON, B, OFF. An odd
// number of tokens means a broken pair.
void read_cmsg(const char *rest)
{
    std::vector<std::string> f = fields(rest, 2);
    vec_t *tokens = strcache_split(f[0].c_str(), ",=");
    char *end = nullptr;
    const char *number = f.size() > 1 ? strcache_trim(f[1].c_str()) : "";
    errno = 0;
    unsigned long msgno = strtoul(number, &end, 10);
    if (f.size() < 2 || vec_size(tokens) % 2 || !isdigit(static_cast<unsigned char>(*number)) || *end || errno ||
        msgno > 0xFFFFFFFFul) {
        vec_free(tokens);
        syntax_error();
        return;
    }
    auto *m = static_cast<cfg_msg_t *>(alloc_zeroed(sizeof(cfg_msg_t)));
    m->msgno = static_cast<uint32_t>(msgno);
    m->settings = vec_new(__FILE__, __LINE__);
    m->values = vec_new(__FILE__, __LINE__);
    m->matched = vec_new(__FILE__, __LINE__);
    bool complete = true;
    for (uint32_t i = 0; i + 1 < vec_size(tokens); i += 2) {
        const char *sname = static_cast<const char *>(vec_elementAt(tokens, i));
        const char *vname = static_cast<const char *>(vec_elementAt(tokens, i + 1));
        cfg_setting_t *s = find_setting(sname);
        // An unknown setting also leaves v null, so the single test of v below covers both errors.
        cfg_value_t *v = s ? cfg_find_value_by_name(s, vname) : nullptr;
        if (!s)
            alert_text("E", "CMSG record (at %s:%u) references undefined CSETTING (%s)", mod.file, mod.line, sname);
        else if (!v)
            alert_text("E", "CMSG record (at %s:%u) references undefined CVALUE (%s)", mod.file, mod.line, vname);
        if (!v) {
            // Carries on after an undefined name so that the other pairs of the record are checked
            // and reported too.
            complete = false;
            continue;
        }
        vec_add(m->settings, s);
        vec_add(m->values, v);
        // Holds a place for each pair; cfg_emit_msgs fills it when the pair has matched.
        vec_add(m->matched, nullptr);
    }
    vec_free(tokens);
    if (complete && m->msgno && !takes_no_arguments(m->msgno)) {
        alert_text("E", "CMSG record (at %s:%u) names message %u, which cannot be issued alone", mod.file,
                   mod.line, m->msgno);
        complete = false;
    }
    // A record without pairs must not be kept, since its 0 matches would equal its 0 settings and
    // the message would come out at once. Message number 0 is dropped here without a report.
    if (complete && m->msgno && vec_size(m->settings)) {
        vec_add(mod.cmsgs, m);
        return;
    }
    vec_free(m->settings);
    vec_free(m->values);
    vec_free(m->matched);
    free(m);
}

// Called by ensure() alone, after free_data or at the start, when the tables are null.
void read_file()
{
    FILE *f = fopen(mod.file, "r");
    if (!f) {
        alert(141, "configuration registers data", mod.file);
        // cleanup must not return, as the code below uses f.
        cleanup(1);
    }
    mod.regs = vec_new(__FILE__, __LINE__);
    mod.file_order = vec_new(__FILE__, __LINE__);
    // mod.by_name is not made here and stays null if no register has a name.
    mod.by_address = hash_new(23, hash_voidhash, hash_voidcmp, __FILE__, __LINE__);
    mod.cmsgs = vec_new(__FILE__, __LINE__);
    mod.line = 0;
    reader_t r = {};
    while (char *text = read_line(f)) {
        mod.line++;
        size_t n = strlen(text);
        while (n && (text[n - 1] == '\n' || text[n - 1] == '\r'))
            text[--n] = 0;
        const char *p = text + strspn(text, " \t\f\v");
        const char *colon = strchr(p, ':');
        if (!*p || *p == '#') {
            // comment or empty
        } else if (!colon) {
            syntax_error();
        } else {
            // The word must match exactly: lower case or a blank before the colon makes it a
            // syntax error.
            std::string word(p, static_cast<size_t>(colon - p));
            if (word == "CWORD") {
                read_cword(&r, colon + 1);
            } else if (word == "CSETTING") {
                read_csetting(&r, colon + 1);
            } else if (word == "CVALUE") {
                read_cvalue(&r, colon + 1);
            } else if (word == "CMSG") {
                // The setting lookups must not read the file again.
                mod.ready = true;
                // A CMSG can refer only to settings and values that stand above it in the file.
                read_cmsg(colon + 1);
                mod.ready = false;
            } else {
                syntax_error();
            }
        }
        // read_line hands over a fresh string for each line.
        free(text);
    }
    fclose(f);
    mod.ready = true;
}

// Gate for the queries: reads the file on first use and answers whether there is data. Disabling
// wins even over data already loaded.
bool ensure()
{
    if (!mod.disabled && !mod.ready && mod.file)
        read_file();
    return !mod.disabled && mod.ready;
}

// If several registers have a setting of this name, the first in the file wins. Searching
// file_order keeps that so after cfg_sort_regs has reordered regs.
cfg_setting_t *find_setting(const char *name)
{
    for (uint32_t i = 0; i < vec_size(mod.file_order); i++) {
        auto *reg = static_cast<cfg_reg_t *>(vec_elementAt(mod.file_order, i));
        if (reg->settings_by_name)
            if (auto *s = static_cast<cfg_setting_t *>(hash_lookup(reg->settings_by_name, name)))
                return s;
    }
    return nullptr;
}

const char *hex_text(uint32_t n)
{
    return strcache_printf("0x%lX", static_cast<unsigned long>(n));
}

void reprogram_error(const char *what, const char *name, const char *now, const char *was)
{
    alert(1389, what, name, now, was);
}

// Takes bits in register position. With value 0x12, mask 0xF0 and bits 0x30 the register becomes
// 0x32; bits outside the mask survive.
void replace_bits(cfg_setting_t *s, uint32_t bits)
{
    s->reg->value = (s->reg->value & ~s->mask) | (bits & s->mask);
    s->reg->state = CFG_PROGRAMMED;
}

// The first choice stands. Repeating it succeeds, while a different one raises message 1389 and
// leaves the register alone.
bool program_named(cfg_setting_t *s, cfg_value_t *v)
{
    switch (s->state) {
    case CFG_UNSET:
        s->state = CFG_NAMED;
        s->chosen = v;
        replace_bits(s, v->value);
        return true;
    // A setting given by number refuses a named value, even where the bits would agree. Callers
    // avoid this by looking for a matching name before they program a number.
    case CFG_PROGRAMMED:
        reprogram_error("setting", cfg_get_setting_name(s), cfg_get_value_name(v), hex_text(s->number));
        return false;
    default:
        // Compares records, not spellings, so two aliases of one value do not conflict.
        if (s->chosen == v)
            return true;
        reprogram_error("setting", cfg_get_setting_name(s), cfg_get_value_name(v), cfg_get_value_name(s->chosen));
        return false;
    }
}

// Takes n shifted down to bit 0 and moves it into place for the register. s->number keeps the
// unshifted form for later comparison and messages.
bool program_number(cfg_setting_t *s, uint32_t n)
{
    switch (s->state) {
    case CFG_UNSET:
        s->state = CFG_PROGRAMMED;
        s->number = n;
        replace_bits(s, cfg_position_value(s, n));
        return true;
    case CFG_PROGRAMMED:
        if (s->number == n)
            return true;
        reprogram_error("setting", cfg_get_setting_name(s), hex_text(n), hex_text(s->number));
        return false;
    default:
        reprogram_error("setting", cfg_get_setting_name(s), hex_text(n), cfg_get_value_name(s->chosen));
        return false;
    }
}

void truncated(const char *name, uint32_t n, uint32_t mask)
{
    alert(1388, name, static_cast<unsigned long>(n), static_cast<unsigned long>(mask));
}

void unknown_text(const char *name, const char *text)
{
    alert_once(1363, name, text);
}

} // namespace

// Turns a name such as "ABC" into cfgdata/abc.cfgdata under the data directory. Null means
// disabled, no name, no directory or no such file; only the last is reported, and only if
// must_exist is set.
const char *cfgdata_path(const char *name, bool must_exist)
{
    if (mod.disabled || !name || !*name)
        return nullptr;
    const char *dat = reg_instdir(REG_DAT);
    if (!dat)
        return nullptr;
    std::string file = std::string(name) + ".cfgdata";
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    for (char &c : file)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const char *path = strcache_path_join(strcache_path_join(dat, "cfgdata"), file.c_str());
    if (osd_exists(path))
        return path;
    if (must_exist)
        alert_once(1364, path);
    return nullptr;
}

// Drops the old data and notes the new file without opening it, so a missing file shows up only at
// the first query. The disabled flag is left as it is.
void cfg_init(const char *file)
{
    free_data();
    mod.file = file ? strcache_dup(file) : nullptr;
}

// Stays in force until cfg_reset; cfg_init does not lift it.
void cfg_disable()
{
    mod.disabled = true;
}

bool cfg_is_enabled()
{
    return !mod.disabled;
}

bool cfg_load()
{
    return ensure();
}

void cfg_rewind()
{
    ensure();
    mod.next = 0;
}

// There is one cursor for the whole module, so two walks cannot be nested. Call cfg_rewind before
// a new one.
cfg_reg_t *cfg_next_reg()
{
    if (!ensure() || mod.next >= vec_size(mod.regs))
        return nullptr;
    return static_cast<cfg_reg_t *>(vec_elementAt(mod.regs, mod.next++));
}

// Reorders regs by address and leaves file_order alone. The cursor is not moved, so a walk should
// start with cfg_rewind afterwards.
void cfg_sort_regs()
{
    if (!ensure())
        return;
    std::vector<cfg_reg_t *> regs;
    for (uint32_t i = 0; i < vec_size(mod.regs); i++)
        regs.push_back(static_cast<cfg_reg_t *>(vec_elementAt(mod.regs, i)));
    // Stable, so that registers of one address keep their file order.
    std::stable_sort(regs.begin(), regs.end(),
                     [](const cfg_reg_t *a, const cfg_reg_t *b) { return a->address < b->address; });
    for (uint32_t i = 0; i < regs.size(); i++)
        vec_setAt(mod.regs, regs[i], i);
}

uint32_t cfg_count_regs()
{
    return ensure() ? vec_size(mod.regs) : 0;
}

cfg_reg_t *cfg_find_reg_by_addr(uint32_t address)
{
    return ensure() ? static_cast<cfg_reg_t *>(hash_lookup(mod.by_address, address_key(address))) : nullptr;
}

cfg_reg_t *cfg_find_reg_by_name(const char *name)
{
    if (!ensure() || !mod.by_name || !name)
        return nullptr;
    return static_cast<cfg_reg_t *>(hash_lookup(mod.by_name, name));
}

cfg_setting_t *cfg_find_setting(const char *name)
{
    return ensure() && name ? find_setting(name) : nullptr;
}

// Does not go through ensure(), since a setting in hand means the data exists; read_cmsg also uses
// it in the middle of reading.
cfg_value_t *cfg_find_value_by_name(const cfg_setting_t *setting, const char *name)
{
    if (!setting || !setting->values_by_name || !name)
        return nullptr;
    return static_cast<cfg_value_t *>(hash_lookup(setting->values_by_name, name));
}

cfg_value_t *cfg_find_value(const cfg_setting_t *setting, uint32_t field_value)
{
    // Values are stored in register position, so the field is shifted up first: under mask 0x30,
    // field 2 is looked up as 0x20.
    uint32_t positioned = cfg_position_value(setting, field_value);
    for (uint32_t i = 0; i < vec_size(setting->values); i++) {
        auto *v = static_cast<cfg_value_t *>(vec_elementAt(setting->values, i));
        if (v->value == positioned)
            return v;
    }
    return nullptr;
}

// Register position to field value: under mask 0x30, 0x20 becomes 2. Bits above the field are not
// removed, so mask the value first.
uint32_t cfg_normalize_value(const cfg_setting_t *setting, uint32_t value)
{
    return value >> trailing_zeros(setting->mask);
}

// The reverse of cfg_normalize_value; a value too wide for the field spills past the mask.
uint32_t cfg_position_value(const cfg_setting_t *setting, uint32_t value)
{
    return value << trailing_zeros(setting->mask);
}

// Cuts an unshifted field value to what fits: mask 0x30 allows 0x3, so 5 becomes 1.
uint32_t cfg_mask_value(const cfg_setting_t *setting, uint32_t value)
{
    return value & (setting->mask >> trailing_zeros(setting->mask));
}

// The register's own vector, not a copy; the register still releases it.
vec_t *cfg_get_settings(const cfg_reg_t *reg)
{
    return reg->settings;
}

uint32_t cfg_count_settings(const cfg_reg_t *reg)
{
    return vec_size(reg->settings);
}

uint32_t cfg_count_values(const cfg_setting_t *setting)
{
    return vec_size(setting->values);
}

// Prefers the alias the user wrote, so that messages quote it back, and falls back to the first
// name in the file.
const char *cfg_get_reg_name(const cfg_reg_t *reg)
{
    return reg->usedname ? reg->usedname : first_name(reg->names);
}

const char *cfg_get_setting_name(const cfg_setting_t *setting)
{
    return setting->usedname ? setting->usedname : first_name(setting->names);
}

const char *cfg_get_value_name(const cfg_value_t *value)
{
    return value->usedname ? value->usedname : first_name(value->names);
}

// The name must be one of this register's own, which the assertion checks.
void cfg_set_reg_name(cfg_reg_t *reg, const char *name)
{
    reg->usedname = strcache_dup(name);
    DB_ASSERT(mod.by_name && hash_lookup(mod.by_name, name) == reg);
}

void cfg_set_setting_name(cfg_setting_t *setting, const char *name)
{
    setting->usedname = strcache_dup(name);
    DB_ASSERT(hash_lookup(setting->reg->settings_by_name, name) == setting);
}

void cfg_set_value_name(cfg_value_t *value, const char *name)
{
    value->usedname = strcache_dup(name);
    DB_ASSERT(cfg_find_value_by_name(value->setting, name) == value);
}

// Reads the register's current value, so it gives the default until something is programmed.
uint32_t cfg_get_setting_value(const cfg_setting_t *setting)
{
    return cfg_normalize_value(setting, setting->reg->value & setting->mask);
}

bool cfg_parse_number(const char *text, uint32_t *result)
{
    if (!text || !isdigit(static_cast<unsigned char>(*text)))
        return false;
    char *end = nullptr;
    errno = 0;
    // Base 0 follows C notation: "16", "0x10" and "020" all give 16. Unlike hex_field, this
    // accepts 0xFFFFFFFF.
    unsigned long long v = strtoull(text, &end, 0);
    if (errno || *end || v > 0xFFFFFFFFull)
        return false;
    *result = static_cast<uint32_t>(v);
    return true;
}

int cfg_program_reg_value(cfg_reg_t *reg, uint32_t number)
{
    if (number & ~reg->mask) {
        truncated(cfg_get_reg_name(reg), number, reg->mask);
        number &= reg->mask;
    }
    // Only a register without settings is compared as a whole. Otherwise conflicts are found
    // setting by setting below.
    if (reg->state == CFG_PROGRAMMED && reg->value != number && !vec_size(reg->settings)) {
        reprogram_error("register", cfg_get_reg_name(reg), hex_text(number), hex_text(reg->value));
        return 0;
    }
    // Stored whole first, so that bits belonging to no setting are kept as well.
    reg->value = number;
    reg->state = CFG_PROGRAMMED;
    int ok = 1;
    // With default 0, a field 0x0F that names 0x1 and a field 0xF0 without names, 0x21 programs
    // the first by name and the second as number 2 with message 1386.
    for (uint32_t i = 0; i < vec_size(reg->settings); i++) {
        auto *s = static_cast<cfg_setting_t *>(vec_elementAt(reg->settings, i));
        uint32_t f = number & s->mask;
        cfg_value_t *named = nullptr;
        for (uint32_t j = 0; j < vec_size(s->values) && !named; j++) {
            auto *v = static_cast<cfg_value_t *>(vec_elementAt(s->values, j));
            if (v->value == f)
                named = v;
        }
        if (named) {
            ok &= program_named(s, named);
        } else if (f != (reg->defvalue & s->mask)) {
            // A field without a name that equals its default is passed over and stays unset.
            alert(1386, cfg_get_setting_name(s), cfg_get_reg_name(reg));
            ok &= program_number(s, cfg_normalize_value(s, f));
        }
    }
    return ok;
}

// The result says whether the text was a number, not whether the register accepted it.
int cfg_program_reg_text(cfg_reg_t *reg, const char *text)
{
    uint32_t n;
    if (cfg_parse_number(text, &n)) {
        cfg_program_reg_value(reg, n);
        return 1;
    }
    unknown_text(cfg_get_reg_name(reg), text);
    return 0;
}

cfg_setting_t *cfg_program_setting(const char *name, const char *text)
{
    cfg_setting_t *s = cfg_find_setting(name);
    if (!s) {
        unknown_text(name, text);
        return nullptr;
    }
    // Set before programming, so that a conflict message shows the name as the user wrote it.
    s->usedname = strcache_dup(name);
    // Names are tried before numbers, so a value whose name looks like a number is found by that
    // name.
    if (cfg_value_t *v = cfg_find_value_by_name(s, text)) {
        v->usedname = strcache_dup(text);
        program_named(s, v);
        return s;
    }
    uint32_t n;
    if (!cfg_parse_number(text, &n)) {
        unknown_text(name, text);
        return nullptr;
    }
    // Under mask 0x30 the text "5" is cut to 1, and message 1388 shows 5 against the shifted mask
    // 3.
    uint32_t field = cfg_mask_value(s, n);
    if (field != n)
        truncated(name, n, cfg_normalize_value(s, s->mask));
    // A number that equals a named value is recorded as that name, so giving the same value later
    // by name is no conflict.
    if (cfg_value_t *v = cfg_find_value(s, field)) {
        program_named(s, v);
    } else {
        program_number(s, field);
        alert(1386, name, cfg_get_reg_name(s->reg));
    }
    // Returned even when the value was refused; null means that the name or the text was not
    // known.
    return s;
}

bool cfg_program_setting_name(cfg_setting_t *setting, const char *name)
{
    cfg_value_t *v = cfg_find_value_by_name(setting, name);
    if (!v)
        return false;
    // The result is not passed on: true means that the name exists, and a conflict is told by
    // message 1389.
    program_named(setting, v);
    return true;
}

bool cfg_program_setting_value(cfg_setting_t *setting, uint32_t number)
{
    // Expects an unshifted field value. Bits that do not fit are dropped in replace_bits, without
    // message 1388.
    return program_number(setting, number);
}

void cfg_parse_pragma(vec_t *tokens, cfg_config_cb_t config_cb)
{
    // Every "=" becomes a token of its own.
    std::vector<const char *> split;
    for (uint32_t i = 0; i < vec_size(tokens); i++) {
        const char *t = static_cast<const char *>(vec_elementAt(tokens, i));
        while (*t) {
            // "MODE=ON" as one token and "MODE", "=", "ON" as three give the same list.
            size_t n = strcspn(t, "=");
            if (n)
                split.push_back(strcache_ndup(t, n));
            t += n;
            if (*t) {
                split.push_back("=");
                t++;
            }
        }
    }
    // A token that does not fit raises message 1361 and is skipped without a change of state. In
    // "A B = C" the B is reported and A still gets C.
    enum { NAME, EQUALS, VALUE } state = NAME;
    const char *name = nullptr;
    for (const char *t : split) {
        bool equals = strcmp(t, "=") == 0;
        switch (state) {
        case NAME:
            if (equals) {
                alert(1361);
            } else {
                name = t;
                state = EQUALS;
            }
            break;
        case EQUALS:
            if (equals)
                state = VALUE;
            else
                alert(1361);
            break;
        case VALUE:
            if (equals) {
                alert(1361);
            } else {
                config_cb(name, t);
                state = NAME;
            }
            break;
        }
    }
    // The tokens ended in the middle of a pair; an empty list is fine.
    if (state != NAME)
        alert(1361);
}

void cfg_ignore_cmsgs(bool flag)
{
    mod.ignore_cmsgs = flag;
}

// Meant to be called for each register as it is emitted. Matches add up over the calls, because
// the pairs of one message may lie in different registers.
void cfg_emit_msgs(cfg_reg_t *creg)
{
    if (mod.ignore_cmsgs || !creg)
        return;
    for (uint32_t i = 0; i < vec_size(mod.cmsgs); i++) {
        auto *m = static_cast<cfg_msg_t *>(vec_elementAt(mod.cmsgs, i));
        if (m->emitted)
            continue;
        for (uint32_t j = 0; j < vec_size(m->settings); j++) {
            auto *s = static_cast<cfg_setting_t *>(vec_elementAt(m->settings, j));
            auto *v = static_cast<cfg_value_t *>(vec_elementAt(m->values, j));
            // A pair counts once, however often its register is emitted.
            if (s->reg == creg && !vec_elementAt(m->matched, j) && v->value == (creg->value & s->mask)) {
                // The message pointer only serves as a non-null mark that this pair has been
                // counted.
                vec_setAt(m->matched, m, j);
                m->matches++;
            }
        }
        // With two pairs in two registers, the first call brings matches to 1 and the second to 2,
        // which issues the message.
        if (m->matches == vec_size(m->settings)) {
            alert_once(m->msgno);
            m->emitted = 1;
        }
    }
}

// Returns to the start-up state. Unlike cfg_init it also lifts cfg_disable and turns messages off
// again.
void cfg_reset()
{
    free_data();
    mod.file = nullptr;
    mod.disabled = false;
    mod.ignore_cmsgs = true;
}
