// The inliner: which psects may be copied, which calls are replaced by a
// copy, the copy itself, and the driver's step that removes the callees
// nobody reaches any more.
#include "asinline.h"

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "alert.h"
#include "asexpr.h"
#include "asnode.h"
#include "asopt.h"
#include "assym.h"
#include "astokens.h"
#include "encode.h"
#include "regtrack.h"
#include "stringcache.h"

// Replaces calls by copies of the callee's nodes, then empties the callee psects that nothing
// needs any more. inline_run builds the references and sizes and walks each psect with
// opt_inlinePsect, which tests its calls with opt_isInlineCall and opt_isAutoInlineCall. For a
// match opt_inlineCall puts two new labels behind the call and opt_copyBody fills the space
// between them. keep_reached then sets p_keep on psects still referred to, and the recorded
// callees without it are emptied. ist holds the cached verdicts, the record of what was copied and
// the data items that copied nodes point to.
inline_options_t inline_opts;

namespace {

// A bit of n_flags: opt_copyNode drops it from a copy, and opt_copyBody sets it again on copied
// jumps and on calls it aims inside the copy.
constexpr uint32_t REACHABLE = 0x0008;
// Repeated walks over one psect: inline functions that call each other
// would otherwise be copied into each other for ever.
constexpr unsigned MAX_WALKS = 16;
// Nor may such functions that call each other twice double the psect on
// every walk.
constexpr uint64_t MAX_COPIES = 2000;

// UNKNOWN must stay the zero value: opt_canInline relies on a fresh map entry starting with it.
enum verdict_t : uint8_t { UNKNOWN, INLINABLE, NOT_INLINABLE };

struct inline_state_t {
    // Per psect the loose and the strict verdict: a psect that passed the
    // loose check as a caller must still be judged strictly as a callee.
    std::map<const as_symbol_t *, std::pair<verdict_t, verdict_t>> verdicts;
    // Callees copied at least once, each listed once, as candidates for removal.
    std::vector<as_symbol_t *> inlined;
    // Every inlined function with its psect, for the final "_inlined$" values.
    std::vector<std::pair<as_symbol_t *, as_symbol_t *>> functions;
    // Numbers the copies. It makes their label names unique and lets opt_inlinePsect measure how
    // many copies were made.
    uint64_t instance = 0;
    // A deque, because nodes keep pointers to these items and emplace_back must not move the
    // earlier ones.
    std::deque<as_dataitem_t> items; // data lists of copied db nodes
} ist;

bool has_prefix(const char *s, const char *prefix)
{
    return s && strncmp(s, prefix, strlen(prefix)) == 0;
}

bool is_end_label(const as_node_t *n)
{
    // Marks the end of a function's code: judge and opt_copyBody both stop here, so nodes behind
    // it are neither checked nor copied.
    return n->op_type == TK_NAME && n->n_sym && has_prefix(n->n_sym->s_name, "__end_of");
}

bool indirect_return(const as_node_t *n)
{
    // Recognised by the comment text alone, so that text has to survive on the node. Such a return
    // is copied as it is instead of becoming a jump to the end of the copy.
    return has_prefix(node_comment(n), ";indir");
}

as_node_t *first_of(const as_symbol_t *psect)
{
    // The list ends at a node whose op_type is 0, which is why the walks test op_type as well as
    // null.
    return psect->s_psect.p_list ? psect->s_psect.p_list->pl_head.n_next : nullptr;
}

// The label a jump or call names, or null.
as_node_t *target_label(const as_node_t *n)
{
    return node_branch_target(n);
}

bool same_group(const as_symbol_t *a, const as_symbol_t *b)
{
    const as_psect_t &x = a->s_psect, &y = b->s_psect;
    // One psect with the flag and one without never match. If both have it their group numbers
    // must be equal, and if neither has it the group does not matter.
    if ((x.p_optim ^ y.p_optim) & AS_POPT_MINZOR)
        return false;
    return !(x.p_optim & AS_POPT_MINZOR) || x.p_group == y.p_group;
}

bool kept_name(const char *name)
{
    for (const char *k : inline_opts.kept)
        if (name && strcmp(k, name) == 0)
            return true;
    return false;
}

// A dw of the errata word, which the copy may carry.
bool errata_word(const as_node_t *n)
{
    if (n->op_type != TK_DB || n->n_subop != 0x0002 || !n->n_data)
        return false;
    int64_t v;
    return opt_plain(&n->n_data->d_value, &v) && v == 0xFFFF;
}

bool jump_to_global_or_nothing(const as_node_t *n)
{
    const as_value_t &v = n->n_op1.o_value;
    // A target that is not a plain name cannot be aimed at a label of the copy, so it stops the
    // walk.
    if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym)
        return true;
    const as_symbol_t *s = v.v_sym;
    // A jump to a global label stops the walk as well. A name without a label node does not.
    return s->s_labnode && s->s_labnode->op_type == TK_NAME && (s->s_flags & AS_SYM_GLOBAL);
}

