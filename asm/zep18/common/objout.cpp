// The object output of the assembler, through the object model.
#include "objout.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert.h"
#include "asexpr.h"
#include "asgram.h"
#include "asnode.h"
#include "asops.h"
#include "assym.h"
#include "chip.h"
#include "chipinfo.h"
#include "encode.h"
#include "matrix.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objwrite.h"
#include "objformat.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "osdep_path.h"
#include "registry.h"
#include "stringcache.h"
#include "vector.h"

// Collects the encoder's output in one object model and writes it to disk. objout_open starts the
// model; objout_set_psect then selects the psect that objout_add_reloc, objout_range_check and
// objout_condition write to, at the offset in its p_curr. After the object pass, objout_finish
// turns the symbol table, psect list, function information, alignment groups and start address
// into model entries, and objout_write_file or objout_write_pending produces the file. These steps
// share the single state os, so one object is built at a time.
objout_options_t objout_opts;

namespace {

// An entry's tail (complex encoding and its END) must leave room for the
// offset and type in a record the linker reads.
constexpr uint32_t TAIL_MAX = 508;
// Bounds both the recursion of put_complex and the walk along symbol definitions in symbol_entry,
// so symbols defined through each other cannot loop forever.
constexpr int COMPLEX_DEPTH = 200;

// The names are string cache copies, so two equal names are the same pointer and groups can be
// compared with ==.
struct align_group_t {
    std::vector<const char *> names;
};

struct objout_state_t {
    // Owned here: objout_open and objout_reset free it.
    objcode_t *obj = nullptr;
    as_symbol_t *cur = nullptr;
    objpsect_t *cur_ps = nullptr;
    std::vector<objsym_t *> line_syms; // written after the selected symbols
    std::vector<align_group_t> align_groups;
    bool has_fnconf = false;
    // Set by the first failed put_bytes; from then on no further text error is reported, and
    // relocations and conditions are dropped.
    bool bad_text = false;
    // The model's psect of each psect (by number) once asked for: a lookup
    // by name walks a chain that grows with the number of psects.
    std::vector<objpsect_t *> psects;
} os;

// A null psect, one without a name and "__absolute__" share the model's absolute psect.
const char *model_name(const as_symbol_t *ps)
{
    if (!ps || !ps->s_name || strcmp(ps->s_name, "__absolute__") == 0)
        return OBJ_ABS_PSECT;
    return ps->s_name;
}

bool undefined(const as_symbol_t *s)
{
    return s && (s->s_flags & AS_SYM_UNDEF);
}

// A symbol whose value is its own name has no further definition to follow, so it has to be
// written by name like an undefined one.
bool self_referent(const as_symbol_t *s)
{
    return s->s_value.v_rtype == OBJ_CMPLX_NAME && s->s_value.v_sym == s;
}

// Once marked global the symbol passes selectable(), so write_symbols can give the name used in a
// relocation its entry. This is why relocations must be made before the symbols are written.
void make_external(as_symbol_t *s)
{
    if (!(s->s_flags & (AS_SYM_GLOBAL | AS_SYM_LOCAL))) {
        alert_once(800, s->s_name);
        s->s_flags |= AS_SYM_GLOBAL;
    }
}

bool put_complex(objcmplx_t *c, const as_value_t &v, int depth);

// The interned copy of a name; most relocations name the psect or symbol
// the one before named, which saves a cache lookup each.
const char *interned(const char *name)
{
    static const char *last, *last_interned;
    if (!name)
        return nullptr;
    // An equal pointer is not enough: the same buffer may hold other text by now, so the contents
    // are compared too.
    if (name != last || !last_interned || strcmp(name, last_interned) != 0) {
        last = name;
        last_interned = strcache_dup(name);
    }
    return last_interned;
}

bool put_name(objcmplx_t *c, unsigned code, const char *name)
{
    return objcmplx_addInterned(c, code, interned(name));
}

// Adds the value's offset to what the encoding has just produced; zero needs no operation. A
// negative offset goes in as its 32-bit pattern, -2 as 0xFFFFFFFE.
bool put_offset(objcmplx_t *c, const as_value_t &v)
{
    if (!v.v_offs)
        return true;
    return objcmplx_addValue(c, static_cast<uint32_t>(v.v_offs)) && objcmplx_addOp(c, OBJ_CMPLX_ADD);
}

// Appends the value in postfix order, the right operand before the left and the operator last. For
// (text - 3) + 4 that gives 3, text, SUB, 4, ADD. After false the encoding may be half written, so
// the caller must discard it.
bool put_complex(objcmplx_t *c, const as_value_t &v, int depth)
{
    if (depth > COMPLEX_DEPTH)
        return false;
    const unsigned k = v.v_rtype;
    switch (k) {
    case OBJ_CMPLX_END:
        return objcmplx_addValue(c, static_cast<uint32_t>(v.v_offs));
    case OBJ_CMPLX_LOW: case OBJ_CMPLX_HI: case OBJ_CMPLX_CPL: case OBJ_CMPLX_NEG: case OBJ_CMPLX_ARM8R:
    case OBJ_CMPLX_ABS:
        if (!v.v_left || !put_complex(c, *v.v_left, depth + 1) || !objcmplx_addOp(c, k))
            return false;
        return put_offset(c, v);
    case OBJ_CMPLX_ADD: case OBJ_CMPLX_SUB: case OBJ_CMPLX_MUL: case OBJ_CMPLX_DIV: case OBJ_CMPLX_SHL:
    case OBJ_CMPLX_SHR: case OBJ_CMPLX_AND: case OBJ_CMPLX_OR: case OBJ_CMPLX_XOR: case OBJ_CMPLX_BITF:
    case OBJ_CMPLX_MOD: case OBJ_CMPLX_ASHR:
        if (!v.v_left || !v.v_right || !put_complex(c, *v.v_right, depth + 1) ||
            !put_complex(c, *v.v_left, depth + 1) || !objcmplx_addOp(c, k))
            return false;
        return put_offset(c, v);
    case OBJ_CMPLX_PSECT: case OBJ_CMPLX_RSPSECT:
        return put_name(c, k, model_name(v.v_sym)) && put_offset(c, v);
    case OBJ_CMPLX_NAME: case OBJ_CMPLX_RSNAME: {
        as_symbol_t *s = v.v_sym;
        if (!s)
            return false;
        // Following a self-referent symbol would just recurse until the depth limit, so it stays a
        // name.
        if (undefined(s) || self_referent(s)) {
            if (undefined(s))
                make_external(s);
            return put_name(c, k, s->s_name) && put_offset(c, v);
        }
        // A defined symbol is replaced by its value, with the offsets summed in a copy so that the
        // symbol itself is unchanged: with foo at text+6, foo+2 is encoded as text plus 8.
        as_value_t sv = s->s_value;
        sv.v_offs += v.v_offs;
        return put_complex(c, sv, depth + 1);
    }
    case OBJ_CMPLX_DEFD:
        return v.v_string && *v.v_string && objcmplx_addOp(c, OBJ_CMPLX_DEFD, v.v_string) && put_offset(c, v);
    case OBJ_CMPLX_LOCCTR: {
        as_symbol_t *ps = os.cur;
        const uint64_t delta = ps && ps->s_psect.p_delta ? ps->s_psect.p_delta : 1;
        // p_curr counts bytes and is divided by the delta to get address units: at byte 0x10 with
        // delta 2 and offset 1, the result is 9. An absolute psect yields the bare number, another
        // psect its name plus the number.
        const uint64_t here = (ps ? ps->s_psect.p_curr : 0) / delta + static_cast<uint64_t>(v.v_offs);
        if (!ps || enc_is_abs(ps))
            return objcmplx_addValue(c, static_cast<uint32_t>(here));
        if (here)
            return objcmplx_addValue(c, static_cast<uint32_t>(here)) && put_name(c, OBJ_CMPLX_PSECT, model_name(ps)) &&
                   objcmplx_addOp(c, OBJ_CMPLX_ADD);
        return put_name(c, OBJ_CMPLX_PSECT, model_name(ps));
    }
    default:
        alert_print_raw("Bad operator in putcomplex: %2.2X", k);
        alert(779, k);
        return false;
    }
}

// The complex encoding of a value, or null (after a message).
objcmplx_t *complex_of(const as_value_t &v, unsigned too_big, objcode_t *model = nullptr)
{
    // Without a model of its own the encoding belongs to the object being built. On success the
    // caller owns the result and has to hand it on or free it.
    objcmplx_t *c = objcmplx_new(model ? model : os.obj);
    if (!put_complex(c, v, 0)) {
        objcmplx_free(c);
        return nullptr;
    }
    if (objcmplx_getLength(c) > TAIL_MAX) {
        alert(too_big);
        objcmplx_free(c);
        return nullptr;
    }
    return c;
}

// The reference points into a vector that a later call may resize, so it must not be kept across
// another known_psect call.
objpsect_t *&known_psect(const as_symbol_t *ps)
{
    const uint32_t k = ps->s_psect.p_number;
    if (k >= os.psects.size())
        os.psects.resize(k + 1);
    return os.psects[k];
}

// Asks the model by name on first use and remembers the answer in the psect's slot.
objpsect_t *psect_of(const as_symbol_t *ps)
{
    objpsect_t *&p = known_psect(ps);
    if (!p)
        p = objcode_needPsect(os.obj, model_name(ps));
    return p;
}

// The model's psect when some psect of its name has been asked for.
objpsect_t *made_psect_of(const as_symbol_t *ps)
{
    objpsect_t *p = known_psect(ps);
    // An empty slot does not settle it: another psect symbol with the same model name may have led
    // to the entry already.
    return p ? p : objcode_findPsect(os.obj, model_name(ps));
}

void put_bytes(uint64_t at, const uint8_t *bytes, unsigned n)
{
    // Offsets in the model have 32 bits. Two bytes at 0xFFFFFFFD still pass, while two at
    // 0xFFFFFFFE are refused.
    if (at + n > UINT32_MAX) {
        if (!os.bad_text)
            alert(2105, os.cur ? os.cur->s_name : "");
        os.bad_text = true;
        return;
    }
    if (!objpsect_putText(os.cur_ps, static_cast<uint32_t>(at), bytes, n) && !os.bad_text) {
        os.bad_text = true;
        alert(2104, static_cast<unsigned long long>(at), os.cur->s_name);
    }
}

// Takes over the relocation: it goes to the psect's text or is freed. Call it after put_bytes for
// the same offset, because a failure there sets bad_text and the relocation must then be dropped.
void attach(uint64_t at, objreloc_t *r)
{
    if (!r)
        return;
    if (os.bad_text || at > UINT32_MAX || !objpsect_setTextReloc(os.cur_ps, static_cast<uint32_t>(at), r))
        objreloc_free(r);
}

// The symbol entry of one selected symbol; none when it is not written.
objsym_t *symbol_entry(as_symbol_t *s, uint32_t flags)
{
    // Follow the chain of symbols defined as other symbols plus offsets.
    int64_t offs = 0;
    // Offsets add up along the way: with a = b+2, b = c+3 and c = text+4, the entry for a gets
    // psect text and value 9.
    as_value_t v = s->s_value;
    const as_symbol_t *at = s;
    for (int i = 0; i < COMPLEX_DEPTH && v.v_rtype == OBJ_CMPLX_NAME && v.v_sym && v.v_sym != at; i++) {
        offs += v.v_offs;
        at = v.v_sym;
        // Leaving here keeps v as the name value that led to this symbol, which is how the test
        // after the loop recognises a chain ending in an external.
        if (undefined(at) || self_referent(at))
            break;
        v = at->s_value;
    }
    const char *psect = OBJ_ABS_PSECT;
    uint32_t value;
    uint32_t type = flags & 0xF, sflags = flags & ~0xFu;
    if (v.v_rtype == OBJ_CMPLX_NAME && at != s && (undefined(at) || self_referent(at))) {
        // A symbol equal to an external plus an offset has no psect of its own. A global one
        // becomes a redirect, with the target's name in the psect field and the offset as value; a
        // local one gets no entry.
        if (!(flags & OBJ_SYMF_GLOBAL))
            return nullptr;
        type = OBJ_SYM_REDIRECT;
        sflags = OBJ_SYMF_GLOBAL;
        psect = at->s_name;
        value = static_cast<uint32_t>(offs);
    } else {
        offs += v.v_offs;
        if (v.v_rtype == OBJ_CMPLX_PSECT && v.v_sym && !enc_is_abs(v.v_sym))
            psect = model_name(v.v_sym);
        value = static_cast<uint32_t>(offs);
    }
    // A SYM entry holds the value, the flags and both names with their
    // ends; a longer name would fail the whole object at writing.
    const size_t name_room = OBJ_REC_WRITE_MAX - 8 - strlen(psect);
    if (strlen(s->s_name) > name_room) {
        // The current position is moved to the symbol's own file and line for the message, then
        // put back, since symbols are written long after their source lines were read.
        const uint64_t line = as_model.cur_line;
        const char *file = as_model.cur_file;
        as_model.cur_file = s->s_file;
        as_model.cur_line = s->s_line;
        alert(2392, s->s_name, static_cast<unsigned>(strlen(s->s_name)), static_cast<unsigned>(name_room));
        as_model.cur_file = file;
        as_model.cur_line = line;
        return nullptr;
    }
    objsym_t *e = objsym_new(s->s_name, type, os.obj);
    if (!e)
        return nullptr;
    objsym_setValue(e, value);
    objsym_setFlags(e, sflags);
    objsym_setPsect(e, psect);
    return e;
}

// Decides whether an undefined symbol is worth an entry: it is a function root, has counted uses,
// or has a label node with references.
bool referenced(const as_symbol_t *s)
{
    return (s->s_flags & AS_SYM_FNROOT) || s->s_uses || (s->s_labnode && node_refs(s->s_labnode) &&
                                                          !node_refs(s->s_labnode)->empty());
}

bool has_function_info(const as_symbol_t *s)
{
    return (s->s_flags & (AS_SYM_FNADDR | AS_SYM_FNROOT)) ||
           (s->s_fninfo && (s->s_fninfo->fi_locals || s->s_fninfo->fi_argsize));
}

// Namespaces, macros and DABS symbols stay out of the object even when marked global or local.
bool selectable(const as_symbol_t *s)
{
    constexpr uint64_t excluded = AS_SYM_NAMESPACE | AS_SYM_MACRO | AS_SYM_DABS;
    return (s->s_flags & (AS_SYM_GLOBAL | AS_SYM_LOCAL)) && !(s->s_flags & excluded);
}

void write_symbols()
{
    for (uint32_t b = 0; b < SYM_BUCKETS; b++)
        for (as_symbol_t *s = sym_chain(b); s; s = s->s_next) {
            // A symbol with function information needs an entry even if it was not declared
            // global. The flag stays set, and write_functions depends on it, because it skips
            // symbols that are neither global nor local.
            if (has_function_info(s) && !(s->s_flags & AS_SYM_GLOBAL) && !(s->s_flags & AS_SYM_NAMESPACE))
                s->s_flags |= AS_SYM_LOCAL;
            if (!selectable(s))
                continue;
            const bool local = !(s->s_flags & AS_SYM_GLOBAL);
            uint32_t flags;
            if (undefined(s)) {
                if (!referenced(s))
                    continue;
                flags = local ? uint32_t(OBJ_SYM_EXTERN) : uint32_t(OBJ_SYMF_GLOBAL) | uint32_t(OBJ_SYM_EXTERN);
            } else {
                // symbol_entry splits these five bits again: the low four are the type, the fifth
                // is a flag.
                flags = local ? OBJ_SYM_LOCSYM : static_cast<uint32_t>(s->s_flags & 0x1F);
            }
            if (objsym_t *e = symbol_entry(s, flags))
                vec_add(os.obj->symbols.list, e);
        }
    for (objsym_t *e : os.line_syms)
        vec_add(os.obj->symbols.list, e);
    // The object's list holds these entries now; leaving them here would make objout_reset free
    // them as well.
    os.line_syms.clear();
}

void write_functions()
{
    for (uint32_t b = 0; b < SYM_BUCKETS; b++)
        for (as_symbol_t *s = sym_chain(b); s; s = s->s_next) {
            if (!(s->s_flags & (AS_SYM_GLOBAL | AS_SYM_LOCAL)) || (s->s_flags & (AS_SYM_DABS | AS_SYM_NAMESPACE)))
                continue;
            const as_fninfo_t *fi = s->s_fninfo;
            const bool signat = fi && (s->s_flags & AS_SYM_SIGNAT);
            // Function information alone is enough for a record, even when the function is neither
            // a root nor has its address taken.
            if (!(s->s_flags & (AS_SYM_FNADDR | AS_SYM_FNROOT)) && !fi)
                continue;
            objfunc_t *f = objcode_needFunction(os.obj, s->s_name);
            if (!f)
                continue;
            if (s->s_flags & AS_SYM_FNADDR)
                objfunc_setAddressTaken(f, true);
            if (signat)
                objfunc_setSignature(f, fi->fi_signat);
            if (s->s_flags & AS_SYM_FNROOT)
                objfunc_setRoot(f, true);
            if (!fi)
                continue;
            // Callees are looked up by name, so the order in which the symbol table yields
            // functions does not matter.
            for (as_symbol_t *c : fi->fi_calls)
                objfunc_addCall(f, objcode_needFunction(os.obj, c->s_name));
            for (as_symbol_t *c : fi->fi_args)
                objfunc_addArgCall(f, objcode_needFunction(os.obj, c->s_name));
            for (as_symbol_t *c : fi->fi_breaks)
                objfunc_addBreak(f, objcode_needFunction(os.obj, c->s_name));
            for (int16_t sig : fi->fi_indir)
                objfunc_addIndirectCall(f, static_cast<uint16_t>(sig));
            // With AS_SYM_FNSIZE the sizes are recorded even if both are zero; without it, two
            // zeros record nothing.
            if ((s->s_flags & AS_SYM_FNSIZE) || fi->fi_locals || fi->fi_argsize)
                objfunc_setSizes(f, fi->fi_locals, fi->fi_argsize);
        }
}

// Groups that share a function become one, the later merged into the
// earlier; then one alignment list per group.
void write_alignments()
{
    std::vector<align_group_t> &g = os.align_groups;
    // The search restarts after every merge, because a grown group may now share a name with one
    // already passed over. {a,b}, {c}, {b,c} first becomes {a,b,c}, {c} and then {a,b,c}.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < g.size() && !merged; i++)
            for (size_t j = i + 1; j < g.size() && !merged; j++) {
                bool share = false;
                for (const char *a : g[i].names)
                    for (const char *b : g[j].names)
                        share = share || a == b;
                if (!share)
                    continue;
                for (const char *b : g[j].names) {
                    bool seen = false;
                    for (const char *a : g[i].names)
                        seen = seen || a == b;
                    if (!seen)
                        g[i].names.push_back(b);
                }
                g.erase(g.begin() + static_cast<long>(j));
                // Ends both loops at once, as the erase has shifted the groups behind j.
                merged = true;
            }
    }
    vec_t *lists = os.obj->functions.alignments.list;
    uint32_t number = 0;
    for (const align_group_t &group : g) {
        vec_t *list = vec_new();
        for (const char *name : group.names)
            if (objfunc_t *f = objcode_needFunction(os.obj, name))
                vec_add(list, f);
        vec_setAt(lists, list, number++);
        os.obj->functions.alignments.count++;
    }
}

