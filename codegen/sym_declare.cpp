// Declaration-time rules of a completed declaration, a symbol's specifier
// table and the absolute pseudo-objects behind constant addresses.
#include <cstring>

#include "alert.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"

namespace {

// Applies the rules that fall due once a symbol's type, storage and flags are settled. symDeclare
// is the entry: it checks bit parameters, marks reentrant symbols, notes use of the heap, folds
// the interrupt specifier into the symbol and ends with the target's own qualifier handling. The
// specifier table it reads is created on the first insertion and freed with the last removal.
// symNewAbsObject fills in a complete symbol before passing it through the same entry.
bool isFunctionType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_FTN;
}

// Names are compared with their leading underscore, and a null name matches nothing.
bool isHeapName(const char *name)
{
    static const char *const names[] = {"_malloc", "_calloc", "_realloc", "_free"};
    for (const char *n : names)
        if (name && strcmp(name, n) == 0)
            return true;
    return false;
}

void reentrancyAndHeap(sym_symbol_t *sym)
{
    const uint64_t quals = typeQuals(sym->s_type);
    // An explicit nonreentrant qualifier wins over the global stack model, and it also ends the
    // heap check for that symbol.
    if (quals & Q_NONREENTRANT)
        return;
    const bool allReentrant = (data_stack_model & STACK_REENTRANT) != 0;
    if (isFunctionType(sym->s_type)) {
        if (allReentrant || (quals & Q_REENTRANT))
            markReentrant(sym);
        // anyHeap is only ever raised here, so one heap function is enough and later names need no
        // comparison.
        if (!anyHeap && isHeapName(symName(sym)))
            anyHeap = true;
        return;
    }
    // Globals and statics live outside any frame, so reentrancy does not apply to them.
    if (sym->s_storage == GLOBVAR || sym->s_storage == STOR_STATIC)
        return;
    // The parameters and autos of a function kept on the compiled stack
    // stay there with it (the run-time routines under --stack=reentrant).
    sym_symbol_t *owner = sym->s_owner;
    // A parameter or auto may be declared before its owner is set; the function now being parsed
    // stands in for it.
    if (!owner && (sym->s_storage == STOR_PARAM || sym->s_storage == STOR_AUTO))
        owner = lex_state.curfunc;
    if (owner && isFunctionType(owner->s_type) && (typeQuals(owner->s_type) & Q_NONREENTRANT))
        return;
    if (allReentrant || (quals & Q_REENTRANT))
        markReentrant(sym);
}

// Misplaced and missing parentheses are user errors that the parser has
// reported; only a word that is no part of the specifier ends the run.
void interruptSpecifier(sym_symbol_t *sym)
{
    auto *spec = static_cast<sym_spec_t *>(symGetSpecifier(sym, "__interrupt"));
    if (!spec)
        return;
    isp_t *isp = isp_new(cg_chip);
    isp_setFlagsEnabled(isp, sivtEnabled);
    sym_specarg_t *arg = specArgAt(spec, 0);
    DB_ASSERT(arg == NULL || (arg->ap_type == APT_TOKEN && arg->ap_is_vararg));
    // A specifier without arguments gives a null arg and no tokens, but isp_finish still runs on
    // the empty set.
    for (uint32_t i = 0; arg && arg->ap_tokens && i < vec_size(arg->ap_tokens); i++) {
        const int r = isp_parseToken(isp, static_cast<const char *>(vec_elementAt(arg->ap_tokens, i)));
        if (r == ISP_NOT_PART)
            alert(1318, "__interrupt");
        DB_ASSERT(r == ISP_OK || (r >= ISP_UNKNOWN_IN_IRQ && r <= ISP_FLAGS_PRIORITY));
    }
    const int finished = isp_finish(isp);
    DB_ASSERT(finished == ISP_OK || finished == ISP_OPEN_EXPECTED || finished == ISP_CLOSE_EXPECTED);
    (void)finished;
    // The first declaration hands its isp to the symbol, hence the return before the isp_free
    // below. A later one is merged or rejected, and its own isp is freed either way.
    if (!sym->s_intspec) {
        sym->s_intspec = isp;
        return;
    }
    // A second declaration naming the other priority: the first one holds.
    if (isp_compare(sym->s_intspec, isp) & ISP_CMP_PRIORITY)
        alert_once(2002);
    else
        isp_merge(sym->s_intspec, isp);
    isp_free(isp);
}

} // namespace

