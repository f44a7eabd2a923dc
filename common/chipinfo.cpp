/*
 * Reads a device database kept as text files with one bracketed section per device, and turns a
 * section into a chip_info_t record. chipinfo_read settles which file or directory to use, and
 * chipinfo_readFile runs the line loop: lines before the first header fill the common key table,
 * lines of a taken section fill the device key table. When a section ends, build_model replays
 * both tables into the model, and the record goes to the caller or to a callback. The current
 * file, line, hooks and reported keys live in the shared mod, so a nested read changes them.
 */
#include "chipinfo.h"

#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "alloc.h"
#include "chip.h"
#include "chip_internal.h"
#include "matrix.h"
#include "osdep_path.h"
#include "stringcache.h"

// The masks are bits, and 0x300 is 0x100 and 0x200 together. chipinfo_isArch accepts any shared
// bit, while chipinfo_archName wants the exact mask.
const chip_arch_t chipinfo_archs[] = {
    {0x1, "ZEP12"},    {0x2, "ZEP12E"},  {0x4, "ZEP12IE"},  {0x8, "ZEP14"},
    {0x10, "ZEP14E"},  {0x20, "ZEP14EX"}, {0x80, "ZEP18"},  {0x100, "ZEP18X"},
    {0x200, "ZEP18V"}, {0x300, "ZEP18XV"}, {CHIP_ARCH_ANY, "ANY"},
};
const uint32_t chipinfo_arch_count = sizeof chipinfo_archs / sizeof chipinfo_archs[0];

