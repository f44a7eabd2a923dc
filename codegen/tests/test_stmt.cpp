// The statement passes over bodies read from p1 text: the trees rebuilt
// from the saved lists, returns, lowering, assignment chains, hoisted call
// arguments and the reference counts.
#include <string>
#include <vector>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "optim_calls.h"
#include "optim_func.h"
#include "optim_stack.h"
#include "optim_stmt.h"
#include "optim_super.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "trees_walk.h"

namespace {

class StmtTest : public SpaceTest {
protected:
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
        lex_state.clearlist = lex_state.initlist = lex_state.keptlist = lex_state.constlist = nullptr;
        super_reset();
        lexSetFile("x.c");
        lex_state.curline = 1;
    }
    void TearDown() override
    {
        super_reset();
        minzorFlags = 0;
        asmRefNames = nullptr;
        SpaceTest::TearDown();
    }
    static void feed(const char *text)
    {
        lex_input_t in{};
        in.text = text;
        in.remaining = LEX_UNLIMITED;
        lexParse(&in);
    }
    static sym_symbol_t *rebuilt(const char *name)
    {
        sym_symbol_t *f = symLookup(name);
        funcRebuildTrees(f);
        return f;
    }
    // The statements of the body in prefix text, one per element.
    static std::vector<std::string> body(sym_symbol_t *f)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < vec_size(f->s_func->f_trees); i++)
            out.push_back(treePrefixText(static_cast<trees_node_t *>(vec_elementAt(f->s_func->f_trees, i))));
        return out;
    }
    static trees_node_t *stmt(sym_symbol_t *f, uint32_t i)
    {
        return static_cast<trees_node_t *>(vec_elementAt(f->s_func->f_trees, i));
    }
};

// The saved lists give the same statements every time, arguments of calls
// included; the first becomes the entry label.
TEST_F(StmtTest, TheTreesAreRebuiltFromTheSavedListsEveryTime)
{
    feed("[v _g `(i 1 e`i ] { [v _a `i 1 P0 ] [e :U 1 ] [e ) _a ] }");
    feed("[v _x `i 1 e ] [v _main `(v 1 e ] { [e :U 2 ] [e = _x + ( _g _x 1 ] [e = _x 3 ] }");
    sym_symbol_t *m = rebuilt("_main");
    ASSERT_NE(m->s_func->f_entrylabel, nullptr);
    EXPECT_EQ(m->s_func->f_entrylabel->t_op, LABEL);
    const std::vector<std::string> first = body(m);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].find("_x"), std::string::npos) << first[0];
    trees_node_t *call = stmt(m, 0)->t_right ? nodeFindCall(stmt(m, 0)) : nullptr;
    ASSERT_NE(call, nullptr) << first[0];
    ASSERT_TRUE(call->t_right && call->t_right->t_args) << first[0];
    EXPECT_EQ(vec_size(call->t_right->t_args), 1u) << first[0];
    funcRebuildTrees(m);
    EXPECT_EQ(body(m), first);
}

} // namespace
