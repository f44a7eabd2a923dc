// Objects made by the assembler's passes and linked by the installed
// bindle: a backward relative call to a function of another module.
#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace

namespace {

// The bit number of "bsf" comes from another module: the linker checks it
// against 7 through the range check the assembler wrote.
TEST_F(LinkedModules, ExternalBitNumberIsRangeChecked)
{
    const struct {
        int bit;
        int status;
        const char *hex;      // "" when no output is expected
        const char *message;  // "" none
    } cases[] = {
        // banked access: 0x8100 | bit << 9 | 0x20
        {3, 0, ":02000000208757\n:00000001FF\n", ""},
        {7, 0, ":02000000208F4F\n:00000001FF\n", ""},
        {9, 1, "", "(478) bit number range check failed (location 0x0 (0x0+0), value 0x9 > limit 0x7)"},
    };
    for (const auto &c : cases) {
        module("b", "_bit equ " + std::to_string(c.bit) + "\n", {"_bit"});
        module("a", "\tpsect text\n\tbsf 0x20,_bit\n", {"_bit"});
        std::filesystem::remove(scratch / "l.obj");
        Outcome r = tool("bindle", {"-Ptext=0", "-Ol.obj", "a.obj", "b.obj"});
        EXPECT_EQ(r.status, c.status) << c.bit << ": " << r.err << r.out;
        if (*c.message)
            EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << c.bit << ": " << r.err << r.out;
        else
            EXPECT_EQ(r.err + r.out, "") << c.bit;
        if (!*c.hex)
            continue;
        r = tool("romforge", {"l.obj", "-Ol.hex"});
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_EQ(read_file(scratch / "l.hex"), c.hex) << c.bit;
    }
}

} // namespace
