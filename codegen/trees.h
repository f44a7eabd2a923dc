// Expression-tree nodes and the operator codes of p1 with their spellings
// and property words. Shared by the reader, the tree code, instruction
// selection and the whole-program pass.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "sym.h"
#include "vector.h"

// The 96 operator and record codes; the index into lex_opspell and dopetab.
enum lex_op_t : uint32_t {
    OP_NONE = 0,     // (empty) record
    NOT = 1,         // "!"
    NE = 2,          // "!="
    SIZEOF = 3,      // "#"
    SIZEOFT = 4,     // "#T"
    CBRANCH = 5,     // "$"
    JUMP = 6,        // "$U"
    JUMPE = 7,       // "$UE"
    MOD = 8,         // "%"
    AND = 9,         // "&"
    ANDAND = 10,     // "&&"
    ADDROF = 11,     // "&U"
    CALL = 12,       // "("
    ARGRV = 13,      // "(."
    ARG1 = 14,       // "(1"
    ARG2 = 15,       // "(2"
    ARG3 = 16,       // "(3"
    ARG4 = 17,       // "(4"
    FORCE = 18,      // ")"
    MUL = 19,        // "*"
    STAR = 20,       // "*U"
    PLUS = 21,       // "+"
    POSTINC = 22,    // "++"
    UPLUS = 23,      // "+U"
    COMMA = 24,      // ","
    MINUS = 25,      // "-"
    POSTDEC = 26,    // "--"
    CONV = 27,       // "->"
    NEG = 28,        // "-U"
    MEMBER = 29,     // "."
    EMPTY = 30,      // ".."
    DIV = 31,        // "/"
    COLON = 32,      // ":"
    INIT = 33,       // ":="
    LABEL = 34,      // ":U"
    LABELE = 35,     // ":UE"
    STRLAB = 36,     // ":s"
    SEQ = 37,        // ";"
    REC_SEMI2 = 38,  // ";;"
    LT = 39,         // "<"
    SHL = 40,        // "<<"
    LE = 41,         // "<="
    ASSIGN = 42,     // "="
    ASMOD = 43,      // "=%"
    ASAND = 44,      // "=&"
    ASMUL = 45,      // "=*"
    ASPLUS = 46,     // "=+"
    ASMINUS = 47,    // "=-"
    ASDIV = 48,      // "=/"
    ASSHL = 49,      // "=<<"
    EQ = 50,         // "=="
    ASSHR = 51,      // "=>>"
    ASXOR = 52,      // "=^"
    ASOR = 53,       // "=|"
    GT = 54,         // ">"
    GE = 55,         // ">="
    SHR = 56,        // ">>"
    QUEST = 57,      // "?"
    INITOP = 58,     // "@"
    ASMNODE = 59,    // "[;"
    SWITCH = 60,     // "[\"
    REC_A = 61,      // "[a"
    REC_C = 62,      // "[c"
    REC_E = 63,      // "[e"
    REC_F = 64,      // "[f"
    REC_I = 65,      // "[i"
    REC_N = 66,      // "[n"
    REC_P = 67,      // "[p"
    REC_S = 68,      // "[s"
    REC_T = 69,      // "[t"
    REC_U = 70,      // "[u"
    REC_V = 71,      // "[v"
    REC_X = 72,      // "[x"
    XOR = 73,        // "^"
    LBRACE = 74,     // "{"
    OR = 75,         // "|"
    OROR = 76,       // "||"
    RBRACE = 77,     // "}"
    COMPL = 78,      // "~"
    RECIP = 79,
    TYPE = 80,
    ID = 81,
    CONST = 82,
    FCONST = 83,
    REG = 84,
    INAREG = 85,
    BITFIELD = 86,
    CALLARGS = 87,
    CALLZAP = 88,
    CALLRESULT = 89,
    ARGSEQ = 90,     // ";("
    Literal = 91,
    ROTATE = 92,     // "<<>="
    ASRROTATE = 93,  // ">><="
    Push = 94,
    Pushsp = 95,
};
constexpr uint32_t LEX_NOPS = 96;
// Codes 0..78 are the only spellings that occur as tokens, in strcmp order.
constexpr uint32_t LEX_NTOKENOPS = 79;

extern const char *const lex_opspell[LEX_NOPS];
extern const uint32_t dopetab[LEX_NOPS];

