// The symbols and body size of a module file about to be added: the global
// symbols of an object file up to its END record, or the defined names of a
// p1 file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "libformat.h"
#include "objcode.h"
#include "objerr.h"
#include "objformat.h"
#include "objrec.h"
#include "shelvar.h"

// Result of the latest lib_moduleSymbols or lib_p1Symbols call. Both clear the table before
// refilling it, so entries and their names last only until the next call.
lib_symbol_t symtab[MAXSYM];
unsigned maxsym;

namespace {

// Set by the object file path when a recorded symbol counts as a definition. A nonzero maxsym
// can't tell that, because type 6 symbols are recorded there too.
bool defines;

void clearSymbols()
{
    for (unsigned s = 0; s < maxsym; s++)
        free(symtab[s].ls_name);
    maxsym = 0;
    defines = false;
}

// The table owns its copy of the name, which clearSymbols frees. Entry number 8000 still fits; one
// more ends the run with status 6.
void addSymbol(const char *file, const char *name, uint32_t type)
{
    if (maxsym == MAXSYM)
        lib_fatal(6, "Too many symbols in %s", file);
    symtab[maxsym].ls_name = alloc_strdup(name);
    symtab[maxsym].ls_type = type;
    maxsym++;
}

// The length of the records up to and including the first END, by their
// headers alone; 0 when the file has no well-formed END.
long endOffset(FILE *f)
{
    long at = 0;
    for (;;) {
        uint8_t h[OBJ_REC_HEADER_SIZE];
        if (fread(h, 1, sizeof h, f) != sizeof h)
            return 0;
        // The length is stored low byte first and excludes the header: bytes 0x34 0x12 mean
        // 0x1234, or 4660 bytes to skip.
        const long length = h[0] | h[1] << 8;
        at += OBJ_REC_HEADER_SIZE + length;
        if (h[2] == OBJ_REC_END)
            return at;
        // Seeking beyond the end of the file can succeed; the short header read on the next turn
        // then returns 0.
        if (fseek(f, length, SEEK_CUR) != 0)
            return 0;
    }
}

// The stream the object model reads: the file itself, or a copy of its
// records up to END when bytes follow it (the model reads every record).
FILE *recordsOnly(FILE *f)
{
    const long end = endOffset(f);
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    rewind(f);
    // Without a usable END, or with nothing after it, the model gets the original. An END whose
    // length runs past the file also lands here, leaving the error to the model.
    if (!end || end >= size)
        return f;
    FILE *copy = tmpfile();
    if (!copy)
        return f;
    char buf[LIB_BLOCK];
    for (long left = end; left > 0;) {
        const size_t want = left < LIB_BLOCK ? static_cast<size_t>(left) : size_t(LIB_BLOCK);
        if (fread(buf, 1, want, f) != want || fwrite(buf, 1, want, copy) != want) {
            fclose(copy);
            rewind(f);
            return f;
        }
        left -= static_cast<long>(want);
    }
    rewind(copy);
    // Ownership passes through this function: f is closed once the copy replaces it, so the caller
    // must go on with the returned stream. Each fallback returns f itself, open and rewound.
    fclose(f);
    return copy;
}

// Tokens of one p1 line, split at blanks, tabs and newlines.
std::vector<std::string> tokens(const char *line)
{
    std::vector<std::string> out;
    for (const char *p = line; *p;) {
        p += strspn(p, " \t\n");
        const size_t n = strcspn(p, " \t\n");
        if (n)
            out.emplace_back(p, n);
        p += n;
    }
    return out;
}

} // namespace

