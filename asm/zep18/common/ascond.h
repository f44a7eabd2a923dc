// Conditional assembly: after parsing, the IF, ELSIF, ELSE and ENDIF nodes
// of each psect decide which of its nodes are assembled; the others get
// the not-assembled node flag.
#pragma once

struct as_symbol_t;

constexpr unsigned COND_MAX_DEPTH = 9;

// One psect's list.
void cond_psect(as_symbol_t *psect);
// Every psect, in creation order.
void cond_resolve();
