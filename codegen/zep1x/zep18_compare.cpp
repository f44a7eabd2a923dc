// ZEP18 code for multi-byte comparisons, in-place byte shifts and pointer
// conversions. Each routine formats template text with the expander's
// escapes and expands it for the node at once, so that bank selection,
// operand texts and local labels are resolved as in any template.
#include "zep18_compare.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "cg_emit.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "ptrflags.h"
#include "ptrset.h"
#include "qvdebug.h"
#include "sym.h"

namespace {

uint32_t sizeOf(const trees_node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

bool isSigned(const trees_node_t *n)
{
    return n && n->t_type && typeArithClass(n->t_type) == ARITH_SIGNED;
}

bool isFloat(const trees_node_t *n)
{
    return n && n->t_type && typeArithClass(n->t_type) == ARITH_FLOAT;
}

bool isVolatile(const trees_node_t *n)
{
    return n && n->t_type && (typeQuals(n->t_type) & Q_VOLATILE);
}

sym_type_t *pointerType(const trees_node_t *n)
{
    sym_type_t *t = n ? typeUnqual(n->t_type) : nullptr;
    return t && t->t_item == T_PTR ? t : nullptr;
}

bool isFunctionType(sym_type_t *t)
{
    t = typeUnqual(t);
    return t && t->t_item == T_FTN;
}

bool reentrantFunction()
{
    return cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT);
}

// The template's line holds only its indent.
bool lineIndented()
{
    return emit_fill() == 1 && emit_buffer()[0] == '\t';
}

// The read of an operand's last byte through a pointer or the table
// pointer leaves the pointer where it is: the assembler keeps what TBLPTRH
// and the FSRs hold from one access to the next, and a step past the end of
// an object at the top of its page would carry into the high byte. The
// text lasts until the next call.
const char *lastRead(const char *text, bool last)
{
    static std::string s;
    s = text;
    if (last) {
        if (size_t at = s.find("tblrd *+"); at != std::string::npos)
            s.erase(at + 7, 1);
        else if (size_t at = s.find("postinc~G"); at != std::string::npos)
            s.replace(at, 7, "indf");
    }
    return s.c_str();
}

// Formats one piece of template text and expands it for the node. An
// instruction that starts a line gets one tab, whether the template's line
// already has it or not, so that the texts can be grouped into calls freely.
void expandf(trees_node_t *node, const char *format, ...)
{
    char text[512];
    va_list ap;
    va_start(ap, format);
    emit_vformat(text, sizeof text, format, ap);
    va_end(ap);
    const char *t = text;
    if (!suppress_output) {
        if (t[0] == '\t' && lineIndented())
            t++;
        else if (t[0] != '\t' && emit_fill() == 0)
            emitChar('\t');
    }
    expandTemplate(node, t, 0);
}

// A local label: in the first column.
void expandLabel(trees_node_t *node, const char *text)
{
    expandTemplate(node, text, 0);
}

const char *const JUMP_PAIR = "\tgoto E18NuNN1\ngoto E18NuNN0\n";
const char *const BNZ = "\tbnz E18NuNN%d\n";
const char *const GOTO = "\tgoto E18NuNN%d\n";
const char *const BN = "\tbn E18NuNN%d\n";

// Z set means equal: != jumps to true when Z is clear.
void endEquality(trees_node_t *node)
{
    expandf(node, "\tbtfs%s status,2\n", node->t_op == NE ? "s" : "c");
    expandf(node, JUMP_PAIR);
}

// Carry set means not below: < jumps to true when carry is clear.
void endRelational(trees_node_t *node)
{
    expandf(node, "\tbtfs%c status,0\n", node->t_op == LT ? 's' : 'c');
    expandf(node, JUMP_PAIR);
}

// After a signed subtraction: N xor OV set means below. OV flips N into
// that, and < jumps to true when N is set.
void endSignedRelational(trees_node_t *node)
{
    expandf(node, "\tbtfsc status,3\nbtg status,4\n");
    expandf(node, "\tbtfs%c status,4\n", node->t_op == LT ? 'c' : 's');
    expandf(node, JUMP_PAIR);
}

uint8_t byteOf(uint64_t v, uint32_t i)
{
    return i < 8 ? static_cast<uint8_t>(v >> (8 * i)) : 0;
}

uint64_t maskOf(uint32_t n)
{
    return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
}

// ------------------------------------------------------- == and != compares

// W = byte i of the right operand, for a left operand of form 1, 3 or 4
// (arguments i, n).
const char *const EQ_LOAD_RIGHT[5] = {
    nullptr,
    "E1Rmovf (~%d/%dR)E2R,w\n",
    "movlw R+%d\nE1Lmovf plusw~GR,w\n",
    "movf postinc~GR,w\n",
    "tblrd *+\nE99Nmovf tablat,w\n",
};
// ... then XORed with the left byte (i, n).
const char *const EQ_XOR_LEFT[5] = {
    nullptr,
    "E1Lxorwf (~%d/%dL)E2L,w\n",
    nullptr,
    "xorwf postinc~GL,w\n",
    "tblrd *+\nE99Nxorwf tablat,w\n",
};
// A frame left operand: W = its byte i, then the right byte XORed in (i, n).
const char *const EQ_FRAME_LOAD_LEFT = "movlw L+%d\nE1Lmovf plusw~GL,w\n";
const char *const EQ_FRAME_XOR_RIGHT[5] = {
    nullptr,
    "E1Rxorwf (~%d/%dR)E2R,w\n",
    nullptr,
    "xorwf postinc~GR,w\n",
    "tblrd *+\nE99Nxorwf tablat,w\n",
};
// Both on the frame: the left byte goes through the left's temporary.
const char *const EQ_FRAME_FRAME[3] = {
    "movlw L+%d\nmovff plusw~GL,XL\n",
    "movlw R+%d\nmovf plusw~GR,w\n",
    "E3Lxorwf (XL)E4L,w\n",
};

// ------------------------------------------------ == and != with a constant

// n = 1, != 0: one skip when the byte is zero (the operand's letter).
const char *const EQ0_BYTE[5] = {
    nullptr,
    "E1%ctstfsz (%c)E2%c\n",
    "movlw %c\ntstfsz plusw~G%c\n",
    "tstfsz indf~G%c\n",
    "tblrd *\nE99Ntstfsz tablat\n",
};
// Direct operands (letter, i, n, letter, letter; the first two with the
// byte or the mnemonic before them).
const char *const EQC_DIRECT_STEP = "\tE1%c%s (~%d/%d%c)E2%c,w\n";
const char *const EQC_DIRECT_XOR = "\tmovlw %d\nE1%cxorwf (~%d/%d%c)E2%c,w\n";
const char *const EQC_DIRECT_FLOATTOP = "\tmovlw 07fh\nE1%candwf (~%d/%d%c)E2%c,w\n";
const char *const EQC_DIRECT_LOAD = "E1%cmovf (~%d/%d%c)E2%c,w\n";
const char *const EQC_DIRECT_OR = "E1%ciorwf (~%d/%d%c)E2%c,w\n";
// Frame, pointer and program forms, by form: decf/incf of the byte.
const char *const EQC_STEP[5] = {
    nullptr,
    nullptr,
    "movlw %c+%d\n%s plusw~G%c,w\n", // letter, i, mnemonic, letter
    "%s postinc~G%c,w\n",           // mnemonic, letter
    "tblrd *+\nE99N%s tablat,w\n",   // mnemonic
};
// ... XOR with another byte value.
const char *const EQC_XOR[5] = {
    nullptr,
    nullptr,
    "movlw %c+%d\nmovff plusw~G%c,X%c\n", // letter, i, letter, letter; then EQC_FRAME_XOR
    "movlw %d\nxorwf postinc~G%c,w\n",    // byte, letter
    "tblrd *+\nE99Nmovlw %d\nxorwf tablat,w\n", // byte
};
const char *const EQC_FRAME_XOR = "movlw %d\nE3%cxorwf (X%c)E4%c,w\n"; // byte, letters
// ... a zero byte: the first loaded, later ones ORed in (frame: always a
// load after a bnz).
const char *const EQC_ZERO_FIRST[5] = {
    nullptr,
    nullptr,
    "movlw %c+%d\nmovf plusw~G%c,w\n", // letter, i, letter
    "movf postinc~G%c,w\n",
    "tblrd *+\nE99Nmovf tablat,w\n",
};
const char *const EQC_ZERO_NEXT[5] = {
    nullptr,
    nullptr,
    "movlw %c+%d\nmovf plusw~G%c,w\n",
    "iorwf postinc~G%c,w\n",
    "tblrd *+\nE99Niorwf tablat,w\n",
};

// ---------------------------------------- == and != with an address constant

// Constant letter C, memory letter M; arguments as the texts say.
const char *const EQA_POINTER = "movlw (~%d/%d%c)\nxorwf postinc~G%c,w\n";      // i, n, C, M
const char *const EQA_PROGRAM = "tblrd *+\nE99Nmovlw (~%d/%d%c)\nxorwf tablat,w\n"; // i, n, C
const char *const EQA_DIRECT = "\tmovlw (~%d/%d%c)\nE1%cxorwf (~%d/%d%c)E2%c,w\n"; // i, n, C, M, i, n, M, M
const char *const EQA_FRAME[2] = {
    "movlw %c+%d\nmovff plusw~G%c,X%c\n",      // M, i, M, M
    "movlw (~%d/%d%c)\nE3%cxorwf (X%c)E4%c,w\n", // i, n, C, M, M, M
};

// ------------------------------------------------------ < and >= constant

// One unsigned byte against a constant (cpfsgt for <, cpfslt for >=).
const char *const RELC_BYTE_LIMIT = "\tmovlw R-%u\n";
const char *const RELC_BYTE_TEST[5] = {
    nullptr,
    "\tE1Lcpfs%s (L)E2L\n",
    "\tE3Lcpfs%s (XL)E4L\n",
    "\tE1Lcpfs%s indf~GL\n",
    "\ttblrd *\nE99Ncpfs%s tablat\n",
};
const char *const RELC_FRAME_COPY = "\tmovlw L\nmovff plusw1,XL\n";
// One signed byte: biased by 80h, then carry from adding the negated
// biased constant.
const char *const RELC_SBYTE_LOAD[5] = {
    nullptr,
    "\tE1Lmovf (L)E2L,w\n",
    "\tmovlw L\nmovf plusw1,w\n",
    "\tmovf indf~GL,w\n",
    "\ttblrd *\nE99Nmovf tablat,w\n",
};
const char *const RELC_SBYTE_TEST = "\txorlw 80h\n\taddlw -(80h^R)\n";
// Program memory: the sign of a signed byte against 0, or a subtraction
// through the table latch.
const char *const RELC_PROG_SIGN = "tblrd *\nE99Nbtfs%c tablat,7\n";
const char *const RELC_PROG_READ = "\ttblrd *+\nE99N";
const char *const RELC_PROG_BYTE = "movlw %u\n";
const char *const RELC_PROG_SIGNED_TOP = "\tmovlw 080h\nxorwf tablat\nmovlw %u^080h\n";
const char *const RELC_PROG_SUB = "\tsubwf%c tablat,f\n";
// The sign of the top byte (n - 1): frame and pointer (byte, c/s), direct
// (c/s, byte, n).
const char *const RELC_SIGN[5] = {
    nullptr,
    "E1Lbtfs%c (~%d/%dL)E2L,7\n",
    "movlw L+%d\nbtfs%c plusw1,7\n",
    "movlw %d\nbtfs%c plusw~GL,7\n",
    nullptr,
};
// A zero byte above the highest non-zero constant byte must be zero.
const char *const RELC_HIGH_ZERO[5] = {
    nullptr,
    "\tE1Lmovf (~%d/%dL)E2L,w\n",
    "\tmovlw L+%d\nmovf plusw1,w\n",
    "\tmovlw %d\nmovf plusw~GL,w\n",
    nullptr,
};
const char *const RELC_HIGH_ZERO_OR = "\tE1Liorwf (~%d/%dL)E2L,w\n";
const char *const RELC_POINTER_SKIP = "\tmovf postinc~GL,f\n";
// The first subtraction by a byte of 1 or 0FFh: decf or incf.
const char *const RELC_STEP[5] = {
    nullptr,
    "\tE1L%s (~%d/%dL)E2L,w\n", // mnemonic, i, n
    "\tmovlw L+%d\n%s plusw1,w\n", // i, mnemonic
    "\t%s postinc~GL,w\n",      // mnemonic
    nullptr,
};
const char *const RELC_SUB_BYTE = "\tmovlw %u\n";
const char *const RELC_SUB[5] = {
    nullptr,
    "\tE1Lsubwf%c (~%d/%dL)E2L,w\n", // blank or b, i, n
    "\tE3Lsubwf%c (XL)E4L\n",
    "\tsubwf%c postinc~GL,w\n",
    nullptr,
};
const char *const RELC_FRAME_BYTE_COPY = "\tmovlw L+%d\nmovff plusw1,XL\n";

// ----------------------------------------------------- < and >= of operands

const char *const REL_FRAME_COPY = "\tmovlw L+%d\nmovff plusw1,XL\n";
const char *const REL_LOAD_RIGHT[5] = {
    nullptr,
    "\tE1Rmovf (~%d/%dR)E2R,w\n", // i, n
    "\tmovlw R+%d\nmovf plusw1,w\n", // i
    "\tmovf postinc~GR,w\n",
    "\ttblrd *+\nE99Nmovf tablat,w\n",
};
const char *const REL_SUB_LEFT[5] = {
    nullptr,
    "\tE1Lsubwf%s (~%d/%dL)E2L,w\n", // "" or b, i, n
    "\tE3Lsubwf%s (XL)E4L,w\n",
    "\tsubwf%s postinc~GL,w\n",
    "\ttblrd *+\nE99Nsubwf%s tablat,w\n",
};
// A form the caller passes must be one of the four.
void checkForm(uint32_t form)
{
    if (form < ACCESS_DIRECT || form > ACCESS_PROGRAM)
        alert_fatal(26);
}

} // namespace