void write_psects()
{
    for (as_psectlist_t *pl : as_model.psects) {
        as_symbol_t *s = pl->pl_psect;
        const bool abs_psect = strcmp(model_name(s), OBJ_ABS_PSECT) == 0;
        objpsect_t *p = made_psect_of(s);
        // The absolute psect appears only if something has asked for it, and then it receives its
        // flags and no other attribute.
        if (abs_psect && !p)
            continue;
        if (!p)
            p = psect_of(s);
        const as_psect_t &ps = s->s_psect;
        objpsect_setFlags(p, static_cast<uint32_t>(s->s_flags & 0x14F0));
        if (abs_psect)
            continue;
        if (ps.p_reloc)
            objpsect_setReloc(p, static_cast<uint16_t>(ps.p_reloc));
        // A delta of zero means none was given and counts as one byte per address, as it does for
        // the location counter.
        objpsect_setDelta(p, ps.p_delta ? ps.p_delta : 1);
        objpsect_setSpace(p, objcode_needSpace(os.obj, ps.p_space, p));
        if (ps.p_size)
            objpsect_setMaxSize(p, static_cast<uint32_t>(ps.p_size));
        // Tested by flag and not by value, so an explicit limit of zero is kept.
        if (ps.p_given & AS_PGIVEN_LIMIT)
            objpsect_setLimit(p, ps.p_limit);
        if (ps.p_class && ps.p_class->s_name && *ps.p_class->s_name)
            objpsect_setClass(p, ps.p_class->s_name);
        if (ps.p_with && ps.p_with->s_name)
            objpsect_setWith(p, model_name(ps.p_with));
        const enc_psect_info_t *info = enc_psect_info(s);
        // Bounds are for a psect whose content has a fixed or non-zero start: content from 0x20 in
        // a psect of size 0x30 gives 0x20 and 0x30. A relocatable psect starting at 0 gets none,
        // nor does an empty one. Layout must have run before this.
        if ((enc_is_abs(s) || info->start) && info->start < info->size)
            objpsect_setBounds(p, static_cast<uint32_t>(info->start), static_cast<uint32_t>(info->size));
        // text ending in reserved space (or data-space psects) record the full size
        uint64_t size = info->size;
        // Such a psect has its size rounded up to an even number, 7 becoming 8.
        if (ps.p_space == 0 && ps.p_reloc == 2)
            size += size & 1;
        objtext_t *text = objpsect_getText(p);
        // One past the highest text address, or 0 without text, where there is no highest address
        // to use.
        const uint64_t end = objtext_getByteCount(text) ? uint64_t{objtext_getHiAddr(text)} + 1 : 0;
        const bool data_space = ps.p_space == 1 || ps.p_space == 2 || ps.p_space == 7;
        // Text ending at 10 in a psect of size 12 would lose the last two reserved bytes, so the
        // extent 12 is recorded. Outside the data spaces, text that fills the psect needs no
        // extent.
        if (size && size <= UINT32_MAX && (data_space || end < size))
            objpsect_setExtent(p, static_cast<uint32_t>(size));
    }
}

