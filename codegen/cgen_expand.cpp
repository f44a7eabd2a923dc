// The template expander: prints a matched statement in the evaluation
// order the matcher chose, level by level, through the output buffer.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alert.h"
#include "cg_emit.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "ptrset.h"
#include "regs.h"
#include "switch.h"
#include "trees_call.h"
#include "trees_walk.h"

bool asm_emitted;
expand_state_t expand_state;

// A template line may repeat itself (V+, V-) as often as a byte constant
// says; more than this is a fault of the rules, not a program to emit.
constexpr uint32_t EXPAND_MAX_REPEATS = 256;

namespace {

// strtol(t, &t, 10) for template text, read for every escape of every
// expansion: white space, a sign, digits; t is left alone without digits.
long decimal(const char *&t)
{
    const char *p = t;
    if (*p >= '0' && *p <= '9') { // the common case: digits only
        unsigned long v = static_cast<unsigned long>(*p++ - '0');
        while (*p >= '0' && *p <= '9' && v < 100000000)
            v = v * 10 + static_cast<unsigned long>(*p++ - '0');
        if (*p < '0' || *p > '9') {
            t = p;
            return static_cast<long>(v);
        }
        p = t;
    }
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    const bool neg = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long v = 0;
    bool over = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        const unsigned long d = static_cast<unsigned long>(*p - '0');
        if (v > (ULONG_MAX - d) / 10)
            over = true;
        else
            v = v * 10 + d;
    }
    t = p;
    const unsigned long lim = neg ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    if (over || v >= lim)
        return neg ? LONG_MIN : LONG_MAX;
    return neg ? -static_cast<long>(v) : static_cast<long>(v);
}

// The line being printed.
struct Line {
    int16_t offset = 0, base = 0;
    bool firstBlank = true;
};
Line line;

// Z+ keeps the rest of a line for a later Z-.
struct Deferred {
    const char *text = nullptr;
    size_t len = 0;
    trees_node_t *node = nullptr;
    int level = 0;
};
Deferred deferred;

// Calls whose own patterns have no code: the template of an enclosing node
// (an assignment, a return, a compare) writes the call instruction, naming
// the called function through S. The bank tracker is told of the call at
// that line, as it is for a call node's own template.
std::vector<trees_node_t *> templateCalls;
// The call whose instruction the current line holds, told of its return
// once the line (its bank forgetting included) is done.
trees_node_t *callOnLine;

// An S escape right after "call " (or "rcall ", whatever escapes begin
// the line) that names a waiting call's callee, or the call itself (whose
// value prints the callee's name): that call is made here.
void noteTemplateCall(const trees_node_t *sel, const char *lineStart, const char *escape)
{
    if (callOnLine || !sel || templateCalls.empty())
        return;
    if (escape - lineStart < 5 || strncmp(escape - 5, "call ", 5) != 0)
        return;
    for (auto at = templateCalls.begin(); at != templateCalls.end(); ++at)
        if ((*at)->t_left == sel || *at == sel) {
            callOnLine = *at;
            templateCalls.erase(at);
            known_atCall(callOnLine);
            return;
        }
}

void finishCallLine()
{
    if (!callOnLine)
        return;
    trees_node_t *call = callOnLine;
    callOnLine = nullptr;
    known_afterCall(call);
}

uint32_t sizeOf(const trees_node_t *n)
{
    return n && n->t_type ? typeSize(n->t_type) : 0;
}

// An object whose storage is volatile: its own type, or the element type
// of an array of it.
bool objectIsVolatile(const sym_type_t *t)
{
    for (; t; t = typeSub(const_cast<sym_type_t *>(t))) {
        if (typeQuals(t) & Q_VOLATILE)
            return true;
        const sym_type_t *u = typeUnqual(const_cast<sym_type_t *>(t));
        if (!u || u->t_item != T_ARRAY)
            return false;
    }
    return false;
}

void endLine()
{
    if (expand_state.comment) {
        emit("\t;%s", expand_state.comment);
        expand_state.comment = nullptr;
    }
    emitEndLine();
    line.offset = line.base = 0;
    line.firstBlank = true;
}

void resetPart()
{
    line.offset = line.base = 0;
}

void notePrinted(uint32_t r)
{
    if (r && bitset_canContain(r))
        bitset_add(&expand_state.printed, r);
}

int topLevel(const trees_node_t *n)
{
    return n && n->t_npat ? static_cast<int>(n->t_npat) - 1 : 0;
}

// The escape's pieces.
struct Esc {
    char letter = 0;
    const char *digits = nullptr;
    size_t ndigits = 0;
    long number = 0;
    bool hasNumber = false;
    char sign = 0;
    bool keep = false;
    int count = 0;
    long base = 0;
    trees_node_t *sel = nullptr;
    int level = 0;
    char selector = 0;
};

const char *parseSelector(const char *t, trees_node_t *node, int level, Esc *e);

// Reads the modifiers and the selector of an escape.
const char *parseEscape(const char *t, trees_node_t *node, int level, Esc *e)
{
    e->digits = t;
    unsigned long value = 0;
    while (*t >= '0' && *t <= '9')
        value = value * 10 + static_cast<unsigned long>(*t++ - '0');
    e->ndigits = static_cast<size_t>(t - e->digits);
    if (e->ndigits) {
        // Up to nine digits the value read on the way is exact.
        const char *d = e->digits;
        e->number = e->ndigits <= 9 ? static_cast<long>(value) : decimal(d);
        e->hasNumber = true;
    }
    switch (*t) {
    case '+':
    case '-':
    case '<':
    case '>':
    case '!':
    case '=':
    case '/':
        break;
    default: // no modifier: the selector follows at once
        return parseSelector(t, node, level, e);
    }
    if (*t == '+' || *t == '-') {
        e->sign = *t++;
        if (*t == '+' || *t == '-')
            t++; // a repeat's own sign, as in "V--"
        if (*t >= '0' && *t <= '9') {
            long v = decimal(t);
            e->number = e->sign == '-' ? -v : v;
            e->hasNumber = true;
        }
        if (*t == '!')
            e->keep = true, t++;
    } else if (*t == '<' || *t == '>') {
        e->sign = *t;
        while (*t == '<' || *t == '>')
            t++, e->count++;
    } else if (*t == '!' || *t == '=') {
        e->sign = *t;
        e->keep = *t == '!';
        t++;
        if ((*t == '-' && t[1] >= '0' && t[1] <= '9') || (*t >= '0' && *t <= '9')) {
            e->number = decimal(t);
            e->hasNumber = true;
        }
    }
    if (*t == '/') {
        t++;
        e->base = decimal(t);
    }
    return parseSelector(t, node, level, e);
}