// What stops the strict walk.
bool strict_stop(as_node_t *n)
{
    switch (n->op_type) {
    case TK_RETURN:
        // retfie; and a fast return, whose copy as a goto would not restore
        // what the fast call saved
        return opt_isRetfie(n) || ((n->n_subop & 1) && !indirect_return(n));
    case TK_RETLW:
        // the movlw and goto of the copy cannot stand where one
        // instruction is skipped
        return !indirect_return(n) && opt_afterSkip(n);
    case TK_ALIGN: case TK_ORG: case TK_DF: case TK_CALLW: case TK_RCALL: case TK_DS:
        return true;
    case TK_DB:
        // The errata word can be repeated in the copy without harm to its meaning; other data
        // belongs at its one address.
        return !errata_word(n);
    case TK_BRA: case TK_BCOND: case TK_GOTO:
        return jump_to_global_or_nothing(n);
    default:
        return false;
    }
}

verdict_t judge(inline_strictness_t strictness, as_symbol_t *psect, const char *name, const as_node_t **named)
{
    for (as_node_t *n = first_of(psect); n && n->op_type; n = n->n_next) {
        if (n->n_flags & AS_NODE_NOASM)
            continue;
        if (n->op_type == TK_NAME && n->n_sym) {
            // A side effect beside the verdict: a label on the kept list protects the whole psect
            // from removal, whatever the walk decides later.
            if (kept_name(n->n_sym->s_name))
                psect->s_psect.p_keep = 1;
            if (name && strcmp(n->n_sym->s_name, name) == 0)
                *named = n;
            if (is_end_label(n)) {
                // Reaching the end label is the one way to pass. As a callee the psect must be a
                // code psect too; as a caller the end label is enough.
                if (strictness == INLINE_LOOSE)
                    return INLINABLE;
                return opt_isCodePsect(psect) ? INLINABLE : NOT_INLINABLE;
            }
            continue;
        }
        if (strictness == INLINE_STRICT && strict_stop(n))
            return NOT_INLINABLE;
    }
    // No end label was found, so there is no telling where the function stops.
    return NOT_INLINABLE;
}

void warn_not_inlined(const char *name, const as_node_t *at)
{
    const char *file = as_model.cur_file;
    const uint64_t line = as_model.cur_line;
    // The alert takes its position from the model, so the label's position is lent to it and the
    // old one put back. Without a label the current position is used.
    if (at) {
        as_model.cur_file = at->n_file;
        as_model.cur_line = at->n_line;
    }
    alert(1433, name);
    as_model.cur_file = file;
    as_model.cur_line = line;
}

// No instruction of the callee comes before the label: the copy starts at
// the psect's first node, so a call into the middle stays a call.
bool entry_label(const as_node_t *label)
{
    for (const as_node_t *n = first_of(label->n_psect); n && n != label && n->op_type; n = n->n_next)
        if (!(n->n_flags & AS_NODE_NOASM) && opt_isInstruction(n))
            return false;
    return true;
}

// The callee psect of a call that may be replaced, or null.
as_symbol_t *callee_of(as_node_t *n)
{
    // A call behind a skip must stay one instruction: the skip would pass over the first
    // instruction of the copy and run the rest.
    if (n->op_type != TK_CALL || (n->n_flags & AS_NODE_NOASM) || opt_afterSkip(n))
        return nullptr;
    as_node_t *label = target_label(n);
    // A call within one psect is refused, so a function is not copied into itself while its own
    // list is being walked.
    if (!label || !label->n_psect || !n->n_psect || label->n_psect == n->n_psect)
        return nullptr;
    if (!same_group(label->n_psect, n->n_psect))
        return nullptr;
    return label->n_psect;
}