void write_dabs()
{
    // These reservations belong to a space and to no psect, hence the null psect in the request.
    for (const as_dabs_t &d : dabs_list()) {
        objspace_t *space = objcode_needSpace(os.obj, d.d_space, nullptr);
        if (!space)
            continue;
        if (d.d_name && *d.d_name)
            objspace_addNamedDabs(space, d.d_addr, d.d_size, d.d_name);
        else
            objspace_addDabs(space, d.d_addr, d.d_size);
    }
}

void write_start()
{
    const as_value_t *e = gram_start_address();
    // No start address, or a plain constant one, leaves the object without a start record.
    if (!e || e->v_rtype == OBJ_CMPLX_END)
        return;
    as_value_t v = *e;
    int64_t offs = v.v_offs;
    const char *psect = nullptr;
    // A label is taken back to its psect: for main+2 with main at text+0x10, the start is text and
    // 0x12. One step is enough here; a label whose value is not psect-relative goes to the error
    // branch.
    if (v.v_rtype == OBJ_CMPLX_NAME && v.v_sym && !undefined(v.v_sym) && !self_referent(v.v_sym) &&
        v.v_sym->s_value.v_rtype == OBJ_CMPLX_PSECT) {
        offs += v.v_sym->s_value.v_offs;
        psect = model_name(v.v_sym->s_value.v_sym);
    } else if (v.v_rtype == OBJ_CMPLX_PSECT) {
        psect = model_name(v.v_sym);
    } else {
        alert(802);
        psect = v.v_sym ? v.v_sym->s_name : OBJ_ABS_PSECT;
    }
    os.obj->start.offset = static_cast<uint32_t>(offs);
    os.obj->start.psect = strcache_dup(psect);
    os.obj->start.has = 1;
}

} // namespace

