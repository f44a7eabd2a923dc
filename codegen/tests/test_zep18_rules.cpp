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
#include "cg_main.h"
#include "cgen_rewrite.h"
#include "struct_fixture.h"
#include "lex.h"
#include "mach.h"
#include "optim_super.h"
#include "ptrflags.h"
#include "regs.h"
#include "scratch.h"
#include "stmt_lower.h"
#include "switch.h"
#include "sym.h"
#include "trees.h"
#include "trees_call.h"
#include "trees_walk.h"
#include "vector.h"
#include "zep18_actions.h"
#include "zep18_bank.h"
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

// The equates every case program starts with, the globals' among them.
std::string rtProgramHead()
{
    std::string source = "\tpsect text\nstatus\tequ\t0FD8h\nwreg\tequ\t0FE8h\nfsr0l\tequ\t0FE9h\nfsr0h\tequ\t0FEAh\n"
                         "indf0\tequ\t0FEFh\npostinc0\tequ\t0FEEh\npostdec0\tequ\t0FEDh\nplusw0\tequ\t0FEBh\n"
                         "tablat\tequ\t0FF5h\ntblptrl\tequ\t0FF6h\ntblptrh\tequ\t0FF7h\ntblptru\tequ\t0FF8h\n"
                         "prodl\tequ\t0FF3h\nskipnz\tmacro\n\tbtfsc\tstatus,2\nendm\n";
    for (const RtVar &v : rtVars)
        source += v.name + "\tequ\t" + rtHex(v.addr) + "\n";
    return source;
}

// Runs a case program to its sleep; case i's result lies at 0100h + stride * i.
void rtRunChecked(const std::string &source, const std::vector<RtCase> &cases, const std::string &family,
                  uint32_t stride, uint64_t maxSteps)
{
    ScratchDir dir;
    zsim_runopts_t opts;
    opts.max_steps = maxSteps;
    const zsim_result_t r = zsim_runSource(dir.path(), "p", source, opts);
    ASSERT_TRUE(r.built) << family << "\n" << r.messages << source.substr(0, 4000);
    EXPECT_EQ(r.messages, "") << family;
    ASSERT_EQ(r.stop, ZSIM_SLEEP) << family;
    int wrong = 0;
    for (size_t i = 0; i < cases.size() && wrong < 10; i++) {
        const RtCase &c = cases[i];
        uint64_t got = 0;
        for (uint32_t b = 0; b < c.wantSize; b++)
            got |= static_cast<uint64_t>(r.ram[0x100 + stride * i + b]) << (8 * b);
        const uint64_t mask = c.wantSize >= 8 ? ~0ull : (1ull << (8 * c.wantSize)) - 1;
        if (got != (c.want & mask)) {
            ADD_FAILURE() << family << " case " << i << " (" << c.what << "): got 0x" << std::hex << got
                          << " want 0x" << (c.want & mask) << "\n"
                          << c.code;
            wrong++;
        }
    }
}

// All cases in one program; each one's result goes to 0100h + 4 * index.
void rtRunProgram(const std::vector<RtCase> &cases, const std::string &family)
{
    std::string source = rtProgramHead();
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
        source += "\talign\t256\n__Lsmallconst:\n__psmallconst:\n" + rtProgData;
    rtRunChecked(source, cases, family, 4, 400000);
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

// A word and a byte promoted to int: x += b, x -= b, x = y + b, x = b + y
// and x = y - b, with the byte unsigned and signed, across the carry out
// of the low byte and with the sign extended.
TEST_P(RulesTest, WidenedByteOperandsRun)
{
    const uint64_t words[] = {0x0000, 0x00FF, 0x1280, 0xFFFF, 0x7FFF};
    const uint64_t bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    std::vector<RtCase> cases;
    for (const RtType &w : {RT_TYPES[2], RT_TYPES[3]})
        for (const RtType &b : {RT_TYPES[0], RT_TYPES[1]})
            for (uint64_t x : words)
                for (uint64_t y : bytes)
                    for (int form = 0; form < 5; form++) {
                        const std::string a = rtName("_a", w), c = rtName("_c", w), v = rtName("_b", b);
                        trees_node_t *wide = cgNode(CONV, w.p1, rtId(v));
                        const int64_t bv = rtValue(y, 1, b.isSigned);
                        RtCase k;
                        k.inits = {{a, x}, {c, 0xA5A5}, {v, y}};
                        k.result = form < 2 ? a : c;
                        trees_node_t *t = nullptr;
                        int64_t want = 0;
                        switch (form) {
                        case 0: t = cgNode(ASPLUS, w.p1, rtId(a), wide); want = static_cast<int64_t>(x) + bv; break;
                        case 1: t = cgNode(ASMINUS, w.p1, rtId(a), wide); want = static_cast<int64_t>(x) - bv; break;
                        case 2: t = cgNode(ASSIGN, w.p1, rtId(c), cgNode(PLUS, w.p1, rtId(a), wide)); want = static_cast<int64_t>(x) + bv; break;
                        case 3: t = cgNode(ASSIGN, w.p1, rtId(c), cgNode(PLUS, w.p1, wide, rtId(a))); want = static_cast<int64_t>(x) + bv; break;
                        default: t = cgNode(ASSIGN, w.p1, rtId(c), cgNode(MINUS, w.p1, rtId(a), wide)); want = static_cast<int64_t>(x) - bv; break;
                        }
                        k.code = rtGen(t);
                        k.want = static_cast<uint64_t>(want) & 0xFFFF;
                        k.wantSize = 2;
                        k.what = std::string(w.p1) + " form " + std::to_string(form) + " with " + b.p1;
                        cases.push_back(k);
                    }
    rtRun(cases, "widened byte operands");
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

// ---- floating point
} // namespace

// The run-time routines' prototypes and their files' header lines.
#include <cmath>

#include "../runtime/rt_routines.h"

namespace {

std::string rtTaken(uint32_t l);

// The float and double sizes of a case (-MIEEE_FLT, -MIEEE_DBL), restored
// at the end.
struct RtFloatSizes {
    uint32_t f, d;
    RtFloatSizes(uint32_t fs, uint32_t ds) : f(type_float->t_size), d(type_double->t_size)
    {
        type_float->t_size = fs;
        type_double->t_size = ds;
    }
    ~RtFloatSizes()
    {
        type_float->t_size = f;
        type_double->t_size = d;
    }
};

// Banks above 5 have spaces of their own.
sym_varspace_t rtHighSpaces[16];

void rtPlaceHigh(const std::string &name, uint32_t addr, uint32_t size)
{
    if (addr < 0x600) {
        rtPlace(name, addr, size);
        return;
    }
    sym_varspace_t &v = rtHighSpaces[addr / 256];
    v.v_name = "rth";
    v.v_ram = 1;
    v.v_bank = static_cast<int32_t>(addr / 256);
    if (sym_symbol_t *s = symLookup(name.c_str()))
        s->s_space = &v;
    rtVars.push_back({name, addr, size});
}

// A function's frame areas ?<name> and ??<name>, made here: the test's
// spaces hold no autos. Answers the first one's name.
std::string rtFrameAreas(sym_symbol_t *fn, const char *result)
{
    const std::string area = std::string("?") + symName(fn);
    fn->s_argsym = declareVar(area.c_str(), result, 'g');
    fn->s_argsym->s_owner = fn;
    fn->s_autosym = declareVar(("?" + area).c_str(), "uc", 'g');
    fn->s_autosym->s_owner = fn;
    return area;
}

// The run-time routines a family calls, declared as their library modules
// declare them (parameters a, b ... from the argument area ?<name>), with
// those they call: each gets 32 bytes from 0800h for its parameters,
// result and scratch. Answers their code, jumped over, for the first case
// of every program of the family.
std::string rtRoutines(std::vector<std::string> names)
{
    std::string bodies;
    std::vector<std::string> done;
    uint32_t slot = 0x800;
    for (size_t i = 0; i < names.size(); i++) {
        const std::string name = names[i];
        if (std::find(done.begin(), done.end(), name) != done.end())
            continue;
        done.push_back(name);
        const rt_proto_t *p = rt_findProto(name);
        std::string body, why;
        rt_header_t h;
        EXPECT_TRUE(p && rt_readFile(std::string(CGEN_RULES) + "/../runtime/zep18/" + name + ".as", &body) &&
                    rt_parseHeader(body, &h, &why))
            << name << why;
        if (!p)
            continue;
        for (const std::string &c : h.calls)
            names.push_back(c);
        sym_symbol_t *fn = declareVar(name.c_str(), (std::string("(") + p->result).c_str(), 'g');
        fn->s_paramlist = vec_new();
        rtPlaceHigh(rtFrameAreas(fn, p->result), slot, 4);
        uint32_t at = slot, params = 0;
        const std::vector<std::string> types = rt_paramTypes(*p);
        for (size_t k = 0; k < types.size(); k++) {
            const std::string pn = rt_localPrefix(name) + "@" + rt_paramName(k);
            sym_symbol_t *ps = declareVar(pn.c_str(), types[k].c_str(), 'p');
            ps->s_owner = fn;
            ps->s_reg = local_paramInW(ps, static_cast<uint32_t>(k)); // as the parameter allocation does
            vec_add(fn->s_paramlist, ps);
            rtPlaceHigh(pn, at, rt_typeSize(types[k]));
            at += rt_typeSize(types[k]);
            params += rt_typeSize(types[k]);
        }
        at = slot + std::max(params, rt_typeSize(p->result));
        for (const auto &[local, size] : h.scratch) {
            rtPlaceHigh(rt_localPrefix(name) + "@" + local, at, size);
            at += size;
        }
        EXPECT_LE(at, slot + 32) << name;
        bodies += name + ":\n" + body + "\n";
        slot += 32;
    }
    return "\tgoto\trt_over\n" + bodies + "rt_over:\n";
}

// The routines' code in the first case of every program rtRun makes.
void rtRunWithRoutines(std::vector<RtCase> &cases, const std::string &routines, const std::string &family)
{
    for (size_t i = 0; i < cases.size(); i += 150)
        cases[i].code = routines + cases[i].code;
    rtRun(cases, family);
}

// A statement as the statement passes hand it over: rewritten (the routine
// calls, their arguments bound to the parameters), lowered, generated.
std::string rtPassed(trees_node_t *stmt)
{
    vec_t *stmts = vec_new();
    nodeExpandStmt(nodeRewrite(stmt), stmts);
    std::string code;
    for (uint32_t i = 0; i < vec_size(stmts); i++)
        code += rtGen(static_cast<trees_node_t *>(vec_elementAt(stmts, i)));
    vec_free(stmts);
    return code;
}

// No rule missing (712), no rewrite text misread: no message at all.
void rtExpectNoMessages()
{
    for (const std::string &l : cg_lines)
        ADD_FAILURE() << l;
}

// A conversion as the reader builds it, the target type as its right operand.
trees_node_t *rtConv(const char *type, trees_node_t *operand)
{
    return cgNode(CONV, type, operand, cgNode(TYPE, type));
}

trees_node_t *rtFconst(double v, const char *type)
{
    trees_node_t *n = cgNode(FCONST, type);
    n->t_fval = v;
    return n;
}

// A value in the 24-bit format: the top 24 bits of IEEE single with the
// mantissa rounded to 15 bits, halves away from zero (the routines' and
// the constants' rounding); 0 for zero.
uint32_t rtFt24(double v)
{
    if (v == 0)
        return 0;
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e); // 0.5 <= m < 1
    uint64_t q = static_cast<uint64_t>(std::ldexp(m, 17)); // 17 bits: hidden, 15, one more
    const bool half = q & 1;
    q >>= 1;
    if (half)
        q++;
    if (q == 0x10000) {
        q = 0x8000;
        e++;
    }
    const uint32_t exponent = static_cast<uint32_t>(e - 1 + 127);
    return (v < 0 ? 0x800000u : 0) | exponent << 15 | static_cast<uint32_t>(q & 0x7FFF);
}

double rtFromFt24(uint32_t b)
{
    if (((b >> 15) & 0xFF) == 0)
        return 0;
    const double m = 1.0 + static_cast<double>(b & 0x7FFF) / 32768.0;
    const double v = std::ldexp(m, static_cast<int>((b >> 15) & 0xFF) - 127);
    return (b & 0x800000) ? -v : v;
}

uint32_t rtFl32(double v)
{
    const float f = static_cast<float>(v);
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

double rtFromFl32(uint32_t b)
{
    float f;
    memcpy(&f, &b, sizeof f);
    return f;
}

// One float format of the tests: its size, the p1 type that has it, the
// sizes of float and double that give it, and its bits and value.
struct RtFloat {
    uint32_t size;
    const char *p1;
    uint32_t fsize, dsize;
    const char *what;
    uint32_t bits(double v) const { return size == 3 ? rtFt24(v) : rtFl32(v); }
    double value(uint32_t b) const { return size == 3 ? rtFromFt24(b) : rtFromFl32(b); }
    // a op b as the routines give it
    uint32_t apply(uint32_t op, double a, double b) const
    {
        if (size == 4) {
            volatile float x = static_cast<float>(a), y = static_cast<float>(b);
            float r = op == PLUS ? x + y : op == MINUS ? x - y : op == MUL ? x * y : x / y;
            return rtFl32(r);
        }
        return rtFt24(op == PLUS ? a + b : op == MINUS ? a - b : op == MUL ? a * b : a / b);
    }
};
const RtFloat RT_FLOATS[] = {{3, "f", 3, 3, "24-bit float"}, {4, "f", 4, 4, "32-bit float"}, {4, "d", 3, 4, "32-bit double"}};

// The float globals _fx, _fy, _fz: in the access RAM, or in bank 6.
void rtDeclareFloats(const RtFloat &f, bool banked)
{
    uint32_t at = banked ? 0x600 : 0x00;
    for (const char *name : {"_fx", "_fy", "_fz"}) {
        declareVar(name, f.p1, 'g');
        rtPlaceHigh(name, at, f.size);
        at += 4;
    }
}

const char *const RT_FLOAT_ROUTINES[] = {"___ftadd", "___ftsub", "___ftmul", "___ftdiv", "___ftneg", "___ftge",
                                         "___fladd", "___flsub", "___flmul", "___fldiv", "___flneg", "___flge",
                                         "___fleq"};

// Constants and copies: the bit patterns in the variable, 1.0 / 3.0 folded
// first.
TEST_P(RulesTest, FloatStoresAndCopiesRun)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    for (const RtFloat &f : RT_FLOATS) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        std::vector<RtCase> cases;
        for (double v : {1.5, 2.25, 3.75, -2.5, 0.0, 1.0 / 3.0, 100.0, -0.001, 65504.0, 1.0e30}) {
            RtCase c;
            c.inits = {{"_fx", 0xA5A5A5A5}, {"_fy", f.bits(v)}};
            c.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), rtFconst(v, f.p1)));
            c.result = "_fx";
            c.want = floatToBits(v, f.size, 0);
            c.wantSize = f.size;
            c.what = std::string(f.what) + " = " + std::to_string(v);
            cases.push_back(c);
            RtCase d = c;
            d.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), rtId("_fy")));
            d.want = f.bits(v);
            d.what = std::string(f.what) + " copy of " + std::to_string(v);
            cases.push_back(d);
        }
        RtCase third;
        third.inits = {{"_fx", 0xA5A5A5A5}};
        third.code = rtPassed(
            cgNode(ASSIGN, f.p1, rtId("_fx"), cgNode(DIV, f.p1, rtFconst(1.0, f.p1), rtFconst(3.0, f.p1))));
        third.result = "_fx";
        third.want = f.size == 4 ? 0x3EAAAAAB : 0x3EAAAB;
        third.wantSize = f.size;
        third.what = std::string(f.what) + " = 1.0 / 3.0";
        cases.push_back(third);
        rtRun(cases, std::string("float stores, ") + f.what);
    }
    rtExpectNoMessages();
}

// + - * / of two variables, with a constant on either side, x op= y, with
// routines' results as operands, and -x: the result in the variable. 1.5 + 2.25 is 3.75; 1.0 / 3.0
// is 0x3EAAAAAB in 32 bits and 0x3EAAAB in 24.
TEST_P(RulesTest, FloatArithmeticRuns)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    const double pairs[][2] = {{1.5, 2.25}, {1.0, 3.0}, {-2.5, 0.75}, {100.0, -0.01}, {3.0, 3.0},
                               {1.0e10, 1.0e-5}, {-7.0, -0.125}, {0.0, 5.5}};
    for (const RtFloat &f : RT_FLOATS) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        const std::string routines = rtRoutines({std::begin(RT_FLOAT_ROUTINES), std::end(RT_FLOAT_ROUTINES)});
        std::vector<RtCase> cases;
        for (uint32_t op : {PLUS, MINUS, MUL, DIV})
            for (const auto &p : pairs)
                for (int form = 0; form < 4; form++) {
                    // y op z, y op constant, constant op z, x op= z
                    if (op == DIV && p[1] == 0)
                        continue;
                    const uint32_t ab = f.bits(p[0]), bb = f.bits(p[1]);
                    const double a = f.value(ab), b = f.value(bb);
                    RtCase c;
                    c.inits = {{"_fx", 0xA5A5A5A5}, {"_fy", ab}, {"_fz", bb}};
                    trees_node_t *y = form == 2 ? rtFconst(a, f.p1) : rtId("_fy");
                    trees_node_t *z = form == 1 ? rtFconst(b, f.p1) : rtId("_fz");
                    if (form == 3) {
                        const uint32_t asop = op == PLUS ? ASPLUS : op == MINUS ? ASMINUS : op == MUL ? ASMUL : ASDIV;
                        c.inits[0].second = ab;
                        c.code = rtPassed(cgNode(asop, f.p1, rtId("_fx"), z));
                    } else {
                        c.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), cgNode(op, f.p1, y, z)));
                    }
                    c.result = "_fx";
                    c.want = f.apply(op, a, b);
                    c.wantSize = f.size;
                    c.what = std::string(f.what) + " " + std::to_string(a) + " " + lex_opspell[op] + " " +
                             std::to_string(b) + " form " + std::to_string(form);
                    cases.push_back(c);
                }
        // Routines' results as operands: y * z + y, y - z * y, (y + z) / (y - z).
        for (const auto &p : pairs) {
            const uint32_t ab = f.bits(p[0]), bb = f.bits(p[1]);
            const double a = f.value(ab), b = f.value(bb);
            if (a == b)
                continue;
            auto id = [](const char *n) { return rtId(n); };
            const struct {
                trees_node_t *tree;
                uint32_t want;
                const char *what;
            } nested[] = {
                {cgNode(PLUS, f.p1, cgNode(MUL, f.p1, id("_fy"), id("_fz")), id("_fy")),
                 f.apply(PLUS, f.value(f.apply(MUL, a, b)), a), "y * z + y"},
                {cgNode(MINUS, f.p1, id("_fy"), cgNode(MUL, f.p1, id("_fz"), id("_fy"))),
                 f.apply(MINUS, a, f.value(f.apply(MUL, b, a))), "y - z * y"},
                {cgNode(DIV, f.p1, cgNode(PLUS, f.p1, id("_fy"), id("_fz")), cgNode(MINUS, f.p1, id("_fy"), id("_fz"))),
                 f.apply(DIV, f.value(f.apply(PLUS, a, b)), f.value(f.apply(MINUS, a, b))), "(y + z) / (y - z)"},
            };
            for (const auto &n : nested) {
                RtCase c;
                c.inits = {{"_fx", 0xA5A5A5A5}, {"_fy", ab}, {"_fz", bb}};
                c.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), n.tree));
                c.result = "_fx";
                c.want = n.want;
                c.wantSize = f.size;
                c.what = std::string(f.what) + " " + n.what + " at " + std::to_string(a) + ", " + std::to_string(b);
                cases.push_back(c);
            }
        }
        for (double v : {1.5, -2.25, 0.0}) {
            RtCase c;
            c.inits = {{"_fx", 0xA5A5A5A5}, {"_fy", f.bits(v)}};
            c.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), cgNode(NEG, f.p1, rtId("_fy"))));
            c.result = "_fx";
            c.want = f.bits(v == 0 ? 0.0 : -v);
            c.wantSize = f.size;
            c.what = std::string(f.what) + " -" + std::to_string(v);
            cases.push_back(c);
        }
        rtRunWithRoutines(cases, routines, std::string("float arithmetic, ") + f.what);
    }
    rtExpectNoMessages();
}

// The compares of two variables and with a constant, as branches, negated
// branches and values; a float as a condition and under !.
TEST_P(RulesTest, FloatComparesRun)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    const double pairs[][2] = {{1.5, 2.25}, {2.25, 1.5}, {-1.0, -2.0}, {-2.0, -1.0}, {3.0, 3.0},
                               {-0.5, 0.5}, {0.5, -0.5}, {0.0, 0.0},  {1.0e-3, 1.0e3}, {-7.0, -7.0}};
    uint32_t label = 12000;
    for (const RtFloat &f : RT_FLOATS) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        declareVar("_fr", "i", 'g');
        rtPlaceHigh("_fr", GetParam() ? 0x640 : 0x1C, 2);
        const std::string routines = rtRoutines({std::begin(RT_FLOAT_ROUTINES), std::end(RT_FLOAT_ROUTINES)});
        std::vector<RtCase> cases;
        for (uint32_t op : {EQ, NE, LT, GE, GT, LE})
            for (const auto &p : pairs)
                for (int form = 0; form < 6; form++) {
                    // a variable or a constant on the right; branch, negated branch, value
                    const bool constant = form % 2;
                    const uint32_t ab = f.bits(p[0]), bb = f.bits(p[1]);
                    const double a = f.value(ab), b = f.value(bb);
                    RtCase c;
                    c.inits = {{"_fr", 0xA5A5}, {"_fy", ab}, {"_fz", bb}};
                    trees_node_t *cmp =
                        cgNode(op, "i", rtId("_fy"), constant ? rtFconst(b, f.p1) : rtId("_fz"));
                    const bool want = op == EQ ? a == b : op == NE ? a != b : op == LT ? a < b : op == GE ? a >= b
                                                                                     : op == GT   ? a > b
                                                                                                  : a <= b;
                    if (form < 4) {
                        const bool negated = form >= 2;
                        const uint32_t l = label++;
                        c.code = rtPassed(cgNode(CBRANCH, nullptr, negated ? cgNode(NOT, "i", cmp) : cmp,
                                                 rtConst(l, "i"))) +
                                 rtTaken(l);
                        c.want = want != negated;
                    } else {
                        c.code = rtPassed(cgNode(ASSIGN, "i", rtId("_fr"), cmp));
                        c.result = "_fr";
                        c.wantSize = 2;
                        c.want = want;
                    }
                    c.what = std::string(f.what) + " " + std::to_string(a) + " " + lex_opspell[op] + " " +
                             std::to_string(b) + " form " + std::to_string(form);
                    cases.push_back(c);
                }
        for (double v : {0.0, 1.5, -2.5})
            for (bool negated : {false, true}) {
                const uint32_t l = label++;
                RtCase c;
                c.inits = {{"_fy", f.bits(v)}};
                trees_node_t *x = rtId("_fy");
                c.code = rtPassed(cgNode(CBRANCH, nullptr, negated ? cgNode(NOT, "i", x) : x, rtConst(l, "i"))) +
                         rtTaken(l);
                c.want = (v != 0) != negated;
                c.what = std::string(f.what) + (negated ? " if (!x) " : " if (x) ") + std::to_string(v);
                cases.push_back(c);
            }
        rtRunWithRoutines(cases, routines, std::string("float compares, ") + f.what);
    }
    rtExpectNoMessages();
}

// x == 0.0 for x = -0.0 holds with the C99 library (--stdlib=c99, which
// --std=c99 gives) and with the C90 one; so do !x and if (x), which
// compare with 0.0 too.
TEST_P(RulesTest, FloatNegativeZeroIsZeroWithEitherLibrary)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    const bool c90 = c90Library;
    uint32_t label = 13000;
    for (const RtFloat &f : {RT_FLOATS[0], RT_FLOATS[1]}) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        declareVar("_fr", "i", 'g');
        rtPlaceHigh("_fr", GetParam() ? 0x640 : 0x1C, 2);
        const uint64_t negZero = f.size == 4 ? 0x80000000u : 0x800000u;
        std::vector<RtCase> cases;
        for (bool library99 : {false, true}) {
            c90Library = !library99;
            const std::string lib = library99 ? " c99" : " c90";
            for (uint32_t op : {EQ, NE})
                for (bool constZero : {false, true}) {
                    auto cmp = [&]() {
                        return cgNode(op, "i", rtId("_fy"), constZero ? rtConst(0, f.p1) : rtFconst(0.0, f.p1));
                    };
                    const uint32_t l = label++;
                    RtCase c;
                    c.inits = {{"_fy", negZero}};
                    c.code = rtPassed(cgNode(CBRANCH, nullptr, cmp(), rtConst(l, "i"))) + rtTaken(l);
                    c.want = op == EQ;
                    c.what = std::string(f.what) + lib + " -0.0 " + lex_opspell[op] + " 0 branch";
                    cases.push_back(c);
                    RtCase v;
                    v.inits = {{"_fr", 0xA5A5}, {"_fy", negZero}};
                    v.code = rtPassed(cgNode(ASSIGN, "i", rtId("_fr"), cmp()));
                    v.result = "_fr";
                    v.wantSize = 2;
                    v.want = op == EQ;
                    v.what = std::string(f.what) + lib + " -0.0 " + lex_opspell[op] + " 0 value";
                    cases.push_back(v);
                }
            RtCase n;
            n.inits = {{"_fr", 0xA5A5}, {"_fy", negZero}};
            n.code = rtPassed(cgNode(ASSIGN, "i", rtId("_fr"), cgNode(NOT, "i", rtId("_fy"))));
            n.result = "_fr";
            n.wantSize = 2;
            n.want = 1;
            n.what = std::string(f.what) + lib + " !-0.0";
            cases.push_back(n);
            const uint32_t l = label++;
            RtCase b;
            b.inits = {{"_fy", negZero}};
            b.code = rtPassed(cgNode(CBRANCH, nullptr, rtId("_fy"), rtConst(l, "i"))) + rtTaken(l);
            b.want = 0;
            b.what = std::string(f.what) + lib + " if (-0.0)";
            cases.push_back(b);
        }
        c90Library = c90;
        rtRun(cases, std::string("negative zero, ") + f.what);
    }
    c90Library = c90;
    rtExpectNoMessages();
}

