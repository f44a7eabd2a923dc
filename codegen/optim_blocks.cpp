// Usage records of the blocks: one per block and tracked variable, found by
// the variable in the block's table.
#include "optim_blocks.h"

#include "alloc.h"
#include "hash.h"

namespace {

constexpr uint32_t USES_BUCKETS = 71;

int usageKeyCompare(const void *key, const void *stored)
{
    return key != stored;
}

bool isStructVar(const sym_symbol_t *v)
{
    const sym_type_t *t = v->s_type ? typeUnqual(v->s_type) : nullptr;
    return t && t->t_item == T_STRUCT;
}

} // namespace

uint32_t usageHash(const void *sym)
{
    return static_cast<const sym_symbol_t *>(sym)->s_serial;
}

optim_varuse_t *usageLookup(optim_block_t *bp, sym_symbol_t *v)
{
    if (!bp || !bp->b_uses || !v)
        return nullptr;
    return static_cast<optim_varuse_t *>(hash_lookup(bp->b_uses, v));
}

optim_varuse_t *usageCreate(optim_block_t *bp, sym_symbol_t *v)
{
    if (optim_varuse_t *u = usageLookup(bp, v))
        return u;
    if (!bp->b_uses)
        bp->b_uses = hash_new(USES_BUCKETS, usageHash, usageKeyCompare);
    auto *u = static_cast<optim_varuse_t *>(alloc_zeroed(sizeof(optim_varuse_t)));
    u->v_sym = v;
    // A parameter is kept like an auto.
    u->v_storage = v->s_storage == STOR_PARAM ? STOR_AUTO : v->s_storage;
    hash_insert(bp->b_uses, v, u);
    return u;
}

void usageNoteAt(optim_block_t *bp, sym_symbol_t *v, trees_node_t *s, bool ambiguous)
{
    optim_varuse_t *u = usageLookup(bp, v);
    if (!u)
        return;
    const uint16_t k = bp->b_curstmt;
    const bool plain = s && s->t_op == ASSIGN;
    // Fewer (or more) bytes written than the variable has: only part of it
    // is known afterwards.
    if (s && v->s_type && nodeSize(s) != typeSize(v->s_type))
        ambiguous = true;
    const bool first = u->v_uses == 0;
    u->v_uses++;
    if (first)
        u->v_first = k;
    if (first && s && !ambiguous) {
        if (plain)
            u->v_entry |= VE_PLAINSET;
        u->v_lastuse = k;
        u->v_lastset = k;
    } else {
        u->v_lastuse = k;
        if (!s) {
            u->v_entry |= VE_READ;
            return;
        }
        u->v_lastset = k;
        if (ambiguous) {
            if (!(u->v_entry & VE_PARTIAL)) {
                u->v_firstset = k;
                u->v_entry = (u->v_entry | VE_PARTIAL) & ~VE_SET;
            }
            u->v_exit &= ~VX_CONST;
            if (!plain)
                u->v_entry |= VE_READ;
            return;
        }
    }
    if (!(u->v_entry & VE_SET)) {
        u->v_firstset = k;
        u->v_entry |= VE_SET;
    }
    if (!plain) {
        u->v_exit &= ~VX_CONST;
        u->v_entry |= VE_READ;
    } else if (s->t_right && s->t_right->t_op == CONST && s->t_left && s->t_left->t_op == ID) {
        if (isStructVar(v)) {
            u->v_exit &= ~VX_CONST;
        } else {
            u->v_exit |= VX_CONST;
            u->v_exitconst = s->t_right->t_val;
        }
    } else {
        u->v_exit &= ~VX_CONST;
    }
}
