// Code coverage: the control-flow document for the coverage tool, its
// answer read back, the bits and the information table; the tool itself
// is the stand-in, placed in a test installation.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "alert.h"
#include "ccov.h"
#include "cg_emit.h"
#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cgen.h"
#include "lex.h"
#include "mach.h"
#include "mtoy_tables.h"
#include "optim_blocks.h"
#include "optim_func.h"
#include "ptrset.h"
#include "qvinstdir.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "trees.h"
#include "uxml2.h"
#include "vector.h"

namespace {

// Drives the coverage code in both directions: hand-built functions become a block document for an
// external tool, and the tool's answer comes back as block states, bits, labels and an information
// table. The fixture's function() appends each new symbol to fns, and document(), answer() and
// ccovInstrument() then work from that list. Emitted assembler text gathers in covOut, where the
// table tests search it. Blocks are built before a test alters their successors, flags or indexes,
// and an installation directory is set before the tool is run.
std::string covOut;

// Appends instead of assigning, so text that arrives in several calls joins up in order. The
// length is passed on explicitly, so the text need not end in a zero byte.
void covCapture(const char *text, size_t n)
{
    covOut.append(text, n);
}

trees_node_t *cConst(int64_t v, const char *type = "uc")
{
    trees_node_t *n = cgNode(CONST, type);
    n->t_val = v;
    return n;
}

trees_node_t *cSet(const char *dest, int64_t c)
{
    return cgNode(ASSIGN, "uc", cgId(dest), cConst(c));
}

trees_node_t *cLabel(int64_t label)
{
    return cgNode(LABEL, nullptr, cConst(label, "ui"));
}

// Gives each test fresh spaces, trees, emitter and register state. Much of this state is global,
// so whatever SetUp or a test installs has to be undone in TearDown, or it would carry over into
// the next test in the process.
class CcovTest : public SpaceTest {
protected:
    const cgen_tables_t *previous = nullptr;
    vec_t *fns = nullptr;
    std::string root;
    void SetUp() override
    {
        SpaceTest::SetUp();
        spaces({"1:DATA:0@BANK0=060h-0FFh", "1:CODE:0@ROM=0h-7FFFh", "1:BIT:0@BITS=0300h-07FFh"});
        trees_nodes_reset();
        emit_reset();
        covOut.clear();
        emit_setWriter(covCapture);
        emit_setPsectCheck([](bool) {});
        // Installing hands back the set that was active before; TearDown installs it again.
        previous = cgen_install(&mtoy_tableSet);
        regReset();
        mach_regSetup();
        intlevel = 1;
        ccov_reset();
        lexSetFile("c.c");
        declareVar("_x", "uc", 'g');
        fns = vec_new();
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and not a string literal. If it fails, root stays empty.
        char tmpl[] = "/tmp/ccov-XXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "";
    }
    void TearDown() override
    {
        vec_free(fns);
        suppress_output = false;
        cg_curfunc = nullptr;
        cgen_install(previous);
        emit_reset();
        regReset();
        qvinstdir_reset();
        // Cleared here as well as in the tests, because a test that stops at a failed ASSERT never
        // reaches its own unsetenv.
        unsetenv("QV8_STANDIN_EXIT");
        unsetenv("QV8_STANDIN_CCOV");
        // An empty root means that no directory was made, so there is nothing to remove.
        if (!root.empty())
            std::filesystem::remove_all(root);
        SpaceTest::TearDown();
    }
    // A function of the statements, cut into blocks.
    optim_func_t *function(const char *name, std::initializer_list<trees_node_t *> trees)
    {
        sym_symbol_t *fn = declareVar(name, "(v", 'g');
        fn->s_paramlist = vec_new();
        fn->s_autolist = vec_new();
        optim_func_t *fp = beginFunction(fn);
        cg_curfunc = fn;
        uint32_t line = 10;
        for (trees_node_t *t : trees) {
            t->t_line = line++;
            t->t_file = "c.c";
            // The list is made with the first statement, so a function given no statements adds
            // nothing here and ends up without blocks.
            vec_add(fp->f_trees ? fp->f_trees : (fp->f_trees = vec_new()), t);
        }
        funcBuildBlocks(fp);
        // The list holds function symbols, not the optim_func_t records. A test that needs the
        // record keeps the returned pointer.
        vec_add(fns, fn);
        return fp;
    }
    static optim_block_t *blk(optim_func_t *fp, uint32_t i)
    {
        return static_cast<optim_block_t *>(vec_elementAt(fp->f_blocks, i));
    }
    std::string document()
    {
        uxml_node_t *doc = ccovDocument(fns);
        char *text = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&text, &len);
        EXPECT_TRUE(uxml_write(doc, f));
        // A memory stream settles its buffer and length when it is flushed or closed, so fclose
        // has to come before text and len are read. The buffer then belongs to the caller and is
        // freed after copying.
        fclose(f);
        uxml_free(doc);
        std::string out(text, len);
        free(text);
        return out;
    }
    bool answer(const std::string &xml)
    {
        // fmemopen takes a non-const buffer, hence the cast; with mode "r" the string is not
        // written to. It must outlive the stream, which is closed before returning.
        FILE *f = fmemopen(const_cast<char *>(xml.data()), xml.size(), "r");
        const bool ok = ccovReadAnswer(f, fns);
        fclose(f);
        return ok;
    }
    // A test installation whose bin holds the stand-in as the tool.
    void installTool(bool present = true)
    {
        // With present false the directories exist but bin is empty, which gives a valid
        // installation that lacks the tool. A later call with present true can reuse the
        // directories, since creating existing ones is no error.
        const std::string version = root + "/qv8/v2.50";
        std::filesystem::create_directories(version + "/bin");
        if (present)
            std::filesystem::copy_file(QV8_STANDIN, version + "/bin/qv-ccov");
        ASSERT_EQ(qvinstdir_set(version.c_str()), 0);
    }
};

