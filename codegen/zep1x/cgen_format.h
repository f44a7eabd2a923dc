// The instruction-selection tables: pattern records, the transition hash,
// candidate lists, predicate names and operator stems. Shared by the matcher
// and by cgen-gen, which writes them from a rule file; plain data only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// States: 96..459 nonterminals (96 statements, 299 rewriting); 460 + k
// accepts exactly pattern k. Operators are the p1 codes 0..95.
constexpr uint32_t CGEN_FIRST_NT = 96;
constexpr uint32_t CGEN_STMT = 96;
constexpr uint32_t CGEN_REWRITE = 299;
constexpr uint32_t CGEN_LAST_NT = 459;
constexpr uint32_t CGEN_SINGLE = 460;
constexpr uint32_t CGEN_NSLOTS = 13939;
constexpr uint32_t CGEN_NPREDS = 304;
constexpr uint32_t CGEN_NOPS = 96;

// Predicate codes.
constexpr uint32_t CGEN_PRED_NUM = 0x1fff;
constexpr uint32_t CGEN_PRED_NEG = 0x2000;
constexpr uint32_t CGEN_PRED_LEFT = 0x4000;
constexpr uint32_t CGEN_PRED_RIGHT = 0x8000;

// flags: bits 0..2 the result kind, the others single bits.
constexpr uint64_t CGEN_KIND = 0x7;
constexpr uint64_t CGEN_KIND_NAMED = 0, CGEN_KIND_LEFT = 1, CGEN_KIND_RIGHT = 2, CGEN_KIND_ALLOC = 3,
                   CGEN_KIND_VALUE = 4, CGEN_KIND_VAR = 5, CGEN_KIND_NONE = 6, CGEN_KIND_SCRATCH = 7;
constexpr uint64_t CGEN_F_SAMESET = 0x8;      // one wanted set for both operands
constexpr uint64_t CGEN_F_CALL = 0x10;        // clobbers the callee's registers
constexpr uint64_t CGEN_F_LEFTRES = 0x20;     // left operand may use the result register
constexpr uint64_t CGEN_F_RIGHTRES = 0x40;
constexpr uint64_t CGEN_F_KEEPSCRATCH = 0x80; // scratch survives with the node
constexpr uint64_t CGEN_F_VALREGS = 0x100;    // value template's registers are the value
constexpr uint64_t CGEN_F_LSETS = 0x200;      // left operand's sets are the node's
constexpr uint64_t CGEN_F_RSETS = 0x400;
constexpr uint64_t CGEN_F_LEFTVAL = 0x800;
constexpr uint64_t CGEN_F_RIGHTVAL = 0x1000;
constexpr uint64_t CGEN_F_RESVAL = 0x2000;
constexpr uint64_t CGEN_F_VARVAL = 0x4000;
constexpr uint64_t CGEN_F_OPERAND = 0x8000;   // value template and no code
constexpr uint64_t CGEN_F_RANGE = 0x10000;    // constLo..constHi replaces the predicates
constexpr uint64_t CGEN_F_REPORT = 0x20000;   // message 1395 when emitted
constexpr uint64_t CGEN_F_REMAINDER = 0x40000; // the rewrite's call gives the routine's remainder

struct cgen_name_t {
    const char *name;
    uint64_t value;
};
// The rule file's names of the flag bits and result kinds, ended by a null name.
inline constexpr cgen_name_t cgen_flagNames[] = {
    {"sameset", CGEN_F_SAMESET},   {"call", CGEN_F_CALL},        {"leftres", CGEN_F_LEFTRES},
    {"rightres", CGEN_F_RIGHTRES}, {"keepscratch", CGEN_F_KEEPSCRATCH}, {"valregs", CGEN_F_VALREGS},
    {"lsets", CGEN_F_LSETS},       {"rsets", CGEN_F_RSETS},      {"leftval", CGEN_F_LEFTVAL},
    {"rightval", CGEN_F_RIGHTVAL}, {"resval", CGEN_F_RESVAL},    {"varval", CGEN_F_VARVAL},
    {"operand", CGEN_F_OPERAND},   {"range", CGEN_F_RANGE},      {"report", CGEN_F_REPORT},
    {"remainder", CGEN_F_REMAINDER},
    {nullptr, 0},
};
inline constexpr cgen_name_t cgen_kindNames[] = {
    {"none", CGEN_KIND_NONE},   {"named", CGEN_KIND_NAMED}, {"left", CGEN_KIND_LEFT},
    {"right", CGEN_KIND_RIGHT}, {"alloc", CGEN_KIND_ALLOC}, {"var", CGEN_KIND_VAR},
    {"scratch", CGEN_KIND_SCRATCH}, {nullptr, 0},
};

