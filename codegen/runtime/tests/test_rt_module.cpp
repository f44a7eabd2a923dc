// The build tool that wraps a routine's assembly file into a p1 module.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "program_run.h"
#include "scratch.h"

namespace {

// The sample source has one of each kind of line the tool treats differently: the scratch entries
// x:4 and p:4 become the four-byte variables _x and _p, the called routine becomes an fncall line,
// and plain comments, trailing comments and the blank line leave nothing behind.
TEST(RtModule, TheModuleOfARoutine)
{
    ScratchDir dir;
    write_file(dir / "___aslmul.as", "; scratch: x:4 p:4\n; calls: ___lmul\n; a comment line\n"
                                     "\tmovlb\thigh(?___aslmul)\t; a comment after code\n"
                                     "___aslmul_loop:\n\n\treturn\n");
    const Outcome r = run_program(RT_MODULE, {".", ".", "___aslmul"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole file is compared, so the order counts too: parameters, scratch variables, call,
    // scratch notes, then instructions.
    EXPECT_EQ(read_file(dir / "___aslmul.p1"),
              "Version 4.0 OR-VANE Software Intermediate Code\n"
              "[v ___aslmul `J(ul ' ~T0 1 e`*ul`ul ]\n{\n"
              "[v _a `*ul 1 P0 ]\n[v _b `ul 1 P1 ]\n[v _x `uc 4 A ]\n[v _p `uc 4 A ]\n[e :U 1 ]\n"
              "[; <\" fncall ___aslmul,___lmul \">\n[; <\" ; scratch _x \">\n[; <\" ; scratch _p \">\n"
              "[; <\" movlb\thigh(?___aslmul) \">\n[; <\" ___aslmul_loop: \">\n[; <\" return \">\n"
              "[e :U 2 ]\n}\n");
}

TEST(RtModule, BadSourcesAreRefused)
{
    ScratchDir dir;
    // The first text lacks both header lines, yet the scratch message is expected: that header is
    // checked first.
    const struct {
        const char *text, *message;
    } cases[] = {
        {"\treturn\n", "no \"; scratch:\" line"},
        {"; scratch: none\n\treturn\n", "no \"; calls:\" line"},
        {"; scratch: t\n; calls: none\n\treturn\n", "scratch entry \"t\" is not name:size"},
        {"; scratch: a:1\n; calls: none\n\treturn\n", "scratch name \"a\" is no name of its own"},
        {"; scratch: none\n; calls: ___nosuch\n\treturn\n", "calls \"___nosuch\", which is no routine"},
        {"; scratch: none\n; calls: none\n", "no instructions"},
    };
    // The cases share one directory, so a module left by one refused run would also fail the later
    // cases' check for no output.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        write_file(dir / "___bmul.as", c.text);
        const Outcome r = run_program(RT_MODULE, {".", ".", "___bmul"}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(access((dir / "___bmul.p1").c_str(), F_OK), 0);
    }
    // No source was written for this name either; the missing prototype is what must be reported.
    const Outcome r = run_program(RT_MODULE, {".", ".", "___nosuch"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("___nosuch: no prototype"), std::string::npos) << r.err;
}

} // namespace
