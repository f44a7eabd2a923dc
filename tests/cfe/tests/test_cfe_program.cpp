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
    Outcome zepc18(std::vector<std::string> args)
    {
        args.insert(args.begin(), "--chip=18F452");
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
    // What the code generator said of its own, beyond stopping where its
    // back end is not built.
    static std::string ownMessages(const std::string &said)
    {
        std::string other;
        std::istringstream in(said);
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, std::regex("^\\([0-9]+\\)")))
                continue;
            if (line.find("code generation is not built yet: stopped before the whole-program pass") !=
                    std::string::npos ||
                line.rfind("(908) exit status", 0) == 0)
                continue;
            other += line + "\n";
        }
        return other;
    }
    // The run stopped only because there is no back end yet.
    static void expectReadWhole(const Outcome &r)
    {
        const std::string said = r.out + r.err;
        if (r.status != 0) {
            EXPECT_NE(said.find("code generation is not built yet: stopped before the whole-program pass"),
                      std::string::npos)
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
        {"int i;\nfloat f;\n", "t.c:2:7", "float"},
        {"void g(int n)\n{\n    int a[n];\n    a[0] = 1;\n}\n", "t.c:3:9", "a variable length array"},
        {"_Complex double z;\n", "t.c:1:17", "_Complex"},
        {"long long big;\n", "t.c:1:11", "long long"},
        {"struct s { int f : 3; } v;\n", "t.c:1:16", "a bit-field"},
        {"int f(int n, ...) { return n; }\n", "t.c:1:5", "a variadic function"},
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
    write("t.c", "int i;\nfloat f;\n");
    Outcome r = zepc18({"t.c"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE((r.out + r.err).find("t.c:2:7: error: float is not supported by the test front end"),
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
        {"u = sizeof(long) + sizeof p;", "[e = _u + -> # `l `ui -> # `*i `ui ]"},
        {"i = p[2];", "[e = _i *U + _p * 2 -> # `i `i ]"},
        {"p++;", "[e ++ _p * 1 -> # `i `i ]"},
        {"if (i) i = 0;", "[e $ == _i 0 3 ]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string source = std::string("unsigned char uc; unsigned short us; short i16; unsigned short u16;\n"
                                               "int i; unsigned u; long l; char c; short long m; int *p;\n"
                                               "void f(void)\n{\n    ") +
                                   c.statement + "\n}\n";
        Outcome r = clang(source);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string p1 = read("t.p1");
        EXPECT_NE(p1.find(std::string("\"5\n") + c.p1 + "\n"), std::string::npos) << p1;
    }
}

} // namespace