// One pattern record: 120 bytes on a 64-bit host, laid out as the tables
// have always been.
struct cgen_pattern_t {
    uint32_t modeMask;     // modeFlags bits that must all be set
    uint32_t pred[3];      // predicate codes, ended by the first 0
    uint32_t leftReg;      // register or class for the left operand; 0 any
    uint32_t rightReg;
    int64_t constLo;       // CONST range with CGEN_F_RANGE
    int64_t constHi;
    uint32_t resultReg;    // register, class or temporary for the value
    uint32_t resultIsReg;  // informational
    uint32_t scratchReg;
    uint32_t reserved1;
    uint64_t clobberMask;  // hardware bits the code destroys
    uint32_t op;           // < 96 base pattern's operator; >= 96 chain nonterminal
    uint32_t leftState;    // 0: the child is not matched
    uint32_t rightState;
    uint32_t reserved2;
    const char *codeTemplate;
    const char *postTemplate;
    uint32_t valueCount;   // 0 none, 1 text, more: an array of texts
    uint32_t reserved3;
    union {
        const char *text;
        const char *const *texts;
    } valueTemplate;
    uint64_t flags;
};

// One slot of the transition hash; next 0 is an empty slot.
struct __attribute__((packed)) cgen_trans_t {
    int16_t state;
    int16_t op;
    uint16_t next; // read as i16: > 0 a list index, < 0 the one pattern
};

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(sizeof(cgen_pattern_t) == 120);
static_assert(offsetof(cgen_pattern_t, modeMask) == 0 && offsetof(cgen_pattern_t, pred) == 4);
static_assert(offsetof(cgen_pattern_t, leftReg) == 16 && offsetof(cgen_pattern_t, rightReg) == 20);
static_assert(offsetof(cgen_pattern_t, constLo) == 24 && offsetof(cgen_pattern_t, constHi) == 32);
static_assert(offsetof(cgen_pattern_t, resultReg) == 40 && offsetof(cgen_pattern_t, resultIsReg) == 44);
static_assert(offsetof(cgen_pattern_t, scratchReg) == 48 && offsetof(cgen_pattern_t, reserved1) == 52);
static_assert(offsetof(cgen_pattern_t, clobberMask) == 56 && offsetof(cgen_pattern_t, op) == 64);
static_assert(offsetof(cgen_pattern_t, leftState) == 68 && offsetof(cgen_pattern_t, rightState) == 72);
static_assert(offsetof(cgen_pattern_t, reserved2) == 76 && offsetof(cgen_pattern_t, codeTemplate) == 80);
static_assert(offsetof(cgen_pattern_t, postTemplate) == 88 && offsetof(cgen_pattern_t, valueCount) == 96);
static_assert(offsetof(cgen_pattern_t, reserved3) == 100 && offsetof(cgen_pattern_t, valueTemplate) == 104);
static_assert(offsetof(cgen_pattern_t, flags) == 112);
#endif
static_assert(sizeof(cgen_trans_t) == 6);

// One table set. The matcher reads whichever is installed.
struct cgen_tables_t {
    const cgen_pattern_t *patterns; // record 0 is empty
    uint32_t patternCount;          // records including 0
    const cgen_trans_t *transitions; // CGEN_NSLOTS slots
    const int16_t *stateCands;      // entry 0 is 0
    uint32_t candCount;
    const char *const *predNames;   // CGEN_NPREDS + 1, entry 0 ""
    const char *const *opStems;     // CGEN_NOPS, null where none
};