// Picks definitions out of "[v" lines whose storage token starts with 'e'. If the type token
// starts with '0' and the name not with '$', the name is held in pending and added only when an
// "[i" line repeats it. A newer held name replaces the older one, and a directly added name drops
// it.
uint32_t lib_p1Symbols(const char *file)
{
    FILE *f = lib_openInput(file, "r");
    clearSymbols();
    std::string pending;
    bool hasPending = false;
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        const std::vector<std::string> t = tokens(line);
        if (t.empty())
            continue;
        if (hasPending && t[0] == "[i") {
            if (t.size() > 1 && t[1] == pending) {
                addSymbol(file, pending.c_str(), LIB_SYM_DEFINED);
                hasPending = false;
            }
            continue;
        }
        if (t[0] != "[v" || t.size() < 6)
            continue;
        const std::string &name = t[1];
        size_t tIndex = 5, eIndex = 6;
        // An "->" at token 5 pushes the type to token 6 and the storage to token 8; otherwise they
        // are tokens 5 and 6.
        if (t[5] == "->") {
            tIndex = 6;
            eIndex = 8;
        }
        // The earlier size test only guarantees token 5. Since eIndex is the larger index, this
        // check covers both lookups.
        if (eIndex >= t.size())
            continue;
        const bool storage = t[eIndex][0] == 'e';
        if (t[tIndex][0] == '0' && name[0] != '$') {
            if (storage) {
                pending = name;
                hasPending = true;
            }
        } else if (storage) {
            addSymbol(file, name.c_str(), LIB_SYM_DEFINED);
            hasPending = false;
        }
    }
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    fclose(f);
    // Testing maxsym is enough here, as this path adds nothing but defined names.
    if (!maxsym)
        lib_warning("module %s defines no symbols", file);
    return size > 0 ? static_cast<uint32_t>(size) : 0;
}

uint32_t lib_moduleSymbols(const char *file)
{
    if (lib_endsWith(file, ".p1"))
        return lib_p1Symbols(file);
    FILE *f = lib_openInput(file, "rb");
    clearSymbols();
    objcode_t *obj = objcode_new();
    if (!obj)
        lib_fatal(6, "out of memory");
    f = recordsOnly(f);
    if (!objcode_read(obj, f)) {
        objerr_t *errors = objcode_getErrors(obj);
        if (objerr_count(errors)) {
            const objerr_entry_t e = objerr_get(errors, 0);
            // The message is taken as a string before obj is freed, because lib_badFormat doesn't
            // return and the cleanup has to come first.
            std::string text = objerr_toString(&e);
            objcode_free(obj);
            fclose(f);
            lib_badFormat(file, text.c_str());
        }
        objcode_free(obj);
        fclose(f);
        return 0;
    }
    uint64_t size = 0;
    for (uint32_t r = 0; r < objcode_countRecords(obj); r++) {
        objrec_t *rec = objcode_getRecord(obj, r);
        // Added before the type is examined, so the END record that stops the loop is counted in
        // the body size.
        size += objrec_getTotalLength(rec);
        const uint32_t type = objrec_getType(rec);
        if (type == OBJ_REC_SYM) {
            for (uint32_t s = 0; s < objrec_countSyms(rec); s++) {
                const uint32_t st = objrec_getSymType(rec, s);
                // Of the symbols with flag bit 16, types 0, 2 and 6 are recorded, but type 6 alone
                // leaves defines unset, so a module with only those still gets the warning.
                if ((objrec_getSymFlags(rec, s) & 16) && (st == 0 || st == 2 || st == 6)) {
                    addSymbol(file, objrec_getSymName(rec, s), st);
                    if (st != 6)
                        defines = true;
                }
            }
        } else if (type == OBJ_REC_DABS) {
            for (uint32_t d = 0; d < objrec_countDabs(rec); d++) {
                if (const char *name = objrec_getDabsName(rec, d)) {
                    addSymbol(file, name, LIB_SYM_DEFINED);
                    defines = true;
                }
            }
        } else if (type == OBJ_REC_END) {
            break;
        }
    }
    objcode_free(obj);
    fclose(f);
    if (!defines)
        lib_warning("module %s defines no symbols", file);
    // The sum is kept in 64 bits so that a total over UINT32_MAX is caught here instead of
    // wrapping in the cast.
    if (size > UINT32_MAX)
        lib_fatal(6, "module too large: %s", file);
    return static_cast<uint32_t>(size);
}
