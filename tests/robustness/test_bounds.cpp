// The installed programs under input that asks for too much: work bounded by
// the device and the address space rather than by the numbers typed, nesting
// bounded, an object the driver's analysis must take as it is, and messages
// placed in the input they are about.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bounded_run.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string zep_bin = QV8_VERSION_DIR "/zep/bin/";

// A program of assembly only that zepc18 links: _main, start_initialization
// and what the start-up code asks of a program.
const char *const linked_program = "\tFNCONF\trbss,??,?\n"
                                   "\tpsect\ttext,class=CODE,delta=1,reloc=2\n"
                                   "\tglobal\t_main\n"
                                   "\tglobal\tstart_initialization\n"
                                   "\tglobal\t__S1\n"
                                   "__S1\tequ\t0x100\n"
                                   "start_initialization:\n"
                                   "_main:\n"
                                   "\tnop\n"
                                   "\tgoto\t_main\n"
                                   "\tpsect\tparam0,class=BANK0,space=1,noexec\n";

class Bounds : public testing::Test {
protected:
    void SetUp() override
    {
        tmp = s_ / "tmp";
        fs::create_directory(tmp);
        env.set("TMPDIR", tmp.c_str());
        env.set("QV8_OPTIONS", nullptr);
    }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    bool temporaries_left() const { return !fs::is_empty(tmp); }

    ScratchDir s_;
    EnvGuard env;
    std::string tmp;
};

struct bound_case_t {
    const char *what;
    const char *program;
    std::vector<std::string> args;
    int status;          // expected exit status
    const char *message; // in the messages, or null
};

// Each case answers at once: before the fix each ran for minutes or filled
// gigabytes, so the alarm of the bounded run is the failure.
TEST_F(Bounds, ValuesPastTheDeviceAreRefusedAtOnce)
{
    put("align.as", "\tpsect\ttext,class=CODE,reloc=2\n\tnop\n\talign\t0x10000000\n\tnop\n");
    put("p.as", linked_program);
    put("fine.as", "\tpsect\ttext,class=CODE,reloc=2\n\tnop\n\talign\t0x10000\n\tnop\n");
    put("a.hex", ":0100000011EE\n:00000001FF\n");
    ASSERT_EQ(run_bounded(zep_bin + "aszep18", {"-18f452", "-oq.obj", "p.as"}, s_.path(), 20).status, 0);
    const std::vector<bound_case_t> cases = {
        {"an alignment past the address space", "aszep18", {"-18f452", "align.as"}, 1, "(2401)"},
        {"an alignment inside it", "aszep18", {"-18f452", "fine.as"}, 0, nullptr},
        {"a checksum end past 32 bits", "zepc18", {"--chip=18F452", "--checksum=0-FFFFFFFFFF@0", "p.as"}, 1,
         "(1242) bad end address in --checksum"},
        {"a checksum range past program memory", "zepc18", {"--chip=18F452", "--checksum=0-FFFFFFFF@0", "p.as"}, 1,
         "(2402)"},
        {"a checksum result past program memory", "zepc18", {"--chip=18F452", "--checksum=0-7FFF@10000", "p.as"}, 1,
         "(2402)"},
        {"a ROM range past the program space", "zepc18", {"--chip=18F452", "--rom=0-FFFFFFFF", "p.as"}, 1, "(1411)"},
        {"a ROM range that adds to the device's", "zepc18", {"--chip=18F452", "--rom=default,+300000-FFFFFFF", "p.as"},
         1, "(1411)"},
        {"repeated ranges past 32 bits", "bindle", {"-ACODE=0-FFFFhx99999", "-ABANK0=0-FFh", "-oo.obj", "q.obj"}, 1,
         "(448)"},
        // A sum skips the holes of a sparse image; a mode that takes each
        // hole byte as a value refuses a range so much wider than the data.
        {"a sum over the whole address space", "romforge", {"a.hex", "-ck=0-FFFFFFFF@10000000g1w2", "-Oo.hex"}, 0,
         "range includes undefined addresses from 0x1 to"},
        {"a CRC over the whole address space", "romforge", {"a.hex", "-ck=0-FFFFFFFF@10000000g5p1021w2", "-Oo.hex"},
         1, "(1600)"},
        {"two hundred thousand repeated ranges", "bindle",
         {"-ACODE=0-FFhx200000", "-ABANK0=0-FFh", "-pparam0=BANK0", "-Mo.map", "-oo.obj", "q.obj"}, 0, nullptr},
    };
    for (const bound_case_t &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run_bounded(zep_bin + c.program, c.args, s_.path(), 20);
        EXPECT_EQ(r.status, c.status) << r.err << r.out;
        if (c.message) {
            EXPECT_NE((r.err + r.out).find(c.message), std::string::npos) << r.err << r.out;
        }
        EXPECT_FALSE(temporaries_left());
    }
    // The repeated ranges are all there: the last copy ends the CODE class.
    const std::string map = read_file(s_ / "o.map");
    EXPECT_NE(map.find("CODE             006-30D3FFF"), std::string::npos) << map.substr(0, 2000);
}

