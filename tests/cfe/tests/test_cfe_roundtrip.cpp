// The C behind hand-written p1 programs, through the front end and back
// through the code generator's reader: the same symbols, types, initial
// values and statement trees, up to label numbers and the conversions C
// adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "lex.h"
#include "optim_func.h"
#include "program_run.h"
#include "trees.h"
#include "trees_walk.h"

namespace fs = std::filesystem;

namespace {

struct reading_t {
    std::vector<std::string> symbols; // name, type and initial value
    std::vector<std::string> statements;
};

trees_node_t *withoutConversions(trees_node_t *t)
{
    if (!t)
        return t;
    while (t->t_op == CONV && t->t_left)
        t = t->t_left;
    if (lexArity(t->t_op) != NULLARY) {
        t->t_left = withoutConversions(t->t_left);
        if (lexArity(t->t_op) == BINARY)
            t->t_right = withoutConversions(t->t_right);
    }
    return t;
}

// Labels of definitions and jumps renamed by first appearance; both
// readings start from a fresh label map, so the rest agree as they are.
std::vector<std::string> normalLabels(const std::vector<std::string> &in)
{
    const std::regex label("^(:U|\\$U)`i ([0-9]+)`i");
    std::map<std::string, std::string> names;
    std::vector<std::string> out;
    for (const std::string &s : in) {
        std::smatch m;
        if (!std::regex_search(s, m, label)) {
            out.push_back(s);
            continue;
        }
        const std::string n = m[2];
        if (!names.count(n))
            names[n] = "L" + std::to_string(names.size());
        out.push_back(std::string(m[1]) + " " + names[n] + m.suffix().str());
    }
    // A label that no jump names says nothing (the end of a body without a
    // return has one or not).
    std::vector<std::string> kept;
    for (size_t i = 0; i < out.size(); i++) {
        const std::string &s = out[i];
        if (i > 0 && s.rfind(":U L", 0) == 0 &&
            std::find(out.begin(), out.end(), "$U " + s.substr(3)) == out.end())
            continue;
        // A switch has the type of its value, which C may have converted.
        kept.push_back(std::regex_replace(s, std::regex("^\\[\\\\`[a-z]+ "), "[\\ "));
    }
    return kept;
}

class CfeRoundTrip : public CodegenTest {
protected:
    reading_t read(const std::string &path)
    {
        reading_t r;
        FILE *f = fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        if (!f)
            return r;
        lex_input_t in{};
        in.stream = f;
        in.remaining = LEX_UNLIMITED;
        in.name = path.c_str();
        lexEnterBlock();
        lexParse(&in);
        lexLeaveBlock();
        fclose(f);
        for (uint32_t i = 0; i < vec_size(lex_state.globals); i++) {
            auto *s = static_cast<sym_symbol_t *>(vec_elementAt(lex_state.globals, i));
            std::string text = std::string(symName(s)) + " " + typeString(s->s_type);
            if (s->s_init && !initIsList(s->s_init))
                text += std::string(" = ") + treePrefixText(withoutConversions(s->s_init));
            r.symbols.push_back(text);
        }
        for (uint32_t i = 0; lex_state.funclist && i < vec_size(lex_state.funclist); i++) {
            auto *fn = static_cast<sym_symbol_t *>(vec_elementAt(lex_state.funclist, i));
            std::vector<std::string> body;
            for (uint32_t k = 0; fn->s_func && k < vec_size(fn->s_func->f_stmts); k++) {
                auto *saved = static_cast<vec_t *>(vec_elementAt(fn->s_func->f_stmts, k));
                body.push_back(treePrefixText(withoutConversions(nodeBuildFromList(saved))));
            }
            r.statements.push_back(std::string("function ") + symName(fn));
            for (const std::string &s : normalLabels(body))
                r.statements.push_back(s);
        }
        return r;
    }
    // The front end's p1 of a C source, in a scratch directory.
    std::string compile(const std::string &source)
    {
        std::string tmpl = "/tmp/qv8cfert-XXXXXX";
        EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
        scratch = tmpl;
        const std::string base = fs::path(source).stem().string();
        fs::copy_file(source, scratch + "/" + base + ".c");
        fs::copy_file(QV8_CFE, scratch + "/clang");
        Outcome r = run_program(scratch + "/clang", {"-S", base + ".c", "-o" + base + ".p1"}, scratch);
        EXPECT_EQ(r.status, 0) << r.err;
        return scratch + "/" + base + ".p1";
    }
    void TearDown() override
    {
        if (!scratch.empty())
            fs::remove_all(scratch);
        CodegenTest::TearDown();
    }
    std::string scratch;
};

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += x + "\n";
    return s;
}

TEST_F(CfeRoundTrip, FunctionAndSwitchPrograms)
{
    for (const char *name : {"function", "switch"}) {
        SCOPED_TRACE(name);
        SetUp();
        const reading_t hand = read(std::string(QV8_TEST_DATA) + "/cgzep18/p1/" + name + ".p1");
        const std::string p1 = compile(std::string(QV8_CFE_DATA) + "/roundtrip/" + name + ".c");
        const std::string text = [&] {
            std::ifstream in(p1);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
        const std::vector<std::string> handSaid = cg_lines;
        SetUp();
        const reading_t made = read(p1);
        // The reader says of both what it says without a program's spaces.
        const std::regex line(": [0-9]+: ");
        EXPECT_EQ(std::regex_replace(joined(cg_lines), line, ": "), std::regex_replace(joined(handSaid), line, ": "));
        EXPECT_FALSE(hand.statements.empty());
        EXPECT_EQ(joined(made.symbols), joined(hand.symbols)) << text;
        EXPECT_EQ(joined(made.statements), joined(hand.statements)) << text;
        if (std::string(name) == "switch") {
            EXPECT_NE(text.find("[\\ -> _mode `i "), std::string::npos) << text;
        }
        fs::remove_all(scratch);
        scratch.clear();
    }
}

} // namespace