// The plain identification is the device name; with xident it becomes
// device:architecture:ISA=XINST or ISA=STD. Without a device it is "none", after a message.
const char *objout_machine()
{
    chip_info_t *dev = as_device();
    if (!dev) {
        alert_once(814);
        return "none";
    }
    if (!objout_opts.xident)
        return dev->c_name;
    const char *arch = dev->c_arch && dev->c_arch->name ? dev->c_arch->name : "none";
    return strcache_printf("%s:%s:ISA=%s", dev->c_name, arch, objout_opts.xinst ? "XINST" : "STD");
}

// For a library, cuts the installation directory off the front of the path. The result points into
// the argument or is the argument itself, so it lives no longer than that does.
const char *objout_path_name(const char *path)
{
    if (!objout_opts.lib || !path)
        return path;
    const char *dir = reg_instdir(0);
    const size_t n = dir ? strlen(dir) : 0;
    if (!n || strncmp(path, dir, n) != 0)
        return path;
    const char *rest = path + n;
    // The separator is skipped too: with directory /opt/x, the path /opt/x/inc/a.h becomes
    // inc/a.h. If the directory already ends in a slash, the prefix has consumed it.
    while (*rest == '\\' || (*rest == '/' && dir[n - 1] != '/'))
        rest++;
    return rest;
}

