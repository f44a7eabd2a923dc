// Call-graph reports, FNCALL records, the HTML function information and
// the stack-depth walks over the program call graph.
#include "optim_report.h"

#include <cstring>
#include <string>

#include "cg_settings.h"
#include "cg_target.h"
#include "html.h"
#include "interrupts.h"
#include "optim_order.h"
#include "optim_stack.h"
#include "qvdebug.h"
#include "regs.h"
#include "regs_table.h"
#include "stringcache.h"
#include "zep1x.h"

// Prints the call-graph reports and linker records, fills the HTML function table, and works out
// the hardware-stack depths that the tables show. Most reports are callbacks run by
// callGraphWalkFuncs: callWalkFirst tells them that a new root begins, and file-level variables
// hold their state between calls. stackDepthWalks goes over the graph twice, depthBelow gathering
// needs from the callees up and depthAbsolute handing a base down, with report_depthBase carried
// from level to level; it writes the s_depth values that callTableReport prints. Callees are
// resolved as copies for intlevel, so that must be set before arcs are followed.
uint32_t report_depthBase;

namespace {

// All ones stands for a depth that cannot be told; being the largest value, it wins a plain
// maximum without a special case.
constexpr uint32_t UNKNOWN = 0xffffffffu;
// Both bits must be set for excluded() to leave a function out; one alone keeps it in.
constexpr uint64_t S2_NOREPORT = S2_INLINE | S2_UNREACHABLE;
constexpr uint64_t S_EXTERNFN = S_DECLONLY | ABSADDR;
constexpr int TABLE_NAME_WIDTH = 58;
const char *const RULE = ";! ---------------------------------------------------------------------------------\n";

// Critical-path report: the auto space, whether the current root printed
// a path yet, whether any root was seen.
uint32_t critSpace;
// Set when a root's heading is printed and cleared by its first path, so the next heading can tell
// that the root before still needs its "None." line.
bool critNothing;
bool critAnyRoot;

// Call-graph tables: the estimate of the current root, whether a root was
// printed before, the functions printed under the current root.
uint32_t estimate;
bool tablesStarted;
ptrset_t *tablePrinted;

// Adds two depths and sticks at UNKNOWN, whether an operand is unknown already or the sum reaches
// all ones.
uint32_t satAdd(uint32_t a, uint32_t b)
{
    if (a == UNKNOWN || b == UNKNOWN)
        return UNKNOWN;
    // The 64-bit sum cannot wrap: 0xfffffffe + 3 exceeds UNKNOWN and is returned as unknown, where
    // a 32-bit sum would give 1.
    const uint64_t s = uint64_t(a) + b;
    return s >= UNKNOWN ? UNKNOWN : uint32_t(s);
}

// UNKNOWN needs no test, as no value is larger; a maximum that has met it keeps it.
uint32_t satMax(uint32_t a, uint32_t b)
{
    return a > b ? a : b;
}

// Both flags are needed: a function that is declared only but has no ABSADDR does not count as
// external here.
bool externalNoBody(const sym_symbol_t *s)
{
    return (s->s_flags & S_EXTERNFN) == S_EXTERNFN;
}

// In-line and unreachable together. The output phase marks every function
// with a body unreachable until it is emitted, so the unreachable bit alone
// says nothing here: a walk from a root meets only reachable functions.
bool excluded(const sym_symbol_t *s)
{
    return (s->s_flags2 & S2_NOREPORT) == S2_NOREPORT;
}

// Accepts a null symbol, so the kind and cycle tests built on it answer no for null as well as for
// a symbol without a record.
optim_calls_t *recordOf(const sym_symbol_t *s)
{
    return s ? s->s_calls : nullptr;
}

uint16_t kindOf(const sym_symbol_t *s)
{
    const optim_calls_t *r = recordOf(s);
    return r ? r->c_flags : 0;
}

bool isFunctionRec(const sym_symbol_t *s)
{
    return (kindOf(s) & C_FUNCTION) != 0;
}

bool isPointerRec(const sym_symbol_t *s)
{
    return (kindOf(s) & C_FUNCPTR) != 0;
}

bool onCycle(const sym_symbol_t *s)
{
    const optim_calls_t *r = recordOf(s);
    return r && r->c_node && (r->c_node->flags & DAG_ON_CYCLE);
}

// The target of an arc as the function of the current level.
sym_symbol_t *calleeOf(const dag_arc_t *a)
{
    // The node's record names a symbol, which symLevelCopy turns into the copy for the current
    // intlevel. Callers must expect null for a node without a record.
    auto *rec = static_cast<optim_calls_t *>(a->target->data);
    return rec ? symLevelCopy(rec->c_sym, intlevel) : nullptr;
}

// Sorts by callee name, then by the arc's own order and kind, so that several arcs to one callee
// still come out in a fixed sequence. The vector holds pointers, so the arguments are pointers to
// arc pointers.
int arcOrder(const void *l, const void *r)
{
    const auto *x = *static_cast<dag_arc_t *const *>(l), *y = *static_cast<dag_arc_t *const *>(r);
    if (const int c = callNameOrder(x->target, y->target))
        return c;
    if (x->order != y->order)
        return x->order < y->order ? -1 : 1;
    return x->kind < y->kind ? -1 : x->kind > y->kind ? 1 : 0;
}

// The callee arcs of a function in graph order; a new vector.
vec_t *calleeArcs(const sym_symbol_t *f)
{
    // The arcs are copied before sorting, which leaves the node's own list in its order. Without a
    // record, node or arcs the result is an empty vector, not null, and the caller frees it in
    // either case.
    vec_t *out = vec_new();
    const optim_calls_t *r = recordOf(f);
    if (!r || !r->c_node || !r->c_node->arcs)
        return out;
    for (uint32_t i = 0; i < vec_size(r->c_node->arcs); i++)
        vec_add(out, vec_elementAt(r->c_node->arcs, i));
    vec_sort(out, arcOrder);
    return out;
}

dag_arc_t *arcAt(vec_t *arcs, uint32_t i)
{
    return static_cast<dag_arc_t *>(vec_elementAt(arcs, i));
}

optim_usage_t *usageAt(const sym_symbol_t *f, uint32_t i)
{
    // Null when there is no usage list or it is shorter than i; a caller whose index does not come
    // from this very list must test the result.
    const optim_calls_t *r = recordOf(f);
    if (!r || !r->c_usage || i >= vec_size(r->c_usage))
        return nullptr;
    return static_cast<optim_usage_t *>(vec_elementAt(r->c_usage, i));
}

uint32_t usageTotal(const optim_usage_t *u)
{
    return u->u_vars + u->u_temps + u->u_params;
}

const char *nameOf(const sym_symbol_t *s)
{
    return s && s->s_basename ? s->s_basename : "";
}

// "name(callname)" when they differ, else the name.
std::string shownName(const sym_symbol_t *f)
{
    // A name of main with the call name _main is shown as main(_main); with equal names or no call
    // name the plain name is returned.
    const char *n = nameOf(f), *c = symCallName(f);
    if (c && strcmp(n, c) != 0)
        return std::string(n) + "(" + c + ")";
    return n;
}

void walkKinds(optim_calls_t *rec, calls_walkfn_t cb, uint16_t kinds)
{
    if (!rec || !rec->c_node)
        return;
    vec_t *order = dag_walk(rec->c_node, 1, ARC_CALL);
    for (uint32_t i = 0; i < vec_size(order); i++) {
        auto *node = static_cast<dag_node_t *>(vec_elementAt(order, i));
        auto *r = static_cast<optim_calls_t *>(node->data);
        // Depths are passed on less one, and a depth of 0 stays 0 instead of wrapping.
        if (r && (r->c_flags & kinds))
            cb(symLevelCopy(r->c_sym, intlevel), node->depth ? node->depth - 1 : 0);
        // Cleared after a filtered node too: the flag marks the first node of the walk, not the
        // first callback.
        callWalkFirst = false;
    }
    vec_free(order);
}

void addOnce(vec_t *list, sym_symbol_t *s)
{
    if (s && !vec_contains(list, s))
        vec_add(list, s);
}

void addLocals(vec_t *list, vec_t *syms)
{
    for (uint32_t i = 0; syms && i < vec_size(syms); i++) {
        auto *s = static_cast<sym_symbol_t *>(vec_elementAt(syms, i));
        // A symbol without a space has no place to report, so it is left out.
        if (s->s_space)
            addOnce(list, s);
    }
}

// The mask of a root's level: main and anything outside the levels is 1.
uint32_t rootMask(const sym_symbol_t *root)
{
    // A root at level 2 gives 1u << 2, that is 4.
    const uint32_t level = int_functionLevel(root);
    return level ? 1u << level : 1u;
}

// HTML: the parameter and auto tables of one function.
void htmlVarHeader()
{
    html_startTable(4);
    html_tableCell("<b>Name</b>");
    html_tableCell("<b>Size</b>");
    html_tableCell("<b>Reg/space</b>");
    html_tableCell("<b>Type</b>");
}

const char *spaceName(const sym_symbol_t *s)
{
    return html_escape(s->s_space && s->s_space->v_name ? s->s_space->v_name : "");
}

uint64_t sizeOf(const sym_symbol_t *s)
{
    return s->s_type ? typeSize(s->s_type) : 0;
}

void htmlParams(sym_symbol_t *f)
{
    html_heading(4, "Parameters");
    vec_t *params = f->s_paramlist;
    // Returns before the header is written, so an empty list leaves no table open.
    if (!params || vec_size(params) == 0) {
        html_printf("<br>\nNone");
        return;
    }
    htmlVarHeader();
    for (uint32_t i = 0; i < vec_size(params); i++) {
        auto *p = static_cast<sym_symbol_t *>(vec_elementAt(params, i));
        // The first character of the lexical name is dropped, so "_n" is shown as n; the test for
        // an empty name keeps the pointer from passing the terminator.
        const char *lex = p->s_lexname && *p->s_lexname ? p->s_lexname + 1 : "";
        html_tableCell("<code>%s</code>", html_escape(lex));
        html_tableCell("%lu", static_cast<unsigned long>(sizeOf(p)));
        if (p->s_parmreg)
            html_tableCell("%s", html_escape(regName(p->s_parmreg)));
        else
            html_tableCell("%d[%s] ", static_cast<int>(p->s_offset), spaceName(p));
        html_tableCell("%s", html_escape(p->s_type ? typeString(p->s_type) : ""));
    }
    html_endTable();
}

void htmlAutos(sym_symbol_t *f)
{
    html_heading(4, "Auto variables");
    // The header waits for the first variable that is not S_FAKE, so a list of nothing but fake
    // ones prints None without opening a table.
    bool any = false;
    for (uint32_t i = 0; f->s_autolist && i < vec_size(f->s_autolist); i++) {
        auto *a = static_cast<sym_symbol_t *>(vec_elementAt(f->s_autolist, i));
        if (a->s_flags & S_FAKE)
            continue;
        if (!any)
            htmlVarHeader();
        any = true;
        html_tableCell("<code>%s</code>", html_escape(nameOf(a)));
        html_tableCell("%lu ", static_cast<unsigned long>(sizeOf(a)));
        if ((a->s_flags2 & 0x1) || !a->s_reg)
            html_tableCell("%d[%s] ", static_cast<int>(a->s_offset), spaceName(a));
        else
            html_tableCell("%s", html_escape(regName(a->s_reg)));
        html_tableCell("%s", html_escape(a->s_type ? typeString(a->s_type) : ""));
    }
    if (any)
        html_endTable();
    else
        html_printf("None");
}

// The function's return type stands for its return value.
void htmlReturn(sym_symbol_t *f)
{
    html_heading(4, "Return value");
    const sym_type_t *ft = f->s_type ? typeUnqual(f->s_type) : nullptr;
    sym_type_t *rt = ft ? ft->t_sub : nullptr;
    const sym_type_t *ru = rt ? typeUnqual(rt) : nullptr;
    // A missing return type is treated like void, and typeSize is not asked in either case: the
    // size is written as 0.
    const bool isVoid = !ru || (ru->t_item == T_BASIC && ru->t_arith == ARITH_NONE);
    html_printf("type: %s\n", html_escape(rt ? typeString(rt) : "void"));
    html_printf("size: %ld\n", isVoid ? 0L : static_cast<long>(typeSize(rt)));
}

void htmlRegisters(sym_symbol_t *f)
{
    html_heading(4, "Registers used");
    bool any = false;
    // Register 0 means none, so the loop starts at 1; it stops before TEMPREG, and a null s_regs
    // ends it at once and leads to None.
    for (uint32_t r = 1; f->s_regs && r < TEMPREG; r++) {
        if (!bitset_contains(f->s_regs, r))
            continue;
        html_printf(any ? ", %s" : "%s", html_escape(regName(r)));
        any = true;
    }
    if (!any)
        html_printf("None\n");
}

} // namespace

