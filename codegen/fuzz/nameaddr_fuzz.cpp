// Fuzz target for the reader of --sfrs= and --intfuncs= files: any text
// gives a table or the fatal read error, and every entry has a name.
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alert.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "hash.h"
#include "cg_fuzz_support.h"

namespace {

using cgfuzz::running;
using cgfuzz::stopped;

int checkEntry(void *, const void *key, void *value)
{
    const auto *e = static_cast<const cg_nameaddr_t *>(value);
    if (!e->name || !*e->name || strcmp(static_cast<const char *>(key), e->name) != 0)
        abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    cgfuzz::quietMessages(1000);
    static const std::string file = "/tmp/nameaddr_fuzz." + std::to_string(getpid());
    FILE *f = fopen(file.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    if (setjmp(stopped) == 0) {
        running = true;
        hash_t *t = cg_readNameAddrFile(file.c_str(), "sfr addresses file");
        hash_forEach(t, nullptr, checkEntry);
    }
    running = false;
    remove(file.c_str());
    return 0;
}
