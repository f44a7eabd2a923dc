// Machine descriptors, ELF extensions and the target data-access table.
#include "machine.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <strings.h>

#include "alert.h"
#include "dwarf_settings.h"
#include "encdec.h"
#include "ptrkind.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"

// Null until machine_init chooses a descriptor or a caller sets one. While it is set, machine_init
// keeps it and checks no further words.
const machine_desc_t *machine_current;

namespace {

// Prefix words read from the SDB files, folded to upper case.
std::set<std::string> sdb_prefixes;
bool prefixes_made;

// Fills a hook in both the machine descriptors and the ELF extensions.
bool yes()
{
    return true;
}

// Each row holds a name, a size in bytes and the numbers of the registers it is made of. Those
// numbers count rows from 1: fsr0 is {2, 3}, which is fsr0l and fsr0h. Inserting a row therefore
// means renumbering the parts of the combined registers.
const machine_reg_t zep18_regs[] = {
    {"wreg", 1, 0, {}},    {"fsr0l", 1, 0, {}},   {"fsr0h", 1, 0, {}},        {"fsr1l", 1, 0, {}},
    {"fsr1h", 1, 0, {}},   {"fsr2l", 1, 0, {}},   {"fsr2h", 1, 0, {}},        {"tblptrl", 1, 0, {}},
    {"tblptrh", 1, 0, {}}, {"tblptru", 1, 0, {}}, {"prodl", 1, 0, {}},        {"prodh", 1, 0, {}},
    {"fsr0", 2, 2, {2, 3}}, {"fsr1", 2, 2, {4, 5}}, {"fsr2", 2, 2, {6, 7}},   {"tblptr", 3, 3, {8, 9, 10}},
    {"prod", 2, 2, {11, 12}},
};

// wtemp0, ttemp0 and ltemp0 all begin at part 11, so they are views of 2, 3 and 4 bytes over the
// same storage and cannot hold separate values.
const machine_reg_t zep_regs[] = {
    {"wreg", 1, 0, {}},      {"fsr0l", 1, 0, {}},    {"fsr0h", 1, 0, {}},     {"fsr1l", 1, 0, {}},
    {"fsr1h", 1, 0, {}},     {"prodl", 1, 0, {}},    {"prodh", 1, 0, {}},     {"tblptrl", 1, 0, {}},
    {"tblptrh", 1, 0, {}},   {"btemp+0", 1, 0, {}},  {"btemp+1", 1, 0, {}},   {"btemp+2", 1, 0, {}},
    {"btemp+3", 1, 0, {}},   {"fsr0", 2, 2, {3, 4}}, {"fsr1", 2, 2, {5, 6}},  {"tablreg", 2, 2, {9, 10}},
    {"prod", 2, 2, {7, 8}},  {"wtemp0", 2, 2, {11, 12}}, {"wtemp1", 2, 2, {13, 14}},
    {"ttemp0", 3, 3, {11, 12, 13}}, {"ltemp0", 4, 4, {11, 12, 13, 14}},
};

// Rows give the type letters, the size in bytes and the encoding. The null name ends the table for
// make_sdb_names. "b" and "v" have size 0, so type_size also gives 0 for an array of them.
const machine_basic_t basic_types[] = {
    {"i", 2, TY_SIGNED},    {"s", 2, TY_SIGNED},   {"c", 1, TY_SIGNED},    {"m", 3, TY_SIGNED},
    {"l", 4, TY_SIGNED},    {"o", 8, TY_SIGNED},   {"ui", 2, TY_UNSIGNED}, {"us", 2, TY_UNSIGNED},
    {"uc", 1, TY_UNSIGNED}, {"um", 3, TY_UNSIGNED}, {"ul", 4, TY_UNSIGNED}, {"uo", 8, TY_UNSIGNED},
    {"f", 3, TY_FLOAT},     {"d", 4, TY_FLOAT},    {"x", 2, TY_SIGNED},    {"ux", 2, TY_UNSIGNED},
    {"a", 1, TY_BIT},       {"b", 0, TY_BIT},      {"v", 0, TY_VOID},      {nullptr, 0, 0},
};

// The code generator writes every word of its mode table and "QV8", its
// operating-mode word, which both descriptors accept.
const char *const zep18_prefixes[] = {
    "AVOCET",     "NOTREGPAR",  "HARDFLOAT", "GLOBOPT",  "AUTOSTATIC",    "FAST_DBL",
    "IEEE_DBL",   "IEEE_FLT",   "SMALL_MODEL", "LARGE_MODEL", "SMALL_DATA", "LARGE_DATA",
    "LFSROK",     "EMI_BYTE",   "EMI_WORD",  "SPEEDOPT", "SPACEOPT",      "QV8",
    "ERRATA_FXX2_B3", "ERRATA_FXX8_B4", "ERRATA_4000_BOUNDARY", "FAST_INTS", "FORCEBANK", nullptr,
};
// Runs parallel to the prefix table, index for index, and takes its length from it. All entries
// are null, so no prefix word implies a processor; a name put here would let machine_init fill in
// tess_opts.processor.
const char *const zep18_prefix_processors[sizeof zep18_prefixes / sizeof zep18_prefixes[0]] = {};

const char *const zep_prefixes[] = {
    "AVOCET",   "NOTREGPAR", "HARDFLOAT", "GLOBOPT",  "AUTOSTATIC", "ZEP12",    "ZEP14",
    "ZEP17",    "IEEE_DBL",  "IEEE_FLT",  "ZEPMIDHI", "ZEPLOMID",   "ZEP42A",   "PAGED",
    "NONPAGED", "CANREADCODE", "SPACEOPT", "SPEEDOPT", "ZEP14E",    "ZEPREGULAR", "ZEPMID",
    "ZEP12E",   "ZEP12IE",   "ZEP12COM",  "QV8",      nullptr,
};
const char *const zep_prefix_processors[sizeof zep_prefixes / sizeof zep_prefixes[0]] = {};

// Several names may share one bit, as interrupt and __irq do with 0x10, so a bit does not lead
// back to a single name. Rows with bits 0 are known words that set nothing.
const machine_qual_t zep18_quals[] = {
    {"__big_endian", 0, 0},    {"const", 'C', 0x200000},   {"volatile", 'V', 0x2},     {"near", 'N', 0x8},
    {"interrupt", 'I', 0x10},  {"__irq", 'I', 0x10},       {"__fiq", 'K', 0x200},      {"persistent", 'S', 0x20},
    {"__no_init", 'S', 0x20},  {"inline", 'T', 0x100},     {"__pack", 'Q', 0x2000000}, {"reentrant", 'R', 0x40},
    {"software", 'R', 0x40},   {"nonreentrant", 'J', 0x400}, {"compiled", 'J', 0x400}, {"__discrete", 'U', 0x800},
    {"__minzor", 'A', 0x1000}, {"eeprom", 'E', 0},         {"eeprom", 'E', 0x4000002}, {"low_priority", 'L', 0x2000},
    {"high_priority", 'H', 0x4000}, {"__invariant", 0, 0}, {"__stable", 0, 0},         {"restrict", 0, 0},
    {"bank0", 'W', 0x8000},    {"bank1", 'X', 0x10000},    {"bank2", 'Y', 0x20000},    {"bank3", 'Z', 0x40000},
    {"bdata", 'B', 0x100000},  {"far", 'F', 0x4},          {"rom", 'P', 0x400000},     {"ram", 'M', 0x800000},
    {"__rom", 'P', 0x400000},  {"__ram", 'M', 0x800000},   {"overlay", 'O', 0x1000000},
};
constexpr size_t ZEP18_NQUALS = sizeof zep18_quals / sizeof zep18_quals[0];

// The bits are not the same as in the other table: 0x400000 is const here but rom there. A
// qualifier mask has meaning only together with its own descriptor.
const machine_qual_t zep_quals[] = {
    {"const", 'D', 0x400000},  {"volatile", 'V', 0x2},     {"far", 'F', 0x4},          {"near", 'N', 0x8},
    {"interrupt", 'I', 0x10},  {"__irq", 'I', 0x10},       {"__fiq", 'K', 0x200},      {"persistent", 'S', 0x20},
    {"__no_init", 'S', 0x20},  {"inline", 'T', 0x100},     {"__pack", 'Q', 0x800000},  {"__big_endian", 0, 0},
    {"nonreentrant", 'J', 0x400}, {"compiled", 'J', 0x400}, {"__discrete", 'U', 0x800}, {"eeprom", 'E', 0},
    {"eeprom", 'E', 0x200002}, {"low_priority", 'L', 0x2000}, {"high_priority", 'H', 0x4000}, {"__minzor", 'A', 0x1000},
    {"__invariant", 0, 0},     {"__stable", 0, 0},         {"restrict", 0, 0},         {"control", 'W', 0x8000},
    {"bank0", 'P', 0x10000},   {"bank1", 'X', 0x20000},    {"bank2", 'Y', 0x40000},    {"bank3", 'Z', 0x80000},
    {"fastcall", 'T', 0x100000}, {"const", 'C', 0x400000}, {"reentrant", 'R', 0x40},   {"reentrant", 'R', 0},
    {"__rom", 'B', 0x1000000}, {"__ram", 'M', 0x2000000},
};
constexpr size_t ZEP_NQUALS = sizeof zep_quals / sizeof zep_quals[0];

// The tables end in a row whose letter is 0; rows with letter 0 inside the
// table (the first one above) are kept out of that reading by their count.
const machine_qual_t *qual_end(const machine_qual_t *table)
{
    // Whatever is not zep18_quals is taken to be zep_quals. A third table needs its own branch
    // here, or loops up to this end would compare pointers into different arrays.
    return table == zep18_quals ? zep18_quals + ZEP18_NQUALS : zep_quals + ZEP_NQUALS;
}

// Fragments of the device names of each family; names match with or without "ZEP".
const char *const zep18_fragments[] = {"18F", "18X", "18C", "18LF"};
const char *const zep_fragments[] = {"10F", "10LF", "12C",  "12CE", "12F",  "12HV", "12IE", "12LF", "14C",
                                     "14E", "14F",  "14LF", "16C",  "16CE", "16F",  "16LF", "17C"};
// Compared with the whole name, unlike the fragments, which may stand anywhere in it.
const char *const zep_device_number = "14000";

// A null name matches nothing, since stristr then returns null.
bool match_zep18(const char *name)
{
    for (const char *f : zep18_fragments)
        if (stristr(name, f))
            return true;
    return false;
}

bool match_zep(const char *name)
{
    for (const char *f : zep_fragments)
        if (stristr(name, f))
            return true;
    // The loop gets past a null name without harm, but strcmp would not, hence the test.
    return name && strcmp(name, zep_device_number) == 0;
}

// Decides whether a variable's location can be used in the given scope. It may also change the
// location: an offset whose symbol resolves is turned into an address in place, so a later call
// takes the LOC_ADDR case at once.
bool location_ok(sdb_t *var, sdb_loc_t *loc, const sdb_t *scope, uint32_t nregs)
{
    if (!var || !loc)
        return false;
    switch (loc->loc_kind) {
    case LOC_ADDR:
        return true;
    case LOC_REG:
        return loc->loc_value < nregs;
    case LOC_OFFSET: {
        if (!scope)
            return false;
        const sdb_t *s = scope;
        // Nested blocks are climbed until something else is met. An offset has meaning only inside
        // a function, so any other end of the climb refuses it.
        while (s && s->sdb_sclass == sc_block)
            s = s->sdb_parent;
        if (!s || s->sdb_sclass != sc_func)
            return false;
        // Automatic variables and parameters of a reentrant function keep their offset, because
        // they have no one fixed address.
        if ((var->sdb_sclass == sc_auto || var->sdb_sclass == sc_param) && s->sdb_block.bl_func &&
            sdb_func_is_reentrant(s->sdb_block.bl_func))
            return true;
        uint64_t v;
        // A symbol such as main@count carries a 64-bit value with the segment in the upper half
        // and the address in the lower: 0x200000070 becomes segment 2, address 0x70. If the lookup
        // fails, the location stays an offset and is still accepted.
        if (loc->loc_symbol && strchr(loc->loc_symbol, '@') && tess_symbol_value(loc->loc_symbol, &v)) {
            loc->loc_kind = LOC_ADDR;
            loc->loc_value = uint32_t(v);
            loc->loc_seg = uint32_t(v >> 32);
        }
        return true;
    }
    default:
        return false;
    }
}

bool location_zep18(sdb_t *var, sdb_loc_t *loc, const sdb_t *scope)
{
    // One above the 17 rows of zep18_regs, because register numbers count from 1 and the test is
    // "less than".
    return location_ok(var, loc, scope, 18);
}

bool location_zep(sdb_t *var, sdb_loc_t *loc, const sdb_t *scope)
{
    // One above the 21 rows of zep_regs.
    return location_ok(var, loc, scope, 22);
}

// Walks from the outermost level inwards, multiplying array counts until a level with a size of
// its own ends the walk. An array of 2 structs of 3 bytes gives 2 * 3 = 6.
uint32_t type_size(const type_level_t *lp, bool zep18)
{
    uint64_t factor = 1;
    for (; lp; lp = type_inner(lp)) {
        switch (lp->tl_kind) {
        case TY_ARRAY:
            factor *= lp->tl_value;
            break;
        case TY_BASIC:
            return uint32_t(factor * lp->tl_size);
        // A pointer ends the walk, because the size of what it points to does not count.
        case TY_POINTER: {
            if (zep18)
                return uint32_t(factor * 2);
            const type_level_t *in = type_inner(lp);
            // The two bits are const and far in zep_quals. A pointer to something so qualified
            // takes 2 bytes, others 1; an array of 4 far pointers is 8.
            bool wide = in && in->tl_kind == TY_QUAL && (in->tl_value & (0x400000 | 4));
            return uint32_t(factor * (wide ? 2 : 1));
        }
        case TY_ENUM:
            // The size comes from the tag, so enum_repr must have run on it first. A type without
            // its tag counts as 0.
            return uint32_t(factor * (lp->tl_tag ? lp->tl_tag->sdb_enum.en_size : 0));
        case TY_STRUCT:
            return uint32_t(factor * (lp->tl_tag ? lp->tl_tag->sdb_struct.st_size : 0));
        default:
            return 0;
        }
    }
    return 0;
}

uint32_t size_zep18(const type_level_t *lp)
{
    return type_size(lp, true);
}

uint32_t size_zep(const type_level_t *lp)
{
    return type_size(lp, false);
}

// The enum's size and signedness from its values.
void enum_repr(sdb_t *tag)
{
    if (!tag)
        return;
    // Both bounds start at 0, so an enum without values gets size 1. Values from 0 to 300 get 2
    // bytes, and a value of 70000 gets 4.
    int64_t lo = 0, hi = 0;
    for (uint32_t i = 0; i < tag->sdb_enum.en_count; i++) {
        lo = std::min<int64_t>(lo, tag->sdb_enum.en_values[i].ev_value);
        hi = std::max<int64_t>(hi, tag->sdb_enum.en_values[i].ev_value);
    }
    tag->sdb_enum.en_size = lo >= -128 && hi <= 255 ? 1 : lo >= -32768 && hi <= 65535 ? 2 : 4;
}

const char *no_note(const sdb_t *, const sdb_t *)
{
    return "";
}

} // namespace

