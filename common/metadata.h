// The program-metadata file: facts about the compiled program handed from
// one pass to the next (feature attributes, printf/scanf features, the call
// graph with stack usage, interrupt levels and their roots, symbols).
//
// A handle keeps one file in memory. Failures set an error code in the
// handle (md_getError, md_getErrorString); operations on a missing handle
// return their empty result without a code.
#pragma once
#include <cstdint>
#include <cstdio>

#include "hash.h"
#include "vector.h"

// Declares the in-memory model of a program-metadata file and the functions that work on it. One
// handle ties the model together: three attribute tables map names to 64-bit values, and list
// sections hold functions, call edges, interrupt levels, roots and symbols. Functions and levels
// are added to a handle, edges and roots to one of those records, and the linking functions refuse
// to join records of two handles. Symbols are built on their own and join a handle through
// md_addSymbol. Checks that reject a value report it through the codes of this enum.
enum md_error_t : uint32_t {
    MD_OK = 0,
    MD_ERR_NULL = 1,
    MD_ERR_EMPTY = 2,
    MD_ERR_NOMEM = 3,
    MD_ERR_HDR_MAGIC = 4,
    MD_ERR_HDR_TITLE = 5,
    MD_ERR_HDR_VERSION = 6,
    MD_ERR_HDR_RESERVED = 7,
    MD_ERR_GEN_MAGIC = 8,
    MD_ERR_GEN_LIST = 9,
    MD_ERR_PRF_MAGIC = 10,
    MD_ERR_PRF_LIST = 11,
    MD_ERR_SCF_MAGIC = 12,
    MD_ERR_SCF_LIST = 13,
    // A source line of 0 was given to md_setFunctionSource; lines count from 1.
    MD_ERR_LINE = 14,
    // Either uses_cstack and a non-zero swstack would meet in one function, or is_recursive was
    // requested while uses_cstack is set.
    MD_ERR_STACK_CONFLICT = 15,
    // A function was named as its own duplicate.
    MD_ERR_CIRCULAR = 16,
    MD_ERR_FUNC_MAGIC = 17,
    MD_ERR_FUNC_LIST = 18,
    MD_ERR_CALLEE_NOFUNC = 19,
    // An edge index at or beyond the function's callee count was asked for.
    MD_ERR_CALLEE_MISSING = 20,
    MD_ERR_CALLEES_MAGIC = 21,
    MD_ERR_CALLEES_LIST = 22,
    // The level mask was zero, or had several bits where a single level is needed.
    MD_ERR_INTLEVEL_MASK = 23,
    MD_ERR_INTLEVEL_MAGIC = 24,
    MD_ERR_INTLEVEL_LIST = 25,
    MD_ERR_ROOT_NOFUNC = 26,
    MD_ERR_ROOT_MAGIC = 27,
    MD_ERR_ROOT_LIST = 28,
    // The two records to be linked belong to different handles.
    MD_ERR_FOREIGN = 29,
    MD_ERR_SYM_MAGIC = 30,
    MD_ERR_SYM_LIST = 31,
};

enum md_stkopt_t : uint32_t {
    // Zero is also what md_getStkopt gives when the attribute is absent, so md_hasStkopt is needed
    // to tell a stored 0 from none.
    MD_STKOPT_ATTR_UNKNOWN = 0,
    MD_STKOPT_ATTR_COMPILED = 1,
    MD_STKOPT_ATTR_HYBRID = 2,
    MD_STKOPT_ATTR_SOFTWARE = 3,
};

constexpr size_t MD_TAG_SIZE = 8;
constexpr size_t MD_TITLE_SIZE = 128;
constexpr size_t MD_RESERVED_SIZE = 128;
// Equals the sum of the leading members of md_metadata_t: magic 8, title 128, major and minor 2
// each, reserved 128, together 268. If one of those sizes changes, this number has to follow.
constexpr size_t MD_HEADER_SIZE = 268;

struct md_metadata_t;