// The selector of an escape and the operand it leads to.
const char *parseSelector(const char *t, trees_node_t *node, int level, Esc *e)
{
    e->sel = node;
    e->level = level;
    e->selector = *t;
    switch (*t) {
    case 'N':
    case 'S':
    case 'D':
        t++;
        break;
    case 'L':
        t++;
        if (e->sel)
            stepLeft(e->sel, e->level);
        break;
    case 'R':
        t++;
        if (e->sel)
            stepRight(e->sel, e->level);
        break;
    case 'J':
        t++;
        while (*t == '0' || *t == '1') {
            if (!e->sel)
                break;
            if (*t++ == '0')
                stepLeft(e->sel, e->level);
            else
                stepRight(e->sel, e->level);
        }
        if (*t == 'N')
            t++;
        break;
    default:
        break;
    }
    return t;
}

uint32_t componentAt(uint32_t r, const char *digits, size_t n)
{
    if (r >= MAXREG || regSizes[r] < 2)
        return r;
    uint32_t size = regSizes[r], start = 0;
    if (n == 1 && digits[0] >= '0' && static_cast<uint32_t>(digits[0] - '0') < size) {
        // One digit is a byte number: the pointer and table texts name byte 2
        // of a 3-byte register, which halves cannot reach.
        return regParts[r][digits[0] - '0'];
    }
    if (n) {
        for (size_t i = 0; i < n && size > 1; i++) {
            size /= 2;
            if (digits[i] == '1')
                start += size;
        }
    } else if (line.base) {
        start = static_cast<uint32_t>(line.offset);
        size = 1;
        if (start >= regSizes[r])
            return r;
    } else {
        return r;
    }
    return size == 1 ? regParts[r][start] : r;
}

// A register name, or a place in the statement's temporary area.
void printReg(uint32_t r, const Esc &e, bool shortForm)
{
    if (r >= TEMPREG) {
        // A reentrant function's temporaries are the btemp bytes: the linker
        // places btemp, so the number alone would be no address.
        const bool reent = cg_curfunc && (cg_curfunc->s_flags2 & S2_REENTRANT);
        if (!reent && cg_curfunc)
            emit("%s+", symName(symAutoBase(cg_curfunc)));
        emit(reent ? "btemp+%d" : "%d", static_cast<int>(r - TEMPREG + (reent ? regReentTempBase() : 0)));
        uint32_t size = sizeOf(e.sel), start = 0;
        for (size_t i = 0; i < e.ndigits && size > 1; i++) {
            size /= 2;
            if (e.digits[i] == '1')
                start += size;
        }
        if (!e.ndigits && line.base)
            start = static_cast<uint32_t>(line.offset);
        if (start)
            emit("+%d", static_cast<int>(start));
        notePrinted(r);
        return;
    }
    const uint32_t c = componentAt(r, e.digits, e.ndigits);
    emit("%s", shortForm ? mach_regShortName(c) : regName(c));
    notePrinted(c);
}

bool onSoftwareStack(const sym_symbol_t *s);

uint32_t valueReg(trees_node_t *n, int level)
{
    if (n->t_op == REG)
        return static_cast<uint32_t>(n->t_val);
    if (n->t_op == ID) {
        // A frame operand is reached through the stack pointer: "plusw~GL".
        if (n->t_sym && !n->t_sym->s_reg && onSoftwareStack(n->t_sym))
            return REG_FSR1_FRAME;
        if (n->t_sym && n->t_sym->s_reg)
            return n->t_sym->s_reg;
        // An object out of direct reach whose rule loaded a pointer
        // register with its address: the value is reached through that.
        if (level >= 0 && static_cast<uint32_t>(level) < n->t_npat && n->t_ret[level])
            return n->t_ret[level];
        alert_fatal(703);
    }
    return n->t_ret[level];
}

void expandText(trees_node_t *node, const char *t, int level, bool inlineText);

// The value template of a node at a level, for the current part.
void expandValue(trees_node_t *n, int level)
{
    if (!n)
        return;
    const cgen_pattern_t *p = cgen_pattern(n->t_pat[level]);
    const uint32_t part = line.offset > 0 ? static_cast<uint32_t>(line.offset) : 0;
    if (const char *v = cgen_valueTemplate(p, part))
        expandText(n, v, level, true);
}

void printConstant(trees_node_t *n)
{
    if (n->t_op == FCONST) {
        const uint32_t size = sizeOf(n);
        if (size <= 4)
            emit("0x%llx", static_cast<unsigned long long>(floatToBits(n->t_fval, size, 0)));
        else
            emit("(%.17e >> %d) & %lld", n->t_fval, line.offset * 8, 0xffLL);
        return;
    }
    const uint32_t size = sizeOf(n) ? sizeOf(n) : 8;
    const uint32_t part = line.base ? static_cast<uint32_t>(line.base) : size;
    uint64_t v = static_cast<uint64_t>(n->t_val) >> (8 * static_cast<uint32_t>(line.offset & 63));
    int64_t value;
    const bool isSigned = n->t_type && typeArithClass(n->t_type) == ARITH_SIGNED;
    if (part < 8) {
        const uint64_t mask = (1ull << (8 * part)) - 1;
        v &= mask;
        if (isSigned && (v >> (8 * part - 1)))
            v |= ~mask;
    }
    value = static_cast<int64_t>(v);
    if (value <= 0 || decimalConsts)
        emit("%lld", static_cast<long long>(value));
    else
        emit("0%llXh", static_cast<unsigned long long>(value));
}

