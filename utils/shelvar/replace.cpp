// The keys that rewrite the library: r puts modules in (replacing those of
// the same name in place, appending the others) and o moves modules to the
// front. Every rewrite writes all entries, then all bodies in the same
// order, and replaces the library only at the end.
#include "shelvar.h"

namespace {

size_t pass; // the reorder pass: listed position pass + 1 is taken in it

void replaceEntry(const char *name, uint32_t)
{
    const size_t p = lib_findModule(name);
    if (lib_listedCount() && p)
        lib_addEntry(lib_listedName(p - 1), p - 1);
    else
        lib_copyEntry();
}

void replaceBody(const char *name, uint32_t)
{
    const size_t p = lib_findModule(name);
    if (lib_listedCount() && p)
        lib_addBody(lib_listedName(p - 1), p - 1);
    else
        lib_copyBody();
}

bool takenInPass(const char *name)
{
    const size_t p = lib_findModule(name);
    return !lib_listedCount() ? pass == 0 : (p ? p == pass + 1 : pass == lib_listedCount());
}

void reorderEntry(const char *name, uint32_t)
{
    if (takenInPass(name))
        lib_copyEntry();
}

void reorderBody(const char *name, uint32_t)
{
    if (takenInPass(name))
        lib_copyBody();
}

} // namespace

void lib_replace(const char *, const char *)
{
    lib_openBodies();
    lib_openTemp();
    lib_walkModules(replaceEntry);
    lib_forUnmatched(lib_addEntry);
    lib_rewind();
    lib_walkModules(replaceBody);
    lib_forUnmatched(lib_addBody);
    lib_finish();
}

void lib_reorder(const char *, const char *)
{
    lib_openBodies();
    lib_openTemp();
    // With no names one pass copies everything.
    const size_t passes = lib_listedCount() ? lib_listedCount() + 1 : 1;
    for (pass = 0; pass < passes; pass++) {
        lib_walkModules(reorderEntry);
        lib_rewind();
    }
    for (pass = 0; pass < passes; pass++) {
        lib_walkModules(reorderBody);
        lib_rewind();
    }
    lib_finish();
}
