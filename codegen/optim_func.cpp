// The function record while the reader parses a body: made when the body
// opens, then one saved node list per simple statement. The trees are
// rebuilt from those lists whenever the whole-program pass asks.
#include "cgen.h"
#include "optim_func.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "alert.h"
#include "alloc.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_target.h"
#include "mach.h"
#include "optim_calls.h"
#include "optim_blocks.h"
#include "optim_locals.h"
#include "optim_known.h"
#include "optim_stack.h"
#include "regs.h"
#include "stringcache.h"
#include "zep18_data.h"
#include "zep18_psect.h"
#include "cg_settings.h"
#include "lex.h"
#include "lex_pragma.h"
#include "qvdebug.h"
#include "stmt_lower.h"
#include "trees_walk.h"

namespace {

// Prefix order of the walker: node, left, then arguments and right.
constexpr uint32_t WALK_PREFIX = 0214;

// True when the table of names used in assembly exists and holds this function's s_basename. Both
// pointers are tested first, so a function without a basename, or a run without the table, simply
// answers false.
bool calledFromAsm(const sym_symbol_t *fn)
{
    return asmRefNames && fn->s_basename && hash_haskey(asmRefNames, fn->s_basename);
}

} // namespace

// The record comes from zeroed memory and only the containers are made here. Other code leans on
// the zeros: funcAddTree takes a null f_entrylabel to mean that no entry label has been seen, and
// beginFunction ORs into f_intlevel. The symbol isn't linked back to the record here;
// beginFunction does that through s_func.
optim_func_t *funcRecordNew(sym_symbol_t *fn)
{
    auto *fp = static_cast<optim_func_t *>(alloc_zeroed(sizeof(optim_func_t)));
    fp->f_stmts = vec_new();
    fp->f_cands = vec_new();
    fp->f_candmoves = vec_new();
    fp->f_blocks = vec_new();
    fp->f_cfg = dag_new(nullptr);
    fp->f_labelfwd = matrix_new(1);
    fp->f_labelblk = matrix_new(1);
    fp->f_map3 = matrix_new(3);
    fp->f_usedregs = bitset_new();
    fp->f_blkregs = bitset_new();
    fp->f_tracked = vec_new();
    fp->f_funcsym = fn;
    fp->f_trees = vec_new();
    return fp;
}

optim_func_t *beginFunction(sym_symbol_t *fn)
{
    DB_ASSERT(intlevel != 0);
    // Bodies are all read before the pointer graph is made complete.
    if (pointGraphCompleted)
        alert_fatal(1);
    fn->s_libnum = lexFuncLibnum();
    expand_beginFunction();
    optim_func_t *fp = funcRecordNew(fn);
    // A register set the symbol already has is kept, and so are its contents.
    if (!fn->s_regs)
        fn->s_regs = bitset_new();
    fn->s_func = fp;
    fp->f_levels = static_cast<uint16_t>(lex_pragma_state.intlevels | 1);
    fn->s_calls = callsNew(fn);
    // Interrupt routines are registered whatever their storage. A function named in assembly is
    // registered only if its storage is GLOBVAR.
    if (int_isISR(fn) || (fn->s_storage == GLOBVAR && calledFromAsm(fn)))
        int_addFunction(fn);
    fp->f_intlevel = static_cast<uint16_t>(fp->f_intlevel | intlevel);
    fn->s_deflevels = fp->f_intlevel;
    return fp;
}

// Visitor for nodeWalk that appends each node to the vector passed as ctx, so the list ends up in
// walking order. It returns the node it was given, which leaves the tree unchanged. On the way it
// marks the callee of a direct call with NODE_NOPROTO when its call name is in queryFuncs; calls
// through an expression have no ID on the left and are passed over.
trees_node_t *saveStmtNode(void *ctx, trees_node_t *tp, bool, bool, bool)
{
    vec_add(static_cast<vec_t *>(ctx), tp);
    if (tp->t_op == CALL && tp->t_left && tp->t_left->t_op == ID && tp->t_left->t_sym && lex_state.queryFuncs) {
        const char *name = symCallName(tp->t_left->t_sym);
        if (name && hash_haskey(lex_state.queryFuncs, name))
            tp->t_left->t_flag |= NODE_NOPROTO;
    }
    return tp;
}

// Takes over the nodes vector and its elements; the caller must not use either afterwards. The
// list becomes one tree, the tree is expanded into one or more statement trees, and each of those
// is flattened into its own list in f_stmts.
void funcAddExpr(optim_func_t *fp, vec_t *nodes)
{
    trees_node_t *tree = nodeBuildFromList(nodes);
    // The source nodes are freed as soon as the tree is built, and the emptied vector is then
    // reused to receive the expanded statements. From here on it holds tree roots and no longer
    // the original nodes.
    for (uint32_t i = 0; i < vec_size(nodes); i++)
        nodeFree(static_cast<trees_node_t *>(vec_elementAt(nodes, i)));
    vec_clear(nodes);
    nodeExpandStmt(tree, nodes);
    // Collected in one vector kept for the run, each list then made to size:
    // a body keeps a list for every statement.
    static vec_t *walked = vec_new();
    for (uint32_t i = 0; i < vec_size(nodes); i++) {
        vec_clear(walked);
        nodeWalk(WALK_PREFIX, walked, static_cast<trees_node_t *>(vec_elementAt(nodes, i)), saveStmtNode, false,
                 false, true);
        vec_t *saved = vec_newSized(vec_size(walked));
        for (uint32_t k = 0; k < vec_size(walked); k++)
            vec_add(saved, vec_elementAt(walked, k));
        vec_add(fp->f_stmts, saved);
    }
    // Only the vector goes; the statement nodes live on through the lists saved in f_stmts.
    vec_free(nodes);
}

