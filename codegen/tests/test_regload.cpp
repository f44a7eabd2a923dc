// Register loads and stores of symbols, with their assembly comments.
#include <string>

#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "trees.h"

namespace {

// Checks the trees that doload and dostore build between a symbol and a register, and the comment
// lines they emit. The fixture captures the text in regloadOut and installs a psect check that
// does nothing, so comments come out with no psect selected. Both calls also consult or change the
// symbol, which the tests set up first.
std::string regloadOut;

void regloadCapture(const char *text, size_t n)
{
    regloadOut.append(text, n);
}

void regloadNoPsect(bool) {}

class RegloadTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        emit_reset();
        regloadOut.clear();
        emit_setWriter(regloadCapture);
        emit_setPsectCheck(regloadNoPsect);
        asmComments = true;
    }
    void TearDown() override
    {
        emit_reset();
        CodegenTest::TearDown();
    }
};

constexpr uint32_t WREG = 1;

TEST_F(RegloadTest, LoadAndStoreWithComments)
{
    sym_symbol_t *x = declareVar("_x", "uc", 'g');
    trees_node_t *load = doload(x, WREG);
    ASSERT_EQ(load->t_op, ASSIGN);
    EXPECT_EQ(load->t_left->t_op, REG);
    EXPECT_EQ(load->t_left->t_val, static_cast<int64_t>(WREG));
    EXPECT_EQ(load->t_right->t_sym, x);
    trees_node_t *store = dostore(x, WREG);
    ASSERT_EQ(store->t_op, ASSIGN);
    EXPECT_EQ(store->t_left->t_sym, x);
    EXPECT_EQ(store->t_right->t_op, REG);
    EXPECT_EQ(regloadOut, "; _x loaded to wreg\n;_x stored from wreg\n");
    EXPECT_TRUE(x->s_flags2 & 0x100000000ull);
}

TEST_F(RegloadTest, AlreadyLoadedGivesNothing)
{
    sym_symbol_t *x = declareVar("_x", "uc", 'g');
    // Flag 0x4 together with a matching s_reg counts as loaded, so the tree is EMPTY and no
    // comment appears. Asking for register 2 below still gives an ASSIGN.
    x->s_flags2 |= 0x4;
    x->s_reg = WREG;
    EXPECT_EQ(doload(x, WREG)->t_op, EMPTY);
    EXPECT_EQ(regloadOut, "");
    EXPECT_EQ(doload(x, 2)->t_op, ASSIGN);
}

TEST_F(RegloadTest, StoredRegisterParameterJoinsTheAutomatics)
{
    sym_symbol_t *fn = declareVar("_f", "(v", 'g');
    fn->s_autolist = vec_new();
    sym_symbol_t *p = declareVar("_p", "uc", 'p');
    p->s_owner = fn;
    dostore(p, WREG);
    // Storing again must not list the parameter twice.
    dostore(p, WREG);
    ASSERT_EQ(vec_size(fn->s_autolist), 1u);
    EXPECT_EQ(vec_elementAt(fn->s_autolist, 0), p);
}

} // namespace