TEST_F(Bounds, IncludesNestOnlySoDeep)
{
    put("self.as", "\tinclude\t\"self.as\"\n\tnop\n");
    put("ping.as", "\tinclude\t\"pong.as\"\n");
    put("pong.as", "\tinclude\t\"ping.as\"\n");
    put("deep.as", "\tinclude\t\"d1.as\"\n");
    // Thirty-one nested files below the command-line file are fine.
    for (int i = 1; i <= 31; i++)
        put("d" + std::to_string(i) + ".as",
            i < 31 ? "\tinclude\t\"d" + std::to_string(i + 1) + ".as\"\n" : "\tpsect\ttext,class=CODE,reloc=2\n\tnop\n");
    const struct {
        const char *source;
        int status;
        const char *message;
    } cases[] = {
        {"self.as", 1, "self.as: 1: (2400) INCLUDE files nested more than 32 deep; \"self.as\" is not included"},
        {"ping.as", 1, "(2400)"},
        {"deep.as", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const Outcome r = run_bounded(zep_bin + "aszep18", {"-18f452", c.source}, s_.path(), 20);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            // one message, not one per level or per open file
            EXPECT_EQ(r.err.find("(2400)"), r.err.rfind("(2400)")) << r.err;
            EXPECT_EQ(r.err.find("Too many open files"), std::string::npos) << r.err;
        }
    }
}

// A DABS entry without a symbol, which the assembler and the linker take,
// is taken by the driver's pre-link analysis too.
TEST_F(Bounds, ANamelessAbsoluteReservationLinks)
{
    std::string source = linked_program;
    source.insert(source.find("start_initialization:"), "\tdabs\t1,0x20,2\n");
    put("d.as", source);
    const Outcome r = run_bounded(zep_bin + "zepc18", {"--chip=18F452", "d.as"}, s_.path(), 60);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err.find("logic_error"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(s_ / "d.hex"));
    EXPECT_FALSE(temporaries_left());
}

// Every message names the input it is about, or none when it is about no
// place in one; it never names the input read before.
TEST_F(Bounds, MessagesNameTheInputTheyAreAbout)
{
    put("good.as", "\tpsect\ttext,class=CODE,reloc=2\n\tnop\n\tnop\n");
    put("openif.as", "\tpsect\ttext,class=CODE,reloc=2\n\tif 1\n\tnop\n");
    put("openmac.as", "mac\tmacro\n\tnop\n");
    put("lateendif.as", "\tpsect\ttext,class=CODE,reloc=2\n\tendif\n\tnop\n\tnop\n");
    const struct {
        std::vector<std::string> inputs;
        const char *message; // the whole start of its line
        const char *not_named;
    } cases[] = {
        {{"good.as", "missing.as"}, "(140) can't open", "good.as:"},
        {{"openif.as", "good.as"}, "openif.as: 2: (1489) unterminated IF", "good.as:"},
        {{"openmac.as", "good.as"}, "openmac.as: 1: (791) end of file inside macro definition", "good.as:"},
        {{"lateendif.as"}, "lateendif.as: 2: (1490) ENDIF not inside an IF directive", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = {"-18f452"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const Outcome r = run_bounded(zep_bin + "aszep18", args, s_.path(), 20);
        EXPECT_EQ(r.status, 1);
        const size_t at = r.err.find(c.message);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_TRUE(at == 0 || r.err[at - 1] == '\n') << r.err;
        if (c.not_named) {
            EXPECT_EQ(r.err.find(c.not_named), std::string::npos) << r.err;
        }
    }
}

// The code generator's message about a p1 file without a line marker is
// the same whether or not another p1 file came before it.
TEST_F(Bounds, AP1MessageCarriesNoPlaceOfTheInputBefore)
{
    put("a.p1", read_file(QV8_TEST_DATA "/cgzep18/p1/globals.p1"));
    put("bad.p1", "Version 4.0 OR-VANE Software Intermediate Code\n[v _zz `i ~T0 @X0 1 e ]\n[e junk\n");
    const auto message = [&](std::vector<std::string> inputs) {
        std::vector<std::string> args = {"--chip=18F452", "-c"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        const Outcome r = run_bounded(zep_bin + "zepc18", args, s_.path(), 60);
        EXPECT_EQ(r.status, 1);
        const std::string all = r.err + r.out;
        const size_t at = all.find("(714)");
        if (at == std::string::npos)
            return std::string();
        const size_t start = all.rfind('\n', at) == std::string::npos ? 0 : all.rfind('\n', at) + 1;
        return all.substr(start, all.find('\n', at) - start);
    };
    const std::string alone = message({"bad.p1"});
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(message({"a.p1", "bad.p1"}), alone);
}

} // namespace