void funcAddTree(optim_func_t *fp, trees_node_t *tree)
{
    // The first tree of a body is its entry label and is kept apart from f_trees. Once
    // f_entrylabel is set, or f_trees has an element, later labels are ordinary trees and are
    // appended like the rest.
    if (!fp->f_entrylabel && vec_size(fp->f_trees) == 0) {
        DB_ASSERT(tree && tree->t_op == LABEL);
        if (tree && tree->t_op == LABEL) {
            fp->f_entrylabel = tree;
            return;
        }
    }
    vec_add(fp->f_trees, tree);
}

// ------------------------------------------------------------ emission

bool funcReturnsVoid(sym_symbol_t *fn)
{
    const sym_type_t *ft = fn->s_type ? typeUnqual(fn->s_type) : nullptr;
    const sym_type_t *ru = ft && ft->t_sub ? typeUnqual(ft->t_sub) : nullptr;
    // A function with no type or no return type counts as void, as does a basic type without
    // arithmetic. infoReturn relies on this: it asks for the size of the return type only when the
    // answer here is false, so that type is then non-null.
    return !ru || (ru->t_item == T_BASIC && ru->t_arith == ARITH_NONE);
}

namespace {

template <typename T> T *at(const vec_t *v, uint32_t i)
{
    return static_cast<T *>(vec_elementAt(v, i));
}

const char *nameOf(const sym_symbol_t *s)
{
    return s ? symName(s) : "";
}

// The p1 name without its leading character.
const char *shortName(const sym_symbol_t *s)
{
    const char *n = s->s_lexname ? s->s_lexname : (s->s_basename ? s->s_basename : "");
    // An empty name is returned as it is, since stepping over its first character would pass the
    // terminator. For example, "_main" gives "main".
    return *n ? n + 1 : n;
}

const char *typeText(const sym_symbol_t *s)
{
    const char *t = s->s_type ? typeString(s->s_type) : nullptr;
    return t ? t : "";
}

bool isReentrant(const sym_symbol_t *fn)
{
    return (fn->s_flags2 & S2_REENTRANT) != 0;
}

// Re-allocation pending shares the unreachable bit.
bool pendingRealloc(const sym_symbol_t *fn)
{
    return (fn->s_flags2 & S2_UNREACHABLE) != 0;
}

// mach_predicate takes a node, so a temporary ID node is made around the symbol and freed once the
// answer is in.
bool isVaStart(sym_symbol_t *fn)
{
    trees_node_t *id = nodeNewSym(fn);
    const bool r = mach_predicate(id, 290);
    nodeFree(id);
    return r;
}

// The pointer targets of a parameter or auto, four to a line.
void infoTargets(sym_symbol_t *v)
{
    if (!v->s_point || !v->s_point->p_targets || ptrset_isEmpty(v->s_point->p_targets))
        return;
    vec_t *targets = ptrset_toVector(v->s_point->p_targets);
    for (uint32_t i = 0; i < vec_size(targets); i++) {
        const sym_point_t *t = at<sym_point_t>(targets, i);
        // Starts a new line at targets 0, 4, 8 and so on; the line break comes before the group,
        // so the last group needs no closing one.
        if (i % 4 == 0)
            funcInfoPrintf("\n;;\t\t -> ");
        funcInfoPrintf("%s(%u), ", nameOf(t->p_sym), t->p_sym && t->p_sym->s_type ? typeSize(t->p_sym->s_type) : 0);
    }
    vec_free(targets);
}

// Array dimensions are peeled off first, so an array of pointers qualifies just as a plain pointer
// does. Qualifiers are stripped again at each level, because an element type can carry its own.
bool isPointerish(const sym_symbol_t *v)
{
    const sym_type_t *t = v->s_type ? typeUnqual(v->s_type) : nullptr;
    while (t && t->t_item == T_ARRAY)
        t = t->t_sub ? typeUnqual(t->t_sub) : nullptr;
    return t && t->t_item == T_PTR;
}

void infoVariable(sym_symbol_t *fn, sym_symbol_t *v, bool isParam)
{
    funcInfoPrintf(";;  %-12.12s ", shortName(v));
    funcInfoPrintf("%4u ", v->s_type ? typeSize(v->s_type) : 0);
    const bool inReg = isParam ? v->s_parmreg != 0 : (v->s_reg != 0 && !(v->s_flags2 & S2_INMEM));
    // The location is settled in order: a register, then a space with an offset, then no storage.
    // Parameters are judged by s_parmreg, autos by s_reg unless S2_INMEM is set. A reentrant
    // function prints [STACK] in place of either memory form; that format has no conversions, so
    // the extra offset and name arguments are ignored.
    if (inReg)
        funcInfoPrintf("   %-9.7s", regName(isParam ? v->s_parmreg : v->s_reg));
    else if (v->s_space && v->s_space != sym_nullspace)
        funcInfoPrintf(isReentrant(fn) ? " [STACK] " : " %3d[%-6.6s] ", static_cast<int>(v->s_offset),
                       v->s_space->v_name ? v->s_space->v_name : "");
    else if (isReentrant(fn))
        funcInfoPrintf(" [STACK] ");
    else
        funcInfoPrintf(isParam ? "(no storage) " : " (no storage) ");
    funcInfoPrintf("%.24s", typeText(v));
    if (isPointerish(v))
        infoTargets(v);
    funcInfoPrintf("\n");
}

void infoReturn(sym_symbol_t *fn)
{
    funcInfoPrintf(";; Return value:  Size  Location     Type\n");
    const sym_type_t *ft = fn->s_type ? typeUnqual(fn->s_type) : nullptr;
    sym_type_t *rt = ft ? ft->t_sub : nullptr;
    const bool isVoid = funcReturnsVoid(fn);
    const uint32_t size = isVoid ? 0 : typeSize(rt);
    const char *type = rt ? typeString(rt) : "";
    // The cases run from no value, through a register and a fixed memory place, to the stack. The
    // register test must come before the reentrancy test, because a reentrant function may also
    // return in a register.
    if (size == 0)
        funcInfoPrintf(";;\t\tNone               void\n");
    else if (const uint32_t r = local_retInW(fn))
        funcInfoPrintf(";;                  %u    %-9.7s %.24s\n", size, regName(r), type);
    else if (!isReentrant(fn)) {
        // s_retplace takes precedence as the home of the result, with s_argsym used when it is
        // null. If neither is set, the line shows offset 0 and "None".
        const sym_symbol_t *area = fn->s_retplace ? fn->s_retplace : fn->s_argsym;
        const char *space = area && area->s_space && area->s_space->v_name ? area->s_space->v_name : "None";
        funcInfoPrintf(";;                  %u  %3d[%-6.6s] %.24s\n", size,
                       area ? static_cast<int>(area->s_offset) : 0, space, type);
    } else
        funcInfoPrintf(";;                  %u  [STACK] %.24s\n", size, type);
}

void infoRegisters(sym_symbol_t *fn)
{
    funcInfoPrintf(";; Registers used:\n");
    bool any = false;
    // Register numbers start at 1 here; elsewhere in the emission a v_reg of 0 means that no
    // register is assigned.
    for (uint32_t r = 1; r < TEMPREG; r++) {
        if (!fn->s_regs || !bitset_contains(fn->s_regs, r))
            continue;
        funcInfoPrintf(any ? ", %s" : ";;\t\t%s", regName(r));
        any = true;
    }
    funcInfoPrintf(any ? "\n" : ";;\t\tNone\n");
}

void infoTracked(sym_symbol_t *fn)
{
    if (!knownTrackingUsed())
        return;
    // Element 0 of each state is a mask of known bits and element 1 holds their values. Bits known
    // at entry and unchanged keep their entry values; the other bits known at exit take the exit
    // values. With entry 0F/05, unchanged 3C and exit 3C/10, kept is 0C, fromExit is 30, and the
    // exit line prints 3C/14.
    const uint64_t kept = fn->s_entrystate[0] & fn->s_unchanged;
    const uint64_t known = kept | fn->s_exitstate[0];
    const uint64_t fromExit = fn->s_exitstate[0] & ~kept;
    const uint64_t values = ((fn->s_entrystate[1] & fn->s_unchanged) & ~fromExit) | (fn->s_exitstate[1] & fromExit);
    funcInfoPrintf(";; Tracked objects:\n;;\t\tOn entry : %llX/%llX", static_cast<unsigned long long>(fn->s_entrystate[0]),
                   static_cast<unsigned long long>(fn->s_entrystate[1]));
    funcInfoPrintf("\n;;\t\tOn exit  : %llX/%llX", static_cast<unsigned long long>(known),
                   static_cast<unsigned long long>(values));
    funcInfoPrintf("\n;;\t\tUnchanged: %llX/%llX\n", static_cast<unsigned long long>(fn->s_unchanged & knownBitsUsed()), 0ull);
}

void infoCalls(sym_symbol_t *fn)
{
    funcInfoPrintf(";; This function calls:\n");
    bool any = false;
    const optim_calls_t *rec = fn->s_calls;
    for (uint32_t i = 0; rec && i < vec_size(rec->c_node->arcs); i++) {
        const auto *arc = at<dag_arc_t>(rec->c_node->arcs, i);
        if (arc->kind != ARC_CALL)
            continue;
        const auto *crec = static_cast<const optim_calls_t *>(arc->target->data);
        if (!crec || !(crec->c_flags & C_FUNCTION))
            continue;
        // The callee is looked up at the caller's own interrupt level, so the listing names the
        // copy this function calls. The current level is used only when the caller has no record.
        sym_symbol_t *callee = symLevelCopy(crec->c_sym, fn->s_func ? fn->s_func->f_intlevel : intlevel);
        if ((callee->s_flags & S_DECLONLY) || (callee->s_flags2 & S2_INLINE) || pendingRealloc(callee))
            continue;
        funcInfoPrintf(";;\t\t%s\n", nameOf(callee));
        any = true;
    }
    if (!any)
        funcInfoPrintf(";;\t\tNothing\n");
    funcInfoPrintf(";; This function is called by:\n");
    any = false;
    for (uint32_t i = 0; i < vec_size(fn->s_usedby); i++) {
        const auto *caller = at<sym_symbol_t>(fn->s_usedby, i);
        // A function's calls to itself don't count as callers, so one that is reached only by its
        // own recursion still gets to the fallback text below.
        if (caller == fn)
            continue;
        funcInfoPrintf(";;\t\t%s\n", nameOf(caller));
        any = true;
    }
    // Without callers, _main is put down to the startup code and other functions to the interrupt
    // level, taken from the lowest set bit: intlevel 4 prints level 2. At intlevel 1 the list
    // stays empty.
    if (!any) {
        if (fn->s_basename && strcmp(fn->s_basename, "_main") == 0)
            funcInfoPrintf(";;\t\tStartup code after reset\n");
        else if (intlevel > 1)
            funcInfoPrintf(";;\t\tInterrupt level %u\n", static_cast<unsigned>(__builtin_ctz(intlevel)));
    }
}

// The compiled-stack bytes of the function, per auto space.
void infoDataSizes(sym_symbol_t *fn)
{
    const vec_t *usage = fn->s_calls ? fn->s_calls->c_usage : nullptr;
    const uint32_t n = vec_size(usage);
    if (n == 0)
        return;
    // Prints one line of the table, with the member pointer choosing the usage field. Columns
    // follow the order of the usage vector, as the heading and totals do, so each loop must walk
    // it the same way.
    auto row = [&](const char *title, uint32_t optim_usage_t::*field) {
        funcInfoPrintf("%s", title);
        for (uint32_t i = 0; i < n; i++)
            funcInfoPrintf("%8u", static_cast<const optim_usage_t *>(vec_elementAt(usage, i))->*field);
    };
    funcInfoPrintf(";; Data sizes:   ");
    for (uint32_t i = 0; i < n; i++) {
        const auto *u = static_cast<const optim_usage_t *>(vec_elementAt(usage, i));
        funcInfoPrintf("%8.8s", u->u_space && u->u_space->v_name ? u->u_space->v_name : "");
    }
    row("\n;;      Params:  ", &optim_usage_t::u_params);
    row("\n;;      Locals:  ", &optim_usage_t::u_vars);
    row("\n;;      Temps:   ", &optim_usage_t::u_temps);
    funcInfoPrintf("\n;;      Totals:  ");
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; i++) {
        const auto *u = static_cast<const optim_usage_t *>(vec_elementAt(usage, i));
        // Adds up one space: 3 bytes of parameters, 5 of locals and 2 of temporaries give 10. The
        // last line sums these over the spaces.
        const uint32_t sum = u->u_params + u->u_vars + u->u_temps;
        funcInfoPrintf("%8u", sum);
        total += sum;
    }
    funcInfoPrintf("\n;;Total ram usage: %8u bytes\n", total);
}

