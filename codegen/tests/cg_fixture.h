// A fresh code generator for each test: reader, symbol table, settings and
// target stand-ins reset, symInit run, messages captured.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "chipinfo.h"
#include "sym.h"

// Message lines printed since the test began.
extern std::vector<std::string> cg_lines;
// How many captured lines contain the text.
int cg_count(const std::string &text);

class CodegenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A new symbol of the table with the type of a p1 type string.
sym_symbol_t *makeSym(const char *name, const char *type);

// A variable from a name, a p1 type string and a storage letter: 'g'
// global, 's' static, 'a' auto, 'p' parameter.
sym_symbol_t *declareVar(const char *name, const char *type, char storage);
// The tree of p1 prefix text, read by getexpr from memory.
struct trees_node_t;
trees_node_t *readTree(const char *text);
// A late pass of a folding step over its own result: a step that leaves the
// tree as it was must not report a change, or the passes never settle.
// Where a tree-rewrite test starts: no nodes, no pending message, no
// simplifier running, messages once per reader position; and the test's
// global variables (name, p1 type).
void rewriteTestStart(std::initializer_list<std::pair<const char *, const char *>> globals = {});
void expectFoldSettled(trees_node_t *tp, trees_node_t *(*fold)(trees_node_t *), const char *in);

// A node built by hand: operator, p1 type string (none for no type) and
// operands; an ID of a symbol in the table, with its type.
trees_node_t *cgNode(uint32_t op, const char *type = nullptr, trees_node_t *l = nullptr, trees_node_t *r = nullptr);
trees_node_t *cgId(const char *name);

// A ZEP18 device: program memory ending at romtop, 96 bytes of access RAM,
// SFRs from 0xF60, a 4-bit bank select.
chip_info_t cg_zep18Chip(uint32_t romtop = 0x7FFF, uint32_t ramsize = 0x600);

// A specifier with one flags group: a software-vector-table routine.
struct isp_t;
isp_t *cgFlagsSpecifier();

// Gives a function the specifier of a name without arguments, as the p1
// reader attaches "__nocodecov__".
void cgAddSpecifier(sym_symbol_t *f, const char *name);
