// The command line, the checks before linking, the passes over the inputs
// and the end of the link.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "alert.h"
#include "cmdline.h"
#include "html.h"
#include "link.h"
#include "metadata.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "tmf.h"

link_state_t link_state;

namespace {

link_state_t &L = link_state;

// Paths are read with either separator and handed to the system with '/'.
std::string sysPath(const std::string &p)
{
    std::string s = p;
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

bool endsWithNoCase(const std::string &s, const char *ext)
{
    const size_t dot = s.rfind('.');
    return dot != std::string::npos && strcasecmp(s.c_str() + dot + 1, ext) == 0;
}

// The library extensions match in any case, but the symbol-file one only as "syf" or "SYF". Any
// other extension, or none, means an object.
link_input_kind_t kindOf(const std::string &name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return LINK_IN_OBJECT;
    const char *ext = name.c_str() + dot + 1;
    if (endsWithNoCase(name, "lib") || endsWithNoCase(name, "a"))
        return LINK_IN_LIBRARY;
    if (strcmp(ext, "syf") == 0 || strcmp(ext, "SYF") == 0)
        return LINK_IN_SYF;
    return LINK_IN_OBJECT;
}

void locationHook()
{
    if (L.useLine) {
        set_alert_location(L.lineFile.c_str(), &L.lineNo, nullptr, nullptr);
        return;
    }
    if (!L.curInput) {
        set_alert_location(nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (L.curLibrary)
        L.location = std::string(L.curLibrary) + "(" + L.curInput + ")";
    else
        L.location = L.curInput;
    if (L.location.size() > 255)
        L.location.resize(255);
    set_alert_location(L.location.c_str(), &L.recCount, nullptr, nullptr);
}

// ---- Options ----

void setSymbolFile(const std::string &name, bool given)
{
    // Two different explicit names bring message 394. The default name does not count as one of
    // them.
    if (given && L.opt.symFile && L.opt.symName != "l.sym" && L.opt.symName != name)
        alert(394);
    // An option without a name does not replace one given before: -Dx.sym followed by -H keeps
    // x.sym. symFile is set last because both tests need its old value.
    if (given || !L.opt.symFile)
        L.opt.symName = given ? name : "l.sym";
    L.opt.symFile = true;
}

// Fields are separated by '#', and '^' stands for a space. "A^B#1#2#3" gives product "A B", build
// "2" and version "3"; with only two or three fields, just the product is set.
void parseVer(const char *v)
{
    std::vector<std::string> f(1);
    for (const char *p = v; *p; p++) {
        if (*p == '#')
            f.emplace_back();
        else
            f.back() += *p == '^' ? ' ' : *p;
    }
    if (f.size() >= 2)
        L.opt.verProduct = f[0];
    if (f.size() >= 4) {
        L.opt.verBuild = f[2];
        L.opt.verVersion = f[3];
    }
}

void parseW(const char *v)
{
    if (!*v || !(isdigit(static_cast<unsigned char>(*v)) || *v == '-'))
        alert(393);
    if (strchr(v, '!')) {
        L.opt.warnFail = true;
        set_warnings_fail(1);
    }
    // The number selects its own meaning: 132 is a width, 3 or -3 a warning level, and -12 brings
    // message 523. strtol stops at a '!', so "3!" sets level 3 and also makes warnings fail the
    // link.
    const long n = strtol(v, nullptr, 10);
    if (n > 9)
        L.opt.width = int(n);
    else if (n < -9)
        alert(523, int(n));
    else {
        L.opt.warnLevel = int(n);
        set_warnlevel(int(n));
    }
}

void parseFixup(const char *v)
{
    unsigned bits = 0;
    bool bad = !*v, ignore = false, other = false;
    std::string word;
    // The loop also takes the closing zero as a separator, so the last word is handled before it
    // ends. "warn,lstwarn" sets two bits, while "ignore" may not be joined with another word.
    for (const char *p = v;; p++) {
        if (*p && *p != ':' && *p != ',') {
            word += *p;
            continue;
        }
        if (!word.empty()) {
            if (word == "error")
                bits |= FIXUP_ERROR, other = true;
            else if (word == "warn")
                bits |= FIXUP_WARN, other = true;
            else if (word == "lstwarn")
                bits |= FIXUP_LSTWARN, other = true;
            else if (word == "ignore")
                bits |= FIXUP_IGNORE, ignore = true;
            else {
                alert(1195, "fixupoverflow");
                bad = false; // reported
            }
        }
        word.clear();
        if (!*p)
            break;
    }
    if (bad || !bits || (ignore && other))
        alert(1195, "fixupoverflow");
    L.opt.fixup = bits;
    // Tells link_main not to put in its default, FIXUP_ERROR.
    L.opt.hasFixup = true;
}

bool longOption(const std::string &arg)
{
    const char *a = arg.c_str();
    // Names are matched as prefixes without regard to case, and val points into the argument just
    // behind the name, so it is good only as long as the argument.
    auto is = [&](const char *name) { return strncasecmp(a, name, strlen(name)) == 0; };
    auto val = [&](const char *name) { return a + strlen(name); };
    if (werr_isOption(a)) {
        werr_option(a, 0);
    } else if (is("--edf=")) {
        L.opt.edf = val("--edf=");
        if (!open_edf(sysPath(L.opt.edf).c_str()))
            alert_print_raw("Could not open error description file %s\n", L.opt.edf.c_str());
    } else if (is("--udf=")) {
        // Opened once the inputs are known: the page must not replace one.
        L.opt.udf = val("--udf=");
    } else if (is("--disl=")) {
        alert_disable_list(val("--disl="));
    } else if (is("--msgdisable=")) {
        alert_disable_list(val("--msgdisable="));
    } else if (is("--emax=")) {
        L.opt.errorLimit = unsigned(strtoul(val("--emax="), nullptr, 10));
        set_maxerrors(L.opt.errorLimit);
    } else if (strcasecmp(a, "--ver") == 0) {
        reg_print_version("bindle");
        cleanup(0);
    } else if (strcasecmp(a, "--norlf") == 0) {
        L.opt.norlf = true;
    } else if (is("--ms=")) {
        L.opt.ms.push_back(val("--ms="));
    } else if (is("--tmf=")) {
        L.opt.tmf = val("--tmf=");
        if (L.opt.tmf.empty())
            alert_text("F", "Missing argument to --tmf option");
    } else if (is("--qvdebug=")) {
        // taken while the arguments were gathered
    } else if (strncmp(a, "--fixupoverflow=", 16) == 0) {
        parseFixup(a + 16);
    } else if (is("--acfsm=")) {
        L.opt.acfsm = unsigned(strtoul(val("--acfsm="), nullptr, 10));
    } else if (is("--md=")) {
        L.opt.md = val("--md=");
    }
    // Anything else is passed over without a message.
    return true;
}

// One argument of single-letter options.
void shortOptions(const std::string &arg)
{
    // Letters without a value can be run together, so -KR sets both. An option with a value takes
    // the rest of the argument and ends the function.
    const char *p = arg.c_str() + 1;
    while (*p) {
        const char c = *p;
        const char u = char(toupper(static_cast<unsigned char>(c)));
        const char *v = p + 1; // the rest, for options with a value
        // Case is ignored for the other letters, but a lower-case 'b' is turned into a character
        // with no case below, so it is reported as unknown while 'B' is accepted.
        switch (c == 'b' ? '?' : u) {
        case 'F': L.opt.F = true; p++; continue;
        case 'I': L.opt.I = true; p++; continue;
        case 'K': L.opt.K = true; p++; continue;
        case 'R': L.opt.R = true; p++; continue;
        case 'X': L.opt.X = L.opt.Z = true; p++; continue;
        case 'Z': L.opt.Z = true; p++; continue;
        case '8': L.opt.eight = true; p++; continue;
        case 'L':
            // "LM" is tested before "L", so -LM is one option and not -L followed by the map
            // option -M.
            if (toupper(static_cast<unsigned char>(p[1])) == 'M') {
                L.opt.LM = true;
                p += 2;
            } else {
                L.opt.L = true;
                p++;
            }
            continue;
        case 'S':
            // An '=' anywhere in the rest makes it a specification; otherwise S is a plain flag
            // and the letters behind it are read as further options.
            if (strchr(v, '=')) {
                L.opt.S_specs.push_back(v);
                return;
            }
            L.opt.S = true;
            p++;
            continue;
        case 'C': {
            // A single letter chooses the form of the call-graph report. The length test also
            // keeps an empty value out, which strchr would match at the end of its string.
            if (strlen(v) == 1 && strchr("sfcnSFCN", *v)) {
                L.opt.cgform = char(tolower(static_cast<unsigned char>(*v)));
                return;
            }
            if (strchr(v, '=')) {
                L.opt.C_specs.push_back(v);
                return;
            }
            const char *q = v;
            uint32_t base = 0;
            // After the number the scan goes on with the next letter: -C100hK sets the base to
            // 0x100 and then -K.
            if (!link_parseNumber(&q, &base)) {
                alert(168, p);
                p++;
                continue;
            }
            L.opt.binary = true;
            L.opt.baseaddr = base;
            p = q;
            continue;
        }
        case 'A': L.opt.A.push_back(v); return;
        // Unlike the other lists, this one keeps the whole argument, with its dash and any letters
        // before the B.
        case 'B': L.opt.Bs.push_back(arg); return;
        case 'D':
            // "debug" is tested first, or it would be taken as a symbol file called "ebug". Each
            // repetition raises the level by one.
            if (strcasecmp(v, "ebug") == 0)
                L.opt.debug++;
            else if (strchr(v, '=')) {
                L.opt.D_specs.push_back(v);
                L.usedD = true;
            } else
                setSymbolFile(v, *v != 0);
            return;
        case 'E':
            if (!*v) {
                L.opt.formatMode = 1;
            } else if (isdigit(static_cast<unsigned char>(*v)) && !v[1]) {
                // One digit is a message format; anything longer is the name of the error file,
                // even when it begins with a digit.
                L.opt.formatMode = *v - '0';
            } else {
                L.opt.errFile = v;
                L.opt.formatMode = 1;
                // Where the file cannot be opened, messages stay on stderr.
                if (FILE *f = fopen(sysPath(v).c_str(), "a")) {
                    // Text already waiting goes to the old stderr before the descriptor is
                    // replaced. After dup2, stderr has its own copy, so f can be closed; the
                    // buffer is static because stderr uses it after this function returns.
                    fflush(stderr);
                    dup2(fileno(f), STDERR_FILENO);
                    fclose(f);
                    static char buf[512];
                    setvbuf(stderr, buf, _IOLBF, sizeof buf);
                }
            }
            set_use_formats(unsigned(L.opt.formatMode));
            return;
        case 'G':
            if (L.opt.hasG || !*v)
                alert(387);
            L.opt.G = v;
            L.opt.hasG = true;
            return;
        case 'H':
            L.opt.symFull = true;
            if (*v == '+') {
                L.opt.symExtended = true;
                v++;
            }
            setSymbolFile(v, *v != 0);
            return;
        case 'J':
            if (!isdigit(static_cast<unsigned char>(*v)))
                alert(395);
            L.opt.errorLimit = unsigned(strtoul(v, nullptr, 10));
            set_maxerrors(L.opt.errorLimit);
            return;
        case 'M':
            if (*v) {
                if (!L.opt.mapFile.empty())
                    alert(388);
                L.opt.mapFile = v;
            }
            L.opt.map = true;
            return;
        case 'N':
            L.opt.N = true;
            if (*v == 's' || *v == 'c')
                L.opt.Nmode = *v;
            return;
        case 'O':
            if (L.opt.hasOutput || !*v)
                alert(389);
            L.opt.output = v;
            L.opt.hasOutput = true;
            return;
        case 'P':
            if (!*v)
                alert(390);
            L.opt.P.push_back(v);
            return;
        case 'Q':
            if (!*v)
                alert(391);
            L.opt.Q = v;
            return;
        case 'U':
            if (!*v)
                alert(392);
            L.opt.U.push_back(v);
            return;
        case 'V':
            if (strncasecmp(v, "ER=", 3) == 0)
                parseVer(v + 3);
            else
                L.opt.V = v;
            return;
        case 'W':
            parseW(v);
            return;
        default:
            // An unknown letter is reported together with what follows it, and the scan goes on
            // one letter further.
            alert(168, p);
            p++;
            continue;
        }
    }
}

// A file as the same-file check knows it: none when it cannot be read.
struct fileId_t {
    bool known;
    dev_t dev;
    ino_t ino;
};

fileId_t fileId(const std::string &name)
{
    struct stat st;
    if (stat(sysPath(name).c_str(), &st) != 0)
        return {false, 0, 0};
    return {true, st.st_dev, st.st_ino};
}

bool sameFile(const std::string &a, const fileId_t &ida, const std::string &b, const fileId_t &idb)
{
    // Device and inode find a file reached through a link or another spelling. Equal names also
    // catch files that do not exist yet, and the known flags keep two missing files, both 0 and 0,
    // from matching.
    return a == b || (ida.known && idb.known && ida.dev == idb.dev && ida.ino == idb.ino);
}

// The object, map and symbol file go beside their targets until the link
// has succeeded; a device is written in place.
osd_output_t outFile, mapFile, symFile;
bool finished; // link_finish has run for this link

// Runs after link_main has compared the outputs with the inputs.
void openOutput()
{
    L.outName = L.opt.output;
    const std::string target = sysPath(L.outName);
    // A target that may not be written is not replaced either.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0)
        alert(378, "output", L.outName.c_str());
    if (!(L.out = osd_output_open(&outFile, target.c_str(), "wb")))
        alert(378, "output", L.outName.c_str());
    // The buffer is static because the stream goes on using it long after this function returns,
    // and setvbuf has to come before the first write.
    static char obuf[28672];
    setvbuf(L.out, obuf, _IOFBF, sizeof obuf);
}

// ---- Passes ----

void readInput(link_input_t &in)
{
    const char *what = in.kind == LINK_IN_LIBRARY ? "library" : "object";
    FILE *f = osd_fopen_input(sysPath(in.name).c_str(), "rb");
    if (!f)
        alert(141, what, in.name.c_str());
    // Straight from the descriptor: the stream's own buffer would cost an
    // allocation and a status call for each of thousands of small inputs.
    static std::vector<uint8_t> buf(28672);
    bool bad = false;
    size_t have = 0;
    for (;;) {
        // The buffer is enlarged before the read, because a read into no space returns 0 and would
        // look like the end of the file. A file of 30000 bytes fills 28672 and doubles it once.
        if (have == buf.size())
            buf.resize(2 * buf.size());
        const ssize_t n = read(fileno(f), buf.data() + have, buf.size() - have);
        // A read interrupted by a signal is tried again; other errors end the loop and are
        // reported after the file is closed.
        if (n < 0 && errno == EINTR)
            continue;
        bad = n < 0;
        if (n <= 0)
            break;
        have += size_t(n);
    }
    in.bytes.assign(buf.begin(), buf.begin() + ptrdiff_t(have));
    fclose(f);
    if (bad)
        alert(414, in.name.c_str());
}

// The reader only points at these bytes, so the vector must not change while they are being read.
void beginBytes(const std::vector<uint8_t> &b)
{
    L.in = b.data();
    L.inSize = b.size();
    L.inPos = 0;
    L.moduleEnded = false;
    L.recCount = 0;
}

void dispatch()
{
    // A record that is too long is reported and skipped, so that reading can go on with the next
    // header.
    if (L.reclen > OBJ_REC_WRITE_MAX) {
        alert(506, 3, int(L.reclen));
        link_skiprec();
        return;
    }
    jmptab[L.rectype][L.pass]();
}

void readModule()
{
    L.skipFlag = false;
    // Row 0 of the table runs before the first record of each module; it does nothing unless
    // another handler is installed there.
    jmptab[0][L.pass]();
    while (link_rdheader()) {
        // Taken before the handler runs, so the test for the end does not depend on what the
        // handler leaves in L.rectype. END is dispatched even while records are being skipped, so
        // its handler sees the close of each module.
        const bool end = L.rectype == OBJ_REC_END;
        if (L.skipFlag && !end)
            link_skiprec();
        else
            dispatch();
        if (end || L.moduleEnded)
            break;
    }
}

// Like readModule, but without the row 0 call, and text, relocation and XPSECT records are
// dropped, so their handlers do not run for such an input.
void readSyf()
{
    L.skipFlag = false;
    while (link_rdheader()) {
        const uint8_t t = L.rectype;
        if (t != OBJ_REC_END && (L.skipFlag || t == OBJ_REC_TEXT || t == OBJ_REC_RELOC || t == OBJ_REC_XPSECT))
            link_skiprec();
        else
            dispatch();
        if (t == OBJ_REC_END || L.moduleEnded)
            break;
    }
}

// The end of pass 2: the text and the pending record, then END.
void endOutput()
{
    // The order counts: collected text is written out first, then the pending record, and END must
    // be the last in the file.
    link_twrite();
    link_recflush();
    const uint8_t end[2] = {0, 0};
    link_putrec(OBJ_REC_END, 2, end);
}

void runPasses()
{
    // The same inputs go through all three passes, and the handler is chosen by record type and
    // pass. After the loop L.pass is 3, which has no column in jmptab, so no record may be
    // dispatched from then on.
    for (L.pass = 0; L.pass < 3; L.pass++) {
        L.libraryCount = 0;
        for (L.inputIndex = 0; L.inputIndex < L.inputs.size(); L.inputIndex++) {
            link_input_t &in = L.inputs[L.inputIndex];
            L.moduleIndex = 0;
            L.curInput = in.name.c_str();
            L.curLibrary = nullptr;
            // Files are read once, in pass 0, and their bytes are kept in L.inputs for the two
            // later passes.
            if (L.pass == 0)
                readInput(in);
            beginBytes(in.bytes);
            if (in.kind == LINK_IN_LIBRARY) {
                link_readLibrary(in);
                L.libraryCount++;
            } else if (in.kind == LINK_IN_SYF) {
                readSyf();
            } else {
                readModule();
            }
            L.recCount = 0;
            // Messages given between inputs, such as those from the end of a pass, then have no
            // file attached.
            L.curInput = nullptr;
        }
        L.reclen = 0;
        // Placement needs what pass 1 gathered from all the inputs, and must be done before pass 2
        // runs.
        if (L.pass == 1)
            placement_end_pass1();
        else if (L.pass == 2) {
            endOutput();
            cmap_add_linetab();
        }
    }
}

void skipHandler()
{
    link_skiprec();
}

void noneHandler() {}

} // namespace

// Cells of records whose handlers come later read and drop their data.
link_handler_t jmptab[24][3] = {
    {noneHandler, noneHandler, noneHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {link_doident, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
    {skipHandler, skipHandler, skipHandler},
};

// Reads a number with an optional 0x prefix or a radix suffix: 0x1F and 1Fh are 31, 17o and 17q
// are 15, and plain digits are decimal. On failure neither *pos nor *result is changed.
bool link_parseNumber(const char **pos, uint32_t *result)
{
    const char *p = *pos;
    bool prefix = false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        prefix = true;
        p += 2;
    }
    if (!isxdigit(static_cast<unsigned char>(*p)))
        return false;
    const char *digits = p;
    // All hex digits are taken first, because the radix is known only from what follows them.
    while (isxdigit(static_cast<unsigned char>(*p)))
        p++;
    const char *end = p;
    unsigned radix;
    if (*p == 'H' || *p == 'h') {
        radix = 16;
        p++;
    } else if (*p == 'O' || *p == 'o' || *p == 'Q' || *p == 'q') {
        radix = 8;
        p++;
    } else if (prefix) {
        radix = 16;
    } else {
        radix = 10;
        // 'd' is a hex digit too, so a decimal suffix ends up inside the run and is taken off
        // here: "12d" is 12, while "12dh" was already seen as hex. A lone "d" keeps its digit and
        // fails below.
        if (end - digits > 1 && (end[-1] == 'D' || end[-1] == 'd'))
            end--;
    }
    uint32_t v = 0;
    for (const char *d = digits; d < end; d++) {
        const unsigned c = static_cast<unsigned>(isdigit(static_cast<unsigned char>(*d)) ? *d - '0'
                                                                                          : (tolower(*d) - 'a' + 10));
        // One digit too large for the radix rejects the whole number: "19o" fails and does not
        // become 1.
        if (c >= radix)
            return false;
        // Values past 32 bits wrap, so 100000000h gives 0.
        v = v * radix + c;
    }
    *result = v;
    *pos = p;
    return true;
}

// Returns the index of the first argument that is not an option. From there on link_main takes
// arguments as inputs, even those with a dash, apart from a lone "-", which is skipped in both
// places.
size_t link_options(const std::vector<std::string> &args)
{
    size_t i = 0;
    for (; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a.empty() || a[0] != '-')
            break;
        if (a == "-")
            continue;
        if (a.size() > 1 && a[1] == '-')
            longOption(a);
        else
            shortOptions(a);
    }
    return i;
}

// Reads one module from memory. It replaces the reader's position and does not restore it, so a
// caller with more to read has to remember where it was.
void link_readModule(const uint8_t *data, size_t size)
{
    L.in = data;
    L.inSize = size;
    L.inPos = 0;
    L.moduleEnded = false;
    L.recCount = 0;
    readModule();
}

const char *link_inputName(uint16_t file, uint16_t module)
{
    if (file < L.inputs.size()) {
        auto lib = L.libModules.find(file);
        if (lib != L.libModules.end() && module < lib->second.size()) {
            // The text for a library module, as "library: module", is kept in one static string,
            // so the next such call overwrites it. Copy the result if two names are needed at
            // once.
            static std::string named;
            named = L.inputs[file].name + ": " + lib->second[module];
            return named.c_str();
        }
        return L.inputs[file].name.c_str();
    }
    return "";
}

void link_dropOutputs()
{
    osd_output_abandon(&outFile);
    osd_output_abandon(&mapFile);
    osd_output_abandon(&symFile);
}

// Puts the outputs in place on status 0 and drops them otherwise. Only the first call for a link
// has an effect, which lets a fatal message inside it come back here.
void link_finish(int status)
{
    if (finished) // a fatal message below ends here again
        return;
    finished = true;
    // Every output is checked before any goes in place: one that was not
    // written whole fails the link, which then leaves none of them.
    std::string unwritten;
    auto check = [&](FILE *f, const std::string &name) {
        // Flushing forces out what is still buffered, so a full disk shows now and not after
        // another output has been put in place. Only the first name that fails is kept.
        if (f && (fflush(f) != 0 || ferror(f)) && unwritten.empty())
            unwritten = name;
    };
    if (status == 0) {
        check(L.sym, L.opt.symName);
        check(L.map, L.opt.mapFile.empty() ? "standard output" : L.opt.mapFile);
        check(L.out, L.outName);
    }
    if (!unwritten.empty())
        status = 1;
    if (status == 0 && !L.opt.tmf.empty()) {
        tmf_write(sysPath(L.opt.tmf).c_str());
        if (alert_has_errors())
            status = 1;
    }
    // Cleared before the files are committed or dropped, so that nothing writes to them through L
    // afterwards.
    L.sym = L.out = nullptr;
    L.map = nullptr;
    L.suppressed = true;
    if (status != 0) {
        osd_output_abandon_all();
    } else {
        // The object goes last, and each step needs the ones before it to have worked. If the map
        // cannot be put in place, neither the symbol file nor the object is.
        if (!osd_output_commit(&mapFile))
            unwritten = L.opt.mapFile;
        if (unwritten.empty() && !osd_output_commit(&symFile))
            unwritten = L.opt.symName;
        if (unwritten.empty() && !osd_output_commit(&outFile))
            alert(378, "output", L.outName.c_str());
    }
    fflush(stdout);
    if (!unwritten.empty())
        alert(413, unwritten.c_str()); // ends here again, with nothing left to do
}

int link_main(std::vector<std::string> args)
{
    finished = false;
    // With no arguments, or a single @file, the arguments are read by getargs. The file takes the
    // place of stdin first, so both cases use the same path.
    if (args.empty() || (args.size() == 1 && args[0].size() > 1 && args[0][0] == '@')) {
        if (!args.empty()) {
            const std::string file = args[0].substr(1);
            if (!freopen(sysPath(file).c_str(), "r", stdin))
                alert(141, "command", file.c_str());
        }
        char **v = getargs(0, "bindle");
        args.clear();
        // Starts at 1 to leave out the program name.
        for (int k = 1; v && v[k]; k++)
            args.push_back(v[k]);
    }
    // Debug options take effect before the rest of the command line is handled, wherever they
    // stand; longOption then passes over them.
    for (const std::string &a : args)
        if (strncasecmp(a.c_str(), "--qvdebug=", 10) == 0)
            db_parse_options(a.c_str() + 10);

    // Set before the options are read, so that --emax or -J can replace the limit of 30.
    set_maxerrors(30);
    L.opt.errorLimit = 30;
    set_alert_hook(locationHook);

    link_installHandlers();
    const size_t first = link_options(args);
    link_applyClassOptions();
    if (!L.opt.hasFixup)
        L.opt.fixup = FIXUP_ERROR;
    if ((L.opt.fixup & FIXUP_LSTWARN) && (L.opt.norlf || L.opt.R))
        alert(2092);
    if (L.opt.binary && (L.opt.R || L.opt.L))
        alert(616);
    if (first >= args.size())
        alert(397);
    // Has to wait for all the options, because the default name depends on whether -C asked for a
    // binary.
    if (!L.opt.hasOutput)
        L.opt.output = L.opt.binary ? "l.bin" : "l.obj";
    // The map, symbol, TMF and HTML files are outputs too: none may replace an input.
    std::vector<std::string> outputs = {L.opt.output};
    if (L.opt.map && !L.opt.mapFile.empty())
        outputs.push_back(L.opt.mapFile);
    if (L.opt.symFile)
        outputs.push_back(L.opt.symName);
    if (!L.opt.tmf.empty())
        outputs.push_back(L.opt.tmf);
    if (!L.opt.udf.empty())
        outputs.push_back(L.opt.udf);
    // The outputs are identified once, before any is opened, and each input is then compared with
    // all of them. Opening one first could already have emptied an input of the same name.
    std::vector<fileId_t> outputIds;
    for (const std::string &out : outputs)
        outputIds.push_back(fileId(out));
    for (size_t i = first; i < args.size(); i++) {
        if (args[i] == "-")
            continue;
        const fileId_t id = fileId(args[i]);
        for (size_t k = 0; k < outputs.size(); k++)
            if (sameFile(args[i], id, outputs[k], outputIds[k]))
                alert(398);
    }
    if (!L.opt.udf.empty() &&
        html_open(sysPath(L.opt.udf).c_str(), "Linker information for ", L.opt.udf.c_str(), "udf_styles.css"))
        html_startFrames(3);
    if (!L.opt.udf.empty()) {
        std::vector<char *> v;
        // These pointers lead into the strings of args, which must not change while v is in use.
        for (std::string &a : args)
            v.push_back(a.data());
        html_anchor("LINK");
        html_commandLine(v.data(), int(v.size()), "Linker");
    }
    // Read before the map is opened, because the map's feature lists use L.md.
    if (!L.opt.md.empty()) {
        md_metadata_t *m = md_new();
        FILE *f = osd_fopen_input(sysPath(L.opt.md).c_str(), "rb");
        if (!f)
            alert(141, "metadata", L.opt.md.c_str());
        if (!md_read(m, f)) {
            fclose(f);
            const std::string what = "metadata file (" + L.opt.md + "): " + md_getErrorString(md_getError(m));
            alert(414, what.c_str());
        }
        fclose(f);
        L.md = m; // for the map's feature lists
    }

    if (L.opt.map) {
        L.map = stdout;
        if (!L.opt.mapFile.empty() && !(L.map = osd_output_open(&mapFile, sysPath(L.opt.mapFile).c_str(), "w")))
            alert(378, "map", L.opt.mapFile.c_str());
        static char mbuf[65536];
        // Standard output keeps its own buffering; only a map file gets the large static buffer.
        if (L.map != stdout)
            setvbuf(L.map, mbuf, _IOFBF, sizeof mbuf);
        cmap_header(args);
    }
    openOutput();
    if (L.opt.symFile && !(L.sym = osd_output_open(&symFile, sysPath(L.opt.symName).c_str(), "w")))
        alert(378, "sym", L.opt.symName.c_str());
    static char sbuf[65536];
    if (L.sym)
        setvbuf(L.sym, sbuf, _IOFBF, sizeof sbuf);
    if (!L.opt.tmf.empty() && !tmf_load(nullptr)) {
        alert_text("E", "Unable to initialise TMF");
        // An empty name keeps link_finish from writing the TMF file after it could not be set up.
        L.opt.tmf.clear();
    }

    // The absolute psect is entered before any input is read, so it is there for the first module.
    link_enterAbsPsect();
    for (size_t i = first; i < args.size(); i++) {
        if (args[i] == "-")
            continue;
        link_input_t in;
        in.name = args[i];
        in.kind = kindOf(args[i]);
        L.inputs.push_back(std::move(in));
    }
    runPasses();
    if (!L.opt.udf.empty() && !html_close())
        alert(413, L.opt.udf.c_str());
    // The test is for equality, so it applies only when "lstwarn" was the only choice. With
    // overflows but no listing to carry them, message 2092 is given.
    if (L.opt.fixup == FIXUP_LSTWARN && L.overflows && !L.listTotal)
        alert(2092);
    // The errors are counted only after all passes and the HTML page are done, so any of them
    // makes link_finish drop the outputs.
    link_finish(alert_has_errors() ? 1 : 0);
    // Writing the outputs may have failed too.
    return alert_has_errors() ? 1 : 0;
}