void infoBlock(sym_symbol_t *fn)
{
    funcInfoPrintf("\n;; *************** function %s *****************\n", nameOf(fn));
    funcInfoPrintf(";; Defined at:\n;;\t\tline %u in file \"%s\"\n", fn->s_defline ? fn->s_defline : fn->s_line,
                   fn->s_deffile ? fn->s_deffile : (fn->s_filename ? fn->s_filename : ""));
    funcInfoPrintf(";; Parameters:    Size  Location     Type\n");
    for (uint32_t i = 0; i < vec_size(fn->s_paramlist); i++)
        infoVariable(fn, at<sym_symbol_t>(fn->s_paramlist, i), true);
    if (vec_size(fn->s_paramlist) == 0)
        funcInfoPrintf(";;\t\tNone\n");
    funcInfoPrintf(";; Auto vars:     Size  Location     Type\n");
    bool any = false;
    for (uint32_t i = 0; i < vec_size(fn->s_autolist); i++) {
        sym_symbol_t *v = at<sym_symbol_t>(fn->s_autolist, i);
        // Fake autos are left out before any is set, so a function with nothing else still prints
        // "None".
        if (v->s_flags & S_FAKE)
            continue;
        infoVariable(fn, v, false);
        any = true;
    }
    if (!any)
        funcInfoPrintf(";;\t\tNone\n");
    infoReturn(fn);
    infoRegisters(fn);
    infoTracked(fn);
    infoDataSizes(fn);
    if (fn->s_hwused)
        funcInfoPrintf(";; Hardware stack levels used: %u\n", fn->s_hwused);
    if (fn->s_hwneeded)
        funcInfoPrintf(";; Hardware stack levels required when called: %s\n",
                       depthText(fn->s_hwneeded, true));
    infoCalls(fn);
    if (isReentrant(fn))
        funcInfoPrintf(";; This function uses a reentrant model%s\n",
                       (fn->s_flags2 & S2_RECURSIVE) ? " (it is recursive)" : "");
    else
        funcInfoPrintf(";; This function uses a non-reentrant model\n");
    funcInfoPrintf(";;\n");
}

