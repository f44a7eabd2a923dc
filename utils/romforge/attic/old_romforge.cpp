// The older romforge engine: up to five Intel HEX inputs in an image of
// typed bytes, then find/replace/delete, serials, strings, checksum
// reservations, fills and checksums in a fixed order, and the HEX output.
#include "old_romforge.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "cmdline.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "set.h"
#include "shahash.h"
#include "stringcache.h"

namespace {

// ---- Image ----

enum old_bytetype_t : uint8_t {
    // Zero, so the bytes of a row fresh from calloc count as unused without further setup. The
    // values up to 8 also index the tables in typeName and typeChar, so the order here and there
    // must match.
    OT_UNUSED = 0,
    OT_FILL = 1,
    OT_SERIAL = 2,
    OT_STRING = 3,
    OT_RESERVED = 4,
    OT_CHECKSUM = 5,
    OT_TRAILING = 6,
    OT_REPLACE = 7,
    OT_DELETE = 8,
    OT_INPUT = 9, // 9..13: input files 1 to 5
};
// A flag on top of the kind. The highest kind, 13 for the fifth input, fits the low four bits, so
// type & OT_KIND gives the kind back whether or not the flag is set.
constexpr uint8_t OT_FORCED = 0x80;
constexpr uint8_t OT_KIND = 0x0F;
// Must stay a power of two, because rows are found with addr & ~(ROW_SIZE - 1). Address 1234h, for
// example, lies in the row with base 1200h at index 34h.
constexpr unsigned ROW_SIZE = 64;
constexpr int MAX_INPUTS = 5;

// A piece of the sparse image. The rows form a doubly linked list in ascending order of base,
// bases are multiples of ROW_SIZE, and addresses without a row are unused memory.
struct old_row_t {
    uint32_t base;
    uint8_t data[ROW_SIZE];
    uint8_t type[ROW_SIZE];
    old_row_t *prev, *next;
};

struct old_input_t {
    const char *name;
    bool forced;
    uint32_t offset;
    // The inclusive range of addresses to keep, compared with the address in the file before
    // offset is added.
    uint32_t lo, hi;
    unsigned line;
    // The upper half of the address, taken from the latest type 4 record of this input; it starts
    // at 0, so plain 16-bit files need no such record.
    uint32_t upper;
    FILE *fp;
};

struct old_fill_t {
    // Inclusive byte addresses, already scaled by the address unit.
    uint32_t start, end;
    // Indexed by the absolute address modulo its length and not from start, so a fill that begins
    // in mid-pattern begins with a middle byte.
    std::vector<uint8_t> pattern;
    int64_t increment;
    bool dataOnly;
    bool forced;
};

struct old_mask_t {
    uint32_t start, end;
    std::vector<uint8_t> bytes;
};

struct old_find_t {
    // The first byte of the code is the most significant one, and the bits clear in mask are
    // ignored in the comparison.
    uint32_t code, mask;
    unsigned width;
    uint32_t start, end, align;
    bool warn;
    std::string title;
    bool replace, del;
    // The bits set in repMask come from repCode; the others keep what was found.
    uint32_t repCode, repMask;
    unsigned found;
};

struct old_serial_t {
    uint32_t value;
    unsigned width;
    int64_t increment;
    uint32_t address;
    // The distance in bytes from one serial to the next; it may be negative, which stores them
    // downwards.
    int64_t interval;
    uint32_t reps;
    bool forced;
};

struct old_string_t {
    uint32_t address;
    std::string text;
    bool packed;
    // Stored after each character of an unpacked string, the closing zero included.
    std::vector<uint8_t> trailing;
    bool forced;
};

struct old_checksum_t {
    uint32_t start, end, dest;
    uint32_t offset;
    int width;        // result bytes
    bool bigEndian;
    int algorithm;
    uint32_t poly;
    std::vector<uint8_t> trailing;
    // How many result bytes stand before each copy of the trailing code.
    unsigned perTrailing;
    unsigned reverse;
    // The last skipBytes of each group of skipWidth addresses stay out of the sum; a skipWidth of
    // 0 turns this off.
    unsigned skipWidth, skipBytes;
    bool forced;
    int state;        // 1 pending, 2 range done, 3 stored
    // False when SHA-256 was asked for with a width other than 256. It is kept until runChecksums,
    // which gives the warning.
    bool shaWidthOk;
    std::vector<uint8_t> result;
};

enum old_format_t { FMT_INHX8M, FMT_INHX32, FMT_INHX032 };

struct old_state_t {
    // rows is the head of the list, and cache is the row where the next search begins. They are
    // null together or set together.
    old_row_t *rows, *cache;
    unsigned unit = 1;
    bool unitGiven;
    old_format_t format = FMT_INHX32;
    // Bytes per output record, kept within 1 to 128 by the option reader. It is also the block
    // size of data-only fills.
    unsigned recLength = 16;
    bool outputGiven;
    const char *output;
    const char *logName;
    bool size;
    bool slaGiven;
    uint32_t sla;
    bool ssaGiven;
    uint16_t cs, ip;
    // Byte addresses held as pointer values; null until the first -BREAK.
    set_t *breaks;
    bool edfFailed;
    int warnLevel;
    std::vector<old_input_t> inputs;
    std::vector<old_fill_t> fills;
    std::vector<old_mask_t> masks;
    std::vector<old_find_t> finds;
    std::vector<old_serial_t> serials;
    std::vector<old_string_t> strings;
    std::vector<old_checksum_t> checksums;
    FILE *log;
    // The name of the temporary output while one exists and empty otherwise, which is how
    // old_abandon knows whether there is something to remove.
    std::string tempOutput;
};

// Static storage starts zeroed, so the members without an initialiser begin as null, false or 0.
old_state_t S;

// The option and the usage that a bad assignment names.
struct old_help_t {
    const char *name, *usage, *description, *example;
};

// The entry for the input file must stay first: printRow and help know it by its position, since
// its usage text goes before the name and not after it.
const old_help_t helpTable[] = {
    {"file.hex", "[r[start]-[end]][sOffset],", "Intel hex input file, with an optional address range and offset",
     "r0-1FFs1F00,"},
    {"-ADDRESSING", "=unit", "Bytes per address unit of all addresses given (1 byte, 2 word)", "=2"},
    {"-BREAK", "=address[,address...]", "Start a new hex record at each of the addresses", "=1000,2000"},
    {"-CK", "=start-end@dest[+offset][wWidth][tCode][gAlgorithm][pPolynomial][rWidth][sWidth[.Bytes]]",
     "Calculate a checksum over a range and store it at an address", "=0-7FFF@8000+FFw2"},
    {",DELETE", "", "Delete the codes found by -FIND", "-FIND=FFFF@0-7FFF,DELETE"},
    {"-FILL", "=[wN:]fill_expr[@address:[end_address]]", "Fill unused locations with a code",
     "=w2:0x1234@0:0x7FFF"},
    {"-FIND", "=findcode[Mbitmask]@start-end[/align][w][tTitle]([,REPLACE=...]|[,DELETE])",
     "Search for a code in the input data", "=E8FF@0-FFFF/2wtCALL"},
    {"-FORMAT", "=INHXtype[,reclength]", "Output format INHX8M, INHX32 or INHX032, and the record length",
     "=INHX032,32"},
    {"-HELP", "[=option]", "List the options, or show the usage of one option", "=FILL"},
    {"-LOGFILE", "=file", "Write a log file with the memory usage and map", "=output.log"},
    {"-MASK", "=hexcode@start-end", "AND the data in a range with a mask", "=3FFF@0-7FFF"},
    {"-O", "file", "Name of the output file; -O alone writes no output", "output.hex"},
    {"-SERIAL", "=value[+/-incr]@address[+/-interval][r<repetitions>]", "Store a serial number",
     "=0001+1@7FF0+10r4"},
    {"-SIZE", "", "Print the total number of data bytes", ""},
    {"-STRING", "@address[tCode]=\"Some string\"", "Store a string, each character optionally followed by a code",
     "@7F00t34=\"Version 1\""},
    {"-STRPACK", "@address=\"Some string\"", "Store a string packed two 7-bit characters to a word",
     "@7F00=\"Version 1\""},
    {",REPLACE", "=code[Mmask]", "Replace the codes found by -FIND", "-FIND=E8FF@0-FFFF,REPLACE=0000"},
    {"-W", "level", "Set the warning level (-9 to 9)", "-3"},
    {"+", "argument", "Force the data of an argument over data already present", "+input.hex"},
    {"--EDF", "=path", "Message description file", "=en_msgs.txt"},
    {"--EMAX", "=number", "Maximum number of errors before the run ends", "=10"},
    {"--MSGDISABLE", "=number[:off][,number...]", "Disable messages", "=962,168:off"},
    {"--SLA", "=address", "Write a start linear address record", "=8000"},
    {"--VER", "", "Print version information and quit", ""},
};

const old_help_t *findHelp(const char *name)
{
    for (const old_help_t &h : helpTable)
        if (strcasecmp(h.name, name) == 0)
            return &h;
    return nullptr;
}

// Does not return, so callers go on after it as though the syntax had been right.
[[noreturn]] void badAssignment(const char *name)
{
    const old_help_t *h = findHelp(name);
    alert(941, name, h ? h->name : name, h ? h->usage : "");
    cleanup(1); // 941 is fatal; the status stays 1 even when it was demoted
}

// Refuses at once a store of count bytes whose rows would not fit in the
// memory the process may have, rather than growing until it is killed.
void affordable(uint64_t count, const char *opt, const char *v)
{
    // The two extra rows cover the division's remainder and a start in mid-row: 66 bytes from
    // address 63 touch the rows 0, 64 and 128, and 66 / 64 + 2 is 3.
    const uint64_t need = (count / ROW_SIZE + 2) * sizeof(old_row_t);
    uint64_t have = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
    rlimit lim;
    // An address space limit below the physical memory is the tighter bound, so it takes the place
    // of the memory size.
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < have)
        have = lim.rlim_cur;
    if (need <= have)
        return;
    alert(2162, opt, v, static_cast<unsigned long long>(need >> 20), static_cast<unsigned long long>(have >> 20));
    cleanup(1);
}

