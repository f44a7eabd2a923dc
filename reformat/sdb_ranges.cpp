// Before DWARF is written: the SDB model regrouped by source file, and code
// address ranges for modules, function bodies, blocks and auto locations.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alloc.h"
#include "dwarf_settings.h"
#include "fileid.h"
#include "qvdebug.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_model.h"
#include "tmf.h"
#include "vector.h"

namespace {

// Tells which entries sdb_raise_all_files hands over to a per-file module. Whatever is not listed,
// such as an auto, a param or a plain block, stays behind in the old module.
bool movable(uint32_t sclass)
{
    return sclass == sc_extern || sclass == sc_static || sclass == sc_typedef || sclass == sc_func ||
           sclass == sc_struct || sclass == sc_enum || sclass == sc_filename;
}

// A path counts as assembler unless it ends in .c, .h or .i, compared without regard to case. A
// null path, a path without a dot and one whose file id is marked as assembler count as assembler
// too, so "start.src" gives true, and "main.C" gives false unless its file id says otherwise.
bool is_asm_path(const char *path)
{
    if (!path)
        return true;
    if (fileid_is_asm_fid(fileid(path)))
        return true;
    const char *dot = strrchr(path, '.');
    if (dot && strcasecmp(dot, ".inc") == 0)
        return true;
    return !dot || !(strcasecmp(dot, ".c") == 0 || strcasecmp(dot, ".h") == 0 || strcasecmp(dot, ".i") == 0);
}

// sdb_add_child takes no scope and adds to sdb_current, so the target is made current for the call
// and the caller's scope is put back afterwards.
void append_child(sdb_t *scope, sdb_t *e)
{
    sdb_t *saved = sdb_current;
    sdb_current = scope;
    e->sdb_parent = scope;
    sdb_add_child(e);
    sdb_current = saved;
}

// Sorted insertion that merges overlapping and adjacent ranges.
void add_merged(sdb_rangelist_t *list, uint32_t lo, uint32_t hi)
{
    sdb_range_t **slot = &list->rl_head;
    // Both ends of a range are inclusive, so the ranges touch when one ends at lo - 1. With
    // 0x100-0x1FF in the list and lo 0x200, 0x1FF + 1 < 0x200 is false and the walk stops there to
    // merge. The 64-bit sum keeps an end of 0xFFFFFFFF from wrapping to 0.
    while (*slot && uint64_t((*slot)->rg_hi) + 1 < lo)
        slot = &(*slot)->rg_next;
    if (*slot && (*slot)->rg_lo <= uint64_t(hi) + 1) {
        sdb_range_t *r = *slot;
        r->rg_lo = std::min(r->rg_lo, lo);
        r->rg_hi = std::max(r->rg_hi, hi);
        // The grown range may now reach its successors. They are absorbed until a gap of at least
        // one address remains, which keeps the list sorted and disjoint.
        while (r->rg_next && r->rg_next->rg_lo <= uint64_t(r->rg_hi) + 1) {
            sdb_range_t *n = r->rg_next;
            r->rg_hi = std::max(r->rg_hi, n->rg_hi);
            r->rg_next = n->rg_next;
            free(n);
        }
        return;
    }
    // No range touches the new one, so it goes in front of *slot. This also serves an empty list,
    // where slot is the head itself.
    sdb_range_t *r = static_cast<sdb_range_t *>(alloc_zeroed(sizeof(sdb_range_t)));
    r->rg_lo = lo;
    r->rg_hi = hi;
    r->rg_next = *slot;
    *slot = r;
}

// Both ends belong to the range. The result is null for an empty list or an address in a gap, and
// pieces() then yields nothing.
const sdb_range_t *range_holding(const sdb_range_t *r, uint32_t a)
{
    for (; r; r = r->rg_next)
        if (r->rg_lo <= a && a <= r->rg_hi)
            return r;
    return nullptr;
}

// Copies the ranges into store and links them there. The result points into store, which has to
// outlive its use and must not be changed meanwhile; an empty list gives null.
tess_addr_range_t *chain_of(const sdb_rangelist_t *f, std::vector<tess_addr_range_t> &store)
{
    store.clear();
    for (const sdb_range_t *r = f->rl_head; r; r = r->rg_next)
        store.push_back({r->rg_lo, r->rg_hi, nullptr});
    // Linking waits until all elements are in place, since a growing vector moves them and would
    // leave earlier links dangling.
    for (size_t i = 0; i + 1 < store.size(); i++)
        store[i].next = &store[i + 1];
    return store.empty() ? nullptr : &store[0];
}

// Looks the line up only within the ranges of f. The chain lives in the local store, just long
// enough for the call.
bool line_addr(const char *file, uint32_t line, const sdb_rangelist_t *f, uint32_t *out)
{
    std::vector<tess_addr_range_t> store;
    return file && tess_line_at_basename(file, line, out, chain_of(f, store)) != 0;
}

// Pieces of [first, last] over the ranges from the one holding first.
void pieces(const sdb_rangelist_t *f, uint32_t first, uint32_t last, uint32_t adjust, bool drop_low_start,
            std::vector<std::pair<uint32_t, uint32_t>> &out)
{
    // With ranges 0x100-0x1FF and 0x400-0x4FF, first 0x180, last 0x420 and adjust 1, the pieces
    // are 0x180-0x1FF and 0x400-0x41F. If no range from the start on holds last, all of them are
    // taken to their ends.
    const sdb_range_t *start = range_holding(f->rl_head, first);
    for (const sdb_range_t *r = start; r; r = r->rg_next) {
        uint32_t lo = r == start ? first : r->rg_lo;
        if (r->rg_lo <= last && last <= r->rg_hi) {
            // The end falls on the first address of a later range. That range gives no piece, even
            // with adjust 0, where it would be one address long.
            if (drop_low_start && r != start && r->rg_lo == last)
                break;
            // The subtraction wraps when last is below adjust, so hi counts only after the test
            // that follows.
            uint32_t hi = last - adjust;
            if (last >= adjust && hi >= lo) // a piece ending below its start is dropped
                out.push_back({lo, hi});
            break;
        }
        out.push_back({lo, r->rg_hi});
    }
}

// Gives a block the addresses from its start line to its end line, both found within the
// function's ranges f. If either line has no address the block stays without ranges, but its inner
// blocks are still tried.
void calc_block_ranges_r(sdb_t *block, const sdb_rangelist_t *f)
{
    if (!block->sdb_block.bl_ranges.rl_head) {
        uint32_t first, last;
        if (line_addr(block->sdb_block.bl_file, block->sdb_block.bl_start, f, &first) &&
            line_addr(block->sdb_block.bl_file, block->sdb_block.bl_end, f, &last)) {
            std::vector<std::pair<uint32_t, uint32_t>> out;
            pieces(f, first, last, 0, false, out);
            for (auto &p : out)
                sdb_range_append(&block->sdb_block.bl_ranges, p.first, p.second);
        }
    }
    for (uint32_t i = 0; i < block->sdb_block.bl_count; i++) {
        sdb_t *c = block->sdb_block.bl_children[i];
        if (c->sdb_sclass == sc_block)
            calc_block_ranges_r(c, f);
    }
}

// Turns the successive locations of a variable into address ranges: each one holds from the
// address of its own line up to the one before its successor's. A variable with fewer than two
// locations is left alone.
void calc_auto_ranges(sdb_t *var, const sdb_t *block, const sdb_t *body)
{
    std::vector<sdb_loc_t *> *locs = var->sdb_var.va_locations;
    if (!locs || locs->size() < 2)
        return;
    // Without location lists only one location can remain: the first that is not a register. If
    // all are registers, the list ends up empty.
    if (dwarf_settings.dwarf_use_location_lists == DWARF_USE_NEVER) {
        std::vector<sdb_loc_t *> kept;
        for (sdb_loc_t *l : *locs)
            if (kept.empty() && l->loc_kind != LOC_REG)
                kept.push_back(l);
            else
                free(l);
        *locs = kept;
        return;
    }
    const sdb_rangelist_t *f = &body->sdb_block.bl_ranges;
    if (!f->rl_head)
        return; // no code: the locations stay as read
    // The loop below takes element i + 1 as the successor of i, so the order matters. The stable
    // sort keeps equal locations in the order they were read.
    std::stable_sort(locs->begin(), locs->end(), sdb_loc_compare);
    uint32_t fstart = f->rl_head->rg_lo, fend = f->rl_head->rg_hi;
    for (const sdb_range_t *r = f->rl_head; r; r = r->rg_next)
        fend = r->rg_hi;
    std::vector<sdb_loc_t *> out;
    size_t n = locs->size();
    for (size_t i = 0; i < n; i++) {
        sdb_loc_t *l = (*locs)[i];
        uint32_t first = fstart;
        // The first location of a parameter starts at the function's first address whatever its
        // line, and so does any location at or before the body's start line. Others need a line
        // with an address and are left out without one.
        if (!(i == 0 && var->sdb_sclass == sc_param) && l->loc_line > body->sdb_block.bl_start &&
            !line_addr(l->loc_file, l->loc_line, f, &first))
            continue;
        // fend serves the final location of a variable that lives as long as the body. In a block
        // that closes on an earlier line, the final location ends at the address of that line, if
        // it has one.
        uint32_t last = fend, adjust = 0;
        bool truncate = false;
        if (i + 1 < n) {
            const sdb_loc_t *nx = (*locs)[i + 1];
            if (nx->loc_line <= body->sdb_block.bl_start)
                last = fstart;
            else if (line_addr(nx->loc_file, nx->loc_line, f, &last))
                adjust = 1;
            else {
                // The successor's line has no address, so this location runs to the end of the
                // function and the remaining ones are dropped.
                last = fend;
                truncate = true;
            }
        } else if (block->sdb_block.bl_end < body->sdb_block.bl_end &&
                   !line_addr(l->loc_file, block->sdb_block.bl_end, f, &last))
            last = fend;
        std::vector<std::pair<uint32_t, uint32_t>> ps;
        pieces(f, first, last, adjust, true, ps);
        for (auto &p : ps) {
            sdb_loc_t *c = sdb_new_loc();
            // The assignment overwrites the id that sdb_new_loc gave, so it is saved first and
            // restored; every piece keeps an id of its own.
            uint32_t id = c->loc_id;
            *c = *l;
            c->loc_id = id;
            c->loc_lo = p.first;
            c->loc_hi = p.second;
            out.push_back(c);
        }
        if (truncate)
            break;
    }
    // The result holds only fresh copies, so the old locations can all be freed, including those
    // that gave no piece.
    for (sdb_loc_t *l : *locs)
        free(l);
    *locs = out;
}

// Passes down the innermost block, whose end line limits a variable's final location, along with
// the function body, whose ranges supply the addresses.
void block_auto_ranges(sdb_t *block, const sdb_t *body)
{
    for (uint32_t i = 0; i < block->sdb_block.bl_count; i++) {
        sdb_t *c = block->sdb_block.bl_children[i];
        if (c->sdb_sclass == sc_auto || c->sdb_sclass == sc_param)
            calc_auto_ranges(c, block, body);
        else if (c->sdb_sclass == sc_block)
            block_auto_ranges(c, body);
    }
}

} // namespace

