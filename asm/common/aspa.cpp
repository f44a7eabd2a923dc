// Procedural abstraction over the node lists. Every order that reaches the
// output comes from the psect lists, node ids and the sort keys below, never
// from pointer values.
#include "aspa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "asnode.h"
#include "assym.h"
#include "hash.h"
#include "stringcache.h"
#include "tally_table.h"

// Finds instruction sequences that occur more than once, turns one copy into a procedure and puts
// calls or gotos in place of the copies. After pa_init and pa_addPsect, pa_run measures the nodes,
// collects one short candidate per starting node, groups equal ones, rates the groups by bytes
// saved and replaces the best first. Facts about a node live in pa.info under its id and are read
// through inf. walk stamps a sequence so that position can tell what lies inside it, until a later
// walk restamps the same nodes. Nodes already taken carry PA_USED and are not taken again.
pa_options_t pa_opts;

namespace {

constexpr uint8_t PA_USED = 0x2;
constexpr uint32_t THRESHOLD = 6;       // a call and a return
constexpr uint32_t MAX_EXTEND = 20;     // nodes a candidate looks at
constexpr uint32_t FIRST_MEMBERS = 19;  // members whose pairs are tried
constexpr uint32_t TEXT_BUCKETS = 5003;

// The scratch fields of a node during one run, by node id.
struct info_t {
    // Interned, so equal texts are equal pointers; null until prepare has seen the node.
    const char *text;
    uint32_t size;
    uint32_t key;
    // Counted for local targets only: the number of nodes that name this one as their target. When
    // it is 1, first_ref is the sole referrer.
    uint32_t refs;
    as_node_t *first_ref;
    uint8_t flags;
    uint32_t stamp; // marks the nodes of a walked sequence
    uint32_t pos;
};

// keysum ignores the order of the nodes, crc does not. Both only bring likely matches together;
// pa_match decides.
struct cand_t {
    as_node_t *start;
    uint32_t length;
    uint32_t keysum;
    uint32_t crc;
};

// A node and the id it had when it was recorded: a node deleted by an
// earlier replacement may since have been reused.
struct member_t {
    as_node_t *node;
    uint32_t id;
};

struct group_t {
    std::vector<member_t> members;
    uint32_t length;
    uint32_t comlen;
    uint64_t total;
    uint32_t number;
};

struct run_t {
    const pa_target_t *tg = &pa_zep18;
    std::vector<as_symbol_t *> set;
    hash_t *texts = nullptr;
    as_symbol_t *home = nullptr;
    std::vector<cand_t> candidates;
    std::vector<group_t> groups;
    std::vector<info_t> info;
    uint32_t stamp = 0;
    uint32_t runs = 0;          // homes named so far
    uint32_t group_numbers = 0; // only grows
} pa;

uint32_t crc_table[256];

void make_crc_table()
{
    if (crc_table[1])
        return;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

uint32_t text_hash(const void *key)
{
    const char *s = static_cast<const char *>(key);
    return pa_crc32(s, strlen(s));
}

// Psects by their creation number, so that no bucket depends on an address.
uint32_t psect_hash(const void *key)
{
    return static_cast<const as_symbol_t *>(key)->s_psect.p_number;
}

// Grows for nodes made after prepare: with node_ids at 500 the table holds 1524 entries, and id
// 1524 enlarges it to 2548. Growth moves the entries, so a reference is good only until a lookup
// that may grow the table; pa_valid and pa_match work on copies.
info_t &inf(const as_node_t *n)
{
    if (n->n_id >= pa.info.size())
        pa.info.resize(n->n_id + 1024);
    return pa.info[n->n_id];
}

bool is_end(const as_node_t *n)
{
    return !n || n->op_type == 0;
}

bool assembled(const as_node_t *n)
{
    return !(n->n_flags & AS_NODE_NOASM);
}

bool is_protected(const as_node_t *n)
{
    return (n->n_flags & (AS_NODE_CANNOTATED | AS_NODE_NOOPT)) != 0;
}

pa_kind_t kind(const as_node_t *n)
{
    return pa.tg->kind(n);
}

bool is_label(const as_node_t *n)
{
    return kind(n) == PA_LABEL;
}

bool jumps(const as_node_t *n)
{
    const pa_kind_t k = kind(n);
    return k == PA_JUMP || k == PA_SKIP;
}

bool used(const as_node_t *n)
{
    return (inf(n).flags & PA_USED) != 0;
}

void set_used(as_node_t *n)
{
    inf(n).flags |= PA_USED;
}

bool passed_over(const as_node_t *n)
{
    return is_label(n) || !assembled(n);
}

// The neighbouring node that is no label, or null at the list's ends.
as_node_t *prev_real(const as_node_t *n)
{
    as_node_t *x = n->n_prev;
    while (!is_end(x) && passed_over(x))
        x = x->n_prev;
    return is_end(x) ? nullptr : x;
}

as_node_t *next_real(const as_node_t *n)
{
    as_node_t *x = n->n_next;
    while (!is_end(x) && passed_over(x))
        x = x->n_next;
    return is_end(x) ? nullptr : x;
}

// Where a skip lands when it skips.
bool skip_target(const as_node_t *n)
{
    // Looks two real nodes back: in the order skip, goto, move, the move is where the skip lands,
    // as it passes over just the goto.
    const as_node_t *p = prev_real(n);
    const as_node_t *q = p ? prev_real(p) : nullptr;
    return q && kind(q) == PA_SKIP;
}

// Labels that code outside the node lists may name: global ones, and
// those an expression or another module counts on.
bool counted(const as_node_t *label)
{
    // A label without a symbol counts too, so it is not treated as local.
    const as_symbol_t *s = label->n_sym;
    return !s || (s->s_flags & (AS_SYM_REFCOUNTED | AS_SYM_GLOBAL));
}

bool local_target(const as_node_t *n)
{
    if (is_label(n))
        return !counted(n);
    return skip_target(n);
}

const char *intern(const std::string &text)
{
    if (const char *t = static_cast<const char *>(hash_lookup(pa.texts, text.c_str())))
        return t;
    const char *t = strcache_dup(text.c_str());
    hash_insert(pa.texts, t, const_cast<char *>(t));
    return t;
}

// Requires a named psect of class CODE with "text" in its name: text12 can take part, swtext1
// cannot. Once AS_POPT_GIVEN is set, AS_POPT_PA must be set as well.
bool psect_takes_part(const as_symbol_t *ps)
{
    if (!ps || !ps->s_name || !*ps->s_name || (ps->s_flags & (AS_SYM_NOTE | AS_SYM_ABS | AS_SYM_OVRLD)))
        return false;
    const as_psect_t &p = ps->s_psect;
    if (!p.p_class || !p.p_class->s_name || strcmp(p.p_class->s_name, "CODE") != 0)
        return false;
    if (!strstr(ps->s_name, "text") || strncmp(ps->s_name, "swtext", 6) == 0)
        return false;
    return !(p.p_optim & AS_POPT_GIVEN) || (p.p_optim & AS_POPT_PA);
}

// Relaxed: a jump to a local target or a local label, which the checks of
// the sequence look after, may lack the free call level and precede a nop.
bool eligible(const as_node_t *n, bool relaxed)
{
    if (is_end(n) || !assembled(n) || is_protected(n) || kind(n) == PA_BARRIER || kind(n) == PA_CALL)
        return false;
    if (!relaxed && n->n_callstack == 0)
        return false;
    if (!psect_takes_part(n->n_psect) || !pa.tg->movable(n))
        return false;
    if (relaxed)
        return true;
    const as_node_t *x = next_real(n);
    return !x || !pa.tg->is_nop(x);
}

// Whether a candidate may run over n. A jump that fails the strict test may pass the relaxed one
// if its target is local, and a label if it is local with exactly one referrer, since each can
// then move together with its partner.
bool includable(const as_node_t *n)
{
    if (eligible(n, false))
        return true;
    if (jumps(n)) {
        const as_node_t *t = pa.tg->target(n);
        return t && local_target(t) && eligible(n, true);
    }
    return is_label(n) && local_target(n) && inf(n).refs == 1 && eligible(n, true);
}

// The first n nodes from start, marked with a new stamp; false when the
// list ends first.
bool walk(as_node_t *start, uint32_t n, std::vector<as_node_t *> *seq)
{
    seq->clear();
    const uint32_t stamp = ++pa.stamp;
    as_node_t *x = start;
    for (uint32_t i = 0; i < n; i++, x = x->n_next) {
        if (is_end(x))
            return false;
        info_t &xi = inf(x);
        xi.stamp = stamp;
        xi.pos = i;
        seq->push_back(x);
    }
    return true;
}

// The position of n in the sequence of the stamp, or -1.
int64_t position(const as_node_t *n, uint32_t stamp)
{
    if (!n)
        return -1;
    const info_t &i = inf(n);
    return i.stamp == stamp ? int64_t{i.pos} : -1;
}

uint32_t size_of(as_node_t *start, uint32_t n)
{
    uint32_t size = 0;
    for (as_node_t *x = start; n && !is_end(x); n--, x = x->n_next)
        size += inf(x).size;
    return size;
}

bool same_jump(const as_node_t *a, const as_node_t *b)
{
    if (a->op_type != b->op_type || a->n_subop != b->n_subop || kind(a) != kind(b))
        return false;
    // a skip also tests a register: the same one in the same bank
    return kind(a) != PA_SKIP || inf(a).text == inf(b).text;
}

// Steps 2 and 3: layout, texts, sizes, keys; reference counts come from the
// jumps of every psect, so that a label some other psect jumps to stays put.
void prepare()
{
    pa.info.assign(as_model.node_ids + 1024, info_t{});
    for (as_symbol_t *ps : pa.set) {
        // Comes first, since the keys and sizes below are read from n_addr and n_size.
        pa.tg->layout(ps);
        as_psectlist_t *pl = ps->s_psect.p_list;
        for (as_node_t *n = pl->pl_head.n_next; !is_end(n); n = n->n_next) {
            if (!assembled(n))
                continue;
            info_t &i = inf(n);
            i.text = intern(pa.tg->text(n));
            i.size = n->n_size;
            const as_node_t *t = jumps(n) ? pa.tg->target(n) : nullptr;
            // Within one psect the key uses the distance, not the label's name, so copies with
            // different labels agree: a jump at 0x100 to a target at 0x10A has 0x0A in the low
            // byte.
            if (t && t->n_psect == n->n_psect)
                i.key = (t->n_addr - n->n_addr) | (uint32_t{n->op_type} << 8) | (uint32_t{n->n_subop} << 16);
            else
                i.key = *i.text ? pa_crc32(i.text, strlen(i.text)) : 0xFFFFFFFFu;
        }
    }
    std::vector<as_symbol_t *> order = pa.set;
    for (as_psectlist_t *pl : as_model.psects)
        if (std::find(pa.set.begin(), pa.set.end(), pl->pl_psect) == pa.set.end())
            order.push_back(pl->pl_psect);
    for (as_symbol_t *ps : order)
        for (as_node_t *n = ps->s_psect.p_list->pl_head.n_next; !is_end(n); n = n->n_next) {
            if (!assembled(n))
                continue;
            as_node_t *t = pa.tg->target(n);
            if (!t || !local_target(t))
                continue;
            info_t &ti = inf(t);
            if (++ti.refs == 1)
                ti.first_ref = n;
        }
}

// Records the shortest valid sequence from n that is larger than 6 bytes; pa_commonLength later
// finds how far copies really agree. The first loop bounds the reach and the second cuts it to the
// longest valid length, which ends hopeless starts early. With nodes of 2 bytes, three make 6 and
// are not enough, so the candidate has at least four.
void add_candidate(as_node_t *n)
{
    uint32_t k = 0, size = 0;
    for (as_node_t *x = n; k < MAX_EXTEND && !is_end(x) && includable(x); x = x->n_next) {
        size += inf(x).size;
        k++;
    }
    if (size < THRESHOLD)
        return;
    while (k && !pa_valid(n, k, 0))
        k--;
    if (!k || size_of(n, k) < THRESHOLD)
        return;
    uint32_t sum = 0, crc = 0xFFFFFFFFu;
    size = 0;
    as_node_t *x = n;
    for (uint32_t j = 1; j <= k; j++, x = x->n_next) {
        const info_t &xi = inf(x);
        size += xi.size;
        sum += xi.key;
        const uint8_t bytes[4] = {static_cast<uint8_t>(xi.key), static_cast<uint8_t>(xi.key >> 8),
                                  static_cast<uint8_t>(xi.key >> 16), static_cast<uint8_t>(xi.key >> 24)};
        crc = pa_crc32(bytes, 4, crc);
        // a call and a return cost six bytes: only more is worth a procedure
        if (size > THRESHOLD && pa_valid(n, j, 0)) {
            pa.candidates.push_back({n, j, sum, crc});
            return;
        }
    }
}

void find_candidates()
{
    for (as_symbol_t *ps : pa.set)
        for (as_node_t *n = ps->s_psect.p_list->pl_head.n_next; !is_end(n); n = n->n_next)
            if (assembled(n))
                add_candidate(n);
    // Equal length, key sum and crc end up side by side, which form_groups relies on as it
    // compares neighbours only. C line and id fix the order among equals.
    std::stable_sort(pa.candidates.begin(), pa.candidates.end(), [](const cand_t &a, const cand_t &b) {
        if (a.length != b.length)
            return a.length > b.length;
        if (a.keysum != b.keysum)
            return a.keysum < b.keysum;
        if (a.crc != b.crc)
            return a.crc < b.crc;
        if (a.start->n_cline != b.start->n_cline)
            return a.start->n_cline < b.start->n_cline;
        return a.start->n_id < b.start->n_id;
    });
}

void form_groups()
{
    const std::vector<cand_t> &c = pa.candidates;
    for (size_t i = 0; i < c.size();) {
        group_t g{};
        g.members.push_back({c[i].start, c[i].start->n_id});
        size_t j = i + 1;
        // Each candidate is compared with the group's first member. The first mismatch closes the
        // group and starts the next one there, even if a later candidate would have fitted.
        while (j < c.size() && c[j].keysum == c[i].keysum && c[j].length == c[i].length &&
               pa_match(c[i].start, c[j].start, c[i].length)) {
            g.members.push_back({c[j].start, c[j].start->n_id});
            j++;
        }
        if (g.members.size() >= 2) {
            g.number = ++pa.group_numbers;
            pa.groups.push_back(std::move(g));
        }
        i = j;
    }
}

// Largest saving first, because a group replaced early takes nodes away from later ones. Before
// rate_groups the totals are all zero and the newer group comes first; numbers are unique, so ties
// are settled.
void sort_groups()
{
    std::stable_sort(pa.groups.begin(), pa.groups.end(), [](const group_t &a, const group_t &b) {
        if (a.total != b.total)
            return a.total > b.total;
        return a.number > b.number;
    });
}

// A freed node has id 0 and a reused one a new id, so either fails here.
bool alive(const member_t &m)
{
    return m.node->n_id == m.id && m.id != 0;
}

struct best_t {
    as_node_t *rep = nullptr;
    uint32_t length = 0;
    uint32_t comlen = 0;
};

// The common length over the pairs of the first members that saves most;
// its representative is the first member of that length's first pair.
best_t best_subgroup(const group_t &g)
{
    struct sub_t {
        uint32_t length;
        as_node_t *first;
        uint32_t pairs;
        uint32_t comlen;
    };
    std::vector<sub_t> subs;
    const size_t m = g.members.size();
    for (size_t i = 0; i < m && i < FIRST_MEMBERS; i++) {
        if (!alive(g.members[i]))
            continue;
        for (size_t j = i + 1; j < m; j++) {
            if (!alive(g.members[j]))
                continue;
            const uint32_t len = pa_commonLength(g.members[i].node, g.members[j].node, THRESHOLD);
            if (!len)
                continue;
            auto s = std::find_if(subs.begin(), subs.end(), [len](const sub_t &x) { return x.length == len; });
            if (s == subs.end()) {
                // pa_commonLength returns only lengths of more than 6 bytes, so the subtraction
                // leaves at least 2 and cannot wrap.
                subs.push_back({len, g.members[i].node, 0, size_of(g.members[i].node, len) - 5});
                s = subs.end() - 1;
            }
            s->pairs++;
        }
    }
    best_t best;
    int64_t top = -1;
    for (const sub_t &s : subs) {
        // Four equal members of 8 bytes give 6 pairs and a comlen of 3, so 5 * 3 = 15; a single
        // pair scores 0 whatever its size. On a tie the length found later wins, and top starts at
        // -1 so that a score of 0 is accepted.
        const int64_t total = int64_t{s.pairs - 1} * s.comlen;
        if (total >= top) {
            top = total;
            best = {s.first, s.length, s.comlen};
        }
    }
    return best;
}

// The copies besides the representative. pa_match rejects used nodes and overlap with b.rep, but
// the copies may still overlap each other, so replace checks each one again.
std::vector<member_t> matching(const group_t &g, const best_t &b)
{
    std::vector<member_t> out;
    for (const member_t &m : g.members)
        if (alive(m) && m.node != b.rep && pa_match(b.rep, m.node, b.length))
            out.push_back(m);
    return out;
}

void rate_groups()
{
    for (group_t &g : pa.groups) {
        const best_t b = best_subgroup(g);
        g.length = b.length;
        g.comlen = b.comlen;
        g.total = b.rep ? uint64_t{b.comlen} * matching(g, b).size() : 0;
    }
}

bool same_comment(const char *a, const char *b)
{
    return a == b || (a && b && strcmp(a, b) == 0);
}

// Freeing after the copy keeps node_delete from passing the same lines on to the following node.
void hand_comments(as_node_t *from, as_node_t *to)
{
    node_copy_comments(from, to);
    node_free_comments(from);
}

// The call (a goto when the sequence returns) that takes the sequence's place.
as_node_t *call_node(as_node_t *start, const std::vector<as_node_t *> &seq, as_node_t *proc)
{
    // When the sequence ends in a return, a goto is enough: the procedure's own return goes
    // straight back to the caller.
    as_node_t *c = kind(seq.back()) == PA_RETURN ? pa.tg->new_goto(proc) : pa.tg->new_call(proc);
    set_used(c);
    c->n_file = start->n_file;
    c->n_line = start->n_line;
    c->n_cfile = start->n_cfile;
    c->n_cline = start->n_cline;
    c->n_dbgsrc = start->n_dbgsrc;
    c->n_callstack = start->n_callstack;
    node_set_comment(c, strcache_dup(";call to abstracted procedure"));
    // Needs start to be still linked, since its n_prev gives the place.
    node_link_after(start->n_prev, c);
    return c;
}

// True when the group became a procedure.
bool replace(group_t &g)
{
    // Chosen anew, since earlier replacements may have removed members or used their nodes after
    // rate_groups ran.
    const best_t b = best_subgroup(g);
    if (!b.rep)
        return false;
    const std::vector<member_t> others = matching(g, b);
    if (others.empty())
        return false;
    tally_table_t *t = tally_new(13, 1, psect_hash, nullptr);
    for (const member_t &m : others)
        tally_add(t, m.node->n_psect);
    as_symbol_t *home = static_cast<as_symbol_t *>(tally_top(t));
    tally_free(t);
    // Checked before any list is changed, so a failure leaves the nodes as they were.
    if (!pa_valid(b.rep, b.length, PA_USED)) {
        fputs("\tFAILED VERIFY\n", stderr);
        return false;
    }
    pa.home = home;
    as_node_t *proc = pa.tg->new_label();
    set_used(proc);
    as_node_t *end = pa.tg->named_label(strcache_printf("__end_of%s", proc->n_sym->s_name));
    set_used(end);
    as_node_t *tail = home->s_psect.p_list->pl_end.n_prev;
    node_link_after(tail, proc);
    node_link_after(proc, end);

    std::vector<as_node_t *> seq;
    walk(b.rep, b.length, &seq);
    // Made before the nodes are moved: it needs the first node's place in the list and its C
    // position, which the loop below erases.
    as_node_t *call = call_node(b.rep, seq, proc);
    as_node_t *pos = proc;
    for (as_node_t *n : seq) {
        node_unlink(n);
        node_link_after(pos, n);
        pos = n;
        set_used(n);
        n->n_cfile = nullptr;
        n->n_cline = 0;
        hand_comments(n, call);
    }
    // the procedure's return now serves the callers of every copy: what it
    // promises them (its comment) holds only when all copies promise it
    as_node_t *shared_return = kind(seq.back()) == PA_RETURN ? seq.back() : nullptr;
    if (!shared_return) {
        as_node_t *ret = pa.tg->new_return();
        node_set_comment(ret, strcache_dup(PA_RETURN_COMMENT));
        set_used(ret);
        node_link_after(pos, ret);
    }
    for (const member_t &m : others) {
        // An earlier pass of this loop may have deleted nodes of this copy, as happens when two
        // copies overlap.
        if (!alive(m) || !pa_valid(m.node, b.length, PA_USED))
            continue;
        walk(m.node, b.length, &seq);
        if (shared_return && !same_comment(node_comment(shared_return), node_comment(seq.back())))
            node_set_comment(shared_return, nullptr);
        as_node_t *c = call_node(m.node, seq, proc);
        for (as_node_t *n : seq) {
            hand_comments(n, c);
            set_used(n);
        }
        // Labels go through label_delete so that their symbols become undefined. pa_valid has made
        // sure that the one referrer of a local label lies in the same sequence and goes with it.
        for (as_node_t *n : seq)
            if (is_label(n))
                label_delete(n);
            else
                node_delete(n);
    }
    return true;
}

void join_set(as_symbol_t *ps)
{
    if (ps && std::find(pa.set.begin(), pa.set.end(), ps) == pa.set.end())
        pa.set.push_back(ps);
}

// Drops what belongs to one run. The psect set, the emptied text table and the counters stay.
void end_run()
{
    if (pa.texts)
        hash_clear(pa.texts);
    pa.candidates.clear();
    pa.groups.clear();
    pa.info.clear();
}

} // namespace

// There is no final inversion, so one call's result can be passed as crc to the next;
// add_candidate chains the keys of a sequence this way.
uint32_t pa_crc32(const void *data, size_t n, uint32_t crc)
{
    make_crc_table();
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; i++)
        crc = crc_table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void pa_init(const pa_target_t *target)
{
    end_run();
    pa.tg = target ? target : &pa_zep18;
    pa.set.clear();
    if (!pa.texts)
        pa.texts = hash_new(TEXT_BUCKETS, text_hash, hash_strcmp);
    // a psect of the source that has the name stays the source's own
    const char *name;
    // With pa_nodes0 taken by the source, the loop goes on to pa_nodes1. runs keeps counting, so a
    // later pa_init gets another name.
    do
        name = strcache_printf("pa_nodes%u", pa.runs++);
    while (std::any_of(as_model.psects.begin(), as_model.psects.end(), [name](const as_psectlist_t *pl) {
        return pl->pl_psect->s_name && strcmp(pl->pl_psect->s_name, name) == 0;
    }));
    as_symbol_t *home = sym_lookup(name, AS_SYM_PSECT);
    home->s_flags |= AS_SYM_GLOBAL;
    home->s_psect.p_class = sym_lookup("CODE", AS_SYM_CLASS);
    home->s_psect.p_space = 0;
    pa.home = home;
}

void pa_addPsect(as_symbol_t *psect)
{
    join_set(psect);
}

const std::vector<as_symbol_t *> &pa_psects()
{
    return pa.set;
}

bool pa_isEligible(const as_node_t *n)
{
    return eligible(n, false);
}

// Tells whether the length nodes from start can be lifted out and replaced by one call. mask names
// the flags that rule a node out: 0 while candidates are sought, PA_USED from the rating of groups
// on.
bool pa_valid(as_node_t *start, uint32_t length, uint8_t mask)
{
    // asked for every node and length: no allocation per question
    static std::vector<as_node_t *> seq;
    if (!length || !walk(start, length, &seq))
        return false;
    const uint32_t stamp = pa.stamp;
    // a skip before the sequence would pass over its call alone
    if (const as_node_t *p = prev_real(start); p && kind(p) == PA_SKIP)
        return false;
    // Catches a sequence that begins with a label: the skip and the instruction it passes over
    // both lie before start, yet the skip lands on seq[1].
    if (seq.size() >= 2 && !is_label(seq[1]) && skip_target(seq[1]))
        return false;
    for (const as_node_t *n : seq) {
        const info_t i = inf(n);
        if ((i.flags & mask) || !assembled(n) || is_protected(n) || kind(n) == PA_BARRIER)
            return false;
        // A local label may move only with its single referrer, or a jump left behind would lose
        // its target.
        if (is_label(n) && local_target(n)) {
            if (!i.first_ref || position(i.first_ref, stamp) < 0 || i.refs != 1)
                return false;
            if (local_target(i.first_ref) && inf(i.first_ref).refs != 1)
                return false;
        }
        // A jump has to land inside the sequence, so that jump and target move together.
        if (jumps(n)) {
            const as_node_t *t = pa.tg->target(n);
            if (!t || position(t, stamp) < 0)
                return false;
            if (local_target(t) && inf(t).refs != 1)
                return false;
        }
    }
    // A skip next to last in the sequence would land on the node behind it, which stays in place.
    const as_node_t *after = next_real(seq.back());
    return !after || !skip_target(after);
}

// True when one procedure can serve both sequences. Plain instructions compare by interned text;
// jumps and labels compare by position, as their texts may name different labels in each copy.
bool pa_match(as_node_t *a, as_node_t *b, uint32_t length)
{
    static std::vector<as_node_t *> sa, sb;
    if (!walk(a, length, &sa))
        return false;
    const uint32_t stamp_a = pa.stamp;
    // The sequences must be disjoint, since walking b restamps shared nodes and a's positions
    // would be lost. Both are equally long, so an overlap puts one start inside the other; this
    // test and the next cover the two cases.
    if (position(b, stamp_a) >= 0 || !walk(b, length, &sb))
        return false;
    const uint32_t stamp_b = pa.stamp;
    if (position(a, stamp_b) >= 0)
        return false;
    for (uint32_t i = 0; i < length; i++) {
        const as_node_t *x = sa[i], *y = sb[i];
        if (used(x) || used(y))
            return false;
        const as_node_t *tx = jumps(x) ? pa.tg->target(x) : nullptr;
        const as_node_t *ty = jumps(y) ? pa.tg->target(y) : nullptr;
        if (jumps(x) != jumps(y) || !tx != !ty)
            return false;
        if (tx) {
            const int64_t px = position(tx, stamp_a), py = position(ty, stamp_b);
            // Targets inside must have the same position, such as 5 and 5; outside, where position
            // gives -1, both must be the same node.
            if (!same_jump(x, y) || px != py || (px < 0 && tx != ty))
                return false;
            continue;
        }
        const info_t ix = inf(x), iy = inf(y);
        if (is_label(x) && ix.first_ref) {
            if (!is_label(y) || !iy.first_ref || ix.refs != 1 || iy.refs != 1)
                return false;
            if (position(ix.first_ref, stamp_a) != position(iy.first_ref, stamp_b))
                return false;
            continue;
        }
        if (!ix.text || ix.text != iy.text || is_label(x) || is_label(y))
            return false;
    }
    return true;
}

// Goes through both sequences in step until they differ or one reaches the other's start, then
// shortens the result until it is valid from a. Validity from b is not tested here; replace tests
// each copy. The result is 0 when too little is left: five nodes of 2 bytes cut to three leave 6,
// which does not exceed a threshold of 6.
uint32_t pa_commonLength(as_node_t *a, as_node_t *b, uint32_t threshold)
{
    uint32_t n = 0, size = 0;
    std::vector<uint32_t> sizes;
    for (as_node_t *x = a, *y = b; !is_end(x) && !is_end(y); x = x->n_next, y = y->n_next) {
        if (used(x) || used(y) || x == b || y == a)
            break;
        if (is_protected(x) || is_protected(y) || !assembled(x) || !assembled(y))
            break;
        const info_t ix = inf(x), iy = inf(y);
        if ((jumps(x) || jumps(y) || is_label(x) || is_label(y)) && (!eligible(x, true) || !eligible(y, true)))
            break;
        if (jumps(x) || jumps(y)) {
            const as_node_t *tx = jumps(x) ? pa.tg->target(x) : nullptr;
            const as_node_t *ty = jumps(y) ? pa.tg->target(y) : nullptr;
            if (!tx || !ty || !same_jump(x, y) || !local_target(tx) || !local_target(ty) ||
                tx->n_addr - x->n_addr != ty->n_addr - y->n_addr)
                break;
        } else if (is_label(x) || is_label(y)) {
            if (!is_label(x) || !is_label(y) || !local_target(x) || !local_target(y) || ix.refs != 1 ||
                iy.refs != 1)
                break;
        } else if (!eligible(x, false) || !eligible(y, false) || !ix.text || ix.text != iy.text) {
            break;
        }
        n++;
        size += ix.size;
        sizes.push_back(ix.size);
        if (kind(x) == PA_RETURN)
            break;
    }
    if (size <= threshold)
        return 0;
    while (n && !pa_valid(a, n, PA_USED))
        size -= sizes[--n];
    // a call and a return cost the threshold: only more is saved
    return size > threshold ? n : 0;
}

void pa_run()
{
    if (!pa_opts.space || pa.set.empty())
        return;
    prepare();
    find_candidates();
    // replace overwrites pa.home, so the psect from pa_init is kept here. It joins the set only
    // when nothing was replaced; otherwise the home of the last procedure does, and join_set
    // ignores it if it is already there.
    as_symbol_t *fallback = pa.home;
    if (pa.candidates.empty()) {
        join_set(fallback);
        end_run();
        return;
    }
    form_groups();
    sort_groups();
    rate_groups();
    sort_groups();
    bool replaced = false;
    for (group_t &g : pa.groups)
        replaced |= replace(g);
    join_set(replaced ? pa.home : fallback);
    end_run();
}

// The text table is freed before pa is overwritten, as pa holds the pointer to it. Names start
// again at pa_nodes0.
void pa_reset()
{
    end_run();
    if (pa.texts)
        hash_free(pa.texts);
    pa = run_t{};
    pa_opts = pa_options_t{};
}
