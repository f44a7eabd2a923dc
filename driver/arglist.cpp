/*
 * Builds the ordered argument list of a pass, one heap element for each argument. The list owns
 * its elements but not their texts: arglist_add and arglist_prepend intern the text first, while
 * the Ref and flagged forms keep the caller's pointer, which must then outlive the list. Null text
 * adds nothing. arglist_addMacro also records the macro in the static macro_registry and through
 * cinfo_addMacro, and both records outlast the list.
 */
#include "arglist.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "compiler_info.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Stands in for the predefined-macro registry until the listings keep one.
vec_t *macro_registry;

arglist_elem_t *new_elem(const char *text, uint32_t flags)
{
    arglist_elem_t *e = static_cast<arglist_elem_t *>(alloc_zeroed(sizeof(arglist_elem_t)));
    e->text = text;
    e->flags = flags;
    return e;
}

} // namespace

arglist_t *arglist_new(uint32_t app)
{
    arglist_t *al = static_cast<arglist_t *>(alloc_zeroed(sizeof(arglist_t)));
    al->app = app;
    al->elements = llist_new();
    al->debug = false;
    return al;
}

// Texts are left alone, since they may be interned or the caller's. The walk needs the nodes, so
// the elements are freed before llist_free. Null is accepted.
void arglist_free(arglist_t *al)
{
    if (!al)
        return;
    for (llist_node_t *n = llist_head(al->elements); n; n = llist_next(n))
        free(llist_data(n));
    llist_free(al->elements);
    free(al);
}

void arglist_add(arglist_t *al, const char *text)
{
    if (text)
        llist_addTail(al->elements, new_elem(strcache_dup(text), 0));
}

void arglist_addRef(arglist_t *al, const char *text)
{
    if (text)
        llist_addTail(al->elements, new_elem(text, 0));
}

void arglist_addFlagged(arglist_t *al, uint32_t flags, const char *text)
{
    if (text)
        llist_addTail(al->elements, new_elem(text, flags));
}

void arglist_addf(arglist_t *al, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const char *text = strcache_vprintf(fmt, ap);
    va_end(ap);
    arglist_addRef(al, text);
}

// Macro N with value 3 adds the argument -DN=3 and the entry N=3; without a value they are -DN and
// N. The name comes without -D or =, and a value, if given, is not empty and has no =. The
// registry keeps a repeated macro twice, unlike cinfo_addMacro, which replaces the earlier one.
void arglist_addMacro(arglist_t *al, const char *macro, const char *value)
{
    DB_ASSERT(macro != nullptr);
    if (!macro)
        return;
    DB_ASSERT(*macro != '\0');
    DB_ASSERT(strncmp(macro, "-D", 2) != 0);
    DB_ASSERT(strchr(macro, '=') == nullptr);
    DB_ASSERT(!value || strchr(value, '=') == nullptr);
    DB_ASSERT(!value || *value != '\0');
    if (value)
        arglist_addf(al, "-D%s=%s", macro, value);
    else
        arglist_addf(al, "-D%s", macro);
    cinfo_addMacro(macro, value);
    if (!macro_registry)
        macro_registry = vec_new();
    vec_add(macro_registry,
            const_cast<char *>(value ? strcache_printf("%s=%s", macro, value) : strcache_dup(macro)));
}

void arglist_addAll(arglist_t *al, vec_t *vector)
{
    DB_ASSERT(al != nullptr);
    DB_ASSERT(vector != nullptr);
    if (!al || !vector)
        return;
    for (uint32_t i = 0; i < vec_size(vector); i++)
        arglist_add(al, static_cast<const char *>(vec_elementAt(vector, i)));
}

void arglist_prepend(arglist_t *al, const char *text)
{
    if (text)
        llist_addHead(al->elements, new_elem(strcache_dup(text), 0));
}

void arglist_prependRef(arglist_t *al, const char *text)
{
    if (text)
        llist_addHead(al->elements, new_elem(text, 0));
}

uint32_t arglist_size(const arglist_t *al)
{
    return al ? llist_size(al->elements) : 0;
}

const char *arglist_textAt(const arglist_t *al, uint32_t index)
{
    uint32_t i = 0;
    for (llist_node_t *n = llist_head(al->elements); n; n = llist_next(n), i++)
        if (i == index)
            return static_cast<arglist_elem_t *>(llist_data(n))->text;
    return nullptr;
}

// The vector is made on first use, so callers can ask before a macro was added. It stays owned
// here, and arglist_reset makes the pointer stale.
vec_t *arglist_macros()
{
    if (!macro_registry)
        macro_registry = vec_new();
    return macro_registry;
}

void arglist_reset()
{
    vec_free(macro_registry);
    macro_registry = nullptr;
}
