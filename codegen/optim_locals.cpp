// Locals after allocation: the unused-object sweep, the order of a
// function's autos and the dump of their frame offsets.
#include "optim_locals.h"

#include <cstring>
#include <vector>

#include "alert.h"
#include "bitset.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "hash.h"
#include "lex.h"
#include "mach.h"
#include "optim_func.h"
#include "optim_stack.h"
#include "qvdebug.h"

namespace {

vec_t *locDefined;

// Second flag word bits read and written here.
constexpr uint64_t LOC_SEEN = 0x200;
constexpr uint64_t LOC_UNUSED = S2_NOTUSED;
// Flags that keep an unreferenced object: seen in a block, address taken,
// initialiser targets.
constexpr uint64_t LOC_KEEP = 0x200180;

bool locIsFunction(const sym_symbol_t *s)
{
    sym_type_t *t = typeUnqual(s->s_type);
    return t && t->t_item == T_FTN;
}

bool locAsmNamed(const sym_symbol_t *s)
{
    return asmRefNames && s->s_basename && hash_haskey(asmRefNames, s->s_basename);
}

bool locRemoval(const sym_symbol_t *p)
{
    if (data_stack_model & STACK_REENTRANT)
        return true;
    if (p->s_owner && (p->s_owner->s_flags2 & S2_REENTRANT))
        return true;
    return optLevel >= 2 && (modeFlags & (MODE_SPEEDOPT | MODE_SPACEOPT));
}

// A temporary that holds the one read of a volatile object: its uses are
// counted only once code is made.
bool locVolatileCopy(const sym_symbol_t *p)
{
    return (p->s_flags & S_FAKE) && (p->s_flags2 & S2_VOLACCESS) && p->s_storage == STOR_AUTO;
}

const char *locBaseName(const sym_symbol_t *s)
{
    return s->s_basename ? s->s_basename : (s->s_lexname ? s->s_lexname : "");
}

void locReport(sym_symbol_t *p)
{
    const bool quiet = (p->s_lexname && p->s_lexname[0] == 'F') || symHasSpecifier(p, "__unused__") ||
                       (p->s_storage == STOR_PARAM && warnLevel >= -1);
    if (quiet)
        return;
    symSetMsgPos(p);
    if ((p->s_flags & 0x500) || (p->s_flags & 0x400200000ull))
        return;
    if (p->s_owner && (p->s_owner->s_flags & S_LIBSYM))
        return;
    alert(1090, locBaseName(p));
}

template <typename T> int locDescending(T a, T b)
{
    return a > b ? -1 : a < b ? 1 : 0;
}

} // namespace

vec_t *definedVars()
{
    if (!locDefined)
        locDefined = vec_new();
    return locDefined;
}

void optim_locals_reset()
{
    if (locDefined)
        vec_free(locDefined);
    locDefined = nullptr;
}

void dropUnusedVars(vec_t *v, bool remove)
{
    if (!v)
        return;
    vec_t *kept = vec_new();
    bool changed = false;
    for (uint32_t i = 0; i < vec_size(v); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(v, i));
        // Variables declared here but defined elsewhere are not numbered.
        if (!locIsFunction(p) && !(p->s_flags & S_DECLONLY) && p->s_varnum == 0) {
            vec_add(definedVars(), p);
            p->s_varnum = vec_size(locDefined);
        }
        const bool removal = locRemoval(p);
        if (p->s_uses == 0 && removal && !(p->s_flags2 & LOC_KEEP) && !(p->s_flags & (S_DECLONLY | 0x80)) &&
            !(typeQuals(p->s_type) & Q_VOLATILE) && !locVolatileCopy(p) && !locAsmNamed(p)) {
            p->s_flags2 |= LOC_UNUSED;
            locReport(p);
            changed = true;
            if (!remove)
                vec_add(kept, p);
            continue;
        }
        sym_symbol_t *owner = p->s_owner;
        if (removal && (p->s_storage & 0x5) && owner && (owner->s_flags2 & LOC_UNUSED) &&
            !vec_contains(owner->s_paramlist, p)) {
            p->s_flags2 |= LOC_UNUSED;
            p->s_uses = 0;
            changed = true;
            continue;
        }
        vec_add(kept, p);
    }
    if (changed) {
        vec_clear(v);
        vec_addAll(v, kept);
    }
    vec_free(kept);
}

int autoOrder(const void *a, const void *b)
{
    auto *x = *static_cast<sym_symbol_t *const *>(a), *y = *static_cast<sym_symbol_t *const *>(b);
    if (int c = locDescending(x->s_parmreg, y->s_parmreg))
        return c;
    if (int c = locDescending(x->s_level, y->s_level))
        return c;
    if (int c = locDescending(x->s_line, y->s_line))
        return c;
    if (int c = locDescending(symSize(x), symSize(y)))
        return c;
    if (int c = locDescending(x->s_uses, y->s_uses))
        return c;
    return locDescending(x->s_serial, y->s_serial);
}