// Float to integer truncates toward zero ((long)-2.5 is -2), narrower
// integers keep the low bytes; integers to the 24-bit float round, bytes
// and words to the 32-bit one are exact; the two float sizes convert into
// each other.
TEST_P(RulesTest, FloatConversionsRun)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    const double values[] = {-2.5, 2.5, 0.0, -1.0, 1000.75, -32768.0, 123456.0, 0.999};
    for (const RtFloat &f : RT_FLOATS) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        std::vector<std::string> names = {"___fltol", "___fttol", "___xxtofl", "___ftmul", "___flmul", "___ftsub", "___flsub", "___ftdiv", "___fldiv"};
        for (const RtType &t : RT_TYPES)
            names.push_back(std::string("___") + (t.isSigned ? "a" : "l") + "bwtl"[t.size - 1] + "toft");
        const std::string routines = rtRoutines(names);
        std::vector<RtCase> cases;
        for (const RtType &t : RT_TYPES)
            for (double v : values) {
                const uint32_t vb = f.bits(v);
                RtCase c;
                c.inits = {{rtName("_a", t), 0xA5A5A5A5}, {"_fy", vb}};
                c.code = rtPassed(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), rtConv(t.p1, rtId("_fy"))));
                c.result = rtName("_a", t);
                c.want = static_cast<uint64_t>(static_cast<int64_t>(std::trunc(f.value(vb))));
                c.wantSize = t.size;
                c.what = std::string("(") + t.p1 + ")" + f.what + " " + std::to_string(v);
                cases.push_back(c);
            }
        // of a routine's result: (long)(y * 2.5)
        for (double v : values) {
            const uint32_t vb = f.bits(v);
            RtCase c;
            c.inits = {{"_asl", 0xA5A5A5A5}, {"_fy", vb}};
            c.code = rtPassed(cgNode(ASSIGN, "l", rtId("_asl"),
                                     rtConv("l", cgNode(MUL, f.p1, rtId("_fy"), rtFconst(2.5, f.p1)))));
            c.result = "_asl";
            c.want = static_cast<uint64_t>(static_cast<int64_t>(std::trunc(f.value(f.apply(MUL, f.value(vb), 2.5)))));
            c.wantSize = 4;
            c.what = std::string("(long)(") + f.what + " " + std::to_string(v) + " * 2.5)";
            cases.push_back(c);
        }
        // a float operand of a double routine of its size: (long)((double)y - 4.0)
        if (f.fsize == f.dsize)
            for (double v : values) {
                const uint32_t vb = f.bits(v);
                RtCase c;
                c.inits = {{"_asl", 0xA5A5A5A5}, {"_fy", vb}};
                c.code = rtPassed(cgNode(
                    ASSIGN, "l", rtId("_asl"),
                    rtConv("l", cgNode(MINUS, "d", rtConv("d", rtId("_fy")), rtFconst(4.0, "d")))));
                c.result = "_asl";
                c.want = static_cast<uint64_t>(
                    static_cast<int64_t>(std::trunc(f.value(f.apply(MINUS, f.value(vb), 4.0)))));
                c.wantSize = 4;
                c.what = std::string("(long)((double)") + f.what + " " + std::to_string(v) + " - 4.0)";
                cases.push_back(c);
                // and a double routine's result as a float: x = (float)((double)y / 3.0)
                RtCase q;
                q.inits = {{"_fx", 0xA5A5A5A5}, {"_fy", vb}};
                q.code = rtPassed(cgNode(
                    ASSIGN, "f", rtId("_fx"),
                    rtConv("f", cgNode(DIV, "d", rtConv("d", rtId("_fy")), rtFconst(3.0, "d")))));
                q.result = "_fx";
                q.want = f.apply(DIV, f.value(vb), 3.0);
                q.wantSize = f.size;
                q.what = std::string("(float)((double)") + f.what + " " + std::to_string(v) + " / 3.0)";
                cases.push_back(q);
            }
        for (const RtType &t : RT_TYPES)
            if (f.size == 3 || t.size <= 2)
                for (uint64_t v : {0ull, 1ull, 0x7Full, 0x80ull, 0xFFull, 1000ull, 0x7FFFull, 0x8000ull, 0x123456ull,
                                   0x7FFFFFFFull, 0x80000000ull}) {
                    const int64_t a = rtValue(v, t.size, t.isSigned);
                    RtCase c;
                    c.inits = {{"_fx", 0xA5A5A5A5}, {rtName("_b", t), v}};
                    c.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), rtConv(f.p1, rtId(rtName("_b", t)))));
                    c.result = "_fx";
                    c.want = f.bits(static_cast<double>(a));
                    c.wantSize = f.size;
                    c.what = std::string("(") + f.what + ")" + t.p1 + " " + std::to_string(a);
                    cases.push_back(c);
                }
        rtRunWithRoutines(cases, routines, std::string("float conversions, ") + f.what);
    }
    // float of 24 bits and double of 32, both ways.
    RtFloatSizes sizes(3, 4);
    rtVars = globals;
    declareVar("_ff", "f", 'g');
    rtPlaceHigh("_ff", GetParam() ? 0x600 : 0x00, 3);
    declareVar("_fd", "d", 'g');
    rtPlaceHigh("_fd", GetParam() ? 0x604 : 0x04, 4);
    const std::string routines = rtRoutines({"___xxtofl", "___ftoa"});
    std::vector<RtCase> cases;
    for (double v : {1.5, -2.5, 1.0 / 3.0, 0.0, 1.0e20, -65535.0}) {
        RtCase w;
        w.inits = {{"_fd", 0xA5A5A5A5}, {"_ff", rtFt24(v)}};
        w.code = rtPassed(cgNode(ASSIGN, "d", rtId("_fd"), rtConv("d", rtId("_ff"))));
        w.result = "_fd";
        w.want = static_cast<uint64_t>(rtFt24(v)) << 8;
        w.wantSize = 4;
        w.what = "(double)float " + std::to_string(v);
        cases.push_back(w);
        RtCase n;
        n.inits = {{"_ff", 0xA5A5A5A5}, {"_fd", rtFl32(v)}};
        n.code = rtPassed(cgNode(ASSIGN, "f", rtId("_ff"), rtConv("f", rtId("_fd"))));
        n.result = "_ff";
        n.want = floatToBits(rtFromFl32(rtFl32(v)), 3, 0);
        n.wantSize = 3;
        n.what = "(float)double " + std::to_string(v);
        cases.push_back(n);
    }
    rtRunWithRoutines(cases, routines, "float and double");
    rtExpectNoMessages();
}

// A float reached through a 2-byte pointer (at _fy): stored as a
// constant, read as a routine's operand, compared with constants (the sign
// of a zero left out here too).
TEST_P(RulesTest, FloatsThroughPointersRun)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    const bool c90 = c90Library;
    uint32_t label = 14000;
    for (const RtFloat &f : {RT_FLOATS[0], RT_FLOATS[1]}) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        const std::string routines = rtRoutines({f.size == 3 ? "___ftadd" : "___fladd"});
        sym_symbol_t *ps = declareVar("_pf", (std::string("*") + f.p1).c_str(), 'g');
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *ps->s_type;
        pt->t_size = 2;
        ps->s_type = pt;
        rtPlaceHigh("_pf", GetParam() ? 0x620 : 0x18, 2);
        const uint64_t at = rtVar("_fy").addr;
        auto deref = [&]() {
            trees_node_t *p = rtId("_pf");
            p->t_point = pointNewAnon();
            ptrflags_add(p->t_point, PF_ANYBANK);
            return cgNode(STAR, f.p1, p);
        };
        std::vector<RtCase> cases;
        for (double v : {1.5, -2.5, 1.0 / 3.0}) {
            RtCase c;
            c.inits = {{"_pf", at}, {"_fy", 0xA5A5A5A5}};
            c.code = rtPassed(cgNode(ASSIGN, f.p1, deref(), rtFconst(v, f.p1)));
            c.result = "_fy";
            c.want = floatToBits(v, f.size, 0);
            c.wantSize = f.size;
            c.what = std::string(f.what) + " *p = " + std::to_string(v);
            cases.push_back(c);
            RtCase a;
            a.inits = {{"_pf", at}, {"_fy", f.bits(v)}, {"_fz", f.bits(2.25)}, {"_fx", 0xA5A5A5A5}};
            a.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), cgNode(PLUS, f.p1, deref(), rtId("_fz"))));
            a.result = "_fx";
            a.want = f.apply(PLUS, f.value(f.bits(v)), 2.25);
            a.wantSize = f.size;
            a.what = std::string(f.what) + " *p + 2.25 at " + std::to_string(v);
            cases.push_back(a);
        }
        const uint64_t negZero = f.size == 4 ? 0x80000000u : 0x800000u;
        for (bool library99 : {false, true})
            for (uint64_t bits : {negZero, uint64_t{0}, uint64_t{f.bits(1.5)}})
                for (double k : {0.0, 1.5}) {
                    c90Library = !library99;
                    const uint32_t l = label++;
                    RtCase c;
                    c.inits = {{"_pf", at}, {"_fy", bits}};
                    c.code = rtPassed(cgNode(CBRANCH, nullptr, cgNode(EQ, "i", deref(), rtFconst(k, f.p1)),
                                             rtConst(l, "i"))) +
                             rtTaken(l);
                    c.want = bits == negZero ? k == 0 : f.value(static_cast<uint32_t>(bits)) == k;
                    c.what = std::string(f.what) + (library99 ? " c99" : " c90") + " *p == " + std::to_string(k) +
                             " at 0x" + std::to_string(bits);
                    cases.push_back(c);
                }
        c90Library = c90;
        rtRunWithRoutines(cases, routines, std::string("floats through pointers, ") + f.what);
    }
    c90Library = c90;
    rtExpectNoMessages();
}

// Without the rewriting, float trees find none of the integer rules that
// would treat their bytes as an integer's: conversions from integers,
// stores of integer constants, byte-wise compares, a float as a condition.
TEST_P(RulesTest, FloatTreesFindNoIntegerRule)
{
    for (const RtFloat &f : {RT_FLOATS[0], RT_FLOATS[1]}) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtDeclareFloats(f, GetParam());
        const char *var = f.size == 3 ? "_aut" : "_aul";
        trees_node_t *trees[] = {
            cgNode(ASSIGN, f.p1, rtId("_fx"), rtConv(f.p1, rtId("_buc"))),
            cgNode(ASSIGN, f.p1, rtId("_fx"), rtConv(f.p1, rtId("_bsi"))),
            cgNode(ASSIGN, f.p1, rtId("_fx"), rtConst(5, f.p1)),
            cgNode(ASSIGN, f.p1, rtId("_fx"), rtConst(-1, f.p1)),
            cgNode(CBRANCH, nullptr, cgNode(EQ, "i", rtId("_fx"), rtId("_fy")), rtConst(1, "i")),
            cgNode(CBRANCH, nullptr, cgNode(LT, "i", rtId("_fx"), rtId("_fy")), rtConst(1, "i")),
            cgNode(CBRANCH, nullptr, cgNode(LT, "i", rtId("_fx"), rtFconst(1.5, f.p1)), rtConst(1, "i")),
            cgNode(CBRANCH, nullptr, rtId("_fx"), rtConst(1, "i")),
            cgNode(ASSIGN, f.p1, rtId("_fx"), cgNode(PLUS, f.p1, rtId("_fy"), rtId("_fz"))),
        };
        for (trees_node_t *t : trees) {
            const std::string code = rtGen(t);
            EXPECT_EQ(code.find_first_not_of("\n"), std::string::npos) << f.what << "\n" << code;
        }
        // the integer of the same size still finds its rules
        const std::string code = rtGen(cgNode(ASSIGN, f.size == 3 ? "utx" : "ul", rtId(var),
                                              rtConv(f.size == 3 ? "utx" : "ul", rtId("_buc"))));
        EXPECT_NE(code.find("clrf"), std::string::npos) << code;
    }
    EXPECT_EQ(cg_count("(712)"), 1); // once for the position
}

// long long to and from each float format (the 24-bit float with 64-bit
// integers is reached by cgzep18's own options only): truncated toward
// zero, a positive value up to 2^64 giving its unsigned bits; rounded the
// format's way into the float.
TEST_P(RulesTest, FloatLongLongConversionsRun)
{
    const std::vector<RtVar> globals = rtVars;
    longLongLevel = LONGLONG_ENABLED | LONGLONG_USED;
    const double values[] = {-2.5, 2.5, 0.0, 0.75, 65535.0, 4294967296.0, 1.0e12, -1.0e12, 1.0e18, -1.0e18, 1.5e19};
    const uint64_t integers[] = {0, 1, ~0ull, 0x7FFF, 0x123456789ABC, 0ull - 0x123456789ABC, 0x1FFFF80,
                                 0x7FFFFF8000000000, 0x8000000000000000, 0xFFFFFF8000000000};
    for (const RtFloat &f : RT_FLOATS) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        const uint32_t at = GetParam() ? 0x610 : 0x0C;
        for (const char *q : {"_qs", "_qu"}) {
            sym_symbol_t *v = declareVar(q, q[2] == 's' ? "o" : "uo", 'g');
            ASSERT_EQ(typeSize(v->s_type), 8u);
            rtPlaceHigh(q, at + (q[2] == 's' ? 0 : 8), 8);
        }
        const std::string routines = f.size == 3 ? rtRoutines({"___fttoo", "___aotoft", "___lotoft"})
                                                 : rtRoutines({"___fltoo", "___xotofl", "___lotofl"});
        std::vector<RtCase> cases;
        for (double v : values)
            for (const char *q : {"_qs", "_qu"}) {
                const uint32_t vb = f.bits(v);
                const double x = f.value(vb);
                RtCase c;
                c.inits = {{q, 0xA5A5A5A5A5A5A5A5}, {"_fy", vb}};
                c.code = rtPassed(cgNode(ASSIGN, q[2] == 's' ? "o" : "uo", rtId(q), rtConv(q[2] == 's' ? "o" : "uo", rtId("_fy"))));
                c.result = q;
                c.want = std::fabs(x) < 9223372036854775808.0 ? static_cast<uint64_t>(static_cast<int64_t>(x))
                         : x > 0 && x < 18446744073709551616.0 ? static_cast<uint64_t>(x)
                                                               : 0x8000000000000000u;
                c.wantSize = 8;
                c.what = std::string(q) + " = " + f.what + " " + std::to_string(v);
                cases.push_back(c);
            }
        for (uint64_t n : integers)
            for (const char *q : {"_qs", "_qu"}) {
                const double v = q[2] == 's' ? static_cast<double>(static_cast<int64_t>(n)) : static_cast<double>(n);
                RtCase c;
                c.inits = {{"_fx", 0xA5A5A5A5}, {q, n}};
                c.code = rtPassed(cgNode(ASSIGN, f.p1, rtId("_fx"), rtConv(f.p1, rtId(q))));
                c.result = "_fx";
                c.want = f.bits(v);
                c.wantSize = f.size;
                c.what = std::string(f.what) + " = " + q + " " + std::to_string(v);
                cases.push_back(c);
            }
        // Each result 8 bytes from 0100h; the routines first.
        std::string source = rtProgramHead() + routines;
        for (size_t i = 0; i < cases.size(); i++) {
            const RtCase &c = cases[i];
            source += "; case " + std::to_string(i) + ": " + c.what + "\n";
            for (const auto &[name, value] : c.inits) {
                const RtVar &v = rtVar(name);
                for (uint32_t b = 0; b < v.size; b++)
                    source += "\tmovlw\t" + std::to_string((value >> (8 * b)) & 0xFF) + "\n\tmovff\twreg," +
                              rtHex(v.addr + b) + "\n";
            }
            source += "\tmovlb\t7\n" + c.code;
            const RtVar &v = rtVar(c.result);
            for (uint32_t b = 0; b < v.size; b++)
                source += "\tmovff\t" + rtHex(v.addr + b) + "," + rtHex(0x100 + 8 * static_cast<uint32_t>(i) + b) + "\n";
        }
        source += "\tsleep\n";
        rtRunChecked(source, cases, std::string("long long conversions, ") + f.what, 8, 2000000);
    }
    longLongLevel = 0;
    rtExpectNoMessages();
}

// A float result goes back in the function's argument area.
TEST_P(RulesTest, FloatResultsRun)
{
    const std::vector<RtVar> globals = rtVars; // the integer globals
    for (const RtFloat &f : RT_FLOATS) {
        RtFloatSizes sizes(f.fsize, f.dsize);
        rtVars = globals;
        rtDeclareFloats(f, GetParam());
        const std::string fname = std::string("_r") + f.p1 + std::to_string(f.size);
        sym_symbol_t *fn = declareVar(fname.c_str(), (std::string("(") + f.p1).c_str(), 'g');
        cg_curfunc = fn;
        const std::string area = rtFrameAreas(fn, f.p1);
        rtPlaceHigh(area, GetParam() ? 0x610 : 0x10, f.size);
        std::vector<RtCase> cases;
        for (double v : {1.5, -2.5, 0.0, 1.0 / 3.0})
            for (bool constant : {true, false}) {
                RtCase c;
                c.inits = {{area, 0xA5A5A5A5}, {"_fy", f.bits(v)}};
                c.code = rtGen(cgNode(FORCE, f.p1, constant ? rtFconst(v, f.p1) : rtId("_fy")));
                c.result = area;
                c.want = constant ? floatToBits(v, f.size, 0) : f.bits(v);
                c.wantSize = f.size;
                c.what = std::string("return ") + f.what + (constant ? " constant " : " variable ") + std::to_string(v);
                cases.push_back(c);
            }
        rtRun(cases, std::string("float results, ") + f.what);
        cg_curfunc = nullptr;
    }
    rtExpectNoMessages();
}

// Elements at the byte offsets that the narrowing of small objects leaves
// (the index, times 2 for words), and at indexes computed into byte and
// int temporaries, unsigned and signed: const tables through the table
// pointer and RAM arrays through fsr0.
void rtDeclareConst();
void rtDeclareArrays();
std::string rtFillArrays();
uint16_t rtArrValue(uint32_t j);
uint8_t rtBarrValue(uint32_t j);
trees_node_t *rtIndexed(const char *array, const char *type, trees_node_t *offset);
extern const uint8_t RT_CTBL[16];
extern const uint16_t RT_CWTBL[10];

TEST_P(RulesTest, ElementsAtByteAndComputedOffsetsRun)
{
    rtDeclareConst();
    rtDeclareArrays();
    struct Form {
        const char *what, *var;
        std::function<trees_node_t *()> index; // the element's index j
        std::function<uint64_t(uint32_t)> init;
    };
    const Form forms[] = {
        {"uc", "_buc", [] { return rtId("_buc"); }, [](uint32_t j) { return uint64_t{j}; }},
        {"sc", "_bsc", [] { return rtId("_bsc"); }, [](uint32_t j) { return uint64_t{j}; }},
        {"(uc >> 1) & 15", "_buc",
         [] { return cgNode(AND, "uc", cgNode(SHR, "uc", rtId("_buc"), rtConst(1, "c")), rtConst(15, "uc")); },
         [](uint32_t j) { return uint64_t{2 * j + 1}; }},
        {"(sc >> 1) & 15", "_bsc",
         [] { return cgNode(AND, "c", cgNode(SHR, "c", rtId("_bsc"), rtConst(1, "c")), rtConst(15, "c")); },
         [](uint32_t j) { return uint64_t{2 * j}; }},
        {"(ui >> 2) & 15", "_bui",
         [] { return cgNode(AND, "i", cgNode(SHR, "i", rtId("_bui"), rtConst(2, "c")), rtConst(15, "i")); },
         [](uint32_t j) { return uint64_t{4 * j + 3 + 0x4000}; }},
    };
    struct Table {
        const char *name;
        bool word, ram;
        std::function<uint64_t(uint32_t)> value;
    };
    const Table tables[] = {
        {"_ctbl", false, false, [](uint32_t j) { return uint64_t{RT_CTBL[j]}; }},
        {"_cwtbl", true, false, [](uint32_t j) { return uint64_t{RT_CWTBL[j]}; }},
        {"_barr", false, true, [](uint32_t j) { return uint64_t{rtBarrValue(j)}; }},
        {"_arr", true, true, [](uint32_t j) { return uint64_t{rtArrValue(j)}; }},
    };
    std::vector<RtCase> cases;
    for (const Table &t : tables)
        for (const Form &f : forms)
            for (uint32_t j : {0u, 5u, 9u}) {
                trees_node_t *index = f.index();
                const bool wide = std::string(f.var) == "_bui";
                if (t.word)
                    index = cgNode(MUL, wide ? "i" : f.var[2] == 'u' ? "uc" : "c", index,
                                   rtConst(2, wide ? "i" : "c"));
                const char *type = t.word ? "i" : "uc";
                const std::string x = t.word ? "_asi" : "_auc";
                RtCase c;
                c.inits = {{f.var, f.init(j)}, {x, 0xA5A5}};
                c.code = (t.ram ? rtFillArrays() : "") +
                         rtGen(cgNode(ASSIGN, type, rtId(x), rtIndexed(t.name, type, index)));
                c.result = x;
                c.want = t.value(j);
                c.wantSize = t.word ? 2 : 1;
                c.what = std::string(t.name) + "[" + f.what + "] " + std::to_string(j);
                cases.push_back(c);
            }
    rtRun(cases, "elements at byte and computed offsets");
    EXPECT_EQ(cg_count("(712)"), 0);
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
    std::string source = rtProgramHead();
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
    rtRunChecked(source, cases, family, 8, 2000000);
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

// Nested expressions through temporaries, in both placements: sums and
// differences of computed values, widened operands, a negation, a shift by
// a computed count and a compare as a value, against the host's results.
TEST_P(RulesTest, NestedExpressionsThroughTemporariesRun)
{
    const uint64_t b = 0x9C35, c = 0x4E21, u = 0xB7;
    auto id = [](const char *n) { return rtId(n); };
    struct Form {
        trees_node_t *value;
        const char *type, *result;
        uint64_t want;
        uint32_t size;
        const char *what;
    };
    const Form forms[] = {
        {cgNode(XOR, "ui", cgNode(PLUS, "ui", id("_bui"), id("_cui")), cgNode(MINUS, "ui", id("_bui"), rtConst(7, "ui"))),
         "ui", "_asi", ((b + c) ^ (b - 7)) & 0xFFFF, 2, "(b + c) ^ (b - 7)"},
        {cgNode(MINUS, "ui", rtConst(3, "ui"), cgNode(MINUS, "ui", id("_cui"), cgNode(NEG, "ui", id("_bui")))), "ui",
         "_asi", (3 - (c + b)) & 0xFFFF, 2, "3 - (c - -b)"},
        {cgNode(PLUS, "ul", cgNode(PLUS, "ul", cgNode(CONV, "ul", id("_buc")), cgNode(CONV, "ul", id("_bui"))),
                rtConst(0x12345, "ul")),
         "ul", "_aul", (u + b + 0x12345) & 0xFFFFFFFF, 4, "(ul)u + (ul)b + 0x12345"},
        {cgNode(AND, "ul", cgNode(COMPL, "ul", cgNode(CONV, "ul", id("_bui"))), cgNode(CONV, "ul", id("_cui"))), "ul",
         "_aul", (~b & c) & 0xFFFFFFFF, 4, "~(ul)b & (ul)c"},
        {cgNode(SHL, "ui", cgNode(PLUS, "ui", id("_cui"), rtConst(1, "ui")), cgNode(AND, "uc", id("_buc"), rtConst(7, "uc"))),
         "ui", "_asi", ((c + 1) << (u & 7)) & 0xFFFF, 2, "(c + 1) << (u & 7)"},
        {cgNode(PLUS, "uc", cgNode(CONV, "uc", cgNode(EQ, "b", cgNode(PLUS, "ui", id("_bui"), rtConst(1, "ui")),
                                                      rtConst(static_cast<int64_t>(b + 1), "ui"))),
                rtConst(4, "uc")),
         "uc", "_auc", 5, 1, "(b + 1 == b + 1) + 4"},
    };
    std::vector<RtCase> cases;
    for (const Form &f : forms) {
        RtCase k;
        k.inits = {{"_bui", b}, {"_cui", c}, {"_buc", u}, {f.result, 0xA5A5A5A5}};
        k.code = rtGen(cgNode(ASSIGN, f.type, rtId(f.result), f.value));
        k.result = f.result;
        k.want = f.want;
        k.wantSize = f.size;
        k.what = f.what;
        cases.push_back(k);
    }
    rtRun(cases, "nested expressions through temporaries");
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

// x op= y whose value is used: compared with zero, with the new value,
// below the old value and against a variable, negated, copied and as the
// condition itself; by one (the stepping forms) and at the carry and sign
// boundaries.
TEST_P(RulesTest, CompoundAssignmentsAsValuesRun)
{
    const uint64_t pairs[][2] = {{1, 1}, {0, 1}, {0xFF, 1}, {0x7F, 0x80}, {0x1234, 0xFFFF}, {0, 0xFFFFFFFF},
                                 {0x800000, 0x7FFFFF}, {0x5A, 0x5A}};
    std::vector<RtCase> cases;
    uint32_t label = 9000;
    for (uint32_t op : {ASPLUS, ASMINUS, ASAND, ASOR, ASXOR})
        for (const RtType &t : RT_TYPES)
            for (const auto &p : pairs)
                for (int form = 0; form < 16; form++) {
                    const bool constant = form % 2 == 0;
                    const int64_t a = rtValue(p[0], t.size, t.isSigned), b = rtValue(p[1], t.size, t.isSigned);
                    const int64_t r = rtValue(rtApply(op, a, b), t.size, t.isSigned);
                    RtCase c;
                    c.inits = {{rtName("_a", t), p[0]}, {rtName("_b", t), p[0]}, {rtName("_c", t), p[1]}};
                    trees_node_t *update =
                        cgNode(op, t.p1, rtId(rtName("_b", t)), constant ? rtConst(b, t.p1) : rtId(rtName("_c", t)));
                    const int kind = form / 2;
                    if (kind == 5) {
                        c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)), update));
                        c.result = rtName("_a", t);
                        c.wantSize = t.size;
                        c.want = static_cast<uint64_t>(r);
                    } else {
                        trees_node_t *cmp = nullptr;
                        bool want = false;
                        switch (kind) {
                        case 0:
                            cmp = cgNode(EQ, "uc", update, rtConst(0, t.p1));
                            want = r == 0;
                            break;
                        case 1:
                            cmp = cgNode(NE, "uc", update, rtConst(r, t.p1));
                            want = false;
                            break;
                        case 2:
                            cmp = cgNode(LT, "uc", update, rtConst(a, t.p1));
                            want = r < a;
                            break;
                        case 3:
                            cmp = cgNode(GE, "uc", update, rtId(rtName("_a", t)));
                            want = r >= a;
                            break;
                        case 4:
                            cmp = cgNode(NOT, "uc", cgNode(NE, "uc", update, rtConst(0, t.p1)));
                            want = r == 0;
                            break;
                        case 6:
                            cmp = update;
                            want = r != 0;
                            break;
                        default:
                            cmp = cgNode(NOT, "uc", update);
                            want = r == 0;
                            break;
                        }
                        const uint32_t l = label++;
                        c.code = rtGen(rtRewritten(cgNode(CBRANCH, nullptr, cmp, rtConst(l, "i")))) + rtTaken(l);
                        c.want = want;
                    }
                    c.what = std::string(t.p1) + " " + lex_opspell[op] + " " + std::to_string(b) + " on " +
                             std::to_string(a) + " form " + std::to_string(form);
                    cases.push_back(c);
                }
    rtRun(cases, "compound values");
    EXPECT_EQ(cg_count("(712)"), 0);
}

