// State shared by the sym_* modules only.
#pragma once
#include "sym.h"

// The T_BASIC records made by symInit, in basic-table order.
extern sym_type_t *sym_basicrecords[SYM_NBASIC];

// Logs a table entry made at a block level, for symLeaveLevel.
void symNoteEntered(const sym_symbol_t *sym);

void sym_types_reset();
void sym_symbols_reset();
void sym_points_reset();
void sym_pointgraph_reset();
void sym_varspaces_reset();
void sym_globals_reset();
void sym_frames_reset();
void sym_records_reset();
