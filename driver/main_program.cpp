#include "main_internal.h"
#include "mapinfo.h"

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
#include "config.h"
#include "driver.h"
#include "obj.h"
#include "fileid.h"
#include "interrupts.h"
#include "lists.h"
#include "lkrfile.h"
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



// flags: 1 start-up code, 2 code generator output, 8 user source.
bool run_assemble(const char *obj, const char *input, unsigned flags)
{
    main_stage("Assembler");
    arglist_t *l = arglist_new(APP_ASZEP18);
    if (!(flags & (2 | 16)))
        arglist_add(l, "-v");
    if (cf.f_asmonly)
        arglist_add(l, "-a");
    arglist_addf(l, "-ver=V%s", version_string());
    driver_assemblerOptions(l);
    arglist_addf(l, "-o%s", obj);
    arglist_add(l, input);
    const bool ok = app_spawn(l) != 0;
    if (!ok && !cf.f_asmonly)
        util_removeFile(obj);
    return ok;
}

// What the analysis run of the code generator found.
namespace {
struct analysis_t {
    uint64_t reent = 0, minzor = 0, indirCalls = 0, duplicates = 0, addrqual = 0;
    uint32_t interrupts = 0, longlong = 0;
};
analysis_t found;
} // namespace

void main_programReset()
{
    found = analysis_t{};
}

const char *run_codegen(const std::vector<std::string> &inputs, bool analysis)
{
    main_stage("Code generator");
    arglist_t *l = arglist_new(APP_CGZEP18);
    const char *out = analysis || !(cf.f_runtime & RT_KEEP) ? main_st.tmpAsm : util_outputName(main_extAs());
    if (analysis) {
        arglist_add(l, "-fp");
    } else {
        if (found.duplicates)
            arglist_add(l, "--duplicates");
        if (found.indirCalls)
            arglist_add(l, "--indir_calls");
        if (found.interrupts)
            arglist_addf(l, "--interrupts=%u", found.interrupts);
        arglist_addf(l, "--funcdat=%s", main_st.funcdat);
    }
    if (co.device) {
        arglist_add(l, ivt_undefintsOption());
        arglist_add(l, ivt_hivtinitOption());
        driver_codegenOptions(l);
    }
    arglist_addf(l, "-A%s", out);
    main_writeMetadata();
    arglist_addf(l, "--md=%s", main_st.mdfile);
    for (const std::string &in : inputs)
        arglist_add(l, in.c_str());
    if (!app_spawn(l))
        return nullptr;
    main_readMetadata();
    return out;
}

// The formatted-I/O tables: (mask, macro) pairs of the library sources'
// feature switches, by attribute bit. The library sources select every
// feature that no switch turns off, so the tables are empty for now.
const main_macro_t printf_c90[] = {{0, nullptr}};
const main_macro_t printf_c99[] = {{0, nullptr}};
const main_macro_t scanf_c99[] = {{0, nullptr}};

// A library source of the installation compiled with the given -D options
// into a temporary p1 library.
bool build_library_source(const char *source, vec_t *defines)
{
    const std::vector<std::string> saved = co.ppArgs;
    co.ppArgs.clear();
    for (uint32_t i = 0; i < vec_size(defines); i++)
        co.ppArgs.push_back(static_cast<const char *>(vec_elementAt(defines, i)));
    co.ppArgs.insert(co.ppArgs.end(), saved.begin(), saved.end());
    co.ppArgs.push_back("-w");
    const char *path = reg_mkpath(REG_SOURCES, source);
    const std::string src = path ? path : source;
    const size_t p1count = co.p1files.size();
    main_classifyInput(src.c_str());
    compile_c(src);
    // Its p1 file goes into the library, not among the program's.
    const std::string p1 = co.p1files.size() > p1count ? co.p1files.back() : std::string();
    co.p1files.resize(p1count);
    co.csrc.pop_back();
    co.ppArgs = saved;
    if (main_stopped() || p1.empty())
        return false;
    main_stage("Library builder");
    arglist_t *l = arglist_new(APP_SHELVAR);
    arglist_add(l, "--cmode=ovc");
    arglist_add(l, "r");
    const char *lib = util_get_tempfile_ext("a");
    arglist_add(l, lib);
    arglist_add(l, p1.c_str());
    if (!app_spawn(l))
        return false;
    main_classifyInput(lib);
    return !main_stopped();
}

