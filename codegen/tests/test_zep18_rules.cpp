// The shipped ZEP18 rules (rules/zep18.rules) on hand-built statement trees
// of globals: each family of rules generates one program that runs on the
// simulator, and the results in RAM are compared with what the C means
// with a 16-bit int.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alloc.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "cg_interim.h"
#include "cgen_rewrite.h"
#include "struct_fixture.h"
#include "lex.h"
#include "mach.h"
#include "ptrflags.h"
#include "regs.h"
#include "scratch.h"
#include "stmt_lower.h"
#include "switch.h"
#include "sym.h"
#include "trees.h"
#include "vector.h"
#include "zep18_pred.h"
#include "zsim_harness.h"

namespace {

std::string rtOut;

void rtCapture(const char *text, size_t n)
{
    rtOut.append(text, n);
}

// The operand types: p1 code, size, signedness, and the suffix of the
// globals _a<s>, _b<s>, _c<s>.
struct RtType {
    const char *p1, *suffix;
    uint32_t size;
    bool isSigned;
};
const RtType RT_TYPES[] = {{"uc", "uc", 1, false}, {"c", "sc", 1, true},  {"ui", "ui", 2, false},
                           {"i", "si", 2, true},   {"utx", "ut", 3, false}, {"tx", "st", 3, true},
                           {"ul", "ul", 4, false}, {"l", "sl", 4, true}};

// Every global has four bytes, from 020h up in the access bank; with the
// banked placement _a<s> lies in bank 4 (from 400h, below the access RAM's
// low bytes) and _b<s> in bank 5 (from 5A0h).
struct RtVar {
    std::string name;
    uint32_t addr, size;
};
std::vector<RtVar> rtVars;

// Const data in program memory, placed after the code in one 256-byte
// page that starts at __Lsmallconst; the table pointer's upper bytes are
// preset to that page, as the start-up code of the small const model does.
std::string rtProgData;

// The spaces of the globals: the access RAM and the banks they lie in.
sym_varspace_t rtSpaces[7];

sym_varspace_t *rtSpaceAt(uint32_t addr)
{
    sym_varspace_t &v = rtSpaces[addr < 0x60 ? 6 : addr / 256];
    v.v_name = "rt";
    v.v_ram = 1;
    v.v_bank = addr < 0x60 ? BANK_ACCESS : static_cast<int32_t>(addr / 256);
    return &v;
}

// A global at an address: its space, and where the run finds it.
void rtPlace(const std::string &name, uint32_t addr, uint32_t size)
{
    if (sym_symbol_t *s = symLookup(name.c_str()))
        s->s_space = rtSpaceAt(addr);
    rtVars.push_back({name, addr, size});
}

// The code generator's own bank selection: a movlb only where the bank
// last selected on the straight line does not hold, so that a template
// whose paths join with different banks must forget the bank at the join
// (every case starts with bank 7 selected and the bank not known).
class RulesTest : public CodegenTest, public ::testing::WithParamInterface<bool> {
protected:
    const cgen_tables_t *previous = nullptr;
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
        emit_reset();
        rtOut.clear();
        emit_setWriter(rtCapture);
        emit_setPsectCheck([](bool) {});
        previous = cgen_install(nullptr);
        data_stack_model = STACK_COMPILED;
        regReset();
        mach_regSetup();
        expand_reset();
        ptrflags_init();
        rtVars.clear();
        rtProgData.clear();
        const bool banked = GetParam();
        uint32_t addr = 0x20, bank4 = 0x400, bank5 = 0x5A0;
        for (const RtType &t : RT_TYPES)
            for (const char *base : {"_a", "_b", "_c"}) {
                const std::string name = std::string(base) + t.suffix;
                declareVar(name.c_str(), t.p1, 'g');
                uint32_t &at = !banked || base[1] == 'c' ? addr : base[1] == 'a' ? bank4 : bank5;
                rtPlace(name, at, t.size);
                at += 4;
            }
        forgetBank();
    }
    void TearDown() override
    {
        suppress_output = false;
        cg_curfunc = nullptr;
        cgen_install(previous);
        emit_reset();
        regReset();
        ptrflags_reset();
        CodegenTest::TearDown();
    }
};

const RtVar &rtVar(const std::string &name)
{
    for (const RtVar &v : rtVars)
        if (v.name == name)
            return v;
    ADD_FAILURE() << "no variable " << name;
    return rtVars[0];
}

trees_node_t *rtId(const std::string &name)
{
    sym_symbol_t *s = symLookup(name.c_str());
    trees_node_t *n = cgNode(ID, nullptr);
    n->t_sym = s;
    n->t_type = s->s_type;
    return n;
}

trees_node_t *rtConst(int64_t v, const char *type)
{
    trees_node_t *n = cgNode(CONST, type);
    n->t_val = v;
    return n;
}

// The value of size bytes as C sees it: sign-extended when signed.
int64_t rtValue(uint64_t v, uint32_t size, bool isSigned)
{
    const uint64_t mask = size >= 8 ? ~0ull : (1ull << (8 * size)) - 1;
    v &= mask;
    if (isSigned && size < 8 && (v >> (8 * size - 1)))
        v |= ~mask;
    return static_cast<int64_t>(v);
}

std::string rtHex(uint32_t v)
{
    char buf[16];
    snprintf(buf, sizeof buf, "0%Xh", v);
    return buf;
}

// One case: the globals set first, the statements, then the bytes of the
// result variable kept (or W when the result is a branch outcome).
struct RtCase {
    std::vector<std::pair<std::string, uint64_t>> inits;
    std::string code;
    std::string result; // the variable copied out; empty: W holds the byte
    uint64_t want = 0;
    uint32_t wantSize = 1;
    std::string what;
};

std::string rtSetup(const RtCase &c)
{
    std::string s;
    for (const auto &[name, value] : c.inits) {
        const RtVar &v = rtVar(name);
        for (uint32_t b = 0; b < 4; b++)
            s += "\tmovlw\t" + std::to_string((value >> (8 * b)) & 0xFF) + "\n\tmovff\twreg," + rtHex(v.addr + b) + "\n";
    }
    return s;
}

std::string rtGen(trees_node_t *stmt)
{
    rtOut.clear();
    forgetBank(); // each case starts with another bank selected
    genExpr(stmt);
    emitEndLine();
    return rtOut;
}

// All cases in one program; each one's result goes to 0100h + 4 * index.
void rtRunProgram(const std::vector<RtCase> &cases, const std::string &family)
{
    std::string source = "\tpsect text\nstatus\tequ\t0FD8h\nwreg\tequ\t0FE8h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\n"
                         "indf0\tequ\t0FEFh\npostinc0\tequ\t0FEEh\npostdec0\tequ\t0FEDh\nplusw0\tequ\t0FEBh\n"
                         "tablat\tequ\t0FF5h\ntblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\n"
                         "prodl\tequ\t0FF3h\nskipnz\tmacro\n\tbtfsc\tstatus,2\nendm\n";
    for (const RtVar &v : rtVars)
        source += v.name + "\tequ\t" + rtHex(v.addr) + "\n";
    if (!rtProgData.empty())
        source += "\tmovlw\thigh(__Lsmallconst)\n\tmovwf\ttblptrh,c\n\tmovlw\tlow highword(__Lsmallconst)\n"
                  "\tmovwf\ttblptru,c\n";
    for (size_t i = 0; i < cases.size(); i++) {
        const RtCase &c = cases[i];
        source += "; case " + std::to_string(i) + ": " + c.what + "\n" + rtSetup(c) + "\tmovlb\t7\n" + c.code;
        const uint32_t at = 0x100 + 4 * static_cast<uint32_t>(i);
        if (c.result.empty()) {
            source += "\tmovff\twreg," + rtHex(at) + "\n";
        } else {
            const RtVar &v = rtVar(c.result);
            for (uint32_t b = 0; b < v.size; b++)
                source += "\tmovff\t" + rtHex(v.addr + b) + "," + rtHex(at + b) + "\n";
        }
    }
    source += "\tsleep\n";
    if (!rtProgData.empty())
        source += "\talign\t256\n__Lsmallconst:\n" + rtProgData;
    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = 400000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << family << "\n" << r.messages << source.substr(0, 4000);
    EXPECT_EQ(r.messages, "") << family;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << family;
    int wrong = 0;
    for (size_t i = 0; i < cases.size() && wrong < 10; i++) {
        const RtCase &c = cases[i];
        uint64_t got = 0;
        for (uint32_t b = 0; b < c.wantSize; b++)
            got |= static_cast<uint64_t>(r.ram[0x100 + 4 * i + b]) << (8 * b);
        const uint64_t mask = c.wantSize >= 8 ? ~0ull : (1ull << (8 * c.wantSize)) - 1;
        if (got != (c.want & mask)) {
            ADD_FAILURE() << family << " case " << i << " (" << c.what << "): got 0x" << std::hex << got
                          << " want 0x" << (c.want & mask) << "\n"
                          << c.code;
            wrong++;
        }
    }
}

// A family too large for the RAM of one program runs as several.
void rtRun(const std::vector<RtCase> &cases, const std::string &family)
{
    // The results stay below the banked globals.
    constexpr size_t PER_PROGRAM = 150;
    for (size_t from = 0; from < cases.size(); from += PER_PROGRAM) {
        const std::vector<RtCase> part(cases.begin() + static_cast<std::ptrdiff_t>(from),
                                       cases.begin() + static_cast<std::ptrdiff_t>(std::min(cases.size(), from + PER_PROGRAM)));
        rtRunProgram(part, family + (from ? " " + std::to_string(from / PER_PROGRAM) : ""));
    }
}

std::string rtName(const char *base, const RtType &t)
{
    return std::string(base) + t.suffix;
}

// The C result of a op b in the type t (the operands already of that type;
// the usual conversions of a 16-bit int give the same bits after the
// store back into t).
uint64_t rtApply(uint32_t op, int64_t a, int64_t b)
{
    switch (op) {
    case PLUS:
    case ASPLUS:
        return static_cast<uint64_t>(a + b);
    case MINUS:
    case ASMINUS:
        return static_cast<uint64_t>(a - b);
    case AND:
    case ASAND:
        return static_cast<uint64_t>(a & b);
    case OR:
    case ASOR:
        return static_cast<uint64_t>(a | b);
    default:
        return static_cast<uint64_t>(a ^ b);
    }
}

TEST_P(RulesTest, AssignmentOfConstantsAndVariablesRuns)
{
    // 0Bh and 0B5h: hexadecimal constants that start like the binary prefix.
    const uint64_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x1234, 0xFFFF, 0x800000, 0x12345678, 0xFFFFFFFF, 0x0B, 0xB5B1};
    std::vector<RtCase> cases;
    for (const RtType &t : RT_TYPES)
        for (uint64_t v : values) {
            const int64_t cv = rtValue(v, t.size, t.isSigned);
            RtCase c;
            c.inits = {{rtName("_a", t), 0xA5A5A5A5}};
            c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), rtConst(cv, t.p1)));
            c.result = rtName("_a", t);
            c.want = static_cast<uint64_t>(cv);
            c.wantSize = t.size;
            c.what = std::string(t.p1) + " = constant " + std::to_string(cv);
            cases.push_back(c);
            RtCase d;
            d.inits = {{rtName("_a", t), 0x5A5A5A5A}, {rtName("_b", t), v}};
            d.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), rtId(rtName("_b", t))));
            d.result = rtName("_a", t);
            d.want = v;
            d.wantSize = t.size;
            d.what = std::string(t.p1) + " = variable";
            cases.push_back(d);
        }
    rtRun(cases, "assignment");
    EXPECT_EQ(cg_count("(712)"), 0);
}

TEST_P(RulesTest, ArithmeticAndCompoundAssignmentRun)
{
    // The issue's cases first, then pairs at the carry and sign boundaries.
    const uint64_t pairs[][2] = {{200, 100},          {0x80, 1},        {0x7FFF, 1},     {0x12345678, 0x0FEDCBA9},
                                 {0x7FFFFF, 1},       {0, 1},           {0xFF, 0xFF},    {0x0F0F, 0xFFFF},
                                 {0xFFFFFFFF, 1},     {0x10000, 1},     {3, 0xFF},       {0x800000, 0x7FFFFF}};
    std::vector<RtCase> cases;
    for (uint32_t op : {PLUS, MINUS, AND, OR, XOR})
        for (const RtType &t : RT_TYPES)
            for (const auto &p : pairs)
                for (int form = 0; form < 4; form++) {
                    // y op z, y op constant, constant op z (not for -), x op= z
                    if (form == 2 && op == MINUS)
                        continue;
                    const int64_t a = rtValue(p[0], t.size, t.isSigned), b = rtValue(p[1], t.size, t.isSigned);
                    RtCase c;
                    c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {rtName("_b", t), p[0]}, {rtName("_c", t), p[1]}};
                    trees_node_t *y = form == 2 ? rtConst(a, t.p1) : rtId(rtName("_b", t));
                    trees_node_t *z = form == 1 ? rtConst(b, t.p1) : rtId(rtName("_c", t));
                    if (form == 3) {
                        const uint32_t asop = op == PLUS    ? ASPLUS
                                              : op == MINUS ? ASMINUS
                                              : op == AND   ? ASAND
                                              : op == OR    ? ASOR
                                                            : ASXOR;
                        c.inits[0].second = p[0];
                        c.code = rtGen(cgNode(asop, t.p1, rtId(rtName("_a", t)), z));
                    } else {
                        c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), cgNode(op, t.p1, y, z)));
                    }
                    c.result = rtName("_a", t);
                    c.want = rtApply(op, a, b);
                    c.wantSize = t.size;
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " form " + std::to_string(form);
                    cases.push_back(c);
                }
    rtRun(cases, "arithmetic");
    EXPECT_EQ(cg_count("(712)"), 0);
}

TEST_P(RulesTest, ComplementAndNegationRun)
{
    const uint64_t values[] = {0, 1, 0x0F0F, 0x80, 0x7FFF, 0x8000, 0x7FFFFF, 0x80000000, 0xFFFFFFFF};
    std::vector<RtCase> cases;
    for (uint32_t op : {COMPL, NEG})
        for (const RtType &t : RT_TYPES)
            for (uint64_t v : values) {
                const int64_t a = rtValue(v, t.size, t.isSigned);
                RtCase c;
                c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {rtName("_b", t), v}};
                c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), cgNode(op, t.p1, rtId(rtName("_b", t)))));
                c.result = rtName("_a", t);
                c.want = op == COMPL ? static_cast<uint64_t>(~a) : static_cast<uint64_t>(-a);
                c.wantSize = t.size;
                c.what = std::string(t.p1) + " " + lex_opspell[op];
                cases.push_back(c);
            }
    rtRun(cases, "complement and negation");
}

TEST_P(RulesTest, ConversionsRun)
{
    const uint64_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x1234, 0x8000, 0xFFFF, 0x7FFFFF, 0x800000, 0x89ABCDEF};
    std::vector<RtCase> cases;
    for (const RtType &to : RT_TYPES)
        for (const RtType &from : RT_TYPES) {
            if (to.size == from.size)
                continue;
            for (uint64_t v : values) {
                const int64_t a = rtValue(v, from.size, from.isSigned);
                RtCase c;
                c.inits = {{rtName("_a", to), 0xA5A5A5A5}, {rtName("_b", from), v}};
                c.code = rtGen(cgNode(ASSIGN, to.p1, rtId(rtName("_a", to)),
                                      cgNode(CONV, to.p1, rtId(rtName("_b", from)))));
                c.result = rtName("_a", to);
                c.want = static_cast<uint64_t>(a);
                c.wantSize = to.size;
                c.what = std::string("(") + to.p1 + ")" + from.p1;
                cases.push_back(c);
            }
        }
    rtRun(cases, "conversions");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// ---- 64-bit integers
// The long long globals _a/_b/_c with the suffixes sq and uq, 8 bytes each,
// after the narrower ones: in the access placement from 080h (bank 0),
// banked _a in bank 4 and _b in bank 5 after theirs. The run-time
// routines' parameters and scratch lie in bank 3, below which the results
// stay, 8 bytes a case.
struct LlType {
    const char *p1, *suffix;
    bool isSigned;
};
const LlType LL_TYPES[] = {{"uo", "uq", false}, {"o", "sq", true}};
constexpr uint32_t LL_AREA = 0x300;

// 64-bit integers enabled and in use for one test, off again after it.
struct LlEnabled {
    LlEnabled() { longLongLevel = LONGLONG_ENABLED | LONGLONG_USED; }
    ~LlEnabled() { longLongLevel = 0; }
};

void llDeclare(bool banked)
{
    uint32_t addr = 0x80, bank4 = 0x420, bank5 = 0x5C0;
    for (const LlType &t : LL_TYPES)
        for (const char *base : {"_a", "_b", "_c"}) {
            const std::string name = std::string(base) + t.suffix;
            sym_symbol_t *s = declareVar(name.c_str(), t.p1, 'g');
            ASSERT_EQ(typeSize(s->s_type), 8u) << name;
            uint32_t &at = !banked || base[1] == 'c' ? addr : base[1] == 'a' ? bank4 : bank5;
            rtPlace(name, at, 8);
            at += 8;
        }
}

std::string llName(const char *base, const LlType &t)
{
    return std::string(base) + t.suffix;
}

// All cases in one program, each result at 0100h + 8 * index; tail (the
// routines the cases call) follows the program's end.
void llRunProgram(const std::vector<RtCase> &cases, const std::string &family, const std::string &tail)
{
    std::string source = "\tpsect text\nstatus\tequ\t0FD8h\nwreg\tequ\t0FE8h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\n"
                         "indf0\tequ\t0FEFh\npostinc0\tequ\t0FEEh\npostdec0\tequ\t0FEDh\nplusw0\tequ\t0FEBh\n"
                         "tablat\tequ\t0FF5h\ntblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\n"
                         "prodl\tequ\t0FF3h\nskipnz\tmacro\n\tbtfsc\tstatus,2\nendm\n";
    for (const RtVar &v : rtVars)
        source += v.name + "\tequ\t" + rtHex(v.addr) + "\n";
    for (size_t i = 0; i < cases.size(); i++) {
        const RtCase &c = cases[i];
        source += "; case " + std::to_string(i) + ": " + c.what + "\n";
        for (const auto &[name, value] : c.inits) {
            const RtVar &v = rtVar(name);
            for (uint32_t b = 0; b < std::max(4u, v.size); b++)
                source += "\tmovlw\t" + std::to_string((value >> (8 * b)) & 0xFF) + "\n\tmovff\twreg," +
                          rtHex(v.addr + b) + "\n";
        }
        source += "\tmovlb\t7\n" + c.code;
        const uint32_t at = 0x100 + 8 * static_cast<uint32_t>(i);
        if (c.result.empty()) {
            source += "\tmovff\twreg," + rtHex(at) + "\n";
        } else {
            const RtVar &v = rtVar(c.result);
            for (uint32_t b = 0; b < v.size; b++)
                source += "\tmovff\t" + rtHex(v.addr + b) + "," + rtHex(at + b) + "\n";
        }
    }
    source += "\tsleep\n" + tail;
    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = 2000000;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << family << "\n" << r.messages << source.substr(0, 4000);
    EXPECT_EQ(r.messages, "") << family;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << family;
    int wrong = 0;
    for (size_t i = 0; i < cases.size() && wrong < 10; i++) {
        const RtCase &c = cases[i];
        uint64_t got = 0;
        for (uint32_t b = 0; b < c.wantSize; b++)
            got |= static_cast<uint64_t>(r.ram[0x100 + 8 * i + b]) << (8 * b);
        const uint64_t mask = c.wantSize >= 8 ? ~0ull : (1ull << (8 * c.wantSize)) - 1;
        if (got != (c.want & mask)) {
            ADD_FAILURE() << family << " case " << i << " (" << c.what << "): got 0x" << std::hex << got
                          << " want 0x" << (c.want & mask) << "\n"
                          << c.code;
            wrong++;
        }
    }
}

void llRun(const std::vector<RtCase> &cases, const std::string &family, const std::string &tail = "")
{
    constexpr size_t PER_PROGRAM = (LL_AREA - 0x100) / 8;
    for (size_t from = 0; from < cases.size(); from += PER_PROGRAM) {
        const std::vector<RtCase> part(cases.begin() + static_cast<std::ptrdiff_t>(from),
                                       cases.begin() + static_cast<std::ptrdiff_t>(std::min(cases.size(), from + PER_PROGRAM)));
        llRunProgram(part, family + (from ? " " + std::to_string(from / PER_PROGRAM) : ""), tail);
    }
}

// Values at the carry, sign and 32-bit boundaries, and bytes that differ
// all the way up.
const uint64_t LL_VALUES[] = {0,
                              1,
                              0xFFFFFFFF,
                              0x100000000,
                              0x7FFFFFFFFFFFFFFF,
                              0x8000000000000000,
                              0xFFFFFFFFFFFFFFFF,
                              0x0123456789ABCDEF,
                              0xFEDCBA9876543210,
                              0x00000000000000FF};