void walkFuncs(optim_calls_t *rec, calls_walkfn_t cb)
{
    walkKinds(rec, cb, C_FUNCTION);
}

void walkFuncsAndPtrs(optim_calls_t *rec, calls_walkfn_t cb)
{
    walkKinds(rec, cb, C_FUNCTION | C_FUNCPTR);
}

// --------------------------------------------------------- critical paths

void critPathReport(sym_symbol_t *f, uint32_t)
{
    // If critNothing is still set here, the root before printed no path and its section is closed
    // first. The last root has no successor to do this, which is why criticalPathReport returns
    // whether a path was printed.
    if (callWalkFirst) {
        if (critNothing)
            emit(";!    None.\n");
        const optim_usage_t *mine = usageAt(f, critSpace);
        const char *space = mine && mine->u_space && mine->u_space->v_name ? mine->u_space->v_name : "";
        emit(";!\n;!Critical Paths under %s in %s\n;!\n", nameOf(f), space);
        critNothing = true;
        critAnyRoot = true;
    }
    const optim_usage_t *mine = usageAt(f, critSpace);
    if (!mine)
        return;
    vec_t *arcs = calleeArcs(f);
    for (uint32_t i = 0; i < vec_size(arcs); i++) {
        sym_symbol_t *g = calleeOf(arcAt(arcs, i));
        if (!g || isPointerRec(g))
            continue;
        const optim_usage_t *e = usageAt(g, critSpace);
        // A callee is critical when its part ends exactly where f's begins, as f's base then rests
        // on it. With f at base 10, a callee at base 4 using 6 bytes is printed and one at base 2
        // using 6 is not. Callees without bytes in this space are skipped.
        if (!e || !usageTotal(e) || uint64_t(usageTotal(e)) + e->u_base != mine->u_base)
            continue;
        emit(";!    %s->%s\n", nameOf(f), nameOf(g));
        critNothing = false;
    }
    vec_free(arcs);
}