// The target's own runtime sources, compiled like the user's with local
// optimisation off; false when a pass failed or an error was reported.
bool compile_target_sources(int phase)
{
    if (!co.device || (cf.f_output & (OUT_LIB | OUT_LPP)) || (cf.f_dep & DEP_STOP) || cf.f_pre ||
        co.p1files.empty() || cf.f_pass1)
        return !main_stopped();
    const std::vector<std::string> sources = driver_extraSources(phase);
    if (sources.empty())
        return !main_stopped();
    const uint32_t opt = ov.opt;
    ov.opt &= ~OPT_LOCAL;
    for (const std::string &src : sources) {
        main_classifyInput(src.c_str());
        if (main_hasExt(src, "c")) {
            const std::vector<std::string> saved = co.ppExtras;
            if (cf.f_std == 2)
                co.ppExtras.push_back("-w");
            compile_c(src);
            co.ppExtras = saved;
        } else {
            run_assemble(util_intermediateName(src.c_str(), main_extObj()), src.c_str(), 4);
        }
    }
    ov.opt = opt;
    return !main_stopped();
}

// The analysis run and what follows from it; false skips code generation.
bool analyse_program(const std::vector<std::string> &inputs)
{
    if (!run_codegen(inputs, true))
        return false;
    md_metadata_t *m = main_metadata();
    found.reent = md_getAttribute(m, "any_reent___");
    found.minzor = md_getAttribute(m, "any_minzor___");
    found.indirCalls = md_getAttribute(m, "any_indir_calls___");
    found.duplicates = md_getAttribute(m, "any_duplicates___");
    const uint64_t ints = md_getAttribute(m, "any_interrupts___");
    found.interrupts = ints > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ints);
    found.addrqual = md_getAttribute(m, "any_addrqual___");
    if (md_getAttribute(m, "any_longlongs___"))
        found.longlong |= 0x2;
    if (co.device) {
        driver_readMetadataFlags();
        if (!compile_target_sources(1))
            return false;
    }
    const bool c99lib = cf.f_std == 2 && !(cf.f_runtime & RT_C90LIB);
    vec_t *defines = vec_new();
    bool ok = true;
    if (uint64_t bits = main_attributeMacros(false, defines)) {
        main_addTableMacros(c99lib ? printf_c99 : printf_c90, static_cast<uint32_t>(bits), defines);
        ok = build_library_source("common/doprnt.c", defines);
    }
    vec_clear(defines);
    if (ok && c99lib)
        if (uint64_t bits = main_attributeMacros(true, defines)) {
            main_addTableMacros(scanf_c99, static_cast<uint32_t>(bits), defines);
            ok = build_library_source("common/doscan.c", defines);
        }
    vec_free(defines);
    return ok;
}

// The summaries from the map file, then the stack reports and the module
// table appended to it.
void report_from_map(const char *map)
{
    FILE *in = fopen(map, "r");
    if (!in)
        alert_noloc(141, "map", map);
    mapinfo_read(in, &zep18_spaces());
    fclose(in);
    if (co.device)
        driver_hideUnusedSpaces();
    const lists_space_t *spaces = driver_startupFacts().spaces;
    util_printSummaries(spaces, cf.f_summary & (SUM_FILE | SUM_XML | SUM_XMLFULL));
    FILE *out = fopen(map, "a");
    if (!out)
        alert_noloc(141, "map", map);
    if (cf.f_summary & SUM_STACK) {
        stack_guidance_print(stdout, main_metadata());
        fflush(stdout);
        fputs("\n", out);
        stack_guidance_print(out, main_metadata());
    }
    if (cf.f_summary & SUM_STACKFULL)
        stack_estimates_print(out, main_metadata());
    std::vector<util_function_t> functions;
    for (const symt_function_t &f : symt_functions()) {
        // Class and load address from the segment that holds the function.
        const char *cls = "";
        uint32_t load = f.start;
        for (const symt_segment_t &seg : symt_segments())
            if (f.start >= seg.start && f.start - seg.start < seg.length) {
                cls = seg.cls.c_str();
                load = f.start - seg.start + seg.load;
                break;
            }
        functions.push_back({f.name, cls, f.start, load, f.size});
    }
    util_moduleInformation(out, main_st.funcdat, functions);
    if (cf.f_cref && !co.crefOutput.empty())
        main_crossReference();
}