// A label node of a new symbol that is not global.
as_node_t *new_label(const char *name, uint32_t callstack)
{
    as_symbol_t *s = sym_lookup(name);
    // The symbol gets its definition right here, so it must not count as undefined or external.
    s->s_flags &= ~(AS_SYM_UNDEF | AS_SYM_EXTERN);
    as_node_t *n = opt_labelNode(s);
    n->n_flags |= AS_NODE_INLINED;
    n->n_callstack = callstack;
    return n;
}

as_node_t *new_inline_label(uint32_t callstack)
{
    const char *name;
    // Counts on until the name is free, because the source may define a label such as iL5 itself.
    do
        name = strcache_printf("iL%u", ++opt_state.label_counter);
    while (sym_find(name));
    return new_label(name, callstack);
}

void aim(as_node_t *jump, as_node_t *label)
{
    jump->n_op1.o_kind = AS_OPND_CODE;
    jump->n_op1.o_value = expr_name(label->n_sym);
    // The count and the reference are updated by hand, so later lookups of this jump see its new
    // target before inline_run rebuilds the references.
    if (label->n_sym->s_uses < 0xFFFF)
        label->n_sym->s_uses++;
    node_add_ref(jump, label);
}

void copy_operand(as_operand_t *to, const as_operand_t *from)
{
    to->o_kind = from->o_kind;
    to->o_access = from->o_access;
    to->o_flags = from->o_flags;
    expr_copy(&to->o_value, &from->o_value);
}

// The inline psect of a label that a node of another psect needs keeps
// its code.
void keep_target(const as_node_t *label, const as_node_t *from)
{
    // References from the label's own psect do not count, since they vanish together with it.
    if (label && label->n_psect && label->n_psect != from->n_psect && label->n_psect->s_psect.p_inline)
        label->n_psect->s_psect.p_keep = 1;
}

// Labels named by the value: their addresses are taken.
void keep_named(const as_value_t *v, const as_node_t *from, int depth = 0)
{
    if (!v || depth > 200)
        return;
    if (v->v_rtype != OBJ_CMPLX_END && v->v_sym)
        keep_target(v->v_sym->s_labnode, from);
    keep_named(v->v_left, from, depth + 1);
    keep_named(v->v_right, from, depth + 1);
}

// Sets the keep flag of every inline psect that a node of another psect
// still jumps to or calls, or whose labels it takes the address of, and
// of those whose functions have their address taken.
void keep_reached()
{
    for (as_psectlist_t *pl : as_model.psects)
        for (const as_node_t *n = pl->pl_head.n_next; n && n->op_type; n = n->n_next) {
            if (n->op_type == TK_NAME && n->n_sym && (n->n_sym->s_flags & AS_SYM_FNADDR) &&
                pl->pl_psect->s_psect.p_inline)
                pl->pl_psect->s_psect.p_keep = 1;
            // A jump to a plain name has one target label. Other operands, jump expressions among
            // them, are searched as trees for the labels they name.
            if (node_is_jump(n) && n->n_op1.o_value.v_rtype == OBJ_CMPLX_NAME)
                keep_target(target_label(n), n);
            else
                keep_named(&n->n_op1.o_value, n);
            keep_named(&n->n_op2.o_value, n);
            // A data list such as a table of addresses keeps its functions too.
            for (const as_dataitem_t *d = n->n_data; d; d = d->d_next)
                keep_named(&d->d_value, n);
        }
}

bool survives_removal(const as_node_t *n)
{
    if (n->op_type != TK_NAME || !n->n_sym)
        return false;
    const as_symbol_t *s = n->n_sym;
    // Global labels starting with "_" and the labels made by new_inline_label stay in the emptied
    // psect.
    return ((s->s_flags & AS_SYM_GLOBAL) && has_prefix(s->s_name, "_")) || has_prefix(s->s_name, "iL");
}

void remove_nodes(as_symbol_t *psect)
{
    as_psectlist_t *pl = psect->s_psect.p_list;
    for (as_node_t *n = pl->pl_head.n_next, *next; n && n->op_type; n = next) {
        // Read first, because n may be gone after the deletion.
        next = n->n_next;
        if (survives_removal(n))
            continue;
        if (n->op_type == TK_NAME)
            label_delete(n); // protected and end labels stay
        else
            node_delete(n);
    }
}

} // namespace

