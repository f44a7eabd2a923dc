// Layout and encoding of the ZEP18 instruction set.
#include "encode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "asexpr.h"
#include "asnode.h"
#include "asops.h"
#include "aspool.h"
#include "astokens.h"
#include "chip.h"
#include "chipinfo.h"
#include "objout.h"

// Turns the nodes of a psect into sized, addressed and encoded ZEP18 machine words. Layout comes
// first: enc_size_psect walks a psect's nodes repeatedly until no address moves, storing
// addresses, sizes and label values in the nodes and symbols. Encoding then walks the same nodes
// through enc_node, which resolves operand values and passes words with their unresolved fields to
// emit. There the output splits: to the object writer when driven by enc_psect, or to the listing
// hooks when driven between enc_list_begin and enc_list_end. The walks share one state, es, whose
// current psect and its p_curr give the place being encoded, so they cannot be nested freely.
// Encoding relies on the sizes layout chose and reports an address that no longer agrees.
enc_options_t enc_opts;

namespace {

constexpr uint32_t ACCESS_TOKEN = TK_c;
constexpr uint32_t BIT_A = 0x100;
constexpr uint32_t BIT_D = 0x200;
// Nesting of symbol values followed while resolving; deeper is a loop.
constexpr int RESOLVE_DEPTH = 200;

// One instance serves layout, the object pass and the listing pass, so what one of them leaves in
// cur or listing changes how the next resolves values and where its words go.
struct enc_state_t {
    std::vector<enc_psect_info_t> info; // by psect number
    // The psect being laid out or encoded. While it is null, a location counter value falls back
    // to the model's current psect.
    as_symbol_t *cur = nullptr;
    const char *last_file = nullptr; // of the line-number symbols
    uint64_t last_line = 0;
    // The first layout pass takes every branch in its shortest form, so
    // that the labels start from the smallest offsets and forms only grow.
    bool optimistic = false;
    // Values made while one node is encoded; reused by the next node, so
    // that encoding keeps no memory per instruction. In blocks that never
    // move, as values point to each other.
    as_pool_t<as_value_t, 256> scratch;
    // The listing pass: words go to the listing, not to the object, and
    // what the object pass reports is left to it.
    const enc_listing_t *listing = nullptr;
    // The numeric temporary labels of each psect (by number) in node
    // order, as its last layout found them; the encoding passes take them
    // from here while no layout has run since the whole program's.
    std::vector<std::vector<as_node_t *>> temp_labels;
    bool temp_labels_kept = false;
} es;

bool object_pass()
{
    return !es.listing;
}

// Grows the table on demand, so a psect never laid out gets an empty entry. Growing can move the
// entries: a reference or pointer from here holds only until a psect with a higher number is
// looked up.
enc_psect_info_t &info_of(const as_symbol_t *ps)
{
    const uint32_t k = ps->s_psect.p_number;
    if (k >= es.info.size())
        es.info.resize(k + 1);
    return es.info[k];
}

// Bytes per address unit of the psect. Zero and a null psect count as 1, so callers can divide by
// the result without a test of their own.
uint64_t delta_of(const as_symbol_t *ps)
{
    return ps && ps->s_psect.p_delta ? ps->s_psect.p_delta : 1;
}

bool is_defined(const as_symbol_t *s)
{
    if (!s || (s->s_flags & AS_SYM_UNDEF))
        return false;
    // A symbol whose value is its own name has no value of its own. Treating it as undefined also
    // keeps resolve from following it to itself.
    return !(s->s_value.v_rtype == OBJ_CMPLX_NAME && s->s_value.v_sym == s);
}

// ---- values ----

as_value_t *scratch_value()
{
    return es.scratch.take();
}

// A deep copy of v into d, its operands in the scratch values.
void copy_into(as_value_t *d, const as_value_t &v, int depth = 0)
{
    *d = v;
    // A value tree that nests past the limit loses its operands here, so the copy of a tree that
    // contains itself still ends.
    if (depth > RESOLVE_DEPTH) {
        d->v_left = d->v_right = nullptr;
        return;
    }
    if (v.v_left) {
        d->v_left = scratch_value();
        copy_into(d->v_left, *v.v_left, depth + 1);
    }
    if (v.v_right) {
        d->v_right = scratch_value();
        copy_into(d->v_right, *v.v_right, depth + 1);
    }
}

// The value in the scratch values. Its operands are shared, not copied:
// they are scratch values of this node or the node's own operands, and no
// value made here is changed once made.
as_value_t *dup(const as_value_t &v)
{
    as_value_t *d = scratch_value();
    *d = v;
    return d;
}

as_value_t constant(int64_t c)
{
    return expr_const(c);
}

int64_t fold(uint8_t kind, int64_t a, int64_t b)
{
    // Sums, differences and left shifts are done unsigned because signed overflow is undefined in
    // C++; here they wrap at 64 bits.
    const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    switch (kind) {
    case OBJ_CMPLX_ADD: return static_cast<int64_t>(ua + ub);
    case OBJ_CMPLX_SUB: return static_cast<int64_t>(ua - ub);
    case OBJ_CMPLX_SHL: return static_cast<int64_t>(ua << (ub & 63));
    case OBJ_CMPLX_SHR:
    // Both right shifts keep the sign, so -6 shifted by 1 gives -3. The count is masked to 0 to
    // 63, as a larger shift is undefined.
    case OBJ_CMPLX_ASHR: return a >> (ub & 63);
    case OBJ_CMPLX_AND: return a & b;
    case OBJ_CMPLX_OR: return a | b;
    // Division by zero gives 0. A divisor of -1 is done as a negation, since dividing the smallest
    // 64-bit value by -1 would overflow.
    case OBJ_CMPLX_DIV: return b == 0 ? 0 : (b == -1 ? static_cast<int64_t>(0 - ua) : a / b);
    default: return a;
    }
}

// An operation on operand values: folded on constants, an addition or
// subtraction of a constant kept in the offset, else an operator node.
as_value_t op(uint8_t kind, const as_value_t &l, const as_value_t &r)
{
    const bool lc = expr_is_const(&l), rc = expr_is_const(&r);
    if (lc && rc)
        return constant(fold(kind, l.v_offs, r.v_offs));
    if (kind == OBJ_CMPLX_ADD && (lc || rc)) {
        // The constant goes into the other value's offset, whatever the kind of that value: 3 plus
        // (psect + 4) becomes psect + 7 with no new node. An operator node can therefore carry an
        // offset to be added to its result.
        as_value_t v = lc ? r : l;
        v.v_offs = fold(OBJ_CMPLX_ADD, v.v_offs, lc ? l.v_offs : r.v_offs);
        return v;
    }
    if (kind == OBJ_CMPLX_SUB && rc) {
        as_value_t v = l;
        v.v_offs = fold(OBJ_CMPLX_SUB, v.v_offs, r.v_offs);
        return v;
    }
    as_value_t v{};
    v.v_rtype = kind;
    v.v_left = dup(l);
    v.v_right = dup(r);
    return v;
}

as_value_t op(uint8_t kind, const as_value_t &l, int64_t r)
{
    return op(kind, l, constant(r));
}

bool is_unary_kind(unsigned k)
{
    return k == OBJ_CMPLX_LOW || k == OBJ_CMPLX_HI || k == OBJ_CMPLX_CPL || k == OBJ_CMPLX_NEG ||
           k == OBJ_CMPLX_ABS || k == OBJ_CMPLX_ARM8R;
}

bool is_binary_kind(unsigned k)
{
    switch (k) {
    case OBJ_CMPLX_ADD: case OBJ_CMPLX_SUB: case OBJ_CMPLX_MUL: case OBJ_CMPLX_DIV: case OBJ_CMPLX_SHL:
    case OBJ_CMPLX_SHR: case OBJ_CMPLX_AND: case OBJ_CMPLX_OR: case OBJ_CMPLX_XOR: case OBJ_CMPLX_MOD:
    case OBJ_CMPLX_ASHR: case OBJ_CMPLX_BITF:
        return true;
    default:
        return false;
    }
}

// Rewrites v in place towards a constant or an offset in a psect, following symbols, the location
// counter and temporary labels. What cannot be settled stays as a name, psect or operator node for
// emit to pass on. It must be given a copy, since node operands and symbol values have to survive
// for later passes, when addresses may differ.
void resolve(as_value_t *v, int depth)
{
    if (depth > RESOLVE_DEPTH)
        return;
    const unsigned k = v->v_rtype;
    switch (k) {
    case OBJ_CMPLX_END:
        return;
    case OBJ_CMPLX_PSECT:
        // In an absolute psect the offset already is the address, so the value becomes a plain
        // number and can be folded.
        if (enc_is_abs(v->v_sym))
            v->v_rtype = OBJ_CMPLX_END;
        return;
    case OBJ_CMPLX_LOCCTR: {
        as_symbol_t *ps = es.cur ? es.cur : as_model.current_psect;
        // p_curr counts bytes while values count address units: with a delta of 2, a p_curr of 8
        // is location 4.
        const uint64_t curr = ps ? ps->s_psect.p_curr / delta_of(ps) : 0;
        v->v_rtype = OBJ_CMPLX_PSECT;
        v->v_sym = ps;
        v->v_offs = static_cast<int64_t>(static_cast<uint64_t>(v->v_offs) + curr);
        if (!ps || enc_is_abs(ps))
            v->v_rtype = OBJ_CMPLX_END;
        return;
    }
    case OBJ_CMPLX_NAME:
    case OBJ_CMPLX_RSNAME: {
        as_symbol_t *s = v->v_sym;
        if (!s)
            return;
        if (!is_defined(s)) {
            // An undefined name carrying the flags of an absolute psect stands for that psect's
            // start, address 0, so what remains is its offset.
            if (k == OBJ_CMPLX_NAME && (s->s_flags & AS_SYM_ABS) && (s->s_flags & AS_SYM_OVRLD))
                v->v_rtype = OBJ_CMPLX_END;
            return;
        }
        if (k == OBJ_CMPLX_RSNAME) {
            // seg() of a label is seg() of its psect
            if (s->s_value.v_rtype == OBJ_CMPLX_PSECT) {
                // The operand's offset is dropped because every place in the psect has the same
                // answer. A label whose value is not a psect offset stays as it was.
                v->v_rtype = OBJ_CMPLX_RSPSECT;
                v->v_sym = s->s_value.v_sym;
                v->v_offs = 0;
            }
            return;
        }
        // copy_into overwrites the whole of v, so the operand's own offset and flags are saved
        // first. With a symbol at psect + 0x10, the operand "symbol + 2" ends as psect + 0x12.
        const int64_t offs = v->v_offs;
        const uint8_t flags = v->v_flags;
        copy_into(v, s->s_value);
        v->v_offs = static_cast<int64_t>(static_cast<uint64_t>(v->v_offs) + static_cast<uint64_t>(offs));
        v->v_flags = flags;
        resolve(v, depth + 1);
        return;
    }
    case OBJ_CMPLX_TFWD:
    case OBJ_CMPLX_TBACK: {
        // The offset holds the label number. Which label of that number is meant depends on how
        // far the walk has come, so the lookup is right only if the TK_INTEGER nodes before this
        // one were passed to tlab_define in order.
        const int64_t n = v->v_offs;
        if (n < -32768 || n > 32767) {
            if (object_pass())
                alert(803);
            *v = constant(0xFFFF);
            return;
        }
        *v = tlab_lookup(static_cast<uint16_t>(n), k == OBJ_CMPLX_TFWD ? TK_TLABF : TK_TLABB);
        resolve(v, depth + 1);
        return;
    }
    default:
        break;
    }
    if (is_unary_kind(k) || is_binary_kind(k)) {
        if (v->v_left)
            resolve(v->v_left, depth + 1);
        if (v->v_right)
            resolve(v->v_right, depth + 1);
        // Folding waits until the operands are constants; an operator with one still open is kept
        // whole.
        if (expr_is_const(v->v_left) && (!is_binary_kind(k) || (v->v_right && expr_is_const(v->v_right))))
            expr_simplify(v);
    }
}

// A resolved copy of an operand's value.
as_value_t resolved(const as_value_t &v)
{
    // Most work is skipped for a constant, which needs no copy of operands. Otherwise the copy
    // keeps the node's own operand unresolved, so that a later pass can resolve it against new
    // addresses.
    if (expr_is_const(&v))
        return v;
    as_value_t r;
    copy_into(&r, v);
    enc_resolve(&r);
    return r;
}

// ---- words ----

void emit(uint32_t base, const as_value_t *e, unsigned bits, unsigned bytes = 2)
{
    // No object writer runs during the listing, so p_curr has to be moved on here; later nodes and
    // the location counter depend on it. A missing word hook drops the output but still advances.
    if (es.listing) {
        if (es.listing->word)
            es.listing->word(base, bits ? e : nullptr, bytes, bits);
        es.cur->s_psect.p_curr += bytes;
        return;
    }
    objout_add_reloc(base, bits ? e : nullptr, bytes, bits);
}

void word(uint32_t w)
{
    emit(w, nullptr, 0);
}

bool width_check(const as_value_t &e, unsigned width, bool report)
{
    // A value still open cannot be judged here and passes. For a width of 63 or more the shift is
    // skipped: it would be undefined at 64, and a non-negative 64-bit signed number fits anyway.
    if (!expr_is_const(&e))
        return true;
    const int64_t x = e.v_offs;
    if (x >= 0 && (width >= 63 || static_cast<uint64_t>(x) < (1ull << width)))
        return true;
    if (report)
        alert_once(1339, width, "unsigned");
    return false;
}

bool range_check(const as_value_t &e, int64_t low, int64_t high)
{
    // Limits are inclusive, and an open value passes. Callers here ignore the result and go on
    // encoding after the report, so a bad operand does not change the number of words.
    if (!expr_is_const(&e) || (e.v_offs >= low && e.v_offs <= high))
        return true;
    alert_once(2065);
    return false;
}

uint32_t access_bit(const as_node_t *n)
{
    return n->n_access == ACCESS_TOKEN ? 0 : BIT_A;
}

// Where a branch target lies when it can be told at layout: an offset in
// the current psect (bytes) relative to its start, or nothing.
bool layout_target(const as_node_t *n, const as_symbol_t *ps, int64_t *t)
{
    // Follows a name one step and does not call resolve, so a label defined through another name
    // or an expression counts as unknown and leads to a longer form. Labels before the node
    // already have this pass's addresses; labels after it still have those of the pass before.
    as_value_t v = n->n_op1.o_value;
    if (v.v_rtype == OBJ_CMPLX_NAME && is_defined(v.v_sym)) {
        const as_value_t &sv = v.v_sym->s_value;
        const int64_t offs = v.v_offs;
        v = sv;
        v.v_offs += offs;
    }
    const int64_t delta = static_cast<int64_t>(delta_of(ps));
    switch (v.v_rtype) {
    case OBJ_CMPLX_END:
        // A plain number can be measured against n_addr only when the psect has fixed addresses
        // itself.
        if (!enc_is_abs(ps))
            return false;
        *t = v.v_offs;
        return true;
    case OBJ_CMPLX_LOCCTR:
        *t = static_cast<int64_t>(n->n_addr) + v.v_offs * delta;
        return true;
    case OBJ_CMPLX_PSECT:
        if (v.v_sym != ps)
            return false;
        *t = v.v_offs * delta;
        return true;
    default:
        return false;
    }
}

// The same for the encoder, from the resolved target.
bool known_target(const as_value_t &t, const as_symbol_t *ps, int64_t *off)
{
    if (expr_is_const(&t) && enc_is_abs(ps)) {
        *off = t.v_offs;
        return true;
    }
    if (t.v_rtype == OBJ_CMPLX_PSECT && t.v_sym == ps) {
        *off = t.v_offs * static_cast<int64_t>(delta_of(ps));
        return true;
    }
    return false;
}

bool in(int64_t x, int64_t lo, int64_t hi)
{
    return x >= lo && x <= hi;
}

unsigned bcond_size(const as_node_t *n, const as_symbol_t *ps)
{
    // With translation off, or on an annotated node, the branch stays a single word whatever the
    // distance.
    if (enc_opts.no_trans || (n->n_flags & AS_NODE_CANNOTATED) || es.optimistic)
        return 2;
    int64_t t;
    if (!layout_target(n, ps, &t))
        return 6;
    const int64_t o = n->n_addr;
    // t - o runs from the branch itself, the hardware from the word after it. A target 256 bytes
    // ahead gives 510 and fits, being 127 words past the next instruction; 258 gives 512 and takes
    // the 4-byte form.
    if (in(t - o + 254, 0, 511))
        return 2;
    // The 4-byte form is an inverted branch over an 11-bit one. These limits accept t - o from
    // -2042 to 2045.
    if (in(t - o - 2 + 2044, 0, 4087))
        return 4;
    return 6;
}

// The distance rule of the short jump and call forms.
bool short_reach(const as_node_t *n, const as_symbol_t *ps)
{
    if (es.optimistic)
        return true;
    int64_t t;
    if (!layout_target(n, ps, &t))
        return false;
    // An 11-bit signed word count covers -2048 to 2047 bytes from the next instruction. Adding
    // 2048 turns that into one test from 0 to 4095.
    return in(t - static_cast<int64_t>(n->n_addr) - 2 + 2048, 0, 4095);
}

unsigned goto_size(const as_node_t *n, const as_symbol_t *ps)
{
    if (!enc_opts.optimize || (n->n_flags & (AS_NODE_CANNOTATED | AS_NODE_NOOPT)))
        return 4;
    return short_reach(n, ps) ? 2 : 4;
}

unsigned call_size(const as_node_t *n, const as_symbol_t *ps)
{
    // A call with bit 0x100 in its opcode keeps the two-word form: in the short form that bit
    // belongs to the distance field and could not be passed on.
    if (enc_opts.no_trans || (n->n_subop & 0x100))
        return 4;
    return short_reach(n, ps) ? 2 : 4;
}

uint64_t data_size(const as_node_t *n, uint64_t delta)
{
    uint64_t item = n->n_subop == 2 || n->n_subop == 4 ? n->n_subop : 1;
    // An item takes at least one address unit. Three one-byte items in a psect with a delta of 2
    // take 6 bytes, which matches the padding that enc_data writes.
    if (delta > item)
        item = delta;
    uint64_t size = 0;
    for (const as_dataitem_t *d = n->n_data; d; d = d->d_next)
        size += item;
    return size;
}

uint64_t align_of(const as_node_t *n)
{
    return n->n_arg ? n->n_arg : 1;
}

// The size of a node other than ORG and ALIGN; -1 for an unknown class.
int64_t node_size(const as_node_t *n, const as_symbol_t *ps)
{
    const uint64_t delta = delta_of(ps);
    // These sizes must agree with the words written for the same class by enc_instruction and its
    // helpers. If one side changes alone, the nodes that follow are off and enc_node reports it.
    switch (n->op_type) {
    case TK_DS:
        // Reserved space is counted in address units, so 3 with a delta of 2 takes 6 bytes. The
        // operand is not resolved here: one that is not yet a constant, or is zero or negative,
        // reserves nothing.
        return expr_is_const(&n->n_op1.o_value) && n->n_op1.o_value.v_offs > 0
                   ? static_cast<int64_t>(delta * static_cast<uint64_t>(n->n_op1.o_value.v_offs))
                   : 0;
    case TK_DB:
        return static_cast<int64_t>(data_size(n, delta));
    case TK_SUBWF: case TK_BITOP: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_CALLW: case TK_ADDFSR:
    case TK_PUSHPOP: case TK_BRA: case TK_RCALL: case TK_BTFSX: case TK_SKIPF: case TK_LOGWF: case TK_INCDEC:
    case TK_ADDWF: case TK_MULWF: case TK_CPFS: case TK_ADDULNK: case TK_PUSHL:
    case TK_LITOP: case TK_RETURN: case TK_RETLW: case TK_MOVLW: case TK_BANKSEL: case TK_MOVLB: case TK_MOVWF:
    case TK_CLRF: case TK_TRAP: case TK_TRET: case TK_DBOP: case TK_SETCNT: case TK_TBL: case TK_TBLX:
        return 2;
    case TK_LFSR: case TK_MOVSF: case TK_MOVSS:
        return 4;
    case TK_MOVFFL: case TK_MOVSFL:
        return 6;
    case TK_MOVFF:
        return !enc_enhanced() || enc_short_movff(n) ? 4 : 6;
    case TK_NOOPND:
        return n->n_subop == 0xFFFF && (enc_opts.errata & 0x20000) ? 4 : 2;
    case TK_BCOND:
        return bcond_size(n, ps);
    case TK_GOTO:
        return goto_size(n, ps);
    case TK_CALL:
        return call_size(n, ps);
    case TK_NAME: case TK_INTEGER: case TK_EQU: case TK_SET: case TK_TITLE: case TK_SUBTITLE: case TK_IF:
    case TK_ELSIF: case TK_ELSE: case TK_ENDIF: case TK_ENDM: case TK_MESSG: case TK_FILE: case TK_LINE:
    case TK_DABS: case TK_INCLUDE: case TK_END: case TK_EXTRN: case TK_GLOBAL: case TK_PUBLIC: case TK_LOCAL:
    case TK_FNADDR: case TK_FNARG: case TK_FNCALL: case TK_FNCONF: case TK_FNINDIR: case TK_FNROOT:
    case TK_FNSIZE: case TK_FNBREAK: case TK_FNALIGN: case TK_SIGNAT: case TK_PSECT: case TK_PROCESSOR:
    case TK_LIST: case TK_EXPAND: case TK_COND: case TK_PAGELENGTH: case TK_PAGEWIDTH: case TK_CALLSTACK:
    case TK_RADIX: case TK_OPT: case TK_ASMOPT: case TK_BADRAM: case TK_MAXRAM: case TK_CONFIG:
    case TK_DEBUG_SOURCE: case TK_ERRORLEVEL: case TK_PAGESEL: case TK_BANKISEL: case TK_EXITM: case TK_MACRO:
    case TK_REPT: case TK_IRP: case TK_IRPC:
        return 0;
    default:
        return -1;
    }
}

// Numeric temporary labels of the psect, entered in node order, with the
// current index back at the start.
void enter_temp_labels(const as_symbol_t *ps)
{
    // The label table holds one psect at a time, so it is emptied and filled again for each.
    // Entering the labels ahead of the walk is what lets a forward reference find a label not
    // reached yet.
    tlab_init();
    const uint32_t k = ps->s_psect.p_number;
    if (k >= es.temp_labels.size())
        es.temp_labels.resize(k + 1);
    std::vector<as_node_t *> &kept = es.temp_labels[k];
    if (!es.temp_labels_kept) {
        kept.clear();
        for (as_node_t *n = ps->s_psect.p_list->pl_head.n_next; n && n->op_type; n = n->n_next)
            if (n->op_type == TK_INTEGER && !(n->n_flags & AS_NODE_NOASM))
                kept.push_back(n);
    }
    for (as_node_t *n : kept)
        tlab_define(static_cast<uint16_t>(n->n_labnum), n);
    tlab_reset();
}

// ---- encoding ----

// A PC-relative word whose distance the linker works out: the target less
// the next instruction's address, halved with the sign kept. The field is
// masked: the linker takes values as unsigned, so a target below the
// branch would otherwise always overflow. The mask also hides a distance
// that does not fit, so the linker checks its signed reach as well.
void pc_relative(uint32_t base, const as_value_t &t, unsigned bits)
{
    as_symbol_t *ps = es.cur;
    // The distance counts from the word after this one, hence the 2. For the second word of a long
    // conditional branch p_curr must already have passed the first.
    as_value_t here = expr_psect(ps, static_cast<int64_t>((ps->s_psect.p_curr + 2) / delta_of(ps)));
    enc_resolve(&here);
    const as_value_t d = op(OBJ_CMPLX_ASHR, op(OBJ_CMPLX_SUB, t, here), 1);
    // Four bytes: compared as 32-bit signed values, not cut to the field.
    const int64_t reach = int64_t(1) << (bits - 1);
    const as_value_t ahead = constant(reach - 1), behind = constant(reach);
    // The lower limit is tested on the negated distance, because the two sides differ by one: an
    // 8-bit field allows 127 words ahead and 128 back.
    const as_value_t back = op(OBJ_CMPLX_SUB, constant(0), d);
    objout_range_check(&d, &ahead, "relative branch/call offset", 4);
    objout_range_check(&back, &behind, "relative branch/call offset", 4);
    // In an 8-bit field a distance of -3 words is stored as 0xFD.
    const as_value_t field = op(OBJ_CMPLX_AND, d, (int64_t(1) << bits) - 1);
    emit(base, &field, bits);
}

// base plus the halved distance to t, masked to bits, or the relocation.
void relative(uint32_t base, const as_value_t &t, unsigned bits)
{
    int64_t off;
    if (known_target(t, es.cur, &off)) {
        // From p_curr 0x10 to a target at 0x20 the distance is (0x20 - 0x12) / 2, or 7 words. The
        // mask keeps a negative distance out of the opcode bits.
        const int64_t d = (off - static_cast<int64_t>(es.cur->s_psect.p_curr + 2)) / 2;
        word(base | (static_cast<uint32_t>(d) & ((1u << bits) - 1)));
    } else {
        pc_relative(base, t, bits);
    }
}

void long_jump(uint32_t base, const as_value_t &t)
{
    // The word address is split, low 8 bits in the first word and the rest in the second. For
    // 0x1234 the word address is 0x91A, so base 0xEF00 gives 0xEF1A and then 0xF009.
    const as_value_t lo = op(OBJ_CMPLX_AND, op(OBJ_CMPLX_SHR, t, 1), 255);
    emit(base, &lo, 8);
    const as_value_t hi = op(OBJ_CMPLX_SHR, t, 9);
    emit(0xF000, &hi, 12);
}

// An operand naming a symbol nobody declared: reported once, then external.
void check_defined(const as_value_t &v)
{
    if (v.v_rtype != OBJ_CMPLX_NAME || !v.v_sym)
        return;
    as_symbol_t *s = v.v_sym;
    if ((s->s_flags & AS_SYM_UNDEF) && !(s->s_flags & (AS_SYM_GLOBAL | AS_SYM_LOCAL))) {
        alert_once(800, s->s_name);
        // Marking the symbol global makes the test above fail from now on and lets the reference
        // go out as an external one.
        s->s_flags |= AS_SYM_GLOBAL;
    }
}

unsigned encoded_size(const as_node_t *n)
{
    return n->n_size;
}

void enc_branch(as_node_t *n)
{
    check_defined(n->n_op1.o_value);
    // Resolved before anything is emitted, so that a location counter in the operand means the
    // address of this instruction.
    const as_value_t t = resolved(n->n_op1.o_value);
    as_symbol_t *ps = es.cur;
    int64_t off;
    if (encoded_size(n) != 2) {
        pc_relative(n->n_subop, t, 11);
        return;
    }
    if (known_target(t, ps, &off)) {
        // Here the distance is still in bytes. One out of reach is reported in the object pass,
        // and the word is written all the same with the distance cut to 11 bits, so the addresses
        // after it hold.
        const int64_t d = off - static_cast<int64_t>(ps->s_psect.p_curr + 2);
        if (!in(d + 2048, 0, 4095) && object_pass())
            alert(1223);
        word(n->n_subop | (static_cast<uint32_t>(d / 2) & 0x7FF));
        return;
    }
    pc_relative(n->n_subop, t, 11);
}

void enc_bcond(as_node_t *n)
{
    check_defined(n->n_op1.o_value);
    // The target has to be resolved before the first word goes out. The longer forms emit two or
    // three words, and a location counter resolved later would name the middle of the sequence.
    const as_value_t t = resolved(n->n_op1.o_value);
    switch (encoded_size(n)) {
    case 2:
        relative(n->n_subop, t, 8);
        break;
    case 4:
        // Flipping bit 0x100 inverts the condition, and the distance of 1 skips the one-word jump
        // behind it: 0xE000 becomes 0xE101. The jump is thus taken exactly when the original
        // condition holds.
        word((n->n_subop ^ 0x100u) | 1);
        relative(0xD000, t, 11);
        break;
    default:
        // The same inversion, but the jump to be skipped now has two words, hence the distance of
        // 2.
        word((n->n_subop ^ 0x100u) | 2);
        long_jump(0xEF00, t);
        break;
    }
}

void enc_goto(as_node_t *n, uint32_t long_base, uint32_t short_base)
{
    const as_value_t t = resolved(n->n_op1.o_value);
    if (encoded_size(n) == 2)
        relative(short_base, t, 11);
    else
        long_jump(long_base, t);
}

void enc_data(as_node_t *n)
{
    const unsigned size = n->n_subop == 2 || n->n_subop == 4 ? n->n_subop : 1;
    const uint64_t delta = delta_of(es.cur);
    for (const as_dataitem_t *d = n->n_data; d; d = d->d_next) {
        // Each item is resolved just before it is emitted, so a location counter inside a data
        // list means the place of that item, not the start of the list.
        const as_value_t v = resolved(d->d_value);
        emit(0, &v, 8 * size, size);
        // an item narrower than the psect's address unit fills the unit
        for (uint64_t pad = size; pad < delta; pad++)
            emit(0, nullptr, 0, 1);
    }
}

// The access-bank file register of WREG, for clrw.
bool wreg_word(uint32_t *w)
{
    chip_info_t *dev = as_device();
    chip_sfr_t *sfr = dev ? chip_getSFR(dev, "WREG") : nullptr;
    // The short file address reaches the register only if it lies in the device's access range. A
    // missing device or register fails too, and enc_noopnd then uses a fixed word.
    if (!sfr || !chip_isAccessSfrAddr(dev, sfr->sfr_address))
        return false;
    *w = 0x6A00 | (sfr->sfr_address & 0xFF);
    return true;
}

void enc_noopnd(const as_node_t *n)
{
    switch (n->n_subop) {
    case 0xFF00:
        word(0xFFFF);
        return;
    case 0xFFFF:
        // The same test decides the size in node_size; the two must change together, or the
        // addresses after this node would be wrong.
        if (enc_opts.errata & 0x20000) {
            word(0xF000);
            word(0xF000);
        } else {
            word(0xD000);
        }
        return;
    case 0x6AF3: {
        uint32_t w;
        if (!wreg_word(&w)) {
            if (object_pass())
                alert(849);
            w = 0x6AE8;
        }
        word(w);
        return;
    }
    default:
        word(n->n_subop);
        return;
    }
}

void enc_movffl(const as_value_t &f, const as_value_t &b)
{
    // Source and destination have 14 bits each, spread over three words: the source's top 4, then
    // its low 10 with the destination's top 2, then the destination's low 12. For 0x1234 to 0x2345
    // the words are 0x0064, 0xF8D2 and 0xF345.
    const as_value_t hi = op(OBJ_CMPLX_SHR, f, 10);
    emit(0x0060, &hi, 4);
    const as_value_t mid =
        op(OBJ_CMPLX_OR, op(OBJ_CMPLX_SHL, op(OBJ_CMPLX_AND, f, 1023), 2), op(OBJ_CMPLX_AND, op(OBJ_CMPLX_SHR, b, 12), 3));
    emit(0xF000, &mid, 12);
    const as_value_t lo = op(OBJ_CMPLX_AND, b, 4095);
    emit(0xF000, &lo, 12);
}

// Encodes one instruction from its class and the opcode bits in n_subop. Operands are resolved
// copies, and the width given to emit says how many low bits of the word the value fills.
void enc_instruction(as_node_t *n)
{
    const uint32_t subop = n->n_subop;
    const bool indexed = n->n_flags & AS_NODE_INDEXED;
    switch (n->op_type) {
    case TK_SUBWF: case TK_MOVF: case TK_SWAPF: case TK_ROTATE: case TK_SKIPF: case TK_LOGWF: case TK_INCDEC:
    case TK_ADDWF: {
        const as_value_t f = resolved(n->n_op1.o_value);
        if (indexed)
            range_check(f, 0, 95);
        // Bit 0x200 sends the result back to the file register; it stays clear for any destination
        // token other than f.
        emit(subop | (n->n_dest == TK_f ? BIT_D : 0) | access_bit(n), &f, 8);
        return;
    }
    case TK_MULWF: case TK_CPFS: case TK_MOVWF: case TK_CLRF: {
        const as_value_t f = resolved(n->n_op1.o_value);
        if (indexed)
            range_check(f, 0, 95);
        emit(subop | access_bit(n), &f, 8);
        return;
    }
    case TK_BITOP: case TK_BTFSX: {
        const as_value_t f = resolved(n->n_op1.o_value);
        const as_value_t b = resolved(n->n_op2.o_value);
        if (indexed)
            range_check(f, 0, 95);
        if (expr_is_const(&b)) {
            if ((b.v_offs < 0 || b.v_offs > 7) && object_pass())
                alert(842);
            emit(subop | access_bit(n) | (static_cast<uint32_t>(b.v_offs & 7) << 9), &f, 8);
        } else {
            // A bit number known only at link time cannot be merged into the opcode here, so the
            // linker gets a limit to check and a field that holds both operands.
            const as_value_t seven = constant(7);
            if (object_pass())
                objout_range_check(&b, &seven, "bit number", 1);
            // Bits 9 to 11 take the bit number and bits 0 to 7 the file address: bit 3 of 0x45
            // gives 0x645. The address is cut to 8 bits so that it cannot disturb bit 8, which
            // access_bit has set in the base.
            const as_value_t field =
                op(OBJ_CMPLX_ADD, op(OBJ_CMPLX_SHL, op(OBJ_CMPLX_AND, b, 7), 9), op(OBJ_CMPLX_AND, f, 255));
            emit(subop | access_bit(n), &field, 12);
        }
        return;
    }
    case TK_MOVFF: {
        const as_value_t f = resolved(n->n_op1.o_value);
        const as_value_t b = resolved(n->n_op2.o_value);
        // Follows the size from layout and does not ask enc_short_movff again, so the words match
        // the space already given to the node.
        if (n->n_size == 6) {
            enc_movffl(f, b);
            return;
        }
        emit(0xC000, &f, 12);
        emit(0xF000, &b, 12);
        return;
    }
    case TK_MOVFFL:
        enc_movffl(resolved(n->n_op1.o_value), resolved(n->n_op2.o_value));
        return;
    case TK_MOVSF: case TK_MOVSFL: {
        const as_value_t f = resolved(n->n_op1.o_value);
        const as_value_t b = resolved(n->n_op2.o_value);
        width_check(f, 7, true);
        // An offset too wide has been reported by now; the mask keeps it from spilling into the
        // neighbouring fields.
        const as_value_t f7 = op(OBJ_CMPLX_AND, f, 127);
        if (n->op_type == TK_MOVSF) {
            emit(0xEB00, &f7, 7);
            emit(0xF000, &b, 12);
        } else {
            word(0x0002);
            // The 7-bit offset sits above the destination's top 2 bits, 9 bits in all. Offset 0x10
            // with destination 0x2345 gives 0xF042, followed by 0xF345.
            const as_value_t mid = op(OBJ_CMPLX_OR, op(OBJ_CMPLX_SHL, f7, 2), op(OBJ_CMPLX_AND, op(OBJ_CMPLX_SHR, b, 12), 3));
            emit(0xF000, &mid, 9);
            const as_value_t lo = op(OBJ_CMPLX_AND, b, 4095);
            emit(0xF000, &lo, 12);
        }
        return;
    }
    case TK_MOVSS: {
        const as_value_t f = resolved(n->n_op1.o_value);
        const as_value_t b = resolved(n->n_op2.o_value);
        width_check(f, 7, true);
        width_check(b, 7, true);
        const as_value_t f7 = op(OBJ_CMPLX_AND, f, 127), b7 = op(OBJ_CMPLX_AND, b, 127);
        emit(0xEB80, &f7, 7);
        emit(0xF000, &b7, 7);
        return;
    }
    case TK_CALLW: case TK_PUSHPOP: case TK_RETURN: case TK_TRAP: case TK_TRET: case TK_DBOP: case TK_TBL:
    case TK_TBLX:
        word(subop);
        return;
    case TK_ADDFSR: {
        const as_value_t f = resolved(n->n_op1.o_value);
        const as_value_t b = resolved(n->n_op2.o_value);
        width_check(b, 6, true);
        // The register number goes into bits 6 and 7, above the 6-bit literal, so register 2 adds
        // 0x80. An operand that is not a constant counts as register 0.
        const uint32_t fsr = expr_is_const(&f) ? static_cast<uint32_t>(f.v_offs & 3) : 0;
        emit(subop | fsr << 6, &b, 6);
        return;
    }
    case TK_ADDULNK: case TK_PUSHL: {
        const as_value_t f = resolved(n->n_op1.o_value);
        const unsigned w = n->op_type == TK_PUSHL ? 8 : 6;
        width_check(f, w, true);
        emit(subop, &f, w);
        return;
    }
    case TK_LFSR: {
        const uint32_t fsr = (subop >> 4) & 3;
        const as_value_t k = resolved(n->n_op2.o_value);
        const bool x = enc_enhanced();
        // The first word carries the register number above the top 4 bits of the address, the
        // second the rest. Without the enhanced core, register 1 with 0x345 gives 0xEE13 and
        // 0xF045; on the enhanced core the split is at bit 10 instead of bit 8.
        const as_value_t hi = op(OBJ_CMPLX_ADD, constant(fsr << 4), op(OBJ_CMPLX_AND, op(OBJ_CMPLX_SHR, k, x ? 10 : 8), 15));
        emit(0xEE00, &hi, 6);
        const as_value_t lo = op(OBJ_CMPLX_AND, k, x ? 1023 : 255);
        emit(0xF000, &lo, x ? 10 : 8);
        return;
    }
    case TK_LITOP: case TK_RETLW: case TK_MOVLW: {
        const as_value_t f = resolved(n->n_op1.o_value);
        emit(subop, &f, 8);
        return;
    }
    case TK_MOVLB: case TK_SETCNT: {
        const as_value_t f = resolved(n->n_op1.o_value);
        emit(subop, &f, n->op_type == TK_SETCNT || enc_enhanced() ? 6 : 4);
        return;
    }
    case TK_BANKSEL: {
        // The operand is a full address and the bank is what lies above its low byte: 0x345
        // selects bank 3 and gives 0x0103.
        const as_value_t f = op(OBJ_CMPLX_SHR, resolved(n->n_op1.o_value), 8);
        emit(0x0100, &f, enc_enhanced() ? 6 : 4);
        return;
    }
    case TK_BRA: case TK_RCALL:
        enc_branch(n);
        return;
    case TK_BCOND:
        enc_bcond(n);
        return;
    case TK_GOTO:
        enc_goto(n, 0xEF00, 0xD000);
        return;
    case TK_CALL:
        // A call passes its own opcode as the long base, so its bit 0x100 survives in the first
        // word.
        enc_goto(n, subop, 0xD800);
        return;
    case TK_NOOPND:
        enc_noopnd(n);
        return;
    default:
        if (object_pass())
            alert(812, n->op_type);
        return;
    }
}

} // namespace

