// The fixtures of the tests that run the test rule set over functions.
#include "cg_emit.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "mtoy_tables.h"
#include "optim_func.h"
#include "regs.h"
#include "space_fixture.h"
#include "trees.h"
#include "vector.h"

// Filled by the writer that SetUp installs; emptied there for each test.
std::string toyOut;

void ToyRulesTest::SetUp()
{
    SpaceTest::SetUp();
    spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh"});
    trees_nodes_reset();
    // The reset comes before the writer and the psect check are installed, so it cannot undo them.
    emit_reset();
    toyOut.clear();
    emit_setWriter([](const char *text, size_t n) { toyOut.append(text, n); });
    emit_setPsectCheck([](bool) {});
    // The table set in force before is kept, because TearDown has to put it back for tests that
    // use other rules.
    previous = cgen_install(&mtoy_tableSet);
    data_stack_model = STACK_COMPILED;
    regReset();
    mach_regSetup();
    expand_reset();
    intlevel = 1;
}

void ToyRulesTest::TearDown()
{
    // These globals outlive the fixture, so a value set by a test must not reach the next one.
    suppress_output = false;
    cg_curfunc = nullptr;
    cgen_install(previous);
    emit_reset();
    regReset();
    SpaceTest::TearDown();
}

void ToyFunctionTest::SetUp()
{
    ToyRulesTest::SetUp();
    lexSetFile(file);
    declareVar("_x", "uc", 'g');
    declareVar("_y", "uc", 'g');
    fn = declareVar("_f", "(v", 'g');
    // The lists are empty rather than null, and are in place before beginFunction receives the
    // symbol.
    fn->s_paramlist = vec_new();
    fn->s_autolist = vec_new();
    fp = beginFunction(fn);
    cg_curfunc = fn;
}

// Each tree gets a line number of its own, and the counter runs on between calls, so a second call
// appends to the same function with later lines. The tree list is made when the first tree
// arrives.
void ToyFunctionTest::body(std::initializer_list<trees_node_t *> trees)
{
    for (trees_node_t *t : trees) {
        t->t_line = line++;
        t->t_file = file;
        vec_add(fp->f_trees ? fp->f_trees : (fp->f_trees = vec_new()), t);
    }
}

optim_block_t *ToyFunctionTest::blockAt(uint32_t i) const
{
    return static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, i));
}

uint32_t ToyFunctionTest::blocks() const
{
    return vec_size(fp->f_blocks);
}
