// C programs compiled by zepc18 for the 18F452 and run on the test core.
// Each case's main stores its results in globals; the header comment of
// the case names the values they must hold ("/* expect r0=44 r1=-3 */") in
// every option variant. "/* chip 18XV300 --rom=... */" compiles a case for
// another device, with options of its own, and runs it on a core with
// that device's program memory and access split. "/* interrupts high=97
// low=131 */" raises a request of that priority every so many instructions
// (the core's test sources); a case with it must take some. RAM starts seeded, so that a global the start-up
// code fails to clear shows. A case outside what the code generator does
// says "/* refused 712 */" instead: the run must fail with that message
// and leave no output behind. "/* absent lfsr */" names instructions that
// the assembly of the program (and of its start-up code) must not use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "test_install.h"
#include "zsim_harness.h"

namespace fs = std::filesystem;

namespace {

std::string runSlurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct RunVariant {
    const char *name;
    std::vector<std::string> options;
};
const RunVariant RUN_VARIANTS[] = {
    {"default", {}}, {"opt1", {"--opt=1"}}, {"space", {"--opt=space"}}, {"c99", {"--std=c99"}}};

// What a case's header comment asks.
struct RunExpect {
    std::vector<std::pair<std::string, int64_t>> values; // C name, value
    int refused = 0;                                     // the message number of a refused case
    std::vector<std::string> routines;                   // "/* routines ... */": the run-time routines linked
    std::map<std::string, std::string> known;            // variant: why it is known to fail
    bool warnings = false;                               // "/* warnings allowed */": the program's own
    std::string error;                                   // a header the runner cannot read
    std::string chip = "18F452";                         // "/* chip NAME options */"
    std::vector<std::string> chipOptions;
    std::vector<std::string> options;                    // "/* options --stack=reentrant */": for every variant
    std::vector<std::vector<std::string>> optionSets;    // each "/* options */" comment: the variants run with each
    std::vector<std::string> absent;                     // "/* absent lfsr */": instructions the assembly must not use
    uint64_t irqPeriod[2] = {0, 0};                      // "/* interrupts high=N low=M */"
};

// The cores of the devices that cases name: program memory, access split and
// whether lfsr takes the extended cores' 14-bit literal.
struct RunCore {
    const char *chip;
    uint32_t romSize;
    uint16_t split;
    bool wideLfsr;
};
const RunCore RUN_CORES[] = {{"18F452", 0x10000, 0x80, false}, {"18XV300", 0x20000, 0x60, true}};

RunExpect runReadHeader(const std::string &source, const std::vector<RunVariant> &variants)
{
    RunExpect e;
    std::smatch m;
    e.warnings = std::regex_search(source, std::regex(R"(/\*\s*warnings allowed\s*\*/)"));
    // "/* known failing in space, opt1: why */": what a variant cannot do yet.
    const std::regex known(R"(/\*\s*known failing in ([a-z0-9, ]+):\s*([^*]*)\*/)");
    for (std::sregex_iterator i(source.begin(), source.end(), known), end; i != end; ++i) {
        std::istringstream names(std::regex_replace((*i)[1].str(), std::regex(","), " "));
        for (std::string n; names >> n;)
            for (const RunVariant &v : variants)
                if (n == "all" || n == v.name)
                    e.known[v.name] = (*i)[2].str();
    }
    if (std::regex_search(source, m, std::regex(R"(/\*\s*chip\s+([A-Za-z0-9]+)([^*]*)\*/)"))) {
        e.chip = m[1].str();
        std::istringstream options(m[2].str());
        for (std::string o; options >> o;)
            e.chipOptions.push_back(o);
        if (std::none_of(std::begin(RUN_CORES), std::end(RUN_CORES),
                         [&](const RunCore &c) { return e.chip == c.chip; })) {
            e.error = "no core for chip " + e.chip;
            return e;
        }
    }
    const std::regex optionsComment(R"(/\*\s*options\s+([^*]*)\*/)");
    for (std::sregex_iterator i(source.begin(), source.end(), optionsComment), end; i != end; ++i) {
        std::istringstream words((*i)[1].str());
        e.optionSets.emplace_back();
        for (std::string w; words >> w;)
            e.optionSets.back().push_back(w);
    }
    if (e.optionSets.empty())
        e.optionSets.emplace_back();
    e.options = e.optionSets.front();
    if (std::regex_search(source, m, std::regex(R"(/\*\s*interrupts\s+([^*]*)\*/)"))) {
        std::istringstream words(m[1].str());
        for (std::string w; words >> w;) {
            std::smatch v;
            if (!std::regex_match(w, v, std::regex(R"((high|low)=([1-9][0-9]*))"))) {
                e.error = "cannot read \"" + w + "\"";
                return e;
            }
            e.irqPeriod[v[1] == "high" ? 0 : 1] = std::stoull(v[2].str());
        }
    }
    if (std::regex_search(source, m, std::regex(R"(/\*\s*refused\s+([0-9]+)\s*\*/)"))) {
        e.refused = std::stoi(m[1]);
        return e;
    }
    if (std::regex_search(source, m, std::regex(R"(/\*\s*absent\s+([^*]*)\*/)"))) {
        std::istringstream names(m[1].str());
        for (std::string n; names >> n;)
            e.absent.push_back(n);
    }
    if (std::regex_search(source, m, std::regex(R"(/\*\s*routines\s+([^*]*)\*/)"))) {
        std::istringstream names(m[1].str());
        for (std::string n; names >> n;)
            e.routines.push_back(n);
        std::sort(e.routines.begin(), e.routines.end());
    }
    if (!std::regex_search(source, m, std::regex(R"(/\*\s*expect\s+([^*]*)\*/)"))) {
        e.error = "no expect comment";
        return e;
    }
    std::istringstream words(m[1].str());
    for (std::string w; words >> w;) {
        std::smatch v;
        if (!std::regex_match(w, v, std::regex(R"(([A-Za-z_][A-Za-z0-9_]*)=(-?)(0[xX][0-9a-fA-F]+|[0-9]+))"))) {
            e.error = "cannot read \"" + w + "\"";
            return e;
        }
        const uint64_t magnitude = std::stoull(v[3].str(), nullptr, 0);
        e.values.emplace_back(v[1].str(), v[2].length() ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    }
    if (e.values.empty())
        e.error = "nothing expected";
    return e;
}

RunExpect runReadHeader(const std::string &source)
{
    return runReadHeader(source, std::vector<RunVariant>(std::begin(RUN_VARIANTS), std::end(RUN_VARIANTS)));
}

// The size of each global of an integer type, from the p1 file's variable
// records ("[v _r0 `uc 1 e ]"); other types are left out.
std::map<std::string, uint32_t> runGlobalSizes(const std::string &p1)
{
    std::map<std::string, uint32_t> sizes;
    const std::regex record(R"(\[v (_[A-Za-z0-9_]+) `([A-Z]*)(u?)([a-z]) 1 e)");
    for (std::sregex_iterator i(p1.begin(), p1.end(), record), end; i != end; ++i) {
        const char code = (*i)[4].str()[0];
        const uint32_t size = code == 'c' || code == 'a' ? 1 : code == 'i' || code == 's' ? 2 : code == 'm' ? 3
                              : code == 'l'                ? 4
                              : code == 'o'                ? 8
                                                           : 0;
        if (size)
            sizes[(*i)[1].str()] = size;
    }
    return sizes;
}

// The run-time routines of a symbol file: the code symbols named with
// three underscores and a lower-case stem ("___awdiv 7FA4 0 CODE 0"), and
// their copies for an interrupt level ("i2___awdiv").
std::vector<std::string> runRoutines(const std::string &sym)
{
    std::vector<std::string> names;
    const std::regex line(R"((^|\n)((?:i[0-9])?___[a-z0-9]+) [0-9A-Fa-f]+ [0-9]+ CODE )");
    for (std::sregex_iterator i(sym.begin(), sym.end(), line), end; i != end; ++i)
        names.push_back((*i)[2].str());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of zepc18's output that are messages: numbered ones, errors
// and warnings (the banner and the memory summary are not). The debug
// writer's warning that two line records lie far apart (1289) depends on
// where the link places the functions, not on the code. Allowed warnings
// are the code generator's "(warning)" lines and the front end's
// "file:line:column: warning:" ones (a random program may compare a
// variable with itself). With sweep, the whole-program pass's warnings
// about globals never read (1090) and the statements folded away with
// them (759) are its own, not faults.
std::string runMessages(const std::string &said, bool warnings = false, bool sweep = false)
{
    std::string found;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, std::regex(R"(\([0-9]+\)|error|warning)", std::regex::icase)) &&
            line.find("(1289)") == std::string::npos &&
            !(warnings && (line.find("(warning)") != std::string::npos || line.find(": warning: ") != std::string::npos)) &&
            !(sweep && (line.find("(1090)") != std::string::npos || line.find("(759)") != std::string::npos)))
            found += line + "\n";
    return found;
}

// The lines of the assembly files (the program's and the start-up code's)
// whose instruction is one of names; empty when there are none.
std::string runUsedInstructions(const std::string &dir, const std::vector<std::string> &names)
{
    std::string found;
    for (const char *file : {"t.as", "startup.as"}) {
        if (names.empty())
            break;
        std::istringstream in(runSlurp(dir + "/" + file));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line.substr(0, line.find(';')));
            std::string first;
            words >> first;
            if (!first.empty() && first.back() == ':')
                words >> first; // a label before the instruction
            if (std::find(names.begin(), names.end(), first) != names.end())
                found += std::string(file) + " uses " + first + ": " + line + "\n";
        }
    }
    return found;
}