bool opt_isCodePsect(const as_symbol_t *ps)
{
    const as_psect_t &p = ps->s_psect;
    if (!p.p_class || !p.p_class->s_name || strcmp(p.p_class->s_name, "CODE") != 0)
        return false;
    // "text12" passes; "swtext3" contains "text" but is refused for its prefix.
    if (!ps->s_name || !strstr(ps->s_name, "text") || has_prefix(ps->s_name, "swtext"))
        return false;
    if (ps->s_flags & (AS_SYM_NOTE | AS_SYM_ABS | AS_SYM_OVRLD))
        return false;
    // When optimisations were stated for the psect, PA must be among them; when none were stated
    // it is allowed.
    return !(p.p_optim & AS_POPT_GIVEN) || (p.p_optim & AS_POPT_PA);
}

bool opt_canInline(inline_strictness_t strictness, as_symbol_t *psect, const char *name)
{
    if (!psect || (psect->s_flags & AS_SYM_NOTE))
        return false;
    auto &both = ist.verdicts[psect];
    verdict_t &v = strictness == INLINE_STRICT ? both.second : both.first;
    // The first verdict holds for the rest of the run, even if the psect changes. The side effects
    // of judge and the warning below therefore happen once per strictness.
    if (v != UNKNOWN)
        return v == INLINABLE;
    const as_node_t *named = nullptr;
    v = judge(strictness, psect, name, &named);
    // The warning is for psects marked inline and needs a function name; callers that pass null
    // ask quietly.
    if (v == NOT_INLINABLE && psect->s_psect.p_inline && name)
        warn_not_inlined(name, named);
    return v == INLINABLE;
}

bool opt_isInlineCall(as_node_t *n)
{
    as_symbol_t *p = callee_of(n);
    if (!p)
        return false;
    as_node_t *label = target_label(n);
    return opt_canInline(INLINE_STRICT, p, label->n_sym->s_name) && p->s_psect.p_inline && entry_label(label);
}

bool opt_isAutoInlineCall(as_node_t *n)
{
    if (!inline_opts.auto_inline)
        return false;
    as_symbol_t *p = callee_of(n);
    if (!p || p->s_psect.p_inline)
        return false;
    if (!opt_canInline(INLINE_STRICT, p, nullptr) || !opt_isCodePsect(p))
        return false;
    // The size comes from enc_size_psect, which inline_run calls before any walk. A size of 7
    // still passes and 8 does not.
    const enc_psect_info_t *info = enc_psect_info(p);
    if (!info || info->size > 7 || !entry_label(target_label(n)))
        return false;
    // The callee was not declared inline, so it must keep its own code. This also stops
    // opt_copyBody from recording it for removal.
    p->s_psect.p_keep = 1;
    return true;
}

void opt_copyNode(as_node_t *to, const as_node_t *from)
{
    // n_sym is not copied here. opt_copyBody gives the copy its own symbol, since two nodes must
    // not share one.
    to->op_type = from->op_type;
    to->n_subop = from->n_subop;
    to->n_dest = from->n_dest;
    to->n_access = from->n_access;
    node_copy_comments(from, to);
    node_set_comment(to, node_comment(from));
    to->n_file = from->n_file;
    to->n_line = from->n_line;
    to->n_cfile = from->n_cfile;
    to->n_cline = from->n_cline;
    to->n_dbgsrc = from->n_dbgsrc;
    node_set_text(to, node_text(from));
    to->n_arg = from->n_arg;
    copy_operand(&to->n_op1, &from->n_op1);
    copy_operand(&to->n_op2, &from->n_op2);
    to->n_callstack = from->n_callstack;
    // what the source line said of itself (volatile, protected, indexed)
    // holds for the copy too
    to->n_flags = (to->n_flags & AS_NODE_INLINED) | (from->n_flags & ~(REACHABLE | AS_NODE_NOLIST));
    as_dataitem_t **tail = &to->n_data;
    for (const as_dataitem_t *d = from->n_data; d; d = d->d_next) {
        // Each item is a new one, so changing the copy's data leaves the callee's list as it was.
        as_dataitem_t *item = &ist.items.emplace_back();
        expr_copy(&item->d_value, &d->d_value);
        *tail = item;
        tail = &item->d_next;
    }
}