uint16_t rtArrValue(uint32_t j);
uint8_t rtBarrValue(uint32_t j);
std::string rtFillArrays();
void rtDeclareArrays();
trees_node_t *rtIndexed(const char *array, const char *type, trees_node_t *offset);

// x op= y with x an element at a variable index (through fsr0), with y a
// constant, a variable, a computed value or one, and x op= element.
TEST_P(RulesTest, CompoundAssignmentsToMemoryRun)
{
    rtDeclareArrays();
    std::vector<RtCase> cases;
    for (bool word : {false, true})
        for (uint32_t j : {0u, 1u, 7u, 9u})
            for (uint32_t op : {ASPLUS, ASMINUS, ASAND, ASOR, ASXOR})
                for (int form = 0; form < 5; form++) {
                    const char *type = word ? "i" : "uc";
                    const std::string x = word ? "_asi" : "_auc", y = word ? "_csi" : "_cuc";
                    const std::string index = word ? "_bsi" : "_buc";
                    auto elem = [&] {
                        trees_node_t *i = word ? cgNode(SHL, "i", rtId(index.c_str()), rtConst(1, "c"))
                                               : cgNode(CONV, "i", rtId(index.c_str()));
                        return rtIndexed(word ? "_arr" : "_barr", type, i);
                    };
                    const uint64_t mask = word ? 0xFFFF : 0xFF;
                    const uint64_t v = word ? rtArrValue(j) : rtBarrValue(j);
                    const uint64_t xv = word ? 0x7F81 : 0x81, yv = word ? 0x0FF0 : 0x3C;
                    RtCase c;
                    c.inits = {{index, j}, {x, xv}, {y, yv}};
                    trees_node_t *right = nullptr;
                    uint64_t operand = 0;
                    switch (form) {
                    case 0:
                        right = rtConst(static_cast<int64_t>(yv), type);
                        operand = yv;
                        break;
                    case 1:
                        right = rtConst(1, type);
                        operand = 1;
                        break;
                    case 2:
                        right = rtId(x.c_str());
                        operand = xv;
                        break;
                    case 3:
                        right = cgNode(PLUS, type, rtId(x.c_str()), rtId(y.c_str()));
                        operand = (xv + yv) & mask;
                        break;
                    default:
                        break;
                    }
                    const std::string elemName = std::string(word ? "arr_" : "barr_") + std::to_string(j);
                    if (right) {
                        c.code = rtFillArrays() + rtGen(cgNode(op, type, elem(), right));
                        c.result = elemName;
                        c.want = rtApply(op, static_cast<int64_t>(v), static_cast<int64_t>(operand)) & mask;
                    } else {
                        c.code = rtFillArrays() + rtGen(cgNode(op, type, rtId(x.c_str()), elem()));
                        c.result = x;
                        c.want = rtApply(op, static_cast<int64_t>(xv), static_cast<int64_t>(v)) & mask;
                    }
                    c.wantSize = word ? 2 : 1;
                    c.what = std::string(type) + " " + lex_opspell[op] + " form " + std::to_string(form) + " [" +
                             std::to_string(j) + "]";
                    cases.push_back(c);
                }
    // A byte element updated and tested in the condition; then the element.
    uint32_t label = 9700;
    for (uint32_t j : {0u, 9u})
        for (uint64_t v : {0x00u, 0x01u, 0xFFu, 0x6Cu, 0x93u})
            for (uint32_t op : {ASPLUS, ASMINUS, ASXOR})
                for (int64_t k : {1, -1, 0x6C})
                    for (bool zero : {true, false})
                        for (uint32_t cmpOp : {EQ, NE})
                            for (bool element : {false, true}) {
                                // all ones only after a decrement
                                const bool step = (op == ASMINUS && k == 1) || (op == ASPLUS && k == -1);
                                if (!zero && !step)
                                    continue;
                                const uint64_t r = rtApply(op, static_cast<int64_t>(v), k) & 0xFF;
                                const uint64_t against = zero ? 0 : 0xFF;
                                RtCase c;
                                const std::string name = "barr_" + std::to_string(j);
                                c.inits = {{"_buc", j}, {name, v}};
                                trees_node_t *elem = rtIndexed("_barr", "uc", cgNode(CONV, "i", rtId("_buc")));
                                trees_node_t *cmp = cgNode(cmpOp, "uc", cgNode(op, "uc", elem, rtConst(k, "uc")),
                                                           rtConst(static_cast<int64_t>(against), "uc"));
                                const uint32_t l = label++;
                                c.code = rtGen(cgNode(CBRANCH, nullptr, cmp, rtConst(l, "i"))) + rtTaken(l);
                                c.want = (r == against) == (cmpOp == EQ);
                                if (element) {
                                    c.result = name;
                                    c.want = r;
                                }
                                c.what = name + " = " + std::to_string(v) + " " + lex_opspell[op] + " " +
                                         std::to_string(k) + " " + lex_opspell[cmpOp] + " " + std::to_string(against) +
                                         (element ? " (the element)" : "");
                                cases.push_back(c);
                            }
    // Words shifted in place by constants.
    for (uint32_t j : {0u, 9u})
        for (uint32_t op : {ASSHL, ASSHR})
            for (int64_t k : {1, 3, 9, 15}) {
                RtCase c;
                c.inits = {{"_bsi", j}};
                trees_node_t *elem = rtIndexed("_arr", "i", cgNode(SHL, "i", rtId("_bsi"), rtConst(1, "c")));
                c.code = rtFillArrays() + rtGen(cgNode(op, "i", elem, rtConst(k, "uc")));
                c.result = "arr_" + std::to_string(j);
                const int64_t v = static_cast<int16_t>(rtArrValue(j));
                c.want = static_cast<uint64_t>(op == ASSHL ? v << k : v >> k) & 0xFFFF;
                c.wantSize = 2;
                c.what = std::string("i ") + lex_opspell[op] + " " + std::to_string(k) + " [" + std::to_string(j) + "]";
                cases.push_back(c);
            }
    rtRun(cases, "compound assignments to memory");
    EXPECT_EQ(cg_count("(712)"), 0);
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

// Labels are numbered across the whole program: a large program's labels
// pass 16 bits (the reader types such a number long) and still find their
// rules.
TEST_P(RulesTest, LabelsPastSixteenBitsRun)
{
    std::vector<RtCase> cases;
    for (uint32_t l : {65534u, 65536u, 4000000000u}) {
        RtCase c;
        c.inits = {{"_buc", 1}};
        c.code = rtGen(cgNode(CBRANCH, nullptr, rtId("_buc"), rtConst(l, "l")));
        c.code += "\tmovlw\t0\n";
        c.code += rtGen(cgNode(JUMP, nullptr, rtConst(l + 1, "l")));
        c.code += rtGen(cgNode(LABEL, nullptr, rtConst(l, "l")));
        c.code += "\tmovlw\t1\n";
        c.code += rtGen(cgNode(LABEL, nullptr, rtConst(l + 1, "l")));
        c.want = 1;
        c.what = "labels " + std::to_string(l);
        cases.push_back(c);
    }
    rtRun(cases, "labels past 16 bits");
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

// A pointer that mixes RAM and program memory without a form of its own,
// or to a type without pointer rules, finds no rule: message 712 and no
// code, never a read through fsr0. A 2-byte one reads by its high byte.
TEST_P(RulesTest, PointersOutsideTheRulesFindNoRule)
{
    const std::vector<RtPtr> ptrs = rtPointers();
    trees_node_t *mixed = rtPtrId(ptrs[1]);
    ptrflags_add(mixed->t_point, PF_CODEM);
    const std::string both = rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(STAR, "uc", mixed)));
    for (const char *part : {"high __ramtop-1", "cpfsgt", "postinc0", "tblrd"})
        EXPECT_NE(both.find(part), std::string::npos) << part << "\n" << both;
    EXPECT_EQ(cg_count("(712)"), 0);
    trees_node_t *code = rtPtrId(ptrs[0]);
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
    };
    for (trees_node_t *t : trees) {
        const std::string out = rtGen(t);
        EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 1); // once for the position
    }
    // x += *p of 4 bytes through a RAM pointer: the bytes copied through
    // fsr0 first (a variadic function's va_arg of a long reads so).
    ASSERT_EQ(ptrs[13].name, "_p2ul");
    const std::string sum = rtGen(cgNode(ASPLUS, "ul", rtId("_aul"), cgNode(STAR, "ul", rtPtrId(ptrs[13]))));
    EXPECT_NE(sum.find("indf0"), std::string::npos) << sum;
    EXPECT_NE(sum.find("addwfc"), std::string::npos) << sum;
    EXPECT_EQ(cg_count("(712)"), 1); // none more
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
// routine for their size and signedness; an unsigned remainder is the
// quotient routine's call marked to give the remainder it leaves.
TEST_P(RulesTest, MultiplyDivideAndRemainderCallTheirRoutines)
{
    struct {
        uint32_t op;
        const char *type, *routine;
    } cases[] = {{MUL, "ui", "___wmul"},  {MUL, "i", "___wmul"},   {MUL, "ul", "___lmul"},  {MUL, "uc", nullptr},
                 {MUL, "utx", "___tmul"}, {MUL, "l", "___lmul"},   {MUL, "tx", "___tmul"},  {MUL, "c", nullptr}, {DIV, "i", "___awdiv"},  {MOD, "i", "___awmod"},  {DIV, "ui", "___lwdiv"},
                 {MOD, "ui", "___lwdiv"}, {DIV, "l", "___aldiv"},  {MOD, "ul", "___lldiv"}, {DIV, "c", "___abdiv"},
                 {MOD, "uc", "___lbdiv"}, {DIV, "tx", "___atdiv"}, {MOD, "utx", "___ltdiv"}};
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
            // A byte times a byte or a constant is multiplied in line.
            if (c.op == MUL && t->size == 1) {
                EXPECT_EQ(r, nullptr) << c.type;
                continue;
            }
            ASSERT_NE(r, nullptr);
            // A signed product is the unsigned one converted back.
            if (c.op == MUL && c.type[0] != 'u') {
                ASSERT_EQ(r->t_op, CONV) << c.routine;
                r = r->t_left;
            }
            ASSERT_EQ(r->t_op, CALL) << c.routine;
            ASSERT_NE(r->t_left, nullptr);
            ASSERT_NE(r->t_left->t_sym, nullptr);
            EXPECT_STREQ(r->t_left->t_sym->s_basename, c.routine);
            EXPECT_EQ((r->t_flag & NODE_REMAINDER) != 0, c.op == MOD && c.type[0] == 'u') << c.type;
        }
    }
}

// Two ints or two unsigned ints widened to a long, or one and a constant
// in its range, multiply by the widening routines on the 16-bit operands;
// mixed signedness and a constant outside the range keep the 32-bit one.
TEST_P(RulesTest, WideningProductsCallTheWideningRoutines)
{
    const RtType &si = RT_TYPES[3], &ui = RT_TYPES[2];
    struct {
        const char *type;
        const RtType *left, *right; // null right: a constant
        long long constant;
        const char *routine;
        bool narrowOperands;
    } cases[] = {
        {"l", &si, &si, 0, "___awlmul", true},      {"ul", &ui, &ui, 0, "___lwlmul", true},
        {"ul", &si, &si, 0, "___awlmul", true},     {"l", &ui, &ui, 0, "___lwlmul", true},
        {"l", &si, nullptr, -32768, "___awlmul", true}, {"ul", &ui, nullptr, 65535, "___lwlmul", true},
        {"l", &si, nullptr, 40000, "___lmul", false}, {"l", &si, &ui, 0, "___lmul", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " " + c.type);
        trees_node_t *right = c.right ? rtConv(c.type, rtId(rtName("_c", *c.right))) : rtConst(c.constant, c.type);
        trees_node_t *r = rewriteOnce(cgNode(MUL, c.type, rtConv(c.type, rtId(rtName("_b", *c.left))), right));
        ASSERT_NE(r, nullptr);
        if (r->t_op == CONV)
            r = r->t_left;
        ASSERT_EQ(r->t_op, CALL);
        ASSERT_NE(r->t_left, nullptr);
        ASSERT_NE(r->t_left->t_sym, nullptr);
        EXPECT_STREQ(r->t_left->t_sym->s_basename, c.routine);
        // The widening routine's arguments are the 2-byte operands.
        trees_node_t *args = r->t_right;
        ASSERT_NE(args, nullptr);
        const trees_node_t *pair = args->t_left;
        ASSERT_NE(pair, nullptr);
        ASSERT_EQ(pair->t_op, COMMA);
        for (const trees_node_t *a : {pair->t_left, pair->t_right}) {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(typeSize(a->t_type), c.narrowOperands ? 2u : 4u);
        }
    }
}

// Where ___lmul's entries pay, a product's operands that are ints widened
// to longs are stored as the ints, the widened one in a (a product either
// way), and the call is marked for the entry that widens them; unsigned
// ints, longs and constants stay as they are, and without the entries
// nothing changes.
TEST_P(RulesTest, WidenedIntsOfLmulCallsGoToItsEntries)
{
    const RtType &si = RT_TYPES[3], &ui = RT_TYPES[2], &sl = RT_TYPES[7];
    struct {
        const RtType *left, *right; // null: a constant
        bool entries;
        uint32_t flag;
        uint32_t aSize, bSize;
    } cases[] = {
        {&si, &si, true, NODE_LMULSXAB, 2, 2}, {&si, &sl, true, NODE_LMULSXA, 2, 4},
        {&sl, &si, true, NODE_LMULSXA, 2, 4},  {&si, nullptr, true, NODE_LMULSXA, 2, 4},
        {&ui, &sl, true, 0, 4, 4},             {&sl, &sl, true, 0, 4, 4},
        {&si, &si, false, 0, 4, 4},
    };
    const uint32_t levels = super_lmulLevels;
    const bool entries = super_lmulEntries;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.left->p1) + " " + (c.right ? c.right->p1 : "const") + (c.entries ? "" : " off"));
        super_lmulLevels = 1;
        super_lmulEntries = c.entries;
        const auto operand = [](const RtType *t, const char *base) {
            if (!t)
                return rtConst(-131072, "l");
            trees_node_t *id = rtId(rtName(base, *t));
            return t->size == 4 ? id : rtConv("l", id);
        };
        trees_node_t *r = rewriteOnce(cgNode(MUL, "l", operand(c.left, "_b"), operand(c.right, "_c")));
        ASSERT_NE(r, nullptr);
        r = nodeWalk(266, nullptr, r, sub_call, false, false, true);
        trees_node_t *call = nodeFindCall(r);
        ASSERT_NE(call, nullptr);
        ASSERT_NE(call->t_left->t_sym, nullptr);
        EXPECT_STREQ(call->t_left->t_sym->s_basename, "___lmul");
        EXPECT_EQ(call->t_flag & (NODE_LMULSXA | NODE_LMULSXAB), c.flag);
        ASSERT_NE(call->t_right, nullptr);
        ASSERT_EQ(call->t_right->t_op, CALLARGS);
        sym_symbol_t *f = nodeCallee(call);
        ASSERT_EQ(vec_size(call->t_right->t_args), 2u);
        for (uint32_t i = 0; i < vec_size(call->t_right->t_args); i++) {
            auto *a = static_cast<trees_node_t *>(vec_elementAt(call->t_right->t_args, i));
            ASSERT_EQ(a->t_op, ASSIGN);
            // a: the parameter named so, or the area's first bytes
            const trees_node_t *off = nodeFind(a->t_left, nullptr, [](trees_node_t *n, void *) { return n->t_op == CONST; });
            const trees_node_t *id = nodeFind(a->t_left, nullptr, [](trees_node_t *n, void *) { return n->t_op == ID; });
            ASSERT_NE(id, nullptr);
            const bool isA = symParam(f, 0) ? id->t_sym == symParam(f, 0) : !off || off->t_val == 0;
            EXPECT_EQ(typeSize(a->t_type), isA ? c.aSize : c.bSize);
        }
    }
    super_lmulLevels = levels;
    super_lmulEntries = entries;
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

// Elements through a 2-byte pointer at computed offsets: a signed byte
// index scaled (p[i], negative i too), p[i - 1], a store, and a copy whose
// both operands go through the pointer.
TEST_P(RulesTest, ComputedAddressesRun)
{
    rtDeclareArrays();
    const std::vector<RtPtr> ptrs = rtPointers();
    const RtPtr &p = ptrs[7]; // _p2si
    ASSERT_EQ(p.name, "_p2si");
    auto scaled = [] { return cgNode(MUL, "c", rtId("_bsc"), rtConst(2, "c")); };
    auto at = [&](bool less) {
        trees_node_t *a = cgNode(PLUS, "*i", rtPtrId(p), scaled());
        if (less)
            a = cgNode(PLUS, "*i", a, rtConst(-2, "c"));
        return cgNode(STAR, "i", a);
    };
    auto point = [&](uint32_t j) {
        return rtGen(cgNode(ASSIGN, "*i", rtPtrId(p),
                            cgNode(PLUS, "*i", cgNode(ADDROF, "*i", rtId("_arr")), rtConst(2 * j, "ux"))));
    };
    std::vector<RtCase> cases;
    for (const auto &[base, index] : std::vector<std::pair<uint32_t, int32_t>>{{0, 0}, {0, 1}, {0, 9}, {9, -3}, {5, 2}}) {
        const uint32_t j = base + index;
        const std::string what = "p = &arr[" + std::to_string(base) + "], i = " + std::to_string(index) + ": ";
        const std::vector<std::pair<std::string, uint64_t>> inits = {{"_bsc", static_cast<uint8_t>(index)}};
        auto add = [&](const std::string &w, const std::string &code, const std::string &result, uint64_t want) {
            RtCase c;
            c.inits = inits;
            c.inits.push_back({"_csi", 0x8001});
            c.code = rtFillArrays() + point(base) + code;
            c.result = result;
            c.want = want;
            c.wantSize = 2;
            c.what = what + w;
            cases.push_back(c);
        };
        add("p[i] read", rtGen(cgNode(ASSIGN, "i", rtId("_asi"), at(false))), "_asi", rtArrValue(j));
        add("p[i] = variable", rtGen(cgNode(ASSIGN, "i", at(false), rtId("_csi"))), "arr_" + std::to_string(j),
            0x8001);
        if (j == 0)
            continue;
        add("p[i - 1] read", rtGen(cgNode(ASSIGN, "i", rtId("_asi"), at(true))), "_asi", rtArrValue(j - 1));
        add("p[i] = p[i - 1]", rtGen(cgNode(ASSIGN, "i", at(false), at(true))), "arr_" + std::to_string(j),
            rtArrValue(j - 1));
    }
    rtRun(cases, "computed addresses");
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
        add("p->c += 1" + shape, rtGen(cgNode(ASPLUS, "l", rtArrow("_ps", 2, 2, viaStar), rtConst(1, "l"))), "s_c",
            0x97969595);
        add("p->c -= k" + shape, rtGen(cgNode(ASMINUS, "l", rtArrow("_ps", 2, 2, viaStar), rtConst(0x95, "l"))),
            "s_c", 0x979694FF);
        add("p1->c = k" + shape,
            rtGen(cgNode(ASSIGN, "l", rtArrow("_ps1", 1, 2, viaStar), rtConst(-2, "l"))), "s0_c", 0xFFFFFFFE);
        add("p1->b = k" + shape, rtGen(cgNode(ASSIGN, "i", rtArrow("_ps1", 1, 1, viaStar), rtConst(0x4321, "i"))),
            "s0_b", 0x4321);
        add("x = p1->b" + shape, rtGen(cgNode(ASSIGN, "i", rtId("_asi"), rtArrow("_ps1", 1, 1, viaStar))), "_asi",
            0x8382);
        add("p1->a = y" + shape, rtGen(cgNode(ASSIGN, "c", rtArrow("_ps1", 1, 0, viaStar), rtId("_bsc"))), "s0_a", 0x80,
            {{"_bsc", 0x80}});
        // A 4-byte member stepped through the pointer: the carry runs
        // through every byte.
        add("p->c += k" + shape,
            rtGen(cgNode(ASPLUS, "l", rtArrow("_ps", 2, 2, viaStar), rtConst(0x016A6B6C, "l"))), "s_c",
            0x97969594 + 0x016A6B6C);
    }
    rtRun(cases, "structure members");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Bit-fields: a structure { char a; unsigned char p : o; f : w; } (no p
// for offset 0) per offset and width, so that the field lies in byte 1 at
// bit offset o, as the layout leaves it.
sym_symbol_t *rtFieldMember(uint32_t offset, uint32_t width, const char *type)
{
    std::vector<Memb> members = {{"a", "uc"}};
    if (offset)
        members.push_back({"p", "uc", static_cast<int>(offset)});
    members.push_back({"f", type, static_cast<int>(width)});
    sym_type_t *st = structOf(members);
    structLayout(st);
    auto *m = static_cast<sym_symbol_t *>(vec_elementAt(st->t_list, vec_size(st->t_list) - 1));
    EXPECT_EQ(m->s_bitoffs, offset);
    EXPECT_EQ(m->s_offset, 1u);
    return m;
}

// s.f as the member lowering leaves it: the field over its byte.
trees_node_t *rtField(const char *var, sym_symbol_t *m, const char *type)
{
    trees_node_t *n = cgNode(BITFIELD, type, rtElem(var, type, static_cast<uint32_t>(m->s_offset)));
    n->t_memb = m;
    return n;
}

// The byte after a field of the byte b is given the value v.
uint8_t rtFieldStore(uint8_t b, uint32_t offset, uint32_t width, uint64_t v)
{
    const uint32_t mask = ((1u << width) - 1) << offset;
    return static_cast<uint8_t>((b & ~mask) | ((static_cast<uint32_t>(v) << offset) & mask));
}

// Every width from 1 to 7 at every offset: read into a byte and widened
// into an int and a long, written with constants (E63), with masked
// constants, with variables and with another field, incremented and
// decremented so that it wraps within the field, tested as a condition and
// against constants, directly and through a pointer; the bits around the
// field always stay. A field whose node the folding typed signed still
// reads as its bits.
TEST_P(RulesTest, BitFieldsRun)
{
    const uint32_t at = GetParam() ? 0x3C0 : 0x18, pat = GetParam() ? 0x5E0 : 0x10;
    declareVar("_bits", "uc", 'g');
    declareVar("_bits2", "uc", 'g');
    declareVar("_pbits", "*uc", 'g');
    rtPlace("_bits", at, 2);
    rtPlace("_bits2", at + 2, 2);
    rtPlace("_pbits", pat, 2);
    rtVars.push_back({"bits_1", at + 1, 1});
    // Source fields of f = g in the byte after, unsigned and signed.
    struct Src {
        uint32_t offset, width;
        const char *type;
        sym_symbol_t *m;
    };
    std::vector<Src> sources = {{0, 3, "uc", nullptr}, {5, 3, "uc", nullptr}, {2, 1, "uc", nullptr},
                                {1, 7, "uc", nullptr}, {3, 4, "c", nullptr}};
    for (Src &g : sources)
        g.m = rtFieldMember(g.offset, g.width, g.type);
    std::vector<RtCase> cases;
    uint32_t label = 12000;
    for (uint32_t width = 1; width <= 7; width++)
        for (uint32_t offset = 0; offset + width <= 8; offset++)
            for (bool isSigned : {false, true}) {
                const char *type = isSigned ? "c" : "uc";
                sym_symbol_t *m = rtFieldMember(offset, width, type);
                const uint32_t fmask = (1u << width) - 1;
                auto field = [&] { return rtField("_bits", m, type); };
                // p->f: the pointer plus the byte's offset, through fsr0.
                auto arrow = [&] {
                    trees_node_t *p = rtPtrVar("_pbits", 2);
                    trees_node_t *d = cgNode(STAR, type, cgNode(PLUS, "*uc", p, rtConst(1, "ux")));
                    trees_node_t *n = cgNode(BITFIELD, type, d);
                    n->t_memb = m;
                    return n;
                };
                // A field's value is its bits, whatever type the node has.
                auto value = [&](uint8_t b) { return int64_t{(b >> offset) & fmask}; };
                const std::string what = std::string(type) + " f:" + std::to_string(width) + " at " +
                                         std::to_string(offset);
                auto add = [&](const std::string &op, uint8_t b, const std::string &code, const std::string &result,
                               uint64_t want, std::vector<std::pair<std::string, uint64_t>> inits = {}) {
                    RtCase c;
                    c.inits = inits;
                    c.code = rtStore(at, {0x3C, b, 0x3C, 0xC3}) + rtStore(pat, {static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8)}) + code;
                    c.result = result;
                    c.want = want;
                    c.wantSize = result.empty() ? 1 : rtVar(result).size;
                    c.what = what + " " + op + " on " + std::to_string(b);
                    cases.push_back(c);
                };
                for (uint8_t b : {uint8_t{0xA5}, uint8_t{0x5A}, uint8_t{0x00}, uint8_t{0xFF}}) {
                    add("x = f", b, rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), field())), "_auc",
                        static_cast<uint64_t>(value(b)), {{"_auc", 0xA5}});
                    add("x = (int)f", b, rtGen(cgNode(ASSIGN, "i", rtId("_asi"), cgNode(CONV, "i", field()))), "_asi",
                        static_cast<uint64_t>(value(b)), {{"_asi", 0xA5A5}});
                    add("x = (long)f", b, rtGen(cgNode(ASSIGN, "l", rtId("_asl"), cgNode(CONV, "l", field()))),
                        "_asl", static_cast<uint64_t>(value(b)), {{"_asl", 0xA5A5A5A5}});
                    for (bool negated : {false, true}) {
                        const uint32_t l = label++;
                        trees_node_t *cond = negated ? cgNode(NOT, "uc", field()) : field();
                        add(negated ? "if (!f)" : "if (f)", b,
                            rtGen(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i"))) + rtTaken(l), "",
                            (value(b) != 0) != negated);
                    }
                    if (isSigned)
                        continue;
                    // x.f++ and x.f-- through the statement lowering.
                    add("f++", b, rtLowered(cgNode(POSTINC, type, field(), rtConst(1, type))), "bits_1",
                        rtFieldStore(b, offset, width, ((b >> offset) & fmask) + 1));
                    add("f--", b, rtLowered(cgNode(POSTDEC, type, field(), rtConst(1, type))), "bits_1",
                        rtFieldStore(b, offset, width, ((b >> offset) & fmask) - 1));
                }
                for (uint8_t b : {uint8_t{0xA5}, uint8_t{0x5A}}) {
                    // < and >= at the ends of the field's range.
                    const int64_t half = int64_t{1} << (width - 1);
                    const std::vector<int64_t> bounds =
                        isSigned ? std::vector<int64_t>{-half, -half + 1, -1, 0, 1, half - 1}
                                 : std::vector<int64_t>{1, 2, half, fmask, int64_t{fmask} + 1};
                    for (int64_t k : bounds)
                        for (uint32_t op : {LT, GE, EQ, NE})
                            for (bool widened : {false, true}) {
                                // (int)f against an int constant (at two of the ends, on one
                                // byte), or f against one of its type.
                                const bool end = k == (isSigned ? -1 : 1) || k == (isSigned ? half - 1 : fmask);
                                if ((op == EQ || op == NE) && !widened)
                                    continue;
                                if (widened && (b != 0xA5 || !end))
                                    continue;
                                const uint32_t l = label++;
                                trees_node_t *x = widened ? cgNode(CONV, "i", field()) : field();
                                add(std::string(widened ? "(int)f " : "f ") + lex_opspell[op] + " " + std::to_string(k),
                                    b,
                                    rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", x, rtConst(k, widened ? "i" : type)),
                                                 rtConst(l, "i"))) +
                                        rtTaken(l),
                                    "", rtCompare(op, value(b), k));
                            }
                    for (uint64_t k : {uint64_t{0}, uint64_t{fmask}, uint64_t{5 & fmask}}) {
                        const int64_t kc = isSigned && (k >> (width - 1)) ? static_cast<int64_t>(k) - (1 << width)
                                                                           : static_cast<int64_t>(k);
                        for (uint32_t op : {EQ, NE}) {
                            const uint32_t l = label++;
                            add(std::string("f ") + lex_opspell[op] + " " + std::to_string(kc), b,
                                rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", field(), rtConst(kc, type)),
                                             rtConst(l, "i"))) +
                                    rtTaken(l),
                                "", (op == EQ) == (value(b) == kc));
                        }
                        if (isSigned)
                            continue;
                        add("f = " + std::to_string(k), b, rtGen(cgNode(ASSIGN, type, field(), rtConst(kc, type))),
                            "bits_1", rtFieldStore(b, offset, width, k));
                        add("f &= " + std::to_string(k), b, rtGen(cgNode(ASAND, type, field(), rtConst(kc, type))),
                            "bits_1", rtFieldStore(b, offset, width, ((b >> offset) & fmask) & k));
                        add("f |= " + std::to_string(k), b, rtGen(cgNode(ASOR, type, field(), rtConst(kc, type))),
                            "bits_1", rtFieldStore(b, offset, width, ((b >> offset) & fmask) | k));
                        add("f ^= " + std::to_string(k), b, rtGen(cgNode(ASXOR, type, field(), rtConst(kc, type))),
                            "bits_1", rtFieldStore(b, offset, width, ((b >> offset) & fmask) ^ k));
                    }
                    if (isSigned)
                        continue;
                    for (uint64_t v : {uint64_t{0xFF}, uint64_t{0x5A}})
                        add("f = y " + std::to_string(v), b, rtGen(cgNode(ASSIGN, type, field(), rtId("_buc"))),
                            "bits_1", rtFieldStore(b, offset, width, v), {{"_buc", v}});
                    add("f = (char)int", b, rtGen(cgNode(ASSIGN, type, field(), cgNode(CONV, type, rtId("_bui")))),
                        "bits_1", rtFieldStore(b, offset, width, 0x5A), {{"_bui", 0x125A}});
                    add("f += 3", b, rtGen(cgNode(ASPLUS, type, field(), rtConst(3, type))), "bits_1",
                        rtFieldStore(b, offset, width, ((b >> offset) & fmask) + 3));
                    // f = g, g in the byte 0C3h.
                    for (const Src &g : sources) {
                        const uint32_t gv = (0xC3u >> g.offset) & ((1u << g.width) - 1);
                        add("f = g" + std::to_string(g.offset) + ":" + std::to_string(g.width), b,
                            rtGen(cgNode(ASSIGN, type, field(), rtField("_bits2", g.m, g.type))), "bits_1",
                            rtFieldStore(b, offset, width, gv));
                    }
                    // Through the pointer.
                    const uint32_t f = (b >> offset) & fmask;
                    add("x = p->f", b, rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), arrow())), "_auc", f,
                        {{"_auc", 0xA5}});
                    add("p->f = 5", b, rtGen(cgNode(ASSIGN, type, arrow(), rtConst(5 & fmask, type))), "bits_1",
                        rtFieldStore(b, offset, width, 5 & fmask));
                    add("p->f &= 5", b, rtGen(cgNode(ASAND, type, arrow(), rtConst(5 & fmask, type))), "bits_1",
                        rtFieldStore(b, offset, width, f & 5));
                    add("p->f |= 5", b, rtGen(cgNode(ASOR, type, arrow(), rtConst(5 & fmask, type))), "bits_1",
                        rtFieldStore(b, offset, width, f | 5));
                    add("p->f ^= 5", b, rtGen(cgNode(ASXOR, type, arrow(), rtConst(5 & fmask, type))), "bits_1",
                        rtFieldStore(b, offset, width, f ^ 5));
                    add("p->f++", b, rtLowered(cgNode(POSTINC, type, arrow(), rtConst(1, type))), "bits_1",
                        rtFieldStore(b, offset, width, f + 1));
                    add("p->f--", b, rtLowered(cgNode(POSTDEC, type, arrow(), rtConst(1, type))), "bits_1",
                        rtFieldStore(b, offset, width, f - 1));
                    add("p->f = y", b, rtGen(cgNode(ASSIGN, type, arrow(), rtId("_buc"))), "bits_1",
                        rtFieldStore(b, offset, width, 0x5A), {{"_buc", 0x5A}});
                    const uint32_t l = label++;
                    add("p->f == 5", b,
                        rtGen(cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", arrow(), rtConst(5 & fmask, type)),
                                     rtConst(l, "i"))) +
                            rtTaken(l),
                        "", f == (5 & fmask));
                }
            }
    rtRun(cases, "bit-fields");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Structures { int a; long b; } of 6 bytes: _s1, _s2, a pointer _ps to
