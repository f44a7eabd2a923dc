// bindle, the linker: one link per process. Its whole state lives in
// `link_state`; link_reset() returns it to the state before the command line.
//
// Inputs are read once into memory; the three passes run over those bytes.
// Each record is handed to the handler of its type and pass (`jmptab`);
// placement happens at the end of pass 1, the output is completed at the
// end of pass 2. The output goes to a temporary file beside the target that
// replaces the target only when the link ends without errors.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objbyteorder.h"
#include "objformat.h"

// ---- Symbols, psects, classes ----

// Flag bits of link_sym_t::sy_flags above the type nibble.
// The low 16 bits are those of the object format's psect and symbol flags;
// the linker's own bits lie above them and at 0x2000.
enum : uint32_t {
    LS_GLOBAL = OBJ_PSECT_GLOBAL,
    LS_PURE = OBJ_PSECT_PURE,
    LS_OVRLD = OBJ_PSECT_OVRLD,
    LS_ABS = OBJ_PSECT_ABS,
    LS_BIGSEG = OBJ_PSECT_BIGSEG,
    LS_BPAGE = OBJ_PSECT_BPAGE,
    LS_BITSEG = OBJ_PSECT_BITSEG,
    LS_INPAGE = OBJ_PSECT_INPAGE, // on an ordinary symbol: it has a signature
    LS_NOTE = OBJ_PSECT_NOTE,     // on a class: it has -A ranges
    LS_SHARED = 0x2000,
    LS_ISGROUP = 0x4000,
    LS_PSECT = 0x8000,
    LS_FIXED = 0x10000,
    LS_NAMESPACE = LS_ISGROUP | LS_PSECT,
};
static_assert(uint32_t(LS_GLOBAL) == uint32_t(OBJ_SYMF_GLOBAL), "one GLOBAL bit for psects and symbols");
// link_sym_t::sy_flags2.
enum : uint16_t { LS2_TAKEN = 1, LS2_PASS1 = 2, LS2_FAILED = 4, LS2_PLOAD = 8, LS2_DUPLICATE = 16 };

enum { LINK_SYMTAB_SLOTS = 47629, LINK_SYMINDEX_BITS = 17, LINK_SPACE_USAGE_MAX = 16, LINK_BOUND_SPACES = 5 };

struct link_psect_t;
struct md_metadata_t;

struct link_sym_t {
    std::string sy_name;
    uint32_t sy_value;
    link_psect_t *sy_link; // psect and class symbols: their record
    link_sym_t *sy_psect;  // see the field's uses: psect, merged-into psect, REDIRECT target
    uint32_t sy_flags;
    uint16_t sy_signature;
    uint16_t sy_file, sy_module;
    uint16_t sy_flags2;
    uint32_t sy_seq;
};

inline uint32_t link_symType(const link_sym_t *s)
{
    return s->sy_flags & SYM_TYPE_MASK;
}

struct link_range_t {
    uint32_t low, length, load, overrun; // address units
    link_psect_t *cls;
    uint32_t flags; // LINK_RANGE_TOP
};
enum : uint32_t { LINK_RANGE_TOP = 1 };

struct link_psect_t {
    uint32_t ps_base, ps_load, ps_maxsize, ps_limit, ps_reloc, ps_offset, ps_size, ps_words, ps_common,
        ps_selector, ps_low, ps_high;
    link_sym_t *ps_sym;
    std::vector<link_psect_t *> ps_with;
    uint32_t ps_withtotal;
    link_sym_t *ps_class;
    std::vector<link_range_t> ps_ranges; // class: -A ranges
    uint8_t ps_type, ps_space, ps_loadspace, ps_scale, ps_delta, ps_state, ps_inwith;
    uint32_t ps_capacity;
    uint32_t ps_extra; // added outside the modules: the compiled stack
    uint32_t ps_order; // position in the link's psect list
};
enum : uint8_t { PS_UNPLACED = 0, PS_PLACED = 1, PS_CHAINED = 2, PS_SEGMENTED = 3 };

struct link_seg_t {
    uint32_t length, load, link;
    std::string sg_name;
    uint32_t selector;
    std::string cls;
    uint8_t space, delta;
    uint32_t sg_seq;
};

struct link_dabs_t {
    uint8_t space;
    uint32_t address, size;
    std::string name;
};

// One line of the line list: a source line and the address it begins at.
// Its names are numbers of link_state_t::lineName, each name kept once.
struct link_line_t {
    uint32_t line;
    link_sym_t *psect; // none for an entry without a psect
    uint32_t address;  // address units; the psect's link address is added at placement
    uint32_t file, input;
    uint32_t seq; // the psect's, UINT32_MAX without one
};