void symDeclare(sym_symbol_t *sym)
{
    DB_ASSERT(sym != NULL);
    if (!sym)
        return;
    sym_type_t *t = typeUnqual(sym->s_type);
    DB_ASSERT(t != NULL);
    // S_FRAME exempts the argument area from this warning, as it has parameter storage without
    // being a declared parameter. symMakeFrameSyms must therefore set the flag before it calls
    // here.
    if (isBitType(t) && sym->s_storage == STOR_PARAM && !(sym->s_flags & S_FRAME))
        symAlertOnce(698, sym);
    if (!(sym->s_flags & S_EXEMPT) && !int_isISR(sym))
        reentrancyAndHeap(sym);
    interruptSpecifier(sym);
    mach_varQualifiers(sym);
}

void *symGetSpecifier(sym_symbol_t *sym, const char *name)
{
    DB_ASSERT(sym != NULL);
    DB_ASSERT(name != NULL);
    if (!sym || !name || !sym->s_specs)
        return nullptr;
    return hash_lookup(sym->s_specs, strcache_dup(name));
}

bool symHasSpecifier(sym_symbol_t *sym, const char *name)
{
    return symGetSpecifier(sym, name) != nullptr;
}

// The first specifier of a name stays. A later one is neither stored nor freed here, so it remains
// the caller's concern.
void symAddSpecifier(sym_symbol_t *sym, sym_spec_t *spec)
{
    if (!sym->s_specs)
        sym->s_specs = hash_new(5, hash_strhash, hash_strcmp);
    const char *key = strcache_dup(spec->name);
    if (!hash_haskey(sym->s_specs, key))
        hash_insert(sym->s_specs, key, spec);
}

void *symRemoveSpecifier(sym_symbol_t *sym, const char *name)
{
    if (!sym || !name || !sym->s_specs)
        return nullptr;
    void *spec = hash_remove(sym->s_specs, strcache_dup(name));
    // Dropping the empty table brings back the null s_specs that the lookups take as no
    // specifiers; symAddSpecifier makes a new one when needed.
    if (hash_count(sym->s_specs) == 0) {
        hash_free(sym->s_specs);
        sym->s_specs = nullptr;
    }
    return spec;
}

// Null stands for a missing argument as well as a missing list, so callers must test the result.
sym_specarg_t *specArgAt(sym_spec_t *spec, uint32_t i)
{
    DB_ASSERT(spec != NULL);
    if (!spec || !spec->args || i >= vec_size(spec->args))
        return nullptr;
    return static_cast<sym_specarg_t *>(vec_elementAt(spec->args, i));
}

bool isHeapFunc(sym_symbol_t *sym)
{
    return sym && isFunctionType(sym->s_type) && isHeapName(symName(sym));
}

sym_symbol_t *symNewAbsObject(const char *name, uint64_t quals, uint32_t dim, uint64_t address)
{
    sym_symbol_t *s = symAlloc();
    s->s_flags |= S_FAKE;
    s->s_level = static_cast<uint8_t>(lex_state.level);
    s->s_callname = "Fake";
    s->s_basename = s->s_lexname = strcache_dup(name);
    s->s_storage = GLOBVAR;
    // The object is an array of dim one-byte unsigned elements, with the qualifiers added around
    // the array.
    sym_type_t *a = typeDerive(typeFindBasic(1, ARITH_UNSIGNED), T_ARRAY);
    typeSetDim(a, dim);
    s->s_type = quals ? typeAddQuals(a, quals) : a;
    // ABSADDR also makes symAllocWeight and symAssocWeight return 0 for this object.
    s->s_flags |= ABSADDR | S_ABSPSEUDO;
    s->s_addr = address;
    // This comes last because the declaration rules read the type, storage and flags set above.
    symDeclare(s);
    return s;
}