class CgzepRun : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = "/tmp/qv8run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        inst = lay_out_test_installation(root + "/inst", QV8_VERSION_DIR,
                                         {"zepc18", "macrion", "tavro", "cgzep18", "aszep18", "bindle", "romforge",
                                          "tessel", "shelvar"},
                                         {"p1", "clang"}, QV8_CFE);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }
    void SetUp() override
    {
        standin_workdir_t w;
        ASSERT_TRUE(make_standin_workdir(root, w));
        dir = w.dir;
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(dir);
    }

    // Compiles t.c in one variant; empty when it went as expected (status
    // 0 and no message), else what went wrong.
    std::string compile(const RunVariant &v, Outcome *out = nullptr, bool warnings = false,
                        const std::vector<std::string> &extra = {})
    {
        for (const char *f : {"t.hex", "t.sym", "t.as", "t.p1"})
            fs::remove(dir + "/" + f);
        std::vector<std::string> args = {"--chip=" + chip};
        args.insert(args.end(), chipOptions.begin(), chipOptions.end());
        args.insert(args.end(), v.options.begin(), v.options.end());
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("t.c");
        const Outcome r = run_program(inst.zep_bin + "/zepc18", args, dir);
        if (out)
            *out = r;
        const std::string said = r.out + r.err;
        if (r.status != 0)
            return "status " + std::to_string(r.status) + "\n" + runMessages(said);
        // At --opt=space the sweep drops what only the case's constants
        // fed; the results it checks are volatile.
        if (std::string m = runMessages(said, warnings, v.name == std::string("space")); !m.empty())
            return "messages:\n" + m;
        if (!fs::exists(dir + "/t.hex") || !fs::exists(dir + "/t.sym"))
            return "no t.hex or t.sym\n" + said;
        return "";
    }

    // Runs t.hex until main's end jumps back to start; what differs from
    // the values expected, or why the run failed.
    std::string run(const RunExpect &e, uint32_t seed)
    {
        const std::map<std::string, uint32_t> sizes = runGlobalSizes(runSlurp(dir + "/t.p1"));
        zsim_runopts_t opts;
        opts.ram_seed = seed;
        opts.stop_symbol = "start";
        opts.stop_count = 2; // reset is the first time
        opts.max_steps = 4000000;
        opts.irq_period[0] = e.irqPeriod[0];
        opts.irq_period[1] = e.irqPeriod[1];
        for (const RunCore &c : RUN_CORES)
            if (chip == c.chip) {
                opts.rom_size = c.romSize;
                opts.access_split = c.split;
                opts.wide_lfsr = c.wideLfsr;
            }
        const zsim_result_t r = zsim_runHex(dir + "/t.hex", dir + "/t.sym", opts);
        if (!r.built)
            return r.messages;
        if (r.stop != ZSIM_STOP_ADDRESS) {
            char pc[32];
            snprintf(pc, sizeof pc, " at 0x%X", r.pc);
            return std::string("ended by ") + zsim_stopName(r.stop) + pc;
        }
        std::string wrong;
        for (int k = 0; k < 2; k++)
            if (e.irqPeriod[k] && !r.irq_taken[k])
                wrong += std::string(k ? "low" : "high") + "-priority requests raised, none taken\n";
        for (const auto &[name, want] : e.values) {
            const std::string sym = "_" + name;
            uint32_t addr = 0;
            const auto size = sizes.find(sym);
            if (size == sizes.end() || !zsim_symFileValue(dir + "/t.sym", sym, &addr) ||
                addr + size->second > r.ram.size()) {
                wrong += name + ": no global of an integer type\n";
                continue;
            }
            uint64_t got = 0;
            for (uint32_t b = 0; b < size->second; b++)
                got |= static_cast<uint64_t>(r.ram[addr + b]) << (8 * b);
            const uint64_t mask = size->second >= 8 ? ~0ull : (1ull << (8 * size->second)) - 1;
            if (got != (static_cast<uint64_t>(want) & mask)) {
                char buf[128];
                snprintf(buf, sizeof buf, "%s: 0x%llX, expected 0x%llX\n", name.c_str(),
                         static_cast<unsigned long long>(got),
                         static_cast<unsigned long long>(static_cast<uint64_t>(want) & mask));
                wrong += buf;
            }
        }
        return wrong;
    }