// Returns a zeroed row that is not yet linked; base must be a multiple of ROW_SIZE. Running out of
// memory ends the run here, so callers need no null test.
old_row_t *newRow(uint32_t base)
{
    old_row_t *r = static_cast<old_row_t *>(calloc(1, sizeof(old_row_t)));
    if (!r) {
        alert(294, unsigned(sizeof(old_row_t)));
        cleanup(1);
    }
    r->base = base;
    return r;
}

// The row of a base address, inserted when missing; the search starts from
// the row found last, so runs of nearby addresses cost little.
old_row_t *old_findRow(uint32_t base)
{
    // The first row made is the one for base 0, even when the address asked for is far above it.
    // The backward walk below relies on that.
    if (!S.rows)
        S.rows = S.cache = newRow(0);
    old_row_t *r = S.cache;
    while (r->base > base)
        r = r->prev; // the first row has base 0, so this stops
    // Ends at the last row whose base is not above the wanted one. When it is not the row itself,
    // the new one belongs right after it: with rows 0 and 80h, base 40h goes between them.
    while (r->next && r->next->base <= base)
        r = r->next;
    if (r->base != base) {
        old_row_t *n = newRow(base);
        n->prev = r;
        n->next = r->next;
        if (r->next)
            r->next->prev = n;
        r->next = n;
        r = n;
    }
    S.cache = r;
    return r;
}

// The row holding an address, or null; no row is made.
old_row_t *lookupRow(uint32_t addr)
{
    if (!S.rows)
        return nullptr;
    uint32_t base = addr & ~(ROW_SIZE - 1);
    old_row_t *r = S.cache;
    while (r->base > base)
        r = r->prev;
    while (r->next && r->next->base <= base)
        r = r->next;
    // Remembered on a miss too, so that a scan through a gap does not walk the list again for each
    // address.
    S.cache = r;
    return r->base == base ? r : nullptr;
}

// Returns the type with its forced flag, so callers mask it with OT_KIND. An address without a row
// reads as unused, and asking does not create one.
uint8_t typeAt(uint32_t addr)
{
    old_row_t *r = lookupRow(addr);
    return r ? r->type[addr % ROW_SIZE] : uint8_t(OT_UNUSED);
}

const char *typeName(uint8_t type)
{
    static const char *names[] = {"Unused memory",        "Filled ROM",
                                  "Stored serial code",   "Stored ASCII string",
                                  "Reserved for checksum", "Stored checksum result",
                                  "Trailing code",        "Find & replace opcode",
                                  "Find & delete opcode"};
    unsigned k = type & OT_KIND;
    if (k < OT_INPUT)
        return names[k];
    // The kinds from 9 upwards stand for the inputs, in the order given on the command line.
    unsigned i = k - OT_INPUT;
    return i < S.inputs.size() ? S.inputs[i].name : "input";
}

char typeChar(unsigned k)
{
    static const char chars[] = "-FSARCT&X";
    // Inputs show as the digits 1 to 5, so kind 13 gives '5'.
    return k < OT_INPUT ? chars[k] : char('1' + (k - OT_INPUT));
}

// Overlapping masks add up, since each one can only clear further bits. The mask byte is picked by
// absolute address: with 3FFF, an even address is ANDed with 3Fh and an odd one with FFh, so C5h
// at address 2 becomes 05h.
uint8_t applyMasks(uint8_t value, uint32_t addr)
{
    for (const old_mask_t &m : S.masks)
        if (addr >= m.start && addr <= m.end)
            value &= m.bytes[addr % m.bytes.size()];
    return value;
}

// The kinds that overwrite whatever is there, forced bytes included. Checksum results need this to
// land on their reservations, and find results to change the input bytes they matched.
bool replacesAnything(uint8_t kind)
{
    return kind == OT_CHECKSUM || kind == OT_REPLACE || kind == OT_DELETE;
}

// The store rules shared by data and marks: whether the new byte replaces
// the one at the address.
void putByte(uint8_t value, uint32_t addr, uint8_t type)
{
    old_row_t *r = old_findRow(addr & ~(ROW_SIZE - 1));
    unsigned i = addr % ROW_SIZE;
    uint8_t old = r->type[i];
    uint8_t kind = type & OT_KIND;
    bool replace;
    // A forced byte gives way to another forced one, with a message when the values differ.
    // Against an unforced one it stays, and silently, unless the new kind replaces anything.
    if (old & OT_FORCED) {
        if (type & OT_FORCED) {
            if (r->data[i] != value) {
                char at[16];
                snprintf(at, sizeof at, "%Xh", addr);
                alert(962, at, typeName(old), typeName(type));
            }
            replace = true;
        } else {
            replace = replacesAnything(kind);
        }
    } else if ((old & OT_KIND) == OT_UNUSED || replacesAnything(kind) || (type & OT_FORCED)) {
        replace = true;
    } else if (kind == OT_FILL) {
        // A fill gives way to whatever is already stored, without a message.
        replace = false;
    } else {
        replace = false;
        // Two unforced sources may agree on a byte, in which case the first one keeps its type. If
        // they disagree there is no right value to choose, and the run ends.
        if (r->data[i] != value) {
            alert(944, addr, typeName(old), typeName(type));
            cleanup(1);
        }
    }
    if (replace) {
        // Value and type change together, so the type tells where the present value came from.
        r->data[i] = value;
        r->type[i] = type;
    }
}

// The masks are applied before the store rules, so putByte compares masked values when it looks
// for a conflict.
void old_storeByte(uint8_t value, uint32_t addr, uint8_t type)
{
    putByte(applyMasks(value, addr), addr, type);
}

// For bytes that get a type but no value yet. The value is set to 0, so a deleted byte loses its
// former contents.
void old_markByte(uint32_t addr, uint8_t type)
{
    putByte(0, addr, type);
}

void old_fillByte(uint8_t value, uint32_t addr, uint8_t type)
{
    // Tested here because putByte lets a forced type replace ordinary data. With this check even a
    // forced fill takes unused bytes only, and deleted bytes are not filled again.
    if ((typeAt(addr) & OT_KIND) == OT_UNUSED)
        putByte(applyMasks(value, addr), addr, type);
}

// ---- Values ----

int hexDigit(int c)
{
    return strcache_hex_digit(c);
}

} // namespace

// Reads the number at s and returns where it ends. base is the default: a 0x prefix selects hex,
// and under base 10 a leading zero selects octal, so "017" gives 15 in base 10 but 17h in base 16.
// Bad syntax clears *valid and leaves the message to the caller.
const char *old_parseNumber(const char *s, int base, uint32_t *value, bool *valid)
{
    *value = 0;
    *valid = true;
    const char *p = s;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (base == 10 && p[0] == '0') {
        // The leading zero is passed over and the digits after it are read as octal. 08, 09 and 0b
        // are refused rather than read as a zero with text behind it.
        if (p[1] >= '0' && p[1] <= '7') {
            base = 8;
            p++;
        } else if (p[1] == '8' || p[1] == '9' || p[1] == 'b' || p[1] == 'B') {
            *valid = false;
            return p + 2;
        } else {
            // A single zero: the value is 0 and valid, and the caller goes on with the character
            // after it.
            return p + 1;
        }
    } else if (!(isdigit(static_cast<unsigned char>(*p)) || (base == 16 && hexDigit(*p) >= 0))) {
        *valid = false;
        return p;
    }
    uint64_t v = 0;
    bool any = false;
    // The loop takes hex digits in whatever base, so 12AB read as decimal is consumed whole and
    // marked invalid instead of stopping after 12 with the rest left for the caller.
    for (int d; (d = hexDigit(*p)) >= 0; p++) {
        if (d >= base)
            *valid = false;
        v = v * unsigned(base) + unsigned(d);
        // Tested after each digit, so v is at most 32 bits wide before the next multiplication and
        // the 64-bit sum cannot overflow. A number this large ends the run, even for callers that
        // test valid themselves.
        if (v > 0xFFFFFFFFu) {
            alert(2032, 32u);
            cleanup(1);
        }
        any = true;
    }
    // Reached by a 0x with no digit behind it.
    if (!any)
        *valid = false;
    *value = uint32_t(v);
    return p;
}

