// The code generator's types, symbols, memory spaces, pointer graph and
// switch descriptions. Every module of the code generator and of its back
// end includes this header; no record here is declared anywhere else.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "bitset.h"
#include "hash.h"
#include "lists.h"
#include "matrix.h"
#include "ptrset.h"
#include "skiplist.h"
#include "vector.h"

struct sym_type_t;
struct sym_symbol_t;
struct sym_varspace_t;
struct sym_point_t;
struct sym_arc_t;
struct trees_node_t;
struct dag_node_t;
// Records of the back end and the whole-program pass, defined there.
struct code_psect_t;   // a psect of the output
struct isp_t;          // interrupt specifier of a function
struct ptrflags_t;     // a pointer's set of target flags
struct optim_func_t;   // code-generation record of a function body
struct optim_calls_t;  // call-graph record of a function
struct lex_section_t;  // a user-section record
struct k18_secset_t;   // the older compiler's current sections

// ---------------------------------------------------------------- types

enum sym_titem_t : uint32_t {
    T_PTR = 1,
    T_FTN = 2,
    T_ARRAY = 3,
    T_QUAL = 4,
    T_BASIC = 5,
    T_STRUCT = 6, // structures and unions
    T_ENUM = 7,
};

// Derived properties of a type (t_flags).
constexpr uint64_t TF_FTNPTR = 0x2;
constexpr uint64_t TF_NOFTNPTR = 0x4;
constexpr uint64_t TF_PTR = 0x8;
constexpr uint64_t TF_VARARGS = 0x10;
constexpr uint64_t TF_FLAGF = 0x40;
constexpr uint64_t TF_COMPARING = 0x200;
constexpr uint64_t TF_UNION = 0x800;
constexpr uint64_t TF_SDBDESCRIBED = 0x1000; // a basic or enumeration type the debug file has seen
constexpr uint64_t TF_QUERY = 0x100000000ull;
// What a derived record inherits from the record it wraps.
constexpr uint64_t TF_INHERIT = 0x1e;

// Arithmetic classes (t_arith).
constexpr uint32_t ARITH_NONE = 0;
constexpr uint32_t ARITH_SIGNED = 1;
constexpr uint32_t ARITH_UNSIGNED = 2;
constexpr uint32_t ARITH_FLOAT = 3;
constexpr uint32_t ARITH_BIT = 4;

// One record per type node: never freed, shared freely, so an operation
// that needs a different type builds a new record.
struct sym_type_t {
    uint32_t t_item;       // sym_titem_t
    sym_type_t *t_sub;     // pointee, return, element or qualified type
    uint32_t t_dim;        // array: element count (0 not given); function: low byte the argument byte
    uint32_t t_meansize;   // structure: cached mean member size, 0 until computed
    uint32_t t_arith;      // basic and enumeration types: arithmetic class
    uint64_t t_quals;      // T_QUAL: qualifier mask
    const char *t_name;    // basic: p1 code; structure: the tag's assembler name
    sym_symbol_t *t_tag;   // structure, enumeration: the tag symbol
    uint32_t t_size;       // bytes of basic, pointer, structure, enumeration
    uint32_t t_align;      // alignment mask
    uint32_t t_ptrkind;    // pointer class
    vec_t *t_list;         // members (structure, enumeration) or parameter types (function)
    uint64_t t_flags;      // TF_*
};

struct sym_basictype_t {
    const char *code;
    uint32_t size;
    uint32_t align;
    uint32_t arith;
};
constexpr uint32_t SYM_NBASIC = 23;
extern const sym_basictype_t sym_basictypes[SYM_NBASIC];

struct sym_qualifier_t {
    const char *keyword; // NULL ends the table
    char letter;         // p1 letter; '0' for none
    uint32_t bit;
    uint32_t archmask;
    uint32_t cmodes;
    const char *code;
    uint32_t flags;
    uint32_t msgnum;
};
extern const sym_qualifier_t sym_qualifiers[];

// Qualifier bits.
constexpr uint64_t Q_VOLATILE = 0x2;
constexpr uint64_t Q_FAR = 0x4;
constexpr uint64_t Q_NEAR = 0x8;
constexpr uint64_t Q_INTERRUPT = 0x10;
constexpr uint64_t Q_PERSISTENT = 0x20;
constexpr uint64_t Q_REENTRANT = 0x40;
constexpr uint64_t Q_LEAF = 0x80; // leaf-function letter of the debug file
constexpr uint64_t Q_INLINE = 0x100;
constexpr uint64_t Q_FIQ = 0x200;
constexpr uint64_t Q_NONREENTRANT = 0x400;
constexpr uint64_t Q_DISCRETE = 0x800;
constexpr uint64_t Q_MINZOR = 0x1000;
constexpr uint64_t Q_LOWPRI = 0x2000;
constexpr uint64_t Q_HIGHPRI = 0x4000;
constexpr uint64_t Q_BANK0 = 0x8000;
constexpr uint64_t Q_BANK1 = 0x10000;
constexpr uint64_t Q_BANK2 = 0x20000;
constexpr uint64_t Q_BANK3 = 0x40000;
constexpr uint64_t Q_BDATA = 0x100000;
constexpr uint64_t Q_CONST = 0x200000;
constexpr uint64_t Q_ROM = 0x400000;
constexpr uint64_t Q_RAM = 0x800000;
constexpr uint64_t Q_OVERLAY = 0x1000000;
constexpr uint64_t Q_PACK = 0x2000000;
constexpr uint64_t Q_EEPROM = 0x4000002; // eeprom implies volatile
constexpr uint64_t Q_SPACEMASK = 0x407800c; // far, near, bank0..bank3, eeprom