// A LABEL or JUMP tree to a label number carrying records for the time it
// is generated.
void genLabelTree(uint32_t op, uint64_t label, vec_t *records)
{
    trees_node_t *t = buildtree(op, nodeNewConst(static_cast<int64_t>(label)), nullptr);
    t->t_args = records;
    genExpr(t);
    // The records are only lent to the tree. Detaching them before the tree is freed leaves them
    // with the block that passed them in.
    t->t_args = nullptr;
    nodeFreeTree(t);
}

// Tells whether the block holds more than its leading label. A lone LABEL gives false; a label
// followed by one tree gives true, and so does a single tree of another kind.
bool hasStatements(const optim_block_t *bp)
{
    const uint32_t n = vec_size(bp->b_trees);
    if (n == 0)
        return false;
    const auto *first = at<trees_node_t>(bp->b_trees, 0);
    return n > 1 || !(first && first->t_op == LABEL);
}

void genFree(trees_node_t *t)
{
    genExpr(t);
    nodeFreeTree(t);
}

void writeSdb(sym_symbol_t *v)
{
    if (sdbEnabled)
        sdb_symbol(v, 0);
}

// Registers of the block's variables at its entry (loads, or what they
// already hold).
void blockEntryRegisters(optim_block_t *bp)
{
    // Registers that already hold a variable at entry are reserved in a pass of their own. The
    // next loop generates load code, which could otherwise be given one of these registers while
    // its value is still needed.
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        if (u->v_reg && !(u->v_entry & (VE_PLAINSET | VE_LOAD)))
            bitset_remove(&cg_freeRegs, u->v_reg);
    }
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        sym_symbol_t *v = u->v_sym;
        // A variable without a register, or one whose first action in the block is a set, has
        // nothing to bring in at entry. It is left unbound here and the 0x6 flag bits are cleared.
        if (!u->v_reg || u->v_firstset != V_NONE) {
            if (v)
                v->s_flags2 &= ~static_cast<uint64_t>(0x6);
            continue;
        }
        // Debug information is written only when the register differs from this earlier one. When
        // no load is needed, the value is taken to be in v_reg already and just the symbol's
        // binding changes.
        const uint32_t before = v->s_reg;
        if (u->v_entry & VE_LOAD) {
            genFree(doload(v, u->v_reg));
            symSetRegister(v, u->v_reg);
            if (before != u->v_reg)
                writeSdb(v);
        } else if (before == u->v_reg) {
            symSetRegister(v, u->v_reg);
        } else if (!asmComments) {
            symSetRegister(v, u->v_reg);
            writeSdb(v);
        } else {
            emit(";; %s allocated to %s\n", nameOf(v), regName(u->v_reg));
            symSetRegister(v, u->v_reg);
            writeSdb(v);
        }
        bitset_remove(&cg_freeRegs, u->v_reg);
    }
}