// _s2, the return area structret, the parameter h@s of a function _h and
// a const copy _cs in program memory.
struct RtStructs {
    uint32_t s1, s2, ps, ret, param, s0, ps1;
};

RtStructs rtDeclareStructs(bool banked)
{
    static sym_varspace_t code{};
    code.v_name = "code";
    code.v_ram = 0;
    code.v_bank = BANK_NONE;
    structLayout(structOf({{"a", "i"}, {"b", "l"}}, false, "S7701"));
    const RtStructs at = banked ? RtStructs{0x3C0, 0x4C0, 0x5E0, 0x98, 0x4E0, 0xB0, 0x5E8}
                                : RtStructs{0x80, 0x88, 0x90, 0x98, 0xA0, 0xB0, 0xA8};
    declareVar("_s1", "S7701", 'g');
    declareVar("_s2", "S7701", 'g');
    declareVar("_cs", "CS7701", 'g')->s_space = &code;
    declareVar("_s0", "S7701", 'g');
    declareVar("_ps", "*S7701", 'g');
    // A bank-0 pointer: 1 byte.
    sym_symbol_t *one = declareVar("_ps1", "*S7701", 'g');
    auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
    *pt = *one->s_type;
    pt->t_size = 1;
    one->s_type = pt;
    sym_symbol_t *h = declareVar("_h", "(v", 'g');
    declareVar("h@s", "S7701", 'p')->s_owner = h;
    declareVar("_hs", "(S7701", 'g');
    rtPlace("_s1", at.s1, 4);
    rtPlace("_s2", at.s2, 4);
    rtPlace("_ps", at.ps, 2);
    rtPlace("_s0", at.s0, 4);
    rtPlace("_ps1", at.ps1, 1);
    rtPlace("h@s", at.param, 4);
    rtVars.push_back({"structret", at.ret, 4});
    // The six bytes of a structure, as two overlapping 4-byte views.
    for (const char *s : {"_s1", "_s2", "_s0"}) {
        const RtVar v = rtVar(s);
        rtVars.push_back({std::string(s) + "_hi", v.addr + 2, 4});
    }
    rtProgData = "_cs:\n\tdb\t0C1h,0C2h,0C3h,0C4h,0C5h,0C6h\n";
    return at;
}

// A structure-valued expression: an object, or what _ps points at.
trees_node_t *rtStructAt(const char *name)
{
    if (strcmp(name, "*_ps") == 0)
        return cgNode(STAR, "S7701", rtPtrVar("_ps", 2));
    if (strcmp(name, "*_ps1") == 0)
        return cgNode(STAR, "S7701", rtPtrVar("_ps1", 1));
    return rtId(name);
}

// A 6-byte structure assigned (between objects, through a pointer and
// from program memory), passed as an argument and returned through
// structret; each case checks the six bytes of the destination.
TEST_P(RulesTest, StructureCopiesRun)
{
    const RtStructs at = rtDeclareStructs(GetParam());
    const std::vector<uint8_t> one = {0x11, 0x82, 0x33, 0xF4, 0x55, 0x06}, two = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6},
                               three = {0x71, 0x62, 0x53, 0x44, 0x35, 0x26};
    const std::string fill = rtStore(at.s1, one) + rtStore(at.s2, two) + rtStore(at.s0, three) +
                             rtStore(at.ps, {static_cast<uint8_t>(at.s2), static_cast<uint8_t>(at.s2 >> 8)}) +
                             rtStore(at.ps1, {static_cast<uint8_t>(at.s0)}) +
                             rtStore(at.ret, {0, 0, 0, 0, 0, 0}) + rtStore(at.param, {0, 0, 0, 0, 0, 0});
    auto bytes = [](const std::vector<uint8_t> &b, size_t from) {
        uint64_t v = 0;
        for (size_t i = 0; i < 4; i++)
            v |= static_cast<uint64_t>(b[from + i]) << (8 * i);
        return v;
    };
    const std::vector<uint8_t> rom = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
    std::vector<RtCase> cases;
    // Each case's code is generated twice, once for each view, so that its
    // local labels are its own.
    auto add = [&](const std::string &what, const std::function<std::string()> &code, const char *dest,
                   const std::vector<uint8_t> &want) {
        for (bool hi : {false, true}) {
            RtCase c;
            c.code = fill + code();
            c.result = std::string(dest) + (hi ? "_hi" : "");
            c.want = bytes(want, hi ? 2 : 0);
            c.wantSize = 4;
            c.what = what + (hi ? " (bytes 2 to 5)" : " (bytes 0 to 3)");
            cases.push_back(c);
        }
    };
    auto copy = [](const char *to, const char *from) {
        return [=] { return rtGen(cgNode(ASSIGN, "S7701", rtStructAt(to), rtStructAt(from))); };
    };
    add("s1 = s2", copy("_s1", "_s2"), "_s1", two);
    add("s2 = s1", copy("_s2", "_s1"), "_s2", one);
    add("s1 = *ps", copy("_s1", "*_ps"), "_s1", two);
    add("*ps = s1", copy("*_ps", "_s1"), "_s2", one);
    add("s1 = rom", copy("_s1", "_cs"), "_s1", rom);
    add("*ps = rom", copy("*_ps", "_cs"), "_s2", rom);
    // Through the bank-0 pointer, to _s0.
    add("s1 = *ps1", copy("_s1", "*_ps1"), "_s1", three);
    add("*ps1 = s2", copy("*_ps1", "_s2"), "_s0", two);
    add("*ps1 = *ps", copy("*_ps1", "*_ps"), "_s0", two);
    add("*ps = *ps1", copy("*_ps", "*_ps1"), "_s2", three);
    add("*ps1 = rom", copy("*_ps1", "_cs"), "_s0", rom);
    // The return area itself, from an object and through the pointer.
    for (const char *from : {"_s2", "*_ps"}) {
        RtCase c;
        c.code = fill + rtGen(cgNode(FORCE, "S7701", rtStructAt(from))) +
                 rtGen(cgNode(ASSIGN, "S7701", rtStructAt("_s1"), rtId("_s2"))) + "\tlfsr\t0," + rtHex(at.ret) +
                 "\n\tlfsr\t2,_s1\n\tmovlw\t6\nrc" + std::to_string(cases.size()) +
                 ":\n\tmovff\tpostinc0,postinc2\n\tdecfsz\twreg,f\n\tgoto\trc" + std::to_string(cases.size()) + "\n";
        c.result = "_s1";
        c.want = bytes(two, 0);
        c.wantSize = 4;
        c.what = std::string("return ") + from;
        cases.push_back(c);
    }
    // Calls: the callee, written here, is generated too.
    auto call = [](const char *fn, std::vector<trees_node_t *> args, const char *type) {
        sym_symbol_t *f = symLookup(fn);
        trees_node_t *ca = cgNode(CALLARGS, nullptr, cgNode(EMPTY, nullptr));
        ca->t_callsym = f;
        ca->t_args = vec_new();
        for (trees_node_t *a : args)
            vec_add(ca->t_args, a);
        trees_node_t *c = cgNode(CALL, type, rtId(fn), ca);
        c->t_callsym = f;
        return c;
    };
    add("h(s2)",
        [&] {
            trees_node_t *param =
                cgNode(STAR, "S7701", cgNode(PLUS, "*S7701", cgNode(ADDROF, "*S7701", rtId("h@s")), rtConst(0, "ux")));
            return "\tgoto\tover\n_h:\n" + rtGen(cgNode(ASSIGN, "S7701", rtStructAt("_s1"), rtId("h@s"))) +
                   "\treturn\nover:\n" + rtGen(call("_h", {cgNode(ASSIGN, "S7701", param, rtId("_s2"))}, "v"));
        },
        "_s1", two);
    struct Ret {
        const char *from, *to, *result;
        const std::vector<uint8_t> &want;
    };
    for (const Ret &r : {Ret{"_s2", "_s1", "_s1", two}, Ret{"*_ps", "_s1", "_s1", two}, Ret{"_s1", "*_ps", "_s2", one},
                         Ret{"_s1", "_s2", "_s2", one}, Ret{"*_ps1", "_s1", "_s1", three},
                         Ret{"_s2", "*_ps1", "_s0", two}})
        // The caller copies from the callee's argument area, which here is
        // where the return puts the value.
        add(std::string(r.to) + " = hs() returning " + r.from,
            [&] {
                return "?_hs\tequ\t" + rtHex(at.ret) + "\n\tgoto\tover\n_hs:\n" +
                       rtGen(cgNode(FORCE, "S7701", rtStructAt(r.from))) +
                       "\treturn\nover:\n" + rtGen(cgNode(ASSIGN, "S7701", rtStructAt(r.to), call("_hs", {}, "S7701")));
            },
            r.result, r.want);
    for (size_t i = 0; i < cases.size(); i++) {
        // Each case has its own callee.
        const std::string tag = "c" + std::to_string(i);
        std::string &code = cases[i].code;
        for (const char *name : {"over", "_hs", "_h:", "_h\n"})
            for (size_t p = code.find(name); p != std::string::npos; p = code.find(name, p + 1)) {
                const size_t stem = strlen(name) - (name[strlen(name) - 1] == ':' || name[strlen(name) - 1] == '\n');
                code.insert(p + stem, tag);
                p += tag.size();
            }
    }
    // The FSR2 names that the case program does not define.
    cases[0].code = "postinc2\tequ\t0FDEh\nfsr2l\tequ\t0FD9h\nfsr2h\tequ\t0FDAh\n" + cases[0].code;
    rtRun(cases, "structure copies");
    EXPECT_EQ(cg_count("(712)"), 0);
    EXPECT_GE(actions_state.structretSize, 6u);
}

// A structure in program memory cannot be returned: the rule's "#error"
// stops the run with internal error 1137, naming the reason; sizing runs,
// silent, go on.
TEST_P(RulesTest, StructureReturnedFromProgramMemoryStops)
{
    rtDeclareStructs(GetParam());
    suppress_output = true;
    rtGen(cgNode(FORCE, "S7701", rtId("_cs")));
    suppress_output = false;
    EXPECT_EXIT(
        {
            set_alert_output([](const char *line) { return fputs(line, stderr) < 0 ? -1 : 0; });
            rtGen(cgNode(FORCE, "S7701", rtId("_cs")));
        },
        ::testing::ExitedWithCode(1137 & 0xFF),
                "a function cannot return a copy of structure which resides in rom");
}

// Bit objects on a device whose access bank is 0 to 05Fh: an absolute bit
// in the access bank, one in bank 3, a static one in bank 4 (its name is
// its bit address) and an absolute one in bank 15, which the BSR errata
// keep from being selected.
TEST_P(RulesTest, BitObjectsRun)
{
    chip_info_t chip = cg_zep18Chip(0x7FFF, 0x1000);
    struct Restore {
        uint64_t errata = errataWord;
        uint32_t mode = modeFlags;
        ~Restore()
        {
            errataWord = errata;
            modeFlags = mode;
            cg_chip = nullptr;
        }
    } restore;
    cg_chip = &chip;
    errataWord |= 0x20; // the bank 15 erratum
    struct Bit {
        const char *name;
        uint32_t byte, bit;
        bool absolute;
        uint32_t pred;
    };
    const Bit bits[] = {{"_fc", 0x1A, 3, true, 69}, {"_fq", 0x3F8, 6, true, 70}, {"_fs", 0x4F9, 1, false, 70},
                        {"_fe", 0xF20, 4, true, 71}};
    for (const Bit &b : bits) {
        sym_symbol_t *s = declareVar(b.name, "b", 'g');
        s->s_space = rtSpaceAt(b.byte < 0x100 ? b.byte : b.byte & 0x3FF);
        s->s_space->v_bank = b.byte < 0x60 ? BANK_ACCESS : static_cast<int32_t>(b.byte / 256);
        if (b.absolute) {
            s->s_flags |= ABSADDR;
            s->s_addr = 8 * b.byte + b.bit;
        } else {
            rtVars.push_back({b.name, 8 * b.byte + b.bit, 0});
        }
        rtVars.push_back({std::string(b.name) + "_byte", b.byte, 1});
        for (uint32_t p : {69u, 70u, 71u})
            EXPECT_EQ(mach_predicate(rtId(b.name), p), p == b.pred) << b.name << " predicate " << p;
    }
    std::vector<RtCase> cases;
    uint32_t label = 13000;
    // The bank 15 bit through fsr0, loaded by lfsr and with the lfsr
    // work-around through W.
    for (const bool lfsr : {true, false})
    for (const Bit &b : bits)
        for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0xA5}}) {
            modeFlags = lfsr ? restore.mode | MODE_LFSROK : restore.mode & ~MODE_LFSROK;
            const bool set = (fill >> b.bit) & 1;
            const std::string byte = std::string(b.name) + "_byte";
            auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want) {
                RtCase c;
                c.code = rtStore(b.byte, {fill}) + code;
                c.result = result;
                c.want = want;
                c.what = std::string(b.name) + " " + what + " on " + std::to_string(fill) + (lfsr ? "" : " without lfsr");
                EXPECT_EQ(code.find("lfsr") != std::string::npos, lfsr && b.pred == 71) << c.what << "\n" << code;
                cases.push_back(c);
            };
            const uint8_t mask = static_cast<uint8_t>(1u << b.bit);
            add("= 0", rtGen(cgNode(ASSIGN, "b", rtId(b.name), rtConst(0, "b"))), byte, fill & ~mask);
            add("= 1", rtGen(cgNode(ASSIGN, "b", rtId(b.name), rtConst(1, "b"))), byte, fill | mask);
            add("^= 1", rtGen(cgNode(ASXOR, "b", rtId(b.name), rtConst(1, "b"))), byte, fill ^ mask);
            for (bool negated : {false, true}) {
                const uint32_t l = label++;
                trees_node_t *cond = negated ? cgNode(NOT, "b", rtId(b.name)) : rtId(b.name);
                add(negated ? "if (!b)" : "if (b)", rtGen(cgNode(CBRANCH, nullptr, cond, rtConst(l, "i"))) + rtTaken(l),
                    "", set != negated);
            }
            if (b.pred == 71)
                continue;
            add("x = b", rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), rtId(b.name))), "_auc", set);
            RtCase w;
            w.inits = {{"_aui", 0xA5A5}};
            w.code = rtStore(b.byte, {fill}) + rtGen(cgNode(ASSIGN, "ui", rtId("_aui"), rtId(b.name)));
            w.result = "_aui";
            w.want = set;
            w.wantSize = 2;
            w.what = std::string(b.name) + " int x = b on " + std::to_string(fill);
            cases.push_back(w);
            // Into and out of the access-bank bit, from another bank.
            const Bit &other = bits[b.pred == 69 ? 1 : 0];
            const uint8_t omask = static_cast<uint8_t>(1u << other.bit);
            RtCase c;
            c.code = rtStore(b.byte, {fill}) + rtStore(other.byte, {static_cast<uint8_t>(~fill)}) +
                     rtGen(cgNode(ASSIGN, "b", rtId(other.name), rtId(b.name)));
            c.result = std::string(other.name) + "_byte";
            c.want = set ? static_cast<uint8_t>(~fill) | omask : static_cast<uint8_t>(~fill) & ~omask;
            c.what = std::string(other.name) + " = " + b.name + " on " + std::to_string(fill);
            cases.push_back(c);
        }
    rtRun(cases, "bit objects");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A field through a pointer given another field's value: the value goes
// into a temporary before fsr0 is loaded for the destination. A structure
// of more than 256 bytes is copied in rounds of 256, the first one the
// count's low byte.
TEST_P(RulesTest, FieldsThroughPointersAndLargeStructureCopies)
{
    declareVar("_bits", "uc", 'g');
    declareVar("_pbits", "*uc", 'g');
    rtPlace("_bits", 0x3C0, 2);
    rtPlace("_pbits", 0x10, 2);
    sym_symbol_t *m = rtFieldMember(2, 3, "uc");
    trees_node_t *n = cgNode(BITFIELD, "uc", cgNode(STAR, "uc", cgNode(PLUS, "*uc", rtPtrVar("_pbits", 2), rtConst(1, "ux"))));
    n->t_memb = m;
    const std::string field = rtGen(cgNode(ASSIGN, "uc", n, rtField("_bits", m, "uc")));
    const size_t temp = field.find("andlw\tlow((1 << 3) - 1)\n\tmovwf\t");
    EXPECT_NE(temp, std::string::npos) << field;
    EXPECT_LT(temp, field.find("movwf\tfsr0l,c")) << field;
    EXPECT_EQ(cg_count("(712)"), 0);
    sym_type_t *big = structOf({{"a", "uc"}, {"b", "uc"}}, false, "S7702");
    structLayout(big);
    big->t_size = 300;
    declareVar("_big1", "S7702", 'g');
    declareVar("_big2", "S7702", 'g');
    rtPlace("_big1", 0x200, 4);
    rtPlace("_big2", 0x400, 4);
    const uint32_t saved = modeFlags;
    modeFlags = saved | MODE_LFSROK;
    const std::string out = rtGen(cgNode(ASSIGN, "S7702", rtId("_big1"), rtId("_big2")));
    EXPECT_NE(out.find("lfsr\t0,_big2\n\tlfsr\t2,_big1\n\tmovlw\tlow(300)\n\tmovwf\tprodl,c\n\tmovlw\thigh(300-1)+1"),
              std::string::npos)
        << out;
    // the lfsr work-around: both FSRs loaded through W before W counts
    modeFlags = saved & ~MODE_LFSROK;
    const std::string bare = rtGen(cgNode(ASSIGN, "S7702", rtId("_big1"), rtId("_big2")));
    modeFlags = saved;
    EXPECT_NE(bare.find("movlw\tlow(_big2)\n\tmovwf\tfsr0l,c\n\tmovlw\thigh(_big2)\n\tmovwf\tfsr0h,c\n"
                        "\tmovlw\tlow(_big1)\n\tmovwf\tfsr2l,c\n\tmovlw\thigh(_big1)\n\tmovwf\tfsr2h,c\n\tmovlw\tlow(300)"),
              std::string::npos)
        << bare;
    EXPECT_EQ(bare.find("lfsr"), std::string::npos) << bare;
    EXPECT_NE(out.find("decfsz\tprodl,f,c\n\tgoto\tu"), std::string::npos) << out;
    EXPECT_NE(out.find("decfsz\tprodh,f,c\n\tgoto\tu"), std::string::npos) << out;
}

// fsr0 reaches one operand at a time: of two elements at variable indexes
// in one compare or copy, one is copied into a temporary before fsr0 is
// loaded for the other.
TEST_P(RulesTest, TwoPointerOperandsGoThroughATemporary)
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
        const size_t copied = out.find("movff\tindf0,");
        ASSERT_NE(copied, std::string::npos) << out;
        EXPECT_NE(out.find("fsr0l", copied), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 0);
    }
}

