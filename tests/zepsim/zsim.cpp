// The ZEP18 core. Cycle counts follow the core's instruction table: one
// instruction cycle for every instruction, two for those that change the
// program flow (goto, call, rcall, bra, returns, a taken conditional
// branch), for the two-word movff and lfsr, for table reads and writes and
// for a write to PCL; a taken skip costs one cycle more, and the second word
// of a skipped two-word instruction runs as a nop of one cycle.
#include "zsim.h"

#include <cstring>

namespace {

// An effective address that names nothing: indirect access through an FSR
// that points at an indirect register reads 0 and ignores writes.
const uint32_t NO_ADDRESS = 0x1000;

// Working state of a single instruction. zsim_step fills it with the defaults, the handlers change
// it, and only afterwards are next and cycles taken over into the machine. Until then s->pc still
// holds the address of the instruction being run, which second() and a read of PCL rely on.
struct zsim_ctx_t {
    zsim_t *s;
    uint32_t next;  // address of the next instruction
    // Starts at 1; instructions that change the flow or take two words set it to 2, a taken skip
    // adds 1.
    unsigned cycles;
    bool jumped;    // PCL was written
};

// Raw access to a register, with none of the side effects of rd and wr. The mask keeps the index
// within 0 to 0xFFF.
uint8_t &reg(zsim_t *s, uint16_t a)
{
    return s->ram[a & 0xFFF];
}

// A 12-bit pointer: high byte 0x03 and low byte 0x45 give 0x345.
uint16_t fsr_of(zsim_t *s, unsigned n)
{
    static const uint16_t lo[3] = {ZSIM_FSR0L, ZSIM_FSR1L, ZSIM_FSR2L};
    return static_cast<uint16_t>((reg(s, lo[n] + 1) & 0x0F) << 8 | reg(s, lo[n]));
}

// Bits above 11 are dropped, so stepping past either end wraps: 0xFFF + 1 stores 0x000 and 0 - 1
// stores 0xFFF.
void set_fsr(zsim_t *s, unsigned n, uint32_t v)
{
    static const uint16_t lo[3] = {ZSIM_FSR0L, ZSIM_FSR1L, ZSIM_FSR2L};
    reg(s, lo[n]) = static_cast<uint8_t>(v);
    reg(s, lo[n] + 1) = static_cast<uint8_t>((v >> 8) & 0x0F);
}

// INDFn (0), POSTINCn (1), POSTDECn (2), PREINCn (3), PLUSWn (4); -1 otherwise.
int indirect_kind(uint32_t a, unsigned *n)
{
    static const uint16_t indf[3] = {ZSIM_INDF0, ZSIM_INDF1, ZSIM_INDF2};
    // The five registers of an FSR lie downwards from INDFn, so the distance below it is the kind.
    // *n is set only on a match.
    for (unsigned i = 0; i < 3; i++)
        if (a <= indf[i] && a + 4 >= indf[i]) {
            *n = i;
            return static_cast<int>(indf[i] - a);
        }
    return -1;
}

// The data address an instruction's file operand reaches; the FSR updates
// of the indirect registers happen here, once per operand.
uint32_t resolve_abs(zsim_t *s, uint32_t a)
{
    unsigned n;
    const int kind = indirect_kind(a, &n);
    if (kind < 0)
        return a;
    // ea keeps the value from before the update, which is what the post-increment and
    // post-decrement forms must access.
    uint32_t fsr = fsr_of(s, n), ea = fsr;
    switch (kind) {
    case 1: set_fsr(s, n, fsr + 1); break;
    case 2: set_fsr(s, n, fsr - 1); break;
    case 3:
        ea = (fsr + 1) & 0xFFF;
        set_fsr(s, n, ea);
        break;
    // W counts as signed: FSR 0x100 with W 0xFF reaches 0x0FF.
    case 4: ea = (fsr + static_cast<uint32_t>(static_cast<int8_t>(reg(s, ZSIM_WREG)))) & 0xFFF; break;
    }
    unsigned dummy;
    // Tested after the switch, so the FSR has been updated even when the access itself goes
    // nowhere.
    return indirect_kind(ea, &dummy) >= 0 ? NO_ADDRESS : ea;
}

// Bit 8 of the opcode selects the bank in BSR: bank 2 and f 0x34 give 0x234. With the bit clear,
// addresses below access_split stay in bank 0 and the rest move to bank 15, so with a split of
// 0x80, 0x7F is 0x07F and 0x80 is 0xF80.
uint32_t resolve(zsim_t *s, uint16_t op)
{
    const uint32_t f = op & 0xFF;
    uint32_t a;
    if (op & 0x100)
        a = static_cast<uint32_t>(reg(s, ZSIM_BSR) & 0x0F) << 8 | f;
    else
        a = f < s->access_split ? f : 0xF00 | f;
    return resolve_abs(s, a);
}

// Reads with the side effects of the special registers. The top-of-stack registers are views of
// the current stack entry and read 0 while the stack is empty.
uint8_t rd(zsim_ctx_t *c, uint32_t a)
{
    zsim_t *s = c->s;
    if (a == NO_ADDRESS)
        return 0;
    const uint32_t tos = s->sp ? s->stack[s->sp - 1] : 0;
    switch (a) {
    case ZSIM_TOSU: return static_cast<uint8_t>((tos >> 16) & 0x1F);
    case ZSIM_TOSH: return static_cast<uint8_t>(tos >> 8);
    case ZSIM_TOSL: return static_cast<uint8_t>(tos);
    case ZSIM_STKPTR: return static_cast<uint8_t>(s->sp);
    // Reading PCL also latches the upper bytes of the same address into PCLATH and PCLATU, so that
    // a later write to PCL can combine with them.
    case ZSIM_PCL: {
        const uint32_t pc = s->pc + 2;
        reg(s, ZSIM_PCLATH) = static_cast<uint8_t>(pc >> 8);
        reg(s, ZSIM_PCLATU) = static_cast<uint8_t>((pc >> 16) & 0x1F);
        return static_cast<uint8_t>(pc);
    }
    default: return reg(s, static_cast<uint16_t>(a));
    }
}

// Writes with side effects and with unimplemented bits forced to 0; other code may therefore read
// these registers back without masking again.
void wr(zsim_ctx_t *c, uint32_t a, uint8_t v)
{
    zsim_t *s = c->s;
    if (a == NO_ADDRESS)
        return;
    // Null while the stack is empty; writes to the top-of-stack registers are then dropped.
    uint32_t *tos = s->sp ? &s->stack[s->sp - 1] : nullptr;
    switch (a) {
    case ZSIM_TOSU:
        if (tos)
            *tos = (*tos & 0x00FFFF) | static_cast<uint32_t>(v & 0x1F) << 16;
        return;
    case ZSIM_TOSH:
        if (tos)
            *tos = (*tos & 0x1F00FF) | static_cast<uint32_t>(v) << 8;
        return;
    case ZSIM_TOSL:
        if (tos)
            *tos = (*tos & 0x1FFF00) | v;
        return;
    // Clamped so that sp - 1 remains a valid index into the stack.
    case ZSIM_STKPTR: s->sp = (v & 0x1F) > ZSIM_STACK_DEPTH ? ZSIM_STACK_DEPTH : (v & 0x1F); return;
    case ZSIM_PCL:
        // The latches supply the upper bits and bit 0 is cleared: PCLATH 0x12, PCLATU 0 and v 0x35
        // jump to 0x1234.
        c->next = (static_cast<uint32_t>(reg(s, ZSIM_PCLATU) & 0x1F) << 16 | reg(s, ZSIM_PCLATH) << 8 | v) & ~1u;
        c->jumped = true;
        return;
    case ZSIM_BSR:
    case ZSIM_FSR0H:
    case ZSIM_FSR1H:
    case ZSIM_FSR2H: reg(s, static_cast<uint16_t>(a)) = v & 0x0F; return;
    case ZSIM_STATUS: reg(s, ZSIM_STATUS) = v & 0x1F; return;
    case ZSIM_PCLATU: reg(s, ZSIM_PCLATU) = v & 0x1F; return;
    case ZSIM_TBLPTRU: reg(s, ZSIM_TBLPTRU) = v & 0x3F; return;
    default: reg(s, static_cast<uint16_t>(a)) = v;
    }
}

uint8_t w_of(zsim_t *s)
{
    return reg(s, ZSIM_WREG);
}

// Only the flags in mask change, the others keep their value.
void set_flags(zsim_t *s, uint8_t mask, uint8_t values)
{
    uint8_t &st = reg(s, ZSIM_STATUS);
    st = static_cast<uint8_t>((st & ~mask) | (values & mask)) & 0x1F;
}

uint8_t zn(uint8_t r)
{
    return static_cast<uint8_t>((r == 0 ? ZSIM_Z : 0) | (r & 0x80 ? ZSIM_N : 0));
}

// a + b + cin with all five flags.
uint8_t add(zsim_t *s, uint8_t a, uint8_t b, unsigned cin)
{
    // Subtraction comes through here too, as a + ~b + 1, so C set means no borrow: 5 - 3 is 5 +
    // 0xFC + 1 = 0x102, result 2 with C set.
    const unsigned r = a + b + cin;
    const uint8_t r8 = static_cast<uint8_t>(r);
    uint8_t f = zn(r8);
    if (r > 0xFF)
        f |= ZSIM_C;
    if ((a & 0xF) + (b & 0xF) + cin > 0xF)
        f |= ZSIM_DC;
    // Signed overflow: both operands have the same sign and the result has the other, as in 0x7F +
    // 1 = 0x80.
    if (~(a ^ b) & (a ^ r8) & 0x80)
        f |= ZSIM_OV;
    set_flags(s, ZSIM_C | ZSIM_DC | ZSIM_Z | ZSIM_OV | ZSIM_N, f);
    return r8;
}

// The result of a byte operation to W or back to the file register. An
// instruction that sets flags does not write STATUS as its destination.
void store(zsim_ctx_t *c, uint16_t op, uint32_t a, uint8_t v, bool sets_flags)
{
    // Bit 9 of the opcode is the destination: clear for W, set for the file register.
    if (!(op & 0x200))
        reg(c->s, ZSIM_WREG) = v;
    else if (!(sets_flags && a == ZSIM_STATUS))
        wr(c, a, v);
}

// On a full stack nothing is stored and the stop reason is set; callers must then leave without
// jumping.
bool push(zsim_t *s, uint32_t ret)
{
    if (s->sp >= ZSIM_STACK_DEPTH) {
        s->stop = ZSIM_STACK_OVERFLOW;
        return false;
    }
    s->stack[s->sp++] = ret & 0x1FFFFF;
    return true;
}

// On an empty stack *ret is left unset, so a caller may use it only after a true result.
bool pop(zsim_t *s, uint32_t *ret)
{
    if (s->sp == 0) {
        s->stop = ZSIM_STACK_UNDERFLOW;
        return false;
    }
    *ret = s->stack[--s->sp];
    return true;
}

uint16_t fetch(const zsim_t *s, uint32_t a)
{
    // Past the end of the ROM the word reads as 0xFFFF. zsim_step has checked the first word
    // already, so this covers the second word of an instruction at the very end.
    if (a + 1 >= s->rom.size())
        return 0xFFFF;
    return static_cast<uint16_t>(s->rom[a] | s->rom[a + 1] << 8);
}

// Moves on by one word only, whatever the length of the skipped instruction.
void skip_if(zsim_ctx_t *c, bool cond)
{
    if (cond) {
        c->next += 2;
        c->cycles += 1;
    }
}

// There is a single set of shadow registers: a fast call and every delivered interrupt overwrite
// what an earlier one saved.
void save_shadow(zsim_t *s)
{
    s->shadow_w = w_of(s);
    s->shadow_status = reg(s, ZSIM_STATUS);
    s->shadow_bsr = reg(s, ZSIM_BSR);
}

void restore_shadow(zsim_t *s)
{
    reg(s, ZSIM_WREG) = s->shadow_w;
    reg(s, ZSIM_STATUS) = s->shadow_status;
    reg(s, ZSIM_BSR) = s->shadow_bsr;
}

// retfie sets the enable that the interrupt being left cleared: GIEH
// when it is clear, else GIEL.
void retfie_enable(zsim_t *s)
{
    uint8_t &intcon = reg(s, ZSIM_INTCON);
    if (!(reg(s, ZSIM_RCON) & ZSIM_IPEN) || !(intcon & ZSIM_GIEH))
        intcon |= ZSIM_GIEH;
    else
        intcon |= ZSIM_GIEL;
}

// Raises the requests due and delivers one when the enables allow: the
// return address is pushed, the shadow registers loaded, the enable
// cleared and the PC set to the vector.
void deliver_interrupt(zsim_t *s)
{
    // A period of 100 raises its request at steps 100, 200 and so on, not at step 0. A request
    // stays pending until delivered, and one falling due meanwhile merges with it.
    for (int k = 0; k < 2; k++)
        if (s->irq_period[k] && s->steps && s->steps % s->irq_period[k] == 0)
            s->irq_pending[k] = true;
    uint8_t &intcon = reg(s, ZSIM_INTCON);
    const bool priorities = (reg(s, ZSIM_RCON) & ZSIM_IPEN) != 0;
    int k = -1;
    if (intcon & ZSIM_GIEH) {
        // Without priorities GIEH alone admits both sources and source 0 goes first. With them
        // source 1 also needs GIEL, and GIEH being clear holds back both.
        if (s->irq_pending[0] || (!priorities && s->irq_pending[1]))
            k = s->irq_pending[0] ? 0 : 1;
        else if (priorities && s->irq_pending[1] && (intcon & ZSIM_GIEL))
            k = 1;
    }
    if (k < 0)
        return;
    const bool high = !priorities || k == 0;
    // Comes before any other change, so on overflow the PC, the enables and the request are as
    // they were.
    if (!push(s, s->pc))
        return;
    save_shadow(s);
    // Clearing only GIEL for a low-priority interrupt leaves GIEH set, so source 0 can still
    // interrupt its handler.
    intcon &= static_cast<uint8_t>(high ? ~ZSIM_GIEH : ~ZSIM_GIEL);
    s->irq_pending[k] = false;
    s->irq_taken[k]++;
    s->pc = high ? 0x08 : 0x18;
    s->cycles += 2;
}

void do_return(zsim_ctx_t *c, bool fast)
{
    uint32_t ret;
    // With an empty stack next and the shadow registers are left alone, and the run ends through
    // the stop reason.
    if (!pop(c->s, &ret))
        return;
    if (fast)
        restore_shadow(c->s);
    c->next = ret;
    c->cycles = 2;
}

// The low two bits of the opcode choose how TBLPTR moves. Its 22 bits wrap at both ends, and a
// read beyond the ROM gives 0.
void table_op(zsim_ctx_t *c, unsigned sub)
{
    zsim_t *s = c->s;
    uint32_t p = static_cast<uint32_t>(reg(s, ZSIM_TBLPTRU) & 0x3F) << 16 | reg(s, ZSIM_TBLPTRH) << 8 |
                 reg(s, ZSIM_TBLPTRL);
    const unsigned mode = sub & 3; // 0 *, 1 *+, 2 *-, 3 +*
    // The pre-increment form must move the pointer before the read; the other two move it
    // afterwards.
    if (mode == 3)
        p = (p + 1) & 0x3FFFFF;
    if (sub < 0x0C) // a read; writes only go to the holding register, not modelled
        reg(s, ZSIM_TABLAT) = p < s->rom.size() ? s->rom[p] : 0;
    if (mode == 1)
        p = (p + 1) & 0x3FFFFF;
    else if (mode == 2)
        p = (p - 1) & 0x3FFFFF;
    reg(s, ZSIM_TBLPTRL) = static_cast<uint8_t>(p);
    reg(s, ZSIM_TBLPTRH) = static_cast<uint8_t>(p >> 8);
    reg(s, ZSIM_TBLPTRU) = static_cast<uint8_t>(p >> 16);
    c->cycles = 2;
}

// Corrects W to two decimal digits after an addition. With DC and C clear, W 0x9A becomes 0xA0 in
// the first step and 0x100 in the second, leaving 0x00 and C set. C is never cleared here.
void daw(zsim_t *s)
{
    const uint8_t st = reg(s, ZSIM_STATUS), w = w_of(s);
    unsigned t = w;
    if ((w & 0x0F) > 9 || (st & ZSIM_DC))
        t += 0x06;
    // Five bits, so that a carry out of the low digit still counts: 0xFA + 6 = 0x100 gives 0x10,
    // which is above 9.
    if (((t >> 4) & 0x1F) > 9 || (st & ZSIM_C))
        t += 0x60;
    reg(s, ZSIM_WREG) = static_cast<uint8_t>(t);
    if (t > 0xFF)
        set_flags(s, ZSIM_C, ZSIM_C);
}

// False means the opcode is unknown. Stack errors return true, since they have set a stop reason
// of their own that must not become a bad instruction.
bool control(zsim_ctx_t *c, uint16_t op)
{
    zsim_t *s = c->s;
    switch (op) {
    case 0x0000: // nop
    case 0x0004: // clrwdt
        return true;
    case 0x0001: // halt
    case 0x00FF: // reset
        s->stop = ZSIM_RESET;
        return true;
    case 0x0003: s->stop = ZSIM_SLEEP; return true;
    case 0x0005: push(s, c->next); return true;
    case 0x0006: {
        uint32_t dropped;
        pop(s, &dropped);
        return true;
    }
    case 0x0007: daw(s); return true;
    case 0x0010:
    case 0x0011:
        retfie_enable(s);
        do_return(c, op & 1);
        return true;
    case 0x0012:
    case 0x0013: do_return(c, op & 1); return true;
    }
    if (op >= 0x0008 && op <= 0x000F) {
        table_op(c, op);
        return true;
    }
    return false;
}

bool literal(zsim_ctx_t *c, uint16_t op)
{
    zsim_t *s = c->s;
    // w is a copy taken before wreg, a reference to the same register, is assigned.
    const uint8_t k = static_cast<uint8_t>(op), w = w_of(s);
    uint8_t &wreg = reg(s, ZSIM_WREG);
    switch (op >> 8) {
    // Computes k - W: k 5 and W 3 give 2 with C set.
    case 0x08: wreg = add(s, k, static_cast<uint8_t>(~w), 1); return true; // sublw
    case 0x09: wreg = w | k; break;
    case 0x0A: wreg = w ^ k; break;
    case 0x0B: wreg = w & k; break;
    // W is loaded first and the return is not a fast one, so the shadow copy cannot replace the
    // value.
    case 0x0C: // retlw
        wreg = k;
        do_return(c, false);
        return true;
    case 0x0D: { // mullw
        const unsigned p = static_cast<unsigned>(w) * k;
        reg(s, ZSIM_PRODL) = static_cast<uint8_t>(p);
        reg(s, ZSIM_PRODH) = static_cast<uint8_t>(p >> 8);
        return true;
    }
    case 0x0E: wreg = k; return true;
    case 0x0F: wreg = add(s, w, k, 0); return true; // addlw
    default: return false;
    }
    // Reached by the three logical operations only; they leave C, DC and OV alone.
    set_flags(s, ZSIM_Z | ZSIM_N, zn(wreg));
    return true;
}

// The byte-oriented instructions with a destination bit, 0x04xx..0x5Fxx.
void byte_op(zsim_ctx_t *c, uint16_t op)
{
    zsim_t *s = c->s;
    // Resolved once for both the read and the write back, otherwise an indirect operand would move
    // its FSR twice.
    const uint32_t a = resolve(s, op);
    const uint8_t f = rd(c, a), w = w_of(s);
    // Used as the number 0 or 1 in the sums and rotates below, which needs ZSIM_C to be bit 0.
    const unsigned carry = reg(s, ZSIM_STATUS) & ZSIM_C;
    uint8_t r;
    switch (op >> 10) {
    // Adding 0xFF subtracts 1 and sets C unless f was 0.
    case 0x01: store(c, op, a, add(s, f, 0xFF, 0), true); return;                         // decf
    case 0x04: r = f | w; break;                                                           // iorwf
    case 0x05: r = f & w; break;                                                           // andwf
    case 0x06: r = f ^ w; break;                                                           // xorwf
    case 0x07: r = static_cast<uint8_t>(~f); break;                                        // comf
    case 0x08: store(c, op, a, add(s, f, w, carry), true); return;                         // addwfc
    case 0x09: store(c, op, a, add(s, f, w, 0), true); return;                             // addwf
    case 0x0A: store(c, op, a, add(s, f, 0, 1), true); return;                             // incf
    // The skipping forms change no flags, hence the false: with STATUS as destination the result
    // is written.
    case 0x0B: r = static_cast<uint8_t>(f - 1); store(c, op, a, r, false); skip_if(c, r == 0); return; // decfsz
    case 0x0C: // rrcf
        // The old carry enters at bit 7 and bit 0 becomes the new one: f 0x01 with C set gives
        // 0x80, again with C set.
        r = static_cast<uint8_t>(f >> 1 | carry << 7);
        set_flags(s, ZSIM_C | ZSIM_Z | ZSIM_N, static_cast<uint8_t>((f & 1 ? ZSIM_C : 0) | zn(r)));
        store(c, op, a, r, true);
        return;
    case 0x0D: // rlcf
        r = static_cast<uint8_t>(f << 1 | carry);
        set_flags(s, ZSIM_C | ZSIM_Z | ZSIM_N, static_cast<uint8_t>((f & 0x80 ? ZSIM_C : 0) | zn(r)));
        store(c, op, a, r, true);
        return;
    case 0x0E: store(c, op, a, static_cast<uint8_t>(f << 4 | f >> 4), false); return;   // swapf
    case 0x0F: r = static_cast<uint8_t>(f + 1); store(c, op, a, r, false); skip_if(c, r == 0); return; // incfsz
    case 0x10: r = static_cast<uint8_t>(f >> 1 | f << 7); break;                          // rrncf
    case 0x11: r = static_cast<uint8_t>(f << 1 | f >> 7); break;                          // rlncf
    case 0x12: r = static_cast<uint8_t>(f + 1); store(c, op, a, r, false); skip_if(c, r != 0); return; // infsnz
    case 0x13: r = static_cast<uint8_t>(f - 1); store(c, op, a, r, false); skip_if(c, r != 0); return; // dcfsnz
    case 0x14: r = f; break;                                                               // movf
    // A clear C is a borrow and takes off one more: W 5 and f 3 give 2 with C set, 1 with C clear.
    case 0x15: store(c, op, a, add(s, w, static_cast<uint8_t>(~f), carry), true); return;  // subfwb
    case 0x16: store(c, op, a, add(s, f, static_cast<uint8_t>(~w), carry), true); return;  // subwfb
    default: store(c, op, a, add(s, f, static_cast<uint8_t>(~w), 1), true); return;        // subwf
    }
    set_flags(s, ZSIM_Z | ZSIM_N, zn(r));
    store(c, op, a, r, true);
}

// 0x60xx..0x6Fxx: compares, tstfsz, setf, clrf, negf, movwf.
void file_op(zsim_ctx_t *c, uint16_t op)
{
    zsim_t *s = c->s;
    const uint32_t a = resolve(s, op);
    const uint8_t w = w_of(s);
    switch ((op >> 9) & 7) {
    case 0: skip_if(c, rd(c, a) < w); return;  // cpfslt
    case 1: skip_if(c, rd(c, a) == w); return; // cpfseq
    case 2: skip_if(c, rd(c, a) > w); return;  // cpfsgt
    case 3: skip_if(c, rd(c, a) == 0); return; // tstfsz
    case 4: wr(c, a, 0xFF); return;            // setf
    case 5:                                    // clrf
        // As with store, the flag result wins over STATUS as destination: its other flags keep
        // their values and Z is set.
        if (a != ZSIM_STATUS)
            wr(c, a, 0);
        set_flags(s, ZSIM_Z, ZSIM_Z);
        return;
    case 6: { // negf
        // 0 - f through add: 1 becomes 0xFF with C clear, 0 stays 0 with C and Z set.
        const uint8_t r = add(s, 0, static_cast<uint8_t>(~rd(c, a)), 1);
        if (a != ZSIM_STATUS)
            wr(c, a, r);
        return;
    }
    default: wr(c, a, w); return; // movwf
    }
}

void bit_op(zsim_ctx_t *c, uint16_t op)
{
    const uint32_t a = resolve(c->s, op);
    // Bits 9 to 11 of the opcode number the bit: 0x8A00 has 5 there, so the mask is 0x20.
    const uint8_t mask = static_cast<uint8_t>(1u << ((op >> 9) & 7));
    const uint8_t f = rd(c, a);
    switch (op >> 12) {
    case 0x7: wr(c, a, f ^ mask); return;                          // btg
    case 0x8: wr(c, a, f | mask); return;                          // bsf
    case 0x9: wr(c, a, static_cast<uint8_t>(f & ~mask)); return;   // bcf
    case 0xA: skip_if(c, (f & mask) != 0); return;                 // btfss
    default: skip_if(c, (f & mask) == 0); return;                  // btfsc
    }
}

// The upper two bits of cond pick the flag and bit 0 inverts the test: 2 branches when C is set, 3
// when it is clear.
bool branch_taken(uint8_t st, unsigned cond)
{
    static const uint8_t flag[4] = {ZSIM_Z, ZSIM_C, ZSIM_OV, ZSIM_N};
    const bool set = (st & flag[cond >> 1]) != 0;
    return cond & 1 ? !set : set;
}

// The second word of a two-word instruction.
uint16_t second(zsim_ctx_t *c)
{
    // Moving next past both words here lets call push the right return address afterwards.
    const uint16_t w2 = fetch(c->s, c->s->pc + 2);
    c->next = c->s->pc + 4;
    c->cycles = 2;
    return w2;
}

// Decodes by ascending ranges, each test relying on the ones before it having returned. False
// reports an undefined opcode, before any state has changed.
bool execute(zsim_ctx_t *c, uint16_t op)
{
    zsim_t *s = c->s;
    if (op < 0x0100)
        return control(c, op);
    if (op < 0x0200) { // movlb
        if (op & 0xF0)
            return false;
        reg(s, ZSIM_BSR) = op & 0x0F;
        return true;
    }
    if (op < 0x0400) { // mulwf
        const unsigned p = static_cast<unsigned>(w_of(s)) * rd(c, resolve(s, op));
        reg(s, ZSIM_PRODL) = static_cast<uint8_t>(p);
        reg(s, ZSIM_PRODH) = static_cast<uint8_t>(p >> 8);
        return true;
    }
    if (op < 0x0800 || (op >= 0x1000 && op < 0x6000)) {
        byte_op(c, op);
        return true;
    }
    if (op < 0x1000)
        return literal(c, op);
    if (op < 0x7000) {
        file_op(c, op);
        return true;
    }
    if (op < 0xC000) {
        bit_op(c, op);
        return true;
    }
    if (op < 0xD000) { // movff
        const uint16_t w2 = second(c);
        // The source is resolved and read before the destination is resolved. From POSTINC0 to
        // POSTINC0 with FSR0 at 0x100, it reads 0x100, writes 0x101 and leaves 0x102.
        const uint8_t v = rd(c, resolve_abs(s, op & 0xFFF));
        wr(c, resolve_abs(s, w2 & 0xFFF), v);
        return true;
    }
    if (op < 0xE000) { // bra, rcall
        int32_t n = op & 0x7FF;
        // Sign-extends the 11-bit word offset, which counts from the next instruction: 0x7FF is
        // -1, a branch to itself.
        if (n & 0x400)
            n -= 0x800;
        // Only rcall has this bit. If the push fails, the jump is not made.
        if ((op & 0x0800) && !push(s, c->next))
            return true;
        c->next = static_cast<uint32_t>(static_cast<int32_t>(c->next) + 2 * n) & 0x1FFFFF;
        c->cycles = 2;
        return true;
    }
    if (op < 0xE800) { // conditional branches
        if (branch_taken(reg(s, ZSIM_STATUS), (op >> 8) & 7)) {
            c->next = static_cast<uint32_t>(static_cast<int32_t>(c->next) + 2 * static_cast<int8_t>(op & 0xFF)) &
                      0x1FFFFF;
            c->cycles = 2;
        }
        return true;
    }
    if (op < 0xEC00)
        return false; // the extended instruction set
    if (op < 0xEE00) { // call
        const uint16_t w2 = second(c);
        if (!push(s, c->next))
            return true;
        if (op & 0x100)
            save_shadow(s);
        // The two words hold a word address, doubled to bytes: 0x34 in the first and 0x001 in the
        // second give 0x134 * 2 = 0x268.
        c->next = (static_cast<uint32_t>(w2 & 0xFFF) << 8 | (op & 0xFF)) << 1;
        return true;
    }
    if (op < 0xEF00) { // lfsr
        // There is no FSR 3; the check precedes second() so that a rejected opcode changes
        // nothing.
        if ((op & 0xC0) || ((op >> 4) & 3) == 3)
            return false;
        const uint16_t w2 = second(c);
        // The narrow form joins 4 and 8 bits, 0x1 and 0x23 giving 0x123. The wide form takes 10
        // bits from the second word, and set_fsr keeps the low 12 of the result.
        const uint32_t k = s->wide_lfsr ? static_cast<uint32_t>(op & 0x0F) << 10 | (w2 & 0x3FF)
                                        : static_cast<uint32_t>(op & 0x0F) << 8 | (w2 & 0xFF);
        set_fsr(s, (op >> 4) & 3, k);
        return true;
    }
    if (op < 0xF000) { // goto
        const uint16_t w2 = second(c);
        c->next = (static_cast<uint32_t>(w2 & 0xFFF) << 8 | (op & 0xFF)) << 1;
        return true;
    }
    return true; // 0xFxxx: a nop, also the second word of a skipped instruction
}

} // namespace