int64_t enc_node_size(const as_node_t *n, const as_symbol_t *psect)
{
    return node_size(n, psect);
}

const enc_psect_info_t *enc_psect_info(const as_symbol_t *psect)
{
    // The pointer leads into the growing table, so it should not be kept across lookups of other
    // psects. The figures are those of the psect's last layout.
    return psect ? &info_of(psect) : nullptr;
}

bool enc_is_abs(const as_symbol_t *psect)
{
    // Both flags are needed. The absolute flag alone does not make offsets in the psect count as
    // final addresses.
    return psect && (psect->s_flags & AS_SYM_ABS) && (psect->s_flags & AS_SYM_OVRLD);
}

bool enc_enhanced()
{
    chip_info_t *dev = as_device();
    return dev && chipinfo_isArch(dev, OPS_ARCH_X);
}

void enc_resolve(as_value_t *v)
{
    resolve(v, 0);
}

as_symbol_t *enc_operand_psect(const as_operand_t *o)
{
    const as_value_t &v = o->o_value;
    if (v.v_rtype == OBJ_CMPLX_PSECT)
        return v.v_sym;
    if (v.v_rtype == OBJ_CMPLX_NAME && v.v_sym) {
        const as_symbol_t *s = v.v_sym;
        // For a label the node is asked first, which works even when the symbol's value is not a
        // psect offset at this moment.
        if (s->s_labnode)
            return s->s_labnode->n_psect;
        if (s->s_value.v_rtype == OBJ_CMPLX_PSECT)
            return s->s_value.v_sym;
    }
    return nullptr;
}