// Variables whose last use is at or before statement i leave their
// registers, stored first when the block must store them.
void releaseRegisters(optim_block_t *bp, uint32_t i)
{
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        // v_reg is cleared once a variable has been released, so later statements of the block
        // pass over it.
        if (!u->v_reg || u->v_lastuse > i)
            continue;
        sym_symbol_t *v = u->v_sym;
        v->s_flags2 &= ~static_cast<uint64_t>(0x6);
        // VX_STORED means the value has been stored already, so no second store is generated. The
        // mark is dropped right after this, which makes it good for one release.
        if ((u->v_exit & VX_STORE) && !(u->v_exit & VX_STORED))
            genFree(dostore(v, u->v_reg));
        u->v_exit &= ~VX_STORED;
        // The register returns to the free set only if its value is undefined or stored on exit.
        // Otherwise this loop leaves it reserved, as the value may live on in it.
        if (u->v_exit & (VX_UNDEF | VX_STORE))
            bitset_add(&cg_freeRegs, u->v_reg);
        u->v_reg = 0;
        if (sdbEnabled)
            u->v_exit |= VX_SDB;
    }
    if (!sdbEnabled)
        return;
    // The new locations are reported one line further on, so the debugger sees the change after
    // the current statement. They are written in a second loop, after all the stores, and the line
    // number is put back at the end.
    const uint32_t saved = lex_state.curline;
    lex_state.curline = saved + 1;
    for (uint32_t k = 0; k < vec_size(bp->b_regvars); k++) {
        auto *u = at<optim_varuse_t>(bp->b_regvars, k);
        if (u->v_exit & VX_SDB) {
            writeSdb(u->v_sym);
            u->v_exit &= ~VX_SDB;
        }
    }
    lex_state.curline = saved;
}

