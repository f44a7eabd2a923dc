// The ZEP18 template actions (the E escape) and the expander's target hooks.
// Templates name actions by number, so the numbers never move: one table of
// 127 entries, the gaps stopping the run as an unknown action.
#include "zep18_actions.h"

#include <cstring>
#include <map>
#include <string>

#include "alert.h"
#include "cg_emit.h"
#include "cg_interim.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "cgen.h"
#include "mach.h"
#include "qvdebug.h"
#include "regs.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"
#include "zep18_compare.h"
#include "zep18_pred.h"
#include "zep18_startup.h"
#include "zep18_spaces.h"

// Runs the numbered actions that template text asks for through the E escape, and answers the
// expander's questions on mnemonics, widths, register names and stack offsets. mach_extraspecial
// looks the number up in the actions table and calls that entry with the node and slot; entries
// write text with emit or hand new template text to expandTemplate, which may lead to further
// actions. They share actions_state, labelBanks, iterBits and the expander's push depth, so order
// counts: a template must run 72 before 73, and 83 before 89. actions_reset clears the first
// three.
actions_state_t actions_state;

namespace {

// Bank-selection state recorded at a label (action 38), by label number.
std::map<int64_t, bank_state_t> labelBanks;

// The bit iterator of actions 72 to 74.
uint64_t iterBits;

// The action's arguments, passed to every entry of the table.
struct Act {
    trees_node_t *node;
    uint32_t slot;
};

uint32_t sizeOf(const trees_node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

bool reentrantFunction()
{
    return cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT);
}

// Where a division routine leaves the remainder: its scratch r, named
// after the routine while the routine's definition is unread.
const char *remainderName(sym_symbol_t *fn)
{
    sym_symbol_t *r = symCallValueBase(fn, NODE_REMAINDER);
    return r ? symName(r) : strcache_printf("%s@r", symName(fn));
}

bool variadic(sym_symbol_t *fn)
{
    if (fn->s_flags2 & S2_VARIADIC)
        return true;
    sym_type_t *t = typeUnqual(fn->s_type);
    // s_type may be a function or a pointer to one; for a pointer the flag sits on the function
    // type it leads to.
    if (t && t->t_item != T_FTN)
        t = typeFtnOfPtr(fn->s_type);
    return t && (t->t_flags & TF_VARARGS);
}

// A call through a pointer that reaches functions of variable arguments:
// the pointer types of p1 drop the "...", so its targets tell (a target of
// fixed arguments would be called through an incompatible type).
bool variadicPointerCall(const trees_node_t *call)
{
    return zep18_someTarget(call->t_left->t_left, [](sym_symbol_t *f) { return f && variadic(f); });
}

int32_t &pushCount()
{
    return expand_state.pushDepth;
}

// The push count is a 16-bit number.
void addPush(int32_t n)
{
    // The sum wraps at 16 bits: 32767 plus 1 is kept as -32768. mach_stackAutoOffset narrows the
    // count the same way when it reads it.
    pushCount() = static_cast<int16_t>(pushCount() + n);
}

// Drops the sign of t_val. A call keeps its pushed bytes there as a negative number, so -5 means a
// count of 5, while act85 and act89 add the signed value to the push depth.
uint32_t absValue(const trees_node_t *n)
{
    const int64_t v = n->t_val;
    return static_cast<uint32_t>(v < 0 ? -v : v);
}

void expand(trees_node_t *node, const char *text)
{
    expandTemplate(node, text, 0);
}

// ------------------------------------------------------------ bank actions

void selectOperandBank(const Act &a)
{
    if (!actions_state.noBankSelect)
        selectBank(operandBank(a.node, a.slot), a.node, a.slot);
}

void act1(const Act &a)
{
    selectOperandBank(a);
}

void act2(const Act &a)
{
    if (!suppress_output)
        emitAccessSuffix(a.node, a.slot);
}

void act3(const Act &a)
{
    // A reentrant function keeps its temporaries in btemp bytes, so there is no temporary bank to
    // select.
    if (!reentrantFunction() && !actions_state.noBankSelect)
        selectBank(tempBank(), a.node, a.slot);
}

void act4(const Act &)
{
    if (suppress_output)
        return;
    // In the temporaries' own bank the low eight address bits are enough. Otherwise the access
    // bank's number is taken out of the address: bank 15 times 256 is 3840, printed as ^0f00h,c.
    if (tempBankUsable())
        emit("&0ffh");
    else
        emit("^0%xh,c", accessRamBank() * 256);
}

void act5(const Act &)
{
    actions_state.noBankSelect = true;
}

void act6(const Act &)
{
    actions_state.noBankSelect = false;
}

void act9(const Act &)
{
    emit(",c");
}

void act13(const Act &a)
{
    if (suppress_output)
        return;
    emitDirect("\t\t\t; multi bank\n");
    expand(a.node, "\tmovlb\t(~N) >> 8\n");
}

void act28(const Act &)
{
    if (!suppress_output)
        emit("&0ffh,b");
}

void act31(const Act &)
{
    if (known_test(63))
        emit("; BSR set to: %llu\n", static_cast<unsigned long long>(known_value(63)));
}

// The call a call template's line makes: the first call at or below n,
// not looking into a call's arguments.
trees_node_t *lineCall(trees_node_t *n)
{
    if (!n || n->t_op == CALL)
        return n;
    if (trees_node_t *c = lineCall(n->t_left))
        return c;
    return lexArity(n->t_op) == BINARY ? lineCall(n->t_right) : nullptr;
}

bool lineEndsWithCallee(trees_node_t *call)
{
    sym_symbol_t *fn = nodeCallee(call);
    const char *name = fn ? symName(fn) : nullptr;
    if (!name)
        return false;
    // The name must be the very end of the line buffer. The length test comes first, since without
    // it a short line would be read from before its start.
    const size_t n = strlen(name), fill = emit_fill();
    return fill >= n && memcmp(emit_buffer() + fill - n, name, n) == 0;
}

// After a call's name. A byte remainder call of a division routine gives the
// remainder its scratch holds, not the quotient in W: W takes it here, so
// every rule that reads a byte call's W reads the remainder.
void act33(const Act &a)
{
    // The callee may have changed the bank, so the recorded one is dropped before the early
    // returns below.
    forgetBank();
    trees_node_t *call = lineCall(a.node);
    // The entry of ___lmul that widens the ints stored, right after its
    // name: loop templates end with this action too, below a tree whose
    // operand was such a call.
    if (call && (call->t_flag & (NODE_LMULSXA | NODE_LMULSXAB)) && lineEndsWithCallee(call))
        emit("%s", (call->t_flag & NODE_LMULSXAB) ? "_sxab" : "_sxa");
    if (!call || !(call->t_flag & NODE_REMAINDER) || typeSize(call->t_type) != 1)
        return;
    sym_symbol_t *fn = nodeCallee(call);
    if (!fn)
        return;
    emit("\n\tmovff\t%s,wreg", remainderName(fn));
}

void act34(const Act &a)
{
    if (!actions_state.noBankSelect && selectBank(operandBank(a.node, a.slot), a.node, a.slot))
        forgetBank();
}

void act38(const Act &a)
{
    if (suppress_output)
        return;
    bank_state_t state{};
    bankSaveState(&state);
    labelBanks[a.node->t_val] = state;
}

void act39(const Act &a)
{
    if (suppress_output)
        return;
    const int32_t b0 = currentBank();
    auto at = labelBanks.find(a.node->t_val);
    // A label that action 38 has not reached yet has no record, and no bank is selected.
    if (at == labelBanks.end())
        return;
    bank_state_t now{};
    bankSaveState(&now);
    // The label's state is installed just long enough to read its bank. The state of this point
    // must be back before selectBank runs, or the label's bank would pass for the current one.
    bankInstallState(&at->second);
    const int32_t b1 = currentBank();
    bankInstallState(&now);
    if (b1 != -3 && b1 != b0)
        selectBank(b1, a.node, a.slot);
}

void act42(const Act &)
{
    bankReset();
}

void act116(const Act &a)
{
    if (suppress_output || (cg_curfunc && symIsMinzor(cg_curfunc)))
        return;
    if (operandBank(a.node, 0) == -1)
        emit("c:");
}

// ----------------------------------------------- names, numbers, comments

void act11(const Act &a)
{
    if (a.node->t_sym)
        emit("%s", symName(a.node->t_sym));
}

void act12(const Act &a)
{
    expand_markVolatile(a.node);
}

void act14(const Act &)
{
    if (cg_curfunc)
        emit("?%s+%d", symName(cg_curfunc), static_cast<int>(cg_curfunc->s_argsize));
}

void act15(const Act &a)
{
    trees_node_t *n = a.node;
    while (n && n->t_op != BITFIELD)
        n = n->t_left;
    if (n && n->t_memb)
        emit("%llu", static_cast<unsigned long long>(n->t_memb->s_bitwidth));
}

void act17(const Act &)
{
    if (!cg_curfunc)
        return;
    // Raises the size in the symbol itself, so later readers of s_parsize see at least 2; a larger
    // size stays.
    if (cg_curfunc->s_parsize < 2)
        cg_curfunc->s_parsize = 2;
    emit("%s", symName(symArgBase(cg_curfunc)));
}

void act18(const Act &)
{
    emit("%s", int_curLevelSuffix());
}

void act22(const Act &)
{
    if (suppress_output)
        return;
    emit("%s", smallconstFits() ? "__smallconst" : mediumconstFits() ? "__mediumconst" : "__pconst");
}

void act23(const Act &a)
{
    trees_node_t *l = a.node->t_left ? a.node->t_left : a.node;
    sym_type_t *t = l->t_type;
    // The code is the size less 1, plus 8 for a float, 16 for an unsigned or 48 for a pointer. A
    // two-byte unsigned gives 17, printed 011h; a three-byte pointer 48 + 2 = 50, printed 032h; a
    // four-byte float 8 + 3 = 11, printed 0Bh.
    uint32_t code = 0;
    if (t) {
        const uint32_t cls = typeArithClass(t);
        const sym_type_t *u = typeUnqual(t);
        const bool pointer = u && u->t_item == T_PTR;
        if (pointer)
            code += 32 + 16; // pointers count as unsigned
        else if (cls == ARITH_UNSIGNED)
            code += 16;
        else if (cls == ARITH_FLOAT)
            code += 8;
        // The test for size 0 keeps the subtraction from wrapping to a huge unsigned number; a bit
        // adds no size.
        if (pointer || cls != ARITH_BIT)
            code += typeSize(t) ? typeSize(t) - 1 : 0;
    }
    emit("0%Xh", code);
}

void act30(const Act &a)
{
    trees_node_t *l = a.node->t_left;
    if (!l || l->t_op != ID || !l->t_sym || !(l->t_sym->s_flags & S_ABSOLUTE))
        return;
    const sym_type_t *t = a.node->t_type ? typeUnqual(a.node->t_type) : nullptr;
    if (t && t->t_item == T_FTN)
        return;
    emit("\tORG %llu", static_cast<unsigned long long>(l->t_sym->s_addr));
}

void act40(const Act &)
{
    emit("global __smallconst\n");
}

void act41(const Act &)
{
    emit("global __mediumconst\n");
}

void act51(const Act &)
{
    if (!actions_state.wregBusy)
        emit("\t;wreg free");
}

void act52(const Act &a)
{
    emit("%llu", static_cast<unsigned long long>(a.node->t_val));
}

void act53(const Act &a)
{
    const uint64_t v = static_cast<uint64_t>(a.node->t_val);
    uint32_t k = 0;
    // Finds the smallest k with 2 to the k not below v: 8 and 5 both give 3, 0 and 1 give 0. Above
    // 2 to the 63 the bound ends the loop at 64 and keeps the shift within the type.
    while (k < 64 && (1ull << k) < v)
        k++;
    emit("%u", k);
}

void act65(const Act &a)
{
    sym_symbol_t *fn = nodeCallee(a.node);
    if (!fn)
        return;
    if (a.node->t_flag & NODE_REMAINDER) {
        emit("%s", remainderName(fn));
        return;
    }
    sym_symbol_t *args = symArgBase(fn);
    const char *name = args ? symName(args) : nullptr;
    // A function flagged S_FAKE at a fixed address is printed by address, so 0x1234 gives ?0x1234,
    // while address 0 raises message 1410 instead. Until the pointer graph is complete the plain
    // name is written.
    if ((fn->s_flags & ABSADDR) && (fn->s_flags & S_FAKE) && pointGraphCompleted && !suppress_output && name &&
        strcmp(name, "?Fake") == 0) {
        if (fn->s_addr)
            emit("?0x%llX", static_cast<unsigned long long>(fn->s_addr));
        else
            alert_once(1410);
        return;
    }
    if (name)
        emit("%s", name);
}

void act66(const Act &a)
{
    if (a.node->t_sym)
        emit("0%llXh", static_cast<unsigned long long>(a.node->t_sym->s_addr));
}

void act72(const Act &a)
{
    iterBits = static_cast<uint64_t>(a.node->t_val);
}

void act73(const Act &)
{
    DB_ASSERT(iterBits != 0);
    if (!iterBits)
        return;
    // Takes the lowest set bit and clears it: 20 prints 2 and leaves 16, the next run prints 4 and
    // leaves 0. Action 72 must load the value first; the builtin is undefined for 0, hence the
    // test above.
    const uint32_t bit = static_cast<uint32_t>(__builtin_ctzll(iterBits));
    iterBits &= iterBits - 1;
    emit("%u", bit);
}

void act74(const Act &)
{
    iterBits = 0;
    emit("\t;indir");
}

void act80(const Act &)
{
    emit("\t;indir");
}

void act117(const Act &)
{
    alert_once(1387);
}

void act118(const Act &a)
{
    sym_symbol_t *s = a.node->t_sym;
    if (s && (s->s_flags & S_DECLONLY))
        emitDirect("\tglobal\t%s\n", symName(s));
}

// ------------------------------------------------ code of the other module

uint32_t formOf(trees_node_t *n)
{
    return operandAccessForm(n);
}

// Bytes compared for == and !=: an operand that is a pointer without a
// real target only needs the other's bytes.
uint32_t compareSize(trees_node_t *node)
{
    const uint32_t l = sizeOf(node->t_left), r = sizeOf(node->t_right);
    if (l == r)
        return l;
    // A 3-byte pointer without a target against a 2-byte operand compares 2 bytes. When neither
    // rule applies the left size decides, even if the right operand is larger.
    if (l > r && isTargetlessPtr(node->t_left))
        return r;
    if (r > l && isTargetlessPtr(node->t_right))
        return l;
    return l;
}

void act16(const Act &a)
{
    // Must be set before genByteShift, and set again on each run, because act26 puts its own
    // operand text in the same global.
    byteShiftOperand = "(L)E2L";
    genByteShift(a.node);
}

void act26(const Act &a)
{
    byteShiftOperand = "indf~GL";
    genByteShift(a.node);
}

void act21(const Act &a)
{
    genEqConstCompare(a.node);
}

void act24(const Act &a)
{
    genEqAddrCompare(a.node);
}

void act49(const Act &a)
{
    genRelConstCompare(a.node, sizeOf(a.node->t_left), formOf(a.node->t_left));
}

void act59(const Act &a)
{
    // Read in its own statement so the left operand is examined before the right one; as two
    // arguments of one call the order would be open.
    const uint32_t l = formOf(a.node->t_left);
    genRelCompare(a.node, sizeOf(a.node->t_left), l, formOf(a.node->t_right));
}

void act61(const Act &a)
{
    const uint32_t l = formOf(a.node->t_left);
    genEqCompare(a.node, compareSize(a.node), l, formOf(a.node->t_right));
}

void act100(const Act &a)
{
    genPtrConvert(a.node, false);
}

void act101(const Act &a)
{
    genPtrConvert(a.node, true);
}

void act102(const Act &a)
{
    genPtrAssign(a.node, false);
}

void act103(const Act &a)
{
    genPtrAssign(a.node, true);
}

// A constant into a bit-field, one bsf or bcf per bit.
void act63(const Act &a)
{
    trees_node_t *n = a.node;
    DB_ASSERT(n->t_op == ASSIGN || n->t_op == ASAND || n->t_op == ASOR);
    trees_node_t *l = n->t_left, *r = n->t_right;
    if (!l || !r || l->t_op != BITFIELD || !l->t_memb)
        return;
    // Action 1 selects the bank once ahead of the loop; the bit instructions then add their access
    // suffix through action 2.
    expand(n, "\tE1L\n");
    const uint64_t v = static_cast<uint64_t>(r->t_val);
    for (uint64_t i = 0; i < l->t_memb->s_bitwidth && i < 64; i++)
        expand(n, strcache_printf("\tb%cf (L)E2L, CL+%d\n", (v >> i) & 1 ? 's' : 'c', static_cast<int>(i)));
}

// A constant into the node's result, bytes from the top down, a movlw
// only where W does not hold the byte already.
void act110(const Act &a)
{
    trees_node_t *n = a.node;
    const uint32_t size = sizeOf(n);
    if (size != 1 && size != 2 && size != 3 && size != 4 && size != 8)
        alert_fatal(32);
    // Cuts the value to the node's size, so -2 in two bytes is 0xFFFE. Size 8 is handled apart
    // because a shift by 64 is undefined.
    const uint64_t v = static_cast<uint64_t>(n->t_val) & (size == 8 ? ~0ull : (1ull << (8 * size)) - 1);
    emit(";load constant 0x%llX\n", static_cast<unsigned long long>(v));
    // Numbers from 104 up are temporaries, whose bytes are reached through actions 3 and 4; other
    // registers are written as access-bank operands.
    const bool temp = n->t_reg[a.slot < TREES_NREGLEVELS ? a.slot : 0] >= 104;
    auto store = [&](const char *insn, uint32_t k) {
        const char *text = temp          ? strcache_printf("E3N%s(XN+%u)E4N\n", insn, k)
                           : size > 1    ? strcache_printf("%s(X%uN)&0ffh,c\n", insn, k)
                                         : strcache_printf("%s(XN)&0ffh,c\n", insn);
        expand(n, text);
    };
    int w = -1; // the byte W holds, -1 none known
    // clrf and setf leave W untouched, so w stays true across bytes of 0 and 0xff and changes just
    // with a movlw.
    auto byteStore = [&](uint32_t k, bool compareW) {
        const uint32_t b = static_cast<uint32_t>(v >> (8 * k)) & 0xff;
        if (b == 0) {
            store("\tclrf ", k);
        } else if (b == 0xff) {
            store("\tsetf ", k);
        } else {
            if (!compareW || w != static_cast<int>(b))
                emit("\tmovlw 0%Xh\n", b);
            w = static_cast<int>(b);
            store("\tmovwf ", k);
        }
    };
    if (size == 8) {
        for (uint32_t k = 4; k < 8; k++) {
            const uint32_t b = static_cast<uint32_t>(v >> (8 * k)) & 0xff;
            if (b == 0xff) {
                store("\tsetf ", k);
            } else {
                emit("\tmovlw 0%Xh\n", b);
                w = static_cast<int>(b);
                store("\tmovwf ", k);
            }
        }
    }
    const uint32_t top = size == 8 ? 4 : size;
    // Byte 3 is loaded afresh even when w matches. 0x12341212 in four bytes writes a movlw for
    // 12h, 34h and 12h, and the last byte reuses W.
    for (uint32_t k = top; k-- > 0;)
        byteStore(k, k != 3);
}

// Rotate a frame operand by one bit through carry.
void act111(const Act &a)
{
    trees_node_t *n = a.node;
    DB_ASSERT(n->t_op == ROTATE || n->t_op == ASRROTATE);
    const bool left = n->t_op == ROTATE;
    const uint32_t size = sizeOf(n->t_left);
    // Carry starts at 0 and links the bytes, so nothing between the rotates may change it. For
    // 0x8001 rotated left the low byte becomes 02, the high byte 00 with carry 1, and the last
    // step sets bit 0, giving 0x0003.
    emit("clrc\n");
    for (uint32_t i = 0; i < size; i++) {
        const uint32_t byte = left ? i : size - 1 - i;
        expand(n, strcache_printf("\tmovlw L+%u\nr%ccf plusw~GL,f\n", byte, left ? 'l' : 'r'));
    }
    // W still indexes the byte rotated last, but the bit carried out belongs in the one rotated
    // first. For a single byte they are the same.
    if (size > 1)
        expand(n, strcache_printf("\tmovlw L+%u\n", left ? 0 : size - 1));
    expand(n, strcache_printf("\tskipnc\nbsf plusw~GL,%d\n", left ? 0 : 7));
}

// ---------------------------------------------------- program memory

void act10(const Act &)
{
    zep18_tblptr.romPtrDerefSeen = true;
}

void act45(const Act &)
{
    zep18_tblptr.rom16AccessSeen = true;
}

void act46(const Act &)
{
    zep18_tblptr.rom16AccessSeen = true;
    zep18_tblptr.rom24AccessSeen = true;
}

uint32_t romEnd()
{
    return cg_chip ? chip_getRomTop(cg_chip) : 0;
}

// tblptrh for a read of small const data, unless the start-up preset holds;
// where program memory reaches past 64K tblptru too, which the start-up copy
// and the other table reads move as well.
void act119(const Act &)
{
    zep18_tblptr.smallReadSeen = true;
    if (zep18_tblptr.tblptrhPreset)
        return;
    if (!cg_chip || zep18_romBelow64K())
        emit("movlw\thigh(__psmallconst)\n\tmovwf\ttblptrh,c");
    else
        emit("movlw\thigh(__psmallconst)\n\tmovwf\ttblptrh,c\n\tmovlw\tlow highword(__psmallconst)\n\tmovwf\ttblptru,c");
}

void act112(const Act &)
{
    if (activeTblptrBytes() < 2)
        emit("0\t;There is only one active tblptr byte");
    else
        emit("1\t;There is more than 1 active tblptr byte");
}

void act113(const Act &)
{
    // Complements the test in act114 once more than two bytes are active: a top of 0xFFFF gives 1
    // here and 0 there, 0x10000 the reverse. With two bytes or fewer both give 0.
    if (activeTblptrBytes() > 2 && romEnd() < 0x10000)
        emit("1\t;Program memory is < 0x10000, tblptru is always zero");
    else
        emit("0\t;tblptru may be non-zero");
}

void act114(const Act &)
{
    if (activeTblptrBytes() > 2 && romEnd() > 0xFFFF)
        emit("1\t;Program memory is > 0xFFFF, there are 3 active tblptr bytes");
    else
        emit("0\t;tblptru may be non-zero");
}

void act115(const Act &)
{
    if (activeTblptrBytes() < 3)
        emit("0\t;There are less than 3 active tblptr bytes");
    else
        emit("1\t;There are 3 active tblptr bytes");
}

void act98(const Act &)
{
    if (!(modeFlags & MODE_EMI_WORD))
        return;
    emit("\ttblrd+*\n");
    if (errataNopNeeded())
        emit("\tdw\t0FFFFh; errata NOP\n");
    emit("\ttblwt*-");
}

void act99(const Act &)
{
    if (errataNopNeeded())
        emit("\tdw\t0FFFFh; errata NOP\n");
}

// ------------------------------------------- calls and the software stack

void act7(const Act &a)
{
    const uint32_t n = sizeOf(a.node);
    if (n > actions_state.structretSize)
        actions_state.structretSize = n;
}

void act8(const Act &)
{
    actions_state.wregBusy = false;
}

void act50(const Act &)
{
    actions_state.wregBusy = true;
}

void act64(const Act &a)
{
    DB_ASSERT(a.node->t_op == CALL);
    sym_symbol_t *fn = nodeCallee(a.node);
    if (!fn || actions_state.noBankSelect || (fn->s_flags2 & S2_REENTRANT))
        return;
    sym_symbol_t *args = symArgBase(fn);
    if (args && args->s_space)
        selectBank(args->s_space->v_bank, a.node, a.slot);
}

void act69(const Act &a)
{
    // Must come first: the step at the end changes t_val, and a pass without output would
    // otherwise take the count byte off as well.
    if (suppress_output)
        return;
    sym_symbol_t *fn = nodeCallee(a.node);
    // Only a variadic callee pops the count: one of fixed arguments knows
    // their size, and a byte pushed for it would stay on the stack. Through
    // a pointer, its targets tell.
    const bool viaPointer = a.node->t_left && a.node->t_left->t_op == STAR;
    // A direct call with an unknown callee gets past this test and is given a count.
    if (viaPointer ? !variadicPointerCall(a.node) : fn && !variadic(fn))
        return;
    const int32_t n = !viaPointer && fn && retStackSize(fn) ? 0 : static_cast<int32_t>(absValue(a.node));
    emit("movlw %d\n\tpushw", n);
    emit("\n");
    // The stub of a pointer call reads a frame pointer past the count
    // byte; the callee drops the byte with the arguments.
    if (viaPointer) {
        // The depth grows by the count byte and t_val drops by one. A t_val of -3 becomes -4, so
        // act89, which adds it to the depth, takes off the extra byte as well.
        addPush(1);
        a.node->t_val -= 1;
    }
}

// The stub of a call through a pointer keeps W in prodl while it pushes
// the target, for a byte argument passed in W; a call without arguments
// passes nothing there.
bool callPassesArguments(const trees_node_t *call)
{
    const trees_node_t *r = call ? call->t_right : nullptr;
    if (!r || r->t_op == EMPTY)
        return false;
    // CALLARGS holds its arguments in a vector or in its left child, and both must be empty for a
    // call without arguments. Another kind of node is itself the argument.
    return r->t_op != CALLARGS || vec_size(r->t_args) != 0 || (r->t_left && r->t_left->t_op != EMPTY);
}

void act86(const Act &a)
{
    if (!suppress_output && callPassesArguments(a.node))
        emit("movff\twreg,prodl\n");
}

void act87(const Act &a)
{
    if (!suppress_output && callPassesArguments(a.node))
        emit("movff\tprodl,wreg\n");
}

void act70(const Act &a);
void act71(const Act &a);

trees_node_t *firstArgument(trees_node_t *call)
{
    trees_node_t *r = call ? call->t_right : nullptr;
    // Argument lists lean to the left, a, b, c being ((a, b), c), so the leftmost leaf is the
    // first argument.
    while (r && r->t_op == COMMA)
        r = r->t_left;
    return r;
}

void act70(const Act &a)
{
    delayBuiltin(a.node, firstArgument(a.node), false);
}

void act71(const Act &a)
{
    delayBuiltin(a.node, firstArgument(a.node), true);
}

void act81(const Act &a)
{
    DB_ASSERT(a.node->t_op == CALL);
    // Counts the bytes in advance; for a callee of fixed arguments, actions 82, 85 and 89 take the
    // same amount back.
    if (sym_symbol_t *fn = nodeCallee(a.node))
        addPush(fn->s_argfudge);
}

void act82(const Act &a)
{
    DB_ASSERT(a.node->t_op == CALL);
    sym_symbol_t *fn = nodeCallee(a.node);
    if (!fn)
        return;
    const int32_t r = static_cast<int32_t>(retStackSize(fn)), c = static_cast<int32_t>(absValue(a.node));
    // Fixed arguments give back the whole s_argfudge. With variable ones just the part of the
    // value beyond the arguments comes off: a 6-byte value over 4 bytes takes 2, a 3-byte value
    // over 4 nothing.
    if (!variadic(fn))
        addPush(-static_cast<int32_t>(fn->s_argfudge));
    else if (r > c)
        addPush(-(r - c));
}

// The bytes pushed for a call above its value on the stack, taken off
// before the value is copied.
int32_t droppedAboveValue(sym_symbol_t *fn, const trees_node_t *call)
{
    const int32_t r = static_cast<int32_t>(retStackSize(fn)), c = static_cast<int32_t>(absValue(call));
    const int32_t p = fn->s_parmin;
    // Fixed arguments: a 2-byte value with s_parmin 5 leaves 3 to drop, and no value on the stack
    // leaves 0.
    if (!variadic(fn))
        return r && r < p ? p - r : 0;
    // Variable arguments: a 2-byte value over 5 bytes gives 3. Unlike above, no value at all gives
    // the whole 5.
    return r < c ? c - r : 0;
}

void act83(const Act &a)
{
    DB_ASSERT(a.node->t_op == CALL);
    sym_symbol_t *fn = nodeCallee(a.node);
    if (!fn)
        return;
    // The push depth follows, so that a frame variable is reached right
    // while the value is copied off; 89 gives the bytes back.
    const int32_t drop = droppedAboveValue(fn, a.node);
    if (drop && variadic(fn))
        emit(";remove extra space pushed: %d\n", -drop);
    // Stack and depth must move by the same amount here; act89 later restores the depth alone.
    stackAdjust(-drop);
    addPush(-drop);
}

void act84(const Act &a)
{
    if (a.node->t_op != Pushsp || !a.node->t_val)
        return;
    const int32_t v = static_cast<int32_t>(a.node->t_val);
    addPush(v);
    stackAdjust(v);
}

void act85(const Act &a)
{
    DB_ASSERT(a.node->t_op == CALL);
    trees_node_t *call = a.node;
    if (sizeOf(call) < 5 || (call->t_flag & NODE_VALUEUSED))
        return;
    emit(";remove unused return value\n");
    sym_symbol_t *fn = nodeCallee(call);
    if (!fn)
        return;
    int32_t r = static_cast<int32_t>(retStackSize(fn));
    const int32_t c = static_cast<int32_t>(absValue(call)), p = fn->s_parmin;
    const int32_t pushed = static_cast<int16_t>(call->t_val);
    if (!variadic(fn)) {
        // One adjustment removes value and arguments together, so it must cover the larger of the
        // two: a value of 6 against s_parmin 8 gives 8. With r at 0 nothing is raised.
        if (r && p > r)
            r = p;
        addPush(-static_cast<int32_t>(fn->s_argfudge));
        addPush(pushed);
    } else {
        // A 6-byte value over 4 argument bytes takes 2 off the depth and 6 off the stack. Over 9
        // bytes r becomes 9 and the depth gets no such correction.
        if (r - c > 0)
            addPush(-(r - c));
        else
            r = c;
        addPush(pushed);
    }
    stackAdjust(-r);
}

void act89(const Act &a)
{
    trees_node_t *call = a.node;
    // The value may be reached through an address computation; the call itself lies below it on
    // the left.
    while (call && (call->t_op == ADDROF || call->t_op == PLUS))
        call = call->t_left;
    DB_ASSERT(call && call->t_op == CALL);
    if (!call)
        return;
    addPush(static_cast<int16_t>(call->t_val));
    if (sym_symbol_t *fn = nodeCallee(call)) {
        const int32_t r = static_cast<int32_t>(retStackSize(fn)), c = static_cast<int32_t>(absValue(call));
        if (!variadic(fn))
            addPush(-static_cast<int32_t>(fn->s_argfudge));
        else if (r > c)
            addPush(-(r - c));
        // Undoes act83's change to the depth with the same calculation; the bytes themselves left
        // the stack there.
        addPush(droppedAboveValue(fn, call));
    }
    stackAdjust(-static_cast<int32_t>(sizeOf(call)));
}

void nothing(const Act &) {}

[[noreturn]] void unknown(const Act &)
{
    alert_fatal(679);
}

using action_fn = void (*)(const Act &);

constexpr action_fn U = unknown;

// Indexed by action number; U marks the numbers no template may use.
const action_fn actions[127] = {
    U,      act1,   act2,   act3,   act4,   act5,   act6,   act7,   act8,   act9,    // 0
    act10,  act11,  act12,  act13,  act14,  act15,  act16,  act17,  act18,  U,       // 10
    U,      act21,  act22,  act23,  act24,  U,      act26,  U,      act28,  U,       // 20
    act30,  act31,  U,      act33,  act34,  U,      U,      U,      act38,  act39,   // 30
    act40,  act41,  act42,  U,      U,      act45,  act46,  U,      U,      act49,   // 40
    act50,  act51,  act52,  act53,  U,      U,      U,      U,      U,      act59,   // 50
    U,      act61,  nothing, act63, act64,  act65,  act66,  U,      U,      act69,   // 60
    act70,  act71,  act72,  act73,  act74,  U,      U,      U,      U,      U,       // 70
    act80,  act81,  act82,  act83,  act84,  act85,  act86,  act87,  U,      act89,   // 80
    U,      act11,  U,      U,      U,      U,      U,      U,      act98,  act99,   // 90
    act100, act101, act102, act103, U,      U,      U,      U,      U,      U,       // 100
    act110, act111, act112, act113, act114, act115, act116, act117, act118, act119, // 110
    U,      U,      U,      U,      U,      U,      nothing,                         // 120
};

} // namespace

