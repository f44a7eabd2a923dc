// TMF map input: psects, segments, symbols, splits, absolute data objects
// and line tables of one link into the debug model.
#include "tess_tmf.h"

#include <cstring>
#include <string>

#include <unistd.h>

#include "fileid.h"
#include "machine.h"
#include "qvdebug.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"
#include "tmf.h"
#include "vector.h"

namespace {

// Carries one parsed map into the debug model in a fixed order: psects with their ranges,
// segments, symbols, splits, absolute data objects, then line tables. Later passes look up what
// earlier ones stored: symbols, splits and lines find psects by name, and load addresses are
// matched against the segments added so far. The vectors the reader hands out go through one
// helper that calls back per element and then frees the vector, so a list must not be touched
// after its walk. A map that can't be opened or read ends the work before the first pass.
template <typename T, typename F> void each(vec_t *v, F fn)
{
    for (uint32_t i = 0; i < vec_size(v); i++)
        fn(static_cast<T *>(vec_elementAt(v, i)));
    vec_free(v);
}

// The last segment of the space that holds the load address; the fake
// absolute segment (first, with -a) is never searched.
uint32_t segment_for(uint32_t load, uint32_t space)
{
    // The loop below visits indices from size - 1 down to stop: with three segments and stop 1 it
    // looks at 2, then 1. An empty list ends at once, because the test comes before the first use
    // of the index.
    size_t stop = tess_opts.fake_abs ? 1 : 0;
    for (size_t i = tess_model.segs.size(); i-- > stop;) {
        const tess_seg_t *s = tess_model.segs[i];
        // The end is computed in 64 bits so that a segment reaching the top of the address range
        // still matches: load 0xFFFFFF00 with size 0x100 ends at 0x100000000 instead of wrapping
        // to 0.
        if (s->space == space && s->load <= load && uint64_t(load) < uint64_t(s->load) + s->size)
            return s->number;
    }
    // Numbers given out below start at 1, so 0 can stand for no segment.
    return 0;
}

uint32_t fake_abs()
{
    return tess_opts.fake_abs ? tess_opts.fake_abs_seg : 0;
}

bool bound_name(const char *label)
{
    // The length test also keeps strchr from matching the terminator of "BHIL", and guarantees
    // that label + 3 is a nonempty psect name. "__Ltext" passes, "__LOGx" does not.
    return strlen(label) >= 4 && label[0] == '_' && label[1] == '_' && strchr("BHIL", label[2]) &&
           strncmp(label, "__LOG", 5) != 0;
}

} // namespace

