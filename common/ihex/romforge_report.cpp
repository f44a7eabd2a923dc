// The engine's log reports (arguments, memory usage, total size, checksums,
// memory map) and the help of its options.
#include <cctype>
#include <cstdlib>
#include <strings.h>

#include "alert.h"
#include "qvdebug.h"
#include "romforge_internal.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// One row of option help. `kind` is the ARGT_ value used for lookup, and `name` keeps its leading
// punctuation as shown to the user. `usage` and `example` are printf formats that receive `name`,
// so a literal percent sign in them must be doubled; `description` is printed as plain text.
struct help_row_t {
    uint32_t kind;
    const char *name;
    const char *usage;
    const char *description;
    const char *example;
};

// The full option list prints in the order of these rows, and both lookups return the first match.
// With the name "-ADDRESSING", the example "%s=1" prints as "-ADDRESSING=1".
const help_row_t help_table[] = {
    {ARGT_INFILE, "file.hex", "[r[start]-[end]][sOffset],%s",
     "Specify a hex or object input file. Optionally restrict input to r[start]-[end] range. Optionally address-shift "
     "code by [Offset].\n\tInput object files must be QV8-ZEP format and absolute.",
     "r0-7FFFs8000,%s"},
    {ARGT_ADDRESSING, "-ADDRESSING", "%s=addrFormat",
     "Specify the native input format for all address components in romforge options. (1 = byte address, 2 = word "
     "address)",
     "%s=1"},
    {ARGT_BREAK, "-BREAK", "%s=addr1[,addr2,...,addr10]",
     "Continuous data will break and recommence with a new record at these addresses.", "%s=4000,8000"},
    {ARGT_CHECKSUM, "-CK", "%s=start-end@dest[+offset][wWidth][tCode][gAlgorithm][pPolynomial][oXor][rWidth][sWidth[.Bytes]]",
     "Calculate a checksum between start and end addresses, store result at destination address.\n\tOptional controls "
     "are '+' add initial offset,\n\t'w' non-zero width of result (in bits for SHA, bytes for all other algorithms; use "
     "negative width for little-endian result),\n\t't' specify trailing hexcode for each byte in result and optionally "
     "the number of bytes to output before each trailing code (defaults to one),\n\t'g' select which algorithm to use "
     "when calculating a hash,\n\t'p' specify polynomial value when using CRC algorithms,\n\t'o' specify a value to xor "
     "the final result of CRC algorithms with,\n\t'r' calculate hash with data reserved in word of this width,\n\t's' "
     "skip bytes in each word when calculating a hash, specify the word width and optionally the number of bytes to "
     "skip (defaults to one)",
     "%s=0-1FFF@5FFC+1234g5t34w-2p1021offffr2s4.2"},
    {ARGT_DELETE, ",DELETE", "",
     "Only used in conjunction with -FIND and not with any other specification. If the find code is found, delete "
     "it\n\tSee also -FIND",
     "-FIND=0000@0-FFFF%s"},
    {ARGT_FILL, "-FILL", "%s=[wN:]fill_expr@address[:end_address]",
     "Specify a code for filling unused memory locations within an address range, where\n\t\"fill_expr\" can be a "
     "constant (e.g. 0x1234), a comma-separated list of constants (e.g. 5,076,0b1101)\n\tor a constant followed by an "
     "increment/decrement value (e.g. 0+=1 or 0xAA55-=0x1111).\n\t\"wN\" is the width of each constant in bytes, "
     "specified by the numeral, N.\n\tSpecifying \"@address\" will put the fill expression at the address, while "
     "\"@address:end_address\" will fill an address range.\n",
     "%s=0x1234+=0x78@1:0x7FF"},
    {ARGT_FIND, "-FIND", "%s=findcode[Mbitmask]@start-end[/align][w][tTitle]([,REPLACE=...]|[,DELETE])",
     "Find occurances of an opcode within an address range, optionally masked with Mbitmask.\n\tThe numeral following "
     "the '/' specifies the X byte boundary that matching op-codes must align with.\n\tBy adding 'w' romforge will "
     "issue a warning each time the opcode is found.\n\tText trailing the optional 't' is an explanitory title for this "
     "search. (Titles make warnings/logs more descriptive)\n\t-FIND can be trailed with a ,REPLACE or DELETE "
     "specification.",
     "%s=C000FFE8MF000F000@0-FFFF/2wt\"ADD Instruction\",REPLACE..."},
    {ARGT_FORMAT, "-FORMAT", "%s=INHXtype[,reclength]",
     "Specify what type of Intel HEX file to generate [INHX8M/INHX16/INHX32/INHX032] and maximum number of bytes per "
     "record",
     "%s=INHX8M,16"},
    {ARGT_HELP, "-HELP", "%s=option", "Display all command line options, or show usage of one specific option.",
     "%s=CK"},
    {ARGT_LOGFILE, "-LOGFILE", "%s=filename", "Save a descriptive report to this file", "%s=logfile.txt"},
    {ARGT_MASK, "-MASK", "%s=hexcode@start-end",
     "This hexadecimal mask will be logically ANDed with data in the address range given", "%s=3FFF@0-1FFF"},
    {ARGT_OUTFILE, "-O", "%sfilename", "Save the output to the file specified", "%soutput.hex"},
    {ARGT_SERIAL, "-SERIAL", "%s=value[+/-incr]@address[+/-interval][r<repetitions>]",
     "Store a hex code (or series of codes) at a fixed address. Eg. serial number", "%s=1234@3000"},
    {ARGT_SIZE, "-SIZE", "%s", "Calculate the total data size of the HEX file", "%s"},
    {ARGT_STRING, "-STRING", "%s@address[tCode]=\"Some string\"",
     "Embed an ASCII string at a fixed address Eg. time stamp. Optional 't' control = trail each byte in string with "
     "this hexcode",
     "%s@3000=\"My favourite string\\n\""},
    {ARGT_STRPACK, "-STRPACK", "%s@address=\"Some string\"", "Embed and string-pack an ASCII string at a fixed address",
     "%s@3000=\"My favourite packed string\\n\""},
    {ARGT_REPLACE, ",REPLACE", "%s=replacecode[Mbitmask]",
     "Only used in conjunction with -FIND and not with any other specification. If the find code is found, replace it "
     "with this code\n\tSee also -FIND",
     "%s=5200FFFFMFF00FFFF"},
    {ARGT_SLA, "--SLA", "%s=address", "Set type 5 record, Start Linear Address, to the given address", "%s=0x40000"},
    {ARGT_SSA, "--SSA", "%s=address", "Set type 3 record, Start Segment Address, to the given address", "%s=0x40000"},
};

