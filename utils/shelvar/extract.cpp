// The x key: listed modules (all when none are listed) written to files of
// their names; the library is only read.
#include "shelvar.h"

namespace {

void extractOne(const char *name, uint32_t)
{
    if (!lib_findModule(name))
        return;
    lib_extractBody(name);
}

void notFound(const char *name, size_t)
{
    lib_error("no such module: %s", name);
}

} // namespace

void lib_extract(const char *, const char *)
{
    lib_openBodies();
    lib_walkModules(extractOne);
    lib_forUnmatched(notFound);
}