// Lets the tests compare documents whatever their indentation. It also drops spaces inside tags
// and text: "<fn name" turns into "<fnname" and the successors "1 2" into "12".
std::string squash(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

TEST_F(CcovTest, OneBlockIsBothEntryAndExit)
{
    optim_func_t *fp = function("_f", {cSet("_x", 1)});
    ASSERT_EQ(vec_size(fp->f_blocks), 1u);
    const std::string doc = squash(document());
    EXPECT_NE(doc.find("<qvcov><fnname=\"_f\"><bbtype=\"entry\"><idx>0</idx></bb>"
                       "<bbtype=\"exit\"><idx>0</idx></bb></fn></qvcov>"),
              std::string::npos)
        << doc;
}

TEST_F(CcovTest, BlocksCarryTheirSuccessorsAndTheLastIsTheExit)
{
    // The two labels cut the five statements into three blocks: the first assignment, then one
    // block from each label on.
    optim_func_t *fp = function("_f", {cSet("_x", 1), cLabel(104), cSet("_x", 2), cLabel(105), cSet("_x", 3)});
    ASSERT_EQ(vec_size(fp->f_blocks), 3u);
    // Added in the order 2, 1, while the document is expected to list 1 before 2. The order must
    // therefore not follow insertion.
    ptrset_add(blk(fp, 0)->b_succ, blk(fp, 2));
    ptrset_add(blk(fp, 0)->b_succ, blk(fp, 1));
    ptrset_add(blk(fp, 1)->b_succ, blk(fp, 2));
    // inline functions and functions without blocks take no part
    function("_g", {});
    optim_func_t *inl = function("_h", {cSet("_x", 1)});
    inl->f_funcsym->s_flags2 |= S2_INLINE;
    const std::string doc = squash(document());
    EXPECT_NE(doc.find("<fnname=\"_f\"><bbtype=\"entry\"><idx>0</idx><succs>12</succs></bb>"
                       "<bb><idx>1</idx><succs>2</succs></bb><bbtype=\"exit\"><idx>2</idx></bb></fn>"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("_g"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("_h"), std::string::npos) << doc;
    // Checked on the unsquashed text, since squashing would make successors 1 and 2 look like a
    // single 12.
    EXPECT_NE(document().find("<succs>1 2</succs>"), std::string::npos);
}

TEST_F(CcovTest, AnswerIndexesThatNameNoBlockAreSkipped)
{
    // Blocks 0 to 2 exist. In each path the first index is the chosen block and the rest are
    // attached to it. 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits, which
    // would wrongly choose block 0.
    optim_func_t *fp = function("_f", {cSet("_x", 1), cLabel(104), cSet("_x", 2), cLabel(105), cSet("_x", 3)});
    EXPECT_TRUE(answer("<?xml version=\"1.0\"?>\n<qvcov>"
                       "<fn name=\"_nobody\"><p>0</p></fn>"
                       "<fn name=\"_f\">"
                       "<p>7 0</p><p>4294967296</p><p>-1</p><p>1x</p><p></p>"
                       "<p>1 99 -2\t2 abc 3</p>"
                       "<p>1</p><p>0</p>"
                       "</fn></qvcov>"));
    EXPECT_EQ(blk(fp, 0)->b_covstate, CCOV_NONE); // after the repeated 1: not read
    // Chosen by the path "1 99 -2\t2 abc 3". Had "1x" been taken as 1, that path would already
    // count as a repeat and attach nothing.
    EXPECT_EQ(blk(fp, 1)->b_covstate, CCOV_CHOSEN);
    ASSERT_NE(blk(fp, 1)->b_covattached, nullptr);
    ASSERT_EQ(vec_size(blk(fp, 1)->b_covattached), 1u);
    // Of the five entries after the leading 1, just 2 names a block; 3 is one past the last index.
    // Being attached does not make block 2 chosen.
    EXPECT_EQ(vec_elementAt(blk(fp, 1)->b_covattached, 0), blk(fp, 2));
    EXPECT_EQ(blk(fp, 2)->b_covstate, CCOV_NONE);
    EXPECT_FALSE(answer("not xml"));
}

TEST_F(CcovTest, OneBlockHasOneBitAndKeysDoNotRunTogether)
{
    optim_func_t *f1 = function("_f1", {cSet("_x", 1), cLabel(104), cSet("_x", 2)});
    optim_func_t *f = function("_f", {cSet("_x", 1)});
    blk(f, 0)->b_index = 12; // "_f" 12 and "_f1" 2 would both read "_f12"
    blk(f1, 1)->b_index = 2;
    sym_symbol_t *a = ccovBitFor(f1->f_funcsym, blk(f1, 1));
    // The second request for the same block must return the same symbol and use up no number, as
    // the suffix 2 of the next bit confirms.
    EXPECT_EQ(ccovBitFor(f1->f_funcsym, blk(f1, 1)), a);
    sym_symbol_t *b = ccovBitFor(f->f_funcsym, blk(f, 0));
    EXPECT_NE(a, b);
    // The name holds the block index and then a running number: index 2 with the first bit, index
    // 12 with the second.
    EXPECT_STREQ(symName(a), "__ccovbit2_1");
    EXPECT_STREQ(symName(b), "__ccovbit12_2");
}

TEST_F(CcovTest, InstrumentsEveryChosenBlockThroughTheTool)
{
    installTool();
    optim_func_t *fp = function("_f", {cSet("_x", 1), cLabel(104), cSet("_x", 2)});
    const std::string log = root + "/standin.log";
    setenv("QV8_STANDIN_LOG", log.c_str(), 1);
    vec_t *recs = ccovInstrument(fns);
    unsetenv("QV8_STANDIN_LOG");
    // run by its own path with the document, "-o" and the answer's file
    std::ifstream in(log);
    const std::string ran((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tool = root + "/qv8/v2.50/bin/qv-ccov";
    // The log gives the length before the text, so "-o" appears as "2:-o". The position 0 requires
    // the run to be the first entry.
    EXPECT_EQ(ran.find("RUN " + std::to_string(tool.size()) + ":" + tool + "\n"), 0u) << ran;
    EXPECT_NE(ran.find("\nRAW 2:-o\n"), std::string::npos) << ran;
    EXPECT_EQ(std::count(ran.begin(), ran.end(), '\n'), 1 + 3 + 3) << ran;
    ASSERT_EQ(vec_size(recs), 2u);
    for (uint32_t i = 0; i < 2; i++) {
        optim_block_t *bp = blk(fp, i);
        const ccov_record_t *r = static_cast<ccov_record_t *>(vec_elementAt(recs, i));
        EXPECT_EQ(bp->b_covstate, CCOV_DONE);
        ASSERT_EQ(vec_size(r->c_blocks), 1u);
        EXPECT_EQ(vec_elementAt(r->c_blocks, 0), bp);
        EXPECT_EQ(r->c_fn, fp->f_funcsym);
        // The number after __ccov counts from 1 and the block index from 0, so block 0 starts at
        // __ccov1_start_blk0 and block 1 at __ccov2_start_blk1.
        const std::string start = "__ccov" + std::to_string(i + 1) + "_start_blk" + std::to_string(i);
        EXPECT_STREQ(bp->b_covstart, start.c_str());
        const std::string end = "__ccov" + std::to_string(i + 1) + "_end_blk" + std::to_string(i);
        EXPECT_STREQ(bp->b_covend, end.c_str());
        // the bit is set first in the block
        ASSERT_EQ(vec_size(bp->b_trees), 2u);
        // Each block held one statement before, as labels are not kept in b_trees. The assignment
        // to the bit makes two and must come first.
        trees_node_t *set = static_cast<trees_node_t *>(vec_elementAt(bp->b_trees, 0));
        EXPECT_EQ(set->t_op, ASSIGN);
        ASSERT_NE(set->t_left, nullptr);
        EXPECT_EQ(set->t_left->t_sym, r->c_bit);
        EXPECT_EQ(set->t_line, bp->b_lineno);
        EXPECT_TRUE(typeQuals(r->c_bit->s_type) & Q_VOLATILE);
        EXPECT_NE(r->c_bit->s_space, nullptr);
        // placed with the cleared globals, which the data writer defines
        EXPECT_TRUE(vec_contains(lex_state.clearlist, r->c_bit));
    }
    ccovEmitInfo(recs);
    EXPECT_NE(covOut.find(";\n; Code-coverage Info Header\n;\n"), std::string::npos) << covOut;
    // The size 16 covers four db bytes and three ddw values of four bytes each.
    EXPECT_NE(covOut.find("\tdb  16 ; SIZE\n\tddw 1  ; VERSION\n\tdb  1  ; POINTSIZE\n\tdb  8  ; UNITSIZE\n"
                          "\tdb  1  ; FLAGS=SET\n\tddw 0  ; Reserved\n\tddw 0  ; Reserved\n;\n; Code-coverage Info\n;\n"),
              std::string::npos)
        << covOut;
    // A bit address is split into a byte address and an offset within the byte: 0301h gives 060h
    // after division by 8, and offset 1 after masking with 7.
    EXPECT_NE(covOut.find("\t; Function: _f, coverage: 1\n\tddw 0 \t; CC_ADDR_SPACE=Data\n"
                          "\tddw (__ccovbit1_2)/8 \t; CC_ADDR\n\tddw 1 \t; NUM_POINTS\n"
                          "\tddw (__ccovbit1_2)&7 \t; OFFSET\n\tddw 0 \t; Reserved\n\tddw 1 \t; RANGE_SPACE=Program\n"
                          "\tddw 1 \t; NUM_RANGES\n\tddw __ccov2_start_blk1 \t; block 1 START_ADDR\n"
                          "\tddw __ccov2_end_blk1 \t; block 1 END_ADDR\n"),
              std::string::npos)
        << covOut;
    ccovFreeRecords(recs);
}

// A function that its source keeps out of coverage is not shown to the
// tool and gets neither labels nor bits.
TEST_F(CcovTest, AFunctionKeptOutIsNeitherAskedNorInstrumented)
{
    installTool();
    optim_func_t *kept = function("_kept", {cSet("_x", 1), cLabel(104), cSet("_x", 2)});
    cgAddSpecifier(kept->f_funcsym, CCOV_EXCLUDE);
    optim_func_t *fp = function("_f", {cSet("_x", 3)});
    EXPECT_FALSE(ccovIncluded(kept->f_funcsym));
    EXPECT_TRUE(ccovIncluded(fp->f_funcsym));
    const std::string doc = squash(document());
    EXPECT_EQ(doc.find("_kept"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<fnname=\"_f\">"), std::string::npos) << doc;
    vec_t *recs = ccovInstrument(fns);
    ASSERT_EQ(vec_size(recs), 1u);
    EXPECT_EQ(static_cast<ccov_record_t *>(vec_elementAt(recs, 0))->c_fn, fp->f_funcsym);
    ASSERT_EQ(vec_size(kept->f_blocks), 2u);
    for (uint32_t i = 0; i < 2; i++) {
        optim_block_t *bp = blk(kept, i);
        EXPECT_EQ(bp->b_covstart, nullptr);
        EXPECT_EQ(bp->b_covend, nullptr);
        EXPECT_EQ(bp->b_covstate, CCOV_NONE);
        // Still the single original statement, so no assignment to a bit was inserted.
        EXPECT_EQ(vec_size(bp->b_trees), 1u);
    }
    // Numbering starts at 1 here although _kept comes first in the list: a function left out uses
    // up no label number.
    EXPECT_STREQ(blk(fp, 0)->b_covstart, "__ccov1_start_blk0");
    ccovFreeRecords(recs);
}

TEST_F(CcovTest, ARecordWithoutCodeHasNoRanges)
{
    optim_func_t *fp = function("_f", {cSet("_x", 1), cLabel(104), cSet("_x", 2)});
    // The two blocks lack code for different reasons: block 0 is marked removed, block 1 has lost
    // its statements.
    blk(fp, 0)->b_flags |= B_REMOVED;
    vec_clear(blk(fp, 1)->b_trees);
    vec_t *recs = vec_new();
    // The record is built by hand with calloc and its own vector, because ccovFreeRecords releases
    // both at the end.
    ccov_record_t *r = static_cast<ccov_record_t *>(calloc(1, sizeof(ccov_record_t)));
    r->c_fn = fp->f_funcsym;
    r->c_bit = ccovBitFor(fp->f_funcsym, blk(fp, 0));
    r->c_blocks = vec_new();
    vec_add(r->c_blocks, blk(fp, 0));
    vec_add(r->c_blocks, blk(fp, 1));
    vec_add(recs, r);
    ccovEmitInfo(recs);
    // The comment line still names both blocks; just the ranges leave out blocks without code.
    EXPECT_NE(covOut.find("coverage: 0,1\n"), std::string::npos) << covOut;
    EXPECT_NE(covOut.find("\tddw 0 \t; NUM_RANGES\n"), std::string::npos) << covOut;
    EXPECT_EQ(covOut.find("START_ADDR"), std::string::npos) << covOut;
    // a block that counts as code without statements has its range
    covOut.clear();
    // Block 0 stays removed, so the count rises from 0 to 1 and not to 2.
    blk(fp, 1)->b_flags |= B_JUMPED;
    ccovEmitInfo(recs);
    EXPECT_NE(covOut.find("\tddw 1 \t; NUM_RANGES\n"), std::string::npos) << covOut;
    // nothing at all without records
    covOut.clear();
    ccovEmitInfo(nullptr);
    EXPECT_EQ(covOut, "");
    ccovFreeRecords(recs);
}

TEST_F(CcovTest, AMissingOrFailingToolStops)
{
    function("_f", {cSet("_x", 1)});
    installTool(false);
    auto toStderr = [](const char *line) {
        fprintf(stderr, "%s\n", line);
        return 0;
    };
    // The statement runs in a child process, so the exit does not end the test and the alert
    // output is changed in the child alone. The pattern is matched against stderr, which is why
    // the alerts are sent there.
    EXPECT_EXIT((set_alert_output(toStderr), ccovInstrument(fns)),
                [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) != 0; },
                "2045.*could not find executable \".*/qv8/v2.50/bin/qv-ccov\"");
    qvinstdir_reset();
    installTool();
    // The tool's own status 3 is not passed on; the exit code expected is 8.
    setenv("QV8_STANDIN_EXIT", "qv-ccov=3", 1);
    EXPECT_EXIT(ccovInstrument(fns), ::testing::ExitedWithCode(8), "");
    unsetenv("QV8_STANDIN_EXIT");
    // an answer that is no document is a failed tool as well
    const std::string junk = root + "/junk";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(junk) << "junk";
    setenv("QV8_STANDIN_CCOV", junk.c_str(), 1);
    EXPECT_EXIT(ccovInstrument(fns), ::testing::ExitedWithCode(8), "");
}

} // namespace
