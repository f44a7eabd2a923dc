/*
 * Holds the whole in-memory object: records, symbols, psects, segments, functions, spaces,
 * listings and the error list that its parts report to. objcode_new makes the containers once,
 * objcode_reset empties them and restores the defaults, and objcode_free resets before it releases
 * the containers. The need functions look an item up and create and register it when it is absent,
 * while the find and get functions never create anything. Accessors accept a null object and
 * return a neutral value; those that take a position also record an error when it is out of range.
 */
#include "objcode.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "hash.h"
#include "matrix.h"
#include "objbyteorder.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objrec.h"
#include "objseg.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "ptrset.h"
#include "skiplist.h"
#include "stringcache.h"
#include "vector.h"

namespace {

const char *const default_machine = "Veltrona 8-bit ZEP";

// The table still holds the freed pointers after a pass with this callback, so it has to be
// cleared straight afterwards, as objcode_reset does. The same goes for the two callbacks below.
int free_psect(void *, const void *, void *value)
{
    objpsect_free(static_cast<objpsect_t *>(value));
    return 0;
}

int free_segment(void *, const void *, void *value)
{
    objseg_free(static_cast<objseg_t *>(value));
    return 0;
}

int free_function(void *, const void *, void *value)
{
    objfunc_free(static_cast<objfunc_t *>(value));
    return 0;
}

// Frees the elements of a vector with their free function and empties it.
template <typename element_t, typename free_t>
void clear_owned(vec_t *v, free_t free_element)
{
    // The vector is emptied only after the loop, which reads the elements through it, and stays
    // allocated for reuse.
    for (uint32_t i = 0; i < vec_size(v); i++)
        free_element(static_cast<element_t *>(vec_elementAt(v, i)));
    vec_clear(v);
}

int compare_names(const void *a, const void *b)
{
    // The sort passes pointers to the elements, which are themselves string pointers, hence the
    // extra level.
    return strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// Psects of a space by name, those without a name last.
int compare_psects(const void *a, const void *b)
{
    const char *x = objpsect_getName(*static_cast<const objpsect_t *const *>(a));
    const char *y = objpsect_getName(*static_cast<const objpsect_t *const *>(b));
    // An unnamed x against a named y gives 1 - 0 = 1 and sorts later; the reverse gives -1, and
    // two unnamed psects compare equal.
    if (!x || !y)
        return !x - !y;
    return strcmp(x, y);
}

// Sorts in place and hands back the same vector, so a call can be wrapped round the one that
// collects the keys.
vec_t *sorted(vec_t *names)
{
    vec_sort(names, compare_names);
    return names;
}

// The width only grows: at 5, a four-letter name changes nothing and a seven-letter one makes it
// 7. A null name counts as empty, and objcode_reset takes the widths back to 0.
void widen(uint32_t *width, const char *name)
{
    const size_t n = name ? strlen(name) : 0;
    if (n > *width)
        *width = static_cast<uint32_t>(n);
}

// count is exclusive, so with a count of 0 every index is bad. obj must not be null, since the
// error is recorded in it; callers test that first.
bool bad_index(objcode_t *obj, uint32_t index, uint32_t count)
{
    if (index < count)
        return false;
    objerr_add(obj->errors, OBJERR_BAD_INDEX);
    return true;
}

} // namespace

objcode_t *objcode_new()
{
    // Zeroed memory leaves the slots of spaces.list and spaces.psects null, which objcode_reset
    // depends on when it walks them all before any space exists.
    objcode_t *obj = static_cast<objcode_t *>(alloc_zeroed(sizeof *obj));
    obj->errors = objerr_new();
    obj->records.list = vec_new();
    obj->records.byteorder = objbyteorder_default();
    obj->symbols.list = vec_new();
    // Psects are always visited by sorted name, so the table's size shows
    // only in the lookups: an assembled source can name thousands.
    obj->psects.table = hash_new(1031, hash_strhash, hash_strcmp);
    obj->segments.table = hash_new(37, hash_strhash, hash_strcmp);
    obj->functions.table = skiplist_new(hash_strhash, hash_strcmp, nullptr, __FILE__, __LINE__);
    obj->functions.sigargs = vec_new();
    obj->functions.sigargIndex = matrix_new(2);
    obj->functions.alignments.list = vec_new();
    obj->functions.alignments.index = matrix_new(2);
    obj->listings.inputs = vec_new();
    obj->listings.outputs = vec_new();
    obj->listing.text = objtext_new(obj);
    // The reset comes last because it clears the containers made above; it also fills in the
    // version, the machine and the other defaults. On failure objcode_free takes the new object
    // down again.
    if (!obj->listing.text || !objcode_reset(obj)) {
        objcode_free(obj);
        return nullptr;
    }
    return obj;
}

int objcode_free(objcode_t *obj)
{
    if (!obj)
        return 0;
    // Frees the elements while the containers that lead to them still exist.
    objcode_reset(obj);
    vec_free(obj->records.list);
    vec_free(obj->symbols.list);
    hash_free(obj->psects.table);
    hash_free(obj->segments.table);
    skiplist_free(obj->functions.table);
    vec_free(obj->functions.sigargs);
    matrix_free(obj->functions.sigargIndex);
    vec_free(obj->functions.alignments.list);
    matrix_free(obj->functions.alignments.index);
    vec_free(obj->listings.inputs);
    vec_free(obj->listings.outputs);
    objtext_free(obj->listing.text);
    // objcode_reset leaves the errors alone, so they are released only here.
    objerr_free(obj->errors);
    free(obj);
    return 0;
}

// Can be used on a live object to empty it for another load. Recorded errors survive;
// objcode_clearErrors removes those.
bool objcode_reset(objcode_t *obj)
{
    if (!obj)
        return false;
    clear_owned<objrec_t>(obj->records.list, objrec_free);
    obj->records.initd = 0;
    obj->records.byteorder = objbyteorder_default();
    if (!obj->records.byteorder)
        return false;

    obj->ident.record = nullptr;
    // An object that has been given no version of its own counts as 3.11.
    obj->ident.major = 3;
    obj->ident.minor = 11;
    obj->ident.machine = strcache_dup(default_machine);
    obj->ident.arch = nullptr;
    obj->ident.isa = nullptr;

    clear_owned<objsym_t>(obj->symbols.list, objsym_free);
    obj->symbols.namewidth = 0;
    // The tables are keyed by the names of the psects, so freed psects must not stay behind for a
    // later lookup to compare against.
    hash_forEach(obj->psects.table, nullptr, free_psect);
    hash_clear(obj->psects.table);
    obj->psects.namewidth = 0;
    obj->text.offset = 0;
    obj->text.psect = nullptr;
    hash_forEach(obj->segments.table, nullptr, free_segment);
    hash_clear(obj->segments.table);
    obj->segments.namewidth = 0;
    obj->start.offset = 0;
    obj->start.psect = nullptr;
    obj->start.has = 0;

    skiplist_forEach(obj->functions.table, nullptr, free_function);
    skiplist_clear(obj->functions.table);
    obj->functions.namewidth = 0;
    // The pairs are plain allocations without parts of their own, so free is enough.
    clear_owned<objcode_sigarg_t>(obj->functions.sigargs, free);
    matrix_clear(obj->functions.sigargIndex);
    // Each element is itself a vector, the functions of one alignment list, so vec_free is its
    // free function.
    clear_owned<vec_t>(obj->functions.alignments.list, vec_free);
    obj->functions.alignments.count = 0;
    matrix_clear(obj->functions.alignments.index);

    // Null means not set: the getters then supply a default and the matching has functions return
    // false.
    obj->fnconf.localPrefix = nullptr;
    obj->fnconf.argPrefix = nullptr;
    obj->fnconf.dataPsect = nullptr;
    obj->fnconf.depth = 0;
    // Kept apart from depth so that a depth of 0 that was set differs from none at all.
    obj->fnconf.hasDepth = 0;

    // Spaces sit at the index of their number with gaps between them, so all slots are visited;
    // count says how many are in use, not where they end.
    for (uint32_t n = 0; n < OBJCODE_SPACES; n++) {
        objspace_free(obj->spaces.list[n]);
        obj->spaces.list[n] = nullptr;
        // The psects in the set were freed above and compare_psects reads names through those
        // pointers, so the set may be discarded here but not searched or added to.
        ptrset_free(obj->spaces.psects[n]);
        obj->spaces.psects[n] = nullptr;
    }
    obj->spaces.count = 0;
    obj->spaces.namewidth = 0;

    // Only the vectors are emptied; their strings are not freed, unlike the elements passed to
    // clear_owned.
    vec_clear(obj->listings.inputs);
    vec_clear(obj->listings.outputs);
    obj->listings.namewidth = 0;
    objtext_clear(obj->listing.text);
    obj->listing.line = 0;
    obj->listing.width = 0;
    obj->listing.column = 0;
    obj->listing.end = 0;
    obj->listing.record = nullptr;
    return true;
}

objerr_t *objcode_getErrors(objcode_t *obj)
{
    return obj ? obj->errors : nullptr;
}

void objcode_clearErrors(objcode_t *obj)
{
    objerr_clear(objcode_getErrors(obj));
}

uint32_t objcode_getLastError(objcode_t *obj)
{
    return objerr_lastCode(objcode_getErrors(obj));
}

uint32_t objcode_countRecords(const objcode_t *obj)
{
    return obj ? vec_size(obj->records.list) : 0;
}

objrec_t *objcode_getRecord(objcode_t *obj, uint32_t index)
{
    // A null object has no error list, so that case returns null without recording anything.
    if (!obj || bad_index(obj, index, vec_size(obj->records.list)))
        return nullptr;
    return static_cast<objrec_t *>(vec_elementAt(obj->records.list, index));
}

objbyteorder_t *objcode_getByteOrder(const objcode_t *obj)
{
    return obj ? obj->records.byteorder : nullptr;
}

const char *objcode_getMachine(const objcode_t *obj)
{
    return obj ? obj->ident.machine : nullptr;
}

const char *objcode_getArch(const objcode_t *obj)
{
    return obj ? obj->ident.arch : nullptr;
}

const char *objcode_getIsa(const objcode_t *obj)
{
    return obj ? obj->ident.isa : nullptr;
}

uint32_t objcode_getMajorVersion(const objcode_t *obj)
{
    return obj ? obj->ident.major : 0;
}

uint32_t objcode_getMinorVersion(const objcode_t *obj)
{
    return obj ? obj->ident.minor : 0;
}

bool objcode_isVersionAtLeast(const objcode_t *obj, uint32_t major, uint32_t minor)
{
    // The minor number matters only when the majors are equal. For an object at 3.11, asking for
    // 3.9 or 2.40 is true and asking for 3.12 is false.
    return obj && (major < obj->ident.major || (major == obj->ident.major && obj->ident.minor >= minor));
}

uint32_t objcode_countSymbols(const objcode_t *obj)
{
    return obj ? vec_size(obj->symbols.list) : 0;
}

objsym_t *objcode_getSymbol(objcode_t *obj, uint32_t index)
{
    if (!obj || bad_index(obj, index, vec_size(obj->symbols.list)))
        return nullptr;
    return static_cast<objsym_t *>(vec_elementAt(obj->symbols.list, index));
}

objpsect_t *objcode_findPsect(const objcode_t *obj, const char *name)
{
    // A name that is not found gives null without an error, which objcode_needPsect relies on to
    // decide whether to create one.
    return obj && name ? static_cast<objpsect_t *>(hash_lookup(obj->psects.table, name)) : nullptr;
}

vec_t *objcode_getPsectNames(const objcode_t *obj)
{
    return obj ? sorted(hash_keys(obj->psects.table)) : nullptr;
}

vec_t *objcode_getSegmentNames(const objcode_t *obj)
{
    return obj ? sorted(hash_keys(obj->segments.table)) : nullptr;
}

vec_t *objcode_getFunctionNames(const objcode_t *obj)
{
    return obj ? sorted(skiplist_keys(obj->functions.table)) : nullptr;
}

uint32_t objcode_getStartOffset(const objcode_t *obj)
{
    return obj ? obj->start.offset : 0;
}

const char *objcode_getStartPsect(const objcode_t *obj)
{
    return obj ? obj->start.psect : nullptr;
}

// An offset of 0 can be a real start, so objcode_getStartOffset alone cannot show whether one was
// set.
bool objcode_hasStart(const objcode_t *obj)
{
    return obj && obj->start.has;
}

objseg_t *objcode_findSegment(const objcode_t *obj, const char *name)
{
    return obj && name ? static_cast<objseg_t *>(hash_lookup(obj->segments.table, name)) : nullptr;
}

objfunc_t *objcode_findFunction(const objcode_t *obj, const char *name)
{
    return obj && name ? static_cast<objfunc_t *>(skiplist_lookup(obj->functions.table, name)) : nullptr;
}

uint32_t objcode_countSigargs(const objcode_t *obj)
{
    return obj ? vec_size(obj->functions.sigargs) : 0;
}

// On failure neither output is written. The pointers are checked before the index, so a call with
// both wrong records only the null error.
bool objcode_getSigarg(objcode_t *obj, uint32_t index, uint16_t *caller, uint16_t *callee)
{
    if (!obj)
        return false;
    if (!caller || !callee) {
        objerr_add(obj->errors, OBJERR_NULL);
        return false;
    }
    if (bad_index(obj, index, vec_size(obj->functions.sigargs)))
        return false;
    const objcode_sigarg_t *p = static_cast<const objcode_sigarg_t *>(vec_elementAt(obj->functions.sigargs, index));
    *caller = p->caller;
    *callee = p->callee;
    return true;
}

uint32_t objcode_countAlignLists(const objcode_t *obj)
{
    return obj ? obj->functions.alignments.count : 0;
}

namespace {

// The limit is alignments.count, which is kept separately from the size of the vector, so the two
// must agree for the lookup below to hold.
vec_t *align_list(objcode_t *obj, uint32_t list)
{
    if (bad_index(obj, list, obj->functions.alignments.count))
        return nullptr;
    return static_cast<vec_t *>(vec_elementAt(obj->functions.alignments.list, list));
}

} // namespace

// A list that is empty and one that does not exist both give 0, but only the second records an
// error.
uint32_t objcode_countAlignListFunctions(objcode_t *obj, uint32_t list)
{
    vec_t *v = obj ? align_list(obj, list) : nullptr;
    return v ? vec_size(v) : 0;
}

objfunc_t *objcode_getAlignListFunction(objcode_t *obj, uint32_t list, uint32_t index)
{
    vec_t *v = obj ? align_list(obj, list) : nullptr;
    // Either index can fail; align_list has already recorded the error when the list itself is out
    // of range.
    if (!v || bad_index(obj, index, vec_size(v)))
        return nullptr;
    return static_cast<objfunc_t *>(vec_elementAt(v, index));
}

uint32_t objcode_countSpaces(const objcode_t *obj)
{
    return obj ? obj->spaces.count : 0;
}

// n is a rank among the spaces in use, not a space number; objcode_getSpace takes the number.
objspace_t *objcode_getSpaceAt(objcode_t *obj, uint32_t n)
{
    if (!obj || bad_index(obj, n, obj->spaces.count))
        return nullptr;
    for (objspace_t *space : obj->spaces.list)
        if (space && n-- == 0)
            return space;
    return nullptr;
}

// A number within range that no space uses gives null without an error; only a number past the
// table is reported.
objspace_t *objcode_getSpace(objcode_t *obj, uint32_t number)
{
    if (!obj)
        return nullptr;
    if (number >= OBJCODE_SPACES) {
        objerr_add(obj->errors, OBJERR_SPACE);
        return nullptr;
    }
    return obj->spaces.list[number];
}

// Unlike objcode_getSpace, a number past the table gives null without an error.
ptrset_t *objcode_getSpacePsects(const objcode_t *obj, uint32_t number)
{
    return obj && number < OBJCODE_SPACES ? obj->spaces.psects[number] : nullptr;
}

const char *objcode_getDataPsect(const objcode_t *obj)
{
    if (!obj)
        return nullptr;
    // The fallback looks like any other name to the caller; objcode_hasDataPsect shows whether one
    // was set.
    return obj->fnconf.dataPsect ? obj->fnconf.dataPsect : OBJ_ABS_PSECT;
}

bool objcode_hasDataPsect(const objcode_t *obj)
{
    return obj && obj->fnconf.dataPsect;
}

const char *objcode_getArgPrefix(const objcode_t *obj)
{
    if (!obj)
        return nullptr;
    // An unset prefix reads as empty, so callers with an object can use the result without a null
    // test.
    return obj->fnconf.argPrefix ? obj->fnconf.argPrefix : "";
}

bool objcode_hasArgPrefix(const objcode_t *obj)
{
    return obj && obj->fnconf.argPrefix;
}

const char *objcode_getLocalPrefix(const objcode_t *obj)
{
    if (!obj)
        return nullptr;
    return obj->fnconf.localPrefix ? obj->fnconf.localPrefix : "";
}

bool objcode_hasLocalPrefix(const objcode_t *obj)
{
    return obj && obj->fnconf.localPrefix;
}

uint32_t objcode_getMaxCallDepth(const objcode_t *obj)
{
    return obj ? obj->fnconf.depth : 0;
}

bool objcode_hasMaxCallDepth(const objcode_t *obj)
{
    return obj && obj->fnconf.hasDepth;
}

// Counts the inputs; the two getters below each check their index against their own vector.
uint32_t objcode_countListings(const objcode_t *obj)
{
    return obj ? vec_size(obj->listings.inputs) : 0;
}

const char *objcode_getListingInput(objcode_t *obj, uint32_t index)
{
    if (!obj || bad_index(obj, index, vec_size(obj->listings.inputs)))
        return nullptr;
    return static_cast<const char *>(vec_elementAt(obj->listings.inputs, index));
}

const char *objcode_getListingOutput(objcode_t *obj, uint32_t index)
{
    if (!obj || bad_index(obj, index, vec_size(obj->listings.outputs)))
        return nullptr;
    return static_cast<const char *>(vec_elementAt(obj->listings.outputs, index));
}

objtext_t *objcode_getListingText(const objcode_t *obj)
{
    return obj ? obj->listing.text : nullptr;
}

// Returns the psect already registered under the name, so repeated calls with one name share a
// single psect.
objpsect_t *objcode_needPsect(objcode_t *obj, const char *name)
{
    if (!obj || !name)
        return nullptr;
    objpsect_t *p = objcode_findPsect(obj, name);
    if (p)
        return p;
    p = objpsect_new(name, obj);
    if (!p)
        return nullptr;
    // The key is the psect's own name rather than the argument, which may not last as long as the
    // table entry.
    hash_insert(obj->psects.table, p->name, p);
    widen(&obj->psects.namewidth, p->name);
    return p;
}

objfunc_t *objcode_needFunction(objcode_t *obj, const char *name)
{
    if (!obj)
        return nullptr;
    // A null name finds nothing, so unlike in objcode_needPsect it is passed on to objfunc_new.
    objfunc_t *f = objcode_findFunction(obj, name);
    if (f)
        return f;
    f = objfunc_new(name, obj);
    if (!f)
        return nullptr;
    // As with psects the key belongs to the function, so the entry and the function must go
    // together; the cast only fits the key type of the list.
    skiplist_insert(obj->functions.table, const_cast<char *>(f->name), f, __FILE__, __LINE__);
    widen(&obj->functions.namewidth, f->name);
    return f;
}

// Makes the space on first use and, when psect is given, adds it to the space's set. A null psect
// just ensures that the space exists.
objspace_t *objcode_needSpace(objcode_t *obj, uint32_t number, objpsect_t *psect)
{
    if (!obj)
        return nullptr;
    if (number >= OBJCODE_SPACES) {
        objerr_add(obj->errors, OBJERR_SPACE);
        return nullptr;
    }
    objspace_t *space = obj->spaces.list[number];
    if (!space) {
        space = objspace_new(number, obj);
        if (!space)
            return nullptr;
        obj->spaces.list[number] = space;
        // Made together with the space, so a used slot has its set and the add below needs no test
        // of its own. The set is ordered by psect name, so a name must not change while its psect
        // is in it.
        obj->spaces.psects[number] = ptrset_new(compare_psects);
        obj->spaces.count++;
        widen(&obj->spaces.namewidth, objspace_getName(space));
    }
    if (psect)
        ptrset_add(obj->spaces.psects[number], psect);
    return space;
}