public:
    // Every variant of one source; the failures, one paragraph each.
    std::string runAll(const std::string &source)
    {
        return runAll(source, std::vector<RunVariant>(std::begin(RUN_VARIANTS), std::end(RUN_VARIANTS)));
    }
    // The same in other variants.
    std::string runAll(const std::string &source, const std::vector<RunVariant> &variants)
    {
        const RunExpect e = runReadHeader(source, variants);
        knownFailures.clear();
        if (!e.error.empty())
            return "header: " + e.error;
        chip = e.chip;
        chipOptions = e.chipOptions;
        std::ofstream(dir + "/t.c", std::ios::binary) << source;
        std::string failed;
        for (const std::vector<std::string> &set : e.optionSets) {
            RunExpect with = e;
            with.options = set;
            // Past the first set, what fails says which set it ran with.
            std::string label;
            if (&set != &e.optionSets.front())
                for (const std::string &o : set)
                    label += (label.empty() ? "with " : " ") + o;
            for (const RunVariant &v : variants) {
                const std::string before = failed;
                const size_t knownBefore = knownFailures.size();
                variantDone(with, v, before, failed);
                if (!label.empty() && failed.size() > before.size())
                    failed.insert(before.size(), label + ":\n");
                if (!label.empty() && knownFailures.size() > knownBefore)
                    knownFailures.insert(knownBefore, label + ":\n");
            }
        }
        return failed;
    }

    // The known failures of the last runAll, with their reasons and what failed.
    std::string knownFailures;
    // The device of the case being run, and its options.
    std::string chip = "18F452";
    std::vector<std::string> chipOptions;