// The well-known types, set by symInit.
extern sym_type_t *type_void;
extern sym_type_t *type_int;
extern sym_type_t *type_char;
extern sym_type_t *type_uchar;
extern sym_type_t *type_long;
extern sym_type_t *type_ulong;
extern sym_type_t *type_longlong;
extern sym_type_t *type_ulonglong;
extern sym_type_t *type_double;
extern sym_type_t *type_float;
extern sym_type_t *type_bit;
extern sym_type_t *type_x;
extern sym_type_t *type_ux;
extern sym_type_t *type_constchar;

// Construction.
sym_type_t *typeNew(uint32_t kind);
sym_type_t *typeDerive(sym_type_t *base, uint32_t kind);
sym_type_t *typeAddQuals(sym_type_t *t, uint64_t bits);
sym_type_t *typeRemoveQuals(sym_type_t *t, uint64_t bits);
sym_type_t *typeCopy(sym_type_t *t);
sym_type_t *typeRebuild(sym_type_t *t);
void typeSetDim(sym_type_t *t, uint32_t n);
sym_type_t *typeParse(const char *text);

// Queries (one qualifier layer looked through unless said otherwise).
inline sym_type_t *typeUnqual(sym_type_t *t)
{
    return t && t->t_item == T_QUAL ? t->t_sub : t;
}
uint64_t typeQuals(const sym_type_t *t);
sym_type_t *typeSub(sym_type_t *t);
uint32_t typeArithClass(sym_type_t *t);
bool typeIsIntegral(sym_type_t *t);
bool isBitType(sym_type_t *t);
bool isBoolType(sym_type_t *t);
// Bytes, at most TYPE_SIZE_MAX: a larger product saturates so that the
// allocation reports the object instead of placing an empty one.
constexpr uint64_t TYPE_SIZE_MAX = 0xffffffffull;
uint32_t typeSizeOfDerived(sym_type_t *t);
// Inline for a scalar or structure, which most nodes have: the matcher,
// the predicates and the expander ask for node after node.
inline uint32_t typeSize(sym_type_t *t)
{
    const sym_type_t *u = typeUnqual(t);
    if (u && (u->t_item == T_PTR || u->t_item == T_BASIC || u->t_item == T_STRUCT || u->t_item == T_ENUM))
        return u->t_size;
    return typeSizeOfDerived(t);
}
uint32_t typeAlign(sym_type_t *t);
// Below the unqualified array layers of t.
sym_type_t *typeArrayBase(sym_type_t *t);
bool isPtrArrayType(sym_type_t *t);
sym_type_t *typeFtnArrayBase(sym_type_t *t);
sym_type_t *typePtrArrayBase(sym_type_t *t);
sym_type_t *typePtrBase(sym_type_t *t);
sym_type_t *typeFtnOfPtr(sym_type_t *t);
bool typeHasFtnPtr(sym_type_t *t);
bool typeSamePointeeQual(sym_type_t *a, sym_type_t *b);
uint32_t typeMaxAlignForSize(uint32_t n);
uint32_t typeSizeForValue(uint32_t v);
sym_type_t *typeFindBasic(uint32_t size, uint32_t arith);
sym_type_t *typeCommonIntegral(sym_type_t *t1, sym_type_t *t2);
sym_symbol_t *typeFirstMemb(sym_type_t *t);
sym_symbol_t *typeNextMemb(sym_type_t *t);
int typeMembDone(sym_type_t *t, int more);
sym_symbol_t *typeMembAt(sym_type_t *t, uint32_t i);
uint32_t typeMembCount(sym_type_t *t);
bool typeSameStruct(sym_type_t *a, sym_type_t *b);
void typeSetPtrSize(sym_type_t *t, uint32_t n);
void typeSetPtrKind(sym_type_t *t, uint32_t k);
uint32_t typePtrKind(sym_type_t *t);
sym_type_t *typeForPoint(sym_type_t *t, sym_point_t *point);
uint64_t typeQualBit(char letter);
// The text of a type in a buffer that the next call overwrites.
const char *typeString(sym_type_t *t);
void typeTextAppend(sym_type_t *t);
constexpr uint32_t TYPE_TEXT_SIZE = 1024;
// The p1 type string of a type (the inverse of typeParse), interned.
const char *typeToP1(sym_type_t *t);
void symTypeDump(sym_symbol_t *sym);

// --------------------------------------------------------------- symbols

// Classes (s_class).
constexpr uint8_t VAR = 'G';
constexpr uint8_t SDECL = 'D';
constexpr uint8_t EDECL = '>';
constexpr uint8_t TYPEDEF = 'P';

// Storage (s_storage); storage >= GLOBVAR is a global object.
constexpr uint32_t STOR_PARAM = 1;
constexpr uint32_t STOR_AUTO = 2;
constexpr uint32_t GLOBVAR = 4;
constexpr uint32_t STOR_STATIC = 5;

