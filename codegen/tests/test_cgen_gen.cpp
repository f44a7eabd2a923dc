// The rule-table generator: the toy rule set's records and lists as the
// matcher reads them, its dump, refusals with their lines, repeatable output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cgen_format.h"
#include "cgen_tables.h"
#include "toy_states.h"
#include "toy_tables.h"
#include "trees.h"

namespace {

// Runs the rule generator as a separate program and compares what it writes with the tables
// compiled into this test. The helpers form one path: spit() writes a rule file, generate() runs
// the program and captures its status and both output streams, and slurp() reads files back,
// giving an empty string for one that cannot be opened. Other tests look straight into the toy and
// shipped tables through the lookup functions. The installed table set is global, so a test that
// installs another one puts the first back before it ends.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary and closes at the end of the statement, so the generator sees the full
// text. An existing file is replaced.
void spit(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The status is the program's exit code, or -1 when it did not exit normally, so a crash cannot
// pass for an expected refusal with status 1.
struct GenRun {
    int status;
    std::string out, err;
};

// A directory of the test's own: tests of this file run side by side.
std::string scratchDir()
{
    // mkdtemp fills in the X characters inside the string itself, so the returned name is the
    // directory really made.
    std::string dir = testing::TempDir() + "/cgen_XXXXXX";
    if (!mkdtemp(dir.data()))
        ADD_FAILURE() << "no scratch directory";
    return dir;
}

GenRun generate(const std::string &args)
{
    // Made once per process and reused: each run overwrites gen.out and gen.err. The result holds
    // copies of both, so an earlier GenRun stays valid after the next call.
    static const std::string dir = scratchDir();
    // The shell splits args at spaces, so one string can carry several options and paths.
    const std::string cmd = std::string(CGEN_GEN) + " " + args + " >" + dir + "/gen.out 2>" + dir + "/gen.err";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir + "/gen.out"), slurp(dir + "/gen.err")};
}

std::string dumpOf(const cgen_tables_t *t)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    cgen_dump(t, f);
    // Closing comes before reading, since the stream sets buf and len for good when it is flushed
    // or closed.
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

std::vector<uint32_t> cands(uint32_t state, uint32_t op)
{
    std::vector<uint32_t> out;
    cgen_cands_t c = cgen_candsIn(&toy_tableSet, cgen_transitionIn(&toy_tableSet, state, op));
    // The walk ends at 0, so record number 0 cannot stand for a candidate.
    for (uint32_t k; (k = cgen_candNext(&c));)
        out.push_back(k);
    return out;
}

const std::string toyRules = std::string(CGEN_RULES) + "/toy/toy.rules";

TEST(CgenGen, ToyRecordsDecodeAsWritten)
{
    const cgen_pattern_t *p = toy_patterns;
    // An inner chain pattern and the return of a structure's address through it.
    EXPECT_EQ(p[13].op, TOY_NT_addr);
    // The operator is checked by name and by number, which pins the value in the generated header
    // as well as the link between header and table.
    EXPECT_EQ(p[13].op, 109u);
    EXPECT_EQ(p[13].pred[0], CGEN_PRED_NEG | 8u); // !ISCODE
    EXPECT_STREQ(cgen_valueTemplate(&p[13], 0), "L");
    EXPECT_EQ(p[13].flags, 0x8201u);
    EXPECT_EQ(p[14].modeMask, 0x800u);
    EXPECT_EQ(p[14].op, static_cast<uint32_t>(FORCE));
    // 473 is 460 plus 13, the number of the inner record just above. Nonterminals end at 459, so
    // such a state cannot be mistaken for one.
    EXPECT_EQ(p[14].leftState, 473u);
    EXPECT_EQ(p[14].pred[0], 7u); // STRUCTURE
    EXPECT_EQ(p[14].resultReg, 59u);
    EXPECT_STREQ(p[14].codeTemplate, "lfsr ~XN,L");
    // The constant zero, and returning a zero word.
    EXPECT_EQ(p[39].op, static_cast<uint32_t>(CONST));
    EXPECT_EQ(p[39].flags, 0x18004u);
    // Both bounds are 0, so the range holds the single constant zero.
    EXPECT_EQ(p[39].constLo, 0);
    EXPECT_EQ(p[39].constHi, 0);
    // Again 460 plus the inner record's number: 460 + 39 = 499.
    EXPECT_EQ(p[40].leftState, 499u);
    EXPECT_EQ(p[40].pred[0], 2u);
    EXPECT_EQ(p[40].pred[1], 6u);
    // Code 0 marks an unused predicate slot; a record has room for three.
    EXPECT_EQ(p[40].pred[2], 0u);
    EXPECT_EQ(p[40].resultReg, 67u);
    EXPECT_STREQ(p[40].codeTemplate, "clrf X0NE4N\nclrf X1NE4N");
    // A byte stored into a register of class 94 in a reentrant function.
    EXPECT_EQ(p[41].op, TOY_NT_bval);
    EXPECT_EQ(p[41].op, 97u);
    EXPECT_EQ(p[41].pred[0], 1u);
    EXPECT_EQ(p[41].pred[1], 6u);
    EXPECT_EQ(p[41].resultReg, 94u);
    EXPECT_EQ(p[41].clobberMask, 0x0c00u);
    EXPECT_EQ(p[41].flags, 0x2003u);
    EXPECT_STREQ(p[41].codeTemplate, "E3Nmovwf (XN)E4N");
    // Records 41 and 42 test the same predicate 6 with opposite signs, so for a given node no more
    // than one of them can pass.
    EXPECT_EQ(p[42].pred[1], CGEN_PRED_NEG | 6u);
    EXPECT_EQ(p[42].resultReg, 104u);
    EXPECT_STREQ(cgen_valueTemplate(&p[44], 5), "G2N");
    EXPECT_STREQ(toy_predNames[298], "IS_BOOL_OP");
    EXPECT_STREQ(toy_opStems[ASSHL], "l");
    // An operator for which the rule set gives no stem has a null entry, not an empty string.
    EXPECT_EQ(toy_opStems[ASSIGN], nullptr);
}

