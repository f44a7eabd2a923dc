// Structure layout, the default size of a structure and the member objects
// of structure variables.
#include <algorithm>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "cg_target.h"
#include "lex.h"
#include "matrix.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"

namespace {

sym_type_t *unqual2(sym_type_t *t)
{
    return typeUnqual(typeUnqual(t));
}

bool isStruct(const sym_type_t *t)
{
    return t && t->t_item == T_STRUCT;
}

} // namespace

// Gives the members their offsets and returns 1 if the total size differs from the one stored
// before, so a caller can tell that sizes have not settled yet.
int structLayout(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(tt && (tt->t_item == T_STRUCT || tt->t_item == T_ENUM));
    if (!tt)
        return 0;
    const bool isUnion = (tt->t_flags & TF_UNION) != 0;
    const int32_t pack = static_cast<int32_t>(sym_packmask);
    // off counts the finished bytes and bits the used part of a byte still open. Between members
    // bits stays below 8.
    uint32_t off = 0, bits = 0;
    for (uint32_t i = 0; tt->t_list && i < vec_size(tt->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(tt->t_list, i));
        m->s_flags |= S_MEMBOBJ;
        if (isUnion) {
            const uint32_t size = typeSize(m->s_type);
            if (size > off)
                off = size;
            m->s_offset = 0;
            continue;
        }
        int32_t align = static_cast<int32_t>(typeAlign(m->s_type));
        if (pack < align)
            align = pack;
        // align is a mask, one less than the alignment, and pack caps it. With off 5 and align 3
        // this gives (5 + 3) & ~3 = 8.
        off = (off + static_cast<uint32_t>(align)) & ~static_cast<uint32_t>(align);
        m->s_offset = off & 0xffff;
        if (m->s_isbitfield) {
            const uint32_t width = static_cast<uint32_t>(m->s_bitwidth);
            if (width > 8)
                alert(741, static_cast<int>(width));
            // A bit-field that doesn't fit in the open byte starts the next one. With 3 bits used,
            // a width of 4 goes in at bit 3; with 5 used, 5 + 4 exceeds 8, so it moves to bit 0 of
            // the next byte. Width 0 just closes an open byte.
            if (bits > 0 && (bits + width > 8 || width == 0 || bits % (8 * (static_cast<uint32_t>(align) + 1)) == 0)) {
                off++;
                bits = 0;
                m->s_offset = off & 0xffff;
                m->s_bitoffs = 0;
            } else {
                m->s_bitoffs = static_cast<uint8_t>(bits & 7);
            }
            bits += width;
            if (bits >= 8) {
                off++;
                bits = 0;
            }
            continue;
        }
        if (bits > 0) {
            off++;
            bits = 0;
            m->s_offset = off & 0xffff;
        }
        sym_type_t *mt = typeUnqual(m->s_type);
        // Pointer sizes are taken from the point graph only once it is complete. This has to
        // precede the typeSize call that advances off, which may read the size set here.
        if (mt && mt->t_item == T_PTR && m->s_point) {
            sym_point_t *p = m->s_point;
            if (!p->p_sym)
                p->p_sym = m;
            if (pointGraphCompleted) {
                const uint32_t size = pointSize(p);
                if (size != typeSize(p->p_sym->s_type))
                    typeSetPtrSize(p->p_sym->s_type, size);
            }
        }
        off += typeSize(m->s_type);
    }
    // An open bit-field byte counts as a whole one before rounding: off 5 with 3 bits used and
    // pack 3 gives (5 + 1 + 3) & ~3 = 8.
    const uint32_t size = (off + (bits > 0 ? 1 : 0) + static_cast<uint32_t>(pack)) & ~static_cast<uint32_t>(pack);
    tt->t_align = 0;
    const bool changed = size != tt->t_size;
    tt->t_size = size;
    return changed ? 1 : 0;
}

// Adds up member sizes without padding, and takes pointers at their default size whatever the
// point graph has worked out.
uint32_t structDefaultSize(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    uint32_t sum = 0;
    for (uint32_t i = 0; tt && tt->t_list && i < vec_size(tt->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(tt->t_list, i));
        sym_type_t *mt = typeUnqual(m->s_type);
        if (mt && mt->t_item == T_PTR) {
            sym_type_t *target = unqual2(mt->t_sub);
            sum += target && target->t_item == T_FTN ? constPtrSize() : romPtrSize();
        } else if (isStruct(mt)) {
            sum += structDefaultSize(mt);
        } else {
            sum += typeSize(m->s_type);
        }
    }
    return sum;
}

uint32_t structDefaultSizeOf(sym_type_t *t)
{
    sym_type_t *tt = typeUnqual(t);
    DB_ASSERT(isStruct(tt));
    return isStruct(tt) ? structDefaultSize(tt) : 0;
}