// Only objects within one bank are reached directly: one across a bank
// boundary (no movlb can serve both halves) or of a bank not known finds
// no direct rule; it is reached through fsr0 instead, as a whole (element 0
// or the first member read as the object itself) and at an offset.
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
        cgNode(ASSIGN, "ui", rtId("_nowhere"), rtConst(1, "ui")),
        cgNode(CBRANCH, nullptr, cgNode(EQ, "uc", rtId("_nowhere"), rtConst(0, "ui")), rtConst(5, "i")),
    };
    const char *names[] = {"_wide", "_wide", "_wide", "_nowhere", "_nowhere"};
    for (size_t i = 0; i < std::size(trees); i++) {
        const std::string out = rtGen(trees[i]), name = names[i];
        EXPECT_NE(out.find("movlw\tlow(" + name + ")\n\tmovwf\tfsr0l,c\n\tmovlw\thigh(" + name +
                           ")\n\tmovwf\tfsr0h,c\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("movlb"), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 0);
    }
    const uint32_t saved = modeFlags;
    modeFlags = saved | MODE_LFSROK;
    const std::string whole = rtGen(cgNode(ASPLUS, "ui", rtId("_wide"), rtConst(1, "ui")));
    EXPECT_NE(whole.find("lfsr\t0,_wide\n"), std::string::npos) << whole;
    const std::string out = rtGen(cgNode(ASSIGN, "ui", rtElem("_wide", "ui", 2), rtConst(1, "ui")));
    EXPECT_NE(out.find("lfsr\t0,_wide+02h\n\tmovlw\t01h\n\tmovwf\tpostinc0,c\n\tmovlw\t0\n\tmovwf\tpostdec0,c"),
              std::string::npos)
        << out;
    modeFlags = saved & ~MODE_LFSROK;
    const std::string bare = rtGen(cgNode(ASSIGN, "ui", rtElem("_wide", "ui", 2), rtConst(1, "ui")));
    modeFlags = saved;
    EXPECT_NE(bare.find("movlw\tlow(_wide+02h)\n\tmovwf\tfsr0l,c\n\tmovlw\thigh(_wide+02h)\n\tmovwf\tfsr0h,c\n"
                        "\tmovlw\t01h\n\tmovwf\tpostinc0,c"),
              std::string::npos)
        << bare;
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

// ------------------------------------------------------- software stack
// The software stack of the reentrant cases grows up from 0700h; btemp,
// where a reentrant function's value of up to 4 bytes comes back, lies
// at 0 in the access RAM.
constexpr uint32_t RS_STACK = 0x700;

// The names the frame rules use that the programs of the other families
// do not: a first case of each program defines them.
RtCase rsPrelude()
{
    RtCase c;
    c.code = "fsr1l\tequ\t0FE1h\nfsr1h\tequ\t0FE2h\nplusw1\tequ\t0FE3h\npostinc1\tequ\t0FE6h\npostdec1\tequ\t0FE5h\n"
             "indf1\tequ\t0FE7h\nbtemp\tequ\t0\nclrc\tmacro\n\tbcf\tstatus,0\nendm\nskipnc\tmacro\n\tbtfsc\tstatus,0\nendm\n"
             "\tmovlw\t0\n";
    c.what = "the names of the software stack";
    return c;
}

// The functions the cases call go in front, jumped over.
void rsRun(const std::vector<RtCase> &cases, const std::string &family, const std::string &functions = "")
{
    constexpr size_t PER_PROGRAM = 140;
    for (size_t from = 0; from < cases.size(); from += PER_PROGRAM) {
        std::vector<RtCase> part{rsPrelude()};
        if (!functions.empty())
            part[0].code += "\tgoto\trs_over\n" + functions + "rs_over:\n\tmovlw\t0\n";
        part.insert(part.end(), cases.begin() + static_cast<std::ptrdiff_t>(from),
                    cases.begin() + static_cast<std::ptrdiff_t>(std::min(cases.size(), from + PER_PROGRAM)));
        rtRunProgram(part, family + (from ? " " + std::to_string(from / PER_PROGRAM) : ""));
    }
}

// The reentrant stack model, its registers set up again.
void rsReentrantModel()
{
    data_stack_model = STACK_REENTRANT;
    regReset();
    mach_regSetup();
}

sym_symbol_t *rsFunction(const char *name, const char *type)
{
    sym_symbol_t *fn = declareVar(name, type, 'g');
    fn->s_flags2 |= S2_REENTRANT;
    fn->s_parmin = -1;
    fn->s_depth = 1;
    return fn;
}

// An auto (offset 0 and up) or parameter (below 0) of a reentrant
// function, and where it lies when the frame starts at base.
sym_symbol_t *rsLocal(sym_symbol_t *fn, const std::string &name, const char *type, char storage, int64_t offset,
                      uint32_t base)
{
    sym_symbol_t *s = declareVar(name.c_str(), type, storage);
    s->s_owner = fn;
    s->s_offset = offset;
    rtVars.push_back({name, static_cast<uint32_t>(base + offset), typeSize(s->s_type)});
    return s;
}

std::string rsSetStack(uint32_t at)
{
    return "\tlfsr\t1," + rtHex(at) + "\n";
}

// Autos and parameters of every size on the frame of a reentrant
// function: set from constants and globals, read, copied between them,
// added to, subtracted from and compared, through plusw1 at the offsets
// the frame gives. Parameters lie below the autos, at offsets down to
// -64 from the stack pointer.
TEST_P(RulesTest, FrameOperandsRun)
{
    rsReentrantModel();
    sym_symbol_t *g = rsFunction("_g", "(v");
    const uint32_t base = RS_STACK + 32;
    struct Pair {
        std::string autoName, paramName;
        const RtType *t;
    };
    std::vector<Pair> pairs;
    int64_t k = 0;
    for (const RtType &t : RT_TYPES) {
        const std::string a = std::string("g@a") + t.suffix, p = std::string("g@p") + t.suffix;
        rsLocal(g, a, t.p1, 'a', 4 * k, base);
        rsLocal(g, p, t.p1, 'p', -4 * (k + 1), base);
        pairs.push_back({a, p, &t});
        k++;
    }
    g->s_autosize = 32;
    g->s_parsize = g->s_argsize = 32;
    cg_curfunc = g;
    const std::string stack = rsSetStack(base + g->s_autosize);
    std::vector<RtCase> cases;
    uint32_t label = 9500;
    for (const Pair &pr : pairs) {
        const RtType &t = *pr.t;
        const std::string glob = rtName("_b", t);
        for (bool param : {false, true}) {
            const std::string x = param ? pr.paramName : pr.autoName, y = param ? pr.autoName : pr.paramName;
            for (uint64_t v : {uint64_t{0}, uint64_t{0x7F}, uint64_t{0x80}, uint64_t{0xFFFF}, uint64_t{0x12345678},
                               uint64_t{0xFFFFFFFF}}) {
                const int64_t cv = rtValue(v, t.size, t.isSigned), ov = rtValue(0x1234, t.size, t.isSigned);
                const int64_t yv = rtValue(0xA5C3E1, t.size, t.isSigned);
                auto add = [&](const std::string &what, trees_node_t *stmt, const std::string &result, uint64_t want,
                               const std::string &tail = "") {
                    RtCase c;
                    c.inits = {{x, v}, {y, 0xA5C3E1}, {glob, 0x1234}, {rtName("_c", t), 0x8001}};
                    c.code = stack + rtGen(stmt) + tail;
                    c.result = result;
                    c.want = want;
                    c.wantSize = result.empty() ? 1 : t.size;
                    c.what = x + " " + what + " " + std::to_string(v);
                    cases.push_back(c);
                };
                add("= constant", cgNode(ASSIGN, t.p1, rtId(x), rtConst(cv, t.p1)), x, static_cast<uint64_t>(cv));
                add("read", cgNode(ASSIGN, t.p1, rtId(glob), rtId(x)), glob, v);
                add("= global", cgNode(ASSIGN, t.p1, rtId(x), rtId(glob)), x, static_cast<uint64_t>(ov));
                add("= frame", cgNode(ASSIGN, t.p1, rtId(y), rtId(x)), y, v);
                add("+= constant", cgNode(ASPLUS, t.p1, rtId(x), rtConst(rtValue(0x81, t.size, t.isSigned), t.p1)), x,
                    rtApply(PLUS, cv, rtValue(0x81, t.size, t.isSigned)));
                add("-= constant", cgNode(ASMINUS, t.p1, rtId(x), rtConst(1, t.p1)), x, rtApply(MINUS, cv, 1));
                add("+= global", cgNode(ASPLUS, t.p1, rtId(x), rtId(glob)), x, rtApply(PLUS, cv, ov));
                add("-= global", cgNode(ASMINUS, t.p1, rtId(x), rtId(glob)), x, rtApply(MINUS, cv, ov));
                add("+= frame", cgNode(ASPLUS, t.p1, rtId(x), rtId(y)), x, rtApply(PLUS, cv, yv));
                add("-= frame", cgNode(ASMINUS, t.p1, rtId(x), rtId(y)), x, rtApply(MINUS, cv, yv));
                for (uint32_t op : {EQ, NE, LT, GE})
                    for (int64_t against : {int64_t{0}, int64_t{1}, rtValue(0x80, t.size, t.isSigned), ov}) {
                        const uint32_t l = label++;
                        add(std::string(lex_opspell[op]) + " " + std::to_string(against),
                            cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(x), rtConst(against, t.p1)), rtConst(l, "i")),
                            "", rtCompare(op, cv, against), rtTaken(l));
                    }
                for (uint32_t op : {EQ, NE, LT, GE}) {
                    const uint32_t l = label++;
                    add(std::string(lex_opspell[op]) + " global",
                        cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(x), rtId(glob)), rtConst(l, "i")), "",
                        rtCompare(op, cv, ov), rtTaken(l));
                    const uint32_t m = label++;
                    add(std::string(lex_opspell[op]) + " frame",
                        cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(x), rtId(y)), rtConst(m, "i")), "",
                        rtCompare(op, cv, yv), rtTaken(m));
                    const uint32_t n = label++;
                    add(std::string("global ") + lex_opspell[op],
                        cgNode(CBRANCH, nullptr, cgNode(op, "uc", rtId(glob), rtId(x)), rtConst(n, "i")), "",
                        rtCompare(op, ov, cv), rtTaken(n));
                }
                // Two globals compared in a reentrant function.
                const uint32_t gl = label++;
                add("global < global",
                    cgNode(CBRANCH, nullptr, cgNode(LT, "uc", rtId(glob), rtId(rtName("_c", t))), rtConst(gl, "i")), "",
                    rtCompare(LT, ov, rtValue(0x8001, t.size, t.isSigned)), rtTaken(gl));
                if (t.size == 1) {
                    const uint32_t l = label++;
                    add("as the condition", cgNode(CBRANCH, nullptr, rtId(x), rtConst(l, "i")), "", cv != 0, rtTaken(l));
                }
                // Rotates by one bit through the carry.
                const uint32_t bits = 8 * t.size;
                const uint64_t mask = (bits == 64 ? ~0ull : (1ull << bits) - 1), uv = v & mask;
                add("rotated left", cgNode(ROTATE, t.p1, rtId(x), rtConst(1, "uc")), x,
                    ((uv << 1) | (uv >> (bits - 1))) & mask);
                add("rotated right", cgNode(ASRROTATE, t.p1, rtId(x), rtConst(1, "uc")), x,
                    (uv >> 1) | ((uv & 1) << (bits - 1)));
            }
        }
    }
    rsRun(cases, "frame operands");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A function body as the emission writes it: the label, the entry, the
// statements (and any hand-written code), the exit.
std::string rsBody(sym_symbol_t *fn, const std::vector<trees_node_t *> &stmts, const std::string &hand = "")
{
    cg_curfunc = fn;
    rtOut.clear();
    startfun(fn);
    emitEndLine();
    std::string text = std::string(symName(fn)) + ":\n" + rtOut;
    for (trees_node_t *s : stmts)
        text += rtGen(s);
    text += hand;
    rtOut.clear();
    endfun(fn);
    emitEndLine();
    text += rtOut;
    cg_curfunc = nullptr;
    return text;
}

// A call of a reentrant function: the arguments pushed last first, after
// the space a large value needs beyond them.
trees_node_t *rsCall(sym_symbol_t *fn, const char *type, std::vector<trees_node_t *> args, uint32_t space = 0)
{
    trees_node_t *ca = cgNode(CALLARGS, nullptr, cgNode(EMPTY, nullptr));
    ca->t_callsym = fn;
    ca->t_args = vec_new();
    if (space) {
        trees_node_t *sp = cgNode(Pushsp);
        sp->t_val = space;
        vec_add(ca->t_args, sp);
    }
    for (size_t i = args.size(); i-- > 0;) {
        trees_node_t *p = cgNode(Push, nullptr, args[i]);
        p->t_type = args[i]->t_type;
        vec_add(ca->t_args, p);
    }
    trees_node_t *c = cgNode(CALL, type, rtId(symName(fn)), ca);
    c->t_callsym = fn;
    return c;
}

std::string rsStackLeft(const std::string &result)
{
    return "\tmovff\tfsr1l," + result + "\n\tmovff\tfsr1h," + result + "+1\n";
}

// Calls of reentrant functions from main-line code and from another
// reentrant function: arguments of 1 to 4 bytes pushed from constants,
// globals and the caller's frame, read by the callee at its parameters'
// offsets, the value back in btemp; the stack pointer where it was after
// each call.
TEST_P(RulesTest, ReentrantCallsRun)
{
    rsReentrantModel();
    // hA, hB and hC (ul a, ui b, uc c) return a, b and c; k (ul a, ul b)
    // returns a - b through an auto.
    const char *const names[] = {"_hA", "_hB", "_hC"};
    const char *const types[] = {"(ul", "(ui", "(uc"};
    std::vector<sym_symbol_t *> h;
    std::string lib;
    for (int i = 0; i < 3; i++) {
        sym_symbol_t *fn = rsFunction(names[i], types[i]);
        const std::string n = std::string(names[i] + 1) + "@";
        rsLocal(fn, n + "a", "ul", 'p', -4, 0);
        rsLocal(fn, n + "b", "ui", 'p', -6, 0);
        rsLocal(fn, n + "c", "uc", 'p', -7, 0);
        fn->s_parsize = fn->s_argsize = 7;
        const char *ret[] = {"a", "b", "c"};
        lib += rsBody(fn, {cgNode(FORCE, types[i] + 1, rtId(n + ret[i]))});
        h.push_back(fn);
    }
    sym_symbol_t *k = rsFunction("_k", "(ul");
    rsLocal(k, "k@t", "ul", 'a', 0, 0);
    rsLocal(k, "k@a", "ul", 'p', -4, 0);
    rsLocal(k, "k@b", "ul", 'p', -8, 0);
    k->s_autosize = 4;
    k->s_parsize = k->s_argsize = 8;
    lib += rsBody(k, {cgNode(ASSIGN, "ul", rtId("k@t"), rtId("k@a")), cgNode(ASMINUS, "ul", rtId("k@t"), rtId("k@b")),
                      cgNode(FORCE, "ul", rtId("k@t"))});

    // The caller m keeps x, y, r (ul), w (ui) and z (uc) on its frame.
    sym_symbol_t *m = rsFunction("_m", "(v");
    const uint32_t base = RS_STACK + 0x40;
    rsLocal(m, "m@x", "ul", 'a', 0, base);
    rsLocal(m, "m@y", "ul", 'a', 4, base);
    rsLocal(m, "m@r", "ul", 'a', 8, base);
    rsLocal(m, "m@w", "ui", 'a', 12, base);
    rsLocal(m, "m@z", "uc", 'a', 14, base);
    m->s_autosize = 16;
    const std::string inM = rsSetStack(base + 16);

    std::vector<RtCase> cases;
    auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                   uint32_t size, std::vector<std::pair<std::string, uint64_t>> inits = {}) {
        RtCase c;
        c.inits = std::move(inits);
        c.code = code;
        c.result = result;
        c.want = want;
        c.wantSize = size;
        c.what = what;
        cases.push_back(c);
    };
    const std::vector<std::pair<std::string, uint64_t>> globals = {
        {"_aul", 0x89ABCDEF}, {"_bui", 0xBEEF}, {"_buc", 0x5A}, {"_cul", 0xA5A5A5A5}};
    const std::string main = rsSetStack(RS_STACK);
    for (int i = 0; i < 3; i++) {
        const char *t = types[i] + 1;
        const std::string into = i == 0 ? "_cul" : i == 1 ? "_cui" : "_cuc";
        const uint64_t wants[] = {0x89ABCDEF, 0xBEEF, 0x5A};
        const uint32_t sizes[] = {4, 2, 1};
        trees_node_t *fromGlobals = rsCall(h[i], t, {rtId("_aul"), rtId("_bui"), rtId("_buc")});
        add(std::string(names[i]) + "(globals)", main + rtGen(cgNode(ASSIGN, t, rtId(into), fromGlobals)), into, wants[i],
            sizes[i], globals);
        const uint64_t consts[] = {0x12345678, 0x8001, 0xC3};
        add(std::string(names[i]) + "(constants)",
            main + rtGen(cgNode(ASSIGN, t, rtId(into),
                                rsCall(h[i], t, {rtConst(0x12345678, "ul"), rtConst(0x8001, "ui"), rtConst(0xC3, "uc")}))),
            into, consts[i], sizes[i], globals);
        // From m's frame, the value into m's frame.
        add(std::string(names[i]) + "(frame) in m",
            inM + rtGen(cgNode(ASSIGN, t, rtId(i == 0 ? "m@r" : i == 1 ? "m@w" : "m@z"),
                               rsCall(h[i], t, {rtId("m@x"), rtId("m@w"), rtId("m@z")}))),
            i == 0 ? "m@r" : i == 1 ? "m@w" : "m@z", i == 0 ? 0x01020304 : i == 1 ? 0x0506 : 0x07, sizes[i],
            {{"m@x", 0x01020304}, {"m@w", 0x0506}, {"m@z", 0x07}, {"m@r", 0}});
    }
    for (uint64_t x : {uint64_t{0}, uint64_t{0x80000000}, uint64_t{0x12345678}})
        for (uint64_t y : {uint64_t{1}, uint64_t{0x12345678}, uint64_t{0xFFFFFFFF}}) {
            const std::vector<std::pair<std::string, uint64_t>> frame = {{"m@x", x}, {"m@y", y}, {"m@r", 0}};
            trees_node_t *kxy = rsCall(k, "ul", {rtId("m@x"), rtId("m@y")});
            const std::string call = inM + rtGen(cgNode(ASSIGN, "ul", rtId("m@r"), kxy));
            add("r = k(x, y) " + std::to_string(x) + " " + std::to_string(y), call, "m@r", x - y, 4, frame);
            // The frame is where it was: r read back through it, and fsr1.
            add("r read after the call", call + rtGen(cgNode(ASSIGN, "ul", rtId("_cul"), rtId("m@r"))), "_cul", x - y, 4,
                frame);
            add("the stack after k", call + rsStackLeft("_cui"), "_cui", base + 16, 2, frame);
            // Sums and differences with constants as the arguments.
            trees_node_t *sums = rsCall(k, "ul", {cgNode(MINUS, "ul", rtId("m@x"), rtConst(0x10001, "ul")),
                                                  cgNode(PLUS, "ul", rtId("m@y"), rtConst(0x100, "ul"))});
            add("r = k(x - 10001h, y + 100h)", inM + rtGen(cgNode(ASSIGN, "ul", rtId("m@r"), sums)), "m@r",
                (x - 0x10001) - (y + 0x100), 4, frame);
            trees_node_t *fromGlobals = rsCall(k, "ul", {cgNode(PLUS, "ul", rtId("_aul"), rtConst(1, "ul")),
                                                         cgNode(MINUS, "ul", rtId("_bul"), rtConst(0xFF, "ul"))});
            add("r = k(a + 1, b - 0FFh)", inM + rtGen(cgNode(ASSIGN, "ul", rtId("m@r"), fromGlobals)), "m@r",
                (x + 1) - (y - 0xFF), 4, {{"_aul", x}, {"_bul", y}, {"m@r", 0}});
            add("k(x, y) unused", inM + rtGen(rsCall(k, "ul", {rtId("m@x"), rtId("m@y")})) + rsStackLeft("_cui"), "_cui",
                base + 16, 2, frame);
        }
    rsRun(cases, "reentrant calls", lib);
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Recursion on the software stack: factorial (long n) as a reentrant
// function, n * fact(n - 1) formed by adding fact(n - 1) n times, every
// value on the frame: fact(10) is 3628800, and the stack pointer ends
// where it started. A 6-byte value comes back on the stack, in the bytes
// the space reserved before the argument and the argument took; used, it
// is copied off, unused, only removed.
TEST_P(RulesTest, RecursionAndValuesOnTheStackRun)
{
    rsReentrantModel();
    sym_symbol_t *fact = rsFunction("_fact", "(l");
    rsLocal(fact, "fact@r", "l", 'a', 0, 0);
    rsLocal(fact, "fact@acc", "l", 'a', 4, 0);
    rsLocal(fact, "fact@i", "l", 'a', 8, 0);
    rsLocal(fact, "fact@n", "l", 'p', -4, 0);
    fact->s_autosize = 12;
    fact->s_parsize = fact->s_argsize = 4;
    const uint32_t rec = 9700, end = 9701, loop = 9702;
    auto id = [](const char *n) { return rtId(n); };
    std::string lib = rsBody(
        fact,
        {
            cgNode(CBRANCH, nullptr, cgNode(GE, "uc", id("fact@n"), rtConst(2, "l")), rtConst(rec, "i")),
            cgNode(FORCE, "l", rtConst(1, "l")),
            cgNode(JUMP, nullptr, rtConst(end, "i")),
            cgNode(LABEL, nullptr, rtConst(rec, "i")),
            cgNode(ASSIGN, "l", id("fact@i"), id("fact@n")),
            cgNode(ASMINUS, "l", id("fact@i"), rtConst(1, "l")),
            cgNode(ASSIGN, "l", id("fact@r"), rsCall(fact, "l", {id("fact@i")})),
            cgNode(ASSIGN, "l", id("fact@acc"), rtConst(0, "l")),
            cgNode(ASSIGN, "l", id("fact@i"), id("fact@n")),
            cgNode(LABEL, nullptr, rtConst(loop, "i")),
            cgNode(ASPLUS, "l", id("fact@acc"), id("fact@r")),
            cgNode(ASMINUS, "l", id("fact@i"), rtConst(1, "l")),
            cgNode(CBRANCH, nullptr, cgNode(NE, "uc", id("fact@i"), rtConst(0, "l")), rtConst(loop, "i")),
            cgNode(FORCE, "l", id("fact@acc")),
            cgNode(LABEL, nullptr, rtConst(end, "i")),
        });

    // six (ui p) gives back the 6 bytes of p, 33h, 44h, 55h and 66h: written
    // by hand at the value's place, 6 bytes below the stack pointer, over
    // its parameter in the top two.
    static sym_type_t six;
    six = *typeParse("ul");
    six.t_size = 6;
    sym_symbol_t *s6 = rsFunction("_six", "(ul");
    static sym_type_t sixFn;
    sixFn = *typeUnqual(s6->s_type);
    sixFn.t_sub = &six;
    s6->s_type = &sixFn;
    s6->s_flags |= S_CALLINEXPR;
    symIndirectFunc(s6)->s_type = &six;
    ASSERT_EQ(retStackSize(s6), 6u);
    rsLocal(s6, "six@p", "ui", 'p', -2, 0);
    s6->s_parsize = s6->s_argsize = 2;
    std::string hand = "\tmovlw\t-2\n\tmovff\tplusw1,btemp\n\tmovlw\t-1\n\tmovff\tplusw1,btemp+1\n"
                       "\tmovlw\t-6\n\tmovff\tbtemp,plusw1\n\tmovlw\t-5\n\tmovff\tbtemp+1,plusw1\n";
    for (int b = 2; b < 6; b++)
        hand += "\tmovlw\t" + std::to_string(0x11 * (b + 1)) + "\n\tmovwf\tprodl,c\n\tmovlw\t" + std::to_string(b - 6) +
                "\n\tmovff\tprodl,plusw1\n";
    lib += rsBody(s6, {}, hand);
    // eight (ul a, ul b) gives back a and the low two bytes of b: a value
    // smaller than its 8 bytes of arguments, at their bottom.
    sym_symbol_t *s8 = rsFunction("_eight", "(ul");
    static sym_type_t eightFn;
    eightFn = *typeUnqual(s8->s_type);
    eightFn.t_sub = &six;
    s8->s_type = &eightFn;
    s8->s_flags |= S_CALLINEXPR;
    symIndirectFunc(s8)->s_type = &six;
    ASSERT_EQ(retStackSize(s8), 6u);
    rsLocal(s8, "eight@a", "ul", 'p', -4, 0);
    rsLocal(s8, "eight@b", "ul", 'p', -8, 0);
    s8->s_parsize = s8->s_argsize = s8->s_parmin = 8;
    std::string hand8;
    for (int b = 0; b < 4; b++)
        hand8 += "\tmovlw\t" + std::to_string(b - 4) + "\n\tmovff\tplusw1,btemp+" + std::to_string(b) + "\n";
    hand8 += "\tmovlw\t-8\n\tmovff\tplusw1,prodl\n\tmovlw\t-7\n\tmovff\tplusw1,tablat\n";
    for (int b = 0; b < 4; b++)
        hand8 += "\tmovlw\t" + std::to_string(b - 8) + "\n\tmovff\tbtemp+" + std::to_string(b) + ",plusw1\n";
    hand8 += "\tmovlw\t-4\n\tmovff\tprodl,plusw1\n\tmovlw\t-3\n\tmovff\ttablat,plusw1\n";
    lib += rsBody(s8, {}, hand8);

    // A 6-byte global at 010h, checked as its low four and high two bytes.
    declareVar("_v6", "ul", 'g');
    sym_symbol_t *v6 = symLookup("_v6");
    v6->s_type = &six;
    rtPlace("_v6", 0x10, 4);
    rtVars.push_back({"_v6hi", 0x14, 2});

    std::vector<RtCase> cases;
    auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                   uint32_t size) {
        RtCase c;
        c.inits = {{"_csl", 0xA5A5A5A5}, {"_cui", 0xA5A5}, {"_v6", 0xA5A5A5A5}, {"_v6hi", 0xA5A5}};
        c.code = rsSetStack(RS_STACK) + code;
        c.result = result;
        c.want = want;
        c.wantSize = size;
        c.what = what;
        cases.push_back(c);
    };
    uint64_t f = 1;
    for (int n = 0; n <= 10; n++) {
        f *= n ? static_cast<uint64_t>(n) : 1;
        const std::string call = rtGen(cgNode(ASSIGN, "l", rtId("_csl"), rsCall(fact, "l", {rtConst(n, "l")})));
        add("fact(" + std::to_string(n) + ")", call, "_csl", f, 4);
        if (n == 10)
            add("the stack after fact(10)", call + rsStackLeft("_cui"), "_cui", RS_STACK, 2);
    }
    auto sixCall = [&] {
        trees_node_t *c = rsCall(s6, "ul", {rtConst(0x1234, "ui")}, 4);
        c->t_type = &six;
        return c;
    };
    auto used = [&] {
        trees_node_t *store = cgNode(ASSIGN, nullptr, rtId("_v6"), sixCall());
        store->t_type = &six;
        store->t_right->t_flag |= NODE_VALUEUSED;
        return rtGen(store);
    };
    add("six(1234h), low bytes", used(), "_v6", 0x44331234, 4);
    add("six(1234h), high bytes", used(), "_v6hi", 0x6655, 2);
    add("the stack after six()", used() + rsStackLeft("_cui"), "_cui", RS_STACK, 2);
    const std::string dropped = rtGen(sixCall());
    EXPECT_NE(dropped.find(";remove unused return value"), std::string::npos) << dropped;
    add("six() unused, the stack after it", dropped + rsStackLeft("_cui"), "_cui", RS_STACK, 2);
    auto eightCall = [&] {
        trees_node_t *c = rsCall(s8, "ul", {rtConst(0x11223344, "ul"), rtConst(0x77665566, "ul")});
        c->t_type = &six;
        return c;
    };
    auto used8 = [&] {
        trees_node_t *store = cgNode(ASSIGN, nullptr, rtId("_v6"), eightCall());
        store->t_type = &six;
        store->t_right->t_flag |= NODE_VALUEUSED;
        return rtGen(store);
    };
    add("eight(), low bytes", used8(), "_v6", 0x11223344, 4);
    add("eight(), high bytes", used8(), "_v6hi", 0x5566, 2);
    add("the stack after eight()", used8() + rsStackLeft("_cui"), "_cui", RS_STACK, 2);
    add("eight() unused, the stack after it", rtGen(eightCall()) + rsStackLeft("_cui"), "_cui", RS_STACK, 2);
    rsRun(cases, "recursion", lib);
    EXPECT_EQ(cg_count("(712)"), 0);
}

