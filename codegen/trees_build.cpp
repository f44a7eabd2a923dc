// buildtree, the one constructor of operator nodes: type, height, place in
// the pointer graph, comments, the whole-program diagnostics, known values
// of globals and assignments to variables never read. Also the conversion
// of a tree to a type.
#include <cstring>
#include <initializer_list>

#include "alert.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "trees_walk.h"

namespace {

// The qualifiers come off before the test, so a qualified function type counts as one too;
// isPtrType below works the same way.
bool isFtnType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_FTN;
}

bool isPtrType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_PTR;
}

// True while library source is being read or the current function is a library symbol. buildCall
// asks it before alert 2098, so that calls in library code raise no message there.
bool libraryCode()
{
    return lex_state.libsource || (cg_curfunc && (cg_curfunc->s_flags & S_LIBSYM));
}

// The removal condition of assignments to variables never read.
bool mayRemove(sym_symbol_t *sym)
{
    // At optimization level 1 or below an assignment goes only if the reentrant bit is set in the
    // data stack model or on the variable itself.
    return optLevel > 1 || (data_stack_model & STACK_REENTRANT) || (sym->s_flags2 & S2_REENTRANT);
}

// The variable an assignment's destination designates, or none.
sym_symbol_t *destinationVar(trees_node_t *d)
{
    // Each turn strips one layer of the destination. For *(&s + 4) the STAR branch follows the
    // left side of the PLUS to &s and goes on with s, whose symbol is the answer. A pointer held
    // in a variable ends in null, as the object written is then not known by name.
    for (;;) {
        if (!d)
            return nullptr;
        if (d->t_op == MEMBER || d->t_op == BITFIELD) {
            d = d->t_left;
            continue;
        }
        if (d->t_op == STAR) {
            trees_node_t *a = d->t_left;
            // Just left operands of PLUS and CONV are followed. An address formed with MINUS, or
            // with the ADDROF on the right of a PLUS, gives no variable, so its assignment is
            // kept.
            while (a && (a->t_op == PLUS || a->t_op == CONV))
                a = a->t_left;
            if (a && a->t_op == ADDROF) {
                d = a->t_left;
                continue;
            }
            return nullptr;
        }
        return d->t_op == ID ? d->t_sym : nullptr;
    }
}

// Handles a bare identifier alone; larger trees had their own operands checked when they were
// built. A use in the file that declares the symbol stays silent, and alert_once limits repeats.
void warnDeprecated(trees_node_t *operand)
{
    if (!operand || operand->t_op != ID || !operand->t_sym)
        return;
    sym_symbol_t *s = operand->t_sym;
    if (!symHasSpecifier(s, "__deprecated__"))
        return;
    const char *declared = s->s_filename ? s->s_filename : "";
    const char *used = operand->t_file ? operand->t_file : "";
    if (strcmp(declared, used) == 0)
        return;
    alert_once(1385, isFtnType(s->s_type) ? "function" : "variable", symSourceName(s), declared, s->s_line);
}