// s_flags.
constexpr uint64_t S_DEFINED = 0x1;
constexpr uint64_t S_OBJFLAG2 = 0x2;      // object flags set before reference counting
constexpr uint64_t S_OBJFLAG4 = 0x4;      // written: assigned somewhere, or by hardware
constexpr uint64_t S_REGDECL = 0x8;       // declared register
constexpr uint64_t S_CALLINEXPR = 0x20;   // some call stands inside a larger expression
constexpr uint64_t S_PARAM = 0x40;
constexpr uint64_t ABSADDR = 0x80;
constexpr uint64_t S_LIBSYM = 0x100;
constexpr uint64_t S_FAKE = 0x400;
constexpr uint64_t S_UNIONTAG = 0x800;
constexpr uint64_t S_PREDEF = 0x1000;
// The same bit: a symbol the debug file described counts as used.
constexpr uint64_t S_SDBDESCRIBED = S_PREDEF;
constexpr uint64_t S_PARAMINMEM = 0x4000;
constexpr uint64_t S_FRAME = 0x8000;
constexpr uint64_t S_DECLONLY = 0x10000;
constexpr uint64_t S_EXEMPT = 0x40000;    // exempt from the reentrancy and heap tests (main)
constexpr uint64_t S_STRING = 0x80000;
constexpr uint64_t S_ABSPSEUDO = 0x100000;
constexpr uint64_t S_ADDRCHECK = 0x200000;
constexpr uint64_t DYNABSADDR = 0x400000;
constexpr uint64_t S_PTRTAG = 0x1000000;  // structure tag with pointer members
constexpr uint64_t S_MEMBOBJ = 0x2000000;
constexpr uint64_t S_LEVELDUP = 0x4000000;
constexpr uint64_t S_PROFILE = 0x20000000;
constexpr uint64_t S_NOINLINE = 0x40000000; // a switch strategy of it cannot be inlined
constexpr uint64_t S_CALLEDINEXPR = 0x100000000ull;
constexpr uint64_t S_UNITFLAG = 0x200000000ull;
constexpr uint64_t S_CCOVBIT = 0x800000000ull;
constexpr uint64_t S_RAMCACHED = 0x1000000000ull;
constexpr uint64_t S_SUBMEMB = 0x2000000000ull;
constexpr uint64_t S_PSEUDOFUNC = 0x4000000000ull;
// 0x100000 is the absolute pseudo-object; parameters placed needs its own bit.
constexpr uint64_t S_PARAMSPLACED = 0x10000000000ull;
constexpr uint64_t S_ABSOLUTE = ABSADDR | DYNABSADDR;

// s_flags2.
constexpr uint64_t S2_INMEM = 0x1 | 0x8;
constexpr uint64_t S2_INREG = 0x2 | 0x4;
// The frame layout's own marks: the object needs memory, it is held in a
// register.
constexpr uint64_t S2_NEEDMEM = 0x1;
constexpr uint64_t S2_HELDINREG = 0x2;
constexpr uint64_t S2_VOLACCESS = 0x10;
constexpr uint64_t S2_UNREACHABLE = 0x20;
constexpr uint64_t S2_ADDRTAKEN = 0x100;
constexpr uint64_t S2_TRACKED = 0x200;
constexpr uint64_t S2_INLINE = 0x800;
constexpr uint64_t S2_VARIADIC = 0x1000;
constexpr uint64_t S2_RMW = 0x2000;
constexpr uint64_t S2_REENTRANT = 0x4000;
constexpr uint64_t S2_FUNCTION = 0x20000;
// A pointer with a used target that was assigned in an initialiser.
constexpr uint64_t S2_INITTARGETS = 0x200000;
constexpr uint64_t S2_STACKCALC = 0x2000000;
constexpr uint64_t S2_RAMMOVED = 0x4000000;
constexpr uint64_t S2_RECURSIVE = 0x80000000ull;
// 0x10 is the volatile access; assigned-in-an-initializer has its own bit.
constexpr uint64_t S2_INITASSIGNED = 0x10000000000ull;
// Used where ordinary analysis cannot follow it (interrupt code, assembly).
constexpr uint64_t S2_SHAREDACCESS = 0x20000000000ull;
constexpr uint64_t S2_REFERENCED = 0x40000000000ull;
// Message 1257 given for the variable.
constexpr uint64_t S2_UNSETREPORTED = 0x100000000000ull;
// Tree building.
constexpr uint64_t S2_NOTUSED = 0x20; // never read (message 1090): the sweep's unused bit
constexpr uint64_t S2_CALLED = 0x400000000000ull;
constexpr uint64_t S2_NOCALLS = 0x800000000000ull;    // a function that calls nothing
constexpr uint64_t S2_BUILTIN = 0x1000000000000ull;
constexpr uint64_t S2_RETVALUE = 0x2000000000000ull;  // returned by its function
constexpr uint64_t S2_VALUEUSED = 0x4000000000000ull;
constexpr uint64_t S2_PROPAGATED = 0x8000000000000ull;
constexpr uint64_t S2_NOCOPIES = 0x10000000000000ull; // built-in without interrupt-level copies
constexpr uint64_t S2_LIBLOOKUP = 0x20000000000000ull; // asked for by the library search

