/*
 * Creates symbols, guards changes to them and turns their types and flags into text. The type is
 * fixed at creation, and objsym_setFlags relies on it to decide whether GLOBAL may be set. Names
 * and psects are interned, so freeing a symbol releases only the struct.
 */
#include "objsym.h"

#include <cstdlib>

#include "alloc.h"
#include "objcode.h"
#include "objerr.h"
#include "stringcache.h"

namespace {

const char *const type_names[] = {
    "NULTY", "STACK", "COMM", "REGNAM", "LINENO", "FILNAM", "EXTERN", "LOCSYM", "REDIRECT",
};

// Lists the refused types, so unnamed types such as 9 to 15 may be global.
bool global_allowed(uint32_t type)
{
    return type != OBJ_SYM_STACK && type != OBJ_SYM_REGNAM && type != OBJ_SYM_LINENO && type != OBJ_SYM_FILNAM;
}

} // namespace

objsym_t *objsym_new(const char *name, uint32_t type, objcode_t *model)
{
    if (!name || !*name) {
        objerr_add(objcode_getErrors(model), OBJERR_NULL);
        return nullptr;
    }
    if (type > SYM_TYPE_MASK) {
        objerr_add(objcode_getErrors(model), OBJERR_SYM_TYPE);
        return nullptr;
    }
    objsym_t *sym = static_cast<objsym_t *>(alloc_zeroed(sizeof *sym));
    sym->name = strcache_dup(name);
    sym->type = type;
    // A new symbol counts as absolute until objsym_setPsect names another psect, so the field is
    // not null.
    sym->psect = strcache_dup(OBJ_ABS_PSECT);
    sym->owner = model;
    return sym;
}

int objsym_free(objsym_t *sym)
{
    free(sym);
    return 0;
}

const char *objsym_getName(const objsym_t *sym)
{
    return sym ? sym->name : nullptr;
}

uint32_t objsym_getType(const objsym_t *sym)
{
    return sym ? sym->type : 0;
}

uint32_t objsym_getValue(const objsym_t *sym)
{
    return sym ? sym->value : 0;
}

bool objsym_setValue(objsym_t *sym, uint32_t value)
{
    if (!sym)
        return false;
    sym->value = value;
    return true;
}

uint32_t objsym_getFlags(const objsym_t *sym)
{
    return sym ? sym->flags : 0;
}

// Replaces the whole flag word rather than adding to it. On refusal the old flags remain. The low
// four bits are reserved for the type, so 0x23 is refused because 0x23 & 0xF is 3.
bool objsym_setFlags(objsym_t *sym, uint32_t flags)
{
    if (!sym)
        return false;
    if ((flags & SYM_TYPE_MASK) || ((flags & OBJ_SYMF_GLOBAL) && !global_allowed(sym->type))) {
        objerr_add(objcode_getErrors(sym->owner), OBJERR_SYM_FLAGS);
        return false;
    }
    sym->flags = flags;
    return true;
}

const char *objsym_getPsect(const objsym_t *sym)
{
    return sym ? sym->psect : nullptr;
}

// Only the name is stored here; it is not checked against the model's psects.
bool objsym_setPsect(objsym_t *sym, const char *psect)
{
    if (!sym)
        return false;
    if (!psect || !*psect) {
        objerr_add(objcode_getErrors(sym->owner), OBJERR_NULL);
        return false;
    }
    sym->psect = strcache_dup(psect);
    return true;
}

uint16_t objsym_getSelector(const objsym_t *sym)
{
    return sym ? sym->selector : 0;
}

// The flag separates a selector set to 0 from one never set, which reads as 0 as well.
bool objsym_setSelector(objsym_t *sym, uint16_t selector)
{
    if (!sym)
        return false;
    sym->selector = selector;
    sym->hasSelector = 1;
    return true;
}

bool objsym_hasSelector(const objsym_t *sym)
{
    return sym && sym->hasSelector;
}

// Type 8 gives "REDIRECT"; 9 is past the table and gives "9".
const char *objsym_typeToString(uint32_t type)
{
    if (type < sizeof type_names / sizeof type_names[0])
        return type_names[type];
    return strcache_printf("%u", type);
}

// No flags give "0x0", GLOBAL alone gives just its name, and further bits follow it in
// hexadecimal.
const char *objsym_flagsToString(uint32_t flags)
{
    const uint32_t other = flags & ~OBJ_SYMF_GLOBAL;
    if (!(flags & OBJ_SYMF_GLOBAL))
        return strcache_printf("0x%X", other);
    if (!other)
        return strcache_dup("GLOBAL");
    return strcache_printf("GLOBAL|0x%X", other);
}