int32_t mach_extraspecial(trees_node_t *node, uint32_t n, int32_t value, uint32_t slot)
{
    // Numbers past the table end the run with the same message as the gaps. alert_fatal does not
    // return, so the index below stays inside the table.
    if (n >= sizeof actions / sizeof actions[0])
        alert_fatal(679);
    actions[n](Act{node, slot});
    return value;
}

void actions_reset()
{
    actions_state = {};
    // Label numbers used again must not find banks recorded earlier. The push depth and
    // zep18_tblptr are not reset here.
    labelBanks.clear();
    iterBits = 0;
    byteShiftOperand = "(L)E2L";
}

bool errataNopNeeded()
{
    return (errataWord & 0x4001) != 0;
}

bool tempBankUsable()
{
    return !reentrantFunction() && tempBank() != -1;
}

// ------------------------------------------------------- expander hooks

const char *mach_opMnemonic(uint32_t op, trees_node_t *node, uint32_t n)
{
    // Some results are whole mnemonics, such as addwfc, others fragments like c or s that the
    // template text completes. n picks the variant, and null means the operator has no text for
    // that n.
    switch (op) {
    case NE:
    case LT:
        return "c";
    case EQ:
    case GE:
        return "s";
    case ASSHR:
    case SHR: {
        const bool binary = node && node->t_right;
        const bool uns = node && node->t_left && node->t_left->t_type &&
                         typeArithClass(node->t_left->t_type) == ARITH_UNSIGNED;
        // c needs both an unsigned left operand and a right operand; a signed shift, or a node
        // with one operand, gets s.
        return uns && binary ? "c" : "s";
    }
    case AND:
    case ASAND:
        return n == 2 || n == 3 ? "andwf" : nullptr;
    case PLUS:
    case ASPLUS:
        switch (n) {
        case 1:
            return "c";
        case 2:
        case 3:
            return "addwfc";
        case 4:
            return "in";
        case 5:
            return "dec";
        default:
            return "inc";
        }
    case POSTINC:
        switch (n) {
        case 2:
        case 3:
            return "addwfc";
        case 4:
            return "in";
        case 5:
            return "dec";
        default:
            return "add";
        }
    case MINUS:
    case ASMINUS:
        switch (n) {
        case 1:
            return "s";
        case 2:
            return "subwfb";
        case 3:
            return "subfwb";
        case 4:
            return "dc";
        case 5:
            return "inc";
        default:
            return "dec";
        }
    case POSTDEC:
        switch (n) {
        case 2:
            return "subwfb";
        case 4:
            return "dc";
        case 5:
            return "inc";
        default:
            return "sub";
        }
    case ASXOR:
        return n == 1 ? "btg" : n == 2 || n == 3 ? "xorwf" : nullptr;
    case ASOR:
        return n == 1 ? "bsf" : n == 2 || n == 3 ? "iorwf" : nullptr;
    case XOR:
        return n == 2 || n == 3 ? "xorwf" : nullptr;
    case OR:
        return n == 2 || n == 3 ? "iorwf" : nullptr;
    default:
        return nullptr;
    }
}

