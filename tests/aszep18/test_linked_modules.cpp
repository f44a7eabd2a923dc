// Objects made by the assembler's passes and linked by the installed
// bindle: a backward relative call to a function of another module.
#include <gtest/gtest.h>

#include <string>

#include "enc_fixture.h"
#include "program_run.h"

namespace {

class LinkedModules : public EncTest {
protected:
    // One module: its psect "text" global, the named symbols global.
    void module(const std::string &name, const std::string &text, std::initializer_list<const char *> globals)
    {
        TearDown();
        SetUp();
        parse(text, name + ".as");
        sym_lookup("text", AS_SYM_PSECT)->s_flags |= AS_SYM_GLOBAL;
        for (const char *g : globals)
            sym_lookup(g)->s_flags |= AS_SYM_GLOBAL;
        encode();
        ASSERT_TRUE(objout_write_file((scratch / (name + ".obj")).c_str())) << all_messages();
    }
    Outcome tool(const char *name, std::vector<std::string> args)
    {
        return run_program(QV8_VERSION_DIR "/zep/bin/" + std::string(name), std::move(args), scratch.path());
    }
};

TEST_F(LinkedModules, BackwardCallToAnExternalFunction)
{
    module("b", "\tpsect text\n_f:\treturn\n", {"_f"});
    module("a", "\tpsect text\n\tnop\n\trcall _f\n\tbra _f\n", {"_f"});
    Outcome r = tool("bindle", {"-Ptext=0", "-Ol.obj", "b.obj", "a.obj"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    r = tool("romforge", {"l.obj", "-Ol.hex"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // _f at 0; the rcall at 4 and the bra at 6 reach back 3 and 4 words
    EXPECT_EQ(read_file(scratch / "l.hex"), ":0800000012000000FDDFFCD737\n:00000001FF\n");
}

// Two modules that define the same two functions: each symbol is reported,
// though one SYM record carries both.
TEST_F(LinkedModules, EveryDuplicateSymbolIsReportedOnce)
{
    const std::string body = "\tglobal _delay,_add16\n\tpsect %s,class=CODE,reloc=2\n_delay:\treturn\n"
                             "_add16:\treturn\n";
    for (const char *m : {"a", "b"}) {
        char text[200];
        snprintf(text, sizeof text, body.c_str(), m[0] == 'a' ? "text" : "text2");
        write_file(scratch / (std::string(m) + ".as"), text);
        const Outcome r = tool("aszep18", {"-18f452", std::string("-o") + m + ".obj", std::string(m) + ".as"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
    }
    const Outcome r = tool("bindle", {"-Ptext=0,text2=100h", "-Ol.obj", "a.obj", "b.obj"});
    EXPECT_EQ(r.status, 1);
    const std::string all = r.out + r.err;
    for (const char *name : {"_delay", "_add16"}) {
        const std::string line = std::string("(482) symbol \"") + name + "\" is defined more than once in \"a.obj\"";
        const size_t at = all.find(line);
        EXPECT_NE(at, std::string::npos) << all;
        EXPECT_EQ(all.find(line, at + 1), std::string::npos) << all;
    }
}

} // namespace