TEST(CgenGen, FamiliesSharedTailsAndSingles)
{
    // One record for + and -, stored as +.
    EXPECT_EQ(toy_patterns[10].op, static_cast<uint32_t>(PLUS));
    EXPECT_EQ(cands(TOY_NT_bval, PLUS), (std::vector<uint32_t>{9, 10, 11}));
    // The list for minus is the tail of the list for plus: 9, 10, 11 without the 9. Both can share
    // storage, with minus entering one place later, which is what the comparison of the two
    // transitions checks.
    EXPECT_EQ(cands(TOY_NT_bval, MINUS), (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(cgen_transitionIn(&toy_tableSet, TOY_NT_bval, MINUS),
              cgen_transitionIn(&toy_tableSet, TOY_NT_bval, PLUS) + 1);
    // Chain rules are candidates wherever what they chain to is.
    EXPECT_EQ(cands(TOY_NT_btmp, ID), (std::vector<uint32_t>{41, 42}));
    EXPECT_EQ(cands(CGEN_STMT, FORCE), (std::vector<uint32_t>{12, 14, 40}));
    EXPECT_EQ(cgen_transitionIn(&toy_tableSet, TOY_NT_addr, ADDROF), -6);
    // Zero means that there is no transition for this state and operator.
    EXPECT_EQ(cgen_transitionIn(&toy_tableSet, TOY_NT_addr, ID), 0);
    // Every filled slot is found again.
    int filled = 0;
    for (uint32_t i = 0; i < CGEN_NSLOTS; i++) {
        const cgen_trans_t &s = toy_transitions[i];
        if (!s.next)
            continue;
        filled++;
        // The stored value is read as a signed 16-bit number, so 65530 compares as -6. Looking
        // each slot up by its own state and operator shows that the hash probing reaches it.
        EXPECT_EQ(cgen_transitionIn(&toy_tableSet, s.state, s.op), static_cast<int16_t>(s.next)) << i;
    }
    // Fixes the count, because the loop would also pass on an empty table.
    EXPECT_EQ(filled, 15);
    // The installed set is what cgen_transition reads.
    const cgen_tables_t *shipped = cgen_install(&toy_tableSet);
    EXPECT_EQ(cgen_transition(TOY_NT_addr, ADDROF), -6);
    cgen_install(shipped);
    EXPECT_EQ(cgen_tables, shipped);
}

// The installed set's lookups are read from tables made per install: each
// install, back and forth, must answer as the set's own hash and records.
TEST(CgenGen, InstalledLookupsFollowEachInstall)
{
    const auto agrees = [](const cgen_tables_t *t) {
        // Both loops run past the ordinary limits, so states and operators outside the tables are
        // compared too.
        for (uint32_t state = 0; state < CGEN_SINGLE + 20; state++)
            for (uint32_t op = 0; op < CGEN_NOPS + 2; op++)
                if (cgen_transition(state, op) != cgen_transitionIn(t, state, op)) {
                    // Reports the first mismatch and stops; a wrong table would otherwise add a
                    // failure for a great many pairs.
                    ADD_FAILURE() << "state " << state << " op " << op;
                    return;
                }
        for (uint32_t k = 0; k < t->patternCount; k++) {
            const cgen_quick_t *q = cgen_quick(k);
            const cgen_pattern_t &p = t->patterns[k];
            ASSERT_TRUE(q->modeMask == p.modeMask && q->op == p.op && q->leftState == p.leftState &&
                        q->rightState == p.rightState)
                << k;
        }
        // An index past the last record must read as an entry of zeros, even after a larger set
        // was installed before.
        const cgen_quick_t *beyond = cgen_quick(t->patternCount + 5);
        EXPECT_TRUE(!beyond->modeMask && !beyond->op && !beyond->leftState && !beyond->rightState);
    };
    // Checks the set that is active at the start, before any install by this test.
    agrees(cgen_tables);
    const cgen_tables_t *shipped = cgen_install(&toy_tableSet);
    agrees(&toy_tableSet);
    cgen_install(shipped);
    agrees(shipped);
    // A set without a hash answers no transition.
    static cgen_tables_t bare = {};
    // Just the records are filled in, so the hash fields stay zero. The quick entries must work
    // without them, as the check of record 14 shows.
    bare.patterns = toy_tableSet.patterns;
    bare.patternCount = toy_tableSet.patternCount;
    cgen_install(&bare);
    EXPECT_EQ(cgen_transition(CGEN_STMT, FORCE), 0);
    EXPECT_EQ(cgen_quick(14)->op, toy_tableSet.patterns[14].op);
    // The same set again with other records: installing is what counts.
    bare.patterns = shipped->patterns;
    // The address of the set is unchanged while its contents differ. An install that skipped its
    // work for a known address would leave the toy records in the quick table.
    bare.patternCount = shipped->patternCount;
    cgen_install(&bare);
    for (uint32_t k = 0; k < bare.patternCount; k++)
        ASSERT_EQ(cgen_quick(k)->op, shipped->patterns[k].op) << k;
    // Needed before leaving: bare would otherwise stay the active set for later tests.
    cgen_install(shipped);
}

TEST(CgenGen, DumpOfTheRulesIsTheDumpOfTheCompiledTables)
{
    const GenRun r = generate("--dump " + toyRules);
    ASSERT_EQ(r.status, 0) << r.err;
    // The compiled set has operator stems, which the dump does not show.
    EXPECT_EQ(r.out, dumpOf(&toy_tableSet));
    // Operator 18 is FORCE, whose spelling is a closing parenthesis. These lines fix the layout of
    // the dump, which the comparison above would not notice if both sides changed together.
    EXPECT_NE(r.out.find("record 14: op 18 \")\" left 473 right 0 mode 0x800 pred STRUCTURE result 59"),
              std::string::npos);
    EXPECT_NE(r.out.find("record 13: op 109 left 0 right 0 mode 0x0 pred !ISCODE"), std::string::npos);
    // The last entry of a list is written as a negative number. List 33 is list 32 entered one
    // place later, so both end at the same -11.
    EXPECT_NE(r.out.find("list 32: 9 10 -11\nlist 33: 10 -11\n"), std::string::npos);
}

const char *const goodRules = R"(nonterm stmt = 96, rewrite = 299
nonterm bval, wval
rule bval <- ID if ISBYTE value "SN"
rule wval <- ID if WORD value "SN"
rule stmt <- =(bval, bval) if ISBYTE code "movf R,w\nmovwf L" kind none
rule rewrite <- *(wval, wval) if WORD value "( ___WNON (2 , L R ]"
)";

TEST(CgenGen, RefusalsNameTheLineAndLeaveTheOutput)
{
    const std::string dir = scratchDir();
    const std::string rules = dir + "/t.rules", out = dir + "/out";
    ASSERT_EQ(std::system(("mkdir -p " + out).c_str()), 0);
    spit(rules, goodRules);
    GenRun r = generate("--prefix t " + rules + " " + out);
    ASSERT_EQ(r.status, 0) << r.err;
    // The four rules each have their own pair of nonterminal and operator, so four slots are
    // filled.
    EXPECT_NE(r.out.find("4 rules, 4 records, 4 nonterminals, 4 slots filled"), std::string::npos) << r.out;
    // Kept as the reference for the refusals: a failed run must leave the tables of the last good
    // run as they were.
    const std::string before = slurp(out + "/t_tables.cpp");
    ASSERT_FALSE(before.empty());

    struct Case {
        const char *added; // appended to the good rules, from line 7
        int line;
        const char *text;
    } cases[] = {
        {"rule bval <- REG if ISBYTES value \"SN\"\n", 7, "unknown predicate 'ISBYTES'"},
        {"rule stmt <- ID code \"E19Nmovwf XN\" kind none\n", 7, "action E19 is not assigned"},
        {"rule stmt <- ID code \"movwf X\" kind none\n", 7, "escape 'X' has no selector"},
        {"rule stmt <- ID code \"movwf FN\" kind none\n", 7, "unknown escape 'F'"},
        {"rule rewrite <- /(wval, wval)\n  value \"( ___wmulx (2 , L R ]\"\n", 8, "'___wmulx'"},
        {"nonterm orphan\nrule orphan <- ID value \"SN\"\n", 7, "'orphan' is not reachable"},
        {"nonterm a, b\nrule stmt <- ;(a, b) kind none\nrule a <- b\nrule b <- ID\nrule b <- a\n", 11,
         "cycle: a <- b <- a"},
        {"rule stmt <- ;(bval, bval) if L:ISBYTE kind none\n", 7, "only !L:ISBYTE can be written"},
        {"rule bval <- REG kind alloc\n", 7, "kind alloc needs a result register"},
        {"rule bval <- REG kind scratch result wreg\n", 7, "kind scratch needs a scratch register"},
        {"nonterm big = 460\n", 7, "numbered 96 to 459"},
        {"nonterm bval\n", 7, "'bval' declared twice"},
        {"nonterm none\nrule stmt <- ;(none, bval) kind none\n", 7, "'none' has no base rule"},
        {"rule bval <- REG result wregs\n", 7, "unknown register 'wregs'"},
        {"rule bval <- REG if ISBYTE WORD LONG REENT\n", 7, "more than three predicates"},
        {"rule bval <- CONST[0..1] if ISBYTE\n", 7, "a constant range takes no predicates"},
        {"rule bval <- fam_plus(bval, [<- fam_plus(bval, bval)])\n", 7, "cannot be an inner pattern"},
        {"rule bval <- REG mode NOSUCH\n", 7, "unknown mode 'NOSUCH'"},
        {"rule bval <- REG value \"SN\n", 7, "unterminated string"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.added);
        spit(rules, std::string(goodRules) + c.added);
        r = generate("--prefix t " + rules + " " + out);
        EXPECT_EQ(r.status, 1);
        const std::string where = rules + ":" + std::to_string(c.line) + ": error: ";
        // Searching backwards from position 0 tests whether the message starts with the file and
        // line, so nothing may be printed before it.
        EXPECT_EQ(r.err.rfind(where, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_EQ(slurp(out + "/t_tables.cpp"), before);
    }
}

// The names a report line is about ("predicate 5 LLONG: ...", "action 7: ...").
std::string reportName(const std::string &line)
{
    // For "predicate 5 LLONG: ..." the word and its space take 10 characters, the next space is at
    // 11 and the colon at 17, so the 5 characters from 12 on are the name. An action line keeps
    // its word, giving "action 7".
    const size_t colon = line.find(':');
    if (line.rfind("predicate ", 0) == 0)
        return line.substr(line.find(' ', 10) + 1, colon - line.find(' ', 10) - 1);
    return line.substr(0, colon);
}

std::vector<std::string> reportLines(const std::string &out, const char *with)
{
    // The text may stand anywhere in a line, so callers that need a certain kind of line test its
    // beginning themselves.
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.find(with) != std::string::npos)
            lines.push_back(l);
    return lines;
}

// The shipped rules, read as the build reads them, and the list of the
// knowingly unused names beside them. Rules added elsewhere only make names
// used; a name fails here only when it is neither used nor listed.
TEST(CgenGen, ShippedRulesLeaveNoPredicateOrActionUnlisted)
{
    const std::string rules = std::string(CGEN_RULES) + "/zep18.rules";
    const GenRun r = generate("--report " + std::string(CGEN_RULES) + "/zep18.unused " + rules);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string &l : reportLines(r.out, "neither used nor listed"))
        ADD_FAILURE() << l << ": give a rule or a line in codegen/rules/zep18.unused";
    // Counts just the lines that begin with "predicate ", so one that merely contains the words
    // does not add to the total. Each predicate must have one line, whatever its state.
    size_t predLines = 0;
    for (const std::string &l : reportLines(r.out, "predicate "))
        predLines += l.rfind("predicate ", 0) == 0;
    EXPECT_EQ(predLines, CGEN_NPREDS);
    EXPECT_NE(r.out.find("actions: 80, "), std::string::npos) << r.out;

    // What the report counts as used is what the compiled tables hold.
    std::set<std::string> used;
    for (const std::string &l : reportLines(r.out, ": used by "))
        used.insert(reportName(l));
    std::set<std::string> inTables;
    // Starts at 1, since record 0 is not a candidate.
    for (uint32_t k = 1; k < cgen_tableSet.patternCount; k++) {
        const cgen_pattern_t &p = cgen_tableSet.patterns[k];
        // The mask removes the negation bit, so a predicate counts as used whether it is tested
        // plain or negated. An empty slot gives 0 and is passed over.
        for (uint32_t code : p.pred)
            if (code & CGEN_PRED_NUM)
                inTables.insert(cgen_tableSet.predNames[code & CGEN_PRED_NUM]);
        std::vector<const char *> texts = {p.codeTemplate, p.postTemplate};
        // With a single value the text is held directly; with more, the field refers to an array
        // of texts.
        for (uint32_t v = 0; v < p.valueCount; v++)
            texts.push_back(p.valueCount == 1 ? p.valueTemplate.text : p.valueTemplate.texts[v]);
        for (const char *t : texts) {
            // E and digits, up to the first ';' (the rest is not expanded).
            for (const char *c = t; c && *c && *c != ';'; c++) {
                if (c[0] == '~' && c[1] == '~') {
                    c++;
                    continue;
                }
                // Takes all digits after the E, so "E33N" gives action 33. The cast is needed
                // because isdigit is undefined for negative character values.
                if (*c == 'E' && isdigit(static_cast<unsigned char>(c[1])))
                    inTables.insert("action " + std::to_string(strtoul(c + 1, nullptr, 10)));
            }
        }
    }
    // The test goes one way: a name in the tables must be reported as used. Names that are
    // reported but not found in the tables are not looked at.
    for (const std::string &name : inTables)
        EXPECT_TRUE(used.count(name)) << name << " is in the compiled tables but not reported as used";
}

TEST(CgenGen, ReportListsEachNameAsUsedUnusedOrUnlisted)
{
    const std::string dir = scratchDir();
    const std::string rules = dir + "/t.rules", list = dir + "/t.unused";
    spit(rules, std::string(goodRules) + "rule stmt <- ;(bval, bval) code \"E33N\" kind none\n");
    spit(list, "");
    GenRun r = generate("--report " + list + " " + rules);
    EXPECT_EQ(r.status, 1);
    // The rules use two predicates, ISBYTE and WORD, and one of the 80 assigned actions, which
    // leaves 79.
    EXPECT_NE(r.err.find(rules + ": error: " + std::to_string(CGEN_NPREDS - 2) +
                         " predicates and 79 actions are neither used by a rule nor listed in " + list),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("predicate 1 ISBYTE: used by 2 patterns, first on line 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("predicate 2 WORD: used by 2 patterns, first on line 4\n"), std::string::npos);
    EXPECT_NE(r.out.find("action 33: used by 1 pattern, first on line 7\n"), std::string::npos);
    EXPECT_NE(r.out.find("action 126: neither used nor listed as unused\n"), std::string::npos);
    // Unassigned actions are not listed.
    EXPECT_EQ(r.out.find("action 19:"), std::string::npos);

    // Every unlisted name listed but two; a used one listed is only noted.
    std::string text = "# knowingly unused\n\npredicate WORD  listed, but a rule uses it\n";
    for (const std::string &l : reportLines(r.out, "neither used nor listed")) {
        const std::string name = reportName(l);
        // The name of an action already holds the word "action", so just predicates get a prefix.
        // The tab and the trailing space must be stripped, as the reasons checked below come back
        // without them.
        if (name != "SIGNED" && name != "action 126")
            text += (l.rfind("action", 0) == 0 ? "" : "predicate ") + name + "\t the reason for " + name + " \n";
    }
    spit(list, text);
    r = generate("--report " + list + " " + rules);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("1 predicates and 1 actions are neither"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("predicate 2 WORD: used by 2 patterns, first on line 4; still listed as unused on line 3\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("predicate 5 LLONG: unused: the reason for LLONG\n"), std::string::npos);
    EXPECT_NE(r.out.find("action 7: unused: the reason for action 7\n"), std::string::npos);
    EXPECT_NE(r.out.find("predicate 137 SIGNED: neither used nor listed as unused\n"), std::string::npos);
    // The parts add up: 2 used, 1 unlisted and the remaining predicates less 3 in between; for
    // actions 1 + 78 + 1 = 80.
    EXPECT_NE(r.out.find("predicates: " + std::to_string(CGEN_NPREDS) + ", 2 used, " + std::to_string(CGEN_NPREDS - 3) +
                         " knowingly unused, 1 unlisted; actions: 80, 1 used, 78 knowingly unused, 1 unlisted\n"),
              std::string::npos)
        << r.out;
    // Lists the two names left out before. "0126" must be read as decimal 126; read as octal it
    // would be 86, and action 126 would stay unlisted.
    spit(list, text + "predicate SIGNED reason\naction 0126 reason\n");
    r = generate("--report " + list + " " + rules);
    EXPECT_EQ(r.status, 0) << r.err;

    // A list that names what does not exist, twice, or without a reason.
    struct Case {
        const char *line;
        const char *text;
    } cases[] = {
        {"predicate ISBYTES reason", "unknown predicate 'ISBYTES'"},
        {"action 19 reason", "no assigned action '19'"},
        {"action 127 reason", "no assigned action '127'"},
        {"action x1 reason", "no assigned action 'x1'"},
        {"action 7 reason", "action 7 is listed twice"},
        {"predicate SIGNED", "no reason given for predicate SIGNED"},
        {"predicate", "unknown predicate ''"},
        {"rule WORD reason", "expected 'predicate' or 'action', not 'rule'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        spit(list, "action 7 first\n" + std::string(c.line) + "\n");
        r = generate("--report " + list + " " + rules);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, list + ":2: error: " + c.text + "\n");
        // A faulty list stops the run before any report is printed.
        EXPECT_EQ(r.out, "");
    }
}

TEST(CgenGen, ATableOverHalfFullIsRefused)
{
    // 80 nonterminals with candidates for 89 operators each: 7,120 pairs.
    std::string text = "nonterm stmt = 96\nfamily many:";
    for (uint32_t op = 1; op <= 90; op++)
        if (op != SWITCH) // its spelling holds a backslash
            text += std::string(" \"") + lex_opspell[op] + "\"";
    text += "\n";
    for (int k = 0; k < 80; k++)
        text += "nonterm n" + std::to_string(k) + "\n";
    text += "rule stmt <- ID kind none\n";
    // Each nonterminal takes the next as its left operand and the last goes back to n0, so
    // reaching n0 reaches them all. The links pass through an operator, so they form no cycle of
    // chain rules.
    for (int k = 0; k < 80; k++)
        text += "rule n" + std::to_string(k) + " <- many(n" + std::to_string(k < 79 ? k + 1 : 0) +
                ", stmt) code \"movwf L\"\n";
    text += "rule stmt <- =(n0, n0) kind none\n";
    const std::string dir = scratchDir();
    spit(dir + "/full.rules", text);
    const GenRun r = generate(dir + "/full.rules " + dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(":164: error: the transition table would be over half full"), std::string::npos) << r.err;
    // No prefix was given, so this is the default file name. The empty string shows that no table
    // text was left behind.
    EXPECT_EQ(slurp(dir + "/cgen_tables.cpp"), "");
}

TEST(CgenGen, TwoRunsWriteTheSameFiles)
{
    const std::string dir = scratchDir();
    // Separate directories keep the second run from overwriting the first, and show that the
    // output does not depend on where it is written.
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/run1 " + dir + "/run2").c_str()), 0);
    ASSERT_EQ(generate("--prefix toy " + toyRules + " " + dir + "/run1").status, 0);
    ASSERT_EQ(generate("--prefix toy " + toyRules + " " + dir + "/run2").status, 0);
    for (const char *f : {"/toy_tables.cpp", "/toy_tables.h", "/toy_states.h"}) {
        const std::string a = slurp(dir + "/run1" + f);
        // A missing file reads as an empty string, so without this check two runs that wrote
        // nothing would count as equal.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, slurp(dir + "/run2" + f)) << f;
    }
}

} // namespace