namespace {

// A number of the option, or the option's assignment error.
const char *number(const char *p, int base, uint32_t *value, const char *opt)
{
    bool valid;
    const char *end = old_parseNumber(p, base, value, &valid);
    if (!valid)
        badAssignment(opt);
    return end;
}

// A signed number: an optional '-' before the digits.
const char *signedNumber(const char *p, int base, int64_t *value, const char *opt)
{
    bool neg = *p == '-';
    if (neg || *p == '+')
        p++;
    // The digits are read as an unsigned magnitude and widened to 64 bits before the sign is
    // applied, so the full 32-bit range can be negated.
    uint32_t v;
    p = number(p, base, &v, opt);
    *value = neg ? -int64_t(v) : int64_t(v);
    return p;
}

// A code written as hex digits, first byte first; an odd digit is dropped.
const char *hexCode(const char *p, std::vector<uint8_t> &bytes, const char *opt, unsigned maxBytes)
{
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    const char *q = p;
    while (hexDigit(*q) >= 0)
        q++;
    size_t digits = size_t(q - p);
    if (digits % 2)
        alert(1203, opt);
    bytes.clear();
    // Stops before an unpaired last digit: E8F yields just E8h. The returned pointer is past the
    // dropped digit all the same.
    for (size_t i = 0; i + 1 < digits; i += 2)
        bytes.push_back(uint8_t(hexDigit(p[i]) << 4 | hexDigit(p[i + 1])));
    // A single digit forms no byte, so it fails here just as a missing code does.
    if (bytes.empty() || bytes.size() > maxBytes) {
        alert(1204, opt, int(maxBytes));
        cleanup(1);
    }
    return q;
}

// E8h, FFh becomes E8FFh. Its callers pass at most four bytes; with more, the first ones would be
// shifted out.
uint32_t bigEndian(const std::vector<uint8_t> &bytes)
{
    uint32_t v = 0;
    for (uint8_t b : bytes)
        v = v << 8 | b;
    return v;
}

// Address × unit and the last address of (end + 1) units, kept in 32 bits.
uint32_t scaleStart(uint32_t a)
{
    uint64_t v = uint64_t(a) * S.unit;
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

// The end is inclusive, so it becomes the last byte of its unit: with a unit of 2, address 10h
// starts at 20h and ends at 21h.
uint32_t scaleEnd(uint32_t a)
{
    uint64_t v = (uint64_t(a) + 1) * S.unit - 1;
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}

// "@start-end" in hex.
const char *hexRange(const char *p, const char *opt, uint32_t *start, uint32_t *end)
{
    // Returns the addresses as typed, in units. The caller scales them and deals with the text
    // that follows.
    if (*p != '@')
        badAssignment(opt);
    p = number(p + 1, 16, start, opt);
    if (*p != '-')
        badAssignment(opt);
    return number(p + 1, 16, end, opt);
}

// The range in bytes; an end below the start ends the run.
void scaleRange(uint32_t start, uint32_t end, uint32_t *lo, uint32_t *hi)
{
    // Compared before scaling, because scaling clamps and could make two different addresses
    // equal.
    if (end < start) {
        alert(951);
        cleanup(1);
    }
    *lo = scaleStart(start);
    *hi = scaleEnd(end);
}

// Called before the new entry is added, so a list that already holds max entries refuses the next
// one.
void tooMany(const char *opt, size_t have, size_t max)
{
    if (have >= max) {
        alert(1198, opt, int(max));
        cleanup(1);
    }
}

// Case-blind prefix test; the rest of the argument, or null.
const char *after(const char *arg, const char *name)
{
    size_t n = strlen(name);
    return strncasecmp(arg, name, n) == 0 ? arg + n : nullptr;
}

// ---- Option readers ----

void readInput(const char *arg, bool forced)
{
    old_input_t in = {};
    in.forced = forced;
    in.lo = 0;
    in.hi = 0xFFFFFFFFu;
    in.name = arg;
    const char *comma = strchr(arg, ',');
    // The prefix is read only when there is a comma; without one the whole argument is the file
    // name. With a unit of 1, r100-1FFs1000,a.hex keeps 100h to 1FFh of a.hex and stores them from
    // 1100h.
    if (comma && (tolower(arg[0]) == 'r' || tolower(arg[0]) == 's')) {
        const char *p = arg;
        bool ok = true;
        uint32_t v;
        bool valid;
        if (tolower(*p) == 'r') {
            p = old_parseNumber(p + 1, 16, &v, &valid);
            ok = valid && *p == '-';
            in.lo = scaleStart(v);
            // Steps over the '-'. If a comma or the offset follows at once, the range has no upper
            // end and hi keeps its initial FFFFFFFFh.
            if (ok && *++p != ',' && tolower(*p) != 's') {
                p = old_parseNumber(p, 16, &v, &valid);
                ok = valid;
                in.hi = scaleEnd(v);
            }
        }
        if (ok && tolower(*p) == 's') {
            p = old_parseNumber(p + 1, 16, &v, &valid);
            ok = valid;
            in.offset = scaleStart(v);
        }
        // The prefix must run exactly up to the first comma; the name starts behind it.
        if (!ok || p != comma)
            badAssignment("file.hex");
        in.name = comma + 1;
    }
    if (S.inputs.size() >= MAX_INPUTS) {
        alert(958, MAX_INPUTS);
        cleanup(1);
    }
    S.inputs.push_back(in);
}

void readFill(const char *v, bool forced)
{
    const char *opt = "-FILL";
    tooMany(opt, S.fills.size(), 64);
    if (*v != '=' || !strchr(v, '@'))
        badAssignment(opt);
    const char *p = v + 1;
    old_fill_t f = {};
    f.forced = forced;
    unsigned width = 2;
    if (tolower(*p) == 'w') {
        uint32_t w;
        p = number(p + 1, 10, &w, opt);
        if (*p != ':' || w < 1 || w > 9)
            badAssignment(opt);
        width = w;
        p++;
    }
    for (;;) {
        uint32_t c;
        p = number(p, 10, &c, opt);
        // Each code is laid down low byte first, so w2:0x1234 gives 34h, 12h. A code has 32 bits,
        // so bytes past the fourth are 0.
        for (unsigned i = 0; i < width; i++)
            f.pattern.push_back(i < 4 ? uint8_t(c >> (8 * i)) : 0);
        if (*p != ',')
            break;
        p++;
    }
    // += or -= after the codes sets the amount that runFills adds to the whole pattern after each
    // pass through it.
    if ((p[0] == '+' || p[0] == '-') && p[1] == '=') {
        bool down = p[0] == '-';
        uint32_t inc;
        p = number(p + 2, 10, &inc, opt);
        f.increment = down ? -int64_t(inc) : int64_t(inc);
    }
    if (f.pattern.size() > 32) {
        alert(1204, opt, 32);
        cleanup(1);
    }
    if (*p != '@')
        badAssignment(opt);
    uint32_t start, end;
    p = number(p + 1, 10, &start, opt);
    // Without an end address, the fill covers the single unit at start.
    end = start;
    if (*p == ':') {
        if (p[1] && p[1] != ',')
            p = number(p + 1, 10, &end, opt);
        else
            p++;
    }
    if (*p == ',') {
        if (strcasecmp(p + 1, "data") != 0)
            badAssignment(opt);
        f.dataOnly = true;
    } else if (*p) {
        badAssignment(opt);
    }
    scaleRange(start, end, &f.start, &f.end);
    // The range is not a whole number of patterns. The width is at least 1, so the pattern holds
    // at least one byte and the division is sound.
    if ((uint64_t(f.end) - f.start + 1) % f.pattern.size())
        alert(2031);
    // A data-only fill adds bytes just to blocks that already hold data, so the size of its range
    // says little about the memory it takes.
    if (!f.dataOnly)
        affordable(uint64_t(f.end) - f.start + 1, opt, v);
    S.fills.push_back(f);
}

void readMask(const char *v)
{
    const char *opt = "-MASK";
    tooMany(opt, S.masks.size(), 64);
    if (*v != '=')
        badAssignment(opt);
    old_mask_t m = {};
    const char *p = hexCode(v + 1, m.bytes, opt, 32);
    uint32_t start, end;
    if (*hexRange(p, opt, &start, &end))
        badAssignment(opt);
    m.start = scaleStart(start);
    m.end = scaleEnd(end);
    S.masks.push_back(m);
}

// code[Mmask]: the width of the code in bytes.
const char *findCode(const char *p, uint32_t *code, uint32_t *mask, unsigned *width, const char *opt)
{
    std::vector<uint8_t> bytes;
    // At most four bytes, since code and mask are 32 bits wide. The default mask has all bits of
    // the code's width set; four bytes are a case of their own because shifting 1u by 32 is
    // undefined.
    p = hexCode(p, bytes, opt, 4);
    *width = unsigned(bytes.size());
    *code = bigEndian(bytes);
    *mask = *width == 4 ? 0xFFFFFFFFu : (1u << (8 * *width)) - 1;
    if (tolower(*p) == 'm') {
        p = hexCode(p + 1, bytes, opt, 4);
        // The mask is laid over the code byte for byte, so both must have the same number of
        // bytes.
        if (bytes.size() != *width) {
            alert(1201);
            cleanup(1);
        }
        *mask = bigEndian(bytes);
    }
    return p;
}

void readFind(const char *v)
{
    const char *opt = "-FIND";
    tooMany(opt, S.finds.size(), 3);
    if (*v != '=')
        badAssignment(opt);
    old_find_t f = {};
    f.align = 1;
    const char *p = findCode(v + 1, &f.code, &f.mask, &f.width, opt);
    uint32_t start, end;
    p = hexRange(p, opt, &start, &end);
    uint32_t align = 1;
    // The suffixes may come in any order, but a title runs to the comma or the end, so a '/' or
    // 'w' after the 't' belongs to the title.
    while (*p && *p != ',') {
        if (*p == '/') {
            p = number(p + 1, 16, &align, opt);
            if (align == 0) {
                alert(1245, "-FIND /align");
                cleanup(1);
            }
        } else if (tolower(*p) == 'w') {
            f.warn = true;
            p++;
        } else if (tolower(*p) == 't') {
            const char *q = p + 1;
            while (*q && *q != ',')
                q++;
            f.title.assign(p + 1, q);
            // A '#' in the title stands for a space.
            for (char &c : f.title)
                if (c == '#')
                    c = ' ';
            p = q;
        } else {
            badAssignment(opt);
        }
    }
    if (*p == ',') {
        if (const char *r = after(p, ",REPLACE=")) {
            unsigned w;
            if (*findCode(r, &f.repCode, &f.repMask, &w, ",REPLACE") || w != f.width) {
                // A code of another width has its own message. With the width right, it was
                // leftover text behind the code that led here.
                if (w != f.width) {
                    alert(1201);
                    cleanup(1);
                }
                badAssignment(",REPLACE");
            }
            f.replace = true;
        } else if (strcasecmp(p, ",DELETE") == 0) {
            f.del = true;
        } else {
            badAssignment(opt);
        }
    }
    scaleRange(start, end, &f.start, &f.end);
    // The alignment is given in address units and kept in bytes: /2 with a unit of 2 means
    // multiples of 4.
    f.align = align * S.unit;
    // Without a title, the code itself serves as one, with two hex digits for each byte.
    if (f.title.empty()) {
        char text[16];
        snprintf(text, sizeof text, "%0*X", int(2 * f.width), f.code);
        f.title = text;
    }
    if (f.title.size() > 15)
        f.title.resize(15);
    S.finds.push_back(f);
}

void readSerial(const char *v, bool forced)
{
    const char *opt = "-SERIAL";
    tooMany(opt, S.serials.size(), 4);
    if (*v != '=' || strchr(v, ','))
        badAssignment(opt);
    old_serial_t s = {};
    s.forced = forced;
    s.reps = 1;
    const char *p = v + 1;
    // Where the digits start, past a 0x, because their number sets the width of the serial.
    const char *digits = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') ? p + 2 : p;
    p = number(p, 16, &s.value, opt);
    size_t n = size_t(p - digits);
    // Leading zeros count: 0001 is two bytes and 01 is one, though the value is the same. An odd
    // number of digits is rounded up, so 123 takes two bytes.
    s.width = unsigned((n + 1) / 2);
    if (s.width < 1 || s.width > 4) {
        alert(956);
        cleanup(1);
    }
    if (*p == '+' || *p == '-')
        p = signedNumber(p, 16, &s.increment, opt);
    if (*p != '@')
        badAssignment(opt);
    uint32_t addr;
    p = number(p + 1, 16, &addr, opt);
    s.address = scaleStart(addr);
    // By default the serials follow each other without a gap. This is already in bytes, unlike an
    // interval from the option, which is multiplied by the unit.
    s.interval = s.width;
    if (*p == '+' || *p == '-') {
        p = signedNumber(p, 16, &s.interval, opt);
        s.interval *= S.unit;
    }
    if (tolower(*p) == 'r')
        p = number(p + 1, 10, &s.reps, opt);
    if (*p)
        badAssignment(opt);
    // The stores would wrap round to the other end of the address space.
    int64_t first = int64_t(uint64_t(addr) * S.unit);
    int64_t last = first + (int64_t(s.reps) - 1) * s.interval;
    // Both directions are tested because the interval may be negative. With a unit of 1,
    // 0001+1@7FF0+10r4 has its last serial at 7FF0h + 3 * 10h = 8020h. Zero repetitions store
    // nothing and pass.
    if (s.reps && (first > 0xFFFFFFFF || last < 0 || last + int64_t(s.width) - 1 > 0xFFFFFFFF)) {
        alert(2161, v + 1);
        cleanup(1);
    }
    affordable(uint64_t(s.reps) * s.width, opt, v);
    S.serials.push_back(s);
}

void readString(const char *v, bool packed, bool forced)
{
    const char *opt = packed ? "-STRPACK" : "-STRING";
    tooMany("-STRING/-STRPACK", S.strings.size(), 4);
    // The first '=' ends the address part, so the text itself may contain more of them.
    const char *eq = strchr(v, '=');
    if (*v != '@' || !eq)
        badAssignment(opt);
    old_string_t s = {};
    s.packed = packed;
    s.forced = forced;
    uint32_t addr;
    const char *p = number(v + 1, 16, &addr, opt);
    // A packed string takes no trailing code; a 't' there is left unread and fails the test below.
    if (!packed && tolower(*p) == 't')
        p = hexCode(p + 1, s.trailing, opt, 4);
    if (p != eq)
        badAssignment(opt);
    s.address = scaleStart(addr);
    s.text = eq + 1;
    S.strings.push_back(s);
}

// A decimal count after a checksum control letter.
bool controlNumber(const char *&p, uint32_t *value)
{
    bool valid;
    const char *end = old_parseNumber(p, 10, value, &valid);
    // On failure p is left where it was, so the option loop goes on from the character after the
    // control letter.
    if (end == p || !valid)
        return false;
    p = end;
    return true;
}

void readChecksum(const char *v, bool forced)
{
    const char *opt = "-CK";
    if (*v != '=')
        badAssignment(opt);
    old_checksum_t c = {};
    c.forced = forced;
    // The defaults: algorithm 1 with a two-byte result, high byte first, and a trailing code, if
    // given, after each result byte.
    c.width = 2;
    c.bigEndian = true;
    c.algorithm = 1;
    c.perTrailing = 1;
    c.state = 1;
    c.shaWidthOk = true;
    uint32_t start, end, dest;
    const char *p = number(v + 1, 16, &start, opt);
    if (*p != '-')
        badAssignment(opt);
    p = number(p + 1, 16, &end, opt);
    if (*p != '@')
        badAssignment(opt);
    const char *controls = p + 1;
    p = number(controls, 16, &dest, opt);
    if (*p == '+')
        p = number(p + 1, 16, &c.offset, opt);
    int64_t width = 0;
    bool widthGiven = false;
    // One control letter per turn, in any order. A letter given again overrides its earlier value.
    for (; *p; ) {
        int letter = tolower(*p++);
        uint32_t n;
        switch (letter) {
        case 'w':
            p = signedNumber(p, 10, &width, opt);
            widthGiven = true;
            break;
        case 't':
            p = hexCode(p, c.trailing, opt, 4);
            if (*p == '.') {
                p++;
                if (!controlNumber(p, &n) || n < 1 || n > 255)
                    badAssignment(opt);
                c.perTrailing = n;
            }
            break;
        case 'g': {
            int64_t g;
            // Signed, because the negative numbers select variants of their own in compute.
            p = signedNumber(p, 10, &g, opt);
            c.algorithm = int(g);
            break;
        }
        case 'p':
            p = number(p, 16, &c.poly, opt);
            break;
        case 'r':
            if (!controlNumber(p, &n)) {
                alert(2061);
                break;
            }
            // A refused value leaves reverse as it was; swapping in pairs is the one order offered
            // besides the plain one.
            if (n != 0 && n != 2)
                alert(2062, "0 (disabled) or 2");
            else
                c.reverse = n;
            break;
        case 's':
            if (!controlNumber(p, &n)) {
                alert(2075);
                break;
            }
            // Skipping one byte out of each one would leave nothing to sum, so 1 is turned into 0,
            // which is off.
            if (n == 1) {
                alert(2074, "0 (disabled) or greater than 1");
                n = 0;
            }
            c.skipWidth = n;
            // Without a count after the dot, the last byte of each group is skipped.
            c.skipBytes = n ? 1 : 0;
            if (*p == '.') {
                p++;
                if (!controlNumber(p, &n))
                    alert(2077);
                else if (c.skipWidth && (n == 0 || n >= c.skipWidth))
                    alert(2076, "non-zero and less than the skip width");
                else if (c.skipWidth)
                    c.skipBytes = n;
            }
            break;
        default:
            badAssignment(opt);
        }
    }
    int a = c.algorithm;
    bool fixedWidth = a == 7 || a == -7 || a == 8 || a == -8 || a == 9 || a == -9;
    if (a == 10) {
        // SHA-256 has a fixed result of 32 bytes, so the width cannot change it. It is merely
        // remembered whether the one given was 256.
        c.shaWidthOk = !widthGiven || width == 256;
        c.width = 32;
    } else if (fixedWidth) {
        // These algorithms fix their own result size and take just the byte order from the width:
        // a negative one means low byte first.
        c.width = (a == 8 || a == -8) ? 4 : 2;
        c.bigEndian = width >= 0;
    } else if (widthGiven) {
        if (width == 0 || width < -4 || width > 4) {
            alert(948);
            cleanup(1);
        }
        // The sign of the width is the byte order and its size the number of bytes, so w-2 stores
        // two bytes, low byte first.
        c.bigEndian = width > 0;
        c.width = int(width < 0 ? -width : width);
    }
    if (!(a >= -5 && a <= 5 && a != 0) && !fixedWidth && a != 10)
        alert(1240, a);
    if (end < start) {
        alert(949);
        cleanup(1);
    }
    c.start = scaleStart(start);
    c.end = scaleEnd(end);
    c.dest = scaleStart(dest);
    if (c.reverse) {
        if (c.start % c.reverse)
            alert(2063, "start");
        // The end is inclusive, so a range of whole pairs ends at an odd address; that is why 1 is
        // added before the test.
        if ((uint64_t(c.end) + 1) % c.reverse)
            alert(2063, "end");
    }
    // The result should divide into whole groups of perTrailing bytes. A group longer than the
    // result and a remainder have separate messages.
    if (!c.trailing.empty()) {
        if (unsigned(c.width) < c.perTrailing)
            alert(2078);
        else if (c.width % c.perTrailing)
            alert(2079);
    }
    tooMany(opt, S.checksums.size(), 3);
    S.checksums.push_back(c);
}

// ---- Help ----

void printTitle(const char *prog)
{
    alert(1030, 56);
    alert(1031, prog);
}

void printRow(const old_help_t &h)
{
    // The input file is the one entry whose options come before the name, as in
    // r0-1FFs1F00,file.hex, so the two parts are printed the other way round.
    bool input = &h == &helpTable[0];
    printf(" %s : %s\n  USAGE: %s%s\n", h.name, h.description, input ? h.usage : h.name, input ? h.name : h.usage);
    printf("  Example: %s%s\n", input ? h.example : h.name, input ? h.name : h.example);
}

// Ends the run in each case. arg is empty or starts with '=', which the option reader checks
// before calling.
[[noreturn]] void help(const char *arg, const char *prog)
{
    if (!*arg) {
        printTitle(prog);
        alert(1032);
        alert(1033);
        for (const old_help_t &h : helpTable)
            printf("  %-*s : %s\n", 9, h.name, h.description);
        fflush(stdout);
        cleanup(0);
    }
    const char *want = arg + 1;
    if (*want == '+') {
        printRow(helpTable[0]);
        fflush(stdout);
        cleanup(0);
    }
    for (const old_help_t &h : helpTable) {
        // The first character of the name may be left out, so both FILL and -FILL find -FILL, and
        // REPLACE finds ,REPLACE.
        if (strcasecmp(h.name, want) == 0 || strcasecmp(h.name + 1, want) == 0) {
            printRow(h);
            fflush(stdout);
            cleanup(0);
        }
    }
    alert(953, want);
    cleanup(1);
}

// ---- Inputs ----

// Hex digits of a record field; anything else ends the run.
uint32_t field(const char *&p, unsigned digits, const old_input_t &in)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < digits; i++, p++) {
        int d = hexDigit(*p);
        if (d < 0) {
            alert(942, int(in.line), in.name);
            cleanup(1);
        }
        v = v << 4 | unsigned(d);
    }
    return v;
}