// Settles who is called, the type of the result and where a returned pointer may point. The result
// may be a constant in place of n, so the caller has to take the returned node.
trees_node_t *buildCall(trees_node_t *n, trees_node_t *l)
{
    sym_symbol_t *callee = nullptr;
    // An indirect call is noted before its operand is examined, so *&f counts as one too, although
    // its callee is known from the address.
    if (l->t_op == STAR) {
        int_noteIndirectCall();
        trees_node_t *a = l->t_left;
        if (a && a->t_op == ADDROF && a->t_left && a->t_left->t_op == ID && isFtnType(a->t_left->t_sym->s_type)) {
            callee = a->t_left->t_sym;
        } else if (a && a->t_op == CONST) {
            // A call through a constant address gets a function symbol made for that address. The
            // STAR tree is freed and an ID takes its place, so the steps below treat it as a
            // direct call. The function type comes from the pointer type of the constant, or from
            // l if the constant has none.
            sym_type_t *ft = isPtrType(a->t_type) ? typeUnqual(a->t_type)->t_sub : l->t_type;
            trees_node_t *id = nodeNewSym(symAbsFunction(static_cast<uint64_t>(a->t_val), ft));
            id->t_type = l->t_type;
            nodeFreeTree(l);
            n->t_left = l = id;
        }
        sym_type_t *ft = typeUnqual(l->t_type);
        // The flag is set just for calls that are still indirect here, since the constant case
        // above has replaced l by an ID.
        if (l->t_op == STAR && ft && (ft->t_flags & TF_QUERY))
            l->t_flag |= NODE_NOPROTO;
    }
    // Cleared before the call to address 0 is folded below, so a function whose only call is
    // folded away still loses the flag.
    if (cg_curfunc)
        cg_curfunc->s_flags2 &= ~S2_NOCALLS;
    if (l->t_op == ID && l->t_sym)
        l->t_sym->s_flags2 |= S2_CALLED;
    if (l->t_flag & NODE_NOPROTO) {
        if (l->t_op == ID)
            alert_once(1518, "direct", symSourceName(l->t_sym));
        else
            alert_once(1518, "indirect", l->t_point && l->t_point->p_sym ? symName(l->t_point->p_sym) : "unknown pointer");
        n->t_flag |= NODE_NOPROTO;
    }
    sym_type_t *ft = typeUnqual(l->t_type);
    // The operand may be a function or a pointer to one. One pointer layer is peeled, so both give
    // the function's return type.
    if (ft && ft->t_item == T_PTR)
        ft = typeUnqual(ft->t_sub);
    n->t_type = ft && ft->t_item == T_FTN ? ft->t_sub : l->t_type;
    if (!callee)
        callee = nodeCallSym(l);
    n->t_callsym = callee;
    l->t_callsym = callee;
    // Once the pointer graph is complete, a call to an absolute function at address 0 is replaced
    // as a whole, arguments included, by a zero of the return type. This has to come before
    // callsNew, or the call graph would keep an arc to that function.
    if (callee && (callee->s_flags & S_ABSOLUTE) && callee->s_addr == 0 && pointGraphCompleted) {
        if (!libraryCode())
            alert_once(2098);
        sym_type_t *rt = n->t_type;
        n->t_left = nullptr;
        nodeFreeTree(l);
        nodeFreeTree(n->t_right);
        n->t_right = nullptr;
        nodeFree(n);
        trees_node_t *tn = nodeNewType(rt);
        trees_node_t *c = nodeConvertTo(nodeNewConst(0), tn);
        nodeFree(tn);
        // A null result of pointer type is given the null target at level 0, so that dereferencing
        // it later finds a point.
        if (isPtrType(rt)) {
            if (sym_symbol_t *ns = nullTargetSym()) {
                c->t_point = symAddrPoint(ns);
                c->t_ptlevel = 0;
            }
        }
        return c;
    }
    // A built-in written in line is no call.
    if (callee && !mach_inlineBuiltin(callee))
        callsNew(callee);
    // A call through a pointer adds an arc for every function among the pointer's targets. The
    // callee already recorded above is skipped.
    if (l->t_op == STAR && l->t_left && l->t_left->t_point && l->t_left->t_point->p_targets) {
        vec_t *targets = ptrset_toVector(l->t_left->t_point->p_targets);
        for (uint32_t i = 0; i < vec_size(targets); i++) {
            sym_symbol_t *f = static_cast<sym_point_t *>(vec_elementAt(targets, i))->p_sym;
            if (f && f != callee && isFtnType(f->s_type))
                callsNew(f);
        }
        vec_free(targets);
    }
    // These two built-ins return early because their result points into the argument area:
    // va_start at the s_argsym of the current function, va_arg wherever its ARGRV operand points.
    if (callee && (callee->s_flags2 & S2_BUILTIN)) {
        const char *name = callee->s_lexname ? callee->s_lexname : "";
        if (strcmp(name, "___va_start") == 0) {
            if (cg_curfunc && cg_curfunc->s_argsym) {
                n->t_point = symAddrPoint(cg_curfunc->s_argsym);
                n->t_ptlevel = 0;
            }
            return n;
        }
        if (strcmp(name, "___va_arg") == 0) {
            trees_node_t *r = n->t_right;
            DB_ASSERT(r->t_op == COMMA && r->t_left->t_op == ARGRV);
            if (r && r->t_op == COMMA && r->t_left) {
                n->t_point = r->t_left->t_point;
                n->t_ptlevel = r->t_left->t_ptlevel;
            }
            return n;
        }
    }
    // For a callee with an indirection symbol, the pointer it returns has that symbol's point at
    // level 1. The FORCE case in buildtree draws arcs from the same point to each returned value,
    // which is how a caller sees the targets of the function's return statements.
    if (callee) {
        if (sym_symbol_t *ind = symIndirectFunc(callee)) {
            n->t_point = symPoint(ind);
            n->t_ptlevel = 1;
        }
    }
    if (isPtrType(n->t_type))
        n->t_type = typeForPoint(n->t_type, n->t_point);
    return n;
}

// Member points for everything reachable from the symbol of a point.
void linkMembersOf(sym_point_t *of, sym_point_t *p, uint32_t level)
{
    if (!of || !of->p_sym)
        return;
    // Only a structure below the pointer and array layers has members.
    sym_type_t *t = typeUnqual(of->p_sym->s_type);
    while (t && (t->t_item == T_PTR || t->t_item == T_ARRAY))
        t = typeUnqual(t->t_sub);
    if (!t || t->t_item != T_STRUCT || !t->t_list)
        return;
    // The set lives for one walk. It starts empty, which pointLinkMembers relies on to tell the
    // starting symbol from nested members, and it ends the recursion on structures that refer to
    // themselves.
    ptrset_t *visited = ptrset_new(symOrderCompare);
    pointLinkMembers(of->p_sym, p, level, visited);
    ptrset_free(visited);
}

