// The operator spellings and property words, indexed by lex_op_t.
#include <cstring>

#include "lex.h"
#include "trees.h"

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

int lexLookupOp(const char *text)
{
    if (!text || text == LEX_EOF)
        return -1;
    int lo = 0, hi = static_cast<int>(LEX_NTOKENOPS) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(text, lex_opspell[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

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
        return ASSIGN;
    }
}