// One record per named or made-up thing. Fields read or written by the back
// end and the whole-program pass are here too, so the record is one.
struct sym_symbol_t {
    const char *s_basename;   // assembler name
    const char *s_lexname;    // p1 name; the table key
    const char *s_filename;   // file of the declaration
    const char *s_callname;   // name by which a function is called
    const char *s_realname;   // C-level name of static locals, tags, members
    const char *s_textpsect;  // text psect set by a psect pragma at definition
    uint32_t s_line;
    uint32_t s_unit;          // p1 input number at creation
    sym_symbol_t *s_outer;    // the symbol this one hides or follows
    vec_t *s_membobjs;        // member-object groups of a structure variable
    sym_type_t *s_type;
    int64_t s_offset;         // member offset, frame offset (negative on the software stack), label of a static
    uint64_t s_flags;
    uint32_t s_uses;          // use count; non-zero makes symIsVolatile true
    int32_t s_refs;           // the saved copy of s_uses
    uint64_t s_flags2;
    uint32_t s_block;
    uint32_t s_serial;
    uint32_t s_idx;           // member index
    sym_varspace_t *s_space;
    uint32_t s_reallocs;
    uint32_t s_allocsize;
    vec_t *s_allocvec;
    uint32_t s_reg;           // register holding the symbol, 0 none
    uint8_t s_class;          // VAR, SDECL, EDECL, TYPEDEF, 0
    uint8_t s_level;          // 0 global, 1 parameters, 2+ blocks
    uint32_t s_storage;
    uint8_t s_smallsize;      // size when 3 bytes or less
    regset_t *s_regs;
    optim_func_t *s_func;     // function body's record, once read
    vec_t *s_levelcopies;     // per interrupt-level copies, by level
    sym_symbol_t *s_argsym;   // argument-area symbol
    sym_symbol_t *s_autosym;  // auto-area symbol
    sym_symbol_t *s_retplace; // the auto the value is left in, the area's label on it; null: the area
    sym_symbol_t *s_owner;
    sym_symbol_t *s_tagdef;   // earlier identical tag that stands for this one
    vec_t *s_initlist;        // the object list the symbol is on (one of lex_state's four)
    sym_symbol_t *s_indirect; // pseudo function of a function pointer
    sym_symbol_t *s_knownaddr; // a pointer parameter every call gives this object's address
    bool s_knownonly;         // and its body reads it only as that address (or value): calls need not pass it
    bool s_knownconst;        // a parameter every call gives the constant s_knownval
    int64_t s_knownval;
    int32_t s_parmin;         // lowest parameter offset; -1 at creation
    uint32_t s_depth;         // call depth for the profiling test
    uint64_t s_printfuse;
    uint64_t s_sfusage;
    hash_t *s_specs;          // specifiers: name to record
    lex_section_t *s_section; // user-section record (@X token)
    k18_secset_t *s_k18set;   // the older compiler's sections where it was declared
    vec_t *s_paramlist;
    uint32_t parcur;          // running argument offset of the call being lowered
    vec_t *s_autolist;
    vec_t *s_savelist;        // temporaries that must be saved
    vec_t *s_statics;
    vec_t *s_usedby;
    sym_symbol_t *s_lastuser; // a member of s_usedby: its latest search's answer
    hash_t *s_usedbyset;      // s_usedby's members once it is long (symNoteUser adds to both); looked up, never iterated
    vec_t *s_globsused;
    vec_t *s_ownerfuncs;
    sym_point_t *s_point;
    uint32_t s_memblevel;
    sym_point_t *s_addrpoint;
    uint8_t s_ismemb;
    sym_type_t *s_struct;     // structure a member belongs to
    uint16_t s_mergemask1;    // masks merged by symEnter
    uint16_t s_mergemask2;
    uint64_t s_addr;          // absolute address
    uint32_t s_parnum;        // parameter number from the p1 record
    uint32_t s_varnum;        // position in the defined-variable list, from 1; 0 none
    const char *s_enumname;   // an enumeration constant's name from its record
    int64_t s_enumval;        // an enumeration constant's value
    uint64_t s_bitwidth;      // bit-field width
    uint8_t s_bitoffs;
    uint8_t s_isbitfield;
    uint32_t s_tempcount;
    uint32_t s_tempstmt;      // a statement temporary's statement, from 1; 0 when it may live longer
    isp_t *s_intspec;

    // Interrupt levels (masks, bit n for level n).
    uint16_t s_levels;        // levels the function is called from
    uint16_t s_levelsdone;    // levels for which a copy exists
    uint16_t s_deflevels;     // definition-level mask
    uint16_t s_emitlevels;    // levels emitted
    uint16_t s_dumplevels;    // levels whose auto layout was dumped
    uint16_t s_prevlevels;    // previous mask
    uint16_t s_ointlevel;     // levels from which a function is called (original)
    uint32_t s_accesslevels;  // levels an extern or static object is accessed from