// The initializer is positional and must follow the field order of machine_desc_t. 0x200000 is the
// bit of const in zep18_quals, so the two have to change together.
const machine_desc_t machine_zep18 = {
    "ZEP18", yes, zep18_regs, sizeof zep18_regs / sizeof zep18_regs[0], zep18_prefixes, zep18_prefix_processors,
    match_zep18, basic_types, location_zep18, size_zep18, enum_repr, no_note, zep18_quals, 2, 2, 0x200000, 2,
};

// 0x400000 is likewise the bit of const in zep_quals.
const machine_desc_t machine_zep = {
    "ZEP", yes, zep_regs, sizeof zep_regs / sizeof zep_regs[0], zep_prefixes, zep_prefix_processors,
    match_zep, basic_types, location_zep, size_zep, enum_repr, no_note, zep_quals, 1, 1, 0x400000, 2,
};

// Finds word in text without regard to case and returns a pointer into text: "18F" in "zep18f452"
// gives "18f452". Empty or null text gives null even for an empty word; an empty word otherwise
// matches at the start.
const char *stristr(const char *text, const char *word)
{
    if (!text || !*text)
        return nullptr;
    if (!word || !*word)
        return text;
    size_t n = strlen(word);
    for (const char *p = text; *p; p++)
        if (strncasecmp(p, word, n) == 0)
            return p;
    return nullptr;
}