// Stores the data of one input in the image, typed with the input's number. Two inputs that
// disagree about a byte meet in putByte, which ends the run unless one is forced.
void readHexFile(unsigned index)
{
    old_input_t &in = S.inputs[index];
    in.fp = fopen(in.name, "r");
    if (!in.fp) {
        alert(141, "input", in.name);
        cleanup(1);
    }
    uint8_t type = uint8_t(OT_INPUT + index) | (in.forced ? OT_FORCED : 0);
    // Static, so it carries over from one input to the next: the first start address found is
    // kept, and a later one that differs gets a message.
    static bool ssaSeen;
    bool ended = false;
    char *line = nullptr;
    size_t cap = 0;
    ssize_t len;
    while (!ended && (len = getline(&line, &cap, in.fp)) >= 0) {
        in.line++;
        // A record begins at a colon wherever it stands. Text before it is passed over, and a line
        // may hold several records.
        for (const char *p = strchr(line, ':'); p && !ended; p = strchr(p, ':')) {
            p++;
            uint32_t count = field(p, 2, in);
            uint32_t addr = field(p, 4, in);
            uint32_t rtype = field(p, 2, in);
            // The count comes from two hex digits, so 255 bytes hold the longest possible record.
            uint8_t data[255];
            unsigned sum = count + (addr >> 8) + (addr & 0xFF) + rtype;
            for (uint32_t i = 0; i < count; i++) {
                data[i] = uint8_t(field(p, 2, in));
                sum += data[i];
            }
            sum += field(p, 2, in);
            // All bytes of a record, its checksum included, add up to 0 modulo 256: in
            // :0100000005FA they are 01h + 05h + FAh = 100h. The code here does not stop on a
            // mismatch; it goes on to the record's contents.
            if (sum & 0xFF)
                alert(636, in.name, int(in.line));
            switch (rtype) {
            case 0:
                for (uint32_t i = 0; i < count; i++) {
                    // The address wraps within its 64 KB: a byte after FFFFh goes to 0000h under
                    // the same upper half.
                    uint32_t src = in.upper << 16 | ((addr + i) & 0xFFFF);
                    // The range is tested on the address in the file, and the offset is added
                    // afterwards.
                    if (src >= in.lo && src <= in.hi)
                        old_storeByte(data[i], src + in.offset, type);
                }
                break;
            case 1:
                ended = true;
                break;
            case 3:
                if (count >= 4) {
                    uint16_t cs = uint16_t(data[0] << 8 | data[1]), ip = uint16_t(data[2] << 8 | data[3]);
                    if (ssaSeen && cs != S.cs)
                        alert(2059, "CS");
                    if (ssaSeen && ip != S.ip)
                        alert(2059, "IP");
                    if (!ssaSeen) {
                        S.cs = cs;
                        S.ip = ip;
                    }
                    ssaSeen = S.ssaGiven = true;
                }
                break;
            case 4:
                // Holds for the data records that follow, until the next type 4 record or the end
                // of this input.
                if (count >= 2)
                    in.upper = uint32_t(data[0] << 8 | data[1]);
                break;
            // Accepted but not carried over: the start linear address in the output comes from
            // --SLA alone.
            case 5:
                break;
            default:
                alert(960, rtype, int(in.line), in.name);
                cleanup(1);
            }
        }
    }
    free(line);
    // The file ran out before an end record was seen.
    if (!ended)
        alert(966, in.name);
    fclose(in.fp);
    in.fp = nullptr;
}