private:
    uint32_t seed = 0x5EED;
    void variantDone(const RunExpect &e, const RunVariant &v, const std::string &before, std::string &failed)
    {
        runVariant(e, v, failed);
        const auto k = e.known.find(v.name);
        if (k == e.known.end())
            return;
        if (failed == before)
            failed += std::string(v.name) + ": passes although known to fail (" + k->second + ")\n";
        else {
            knownFailures += std::string(v.name) + ", known to fail (" + k->second + "):\n" + failed.substr(before.size());
            failed = before;
        }
    }
    void runVariant(const RunExpect &e, const RunVariant &v, std::string &failed)
    {
        {
            Outcome out;
            const std::string why = compile(v, &out, e.warnings, e.options);
            if (e.refused) {
                const std::string said = out.out + out.err;
                const std::string want = "(" + std::to_string(e.refused) + ")";
                if (out.status == 0 || said.find(want) == std::string::npos || out.status < 0)
                    failed += std::string(v.name) + ": status " + std::to_string(out.status) + ", not refused with " +
                              want + "\n" + runMessages(said);
                for (const char *f : {"t.hex", "t.as"})
                    if (fs::exists(dir + "/" + f))
                        failed += std::string(v.name) + ": " + f + " left behind\n";
                return;
            }
            if (!why.empty()) {
                failed += std::string(v.name) + ": " + why;
                return;
            }
            if (std::string used = runUsedInstructions(dir, e.absent); !used.empty())
                failed += std::string(v.name) + ": " + used;
            if (!e.routines.empty()) {
                const std::vector<std::string> linked = runRoutines(runSlurp(dir + "/t.sym"));
                if (linked != e.routines) {
                    failed += std::string(v.name) + ": routines linked:";
                    for (const std::string &n : linked)
                        failed += " " + n;
                    failed += "\n";
                }
            }
            if (std::string wrong = run(e, seed++); !wrong.empty())
                failed += std::string(v.name) + ": " + wrong;
        }
    }

protected:
    // A case of the front end's random programs for the generator's
    // arguments: the target program, with the values its host build
    // computed ("s7_sum 1234" lines) as the expected ones. What the random
    // programs compare and shift is their own business. Empty, with the
    // failure said, when a step fails.
    std::string randomCase(std::vector<std::string> args)
    {
        const Outcome target = run_program(QV8_CFE_GEN, args, dir);
        args.push_back("--host");
        const Outcome host = run_program(QV8_CFE_GEN, args, dir);
        EXPECT_EQ(target.status, 0) << target.err;
        EXPECT_EQ(host.status, 0) << host.err;
        if (target.status != 0 || host.status != 0)
            return "";
        std::ofstream(dir + "/h.c", std::ios::binary) << host.out;
        Outcome r = run_program(CC_HOST, {"-x", "c", "-fwrapv", "-w", "-o", "h", "h.c"}, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status != 0)
            return "";
        r = run_program(dir + "/h", {}, dir);
        EXPECT_EQ(r.status, 0);
        if (r.status != 0)
            return "";
        std::string expect = "/* warnings allowed */\n/* expect";
        std::istringstream sums(r.out);
        for (std::string name, value; sums >> name >> value;)
            expect += " " + name + "=" + value;
        return expect + " */\n" + target.out;
    }

    // The code generator's consistency checks a source raises, one line
    // each, in every variant and option set: the compile stops at the
    // assembly, so only the passes up to the code generator run.
    std::string assertionsRaised(const std::string &source, const std::vector<RunVariant> &variants)
    {
        const RunExpect e = runReadHeader(source, variants);
        if (!e.error.empty())
            return "header: " + e.error;
        std::ofstream(dir + "/t.c", std::ios::binary) << source;
        std::string raised;
        for (const std::vector<std::string> &set : e.optionSets)
            for (const RunVariant &v : variants) {
                std::vector<std::string> args = {"--chip=" + e.chip, "-S", "--qvdebug=assert:warning"};
                args.insert(args.end(), e.chipOptions.begin(), e.chipOptions.end());
                args.insert(args.end(), v.options.begin(), v.options.end());
                args.insert(args.end(), set.begin(), set.end());
                args.push_back("t.c");
                const Outcome r = run_program(inst.zep_bin + "/zepc18", args, dir);
                std::istringstream said(r.out + r.err);
                for (std::string line; std::getline(said, line);)
                    if (std::regex_search(line, std::regex(R"(\(150[123]\))")))
                        raised += std::string(v.name) + ": " + line + "\n";
                // A variant known to fail may stop; it must not crash.
                if (r.status < 0 || (r.status != 0 && !e.refused && !e.known.count(v.name)))
                    raised += std::string(v.name) + ": status " + std::to_string(r.status) + "\n";
            }
        return raised;
    }

    static std::string root;
    static test_install_t inst;
    std::string dir;
};
std::string CgzepRun::root;
test_install_t CgzepRun::inst;

std::vector<std::string> runCases()
{
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(QV8_RUN_CASES))
        if (e.path().extension() == ".c")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CgzepRunCase : public CgzepRun, public testing::WithParamInterface<std::string> {};