// dopetab bits.
constexpr uint32_t DOP_OPCLASS = 0x3;
constexpr uint32_t ARITY = 0xC;
constexpr uint32_t NULLARY = 0x0;
constexpr uint32_t UNARY = 0x4;
constexpr uint32_t BINARY = 0x8;
constexpr uint32_t RESW = 0xC;
constexpr uint32_t DOPTYPE = 0x30;
constexpr uint32_t DOPTYPE_LEFT = 0x0;
constexpr uint32_t DOPTYPE_CONST = 0x10;
constexpr uint32_t DOPTYPE_BIT = 0x20;
constexpr uint32_t DOPTYPE_VOID = 0x30;
constexpr uint32_t DOP_COMMUTE = 0x40;
constexpr uint32_t DOP_SHIFT = 0x80;
constexpr uint32_t DOP_SEQ = 0x100;
constexpr uint32_t DOP_COND = 0x200;
constexpr uint32_t DOP_ZEXTFIT = 0x400;
constexpr uint32_t DOP_TRUNCOK = 0x800;
constexpr uint32_t DOP_ASSOC = 0x2000;
constexpr uint32_t DOP_CTRL = 0x4000;
constexpr uint32_t DOP_SIDEEFFECT = 0x8000;
constexpr uint32_t DOP_HASASSIGN = 0x10000;
constexpr uint32_t DOP_STMT = 0xC000;   // statement-level operators
constexpr uint32_t DOP_CONDEVAL = 0x300; // right operand evaluated conditionally

// The comparison that a logical not turns a comparison into ("==" for
// anything else), and the compound assignment of a binary operator ("="
// for anything else).
uint32_t treesInvertRel(uint32_t op);
uint32_t treesAssignOp(uint32_t op);

inline uint32_t lexArity(uint32_t op)
{
    return dopetab[op] & ARITY;
}

// t_flag bits of the tree code.
constexpr uint32_t NODE_SIDEEFFECT = 0x1;
constexpr uint32_t NODE_VOLATILE = 0x2;
constexpr uint32_t NODE_PURE = 0x8;
// A call of ___lmul whose operand a (NODE_LMULSXA), or both operands
// (NODE_LMULSXAB), are ints widened to longs: only their low two bytes are
// stored, and the call enters the routine where it widens them.
constexpr uint32_t NODE_LMULSXA = 0x4;
constexpr uint32_t NODE_LMULSXAB = 0x20;
// A comment or in-line assembly line that goes on from the statement
// before it: it gets no source-line record of its own.
constexpr uint32_t NODE_CONTINUATION = 0x10;
constexpr uint32_t NODE_NOWARN = 0x40;
// A left shift done narrow for a narrowing of a wider one ((int)(l << n) as
// (int)l << n): a count past the narrow width leaves 0, as the wide shift.
constexpr uint32_t NODE_NARROWEDSHL = 0x8000000;
constexpr uint32_t NODE_OVERLAP = 0x200;
constexpr uint32_t NODE_NOOVERLAP = 0x400;
constexpr uint32_t NODEINUSE = 0x2000;
constexpr uint32_t NODE_TAGGED = 0x8000;
constexpr uint32_t NODE_VALUEUSED = 0x200000;
constexpr uint32_t NODE_NOPROTO = 0x800000;
constexpr uint32_t NODE_PROPAGATED = 0x1000000;
constexpr uint32_t NODE_CALLINIT = 0x2000000;
constexpr uint32_t NODE_VAARG = 0x4000000;
// No code could be generated for the statement: emission passes it by.
constexpr uint32_t NODE_NOCODE = 0x10000000;
// A call made a statement of its own whose result the next statement
// reads from the callee's area: its value is used.
constexpr uint32_t NODE_AREAREAD = 0x20000000;
// A signed bit-field whose read the lowering gave its sign already.
constexpr uint32_t NODE_SIGNEDREAD = 0x40000000;
// A call of a division routine whose value is the remainder the routine
// leaves in its scratch "r", not the quotient in its area.
constexpr uint32_t NODE_REMAINDER = 0x80000000;

// Levels of the pattern annotation.
constexpr uint32_t TREES_NPATLEVELS = 10;
constexpr uint32_t TREES_NREGLEVELS = 9;

// One node; fixed size, zero when fresh.
struct trees_node_t {
    // The fields every walk, the matcher and the expander read come first,
    // together in the fewest cache lines.
    uint32_t t_op;               // lex_op_t
    uint32_t t_flag;             // NODE_*
    trees_node_t *t_left;
    trees_node_t *t_right;
    vec_t *t_args;               // argument or pre-statement list; owned
    sym_type_t *t_type;          // on the free list: the next free node
    int64_t t_val;               // constant, register number, label, Pushsp bytes
    sym_symbol_t *t_sym;         // ID
    uint32_t t_state;            // selection number (matcher state)