void emitStatements(optim_block_t *bp)
{
    for (uint32_t i = 0; i < vec_size(bp->b_trees); i++) {
        auto *t = at<trees_node_t>(bp->b_trees, i);
        bp->b_curstmt = static_cast<uint16_t>(i);
        if (t)
            nodeSetMsgPos(t);
        // The silent runs leave the records' registers to the emission.
        regsAtStatement(bp, i, suppress_output ? 2 : 0);
        // Assembly statements are copied as text. What is known about registers and memory is
        // dropped first, because the text may change any of it. A newline is added only when the
        // text doesn't end in one, and empty text emits nothing.
        if (t && t->t_op == ASMNODE && !t->t_left) {
            forgetAll();
            lexEmitFileLine(lex_state.curline, lex_state.curfile, false);
            if (t->t_text && *t->t_text) {
                const char *text = mach_routineText(asmLevelText(t->t_text));
                if (const size_t n = strlen(text))
                    emit("%s%s", text, text[n - 1] == '\n' ? "" : "\n");
            }
        } else if (t && !(i == 0 && t->t_op == LABEL) && t->t_op != EMPTY && !(t->t_flag & NODE_NOCODE)) {
            // Matched when the block was last generated.
            genStatement(t);
        } else if (t && (t->t_flag & NODE_NOCODE) && !suppress_output) {
            // Left out, the function would run without this statement.
            alert_once(712);
        }
        // Runs after every statement, including those that give no code, so that a variable is
        // released even if its last use falls on a skipped one.
        releaseRegisters(bp, i);
    }
}

void emitBlocks(sym_symbol_t *fn, optim_func_t *fp)
{
    const uint32_t n = vec_size(fp->f_blocks);
    bool firstCov = true;
    for (uint32_t i = 0; i < n; i++) {
        optim_block_t *bp = at<optim_block_t>(fp->f_blocks, i);
        optim_block_t *following = i + 1 < n ? at<optim_block_t>(fp->f_blocks, i + 1) : nullptr;
        bankReset();
        // True when the successor is also the next block in layout order, so no jump is needed.
        // The last block has no following one, so if it has a successor it must jump.
        const bool fallsThrough = bp->b_next && bp->b_next == following;
        // An empty block that falls through gets no coverage start label. The first label written
        // is equated to the function's name, which gives both the same address; later ones are
        // placed where they occur.
        if (codecovRam && bp->b_covstart && !(fallsThrough && !hasStatements(bp))) {
            if (firstCov)
                emit("global %s\n%s equ %s\n", bp->b_covstart, bp->b_covstart, nameOf(fn));
            else
                emit("global %s\n%s:\n", bp->b_covstart, bp->b_covstart);
            firstCov = false;
        }
        // Each block starts from the full usable set, undoing what the previous block reserved;
        // blockEntryRegisters then takes out this block's own.
        if (mach_usableRegs)
            bitset_assign(&cg_freeRegs, mach_usableRegs);
        known_blockStart(bp, i == 0);
        lex_state.curline = static_cast<uint32_t>(bp->b_lineno);
        if (bp->b_file)
            lex_state.curfile = bp->b_file;
        if (bp->b_label)
            genLabelTree(LABEL, bp->b_label, bp->b_labelrecs);
        blockEntryRegisters(bp);
        emitStatements(bp);
        if (bp->b_next && !fallsThrough) {
            lex_state.curline = static_cast<uint32_t>(bp->b_lastline);
            genLabelTree(JUMP, bp->b_next->b_label, bp->b_jumprecs);
            bp->b_flags |= B_JUMPED;
        } else if (fallsThrough && !following->b_labelrecs) {
            // With no jump to carry them, the jump's records pass to the label of the next block,
            // unless that label has records of its own.
            following->b_labelrecs = bp->b_jumprecs;
        }
        // When the last block has no successor, its coverage end label isn't placed here. It is
        // equated below to the end-of-function symbol, once endfun has generated the function's
        // closing code.
        const bool lastWithoutSucc = i + 1 == n && ptrset_size(bp->b_succ) == 0;
        if (codecovRam && bp->b_covend && !lastWithoutSucc)
            emit("global %s\n%s:\n", bp->b_covend, bp->b_covend);
        known_blockEnd(bp);
    }
    endfun(fn);
    if (!suppress_output) {
        const char *end = strcache_printf("__end_of%s", nameOf(fn));
        lexEmitFileLine(fn->s_endline, fn->s_deffile ? fn->s_deffile : lex_state.curfile, false);
        emit("GLOBAL\t%s\n", end);
        emit("\t%s:\n", end);
        const optim_block_t *last = n ? at<optim_block_t>(fp->f_blocks, n - 1) : nullptr;
        if (codecovRam && last && last->b_covend && ptrset_size(last->b_succ) == 0)
            emit("global %s\n%s equ %s\n", last->b_covend, last->b_covend, end);
    }
}

} // namespace

void funcPrepFirstTree(sym_symbol_t *fn)
{
    DB_ASSERT(fn && fn->s_type && typeUnqual(fn->s_type)->t_item == T_FTN);
    optim_func_t *fp = fn ? fn->s_func : nullptr;
    if (!fp || vec_size(fp->f_blocks) == 0)
        return;
    const optim_block_t *bp = at<optim_block_t>(fp->f_blocks, 0);
    if (vec_size(bp->b_trees))
        if (auto *t = at<trees_node_t>(bp->b_trees, 0))
            nodeSetMsgPos(t);
}