// The variants a case runs in. The sanitizer build looks for memory
// faults, not values, and runs each case in one variant only: the cases
// take the variants in turn, skipping those a case is known to fail in.
std::vector<RunVariant> runCaseVariants(const std::string &name, const std::string &source)
{
    std::vector<RunVariant> all(std::begin(RUN_VARIANTS), std::end(RUN_VARIANTS));
#ifdef QV8_SANITIZED
    const std::vector<std::string> names = runCases();
    const size_t turn = static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    const RunExpect e = runReadHeader(source);
    for (size_t i = 0; i < all.size(); i++) {
        const RunVariant &v = all[(turn + i) % all.size()];
        if (!e.known.count(v.name))
            return {v};
    }
    return {all[turn % all.size()]};
#else
    (void)name;
    (void)source;
    return all;
#endif
}

TEST_P(CgzepRunCase, Runs)
{
    const std::string source = runSlurp(std::string(QV8_RUN_CASES) + "/" + GetParam() + ".c");
    ASSERT_FALSE(source.empty());
    const std::vector<RunVariant> variants = runCaseVariants(GetParam(), source);
    EXPECT_EQ(runAll(source, variants), "");
    // What is known to fail is shown; a case that runs in no variant is skipped.
    if (!knownFailures.empty()) {
        if (runReadHeader(source, variants).known.size() == variants.size())
            GTEST_SKIP() << knownFailures;
        std::cout << knownFailures;
    }
}

