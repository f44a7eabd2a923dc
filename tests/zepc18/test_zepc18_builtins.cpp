// The target's built-in functions in C programs compiled by zepc18 through
// the test front end, run from their HEX files on the test core.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_install.h"
#include "zsim_harness.h"

namespace {

// Compiles small C programs with zepc18 and checks the assembly text, the driver's messages, or
// the state of the simulated core after running the HEX file. One test installation is laid out
// for the whole suite under a temporary root, and each test works in its own numbered directory
// below it. A test passes its source to compile(), looks up addresses with symbols(), then loads
// the image and runs it to a stop or to a chosen address. When the front end is not configured,
// the tests are skipped.
class Zepc18Builtins : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
#ifdef QV8_CFE
        std::string tmpl = "/tmp/qv8builtins-XXXXXX";
        // mkdtemp() overwrites the X characters in place, so it needs the string's writable
        // buffer. The root is assigned only after success, which leaves it empty on failure.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        compiling = lay_out_test_installation(root + "/cfe", QV8_VERSION_DIR,
                                              {"zepc18", "macrion", "tavro", "cgzep18", "aszep18", "bindle",
                                               "romforge", "tessel", "shelvar"},
                                              {"p1", "clang"}, QV8_CFE);
#endif
    }
    static void TearDownTestSuite()
    {
        // An empty root means that no directory was made, so there is nothing to remove.
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    void SetUp() override
    {
#ifndef QV8_CFE
        // The skip returns from SetUp() at once; otherwise the empty root would make the directory
        // "/w1" at the top of the file system.
        GTEST_SKIP() << "no test front end: libclang was not found";
#endif
        // The counter is static because GoogleTest builds a new fixture object for each test; the
        // first test gets "w1", the next "w2".
        dir = root + "/w" + std::to_string(++serial);
        std::filesystem::create_directories(dir);
    }

    // Compiles one C file to name.hex (and name.as with -S); empty when it
    // worked, else what the driver said.
    std::string compile(const std::string &name, const std::string &text, bool assembly = false,
                        const std::vector<std::string> &options = {})
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the source before the driver reads it.
        std::ofstream(dir + "/" + name + ".c", std::ios::binary) << text;
        std::vector<std::string> args = {"--chip=18F452"};
        args.insert(args.end(), options.begin(), options.end());
        if (assembly)
            args.push_back("-S");
        args.push_back(name + ".c");
        const Outcome r = run_program(compiling.zep_bin + "/zepc18", args, dir);
        return r.status == 0 ? "" : r.out + r.err;
    }
    std::string read(const std::string &name) const
    {
        // A file that cannot be opened reads as an empty string, so a missing output shows up in
        // the caller's checks.
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The symbols of the linker's symbol file.
    std::map<std::string, uint32_t> symbols(const std::string &name) const
    {
        std::map<std::string, uint32_t> sym;
        std::istringstream lines(read(name + ".sym"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string n, v;
            // The second word must consist of hexadecimal digits alone, which keeps std::stoul()
            // from throwing on other text. "20" becomes 32, and a repeated name keeps its last
            // value.
            if (words >> n >> v && v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
                sym[n] = static_cast<uint32_t>(std::stoul(v, nullptr, 16));
        }
        return sym;
    }

    static inline std::string root;
    static inline test_install_t compiling;
    static inline int serial = 0;
    std::string dir;
};

// The text of one function of an assembly file, from its label to its end.
std::string biFunctionText(const std::string &as, const std::string &fn)
{
    // Matching the whole label line avoids calls to the function and longer names that end the
    // same way.
    const size_t from = as.find("\n" + fn + ":\n");
    if (from == std::string::npos)
        return "";
    // The name brings its own underscore, so "_main" gives "__end_of_main". Without that marker
    // the rest of the file is returned.
    const size_t to = as.find("__end_of" + fn, from);
    return as.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Every delay between two calls of mark takes its cycles exactly: the
// arrivals at mark are as far apart as two calls without a delay, plus the
// delay. The program ends in the test core's exit operation. On the
// software stack the outer loops count in btemp bytes.
TEST_F(Zepc18Builtins, DelaysTakeTheirCyclesOnTheCore)
{
    for (const char *stack : {"--stack=compiled", "--stack=reentrant"}) {
        SCOPED_TRACE(stack);
        // Expected cycles exclude the call of mark. _delay3 takes three cycles per count, so the
        // variable count, which is 7, gives 21.
        struct {
            const char *call;
            uint64_t cycles;
        } delays[] = {
            {"_delay(1000)", 1000},    {"_delay(0)", 0},          {"_delay(1)", 1},        {"_delay(9)", 9},
            {"_delaywdt(3)", 3},       {"_delaywdt(1792)", 1792}, {"_delay(1793)", 1793},  {"_delay(65536)", 65536},
            {"_delay(197127)", 197127}, {"_delay3(10)", 30},      {"_delay3(count)", 21},  {"__nop()", 1},
            {"__nopf000()", 1},        {"__nopffff()", 1},
        };
        std::string body;
        for (const auto &d : delays)
            body += "  " + std::string(d.call) + ";\n  mark();\n";
        const std::string program = "extern void _delay(unsigned long);\nextern void _delaywdt(unsigned long);\n"
                                    "extern void _delay3(unsigned char);\nextern void __nop(void);\n"
                                    "extern void __nopf000(void);\nextern void __nopffff(void);\n"
                                    "extern void __builtin_qv8core_exit_pass(void);\n"
                                    "volatile unsigned char count = 7;\nvoid mark(void) { }\n"
                                    "void main(void) {\n  mark();\n  mark();\n" +
                                    body + "  __builtin_qv8core_exit_pass();\n}\n";
        // This compilation uses -S for the text checks; the one further down runs without it
        // before the symbols and HEX file are read.
        ASSERT_EQ(compile("d", program, true, {stack}), "");
        const std::string main = biFunctionText(read("d.as"), "_main");
        // The C name _delay becomes __delay in assembly, so finding no call to it shows that the
        // delays were expanded in place.
        EXPECT_EQ(main.find("call\t__delay"), std::string::npos) << main;
        EXPECT_NE(main.find("clrwdt"), std::string::npos) << main;
        ASSERT_EQ(compile("d", program, false, {stack}), "");
        const std::map<std::string, uint32_t> sym = symbols("d");
        ASSERT_TRUE(sym.count("_mark"));
        auto *core = new zsim_t;
        zsim_init(core, 0x8000);
        std::string messages;
        ASSERT_TRUE(zsim_loadHex(core, dir + "/d.hex", &messages)) << messages;
        std::vector<uint64_t> at;
        // Two opening calls of mark plus one after each of the 14 delays make 16 arrivals.
        for (uint32_t k = 1; k <= std::size(delays) + 2; k++) {
            uint32_t arrivals = 0;
            ASSERT_TRUE(zsim_runToArrival(core, sym.at("_mark"), 1, 2000000, &arrivals))
                << "arrival " << k << ": " << zsim_stopName(core->stop) << " at " << core->pc;
            at.push_back(core->cycles);
            // Stepping off the first instruction of mark lets the next wait start beyond the
            // address just reached. The cycles of this step fall into the next interval, the
            // reference one included, and so cancel out.
            zsim_step(core);
        }
        // Nothing stands between the first two calls, so their distance is the pure cost of
        // calling mark. For the first delay, at[2] - at[1] less this cost must be 1000.
        const uint64_t call = at[1] - at[0];
        for (size_t i = 0; i < std::size(delays); i++)
            EXPECT_EQ(at[i + 2] - at[i + 1] - call, delays[i].cycles) << delays[i].call;
        // The exit operation stops the core with W clear.
        zsim_run(core, 1000);
        // Stopping on a bad instruction is the expected end here; the fault word tells the exit
        // operation from a stray one.
        EXPECT_EQ(core->stop, ZSIM_BAD_INSTRUCTION);
        EXPECT_EQ(core->fault_word, 0x0072);
        EXPECT_EQ(zsim_w(core), 0);
        delete core;
    }
}

// A delay longer than three loops can make is refused with its message,
// and so is one whose count is not a constant.
TEST_F(Zepc18Builtins, DelaysThatCannotBeTimedAreRefused)
{
    const std::string head = "extern void _delay(unsigned long);\nvolatile unsigned char n;\n";
    // This is one cycle above the limit; the last check of this test compiles the limit itself,
    // 50463240, and expects no complaint.
    std::string said = compile("l", head + "void main(void) { _delay(50463241); }\n");
    const size_t at = said.find("(1274) delay exceeds maximum limit of 50463240 cycles");
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("(1274)", at + 1), std::string::npos) << said; // once
    said = compile("v", head + "void main(void) { _delay(n); }\n");
    EXPECT_NE(said.find("(1387) inline delay argument must be constant"), std::string::npos) << said;
    EXPECT_EQ(compile("m", head + "void main(void) { _delay(50463240); }\n", true), "");
}

// The software breakpoint stops the core at its instruction.
TEST_F(Zepc18Builtins, SoftwareBreakpointStopsTheCore)
{
    // The stores on both sides of the breakpoint show where the core stopped: done must be 1,
    // since 2 would mean that execution went past it. Being volatile, it keeps both stores.
    ASSERT_EQ(compile("b", "extern void __builtin_software_breakpoint(void);\nvolatile unsigned char done;\n"
                           "void main(void) { done = 1; __builtin_software_breakpoint(); done = 2; }\n"),
              "");
    const std::map<std::string, uint32_t> sym = symbols("b");
    ASSERT_TRUE(sym.count("_done"));
    auto *core = new zsim_t;
    zsim_init(core, 0x8000);
    std::string messages;
    ASSERT_TRUE(zsim_loadHex(core, dir + "/b.hex", &messages)) << messages;
    zsim_run(core, 20000);
    EXPECT_EQ(core->stop, ZSIM_BAD_INSTRUCTION);
    EXPECT_EQ(core->fault_word, 0x00E0);
    EXPECT_EQ(core->ram[sym.at("_done")], 1);
    delete core;
}

// A minzor function forces its bank selections by owner and computes what
// the same statements compute elsewhere.
TEST_F(Zepc18Builtins, MinzorFunctionRunsWithOwnerBanking)
{
    // f leaves x1 = 1, x2 = 2 and y2[5] = 1, copied before g runs; g then raises x1 to 2 and x2 to
    // 4. Only f is marked, so only its text may contain "force".
    const std::string program = "unsigned char x1, x2, y1[100], y2[100];\nvolatile unsigned char done;\n"
                                "__minzor void f(void) { x1 = 1; x2 = 2; y1[3] = 4; y2[5] = x1; }\n"
                                "void g(void) { x1 += 1; x2 += 2; }\n"
                                "void main(void) { f(); g(); done = 1; }\n";
    ASSERT_EQ(compile("z", program, true), "");
    const std::string as = read("z.as");
    EXPECT_NE(biFunctionText(as, "_f").find("force"), std::string::npos) << biFunctionText(as, "_f");
    EXPECT_EQ(biFunctionText(as, "_g").find("force"), std::string::npos) << biFunctionText(as, "_g");
    ASSERT_EQ(compile("z", program), "");
    const std::map<std::string, uint32_t> sym = symbols("z");
    for (const char *n : {"_x1", "_x2", "_y1", "_y2", "_done", "start"})
        ASSERT_TRUE(sym.count(n)) << n;
    auto *core = new zsim_t;
    zsim_init(core, 0x8000);
    // None of the expected results is 5, so a store that never happened cannot pass by leaving the
    // fill value behind.
    zsim_fillRam(core, 5);
    std::string messages;
    ASSERT_TRUE(zsim_loadHex(core, dir + "/z.hex", &messages)) << messages;
    uint32_t arrivals = 0;
    // By the second arrival at start, main must have run through, which the check of done confirms
    // before the other variables are compared.
    EXPECT_TRUE(zsim_runToArrival(core, sym.at("start"), 2, 200000, &arrivals)) << zsim_stopName(core->stop);
    EXPECT_EQ(core->ram[sym.at("_done")], 1);
    EXPECT_EQ(core->ram[sym.at("_x1")], 2);
    EXPECT_EQ(core->ram[sym.at("_x2")], 4);
    EXPECT_EQ(core->ram[sym.at("_y1") + 3], 4);
    EXPECT_EQ(core->ram[sym.at("_y2") + 5], 1);
    delete core;
}

} // namespace