TEST_P(RulesTest, LongLongAssignmentAndArithmeticRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    std::vector<RtCase> cases;
    for (const LlType &t : LL_TYPES)
        for (uint64_t v : LL_VALUES) {
            RtCase c;
            c.inits = {{llName("_a", t), 0xA5A5A5A5A5A5A5A5}};
            c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), rtConst(static_cast<int64_t>(v), t.p1)));
            c.result = llName("_a", t);
            c.want = v;
            c.wantSize = 8;
            c.what = std::string(t.p1) + " = constant";
            cases.push_back(c);
            RtCase d;
            d.inits = {{llName("_a", t), 0x5A5A5A5A5A5A5A5A}, {llName("_b", t), v}};
            d.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), rtId(llName("_b", t))));
            d.result = llName("_a", t);
            d.want = v;
            d.wantSize = 8;
            d.what = std::string(t.p1) + " = variable";
            cases.push_back(d);
            for (uint32_t op : {COMPL, NEG}) {
                RtCase e;
                e.inits = {{llName("_a", t), 0x5A5A5A5A5A5A5A5A}, {llName("_b", t), v}};
                e.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), cgNode(op, t.p1, rtId(llName("_b", t)))));
                e.result = llName("_a", t);
                e.want = op == COMPL ? ~v : 0 - v;
                e.wantSize = 8;
                e.what = std::string(t.p1) + " " + lex_opspell[op];
                cases.push_back(e);
            }
        }
    // 0xFFFFFFFF + 1 first: the carry out of the low long.
    const uint64_t pairs[][2] = {{0xFFFFFFFF, 1},
                                 {0xFFFFFFFFFFFFFFFF, 1},
                                 {0x0123456789ABCDEF, 0xFEDCBA9876543210},
                                 {0x7FFFFFFFFFFFFFFF, 1},
                                 {0x100000000, 1},
                                 {0, 1},
                                 {0x8000000000000000, 0x8000000000000000},
                                 {0x00FF00FF00FF00FF, 0x0F0F0F0F0F0F0F0F}};
    for (uint32_t op : {PLUS, MINUS, AND, OR, XOR})
        for (const LlType &t : LL_TYPES)
            for (const auto &p : pairs)
                for (int form = 0; form < 5; form++) {
                    // y op z, y op constant, constant op z (not for -), x op= z, x op= constant
                    if (form == 2 && op == MINUS)
                        continue;
                    const int64_t a = static_cast<int64_t>(p[0]), b = static_cast<int64_t>(p[1]);
                    RtCase c;
                    c.inits = {{llName("_a", t), 0xA5A5A5A5A5A5A5A5}, {llName("_b", t), p[0]}, {llName("_c", t), p[1]}};
                    trees_node_t *y = form == 2 ? rtConst(a, t.p1) : rtId(llName("_b", t));
                    trees_node_t *z = form == 1 || form == 4 ? rtConst(b, t.p1) : rtId(llName("_c", t));
                    if (form >= 3) {
                        const uint32_t asop = op == PLUS    ? ASPLUS
                                              : op == MINUS ? ASMINUS
                                              : op == AND   ? ASAND
                                              : op == OR    ? ASOR
                                                            : ASXOR;
                        c.inits[0].second = p[0];
                        c.code = rtGen(cgNode(asop, t.p1, rtId(llName("_a", t)), z));
                    } else {
                        c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), cgNode(op, t.p1, y, z)));
                    }
                    c.result = llName("_a", t);
                    c.want = rtApply(op, a, b);
                    c.wantSize = 8;
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " form " + std::to_string(form);
                    cases.push_back(c);
                }
    llRun(cases, "64-bit arithmetic");
    EXPECT_EQ(cases[2 * 4 * std::size(LL_VALUES)].want, 0x100000000u);
    EXPECT_EQ(cg_count("(712)"), 0);
}

TEST_P(RulesTest, LongLongConversionsRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    const uint64_t values[] = {0, 0x7F, 0x80, 0xFF, 0x8000, 0xFFFF, 0x800000, 0x89ABCDEF, 0x7FFFFFFF,
                               0x0123456789ABCDEF, 0xFEDCBA9876543210};
    std::vector<RtCase> cases;
    for (const LlType &ll : LL_TYPES) {
        for (const RtType &t : RT_TYPES)
            for (uint64_t v : values) {
                // Widened to 64 bits, and narrowed from them.
                RtCase c;
                c.inits = {{llName("_a", ll), 0xA5A5A5A5A5A5A5A5}, {rtName("_b", t), v}};
                c.code = rtGen(cgNode(ASSIGN, ll.p1, rtId(llName("_a", ll)), cgNode(CONV, ll.p1, rtId(rtName("_b", t)))));
                c.result = llName("_a", ll);
                c.want = static_cast<uint64_t>(rtValue(v, t.size, t.isSigned));
                c.wantSize = 8;
                c.what = std::string("(") + ll.p1 + ")" + t.p1;
                cases.push_back(c);
                RtCase d;
                d.inits = {{rtName("_a", t), 0xA5A5A5A5}, {llName("_b", ll), v}};
                d.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), cgNode(CONV, t.p1, rtId(llName("_b", ll)))));
                d.result = rtName("_a", t);
                d.want = v;
                d.wantSize = t.size;
                d.what = std::string("(") + t.p1 + ")" + ll.p1;
                cases.push_back(d);
            }
        // Between the signed and the unsigned long long: the bits stay.
        const LlType &other = ll.isSigned ? LL_TYPES[0] : LL_TYPES[1];
        RtCase e;
        e.inits = {{llName("_a", ll), 0}, {llName("_b", other), 0x8123456789ABCDEF}};
        e.code = rtGen(cgNode(ASSIGN, ll.p1, rtId(llName("_a", ll)), cgNode(CONV, ll.p1, rtId(llName("_b", other)))));
        e.result = llName("_a", ll);
        e.want = 0x8123456789ABCDEF;
        e.wantSize = 8;
        e.what = std::string("(") + ll.p1 + ")" + other.p1;
        cases.push_back(e);
    }
    llRun(cases, "64-bit conversions");
    EXPECT_EQ(cg_count("(712)"), 0);
}

TEST_P(RulesTest, LongLongShiftsByConstantsRun)
{
    const uint64_t values[] = {1, 0x8000000000000001, 0xFEDCBA9876543210, 0x0000000080000000};
    const LlEnabled enabled;
    llDeclare(GetParam());
    std::vector<RtCase> cases;
    for (uint32_t op : {ASSHL, ASSHR, SHL, SHR})
        for (const LlType &t : LL_TYPES)
            for (uint32_t k : {1u, 2u, 7u, 8u, 31u, 32u, 33u, 63u})
                for (uint64_t v : values) {
                    const int64_t a = static_cast<int64_t>(v);
                    RtCase c;
                    if (op == ASSHL || op == ASSHR) {
                        c.inits = {{llName("_a", t), v}};
                        c.code = rtGen(cgNode(op, t.p1, rtId(llName("_a", t)), rtConst(k, "uc")));
                    } else {
                        c.inits = {{llName("_a", t), 0xA5A5A5A5A5A5A5A5}, {llName("_b", t), v}};
                        c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)),
                                              cgNode(op, t.p1, rtId(llName("_b", t)), rtConst(k, "uc"))));
                    }
                    c.result = llName("_a", t);
                    if (op == ASSHL || op == SHL)
                        c.want = v << k;
                    else if (t.isSigned)
                        c.want = static_cast<uint64_t>(a >> k);
                    else
                        c.want = v >> k;
                    c.wantSize = 8;
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " " + std::to_string(k);
                    cases.push_back(c);
                }
    llRun(cases, "64-bit shifts");
    EXPECT_EQ(cg_count("(712)"), 0);
}

template <typename T> bool llCompare(uint32_t op, T a, T b)
{
    return op == EQ ? a == b : op == NE ? a != b : op == LT ? a < b : op == GE ? a >= b : op == GT ? a > b : a <= b;
}

// > and <= of two operands exchanged, as the rewriting pass leaves them.
trees_node_t *llRewritten(trees_node_t *stmt)
{
    trees_node_t *r = rewriteOnce(stmt);
    return r ? r : stmt;
}

// Compares as branches, negated branches and values; the pairs that differ
// only in byte 7 decide on the top byte alone, by its sign for the signed
// type. A value as a condition too.
TEST_P(RulesTest, LongLongComparesRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    const uint64_t pairs[][2] = {{0x0123456789ABCDEF, 0x8123456789ABCDEF}, {0x8123456789ABCDEF, 0x0123456789ABCDEF},
                                 {0x0123456789ABCDEF, 0x0223456789ABCDEF}, {0x0223456789ABCDEF, 0x0123456789ABCDEF},
                                 {0x0123456789ABCDEF, 0x0123456789ABCDEF}, {0xFFFFFFFF, 0x100000000},
                                 {0, 0xFFFFFFFFFFFFFFFF},                  {5, 4}};
    std::vector<RtCase> cases;
    uint32_t label = 3000;
    for (uint32_t op : {EQ, NE, LT, GE, GT, LE})
        for (const LlType &t : LL_TYPES)
            for (const auto &p : pairs)
                for (int form = 0; form < 6; form++) {
                    const bool constant = form % 2;
                    if (constant && (op == GT || op == LE))
                        continue;
                    const int64_t a = static_cast<int64_t>(p[0]), b = static_cast<int64_t>(p[1]);
                    RtCase c;
                    c.inits = {{llName("_b", t), p[0]}, {llName("_c", t), p[1]}};
                    trees_node_t *cmp = cgNode(op, "uc", rtId(llName("_b", t)),
                                               constant ? rtConst(b, t.p1) : rtId(llName("_c", t)));
                    const bool want = t.isSigned ? llCompare(op, a, b) : llCompare(op, p[0], p[1]);
                    if (form < 4) {
                        const bool negated = form >= 2;
                        trees_node_t *cond = negated ? cgNode(NOT, "uc", cmp) : cmp;
                        const uint32_t l = label++;
                        c.code = rtGen(llRewritten(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i"))));
                        const std::string done = "d" + std::to_string(l);
                        c.code += "\tmovlw\t0\n\tgoto\t" + done + "\nl" + std::to_string(l) + ":\n\tmovlw\t1\n" + done +
                                  ":\n";
                        c.want = want != negated;
                    } else {
                        c.inits.push_back({"_asi", 0xA5A5});
                        c.code = rtGen(llRewritten(cgNode(ASSIGN, "i", rtId("_asi"), cmp)));
                        c.result = "_asi";
                        c.wantSize = 2;
                        c.want = want;
                    }
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " form " + std::to_string(form);
                    cases.push_back(c);
                }
    // if (x) and if (!x): only byte 7 set is not zero.
    for (uint64_t v : {0x0ull, 0x1ull, 0x100000000ull, 0x8000000000000000ull})
        for (bool negated : {false, true}) {
            const LlType &t = LL_TYPES[1];
            trees_node_t *x = rtId(llName("_b", t));
            const uint32_t l = label++;
            RtCase c;
            c.inits = {{llName("_b", t), v}};
            c.code = rtGen(cgNode(CBRANCH, nullptr, negated ? cgNode(NOT, "uc", x) : x, rtConst(l, "i")));
            const std::string done = "d" + std::to_string(l);
            c.code += "\tmovlw\t0\n\tgoto\t" + done + "\nl" + std::to_string(l) + ":\n\tmovlw\t1\n" + done + ":\n";
            c.want = (v != 0) != negated;
            c.what = std::string(negated ? "!" : "") + "x for " + std::to_string(v);
            cases.push_back(c);
        }
    llRun(cases, "64-bit compares");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A long long through a pointer and in program memory: *p read and
// written, the table read; the compares of every size read such an
// operand too, here all eight bytes against a constant or a variable.
TEST_P(RulesTest, LongLongThroughPointersAndTablesRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    const LlType &t = LL_TYPES[1];
    sym_symbol_t *ps = declareVar("_p2sq", "*o", 'g');
    rtPlace("_p2sq", 0x1C, 2);
    auto deref = [&] {
        trees_node_t *p = rtId("_p2sq");
        p->t_point = pointNewAnon();
        ptrflags_add(p->t_point, PF_ANYBANK);
        return cgNode(STAR, t.p1, p);
    };
    ASSERT_EQ(typeSize(ps->s_type), 2u);
    const uint64_t pairs[][2] = {{0x0123456789ABCDEF, 0x8123456789ABCDEF}, {0x8123456789ABCDEF, 0x0123456789ABCDEF},
                                 {0x0123456789ABCDEF, 0x0123456789ABCDEF}, {0xFFFFFFFF, 0x100000000}};
    std::vector<RtCase> cases;
    uint32_t label = 3500;
    for (uint64_t v : {uint64_t{0}, uint64_t{0x8123456789ABCDEF}, ~uint64_t{0}})
        for (int form = 0; form < 3; form++) {
            // x = *p, *p = y, *p = constant; p points at _bsq.
            RtCase c;
            c.inits = {{"_p2sq", rtVar(llName("_b", t)).addr}, {llName("_a", t), 0xA5A5A5A5A5A5A5A5}};
            c.inits.push_back({llName(form ? "_c" : "_b", t), v});
            if (form == 0)
                c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), deref()));
            else
                c.code = rtGen(cgNode(ASSIGN, t.p1, deref(),
                                      form == 1 ? rtId(llName("_c", t)) : rtConst(static_cast<int64_t>(v), t.p1)));
            c.result = llName(form ? "_b" : "_a", t);
            c.want = v;
            c.wantSize = 8;
            c.what = form == 0 ? "x = *p" : form == 1 ? "*p = y" : "*p = constant";
            cases.push_back(c);
        }
    for (uint32_t op : {EQ, NE, LT, GE})
        for (const auto &p : pairs)
            for (bool constant : {false, true}) {
                const int64_t a = static_cast<int64_t>(p[0]), b = static_cast<int64_t>(p[1]);
                trees_node_t *cmp =
                    cgNode(op, "uc", deref(), constant ? rtConst(b, t.p1) : rtId(llName("_c", t)));
                const uint32_t l = label++;
                RtCase c;
                c.inits = {{"_p2sq", rtVar(llName("_b", t)).addr}, {llName("_b", t), p[0]}, {llName("_c", t), p[1]}};
                c.code = rtGen(cgNode(CBRANCH, nullptr, cmp, rtConst(l, "i")));
                const std::string done = "d" + std::to_string(l);
                c.code += "\tmovlw\t0\n\tgoto\t" + done + "\nl" + std::to_string(l) + ":\n\tmovlw\t1\n" + done + ":\n";
                c.want = llCompare(op, a, b);
                c.what = std::string("*p ") + lex_opspell[op] + (constant ? " constant" : " variable");
                cases.push_back(c);
            }
    static sym_varspace_t code{};
    code.v_name = "code";
    code.v_bank = BANK_NONE;
    declareVar("_cllq", "Co", 'g')->s_space = &code;
    const uint64_t table = 0x8123456789ABCDEF;
    std::string data = "_cllq:\n";
    for (uint32_t b = 0; b < 8; b++)
        data += "\tdb\t" + std::to_string((table >> (8 * b)) & 0xFF) + "\n";
    RtCase read;
    read.inits = {{llName("_a", t), 0xA5A5A5A5A5A5A5A5}};
    read.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), rtId("_cllq")));
    read.result = llName("_a", t);
    read.want = table;
    read.wantSize = 8;
    read.what = "x = table";
    cases.push_back(read);
    for (uint32_t op : {EQ, NE, LT, GE})
        for (uint64_t v : {table, uint64_t{0x0123456789ABCDEF}, uint64_t{0x8123456789ABCDEE}})
            for (bool constant : {false, true}) {
                trees_node_t *cmp = cgNode(op, "uc", rtId("_cllq"),
                                           constant ? rtConst(static_cast<int64_t>(v), t.p1) : rtId(llName("_c", t)));
                const uint32_t l = label++;
                RtCase c;
                c.inits = {{llName("_c", t), v}};
                c.code = rtGen(cgNode(CBRANCH, nullptr, cmp, rtConst(l, "i")));
                const std::string done = "d" + std::to_string(l);
                c.code += "\tmovlw\t0\n\tgoto\t" + done + "\nl" + std::to_string(l) + ":\n\tmovlw\t1\n" + done + ":\n";
                c.want = llCompare(op, static_cast<int64_t>(table), static_cast<int64_t>(v));
                c.what = std::string("table ") + lex_opspell[op] + (constant ? " constant" : " variable");
                cases.push_back(c);
            }
    llRun(cases, "64-bit compares through a pointer and the table pointer", data);
    EXPECT_EQ(cg_count("(712)"), 0);
}

// By a count in a byte or an int variable, 0 included.
TEST_P(RulesTest, LongLongShiftsByVariableCountsRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    const uint64_t values[] = {1, 0x8000000000000001, 0xFEDCBA9876543210};
    std::vector<RtCase> cases;
    for (uint32_t op : {ASSHL, ASSHR})
        for (const LlType &t : LL_TYPES)
            for (const char *countType : {"uc", "ui"})
                for (uint32_t k : {0u, 1u, 9u, 32u, 63u})
                    for (uint64_t v : values) {
                        const std::string count = std::string("_c") + countType;
                        RtCase c;
                        c.inits = {{llName("_a", t), v}, {count, k}};
                        c.code = rtGen(cgNode(op, t.p1, rtId(llName("_a", t)), rtId(count)));
                        c.result = llName("_a", t);
                        if (op == ASSHL)
                            c.want = v << k;
                        else
                            c.want = t.isSigned ? static_cast<uint64_t>(static_cast<int64_t>(v) >> k) : v >> k;
                        c.wantSize = 8;
                        c.what = std::string(t.p1) + " " + lex_opspell[op] + " " + countType + " " + std::to_string(k);
                        cases.push_back(c);
                    }
    llRun(cases, "64-bit variable shifts");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// return of a long long (in the function's argument area), !x as a value,
// and a compare's outcome stored in a long long.
TEST_P(RulesTest, LongLongResultsAndNotRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    sym_symbol_t *f = declareVar("_f", "(o", 'g');
    const std::string area = symName(symArgBase(f));
    rtPlace(area, GetParam() ? 0x5F0 : 0x10, 8);
    std::vector<RtCase> cases;
    for (uint64_t v : {0x0ull, 0x1ull, 0x8000000000000000ull, 0x0123456789ABCDEFull})
        for (const LlType &t : LL_TYPES) {
            for (bool constant : {true, false}) {
                RtCase c;
                c.inits = {{area, 0xA5A5A5A5A5A5A5A5}, {llName("_b", t), v}};
                cg_curfunc = f; // a return is of the function being generated
                c.code = rtGen(cgNode(FORCE, t.p1, constant ? rtConst(static_cast<int64_t>(v), t.p1) : rtId(llName("_b", t))));
                cg_curfunc = nullptr;
                c.result = area;
                c.want = v;
                c.wantSize = 8;
                c.what = std::string("return ") + t.p1 + (constant ? " constant" : " variable");
                cases.push_back(c);
            }
            for (const char *to : {"uc", "i", "o"}) {
                const std::string dest = std::string(to) == "o" ? llName("_a", t) : std::string(to) == "i" ? "_asi" : "_auc";
                RtCase c;
                c.inits = {{dest, 0xA5A5A5A5A5A5A5A5}, {llName("_b", t), v}};
                c.code = rtGen(cgNode(ASSIGN, to, rtId(dest), cgNode(NOT, to, rtId(llName("_b", t)))));
                c.result = dest;
                c.want = v == 0;
                c.wantSize = std::string(to) == "o" ? 8 : std::string(to) == "i" ? 2 : 1;
                c.what = std::string("!x into ") + to;
                cases.push_back(c);
            }
            RtCase d;
            d.inits = {{llName("_a", t), 0xA5A5A5A5A5A5A5A5}, {llName("_b", t), v}, {llName("_c", t), 0x8000000000000000}};
            d.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)),
                                  cgNode(LT, "uc", rtId(llName("_b", t)), rtId(llName("_c", t)))));
            d.result = llName("_a", t);
            d.want = t.isSigned ? static_cast<int64_t>(v) < INT64_MIN : v < 0x8000000000000000;
            d.wantSize = 8;
            d.what = std::string(t.p1) + " x = y < z";
            cases.push_back(d);
        }
    llRun(cases, "64-bit results");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// switch on a long long, split into switches on its bytes: each value
// leaves the number of its case in W (0 the default).
TEST_P(RulesTest, LongLongSwitchesRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    const LlType &t = LL_TYPES[1];
    const int64_t caseValues[] = {-1, 0, 0x100000000, INT64_MIN, 0x0123456789ABCDEF};
    const int64_t values[] = {-1, 0, 1, 0x100000000, INT64_MIN, 0x0123456789ABCDEF, 0x0023456789ABCDEF,
                              0x0123456789ABCDEE, INT64_MAX, 0x00FFFFFFFFFFFFFF};
    std::vector<RtCase> cases;
    uint32_t label = 4000;
    for (int64_t v : values) {
        const uint32_t deflabel = label++, done = label++;
        std::vector<uint32_t> labels;
        trees_node_t *list = rtConst(deflabel, "i");
        for (size_t i = 0; i < std::size(caseValues); i++)
            labels.push_back(label++);
        for (size_t i = std::size(caseValues); i-- > 0;)
            list = cgNode(COMMA, nullptr, cgNode(CBRANCH, nullptr, rtConst(caseValues[i], t.p1), rtConst(labels[i], "i")),
                          list);
        trees_node_t *sw = cgNode(SWITCH, nullptr, rtId(llName("_b", t)), list);
        sw->t_record = SWITCH_AUTO;
        RtCase c;
        c.inits = {{llName("_b", t), static_cast<uint64_t>(v)}};
        c.code = rtGen(sw);
        for (size_t i = 0; i < labels.size(); i++)
            c.code += "l" + std::to_string(labels[i]) + ":\n\tmovlw\t" + std::to_string(i + 1) + "\n\tgoto\tl" +
                      std::to_string(done) + "\n";
        c.code += "l" + std::to_string(deflabel) + ":\n\tmovlw\t0\nl" + std::to_string(done) + ":\n";
        for (size_t i = 0; i < std::size(caseValues); i++)
            if (caseValues[i] == v)
                c.want = i + 1;
        c.what = "switch " + std::to_string(v);
        cases.push_back(c);
    }
    llRun(cases, "64-bit switches");
    EXPECT_EQ(cg_count("(712)"), 0);
    for (const auto &line : cg_lines)
        ADD_FAILURE() << line;
}