namespace {

// recognise checks this list first, so a numeric or range key must be here as well as in its own
// table, or it is reported as unknown and its value dropped. ARCH is absent because the line
// readers handle it before recognise.
const char *const known_keys[] = {
    "SFRFILE", "MODULE", "JARS", "MANUFACTURER", "COMPILER", "DEBUGGER", "DEFAULTMEM", "DEFAULTREG",
    "ARCHCLASS", "MAKE", "ALIAS", "RAMSIZE", "ROMSIZE", "BANKS", "DATABANK", "SPAREBIT", "OSCCAL",
    "OSCCON", "FLASH_READ", "FLASH_WRITE", "FLASH_ERASE", "STACKDEPTH", "PAGESIZE", "BANKSIZE",
    "LINEARBASE", "PCBITS", "EEADRBITS", "BANKSELBITS", "BSRBITS", "RAMBANK", "COMMON", "KDX1RAM",
    "KDX1ROM", "KDX2RAM", "KDX2ROM", "KDX3RAM", "KDX3ROM", "VORNISKROM", "VORNISKRAM", "FLASHDATA",
    "VOLSFRS", "EEPROM", "CONFIG", "IDLOC", "GPRBANKS", "SFRBANKS", "EXTMEM", "CFGMEM", "USERIDMEM",
    "DEVIDMEM", "SFRCOMMON", "PROCID", "START", "LIB", "ERRATA", "FAMILY", "FLASH_EW", "PLIB",
    "IVTBASE", "INTSTAT", "INTSRC", "IVTENABLE", "SFR", "SFRFLD", "PROGMEM", "FLASHTYPE", "OSCHOW",
    "EEPROMINT", "CFGPROG", "CONFIGPROG", "USERIDPROG", "IDLOCPROG",
};
static_assert(sizeof known_keys / sizeof known_keys[0] == 72);

// A name's position is the index given to the model and the hook, so the order must follow
// chipinfo_numkey_t. A name too few would leave a null entry that index_of passes to strcasecmp.
const char *const numeric_keys[CHIP_NK_COUNT] = {
    "RAMSIZE", "ROMSIZE", "BANKS", "DATABANK", "SPAREBIT", "OSCCAL", "OSCCON", "FLASH_READ",
    "FLASH_WRITE", "FLASH_ERASE", "STACKDEPTH", "PAGESIZE", "BANKSIZE", "LINEARBASE", "PCBITS",
    "EEADRBITS", "BANKSELBITS", "BSRBITS",
};

// Same rule as numeric_keys, with the order of chipinfo_rangekey_t.
const char *const range_keys[CHIP_RK_COUNT] = {
    "RAMBANK", "COMMON", "KDX1RAM", "KDX1ROM", "KDX2RAM", "KDX2ROM", "KDX3RAM", "KDX3ROM",
    "VORNISKROM", "VORNISKRAM", "FLASHDATA", "VOLSFRS", "EEPROM", "CONFIG", "IDLOC", "GPRBANKS",
    "SFRBANKS", "EXTMEM", "CFGMEM", "USERIDMEM", "DEVIDMEM", "SFRCOMMON",
};

struct {
    const char *file; // interned
    uint32_t line;
    matrix_t *reported; // (interned key, line) of unknown keys already reported
    chipinfo_numhook_t numhook;
    chipinfo_rangehook_t rangehook;
} mod;

int line_no()
{
    return static_cast<int>(mod.line);
}

const char *cur_file()
{
    return mod.file ? mod.file : "";
}

// Letters are folded to lower case because key_compare ignores case: keys that compare equal must
// hash equal. Each step shifts by four bits, so "AB" gives 0x61 * 16 + 0x62 = 0x672, and
// characters before the last eight drop out of the 32 bits.
uint32_t key_hash(const void *key)
{
    uint32_t h = 0;
    for (const unsigned char *s = static_cast<const unsigned char *>(key); *s; s++)
        h = h * 16 + static_cast<uint32_t>(tolower(*s));
    return h;
}

int key_compare(const void *a, const void *b)
{
    return strcasecmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

hash_t *key_table_new()
{
    return hash_new(13, key_hash, key_compare, __FILE__, __LINE__);
}

// Frees the value strings, their vector and the key, all of which key_table_add allocated. The
// table still holds the dead pointers afterwards, so key_table_empty must clear it straight away.
int free_key_entry(void *, const void *key, void *value)
{
    vec_t *values = static_cast<vec_t *>(value);
    for (uint32_t i = 0; i < vec_size(values); i++)
        free(vec_elementAt(values, i));
    vec_free(values);
    free(const_cast<void *>(key));
    return 0;
}

void key_table_empty(hash_t *h)
{
    hash_forEach(h, nullptr, free_key_entry);
    hash_clear(h);
}

// A repeated key appends to its existing vector, so the key is copied just once, on first sight. A
// key without a value still gets an entry with an empty vector, which lets chipinfo_checkCount
// tell "present but empty" from "absent".
void key_table_add(hash_t *h, const char *key, const char *value)
{
    vec_t *values = static_cast<vec_t *>(hash_lookup(h, key));
    if (!values) {
        values = vec_new(__FILE__, __LINE__);
        hash_insert(h, alloc_strdup(key), values, __FILE__, __LINE__);
    }
    if (value)
        vec_add(values, alloc_strdup(value));
}

int index_of(const char *const *names, uint32_t count, const char *key)
{
    for (uint32_t i = 0; i < count; i++)
        if (strcasecmp(names[i], key) == 0)
            return static_cast<int>(i);
    return -1;
}

// A whole hexadecimal number from s up to end.
bool hex_digits(const char *s, const char *end, uint32_t *out)
{
    // The copy ends the text at end, since the number is usually followed by a dash or comma in
    // the same string.
    return chip_parseNumbers(std::string(s, end).c_str(), 16, out, 1) == 1;
}

// A range key's value: "lo-hi" items separated by commas.
void take_ranges(chip_info_t *ci, int index, const char *key, const char *value, bool hooks)
{
    const char *p = value;
    for (;;) {
        const char *comma = strchr(p, ',');
        const char *end = comma ? comma : p + strlen(p);
        // The search stops at the item's end, so an item without a dash cannot borrow the dash of
        // the next one.
        const char *dash = static_cast<const char *>(memchr(p, '-', static_cast<size_t>(end - p)));
        uint32_t lo, hi;
        if (!dash || !hex_digits(p, dash, &lo) || !hex_digits(dash + 1, end, &hi) || hi < lo)
            chip_fatal(1022, key, cur_file(), line_no());
        chip_setRangeKey(ci, static_cast<uint32_t>(index), lo, hi);
        if (hooks && mod.rangehook)
            mod.rangehook(ci, static_cast<uint32_t>(index), lo, hi);
        if (!comma)
            break;
        p = comma + 1;
    }
}

// The key recogniser: stores a known key in table and hands numeric and
// range values to the model. Without a table the values are being applied
// again to a finished section: the hooks saw them when they were read.
void recognise(chip_info_t *ci, hash_t *table, const char *key, const char *value)
{
    // The matrix is looked up with this pointer, so the key must be interned for a later read of
    // the same line to find its mark.
    const char *interned = strcache_dup(key);
    if (mod.reported && matrix_get(mod.reported, interned, mod.line))
        return;
    if (index_of(known_keys, sizeof known_keys / sizeof known_keys[0], key) < 0) {
        if (!mod.reported)
            mod.reported = matrix_new(2);
        // The value 1 is a plain non-null mark that the matrix_get above tests. It keeps a file
        // that is read again from repeating the alert.
        matrix_set(mod.reported, reinterpret_cast<void *>(1), interned, mod.line);
        alert_noloc(2094);
        return;
    }
    // Storing comes before the test for a missing value, so a bare key is still recorded as
    // present.
    if (table)
        key_table_add(table, key, value);
    if (!value)
        return;
    int index = index_of(numeric_keys, CHIP_NK_COUNT, key);
    if (index >= 0) {
        uint32_t v;
        // Values are hexadecimal even without a prefix: ROMSIZE=2000 means 0x2000, or 8192.
        if (chip_parseNumbers(value, 16, &v, 1) != 1)
            chip_fatal(1021, key, cur_file(), line_no());
        chip_setNumericKey(ci, static_cast<uint32_t>(index), v);
        if (table && mod.numhook)
            mod.numhook(ci, static_cast<uint32_t>(index), v);
        return;
    }
    index = index_of(range_keys, CHIP_RK_COUNT, key);
    if (index >= 0)
        take_ranges(ci, index, key, value, table != nullptr);
}

struct reapply_t {
    chip_info_t *ci;
};

// Feeds each stored value back through recognise with a null table, which stops it from adding to
// the vector being walked. A key with no values has nothing to replay.
int reapply_entry(void *context, const void *key, void *value)
{
    chip_info_t *ci = static_cast<reapply_t *>(context)->ci;
    vec_t *values = static_cast<vec_t *>(value);
    for (uint32_t i = 0; i < vec_size(values); i++)
        recognise(ci, nullptr, static_cast<const char *>(key), static_cast<const char *>(vec_elementAt(values, i)));
    return 0;
}

// The model of a finished section, from the common keys and then the
// device's own, so that every device of a file starts from the same defaults.
void build_model(chip_info_t *ci)
{
    if (!ci->c_arch)
        chip_fatal(1026, cur_file(), line_no());
    // The device lines already reached the model while being read, so it is emptied first or they
    // would be applied twice. The common values need the replay because the section header cleared
    // them.
    chip_clearModel(ci);
    reapply_t r = {ci};
    hash_forEach(ci->c_common_keys, &r, reapply_entry);
    hash_forEach(ci->c_device_keys, &r, reapply_entry);
    // Runs last, when the values of both tables are in the model.
    zep1x_chip_post(ci);
}

const chip_arch_t *find_arch(const char *name)
{
    for (uint32_t i = 0; i < chipinfo_arch_count; i++)
        if (strcasecmp(chipinfo_archs[i].name, name) == 0)
            return &chipinfo_archs[i];
    return nullptr;
}

// "ARCH" of the common part or of a section; seen tracks a repeat in that part.
const chip_arch_t *take_arch(const char *value, bool *seen)
{
    if (*seen)
        alert(816, cur_file(), line_no());
    *seen = true;
    if (!value)
        chip_fatal(1024, cur_file(), line_no());
    const chip_arch_t *arch = find_arch(value);
    if (!arch)
        chip_fatal(1025, cur_file(), line_no());
    return arch;
}

// Removes both characters of a "\r\n" ending. The test of n covers a line that is empty or
// consists of line ends alone.
void strip_line_end(char *line)
{
    size_t n = strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
}

char *skip_blanks(char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\f' || *p == '\v')
        p++;
    return p;
}

// The strict n > m leaves out an equal name: "F100" is a suffix of "18F100" but not of "f100".
bool ends_with_nocase(const char *s, const char *suffix)
{
    size_t n = strlen(s), m = strlen(suffix);
    return n > m && strcasecmp(s + n - m, suffix) == 0;
}

// The old string is freed before the copy is made, so value must not point into it.
void replace(char **field, const char *value)
{
    free(*field);
    *field = value ? alloc_strdup(value) : nullptr;
}

// Reading starts in PART_COMMON and leaves it at the first header for good. After that it moves
// between PART_SKIP and PART_TAKE.
enum part_t { PART_COMMON, PART_SKIP, PART_TAKE };

struct reader_t {
    FILE *f;
    chip_info_t *ci;
    // Kept apart from c_arch, which a section's own ARCH overwrites. start_section restores c_arch
    // from here, so one device's override does not leak into the next.
    const chip_arch_t *common_arch;
    bool common_arch_seen;
    bool device_arch_seen;
    part_t part;
};

// Resets what belongs to one device and keeps the common keys. The device key table must already
// be empty, which holds because skipped sections add nothing to it and chipinfo_readFile empties
// it after a callback.
void start_section(reader_t *r, const char *name)
{
    chip_info_t *ci = r->ci;
    chip_clearModel(ci);
    replace(&ci->c_name, name);
    replace(&ci->c_alias, nullptr);
    replace(&ci->c_make, nullptr);
    ci->c_arch = r->common_arch;
    r->device_arch_seen = false;
    r->part = PART_TAKE;
}

// The value ends at the first blank, colon or equals sign, so "KEY=a b" keeps "a", while commas
// survive for range lists. A colon also ends the key here, unlike in device_line: "A:B=1" gives
// key A and value B here, but key A:B and value 1 there.
void common_line(reader_t *r, char *line)
{
    char *save = nullptr;
    char *key = strtok_r(line, "=: \t", &save);
    char *value = strtok_r(nullptr, ":= \t\n", &save);
    if (!key)
        return;
    if (strcasecmp(key, "ARCH") == 0)
        r->ci->c_arch = r->common_arch = take_arch(value, &r->common_arch_seen);
    else
        recognise(r->ci, r->ci->c_common_keys, key, value);
}

void device_line(reader_t *r, char *line)
{
    chip_info_t *ci = r->ci;
    char *save = nullptr;
    char *key = strtok_r(line, "= \t\n", &save);
    char *value = strtok_r(nullptr, ":= \t\n", &save);
    if (!key)
        return;
    if (strcasecmp(key, "ARCH") == 0) {
        ci->c_arch = take_arch(value, &r->device_arch_seen);
    } else if (strcasecmp(key, "ALIAS") == 0) {
        // ALIAS is held in the record alone and does not enter the device key table, whereas MAKE
        // goes to both.
        replace(&ci->c_alias, value);
    } else {
        if (strcasecmp(key, "MAKE") == 0)
            replace(&ci->c_make, value);
        recognise(ci, ci->c_device_keys, key, value);
    }
}

// The record starts zeroed, so chip_clearModel and replace meet null pointers rather than garbage.
// Both tables last as long as the record.
chip_info_t *record_new(const char *path)
{
    auto *ci = static_cast<chip_info_t *>(alloc_zeroed(sizeof(chip_info_t)));
    ci->c_file = strcache_dup(path);
    ci->c_common_keys = key_table_new();
    ci->c_device_keys = key_table_new();
    chip_clearModel(ci);
    return ci;
}

// The common exit for a read that returns no record. It closes the file and frees the record, so
// the caller must not touch either again.
chip_info_t *give_up(reader_t *r)
{
    fclose(r->f);
    chipinfo_free(r->ci);
    return nullptr;
}

// The sort passes pointers to the elements, hence the extra dereference. The order is by byte
// value, so upper case sorts before lower case.
int by_base_name(const void *a, const void *b)
{
    const char *x = *static_cast<char *const *>(a);
    const char *y = *static_cast<char *const *>(b);
    return strcmp(osd_basename(x), osd_basename(y));
}

chip_info_t *read_directory(const char *dir, const char *name, void *context, chipinfo_callback_t callback)
{
    DIR *d = opendir(dir);
    if (!d)
        chip_fatal(141, "chip info", dir);
    // The paths are collected and sorted before any is read, so the walk does not depend on the
    // order readdir gives.
    vec_t *files = vec_new(__FILE__, __LINE__);
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        char *path = osd_path_join(dir, e->d_name);
        if (osd_isdir(path) || !strcache_has_suffix_nocase(e->d_name, "ini"))
            free(path);
        else
            vec_add(files, path);
    }
    closedir(d);
    vec_sort(files, by_base_name);
    chip_info_t *found = nullptr;
    for (uint32_t i = 0; i < vec_size(files); i++) {
        char *path = static_cast<char *>(vec_elementAt(files, i));
        // With a callback chipinfo_readFile returns null, so a non-zero callback result ends one
        // file and the walk goes on to the next. Once a record is found, the loop runs on just to
        // free the remaining paths.
        if (!found)
            found = chipinfo_readFile(path, name, context, callback);
        free(path);
    }
    vec_free(files);
    return found;
}

} // namespace