// ---- Operations ----

FILE *logFile()
{
    return S.log;
}

void runFinds()
{
    FILE *log = logFile();
    if (log && !S.finds.empty())
        fprintf(log, "### OP Code find / replace / delete results ###");
    // From the last -FIND to the first. Bytes that one has replaced or deleted change their type,
    // so those handled after it no longer match them.
    for (size_t k = S.finds.size(); k-- > 0;) {
        old_find_t &f = S.finds[k];
        int digits = int(2 * f.width);
        if (log)
            fprintf(log, "\n Search results for %s (%0*Xh & %0*Xh):", f.title.c_str(), digits, f.code, digits, f.mask);
        uint32_t bytemask = f.width == 4 ? 0xFFFFFFFFu : (1u << (8 * f.width)) - 1;
        // The first candidate is the first multiple of the alignment.
        uint64_t a = (uint64_t(f.start) + f.align - 1) / f.align * f.align;
        // The counter has 64 bits so that it can pass a range end of FFFFFFFFh. It moves on by the
        // alignment and not by the code's width, so plain searches can find overlapping codes:
        // FFFF occurs twice in three bytes of FFh at alignment 1.
        for (; a <= f.end; a += f.align) {
            uint32_t value = 0;
            unsigned n = 0;
            for (; n < f.width; n++) {
                uint64_t at = a + n;
                if (at > 0xFFFFFFFFu)
                    break;
                old_row_t *r = lookupRow(uint32_t(at));
                uint8_t t = r ? r->type[at % ROW_SIZE] : uint8_t(OT_UNUSED);
                // A match must consist of input bytes. Forced ones are stored with the flag set
                // and so are above 8 as well, while find results have the plain types 7 and 8.
                if (t <= 8)
                    break;
                value = value << 8 | r->data[at % ROW_SIZE];
            }
            // The XOR leaves the differing bits, and the mask drops those that do not matter: code
            // E800h with mask FF00h accepts E812h.
            if (n < f.width || (((value & bytemask) ^ f.code) & f.mask))
                continue;
            f.found++;
            char vtext[16], atext[16];
            snprintf(vtext, sizeof vtext, "%0*X", digits, value);
            snprintf(atext, sizeof atext, "%X", uint32_t(a));
            if (f.warn)
                alert(1212, f.title.c_str(), vtext, atext);
            if (log)
                fprintf(log, "\n  found (%0*lXh) at address %Xh", digits, (unsigned long)value, uint32_t(a));
            if (f.replace) {
                // With replacement code 0000h and mask FF00h, a found E8FFh becomes 00FFh.
                uint32_t nv = (f.repCode & f.repMask) | (value & ~f.repMask);
                // High byte first, the order in which value was put together. The -MASK data
                // applies to these stores too.
                for (unsigned i = 0; i < f.width; i++)
                    old_storeByte(uint8_t(nv >> (8 * (f.width - 1 - i))), uint32_t(a + i), OT_REPLACE);
                if (log)
                    fprintf(log, ", replaced with (%0*lXh)", digits, (unsigned long)(nv & bytemask));
            } else if (f.del) {
                for (unsigned i = 0; i < f.width; i++)
                    old_markByte(uint32_t(a + i), OT_DELETE);
                if (log)
                    fprintf(log, " and deleted");
            }
        }
        if (log && !f.found)
            fprintf(log, "\n  No occurances found.");
    }
    if (log && !S.finds.empty())
        fprintf(log, "\n\n");
}

void runSerials()
{
    // From the last given to the first, so where two forced serials overlap, the one given first
    // is stored last and stays.
    for (size_t k = S.serials.size(); k-- > 0;) {
        const old_serial_t &s = S.serials[k];
        uint8_t type = OT_SERIAL | (s.forced ? OT_FORCED : 0);
        // Signed and 64 bits wide, because after the last serial of a descending series it may
        // fall below zero.
        int64_t addr = s.address;
        uint32_t value = s.value;
        for (uint32_t r = 0; r < s.reps; r++) {
            for (unsigned i = 0; i < s.width; i++)
                old_storeByte(uint8_t(value >> (8 * (s.width - 1 - i))), uint32_t(addr + i), type);
            addr += s.interval;
            // Wraps at 32 bits, and the store keeps the low bytes of the width: a one-byte serial
            // goes from FFh to 00h.
            value = uint32_t(value + s.increment);
        }
    }
}

void runStrings()
{
    for (size_t k = S.strings.size(); k-- > 0;) {
        const old_string_t &s = S.strings[k];
        uint8_t forced = s.forced ? OT_FORCED : 0;
        uint32_t addr = s.address;
        const char *t = s.text.c_str();
        if (s.packed) {
            for (size_t i = 0;; i += 2) {
                unsigned c1 = uint8_t(t[i]) & 0x7F;
                // After the terminator nothing more may be read, so the second half is 0 without
                // looking at the next character.
                unsigned c2 = c1 ? uint8_t(t[i + 1]) & 0x7F : 0;
                // Two 7-bit characters make a 14-bit word, stored low byte first: "AB" gives 41h
                // << 7 | 42h = 20C2h, so C2h then 20h. An even length is closed by a zero word, an
                // odd one by the zero in its last word.
                unsigned w = c1 << 7 | c2;
                old_storeByte(uint8_t(w), addr++, OT_STRING | forced);
                old_storeByte(uint8_t(w >> 8), addr++, OT_STRING | forced);
                if (!c1 || !c2)
                    break;
            }
            continue;
        }
        // Runs to the size inclusive, so the closing zero is stored as well. "AB" with t34 becomes
        // 41 34 42 34 00 34.
        for (size_t i = 0; i <= s.text.size(); i++) {
            old_storeByte(uint8_t(t[i]), addr++, OT_STRING | forced);
            for (uint8_t b : s.trailing)
                old_storeByte(b, addr++, OT_TRAILING | forced);
        }
    }
}

// Claims the places of the results before the fills run, which would otherwise take them, and lets
// rangeReserved see which checksums depend on others. The trailing codes get their final values
// already here.
void runReservations()
{
    for (const old_checksum_t &c : S.checksums) {
        uint8_t forced = c.forced ? OT_FORCED : 0;
        uint32_t addr = c.dest;
        unsigned group = c.trailing.empty() ? unsigned(c.width) : c.perTrailing;
        for (int done = 0; done < c.width;) {
            // Result bytes and trailing codes alternate: a two-byte result with trailing code 34
            // lies as reserved, 34h, reserved, 34h. storeChecksum has to walk the same layout.
            for (unsigned i = 0; i < group && done < c.width; i++, done++)
                old_markByte(addr++, OT_RESERVED | forced);
            for (uint8_t b : c.trailing)
                old_storeByte(b, addr++, OT_TRAILING | forced);
        }
    }
}

