/*
 * Takes a run from the command line to its output files. Options and environment are settled into
 * cf, co and ov, the inputs are sorted into lists by kind, and main_run then compiles, generates
 * code, links and writes the output formats and libraries. The lists in co carry results from pass
 * to pass: a source adds the name of its p1 file or object, which a later pass picks up. main_st
 * keeps the run's own state, such as failed passes, metadata and stage times. File names depend on
 * settled options, so inputs are sorted only after those.
 */
#include "main.h"
#include "main_internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "app.h"
#include "arglist.h"
#include "chipinfo.h"
#include "cmdline.h"
#include "compiler_info.h"
#include "config.h"
#include "driver.h"
#include "obj.h"
#include "fileid.h"
#include "interrupts.h"
#include "lists.h"
#include "lkrfile.h"
#include "mapinfo.h"
#include "memxml.h"
#include "metadata.h"
#include "options.h"
#include "qgopt.h"
#include "osdep.h"
#include "qvdebug.h"
#include "registry.h"
#include "state.h"
#include "shalloc.h"
#include "stack_guidance.h"
#include "sym_table.h"
#include "tmf.h"
#include "stringcache.h"
#include "util.h"
#include "zep18_memory.h"
#include "vector.h"

cf_t cf;
co_t co;


main_state_t main_st;

// Wall-clock time: a change of the system clock during a run shows up in the stage times.
double main_nowMs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

// Looks at the base name only, so a dot in a directory does not count, and ignores case:
// dir.x/A.HEX has the extension hex, dir.hex/a has none.
bool main_hasExt(const std::string &path, const char *ext)
{
    const char *dot = strrchr(osd_basename(path.c_str()), '.');
    return dot && strcasecmp(dot + 1, ext) == 0;
}

// This and the next two follow cf.f_legacy, which main_run may still clear after the options are
// read; names made before that would carry the wrong extension.
const char *main_extObj()
{
    return cf.f_legacy ? "obj" : "o";
}
const char *main_extAs()
{
    return cf.f_legacy ? "as" : "s";
}
const char *main_extPre()
{
    return cf.f_legacy ? "pre" : "i";
}

bool main_stopped()
{
    return main_st.failed != 0 || alert_has_errors();
}

namespace {

void print_times()
{
    // Closes the stage that is still running, whose time would otherwise be missing from its row.
    main_stage(nullptr);
    size_t width = strlen("TOTAL");
    for (auto &s : main_st.stages)
        width = std::max(width, s.first.size());
    printf("Compilation stage times:\n");
    for (auto &s : main_st.stages)
        printf("%-*s%9.2f\n", static_cast<int>(width), s.first.c_str(), s.second / 1000.0);
    // Measured from the start of the run, so it also holds the time spent outside any stage and
    // can exceed the sum of the rows.
    printf("%-*s%9.2f secs\n", static_cast<int>(width), "TOTAL", (main_nowMs() - main_st.start_ms) / 1000.0);
    fflush(stdout);
}

} // namespace

[[noreturn]] void main_finish()
{
    if (cf.f_time)
        print_times();
    // The exit status is 1 for a failed pass or a reported error. cleanup must not return here, as
    // the function is declared noreturn.
    cleanup(main_st.failed ? 1 : (alert_has_errors() ? 1 : 0));
}

namespace {

// A checksum covers program memory of the device and goes into it: a range
// past it would have the hex step fill and sum addresses nothing holds.
void check_checksum_range()
{
    const options_checksum_t &ck = ov.ck;
    if (ck.text.empty() || !co.device)
        return;
    // A device without a code space has no ranges, which leaves any false and gets the message
    // below.
    const lists_space_t *code = zep18_space("code");
    uint32_t top = 0;
    bool any = false;
    for (const lists_class_t *c = code ? code->classes : nullptr; c; c = c->next)
        for (const lists_range_t *r = c->ranges; r; r = r->next) {
            // Kept apart from top, since a range that ends at address 0 would look like no range
            // at all.
            any = true;
            top = std::max(top, r->hi);
        }
    // Addresses are inclusive: with top at 0x7FFF a range up to 0x7FFD with its sum at 0x7FFE
    // passes, while an end of 0x8000 is reported.
    if (!any || ck.start > ck.end || ck.end > top || ck.destination > top)
        alert_noloc(2402, static_cast<unsigned long>(ck.start), static_cast<unsigned long>(ck.end),
                    static_cast<unsigned long>(ck.destination), static_cast<unsigned long>(top));
}

void on_signal(int sig)
{
    // Messages to a closed pipe are lost, not a second signal in the
    // clean-up.
    if (sig == SIGPIPE)
        signal(SIGPIPE, SIG_IGN);
    // The pass that runs must not outlive the temporaries it works on.
    osd_end_children();
    // The statuses are the usual numbers of the three signals: 2 for SIGINT, 13 for SIGPIPE and 15
    // for SIGTERM.
    cleanup(sig == SIGINT ? 2 : sig == SIGPIPE ? 13 : 15);
}



} // namespace


// --- state ---------------------------------------------------------------