// Without a callback, returns the wanted section's record, which the caller owns, or null if there
// is no match. With a callback, each section is passed to it, whatever the name, and the result is
// null. A missing or unreadable file is fatal.
chip_info_t *chipinfo_readFile(const char *path, const char *name, void *context, chipinfo_callback_t callback)
{
    if (!name)
        return nullptr;
    mod.file = path ? strcache_dup(path) : nullptr;
    mod.line = 0;
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f) {
        if (!path)
            chip_fatal(2043);
        chip_fatal(141, "chip info", path);
    }
    reader_t r = {f, record_new(path), nullptr, false, false, PART_COMMON};
    // An empty name without a callback takes the first section of the file.
    const bool take_all = callback || !*name;
    std::string want = name;
    // A section whose name only ends with the wanted one, taken at the end
    // when it is the only one.
    bool remembered = false;
    long remembered_pos = 0;
    uint32_t remembered_line = 0;
    std::string remembered_name;
    bool any_line = false;

    for (;;) {
        char *text = read_line(f);
        bool header = false;
        char *p = nullptr;
        if (text) {
            any_line = true;
            // Counted before blank and comment lines are dropped, so reported numbers match the
            // file.
            mod.line++;
            strip_line_end(text);
            p = skip_blanks(text);
            if (!*p || *p == '#') {
                free(text);
                continue;
            }
            header = *p == '[';
        } else if (!any_line) {
            chip_fatal(920);
        }
        // A section has no end mark: the next header or the end of the file finishes it. Both
        // cases meet here, so the last section is built like the others.
        if ((header || !text) && r.part == PART_TAKE) {
            build_model(r.ci);
            if (!callback) {
                free(text);
                fclose(f);
                return r.ci;
            }
            const char *file = mod.file;
            uint32_t line = mod.line;
            int stop = callback(context, r.ci);
            // The callback may have read other files.
            mod.file = file;
            mod.line = line;
            if (stop) {
                free(text);
                return give_up(&r);
            }
            // The record is reused for the next section, so this device's keys must go while the
            // common ones stay. PART_SKIP keeps the end of the file from building the same section
            // again.
            key_table_empty(r.ci->c_device_keys);
            r.part = PART_SKIP;
        }
        if (!text) {
            if (r.part != PART_SKIP || !remembered)
                break;
            // Only one section ends with the wanted name: take it.
            remembered = false;
            // The saved position lies just after the header line, which will not be read again, so
            // start_section is called by hand below. fseek also clears the end-of-file state,
            // letting reading resume.
            if (fseek(f, remembered_pos, SEEK_SET) != 0)
                break;
            mod.line = remembered_line;
            want = remembered_name;
            start_section(&r, remembered_name.c_str());
            continue;
        }
        if (header) {
            char *save = nullptr;
            // Text after the closing bracket is ignored: "[18F100] x" gives "18F100". An empty
            // "[]" yields no token and is fatal.
            char *section = strtok_r(p, "[]", &save);
            if (!section)
                chip_fatal(1024, cur_file(), line_no());
            chip_clearModel(r.ci);
            if (take_all || strcasecmp(section, want.c_str()) == 0) {
                start_section(&r, section);
            } else {
                r.part = PART_SKIP;
                if (ends_with_nocase(section, want.c_str())) {
                    // A second candidate makes the short name ambiguous, so the lookup returns
                    // null at once.
                    if (remembered) {
                        free(text);
                        return give_up(&r);
                    }
                    remembered = true;
                    // The header has been read by now, so ftell gives the start of the section's
                    // first line.
                    remembered_pos = ftell(f);
                    remembered_line = mod.line;
                    remembered_name = section;
                }
            }
        } else if (r.part == PART_COMMON) {
            common_line(&r, p);
        } else if (r.part == PART_TAKE) {
            device_line(&r, p);
        }
        free(text);
    }
    return give_up(&r);
}

