// The macro and built-in registries and the --info listings; the debugger
// macros that feed them.
#include <gtest/gtest.h>

#include <string>

#include "compiler_info.h"
#include "memxml.h"
#include "options.h"
#include "scratch.h"
#include "state.h"

namespace {

// Fills the macro and built-in registries directly, or through the debugger macros, and compares
// the text cinfo_print writes for a mask in ov.info. The registries and the records ov and co
// belong to the process, so the fixture empties the registries around a test and puts back the
// fields changed here. Listings go to one file in the scratch directory and are read back whole,
// so order, duplicates and blank lines are compared too.
class CompilerInfo : public testing::Test {
protected:
    void SetUp() override { cinfo_reset(); }
    void TearDown() override
    {
        cinfo_reset();
        ov.info = 0;
        ov.infofile.clear();
        ov.debugger = 0;
        co.ppArgs.clear();
    }
    std::string listing(uint32_t info)
    {
        ov.info = info;
        // Repeated calls share this file, and the expected texts hold just the latest listing, so
        // printing must replace the contents, not append.
        ov.infofile = dir / "info.txt";
        cinfo_print();
        return read_file(dir / "info.txt");
    }
    ScratchDir dir;
};

TEST_F(CompilerInfo, ListingsSortAndKeepTheLastValue)
{
    cinfo_addMacro("EEPROM", nullptr);
    cinfo_addMacro("DEBUG", nullptr);
    cinfo_addMacro("__DEBUG", "1");
    cinfo_addMacro("_DEBUG", nullptr);
    cinfo_addMacro("FOO=1", nullptr); // a -D text is a name
    cinfo_addMacro("SIZE", "2");
    cinfo_addMacro("SIZE", "3");
    cinfo_addBuiltin("_nop");
    cinfo_addBuiltin("__va_arg");
    cinfo_addBuiltin("_nop");
    // Names sort without regard to leading underscores at first: DEBUG, _DEBUG and __DEBUG stand
    // together before EEPROM, fewest underscores first. SIZE was added as 2, then 3, and gives one
    // line with 3.
    EXPECT_EQ(listing(0x4), "#define DEBUG\n#define _DEBUG\n#define __DEBUG 1\n#define EEPROM\n#define FOO=1\n"
                            "#define SIZE 3\n");
    EXPECT_EQ(listing(0x2), "#define DEBUG\n#define _DEBUG\n#define __DEBUG\n#define EEPROM\n#define FOO=1\n"
                            "#define SIZE\n");
    EXPECT_EQ(listing(0x1), "_nop\n__va_arg\n");
    EXPECT_EQ(listing(0x20), "#define DEBUG\n#define _DEBUG\n#define __DEBUG\n#define EEPROM\n#define FOO=1\n"
                             "#define SIZE\n\n#function _nop\n#function __va_arg\n");
    // Equal names compare as greater, so a zero result cannot be used to find duplicates.
    EXPECT_GT(cinfo_compareNames("a", "a"), 0);
    EXPECT_LT(cinfo_compareNames("__DEBUG", "EEPROM"), 0);
}

TEST_F(CompilerInfo, ConfWithoutMacrosListsOnlyFunctions)
{
    cinfo_addBuiltin("_delay");
    EXPECT_EQ(listing(0x20), "#function _delay\n");
    ov.infofile = dir / "no/such/dir/info.txt";
    ov.info = 0x1;
    cinfo_print(); // 461, nothing written
    EXPECT_FALSE(osd_exists(ov.infofile.c_str()));
}

TEST_F(CompilerInfo, DebuggerMacros)
{
    const struct {
        uint32_t debugger;
        std::string args;
    } cases[] = {
        {0x200, "-D__LUMORA_VORNISK__=1 -D__LUMORA_KMX__=1 "},
        {0x4, "-D__LUMORA_KDX2__=1 -DLUMORA_KDX=2 "},
        {0x100, "-D__LUMORA_PLIMO__=1 "},
        {1, ""},
    };
    for (const auto &c : cases) {
        // The macros go both to the registry and to co.ppArgs, so both are emptied between cases.
        cinfo_reset();
        co.ppArgs.clear();
        ov.debugger = c.debugger;
        memxml_debuggerMacros();
        std::string args;
        for (const std::string &a : co.ppArgs)
            args += a + " ";
        EXPECT_EQ(args, c.args) << c.debugger;
    }
    cinfo_reset();
    ov.debugger = 0x4;
    memxml_debuggerMacros();
    EXPECT_EQ(listing(0x4), "#define LUMORA_KDX 2\n#define __LUMORA_KDX2__ 1\n");
    ov.debugger = 0;
    memxml_debuggerMacros();
    EXPECT_EQ(ov.debugger, 1u) << "not set becomes none";
}

} // namespace
