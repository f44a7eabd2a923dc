// Stack usage guidance and the estimates report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "layout_support.h"
#include "metadata.h"
#include "osdep_path.h"
#include "qvinstdir.h"
#include "stack_guidance.h"

using namespace layout_test;

namespace {

// The banners are spelled out because several tests compare a whole report character by character.
// A change to a heading or to the width of the closing rule has to be repeated in these constants.
const std::string GUIDANCE = "=============================== STACK USAGE GUIDANCE ================================\n\n";
const std::string ESTIMATES = "=========================== STACK USAGE ESTIMATES REPORT ============================\n\n";
const std::string CLOSING = std::string(85, '=') + "\n";

// Each test describes a program by hand in the metadata object m: functions, call edges, interrupt
// levels and their root functions. It then prints a report into a string and compares text. No
// stack use is measured; the figures are those the test sets.
class StackGuidance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The effective stack model is remembered from one report to the next, even across
        // metadata objects. Without this reset a test would inherit the model of the test that ran
        // before it.
        stack_guidance_reset();
        m = md_new();
    }
    void TearDown() override
    {
        // After this call m and the functions, levels and roots obtained from it must not be used.
        // Tests that call TearDown themselves have to call SetUp next, since the framework runs
        // TearDown once more at the end and would otherwise free the same object twice.
        md_free(m);
        stack_guidance_reset();
        qvinstdir_reset();
    }

    md_function_t *fn(const char *symbol, bool cstack = true, uint32_t hw = 1, uint32_t sw = 0)
    {
        md_function_t *f = md_addFunction(m, symbol);
        md_setFunctionSource(f, "main.c", 10);
        md_setFunctionHwStackUsed(f, hw);
        md_setFunctionSwStackUsed(f, sw);
        md_setFunctionUsesCstack(f, cstack);
        return f;
    }

    // The hardware and software figures belong to the whole call-graph below the root and are
    // stored as given, apart from the function's own figures.
    md_root_t *root(uint32_t level, md_function_t *f, uint32_t hw, uint32_t sw = 0, const char *name = nullptr)
    {
        // A level is identified by a one-bit mask, so level 2 is mask 4. A second call for the
        // same level adds another root to that level instead of making a new one, which is how
        // tests get several service routines.
        md_intlevel_t *l = md_addIntLevel(m, 1u << level);
        // Without a name the level keeps the one it has, so the second routine of a level need not
        // repeat it.
        if (name)
            md_setIntLevelName(l, name);
        md_root_t *r = md_addRoot(l, f);
        md_setRootHwStackUsed(r, hw);
        md_setRootSwStackUsed(r, sw);
        return r;
    }

    // Runs one of the two print functions on h, or on the fixture's own metadata when h is null,
    // and returns the text. Printing is expected to report success with 1.
    std::string report(int (*print)(FILE *, md_metadata_t *), md_metadata_t *h = nullptr)
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        EXPECT_EQ(print(f, h ? h : m), 1);
        // open_memstream brings buf and len up to date on a flush or close, so the stream is
        // closed before the string is built. The buffer then belongs to the caller and is released
        // with free.
        fclose(f);
        std::string out(buf, len);
        free(buf);
        return out;
    }
    std::string guidance() { return report(stack_guidance_print); }
    std::string estimates() { return report(stack_estimates_print); }

    // A main graph that needs no caution under the compiled model.
    void clean_compiled_program()
    {
        // Tests start from this baseline and change one setting at a time, so a caution that
        // appears comes from that change. Main uses 2 of 8 hardware levels, and the optimization
        // level '2' raises no caution, unlike 's' further down.
        md_setStkopt(m, MD_STKOPT_ATTR_COMPILED);
        md_setOptimlevel(m, '2');
        md_setHwstkSize(m, 8);
        md_function_t *main_f = fn("_main");
        md_addCallee(main_f, fn("_init"));
        root(0, main_f, 2);
        md_setIntLevelSwStackAlloc(md_getIntLevelAt(m, 0), 16);
    }

    md_metadata_t *m = nullptr;
};

TEST_F(StackGuidance, WithoutLevelsNothingCanBeSaid)
{
    EXPECT_EQ(guidance(), GUIDANCE + "The program uses a unknown stack model.\n\n"
                                     "Unable to obtain stack usage information\n\n" +
                              CLOSING);
    EXPECT_EQ(estimates(), ESTIMATES + "Data Stack Model: Unknown\n" + CLOSING);
    // A null stream or null metadata is refused with 0, where a printed report gives 1.
    EXPECT_EQ(stack_guidance_print(nullptr, m), 0);
    EXPECT_EQ(stack_estimates_print(stdout, nullptr), 0);
}