void genEqCompare(trees_node_t *node, uint32_t n, uint32_t formL, uint32_t formR)
{
    checkForm(formL);
    checkForm(formR);
    // Both bytes would come through the one table pointer.
    if (formL == ACCESS_PROGRAM && formR == ACCESS_PROGRAM)
        alert_fatal(26);
    const int k = node->t_op == NE ? 1 : 0;
    const int bytes = static_cast<int>(n);
    for (int i = 0; i < bytes; i++) {
        if (formL == ACCESS_FRAME) {
            if (formR == ACCESS_FRAME) {
                expandf(node, EQ_FRAME_FRAME[0], i);
                expandf(node, EQ_FRAME_FRAME[1], i);
                expandf(node, EQ_FRAME_FRAME[2]);
            } else {
                expandf(node, EQ_FRAME_LOAD_LEFT, i);
                expandf(node, lastRead(EQ_FRAME_XOR_RIGHT[formR], i == bytes - 1), i, bytes);
            }
        } else {
            expandf(node, lastRead(EQ_LOAD_RIGHT[formR], i == bytes - 1), i, bytes);
            expandf(node, lastRead(EQ_XOR_LEFT[formL], i == bytes - 1), i, bytes);
        }
        if (i + 1 < bytes)
            expandf(node, BNZ, k);
    }
    endEquality(node);
}

