// Writes the ZEP18 devices' register equates, one "<device>.cgen.inc" per
// device of the device files, for the start-up code and the code generator's
// output to include. Usage: cgen_inc <device file>... <output directory>.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chip.h"
#include "chipinfo.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "cgen_inc";
}

namespace {

struct run_t {
    std::string dir;
    std::set<std::string> written;
    bool failed = false;
};

std::string lower(const char *s)
{
    std::string out = s ? s : "";
    for (char &c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

int device(void *context, chip_info_t *ci)
{
    auto *run = static_cast<run_t *>(context);
    if (!ci->c_arch || !ci->c_arch->name || strncmp(ci->c_arch->name, "ZEP18", 5) != 0)
        return 0;
    const std::string base = lower(ci->c_alias && *ci->c_alias ? ci->c_alias : ci->c_name);
    if (!run->written.insert(base).second)
        return 0;
    // Registers by address, each name and alias once.
    std::vector<std::pair<uint32_t, std::string>> equates;
    const chip_sfrtab_t *tab = make_sfrtab(ci);
    for (uint32_t i = 0; tab && tab->sfrs && i < vec_size(tab->sfrs); i++) {
        auto *sfr = static_cast<const chip_sfr_t *>(vec_elementAt(tab->sfrs, i));
        if (sfr->sfr_name)
            equates.push_back({sfr->sfr_address, sfr->sfr_name});
        for (uint32_t a = 0; sfr->sfr_aliases && a < vec_size(sfr->sfr_aliases); a++)
            equates.push_back({sfr->sfr_address, static_cast<const char *>(vec_elementAt(sfr->sfr_aliases, a))});
    }
    std::sort(equates.begin(), equates.end());
    const std::string path = run->dir + "/" + base + ".cgen.inc";
    const std::string temp = path + ".tmp";
    FILE *f = fopen(temp.c_str(), "w");
    if (!f) {
        fprintf(stderr, "cgen_inc: can't create %s: %s\n", temp.c_str(), strerror(errno));
        run->failed = true;
        return 0;
    }
    fprintf(f, "; Registers of the %s, from the device data.\n", ci->c_alias && *ci->c_alias ? ci->c_alias : ci->c_name);
    // The code generator writes register names in lower case; assembly
    // written by hand may use the device data's spelling.
    std::set<std::string> names;
    for (const auto &e : equates)
        for (const std::string &name : {e.second, lower(e.second.c_str())})
            if (names.insert(name).second)
                fprintf(f, "%s\tequ\t0%Xh\n", name.c_str(), e.first);
    if (fclose(f) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "cgen_inc: can't write %s\n", path.c_str());
        remove(temp.c_str());
        run->failed = true;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: cgen_inc <device file or directory>... <output directory>\n");
        return 2;
    }
    // A file or a directory of device files each; the first description of
    // a device wins, so the device files of their own go first.
    run_t run;
    run.dir = argv[argc - 1];
    for (int i = 1; i < argc - 1; i++)
        chipinfo_forEach(argv[i], &run, device);
    if (run.written.empty()) {
        fprintf(stderr, "cgen_inc: no ZEP18 device in the device files\n");
        return 1;
    }
    return run.failed ? 1 : 0;
}