TEST_F(StackGuidance, MainNeedsExactlyOneRoot)
{
    // Mask 1 is level 0, the level of main(). It exists but has no root, and the routine on level
    // 1 does not stand in for it, so guidance ends with this message.
    md_addIntLevel(m, 1);
    root(1, fn("_isr"), 1);
    EXPECT_NE(guidance().find("Unable to obtain main() call-graph stack usage\n\n" + CLOSING), std::string::npos);
}

TEST_F(StackGuidance, CleanProgramHasNoCautions)
{
    clean_compiled_program();
    // The comparison covers the whole text, so it also proves that the "However, the following
    // cautions exist" part is left out when there is nothing to warn about.
    EXPECT_EQ(guidance(), GUIDANCE + "The program uses a compiled stack model.\n\n"
                                     "The call-graph beginning at main(),\n"
                                     "   uses an estimated 2 of 8 hardware stack locations and a compiled stack\n\n" +
                              CLOSING);
}

TEST_F(StackGuidance, CautionsAreNumberedInOrder)
{
    clean_compiled_program();
    md_setStkopt(m, MD_STKOPT_ATTR_HYBRID); // no stack-model caution
    md_setHwstkSize(m, 1);                  // main uses 2
    md_function_t *rec = fn("_walk", false);
    md_setFunctionRecursive(rec, true);
    md_addCallee(rec, rec);
    md_function_t *ext = fn("_far", false);
    md_setFunctionExtern(ext, true);
    std::string text = guidance();
    // Recursion comes first, then external functions, then the hardware overflow of 2 levels
    // against 1. Neither _walk nor _far is called from main, so the first two cautions cover the
    // functions of the whole program and not just main's call-graph.
    EXPECT_NE(text.find("However, the following cautions exist:\n\n"
                        "1) Recursion has been detected:\n   _walk\nNo stack usage predictions can be made.\n\n"
                        "2) Calls to external functions have been detected:\n   _far\n"
                        "No stack usage predictions can be made.\n\n"
                        "3) The main call-graph uses more hardware stack levels (2) than is\n"
                        "available on the device (1).\n\n" +
                        CLOSING),
              std::string::npos)
        << text;
}

TEST_F(StackGuidance, GenericLevelWithTwoRoutines)
{
    md_setStkopt(m, MD_STKOPT_ATTR_SOFTWARE);
    root(0, fn("_main", false, 1, 4), 1, 4, "main");
    md_setIntLevelSwStackAlloc(md_getIntLevelAt(m, 0), 32);
    root(1, fn("_isr_a", false, 1, 2), 1, 2, "interrupt");
    // No name is passed, so the level stays "interrupt". The function itself uses 1 hardware level
    // but its root says 2, and the report prints the root's figure. The pair of routines also
    // covers both singular and plural: 2 bytes against 1 byte, 1 location against 2 locations.
    root(1, fn("_isr_b", false, 1, 1), 2, 1);
    md_setIntLevelSwStackAlloc(md_getIntLevelAt(m, 1), 8);
    std::string text = guidance();
    EXPECT_NE(text.find("1) There are 2 interrupt level 1 service routines detected:\n"
                        "   _isr_a() call-graph, uses an estimated 1 hardware stack location and 2 bytes of "
                        "\"interrupt\" software stack\n"
                        "   _isr_b() call-graph, uses an estimated 2 hardware stack locations and 1 byte of "
                        "\"interrupt\" software stack\n"
                        "You must add stack allowances for those functions.\n\n"),
              std::string::npos)
        << text;
}