bool opt_copyBody(as_node_t *first, as_node_t *a, as_node_t *b)
{
    // The copy of first's psect goes between a and b, with each ordinary return turned into a goto
    // b. The result tells whether the copy holds a call that can be replaced in turn.
    as_symbol_t *callee = first->n_psect;
    if (!callee->s_psect.p_keep) {
        bool seen = false;
        for (as_symbol_t *p : ist.inlined)
            seen = seen || p == callee;
        if (!seen)
            ist.inlined.push_back(callee);
    }
    const uint64_t instance = ++ist.instance;
    std::map<std::string, as_node_t *> copies;
    // Jumps and calls whose label has not been copied yet, mostly forward ones; they are aimed
    // after the loop, when every label of the copy is known.
    std::vector<as_node_t *> fixups;
    bool further = false;
    as_node_t *pos = a;
    auto put = [&](as_node_t *n) {
        n->n_flags |= AS_NODE_INLINED;
        // The copy runs at the call site, so it takes the call stack value of the site and not
        // that of the callee.
        n->n_callstack = a->n_callstack;
        node_link_after(pos, n);
        pos = n;
        return n;
    };
    auto positioned = [](as_node_t *n, const as_node_t *from) {
        n->n_file = from->n_file;
        n->n_line = from->n_line;
        n->n_cfile = from->n_cfile;
        n->n_cline = from->n_cline;
        return n;
    };
    auto mapped = [&](const as_node_t *n) -> as_node_t * {
        const as_value_t &v = n->n_op1.o_value;
        if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym)
            return nullptr;
        auto it = copies.find(v.v_sym->s_name);
        return it == copies.end() ? nullptr : it->second;
    };
    for (as_node_t *n = first; n && n->op_type; n = n->n_next) {
        if (n->n_flags & AS_NODE_NOASM)
            continue;
        if (is_end_label(n))
            break;
        switch (n->op_type) {
        case TK_NAME: {
            if (!n->n_sym)
                break;
            // The instance number keeps the copies apart: in the third copy the label "_foo"
            // becomes "i3L_foo".
            as_node_t *l = put(positioned(
                new_label(strcache_printf("i%lluL%s", static_cast<unsigned long long>(instance), n->n_sym->s_name),
                          a->n_callstack),
                n));
            copies[n->n_sym->s_name] = l;
            continue;
        }
        case TK_RETURN:
            if (indirect_return(n))
                break;
            // A return in the middle and the last one are treated alike, so the final goto may
            // simply lead to the next node.
            put(positioned(opt_newGoto(b), n));
            continue;
        case TK_RETLW: {
            if (indirect_return(n))
                break;
            // "retlw k" becomes "movlw k" and "goto b": W is loaded as before and control leaves
            // at the end of the copy. 0x0E00 is the movlw opcode.
            as_node_t *m = node_new();
            positioned(m, n);
            m->op_type = TK_MOVLW;
            m->n_subop = 0x0E00;
            copy_operand(&m->n_op1, &n->n_op1);
            node_set_comment(m, node_comment(n));
            node_copy_comments(n, m);
            put(m);
            put(positioned(opt_newGoto(b), n));
            continue;
        }
        case TK_BRA: case TK_BCOND: case TK_GOTO: {
            as_node_t *j = node_new();
            opt_copyNode(j, n);
            // opt_copyNode has just cleared this bit, so it is set afterwards.
            j->n_flags |= REACHABLE;
            put(j);
            if (as_node_t *l = mapped(n))
                aim(j, l);
            else
                fixups.push_back(j);
            continue;
        }
        case TK_CALL: case TK_RCALL: {
            if (!further)
                further = opt_isInlineCall(n) || opt_isAutoInlineCall(n);
            const as_node_t *t = target_label(n);
            as_node_t *c = node_new();
            // A callee that calls into itself is made to call the label inside the copy, in the
            // long call form with the fast bit kept. 0xEC00 is the opcode of the first word.
            if (t && t->n_psect == callee) {
                if (as_node_t *l = mapped(n)) {
                    opt_copyNode(c, n);
                    c->op_type = TK_CALL;
                    c->n_subop = static_cast<uint16_t>(0xEC00 | (n->n_subop & 0x100));
                    c->n_flags |= REACHABLE;
                    put(c);
                    aim(c, l);
                    continue;
                }
                opt_copyNode(c, n);
                put(c);
                fixups.push_back(c);
                continue;
            }
            opt_copyNode(c, n);
            put(c);
            continue;
        }
        default:
            break;
        }
        as_node_t *c = node_new();
        opt_copyNode(c, n);
        if (n->n_sym && n->op_type != TK_NAME)
            c->n_sym = sym_copy(n->n_sym);
        put(c);
    }
    // Names without a copied label lie outside the callee, so those jumps keep their original
    // target.
    for (as_node_t *f : fixups)
        if (as_node_t *l = mapped(f))
            aim(f, l);
    return further;
}