bool enc_short_movff(const as_node_t *n)
{
    // Decides between the two-word and three-word move. The short form holds 12-bit addresses, so
    // on an enhanced device both operands must be shown to lie below 4096; whatever cannot be
    // proved takes the long form.
    if (!enc_enhanced())
        return true;
    for (const as_operand_t *o : {&n->n_op1, &n->n_op2}) {
        // An address written "(x) ^ 0" (the access form of another
        // instruction's operand) lies where x does.
        as_operand_t plain = *o;
        while (plain.o_value.v_rtype == OBJ_CMPLX_XOR && plain.o_value.v_left && plain.o_value.v_right &&
               expr_is_const(plain.o_value.v_right) && plain.o_value.v_right->v_offs == 0)
            plain.o_value = *plain.o_value.v_left;
        o = &plain;
        const as_value_t &v = o->o_value;
        bool is_short = false;
        if (o->o_kind == AS_OPND_FILE) {
            if (expr_is_const(&v))
                is_short = v.v_offs >= 0 && v.v_offs < 4096;
            else if (v.v_rtype == OBJ_CMPLX_NAME && v.v_sym && is_defined(v.v_sym) &&
                     expr_is_const(&v.v_sym->s_value))
                is_short = v.v_sym->s_value.v_offs >= 0 && v.v_sym->s_value.v_offs < 4096;
        }
        if (!is_short) {
            // An address that is not a known number may still qualify through its psect, if that
            // is marked as low data.
            const as_symbol_t *ps = enc_operand_psect(o);
            is_short = ps && ps->s_psect.p_lowdata;
        }
        if (!is_short)
            return false;
    }
    return true;
}