// An auto or parameter of a reentrant function: it lives on the software
// stack, not at an address of its own.
bool onSoftwareStack(const sym_symbol_t *s)
{
    if (!s || (s->s_storage != STOR_AUTO && s->s_storage != STOR_PARAM))
        return false;
    const sym_symbol_t *fn = symOwnerFunc(const_cast<sym_symbol_t *>(s));
    return fn && (fn->s_flags2 & S2_REENTRANT);
}

void printOperandName(trees_node_t *n, const Esc &e)
{
    switch (n->t_op) {
    case REG:
        emit("%s", regName(static_cast<uint32_t>(n->t_val)));
        notePrinted(static_cast<uint32_t>(n->t_val));
        break;
    case CALL:
        if (n->t_left && n->t_left->t_sym)
            emit("%s", symName(n->t_left->t_sym));
        break;
    case ASMNODE:
        if (n->t_text)
            emit("%s", mach_routineText(asmLevelText(n->t_text)));
        break;
    case CONST:
        emit("%lld", static_cast<long long>(n->t_val));
        break;
    case FCONST:
        if (e.number == 1)
            emit("e%u", lexFconstIndex(n));
        else
            emit("%#.17g", n->t_fval);
        break;
    case ID: {
        sym_symbol_t *s = n->t_sym;
        if (!s)
            break;
        if (onSoftwareStack(s) && s->s_storage == STOR_AUTO)
            alert_fatal(707);
        expand_markVolatile(n);
        sym_type_t *t = typeUnqual(s->s_type);
        if ((s->s_flags & S_ABSOLUTE) && !(t && t->t_item == T_FTN))
            emit("%llu", static_cast<unsigned long long>(s->s_addr));
        else if (s->s_reg)
            emit("%s", regName(s->s_reg));
        else
            emit("%s", symName(s));
        break;
    }
    default:
        if (n->t_text)
            emit("%s", n->t_text);
        break;
    }
    const int off = line.offset + (e.sign && e.hasNumber ? static_cast<int>(e.number) : 0);
    if (off > 0)
        emit("+%d", off);
    else if (off < 0)
        emit("%d", off);
    // A parameter on the software stack is addressed relative to the stack
    // pointer, whose reach is limited.
    if (n->t_op == ID && onSoftwareStack(n->t_sym) && !n->t_sym->s_reg)
        mach_checkStackOffset(n->t_sym->s_offset + off, false);
}

int64_t constOf(trees_node_t *n)
{
    return n && n->t_op == CONST ? n->t_val : 0;
}

// A template character that only prints itself: no line or part handling,
// no escape.
bool isPlain(char c)
{
    switch (c) {
    case 0:
    case '\n':
    case '\r':
    case ' ':
    case ';':
    case '`':
    case '~':
        return false;
    default:
        return c < 'A' || c > 'Z';
    }
}

