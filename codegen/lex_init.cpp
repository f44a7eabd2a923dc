// Initializers: the "[i" record that gives a global its initial value, and
// the walk of an initializer against the object's type that sizes it.
//
// A scalar's initializer is its value tree. An aggregate's is the list as
// read, held by an EMPTY node: every aggregate is one group opened by ":U"
// and closed by ".."; in a structure each member has its own group whose
// ":U" carries the member index, in an array the scalar elements follow
// one another and aggregate elements are groups.
#include <cmath>
#include <cstring>
#include <vector>

#include "alert.h"
#include "cg_interim.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "lex.h"
#include "qvdebug.h"
#include "sym.h"
#include "trees_walk.h"
#include "zep18_data.h"

namespace {

// The walk that writes the data repeats none of the sizing walk's messages.
// With bytes set it gathers the data as bytes instead of writing it: ok
// stays true while every value is a plain integer constant.
struct {
    bool emit;
    std::vector<uint8_t> *bytes;
    bool ok;
} walk;

void reserve(uint32_t n)
{
    if (walk.bytes)
        walk.bytes->insert(walk.bytes->end(), n, 0);
    else
        emitReserve(n);
}

template <typename... A> void report(unsigned number, A... args)
{
    if (!walk.emit)
        alert(number, args...);
}

// Over a list vector, a chain of COMMA cells (element on the left, the
// rest on the right), or one scalar value.
struct cursor_t {
    vec_t *items;
    trees_node_t *cell;
    trees_node_t *single;
    uint32_t pos;
    uint32_t asmDone; // in-line assembly written up to this position
};

// In-line assembly among the values is written where it stands.
void writeAsm(cursor_t &c, trees_node_t *n)
{
    if (walk.emit && c.pos >= c.asmDone) {
        if (walk.bytes)
            walk.ok = false;
        else
            genExpr(n);
        c.asmDone = c.pos + 1;
    }
}

trees_node_t *peek(cursor_t &c)
{
    if (c.items) {
        while (c.pos < vec_size(c.items)) {
            auto *n = static_cast<trees_node_t *>(vec_elementAt(c.items, c.pos));
            if (n && n->t_op != ASMNODE)
                return n;
            if (n)
                writeAsm(c, n);
            c.pos++;
        }
        return nullptr;
    }
    if (c.cell) {
        while (c.cell && (!c.cell->t_left || c.cell->t_left->t_op == ASMNODE)) {
            if (c.cell->t_left)
                writeAsm(c, c.cell->t_left);
            c.cell = c.cell->t_right;
            c.pos++;
        }
        return c.cell ? c.cell->t_left : nullptr;
    }
    return c.pos == 0 ? c.single : nullptr;
}

trees_node_t *take(cursor_t &c)
{
    trees_node_t *n = peek(c);
    if (n) {
        c.pos++;
        if (c.cell)
            c.cell = c.cell->t_right;
    }
    return n;
}

sym_type_t *unqualAll(sym_type_t *t)
{
    while (t && t->t_item == T_QUAL)
        t = t->t_sub;
    return t;
}

bool isAggregate(sym_type_t *t)
{
    t = unqualAll(t);
    return t && (t->t_item == T_ARRAY || t->t_item == T_STRUCT);
}

trees_node_t *stripConv(trees_node_t *n)
{
    while (n && n->t_op == CONV && n->t_left)
        n = n->t_left;
    return n;
}

bool isZeroValue(trees_node_t *n)
{
    n = stripConv(n);
    if (!n)
        return false;
    if (n->t_op == CONST)
        return n->t_val == 0;
    // -0.0 is not what start-up clearing leaves.
    return n->t_op == FCONST && n->t_fval == 0.0 && !std::signbit(n->t_fval);
}

trees_node_t *markAddressTaken(void *, trees_node_t *tp, bool, bool, bool)
{
    if (tp->t_op == ADDROF && tp->t_left && tp->t_left->t_op == ID && tp->t_left->t_sym)
        tp->t_left->t_sym->s_flags2 |= S2_ADDRTAKEN;
    return tp;
}

bool isGroupMark(const trees_node_t *n)
{
    return n->t_op == LABEL || n->t_op == EMPTY;
}

uint32_t walkContent(sym_type_t *type, cursor_t &c, sym_symbol_t *sym);

// The address of a persistent object would keep a value start-up must not
// give it: such a value is written as a null pointer.
bool persistentAddress(trees_node_t *v)
{
    v = stripConv(v);
    return v && v->t_op == ADDROF && v->t_left && v->t_left->t_op == ID && v->t_left->t_sym &&
           (typeQuals(v->t_left->t_sym->s_type) & Q_PERSISTENT);
}

// The bytes of a plain integer constant as the object holds them.
void gatherValue(trees_node_t *v, sym_type_t *type)
{
    const trees_node_t *c = stripConv(v);
    if (!c || c->t_op != CONST || c->t_sym || typeArithClass(type) == ARITH_FLOAT || isAggregate(type) ||
        unqualAll(type)->t_item == T_PTR || isBoolType(type) || isBitType(type)) {
        walk.ok = false;
        return;
    }
    const uint64_t bits = static_cast<uint64_t>(c->t_val);
    for (uint32_t k = 0, n = typeSize(type); k < n; k++)
        walk.bytes->push_back(k < 8 ? static_cast<uint8_t>(bits >> (8 * k)) : 0);
}

// One data statement of the value, through the pattern tables.
void writeValue(trees_node_t *v, sym_type_t *type)
{
    if (walk.bytes) {
        gatherValue(v, type);
        return;
    }
    trees_node_t *data = nodeAlloc();
    data->t_op = INITOP;
    sym_type_t *vt = v->t_type ? v->t_type : type;
    trees_node_t *c = stripConv(v);
    if (persistentAddress(v))
        data->t_left = nodeNewTypedConst(0, vt);
    else if (c && c->t_op == CONST && !c->t_sym && typeArithClass(type) != ARITH_FLOAT && !isAggregate(type) &&
             unqualAll(type)->t_item != T_PTR)
        data->t_left = nodeNewTypedConst(c->t_val, type); // the value as the object holds it
    else
        data->t_left = nodeCopyTree(v);
    // A pointer's data has the object's size, whatever the value's kind.
    if (unqualAll(type)->t_item == T_PTR)
        data->t_type = type;
    else
        data->t_type = data->t_left->t_type ? data->t_left->t_type : type;
    genExpr(data);
    nodeFreeTree(data);
}

// Bit-fields packed into the byte they share, written when a member no
// longer shares it.
struct unit_t {
    bool open;
    uint32_t at;
    uint64_t value;
};

void flushUnit(unit_t &u, uint32_t &pos)
{
    if (!u.open)
        return;
    if (walk.emit) {
        trees_node_t *v = nodeNewTypedConst(static_cast<int64_t>(u.value & 0xff), type_uchar);
        writeValue(v, type_uchar);
        nodeFreeTree(v);
    }
    pos = u.at + 1;
    u.open = false;
}

void padTo(uint32_t &pos, uint32_t at)
{
    if (at > pos) {
        if (walk.emit)
            reserve(at - pos);
        pos = at;
    }
}

uint64_t bitfieldBits(sym_symbol_t *m, trees_node_t *v)
{
    v = stripConv(v);
    if (!v || v->t_op != CONST || m->s_bitwidth == 0)
        return 0;
    uint64_t val = static_cast<uint64_t>(v->t_val);
    if (isBoolType(m->s_type))
        val = val ? 1 : 0;
    const uint64_t mask = m->s_bitwidth >= 64 ? ~uint64_t(0) : (uint64_t(1) << m->s_bitwidth) - 1;
    return (val & mask) << m->s_bitoffs;
}

// One scalar value of the type.
uint32_t walkScalar(sym_type_t *type, cursor_t &c, sym_symbol_t *sym)
{
    trees_node_t *v = peek(c);
    if (!v || isGroupMark(v)) {
        report(713);
        return 0;
    }
    take(c);
    if (isBitType(type))
        report(732);
    nodeWalk(0214, nullptr, v, markAddressTaken, false, false, true);
    sym_type_t *t = unqualAll(type);
    if (sym && t && t->t_item == T_PTR && v->t_point && !walk.bytes)
        pointArc(symPoint(sym), 1, v->t_point, v->t_ptlevel);
    if (walk.emit)
        writeValue(v, type);
    return typeSize(type);
}

// A value of the type: a scalar, or an aggregate's group.
uint32_t walkValue(sym_type_t *type, cursor_t &c, sym_symbol_t *sym)
{
    if (!isAggregate(type))
        return walkScalar(type, c, sym);
    trees_node_t *open = take(c);
    if (!open || open->t_op != LABEL) {
        report(713);
        return 0;
    }
    const uint32_t n = walkContent(type, c, sym);
    trees_node_t *close = take(c);
    if (!close || close->t_op != EMPTY)
        report(713);
    return n;
}

// The value of a bit-field must fit its width.
void checkBitfield(sym_symbol_t *m, trees_node_t *v)
{
    v = stripConv(v);
    if (!v || v->t_op != CONST || m->s_bitwidth == 0 || m->s_bitwidth >= 64)
        return;
    const uint32_t w = static_cast<uint32_t>(m->s_bitwidth);
    const int64_t val = v->t_val;
    bool fits;
    if (typeArithClass(m->s_type) == ARITH_SIGNED)
        fits = val >= -(int64_t(1) << (w - 1)) && val < (int64_t(1) << (w - 1));
    else
        fits = (static_cast<uint64_t>(val) >> w) == 0;
    if (!fits)
        report(1376, static_cast<long>(val), w);
}

uint32_t walkStruct(sym_type_t *st, cursor_t &c, sym_symbol_t *sym)
{
    const bool isUnion = (st->t_flags & TF_UNION) != 0;
    uint32_t written = 0;
    int64_t last = -1;
    uint32_t pos = 0; // bytes written of the structure
    unit_t unit{};
    for (trees_node_t *g = peek(c); g && g->t_op == LABEL; g = peek(c)) {
        take(c);
        const int64_t idx = g->t_left && g->t_left->t_op == CONST ? g->t_left->t_val : -1;
        sym_symbol_t *m = idx > last && idx < typeMembCount(st) ? typeMembAt(st, static_cast<uint32_t>(idx)) : nullptr;
        if (!m) {
            report(713);
            return written;
        }
        last = isUnion ? last : idx;
        const uint32_t at = isUnion ? 0 : static_cast<uint32_t>(m->s_offset);
        uint32_t end;
        if (unit.open && unit.at != at)
            flushUnit(unit, pos);
        padTo(pos, at);
        if (m->s_isbitfield) {
            // A byte holds the fields that share it.
            checkBitfield(m, peek(c));
            if (!unit.open)
                unit = unit_t{true, at, 0};
            unit.value |= bitfieldBits(m, peek(c));
            const bool emitting = walk.emit;
            walk.emit = false;
            walkScalar(m->s_type, c, nullptr);
            walk.emit = emitting;
            end = at + 1;
        } else if (isAggregate(m->s_type)) {
            // An array member's pointers belong to the member's object too.
            const sym_type_t *mt = unqualAll(m->s_type);
            sym_symbol_t *holder =
                sym && !isUnion && mt && mt->t_item == T_ARRAY ? symStructMemb(sym, m, 0, nullptr) : nullptr;
            const uint32_t n = walkContent(m->s_type, c, holder ? holder : sym);
            const uint32_t size = typeSize(m->s_type);
            end = at + (n > size ? n : size);
            pos = end;
        } else {
            // A pointer member's targets belong to the member's object,
            // which reads of the member see (a union's members share one).
            sym_symbol_t *holder = sym && !isUnion ? symStructMemb(sym, m, 0, nullptr) : nullptr;
            end = at + walkScalar(m->s_type, c, holder ? holder : sym);
            pos = end;
        }
        if (end > written)
            written = end;
        trees_node_t *close = take(c);
        if (!close || close->t_op != EMPTY) {
            report(713);
            flushUnit(unit, pos);
            return written;
        }
    }
    flushUnit(unit, pos);
    return written;
}

uint32_t walkArray(sym_type_t *at, cursor_t &c, sym_symbol_t *sym)
{
    uint32_t written = 0;
    for (trees_node_t *n = peek(c); n && n->t_op != EMPTY; n = peek(c)) {
        const uint32_t before = c.pos;
        written += walkValue(at->t_sub, c, sym);
        if (c.pos == before) // a mark out of place: stop rather than spin
            break;
    }
    if (!peek(c))
        report(713);
    return written;
}

// What lies between an aggregate's marks, padded to the type's size.
uint32_t walkContent(sym_type_t *type, cursor_t &c, sym_symbol_t *sym)
{
    sym_type_t *t = unqualAll(type);
    const uint32_t n = t->t_item == T_STRUCT ? walkStruct(t, c, sym) : walkArray(t, c, sym);
    const uint32_t size = typeSize(type);
    if (size && n > size)
        report(240);
    if (walk.emit && n < size)
        reserve(size - n);
    return n > size ? n : size;
}

// Tokens up to the record's end.
void skipRecord(lex_input_t *in)
{
    for (const char *t = lexGetToken(in); t != LEX_EOF && strcmp(t, "]") != 0; t = lexGetToken(in)) {
    }
}

// The next value of the record, in-line assembly written at once; none at
// the record's end (714 when the input ends first).
trees_node_t *nextValue(lex_input_t *in, bool *ended, bool *cut = nullptr)
{
    for (;;) {
        const char *tok = lexGetToken(in);
        if (tok == LEX_EOF) {
            alert(714);
            *ended = true;
            if (cut)
                *cut = true;
            return nullptr;
        }
        if (strcmp(tok, "]") == 0) {
            *ended = true;
            return nullptr;
        }
        lexPushBack(tok);
        trees_node_t *n = getexpr(in);
        if (!n)
            continue;
        if (n->t_op == ASMNODE) {
            if (!featureScan)
                genExpr(n);
            nodeFreeTree(n);
            continue;
        }
        if (!isGroupMark(n))
            n = cg_interim.reduceExpr(n);
        return n;
    }
}

const char *orNull(const char *s)
{
    return s && *s ? s : "null";
}

void replaceInit(sym_symbol_t *s, trees_node_t *init)
{
    if (s->s_init)
        nodeFreeTree(s->s_init);
    s->s_init = init;
    s->s_initfile = lex_state.curfile;
    s->s_initline = lex_state.curline;
}

void readAggregate(lex_input_t *in, sym_symbol_t *s, trees_node_t *first, bool isConst)
{
    vec_t *items = vec_new();
    vec_add(items, first);
    int depth = first->t_op == LABEL ? 1 : 0;
    bool ended = false, cut = false;
    while (depth > 0) {
        trees_node_t *n = nextValue(in, &ended, &cut);
        if (!n) {
            // The record ends inside a group.
            if (!cut)
                alert(714);
            break;
        }
        if (n->t_op == LABEL)
            depth++;
        else if (n->t_op == EMPTY)
            depth--;
        vec_add(items, n);
    }
    if (!ended)
        lexExpectChar(in, ']');
    trees_node_t *list = nodeAlloc();
    list->t_op = EMPTY;
    list->t_args = items;
    if (trees_node_t *old = s->s_init) {
        if (!initIsList(old) || vec_size(old->t_args) != vec_size(items))
            alert(1478, symSourceName(s), "null", s->s_initline);
        else if (!nodeEqual(old, list))
            alert(1478, symSourceName(s), orNull(s->s_initfile), s->s_initline);
    }
    replaceInit(s, list);
    const uint32_t size = initSize(s);
    sym_type_t *t = unqualAll(s->s_type);
    if (t && t->t_item == T_ARRAY && t->t_dim == 0) {
        const uint32_t esize = typeSize(t->t_sub);
        if (esize == 0) {
            alert(1082);
        } else {
            typeSetDim(t, (size + esize - 1) / esize);
            s->s_smallsize = static_cast<uint8_t>(smallSize(s));
        }
    }
    if (isConst)
        return;
    for (uint32_t i = 0; i < vec_size(items); i++) {
        auto *n = static_cast<trees_node_t *>(vec_elementAt(items, i));
        if (!isGroupMark(n) && !isZeroValue(n))
            return;
    }
    // All zero: start-up clearing gives the same.
    nodeFreeTree(s->s_init);
    s->s_init = nullptr;
}

} // namespace

