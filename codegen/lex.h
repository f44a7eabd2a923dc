// The p1 reader: one input stream and the reader's process-wide state that
// the symbol, tree and back-end code read and write.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "alert.h"
#include "hash.h"
#include "sym.h"
#include "trees.h"
#include "vector.h"

// One p1 input: a file, or a NUL-terminated text in memory (the rewrite
// templates of the matcher). Owned by the caller, usually on its stack.
struct lex_input_t {
    FILE *stream;             // none: characters come from text
    const char *text;         // cursor into the text
    trees_node_t *pathtree;   // tree that path tokens of a template refer to
    uint64_t remaining;       // characters that may still be read; all ones unlimited
    uint8_t scrambled;        // member of a scrambled p1 library
    uint32_t scramblecount;   // running counter of the unscrambling
    uint8_t streamflag;       // set on streams that must not hold automatic records
    const char *name;         // the file or library member, for messages on the stream itself
};
constexpr uint64_t LEX_UNLIMITED = ~0ull;

// The end of input, distinct from every token.
inline const char *const LEX_EOF = reinterpret_cast<const char *>(~uintptr_t(0));
constexpr uint32_t LEX_TOKEN_MAX = 510;

// A user section named by an object's "@" token: its space and the kind
// bits of the objects placed in it.
struct lex_section_t {
    const char *name;
    sym_varspace_t *space;   // made with the first object
    uint32_t kind;           // kind bits of the first object, 0 none yet
};

// A string literal ("[a"), with its terminating NUL as the front end wrote
// it. After merging, a literal that is the tail of another has an owner
// and lives inside it at the offset.
struct lex_strlit_t {
    sym_symbol_t *label;
    uint32_t length;
    uint8_t *bytes;
    uint32_t labelnum;
    uint32_t serial;           // reading order
    lex_strlit_t *owner;       // none for a kept literal
    uint32_t offset;           // in the owner
};

// The reader's state, one per process.
struct lex_state_t {
    // Tokens.
    char token[LEX_TOKEN_MAX + 1];
    const char *pushedback;     // at most one, or none

    // Position.
    const char *curfile;        // cached; initially ""
    uint32_t curline;
    uint32_t inputnum;          // p1 input-file number
    uint32_t vmajor, vminor;    // current p1 version
    hash_t *fileversions;       // file name to its version (uint32 major << 16 | minor)
    hash_t *files;              // the file table
    bool libsource;             // the current file is a run-time library source

    // Blocks and functions.
    uint16_t level;             // block level; 0 outside functions
    vec_t *autmark;             // source line of each open block
    uint32_t blockcount;        // block numbers given out
    uint16_t streamlevel;       // level at which the stream being read began
    sym_symbol_t *curfunc;      // function being read
    uint16_t funclevel;         // level of the current function's definition
    bool infunction;
    trees_node_t *functree;     // current function's tree record
    bool readinglib;            // a p1 library is being read
    const char *textpsect;      // text psect set by a psect pragma

    // Per-file pragma settings.
    int32_t libnum;             // library number, -1 default
    uint32_t minzorcount;       // minzor subset count
    bool qualdump;              // qualifier dump switch

    // Pending comment attached to the next node made.
    const char *comment;

    // Symbol lists.
    vec_t *globals;             // every global symbol read, in reading order
    vec_t *alloclist;           // pending global objects
    vec_t *initlist;            // initialised data (the data list)
    vec_t *constlist;           // constant data
    vec_t *clearlist;           // cleared at start-up (the bss list)
    vec_t *keptlist;            // neither cleared nor initialised (the nv list)
    vec_t *funclist;            // functions with bodies, in reading order
    vec_t *extfuncs;            // external functions
    vec_t *addrfuncs;           // functions whose address is used
    hash_t *needed;             // needed external names for the library scan
    vec_t *strlits;             // lex_strlit_t*: read order, after merging the kept ones
    vec_t *mergedlits;          // lex_strlit_t* living inside a kept literal