void runFills()
{
    for (const old_fill_t &f : S.fills) {
        // A copy, since the increment changes it while the fill runs.
        std::vector<uint8_t> pattern = f.pattern;
        size_t len = pattern.size();
        uint8_t type = OT_FILL | (f.forced ? OT_FORCED : 0);
        auto byteAt = [&](uint64_t a) { return pattern[a % len]; };
        // Called for addresses that are not filled too, so the pattern at an address depends on
        // the address and not on how much was free before it.
        auto step = [&](uint64_t a) {
            if (f.increment && a % len == len - 1) {
                // The pattern as one little-endian number, plus the increment.
                int64_t carry = f.increment;
                for (size_t i = 0; i < len && carry; i++) {
                    int64_t v = int64_t(pattern[i]) + carry;
                    pattern[i] = uint8_t(v);
                    // The reduced byte is taken off first, so the division is exact for negative
                    // sums too: 00h - 1 leaves FFh and a carry of -1, and FFh + 1 leaves 00h and a
                    // carry of 1.
                    carry = (v - int64_t(uint8_t(v))) / 256;
                }
            }
        };
        if (!f.dataOnly) {
            // With 64 bits the counter can pass FFFFFFFFh; a 32-bit one would wrap to 0 and not
            // end.
            for (uint64_t a = f.start; a <= f.end; a++) {
                old_fillByte(byteAt(a), uint32_t(a), type);
                step(a);
            }
            continue;
        }
        uint64_t block = S.recLength;
        for (uint64_t b = f.start / block * block; b <= f.end; b += block) {
            bool hasData = false;
            // The whole block is looked at, including what lies outside the fill range. Earlier
            // fills and deleted bytes do not count as data; serials, strings and reservations do.
            for (uint64_t a = b; a < b + block && a <= 0xFFFFFFFFu && !hasData; a++) {
                unsigned k = typeAt(uint32_t(a)) & OT_KIND;
                hasData = k != OT_UNUSED && k != OT_FILL && k != OT_DELETE;
            }
            for (uint64_t a = b < f.start ? f.start : b; a < b + block && a <= f.end; a++) {
                if (hasData)
                    old_fillByte(byteAt(a), uint32_t(a), type);
                step(a);
            }
        }
    }
}

// ---- Checksums ----

uint32_t fold16(uint32_t x)
{
    // Adds the carries above eight bits back in at the bottom: 1FEh becomes FEh + 1 = FFh. One
    // fold may leave a carry again, as FFFFh gives 1FEh, so compute folds once more at the end.
    return (x & 0xFF) + (x >> 8);
}

uint32_t fold32(uint32_t x)
{
    return (x & 0xFFFF) + (x >> 16);
}

// True while a byte in the range still waits for its checksum. A sum taken now would count the
// placeholder zero instead of the result.
bool rangeReserved(const old_checksum_t &c)
{
    for (old_row_t *r = S.rows; r; r = r->next) {
        if (r->base > c.end)
            break;
        if (r->base + ROW_SIZE - 1 < c.start)
            continue;
        for (unsigned i = 0; i < ROW_SIZE; i++) {
            uint32_t a = r->base + i;
            if (a >= c.start && a <= c.end && (r->type[i] & OT_KIND) == OT_RESERVED)
                return true;
        }
    }
    return false;
}

// Computes the checksum over its range; the bytes in the order the
// controls give, voids noted.
std::vector<uint8_t> compute(const old_checksum_t &c, bool *voids)
{
    old_row_t *first = S.rows;
    while (first && first->base + ROW_SIZE - 1 < c.start)
        first = first->next;
    // No row touches the range, so there is nothing to sum.
    if (!first || first->base > c.end) {
        alert(2071, c.start);
        cleanup(1);
    }
    int a = c.algorithm;
    unsigned bits = 8 * unsigned(c.width > 4 ? 4 : c.width);
    // Four bytes are a case of their own, since shifting 1u by 32 is undefined.
    uint32_t top = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // The offset is the start value of the additive sums and of the CRCs. The paired sums s1 and
    // s2 start at 0, and so does not depend on it.
    uint32_t run = c.offset, s1 = 0, s2 = 0;
    unsigned sinceFold = 0;
    uint32_t rpoly = 0;
    // The polynomial with its bits in reverse order, for the CRC that shifts right: 1021h in 16
    // bits becomes 8408h.
    for (unsigned i = 0; i < bits; i++)
        if (c.poly & (1u << i))
            rpoly |= 1u << (bits - 1 - i);
    sha256_ctx_t sha;
    sha256_init(&sha);
    *voids = false;
    auto feed = [&](uint8_t byte, uint32_t addr) {
        switch (a) {
        case 1: case 2: case 3: case 4:
            // The bytes add up as little-endian words of a bytes, placed by address: with
            // algorithm 2, 34h at address 0 and 12h at address 1 add 1234h.
            run += uint32_t(byte) << (8 * (addr % unsigned(a)));
            break;
        case -1: case -2: case -3: case -4:
            run -= uint32_t(byte) << (8 * (addr % unsigned(-a)));
            break;
        case 5:
            // Enters the byte at the top of the register and shifts left. Algorithm -5 is the
            // mirror image, entering it at the bottom and shifting right.
            run ^= uint32_t(byte) << (bits - 8);
            for (int k = 0; k < 8; k++)
                run = (run & (1u << (bits - 1))) ? ((run << 1) ^ c.poly) : (run << 1);
            run &= top;
            break;
        case -5:
            run ^= byte;
            for (int k = 0; k < 8; k++)
                run = (run & 1) ? ((run >> 1) ^ rpoly) : (run >> 1);
            run &= top;
            break;
        case 7: case -7: case 9: case -9:
            s1 += byte;
            s2 += s1;
            // Folding keeps the sums modulo 255 from growing. The negative variants do not fold;
            // they keep the low eight bits of each sum, which wrapping at 32 bits does not
            // disturb.
            if (++sinceFold == (a == 7 ? 20u : 256u) && (a == 7 || a == 9)) {
                s1 = fold16(s1);
                s2 = fold16(s2);
                sinceFold = 0;
            }
            break;
        case 8: case -8:
            s1 += uint32_t(byte) << (8 * (addr % 2));
            // The low byte of the word is at the even address, so s2 takes up s1 after the odd
            // one, when the word is complete.
            if (addr % 2) {
                s2 += s1;
                if (++sinceFold == 256 && a == 8) {
                    s1 = fold32(s1);
                    s2 = fold32(s2);
                    sinceFold = 0;
                }
            }
            break;
        case 10:
            sha256_update(&sha, &byte, 1);
            break;
        }
    };
    auto skipped = [&](uint32_t addr) {
        // With a skip width of 4 and one byte to skip, addresses 3, 7, 11 and so on are left out.
        return c.skipWidth && addr % c.skipWidth >= c.skipWidth - c.skipBytes;
    };
    auto take = [&](uint32_t addr) {
        old_row_t *r = lookupRow(addr);
        if (!r || skipped(addr))
            return;
        unsigned k = r->type[addr % ROW_SIZE] & OT_KIND;
        // Such a byte still goes into the sum, with the 0 it holds, and the caller is told so that
        // it can warn.
        if (k == OT_UNUSED || k == OT_DELETE)
            *voids = true;
        feed(r->data[addr % ROW_SIZE], addr);
    };
    for (old_row_t *r = first; r && r->base <= c.end; r = r->next) {
        uint32_t lo = r->base < c.start ? c.start : r->base;
        uint32_t hi = r->base + ROW_SIZE - 1 > c.end ? c.end : r->base + ROW_SIZE - 1;
        for (uint64_t addr = lo; addr <= hi; addr++) {
            // Swaps the two bytes of a pair, so 11h, 22h is fed as 22h, 11h. Each keeps its own
            // address, so the additive algorithms give the same sum; the CRCs, the paired sums and
            // SHA-256 depend on the order.
            if (c.reverse == 2 && addr % 2 == 0 && addr + 1 <= hi) {
                take(uint32_t(addr + 1));
                take(uint32_t(addr));
                addr++;
            } else {
                take(uint32_t(addr));
            }
        }
    }
    uint64_t value = run;
    if (a == 7 || a == 9 || a == -7 || a == -9) {
        if (a > 0) {
            // Bytes added since the last fold need one fold more than sums that were folded just
            // now.
            if (sinceFold) {
                s1 = fold16(s1);
                s2 = fold16(s2);
            }
            s1 = fold16(s1);
            s2 = fold16(s2);
        }
        value = (s2 << 8) | (s1 & 0xFF);
    } else if (a == 8 || a == -8) {
        if (a > 0) {
            if (sinceFold) {
                s1 = fold32(s1);
                s2 = fold32(s2);
            }
            s1 = fold32(s1);
            s2 = fold32(s2);
        }
        value = (uint64_t(s2) << 16) | (s1 & 0xFFFF);
    }
    std::vector<uint8_t> out(size_t(c.width));
    if (a == 10) {
        uint8_t digest[32];
        sha256_final(&sha, digest);
        out.assign(digest, digest + 32);
        // The digest is stored in its own byte order, whatever the sign of the width.
        return out;
    }
    for (int i = 0; i < c.width; i++) {
        uint8_t b = i < 8 ? uint8_t(value >> (8 * i)) : 0;
        // i counts from the low byte. 1234h in two bytes puts 34h at index 1 when the high byte
        // goes first, and at index 0 otherwise.
        out[c.bigEndian ? size_t(c.width - 1 - i) : size_t(i)] = b;
    }
    return out;
}

