// A test installation: a copy of the build's installation tree in which
// chosen programs are replaced by the stand-in pass. Programs find their
// installation from their own path, so everything is copied, not linked.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct test_install_t {
    std::string version_dir; // <root>/qv8/v2.50
    std::string zep_bin;     // <version_dir>/zep/bin
};

// Lays out dest/qv8/v2.50 from source_version_dir: every directory and data
// file, the programs named in programs (from zep/bin), and the stand-in
// under each name of standins (in zep/bin). A name with a "/" is a path
// below the version directory instead (e.g. "bin/qv8-cc", or "bin/qv-ccov"
// for the outside coverage tool the code generator runs). Other programs
// are left out, so a pass that is neither copied nor stood in for is missing.
inline test_install_t lay_out_test_installation(const std::string &dest, const std::string &source_version_dir,
                                                const std::vector<std::string> &programs,
                                                const std::vector<std::string> &standins,
                                                const std::string &standin_program)
{
    namespace fs = std::filesystem;
    test_install_t t;
    t.version_dir = dest + "/qv8/v2.50";
    t.zep_bin = t.version_dir + "/zep/bin";
    const fs::path src(source_version_dir);
    fs::create_directories(t.version_dir);
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(src)) {
        const fs::path rel = fs::relative(e.path(), src);
        const fs::path to = fs::path(t.version_dir) / rel;
        if (e.is_directory()) {
            fs::create_directories(to);
            continue;
        }
        const bool executable = (e.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        const bool in_zep_bin = rel.parent_path() == fs::path("zep/bin");
        if (executable) {
            bool wanted = false;
            for (const std::string &p : programs)
                wanted = wanted || (p.find('/') == std::string::npos ? in_zep_bin && rel.filename() == p : rel == p);
            if (!wanted)
                continue;
        }
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
    }
    for (const std::string &s : standins) {
        const fs::path to = s.find('/') == std::string::npos ? fs::path(t.zep_bin) / s : fs::path(t.version_dir) / s;
        fs::create_directories(to.parent_path());
        fs::copy_file(standin_program, to, fs::copy_options::overwrite_existing);
    }
    return t;
}

// One run of the stand-in as its log records it.
struct standin_run_t {
    std::string argv0;
    std::vector<std::string> raw;  // the arguments as given
    std::vector<std::string> args; // after command-file expansion
};

// A fresh working directory below root for one test, with its own temporary
// directory and stand-in log, and none of the environment a run may inherit.
struct standin_workdir_t {
    std::string dir, tmp, log;
};

inline bool make_standin_workdir(const std::string &root, standin_workdir_t &w)
{
    std::string tmpl = root + "/work-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        return false;
    w.dir = tmpl;
    w.tmp = w.dir + "/tmp";
    w.log = w.dir + "/standin.log";
    std::filesystem::create_directory(w.tmp);
    setenv("TMPDIR", w.tmp.c_str(), 1);
    setenv("QV8_STANDIN_LOG", w.log.c_str(), 1);
    for (const char *v : {"TEMP", "TMP", "QV8_STANDIN_EXIT", "QV8_STANDIN_WAIT", "OVC_WARN_FORMAT", "OVC_ERR_FORMAT",
                          "OVC_MSG_FORMAT", "QV8_OPTIONS"})
        unsetenv(v);
    return true;
}

// The runs of a stand-in log in order.
inline std::vector<standin_run_t> read_standin_log(const std::string &path)
{
    std::vector<standin_run_t> runs;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return runs;
    std::string all;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        all.append(buf, n);
    fclose(f);
    size_t at = 0;
    while (at < all.size()) {
        size_t sp = all.find(' ', at), colon = all.find(':', sp);
        if (sp == std::string::npos || colon == std::string::npos)
            break;
        const std::string tag = all.substr(at, sp - at);
        const size_t len = std::stoul(all.substr(sp + 1, colon - sp - 1));
        const std::string text = all.substr(colon + 1, len);
        at = colon + 1 + len + 1;
        if (tag == "RUN")
            runs.push_back({text, {}, {}});
        else if (!runs.empty())
            (tag == "RAW" ? runs.back().raw : runs.back().args).push_back(text);
    }
    return runs;
}
