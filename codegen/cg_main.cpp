/*
 * Drives one run of the code generator, from command line to exit status. Options are read into
 * global settings. What depends on the device or on other options is held as text until
 * cg_interruptOptions and cg_loadDevice apply it. cg_main then reads the metadata, points standard
 * output at the assembly file, writes the head, has the inputs read and the code emitted, and
 * writes the metadata back. The assembly text and function data go through pending outputs, which
 * cg_finish or cg_endOutputs commits or abandons. cg_main_reset puts this module's state back for
 * another run in the same process.
 */
#include "cg_main.h"
#include "zep18_data.h"
#include "zep18_vectors.h"

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cfgdata.h"
#include "cg_emit.h"
#include "cg_sdb.h"
#include "cg_pass.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cg_testopts.h"
#include "chip.h"
#include "chipinfo.h"
#include "cmdline.h"
#include "cmode.h"
#include "hash.h"
#include "html.h"
#include "k18.h"
#include "lex.h"
#include "lists.h"
#include "optim_super.h"
#include "metadata.h"
#include "ptrflags.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "vector.h"

md_metadata_t *cg_metadata;
// The stream belongs to funcdatOut. It is set to null where that output is committed or abandoned
// at the end of a run, so that no closed stream stays reachable here.
FILE *funcdatFile;
// A mask with one bit per level, or-ed together over repeated --interrupts options: 6 stands for
// levels 1 and 2. Only the first digit of the option's value is read.
uint32_t cg_interruptLevels;
// This and cg_hivtinit keep the option's words unchecked; cg_interruptOptions checks and applies
// them once the whole command line is read.
const char *cg_undefints;
const char *cg_hivtinit;
// Tells cg_loadDevice not to replace an explicit --stdlib by the default that follows from
// c90Mode.
bool cg_stdlibGiven;
bool cg_htmlOpen;
lists_space_t *cg_memspaces;
const char *cg_sdbFile;
vec_t *cg_inputs;
uint64_t errataWord;
bool vorniskUsed;
uint32_t vorniskNumber;

namespace {

// The last single-digit style is remembered, so that a later -E with a file name can apply the
// same style to the redirected messages.
unsigned msgStyle; // -E
// Static because setvbuf leaves stderr using this memory long after setMessageStyle returns.
char stderrBuffer[512];

// A long option: true when arg (after "--") is name, or begins with name
// when name ends in "="; *value is what follows.
bool lopt(const char *arg, const char *name, const char **value = nullptr)
{
    // The length takes in the "=", so "stdlib=c99" cannot match the name "std=", and the tests in
    // longOption need no special order for such names. For "std=c99" n is 4 and the value is
    // "c99".
    const size_t n = strlen(name);
    if (name[n - 1] == '=') {
        if (strncasecmp(arg, name, n) != 0)
            return false;
    } else if (strcasecmp(arg, name) != 0) {
        return false;
    }
    // For a name without "=" the value is the end of the argument, an empty text.
    if (value)
        *value = arg + n;
    return true;
}

// "name" then an optional separator and number; the separators given.
const char *splitName(const char *text, const char *seps, const char **rest)
{
    // With no separator the count runs to the end of the text and rest becomes null, which number
    // takes as 0. With ":", "foo:3" gives "foo" and the rest "3".
    const size_t n = strcspn(text, seps);
    *rest = text[n] ? text + n + 1 : nullptr;
    return strcache_ndup(text, n);
}

// Digits are read up to the first other character; null or text without digits gives 0, so callers
// can pass an absent field straight in.
uint32_t number(const char *text)
{
    return text ? static_cast<uint32_t>(strtoul(text, nullptr, 10)) : 0;
}

void addAsmRef(const char *value)
{
    const char *rest;
    const char *name = splitName(value, ":,", &rest);
    uint32_t count = number(rest);
    // Done ahead of the duplicate test, so the name is handed to the reader even when its entry
    // already exists.
    lexAddNeeded(name);
    if (hash_haskey(asmRefNames, name))
        return;
    auto *r = static_cast<cg_asmref_t *>(alloc_zeroed(sizeof(cg_asmref_t)));
    r->name = name;
    // A reference that is named at all counts at least once: "foo", "foo:0" and "foo:1" all give
    // 1.
    r->count = count ? count : 1;
    hash_insert(asmRefNames, r->name, r);
}

// The form is name:autosize:argsize. "foo:4:2" gives 4 and 2, while "foo:4" leaves the second part
// null and so argsize 0. The first entry of a name stands.
void addFuncSize(const char *value)
{
    const char *rest;
    const char *name = splitName(value, ":", &rest);
    lexAddNeeded(name);
    if (hash_haskey(asmFuncSizes, name))
        return;
    auto *r = static_cast<cg_funcsize_t *>(alloc_zeroed(sizeof(cg_funcsize_t)));
    r->name = name;
    if (rest) {
        const char *b;
        r->autosize = number(splitName(rest, ":", &b));
        r->argsize = number(b);
    }
    hash_insert(asmFuncSizes, r->name, r);
}

void addCallArc(const char *value)
{
    const char *callee;
    const char *caller = splitName(value, ":", &callee);
    lexAddNeeded(caller);
    if (hash_haskey(asmCallArcs, caller))
        return;
    auto *r = static_cast<cg_callarc_t *>(alloc_zeroed(sizeof(cg_callarc_t)));
    r->caller = caller;
    // With no colon in the value callee is null; the record then gets an empty text, so its users
    // need no null test.
    r->callee = strcache_dup(callee ? callee : "");
    hash_insert(asmCallArcs, r->caller, r);
}

// Splits the -P value into the device name and the suboptions. In "ZEP1,sec=foo,bar,cp=2" the name
// becomes "1" and the items kept are "sec=foo,bar" and "cp=2". Suboptions are only collected here;
// mach_chipOptions applies them once the device is loaded.
void chipItems(const char *arg, const char *value)
{
    // A memory space specification takes the whole value, commas included, so it must be caught
    // before the splitting.
    if (strncmp(value, "MS", 2) == 0) {
        lists_parseSpaceSpec(value + 2, &cg_memspaces);
        return;
    }
    std::string text = value;
    size_t start = 0;
    // The last item sets start to one past the size, which ends the loop. A trailing comma leaves
    // start equal to the size and gives one empty item, which is skipped.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        // A section item names its space after a comma of its own.
        if (text.compare(start, 4, "sec=") == 0 && end < text.size()) {
            end = text.find(',', end + 1);
            if (end == std::string::npos)
                end = text.size();
        }
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        if (item.compare(0, 3, "ZEP") == 0) {
            if (deviceName)
                alert_text("F", "chip (%s) redefined by %s", deviceName, arg);
            deviceName = strcache_dup(item.c_str() + 3);
        } else {
            if (!deviceSubopts)
                deviceSubopts = vec_new();
            // The item is a local string that dies with this pass of the loop, so the list has to
            // hold a cached copy.
            vec_add(deviceSubopts, const_cast<char *>(strcache_dup(item.c_str())));
        }
    }
}