// Calls visit on the nodes of each tree in the given order, with the function symbol as context.
// The visitor may return another root, which then replaces the old one at the same index; the old
// root isn't freed here. cg_curfunc names this function during the walk and is restored
// afterwards.
void funcWalkTrees(optim_func_t *fp, uint32_t order, trees_walk_fn visit)
{
    sym_symbol_t *saved = cg_curfunc;
    cg_curfunc = fp->f_funcsym;
    for (uint32_t i = 0; i < vec_size(fp->f_trees); i++) {
        auto *t = at<trees_node_t>(fp->f_trees, i);
        trees_node_t *r = nodeWalk(order, fp->f_funcsym, t, visit, false, false, true);
        if (r != t)
            vec_setAt(fp->f_trees, r, i);
    }
    cg_curfunc = saved;
}

void funcDryPass(sym_symbol_t *fn, uint32_t)
{
    if (fn && fn->s_func)
        blocksDryRun(fn->s_func);
}

void funcInfoPrintf(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const char *text = strcache_vprintf(fmt, args);
    va_end(args);
    // The text is formatted once and sent to both outputs. It passes through "%s" so that a
    // percent sign in a name isn't read as a conversion.
    emitDirect("%s", text);
    if (funcdatFile)
        fputs(text, funcdatFile);
}

const char *depthText(uint32_t depth, bool recursion)
{
    // UINT32_MAX stands for a depth that can't be counted; other values are printed as decimal
    // numbers.
    if (depth == UINT32_MAX)
        return recursion ? "unknown (due to recursion)" : "";
    return strcache_printf("%u", depth);
}

// Walks predecessors backwards and answers whether each path meets start before leaving its range.
// With start 3, block 5 preceded by 3 and 4, and 4 preceded by 3, the answer is true; adding block
// 2 before 4 makes it false, since 2 is below 3. Block 0, the entry, is false at once. The seen
// set keeps blocks found true for this start, so it must not be shared between different starts.
bool blockOnlyReachedFrom(optim_block_t *bp, uint32_t depth, optim_block_t *start, ptrset_t *seen)
{
    if (bp->b_index == 0)
        return false;
    // A block already on the current path closes a loop and adds no new way in, so it counts as
    // true. Blocks without predecessors and removed ones can't be a way in either.
    if (ptrset_isEmpty(bp->b_pred) || (bp->b_flags & (B_ONPATH | B_REMOVED)))
        return true;
    // At depth 0 the start block itself is being asked about, so its predecessors are still
    // examined.
    if (bp == start && depth > 0)
        return true;
    if (ptrset_contains(seen, bp))
        return true;
    // A single predecessor, the usual case, needs no sorted listing.
    vec_t *preds = ptrset_size(bp->b_pred) > 1 ? ptrset_toVector(bp->b_pred) : nullptr;
    const uint32_t count = preds ? vec_size(preds) : 1;
    bool result = true;
    for (uint32_t i = 0; result && i < count; i++) {
        auto *p = preds ? at<optim_block_t>(preds, i) : static_cast<optim_block_t *>(ptrset_first(bp->b_pred));
        if (p == bp)
            continue;
        if (p->b_index < start->b_index) {
            result = false;
            break;
        }
        bp->b_flags |= B_ONPATH;
        result = blockOnlyReachedFrom(p, depth + 1, start, seen);
        bp->b_flags &= ~B_ONPATH;
    }
    vec_free(preds);
    if (result)
        ptrset_add(seen, bp);
    return result;
}