// The invariants the code generator checks hold for every case.
TEST_P(CgzepRunCase, RaisesNoConsistencyCheck)
{
    const std::string source = runSlurp(std::string(QV8_RUN_CASES) + "/" + GetParam() + ".c");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(assertionsRaised(source, runCaseVariants(GetParam(), source)), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CgzepRunCase, testing::ValuesIn(runCases()),
                         [](const testing::TestParamInfo<std::string> &i) { return i.param; });

// The front end's random programs, a batch of seeds per program, against
// the checksums of their host build. Ten programs' code fits the 32 KB of
// program memory; 25 do not.
TEST_F(CgzepRun, RandomProgramsMatchTheirHostBuild)
{
    // The sanitizer build looks for memory faults, not values: a few batches.
#ifdef QV8_SANITIZED
    constexpr int BATCH = 10, BATCHES = 4;
#else
    constexpr int BATCH = 10, BATCHES = 30;
#endif
    for (int b = 0; b < BATCHES; b++) {
        const std::string first = std::to_string(b * BATCH), last = std::to_string(b * BATCH + BATCH - 1);
        SCOPED_TRACE("seeds " + first + " to " + last);
        const std::string source = randomCase({first, last});
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(runAll(source), "");
    }
}

// The same programs on the software stack, where a reentrant function's
// statement temporaries must fit btemp (they stopped with 2315) and its
// frame the 127 bytes the stack pointer reaches (1465), also when optimised
// for space, and the hybrid stack. (A test of its own, so that the two
// halves run in different shards.)
TEST_F(CgzepRun, RandomProgramsOnTheSoftwareStackMatchTheirHostBuild)
{
    constexpr int BATCH = 10;
    const std::vector<RunVariant> stacks = {{"reentrant", {"--stack=reentrant"}},
                                            {"reentrant-opt1", {"--stack=reentrant", "--opt=1"}},
                                            {"reentrant-space", {"--stack=reentrant", "--opt=space"}},
                                            {"reentrant-c99", {"--stack=reentrant", "--std=c99"}},
                                            {"hybrid", {"--stack=hybrid"}}};
#ifdef QV8_SANITIZED
    constexpr int STACK_BATCHES = 1;
#else
    constexpr int STACK_BATCHES = 6;
#endif
    for (int b = 0; b < STACK_BATCHES; b++) {
        const std::string first = std::to_string(b * BATCH), last = std::to_string(b * BATCH + BATCH - 1);
        SCOPED_TRACE("software stack, seeds " + first + " to " + last);
        const std::string source = randomCase({first, last});
        ASSERT_FALSE(source.empty());
        EXPECT_EQ(runAll(source, stacks), "");
    }
}

// Thirty programs' code compiled for space fills all but about 300 bytes of
// program memory, main and the functions after it in cinit: the link must
// not ask for one free range as long as cinit where the small const page
// splits the code space (it stopped with 1347), and the program runs.
TEST_F(CgzepRun, NearlyFullProgramMemoryLinksAndRuns)
{
    const std::string source = randomCase({"100", "129"});
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(runAll(source, {{"space", {"--opt=space"}}}), "");
}

// The generator's wide programs (long long, 32-bit float and double, one
// operation a statement) in every variant with 32-bit floats, and with
// the reentrant stack. C90 keeps long long at 32 bits.
TEST_F(CgzepRun, WideRandomProgramsMatchTheirHostBuild)
{
    const std::vector<std::string> floats = {"--float=32", "--double=32"};
    const auto with = [&](const char *name, std::vector<std::string> options) {
        options.insert(options.end(), floats.begin(), floats.end());
        return RunVariant{name, options};
    };
    const struct {
        std::vector<std::string> gen;
        std::vector<RunVariant> variants;
    } groups[] = {
        {{"--wide", "--ll=32"},
         {with("default", {}), with("opt1", {"--opt=1"}), with("space", {"--opt=space"})}},
        {{"--wide"}, {with("c99", {"--std=c99"})}},
        {{"--wide", "--ll=32"}, {with("reentrant", {"--stack=reentrant"})}},
        {{"--wide"}, {with("reentrant99", {"--stack=reentrant", "--std=c99"})}},
    };
    // A few seeds a program: their globals share the common RAM.
#ifdef QV8_SANITIZED
    constexpr int BATCH = 2, BATCHES = 2;
#else
    constexpr int BATCH = 2, BATCHES = 6;
#endif
    for (const auto &g : groups)
        for (int b = 0; b < BATCHES; b++) {
            const std::string first = std::to_string(b * BATCH), last = std::to_string(b * BATCH + BATCH - 1);
            std::string gen;
            for (const std::string &a : g.gen)
                gen += " " + a;
            SCOPED_TRACE("seeds " + first + " to " + last + gen);
            std::vector<std::string> args = {first, last};
            args.insert(args.end(), g.gen.begin(), g.gen.end());
            const std::string source = randomCase(args);
            ASSERT_FALSE(source.empty());
            // Every statement has code (no 712) and every variant matches.
            EXPECT_EQ(runAll(source, g.variants), "");
        }
}

// A routine copied for an interrupt level has a body of its own: no name
// of the main level's routine is left in it (labels, parameters, result,
// scratch), and its right operand lies elsewhere than the main level's.
TEST_F(CgzepRun, LevelCopiesOfRoutinesUseTheirOwnNames)
{
    std::ofstream(dir + "/t.c", std::ios::binary)
        << runSlurp(std::string(QV8_RUN_CASES) + "/ir_levelcopies.c");
    ASSERT_EQ(compile(RUN_VARIANTS[0], nullptr, true), "");
    const std::string as = runSlurp(dir + "/t.as"), sym = runSlurp(dir + "/t.sym");
    const std::vector<std::string> linked = runRoutines(sym);
    size_t copies = 0;
    for (const std::string &copy : linked) {
        if (copy.rfind("i2", 0) != 0)
            continue;
        copies++;
        const std::string own = copy.substr(2);
        SCOPED_TRACE(copy);
        const size_t begin = as.find("\n" + copy + ":\n"), end = as.find("\tsignat\t" + copy + ",");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        const std::string body = as.substr(begin, end - begin);
        const std::regex mainName("(^|[^A-Za-z0-9_?])\\??" + own + "([^A-Za-z0-9]|$)");
        EXPECT_FALSE(std::regex_search(body, mainName)) << body;
        std::smatch a, b;
        ASSERT_TRUE(std::regex_search(sym, a, std::regex("(^|\n)" + copy + "@b ([0-9A-F]+) ")));
        ASSERT_TRUE(std::regex_search(sym, b, std::regex("(^|\n)" + own + "@b ([0-9A-F]+) ")));
        EXPECT_NE(a[2].str(), b[2].str());
    }
    EXPECT_EQ(copies * 2, linked.size());
}

// A pointer parameter that every call sets to one object's address reaches
// the object directly: the routine never reads the parameter, and the calls
// do not set it, in every variant. Where the calls differ, the function is also called through a
// pointer, or the body changes the parameter or passes it on, the routine
// reads it.
TEST_F(CgzepRun, KnownParameterAddressesReachTheObject)
{
    const auto bodyOf = [](const std::string &as, const std::string &fn) {
        const size_t begin = as.find("\n_" + fn + ":\n"), end = as.find("\tsignat\t_" + fn + ",");
        return begin == std::string::npos || end == std::string::npos ? std::string()
                                                                       : as.substr(begin, end - begin);
    };
    const struct {
        const char *source;
        // routine@parameter: read as the object, read as a pointer, and
        // known but read as a value as well (main still sets it)
        std::vector<std::string> direct, pointer, passed;
    } cases[] = {
        {"sz1_knownparam.c", {"step@p", "count@p", "total@a", "setfar@p", "setwide@p"}, {}, {"keep@p"}},
        {"sz1_knownparam_not.c", {},
         {"sumxy@p", "bump@p", "twice@p", "stepped@p", "reset@p", "viaaddr@p", "inner@p", "outer@p", "next@v", "scale@p"},
         {"outer@p"}},
        {"sz1_knownparam_isr.c", {"onTick@p"}, {"count@p"}, {}},
    };
    for (const auto &c : cases) {
        std::ofstream(dir + "/t.c", std::ios::binary) << runSlurp(std::string(QV8_RUN_CASES) + "/" + c.source);
        for (const RunVariant &v : RUN_VARIANTS) {
            SCOPED_TRACE(std::string(c.source) + " " + v.name);
            ASSERT_EQ(compile(v, nullptr, true), "");
            const std::string as = runSlurp(dir + "/t.as");
            const std::string caller = bodyOf(as, "main");
            for (const std::string &param : c.direct) {
                const std::string body = bodyOf(as, param.substr(0, param.find('@')));
                ASSERT_NE(body, "") << param;
                EXPECT_EQ(body.find(param), std::string::npos) << body;
                // Nothing reads it: the calls do not set it.
                EXPECT_EQ(caller.find(param), std::string::npos) << caller;
            }
            for (const std::string &param : c.passed)
                EXPECT_NE(caller.find(param), std::string::npos) << param;
            for (const std::string &param : c.pointer)
                EXPECT_NE(bodyOf(as, param.substr(0, param.find('@'))).find(param), std::string::npos) << param;
        }
    }
}

// main's code in an assembly file, or "no main".
std::string runMainBody(const std::string &as)
{
    const size_t begin = as.find("\n_main:\n"), end = as.find("\tsignat\t_main,");
    if (begin == std::string::npos || end == std::string::npos)
        return "no main";
    return as.substr(begin, end - begin);
}

// The reads in main's code of the objects named v and a letter, in code
// order, as name+offset ("vl+1" for "_vl+1", "va+2" for "(_va+02h)").
std::string runVolatileReads(const std::string &as)
{
    // The first operand of an instruction naming one of the objects.
    const std::regex operand("^\\s+[a-z]+\\s+\\(?_(v[a-z])((?:\\+[0-9A-Fa-f]+h?)*)\\)?[,^\\s]");
    std::istringstream in(runMainBody(as));
    std::string reads;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, operand))
            continue;
        unsigned offset = 0;
        std::istringstream parts(m[2].str());
        for (std::string part; std::getline(parts, part, '+');)
            if (!part.empty())
                offset +=
                    static_cast<unsigned>(std::stoul(part, nullptr, part.back() == 'h' || part.back() == 'H' ? 16 : 10));
        reads += m[1].str() + "+" + std::to_string(offset) + " ";
    }
    return reads;
}