struct md_attrsection_t {
    char tag[MD_TAG_SIZE];
    // Each value is a separately allocated cell that is overwritten in place, so setting a name
    // again keeps its key and its cell.
    hash_t *table; // name -> uint64_t cell
};

struct md_section_t {
    char tag[MD_TAG_SIZE];
    uint32_t nextid; // from 1; unused by the symbols section
    // Functions, edges and roots sit at the index equal to their id, which leaves slot 0 empty.
    // Interrupt levels sit at their bit number, and symbols are appended. Slots can be null, so a
    // loop over a list has to test each element.
    vec_t *list;
};

// Levels and roots carry one such pair for each kind of stack. On a level, used is the largest
// figure recorded through its roots, while alloc is set separately.
struct md_stack_t {
    uint32_t used;
    uint32_t alloc;
};

// One function and the edges that leave it. Its strings come from the string cache and are not
// freed with the record. The edges in callees are also listed in the owner's fcallees section, so
// md_freeFunction releases the vector but not the edges.
struct md_function_t {
    uint32_t id;
    md_metadata_t *owner;
    // A set of levels rather than one: 0x6 stands for levels 1 and 2.
    uint32_t intlevels;   // bit n = level n
    const char *file;
    uint32_t line;
    // Starts out equal to the symbol and stays so until md_setFunctionName replaces it.
    const char *name;     // the C-level name
    bool is_extern;
    const char *symbol;   // the assembler symbol, the function's key
    uint32_t hwstack;     // levels
    // Has to be 0 while uses_cstack is set; the setters of both fields refuse the combination.
    uint32_t swstack;     // bytes
    bool uses_cstack;
    bool is_recursive;
    uint8_t reserved;     // kept as read
    bool has_extern_call;
    vec_t *callees;       // md_callee_t, in order of addition
    // Null for none, otherwise another function of the same handle.
    md_function_t *duplicate;
};

// An edge of the call graph. md_addCallee keeps one edge per pair of caller and callee, however
// many calls there are, so the flags describe the pair and not a single call site.
struct md_callee_t {
    uint32_t id;
    // Null right after md_newCallee; a walk reports such an edge but goes no further along it.
    md_function_t *fcallee;
    md_function_t *fcaller;
    bool argcall;         // called to evaluate function arguments
    bool indirect;        // possibly called through a pointer
};

struct md_intlevel_t {
    // Follows the order of creation, not the level number: if level 2 is the first one added to a
    // new handle, it gets id 1 but sits in slot 2.
    uint32_t id;
    uint32_t mask;        // one bit: the level number
    const char *name;
    md_stack_t hwstack;   // levels
    md_stack_t swstack;   // bytes
    vec_t *roots;         // md_root_t
    md_metadata_t *owner;
};

// An entry point into the call graph for one level. A function may be a root of several levels and
// then has a separate record, with its own stack figures, in each.
struct md_root_t {
    uint32_t id;
    md_function_t *function;
    // Null until md_addRoot sets it; until then, stack figures set on the root are not passed up
    // to a level.
    md_intlevel_t *ilvl;
    md_stack_t hwstack;
    md_stack_t swstack;
};

// Two records with equal ids count as the same symbol, even if their other fields differ.
struct md_symbol_t {
    uint32_t id;          // non-zero; the key
    const char *lexname;
    const char *basename;
    uint32_t size;
    uint64_t address;
    // Bits accumulate: md_addSymbolFlags and a merge in md_addSymbol both OR them in.
    uint64_t flags;
    const char *file;
    uint32_t line;
    md_metadata_t *owner; // none until added to a handle
};

struct md_strbuff_t {
    char *buff;
    uint32_t size;
};

