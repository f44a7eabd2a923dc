// What the optimiser knows about W and the FSRs on its forward walk, and
// the bounded liveness query that tells whether a register or STATUS bit
// is still read after an instruction.
#pragma once
#include <cstdint>

#include "asmodel.h"

// Register codes of the liveness query.
constexpr unsigned REG_FSR0 = 1, REG_FSR1 = 2, REG_FSR2 = 3;
constexpr unsigned REG_C = 318, REG_Z = 319, REG_N = 320;
constexpr unsigned REG_W = 354, REG_PCLATH = 356, REG_BSR = 357;
// The other two STATUS bits, so that no rule loses a flag a branch reads.
constexpr unsigned REG_OV = 321, REG_DC = 322;

// Whether an operand names a file register.
inline bool reg_isFile(const as_operand_t *op)
{
    return (op->o_kind & 0xFF) == AS_OPND_FILE;
}

void reg_forgetAll();
void reg_forgetW(bool constant_too);
void reg_setW(const as_operand_t *op, bool clear);
void reg_written(const as_operand_t *op);
// BSR changed: a copy of a banked register is no longer known.
void reg_bankChanged();
bool reg_wIsConst();
int64_t reg_wConst();
// The W facts themselves (null when nothing is known).
const as_value_t *reg_wConstValue();
const as_operand_t *reg_wCopy();
bool reg_isAccess(const as_node_t *n, const as_operand_t *op);
void reg_fsrStore(unsigned fsr);
bool reg_flagsFromW(const as_node_t *n);

// True when reg may be read before it is written, walking from start;
// reaching a stop node answers false.
bool nxtuse(unsigned reg, const as_node_t *start, const as_node_t *stop, const as_node_t *stop2 = nullptr,
            bool start_skipped = false);
// nxtuse from the node after n, stopping at n.
bool reg_liveAfter(unsigned reg, const as_node_t *n);

// Whether a file operand names a byte of a function's temporary area (a
// "??_" name) or a private variable (reg_findPrivate). The code generator
// reads its temporaries by name only (it never takes their address, so no
// pointer reaches them) and only before the function returns; its callees'
// frames lie apart from them.
bool reg_isTemp(const as_operand_t *op);
// Whether the private variable op may share its bytes with its function's
// value, which the callers read after each return.
bool reg_isValueName(const as_operand_t *op);
// Whether op names a function's value by its label ("?f"), which is no
// volatile object.
bool reg_isValueLabel(const as_operand_t *op);
// Finds the module's private variables: the autos and parameters of the
// compiled stack ("f@x" labels of a "cstack" psect) that only the code of
// their own function names (from its label _f or f to __end_of_f), and only
// as a file operand, so that no pointer, other function or data reaches
// them; none of a function whose address is taken. Without a call, or after
// reg_forgetPrivate, there are none.
void reg_findPrivate();
void reg_forgetPrivate();
// Whether a file operand names an "f@x" byte of the compiled stack of the
// function whose label is given.
bool reg_frameOf(const as_operand_t *op, const as_symbol_t *function);
// Whether a file operand names a byte of the compiled stack, of any function.
bool reg_inCompiledStack(const as_operand_t *op);
// Two file operands that name different registers: reg_distinct, names in
// two relocatable psects that are neither overlaid nor absolute (which the
// linker places apart), or an SFR and a RAM byte.
bool reg_apart(const as_operand_t *a, const as_operand_t *b);
// Two names defined in one psect of this module.
bool reg_samePsect(const as_operand_t *a, const as_operand_t *b);
// A name defined in a psect of this module of the class COMRAM, which the
// link places in the access bank's RAM.
bool reg_inComram(const as_operand_t *op);
// Two names in two relocatable psects that are neither overlaid nor
// absolute.
bool reg_otherPsect(const as_operand_t *a, const as_operand_t *b);
// True when the temporary byte t may be read after n before it is written:
// a bounded walk over both ways of branches and skips, into jump targets
// and into callees.
bool reg_tempLiveAfter(const as_operand_t *t, const as_node_t *n);

// The comments the code generator puts on a compiled function's return:
// ";funcret", after which the caller reads no flag, and ";funcret nw",
// after which it reads no W either (the value comes back in memory, or
// there is none).
bool reg_compiledReturn(const as_node_t *n);
bool reg_returnFreesW(const as_node_t *n);

// Node classes the optimiser and the liveness walk share.
bool opt_isSkip(const as_node_t *n);
// The code of incfsz, infsnz, decfsz or dcfsnz that skips on the other
// result of the count; 0 for any other code.
uint16_t opt_countingInverse(uint16_t subop);
bool opt_isInstruction(const as_node_t *n);
// movwf, clrf or setf: writes all of its file operand and reads none of it.
bool opt_isPureStore(const as_node_t *n);
bool opt_isVolatile(const as_node_t *n);
bool opt_isProtected(const as_node_t *n);
bool opt_opIndirect(const as_operand_t *op);
bool opt_plain(const as_value_t *v, int64_t *value = nullptr);
bool opt_operandsEqual(const as_operand_t *a, const as_operand_t *b, bool strict);
// Two file operands that certainly name different registers.
bool reg_distinct(const as_operand_t *a, const as_operand_t *b);
// Two file operands that certainly name the same register, also a movff's
// full address and the access-bank spelling of it.
bool reg_same(const as_operand_t *a, const as_operand_t *b);
// Whether a file operand names an SFR, or STATUS, or may do so through
// BSR 15.
bool reg_mayBeSfr(const as_operand_t *op);
bool reg_mayBeStatus(const as_operand_t *op);
