// Interrupt specifiers of whole programs through the installed code
// generator: the messages of the "__interrupt" lists on a device with
// interrupt sources and on one whose flags select the routines, and the
// completion of interrupt functions and main.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "metadata.h"
#include "metadata_file.h"
#include "program_run.h"
#include "scratch.h"

namespace {

// A program with main and one interrupt function with the specifier's
// tokens; main's type letters in front of its function type.
std::string program(const std::string &tokens, const std::string &mainQuals = "", const std::string &isrType = "(v")
{
    return "Version 4.0\n\"1 isr.c\n[t ~ __interrupt . k ]\n[t T1 __interrupt " + tokens +
           " ]\n\"3\n[v _isr `" + isrType + " ~T1 @X0 1 e ]\n{\n[e :U 1 ]\n}\n\"7\n[v _main `" + mainQuals +
           "(v ~T0 @X0 1 e ]\n{\n[e :U 2 ]\n}\n";
}

class CgIntspec : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(s_ / "chip.ini", read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini"));
        ASSERT_TRUE(write_empty_metadata(s_ / "m"));
    }
    Outcome run(const std::string &device, const std::string &text, std::vector<std::string> extra = {})
    {
        write_file(s_ / "in.p1", text);
        std::vector<std::string> args = {"-Cchip.ini", "-P" + device, "--md=m", "-PMS1:DATA:0@RAM=020h-5FFh",
                                         "-PMS1:CODE:0@ROM=0h-7FFFh", "--stack=compiled", "--qvdebug=assert:warning"};
        // Internal checks on: a failed one is a warning the tests look for.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-Aout.as");
        args.push_back("in.p1");
        return run_program(QV8_VERSION_DIR "/zep/bin/cgzep18", args, s_.path());
    }
    ScratchDir s_;
};

struct Case {
    const char *tokens;
    int status;
    std::vector<std::string> messages; // each once, in this order
};

void expectMessages(const Outcome &r, const Case &c)
{
    EXPECT_EQ(r.status, c.status) << r.err;
    size_t at = 0;
    for (const std::string &m : c.messages) {
        const size_t found = r.err.find(m, at);
        EXPECT_NE(found, std::string::npos) << m << "\n" << r.err;
        if (found == std::string::npos)
            continue;
        EXPECT_EQ(r.err.find(m, found + m.size()), std::string::npos) << m << " twice\n" << r.err;
        at = found;
    }
    // Nothing reaches the user as an internal error.
    EXPECT_EQ(r.err.find("(150"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("(5)"), std::string::npos) << r.err;
}

TEST_F(CgIntspec, SpecifiersOnADeviceWithInterruptSources)
{
    const Case cases[] = {
        {"irq ( 3 , 5 ) base ( 8 )", 0, {}},
        {"irq ( 3 , 3 )", 0, {"isr.c: 3: (2006) __interrupt attribute/specifier has a duplicate \"irq\" (3) (warning)"}},
        {"irq ( default )", 0, {}},
        {"irq ( )", 0, {"(2004) __interrupt attribute/specifier has an empty \"irq\" list (warning)"}},
        {"low_priority , high_priority", 1, {"(2002) __interrupt attribute/specifier has conflicting priority-levels"}},
        {"low_priority , low_priority", 0,
         {"(2003) __interrupt attribute/specifier has a duplicate keyword (low_priority) (warning)"}},
        {"base irq ( 3 )", 1, {"(317) \"(\" expected"}},
        {"irq irq ( 3 )", 1, {"(2000) __interrupt attribute/specifier has a misplaced keyword (irq)"}},
        {"0x100", 1, {"(1318) invalid argument to attribute/specifier \"__interrupt\""}},
        // Unbalanced lists are the user's errors, not the compiler's.
        {"irq low_priority", 1, {"(317) \"(\" expected"}},
        {"irq ( 3", 1, {"(194) \")\" expected"}},
        {"( ( ) )", 1, {"(2001) __interrupt attribute/specifier has a misplaced parenthesis"}},
        {"flags ( INT0IF )", 1,
         {"(2013) argument \"flags\" used by \"__interrupt\" attribute/specifier not supported by this device"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tokens);
        expectMessages(run("ZEP18F452", program(c.tokens)), c);
    }
}

TEST_F(CgIntspec, FlagsOnADeviceWithoutSources)
{
    const Case cases[] = {
        {"flags ( INT0IF 2 )", 0, {}},
        {"flags ( 2 INT0IF )", 1,
         {"(2203) priority should be last and only specified once in a flags argument of an __interrupt "
          "attribute/specifier"}},
        {"flags ( default )", 0, {}},
        {"flags ( INT0IF 2 ) flags ( TMR0IF 2 )", 1,
         {"(2210) __interrupt attribute/specifier has \"flags\" (TMR0IF,2) with a priority that conflicts with an "
          "existing \"flags\" (INT0IF,2)"}},
        {"irq ( 3 )", 1,
         {"(2013) argument \"irq\" used by \"__interrupt\" attribute/specifier not supported by this device"}},
        {"flags ( INT0IF irq )", 1, {"(2000) __interrupt attribute/specifier has a misplaced keyword (irq)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tokens);
        expectMessages(run("ZEP18X200", program(c.tokens), {"--son"}), c);
    }
    // Without flags handling the keyword is no part of the specifier.
    expectMessages(run("ZEP18X200", program("flags ( INT0IF 2 )"), {"--soff"}),
                   {"", 1, {"(1318) invalid argument to attribute/specifier \"__interrupt\""}});
}

TEST_F(CgIntspec, InterruptFunctionsAndMainCompleted)
{
    // main loses reentrant; so does an interrupt function.
    Outcome r = run("ZEP18F452", program("irq ( 3 )", "R", "R(v"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("(1469) function specifier \"reentrant/software\" used with \"_main\" ignored (warning)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("(1469) function specifier \"reentrant/software\" used with \"_isr\" ignored (warning)"),
              std::string::npos)
        << r.err;
}

} // namespace