bool criticalPathReport(uint32_t index)
{
    critSpace = index;
    // Starts false so that the first heading does not print "None." for a root that never was.
    critNothing = false;
    critAnyRoot = false;
    callGraphWalkFuncs(critPathReport);
    return critAnyRoot && !critNothing;
}

// ------------------------------------------------------ call-graph tables

void callTableReport(sym_symbol_t *f, uint32_t)
{
    // A fresh printed set lets a function shared by two roots appear under both. A root's estimate
    // is complete only when its whole tree has been seen, so it is printed when the next root
    // arrives; the last one is returned by callGraphTables.
    if (callWalkFirst) {
        ptrset_free(tablePrinted);
        tablePrinted = ptrset_new(nullptr);
        // The estimate of the root before, when there was one.
        if (tablesStarted && estimate != UNKNOWN && data_stack_model == STACK_COMPILED) {
            emit("%s", RULE);
            emit(";! Estimated maximum stack depth %s\n", strcache_printf("%u", estimate));
        }
        tablesStarted = true;
        estimate = 0;
        emit("%s", RULE);
        emit(";! (Depth) Function   \t        Calls       Base Space   Used Autos Params    Refs\n");
    }
    if (!tablePrinted)
        tablePrinted = ptrset_new(nullptr);
    if (ptrset_contains(tablePrinted, f))
        return;
    // Entered before the tests below, so a function that is left out is not looked at again under
    // this root.
    ptrset_add(tablePrinted, f);
    if (excluded(f) || externalNoBody(f))
        return;
    emit("%s", RULE);
    // One function of unknown depth makes the whole root's estimate unknown, and the line with the
    // estimate is then left out.
    estimate = satMax(estimate, f->s_depth);
    std::string line = ";! (";
    line += f->s_depth == UNKNOWN ? std::string("?") : std::to_string(f->s_depth);
    line += ") " + shownName(f);
    if (f->s_flags2 & S2_RECURSIVE)
        line += " (recursive)";
    if (line.size() < size_t(TABLE_NAME_WIDTH))
        line.append(size_t(TABLE_NAME_WIDTH) - line.size(), ' ');
    emit("%s", line.c_str());

    // Adds up temporaries, saves and the size of all listed autos, whether or not they got memory.
    // The Used column is this figure plus the parameters and their saves.
    unsigned long long autos = uint64_t(f->s_tempsize) + f->s_savesize;
    for (uint32_t i = 0; f->s_autolist && i < vec_size(f->s_autolist); i++)
        autos += sizeOf(static_cast<sym_symbol_t *>(vec_elementAt(f->s_autolist, i)));
    const unsigned long long params = uint64_t(f->s_parsize) + f->s_parsavesize;
    const optim_calls_t *rec = recordOf(f);
    emit("%4llu %5llu %6llu %7u\n", autos + params, autos, params, rec ? rec->c_refcount : 0u);

    // One further line for each space in which the function takes bytes. Temporaries are counted
    // with the autos here, so the last two figures add up to the used one.
    for (uint32_t i = 0; rec && rec->c_usage && i < vec_size(rec->c_usage); i++) {
        const optim_usage_t *u = usageAt(f, i);
        if (!usageTotal(u))
            continue;
        emit(";!%43s", "");
        emit("%4u %-7.7s %4u %5u %6u\n", u->u_base, u->u_space && u->u_space->v_name ? u->u_space->v_name : "",
             usageTotal(u), u->u_vars + u->u_temps, u->u_params);
    }
    vec_t *arcs = calleeArcs(f);
    for (uint32_t i = 0; i < vec_size(arcs); i++) {
        const dag_arc_t *a = arcAt(arcs, i);
        if (a->kind != ARC_CALL && a->kind != ARC_ARGCALL)
            continue;
        sym_symbol_t *g = calleeOf(a);
        if (!g || !isFunctionRec(g) || externalNoBody(g) || excluded(g))
            continue;
        // The stub of a call through a pointer stands a level above f's callees.
        estimate = satMax(estimate, satAdd(f->s_depth, callArcLevels(a, 0, 0)));
        const char *ptr = (a->flags & ARC_INDIRECT) ? " *" : "";
        if (a->kind == ARC_ARGCALL)
            emit(";!%36.36s (ARG)%s\n", nameOf(g), ptr);
        else
            emit(";!%36.36s%s\n", nameOf(g), ptr);
    }
    vec_free(arcs);
}