void genEqConstCompare(trees_node_t *node)
{
    trees_node_t *mem = node->t_left, *cst = node->t_right;
    char c = 'L';
    if (mem && (mem->t_op == CONST || mem->t_op == FCONST)) {
        mem = node->t_right;
        cst = node->t_left;
        c = 'R';
    }
    const uint32_t form = operandAccessForm(mem);
    const uint32_t n = sizeOf(mem);
    const int bytes = static_cast<int>(n);
    uint64_t v = 0;
    if (cst && cst->t_op == FCONST)
        v = floatToBits(cst->t_fval, n, 0);
    else if (cst)
        v = static_cast<uint64_t>(cst->t_val);
    v &= maskOf(n);
    const bool z = v == 0;
    const int k = node->t_op == NE ? 1 : 0;
    // -0.0 equals 0.0 with either library: the sign bit of the top byte
    // is left out.
    const bool floatRule = z && isFloat(mem) && n > 0;

    if (n == 1 && node->t_op == NE && z) {
        // The jump the template writes next runs when the byte is not zero.
        if (form == ACCESS_PROGRAM)
            expandf(node, EQ0_BYTE[form]);
        else if (form == ACCESS_POINTER)
            expandf(node, EQ0_BYTE[form], c);
        else
            expandf(node, EQ0_BYTE[form], c, c, c);
        return;
    }

    if (form == ACCESS_DIRECT) {
        bool tested = false;
        bool handled[8] = {};
        for (int i = 0; i < bytes && i < 8; i++) {
            const uint8_t ci = byteOf(v, static_cast<uint32_t>(i));
            const bool floatTop = floatRule && i == bytes - 1;
            if (!ci && !floatTop)
                continue;
            if (tested)
                expandf(node, BNZ, k);
            if (floatTop)
                expandf(node, EQC_DIRECT_FLOATTOP, c, i, bytes, c, c);
            else if (ci == 1 || ci == 0xFF)
                expandf(node, EQC_DIRECT_STEP, c, ci == 1 ? "decf" : "incf", i, bytes, c, c);
            else
                expandf(node, EQC_DIRECT_XOR, ci, c, i, bytes, c, c);
            handled[i] = tested = true;
        }
        bool loaded = tested;
        for (int i = 0; i < bytes && i < 8; i++) {
            if (handled[i])
                continue;
            expandf(node, loaded ? EQC_DIRECT_OR : EQC_DIRECT_LOAD, c, i, bytes, c, c);
            loaded = true;
        }
        endEquality(node);
        return;
    }

    for (int i = 0; i < bytes; i++) {
        const uint8_t ci = byteOf(v, static_cast<uint32_t>(i));
        // The float rule needs the top byte alone in W: for the forms that
        // OR zero bytes together it starts a test of its own.
        const bool floatTop = floatRule && i == bytes - 1 && i > 0;
        const bool newTest = ci != 0 || form == ACCESS_FRAME || floatTop;
        if (i > 0 && newTest)
            expandf(node, BNZ, k);
        if (ci == 1 || ci == 0xFF) {
            const char *m = ci == 1 ? "decf" : "incf";
            if (form == ACCESS_FRAME)
                expandf(node, lastRead(EQC_STEP[form], i == bytes - 1), c, i, m, c);
            else
                expandf(node, lastRead(EQC_STEP[form], i == bytes - 1), m, c);
        } else if (ci) {
            if (form == ACCESS_FRAME) {
                expandf(node, lastRead(EQC_XOR[form], i == bytes - 1), c, i, c, c);
                expandf(node, EQC_FRAME_XOR, ci, c, c, c);
            } else {
                expandf(node, lastRead(EQC_XOR[form], i == bytes - 1), ci, c);
            }
        } else {
            const char *const *texts = i == 0 || newTest ? EQC_ZERO_FIRST : EQC_ZERO_NEXT;
            if (form == ACCESS_FRAME)
                expandf(node, lastRead(texts[form], i == bytes - 1), c, i, c);
            else
                expandf(node, lastRead(texts[form], i == bytes - 1), c);
        }
    }
    if (floatRule && byteOf(v, n - 1) == 0)
        expandf(node, "\tandlw 07fh\n");
    endEquality(node);
}

namespace {

bool isAddressExpr(const trees_node_t *n)
{
    return n && (n->t_op == ADDROF || n->t_op == PLUS || n->t_op == MINUS || n->t_op == CONV);
}

} // namespace

void genEqAddrCompare(trees_node_t *node)
{
    char C = 'R', M = 'L';
    trees_node_t *mem = node->t_left;
    if (isAddressExpr(node->t_left)) {
        C = 'L';
        M = 'R';
        mem = node->t_right;
    }
    const int bytes = static_cast<int>(sizeOf(mem));
    const uint32_t form = bytes ? operandAccessForm(mem) : 0;
    const int k = node->t_op == NE ? 1 : 0;
    for (int i = 0; i < bytes; i++) {
        if (i > 0)
            expandf(node, BNZ, k);
        switch (form) {
        case ACCESS_POINTER:
            expandf(node, EQA_POINTER, i, bytes, C, M);
            break;
        case ACCESS_PROGRAM:
            expandf(node, lastRead(EQA_PROGRAM, i == bytes - 1), i, bytes, C);
            break;
        case ACCESS_DIRECT:
            expandf(node, EQA_DIRECT, i, bytes, C, M, i, bytes, M, M);
            break;
        default:
            expandf(node, EQA_FRAME[0], M, i, M, M);
            expandf(node, EQA_FRAME[1], i, bytes, C, M, M, M);
            break;
        }
    }
    endEquality(node);
}