// A statement's temporaries past 23 bytes stop the run (2315): the 64-bit
// rules keep within that by taking none of their own.
TEST_P(RulesTest, LongLongRulesTakeNoTemporaries)
{
    uint32_t rules = 0;
    for (uint32_t k = 1; k < cgen_tables->patternCount; k++) {
        const cgen_pattern_t &p = cgen_tables->patterns[k];
        bool wide = false;
        for (uint32_t pred : p.pred)
            for (const char *name : {"LLONG", "OBJ_8_BYTES", "SIGNLLONG", "UNSLLONG"})
                wide = wide || (pred && pred < CGEN_PRED_NEG && strcmp(cgen_tables->predNames[pred], name) == 0);
        if (!wide)
            continue;
        rules++;
        EXPECT_LT(p.resultReg, static_cast<uint32_t>(TEMPREG)) << k;
        EXPECT_LT(p.scratchReg, static_cast<uint32_t>(TEMPREG)) << k;
    }
    EXPECT_GT(rules, 50u);
}

// * / % rewritten to the routines' calls, the arguments stored into the
// routine's parameters as the call lowering does, run with the library's
// routines against the host's results.
TEST_P(RulesTest, LongLongMultiplyDivideAndRemainderRun)
{
    const LlEnabled enabled;
    llDeclare(GetParam());
    const struct {
        uint32_t op;
        bool isSigned;
        const char *routine, *scratch;
    } routines[] = {{MUL, false, "___omul", "p:8"},          {MUL, true, "___omul", "p:8"},
                    {DIV, false, "___lodiv", "r:9 n:1"},     {DIV, true, "___aodiv", "r:9 n:1 s:1"},
                    {MOD, false, "___lomod", "r:9 n:1"},     {MOD, true, "___aomod", "r:9 n:1 s:1"}};
    const uint64_t pairs[][2] = {{0x123456789ABCDEF0, 0x0FEDCBA987654321}, {0xFFFFFFFF, 0xFFFFFFFF},
                                 {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF}, {1000000000000000007, 12345},
                                 {static_cast<uint64_t>(-1234567890123), 987654},
                                 {100, static_cast<uint64_t>(-7)},         {0x7FFFFFFFFFFFFFFF, 3},
                                 {0x8000000000000000, 0x100000000},        {5, 0x8000000000000001}};
    std::vector<RtCase> cases;
    std::string tail;
    std::vector<std::string> seen;
    for (const auto &rt : routines) {
        const LlType &t = LL_TYPES[rt.isSigned ? 1 : 0];
        // The routine as the library declares it.
        if (!symLookup(rt.routine))
            declareVar(rt.routine, rt.isSigned && rt.op != MUL ? "(o" : "(uo", 'g');
        trees_node_t *r = rewriteOnce(cgNode(rt.op, t.p1, rtId(llName("_b", t)), rtId(llName("_c", t))));
        ASSERT_NE(r, nullptr) << rt.routine;
        ASSERT_EQ(r->t_op, CALL) << rt.routine;
        ASSERT_NE(r->t_left->t_sym, nullptr);
        sym_symbol_t *fn = r->t_left->t_sym;
        sym_type_t *fnType = r->t_left->t_type; // the routine's prototype
        EXPECT_STREQ(fn->s_basename, rt.routine);
        // x op= y becomes x = routine(x, y): the same call.
        const uint32_t asop = rt.op == MUL ? ASMUL : rt.op == DIV ? ASDIV : ASMOD;
        trees_node_t *as = rewriteOnce(cgNode(asop, t.p1, rtId(llName("_a", t)), rtId(llName("_c", t))));
        ASSERT_NE(as, nullptr) << rt.routine;
        EXPECT_EQ(as->t_op, ASSIGN);
        EXPECT_EQ(as->t_left->t_sym, symLookup(llName("_a", t).c_str()));
        ASSERT_EQ(as->t_right->t_op, CALL);
        EXPECT_EQ(as->t_right->t_left->t_sym, fn);
        const std::string name = rt.routine;
        const bool first = std::find(seen.begin(), seen.end(), name) == seen.end();
        if (first) {
            // The routine: its parameters a and b, then its scratch bytes.
            seen.push_back(name);
            for (const char *param : {"a", "b"}) {
                const std::string pname = name + "@" + param;
                sym_symbol_t *ps = declareVar(pname.c_str(), "uo", 'p');
                ps->s_owner = fn;
                rtPlace(pname, LL_AREA + (param[0] == 'b' ? 8 : 0), 8);
            }
            tail += "?" + name + "\tequ\t" + rtHex(LL_AREA) + "\n";
            uint32_t at = LL_AREA + 16;
            std::string list = rt.scratch;
            for (size_t from = 0; from < list.size();) {
                const size_t colon = list.find(':', from), end = std::min(list.find(' ', from), list.size());
                tail += name + "@" + list.substr(from, colon - from) + "\tequ\t" + rtHex(at) + "\n";
                at += static_cast<uint32_t>(std::stoul(list.substr(colon + 1, end - colon - 1)));
                from = end + 1;
            }
            const std::string path = std::string(CGEN_RULES) + "/../runtime/zep18/" + name + ".as";
            FILE *f = fopen(path.c_str(), "r");
            ASSERT_NE(f, nullptr) << path;
            tail += name + ":\n";
            for (int ch; (ch = fgetc(f)) != EOF;)
                tail += static_cast<char>(ch);
            fclose(f);
            tail += "\n";
        }
        for (const auto &p : pairs)
            for (bool constant : {false, true}) {
                const int64_t a = static_cast<int64_t>(p[0]), b = static_cast<int64_t>(p[1]);
                uint64_t want = 0;
                if (rt.op == MUL)
                    want = p[0] * p[1];
                else if (rt.isSigned)
                    want = static_cast<uint64_t>(rt.op == DIV ? a / b : a % b);
                else
                    want = rt.op == DIV ? p[0] / p[1] : p[0] % p[1];
                trees_node_t *ca = cgNode(CALLARGS, nullptr, cgNode(EMPTY, nullptr));
                ca->t_callsym = fn;
                ca->t_args = vec_new();
                vec_add(ca->t_args, cgNode(ASSIGN, "uo", rtId(name + "@a"), rtId(llName("_b", t))));
                vec_add(ca->t_args, cgNode(ASSIGN, "uo", rtId(name + "@b"),
                                           constant ? rtConst(b, "uo") : rtId(llName("_c", t))));
                trees_node_t *id = cgNode(ID, nullptr);
                id->t_sym = fn;
                id->t_type = fnType;
                trees_node_t *call = cgNode(CALL, t.p1, id, ca);
                call->t_callsym = fn;
                RtCase c;
                c.inits = {{llName("_a", t), 0xA5A5A5A5A5A5A5A5}, {llName("_b", t), p[0]}, {llName("_c", t), p[1]}};
                c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)), call));
                c.result = llName("_a", t);
                c.want = want;
                c.wantSize = 8;
                c.what = name + (constant ? " by a constant" : "");
                cases.push_back(c);
            }
    }
    llRun(cases, "64-bit routines", tail);
    EXPECT_EQ(cg_count("(712)"), 0);
}

TEST_P(RulesTest, ShiftsByConstantsRun)
{
    const uint64_t values[] = {1, 0x80, 0xFB, 0x8001, 0xFFFB, 0x800000, 0x12345678, 0x80000000};
    std::vector<RtCase> cases;
    // In place, and x = y op k; the issue's -5 >> 1, 0x80u >> 7 and 1L << 31
    // among them.
    for (uint32_t op : {ASSHL, ASSHR, SHL, SHR})
        for (const RtType &t : RT_TYPES)
            for (uint32_t k = 1; k < 8 * t.size && k < 32; k += (t.size == 1 ? 1 : 3))
                for (uint64_t v : values) {
                    const int64_t a = rtValue(v, t.size, t.isSigned);
                    RtCase c;
                    if (op == ASSHL || op == ASSHR) {
                        c.inits = {{rtName("_a", t), v}};
                        c.code = rtGen(cgNode(op, t.p1, rtId(rtName("_a", t)), rtConst(k, "uc")));
                    } else {
                        c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {rtName("_b", t), v}};
                        c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)),
                                              cgNode(op, t.p1, rtId(rtName("_b", t)), rtConst(k, "uc"))));
                    }
                    c.result = rtName("_a", t);
                    if (op == ASSHL || op == SHL)
                        c.want = static_cast<uint64_t>(a) << k;
                    else if (t.isSigned)
                        c.want = static_cast<uint64_t>(a >> k);
                    else
                        c.want = static_cast<uint64_t>(a) >> k;
                    c.wantSize = t.size;
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " " + std::to_string(k);
                    cases.push_back(c);
                }
    rtRun(cases, "shifts");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// By a count in a byte or an int variable, 0 included.
TEST_P(RulesTest, ShiftsByVariableCountsRun)
{
    const uint64_t values[] = {1, 0x80, 0xFFFB, 0x8001, 0x12345678, 0x80000000};
    std::vector<RtCase> cases;
    for (uint32_t op : {ASSHL, ASSHR})
        for (const RtType &t : RT_TYPES)
            for (const char *countType : {"uc", "ui"})
                for (uint32_t k = 0; k < 8 * t.size && k < 32; k += (t.size <= 2 ? 1 : 5))
                    for (uint64_t v : values) {
                        const int64_t a = rtValue(v, t.size, t.isSigned);
                        const std::string count = std::string("_c") + countType;
                        RtCase c;
                        c.inits = {{rtName("_a", t), v}, {count, k}};
                        c.code = rtGen(cgNode(op, t.p1, rtId(rtName("_a", t)), rtId(count)));
                        c.result = rtName("_a", t);
                        if (op == ASSHL)
                            c.want = static_cast<uint64_t>(a) << k;
                        else if (t.isSigned)
                            c.want = static_cast<uint64_t>(a >> k);
                        else
                            c.want = rtValue(v, t.size, false) >> k;
                        c.wantSize = t.size;
                        c.what = std::string(t.p1) + " " + lex_opspell[op] + " " + countType + " " + std::to_string(k);
                        cases.push_back(c);
                    }
    rtRun(cases, "variable shifts");
    EXPECT_EQ(cg_count("(712)"), 0);
}

bool rtCompare(uint32_t op, int64_t a, int64_t b)
{
    return op == EQ ? a == b : op == NE ? a != b : op == LT ? a < b : op == GE ? a >= b : op == GT ? a > b : a <= b;
}

// The statement as the rewriting pass leaves it: > and <= of two
// operands exchange them.
trees_node_t *rtRewritten(trees_node_t *stmt)
{
    trees_node_t *r = rewriteOnce(stmt);
    return r ? r : stmt;
}

// Compares as conditions of branches, plain and negated, and as values.
TEST_P(RulesTest, ComparesAndBranchesRun)
{
    const uint64_t pairs[][2] = {{0xFFFFFFFF, 0}, {0, 0xFFFFFFFF}, {0x7F, 0x80}, {0x80, 0x7F}, {0xFFFF, 0},
                                 {0, 0},          {5, 5},          {0x100, 0xFF}, {0x800000, 0x7FFFFF},
                                 {0x80000000, 0x7FFFFFFF}, {0x1234, 0x1235}};
    std::vector<RtCase> cases;
    uint32_t label = 1000;
    for (uint32_t op : {EQ, NE, LT, GE, GT, LE})
        for (const RtType &t : RT_TYPES)
            for (const auto &p : pairs)
                for (int form = 0; form < 6; form++) {
                    // variable or constant on the right; branch, negated branch, value
                    const bool constant = form % 2;
                    if (constant && (op == GT || op == LE))
                        continue;
                    const int64_t a = rtValue(p[0], t.size, t.isSigned), b = rtValue(p[1], t.size, t.isSigned);
                    RtCase c;
                    c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {rtName("_b", t), p[0]}, {rtName("_c", t), p[1]}};
                    trees_node_t *cmp = cgNode(op, "uc", rtId(rtName("_b", t)),
                                               constant ? rtConst(b, t.p1) : rtId(rtName("_c", t)));
                    const bool want = rtCompare(op, a, b);
                    if (form < 4) {
                        const bool negated = form >= 2;
                        trees_node_t *cond = negated ? cgNode(NOT, "uc", cmp) : cmp;
                        const uint32_t l = label++;
                        c.code = rtGen(rtRewritten(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i"))));
                        const std::string done = "d" + std::to_string(l);
                        c.code += "\tmovlw\t0\n\tgoto\t" + done + "\nl" + std::to_string(l) + ":\n\tmovlw\t1\n" + done +
                                  ":\n";
                        c.want = want != negated;
                    } else {
                        c.code = rtGen(rtRewritten(cgNode(ASSIGN, "i", rtId("_asi"), cmp)));
                        c.result = "_asi";
                        c.wantSize = 2;
                        c.want = want;
                    }
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " form " + std::to_string(form);
                    cases.push_back(c);
                }
    rtRun(cases, "compares");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A value as the condition, plain and negated, and !x as a value; labels
// and jumps.
TEST_P(RulesTest, ValueConditionsLabelsAndJumpsRun)
{
    std::vector<RtCase> cases;
    uint32_t label = 2000;
    for (const RtType &t : RT_TYPES)
        for (uint64_t v : {0x0ull, 0x1ull, 0x80ull, 0xFF00ull, 0x10000ull, 0x80000000ull}) {
            for (bool negated : {false, true}) {
                RtCase c;
                c.inits = {{rtName("_b", t), v}};
                trees_node_t *cond = rtId(rtName("_b", t));
                if (negated)
                    cond = cgNode(NOT, "uc", cond);
                const uint32_t l = label++, over = label++;
                c.code = rtGen(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i")));
                // A jump over a store, then the label as a statement.
                c.code += "\tmovlw\t0\n";
                c.code += rtGen(cgNode(JUMP, nullptr, rtConst(over, "i")));
                c.code += "\tmovlw\t9\n";
                c.code += rtGen(cgNode(LABEL, nullptr, rtConst(l, "i")));
                c.code += "\tmovlw\t1\n";
                c.code += rtGen(cgNode(LABEL, nullptr, rtConst(over, "i")));
                c.want = (rtValue(v, t.size, false) != 0) != negated;
                c.what = std::string(negated ? "!" : "") + t.p1 + " " + std::to_string(v);
                cases.push_back(c);
            }
            for (const RtType &to : {RT_TYPES[0], RT_TYPES[3], RT_TYPES[7]}) {
                RtCase c;
                c.inits = {{rtName("_a", to), 0xA5A5A5A5}, {rtName("_b", t), v}};
                c.code = rtGen(cgNode(ASSIGN, to.p1, rtId(rtName("_a", to)), cgNode(NOT, to.p1, rtId(rtName("_b", t)))));
                c.result = rtName("_a", to);
                c.wantSize = to.size;
                c.want = rtValue(v, t.size, false) == 0;
                c.what = std::string(to.p1) + " = !" + t.p1 + " " + std::to_string(v);
                cases.push_back(c);
            }
        }
    // A byte result in W: of a variable and of a constant.
    for (int64_t v : {0, 0x5A, 0xFF}) {
        RtCase c;
        c.inits = {{"_buc", static_cast<uint64_t>(v) ^ 0x0F}};
        c.code = rtGen(cgNode(FORCE, "uc", rtId("_buc"))) + "\txorlw\t0Fh\n";
        c.code += "\tmovwf\t010h,c\n" + rtGen(cgNode(FORCE, "uc", rtConst(v, "uc"))) + "\txorwf\t010h,w,c\n";
        c.want = 0;
        c.what = "return " + std::to_string(v);
        cases.push_back(c);
    }
    rtRun(cases, "value conditions");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A statement as the pipeline hands it over: lowered into simple
// statements (conditions folded, "&&", "||" and "?:" into branches),
// each rewritten, then generated.
std::string rtLowered(trees_node_t *stmt)
{
    vec_t *stmts = vec_new();
    nodeExpandStmt(stmt, stmts);
    std::string code;
    for (uint32_t i = 0; i < vec_size(stmts); i++) {
        auto *s = static_cast<trees_node_t *>(vec_elementAt(stmts, i));
        for (int k = 0; k < 30; k++) {
            trees_node_t *r = rewriteOnce(s);
            if (!r)
                break;
            s = r;
        }
        code += rtGen(s);
    }
    vec_free(stmts);
    return code;
}

// The branch epilogue of the compare tests: W is 1 when the branch to l
// was taken.
std::string rtTaken(uint32_t l)
{
    const std::string done = "d" + std::to_string(l);
    return "\tmovlw\t0\n\tgoto\t" + done + "\nl" + std::to_string(l) + ":\n\tmovlw\t1\n" + done + ":\n";
}

// > and <= with a constant, at the ends of each type's range too, as
// branches and as values.
TEST_P(RulesTest, GreaterAndLessEqualWithConstantsRun)
{
    std::vector<RtCase> cases;
    uint32_t label = 3000;
    for (uint32_t op : {GT, LE})
        for (const RtType &t : RT_TYPES) {
            const int64_t lo = t.isSigned ? rtValue(1ull << (8 * t.size - 1), t.size, true) : 0;
            const int64_t hi = rtValue(t.isSigned ? (1ull << (8 * t.size - 1)) - 1 : (1ull << (8 * t.size)) - 1,
                                       t.size, t.isSigned);
            for (int64_t k : {lo, lo + 1, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{0x7F}, int64_t{0x80}, hi - 1, hi})
                for (int64_t d : {int64_t{-1}, int64_t{0}, int64_t{1}}) {
                    const int64_t a = rtValue(static_cast<uint64_t>(k + d), t.size, t.isSigned);
                    const int64_t kk = rtValue(static_cast<uint64_t>(k), t.size, t.isSigned);
                    const bool want = rtCompare(op, a, kk);
                    for (int form = 0; form < 3; form++) {
                        RtCase c;
                        c.inits = {{"_asi", 0xA5A5}, {rtName("_b", t), static_cast<uint64_t>(a)}};
                        trees_node_t *cmp = cgNode(op, "uc", rtId(rtName("_b", t)), rtConst(kk, t.p1));
                        if (form < 2) {
                            const uint32_t l = label++;
                            trees_node_t *cond = form ? cgNode(NOT, "uc", cmp) : cmp;
                            c.code = rtLowered(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i"))) + rtTaken(l);
                            c.want = want != (form == 1);
                        } else {
                            c.code = rtLowered(cgNode(ASSIGN, "i", rtId("_asi"), cmp));
                            c.result = "_asi";
                            c.wantSize = 2;
                            c.want = want;
                        }
                        c.what = std::string(t.p1) + " " + lex_opspell[op] + " " + std::to_string(kk) + " at " +
                                 std::to_string(a) + " form " + std::to_string(form);
                        cases.push_back(c);
                    }
                }
        }
    rtRun(cases, "> and <= with constants");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// "&&" and "||" as branch conditions and as 0/1 values, "?:" as a value,
// on 1- and 2-byte operands: compares and plain values as the parts.
TEST_P(RulesTest, LogicalOperatorsAndConditionalValuesRun)
{
    const RtType small[] = {RT_TYPES[0], RT_TYPES[1], RT_TYPES[2], RT_TYPES[3]};
    const uint64_t values[][2] = {{0, 0}, {0, 1}, {1, 0}, {5, 5}, {0x80, 0x7F}, {0xFF, 0x100}, {0x8000, 1}};
    std::vector<RtCase> cases;
    uint32_t label = 4000;
    for (uint32_t op : {ANDAND, OROR})
        for (const RtType &t : small)
            for (const auto &v : values)
                for (int parts = 0; parts < 3; parts++)
                    for (int form = 0; form < 4; form++) {
                        // parts: b < c with b != 0; b with c; b == 5 with !c.
                        // form: branch, negated branch, value, ?: value.
                        const int64_t b = rtValue(v[0], t.size, t.isSigned), cv = rtValue(v[1], t.size, t.isSigned);
                        const std::string bn = rtName("_b", t), cn = rtName("_c", t);
                        trees_node_t *x, *y;
                        bool wx, wy;
                        if (parts == 0) {
                            x = cgNode(LT, "uc", rtId(bn), rtId(cn));
                            y = cgNode(NE, "uc", rtId(bn), rtConst(0, t.p1));
                            wx = b < cv;
                            wy = b != 0;
                        } else if (parts == 1) {
                            x = rtId(bn);
                            y = rtId(cn);
                            wx = b != 0;
                            wy = cv != 0;
                        } else {
                            x = cgNode(EQ, "uc", rtId(bn), rtConst(5, t.p1));
                            y = cgNode(NOT, "uc", rtId(cn));
                            wx = b == 5;
                            wy = cv == 0;
                        }
                        const bool want = op == ANDAND ? wx && wy : wx || wy;
                        trees_node_t *logic = cgNode(op, "uc", x, y);
                        RtCase c;
                        c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {bn, v[0]}, {cn, v[1]}};
                        if (form < 2) {
                            const uint32_t l = label++;
                            trees_node_t *cond = form ? cgNode(NOT, "uc", logic) : logic;
                            c.code = rtLowered(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i"))) + rtTaken(l);
                            c.want = want != (form == 1);
                        } else if (form == 2) {
                            c.code = rtLowered(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), logic));
                            c.result = rtName("_a", t);
                            c.wantSize = t.size;
                            c.want = want;
                        } else {
                            // a = logic ? b : 0x5A
                            c.code = rtLowered(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)),
                                                      cgNode(QUEST, t.p1, logic,
                                                             cgNode(COLON, t.p1, rtId(bn), rtConst(0x5A, t.p1)))));
                            c.result = rtName("_a", t);
                            c.wantSize = t.size;
                            c.want = want ? static_cast<uint64_t>(b) : 0x5A;
                        }
                        c.what = std::string(t.p1) + " " + lex_opspell[op] + " parts " + std::to_string(parts) +
                                 " form " + std::to_string(form) + " values " + std::to_string(v[0]) + "," +
                                 std::to_string(v[1]);
                        cases.push_back(c);
                    }
    // ?: on a compare and on a plain value, both arms variables.
    for (const RtType &t : small)
        for (const auto &v : values)
            for (bool plain : {false, true}) {
                const int64_t b = rtValue(v[0], t.size, t.isSigned), cv = rtValue(v[1], t.size, t.isSigned);
                const std::string bn = rtName("_b", t), cn = rtName("_c", t);
                trees_node_t *cond = plain ? rtId(bn) : cgNode(GE, "uc", rtId(bn), rtId(cn));
                RtCase c;
                c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {bn, v[0]}, {cn, v[1]}};
                c.code = rtLowered(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)),
                                          cgNode(QUEST, t.p1, cond, cgNode(COLON, t.p1, rtId(cn), rtId(bn)))));
                c.result = rtName("_a", t);
                c.wantSize = t.size;
                c.want = static_cast<uint64_t>((plain ? b != 0 : b >= cv) ? cv : b);
                c.what = std::string(t.p1) + (plain ? " b ? c : b" : " b >= c ? c : b");
                cases.push_back(c);
            }
    rtRun(cases, "&&, || and ?:");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Pointer variables in RAM: 1 byte (bank 0) and 2 bytes, to each of the