namespace {

std::vector<sdb_basic_type_t> sdb_basics;
std::vector<sdb_qualifier_name_t> sdb_quals;
std::vector<const char *> sdb_regs;
// Holds bare pointers into the three vectors above, so these may be changed only where the
// pointers are taken again.
sdb_target_names_t sdb_names;

// Rebuilds the three lists from the descriptor. The SDB side receives no counts, so each list is
// closed by an entry with a null name.
void make_sdb_names(const machine_desc_t *m)
{
    sdb_basics.clear();
    for (const machine_basic_t *b = m->basic_types; b->name; b++)
        sdb_basics.push_back({b->name, b->encoding, uint8_t(b->size)});
    sdb_basics.push_back({nullptr, 0, 0});
    sdb_quals.clear();
    for (const machine_qual_t *q = m->qualifiers; q < qual_end(m->qualifiers); q++)
        sdb_quals.push_back({q->name, q->bits});
    sdb_quals.push_back({nullptr, 0});
    sdb_regs.clear();
    for (uint32_t i = 0; i < m->nregisters; i++)
        sdb_regs.push_back(m->registers[i].name);
    sdb_regs.push_back(nullptr);
    // The pointers are taken after the last push_back, since growth may move a vector's storage.
    sdb_names = {sdb_basics.data(), sdb_quals.data(), sdb_regs.data()};
}

} // namespace