const char *mach_widthLetter(uint32_t size)
{
    switch (size) {
    case 0:
        return "v";
    case 1:
        return "b";
    case 2:
        return "w";
    case 3:
        return "t";
    case 4:
        return "l";
    case 8:
        return "o";
    // Sizes 5 to 7 and above 8 have no letter and stop the run.
    default:
        alert_fatal(685);
    }
}

const char *mach_regShortName(uint32_t reg)
{
    switch (reg) {
    case 1:
        return "wreg";
    case 59:
        return "0";
    case 60:
    case 61:
        return "1";
    case 62:
        return "2";
    default:
        return regName(reg);
    }
}

const char *mach_bytePrefix(trees_node_t *, uint32_t part, uint32_t size)
{
    static const char *const wide[4] = {"low(", "high(", "low highword(", "high highword("};
    // The prefix opens a parenthesis for the template to close, except where it is empty, for
    // other sizes or a part past 3.
    switch (size) {
    case 1:
        return "(";
    case 2:
        return part == 1 ? "high(" : "low(";
    case 3:
    case 4:
        return part < 4 ? wide[part] : "";
    default:
        return "";
    }
}

int64_t mach_stackAutoOffset(sym_symbol_t *sym)
{
    sym_symbol_t *fn = sym ? symOwnerFunc(sym) : nullptr;
    if (!fn || !(fn->s_flags2 & S2_REENTRANT))
        return 0;
    // The frame lies below the stack pointer, so locals, temporaries and pushed bytes add up: 10,
    // 4 and 3 give -17. A push depth off by one would shift the access to a neighbouring byte.
    return -(static_cast<int64_t>(fn->s_autosize) + fn->s_tempsize + static_cast<int16_t>(pushCount()));
}

