/*
 * Builds the file names of the compilation steps, keeps the list of temporary files, adds linker
 * options that yield to the user's, and prints the summaries and the module table. File names are
 * assembled in std::string values or heap strings and end up in the string cache, so callers hold
 * pointers they do not free. Three file-level variables carry state between calls: set the
 * intermediates flag and the summary printers before the calls that read them, and remove the
 * temporary files before util_reset forgets their names. Results also depend on the option globals
 * cf, co and ov.
 */
#include "util.h"

#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <map>

#include "alert.h"
#include "alloc.h"
#include "lists.h"
#include "options.h"
#include "osdep.h"
#include "state.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Entries are interned strings, so they stay valid after the caller's own buffer is gone.
std::vector<const char *> temp_files;
bool intermediates_follow_output;
// Static storage starts with null pointers, so no summary is printed until util_setSummaryPrinters
// has run.
util_summary_printers_t printers;

// The cached copy of a heap string, which is given up.
const char *interned(char *heap)
{
    // The cache may keep this very buffer or return another string; the buffer is freed only in
    // the second case. The caller must pass malloc memory and not touch it afterwards.
    const char *cached = strcache_adopt(heap);
    if (cached != heap)
        free(heap);
    return cached;
}

// name up to the last dot of its base name (the whole name without one),
// a dot and ext.
std::string with_ext(const char *name, const char *ext)
{
    // The subtraction below needs osd_basename to return a pointer into name itself. With ext
    // "p1", "dir.x/a.b.c" becomes "dir.x/a.b.p1" and "dir.x/file" becomes "dir.x/file.p1"; a null
    // ext leaves a trailing dot.
    const char *base = osd_basename(name);
    const char *dot = strrchr(base, '.');
    std::string s = dot ? std::string(name, dot - name) : std::string(name);
    return s + "." + (ext ? ext : "");
}

const char *normalized(const std::string &path)
{
    return interned(osd_normalize_path(path.c_str()));
}

const char *join(const std::string &dir, const std::string &name)
{
    if (dir.empty())
        return normalized(name);
    char *p = osd_path_join(dir.c_str(), name.c_str());
    std::string s = p;
    free(p);
    return normalized(s);
}

bool name_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '?' || c == '_';
}

// The names of an option: the first after its letter and, with all_names,
// every one after a ','. Each is (position, length).
std::vector<std::pair<size_t, size_t>> option_names(const std::string &opt, bool all_names)
{
    std::vector<std::pair<size_t, size_t>> names;
    size_t i = 2;
    // Records the run of name characters that starts at the given index and returns where it ends;
    // an empty run adds no entry.
    auto take = [&](size_t at) {
        size_t e = at;
        while (e < opt.size() && name_char(opt[e]))
            e++;
        if (e > at)
            names.push_back({at, e - at});
        return e;
    };
    i = take(i);
    if (!all_names)
        return names;
    // The minus one cancels the loop's own step, so scanning resumes right after the name and a
    // ',' directly behind it is still seen. "-ptext=800h,data=20h" yields (2, 4) and (12, 4).
    for (; i < opt.size(); i++)
        if (opt[i] == ',')
            i = take(i + 1) - 1;
    return names;
}

} // namespace

void util_setOutputNameForIntermediates(bool on)
{
    intermediates_follow_output = on;
}

const char *util_intermediateName(const char *src, const char *ext)
{
    // When all three conditions hold, src plays no part in the name.
    if (cf.f_compile && intermediates_follow_output && !co.outname.empty())
        return join(co.outdir, with_ext(co.outname.c_str(), ext));
    return join(co.intdir, with_ext(osd_basename(src), ext));
}

const char *util_makeTarget(const char *src, const char *ext)
{
    if (cf.f_compile && intermediates_follow_output && !co.outname.empty()) {
        const std::string name = with_ext(co.outname.c_str(), ext);
        std::string dir = co.outdirGiven;
        // Trailing slashes go, but a lone "/" is kept, since it is the root directory.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        if (dir.empty() || dir == ".")
            return strcache_dup(name.c_str());
        return strcache_path_join(dir.c_str(), name.c_str());
    }
    const char *full = util_intermediateName(src, ext);
    // With a null buffer getcwd allocates the result, which is freed below. On failure n is 0 and
    // the full path becomes the target.
    char *cwd = getcwd(nullptr, 0);
    const size_t n = cwd ? strlen(cwd) : 0;
    const char *target = full;
    // Asking for a '/' right after the prefix keeps "/work" from matching "/workshop/a.o", while
    // "/work/obj/a.o" gives "obj/a.o". The last test avoids an empty target.
    if (n && strncmp(full, cwd, n) == 0 && full[n] == '/' && full[n + 1])
        target = strcache_dup(full + n + 1);
    free(cwd);
    return target;
}