// The address of an auto or a parameter: fsr1 plus the object's offset,
// into a global pointer, into a pointer on the frame and pushed as an
// argument; a byte stored and loaded through a pointer parameter.
TEST_P(RulesTest, AddressesOfFrameObjectsRun)
{
    rsReentrantModel();
    sym_symbol_t *g = rsFunction("_g", "(v");
    const uint32_t base = RS_STACK + 0x7E;
    rsLocal(g, "g@b", "uc", 'a', 2, base);
    rsLocal(g, "g@q", "*uc", 'a', 4, base);
    rsLocal(g, "g@p", "ul", 'p', -4, base);
    g->s_autosize = 8;
    g->s_parsize = g->s_argsize = 4;
    // cp (uc *p) keeps p in fp.
    sym_symbol_t *cp = rsFunction("_cp", "(v");
    rsLocal(cp, "cp@p", "*uc", 'p', -2, 0);
    cp->s_parsize = cp->s_argsize = 2;
    sym_symbol_t *fp = declareVar("_fp", "*uc", 'g');
    rtPlace("_fp", GetParam() ? 0x4E8 : 0x18, 2);
    for (const char *name : {"_fp", "g@q", "cp@p"}) {
        sym_symbol_t *s = symLookup(name);
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *s->s_type;
        pt->t_size = 2;
        s->s_type = pt;
    }
    trees_node_t *keep = cgNode(ASSIGN, nullptr, rtId("_fp"), rtId("cp@p"));
    keep->t_type = fp->s_type;
    keep->t_left->t_point = pointNewAnon();
    ptrflags_add(keep->t_left->t_point, PF_STACKVAR);
    // st (uc *p, uc v) does *p = v; ld (uc *p) reads *p into its auto
    // x, and x into buc.
    sym_symbol_t *st = rsFunction("_st", "(v"), *ld = rsFunction("_ld", "(v");
    rsLocal(st, "st@p", "*uc", 'p', -2, 0);
    rsLocal(st, "st@v", "uc", 'p', -3, 0);
    st->s_parsize = st->s_argsize = 3;
    rsLocal(ld, "ld@p", "*uc", 'p', -2, 0);
    rsLocal(ld, "ld@x", "uc", 'a', 0, 0);
    ld->s_parsize = ld->s_argsize = 2;
    ld->s_autosize = 1;
    for (const char *name : {"st@p", "ld@p"}) {
        sym_symbol_t *s = symLookup(name);
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *s->s_type;
        pt->t_size = 2;
        s->s_type = pt;
    }
    auto through = [](const char *name) {
        trees_node_t *p = rtId(name);
        p->t_point = pointNewAnon();
        ptrflags_add(p->t_point, PF_STACKVAR);
        return cgNode(STAR, "uc", p);
    };
    std::string lib = rsBody(cp, {keep});
    lib += rsBody(st, {cgNode(ASSIGN, "uc", through("st@p"), rtId("st@v"))});
    lib += rsBody(ld, {cgNode(ASSIGN, "uc", rtId("ld@x"), through("ld@p")), cgNode(ASSIGN, "uc", rtId("_buc"), rtId("ld@x"))});
    cg_curfunc = g;
    auto ptr = [&](const char *name) {
        trees_node_t *n = rtId(name);
        n->t_point = pointNewAnon();
        ptrflags_add(n->t_point, PF_STACKVAR);
        return n;
    };
    auto addr = [&](const char *to, const char *name) {
        trees_node_t *a = cgNode(ADDROF, nullptr, rtId(name));
        a->t_type = fp->s_type;
        a->t_point = pointNewAnon();
        ptrflags_add(a->t_point, PF_STACKVAR);
        trees_node_t *s = cgNode(ASSIGN, nullptr, ptr(to), a);
        s->t_type = fp->s_type;
        return rtGen(s);
    };
    const std::string stack = rsSetStack(base + g->s_autosize);
    std::vector<RtCase> cases;
    auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                   uint32_t size) {
        RtCase c;
        c.inits = {{"_fp", 0xA5A5}, {"g@q", 0xA5A5}, {"g@b", 0xC3}};
        c.code = stack + code;
        c.result = result;
        c.want = want;
        c.wantSize = size;
        c.what = what;
        cases.push_back(c);
    };
    add("fp = &b", addr("_fp", "g@b"), "_fp", base + 2, 2);
    add("fp = &p", addr("_fp", "g@p"), "_fp", base - 4, 2);
    add("q = &b", addr("g@q", "g@b"), "g@q", base + 2, 2);
    add("q = &p", addr("g@q", "g@p"), "g@q", base - 4, 2);
    add("*(fp = &b) = 5Ah", addr("_fp", "g@b") + rtGen(cgNode(ASSIGN, "uc", cgNode(STAR, "uc", ptr("_fp")), rtConst(0x5A, "uc"))),
        "g@b", 0x5A, 1);
    for (const char *to : {"g@b", "g@p"}) {
        trees_node_t *a = cgNode(ADDROF, nullptr, rtId(to));
        a->t_type = fp->s_type;
        a->t_point = pointNewAnon();
        ptrflags_add(a->t_point, PF_STACKVAR);
        const std::string call = rtGen(rsCall(cp, "v", {a}));
        add(std::string("cp(&") + to + ")", call, "_fp", base + (to[2] == 'b' ? 2 : -4), 2);
        add(std::string("the stack after cp(&") + to + ")", call + rsStackLeft("_cui"), "_cui",
            base + g->s_autosize, 2);
    }
    auto addrOf = [&](const char *to) {
        trees_node_t *a = cgNode(ADDROF, nullptr, rtId(to));
        a->t_type = fp->s_type;
        a->t_point = pointNewAnon();
        ptrflags_add(a->t_point, PF_STACKVAR);
        return a;
    };
    const std::string stores = rtGen(rsCall(st, "v", {addrOf("g@b"), rtConst(0x77, "uc")}));
    add("st(&b, 77h)", stores, "g@b", 0x77, 1);
    add("the stack after st()", stores + rsStackLeft("_cui"), "_cui", base + g->s_autosize, 2);
    const std::string loads = rtGen(rsCall(ld, "v", {addrOf("g@p")}));
    add("ld(&p)", loads, "_buc", 0x99, 1);
    cases.back().inits.push_back({"g@p", 0x12345699});
    add("the stack after ld()", loads + rsStackLeft("_cui"), "_cui", base + g->s_autosize, 2);
    const std::string q = addr("g@q", "g@p");
    EXPECT_NE(q.find("fsr1h,w,c"), std::string::npos) << q;
    rsRun(cases, "frame addresses", lib);
    EXPECT_EQ(cg_count("(712)"), 0);
    cg_curfunc = nullptr;
}

// The frame's reach: plusw1 adds W as a signed byte, so an operand more
// than 128 bytes below the stack pointer finds no rule, and a frame larger
// than 127 bytes stops the function's entry with message 1465.
TEST_P(RulesTest, FramesBeyondTheReachOfW)
{
    rsReentrantModel();
    sym_symbol_t *g = rsFunction("_deep", "(v");
    rsLocal(g, "deep@near", "uc", 'a', 0, 0);
    rsLocal(g, "deep@far", "uc", 'p', -5, 0);
    g->s_autosize = 124;
    g->s_parsize = g->s_argsize = 5;
    cg_curfunc = g;
    EXPECT_NE(rtGen(cgNode(ASSIGN, "uc", rtId("deep@near"), rtConst(0, "uc"))).find("(0)+-124"), std::string::npos);
    EXPECT_EQ(cg_count("(712)"), 0);
    const std::string far = rtLowered(cgNode(ASSIGN, "uc", rtId("deep@far"), rtConst(0, "uc")));
    EXPECT_EQ(far.find("plusw"), std::string::npos) << far;
    EXPECT_EQ(cg_count("(712)"), 1);
    // Pushed bytes move the frame further down: the third copy of the
    // auto pushed lies 129 bytes below the stack pointer.
    g->s_autosize = 127;
    rtGen(rsCall(g, "v", {rtId("deep@near"), rtId("deep@near")}));
    EXPECT_EQ(cg_count("(1488)"), 0);
    const std::string pushedPast = rtGen(rsCall(g, "v", {rtId("deep@near"), rtId("deep@near"), rtId("deep@near")}));
    EXPECT_NE(pushedPast.find("(0)+-129"), std::string::npos) << pushedPast;
    EXPECT_EQ(cg_count("(1488)"), 1);

    g->s_autosize = 200;
    set_alert_output(nullptr);
    EXPECT_EXIT(startfun(g), ::testing::ExitedWithCode(1),
                "1465.*\"deep\" \\(200 bytes\\) has exceeded the maximum allowable \\(127 bytes\\)");
    cg_curfunc = nullptr;
}