// The result carries the destination's point, or the source's when the destination has none. An
// arc is recorded only when both sides have a point.
void buildAssign(trees_node_t *n, trees_node_t *l, trees_node_t *r)
{
    if (l->t_point) {
        n->t_point = l->t_point;
        n->t_ptlevel = l->t_ptlevel;
    } else {
        n->t_point = r->t_point;
        n->t_ptlevel = r->t_ptlevel;
    }
    if (l->t_point && r->t_point)
        pointArc(l->t_point, l->t_ptlevel, r->t_point, r->t_ptlevel);
    sym_type_t *rt = typeUnqual(r->t_type);
    if (l->t_point && r->t_point && r->t_point->p_targets && rt && rt->t_item == T_PTR && isFtnType(rt->t_sub)) {
        // A function reached through the pointer may run at any of its
        // interrupt levels: each copy is a target too.
        vec_t *targets = ptrset_toVector(r->t_point->p_targets);
        // Functions without level copies need nothing more than the arc above, and built-ins
        // marked S2_NOCOPIES are passed over. Of the remaining copies, the one symLevelCopy picks
        // for the current level is left out here and each other one gets its own arc.
        for (uint32_t i = 0; i < vec_size(targets); i++) {
            auto *tp = static_cast<sym_point_t *>(vec_elementAt(targets, i));
            sym_symbol_t *f = tp->p_sym;
            if (!f || !isFtnType(f->s_type) || !f->s_levelcopies)
                continue;
            if ((f->s_flags2 & S2_BUILTIN) && (f->s_flags2 & S2_NOCOPIES))
                continue;
            for (uint32_t k = 0; k < vec_size(f->s_levelcopies); k++) {
                auto *copy = static_cast<sym_symbol_t *>(vec_elementAt(f->s_levelcopies, k));
                if (copy && copy != symLevelCopy(f, intlevel))
                    pointArc(l->t_point, l->t_ptlevel, symAddrPoint(copy), r->t_ptlevel);
            }
        }
        vec_free(targets);
    }
    if (l->t_point && r->t_point)
        linkMembersOf(r->t_point, l->t_point, r->t_ptlevel);
    n->t_type = typeForPoint(n->t_type, n->t_point);
}

// A "." on a structure: the member, or CONST 0 for a member number that
// names none (a damaged input must not leave a member-less node behind).
trees_node_t *buildMember(trees_node_t *n, trees_node_t *l, trees_node_t *r)
{
    sym_type_t *lt = l->t_type;
    // A member of a bare type is folded to its offset: for a member at offset 6, r becomes CONST 6
    // and is converted to the type l carries. Here l serves as the type node of the conversion, so
    // it can be freed only afterwards.
    if (l->t_op == TYPE) {
        sym_symbol_t *m = r->t_op == CONST ? typeMembAt(lt, static_cast<uint32_t>(r->t_val)) : nullptr;
        n->t_left = n->t_right = nullptr;
        nodeFree(n);
        if (!m) {
            alert(714);
            nodeFreeTree(l);
            nodeFreeTree(r);
            return nodeNewConst(0);
        }
        r->t_val = static_cast<int16_t>(m->s_offset);
        trees_node_t *res = nodeConvertTo(r, l);
        if (res != l)
            nodeFree(l);
        return res;
    }
    sym_type_t *st = typeUnqual(lt);
    DB_ASSERT(st && st->t_item == T_STRUCT);
    sym_symbol_t *m = st && st->t_item == T_STRUCT && r->t_op == CONST
                          ? typeMembAt(st, static_cast<uint32_t>(r->t_val))
                          : nullptr;
    if (!m) {
        alert(714);
        n->t_left = n->t_right = nullptr;
        nodeFree(n);
        nodeFreeTree(l);
        nodeFreeTree(r);
        return nodeNewConst(0);
    }
    n->t_sym = m;
    // The member takes on the qualifiers of its structure, so a field of a const object is const
    // even if declared plain.
    n->t_type = typeAddQuals(m->s_type, typeQuals(lt));
    if (l->t_point) {
        // The structure type is remembered in the point's list, once per type. The member's own
        // point is then looked up one level below the structure's, with 0 as the floor, and the
        // result stands at level 1.
        if (!l->t_point->p_list)
            l->t_point->p_list = vec_new();
        vec_addUnique(l->t_point->p_list, st);
        n->t_point = pointMember(m, l->t_point, l->t_ptlevel ? l->t_ptlevel - 1 : 0);
        n->t_ptlevel = 1;
    }
    n->t_type = typeForPoint(n->t_type, n->t_point);
    return n;
}

// The address of an array is typed as a pointer to its innermost element: for int a[3][4] the
// result is a pointer to int. Qualifiers found on the array itself are put back on the element
// type.
trees_node_t *buildAddrOf(trees_node_t *n, trees_node_t *l)
{
    sym_type_t *t = l->t_type;
    const uint64_t q = typeQuals(t);
    sym_type_t *u = typeUnqual(t);
    while (u && u->t_item == T_ARRAY)
        u = typeUnqual(u->t_sub);
    if (u != typeUnqual(t))
        t = q ? typeAddQuals(u, q) : u;
    n->t_type = typeDerive(t, T_PTR);
    if (l->t_op == ID) {
        n->t_point = symAddrPoint(l->t_sym);
        // The address of a call's result is the address of the callee's s_argsym object, so that
        // symbol supplies the point.
        n->t_ptlevel = 0;
    } else if (l->t_op == CALL && l->t_callsym && l->t_callsym->s_argsym) {
        n->t_point = symAddrPoint(l->t_callsym->s_argsym);
        n->t_ptlevel = 0;
    } else {
        DB_ASSERT(l->t_point || l->t_op == MEMBER);
        // The inverse of the STAR case in buildtree: STAR raised the level by one, so &*p comes
        // back to the level of p. A member without a point gives an address without one.
        n->t_point = l->t_point ? pointAddrOf(l->t_point) : nullptr;
        n->t_ptlevel = l->t_ptlevel ? l->t_ptlevel - 1 : 0;
    }
    n->t_type = typeForPoint(n->t_type, n->t_point);
    return n;
}