    // Definition, psect and input of a function.
    const char *s_deffile;
    uint32_t s_defline;
    const char *s_psect;      // the function's psect name
    uint32_t s_endline;
    int32_t s_libnum;         // library number of a function, set when its body opens
    const char *s_alias;      // alias named in the p1 symbol record

    // Register and call graph.
    uint32_t s_regclass;
    uint32_t s_parmreg;       // passing register
    uint32_t s_prefreg;       // register a block trial last kept the variable in
    optim_calls_t *s_calls;
    vec_t *s_nodes;
    vec_t *s_usedbyall;       // closure of s_usedby
    vec_t *s_callers;
    vec_t *s_locals;          // the function's local-symbol list
    vec_t *s_newtemps;        // temporaries added in the last iteration
    vec_t *s_dropautos;       // autos to drop on rebuild
    vec_t *s_dups;            // duplicates
    uint32_t s_extpos;        // position in the called-only function list
    uint32_t s_dupcount;
    ptrset_t *s_parshare;     // parameter-sharing set
    vec_t *s_tuses;           // "[t" pragma uses
    uint32_t s_parshift;

    // Frame figures.
    uint32_t s_autosize;
    uint32_t s_tempsize;
    uint32_t s_parsize;
    uint32_t s_vargsize;
    uint32_t s_argsize;
    uint16_t s_argfudge;      // return size minus s_parmin, or 0
    uint32_t s_savesize;
    uint32_t s_parsavesize;
    uint32_t s_framesize;
    uint32_t s_arggap;        // argument area's leading gap
    uint32_t s_argextra;
    uint32_t s_incstack;      // incremental stack
    uint32_t s_hwused;        // hardware-stack levels used
    uint32_t s_hwbelow;
    uint32_t s_hwneeded;      // levels required when called
    uint32_t s_swown;         // software stack: own
    uint32_t s_swcallees;
    uint32_t s_calldepth;     // deepest call depth the depth walk met

    // Initializer.
    // A scalar's value; an aggregate's list as an EMPTY node whose argument
    // vector holds it as read, ":U" groups closed by ".." (initIsList).
    trees_node_t *s_init;     // initializer list, NULL without one
    const char *s_initfile;   // where the first initializer was read
    uint32_t s_initline;
    vec_t *s_initsaved;       // saved initializer node lists

    // Register-state tracking.
    uint64_t s_entrystate[2];
    uint64_t s_afterentry[2];
    uint64_t s_exitstate[2];
    uint64_t s_unchanged;
    uint8_t s_entryset;
};

// One member-object group of a structure variable (s_membobjs): the
// structure's tag and the variable's member objects in member order.
struct sym_membgroup_t {
    sym_symbol_t *tag;
    vec_t *members;
};

// Symbol-table state.
extern hash_t *sym_table;        // p1 name to the innermost visible symbol
extern hash_t *sym_asmnames;     // assembler names given out
extern vec_t *sym_blockstack;    // block numbers, one per level
extern vec_t *switch_strategies; // sym_switch_strategy_t*, filled by the target
extern skiplist_t *sym_arcs;     // the pointer graph's arcs
extern matrix_t *sym_membgroups; // member-object groups
extern matrix_t *sym_addrpoints; // address-point map
extern vec_t *sym_ptrstructs;    // structure types with pointer members
extern ptrset_t *sym_allpoints;  // points that hold pointers
extern uint32_t sym_packmask;
extern uint32_t sym_serial;      // the last serial given out
// The memory-space lists: all spaces, user-section spaces, spaces with a
// compiled-stack psect, bit spaces.
extern vec_t *varspace_all;
extern vec_t *varspace_sections;
extern vec_t *varspace_auto;
extern vec_t *varspace_bits;
// The fixed spaces CODE, DATA and STACK once they exist; NULL before.
extern sym_varspace_t *sym_codespace;
extern sym_varspace_t *sym_dataspace;
extern sym_varspace_t *sym_stackspace;
extern sym_varspace_t *sym_absspace;
extern sym_varspace_t *sym_nullspace;

void symInit();
// Back to the state before symInit, for tests.
void sym_reset();

sym_symbol_t *symAlloc();
sym_symbol_t *symLookup(const char *name);
sym_symbol_t *symFindOrCreate(const char *name);
sym_symbol_t *symEnter(sym_symbol_t *sym);
// Symbols deeper than level leave the table; those they hid come back.
void symLeaveLevel(uint32_t level);
sym_symbol_t *symNewFake();
sym_symbol_t *symNewPtrFunc(uint64_t id);
sym_symbol_t *symStringLiteral(uint32_t n);
sym_point_t *pointNewAnon();
void symFree(sym_symbol_t *sym);

const char *symName(const sym_symbol_t *sym);
const char *symCallName(const sym_symbol_t *sym);
const char *symSourceName(const sym_symbol_t *sym);
void symLocalName(sym_symbol_t *sym);
void symClashName(sym_symbol_t *sym);
int nameEquals(const void *record, const void *name);

sym_symbol_t *symOwnerFunc(sym_symbol_t *sym);
sym_symbol_t *symTopOwner(sym_symbol_t *sym);
void symSetRegister(sym_symbol_t *sym, uint32_t r);
void symClearRegister(sym_symbol_t *sym);
int symMarkReentrant(sym_symbol_t *fn);
int symMarkRecursive(sym_symbol_t *fn);
sym_symbol_t *symLevelCopy(sym_symbol_t *fn, uint32_t level);
bool symNeedsLevelCopy(sym_symbol_t *fn, uint32_t mask);
const char *symLevelName(sym_symbol_t *fn);
uint32_t symLibnumFor(sym_symbol_t *fn, uint32_t mask);