uint32_t callGraphTables()
{
    estimate = 0;
    tablesStarted = false;
    callGraphWalkFuncs(callTableReport);
    // The walk leaves its last set behind. It is freed and the pointer cleared, so that the next
    // run's first root does not free it again.
    ptrset_free(tablePrinted);
    tablePrinted = nullptr;
    return estimate;
}

// ------------------------------------------------------ call-graph drawing

void callGraphReport(sym_symbol_t *f, uint32_t depth, bool argument, bool pointer, ptrset_t *printed)
{
    // Two guards end the drawing. C_ONPATH stops a function from being drawn inside itself, and
    // the printed set lets an arc be drawn once, so a function reached from two callers is named
    // twice but its callees appear under the first.
    optim_calls_t *rec = recordOf(f);
    if (!rec || (rec->c_flags & C_ONPATH))
        return;
    rec->c_flags |= C_ONPATH;
    // Two spaces a level: depth 3 is indented by 6.
    emit(";! %*s", int(2 * depth), "");
    emit("%s", shownName(f).c_str());
    if (depth == 0)
        emit(" (ROOT)");
    else if (argument)
        emit(" (ARG)");
    if (pointer)
        emit(" *");
    emit("\n");
    vec_t *arcs = calleeArcs(f);
    for (uint32_t i = 0; i < vec_size(arcs); i++) {
        dag_arc_t *a = arcAt(arcs, i);
        if (ptrset_contains(printed, a))
            continue;
        ptrset_add(printed, a);
        if (a->kind != ARC_CALL && a->kind != ARC_ARGCALL)
            continue;
        sym_symbol_t *g = calleeOf(a);
        if (!g || !(kindOf(g) & (C_FUNCTION | C_FUNCPTR)) || excluded(g))
            continue;
        callGraphReport(g, depth + 1, a->kind == ARC_ARGCALL, (a->flags & ARC_INDIRECT) != 0, printed);
    }
    vec_free(arcs);
    // Cleared on the way out, so that the function can be named again on another path.
    rec->c_flags &= uint16_t(~C_ONPATH);
}