void setMessageStyle(const char *value)
{
    if (!*value) {
        set_use_formats(1);
        return;
    }
    // Just one digit is a style; "12" is taken as a file name.
    if (isdigit(static_cast<unsigned char>(value[0])) && !value[1]) {
        msgStyle = static_cast<unsigned>(value[0] - '0');
        set_use_formats(msgStyle);
        return;
    }
    // The buffering must be set straight after the reopening, before anything is written to the
    // stream. Line buffering lets each message reach the file as its line ends.
    if (freopen(value, "a", stderr))
        setvbuf(stderr, stderrBuffer, _IOLBF, sizeof stderrBuffer);
    set_use_formats(msgStyle);
}

std::string cg_htmlName; // the --udf page, for its write error

void openHtml(const char *file)
{
    html_open(file, "Code generator information for ", file, "udf_styles.css");
    html_startFrames(3);
    cg_htmlOpen = true;
    cg_htmlName = file;
}

void setAddrqual(const char *v)
{
    static const struct {
        const char *word;
        uint32_t policy;
    } words[] = {{"require", ADDRQUAL_REQUIRE}, {"ignore", ADDRQUAL_IGNORE},
                 {"request", ADDRQUAL_REQUEST}, {"reject", ADDRQUAL_REJECT}};
    for (const auto &w : words)
        if (strcasecmp(v, w.word) == 0) {
            addrqualPolicy = w.policy;
            // The policy in force is that of the last option, while the maximum remembers the
            // highest one met so far.
            if (w.policy > addrqualMax)
                addrqualMax = w.policy;
            return;
        }
    alert(923, v);
}

void setRuntime(const char *v)
{
    static const struct {
        const char *word;
        uint32_t flag;
    } words[] = {{"keep", RUNTIME_KEEP}, {"init", RUNTIME_INIT}, {"clear", RUNTIME_CLEAR},
                 {"flp", RUNTIME_FLP}, {"config", RUNTIME_CONFIG}};
    for (const auto &w : words)
        if (strcmp(v, w.word) == 0) {
            // Flags add up, so several --runtime options combine and none of them takes an earlier
            // one back.
            runtimeFlags |= w.flag;
            return;
        }
    alert_print_raw("Unknown runtime option \"%s\"\n", v);
}

// The last matching option decides; a word outside the table leaves the model as it was.
void setStack(const char *v)
{
    static const struct {
        const char *word;
        uint32_t model;
    } words[] = {{"compiled", STACK_COMPILED}, {"hybrid", STACK_HYBRID}, {"reentrant", STACK_REENTRANT},
                 {"auto", STACK_AUTO}};
    for (const auto &w : words)
        if (strcasecmp(v, w.word) == 0)
            data_stack_model = w.model;
}

// The outputs replace their files only when the run ends: a failed run
// leaves the earlier ones as they were.
osd_output_t asmOut, funcdatOut;
// Once the head is out, the assembly text is kept whatever follows: it
// shows how far a failed run got.
bool asmHeadWritten;

void openFuncdat(const char *file)
{
    // With the option given twice, the first pending file is dropped, so only the last one can be
    // committed.
    osd_output_abandon(&funcdatOut);
    // A file left unopened would leave the driver reading a stale copy.
    if (!(funcdatFile = osd_output_open(&funcdatOut, file, "w")))
        alert(378, "function data", file);
}