// types, two bytes each from 0 up (the access RAM below the globals);
// _p<size><suffix>.
struct RtPtr {
    std::string name;
    const RtType *to;
    uint32_t size;
};

std::vector<RtPtr> rtPointers()
{
    std::vector<RtPtr> ptrs;
    uint32_t addr = 0;
    for (const RtType &type : RT_TYPES)
        for (uint32_t size : {1u, 2u}) {
            const RtType *t = &type;
            const std::string name = "_p" + std::to_string(size) + t->suffix;
            sym_symbol_t *s = declareVar(name.c_str(), (std::string("*") + t->p1).c_str(), 'g');
            auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
            *pt = *s->s_type;
            pt->t_size = size;
            s->s_type = pt;
            rtPlace(name, addr, size);
            addr += 2;
            ptrs.push_back({name, t, size});
        }
    return ptrs;
}

trees_node_t *rtPtrId(const RtPtr &p)
{
    trees_node_t *n = rtId(p.name);
    n->t_point = pointNewAnon();
    ptrflags_add(n->t_point, p.size == 1 ? PF_BANK0 : PF_ANYBANK);
    return n;
}

trees_node_t *rtDeref(const RtPtr &p)
{
    return cgNode(STAR, p.to->p1, rtPtrId(p));
}

// *p read and written, *p compared, and p compared with NULL, through
// fsr0 with 1- and 2-byte pointers.
TEST_P(RulesTest, PointerAccessRuns)
{
    const std::vector<RtPtr> ptrs = rtPointers();
    const uint64_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x1234, 0x8000, 0xFFFF};
    std::vector<RtCase> cases;
    uint32_t label = 5000;
    for (const RtPtr &p : ptrs) {
        const RtType &t = *p.to;
        const std::string target = rtName("_a", t), other = rtName("_b", t);
        const uint32_t at = rtVar(target).addr;
        if (p.size == 1 && at > 0xFF)
            continue; // a bank-0 pointer: the access placement covers it
        for (uint64_t v : values) {
            const int64_t cv = rtValue(v, t.size, t.isSigned);
            // *p = constant, *p = variable, x = *p
            for (int form = 0; form < 3; form++) {
                RtCase c;
                c.inits = {{p.name, at}, {target, form == 2 ? v : 0xA5A5A5A5}, {other, form == 2 ? 0x5A5A5A5A : v}};
                if (form == 0)
                    c.code = rtGen(cgNode(ASSIGN, t.p1, rtDeref(p), rtConst(cv, t.p1)));
                else if (form == 1)
                    c.code = rtGen(cgNode(ASSIGN, t.p1, rtDeref(p), rtId(other)));
                else
                    c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(other), rtDeref(p)));
                c.result = form == 2 ? other : target;
                c.want = v;
                c.wantSize = t.size;
                c.what = p.name + " form " + std::to_string(form) + " " + std::to_string(v);
                cases.push_back(c);
            }
            // *p against a constant and against a variable, as a branch
            // and as a value.
            for (uint32_t op : {EQ, NE, LT, GE})
                for (int form = 0; form < 4; form++) {
                    const bool constant = form % 2;
                    const int64_t k = rtValue(0x80, t.size, t.isSigned);
                    RtCase c;
                    c.inits = {{p.name, at}, {target, v}, {other, 0x80}, {"_cui", 0xA5A5}};
                    trees_node_t *cmp = cgNode(op, "uc", rtDeref(p), constant ? rtConst(k, t.p1) : rtId(other));
                    const bool want = rtCompare(op, cv, k);
                    if (form < 2) {
                        const uint32_t l = label++;
                        c.code = rtGen(cgNode(CBRANCH, nullptr, cmp, rtConst(l, "i"))) + rtTaken(l);
                    } else {
                        c.code = rtGen(cgNode(ASSIGN, "ui", rtId("_cui"), cmp));
                        c.result = "_cui";
                        c.wantSize = 2;
                    }
                    c.want = want;
                    c.what = p.name + " *p " + lex_opspell[op] + " form " + std::to_string(form) + " " +
                             std::to_string(v);
                    cases.push_back(c);
                }
        }
        // p == NULL and p != NULL, as branches.
        for (uint64_t v : {uint64_t{0}, uint64_t{at}, uint64_t{0x100}})
            for (uint32_t op : {EQ, NE}) {
                if (p.size == 1 && v > 0xFF)
                    continue;
                RtCase c;
                c.inits = {{p.name, v}};
                const uint32_t l = label++;
                trees_node_t *null = rtConst(0, t.p1);
                null->t_type = rtPtrId(p)->t_type;
                c.code = rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtPtrId(p), null), rtConst(l, "i"))) +
                         rtTaken(l);
                c.want = (v == 0) == (op == EQ);
                c.what = p.name + " " + lex_opspell[op] + " NULL at " + std::to_string(v);
                cases.push_back(c);
            }
    }
    rtRun(cases, "pointer access");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// x = *p++ as the lowering hands it over: the read, then the step of p by
// the size of what it points at.
TEST_P(RulesTest, PostIncrementedPointerReadsRun)
{
    const std::vector<RtPtr> ptrs = rtPointers();
    std::vector<RtCase> cases;
    for (const RtPtr &p : ptrs) {
        const RtType &t = *p.to;
        const std::string target = rtName("_a", t), other = rtName("_b", t);
        const uint32_t at = rtVar(target).addr;
        if (p.size == 1 && at > 0xFF)
            continue; // a bank-0 pointer: the access placement covers it
        for (int what = 0; what < 2; what++) {
            RtCase c;
            c.inits = {{p.name, at}, {target, 0x1234B5}, {other, 0xA5A5A5A5}};
            trees_node_t *inc = cgNode(POSTINC, nullptr, rtPtrId(p), rtConst(t.size, "i"));
            inc->t_type = inc->t_left->t_type;
            c.code = rtLowered(cgNode(ASSIGN, t.p1, rtId(other), cgNode(STAR, t.p1, inc)));
            c.result = what ? p.name : other;
            c.wantSize = what ? p.size : t.size;
            c.want = what ? at + t.size : 0x1234B5;
            c.what = p.name + (what ? " stepped" : " read");
            cases.push_back(c);
        }
    }
    rtRun(cases, "*p++");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A pointer into program memory, or to a type without pointer rules, finds
// no rule: message 712 and no code, never a read through fsr0.
TEST_P(RulesTest, PointersOutsideTheRulesFindNoRule)
{
    const std::vector<RtPtr> ptrs = rtPointers();
    trees_node_t *code = rtPtrId(ptrs[1]);
    ptrflags_add(code->t_point, PF_CODEM);
    // A 3-byte pointer that may reach RAM or program memory.
    sym_symbol_t *pl = declareVar("_pl", "*ul", 'g');
    auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
    *pt = *pl->s_type;
    pt->t_size = 3;
    pl->s_type = pt;
    rtPlace("_pl", 0x5F8, 3);
    trees_node_t *wide = rtId("_pl");
    wide->t_point = pointNewAnon();
    ptrflags_add(wide->t_point, PF_ANYBANK);
    ptrflags_add(wide->t_point, PF_CODEM);
    trees_node_t *trees[] = {
        cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(STAR, "uc", code)),
        cgNode(ASSIGN, "ul", rtId("_aul"), cgNode(STAR, "ul", wide)),
        // x += *p of 4 bytes has no rule.
        cgNode(ASPLUS, "ul", rtId("_aul"), cgNode(STAR, "ul", rtPtrId(ptrs[13]))),
    };
    ASSERT_EQ(ptrs[13].name, "_p2ul");
    for (trees_node_t *t : trees) {
        const std::string out = rtGen(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1); // once for the position
    }
}

// Outside the rules: no code, and message 712 (once for the position): a
// float addition, and operands whose size is not the statement's.
TEST_P(RulesTest, ConstructsOutsideTheRulesFindNoRule)
{
    declareVar("_f", "f", 'g');
    declareVar("_g", "f", 'g');
    trees_node_t *trees[] = {
        cgNode(ASSIGN, "f", rtId("_f"), cgNode(PLUS, "f", rtId("_f"), rtId("_g"))),
        cgNode(ASSIGN, "ui", rtId("_aui"), cgNode(PLUS, "ui", rtId("_buc"), rtId("_cui"))),
        cgNode(ASSIGN, "ui", rtId("_aui"), rtId("_bul")),
    };
    for (trees_node_t *t : trees) {
        const std::string code = rtGen(t);
        EXPECT_EQ(code.find_first_not_of("\n"), std::string::npos) << code;
        EXPECT_EQ(cg_count("(712)"), 1);
    }
}

// Multiplication, division and remainder become calls of the run-time
// routine for their size and signedness.
TEST_P(RulesTest, MultiplyDivideAndRemainderCallTheirRoutines)
{
    struct {
        uint32_t op;
        const char *type, *routine;
    } cases[] = {{MUL, "ui", "___wmul"},  {MUL, "i", "___wmul"},   {MUL, "ul", "___lmul"},  {MUL, "uc", "___bmul"},
                 {MUL, "utx", "___tmul"}, {DIV, "i", "___awdiv"},  {MOD, "i", "___awmod"},  {DIV, "ui", "___lwdiv"},
                 {MOD, "ui", "___lwmod"}, {DIV, "l", "___aldiv"},  {MOD, "ul", "___llmod"}, {DIV, "c", "___abdiv"},
                 {MOD, "uc", "___lbmod"}, {DIV, "tx", "___atdiv"}, {MOD, "utx", "___ltmod"}};
    for (const auto &c : cases) {
        const RtType *t = nullptr;
        for (const RtType &k : RT_TYPES)
            if (strcmp(k.p1, c.type) == 0)
                t = &k;
        ASSERT_NE(t, nullptr);
        // Both operands variables, and a constant on the right (300 * x,
        // x / 7 as the issue's cases have them).
        for (bool constant : {false, true}) {
            trees_node_t *right = constant ? rtConst(7, c.type) : rtId(rtName("_c", *t));
            trees_node_t *r = rewriteOnce(cgNode(c.op, c.type, rtId(rtName("_b", *t)), right));
            ASSERT_NE(r, nullptr);
            ASSERT_EQ(r->t_op, CALL) << c.routine;
            ASSERT_NE(r->t_left, nullptr);
            ASSERT_NE(r->t_left->t_sym, nullptr);
            EXPECT_STREQ(r->t_left->t_sym->s_basename, c.routine);
        }
    }
}

// Arrays and a structure in bank 3 (reached directly through the bank
// selection in both placements), the structure's copy in the access RAM
// for the bank-0 pointer, and the pointers to them.
constexpr uint32_t RT_ARR = 0x3C0, RT_BARR = 0x3E0, RT_S = 0x3F0, RT_S0 = 0x18;

// Stores of the bytes at addr, as the set-up of a case.
std::string rtStore(uint32_t addr, const std::vector<uint8_t> &bytes)
{
    std::string s;
    for (size_t i = 0; i < bytes.size(); i++)
        s += "\tmovlw\t" + std::to_string(bytes[i]) + "\n\tmovff\twreg," + rtHex(addr + static_cast<uint32_t>(i)) + "\n";
    return s;
}

uint16_t rtArrValue(uint32_t j)
{
    return static_cast<uint16_t>(0x1111 * j + 0x8F0F);
}

uint8_t rtBarrValue(uint32_t j)
{
    return static_cast<uint8_t>(17 * j + 0x83);
}

std::string rtFillArrays()
{
    std::vector<uint8_t> a, b;
    for (uint32_t j = 0; j < 10; j++) {
        a.push_back(static_cast<uint8_t>(rtArrValue(j)));
        a.push_back(static_cast<uint8_t>(rtArrValue(j) >> 8));
    }
    for (uint32_t j = 0; j < 16; j++)
        b.push_back(rtBarrValue(j));
    return rtStore(RT_ARR, a) + rtStore(RT_BARR, b);
}

void rtDeclareArrays()
{
    declareVar("_arr", "i", 'g');
    declareVar("_barr", "uc", 'g');
    rtPlace("_arr", RT_ARR, 4);
    rtPlace("_barr", RT_BARR, 4);
    // The elements, only to read results back.
    for (uint32_t j = 0; j < 10; j++)
        rtVars.push_back({"arr_" + std::to_string(j), RT_ARR + 2 * j, 2});
    for (uint32_t j = 0; j < 16; j++)
        rtVars.push_back({"barr_" + std::to_string(j), RT_BARR + j, 1});
}

// arr[j] as the front half leaves it: the address plus the byte offset, or
// the address alone for the first element.
trees_node_t *rtElem(const char *array, const char *type, uint32_t offset)
{
    const std::string ptype = std::string("*") + type;
    trees_node_t *addr = cgNode(ADDROF, ptype.c_str(), rtId(array));
    if (offset)
        addr = cgNode(PLUS, ptype.c_str(), addr, rtConst(offset, "ux"));
    return cgNode(STAR, type, addr);
}

trees_node_t *rtIndexed(const char *array, const char *type, trees_node_t *offset)
{
    const std::string ptype = std::string("*") + type;
    return cgNode(STAR, type, cgNode(PLUS, ptype.c_str(), cgNode(ADDROF, ptype.c_str(), rtId(array)), offset));
}

// The index trees of the front half, with the index variable's value.
struct RtIndex {
    std::function<trees_node_t *()> make;
    const char *var;
    bool word; // scaled for 2-byte elements
    const char *what;
};

std::vector<RtIndex> rtIndexForms()
{
    return {
        {[] { return cgNode(CONV, "i", rtId("_buc")); }, "_buc", false, "(int)uc"},
        {[] { return cgNode(CONV, "i", rtId("_bsc")); }, "_bsc", false, "(int)sc"},
        {[] { return rtId("_bui"); }, "_bui", false, "ui"},
        {[] { return cgNode(SHL, "i", rtId("_bsi"), rtConst(1, "c")); }, "_bsi", true, "si << 1"},
        {[] { return cgNode(MUL, "i", cgNode(CONV, "i", rtId("_buc")), rtConst(2, "i")); }, "_buc", true,
         "(int)uc * 2"},
        {[] { return cgNode(SHL, "i", cgNode(CONV, "i", rtId("_buc")), rtConst(1, "c")); }, "_buc", true,
         "(int)uc << 1"},
    };
}

// Elements at constant and variable indexes read, written, added to,
// shifted and compared, for 1- and 2-byte elements.
TEST_P(RulesTest, ArrayElementsRun)
{
    rtDeclareArrays();
    std::vector<RtCase> cases;
    uint32_t label = 7000;
    // Each access: the element tree, its index and whether it is an int.
    struct Access {
        std::function<trees_node_t *()> elem;
        uint32_t j;
        bool word;
        std::vector<std::pair<std::string, uint64_t>> inits;
        std::string what;
    };
    std::vector<Access> accesses;
    for (uint32_t j : {0u, 3u, 9u})
        accesses.push_back({[j] { return rtElem("_arr", "i", 2 * j); }, j, true, {}, "arr[" + std::to_string(j) + "]"});
    for (uint32_t j : {0u, 5u, 15u})
        accesses.push_back({[j] { return rtElem("_barr", "uc", j); }, j, false, {}, "barr[" + std::to_string(j) + "]"});
    for (const RtIndex &f : rtIndexForms())
        for (uint32_t j : {0u, 1u, 7u, 9u}) {
            Access a;
            a.elem = [f] { return rtIndexed(f.word ? "_arr" : "_barr", f.word ? "i" : "uc", f.make()); };
            a.j = j;
            a.word = f.word;
            a.inits = {{f.var, j}};
            a.what = std::string(f.word ? "arr[" : "barr[") + f.what + " " + std::to_string(j) + "]";
            accesses.push_back(a);
        }
    for (const Access &a : accesses) {
        const char *type = a.word ? "i" : "uc";
        const std::string x = a.word ? "_asi" : "_auc", y = a.word ? "_csi" : "_cuc";
        const std::string elem = std::string(a.word ? "arr_" : "barr_") + std::to_string(a.j);
        const uint64_t v = a.word ? rtArrValue(a.j) : rtBarrValue(a.j);
        auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                       std::vector<std::pair<std::string, uint64_t>> extra = {}) {
            RtCase c;
            c.inits = a.inits;
            c.inits.insert(c.inits.end(), extra.begin(), extra.end());
            c.code = rtFillArrays() + code;
            c.result = result;
            c.want = want;
            c.wantSize = result.empty() ? 1 : rtVar(result).size;
            c.what = a.what + " " + what;
            cases.push_back(c);
        };
        add("read", rtGen(cgNode(ASSIGN, type, rtId(x), a.elem())), x, v);
        add("= constant", rtGen(cgNode(ASSIGN, type, a.elem(), rtConst(a.word ? 0x5AB4 : 0xB4, type))), elem,
            a.word ? 0x5AB4 : 0xB4);
        add("= variable", rtGen(cgNode(ASSIGN, type, a.elem(), rtId(y))), elem, a.word ? 0x0B0C : 0x0C,
            {{y, 0x0B0C}});
        add("x += element", rtGen(cgNode(ASPLUS, type, rtId(x), a.elem())), x, (0x7F81 + v) & 0xFFFF,
            {{x, 0x7F81}});
        add("x -= element", rtGen(cgNode(ASMINUS, type, rtId(x), a.elem())), x, (0x7F81 - v) & 0xFFFF,
            {{x, 0x7F81}});
        if (!a.word) {
            add("<<= 3", rtGen(cgNode(ASSHL, type, a.elem(), rtConst(3, "uc"))), elem, (v << 3) & 0xFF);
            add(">>= 5", rtGen(cgNode(ASSHR, type, a.elem(), rtConst(5, "uc"))), elem, v >> 5);
        }
        for (uint32_t op : {EQ, NE, LT, GE}) {
            // A variable against the element.
            {
                const uint64_t other = a.word ? 0x8000 : 0x80;
                const int64_t sv = a.word ? rtValue(v, 2, true) : static_cast<int64_t>(v);
                const int64_t so = a.word ? rtValue(other, 2, true) : static_cast<int64_t>(other);
                const uint32_t l = label++;
                add(std::string("variable ") + lex_opspell[op] + " element",
                    rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(y), a.elem()), rtConst(l, "i"))) + rtTaken(l),
                    "", rtCompare(op, so, sv), {{y, other}});
            }
            // Against the element's own value and against a variable.
            for (bool constant : {true, false}) {
                const uint64_t other = constant ? v : 0x8000 >> (a.word ? 0 : 8);
                const int64_t sv = a.word ? rtValue(v, 2, true) : static_cast<int64_t>(v);
                const int64_t so = a.word ? rtValue(other, 2, true) : static_cast<int64_t>(other);
                trees_node_t *right = constant ? rtConst(a.word ? sv : so, type) : rtId(y);
                const uint32_t l = label++;
                add(std::string(lex_opspell[op]) + (constant ? " constant" : " variable"),
                    rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", a.elem(), right), rtConst(l, "i"))) + rtTaken(l),
                    "", rtCompare(op, sv, so), {{y, other}});
            }
        }
    }
    rtRun(cases, "array elements");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// 4-byte elements at constant and variable indexes: read, written and