void sdb_raise_all_files()
{
    if (!sdb_global)
        return;
    std::map<std::string, sdb_t *> table;
    std::vector<sdb_t *> order; // new modules by creation
    std::vector<uint32_t> slots;
    sdb_block_t &g = sdb_global->sdb_block;
    for (uint32_t i = 0; i < g.bl_count; i++) {
        sdb_t *mod = g.bl_children[i];
        if (mod->sdb_sclass != sc_module && mod->sdb_sclass != sc_asmodule)
            continue;
        slots.push_back(i);
        // Starts anew for each old module, so entries ahead of its first file name have no target
        // and are not moved.
        sdb_t *target = nullptr;
        for (uint32_t k = 0; k < mod->sdb_block.bl_count; k++) {
            sdb_t *c = mod->sdb_block.bl_children[k];
            if (c->sdb_sclass == sc_filename) {
                // A file named in several modules, such as a shared header, finds the target made
                // earlier, and its declarations gather in one module.
                auto it = table.find(c->sdb_name ? c->sdb_name : "");
                if (it == table.end()) {
                    target = sdb_new_entry(is_asm_path(c->sdb_name) ? sc_asmodule : sc_module, c->sdb_name);
                    table.emplace(c->sdb_name ? c->sdb_name : "", target);
                    order.push_back(target);
                } else
                    target = it->second;
                // The start line becomes the smallest one at which the file was named; 0 means not
                // set yet.
                if (target->sdb_block.bl_start == 0 || c->sdb_decl_line < target->sdb_block.bl_start)
                    target->sdb_block.bl_start = c->sdb_decl_line;
            }
            if (!target || !movable(c->sdb_sclass))
                continue;
            // A function reaches to its last line, other entries only to the line of their
            // declaration. The module's end is the largest of these.
            uint32_t line = c->sdb_sclass == sc_func ? c->sdb_block.bl_end : c->sdb_decl_line;
            if (target->sdb_block.bl_end == 0 || line > target->sdb_block.bl_end)
                target->sdb_block.bl_end = line;
            append_child(target, c);
            // Function bodies are created without a name, so there is nothing to hash them by.
            if (c->sdb_sclass != sc_func)
                sdb_hash_entry(target, c);
        }
    }
    // New modules take the old modules' slots; old modules left over go.
    size_t used = 0;
    // With old slots 2, 5 and 7, two new modules take 2 and 5 and slot 7 is removed; with four new
    // modules the fourth is appended at the end.
    for (; used < slots.size() && used < order.size(); used++) {
        order[used]->sdb_parent = sdb_global;
        order[used]->sdb_index = slots[used];
        g.bl_children[slots[used]] = order[used];
    }
    if (used < slots.size()) {
        std::vector<bool> drop(g.bl_count, false);
        for (size_t i = used; i < slots.size(); i++)
            drop[slots[i]] = true;
        uint32_t w = 0;
        for (uint32_t i = 0; i < g.bl_count; i++)
            if (!drop[i]) {
                // sdb_index has to follow the entry to its new position as the list closes up.
                g.bl_children[w] = g.bl_children[i];
                g.bl_children[w]->sdb_index = w;
                w++;
            }
        g.bl_count = w;
    }
    sdb_current = sdb_global;
    for (size_t i = used; i < order.size(); i++)
        append_child(sdb_global, order[i]);
}