// The test is on machine_current because machine_reset leaves the old lists in place. A descriptor
// set without machine_init does not rebuild them.
const sdb_target_names_t *machine_sdb_names()
{
    return machine_current ? &sdb_names : nullptr;
}

// A processor name that a descriptor recognises decides alone. Otherwise the prefix words must all
// belong to exactly one descriptor. On failure an alert is raised and machine_current stays null.
bool machine_init(const std::vector<std::string> &words)
{
    if (machine_current)
        return true;
    sdb_prefixes.clear();
    prefixes_made = true;
    const machine_desc_t *const order[] = {&machine_zep18, &machine_zep};
    const machine_desc_t *chosen = nullptr;
    // The first match wins, so a name that fits both families becomes ZEP18. A name that fits
    // neither falls through to the words.
    if (tess_opts.processor && *tess_opts.processor)
        for (const machine_desc_t *m : order)
            if (!chosen && m->match_processor(tess_opts.processor))
                chosen = m;
    if (!chosen) {
        const machine_desc_t *candidate = nullptr;
        const char *candidate_processor = nullptr;
        for (const machine_desc_t *m : order) {
            size_t count = 0;
            const char *processor = nullptr;
            // A table lists each word once, so the count reaches words.size() only if all the
            // words are known. AVOCET, LFSROK and QV8 score 3 for ZEP18 but 2 for ZEP, which lacks
            // LFSROK.
            for (const std::string &w : words)
                for (size_t k = 0; m->prefixes[k]; k++)
                    if (strcasecmp(w.c_str(), m->prefixes[k]) == 0) {
                        count++;
                        if (m->prefix_processors[k])
                            processor = m->prefix_processors[k];
                    }
            if (count != words.size())
                continue;
            // Both descriptors accept all the words. This happens with QV8 alone, and with an
            // empty list, where 0 equals 0 for each.
            if (candidate) {
                alert(669);
                return false;
            }
            candidate = m;
            candidate_processor = processor;
        }
        if (!candidate) {
            alert(668);
            return false;
        }
        chosen = candidate;
        if (candidate_processor && !tess_opts.processor)
            tess_opts.processor = candidate_processor;
    }
    machine_current = chosen;
    // The lists must be filled before sdb_init_global receives their address.
    make_sdb_names(chosen);
    sdb_init_global(&sdb_names);
    return true;
}