void main_setIncludeSlots()
{
    const bool c99 = cf.f_std == 2;
    const char *form = c99 ? "-isystem" : "-I";
    // The c90 library bit is an option of the c99 mode alone; in the other modes it is dropped
    // here, after main_run has already used it to choose the library.
    if (!c99)
        cf.f_runtime &= ~RT_C90LIB;
    const char *inc = reg_instdir(REG_INCLUDE);
    if ((cf.f_runtime & RT_CINC) && reg_instdir(REG_CLIB_INCLUDE))
        co.includeSlots[2] = std::string(form) + reg_instdir(REG_CLIB_INCLUDE);
    if (inc) {
        // The slots are searched in index order once main_run copies them to co.ppArgs: the pack's
        // in 0 and 1, the C library's in 2, the installation's in 3 and 4. They can therefore be
        // filled in any order.
        co.includeSlots[4] = std::string(form) + inc;
        co.includeSlots[3] = std::string(form) + inc + "/proc";
    }
    // A device family pack's headers come first; its include directory
    // serves every later reader (the start-up code's register equates too).
    if (!ov.dfp.empty()) {
        const std::string zep = ov.dfp + "/zep";
        // From here on REG_INCLUDE names the pack, so the installation's own slots have to be
        // filled before this.
        const char *pack = reg_set_path(REG_INCLUDE, zep.c_str()) ? reg_instdir(REG_INCLUDE) : nullptr;
        if (!pack || !osd_isdir(pack))
            alert_noloc(1180, pack ? pack : zep.c_str());
        co.includeSlots[1] = std::string(form) + pack;
        co.includeSlots[0] = std::string(form) + pack + "/proc";
    }
    // Where the library headers are the general ones, the directory is passed once; main_run skips
    // empty slots.
    if (co.includeSlots[4] == co.includeSlots[2])
        co.includeSlots[2].clear();
}

void state_reset()
{
    // co holds the device and the script models, so they are freed before it is overwritten. On
    // the first call there is nothing to free.
    if (co.device)
        chipinfo_free(co.device);
    for (lkr_script_t *m : co.lkrModels)
        lkr_free(m);
    cf = cf_t{};
    co = co_t{};
    // The only settings that do not start as the structures define them: the older file
    // extensions, language mode 1 and names of 255 characters.
    cf.f_legacy = true;
    cf.f_std = 1;
    cf.f_idlen = 255;
}

unsigned main_failedPasses()
{
    return main_st.failed;
}

// One call makes main_stopped true for the rest of the run and the exit status 1.
void main_passFailed()
{
    main_st.failed++;
}

void main_restoreStartStreams()
{
    // Undoes the joining of the two streams that main_run does at its start. A negative number
    // means the stream could not be saved, and it is left as it is.
    if (main_st.saved_out >= 0)
        dup2(main_st.saved_out, 1);
    if (main_st.saved_err >= 0)
        dup2(main_st.saved_err, 2);
}

// False only at the end of the file with nothing read. An empty line is still a line, and so is a
// last one without a newline: "a\n\nb" gives "a", "" and "b", then false.
bool main_readLine(FILE *f, std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = getc(f)) != EOF) {
        any = true;
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    return any;
}

void main_init()
{
    mapinfo_install();
    // A background job started with the interrupt signal ignored keeps it
    // ignored, but still ends cleanly on SIGTERM.
    struct sigaction old;
    // A null new action only asks for the present one, which decides below whether the handler is
    // installed.
    sigaction(SIGINT, nullptr, &old);
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    // one ending signal at a time: the clean-up runs once
    sigemptyset(&sa.sa_mask);
    // The three signals block each other while the handler runs, so a second one cannot enter the
    // clean-up half way through.
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGPIPE);
    if (old.sa_handler != SIG_IGN)
        sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // a closed pipe on standard output ends the run as cleanly
    sigaction(SIGPIPE, nullptr, &old);
    if (old.sa_handler != SIG_IGN)
        sigaction(SIGPIPE, &sa, nullptr);
    if (!reg_instdir(REG_BASE))
        alert_noloc(1228);
    if (cf.f_std == 1)
        cf.f_runtime &= ~RT_C90LIB;
    main_st.md = md_new();
    // Names for the files through which the passes exchange data. main_run puts a file named by
    // the user in place of the metadata one.
    main_st.mdfile = util_get_tempfile_ext("dat");
    main_st.funcdat = util_get_tempfile_ext("fdt");
}

namespace {

// The script through the preprocessor, then into its model.
void read_linker_script(const std::string &script)
{
    // Recorded before the passes run, so a script that fails still counts as the one script and a
    // second is refused.
    co.scripts.push_back(script);
    const char *pre = strcache_path_join(co.intdir.empty() ? "." : co.intdir.c_str(),
                                         strcache_printf("%s.%s", osd_basename(script.c_str()), main_extPre()));
    arglist_t *l = arglist_new(APP_MACRION);
    arglist_add(l, "-N255");
    arglist_add(l, "--cmode=lmlink");
    for (const std::string &m : ov.lkrmacs)
        arglist_add(l, m.c_str());
    arglist_add(l, script.c_str());
    arglist_addRef(l, pre);
    util_addTempFile(pre);
    // The model is read only when the preprocessor succeeded; both failures end in the same null
    // and the same message.
    lkr_script_t *model = app_spawn(l) ? lkr_read(pre) : nullptr;
    if (!model) {
        alert_text("E", "unable to preprocess linker script (%s)", script.c_str());
        return;
    }
    // co keeps the model from here on, and state_reset frees it.
    co.lkrModels.push_back(model);
}

} // namespace