bool symIsStaticLocal(const sym_symbol_t *sym);
bool symIsVolatile(const sym_symbol_t *sym);
bool symIsMinzor(const sym_symbol_t *sym);
bool symCanProfile(sym_symbol_t *fn, bool report);

uint32_t symNewLabel();
// How many labels symNewLabel made in the run so far.
uint32_t symNewLabelCount();
uint32_t symLabelFor(uint64_t key, uint64_t value);

void symSetMsgPos(const sym_symbol_t *sym);
void symSetMsgPosAlways(const sym_symbol_t *sym);
int symAlert(unsigned n, const sym_symbol_t *sym, ...);
int symAlertOnce(unsigned n, const sym_symbol_t *sym, ...);

// Operations of the modules that come next (records, declarations, spaces,
// the pointer graph, frames and switches), named here once.
struct lex_input_t;
void symParseVar(lex_input_t *in);
void symParseStruct(lex_input_t *in, const char *kind);
void symParseEnum(lex_input_t *in);
void symParseNames(lex_input_t *in);
void symDeclare(sym_symbol_t *sym);
uint32_t symSize(sym_symbol_t *sym);
sym_varspace_t *symSpace(sym_symbol_t *sym);
void *symGetSpecifier(sym_symbol_t *sym, const char *name);
bool symHasSpecifier(sym_symbol_t *sym, const char *name);
// Specifier records: a name and its arguments.
// Argument types: a pragma use's value of an integer, string, declared
// symbol or keyword parameter, or the token list of an optional one.
constexpr uint32_t APT_INT = 1;
constexpr uint32_t APT_STRING = 2;
constexpr uint32_t APT_SYMBOL = 3;
constexpr uint32_t APT_KEYWORD = 4;
constexpr uint32_t APT_TOKEN = 5;
struct sym_specarg_t {
    uint32_t ap_type;
    uint8_t ap_is_vararg;
    int64_t ap_value;
    const char *ap_text;
    vec_t *ap_tokens;    // APT_TOKEN: the token texts
};
struct sym_spec_t {
    const char *name;
    vec_t *args;         // sym_specarg_t*
};
void symAddSpecifier(sym_symbol_t *sym, sym_spec_t *spec);
// The record, removed; an emptied table goes and s_specs is null again.
void *symRemoveSpecifier(sym_symbol_t *sym, const char *name);
sym_specarg_t *specArgAt(sym_spec_t *spec, uint32_t i);
bool isHeapFunc(sym_symbol_t *sym);
uint32_t symSignat(sym_symbol_t *fn);
sym_symbol_t *symArgBase(sym_symbol_t *fn);
sym_symbol_t *symAutoBase(sym_symbol_t *fn);
// Where a call's value lies after it returns: the callee's area, or for a
// remainder call of a division routine the routine's scratch "r" (null
// while the routine's definition is unread).
sym_symbol_t *symCallValueBase(sym_symbol_t *fn, uint32_t callFlags);
// A parameter or scratch of a run-time routine by its local name ("a",
// "r": the assembler name <routine>@<local>), or null.
sym_symbol_t *symRoutineLocal(sym_symbol_t *fn, const char *local);
void symMakeFrameSyms(sym_symbol_t *fn);
// Registers and argument-area offsets of the parameters; the argument size.
uint32_t paramAlloc(sym_symbol_t *fn);
// The parameters of a function known only by its type (an absolute pseudo
// function, a declaration): one "%s$%u" symbol per parameter type.
void symAbsParams(sym_symbol_t *fn);
// The registers still free and those in use, reset per function by the
// whole-program pass.
extern regset_t *cg_freeRegs;
extern regset_t *cg_usedRegs;
// Temporaries of a function for the value of a node.
void initNodeTempVar(sym_symbol_t *temp, sym_symbol_t *fn, trees_node_t *node, bool save);
sym_symbol_t *newNodeTempVar(sym_symbol_t *fn, trees_node_t *node, bool save);
sym_symbol_t *symTempVarFor(sym_symbol_t *fn, trees_node_t *node);
sym_symbol_t *symIndirectFunc(sym_symbol_t *fn);
// ASSIGN(register, symbol) and ASSIGN(symbol, register); an EMPTY node
// when the symbol is in that register already.
trees_node_t *doload(sym_symbol_t *s, uint32_t reg);
trees_node_t *dostore(sym_symbol_t *s, uint32_t reg);
sym_symbol_t *symNewAbsObject(const char *name, uint64_t quals, uint32_t dim, uint64_t address);
uint32_t symLabelGlobal(uint64_t inputkey, uint64_t local);
int structLayout(sym_type_t *t);
// The size with every pointer member at its default size, unpacked.
uint32_t structDefaultSize(sym_type_t *t);
uint32_t structDefaultSizeOf(sym_type_t *t);
// Compatibility for linking; strict adds the tag-name rule for incomplete
// structures.
bool typeCompatible(sym_type_t *a, sym_type_t *b, bool strict);
bool typeCompatibleStrict(sym_type_t *a, sym_type_t *b);
bool typeParamsCompatible(sym_type_t *f, sym_type_t *g);
// Two structure tags (or members) of the same definition.
bool structEqual(sym_symbol_t *a, sym_symbol_t *b);
int structCompare(const void *a, const void *b);
uint32_t structHash(const void *tag);
// A pointer of type from used as one of type to; joins pointer members.
bool ptrConvSafe(sym_type_t *from, sym_type_t *to);
void ptrConvCheck(sym_type_t *to, sym_type_t *from);

