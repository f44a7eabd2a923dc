// macrion's #if evaluator: operator precedence with a value stack and an
// operator stack, 32-bit values flagged signed or unsigned, character
// constants, defined, and sizeof over a size table.
#pragma once
#include <cstdint>

// Evaluates the rest of an #if, #elif or #assert line; the newline is left
// to be read. Any error gives 1, after the rest of the line was dropped.
uint32_t eval_if();

// Type codes of the size table.
constexpr unsigned PP_T_CHAR = 0x001;
constexpr unsigned PP_T_INT = 0x002;
constexpr unsigned PP_T_FLOAT = 0x004;
constexpr unsigned PP_T_DOUBLE = 0x008;
constexpr unsigned PP_T_SHORT = 0x010;
constexpr unsigned PP_T_LONG = 0x020;
constexpr unsigned PP_T_SIGNED = 0x040;
constexpr unsigned PP_T_UNSIGNED = 0x080;
constexpr unsigned PP_T_POINTER = 0x100;
constexpr unsigned PP_T_FUNCPTR = 0x200;
constexpr unsigned PP_T_INT24 = 0x400;

// Sets sizes (-S) or pointer sizes (-SP) from decimal numbers separated by
// any other characters, in the order char, short, int, short long, long,
// float, double (and, for pointers, function pointer); a shorter list skips
// the short long row.
void eval_set_sizes(const char *list, bool pointers);
// The size or pointer size of a row, for tests and reports; 0 for no row.
unsigned eval_size(unsigned code, bool pointer);

// Initial sizes again, for tests.
void ppexpr_reset();