void genRelConstCompare(trees_node_t *node, uint32_t n, uint32_t form)
{
    trees_node_t *left = node->t_left, *right = node->t_right;
    DB_ASSERT(node->t_op == LT || node->t_op == GE);
    checkForm(form);
    const int t = node->t_op == LT ? 1 : 0;
    const int bytes = static_cast<int>(n);
    bool s = isSigned(left);
    uint64_t raw = 0;
    if (right && right->t_op == FCONST) {
        raw = floatToBits(right->t_fval, n, 0);
        s = true;
    } else if (right && right->t_op == CONST) {
        raw = static_cast<uint64_t>(right->t_val);
    }
    raw &= maskOf(n);
    const bool isConst = right && (right->t_op == CONST || right->t_op == FCONST);

    if (n == 1 && raw != 0 && isConst) {
        if (!s) {
            if (form == ACCESS_FRAME)
                expandf(node, RELC_FRAME_COPY); // before W gets the limit
            expandf(node, RELC_BYTE_LIMIT, static_cast<unsigned>(t));
            expandf(node, RELC_BYTE_TEST[form], t ? "gt" : "lt");
        } else if (raw == 0x80) {
            // Nothing is below -128: the biased constant 0 has no negation
            // that addlw can carry from.
            expandf(node, GOTO, 1 - t);
            return;
        } else {
            expandf(node, RELC_SBYTE_LOAD[form]);
            expandf(node, RELC_SBYTE_TEST);
            expandf(node, "\tbtfs%c status,0\n", t ? 's' : 'c');
        }
        expandf(node, JUMP_PAIR);
        return;
    }

    const bool negative = s && n > 0 && (raw >> (8 * n - 1)) & 1;
    const int p = negative ? 0 : 1;

    if (form == ACCESS_PROGRAM) {
        if (s && n == 1) {
            expandf(node, RELC_PROG_SIGN, p ? 'c' : 's');
            expandf(node, GOTO, p == t ? 1 : 0);
            expandf(node, GOTO, p ^ t);
            return;
        }
        for (int i = 0; i < bytes; i++) {
            const unsigned ci = byteOf(raw, static_cast<uint32_t>(i));
            expandf(node, lastRead(RELC_PROG_READ, i == bytes - 1));
            if (s && i == bytes - 1)
                expandf(node, RELC_PROG_SIGNED_TOP, ci);
            else
                expandf(node, RELC_PROG_BYTE, ci);
            expandf(node, RELC_PROG_SUB, i == 0 ? ' ' : 'b');
        }
        endRelational(node);
        return;
    }

    int hi = bytes - 1;
    while (hi > 0 && byteOf(raw, static_cast<uint32_t>(hi)) == 0)
        hi--;
    // A non-negative constant whose top byte is 0: one load of the top byte
    // gives both its sign (N) and whether it is zero (Z).
    const bool signWithTop = s && p && raw != 0 && hi < bytes - 1;
    if (s && bytes > 0 && !signWithTop) {
        const char b = p ? 'c' : 's';
        if (form == ACCESS_DIRECT)
            expandf(node, RELC_SIGN[form], b, bytes - 1, bytes);
        else
            expandf(node, RELC_SIGN[form], bytes - 1, b);
        // Operands of different signs are decided here; equal signs go on
        // as an unsigned compare.
        expandf(node, GOTO, p == t ? 1 : 0);
    }
    if (raw == 0) {
        expandf(node, GOTO, 1 - t);
        return;
    }

    // Bytes above the constant's highest must be zero, else not below.
    if (hi < bytes - 1) {
        if (form == ACCESS_DIRECT) {
            for (int i = bytes - 1; i > hi; i--) {
                expandf(node, i == bytes - 1 ? RELC_HIGH_ZERO[form] : RELC_HIGH_ZERO_OR, i, bytes);
                if (signWithTop && i == bytes - 1)
                    expandf(node, BN, t);
            }
            expandf(node, BNZ, 1 - t);
        } else {
            for (int i = bytes - 1; i > hi; i--) {
                expandf(node, RELC_HIGH_ZERO[form], i);
                if (signWithTop && i == bytes - 1)
                    expandf(node, BN, t);
                expandf(node, BNZ, 1 - t);
            }
        }
    }
    const bool keepLowZeros = isVolatile(left);
    bool first = true;
    for (int i = 0; i <= hi; i++) {
        const unsigned ci = byteOf(raw, static_cast<uint32_t>(i));
        if (first && ci == 0 && !keepLowZeros) {
            if (form == ACCESS_POINTER)
                expandf(node, RELC_POINTER_SKIP);
            continue;
        }
        const char b = first ? ' ' : 'b';
        if (first && (ci == 1 || ci == 0xFF)) {
            const char *m = ci == 1 ? "decf" : "incf";
            if (form == ACCESS_DIRECT)
                expandf(node, RELC_STEP[form], m, i, bytes);
            else if (form == ACCESS_FRAME)
                expandf(node, RELC_STEP[form], i, m);
            else
                expandf(node, RELC_STEP[form], m);
        } else if (form == ACCESS_FRAME) {
            expandf(node, RELC_FRAME_BYTE_COPY, i);
            expandf(node, RELC_SUB_BYTE, ci);
            expandf(node, RELC_SUB[form], b);
        } else {
            expandf(node, RELC_SUB_BYTE, ci);
            expandf(node, RELC_SUB[form], b, i, bytes);
        }
        first = false;
    }
    endRelational(node);
}

void genRelCompare(trees_node_t *node, uint32_t n, uint32_t formL, uint32_t formR)
{
    DB_ASSERT(!node->t_right || node->t_right->t_op != CONST);
    checkForm(formL);
    checkForm(formR);
    // Both bytes would come through the one table pointer.
    if (formL == ACCESS_PROGRAM && formR == ACCESS_PROGRAM)
        alert_fatal(26);
    const bool s = isSigned(node->t_left);
    const int bytes = static_cast<int>(n);
    for (int i = 0; i < bytes; i++) {
        const char *b = i == 0 ? "" : "b";
        if (formL == ACCESS_FRAME)
            expandf(node, REL_FRAME_COPY, i);
        expandf(node, lastRead(REL_LOAD_RIGHT[formR], i == bytes - 1), i, bytes);
        if (formL == ACCESS_DIRECT)
            expandf(node, REL_SUB_LEFT[formL], b, i, bytes);
        else
            expandf(node, lastRead(REL_SUB_LEFT[formL], i == bytes - 1), b);
    }
    // Signed operands are subtracted as they are: below is then N xor OV of
    // the last subtraction, with no biased copy in a temporary.
    if (s)
        endSignedRelational(node);
    else
        endRelational(node);
}

