// Where the generated start-up code lives. Each run writes it in a private
// directory of its own, so that parallel links into one directory never
// share it; with --runtime keep the files are renamed into place after the
// link, and never over a file of the user's.
#include "main_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "chipinfo.h"
#include "hexdata.h"
#include "ihex.h"
#include "options.h"
#include "osdep.h"
#include "osdep_path.h"
#include "state.h"
#include "stringcache.h"
#include "util.h"
#include "zep18_memory.h"

namespace {

const char *const startup_mark = "Auto-generated runtime startup code for ";

std::string full_path(const std::string &path)
{
    char *full = osd_fullpath(path.c_str());
    char *n = osd_normalize_path(full);
    free(full);
    std::string s = n;
    free(n);
    return s;
}

bool same_file(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return full_path(a) == full_path(b);
}

// A start-up file that this driver wrote, by its comment header.
bool driver_made(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char head[512];
    const size_t n = fread(head, 1, sizeof head - 1, f);
    fclose(f);
    head[n] = 0;
    return strstr(head, startup_mark) != nullptr;
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The kept pair may go to base: its assembly file is absent or ours, and
// its object is absent or the partner of our assembly file.
bool free_for_us(const std::string &base)
{
    const std::string as = base + main_extAs(), obj = base + main_extObj();
    const bool asOurs = exists(as) && driver_made(as);
    if (exists(as) && !asOurs)
        return false;
    return !exists(obj) || asOurs;
}

std::string kept_base()
{
    return strcache_path_join(co.intdir.empty() ? "." : co.intdir.c_str(), "startup.");
}

// Moves from onto to at once; across file systems through a private name
// beside to.
bool place(const std::string &from, const std::string &to)
{
    if (rename(from.c_str(), to.c_str()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    std::string tmp = to + ".XXXXXX";
    const int out = mkstemp(tmp.data());
    if (out < 0)
        return false;
    FILE *in = fopen(from.c_str(), "rb");
    bool ok = in != nullptr;
    char buf[8192];
    for (size_t n; ok && (n = fread(buf, 1, sizeof buf, in)) > 0;)
        ok = write(out, buf, n) == static_cast<ssize_t>(n);
    if (in)
        fclose(in);
    ok = close(out) == 0 && ok && chmod(tmp.c_str(), 0644) == 0 && rename(tmp.c_str(), to.c_str()) == 0;
    if (!ok)
        remove(tmp.c_str());
    return ok;
}

} // namespace

void startup_checkNames()
{
    if ((cf.f_runtime & RT_NO_STARTUP) || !(cf.f_runtime & RT_KEEP))
        return;
    // Only a link writes start-up code.
    if (cf.f_pre || (cf.f_dep & DEP_STOP) || (cf.f_output & OUT_LIB) || cf.f_asmonly || cf.f_compile || cf.f_pass1)
        return;
    const std::string base = kept_base();
    const std::string kept[] = {base + main_extAs(), base + main_extObj()};
    auto check = [&](const std::string &input) {
        for (const std::string &k : kept)
            if (same_file(input, k))
                alert_noloc(2371, input.c_str(), k.c_str());
    };
    for (const std::vector<std::string> *l : {&co.csrc, &co.asmsrc, &co.p1files, &co.objects, &co.hexinputs})
        for (const std::string &in : *l)
            check(in);
    // The object a source is assembled into is an input of the link too.
    for (const std::string &src : co.asmsrc)
        check(util_intermediateName(src.c_str(), main_extObj()));
}

const char *startup_privateBase()
{
    char *dir = osd_tempdir();
    if (!dir)
        alert_noloc(2082);
    const char *base = strcache_path_join(dir, "startup.");
    free(dir);
    return base;
}

void startup_keep(const char *privateBase)
{
    if (!privateBase || !(cf.f_runtime & RT_KEEP))
        return;
    std::string to = kept_base();
    if (!free_for_us(to)) {
        const std::string taken = to + main_extAs();
        to = strcache_path_join(co.intdir.empty() ? "." : co.intdir.c_str(),
                                util_baseWithExt(co.outname.c_str(), "startup."));
        const std::string other = to + main_extAs();
        if (!free_for_us(to)) {
            alert_noloc(2373, taken.c_str(), other.c_str());
            return;
        }
        alert_noloc(2372, taken.c_str(), other.c_str());
    }
    for (const char *ext : {main_extAs(), main_extObj(), "lst"}) {
        const std::string from = std::string(privateBase) + ext;
        if (exists(from) && !place(from, to + ext))
            alert_noloc(2374, (to + ext).c_str());
    }
}

void startup_checkResetVector(const char *hex)
{
    if (!co.device || !hex)
        return;
    FILE *f = fopen(hex, "r");
    if (!f)
        return;
    ihex_t *ih = ihex_new();
    const uint32_t reset = driver_codeOffsetValue();
    if (ihex_read(ih, f)) {
        const hexdata_t *img = ihex_getHexData(ih);
        // A program whose code lies elsewhere would start on erased memory.
        const uint32_t top = co.device->c_romtop;
        if (top > reset && hex_anyByte(img, 0, top + 1) && !hex_hasByte(img, reset))
            alert_noloc(2375, static_cast<unsigned long>(reset));
    }
    ihex_free(ih);
    fclose(f);
}