void sdb_calc_ranges()
{
    if (!sdb_global)
        return;
    for (uint32_t i = 0; i < sdb_global->sdb_block.bl_count; i++) {
        sdb_t *mod = sdb_global->sdb_block.bl_children[i];
        if (mod->sdb_sclass != sc_module)
            continue;
        for (uint32_t k = 0; k < mod->sdb_block.bl_count; k++) {
            sdb_t *body = mod->sdb_block.bl_children[k];
            const sdb_t *fn = body->sdb_block.bl_func;
            if (body->sdb_sclass != sc_func || !fn || fn->sdb_var.va_inline != 0)
                continue;
            // Ranges that a body already has are kept; only a body without any asks for its
            // symbol.
            if (!body->sdb_block.bl_ranges.rl_head) {
                tess_sym_t *sym = tess_find_symbol(fn->sdb_name);
                if (!sym)
                    continue; // no symbol: no ranges, its blocks and variables are skipped
                vec_t *rs = tmf_get_func_ranges(sym->name);
                for (uint32_t r = 0; rs && r < vec_size(rs); r++) {
                    const tmf_range_t *tr = static_cast<const tmf_range_t *>(vec_elementAt(rs, r));
                    sdb_range_append(&body->sdb_block.bl_ranges, tr->lo, tr->hi);
                }
                if (rs)
                    tmf_free_ranges(rs);
            }
            if (!body->sdb_block.bl_ranges.rl_head)
                continue; // no extent (a symbol file without map)
            // The body's ranges must be complete by now: the module's ranges are merged from them,
            // and blocks and variables are cut out of them.
            for (const sdb_range_t *r = body->sdb_block.bl_ranges.rl_head; r; r = r->rg_next)
                add_merged(&mod->sdb_block.bl_ranges, r->rg_lo, r->rg_hi);
            calc_block_ranges_r(body, &body->sdb_block.bl_ranges);
            // Variables directly in the body pass it as their block too, so their final location
            // runs to the end of the function.
            for (uint32_t c = 0; c < body->sdb_block.bl_count; c++) {
                sdb_t *ch = body->sdb_block.bl_children[c];
                if (ch->sdb_sclass == sc_auto || ch->sdb_sclass == sc_param)
                    calc_auto_ranges(ch, body, body);
                else if (ch->sdb_sclass == sc_block)
                    block_auto_ranges(ch, body);
            }
        }
        // add_merged leaves rl_count alone while it inserts and joins, so the ranges are counted
        // once all bodies are in.
        uint32_t count = 0;
        for (const sdb_range_t *r = mod->sdb_block.bl_ranges.rl_head; r; r = r->rg_next)
            count++;
        mod->sdb_block.bl_ranges.rl_count = count;
    }
}
