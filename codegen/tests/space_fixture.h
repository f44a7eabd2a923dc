// Memory spaces built from -PMS class descriptions, with globals placed on
// the reader's lists, for the space and allocation tests.
#pragma once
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