void emitFunction(sym_symbol_t *fn, uint32_t)
{
    if (!fn)
        return;
    const uint32_t level = intlevel;
    optim_func_t *fp = fn->s_func;
    const bool reent = isReentrant(fn);
    // One body of a reentrant function serves all interrupt levels, so having been emitted at any
    // level is enough to stop.
    if (reent && fn->s_emitlevels)
        return;
    if (fp && symNeedsLevelCopy(fn, level) && (fp->f_levels & level))
        return;
    if (fn->s_deflevels != level && calledFromAsm(fn))
        return;
    // Declares intlevelK, where K is the distance down from the current level to a level of
    // definition. At level 4 the bit number is 2, so a definition at mask 1 gives intlevel2 and
    // one at mask 2 gives intlevel1. The test of level also keeps zero away from __builtin_ctz,
    // which is undefined for it.
    if (!reent && level && !int_isISR(fn)) {
        const uint32_t L = static_cast<uint32_t>(__builtin_ctz(level));
        for (uint32_t k = 1; k <= L; k++)
            if (fn->s_deflevels & (1u << (L - k)))
                emitDirect("\tglobal\tintlevel%u\n", k);
    }
    if ((fn->s_emitlevels & level) || (fn->s_flags2 & S2_INLINE) || isVaStart(fn) || mach_inlineBuiltin(fn) ||
        !fn->s_calls || !(fn->s_calls->c_flags & C_FUNCTION))
        return;
    // Marked before the sharing functions are visited below. Two functions that share with each
    // other would otherwise call back and forth without end.
    fn->s_emitlevels = static_cast<uint16_t>(fn->s_emitlevels | level);
    if ((fn->s_flags & S_ABSOLUTE) == S_ABSOLUTE)
        return;
    emitSymbolDecl(fn);
    if (fn->s_parshare) {
        vec_t *sharing = ptrset_toVector(fn->s_parshare);
        for (uint32_t i = 0; i < vec_size(sharing); i++) {
            auto *other = at<sym_symbol_t>(sharing, i);
            if (other != fn && !pendingRealloc(other))
                emitFunction(other, 0);
        }
        vec_free(sharing);
    }
    const char *call = symCallName(fn);
    if (call && fn->s_basename && strcmp(call, fn->s_basename) != 0) {
        symMakeFrameSyms(fn);
        emitDirect("\tglobal\t%s\n", call);
    }
    // Set after the recursive calls, since each of them may leave cg_curfunc at its own function.
    cg_curfunc = fn;
    if (!fp)
        return;
    fn->s_flags2 &= ~S2_UNREACHABLE;
    sdb_funcBegin(fn);
    if (!suppress_output && sdbEnabled) {
        // Sorts a copy, so the order of s_autolist, which other code walks, stays as it was.
        // Parameters follow, then those remaining locals that were referenced, or had volatile
        // access at level 2 or deeper.
        vec_t *autos = vec_new();
        vec_addAll(autos, fn->s_autolist);
        vec_sort(autos, autoOrder);
        for (uint32_t i = 0; i < vec_size(autos); i++)
            sdb_symbol(at<sym_symbol_t>(autos, i), 0);
        vec_free(autos);
        for (uint32_t i = 0; i < vec_size(fn->s_paramlist); i++)
            sdb_symbol(at<sym_symbol_t>(fn->s_paramlist, i), 0);
        for (uint32_t i = 0; i < vec_size(fn->s_locals); i++) {
            auto *s = at<sym_symbol_t>(fn->s_locals, i);
            if (vec_contains(fn->s_autolist, s) || vec_contains(fn->s_paramlist, s))
                continue;
            if ((s->s_flags2 & S2_REFERENCED) || ((s->s_flags2 & S2_VOLACCESS) && s->s_level >= 2))
                sdb_symbol(s, 0);
        }
    }

    // The output layer starts the function afresh.
    regTempKeep(0);
    expand_state.tempMax = 0;
    expand_state.pushMax = 0;
    if (!cg_usedRegs)
        cg_usedRegs = bitset_new();
    bitset_clear(&cg_usedRegs);
    mach_regSetup();
    symSetMsgPos(fn);

    if (!suppress_output)
        infoBlock(fn);

    setPsect(fn, psectRow(PSECT_TEXT));
    emit_psectSwitch(false);
    const bool covIsr = isCoverageISR(fn);
    if (covIsr)
        lexEmitFileLine(0, asmOutputName ? asmOutputName : "", false);
    else
        lexEmitFileLine(fn->s_defline ? fn->s_defline : fn->s_line, fn->s_deffile ? fn->s_deffile : fn->s_filename,
                        false);
    trees_node_t *entry = buildtree(LABEL, nodeNewSym(fn), nullptr);
    genExpr(entry);
    nodeFreeTree(entry);

    if (!covIsr)
        funcPrepFirstTree(fn);
    // Output is on from here, whatever the setting was on entry; the information block above still
    // went by the earlier value.
    suppress_output = false;
    // These steps run in a fixed order up to known_entryDone, and funcRegenerate repeats them
    // without retargetJumps. A change to one sequence needs the same change in the other, or the
    // silent run will reach different register states from the real one.
    known_startFunction(fn, calledFromAsm(fn));
    retargetJumps(fp);
    regsAtEntry(fp);
    startfun(fn);
    entryMoves(fp);
    known_entryDone(fn);

    emitBlocks(fn, fp);

    lex_state.curline = fn->s_endline;
    sdb_funcEnd(fn);
    lexEmitFileLine(fn->s_endline, fn->s_deffile ? fn->s_deffile : lex_state.curfile, false);
    emit("\tsignat\t%s,%u\n", nameOf(fn), symSignat(fn) & 0xFFFFu);
}

// Generates the function without output, for its effect on register and known-value state. If
// known_memoReplay succeeds, its result stands and nothing is generated; otherwise the run is
// bracketed by known_memoBegin and known_memoEnd.
void funcRegenerate(sym_symbol_t *fn)
{
    optim_func_t *fp = fn ? fn->s_func : nullptr;
    if (!fp || known_memoReplay(fp))
        return;
    known_memoBegin(fp);
    // These settings and cg_curfunc are saved so that a silent run can take place in the middle of
    // other work. With output suppressed, emitBlocks also leaves out the end-of-function labels.
    const bool quiet = suppress_output, sdb = sdbEnabled;
    sym_symbol_t *const current = cg_curfunc;
    suppress_output = true;
    sdbEnabled = false;
    cg_curfunc = fn;
    known_startFunction(fn, calledFromAsm(fn));
    regsAtEntry(fp);
    startfun(fn);
    entryMoves(fp);
    known_entryDone(fn);
    emitBlocks(fn, fp);
    cg_curfunc = current;
    sdbEnabled = sdb;
    suppress_output = quiet;
    known_memoEnd(fp);
}
