#include "zep1x_pragma.h"

#include <strings.h>

#include <cstring>

#include "alert.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_phases.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "hash.h"
#include "mach.h"
#include "metadata.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

namespace {

// The status bits the metadata keeps whatever the pragmas say.
constexpr uint64_t FIO_STATUS_BITS = 0x1800000;

struct fio_func_t {
    const char *name;
    uint64_t flags;
};

struct abs_func_t {
    const char *name;
    uint64_t address;
};

hash_t *flagNames; // name to md_flag_t
hash_t *fioflags_tab; // assembler name to fio_func_t
hash_t *absFunctions; // address to abs_func_t

// Printf and scanf flags share one name table. A name that occurs twice is reported and keeps its
// first row. The values point into the md_ flag arrays, so they are not freed with the table.
void buildFlagNames()
{
    flagNames = hash_new(61, hash_strhash, hash_strcmp);
    auto add = [](const md_flag_t *rows, uint32_t n) {
        for (uint32_t i = 0; i < n; i++) {
            const char *key = strcache_dup(rows[i].name);
            if (hash_lookup(flagNames, key)) {
                alert_text("E", "duplicate FIO flag (%s)", rows[i].name);
                continue;
            }
            hash_insert(flagNames, key, const_cast<md_flag_t *>(&rows[i]));
        }
    };
    add(md_printf_flags, md_printf_flag_count);
    add(md_scanf_flags, md_scanf_flag_count);
}

// Finds the function's record or creates one without flags. The string-cache key is also the
// record's name, so the record does not own it.
fio_func_t *fioRecord(const char *asmName)
{
    if (!fioflags_tab)
        fioflags_tab = hash_new(11, hash_strhash, hash_strcmp);
    const char *key = strcache_dup(asmName);
    auto *rec = static_cast<fio_func_t *>(hash_lookup(fioflags_tab, key));
    if (!rec) {
        rec = new fio_func_t{key, 0};
        hash_insert(fioflags_tab, key, rec);
    }
    return rec;
}

bool isEnd(const char *tok)
{
    // LEX_EOF is compared as a pointer, before strcmp reads the token's characters.
    return tok == LEX_EOF || strcmp(tok, "]") == 0;
}

// The "]" of the record goes back to the caller.
void giveBack(const char *tok)
{
    if (tok != LEX_EOF)
        lexPushBack(tok);
}

void applyFlags(vec_t *(*names)(md_metadata_t *), uint64_t (*get)(md_metadata_t *, const char *),
                int (*set)(md_metadata_t *, const char *, uint64_t))
{
    vec_t *list = names(cg_metadata);
    for (uint32_t i = 0; i < vec_size(list); i++) {
        const char *name = static_cast<const char *>(vec_elementAt(list, i));
        const auto *rec = static_cast<const fio_func_t *>(hash_lookup(fioflags_tab, strcache_dup(name)));
        if (rec && rec->flags)
            set(cg_metadata, name, (get(cg_metadata, name) & FIO_STATUS_BITS) | rec->flags);
    }
    vec_free(list);
}

int freeFio(void *, const void *, void *value)
{
    delete static_cast<fio_func_t *>(value);
    return 0;
}

int freeAbs(void *, const void *, void *value)
{
    delete static_cast<abs_func_t *>(value);
    return 0;
}

int emitAbs(void *, const void *, void *value)
{
    const auto *f = static_cast<const abs_func_t *>(value);
    emit("global %s\n%s set 0x%llX\n", f->name, f->name, static_cast<unsigned long long>(f->address));
    return 0;
}

// Takes the pointer by reference to null it, which makes the next use build a new table. The
// values are freed first, while the table can still be walked.
void freeTable(hash_t *&h, hash_visitfn_t each)
{
    if (!h)
        return;
    hash_forEach(h, nullptr, each);
    hash_free(h);
    h = nullptr;
}

} // namespace

void pragmaFioflags(lex_input_t *in)
{
    if (!flagNames)
        buildFlagNames();
    const char *tok = lexGetToken(in);
    if (isEnd(tok)) {
        alert_text("E", "#pragma qv fioflags: expected function name");
        giveBack(tok);
        return;
    }
    // printf is stored as _printf, while a name that already starts with an underscore is stored
    // unchanged. fioflagsOf must be asked with this form.
    const char *asmName = tok[0] == '_' ? strcache_dup(tok) : strcache_printf("_%s", tok);
    bool any = false;
    for (tok = lexGetToken(in); !isEnd(tok); tok = lexGetToken(in)) {
        // Set for unknown flags too, so a misspelt flag does not also draw the message about
        // missing flags.
        any = true;
        const auto *flag = static_cast<const md_flag_t *>(hash_lookup(flagNames, strcache_dup(tok)));
        if (!flag) {
            alert_text("E", "#pragma qv fioflags: unknowm flag (%s)", tok);
            continue;
        }
        fioRecord(asmName)->flags |= flag->mask;
    }
    if (!any)
        alert_text("E", "#pragma qv fioflags: no flags specified");
    giveBack(tok);
}

