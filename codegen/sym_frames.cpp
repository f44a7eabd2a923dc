// The two frame areas of a function, the places of its parameters, and the
// temporaries that rewriting and lowering add to a function.
#include <string>

#include "alert.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

// Lays out a function's argument and auto areas, gives each parameter a register or a memory
// place, and creates temporaries for expression nodes. symMakeFrameSyms builds the two area
// symbols on first demand, and symArgBase and symAutoBase call it before handing them out.
// paramAlloc takes the space and base offset for compiled-stack parameters from symArgBase.
// Temporaries become autos of their function and go through symDeclare like declared variables.
// The register sets and the temporary table last until sym_frames_reset.
regset_t *cg_freeRegs;
// Gathers the registers that parameters took, across all functions handled since the last reset,
// while s_regs holds those of one function.
regset_t *cg_usedRegs;

namespace {

matrix_t *tempReuse; // (function, index) -> temporary

const char *callNameOf(const sym_symbol_t *f)
{
    return f->s_callname ? f->s_callname : f->s_basename;
}

// "?" or "??" and the function's call name; a static or external function
// whose name another file took already is told apart by its clash name.
const char *frameName(sym_symbol_t *f, const char *prefix)
{
    const char *name = strcache_printf("%s%s", prefix, callNameOf(f));
    if (f->s_storage != GLOBVAR && f->s_storage != STOR_STATIC)
        return name;
    // The first function to use a name registers it, and asking again for that function gives the
    // same name.
    if (!hash_haskey(sym_asmnames, name)) {
        hash_insert(sym_asmnames, name, f);
        return name;
    }
    if (hash_lookup(sym_asmnames, name) == f)
        return name;
    // The clash name is worked out on a copy, so the function's own s_basename stays as it is.
    sym_symbol_t scratch = *f;
    symClashName(&scratch);
    return strcache_printf("%s%s", prefix, scratch.s_basename);
}

sym_symbol_t *frameSym(sym_symbol_t *f, uint32_t storage)
{
    sym_symbol_t *s = symNewFake();
    s->s_owner = f;
    s->s_storage = storage;
    s->s_level = f->s_level;
    s->s_callname = callNameOf(f);
    return s;
}

// Places a value just below the frame value offset, aligned. typeAlign yields a mask, so m + 1 is
// the alignment. With offset -2, size 2 and mask 1, x is -5, its remainder -1 and the result -4.
// For negative x the remainder rounds towards zero, which takes back the m subtracted first.
int64_t stackArgOffset(sym_symbol_t *f, sym_type_t *type)
{
    const uint32_t m = typeAlign(type);
    const int64_t x = static_cast<int64_t>(mach_frameValueOffset(f)) - typeSize(type) - m;
    const int16_t sx = static_cast<int16_t>(x);
    return x - (sx % static_cast<int64_t>(m + 1));
}

// Looks through arrays and function types, so an array of pointers counts as well.
bool pointerBelow(sym_type_t *t)
{
    t = typeUnqual(t);
    while (t && (t->t_item == T_FTN || t->t_item == T_ARRAY))
        t = typeUnqual(t->t_sub);
    return t && t->t_item == T_PTR;
}

// Pointers and arrays are accepted too and give their t_sub; any other type raises the alert and
// counts as void.
sym_type_t *returnType(sym_symbol_t *f)
{
    sym_type_t *t = typeUnqual(f->s_type);
    if (!t || (t->t_item != T_FTN && t->t_item != T_PTR && t->t_item != T_ARRAY)) {
        alert(1095);
        return type_void;
    }
    return t->t_sub;
}

} // namespace