bool initIsList(const trees_node_t *init)
{
    return init && init->t_op == EMPTY && init->t_args;
}

uint32_t initWalk(sym_type_t *type, trees_node_t *init, bool emit, bool nested, sym_symbol_t *sym)
{
    (void)nested;
    if (!type || !init)
        return 0;
    const bool outer = walk.emit;
    walk.emit = emit;
    cursor_t c{};
    if (initIsList(init))
        c.items = init->t_args;
    else if (isAggregate(type) && init->t_op == COMMA)
        c.cell = init;
    else
        c.single = init;
    uint32_t n = walkValue(type, c, sym);
    if (peek(c))
        report(713);
    const uint32_t size = typeSize(type);
    if (size && n > size && !isAggregate(type))
        report(240);
    if (walk.emit && n < size && !isAggregate(type))
        reserve(size - n);
    walk.emit = outer;
    return n > size ? n : size;
}

bool initBytes(sym_symbol_t *sym, std::vector<uint8_t> *out)
{
    out->clear();
    if (!sym || !sym->s_init)
        return false;
    walk.bytes = out;
    walk.ok = true;
    initWalk(sym->s_type, sym->s_init, true, false, sym);
    walk.bytes = nullptr;
    return walk.ok && out->size() == typeSize(sym->s_type);
}