// ---- Inputs ----

enum link_input_kind_t : uint8_t { LINK_IN_OBJECT, LINK_IN_LIBRARY, LINK_IN_SYF };

struct link_input_t {
    std::string name;
    link_input_kind_t kind;
    std::vector<uint8_t> bytes; // the whole file, read in pass 0
};

// ---- Options ----

struct link_options_t {
    bool F, I, K, L, LM, R, X, Z, eight, S, N;
    char Nmode;   // 0, 's' or 'c'
    char cgform;  // 's' 'f' 'c' 'n'
    bool binary;  // -C<baseaddr>
    uint32_t baseaddr;
    int debug;
    int formatMode; // -1 unset
    std::string errFile;
    std::vector<std::string> A, S_specs, D_specs, C_specs, P, U, ms, Bs;
    std::string G;
    bool hasG;
    std::string Q;
    std::string V;
    std::string verProduct, verBuild, verVersion;
    bool map;
    std::string mapFile;
    bool symFile;
    bool symExtended;
    bool symFull; // -H: every type, input names; -D alone: NULTY and EXTERN lines
    std::string symName;
    std::string output;
    bool hasOutput;
    int width;
    int warnLevel;
    bool warnFail;
    unsigned errorLimit;
    std::string edf, udf, tmf, md;
    bool norlf;
    unsigned fixup;   // bits 1 error, 2 warn, 4 lstwarn, 8 ignore
    bool hasFixup;
    unsigned acfsm;
};
enum : unsigned { FIXUP_ERROR = 1, FIXUP_WARN = 2, FIXUP_LSTWARN = 4, FIXUP_IGNORE = 8 };

// ---- The link ----

struct link_state_t {
    link_options_t opt;
    std::vector<link_input_t> inputs;

    // Passes and records.
    uint8_t pass;
    uint16_t inputIndex, libraryCount, moduleIndex;
    const char *curInput; // none between inputs
    const char *curLibrary;
    uint32_t recCount;
    bool skipFlag;
    uint16_t reclen;
    uint8_t rectype;
    uint8_t rec[OBJ_REC_MAX_DATA];
    const uint8_t *in; // the current input's bytes
    size_t inSize, inPos;
    bool moduleEnded; // the input has nothing more that can be read

    // IDENT.
    objbyteorder_t order;
    bool identSeen;
    bool hasArch;
    std::string arch, machine;
    unsigned major, minor;

    // Output.
    FILE *out;
    std::string outName;
    bool suppressed;
    uint8_t pendType;
    uint16_t pendLen;
    uint8_t pend[OBJ_REC_WRITE_MAX];
    FILE *map; // the map stream, or null
    FILE *sym;
    std::string symInput; // the input name last written to the symbol file
    std::vector<std::pair<std::string, std::string>> avmap; // psect or class name, key; in file order
    size_t avmapDefault;
    std::string symTmpName;

    // Symbols.
    std::vector<link_sym_t *> symtab;
    std::vector<uint32_t> usedSlots; // in entering order
    std::vector<uint64_t> symIndex; // name space and name to slot, open addressing; look-up only
    std::vector<uint32_t> freeNext; // towards the next empty slot
    uint32_t slotsChained;          // slots that freeNext passes over
    std::vector<link_sym_t *> psects; // psect and class symbols in creation order
    std::vector<link_psect_t *> pieces; // psects given a piece since the last end of pieces
    std::vector<link_sym_t *> locals; // non-global symbols and psects, kept for their lifetime
    uint32_t nundef, seq;
    link_sym_t *absPsect;
    std::vector<std::pair<std::string, std::string>> psectClass; // -C psect=class
    std::vector<link_sym_t *> classOrder; // classes in the order they first got -A ranges
    std::vector<std::string> pNames;      // names in -P options, sorted
    std::map<uint16_t, std::vector<bool>> libTaken;          // by input: the modules taken
    std::map<uint16_t, std::vector<std::string>> libModules; // by input: the module names
    // Module-local psects and symbols, by input << 16 | module.
    std::map<uint32_t, std::vector<link_sym_t *>> modLocal;
    std::vector<link_sym_t *> *modLocalLast; // the entry of modLocalLastKey, once looked up
    uint32_t modLocalLastKey;
    std::string curSource; // the FILNAM of pass 1, empty when none
    std::vector<link_line_t> lines; // repeats go at placement
    std::map<std::string, uint32_t> lineNames; // the file and input names of `lines`, to their number
    std::vector<const std::string *> lineName; // by number
    uint32_t lineSource, lineInput; // the names of the last entry, plus one; 0 before it
    bool linesSorted; // by link_updateLines
    // A source line that the next message names instead of the input.
    bool useLine;
    std::string lineFile;
    uint32_t lineNo;
    // Text of pass 2.
    std::vector<uint8_t> text; // the current TEXT record's data
    bool haveText;
    uint16_t textLen, nameLen;
    size_t textStart, unwritten, relocEnd;
    uint32_t written, textLoc;
    link_sym_t *textPsect;
    uint8_t textDelta;
    bool entryGiven;
    uint32_t overflows;