constexpr unsigned MONOTONE_PASSES = 16;

// Gives the nodes of one psect their addresses and sizes, and its labels their values. Sizes of
// jumps depend on label addresses and those on sizes, so the walk is repeated until a pass leaves
// the addresses unchanged.
void enc_size_psect(as_symbol_t *ps)
{
    // The node list may have changed since the labels were collected. Clearing this makes the next
    // enter_temp_labels scan the nodes again, for other psects too, until a full layout ends.
    es.temp_labels_kept = false;
    as_psect_t &p = ps->s_psect;
    if (!p.p_delta)
        p.p_delta = 1;
    enc_psect_info_t &info = info_of(ps);
    info = enc_psect_info_t{};
    p.p_curr = 0;
    as_node_t *end = &p.p_list->pl_end;
    if (p.p_list->pl_head.n_next == end) {
        info.size = 0;
        return;
    }
    const uint64_t delta = p.p_delta;
    // The caller's psect is put back at the end, since resolving and sizing use es.cur in between.
    as_symbol_t *saved = es.cur;
    es.cur = ps;
    // The first pass takes every short form and the exact passes correct
    // it: the first of them measures forward distances with the addresses
    // of the short forms, so a form may shrink again later. From
    // MONOTONE_PASSES on forms only grow, so the passes end before the
    // bound.
    bool changed = true;
    uint64_t offset = 0;
    for (unsigned pass = 0; changed && pass < 64; pass++) {
        es.optimistic = pass == 0;
        // the first exact pass always follows the optimistic one; a pass
        // that moved nothing would give the same again
        changed = pass == 0;
        // the passes move no labels: entered once, then walked again
        if (pass == 0)
            enter_temp_labels(ps);
        else
            tlab_reset();
        info = enc_psect_info_t{};
        offset = 0;
        p.p_curr = 0;
        for (as_node_t *n = p.p_list->pl_head.n_next; n && n->op_type; n = n->n_next) {
            const uint32_t before = n->n_addr;
            n->n_psect = ps;
            n->n_addr = static_cast<uint32_t>(offset);
            // Comparing addresses is enough to notice a changed size, as it moves the nodes that
            // follow.
            if (n->n_addr != before)
                changed = true;
            if (n->n_flags & AS_NODE_NOASM) {
                n->n_size = 0;
                continue;
            }
            const uint64_t old = p.p_curr;
            if (n->op_type == TK_ORG) {
                // The argument counts address units from the start of the psect, and may move the
                // offset backwards as well as forwards.
                offset = delta * n->n_arg;
                n->n_addr = static_cast<uint32_t>(offset);
                if (n->n_addr != before)
                    changed = true;
                if (!info.has_start) {
                    info.has_start = true;
                    info.start = offset;
                }
                p.p_curr = offset;
                n->n_size = 0;
                continue;
            }
            if (n->op_type == TK_ALIGN) {
                const uint64_t a = align_of(n);
                // Rounds up to a multiple: offset 5 with an alignment of 4 gives (5 + 3) / 4 * 4 =
                // 8. The 3 bytes of filler become the node's size below.
                offset = (offset + a - 1) / a * a;
            } else {
                if (n->op_type == TK_INTEGER)
                    tlab_define(static_cast<uint16_t>(n->n_labnum), n);
                // Only the node the symbol itself points to may set its value, so another node
                // with the same name leaves the address alone.
                if (n->op_type == TK_NAME && n->n_sym && n->n_sym->s_labnode == n) {
                    as_value_t &sv = n->n_sym->s_value;
                    sv = expr_psect(ps, static_cast<int64_t>(offset / delta));
                }
                int64_t size = node_size(n, ps);
                // late passes let a form only grow: a jump that shrank again
                // as others grew could keep them alternating
                if (pass >= MONOTONE_PASSES &&
                    (n->op_type == TK_GOTO || n->op_type == TK_CALL || n->op_type == TK_BCOND) &&
                    size < static_cast<int64_t>(n->n_size))
                    size = n->n_size;
                if (size < 0) {
                    alert(813, n->op_type);
                    n->n_size = 0;
                } else {
                    n->n_size = static_cast<uint32_t>(size);
                    offset += static_cast<uint64_t>(size);
                }
            }
            if (n->op_type == TK_ALIGN)
                n->n_size = static_cast<uint32_t>(offset - n->n_addr);
            if (offset != old) {
                if (!info.has_start) {
                    info.has_start = true;
                    // The start is the lowest offset where content begins, so it has to follow
                    // when an ORG goes back below what was seen first.
                    info.start = old;
                } else if (old < info.start) {
                    info.start = old;
                }
                p.p_curr = offset;
            }
        }
    }
    es.optimistic = false;
    // The closing node gets the end address, although the walk stops before it because its op_type
    // is zero.
    end->n_addr = static_cast<uint32_t>(offset);
    info.size = offset;
    p.p_curr = 0;
    es.cur = saved;
}

