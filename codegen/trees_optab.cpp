// The operator spellings and property words, indexed by lex_op_t.
#include <cstdlib>

#include "lex.h"
#include "trees.h"

// Holds the per-operator tables and the lookups over operators. lexLookupOp turns a spelling into
// its operator number through a hash index built from lex_opspell on first use, and two switches
// map a comparison to its negation and a binary operator to its assignment form. Both tables are
// indexed by the operator number, so an entry added or moved in one must be added or moved in the
// other.
const char *const lex_opspell[LEX_NOPS] = {
    "",      "!",     "!=",    "#",      "#T",     "$",        "$U",     "$UE",      "%",
    "&",     "&&",    "&U",    "(",      "(.",     "(1",       "(2",     "(3",       "(4",
    ")",     "*",     "*U",    "+",      "++",     "+U",       ",",      "-",        "--",
    "->",    "-U",    ".",     "..",     "/",      ":",        ":=",     ":U",       ":UE",
    ":s",    ";",     ";;",    "<",      "<<",     "<=",       "=",      "=%",       "=&",
    "=*",    "=+",    "=-",    "=/",     "=<<",    "==",       "=>>",    "=^",       "=|",
    ">",     ">=",    ">>",    "?",      "@",      "[;",       "[\\",    "[a",       "[c",
    "[e",    "[f",    "[i",    "[n",     "[p",     "[s",       "[t",     "[u",       "[v",
    "[x",    "^",     "{",     "|",      "||",     "}",        "~",      "RECIP",    "TYPE",
    "ID",    "CONST", "FCONST", "REG",   "INAREG", "BITFIELD", "CALLARGS", "CALLZAP", "CALLRESULT",
    ";(",    "Literal", "<<>=", ">><=",  "Push",   "Pushsp",
};

// The ARITY bits of a word tell tree walks such as nodeFreeTree which operands a node has; a wrong
// word makes them skip or follow the wrong links.
const uint32_t dopetab[LEX_NOPS] = {
    0xC,     0x627,   0x68,    0x4,     0x14,    0xC208,  0xC004,  0xC004,  // 0..7
    0x408,   0x12C48, 0x4328,  0x4,     0xC008,  0x4004,  0x4004,  0x4004,  // 8..15
    0x4004,  0x4004,  0xC004,  0x12848, 0x4,     0x12849, 0x8008,  0x4,     // 16..23
    0xC008,  0x10808, 0x8008,  0x208,   0x807,   0x8,     0x30,    0x10408, // 24..31
    0x4008,  0x8008,  0xC004,  0xC004,  0x4004,  0x108,   0xC,     0x28,    // 32..39
    0x10888, 0x28,    0x8008,  0x8008,  0x8808,  0x8808,  0x8808,  0x8808,  // 40..47
    0x8008,  0x8888,  0x68,    0x8088,  0x8808,  0x8808,  0x28,    0x28,    // 48..55
    0x10488, 0x4308,  0xC004,  0x8030,  0xC008,  0xC,     0xC,     0xC,     // 56..63
    0xC,     0xC,     0xC,     0xC,     0xC,     0xC,     0xC,     0xC,     // 64..71
    0xC,     0x12C48, 0xC,     0x12C48, 0x4328,  0xC,     0x807,   0x4,     // 72..79
    0x0,     0x2,     0x10,    0x10,    0x2,     0x4004,  0x4,     0xC004,  // 80..87
    0xC004,  0xC000,  0x4108,  0x0,     0x8008,  0x8008,  0xC004,  0xC000,  // 88..95
};

namespace {

// Operator tokens are at most four bytes: packed into one word, a token is
// found by one hash probe rather than a search of string compares (the
// reader asks for every operator of every expression).
constexpr uint32_t OPINDEX_SIZE = 256;

// An open-addressed table. Only op tells whether a slot is free, since zero is a valid key.
struct OpIndex {
    uint32_t key[OPINDEX_SIZE];
    int8_t op[OPINDEX_SIZE]; // -1: a free slot
};

// False for a text of more than four bytes.
bool opKey(const char *text, uint32_t *key)
{
    uint32_t k = 0;
    for (uint32_t i = 0; i < 4; i++) {
        if (!text[i]) {
            *key = k;
            return true;
        }
        // The first character goes into the lowest byte: "<=" packs to 0x3D3C.
        k |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    *key = k;
    return text[4] == '\0';
}

uint32_t opSlot(uint32_t key)
{
    // The top eight bits of the product give a slot from 0 to 255, so the shift has to change
    // along with OPINDEX_SIZE.
    return (key * 0x9E3779B1u) >> 24;
}

OpIndex buildOpIndex()
{
    // Keeping the table under half full guarantees a free slot, without which the probe loops
    // might not end; 127 is the largest number an int8_t slot can hold.
    static_assert(LEX_NTOKENOPS < OPINDEX_SIZE / 2 && LEX_NTOKENOPS <= 127);
    OpIndex x{};
    for (int8_t &o : x.op)
        o = -1;
    // Spellings from LEX_NTOKENOPS on are left out, so lexLookupOp does not find them. Were two
    // spellings alike, the lower number would win, being placed first on the same probe path.
    for (uint32_t i = 0; i < LEX_NTOKENOPS; i++) {
        uint32_t key = 0;
        if (!opKey(lex_opspell[i], &key))
            abort(); // a longer spelling needs a wider key
        uint32_t s = opSlot(key);
        while (x.op[s] >= 0)
            s = (s + 1) % OPINDEX_SIZE;
        x.key[s] = key;
        x.op[s] = static_cast<int8_t>(i);
    }
    return x;
}

} // namespace

// Gives -1 for null, for the end marker, which is recognised by its pointer, and for text that
// spells no indexed operator.
int lexLookupOp(const char *text)
{
    if (!text || text == LEX_EOF)
        return -1;
    static const OpIndex index = buildOpIndex();
    uint32_t key = 0;
    if (!opKey(text, &key))
        return -1;
    for (uint32_t s = opSlot(key);; s = (s + 1) % OPINDEX_SIZE) {
        // The builder fills the first free slot on a key's path, so reaching a free one proves the
        // key absent.
        if (index.op[s] < 0)
            return -1;
        if (index.key[s] == key)
            return index.op[s];
    }
}

// Negates the comparison rather than swapping its operands: a < b becomes a >= b, not b > a.
// Operators that are not comparisons give EQ, so the caller must check first.
uint32_t treesInvertRel(uint32_t op)
{
    switch (op) {
    case LT:
        return GE;
    case LE:
        return GT;
    case GT:
        return LE;
    case GE:
        return LT;
    case EQ:
        return NE;
    case NE:
        return EQ;
    default:
        return EQ;
    }
}

uint32_t treesAssignOp(uint32_t op)
{
    switch (op) {
    case MOD:
        return ASMOD;
    case AND:
        return ASAND;
    case MUL:
        return ASMUL;
    case PLUS:
        return ASPLUS;
    case MINUS:
        return ASMINUS;
    case DIV:
        return ASDIV;
    case SHL:
        return ASSHL;
    case SHR:
        return ASSHR;
    case XOR:
        return ASXOR;
    case OR:
        return ASOR;
    default:
        // An operator with no assignment form yields plain ASSIGN, which callers can test for.
        return ASSIGN;
    }
}