void zsim_init(zsim_t *s, uint32_t rom_size, uint16_t access_split)
{
    memset(s->ram, 0, sizeof s->ram);
    // Unloaded ROM is 0xFFFF in words, which runs as nops, so a program that runs off its end goes
    // on until the ROM ends or it meets loaded code.
    s->rom.assign(rom_size, 0xFF);
    s->pc = 0;
    memset(s->stack, 0, sizeof s->stack);
    s->sp = 0;
    s->shadow_w = s->shadow_status = s->shadow_bsr = 0;
    s->access_split = access_split;
    s->wide_lfsr = false;
    s->cycles = s->steps = 0;
    s->fault_word = 0;
    s->stop = ZSIM_RUNNING;
    s->irq_period[0] = s->irq_period[1] = 0;
    s->irq_pending[0] = s->irq_pending[1] = false;
    s->irq_taken[0] = s->irq_taken[1] = 0;
}

bool zsim_load(zsim_t *s, uint32_t address, const uint8_t *bytes, size_t count)
{
    // Compares with the space left rather than adding address and count, which could wrap. Nothing
    // is copied when the range does not fit.
    if (address > s->rom.size() || count > s->rom.size() - address)
        return false;
    memcpy(s->rom.data() + address, bytes, count);
    return true;
}