struct md_metadata_t {
    char magic[MD_TAG_SIZE];
    char title[MD_TITLE_SIZE];
    uint16_t major;
    uint16_t minor;
    uint8_t reserved[MD_RESERVED_SIZE];
    md_attrsection_t genattrs;
    md_attrsection_t prfattrs;
    md_attrsection_t scfattrs;
    md_section_t fcallees;
    md_section_t functions;
    // A second index over the records in functions. Lookups and md_countFunctions use this table,
    // so a function has to be entered both here and in the list.
    hash_t *byname;       // symbol -> md_function_t
    md_section_t introots;
    md_section_t intlvls;
    md_section_t symbols;
    uint32_t error;
    md_strbuff_t strbuff;
};

// The handle and the file.
md_metadata_t *md_new();
int md_free(md_metadata_t *m);
int md_read(md_metadata_t *m, FILE *fp);
int md_write(md_metadata_t *m, FILE *fp);
int md_dump(md_metadata_t *m, FILE *fp);
uint32_t md_getError(const md_metadata_t *m);
const char *md_getErrorString(uint32_t code);
int md_clearError(md_metadata_t *m);
const char *md_getTitle(const md_metadata_t *m);
uint16_t md_getVersionMajor(const md_metadata_t *m);
uint16_t md_getVersionMinor(const md_metadata_t *m);
int md_readString(FILE *fp, md_strbuff_t *sb, const char **out);
int md_readAttrList(FILE *fp, hash_t *table, md_strbuff_t *sb);
int md_writeAttrList(FILE *fp, hash_t *table);

// Attributes: general, printf and scanf tables.
int md_setAttribute(md_metadata_t *m, const char *name, uint64_t value);
int md_setPrintfAttribute(md_metadata_t *m, const char *name, uint64_t value);
int md_setScanfAttribute(md_metadata_t *m, const char *name, uint64_t value);
bool md_hasAttribute(md_metadata_t *m, const char *name);
bool md_hasPrintfAttribute(md_metadata_t *m, const char *name);
bool md_hasScanfAttribute(md_metadata_t *m, const char *name);
uint64_t md_getAttribute(md_metadata_t *m, const char *name);
uint64_t md_getPrintfAttribute(md_metadata_t *m, const char *name);
uint64_t md_getScanfAttribute(md_metadata_t *m, const char *name);
uint32_t md_countAttributes(const md_metadata_t *m);
uint32_t md_countPrintfAttributes(const md_metadata_t *m);
uint32_t md_countScanfAttributes(const md_metadata_t *m);
vec_t *md_getPrintfAttributeNames(md_metadata_t *m);
vec_t *md_getScanfAttributeNames(md_metadata_t *m);

int md_setStkopt(md_metadata_t *m, md_stkopt_t value);
md_stkopt_t md_getStkopt(md_metadata_t *m);
bool md_hasStkopt(md_metadata_t *m);
int md_setStkguideopt(md_metadata_t *m, uint32_t value);
uint32_t md_getStkguideopt(md_metadata_t *m);
bool md_hasStkguideopt(md_metadata_t *m);
int md_setOptimlevel(md_metadata_t *m, char level);
char md_getOptimlevel(md_metadata_t *m);
bool md_hasOptimlevel(md_metadata_t *m);
int md_setDebuggerHwstk(md_metadata_t *m, uint32_t value);
uint32_t md_getDebuggerHwstk(md_metadata_t *m);
bool md_hasDebuggerHwstk(md_metadata_t *m);
int md_setHwstkSize(md_metadata_t *m, uint32_t value);
uint32_t md_getHwstkSize(md_metadata_t *m);
bool md_hasHwstkSize(md_metadata_t *m);
// The "stbisypw" attribute, 1 when absent.
uint32_t md_getStbisypw(md_metadata_t *m);

// The printf and scanf feature flags, in dump order.
struct md_flag_t {
    const char *name;
    uint32_t mask;
};
extern const md_flag_t md_printf_flags[];
extern const uint32_t md_printf_flag_count;
extern const md_flag_t md_scanf_flags[];
extern const uint32_t md_scanf_flag_count;

