// The source passes: each C and assembly source through the preprocessor
// and a parser into what the program passes read, with dependency files and
// listings on the way.
#include "main_internal.h"
#include "usbconfig.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "app.h"
#include "arglist.h"
#include "chipinfo.h"
#include "config.h"
#include "driver.h"
#include "options.h"
#include "osdep.h"
#include "registry.h"
#include "state.h"
#include "stringcache.h"
#include "util.h"
#include "vector.h"

namespace {

// Builds the command lines that turn each source into a p1 file or an object, and runs them.
// compile_c sends a C source either straight through clang or through a preprocessing step
// followed by the compiler or parser; assemble_source preprocesses on request and then assembles.
// Both rely on preprocess_with_deps, which splits the work into runs described by pp_run_t;
// preprocessor_args turns each into arguments and spawn_making runs it, removing partial results
// on failure. The usb record lets a generated C file replace the input while file names still
// follow the original source.
bool advised_2073 = false;

bool c99()
{
    // This test picks the tools: with 2 the clang route is taken, with any other value macrion and
    // the separate parser.
    return cf.f_std == 2;
}

// SRC.ext: the source's name with ext in the intermediate directory.
// A .usb source being compiled, and the C file made from it.
struct usb_input_t {
    std::string source, c;
};
// Both strings are empty except during the nested call in compile_c, which sets them before and
// clears them after.
usb_input_t usb;

const char *input_of(const std::string &src)
{
    // Only the path handed to the tool changes. For dev.usb the preprocessor reads the generated
    // file, while src_file still derives its names from dev.usb.
    return usb.source == src && !usb.c.empty() ? usb.c.c_str() : src.c_str();
}

const char *src_file(const std::string &src, const char *ext)
{
    return util_intermediateName(src.c_str(), ext);
}

void advise_2095()
{
    // Both preprocess_with_deps and run_p1 call this for the same source; the flag keeps the
    // advisory from appearing twice.
    if (!main_st.advisory_2095) {
        main_st.advisory_2095 = true;
        alert_noloc(2095);
    }
}

bool user_pp_option(const char *option)
{
    for (const std::string &o : co.ppExtras)
        if (o == option)
            return true;
    return false;
}

void add_vector(arglist_t *l, vec_t *v)
{
    if (v)
        arglist_addAll(l, v);
}

// Preprocessed text under --pre: OUT.PRE in the intermediate directory when
// -O named the output, else none, so that it goes to standard output.
const char *pre_only_output()
{
    if (!ov.outputGiven)
        return nullptr;
    return util_outputPath(co.outname.c_str(), main_extPre(), co.intdir.c_str(), nullptr);
}

// The macro dump replaces the text only under --pre; a user's -dM elsewhere
// would leave the parser nothing to read.
bool macro_dump()
{
    // Both tools rely on this answer: clang gets -dM in preprocessor_args, macrion gets it in
    // preprocess.
    return cf.f_pre && ((ov.info & (0x2 | 0x4)) || user_pp_option("-dM"));
}

const char *optim_level()
{
    // The first match wins, so the order of the tests decides mixed flags: OPT_LEVEL2 with
    // OPT_SPACE gives "2", not "4". A defaulted level gives "0" whatever other bits are set, and
    // OPT_LEVEL1 counts only together with OPT_ASM.
    const uint32_t o = ov.opt;
    if (o & OPT_LEVEL_DEFAULTED)
        return "0";
    if ((o & OPT_LEVEL1) && (o & OPT_ASM))
        return "1";
    if (o & OPT_LEVEL2)
        return "2";
    if (o & OPT_SPEED)
        return "3";
    if (o & OPT_SPACE)
        return "4";
    return "0";
}

void predefined_macros(arglist_t *l)
{
    arglist_addMacro(l, "_NOVIS_CODE_", nullptr);
    arglist_addMacro(l, "__STACK_COMPILED", "1");
    arglist_addMacro(l, "__STACK_HYBRID", "2");
    arglist_addMacro(l, "__STACK_REENTRANT", "4");
    // The value is the name of another macro, so the three definitions above must stay: f_stack 4
    // gives __STACK_REENTRANT, which expands to 4.
    arglist_addMacro(l, "__STACK", cf.f_stack == 2   ? "__STACK_HYBRID"
                                    : cf.f_stack == 4 ? "__STACK_REENTRANT"
                                    : cf.f_stack == 1 ? "__STACK_COMPILED"
                                                      : "0");
    static const char *const addrqual[] = {"__ADDRQUAL_IGNORE", "__ADDRQUAL_REQUEST", "__ADDRQUAL_REQUIRE",
                                           "__ADDRQUAL_REJECT"};
    // The four names get 1, 2, 4 and 8 in the order of the array, which must therefore not be
    // rearranged.
    for (unsigned i = 0; i < 4; i++)
        arglist_addMacro(l, addrqual[i], strcache_printf("%u", 1u << i));
    // __ADDRQUAL is defined only when the setting equals one of those four values; 8 gives
    // __ADDRQUAL_REJECT, the case main_qualifierOptions tests as well.
    for (unsigned i = 0; i < 4; i++)
        if (ov.addrqual == 1u << i)
            arglist_addMacro(l, "__ADDRQUAL", addrqual[i]);
    const uint32_t mode = cf.f_ccmode;
    if (mode & (CC_OVC | CC_SCD | CC_IAR)) {
        for (const char *m : {"__QV", "__QV8", "__QV__", "__QV8__"})
            arglist_addMacro(l, m, nullptr);
        arglist_addMacro(l, "__QV8_VERSION", "2500");
        if (mode == CC_SCD)
            arglist_addMacro(l, "__SCD__", nullptr);
        if (mode == CC_IAR) {
            arglist_addMacro(l, "__IAR__", nullptr);
            arglist_add(l, "--include=iar.h");
        }
        if (mode == CC_OVC)
            arglist_addMacro(l, "OR_VANE_C", nullptr);
        if (!c99()) {
            arglist_addMacro(l, "_OVC_VER_MAJOR_", "11");
            arglist_addMacro(l, "_OVC_VER_MINOR_", "50");
            arglist_addMacro(l, "_OVC_VER_PLVL_", "0");
            arglist_addMacro(l, "_OVC_VER_PATCH_", "48");
        }
    }
    if (chipinfo_isTestChip(co.device))
        arglist_addMacro(l, "_TEST_CHIP_", nullptr);
    if (ov.strict)
        arglist_addMacro(l, "__STRICT", nullptr);
    if (cf.f_runtime & RT_FLP)
        arglist_addMacro(l, "_HAS_FUNCTIONLEVELPROF_", nullptr);
    arglist_addMacro(l, "__CC_NONE", "0x0");
    arglist_addMacro(l, "__CC_RAM", "0x1");
    if (ov.codecov == 1)
        arglist_addMacro(l, "__CODECOV", "__CC_RAM");
    const uint32_t o = ov.opt;
    if (o & OPT_SPEED)
        arglist_addMacro(l, "__OPTIMIZE_SPEED__", nullptr);
    if (o & OPT_SPACE) {
        arglist_addMacro(l, "__OPTIMIZE_SIZE__", nullptr);
        arglist_addMacro(l, "__OPTIMIZE_SPACE__", nullptr);
    }
    // This needs every bit clear. A word holding just OPT_LEVEL_DEFAULTED still reports level 0
    // below but does not define this macro.
    if (o == 0)
        arglist_addMacro(l, "__OPTIMIZE_NONE__", nullptr);
    // OPT_HIGH is masked out of what the source sees. The constants defined next are there to be
    // compared with this word, and several are synonyms, such as __OPTIM_SPEED and __OPTIM_3, both
    // 0x20000.
    arglist_addMacro(l, "__OPTIM_FLAGS", strcache_printf("0x%X", o & ~OPT_HIGH));
    static const struct {
        const char *name, *value;
    } optim[] = {
        {"__OPTIM_NONE", "0x0"},       {"__OPTIM_ASM", "0x1"},      {"__OPTIM_ASMFILE", "0x2"},
        {"__OPTIM_SPEED", "0x20000"},  {"__OPTIM_3", "0x20000"},    {"__OPTIM_SPACE", "0x40000"},
        {"__OPTIM_SIZE", "0x40000"},   {"__OPTIM_S", "0x40000"},    {"__OPTIM_DEBUG", "0x80000"},
        {"__OPTIM_G", "0x80000"},      {"__OPTIM_LOCAL", "0x200000"}, {"__OPTIM_1", "0x100"},
        {"__OPTIM_2", "0x200"},
    };
    for (const auto &m : optim)
        arglist_addMacro(l, m.name, m.value);
    arglist_addMacro(l, "__OPTIM_LEVEL", optim_level());
    const char *clib = "0";
    // With neither library the value stays "0". RT_C90LIB forces "1990" even under C99, so "1999"
    // needs C99 with RT_CLIB alone.
    if (cf.f_runtime & (RT_CLIB | RT_C90LIB))
        clib = !c99() || (cf.f_runtime & RT_C90LIB) ? "1990" : "1999";
    arglist_addMacro(l, "_CLIB_VERSION", clib);
}

// The make rule's target of a source's dependency file: what the command
// makes of it, as the user spelt it.
const char *make_target(const std::string &src)
{
    // In the CC_OVC and CC_SCD modes a C source is made into a p1 file, so its rule names that.
    // Assembly sources, and C in the other modes, name the object.
    const char *ext = main_extObj();
    if (!util_isAsmName(src.c_str()) && (cf.f_ccmode == CC_OVC || cf.f_ccmode == CC_SCD))
        ext = "p1";
    return util_makeTarget(src.c_str(), ext);
}

// What one preprocessor run is for.
struct pp_run_t {
    // The defaults describe a plain macrion run that writes preprocessed text and no dependency
    // file.
    bool clang = false;
    // macrion takes one style per run, since its arguments are chosen by equality; a clang run may
    // carry both bits.
    uint32_t dep = 0;  // dependency styles of the run (DEP_LIST, DEP_GCC)
    bool p1 = false;   // clang compiles to SRC.p1
};

// made: the files the run writes.
arglist_t *preprocessor_args(const std::string &src, const pp_run_t &run, std::vector<const char *> &made)
{
    // Neither -E nor -S is added here. The caller appends the one it needs, so a clang command is
    // not complete when this returns.
    main_stage("Preprocessor");
    const bool assembly = util_isAsmName(src.c_str());
    arglist_t *l = arglist_new(run.clang ? APP_CLANG : APP_MACRION);
    add_vector(l, run.clang ? werr_options() : werr_forwardOptions());
    // One -H, whether the listing or the user asked for it.
    if ((ov.info & 0x10) || user_pp_option("-H"))
        arglist_add(l, "-H");
    if (run.clang) {
        if (macro_dump())
            arglist_add(l, "-dM");
        if (cf.f_runtime & RT_CMACROS) {
            arglist_add(l, "-U__GNUC__");
            arglist_addMacro(l, "__CLANG__", nullptr);
        }
        arglist_add(l, assembly ? "--language=assembler-with-cpp" : "--language=c");
        arglist_add(l, "-Wno-gcc-compat");
        arglist_add(l, "-std=c99");
        arglist_add(l, "-Wconversion");
        const bool scd = cf.f_ccmode == CC_SCD;
        if (scd)
            arglist_add(l, "-pedantic");
        // The CC_SCD mode has already added -pedantic, so the user's copy is dropped rather than
        // passed twice.
        for (const std::string &o : co.parserExtras)
            if (!(scd && o == "-pedantic"))
                arglist_add(l, o.c_str());
    }
    for (const std::string &a : co.ppArgs)
        arglist_add(l, a.c_str());
    const char *depfile = ov.depfile.empty() ? nullptr : strcache_dup(ov.depfile.c_str());
    if (!run.clang && run.dep) {
        arglist_add(l, run.dep == DEP_LIST ? "-Llist" : "-Lgcc");
        // macrion writes to SRC.dep or SRC.d whatever name the user gave, so the message is
        // raised, once until main_sourceReset clears the flag.
        if (depfile && !advised_2073) {
            advised_2073 = true;
            alert_noloc(2073);
        }
        if (cf.f_formats)
            arglist_add(l, "-E1");
        if (!(cf.f_dep & DEP_SYS))
            arglist_add(l, "--dep_nosys");
        if (run.dep == DEP_GCC)
            arglist_addf(l, "--dep_target=%s", make_target(src));
    } else if (run.clang) {
        if (run.dep & DEP_LIST) {
            printf("list style depency files are not supported with SCD C mode\n");
            // Flushed so that the text does not sit in the buffer while the spawned pass prints
            // its own output. The run itself goes on without the list style.
            fflush(stdout);
        }
        if (run.dep & DEP_GCC) {
            arglist_add(l, (cf.f_dep & DEP_SYS) ? "-MD" : "-MMD");
            // The dependency file counts as output of the run, so spawn_making can remove it
            // together with the main output if clang fails.
            made.push_back(depfile ? depfile : src_file(src, "d"));
            arglist_addf(l, "-MF%s", made.back());
            arglist_addf(l, "-MT%s", make_target(src));
        }
    } else if (cf.f_formats) {
        arglist_add(l, "-E1");
    }
    // macrion is always given these macros; clang gets them only with RT_CMACROS, the same flag
    // that undefines __GNUC__ above.
    if (!run.clang || (cf.f_runtime & RT_CMACROS))
        predefined_macros(l);

    // The order of the cases matters. A p1 run writes p1 even when dependencies are wanted,
    // because clang names those through -MF. A macrion dependency run has the dependency file as
    // its one output, so the text needs a run of its own.
    const char *out = run.p1                              ? src_file(src, "p1")
                      : !run.clang && run.dep == DEP_LIST ? src_file(src, "dep")
                      : !run.clang && run.dep == DEP_GCC  ? src_file(src, "d")
                      : cf.f_pre                          ? pre_only_output()
                                                          : src_file(src, main_extPre());
    if (out)
        made.push_back(out);
    if (!run.clang) {
        if (assembly)
            arglist_add(l, "-N255");
        else
            arglist_addf(l, "-N%u", cf.f_idlen);
        driver_predefinedMacros(l, APP_MACRION);
        arglist_add(l, input_of(src));
        if (out)
            arglist_addRef(l, out);
    } else {
        driver_predefinedMacros(l, APP_CLANG);
        arglist_add(l, input_of(src));
        if (out)
            arglist_addf(l, "-o%s", out);
    }
    if (!assembly)
        arglist_add(l, "--include=language_support.h");
    // These two were dealt with apart: -H was added once above, and -dM is passed only when
    // macro_dump allows it.
    for (const std::string &o : co.ppExtras)
        if (o != "-dM" && o != "-H")
            arglist_add(l, o.c_str());
    return l;
}

// Runs the pass; when it fails, what it was writing goes, so that nothing
// half-made passes for a result. Only the run's own files go: one that was
// there before the run is the user's (the passes leave it as it was).
bool spawn_making(arglist_t *l, const std::vector<const char *> &made)
{
    // Kept for the life of the process, so a file made by an earlier pass can be removed when a
    // later one fails on it. SRC.p1 is such a case: the clang run writes it, and the listing merge
    // then rewrites it.
    static std::set<std::string> ours;
    std::vector<const char *> removable;
    // Existence has to be tested before the spawn; afterwards a half-written file could not be
    // told from one that was already there.
    for (const char *f : made)
        if (f && (!osd_exists(f) || ours.count(f)))
            removable.push_back(f);
    if (app_spawn(l)) {
        // Written by this run now, whatever was there before.
        for (const char *f : made)
            if (f)
                ours.insert(f);
        return true;
    }
    for (const char *f : removable)
        util_removeFile(f);
    return false;
}

// One preprocessor run.
bool preprocess(const std::string &src, const pp_run_t &run)
{
    std::vector<const char *> made;
    arglist_t *l = preprocessor_args(src, run, made);
    if (run.clang) {
        arglist_add(l, "-E");
        // Warnings are silenced when this text is just a step on the way, because
        // run_clang_compile reads the source again and reports them then.
        if (!(cf.f_dep & DEP_STOP) && !cf.f_pre && !util_isAsmName(src.c_str()))
            arglist_add(l, "-w");
    } else if (macro_dump()) {
        arglist_add(l, "-dM");
    }
    // The text the parser reads is gone at the end; what --pre asked for
    // stays.
    if ((run.clang || !run.dep) && !cf.f_pre)
        util_addTempFile(src_file(src, main_extPre()));
    return spawn_making(l, made);
}

// The preprocessed text and the dependency files the --dep styles ask for.
bool preprocess_with_deps(const std::string &src)
{
    // Without C99, asking for both styles takes three macrion runs: text, SRC.dep and SRC.d. With
    // C99 one clang run covers the text and the styles, and under --pre the text alone. With
    // ov.scandep the text run is left out in both cases and the loop below makes one run per
    // style.
    const uint32_t styles = cf.f_dep & (DEP_LIST | DEP_GCC);
    if (!c99()) {
        advise_2095();
        if (!ov.scandep && !preprocess(src, pp_run_t{}))
            return false;
    } else if (!ov.scandep) {
        pp_run_t run;
        run.clang = true;
        run.dep = cf.f_pre ? 0 : styles;
        return preprocess(src, run);
    }
    for (uint32_t style : {DEP_LIST, DEP_GCC}) {
        if (!(styles & style))
            continue;
        pp_run_t run;
        run.clang = c99();
        run.dep = style;
        if (!preprocess(src, run))
            return false;
    }
    return true;
}

bool run_tavro_listing(const std::string &src)
{
    arglist_t *l = arglist_new(APP_TAVRO);
    add_vector(l, werr_forwardOptions());
    arglist_add(l, src.c_str());
    arglist_addRef(l, src_file(src, "lst"));
    return spawn_making(l, {src_file(src, "lst")});
}

bool run_clang_compile(const std::string &src)
{
    pp_run_t run;
    run.clang = true;
    // The dependency styles ride along with the compilation, so the direct route in compile_c
    // needs no separate preprocessing run for them.
    run.dep = cf.f_dep & (DEP_LIST | DEP_GCC);
    run.p1 = true;
    std::vector<const char *> made;
    arglist_t *l = preprocessor_args(src, run, made);
    arglist_add(l, "-S");
    if (ov.opt & OPT_LOCAL) {
        // -Xclang passes on just the one argument after it, so each such option needs its own.
        arglist_add(l, "-Xclang");
        arglist_add(l, "--minzor");
    }
    if (ov.shroud) {
        arglist_add(l, "-Xclang");
        arglist_add(l, "--shroud");
    }
    main_qualifierOptions(l, true);
    if (!ov.smartio.empty()) {
        arglist_add(l, "-Xclang");
        arglist_addf(l, "--smartioformat=%s", ov.smartio.c_str());
    }
    if (!spawn_making(l, made))
        return false;
    // The merge reads the preprocessed text as well as p1, which is why compile_c does not take
    // its direct route when a listing is wanted.
    if (!ov.asmlist)
        return true;
    // The source lines merged into the p1 file.
    arglist_t *merge = arglist_new(APP_TAVRO);
    arglist_addRef(merge, src_file(src, main_extPre()));
    arglist_addRef(merge, src_file(src, "p1"));
    return spawn_making(merge, {src_file(src, "p1")});
}

// The configuration data the parser checks pragmas against.
void config_data_options(arglist_t *l)
{
    const char *data = co.device ? config_cfgdataPath(nullptr) : nullptr;
    // Without a device or a data path both options are still passed, as "disabled", and the map is
    // not looked for.
    if (!data) {
        arglist_add(l, "--cfgdata=disabled");
        arglist_add(l, "--cfgmap=disabled");
        return;
    }
    arglist_addf(l, "--cfgdata=%s", data);
    // The map file is optional: asked for only when it is there.
    const chip_info_t *ci = co.device;
    // A non-empty alias takes precedence over the chip's own name, and the file name is lower
    // case: ABC12 is looked up as cfgmap/abc12.cfgmap in the data directory.
    const char *base = ci->c_alias && *ci->c_alias ? ci->c_alias : ci->c_name;
    const char *dat = reg_instdir(REG_DAT);
    const char *map = strcache_path_join(strcache_path_join(dat ? dat : "", "cfgmap"),
                                         strcache_lower(strcache_printf("%s.cfgmap", base)));
    // The test uses the path built here while the option takes its value from config_cfgmapPath,
    // so the two have to name the same file.
    if (osd_exists(map))
        arglist_addf(l, "--cfgmap=%s", config_cfgmapPath(nullptr));
}

// Expects the preprocessed text of src to exist already; compile_c calls it only after
// preprocess_with_deps has succeeded.
bool run_p1(const std::string &src)
{
    main_stage("Parser");
    advise_2095();
    const char *p1 = src_file(src, "p1");
    arglist_t *l = arglist_new(APP_P1);
    add_vector(l, werr_forwardOptions());
    arglist_addf(l, "--cmode=%s", main_cmodeKeyword());
    // ov.parser 2 takes precedence, so --richp1 and --leanp1 never appear together.
    if (ov.parser == 2)
        arglist_add(l, "--richp1");
    else if (ov.leanp1)
        arglist_add(l, "--leanp1");
    arglist_add(l, "-Tunsupported,s");
    arglist_add(l, "-Tdeprecated");
    arglist_add(l, "-Taddress,i");
    arglist_addf(l, "--longlong=%u", cf.f_longlong == 3 ? 1u : 0u);
    arglist_add(l, ov.sivt == 1 ? "-son" : "-soff");
    main_qualifierOptions(l, false);
    arglist_add(l, "-v");
    arglist_addf(l, "-N%u", cf.f_idlen);
    if (cf.f_formats)
        arglist_add(l, "-E1");
    // --shroud rules out -S, even when a listing or assembly output was asked for.
    if (ov.shroud)
        arglist_add(l, "--shroud");
    else if (cf.f_asmonly || ov.asmlist)
        arglist_add(l, "-S");
    if (cf.f_cref)
        arglist_addf(l, "-c%s", co.crefFile.c_str());
    if (ov.strict)
        arglist_add(l, "-strict");
    const char *pro = src_file(src, "pro");
    if (ov.proto)
        arglist_addf(l, "-p%s", pro);
    if (cf.f_ccmode & (CC_OVC | CC_SCD | CC_IAR))
        arglist_add(l, "-u");
    arglist_add(l, "-fp");
    config_data_options(l);
    if (co.device)
        arglist_addf(l, "--chipinfo=%s,%s", co.device->c_name, co.device->c_file ? co.device->c_file : "");
    for (const std::string &o : co.parserExtras)
        arglist_add(l, o.c_str());
    if (ov.opt & OPT_LOCAL)
        arglist_add(l, "--minzor");
    driver_parserOptions(l);
    // The files come after all the options and by position: the text to read, the p1 file to
    // write, then a temporary file.
    arglist_addRef(l, src_file(src, main_extPre()));
    arglist_addRef(l, p1);
    arglist_addRef(l, util_newTempFile());
    if (spawn_making(l, {p1}))
        return true;
    if (ov.proto && !cf.f_getoption) {
        std::string module = osd_basename(src.c_str());
        module = module.substr(0, module.rfind('.'));
        main_formatPrototypes(pro, module.c_str());
    }
    return false;
}

} // namespace