// Runs one instruction. Once a stop reason is set, further calls change nothing until zsim_init.
zsim_stop_t zsim_step(zsim_t *s)
{
    if (s->stop != ZSIM_RUNNING)
        return s->stop;
    // Before the fetch, so the first instruction of the handler runs in this same step.
    if (s->irq_period[0] || s->irq_period[1]) {
        deliver_interrupt(s);
        if (s->stop != ZSIM_RUNNING)
            return s->stop;
    }
    if (s->pc + 1 >= s->rom.size()) {
        s->stop = ZSIM_BAD_ADDRESS;
        return s->stop;
    }
    const uint16_t op = fetch(s, s->pc);
    zsim_ctx_t c = {s, s->pc + 2, 1, false};
    // The PC stays on the bad instruction, and neither steps nor cycles count it.
    if (!execute(&c, op)) {
        s->fault_word = op;
        s->stop = ZSIM_BAD_INSTRUCTION;
        return s->stop;
    }
    if (c.jumped)
        c.cycles += 1;
    // An instruction that sets a stop reason, such as sleep, is still counted, and the PC is taken
    // from next as usual.
    s->steps++;
    s->cycles += c.cycles;
    s->pc = c.next;
    return s->stop;
}

zsim_stop_t zsim_run(zsim_t *s, uint64_t max_steps)
{
    for (uint64_t i = 0; i < max_steps && s->stop == ZSIM_RUNNING; i++)
        zsim_step(s);
    // The limit is returned but not stored in s->stop, so another call continues the run.
    if (s->stop == ZSIM_RUNNING)
        return ZSIM_STEP_LIMIT;
    return s->stop;
}