// One template, or an inline value template (no line handling of its own).
void expandText(trees_node_t *node, const char *t, int level, bool inlineText)
{
    const char *lineStart = t;
    bool lineLabel = false; // the current line began with a backspace
    bool zMatched = false;
    bool counting = false;
    uint64_t counter = 0, counterMask = ~0ull;
    uint32_t repeats = 0;
    while (*t) {
        const char c = *t++;
        switch (c) {
        case '\n':
            if (inlineText)
                return;
            endLine();
            finishCallLine();
            zMatched = counting = false;
            repeats = 0;
            if (!*t)
                return;
            lineLabel = *t == '\b';
            if (lineLabel)
                t++;
            else
                emitChar('\t');
            lineStart = t;
            continue;
        case '\r':
            if (zMatched) {
                endLine();
                zMatched = false;
                emitChar('\t');
            } else {
                emitChar('\r');
            }
            continue;
        case ' ':
            if (line.firstBlank) {
                emitChar('\t');
                line.firstBlank = false;
            } else {
                emitChar(' ');
            }
            continue;
        case ';':
            if (*t == ';')
                emitChar(';');
            return;
        case '`':
            emitChar(';');
            continue;
        case '~':
            if (*t == '~') {
                emitChar('~');
                t++;
                continue;
            }
            break;
        default:
            if (c < 'A' || c > 'Z') {
                // The rest of the plain run goes at once.
                const char *run = t - 1;
                while (isPlain(*t))
                    t++;
                emitText(run, static_cast<size_t>(t - run));
                continue;
            }
        }
        // An escape.
        if (c == 'D') {
            const bool quiet = *t == 'D';
            if (quiet)
                t++;
            int off = line.offset;
            if (line.base)
                off = static_cast<int>(sizeOf(node) / static_cast<uint32_t>(line.base)) * off;
            if (!quiet)
                emit("%d", off);
            resetPart();
            continue;
        }
        if (c == 'H') {
            if (*t == 'H')
                t++;
            emit("%s", line.base ? mach_bytePrefix(node, static_cast<uint32_t>(line.offset), sizeOf(node)) : "(");
            resetPart();
            continue;
        }
        if (c == 'Z' && (*t == '=' || *t == '+' || *t == '-')) {
            const char how = *t++;
            if (how == '=') {
                const long n = decimal(t);
                Esc e;
                t = parseEscape(t, node, level, &e);
                if (n == -1) {
                    resetPart();
                } else if (n == line.offset) {
                    zMatched = true;
                } else {
                    while (*t && *t != '\n' && *t != ';')
                        t++;
                }
            } else if (how == '+') {
                Esc e;
                t = parseEscape(t, node, level, &e);
                const char *end = t;
                while (*end && *end != '\n' && *end != ';')
                    end++;
                deferred = {t, static_cast<size_t>(end - t), e.sel, e.level};
                t = end;
            } else {
                const bool keep = *t == '!';
                if (keep)
                    t++;
                Esc e;
                t = parseEscape(t, node, level, &e);
                if (!keep)
                    resetPart();
                if (deferred.text) {
                    char *copy = static_cast<char *>(malloc(deferred.len + 1));
                    memcpy(copy, deferred.text, deferred.len);
                    copy[deferred.len] = 0;
                    expandText(deferred.node, copy, deferred.level, true);
                    free(copy);
                }
            }
            continue;
        }
        if (c == 'L' || c == 'R') {
            // The operand's value template ("L" alone is "~L").
            trees_node_t *n = node;
            int lvl = level;
            if (c == 'L')
                stepLeft(n, lvl);
            else
                stepRight(n, lvl);
            expandValue(n, lvl);
            continue;
        }
        if (c == '~' && (*t == 'G' || *t == 'X' || *t == 'Y')) {
            // The short form of a register: "wreg", or the FSR pair's number.
            const char letter = *t++;
            Esc e;
            t = parseEscape(t, node, level, &e);
            if (e.sel) {
                const uint32_t r = letter == 'G'   ? valueReg(e.sel, e.level)
                                   : letter == 'X' ? e.sel->t_reg[e.level]
                                                   : e.sel->t_scratch[e.level];
                printReg(r, e, true);
                if (!e.keep)
                    resetPart();
            }
            continue;
        }
        if (c == '~') {
            Esc e;
            e.digits = t;
            long o = decimal(t);
            const bool hasPart = t != e.digits;
            long b = 0;
            if (*t == '/') {
                t++;
                b = decimal(t);
            }
            Esc s;
            t = parseEscape(t, node, level, &s);
            if (hasPart) {
                if (line.base && b) {
                    o *= line.base;
                    b *= line.base;
                }
                line.offset = static_cast<int16_t>(o);
                line.base = static_cast<int16_t>(b);
            }
            expandValue(s.sel, s.level);
            continue;
        }
        const char *escape = t - 1;
        Esc e;
        e.letter = c;
        t = parseEscape(t, node, level, &e);
        trees_node_t *sel = e.sel;
        if (c == 'I' && e.selector != 'N')
            alert_fatal(705);
        if (!sel)
            continue;
        switch (c) {
        case 'A':
            emit("%s", arithName(sel));
            break;
        case 'B':
            emit("%u", nodePointeeSize(sel));
            break;
        case 'C':
            if (sel->t_op == BITFIELD && sel->t_memb)
                emit("%u", static_cast<unsigned>(sel->t_memb->s_bitoffs));
            else if (sel->t_op == CONST)
                line.offset = static_cast<int16_t>(mach_bitByte(sel));
            else if (sel->t_op == ID && onSoftwareStack(sel->t_sym) && !sel->t_sym->s_reg) {
                // the offset's line reaches the object: a volatile one is
                // kept there, its access beside it
                expand_markVolatile(sel);
                const int64_t frame = mach_stackAutoOffset(sel->t_sym);
                emit("(%d)+%lld", static_cast<int>(sel->t_sym->s_offset), static_cast<long long>(frame));
                // The bytes pushed since the operand was matched may have
                // moved it out of the reach of plusw.
                mach_checkStackOffset(sel->t_sym->s_offset + frame, false);
            }
            break;
        case 'E': {
            const int32_t v = mach_extraspecial(sel, static_cast<uint32_t>(e.number), line.offset,
                                                static_cast<uint32_t>(e.level));
            line.offset = static_cast<int16_t>(v);
            if (!v)
                line.base = 0;
            break;
        }
        case 'G':
            printReg(valueReg(sel, e.level), e, false);
            if (!e.keep)
                resetPart();
            break;
        case 'I':
            if (e.sign == '+' || e.sign == '-') {
                const int32_t n = e.hasNumber ? static_cast<int32_t>(e.number < 0 ? -e.number : e.number)
                                              : static_cast<int32_t>(sizeOf(sel));
                expand_state.pushDepth += e.sign == '+' ? n : -n;
                if (expand_state.pushDepth > expand_state.pushMax)
                    expand_state.pushMax = expand_state.pushDepth;
            } else {
                // The first two frame areas (autos, temporaries) below the
                // parameters; pushes move the stack pointer past them.
                sym_symbol_t *fn = cg_curfunc;
                const int32_t below = fn ? static_cast<int32_t>(fn->s_autosize + fn->s_tempsize) : 0;
                const int32_t params = fn ? static_cast<int32_t>(fn->s_parsize) : 0;
                if (fn && !(fn->s_flags2 & S2_REENTRANT))
                    emit("%s+", symName(symAutoBase(fn)));
                if (e.sign == '<')
                    emit("%d", below + params - expand_state.pushDepth);
                else if (e.sign == '>')
                    emit("%d", below + params);
                else
                    emit("%d", below + expand_state.pushDepth);
            }
            break;
        case 'J':
            expandValue(sel, e.level);
            break;
        case 'N': {
            if (!sel->t_label)
                sel->t_label = symNewLabel();
            // A function copied per interrupt level needs labels of its own
            // in each copy.
            const char *suffix = int_curLevelSuffix();
            const long copy = suffix && suffix[0] == 'i' ? strtol(suffix + 1, nullptr, 10) : 0;
            if (copy >= 2)
                emit("%llu_%ld", static_cast<unsigned long long>(sel->t_label), copy);
            else
                emit("%llu", static_cast<unsigned long long>(sel->t_label));
            break;
        }
        case 'O':
            if (sel->t_op == SWITCH)
                switchGenerate(sel);
            else if (cgen_tables->opStems && cgen_tables->opStems[sel->t_op])
                emit("%s", cgen_tables->opStems[sel->t_op]);
            break;
        case 'P':
            emit("%s", mach_widthLetter(nodePointeeSize(sel)));
            break;
        case 'Q': {
            const char *m = mach_opMnemonic(sel->t_op, sel, static_cast<uint32_t>(e.number));
            if (!m && cgen_tables->opStems)
                m = cgen_tables->opStems[sel->t_op];
            if (m)
                emit("%s", m);
            break;
        }
        case 'S':
            if (!inlineText)
                noteTemplateCall(sel, lineStart, escape);
            printOperandName(sel, e);
            if (!e.keep)
                resetPart();
            break;
        case 'T':
            if (sel->t_op == BITFIELD && sel->t_memb)
                emit("%llu", static_cast<unsigned long long>(sel->t_memb->s_bitwidth));
            else if (sel->t_op == CONST)
                emit("%u", nodeBitNumber(static_cast<uint64_t>(sel->t_val), sel));
            break;
        case 'V':
            if (e.sign == '+' || e.sign == '-') {
                if (sel->t_op == CALL) {
                    expand_state.pushDepth += e.sign == '+' ? static_cast<int32_t>(sel->t_val)
                                                            : -static_cast<int32_t>(sel->t_val);
                    break;
                }
                if (!counting) {
                    const uint32_t size = sizeOf(sel);
                    counterMask = size && size < 8 ? (1ull << (8 * size)) - 1 : ~0ull;
                    counter = static_cast<uint64_t>(constOf(sel) + line.offset);
                    counting = true;
                }
                counter = (e.sign == '+' ? counter + 1 : counter - 1) & counterMask;
                if (counter != 0) {
                    if (++repeats > EXPAND_MAX_REPEATS)
                        alert_fatal(2316);
                    endLine();
                    if (!lineLabel)
                        emitChar('\t');
                    t = lineStart;
                    zMatched = false;
                }
                break;
            }
            printConstant(sel);
            if (!e.keep)
                resetPart();
            break;
        case 'W':
            emit("%s", mach_widthLetter(sizeOf(sel)));
            break;
        case 'X':
        case 'Y':
            printReg(c == 'X' ? sel->t_reg[e.level] : sel->t_scratch[e.level], e, false);
            if (!e.keep)
                resetPart();
            break;
        case 'Z':
            if (e.selector == 'S')
                emit("%u", sel->t_type ? typeSize(sel->t_type) : 0);
            else
                emit("%llu", static_cast<unsigned long long>(sizeOf(sel)));
            break;
        default:
            break;
        }
    }
}