// Chooses the file, then leaves the reading to chipinfo_readFile. An empty name with a directory
// walks its files, while a real name leads to a single file.
chip_info_t *chipinfo_read(const char *path, const char *name, void *context, chipinfo_callback_t callback)
{
    if (!name)
        return nullptr;
    // When the given path is null or does not exist, a named lookup falls back to the directory of
    // the file chip_INI_path gives for that device.
    if (*name && (!path || !osd_exists(path))) {
        const char *own = chip_INI_path(name);
        path = own ? strcache_dirname(own) : nullptr;
    }
    if (path && osd_isdir(path)) {
        if (!*name)
            return read_directory(path, name, context, callback);
        // The file name is tried in lower case: "ZEP100" looks for "zep100.ini". If that is not
        // there, chip_INI_path decides, and a null answer becomes the fatal 2043 in
        // chipinfo_readFile.
        char *lower = osd_strlwr(alloc_printf("%s.ini", name));
        char *file = osd_path_join(path, lower);
        const char *chosen = osd_exists(file) ? strcache_dup(file) : chip_INI_path(name);
        free(lower);
        free(file);
        return chipinfo_readFile(chosen, name, context, callback);
    }
    return chipinfo_readFile(path, name, context, callback);
}

// Null means the device was not found in the file. The caller frees a returned record with
// chipinfo_free.
chip_info_t *chipinfo_find(const char *path, const char *name)
{
    return chipinfo_read(path, name, nullptr, nullptr);
}