// ------------------------------------------------------------- byte shifts

namespace {

void shiftOperand(trees_node_t *node)
{
    expandTemplate(node, byteShiftOperand, 0);
}

// An instruction's text through emit, with one indent as for expandf.
void emitInstruction(const char *format, ...)
{
    char text[128];
    va_list ap;
    va_start(ap, format);
    emit_vformat(text, sizeof text, format, ap);
    va_end(ap);
    emit("%s", text[0] == '\t' && lineIndented() ? text + 1 : text);
}

// "\t<mnemonic>\t" X "<tail>".
void shiftOp(trees_node_t *node, const char *mnemonic, const char *tail = "\n")
{
    emitInstruction("\t%s\t", mnemonic);
    shiftOperand(node);
    emit("%s", tail);
}

} // namespace

void genByteShift(trees_node_t *node)
{
    const uint64_t count = node->t_right ? static_cast<uint64_t>(node->t_right->t_val) : 0;
    const bool left = node->t_op == ASSHL;
    const bool arith = !left && isSigned(node->t_left);
    // A signed byte shifted right by 8 or more is all sign, as by 7.
    const uint32_t k = arith && count >= 8 ? 7 : static_cast<uint32_t>(count) & 7;
    const char *toward = left ? "rlcf" : "rrcf"; // rotates that move bits the shift's way
    const char *away = left ? "rrcf" : "rlcf";
    if (k == 0)
        return;
    if (k <= 2 || (k == 3 && arith)) {
        for (uint32_t i = 0; i < k; i++) {
            if (arith) {
                shiftOp(node, "rlcf", ",w\n"); // the sign into the carry
            } else {
                emitInstruction("\tbcf %s\n", "status,0");
            }
            shiftOp(node, toward);
        }
        return;
    }
    if (arith && k == 7) {
        // All sign: 0 or 255.
        emitInstruction("\tmovlw\t0\n\tbtfsc\t");
        shiftOperand(node);
        emit(",7\n\tmovlw\t255\n\tmovwf\t");
        shiftOperand(node);
        emit("\n");
        return;
    }
    if (k == 7) {
        // Only the bit that leaves last survives, through the carry.
        shiftOp(node, away);
        shiftOp(node, "clrf");
        shiftOp(node, away);
        return;
    }
    if (k == 4 || k == 5) {
        if (!arith) {
            shiftOp(node, "swapf");
            if (k == 5)
                shiftOp(node, toward);
            emitInstruction("\tmovlw\t%u\n\tandwf\t", left ? (0xFFu << k) & 0xFF : 0xFFu >> k);
            shiftOperand(node);
            emit("\n");
            return;
        }
        shiftOp(node, "swapf", ",w\n");
        if (k == 5)
            emitInstruction("\trrncf\twreg,f,c\n");
    } else {
        // 3 and 6 formed in W: a swap and one rotate back, or two rotates
        // the other way round, then one mask and one store.
        const char *back = left ? "rrncf" : "rlncf";
        shiftOp(node, k == 3 ? "swapf" : back, ",w\n");
        emitInstruction("\t%s\twreg,f,c\n", back);
    }
    emitInstruction("\tandlw\t%u\n", left ? (0xFFu << k) & 0xFF : 0xFFu >> k);
    if (arith) {
        emitInstruction("\tbtfsc\t");
        shiftOperand(node);
        emit(",7\n\tiorlw\t%u\n", (0xFFu << (8 - k)) & 0xFF);
    }
    shiftOp(node, "movwf");
}

// ----------------------------------------------------------- pointer kinds

namespace {

sym_point_t *nodePoint(const trees_node_t *node)
{
    sym_point_t *p = node ? node->t_point : nullptr;
    for (uint32_t i = 0; p && node && i < node->t_ptlevel; i++)
        p = p->p_deref;
    return p && p->p_flags ? p : nullptr;
}

bool has(sym_point_t *p, uint32_t id)
{
    return p && ptrflags_has(p, id);
}

bool ramFlag(sym_point_t *p)
{
    return p && (ptrflags_hasAnyBank(p) || ptrflags_hasAny(p, PF_ACCESS, PF_ANYBANK, PF_STACKVAR, 0u));
}

bool noRealTarget(sym_point_t *p)
{
    return !p || ptrflags_count(p) == 0 || !ptrflags_hasOther(p, PF_EEPROM, PF_NULL, PF_WARNED, PF_VARARG, 0u);
}

// A code pointer that a small offset can reach.
bool plainCode(sym_point_t *p)
{
    return !ramFlag(p) && has(p, PF_CODEM) &&
           !ptrflags_hasAny(p, PF_INSTRINVAR, PF_STACKVAR, PF_SECCONST, PF_WARNED, PF_FAR, 0u);
}

} // namespace

bool isFuncPtrNode(trees_node_t *node)
{
    sym_type_t *t = pointerType(node);
    if (t && isFunctionType(t->t_sub))
        return true;
    sym_point_t *p = nodePoint(node);
    if (!p)
        return false;
    if (pointIsFuncPtr(p) || has(p, PF_FUNC))
        return true;
    if (t && t->t_ptrkind == 0 && p->p_targets) {
        vec_t *targets = ptrset_toVector(p->p_targets);
        bool found = false;
        for (uint32_t i = 0; !found && i < vec_size(targets); i++) {
            const sym_point_t *target = static_cast<const sym_point_t *>(vec_elementAt(targets, i));
            found = target && target->p_sym && isFunctionType(target->p_sym->s_type);
        }
        vec_free(targets);
        return found;
    }
    return false;
}

bool isTargetlessPtr(trees_node_t *node)
{
    return pointerType(node) && noRealTarget(nodePoint(node));
}

uint32_t ptrConvKind(trees_node_t *node)
{
    const uint32_t size = sizeOf(node);
    if (!pointerType(node)) {
        const uint32_t c = node && node->t_type ? typeArithClass(node->t_type) : 0;
        if ((c == ARITH_SIGNED || c == ARITH_UNSIGNED) && size >= 1 && size <= 3)
            return 11 + size;
        return 0;
    }
    if (isFuncPtrNode(node)) {
        DB_ASSERT(size == 2 || size == 3);
        return size == 3 ? 11 : 10;
    }
    sym_point_t *p = nodePoint(node);
    if (noRealTarget(p)) {
        DB_ASSERT(size >= 1 && size <= 3);
        static const uint32_t nullKinds[4] = {0, 3, 1, 2};
        return size <= 3 ? nullKinds[size] : 0;
    }
    const bool ram = ramFlag(p);
    switch (size) {
    case 1:
        if (ptrflags_matches(p, PF_NULL, 0u, PF_BANK0, 0u))
            return 3;
        if (plainCode(p))
            return 4;
        break;
    case 2:
        if (!has(p, PF_CODEM) && !has(p, PF_FAR))
            return 5;
        if (plainCode(p))
            return 6;
        if (has(p, PF_CODEM) && ram)
            return 7;
        break;
    case 3:
        if (!ram && ptrflags_hasAny(p, PF_CODEM, PF_ABSCONST, PF_SECCONST, 0u))
            return 8;
        if (ram && ptrflags_hasAny(p, PF_CODEM, PF_FAR, PF_ABSCONST, PF_SECCONST, 0u))
            return 9;
        break;
    default:
        break;
    }
    return 0;
}