const char *util_outputName(const char *ext)
{
    return join(co.outdir, with_ext(osd_basename(co.outname.c_str()), ext));
}

const char *util_replaceExt(const char *name, const char *ext)
{
    // Only a dot of the base name starts an extension: "dir.x/file" has none.
    return strcache_dup(with_ext(name, ext).c_str());
}

const char *util_baseWithExt(const char *path, const char *ext)
{
    return strcache_dup(with_ext(osd_basename(path), ext).c_str());
}

const char *util_outputPath(const char *src, const char *ext, const char *dir1, const char *dir2)
{
    std::string name = ext ? with_ext(osd_basename(src), ext) : std::string(osd_basename(src));
    std::string path = name;
    // dir2 is prepended first and so ends up inside dir1: "out", "sub" and "a.o" give
    // "out/sub/a.o". A null or empty directory is skipped.
    if (dir2 && *dir2) {
        char *p = osd_path_join(dir2, path.c_str());
        path = p;
        free(p);
    }
    if (dir1 && *dir1) {
        char *p = osd_path_join(dir1, path.c_str());
        path = p;
        free(p);
    }
    return normalized(path);
}

bool util_isAsmName(const char *name)
{
    const char *dot = strrchr(osd_basename(name), '.');
    if (!dot)
        return false;
    // The comparison ignores case, so "boot.S" and "boot.s" both count.
    for (const char *e : {".as", ".asm", ".s", ".sx"})
        if (strcasecmp(dot, e) == 0)
            return true;
    return false;
}

// --- temporary files ---------------------------------------------------

void util_addTempFile(const char *path)
{
    if (path)
        temp_files.push_back(strcache_dup(path));
}

const char *util_newTempFile()
{
    char *p = osd_tempname();
    if (!p)
        alert_noloc(2082);
    const char *name = interned(p);
    util_addTempFile(name);
    return name;
}

const char *util_get_tempfile_ext(const char *ext)
{
    char *p = osd_tempfile(ext);
    if (!p)
        alert_noloc(2082);
    const char *name = interned(p);
    util_addTempFile(name);
    return name;
}

const char *util_commandFileName(const char *app)
{
    // The temporary name supplies the directory and the tail, and the program name goes in front:
    // app "/bin/ld" with "/tmp/x1.cmd" gives "/tmp/ld_x1.cmd".
    char *p = osd_tempfile("cmd");
    if (!p)
        alert_noloc(2082);
    char *dir = osd_dirname(p);
    char *prog = osd_basename_noext(app);
    char *file = alloc_printf("%s_%s", prog, osd_basename(p));
    char *full = osd_path_join(dir, file);
    free(dir);
    free(prog);
    free(file);
    free(p);
    const char *name = interned(full);
    util_addTempFile(name);
    return name;
}

void util_removeFile(const char *path)
{
    if (cf.f_nodel || !path)
        return;
    // A registered name may never have been written; the test avoids announcing a deletion that
    // does not happen.
    if (osd_exists(path)) {
        if (cf.f_verbose)
            printf("del %s\n", path);
        remove(path);
    }
}

void util_removeTempFiles()
{
    // The list is left as it is, so a second call goes through the same names and skips the files
    // already gone.
    for (const char *p : temp_files)
        util_removeFile(p);
}

const std::vector<const char *> &util_tempFiles()
{
    return temp_files;
}

// --- linker options ----------------------------------------------------

