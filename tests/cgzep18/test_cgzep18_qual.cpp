// Device sub-options, target qualifiers and the target pragma through the
// installed code generator, with the features it writes back to the
// metadata file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "metadata.h"
#include "metadata_file.h"
#include "program_run.h"
#include "scratch.h"

namespace {

const char *const mainText = "\"9\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n}\n";

// Each test has its own scratch directory with the device description chip.ini and the metadata
// file m. A test passes intermediate text to run, checks the status and the error output, and may
// then read back what m holds. As m stays in place between runs, a second run in the same test
// starts from what the first one left unless the file is written anew.
class CgQual : public testing::Test {
protected:
    // A fatal failure here keeps googletest from entering the test body. FeaturesWrittenBack calls
    // this again between its two runs to empty the metadata.
    void SetUp() override
    {
        write_file(s_ / "chip.ini", read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini"));
        ASSERT_TRUE(write_empty_metadata(s_ / "m"));
    }
    // The extra options follow the fixed ones and precede the output and input names. The exit
    // status is left to the caller, because several tests want a failing run.
    Outcome run(const std::string &device, const std::string &text, std::vector<std::string> extra = {})
    {
        write_file(s_ / "in.p1", "Version 4.0\n\"1 q.c\n" + text);
        std::vector<std::string> args = {"-Cchip.ini", "-P" + device, "--md=m", "-PMS1:DATA:0@RAM=020h-5FFh",
                                         "-PMS1:CODE:0@ROM=0h-7FFFh", "--stack=compiled",
                                         "--qvdebug=assert:warning"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-Aout.as");
        args.push_back("in.p1");
        Outcome r = run_program(QV8_VERSION_DIR "/zep/bin/cgzep18", args, s_.path());
        // The bracket is left open, so the search catches (150) as well as (1500) to (1509).
        EXPECT_EQ(r.err.find("(150"), std::string::npos) << r.err;
        return r;
    }
    // The metadata file the run starts from: one printf function's value.
    void printfMetadata(const char *name, uint64_t value)
    {
        md_metadata_t *m = md_new();
        md_setPrintfAttribute(m, name, value);
        // Mode "wb" truncates, so the empty metadata from SetUp is replaced as a whole.
        FILE *f = fopen((s_ / "m").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(md_write(m, f));
        fclose(f);
        md_free(m);
    }
    // The ASSERT macros need a function returning void, so a file that does not open is recorded
    // with EXPECT and answered with all ones.
    uint64_t printfAttribute(const char *name)
    {
        FILE *f = fopen((s_ / "m").c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f)
            return ~0ull;
        md_metadata_t *m = md_new();
        EXPECT_TRUE(md_read(m, f));
        fclose(f);
        const uint64_t v = md_getPrintfAttribute(m, name);
        md_free(m);
        return v;
    }
    // Differs from printfAttribute only in the getter, so a change to how the file is opened or
    // read belongs in both.
    uint64_t attribute(const char *name)
    {
        FILE *f = fopen((s_ / "m").c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f)
            return ~0ull;
        md_metadata_t *m = md_new();
        EXPECT_TRUE(md_read(m, f));
        fclose(f);
        const uint64_t v = md_getAttribute(m, name);
        md_free(m);
        return v;
    }
    ScratchDir s_;
};

TEST_F(CgQual, MalformedSubOptionNumbers)
{
    // The numbers fail in three ways: a stray letter after good digits, nothing after the equals
    // sign, and no digit at all. The last run gives the same three sub-options proper numbers,
    // which shows that the names themselves are accepted.
    for (const char *item : {"ramsize=0x5FQ", "romsize=", "errata=zz"}) {
        SCOPED_TRACE(item);
        const Outcome r = run(std::string("ZEP18F452,") + item, mainText);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("(680) bad format for -P option"), std::string::npos) << r.err;
    }
    const Outcome r = run("ZEP18F452,ramsize=0x5FF,romsize=0x7FFF,errata=0x4001", mainText);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(CgQual, QualifiersOfObjects)
{
    Outcome r = run("ZEP18F452", "[v _e `Euc ~T0 @X0 1 e ]\n" + std::string(mainText));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("q.c: 1: (2026) variables qualified \"eeprom\" are not supported for this device"),
              std::string::npos)
        << r.err;
    r = run("ZEP18F452", "\"2\n[v _at0 `uc ~T0 @X0 1 e@0 ]\n" + std::string(mainText));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("q.c: 2: (2084) absolute object \"at0\" has an address that lies within memory utilized by "
                         "the compiler and will likely lead to code failure (warning)"),
              std::string::npos)
        << r.err;
}

TEST_F(CgQual, FeaturesWrittenBack)
{
    Outcome r = run("ZEP18F452", "[p z errata= FETCH ]\n" + std::string(mainText), {"-F"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(attribute("any_errata___"), 0x4000u);
    EXPECT_EQ(attribute("any_setjmp___"), 0u);
    // A call of the library's setjmp.
    SetUp();
    // The metadata was emptied just before, so the 1 expected below can only come from this run.
    r = run("ZEP18F452",
            "[v _setjmp `(i ~T0 @X0 0 e ]\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e ( _setjmp .. ]\n[e :U 1 ]\n}\n", {"-F"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(attribute("any_setjmp___"), 1u);
}

TEST_F(CgQual, InitialisedAbsoluteObjectInRam)
{
    // Address 256 is 0x100, inside the range 020h-5FFh that run gives as RAM.
    const Outcome r = run("ZEP18F452", "\"3\n[v _a `uc ~T0 @X0 1 e@256 ]\n[i _a\n-> 5 `uc\n]\n" + std::string(mainText));
    EXPECT_EQ(r.status, 1);
    const std::string said = "(1349) initialization of absolute variable \"a\" in RAM is not supported";
    const size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    // Searching again from one past the first hit proves that the message is printed once.
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
}

// The formatted-I/O flags of the pragmas replace the feature bits the
// metadata had; its status bits stay.
TEST_F(CgQual, FioflagsPragmasReachTheMetadata)
{
    printfMetadata("_printf", 0x1800010);
    const Outcome r = run("ZEP18F452",
                          "[p z fioflags printf FP_LONG FP_FFMT ]\n[p z FIOFLAGS _printf FP_WIDTH ]\n" +
                              std::string(mainText),
                          {"-F"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // 0x180A010 is the starting 0x1800010 with 0xA000 added, that is 0x8000 and 0x2000.
    EXPECT_EQ(printfAttribute("_printf"), 0x180A010u);
}

// The switch holds for the specifiers read after it: without flags
// handling "flags" is no keyword of theirs.
TEST_F(CgQual, SivtPragmaSwitchesFlagsOff)
{
    auto program = [](const std::string &pragma) {
        return pragma + "[t ~ __interrupt . k ]\n[t T1 __interrupt flags ( INT0IF 2 ) ]\n\"3\n"
                        "[v _isr `(v ~T1 @X0 1 e ]\n{\n[e :U 1 ]\n}\n" + std::string(mainText);
    };
    const std::string invalid = "(1318) invalid argument to attribute/specifier \"__interrupt\"";
    Outcome r = run("ZEP18X200", program("[p z sivt on ]\n"), {"--son"});
    EXPECT_EQ(r.err.find(invalid), std::string::npos) << r.err;
    r = run("ZEP18X200", program("[p z sivt OFF extra ]\n"), {"--son"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(invalid), std::string::npos) << r.err;
    const std::string excess = "#pragma qv sivt: has excess argument (extra)";
    const size_t at = r.err.find(excess);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(excess, at + 1), std::string::npos) << r.err;
    // And back on for what follows.
    r = run("ZEP18X200", program("[p z sivt off ]\n[p z sivt ON ]\n"), {"--soff"});
    EXPECT_EQ(r.err.find(invalid), std::string::npos) << r.err;
}

TEST_F(CgQual, TargetPragmaMistakesAreErrors)
{
    struct {
        // Messages are searched for literally, so each must match the program's spelling letter
        // for letter, "unknowm" included.
        const char *record, *message;
    } cases[] = {
        {"[p z sivt OFF extra ]", "#pragma qv sivt: has excess argument (extra)"},
        {"[p z sivt ]", "#pragma qv sivt: expected argument (on|off)"},
        {"[p z fioflags ]", "#pragma qv fioflags: expected function name"},
        {"[p z fioflags printf ]", "#pragma qv fioflags: no flags specified"},
        {"[p z fioflags printf FP_LOUD ]", "#pragma qv fioflags: unknowm flag (FP_LOUD)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        const Outcome r = run("ZEP18F452", std::string(c.record) + "\n" + mainText);
        EXPECT_EQ(r.status, 1);
        const size_t at = r.err.find(c.message);
        // Fatal, because the position found is used below to locate the start of the line.
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos) << r.err;
        // On the record's line.
        const size_t line = r.err.rfind('\n', at);
        // The eight characters compared are the whole prefix "q.c: 1: ". With no newline before
        // the message, it stands on the first line and the comparison starts at 0.
        EXPECT_EQ(r.err.compare(line == std::string::npos ? 0 : line + 1, 8, "q.c: 1: "), 0) << r.err;
    }
}

} // namespace