// Returns a pointer into the static table, or null when the kind has no row, so callers must test
// the result.
const help_row_t *help_row(uint32_t kind)
{
    for (const help_row_t &row : help_table)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

// Skips leading punctuation, so "--SLA" becomes "SLA" and ",DELETE" becomes "DELETE". The result
// points into the argument; nothing is copied.
const char *bare_name(const char *name)
{
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    while (*name && !isalnum(static_cast<unsigned char>(*name)))
        name++;
    return name;
}

// The usage and help texts are formats of the row's name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
void print_with_name(const char *format, const char *name)
{
    // A format without %s, such as the empty usage of ,DELETE, simply ignores the extra argument.
    printf(format, name);
}
#pragma GCC diagnostic pop

// The rows of the memory usage report and the memory map legend, by kind.
struct kind_report_t {
    const char *usage;          // row name of the usage report
    const char *description;    // legend text, padded
    // A format that takes the instance number: "H%u" with 2 gives H2. The "--" of unused memory
    // ignores the number.
    const char *key;
    const char *codeKey;        // trailing code bytes
};

// Returns null for kinds that don't own a report row. prMemUsage makes a list only for kinds known
// here and prMemMap gives only these a legend entry, so a kind that marks image bytes needs a case
// in this switch.
const kind_report_t *kind_report(uint32_t kind)
{
    static const kind_report_t input = {"Input file", "Input file            ", "H%u", nullptr};
    static const kind_report_t checksum = {"Stored checksum result", "Stored checksum result", "C%u", "T%u"};
    static const kind_report_t del = {"Find & delete opcode", "Find & delete opcode  ", "X%u", nullptr};
    static const kind_report_t replace = {"Find & replace opcode", "Find & replace opcode ", "R%u", nullptr};
    static const kind_report_t serial = {"Stored serial code", "Stored serial code    ", "S%u", nullptr};
    static const kind_report_t string = {"Stored ASCII string", "Stored ASCII string   ", "A%u", "B%u"};
    static const kind_report_t packed = {"Packed ASCII string", "Packed ASCII string   ", "P%u", nullptr};
    static const kind_report_t fill = {"Filled ROM", "Filled ROM            ", "F%u", nullptr};
    static const kind_report_t unused = {"Unused", "Unused memory", "--", nullptr};
    switch (kind) {
    case ARGT_INFILE: return &input;
    case ARGT_CHECKSUM: return &checksum;
    case ARGT_DELETE: return &del;
    case ARGT_REPLACE: return &replace;
    case ARGT_SERIAL: return &serial;
    case ARGT_STRING: return &string;
    case ARGT_STRPACK: return &packed;
    case ARGT_FILL: return &fill;
    case ARGT_UNUSED: return &unused;
    default: return nullptr;
    }
}

hexdata_t *image_data()
{
    return romforge.image ? ihex_getHexData(romforge.image) : nullptr;
}

romforge_arg_t *arg_at(uint32_t i)
{
    // The pointer is borrowed from the argument vector; `i` must be below arg_count().
    return static_cast<romforge_arg_t *>(vec_elementAt(romforge.args, i));
}

uint32_t arg_count()
{
    // A missing argument vector counts as empty, so the loops over arguments need no null test of
    // their own.
    return romforge.args ? vec_size(romforge.args) : 0;
}

// The callers treat a note as the romforge_arg_t that produced the byte, and null as unused
// memory.
void *note_at(uint64_t a)
{
    hexdata_t *img = image_data();
    return img ? hex_getNote(img, a) : nullptr;
}

// Gives the last address, inclusive, of the run of equal notes starting at `a`, limited to `last`.
// Without an image the whole range is one run, which matches note_at returning null throughout.
uint64_t note_run_end(uint64_t a, uint64_t last)
{
    hexdata_t *img = image_data();
    return img ? hex_findNoteRange(img, a, last) : last;
}

// uint64_t may be unsigned long on some platforms; the cast makes the argument match the %llu and
// %llX formats.
unsigned long long ull(uint64_t v)
{
    return static_cast<unsigned long long>(v);
}

// ---- memory map ----------------------------------------------------------------

struct legend_t {
    uint32_t kind;
    const char *description;
    const char *key_fmt;
    // Counts from 1 within a kind, so the second checksum is C2 and its trailing code bytes are
    // T2. Unused memory has 0.
    uint32_t instance;
    const char *codeKey;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void log_key(const char *format, uint32_t instance)
{
    logPrintf(format, instance);
}
#pragma GCC diagnostic pop

// Tells whether address `a` holds a trailing code byte of this argument and not a byte of its
// value. Only checksums and plain strings can have these. A null argument, meaning unused memory,
// gives false.
bool is_code_byte(const romforge_arg_t *arg, uint64_t a)
{
    if (!arg)
        return false;
    if (arg->id == ARGT_CHECKSUM)
        return ckspec_isCodeByteAddress(arg->checksum.spec, a);
    if (arg->id == ARGT_STRING)
        return stringspec_isCodeByteAddress(arg->string, a);
    return false;
}

// Decides whether the legend needs a second key for the argument. Unlike is_code_byte, it doesn't
// accept null.
bool has_code_bytes(const romforge_arg_t *arg)
{
    if (arg->id == ARGT_CHECKSUM)
        return ckspec_countCodeBytes(arg->checksum.spec) > 0;
    if (arg->id == ARGT_STRING)
        return stringspec_countCodeBytes(arg->string) > 0;
    return false;
}

void dashes(size_t n)
{
    for (size_t i = 0; i < n; i++)
        logPrintf("-");
    logPrintf("\n");
}

} // namespace

// Gives the byte count in decimal and hex, for example "Total data: 4096 (1000h) bytes". Without
// an image the count is 0.
const char *sizeToString()
{
    hexdata_t *img = image_data();
    uint64_t n = img ? hex_getByteCount(img) : 0;
    return strcache_printf("Total data: %llu (%llXh) bytes", ull(n), ull(n));
}

void prLogHeading()
{
    logPrintf("### ROMForge logfile and output summary ###\n\n");
    logPrintf("### Command-line arguments ###\n");
    for (uint32_t i = 0; i < arg_count(); i++)
        logPrintf(" %s\n", arg_at(i)->str);
    logPrintf("\n");
}

// Walks the logged range run by run in address order, but collects the lines in one list per kind
// first, because the report is grouped by kind.
bool prMemUsage()
{
    if (romforge.log.findHeader)
        logPrintf("\n");
    logPrintf("### Memory Usage ###\n");
    // Indexed directly by kind, which requires ARGT_UNUSED to be the highest value. Slot 0 and
    // kinds without a report stay null.
    vec_t *lines[ARGT_UNUSED + 1] = {};
    for (uint32_t k = 1; k <= ARGT_UNUSED; k++)
        if (kind_report(k))
            lines[k] = vec_new();
    const uint64_t lo = romforge.log.loAddr, hi = romforge.log.hiAddr;
    // The walk starts at `lo`, so the space below it is added here as unused: a `lo` of 100h gives
    // "0h - FFh". The test for zero keeps `lo - 1` from wrapping.
    if (lo != 0)
        vec_add(lines[ARGT_UNUSED], const_cast<char *>(strcache_printf("%llXh - %llXh\n", 0ull, ull(lo - 1))));
    // Both bounds are inclusive. The step is taken in the body, from the end of each run.
    for (uint64_t a = lo; hi >= lo && a <= hi;) {
        auto *arg = static_cast<romforge_arg_t *>(note_at(a));
        uint64_t r = note_run_end(a, hi);
        uint32_t kind = arg ? arg->id : ARGT_UNUSED;
        DB_ASSERT(kind <= ARGT_UNUSED && lines[kind]);
        // The condition is repeated as a guard on the store, so a kind without a list is skipped
        // and never written through a null pointer.
        if (kind <= ARGT_UNUSED && lines[kind]) {
            const char *line = arg ? strcache_printf("%llXh - %llXh\t\t(%s)\n", ull(a), ull(r), arg->str)
                                   : strcache_printf("%llXh - %llXh\n", ull(a), ull(r));
            vec_add(lines[kind], const_cast<char *>(line));
        }
        // Leaves before computing `r + 1`, which would wrap to 0 and restart the walk if `hi` were
        // the highest 64-bit address.
        if (r == hi)
            break;
        a = r + 1;
    }
    for (uint32_t k = 1; k <= ARGT_UNUSED; k++) {
        if (!lines[k])
            continue;
        // A kind with no ranges prints no heading, but its list still has to be freed.
        if (vec_size(lines[k])) {
            logPrintf(" %s ranges:\n", kind_report(k)->usage);
            for (uint32_t i = 0; i < vec_size(lines[k]); i++)
                logPrintf("  %s", static_cast<const char *>(vec_elementAt(lines[k], i)));
        }
        vec_free(lines[k]);
    }
    logPrintf("\n");
    return true;
}

void prChecksums()
{
    // Serves both as the printed label and as the sign that the heading is out; while it stays 0
    // nothing is printed. Labels start at 0 while the map's keys start at 1, so Checksum 0 is the
    // one marked C1.
    uint32_t number = 0;
    for (uint32_t i = 0; i < arg_count(); i++) {
        const romforge_arg_t *arg = arg_at(i);
        if (arg->id != ARGT_CHECKSUM)
            continue;
        if (number == 0)
            logPrintf("### Checksum Reports ###\n");
        const ckspec_t *spec = arg->checksum.spec;
        logPrintf(" Checksum %u (%s): (%llXh to %llXh) = 0x", number++, arg->str, ull(ckspec_getRangeStart(spec)),
                  ull(ckspec_getRangeEnd(spec)));
        // Most significant byte first, whatever order it was stored in.
        const bytearray_t *r = arg->checksum.result;
        uint32_t n = bytearray_count(r);
        bool msbFirst = ckspec_hasBigEndianResult(spec);
        // For a little-endian result stored as 34 12, k = 0 picks index 1 and k = 1 picks index 0,
        // which prints 1234.
        for (uint32_t k = 0; k < n; k++)
            logPrintf("%02X", bytearray_get(r, msbFirst ? k : n - 1 - k));
        logPrintf("\n");
    }
    if (number)
        logPrintf("\n");
}

// Prints the legend, then a grid with one key per address. Returns false if a byte's note has no
// legend entry; the grid stops there, but the entries are still freed.
bool prMemMap()
{
    logPrintf("### Hex Memory Map ###\n Legend:\n");
    const kind_report_t *unusedReport = kind_report(ARGT_UNUSED);
    logPrintf("  %s = %s\n", unusedReport->key, unusedReport->description);
    legend_t unused = {ARGT_UNUSED, unusedReport->description, unusedReport->key, 0, nullptr};
    // Keyed by argument pointer, the same pointer the image holds as a note, so the grid can go
    // from a byte to its key.
    skiplist_t *entries = skiplist_new(nullptr, nullptr, nullptr, __FILE__, __LINE__);
    uint32_t instances[ARGT_UNUSED + 1] = {};
    for (uint32_t i = 0; i < arg_count(); i++) {
        romforge_arg_t *arg = arg_at(i);
        // The range test comes first and also protects the index into `instances` below.
        const kind_report_t *rep = arg->id < ARGT_UNUSED ? kind_report(arg->id) : nullptr;
        if (!rep)
            continue;
        // Owned by this function through the list and freed after the grid is done.
        auto *e = static_cast<legend_t *>(calloc(1, sizeof(legend_t)));
        *e = {arg->id, rep->description, rep->key, ++instances[arg->id], rep->codeKey};
        logPrintf("  ");
        log_key(e->key_fmt, e->instance);
        logPrintf(" = %s (%s)\n", e->description, arg->str);
        if (e->codeKey && has_code_bytes(arg)) {
            logPrintf("  ");
            log_key(e->codeKey, e->instance);
            logPrintf(" = Trailing code          (%s)\n", arg->str);
        }
        skiplist_insert(entries, arg, e, __FILE__, __LINE__);
    }

    // Number of columns in the grid. It is used as a divisor below, so it must not be zero.
    const uint32_t w = romforge.image ? ihex_getMaxRecordLength(romforge.image) : 16;
    // Two hex digits for each address byte: the default of 4 bytes gives 8 digits.
    const int d = 2 * static_cast<int>(romforge.output.format ? romforge.output.format->fmt_addrWidth : 4);
    // The address, then " |", then three characters per column: 8 digits and 16 columns make 58.
    const size_t heading = static_cast<size_t>(d) + 2 + 3 * w;
    dashes(heading);
    logPrintf("%*s |", d, "");
    for (uint32_t c = 0; c < w; c++)
        logPrintf(" %02X", c);
    logPrintf("\n");

    bool ok = true;
    const uint64_t lo = romforge.log.loAddr, hi = romforge.log.hiAddr;
    // Rounds down to a row start: 1234h with 16 columns becomes 1230h.
    uint64_t a = lo - lo % w;
    // Exclusive end. With 16 columns, a `hi` of 1234h gives 1240h and completes the row, while a
    // `hi` of 1240h gives 1241h, so the last row holds a single cell.
    const uint64_t end = hi % w == 0 ? hi + 1 : hi - hi % w + w;
    // `gap` means a dashed rule is due before the next row; it starts true so the first row gets
    // one. `open` means the current line still lacks its newline.
    bool gap = true, open = false;
    while (ok && a < end) {
        void *note = note_at(a);
        uint64_t r = note_run_end(a, end - 1);
        const legend_t *entry = &unused;
        if (note) {
            entry = static_cast<const legend_t *>(skiplist_lookup(entries, note));
            if (!entry) {
                ok = false;
                break;
            }
        }
        auto *arg = static_cast<const romforge_arg_t *>(note);
        while (a <= r) {
            if (a % w == 0) {
                // Rows are skipped only from a row start. With `a` = 100h, `r` = 234h and 16
                // columns, 135h bytes remain, so `a` moves on by 130h to 230h, and the last five
                // bytes are drawn as "--" in a normal row.
                if (!note && r + 1 - a >= w) {
                    // Whole unused rows: one gap, however many rows.
                    a += (r + 1 - a) / w * w;
                    gap = true;
                    // After an advance, 0 can only mean that the address wrapped past the top of
                    // the 64-bit range. The same test after the inner loop ends the outer one,
                    // which would otherwise start over.
                    if (a == 0)
                        break;
                    continue;
                }
                if (gap)
                    dashes(heading);
                gap = false;
                logPrintf("%.*llX |", d, ull(a));
                open = true;
            }
            logPrintf(" ");
            // Trailing code bytes show the second key, such as T1 in place of C1, under the same
            // instance number.
            log_key(entry->codeKey && is_code_byte(arg, a) ? entry->codeKey : entry->key_fmt, entry->instance);
            a++;
            if (a % w == 0) {
                logPrintf("\n");
                open = false;
            }
            if (a == 0)
                break;
        }
        if (a == 0)
            break;
    }
    // A grid that stops inside a row still ends its line.
    if (open)
        logPrintf("\n");
    // The entries are freed through the list's values before the list goes. The keys are the
    // arguments themselves, which are not freed here.
    vec_t *values = skiplist_values(entries);
    for (uint32_t i = 0; i < vec_size(values); i++)
        free(vec_elementAt(values, i));
    vec_free(values);
    skiplist_free(entries);
    return ok;
}

// Finds an option by its name without punctuation, ignoring case: "fill" finds -FILL, but "-FILL"
// finds nothing, because only the table's names are stripped. Returns 0 for no match.
uint32_t romforge_helpKind(const char *name)
{
    for (const help_row_t &row : help_table)
        if (strcasecmp(bare_name(row.name), name) == 0)
            return row.kind;
    return 0;
}

// Writes to stdout, not to the log. A kind without a help row prints nothing.
void prOptionHelp(uint32_t kind)
{
    const help_row_t *row = help_row(kind);
    if (!row)
        return;
    printf(" %s : %s\n  USAGE: ", row->name, row->description);
    print_with_name(row->usage, row->name);
    printf("\n  Example: ");
    print_with_name(row->example, row->name);
    printf("\n");
    fflush(stdout);
}

// A nonzero `help` selects the detailed text of one option; zero lists the whole table.
bool doHELP(romforge_arg_t *arg)
{
    if (arg->help) {
        prOptionHelp(arg->help);
        return true;
    }
    // Names are padded to 9 characters; longer ones such as -ADDRESSING push their colon to the
    // right.
    for (const help_row_t &row : help_table)
        alert_print_raw("  %-*s : %s", 9, row.name, row.description);
    return true;
}