// Standard output carries the assembly text: it is pointed at the new
// file (or the device) of the output.
bool openStdout(const char *file)
{
    osd_output_abandon(&asmOut);
    FILE *f = osd_output_open(&asmOut, file, "w");
    if (!f)
        return false;
    // Text still in the stdio buffer belongs to the old destination; without the flush it would
    // come out in the new file after dup2.
    fflush(stdout);
    // Replacing the descriptor rather than the stream lets code that writes to stdout go on
    // unchanged. asmOut keeps its own stream on the same file for the later commit.
    if (dup2(fileno(f), STDOUT_FILENO) < 0) {
        osd_output_abandon(&asmOut);
        return false;
    }
    return true;
}

// Takes one argument that begins with "--" and answers false when no option matches, which leaves
// the message to the caller. Names are compared without regard to case; whether the value's case
// matters depends on the option.
bool longOption(const char *arg)
{
    const char *o = arg + 2, *v;
    if (lopt(o, "codecov=", &v))
        codecovRam = strcmp(v, "ram") == 0;
    else if (lopt(o, "edf=", &v)) {
        if (!open_edf(v))
            alert_print_raw("Could not open error description file %s\n", v);
    } else if (lopt(o, "udf=", &v))
        openHtml(v);
    else if (lopt(o, "stdlib=", &v)) {
        reg_set_c_stdlib(v);
        cg_stdlibGiven = true;
        // Only c99 changes the flag; any other value leaves it at its current setting.
        if (strcmp(v, "c99") == 0)
            c90Library = false;
    } else if (lopt(o, "std=", &v))
        c90Mode = strcmp(v, "c99") != 0;
    else if (lopt(o, "msgdisable=", &v))
        alert_disable_list(v);
    else if (lopt(o, "addrqual=", &v))
        setAddrqual(v);
    else if (lopt(o, "emax=", &v))
        set_maxerrors(number(v));
    else if (lopt(o, "cfgprefix=", &v))
        cfgPrefix = strcache_dup(v);
    else if (lopt(o, "runtime=", &v))
        setRuntime(v);
    else if (lopt(o, "pragmaconfig=", &v)) {
        if (strcmp(v, "driver") == 0)
            pragmaconfigFlags = PRAGMACONFIG_DRIVER;
        else if (strcmp(v, "as") == 0)
            pragmaconfigFlags = PRAGMACONFIG_AS;
        else
            alert_print_raw("Unknown --pragmaconfig option \"%s\"\n", v);
    } else if (lopt(o, "ver")) {
        reg_print_version();
        cleanup(0);
    } else if (lopt(o, "test=", &v))
        testopts_parse(v);
    else if (lopt(o, "sfrs=", &v))
        sfr_tab = cg_readNameAddrFile(v, "sfr addresses file");
    else if (lopt(o, "intfuncs=", &v))
        intfunc_tab = cg_readNameAddrFile(v, "interrupt functions file");
    else if (lopt(o, "funcdat=", &v))
        openFuncdat(v);
    else if (lopt(o, "cfgdata=", &v)) {
        // The name is recorded even when it is "disabled", but only a real file name goes to
        // cfg_init.
        cfgdataFile = strcache_dup(v);
        if (strcmp(v, "disabled") == 0)
            cfg_disable();
        else
            cfg_init(cfgdataFile);
    }
    else if (lopt(o, "cmode=", &v))
        cmode_set(v);
    else if (lopt(o, "stack=", &v))
        setStack(v);
    else if (lopt(o, "debugflp"))
        debugFlp = true;
    else if (lopt(o, "volsfrs=", &v))
        cg_volsfrs(v);
    else if (strncasecmp(o, "minzor", 6) == 0)
        minzorFlags |= strcasecmp(o, "minzor=all") == 0 ? MINZOR_ALL : MINZOR_ON;
    else if (lopt(o, "maxizep"))
        maxizep = true;
    else if (lopt(o, "son"))
        sivtEnabled = true;
    else if (lopt(o, "soff"))
        sivtEnabled = false;
    else if (lopt(o, "duplicates"))
        duplicatesAllowed = true;
    else if (lopt(o, "indir_calls"))
        int_noteIndirectCall();
    else if (lopt(o, "interrupts=", &v))
        cg_interruptLevels |= isdigit(static_cast<unsigned char>(*v)) ? static_cast<uint32_t>(*v - '0') : 0;
    else if (lopt(o, "qvdebug=", &v))
        db_parse_options(v);
    else if (lopt(o, "undefints=", &v))
        cg_undefints = strcache_dup(v);
    else if (lopt(o, "hivtinit=", &v))
        cg_hivtinit = strcache_dup(v);
    else if (lopt(o, "ll=", &v))
        longLongLevel = isdigit(static_cast<unsigned char>(*v)) ? *v - '0' : 0;
    else if (lopt(o, "legacy_config=", &v))
        legacyConfig = *v != '0';
    else if (lopt(o, "cgen_inc=", &v))
        cgenIncDir = strcache_dup(v);
    else if (lopt(o, "md=", &v))
        mdFileName = strcache_dup(v);
    else if (lopt(o, "cacheconst=", &v)) {
        // Auto and on are separate bits that add up, so both options together give 3; off clears
        // whatever came before it, and a later option can set bits again.
        if (strcasecmp(v, "auto") == 0)
            cacheconstMode |= 1;
        else if (strcasecmp(v, "on") == 0)
            cacheconstMode |= 2;
        else if (strcasecmp(v, "off") == 0)
            cacheconstMode = 0;
    } else if (lopt(o, "ptrstyle=", &v))
        ;
    else if (werr_isOption(arg))
        werr_option(arg, 0);
    else
        return false;
    return true;
}

