// The test front end as the driver runs it, as "p1" and "clang": its
// contract, its conversions and refusals, and the code generator's reader
// over what it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_install.h"

namespace fs = std::filesystem;

namespace {

std::string slurpFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CfeProgram : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8cfe-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        inst = lay_out_test_installation(root + "/inst", QV8_VERSION_DIR, {"zepc18", "macrion", "cgzep18"},
                                         {"p1", "clang"}, QV8_CFE);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    void SetUp() override
    {
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        dir = w.dir;
    }
    void write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
    bool exists(const std::string &name) const { return fs::exists(dir + "/" + name); }
    std::string read(const std::string &name) const { return slurpFile(dir + "/" + name); }
    Outcome zepc18(std::vector<std::string> args, const std::string &chip = "18F452")
    {
        args.insert(args.begin(), "--chip=" + chip);
        return run_program(inst.zep_bin + "/zepc18", args, dir);
    }
    // The front end run directly as clang on t.c, giving t.p1.
    Outcome clang(const std::string &source, std::vector<std::string> extra = {})
    {
        write("t.c", source);
        fs::remove(dir + "/t.p1");
        std::vector<std::string> args = {"-S", "t.c", "-ot.p1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_program(inst.zep_bin + "/clang", args, dir);
    }
    // The test installation holds no assembler: a run that gets past the
    // code generator stops where the driver starts it.
    static bool isAssemblerStart(const std::string &line)
    {
        return line.rfind("(900) exec failed: ", 0) == 0 && line.size() >= 8 &&
               line.compare(line.size() - 8, 8, "/aszep18") == 0;
    }
    // What the code generator said of its own, beyond stopping where its
    // back end cannot go yet: code the rules do not select (712) or a
    // program without main.
    static std::string ownMessages(const std::string &said)
    {
        std::string other;
        std::istringstream in(said);
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, std::regex("^\\([0-9]+\\)")))
                continue;
            if (line.rfind("(1091) main function \"_main\" not defined", 0) == 0 || isAssemblerStart(line) ||
                line.rfind("(908) exit status", 0) == 0)
                continue;
            other += line + "\n";
        }
        return other;
    }
    // The run stopped only where the back end cannot go yet.
    static void expectReadWhole(const Outcome &r)
    {
        const std::string said = r.out + r.err;
        if (r.status != 0) {
            EXPECT_TRUE(said.find(": (712) can't generate code for this expression") != std::string::npos ||
                        said.find("(1091) main function \"_main\" not defined") != std::string::npos ||
                        said.find("/aszep18\n") != std::string::npos)
                << said;
        }
        EXPECT_EQ(ownMessages(said), "") << said;
        EXPECT_EQ(said.find(": error:"), std::string::npos) << said;
        EXPECT_EQ(said.find(": warning:"), std::string::npos) << said;
    }

    static std::string root;
    static test_install_t inst;
    std::string dir;
};
std::string CfeProgram::root;
test_install_t CfeProgram::inst;

const char *const sample = "#include \"u.h\"\n"
                           "#include <stdio.h>\n"
                           "struct pair { int a; char b[2]; };\n"
                           "struct pair p = { 1, { 2, 3 } };\n"
                           "const char *name = \"zep\";\n"
                           "short long wide;\n"
                           "unsigned short long uwide = 70000;\n"
                           "static int count = LIMIT;\n"
                           "int add(int x, int y) { return x + y + p.b[1]; }\n"
                           "void main(void) { while (count) count = add(count, -1); wide = count; }\n";