void main_settleOptions()
{
    // Floating-point sizes.
    if (cf.f_std == 2 && !(cf.f_runtime & RT_C90LIB) && (cf.f_float == 1 || cf.f_double == 1))
        alert_noloc(2047);
    // The value 0x400 makes float take the size of double. This comes before the next check, which
    // then finds the two equal.
    if (cf.f_float == 0x400)
        cf.f_float = cf.f_double;
    // A double of size 1 beside a float of size 2 is raised to 2, with a message, so float is not
    // the larger of the two.
    if (cf.f_float == 2 && cf.f_double == 1) {
        alert_noloc(1371, 32);
        cf.f_double = 2;
    }
    if (cf.f_ccmode == CC_SCD) {
        if (cf.f_float == 1)
            alert_noloc(2034);
        if (cf.f_double == 1)
            alert_noloc(2034);
    }
    if (cf.f_ccmode == CC_K18 || cf.f_ccmode == CC_K18E) {
        alert_noloc(1374, "K18 compatibility mode", "reverted to QV8 C");
        cf.f_ccmode = CC_OVC;
    }

    // The optimisation value.
    uint32_t &o = cf.f_opt;
    // Speed and space exclude each other. Space wins when all bits are set, speed in any other
    // case.
    if ((o & OPT_SPEED) && (o & OPT_SPACE))
        o &= o == 0xFFFFFFFFu ? ~OPT_SPEED : ~OPT_SPACE;
    if (o == OPT_ASM)
        o = OPT_LEVEL1 | OPT_ASM;
    // Without a level, level 1 is used and marked as defaulted. The mark decides on the
    // assembler's optimiser next: a value of 0 ends without OPT_ASM, while a chosen level 2 ends
    // with it.
    if (!(o & (OPT_LEVEL1 | OPT_LEVEL2 | OPT_HIGH)))
        o |= OPT_LEVEL1 | OPT_LEVEL_DEFAULTED;
    if (o & OPT_LEVEL_DEFAULTED)
        o &= ~OPT_ASM;
    else
        o |= OPT_ASM;
    if (o & OPT_STABLE) {
        o &= ~OPT_STABLE;
        alert_noloc(1511);
    }

    // The target's hooks read the option values: they see the settled ones.
    ov.flt = cf.f_float;
    ov.dbl = cf.f_double;
    ov.ccmode = cf.f_ccmode;
    ov.opt = cf.f_opt;
}

void main_addPendingFile(const char *name)
{
    // Names are only collected while options are read. Sorting them needs the output directory,
    // the extensions and other options that may follow on the command line.
    co.pending.push_back(strcache_dup(name));
}

void main_classifyInput(const char *path)
{
    // Counts files of unknown kind too. main_run uses the number to notice a run without inputs
    // and to recognise a single-source build.
    main_st.inputs++;
    const fileid_t mask = fileid(path);
    const std::string p = path;
    // A missing source is not reported at this point; other missing files are.
    if ((mask & FID_MISSING) && !(mask & FID_SOURCE))
        alert_noloc(141, "intput", path);
    if (fileid_is_asm_fid(mask)) {
        co.asmsrc.push_back(p);
        // The object takes its place in the list before it exists, so the objects keep the order
        // in which the inputs were given.
        co.objects.push_back(util_intermediateName(path, main_extObj()));
    } else if (fileid_is_c_fid(mask) || (mask & FID_PREPROCESS) || main_hasExt(p, "usb")) {
        co.csrc.push_back(p);
        // Each C source has its p1 name in this list next to p1 files given directly; the code
        // generator works from the list without telling them apart.
        co.p1files.push_back(util_intermediateName(path, "p1"));
    } else if (mask & FID_P1) {
        co.p1files.push_back(p);
    } else if (mask & FID_LIBRARY) {
        const int kind = fileid_is_library(path);
        // In the K18 modes a library of objects stands for p1 modules.
        const bool k18 = ov.ccmode == CC_K18 || ov.ccmode == CC_K18E;
        // A library with both kinds of module goes into both lists: its p1 modules to code
        // generation, its objects to the link.
        if (kind == FILEID_LIB_P1 || kind == FILEID_LIB_BOTH || (k18 && kind == FILEID_LIB_OBJ))
            co.p1libs.push_back(p);
        else if (kind == FILEID_LIB_OBJ)
            co.objects.push_back(p);
        if (kind == FILEID_LIB_BOTH)
            co.objects.push_back(p);
        if (kind == FILEID_LIB_NONE)
            alert_noloc(894, path);
    } else if (mask & FID_OBJECT) {
        co.objects.push_back(p);
    } else if (main_hasExt(p, "hex")) {
        co.hexinputs.push_back(p);
    } else if (main_hasExt(p, "xml")) {
        ov.summarydir = strcache_adopt(osd_normalize_path(path));
    } else if (main_hasExt(p, "lkr")) {
        if (co.scripts.empty())
            read_linker_script(p);
        else
            alert_text("E", "only one linker script may be used, ignoring extra script (%s)", path);
    } else {
        alert_noloc(894, path);
    }
}

void main_setOutputDir(const char *dir)
{
    if (!osd_isdir(dir))
        alert_noloc(1180, dir);
    // Two given directories are compared as full normalised paths, while outdirGiven keeps the
    // user's own spelling.
    char *full = osd_fullpath(dir);
    char *n = osd_normalize_path(full);
    free(full);
    const std::string norm = n;
    free(n);
    if (main_st.outdir_set && co.outdir != norm)
        alert_noloc(1255);
    co.outdir = norm;
    co.outdirGiven = dir;
    // Also set by main_run's own fallback to the current directory, which applies only when no
    // directory was given.
    main_st.outdir_set = true;
}

void main_setOutputName(const char *path)
{
    const char *base = osd_basename(path);
    // osd_basename points into path, so a different address means there is a directory part:
    // out/app.x sets the directory out/ and leaves app.x as the name.
    if (base != path) {
        std::string dir(path, base - path);
        main_setOutputDir(dir.c_str());
    }
    std::string name = base;
    // The extension is replaced: app.x becomes app.hex, or an object name when only compiling. A
    // name that ends in a dot is kept unchanged, which lets the user ask for no extension.
    if (name.empty() || name.back() != '.') {
        const char *ext = cf.f_compile ? main_extObj() : "hex";
        size_t dot = name.rfind('.');
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + "." + ext;
    }
    co.outname = name;
}