const char *main_cmodeKeyword()
{
    switch (cf.f_ccmode) {
    case CC_K18: return "k18";
    case CC_K18E: return "k18e";
    case CC_SCD: return "scd";
    case CC_IAR: return "iar";
    // Any mode without a case of its own, CC_OVC included, is named ovc.
    default: return "ovc";
    }
}

void main_qualifierOptions(arglist_t *l, bool clang)
{
    // Each row's modes field is a mask, and one bit shared with the current mode is enough. So rom
    // and ram serve the two K18 modes, while __rom and __ram serve CC_OVC and CC_SCD.
    constexpr uint32_t ALL = CC_OVC | CC_K18 | CC_K18E | CC_SCD | CC_IAR, IAR = CC_IAR, OVC = CC_OVC,
                       OVC_SCD = CC_OVC | CC_SCD, K18 = CC_K18 | CC_K18E;
    // keyword, letter, modes, prefix, bank, skip, message, flags (the eeprom
    // row for a device with EEPROM)
    static const app_qualifier_t table[] = {
        {"__big_endian", '0', IAR, "", false, false, 1440, 0},
        {"const", 'C', ALL, "u", false, false, 0, 0},
        {"volatile", 'V', ALL, "", false, true, 0, 0},
        {"near", 'N', ALL, "_", true, false, 0, 0},
        {"interrupt", 'I', ALL, "_", false, false, 0, 0},
        {"__irq", 'I', IAR, "", false, false, 0, 0},
        {"__fiq", 'K', IAR, "", false, false, 0, 0},
        {"persistent", 'S', ALL, "_", false, false, 0, 0},
        {"__no_init", 'S', IAR, "", false, false, 0, 0},
        {"inline", 'T', ALL, "_", false, false, 0, 0},
        {"__pack", 'Q', OVC_SCD, "", false, false, 0, 0},
        {"reentrant", 'R', ALL, "_", false, false, 0, 0},
        {"software", 'R', ALL, "_", false, false, 0, 0},
        {"nonreentrant", 'J', ALL, "_", false, false, 0, 0},
        {"compiled", 'J', ALL, "_", false, false, 0, 0},
        {"__discrete", 'U', ALL, "", false, false, 0, 0},
        {"__minzor", 'A', ALL, "x", false, false, 0, 0},
        {"eeprom", 'E', ALL, "_0", false, false, 1479, 0},
        {"eeprom", 'E', ALL, "_", false, false, 0, 1},
        {"low_priority", 'L', ALL, "_", false, false, 0, 0},
        {"high_priority", 'H', ALL, "_", false, false, 0, 0},
        {"__invariant", '0', ALL, "", false, false, 1512, 0},
        {"__stable", '0', ALL, "", false, false, 1512, 0},
        {"restrict", '0', OVC_SCD, "", false, false, 0, 0},
        {"bank0", 'W', ALL, "_s", true, false, 0, 0},
        {"bank1", 'X', ALL, "_s", true, false, 0, 0},
        {"bank2", 'Y', ALL, "_s", true, false, 0, 0},
        {"bank3", 'Z', ALL, "_s", true, false, 0, 0},
        {"bdata", 'B', OVC, "_", true, false, 0, 0},
        {"far", 'F', ALL, "u_", false, false, 0, 0},
        {"rom", 'P', K18, "u", true, false, 0, 0},
        {"ram", 'M', K18, "u", true, false, 0, 0},
        {"__rom", 'P', OVC_SCD, "u", false, false, 0, 0},
        {"__ram", 'M', OVC_SCD, "u", false, false, 0, 0},
        {"overlay", 'O', K18, "", false, false, 0, 0},
    };
    // 8 is the value published to sources as __ADDRQUAL_REJECT. It drops the rows marked as bank
    // qualifiers: near, bank0 to bank3, bdata, rom and ram.
    const bool reject = ov.addrqual == 8;
    for (const app_qualifier_t &q : table) {
        if (q.skip || !(q.modes & cf.f_ccmode) || (reject && q.bank) || !driver_qualifierAllowed(&q))
            continue;
        if (clang)
            arglist_add(l, "-Xclang");
        // The const row becomes -QCu,0,const and bank0 becomes -QW_s,0,bank0. An empty prefix
        // leaves the letter alone, as in -Q0,1512,__stable.
        arglist_addf(l, "-Q%c%s,%u,%s", q.letter, q.prefix, q.message, q.keyword);
    }
}