    // Inputs.
    uint32_t libcount;          // library inputs on the command line
    int32_t curlibnum;          // 1-based library of the module being read, 0 none

    // Tables.
    hash_t *sections;           // alias ("[x") to section record
    hash_t *sectionsByName;     // object name to its section record
    hash_t *specdefs;           // "T%d" keys to specifier records ("[t" uses)
    hash_t *signatures;         // pragma name to its parameter kinds ("[t ~")
    hash_t *queryFuncs;         // functions declared with "?": name to symbol
    uint64_t labelkey;          // input key of the global label map
    uint32_t strlabelbase;      // string-label base of the current input
    uint32_t strlabelmax;       // highest string label met
    bool ininit;                // an initializer ("[i") is being read
    uint32_t switchstrategy;    // choice of the last switch pragma, 0 none
};
extern lex_state_t lex_state;

const char *lexGetToken(lex_input_t *in);
void lexPushBack(const char *token);
const char *lexGetName(lex_input_t *in);
const char *lexConvertName(const char *text);
int lexLookupOp(const char *text);
void lexExpectChar(lex_input_t *in, int c);
char *lexReadLine(lex_input_t *in);
int lexReadLineBounded(lex_input_t *in, char *buffer, uint32_t size);
// The file set last with its version entry: nodeSetMsgPos names the same
// interned file for node after node, which then costs a few compares in
// line (an interned name never changes, a version entry is never replaced).
struct lex_file_cache_t {
    const char *file;
    const hash_t *table;
    void *stored; // the file's version, offset by one
    bool lib;     // the file is a source of the run-time library
};
extern lex_file_cache_t lexFileCache;

// A file's stored version (offset by one) as the current one.
inline void lexUseStoredVersion(const void *stored)
{
    const uint32_t v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stored) - 1);
    if ((v >> 16) != lex_state.vmajor && (v & 0xffff) != lex_state.vminor) {
        lex_state.vmajor = v >> 16;
        lex_state.vminor = v & 0xffff;
    }
}

void lexSetFileChanged(const char *name);

inline void lexSetFile(const char *name)
{
    if (name && name == lexFileCache.file && name == lex_state.curfile &&
        lex_state.fileversions == lexFileCache.table) [[likely]] {
        lexUseStoredVersion(lexFileCache.stored);
        if (lexFileCache.lib)
            lex_state.libsource = true;
        set_alert_location(name, &lex_state.curline, nullptr, nullptr);
        return;
    }
    lexSetFileChanged(name);
}
bool lexIsVersion32();
void lexAddNeeded(const char *name);
// Every later message carries the reader's file and line.
void lexTellMessagePosition();

// A message about an input file itself, placed at that file rather than at
// the C position the previous stream left.
template <typename... A> void lexAlertAt(const char *file, unsigned number, A... args)
{
    static const uint32_t noLine = 0;
    push_alert_location();
    set_alert_location(file, &noLine, nullptr, nullptr);
    alert(number, args...);
    pop_alert_location();
}

// Back to a fresh reader state, for tests.
void lex_reset();

// Global objects: the pending list (a symbol once), sorted into the four
// object lists after the inputs are read.
void allocListAdd(sym_symbol_t *sym);
// The symbol layer's name for it.
inline void globalsListAdd(sym_symbol_t *sym)
{
    allocListAdd(sym);
}
void lexFlushAllocList();
// An object moved to another of the four lists (made when missing).
void lexMoveObject(sym_symbol_t *sym, vec_t *&list);
// The same, or only the totals again once the lists are made.
void lexPrepareGlobals();
void lexEmitGlobalData();
// Bytes of the string literals kept (after merging), all in the const psect.
uint32_t lexStringBytes();
// The order of objects in the lists and in constant groups (vec_sort).
int lexGlobalOrder(const void *a, const void *b);
// Bytes of the object lists, set by the classification.
struct lex_totals_t {
    uint32_t initsize;   // initialised data
    uint32_t keptsize;   // kept data, absolute objects not counted
    uint32_t clearsize;  // cleared data
    uint32_t constsize;  // constant data
};
extern lex_totals_t lex_totals;