void callGraphRootReport(sym_symbol_t *f, uint32_t)
{
    // The walk comes here for the functions below the root too, but callGraphReport's own
    // recursion has drawn them by then.
    if (!callWalkFirst)
        return;
    ptrset_t *printed = ptrset_new(nullptr);
    callGraphReport(f, 0, false, false, printed);
    ptrset_free(printed);
    emit(";!\n");
}

void callGraphGraphs()
{
    callGraphWalkFuncs(callGraphRootReport);
}

// ------------------------------------------------------ linker records

bool fncallRecords(sym_symbol_t *root, vec_t *locals)
{
    if (!root || !root->s_calls || !root->s_calls->c_node)
        return false;
    const uint32_t saved = intlevel;
    // The symbol copies depend on intlevel, so it is set to the root's level for the loop and put
    // back at the end. The early return above comes before the change.
    intlevel = rootMask(root);
    bool found = false;
    vec_t *order = dag_walk(root->s_calls->c_node, 1, ARC_CALL);
    for (uint32_t i = 0; i < vec_size(order); i++) {
        auto *r = static_cast<optim_calls_t *>(static_cast<dag_node_t *>(vec_elementAt(order, i))->data);
        if (!r)
            continue;
        sym_symbol_t *f = symLevelCopy(r->c_sym, intlevel);
        if (!f || !f->s_calls || excluded(f) || (f->s_flags & S_ABSPSEUDO))
            continue;
        found = true;
        // A pointer record writes no FNCALL lines, yet its locals are still collected below.
        if (!isPointerRec(f)) {
            vec_t *arcs = calleeArcs(f);
            for (uint32_t k = 0; k < vec_size(arcs); k++) {
                const dag_arc_t *a = arcAt(arcs, k);
                if (a->kind != ARC_CALL)
                    continue;
                sym_symbol_t *g = calleeOf(a);
                if (!g || !isFunctionRec(g) || (g->s_flags2 & S2_INLINE))
                    continue;
                const char *callee = symCallName(g);
                if (callee && strcmp(callee, "Fake") == 0)
                    continue;
                emit("\tFNCALL\t%s,%s\n", symCallName(f), callee ? callee : "");
            }
            vec_free(arcs);
        }
        // The locals of a reentrant function are not handed over. For the others, a symbol that
        // stands in both lists is entered once.
        if (!(f->s_flags2 & S2_REENTRANT)) {
            addLocals(locals, f->s_autolist);
            addLocals(locals, f->s_paramlist);
            for (sym_symbol_t *area : {f->s_argsym, f->s_autosym})
                if (area && area->s_space)
                    addOnce(locals, area);
        }
    }
    vec_free(order);
    intlevel = saved;
    return found;
}

