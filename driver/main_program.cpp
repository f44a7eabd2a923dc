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
#include "romforge.h"
#include "state.h"
#include "shalloc.h"
#include "stack_guidance.h"
#include "sym_table.h"
#include "tmf.h"
#include "stringcache.h"
#include "util.h"
#include "zep18_memory.h"
#include "vector.h"



namespace {

// "--cmode=%s" of every pass but the preprocessor's, from --ccmode.
const char *cmode_argument()
{
    static const char *arg;
    if (!arg) {
        const char *mode = cf.f_ccmode == CC_K18    ? "k18"
                           : cf.f_ccmode == CC_K18E ? "k18e"
                           : cf.f_ccmode == CC_SCD  ? "scd"
                           : cf.f_ccmode == CC_IAR  ? "iar"
                                                    : "ovc";
        arg = strcache_printf("--cmode=%s", mode);
    }
    return arg;
}

void add_forwarded(arglist_t *l)
{
    arglist_addAll(l, werr_forwardOptions());
}

const char *device_ini()
{
    return co.device && co.device->c_file ? co.device->c_file : nullptr;
}

// The pre-link analysis's global symbols the passes are told of.
void add_analysed_symbols(arglist_t *l)
{
    for (const prelink_symbol_t *s : prelink_symbols())
        if (s->name && s->name[0] == '_' && strcmp(s->name, "_main") != 0)
            arglist_addf(l, "-B%s", s->name);
}

void zip_if_there(const char *path, const char *comment)
{
    if (path && osd_exists(path))
        db_zip_add(path, comment);
}

} // namespace

