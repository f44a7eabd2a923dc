// The inputs of a run: every p1 file first, then the modules of the p1
// libraries that the program needs, then the merging of string literals
// and the classification of the globals.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alert.h"
#include "cg_settings.h"
#include "cmode.h"
#include "fileid.h"
#include "lex.h"
#include "libformat.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"

namespace {

// One p1 module of a library directory.
struct module_t {
    // Filled only from directory symbols of type LIB_SYM_DEFINED; the other symbols are read past
    // and dropped.
    std::vector<std::string> defs; // names the module defines
    // Borrowed from the caller's library list, which must outlive the scan. libScan compares this
    // pointer, not the text, to see whether the library is already open.
    const char *path;              // its library
    std::string name;
    int32_t libnum;                // 1-based position of the library
    uint64_t offset;               // of its text in the library
    uint32_t length;
    // Set before the module is read and never cleared, so a module is read at most once even when
    // its library cannot be opened again.
    bool scanned;
};

// The length test comes first: a name shorter than the suffix would otherwise put the compare
// before the start of the string.
bool hasSuffixNoCase(const char *s, const char *suffix)
{
    const size_t n = strlen(s), k = strlen(suffix);
    return n >= k && strcasecmp(s + n - k, suffix) == 0;
}

bool isLibraryName(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot)
        return false;
    if (strcasecmp(dot, ".lpp") == 0 || strcasecmp(dot, ".a") == 0)
        return true;
    // The ".lib" ending counts as a library only in these two modes; in others such a name is read
    // as a p1 file.
    return strcasecmp(dot, ".lib") == 0 && cmode_test(CMODE_K18 | CMODE_K18E);
}

// A NUL-terminated string of the directory; false at the end of the file.
bool libReadString(FILE *f, std::string *out)
{
    out->clear();
    for (;;) {
        const int c = getc(f);
        if (c == EOF)
            return false;
        if (c == 0)
            return true;
        out->push_back(static_cast<char>(c));
    }
}

// The p1 modules of one library's directory; a short read is fatal.
void readDirectory(FILE *f, const char *path, int32_t libnum, std::vector<module_t> *modules)
{
    auto unexpectedEnd = [path] { lexAlertAt(path, 300); };
    // One buffer serves the header and then each entry, so LIB_HEADER_SIZE must not exceed
    // LIB_ENTRY_SIZE.
    uint8_t head[LIB_ENTRY_SIZE];
    if (fread(head, 1, LIB_HEADER_SIZE, f) != LIB_HEADER_SIZE)
        unexpectedEnd();
    const lib_header_t header = lib_decodeHeader(head);
    // The header's length is kept modulo 65536: the names give the real one.
    uint64_t dirsize = 0;
    std::vector<module_t> all;
    std::string text;
    for (uint32_t m = 0; m < header.lh_count; m++) {
        if (fread(head, 1, LIB_ENTRY_SIZE, f) != LIB_ENTRY_SIZE)
            unexpectedEnd();
        const lib_module_t entry = lib_decodeEntry(head);
        module_t mod{};
        mod.path = path;
        mod.libnum = libnum;
        mod.length = entry.lm_size;
        if (!libReadString(f, &mod.name))
            unexpectedEnd();
        // The 1 is the name's NUL: "a.p1" adds LIB_ENTRY_SIZE + 5.
        dirsize += LIB_ENTRY_SIZE + mod.name.size() + 1;
        for (uint32_t s = 0; s < entry.lm_symcount; s++) {
            const int type = getc(f);
            if (type == EOF || !libReadString(f, &text))
                unexpectedEnd();
            // The 2 is the type byte and the NUL: the symbol "_main" adds 7.
            dirsize += 2 + text.size();
            if (type == LIB_SYM_DEFINED)
                mod.defs.push_back(text);
        }
        all.push_back(std::move(mod));
    }
    // A directory of 70000 bytes is recorded as 70000 - 65536 = 4464. A mismatch is only traced;
    // the counted length is the one used.
    if (dirsize % 65536 != header.lh_dirsize)
        TRACEF("directory length %llu, header %u", static_cast<unsigned long long>(dirsize), header.lh_dirsize);
    // The modules' texts follow the directory back to back in its order, so each offset is the sum
    // of the lengths before it. Modules that are not p1 must advance the sum too, or every later
    // offset would be wrong.
    uint64_t at = LIB_HEADER_SIZE + dirsize;
    for (module_t &mod : all) {
        mod.offset = at;
        at += mod.length;
        if (hasSuffixNoCase(mod.name.c_str(), ".p1"))
            modules->push_back(std::move(mod));
    }
}

// May return null, silently during a feature scan; callers have to test the result.
FILE *openLibrary(const char *path)
{
    FILE *f = osd_fopen_input(path, "rb");
    if (!f && !featureScan)
        lexAlertAt(path, 140, "library", path);
    return f;
}