TEST_F(CfeProgram, ThroughTheDriverAsP1AndAsClang)
{
    write("u.h", "#define LIMIT 4\n");
    write("t.c", sample);
    Outcome r = zepc18({"t.c"});
    EXPECT_TRUE(exists("t.p1")) << r.out << r.err;
    expectReadWhole(r);
    const std::string c90 = read("t.p1");
    EXPECT_NE(c90.find("[v _wide `m 1 e ]"), std::string::npos) << c90;
    EXPECT_NE(c90.find("[v _uwide `um 1 e ]"), std::string::npos) << c90;

    fs::remove(dir + "/t.p1");
    r = zepc18({"--std=c99", "t.c"});
    EXPECT_TRUE(exists("t.p1")) << r.out << r.err;
    expectReadWhole(r);
    // The same program either way, but for what macrion's stdio.h declares.
    const std::string c99 = read("t.p1");
    EXPECT_EQ(c99.substr(c99.find("[s S1")), c90.substr(c90.find("[s S1")));
    // The source and its user header; the installation's are system headers.
    const std::string rule = read("t.d");
    EXPECT_NE(rule.find("t.p1: t.c"), std::string::npos) << rule;
    EXPECT_NE(rule.find("u.h"), std::string::npos) << rule;
    EXPECT_EQ(rule.find("stdio.h"), std::string::npos) << rule;
    EXPECT_EQ(rule.find("language_support.h"), std::string::npos) << rule;
}

