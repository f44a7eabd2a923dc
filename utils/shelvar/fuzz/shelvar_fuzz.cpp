// Fuzz target for the librarian's library reading: any bytes, as a library,
// are listed, searched and asked to drop a module they do not hold. Each
// run must end with a message or a result, never read outside its buffers
// or loop without end, and the library must stay as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "shelvar.h"

namespace {

struct stopped_t {
    int status;
};

std::string dir;

std::string slurp(const std::string &path)
{
    std::string s;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        for (int c; (c = getc(f)) != EOF;)
            s.push_back(static_cast<char>(c));
        fclose(f);
    }
    return s;
}

template <typename F> void attempt(F &&f)
{
    try {
        f();
    } catch (stopped_t &) {
    }
    shelvar_reset();
    alert_reset();
}

} // namespace

[[noreturn]] void cleanup(int status)
{
    throw stopped_t{status};
}

const char *osd_tool_name()
{
    return "shelvar";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int quiet = open("/dev/null", O_WRONLY);
    if (dir.empty()) {
        char tmpl[] = "/tmp/shelvar-fuzz-XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        dir = tmpl;
        atexit([] {
            remove((dir + "/fz.lib").c_str());
            rmdir(dir.c_str());
        });
    }
    const std::string lib = dir + "/fz.lib";
    if (FILE *f = fopen(lib.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    const std::string before(reinterpret_cast<const char *>(data), size);
    fflush(stdout);
    const int out = dup(1), err = dup(2);
    dup2(quiet, 1);
    dup2(quiet, 2);
    char *zz[] = {const_cast<char *>("zz.obj")};
    attempt([&] {
        lib_open(lib.c_str(), 's');
        lib_setModules(0, nullptr);
        lib_listSymbols("", nullptr);
    });
    attempt([&] {
        lib_open(lib.c_str(), 'm');
        lib_setModules(0, nullptr);
        lib_listModules("d", "main");
    });
    attempt([&] {
        lib_open(lib.c_str(), 'd');
        lib_setModules(1, zz);
        lib_delete("", nullptr);
    });
    fflush(stdout);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    if (slurp(lib) != before) {
        fprintf(stderr, "the library changed\n");
        abort();
    }
    return 0;
}