// The hybrid model: a reentrant function and compiled-stack callees side
// by side. The reentrant caller stores its frame values into a compiled
// callee's parameter area and takes its byte result into the frame; a
// product of frame operands becomes a call of the run-time routine with
// the operands as its arguments.
TEST_P(RulesTest, HybridCallsRun)
{
    data_stack_model = STACK_HYBRID;
    regReset();
    mach_regSetup();
    sym_symbol_t *h = declareVar("_hy", "(uc", 'g');
    sym_symbol_t *x = declareVar("hy@x", "ui", 'p');
    x->s_owner = h;
    rtPlace("hy@x", GetParam() ? 0x4E0 : 0x1E, 2);
    // hy (ui x) returns the low byte of x plus 1.
    const std::string body = "\tgoto\thy_over\n_hy:\n\tmovff\thy@x,wreg\n\taddlw\t1\n\treturn\nhy_over:\n";
    sym_symbol_t *m = rsFunction("_m", "(v");
    const uint32_t base = RS_STACK + 0x10;
    rsLocal(m, "m@w", "ui", 'a', 0, base);
    rsLocal(m, "m@c", "uc", 'a', 2, base);
    m->s_autosize = 3;
    cg_curfunc = m;
    trees_node_t *ca = cgNode(CALLARGS, nullptr, cgNode(EMPTY, nullptr));
    ca->t_callsym = h;
    ca->t_args = vec_new();
    trees_node_t *at = cgNode(STAR, "ui", cgNode(PLUS, "*ui", cgNode(ADDROF, "*ui", rtId("hy@x")), rtConst(0, "ux")));
    vec_add(ca->t_args, cgNode(ASSIGN, "ui", at, rtId("m@w")));
    trees_node_t *call = cgNode(CALL, "uc", rtId("_hy"), ca);
    call->t_callsym = h;
    const std::string code = rtGen(cgNode(ASSIGN, "uc", rtId("m@c"), call));
    RtCase c;
    c.inits = {{"m@w", 0x1241}, {"m@c", 0}, {"hy@x", 0}};
    c.code = body + rsSetStack(base + 3) + code;
    c.result = "m@c";
    c.want = 0x42;
    c.what = "c = hy(w)";
    rsRun({c}, "hybrid calls");
    EXPECT_EQ(cg_count("(712)"), 0);

    // w * w: the routine's arguments from the frame.
    trees_node_t *r = rewriteOnce(cgNode(MUL, "ui", rtId("m@w"), rtId("m@w")));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->t_op, CALL);
    EXPECT_STREQ(r->t_left->t_sym->s_basename, "___wmul");
    cg_curfunc = nullptr;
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
                         "prodl\tequ\t0FF3h\nprodh\tequ\t0FF4h\n__smallconst\tequ\t0AB00h\n__mediumconst\tequ\t012300h\n"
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
    source += "\tsleep\n\talign\t256\n__Lsmallconst:\n__psmallconst:\n" + rtProgData + tables;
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
            std::vector<RtCase> cases, wcases;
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
                // p stepped by an int, and p = p + int, from a start in the
                // table (the negative steps back across 64 KiB for the table
                // that crosses it).
                const struct {
                    uint32_t op, from;
                    int64_t by;
                    bool isSigned;
                } steps[] = {{ASPLUS, 200, -150, true}, {ASPLUS, 0, 260, false}, {ASMINUS, 10, -100, true},
                             {ASMINUS, 280, 200, false}, {PLUS, 200, -150, true}, {PLUS, 20, 260, false}};
                for (const auto &st : steps) {
                    const char *var = st.isSigned ? "_csi" : "_cui";
                    RtCase c;
                    c.inits = {{var, static_cast<uint64_t>(st.by)}};
                    trees_node_t *sum = cgNode(PLUS, nullptr, fp(), rtId(var));
                    sum->t_type = sum->t_left->t_type;
                    trees_node_t *step = st.op == PLUS ? pmAssign(fp(), sum) : cgNode(st.op, "*Cuc", fp(), rtId(var));
                    c.code = pmSetPtr("_fp3", std::string(tbl) + "+" + std::to_string(st.from)) + rtGen(step) +
                             rtGen(cgNode(ASSIGN, "uc", rtId("_buc"), cgNode(STAR, "uc", fp())));
                    const int64_t at = static_cast<int64_t>(st.from) + (st.op == ASMINUS ? -st.by : st.by);
                    c.result = "_buc";
                    c.want = t[static_cast<size_t>(at)];
                    c.what = std::string(tbl) + " p = table + " + std::to_string(st.from) + ", " + lex_opspell[st.op] +
                             " " + std::to_string(st.by);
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
                    // A word at index j (p[j] of an int table): j doubled
                    // into the address, unsigned, a char and signed back
                    // from 200 bytes in.
                    if (k < 299) {
                        const uint32_t j = k / 2;
                        const uint32_t want = t[2 * j] | t[2 * j + 1] << 8;
                        RtCase u;
                        u.inits = {{"_cui", j}};
                        u.code = set + rtGen(cgNode(ASSIGN, "ui", rtId("_aui"),
                                                    cgNode(STAR, "ui",
                                                           cgNode(PLUS, "*Cuc", fp(),
                                                                  cgNode(SHL, "ux", rtId("_cui"), rtConst(1, "c"))))));
                        u.result = "_aui";
                        u.want = want;
                        u.wantSize = 2;
                        u.what = std::string(tbl) + " word p[i], i = " + std::to_string(j);
                        wcases.push_back(u);
                        for (bool times : {false, true}) {
                            RtCase b;
                            b.inits = {{"_cuc", j}};
                            trees_node_t *idx = cgNode(CONV, "ux", rtId("_cuc"));
                            trees_node_t *scaled = times ? cgNode(MUL, "ux", idx, rtConst(2, "ux"))
                                                         : cgNode(SHL, "ux", idx, rtConst(1, "c"));
                            b.code = set + rtGen(cgNode(ASSIGN, "ui", rtId("_aui"),
                                                        cgNode(STAR, "ui", cgNode(PLUS, "*Cuc", fp(), scaled))));
                            b.result = "_aui";
                            b.want = want;
                            b.wantSize = 2;
                            b.what = std::string(tbl) + " word p[c], c = " + std::to_string(j) +
                                     (times ? " (c * 2)" : " (c << 1)");
                            wcases.push_back(b);
                        }
                        if (k < 200) {
                            // A negative constant offset back from 200 bytes in.
                            RtCase m;
                            m.code = pmSetPtr("_fp3", std::string(tbl) + "+200") +
                                     rtGen(cgNode(ASSIGN, "uc", rtId("_buc"),
                                                  cgNode(STAR, "uc",
                                                         cgNode(PLUS, "*Cuc", fp(),
                                                                rtConst(static_cast<int64_t>(k) - 200, "i")))));
                            m.result = "_buc";
                            m.want = t[k];
                            m.what = std::string(tbl) + " *(p - " + std::to_string(200 - k) + "), p = table + 200";
                            wcases.push_back(m);
                        }
                        RtCase n;
                        const int64_t back = static_cast<int64_t>(j) - 100;
                        n.inits = {{"_csi", static_cast<uint64_t>(back)}};
                        n.code = pmSetPtr("_fp3", std::string(tbl) + "+200") +
                                 rtGen(cgNode(ASSIGN, "ui", rtId("_aui"),
                                              cgNode(STAR, "ui",
                                                     cgNode(PLUS, "*Cuc", fp(),
                                                            cgNode(SHL, "x", rtId("_csi"), rtConst(1, "c"))))));
                        n.result = "_aui";
                        n.want = want;
                        n.wantSize = 2;
                        n.what = std::string(tbl) + " word p[i], p = table + 200, i = " + std::to_string(back);
                        wcases.push_back(n);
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
            for (const RtCase &c : wcases)
                all += c.code;
            const std::string family = std::string("3-byte pointers on ") + d.name + (errata ? " with errata" : "");
            // The word cases run as a program of their own (one program's
            // results must stay below the pointers).
            pmRunProgram(cases, family, pmOptions(d, true),
                         pmTableSource("pmfar", "_pmfar", far) + pmTableSource("pmcross", "_pmcross", cross));
            pmRunProgram(wcases, family + ", words by index", pmOptions(d, true),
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
    // The byte taken into W by either way: compared with a constant, tested,
    // added, at a variable index too; once at RAM, once at the table.
    for (bool rom : {false, true}) {
        const uint8_t at1 = rom ? RT_CTBL[1] : 0x5A; // the byte at index 1
        const std::string set = rom ? pmSetPtr("_mp3", "_ctbl") : std::string();
        const std::vector<std::pair<std::string, uint64_t>> ram = {{"_mp3", 0x200000u | rtVar("_buc").addr},
                                                                   {"_buc", 0x5A00}};
        auto byte1 = [&] { return cgNode(STAR, "uc", cgNode(PLUS, "*Cuc", mp(), rtId("_cui"))); };
        const char *where = rom ? " in the table" : " in RAM";
        for (uint32_t op : {EQ, NE})
            for (uint8_t k : {at1, static_cast<uint8_t>(at1 + 1)}) {
                RtCase c;
                c.inits = rom ? std::vector<std::pair<std::string, uint64_t>>{} : ram;
                c.inits.push_back({"_cui", 1});
                const uint32_t l = 9700 + static_cast<uint32_t>(cases.size());
                c.code = set + rtGen(cgNode(CBRANCH, nullptr, cgNode(op, "uc", byte1(), rtConst(k, "uc")), rtConst(l, "i"))) +
                         rtTaken(l);
                c.want = (k == at1) == (op == EQ);
                c.what = std::string("p[i] ") + lex_opspell[op] + " " + std::to_string(k) + where;
                cases.push_back(c);
            }
        for (bool negated : {false, true}) {
            RtCase c;
            c.inits = rom ? std::vector<std::pair<std::string, uint64_t>>{} : ram;
            c.inits.push_back({"_cui", 1});
            const uint32_t l = 9700 + static_cast<uint32_t>(cases.size());
            trees_node_t *test = negated ? cgNode(NOT, "uc", byte1()) : byte1();
            c.code = set + rtGen(cgNode(CBRANCH, nullptr, test, rtConst(l, "i"))) + rtTaken(l);
            c.want = !negated;
            c.what = std::string(negated ? "!p[i]" : "p[i]") + " as a condition" + where;
            cases.push_back(c);
        }
        RtCase c;
        c.inits = rom ? std::vector<std::pair<std::string, uint64_t>>{} : ram;
        c.inits.push_back({"_cui", 1});
        c.inits.push_back({"_auc", 3});
        c.code = set + rtGen(cgNode(ASPLUS, "uc", rtId("_auc"), byte1()));
        c.result = "_auc";
        c.want = static_cast<uint8_t>(3 + at1);
        c.what = std::string("x += p[i]") + where;
        cases.push_back(c);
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
    // A word at a variable index, RAM and const: unsigned, signed (back
    // from a start within), and a char doubled by a shift and by * 2.
    for (bool rom : {false, true})
        for (int how = 0; how < 4; how++) {
            const char *var = how == 0 ? "_cui" : how == 1 ? "_csi" : "_cuc";
            const int64_t j = how == 1 ? -1 : 1;
            trees_node_t *idx = how >= 2 ? cgNode(CONV, "ux", rtId(var)) : rtId(var);
            trees_node_t *scaled = how == 3 ? cgNode(MUL, "ux", idx, rtConst(2, "ux"))
                                            : cgNode(SHL, how == 1 ? "x" : "ux", idx, rtConst(1, "c"));
            RtCase c;
            c.inits = {{var, static_cast<uint64_t>(j)}};
            if (rom)
                c.code = pmSetPtr("_mp3", how == 1 ? "_cwtbl+10" : "_cwtbl+8");
            else {
                c.inits.push_back({"_mp3", 0x200000u | (rtVar("_bul").addr + (how == 1 ? 2 : 0))});
                c.inits.push_back({"_bul", 0x11223344});
            }
            c.code += rtGen(cgNode(ASSIGN, "ui", rtId("_aui"),
                                   cgNode(STAR, "ui", cgNode(PLUS, "*Cuc", mp(), scaled))));
            c.result = "_aui";
            c.want = rom ? RT_CWTBL[how == 1 ? 4 : 5] : (how == 1 ? 0x3344 : 0x1122);
            c.wantSize = 2;
            c.what = std::string(rom ? "const" : "RAM") + " word at index " + var + " = " + std::to_string(j) +
                     (how == 3 ? " (* 2)" : "");
            cases.push_back(c);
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
    // &_ctbl as 3 bytes, and typed as a small const pointer (a 1-byte
    // pointer's kind): the object's own upper bytes, not those of
    // __smallconst.
    for (const auto &[size, what] : {std::pair<uint32_t, const char *>{3, "&_ctbl as 3 bytes"},
                                     {1, "&_ctbl typed as a small const pointer"}}) {
        RtCase c;
        c.inits = {{"_pd3", 0xA5A5A5}};
        trees_node_t *addr = cgNode(ADDROF, "*Cuc", rtId("_ctbl"));
        auto *pt = static_cast<sym_type_t *>(alloc_zeroed(sizeof(sym_type_t)));
        *pt = *addr->t_type;
        pt->t_size = size;
        addr->t_type = pt;
        addr->t_point = pointNewAnon();
        ptrflags_add(addr->t_point, PF_CODEM);
        const RtVar &p = rtVar("_pd3");
        c.code = rtGen(pmAssign(pmPtr("_pd3", {}), addr)) + "\tmovff\t" + rtHex(p.addr) +
                 ",wreg\n\txorlw\tlow(_ctbl)\n\tmovwf\tprodl,c\n\tmovff\t" + rtHex(p.addr + 1) +
                 ",wreg\n\txorlw\thigh(_ctbl)\n\tiorwf\tprodl,f,c\n\tmovff\t" + rtHex(p.addr + 2) +
                 ",wreg\n\txorlw\tlow highword(_ctbl)\n\tiorwf\tprodl,w,c\n";
        c.want = 0;
        c.what = what;
        cases.push_back(c);
    }
    // An address plus an offset (p = table + 5, q = ram + 1): the object
    // tells the kind, whatever the sum's type says; with a conversion
    // around the sum and without.
    for (bool wrapped : {false, true}) {
        RtCase c;
        c.inits = {{"_pd3", 0xA5A5A5}};
        trees_node_t *sum = cgNode(PLUS, "*uc", cgNode(ADDROF, "*uc", rtId("_aui")), rtConst(1, "c"));
        trees_node_t *to = pmPtr("_pd3", {});
        trees_node_t *src = sum;
        if (wrapped) {
            src = cgNode(CONV, nullptr, sum);
            src->t_type = to->t_type;
        }
        c.code = rtGen(pmAssign(to, src));
        c.result = "_pd3";
        c.want = 0x200000u | (rtVar("_aui").addr + 1);
        c.wantSize = 3;
        c.what = std::string("&_aui + 1") + (wrapped ? ", converted" : "");
        cases.push_back(c);
        RtCase k;
        k.inits = {{"_pd3", 0xA5A5A5}};
        trees_node_t *csum = cgNode(PLUS, "*uc", cgNode(ADDROF, "*Cuc", rtId("_ctbl")), rtConst(5, "c"));
        trees_node_t *csrc = csum;
        if (wrapped) {
            csrc = cgNode(CONV, nullptr, csum);
            csrc->t_type = to->t_type;
        }
        const RtVar &p = rtVar("_pd3");
        k.code = rtGen(pmAssign(pmPtr("_pd3", {}), csrc)) + "\tmovff\t" + rtHex(p.addr) +
                 ",wreg\n\txorlw\tlow(_ctbl+5)\n\tmovwf\tprodl,c\n\tmovff\t" + rtHex(p.addr + 1) +
                 ",wreg\n\txorlw\thigh(_ctbl+5)\n\tiorwf\tprodl,f,c\n\tmovff\t" + rtHex(p.addr + 2) +
                 ",wreg\n\txorlw\tlow highword(_ctbl+5)\n\tiorwf\tprodl,w,c\n";
        k.want = 0;
        k.what = std::string("&_ctbl + 5 as 3 bytes") + (wrapped ? ", converted" : "");
        cases.push_back(k);
    }
    // A pointer the optimizer knows to hold an address (plus an offset)
    // leaves *(T *)(&x + k): the place itself read, RAM and const.
    for (uint32_t k : {0u, 1u}) {
        RtCase c;
        c.inits = {{"_aui", 0xC3B2}};
        trees_node_t *addr = cgNode(ADDROF, "*uc", rtId("_aui"));
        trees_node_t *place = k ? cgNode(PLUS, "*uc", addr, rtConst(k, "c")) : addr;
        trees_node_t *conv = cgNode(CONV, nullptr, place);
        conv->t_type = pmPtr("_pd3", {})->t_type;
        c.code = rtGen(cgNode(ASSIGN, "uc", rtId("_buc"), cgNode(STAR, "uc", conv)));
        c.result = "_buc";
        c.want = k ? 0xC3 : 0xB2;
        c.what = "*(T *)(&_aui + " + std::to_string(k) + ")";
        cases.push_back(c);
        RtCase r;
        trees_node_t *caddr = cgNode(ADDROF, "*Cuc", rtId("_ctbl"));
        trees_node_t *cplace = k ? cgNode(PLUS, "*Cuc", caddr, rtConst(3, "c")) : caddr;
        trees_node_t *cconv = cgNode(CONV, nullptr, cplace);
        cconv->t_type = pmPtr("_pd3", {})->t_type;
        r.code = rtGen(cgNode(ASSIGN, "uc", rtId("_buc"), cgNode(STAR, "uc", cconv)));
        r.result = "_buc";
        r.want = RT_CTBL[k ? 3 : 0];
        r.what = std::string("*(T *)(&_ctbl") + (k ? " + 3)" : ")");
        cases.push_back(r);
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

// Two program-memory operands of one compare: one is copied into a
// temporary first, so the compare never sees two (internal error 26); a
// store into program memory finds no rule (712).
TEST_P(RulesTest, TwoProgramMemoryOperandsGoThroughATemporary)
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
    for (size_t i = 0; i < std::size(trees); i++) {
        const std::string out = rtLowered(trees[i]);
        if (i + 1 == std::size(trees)) {
            EXPECT_EQ(out.find_first_not_of("\n"), std::string::npos) << out;
            EXPECT_EQ(cg_count("(712)"), 1);
            continue;
        }
        const size_t copied = out.find("movff\ttablat,");
        ASSERT_NE(copied, std::string::npos) << out;
        EXPECT_NE(out.find("tblptrl", copied), std::string::npos) << out;
        EXPECT_EQ(cg_count("(712)"), 0);
    }
}

// Results of 2, 3 and 4 bytes go to the function's argument area, bytes
// into W; constants and variables, every size's edges.
// A variadic reentrant function: the caller pushes the arguments, then
// their byte count; the callee's parameter lies below the count, va_start
// is the address of its lowest byte and each va_arg steps down over an
// int; the exit drops the arguments by the count, so the stack pointer
// is where it was whether 2 or 3 were passed. A callee of fixed
// arguments gets no count.
TEST_P(RulesTest, VariadicReentrantCallsRun)
{
    rsReentrantModel();
    sym_symbol_t *v = rsFunction("_vs", "(i");
    v->s_flags2 |= S2_VARIADIC;
    rsLocal(v, "vs@s", "i", 'a', 0, 0);
    rsLocal(v, "vs@ap", "*i", 'a', 2, 0);
    rsLocal(v, "vs@n", "uc", 'p', -2, 0);
    v->s_autosize = 4;
    v->s_parsize = v->s_argsize = 1;
    ASSERT_EQ(typeSize(symLookup("vs@ap")->s_type), 2u);
    trees_node_t *area = cgNode(ID, nullptr);
    area->t_sym = symArgBase(v);
    area->t_type = area->t_sym->s_type;
    auto step = [] { return cgNode(STAR, "i", cgNode(ASMINUS, "*i", rtId("vs@ap"), rtConst(2, "c"))); };
    // The sum of the first two variable arguments.
    std::string lib = "pushw\tmacro\n\tmovwf\tpostinc1\nendm\npopw\tmacro\n\tmovf\tpostdec1,f\n\tmovf\tindf1,w\nendm\n";
    lib += rsBody(v, {cgNode(ASSIGN, "i", rtId("vs@s"), rtConst(0, "i")),
                      cgNode(ASSIGN, "*i", rtId("vs@ap"),
                             cgNode(PLUS, "*i", cgNode(ADDROF, "*i", area), rtConst(1, "i"))),
                      cgNode(ASPLUS, "i", rtId("vs@s"), step()), cgNode(ASPLUS, "i", rtId("vs@s"), step()),
                      cgNode(FORCE, "i", rtId("vs@s"))});
    EXPECT_NE(lib.find("popw"), std::string::npos) << lib;
    sym_symbol_t *plain = rsFunction("_vp", "(i");
    rsLocal(plain, "vp@x", "i", 'p', -2, 0);
    plain->s_parsize = plain->s_argsize = 2;
    lib += rsBody(plain, {cgNode(FORCE, "i", rtId("vp@x"))});

    std::vector<RtCase> cases;
    auto add = [&](const std::string &what, const std::string &code, uint64_t want,
                   std::vector<std::pair<std::string, uint64_t>> inits = {}) {
        RtCase c;
        c.inits = std::move(inits);
        c.code = code;
        c.result = "_cui";
        c.want = want;
        c.wantSize = 2;
        c.what = what;
        cases.push_back(c);
    };
    const std::string main = rsSetStack(RS_STACK);
    for (int extra : {2, 3}) {
        std::vector<trees_node_t *> args = {rtConst(extra, "uc"), rtConst(0x1234, "i"), rtConst(0x0101, "i")};
        if (extra == 3)
            args.push_back(rtConst(0x7777, "i"));
        const std::string call = rtGen(cgNode(ASSIGN, "ui", rtId("_cui"), rsCall(v, "i", args)));
        EXPECT_NE(call.find("movlw " + std::to_string(1 + 2 * extra) + "\n\tpushw"), std::string::npos) << call;
        add("vs with " + std::to_string(extra), main + call, 0x1335);
        add("the stack after vs with " + std::to_string(extra), main + call + rsStackLeft("_cui"), RS_STACK);
    }
    const std::string fromGlobals =
        rtGen(cgNode(ASSIGN, "ui", rtId("_cui"), rsCall(v, "i", {rtConst(2, "uc"), rtId("_aui"), rtId("_bui")})));
    add("vs(2, a, b)", main + fromGlobals, 0x8001, {{"_aui", 0x7FFF}, {"_bui", 2}});
    const std::string fixed = rtGen(cgNode(ASSIGN, "ui", rtId("_cui"), rsCall(plain, "i", {rtConst(0x4321, "i")})));
    EXPECT_EQ(fixed.find("pushw"), std::string::npos) << fixed;
    add("vp(4321h)", main + fixed, 0x4321);
    add("the stack after vp", main + fixed + rsStackLeft("_cui"), RS_STACK);
    rsRun(cases, "variadic reentrant calls", lib);
    EXPECT_EQ(cg_count("(712)"), 0);
}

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
namespace {

// The cycles that each timed piece of code takes on the core: piece i runs
// between the global marks bm<i> and bm<i+1>; untimed set-up code goes
// before the first mark.
std::vector<uint64_t> biCycles(const std::string &setup, const std::vector<std::string> &pieces, std::string *failure)
{
    std::string source = "\tpsect text\nstatus\tequ\t0FD8h\nwreg\tequ\t0FE8h\n";
    for (const RtVar &v : rtVars)
        source += v.name + "\tequ\t" + rtHex(v.addr) + "\n";
    for (size_t i = 0; i <= pieces.size(); i++)
        source += "\tglobal\tbm" + std::to_string(i) + "\n";
    source += setup;
    for (size_t i = 0; i < pieces.size(); i++)
        source += "bm" + std::to_string(i) + ":\n" + pieces[i];
    source += "bm" + std::to_string(pieces.size()) + ":\n\tsleep\n";
    std::vector<uint64_t> cycles;
    ScratchDir dir;
    if (FILE *f = fopen((dir.path() + "/p.as").c_str(), "wb")) {
        fwrite(source.data(), 1, source.size(), f);
        fclose(f);
    }
    std::string messages;
    if (!zsim_assemble(dir.path(), "p.as", "p.obj", {}, &messages) ||
        !zsim_link(dir.path(), "p.obj", "p.lnk", "-Ptext=0", &messages)) {
        *failure = messages + source.substr(0, 4000);
        return cycles;
    }
    const std::string linked = dir.path() + "/p.lnk";
    auto *core = new zsim_t;
    zsim_init(core);
    if (!zsim_loadObject(core, linked, &messages))
        *failure = messages;
    uint64_t last = 0;
    for (size_t i = 0; i <= pieces.size() && failure->empty(); i++) {
        uint32_t at = 0, arrivals = 0;
        if (!zsim_findSymbol(linked, "bm" + std::to_string(i), &at) ||
            !zsim_runToArrival(core, at, 1, 40000000, &arrivals)) {
            *failure = "mark " + std::to_string(i) + " not reached: " + zsim_stopName(core->stop);
            break;
        }
        if (i)
            cycles.push_back(core->cycles - last);
        last = core->cycles;
    }
    delete core;
    return cycles;
}

trees_node_t *biCall(const char *name, trees_node_t *arg)
{
    if (!symLookup(name))
        declareVar(name, "(v", 'g');
    return cgNode(CALL, "v", rtId(name), arg ? arg : cgNode(EMPTY, nullptr));
}

} // namespace

// A constant delay takes exactly its cycles in every class of loops, with
// and without clearing the watchdog, with the errata NOP in each iteration
// and with the loop counters in a bank (the banked placement).
TEST_P(RulesTest, DelaysTakeTheirCycles)
{
    if (GetParam())
        bank_setParamBank(2);
    const uint64_t counts[] = {0,    1,    2,    3,    7,    8,     9,      10,     100,    770,    771,
                               772,  1000, 1279, 1280, 1791, 1792,  1793,   1794,   2000,   5000,   65535,
                               65536, 197125, 197126, 197127, 197128, 200000, 263171, 1000000};
    for (const char *name : {"__delay", "__delaywdt"})
        for (uint64_t errata : {uint64_t{0}, uint64_t{0x4000}}) {
            errataWord = errata;
            std::vector<std::string> pieces;
            for (uint64_t v : counts)
                pieces.push_back(rtGen(biCall(name, rtConst(static_cast<int64_t>(v), "ul"))));
            std::string failure;
            const std::vector<uint64_t> got = biCycles("", pieces, &failure);
            ASSERT_EQ(failure, "") << name << " errata " << errata;
            ASSERT_EQ(got.size(), std::size(counts));
            for (size_t i = 0; i < got.size(); i++)
                EXPECT_EQ(got[i], counts[i]) << name << " errata " << errata << "\n" << pieces[i];
            // The watchdog is cleared in the loops and the filler of the
            // watchdog form only.
            const bool wdt = strcmp(name, "__delaywdt") == 0;
            EXPECT_EQ(pieces[13].find("clrwdt") != std::string::npos, wdt) << pieces[13];
            EXPECT_EQ(pieces[25].find("errata NOP") != std::string::npos, errata != 0) << pieces[25];
        }
    errataWord = 0;
    EXPECT_EQ(cg_count("(712)"), 0);
    EXPECT_EQ(cg_count("(1274)"), 0);

    // The longest delay has three loops; one cycle more is refused with
    // its message and writes nothing; a count in a variable cannot be
    // timed.
    const std::string longest = rtGen(biCall("__delay", rtConst(DELAY_MAX_CYCLES, "ul")));
    EXPECT_NE(longest.find("decfsz\t(0+1)"), std::string::npos) << longest;
    const std::string over = rtGen(biCall("__delay", rtConst(DELAY_MAX_CYCLES + 1, "ul")));
    EXPECT_EQ(over.find_first_not_of("\t\n"), std::string::npos) << over;
    EXPECT_EQ(cg_count("(1274)"), 1);
    const std::string variable = rtGen(biCall("__delay", rtId("_cuc")));
    EXPECT_EQ(variable.find_first_not_of("\t\n"), std::string::npos) << variable;
    EXPECT_EQ(cg_count("(1387)"), 1);
    EXPECT_EQ(cg_count("(712)"), 0);

    // A reentrant function counts the outer loops in btemp bytes, in the
    // access bank whatever the placement.
    sym_symbol_t *re = declareVar("_re", "(v", 'g');
    re->s_flags2 |= S2_REENTRANT;
    cg_curfunc = re;
    const std::string inW = rtGen(biCall("__delay", rtConst(1792, "ul")));
    EXPECT_NE(inW.find("decfsz\twreg,f"), std::string::npos) << inW;
    const std::string outer = rtLowered(biCall("__delay", rtConst(1793, "ul")));
    EXPECT_NE(outer.find("decfsz\t(btemp+0)^00h,c,f"), std::string::npos) << outer;
    EXPECT_EQ(outer.find("movlb"), std::string::npos) << outer;
    const std::string three = rtLowered(biCall("__delay", rtConst(DELAY_MAX_CYCLES, "ul")));
    EXPECT_NE(three.find("decfsz\t(btemp+0+1)^00h,c,f"), std::string::npos) << three;
    EXPECT_EQ(cg_count("(712)"), 0);
    cg_curfunc = nullptr;
}

// __delay3 takes three cycles a count, 0 counting 256, from a constant or
// from a byte variable; the no-operation forms take one cycle each.
TEST_P(RulesTest, ShortDelaysAndNoOperationsRun)
{
    struct {
        trees_node_t *call;
        uint64_t cycles;
        const char *text;
    } cases[] = {
        {biCall("__delay3", rtConst(1, "uc")), 3, "decfsz"},
        {biCall("__delay3", rtConst(5, "uc")), 15, "decfsz"},
        {biCall("__delay3", rtConst(255, "uc")), 765, "decfsz"},
        {biCall("__delay3", rtConst(0, "uc")), 768, "decfsz"},
        {biCall("__delay3", rtId("_cuc")), 3 * 7, "movf\t(_cuc)"},
        {biCall("___nop", nullptr), 1, "\tnop\n"},
        {biCall("___nop0000", nullptr), 1, "\tnop\n"},
        {biCall("___nopf000", nullptr), 1, "\tnopf000\n"},
        {biCall("___nopffff", nullptr), 1, "\tnopffff\n"},
    };
    std::vector<std::string> pieces;
    for (const auto &c : cases)
        pieces.push_back(rtGen(c.call));
    std::string failure;
    const std::vector<uint64_t> got = biCycles("\tmovlw\t7\n\tmovwf\t_cuc,c\n", pieces, &failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(got.size(), std::size(cases));
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i], cases[i].cycles) << pieces[i];
        EXPECT_NE(pieces[i].find(cases[i].text), std::string::npos) << pieces[i];
    }
    EXPECT_EQ(cg_count("(712)"), 0);
}

// The software breakpoint and the operations of a test core stop the core
// at their instruction words; the exit operations leave their code in W.
TEST_P(RulesTest, BreakpointAndTestCoreOperationsStopTheCore)
{
    struct {
        const char *name;
        uint16_t word;
        int w; // -1: any
    } cases[] = {
        {"___builtin_software_breakpoint", 0x00E0, -1},
        {"___builtin_qv8core_special_op", 0x0071, -1},
        {"___builtin_qv8core_exit_pass", 0x0072, 0},
        {"___builtin_qv8core_exit_fail", 0x0072, 1},
    };
    for (const auto &c : cases) {
        const std::string code = rtGen(biCall(c.name, nullptr));
        ScratchDir dir;
        zsim_runopts_t opts;
        const zsim_result_t r = zsim_runSource(dir.path(), "p", "\tpsect text\n\tmovlw\t5\n" + code + "\tsleep\n", opts);
        ASSERT_TRUE(r.built) << r.messages << code;
        EXPECT_EQ(r.stop, ZSIM_BAD_INSTRUCTION) << c.name << "\n" << code;
        EXPECT_EQ(r.fault_word, c.word) << c.name << "\n" << code;
        if (c.w >= 0) {
            EXPECT_EQ(r.w, c.w) << c.name;
        }
    }
    EXPECT_EQ(cg_count("(712)"), 0);
}

namespace {

// An SFR at its absolute address in the SFR space, and a volatile global.
sym_varspace_t biSfrSpace;

void biDeclareSfr(const char *name, const char *type, uint32_t addr)
{
    sym_symbol_t *s = declareVar(name, type, 'g');
    biSfrSpace.v_name = "sfr";
    biSfrSpace.v_kind = 1;
    biSfrSpace.v_ram = 1;
    biSfrSpace.v_bank = BANK_ACCESS;
    s->s_space = &biSfrSpace;
    s->s_addr = addr;
    s->s_flags |= ABSADDR;
    rtVars.push_back({name, addr, 1});
}

// The code of statements in order.
std::string biGen(std::initializer_list<trees_node_t *> stmts)
{
    std::string code;
    for (trees_node_t *s : stmts)
        code += rtGen(s);
    return code;
}

} // namespace

// W at its SFR address is changed in W itself (a rule that loads W on the
// way to W would lose it); accesses of an SFR inside the --volsfrs= ranges
// and of volatile objects carry their comments, others none.
TEST_P(RulesTest, WregAndVolatileAccessRun)
{
    // The device's access SFRs make W's address the access bank's.
    chip_info_t chip = cg_zep18Chip();
    cg_chip = &chip;
    struct Restore {
        ~Restore()
        {
            cg_chip = nullptr;
            volsfrRanges = nullptr;
        }
    } restore;
    biDeclareSfr("_WREG", "Vuc", 0xFE8);
    biDeclareSfr("_PORTB", "Vuc", 0xF81);
    declareVar("_vv", "Vuc", 'g');
    rtPlace("_vv", 0x18, 1);
    lists_addRangePaged(&volsfrRanges, 0xF80, 0xFFF, 0, 0);
    auto w = [] { return rtId("_WREG"); };
    auto to = [](trees_node_t *l, trees_node_t *r) { return cgNode(ASSIGN, "uc", l, r); };
    auto op = [](uint32_t o, trees_node_t *l, trees_node_t *r) { return cgNode(o, "uc", l, r); };
    std::vector<RtCase> cases;
    auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want) {
        RtCase c;
        c.inits = {{"_buc", 0x23}};
        c.code = code;
        c.result = result;
        c.want = want;
        c.what = what;
        cases.push_back(c);
    };
    add("W = constant, x = W", biGen({to(w(), rtConst(0x5A, "uc")), to(rtId("_cuc"), w())}), "_cuc", 0x5A);
    add("W = x", biGen({to(w(), rtId("_buc")), to(rtId("_cuc"), w())}), "_cuc", 0x23);
    const struct {
        uint32_t op;
        uint64_t withConst, withVar; // W = 0x71 op 0x0F, op _buc
    } ops[] = {
        {ASPLUS, 0x80, 0x94}, {ASMINUS, 0x62, 0x4E}, {ASAND, 0x01, 0x21}, {ASOR, 0x7F, 0x73}, {ASXOR, 0x7E, 0x52},
    };
    for (const auto &o : ops) {
        add(std::string("W ") + lex_opspell[o.op] + " constant",
            biGen({to(w(), rtConst(0x71, "uc")), op(o.op, w(), rtConst(0x0F, "uc")), to(rtId("_cuc"), w())}), "_cuc",
            o.withConst);
        add(std::string("W ") + lex_opspell[o.op] + " x",
            biGen({to(w(), rtConst(0x71, "uc")), op(o.op, w(), rtId("_buc")), to(rtId("_cuc"), w())}), "_cuc",
            o.withVar);
    }
    const std::string sfrStore = rtGen(to(rtId("_PORTB"), rtConst(0x3C, "uc")));
    const std::string sfrRead = rtGen(to(rtId("_cuc"), rtId("_PORTB")));
    const std::string volStore = rtGen(to(rtId("_vv"), rtId("_buc")));
    const std::string plain = rtGen(to(rtId("_cuc"), rtConst(0, "uc")));
    add("SFR store and read", sfrStore + rtGen(to(rtId("_PORTB"), rtConst(0x3C, "uc"))) + sfrRead, "_cuc", 0x3C);
    add("volatile store", volStore, "_vv", 0x23);
    rtRun(cases, "W and volatile access");
    EXPECT_NE(sfrStore.find("movwf\t(3969)^0f00h,c\t;volsfr"), std::string::npos) << sfrStore;
    EXPECT_NE(sfrRead.find("\t;volsfr"), std::string::npos) << sfrRead;
    EXPECT_NE(volStore.find("\t;volatile"), std::string::npos) << volStore;
    EXPECT_EQ(plain.find(";vol"), std::string::npos) << plain;
    EXPECT_NE(rtGen(to(w(), rtConst(1, "uc"))).find("\t;volsfr"), std::string::npos);
    // Outside the ranges the SFR is only volatile.
    volsfrRanges = nullptr;
    EXPECT_NE(rtGen(to(rtId("_PORTB"), rtConst(0x3C, "uc"))).find("\t;volatile"), std::string::npos);
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Inside a minzor function the bank selection tracks its owner: a change
// of object forces a movlb even in the bank already selected, which the
// assembler's optimiser keeps; outside such functions the bank alone
// counts. Both run to the same results.
TEST_P(RulesTest, MinzorFunctionsSelectTheirBanksByOwner)
{
    sym_symbol_t *mz = declareVar("_mz", "A(v", 'g');
    sym_symbol_t *plain = declareVar("_pl", "(v", 'g');
    ASSERT_TRUE(symIsMinzor(mz));
    auto stmts = [] {
        return std::vector<trees_node_t *>{
            cgNode(ASSIGN, "uc", rtId("_auc"), rtConst(0x11, "uc")),
            cgNode(ASSIGN, "ui", rtId("_aui"), rtConst(0x2233, "ui")),
            cgNode(ASSIGN, "uc", rtId("_asc"), rtConst(0x44, "uc")),
            cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(PLUS, "uc", rtId("_auc"), rtConst(1, "uc"))),
        };
    };
    std::vector<RtCase> cases;
    std::string texts[2];
    for (sym_symbol_t *fn : {mz, plain}) {
        cg_curfunc = fn;
        std::string code;
        for (trees_node_t *s : stmts())
            code += rtGen(s);
        texts[fn == mz ? 0 : 1] = code;
        const struct {
            const char *name;
            uint64_t want;
            uint32_t size;
        } results[] = {{"_auc", 0x12, 1}, {"_aui", 0x2233, 2}, {"_asc", 0x44, 1}};
        for (const auto &[name, want, size] : results) {
            RtCase c;
            c.inits = {{"_auc", 0}, {"_aui", 0}, {"_asc", 0}};
            c.code = code;
            c.result = name;
            c.want = want;
            c.wantSize = size;
            c.what = std::string(symName(fn)) + " " + name;
            cases.push_back(c);
        }
    }
    cg_curfunc = nullptr;
    rtRun(cases, "minzor banking");
    // Three objects in one bank: three forced selections (the first for
    // the access bank's objects too), none outside.
    size_t forced = 0;
    for (size_t at = texts[0].find("force"); at != std::string::npos; at = texts[0].find("force", at + 1))
        forced++;
    EXPECT_GE(forced, 3u) << texts[0];
    EXPECT_NE(texts[0].find("asmopt push\nasmopt off\n\tmovlb"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1].find("force"), std::string::npos) << texts[1];
    EXPECT_EQ(cg_count("(712)"), 0);
}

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
// y - z as the folding leaves it, -z + y: across the borrow of each byte,
// and with x the subtrahend itself (x = y - x).
TEST_P(RulesTest, FoldedDifferencesRun)
{
    const uint64_t pairs[][2] = {{100, 200}, {0x80, 1}, {0x10000, 1}, {0x12345678, 0x0FEDCBA9}, {0, 0xFFFFFFFF}};
    std::vector<RtCase> cases;
    for (const RtType &t : RT_TYPES)
        for (const auto &p : pairs)
            for (int form = 0; form < 3; form++) {
                // -z + y, -x + y into x, -z + constant
                const int64_t a = rtValue(p[0], t.size, t.isSigned), b = rtValue(p[1], t.size, t.isSigned);
                RtCase c;
                c.inits = {{rtName("_a", t), form == 1 ? p[1] : 0xA5A5A5A5}, {rtName("_b", t), p[0]}, {rtName("_c", t), p[1]}};
                const char *z = form == 1 ? "_a" : "_c";
                trees_node_t *y = form == 2 ? rtConst(a, t.p1) : rtId(rtName("_b", t));
                c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(rtName("_a", t)),
                                      cgNode(PLUS, t.p1, cgNode(NEG, t.p1, rtId(rtName(z, t))), y)));
                c.result = rtName("_a", t);
                c.want = rtApply(MINUS, a, b);
                c.wantSize = t.size;
                c.what = std::string(t.p1) + " -z + y form " + std::to_string(form);
                cases.push_back(c);
            }
    rtRun(cases, "folded differences");
    EXPECT_EQ(cg_count("(712)"), 0);

    const LlEnabled enabled;
    llDeclare(GetParam());
    std::vector<RtCase> wide;
    for (const LlType &t : LL_TYPES)
        for (uint64_t v : LL_VALUES)
            for (const bool constant : {false, true}) {
                RtCase c;
                c.inits = {{llName("_a", t), 0x5A5A5A5A5A5A5A5A}, {llName("_b", t), 0x0123456789ABCDEF}, {llName("_c", t), v}};
                trees_node_t *y = constant ? rtConst(0x0123456789ABCDEF, t.p1) : rtId(llName("_b", t));
                c.code = rtGen(cgNode(ASSIGN, t.p1, rtId(llName("_a", t)),
                                      cgNode(PLUS, t.p1, cgNode(NEG, t.p1, rtId(llName("_c", t))), y)));
                c.result = llName("_a", t);
                c.want = 0x0123456789ABCDEFull - v;
                c.wantSize = 8;
                c.what = std::string(t.p1) + (constant ? " -z + constant" : " -z + y");
                wide.push_back(c);
            }
    llRun(wide, "folded 64-bit differences");
    EXPECT_EQ(cg_count("(712)"), 0);
}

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
// an expression: each read is copied into a temporary first, so the one
// pointer register serves them in turn.
TEST_P(RulesTest, MemoryOperandsThroughTemporariesRun)
{
    rtDeclareArrays();
    rtDeclareConst();
    auto elem = [](const char *a, const char *index) { return rtIndexed(a, "uc", cgNode(CONV, "i", rtId(index))); };
    const uint32_t bi = 3, ci = 9;
    const uint64_t b3 = rtBarrValue(bi), b9 = rtBarrValue(ci);
    struct Form {
        trees_node_t *tree;
        const char *result;
        uint64_t want;
        uint32_t size;
        const char *what;
    };
    const Form forms[] = {
        {cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(PLUS, "uc", elem("_barr", "_buc"), elem("_barr", "_cuc"))), "_auc",
         (b3 + b9) & 0xFF, 1, "barr + barr"},
        {cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(MINUS, "uc", elem("_barr", "_buc"), elem("_ctbl", "_cuc"))), "_auc",
         (b3 - RT_CTBL[ci]) & 0xFF, 1, "barr - ctbl"},
        {cgNode(ASSIGN, "uc", rtId("_auc"), cgNode(XOR, "uc", elem("_ctbl", "_buc"), elem("_ctbl", "_cuc"))), "_auc",
         uint64_t{RT_CTBL[bi]} ^ RT_CTBL[ci], 1, "ctbl ^ ctbl"},
        {cgNode(ASSIGN, "uc", elem("_barr", "_buc"), cgNode(PLUS, "uc", elem("_barr", "_cuc"), rtConst(1, "uc"))),
         "barr_3", (b9 + 1) & 0xFF, 1, "barr = barr + 1"},
        // 4 bytes at byte offset 2: elements 1 and 2 of the int array.
        {cgNode(ASSIGN, "ul", rtId("_aul"),
                cgNode(PLUS, "ul", rtIndexed("_arr", "ul", cgNode(CONV, "i", rtId("_cuc"))), rtConst(1, "ul"))),
         "_aul", ((uint64_t{rtArrValue(2)} << 16 | rtArrValue(1)) + 1) & 0xFFFFFFFF, 4, "arr (4 bytes) + 1"},
    };
    std::vector<RtCase> cases;
    for (const Form &f : forms) {
        RtCase c;
        c.inits = {{"_buc", bi}, {"_cuc", f.size == 4 ? 2 : ci}};
        c.code = rtFillArrays() + rtGen(f.tree);
        c.result = f.result;
        c.want = f.want;
        c.wantSize = f.size;
        c.what = f.what;
        cases.push_back(c);
    }
    rtRun(cases, "memory operands through temporaries");
    EXPECT_EQ(cg_count("(712)"), 0);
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

    // The reentrant function's auto: no direct rule, no name printed; the
    // frame rules reach it through the stack pointer. An element of its
    // array at a variable index is reached through fsr0, set from the
    // stack pointer.
    sym_symbol_t *r = declareVar("g@a", "uc", 'a');
    r->s_owner = g;
    rtPlace("g@a", banked ? 0x4F0 : 0x1C, 1);
    sym_symbol_t *ra = declareVar("g@arr", "uc", 'a');
    ra->s_owner = g;
    trees_node_t *trees[] = {
        cgNode(ASSIGN, "uc", rtId("g@a"), rtConst(5, "uc")),
        cgNode(ASSIGN, "uc", rtId("_auc"), rtIndexed("g@arr", "uc", cgNode(CONV, "i", rtId("_buc")))),
    };
    const std::string framed = rtLowered(trees[0]);
    EXPECT_NE(framed.find("plusw1"), std::string::npos) << framed;
    EXPECT_EQ(framed.find("g@a"), std::string::npos) << framed;
    EXPECT_EQ(cg_count("(712)"), 0);
    const std::string out = rtLowered(trees[1]);
    EXPECT_NE(out.find("fsr1l"), std::string::npos) << out;
    EXPECT_EQ(out.find("g@arr"), std::string::npos) << out;
    EXPECT_EQ(cg_count("(712)"), 0);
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

    // A reentrant callee: the rules of the software stack call it, and
    // store nothing into an argument area.
    const std::string out = rtLowered(call(g, {}));
    EXPECT_EQ(out, "\tcall\t_g\n\n") << out;
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Calls with arguments and results: a byte parameter in W, 2-, 3- and
// 4-byte parameters and results, byte results widened, and calls inside
// the arguments of other calls. The callees are generated by the rules
// too: the entry store of the W parameter, a compound assignment and the
// return of the value.
struct RtFn {
    const char *name, *ret; // _name, the result's p1 type
    std::vector<std::pair<const char *, const char *>> params; // name, p1 type
    uint32_t op;       // what the body does to the first parameter
    int64_t k;         // with this constant, or the second parameter when 0
};