void objout_open(const char *machine)
{
    if (os.obj)
        objcode_free(os.obj);
    // Also clears the selected psect, so objout_set_psect is needed before any bytes can be
    // written to the new object.
    os = objout_state_t{};
    os.obj = objcode_new();
    std::string m = machine ? machine : "none";
    if (m.size() > 500)
        m.resize(500);
    os.obj->ident.machine = strcache_dup(m.c_str());
    os.obj->ident.major = 3;
    os.obj->ident.minor = 11;
}

objcode_t *objout_model()
{
    return os.obj;
}

// Selecting a psect requests its model entry. With no object open the entry stays null, and
// objout_add_reloc then writes nothing.
void objout_set_psect(as_symbol_t *psect)
{
    os.cur = psect;
    os.cur_ps = psect && os.obj ? psect_of(psect) : nullptr;
}

as_symbol_t *objout_psect()
{
    return os.cur;
}

// Writes one item of the given number of bytes, low byte first, with e added to base in a field of
// the given bits. Base 0xEF00 with a constant 0x12 in 8 bits and 2 bytes comes out as 12 EF. A
// value not yet constant gets a relocation at the same offset.
as_symbol_t *objout_add_reloc(uint32_t base, const as_value_t *e, unsigned bytes, unsigned bits)
{
    as_symbol_t *ps = os.cur;
    if (!ps || !os.cur_ps || !bytes)
        return ps;
    const uint64_t at = ps->s_psect.p_curr;
    uint64_t value = base;
    objreloc_t *reloc = nullptr;
    if (e && bits && !expr_is_const(e)) {
        const unsigned k = e->v_rtype;
        // A simple relocation keeps its offset in the field itself, so the offset must fit there:
        // 0xFF fits 8 bits, 0x1FF does not. A negative offset has its high bits set and fails as
        // well, which makes symbol-2 a complex relocation.
        const bool offs_fits = bits >= 64 || (static_cast<uint64_t>(e->v_offs) >> bits) == 0;
        const bool named = k == OBJ_CMPLX_NAME || k == OBJ_CMPLX_RSNAME;
        const bool seg = k & 0x80;
        // seg() has no bit-field kinds: a field narrower than a byte is complex
        const bool simple = (k == OBJ_CMPLX_PSECT || k == OBJ_CMPLX_RSPSECT || (named && undefined(e->v_sym))) &&
                            offs_fits && !(seg && bits % 8);
        // The size counts bytes for whole-byte fields and bits otherwise: 16 bits give 2, 12 bits
        // give 12. Hence 24 bits are accepted as 3, while 20 bits exceed the limit of 15.
        uint32_t kind, size = bits % 8 == 0 ? bits / 8 : bits;
        if (size > 15) {
            alert(808);
        } else if (simple) {
            if (named)
                make_external(e->v_sym);
            const char *name = named ? e->v_sym->s_name : model_name(e->v_sym);
            if (bits % 8 == 0)
                kind = seg ? (named ? OBJ_RELOC_SEG_NAME : OBJ_RELOC_SEG_PSECT) : (named ? OBJ_RELOC_NAME : OBJ_RELOC_PSECT);
            else
                kind = named ? OBJ_RELOC_BIT_NAME : OBJ_RELOC_BIT_PSECT;
            if (strlen(name) + 1 > TAIL_MAX)
                alert(839);
            else
                reloc = objreloc_new(os.obj, kind, size, name);
            // Just the simple form puts the offset in the text; a complex relocation carries it in
            // its expression, and there the field stays at base.
            value = base + (static_cast<uint64_t>(e->v_offs) & ((1ull << bits) - 1));
        } else if (objcmplx_t *c = complex_of(*e, 839)) {
            kind = bits % 8 == 0 ? OBJ_RELOC_COMPLEX : OBJ_RELOC_BIT_COMPLEX;
            reloc = objreloc_new(os.obj, kind, size, c);
            // The relocation owns the expression once it exists, so it is freed here only if
            // creating the relocation failed.
            if (!reloc)
                objcmplx_free(c);
        }
    } else if (e && bits) {
        const int64_t x = e->v_offs;
        const uint64_t mask = bits >= 64 ? ~0ull : (1ull << bits) - 1;
        // A constant is cut to the field. -1 in 8 bits gives 0xFF without a message, while 0x1FF
        // also gives 0xFF but is reported, unless the device accepts it as an access SFR address.
        value = base + (static_cast<uint64_t>(x) & mask);
        chip_info_t *dev = as_device();
        if ((static_cast<uint64_t>(x) & ~mask) && x >= 0 &&
            !(dev && x <= UINT32_MAX && chip_isAccessSfrAddr(dev, static_cast<uint32_t>(x))))
            alert(1352, static_cast<unsigned long long>(x), static_cast<int>(bits));
    }
    uint8_t buf[8] = {};
    for (unsigned i = 0; i < bytes && i < sizeof buf; i++)
        buf[i] = static_cast<uint8_t>(value >> (8 * i));
    put_bytes(at, buf, bytes < sizeof buf ? bytes : sizeof buf);
    attach(at, reloc);
    // Moved last, because a location counter inside e is encoded from p_curr and has to mean the
    // start of this item.
    ps->s_psect.p_curr = at + bytes;
    return ps;
}