// The address of obj as a value of the pointer type vt.
trees_node_t *addressAs(sym_symbol_t *obj, sym_type_t *vt)
{
    // nodeConvertTo takes the point from its type node, so the point that ADDROF set on addr may
    // not survive. derefKnownAddress fills it in again if it is empty.
    trees_node_t *addr = buildtree(ADDROF, nodeNewSym(obj), nullptr);
    trees_node_t *tn = nodeNewType(vt);
    trees_node_t *r = nodeConvertTo(addr, tn);
    nodeFree(tn);
    return r;
}

// The operand of a dereference, with a parameter every call gives the same
// object's address (alone, or the pointer of an element's address) made
// that address. Only here: elsewhere the pointer's value stays the
// parameter's, which every rule that stores or compares pointers knows.
trees_node_t *derefKnownAddress(trees_node_t *l)
{
    const auto known = [](const trees_node_t *t) {
        return t && t->t_op == ID && t->t_sym && t->t_sym->s_knownaddr;
    };
    const auto replace = [](trees_node_t *t) {
        sym_symbol_t *s = t->t_sym;
        sym_point_t *pt = t->t_point;
        nodeFree(t);
        // The parameter's targets stay those of the access: the pointer
        // type alone carries none.
        trees_node_t *a = addressAs(s->s_knownaddr, s->s_type);
        if (!a->t_point)
            a->t_point = pt;
        return a;
    };
    // These conditions match those of the other known-value rules: values must be known, the level
    // at least 1, and neither the program nor the current function under minzor.
    if (!knownValues || !l || (cg_curfunc && symIsMinzor(cg_curfunc)) || (minzorFlags & MINZOR_ALL) ||
        optLevel < 1)
        return l;
    if (known(l))
        return replace(l);
    // Down the sums of an element's address (a row, then a column).
    for (trees_node_t *t = l; t && t->t_op == PLUS; t = t->t_left) {
        if (known(t->t_left)) {
            t->t_left = replace(t->t_left);
            break;
        }
        if (known(t->t_right)) {
            t->t_right = replace(t->t_right);
            break;
        }
    }
    return l;
}

} // namespace

