// The assembler's records: expression values, operands, the nodes of the
// psect lists, symbol records (ordinary symbols, psects, classes and
// macros) and the psect node lists, with the program-wide state that ties
// them together. Everything lives to the end of the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "objformat.h"

struct as_symbol_t;
struct as_node_t;
struct as_macro_t; // the macro and repetition-block record, owned by the macro reader

// An expression value. v_rtype is one of the object format's complex codes
// (OBJ_CMPLX_*); 0x80 added to PSECT or NAME means seg() of it.
struct as_value_t {
    int64_t v_offs;
    uint8_t v_rtype;
    uint8_t v_flags;        // ORed together by an addition
    as_symbol_t *v_sym;     // the psect of PSECT, the symbol of NAME
    as_value_t *v_left;     // operands of an operator kind, owned
    as_value_t *v_right;
    union {
        double v_double;      // DOUBLE
        const char *v_string; // STRING text, DEFD name (interned)
    };
};

// Operand kinds.
constexpr uint32_t AS_OPND_LITERAL = 1;
constexpr uint32_t AS_OPND_FILE = 2;
constexpr uint32_t AS_OPND_CODE = 3;
constexpr uint32_t AS_OPND_BIT = 4;
constexpr uint32_t AS_OPND_INDEXED = 0x8000;

// Kept small, as every node holds two: the narrow fields share one word.
struct as_operand_t {
    uint16_t o_kind;
    uint16_t o_access; // 276 banked, 277 access bank, else 0
    uint32_t o_flags;
    as_value_t o_value;
};

struct as_dataitem_t {
    as_dataitem_t *d_next;
    as_value_t d_value;
};

// A listing line of a node (written only with a listing and without -O).
struct as_listline_t {
    const char *l_file;
    uint64_t l_line;
    as_node_t *l_node;
    long l_offset;
};

// Node flags.
constexpr uint32_t AS_NODE_NOLIST = 0x1;
constexpr uint32_t AS_NODE_VOLATILE = 0x2;
constexpr uint32_t AS_NODE_NOASM = 0x10;
constexpr uint32_t AS_NODE_CANNOTATED = 0x20;
constexpr uint32_t AS_NODE_NOOPT = 0x40;
constexpr uint32_t AS_NODE_INDEXED = 0x8000;

// The fields few nodes set, in a record of their own that a node gets
// when one of them is first set.
struct as_nodex_t {
    const char *x_text;    // MESSG/ERROR/WARN/INCLUDE/TITLE/SUBTITLE text
    const char *x_comment; // the line's trailing comment
    as_macro_t *x_macro;   // the macro whose expansion made the node
    std::vector<const char *> *x_lines; // comment lines before the node: absent or non-empty
    std::vector<as_node_t *> *x_refs;   // the nodes that refer to a label
};

// A source line costs about one node, so the narrow fields sit together
// and the number of an ORG or ALIGN node shares its word with that of a
// numeric label. A node's listing-line record names the node, not the
// other way round. The walks over whole psects (conditions, temporary
// labels, layout, encoding) read the first fields, which fit one cache
// line; what only some statements need comes after.
struct as_node_t {
    uint32_t op_type; // statement token; NAME for a label; 0 only in an end node
    uint32_t n_flags;
    as_node_t *n_next;
    uint32_t n_addr;
    // Work fields of the optimiser and the encoder, cleared at creation.
    uint32_t n_size;
    union {
        uint64_t n_arg;    // ORG address, ALIGN boundary
        uint64_t n_labnum; // numeric temporary label
    };
    as_symbol_t *n_sym;  // a label node's symbol
    as_symbol_t *n_psect;
    uint16_t n_subop;
    uint16_t n_dest;    // 354 w or 311 f, else 0
    uint16_t n_access;  // 276 or 277, else 0
    uint8_t n_dbgsrc; // 1 C, 2 assembly
    uint32_t n_id;    // from 1; 0 on the free list
    uint32_t n_callstack;
    as_node_t *n_prev; // also chains free nodes
    as_nodex_t *n_x;     // the rarely set fields; read and set through node_text() and the like
    as_dataitem_t *n_data;
    const char *n_file; // interned
    uint64_t n_line;
    const char *n_cfile;
    uint64_t n_cline;
    as_operand_t n_op1;
    as_operand_t n_op2;
};
static_assert(offsetof(as_node_t, n_prev) == 64, "the walked fields fill one cache line");

struct as_psectlist_t {
    as_symbol_t *pl_psect;
    as_node_t pl_head;
    as_node_t pl_end; // op_type 0
};

// Optimisation bits of a psect.
constexpr uint32_t AS_POPT_GIVEN = 0x1;
constexpr uint32_t AS_POPT_INLINE = 0x8;
constexpr uint32_t AS_POPT_PA = 0x10;
constexpr uint32_t AS_POPT_JUMP = 0x20;
constexpr uint32_t AS_POPT_PEEP = 0x40;
constexpr uint32_t AS_POPT_REMOVE = 0x80;
constexpr uint32_t AS_POPT_MINZOR = 0x100;
constexpr uint32_t AS_POPT_CODECOV = 0x200;