    // Placement.
    std::vector<link_range_t> master;
    bool mapSnapTaken;
    struct snap_t {
        link_psect_t *cls;
        uint8_t space, delta;
        uint32_t low, length, load;
    };
    std::vector<snap_t> mapSnap;
    std::vector<link_seg_t> segs;
    std::vector<std::pair<uint8_t, uint32_t>> spaceUsage;
    struct bounds_t {
        bool has;
        uint32_t low, high;
    } bounds[LINK_BOUND_SPACES];
    std::vector<std::pair<uint8_t, uint32_t>> codelimit;
    std::vector<link_dabs_t> dabs;
    std::multimap<uint32_t, size_t> dabsByAddress; // index into dabs
    std::map<std::string, size_t> dabsNamed;       // the first of each name
    uint32_t dabsLongest;
    bool usedD; // -D class=delta given
    uint32_t linkCursor, loadCursor, curScale, highest;
    uint32_t largestSeen;
    bool acfsmIssued;

    std::string location; // the message location text
    md_metadata_t *md;    // the metadata file of --md=, when one was read

    // The relocatable listing being updated (LISTRELOC of pass 2).
    bool listing;
    FILE *listOut;
    std::string listOutName, listText;
    uint32_t listEntries, listTotal; // list-file reports: this listing, the link

    // Frees the symbols and abandons an unfinished output.
    ~link_state_t();
};

extern link_state_t link_state;

void link_reset();

// ---- Records in and out ----

// The next header of the current input; false at its end (message 505).
bool link_rdheader();
// The current record's data into buf (at most OBJ_REC_WRITE_MAX bytes).
bool link_rdrecord(uint8_t *buf);
void link_skiprec();
void link_putrec(uint8_t type, uint16_t length, const uint8_t *data);
// Room for `room` more data bytes in a pending record of the type; a
// pointer to where they go. link_recadvance() takes them in.
uint8_t *link_recstart(uint8_t type, uint16_t room);
void link_recadvance(uint16_t n);
void link_recflush();
// The text writer of the TEXT handler, run before a RELOC record goes out.
extern void (*link_twrite)();

uint16_t link_get16(const uint8_t *p);
uint32_t link_get24(const uint8_t *p);
uint32_t link_get32(const uint8_t *p);
void link_put16(uint32_t v, uint8_t *p);
void link_put24(uint32_t v, uint8_t *p);
void link_put32(uint32_t v, uint8_t *p);

// A bounded reader of the record buffer for the handlers: fields past the
// record's data fail, and the first failure gives message 382 once.
struct link_rd_t {
    const uint8_t *data;
    uint16_t len, pos;
    bool bad;
};
link_rd_t link_rd_begin();
bool link_rd_u8(link_rd_t *r, uint8_t *v);
bool link_rd_u16(link_rd_t *r, uint16_t *v);
bool link_rd_u32(link_rd_t *r, uint32_t *v);
// A zero-terminated string inside the data; null when it runs past it.
const char *link_rd_str(link_rd_t *r);
bool link_rd_done(const link_rd_t *r);

void link_doident();

// One number of the placement syntax at *pos (decimal, 0x/h hexadecimal,
// o/q octal); moves *pos past it. False, nothing changed, when bad.
bool link_parseNumber(const char **pos, uint32_t *result);

// ---- Driver ----

// Parses the options of args; the index of the first input.
size_t link_options(const std::vector<std::string> &args);
// The whole link of the arguments; the exit status.
int link_main(std::vector<std::string> args);
// Ends the link: removes what an unsuccessful link began, renames the
// output over the target on success.
void link_finish(int status);
// Closes and removes the outputs of a link that did not finish.
void link_dropOutputs();
// One object module of bytes read in the current pass, as the passes read
// an input (for tests and fuzzing).
void link_readModule(const uint8_t *data, size_t size);
// The current input as messages name it.
const char *link_inputName(uint16_t file, uint16_t module);