void mach_checkStackOffset(int64_t offset, bool strict)
{
    // The offset must fit a signed byte, so -128 and 127 still pass. Beyond that, the strict
    // message gives the distance without its sign, -130 as 130 against the limit 128.
    if (offset >= -128 && offset <= 127)
        return;
    const char *fn = cg_curfunc ? symName(cg_curfunc) : "";
    const int limit = offset < 0 ? 128 : 127;
    if (strict) {
        alert(1465, fn, static_cast<long long>(offset < 0 ? -offset : offset), limit); // fatal
        return;
    }
    alert_once(1488, fn, limit);
}

uint32_t mach_bitByte(trees_node_t *node)
{
    if (!node)
        return 0;
    uint64_t v = static_cast<uint64_t>(node->t_val) & nodeValueMask(node);
    // A value with several bits set may be a mask that clears a single bit, so the complement is
    // tried. In 16 bits 0xFBFF turns into 0x0400, bit 10, and gives byte 1, as 0x0400 itself does.
    if (v & (v - 1))
        v = ~v & nodeValueMask(node);
    // A result of 0 is ambiguous for the caller: the bit may lie in byte 0, or there may be no
    // single bit.
    if (!v || (v & (v - 1)))
        return 0;
    return static_cast<uint32_t>(__builtin_ctzll(v) / 8);
}