void util_addLinkerOption(arglist_t *list, const char *opt)
{
    const std::string o = opt;
    bool user_options = false;
    for (const std::string &u : co.linkerOptions)
        if (!u.empty() && u[0] == '-')
            user_options = true;
    // An option is weighed against the user's only if it contains '=' and the user gave at least
    // one option starting with '-'. Otherwise it is added unchanged.
    if (o.find('=') == std::string::npos || !user_options || o.size() < 2) {
        arglist_addFlagged(list, ARG_CONFIGURABLE, strcache_dup(opt));
        return;
    }
    const char letter = static_cast<char>(tolower(static_cast<unsigned char>(o[1])));
    // The driver's p option may carry several names separated by commas; for other letters just
    // the first name is compared.
    const bool psects = letter == 'p';
    for (auto [pos, len] : option_names(o, psects)) {
        for (const std::string &u : co.linkerOptions) {
            if (u.size() < 2 || u[0] != '-' || tolower(static_cast<unsigned char>(u[1])) != letter)
                continue;
            // The user's option is searched for all its names, whatever the letter. Lengths must
            // agree as well, so "text" does not match "text1".
            for (auto [upos, ulen] : option_names(u, true)) {
                if (ulen != len || strncasecmp(u.c_str() + upos, o.c_str() + pos, len) != 0)
                    continue;
                // Cut before the letter for the first name, before the ','
                // for a later one.
                std::string kept = pos == 2 ? o.substr(0, 1) : o.substr(0, pos - 1);
                // Against a user's "-Pdata=60h", the driver's "-ptext=800h,data=20h" matches at
                // position 12 and is cut to "-ptext=800h". A match on the first name leaves just
                // "-", and nothing is added.
                if (kept != "-")
                    arglist_addFlagged(list, ARG_CONFIGURABLE, strcache_dup(kept.c_str()));
                return;
            }
        }
    }
    arglist_addFlagged(list, ARG_CONFIGURABLE, strcache_dup(opt));
}

void util_addLinkerOptionCopy(arglist_t *list, const char *text)
{
    util_addLinkerOption(list, strcache_dup(text));
}

void util_addLinkerOptionf(arglist_t *list, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const char *text = strcache_vprintf(fmt, ap);
    va_end(ap);
    util_addLinkerOption(list, text);
}

void util_addClassOptions(const lists_space_t *space, arglist_t *list)
{
    for (const lists_class_t *c = space ? space->classes : nullptr; c; c = c->next) {
        const char *text = lists_classOptionText(c, "-A", c->name);
        if (text && *text)
            util_addLinkerOption(list, text);
    }
}

const char *util_findByPrefix(vec_t *vector, const char *prefix)
{
    // A null vector gives a null result, null elements are passed over, and an empty prefix
    // matches the first element that is not null.
    for (uint32_t i = 0; vector && i < vec_size(vector); i++) {
        const char *s = static_cast<const char *>(vec_elementAt(vector, i));
        if (s && strncmp(s, prefix, strlen(prefix)) == 0)
            return s;
    }
    return nullptr;
}

// --- summaries ---------------------------------------------------------

void util_setSummaryPrinters(const util_summary_printers_t &p)
{
    printers = p;
}

extern unsigned main_failedPasses();