// compared.
TEST_P(RulesTest, LongArrayElementsRun)
{
    constexpr uint32_t RT_LARR = 0x380;
    declareVar("_larr", "l", 'g');
    rtPlace("_larr", RT_LARR, 4);
    auto value = [](uint32_t j) { return static_cast<uint32_t>(0x9E3779B9u * (j + 1)); };
    std::vector<uint8_t> bytes;
    for (uint32_t j = 0; j < 8; j++) {
        rtVars.push_back({"larr_" + std::to_string(j), RT_LARR + 4 * j, 4});
        for (uint32_t b = 0; b < 4; b++)
            bytes.push_back(static_cast<uint8_t>(value(j) >> (8 * b)));
    }
    const std::string fill = rtStore(RT_LARR, bytes);
    struct Form {
        std::function<trees_node_t *(uint32_t)> make;
        const char *var, *what;
    };
    const Form forms[] = {
        {[](uint32_t j) { return rtElem("_larr", "l", 4 * j); }, nullptr, "constant"},
        {[](uint32_t) { return rtIndexed("_larr", "l", cgNode(SHL, "i", rtId("_bsi"), rtConst(2, "c"))); }, "_bsi",
         "si << 2"},
        {[](uint32_t) {
             return rtIndexed("_larr", "l", cgNode(MUL, "i", cgNode(CONV, "i", rtId("_buc")), rtConst(4, "i")));
         },
         "_buc", "(int)uc * 4"},
        {[](uint32_t) {
             return rtIndexed("_larr", "l", cgNode(SHL, "i", cgNode(CONV, "i", rtId("_buc")), rtConst(2, "c")));
         },
         "_buc", "(int)uc << 2"},
    };
    std::vector<RtCase> cases;
    uint32_t label = 7500;
    for (const Form &f : forms)
        for (uint32_t j : {0u, 1u, 5u, 7u}) {
            const std::string elem = "larr_" + std::to_string(j), what = std::string("larr[") + f.what + " " +
                                                                         std::to_string(j) + "] ";
            std::vector<std::pair<std::string, uint64_t>> inits;
            if (f.var)
                inits.push_back({f.var, j});
            auto add = [&](const std::string &w, const std::string &code, const std::string &result, uint64_t want,
                           std::vector<std::pair<std::string, uint64_t>> extra = {}) {
                RtCase c;
                c.inits = inits;
                c.inits.insert(c.inits.end(), extra.begin(), extra.end());
                c.code = fill + code;
                c.result = result;
                c.want = want;
                c.wantSize = result.empty() ? 1 : 4;
                c.what = what + w;
                cases.push_back(c);
            };
            add("read", rtGen(cgNode(ASSIGN, "l", rtId("_asl"), f.make(j))), "_asl", value(j));
            add("= constant", rtGen(cgNode(ASSIGN, "l", f.make(j), rtConst(0x0BADF00D, "l"))), elem, 0x0BADF00D);
            add("= variable", rtGen(cgNode(ASSIGN, "l", f.make(j), rtId("_csl"))), elem, 0x80000001,
                {{"_csl", 0x80000001}});
            const int64_t sv = rtValue(value(j), 4, true);
            for (uint32_t op : {EQ, NE, LT, GE}) {
                uint32_t l = label++;
                add(std::string(lex_opspell[op]) + " constant",
                    rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", f.make(j), rtConst(sv, "l")), rtConst(l, "i"))) +
                        rtTaken(l),
                    "", rtCompare(op, sv, sv));
                l = label++;
                add(std::string(lex_opspell[op]) + " variable",
                    rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", f.make(j), rtId("_csl")), rtConst(l, "i"))) +
                        rtTaken(l),
                    "", rtCompare(op, sv, 0x12345678), {{"_csl", 0x12345678}});
            }
        }
    rtRun(cases, "long array elements");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// The sum of a 10-element int array, by index and by *p++, as loops.
TEST_P(RulesTest, ArraySumsRun)
{
    rtDeclareArrays();
    const std::vector<RtPtr> ptrs = rtPointers();
    const RtPtr &p = ptrs[7]; // _p2si
    ASSERT_EQ(p.name, "_p2si");
    uint64_t want = 0;
    for (uint32_t j = 0; j < 10; j++)
        want += rtArrValue(j);
    std::vector<RtCase> cases;
    {
        RtCase c;
        const uint32_t top = 7900;
        c.code = rtFillArrays() + rtGen(cgNode(ASSIGN, "i", rtId("_asi"), rtConst(0, "i"))) +
                 rtGen(cgNode(ASSIGN, "i", rtId("_bsi"), rtConst(0, "i"))) +
                 rtGen(cgNode(LABEL, nullptr, rtConst(top, "i"))) +
                 rtGen(cgNode(ASPLUS, "i", rtId("_asi"),
                              rtIndexed("_arr", "i", cgNode(SHL, "i", rtId("_bsi"), rtConst(1, "c"))))) +
                 rtGen(cgNode(ASPLUS, "i", rtId("_bsi"), rtConst(1, "i"))) +
                 rtGen(cgNode(CBRANCH, nullptr, cgNode(LT, "uc", rtId("_bsi"), rtConst(10, "i")), rtConst(top, "i")));
        c.result = "_asi";
        c.want = want;
        c.wantSize = 2;
        c.what = "sum by index";
        cases.push_back(c);
    }
    for (int what = 0; what < 2; what++) {
        RtCase c;
        const uint32_t top = 7901 + what;
        trees_node_t *inc = cgNode(POSTINC, nullptr, rtPtrId(p), rtConst(2, "i"));
        inc->t_type = inc->t_left->t_type;
        c.code = rtFillArrays() + rtGen(cgNode(ASSIGN, "i", rtId("_asi"), rtConst(0, "i"))) +
                 rtGen(cgNode(ASSIGN, "uc", rtId("_buc"), rtConst(10, "uc"))) +
                 rtGen(cgNode(ASSIGN, "*i", rtPtrId(p), cgNode(ADDROF, "*i", rtId("_arr")))) +
                 rtGen(cgNode(LABEL, nullptr, rtConst(top, "i"))) +
                 rtLowered(cgNode(ASPLUS, "i", rtId("_asi"), cgNode(STAR, "i", inc))) +
                 rtGen(cgNode(ASMINUS, "uc", rtId("_buc"), rtConst(1, "uc"))) +
                 rtGen(cgNode(CBRANCH, nullptr, cgNode(NE, "uc", rtId("_buc"), rtConst(0, "uc")), rtConst(top, "i")));
        c.result = what ? p.name : "_asi";
        c.want = what ? RT_ARR + 20 : want;
        c.wantSize = 2;
        c.what = what ? "p after the sum" : "sum by *p++";
        cases.push_back(c);
    }
    rtRun(cases, "array sums");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A structure { char a; int b; long c; } as a global in bank 3, and
// through a 2-byte pointer to it and a bank-0 pointer to its copy in the
// access RAM (both pointers banked in the banked placement).
const char *const RT_MEMBER_TYPE[] = {"c", "i", "l"};
const uint32_t RT_MEMBER_OFFSET[] = {0, 1, 3};

trees_node_t *rtMember(const char *s, uint32_t m)
{
    return rtElem(s, RT_MEMBER_TYPE[m], RT_MEMBER_OFFSET[m]);
}

trees_node_t *rtPtrVar(const char *name, uint32_t size)
{
    trees_node_t *n = rtId(name);
    n->t_point = pointNewAnon();
    ptrflags_add(n->t_point, size == 1 ? PF_BANK0 : PF_ANYBANK);
    return n;
}

// p->m in the two shapes the front half leaves: the pointer plus the
// offset, and the address of *p plus the offset.
trees_node_t *rtArrow(const char *p, uint32_t size, uint32_t m, bool viaStar)
{
    const std::string ptype = std::string("*") + RT_MEMBER_TYPE[m];
    trees_node_t *base = rtPtrVar(p, size);
    if (viaStar || !RT_MEMBER_OFFSET[m])
        base = cgNode(ADDROF, ptype.c_str(), cgNode(STAR, "S1", base));
    if (RT_MEMBER_OFFSET[m])
        base = cgNode(PLUS, ptype.c_str(), base, rtConst(RT_MEMBER_OFFSET[m], "ux"));
    return cgNode(STAR, RT_MEMBER_TYPE[m], base);
}

TEST_P(RulesTest, StructureMembersRun)
{
    sym_type_t *st = structOf({{"a", "c"}, {"b", "i"}, {"c", "l"}}, false, "S1");
    structLayout(st);
    declareVar("_s", "S1", 'g');
    declareVar("_s0", "S1", 'g');
    declareVar("_ps", "*S1", 'g');
    sym_symbol_t *one = declareVar("_ps1", "*S1", 'g');
    auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
    *pt = *one->s_type;
    pt->t_size = 1;
    one->s_type = pt;
    const bool banked = GetParam();
    const uint32_t ps = banked ? 0x5E0 : 0x10, ps1 = banked ? 0x5E2 : 0x12;
    rtPlace("_s", RT_S, 4);
    rtPlace("_s0", RT_S0, 4);
    rtPlace("_ps", ps, 2);
    rtPlace("_ps1", ps1, 1);
    for (uint32_t m = 0; m < 3; m++) {
        const uint32_t size = m == 0 ? 1 : m == 1 ? 2 : 4;
        rtVars.push_back({std::string("s_") + "abc"[m], RT_S + RT_MEMBER_OFFSET[m], size});
        rtVars.push_back({std::string("s0_") + "abc"[m], RT_S0 + RT_MEMBER_OFFSET[m], size});
    }
    const std::string fill = rtStore(RT_S, {0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97}) +
                             rtStore(RT_S0, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87}) +
                             rtStore(ps, {RT_S & 0xFF, RT_S >> 8}) + rtStore(ps1, {RT_S0});
    std::vector<RtCase> cases;
    uint32_t label = 7950;
    auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                   std::vector<std::pair<std::string, uint64_t>> inits = {}) {
        RtCase c;
        c.inits = inits;
        c.code = fill + code;
        c.result = result;
        c.want = want;
        c.wantSize = result.empty() ? 1 : rtVar(result).size;
        c.what = what;
        cases.push_back(c);
    };
    auto branch = [&](trees_node_t *cmp) {
        const uint32_t l = label++;
        return rtGen(cgNode(CBRANCH, nullptr, cmp, rtConst(l, "i"))) + rtTaken(l);
    };
    // Directly.
    add("s.a = -5", rtGen(cgNode(ASSIGN, "c", rtMember("_s", 0), rtConst(-5, "c"))), "s_a", 0xFB);
    add("s.a = y", rtGen(cgNode(ASSIGN, "c", rtMember("_s", 0), rtId("_bsc"))), "s_a", 0x7E, {{"_bsc", 0x7E}});
    add("s.b = k", rtGen(cgNode(ASSIGN, "i", rtMember("_s", 1), rtConst(0x1234, "i"))), "s_b", 0x1234);
    add("s.b = y", rtGen(cgNode(ASSIGN, "i", rtMember("_s", 1), rtId("_bsi"))), "s_b", 0x8001, {{"_bsi", 0x8001}});
    add("s.c = k", rtGen(cgNode(ASSIGN, "l", rtMember("_s", 2), rtConst(0x12345678, "l"))), "s_c", 0x12345678);
    add("s.c += k", rtGen(cgNode(ASPLUS, "l", rtMember("_s", 2), rtConst(0x01020304, "l"))), "s_c",
        0x97969594 + 0x01020304);
    add("x = s.b", rtGen(cgNode(ASSIGN, "i", rtId("_asi"), rtMember("_s", 1))), "_asi", 0x9392);
    add("s.a <<= 2", rtGen(cgNode(ASSHL, "c", rtMember("_s", 0), rtConst(2, "uc"))), "s_a", (0x91 << 2) & 0xFF);
    add("s.b <<= 3", rtGen(cgNode(ASSHL, "i", rtMember("_s", 1), rtConst(3, "uc"))), "s_b", (0x9392 << 3) & 0xFFFF);
    add("s.c = (long)s.b", rtGen(cgNode(ASSIGN, "l", rtMember("_s", 2), cgNode(CONV, "l", rtMember("_s", 1)))), "s_c",
        0xFFFF9392);
    add("s.c == k", branch(cgNode(EQ, "uc", rtMember("_s", 2), rtConst(0x97969594, "l"))), "", 1);
    add("s.c != k", branch(cgNode(NE, "uc", rtMember("_s", 2), rtConst(0x97969594, "l"))), "", 0);
    add("s.b < y", branch(cgNode(LT, "uc", rtMember("_s", 1), rtId("_bsi"))), "", 1, {{"_bsi", 0x1000}});
    add("s.b >= s.c's low word", branch(cgNode(GE, "uc", rtMember("_s", 1), rtId("_bsi"))), "", 0, {{"_bsi", 0x9393}});
    // Through the pointers, in both shapes.
    for (bool viaStar : {false, true}) {
        const std::string shape = viaStar ? " (&(*p))" : "";
        add("p->a = 7" + shape, rtGen(cgNode(ASSIGN, "c", rtArrow("_ps", 2, 0, viaStar), rtConst(7, "c"))), "s_a", 7);
        add("p->b = k" + shape, rtGen(cgNode(ASSIGN, "i", rtArrow("_ps", 2, 1, viaStar), rtConst(0x1234, "i"))), "s_b",
            0x1234);
        add("p->b = y" + shape, rtGen(cgNode(ASSIGN, "i", rtArrow("_ps", 2, 1, viaStar), rtId("_bsi"))), "s_b",
            0xB5C6, {{"_bsi", 0xB5C6}});
        add("x = p->b" + shape, rtGen(cgNode(ASSIGN, "i", rtId("_asi"), rtArrow("_ps", 2, 1, viaStar))), "_asi",
            0x9392);
        add("x = p->a" + shape, rtGen(cgNode(ASSIGN, "c", rtId("_asc"), rtArrow("_ps", 2, 0, viaStar))), "_asc", 0x91);
        add("x += p->b" + shape, rtGen(cgNode(ASPLUS, "i", rtId("_asi"), rtArrow("_ps", 2, 1, viaStar))), "_asi",
            (0x9392 + 0x0F0F) & 0xFFFF, {{"_asi", 0x0F0F}});
        add("p->a <<= 2" + shape, rtGen(cgNode(ASSHL, "c", rtArrow("_ps", 2, 0, viaStar), rtConst(2, "uc"))), "s_a",
            (0x91 << 2) & 0xFF);
        add("p->a >>= 3" + shape, rtGen(cgNode(ASSHR, "c", rtArrow("_ps", 2, 0, viaStar), rtConst(3, "uc"))), "s_a",
            0xF2);
        add("p->b == k" + shape, branch(cgNode(EQ, "uc", rtArrow("_ps", 2, 1, viaStar), rtConst(0x9392, "ui"))), "",
            1);
        add("p->a < 5" + shape, branch(cgNode(LT, "uc", rtArrow("_ps", 2, 0, viaStar), rtConst(5, "c"))), "", 1);
        add("p->c = k" + shape, rtGen(cgNode(ASSIGN, "l", rtArrow("_ps", 2, 2, viaStar), rtConst(0x12B4C6D8, "l"))),
            "s_c", 0x12B4C6D8);
        add("p->c = y" + shape, rtGen(cgNode(ASSIGN, "l", rtArrow("_ps", 2, 2, viaStar), rtId("_bsl"))), "s_c",
            0x80FF017F, {{"_bsl", 0x80FF017F}});
        add("x = p->c" + shape, rtGen(cgNode(ASSIGN, "l", rtId("_asl"), rtArrow("_ps", 2, 2, viaStar))), "_asl",
            0x97969594);
        add("p->c == k" + shape,
            branch(cgNode(EQ, "uc", rtArrow("_ps", 2, 2, viaStar), rtConst(0x97969594, "ul"))), "", 1);
        add("p->c < y" + shape, branch(cgNode(LT, "uc", rtArrow("_ps", 2, 2, viaStar), rtId("_bsl"))), "", 1,
            {{"_bsl", 0x7FFFFFFF}});
        add("p1->c = k" + shape,
            rtGen(cgNode(ASSIGN, "l", rtArrow("_ps1", 1, 2, viaStar), rtConst(-2, "l"))), "s0_c", 0xFFFFFFFE);
        add("p1->b = k" + shape, rtGen(cgNode(ASSIGN, "i", rtArrow("_ps1", 1, 1, viaStar), rtConst(0x4321, "i"))),
            "s0_b", 0x4321);
        add("x = p1->b" + shape, rtGen(cgNode(ASSIGN, "i", rtId("_asi"), rtArrow("_ps1", 1, 1, viaStar))), "_asi",
            0x8382);
        add("p1->a = y" + shape, rtGen(cgNode(ASSIGN, "c", rtArrow("_ps1", 1, 0, viaStar), rtId("_bsc"))), "s0_a", 0x80,
            {{"_bsc", 0x80}});
    }
    rtRun(cases, "structure members");
    EXPECT_EQ(cg_count("(712)"), 0);
    // Adding to a 4-byte member through a pointer has no rule: 712 and no
    // code.
    const std::string out = rtGen(cgNode(ASPLUS, "l", rtArrow("_ps", 2, 2, false), rtConst(1, "l")));
    EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
    EXPECT_EQ(cg_count("(712)"), 1);
}

// fsr0 reaches one operand at a time: two elements at variable indexes in
// one compare or copy find no rule (712, no code), never fsr0 loaded twice.
TEST_P(RulesTest, TwoPointerOperandsFindNoRule)
{
    rtDeclareArrays();
    auto elem = [](const char *index) { return rtIndexed("_barr", "uc", cgNode(CONV, "i", rtId(index))); };
    trees_node_t *trees[] = {
        cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", elem("_buc"), elem("_cuc")), rtConst(5, "i")),
        cgNode(CBRANCH, nullptr, cgNode(LT, "uc", elem("_buc"), elem("_cuc")), rtConst(5, "i")),
        cgNode(CBRANCH, nullptr, cgNode(GT, "uc", elem("_buc"), elem("_cuc")), rtConst(5, "i")),
        cgNode(ASSIGN, "uc", elem("_buc"), elem("_cuc")),
    };
    for (trees_node_t *t : trees) {
        const std::string out = rtLowered(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1);
    }
}

// Only objects within one bank are reached directly: one across a bank
// boundary (no movlb can serve both halves) or of a bank not known finds
// no rule, as its elements and members do.
TEST_P(RulesTest, ObjectsAcrossBanksFindNoDirectRule)
{
    static sym_varspace_t big{};
    big.v_name = "big";
    big.v_bank = BANK_BIG;
    big.v_ram = 1;
    declareVar("_wide", "ui", 'g')->s_space = &big;
    declareVar("_nowhere", "ui", 'g');
    trees_node_t *trees[] = {
        cgNode(ASSIGN, "ui", rtId("_wide"), rtConst(0x1234, "ui")),
        cgNode(ASSIGN, "ui", rtId("_aui"), rtId("_wide")),
        cgNode(ASPLUS, "ui", rtId("_wide"), rtConst(1, "ui")),
        cgNode(ASSIGN, "ui", rtElem("_wide", "ui", 2), rtConst(1, "ui")),
        cgNode(ASSIGN, "ui", rtId("_nowhere"), rtConst(1, "ui")),
        cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", rtId("_nowhere"), rtConst(0, "ui")), rtConst(5, "i")),
    };
    for (trees_node_t *t : trees) {
        const std::string out = rtGen(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1);
    }
}

// Const objects in program memory: a byte table, an int table, a long and
// a string, with 1- and 2-byte pointers into them (the small and medium
// const models' pointers).
const uint8_t RT_CTBL[16] = {3, 0x80, 0xFF, 0x7F, 0, 1, 0x5A, 0xA5, 9, 10, 0xC3, 12, 13, 0x81, 15, 0xFE};
const uint16_t RT_CWTBL[10] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x1234, 0x00FF, 0xFF00, 0xA55A, 300};
const char RT_CSTR[] = "hello, world";

