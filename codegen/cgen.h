// Instruction selection: the numbered predicates, the tree matcher that
// covers a statement with patterns of the installed tables, and the
// template expander that prints the cover.
#pragma once
#include <cstdint>

#include "bitset.h"
#include "cgen_format.h"
#include "sym.h"
#include "trees.h"

// ------------------------------------------------------------- predicates

// Predicate n on the node; numbers it does not answer go to the target.
bool predTest(trees_node_t *node, uint32_t n);
bool predStackVar(trees_node_t *node);
bool predUnsignedOrBool(trees_node_t *node);
bool predSigned(trees_node_t *node);
bool predUnsByteOrBool(trees_node_t *node);
bool predLlong(trees_node_t *node);

// --------------------------------------------------------------- matcher

// Result codes: 0 covered, else bits of these.
constexpr int MATCH_SHAPE = 1; // no pattern fits shape, predicates or mode
constexpr int MATCH_REGS = 2;  // a needed register is not available
constexpr int MATCH_WANT = 4;  // the value cannot go where it is wanted

// t_flag bits of the matcher and the expander.
constexpr uint32_t MATCH_SOURCEORDER = 0x80; // operands in source order
constexpr uint32_t MATCH_SAVED = 0x1000;     // the value would need saving
constexpr uint32_t MATCH_LEFTFIRST = 0x80000;
constexpr uint32_t MATCH_RECURSIVE = 0x400000; // static-register clobber check

// Covers the tree in the state with the available registers.
int genMatch(trees_node_t *node, uint32_t state, regset_t *available);
// The same for a tree that matchPrepare has prepared and no match has
// touched since (the rewriter's walk below a node the matcher skipped).
int genMatchPrepared(trees_node_t *node, uint32_t state, regset_t *available);
// Whether a match of the node in the state runs the matcher at all; when it
// does not, the node's subtree is left as matchPrepare made it.
bool matchRuns(const trees_node_t *node, uint32_t state);
int matchTree(trees_node_t *node, uint32_t state, regset_t *A, regset_t *R, regset_t *W);
bool patTestPredicates(const cgen_pattern_t *p, trees_node_t *node);
void regSetConstrain(regset_t **dest, const regset_t *W, uint32_t r);
// Heights and register-variable sets, bottom up.
void matchPrepare(trees_node_t *node);
// The register holding the node's value after its top level.
uint32_t nodeResultReg(trees_node_t *node);
// The registers the pattern's value templates name at the level; the last
// one named goes to *named when given.
regset_t *templateRegs(trees_node_t *node, uint32_t level, uint32_t *named);
void nodeValueRegs(trees_node_t *node);
void nodeOperandRegs(trees_node_t *node);
void callRegsUsed(regset_t **set, trees_node_t *node);
// The pattern record of a number of the installed tables (an empty one
// beyond them). Inline: the matcher and the expander ask per candidate and
// per level.
inline const cgen_pattern_t *cgen_pattern(uint32_t k)
{
    static const cgen_pattern_t none{};
    return k < cgen_tables->patternCount ? &cgen_tables->patterns[k] : &none;
}

// A statement's successful match kept, to be put back on the same tree
// when it is matched again under the same registers: a block's statements
// are matched in the block build and again in each regeneration.
struct match_kept_t;
match_kept_t *matchKeptNew();
void matchKeptFree(match_kept_t *k);
// Keeps what the match just made of stmt left on it (nothing for a tree
// with a call, an argument list or in-line assembly).
void matchKeep(match_kept_t *k, trees_node_t *stmt, uint32_t state, const regset_t *available);
// Puts the kept match back when stmt, its nodes and symbols' registers,
// the state, the mode and the available registers are as they were then:
// true, and the match is done. The record serves once. With assertions on,
// a fresh match is checked to leave the same.
bool matchPutBack(match_kept_t *k, trees_node_t *stmt, uint32_t state, const regset_t *available);
// Right after matchPutBack put the record back on stmt: the record serves
// again, as a matchKeep of the same match would make it.
void matchKeepAgain(match_kept_t *k, trees_node_t *stmt);

struct match_stats_t {
    uint64_t matches;       // genMatch calls
    uint32_t pattern;       // the candidate being tried
    uint32_t setsHighWater; // sets made by one match, at most
};
extern match_stats_t match_stats;

// -------------------------------------------------------------- expander

void genStatement(trees_node_t *tree);
void emitTree(trees_node_t *node);
void expandTemplate(trees_node_t *node, const char *tmpl, int level);
// The operand a template's "L" or "R" names from a node's level.
void stepLeft(trees_node_t *&n, int &level);
void stepRight(trees_node_t *&n, int &level);
void emitPostTemplates(trees_node_t *node);
void checkStaticRegClobber(sym_symbol_t *fn, trees_node_t *node);

struct expand_state_t {
    int32_t pushDepth, pushMax;   // software-stack bytes of the statement
    uint32_t tempMax;             // the function's largest temporary area
    uint32_t nesting;             // conditional and conversion nodes open
    regset_t *printed;            // registers the escapes printed
    const char *comment;          // pending line comment
    bool newPsect;                // the next statement that is no comment
                                  // restates its psect
};
extern expand_state_t expand_state;
// Marks the line being printed as one that reaches a volatile object when
// the node is one ("volsfr" for a listed SFR): the assembler optimizer
// keeps such a line's access as it is.
void expand_markVolatile(trees_node_t *n);
// Sets the part offset and base of the line being printed (template
// actions expand templates for one part of a value).
void expand_setPart(int16_t offset, int16_t base);
// Whether a silent expansion of the matched tree leaves nothing but the
// temporary and push figures and the bank and value tracking: no label, no
// switch, no call (its callee's entry state), no message, no action beyond
// bank selection.
bool expand_silentLeavesNoTrace(trees_node_t *tree);
// The two per-function counters back to 0.
void expand_beginFunction();
// Everything back to the start of a run.
void expand_reset();