void enc_layout_all()
{
    for (as_psectlist_t *pl : as_model.psects)
        if (!pl->pl_psect->s_psect.p_delta)
            pl->pl_psect->s_psect.p_delta = 1;
    // Psects are laid out one by one in list order, as a jump is shortened only towards its own
    // psect or a fixed address. Empty ones are skipped.
    for (as_psectlist_t *pl : as_model.psects)
        if (pl->pl_head.n_next != &pl->pl_end)
            enc_size_psect(pl->pl_psect);
    // From here on the encoding passes trust the collected labels, which are pointers to nodes.
    // Adding or removing numeric label nodes calls for a new layout first.
    es.temp_labels_kept = true;
}

// Encodes one node at p_curr of the current psect, which enc_psect or enc_list_begin must have
// set. Nodes have to come in list order, since temporary labels and the location counter follow
// the walk.
void enc_node(as_node_t *n)
{
    if (n->n_flags & AS_NODE_NOASM)
        return;
    // Values made for the previous node are given up here, so a resolved value with operands must
    // not be kept from one node to the next.
    es.scratch.rewind();
    as_symbol_t *ps = es.cur;
    as_psect_t &p = ps->s_psect;
    const uint64_t delta = delta_of(ps);
    if (n->op_type == TK_ORG) {
        p.p_curr = delta * n->n_arg;
        if (es.listing && es.listing->moved)
            es.listing->moved();
        return;
    }
    // A difference means that an earlier node wrote more or less than its size. Going back to the
    // layout's address keeps the error from spreading, as the label values were taken from there.
    if (n->n_addr != p.p_curr) {
        if (object_pass())
            alert(840);
        p.p_curr = n->n_addr;
    }
    switch (n->op_type) {
    case TK_DB:
        enc_data(n);
        return;
    case TK_DS:
        // Reserved space writes no bytes; the place just moves on, and the listing is told because
        // it gets no word to show it.
        p.p_curr += n->n_size;
        if (es.listing && es.listing->moved)
            es.listing->moved();
        return;
    case TK_ALIGN: {
        const uint64_t a = align_of(n);
        // Zero bytes fill the gap one at a time until the address is a multiple. The loop ends
        // because each emitted byte advances p_curr.
        while (p.p_curr % a)
            emit(0, nullptr, 0, 1);
        return;
    }
    case TK_INTEGER:
        tlab_define(static_cast<uint16_t>(n->n_labnum), n);
        return;
    case TK_MESSG: {
        if (!object_pass())
            return;
        const char *text = node_text(n) ? node_text(n) : "";
        if (n->n_subop == 1)
            alert(2067, text);
        else if (n->n_subop == 2)
            alert(2080, text);
        else
            alert(2066, text);
        return;
    }
    case TK_IF: case TK_ELSIF:
        // A constant condition needs nothing here. One that is still open is handed over as a
        // value, to the object writer or the listing hook.
        if (!expr_is_const(&n->n_op1.o_value)) {
            const as_value_t c = resolved(n->n_op1.o_value);
            if (object_pass())
                objout_condition(&c);
            else if (es.listing->condition)
                es.listing->condition(&c);
        }
        return;
    default:
        break;
    }
    // Directives without size end here, so the report for an unknown class in enc_instruction
    // concerns nodes that do occupy space.
    if (n->n_size == 0)
        return;
    enc_instruction(n);
}