void symMakeFrameSyms(sym_symbol_t *f)
{
    // s_argsym doubles as the mark that both areas exist, so repeated calls cost nothing.
    if (f->s_argsym)
        return;
    sym_symbol_t *a = frameSym(f, STOR_PARAM);
    f->s_argsym = a;
    symAssignSpace(a);
    if (f->s_flags2 & S2_REENTRANT)
        a->s_offset = stackArgOffset(f, returnType(f));
    else if (f->s_flags & S_ABSPSEUDO)
        a->s_flags |= f->s_flags & ABSADDR;
    a->s_basename = frameName(f, "?");
    a->s_flags |= S_FRAME;
    a->s_class = VAR;
    a->s_type = f->s_type; // sized like the return value
    symDeclare(a);

    sym_symbol_t *b = frameSym(f, STOR_AUTO);
    f->s_autosym = b;
    symAssignSpace(b);
    // Read after symDeclare(a), which may have marked the argument area reentrant; the auto area
    // has to follow it.
    b->s_flags2 |= a->s_flags2 & S2_REENTRANT;
    b->s_basename = frameName(f, "??");
    b->s_flags |= S_FRAME;
    b->s_class = VAR;
    symDeclare(b);
}

sym_symbol_t *symArgBase(sym_symbol_t *f)
{
    symMakeFrameSyms(f);
    if (f->s_flags2 & S2_REENTRANT) {
        // The offset is computed afresh on every call, so the adjustment below does not add up
        // when called again.
        f->s_argsym->s_offset = stackArgOffset(f, f->s_argsym->s_type);
        // A value smaller than the arguments lies at their bottom, where
        // the caller copies it from once it has dropped the bytes above.
        const sym_type_t *ft = typeUnqual(f->s_type);
        const bool variadic = (f->s_flags2 & S2_VARIADIC) || (ft && (ft->t_flags & TF_VARARGS));
        const uint32_t size = typeSize(f->s_argsym->s_type);
        uint32_t args = 0;
        for (uint32_t i = 0; f->s_paramlist && i < vec_size(f->s_paramlist); i++)
            args += symSize(static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i)));
        // An 8-byte value with 12 bytes of arguments moves 4 bytes further down. Values under 5
        // bytes and variadic functions keep the plain offset.
        if (!variadic && size >= 5 && args > size)
            f->s_argsym->s_offset -= static_cast<int64_t>(args - size);
    }
    return f->s_argsym;
}

// Locals are known by the function's name, an @ and their own name. Parameters are searched before
// autos, and null means neither list has it.
sym_symbol_t *symRoutineLocal(sym_symbol_t *f, const char *local)
{
    const std::string want = std::string(symName(f)) + "@" + local;
    for (vec_t *l : {f->s_paramlist, f->s_autolist})
        for (uint32_t i = 0; l && i < vec_size(l); i++) {
            auto *s = static_cast<sym_symbol_t *>(vec_elementAt(l, i));
            if (want == symName(s))
                return s;
        }
    return nullptr;
}

// A remainder call finds its value in a local of the routine instead of the argument area, and
// gets null if the routine has no such local.
sym_symbol_t *symCallValueBase(sym_symbol_t *f, uint32_t callFlags)
{
    if (!(callFlags & NODE_REMAINDER))
        return symArgBase(f);
    return symRoutineLocal(f, "r");
}

sym_symbol_t *symAutoBase(sym_symbol_t *f)
{
    symMakeFrameSyms(f);
    return f->s_autosym;
}

