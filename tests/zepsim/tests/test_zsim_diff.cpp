// Differential tests: a program built with -O, and the assembly text (-A) of
// the plain and of the -O build assembled again, must leave the same RAM, W
// and STATUS as the plain build. The hand-written programs and a few hundred
// seeded random ones are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "program_cases.h"
#include "scratch.h"
#include "zsim_gen.h"
#include "zsim_harness.h"

namespace {

// ZSIM_SEEDS=n runs n seeds, ZSIM_SEED_BASE=b starts at b (to repeat a
// failure); the run stops early at the time box.
unsigned env_number(const char *name, unsigned fallback)
{
    const char *v = getenv(name);
    return v && *v ? static_cast<unsigned>(strtoul(v, nullptr, 10)) : fallback;
}

const auto TIME_BOX = std::chrono::seconds(60);

const unsigned BATCH = 20; // random programs per source, so per run of the tools

struct entry_t {
    std::string symbol; // "" for address 0
    uint32_t ram_seed;
};

class ZsimDiff : public testing::Test {
protected:
    // Builds text as it is, with -O, and as the assembly text of both
    // builds; per entry, empty when every variant behaves as the plain build.
    std::vector<std::string> differences(const std::string &text, const std::vector<entry_t> &entries,
                                         bool must_sleep, const std::string &placement = "-Ptext=0")
    {
        const std::string &dir = dir_.path();
        write_file(dir_ / "p.as", text);
        std::string failed; // a build that failed fails every entry
        const struct {
            const char *name, *what;
            bool optimise, as_text;
        } variants[] = {
            {"p", "plain build", false, false},
            {"o", "-O build", true, false},
            {"tp", "text of the plain build", false, true},
            {"to", "text of the -O build", true, true},
        };
        for (const auto &v : variants) {
            std::string messages, source = "p.as";
            std::vector<std::string> options;
            if (v.optimise)
                options.push_back("-O");
            bool ok = true;
            if (v.as_text) {
                source = std::string(v.name) + ".as";
                ok = zsim_assemblyText(dir, "p.as", source, options, &messages);
                options.clear();
            }
            ok = ok && zsim_assemble(dir, source, std::string(v.name) + ".obj", options, &messages) &&
                 zsim_link(dir, std::string(v.name) + ".obj", std::string(v.name) + ".lnk", placement, &messages);
            if (!ok || !messages.empty())
                failed += std::string(v.what) + ": " + messages;
        }
        std::vector<std::string> out;
        for (const entry_t &e : entries) {
            if (!failed.empty()) {
                out.push_back(failed);
                continue;
            }
            zsim_runopts_t opts;
            opts.ram_seed = e.ram_seed;
            opts.entry = e.symbol;
            const zsim_result_t base = zsim_runLinked(dir + "/p.lnk", opts);
            std::string d;
            if (!base.built)
                d = "plain build: " + base.messages;
            else if (must_sleep && base.stop != ZSIM_SLEEP)
                d = std::string("plain build ended by ") + zsim_stopName(base.stop);
            for (size_t i = 1; i < 4 && d.empty(); i++) {
                const zsim_result_t r = zsim_runLinked(dir + "/" + variants[i].name + ".lnk", opts);
                if (std::string why = zsim_compare(base, r); !why.empty())
                    d += std::string(variants[i].what) + ": " + why + "\n";
            }
            out.push_back(d);
        }
        return out;
    }
    ScratchDir dir_;
};

TEST_F(ZsimDiff, HandWrittenPrograms)
{
    for (const zsim_cases::program_case_t &c : zsim_cases::cases()) {
        SCOPED_TRACE(c.name);
        const std::string text = zsim_cases::source_of(c);
        EXPECT_EQ(differences(text, {{"", 0}}, c.stop == ZSIM_SLEEP, c.placement)[0], "") << text;
    }
}

TEST_F(ZsimDiff, SeededRandomPrograms)
{
    const unsigned count = env_number("ZSIM_SEEDS", 300), base = env_number("ZSIM_SEED_BASE", 1);
    const auto start = std::chrono::steady_clock::now();
    unsigned done = 0, failed = 0;
    for (unsigned first = base; first < base + count && failed < 3; first += BATCH) {
        if (std::chrono::steady_clock::now() - start > TIME_BOX)
            break;
        std::string text = "\tpsect\ttext\n";
        std::vector<entry_t> entries;
        for (unsigned seed = first; seed < first + BATCH && seed < base + count; seed++) {
            const std::string prefix = "P" + std::to_string(seed) + "_";
            text += zsim_genProgram(seed, prefix);
            entries.push_back({prefix + "start", seed});
        }
        const std::vector<std::string> d = differences(text, entries, true);
        for (size_t i = 0; i < d.size(); i++) {
            const unsigned seed = first + static_cast<unsigned>(i);
            EXPECT_EQ(d[i], "") << "seed " << seed << ":\n" << zsim_genProgram(seed);
            failed += !d[i].empty();
        }
        done += static_cast<unsigned>(d.size());
    }
    RecordProperty("seeds", static_cast<int>(done));
    EXPECT_GE(done, std::min(count, 100u)) << "the time box ended the run early";
}

// The generator gives the same program for a seed every time, and a
// different one for another seed; every program reaches sleep.
TEST(ZsimGen, SeedsAreRepeatable)
{
    EXPECT_EQ(zsim_genProgram(7), zsim_genProgram(7));
    EXPECT_NE(zsim_genProgram(7), zsim_genProgram(8));
    for (uint32_t seed = 1; seed <= 20; seed++)
        EXPECT_NE(zsim_genProgram(seed).find("\tsleep\n"), std::string::npos) << seed;
}

} // namespace