chip_info_t *chipinfo_probe(const char *path, const char *name)
{
    return chipinfo_read(path, name, nullptr, nullptr);
}

chip_info_t *chipinfo_get(const char *path, const char *name)
{
    chip_info_t *ci = chipinfo_find(path, name);
    if (!ci)
        chip_fatal(922, name ? name : "", path ? path : cur_file());
    return ci;
}

// The result is dropped, so callback must not be null: without one, the first record would be
// returned and lost.
void chipinfo_forEach(const char *path, void *context, chipinfo_callback_t callback)
{
    chipinfo_read(path, "", context, callback);
}

// The model goes first because some of its fields point into the key tables freed below. c_file is
// interned and c_arch points into chipinfo_archs, so neither is freed.
void chipinfo_free(chip_info_t *ci)
{
    if (!ci)
        return;
    chip_clearModel(ci);
    free(ci->c_name);
    free(ci->c_alias);
    free(ci->c_make);
    key_table_empty(ci->c_common_keys);
    key_table_empty(ci->c_device_keys);
    hash_free(ci->c_common_keys);
    hash_free(ci->c_device_keys);
    free(ci);
}

// A device entry hides the common one entirely, even when it has no values; the two are never
// merged. The vector belongs to the record, so it must not be freed or kept beyond it.
vec_t *chipinfo_getValues(const chip_info_t *ci, const char *key)
{
    vec_t *v = static_cast<vec_t *>(hash_lookup(ci->c_device_keys, key));
    return v ? v : chipinfo_getCommonValues(ci, key);
}