TEST_F(CfeProgram, RefusalsAndBadInput)
{
    struct Case {
        const char *source;
        const char *at; // file:line:column
        const char *what;
    };
    const Case cases[] = {
        {"void g(int n)\n{\n    int a[n];\n    a[0] = 1;\n}\n", "t.c:3:9", "a variable length array"},
        {"_Complex double z;\n", "t.c:1:17", "_Complex"},
        {"int i;\n_Atomic int a;\n", "t.c:2:13", "_Atomic"},
        {"_Thread_local int t;\n", "t.c:1:1", "_Thread_local"},
        {"int f(void) { return L'a'; }\n", "t.c:1:22", "a wide literal"},
        {"const int *w = (const int *)L\"ab\";\n", "t.c:1:29", "a wide literal"},
        {"int f(void) { return ({ 1; }); }\n", "t.c:1:22", "a statement expression"},
        {"void f(void) { void *p = &&x; x: ; }\n", "t.c:1:26", "a label address"},
        {"int f(void)\n{\n    int g(void) { return 1; }\n    return 2;\n}\n", "t.c:3:17", "a nested function"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        Outcome r = clang(c.source);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string(c.at) + ": error: " + c.what + " is not supported by the test front end"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(exists("t.p1"));
    }
    // Through the driver too, as p1.
    write("t.c", "int i;\n_Complex float f;\n");
    Outcome r = zepc18({"t.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("t.c:2:16: error: _Complex is not supported by the test front end"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_FALSE(exists("t.p1"));

    // clang's own diagnostic for a syntax error; nothing written.
    r = clang("int x = ;\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.c:1:9: error: expected expression"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("t.p1"));
    // A warning counts only under -Werror, and -w silences it.
    const char *warns = "int f(void) { int x; return (x, 1); }\n";
    r = clang(warns);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning:"), std::string::npos) << r.err;
    r = clang(warns, {"-w"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = clang(warns, {"-Werror"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists("t.p1"));

    for (const char *option : {"-E", "-dM", "--language=assembler-with-cpp", "-fnosuch"}) {
        r = clang("int x;\n", {option});
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_NE(r.err.find(std::string("cfe: unsupported option ") + option), std::string::npos) << r.err;
    }
    r = run_program(inst.zep_bin + "/clang", {"-S", "missing.c", "-omissing.p1"}, dir);
    EXPECT_EQ(r.status, 2);
    r = run_program(inst.zep_bin + "/p1", {"-v", "missing.pre", "missing.p1", "work"}, dir);
    EXPECT_EQ(r.status, 2);
    r = run_program(inst.zep_bin + "/p1", {"--nosuch", "t.c", "t.p1", "work"}, dir);
    EXPECT_EQ(r.status, 2);
}

// A compound shift of an object narrower than int by less than int's width
// is shifted as an int: no width warning. At or past the width it is one.
TEST_F(CfeProgram, CompoundShiftWidthWarning)
{
    const struct {
        const char *statement;
        bool warns;
    } rows[] = {
        {"c >>= 8;", false},  {"s <<= 8;", false}, {"c <<= 15;", false}, {"b >>= 9;", false},
        {"c >>= 16;", true},  {"w >>= 16;", true}, {"w <<= 17;", true},  {"c = c >> 16;", true},
        {"l >>= 16;", false}, {"l <<= 32;", true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.statement);
        Outcome o = clang(std::string("unsigned char c; signed char s; _Bool b; unsigned w; long l;\n"
                                      "void f(void) { ") +
                          r.statement + " }\n");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err.find("shift count >= width of type") != std::string::npos, r.warns) << o.err;
    }
}

TEST_F(CfeProgram, CommandFileAndTwoRunsAlike)
{
    write("u.h", "#define LIMIT 4\n");
    write("t.c", std::regex_replace(sample, std::regex("#include <stdio.h>\n"), ""));
    write("cmd", "-S t.c\n-ot.p1\n");
    Outcome r = run_program(inst.zep_bin + "/clang", {"@cmd"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = read("t.p1");
    r = run_program(inst.zep_bin + "/clang", {"-S", "t.c", "-ot.p1"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("t.p1"), first);
}

// Each implicit conversion of C made explicit, in the target's types.
TEST_F(CfeProgram, Conversions)
{
    struct Case {
        const char *statement;
        const char *p1;
    };
    const Case cases[] = {
        {"uc = uc + 1;", "[e = _uc -> + -> _uc `i 1 `uc ]"},
        {"i = u16 < i16;", "[e = _i -> < -> _u16 `ui -> _i16 `ui `i ]"},
        {"l = 40000;", "[e = _l -> 40000 `l ]"},
        {"i = 40000;", "[e = _i -> -> 40000 `l `i ]"},
        {"u = us + us;", "[e = _u + -> _us `ui -> _us `ui ]"},
        {"i = 'a';", "[e = _i 97 ]"},
        {"c = -c;", "[e = _c -> -U -> _c `i `c ]"},
        {"m = m + i;", "[e = _m + _m -> _i `m ]"},
        {"i = -2;", "[e = _i -2 ]"},
        // A pointer is sized from its object: the code generator may shrink it.
        {"u = sizeof(long) + sizeof p;", "[e = _u + -> # `l `ui -> # _p `ui ]"},
        {"u = sizeof pt + sizeof(int *);", "[e = _u + * -> 2 `ui -> # *U &U _pt `ui -> # `*i `ui ]"},
        {"i = *pt[i];", "[e = _i *U *U + &U _pt * _i -> # *U &U _pt `i ]"},
        {"pp++;", "[e ++ _pp * 1 -> # *U _pp `i ]"},
        {"i = (int)(pp - pp);", "[e = _i / -> - _pp _pp `i -> # *U _pp `i ]"},
        {"i = p[2];", "[e = _i *U + _p * 2 -> # `i `i ]"},
        {"p++;", "[e ++ _p * 1 -> # `i `i ]"},
        {"if (i) i = 0;", "[e $ == _i 0 3 ]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string source = std::string("unsigned char uc; unsigned short us; short i16; unsigned short u16;\n"
                                               "int i; unsigned u; long l; char c; short long m; int *p, *pt[2], **pp;\n"
                                               "void f(void)\n{\n    ") +
                                   c.statement + "\n}\n";
        Outcome r = clang(source);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string p1 = read("t.p1");
        EXPECT_NE(p1.find(std::string("\"5\n") + c.p1 + "\n"), std::string::npos) << p1;
    }
}

// Floating types, _Bool and long long: their type letters, constants and
// conversions; long long is 64-bit as clang and with --longlong=1 as p1.
TEST_F(CfeProgram, FloatingBoolAndLongLong)
{
    struct Case {
        const char *statement;
        const char *p1;
    };
    const Case cases[] = {
        {"f = f * 2 + i;", "[e = _f + * _f -> 2 `f -> _i `f ]"},
        {"d = d / 3.0;", "[e = _d / _d .3 ]"},
        {"f = 0.25f;", "[e = _f -> .0.25 `f ]"},
        {"i = (int)d;", "[e = _i -> _d `i ]"},
        {"d = f;", "[e = _d -> _f `d ]"},
        {"b = i;", "[e = _b -> _i `a ]"},
        {"i = b + 1;", "[e = _i + -> _b `i 1 ]"},
        // a compound assignment to a _Bool keeps its operand whole
        {"b += i;", "[e =+ _b _i ]"},
        {"b *= f;", "[e =* _b _f ]"},
        {"if (f) i = 0;", "[e $ == _f -> 0 `f 3 ]"},
        {"ll = ll + i;", "[e = _ll + _ll -> _i `o ]"},
        {"ull = 5000000000;", "[e = _ull -> -> 5000000000 `o `uo ]"},
        {"u = sizeof(long long) + sizeof(double) + sizeof(_Bool);",
         "[e = _u + + -> # `o `ui -> # `d `ui -> # `a `ui ]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string source = std::string("float f; double d; _Bool b; long long ll; unsigned long long ull;\n"
                                               "int i; unsigned u;\n"
                                               "void g(void)\n{\n    ") +
                                   c.statement + "\n}\n";
        Outcome r = clang(source);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string p1 = read("t.p1");
        EXPECT_NE(p1.find(std::string("\"5\n") + c.p1 + "\n"), std::string::npos) << p1;
    }
    // As p1, long long is the 32-bit long unless --longlong=1 says otherwise.
    write("t.c", "long long ll = 7;\nunsigned long long ull;\n");
    for (const char *option : {"--longlong=0", "--longlong=1"}) {
        SCOPED_TRACE(option);
        Outcome r = run_program(inst.zep_bin + "/p1", {option, "t.c", "t.p1", "work"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string p1 = read("t.p1");
        const bool wide = std::string(option) == "--longlong=1";
        EXPECT_NE(p1.find(wide ? "[v _ll `o 1 e ]\n[i _ll -> 7 `o ]" : "[v _ll `l 1 e ]\n[i _ll -> 7 `l ]"),
                  std::string::npos)
            << p1;
        EXPECT_NE(p1.find(wide ? "[v _ull `uo 1 e ]" : "[v _ull `ul 1 e ]"), std::string::npos) << p1;
    }
    // Through the driver and the code generator's reader, either way.
    write("t.c", "float f = 1.5f; double d; _Bool b = 2; long long ll = 1;\n"
                 "void main(void) { d = f * ll; b = d > 2.0; }\n");
    expectReadWhole(zepc18({"t.c"}));
    expectReadWhole(zepc18({"--std=c99", "t.c"}));
}

// Bit-fields: their widths in the structure record, an unnamed one named
// "." and given no value, members reached by index as any other.
TEST_F(CfeProgram, BitFields)
{
    write("t.c", "struct flags { unsigned ready : 1; unsigned mode : 3; unsigned : 0; signed level : 4; "
                 "unsigned char count; };\n"
                 "struct flags status = { 1, 5, -2, 9 };\n"
                 "void main(void)\n{\n    struct flags local = { 0, 2 };\n"
                 "    status.level += status.ready;\n    status.count = local.mode;\n}\n");
    Outcome r = zepc18({"--std=c99", "t.c"});
    expectReadWhole(r);
    const std::string p1 = read("t.p1");
    for (const char *want : {"[s S1 :1 `ui 1 :3 `ui 1 :0 `ui 1 :4 `i 1 `uc 1 ]\n[n S1 flags ready mode . level count ]",
                             "[i _status :U .. :U 0 -> 1 `ui .. :U 1 -> 5 `ui .. :U 3 -2 .. :U 4 -> 9 `uc .. .. ]",
                             "[e = . _local 1 -> 2 `ui ]\n[e = . _local 3 0 ]",
                             "[e =+ . _status 3 -> . _status 0 `i ]", "[e = . _status 4 -> . _local 1 `uc ]"})
        EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
}

// In-line assembly, by asm() or in #asm blocks: a "[;" record a line of its
// text, at file scope and among a function's statements; asm with operands
// is refused.
TEST_F(CfeProgram, InlineAssembly)
{
    write("t.c", "#include <qv.h>\nasm(\"GLOBAL _x\");\nunsigned char x;\n"
                 "void main(void)\n{\n    x = 1;\n    NOP();\n"
                 "    __asm__ volatile (\"movlw 5\\n\\tmovwf _x\");\n}\n");
    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        Outcome r = zepc18({std, "t.c"});
        expectReadWhole(r);
        const std::string p1 = read("t.p1");
        EXPECT_NE(p1.find("\n[; <\" GLOBAL _x \">\n\"3\n[v _x `uc 1 e ]"), std::string::npos) << p1;
        EXPECT_NE(p1.find("[e = _x -> 1 `uc ]\n\"7\n[; <\" nop \">\n\"8\n[; <\" movlw 5 \">\n[; <\"  movwf _x \">\n"),
                  std::string::npos)
            << p1;
    }
    // #asm blocks: their lines in place, the last one of a body inside it.
    write("t.c", "unsigned char x;\n#asm\n  GLOBAL _x\n#endasm\nvoid main(void)\n{\n    x = 1;\n#asm\n  nop\n"
                 "\tclrwdt\n#endasm\n    x = 2;\n#asm\n  sleep\n#endasm\n}\nint y;\n");
    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        Outcome r = zepc18({std, "t.c"});
        expectReadWhole(r);
        const std::string p1 = read("t.p1");
        EXPECT_NE(p1.find("[v _x `uc 1 e ]\n\"2\n[; <\"   GLOBAL _x \">\n\"5\n[v _main"), std::string::npos) << p1;
        EXPECT_NE(p1.find("[e = _x -> 1 `uc ]\n\"8\n[; <\"   nop \">\n[; <\"  clrwdt \">\n\"12\n[e = _x -> 2 `uc ]\n"
                          "\"13\n[; <\"   sleep \">\n[e :U 2 ]\n}\n\"17\n[v _y"),
                  std::string::npos)
            << p1;
    }
    Outcome r = clang("int v;\nvoid f(void) { asm(\"movf %0,w\" : : \"r\"(v)); }\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.c:2:16: error: asm with operands is not supported by the test front end"),
              std::string::npos)
        << r.err;
}

// Functions of variable arguments: "v" after the storage letter, the
// arguments past the fixed ones promoted, and the list read through the
// code generator's built-ins.
TEST_F(CfeProgram, VariadicFunctions)
{
    write("t.c", "#include <stdio.h>\n"
                 "int sum(int n, ...)\n{\n    __builtin_va_list ap;\n    int s = 0;\n"
                 "    __builtin_va_start(ap, n);\n    while (n--)\n        s += __builtin_va_arg(ap, int);\n"
                 "    __builtin_va_end(ap);\n    return s;\n}\n"
                 "void main(void) { printf(\"%d\", sum(2, 'a', (char)1)); }\n");
    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        Outcome r = zepc18({std, "t.c"});
        expectReadWhole(r);
        const std::string p1 = read("t.p1");
        for (const char *want : {"[v _printf `(i 0 ev`*Cc ]", "[v _sum `(i 1 ev`i ]",
                                 "[v ___va_start `(*v 0 e ]\n\"6\n[e = _ap ( ___va_start .. ]",
                                 "[v ___va_arg `(*v 0 ev ]\n\"8\n[e =+ _s *U -> ( ___va_arg , (. _ap -> 0 `i `*i ]\n[e $U",
                                 "( _sum , , 2 97 -> -> 1 `c `i"}) {
            EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
        }
        // va_end leaves nothing behind.
        EXPECT_EQ(p1.find("\"9\n[e"), std::string::npos) << p1;
    }
}

// The driver's -Q keywords as qualifier letters of the declared object, and
// interrupt functions by the keyword and by __interrupt(...), whose
// arguments become a use of the "__interrupt" pragma.
TEST_F(CfeProgram, QualifierKeywordsAndInterrupts)
{
    write("t.c", "#pragma config MVECEN=OFF\n"
                 "near unsigned char fast;\npersistent int kept;\nvolatile unsigned char flag;\n"
                 "void interrupt isr(void) { flag = 1; }\n"
                 "void __interrupt(high_priority) tick(void) { flag = 2; }\n"
                 "void __interrupt(irq(default), low_priority) other(void) { flag = 3; }\n"
                 "void main(void) { __near char n; n = 0; fast = kept + n; }\n");
    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        // Two of the interrupt functions are high priority: with multi-vectors
        // configured off they share the high-priority vector of the device's
        // table, which the vector tables refuse once the whole input is read.
        Outcome r = zepc18({std, "t.c"}, "18XV300");
        EXPECT_NE((r.out + r.err).find("(2018) interrupt vector table @ 0x8 has multiple functions (tick and isr)"),
                  std::string::npos)
            << r.out << r.err;
        const std::string p1 = read("t.p1");
        for (const char *want : {"[v _fast `Nuc 1 e ]", "[v _kept `Si 1 e ]", "[v _isr `I(v 1 e ]",
                                 "[t ~ __interrupt . k ]\n[t T1 __interrupt high_priority ]\n\"6\n[v _tick `(v ~T1 1 e ]",
                                 "[t T2 __interrupt irq ( default ) , low_priority ]\n\"7\n[v _other `(v ~T2 1 e ]",
                                 "[v _n `Nc 1 a ]"})
            EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
    }
}

// Pragmas as "[p" records, each before the first record of what follows
// it, inside a function among its statements; pragmas clang keeps for
// itself, unknown ones and those of skipped blocks give none.
TEST_F(CfeProgram, Pragmas)
{
    write("t.c", "#pragma psect text=fastcode\n#pragma config WDT=OFF, OSC=HS\n#pragma nosuch thing\nint x;\n"
                 "#if 0\n#pragma switch time\n#endif\n#pragma warning disable 350,1090\n"
                 "void f(void)\n{\n    int y = x;\n#pragma switch speed\n"
                 "    switch (y) { case 1: x = 2; break; }\n}\n#pragma interrupt_level 1\nvoid g(void) { }\n");
    for (const char *std : {"--std=c90", "--std=c99"}) {
        SCOPED_TRACE(std);
        Outcome r = zepc18({std, "t.c"});
        expectReadWhole(r);
        const std::string p1 = read("t.p1");
        for (const char *want : {"\"1 t.c\n[p s text=fastcode ]\n\"2\n[p x WDT=OFF OSC=HS ]\n\"4\n[v _x `i 1 e ]\n\"8\n"
                                 "[p n 350,1090 ]\n\"9\n[v _f `(v 1 e ]",
                                 "[e = _y _x ]\n\"12\n[p w speed ]\n\"13\n[e [\\ _y",
                                 "}\n\"15\n[p l 1 ]\n\"16\n[v _g `(v 1 e ]"})
            EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
        EXPECT_EQ(p1.find("time"), std::string::npos) << p1;
        EXPECT_EQ(p1.find("nosuch"), std::string::npos) << p1;
    }
}

// The target's pragmas go to the code generator as "z" records with their
// words, which it checks: a mistake is its error.
TEST_F(CfeProgram, TargetPragmas)
{
    write("t.c", "#pragma qv fioflags printf FP_LONG FP_FFMT\nint x;\n#pragma qv sivt OFF\n"
                 "void main(void)\n{\n    x = 1;\n}\n");
    Outcome r = zepc18({"t.c"});
    expectReadWhole(r);
    const std::string p1 = read("t.p1");
    for (const char *want : {"\"1 t.c\n[p z fioflags printf FP_LONG FP_FFMT ]\n\"2\n[v _x `i 1 e ]",
                             "[p z sivt OFF ]\n\"4\n[v _main `(v"})
        EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
    write("t.c", "#pragma qv sivt on extra\nvoid main(void)\n{\n}\n");
    r = zepc18({"t.c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE((r.out + r.err).find("#pragma qv sivt: has excess argument (extra)"), std::string::npos)
        << r.out << r.err;
}

// C99 initializers: designators into structures, arrays and unions, with
// braces elided after them, as groups and as the assignments of autos.
TEST_F(CfeProgram, DesignatedInitializers)
{
    write("t.c", "struct in { int x, y; };\n"
                 "struct s { int a, b[3]; struct in in; } v = { .b[1] = 5, 6, .in.x = 2, 7 };\n"
                 "int arr[5] = { [3] = 1, 2 };\nint open[] = { [4] = 9 };\n"
                 "union u { char c; int i; } un = { .i = 300 };\n"
                 "struct in grid[2][2] = { [1][0] = { .y = 4 }, [0][1].x = 3 };\n"
                 "void main(void)\n{\n    struct s w = { 1, { 2 }, .in = { .y = 9 } };\n"
                 "    union u l = { .i = 2 };\n    w.a = l.c;\n}\n");
    Outcome r = zepc18({"--std=c99", "t.c"});
    expectReadWhole(r);
    const std::string p1 = read("t.p1");
    for (const char *want : {"[i _v :U .. :U 1 0 5 6 .. :U 2 :U 0 2 .. :U 1 7 .. .. .. ]", "[i _arr :U .. 0 0 0 1 2 .. ]",
                             "[v _open `i 5 e ]\n[i _open :U .. 0 0 0 0 9 .. ]", "[i _un :U .. :U 1 300 .. .. ]",
                             "[i _grid :U .. :U .. .. :U .. :U 0 3 .. .. :U .. :U 1 4 .. .. :U .. .. .. ]",
                             "[e = . _w 0 1 ]\n[e = *U &U . _w 1 2 ]\n[e = *U + &U . _w 1 * 1 -> # `i `i 0 ]\n"
                             "[e = *U + &U . _w 1 * 2 -> # `i `i 0 ]\n[e = . . _w 2 0 0 ]\n[e = . . _w 2 1 9 ]\n\"10\n"
                             "[e = . _l 1 2 ]\n"})
        EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
    // A value past the end is clang's warning and our refusal.
    r = clang("int two[2] = { 1, 2, 3 };\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.c:1:22: error: an initializer of this form is not supported by the test front end"),
              std::string::npos)
        << r.err;
}

// Compound literals: a static object of their own at file scope, an
// automatic one in a function, given its value where the literal stands.
TEST_F(CfeProgram, CompoundLiterals)
{
    write("t.c", "struct pt { int x, y; };\nstruct pt *origin = &(struct pt){ 0, 3 };\n"
                 "int *table = (int[]){ 1, 2, 3 };\n"
                 "int sum(const int *p, int n) { int s = 0; while (n--) s += *p++; return s; }\n"
                 "void main(void)\n{\n    struct pt a = (struct pt){ .y = 5 };\n"
                 "    struct pt *q = &(struct pt){ 1, 2 };\n    a.x = sum((int[]){ a.y, q->x }, 2);\n}\n");
    Outcome r = zepc18({"--std=c99", "t.c"});
    expectReadWhole(r);
    const std::string p1 = read("t.p1");
    for (const char *want : {"[v F1 `S1 1 s ]\n[i F1 :U .. :U 0 0 .. :U 1 3 .. .. ]\n\"2 t.c\n[v _origin `*S1 1 e ]\n"
                             "[i _origin &U F1 ]",
                             "[v F2 `i 3 s ]\n[i F2 :U .. 1 2 3 .. ]\n\"3\n[v _table `*i 1 e ]\n[i _table &U F2 ]",
                             "[v _cl `S1 1 a ]", "[v _cl_2 `i 2 a ]",
                             "[e = _a ; = . _cl 0 0 ; = . _cl 1 5 _cl ]",
                             "[e = _q ; = . _cl_1 0 1 ; = . _cl_1 1 2 &U _cl_1 ]",
                             "( _sum , -> ; = *U &U _cl_2 . _a 1 ; = *U + &U _cl_2 * 1 -> # `i `i . *U _q 0 &U _cl_2 `*Ci 2"})
        EXPECT_NE(p1.find(want), std::string::npos) << want << "\n" << p1;
}

} // namespace