namespace {

// The member lists being laid out, outermost first: a structure found
// inside itself (only a damaged input can say so) stops the nesting.
std::vector<const vec_t *> membersExpanding;

// The member objects of var for the structure st, made on first demand.
vec_t *memberGroup(sym_symbol_t *var, sym_type_t *st, uint32_t level, bool collecting)
{
    // Groups are cached by variable and member list, so repeated lookups return the same objects.
    // level and collecting therefore matter only on the call that builds the group.
    if (auto *group = static_cast<vec_t *>(matrix_get(sym_membgroups, var, st->t_list)))
        return group;
    vec_t *group = vec_new();
    if (!var->s_membobjs)
        var->s_membobjs = vec_new();
    auto *pair = static_cast<sym_membgroup_t *>(alloc_zeroed(sizeof(sym_membgroup_t)));
    pair->tag = st->t_tag;
    pair->members = group;
    vec_add(var->s_membobjs, pair);
    for (uint32_t i = 0; st->t_list && i < vec_size(st->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(st->t_list, i));
        sym_symbol_t *o = symAlloc();
        // The whole-symbol copy below overwrites the new serial number, so it is saved and put
        // back; otherwise object and member would share one.
        const uint32_t serial = o->s_serial;
        *o = *m;
        o->s_serial = serial;
        o->s_membobjs = nullptr;
        o->s_memblevel = level;
        o->s_owner = var;
        o->s_point = nullptr;
        o->s_space = var->s_space;
        o->s_storage = var->s_storage;
        o->s_flags |= S_MEMBOBJ | (collecting ? S_SUBMEMB : 0);
        o->s_level = static_cast<uint8_t>(lex_state.level);
        o->s_type = typeCopy(m->s_type);
        o->s_basename = o->s_callname =
            strcache_printf("%s$%s", symName(var), m->s_realname ? m->s_realname : "");
        sym_type_t *inner = typeUnqual(o->s_type);
        // Arrays are peeled off so that an array of pointers gets a point as well.
        while (inner && inner->t_item == T_ARRAY)
            inner = typeUnqual(inner->t_sub);
        if (inner && inner->t_item == T_PTR) {
            sym_point_t *po = symPoint(o), *pm = symPoint(m);
            ptrset_add(sym_allpoints, po);
            ptrset_add(sym_allpoints, pm);
            // Arcs run both ways, tying the object's point and the declared member's point to each
            // other.
            pointArc(po, 1, pm, 1);
            pointArc(pm, 1, po, 1);
        }
        sym_type_t *sub = unqual2(o->s_type);
        vec_t *leaves = nullptr;
        if (isStruct(sub) && sub->t_list && vec_size(sub->t_list)) {
            // For a structure A holding A, the first level finds the list empty, pushes A and
            // descends; the second finds A there, raises the alert and keeps the member as a plain
            // object.
            if (std::find(membersExpanding.begin(), membersExpanding.end(), sub->t_list) != membersExpanding.end())
                alert_once(714);
            else {
                leaves = vec_new();
                membersExpanding.push_back(st->t_list);
                // With a collecting vector the call returns null and fills leaves. The first
                // member serves only to name the structure, hence the check above that the list
                // isn't empty.
                symStructMemb(o, static_cast<sym_symbol_t *>(vec_elementAt(sub->t_list, 0)), level, leaves);
                membersExpanding.pop_back();
            }
        }
        // Leaves replace the nested structure's own object, so the group is flat and positions can
        // drift from s_idx. For members a, b {x, y}, c the group is a, x, y, c.
        if (leaves && vec_size(leaves))
            vec_addAll(group, leaves);
        else
            vec_add(group, o);
    }
    matrix_set(sym_membgroups, group, var, st->t_list);
    return group;
}

} // namespace

// Without collect, returns the object of var that stands for memb; with it, appends the whole
// group and returns null.
sym_symbol_t *symStructMemb(sym_symbol_t *var, sym_symbol_t *memb, uint32_t level, vec_t *collect)
{
    DB_ASSERT(memb && memb->s_struct);
    if (!var || !memb || !memb->s_struct)
        return nullptr;
    sym_type_t *vt = typeUnqual(var->s_type);
    if ((var->s_flags & S_FAKE) && vt && vt->t_item == T_ARRAY)
        return var;
    sym_type_t *st = typeUnqual(memb->s_struct);
    vec_t *group = memberGroup(var, st, level, collect != nullptr);
    DB_ASSERT(memb->s_idx < vec_size(group));
    if (collect) {
        vec_addAll(collect, group);
        return nullptr;
    }
    for (uint32_t i = 0; i < vec_size(group); i++) {
        auto *o = static_cast<sym_symbol_t *>(vec_elementAt(group, i));
        // Leaves carry indexes from their own structure, so they are skipped: in a, x, y, c, index
        // 2 finds c, though c sits at position 3.
        if (!(o->s_flags & S_SUBMEMB) && o->s_idx == memb->s_idx)
            return o;
    }
    // A nested structure has no object of its own in the group, so the lookup falls back to the
    // position: b, index 1, yields x.
    return memb->s_idx < vec_size(group) ? static_cast<sym_symbol_t *>(vec_elementAt(group, memb->s_idx)) : nullptr;
}