typedef void (*link_handler_t)();
extern link_handler_t jmptab[24][3];

// ---- Symbol table and placement ----

uint32_t link_hash(const char *name);
// The slot of the global name in the name space, or the empty slot for it.
uint32_t symtab_find(const char *name, uint32_t nsflags);
// The global symbol, psect or class of the name, entered when new.
link_sym_t *link_enterGlobal(const char *name, uint32_t nsflags);
link_sym_t *link_findGlobal(const char *name, uint32_t nsflags);
// A new symbol outside the table (local symbols and psects).
link_sym_t *link_newLocal(const char *name, uint32_t flags);
void link_enterAbsPsect();
// The class of the name, entered when new; ranges are [low, high] in
// address units, with the load address of low and an overrun.
link_sym_t *link_class(const char *name);
void link_addClassRange(link_sym_t *cls, uint32_t low, uint32_t high, uint32_t load, uint32_t overrun);

int placement_end_pass1();
void link_addRange(std::vector<link_range_t> &list, const link_range_t &r);
void link_subRange(std::vector<link_range_t> &list, uint32_t low, uint32_t high, uint8_t space);
uint32_t mapLinkToLoad(uint32_t address, uint8_t space);
bool allocChain(std::vector<link_range_t> &list, link_psect_t *ps, uint32_t lowBound, uint32_t highBound, bool top);
void link_writeSymbol(link_sym_t *s);
void link_symbolFileEnd();
// The avmap of -V for the machine of the last IDENT; the key of a psect or class.
void link_avmapRead();
const char *link_avmapLookup(const std::string &name);
// Compiler-generated local labels, which -Z leaves out.
bool link_compilerLabel(const std::string &name);
// A local symbol of pass 2 to the symbol output, unless -X, -S or -Z drop it.
void link_localOut(link_sym_t *s);
// The number of a name of the line list, entered when new.
uint32_t link_lineNameNumber(const std::string &name);
// The line list after placement: link addresses in, and sorted.
void link_updateLines();
// The source line at or nearest before the address of the psect in the
// current input; false when the list has none.
bool link_lineAt(const link_sym_t *psect, uint32_t address, std::string *file, uint32_t *line);
// The segment of a psect in state PS_CHAINED, and of its chained children.
void link_segmentPsect(link_psect_t *ps);

// ---- Placement options and records ----

bool classHasRangesOf(const link_sym_t *cls);
// -A, -S, -D and -C as given, and the names of the -P options.
void link_applyClassOptions();
bool link_inPOption(const std::string &name);
// The -P placements, at the end of pass 1.
void link_applyPOptions();
// The record handlers into jmptab.
void link_installHandlers();
// Ends the module's psect pieces (END of passes 1 and 2).
void link_endPieces();
// Patches a field of the current TEXT data (pass 2).
void link_fixup(uint16_t offset, uint8_t type, uint32_t value, uint32_t flags, const char *what, const char *name,
                link_sym_t *target);
// One expression at p: true with the result when it ends with END; *next
// is where the bytes after it begin.
bool link_cxEval(const uint8_t *p, const uint8_t *end, uint16_t offset, uint8_t type, uint32_t *result,
                 const uint8_t **next);
// A fixup overflow reported into the listing being updated.
void link_listOverflow(uint32_t content, int bytes);
// LISTRELOC of pass 2.
void link_doListreloc();
// ---- The call graph ----

// The FNINFO, FNCONF and FNALIGN handlers of pass 0.
void link_installCallGraph();
// The first step of the pass-1 end: the depth walk, the report into the map
// and the compiled stack; with -R the graph as records.
void link_callGraph();
// With -R, the graph as records after the symbols, so that a link of the
// output finds the functions the records name.
void link_callGraphOut();
void link_callGraphReset();

// ---- The map file ----

// The header and the command line, at start-up.
void cmap_header(const std::vector<std::string> &args);
// The memory spaces and the heading of the psect rows, at the end of pass 1.
void cmap_spaces();
// The psect rows of the current input (END of pass 2); feeds the TMF file too.
void cmap_add_psect();
// The TMF symbols, splits, absolute blocks and segments, at the end of pass 1.
void link_tmfPass1();
// The end of pass 2: common areas, totals, segments, unused ranges, symbols.
void cmap_add_linetab();

// Takes (pass 0) and reads the modules of the library input.
void link_readLibrary(link_input_t &in);