// The size recorded for the pointer's kind comes first; if it is 0 or the kind is out of range,
// the descriptor computes one. With no machine chosen the result is then 0.
uint32_t machine_pointer_size(const type_level_t *ptr)
{
    if (!ptr)
        return 0;
    // A kind outside the table (an SDB file is outside input) is not asked
    // for, so that it raises no consistency check.
    if (ptr->tl_value >= PTR_START && ptr->tl_value <= PTR_END)
        if (uint32_t n = ptr_getSize(ptr->tl_value))
            return n;
    return machine_current ? machine_current->type_size(ptr) : 0;
}

// Points one past the last row, so it must not be read. Loops need this bound because a letter of
// 0 can occur inside a table.
const machine_qual_t *machine_qualifiers_end(const machine_desc_t *m)
{
    return m ? qual_end(m->qualifiers) : nullptr;
}

// Keeps only words the current descriptor lists. It has to follow machine_init, which empties the
// set when it makes its choice.
bool machine_add_prefix(const char *word)
{
    if (!machine_current || !word)
        return false;
    for (size_t k = 0; machine_current->prefixes[k]; k++)
        if (strcasecmp(word, machine_current->prefixes[k]) == 0) {
            sdb_prefixes.insert(strcache_upper(word));
            return true;
        }
    return false;
}