// A volatile object read as a statement of its own is read, every byte
// once and in address order, in every variant and stack; a plain object
// read so makes no code.
TEST_F(CgzepRun, BareVolatileReadsReadEveryByte)
{
    std::ofstream(dir + "/t.c", std::ios::binary)
        << "volatile unsigned char vb;\nvolatile unsigned int vw;\nvolatile unsigned short long vt;\n"
           "volatile unsigned long vl;\nvolatile unsigned int va[3];\nunsigned int plain;\n"
           "void main(void) { vb; vw; vt; vl; va[2]; (void)va[1]; plain; }\n";
    for (const char *stack : {"--stack=compiled", "--stack=reentrant", "--stack=hybrid"})
        for (const RunVariant &v : RUN_VARIANTS) {
            SCOPED_TRACE(std::string(stack) + " " + v.name);
            ASSERT_EQ(compile(v, nullptr, true, {stack}), "");
            const std::string as = runSlurp(dir + "/t.as");
            EXPECT_EQ(runMainBody(as).find("_plain"), std::string::npos);
            EXPECT_EQ(runVolatileReads(as), "vb+0 vw+0 vw+1 vt+0 vt+1 vt+2 vl+0 vl+1 vl+2 vl+3 va+4 va+5 va+2 va+3 ");
        }
}

// A volatile signed object widened by sign is read once: the sign comes
// from the copy, not from a second read of the top byte.
TEST_F(CgzepRun, WidenedVolatileSignedObjectsAreReadOnce)
{
    std::ofstream(dir + "/t.c", std::ios::binary)
        << "volatile signed char vs;\nvolatile int vi;\nvolatile int r;\nvolatile long rl;\nint k;\n"
           "void main(void) { r = vs; rl = vi; k = vs * 3; r = vs + k; rl = vs; if (vs < k) r = 1; }\n";
    for (const char *stack : {"--stack=compiled", "--stack=reentrant", "--stack=hybrid"})
        for (const RunVariant &v : RUN_VARIANTS) {
            SCOPED_TRACE(std::string(stack) + " " + v.name);
            ASSERT_EQ(compile(v, nullptr, true, {stack}), "");
            EXPECT_EQ(runVolatileReads(runSlurp(dir + "/t.as")), "vs+0 vi+0 vi+1 vs+0 vs+0 vs+0 vs+0 ");
        }
}

// A volatile object named twice in a sum is read twice: equal terms are
// not merged into one read (x + x as x * 2, x - x as 0).
TEST_F(CgzepRun, VolatileTermsAreReadEachTime)
{
    std::ofstream(dir + "/t.c", std::ios::binary)
        << "volatile int vm;\nint wa[90];\nvolatile int r;\n"
           "void main(void) { wa[89] = vm + vm + 1; r = vm - vm; r = wa[89]; }\n";
    for (const char *stack : {"--stack=compiled", "--stack=reentrant"})
        for (const RunVariant &v : RUN_VARIANTS) {
            SCOPED_TRACE(std::string(stack) + " " + v.name);
            ASSERT_EQ(compile(v, nullptr, true, {stack}), "");
            std::istringstream reads(runVolatileReads(runSlurp(dir + "/t.as")));
            std::map<std::string, int> count;
            for (std::string r; reads >> r;)
                count[r]++;
            EXPECT_EQ(count, (std::map<std::string, int>{{"vm+0", 4}, {"vm+1", 4}}));
        }
}