// Decides on the first name that qualifies. A "$root$" name pulls in a module without being asked
// for, but only the first time that name is met in the scan; after that it goes through the needed
// test like other names.
bool takes(module_t &mod, std::set<std::string> &roots, lex_needed_fn needed)
{
    for (const std::string &name : mod.defs) {
        TRACEF("cp = \"%s\"", name.c_str());
        if (name.compare(0, 6, "$root$") == 0 && !roots.count(name)) {
            roots.insert(name);
            TRACEF("\tadd to lib_roots");
            return true;
        }
        if (needed(name.c_str())) {
            TRACEF("\tdo_lib_sym=TRUE (%s)", name.c_str());
            return true;
        }
    }
    return false;
}

// One p1 file, or standard input.
void readStream(FILE *f, const char *name)
{
    lex_input_t in{};
    in.stream = f;
    in.name = name;
    in.remaining = LEX_UNLIMITED;
    // The same steps as in lexReadModule, and the two must stay in step: a new label key and a
    // block of its own for each input, then the highest string label reached becomes the base for
    // the next one.
    lex_state.labelkey++;
    lexEnterBlock();
    lexParse(&in);
    lexLeaveBlock();
    lex_state.strlabelbase = lex_state.strlabelmax;
}

void readFile(const char *name)
{
    lex_state.inputnum++;
    lex_state.libsource = false;
    FILE *f = osd_fopen_input(name, "r");
    if (!f) {
        lexAlertAt(name, 140, "intermediate", name);
        return;
    }
    readStream(f, name);
    fclose(f);
}

// Bytes compared from the last one backwards.
int tailCompare(const void *pa, const void *pb)
{
    // The sort hands over pointers to the vector's elements, which are themselves pointers, hence
    // the double indirection.
    const auto *a = *static_cast<lex_strlit_t *const *>(pa);
    const auto *b = *static_cast<lex_strlit_t *const *>(pb);
    uint32_t i = a->length, j = b->length;
    while (i > 0 && j > 0) {
        const signed char x = static_cast<signed char>(a->bytes[--i]);
        const signed char y = static_cast<signed char>(b->bytes[--j]);
        if (x != y)
            return x > y ? -1 : 1;
    }
    // One literal is a tail of the other here. The longer goes first, so an owner is met before
    // its tails: "xbc", "abc", "bc" is the sorted order.
    if (a->length != b->length)
        return a->length > b->length ? -1 : 1;
    // Equal literals go by serial, which makes the lowest one the first met and keeps the result
    // independent of how the sort treats ties.
    return a->serial < b->serial ? -1 : a->serial > b->serial ? 1 : 0;
}

bool isTailOf(const lex_strlit_t *lit, const lex_strlit_t *owner)
{
    // An empty literal is never a tail, so it is kept as its own owner. The length test also keeps
    // the memcmp inside the owner's bytes.
    return lit->length > 0 && lit->length <= owner->length &&
           memcmp(owner->bytes + owner->length - lit->length, lit->bytes, lit->length) == 0;
}

} // namespace

// A known symbol is needed only while it is merely declared, and the needed table is then not
// consulted; that table decides only for names without a symbol. The lookup is flagged on the
// symbol whatever the answer.
bool lexIsNeeded(const char *name)
{
    if (sym_symbol_t *s = symLookup(name)) {
        s->s_flags2 |= S2_LIBLOOKUP;
        return (s->s_flags & S_DECLONLY) != 0;
    }
    return lex_state.needed && hash_haskey(lex_state.needed, strcache_dup(name));
}

void lexReadModule(lex_input_t *in)
{
    lex_state.labelkey++;
    lexEnterBlock();
    lexParse(in);
    lexLeaveBlock();
    lex_state.strlabelbase = lex_state.strlabelmax;
}