// Stops when the PC stands at address for the count-th time, before that instruction runs; a start
// at address counts as the first. A count of 0 turns the check off.
zsim_stop_t zsim_runTo(zsim_t *s, uint64_t max_steps, uint32_t address, uint32_t count)
{
    uint32_t hits = 0;
    for (uint64_t i = 0; s->stop == ZSIM_RUNNING; i++) {
        if (count && s->pc == address && ++hits == count)
            return ZSIM_STOP_ADDRESS;
        // Tested after the address, so reaching it with exactly the last permitted step still
        // reports the stop address.
        if (i == max_steps)
            return ZSIM_STEP_LIMIT;
        zsim_step(s);
    }
    return s->stop;
}

uint8_t zsim_w(const zsim_t *s)
{
    return s->ram[ZSIM_WREG];
}

uint8_t zsim_status(const zsim_t *s)
{
    return s->ram[ZSIM_STATUS] & 0x1F;
}

const char *zsim_stopName(zsim_stop_t stop)
{
    switch (stop) {
    case ZSIM_RUNNING: return "running";
    case ZSIM_SLEEP: return "sleep";
    case ZSIM_STEP_LIMIT: return "step limit";
    case ZSIM_STACK_OVERFLOW: return "stack overflow";
    case ZSIM_STACK_UNDERFLOW: return "stack underflow";
    case ZSIM_BAD_INSTRUCTION: return "bad instruction";
    case ZSIM_BAD_ADDRESS: return "bad address";
    case ZSIM_RESET: return "reset";
    case ZSIM_STOP_ADDRESS: return "stop address";
    }
    return "?";
}