md_metadata_t *main_metadata()
{
    // Created on demand, because callers may need the metadata before main_init has run.
    if (!main_st.md)
        main_st.md = md_new();
    return main_st.md;
}

const char *main_metadataFile()
{
    return main_st.mdfile;
}

void main_readMetadata()
{
    FILE *f = fopen(main_st.mdfile, "rb");
    if (!f)
        alert_noloc(141, "metadata", main_st.mdfile);
    // The old data is replaced, not merged: whatever was set but not written to the file is lost,
    // and pointers from earlier main_metadata calls become invalid.
    md_free(main_st.md);
    main_st.md = md_new();
    if (!md_read(main_st.md, f))
        alert_noloc(414, strcache_printf("metadata file (%s): %s", main_st.mdfile, strerror(errno)));
    fclose(f);
}

void main_writeMetadata()
{
    FILE *f = fopen(main_st.mdfile, "wb");
    if (!f)
        alert_noloc(141, "metadata", main_st.mdfile);
    if (!md_write(main_st.md, f))
        alert_noloc(413, strcache_printf("metadata file (%s): %s", main_st.mdfile, strerror(errno)));
    fclose(f);
}

void main_stage(const char *name)
{
    const double t = main_nowMs();
    // Naming the stage that already runs changes nothing; its clock simply goes on.
    if (main_st.current_stage >= 0 && name && main_st.stages[main_st.current_stage].first == name)
        return;
    if (main_st.current_stage >= 0)
        main_st.stages[main_st.current_stage].second += t - main_st.stage_since;
    main_st.stage_since = t;
    main_st.current_stage = -1;
    if (!name)
        return;
    // A stage entered again adds to its first row. With A at 0 ms, B at 100, A at 150 and the end
    // at 250, the result is A 200 and B 50, listed in order of first use.
    for (size_t i = 0; i < main_st.stages.size(); i++)
        if (main_st.stages[i].first == name)
            main_st.current_stage = static_cast<int>(i);
    if (main_st.current_stage < 0) {
        main_st.stages.push_back({name, 0.0});
        main_st.current_stage = static_cast<int>(main_st.stages.size() - 1);
    }
}

const std::vector<std::pair<std::string, double>> &main_stages()
{
    return main_st.stages;
}

void main_banner(const char *suffix, const char *extra)
{
    (void)suffix;
    // Set in quiet runs as well, so main_bannerOnce does not come back to a banner that was
    // suppressed.
    main_st.banner_printed = true;
    fflush(stderr);
    if (!cf.f_quiet) {
        if (!main_st.parts_looked) {
            // Marks the attempt, not its success, so a missing file is not looked for again. The
            // version is the text up to the first control character, such as the newline.
            main_st.parts_looked = true;
            const char *dat = reg_instdir(REG_DAT);
            if (FILE *f = dat ? fopen(strcache_path_join(dat, "parts.version"), "r") : nullptr) {
                int c;
                while ((c = getc(f)) != EOF && !iscntrl(c))
                    main_st.parts_version += static_cast<char>(c);
                main_st.have_parts = true;
                fclose(f);
            }
        }
        printf("Veltrona Lumora QV8 C Compiler%s%s V%s%s\n", "", "", version_string(), "");
        printf("Build date: Jul 25 2024\n");
        if (main_st.have_parts)
            printf("Part Support Version: %s\n", main_st.parts_version.c_str());
        if (extra)
            printf("%s", extra);
        fflush(stdout);
    }
}

void main_bannerOnce(const char *suffix, const char *extra)
{
    if (!main_st.banner_printed)
        main_banner(suffix, extra);
}

namespace {

// The line with its parameter list replaced by "();".
std::string without_parameters(const std::string &line)
{
    size_t semi = line.rfind(';');
    if (semi == std::string::npos || semi == 0)
        return line;
    int depth = 0;
    // Walks back from the last semicolon and cuts at the bracket that brings the depth to 0, so
    // nested brackets stay inside the list: "int f(int (*g)(void));" becomes "int f();". A line
    // without a semicolon or a balanced pair is returned as it is.
    for (size_t i = semi; i-- > 0;) {
        if (line[i] == ')')
            depth++;
        else if (line[i] == '(' && --depth == 0)
            return line.substr(0, i) + "();";
    }
    return line;
}

} // namespace

void main_formatPrototypes(const char *path, const char *module)
{
    FILE *f = fopen(path, "r");
    if (!f) {
        perror(path);
        return;
    }
    // The file is rewritten in place, so its lines must all be in memory before it is opened for
    // writing, which empties it.
    std::vector<std::string> lines;
    for (std::string line; main_readLine(f, line);)
        lines.push_back(line);
    fclose(f);
    std::sort(lines.begin(), lines.end(),
              [](const std::string &a, const std::string &b) { return strcmp(a.c_str(), b.c_str()) < 0; });
    f = fopen(path, "w");
    if (!f) {
        perror(path);
        return;
    }
    // Relies on the byte-order sort: lines from the first one that starts with s form the static
    // block, those before it, such as extern ones, the first block.
    size_t split = 0;
    while (split < lines.size() && (lines[split].empty() || lines[split][0] != 's'))
        split++;
    // Writes its lines twice, in full for compilers with prototypes and with empty parameter lists
    // for the others.
    auto block = [&](size_t from, size_t to) {
        fprintf(f, "#if        PROTOTYPES\n");
        for (size_t i = from; i < to; i++)
            fprintf(f, "%s\n", lines[i].c_str());
        fprintf(f, "#else /* PROTOTYPES */\n");
        for (size_t i = from; i < to; i++)
            fprintf(f, "%s\n", without_parameters(lines[i]).c_str());
        fprintf(f, "#endif /* PROTOTYPES */\n\n");
    };
    fprintf(f, "/* Prototypes from %s.c */\n\n", module);
    fprintf(f, "/* extern functions - include these in a header file */\n\n");
    block(0, split);
    // The extern block is written even when it has no lines, the static one only when there are
    // some.
    if (split < lines.size()) {
        fprintf(f, "/* static functions - include these in %s.c only */\n\n", module);
        block(split, lines.size());
    }
    // Buffered text may reach the disk only here, so a full disk can first show as a failed close.
    if (fclose(f) != 0)
        perror(path);
}