TEST_F(StackGuidance, ServiceRoutineAnnouncements)
{
    // The heading depends on the level's name and on the number of roots. A missing name or the
    // name "interrupt" counts as generic; with several routines the text then gives the level
    // number instead. Another name, such as "high", is quoted.
    struct {
        const char *name;
        int roots;
        const char *line;
    } cases[] = {
        {nullptr, 1, "1) There is 1 interrupt service routine detected:\n"},
        {"interrupt", 3, "1) There are 3 interrupt level 1 service routines detected:\n"},
        {"high", 1, "1) There is 1 \"high\" interrupt service routine detected:\n"},
        {"high", 2, "1) There are 2 \"high\" interrupt service routines detected:\n"},
    };
    for (const auto &c : cases) {
        // Each case needs fresh metadata and a forgotten stack model, so the fixture's own steps
        // are run by hand. The object made for the last case is freed by the framework's TearDown.
        TearDown();
        SetUp();
        clean_compiled_program();
        md_setHwstkSize(m, 50);
        // The temporary string holding the symbol is gone when this statement ends, while the
        // report prints the symbol later. The metadata therefore has to hold its own copy of the
        // text.
        for (int i = 0; i < c.roots; i++)
            root(1, fn(("_isr" + std::to_string(i)).c_str()), 1, 0, c.name);
        std::string text = guidance();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // Under the compiled model the call-graph lines have no comma.
        EXPECT_NE(text.find("   _isr0() call-graph uses an estimated 1 hardware stack location and a compiled "
                            "stack\n"),
                  std::string::npos)
            << text;
    }
}