// The start-up code of one link, written and assembled; its object, or
// null when the link takes none.
const char *write_startup(bool prelink)
{
    if ((cf.f_runtime & RT_NO_STARTUP) || !co.device)
        return nullptr;
    const char *&startBase = main_st.startBase;
    const bool keep = cf.f_runtime & RT_KEEP;
    if (prelink || !startBase) {
        if (keep) {
            startBase = strcache_path_join(co.intdir.empty() ? "." : co.intdir.c_str(), "startup.");
        } else {
            startBase = strcache_printf("%s.", util_newTempFile());
        }
    }
    const char *as = strcache_printf("%s%s", startBase, main_extAs());
    const char *obj = strcache_printf("%s%s", startBase, main_extObj());
    if (prelink && !keep) {
        util_addTempFile(as);
        util_addTempFile(obj);
    }
    FILE *f = fopen(as, "w");
    if (!f)
        alert_noloc(141, "runtime startup", as);
    fprintf(f, "\t; Veltrona Lumora QV8 C Compiler V%s\n", version_string());
    fprintf(f, "\n\t; Auto-generated runtime startup code for %s stage.\n\n\t;\n\t; Compiler options:\n\t;\n\t;",
            prelink ? "prelink" : "final link");
    size_t running = 0;
    for (const std::string &a : co.cmdline) {
        if (running + a.size() + 1 > 70) {
            fputs(" \\\n\t;", f);
            running = 0;
        }
        running += a.size() + 1;
        fprintf(f, " %s", a.c_str());
    }
    fputs("\n\t;\n\n\n", f);
    driver_writeStartup(f, prelink);
    if (!prelink && ov.pragmaconfig == 1)
        config_writeAssembly(f);
    if (!prelink && driver_startupFacts().stacks)
        for (int level = 0; level < 3; level++)
            shalloc_recordStack(level);
    if (const lists_space_t *spaces = driver_startupFacts().spaces) {
        fputs("\n", f);
        for (const lists_space_t *sp = spaces; sp; sp = sp->next)
            if (sp->number == 1)
                for (const lists_class_t *c = sp->classes; c; c = c->next)
                    fprintf(f, "psect %s,class=%s,space=1\n", strcache_lower(c->name), c->name);
        fputs("\n", f);
    }
    fputs("\n\tend\tstart\n", f);
    if (fclose(f) != 0)
        alert_noloc(141, "runtime startup", as);
    if (!run_assemble(obj, as, keep ? 1 : 17))
        cleanup(1);
    return obj;
}

bool run_link(bool prelink, const char *map, const char *sym, const char *tmf)
{
    symt_init();
    if (prelink) {
        remove(sym);
    } else {
        symt_read(sym);
        if (ov.pragmaconfig == 1)
            config_applySymbols();
        driver_startupFacts().powerupSize = symt_psectSize("powerup");
        driver_startupFacts().interruptMask = driver_interruptCodeMask();
    }
    driver_setFinalLink(!prelink);
    if (!prelink && co.device) {
        // The stacks and the heap out of the RAM the pre-link left free.
        std::vector<shalloc_range_t> used;
        if (const lists_class_t *ram = zep18_findClass("RAM"))
            for (const lists_range_t *r = ram->used; r; r = r->next)
                used.push_back({r->lo, r->hi});
        shalloc_setRamUsed(used);
        driver_startupFacts_t &f = driver_startupFacts();
        f.stacks = shalloc_stacksUsed();
        f.stackLo = shalloc_stackRange(0).lo;
        f.stackHi = shalloc_stackRange(0).hi;
        for (int level = 0; level < 3; level++) {
            f.stackSize[level] = shalloc_stackSize(level);
            f.stackAuto[level] = shalloc_stackType(level) == SHALLOC_AUTO_SIZE;
        }
        f.heap = shalloc_heapUsed();
        f.heapSize = shalloc_heapSize();
        f.heapAuto = shalloc_heapType() == SHALLOC_AUTO_SIZE;
        f.reentrant = md_getAttribute(main_metadata(), "any_reent___") != 0;
    }
    const char *startup = write_startup(prelink);
    main_stage("Linker");
    arglist_t *l = arglist_new(APP_BINDLE);
    arglist_addf(l, "-h+%s", sym);
    arglist_addf(l, "--tmf=%s", tmf);
    arglist_addf(l, "-o%s", main_st.tmpObj);
    if (!prelink) {
        ivt_linkOptions(l);
        arglist_addf(l, "-M%s", map);
    }
    if (co.device) {
        driver_stackHeapLinkOptions(l, prelink);
        util_addClassOptions(zep18_space("code"), l);
        util_addClassOptions(zep18_space("data"), l);
        if (prelink)
            driver_linkOptions(l);
        else
            driver_finalLinkOptions(l);
    }
    if (startup)
        arglist_add(l, startup);
    for (const std::string &o : co.objects)
        arglist_add(l, o.c_str());
    // The libraries named with -L, as the target names its object libraries.
    for (const std::string &lib : ov.libraries)
        if (const char *path = main_linkLibrary(lib.c_str()))
            arglist_add(l, path);
    if (!app_spawn(l))
        return false;
    // The free memory of the link; a stand-in linker may leave no map.
    tmf_term();
    if (osd_exists(tmf))
        tmf_load(tmf);
    return true;
}