void enc_psect(as_symbol_t *ps)
{
    as_psect_t &p = ps->s_psect;
    p.p_curr = 0;
    es.cur = ps;
    objout_set_psect(ps);
    es.last_file = nullptr;
    enter_temp_labels(ps);
    for (as_node_t *n = p.p_list->pl_head.n_next; n && n->op_type; n = n->n_next) {
        if (n->n_flags & AS_NODE_NOASM)
            continue;
        // Sets the position for messages raised while the node is encoded, preferring the n_cfile
        // and n_cline pair when the node has one.
        as_model.cur_file = n->n_cfile ? n->n_cfile : n->n_file;
        as_model.cur_line = n->n_cfile ? n->n_cline : n->n_line;
        const uint32_t t = n->op_type;
        if (t == TK_ALIGN || t == TK_ORG || t == TK_EQU || t == TK_SET || t == TK_INTEGER) {
            enc_node(n);
            continue;
        }
        if (t == TK_ENDM || t == TK_TITLE)
            continue;
        // A label goes on only to get a line symbol, as it has no words of its own. Those in a
        // psect without code, not marked in n_dbgsrc, or starting with "__end_of" get none.
        if (t == TK_NAME && (p.p_noexec || n->n_dbgsrc != 1 || !n->n_sym ||
                             strncmp(n->n_sym->s_name, "__end_of", 8) == 0))
            continue;
        if (p.p_space == 0 && !p.p_noexec && n->n_cline) {
            if (n->n_cfile && n->n_cfile != es.last_file) {
                objout_file_symbol(n->n_cfile);
                es.last_file = n->n_cfile;
                es.last_line = 0;
            }
            // Consecutive nodes of one line share a symbol, but a node with a macro gets its own
            // each time. The symbol is written before the node, so it carries the address where
            // the node begins.
            if ((n->n_cline != es.last_line || node_macro(n)) && t != TK_DS) {
                objout_line_symbol(n->n_cline, ps, p.p_curr / delta_of(ps));
                es.last_line = n->n_cline;
            }
        }
        enc_node(n);
    }
    es.cur = nullptr;
}