uint32_t initSize(sym_symbol_t *sym)
{
    return sym ? initWalk(sym->s_type, sym->s_init, false, false, sym) : 0;
}

void lexReadInit(lex_input_t *in)
{
    const char *name = lexGetName(in);
    if (name == LEX_EOF) {
        alert(714);
        return;
    }
    sym_symbol_t *s = symLookup(name);
    // Only a declared object can be given a value.
    if (!s || s->s_class != VAR || !s->s_type) {
        alert(714);
        skipRecord(in);
        return;
    }
    lex_state.ininit = true;
    const bool sdb = sdbEnabled;
    sdbEnabled = false;
    s->s_flags &= ~S_DECLONLY;
    s->s_filename = lex_state.curfile;
    s->s_line = lex_state.curline;

    bool ended = false;
    trees_node_t *first = nextValue(in, &ended);
    const bool isConst = (typeQuals(s->s_type) & Q_CONST) != 0;
    if (!first) {
        alert(714);
    } else {
        if (typeQuals(s->s_type) & Q_PERSISTENT)
            alert(1081, symSourceName(s));
        if (!isConst && isZeroValue(first)) {
            // Left to start-up clearing; a value given elsewhere still differs.
            if (s->s_init && !isAggregate(s->s_type))
                alert(1478, symSourceName(s), orNull(s->s_initfile), s->s_initline);
            nodeFreeTree(first);
            lexExpectChar(in, ']');
        } else if (!isAggregate(s->s_type)) {
            if (s->s_init && !nodeEqual(s->s_init, first))
                alert(1478, symSourceName(s), orNull(s->s_initfile), s->s_initline);
            replaceInit(s, first);
            lexExpectChar(in, ']');
            initSize(s);
            k18ParseEvent(2, s);
        } else {
            readAggregate(in, s, first, isConst);
        }
    }
    sdbEnabled = sdb;
    lex_state.ininit = false;
}