// Functions.
md_function_t *md_addFunction(md_metadata_t *m, const char *symbol);
bool md_hasFunction(md_metadata_t *m, const char *symbol);
md_function_t *md_findFunction(md_metadata_t *m, const char *symbol);
uint32_t md_countFunctions(const md_metadata_t *m);
md_function_t *md_getFunctionAt(const md_metadata_t *m, uint32_t index);
int md_setFunctionIntLevels(md_function_t *f, uint32_t mask);
uint32_t md_getFunctionIntLevels(const md_function_t *f);
int md_setFunctionSource(md_function_t *f, const char *file, uint32_t line);
const char *md_getFunctionSourceFile(const md_function_t *f);
uint32_t md_getFunctionSourceLine(const md_function_t *f);
int md_setFunctionName(md_function_t *f, const char *name);
const char *md_getFunctionName(const md_function_t *f);
const char *md_getFunctionSymbol(const md_function_t *f);
int md_setFunctionSwStackUsed(md_function_t *f, uint32_t bytes);
int md_setFunctionHwStackUsed(md_function_t *f, uint32_t levels);
uint32_t md_getFunctionSwStackUsed(const md_function_t *f);
uint32_t md_getFunctionHwStackUsed(const md_function_t *f);
int md_setFunctionUsesCstack(md_function_t *f, bool flag);
bool md_getFunctionUsesCstack(const md_function_t *f);
int md_setFunctionRecursive(md_function_t *f, bool flag);
bool md_isFunctionRecursive(const md_function_t *f);
int md_setFunctionHasExternCall(md_function_t *f, bool flag);
bool md_getFunctionHasExternCall(const md_function_t *f);
int md_setFunctionExtern(md_function_t *f, bool flag);
bool md_isFunctionExtern(const md_function_t *f);
bool md_isFunctionReentrant(const md_function_t *f);
int md_setFunctionDuplicate(md_function_t *f, md_function_t *other);
md_function_t *md_getFunctionDuplicate(const md_function_t *f);
bool md_hasFunctionDuplicate(const md_function_t *f);
vec_t *md_getCstackFunctions(md_metadata_t *m);
vec_t *md_getNonCstackFunctions(md_metadata_t *m);
vec_t *md_getRecursiveFunctions(md_metadata_t *m);
vec_t *md_getExternFunctions(md_metadata_t *m);

// Call edges.
md_callee_t *md_addCallee(md_function_t *caller, md_function_t *callee);
uint32_t md_countCallees(const md_function_t *f);
md_callee_t *md_getCalleeAt(const md_function_t *f, uint32_t index);
int md_setCalleeArgCall(md_callee_t *c, bool flag);
bool md_getCalleeArgCall(const md_callee_t *c);
int md_setCalleeIndirect(md_callee_t *c, bool flag);
bool md_getCalleeIndirect(const md_callee_t *c);
md_function_t *md_getCalleeFunction(const md_callee_t *c);
md_function_t *md_getCalleeCaller(const md_callee_t *c);

// Interrupt levels and roots.
md_intlevel_t *md_addIntLevel(md_metadata_t *m, uint32_t mask);
bool md_hasIntLevel(md_metadata_t *m, uint32_t mask);
// Looks at the lowest set bit of mask alone, while md_hasIntLevel takes a mask of several levels
// and answers true if one of them exists.
md_intlevel_t *md_findIntLevel(md_metadata_t *m, uint32_t mask);
uint32_t md_countIntLevels(const md_metadata_t *m);
// The index is the level number, so null can come back for a level that was not added although
// higher ones exist.
md_intlevel_t *md_getIntLevelAt(const md_metadata_t *m, uint32_t index);
uint32_t md_getIntLevelMask(const md_intlevel_t *l);
int md_setIntLevelName(md_intlevel_t *l, const char *name);
const char *md_getIntLevelName(const md_intlevel_t *l);
uint32_t md_getIntLevelHwStackUsed(const md_intlevel_t *l);
uint32_t md_getIntLevelSwStackUsed(const md_intlevel_t *l);
int md_setIntLevelSwStackAlloc(md_intlevel_t *l, uint32_t bytes);
uint32_t md_getIntLevelSwStackAlloc(const md_intlevel_t *l);
uint32_t md_getTotalHwStackUsed(const md_metadata_t *m);
md_root_t *md_addRoot(md_intlevel_t *l, md_function_t *f);
uint32_t md_countRoots(const md_intlevel_t *l);
md_root_t *md_getRootAt(const md_intlevel_t *l, uint32_t index);
md_intlevel_t *md_getRootIntLevel(const md_root_t *r);
md_function_t *md_getRootFunction(const md_root_t *r);
int md_setRootHwStackUsed(md_root_t *r, uint32_t levels);
int md_setRootSwStackUsed(md_root_t *r, uint32_t bytes);
uint32_t md_getRootHwStackUsed(const md_root_t *r);
uint32_t md_getRootSwStackUsed(const md_root_t *r);