// A call through a function pointer that the pointer graph gives no target
// and that nothing ever assigns.
void warnUnassignedFuncPtr(trees_node_t *call)
{
    trees_node_t *deref = call->t_left;
    if (!pointGraphCompleted || !deref || deref->t_op != STAR || !deref->t_left)
        return;
    trees_node_t *ptr = deref->t_left;
    sym_point_t *point = ptr->t_point;
    if (!point || (point->p_targets && !ptrset_isEmpty(point->p_targets)))
        return;
    sym_symbol_t *var = ptr->t_op == ID && ptr->t_sym ? ptr->t_sym : point->p_sym;
    if (!var || (var->s_flags & S_OBJFLAG4))
        return;
    nodeSetMsgPos(call);
    alert_once(1088, symSourceName(var));
}

void emitOperand(trees_node_t *n)
{
    if (!n)
        return;
    emitTree(n);
    if (n->t_flag & MATCH_SAVED)
        alert_fatal(687);
}

void emitPost(trees_node_t *n)
{
    if (n)
        emitPostTemplates(n);
}

// Prints a code or post template as its own lines.
void printCode(trees_node_t *node, const char *tmpl, int level)
{
    if (*tmpl == '\b')
        tmpl++;
    else
        emitChar('\t');
    expandText(node, tmpl, level, false);
    endLine();
    finishCallLine();
}

// A label operand that names code (a function's entry), not data.
bool isCodeLabel(const trees_node_t *n)
{
    if (!n || n->t_op != ID || !n->t_sym)
        return false;
    const sym_type_t *t = typeUnqual(n->t_sym->s_type);
    return t && t->t_item == T_FTN;
}

} // namespace

// A line that names a volatile object keeps its access through the
// assembler optimizer; a volsfr mark outranks a plain one.
void expand_markVolatile(trees_node_t *n)
{
    if (isVolatileSfr(n)) {
        expand_state.comment = "volsfr";
        return;
    }
    // a volatile member or element of a plain object: the symbol's type
    // says so where the value's type does not
    const bool isVolatile = (n->t_type && (typeQuals(n->t_type) & Q_VOLATILE)) ||
                            (n->t_op == ID && n->t_sym && objectIsVolatile(n->t_sym->s_type));
    if (isVolatile && !expand_state.comment)
        expand_state.comment = "volatile";
}

// The operand of the current level: the level below for a chain pattern,
// else the left child's top level.
void stepLeft(trees_node_t *&n, int &level)
{
    if (level > 0 && cgen_quick(n->t_pat[level])->op >= CGEN_FIRST_NT) {
        level--;
        return;
    }
    n = n->t_left;
    level = topLevel(n);
}

void stepRight(trees_node_t *&n, int &level)
{
    n = n->t_right;
    level = topLevel(n);
}

void expandTemplate(trees_node_t *node, const char *tmpl, int level)
{
    if (!node || !tmpl || level < 0)
        return;
    expandText(node, tmpl, level, false);
}

void emitPostTemplates(trees_node_t *node)
{
    for (int i = static_cast<int>(node->t_npat) - 1; i >= 0; i--) {
        const cgen_pattern_t *p = cgen_pattern(node->t_pat[i]);
        if (p->postTemplate && *p->postTemplate)
            printCode(node, p->postTemplate, i);
    }
}

// Whether any level of a node has code of its own.
static bool printsCode(const trees_node_t *n)
{
    for (uint32_t i = 0; i < n->t_npat; i++) {
        const cgen_pattern_t *p = cgen_pattern(n->t_pat[i]);
        if (p->codeTemplate && *p->codeTemplate)
            return true;
    }
    return false;
}

// Where a node of code without temporaries of its own leaves its value:
// in its left or right operand (each level passing on the one below, or an
// operand's), or nowhere (none). Anything else (a register the value
// template names, an operand-only record, post code that still reads the
// operands) is not known, and nothing of its operands' is freed. code:
// whether any level of the node has code of its own.
enum class ValueIn { unknown, nowhere, left, right };
static ValueIn valueIn(const trees_node_t *node, bool code)
{
    for (uint32_t i = 0; i < node->t_npat; i++) {
        const cgen_pattern_t *p = cgen_pattern(node->t_pat[i]);
        if (p->postTemplate && *p->postTemplate)
            return ValueIn::unknown;
    }
    if (!code)
        return ValueIn::unknown;
    for (uint32_t level = node->t_npat; level-- > 0;)
        switch (cgen_pattern(node->t_pat[level])->flags & CGEN_KIND) {
        case CGEN_KIND_LEFT:
            if (level)
                continue;
            return ValueIn::left;
        case CGEN_KIND_RIGHT:
            return ValueIn::right;
        case CGEN_KIND_NONE:
            return ValueIn::nowhere;
        default:
            return ValueIn::unknown;
        }
    return ValueIn::unknown;
}

