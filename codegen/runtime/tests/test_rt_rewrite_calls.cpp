// The rule generator holds a rewrite's call of a run-time routine to the
// routine's prototype: as many arguments as every routine its name can
// stand for takes.
#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "scratch.h"

namespace {

const char *const rtRulesHead = "nonterm stmt = 96, rewrite = 299\nnonterm wval, lval\n"
                                "rule wval <- ID if WORD value \"SN\"\nrule lval <- ID if LONG value \"SN\"\n"
                                "rule stmt <- =(wval, wval) if WORD code \"movf R,w\" kind none\n"
                                "rule stmt <- =(lval, lval) if LONG code \"movf R,w\" kind none\n";

TEST(RtRewriteCalls, ArgumentCountsAgainstThePrototypes)
{
    ScratchDir dir;
    const struct {
        const char *rule;
        const char *error; // "" when the rule is taken
    } cases[] = {
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___WNON (2 , L R ]\"", ""},
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___wmul (2 , L , R R ]\"",
         "rewrite calls '___wmul' with 3 arguments, but '___wmul' takes 2"},
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___wmul (2 L ]\"",
         "rewrite calls '___wmul' with 1 argument, but '___wmul' takes 2"},
        // every routine the escapes can give must take the count
        {"rule rewrite <- /(lval, lval) if LONG value \"( ___ANWNON (2 , L R ]\"", ""},
        {"rule rewrite <- /(lval, lval) if LONG value \"( ___ANWNON (2 L ]\"", "with 1 argument, but '___atdiv' takes 2"},
        {"rule rewrite <- -U(lval) if LONG value \"( ___flneg (2 L ]\"", ""},
        // an escape stands for what it can print: W and O of a multiplication
        // give ___wmul, never ___ftoa of one parameter
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___ANWNON (2 , L R ]\"", ""},
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___WNONx (2 , L R ]\"", "which is not a run-time routine"},
        // a pre-statement is no argument; an empty list has none
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___wmul (2 ,, = L R , L R ]\"", ""},
        {"rule rewrite <- *(wval, wval) if WORD value \"( ___wmul .. ]\"",
         "with 0 arguments, but '___wmul' takes 2"},
        // a name that is not called is not counted
        {"rule rewrite <- *(wval, wval) if WORD value \"( _f , &u ___wmul L ]\"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        write_file(dir / "t.rules", std::string(rtRulesHead) + c.rule + "\n");
        const Outcome r = run_program(CGEN_GEN, {"--prefix", "t", "t.rules", "."}, dir.path());
        if (!*c.error) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("t.rules:7: error: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

} // namespace
