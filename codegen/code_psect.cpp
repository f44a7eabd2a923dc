/*
 * Builds zero-filled psect descriptors, clones them under suffixed names and appends them to
 * singly linked chains.
 */
#include "code_psect.h"

#include "alloc.h"
#include "stringcache.h"

code_psect_t *psectNew(const char *name, uint32_t unit, const char *flags, uint32_t kind)
{
    auto *p = static_cast<code_psect_t *>(alloc_zeroed(sizeof(code_psect_t)));
    p->name = strcache_dup(name);
    p->flags = flags ? strcache_dup(flags) : nullptr;
    p->unit = unit;
    p->kind = kind;
    p->delta = 1;
    return p;
}

code_psect_t *psectCopy(const code_psect_t *p, const char *suffix)
{
    if (!p)
        return nullptr;
    auto *c = static_cast<code_psect_t *>(alloc_zeroed(sizeof(code_psect_t)));
    *c = *p;
    // Only the name is new; the flags pointer stays shared with the source.
    c->name = strcache_printf("%s%s", p->name, suffix);
    c->next = nullptr;
    return c;
}

void psectChain(code_psect_t *first, code_psect_t *p)
{
    if (!first || !p)
        return;
    while (first->next)
        first = first->next;
    // p keeps its own next, so a p already in the chain would close a loop.
    first->next = p;
}