// Places the temporary of a node's level in the statement's area.
static void allocTemp(trees_node_t *node, uint32_t i)
{
    const uint32_t place = tempRegAlloc(node, node->t_reg[i]);
    if (suppress_output)
        return;
    const bool retIsTemp = node->t_ret[i] == node->t_reg[i];
    node->t_reg[i] = place;
    if (retIsTemp) {
        const uint32_t saved = node->t_npat;
        node->t_npat = i + 1;
        node->t_ret[i] = nodeResultReg(node);
        node->t_npat = saved;
    }
}

// A reentrant function's temporaries are the btemp bytes, which a callee
// may use for its own and for its value: those live across a call are
// pushed before its arguments and popped once its value has left btemp:
// after the call's own templates when they copy it into a temporary of
// the call, else after those of the nearest enclosing node with code (the
// pattern that holds the call and reads its value), or at the end of the
// statement. The core has no predecrement: fsr1 steps down onto the byte
// first. The compiled-stack run-time routines never touch btemp.
namespace {

// The bytes each call still to be restored saved, innermost last.
std::vector<uint32_t> pendingRestores;

bool hasOwnTemp(const trees_node_t *n)
{
    for (uint32_t i = 0; i < n->t_npat; i++)
        if (n->t_reg[i] >= TEMPREG)
            return true;
    return false;
}

// The bytes saved, 0 for none.
uint32_t saveTempsForCall(trees_node_t *call)
{
    const uint32_t live = regTempEnd();
    if (!live || !cg_curfunc || !(cg_curfunc->s_flags2 & S2_REENTRANT))
        return 0;
    const sym_symbol_t *fn = call->t_left && call->t_left->t_op == ID ? call->t_left->t_sym : nullptr;
    if (fn && !(fn->s_flags2 & S2_REENTRANT) && strncmp(symName(fn), "___", 3) == 0)
        return 0;
    const uint32_t base = regReentTempBase();
    for (uint32_t k = 0; k < live; k++) {
        if (!suppress_output)
            emit("\tmovff\tbtemp+%u,postinc1\n", base + k);
        expand_state.pushDepth++;
    }
    if (expand_state.pushDepth > expand_state.pushMax)
        expand_state.pushMax = expand_state.pushDepth;
    return live;
}

void restoreTempsAfterCall(uint32_t saved)
{
    const uint32_t base = regReentTempBase();
    for (uint32_t k = saved; k-- > 0;) {
        if (!suppress_output)
            emit("\tmovf\tpostdec1,f,c\n\tmovff\tindf1,btemp+%u\n", base + k);
        expand_state.pushDepth--;
    }
}

// The pending restores above the first keep entries, latest first.
void restorePending(size_t keep)
{
    while (pendingRestores.size() > keep) {
        const uint32_t saved = pendingRestores.back();
        pendingRestores.pop_back();
        restoreTempsAfterCall(saved);
    }
}

// Once a node's code is printed, calls below it that no line named can
// only have been written in some other way: their callees get no bank on
// entry and nothing is known after them.
void dropTemplateCalls(size_t keep)
{
    bool unnamed = false;
    while (templateCalls.size() > keep) {
        trees_node_t *call = templateCalls.back();
        templateCalls.pop_back();
        const known_kept_t now = known_keep();
        known_forgetKnown();
        known_atCall(call);
        known_backTo(now);
        unnamed = true;
    }
    if (unnamed)
        known_clobber(~0ull);
}

} // namespace