void objout_range_check(const as_value_t *a, const as_value_t *b, const char *key, unsigned size)
{
    if (!os.cur_ps || !a || !b)
        return;
    // Two constants in order already satisfy the check. Constants out of order are still recorded,
    // as are values not yet known.
    if (expr_is_const(a) && expr_is_const(b) && a->v_offs <= b->v_offs)
        return;
    objcmplx_t *c = objcmplx_new(os.obj);
    // The expression is laid out as key, lower value, upper value, then the range operator.
    bool ok = objcmplx_addOp(c, OBJ_CMPLX_KEY, key) && put_complex(c, *a, 0) && put_complex(c, *b, 0);
    if (ok)
        objcmplx_addOp(c, OBJ_CMPLX_RNG);
    if (ok && objcmplx_getLength(c) > TAIL_MAX) {
        alert(801);
        ok = false;
    }
    objreloc_t *r = ok ? objreloc_new(os.obj, OBJ_RELOC_COMPLEX, size, c) : nullptr;
    if (!r) {
        objcmplx_free(c);
        return;
    }
    if (!objpsect_addRangeCheck(os.cur_ps, r))
        objreloc_free(r);
}

// Ties the condition to the current offset in the text and adds no bytes. The text takes over the
// expression; if it is refused, it is freed here.
void objout_condition(const as_value_t *e)
{
    if (!os.cur || !os.cur_ps || !e)
        return;
    objcmplx_t *c = complex_of(*e, 839);
    if (!c)
        return;
    const uint64_t at = os.cur->s_psect.p_curr;
    if (os.bad_text || at > UINT32_MAX || !objtext_addCondition(objpsect_getText(os.cur_ps), static_cast<uint32_t>(at), c))
        objcmplx_free(c);
}