// format: 1 plain HEX, 0x800000 HEX with address zero extended.
bool run_hex(const char *file, uint32_t format)
{
    main_stage("Output file conversion");
    if (!(format & (1 | OUT_INHX032)))
        return true;
    arglist_t *l = arglist_new(APP_ROMFORGE);
    arglist_addRef(l, main_st.tmpObj);
    for (const std::string &h : co.hexinputs)
        arglist_add(l, h.c_str());
    if (cf.f_formats)
        arglist_add(l, "-E1");
    arglist_addf(l, "-O%s", file);
    arglist_addf(l, "-logfile=%s", util_outputName("hxl"));
    if (format & OUT_INHX032)
        arglist_add(l, "-format=INHX032");
    arglist_add(l, "-addressing=1");
    if (!ov.serial.empty())
        arglist_addf(l, "-serial=%s", ov.serial.c_str());
    const std::string fill = util_fillArgument(zep18_space("code"));
    if (!fill.empty())
        arglist_add(l, fill.c_str());
    if (!ov.ck.text.empty())
        arglist_add(l, util_checksumArgument().c_str());
    driver_hexOptions(l);
    return app_spawn(l) != 0;
}

// One debug format from the HEX file and the TMF map.
bool run_tessel(const char *hex, const char *tmf, uint32_t bit)
{
    const char *key = bit == 0x400     ? "cod"
                      : bit == 0x800   ? "cof"
                      : bit == 0x1000  ? "vcof"
                      : bit == 0x4000  ? "elf"
                      : bit == 0x8000  ? "omf"
                      : bit == 0x10000 ? "eomf"
                                       : nullptr;
    if (!key)
        return true;
    main_stage("Output file conversion");
    arglist_t *l = arglist_new(APP_TESSEL);
    if (bit == 0x400 || bit == 0x800 || bit == 0x1000)
        arglist_add(l, "-a");
    if (bit <= 0x4000)
        arglist_add(l, "-m");
    else
        arglist_add(l, "-e");
    arglist_add(l, "--code-delta=1");
    arglist_add(l, hex);
    arglist_add(l, tmf);
    arglist_addf(l, "-o%s", key);
    if (cf.f_formats)
        arglist_add(l, "-E1");
    if (bit >= 0x8000)
        arglist_add(l, util_outputName("omf"));
    for (const std::string &w : ov.listW)
        arglist_add(l, w.c_str());
    driver_debugFormatOptions(l, bit);
    return app_spawn(l) != 0;
}

bool run_library(bool p1only)
{
    main_stage("Library builder");
    arglist_t *l = arglist_new(APP_SHELVAR);
    const char *lib = (!cf.f_legacy || (cf.f_output & OUT_A)) ? util_outputName("a")
                      : p1only                                 ? util_outputName("lpp")
                                                               : util_outputName("lib");
    arglist_add(l, "--cmode=ovc");
    arglist_add(l, "r");
    arglist_addRef(l, lib);
    if (p1only || (cf.f_output & OUT_A))
        for (const std::string &p : co.p1files)
            arglist_add(l, p.c_str());
    if (!p1only)
        for (const std::string &o : co.objects)
            arglist_add(l, o.c_str());
    return app_spawn(l) != 0;
}