// ----------------------------------------------------- pointer conversions

namespace {

trees_node_t *skipConversions(trees_node_t *n)
{
    while (n && n->t_op == CONV && n->t_left)
        n = n->t_left;
    return n;
}

// The source's value is in registers named by its pattern and the function
// keeps its frame on the stack: copy from the registers.
bool fromRegisters(const trees_node_t *src)
{
    if (!src || !reentrantFunction())
        return false;
    if (src->t_op == REG)
        return true;
    return src->t_npat && src->t_ret[src->t_npat - 1] != 0;
}

// genPtrConvert's initializer lines and instructions, by kind. Byte 1 and 2
// texts: initializer, constant, memory (2-byte source), memory (3-byte
// source), registers.
struct ConvText {
    const char *init, *constant, *memory, *registers;
};

const ConvText CONV_BYTE1_CLEAR = {"0\n", "\tE1Lclrf (~1/%dL)E2L\n", "\tE1Lclrf (~1/%dL)E2L\n",
                                   "\tE1Lclrf (~1/%dL)E2L\n"};
const ConvText CONV_BYTE1_SMALL = {
    "high(__smallconst)\n",
    "\tE1Lmovf (~0/%dL)E2L,w\nbtfss status,2\nmovlw high(__smallconst)\nmovwf (~1/%dL)E2L\n",
    "\tE1Lmovf (~0/%dL)E2L,w\nbtfss status,2\nmovlw high(__smallconst)\nmovwf (~1/%dL)E2L\n",
    "\tE1Lmovf (~0/%dL)E2L,w\nbtfss status,2\nmovlw high(__smallconst)\nmovwf (~1/%dL)E2L\n"};
const ConvText CONV_BYTE1_COPY2 = {"high(L)\n", "\tmovlw high(R)\nE1Lmovwf (~1/%dL)E2L\n",
                                   "\tmovff ~1/2R,~1/%dL\n", "\tmovff G1R,~1/%dL\n"};
const ConvText CONV_BYTE1_COPY3 = {"high(L)\n", "\tmovlw high(R)\nE1Lmovwf (~1/%dL)E2L\n",
                                   "\tmovff ~1/3R,~1/%dL\n", "\tmovff G1R,~1/%dL\n"};

const ConvText CONV_BYTE2_CLEAR = {"0\n", "\tE1Lclrf (~2/3L)E2L\n", "\tE1Lclrf (~2/3L)E2L\n",
                                   "\tE1Lclrf (~2/3L)E2L\n"};
const ConvText CONV_BYTE2_COPY = {"low highword(L)\n", "\tmovlw low highword(R)\nE1Lmovwf (~2/3L)E2L\n",
                                  "\tmovff ~2/3R,~2/3L\n", "\tmovff ~2/3R,~2/3L\n"};
// Null stays null: the marker only when the bytes already stored are not 0.
const char *const CONV_TEST_BYTE0 = "\tE1Lmovf (~0/3L)E2L,w\n";
const char *const CONV_TEST_BYTE1 = "\tE1Lmovf (~1/3L)E2L,w\n";
const char *const CONV_TEST_BYTES01 = "\tE1Lmovf (~0/3L)E2L,w\niorwf (~1/3L)E2L,w\n";
const char *const CONV_MARK_STORE = "btfss status,2\nmovlw %s\nmovwf (~2/3L)E2L\n";
// A mixed 2-byte source: a RAM address (high byte not above the RAM top)
// gets the data marker.
const char *const CONV_MIXED[] = {
    "\tE1Lclrf (~2/3L)E2L\n",
    "\tmovf (~0/3L)E2L,w\niorwf (~1/3L)E2L,w\n",
    "\tbtfsc status,2\n",
    "\tgoto E18NuNN1\n",
    "\tmovlw high __ramtop-1\n",
    "\tE1Rcpfsgt (~1/2R)E2R\n", // registers: CONV_MIXED_REG
    "\tgoto E18NuNN11\n",
    "\tgoto E18NuNN1\n",
    "E18NuNN11:\n",
    "\tE34Lbsf (~2/3L)E2L,5\n",
    "E18NuNN1:",
};
const char *const CONV_MIXED_REG = "\tE1Rcpfsgt (G1R)E2R\n";

bool copiesTwoBytes(uint32_t k)
{
    return k == 1 || k == 5 || k == 6 || k == 7 || k == 10 || k == 13;
}

bool copiesThreeBytes(uint32_t k)
{
    return k == 2 || k == 8 || k == 9 || k == 11 || k == 14;
}

void convPiece(trees_node_t *node, const ConvText &t, bool init, bool fromConst, bool regs, int d)
{
    if (init)
        expandf(node, "\tdb\t%s", t.init);
    else if (fromConst)
        expandf(node, t.constant, d, d);
    else if (regs)
        expandf(node, t.registers, d, d);
    else
        expandf(node, t.memory, d, d);
}

void convMarker(trees_node_t *node, bool init, const char *test, const char *initText, const char *value)
{
    if (init) {
        expandf(node, "\tdb\t%s", initText);
        return;
    }
    expandf(node, test);
    expandf(node, CONV_MARK_STORE, value);
}

} // namespace

namespace {

// An address constant (plus an offset), whatever target flags its type
// carries (none in an initializer, a small const one at times): the
// object it names tells RAM (the data marker) from program memory (its
// own upper bytes).
uint32_t addressKind(trees_node_t *src, uint32_t k)
{
    // An address and an offset: the sum's type need not say, the object does.
    const bool offset = src && src->t_op == PLUS && src->t_right && src->t_right->t_op == CONST;
    if (offset)
        src = skipConversions(src->t_left);
    if (k == 0 || !src || src->t_op != ADDROF || !src->t_left || src->t_left->t_op != ID)
        return k;
    const sym_symbol_t *s = src->t_left->t_sym;
    if (!s || !s->s_space || isFunctionType(s->s_type))
        return k;
    return s->s_space->v_ram ? 5 : 8;
}

} // namespace