// Takes ownership of both operands. The result need not be a node with this op, or even a new one:
// a constant condition returns one arm, and a removed assignment returns its right side. Use the
// returned tree and do not touch l or r afterwards. Substitution of known values comes before the
// point, height and type are taken, since it may replace an operand.
trees_node_t *buildtree(uint32_t op, trees_node_t *l, trees_node_t *r)
{
    // The wider operand of an equality goes left: with sizes 1 and 2 the two are swapped. Both
    // operators are symmetric, so nothing else changes; an ordering operator would have to be
    // reversed as well.
    if ((op == EQ || op == NE) && l && r && nodeSize(l) < nodeSize(r)) {
        trees_node_t *t = l;
        l = r;
        r = t;
    }
    trees_node_t *n = nodeAlloc();
    // A comment moves up to the new root and is cleared below, so it is held in one place. If both
    // operands have one, the left one moves and the right one stays. The lexer's pending comment
    // is taken only when neither operand had any, and otherwise waits for a later node.
    if (l && l->t_comment) {
        n->t_comment = l->t_comment;
        l->t_comment = nullptr;
    } else if (r && r->t_comment) {
        n->t_comment = r->t_comment;
        r->t_comment = nullptr;
    }
    if (lex_state.comment && !n->t_comment) {
        n->t_comment = lex_state.comment;
        lex_state.comment = nullptr;
    }
    n->t_op = op;
    const uint32_t dope = op < LEX_NOPS ? dopetab[op] : 0;
    // Must run before the operand's point and type are read below, because it may put another tree
    // in place of l.
    if (op == STAR)
        l = derefKnownAddress(l);
    // An operand whose address is taken, or the left side of an operator with side effects, has to
    // stay an object: a constant there could not be addressed or stored into.
    if (l && op != ADDROF && !(dope & DOP_SIDEEFFECT))
        l = nodeSubstituteKnown(l);
    if (r && (dope & ARITY) == BINARY)
        r = nodeSubstituteKnown(r);
    // A default that many operators keep: the first operand with a point passes it up. The cases
    // below replace it where another operand decides.
    if (l && l->t_point) {
        n->t_point = l->t_point;
        n->t_ptlevel = l->t_ptlevel;
    } else if (r && r->t_point) {
        n->t_point = r->t_point;
        n->t_ptlevel = r->t_ptlevel;
    }
    n->t_left = l;
    n->t_right = r;
    const uint32_t hl = l ? l->t_height : 0, hr = r ? r->t_height : 0;
    // With leaves at 0, b*c has height 1 and a+b*c has height 2.
    n->t_height = 1 + (hl > hr ? hl : hr);
    // By now known values have been put in, so a deprecated variable whose read became a constant
    // raises no message.
    warnDeprecated(l);
    warnDeprecated(r);

    if (op == SIZEOF) {
        n->t_type = type_long;
        return n;
    }
    switch (dope & DOPTYPE) {
    case DOPTYPE_BIT:
        n->t_type = type_bit;
        if (l)
            n->t_flag |= l->t_flag & NODE_NOWARN;
        break;
    case DOPTYPE_VOID:
        n->t_type = type_void;
        break;
    case DOPTYPE_CONST:
        n->t_type = type_long;
        break;
    default:
        DB_ASSERT((dopetab[n->t_op] & ARITY) != NULLARY && l);
        n->t_type = l ? l->t_type : type_void;
        break;
    }

    // A store into a variable marked unused is dropped and its right side returned, so x = f()
    // leaves f() with its effects. It happens ahead of the ASSIGN case, so a dropped store adds no
    // arc to the pointer graph.
    if ((dope & DOP_SIDEEFFECT) && (dope & ARITY) == BINARY && !(dope & DOP_CTRL)) {
        sym_symbol_t *v = destinationVar(l);
        if (v && (v->s_flags2 & S2_NOTUSED) && mayRemove(v)) {
            n->t_left = n->t_right = nullptr;
            nodeFree(n);
            nodeFreeTree(l);
            return r;
        }
    }
    // Operators outside 4 to 90 are finished here. A case added below for one of them would not be
    // reached unless this range is changed too.
    if (op < 4 || op > 90)
        return n;

    switch (op) {
    case SIZEOFT:
        n->t_type = typeFindBasic(2, ARITH_UNSIGNED);
        break;
    case ADDROF:
        return buildAddrOf(n, l);
    case CALL:
        return buildCall(n, l);
    // The returned value takes the function's return type. For a pointer, arcs run from the
    // function's indirection symbol and from its s_argsym to the value; buildCall reads the first
    // of these on the caller's side.
    case FORCE:
        if (l->t_op == ID)
            l->t_sym->s_flags2 |= S2_RETVALUE;
        if (cg_curfunc && isFtnType(cg_curfunc->s_type)) {
            n->t_type = typeUnqual(cg_curfunc->s_type)->t_sub;
            if (isPtrType(n->t_type)) {
                if (sym_symbol_t *ind = symIndirectFunc(cg_curfunc))
                    n->t_point = symPoint(ind);
                if (l->t_point) {
                    if (n->t_point)
                        pointArc(n->t_point, 1, l->t_point, l->t_ptlevel);
                    if (cg_curfunc->s_argsym)
                        pointArc(symPoint(cg_curfunc->s_argsym), 1, l->t_point, l->t_ptlevel);
                    linkMembersOf(l->t_point, l->t_point, l->t_ptlevel);
                }
                n->t_type = typeForPoint(n->t_type, n->t_point);
            }
        }
        break;
    case STAR: {
        sym_type_t *lt = typeUnqual(l->t_type);
        if (lt && (lt->t_item == T_PTR || lt->t_item == T_ARRAY))
            n->t_type = lt->t_sub;
        // A pointer without a point has unknown targets, so the access gets none either, and a
        // plain variable is reported by name. Otherwise the access lies one level below its
        // pointer.
        if (!l->t_point) {
            if (l->t_op == ID)
                alert_once(1230, symSourceName(l->t_sym));
            n->t_point = nullptr;
            n->t_ptlevel = 0;
        } else {
            n->t_point = pointDerefComplete(l->t_point, l->t_ptlevel, false);
            n->t_ptlevel = l->t_ptlevel + 1;
            n->t_type = typeForPoint(n->t_type, n->t_point);
        }
        break;
    }
    case PLUS:
        // In 2 + p the pointer is on the right, so it supplies the point and the type that were
        // taken from the left by default.
        if (!isptr(l) && isptr(r) && r->t_point) {
            n->t_point = r->t_point;
            n->t_ptlevel = r->t_ptlevel;
        }
        if (isptr(r) && !isptr(l))
            n->t_type = r->t_type;
        break;
    case POSTINC:
    case POSTDEC:
    case ASPLUS:
    case ASMINUS:
        // Taken from the destination even when it has no point, which undoes the default that
        // would let the right operand's point through.
        n->t_point = l->t_point;
        n->t_ptlevel = l->t_ptlevel;
        break;
    case MINUS:
        // a - (-b) becomes a + b: the operand of the NEG moves up and the emptied NEG node is
        // freed.
        if (r && r->t_op == NEG) {
            n->t_op = PLUS;
            n->t_right = r->t_left;
            r->t_left = nullptr;
            nodeFree(r);
            r = n->t_right;
        }
        n->t_point = l->t_point;
        n->t_ptlevel = l->t_ptlevel;
        // For a difference of pointers that were converted to type_x, the conversions are looked
        // through and the targets compared. This waits for the complete graph, as targets not yet
        // recorded would make related pointers look unrelated.
        if (pointGraphCompleted && typeUnqual(l->t_type) == type_x) {
            trees_node_t *a = l, *b = r;
            while (a && a->t_op == CONV)
                a = a->t_left;
            while (b && b->t_op == CONV)
                b = b->t_left;
            if (isptr(a) && isptr(b) && !pointsMayShareTargets(a->t_point, a->t_ptlevel, b->t_point, b->t_ptlevel))
                alert_once(1350);
        }
        break;
    case CONV: {
        n->t_flag |= l->t_flag & NODE_NOWARN;
        n->t_type = r->t_type;
        const bool toPtr = isPtrType(r->t_type), fromPtr = isPtrType(l->t_type);
        // An integer made a pointer may be the address of a function. The value is known for a
        // constant or one conversion of a constant; symConstFuncTarget then decides whether there
        // is a target, which both the operand and the result receive.
        if (toPtr && !fromPtr && typeIsIntegral(l->t_type)) {
            bool known = l->t_op == CONST || (l->t_op == CONV && l->t_left && l->t_left->t_op == CONST);
            uint64_t value = 0;
            if (l->t_op == CONST)
                value = static_cast<uint64_t>(l->t_val);
            else if (known) {
                value = static_cast<uint64_t>(l->t_left->t_val);
                // An unsigned conversion keeps just its own bits: with a mask of 0xFFFF the
                // constant 0x12345 counts as 0x2345.
                if (typeArithClass(l->t_type) == ARITH_UNSIGNED)
                    value &= nodeValueMask(l);
            }
            sym_symbol_t *target = symConstFuncTarget(value, typeUnqual(r->t_type)->t_sub, l->t_type, known);
            if (target) {
                n->t_point = l->t_point = symAddrPoint(target);
                n->t_ptlevel = l->t_ptlevel = 0;
            }
        } else if (toPtr && fromPtr) {
            sym_type_t *a = typeUnqual(typeUnqual(r->t_type)->t_sub), *b = typeUnqual(typeUnqual(l->t_type)->t_sub);
            if (a && b && a->t_item == T_STRUCT && b->t_item == T_STRUCT)
                ptrConvCheck(r->t_type, l->t_type);
            n->t_point = l->t_point;
            n->t_ptlevel = l->t_ptlevel;
        }
        n->t_type = typeForPoint(n->t_type, n->t_point);
        break;
    }
    case MEMBER:
        return buildMember(n, l, r);
    case COLON:
        // Each arm learns of the other. Whoever frees one arm alone must clear the link in the
        // survivor, as the QUEST case does.
        l->t_partner = r;
        r->t_partner = l;
        n->t_point = l->t_point;
        n->t_ptlevel = l->t_ptlevel;
        if (isPtrType(n->t_type) && l->t_point && r->t_point) {
            // Either arm may be chosen, so the result needs a fresh point that joins the targets
            // of both. Adding them to an arm's own point would give that arm's variable targets it
            // does not have.
            sym_point_t *q = pointNewAnon();
            q->p_sym = symNewFake();
            uint32_t level = l->t_ptlevel;
            // While the graph is still growing, the arms' points themselves become targets, one
            // level further away, so the level goes up by one. Targets already known are merged in
            // both phases.
            if (!pointGraphCompleted) {
                for (trees_node_t *b : {r, l}) {
                    if (b->t_point->p_sym) {
                        pointAddTarget(q, b->t_point);
                    }
                }
                level++;
            }
            for (trees_node_t *b : {r, l})
                if (b->t_point->p_targets)
                    pointMergeTargets(q, b->t_point->p_targets);
            n->t_point = q;
            n->t_ptlevel = level;
        }
        n->t_type = typeForPoint(n->t_type, n->t_point);
        break;
    case LABEL:
    case LABELE:
        // A parameter or automatic variable with the same name as the function can hide it when a
        // label is looked up. The label is then pointed back at the function's own symbol.
        if (l && l->t_op == ID && cg_curfunc && l->t_sym != cg_curfunc &&
            (l->t_sym->s_storage == STOR_PARAM || l->t_sym->s_storage == STOR_AUTO) && l->t_sym->s_lexname &&
            cg_curfunc->s_lexname && strcmp(l->t_sym->s_lexname, cg_curfunc->s_lexname) == 0) {
            l->t_sym = cg_curfunc;
            if (cg_curfunc->s_storage == GLOBVAR && !(cg_curfunc->s_flags2 & S2_BUILTIN))
                cg_curfunc->s_flags2 |= S2_REFERENCED;
        }
        break;
    case STRLAB: {
        DB_ASSERT(l->t_op == CONST);
        // The literal's number is read before its node is freed. The node is then replaced by the
        // address of the literal's symbol, built through the ADDROF case.
        const int64_t num = l->t_val;
        n->t_left = nullptr;
        nodeFree(n);
        nodeFree(l);
        return buildtree(ADDROF, nodeNewSym(symStringLiteral(static_cast<uint32_t>(num))), nullptr);
    }
    case SEQ:
    case ARGSEQ:
        // Only the outermost node stays an ARGSEQ: (a ARGSEQ b) ARGSEQ c becomes (a COMMA b)
        // ARGSEQ c. As with SEQ, type and point come from the right operand.
        if (op == ARGSEQ) {
            if (l && l->t_op == ARGSEQ)
                l->t_op = COMMA;
            if (r && r->t_op == ARGSEQ)
                r->t_op = COMMA;
        }
        n->t_type = r->t_type;
        n->t_point = r->t_point;
        n->t_ptlevel = r->t_ptlevel;
        break;
    case ASSIGN:
        buildAssign(n, l, r);
        break;
    case QUEST:
        // A constant condition picks its arm at once: 0 keeps the right one, any other value the
        // left. Known values were substituted earlier, so a variable known to be constant gets
        // here too. The partner link is cleared because the other arm is freed.
        if (l->t_op == CONST && r && r->t_op == COLON) {
            trees_node_t *keep = l->t_val == 0 ? r->t_right : r->t_left;
            trees_node_t *drop = l->t_val == 0 ? r->t_left : r->t_right;
            keep->t_partner = nullptr;
            nodeFreeTree(drop);
            r->t_left = r->t_right = nullptr;
            nodeFree(r);
            nodeFree(l);
            n->t_left = n->t_right = nullptr;
            nodeFree(n);
            return keep;
        }
        n->t_type = r->t_type;
        n->t_point = r->t_point;
        n->t_ptlevel = r->t_ptlevel;
        break;
    case SWITCH:
        // A selector of size 0 is widened to one byte, signed if its class is signed and unsigned
        // otherwise, and the switch takes that type.
        if (nodeSize(l) == 0) {
            const uint32_t cls = typeArithClass(l->t_type);
            sym_type_t *t1 = typeFindBasic(1, cls == ARITH_SIGNED ? ARITH_SIGNED : ARITH_UNSIGNED);
            trees_node_t *tn = nodeNewType(t1);
            n->t_left = l = nodeConvertTo(l, tn);
            nodeFree(tn);
            n->t_type = t1;
        }
        break;
    case CALLARGS:
        n->t_args = vec_new();
        break;
    default:
        break;
    }
    return n;
}

