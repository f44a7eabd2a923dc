// The statement grammar of the assembly language: lines, labels, comments,
// the instruction statements with their operand forms and the end
// statement. Directive statements are handed to gram_directive.
#pragma once
#include "asmodel.h"

struct gram_options_t {
    bool no_trans; // -no_trans: report a RAM access chosen by default
    bool xinst;    // --xinst: the extended instruction set is selected
    uint64_t max_tokens; // nonzero: the parse ends with result 2 after this many tokens
};
extern gram_options_t gram_opts;

// Parses the whole token stream: 0 accepted, 1 input ended while
// discarding after a syntax error, 2 "memory exhausted".
int yyparse();

// The start address of the end statement, or null.
const as_value_t *gram_start_address();

// The node most recently made by any statement.
as_node_t *gram_last_node();

// Reports a syntax error unless three tokens have not yet been accepted
// since the last one; resets the lexer contexts.
void gram_syntax_error();
// Counts a token read by the grammar or the expression reader.
void gram_count_token();

// A directive statement whose keyword token was just read; it reads up to
// but not including the line end. The directive actions are installed at
// the start; with none the rest of the statement is skipped.
typedef void (*gram_directive_fn)(int token, as_symbol_t *name);
void gram_set_directive_hook(gram_directive_fn fn);

// For the directive statements: the next token (counted), a syntax error
// at a token (the line is dropped), a token that must come next, one
// expression, and a node appended to the current psect as every
// statement makes it.
int gram_next();
[[noreturn]] void gram_error_at(int token);
void gram_expect(int token);
as_value_t gram_expression();
as_node_t *gram_make_node(uint32_t type, uint32_t subop);

void gram_reset();
// The token starts an instruction (not a directive).
bool gram_is_instruction(int token);