as_value_t enc_resolved(const as_value_t *v)
{
    // Operands of the result live in the scratch values, so it is good only until the next
    // enc_node call rewinds them; a caller that needs it longer must copy the whole tree.
    return resolved(*v);
}

void enc_list_begin(as_symbol_t *psect, const enc_listing_t *hooks)
{
    psect->s_psect.p_curr = 0;
    es.cur = psect;
    // The hooks are kept by pointer, so they must stay alive until enc_list_end. From here on
    // output and reports follow the listing rules.
    es.listing = hooks;
    enter_temp_labels(psect);
}

void enc_list_node(as_node_t *n)
{
    const uint32_t t = n->op_type;
    // Without a listing begun the node is ignored, which keeps it from reaching the object writer
    // by mistake.
    if (!es.cur || !es.listing || t == TK_ENDM || t == TK_TITLE)
        return;
    enc_node(n);
}

void enc_list_end()
{
    if (es.cur)
        es.cur->s_psect.p_curr = 0;
    es.cur = nullptr;
    // Clearing the hooks switches emit back to the object writer, so this must be called before
    // enc_psect runs again.
    es.listing = nullptr;
}

void enc_reset()
{
    // Drops the psect figures, the collected labels and the scratch values together with the
    // options, so pointers from enc_psect_info are dead afterwards and options have to be set
    // anew.
    es = enc_state_t{};
    enc_opts = enc_options_t{};
}
