// The listing keys: m lists modules (optionally those with a symbol), s
// lists each module's symbols.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "alert.h"
#include "libformat.h"
#include "osdep.h"
#include "shelvar.h"

namespace {

// The m key.
bool definedSelection;
// Null when the m key has no subkeys; listModule then skips the symbol filter and the type line.
const char *wanted;
bool found;
unsigned foundType;
uint32_t lastTime;

// The s key.
int perLine;
int onLine;

// Walk callback that reports through found and foundType. A leading underscore in the module's
// symbol is optional, so a wanted "main" also matches "_main". The walk isn't stopped at a match,
// so a later match overwrites foundType.
void matchSymbol(const char *name, unsigned type)
{
    // The reference selection is the unscramble switch: on unless -U.
    if (type == LIB_SYM_DEFINED ? !definedSelection : !lib_unscramble)
        return;
    if (strcmp(name, wanted) == 0 || (name[0] == '_' && strcmp(name + 1, wanted) == 0)) {
        found = true;
        foundType = type;
    }
}

void listModule(const char *name, uint32_t time)
{
    if (!lib_findModule(name))
        return;
    if (wanted) {
        found = false;
        lib_walkSymbols(matchSymbol);
        if (!found)
            return;
    }
    // Modules are grouped under their time: a run of equal times gets one heading, and a module
    // with time 0 gets none.
    if (time && time != lastTime) {
        osd_time(nullptr); // fixes the time zone
        const time_t t = time;
        fputs(ctime(&t), stdout);
        lastTime = time;
    }
    printf("%*s%s\n", 16, "", name);
    if (wanted)
        printf("%*s %c\n", 16, "", lib_typeLetter(foundType));
}

void printSymbol(const char *name, unsigned type)
{
    // The indent waits for the next symbol, so a line that fills up exactly leaves no stray blanks
    // after it.
    if (onLine == perLine) {
        printf("%*s", 16, "");
        onLine = 0;
    }
    printf("%c %s", lib_typeLetter(type), name);
    onLine++;
    fputs(onLine == perLine ? "\n" : "  ", stdout);
}

void listSymbolsOf(const char *name, uint32_t)
{
    if (!lib_findModule(name))
        return;
    printf("%s\n%*s", name, 16, "");
    onLine = 0;
    lib_walkSymbols(printSymbol);
    // A full last line already got its newline from printSymbol; only a partly filled one needs it
    // here.
    if (onLine > 0 && onLine < perLine)
        putchar('\n');
}

void notFound(const char *name, size_t)
{
    lib_error("no such module: %s", name);
}

} // namespace

void lib_listModules(const char *subkeys, const char *symbol)
{
    definedSelection = false;
    wanted = nullptr;
    lastTime = 0;
    if (subkeys && *subkeys) {
        wanted = symbol;
        for (const char *p = subkeys; *p; p++) {
            if (*p == 'd' || *p == 'D') {
                definedSelection = true;
            } else if (*p == 'u' || *p == 'U') {
                lib_unscramble = true;
            } else {
                fprintf(stderr, "Subkeys: d(defined) u(ndefined)\n");
                cleanup(6);
            }
        }
    }
    lib_walkModules(listModule);
}

void lib_listSymbols(const char *, const char *)
{
    // A width of 80 gives (80 - 32) / 36 = 1 symbol per line, 104 gives 2. Narrow widths are
    // raised to 1, since printSymbol ends a line only when its count reaches perLine.
    perLine = (lib_width - 32) / 36;
    if (perLine <= 0)
        perLine = 1;
    lib_walkModules(listSymbolsOf);
    lib_forUnmatched(notFound);
}