// Allocation order keys. Form 0 of the weight is the density form, 1 the
// size form; the comparators put the object to place first first.
uint32_t typeMeanElemSize(sym_type_t *t);
uint64_t symAllocWeight(sym_symbol_t *sym, int form);
int symCmpByDensity(const void *a, const void *b);
int symCmpBySize(const void *a, const void *b);
uint32_t symAssocWeight(sym_symbol_t *sym);
sym_symbol_t *symStructMemb(sym_symbol_t *var, sym_symbol_t *memb, uint32_t level, vec_t *collect);

sym_varspace_t *varspaceNew(const char *name, uint32_t bits, sym_varspace_t *parent, uint32_t kind, uint64_t flags);
sym_varspace_t *varspaceFind(const char *name);
uint32_t varspaceUsedSize(sym_varspace_t *space);
uint32_t varspaceAllocSize(sym_varspace_t *space, uint32_t atype);
void varspacesUpdateSizes();
void varspacesCollectAbsolutes();
void varspacesParentize();
void varspacesSplit();
void varspacesSort();
// The five fixed spaces, then one space per range of each accepted class.
void varspacesFixed();
void varspacesFromClasses(lists_space_t *spaces);
int varspaceCompare(const void *a, const void *b);
// The spaces whose qualifiers are exactly quals, and the union of all such.
vec_t *varspaceSubspaces(uint64_t quals);
uint64_t varspaceSubspaceMask();
sym_varspace_t *varspaceOfSection(sym_symbol_t *sym);
void symPropagateSpace(sym_symbol_t *sym);
uint32_t varspaceListSize(vec_t *syms, uint32_t atype);
uint32_t varspaceUsedSizeAll(sym_varspace_t *space);
void symAssignSpace(sym_symbol_t *sym);

// Allocation of globals.
bool varspaceCanHold(sym_varspace_t *space, sym_symbol_t *sym);
// Error 1250 when nothing fits and report is set.
sym_varspace_t *symChooseSpace(sym_symbol_t *sym, bool report);
// Places every global; the symbols whose space changed go on moved.
void allocGlobalVars(vec_t *moved, bool addrOnly);
int AttemptallocGlobals(vec_t *moved, bool addrOnly, bool report, bool reallocAll, vec_cmpfn_t order);

sym_point_t *symPoint(sym_symbol_t *sym);
// Records the arc src -> dst with the two dereference degrees; 1 when new.
int pointArc(sym_point_t *dst, uint32_t ddeg, sym_point_t *src, uint32_t sdeg);
sym_point_t *symAddrPoint(sym_symbol_t *sym);
sym_point_t *pointAddrOf(sym_point_t *point);
// One run of the propagation; true when it changed something.
bool pointGraphComplete();
bool pointSetSize(sym_point_t *point, uint32_t size);
// An arc once the graph is complete: the targets merge at once.
int pointArcComplete(sym_point_t *dst, uint32_t ddeg, sym_point_t *src);
sym_symbol_t *pointRepSym(const sym_point_t *p);
bool pointIsFuncPtr(sym_point_t *p);
void pointMergeTargets(sym_point_t *q, ptrset_t *set);
sym_point_t *pointDeref(sym_point_t *p, uint32_t level, bool force);
sym_point_t *pointDerefComplete(sym_point_t *p, uint32_t level, bool force);
int pointAddTarget(sym_point_t *x, sym_point_t *y);
void funcPtrPtrPropogate(sym_point_t *p);
int pointArcMembers(sym_arc_t *a);
// The symbols whose pointer type got a new size; structures laid out again.
vec_t *pointUpdatePtrSizes();
void pointRemoveFuncTargets(sym_point_t *p, bool force);
bool pointTargetsHaveFlag(sym_point_t *p, uint64_t bits, bool strict);
regset_t *pointTargetRegs(sym_point_t *p);
const char *pointName(sym_point_t *p);
// The point of member mp reached through p.
sym_point_t *pointMember(sym_symbol_t *mp, sym_point_t *p, uint32_t level);
sym_symbol_t *symParam(sym_symbol_t *fn, uint32_t index);
// The parameters of a pseudo function, made on first use.
vec_t *symIndirectParams(sym_symbol_t *pf);
sym_symbol_t *symAbsFunction(uint64_t address, sym_type_t *ftype);
// The object a constant address of a pointer of the type stands for.
sym_symbol_t *symConstFuncTarget(uint64_t address, sym_type_t *type, sym_type_t *ptrtype, int flag);
sym_symbol_t *nodeCallSym(trees_node_t *callee);
// The function a CALL node calls: its own symbol, else that of its callee
// expression; null for no node.
sym_symbol_t *nodeCallee(const trees_node_t *call);
// The order of sets of symbols: nameless last, then serial, then name.
int symOrderCompare(const void *a, const void *b);