// Returns the bytes taken by parameters in memory, padding included; those in registers add
// nothing. It can run again for the same function, since the register set and the flags from the
// earlier round are cleared first.
uint32_t paramAlloc(sym_symbol_t *f)
{
    sym_symbol_t *a = symArgBase(f);
    sym_varspace_t *argSpace = a->s_space;
    if (!f->s_regs)
        f->s_regs = bitset_new();
    bitset_clear(&f->s_regs);
    if (!cg_freeRegs)
        cg_freeRegs = bitset_new();
    if (!cg_usedRegs)
        cg_usedRegs = bitset_new();
    const bool stack = (f->s_flags2 & S2_REENTRANT) != 0;
    sym_type_t *ft = typeUnqual(f->s_type);
    const bool variadic = (f->s_flags2 & S2_VARIADIC) || (ft && (ft->t_flags & TF_VARARGS));
    uint32_t paroff = 0;
    for (uint32_t i = 0; f->s_paramlist && i < vec_size(f->s_paramlist); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(f->s_paramlist, i));
        p->s_storage = STOR_PARAM;
        p->s_flags2 |= 0x40;
        p->s_flags &= ~S_PARAMINMEM;
        p->s_flags |= S_PARAM;
        if (pointerBelow(p->s_type))
            p->s_type = typeForPoint(p->s_type, p->s_point);
        p->s_parnum = 0;
        // A zero result means that no register was given and the parameter goes to memory.
        const uint32_t r = local_paramInW(p, i);
        p->s_reg = r;
        if (r) {
            p->s_flags2 |= S2_INREG;
            if (regset_t *set = regSetOf(r)) {
                bitset_subtract(&cg_freeRegs, set);
                bitset_union(&f->s_regs, set);
                bitset_union(&cg_usedRegs, set);
            }
        } else {
            p->s_flags |= S_PARAMINMEM;
            p->s_flags2 = (p->s_flags2 & ~S2_INREG) | 0x1;
            const uint32_t m = typeAlign(p->s_type);
            if (stack) {
                // Stack offsets grow downwards, so the size is added before rounding. A 1-byte
                // parameter with mask 0 ends at 1, and a 2-byte one with mask 1 then at (1 + 2 +
                // 1) & ~1 = 4, which puts it 4 below the frame value offset.
                paroff = (paroff + symSize(p) + m) & ~m;
                p->s_offset = static_cast<int16_t>(mach_frameValueOffset(f) - paroff);
                if (!(f->s_flags2 & S2_VARIADIC) && !variadic)
                    p->s_offset -= f->s_parshift;
            } else {
                // A parameter changing its space puts the function on movedSyms, once, provided
                // that list is being kept.
                if (p->s_space != argSpace && movedSyms && !vec_contains(movedSyms, f))
                    vec_add(movedSyms, f);
                p->s_space = argSpace;
                // On the compiled stack offsets grow upwards, so the start is rounded before the
                // size is added: after 1 byte, a 2-byte parameter with mask 1 starts at 2 and
                // leaves paroff at 4.
                const uint32_t aligned = (paroff + m) & ~m;
                p->s_offset = static_cast<int64_t>(f->s_parshift) + a->s_offset + aligned;
                paroff = aligned + symSize(p);
            }
        }
        p->s_parmreg = p->s_reg;
    }
    return paroff;
}

// Makes parameter symbols from the function type alone, named after the function with $0, $1 and
// so on. They are appended to s_paramlist, so a second call would add them again.
void symAbsParams(sym_symbol_t *f)
{
    if (!f->s_paramlist)
        f->s_paramlist = vec_new();
    const sym_type_t *ft = typeUnqual(f->s_type);
    // The symbol may be a pointer to a function; its parameters then come from the function type
    // behind it.
    if (!ft || ft->t_item != T_FTN)
        ft = typeFtnOfPtr(f->s_type);
    for (uint32_t i = 0; ft && ft->t_item == T_FTN && ft->t_list && i < vec_size(ft->t_list); i++) {
        sym_symbol_t *p = symAlloc();
        p->s_basename = p->s_lexname = p->s_callname = strcache_printf("%s$%u", symName(f), i);
        p->s_type = static_cast<sym_type_t *>(vec_elementAt(ft->t_list, i));
        p->s_storage = STOR_PARAM;
        p->s_flags |= S_FAKE;
        p->s_level = 1;
        p->s_owner = f;
        symAssignSpace(p);
        vec_add(f->s_paramlist, p);
    }
    paramAlloc(f);
}