    // Annotation of instruction selection; copies do not carry it.
    uint32_t t_npat;             // level count
    int16_t t_pat[TREES_NPATLEVELS];
    uint32_t t_height;
    // Register sets owned by the node.
    regset_t *t_used;
    regset_t *t_valregs;
    regset_t *t_keepregs;
    regset_t *t_leafregs;
    uint64_t t_label;            // 0 until first use
    uint32_t t_reg[TREES_NREGLEVELS];
    uint32_t t_ret[TREES_NREGLEVELS];     // result registers
    uint32_t t_scratch[TREES_NREGLEVELS];
    optim_calls_t *t_calls;      // called-function record of a call node

    void *t_link;                // working field of instruction selection
    uint64_t t_record;           // data of a "[\" node
    uint64_t t_serial;
    const char *t_file;
    uint32_t t_line;
    const char *t_comment;
    sym_symbol_t *t_callsym;
    sym_point_t *t_point;
    uint32_t t_ptlevel;          // dereference level of t_point
    double t_fval;               // FCONST
    const char *t_text;          // "[;" text
    sym_symbol_t *t_memb;        // BITFIELD member
    uint64_t t_cgword;           // working word of instruction selection, copied
    trees_node_t *t_partner;     // the other branch of a COLON
};

struct lex_input_t;

// Nodes: the pool, constructors and helpers.
trees_node_t *nodeAlloc();
// The number of nodes made so far, freed or not.
uint64_t nodeAllocCount();
void nodeFree(trees_node_t *tp);
void nodeFreeTree(trees_node_t *tp);
// One node without its operands, which the caller keeps.
void nodeDrop(trees_node_t *tp);
// A CONV and its TYPE operand; gives the converted operand.
trees_node_t *nodeDropConv(trees_node_t *conv);
void nodeFreeListRelease();
trees_node_t *nodeCopy(trees_node_t *tp);
trees_node_t *nodeCopyTree(trees_node_t *tp);
bool nodeEqual(trees_node_t *a, trees_node_t *b);
// Where two trees differ in the value of one integer constant, below the
// root: the constant's slots and the node above them.
struct node_constdiff_t {
    trees_node_t **a = nullptr, **b = nullptr;
    trees_node_t *parent = nullptr;
};
// The trees at a and b equal but for at most one such constant; d says
// where (its slots null when the trees are wholly equal).
bool nodeEqualButConst(trees_node_t **a, trees_node_t **b, node_constdiff_t *d);
trees_node_t *nodeNewConst(int64_t v);
trees_node_t *nodeNewTypedConst(int64_t v, sym_type_t *type);
trees_node_t *nodeNewType(sym_type_t *type);
trees_node_t *nodeNewSym(sym_symbol_t *sym);
trees_node_t *nodeNewReg(sym_symbol_t *sym, uint32_t reg);
void nodeConstConvert(trees_node_t *typeNode, trees_node_t *constNode);
bool nodeFromOldP1(trees_node_t *tp);
uint32_t nodeSize(trees_node_t *tp);
uint32_t nodePointeeSize(trees_node_t *tp);
uint64_t nodeValueMask(trees_node_t *tp);
// A bit-field declared of a signed type (of at most a byte).
bool nodeSignedField(const trees_node_t *tp);
uint64_t sizeMask(uint32_t n);
uint64_t typeMask(sym_type_t *type);
uint32_t nodeBitNumber(uint64_t v, trees_node_t *tp);
uint32_t levelIndex(uint32_t mask);
void nodeSetMsgPos(trees_node_t *tp);
uint32_t treeChangeControl(uint32_t cmd);
void treeChangeNote();
void treeChangePush();
extern uint32_t optimLoopCount; // set by the simplifier
// Back to an empty pool and no counting, for tests.
void trees_nodes_reset();
// A tree in prefix form: "<<`ui _x`ui 3`uc" for x << 3 on unsigned int.
const char *treePrefixText(const trees_node_t *tp);

// Comment and in-line assembly records.
trees_node_t *nodeReadAsmRecord(lex_input_t *in);
void asmNoteName(const char *name);
// The function's assembly names its parameters or locals by their fixed names.
bool asmNamesOwnFrame(const sym_symbol_t *fn);
void nodeEmitComment(trees_node_t *tp);
// In-line assembly of a function as the current function's level copy says it.
const char *asmLevelText(const char *text);