void main_registerBuiltins()
{
    for (const char *b : {"_nop", "_delay", "_delaywdt", "_delay3", "__va_start", "__va_arg", "__builtin_enum_label",
                          "__builtin_ittype", "__builtin_unique_id", "__builtin_memcpy",
                          "__builtin_software_breakpoint"})
        cinfo_addBuiltin(b);
}

void main_registerMacros()
{
    for (const char *m : {"_NOVIS_CODE_", "__QV", "__QV8", "__QV__", "__QV8__", "OR_VANE_C", "_HAS_INT24"})
        cinfo_addMacro(m, nullptr);
}

void main_addTableMacros(const main_macro_t *table, uint32_t bits, vec_t *vector)
{
    // The table ends at the entry whose mask is 0, and a null table adds nothing. One common bit
    // is enough for a macro to be added.
    for (; table && table->mask; table++)
        if (table->mask & bits)
            vec_add(vector, const_cast<char *>(strcache_printf("-D%s", table->macro)));
}

uint64_t main_attributeMacros(bool scanf, vec_t *vector)
{
    md_metadata_t *m = main_metadata();
    vec_t *found = scanf ? md_getScanfAttributeNames(m) : md_getPrintfAttributeNames(m);
    // In name order, not the table's.
    std::vector<std::string> names;
    // The names are copied out before the vector is freed. Sorting the copies gives the same
    // command line for the same attributes.
    for (uint32_t i = 0; i < vec_size(found); i++)
        names.push_back(static_cast<const char *>(vec_elementAt(found, i)));
    vec_free(found);
    std::sort(names.begin(), names.end());
    uint64_t bits = 0;
    for (const std::string &n : names) {
        const char *name = n.c_str();
        // A single leading underscore is dropped and the rest put in capitals, so an attribute
        // _abc gives -DABC.
        std::string macro = name[0] == '_' ? name + 1 : name;
        for (char &c : macro)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        vec_add(vector, const_cast<char *>(strcache_printf("-D%s", macro.c_str())));
        // The attribute values are gathered into one mask for the caller, alongside the macros in
        // the vector.
        bits |= scanf ? md_getScanfAttribute(m, name) : md_getPrintfAttribute(m, name);
    }
    return bits;
}

namespace {

// A library name in the lib directory as the target names it; an absolute
// path is the user's own file and keeps its name.
const char *library_base(const char *name, std::string (*mapped)(const char *))
{
    // A null name stands for no library; both callers pass the null on.
    if (!name)
        return nullptr;
    if (osd_is_absolute(name))
        return strcache_dup(name);
    return reg_mkpath(REG_LIB, mapped(name).c_str());
}

} // namespace

const char *main_findLibrary(const char *name)
{
    const char *base = library_base(name, driver_p1LibraryName);
    if (!base)
        return nullptr;
    const char *a = strcache_printf("%s.a", base), *lpp = strcache_printf("%s.lpp", base);
    // The mode's own extension wins unless only the other file exists. With neither file present
    // its name is still returned, so the result need not exist.
    if (cf.f_legacy)
        return (osd_exists(lpp) || !osd_exists(a)) ? lpp : a;
    return (!osd_exists(a) && osd_exists(lpp)) ? lpp : a;
}

const char *main_linkLibrary(const char *name)
{
    const char *base = library_base(name, driver_libraryName);
    if (!base)
        return nullptr;
    const char *lib = strcache_printf("%s.lib", base), *a = strcache_printf("%s.a", base);
    // The same choice as in main_findLibrary, between .lib and .a: with both files there, legacy
    // mode takes .lib and the other mode .a.
    if (cf.f_legacy)
        return osd_exists(lib) || !osd_exists(a) ? lib : a;
    return osd_exists(a) || !osd_exists(lib) ? a : lib;
}

bool main_hasCInput()
{
    return !co.csrc.empty() || !co.p1files.empty() || !co.p1libs.empty();
}

bool main_linkerScriptGiven()
{
    return cf.f_linkerScript;
}

int main_cleanup(int status)
{
    // A signal or fatal message during the clean-up can lead back here. The second call does no
    // work and turns a status of 0 into 1, since an interrupted clean-up is no success.
    if (main_st.in_cleanup)
        return status ? status : 1;
    main_st.in_cleanup = true;
    // Callers may pass 0 without checking for errors; a failed pass or a reported error still
    // makes the status 1.
    if (status == 0 && (main_st.failed || alert_has_errors()))
        status = 1;
    fflush(stdout);
    fflush(stderr);
    util_removeTempFiles();
    // The private directory goes too, unless --nodel keeps it.
    osd_cleanup_temps();
    return status;
}