void genPtrConvert(trees_node_t *node, bool fromConst)
{
    DB_ASSERT(node->t_op == ASSIGN || node->t_op == INITOP);
    const bool init = node->t_op == INITOP;
    // An initializer's one child is the value; the node is the object's.
    trees_node_t *src = skipConversions(init ? node->t_left : node->t_right);
    const int d = static_cast<int>(init ? sizeOf(node) : sizeOf(node->t_left));
    const int s = static_cast<int>(sizeOf(src));
    const uint32_t k = init || fromConst ? addressKind(src, ptrConvKind(src)) : ptrConvKind(src);
    const bool regs = !init && !fromConst && fromRegisters(src);
    DB_ASSERT(pointerType(node->t_left) && sizeOf(node) == static_cast<uint32_t>(d));
    if (d <= 0)
        return;

    if (init)
        expandf(node, "\tdb\tlow(L)\n");
    else if (fromConst)
        expandf(node, "\tmovlw low(R)\nE1Lmovwf (L)E2L\n");
    else if (regs)
        expandf(node, "\tmovff G%sR,~0/%dL\n", s >= 2 ? "0" : "", d);
    else
        expandf(node, "\tmovff ~0/%dR,~0/%dL\n", s, d);

    if (d >= 2) {
        if (k == 3 || k == 12)
            convPiece(node, CONV_BYTE1_CLEAR, init, fromConst, regs, d);
        else if (k == 4)
            convPiece(node, CONV_BYTE1_SMALL, init, fromConst, regs, d);
        else if (copiesTwoBytes(k))
            convPiece(node, CONV_BYTE1_COPY2, init, fromConst, regs, d);
        else if (copiesThreeBytes(k))
            convPiece(node, CONV_BYTE1_COPY3, init, fromConst, regs, d);
        else if (init)
            expandf(node, "\tdb\t0\n");
    }

    if (d >= 3) {
        switch (k) {
        case 1:
        case 12:
        case 13:
            convPiece(node, CONV_BYTE2_CLEAR, init, fromConst, regs, d);
            break;
        case 2:
        case 8:
        case 9:
        case 11:
        case 14:
            convPiece(node, CONV_BYTE2_COPY, init, fromConst, regs, d);
            break;
        case 3:
            convMarker(node, init, CONV_TEST_BYTE0, "0x20\n", "020h");
            break;
        case 5:
            convMarker(node, init, CONV_TEST_BYTES01, "0x20\n", "020h");
            break;
        case 4:
            convMarker(node, init, CONV_TEST_BYTE1, "low highword(__smallconst)\n", "low highword(__smallconst)");
            break;
        case 6:
            convMarker(node, init, CONV_TEST_BYTES01, "low highword(__mediumconst)\n",
                       "low highword(__mediumconst)");
            break;
        case 7:
            DB_ASSERT(!fromConst && !init);
            if (init) {
                expandf(node, "\tdb\t0\n");
                break;
            }
            for (const char *text : CONV_MIXED) {
                if (text[0] == 'E' && text[1] == '1' && text[2] == '8')
                    expandLabel(node, text);
                else
                    expandf(node, regs && text == CONV_MIXED[5] ? CONV_MIXED_REG : text);
            }
            break;
        default:
            if (init)
                expandf(node, "\tdb\t0\n");
            break;
        }
    }
    for (int i = 3; init && i < d; i++)
        expandf(node, "\tdb\t0\n");
}