TEST_F(StackGuidance, SoftwareStackOverflows)
{
    // All cases use 12 bytes with 1 byte allocated. One routine on a level is announced with
    // "The", several with "An" or "A", and a name other than "interrupt" is quoted. With recursion
    // the size is not known, so the wording turns to "might use".
    struct {
        uint32_t level;
        const char *name;
        int roots;
        bool recursive;
        const char *text;
    } cases[] = {
        {0, "main", 1, false, "The main call-graph uses more software stack (12 bytes) than was allocated (1 byte).\n\n"},
        {0, "main", 1, true, "Due to recursion the main call-graph might use more software stack than the 1 byte "
                             "allocated.\n\n"},
        {1, nullptr, 1, false, "The interrupt service routine uses more software stack (12 bytes) than was allocated "
                               "(1 byte).\n\n"},
        {1, "interrupt", 2, false, "An interrupt service routine uses more"},
        {1, "low", 1, false, "The \"low\" interrupt service routine uses more"},
        {1, "low", 2, false, "A \"low\" interrupt service routine uses more"},
        {1, "low", 1, true, "Due to recursion the  \"low\" interrupt service routine might use more"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        md_setStkopt(m, MD_STKOPT_ATTR_SOFTWARE);
        // Cases on an interrupt level still need a root for main(); without it guidance stops at
        // the message that main's call-graph usage is unavailable. For level 0 the loop below
        // supplies that root.
        if (c.level)
            root(0, fn("_main", false), 1, 0);
        for (int i = 0; i < c.roots; i++) {
            md_function_t *f = fn(("_f" + std::to_string(i)).c_str(), false, 1, 12);
            if (c.recursive) {
                md_setFunctionRecursive(f, true);
                md_addCallee(f, f);
            }
            root(c.level, f, 1, 12, c.name);
        }
        // The allocation belongs to the level, not to a routine, so it is set once after the
        // roots. Looking it up by position works because levels 0 and 1 were added in that order.
        md_setIntLevelSwStackAlloc(md_getIntLevelAt(m, c.level), 1);
        std::string text = guidance();
        EXPECT_NE(text.find(c.text), std::string::npos) << c.text << "\n" << text;
    }
}

TEST_F(StackGuidance, HardwareStackAllowances)
{
    clean_compiled_program(); // main uses 2 of 8
    root(1, fn("_isr"), 4);
    root(2, fn("_hi"), 3);
    md_setOptimlevel(m, 's');
    // This requirement and the 's' optimization level lead to cautions of their own and are not
    // added to the sum in caution 3.
    md_setDebuggerHwstk(m, 1);
    std::string text = guidance();
    // The routines on levels 1 and 2 take the first two numbers. The sum then adds main and one
    // routine per level, as if the interrupts were nested: 2 + 4 + 3 = 9 levels against 8
    // available.
    EXPECT_NE(text.find("3) The program might use more hardware stack levels (9 = 2+4+3) than is\n"
                        "   available on the device (8).\n"
                        "You must add stack allowances for any interrupt service routines.\n\n"
                        "4) Current optimization level might use a level of hardware stack.\n"
                        "You must add a hardware stack allowance for this feature.\n\n"
                        "5) The selected debugger requires 1 level of hardware stack.\n"
                        "You must add a hardware stack allowance for this feature.\n\n"),
              std::string::npos)
        << text;
}

TEST_F(StackGuidance, UnknownEstimates)
{
    md_setStkopt(m, MD_STKOPT_ATTR_SOFTWARE);
    md_function_t *main_f = fn("_main", false);
    md_function_t *ext = fn("_far", false);
    md_setFunctionExtern(ext, true);
    md_function_t *rec = fn("_rec", false);
    // The flag alone marks the function as recursive; no call edge to itself is needed here. Since
    // main calls both _far and _rec, the estimate for main's call-graph becomes unknown and both
    // reasons are given.
    md_setFunctionRecursive(rec, true);
    md_addCallee(main_f, ext);
    md_addCallee(main_f, rec);
    root(0, main_f, 1);
    std::string text = guidance();
    EXPECT_NE(text.find("The call-graph beginning at main(),\n   an unknown amount of hardware and software stack "
                        "(due to recursion and external functions)\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(estimates().find("    Estimated total hardware stack: Unknown (due to recursion and calls to external "
                               "functions)\n"
                               "    Estimated total software stack: Unknown (due to recursion and calls to external "
                               "functions)\n"),
              std::string::npos);
}

TEST_F(StackGuidance, EstimatesReport)
{
    md_setStkopt(m, MD_STKOPT_ATTR_SOFTWARE);
    md_function_t *main_f = fn("_main", false, 1, 4);
    md_function_t *put = fn("_put", false, 2, 1);
    md_function_t *fmt = fn("_fmt", false, 1, 6);
    md_function_t *cb = fn("_cb", false, 1, 0);
    md_function_t *ext = fn("_ext", false);
    md_setFunctionExtern(ext, true);
    // The flags on a call edge decide the note printed after the callee's name: argument
    // evaluation here, an indirect call for _put to _cb, and both joined in one note for _fmt to
    // _cb.
    md_setCalleeArgCall(md_addCallee(main_f, fmt), true);
    md_addCallee(main_f, put);
    md_setCalleeIndirect(md_addCallee(put, cb), true);
    md_addCallee(fmt, put);
    md_callee_t *both = md_addCallee(fmt, cb);
    md_setCalleeIndirect(both, true);
    md_setCalleeArgCall(both, true);
    // The report repeats these totals and does not add up the frames. The path _main, _fmt, _put,
    // _cb would need 1 + 1 + 2 + 1 = 5 hardware levels, yet 4 is printed as stored.
    root(0, main_f, 4, 11, "main");
    md_setIntLevelSwStackAlloc(md_getIntLevelAt(m, 0), 40);
    // Mask 2 is level 1. It has neither name nor root, so the report shows an empty name and
    // "Unused."
    md_addIntLevel(m, 2); // a level with no routine
    // This level has no software stack allocation set, so its total reads "0 bytes" without the
    // "of 40 bytes allocated" form used for main. Its root is external, so the details of that
    // function are all printed as unknown.
    root(2, ext, 0, 0, "low");

    // Callees are listed in the order they were added, and a function gets a single section even
    // when it has two callers, as _put and _cb do. Since the text is compared in full, spacing and
    // line order count too.
    EXPECT_EQ(estimates(), ESTIMATES + "Data Stack Model: Software\n"
                                       "\nInterrupt-level: main\n"
                                       "    Estimated total hardware stack: 4 levels\n"
                                       "    Estimated total software stack: 11 of 40 bytes allocated\n"
                                       "ROOT Function: _main\n"
                                       "    Defined at:     line 10 in main.c\n"
                                       "    Hardware stack: 1 level used\n"
                                       "    Data stack:     Uses a software stack\n"
                                       "                    4 bytes used by its stack frame\n"
                                       "    Calls:          _fmt (to evaluate function arguments)\n"
                                       "                    _put\n"
                                       "Function: _fmt\n"
                                       "    Defined at:     line 10 in main.c\n"
                                       "    Hardware stack: 1 level used\n"
                                       "    Data stack:     Uses a software stack\n"
                                       "                    6 bytes used by its stack frame\n"
                                       "    Calls:          _put\n"
                                       "                    _cb (to evaluate function arguments, and possibly "
                                       "indirectly)\n"
                                       "Function: _put\n"
                                       "    Defined at:     line 10 in main.c\n"
                                       "    Hardware stack: 2 levels used\n"
                                       "    Data stack:     Uses a software stack\n"
                                       "                    1 byte used by its stack frame\n"
                                       "    Calls:          _cb (possibly indirectly)\n"
                                       "Function: _cb\n"
                                       "    Defined at:     line 10 in main.c\n"
                                       "    Hardware stack: 1 level used\n"
                                       "    Data stack:     Uses a software stack\n"
                                       "                    0 bytes used by its stack frame\n"
                                       "    Calls:          Nothing\n"
                                       "\nInterrupt-level: \n"
                                       "    Unused.\n"
                                       "\nInterrupt-level: low\n"
                                       "    Estimated total hardware stack: 0 levels\n"
                                       "    Estimated total software stack: 0 bytes\n"
                                       "ROOT Function: _ext (external)\n"
                                       "    Defined at:     Unknown (external function)\n"
                                       "    Hardware stack: Unknown (external function)\n"
                                       "    Data stack:     Unknown (external function)\n"
                                       "    Calls:          Unknown (external function)\n" +
                                 CLOSING);
}

TEST_F(StackGuidance, CompiledModelReportHasNoSoftwareStackLine)
{
    clean_compiled_program();
    root(1, fn("_isr"), 1);
    md_intlevel_t *unused = md_addIntLevel(m, 4);
    md_setIntLevelName(unused, "spare");
    std::string text = estimates();
    // The baseline allocates 16 bytes of software stack to main's level, but under the compiled
    // model the report has no line for it.
    EXPECT_EQ(text.find("software stack:"), std::string::npos) << text;
    EXPECT_NE(text.find("Data Stack Model: Compiled\n"), std::string::npos);
    EXPECT_NE(text.find("    Data stack:     Uses the compiled stack\n    Calls:"), std::string::npos);
    EXPECT_NE(text.find("\nInterrupt-level: spare\n    Unused.\n"), std::string::npos) << text;
}

TEST_F(StackGuidance, EffectiveModelIsFixedForTheRun)
{
    md_setStkopt(m, MD_STKOPT_ATTR_COMPILED);
    md_function_t *main_f = fn("_main");
    // One function off the compiled stack makes the effective model hybrid, although the program
    // is declared as compiled.
    md_addCallee(main_f, fn("_soft", false, 1, 2));
    root(0, main_f, 1);
    EXPECT_NE(estimates().find("Data Stack Model: Hybrid\n"), std::string::npos);
    // The declared model still names the program's model.
    EXPECT_NE(guidance().find("The program uses a compiled stack model.\n"), std::string::npos);
    // A second program that declares the software model still reports Hybrid. The first report
    // settled the model, and it stays so until stack_guidance_reset.
    md_metadata_t *other = md_new();
    md_setStkopt(other, MD_STKOPT_ATTR_SOFTWARE);
    EXPECT_NE(report(stack_estimates_print, other).find("Data Stack Model: Hybrid\n"), std::string::npos);
    md_free(other);
}

TEST_F(StackGuidance, LibraryAndServiceRoutinesAreFiltered)
{
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a string literal.
    char dir[] = "/tmp/qv8_stack_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string version = std::string(dir) + "/v2.50";
    ASSERT_EQ(osd_mkdirs((version + "/zep").c_str()), 0);
    ASSERT_EQ(qvinstdir_set(version.c_str()), 0);

    md_setStkopt(m, MD_STKOPT_ATTR_COMPILED);
    md_function_t *main_f = fn("_main");
    md_function_t *lib = fn("_printf", false);
    md_setFunctionSource(lib, (version + "/zep/sources/printf.c").c_str(), 1);
    md_function_t *lib2 = fn("_puts", false);
    // Mixed separators check that a library source below the installation directory is recognised
    // when part of its path is written with backslashes.
    std::string back = version + "/zep\\sources\\puts.c";
    md_setFunctionSource(lib2, back.c_str(), 1);
    md_function_t *mine = fn("_mine", false);
    md_function_t *isr = fn("_isr", false);
    root(0, main_f, 1);
    root(1, isr, 1);

    // Four functions are off the compiled stack. _printf and _puts drop out because their sources
    // lie below the installation directory, and _isr because it is the root of an interrupt level.
    // Only _mine is left; _main uses the compiled stack and was not in the list.
    vec_t *soft = stack_guidance_filter(m, md_getNonCstackFunctions(m));
    ASSERT_EQ(vec_size(soft), 1u);
    EXPECT_EQ(vec_elementAt(soft, 0), mine);
    vec_free(soft);
    vec_t *empty = vec_new();
    // An empty vector comes back as the same object, so it is freed once and not as two vectors.
    EXPECT_EQ(stack_guidance_filter(m, empty), empty);
    vec_free(empty);
    (void)lib;
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

} // namespace