// -A in its three forms; the index of the last argument used.
int outputOption(int argc, char **argv, int i)
{
    // Handles "-Afile", "-A file" and a bare "-A". For the separate form the index moves on to the
    // file, so that cg_options does not take it for an input.
    const char *file = argv[i] + 2;
    if (!*file) {
        // The separate form takes the next argument as the file.
        if (i + 1 < argc && argv[i + 1][0] && argv[i + 1][0] != '-')
            file = argv[++i];
        else {
            // An empty name marks a bare -A: openAsmOutput then opens nothing and the text stays
            // on standard output.
            asmOutputName = "";
            return i;
        }
    }
    // Opened once the inputs are known (openAsmOutput).
    asmOutputName = strcache_dup(file);
    return i;
}

// The -A file, unless it is one of the inputs: writing it would destroy
// the input before it is read.
void openAsmOutput(int argc, char **argv, int first)
{
    // No -A, a bare -A and the name "-" all leave standard output where it is.
    if (!asmOutputName || !*asmOutputName || strcmp(asmOutputName, "-") == 0)
        return;
    for (int i = first; i < argc; i++)
        if (osd_same_file(argv[i], asmOutputName))
            alert(398);
    if (!openStdout(asmOutputName))
        alert(378, "output", asmOutputName);
}

volatile sig_atomic_t interrupted;

void onInterrupt(int)
{
    interrupted = 1;
    osd_output_unlink_pending();
    // _exit skips the exit handlers and the stdio flush, neither of which may be run from a signal
    // handler.
    _exit(151);
}

// Called for each entry of the sfr table to write one equate. The first character of the name is
// left out: "_LATA" at F89 gives "LATA equ 0xF89". Names ending in "bits", in either case, and
// names shorter than three characters give no line.
int visitSfr(void *, const void *, void *value)
{
    const auto *e = static_cast<const cg_nameaddr_t *>(value);
    const size_t n = strlen(e->name);
    if (n < 3 || (n >= 4 && strcasecmp(e->name + n - 4, "bits") == 0))
        return 0;
    emit("%s equ 0x%llX\n", e->name + 1, static_cast<unsigned long long>(e->address));
    return 0;
}

} // namespace

// Takes a bit number or a mode name: "5" sets 0x20, and numbers from 21 up are reported. A name is
// turned to upper case in place, so the argument must be writable memory.
void cg_setMode(char *value)
{
    if (isdigit(static_cast<unsigned char>(value[0]))) {
        const unsigned long bit = strtoul(value, nullptr, 10);
        if (bit < 21)
            modeFlags |= 1u << bit;
        else
            alert(716, value);
        return;
    }
    for (char *p = value; *p; p++)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    for (const cg_modename_t *m = cg_modenames; m->name; m++)
        if (strcmp(m->name, value) == 0) {
            modeFlags |= m->bit;
            return;
        }
    alert(716, value);
}

// Reads a run of letters, each with an optional number behind it, decimal or 0x hexadecimal. "sg9"
// sets the space mode, then the global mode with level 9; "v0x10" sets the tree mask to 16.
void cg_optLetters(const char *text)
{
    const char *p = text;
    while (*p) {
        const char letter = static_cast<char>(toupper(static_cast<unsigned char>(*p++)));
        bool hasNumber = false;
        unsigned long n = 0;
        if (isdigit(static_cast<unsigned char>(*p))) {
            hasNumber = true;
            char *end;
            if (p[1] == 'x' || p[1] == 'X')
                n = strtoul(p + 2, &end, 16);
            else
                n = strtoul(p, &end, 10);
            // Moving to where the number ended is what puts the next pass on a letter rather than
            // on a digit.
            p = end;
        }
        switch (letter) {
        case 'A':
            modeFlags |= MODE_AUTOSTATIC;
            break;
        case 'F':
            modeFlags |= MODE_SPEEDOPT;
            break;
        case 'S':
            modeFlags |= MODE_SPACEOPT;
            break;
        case 'G':
        case 'U':
            modeFlags |= MODE_GLOBOPT;
            // The first non-zero level stands, as later ones find optLevel already set. The cap at
            // 127 keeps the number within the signed 8-bit field.
            if (hasNumber && n > 0 && optLevel == 0)
                optLevel = static_cast<int8_t>(n > 127 ? 127 : n);
            break;
        case 'K':
            optLetterK = true;
            break;
        case 'L':
            break;
        case 'V':
            if (hasNumber && n != 0)
                treeOptMask = static_cast<int>(n);
            break;
        default:
            alert(747, letter);
            break;
        }
    }
}