void compile_c(const std::string &src)
{
    // The second test ends the recursion: in the nested call usb.source equals src, so the
    // description is not generated again and the normal route follows.
    if (main_hasExt(src, "usb") && usb.source != src) {
        // The generated C stands in for the description; the
        // intermediate files keep the description's name.
        const char *c = util_get_tempfile_ext("c");
        if (!usb_generate(src.c_str(), c))
            return;
        usb = {src, c};
        compile_c(src);
        // Cleared once the nested call returns, so that input_of gives later sources their own
        // path again.
        usb = {};
        return;
    }
    if (!ov.asmlist) {
        if (ov.tavro && usb.source != src && !run_tavro_listing(src))
            return;
        // The short route makes p1 in one clang run and leaves no preprocessed text, so it is
        // closed whenever something else is wanted: a listing, --pre, a dependency scan or a stop
        // after dependencies.
        if (c99() && !cf.f_pre && !ov.scandep && !(cf.f_dep & DEP_STOP)) {
            run_clang_compile(src);
            return;
        }
    }
    // Stopping after dependencies or preprocessed text is a normal end here, not a failure, but it
    // leaves no p1 file.
    if (!preprocess_with_deps(src) || (cf.f_dep & DEP_STOP) || cf.f_pre)
        return;
    if (c99())
        run_clang_compile(src);
    else
        run_p1(src);
}

bool assemble_source(const std::string &src, unsigned flags)
{
    std::string input = src;
    if (ov.preasm || cf.f_pre) {
        if (!preprocess_with_deps(src))
            return false;
        // True means that the request was met, although no object has been made.
        if ((cf.f_dep & DEP_STOP) || cf.f_pre)
            return true;
        // Only the input changes; the object is still named after the original source in the call
        // below.
        input = src_file(src, main_extPre());
    } else if (cf.f_dep & DEP_STOP) {
        return true;
    }
    return run_assemble(src_file(src, main_extObj()), input.c_str(), flags);
}

void main_sourceReset()
{
    // Lets 2073 be raised again. The 2095 flag in main_st and the record of files in spawn_making
    // are not touched.
    advised_2073 = false;
}