const RtFn RT_FNS[] = {
    {"_fw", "uc", {{"fw@x", "uc"}}, ASPLUS, 3},         {"_gw", "uc", {{"gw@x", "uc"}}, ASXOR, 0x5A},
    {"_fs", "c", {{"fs@x", "c"}}, ASMINUS, 1},           {"_f2", "ui", {{"f2@a", "ui"}, {"f2@b", "ui"}}, ASPLUS, 0},
    {"_h2", "ui", {{"h2@a", "ui"}, {"h2@b", "ui"}}, ASXOR, 0}, {"_g2", "i", {{"g2@a", "i"}, {"g2@b", "i"}}, ASMINUS, 0},
    {"_f4", "ul", {{"f4@a", "ul"}, {"f4@b", "ul"}}, ASPLUS, 0}, {"_f3", "utx", {{"f3@a", "utx"}, {"f3@b", "utx"}}, ASPLUS, 0},
    {"_fm", "uc", {{"fm@x", "uc"}, {"fm@y", "uc"}}, ASPLUS, 0},
};

const RtFn &rtFn(const std::string &name)
{
    for (const RtFn &f : RT_FNS)
        if (name == f.name)
            return f;
    ADD_FAILURE() << "no function " << name;
    return RT_FNS[0];
}

trees_node_t *rtWreg(const char *type)
{
    trees_node_t *r = cgNode(REG, type);
    r->t_val = 1;
    return r;
}

// The call as the reader's lowering leaves it: an argument statement per
// parameter, into W for a byte first parameter, else into the parameter.
trees_node_t *rtCall(const std::string &name, std::vector<trees_node_t *> args)
{
    const RtFn &f = rtFn(name);
    sym_symbol_t *fn = symLookup(f.name);
    trees_node_t *ca = cgNode(CALLARGS, nullptr, cgNode(EMPTY, nullptr));
    ca->t_callsym = fn;
    ca->t_args = vec_new();
    for (size_t i = 0; i < args.size(); i++) {
        const auto &[p, type] = f.params[i];
        const bool inW = i == 0 && (!std::strcmp(type, "uc") || !std::strcmp(type, "c"));
        trees_node_t *to = inW ? rtWreg(type) : nullptr;
        if (!to)
            to = cgNode(STAR, type, cgNode(PLUS, (std::string("*") + type).c_str(),
                                           cgNode(ADDROF, (std::string("*") + type).c_str(), rtId(p)), rtConst(0, "ux")));
        vec_insertAt(ca->t_args, cgNode(ASSIGN, type, to, args[i]), 0);
    }
    trees_node_t *c = cgNode(CALL, f.ret, rtId(f.name), ca);
    c->t_callsym = fn;
    return c;
}

// The callees' code, and their parameters placed from base up: each
// function's argument area starts at its first parameter.
std::string rtCallees(uint32_t base)
{
    std::string code = "\tgoto\tcallees_end\n";
    uint32_t at = base;
    for (const RtFn &f : RT_FNS) {
        sym_symbol_t *fn = declareVar(f.name, (std::string("(") + f.ret).c_str(), 'g');
        const uint32_t area = at;
        for (const auto &[p, type] : f.params) {
            sym_symbol_t *s = declareVar(p, type, 'p');
            s->s_owner = fn;
            const uint32_t size = typeSize(s->s_type);
            rtPlace(p, at, size);
            at += size;
        }
        at = (at + 1) & ~1u;
        sym_symbol_t *args = symArgBase(fn);
        rtPlace(symName(args), area, typeSize(typeParse(f.ret)));
        cg_curfunc = fn;
        const auto &[first, type] = f.params[0];
        code += std::string(f.name) + ":\n";
        const bool inW = typeSize(typeParse(type)) == 1;
        if (inW)
            code += rtGen(cgNode(ASSIGN, type, rtId(first), rtWreg(type)));
        code += rtGen(cgNode(f.op, type, rtId(first), f.k ? rtConst(f.k, type) : rtId(f.params[1].first)));
        code += rtGen(cgNode(FORCE, f.ret, rtId(first)));
        code += "\treturn\n";
        cg_curfunc = nullptr;
    }
    return code + "callees_end:\n";
}

TEST_P(RulesTest, CallArgumentsAndResultsRun)
{
    const std::string callees = rtCallees(GetParam() ? 0x4C0 : 0x00);
    std::vector<RtCase> cases;
    auto add = [&](const std::string &what, trees_node_t *stmt, const std::string &result, uint64_t want,
                   std::vector<std::pair<std::string, uint64_t>> inits) {
        RtCase c;
        c.inits = std::move(inits);
        c.code = rtLowered(stmt);
        c.result = result;
        c.want = want;
        c.wantSize = rtVar(result).size;
        c.what = what;
        cases.push_back(c);
    };
    for (uint64_t v : {uint64_t{0}, uint64_t{0x7F}, uint64_t{0x80}, uint64_t{0xFF}, uint64_t{0x12345678},
                       uint64_t{0xFFFFFFFF}}) {
        const std::string vs = " " + std::to_string(v);
        const std::vector<std::pair<std::string, uint64_t>> in = {
            {"_auc", 0xA5}, {"_aui", 0xA5A5}, {"_asi", 0xA5A5}, {"_aul", 0xA5A5A5A5}, {"_asl", 0xA5A5A5A5},
            {"_aut", 0xA5A5A5}, {"_buc", v},  {"_bui", v},     {"_bsi", v},          {"_bul", v},
            {"_but", v},        {"_bsc", v},  {"_cuc", 0x34}, {"_cui", 0x1234}, {"_csi", 0x1234},    {"_cul", 0x89ABCDEF},
            {"_cut", 0xABCDEF}};
        const uint8_t b = static_cast<uint8_t>(v);
        add("fw(b) in W" + vs, cgNode(ASSIGN, "uc", rtId("_auc"), rtCall("_fw", {rtId("_buc")})), "_auc",
            uint8_t(b + 3), in);
        add("fw(constant) in W" + vs,
            cgNode(ASSIGN, "uc", rtId("_auc"), rtCall("_fw", {rtConst(static_cast<int64_t>(b), "uc")})), "_auc",
            uint8_t(b + 3), in);
        add("fw(gw(b))" + vs, cgNode(ASSIGN, "uc", rtId("_auc"), rtCall("_fw", {rtCall("_gw", {rtId("_buc")})})),
            "_auc", uint8_t((b ^ 0x5A) + 3), in);
        // W is loaded after the parameter in memory, from a call too.
        add("fm(b, c)" + vs, cgNode(ASSIGN, "uc", rtId("_auc"), rtCall("_fm", {rtId("_buc"), rtId("_cuc")})), "_auc",
            uint8_t(b + 0x34), in);
        add("fm(b, constant)" + vs,
            cgNode(ASSIGN, "uc", rtId("_auc"), rtCall("_fm", {rtId("_buc"), rtConst(0x61, "uc")})), "_auc",
            uint8_t(b + 0x61), in);
        add("fm(gw(b), c)" + vs,
            cgNode(ASSIGN, "uc", rtId("_auc"), rtCall("_fm", {rtCall("_gw", {rtId("_buc")}), rtId("_cuc")})), "_auc",
            uint8_t((b ^ 0x5A) + 0x34), in);
        add("f2(b, constant)" + vs,
            cgNode(ASSIGN, "ui", rtId("_aui"), rtCall("_f2", {rtId("_bui"), rtConst(0x0101, "ui")})), "_aui",
            (v + 0x0101) & 0xFFFF, in);
        add("f2(constant, c)" + vs,
            cgNode(ASSIGN, "ui", rtId("_aui"),
                   rtCall("_f2", {rtConst(static_cast<int64_t>(v & 0xFFFF), "ui"), rtId("_cui")})),
            "_aui", (v + 0x1234) & 0xFFFF, in);
        add("g2(b, c) signed" + vs, cgNode(ASSIGN, "i", rtId("_asi"), rtCall("_g2", {rtId("_bsi"), rtId("_csi")})),
            "_asi", (v - 0x1234) & 0xFFFF, in);
        add("f2(h2(b, constant), c)" + vs,
            cgNode(ASSIGN, "ui", rtId("_aui"),
                   rtCall("_f2", {rtCall("_h2", {rtId("_bui"), rtConst(0x0F0F, "ui")}), rtId("_cui")})),
            "_aui", ((v ^ 0x0F0F) + 0x1234) & 0xFFFF, in);
        add("f2(b, h2(c, constant))" + vs,
            cgNode(ASSIGN, "ui", rtId("_aui"),
                   rtCall("_f2", {rtId("_bui"), rtCall("_h2", {rtId("_cui"), rtConst(0x00FF, "ui")})})),
            "_aui", (v + (0x1234 ^ 0x00FF)) & 0xFFFF, in);
        add("f4(b, c)" + vs, cgNode(ASSIGN, "ul", rtId("_aul"), rtCall("_f4", {rtId("_bul"), rtId("_cul")})), "_aul",
            (v + 0x89ABCDEF) & 0xFFFFFFFF, in);
        add("f3(b, c)" + vs, cgNode(ASSIGN, "utx", rtId("_aut"), rtCall("_f3", {rtId("_but"), rtId("_cut")})),
            "_aut", (v + 0xABCDEF) & 0xFFFFFF, in);
        // Byte results widened by their signedness.
        add("(ui)fw(b)" + vs, cgNode(ASSIGN, "ui", rtId("_aui"), cgNode(CONV, "ui", rtCall("_fw", {rtId("_buc")}))),
            "_aui", uint8_t(b + 3), in);
        add("(i)fs(b)" + vs, cgNode(ASSIGN, "i", rtId("_asi"), cgNode(CONV, "i", rtCall("_fs", {rtId("_bsc")}))),
            "_asi", static_cast<uint64_t>(static_cast<int8_t>(b - 1)) & 0xFFFF, in);
        add("(ul)fw(b)" + vs, cgNode(ASSIGN, "ul", rtId("_aul"), cgNode(CONV, "ul", rtCall("_fw", {rtId("_buc")}))),
            "_aul", uint8_t(b + 3), in);
        add("(l)fs(b)" + vs, cgNode(ASSIGN, "l", rtId("_asl"), cgNode(CONV, "l", rtCall("_fs", {rtId("_bsc")}))),
            "_asl", static_cast<uint64_t>(static_cast<int8_t>(b - 1)) & 0xFFFFFFFF, in);
    }
    cases[0].code = callees + cases[0].code;
    rtRun(cases, "call arguments and results");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// Byte results computed into W by the return, compares stored as
// converted values, masked bits tested, and copies shifted by a variable
// count, the destination being the count too.
TEST_P(RulesTest, ReturnsConvertedCompareAndShiftedCopiesRun)
{
    std::vector<RtCase> cases;
    uint32_t label = 9500;
    auto add = [&](const std::string &what, const std::string &code, const std::string &result, uint64_t want,
                   std::vector<std::pair<std::string, uint64_t>> inits, uint32_t size = 1) {
        RtCase c;
        c.inits = std::move(inits);
        c.code = code;
        c.result = result;
        c.want = want;
        c.wantSize = size;
        c.what = what;
        cases.push_back(c);
    };
    for (uint64_t v : {uint64_t{0}, uint64_t{1}, uint64_t{0x7F}, uint64_t{0x80}, uint64_t{0xFF}}) {
        const std::string vs = " " + std::to_string(v);
        const uint8_t b = static_cast<uint8_t>(v), c = 0x35;
        const std::vector<std::pair<std::string, uint64_t>> in = {{"_buc", v}, {"_cuc", c}, {"_bui", v * 0x101}};
        struct Op {
            uint32_t op;
            const char *name;
            uint8_t (*f)(uint8_t, uint8_t);
        } ops[] = {{PLUS, "+", [](uint8_t x, uint8_t y) { return uint8_t(x + y); }},
                   {MINUS, "-", [](uint8_t x, uint8_t y) { return uint8_t(x - y); }},
                   {AND, "&", [](uint8_t x, uint8_t y) { return uint8_t(x & y); }},
                   {OR, "|", [](uint8_t x, uint8_t y) { return uint8_t(x | y); }},
                   {XOR, "^", [](uint8_t x, uint8_t y) { return uint8_t(x ^ y); }}};
        for (const Op &o : ops) {
            add(std::string("return b ") + o.name + " c" + vs,
                rtGen(cgNode(FORCE, "uc", cgNode(o.op, "uc", rtId("_buc"), rtId("_cuc")))), "", o.f(b, c), in);
            add(std::string("return b ") + o.name + " constant" + vs,
                rtGen(cgNode(FORCE, "uc", cgNode(o.op, "uc", rtId("_buc"), rtConst(0x93, "uc")))), "", o.f(b, 0x93),
                in);
        }
        add("return ~b" + vs, rtGen(cgNode(FORCE, "uc", cgNode(COMPL, "uc", rtId("_buc")))), "", uint8_t(~b), in);
        add("return -b" + vs, rtGen(cgNode(FORCE, "uc", cgNode(NEG, "uc", rtId("_buc")))), "", uint8_t(-b), in);
        add("return (uc)w" + vs, rtGen(cgNode(FORCE, "uc", cgNode(CONV, "uc", rtId("_bui")))), "", b, in);
        add("return b < c" + vs,
            rtGen(cgNode(FORCE, "uc", cgNode(LT, "uc", rtId("_buc"), rtId("_cuc")))), "", b < c, in);
        for (const char *t : {"uc", "ui", "ul"}) {
            const std::string x = std::string("_a") + (t[1] == 'c' ? "uc" : t[1] == 'i' ? "ui" : "ul");
            add(std::string("(") + t + ")(b >= c)" + vs,
                rtGen(cgNode(ASSIGN, t, rtId(x), cgNode(CONV, t, cgNode(GE, "b", rtId("_buc"), rtId("_cuc"))))), x,
                b >= c, {{"_buc", v}, {"_cuc", c}, {x, 0xA5A5A5A5}}, rtVar(x).size);
        }
        for (uint32_t op : {EQ, NE}) {
            const uint32_t l = label++;
            const bool taken = ((b & 0x81) == 0) == (op == EQ);
            add(std::string("b & 0x81 ") + lex_opspell[op] + " 0" + vs,
                rtGen(cgNode(CBRANCH, nullptr,
                             cgNode(op, "b", cgNode(AND, "uc", rtId("_buc"), rtConst(0x81, "uc")), rtConst(0, "uc")),
                             rtConst(l, "i"))) +
                    rtTaken(l),
                "", taken, in);
        }
    }
    // x = y << n and x = y >> n for each size, n from 0 to past the width.
    for (const RtType &t : RT_TYPES) {
        const std::string a = rtName("_a", t), bb = rtName("_b", t);
        const uint64_t y = 0x87654321;
        for (uint64_t n : {uint64_t{0}, uint64_t{1}, uint64_t{7}, uint64_t{8 * t.size - 1}}) {
            for (uint32_t op : {SHL, SHR}) {
                const int64_t sy = rtValue(y, t.size, t.isSigned);
                const uint64_t want = op == SHL ? static_cast<uint64_t>(sy) << n : static_cast<uint64_t>(sy >> n);
                add(a + " = " + bb + " " + lex_opspell[op] + " " + std::to_string(n),
                    rtGen(cgNode(ASSIGN, t.p1, rtId(a), cgNode(op, t.p1, rtId(bb), rtId("_cuc")))), a, want,
                    {{bb, y}, {"_cuc", n}, {a, 0xA5A5A5A5}}, t.size);
            }
        }
    }
    // The count is the destination: read before the copy overwrites it.
    add("c = b << c", rtGen(cgNode(ASSIGN, "uc", rtId("_cuc"), cgNode(SHL, "uc", rtId("_buc"), rtId("_cuc")))),
        "_cuc", 0x0C, {{"_buc", 0x03}, {"_cuc", 2}});
    rtRun(cases, "returns, converted compares, shifted copies");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A const pointer set to a string's address, and strlen by a condition
// that reads *p++ itself (while (*p++) n++;): the count, and p one past
// the terminating zero.
TEST_P(RulesTest, ConstPointerSetAndSteppedInAConditionRun)
{
    rtDeclareConst();
    rtDeclareCodePtrs(GetParam());
    std::vector<RtCase> cases;
    for (uint32_t size : {1u, 2u}) {
        const std::string p = size == 1 ? "_cp1" : "_cp2";
        trees_node_t *str = cgNode(ADDROF, "*Cuc", rtId("_cstr"));
        str->t_point = pointNewAnon();
        ptrflags_add(str->t_point, PF_CODEM);
        const std::string set = rtGen(cgNode(ASSIGN, "*Cuc", rtCodePtr(size), str));
        // Each case its own labels.
        auto loop = [size](uint32_t top) {
            const uint32_t done = top + 1, body = top + 2;
            trees_node_t *inc = cgNode(POSTINC, nullptr, rtCodePtr(size), rtConst(1, "i"));
            inc->t_type = inc->t_left->t_type;
            return rtGen(cgNode(ASSIGN, "uc", rtId("_auc"), rtConst(0, "uc"))) +
                   rtGen(cgNode(LABEL, nullptr, rtConst(top, "i"))) +
                   rtGen(cgNode(CBRANCH, nullptr, cgNode(NE, "uc", cgNode(STAR, "uc", inc), rtConst(0, "uc")),
                                rtConst(body, "i"))) +
                   rtGen(cgNode(JUMP, nullptr, rtConst(done, "i"))) + rtGen(cgNode(LABEL, nullptr, rtConst(body, "i"))) +
                   rtGen(cgNode(ASPLUS, "uc", rtId("_auc"), rtConst(1, "uc"))) +
                   rtGen(cgNode(JUMP, nullptr, rtConst(top, "i"))) + rtGen(cgNode(LABEL, nullptr, rtConst(done, "i")));
        };
        RtCase c;
        c.inits = {{p, 0xA5A5}};
        c.code = set + loop(9600 + 8 * size);
        c.result = "_auc";
        c.want = strlen(RT_CSTR);
        c.what = p + " = \"...\"; while (*p++) n++";
        cases.push_back(c);
        // p ends one past the zero: W = p's low byte ^ low(_cstr + 13), and
        // for 2 bytes the high byte's too.
        RtCase e;
        e.inits = c.inits;
        e.code = set + loop(9604 + 8 * size) + "\tmovff\t" + rtHex(rtVar(p).addr) + ",wreg\n\txorlw\tlow(_cstr+" +
                 std::to_string(strlen(RT_CSTR) + 1) + ")\n";
        if (size == 2)
            e.code += "\tbnz\tpe" + p + "\n\tmovff\t" + rtHex(rtVar(p).addr + 1) + ",wreg\n\txorlw\thigh(_cstr+" +
                      std::to_string(strlen(RT_CSTR) + 1) + ")\npe" + p + ":\n";
        e.want = 0;
        e.what = p + " after the loop";
        cases.push_back(e);
    }
    rtRun(cases, "const pointer set and stepped");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// y - x in the form the statement passes leave it, -x + y, for each size;
// the destination also one of the operands.
TEST_P(RulesTest, SubtractionAsANegatedAdditionRuns)
{
    std::vector<RtCase> cases;
    for (const RtType &t : RT_TYPES) {
        const std::string a = rtName("_a", t), b = rtName("_b", t), c = rtName("_c", t);
        const uint64_t mask = t.size == 4 ? 0xFFFFFFFFu : (uint64_t{1} << (8 * t.size)) - 1;
        for (const auto &[y, x] : {std::pair<uint64_t, uint64_t>{0x12345678, 0x00000079},
                                   {0x00000001, 0x80000002}, {0x7F7F7F7F, 0x7F7F7F7F}}) {
            for (int dest = 0; dest < 3; dest++) {
                const std::string d = dest == 0 ? a : dest == 1 ? b : c;
                RtCase k;
                k.inits = {{b, x}, {c, y}};
                if (dest == 0)
                    k.inits.push_back({a, 0xA5A5A5A5});
                k.code = rtGen(cgNode(ASSIGN, t.p1, rtId(d),
                                      cgNode(PLUS, t.p1, cgNode(NEG, t.p1, rtId(b)), rtId(c))));
                k.result = d;
                k.wantSize = t.size;
                k.want = (y - x) & mask;
                k.what = d + " = -" + b + " + " + c + " at " + std::to_string(y) + ", " + std::to_string(x);
                cases.push_back(k);
            }
        }
    }
    rtRun(cases, "-x + y");
    EXPECT_EQ(cg_count("(712)"), 0);
}

// A switch on a byte widened to a word, as the front end leaves switch (c)
// and switch ((unsigned int)c): lowered as the pipeline does, on the byte
// where every case fits it, else on the word. Case values past the byte's
// range never match its low byte, and a signed byte widened to unsigned
// reaches only 0..127 and 65408..65535.
TEST_P(RulesTest, SwitchOnAPromotedByteRuns)
{
    struct Shape {
        const char *var, *conv;
        std::vector<int64_t> caseValues, values;
    };
    const Shape shapes[] = {
        {"_buc", "i", {3, 5, 0xFF}, {0, 3, 4, 5, 0xFE, 0xFF}},
        {"_bsc", "i", {-2, 3, 127}, {-128, -2, 0, 3, 5, 127}},
        {"_buc", "i", {3, 0x103, 0xFF}, {3, 0xFF, 0}},
        {"_bsc", "i", {0xFF, -1, 0x80}, {-1, -128, 1}},
        {"_bsc", "ui", {3, 127}, {3, 127, -1}},
        {"_bsc", "ui", {0xFF, 0xFFFF, 0xFF80}, {-1, -128, 1}},
    };
    std::vector<RtCase> cases;
    uint32_t label = 21000;
    for (const Shape &sh : shapes) {
        const bool isSigned = sh.var == std::string("_bsc");
        for (int64_t v : sh.values) {
            const uint32_t deflabel = label++, done = label++;
            std::vector<uint32_t> labels;
            trees_node_t *list = rtConst(deflabel, "i");
            for (size_t i = 0; i < sh.caseValues.size(); i++)
                labels.push_back(label++);
            for (size_t i = sh.caseValues.size(); i-- > 0;)
                list = cgNode(COMMA, nullptr,
                              cgNode(CBRANCH, nullptr, rtConst(sh.caseValues[i], sh.conv), rtConst(labels[i], "i")),
                              list);
            // The conversion as the p1 reader builds it, with its type operand.
            trees_node_t *conv = cgNode(CONV, sh.conv, rtId(sh.var));
            conv->t_right = nodeNewType(conv->t_type);
            trees_node_t *sw = cgNode(SWITCH, sh.conv, conv, list);
            sw->t_record = SWITCH_AUTO;
            RtCase c;
            c.inits = {{sh.var, static_cast<uint64_t>(v) & 0xFF}};
            c.code = rtLowered(sw);
            for (size_t i = 0; i < labels.size(); i++)
                c.code += "l" + std::to_string(labels[i]) + ":\n\tmovlw\t" + std::to_string(i + 1) + "\n\tgoto\tl" +
                          std::to_string(done) + "\n";
            c.code += "l" + std::to_string(deflabel) + ":\n\tmovlw\t0\nl" + std::to_string(done) + ":\n";
            // The word the C value converts to.
            const int64_t byte = isSigned ? static_cast<int8_t>(v & 0xFF) : (v & 0xFF);
            c.want = 0;
            for (size_t i = 0; i < sh.caseValues.size(); i++)
                if (((byte ^ sh.caseValues[i]) & 0xFFFF) == 0)
                    c.want = i + 1;
            c.what = std::string("switch ((") + sh.conv + ")" + sh.var + ") at " + std::to_string(v);
            cases.push_back(c);
        }
    }
    rtRun(cases, "switches on promoted bytes");
    EXPECT_EQ(cg_count("(712)"), 0);
    EXPECT_EQ(cg_count("(696)"), 0);
    for (const auto &line : cg_lines)
        ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Placement, RulesTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Banked" : "Access"; });

} // namespace