// The installed set: the shipped one from the start.
extern const cgen_tables_t *cgen_tables;
// Installs a set (null: the shipped one); answers the one installed before.
const cgen_tables_t *cgen_install(const cgen_tables_t *tables);
// Counts the installs: forms made from the installed set's texts are good
// while it is unchanged.
extern uint32_t cgen_installs;

// The home slot of a pair.
inline uint32_t cgen_home(uint32_t state, uint32_t op)
{
    return (state * op) % CGEN_NSLOTS;
}
// For a state below 460 the pair's slot value (0 absent); for 460 + k,
// -k when pattern k has the operator or a nonterminal op, else 0.
int cgen_transitionIn(const cgen_tables_t *t, uint32_t state, uint32_t op);
// The same for the installed set; inline below.
inline int cgen_transition(uint32_t state, uint32_t op);
// The answer for state 460 + k of a set of count records, pattern k having
// the operator pop.
inline int cgen_singleTransition(uint32_t k, uint32_t count, uint32_t pop, uint32_t op)
{
    if (k == 0 || k >= count)
        return 0;
    return pop == op || pop >= CGEN_FIRST_NT ? -static_cast<int>(k) : 0;
}

// The fields of a pattern that the matcher tests first, packed apart from
// the records so that rejecting a candidate reads no record.
struct cgen_quick_t {
    uint32_t modeMask;
    uint32_t op;
    uint32_t leftState;
    uint32_t rightState;
};
// Of pattern k of the installed set; all zero beyond its records.
inline const cgen_quick_t *cgen_quick(uint32_t k);

// The installed set's dense forms (every nonterminal state's answer per
// operator, the packed fields per record), made on first use after an
// install: the matcher asks for them per candidate, so the lookups are
// inline and only a set not yet made goes out of line.
extern const cgen_tables_t *cgen_denseOf;
extern int16_t cgen_dense[CGEN_LAST_NT + 1 - CGEN_FIRST_NT][CGEN_NOPS];
extern const cgen_tables_t *cgen_quickOf;
extern const cgen_quick_t *cgen_quickRows;
int cgen_transitionMade(uint32_t state, uint32_t op);
const cgen_quick_t *cgen_quickMade(uint32_t k);

inline int cgen_transition(uint32_t state, uint32_t op)
{
    if (state >= CGEN_FIRST_NT && state <= CGEN_LAST_NT && op < CGEN_NOPS && cgen_denseOf == cgen_tables)
        return cgen_dense[state - CGEN_FIRST_NT][op];
    return cgen_transitionMade(state, op);
}

inline const cgen_quick_t *cgen_quick(uint32_t k)
{
    if (cgen_quickOf != cgen_tables)
        return cgen_quickMade(k);
    return &cgen_quickRows[k < cgen_tables->patternCount ? k : cgen_tables->patternCount];
}

// Candidates of a transition answer, in try order.
struct cgen_cands_t {
    const int16_t *at; // null when done or for a single pattern
    int32_t single;    // the one pattern still to give, else 0
};
cgen_cands_t cgen_candsIn(const cgen_tables_t *t, int next);
// The next pattern number, 0 after the last.
inline uint32_t cgen_candNext(cgen_cands_t *c)
{
    if (c->single) {
        const uint32_t k = static_cast<uint32_t>(c->single);
        c->single = 0;
        return k;
    }
    if (!c->at)
        return 0;
    const int v = *c->at++;
    if (v <= 0) {
        c->at = nullptr;
        return static_cast<uint32_t>(-v);
    }
    return static_cast<uint32_t>(v);
}

// The value template for part index i; null when the pattern has none.
const char *cgen_valueTemplate(const cgen_pattern_t *p, uint32_t part);

// One line per record, list and filled slot, in table order.
void cgen_dump(const cgen_tables_t *t, FILE *out);