// The entry is named by the decimal line number and valued by the offset. It waits in line_syms
// until write_symbols places it behind the selected symbols.
void objout_line_symbol(uint64_t line, const as_symbol_t *psect, uint64_t value)
{
    if (!os.obj)
        return;
    objsym_t *e = objsym_new(strcache_printf("%lld", static_cast<long long>(line)), OBJ_SYM_LINENO, os.obj);
    if (!e)
        return;
    objsym_setValue(e, static_cast<uint32_t>(value));
    objsym_setPsect(e, enc_is_abs(psect) ? OBJ_ABS_PSECT : model_name(psect));
    os.line_syms.push_back(e);
}

void objout_file_symbol(const char *file)
{
    if (!os.obj || !file || !*file)
        return;
    objsym_t *e = objsym_new(objout_path_name(file), OBJ_SYM_FILNAM, os.obj);
    if (!e)
        return;
    // The value 1 marks a file name from a library build, the case in which the path may have been
    // shortened.
    objsym_setValue(e, objout_opts.lib ? 1 : 0);
    objsym_setPsect(e, OBJ_ABS_PSECT);
    os.line_syms.push_back(e);
}

// Repeated names are dropped, so a, a, b gives the group {a,b}, and an empty list adds no group.
// Overlapping groups are joined later by write_alignments.
void objout_add_align_group(const std::vector<const char *> &names)
{
    align_group_t g;
    for (const char *n : names) {
        const char *i = strcache_dup(n);
        bool seen = false;
        for (const char *m : g.names)
            seen = seen || m == i;
        if (!seen)
            g.names.push_back(i);
    }
    if (!g.names.empty())
        os.align_groups.push_back(g);
}

