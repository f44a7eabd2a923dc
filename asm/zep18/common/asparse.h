// The expression syntax of the assembly language: one precedence for all
// binary operators, evaluated left to right; a floating constant only at
// the start of an expression; unary operators, access prefixes and the
// primaries. Values are built with the expression functions.
#pragma once
#include "asmodel.h"

// Parse results.
constexpr int PARSE_OK = 0;
constexpr int PARSE_SYNTAX = 1;    // reported as 876; the offending token is pushed back
constexpr int PARSE_EXHAUSTED = 2; // nesting deeper than PARSE_MAX_DEPTH: "memory exhausted"

constexpr unsigned PARSE_MAX_DEPTH = 10000;

// Reads one expression from the lexer into *out.
int parse_expression(as_value_t *out);

// Access flag of a value (bit 0 of its flag byte): "c:" sets it.
constexpr uint8_t VALUE_ACCESS = 0x1;