void util_printSummaries(const lists_space_t *spaces, uint32_t fileflags)
{
    const uint32_t s = cf.f_summary;
    // A failed pass suppresses the class and memory summaries and the summary files; the psect
    // map, the hex usage and the digests still reach standard output.
    const bool ok = main_failedPasses() == 0;
    if ((s & SUM_PSECT) && printers.psectMap)
        printers.psectMap(stdout, spaces);
    if (ok && (s & SUM_CLASS) && printers.classUsage)
        printers.classUsage(stdout, spaces);
    if (ok && (s & SUM_MEM) && printers.memorySummary)
        printers.memorySummary(stdout, spaces);
    if ((s & SUM_HEX) && printers.hexUsage) {
        if (FILE *hxl = fopen(util_outputName("hxl"), "r")) {
            printers.hexUsage(stdout, hxl);
            fclose(hxl);
        }
    }
    const char *hex = util_outputName("hex");
    // The digests of the HEX file, on standard output and in files.
    auto digest = [&](FILE *out, bool sha1, const char *prefix) {
        // The HEX file is opened afresh for each digest, so each one reads from the start. A
        // missing file or a null printer gives no output.
        FILE *h = printers.digest ? fopen(hex, "rb") : nullptr;
        if (!h)
            return;
        printers.digest(out, h, prefix, sha1);
        fclose(h);
    };
    if (s & SUM_SHA1)
        digest(stdout, true, "HEX SHA1: ");
    if (s & SUM_SHA256)
        digest(stdout, false, "HEX SHA256: ");
    fflush(stdout);

    if (!(fileflags & (SUM_FILE | SUM_XML | SUM_XMLFULL)) || !ok)
        return;
    auto write_file = [&](uint32_t bit, const char *ext, unsigned msg, auto &&writer) {
        if (!(s & bit))
            return;
        const char *name = util_outputName(ext);
        // The file is created before its writer runs, so a null printer still leaves an empty
        // file. A failed open is reported, and the remaining summaries go on.
        FILE *f = fopen(name, "w+");
        if (!f) {
            alert_noloc(msg, name);
            return;
        }
        writer(f);
        fclose(f);
    };
    if (fileflags & SUM_FILE) {
        write_file(SUM_PSECT, "pum", 891, [&](FILE *f) {
            if (printers.psectMap)
                printers.psectMap(f, spaces);
        });
        write_file(SUM_CLASS, "mcu", 891, [&](FILE *f) {
            if (printers.classUsage)
                printers.classUsage(f, spaces);
        });
        write_file(SUM_MEM, "mum", 892, [&](FILE *f) {
            if (printers.memorySummary)
                printers.memorySummary(f, spaces);
        });
    }
    if ((fileflags & (SUM_XML | SUM_XMLFULL)) && printers.xmlSummary)
        printers.xmlSummary(spaces, (fileflags & SUM_XMLFULL) != 0);
    if (fileflags & SUM_FILE) {
        // Tested before write_file so that no "hum" file is created when there is no hxl file to
        // read.
        if ((s & SUM_HEX) && osd_exists(util_outputName("hxl")))
            write_file(SUM_HEX, "hum", 893, [&](FILE *f) {
                if (FILE *hxl = fopen(util_outputName("hxl"), "r")) {
                    if (printers.hexUsage)
                        printers.hexUsage(f, hxl);
                    fclose(hxl);
                }
            });
        if (osd_exists(hex)) {
            // 140 names its kind of file first.
            auto digestFile = [&](uint32_t bit, const char *ext) {
                if (!(s & bit))
                    return;
                const char *name = util_outputName(ext);
                FILE *f = fopen(name, "w+");
                if (!f) {
                    alert_noloc(140, ext, name);
                    return;
                }
                digest(f, bit == SUM_SHA1, "");
                fclose(f);
            };
            digestFile(SUM_SHA1, "sha1");
            digestFile(SUM_SHA256, "sha256");
        }
    }
}

// --- MODULE INFORMATION ------------------------------------------------

void util_moduleInformation(FILE *map, const char *funcdat, const std::vector<util_function_t> &functions)
{
    // This function takes over map: each way out closes it, and the caller must not use it again.
    // A missing data file ends the work quietly, while one that exists but cannot be opened is
    // reported.
    if (!funcdat || !osd_exists(funcdat)) {
        if (map)
            fclose(map);
        return;
    }
    std::ifstream in(funcdat);
    if (!in) {
        printf("can't open function data file (%s)\n", funcdat);
        if (map)
            fclose(map);
        return;
    }
    // Modules in the order their first function names them.
    std::vector<std::string> modules;
    std::map<std::string, std::string> source_of;
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.find("*** function") != std::string::npos) {
            // The function name runs from the first underscore to the next blank, so "*** function
            // _main ***" gives "_main".
            size_t u = line.find('_');
            if (u == std::string::npos) {
                // Without this, a following "in file" line would be credited to the previous
                // function.
                current.clear();
                continue;
            }
            size_t e = line.find_first_of(" \t\r", u);
            current = line.substr(u, e == std::string::npos ? std::string::npos : e - u);
        } else if (line.find("in file") != std::string::npos && !current.empty()) {
            // The source is the text between the first and the last quote; with a single quote b
            // equals a and the line is skipped.
            size_t a = line.find('"'), b = line.rfind('"');
            if (a == std::string::npos || b <= a)
                continue;
            std::string src = line.substr(a + 1, b - a - 1);
            bool known = false;
            for (const std::string &m : modules)
                known = known || m == src;
            if (!known)
                modules.push_back(src);
            // A function that appears twice keeps its last source.
            source_of[current] = src;
        }
    }
    if (map && !functions.empty()) {
        fprintf(map, "\n\nMODULE INFORMATION\n\nModule\t\tFunction\t\tClass\t\tLink\tLoad\tSize\n");
        bool shared = false;
        // Functions the data file does not mention are gathered under "shared", which is added, as
        // the last module, only when there is such a function.
        for (const util_function_t &f : functions)
            shared = shared || !source_of.count(f.name);
        if (shared)
            modules.push_back("shared");
        for (const std::string &m : modules) {
            fprintf(map, "%s\n", m.c_str());
            unsigned long total = 0;
            for (const util_function_t &f : functions) {
                auto it = source_of.find(f.name);
                // The conditional produces a temporary string, which the const reference keeps
                // alive to the end of the loop body.
                const std::string &src = it == source_of.end() ? std::string("shared") : it->second;
                if (src != m)
                    continue;
                // Addresses get at least four hex digits, 0x1A printing as 001A. The class is cut
                // at 15 characters; the function name is only padded.
                fprintf(map, "\t\t%-15s\t\t%-15.15s\t%4.4lX\t%4.4lX\t%lu\n", f.name.c_str(), f.cls.c_str(),
                        static_cast<unsigned long>(f.link), static_cast<unsigned long>(f.load),
                        static_cast<unsigned long>(f.size));
                total += f.size;
            }
            fprintf(map, "\n%s estimated size: %lu\n\n", m.c_str(), total);
        }
    }
    if (map)
        fclose(map);
}