bool callGraphRecords(sym_symbol_t *root, vec_t *locals)
{
    return fncallRecords(root, locals);
}

// ------------------------------------------------------ HTML report

void funcInfoHtml(sym_symbol_t *f, uint32_t)
{
    // Writes into the table that htmlFunctionInfo holds open; the sections below open and close
    // their own tables inside it.
    html_tableCell("<code>%s</code>", html_escape(nameOf(f)));
    html_tableCell("%s", "");
    htmlParams(f);
    htmlAutos(f);
    htmlReturn(f);
    htmlRegisters(f);
}

void htmlFunctionInfo()
{
    html_setClass("funcinfo");
    html_heading(2, "Function Information");
    html_startTable(2);
    callGraphWalkFuncs(funcInfoHtml);
    html_endTable();
    html_clearClass();
}

// ------------------------------------------------------ stack depths

bool depthBelow(sym_symbol_t *f, uint32_t depth, ptrset_t *seen)
{
    // Callees are walked first and their figures combined by maximum, since one call is active at
    // a time. False means that f has no record or is on the path already, and the caller then
    // passes the arc over.
    optim_calls_t *rec = recordOf(f);
    if (!rec || (rec->c_flags & C_ONPATH))
        return false;
    rec->c_flags |= C_ONPATH;
    // s_calldepth, s_hwbelow and s_swcallees keep their largest value over repeated visits, while
    // s_hwneeded starts again from the current base.
    f->s_calldepth = satMax(f->s_calldepth, depth);
    f->s_hwneeded = report_depthBase;
    uint32_t hw = 0, base = 0, sw = 0;
    vec_t *arcs = calleeArcs(f);
    for (uint32_t i = 0; i < vec_size(arcs); i++) {
        dag_arc_t *a = arcAt(arcs, i);
        if (ptrset_contains(seen, a))
            continue;
        sym_symbol_t *g = calleeOf(a);
        if (!g)
            continue;
        bool recursive = false;
        // A callee on a cycle that uses hardware levels can pile them up without bound. Its arc
        // goes into seen, so it is followed once for this root, and after that descent all three
        // figures become unknown.
        if (onCycle(g) && g->s_hwused) {
            ptrset_add(seen, a);
            recursive = true;
        }
        if (a->kind != ARC_CALL || !isFunctionRec(g) || externalNoBody(f) || excluded(g))
            continue;
        if (!depthBelow(g, depth == UNKNOWN ? UNKNOWN : depth + 1, seen))
            continue;
        if (recursive) {
            hw = base = sw = UNKNOWN;
            continue;
        }
        // hw counts levels from 0, while base includes report_depthBase. With a base of 3, a leaf
        // using 1 level with nothing below it gives its caller hw 1 and base 4, if callArcLevels
        // adds nothing for the arc.
        hw = satMax(hw, callArcLevels(a, satAdd(g->s_hwbelow, g->s_hwused), 0));
        base = satMax(base, callArcLevels(a, satAdd(g->s_hwused, g->s_hwneeded), report_depthBase));
        sw = satMax(sw, satAdd(g->s_swown, g->s_swcallees));
    }
    vec_free(arcs);
    f->s_hwbelow = satMax(f->s_hwbelow, hw);
    if (base > report_depthBase)
        f->s_hwneeded = base;
    f->s_swcallees = satMax(f->s_swcallees, sw);
    rec->c_flags &= uint16_t(~C_ONPATH);
    return true;
}

