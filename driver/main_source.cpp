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



bool run_preprocess(const std::string &src)
{
    main_stage("Preprocessor");
    arglist_t *l = arglist_new(APP_MACRION);
    arglist_addf(l, "-N%u", cf.f_idlen);
    driver_predefinedMacros(l, 1);
    for (const std::string &a : co.ppArgs)
        arglist_add(l, a.c_str());
    for (const std::string &a : co.ppExtras)
        arglist_add(l, a.c_str());
    if (cf.f_formats)
        arglist_add(l, "-E1");
    arglist_add(l, src.c_str());
    const char *pre = util_intermediateName(src.c_str(), main_extPre());
    if (!cf.f_pre)
        util_addTempFile(pre);
    arglist_addRef(l, pre);
    return app_spawn(l) != 0;
}

bool run_parse(const std::string &src)
{
    const char *pre = util_intermediateName(src.c_str(), main_extPre());
    const char *p1 = util_intermediateName(src.c_str(), "p1");
    main_stage("Parser");
    arglist_t *l;
    if (cf.f_std == 2) {
        l = arglist_new(APP_CLANG);
        arglist_add(l, pre);
        arglist_addf(l, "-o%s", p1);
        arglist_add(l, "-S");
    } else {
        l = arglist_new(APP_P1);
        arglist_add(l, "--cmode=ovc");
        arglist_add(l, "-v");
        arglist_addf(l, "-N%u", cf.f_idlen);
        if (cf.f_cref)
            arglist_addf(l, "-c%s", co.crefFile.c_str());
        for (const std::string &a : co.parserExtras)
            arglist_add(l, a.c_str());
        if (co.device) {
            const char *data = config_cfgdataPath(nullptr);
            arglist_addf(l, "--cfgdata=%s", data ? data : "disabled");
        }
        driver_parserOptions(l);
        arglist_addRef(l, pre);
        arglist_addRef(l, p1);
        arglist_addRef(l, util_newTempFile());
    }
    const bool ok = app_spawn(l) != 0;
    if (!ok && cf.f_pass1)
        util_removeFile(p1);
    return ok;
}

void compile_c(const std::string &src)
{
    if (run_preprocess(src) && !cf.f_pre && !(cf.f_dep & DEP_STOP))
        run_parse(src);
}

