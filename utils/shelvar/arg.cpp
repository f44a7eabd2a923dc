// The command line of the librarian, its settings, messages and the list
// of module names the command gives.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "alert.h"
#include "cmdline.h"
#include "cmode.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "registry.h"
#include "shelvar.h"

// Turns the librarian's arguments into global settings, a key and a list of module names, then
// hands control to the key's function. shelvar_run drives this: options come first, then the key
// with its subkeys and symbol, the library and the names. Key functions check modules with
// lib_findModule, which marks the names it finds, and lib_forUnmatched passes on the rest, so the
// walk over the library has to come before it. lib_errors decides the exit status of a run that
// reaches its end.
bool lib_noWarnings, lib_quiet, lib_baseNames, lib_unscramble = true, lib_p1Args;
int16_t lib_width = 80;
unsigned lib_errors;

namespace {

struct listed_t {
    std::string name;
    bool matched = false;
    uint32_t size = 0;
};
std::vector<listed_t> listed;

// The position of a letter here picks the function in lib_keyTable, so both must keep one order: x
// is at 2, and entry 2 is lib_extract.
const char KEYS[] = "rdxmso";
void (*const lib_keyTable[])(const char *, const char *) = {
    lib_replace, lib_delete, lib_extract, lib_listModules, lib_listSymbols, lib_reorder,
};

void vmessage(const char *format, va_list ap, const char *tail)
{
    fflush(stdout);
    vfprintf(stderr, format, ap);
    fprintf(stderr, "%s\n", tail);
}

[[noreturn]] void keys()
{
    fprintf(stderr, "Keys: r(eplace), d(elete), (e)x(tract), m(odules), s(ymbols), (re)o(rder)\n");
    cleanup(6);
}

bool prefixed(const char *text, const char *prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// The letters of one option argument; w and p use up the rest of it.
void letters(const char *p)
{
    for (; *p; p++) {
        switch (tolower(static_cast<unsigned char>(*p))) {
        case 'w':
            lib_noWarnings = true;
            return;
        case 'q':
            lib_noWarnings = lib_quiet = true;
            break;
        case 'i':
            lib_baseNames = true;
            break;
        case 'u':
            // A second u undoes the first.
            lib_unscramble = !lib_unscramble;
            break;
        case 'p': {
            if (!isdigit(static_cast<unsigned char>(p[1])))
                lib_usage();
            long width = strtol(p + 1, nullptr, 10);
            // Clamped before narrowing, as 40000 would not fit in int16_t; it becomes 32767.
            lib_width = static_cast<int16_t>(width > INT16_MAX ? INT16_MAX : width);
            return;
        }
        default:
            lib_usage();
        }
    }
}

// "--" options: a match uses up the argument, otherwise its letters count.
void longOption(const char *arg)
{
    const char *o = arg + 2;
    if (strcasecmp(o, "ver") == 0) {
        reg_print_version("librarian");
        cleanup(0);
    }
    if (prefixed(o, "edf=") || prefixed(o, "emax=") || prefixed(o, "msgdisable="))
        return;
    if (prefixed(o, "cmode=")) {
        cmode_set(o + 6);
        return;
    }
    if (prefixed(o, "qvdebug=")) {
        db_parse_options(arg);
        return;
    }
    if (werr_isOption(arg)) {
        werr_option(arg, 0);
        return;
    }
    // So --q acts as -q does, and a bare -- changes nothing.
    letters(o);
}

} // namespace

void lib_fatal(int status, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vmessage(format, ap, "");
    va_end(ap);
    cleanup(status);
}

void lib_error(const char *format, ...)
{
    // Counted even when quiet: lib_rewind stops on it, and shelvar_run exits with 1.
    lib_errors++;
    if (lib_quiet)
        return;
    va_list ap;
    va_start(ap, format);
    vmessage(format, ap, "");
    va_end(ap);
}

void lib_warning(const char *format, ...)
{
    if (lib_noWarnings)
        return;
    va_list ap;
    va_start(ap, format);
    vmessage(format, ap, " (warning)");
    va_end(ap);
}

void lib_badFormat(const char *file, const char *text)
{
    lib_fatal(6, "Bad object code format: %s: %s", file, text);
}

void lib_usage()
{
    fprintf(stderr, "Usage: shelvar [-w][-pwidth] key [subkeys symbol] file.lib [modules ...]\n");
    cleanup(6);
}

bool lib_endsWith(const char *name, const char *suffix)
{
    const size_t n = strlen(name), s = strlen(suffix);
    return n >= s && strcasecmp(name + n - s, suffix) == 0;
}

void lib_setModules(size_t count, char *const *names)
{
    listed.assign(count, listed_t());
    for (size_t i = 0; i < count; i++)
        listed[i].name = names[i];
}

size_t lib_listedCount()
{
    return listed.size();
}

const char *lib_listedName(size_t index)
{
    return listed.at(index).name.c_str();
}

namespace {

// A listed name as it is compared with the library's module names.
const char *listedKey(size_t i)
{
    return lib_baseNames ? osd_basename(listed[i].name.c_str()) : listed[i].name.c_str();
}

} // namespace

// Returns the place of the name counted from 1, or 0 when it is not listed; an empty list accepts
// every module. The search runs from the end and marks one entry: with a.obj, b.obj, a.obj listed,
// A.OBJ gives 3 and only the last entry is marked.
size_t lib_findModule(const char *name)
{
    if (listed.empty())
        return 1;
    for (size_t i = listed.size(); i-- > 0;) {
        if (strcasecmp(listedKey(i), name) == 0) {
            listed[i].matched = true;
            return i + 1;
        }
    }
    return 0;
}

// fn gets the name as it was given, path included, and its place counted from 0, one less than
// lib_findModule would return.
void lib_forUnmatched(void (*fn)(const char *name, size_t index))
{
    // A name listed twice counts at its last place, as in lib_findModule:
    // replacing must not put two modules of one name in the library.
    for (size_t i = 0; i < listed.size(); i++) {
        if (listed[i].matched)
            continue;
        bool later = false;
        for (size_t j = i + 1; j < listed.size() && !later; j++)
            later = strcasecmp(listedKey(i), listedKey(j)) == 0;
        if (!later)
            fn(listed[i].name.c_str(), i);
    }
}

// lib_addEntry records the size here and lib_addBody later copies exactly that many bytes, so that
// entry and body agree.
void lib_setListedSize(size_t index, uint32_t size)
{
    listed.at(index).size = size;
}

uint32_t lib_listedSize(size_t index)
{
    return listed.at(index).size;
}

void shelvar_run(int argc, char **argv)
{
    const char *cmdfile = argc == 2 && argv[1][0] == '@' ? argv[1] : nullptr;
    if (getargs_main(&argc, &argv, "shelvar"))
        fclose(stdin);
    std::vector<char *> args(argv, argv + argc);
    if (args.empty())
        args.push_back(const_cast<char *>("shelvar"));
    // Done before lib_open, which needs lib_p1Args to tell what kind of library a .a name means.
    for (size_t i = 1; i < args.size(); i++)
        if (args[i][0] != '-' && lib_endsWith(args[i], ".p1"))
            lib_p1Args = true;
    if (args.size() < 2)
        lib_usage();
    size_t i = 1;
    for (; i < args.size() && args[i][0] == '-'; i++) {
        if (args[i][1] == '-')
            longOption(args[i]);
        else
            letters(args[i] + 1);
    }
    if (db_get_flags()) {
        if (cmdfile)
            TRACEF("%s", cmdfile);
        db_print_argv(static_cast<int>(args.size()), args.data());
    }
    if (args.size() - i < 2)
        lib_usage();
    const char *keyArg = args[i++];
    // strchr would also find the terminating zero, at index 6 and past the table, so an empty key
    // is turned away first.
    const char *k = keyArg[0] ? strchr(KEYS, tolower(static_cast<unsigned char>(keyArg[0]))) : nullptr;
    if (!k)
        keys();
    const char *subkeys = keyArg + 1, *symbol = nullptr;
    // Letters after the key call for a symbol argument: in "md main x.lib" the subkeys are d, the
    // symbol is main and x.lib is the library.
    if (*subkeys) {
        if (i >= args.size())
            lib_usage();
        symbol = args[i++];
    }
    if (i >= args.size())
        lib_usage();
    const char *library = args[i++];
    // Base names count for replacing alone; with other keys the listed names are compared whole.
    if (*k != 'r')
        lib_baseNames = false;
    lib_open(library, *k);
    lib_setModules(args.size() - i, args.data() + i);
    lib_keyTable[k - KEYS](subkeys, symbol);
    cleanup(lib_errors ? 1 : 0);
}

// Puts back the starting values, which must agree with the initializers above, so that another run
// in the same process does not inherit settings, errors or names.
void shelvar_reset()
{
    lib_cleanupFiles();
    lib_noWarnings = lib_quiet = lib_baseNames = lib_p1Args = false;
    lib_unscramble = true;
    lib_width = 80;
    lib_errors = 0;
    listed.clear();
}
