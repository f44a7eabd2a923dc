// The reformatter's driver: command line, reading, finishing, writing.
#include "tess_driver.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "cmdline.h"
#include "dwarf_out.h"
#include "dwarf_settings.h"
#include "encdec.h"
#include "lists.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_model.h"
#include "vector.h"

tess_options_t tess_opts;
// Filled by process_arg while the command line is parsed and consumed by tess_run afterwards. Both
// globals keep their values between runs until tess_driver_reset clears them.
tess_driver_t tess_driver;

namespace {

// Set by the first tess_at_exit, so that the closing trace steps run once even when several exit
// paths reach it.
bool at_exit_done;
// Duplicate of the real standard output, -1 until tess_write_output first needs it. It is kept
// from then on and reused for each later output.
int saved_stdout = -1;
const char *cmdfile_arg; // the "@file" argument, for the trace
// Has static storage because stderr goes on using it as its buffer after e_option has returned.
char stderr_buffer[512];

// Outputs written, put in place only when the whole run has succeeded.
struct pending_output_t {
    osd_output_t output{};
    const char *name = nullptr;
};
// Held by pointer so that an entry keeps its address while the vector grows. tess_write_output
// holds a reference to its entry and gives out the address of the output inside it.
std::vector<std::unique_ptr<pending_output_t>> pending_outputs;

// Drops outputs that were not committed. After tess_finish_outputs the list is empty, so a later
// call cannot touch files already put in place.
void remove_pending_temp()
{
    for (std::unique_ptr<pending_output_t> &p : pending_outputs)
        osd_output_abandon(&p->output);
    pending_outputs.clear();
}

bool starts_nocase(const char *s, const char *prefix)
{
    return strncasecmp(s, prefix, strlen(prefix)) == 0;
}

// A decimal number and nothing else.
bool parse_unsigned(const char *s, uint32_t *out)
{
    // strtoul itself would accept leading blanks and a sign, and would turn "-1" into a huge
    // value. Demanding a digit first rules these out, along with null and empty strings.
    if (!s || !*s || !(*s >= '0' && *s <= '9'))
        return false;
    // strtoul reports overflow only through errno, and a successful call does not clear it, so an
    // old value would look like a failure.
    errno = 0;
    char *end;
    unsigned long v = strtoul(s, &end, 10);
    // Refuses trailing text such as "12x" and values too large for 32 bits, such as 4294967296
    // where unsigned long is wider. *out is left untouched on failure.
    if (*end || errno || v > UINT32_MAX)
        return false;
    *out = uint32_t(v);
    return true;
}

// Adds the numbers of a comma-separated list to the set. A bad word is reported with 1450 and the
// rest still count: "1,x,3" adds 1 and 3. Repeating a number, or the whole option, does no harm.
void add_spaces(const char *kind, const char *value, std::set<uint32_t> &set)
{
    vec_t *words = strcache_split(value, ",");
    for (uint32_t i = 0; i < vec_size(words); i++) {
        const char *w = static_cast<const char *>(vec_elementAt(words, i));
        uint32_t n;
        if (parse_unsigned(w, &n))
            set.insert(n);
        else
            alert(1450, kind, w);
    }
    vec_free(words);
}

// Each item is name=flags, so "text=wx" stores the flags parsed from "wx" under "text".
// psect_flags_given is set even if the list turns out to be empty.
void psect_flags_option(const char *value)
{
    tess_model.psect_flags_given = true;
    vec_t *items = strcache_split(value, ",");
    for (uint32_t i = 0; i < vec_size(items); i++) {
        const char *item = static_cast<const char *>(vec_elementAt(items, i));
        const char *eq = strchr(item, '=');
        // A name alone stands for a psect with no flags.
        std::string name = eq ? std::string(item, eq - item) : std::string(item);
        uint32_t flags = eq ? lists_psectFlagsFromString(eq + 1) : 0;
        // emplace does not replace an existing entry, so the old one is removed first. The last
        // mention of a name therefore wins: "data=w,data" leaves data with flags 0.
        tess_model.psect_flags.erase(name);
        tess_model.psect_flags.emplace(name, flags);
    }
    vec_free(items);
}

// The noreturn promise rests on cleanup ending the process. process_arg and long_option rely on it
// to stop at an unknown option.
[[noreturn]] void unrecognized(const char *arg)
{
    fprintf(stderr, "Unrecognized option '%s'\n", arg);
    tess_print_usage();
    cleanup(1);
}

// Options with a value are matched by prefix, and the number added to o is the length of that
// prefix including the "=". A new entry must keep the two in step, or the value starts at the
// wrong character.
void long_option(const char *arg)
{
    const char *o = arg + 2;
    if (starts_nocase(o, "edf=")) {
        if (!open_edf(o + 4))
            alert_print_raw("Could not open error description file %s\n", o + 4);
    } else if (starts_nocase(o, "emax=")) {
        set_maxerrors(unsigned(strtoul(o + 5, nullptr, 10)));
    } else if (starts_nocase(o, "msgdisable=")) {
        alert_disable_list(o + 11);
    } else if (starts_nocase(o, "dwarf-use-ranges=")) {
        dwarf_parse_use_option(&dwarf_settings.dwarf_use_ranges, o + 17);
    } else if (starts_nocase(o, "dwarf-use-loclists=")) {
        dwarf_parse_use_option(&dwarf_settings.dwarf_use_location_lists, o + 19);
    } else if (starts_nocase(o, "dwarf-addr-size=")) {
        dwarf_settings.dwarf_addr_size = uint8_t(atoi(o + 16));
        TRACEF("%s: \"dwarf_addr_size\" command line option is specified with value %u", "main",
               unsigned(dwarf_settings.dwarf_addr_size));
    } else if (starts_nocase(o, "psect-flags=")) {
        psect_flags_option(o + 12);
    } else if (starts_nocase(o, "code-delta=")) {
        // Zero is refused as well as malformed text, and the earlier value then stays. tess_run
        // puts in 1 before the arguments are read, so the delta is nonzero when parsing starts.
        uint32_t d;
        if (parse_unsigned(o + 11, &d) && d != 0)
            tess_model.code_delta = d;
        else
            alert_text("E", "Invalid code space delta specified (%s)", o + 11);
    } else if (starts_nocase(o, "qvdebug=")) {
        // The argument list goes to the trace once all arguments are read.
        db_parse_options(o);
    } else if (strcasecmp(o, "standard-dwarf") == 0) {
        dwarf_settings.dwarf_standard = true;
    } else if (strcasecmp(o, "disable-dwarf") == 0) {
        dwarf_settings.dwarf_enabled = false;
    } else if (strcasecmp(o, "ver") == 0) {
        reg_print_version("tessel");
        cleanup(0);
    } else {
        // The remaining options are compared by whole name, so the argument is split at its first
        // "=". "--code-spaces=1,2" gives the name "--code-spaces" and the value "1,2"; without "="
        // the value is empty.
        const char *eq = strchr(arg, '=');
        std::string cut = eq ? std::string(arg, eq - arg) : std::string(arg);
        const char *value = eq ? eq + 1 : "";
        if (strcasecmp(cut.c_str() + 2, "code-spaces") == 0)
            add_spaces("code", value, tess_model.code_spaces);
        else if (strcasecmp(cut.c_str() + 2, "data-spaces") == 0)
            add_spaces("data", value, tess_model.data_spaces);
        else if (strcasecmp(cut.c_str() + 2, "eeprom-spaces") == 0)
            add_spaces("eeprom", value, tess_model.eeprom_spaces);
        else if (werr_isOption(cut.c_str()))
            werr_option(arg, 0);
        else
            unrecognized(arg);
    }
}

// A format already listed is not added again, so each format is written at most once. The entry
// starts without a name; a later plain argument may supply it.
void add_output(int row)
{
    for (const tess_output_t &o : tess_driver.outputs)
        if (o.format == row)
            return;
    tess_driver.outputs.push_back({row, nullptr});
}

// Three forms share this letter: bare -e strips extensions, one digit sets the message format, and
// anything else is a file name. So "-e1" sets mode 1, while "-e12" appends messages to a file
// called 12.
void e_option(const char *rest)
{
    if (!*rest) {
        tess_model.strip_ext = true;
    } else if (rest[0] >= '0' && rest[0] <= '9' && !rest[1]) {
        set_use_formats(unsigned(rest[0] - '0'));
    } else {
        // Tried first, so that a name that cannot be opened still has a
        // standard error to be reported on.
        FILE *probe = fopen(strcache_native_path(rest), "a");
        if (!probe)
            alert(141, "message", rest);
        fclose(probe);
        // Whatever is still buffered belongs to the old destination and must go there before
        // freopen switches the stream.
        fflush(stderr);
        if (!freopen(strcache_native_path(rest), "a", stderr))
            cleanup(1);
        // Must come after freopen and before anything is written to the new stream, since setvbuf
        // is only valid at that point. Line buffering lets messages reach the file a line at a
        // time.
        setvbuf(stderr, stderr_buffer, _IOLBF, sizeof stderr_buffer);
        set_use_formats(1);
    }
}

// The first item is the processor and the rest go to pitems. Items beyond TESS_MAX_PITEMS are
// dropped silently.
void p_option(const char *rest)
{
    if (!*rest)
        alert(609);
    vec_t *items = strcache_split(rest, ",");
    for (uint32_t i = 0; i < vec_size(items); i++) {
        const char *item = static_cast<const char *>(vec_elementAt(items, i));
        if (i == 0)
            tess_opts.processor = item;
        else if (tess_opts.pitems.size() < size_t(TESS_MAX_PITEMS))
            tess_opts.pitems.push_back(item);
    }
    // The item pointers stay in tess_opts after this, so the strings must outlive the vector that
    // listed them.
    vec_free(items);
}

// The value must begin with a digit or a minus sign; the "!" may follow it. For "-w2!", warnings
// are made to fail the run and atoi stops at the "!", giving level 2. Levels below -9 are reported
// with 523 and not set.
void w_option(const char *rest)
{
    if (!((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '-'))
        alert(393);
    if (strchr(rest, '!'))
        set_warnings_fail(1);
    int level = atoi(rest);
    if (level < -9)
        alert(523, level);
    else
        set_warnlevel(level);
}

// One argument; *next is the index of the next argument, which a bare -o may take.
void process_arg(const std::vector<const char *> &args, size_t *next)
{
    // The caller has already advanced *next, so the current argument is the one before it.
    const char *arg = args[*next - 1];
    if (arg[0] != '-') {
        // Position decides the meaning of a plain argument. Before the first -o it is an input;
        // after it, it names the latest output, and a second name replaces the first.
        if (!tess_driver.outputs.empty())
            tess_driver.outputs.back().name = strcache_dup(arg);
        else if (strcache_match_suffix_nocase(arg, ".hex"))
            tess_driver.inputs.insert(tess_driver.inputs.begin(), strcache_dup(arg));
        else
            tess_driver.inputs.push_back(strcache_dup(arg));
        return;
    }
    if (arg[1] == '-') {
        long_option(arg);
        return;
    }
    // For a lone "-", rest points at the terminator instead of past it. The switch then sees a
    // zero character and ends in the default case.
    const char *rest = arg[1] ? arg + 2 : arg + 1;
    switch (tolower(static_cast<unsigned char>(arg[1]))) {
    case 'v':
        tess_opts.verbose++;
        break;
    case 'd':
        tess_opts.dump = true;
        break;
    case 'c':
        tess_opts.identify_only = true;
        // The findings of an identify run are printed through tess_verbose, which is silent at
        // level zero.
        tess_opts.verbose++;
        break;
    case 'f':
        break;
    case 'k':
        tess_opts.inner_blocks = true;
        break;
    case 'o':
        // "-o elf" is accepted like "-oelf" by consuming the next argument, which the loop in
        // tess_run then skips. An argument starting with "-" is never taken, and the empty key
        // goes on to tess_find_format, which reports 602.
        if (!*rest && *next < args.size() && args[*next][0] != '-')
            rest = args[(*next)++];
        add_output(tess_find_format(rest));
        break;
    case 'i':
        // Inputs are read only after the whole command line is parsed, so the last -i applies to
        // every input.
        tess_opts.input_format = tess_find_format(rest);
        break;
    case 'l':
        tess_print_formats();
        cleanup(0);
    case 'b':
        tess_opts.big_endian = true;
        encdec_set_order(ENCDEC_BIG);
        break;
    case 'm':
        tess_opts.strip_underscore = true;
        break;
    case 'e':
        e_option(rest);
        break;
    case 'p':
        p_option(rest);
        break;
    case 's': {
        lists_space_t *spaces = nullptr;
        lists_parseSpaceSpec(rest, &spaces);
        break;
    }
    case 'a':
        tess_opts.fake_abs = true;
        break;
    case 'w':
        w_option(rest);
        break;
    case 'h':
        tess_print_usage();
        cleanup(1);
    default:
        unrecognized(arg);
    }
}

void set_location()
{
    const char *first = tess_driver.inputs.empty() ? nullptr : tess_driver.inputs.front();
    set_alert_location(first, nullptr, nullptr, nullptr);
}

// Runs after parsing because it needs the data spaces. The set is ordered, so begin() is the
// lowest number: "--data-spaces=5,3" gives space 3 and the name $FAKE_ABS3. Without data spaces, 0
// is used.
void add_fake_abs_segment()
{
    uint32_t n = tess_model.data_spaces.empty() ? 0 : *tess_model.data_spaces.begin();
    // Segment numbers count from one, so the next one is the present size plus one. It must be
    // taken before add_seg_internal is called.
    tess_opts.fake_abs_seg = uint32_t(tess_model.segs.size() + 1);
    tess_seg_t d = {};
    d.flags = PDB_WRITE | PDB_NOSPACE;
    d.name = strcache_printf("$FAKE_ABS%u", n);
    d.space = n;
    d.number = tess_opts.fake_abs_seg;
    add_seg_internal(&d, true);
}

// Puts the file on stdin, settles its format, then dumps or reads it. Format rows count from one,
// which leaves 0 free to mean "detect", and the table is indexed with row - 1.
void read_input(const char *path)
{
    // A directory, device or FIFO is no input: reading it would fail,
    // block or never end.
    if (osd_input_problem(strcache_native_path(path)))
        alert(141, "input", path);
    if (!freopen(strcache_native_path(path), "rb", stdin))
        alert(141, "input", path);
    tess_verbose("Checking '%s' file type ...", path);
    int row = tess_opts.input_format;
    if (row) {
        tess_verbose("Defaulting to %s", tess_formats[row - 1].name);
    } else {
        // The first format in table order that recognises the file wins, so the order of
        // tess_formats matters for contents that more than one would accept. Formats without an
        // identify function are passed over.
        for (int r = 1; r <= TESS_NFORMATS && !row; r++) {
            const tess_format_t &f = tess_formats[r - 1];
            // The previous probe may have read any amount, and each one must start at the
            // beginning of the file.
            rewind(stdin);
            if (f.identify && f.identify(stdin)) {
                tess_verbose("Confirmed as %s", f.name);
                row = r;
            } else {
                tess_verbose("Not %s", f.name);
            }
        }
        // Named by the input that failed, not the first one.
        if (!row) {
            set_alert_location(path, nullptr, nullptr, nullptr);
            alert(605);
        }
    }
    tess_opts.current_format = row;
    const tess_format_t &f = tess_formats[row - 1];
    // Detection ran in binary mode and moved the position. A binary format only needs to go back
    // to the start, while a text format needs the file reopened in text mode, which also starts it
    // afresh.
    if (f.binary)
        rewind(stdin);
    else if (!freopen(strcache_native_path(path), "r", stdin))
        alert(141, "input", path);
    if (tess_opts.dump) {
        fflush(stderr);
        // A format that cannot dump is reported like a dump that failed. Reading is more lenient:
        // a format without a read function is skipped without an error.
        if (!f.dump || !f.dump(stdin))
            alert(634, path);
        putchar('\n');
        fflush(stdout);
    } else if (!tess_opts.identify_only) {
        tess_verbose("Reading '%s' as %s", path, f.name);
        fflush(stderr);
        if (f.read && !f.read(stdin, path))
            tess_driver.read_failed = true;
        fflush(stdout);
    }
}

} // namespace

// Pending outputs are abandoned first, while their records still exist. saved_stdout is
// deliberately not touched, as the duplicate still refers to the real standard output.
void tess_driver_reset()
{
    remove_pending_temp();
    tess_opts = tess_options_t();
    tess_driver.inputs.clear();
    tess_driver.outputs.clear();
    tess_driver.written.clear();
    tess_driver.last_name = nullptr;
    tess_driver.read_failed = false;
    at_exit_done = false;
    cmdfile_arg = nullptr;
}

// Returns a row counted from one. An exact key returns at once; an abbreviation is held until the
// end of the table, because a second match makes it ambiguous. With keys abc and abd, "ab" is
// reported with 603, while "abd" finds its row.
int tess_find_format(const char *key)
{
    size_t n = key ? strlen(key) : 0;
    if (n == 0)
        alert(602);
    int prefix = 0;
    for (int r = 1; r <= TESS_NFORMATS; r++) {
        const char *k = tess_formats[r - 1].key;
        if (strcmp(k, key) == 0)
            return r;
        if (strncmp(k, key, n) == 0) {
            if (prefix)
                alert(603, key);
            prefix = r;
        }
    }
    if (!prefix)
        alert(604, key);
    return prefix;
}

void tess_verbose(const char *format, ...)
{
    if (tess_opts.verbose <= 0)
        return;
    // stdout and stderr may lead to the same place; flushing first keeps dump output and progress
    // lines in order.
    fflush(stdout);
    fputs("==> ", stderr);
    va_list ap;
    va_start(ap, format);
    vfprintf(stderr, format, ap);
    va_end(ap);
    fputc('\n', stderr);
}

void tess_print_usage()
{
    static const char *const lines[] = {
        "Tessel: the symbol file reformatter",
        "Usage: tessel [options] input_files ... -o<format> [-i<format> ... ] output_file",
        "Options:",
        "                         -v: verbose",
        "                         -d: dump input file",
        "                         -c: identify input files only",
        "                         -f: fake local symbols as globals",
        "                         -k: fake variable redefinitions with inner blocks",
        "                 -o<format>: set output format",
        "                 -i<format>: set input format",
        "                         -l: list available formats",
        "                         -b: specify big-endian byte ordering",
        "                         -m: strip underscore character",
        "                         -e: strip file extensions",
        "                     -pname: set processor name",
        ("           --standard-dwarf: in case of ELF output format, enforce standard DWARF debugging information "
         "(not recommended)"),
        "  --dwarf-addr-size=<value>: in case of ELF output format, size of addresses in buyes",
        "            --disable-dwarf: don't include DWARF info in ELF output",
        "                  -e<digit>: set the message format mode",
        "                   -e<file>: append messages to a file",
        "                         -a: add a segment for absolute data",
        "                 -s<spaces>: describe memory spaces (no effect)",
        "                  -w<level>: set the warning level; with \"!\" warnings fail the run",
        "                         -h: print this text",
        " --dwarf-use-ranges=<value>: in case of ELF output format, when to use DWARF range lists",
        "--dwarf-use-loclists=<value>: in case of ELF output format, when to use DWARF location lists",
        "--psect-flags=<psect>=<wxsf>,...: set the flags of psects",
        "       --code-delta=<value>: code delta of segments made for stray data",
        "      --code-spaces=<n>,...: code space numbers (not needed for HEX and S-record output)",
        "      --data-spaces=<n>,...: data space numbers (not needed for HEX and S-record output)",
        "    --eeprom-spaces=<n>,...: eeprom space numbers",
        "               --edf=<file>: use this message file",
        "             --emax=<count>: error limit",
        "       --msgdisable=<n>,...: disable these messages",
        "--Werror[=<n>,...], --Wno-error=<n>,...: make warnings errors, or not",
        "        --qvdebug=<options>: debug trace",
        "                      --ver: print the version and exit",
        "",
        "The output file type is required.",
        "The input file type(s) will be auto-detected if not specified.",
        "",
    };
    for (const char *l : lines)
        fprintf(stderr, "%s\n", l);
    fflush(stderr);
}

void tess_print_formats()
{
    fprintf(stderr, "Formats available are:\n\nKey        Name\n\n");
    for (const tess_format_t &f : tess_formats)
        fprintf(stderr, "%-10s %s\n", f.key, f.name);
    fprintf(stderr, "\nKeys may be unambiguously abbreviated.\n");
    fflush(stderr);
}

// Processes one argument by itself. There is no following argument to take, so a bare -o reaches
// tess_find_format with an empty key.
void tess_process_arg(const char *arg)
{
    std::vector<const char *> one = {arg};
    size_t next = 1;
    process_arg(one, &next);
}

// Must be called once per output, in order, because an unnamed output derives its name from the
// one before through last_name. With input a.in and two unnamed outputs of extensions .x and .y,
// the names are a.x and a.y.
const char *tess_output_name(size_t i)
{
    const tess_output_t &o = tess_driver.outputs[i];
    const char *ext = tess_formats[o.format - 1].ext;
    const char *name;
    if (o.name) {
        tess_driver.last_name = o.name;
        // Only a dot of the base name starts an extension.
        name = strchr(osd_basename(o.name), '.') ? o.name : strcache_add_ext(o.name, ext);
    } else {
        if (!tess_driver.last_name)
            tess_driver.last_name = tess_driver.inputs.empty() ? "" : tess_driver.inputs.front();
        name = strcache_replace_ext(tess_driver.last_name, ext);
    }
    tess_driver.last_name = name;
    return name;
}

// The writers print to stdout, so descriptor 1 is pointed at the output file for the duration of
// the call and put back afterwards. The result stays pending until tess_finish_outputs.
void tess_write_output(int format, const char *name)
{
    const tess_format_t &f = tess_formats[format - 1];
    // A bad address size ends the run before the output exists.
    if (format == TESS_FMT_ELF && dwarf_settings.dwarf_enabled && sdb_global)
        dwarf_output_address_size();
    // Beside the target (through a symbolic link to the file it names) until
    // the run has succeeded; into a device in place.
    pending_outputs.push_back(std::make_unique<pending_output_t>());
    pending_output_t &p = *pending_outputs.back();
    p.name = name;
    if (!osd_output_open(&p.output, name, "wb"))
        alert(378, "output", name);
    // Text still buffered belongs to the real standard output and would end up in the output file
    // if the descriptor were switched first.
    fflush(stdout);
    if (saved_stdout < 0)
        saved_stdout = dup(STDOUT_FILENO);
    if (saved_stdout < 0 || dup2(fileno(p.output.o_stream), STDOUT_FILENO) < 0)
        alert(378, "output", name);
    // ferror is asked below whether this file was written properly, so a flag set earlier must not
    // count against it.
    clearerr(stdout);
    tess_verbose("Writing '%s' as %s", name, f.name);
    fflush(stderr);
    if (f.write)
        f.write(stdout, name);
    // A full disk may show up only when the buffer is flushed or the descriptor closed, so both
    // results are checked. close stands first in its expression so that it runs even when the
    // flush has failed.
    bool ok = fflush(stdout) == 0 && !ferror(stdout);
    ok = close(STDOUT_FILENO) == 0 && ok;
    // Must happen before the alert below, so that anything printed to stdout from then on goes to
    // the real standard output.
    dup2(saved_stdout, STDOUT_FILENO);
    clearerr(stdout);
    if (!ok)
        alert(413, name);
    tess_driver.written.push_back(name);
}

// Commits or abandons all outputs together. Because nothing is committed before this point, a run
// that fails earlier does not replace existing target files, devices written in place excepted.
void tess_finish_outputs(bool ok)
{
    for (std::unique_ptr<pending_output_t> &p : pending_outputs) {
        if (!ok)
            osd_output_abandon(&p->output);
        else if (!osd_output_commit(&p->output))
            alert(413, p->name);
    }
    pending_outputs.clear();
}

void tess_at_exit()
{
    // Stands before the guard so that leftovers are removed on every call, not only the first.
    remove_pending_temp();
    if (at_exit_done)
        return;
    at_exit_done = true;
    db_at_exit();
    // The names are those of the final files, so in a normal run tess_finish_outputs must have put
    // them in place first.
    for (const char *w : tess_driver.written)
        db_zip_add_file(w);
}

// argv holds the arguments alone, without the program name. With no arguments, or a single
// "@file", the arguments are read from stdin, which the "@file" form first connects to that file.
int tess_run(int argc, const char *const *argv)
{
    // A warning that ends the reading or dumping of an input fails the run,
    // so it is issued as an error (unless the command line says otherwise).
    for (unsigned n : {634u, 635u, 636u})
        if (alert_get_state(n) == ALERT_STATE_DEFAULT)
            alert_state_op(n, ALERT_STATE_AS_ERROR);
    std::vector<const char *> args;
    if (argc == 0 || (argc == 1 && argv[0][0] == '@')) {
        if (argc == 1) {
            cmdfile_arg = argv[0];
            if (!freopen(strcache_native_path(argv[0] + 1), "r", stdin))
                alert(141, "command", argv[0] + 1);
        }
        char **got = getargs(0, "tessel");
        // Starts at 1 because element 0 is not an argument. The strings are copied, since option
        // values and file names are used long after the parsing.
        for (int i = 1; got && got[i]; i++)
            args.push_back(strcache_dup(got[i]));
    } else {
        for (int i = 0; i < argc; i++)
            args.push_back(argv[i]);
    }
    if (tess_model.code_delta == 0)
        tess_model.code_delta = 1;

    for (size_t next = 0; next < args.size();) {
        next++;
        process_arg(args, &next);
        // Checked after each argument, so the run need not collect a long list first. Exactly
        // TESS_MAX_INPUTS inputs pass, while the number of outputs must stay below
        // TESS_MAX_OUTPUTS.
        if (tess_driver.inputs.size() >= size_t(TESS_MAX_INPUTS) + 1)
            alert(611);
        if (tess_driver.outputs.size() >= size_t(TESS_MAX_OUTPUTS))
            alert(612);
    }
    // The trace flags are themselves set by an argument, so the list can only be printed after the
    // loop.
    if (db_get_flags()) {
        std::vector<const char *> all;
        if (cmdfile_arg)
            all.push_back(cmdfile_arg);
        all.insert(all.end(), args.begin(), args.end());
        db_print_argv(int(all.size()), all.data());
    }

    // Dumping and identifying build no output model, so the memory space checks and the demand for
    // an output do not apply.
    if (tess_opts.dump || tess_opts.identify_only) {
        set_location();
    } else {
        // Only the debug outputs sort memory into code and data; a HEX or
        // S-record conversion is a plain copy of the image.
        bool image_only = true;
        for (const tess_output_t &o : tess_driver.outputs)
            image_only = image_only && (o.format == TESS_FMT_IHEX || o.format == TESS_FMT_S19);
        if (tess_model.code_spaces.empty() && !image_only)
            alert(1451, "code");
        if (tess_model.data_spaces.empty() && !image_only)
            alert(1451, "data");
        for (uint32_t s : tess_model.code_spaces)
            if (tess_model.data_spaces.count(s)) {
                alert(1452);
                // One report is enough, however many numbers the two sets share.
                break;
            }
        if (tess_opts.fake_abs)
            add_fake_abs_segment();
        set_location();
        if (tess_driver.outputs.empty())
            alert(613);
    }
    if (tess_driver.inputs.empty())
        alert(614);

    // Converting a file onto itself would destroy the input: refused before
    // any input is opened.
    std::vector<const char *> names;
    // Names are worked out once and kept, as tess_output_name changes last_name with each call.
    // names[i] belongs to outputs[i] in the writing loop below.
    if (!tess_opts.identify_only) {
        for (size_t i = 0; i < tess_driver.outputs.size(); i++)
            names.push_back(tess_output_name(i));
        for (const char *n : names)
            for (const char *in : tess_driver.inputs)
                if (osd_same_file(n, in))
                    alert_noloc(378, "output", n);
    }

    int count = 0;
    for (const char *in : tess_driver.inputs) {
        read_input(in);
        count++;
    }
    tess_verbose("Read %d input files", count);
    if (tess_opts.verbose)
        sdb_print();
    // Nothing was stored in the model and no output was opened, so the run ends here.
    if (tess_opts.identify_only) {
        tess_at_exit();
        return 0;
    }

    // These steps work on what all inputs have put into the model, so they wait for the reading
    // loop to end and must precede the writers.
    map_data_list_to_segments();
    if (tess_opts.verbose)
        fprintf(stderr, "\nFiles: %d, syms: %d, lines: %d\n", int(tess_model.files.size()),
                int(tess_model.syms.size()), int(tess_model.lines.size()));
    tess_compute_line_ends();
    tess_build_file_tables();

    // Input is over; fd 0 stays taken so that no output lands on it.
    if (!freopen("/dev/null", "r", stdin))
        fclose(stdin);
    for (size_t i = 0; i < names.size(); i++)
        tess_write_output(tess_driver.outputs[i].format, names[i]);
    if (tess_driver.written.size() > 1)
        tess_verbose("Wrote %d output files", int(tess_driver.written.size()));

    // A dump or listing that did not reach standard output fails the run.
    if (fflush(stdout) != 0 || ferror(stdout))
        alert(413, "(standard output)");
    // Error alerts and failed reads both count, so one bad input keeps every output from being put
    // in place.
    tess_finish_outputs(!alert_has_errors() && !tess_driver.read_failed);
    tess_at_exit();
    // Asked again because a commit that fails in tess_finish_outputs raises its alert after the
    // first check.
    return alert_has_errors() || tess_driver.read_failed ? 1 : 0;
}