bool opt_inlineCall(as_node_t **at)
{
    as_node_t *call = *at;
    as_node_t *label = target_label(call);
    if (!label || !label->n_psect) {
        *at = call->n_next;
        return false;
    }
    as_symbol_t *callee = label->n_psect;
    as_symbol_t *function = label->n_sym;
    as_node_t *a = new_inline_label(call->n_callstack);
    as_node_t *b = new_inline_label(call->n_callstack);
    // The order becomes call, a, copy, b. The call is deleted after the copy, while its fields are
    // still needed.
    node_insert_after(call, a);
    node_insert_after(a, b);
    const bool further = opt_copyBody(first_of(callee), a, b);
    sym_note_inlined(function, callee, 1);
    bool seen = false;
    for (const auto &f : ist.functions)
        seen = seen || f.first == function;
    if (!seen)
        ist.functions.emplace_back(function, callee);
    node_delete(call);
    opt_state.changed = true;
    *at = b;
    return further;
}

void opt_inlinePsect(as_symbol_t *psect)
{
    // The caller needs the loose verdict alone: it may hold data or a retfie, which would bar it
    // as a callee.
    if (!opt_canInline(INLINE_LOOSE, psect, nullptr))
        return;
    bool further = true;
    unsigned walks = 0;
    uint64_t before = ist.instance;
    // One walk does not enter the copies it makes. If A calls B and B still calls C, the first
    // walk copies B into A and the second replaces the copied call to C.
    for (; further && walks < MAX_WALKS && ist.instance - before < MAX_COPIES; walks++) {
        if (walks == 1)
            before = ist.instance; // the copies of the first walk were asked for
        further = false;
        for (as_node_t *n = first_of(psect); n && n->op_type; n = n->n_next) {
            // opt_inlineCall moves n to the label behind the copy. It stands first in the "or"
            // below, since otherwise a true value of further would skip the copying itself.
            if (opt_isInlineCall(n) || opt_isAutoInlineCall(n))
                further = opt_inlineCall(&n) || further;
        }
    }
    // Still true here means that a limit ended the loop and some calls remain calls.
    if (further)
        alert(2107, psect->s_name, walks);
}

void inline_run(std::vector<as_symbol_t *> &code)
{
    // Must come first: the callee lookup works on the references and the automatic choice on the
    // sizes.
    for (as_psectlist_t *pl : as_model.psects) {
        psect_drop_refs(pl->pl_psect);
        psect_build_refs(pl->pl_psect);
        enc_size_psect(pl->pl_psect);
    }
    for (size_t i = 0; i < as_model.psects.size(); i++)
        opt_inlinePsect(as_model.psects[i]->pl_psect);
    for (as_psectlist_t *pl : as_model.psects)
        psect_drop_refs(pl->pl_psect);
    for (as_psectlist_t *pl : as_model.psects)
        psect_build_refs(pl->pl_psect);
    // Runs once all copies are made, so a replaced call no longer counts. References from psects
    // that are about to be emptied still do.
    keep_reached();
    // the keep flag may have been set after the copy was recorded
    for (const auto &[function, psect] : ist.functions)
        sym_note_inlined(function, psect, 1);
    for (as_symbol_t *ps : ist.inlined) {
        if (ps->s_psect.p_keep)
            continue;
        // The caller's list loses the psect too, so later work on the code psects does not meet an
        // emptied one.
        for (size_t i = 0; i < code.size(); i++)
            if (code[i] == ps) {
                code.erase(code.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        remove_nodes(ps);
    }
}

void inline_reset()
{
    // Frees the data items that copied nodes point to, so those nodes must not be used afterwards.
    ist = inline_state_t{};
    inline_opts = inline_options_t{};
}