// main's code follows the start-up in its psect, which falls into it: no
// jump to main is left, and main starts where the initialisation ends, in
// every variant.
TEST_F(CgzepRun, TheStartUpFallsIntoMain)
{
    std::ofstream(dir + "/t.c", std::ios::binary) << runSlurp(std::string(QV8_RUN_CASES) + "/sz_startcopy.c");
    for (const RunVariant &v : RUN_VARIANTS) {
        SCOPED_TRACE(v.name);
        ASSERT_EQ(compile(v, nullptr, true), "");
        EXPECT_EQ(runSlurp(dir + "/t.as").find("goto _main"), std::string::npos);
        std::smatch m, e;
        const std::string sym = runSlurp(dir + "/t.sym");
        ASSERT_TRUE(std::regex_search(sym, m, std::regex("(^|\n)_main ([0-9A-F]+) ")));
        ASSERT_TRUE(std::regex_search(sym, e, std::regex("(^|\n)__end_of__initialization ([0-9A-F]+) ")));
        EXPECT_EQ(m[2].str(), e[2].str());
    }
}

// The runner itself: a wrong value, a refused case that is not refused,
// and a header it cannot read are failures, not passes.
TEST_F(CgzepRun, WrongValuesAndBadHeadersFail)
{
    EXPECT_NE(runReadHeader("int x;").error, "");
    EXPECT_NE(runReadHeader("/* expect r0=4x */").error, "");
    const RunExpect e = runReadHeader("/* expect r0=44 r1=-3\n   r2=0x8000 */");
    ASSERT_EQ(e.values.size(), 3u);
    EXPECT_EQ(e.values[1].second, -3);
    EXPECT_EQ(e.values[2].second, 0x8000);
    EXPECT_EQ(runReadHeader("/* refused 712 */").refused, 712);
    const RunExpect c = runReadHeader("/* chip 18XV300 --rom=default,-1000-ffff */ /* expect a=1 */");
    EXPECT_EQ(c.chip, "18XV300");
    EXPECT_EQ(c.chipOptions, (std::vector<std::string>{"--rom=default,-1000-ffff"}));
    EXPECT_NE(runReadHeader("/* chip 18Q999 */ /* expect a=1 */").error, "");
    const RunExpect k = runReadHeader("/* expect a=1 */\n/* known failing in space, opt1: not yet */\n");
    EXPECT_EQ(k.known, (std::map<std::string, std::string>{{"opt1", "not yet "}, {"space", "not yet "}}));
    EXPECT_EQ(runReadHeader("/* expect a=1 */\n/* options --stack=reentrant --opt=1 */").options,
              (std::vector<std::string>{"--stack=reentrant", "--opt=1"}));
    EXPECT_EQ(runReadHeader("/* expect a=1 */\n/* options --float=32 */\n/* options --double=32 */").optionSets,
              (std::vector<std::vector<std::string>>{{"--float=32"}, {"--double=32"}}));
    EXPECT_EQ(runReadHeader("/* expect a=1 */ /* routines ___lmul ___awdiv */").routines,
              (std::vector<std::string>{"___awdiv", "___lmul"}));
    EXPECT_EQ(runRoutines("___sp 0 0 STACK 2\n___awdiv 7FA4 0 CODE 0\n__end_of___awdiv 7FAA 0 CODE 0\n"
                          "_main 7F8A 0 CODE 0\n___lmul 7F00 0 CODE 0\n"),
              (std::vector<std::string>{"___awdiv", "___lmul"}));
    const std::map<std::string, uint32_t> sizes =
        runGlobalSizes("[v _a `uc 1 e ]\n[v _b `Vi 1 e ]\n[v _c `um 1 e ]\n[v _d `l 1 e ]\n[v _e `*uc 1 e ]\n"
                       "[v _f `Vuo 1 e ]\n");
    EXPECT_EQ(sizes, (std::map<std::string, uint32_t>{{"_a", 1}, {"_b", 2}, {"_c", 3}, {"_d", 4}, {"_f", 8}}));

    const std::string wrong = runAll("/* expect r0=1 */\nunsigned char r0;\nvoid main(void) { }\n");
    EXPECT_NE(wrong.find("default: r0: 0x0, expected 0x1"), std::string::npos) << wrong;
    const std::string accepted = runAll("/* refused 712 */\nunsigned char r0;\nvoid main(void) { }\n");
    EXPECT_NE(accepted.find("not refused with (712)"), std::string::npos) << accepted;
    const std::string missing = runAll("/* expect nosuch=1 */\nvoid main(void) { }\n");
    EXPECT_NE(missing.find("nosuch: no global"), std::string::npos) << missing;
    // A known failure is set aside with its reason; a known failure that
    // passes fails.
    const std::string aside = runAll("/* expect r0=2 */\n/* known failing in all: r0 is 1 */\nunsigned char r0;\n"
                                     "void main(void) { r0 = 1; }\n");
    EXPECT_EQ(aside, "");
    EXPECT_NE(knownFailures.find("default, known to fail (r0 is 1 ):\ndefault: r0: 0x1, expected 0x2"),
              std::string::npos)
        << knownFailures;
    const std::string passes = runAll("/* expect r0=1 */\n/* known failing in c99: r0 stays 0 */\nunsigned char r0;\n"
                                      "void main(void) { r0 = 1; }\n");
    EXPECT_NE(passes.find("c99: passes although known to fail (r0 stays 0 )\n"), std::string::npos) << passes;
}

} // namespace