struct as_psect_t {
    uint64_t p_size;
    uint64_t p_reloc;
    as_symbol_t *p_class;
    as_symbol_t *p_with;
    as_psectlist_t *p_list;
    uint32_t p_withdepth;
    uint32_t p_number;
    uint8_t p_space;
    uint8_t p_delta;
    uint32_t p_group;
    std::vector<const char *> *p_comments; // comment lines before the psect directive
    uint8_t p_inline;
    uint32_t p_optim;
    uint8_t p_keep;
    uint8_t p_noexec;
    uint8_t p_lowdata;
    uint8_t p_conds; // holds a conditional-assembly node: only then the condition pass walks it
    uint64_t p_curr;
    uint16_t p_limit;
    uint8_t p_given; // AS_PGIVEN_* of the value flags set so far
};

// Value flags of a psect that have been given, so a second differing value
// is reported instead of taken.
constexpr uint8_t AS_PGIVEN_SIZE = 0x1;
constexpr uint8_t AS_PGIVEN_LIMIT = 0x2;
constexpr uint8_t AS_PGIVEN_RELOC = 0x4;
constexpr uint8_t AS_PGIVEN_DELTA = 0x8;
constexpr uint8_t AS_PGIVEN_SPACE = 0x10;

// Function information written by the FN directives.
struct as_fninfo_t {
    std::vector<as_symbol_t *> fi_calls; // ordered by sequence number
    std::vector<as_symbol_t *> fi_args;
    std::vector<as_symbol_t *> fi_breaks;
    std::vector<int16_t> fi_indir;
    uint16_t fi_signat;
    uint16_t fi_locals;
    uint16_t fi_argsize;
};

// Symbol flags.
constexpr uint64_t AS_SYM_GLOBAL = 0x10;
constexpr uint64_t AS_SYM_PURE = 0x20;
constexpr uint64_t AS_SYM_OVRLD = 0x40;
constexpr uint64_t AS_SYM_ABS = 0x80;
constexpr uint64_t AS_SYM_PSECT = 0x100; // psect name space
constexpr uint64_t AS_SYM_UNDEF = 0x200; // ordinary; "common" for psects
constexpr uint64_t AS_SYM_COMMON = 0x200;
constexpr uint64_t AS_SYM_BIT = 0x400;
constexpr uint64_t AS_SYM_LOCAL = 0x800;
constexpr uint64_t AS_SYM_MACRO = 0x1000; // ordinary; "note" for psects
constexpr uint64_t AS_SYM_NOTE = 0x1000;
constexpr uint64_t AS_SYM_MACROPARAM = 0x2000;
constexpr uint64_t AS_SYM_CLASS = 0x8000; // class name space
constexpr uint64_t AS_SYM_EXTERN = 0x10000;
constexpr uint64_t AS_SYM_REFCOUNTED = 0x20000;
constexpr uint64_t AS_SYM_EQU = 0x40000;
constexpr uint64_t AS_SYM_FNADDR = 0x80000;
constexpr uint64_t AS_SYM_FNROOT = 0x100000;
constexpr uint64_t AS_SYM_SIGNAT = 0x200000;
constexpr uint64_t AS_SYM_SET = 0x400000;
constexpr uint64_t AS_SYM_FNINFO = 0x1000000;
constexpr uint64_t AS_SYM_FNSIZE = 0x2000000;
constexpr uint64_t AS_SYM_PROTECTED = 0x4000000; // set by the object writer: never removed as unused
constexpr uint64_t AS_SYM_DABS = 0x10000000;
constexpr uint64_t AS_SYM_NAMESPACE = AS_SYM_PSECT | AS_SYM_CLASS;

// A symbol record. Of the three parts only the one of the record's kind is
// used: s_value for ordinary symbols, s_psect for psects, s_macro for macro
// names and repetition blocks.
struct as_symbol_t {
    const char *s_name; // interned
    as_value_t s_value;
    as_psect_t s_psect;
    as_macro_t *s_macro;
    as_fninfo_t *s_fninfo; // null until an FN directive gives some
    const char *s_file;
    uint64_t s_line;
    as_symbol_t *s_next; // hash chain
    as_node_t *s_labnode;
    uint64_t s_flags;
    uint16_t s_anon;
    uint16_t s_uses;
    uint32_t s_seq;
};

// The program-wide state of the model.
struct as_model_t {
    as_symbol_t *current_psect; // "__absolute__" once the table exists
    std::vector<as_psectlist_t *> psects; // in creation order
    as_node_t *free_nodes;
    uint32_t free_count;
    uint32_t node_ids;
    std::vector<const char *> pending_comments;
    // The position of whatever is created now: the input's current file and
    // line ("(command line)" and 0 before parsing).
    const char *cur_file;
    uint64_t cur_line;
};

extern as_model_t as_model;

// A new psect list whose head node is followed by its end node, entered in
// the program-wide vector.
as_psectlist_t *as_new_psectlist(as_symbol_t *psect);
// Clears the model, for tests (the records themselves belong to the symbol
// table and are freed by its reset).
void as_model_reset();
