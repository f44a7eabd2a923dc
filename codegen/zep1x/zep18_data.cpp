// Symbol and data directives of the ZEP18 output, and the target's
// interrupt-level names.
#include "zep18_data.h"

#include "cg_emit.h"
#include "cg_main.h"
#include "cg_target.h"
#include "lex.h"
#include "metadata.h"
#include "optim_calls.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "zep18_psect.h"

const char *mach_int_levelName(uint32_t level)
{
    static const char *const names[] = {"main", "low-priority", "high-priority"};
    if (level < 3)
        return names[level];
    DB_ASSERT(level < 3);
    return strcache_printf("interrupt-level %u", level);
}

uint32_t mach_int_numLevels()
{
    return 2;
}

namespace {

// S_DECLONLY doubles as the "address given by the user" bit of a symbol
// placed with an equate.
constexpr uint64_t S_SETADDR = 0x10000;

bool inCodeClass(const sym_symbol_t *sym)
{
    return sym->s_space && sym->s_space->v_class && sym->s_space->v_class->number == 0;
}

bool hasInitializer(const sym_symbol_t *sym)
{
    if (!sym->s_init)
        return false;
    return !initIsList(sym->s_init) || vec_size(sym->s_init->t_args) > 0;
}

} // namespace

void emitSymbolDecl(sym_symbol_t *sym)
{
    if (!sym || !symIsVolatile(sym))
        return;
    const char *name = symName(sym);
    emitDirect("\tglobal\t%s\n", name);
    const unsigned long long addr = sym->s_addr;
    if ((sym->s_flags & ABSADDR) && (sym->s_flags & S_SETADDR))
        emitDirect("%s\tset\t0x%llX\n", name, addr);
    if (!(sym->s_flags & S_ABSOLUTE) || !inCodeClass(sym) || !hasInitializer(sym))
        return;
    const sym_type_t *t = typeUnqual(sym->s_type);
    const bool isFunction = t && t->t_item == T_FTN;
    if (!(isFunction && sym->s_uses == 0)) {
        md_symbol_t *m = md_newSymbol(sym->s_serial, sym->s_lexname, sym->s_basename, symSize(sym), sym->s_addr, 2,
                                      sym->s_filename, sym->s_line);
        if (!m || !md_addSymbol(cg_metadata, m)) {
            TRACEF("There was a problem adding metadata");
            metadataError();
        }
    }
    emitDirect("\tglobal\t%s_absaddr\n", name);
    emitDirect("%s_absaddr\tset\t0x%llX\n", name, addr);
}

void emitSymbolLabel(sym_symbol_t *sym)
{
    if (sym->s_storage == GLOBVAR && !(sym->s_flags & S_OBJFLAG2))
        emitDirect("\tglobal\t%s\n", symName(sym));
    sym->s_flags |= S_DEFINED;
    emit("%s:\n", symName(sym));
}

void emitReserve(uint32_t n)
{
    if (n == 0)
        return;
    const code_psect_t *p = psectCurrent();
    switch (p ? p->kind : 0) {
    case 10: case 11: case 15: case 16: case 17: case 18: case 28: case 29: case 38:
        for (uint32_t i = 0; i < n; i++)
            emit("\tdb   %u\n", 0u);
        return;
    default:
        emit("\tds   %u\n", n);
    }
}

void emitByteList(const uint8_t *bytes, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        const int c = static_cast<signed char>(bytes[i]);
        emit("\tdb\t%d", c);
        if (bytes[i] >= 48 && bytes[i] <= 122)
            emit("\t;'%c'", bytes[i]);
        emit("\n");
    }
}