void storeChecksum(old_checksum_t &c, const std::vector<uint8_t> &bytes)
{
    uint8_t type = OT_CHECKSUM | (c.forced ? OT_FORCED : 0);
    unsigned group = c.trailing.empty() ? unsigned(c.width) : c.perTrailing;
    uint32_t addr = c.dest;
    size_t k = 0;
    while (k < bytes.size()) {
        for (unsigned i = 0; i < group && k < bytes.size(); i++)
            old_storeByte(bytes[k++], addr++, type);
        // Steps over the trailing codes that runReservations stored.
        addr += uint32_t(c.trailing.size());
    }
    // The computed bytes, before old_storeByte applies a mask; the log reports these.
    c.result = bytes;
    c.state = 3;
}

void runChecksums()
{
    for (const old_checksum_t &c : S.checksums) {
        if (c.algorithm == 5 || c.algorithm == -5) {
            if (!c.poly)
                alert(2060);
        }
        if (c.algorithm == 10 && !c.shaWidthOk)
            alert(2072);
    }
    // Each pass computes the checksums whose range holds no reserved byte. Storing them turns
    // their reservations into results, which may release others: if A covers the result of B, B is
    // stored first and A follows.
    for (;;) {
        bool pending = false, stored = false;
        for (old_checksum_t &c : S.checksums) {
            if (c.state == 3)
                continue;
            pending = true;
            if (rangeReserved(c))
                continue;
            bool voids;
            std::vector<uint8_t> bytes = compute(c, &voids);
            c.state = 2;
            if (voids)
                alert(963);
            storeChecksum(c, bytes);
            stored = true;
        }
        if (!pending)
            return;
        // A pass without progress would repeat for ever: some checksums cover each other's
        // results, or one covers its own.
        if (!stored) {
            for (const old_checksum_t &c : S.checksums)
                if (c.state != 3)
                    alert(945, c.start, c.end);
            cleanup(1);
        }
    }
}

// ---- Output ----

bool written(uint8_t type)
{
    unsigned k = type & OT_KIND;
    // Deleted bytes leave a hole in the output just as unused ones do; fills count as data.
    return k != OT_UNUSED && k != OT_DELETE;
}