void objout_set_fnconf(const char *data_psect, const char *local_prefix, const char *arg_prefix, uint16_t depth)
{
    if (!os.obj)
        return;
    os.obj->fnconf.dataPsect = strcache_dup(data_psect ? data_psect : "");
    os.obj->fnconf.localPrefix = strcache_dup(local_prefix ? local_prefix : "");
    os.obj->fnconf.argPrefix = strcache_dup(arg_prefix ? arg_prefix : "");
    os.obj->fnconf.depth = depth;
    os.obj->fnconf.hasDepth = 1;
}

// The caller owns the result. Even with another model, a location counter is taken from the psect
// currently selected here.
objcmplx_t *objout_complex(const as_value_t *e, objcode_t *model)
{
    return e ? complex_of(*e, 839, model) : nullptr;
}

void objout_set_listing(const char *rlf, const char *lst)
{
    // Both names are required because the two lists run in parallel, each input matching the
    // output at the same index.
    if (!os.obj || !rlf || !lst)
        return;
    vec_add(os.obj->listings.inputs, const_cast<char *>(strcache_dup(rlf)));
    vec_add(os.obj->listings.outputs, const_cast<char *>(strcache_dup(lst)));
}

// Call once, after the object pass: a second call would add the symbols again. Psects come after
// their text is complete, since extents are compared with it, and symbols come before functions,
// which rely on the local flags set there.
bool objout_finish()
{
    if (!os.obj)
        return false;
    sym_define_inlined();
    write_psects();
    write_symbols();
    write_functions();
    write_alignments();
    write_dabs();
    write_start();
    return true;
}

// On true the output is still pending, and the caller has to commit or abandon it; on false there
// is nothing left to commit.
bool objout_write_pending(const char *path, osd_output_t *out)
{
    if (!os.obj)
        return false;
    FILE *f = osd_output_open(out, path, "wb");
    if (!f) {
        alert(1222, path);
        return false;
    }
    // the records are not needed once written
    bool ok = objcode_writeStreamed(os.obj, f);
    // The flush brings out errors still hidden in the buffer. It stands first in the condition so
    // that it runs even when the writing has already failed.
    ok = fflush(f) == 0 && !ferror(f) && ok;
    if (!ok) {
        osd_output_abandon(out);
        alert(804);
        return false;
    }
    // An error reported at any earlier stage discards the object, even though it was written
    // completely.
    if (alert_has_errors()) {
        osd_output_abandon(out);
        return false;
    }
    return true;
}

bool objout_write_file(const char *path)
{
    osd_output_t out;
    if (!objout_write_pending(path, &out))
        return false;
    if (!osd_output_commit(&out)) {
        alert(1222, path);
        return false;
    }
    return true;
}

void objout_reset()
{
    if (os.obj)
        objcode_free(os.obj);
    // Holds entries only if objout_finish has not run; afterwards the list is empty and the object
    // owns them.
    for (objsym_t *e : os.line_syms)
        objsym_free(e);
    os = objout_state_t{};
    objout_opts = objout_options_t{};
}
