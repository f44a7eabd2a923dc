// Memory layout: sorted lists of inclusive address ranges, the linker classes
// that own them, the memory spaces that group classes, and the psects placed
// in a class. Everything is plain singly linked heap records.
//
// A range list is a pointer to its first element (null when empty), sorted
// by lo, no two ranges sharing an address. Lists returned by queries are new
// and freed by the caller with lists_freeRanges unless noted otherwise.
// Names are interned strings.
#pragma once
#include <cstdint>

struct vec_t;

struct lists_range_t {
    uint32_t lo;          // first address
    uint32_t hi;          // last address, inclusive
    lists_range_t *next;
};

struct lists_psect_t {
    const char *name;
    uint32_t kind;        // index into the caller's table of psect kinds
    const char *description; // report text, or null
    uint32_t length;      // in the class's units
    uint32_t link;
    uint32_t load;
    lists_psect_t *next;
};

struct lists_space_t;

struct lists_class_t {
    const char *name;
    uint32_t kind;
    lists_psect_t *psects;
    uint32_t load;        // added to each range group's start in the option text; 0 = none
    uint32_t overrun;     // 0 = none
    lists_range_t *ranges; // addresses of the class
    lists_range_t *used;   // addresses taken
    lists_range_t *reserved; // set aside, not yet committed to used
    lists_class_t *next;
    lists_space_t *space;
    uint32_t number;
    uint32_t boundary;    // ranges added are split at its multiples; 0 = unsplit
    uint8_t hide;         // kept out of the memory summaries
};

struct lists_space_t {
    const char *name;
    uint32_t number;
    const char *description;
    lists_class_t *classes;
    uint32_t kind;
    lists_space_t *next;
    uint32_t cleared;     // ranges or classes were freed by a clear operation
    uint8_t hidden;       // kept out of the memory summaries
    uint8_t data;         // a data space
    uint8_t replaced;     // an option replaced the space's ranges
    uint32_t used;        // bytes used, for the summaries
};

// Which range list of a class an operation works on.
enum : uint32_t { LISTS_RANGES = 0, LISTS_USED = 1, LISTS_RESERVED = 2 };

// Allocation modes of lists_allocBlock.
enum : uint32_t { LISTS_ALLOC_USE = 1, LISTS_ALLOC_RESERVE = 2, LISTS_ALLOC_QUERY = 3 };

// Size units of lists_convertUnits; 0 is no unit.
enum : uint32_t { LISTS_UNIT_NONE = 0, LISTS_UNIT_BITS = 1, LISTS_UNIT_BYTES = 2, LISTS_UNIT_WORDS = 3 };

// Sort keys of lists_sortPsects.
enum : int { LISTS_SORT_LINK = 1, LISTS_SORT_LOAD = 2, LISTS_SORT_LENGTH = 3 };

struct lists_psect_flag_t {
    uint32_t bit;
    char letter;
    const char *name;
};
// w write, x exec, s noprog, f fake; ended by a row of zeros.
extern const lists_psect_flag_t lists_psectFlags[];

// One row of a caller's psect kind table, ended by a null name.
struct lists_kindname_t {
    const char *name;
    uint32_t value;
};

// Range lists.
void lists_addRange(lists_range_t **mrp, uint32_t lo, uint32_t hi, int merge);
void lists_addRangePaged(lists_range_t **mrp, uint32_t lo, uint32_t hi, uint32_t page, int merge);
int lists_rangeContains(const lists_range_t *list, uint32_t addr);
lists_range_t *lists_copyRanges(const lists_range_t *list);
void lists_freeRanges(lists_range_t *list);
uint32_t lists_sizeAndFreeRanges(lists_range_t *list);
lists_range_t *lists_subtractRanges(const lists_range_t *a, const lists_range_t *b);
lists_range_t *lists_intersectRanges(const lists_range_t *a, const lists_range_t *b);
void lists_emitRangeSymbols(const lists_range_t *list, const char *name);
// The same lines, each handed to the sink instead of standard output.
void lists_writeRangeSymbols(const lists_range_t *list, const char *name, void (*sink)(const char *line));

// Classes.
lists_class_t *lists_addClass(lists_space_t *ms, const char *name, uint32_t kind, uint32_t load,
                              uint32_t overrun, uint32_t number);