namespace {

// Consumes tp and returns a separate copy of the initializer, so later rewrites cannot alter
// s_init. An address in it is given its object's point, since the pointer graph works from the
// node.
trees_node_t *initialValue(trees_node_t *tp, sym_symbol_t *s)
{
    nodeFree(tp);
    s->s_flags2 |= S2_VALUEUSED;
    trees_node_t *copy = nodeCopyTree(s->s_init);
    if (copy->t_op == ADDROF && copy->t_left && copy->t_left->t_op == ID) {
        copy->t_point = symAddrPoint(copy->t_left->t_sym);
        copy->t_ptlevel = 0;
    }
    return copy;
}

bool isArrayType(sym_type_t *t)
{
    sym_type_t *u = typeUnqual(t);
    return u && u->t_item == T_ARRAY;
}

// An object whose reads may take a value known at compile time.
bool mayTakeKnown(const sym_symbol_t *s)
{
    if ((cg_curfunc && symIsMinzor(cg_curfunc)) || (minzorFlags & MINZOR_ALL) || optLevel < 1)
        return false;
    sym_type_t *t = typeUnqual(s->s_type);
    // An aggregate's initializer is a list, no value to put in its place.
    if (!t || t->t_item == T_STRUCT || t->t_item == T_FTN || t->t_item == T_ARRAY)
        return false;
    // Only globals and statics qualify. S2_SHAREDACCESS is what asmNoteName sets on symbols named
    // in assembly, whose stores are not visible in the trees.
    if ((s->s_storage != GLOBVAR && s->s_storage != STOR_STATIC) || (s->s_flags2 & S2_SHAREDACCESS))
        return false;
    // Something outside the program may change a volatile object: every
    // read must read it.
    return !(typeQuals(s->s_type) & Q_VOLATILE);
}

} // namespace

