/*
 * Stores the bytes of a text with the relocations, range-checks and conditions attached to it.
 * Bytes go into the image first, because objtext_setReloc accepts a relocation only where each
 * byte it covers is present. Every placement is kept in the order it was set, and those covering
 * bytes are also listed by offset, which lets lookups use a binary search or a forward-moving
 * cursor. Whatever is accepted belongs to the store and is freed with it; what is refused stays
 * with the caller.
 */
#include "objtext.h"

#include <cstdlib>

#include "alloc.h"
#include "alloc_bulk.h"
#include "hexdata.h"
#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "objreloc.h"
#include "vector.h"

namespace {

objerr_t *errors_of(const objtext_t *text)
{
    return objcode_getErrors(text->owner);
}

// Empties the four vectors but keeps them for reuse. The covering vector shares its pointers with
// placements, so it is only cleared; freeing its elements would free them twice. Placements go
// back through alloc_bulk_free with their size, conditions through free, matching how each was
// allocated.
void free_placements(objtext_t *text)
{
    for (uint32_t i = 0; i < vec_size(text->placements); i++) {
        objtext_reloc_t *p = static_cast<objtext_reloc_t *>(vec_elementAt(text->placements, i));
        objreloc_free(p->reloc);
        alloc_bulk_free(p, sizeof *p);
    }
    vec_clear(text->placements);
    vec_clear(text->covering);
    for (uint32_t i = 0; i < vec_size(text->rangeChecks); i++)
        objreloc_free(static_cast<objreloc_t *>(vec_elementAt(text->rangeChecks, i)));
    vec_clear(text->rangeChecks);
    for (uint32_t i = 0; i < vec_size(text->conditions); i++) {
        objtext_cond_t *c = static_cast<objtext_cond_t *>(vec_elementAt(text->conditions, i));
        objcmplx_free(c->expr);
        free(c);
    }
    vec_clear(text->conditions);
}

const objtext_reloc_t *covering_at(const objtext_t *text, uint32_t index)
{
    // index is always below the size: read the array directly, as this is
    // asked several times for every relocation
    return static_cast<const objtext_reloc_t *>(text->covering->data[index]);
}

// The number of covering placements that start at or before offset.
uint32_t covering_upto(const objtext_t *text, uint64_t offset)
{
    // With placements at 0, 4 and 10 and offset 6, the last starts too late; mid 1 (4) moves lo to
    // 2, mid 2 (10) moves hi to 2, and the answer is 2.
    uint32_t lo = 0, hi = vec_size(text->covering);
    // most placements come in offset order: the last one is the usual answer
    if (hi && covering_at(text, hi - 1)->offset <= offset)
        return hi;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (covering_at(text, mid)->offset <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The placement covering the byte; placements never overlap, so it can
// only be the last one starting at or before it.
const objtext_reloc_t *covering_byte(const objtext_t *text, uint64_t offset)
{
    const uint32_t n = covering_upto(text, offset);
    if (!n)
        return nullptr;
    const objtext_reloc_t *p = covering_at(text, n - 1);
    // Starting before the byte is not enough, it must also reach it: 4 bytes placed at 10 cover 13
    // (13 - 10 = 3 < 4) but not 14.
    return offset - p->offset < objreloc_getByteCount(p->reloc) ? p : nullptr;
}

// Answers true for an index out of range, after recording the error, so callers can return at
// once.
bool bad_index(const objtext_t *text, const vec_t *v, uint32_t index)
{
    if (index < vec_size(v))
        return false;
    objerr_add(errors_of(text), OBJERR_BAD_INDEX);
    return true;
}

} // namespace

objtext_t *objtext_new(objcode_t *model)
{
    objtext_t *text = static_cast<objtext_t *>(alloc_zeroed(sizeof *text));
    // The image comes first because it is the one part whose failure is handled; at this point
    // only the struct needs freeing. The error goes through model, as the owner is not set yet.
    text->image = hex_new();
    if (!text->image) {
        free(text);
        objerr_add(objcode_getErrors(model), OBJERR_NOMEM);
        return nullptr;
    }
    text->owner = model;
    text->placements = vec_new();
    text->covering = vec_new();
    text->rangeChecks = vec_new();
    text->conditions = vec_new();
    return text;
}

int objtext_free(objtext_t *text)
{
    if (!text)
        return 0;
    free_placements(text);
    vec_free(text->placements);
    vec_free(text->covering);
    vec_free(text->rangeChecks);
    vec_free(text->conditions);
    hex_free(text->image);
    free(text);
    return 0;
}

// Leaves an empty store ready for new bytes, with its vectors and image object still allocated.
void objtext_clear(objtext_t *text)
{
    if (!text)
        return;
    free_placements(text);
    hex_clear(text->image);
}

uint32_t objtext_getByteCount(const objtext_t *text)
{
    return text ? static_cast<uint32_t>(hex_getByteCount(text->image)) : 0;
}

uint32_t objtext_getLoAddr(const objtext_t *text)
{
    // The image reports an empty image as an error; an empty store is not one.
    return objtext_getByteCount(text) ? static_cast<uint32_t>(hex_getLoAddr(text->image)) : 0;
}

uint32_t objtext_getHiAddr(const objtext_t *text)
{
    return objtext_getByteCount(text) ? static_cast<uint32_t>(hex_getHiAddr(text->image)) : 0;
}

bool objtext_put(objtext_t *text, const char *description, uint32_t offset, const uint8_t *bytes, uint32_t count)
{
    if (!text)
        return false;
    if (!bytes || !description || !*description) {
        objerr_add(errors_of(text), OBJERR_NULL);
        return false;
    }
    // Has to precede the range check, where count - 1 would wrap for 0.
    if (count == 0)
        return true;
    // Written as a subtraction so that nothing overflows. From offset 0xFFFFFFFE, 2 bytes fit (1 >
    // 1 is false) and 3 are refused (2 > 1).
    if (count - 1 > UINT32_MAX - offset) {
        objerr_add(errors_of(text), OBJERR_BAD_INDEX);
        return false;
    }
    // Clashes are found here rather than read back from the image's error
    // stack: that stack is the whole process's, and the hex engine keeps
    // its own reports on it while it reads objects. Bytes stored for the
    // first time, the usual case, cannot clash and go in as one run.
    if (hex_putFresh(text->image, offset, bytes, count))
        return true;
    // Storing a byte again with the same value is accepted; only a different value clashes. Bytes
    // ahead of the clashing one stay stored when this returns false.
    for (uint32_t i = 0; i < count; i++) {
        const uint64_t at = uint64_t(offset) + i;
        const bool clash = hex_hasByte(text->image, at) && hex_getByte(text->image, at) != bytes[i];
        if (clash || !hex_putByte(text->image, at, bytes[i])) {
            objerr_add(errors_of(text), OBJERR_TEXT_CLASH, description, static_cast<unsigned>(at));
            return false;
        }
    }
    return true;
}

// Continues right after the highest stored byte, ignoring gaps below it, and starts at 0 when
// empty: with bytes at 0 to 3 and at 8, the next one goes to 9.
bool objtext_append(objtext_t *text, const char *description, const uint8_t *bytes, uint32_t count)
{
    if (!text)
        return false;
    // Kept in 64 bits so that a top byte at 0xFFFFFFFF gives a value the next test can refuse
    // instead of wrapping to 0.
    uint64_t next = objtext_getByteCount(text) ? hex_getHiAddr(text->image) + 1 : 0;
    if (next > UINT32_MAX) {
        objerr_add(errors_of(text), OBJERR_BAD_INDEX);
        return false;
    }
    return objtext_put(text, description, static_cast<uint32_t>(next), bytes, count);
}

bool objtext_hasByte(const objtext_t *text, uint32_t offset)
{
    return text && hex_hasByte(text->image, offset);
}

// The search includes from itself. When nothing is found, *at is left untouched.
bool objtext_findByte(const objtext_t *text, uint32_t from, uint32_t *at)
{
    if (!objtext_hasByte(text, from)) {
        // The image skips rows and pages it does not have.
        const uint64_t found = text ? hex_findByte(text->image, from, UINT32_MAX) : 0;
        // from itself is known to be absent, so a real hit must lie above it. A null text arrives
        // as 0 and fails here too.
        if (found <= from)
            return false;
        from = static_cast<uint32_t>(found);
    }
    *at = from;
    return true;
}

// A missing byte reads as 0, the same as a stored 0; objtext_hasByte separates the two.
uint8_t objtext_getByte(const objtext_t *text, uint32_t offset)
{
    return objtext_hasByte(text, offset) ? hex_getByte(text->image, offset) : 0;
}

uint32_t objtext_getRun(const objtext_t *text, uint32_t offset, uint32_t max, uint8_t *out)
{
    return text ? hex_getRun(text->image, offset, max, out) : 0;
}

// All checks come before the placement is allocated, so a refusal changes nothing and the
// relocation is still the caller's to free.
bool objtext_setReloc(objtext_t *text, uint32_t offset, objreloc_t *reloc)
{
    if (!text)
        return false;
    if (!reloc) {
        objerr_add(errors_of(text), OBJERR_NULL);
        return false;
    }
    if (objreloc_isRangeCheck(reloc)) {
        objerr_add(errors_of(text), OBJERR_RELOC_SPEC);
        return false;
    }
    const uint64_t n = objreloc_getByteCount(reloc);
    // Placements never overlap, so the last one ends highest: one placed
    // after its end, the usual case, covers nothing placed before.
    const uint32_t placed = vec_size(text->covering);
    const objtext_reloc_t *last = placed ? covering_at(text, placed - 1) : nullptr;
    // A last placement of 4 bytes at 8 ends at 12, so a new one at 12 or later skips the clash
    // lookups below.
    const bool after_all = !last || uint64_t(last->offset) + objreloc_getByteCount(last->reloc) <= offset;
    // Walks from the highest byte down to the first; testing before the decrement lets the
    // unsigned counter stop at 0. Adding in 64 bits keeps an offset near the top from wrapping to
    // low addresses.
    for (uint64_t k = n; k-- > 0;) {
        const uint64_t at = uint64_t(offset) + k;
        if (!hex_hasByte(text->image, at)) {
            objerr_add(errors_of(text), OBJERR_MISSING_TEXT);
            return false;
        }
        if (!after_all && covering_byte(text, at)) {
            objerr_add(errors_of(text), OBJERR_RELOC_CLASH);
            return false;
        }
    }
    objtext_reloc_t *p = static_cast<objtext_reloc_t *>(alloc_bulk(sizeof *p));
    p->reloc = reloc;
    p->offset = offset;
    // Keeps covering sorted, which covering_upto depends on. For a placement between others, the
    // number of those starting at or before offset is exactly its index.
    if (n && after_all)
        vec_add(text->covering, p);
    else if (n)
        vec_insertAt(text->covering, p, covering_upto(text, offset));
    vec_add(text->placements, p);
    return true;
}

bool objtext_hasReloc(const objtext_t *text, uint32_t offset)
{
    return objtext_getReloc(text, offset) != nullptr;
}

const objtext_reloc_t *objtext_getReloc(const objtext_t *text, uint32_t offset)
{
    return text ? covering_byte(text, offset) : nullptr;
}

// Does the same lookup as objtext_getReloc for callers that walk offsets upward. The cursor holds
// the number of covering placements starting at or before offset, so each step resumes where the
// last ended. Start it at 0.
const objtext_reloc_t *objtext_getRelocFrom(const objtext_t *text, uint32_t offset, uint32_t *cursor)
{
    if (!text)
        return nullptr;
    const uint32_t n = vec_size(text->covering);
    // Clamped because clearing the store may leave a cursor beyond the current size.
    uint32_t i = *cursor <= n ? *cursor : n;
    if (i && covering_at(text, i - 1)->offset > offset)
        i = covering_upto(text, offset); // the walk went back
    while (i < n && covering_at(text, i)->offset <= offset)
        i++;
    *cursor = i;
    if (!i)
        return nullptr;
    const objtext_reloc_t *p = covering_at(text, i - 1);
    return offset - p->offset < objreloc_getByteCount(p->reloc) ? p : nullptr;
}

// Takes the cursor left by objtext_getRelocFrom, which is the index of the first placement after
// that offset. With 4 bytes placed at 0 and another placement at 10, asking for offset 5 finds
// none and leaves cursor 1, and this then gives 10.
bool objtext_nextRelocStart(const objtext_t *text, uint32_t cursor, uint32_t *offset)
{
    if (!text || cursor >= vec_size(text->covering))
        return false;
    *offset = covering_at(text, cursor)->offset;
    return true;
}

uint32_t objtext_countRelocs(const objtext_t *text)
{
    return text ? vec_size(text->placements) : 0;
}

// The index follows the order of the objtext_setReloc calls, not the offsets.
const objtext_reloc_t *objtext_getRelocAt(const objtext_t *text, uint32_t index)
{
    if (!text || bad_index(text, text->placements, index))
        return nullptr;
    return static_cast<const objtext_reloc_t *>(vec_elementAt(text->placements, index));
}

// The counterpart of objtext_setReloc: range-checks cover no bytes, so they are kept in a list
// without an offset. An accepted one is freed with the store.
bool objtext_addRangeCheck(objtext_t *text, objreloc_t *reloc)
{
    if (!text)
        return false;
    if (!reloc) {
        objerr_add(errors_of(text), OBJERR_NULL);
        return false;
    }
    if (!objreloc_isRangeCheck(reloc)) {
        objerr_add(errors_of(text), OBJERR_RELOC_SPEC);
        return false;
    }
    vec_add(text->rangeChecks, reloc);
    return true;
}

uint32_t objtext_countRangeChecks(const objtext_t *text)
{
    return text ? vec_size(text->rangeChecks) : 0;
}

objreloc_t *objtext_getRangeCheck(const objtext_t *text, uint32_t index)
{
    if (!text || bad_index(text, text->rangeChecks, index))
        return nullptr;
    return static_cast<objreloc_t *>(vec_elementAt(text->rangeChecks, index));
}

// Accepts an offset whether or not a byte is stored there. The expression belongs to the store
// once this answers true.
bool objtext_addCondition(objtext_t *text, uint32_t offset, objcmplx_t *expr)
{
    if (!text)
        return false;
    if (!expr) {
        objerr_add(errors_of(text), OBJERR_NULL);
        return false;
    }
    if (objcmplx_isRangeCheck(expr)) {
        objerr_add(errors_of(text), OBJERR_RELOC_SPEC);
        return false;
    }
    objtext_cond_t *c = static_cast<objtext_cond_t *>(alloc_zeroed(sizeof *c));
    c->expr = expr;
    c->offset = offset;
    // kept sorted by offset; the writer walks them beside the bytes
    uint32_t at = vec_size(text->conditions);
    // Searching from the end is short when conditions arrive in order, and stopping at an equal
    // offset keeps those in the order added. With 2, 6, 6 present, 4 goes in at index 1 and
    // another 6 at index 3.
    while (at > 0 && static_cast<objtext_cond_t *>(vec_elementAt(text->conditions, at - 1))->offset > offset)
        at--;
    vec_insertAt(text->conditions, c, at);
    return true;
}

uint32_t objtext_countConditions(const objtext_t *text)
{
    return text ? vec_size(text->conditions) : 0;
}

// The index follows ascending offsets, so adding a condition can shift the indexes of later ones.
const objtext_cond_t *objtext_getCondition(const objtext_t *text, uint32_t index)
{
    if (!text || bad_index(text, text->conditions, index))
        return nullptr;
    return static_cast<const objtext_cond_t *>(vec_elementAt(text->conditions, index));
}
