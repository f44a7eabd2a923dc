#include "zsim_gen.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// The registers the programs work on, all in the access bank (address 3 is
// plain RAM too); the loop counters lie apart so that loop bodies never
// change them.
const unsigned REGS[] = {0x03, 0x20, 0x21, 0x22, 0x23, 0x24};
const unsigned DATA_LO = 0x20, DATA_COUNT = 6, COUNTER = 0x30;
const unsigned MAX_DEPTH = 2, MAX_SUBS = 4;

struct gen_t {
    uint64_t state;
    std::string out;
    unsigned labels;
    unsigned subs;
    std::vector<bool> fast; // per subroutine: it ends with a fast return
    std::string prefix;     // of every label
};

uint32_t next(gen_t *g)
{
    // splitmix64: the same numbers on every platform
    uint64_t z = (g->state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

unsigned pick(gen_t *g, unsigned n)
{
    return next(g) % n;
}

void line(gen_t *g, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void line(gen_t *g, const char *fmt, ...)
{
    char buf[96];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g->out += "\t";
    g->out += buf;
    g->out += "\n";
}

unsigned data_reg(gen_t *g)
{
    return REGS[pick(g, DATA_COUNT)];
}

const char *dest(gen_t *g)
{
    return pick(g, 2) ? "f" : "w";
}

// One instruction that falls through to the next one.
void straight(gen_t *g)
{
    static const char *const lit[] = {"movlw", "addlw", "sublw", "andlw", "iorlw", "xorlw", "mullw"};
    static const char *const wf[] = {"addwf", "addwfc", "subwf", "subwfb", "subfwb", "andwf", "iorwf",
                                     "xorwf", "comf",   "decf",  "incf",   "movf",   "swapf", "rlcf",
                                     "rlncf", "rrcf",   "rrncf"};
    static const char *const f1[] = {"clrf", "setf", "negf", "movwf", "mulwf"};
    static const char *const bit[] = {"bcf", "bsf", "btg"};
    switch (pick(g, 9)) {
    case 0:
    case 1: line(g, "%s\t%u", lit[pick(g, 7)], pick(g, 256)); return;
    case 2:
    case 3: line(g, "%s\t0x%X,%s,c", wf[pick(g, 17)], data_reg(g), dest(g)); return;
    case 4: line(g, "%s\t0x%X,c", f1[pick(g, 5)], data_reg(g)); return;
    case 5: line(g, "%s\t0x%X,%u,c", bit[pick(g, 3)], data_reg(g), pick(g, 8)); return;
    case 6: // STATUS as an operand
        if (pick(g, 2))
            line(g, "%s\t0xFD8,%u,c", bit[pick(g, 3)], pick(g, 5));
        else
            line(g, "movf\t0xFD8,w,c");
        return;
    case 7: {
        // W, PROD and STATUS reach RAM, RAM reaches W
        static const unsigned from[] = {0xFE8, 0xFF3, 0xFF4, 0xFD8};
        if (pick(g, 3))
            line(g, "movff\t0x%X,0x%X", pick(g, 2) ? data_reg(g) : from[pick(g, 4)], data_reg(g));
        else
            line(g, "movff\t0x%X,0xFE8", data_reg(g));
        return;
    }
    default:
        if (pick(g, 4))
            line(g, "daw");
        else
            line(g, "nop");
        return;
    }
}

void skip(gen_t *g)
{
    switch (pick(g, 6)) {
    case 0: line(g, "%s\t0x%X,%u,c", pick(g, 2) ? "btfsc" : "btfss", data_reg(g), pick(g, 8)); break;
    case 1: line(g, "%s\t0xFD8,%u,c", pick(g, 2) ? "btfsc" : "btfss", pick(g, 5)); break;
    case 2: {
        static const char *const sk[] = {"decfsz", "incfsz", "dcfsnz", "infsnz"};
        line(g, "%s\t0x%X,%s,c", sk[pick(g, 4)], data_reg(g), dest(g));
        break;
    }
    default: {
        static const char *const cp[] = {"cpfseq", "cpfsgt", "cpfslt", "tstfsz"};
        line(g, "%s\t0x%X,c", cp[pick(g, 4)], data_reg(g));
        break;
    }
    }
    // the skipped instruction is sometimes one of two words
    if (pick(g, 5) == 0)
        line(g, "movff\t0x%X,0x%X", data_reg(g), data_reg(g));
    else
        straight(g);
}

void simple(gen_t *g)
{
    if (pick(g, 4) == 0)
        skip(g);
    else
        straight(g);
}

void forward_branch(gen_t *g)
{
    static const char *const br[] = {"bz", "bnz", "bc", "bnc", "bn", "bnn", "bov", "bnov", "bra", "goto"};
    const unsigned l = g->labels++;
    line(g, "%s\t%sL%u", br[pick(g, 10)], g->prefix.c_str(), l);
    for (unsigned n = 1 + pick(g, 4); n; n--)
        simple(g);
    g->out += g->prefix + "L" + std::to_string(l) + ":\n";
}

void call(gen_t *g, unsigned from_sub)
{
    // subroutines only call later ones, so calls never recurse
    const unsigned first = from_sub + 1;
    if (first >= g->subs)
        return straight(g);
    const unsigned to = first + pick(g, g->subs - first);
    if (g->fast[to])
        line(g, "call\t%sS%u,1", g->prefix.c_str(), to);
    else
        line(g, "%s\t%sS%u", pick(g, 2) ? "call" : "rcall", g->prefix.c_str(), to);
}

void block(gen_t *g, unsigned depth, unsigned from_sub, unsigned items);

void loop(gen_t *g, unsigned depth, unsigned from_sub)
{
    const unsigned counter = COUNTER + depth, l = g->labels++;
    line(g, "movlw\t%u", 1 + pick(g, 4));
    line(g, "movwf\t0x%X,c", counter);
    g->out += g->prefix + "L" + std::to_string(l) + ":\n";
    block(g, depth + 1, from_sub, 2 + pick(g, 4));
    if (pick(g, 2)) {
        line(g, "decfsz\t0x%X,f,c", counter);
        line(g, "bra\t%sL%u", g->prefix.c_str(), l);
    } else {
        line(g, "decf\t0x%X,f,c", counter);
        line(g, "bnz\t%sL%u", g->prefix.c_str(), l);
    }
}

void indirect(gen_t *g)
{
    line(g, "lfsr\t0,0x%X", DATA_LO + 1 + pick(g, DATA_COUNT - 2));
    switch (pick(g, 5)) {
    case 0: line(g, "movf\t0xFEF,w,c"); break;           // INDF0
    case 1: line(g, "incf\t0xFEE,f,c"); break;           // POSTINC0
    case 2: line(g, "movwf\t0xFED,c"); break;            // POSTDEC0
    case 3: line(g, "addwf\t0xFEC,f,c"); break;          // PREINC0
    default:
        line(g, "andlw\t1");
        line(g, "xorwf\t0xFEB,f,c"); // PLUSW0
        break;
    }
}

void banked(gen_t *g)
{
    line(g, "movlb\t1");
    if (pick(g, 2))
        line(g, "movwf\t0x20,b");
    else
        line(g, "addwf\t0x20,w,b");
    line(g, "movlb\t0");
}

void table_read(gen_t *g)
{
    // high and low of the same address: the table may cross a 256-byte page
    const unsigned k = pick(g, 4);
    line(g, "movlw\tlow (%sT+%u)", g->prefix.c_str(), k);
    line(g, "movwf\t0xFF6,c");
    line(g, "movlw\thigh (%sT+%u)", g->prefix.c_str(), k);
    line(g, "movwf\t0xFF7,c");
    line(g, "clrf\t0xFF8,c");
    line(g, "tblrd\t*+");
    line(g, "movf\t0xFF5,w,c");
}

std::string new_label(gen_t *g)
{
    return g->prefix + "L" + std::to_string(g->labels++);
}

void put_label(gen_t *g, const std::string &l)
{
    g->out += l + ":\n";
}

// A test whose arms set and clear one bit, load W, store one register or
// load FSR0, joined again: "S; goto L1; T; bra/goto L2; L1: E; L2:". Some
// arms touch what the test reads.
void arms(gen_t *g)
{
    const std::string l1 = new_label(g), l2 = new_label(g);
    const bool on_status = pick(g, 4) == 0;
    const unsigned f = on_status ? 0xFD8 : data_reg(g), x = data_reg(g), kind = pick(g, 4);
    line(g, "%s\t0x%X,%u,c", pick(g, 2) ? "btfsc" : "btfss", f, pick(g, on_status ? 5 : 8));
    line(g, "goto\t%s", l1.c_str());
    char e[64];
    switch (kind) {
    case 0: {
        const unsigned y = pick(g, 8);
        const bool set = pick(g, 2);
        line(g, "%s\t0x%X,%u,c", set ? "bsf" : "bcf", x, y);
        snprintf(e, sizeof e, "%s\t0x%X,%u,c", set ? "bcf" : "bsf", x, y);
        break;
    }
    case 1:
        line(g, "movlw\t%u", pick(g, 256));
        snprintf(e, sizeof e, "movlw\t%u", pick(g, 256));
        break;
    case 2: {
        static const char *const store[] = {"movwf", "clrf", "setf"};
        if (pick(g, 2))
            line(g, "movwf\t0x%X,c", x);
        else
            line(g, "swapf\t0x%X,f,c", x);
        snprintf(e, sizeof e, "%s\t0x%X,c", store[pick(g, 3)], x);
        break;
    }
    default:
        line(g, "lfsr\t0,0x%X", DATA_LO + 1 + pick(g, DATA_COUNT - 2));
        snprintf(e, sizeof e, "lfsr\t0,0x%X", DATA_LO + 1 + pick(g, DATA_COUNT - 2));
        break;
    }
    line(g, "%s\t%s", pick(g, 2) ? "bra" : "goto", l2.c_str());
    put_label(g, l1);
    line(g, "%s", e);
    put_label(g, l2);
    if (kind == 3)
        line(g, "%s", pick(g, 2) ? "movwf\t0xFEF,c" : "incf\t0xFEE,f,c");
}

// Sequences that the assembler's optimizer has rules for.
void pattern(gen_t *g)
{
    const unsigned a = data_reg(g), b = data_reg(g);
    switch (pick(g, 10)) {
    case 0: { // equal W loads
        const unsigned k = pick(g, 256);
        line(g, "movlw\t%u", k);
        line(g, "movwf\t0x%X,c", a);
        if (pick(g, 2))
            g->out += new_label(g) + ":\n";
        line(g, "movlw\t%u", k);
        line(g, "movwf\t0x%X,c", b);
        return;
    }
    case 1: { // a skip over a jump, or two
        const std::string l = new_label(g);
        line(g, "%s\t0x%X,%u,c", pick(g, 2) ? "btfsc" : "btfss", pick(g, 2) ? 0xFD8 : a, pick(g, 3));
        line(g, "goto\t%s", l.c_str());
        if (pick(g, 2)) {
            line(g, "%s\t0x%X,%u,c", pick(g, 2) ? "btfsc" : "btfss", b, pick(g, 8));
            line(g, "goto\t%s", l.c_str());
        }
        simple(g);
        put_label(g, l);
        line(g, "movwf\t0x%X,c", b);
        return;
    }
    case 2: { // an increment then a test of Z, maybe read again later
        line(g, "%s\t0x%X,f,c", pick(g, 2) ? "incf" : "decf", a);
        line(g, "btfs%c\t0xFD8,2,c", pick(g, 2) ? 's' : 'c');
        straight(g);
        if (pick(g, 2)) {
            static const char *const br[] = {"bnz", "bz", "bc", "bn"};
            const std::string l = new_label(g);
            line(g, "%s\t%s", br[pick(g, 4)], l.c_str());
            straight(g);
            put_label(g, l);
        }
        return;
    }
    case 3: // a load of W copied on
        line(g, "movf\t0x%X,w,c", a);
        line(g, "movff\t0xFE8,0x%X", b);
        if (pick(g, 2))
            line(g, "addwf\t0x%X,f,c", a);
        return;
    case 4: { // flags of an earlier instruction tested after a W load
        const std::string l = new_label(g);
        line(g, "addwf\t0x%X,w,c", a);
        line(g, "movlw\t%u", pick(g, 256));
        line(g, "iorlw\t0");
        line(g, "%s\t%s", pick(g, 2) ? "bz" : "bn", l.c_str());
        straight(g);
        put_label(g, l);
        return;
    }
    case 5: { // a jump to the next line
        const std::string l = new_label(g);
        line(g, "%s\t%s", pick(g, 2) ? "goto" : "bra", l.c_str());
        put_label(g, l);
        return;
    }
    case 6: { // the same code on both paths to a join
        const std::string l = new_label(g), join = new_label(g);
        const unsigned k = pick(g, 256);
        line(g, "%s\t%s", pick(g, 2) ? "bz" : "bc", l.c_str());
        straight(g);
        line(g, "movlw\t%u", k);
        line(g, "movwf\t0x%X,c", a);
        line(g, "%s\t%s", pick(g, 2) ? "goto" : "bra", join.c_str());
        put_label(g, l);
        line(g, "movlw\t%u", k);
        line(g, "movwf\t0x%X,c", a);
        put_label(g, join);
        return;
    }
    case 7:
        arms(g);
        return;
    case 8: { // an add or subtract of nothing or without carry in, its flags maybe written again
        static const char *const op[] = {"addwfc", "addwf", "subwf"};
        if (pick(g, 4))
            line(g, "bcf\t0xFD8,0,c");
        if (pick(g, 3))
            line(g, "movlw\t0");
        else if (pick(g, 2))
            line(g, "movlw\t%u", pick(g, 256));
        line(g, "%s\t0x%X,f,c", op[pick(g, 3)], a);
        switch (pick(g, 4)) {
        case 0: line(g, "addlw\t%u", pick(g, 256)); break;
        case 1: line(g, "addwfc\t0x%X,f,c", b); break; // reads the carry
        case 2: straight(g); break;
        default: break;
        }
        return;
    }
    default: // bit operations on address 3
        line(g, "%s\t0x3,%u,c", pick(g, 2) ? "bsf" : (pick(g, 2) ? "bcf" : "btg"), 5 + pick(g, 3));
        return;
    }
}

// A few instructions, the same text each time it is put down.
std::string run(gen_t *g)
{
    const size_t at = g->out.size();
    for (unsigned n = 1 + pick(g, 3); n; n--)
        simple(g);
    std::string text = g->out.substr(at);
    g->out.resize(at);
    return text;
}

// Shapes that the flow pass merges or moves: equal code before a goto and
// before its target or another equal goto (also behind labels), a skip and
// goto pair that a complementary pair elsewhere leads to the same place, and
// an interrupt body behind a transfer. Every branch goes forward.
void flow_pattern(gen_t *g)
{
    static const char *const br[] = {"bz", "bnz", "bc", "bn"};
    const std::string x = run(g);
    switch (pick(g, 5)) {
    case 0: { // before the goto and before its target
        const std::string other = new_label(g), target = new_label(g);
        line(g, "%s\t%s", br[pick(g, 4)], other.c_str());
        g->out += x;
        line(g, "goto\t%s", target.c_str());
        put_label(g, other);
        straight(g);
        g->out += x;
        put_label(g, target);
        return;
    }
    case 1: { // before two gotos to one label
        const std::string other = new_label(g), target = new_label(g);
        line(g, "%s\t%s", br[pick(g, 4)], other.c_str());
        straight(g);
        g->out += x;
        line(g, "goto\t%s", target.c_str());
        put_label(g, other);
        straight(g);
        if (pick(g, 2))
            put_label(g, new_label(g));
        g->out += x;
        line(g, "goto\t%s", target.c_str());
        put_label(g, target);
        return;
    }
    case 2: { // complementary skips
        const std::string pair = new_label(g), set = new_label(g), join = new_label(g);
        const unsigned a = data_reg(g), b = pick(g, 8);
        const bool clear = pick(g, 2);
        line(g, "%s\t%s", br[pick(g, 4)], pair.c_str());
        line(g, "%s\t0x%X,%u,c", clear ? "btfsc" : "btfss", a, b);
        line(g, "goto\t%s", set.c_str());
        line(g, "goto\t%s", join.c_str());
        put_label(g, pair);
        g->out += x;
        line(g, "%s\t0x%X,%u,c", clear ? "btfss" : "btfsc", a, b);
        line(g, "goto\t%s", join.c_str());
        put_label(g, set);
        straight(g);
        put_label(g, join);
        return;
    }
    case 3: { // two equal gotos behind labels, one instruction before them
        const std::string c = new_label(g), d = new_label(g), join = new_label(g), target = new_label(g);
        const size_t at = g->out.size();
        straight(g);
        const std::string one = g->out.substr(at);
        g->out.resize(at);
        line(g, "%s\t%s", br[pick(g, 4)], c.c_str());
        line(g, "%s\t%s", br[pick(g, 4)], d.c_str());
        line(g, "goto\t%s", join.c_str());
        for (const std::string &entry : {c, d}) {
            put_label(g, entry);
            straight(g);
            g->out += one;
            put_label(g, new_label(g));
            g->out += x;
            line(g, "goto\t%s", target.c_str());
        }
        put_label(g, join);
        straight(g);
        put_label(g, target);
        return;
    }
    default: { // a goto to an interrupt body
        const std::string body = "int_fun" + new_label(g), save = "save" + new_label(g), join = new_label(g);
        line(g, "goto\t%s", body.c_str());
        put_label(g, new_label(g));
        line(g, "goto\t%s", join.c_str());
        put_label(g, body);
        g->out += x;
        line(g, "goto\t%s", join.c_str());
        put_label(g, save);
        straight(g);
        put_label(g, join);
        return;
    }
    }
}

void block(gen_t *g, unsigned depth, unsigned from_sub, unsigned items)
{
    for (; items; items--) {
        const unsigned k = pick(g, 100);
        if (k < 40)
            straight(g);
        else if (k < 50)
            k < 46 ? pattern(g) : flow_pattern(g);
        else if (k < 64)
            skip(g);
        else if (k < 76)
            forward_branch(g);
        else if (k < 84 && depth < MAX_DEPTH)
            loop(g, depth, from_sub);
        else if (k < 92)
            call(g, from_sub);
        else if (k < 95)
            indirect(g);
        else if (k < 97)
            banked(g);
        else
            table_read(g);
    }
}

} // namespace

std::string zsim_genProgram(uint32_t seed, const std::string &prefix)
{
    gen_t g = {seed, "", 0, 0, {}, prefix};
    g.subs = pick(&g, MAX_SUBS + 1);
    for (unsigned i = 0; i < g.subs; i++)
        g.fast.push_back(pick(&g, 4) == 0);
    g.out = prefix.empty() ? "\tpsect\ttext\n" : "\tglobal\t" + prefix + "start\n" + prefix + "start:\n";
    if (pick(&g, 2))
        for (unsigned r : REGS) {
            line(&g, "movlw\t%u", pick(&g, 256));
            line(&g, "movwf\t0x%X,c", r);
        }
    block(&g, 0, ~0u, 6 + pick(&g, 14));
    // The run ends at sleep; code after it reads W and STATUS, as code after
    // a wake-up would, so that their values at the sleep are no dead values
    // that an optimizer may drop.
    line(&g, "sleep");
    line(&g, "movwf\t0x7E,c");
    line(&g, "movff\t0xFD8,0x7F");
    line(&g, "sleep");
    for (unsigned i = 0; i < g.subs; i++) {
        g.out += prefix + "S" + std::to_string(i) + ":\n";
        // a fast subroutine calls nothing, which would spoil its shadow copy
        block(&g, MAX_DEPTH, g.fast[i] ? g.subs : i, 2 + pick(&g, 5));
        if (g.fast[i]) {
            line(&g, "return\t1");
            continue;
        }
        switch (pick(&g, 5)) {
        case 0: line(&g, "retlw\t%u", pick(&g, 256)); break;
        case 4: { // a test that jumps over a retlw
            const std::string l = new_label(&g);
            line(&g, "%s\t0x%X,%u,c", pick(&g, 2) ? "btfsc" : "btfss", data_reg(&g), pick(&g, 8));
            line(&g, "goto\t%s", l.c_str());
            line(&g, "retlw\t%u", pick(&g, 256));
            put_label(&g, l);
            if (pick(&g, 2)) {
                straight(&g);
                line(&g, "return");
            } else {
                line(&g, "retlw\t%u", pick(&g, 256));
            }
            break;
        }
        case 1: // a call just before the return
            call(&g, i);
            line(&g, "return");
            break;
        case 2: { // a jump to the return
            const std::string l = new_label(&g);
            line(&g, "%s\t%s", pick(&g, 2) ? "goto" : "bz", l.c_str());
            straight(&g);
            if (pick(&g, 2))
                line(&g, "bsf\t0x3,%u,c", 5 + pick(&g, 3));
            put_label(&g, l);
            line(&g, "return");
            break;
        }
        default: line(&g, "return"); break;
        }
    }
    g.out += prefix + "T:\n";
    line(&g, "db\t0x%X,0x%X,0x%X,0x%X", pick(&g, 256), pick(&g, 256), pick(&g, 256), pick(&g, 256));
    return g.out;
}

namespace {

// Pieces of the reload programs: loads of TBLPTRH and of FSR0 from a
// register and a constant, often of the value already there, and the reads
// and changes between them that keep or spoil it. The pointer register
// holds 20h to 23h, so that FSR0 stays on plain RAM away from the counters
// wherever it is written through; a load from another register only reads.
void table_load(gen_t *g, unsigned k)
{
    line(g, "movlw\tlow (%sT+%u)", g->prefix.c_str(), k);
    line(g, "movwf\t0xFF6,c");
    line(g, "movlw\thigh (%sT+%u)", g->prefix.c_str(), k);
    line(g, "movwf\t0xFF7,c");
    // addresses move with the code: none stays in W
    line(g, "movlw\t%u", pick(g, 256));
}

void fsr_load(gen_t *g, unsigned reg, unsigned k)
{
    if (pick(g, 3) == 1) {
        if (k == 0 && pick(g, 2)) {
            line(g, "movff\t0x%X,0xFE9", reg);
            // now and then the low byte alone, as after a reload lost its clrf
            if (pick(g, 4))
                line(g, "clrf\t0xFEA,c");
            return;
        }
        if (k == 0)
            line(g, "movf\t0x%X,w,c", reg);
        else
            line(g, "%s\t0x%X,w,c", k == 1 ? "incf" : "decf", reg);
    } else {
        line(g, "movlw\t%u", k);
        line(g, "addwf\t0x%X,w,c", reg);
    }
    line(g, "movwf\t0xFE9,c");
    line(g, "clrf\t0xFEA,c");
}

// The pointer register back on 20h to 23h after something may have changed it.
void keep_range(gen_t *g, unsigned reg)
{
    line(g, "movlw\t3");
    line(g, "andwf\t0x%X,f,c", reg);
    line(g, "bsf\t0x%X,5,c", reg);
}

const unsigned CALLEES = 4;

// A routine in a psect of its own, which a call may leave the pointers to
// or spoil them in: through the pointer register, FSR0, TBLPTRH (to the
// second table, so that a lost reload reads other bytes), a write through
// a pointer, or a call of a routine of a lower number.
void callee(gen_t *g, unsigned i, unsigned reg)
{
    const std::string name = g->prefix + "C" + std::to_string(i);
    g->out += "\tpsect\ttext_" + name + ",class=CODE\n" + name + ":\n";
    for (unsigned n = 1 + pick(g, 2); n; n--)
        switch (pick(g, i ? 7 : 6)) {
        case 0: case 1:
            line(g, "movf\t0x%X,w,c", data_reg(g));
            line(g, "addwf\t0x%X,f,c", data_reg(g));
            break;
        case 2:
            line(g, "incf\t0x%X,f,c", reg);
            keep_range(g, reg);
            break;
        case 3:
            line(g, "movf\t%s,w,c", pick(g, 2) ? "0xFEE" : "0xFEF");
            line(g, "addwf\t0x%X,f,c", data_reg(g));
            break;
        case 4:
            line(g, "movlw\thigh %sT2", g->prefix.c_str());
            line(g, "movwf\t0xFF7,c");
            line(g, "movlw\t%u", pick(g, 256));
            break;
        case 5: // through another pointer, to a byte of the data
            line(g, "lfsr\t1,0x%X", data_reg(g));
            line(g, "incf\t0xFE7,f,c");
            break;
        default:
            line(g, "call\t%sC%u", g->prefix.c_str(), pick(g, i));
            break;
        }
    line(g, "return");
    g->out += "\tpsect\ttext\n";
}

void reload_item(gen_t *g, unsigned reg, unsigned depth)
{
    static const char *const via[] = {"0xFEF", "0xFEE", "0xFED", "0xFEC"};
    switch (pick(g, 9)) {
    case 0: table_load(g, pick(g, 4)); return;
    case 1: // the high byte again, maybe of the same address
        line(g, "movlw\thigh (%sT+%u)", g->prefix.c_str(), pick(g, 4));
        line(g, "movwf\t0xFF7,c");
        line(g, "movlw\t%u", pick(g, 256));
        return;
    case 2:
        line(g, "tblrd\t%s", pick(g, 3) ? "*" : "*+");
        line(g, "movf\t0xFF5,w,c");
        line(g, "addwf\t0x%X,f,c", data_reg(g));
        return;
    case 3: // from the pointer register, or now and then from another
        fsr_load(g, pick(g, 5) ? reg : data_reg(g), pick(g, 2) ? pick(g, 3) : 255);
        return;
    case 4: // a read through FSR0, maybe moving it
        if (pick(g, 4) == 0) {
            line(g, "movlw\t%u", pick(g, 3));
            line(g, "movf\t0xFEB,w,c");
        } else {
            line(g, "movf\t%s,w,c", via[pick(g, 4)]);
        }
        line(g, "addwf\t0x%X,f,c", data_reg(g));
        return;
    case 5: // the pointer register or the pointed-to byte changed
        if (pick(g, 2)) {
            line(g, "%s\t0x%X,f,c", pick(g, 2) ? "incf" : "decf", reg);
        } else {
            fsr_load(g, reg, pick(g, 3));
            line(g, "incf\t%s,f,c", via[pick(g, 2)]);
        }
        keep_range(g, reg);
        return;
    case 6: { // a join: both ways, or the way around a load
        const std::string l = new_label(g);
        line(g, "%s\t0x%X,%u,c", pick(g, 2) ? "btfsc" : "btfss", data_reg(g), pick(g, 8));
        line(g, "%s\t%s", pick(g, 2) ? "bra" : "goto", l.c_str());
        if (pick(g, 2))
            fsr_load(g, reg, pick(g, 3));
        else
            table_load(g, pick(g, 4));
        put_label(g, l);
        return;
    }
    case 7: { // a counted loop of loads and reads
        if (depth >= MAX_DEPTH) {
            line(g, "nop");
            return;
        }
        const unsigned counter = COUNTER + depth;
        const std::string l = new_label(g);
        line(g, "movlw\t%u", 1 + pick(g, 3));
        line(g, "movwf\t0x%X,c", counter);
        put_label(g, l);
        for (unsigned n = 1 + pick(g, 4); n; n--)
            reload_item(g, reg, depth + 1);
        line(g, "decfsz\t0x%X,f,c", counter);
        line(g, "bra\t%s", l.c_str());
        return;
    }
    default:
        if (pick(g, 3) == 0 && g->subs) {
            line(g, "call\t%sS0", g->prefix.c_str());
        } else if (pick(g, 3) == 0) {
            line(g, "call\t%sC%u", g->prefix.c_str(), pick(g, CALLEES));
        } else {
            simple(g);
            keep_range(g, reg);
        }
        return;
    }
}

} // namespace

std::string zsim_genReloads(uint32_t seed, const std::string &prefix, std::vector<std::string> *psects)
{
    gen_t g = {seed ^ 0x5EEDF5A0u, "", 0, 0, {false}, prefix};
    g.subs = pick(&g, 2);
    const unsigned reg = REGS[1 + pick(&g, DATA_COUNT - 1)];
    g.out = "\tglobal\t" + prefix + "start\n" + prefix + "start:\n";
    for (unsigned r : REGS) {
        line(&g, "movlw\t%u", r == reg ? 0x20 + pick(&g, 4) : pick(&g, 256));
        line(&g, "movwf\t0x%X,c", r);
    }
    line(&g, "clrf\t0xFF8,c");
    table_load(&g, pick(&g, 4));
    fsr_load(&g, reg, pick(&g, 3));
    for (unsigned n = 6 + pick(&g, 12); n; n--)
        reload_item(&g, reg, 0);
    // the pointers are part of the result: FSR0 itself, and the byte at the
    // table pointer (its address moves with the code)
    line(&g, "movff\t0xFE9,0x7A");
    line(&g, "movff\t0xFEA,0x7B");
    line(&g, "tblrd\t*");
    line(&g, "movff\t0xFF5,0x7C");
    line(&g, "sleep");
    line(&g, "movwf\t0x7E,c");
    line(&g, "movff\t0xFD8,0x7F");
    line(&g, "sleep");
    if (g.subs) {
        // a subroutine that moves both pointers
        g.out += prefix + "S0:\n";
        line(&g, "incf\t0xFF7,f,c");
        line(&g, "decf\t0xFF7,f,c");
        line(&g, "movf\t0xFEE,w,c");
        // flags of the RAM byte, not of the table's address
        line(&g, "addlw\t0");
        line(&g, "return");
    }
    for (unsigned i = 0; i < CALLEES; i++) {
        callee(&g, i, reg);
        psects->push_back("text_" + prefix + "C" + std::to_string(i));
    }
    // on a page of its own, so that the high byte of every address the
    // reads reach is the same wherever the code puts the table; longer than
    // the steps of the reads in the loops can reach
    for (const char *name : {"T", "T2"}) {
        line(&g, "align\t256");
        g.out += prefix + name + ":\n";
        for (unsigned row = 0; row < 12; row++)
            line(&g, "db\t0x%X,0x%X,0x%X,0x%X,0x%X,0x%X,0x%X,0x%X", pick(&g, 256), pick(&g, 256), pick(&g, 256),
                 pick(&g, 256), pick(&g, 256), pick(&g, 256), pick(&g, 256), pick(&g, 256));
    }
    return g.out;
}

// Programs for the inliner: the subroutines of zsim_genProgram in psects
// of their own, every one ending in an "__end_of" label, some with the
// inline flag (and the small others candidates of -auto_inline). The main
// line and the table are in "text_" + prefix + "main".
std::string zsim_genInlineProgram(uint32_t seed, const std::string &prefix, std::vector<std::string> *psects)
{
    const std::string text = zsim_genProgram(seed, prefix);
    // the main line in a psect of its own too, so that a batch can place
    // every program's psects together, in reach of its rcalls
    std::string part = prefix + "main", home = "text_" + part;
    std::string out = "\tpsect\t" + home + ",class=CODE\n";
    psects->push_back(home);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        at = end;
        if (line == "\tpsect\ttext\n")
            continue;
        // an rcall keeps its caller from being copied: on odd seeds calls only
        if (seed % 2 && line.rfind("\trcall\t", 0) == 0) {
            out += "\tcall\t" + line.substr(7);
            continue;
        }
        const bool sub = line.rfind(prefix + "S", 0) == 0 && line.size() > prefix.size() + 2 &&
                         line.compare(line.size() - 2, 2, ":\n") == 0 &&
                         line.find_first_not_of("0123456789", prefix.size() + 1) == line.size() - 2;
        const bool table = line == prefix + "T:\n";
        if (sub || table) {
            out += "__end_of_" + part + ":\n";
            if (sub) {
                part = line.substr(0, line.size() - 2);
                const unsigned i = static_cast<unsigned>(std::stoul(part.substr(prefix.size() + 1)));
                const std::string psect = "text_" + part;
                psects->push_back(psect);
                out += "\tpsect\t" + psect + ",class=CODE" + ((seed + i) % 3 ? ",inline" : "") + "\n";
            } else {
                out += "\tpsect\t" + home + "\n";
            }
        }
        out += line;
    }
    return out;
}

// Procedural abstraction: programs that put down the same few units of code
// in several places, in the main line and in subroutines. A unit is made
// again from its own seed each time, with labels of its own, so that the
// copies have the same shape.
std::string zsim_genRepeats(uint32_t seed, const std::string &prefix)
{
    gen_t g = {seed ^ 0xA5A5F00Du, "", 0, 0, {}, prefix};
    g.subs = 1 + pick(&g, MAX_SUBS);
    for (unsigned i = 0; i < g.subs; i++)
        g.fast.push_back(pick(&g, 4) == 0);
    std::vector<uint32_t> units(1 + pick(&g, 3));
    for (uint32_t &u : units)
        u = next(&g);
    auto put_unit = [&g, &units](unsigned depth, unsigned from_sub) {
        gen_t u = {units[pick(&g, static_cast<unsigned>(units.size()))], "", g.labels, g.subs, g.fast, g.prefix};
        block(&u, depth, from_sub, 3 + pick(&u, 4));
        g.labels = u.labels;
        g.out += u.out;
    };
    g.out = "\tglobal\t" + prefix + "start\n" + prefix + "start:\n";
    for (unsigned r : REGS) {
        line(&g, "movlw\t%u", pick(&g, 256));
        line(&g, "movwf\t0x%X,c", r);
    }
    for (unsigned n = 3 + pick(&g, 4); n; n--)
        if (pick(&g, 3))
            put_unit(0, ~0u);
        else
            block(&g, 0, ~0u, 1 + pick(&g, 2));
    line(&g, "sleep");
    line(&g, "movwf\t0x7E,c");
    line(&g, "movff\t0xFD8,0x7F");
    line(&g, "sleep");
    for (unsigned i = 0; i < g.subs; i++) {
        g.out += prefix + "S" + std::to_string(i) + ":\n";
        put_unit(MAX_DEPTH, g.fast[i] ? g.subs : i);
        if (g.fast[i])
            line(&g, "return\t1");
        else if (pick(&g, 3))
            line(&g, "return");
        else
            line(&g, "retlw\t%u", pick(&g, 256));
    }
    g.out += prefix + "T:\n";
    line(&g, "db\t0x%X,0x%X,0x%X,0x%X", pick(&g, 256), pick(&g, 256), pick(&g, 256), pick(&g, 256));
    return g.out;
}