void rtDeclareConst()
{
    static sym_varspace_t code{};
    code.v_name = "code";
    code.v_ram = 0;
    code.v_bank = BANK_NONE;
    declareVar("_ctbl", "Cuc", 'g')->s_space = &code;
    declareVar("_cwtbl", "Ci", 'g')->s_space = &code;
    declareVar("_clong", "Cul", 'g')->s_space = &code;
    declareVar("_cstr", "Cuc", 'g')->s_space = &code;
    rtProgData = "_ctbl:\n";
    for (uint8_t b : RT_CTBL)
        rtProgData += "\tdb\t" + std::to_string(b) + "\n";
    rtProgData += "_cwtbl:\n";
    for (uint16_t w : RT_CWTBL)
        rtProgData += "\tdb\t" + std::to_string(w & 0xFF) + "," + std::to_string(w >> 8) + "\n";
    rtProgData += "_clong:\n\tdb\t078h,056h,034h,012h\n_cstr:\n";
    for (const char *c = RT_CSTR;; c++) {
        rtProgData += "\tdb\t" + std::to_string(static_cast<uint8_t>(*c)) + "\n";
        if (!*c)
            break;
    }
    rtProgData += "\tdb\t0\n";
}

// A pointer to const data: 1 byte (the low byte in the small const page)
// or 2 bytes, at 010h (bank 5 in the banked placement).
trees_node_t *rtCodePtr(uint32_t size)
{
    trees_node_t *n = rtId(size == 1 ? "_cp1" : "_cp2");
    n->t_point = pointNewAnon();
    ptrflags_add(n->t_point, PF_CODEM);
    return n;
}

void rtDeclareCodePtrs(bool banked)
{
    for (uint32_t size : {1u, 2u}) {
        sym_symbol_t *s = declareVar(size == 1 ? "_cp1" : "_cp2", "*Cuc", 'g');
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *s->s_type;
        pt->t_size = size;
        s->s_type = pt;
        rtPlace(s->s_basename, (banked ? 0x5E0 : 0x10) + 2 * (size - 1), size);
    }
}

// Elements of const tables by constant and variable index, a const long,
// and compares with them, read through tblrd.
TEST_P(RulesTest, ConstTablesRun)
{
    rtDeclareConst();
    std::vector<RtCase> cases;
    uint32_t label = 8000;
    struct Access {
        std::function<trees_node_t *()> elem;
        bool word;
        uint64_t value;
        std::vector<std::pair<std::string, uint64_t>> inits;
        std::string what;
    };
    std::vector<Access> accesses;
    for (uint32_t j : {0u, 5u, 15u})
        accesses.push_back({[j] { return rtElem("_ctbl", "uc", j); }, false, RT_CTBL[j], {}, "ctbl[" + std::to_string(j) + "]"});
    for (uint32_t j : {0u, 3u, 9u})
        accesses.push_back(
            {[j] { return rtElem("_cwtbl", "i", 2 * j); }, true, RT_CWTBL[j], {}, "cwtbl[" + std::to_string(j) + "]"});
    for (const RtIndex &f : rtIndexForms()) {
        if (std::string(f.var) == "_bsc")
            continue; // a signed index into program memory has no rule
        for (uint32_t j : {0u, 2u, 4u, 9u}) {
            Access a;
            a.elem = [f] { return rtIndexed(f.word ? "_cwtbl" : "_ctbl", f.word ? "i" : "uc", f.make()); };
            a.word = f.word;
            a.value = f.word ? RT_CWTBL[j] : RT_CTBL[j];
            a.inits = {{f.var, j}};
            a.what = std::string(f.word ? "cwtbl[" : "ctbl[") + f.what + " " + std::to_string(j) + "]";
            accesses.push_back(a);
        }
    }
    for (const Access &a : accesses) {
        const char *type = a.word ? "i" : "uc";
        const std::string x = a.word ? "_asi" : "_auc", y = a.word ? "_csi" : "_cuc";
        auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                       std::vector<std::pair<std::string, uint64_t>> extra = {}) {
            RtCase c;
            c.inits = a.inits;
            c.inits.insert(c.inits.end(), extra.begin(), extra.end());
            c.code = code;
            c.result = result;
            c.want = want;
            c.wantSize = result.empty() ? 1 : rtVar(result).size;
            c.what = a.what + " " + what;
            cases.push_back(c);
        };
        add("read", rtGen(cgNode(ASSIGN, type, rtId(x), a.elem())), x, a.value);
        add("x += element", rtGen(cgNode(ASPLUS, type, rtId(x), a.elem())), x, 0x7F81 + a.value, {{x, 0x7F81}});
        const int64_t sv = a.word ? rtValue(a.value, 2, true) : static_cast<int64_t>(a.value);
        for (uint32_t op : {EQ, NE, LT, GE}) {
            const uint64_t other = a.word ? 0x7FFF : 0x7F;
            const int64_t so = static_cast<int64_t>(other);
            uint32_t l = label++;
            add(std::string(lex_opspell[op]) + " constant",
                rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", a.elem(), rtConst(so, type)), rtConst(l, "i"))) +
                    rtTaken(l),
                "", rtCompare(op, sv, so));
            l = label++;
            add(std::string(lex_opspell[op]) + " variable",
                rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", a.elem(), rtId(y)), rtConst(l, "i"))) + rtTaken(l), "",
                rtCompare(op, sv, so), {{y, other}});
            l = label++;
            add(std::string("variable ") + lex_opspell[op],
                rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(y), a.elem()), rtConst(l, "i"))) + rtTaken(l), "",
                rtCompare(op, so, sv), {{y, other}});
        }
    }
    for (const char *dest : {"_aul", "_asl"}) {
        RtCase c;
        c.code = rtGen(cgNode(ASSIGN, "ul", rtId(dest), rtId("_clong")));
        c.result = dest;
        c.want = 0x12345678;
        c.wantSize = 4;
        c.what = "the const long";
        cases.push_back(c);
    }
    // The const long compared, with a constant and with a variable.
    for (uint32_t op : {EQ, NE, LT, GE})
        for (uint64_t k : {uint64_t{0x12345678}, uint64_t{0x12345679}, uint64_t{0x80000000}}) {
            for (bool constant : {true, false}) {
                RtCase c;
                const uint32_t l = label++;
                trees_node_t *right = constant ? rtConst(static_cast<int64_t>(k), "ul") : rtId("_cul");
                c.inits = {{"_cul", k}};
                c.code = rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId("_clong"), right), rtConst(l, "i"))) +
                         rtTaken(l);
                c.want = rtCompare(op, 0x12345678, static_cast<int64_t>(k));
                c.what = std::string("the const long ") + lex_opspell[op] + (constant ? " constant " : " variable ") +
                         std::to_string(k);
                cases.push_back(c);
            }
        }
    rtRun(cases, "const tables");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// ---- 3-byte, mixed and far pointers
#include "cg_main.h"
#include "chipinfo.h"

namespace {

// The pointers of these cases, below the other globals (in bank 2 with
// the banked placement); a case sets 4 bytes of a variable, which spill
// only into pointers it does not use. What each may point to is set on
// its node, as the pointer graph does.
struct PmPtr {
    const char *name;
    uint32_t size, offset;
};
const PmPtr PM_PTRS[] = {{"_fp3", 3, 0},  {"_mp3", 3, 4},  {"_dp2", 2, 8},  {"_pd3", 3, 12}, {"_cp1", 1, 16},
                         {"_cp2", 2, 18}, {"_dp1", 1, 20}, {"_xp2", 2, 22}, {"_pd2", 2, 26}};

void pmDeclarePtrs(bool banked)
{
    for (const PmPtr &p : PM_PTRS) {
        sym_symbol_t *s = declareVar(p.name, "*Cuc", 'g');
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *s->s_type;
        pt->t_size = p.size;
        s->s_type = pt;
        rtPlace(p.name, (banked ? 0x2C0 : 0x00) + p.offset, p.size);
    }
}

// dest = src in the destination's type.
trees_node_t *pmAssign(trees_node_t *dest, trees_node_t *src)
{
    trees_node_t *n = cgNode(ASSIGN, nullptr, dest, src);
    n->t_type = dest->t_type;
    return n;
}

trees_node_t *pmPtr(const char *name, std::initializer_list<uint32_t> flags)
{
    trees_node_t *n = rtId(name);
    n->t_point = pointNewAnon();
    for (uint32_t f : flags)
        ptrflags_add(n->t_point, f);
    return n;
}

// A pointer set to an address the linker decides, byte by byte.
std::string pmSetPtr(const char *name, const std::string &address)
{
    const RtVar &v = rtVar(name);
    std::string s;
    const char *parts[] = {"low", "high", "low highword"};
    for (uint32_t b = 0; b < v.size; b++)
        s += std::string("\tmovlw\t") + parts[b] + "(" + address + ")\n\tmovff\twreg," + rtHex(v.addr + b) + "\n";
    return s;
}

// A table of n bytes made from a seed, and its assembly.
std::vector<uint8_t> pmTable(uint32_t n, uint32_t seed)
{
    std::vector<uint8_t> t(n);
    for (uint32_t i = 0; i < n; i++)
        t[i] = static_cast<uint8_t>(i * seed + 11 + (i >> 8));
    return t;
}

std::string pmTableSource(const char *psect, const char *label, const std::vector<uint8_t> &t)
{
    std::string s = std::string("\tpsect\t") + psect + ",class=CODE,delta=1\n" + label + ":\n";
    for (uint8_t b : t)
        s += "\tdb\t" + std::to_string(b) + "\n";
    return s;
}

// The cases as one program for a device: rtRunProgram's layout, with the
// tables in psects of their own where the placement puts them, and the
// const-model symbols the conversions name set to known values.
void pmRunProgram(const std::vector<RtCase> &cases, const std::string &family, const zsim_runopts_t &opts,
                  const std::string &tables)
{
    std::string source = "\tpsect text\nstatus\tequ\t0FD8h\nwreg\tequ\t0FE8h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\n"
                         "indf0\tequ\t0FEFh\npostinc0\tequ\t0FEEh\npostdec0\tequ\t0FEDh\nplusw0\tequ\t0FEBh\n"
                         "tablat\tequ\t0FF5h\ntblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\n"
                         "prodl\tequ\t0FF3h\n__smallconst\tequ\t0AB00h\n__mediumconst\tequ\t012300h\n"
                         "__ramtop\tequ\t0800h\n";
    for (const RtVar &v : rtVars)
        source += v.name + "\tequ\t" + rtHex(v.addr) + "\n";
    source += "\tmovlw\thigh(__Lsmallconst)\n\tmovwf\ttblptrh,c\n\tmovlw\tlow highword(__Lsmallconst)\n"
              "\tmovwf\ttblptru,c\n";
    for (size_t i = 0; i < cases.size(); i++) {
        const RtCase &c = cases[i];
        source += "; case " + std::to_string(i) + ": " + c.what + "\n" + rtSetup(c) + "\tmovlb\t7\n" + c.code;
        const uint32_t at = 0x100 + 4 * static_cast<uint32_t>(i);
        if (c.result.empty()) {
            source += "\tmovff\twreg," + rtHex(at) + "\n";
        } else {
            const RtVar &v = rtVar(c.result);
            for (uint32_t b = 0; b < v.size; b++)
                source += "\tmovff\t" + rtHex(v.addr + b) + "," + rtHex(at + b) + "\n";
        }
    }
    source += "\tsleep\n\talign\t256\n__Lsmallconst:\n" + rtProgData + tables;
    ScratchDir dir;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << family << "\n" << r.messages << source.substr(0, 4000);
    EXPECT_EQ(r.messages, "") << family;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << family << " at " << std::hex << r.pc;
    int wrong = 0;
    for (size_t i = 0; i < cases.size() && wrong < 10; i++) {
        const RtCase &c = cases[i];
        uint64_t got = 0;
        for (uint32_t b = 0; b < c.wantSize; b++)
            got |= static_cast<uint64_t>(r.ram[0x100 + 4 * i + b]) << (8 * b);
        const uint64_t mask = (1ull << (8 * c.wantSize)) - 1;
        if (got != (c.want & mask)) {
            ADD_FAILURE() << family << " case " << i << " (" << c.what << "): got 0x" << std::hex << got
                          << " want 0x" << (c.want & mask) << "\n"
                          << c.code;
            wrong++;
        }
    }
}

// The device of a family: its program memory and access split in the
// simulator, and as the code generator's device.
struct PmDevice {
    const char *name, *ini, *asmOption;
    uint32_t romSize;
    uint16_t split;
    uint32_t farTable, crossTable; // where the two 300-byte tables start
};
const PmDevice PM_DEVICES[] = {
    {"ZEP18XV300", "/zep/dat/ini/zep18xv300.ini", "-18xv300", 0x20000, 0x60, 0x10100, 0xFF80},
    {"ZEP18F452", "/zep/dat/zepc-18.ini", "-18f452", 0x10000, 0x80, 0x8100, 0x7F80},
};

class PmChip {
public:
    explicit PmChip(const PmDevice &d)
        : chip(chipinfo_find((std::string(QV8_VERSION_DIR) + d.ini).c_str(), d.name)), before(cg_chip)
    {
        cg_chip = chip;
    }
    ~PmChip()
    {
        cg_chip = before;
        if (chip)
            chipinfo_free(chip);
    }
    chip_info_t *chip;

private:
    chip_info_t *before;
};

// With tables: the two psects placed where the device's tables start.
zsim_runopts_t pmOptions(const PmDevice &d, bool tables)
{
    zsim_runopts_t opts;
    opts.device = d.asmOption;
    opts.rom_size = d.romSize;
    opts.access_split = d.split;
    if (tables)
        opts.placement += ",pmfar=" + rtHex(d.farTable) + ",pmcross=" + rtHex(d.crossTable);
    opts.max_steps = 800000;
    return opts;
}

} // namespace

// 300-byte const tables read through a 3-byte code pointer: one above
// 64 KiB on the ZEP18XV300 (one below on the ZEP18F452), one across the
// 64 KiB (a page) boundary; summed in a loop, read at offsets, as words and
// in compares, with and without the errata NOPs.
TEST_P(RulesTest, ThreeBytePointerTablesRun)
{
    const std::vector<uint8_t> far = pmTable(300, 37), cross = pmTable(300, 13);
    for (const PmDevice &d : PM_DEVICES)
        for (bool errata : {false, true}) {
            PmChip chip(d);
            ASSERT_NE(chip.chip, nullptr) << d.name;
            errataWord = errata ? 0x4000 : 0;
            pmDeclarePtrs(GetParam());
            auto fp = [] { return pmPtr("_fp3", {PF_CODEM}); };
            std::vector<RtCase> cases;
            std::string all;
            uint32_t label = 9500;
            for (int which = 0; which < 2; which++) {
                const std::vector<uint8_t> &t = which ? cross : far;
                const char *tbl = which ? "_pmcross" : "_pmfar";
                const uint32_t base = which ? d.crossTable : d.farTable;
                const std::string set = pmSetPtr("_fp3", tbl);
                // for (n = 300; n != 0; n--) { sum += *p; p++; }, then the sum
                // and the pointer.
                uint8_t sum = 0;
                for (uint8_t b : t)
                    sum = static_cast<uint8_t>(sum + b);
                for (bool pointer : {false, true}) {
                    const uint32_t top = label++, done = label++;
                    RtCase c;
                    c.inits = {{"_auc", 0}, {"_bui", 300}};
                    c.code = set + rtGen(cgNode(LABEL, nullptr, rtConst(top, "i"))) +
                             rtGen(cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", rtId("_bui"), rtConst(0, "ui")),
                                          rtConst(done, "i"))) +
                             rtGen(cgNode(ASPLUS, "uc", rtId("_auc"), cgNode(STAR, "uc", fp()))) +
                             rtGen(cgNode(ASPLUS, "*Cuc", fp(), rtConst(1, "i"))) +
                             rtGen(cgNode(ASMINUS, "ui", rtId("_bui"), rtConst(1, "ui"))) +
                             rtGen(cgNode(JUMP, nullptr, rtConst(top, "i"))) +
                             rtGen(cgNode(LABEL, nullptr, rtConst(done, "i")));
                    c.result = pointer ? "_fp3" : "_auc";
                    c.want = pointer ? base + 300 : sum;
                    c.wantSize = pointer ? 3 : 1;
                    c.what = std::string(tbl) + (pointer ? " pointer after the loop" : " summed");
                    cases.push_back(c);
                }
                for (uint32_t k : {0u, 127u, 128u, 255u, 256u, 299u}) {
                    RtCase c;
                    c.code = set + rtGen(cgNode(ASSIGN, "uc", rtId("_buc"),
                                                cgNode(STAR, "uc", cgNode(PLUS, "*Cuc", fp(), rtConst(k, "ux")))));
                    c.result = "_buc";
                    c.want = t[k];
                    c.what = std::string(tbl) + " *(p + " + std::to_string(k) + ")";
                    cases.push_back(c);
                    RtCase v;
                    v.inits = {{"_cui", k}};
                    v.code = set + rtGen(cgNode(ASSIGN, "uc", rtId("_buc"),
                                                cgNode(STAR, "uc", cgNode(PLUS, "*Cuc", fp(), rtId("_cui")))));
                    v.result = "_buc";
                    v.want = t[k];
                    v.what = std::string(tbl) + " *(p + i), i = " + std::to_string(k);
                    cases.push_back(v);
                    // A signed index back from 200 bytes in (across 64 KiB
                    // for the table that crosses it).
                    if (k < 200) {
                        RtCase n;
                        n.inits = {{"_csi", static_cast<uint64_t>(static_cast<int64_t>(k) - 200)}};
                        n.code = pmSetPtr("_fp3", std::string(tbl) + "+200") +
                                 rtGen(cgNode(ASSIGN, "uc", rtId("_buc"),
                                              cgNode(STAR, "uc", cgNode(PLUS, "*Cuc", fp(), rtId("_csi")))));
                        n.result = "_buc";
                        n.want = t[k];
                        n.what = std::string(tbl) + " *(p + i), p = table + 200, i = " + std::to_string(k) + " - 200";
                        cases.push_back(n);
                    }
                    if (k < 256) {
                        RtCase b;
                        b.inits = {{"_cuc", k}};
                        b.code = set + rtGen(cgNode(ASSIGN, "uc", rtId("_buc"),
                                                    cgNode(STAR, "uc",
                                                           cgNode(PLUS, "*Cuc", fp(),
                                                                  cgNode(CONV, "ux", rtId("_cuc"))))));
                        b.result = "_buc";
                        b.want = t[k];
                        b.what = std::string(tbl) + " *(p + c), c = " + std::to_string(k);
                        cases.push_back(b);
                    }
                    // A word at k (its second byte past a page or 64 KiB at 127
                    // and 255), and a compare of the byte with its value.
                    if (k < 299) {
                        RtCase w;
                        w.code = set + rtGen(cgNode(ASPLUS, "*Cuc", fp(), rtConst(k, "i"))) +
                                 rtGen(cgNode(ASSIGN, "ui", rtId("_aui"), cgNode(STAR, "ui", fp())));
                        w.result = "_aui";
                        w.want = t[k] | t[k + 1] << 8;
                        w.wantSize = 2;
                        w.what = std::string(tbl) + " word at " + std::to_string(k);
                        cases.push_back(w);
                    }
                    for (uint32_t op : {EQ, NE}) {
                        const uint32_t l = label++;
                        RtCase q;
                        q.code = set + rtGen(cgNode(CBRANCH, nullptr,
                                                    cgNode(op, "uc",
                                                           cgNode(STAR, "uc",
                                                                  cgNode(PLUS, "*Cuc", fp(), rtConst(k, "ux"))),
                                                           rtConst(t[k], "uc")),
                                                    rtConst(l, "i"))) +
                                 rtTaken(l);
                        q.want = op == EQ;
                        q.what = std::string(tbl) + " p[" + std::to_string(k) + "] " + lex_opspell[op];
                        cases.push_back(q);
                    }
                }
            }
            for (const RtCase &c : cases)
                all += c.code;
            const std::string family = std::string("3-byte pointers on ") + d.name + (errata ? " with errata" : "");
            pmRunProgram(cases, family, pmOptions(d, true),
                         pmTableSource("pmfar", "_pmfar", far) + pmTableSource("pmcross", "_pmcross", cross));
            EXPECT_EQ(cg_count("(712)"), 0) << family;
            // Every table read is followed by the errata NOP when it is in force.
            size_t tblrd = 0, nops = 0;
            for (size_t at = all.find("tblrd"); at != std::string::npos; at = all.find("tblrd", at + 1)) {
                tblrd++;
                const size_t next = all.find('\n', at) + 1;
                if (all.substr(next, all.find('\n', next) - next).find("dw\t0FFFFh; errata NOP") != std::string::npos)
                    nops++;
            }
            EXPECT_GT(tblrd, 0u);
            EXPECT_EQ(nops, errata ? tblrd : 0u) << family << "\n" << all.substr(0, 3000);
            // tblptru: carried into only above 64 KiB, cleared below.
            const bool big = d.romSize > 0x10000;
            EXPECT_NE(all.find(big ? "1\t;Program memory is > 0xFFFF" : "1\t;Program memory is < 0x10000"),
                      std::string::npos)
                << family;
            EXPECT_EQ(all.find(big ? "1\t;Program memory is < 0x10000" : "1\t;Program memory is > 0xFFFF"),
                      std::string::npos)
                << family;
            errataWord = 0;
        }
}