void emitTree(trees_node_t *node)
{
    if (!node)
        return;
    // Bound by the wait for each node, as every walk: the operands are
    // asked for while this node's temporaries are placed.
    __builtin_prefetch(node->t_left);
    __builtin_prefetch(node->t_right);
    const bool cond = dopetab[node->t_op] & DOP_COND;
    if (cond)
        expand_state.nesting++;
    const uint32_t arity = lexArity(node->t_op);
    trees_node_t *first = nullptr, *second = nullptr;
    // The temporaries that hold each operand's value once it is done.
    uint64_t heldLeft = 0, heldRight = 0;
    const auto operandDone = [](trees_node_t *n) {
        const uint64_t before = regTempUsed;
        emitOperand(n);
        return regTempUsed & ~before;
    };
    const uint64_t usedAtStart = regTempUsed;
    // The temporaries live across the call, saved before its arguments.
    uint32_t saved = node->t_op == CALL ? saveTempsForCall(node) : 0;
    if (saved && !hasOwnTemp(node)) {
        pendingRestores.push_back(saved);
        saved = 0;
    }
    const size_t pendingOwn = pendingRestores.size();
    const size_t callsOwn = templateCalls.size();
    if (node->t_op == CALL)
        node->t_val = expand_state.pushDepth;
    // A node's own temporaries are placed before its operands': once its
    // code has read them, the operands' temporaries are free again, so a
    // deep tree needs no more room than its deepest path (and the freed
    // bytes serve the operands of its parent).
    const bool early = node->t_op != COLON && node->t_op != QUEST;
    bool ownTemps = false;
    if (early)
        for (uint32_t i = 0; i < node->t_npat; i++)
            if (node->t_reg[i] >= TEMPREG) {
                allocTemp(node, i);
                ownTemps = true;
            }
    const uint64_t own = regTempUsed & ~usedAtStart;
    if (node->t_op == CALLARGS && node->t_args)
        for (uint32_t i = 0; i < vec_size(node->t_args); i++)
            emitOperand(static_cast<trees_node_t *>(vec_elementAt(node->t_args, i)));
    if (arity == BINARY) {
        if (node->t_flag & MATCH_LEFTFIRST) {
            first = node->t_left;
            second = node->t_right;
            heldLeft = operandDone(first);
            const known_kept_t afterLeft = known_keep();
            heldRight = operandDone(second);
            if (node->t_op == ANDAND || node->t_op == OROR)
                known_joinWith(afterLeft, true);
        } else {
            first = node->t_right;
            second = node->t_left;
            if (node->t_op == COLON) {
                const known_kept_t before = known_keep();
                const uint64_t temps = regTempUsed;
                emitOperand(first);
                const known_kept_t afterRight = known_keep();
                known_backTo(before);
                if (node->t_reg[0] == TEMPREG)
                    regTempKeep(temps);
                emitOperand(second);
                known_joinWith(afterRight, false);
            } else {
                heldRight = operandDone(first);
                heldLeft = operandDone(second);
            }
        }
    } else if (arity == UNARY) {
        first = node->t_left;
        emitOperand(first);
    }
    // The bytes pushed for the call, as a negative number: adding the
    // call's value to the push depth takes them off again.
    if (node->t_op == CALL)
        node->t_val = node->t_val - expand_state.pushDepth;
    resetPart();
    if (node->t_op == ASMNODE)
        nodeEmitComment(node);
    else if (node->t_op == CALL)
        warnUnassignedFuncPtr(node);
    for (uint32_t i = 0; i < node->t_npat; i++) {
        if (!early && node->t_reg[i] >= TEMPREG)
            allocTemp(node, i);
        const cgen_pattern_t *p = cgen_pattern(node->t_pat[i]);
        if (!p->codeTemplate || !*p->codeTemplate)
            continue;
        if (p->flags & CGEN_F_REPORT)
            alert(1395, static_cast<int>(node->t_pat[i]));
        if (i == 0)
            known_atCall(node);
        if (p->codeTemplate[0] == '#' && strncmp(p->codeTemplate, "#error", 6) == 0) {
            // The template names the reason; the fatal stop itself prints
            // only its code.
            if (!suppress_output) {
                alert_numbered_text(1137, "error", "match() error: %s", p->codeTemplate);
                alert_fatal(1137);
            }
        } else {
            printCode(node, p->codeTemplate, static_cast<int>(i));
        }
        if (i == 0)
            known_afterCall(node);
    }
    // A call below whose value this node's code reads (not this call's
    // own), then this call's: the later pushes are popped first.
    // Asked once: the code templates decide the calls, the restores and
    // where the value is left.
    const bool code = printsCode(node);
    if (code)
        dropTemplateCalls(callsOwn);
    else if (node->t_op == CALL)
        templateCalls.push_back(node);
    if (pendingRestores.size() > pendingOwn && code)
        restorePending(pendingOwn);
    if (saved)
        restoreTempsAfterCall(saved);
    emitPost(first);
    emitPost(second);
    // Without temporaries of its own, a node that leaves its value in one
    // operand frees what the other used, and one with no value frees all.
    uint64_t keep = regTempUsed & ~usedAtStart;
    if (ownTemps) {
        keep = own;
    } else if (early && node->t_op != CALLARGS && arity == BINARY) {
        switch (valueIn(node, code)) {
        case ValueIn::nowhere: keep = 0; break;
        case ValueIn::left: keep = heldLeft; break;
        case ValueIn::right: keep = heldRight; break;
        case ValueIn::unknown: break;
        }
    } else if (early && arity == UNARY && valueIn(node, code) == ValueIn::nowhere) {
        keep = 0;
    }
    // Before the freeing: the most this statement held at once.
    expand_state.tempMax = std::max(expand_state.tempMax, regTempEnd());
    regTempKeep(usedAtStart | keep);
    if (cond)
        expand_state.nesting--;
}

void checkStaticRegClobber(sym_symbol_t *fn, trees_node_t *node)
{
    if (!node)
        return;
    const uint32_t arity = lexArity(node->t_op);
    if (arity == UNARY || arity == BINARY)
        checkStaticRegClobber(fn, node->t_left);
    if (arity == BINARY)
        checkStaticRegClobber(fn, node->t_right);
    if (node->t_op == CALL && nodeHasObjFlag(node, 0x80000000ull, false))
        node->t_flag |= MATCH_RECURSIVE;
    if ((arity == UNARY || arity == BINARY) && node->t_left && (node->t_left->t_flag & MATCH_RECURSIVE))
        node->t_flag |= MATCH_RECURSIVE;
    if (arity != BINARY || !node->t_left || !node->t_right)
        return;
    if (node->t_right->t_flag & MATCH_RECURSIVE)
        node->t_flag |= MATCH_RECURSIVE;
    if (bitset_isEmpty(node->t_left->t_valregs) || bitset_isEmpty(node->t_right->t_valregs))
        return;
    trees_node_t *secondOp = (node->t_flag & MATCH_LEFTFIRST) ? node->t_right : node->t_left;
    if (secondOp->t_flag & MATCH_RECURSIVE) {
        nodeSetMsgPos(node);
        alert_once(2033);
    }
}

void genStatement(trees_node_t *tree)
{
    if (!tree)
        return;
    regTempKeep(0);
    if (!suppress_output) {
        if (cg_curfunc && (cg_curfunc->s_flags2 & S2_RECURSIVE))
            checkStaticRegClobber(cg_curfunc, tree);
        const bool comment = tree->t_op == ASMNODE;
        if (expand_state.newPsect && !comment) {
            expand_state.newPsect = false;
            emit_psectSwitch(true);
        } else {
            emit_psectSwitch(false);
        }
        if (tree->t_op == LABEL && isCodeLabel(tree->t_left))
            lexEmitFileLine(lex_state.curline, lex_state.curfile, false);
        if (sdbEnabled && !(comment && (tree->t_flag & NODE_CONTINUATION)))
            lexEmitFileLine(lex_state.curline, lex_state.curfile, false);
        if (tree->t_comment) {
            const size_t n = strlen(tree->t_comment);
            emit("%s%s", tree->t_comment, n && tree->t_comment[n - 1] == '\n' ? "" : "\n");
            tree->t_comment = nullptr;
        }
    }
    emitTree(tree);
    dropTemplateCalls(0);
    restorePending(0);
    regTempKeep(0);
    if (tree->t_op == LABEL && tree->t_left && tree->t_left->t_op == ID && tree->t_left->t_sym)
        tree->t_left->t_sym->s_flags |= S_DEFINED;
    if (tree->t_used)
        bitset_union(&cg_usedRegs, tree->t_used);
}

void expand_setPart(int16_t offset, int16_t base)
{
    line.offset = offset;
    line.base = base;
}

namespace {

// The actions that only select a bank or print a suffix: a silent run of
// them changes no more than the bank and value tracking, which the next
// run of the function starts afresh.
bool bankOnlyAction(long n)
{
    switch (n) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 12:
    case 18:
    case 34:
    case 99:
        return true;
    default:
        return false;
    }
}

