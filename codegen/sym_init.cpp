// Symbol-table initialisation: the tables of the symbol layer, one symbol
// and type record per basic type, the well-known types and the target's
// part. The memory spaces are made by the space module.
#include "ccov.h"
#include "cg_main.h"
#include "cg_target.h"
#include "lex.h"
#include "optim_calls.h"
#include "optim_blocks.h"
#include "optim_const.h"
#include "optim_locals.h"
#include "optim_report.h"
#include "optim_stack.h"
#include "optim_stmt.h"
#include "qvdebug.h"
#include "sym.h"
#include "sym_internal.h"

void symInit()
{
    // The table never grows: sized for a large program's names, whose
    // every reference the reader looks up.
    sym_table = hash_new(4093, hash_strhash, hash_strcmp);
    switch_strategies = vec_new();
    sym_arcs = skiplist_new(arcHash, arcCompare, nullptr, __FILE__, __LINE__);
    sym_membgroups = matrix_new(2);
    sym_addrpoints = matrix_new(2);
    sym_ptrstructs = vec_new();
    sym_allpoints = ptrset_new(pointCompare);
    sym_blockstack = vec_new();
    vec_add(sym_blockstack, nullptr); // block 0
    varspace_all = vec_new();
    varspace_sections = vec_new();
    varspace_auto = vec_new();
    varspace_bits = vec_new();
    sym_asmnames = hash_new(1277, hash_strhash, hash_strcmp);
    varspacesFixed();
    sym_packmask = 0;

    // The basic types live at level 0 whatever the reader's level is.
    const uint16_t level = lex_state.level;
    lex_state.level = 0;
    for (uint32_t i = 0; i < SYM_NBASIC; i++) {
        const sym_basictype_t &row = sym_basictypes[i];
        sym_symbol_t *s = symFindOrCreate(row.code);
        s->s_class = TYPEDEF;
        sym_type_t *t = typeNew(T_BASIC);
        t->t_name = s->s_lexname;
        t->t_size = row.size;
        t->t_align = row.align;
        t->t_arith = row.arith & 0xff;
        s->s_type = t;
        s->s_flags |= S_PREDEF;
        sym_basicrecords[i] = t;
    }
    lex_state.level = level;

    auto basic = [](const char *code) { return symLookup(code)->s_type; };
    type_long = basic("l");
    type_double = basic("d");
    type_bit = basic("b");
    type_void = basic("v");
    type_char = basic("c");
    type_uchar = basic("uc");
    type_x = basic("x");
    type_float = basic("f");
    type_ux = basic("ux");
    type_ulong = basic("ul");
    type_longlong = basic("o");
    type_ulonglong = basic("uo");
    type_int = basic("i");
    type_constchar = typeAddQuals(type_char, Q_CONST);

    varspacesFromClasses(cg_memspaces);

    mach_symInit();
    DB_ASSERT(vec_size(switch_strategies) != 0);
}

void sym_reset()
{
    optim_calls_reset();
    optim_stack_reset();
    optim_stmt_reset();
    optim_locals_reset();
    optim_blocks_reset();
    constrep_reset();
    ccov_reset();
    optim_report_reset();
    sym_symbols_reset();
    sym_types_reset();
    sym_points_reset();
    sym_varspaces_reset();
    sym_globals_reset();
    sym_frames_reset();
    sym_records_reset();
}