void writeRecords(FILE *out)
{
    // Readers assume an upper half of 0 until told otherwise, so the first 64 KB need no address
    // record.
    uint32_t upper = 0;
    bool first = true;
    old_row_t *r = S.rows;
    unsigned i = 0;
    while (r) {
        if (i == ROW_SIZE) {
            r = r->next;
            i = 0;
            continue;
        }
        if (!written(r->type[i])) {
            i++;
            continue;
        }
        uint32_t addr = r->base + i;
        // The format has 16-bit addresses. Rows ascend, so the bytes after this one lie above the
        // limit too.
        if (S.format == FMT_INHX8M && addr > 0xFFFF)
            return;
        // The record runs on into a row that follows directly.
        uint8_t bytes[128];
        // Stays within bytes because the record length is at most 128.
        unsigned n = 0;
        for (;;) {
            bytes[n++] = r->data[i++];
            if (i == ROW_SIZE) {
                // On a gap the loop is left with i at ROW_SIZE, which the outer loop takes as the
                // sign to move to the next row.
                if (!r->next || r->next->base != r->base + ROW_SIZE)
                    break;
                r = r->next;
                i = 0;
            }
            uint32_t next = r->base + i;
            // A record also ends at a 64 KB boundary, because its address field has 16 bits and
            // the upper half is announced in a record of its own.
            if (n >= S.recLength || next % 0x10000 == 0 || !written(r->type[i]) ||
                (S.breaks && set_contains(S.breaks, reinterpret_cast<void *>(uintptr_t(next)))))
                break;
        }
        // INHX032 gets the address record at the very start even for upper half 0; the other
        // formats wait for a change.
        if ((addr >> 16) != upper || (first && S.format == FMT_INHX032)) {
            upper = addr >> 16;
            // Length 2, type 4 and the two address bytes; the checksum brings the total to 0
            // modulo 256. Upper half 1 sums to 7, giving F9h and the record :020000040001F9.
            unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
            fprintf(out, ":020000%02X%04lX%02X\n", 4, (unsigned long)upper, (0x100 - (sum & 0xFF)) & 0xFF);
        }
        first = false;
        unsigned sum = n + ((addr >> 8) & 0xFF) + (addr & 0xFF);
        fprintf(out, ":%02X%04lX%02X", n, (unsigned long)(addr & 0xFFFF), 0);
        for (unsigned k = 0; k < n; k++) {
            fprintf(out, "%02X", bytes[k]);
            sum += bytes[k];
        }
        fprintf(out, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
}

void writeTail(FILE *out)
{
    if (S.slaGiven) {
        // Length 4 and type 5, then the address bytes. For 8000h the sum is 9 + 80h = 89h, so the
        // checksum is 77h.
        unsigned sum = 4 + 5;
        for (int k = 0; k < 4; k++)
            sum += (S.sla >> (8 * k)) & 0xFF;
        fprintf(out, ":04000005%08X%02X\n", S.sla, (0x100 - (sum & 0xFF)) & 0xFF);
    }
    if (S.ssaGiven) {
        unsigned sum = 4 + 3 + (S.cs >> 8) + (S.cs & 0xFF) + (S.ip >> 8) + (S.ip & 0xFF);
        fprintf(out, ":04000003%04X%04X%02X\n", S.cs, S.ip, (0x100 - (sum & 0xFF)) & 0xFF);
    }
    fprintf(out, ":00000001FF\n");
}

// Writes the output next to its final name and renames it over the old
// file, so that a failed write leaves the previous output as it was.
void writeOutput()
{
    if (!S.outputGiven) {
        writeRecords(stdout);
        writeTail(stdout);
        if (fflush(stdout) != 0 || ferror(stdout)) {
            alert(413, "standard output");
            cleanup(1);
        }
        return;
    }
    if (!*S.output)
        return;
    // A link keeps pointing where it did; a device or FIFO is written in
    // place, since a rename would put a regular file in its stead.
    char *resolved = osd_output_target(S.output);
    std::string target = resolved;
    free(resolved);
    if (osd_is_special_file(target.c_str())) {
        FILE *out = fopen(target.c_str(), "w");
        if (!out) {
            alert(378, "output", S.output);
            cleanup(1);
        }
        writeRecords(out);
        writeTail(out);
        bool failed = fflush(out) != 0 || ferror(out);
        if (fclose(out) != 0 || failed) {
            alert(413, S.output);
            cleanup(1);
        }
        return;
    }
    // In the same directory as the target, since rename works only within one file system.
    S.tempOutput = target + ".XXXXXX";
    int fd = mkstemp(S.tempOutput.data());
    if (fd < 0) {
        // There is no temporary file to remove, so the name is cleared before cleanup runs; the
        // copy is for the message.
        std::string name = S.tempOutput;
        S.tempOutput.clear();
        alert(378, "temporary output", name.c_str());
        cleanup(1);
    }
    // The umask can be read only by setting it, so it is set and put straight back. mkstemp makes
    // the file private, and fchmod gives it the usual permissions: 0644 under a umask of 022.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE *out = fdopen(fd, "w");
    if (!out) {
        // A failed fdopen does not close the descriptor.
        close(fd);
        old_abandon();
        alert(378, "temporary output", S.output);
        cleanup(1);
    }
    writeRecords(out);
    writeTail(out);
    bool failed = fflush(out) != 0 || ferror(out);
    // fclose comes first in the test so that it runs even after a failed flush, and its own result
    // counts as well, since buffered data may fail as late as this.
    failed = fclose(out) != 0 || failed;
    if (failed) {
        old_abandon();
        alert(413, S.output);
        cleanup(1);
    }
    if (rename(S.tempOutput.c_str(), target.c_str()) != 0) {
        old_abandon();
        alert(378, "output", S.output);
        cleanup(1);
    }
    // The file now has its final name. Clearing this keeps a later old_abandon from treating it as
    // a temporary.
    S.tempOutput.clear();
}

// ---- Log ----

void writeLog(uint32_t total)
{
    // Appends, because the heading and the find results were written and closed before.
    FILE *log = fopen(S.logName, "a");
    if (!log) {
        alert(378, "logfile", S.logName);
        cleanup(1);
    }
    fprintf(log, "### Memory Usage ###");
    unsigned kinds = OT_INPUT + unsigned(S.inputs.size());
    for (unsigned k = 0; k < kinds; k++) {
        bool any = false;
        bool inRun = false;
        uint32_t runStart = 0;
        // The first range of a kind brings its heading along, so kinds that do not occur leave no
        // line.
        auto emit = [&](uint32_t lo, uint32_t hi) {
            if (!any) {
                fprintf(log, "\n %s ranges:\n  %Xh - %Xh", typeName(uint8_t(k)), lo, hi);
                any = true;
            } else {
                fprintf(log, ", %Xh - %Xh", lo, hi);
            }
        };
        // The address where the next row would follow directly; a row that starts elsewhere has a
        // gap before it.
        uint32_t expect = 0;
        for (old_row_t *r = S.rows; r; r = r->next) {
            if (k == OT_UNUSED && r->base != expect) {
                // The gap between rows is unused memory.
                if (!inRun) {
                    runStart = expect;
                    inRun = true;
                }
            } else if (r->base != expect && inRun) {
                // The gap ends a run of this kind, whose last byte was the last one before the
                // gap.
                emit(runStart, expect - 1);
                inRun = false;
            }
            for (unsigned i = 0; i < ROW_SIZE; i++) {
                // The forced flag is masked off, so forced and plain data of one source share a
                // list.
                bool match = (r->type[i] & OT_KIND) == k;
                if (match && !inRun) {
                    runStart = r->base + i;
                    inRun = true;
                } else if (!match && inRun) {
                    emit(runStart, r->base + i - 1);
                    inRun = false;
                }
            }
            expect = r->base + ROW_SIZE;
        }
        // A run that reaches the end of the last row has met no mismatch to close it.
        if (inRun)
            emit(runStart, expect - 1);
    }
    fprintf(log, "\n");
    if (S.size)
        fprintf(log, "\nTotal data: %u (%Xh) bytes\n", total, total);
    if (!S.checksums.empty()) {
        fprintf(log, "\n### Checksum Reports ###\n");
        int n = 0;
        for (const old_checksum_t &c : S.checksums) {
            fprintf(log, " Checksum %i : (%Xh to %Xh) = 0x", ++n, c.start, c.end);
            for (uint8_t b : c.result)
                fprintf(log, "%02X", b);
            fprintf(log, "\n");
        }
    }
    fprintf(log, "\n### Hex Memory Map ###\n Legend:\n");
    for (unsigned k = 0; k < kinds; k++)
        fprintf(log, "  %c = %s\n", typeChar(k), typeName(uint8_t(k)));
    for (old_row_t *r = S.rows; r; r = r->next) {
        fprintf(log, "%08X: ", r->base);
        for (unsigned i = 0; i < ROW_SIZE; i++)
            fputc(typeChar(r->type[i] & OT_KIND), log);
        fputc('\n', log);
    }
    if (fclose(log) != 0) {
        alert(413, S.logName);
        cleanup(1);
    }
}

// The bytes the output holds.
uint32_t dataSize()
{
    uint32_t n = 0;
    for (old_row_t *r = S.rows; r; r = r->next)
        for (unsigned i = 0; i < ROW_SIZE; i++)
            n += written(r->type[i]);
    return n;
}

// ---- Options ----

void messageOption(const char *arg, const char *rest, bool edfPass)
{
    // The argument is seen in two passes, so a malformed one is reported in the second alone.
    if (!rest || *rest != '=' || !rest[1]) {
        if (!edfPass)
            alert(1600, arg, "malformed option");
        return;
    }
    const char *value = rest + 1;
    if (edfPass) {
        if (after(arg, "--EDF") && !open_edf(value)) {
            fprintf(stderr, "Could not open error description file %s\n", value);
            // This failure goes straight to stderr and not through alert, so it is recorded here
            // for storeTypes to return status 1.
            S.edfFailed = true;
        }
        return;
    }
    if (after(arg, "--EMAX"))
        set_maxerrors(unsigned(strtoul(value, nullptr, 10)));
    else if (!after(arg, "--EDF"))
        alert_disable_list(value);
}

void option(const char *raw, const char *prog)
{
    bool forced = raw[0] == '+';
    const char *arg = forced ? raw + 1 : raw;
    const char *v;
    // Whatever does not begin with '-' is an input file. The names below are matched as prefixes,
    // so v points at what follows: "-Oout.hex" leaves "out.hex".
    if (arg[0] != '-') {
        readInput(arg, forced);
    } else if ((v = after(arg, "--EDF")) || (v = after(arg, "--EMAX")) || (v = after(arg, "--MSGDISABLE")) ||
               (v = after(arg, "--DISL"))) {
        messageOption(arg, v, false);
    } else if (after(arg, "--qvdebug=") || after(arg, "-ADDRESSING")) {
        // taken in the earlier passes
    } else if ((v = after(arg, "--SLA"))) {
        uint32_t a;
        // The number must use up the whole argument. The address is written as given, not scaled
        // by the unit.
        if (*v != '=' || *number(v + 1, 16, &a, "--SLA"))
            badAssignment("--SLA");
        S.sla = a;
        S.slaGiven = true;
    } else if (strcasecmp(arg, "--VER") == 0) {
        reg_print_version("romforge");
        fflush(stdout);
        cleanup(0);
    } else if ((v = after(arg, "-BREAK"))) {
        if (*v != '=')
            badAssignment("-BREAK");
        const char *p = v;
        do {
            uint32_t a;
            // p stands on the '=' the first time and on a comma afterwards, so the number starts
            // one further on.
            p = number(p + 1, 16, &a, "-BREAK");
            if (!S.breaks)
                S.breaks = set_new(nullptr);
            // Stored as a byte address in a pointer, the form in which writeRecords looks it up.
            set_add(S.breaks, reinterpret_cast<void *>(uintptr_t(scaleStart(a))));
        } while (*p == ',');
        if (*p)
            badAssignment("-BREAK");
    } else if ((v = after(arg, "-CK"))) {
        readChecksum(v, forced);
    } else if ((v = after(arg, "-FILL"))) {
        readFill(v, forced);
    } else if ((v = after(arg, "-FIND"))) {
        readFind(v);
    } else if ((v = after(arg, "-FORMAT"))) {
        if (*v != '=')
            badAssignment("-FORMAT");
        std::string fmt = v + 1;
        size_t comma = fmt.find(',');
        if (comma != std::string::npos) {
            uint32_t n;
            if (*number(fmt.c_str() + comma + 1, 10, &n, "-FORMAT"))
                badAssignment("-FORMAT");
            // A length outside 1 to 128 falls back to 16. The upper bound is the size of the
            // buffer in writeRecords, and zero would divide by zero in runFills.
            S.recLength = n >= 1 && n <= 128 ? n : 16;
            fmt.resize(comma);
        }
        if (strcasecmp(fmt.c_str(), "INHX8M") == 0)
            S.format = FMT_INHX8M;
        else if (strcasecmp(fmt.c_str(), "INHX32") == 0)
            S.format = FMT_INHX32;
        else if (strcasecmp(fmt.c_str(), "INHX032") == 0)
            S.format = FMT_INHX032;
        else
            alert(1202, fmt.c_str());
    } else if ((v = after(arg, "-HELP")) && (!*v || *v == '=')) {
        help(v, prog);
    } else if ((v = after(arg, "-LOGFILE"))) {
        if (*v != '=' || !v[1])
            badAssignment("-LOGFILE");
        S.logName = v + 1;
    } else if ((v = after(arg, "-MASK"))) {
        readMask(v);
    } else if ((v = after(arg, "-SERIAL"))) {
        readSerial(v, forced);
    } else if (strcasecmp(arg, "-SIZE") == 0) {
        S.size = true;
    } else if ((v = after(arg, "-STRING"))) {
        readString(v, false, forced);
    } else if ((v = after(arg, "-STRPACK"))) {
        readString(v, true, forced);
    } else if (after(arg, "-E")) {
        set_use_formats(1);
    } else if ((v = after(arg, "-O"))) {
        S.outputGiven = true;
        S.output = v;
    } else if ((v = after(arg, "-W"))) {
        char *end;
        long level = strtol(v, &end, 10);
        // An empty level or leftover text is refused before the value is clamped to -9 to 9.
        if (!*v || *end) {
            alert(168, arg);
            return;
        }
        S.warnLevel = int(level < -9 ? -9 : level > 9 ? 9 : level);
    } else {
        alert(168, raw);
    }
}

} // namespace

// Removes a half-written output. It may be called at any time: without a temporary it does
// nothing, and clearing the name makes a second call harmless.
void old_abandon()
{
    if (!S.tempOutput.empty())
        unlink(S.tempOutput.c_str());
    S.tempOutput.clear();
}

// Runs the whole job and returns the exit status. The arguments are read in three passes, because
// some must take effect before others wherever they stand on the command line.
int storeTypes(int argc, char **argv)
{
    const char *prog = argc > 0 && argv[0] ? osd_basename(argv[0]) : "romforge";
    getargs_main(&argc, &argv, "romforge");
    // The message file comes first, so that it is open before the later passes raise their
    // messages.
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i][0] == '+' ? argv[i] + 1 : argv[i];
        if (after(a, "--EDF"))
            messageOption(a, after(a, "--EDF"), true);
    }
    // The address unit must be known before the last pass, since the option readers scale their
    // addresses as they read them.
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i][0] == '+' ? argv[i] + 1 : argv[i];
        if (after(a, "--qvdebug=")) {
            if (!cmdline_debug_option_seen())
                db_parse_options(a);
            db_print_argv(argc, argv);
        } else if (const char *v = after(a, "-ADDRESSING")) {
            uint32_t unit;
            if (*v != '=')
                badAssignment("-ADDRESSING");
            if (S.unitGiven) {
                alert(1198, "-ADDRESSING", 1);
                cleanup(1);
            }
            bool valid;
            const char *end = old_parseNumber(v + 1, 10, &unit, &valid);
            if (!valid || *end || unit < 1 || unit > 4) {
                alert(928, "-ADDRESSING");
                cleanup(1);
            }
            S.unit = unit;
            S.unitGiven = true;
        }
    }
    // All options are read before the first input is opened, so a -MASK also applies to inputs
    // named before it.
    for (int i = 1; i < argc; i++)
        option(argv[i], prog);
    if (argc <= 1) {
        printTitle(prog);
        alert(1034, prog);
        cleanup(0);
    }

    for (unsigned i = 0; i < S.inputs.size(); i++)
        readHexFile(i);
    if (S.logName) {
        S.log = fopen(S.logName, "w");
        if (!S.log) {
            alert(378, "logfile", S.logName);
            cleanup(1);
        }
        fprintf(S.log, "### ROMForge logfile and output summary ###\n");
    }
    // The order matters. Finds must see input data alone, serials and strings come before the
    // fills that take what is left, reservations keep the results' places free, and checksums come
    // last to cover the finished contents.
    runFinds();
    runSerials();
    runStrings();
    runReservations();
    runFills();
    runChecksums();
    if (S.log) {
        // Closed before writeLog opens the same file again to append to it.
        if (fclose(S.log) != 0) {
            alert(413, S.logName);
            cleanup(1);
        }
        S.log = nullptr;
    }
    // An output written after an error would pass for a good one.
    if (!alert_has_errors())
        writeOutput();
    uint32_t total = dataSize();
    if (S.size) {
        printf("Total data: %u (%Xh) bytes\n", total, total);
        fflush(stdout);
    }
    if (S.logName)
        writeLog(total);

    for (const old_input_t &in : S.inputs)
        db_zip_add_file(in.name);
    for (old_row_t *r = S.rows, *n; r; r = n) {
        // The link is read before the row that holds it is freed.
        n = r->next;
        free(r);
    }
    // Null again, so that a later lookup finds an empty image and not freed rows.
    S.rows = S.cache = nullptr;
    return alert_has_errors() || S.edfFailed ? 1 : 0;
}