// A pure test that changes neither tree; nodeAssignOptimize drops the store when it succeeds. An
// object whose address is taken is refused, because a store through a pointer could have changed
// it unnoticed.
bool nodeStoresKnownValue(const trees_node_t *x, const trees_node_t *v)
{
    const sym_symbol_t *s = x && x->t_op == ID ? x->t_sym : nullptr;
    if (!s || !v || v->t_op != CONST || !knownValues || (s->s_flags & S_OBJFLAG4) ||
        (s->s_flags2 & S2_ADDRTAKEN) || !mayTakeKnown(s) || !s->s_initlist)
        return false;
    // The store must cover the whole object, of 1 to 8 bytes: a partial store could match the low
    // bytes and say nothing of the rest.
    const uint32_t size = typeSize(x->t_type);
    if (size == 0 || size > 8 || size != typeSize(s->s_type) || typeArithClass(x->t_type) == ARITH_FLOAT)
        return false;
    int64_t held;
    if (s->s_initlist == lex_state.clearlist)
        held = 0;
    else if (s->s_initlist == lex_state.initlist && s->s_init && s->s_init->t_op == CONST)
        held = s->s_init->t_val;
    else
        return false;
    // Just the object's own bytes are compared, so in one byte a held -1 equals a stored 255. Size
    // 8 is handled apart because shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
    return (static_cast<uint64_t>(held) & mask) == (static_cast<uint64_t>(v->t_val) & mask);
}