// Folding to upper case here, as on insertion, makes the lookup independent of case.
bool machine_has_prefix(const char *word)
{
    return word && sdb_prefixes.count(strcache_upper(word)) != 0;
}

void machine_reset()
{
    machine_current = nullptr;
    sdb_prefixes.clear();
    prefixes_made = false;
    // A data table installed by set_data_ops is dropped too, so the next run starts with the
    // default one.
    target_data_ops = get_default_data_ops();
}

// Data access.

namespace {

// The count includes the terminating zero, so it is also the step to the next item: "ab" returns
// 3. The source must be terminated and dst must have room for that many bytes.
uint32_t get_string(const uint8_t *src, char *dst)
{
    size_t n = strlen(reinterpret_cast<const char *>(src));
    memcpy(dst, src, n + 1);
    return uint32_t(n + 1);
}

uint32_t put_string(uint8_t *dst, const char *src)
{
    size_t n = strlen(src);
    memcpy(dst, src, n + 1);
    return uint32_t(n + 1);
}

// Reads at most n bytes but may write n + 1, so dst needs one more than n. With n = 4, "abcdef"
// stores "abcd" and returns 5. The result follows the text found, not the field's width.
uint32_t copy_string(const uint8_t *src, char *dst, uint32_t n)
{
    size_t len = strnlen(reinterpret_cast<const char *>(src), n);
    memcpy(dst, src, len);
    dst[len] = '\0';
    return uint32_t(len + 1);
}

// The same bounds hold when writing: a text of n or more characters fills n + 1 bytes.
uint32_t put_nstring(uint8_t *dst, const char *src, uint32_t n)
{
    size_t len = strnlen(src, n);
    memcpy(dst, src, len);
    dst[len] = '\0';
    return uint32_t(len + 1);
}

uint32_t string_length(const uint8_t *p)
{
    return uint32_t(strlen(reinterpret_cast<const char *>(p)));
}

uint32_t string_size(const uint8_t *p)
{
    return string_length(p) + 1;
}

uint64_t identity(uint64_t v)
{
    return v;
}

// Positional as well. The multi-byte entries are the encdec functions, so the default table
// follows the run's byte order.
const target_data_ops_t default_ops = {
    encdec_get1,          encdec_put1,          encdec_get2,         encdec_put2,  encdec_get4,
    encdec_put4,          encdec_get8,          encdec_put8,         get_string,   put_string,
    copy_string,          put_nstring,          string_length,       string_size,  encdec_decodeULEB128,
    encdec_decodeSLEB128, encdec_encodeULEB128, encdec_encodeSLEB128, identity,    identity,
};

} // namespace

const target_data_ops_t *target_data_ops = &default_ops;

const target_data_ops_t *get_default_data_ops()
{
    return &default_ops;
}

void set_data_ops(const target_data_ops_t *ops)
{
    // Null selects the default table, so readers need no null test. The pointer is kept, not the
    // contents, so the caller's table must live as long as it is in use.
    target_data_ops = ops ? ops : &default_ops;
}

