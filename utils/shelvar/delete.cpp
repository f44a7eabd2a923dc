// The d key: the library without the listed modules. A name that matches
// no module leaves the library as it was.
#include "shelvar.h"

namespace {

void keepEntry(const char *name, uint32_t)
{
    if (!lib_findModule(name))
        lib_copyEntry();
}

void keepBody(const char *name, uint32_t)
{
    if (!lib_findModule(name))
        lib_copyBody();
}

void notFound(const char *name, size_t)
{
    lib_error("no such module: %s", name);
}

} // namespace

void lib_delete(const char *, const char *)
{
    if (!lib_listedCount())
        lib_fatal(6, "delete what ?");
    lib_openBodies();
    lib_openTemp();
    lib_walkModules(keepEntry);
    lib_forUnmatched(notFound);
    lib_rewind();
    lib_walkModules(keepBody);
    lib_finish();
}