// Brings the level to 1 or 9, the only results. An unset level gives 1, or 9 with speed or space
// optimisation; 1 is raised to 9 by either of these, and a level such as 5 becomes 9. It must run
// before cg_writeHead, which prints the level.
void cg_normaliseOptLevel()
{
    const bool s = (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT)) != 0;
    if (optLevel != 1 && optLevel != 9)
        optLevel = optLevel == 0 && !s ? 1 : 9;
    else if (optLevel == 1 && s)
        optLevel = 9;
}

// Level 9 with global and space optimisation gives "Og9s"; the letters follow a fixed order, not
// that of the command line.
const char *cg_optString()
{
    return strcache_printf("O%s%d%s%s%s", modeFlags & MODE_GLOBOPT ? "g" : "", optLevel,
                           modeFlags & MODE_SPACEOPT ? "s" : "", modeFlags & MODE_SPEEDOPT ? "f" : "",
                           optLetterK ? "k" : "");
}

// Commas and dashes separate alike and the numbers are then taken in pairs:
// "0xF80-0xF8F,0xFA0-0xFA1" gives two ranges.
void cg_volsfrs(const char *value)
{
    std::vector<std::string> tokens;
    std::string cur;
    for (const char *p = value;; p++) {
        if (!*p || *p == ',' || *p == '-') {
            // Empty pieces are passed over, so doubled separators count as one.
            if (!cur.empty())
                tokens.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        } else {
            cur += *p;
        }
    }
    std::vector<uint32_t> numbers;
    for (const std::string &t : tokens) {
        const char *p = t.c_str();
        uint32_t v;
        // The parser moves p past the number, so anything left behind it, as in a number with
        // stray letters, is an error too.
        if (lists_parseNumber(&p, &v) != 0 || *p)
            alert(923, value);
        numbers.push_back(v);
    }
    // Each range needs both of its ends, hence an even count.
    if (numbers.size() % 2)
        alert(923, value);
    for (size_t i = 0; i < numbers.size(); i += 2)
        lists_addRangePaged(&volsfrRanges, numbers[i], numbers[i + 1], 0, 0);
}

// Builds a table from words separated by white space, in turn a name and its hexadecimal address.
// Line breaks have no meaning beyond separating words and giving positions for messages, so a name
// and its address may stand on different lines.
hash_t *cg_readNameAddrFile(const char *file, const char *kind)
{
    FILE *f = fopen(file, "r");
    if (!f)
        alert(141, kind, file);
    hash_t *table = hash_new(67, hash_strhash, hash_strcmp);
    std::string word;
    // Null while a name is expected, otherwise the name that waits for its address; this is all
    // the state the pairing needs.
    const char *name = nullptr;
    uint32_t lineNo = 1, nameLine = 1;
    auto take = [&](uint32_t at) {
        if (!name) {
            name = strcache_dup(word.c_str());
            nameLine = at;
            return;
        }
        char *end;
        errno = 0;
        const unsigned long long address = strtoull(word.c_str(), &end, 16);
        // strtoull alone would accept a sign, so the first character must be a hexadecimal digit.
        // The other tests catch trailing characters and values too large for 64 bits.
        if (*end || errno || !isxdigit(static_cast<unsigned char>(word[0]))) {
            fclose(f);
            alert(414, strcache_printf("%s, line %u", file, at));
        }
        // The first address of a name stands. The name is cleared below in either case, so that a
        // repeated one does not upset the pairing.
        if (!hash_haskey(table, name)) {
            auto *e = static_cast<cg_nameaddr_t *>(alloc_zeroed(sizeof(cg_nameaddr_t)));
            e->name = name;
            e->address = address;
            hash_insert(table, e->name, e);
        }
        name = nullptr;
    };
    for (int c; (c = fgetc(f)) != EOF;) {
        if (c == 0) {
            // A NUL would cut the name short: not a text file.
            fclose(f);
            alert(414, strcache_printf("%s, line %u", file, lineNo));
        }
        if (isspace(c)) {
            // The word is taken before the newline is counted, so a message names the line the
            // word stands on.
            if (!word.empty())
                take(lineNo);
            word.clear();
            if (c == '\n')
                lineNo++;
        } else {
            word += static_cast<char>(c);
        }
    }
    // A last word that ends at the end of the file had no white space to complete it.
    if (!word.empty())
        take(lineNo);
    // A name is left without its address; the message gives the line of the name, not the end of
    // the file.
    if (name) {
        fclose(f);
        alert(414, strcache_printf("%s, line %u", file, nameLine));
    }
    fclose(f);
    return table;
}

namespace {

// A whole number in C notation (decimal, 0x hexadecimal, 0 octal) no
// larger than max.
bool wholeNumber(const char *text, uint64_t max, uint64_t *value)
{
    // Rejects empty text, leading space and signs. strtoull would take "-1" and wrap it to the
    // largest value.
    if (!isdigit(static_cast<unsigned char>(*text)))
        return false;
    // strtoull sets errno on overflow but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = strtoull(text, &end, 0);
    if (errno || *end || v > max)
        return false;
    *value = v;
    return true;
}

} // namespace