lists_class_t *lists_findClass(const lists_space_t *space, const char *name);
lists_class_t *lists_findClassInSpaces(const lists_space_t *spaces, const char *name);
void lists_collectSpaceClasses(const lists_space_t *space, const char *prefix, vec_t *list);
void lists_collectClasses(const lists_space_t *spaces, const char *prefix, vec_t *list);
void lists_unlinkClass(lists_space_t *space, lists_class_t *cls);
void lists_addClassRange(lists_class_t *cp, uint32_t list_kind, uint32_t lo, uint32_t hi, uint32_t page);
void lists_addClassRangeUnmerged(lists_class_t *cp, uint32_t list_kind, uint32_t lo, uint32_t hi);
void lists_addRangeToClasses(lists_space_t *space, uint32_t list_kind, uint32_t lo, uint32_t hi,
                             uint32_t page);
void lists_addRepeatedRange(lists_class_t *cp, uint32_t list_kind, uint32_t lo, uint32_t hi,
                            uint32_t step);
lists_range_t *lists_adjustRange(lists_class_t *cp, uint32_t old_lo, uint32_t new_lo, uint32_t new_hi);
void lists_commitReserved(lists_space_t *space);
void lists_clearReserved(lists_space_t *space);
void lists_clearClassRanges(lists_class_t *cls);
void lists_clearSpaceRanges(lists_space_t *space);
void lists_clearSpace(lists_space_t *space);
lists_class_t *lists_intersectClassRanges(lists_class_t *cls, lists_class_t *other, int take_used);

// Queries.
int lists_classContains(uint32_t addr, const lists_class_t *cls);
int lists_spaceContains(uint32_t addr, const lists_space_t *space);
int lists_spacesContain(uint32_t addr, const lists_space_t *spaces, uint32_t number);
int lists_rangeIsFree(const lists_range_t *range, const lists_class_t *cls);
uint32_t lists_classFreeSize(const lists_class_t *cls);
uint32_t lists_spaceFreeSize(const lists_space_t *space);
uint32_t lists_classTop(const lists_class_t *cls);
uint32_t lists_classFreeTop(const lists_class_t *cls);
uint32_t lists_classFreeBottom(const lists_class_t *cls);

// Allocation. The block found is returned as a one-element list of the
// caller's (lists_freeRanges); null when nothing fits.
lists_range_t *lists_allocBlock(lists_space_t *space, lists_class_t *cls, uint32_t size, uint32_t mode);
lists_range_t *lists_allocBlockEnd(lists_space_t *space, lists_class_t *cls, uint32_t size,
                                   uint32_t mode, int from_top);
// The module's own record, replaced by the next call; {0, 0xFFFFFFFF} when
// nothing is free.
const lists_range_t *lists_largestFreeBlock(const lists_class_t *cls);
// A one-element list of the caller's, or null.
lists_range_t *lists_smallestFreeBlock(const lists_class_t *cls);

// Linker option text and class specifications. The parsers report malformed
// text with a fatal message; they return 1 when the text was taken whole.
const char *lists_classOptionText(const lists_class_t *cls, const char *p1, const char *p2);
int lists_parseClassSpec(lists_class_t *cls, const char *text);
int lists_parseSpaceSpec(const char *text, lists_space_t **mspp);
int lists_parseNumber(const char **text, uint32_t *value);

// Spaces.
lists_space_t *lists_addSpace(lists_space_t **mspp, const lists_space_t *templ);
lists_space_t *lists_findSpace(const lists_space_t *spaces, const char *name);
void lists_replaceSpace(lists_space_t **mspp, lists_space_t *old_space, lists_space_t *new_space);
void lists_removeSpace(lists_space_t **mspp, lists_space_t *space);
// Deep copies; a copied class carries ranges and used, not psects or reserved.
lists_space_t *lists_copySpaces(const lists_space_t *spaces);
lists_class_t *lists_copyClasses(const lists_class_t *classes, lists_space_t *owner);
// Frees spaces and their classes, with each class's range lists and psects.
void lists_freeSpaces(lists_space_t *spaces);

// Psects.
void lists_addPsect(lists_class_t *cls, const char *name, uint32_t kind, const char *description,
                    uint32_t link, uint32_t load, uint32_t length);
void lists_appendPsect(lists_psect_t *chain, lists_psect_t *psect);
lists_psect_t *lists_findPsect(const lists_class_t *cp, const char *psect_name);
lists_psect_t *lists_lookupPsect(const lists_class_t *cls, const char *name);
uint32_t lists_psectKindByPrefix(const lists_class_t *cls, const char *name);
void lists_sortPsects(lists_class_t *cls, int key);
uint32_t lists_psectUsage(lists_class_t *cls, const lists_kindname_t *kinds);

// Numbers.
double lists_percent(double part, double whole);
uint32_t lists_convertUnits(uint32_t value, uint32_t from, uint32_t to);
const char *lists_psectFlagsToString(uint32_t flags);
uint32_t lists_psectFlagsFromString(const char *str);