vec_t *chipinfo_getCommonValues(const chip_info_t *ci, const char *key)
{
    return static_cast<vec_t *>(hash_lookup(ci->c_common_keys, key));
}

const char *chipinfo_getValue(const chip_info_t *ci, const char *key)
{
    vec_t *v = chipinfo_getValues(ci, key);
    return v && vec_size(v) ? static_cast<const char *>(vec_elementAt(v, 0)) : nullptr;
}

// Treats the named keys as alternatives and adds up their values. If A has two values and B is
// absent, present is 1 and total is 2, so expecting 1 is fatal 1019 and expecting 3 is fatal 1018.
void chipinfo_checkCount(const chip_info_t *ci, bool required, uint32_t expected, ...)
{
    uint32_t present = 0, total = 0;
    std::string names;
    va_list ap;
    va_start(ap, expected);
    while (const char *key = va_arg(ap, const char *)) {
        if (!names.empty())
            names += "/";
        names += key;
        if (vec_t *v = chipinfo_getValues(ci, key)) {
            present++;
            total += vec_size(v);
        }
    }
    va_end(ap);
    const char *n = names.c_str();
    if (required && !present)
        chip_fatal(1015, n, cur_file(), line_no());
    // Absent keys pass here whatever count is expected, since the required case has already been
    // dealt with.
    if (expected == CHIPINFO_ANY_COUNT || !present || total == expected)
        return;
    if (total == 0)
        chip_fatal(1016, expected == 1 ? "" : "s", n, cur_file(), line_no());
    if (expected == 0)
        chip_fatal(1017, total == 1 ? "" : "s", n, cur_file(), line_no());
    if (expected == 1 && total == 2)
        chip_fatal(1019, n, cur_file(), line_no());
    chip_fatal(1018, n, total == 1 ? "" : "s", total, expected, cur_file(), line_no());
}