namespace {

// Which autos need memory: those the blocks use outside a register, or
// load and store at their edges, and those no block saw but something
// refers to.
void locFlagMemory(sym_symbol_t *f)
{
    vec_t *autos = f->s_autolist;
    for (uint32_t i = 0; i < vec_size(autos); i++)
        static_cast<sym_symbol_t *>(vec_elementAt(autos, i))->s_flags2 &= ~S2_NEEDMEM;
    vec_t *blocks = f->s_func->f_blocks;
    for (uint32_t b = 0; blocks && b < vec_size(blocks); b++) {
        auto *bp = static_cast<optim_block_t *>(vec_elementAt(blocks, b));
        for (uint32_t i = 0; bp->b_regvars && i < vec_size(bp->b_regvars); i++) {
            auto *u = static_cast<optim_varuse_t *>(vec_elementAt(bp->b_regvars, i));
            sym_symbol_t *var = u->v_sym;
            var->s_flags2 |= LOC_SEEN;
            // A parameter arriving in its register needs no memory for it.
            if (b == 0 && u->v_reg && var->s_parmreg)
                continue;
            if ((u->v_uses && !u->v_reg) || (u->v_entry & VE_LOAD) || (u->v_exit & VX_STORE))
                var->s_flags2 |= S2_NEEDMEM;
        }
    }
    // A routine's scratch that another function reads (a remainder left in
    // a division routine's r) is seen in that function's blocks, and the
    // clearing above may come after them: what assembly names keeps its
    // memory whatever the blocks saw.
    for (uint32_t i = 0; i < vec_size(autos); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(autos, i));
        if ((!(a->s_flags2 & LOC_SEEN) && a->s_uses) || locAsmNamed(a))
            a->s_flags2 |= S2_NEEDMEM;
    }
    for (uint32_t i = 0; f->s_paramlist && i < vec_size(f->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i));
        if ((p->s_flags2 & (S2_NEEDMEM | S2_HELDINREG)) == (S2_NEEDMEM | S2_HELDINREG) && !vec_contains(autos, p))
            vec_add(autos, p);
    }
    TRACEF("sort autos...");
    vec_sort(autos, autoOrder);
    TRACEF("finished sorting autos");
}

} // namespace

void dumpauto(sym_symbol_t *f, uint32_t depth)
{
    if (!f || !f->s_func || (f->s_dumplevels & intlevel))
        return;
    DB_ENTER("%s, depth = %u", locBaseName(f), depth);
    f->s_flags2 &= ~LOC_UNUSED;
    if (mach_usableRegs)
        bitset_assign(&cg_freeRegs, mach_usableRegs);
    cg_curfunc = f;
    if (!f->s_autolist) {
        DB_EXIT("no autos");
        return;
    }
    locFlagMemory(f);

    // The block levels are followed here without entering the symbol
    // table's own blocks: leaving its outermost block would end the function.
    const bool reent = (f->s_flags2 & S2_REENTRANT) != 0;
    const uint32_t oldlevel = lex_state.level;
    uint32_t curlevel = oldlevel;
    std::vector<uint32_t> lines{0};
    auto enter = [&](uint32_t line) {
        curlevel++;
        lines.push_back(line);
    };
    auto leave = [&] {
        curlevel--;
        if (lines.size() > 1)
            lines.pop_back();
    };
    uint32_t offset = 0;
    vec_t *autos = f->s_autolist;
    if (reent) {
        std::vector<sym_symbol_t *> mem;
        for (uint32_t i = 0; i < vec_size(autos); i++)
            if (auto *a = static_cast<sym_symbol_t *>(vec_elementAt(autos, i)); a->s_flags2 & S2_NEEDMEM)
                mem.push_back(a);
        stkLayReentrant(mem);
    }
    for (uint32_t i = 0; i < vec_size(autos); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(autos, i));
        TRACEF("auto: %s (%p)", locBaseName(a), static_cast<void *>(a));
        if ((a->s_flags2 & S2_NEEDMEM) && reent) {
            const uint32_t mask = typeAlign(a->s_type);
            offset = (offset + mask) & ~mask;
            emit(";;%s\toffset\t%d\n", locBaseName(a), static_cast<int>(a->s_offset));
        }
        lex_state.curline = a->s_line;
        while (curlevel > a->s_level)
            leave();
        while (curlevel < a->s_level)
            enter(a->s_line);
        if (a->s_line != lines.back()) {
            if (curlevel < 2) {
                sdb_line();
            } else {
                leave();
                enter(a->s_line);
            }
        }
        offset += symSize(a);
    }
    DB_ASSERT(oldlevel <= curlevel);
    while (curlevel > oldlevel)
        leave();
    for (uint32_t i = 0; reent && f->s_paramlist && i < vec_size(f->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i));
        if ((p->s_flags2 & S2_NEEDMEM) && !(p->s_flags2 & S2_HELDINREG))
            emit(";;%s\toffset=%d (param)\n", locBaseName(p), static_cast<int>(p->s_offset));
    }
    lex_state.curline = f->s_endline;
    f->s_framesize = offset;
    f->s_dumplevels = static_cast<uint16_t>(f->s_dumplevels | intlevel);
    DB_EXIT("frame %u", offset);
}