// Consumes tp if it returns another node. The rules run from the strongest knowledge to the
// weakest: a parameter's constant, a pointer's single target, a const initializer, then the value
// held at this point of the code.
trees_node_t *nodeSubstituteKnown(trees_node_t *tp)
{
    if (!tp || tp->t_op != ID || !tp->t_sym)
        return tp;
    sym_symbol_t *s = tp->t_sym;
    // a parameter every call gives this value, read whole or its low bytes
    if (s->s_knownconst && knownValues && optLevel >= 1 && tp->t_val == 0 && tp->t_type &&
        typeSize(tp->t_type) <= typeSize(s->s_type) && !(cg_curfunc && symIsMinzor(cg_curfunc)) &&
        !(minzorFlags & MINZOR_ALL)) {
        trees_node_t *k = nodeNewTypedConst(s->s_knownval, tp->t_type);
        nodeFree(tp);
        return k;
    }
    if (!mayTakeKnown(s))
        return tp;
    sym_type_t *t = typeUnqual(s->s_type);
    const bool constInit = (typeQuals(s->s_type) & Q_CONST) && s->s_init;
    // With its address taken, only a const object with an initializer still qualifies. Before the
    // graph is complete its value goes in at once; afterwards the single-target rule below is
    // tried first.
    if (s->s_flags2 & S2_ADDRTAKEN) {
        if (!constInit)
            return tp;
        if (!pointGraphCompleted)
            return initialValue(tp, s);
    }
    // In the complete graph a pointer with exactly one target can hold no other object's address,
    // so its read becomes that address. Array targets and those in the null space are left alone.
    if (pointGraphCompleted && t->t_item == T_PTR && s->s_point && s->s_point->p_targets &&
        ptrset_size(s->s_point->p_targets) == 1) {
        auto *target = static_cast<sym_point_t *>(ptrset_first(s->s_point->p_targets));
        sym_symbol_t *ts = target ? target->p_sym : nullptr;
        if (ts && !isArrayType(ts->s_type) && !(sym_nullspace && ts->s_space == sym_nullspace)) {
            sym_type_t *vt = s->s_type;
            nodeFree(tp);
            s->s_flags2 |= S2_VALUEUSED;
            return addressAs(ts, vt);
        }
    }
    if (constInit)
        return initialValue(tp, s);
    if (knownValues && !(s->s_flags & S_OBJFLAG4)) {
        // Membership in clearlist means the variable holds zero here. The node is changed in
        // place, so the symbol and point must go, and the symbol counts one use less.
        if (s->s_initlist && s->s_initlist == lex_state.clearlist) {
            // A float's zero is a float constant: no rule takes an integer
            // constant of a float type.
            tp->t_op = typeArithClass(tp->t_type) == ARITH_FLOAT ? FCONST : CONST;
            tp->t_val = 0;
            tp->t_fval = 0;
            tp->t_sym = nullptr;
            tp->t_point = nullptr;
            tp->t_flag |= NODE_PROPAGATED;
            s->s_flags2 |= S2_PROPAGATED;
            if (s->s_uses)
                s->s_uses--;
            return tp;
        }
        if (s->s_initlist && s->s_initlist == lex_state.initlist && s->s_init) {
            trees_node_t *v = initialValue(tp, s);
            // The copied address is taken apart and built anew, so that its type and point are
            // derived by the ADDROF case.
            if (v->t_op == ADDROF && v->t_left) {
                trees_node_t *inner = v->t_left;
                v->t_left = nullptr;
                nodeFree(v);
                v = buildtree(ADDROF, inner, nullptr);
            }
            return v;
        }
    }
    return tp;
}

// Links each member of sym's structure to p, then descends into the members. For a list node with
// a next pointer, started at level 0, next is linked at level 0 and, through itself, at level 1;
// there the visited set stops the walk.
void pointLinkMembers(sym_symbol_t *sym, sym_point_t *p, uint32_t level, ptrset_t *visited)
{
    if (!sym || !p)
        return;
    sym_type_t *t = typeUnqual(sym->s_type);
    while (t && t->t_item == T_PTR) {
        // Going through a member that is a pointer costs one level per pointer layer. The starting
        // symbol's own layers are free, as the caller's level already accounts for them.
        if (!ptrset_isEmpty(visited))
            level++;
        t = typeUnqual(t->t_sub);
    }
    if (ptrset_contains(visited, sym))
        return;
    ptrset_add(visited, sym);
    while (t && t->t_item == T_ARRAY)
        t = typeUnqual(t->t_sub);
    if (!t || t->t_item != T_STRUCT || !t->t_list)
        return;
    for (uint32_t i = 0; i < vec_size(t->t_list); i++) {
        auto *m = static_cast<sym_symbol_t *>(vec_elementAt(t->t_list, i));
        pointMember(m, p, level);
        pointLinkMembers(m, p, level, visited);
    }
}

// Consumes tp but only borrows typeNode, which the caller still has to free. The result's point is
// the type node's in the retyped and CONV cases.
trees_node_t *nodeConvertTo(trees_node_t *tp, trees_node_t *typeNode)
{
    sym_type_t *t = typeNode->t_type;
    const uint32_t cls = typeArithClass(t);
    // A conversion of one class goes unless it drops bits that both its
    // operand and t have: (int)(signed char)x is not x.
    while (tp->t_op == CONV && tp->t_left && typeArithClass(tp->t_left->t_type) == typeArithClass(tp->t_type) &&
           typeArithClass(tp->t_type) == cls &&
           (nodeSize(tp) >= typeSize(t) || nodeSize(tp) >= nodeSize(tp->t_left))) {
        // With signed sizes, (long)(int)c drops the inner conversion, as 2 is not below the size 1
        // of c. For (int)(signed char)x with a two-byte x it stays, since 1 is below both the
        // target's 2 and the operand's 2.
        trees_node_t *inner = tp->t_left;
        tp->t_left = nullptr;
        nodeFreeTree(tp->t_right);
        tp->t_right = nullptr;
        nodeFree(tp);
        tp = inner;
    }
    // Equal size and class need no code, so the node is retyped in place and no CONV is built.
    if (nodeSize(tp) == typeSize(t) && typeArithClass(tp->t_type) == cls) {
        tp->t_type = t;
        tp->t_point = typeNode->t_point;
        return tp;
    }
    // Integer constants are converted on the spot. A float target is excluded and gets a CONV node
    // instead.
    if (tp->t_op == CONST && cls != ARITH_FLOAT) {
        nodeConstConvert(typeNode, tp);
        return tp;
    }
    trees_node_t *c = buildtree(CONV, tp, nodeNewType(t));
    c->t_point = typeNode->t_point;
    return c;
}