// Works in two phases: all directories are gathered first, then modules are picked from the
// combined list in library order. After each module read, the search starts again from the first,
// because reading may have created new needs; it ends when a full pass takes nothing. Each restart
// marks one module scanned, so the loop must end.
void libScan(vec_t *libraries, lex_needed_fn needed, lex_module_fn reader)
{
    std::vector<module_t> modules;
    for (uint32_t i = 0; i < vec_size(libraries); i++) {
        const char *path = static_cast<const char *>(vec_elementAt(libraries, i));
        const int kinds = fileid_is_library(path);
        if (kinds == FILEID_LIB_OBJ)
            continue;
        FILE *f = openLibrary(path);
        if (!f)
            continue;
        // A file that is no library at all is still read far enough to
        // tell a cut directory from one without p1 members.
        std::vector<module_t> found;
        // The number is the position in the list, counting skipped libraries too: the third
        // library is 3 even if the second was passed over.
        readDirectory(f, path, static_cast<int32_t>(i + 1), &found);
        fclose(f);
        if (kinds & FILEID_LIB_P1)
            for (module_t &m : found)
                modules.push_back(std::move(m));
    }
    std::set<std::string> roots;
    FILE *open = nullptr;
    const char *openPath = nullptr;
    for (bool took = true; took;) {
        took = false;
        for (module_t &mod : modules) {
            TRACEF("module = %s (scanned=%d)", mod.name.c_str(), mod.scanned ? 1 : 0);
            if (mod.scanned || !takes(mod, roots, needed))
                continue;
            mod.scanned = true;
            took = true;
            // The stream stays open across modules of one library. If reopening fails, openPath is
            // still updated, so the modules that follow from that library are marked and skipped
            // without another attempt.
            if (openPath != mod.path) {
                if (open)
                    fclose(open);
                openPath = mod.path;
                open = openLibrary(mod.path);
            }
            // fseek takes a long, so a larger offset has to be ruled out before the cast.
            if (open && mod.offset <= static_cast<uint64_t>(LONG_MAX) &&
                fseek(open, static_cast<long>(mod.offset), SEEK_SET) == 0) {
                TRACEF("Process Module:%s", mod.name.c_str());
                lex_input_t in{};
                in.stream = open;
                in.remaining = mod.length;
                in.scrambled = 1;
                in.scramblecount = 0;
                // in.name points into this string, which lives only until the end of the block, so
                // the pointer holds just while the reader runs.
                const std::string where = std::string(mod.path) + "(" + mod.name + ")";
                in.name = where.c_str();
                // Library numbers start at 1, which leaves 0 to mean that no library module is
                // being read.
                lex_state.curlibnum = mod.libnum;
                reader(&in);
                lex_state.curlibnum = 0;
            }
            // Earlier modules may define what this one needs.
            break;
        }
    }
    if (open)
        fclose(open);
}

// After the sort, everything ending in a given literal stands directly before it, so comparing
// with the current owner alone is enough. Owners stay in strlits; tails move to mergedlits with
// their owner and offset.
void lexMergeStrings()
{
    vec_t *lits = lex_state.strlits;
    if (vec_size(lits) == 0)
        return;
    vec_sort(lits, tailCompare);
    if (!lex_state.mergedlits)
        lex_state.mergedlits = vec_new();
    vec_t *kept = vec_new();
    auto *owner = static_cast<lex_strlit_t *>(vec_elementAt(lits, 0));
    for (uint32_t i = 1; i < vec_size(lits); i++) {
        auto *lit = static_cast<lex_strlit_t *>(vec_elementAt(lits, i));
        if (isTailOf(lit, owner)) {
            lit->owner = owner;
            // With "abc" as owner and "bc" as tail the offset is 3 - 2 = 1.
            lit->offset = owner->length - lit->length;
            vec_add(lex_state.mergedlits, lit);
            continue;
        }
        vec_add(kept, owner);
        owner = lit;
    }
    // The loop stores an owner only when the next one replaces it, so the last is added here.
    vec_add(kept, owner);
    vec_free(lits);
    lex_state.strlits = kept;
}

void lexReadInputs(vec_t *inputs)
{
    // Each table is made only if absent, so contents from before this call are kept.
    if (!lex_state.funclist)
        lex_state.funclist = vec_new();
    if (!lex_state.strlits)
        lex_state.strlits = vec_new();
    if (!lex_state.globals)
        lex_state.globals = vec_new();
    if (!lex_state.signatures)
        lex_state.signatures = hash_new(101, hash_strhash, hash_strcmp);
    if (!lex_state.specdefs)
        lex_state.specdefs = hash_new(101, hash_strhash, hash_strcmp);
    if (!lex_state.queryFuncs)
        lex_state.queryFuncs = hash_new(13, hash_strhash, hash_strcmp);

    vec_t *libraries = vec_new();
    if (vec_size(inputs) > 0) {
        // Counted in a pass of its own, so the total is complete before the first p1 file is
        // parsed.
        lex_state.libcount = 0;
        for (uint32_t i = 0; i < vec_size(inputs); i++)
            if (isLibraryName(static_cast<const char *>(vec_elementAt(inputs, i))))
                lex_state.libcount++;
        for (uint32_t i = 0; i < vec_size(inputs); i++) {
            const char *name = static_cast<const char *>(vec_elementAt(inputs, i));
            // Libraries are put off wherever they stand among the inputs: what is needed from them
            // is known only once every p1 file has been read.
            if (isLibraryName(name))
                vec_add(libraries, const_cast<char *>(name));
            else
                readFile(name);
        }
    } else {
        readStream(stdin, nullptr);
    }

    lex_state.libsource = lex_state.readinglib = true;
    libScan(libraries, lexIsNeeded, lexReadModule);
    lex_state.libsource = lex_state.readinglib = false;
    // A block still open can never end: its function would be lost unseen.
    if (lex_state.level > 0)
        alert(714);
    lex_state.strlabelbase = 0;
    lex_state.labelkey = 0;
    vec_free(libraries);

    // Has to follow the library scan, since modules read there can add literals too.
    lexMergeStrings();
    varspacesCollectAbsolutes();
    varspacesParentize();
    varspacesSplit();
    varspacesSort();
    lexFlushAllocList();
}