// Applies the suboptions collected from -P. It has to run after cg_chip is set, because the memory
// sizes overwrite fields of the loaded device; without a device they are checked but stored
// nowhere. The list may be null.
void mach_chipOptions(vec_t *items)
{
    for (uint32_t i = 0; items && i < vec_size(items); i++) {
        const char *item = static_cast<const char *>(vec_elementAt(items, i));
        if (strncmp(item, "cp=", 3) == 0) {
            // Anything else would give pointers of no size.
            if (strcmp(item + 3, "2") == 0 || strcmp(item + 3, "3") == 0)
                cpSize = static_cast<uint32_t>(item[3] - '0');
            else
                alert(680);
        } else if (strncmp(item, "sec=", 4) == 0) {
            // A section maps to a space; without the comma there is no space.
            const char *comma = strchr(item + 4, ',');
            // Both parts must be non-empty: "sec=foo,bar" maps section "foo" to space "bar", while
            // "sec=,bar" and "sec=foo," are reported.
            if (comma && comma > item + 4 && comma[1])
                k18MapSectionSpace(strcache_ndup(item + 4, static_cast<size_t>(comma - item - 4)), comma + 1);
            else
                alert(680);
        } else if (strncmp(item, "VORNISK=", 8) == 0) {
            vorniskUsed = true;
            vorniskNumber = static_cast<uint32_t>(atoi(item + 8));
        } else if (strncmp(item, "errata=", 7) == 0) {
            uint64_t v = 0;
            if (wholeNumber(item + 7, UINT64_MAX, &v))
                errataWord = v;
            else
                alert(680);
        } else if (strncmp(item, "ramsize=", 8) == 0 || strncmp(item, "romsize=", 8) == 0) {
            // A bad number would leave a device of no memory.
            uint64_t v = 0;
            // The limit makes the casts to 32 bits below lossless. The second letter then tells
            // the two options apart, "ramsize" from "romsize".
            if (!wholeNumber(item + 8, UINT32_MAX, &v))
                alert(680);
            else if (cg_chip && item[1] == 'a')
                cg_chip->c_ramsize = static_cast<uint32_t>(v);
            else if (cg_chip)
                cg_chip->c_romtop = static_cast<uint32_t>(v);
        } else if (strcmp(item, "ptr") == 0) {
        } else {
            alert(680);
        }
    }
}

// Handles the options from the front and returns the index of the first argument that is not one,
// where the file names begin. Since options act as they are read, their order matters where they
// touch the same setting.
int cg_options(int argc, char **argv, bool *sawA)
{
    *sawA = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        char *arg = argv[i];
        char *value = arg + 2;
        if (arg[1] == '-') {
            if (!longOption(arg))
                alert(717, '-');
            continue;
        }
        switch (arg[1]) {
        case 'A':
        case 'a':
            i = outputOption(argc, argv, i);
            *sawA = true;
            break;
        case 'B':
        case 'b':
            addAsmRef(value);
            break;
        case 'C':
        case 'c':
            chipinfoFile = strcache_dup(value);
            break;
        case 'D':
            sdbEnabled = true;
            // An earlier -F keeps the name from being recorded here, though the file name still
            // goes to sdb_open.
            if (!featureScan)
                cg_sdbFile = strcache_dup(value);
            sdb_open(value);
            break;
        case 'E':
        case 'e':
            setMessageStyle(value);
            break;
        case 'F':
        case 'f':
            featureScan = true;
            break;
        case 'M':
            cg_setMode(value);
            break;
        case 'N':
            addFuncSize(value);
            break;
        case 'O':
        case 'Z':
            cg_optLetters(value);
            break;
        case 'P':
        case 'p':
            chipItems(arg, value);
            break;
        case 'Q':
            addCallArc(value);
            break;
        case 'R':
            if (strcmp(value, "D") == 0)
                decimalConsts = true;
            break;
        case 'S':
            asmComments = true;
            break;
        case 'W':
        case 'w':
            warnLevel = static_cast<int8_t>(atoi(value));
            set_warnlevel(warnLevel);
            // The mark may stand behind the number, as in "-W2!": atoi stops at it and gives 2.
            if (strchr(arg, '!'))
                set_warnings_fail(1);
            break;
        case 'q':
            // Clears only what came earlier on the line; a later -O or -Z can set these bits
            // again.
            modeFlags &= ~(MODE_SPEEDOPT | MODE_SPACEOPT);
            break;
        default:
            alert(717, arg[1]);
            break;
        }
        // -A ends the ordinary options: after the long ones that follow it, what remains is
        // inputs. A bare "--" stops this loop as well.
        if (*sawA) {
            // The driver's lists carry long options after -A; no input
            // file it names begins with "--".
            for (i++; i < argc && strncmp(argv[i], "--", 2) == 0 && argv[i][2]; i++)
                if (!longOption(argv[i]))
                    alert(717, '-');
            break;
        }
    }
    return i;
}

// Called when all options are read, so of repeated --undefints or --hivtinit options only the last
// is checked and applied. A level mask of 7 is passed on as 6.
void cg_interruptOptions()
{
    // The main level is never a level in use.
    int_addLevelMask(cg_interruptLevels & ~1u);
    if (cg_undefints) {
        if (!int_isUndefKeyword(cg_undefints))
            alert(923, cg_undefints);
        else
            int_setUndefHandling(cg_undefints);
    }
    if (cg_hivtinit) {
        if (!int_isIvtbaseArg(cg_hivtinit))
            alert(923, cg_hivtinit);
        else
            int_setIvtbaseInit(cg_hivtinit);
    }
}