// One common bit is enough: a device with mask 0x300 matches 0x100 and also 0x200. A null record
// or one without an architecture gives false.
bool chipinfo_isArch(const chip_info_t *ci, uint32_t masks)
{
    return ci && ci->c_arch && (ci->c_arch->mask & masks) != 0;
}

const char *chipinfo_archName(uint32_t mask)
{
    for (uint32_t i = 0; i < chipinfo_arch_count; i++)
        if (chipinfo_archs[i].mask == mask)
            return chipinfo_archs[i].name;
    return nullptr;
}

bool chipinfo_isTestChip(const chip_info_t *ci)
{
    return ci && ci->c_make && strcasecmp(ci->c_make, "test") == 0;
}

void chipinfo_error(const chip_info_t *ci, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char *text = alloc_vprintf(format, ap);
    va_end(ap);
    if (ci && ci->c_name)
        text = alloc_concat_free(alloc_concat_free(text, " for chip "), ci->c_name);
    // The location comes from mod, so it is the place being read now, not necessarily the file ci
    // came from.
    chip_fatal(919, text, cur_file(), line_no());
}

bool chipinfo_parseHex(const char *text, uint32_t *result)
{
    if (!text)
        return false;
    const char *p = text;
    // The prefix is skipped just when a digit follows. A bare "0x" therefore reads as 0 and then
    // fails at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    const char *start = p;
    while (isxdigit(static_cast<unsigned char>(*p)))
        p++;
    if (p == start || (*p && !strchr("= \t\n", *p)))
        return false;
    return hex_digits(start, p, result);
}