// A mixed 3-byte pointer set once to RAM (the data marker 20h in its top
// byte) and once to a const table: both read, bytes and words.
TEST_P(RulesTest, MixedPointerReadsRun)
{
    rtDeclareConst();
    pmDeclarePtrs(GetParam());
    auto mp = [] { return pmPtr("_mp3", {PF_CODEM, PF_BANK0, PF_ANYBANK}); };
    std::vector<RtCase> cases;
    for (const char *ram : {"_buc", "_cuc"}) {
        RtCase c;
        c.inits = {{"_mp3", 0x200000u | rtVar(ram).addr}, {ram, 0x5A}};
        c.code = rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(STAR, "uc", mp())));
        c.result = "_auc";
        c.want = 0x5A;
        c.what = std::string("RAM byte ") + ram;
        cases.push_back(c);
    }
    for (uint32_t k : {0u, 5u, 15u}) {
        RtCase c;
        c.code = pmSetPtr("_mp3", "_ctbl+" + std::to_string(k)) +
                 rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(STAR, "uc", mp())));
        c.result = "_auc";
        c.want = RT_CTBL[k];
        c.what = "const byte " + std::to_string(k);
        cases.push_back(c);
    }
    {
        RtCase c;
        c.inits = {{"_mp3", 0x200000u | rtVar("_bui").addr}, {"_bui", 0xBEEF}};
        c.code = rtGen(cgNode(ASSIGN, "ui", rtId("_aui"), cgNode(STAR, "ui", mp())));
        c.result = "_aui";
        c.want = 0xBEEF;
        c.wantSize = 2;
        c.what = "RAM word";
        cases.push_back(c);
        RtCase d;
        d.code = pmSetPtr("_mp3", "_cwtbl+10") + rtGen(cgNode(ASSIGN, "ui", rtId("_aui"), cgNode(STAR, "ui", mp())));
        d.result = "_aui";
        d.want = RT_CWTBL[5];
        d.wantSize = 2;
        d.what = "const word";
        cases.push_back(d);
    }
    // A 3-byte pointer to RAM only reaches its target through fsr0, as a
    // 2-byte one does: stores and reads, at an offset too.
    auto dp = [] { return pmPtr("_pd3", {PF_BANK0, PF_ANYBANK}); };
    const uint32_t at = 0x200000u | rtVar("_bul").addr;
    {
        RtCase c;
        c.inits = {{"_pd3", at}, {"_bul", 0x11223344}};
        c.code = rtGen(cgNode(ASSIGN, "uc", cgNode(STAR, "uc", dp()), rtConst(0x5A, "uc")));
        c.result = "_bul";
        c.want = 0x1122335A;
        c.wantSize = 4;
        c.what = "*p = constant through a 3-byte RAM pointer";
        cases.push_back(c);
        RtCase d;
        d.inits = {{"_pd3", at}, {"_bul", 0x11223344}, {"_cuc", 0xC3}};
        d.code = rtGen(cgNode(ASSIGN, "uc", cgNode(STAR, "uc", cgNode(PLUS, "*uc", dp(), rtConst(2, "ux"))),
                              rtId("_cuc")));
        d.result = "_bul";
        d.want = 0x11C33344;
        d.wantSize = 4;
        d.what = "p[2] = variable through a 3-byte RAM pointer";
        cases.push_back(d);
        RtCase e;
        e.inits = {{"_pd3", at}, {"_bul", 0x11223344}};
        e.code = rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(STAR, "uc", cgNode(PLUS, "*uc", dp(), rtConst(3, "ux")))));
        e.result = "_auc";
        e.want = 0x11;
        e.what = "x = p[3] through a 3-byte RAM pointer";
        cases.push_back(e);
        RtCase f;
        f.inits = {{"_pd3", at}, {"_bul", 0x11223344}};
        f.code = rtGen(cgNode(ASSIGN, "ui", rtId("_aui"), cgNode(STAR, "ui", dp())));
        f.result = "_aui";
        f.want = 0x3344;
        f.wantSize = 2;
        f.what = "x = *p, a word, through a 3-byte RAM pointer";
        cases.push_back(f);
    }
    pmRunProgram(cases, "mixed pointers", pmOptions(PM_DEVICES[1], false), "");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Pointers as initial data: an address of RAM gets the data marker, of
// program memory its own upper bytes, whatever flags the value carries.
TEST_P(RulesTest, PointerInitializers)
{
    rtDeclareConst();
    pmDeclarePtrs(GetParam());
    const struct {
        const char *object, *p1;
        uint32_t size;
        const char *want;
    } inits[] = {
        {"_buc", "*uc", 3, "\tdb\tlow(_buc)\n\tdb\thigh(_buc)\n\tdb\t0x20\n"},
        {"_ctbl", "*Cuc", 3, "\tdb\tlow(_ctbl)\n\tdb\thigh(_ctbl)\n\tdb\tlow\thighword(_ctbl)\n"},
        {"_buc", "*uc", 2, "\tdb\tlow(_buc)\n\tdb\thigh(_buc)\n"},
        {"_ctbl", "*Cuc", 2, "\tdb\tlow(_ctbl)\n\tdb\thigh(_ctbl)\n"},
    };
    for (const auto &i : inits) {
        trees_node_t *addr = cgNode(ADDROF, i.p1, rtId(i.object));
        trees_node_t *data = cgNode(INITOP, nullptr, addr);
        data->t_type = symLookup(i.size == 3 ? "_pd3" : "_pd2")->s_type;
        std::string out = rtGen(data);
        for (size_t at; (at = out.find("\n\n")) != std::string::npos;)
            out.erase(at, 1);
        EXPECT_EQ(out.substr(out.find_first_not_of('\n')), i.want) << i.object << " " << i.size;
    }
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Pointers widened to 3 bytes (and narrow ones to 2): a RAM address gets
// the data marker 20h only when it is not null; code pointers get the
// const area's upper bytes (__smallconst at 0AB00h, __mediumconst at
// 012300h here), a mixed 2-byte one the marker only below the RAM top
// (0800h); integers and address constants as they are.
TEST_P(RulesTest, PointerConversionsRun)
{
    rtDeclareConst();
    pmDeclarePtrs(GetParam());
    struct Conv {
        const char *from;
        std::initializer_list<uint32_t> flags;
        const char *to;
        uint64_t value, want;
        const char *what;
    };
    const Conv convs[] = {
        {"_dp2", {PF_BANK0, PF_ANYBANK}, "_pd3", 0x05A0, 0x2005A0, "RAM pointer"},
        {"_dp2", {PF_BANK0, PF_ANYBANK}, "_pd3", 0x0001, 0x200001, "RAM pointer at 1"},
        {"_dp2", {PF_BANK0, PF_ANYBANK}, "_pd3", 0x0100, 0x200100, "RAM pointer at 100h"},
        {"_dp2", {PF_BANK0, PF_ANYBANK}, "_pd3", 0, 0, "null RAM pointer"},
        {"_dp1", {PF_BANK0}, "_pd3", 0x42, 0x200042, "bank 0 pointer"},
        {"_dp1", {PF_BANK0}, "_pd3", 0, 0, "null bank 0 pointer"},
        {"_dp1", {PF_BANK0}, "_pd2", 0xFF, 0x00FF, "bank 0 pointer to 2 bytes"},
        {"_cp1", {PF_CODEM}, "_pd3", 0x34, 0x00AB34, "small const pointer"},
        {"_cp1", {PF_CODEM}, "_pd3", 0, 0, "null small const pointer"},
        {"_cp1", {PF_CODEM}, "_pd2", 0x34, 0xAB34, "small const pointer to 2 bytes"},
        {"_cp2", {PF_CODEM}, "_pd3", 0x4567, 0x014567, "medium const pointer"},
        {"_cp2", {PF_CODEM}, "_pd3", 0, 0, "null medium const pointer"},
        {"_xp2", {PF_CODEM, PF_ANYBANK}, "_pd3", 0x05A0, 0x2005A0, "mixed pointer to RAM"},
        {"_xp2", {PF_CODEM, PF_ANYBANK}, "_pd3", 0x07FF, 0x2007FF, "mixed pointer to the RAM top"},
        {"_xp2", {PF_CODEM, PF_ANYBANK}, "_pd3", 0x0800, 0x000800, "mixed pointer past the RAM top"},
        {"_xp2", {PF_CODEM, PF_ANYBANK}, "_pd3", 0x9ABC, 0x009ABC, "mixed pointer to program memory"},
        {"_xp2", {PF_CODEM, PF_ANYBANK}, "_pd3", 0, 0, "null mixed pointer"},
        {"_bui", {}, "_pd3", 0x1234, 0x001234, "unsigned int"},
        {"_buc", {}, "_pd3", 0x80, 0x000080, "unsigned char"},
    };
    std::vector<RtCase> cases;
    for (const Conv &v : convs) {
        RtCase c;
        c.inits = {{v.to, 0xA5A5A5}, {v.from, v.value}};
        trees_node_t *src = v.flags.size() ? pmPtr(v.from, v.flags) : rtId(v.from);
        trees_node_t *to = pmPtr(v.to, {});
        trees_node_t *conv = cgNode(CONV, nullptr, src);
        conv->t_type = to->t_type;
        c.code = rtGen(pmAssign(to, conv));
        c.result = v.to;
        c.want = v.want;
        c.wantSize = rtVar(v.to).size;
        c.what = v.what;
        cases.push_back(c);
    }
    // Address constants: of a RAM object (marked, with target flags or
    // without, when the object tells), of a const one as a 3-byte code
    // address (W = 0 when every byte is right).
    for (const char *ram : {"_buc", "_cul", "_aui"}) {
        RtCase c;
        c.inits = {{"_pd3", 0xA5A5A5}};
        trees_node_t *addr = cgNode(ADDROF, "*uc", rtId(ram));
        if (strcmp(ram, "_aui") != 0) {
            addr->t_point = pointNewAnon();
            ptrflags_add(addr->t_point, PF_ANYBANK);
        }
        trees_node_t *to = pmPtr("_pd3", {});
        trees_node_t *conv = cgNode(CONV, nullptr, addr);
        conv->t_type = to->t_type;
        c.code = rtGen(pmAssign(to, conv));
        c.result = "_pd3";
        c.want = 0x200000u | rtVar(ram).addr;
        c.wantSize = 3;
        c.what = std::string("&") + ram;
        cases.push_back(c);
    }
    {
        RtCase c;
        c.inits = {{"_pd3", 0xA5A5A5}};
        trees_node_t *addr = cgNode(ADDROF, "*Cuc", rtId("_ctbl"));
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *addr->t_type;
        pt->t_size = 3;
        addr->t_type = pt;
        addr->t_point = pointNewAnon();
        ptrflags_add(addr->t_point, PF_CODEM);
        const RtVar &p = rtVar("_pd3");
        c.code = rtGen(pmAssign(pmPtr("_pd3", {}), addr)) + "\tmovff\t" + rtHex(p.addr) +
                 ",wreg\n\txorlw\tlow(_ctbl)\n\tmovwf\tprodl,c\n\tmovff\t" + rtHex(p.addr + 1) +
                 ",wreg\n\txorlw\thigh(_ctbl)\n\tiorwf\tprodl,f,c\n\tmovff\t" + rtHex(p.addr + 2) +
                 ",wreg\n\txorlw\tlow highword(_ctbl)\n\tiorwf\tprodl,w,c\n";
        c.want = 0;
        c.what = "&_ctbl as 3 bytes";
        cases.push_back(c);
    }
    pmRunProgram(cases, "pointer conversions", pmOptions(PM_DEVICES[1], false), "");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A byte written through a far pointer: a table write, and with word-wide
// external memory the byte after it read and written back, with the
// errata NOP between where the errata are in force.
TEST_P(RulesTest, FarPointerWrites)
{
    pmDeclarePtrs(GetParam());
    const uint32_t saved = modeFlags;
    for (bool emi : {false, true})
        for (bool errata : {false, true}) {
            modeFlags = emi ? saved | MODE_EMI_WORD : saved & ~MODE_EMI_WORD;
            errataWord = errata ? 0x0001 : 0;
            for (bool constant : {false, true}) {
                const std::string out = rtGen(cgNode(ASSIGN, "uc", cgNode(STAR, "uc", pmPtr("_fp3", {PF_FAR})),
                                                     constant ? rtConst(7, "uc") : rtId("_buc")));
                EXPECT_NE(out.find("\ttblwt\t*\n"), std::string::npos) << out;
                const std::string tail = errata ? "tblrd+*\n\tdw\t0FFFFh; errata NOP\n\ttblwt*-"
                                                : "tblrd+*\n\ttblwt*-";
                EXPECT_EQ(out.find(tail) != std::string::npos, emi) << out;
                EXPECT_EQ(out.find("tblrd+*") != std::string::npos, emi) << out;
            }
        }
    modeFlags = saved;
    errataWord = 0;
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A string's length counted through a const pointer, 1 and 2 bytes:
// n = 0; while (*p) { n++; p++; }, and *p read and compared.
TEST_P(RulesTest, ConstPointerReadsRun)
{
    rtDeclareConst();
    rtDeclareCodePtrs(GetParam());
    std::vector<RtCase> cases;
    for (uint32_t size : {1u, 2u}) {
        const std::string p = size == 1 ? "_cp1" : "_cp2";
        const char *ptype = "*Cuc";
        const std::string set = "\tmovlw\tlow(_cstr)\n\tmovff\twreg," + rtHex(rtVar(p).addr) + "\n" +
                                (size == 2 ? "\tmovlw\thigh(_cstr)\n\tmovff\twreg," + rtHex(rtVar(p).addr + 1) + "\n"
                                           : std::string());
        const uint32_t top = 8900 + 2 * size, done = top + 1;
        RtCase c;
        c.code = set + rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), rtConst(0, "uc"))) +
                 rtGen(cgNode(LABEL, nullptr, rtConst(top, "i"))) +
                 rtGen(cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", cgNode(STAR, "uc", rtCodePtr(size)), rtConst(0, "uc")),
                              rtConst(done, "i"))) +
                 rtGen(cgNode(ASPLUS, "uc", rtId("_auc"), rtConst(1, "uc"))) +
                 rtGen(cgNode(ASPLUS, ptype, rtCodePtr(size), rtConst(1, "i"))) +
                 rtGen(cgNode(JUMP, nullptr, rtConst(top, "i"))) + rtGen(cgNode(LABEL, nullptr, rtConst(done, "i")));
        c.result = "_auc";
        c.want = strlen(RT_CSTR);
        c.what = p + " strlen";
        cases.push_back(c);
        RtCase r;
        r.code = set + rtGen(cgNode(ASPLUS, ptype, rtCodePtr(size), rtConst(4, "i"))) +
                 rtGen(cgNode(ASSIGN, "uc", rtId("_buc"), cgNode(STAR, "uc", rtCodePtr(size))));
        r.result = "_buc";
        r.want = static_cast<uint8_t>(RT_CSTR[4]);
        r.what = p + " x = *p";
        cases.push_back(r);
        // *(p + 4) as an int, p at the int table.
        {
            RtCase q;
            const std::string at = "\tmovlw\tlow(_cwtbl)\n\tmovff\twreg," + rtHex(rtVar(p).addr) + "\n" +
                                   (size == 2 ? "\tmovlw\thigh(_cwtbl)\n\tmovff\twreg," + rtHex(rtVar(p).addr + 1) + "\n"
                                              : std::string());
            q.code = at + rtGen(cgNode(ASSIGN, "i", rtId("_csi"),
                                       cgNode(STAR, "i", cgNode(PLUS, "*Ci", rtCodePtr(size), rtConst(4, "ux")))));
            q.result = "_csi";
            q.want = RT_CWTBL[2];
            q.wantSize = 2;
            q.what = p + " *(p + 4)";
            cases.push_back(q);
        }
        // x = *p++ twice: the second byte, and p past it (W = p's low byte
        // ^ low(_cstr + 2), 0 when p stepped twice).
        for (int what = 0; what < 2; what++) {
            RtCase q;
            q.code = set;
            for (int i = 0; i < 2; i++) {
                trees_node_t *inc = cgNode(POSTINC, nullptr, rtCodePtr(size), rtConst(1, "i"));
                inc->t_type = inc->t_left->t_type;
                q.code += rtLowered(cgNode(ASSIGN, "uc", rtId("_cuc"), cgNode(STAR, "uc", inc)));
            }
            if (what) {
                q.code += "\tmovff\t" + rtHex(rtVar(p).addr) + ",wreg\n\txorlw\tlow(_cstr+2)\n";
                q.want = 0;
            } else {
                q.result = "_cuc";
                q.want = static_cast<uint8_t>(RT_CSTR[1]);
            }
            q.what = p + (what ? " after x = *p++" : " x = *p++");
            cases.push_back(q);
        }
        for (uint32_t op : {EQ, NE, LT, GE}) {
            RtCase k;
            const uint32_t l = 8950 + 10 * size + op;
            k.code = set + rtGen(cgNode(CBRANCH, nullptr,
                                        cgNode(op, "uc", cgNode(STAR, "uc", rtCodePtr(size)), rtConst('h', "uc")),
                                        rtConst(l, "i"))) +
                     rtTaken(l);
            k.want = rtCompare(op, 'h', 'h');
            k.what = p + " *p " + lex_opspell[op] + " 'h'";
            cases.push_back(k);
        }
    }
    // A const pointer compared with NULL.
    for (uint32_t size : {1u, 2u})
        for (uint64_t v : {uint64_t{0}, uint64_t{0x12}, uint64_t{0x1200}})
            for (uint32_t op : {EQ, NE}) {
                if (size == 1 && v > 0xFF)
                    continue;
                RtCase c;
                c.inits = {{size == 1 ? "_cp1" : "_cp2", v}};
                const uint32_t l = 9900 + static_cast<uint32_t>(cases.size());
                trees_node_t *null = rtConst(0, "uc");
                null->t_type = rtCodePtr(size)->t_type;
                c.code = rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtCodePtr(size), null), rtConst(l, "i"))) +
                         rtTaken(l);
                c.want = (v == 0) == (op == EQ);
                c.what = std::string(size == 1 ? "_cp1 " : "_cp2 ") + lex_opspell[op] + " NULL at " + std::to_string(v);
                cases.push_back(c);
            }
    rtRun(cases, "const pointers");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Two program-memory operands of one compare: no rule (712), never the
// compare routines' internal error.
TEST_P(RulesTest, TwoProgramMemoryOperandsFindNoRule)
{
    rtDeclareConst();
    rtDeclareCodePtrs(GetParam());
    trees_node_t *trees[] = {
        cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", rtElem("_ctbl", "uc", 1), rtElem("_ctbl", "uc", 2)), rtConst(5, "i")),
        cgNode(CBRANCH, nullptr, cgNode(LT, "uc", rtElem("_ctbl", "uc", 1), cgNode(STAR, "uc", rtCodePtr(2))),
               rtConst(5, "i")),
        cgNode(CBRANCH, nullptr, cgNode(GE, "uc", rtElem("_cwtbl", "i", 2), rtElem("_cwtbl", "i", 4)), rtConst(5, "i")),
        cgNode(ASSIGN, "uc", rtElem("_ctbl", "uc", 1), rtConst(5, "uc")),
    };
    for (trees_node_t *t : trees) {
        const std::string out = rtLowered(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1);
    }
}

// Results of 2, 3 and 4 bytes go to the function's argument area, bytes
// into W; constants and variables, every size's edges.
TEST_P(RulesTest, ResultsRun)
{
    sym_symbol_t *f = declareVar("_f", "(l", 'g');
    cg_curfunc = f;
    const std::string area = symName(symArgBase(f));
    rtPlace(area, GetParam() ? 0x5F0 : 0x10, 4);
    const uint64_t values[] = {0, 1, 0x7F, 0x80, 0xFF, 0x1234, 0x8000, 0xFFFF, 0x800000, 0x12345678, 0xFFFFFFFF};
    std::vector<RtCase> cases;
    for (const RtType &t : RT_TYPES)
        for (uint64_t v : values)
            for (bool constant : {true, false}) {
                const int64_t cv = rtValue(v, t.size, t.isSigned);
                RtCase c;
                c.inits = {{area, 0xA5A5A5A5}, {rtName("_b", t), v}};
                c.code = rtGen(cgNode(FORCE, t.p1, constant ? rtConst(cv, t.p1) : rtId(rtName("_b", t))));
                if (t.size > 1)
                    c.result = area;
                c.want = static_cast<uint64_t>(cv);
                c.wantSize = t.size;
                c.what = std::string("return ") + t.p1 + (constant ? " constant " : " variable ") + std::to_string(v);
                cases.push_back(c);
            }
    rtRun(cases, "results");
    EXPECT_EQ(cg_count("(712)"), 0);
    EXPECT_GE(f->s_parsize, 2u);
    cg_curfunc = nullptr;
}

