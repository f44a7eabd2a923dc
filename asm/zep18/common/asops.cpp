// The keyword and instruction table, its compile-time hash indexes and the
// lookups of the lexer, the encoder and the writers.
#include "asops.h"

#include <algorithm>
#include <array>

#include "alert.h"
#include "asmodel.h"
#include "chipinfo.h"
#include "stringcache.h"

namespace {

// Translates words into tokens and, in the other direction, a token with its opcode back into a
// table row. Each table has a hash index computed at compile time. ops_keyword serves the general
// vocabulary through a length check, a character filter and the probe; the context functions
// search small tables of their own, and ops_find uses a separate sorted index. Two values persist
// between calls, the architecture mask of the last keyword that had one and the selected device.
// ops_checkArch compares them, so the order of calls matters.
constexpr uint32_t ALL5 = OPS_ST_C | OPS_ST_DC | OPS_ST_Z | OPS_ST_OV | OPS_ST_N;

} // namespace

// The order matters: the index is filled in this order, so the first of two
// equal names wins, and ops_find answers the first match.
extern const ops_entry_t ops_table[];
// Columns are name, token, value, architecture mask, status bits written and status bits read.
// Names must be in lower case, since only the searched word is lowered. The extern declaration in
// front gives the array external linkage, which constexpr alone would not.
constexpr ops_entry_t ops_table[] = {
    {"nul", TK_NUL, 0x0008, 0, 0, 0}, // 0
    {"float24", TK_UNARYFN, 0x001A, 0, 0, 0}, // 1
    {"normalize32", TK_UNARYFN, 0x001B, 0, 0, 0}, // 2
    {"defined", TK_DEFINED, 0x0000, 0, 0, 0}, // 3
    {"low", TK_UNARYFN, 0x0014, 0, 0, 0}, // 4
    {"high", TK_UNARYFN, 0x0015, 0, 0, 0}, // 5
    {"highword", TK_UNARYFN, 0x0016, 0, 0, 0}, // 6
    {"seg", TK_UNARYFN, 0x000E, 0, 0, 0}, // 7
    {"mod", TK_MULOP, 0x000A, 0, 0, 0}, // 8
    {"shl", TK_SHIFTOP, 0x000F, 0, 0, 0}, // 9
    {"shr", TK_SHIFTOP, 0x0010, 0, 0, 0}, // 10
    {"rol", TK_SHIFTOP, 0x0018, 0, 0, 0}, // 11
    {"ror", TK_SHIFTOP, 0x0017, 0, 0, 0}, // 12
    {"eq", TK_RELOP, 0x0003, 0, 0, 0}, // 13
    {"ne", TK_RELOP, 0x000C, 0, 0, 0}, // 14
    {"gt", TK_RELOP, 0x0006, 0, 0, 0}, // 15
    {"ge", TK_RELOP, 0x0005, 0, 0, 0}, // 16
    {"lt", TK_RELOP, 0x0008, 0, 0, 0}, // 17
    {"le", TK_RELOP, 0x0007, 0, 0, 0}, // 18
    {"=", TK_RELOP, 0x0003, 0, 0, 0}, // 19
    {"<>", TK_RELOP, 0x000C, 0, 0, 0}, // 20
    {">", TK_RELOP, 0x0006, 0, 0, 0}, // 21
    {">=", TK_RELOP, 0x0005, 0, 0, 0}, // 22
    {"<", TK_RELOP, 0x0008, 0, 0, 0}, // 23
    {"<=", TK_RELOP, 0x0007, 0, 0, 0}, // 24
    {"not", TK_NOTOP, 0x0013, 0, 0, 0}, // 25
    {"^", TK_ANDOP, 0x0012, 0, 0, 0}, // 26
    {"&", TK_ANDOP, 0x0001, 0, 0, 0}, // 27
    {"and", TK_ANDOP, 0x0001, 0, 0, 0}, // 28
    {"|", TK_ANDOP, 0x0019, 0, 0, 0}, // 29
    {"hex", TK_RADIXNAME, 0x0010, 0, 0, 0}, // 30
    {"dec", TK_RADIXNAME, 0x000A, 0, 0, 0}, // 31
    {"oct", TK_RADIXNAME, 0x0008, 0, 0, 0}, // 32
    {"addwf", TK_ADDWF, 0x2400, 0x380, ALL5, 0}, // 33
    {"addwfc", TK_ADDWF, 0x2000, 0x380, ALL5, OPS_ST_C}, // 34
    {"andwf", TK_LOGWF, 0x1400, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 35
    {"iorwf", TK_LOGWF, 0x1000, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 36
    {"xorwf", TK_LOGWF, 0x1800, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 37
    {"comf", TK_INCDEC, 0x1C00, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 38
    {"decf", TK_INCDEC, 0x0400, 0x380, ALL5, 0}, // 39
    {"decfsz", TK_SKIPF, 0x2C00, 0x380, 0, 0}, // 40
    {"dcfsnz", TK_SKIPF, 0x4C00, 0x380, 0, 0}, // 41
    {"incf", TK_INCDEC, 0x2800, 0x380, ALL5, 0}, // 42
    {"incfsz", TK_SKIPF, 0x3C00, 0x380, 0, 0}, // 43
    {"infsnz", TK_SKIPF, 0x4800, 0x380, 0, 0}, // 44
    {"movf", TK_MOVF, 0x5000, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 45
    {"rlcf", TK_ROTATE, 0x3400, 0x380, OPS_ST_C | OPS_ST_Z | OPS_ST_N, OPS_ST_C}, // 46
    {"rlncf", TK_ROTATE, 0x4400, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 47
    {"rrcf", TK_ROTATE, 0x3000, 0x380, OPS_ST_C | OPS_ST_Z | OPS_ST_N, OPS_ST_C}, // 48
    {"rrncf", TK_ROTATE, 0x4000, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 49
    {"subwf", TK_SUBWF, 0x5C00, 0x380, ALL5, 0}, // 50
    {"subwfb", TK_SUBWF, 0x5800, 0x380, ALL5, OPS_ST_C}, // 51
    {"subfwb", TK_SUBWF, 0x5400, 0x380, ALL5, OPS_ST_C}, // 52
    {"swapf", TK_SWAPF, 0x3800, 0x380, 0, 0}, // 53
    {"movff", TK_MOVFF, 0xC000, 0x380, 0, 0}, // 54
    {"movffl", TK_MOVFFL, 0x0060, 0x100, 0, 0}, // 55
    {"bc", TK_BCOND, 0xE200, 0x380, 0, OPS_ST_C}, // 56
    {"bmi", TK_BCOND, 0xE600, 0x380, 0, OPS_ST_N}, // 57
    {"bnc", TK_BCOND, 0xE300, 0x380, 0, OPS_ST_C}, // 58
    {"bn", TK_BCOND, 0xE600, 0x380, 0, OPS_ST_N}, // 59
    {"bnn", TK_BCOND, 0xE700, 0x380, 0, OPS_ST_N}, // 60
    {"bnv", TK_BCOND, 0xE500, 0x380, 0, OPS_ST_OV}, // 61
    {"bnov", TK_BCOND, 0xE500, 0x380, 0, OPS_ST_OV}, // 62
    {"bnz", TK_BCOND, 0xE100, 0x380, 0, OPS_ST_Z}, // 63
    {"bz", TK_BCOND, 0xE000, 0x380, 0, OPS_ST_Z}, // 64
    {"bov", TK_BCOND, 0xE400, 0x380, 0, OPS_ST_OV}, // 65
    {"bra", TK_BRA, 0xD000, 0x380, 0, 0}, // 66
    {"rcall", TK_RCALL, 0xD800, 0x380, 0, 0}, // 67
    {"clrf", TK_CLRF, 0x6A00, 0x380, OPS_ST_Z, 0}, // 68
    {"setf", TK_CLRF, 0x6800, 0x380, 0, 0}, // 69
    {"negf", TK_CLRF, 0x6C00, 0x380, ALL5, 0}, // 70
    {"movwf", TK_MOVWF, 0x6E00, 0x380, 0, 0}, // 71
    {"cpfseq", TK_CPFS, 0x6200, 0x380, 0, 0}, // 72
    {"cpfsgt", TK_CPFS, 0x6400, 0x380, 0, 0}, // 73
    {"cpfslt", TK_CPFS, 0x6000, 0x380, 0, 0}, // 74
    {"tstfsz", TK_CPFS, 0x6600, 0x380, 0, 0}, // 75
    {"mulwf", TK_MULWF, 0x0200, 0x380, 0, 0}, // 76
    {"tblrd", TK_TBL, 0x0008, 0x380, 0, 0}, // 77
    {"tblwt", TK_TBL, 0x000C, 0x380, 0, 0}, // 78
    {"tblwtpostinc", TK_TBLX, 0x000D, 0x380, 0, 0}, // 79
    {"tblwtpostdec", TK_TBLX, 0x000E, 0x380, 0, 0}, // 80
    {"tblwtpreinc", TK_TBLX, 0x000F, 0x380, 0, 0}, // 81
    {"tblrdpostdec", TK_TBLX, 0x000A, 0x380, 0, 0}, // 82
    {"tblrdpostinc", TK_TBLX, 0x0009, 0x380, 0, 0}, // 83
    {"tblrdpreinc", TK_TBLX, 0x000B, 0x380, 0, 0}, // 84
    {"daw", TK_NOOPND, 0x0007, 0x380, OPS_ST_C, OPS_ST_C | OPS_ST_DC}, // 85
    {"clrw", TK_NOOPND, 0x6AF3, 0x380, OPS_ST_Z, 0}, // 86
    {"clrwdt", TK_NOOPND, 0x0004, 0x380, 0, 0}, // 87
    {"halt", TK_NOOPND, 0x0001, 0x380, 0, 0}, // 88
    {"nop", TK_NOOPND, 0x0000, 0x380, 0, 0}, // 89
    {"nop0000", TK_NOOPND, 0x0000, 0x380, 0, 0}, // 90
    {"nopf000", TK_NOOPND, 0xF000, 0x380, 0, 0}, // 91
    {"nopffff", TK_NOOPND, 0xFF00, 0x380, 0, 0}, // 92
    {"nop2", TK_NOOPND, 0xFFFF, 0x380, 0, 0}, // 93
    {"sleep", TK_NOOPND, 0x0003, 0x380, 0, 0}, // 94
    {"reset", TK_NOOPND, 0x00FF, 0x380, ALL5, 0}, // 95
    {"trap", TK_TRAP, 0x00E0, 0x380, 0, 0}, // 96
    {"tret", TK_TRET, 0x00E1, 0x380, 0, 0}, // 97
    {"dboff", TK_DBOP, 0x0070, 0x380, 0, 0}, // 98
    {"dbout", TK_DBOP, 0x0071, 0x380, 0, 0}, // 99
    {"extexit", TK_DBOP, 0x0072, 0x380, 0, 0}, // 100
    {"dbin", TK_DBOP, 0x0073, 0x380, 0, 0}, // 101
    {"push", TK_PUSHPOP, 0x0005, 0x380, 0, 0}, // 102
    {"pop", TK_PUSHPOP, 0x0006, 0x380, 0, 0}, // 103
    {"retfie", TK_RETURN, 0x0010, 0x380, 0, 0}, // 104
    {"return", TK_RETURN, 0x0012, 0x380, 0, 0}, // 105
    {"bcf", TK_BITOP, 0x9000, 0x380, 0, 0}, // 106
    {"bsf", TK_BITOP, 0x8000, 0x380, 0, 0}, // 107
    {"btfsc", TK_BTFSX, 0xB000, 0x380, 0, 0}, // 108
    {"btfss", TK_BTFSX, 0xA000, 0x380, 0, 0}, // 109
    {"btg", TK_BITOP, 0x7000, 0x380, 0, 0}, // 110
    {"addlw", TK_LITOP, 0x0F00, 0x380, ALL5, 0}, // 111
    {"sublw", TK_LITOP, 0x0800, 0x380, ALL5, 0}, // 112
    {"andlw", TK_LITOP, 0x0B00, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 113
    {"iorlw", TK_LITOP, 0x0900, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 114
    {"mullw", TK_LITOP, 0x0D00, 0x380, 0, 0}, // 115
    {"movlw", TK_MOVLW, 0x0E00, 0x380, 0, 0}, // 116
    {"xorlw", TK_LITOP, 0x0A00, 0x380, OPS_ST_Z | OPS_ST_N, 0}, // 117
    {"setcnt", TK_SETCNT, 0x0140, 0x380, 0, 0}, // 118
    {"retlw", TK_RETLW, 0x0C00, 0x380, 0, 0}, // 119
    {"call", TK_CALL, 0xEC00, 0x380, 0, 0}, // 120
    {"fcall", TK_CALL, 0xEC00, 0x380, 0, 0}, // 121
    {"callw", TK_CALLW, 0x0014, 0x100, 0, 0}, // 122
    {"lfsr", TK_LFSR, 0xEE00, 0x380, 0, 0}, // 123
    {"addfsr", TK_ADDFSR, 0xE800, 0x100, 0, 0}, // 124
    {"subfsr", TK_ADDFSR, 0xE900, 0x100, 0, 0}, // 125
    {"goto", TK_GOTO, 0xEF00, 0x380, 0, 0}, // 126
    {"ljmp", TK_GOTO, 0xEF00, 0x380, 0, 0}, // 127
    {"movlb", TK_MOVLB, 0x0100, 0x380, 0, 0}, // 128
    {"addulnk", TK_ADDULNK, 0xE8C0, 0x380, 0, 0}, // 129
    {"movsf", TK_MOVSF, 0xEB00, 0x380, 0, 0}, // 130
    {"movsfl", TK_MOVSFL, 0x0002, 0x380, 0, 0}, // 131
    {"movss", TK_MOVSS, 0xEB80, 0x380, 0, 0}, // 132
    {"pushl", TK_PUSHL, 0xEA00, 0x380, 0, 0}, // 133
    {"subulnk", TK_ADDULNK, 0xE9C0, 0x380, 0, 0}, // 134
    {"w", TK_w, 0x0000, 0x380, 0, 0}, // 135
    {"f", TK_f, 0x0000, 0x380, 0, 0}, // 136
    {"b", TK_b, 0x0000, 0x380, 0, 0}, // 137
    {"c", TK_c, 0x0000, 0x380, 0, 0}, // 138
    {"a", TK_a, 0x0000, 0x380, 0, 0}, // 139
    {"", TK_EMPTYLETTER, 0x0000, 0x380, 0, 0}, // 140
    {"banksel", TK_BANKSEL, 0x0000, 0x380, 0, 0}, // 141
    {"bankisel", TK_BANKISEL, 0x0000, 0x380, 0, 0}, // 142
    {"pagesel", TK_PAGESEL, 0x0000, 0x380, 0, 0}, // 143
    {"public", TK_PUBLIC, 0x0000, 0x380, 0, 0}, // 144
    {"extrn", TK_EXTRN, 0x0000, 0x380, 0, 0}, // 145
    {"global", TK_GLOBAL, 0x0000, 0x380, 0, 0}, // 146
    {"end", TK_END, 0x0000, 0x380, 0, 0}, // 147
    {"org", TK_ORG, 0x0000, 0x380, 0, 0}, // 148
    {"equ", TK_EQU, 0x0000, 0x380, 0, 0}, // 149
    {"set", TK_SET, 0x0000, 0x380, 0, 0}, // 150
    {"db", TK_DB, 0x0001, 0x380, 0, 0}, // 151
    {"dw", TK_DB, 0x0002, 0x380, 0, 0}, // 152
    {"ddw", TK_DB, 0x0004, 0x380, 0, 0}, // 153
    {"df", TK_DF, 0x0004, 0x380, 0, 0}, // 154
    {"ds", TK_DS, 0x0000, 0x380, 0, 0}, // 155
    {"dabs", TK_DABS, 0x0000, 0x380, 0, 0}, // 156
    {"if", TK_IF, 0x0000, 0x380, 0, 0}, // 157
    {"else", TK_ELSE, 0x0000, 0x380, 0, 0}, // 158
    {"elsif", TK_ELSIF, 0x0000, 0x380, 0, 0}, // 159
    {"endif", TK_ENDIF, 0x0000, 0x380, 0, 0}, // 160
    {"psect", TK_PSECT, 0x0000, 0x380, 0, 0}, // 161
    {"line", TK_LINE, 0x0000, 0x380, 0, 0}, // 162
    {"file", TK_FILE, 0x0000, 0x380, 0, 0}, // 163
    {"signat", TK_SIGNAT, 0x0000, 0x380, 0, 0}, // 164
    {"fncall", TK_FNCALL, 0x0000, 0x380, 0, 0}, // 165
    {"fnbreak", TK_FNBREAK, 0x0000, 0x380, 0, 0}, // 166
    {"fnconf", TK_FNCONF, 0x0000, 0x380, 0, 0}, // 167
    {"fnalign", TK_FNALIGN, 0x0000, 0x380, 0, 0}, // 168
    {"fnarg", TK_FNARG, 0x0000, 0x380, 0, 0}, // 169
    {"fnindir", TK_FNINDIR, 0x0000, 0x380, 0, 0}, // 170
    {"fnaddr", TK_FNADDR, 0x0000, 0x380, 0, 0}, // 171
    {"fnsize", TK_FNSIZE, 0x0000, 0x380, 0, 0}, // 172
    {"fnroot", TK_FNROOT, 0x0000, 0x380, 0, 0}, // 173
    {"processor", TK_PROCESSOR, 0x0000, 0x380, 0, 0}, // 174
    {"opt", TK_OPT, 0x0000, 0x380, 0, 0}, // 175
    {"include", TK_INCLUDE, 0x0001, 0x380, 0, 0}, // 176
    {"messg", TK_MESSG, 0x0000, 0x380, 0, 0}, // 177
    {"error", TK_MESSG, 0x0001, 0x380, 0, 0}, // 178
    {"warn", TK_MESSG, 0x0002, 0x380, 0, 0}, // 179
    {"align", TK_ALIGN, 0x0000, 0x380, 0, 0}, // 180
    {"__badram", TK_BADRAM, 0x0000, 0x380, 0, 0}, // 181
    {"__maxram", TK_MAXRAM, 0x0000, 0x380, 0, 0}, // 182
    {"__badrom", TK_BADRAM, 0x0001, 0x380, 0, 0}, // 183
    {"__maxrom", TK_MAXRAM, 0x0001, 0x380, 0, 0}, // 184
    {"errorlevel", TK_ERRORLEVEL, 0x0000, 0x380, 0, 0}, // 185
    {"config", TK_CONFIG, 0x0000, 0x380, 0, 0}, // 186
    {"radix", TK_RADIX, 0x0000, 0x380, 0, 0}, // 187
    {"asmopt", TK_ASMOPT, 0x0000, 0x380, 0, 0}, // 188
    {"debug_source", TK_DEBUG_SOURCE, 0x0000, 0x380, 0, 0}, // 189
    {"callstack", TK_CALLSTACK, 0x0001, 0x380, 0, 0}, // 190
    {"pagelength", TK_PAGELENGTH, 0x0001, 0x380, 0, 0}, // 191
    {"pagewidth", TK_PAGEWIDTH, 0x0001, 0x380, 0, 0}, // 192
    {"cond", TK_COND, 0x0001, 0x380, 0, 0}, // 193
    {"nocond", TK_COND, 0x0000, 0x380, 0, 0}, // 194
    {"expand", TK_EXPAND, 0x0001, 0x380, 0, 0}, // 195
    {"noexpand", TK_EXPAND, 0x0000, 0x380, 0, 0}, // 196
    {"include", TK_INCLUDE, 0x0001, 0x380, 0, 0}, // 197
    {"list", TK_LIST, 0x0001, 0x380, 0, 0}, // 198
    {"nolist", TK_LIST, 0x0000, 0x380, 0, 0}, // 199
    {"title", TK_TITLE, 0x0001, 0x380, 0, 0}, // 200
    {"subtitle", TK_SUBTITLE, 0x0001, 0x380, 0, 0}, // 201
    {"macro", TK_MACRO, 0x0000, 0x380, 0, 0}, // 202
    {"endm", TK_ENDM, 0x0000, 0x380, 0, 0}, // 203
    {"local", TK_LOCAL, 0x0000, 0x380, 0, 0}, // 204
    {"rept", TK_REPT, 0x0000, 0x380, 0, 0}, // 205
    {"irp", TK_IRP, 0x0000, 0x380, 0, 0}, // 206
    {"irpc", TK_IRPC, 0x0000, 0x380, 0, 0}, // 207
    {"exitm", TK_EXITM, 0x0000, 0x380, 0, 0}, // 208
};
const size_t ops_table_size = sizeof ops_table / sizeof ops_table[0];

namespace {

// Context tables, in their order.
constexpr ops_ctx_entry_t pflag_table[] = {
    {"abs", TK_PFLAG, 0x80}, {"global", TK_PFLAG, 0x10}, {"local", TK_PFLAG, 0x800},
    {"ovrld", TK_PFLAG, 0x40}, {"pure", TK_PFLAG, 0x20}, {"note", TK_PFLAG, 0x1000},
    {"reloc", TK_P_reloc, 0}, {"size", TK_P_size, 0}, {"limit", TK_P_limit, 0},
    {"bit", TK_PFLAG, 0x400}, {"class", TK_P_class, 0}, {"space", TK_P_space, 0},
    {"delta", TK_P_delta, 0}, {"with", TK_P_with, 0}, {"common", TK_PFLAG, 0x200},
    {"inline", TK_P_inline, 0}, {"pa", TK_P_pa, 0}, {"jump", TK_P_jump, 0},
    {"peep", TK_P_peep, 0}, {"optim", TK_P_optim, 0}, {"keep", TK_P_keep, 0},
    {"remove", TK_P_remove, 0}, {"noexec", TK_P_noexec, 0}, {"lowdata", TK_P_lowdata, 0},
    {"minzor", TK_P_minzor, 0}, {"group", TK_P_group, 0}, {"codecov", TK_P_codecov, 0},
};
// Words of opposite meaning share a token and differ in the value alone: cond gives 1 and nocond
// 0. A caller therefore needs the value as well as the token.
constexpr ops_ctx_entry_t opt_table[] = {
    {"stack", TK_CALLSTACK, 1}, {"callstack", TK_CALLSTACK, 1}, {"pagelength", TK_PAGELENGTH, 1},
    {"pagewidth", TK_PAGEWIDTH, 1}, {"cond", TK_COND, 1}, {"nocond", TK_COND, 0},
    {"expand", TK_EXPAND, 1}, {"noexpand", TK_EXPAND, 0}, {"include", TK_INCLUDE, 1},
    {"list", TK_LIST, 1}, {"nolist", TK_LIST, 0}, {"title", TK_TITLE, 1},
    {"subtitle", TK_SUBTITLE, 1}, {"asmopt_on", TK_ASMOPT_ONOFF, 1},
    {"asmopt_off", TK_ASMOPT_ONOFF, 0}, {"asmopt_push", TK_ASMOPT_PUSHPOP, 1},
    {"asmopt_pop", TK_ASMOPT_PUSHPOP, 0},
};
constexpr ops_ctx_entry_t asmopt_table[] = {
    {"off", TK_A_off, 0}, {"on", TK_A_on, 1}, {"push", TK_A_push, 2}, {"pop", TK_A_pop, 3},
};
constexpr ops_ctx_entry_t debug_table[] = {
    {"c", TK_D_c, 1}, {"asm", TK_D_asm, 2}, {"push", TK_D_push, 0}, {"pop", TK_D_pop, 0},
};
constexpr ops_ctx_entry_t errlevel_table[] = {
    {"push", TK_E_push, 0}, {"pop", TK_E_pop, 0},
};
constexpr ops_ctx_entry_t list_table[] = {
    {"c", TK_L_c, 0}, {"n", TK_L_n, 0}, {"t", TK_L_t, 0}, {"p", TK_L_p, 0},
    {"r", TK_L_r, 0}, {"x", TK_L_x, 0}, {"on", TK_L_on, 0}, {"off", TK_L_off, 0},
};

// Only the ASCII letters A to Z change, whatever the locale, and the function can run at compile
// time, which tolower cannot.
constexpr unsigned char lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

constexpr size_t length(const char *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

// The hash of a word after its lowered character c.
constexpr uint32_t hash_next(uint32_t h, unsigned char c)
{
    // Earlier characters move down two bits with each step, the new one enters at bit 9, and the
    // mask keeps 16 bits. For bz, b gives 98 << 9 = 50176; then 12544 + 62464 = 75008, which the
    // mask reduces to 9472.
    return ((h >> 2) + (static_cast<uint32_t>(c) << 9)) & 0xFFFF;
}

constexpr uint16_t hash_of(const char *w, size_t n)
{
    uint32_t h = 0;
    for (size_t i = 0; i < n; i++)
        h = hash_next(h, lower(static_cast<unsigned char>(w[i])));
    return static_cast<uint16_t>(h);
}

// Every entry into the first empty slot of its probe sequence, in order.
template <size_t S, typename E, size_t N>
constexpr std::array<int16_t, S> build_index(const E (&table)[N])
{
    // Steps of 1, 3, 5 add up to square distances, which for a prime slot count reach (S + 1) / 2
    // different slots. With no more entries than that, each insertion below finds a free slot;
    // beyond it the loop might never end. A table that outgrows the limit needs a larger prime
    // slot count.
    static_assert(N <= (S + 1) / 2, "quadratic probing reaches only half of the slots");
    std::array<int16_t, S> index{};
    for (auto &slot : index)
        slot = -1;
    // From start slot 10 the search goes on to 11, 14 and 19, modulo S. Equal names share that
    // sequence, so the earlier row sits on the earlier slot, and the second include row is never
    // the one found by name.
    for (size_t i = 0; i < N; i++) {
        const size_t n = length(table[i].name);
        size_t slot = n ? hash_of(table[i].name, n) % S : 0, step = 1;
        while (index[slot] >= 0) {
            slot = (slot + step) % S;
            step += 2;
        }
        index[slot] = static_cast<int16_t>(i);
    }
    return index;
}

// Gives each 7-bit character a byte in which bit k stays set when no table name has that character
// at position k, for the first eight positions. A set bit proves that a word is no keyword; a
// clear one proves nothing. No name starts with z, so bit 0 of z stays set, while bz clears its
// bit 1.
template <size_t N>
constexpr std::array<uint8_t, 128> build_filter(const ops_entry_t (&table)[N])
{
    std::array<uint8_t, 128> filter{};
    for (auto &f : filter)
        f = 0xFF;
    for (size_t i = 0; i < N; i++)
        for (size_t k = 0; k < 8 && table[i].name[k]; k++)
            filter[static_cast<unsigned char>(table[i].name[k]) & 0x7F] &= static_cast<uint8_t>(~(1u << k));
    return filter;
}

// Each index holds row numbers of the table it was built from and is valid with that table only.
// Compilation rebuilds them all after a change of rows.
constexpr auto main_index = build_index<OPS_MAIN_SLOTS>(ops_table);
constexpr auto word_filter = build_filter(ops_table);
constexpr auto pflag_index = build_index<OPS_PFLAG_SLOTS>(pflag_table);
constexpr auto opt_index = build_index<OPS_OPT_SLOTS>(opt_table);
constexpr auto asmopt_index = build_index<OPS_ASMOPT_SLOTS>(asmopt_table);
constexpr auto debug_index = build_index<OPS_DEBUG_SLOTS>(debug_table);
constexpr auto errlevel_index = build_index<OPS_ERRLEVEL_SLOTS>(errlevel_table);
constexpr auto list_index = build_index<OPS_LIST_SLOTS>(list_table);

constexpr size_t longest_name(const ops_entry_t *t, size_t n)
{
    size_t m = 0;
    for (size_t i = 0; i < n; i++)
        m = std::max(m, length(t[i].name));
    return m;
}
// With the present table this is 12, from names such as debug_source. ops_keyword uses it both to
// turn away longer words and as the size of its buffer.
constexpr size_t main_longest = longest_name(ops_table, sizeof ops_table / sizeof ops_table[0]);

// The entry of each one-character name (w, f, b, c and a are met on most
// lines), the first as in the index; -1 for none.
template <size_t N>
constexpr std::array<int16_t, 256> build_single(const ops_entry_t (&table)[N])
{
    std::array<int16_t, 256> single{};
    for (auto &e : single)
        e = -1;
    for (size_t i = 0; i < N; i++) {
        const auto c = static_cast<unsigned char>(table[i].name[0]);
        // Operators such as = and & qualify as well as the letters. The test for a negative entry
        // keeps the first row when a name occurs twice.
        if (c && !table[i].name[1] && single[c] < 0)
            single[c] = static_cast<int16_t>(i);
    }
    return single;
}
constexpr auto single_index = build_single(ops_table);

// Exact comparison of the lower-cased word with a table name.
bool same(const char *name, const char *w, size_t n)
{
    // The check for the name's end stops the loop before it reads beyond a name shorter than the
    // word. The final test rejects a longer name, so add does not match addwf.
    for (size_t i = 0; i < n; i++)
        if (static_cast<unsigned char>(name[i]) != lower(static_cast<unsigned char>(w[i])) || !name[i])
            return false;
    return name[n] == 0;
}

// The probe of one table; the entry number or -1. The slot count bounds
// the walk even where the table would have no empty slot left.
template <typename E, size_t S>
int probe(const E *table, const std::array<int16_t, S> &index, const char *w, size_t n)
{
    // Start slot and steps must equal those of build_index, otherwise stored names are not found.
    // A free slot ends the search early, since the word would have been stored there.
    size_t slot = n ? hash_of(w, n) % S : 0, step = 1;
    for (size_t tries = 0; tries < S && index[slot] >= 0; tries++) {
        if (same(table[index[slot]].name, w, n))
            return index[slot];
        slot = (slot + step) % S;
        step += 2;
    }
    return -1;
}

// The probe for a lowered word of hash h.
template <typename E, size_t S>
int probe_lowered(const E *table, const std::array<int16_t, S> &index, const char *w, size_t n, uint32_t h)
{
    // Takes the hash and the lowered text over from ops_keyword, so neither is computed twice; h
    // must be the unreduced hash of exactly these n characters. The walk is otherwise that of
    // probe.
    size_t slot = n ? h % S : 0, step = 1;
    for (size_t tries = 0; tries < S && index[slot] >= 0; tries++) {
        const char *name = table[index[slot]].name;
        size_t i = 0;
        while (i < n && name[i] == w[i])
            i++;
        if (i == n && name[n] == 0)
            return index[slot];
        slot = (slot + step) % S;
        step += 2;
    }
    return -1;
}

// Shared by the context lookups. A miss returns TK_NONE and leaves *value as it was; value may be
// null when only the token is wanted.
template <size_t N, size_t S>
uint16_t ctx_lookup(const ops_ctx_entry_t (&table)[N], const std::array<int16_t, S> &index, const char *w,
                    size_t n, uint64_t *value)
{
    int i = probe(table, index, w, n);
    if (i < 0)
        return TK_NONE;
    if (value)
        *value = table[i].value;
    return static_cast<uint16_t>(table[i].token);
}

// ops_find's index: (token, value) of the first entry that has them, sorted.
struct find_key_t {
    // The token takes the upper 16 bits, so a table value must fit the lower 16 or it would spill
    // into the token.
    uint32_t key; // token << 16 | value
    int16_t entry;
};

template <size_t N>
constexpr std::array<find_key_t, N> build_find(const ops_entry_t (&table)[N])
{
    std::array<find_key_t, N> keys{};
    size_t used = 0;
    for (size_t i = 0; i < N; i++) {
        uint32_t k = static_cast<uint32_t>(table[i].token) << 16 | table[i].value;
        // Rows with the same token and value keep only the first name: call stays and fcall is
        // dropped. This has to happen before the sort, which loses the table order.
        bool seen = false;
        for (size_t j = 0; j < used; j++)
            seen = seen || keys[j].key == k;
        if (!seen)
            keys[used++] = {k, static_cast<int16_t>(i)};
    }
    // Sorted by key; the unused tail keeps the largest key so that it sorts last.
    for (size_t i = used; i < N; i++)
        keys[i] = {0xFFFFFFFFu, -1};
    // Runs at compile time, so the quadratic insertion sort costs nothing later. The binary search
    // in ops_find depends on the ascending order.
    for (size_t i = 1; i < N; i++)
        for (size_t j = i; j > 0 && keys[j - 1].key > keys[j].key; j--) {
            find_key_t t = keys[j];
            keys[j] = keys[j - 1];
            keys[j - 1] = t;
        }
    return keys;
}

constexpr auto find_index = build_find(ops_table);

// ops_keyword writes pending_arch, which then stays until another keyword with a non-zero mask
// replaces it or ops_reset clears it; ops_checkArch reads it without clearing. device is a
// borrowed pointer that is not freed here.
struct ops_state_t {
    uint32_t pending_arch = 0;
    chip_info_t *device = nullptr;
} ops;

} // namespace

const int16_t *ops_mainIndex()
{
    return main_index.data();
}

const uint8_t *ops_wordFilter()
{
    return word_filter.data();
}

// Upper and lower case give the same result. Taken modulo OPS_MAIN_SLOTS it is the start slot in
// ops_mainIndex.
uint16_t ops_hash(const char *word, size_t n)
{
    return hash_of(word, n);
}

// Returns the token of a keyword or TK_NONE for another word. The word needs no terminator, as
// only n characters are read. *value and the pending architecture change on a hit alone.
uint16_t ops_keyword(const char *word, size_t n, uint64_t *value, unsigned psect_ctx)
{
    if (n > main_longest)
        return TK_NONE;
    int i;
    if (n == 1) {
        i = single_index[lower(static_cast<unsigned char>(word[0]))];
    } else {
        // Lowered once here, for the filter, the hash and the compare.
        char low[main_longest];
        uint32_t h = 0;
        for (size_t k = 0; k < n; k++) {
            const unsigned char c = lower(static_cast<unsigned char>(word[k]));
            // The filter knows the first eight positions only, hence the limit on k. Bytes from
            // 0x80 up share the entry of their lower seven bits, which may let a word pass here,
            // but the exact comparison still follows. A longer word starting with z ends at its
            // first character.
            if (k < 8 && word_filter[c & 0x7F] & (1u << k))
                return TK_NONE;
            low[k] = static_cast<char>(c);
            h = hash_next(h, c);
        }
        i = probe_lowered(ops_table, main_index, low, n, h);
    }
    if (i < 0)
        return TK_NONE;
    const ops_entry_t &e = ops_table[i];
    // With psect_ctx set, config counts as an ordinary word. The return comes before *value and
    // the pending architecture are touched.
    if (psect_ctx && e.token == TK_CONFIG)
        return TK_NONE;
    if (value)
        *value = e.value;
    // Operators and other rows with mask 0 leave the pending mask alone, but operand letters such
    // as w and f carry 0x380: after addfsr has set 0x100, a following f replaces it.
    if (e.arch)
        ops.pending_arch = e.arch;
    return e.token;
}

// Simple flags share TK_PFLAG and are told apart by the value, which is the flag's bit: abs gives
// 0x80 and bit gives 0x400. Words with a token of their own, such as size, give the value 0.
uint16_t ops_psectFlag(const char *word, size_t n, uint64_t *value)
{
    return ctx_lookup(pflag_table, pflag_index, word, n, value);
}

uint16_t ops_optControl(const char *word, size_t n, uint64_t *value)
{
    return ctx_lookup(opt_table, opt_index, word, n, value);
}

uint16_t ops_asmoptWord(const char *word, size_t n, uint64_t *value)
{
    return ctx_lookup(asmopt_table, asmopt_index, word, n, value);
}

uint16_t ops_debugSourceWord(const char *word, size_t n, uint64_t *value)
{
    return ctx_lookup(debug_table, debug_index, word, n, value);
}

uint16_t ops_errorlevelWord(const char *word, size_t n, uint64_t *value)
{
    return ctx_lookup(errlevel_table, errlevel_index, word, n, value);
}

uint16_t ops_listOption(const char *word, size_t n, uint64_t *value, bool processor_mode, const char **text)
{
    // In processor mode the word is taken as a name without a table search: *text receives the
    // upper-cased string from the string cache, and *value is not set.
    if (processor_mode) {
        if (text)
            *text = strcache_upper(strcache_ndup(word, n));
        return TK_LNAME;
    }
    uint16_t t = ctx_lookup(list_table, list_index, word, n, value);
    if (t != TK_NONE)
        return t;
    // Option words are short; a longer word cannot match even with the "a".
    char buf[8];
    if (n + 1 > sizeof buf)
        return TK_NONE;
    for (size_t i = 0; i < n; i++)
        buf[i] = word[i];
    buf[n] = 'a';
    return ctx_lookup(list_table, list_index, buf, n + 1, value);
}

const ops_entry_t *ops_find(unsigned op, unsigned subop)
{
    // Some instructions keep an operand inside the opcode, which has to be masked off to hit the
    // table row: 0x0013 becomes 0x0012 for return, 0xEE20 becomes 0xEE00 for lfsr and 0x000A
    // becomes 0x0008 for tblrd. The f bit 0x100 of a TK_CALL is not masked here; instruction_text
    // removes it before it asks.
    unsigned key = subop;
    if (op == TK_RETURN)
        key &= ~0x1u;
    else if (op == TK_LFSR)
        key &= ~0x30u;
    else if (op == TK_TBL)
        key &= ~0x3u;
    // Larger numbers would overlap in the combined key and could hit a foreign row, so they go
    // straight to the message.
    if (op <= 0xFFFF && key <= 0xFFFF) {
        uint32_t k = op << 16 | key;
        // lower_bound gives the first key that is not below k, so a missing pair lands on the next
        // larger key and equality must still be tested.
        auto it = std::lower_bound(find_index.begin(), find_index.end(), k,
                                   [](const find_key_t &a, uint32_t b) { return a.key < b; });
        if (it != find_index.end() && it->key == k)
            return &ops_table[it->entry];
    }
    // The message shows the subop as given, before masking. Every miss prints it, so a lookup is
    // not a silent way to test whether an instruction exists.
    alert_print_raw("Can't find op (op = %d, subop == %X)", static_cast<int>(op), subop);
    return nullptr;
}

const char *ops_name(const as_node_t *node)
{
    const ops_entry_t *e = node ? ops_find(node->op_type, node->n_subop) : nullptr;
    return e ? e->name : nullptr;
}

// The result is a mask of OPS_ST_ bits: addwf gives all five, movlw none. A null node or an
// unknown instruction gives 0 too, which looks the same as an instruction that changes no status.
uint32_t ops_statusWritten(const as_node_t *node)
{
    const ops_entry_t *e = node ? ops_find(node->op_type, node->n_subop) : nullptr;
    return e ? e->st_written : 0;
}

// Follows the rules of ops_statusWritten for null and unknown nodes. Conditional branches read one
// bit, bnc for example C, while daw reads both C and DC.
uint32_t ops_statusRead(const as_node_t *node)
{
    const ops_entry_t *e = node ? ops_find(node->op_type, node->n_subop) : nullptr;
    return e ? e->st_read : 0;
}

uint32_t ops_pendingArch()
{
    return ops.pending_arch;
}

// Judges the last keyword that carried an architecture mask, so it belongs directly after the
// lookup of the instruction word, before operand words replace the mask. Without a device there is
// nothing to compare with, and the answer is false as for a mismatch, though with a different
// alert.
bool ops_checkArch()
{
    if (!ops.device) {
        alert_once(814);
        return false;
    }
    if (chipinfo_isArch(ops.device, ops.pending_arch))
        return true;
    alert(849);
    return false;
}

// Stores the pointer without taking ownership, so the device must outlive its use here. With null,
// ops_checkArch fails until a device is set.
void as_set_device(chip_info_t *device)
{
    ops.device = device;
}

chip_info_t *as_device()
{
    return ops.device;
}

// Forgets the device as well as the pending mask, so as_set_device must be called again
// afterwards. The tables are constant and need no reset.
void ops_reset()
{
    ops = ops_state_t{};
}

// The cases are generated from the AS_TOKENS list, each returning its name argument as text, so a
// token added there appears here without a change, and two tokens with one code would not compile.
// An unknown code gives null, which instruction_text replaces by a question mark in its alert.
const char *as_token_name(unsigned token)
{
    switch (token) {
#define AS_TOKEN_CASE(name, code) \
    case code: \
        return #name;
        AS_TOKENS(AS_TOKEN_CASE)
#undef AS_TOKEN_CASE
    default:
        return nullptr;
    }
}