namespace {

// genPtrAssign's stores into the frame pointer (L) through W and the
// node's temporary, or into the result registers for FORCE.
const char *const FRAME_STORE_VIA_W = "movwf XNE4N\nmovlw L+%d\nmovff XN,plusw~GL\n"; // byte
const char *const FORCE_STORE2 = "movwf X2NE4N\n";
const char *const FORCE_STORE1 = "movwf X1NE4N\n";

struct AssignText {
    const char *constant, *force, *registers, *memory;
};
const AssignText ASSIGN_BYTE2_COPY = {
    "\tmovlw low highword(R)\nmovwf XNE4N\nmovlw L+2\nmovff XN,plusw~GL\n",
    "\tmovlw L+2\nmovff plusw~GL,X2N\n",
    "\tmovlw L+2\nmovff G2R,plusw~GL\n",
    "\tmovlw L+2\nmovff ~2/3R,plusw~GL\n",
};
const AssignText ASSIGN_BYTE1_COPY = {
    "\tmovlw high(R)\nmovwf XNE4N\nmovlw L+1\nmovff XN,plusw~GL\n",
    "movlw L+1\nmovff plusw~GL,X1N\n",
    "\tmovlw L+1\nmovff G1R,plusw~GL\n",
    "\tmovlw L+1\nmovff ~1/3R,plusw~GL\n",
};
// Kinds 5, 6, 7 and 10: the memory text takes the source size.
const AssignText ASSIGN_BYTE1_SIZED = {
    "\tmovlw high(R)\nmovwf XNE4N\nmovlw L+1\nmovff XN,plusw~GL\n",
    "\tmovlw L+1\nmovff plusw~GL,X1N\n",
    "\tmovlw L+1\nmovff G1R,plusw~GL\n",
    "\tmovlw L+1\nmovff ~1/%uR,plusw~GL\n",
};
const char *const ASSIGN_CLEAR2 = "\tmovlw L+2\nclrf plusw~GLE9N\n";
const char *const ASSIGN_CLEAR1 = "\tmovlw L+1\nclrf plusw~GLE9N\n";
const char *const FORCE_CLEAR2 = "clrf X2NE4N\n";
const char *const FORCE_CLEAR1 = "\tclrf X1NE4N\n";
// The data marker of a 1- or 2-byte data pointer only when it is not null:
// W = the source's bytes ORed, kept 0 for a null pointer.
const char *const MARK_TEST_MEMORY[2] = {"\tE1Rmovf (R)E2R,w\n", "\tE1Rmovf (~0/2R)E2R,w\niorwf (~1/2R)E2R,w\n"};
const char *const MARK_TEST_REGISTERS[2] = {"\tE1Rmovf (GR)E2R,w\n", "\tE1Rmovf (G0R)E2R,w\niorwf (G1R)E2R,w\n"};
const char *const MARK_TEST_FORCE[2] = {"\tmovf X0NE4N,w\n", "\tmovf X0NE4N,w\niorwf X1NE4N,w\n"};
const char *const MARK_SKIP_NULL = "\tbtfss status,2\n";
// A mixed 2-byte source: the marker for a RAM address, not for a null
// pointer nor a program address (high byte above the RAM top).
const char *const MIXED_TESTS[3] = {
    "\tE1Rmovf (~0/2R)E2R,w\niorwf (~1/2R)E2R,w\n",
    "\tE1Rmovf (G0R)E2R,w\niorwf (G1R)E2R,w\n",
    "\tmovf X0NE4N,w\niorwf X1NE4N,w\n",
};
const char *const MIXED_HIGH[3] = {
    "\tE1Rcpfsgt (~1/2R)E2R\n",
    "\tE1Rcpfsgt (G1R)E2R\n",
    "\tcpfsgt X1NE4N\n",
};
const char *const MIXED_JUMPS = "\tbtfsc status,2\ngoto E18NuNN1\nmovlw high __ramtop-1\n";
const char *const MIXED_MARK_JUMPS = "\tgoto E18NuNN11\ngoto E18NuNN1\n";
const char *const MIXED_SET[2] = {"\tmovlw L+2\nbsf plusw~GL,5E9N\n", "\tbsf X2NE4N,5\n"};

void assignPiece(trees_node_t *node, const AssignText &t, bool force, bool fromConst, bool regs, uint32_t s)
{
    if (force)
        expandf(node, t.force);
    else if (fromConst)
        expandf(node, t.constant);
    else if (regs)
        expandf(node, t.registers);
    else
        expandf(node, t.memory, s);
}

void storeByte(trees_node_t *node, bool force, int byte, const char *forceText)
{
    if (force)
        expandf(node, forceText);
    else
        expandf(node, FRAME_STORE_VIA_W, byte);
}

// A byte that marks what a 1- or 2-byte pointer points to (20h for data,
// the const area's high bytes for code): left 0 when the pointer is null,
// tested in the source or, for FORCE, in the result registers already
// written. Constants and function pointers need no test.
void assignMarked(trees_node_t *node, bool force, bool fromConst, bool regs, bool twoBytes, const char *value,
                  int byte)
{
    if (fromConst) {
        expandf(node, "\tmovlw %s\n", value);
    } else {
        const int two = twoBytes ? 1 : 0;
        expandf(node, force ? MARK_TEST_FORCE[two] : regs ? MARK_TEST_REGISTERS[two] : MARK_TEST_MEMORY[two]);
        expandf(node, MARK_SKIP_NULL);
        expandf(node, "movlw %s\n", value);
    }
    storeByte(node, force, byte, byte == 2 ? FORCE_STORE2 : FORCE_STORE1);
}

// Byte 2 of a data pointer from a 1- or 2-byte one.
void assignMarker(trees_node_t *node, bool force, bool fromConst, bool regs, uint32_t k, bool toFunction)
{
    if (toFunction) {
        expandf(node, "\tmovlw %xh\n", 0u);
        storeByte(node, force, 2, FORCE_STORE2);
        return;
    }
    char value[16];
    snprintf(value, sizeof value, "%xh", 0x20u);
    assignMarked(node, force, fromConst, regs, k == 5, value, 2);
}

void assignMixed(trees_node_t *node, bool force, bool regs)
{
    const int from = force ? 2 : regs ? 1 : 0;
    expandf(node, force ? FORCE_CLEAR2 : ASSIGN_CLEAR2);
    expandf(node, MIXED_TESTS[from]);
    expandf(node, MIXED_JUMPS);
    expandf(node, MIXED_HIGH[from]);
    expandf(node, MIXED_MARK_JUMPS);
    expandLabel(node, "E18NuNN11:\n");
    expandf(node, MIXED_SET[force ? 1 : 0]);
    expandLabel(node, "E18NuNN1:\n");
}

// Byte 2 of a pointer widened from a 1- or 2-byte data, code or mixed one.
void assignByte2(trees_node_t *node, bool force, bool fromConst, bool regs, uint32_t k, bool toFunction)
{
    switch (k) {
    case 3:
    case 5:
        assignMarker(node, force, fromConst, regs, k, toFunction);
        break;
    case 4:
        assignMarked(node, force, fromConst, regs, false, "low highword(__smallconst)", 2);
        break;
    case 6:
        assignMarked(node, force, fromConst, regs, true, "low highword(__mediumconst)", 2);
        break;
    default:
        assignMixed(node, force, regs);
        break;
    }
}

} // namespace

void genPtrAssign(trees_node_t *node, bool fromConst)
{
    DB_ASSERT(node->t_op == ASSIGN || node->t_op == FORCE);
    const bool force = node->t_op == FORCE;
    trees_node_t *src = skipConversions(force ? node->t_left : node->t_right);
    const uint32_t d = force ? sizeOf(node) : sizeOf(node->t_left);
    const uint32_t s = sizeOf(src);
    const uint32_t k = ptrConvKind(src);
    const bool regs = !force && !fromConst && fromRegisters(src);
    const bool toFunction = !force ? isFuncPtrNode(node->t_left) : isFuncPtrNode(node);
    DB_ASSERT(pointerType(force ? node : node->t_left) && (force || sizeOf(node) == d));
    if (d < 1 || d > 3)
        return;
    DB_ASSERT(k != 7 || !fromConst);
    // With FORCE the marker tests the result registers: the marked bytes
    // come after byte 0.
    const bool markLast = force && k >= 3 && k <= 7;

    if (d == 3 && !markLast) {
        switch (k) {
        case 1:
        case 12:
        case 13:
            expandf(node, force ? FORCE_CLEAR2 : ASSIGN_CLEAR2);
            break;
        case 2:
        case 8:
        case 9:
        case 11:
        case 14:
            assignPiece(node, ASSIGN_BYTE2_COPY, force, fromConst, regs, s);
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            assignByte2(node, force, fromConst, regs, k, toFunction);
            break;
        default:
            break;
        }
    }

    if (d >= 2 && !(markLast && k == 4)) {
        switch (k) {
        case 1:
        case 3:
        case 12:
            expandf(node, force ? FORCE_CLEAR1 : ASSIGN_CLEAR1);
            break;
        case 2:
        case 8:
        case 9:
        case 11:
        case 13:
        case 14:
            assignPiece(node, ASSIGN_BYTE1_COPY, force, fromConst, regs, s);
            break;
        case 4:
            assignMarked(node, force, fromConst, regs, false, "high(__smallconst)", 1);
            break;
        case 5:
        case 6:
        case 7:
        case 10:
            assignPiece(node, ASSIGN_BYTE1_SIZED, force, fromConst, regs, s);
            break;
        default:
            break;
        }
    }

    if (fromConst && !force) {
        expandf(node, "\tmovlw low(R)\nmovwf XNE4N\nmovlw L+0\nmovff XN,plusw~GL\n");
    } else {
        expandf(node, "\tmovlw L+0\n");
        if (force)
            expandf(node, d == 1 ? "movff plusw~GL,XN\n" : "movff plusw~GL,X0N\n");
        else if (regs)
            expandf(node, s == 1 ? "movff GR,plusw~GL\n" : "movff G0R,plusw~GL\n");
        else
            expandf(node, s == 2 ? "movff ~0/2R,plusw~GL\n" : "movff R,plusw~GL\n");
    }

    if (d >= 2 && markLast && k == 4)
        assignMarked(node, force, fromConst, regs, false, "high(__smallconst)", 1);
    if (d == 3 && markLast)
        assignByte2(node, force, fromConst, regs, k, toFunction);
}