// Walks of the call graph: the callback sees each edge once, with the depth
// at which its calling function was first reached; 0 from it stops the walk.
typedef int (*md_walk_cb_t)(md_callee_t *edge, uint32_t depth, void *context);
// Returns 1 when the walk ran to its end and also when the callback stopped it; 0 means that the
// walk did not start.
int md_walkCallGraph(md_function_t *f, md_walk_cb_t cb, void *context);
int md_walkRoot(md_root_t *r, md_walk_cb_t cb, void *context);
int md_walkIntLevel(md_intlevel_t *l, md_walk_cb_t cb, void *context);
// Visits the levels in ascending order of their number, and the roots of each in order of
// addition. A stop from the callback also ends the walk for the roots and levels still to come.
int md_walkAll(md_metadata_t *m, md_walk_cb_t cb, void *context);

// Symbols.
uint32_t md_countSymbols(const md_metadata_t *m);
md_symbol_t *md_getSymbolAt(const md_metadata_t *m, uint32_t index);
// Returns null if one of the strings is missing or empty. The record belongs to the caller until
// md_addSymbol puts it in a handle.
md_symbol_t *md_newSymbol(uint32_t id, const char *lexname, const char *basename, uint32_t size, uint64_t address,
                          uint64_t flags, const char *file, uint32_t line);
md_symbol_t *md_allocSymbol();
// Frees a record that no handle holds (one kept after md_addSymbol merged
// it, or taken out by md_removeSymbol).
void md_freeSymbol(md_symbol_t *s);
int md_setSymbolId(md_symbol_t *s, uint32_t id);
uint32_t md_getSymbolId(const md_symbol_t *s);
int md_setSymbolLexname(md_symbol_t *s, const char *name);
const char *md_getSymbolLexname(const md_symbol_t *s);
int md_setSymbolBasename(md_symbol_t *s, const char *name);
const char *md_getSymbolBasename(const md_symbol_t *s);
int md_setSymbolSize(md_symbol_t *s, uint32_t size);
uint32_t md_getSymbolSize(const md_symbol_t *s);
int md_setSymbolAddress(md_symbol_t *s, uint64_t address);
uint64_t md_getSymbolAddress(const md_symbol_t *s);
int md_setSymbolFile(md_symbol_t *s, const char *file);
const char *md_getSymbolFile(const md_symbol_t *s);
int md_setSymbolLine(md_symbol_t *s, uint32_t line);
uint32_t md_getSymbolLine(const md_symbol_t *s);
int md_addSymbolFlags(md_symbol_t *s, uint64_t flags);
uint64_t md_getSymbolFlags(const md_symbol_t *s);
int32_t md_findSymbolIndex(const md_metadata_t *m, const md_symbol_t *s);
// Returns 1 both when s itself is taken in and when it is merged into a record with the same id.
// For a newly made s, a null owner afterwards means that it was merged and is still the caller's
// to free.
int md_addSymbol(md_metadata_t *m, md_symbol_t *s);
// Goes by the id of s, so the record taken out may be another one than s. Returns 0 if no record
// has that id.
int md_removeSymbol(md_metadata_t *m, md_symbol_t *s);