void util_reset()
{
    // Forgets the names without deleting the files, so util_removeTempFiles has to come first.
    temp_files.clear();
    intermediates_follow_output = false;
    printers = {};
}

std::string util_checksumArgument()
{
    const options_checksum_t &ck = ov.ck;
    if (ck.text.empty())
        return {};
    char buf[256];
    const auto u = [](uint32_t v) { return static_cast<unsigned long>(v); };
    // The formats differ only in the code part after the width. Addresses, offset and polynomial
    // are hexadecimal, the other numbers decimal. Start 0, end 0xFFFD, destination 0xFFFE, width
    // 2, algorithm 2, polynomial 0x1021 and zeros elsewhere give
    // "+-ck=0-FFFD@FFFE+0w2g2p1021r0s0.0".
    if (ck.codeGiven)
        snprintf(buf, sizeof buf, "%s-ck=%lX-%lX@%lX+%lXw%it%s.%ug%ip%lXr%us%u.%u", "+", u(ck.start), u(ck.end),
                 u(ck.destination), u(ck.offset), ck.width, ck.code.c_str(), ck.codeRepeat, ck.algorithm,
                 u(ck.polynomial), ck.revword, ck.skip, ck.skipRepeat);
    else
        snprintf(buf, sizeof buf, "%s-ck=%lX-%lX@%lX+%lXw%ig%ip%lXr%us%u.%u", "+", u(ck.start), u(ck.end),
                 u(ck.destination), u(ck.offset), ck.width, ck.algorithm, u(ck.polynomial), ck.revword, ck.skip,
                 ck.skipRepeat);
    std::string out = buf;
    // The final XOR value is passed on just for algorithms 5 and -5, and a zero value is left out.
    if (ck.xorValue && (ck.algorithm == 5 || ck.algorithm == -5)) {
        snprintf(buf, sizeof buf, "o%lX", u(ck.xorValue));
        out += buf;
    }
    return out;
}

std::string util_fillArgument(const lists_space_t *program)
{
    std::string text = ov.fill;
    if (text.empty() || strcasecmp(text.c_str(), "off") == 0)
        return {};
    bool ranges = false;
    uint32_t top = 0;
    // Finds the highest end address over the ranges of all classes; a null program leaves ranges
    // false.
    for (const lists_class_t *c = program ? program->classes : nullptr; c; c = c->next)
        for (const lists_range_t *r = c->ranges; r; r = r->next) {
            ranges = true;
            top = std::max(top, r->hi);
        }
    const size_t at = text.find('@');
    const size_t unused = text.find("@unused");
    // Without an address, or with "@unused", the fill covers 0 to the highest class address:
    // "0xFF" with a top of 0x1FFFF becomes "-fill=0xFF@0x0:0x1FFFF". Erasing from "@unused" also
    // drops whatever follows it.
    if (ranges && (unused != std::string::npos || at == std::string::npos)) {
        if (unused != std::string::npos)
            text.erase(unused);
        char buf[64];
        snprintf(buf, sizeof buf, "@0x%lX:0x%lX", 0ul, static_cast<unsigned long>(top));
        return "-fill=" + text + buf;
    }
    if (at != std::string::npos)
        return "-fill=" + text;
    alert_noloc(941, "--FILL", "--FILL", "=[wN:]fill_expr[@adress[:end_address]]");
    return {};
}
