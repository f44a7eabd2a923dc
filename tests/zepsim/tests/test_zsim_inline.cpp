// Differential tests of the inliner: programs with inline psects built with
// -O, with -O -auto_inline, and as the assembly text of the latter must
// leave the same RAM, W and STATUS as the plain build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch.h"
#include "zsim_gen.h"
#include "zsim_harness.h"

namespace {

using inline_entry_t = zsim_entry_t;

// Each test writes one assembly source, has it built in four ways and compares the runs entry by
// entry. All files of a test go to its own scratch directory, and the strings that come back line
// up with the entries, so a test can tell which run differed.
class ZsimInline : public testing::Test {
protected:
    // Per entry, empty when every variant behaves as the plain build.
    std::vector<std::string> inline_differences(const std::string &text, const std::vector<inline_entry_t> &entries,
                                                const std::vector<std::string> &psects)
    {
        write_file(dir_ / "p.as", text);
        // Fixes the link order: text at 0, then the psects in the order given. With text_f and
        // text_g the option is "-Ptext=0,text_f,text_g".
        std::string placement = "-Ptext=0";
        for (const std::string &p : psects)
            placement += "," + p;
        // The first variant is the reference. The last has the same options as the third, but its
        // flag asks for the run through the assembly text.
        return zsim_differences(dir_.path(),
                                {{"p", "plain build", {}},
                                 {"o", "-O build", {"-O"}},
                                 {"a", "-O -auto_inline build", {"-O", "-auto_inline"}},
                                 {"ta", "text of the -O -auto_inline build", {"-O", "-auto_inline"}, true}},
                                entries, placement);
    }
    ScratchDir dir_;
};

// Each program is "main" in text, from the global label start to sleep,
// then the callee psects it names.
struct inline_program_t {
    const char *name;
    const char *text;
    // Each string holds the psect's name, a tab and then its source; the test splits it at the
    // first tab.
    std::vector<std::string> psects;
};

TEST_F(ZsimInline, HandWrittenPrograms)
{
    // Saves W first and then the register at 0xFD8; neither movwf nor movff changes a flag, so the
    // first store does not disturb what the second one copies.
    const char *tail = "\tmovwf 0x7E,c\n\tmovff 0xFD8,0x7F\n\tsleep\n__end_of_main:\n";
    // The programs differ in what the inliner meets. In the first, _f loops three times and adds 3
    // to 0x21 per call. In the second, two calls leave 5 + 5 = 10 in 0x20 when bit 0 of 0x21 is
    // clear, and 9 + 9 = 18 when it is set.
    const inline_program_t programs[] = {
        {"a loop and a forward jump in the copy",
         "\tcall _f\n\tcall _f\n\tmovwf 0x22,c\n",
         {"text_f\tpsect text_f,class=CODE,inline\n_f:\n\tmovlw 3\n\tmovwf 0x20,c\nL1:\n\tincf 0x21,f,c\n\tdecfsz 0x20,f,c\n"
          "\tbra L1\n\tbtfss 0x21,0,c\n\tbra L2\n\tincf 0x23,f,c\nL2:\n\treturn\n__end_of_f:\n"}},
        {"retlw values",
         "\tcall _f\n\tmovwf 0x20,c\n\tcall _f\n\taddwf 0x20,f,c\n",
         {"text_f\tpsect text_f,class=CODE,inline\n_f:\n\tbtfsc 0x21,0,c\n\tgoto L1\n\tretlw 5\nL1:\n\tretlw 9\n"
          "__end_of_f:\n"}},
        {"an inline function calling another",
         "\tcall _f\n\tcall _g\n",
         {"text_f\tpsect text_f,class=CODE,inline\n_f:\n\tcall _g\n\tincf 0x20,f,c\n\treturn\n__end_of_f:\n",
          "text_g\tpsect text_g,class=CODE,inline\n_g:\n\trlncf 0x20,f,c\n\treturn\n__end_of_g:\n"}},
        {"small functions for -auto_inline, one also reached by rcall",
         "\tcall _f\n\tcall _g\n\trcall _g\n\tcall _h\n",
         {"text_f\tpsect text_f,class=CODE\n_f:\n\tincf 0x20,f,c\n\treturn\n__end_of_f:\n",
          "text_g\tpsect text_g,class=CODE\n_g:\n\tmovlw 4\n\taddwf 0x21,f,c\n\treturn\n__end_of_g:\n",
          "text_h\tpsect text_h,class=CODE\n_h:\n\tmovlw 4\n\taddwf 0x22,f,c\n\tcomf 0x22,f,c\n\treturn\n__end_of_h:\n"}},
        {"a fast call and return stay",
         "\tmovlw 7\n\tcall _f,1\n\tmovwf 0x20,c\n",
         {"text_f\tpsect text_f,class=CODE,inline\n_f:\n\tmovlw 9\n\treturn 1\n__end_of_f:\n"}},
        {"a skipped retlw stays",
         "\tcall _f\n\tmovwf 0x20,c\n",
         {"text_f\tpsect text_f,class=CODE,inline\n_f:\n\tbtfsc 0x21,0,c\n\tretlw 1\n\tretlw 2\n__end_of_f:\n"}},
        {"a goto into an inline psect keeps it",
         "\tcall _f\n\tmovlw 1\n\tgoto _f_tail\n",
         {"text_f\tpsect text_f,class=CODE,inline\n_f:\n\tclrf 0x20,c\n\tglobal _f_tail\n_f_tail:\n\tincf 0x20,f,c\n"
          "\tsleep\n\treturn\n__end_of_f:\n"}},
    };
    for (const inline_program_t &p : programs) {
        SCOPED_TRACE(p.name);
        std::string text = std::string("\tpsect text,class=CODE\n\tglobal start\nstart:\n") + p.text + tail;
        std::vector<std::string> names;
        for (const std::string &c : p.psects) {
            // "text_f\tpsect text_f,..." gives the name text_f for the placement, and the source
            // continues from "psect".
            names.push_back(c.substr(0, c.find('\t')));
            text += c.substr(c.find('\t') + 1);
        }
        // One entry point run with three RAM seeds, listed in order from 0, so the index of a
        // difference is also its seed.
        const std::vector<std::string> d = inline_differences(text, {{"start", 0}, {"start", 1}, {"start", 2}}, names);
        for (size_t i = 0; i < d.size(); i++)
            EXPECT_EQ(d[i], "") << "RAM seed " << i << ":\n" << text;
    }
}

TEST_F(ZsimInline, SeededRandomPrograms)
{
    const unsigned batches = 5, per_batch = 20;
    unsigned failed = 0;
    // Twenty programs share one set of builds. Three failures end the test, but only between
    // batches, so every program of the current batch is still reported.
    for (unsigned b = 0; b < batches && failed < 3; b++) {
        std::string text = "\tpsect\ttext\n";
        std::vector<inline_entry_t> entries;
        std::vector<std::string> psects;
        for (unsigned seed = 1 + b * per_batch; seed <= (b + 1) * per_batch; seed++) {
            // The prefix keeps the labels of the twenty programs apart in their common source.
            const std::string prefix = "Q" + std::to_string(seed) + "_";
            text += zsim_genInlineProgram(seed, prefix, &psects);
            entries.push_back({prefix + "start", seed});
        }
        const std::vector<std::string> d = inline_differences(text, entries, psects);
        for (size_t i = 0; i < d.size(); i++) {
            std::vector<std::string> unused;
            // Entries were added in seed order, so the index leads back to the seed: batch 2,
            // index 3 is seed 1 + 40 + 3 = 44.
            const unsigned seed = 1 + b * per_batch + static_cast<unsigned>(i);
            // Shows the failing program alone, made again from its seed, since text holds the
            // whole batch.
            EXPECT_EQ(d[i], "") << "seed " << seed << ":\n" << zsim_genInlineProgram(seed, "", &unused);
            failed += !d[i].empty();
        }
    }
}

// Some subroutines of every few seeds get the inline flag.
TEST(ZsimGenInline, SubroutinesInPsectsOfTheirOwn)
{
    unsigned inline_psects = 0;
    for (uint32_t seed = 1; seed <= 20; seed++) {
        std::vector<std::string> psects;
        const std::string text = zsim_genInlineProgram(seed, "R_", &psects);
        EXPECT_NE(text.find("__end_of_R_main:\n"), std::string::npos) << seed;
        // Dropping the five characters of "text_" leaves the function's name: text_R_f needs the
        // label __end_of_R_f.
        for (const std::string &p : psects)
            EXPECT_NE(text.find("__end_of_" + p.substr(5) + ":\n"), std::string::npos) << p;
        // The step past each match keeps find from returning the same one again.
        for (size_t at = 0; (at = text.find(",inline\n", at)) != std::string::npos; at++)
            inline_psects++;
    }
    // Without enough inline psects the random comparison above would hardly exercise the inline
    // flag.
    EXPECT_GT(inline_psects, 5u);
}

} // namespace
