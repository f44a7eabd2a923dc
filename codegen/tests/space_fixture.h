// Memory spaces built from -PMS class descriptions, with globals placed on
// the reader's lists, for the space and allocation tests.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "sym.h"

class SpaceTest : public CodegenTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The symbol table again, with the spaces of the descriptions.
    void spaces(const std::vector<std::string> &specs);
    void resetAll();
    // The reader's steps after the input: absolutes, hierarchy, cuts, order.
    void prepare();
    sym_symbol_t *global(const char *name, sym_type_t *type);
    sym_symbol_t *absolute(const char *name, sym_type_t *type, uint64_t address);
    sym_type_t *bytesType(uint32_t n);
};

// A program read from p1 text for the whole-program pass: two spaces, the
// pass's state fresh, a metadata store, its output caught in programOut.
extern std::string programOut;
class ProgramTest : public SpaceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static void feed(const char *text);
};

// The test rule set installed (its register use is known), the compiled
// stack, output caught in toyOut.
struct cgen_tables_t;
struct optim_func_t;
struct optim_block_t;
extern std::string toyOut;
class ToyRulesTest : public SpaceTest {
protected:
    const cgen_tables_t *previous = nullptr;
    void SetUp() override;
    void TearDown() override;
};

// A function _f of the file `file`, with byte globals _x and _y, whose body
// the tests give as statement trees.
class ToyFunctionTest : public ToyRulesTest {
protected:
    const char *file = "t.c";
    sym_symbol_t *fn = nullptr;
    optim_func_t *fp = nullptr;
    uint32_t line = 10;
    void SetUp() override;
    // Statements of the body, one source line each.
    void body(std::initializer_list<trees_node_t *> trees);
    optim_block_t *blockAt(uint32_t i) const;
    uint32_t blocks() const;
};