// Sets up both new and reused temporaries, so whatever an earlier use left behind has to be
// overwritten or tested for here.
void initNodeTempVar(sym_symbol_t *temp, sym_symbol_t *fn, trees_node_t *node, bool save)
{
    temp->s_basename = temp->s_callname = strcache_printf("%s$%u", symName(fn), temp->s_serial);
    temp->s_tempstmt = 0;
    // A temporary reused by its place in the function may have gone unread
    // in an earlier round: its new value is read, and its stores stay.
    temp->s_flags2 &= ~S2_NOTUSED;
    temp->s_class = VAR;
    temp->s_storage = STOR_AUTO;
    temp->s_owner = fn;
    temp->s_type = node->t_type;
    // A space from the start, as a declared auto has: the rules reach a
    // local through its bank, and the trial runs before placement need one.
    if (fn->s_flags2 & S2_REENTRANT)
        temp->s_space = sym_stackspace;
    else if (!temp->s_space)
        symAssignSpace(temp);
    sym_type_t *t = typeUnqual(temp->s_type);
    const bool pointer = t && t->t_item == T_PTR;
    if (pointer)
        symPoint(temp);
    // A bit temporary is held in an unsigned char. This follows the pointer test, which looks at
    // the node's own type.
    if (isBitType(temp->s_type))
        temp->s_type = type_uchar;
    if (!fn->s_autolist)
        fn->s_autolist = vec_new();
    // A reused temporary may be listed already, and a second entry would make it appear twice
    // among the autos.
    if (!vec_contains(fn->s_autolist, temp))
        vec_add(fn->s_autolist, temp);
    if (save) {
        if (!fn->s_savelist)
            fn->s_savelist = vec_new();
        if (!vec_contains(fn->s_savelist, temp))
            vec_add(fn->s_savelist, temp);
    }
    // Once the graph is completed no new arcs will supply targets, so the temporary takes over
    // those of the node, along with its flags and size.
    if (pointer && pointGraphCompleted && node->t_point) {
        sym_point_t *tp = symPoint(temp);
        ptrset_add(sym_allpoints, tp);
        tp->p_flags = node->t_point->p_flags;
        tp->p_size = node->t_point->p_size;
        ptrset_union(tp->p_targets, node->t_point->p_targets);
        if (node->t_point->p_sym) {
            const uint32_t size = pointSize(node->t_point);
            if (size != typeSize(node->t_point->p_sym->s_type))
                typeSetPtrSize(node->t_point->p_sym->s_type, size);
        }
    }
    // Owner, storage and type must be set by now, because symDeclare derives reentrancy from them.
    symDeclare(temp);
}

sym_symbol_t *newNodeTempVar(sym_symbol_t *fn, trees_node_t *node, bool save)
{
    sym_symbol_t *t = symNewFake();
    t->s_level = static_cast<uint8_t>(lex_state.level);
    initNodeTempVar(t, fn, node, save);
    return t;
}

// The function and its current s_tempcount select the temporary, so the same count gives back the
// same symbol instead of a new one. The count goes up after each request, which keeps temporaries
// of one round apart.
sym_symbol_t *symTempVarFor(sym_symbol_t *fn, trees_node_t *node)
{
    if (!tempReuse)
        tempReuse = matrix_new(2);
    const uint32_t index = fn->s_tempcount;
    auto *t = static_cast<sym_symbol_t *>(matrix_get(tempReuse, fn, index));
    if (!t) {
        t = symNewFake();
        t->s_level = static_cast<uint8_t>(lex_state.level);
        matrix_set(tempReuse, t, fn, index);
    }
    initNodeTempVar(t, fn, node, false);
    fn->s_tempcount++;
    return t;
}

// Only the pointers are dropped, nothing is freed; paramAlloc and symTempVarFor create what they
// need again.
void sym_frames_reset()
{
    tempReuse = nullptr;
    cg_freeRegs = cg_usedRegs = nullptr;
}