// From "0-7F,100-17F" the first call gives 0 and 0x7F and leaves *text at "100-17F"; the second
// sets *text to null. On failure *text stays put, but *lo and *hi may have been written.
bool chipinfo_parseRange(const char **text, uint32_t *lo, uint32_t *hi)
{
    const char *p = *text;
    if (!p)
        return false;
    auto separators = [&p] {
        // strchr also finds the terminating zero, so without the test of *p the loop would run
        // past the end of the string.
        while (*p && strchr("= \t\n,", *p))
            p++;
    };
    auto number = [&p](uint32_t *out) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2])))
            p += 2;
        const char *start = p;
        while (isxdigit(static_cast<unsigned char>(*p)))
            p++;
        return p > start && hex_digits(start, p, out);
    };
    separators();
    if (!number(lo))
        return false;
    // Blanks and equals signs count here as well as the dash, so "0 7F" is also read as a range.
    while (*p && strchr("= \t\n-", *p))
        p++;
    if (!number(hi) || *hi < *lo)
        return false;
    separators();
    *text = *p ? p : nullptr;
    return true;
}

// A sign holds until the next one: "+0-FF,-10-1F,40-4F" adds the first range and removes the other
// two. Returns 1 when the whole text parses, and 0 for empty or malformed text, but ranges before
// the error have already been passed on. Blanks are not accepted.
int chipinfo_parseRangeList(const char *text, void *context, chipinfo_rangefn_t add, chipinfo_rangefn_t remove)
{
    if (!text || !*text)
        return 0;
    bool adding = true;
    const char *p = text;
    auto number = [&p](uint32_t *out) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2])))
            p += 2;
        const char *start = p;
        while (isxdigit(static_cast<unsigned char>(*p)))
            p++;
        return p > start && hex_digits(start, p, out);
    };
    for (;;) {
        if (*p == '+' || *p == '-')
            adding = *p++ == '+';
        uint32_t lo, hi;
        if (!number(&lo) || *p++ != '-' || !number(&hi) || hi < lo)
            return 0;
        (adding ? add : remove)(context, lo, hi);
        if (!*p)
            return 1;
        if (*p++ != ',')
            return 0;
    }
}

void chipinfo_setNumericHook(chipinfo_numhook_t hook)
{
    mod.numhook = hook;
}

void chipinfo_setRangeHook(chipinfo_rangehook_t hook)
{
    mod.rangehook = hook;
}

const char *chipinfo_curFile()
{
    return cur_file();
}

uint32_t chipinfo_curLine()
{
    return mod.line;
}

// The name is interned, so the caller may reuse its buffer. An empty name is stored as null, which
// cur_file turns back into an empty string.
void chip_setLocation(const char *file, uint32_t line)
{
    mod.file = file && *file ? strcache_dup(file) : nullptr;
    mod.line = line;
}

void chipinfo_reset()
{
    if (mod.reported)
        matrix_free(mod.reported);
    // Must become null after the free, because recognise tests it to decide whether to look up
    // marks or make a new matrix.
    mod.reported = nullptr;
    mod.numhook = nullptr;
    mod.rangehook = nullptr;
    mod.file = nullptr;
    mod.line = 0;
}