void depthAbsolute(sym_symbol_t *f, uint32_t base, ptrset_t *seen)
{
    // A function's depth is its caller's depth plus its own levels, and becomes the base for its
    // callees. From base 2, a function using 1 gets 3 and a callee using 2 gets 5.
    optim_calls_t *rec = recordOf(f);
    if (!rec || (rec->c_flags & C_ONPATH))
        return;
    rec->c_flags |= C_ONPATH;
    // Unknown spreads downward, as callees receive it as their base. A function on a cycle that
    // uses no levels still gets a number, since repeating it adds nothing.
    if ((onCycle(f) && f->s_hwused) || f->s_hwused == UNKNOWN || base == UNKNOWN)
        f->s_depth = UNKNOWN;
    else
        f->s_depth = satAdd(base, f->s_hwused);
    vec_t *arcs = calleeArcs(f);
    for (uint32_t i = 0; i < vec_size(arcs); i++) {
        dag_arc_t *a = arcAt(arcs, i);
        if (ptrset_contains(seen, a))
            continue;
        sym_symbol_t *g = calleeOf(a);
        if (!g)
            continue;
        if (onCycle(g) && g->s_hwused)
            ptrset_add(seen, a);
        if (a->kind == ARC_CALL && isFunctionRec(g) && !externalNoBody(g) && !excluded(g))
            depthAbsolute(g, f->s_depth, seen);
    }
    vec_free(arcs);
    rec->c_flags &= uint16_t(~C_ONPATH);
}