// Reads through the installed table, so replacing that changes every width at once. The masks
// clear anything above 16 or 32 bits.
uint64_t dwarf_get(const uint8_t *p, unsigned n)
{
    switch (n) {
    case 1:
        return target_data_ops->dwarf_get1(p);
    case 2:
        return target_data_ops->dwarf_get2(p) & 0xFFFFu;
    case 4:
        return target_data_ops->dwarf_get4(p) & 0xFFFFFFFFu;
    case 8:
        return target_data_ops->dwarf_get8(p);
    default:
        if (db_get_flags() & QVDEBUG_DWARF)
            TRACEF("%s: Invalid number of bytes: %u", "dwarf_get", n);
        // No value is returned after this call, so it must not come back.
        dwarf_internal_error();
    }
}

// The value is cut to the width: 0x1234 written with n = 1 stores 0x34. For other widths nothing
// is written and p comes back unmoved, whereas dwarf_get ends in an internal error.
uint8_t *dwarf_put(uint8_t *p, uint64_t value, unsigned n)
{
    switch (n) {
    case 1:
        return target_data_ops->dwarf_put1(p, uint8_t(value));
    case 2:
        return target_data_ops->dwarf_put2(p, uint16_t(value));
    case 4:
        return target_data_ops->dwarf_put4(p, uint32_t(value));
    case 8:
        return target_data_ops->dwarf_put8(p, value);
    default:
        return p;
    }
}

// ELF extensions.

namespace {

// One of the two bits is enough: 0x80, 0x02 and 0x82 all match.
bool for_zep18(uint32_t code)
{
    return (code & 0x82) != 0;
}

bool for_zep(uint32_t code)
{
    return (code & 0x60) != 0;
}

// Accepts any code, and traces the fact that no specific extension claimed it.
bool for_default(uint32_t)
{
    TRACEF("%s: DEFAULT elf", "is_for_default");
    return true;
}

bool header_zep18(Elf32_Ehdr *h)
{
    h->e_flags |= 5;
    // The bit depends on the symbol's value, not just its presence. It is cleared explicitly
    // because e_flags may arrive with it set.
    tess_sym_t *s = tess_find_symbol("isa$xinst");
    if (s && s->value != 0)
        h->e_flags |= 0x10;
    else
        h->e_flags &= ~0x10u;
    return true;
}

bool header_zep(Elf32_Ehdr *h)
{
    h->e_flags |= 5;
    return true;
}

bool header_default(Elf32_Ehdr *)
{
    return true;
}

uint32_t same_flags(const tess_seg_t *, uint32_t, uint32_t sh_flags)
{
    return sh_flags;
}

uint8_t no_other(const tess_sym_t *, uint8_t)
{
    return 0;
}

const target_data_ops_t *default_table()
{
    return &default_ops;
}

int zero()
{
    return 0;
}

// The asserted expression is a negated string literal and so is false on every call. The return
// only satisfies the signature.
uint32_t sp_zep18()
{
    DB_ASSERT(!"There is no SP register index for ZEP18");
    return 0;
}

uint32_t sp_zep()
{
    DB_ASSERT(!"There is no SP register index for ZEP");
    return 0;
}

uint32_t sp_default()
{
    DB_ASSERT(!"There is no default SP register index");
    return 0;
}

} // namespace

// DWARF sections hold program bits.
const elf_extension_t elf_ext_zep18 = {"ZEP18", for_zep18, header_zep18, yes, same_flags, no_other,
                                       default_table, zero, sp_zep18, SHT_PROGBITS};
const elf_extension_t elf_ext_zep = {"ZEP", for_zep, header_zep, yes, same_flags, no_other,
                                     default_table, zero, sp_zep, SHT_PROGBITS};
const elf_extension_t elf_ext_default = {"default", for_default, header_default, yes, same_flags, no_other,
                                         default_table, zero, sp_default, SHT_PROGBITS};

// The order matters: a code with bits of both families, such as 0xC0, goes to ZEP18, and the
// default must stay last because it accepts everything. The result is never null.
const elf_extension_t *elf_find_extension(uint32_t code)
{
    for (const elf_extension_t *e : {&elf_ext_zep18, &elf_ext_zep, &elf_ext_default})
        if (e->is_for(code))
            return e;
    return &elf_ext_default;
}