bool process_tmf_segments(FILE *in, const char *path)
{
    // The TMF reader closes its stream; the caller's stays the caller's.
    int fd = in ? dup(fileno(in)) : -1;
    // A successful fdopen owns the descriptor; if it fails, the duplicate has to be closed by
    // hand.
    FILE *own = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!own) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    if (!tmf_read(own, path))
        return false;

    each<tmf_psect_t>(tmf_get_psects(), [](tmf_psect_t *p) {
        tess_psect_t *ps = tess_add_psect(p->name, p->space, p->delta);
        ps->ps_reloc = p->reloc;
        // A null class leaves the flags alone; "-" is the mark for a writable psect.
        if (p->cls && strcmp(p->cls, "-") == 0)
            ps->ps_flags |= PDB_WRITE;
        tess_add_file(p->obj);
        tess_range_t r = {};
        r.lo = p->link;
        // One past the last address: link 0x100 and length 0x20 give 0x120.
        r.hi = p->link + p->length;
        r.load = p->load;
        r.object = strcache_dup(p->obj);
        tess_add_psect_range(ps, &r);
    });

    TRACEF("entering process_tmf_segments");
    each<tmf_segment_t>(tmf_get_segments(), [](tmf_segment_t *s) {
        tess_seg_t d = {};
        // Counts whatever the model already holds, so with one segment present the next one is
        // number 2.
        d.number = uint32_t(tess_model.segs.size() + 1);
        // A delta of 0 counts as 1, or address and size would collapse to 0. Link 0x100 with delta
        // 2 becomes 0x200; the load address is taken unscaled.
        d.addr = s->link * (s->delta ? s->delta : 1);
        d.load = s->faddr;
        d.size = s->size * (s->delta ? s->delta : 1);
        d.delta = s->delta;
        d.space = s->space;
        d.name = strcache_dup(s->name);
        tess_add_segment(&d);
    });
    TRACEF("leaving process_tmf_segments");

    each<tmf_symbol_t>(tmf_get_symbols(), [](tmf_symbol_t *t) {
        if (bound_name(t->label)) {
            const char *psect = t->label + 3;
            tmf_symbol_t *lo = tmf_find_symbol(strcache_printf("__L%s", psect));
            tmf_symbol_t *hi = tmf_find_symbol(strcache_printf("__H%s", psect));
            // A bound symbol is dropped when both its __L and __H partners exist and the psect is
            // known, or when the two values add up to 0 in 32 bits, as for an unknown psect at 0
            // with no length. The return merely moves on to the next symbol.
            if (lo && hi && (tess_find_psect(psect) || uint32_t(lo->value + hi->value) == 0))
                return;
        }
        tess_sym_t s = {};
        s.value = t->value;
        // Computed from the raw value, before the division by the psect's delta further down.
        s.load = t->value + uint32_t(t->loadadj);
        s.name = strcache_dup(t->label);
        s.space = t->space;
        bool in_psect = false;
        if (t->cls && strcmp(t->cls, "ABS") == 0)
            s.kind = TESS_SYM_ABS;
        else if (t->cls && strcmp(t->cls, "-") != 0) {
            if (tess_psect_t *ps = tess_find_psect(t->psect)) {
                s.psect = ps;
                // From load units to the psect's own: 0x200 with delta 2 becomes 0x100.
                s.value /= ps->ps_delta;
                in_psect = true;
            }
        }
        s.file = tess_add_file(t->file);
        // The segment search uses the unscaled load address. Symbols with neither a psect nor an
        // absolute data object get the fake segment's number, or 0.
        s.seg = in_psect || tmf_find_dabs(t->label) ? segment_for(s.load, s.space) : fake_abs();
        tess_add_symbol(&s);
    });

    each<tmf_split_t>(tmf_get_splits(), [](tmf_split_t *sp) {
        tess_psect_t *parent_ps = tess_find_psect(sp->parent);
        tess_psect_t *child_ps = tess_find_psect(sp->child);
        DB_ASSERT(parent_ps != NULL);
        DB_ASSERT(child_ps != NULL);
        tess_psect_t *parent = parent_ps, *child = child_ps;
        // Linking a psect to itself would make ps_next loop forever.
        if (!parent || !child || parent == child)
            return;
        // Inserts the child right behind its parent, so splits A to B and then A to C leave A, C,
        // B. The parent's old successor has to be read before ps_next is overwritten.
        child->ps_prev = parent;
        child->ps_next = parent->ps_next;
        if (parent->ps_next)
            parent->ps_next->ps_prev = child;
        parent->ps_next = child;
    });

    uint32_t nameless = 0;
    each<tmf_dabs_t>(tmf_get_dabs(), [&nameless](tmf_dabs_t *d) {
        bool named = d->name && strcmp(d->name, "-") != 0;
        // An object without size or outside data space gets no segment, yet its symbol is still
        // marked below.
        if (d->size != 0 && tess_is_data_space(d->space)) {
            tess_seg_t seg = {};
            seg.number = uint32_t(tess_model.segs.size() + 1);
            seg.addr = seg.load = d->addr;
            seg.size = d->size;
            seg.flags = PDB_WRITE | PDB_NOSPACE;
            seg.delta = 1;
            seg.space = d->space;
            seg.fixed = true;
            // The counter moves on only when a nameless segment is made, giving dabs$0, dabs$1 and
            // so on.
            seg.name = named ? strcache_printf("dabs$%s", d->name) : strcache_printf("dabs$%u", nameless++);
            tess_add_segment(&seg);
        }
        // Needs the symbol pass to have run; the flag is or-ed in so that an earlier kind such as
        // TESS_SYM_ABS survives.
        if (named) {
            tess_sym_t *ps = tess_find_symbol(d->name);
            DB_ASSERT(ps != NULL);
            if (ps)
                ps->kind |= TESS_SYM_DABS;
        }
    });

    map_data_list_to_segments();

    tmf_sort_lines();
    each<const char>(tmf_get_line_objects(), [](const char *obj) {
        tess_add_file(obj);
        sdb_t *module = sdb_read(obj);
        const char *prev_file = nullptr;
        each<tmf_line_t>(tmf_get_lines(obj), [&](tmf_line_t *l) {
            tess_psect_t *ps = tess_find_psect(l->tmfln_psect);
            if (!ps || !tess_is_code_space(ps->ps_space))
                return;
            // Without an SDB file no descriptor was chosen: nothing to filter by.
            uint32_t width = machine_current ? machine_current->min_insn_width : 0;
            // Width 0 must be tested first, since it can't be a divisor. With width 2 a line at
            // 0x101 gets no record, but its source file is still registered below.
            if (width == 0 || l->tmfln_addr % width == 0) {
                tess_line_t rec = {};
                rec.file = tess_add_file(l->tmfln_file);
                rec.addr = l->tmfln_addr;
                rec.kind = TESS_LINE_SYM;
                rec.line = l->tmfln_line;
                rec.psect = ps;
                // Line addresses are in the psect's units, segments in load units: 0x80 with delta
                // 2 is looked up as 0x100.
                rec.seg = segment_for(l->tmfln_addr * ps->ps_delta, ps->ps_space);
                tess_add_line(&rec);
            }
            // Compares with the preceding line only, so a run of lines from one source is handled
            // once, and a source that comes back after another is handled again.
            if (prev_file && strcmp(prev_file, l->tmfln_file) == 0)
                return;
            prev_file = l->tmfln_file;
            const char *src = strcache_dup(l->tmfln_file);
            // An assembler module collects its sources itself; in other modules an assembler
            // source is added to its own SDB entry instead.
            if (module->sdb_sclass == sc_asmodule)
                sdb_add_file(module, src, 0);
            else if (fileid_is_asm_fid(fileid(src))) {
                sdb_t *own = sdb_read(src);
                sdb_add_file(own, src, 0);
            }
        });
    });
    return true;
}