namespace {

// One root's depth walk; a walk that fails is a fault of the graph.
bool rootBelow(sym_symbol_t *f)
{
    ptrset_t *seen = ptrset_new(nullptr);
    const bool ok = depthBelow(f, 0, seen);
    ptrset_free(seen);
    DB_ASSERT(ok);
    return ok;
}

void rootAbsolute(sym_symbol_t *f, uint32_t base)
{
    ptrset_t *seen = ptrset_new(nullptr);
    depthAbsolute(f, base, seen);
    ptrset_free(seen);
}

} // namespace

void stackDepthWalks()
{
    // The first pass gathers needs from the highest level down and then for main; the second gives
    // out absolute depths from main and then the levels upward. The second starts from figures of
    // the first, so they cannot change places.
    const uint32_t saved = intlevel;
    report_depthBase = 0;
    const uint32_t levels = mach_int_numLevels();
    for (uint32_t n = levels; n >= 1; n--) {
        int_level_t *lvl = int_getLevel(n);
        if (!lvl)
            continue;
        intlevel = 1u << n;
        lvl->i_hwdepth = lvl->i_hwdepth2 = 0;
        for (uint32_t i = 0; lvl->i_functions && i < vec_size(lvl->i_functions); i++) {
            auto *f = static_cast<sym_symbol_t *>(vec_elementAt(lvl->i_functions, i));
            if ((f->s_flags & S_DECLONLY) || !rootBelow(f))
                continue;
            // i_hwdepth comes from the figure that includes the base, i_hwdepth2 from the one that
            // starts at 0; the upward pass below adds up the latter.
            lvl->i_hwdepth = satMax(lvl->i_hwdepth, satAdd(f->s_hwused, f->s_hwneeded));
            lvl->i_hwdepth2 = satMax(lvl->i_hwdepth2, satAdd(f->s_hwused, f->s_hwbelow));
        }
        report_depthBase = satAdd(report_depthBase, lvl->i_hwdepth);
    }
    if (levels >= 1)
        if (int_level_t *first = int_getLevel(1))
            report_depthBase = first->i_hwdepth;
    intlevel = 1;
    sym_symbol_t *mainfn = symLookup("_main");
    if (mainfn && mainfn->s_calls && !(mainfn->s_flags & S_DECLONLY)) {
        rootBelow(mainfn);
        rootAbsolute(mainfn, 0);
        // Interrupt functions come on top of main's callees. With an s_hwbelow of 5 and an
        // i_hwdepth2 of 3 at level 1, level 1 starts from 5 and level 2 from 8.
        report_depthBase = mainfn->s_hwbelow;
    }
    for (uint32_t n = 1; n <= levels; n++) {
        int_level_t *lvl = int_getLevel(n);
        if (!lvl)
            continue;
        intlevel = 1u << n;
        for (uint32_t i = 0; lvl->i_functions && i < vec_size(lvl->i_functions); i++) {
            auto *f = static_cast<sym_symbol_t *>(vec_elementAt(lvl->i_functions, i));
            if (!(f->s_flags & S_DECLONLY))
                rootAbsolute(f, report_depthBase);
        }
        report_depthBase = satAdd(report_depthBase, lvl->i_hwdepth2);
    }
    intlevel = saved;
}

void optim_report_reset()
{
    ptrset_free(tablePrinted);
    tablePrinted = nullptr;
    critSpace = 0;
    critNothing = critAnyRoot = false;
    estimate = 0;
    tablesStarted = false;
    report_depthBase = 0;
}