// flags: 1 start-up code, 2 code generator output, 4 target source, 8 user
// source, 16 start-up code being optimised.
bool run_assemble(const char *obj, const char *input, unsigned flags)
{
    main_stage("Assembler");
    arglist_t *l = arglist_new(APP_ASZEP18);
    add_forwarded(l);
    arglist_add(l, cmode_argument());
    if (!(flags & (2 | 16)))
        arglist_add(l, "-v");
    if (cf.f_formats)
        arglist_add(l, "-E1");
    if (cf.f_asmonly)
        arglist_add(l, "-a");
    add_analysed_symbols(l);
    const uint32_t opt = ov.opt;
    const bool optimise = (flags & (2 | 16)) ? (opt & (OPT_ASM | OPT_SPEED | OPT_SPACE)) != 0 : (opt & OPT_ASMFILE) != 0;
    if (!(flags & 1) && ov.codecov == 0 && optimise)
        arglist_add(l, "-o");
    const char *cfgdata = co.device ? config_cfgdataPath(nullptr) : nullptr;
    arglist_addf(l, "--cfgdata=%s", cfgdata ? cfgdata : "disabled");
    if (ov.maxizep)
        arglist_add(l, "--maxizep");
    if (flags & 8)
        arglist_add(l, "-no_trans");
    if (const char *ini = device_ini())
        arglist_addf(l, "-C%s", ini);
    arglist_addf(l, "-ver=V%s", version_string());
    if (!(flags & 1))
        for (const std::string &a : ov.listA)
            arglist_add(l, a.c_str());
    const char *lst = util_replaceExt(obj, "lst");
    const char *rlf = util_replaceExt(obj, "rlf");
    if (ov.asmlist)
        arglist_addf(l, "-l%s", lst);
    arglist_addf(l, "--opt=%s%s", (opt & OPT_DEBUG) ? "debug," : "", (opt & OPT_SPACE) ? "space" : "speed");
    driver_assemblerOptions(l);
    arglist_addf(l, "-o%s", obj);
    arglist_add(l, input);
    // A failed step removes only what this run made: the assembler leaves
    // an object that was there as it was.
    const bool existed = osd_exists(obj);
    const bool ok = app_spawn(l) != 0;
    zip_if_there(obj, "Assembler output");
    if (flags & 1)
        zip_if_there(input, "Runtime startup");
    zip_if_there(lst, "Assembler listing");
    zip_if_there(rlf, "Relocatable listing");
    if (!ok && !cf.f_asmonly && !existed)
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

namespace {

// A library the code generator is given; it must be there.
const char *existing_library(const char *path)
{
    if (!path || !osd_exists(path)) {
        errno = ENOENT;
        alert_noloc(141, "library", path ? path : "");
    }
    return path;
}

const char *addrqual_name(uint64_t v)
{
    return v == 2 ? "request" : v == 4 ? "require" : v == 8 ? "reject" : v == 1 ? "ignore" : nullptr;
}

} // namespace

const char *run_codegen(const std::vector<std::string> &inputs, bool analysis)
{
    main_stage("Code generator");
    arglist_t *l = arglist_new(APP_CGZEP18);
    const uint32_t opt = ov.opt;
    add_forwarded(l);
    arglist_add(l, cmode_argument());
    arglist_addf(l, "-Og%ld%s", (opt & (OPT_HIGH | OPT_SPEED | OPT_SPACE)) ? 9L : 1L, (opt & OPT_SPACE) ? "s" : "f");
    if (ov.codecov == 1)
        arglist_add(l, "--codecov=ram");
    arglist_add(l, ov.cacheconst == 1 ? "--cacheconst=off" : ov.cacheconst == 2 ? "--cacheconst=on" : "--cacheconst=auto");
    if (ov.ptrstyle & 0x2)
        arglist_add(l, "--ptrstyle=V3");
    else if (ov.ptrstyle & 0x1)
        arglist_add(l, "--ptrstyle=V2");
    arglist_addf(l, "--std=%s", cf.f_std == 2 ? "c99" : "c90");
    if (const char *lib = reg_get_c_stdlib(); lib && *lib)
        arglist_addf(l, "--stdlib=%s", lib);
    if (!(opt & (OPT_SPEED | OPT_SPACE)))
        arglist_add(l, "-q");
    if (cf.f_formats)
        arglist_add(l, "-E1");
    if (analysis) {
        arglist_add(l, "-w9");
        if (ov.maxizep)
            arglist_add(l, "--maxizep");
    } else {
        arglist_addf(l, "-D%s", util_outputName("sdb"));
        if (found.duplicates)
            arglist_add(l, "--duplicates");
        if (found.indirCalls)
            arglist_add(l, "--indir_calls");
        arglist_addf(l, "--interrupts=%u", found.interrupts);
        if (ov.maxizep)
            arglist_add(l, "--maxizep");
    }
    arglist_add(l, ov.sivt == 1 ? "--son" : "--soff");
    if (co.device)
        arglist_add(l, ivt_hivtinitOption());
    if (const char *ini = device_ini())
        arglist_addf(l, "-C%s", ini);
    if (const char *name = co.device ? co.device->c_name : nullptr)
        arglist_addf(l, "-PZEP%s", strncasecmp(name, "ZEP", 3) == 0 ? name + 3 : name);
    for (const lists_space_t *sp = co.device ? zep18_spaces() : nullptr; sp; sp = sp->next)
        for (const lists_class_t *c = sp->classes; c; c = c->next) {
            if (!c->ranges)
                continue;
            const char *text = lists_classOptionText(c, "", c->name);
            if (text && *text)
                arglist_addf(l, "%s%u:%s:%X@%s", "-PMS", sp->number, sp->name, c->number, text);
        }
    if (const char *cfgdata = co.device ? config_cfgdataPath(nullptr) : nullptr) {
        arglist_addf(l, "--cfgdata=%s", cfgdata);
        arglist_add(l, "--cfgprefix=__CFG_");
    } else {
        arglist_add(l, "--cfgdata=disabled");
    }
    if (const char *inc = reg_instdir(REG_INCLUDE))
        arglist_addf(l, "--cgen_inc=%s", strcache_path_join(inc, "proc"));
    const bool reent = found.reent != 0;
    if (cf.f_stack == 2)
        arglist_add(l, analysis || reent ? "--stack=auto" : "--stack=compiled");
    else if (cf.f_stack == 4)
        arglist_add(l, "--stack=reentrant");
    else
        arglist_add(l, !analysis && reent ? "--stack=hybrid" : "--stack=compiled");
    if (opt & OPT_LOCAL)
        arglist_add(l, "--minzor=all");
    else if (found.minzor)
        arglist_add(l, "--minzor");
    if (co.device)
        driver_codegenOptions(l);
    const bool to_output = !analysis && ((cf.f_runtime & RT_KEEP) || (cf.f_asmonly && cf.f_opt == 0));
    const char *out = to_output ? util_outputName(main_extAs()) : main_st.tmpAsm;
    if (analysis)
        arglist_add(l, "-fp");
    arglist_addf(l, "-A%s", out);
    arglist_addf(l, "--funcdat=%s", main_st.funcdat);
    if (ov.addrqual & (2 | 4 | 8)) {
        arglist_addf(l, "--addrqual=%s", addrqual_name(ov.addrqual & 4 ? 4 : ov.addrqual & 2 ? 2 : 8));
    } else if (const char *policy = addrqual_name(found.addrqual)) {
        ov.addrqual = static_cast<uint32_t>(found.addrqual);
        arglist_addf(l, "--addrqual=%s", policy);
    } else if (ov.addrqual == 1) {
        arglist_add(l, "--addrqual=ignore");
    }
    if (cf.f_runtime & RT_KEEP)
        arglist_add(l, "--runtime=keep");
    if (cf.f_runtime & RT_INIT)
        arglist_add(l, "--runtime=init");
    if (cf.f_runtime & RT_CLEAR)
        arglist_add(l, "--runtime=clear");
    if (cf.f_runtime & RT_FLP)
        arglist_add(l, "--runtime=flp");
    if (ov.debugflp)
        arglist_add(l, "--debugflp");
    if (cf.f_runtime & RT_CONFIG)
        arglist_add(l, "--runtime=config");
    arglist_addf(l, "--ll=%u", cf.f_longlong % 2 == 0 ? (found.longlong & 0x2) : cf.f_longlong == 3 ? 3u : 0u);
    if (!analysis) {
        std::string vol;
        for (const lists_range_t *r = co.device ? co.device->c_volsfrs : nullptr; r; r = r->next)
            vol += strcache_printf("%s%Xh-%Xh", vol.empty() ? "" : ",", r->lo, r->hi);
        arglist_addf(l, "--volsfrs=%s", vol.c_str());
    }
    if (co.device)
        arglist_add(l, ivt_undefintsOption());
    if (ov.pragmaconfig == 1)
        arglist_add(l, "--pragmaconfig=driver");
    else if (ov.pragmaconfig == 2)
        arglist_add(l, "--pragmaconfig=as");
    main_writeMetadata();
    arglist_addf(l, "--md=%s", main_st.mdfile);
    add_analysed_symbols(l);
    for (const prelink_function_t &f : prelink_functions())
        arglist_addf(l, "-N%s:%u:%u", f.name.c_str(), f.locals, f.args);
    for (const prelink_call_t &c : prelink_calls())
        arglist_addf(l, "-Q%s:%s", c.caller.c_str(), c.callee.c_str());
    for (const std::string &in : inputs)
        arglist_add(l, in.c_str());
    if (!cf.f_pass1) {
        for (const std::string &lib : driver_p1Libraries())
            arglist_add(l, existing_library(lib.c_str()));
        for (const std::string &lib : ov.libraries)
            arglist_add(l, existing_library(main_findLibrary(lib.c_str())));
        arglist_add(l, existing_library(main_findLibrary("zep18-intlib")));
        if (cf.f_runtime & (RT_CLIB | RT_C90LIB))
            arglist_add(l, existing_library(main_findLibrary("zep18-stdlib")));
    }
    // A failed run leaves no assembly file that looks complete (the code
    // generator writes its trailer after a statement without code); as with
    // the other steps, only a file this run made is removed.
    const bool existed = to_output && osd_exists(out);
    if (!app_spawn(l)) {
        if (to_output && !existed)
            util_removeFile(out);
        return nullptr;
    }
    if (!cf.f_getoption)
        main_readMetadata();
    zip_if_there(main_st.mdfile, "Metadata post-cgen");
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
    arglist_addf(l, "--cmode=%s", main_cmodeKeyword());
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
            assemble_source(src, 4);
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

namespace {

// One command-line argument for the start-up file's comment header: a
// control character (a newline above all) would end the comment and put
// the rest of the argument into the code, so it is written as a blank.
std::string comment_text(const std::string &arg)
{
    std::string out = arg;
    for (char &c : out)
        if (iscntrl(static_cast<unsigned char>(c)))
            c = ' ';
    return out;
}

} // namespace

// The start-up code of one link, written and assembled; its object, or
// null when the link takes none.
const char *write_startup(bool prelink)
{
    if ((cf.f_runtime & RT_NO_STARTUP) || !co.device)
        return nullptr;
    const char *&startBase = main_st.startBase;
    const bool keep = cf.f_runtime & RT_KEEP;
    // A directory of this run's own; what is kept is renamed into place
    // after the link.
    if (!startBase)
        startBase = startup_privateBase();
    const char *as = strcache_printf("%s%s", startBase, main_extAs());
    const char *obj = strcache_printf("%s%s", startBase, main_extObj());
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
        fprintf(f, " %s", comment_text(a).c_str());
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

namespace {

// A feature or alternative text of the pre-link's no-longer-supported
// symbols: "$" takes the next character as it is, "_" is a blank.
std::string nosup_text(const char *s)
{
    std::string out;
    for (; *s; s++) {
        if (*s == '$' && s[1])
            out += *++s;
        else
            out += *s == '_' ? ' ' : *s;
    }
    return out;
}

// Warning 1374 for each feature the pre-link's symbols say is gone, with
// the alternative of the same key.
void report_unsupported_features()
{
    struct pending_t {
        uint32_t key;
        std::string text;
    };
    std::vector<pending_t> features, alternatives;
    auto take = [](std::vector<pending_t> &from, uint32_t key, std::string &text) {
        for (size_t i = 0; i < from.size(); i++)
            if (from[i].key == key) {
                text = from[i].text;
                from.erase(from.begin() + static_cast<long>(i));
                return true;
            }
        return false;
    };
    symt_setFilter([](const char *name) {
        return strncmp(name, "nosup@@", 7) == 0 || strncmp(name, "alt@@", 5) == 0 ? 1 : 0;
    });
    symt_next(0);
    while (const char *name = symt_next(1)) {
        const uint32_t key = symt_value(name);
        std::string other;
        if (name[0] == 'n') {
            const std::string feature = nosup_text(name + 7);
            if (!key)
                alert_noloc(1374, feature.c_str(), "consult the documentation for more details");
            else if (take(alternatives, key, other))
                alert_noloc(1374, feature.c_str(), other.c_str());
            else
                features.push_back({key, feature});
        } else {
            const std::string alternative = nosup_text(name + 5);
            if (!key)
                alert_noloc(2169);
            else if (take(features, key, other))
                alert_noloc(1374, other.c_str(), alternative.c_str());
            else
                alternatives.push_back({key, alternative});
        }
    }
    symt_setFilter(nullptr);
    if (!features.empty())
        alert_noloc(2170, static_cast<unsigned>(features.size()));
    if (!alternatives.empty())
        alert_noloc(2171, static_cast<unsigned>(alternatives.size()));
}

bool starts_with(const std::string &s, const char *prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// The final link lays the start-up psects and cinit one after another from
// the code offset, where only the interrupt vectors have places of their
// own; they take at most the pre-link's sizes, the vectors' gap and the
// alignment of each. cinit may run on from init only when no absolute
// psect of program memory lies there: the link would write one over the
// other.
bool cinit_has_room()
{
    static const char *const sequence[] = {"reset_vec", "intcode",  "sivt_hi", "intcodelo",
                                           "sivt_lo",   "powerup",  "init",    "cinit"};
    const uint32_t offset = driver_codeOffsetValue();
    uint64_t end = uint64_t(offset) + 0x20;
    for (const symt_segment_t &g : symt_segments())
        for (const char *name : sequence)
            if (g.name == name)
                end += uint64_t(g.length) + 2;
    // a function or const object at its absolute address, as the pre-link
    // placed it
    for (const symt_segment_t &g : symt_segments()) {
        const size_t n = g.name.size();
        if (n > 5 && strcache_has_suffix(g.name.c_str(), "_text") && g.length &&
            symt_exists((g.name.substr(0, n - 5) + "_absaddr").c_str()) && g.start < end &&
            uint64_t(g.start) + g.length > offset)
            return false;
    }
    const lists_space_t *code = zep18_space("code");
    for (const prelink_psect_t *p : prelink_psectBounds()) {
        if ((p->flags & 0xC0) != 0xC0 || !p->size || !code || !lists_findClass(code, p->cls.c_str()))
            continue;
        if (p->start < end && uint64_t(p->start) + p->size > offset)
            return false;
    }
    return true;
}

// One link: the pre-link, or the final link with the pre-link's symbols.
bool do_link(bool prelink, const char *map, const char *sym, const char *tmf)
{
    symt_init();
    // The pre-link writes the symbol file anew; a failed one leaves the
    // file of an earlier run as it was, and the run stops there.
    if (!prelink) {
        symt_read(sym);
        report_unsupported_features();
        if (ov.pragmaconfig == 1)
            config_applySymbols();
        driver_startupFacts().powerupSize = symt_psectSize("powerup");
        driver_startupFacts().interruptMask = driver_interruptCodeMask();
        // cinit may follow init only when start_initialization opens it.
        // Its bound, not a segment: the pre-link's chain makes one segment
        // of the start-up psects and cinit.
        driver_startupFacts().cinitAtStart = symt_exists("start_initialization") && symt_exists("__Lcinit") &&
                                             symt_value("__Lcinit") == symt_value("start_initialization") &&
                                             cinit_has_room();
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

    main_stage("Linker");
    arglist_t *l = arglist_new(APP_BINDLE);
    add_forwarded(l);
    if (!prelink)
        ivt_linkOptions(l);
    static const char *const callgraph[] = {"-cs", "-cn", "-cc", "-cf"};
    arglist_add(l, callgraph[ov.callgraph < 4 ? ov.callgraph : 1]);
    arglist_addf(l, "-h+%s", sym);
    arglist_addf(l, "--tmf=%s", tmf);
    arglist_add(l, "-z");
    if (prelink) {
        arglist_add(l, "-w9");
        arglist_add(l, "--disl=596:off");
        if (!ov.debugBuild)
            arglist_add(l, "--norlf");
    }
    if (co.device)
        arglist_addf(l, "-Q%s", co.device->c_name);
    arglist_addf(l, "-o%s", main_st.tmpObj);
    bool own_version = false;
    for (const std::string &u : co.linkerOptions) {
        own_version = own_version || starts_with(u, "-ver");
        if (prelink && starts_with(u, "--fixupoverflow"))
            continue;
        const size_t eq = u.find('=');
        if (eq != std::string::npos && eq + 1 == u.size())
            continue;
        if (eq != std::string::npos)
            arglist_addFlagged(l, ARG_CONFIGURABLE, strcache_dup(u.c_str()));
        else
            arglist_add(l, u.c_str());
    }
    arglist_addf(l, "-M%s", map);
    if (osd_exists(main_st.mdfile))
        arglist_addf(l, "--md=%s", main_st.mdfile);
    if (cf.f_formats)
        arglist_add(l, "-E1");
    if (!own_version) {
        std::string v = strcache_printf("-ver=%s Compiler#%s#%s#V%s", "QV8", "PRO", "", version_string());
        std::replace(v.begin(), v.end(), ' ', '^');
        arglist_add(l, v.c_str());
    }
    if (cf.f_float == 2 || cf.f_double == 2)
        arglist_add(l, "--acfsm=1493");
    if (co.device)
        driver_stackHeapLinkOptions(l, prelink);
    const lists_space_t *code = zep18_space("code"), *data = zep18_space("data");
    util_addClassOptions(code, l);
    if (data != code)
        util_addClassOptions(data, l);
    const char *startup = write_startup(prelink);
    if (co.device) {
        if (prelink)
            driver_linkOptions(l);
        else
            driver_finalLinkOptions(l);
    }

    main_stage("Linker");
    if (startup && (cf.f_runtime & ~RT_NO_STARTUP))
        arglist_add(l, startup);
    for (const std::string &o : co.objects)
        arglist_add(l, o.c_str());
    // The libraries named with -L, as the target names its object libraries.
    for (const std::string &lib : ov.libraries)
        if (const char *path = main_linkLibrary(lib.c_str()))
            arglist_add(l, path);
    tmf_term();
    const bool ok = app_spawn(l) != 0;
    zip_if_there(sym, "Symbol file");
    zip_if_there(tmf, "TMF map");
    zip_if_there(main_st.tmpObj, "Absolute object");
    zip_if_there(map, "Map file");
    for (const std::string &o : co.objects)
        zip_if_there(util_replaceExt(o.c_str(), "lst"), "Assembler listing");
    if (!ok)
        return false;
    // The free memory of the link; a stand-in linker may leave no map.
    if (osd_exists(tmf))
        tmf_load(tmf);
    return true;
}

} // namespace

bool run_link(bool prelink, const char *map, const char *sym, const char *tmf)
{
    return do_link(prelink, map, sym, tmf);
}

bool run_links(const char *map, const char *sym, const char *tmf)
{
    // Without start-up code and without C there is nothing for a pre-link
    // to decide.
    const bool prelink = !(cf.f_runtime & RT_NO_STARTUP) || main_hasCInput();
    if (prelink && !do_link(true, map, sym, tmf))
        return false;
    if (!do_link(false, map, sym, tmf))
        return false;
    startup_keep(main_st.startBase);
    return true;
}

namespace {

// A path given to the hex engine as an input file: its input-file rule
// reads everything after a first comma as the name, and a leading "-" or
// "+" as an option or a force flag, so the name goes after an empty
// list of input options.
const char *engine_input(const char *path)
{
    return strcache_printf(",%s", path);
}

} // namespace

// format: 1 plain HEX, 0x800000 HEX with address zero extended.
bool run_hex(const char *file, uint32_t format)
{
    main_stage("Output file conversion");
    if (!(format & (1 | OUT_INHX032)))
        return true;
    if (!file)
        return false;
    const bool in_driver = ov.romforge == 2;
    arglist_t *l = arglist_new(APP_ROMFORGE);
    if (!in_driver)
        add_forwarded(l);
    arglist_add(l, engine_input(main_st.tmpObj));
    for (const std::string &h : co.hexinputs)
        arglist_add(l, engine_input(h.c_str()));
    if (cf.f_formats && !in_driver)
        arglist_add(l, "-E1");
    arglist_addf(l, "-O%s", file);
    const char *hxl = util_outputName("hxl");
    arglist_addf(l, "-logfile=%s", hxl);
    if (format & OUT_INHX032)
        arglist_add(l, "-format=INHX032");
    arglist_addf(l, "-addressing=%u", 1u);
    if (!ov.serial.empty())
        arglist_addf(l, "-serial=%s", ov.serial.c_str());
    const std::string fill = util_fillArgument(zep18_space("code"));
    if (!fill.empty())
        arglist_add(l, fill.c_str());
    if (!ov.ck.text.empty())
        arglist_add(l, util_checksumArgument().c_str());
    driver_hexOptions(l);
    const bool existed = osd_exists(file); // a failed run leaves it as it was
    bool ok;
    if (!in_driver) {
        app_setDriverMode(false);
        ok = app_spawn(l) != 0;
    } else {
        // The engine in this process: the list only echoed, then run.
        vec_t *args = vec_new();
        for (uint32_t i = 0; i < arglist_size(l); i++)
            vec_add(args, const_cast<char *>(arglist_textAt(l, i)));
        app_setDriverMode(true);
        const bool shown = cf.f_showonly;
        cf.f_showonly = true;
        app_spawn(l);
        cf.f_showonly = shown;
        app_setDriverMode(false);
        ok = true;
        const std::string &own = co.optionFiles[APP_ROMFORGE];
        const bool off = cf.f_setoption && strcasecmp(own.c_str(), "off") == 0;
        if (!cf.f_getoption && !shown && !off) {
            romforge_reset();
            ok = romforge_setArgs(args) && !alert_has_errors() && romforge_run(1) && !alert_has_errors();
            romforge_reset();
            if (!ok) {
                main_passFailed();
                if (!existed)
                    util_removeFile(file);
            }
        }
        vec_free(args);
    }
    zip_if_there(file, "Hex output");
    zip_if_there(hxl, "Hex log");
    return ok;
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
    main_stage("Output file conversion");
    if (!key)
        return true;
    arglist_t *l = arglist_new(APP_TESSEL);
    add_forwarded(l);
    const chip_info_t *ci = co.device;
    const char *name = ci && ci->c_name ? ci->c_name : "";
    const char *id = ci && ci->c_procid ? ci->c_procid : "";
    if (bit == 0x4000) {
        arglist_add(l, "-m");
        arglist_addf(l, "-P%s,%s", name, id);
    } else if (bit == 0x400 || bit == 0x800) {
        arglist_add(l, "-a");
        arglist_add(l, "-m");
        arglist_addf(l, "-P%s,%s", name, id);
    } else if (bit == 0x1000) {
        arglist_add(l, "-a");
        arglist_add(l, "-m");
        arglist_addf(l, "-P%s,%s,%s", name, id, ci && ci->c_family ? ci->c_family : "");
    } else {
        arglist_add(l, "-e");
    }
    if (bit == 0x4000 || bit == 0x1000) {
        arglist_add(l, "--dwarf-use-ranges=auto");
        arglist_add(l, "--dwarf-use-loclists=always");
    }
    std::string codeSpaces, dataSpaces;
    for (const lists_space_t *sp = co.device ? zep18_spaces() : nullptr; sp; sp = sp->next) {
        std::string &to = sp->data ? dataSpaces : codeSpaces;
        if (sp == zep18_space("code") || sp == zep18_space("data") || sp->classes)
            to += strcache_printf("%s%u", to.empty() ? "" : ",", sp->number);
    }
    arglist_addf(l, "--code-spaces=%s", codeSpaces.c_str());
    arglist_addf(l, "--data-spaces=%s", dataSpaces.c_str());
    arglist_addf(l, "--code-delta=%u", 1u);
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
    const bool a = !cf.f_legacy || (cf.f_output & OUT_A);
    const char *lib = a ? util_outputName("a") : (p1only && !driver_isK18Mode()) ? util_outputName("lpp")
                                                                                 : util_outputName("lib");
    add_forwarded(l);
    arglist_add(l, driver_isK18Mode() ? "--cmode=lmlib" : cmode_argument());
    for (const std::string &t : ov.listT)
        arglist_add(l, t.c_str());
    arglist_add(l, "r");
    arglist_addRef(l, lib);
    if (p1only || a)
        for (const std::string &p : co.p1files)
            arglist_add(l, p.c_str());
    if (!p1only)
        for (const std::string &o : co.objects)
            arglist_add(l, o.c_str());
    return app_spawn(l) != 0;
}