// ---------------------------------------------------------- memory spaces

constexpr uint64_t VS_AUTO = 0x1;    // has a compiled-stack psect
constexpr uint64_t VS_BIT = 0x2;
constexpr uint64_t VS_SFR = 0x4;     // absolute objects only, counts 0 in totals
constexpr uint64_t VS_SPLIT = 0x8;
constexpr uint64_t VS_BIGRAM = 0x10;
constexpr uint64_t VS_SECTION = 0x20;
constexpr uint64_t VS_ABS = 0x40;

// Bank values.
constexpr int32_t BANK_ACCESS = -1;
constexpr int32_t BANK_BIG = -2;
constexpr int32_t BANK_NONE = -3;
constexpr int32_t BANK_FAR = -4;

// Allocation types of the size sums.
constexpr uint32_t ADDRQUAL_ALLOC = 1;
constexpr uint32_t NO_ADDRQUAL_ALLOC = 2;
constexpr uint32_t ALL_ALLOC = 3;

struct sym_varspace_t {
    const char *v_name;
    sym_varspace_t *v_parent;
    int32_t v_bank;
    uint32_t v_bits;          // bits per unit
    code_psect_t *v_cstack;
    code_psect_t *v_bss;
    code_psect_t *v_data;
    code_psect_t *v_idata;
    code_psect_t *v_nv;
    vec_t *v_emitted;
    uint32_t v_emittedsize;
    vec_t *v_emittedbits;
    uint32_t v_emittedbitsize;
    uint64_t v_quals;         // qualifiers that route an object here
    lists_class_t *v_class;
    uint32_t v_size;          // units; 0 for a removed space
    uint32_t v_start;
    uint32_t v_stack;         // bytes reserved for compiled stacks
    vec_t *v_objects;
    vec_t *v_bitobjs;
    vec_t *v_nvbitobjs;
    uint32_t v_reserved;
    uint32_t v_subsize;
    dag_node_t *v_node;
    vec_t *v_children;
    uint32_t v_rank;
    uint64_t v_flags;         // VS_*
    uint32_t v_serial;
    uint32_t v_kind;          // 0 program memory, 1 data memory, all ones NULL
    int32_t v_ram;            // 1 data memory, 0 program memory, -1 the NULL space
    uint32_t v_base;          // base datum
};

// ----------------------------------------------------------- pointer graph

struct sym_point_t {
    sym_symbol_t *p_sym;
    ptrset_t *p_aliases;
    ptrset_t *p_targets;
    vec_t *p_list;
    sym_point_t *p_addrof;
    sym_point_t *p_deref;
    ptrflags_t *p_flags;
    ptrflags_t *p_kinds;
    uint8_t p_hastargets;
    uint32_t p_size;
    regset_t *p_regs;
    uint32_t p_serial;
    uint32_t p_classcount;   // classification count
};

struct sym_arc_t {
    sym_point_t *src;
    sym_point_t *dst;
    uint32_t sdeg;
    uint32_t ddeg;
    uint32_t serial;
};

// Descending serial: the order of every point set.
int pointCompare(const void *a, const void *b);
// The arc table's hash and order.
uint32_t arcHash(const void *arc);
int arcCompare(const void *a, const void *b);
extern uint32_t point_serial;
extern bool pointGraphCompleted;

// ---------------------------------------------------------------- switches

struct sym_switch_case_t {
    uint64_t value;   // masked to the switch size
    uint32_t label;
    uint32_t size;
};

struct sym_switch_strategy_t;

struct sym_switch_t {
    sym_switch_strategy_t *strategy;
    trees_node_t *node;
    vec_t *cases;          // sym_switch_case_t*
    uint32_t size;
    uint32_t offset;
    uint32_t base;
    uint32_t request;
    uint32_t deflabel;
    uint64_t maxval;
    uint64_t minval;
    uint32_t instructions;
    uint32_t cycles;
    uint32_t label;
    uint32_t serial;
    vec_t *subswitches;
    const char *comment;
};

struct sym_switch_strategy_t {
    const char *name;
    uint32_t sizes;        // bit n-1: n-byte values
    uint32_t requests;     // bit r: satisfies request type r
    uint8_t fixed;
    uint8_t lastresort;
    int (*costfn)(sym_switch_t *sw);
    int (*emitfn)(sym_switch_t *sw);
    uint8_t listed;
    uint8_t inlinesafe;
    uint32_t flags;
};

enum sym_switch_request_t : uint32_t {
    SWITCH_AUTO = 0,
    SWITCH_SIMPLE = 1,
    SWITCH_SEARCH = 2,
    SWITCH_DIRECT = 3,
    SWITCH_SPEED = 4,
    SWITCH_SPACE = 5,
    SWITCH_TIME = 6,
    SWITCH_JUMPTABLE = 7,
    SWITCH_RANGETABLE = 8,
    SWITCH_SPACEDRANGE = 9,
    SWITCH_LOCATEDRANGE = 10,
};