// Reads a template as expandText does, for the escapes that leave
// something behind: a node's label, a switch, an action of more than bank
// selection, a frame offset that is checked, a push count. Without a node
// the answer holds for every node: an escape whose answer depends on its
// operand counts as one that leaves a trace.
bool textLeavesNoTrace(trees_node_t *node, const char *t, int level, bool inlineText)
{
    const bool anyNode = !node;
    while (*t) {
        const char c = *t++;
        switch (c) {
        case '\n':
            if (inlineText)
                return true;
            if (*t == '\b')
                t++;
            continue;
        case ';':
            return true;
        case '~':
            if (*t == '~') {
                t++;
                continue;
            }
            break;
        default:
            if (c < 'A' || c > 'Z')
                continue;
        }
        if (c == 'D' || c == 'H') {
            if (*t == c)
                t++;
            continue;
        }
        if (c == 'Z' && (*t == '=' || *t == '+' || *t == '-')) {
            const char how = *t++;
            Esc e;
            if (how == '=') {
                decimal(t);
            } else if (how == '-' && *t == '!') {
                t++;
            }
            t = parseEscape(t, node, level, &e);
            if (anyNode && (how == '+' || e.selector == 'J'))
                return false;
            if (how == '+') {
                // The deferred text runs later as the escape's operand's own.
                if (e.sel && !textLeavesNoTrace(e.sel, t, e.level, true))
                    return false;
                while (*t && *t != '\n' && *t != ';')
                    t++;
            }
            continue;
        }
        if (c == 'L' || c == 'R')
            continue; // an operand's value template: read with the operand
        if (c == '~') {
            Esc e;
            if (*t == 'G' || *t == 'X' || *t == 'Y') {
                t++;
            } else {
                decimal(t);
                if (*t == '/') {
                    t++;
                    decimal(t);
                }
            }
            t = parseEscape(t, node, level, &e);
            // A walk that runs out of operands reads the rest another way.
            if (anyNode && e.selector == 'J')
                return false;
            continue;
        }
        Esc e;
        t = parseEscape(t, node, level, &e);
        if (anyNode && e.selector == 'J')
            return false;
        if (!e.sel && !anyNode)
            continue;
        switch (c) {
        case 'N':
            // A label made on an earlier expansion is only printed.
            if (anyNode || !e.sel->t_label)
                return false;
            break;
        case 'O':
        case 'I':
            return false;
        case 'C':
            if (anyNode || e.sel->t_op == ID)
                return false;
            break;
        case 'E':
            if (!bankOnlyAction(e.number))
                return false;
            break;
        case 'V':
            // A repeat reads its line again; a call's count moves the pushes.
            if ((e.sign == '+' || e.sign == '-') && (anyNode || e.sel->t_op == CALL))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The pattern's templates read at one level of n (without n: at any level
// of any node).
bool patternTextsLeaveNoTrace(const cgen_pattern_t *p, trees_node_t *n, int level)
{
    if (p->flags & CGEN_F_REPORT)
        return false;
    if (p->codeTemplate && !textLeavesNoTrace(n, p->codeTemplate, level, false))
        return false;
    if (p->postTemplate && !textLeavesNoTrace(n, p->postTemplate, level, false))
        return false;
    for (uint32_t k = 0; k < p->valueCount; k++)
        if (const char *v = cgen_valueTemplate(p, k); v && !textLeavesNoTrace(n, v, level, true))
            return false;
    return true;
}

// Patterns whose templates leave nothing behind whatever their operands,
// read once per rule set: most need no look at the node at all.
bool patternLeavesNoTrace(uint32_t k)
{
    static const cgen_tables_t *tables = nullptr;
    static uint32_t installs = 0;
    static std::vector<uint8_t> known; // 0 not read yet, 1 for any node, 2 depends on the node
    if (tables != cgen_tables || installs != cgen_installs) {
        tables = cgen_tables;
        installs = cgen_installs;
        known.assign(cgen_tables ? cgen_tables->patternCount : 0, 0);
    }
    if (k >= known.size())
        return false;
    if (!known[k])
        known[k] = patternTextsLeaveNoTrace(cgen_pattern(k), nullptr, 0) ? 1 : 2;
    return known[k] == 1;
}

bool nodeLeavesNoTrace(trees_node_t *n)
{
    switch (n->t_op) {
    case CALL:
    case CALLZAP:
    case SWITCH:
    case LABEL:
    case ASMNODE:
        return false;
    default:
        break;
    }
    if (n->t_flag & MATCH_SAVED)
        return false;
    // A node without patterns still has its value template read at level 0.
    const uint32_t levels = std::max<uint32_t>(n->t_npat, 1);
    for (uint32_t i = 0; i < levels && i < TREES_NPATLEVELS; i++) {
        const uint32_t k = static_cast<uint32_t>(n->t_pat[i]);
        if (!patternLeavesNoTrace(k) && !patternTextsLeaveNoTrace(cgen_pattern(k), n, static_cast<int>(i)))
            return false;
    }
    if (n->t_op == CALLARGS && n->t_args)
        for (uint32_t i = 0; i < vec_size(n->t_args); i++)
            if (auto *a = static_cast<trees_node_t *>(vec_elementAt(n->t_args, i)); a && !nodeLeavesNoTrace(a))
                return false;
    const uint32_t arity = lexArity(n->t_op);
    if ((arity == UNARY || arity == BINARY) && n->t_left && !nodeLeavesNoTrace(n->t_left))
        return false;
    return arity != BINARY || !n->t_right || nodeLeavesNoTrace(n->t_right);
}

} // namespace

bool expand_silentLeavesNoTrace(trees_node_t *tree)
{
    return tree && nodeLeavesNoTrace(tree);
}

void expand_beginFunction()
{
    expand_state.pushMax = 0;
    expand_state.tempMax = 0;
}

void expand_reset()
{
    bitset_free(expand_state.printed);
    expand_state = {};
    line = {};
    deferred = {};
    pendingRestores.clear();
    templateCalls.clear();
    callOnLine = nullptr;
}