void pragmaSivt(lex_input_t *in)
{
    const char *tok = lexGetToken(in);
    if (isEnd(tok)) {
        alert_text("E", "#pragma qv sivt: expected argument (on|off)");
        giveBack(tok);
        return;
    }
    // Case does not matter, and a word other than "on" switches the setting off.
    sivtEnabled = strcasecmp(tok, "on") == 0;
    for (tok = lexGetToken(in); !isEnd(tok); tok = lexGetToken(in))
        alert_text("E", "#pragma qv sivt: has excess argument (%s)", tok);
    giveBack(tok);
}

uint64_t fioflagsOf(const char *asmName)
{
    if (!fioflags_tab || !asmName)
        return 0;
    const auto *rec = static_cast<const fio_func_t *>(hash_lookup(fioflags_tab, strcache_dup(asmName)));
    return rec ? rec->flags : 0;
}

void fioflagsToMetadata()
{
    if (!fioflags_tab || !cg_metadata)
        return;
    applyFlags(md_getPrintfAttributeNames, md_getPrintfAttribute, md_setPrintfAttribute);
    applyFlags(md_getScanfAttributeNames, md_getScanfAttribute, md_setScanfAttribute);
}

// ------------------------------------------ functions at absolute addresses

const char *absFunctionName(uint64_t address)
{
    if (!absFunctions)
        absFunctions = hash_new(127, nullptr, nullptr);
    // The address is the key itself.
    const void *key = reinterpret_cast<const void *>(static_cast<uintptr_t>(address));
    // A repeated address gets the name made the first time, so absFunctionsEmit defines it once.
    if (const auto *f = static_cast<const abs_func_t *>(hash_lookup(absFunctions, key)))
        return f->name;
    auto *f = new abs_func_t{
        strcache_printf("___AbsoluteFunctionAt0x%llX", static_cast<unsigned long long>(address)), address};
    hash_insert(absFunctions, key, f);
    return f->name;
}

uint32_t absFunctionCount()
{
    return absFunctions ? hash_count(absFunctions) : 0;
}

void absFunctionsEmit()
{
    if (!absFunctions)
        return;
    hash_forEach(absFunctions, nullptr, emitAbs);
    freeTable(absFunctions, freeAbs);
}

// ------------------------------------------------------ initialised absolutes

void absInitError(sym_symbol_t *sym)
{
    if (featureScan || !sym)
        return;
    // The volatile bit is masked out of the EEPROM qualifiers, so it cannot by itself make an
    // object count as EEPROM.
    const bool eeprom =
        (typeQuals(sym->s_type) & (Q_EEPROM & ~Q_VOLATILE)) || (sym->s_space && sym->s_space->v_kind == 3);
    if (eeprom)
        alert(2027, symSourceName(sym), "EEPROM");
    else
        alert(1349, symSourceName(sym));
}

// --------------------------------------------------------- types and macros

bool longLongEnabled()
{
    // A feature scan asks only for the enabled bit; otherwise the level must be exactly enabled
    // plus used.
    if (featureScan)
        return (longLongLevel & LONGLONG_ENABLED) != 0;
    return longLongLevel == (LONGLONG_ENABLED | LONGLONG_USED);
}

const char *arithName(trees_node_t *node)
{
    static const char *const arithn[5] = {"", "a", "l", "f", "l"};
    // A missing node or type gives class 0 and so the empty string; a class of 5 or more is fatal.
    const uint32_t i = node && node->t_type ? typeArithClass(node->t_type) : 0;
    if (i >= sizeof arithn / sizeof arithn[0]) {
        DB_ASSERT(i < sizeof arithn / sizeof arithn[0] && arithn[i] != (char *)0);
        alert_fatal(5);
    }
    DB_ASSERT(i != ARITH_BIT || isBoolType(node->t_type));
    return arithn[i];
}

void emitByteMacros()
{
    struct family {
        const char *get, *each;
        uint32_t mask, count, step;
    };
    static const family families[] = {
        {"getbyte", "byte", 0xff, 8, 1},
        {"getword", "word", 0xffff, 4, 2},
        {"gettword", "tword", 0xffffff, 3, 3},
        {"getdword", "dword", 0xffffffff, 2, 4},
    };
    for (const family &f : families) {
        emit("%s\tmacro\tval,pos\n\t(((val) >> (8 * pos)) and 0x%x)\nendm\n", f.get, f.mask);
        // Positions count bytes, so step is the width of the piece: word1 calls getword with 2,
        // which shifts by 16 and masks with 0xffff.
        for (uint32_t n = 0; n < f.count; n++)
            emit("%s%u\tmacro\tval\n\t(%s(val,%u))\nendm\n", f.each, n, f.get, n * f.step);
    }
}

void zep1x_pragmaReset()
{
    freeTable(fioflags_tab, freeFio);
    freeTable(absFunctions, freeAbs);
    if (flagNames)
        hash_free(flagNames);
    flagNames = nullptr;
}