void main_reset()
{
    // The metadata is owned through main_st, so it has to go before the structure is overwritten.
    if (main_st.md)
        md_free(main_st.md);
    main_st = main_state_t{};
    main_programReset();
    cinfo_reset();
    main_sourceReset();
    driver_reset();
    interrupts_reset();
    shalloc_reset();
    zep18_memoryReset();
    state_reset();
    util_reset();
    arglist_reset();
}

// --- the run ---------------------------------------------------------------

void main_run(int argc, char **argv)
{
    state_reset();
    // The streams as the driver got them, the start time.
    main_st.saved_out = dup(1);
    main_st.saved_err = dup(2);
    // A run's messages share one stream from the first on, so that what a
    // reader merges from two streams never puts a pass's "exit status"
    // before the error it reports; an -E error file takes over later.
    fflush(stderr);
    dup2(1, 2);
    main_st.progpath = argc > 0 ? strcache_dup(argv[0]) : "zepc18";
    main_st.start_ms = main_nowMs();

    // Message formats from the environment.
    const char *we = getenv("OVC_WARN_FORMAT"), *ee = getenv("OVC_ERR_FORMAT"), *me = getenv("OVC_MSG_FORMAT");
    set_default_formats(ee ? ee : "%f: %l: (%n) %s (error)", we ? we : "%f: %l: (%n) %s (warning)",
                        me ? me : "%f: %l: (%n) %s (advisory)");
    // One variable is enough to switch the formats on; the messages without a variable of their
    // own then use the defaults above.
    if (we || ee || me) {
        cf.f_formats = true;
        set_use_formats(1);
    }

    // The expanded command line and what is needed before the options.
    vec_t *args = cmdline_args(argc, argv);
    for (uint32_t i = 0; i < vec_size(args); i++)
        co.cmdline.push_back(static_cast<const char *>(vec_elementAt(args, i)));
    vec_free(args);
    bool c99 = false;
    // A first look at the arguments, before they are processed: the language standard chooses the
    // defaults, which must be in place before options change them.
    for (const std::string &a : co.cmdline) {
        if (!a.empty() && a[0] != '-' && main_hasExt(a, "lkr"))
            cf.f_linkerScript = true;
        if (a == "--std=c99")
            c99 = true;
    }

    // The table's defaults, the target's last (its elf wins over intel).
    options_setDefaults(c99);
    set_maxerrors(20);

    // No arguments at all.
    if (argc <= 1) {
        main_bannerOnce(nullptr, nullptr);
        // At a terminal the run ends here. With other input it prints the hint and carries on with
        // the defaults.
        if (isatty(0)) {
            alert_noloc(880, "QV8");
            cleanup(1);
        }
        printf("Enter QV8 --HELP for help\n");
        fflush(stdout);
    }

    // The options; a stopping option ends the run with the message status.
    qgopt_setHooks(options_afterHook, [](const char *option) { options_help(nullptr, option); });
    options_setPhaseActions(main_init, [] { main_bannerOnce(nullptr, nullptr); });
    // Also collects the input names through main_addPendingFile. The values are published before
    // the stop is acted on.
    const int stop = qgopt_process(options_table(), argc, argv, main_addPendingFile, "QV8");
    options_publish();
    if (stop)
        cleanup(alert_has_errors() ? 1 : 0);
    // A metadata file the user names takes the temporary one's place.
    if (!ov.metadata.empty())
        main_st.mdfile = strcache_dup(ov.metadata.c_str());
    if (!cf.f_qv8cc && !main_st.advisory_2095) {
        main_st.advisory_2095 = true;
        alert_noloc(2095);
    }

    // The library has to be named before main_setIncludeSlots, which asks for that library's
    // include directory.
    if (cf.f_std == 1 || (cf.f_runtime & RT_C90LIB)) {
        reg_set_c_stdlib("c90");
        if (cf.f_runtime & RT_CLIB)
            alert_noloc(2099);
    } else {
        reg_set_c_stdlib("c99");
    }
    main_setIncludeSlots();
    // Switches the extensions to o, s and i. It comes before the inputs are sorted, because their
    // intermediate names use them.
    if (cf.f_qv8cc || (cf.f_output & OUT_A))
        cf.f_legacy = false;
    if (cf.f_echo) {
        fprintf(stderr, "Command line:\n");
        for (const std::string &a : co.cmdline)
            fprintf(stderr, "%s\n", a.c_str());
    }
    osd_keep_temps(cf.f_nodel);
    main_settleOptions();

    // The intermediate directory falls back on the output directory, so that one has to be settled
    // first.
    if (!main_st.outdir_set)
        main_setOutputDir(".");
    if (co.intdir.empty())
        co.intdir = co.outdir;
    if (cf.f_getoption && cf.f_setoption)
        alert_noloc(895);
    if (cf.f_warn)
        co.warnArg = strcache_printf("-W%ld", cf.f_warn);
    if (!co.outname.empty())
        util_setOutputNameForIntermediates(true);
    // With -C and several inputs each object is named after its source.
    if (cf.f_compile && co.pending.size() > 1)
        util_setOutputNameForIntermediates(false);
    // This needs the directories, the extensions and the naming rule above, as it already gives
    // each source the name of its p1 file or object.
    for (const std::string &p : co.pending)
        main_classifyInput(p.c_str());
    if (ov.scandep)
        cf.f_dep = DEP_STOP | DEP_LIST | DEP_GCC | DEP_SYS;
    else if (!(cf.f_dep & (DEP_LIST | DEP_GCC)))
        cf.f_dep &= ~(DEP_STOP | DEP_SYS);
    if (cf.f_output & 0x3fe)
        alert_text("F", "ROMFORGE cannot generate legacy imgconv formats other than Intel HEX");

    // The interrupt options and the memory of the device.
    ivt_checkOptions();
    driver_setupMemory();
    // Compares against the code ranges that driver_setupMemory has just set up.
    check_checksum_range();
    memxml_debuggerMacros();
    // Missing data or code memory matters only to a run that goes on to the link.
    if (co.device && !cf.f_asmonly && !cf.f_compile && !cf.f_immediate && !(cf.f_dep & DEP_STOP)) {
        const lists_space_t *data = zep18_space("data"), *code = zep18_space("code");
        if (!data || !data->classes)
            alert_noloc(896);
        if (!code || !code->classes)
            alert_noloc(897);
    }
    if (co.device)
        driver_startupFacts().spaces = zep18_spaces();
    if (!cf.f_quiet)
        options_printErrata();
    main_registerBuiltins();
    if (cf.f_runtime & RT_CMACROS)
        main_registerMacros();
    // --setoption and an immediate run may do without inputs, and --info without inputs prints its
    // data and ends with status 0.
    if (main_st.inputs == 0 && !cf.f_setoption && !cf.f_immediate) {
        if (ov.info) {
            cinfo_print();
            cleanup(0);
        }
        alert_noloc(939);
    }
    // The stack model and the stack guidance, for the code generator.
    md_setStkopt(main_metadata(), cf.f_stack == 2   ? MD_STKOPT_ATTR_HYBRID
                                  : cf.f_stack == 4 ? MD_STKOPT_ATTR_SOFTWARE
                                  : cf.f_stack == 1 ? MD_STKOPT_ATTR_COMPILED
                                                    : MD_STKOPT_ATTR_UNKNOWN);
    const bool guide = cf.f_summary & SUM_STACK, full = cf.f_summary & SUM_STACKFULL;
    // Codes the two flags as a number: 1 for the guidance, 2 for the full form, 3 for both, 0 for
    // neither.
    md_setStkguideopt(main_metadata(), full && guide ? 3 : full ? 2 : guide ? 1 : 0);
    if (cf.f_immediate)
        cleanup(0);
    if (qgopt_getCount(qgopt_findById(options_table(), 1025))) {
        alert_noloc(1207);
        alert_noloc(1208);
    }
    // The first match wins, so a value with both the space and level 2 bits is recorded as s, not
    // 2.
    md_setOptimlevel(main_metadata(), (cf.f_opt & OPT_DEBUG)   ? 'g'
                                      : (cf.f_opt & OPT_SPACE) ? 's'
                                      : (cf.f_opt & OPT_SPEED) ? '3'
                                      : (cf.f_opt & OPT_LEVEL2) ? '2'
                                      : (cf.f_opt & OPT_LEVEL1) ? '1'
                                                                : '0');

    // Lengths below 31 are not passed on but replaced by 255.
    if (cf.f_idlen < 31)
        cf.f_idlen = 255;
    if (co.outname.empty()) {
        // The kinds are tried in this order, not that of the command line: b.s followed by a.c
        // still gives a.hex.
        const std::vector<std::string> *from[] = {&co.csrc, &co.asmsrc, &co.p1files, &co.objects, &co.hexinputs};
        const std::string *first = nullptr;
        for (auto *l : from)
            if (!first && !l->empty())
                first = &l->front();
        if (!first)
            alert_noloc(836);
        // The name only; its directory does not become the output directory.
        std::string keep = co.outdir;
        main_setOutputName(osd_basename(first->c_str()));
        co.outdir = keep;
    }
    // The device's configuration-word data, when it has any.
    config_init();
    // The parsers' cross-reference data: a private name, since a fixed
    // one in the working directory would overwrite a user's file and collide
    // between parallel builds.
    if (cf.f_cref) {
        co.crefFile = util_get_tempfile_ext("tmp");
        int fd = open(co.crefFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            alert_noloc(141, "temp", co.crefFile.c_str());
        close(fd);
    }
    startup_checkNames();
    // Made here and not with the names in main_init, because their extensions follow cf.f_legacy,
    // which is settled only after the options.
    main_st.tmpAsm = util_get_tempfile_ext(main_extAs());
    main_st.tmpObj = util_get_tempfile_ext(main_extObj());

    // Messages go to the error file, or to standard output.
    fflush(stderr);
    dup2(co.errfp ? fileno(co.errfp) : 1, 2);
    if (cf.f_formats) {
        setvbuf(stdout, nullptr, _IOLBF, 512);
        setvbuf(stderr, nullptr, _IOLBF, 512);
    }

    // the sources.
    if (main_stopped())
        main_finish();
    for (const std::string &s : co.includeSlots)
        if (!s.empty())
            co.ppArgs.push_back(s);
    const bool announce = !cf.f_quiet && co.csrc.size() + co.asmsrc.size() > 1 && !cf.f_formats;
    // Looping over a copy keeps the iteration valid if co.csrc grows while a source is compiled.
    const std::vector<std::string> csrc = co.csrc;
    for (const std::string &src : csrc) {
        if (announce)
            printf("%s\n", src.c_str());
        compile_c(src);
    }
    if (!cf.f_asmonly)
        for (const std::string &src : co.asmsrc) {
            if (announce)
                printf("%s\n", src.c_str());
            assemble_source(src, 8);
        }
    // A failed pass ends the run here; a reported error only skips the
    // passes up to the object library.
    if (main_st.failed)
        main_finish();
    if (!main_stopped() && !compile_target_sources(0) && main_st.failed)
        main_finish();

    // A p1 library only.
    if ((cf.f_output & (OUT_LPP | OUT_A)) && !co.p1files.empty() && !main_stopped()) {
        run_library(true);
        main_finish();
    }

    // The objects and libraries in the order the linker is to see them;
    // without a link (-S, -C) there is nothing to order.
    if (!cf.f_pre && !cf.f_asmonly && !cf.f_compile && !main_stopped() && co.device && !co.objects.empty())
        prelink_order(co.objects);

    // code generation.
    const bool gen = !main_stopped() && !cf.f_pre && !(cf.f_dep & DEP_STOP) && !co.p1files.empty();
    if (gen && !cf.f_pass1) {
        if (!co.customLines.empty()) {
            // A private name: a fixed one in the working directory would
            // overwrite the user's file and collide between parallel builds.
            const char *custom = util_get_tempfile_ext("c");
            FILE *f = fopen(custom, "w");
            if (!f)
                alert_noloc(141, "temp", custom);
            for (const std::string &l : co.customLines)
                fprintf(f, "%s\n", l.c_str());
            fclose(f);
            // Adds the generated source to the lists like any other input; the code-generation
            // inputs are put together only after this, so its p1 file is among them.
            main_classifyInput(custom);
            compile_c(custom);
        }
        std::vector<std::string> inputs = co.p1files;
        inputs.insert(inputs.end(), co.p1libs.begin(), co.p1libs.end());
        bool go = !main_stopped();
        if (go && (cf.f_runtime & (RT_CLIB | RT_C90LIB))) {
            go = analyse_program(inputs);
            // The formatted-I/O libraries are among the inputs now.
            inputs = co.p1files;
            inputs.insert(inputs.end(), co.p1libs.begin(), co.p1libs.end());
        }
        if (go) {
            if (const char *as = run_codegen(inputs, false)) {
                // Under -S the assembler writes its optimised assembly, OUT.as.
                if (!(cf.f_output & (OUT_LPP | OUT_A)) && !(cf.f_asmonly && cf.f_opt == 0)) {
                    const char *obj = util_outputName(cf.f_asmonly ? main_extAs() : main_extObj());
                    // A kept code-generator file is already OUT.as: the
                    // assembler would write over its own input.
                    if (!(cf.f_asmonly && osd_same_file(obj, as)))
                        run_assemble(obj, as, 2);
                    // The generated object goes ahead of the others, whose order prelink_order has
                    // already settled.
                    if (!cf.f_asmonly)
                        co.objects.insert(co.objects.begin(), obj);
                }
            }
        }
    }

    driver_describePsects();

    // the link and the output files.
    const bool link = !main_stopped() && !(cf.f_dep & DEP_STOP) && !(cf.f_output & OUT_LIB) && !cf.f_asmonly &&
                      !cf.f_compile && !cf.f_pass1 && !((cf.f_output & OUT_A) && co.p1files.empty());
    if (link) {
        const char *sym = ov.symfileName.empty() ? util_outputName("sym") : strcache_dup(ov.symfileName.c_str());
        const char *tmf = util_outputName("tmf");
        // A map is made even when none was asked for, since the report at the end reads it; it is
        // then a temporary file.
        const char *map = !ov.mapfile ? util_get_tempfile_ext("map")
                          : ov.mapfileName.empty() ? util_outputName("map")
                                                   : strcache_dup(ov.mapfileName.c_str());
        bool ok = run_links(map, sym, tmf);
        // The final link's symbols serve the reports.
        symt_init();
        symt_read(sym);
        const char *hex = util_outputName("hex");
        if (ok && !run_hex(hex, 1))
            main_finish();
        if (ok)
            startup_checkResetVector(hex);
        // The debug formats, then the further HEX forms, each in bit order.
        for (uint32_t bit = 0x400; ok && bit <= 0x80000; bit <<= 1)
            if (cf.f_output & bit)
                ok = run_tessel(hex, tmf, bit);
        static const char *const legacy_ext[] = {"hex", "tek", "aahex", "s19", "ubr", "bin"};
        for (uint32_t i = 0; ok && i < 24; i++) {
            // The mask takes bits 1 to 9 and 23. Bit 0, plain HEX, was written above. Indexes from
            // 6 on use the extension hex, as bit 23 does.
            const uint32_t bit = 1u << i;
            if ((cf.f_output & 0x8003fe & bit) == 0)
                continue;
            const char *ext = i < 6 ? legacy_ext[i] : "hex";
            ok = run_hex(util_outputName(ext), bit);
        }
        // When one source gave the only object, that object is merely a step on the way to the
        // output and is removed. With more inputs the objects stay.
        const bool single = main_st.inputs == 1 && co.csrc.size() + co.asmsrc.size() == 1 && co.objects.size() == 1;
        if (single)
            util_removeFile(co.objects.front().c_str());
        // A failed build of several files ends here, before the library step, and so does a
        // --getoption run.
        if ((!ok && !single) || cf.f_getoption)
            main_finish();
        if (ok)
            report_from_map(map);
    }

    // an object library.
    if ((cf.f_output & (OUT_LIB | OUT_A)) && !co.objects.empty())
        run_library(false);
    main_finish();
}

bool main_crossReference()
{
    // the parsers' data lives on a registered private name, never "cref.tmp"
    if (co.crefFile.empty())
        co.crefFile = util_get_tempfile_ext("tmp");
    main_stage("Cross reference");
    arglist_t *l = arglist_new(APP_CREF);
    // The -o option is passed only when an output name was given, while the -h file is always
    // named after the program's output.
    if (!co.crefOutput.empty())
        arglist_addf(l, "-o%s", co.crefOutput.c_str());
    arglist_addf(l, "-h%s", util_outputName("crf"));
    arglist_add(l, co.crefFile.c_str());
    return app_spawn(l) != 0;
}