// The order matters: the suboptions need cg_chip, and as they come after chip_maximize an explicit
// memory size replaces what that left in the field. The library default waits until here because
// --std can stand anywhere among the options.
void cg_loadDevice()
{
    if (!deviceName)
        alert_text("F", "no chip specified, use -P<chip> option");
    cg_chip = chipinfo_get(chipinfoFile, deviceName);
    if (maxizep)
        chip_maximize(cg_chip);
    k18Init();
    mach_chipOptions(deviceSubopts);
    ptrflags_init();
    if (!cg_stdlibGiven)
        reg_set_c_stdlib(c90Mode ? "c90" : "c99");
    lexTellMessagePosition();
}

void cg_readMetadata()
{
    if (!mdFileName)
        alert_text("F", "no metadata file specified, use --md=<file> option");
    FILE *f = fopen(mdFileName, "rb");
    if (!f)
        alert(141, "metadata", mdFileName);
    cg_metadata = md_new();
    const bool ok = md_read(cg_metadata, f);
    // Closed before the result is looked at, so a failed read releases the file as well.
    fclose(f);
    if (!ok)
        alert(414, strcache_printf("metadata file (%s): %s", mdFileName,
                                   md_getErrorString(md_getError(cg_metadata))));
}

void cg_writeMetadata(md_metadata_t *md, const char *name)
{
    // Beside the old file until complete; a link is followed, a device
    // written in place.
    osd_output_t out;
    FILE *f = osd_output_open(&out, name, "wb");
    if (!f)
        alert(141, "metadata", name);
    const bool ok = md_write(md, f) != 0;
    if (!ok)
        osd_output_abandon(&out);
    // A failed write never reaches the commit, so the old metadata file is replaced only by a
    // complete one.
    if (!ok || !osd_output_commit(&out))
        alert(413, strcache_printf("metadata file (%s): %s", name, md_getErrorString(md_getError(md))));
}

void cg_writeHead()
{
    emit("subtitle \"Veltrona Lumora QV8 C Compiler v%s build 20240725155939 %s \"\n\n", reg_get_version(),
         cg_optString());
    emit("pagewidth 120\n\n");
    if (cg_chip && cg_chip->c_name) {
        emit("\tprocessor\t%s\n", cg_chip->c_name);
        const char *dir = cgenIncDir ? cgenIncDir : reg_mkpath(4, "proc");
        // The include file goes by the alias when there is one, in lower case, whereas the
        // processor line above keeps the device's own name.
        const char *dev = strcache_lower(cg_chip->c_alias ? cg_chip->c_alias : cg_chip->c_name);
        emit("include \"%s/%s.cgen.inc\"\n", dir ? dir : "proc", dev);
    }
    emitAsmMacros();
    if (sfr_tab && hash_count(sfr_tab))
        hash_forEach(sfr_tab, nullptr, visitSfr);
    sdb_header();
}

// Tells whether an expression refers to a register in the --volsfrs ranges. Only an absolute
// symbol in a space of kind 1 can qualify.
bool isVolatileSfr(trees_node_t *node)
{
    if (!volsfrRanges)
        return false;
    // Goes down the left operands to the symbol at the base. The address tested is that of the
    // symbol; an offset on the right of a PLUS plays no part.
    while (node && (node->t_op == ADDROF || node->t_op == STAR || node->t_op == PLUS || node->t_op == BITFIELD))
        node = node->t_left;
    if (!node || (node->t_op != ID && node->t_op != CONST) || !node->t_sym)
        return false;
    const sym_symbol_t *sym = node->t_sym;
    if (!sym->s_space || sym->s_space->v_kind != 1 || !(sym->s_flags & S_ABSOLUTE))
        return false;
    // Bit objects have bit addresses while the ranges hold byte addresses: bit 0x7C01 lies in byte
    // 0xF80.
    const uint64_t address = isBitType(sym->s_type) ? sym->s_addr / 8 : sym->s_addr;
    // The early stop relies on the ranges being in ascending order of lo.
    for (const lists_range_t *r = volsfrRanges; r && r->lo <= address; r = r->next)
        if (address <= r->hi)
            return true;
    return false;
}

// When SIGINT was ignored on entry, as for some background jobs, ignoring it is put back rather
// than letting the handler end the run.
void cg_installSignals()
{
    if (signal(SIGINT, onInterrupt) == SIG_IGN)
        signal(SIGINT, SIG_IGN);
    osd_end_by_signals();
}