// switch on a byte (cases 3 and 5 and a default), on ints signed and
// unsigned and on a long, through simple_byte and the split into byte
// switches: each value leaves the number of its case in W (0 the default).
TEST_P(RulesTest, SwitchesRun)
{
    struct {
        const char *type;
        std::vector<int64_t> cases;
        std::vector<int64_t> values;
    } tables[] = {
        {"uc", {3, 5}, {0, 3, 4, 5, 6, 0xFF}},
        {"uc", {0, 1, 0x7F, 0x80, 0xFF}, {0, 1, 2, 0x7F, 0x80, 0x81, 0xFF}},
        {"c", {-128, -1, 0, 3, 127}, {-128, -127, -1, 0, 1, 3, 126, 127}},
        {"ui", {3, 5, 0x103, 0x1234, 0xFF00, 0xFFFF}, {0, 3, 5, 0x103, 0x203, 0x105, 0x1234, 0x3412, 0xFF00, 0xFF, 0xFFFF}},
        {"i", {-32768, -1, 0, 3, 0x100, 0x7FFF}, {-32768, -32767, -1, -256, 0, 3, 0x103, 0x100, 0x7FFF, 0x7FFE}},
        {"l", {-1, 0, 0x10000, 0x12345678}, {-1, 0, 1, 0x10000, 0x12345678, 0x12345677, 0x02345678, 0xFFFF}},
    };
    std::vector<RtCase> cases;
    uint32_t label = 20000;
    for (const auto &tbl : tables) {
        const RtType *t = nullptr;
        for (const RtType &k : RT_TYPES)
            if (strcmp(k.p1, tbl.type) == 0)
                t = &k;
        ASSERT_NE(t, nullptr);
        for (int64_t v : tbl.values) {
            // [\ value  (case -> label), ..., default
            const uint32_t deflabel = label++, done = label++;
            std::vector<uint32_t> labels;
            trees_node_t *list = rtConst(deflabel, "i");
            for (size_t i = 0; i < tbl.cases.size(); i++)
                labels.push_back(label++);
            for (size_t i = tbl.cases.size(); i-- > 0;)
                list = cgNode(COMMA, nullptr, cgNode(CBRANCH, nullptr, rtConst(tbl.cases[i], t->p1), rtConst(labels[i], "i")),
                              list);
            trees_node_t *sw = cgNode(SWITCH, nullptr, rtId(rtName("_b", *t)), list);
            sw->t_record = SWITCH_AUTO;
            RtCase c;
            c.inits = {{rtName("_b", *t), static_cast<uint64_t>(v)}};
            c.code = rtGen(sw);
            for (size_t i = 0; i < labels.size(); i++)
                c.code += "l" + std::to_string(labels[i]) + ":\n\tmovlw\t" + std::to_string(i + 1) + "\n\tgoto\tl" +
                          std::to_string(done) + "\n";
            c.code += "l" + std::to_string(deflabel) + ":\n\tmovlw\t0\nl" + std::to_string(done) + ":\n";
            c.want = 0;
            for (size_t i = 0; i < tbl.cases.size(); i++)
                if (rtValue(static_cast<uint64_t>(tbl.cases[i]), t->size, t->isSigned) ==
                    rtValue(static_cast<uint64_t>(v), t->size, t->isSigned))
                    c.want = i + 1;
            c.what = std::string("switch ") + t->p1 + " " + std::to_string(v);
            cases.push_back(c);
        }
    }
    rtRun(cases, "switches");
    EXPECT_EQ(cg_count("(712)"), 0);
    for (const auto &line : cg_lines)
        ADD_FAILURE() << line;
}

// Statements whose code joins paths (loops, compares, their values and
// branches), each followed by one that finds the bank already selected on
// the straight line: the join must leave the bank unknown, or the second
// statement writes the wrong bank.
TEST_P(RulesTest, BanksAfterJoinsRun)
{
    std::vector<RtCase> cases;
    uint32_t label = 9500;
    for (const RtType &t : RT_TYPES) {
        const std::string a = rtName("_a", t), b = rtName("_b", t), c = rtName("_c", t);
        struct First {
            std::string what;
            std::function<trees_node_t *()> make;
        };
        std::vector<First> firsts = {
            {"<<= count", [&] { return cgNode(ASSHL, t.p1, rtId(a), rtId("_buc")); }},
            {">>= count", [&] { return cgNode(ASSHR, t.p1, rtId(a), rtId("_buc")); }},
            {"x = y == z", [&] { return cgNode(ASSIGN, t.p1, rtId(a), cgNode(EQ, "uc", rtId(b), rtId(c))); }},
            {"x = y < z", [&] { return cgNode(ASSIGN, t.p1, rtId(a), cgNode(LT, "uc", rtId(b), rtId(c))); }},
            {"x = y != k", [&] { return cgNode(ASSIGN, t.p1, rtId(a), cgNode(NE, "uc", rtId(b), rtConst(1, t.p1))); }},
            {"x = y >= k", [&] { return cgNode(ASSIGN, t.p1, rtId(a), cgNode(GE, "uc", rtId(b), rtConst(1, t.p1))); }},
            {"x = !y", [&] { return cgNode(ASSIGN, t.p1, rtId(a), cgNode(NOT, t.p1, rtId(b))); }},
        };
        for (const First &f : firsts)
            for (uint64_t count : {0u, 1u})
                for (uint64_t bv : {0u, 1u, 2u}) {
                    // Second: the last bank the first selected, on another
                    // path than the one taken, gets a store.
                    for (const std::string &second : {a, b}) {
                        RtCase k;
                        k.inits = {{a, 0x01}, {b, bv}, {c, 1}, {"_buc", count}};
                        rtOut.clear();
                        forgetBank();
                        genExpr(f.make());
                        emitEndLine();
                        genExpr(cgNode(ASSIGN, "uc", rtId(second == a ? rtName("_a", RT_TYPES[0]) : rtName("_b", RT_TYPES[0])),
                                       rtConst(0x5A, "uc")));
                        emitEndLine();
                        k.code = rtOut;
                        k.result = second == a ? rtName("_a", RT_TYPES[0]) : rtName("_b", RT_TYPES[0]);
                        k.want = 0x5A;
                        k.what = std::string(t.p1) + " " + f.what + " then a store to " + k.result + " (count " +
                                 std::to_string(count) + ", y " + std::to_string(bv) + ")";
                        cases.push_back(k);
                    }
                }
    }
    // Branches: the path that falls through comes from any of the
    // compare's exits; taken, the store is skipped.
    for (const RtType &t : RT_TYPES) {
        const std::string b = rtName("_b", t), c = rtName("_c", t);
        struct Cond {
            std::string what;
            std::function<trees_node_t *()> make;
            std::function<bool(int64_t, int64_t)> taken;
        };
        std::vector<Cond> conds = {
            {"y == z", [&] { return cgNode(EQ, "uc", rtId(b), rtId(c)); }, [](int64_t y, int64_t z) { return y == z; }},
            {"y < z", [&] { return cgNode(LT, "uc", rtId(b), rtId(c)); }, [](int64_t y, int64_t z) { return y < z; }},
            {"!(y < z)", [&] { return cgNode(NOT, "uc", cgNode(LT, "uc", rtId(b), rtId(c))); },
             [](int64_t y, int64_t z) { return !(y < z); }},
            {"y != 1", [&] { return cgNode(NE, "uc", rtId(b), rtConst(1, t.p1)); }, [](int64_t y, int64_t) { return y != 1; }},
            {"y >= 1", [&] { return cgNode(GE, "uc", rtId(b), rtConst(1, t.p1)); }, [](int64_t y, int64_t) { return y >= 1; }},
            {"y", [&] { return rtId(b); }, [](int64_t y, int64_t) { return y != 0; }},
            {"!y", [&] { return cgNode(NOT, t.p1, rtId(b)); }, [](int64_t y, int64_t) { return y == 0; }},
        };
        for (const Cond &f : conds)
            for (uint64_t bv : {0u, 1u, 2u})
                for (const char *base : {"_a", "_b"}) {
                    // Of another type than the condition's operands.
                    const RtType &st = t.size == 2 && !t.isSigned ? RT_TYPES[6] : RT_TYPES[2];
                    const std::string second = rtName(base, st);
                    RtCase k;
                    k.inits = {{b, bv}, {c, 1}, {second, 0x1111}};
                    const uint32_t l = label++;
                    rtOut.clear();
                    forgetBank();
                    genExpr(cgNode(CBRANCH, nullptr, f.make(), rtConst(l, "i")));
                    emitEndLine();
                    genExpr(cgNode(ASSIGN, st.p1, rtId(second), rtConst(0x5A5A, st.p1)));
                    emitEndLine();
                    k.code = rtOut + "l" + std::to_string(l) + ":\n";
                    k.result = second;
                    k.want = f.taken(rtValue(bv, t.size, t.isSigned), 1) ? 0x1111 : 0x5A5A;
                    k.wantSize = st.size;
                    k.what = std::string(t.p1) + " if (" + f.what + ") then a store to " + second + " (y " +
                             std::to_string(bv) + ")";
                    cases.push_back(k);
                }
    }
    rtRun(cases, "banks after joins");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// An element at a variable index, a pointer target or a const table
// element as one operand of + - & | ^, the other a constant or a variable,
// on either side, for 1 and 2 bytes.
TEST_P(RulesTest, MemoryOperandsInExpressionsRun)
{
    rtDeclareArrays();
    rtDeclareConst();
    const std::vector<RtPtr> ptrs = rtPointers();
    struct Operand {
        std::function<trees_node_t *()> make;
        bool word;
        uint64_t value;
        std::vector<std::pair<std::string, uint64_t>> inits;
        std::string what;
    };
    std::vector<Operand> operands;
    for (uint32_t j : {0u, 7u}) {
        operands.push_back({[] { return rtIndexed("_barr", "uc", cgNode(CONV, "i", rtId("_buc"))); }, false,
                            rtBarrValue(j), {{"_buc", j}}, "barr[uc " + std::to_string(j) + "]"});
        operands.push_back(
            {[] { return rtIndexed("_arr", "ui", cgNode(SHL, "i", rtId("_bsi"), rtConst(1, "c"))); }, true,
             rtArrValue(j), {{"_bsi", j}}, "arr[si " + std::to_string(j) + "]"});
        operands.push_back({[] { return rtIndexed("_ctbl", "uc", cgNode(CONV, "i", rtId("_buc"))); }, false,
                            RT_CTBL[j], {{"_buc", j}}, "ctbl[uc " + std::to_string(j) + "]"});
        operands.push_back(
            {[] { return rtIndexed("_cwtbl", "ui", cgNode(SHL, "i", rtId("_bsi"), rtConst(1, "c"))); }, true,
             RT_CWTBL[j], {{"_bsi", j}}, "cwtbl[si " + std::to_string(j) + "]"});
    }
    for (const RtPtr &p : ptrs) {
        const std::string suffix = p.to->suffix;
        if (suffix != "uc" && suffix != "ui")
            continue;
        const uint32_t at = rtVar(rtName("_b", *p.to)).addr;
        if (p.size == 1 && at > 0xFF)
            continue;
        for (uint64_t v : {uint64_t{0x81}, uint64_t{0xFF7F}})
            operands.push_back({[p] { return rtDeref(p); }, p.to->size == 2, v & (p.to->size == 2 ? 0xFFFF : 0xFF),
                                {{p.name, at}, {rtName("_b", *p.to), v}}, "*" + p.name});
    }
    std::vector<RtCase> cases;
    for (const Operand &o : operands)
        for (uint32_t op : {PLUS, MINUS, AND, OR, XOR})
            for (int form = 0; form < 4; form++) {
                const char *type = o.word ? "ui" : "uc";
                const std::string x = o.word ? "_asi" : "_asc", y = o.word ? "_cui" : "_cuc";
                const uint64_t other = o.word ? 0xC3A5 : 0xA5, k = o.word ? 0x7E5A : 0x5A;
                const bool constant = form < 2, memFirst = form % 2 == 0;
                auto operand = [&] { return constant ? rtConst(static_cast<int64_t>(k), type) : rtId(y); };
                trees_node_t *l = memFirst ? o.make() : operand();
                trees_node_t *r = memFirst ? operand() : o.make();
                const int64_t ov = static_cast<int64_t>(constant ? k : other), mv = static_cast<int64_t>(o.value);
                RtCase c;
                c.inits = o.inits;
                c.inits.push_back({x, 0x3C3C});
                c.inits.push_back({y, other});
                c.code = rtFillArrays() + rtGen(cgNode(ASSIGN, type, rtId(x), cgNode(op, type, l, r)));
                c.result = x;
                c.want = memFirst ? rtApply(op, mv, ov) : rtApply(op, ov, mv);
                c.wantSize = o.word ? 2 : 1;
                c.what = o.what + " " + lex_opspell[op] + " form " + std::to_string(form);
                cases.push_back(c);
            }
    rtRun(cases, "memory operands in expressions");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Two operands through fsr0 or the table pointer, and a 4-byte element in
// an expression, find no rule.
TEST_P(RulesTest, MemoryOperandsOutsideTheRulesFindNoRule)
{
    rtDeclareArrays();
    rtDeclareConst();
    auto elem = [](const char *a, const char *index) { return rtIndexed(a, "uc", cgNode(CONV, "i", rtId(index))); };
    trees_node_t *trees[] = {
        cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(PLUS, "uc", elem("_barr", "_buc"), elem("_barr", "_cuc"))),
        cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(MINUS, "uc", elem("_barr", "_buc"), elem("_ctbl", "_cuc"))),
        cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(XOR, "uc", elem("_ctbl", "_buc"), elem("_ctbl", "_cuc"))),
        cgNode(ASSIGN, "uc", elem("_barr", "_buc"), cgNode(PLUS, "uc", elem("_barr", "_cuc"), rtConst(1, "uc"))),
        cgNode(ASSIGN, "ul", rtId("_aul"),
               cgNode(PLUS, "ul", rtIndexed("_arr", "ul", cgNode(CONV, "i", rtId("_buc"))), rtConst(1, "ul"))),
    };
    for (trees_node_t *t : trees) {
        const std::string out = rtLowered(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1);
    }
}

// Autos and parameters of the compiled stack live at fixed addresses in
// their function's areas: the direct rules reach them like globals. Those
// of a reentrant function live on the software stack and find no rule.
TEST_P(RulesTest, CompiledStackLocalsRun)
{
    sym_symbol_t *f = declareVar("_f", "(v", 'g');
    sym_symbol_t *g = declareVar("_g", "(v", 'g');
    g->s_flags2 |= S2_REENTRANT;
    const bool banked = GetParam();
    uint32_t addr = banked ? 0x480 : 0x00;
    struct Local {
        std::string name;
        const RtType *t;
    };
    std::vector<Local> locals;
    for (const RtType &t : RT_TYPES) {
        if (t.size == 3)
            continue;
        for (char storage : {'a', 'p'}) {
            const std::string name = std::string("f@") + storage + t.suffix;
            sym_symbol_t *s = declareVar(name.c_str(), t.p1, storage);
            s->s_owner = f;
            rtPlace(name, addr, t.size);
            addr += 4;
            locals.push_back({name, &t});
        }
    }
    std::vector<RtCase> cases;
    uint32_t label = 9000;
    for (const Local &lo : locals) {
        const RtType &t = *lo.t;
        const std::string other = rtName("_b", t);
        for (uint64_t v : {uint64_t{0}, uint64_t{0x7F}, uint64_t{0x80}, uint64_t{0xFFFF}, uint64_t{0x12345678}}) {
            const int64_t cv = rtValue(v, t.size, t.isSigned);
            const int64_t k = rtValue(0x81, t.size, t.isSigned), ov = rtValue(0x1234, t.size, t.isSigned);
            auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want) {
                RtCase c;
                c.inits = {{lo.name, v}, {other, 0x1234}};
                c.code = code;
                c.result = result;
                c.want = want;
                c.wantSize = result.empty() ? 1 : t.size;
                c.what = lo.name + " " + what + " " + std::to_string(v);
                cases.push_back(c);
            };
            add("= constant", rtGen(cgNode(ASSIGN, t.p1, rtId(lo.name), rtConst(k, t.p1))), lo.name,
                static_cast<uint64_t>(k));
            add("read", rtGen(cgNode(ASSIGN, t.p1, rtId(other), rtId(lo.name))), other, v);
            add("+ constant", rtGen(cgNode(ASSIGN, t.p1, rtId(other), cgNode(PLUS, t.p1, rtId(lo.name), rtConst(k, t.p1)))),
                other, rtApply(PLUS, cv, k));
            add("-= variable", rtGen(cgNode(ASMINUS, t.p1, rtId(lo.name), rtId(other))), lo.name,
                rtApply(MINUS, cv, ov));
            for (uint32_t op : {EQ, LT, GE}) {
                const uint32_t l = label++;
                add(std::string(lex_opspell[op]) + " variable",
                    rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(lo.name), rtId(other)), rtConst(l, "i"))) +
                        rtTaken(l),
                    "", rtCompare(op, cv, ov));
            }
        }
    }
    rtRun(cases, "compiled-stack locals");
    EXPECT_EQ(cg_count("(712)"), 0);

    // The reentrant function's auto: no direct rule, no name printed.
    sym_symbol_t *r = declareVar("g@a", "uc", 'a');
    r->s_owner = g;
    rtPlace("g@a", banked ? 0x4F0 : 0x1C, 1);
    sym_symbol_t *ra = declareVar("g@arr", "uc", 'a');
    ra->s_owner = g;
    trees_node_t *trees[] = {
        cgNode(ASSIGN, "uc", rtId("g@a"), rtConst(5, "uc")),
        cgNode(ASSIGN, "uc", rtId("_auc"), rtIndexed("g@arr", "uc", cgNode(CONV, "i", rtId("_buc")))),
    };
    for (trees_node_t *t : trees) {
        const std::string out = rtLowered(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1);
    }
}

// Calls of compiled-stack functions: none or 2-byte parameters stored
// into the callee's parameter area by the argument statements before the
// call. The callee, written here, copies its parameter out and counts.
TEST_P(RulesTest, CallsRun)
{
    sym_symbol_t *h = declareVar("_h", "(v", 'g');
    sym_symbol_t *p = declareVar("h@x", "ui", 'p');
    p->s_owner = h;
    rtPlace("h@x", GetParam() ? 0x4E0 : 0x1E, 2);
    sym_symbol_t *g = declareVar("_g", "(v", 'g');
    g->s_flags2 |= S2_REENTRANT;
    auto call = [](sym_symbol_t *fn, std::vector<trees_node_t *> args) {
        trees_node_t *ca = cgNode(CALLARGS, nullptr, cgNode(EMPTY, nullptr));
        ca->t_callsym = fn;
        ca->t_args = vec_new();
        for (trees_node_t *a : args)
            vec_add(ca->t_args, a);
        trees_node_t *c = cgNode(CALL, "v", rtId(symName(fn)), ca);
        c->t_callsym = fn;
        return c;
    };
    const std::string body = "\tgoto\tover\n_h:\n\tmovff\th@x,_cui\n\tmovff\th@x+1,_cui+1\n\tincf\t_cuc,f,c\n\treturn\nover:\n";
    std::vector<RtCase> cases;
    for (uint64_t v : {uint64_t{0}, uint64_t{0x80}, uint64_t{0x1234}, uint64_t{0xFFFF}}) {
        trees_node_t *at = cgNode(STAR, "ui", cgNode(PLUS, "*ui", cgNode(ADDROF, "*ui", rtId("h@x")), rtConst(0, "ux")));
        RtCase c;
        c.inits = {{"_bui", v}, {"_cui", 0xA5A5}, {"h@x", 0x5A5A}};
        c.code = body + rtGen(call(h, {cgNode(ASSIGN, "ui", at, rtId("_bui"))}));
        c.result = "_cui";
        c.want = v;
        c.wantSize = 2;
        c.what = "h(x) " + std::to_string(v);
        cases.push_back(c);
        RtCase k;
        k.inits = {{"_cui", 0xA5A5}, {"h@x", 0x5A5A}};
        k.code = body + rtGen(call(h, {cgNode(ASSIGN, "ui", at, rtConst(static_cast<int64_t>(v), "ui"))}));
        k.result = "_cui";
        k.want = v;
        k.wantSize = 2;
        k.what = "h(constant) " + std::to_string(v);
        cases.push_back(k);
    }
    // A byte result in W, read back after the call.
    for (uint64_t v : {uint64_t{0}, uint64_t{0x7F}, uint64_t{0xFF}}) {
        sym_symbol_t *b = symLookup("_hb") ? symLookup("_hb") : declareVar("_hb", "(uc", 'g');
        RtCase c;
        c.inits = {{"_auc", 0xA5}};
        c.code = "\tgoto\tover\n_hb:\n\tmovlw\t" + std::to_string(v) + "\n\treturn\nover:\n" +
                 rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), call(b, {})));
        c.result = "_auc";
        c.want = v;
        c.what = "x = hb() " + std::to_string(v);
        cases.push_back(c);
    }
    RtCase n;
    n.inits = {{"_cuc", 41}};
    n.code = body + rtGen(call(h, {}));
    n.result = "_cuc";
    n.want = 42;
    n.what = "h()";
    cases.push_back(n);
    for (size_t i = 0; i < cases.size(); i++) {
        // Each case has its own callee.
        const std::string tag = "c" + std::to_string(i);
        std::string &code = cases[i].code;
        for (const char *name : {"over", "_h"}) // _hb too
            for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1))
                code.replace(at, strlen(name), std::string(name) + tag), at += tag.size();
    }
    rtRun(cases, "calls");
    EXPECT_EQ(cg_count("(712)"), 0);

    // A reentrant callee: no rule.
    const std::string out = rtLowered(call(g, {}));
    EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
    EXPECT_EQ(cg_count("(712)"), 1);
}

INSTANTIATE_TEST_SUITE_P(Placement, RulesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Banked" : "Access"; });

} // namespace