// Initializers: the size an initializer fills of a type (the data is
// written by the back end when emit is set); the size of a symbol's own.
uint32_t initWalk(sym_type_t *type, trees_node_t *init, bool emit, bool nested, sym_symbol_t *sym);
uint32_t initSize(sym_symbol_t *sym);
// Writes the symbol's initial value; it is defined from then on.
void emitInitializer(sym_symbol_t *sym);
// The symbol's initial value as bytes, when every value is a plain integer
// constant (false otherwise: an address, a float, in-line assembly).
bool initBytes(sym_symbol_t *sym, std::vector<uint8_t> *out);
// The initial bytes of a space that the start-up stores from literals
// instead of copying an image; none when it copies.
const std::vector<uint8_t> *lexLiteralImage(sym_varspace_t *sp);
// The objects that the start-up code lays out with each space of the list
// (cleared, then initialised); their byte sizes go to the space.
void emitBankData(vec_t *spaces);
void lex_data_reset();
// An aggregate's initializer: an EMPTY node whose argument vector holds the
// list as read, ":U" groups closed by "..".
bool initIsList(const trees_node_t *init);
// The rest of an "[i" record.
void lexReadInit(lex_input_t *in);

// Floating constants, numbered from 1 in order of first use.
struct lex_fconst_t {
    double value;
    uint32_t size;
    uint64_t quals;
};
uint32_t lexFconstIndex(trees_node_t *fconst);
uint32_t lexFconstCount();
const lex_fconst_t *lexFconstAt(uint32_t number);

// Per source file, the items recorded at its lines: the item of the last
// entry at or before a line, none when the file has none.
void lexLineMapAdd(void *item);
void *lexLineMapFind(const char *file, uint32_t line);

// "__end_of" label of an object, once per name.
void emitEndLabel(sym_symbol_t *sym);
// File and line directives: only what changed unless forced; nothing while
// output is suppressed.
void lexEmitFileLine(uint32_t line, const char *file, bool force);
void emitFileLine(uint32_t line, const char *file, bool force);
// Forgets the last file and line written, so the next directive names its
// file again (a new psect line starts the records over).
void lexForgetFileLine();
void lex_globals_reset();
void lexReadExpr(lex_input_t *in, vec_t *nodes);
// Operators nested deeper than this in one expression are fatal 1121.
constexpr uint32_t LEX_EXPR_DEPTH_MAX = 10000;
trees_node_t *lexParseNode(const char *token, lex_input_t *in);

// The rest of one record, after its keyword ("[v", "{" ...).
typedef void (*lex_record_fn)(lex_input_t *in, const char *keyword);
// Reads records to the end of the input.
void lexParse(lex_input_t *in);
// The record that token starts; false (after 714) when it starts none.
bool lexParseRecord(lex_input_t *in, const char *token);
void lexEnterBlock();
// Symbols of the closed block go; the close of a function's outermost
// block ends the function.
void lexLeaveBlock();

// Every input and library of the run, then the literal merging, the
// spaces and the classification of the globals. none: standard input.
void lexReadInputs(vec_t *inputs);
// A library scan: needed says whether a module defining the name must be
// read; reader reads a module from an input set up on its text.
typedef bool (*lex_needed_fn)(const char *name);
typedef void (*lex_module_fn)(lex_input_t *in);
void libScan(vec_t *libraries, lex_needed_fn needed, lex_module_fn reader);
bool lexIsNeeded(const char *name);
void lexReadModule(lex_input_t *in);
// Literals that are tails of others come to live inside them.
void lexMergeStrings();