int cg_main(int argc, char **argv)
{
    if (argc >= 2 && argv[argc - 1][0] == '@') {
        // The driver puts its trace option before the command file: the
        // options before the file come first, then the file's.
        static std::vector<char *> all;
        // Static because argv points into this vector after the block has ended.
        all.assign(argv, argv + argc - 1);
        // getargs takes its arguments from standard input, so the command file is put there first.
        if (!freopen(argv[argc - 1] + 1, "r", stdin))
            alert(141, "command", argv[argc - 1] + 1);
        char **read = getargs(0, "CGZEP18");
        const int n = getargs_count();
        // Entry 0 of what was read is the program name and is left out of the copy. One option
        // ahead of the file and two in it make four arguments with the name; the null added next
        // is not counted in argc.
        all.insert(all.end(), read + 1, read + n);
        all.push_back(nullptr);
        all[0] = read[0];
        argv = all.data();
        argc = static_cast<int>(all.size()) - 1;
    } else if (argc <= 1) {
        argv = getargs(0, "CGZEP18");
        argc = getargs_count();
    }
    // The default limit and the settings reset must precede cg_options, or they would undo --emax
    // and the other options.
    set_maxerrors(10);
    cg_settings_reset();

    bool sawA;
    const int first = cg_options(argc, argv, &sawA);
    cg_interruptOptions();
    openAsmOutput(argc, argv, first);
    cg_loadDevice();
    cg_readMetadata();
    testopts_finish();
    if (featureScan)
        asmComments = false;

    cg_inputs = vec_new();
    // With -A the remaining arguments are all inputs. Otherwise the first is the input, put on
    // standard input, and the second the output; each may be absent, which leaves the standard
    // stream in use.
    if (sawA) {
        for (int i = first; i < argc; i++)
            vec_add(cg_inputs, argv[i]);
    } else {
        // Checked before openStdout, so the input cannot be replaced by its own output.
        if (first + 1 < argc && osd_same_file(argv[first], argv[first + 1]))
            alert(398);
        if (first < argc && (osd_input_problem(argv[first]) || !freopen(argv[first], "r", stdin)))
            alert(141, "input", argv[first]);
        if (first + 1 < argc && !openStdout(argv[first + 1]))
            alert(378, "output", argv[first + 1]);
    }
    if (cg_htmlOpen) {
        html_anchor("CGEN");
        html_heading(1, "Code generator");
        html_commandLine(argv, argc, "cgzep18");
    }
    cg_normaliseOptLevel();
    if (!featureScan)
        cg_writeHead();
    asmHeadWritten = true;
    symInit();
    cg_installSignals();
    // Null stands for the form without -A, whose single input is already on standard input.
    lexReadInputs(sawA ? cg_inputs : nullptr);
    if (!alert_has_errors()) {
        emitsuper();
        if (featureScan)
            pfDump();
        else
            processSIVT();
        fflush(stdout);
        // Asked a second time because emission can raise errors of its own, and the metadata file
        // it read must not be overwritten after a failed run.
        if (!alert_has_errors())
            cg_writeMetadata(cg_metadata, mdFileName);
    }
    return cg_finish();
}

// Ends the outputs without the steps of a completed run: the assembly text is kept if its head was
// written and the flush succeeded, while function data and the debug file are dropped.
void cg_endOutputs()
{
    if (asmOut.o_stream) {
        const bool written = fflush(stdout) == 0 && !ferror(stdout);
        if (asmHeadWritten && written)
            osd_output_commit(&asmOut);
        else
            osd_output_abandon(&asmOut);
    }
    funcdatFile = nullptr;
    osd_output_abandon(&funcdatOut);
    sdb_reset();
}

// Closes the page, then the assembly text, then the files that depend on success, and gives the
// exit status.
int cg_finish()
{
    if (cg_htmlOpen) {
        // Cleared before the closing, so that another call does not close the page twice.
        cg_htmlOpen = false;
        if (!html_close())
            alert(413, cg_htmlName.c_str());
    }
    // The assembly text is kept after errors in the program (its head
    // shows what was read), but never after a failed write.
    const bool written = fflush(stdout) == 0 && !ferror(stdout);
    // The close comes first in the condition so that it is done even when the flush has failed. It
    // can itself report a late write error, which is why the commit waits for it.
    if (fclose(stdout) != 0 || !written) {
        osd_output_abandon(&asmOut);
        alert(739);
    } else if (!osd_output_commit(&asmOut))
        alert(739);
    // Function data and the debug file only of a run that succeeded.
    funcdatFile = nullptr;
    if (alert_has_errors()) {
        osd_output_abandon(&funcdatOut);
        sdb_reset();
    } else {
        if (!osd_output_commit(&funcdatOut))
            alert(739);
        if (!sdb_commit())
            alert(739);
    }
    // Asked afresh, since the commits above may have raised alerts.
    return alert_has_errors() ? 1 : 0;
}

// Pending outputs are abandoned first, so that files of an unfinished run are not committed by the
// next one.
void cg_main_reset()
{
    osd_output_abandon(&funcdatOut);
    osd_output_abandon(&asmOut);
    asmHeadWritten = false;
    funcdatFile = nullptr;
    cg_metadata = nullptr;
    cg_interruptLevels = 0;
    cg_undefints = nullptr;
    cg_hivtinit = nullptr;
    cg_stdlibGiven = false;
    cg_htmlOpen = false;
    cg_htmlName.clear();
    cg_memspaces = nullptr;
    cg_sdbFile = nullptr;
    cg_inputs = nullptr;
    msgStyle = 0;
    errataWord = 0;
    vorniskUsed = false;
    vorniskNumber = 0;
    sdb_reset();
    k18_reset();
    ptrflags_reset();
}
