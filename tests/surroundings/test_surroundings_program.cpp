// The installed programs in hostile surroundings: every reader given a
// directory, an empty file, a FIFO or a device as its input, every writer
// given a FIFO, a device, a symbolic link or an input's name as its output,
// and runs that fail, which must leave no output of their own.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_surroundings.h"
#include "metadata.h"
#include "scratch.h"

namespace {

using namespace surroundings;

const std::string ZEP = QV8_VERSION_DIR "/zep/bin/";
const std::string QELPA = QV8_VERSION_DIR "/qel/bin/qel-pa";

const char *const SOURCE = "\tpsect text,class=CODE,reloc=2\n\tglobal _main\n_main:\tnop\n\tgoto _main\n";
const char *const HEX = ":0100000011EE\n:00000001FF\n";
const char *const C_TEXT = "#define A 5\nA\n";

class Surroundings : public testing::Test {
protected:
    void SetUp() override
    {
        put("t.as", SOURCE);
        put("a.hex", HEX);
        put("t.c", C_TEXT);
        limited_t r = run(ZEP + "aszep18", {"-18f452", "t.as"});
        ASSERT_EQ(r.status, 0) << r.err;
        object_ = read_file(s_ / "t.obj");
    }
    limited_t run(const std::string &program, std::vector<std::string> args)
    {
        return run_limited(program, std::move(args), s_.path());
    }
    void put(const std::string &name, const std::string &text) { write_file(s_ / name, text); }
    std::string file(const std::string &name) { return read_file(s_ / name); }
    // Files of the directory whose names hold ".tmp" or start with a dot
    // (other than the run's own .out and .err): a new file left behind.
    std::vector<std::string> strays(const std::string &sub = "")
    {
        std::vector<std::string> found;
        if (DIR *d = opendir((s_.path() + sub).c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string n = e->d_name;
                if (n == "." || n == ".." || n == ".out" || n == ".err")
                    continue;
                if (n[0] == '.' || n.find(".tmp") != std::string::npos)
                    found.push_back(n);
            }
            closedir(d);
        }
        return found;
    }
    // Replaces name with a node of kind n; false (and the test skipped
    // with the reason) when it cannot be made.
    bool node(const std::string &name, node_t n)
    {
        osd_remove_tree((s_ / name).c_str());
        unlink((s_ / name).c_str());
        std::string reason;
        if (make_node(s_ / name, n, &reason))
            return true;
        EXPECT_FALSE(reason.empty()) << "cannot make " << node_name(n) << " " << name;
        reasons_.push_back(std::string(node_name(n)) + ": " + reason);
        return false;
    }
    void TearDown() override
    {
        if (!reasons_.empty())
            GTEST_SKIP() << "some cases not run: " << reasons_.front();
    }

    ScratchDir s_;
    std::string object_;
    std::vector<std::string> reasons_;
};

// A reader and the words around its input, and the status of a refusal.
struct reader_t {
    std::string program;
    std::vector<std::string> before, after;
    int status;
};

const std::vector<reader_t> &readers()
{
    static const std::vector<reader_t> r = {
        {ZEP + "aszep18", {"-18f452"}, {}, 1},
        {ZEP + "bindle", {"-Ptext=0"}, {}, 1},
        {ZEP + "dump", {}, {}, 1},
        {ZEP + "dump", {"--obj=legacy"}, {}, 1},
        {ZEP + "romforge", {}, {}, 1},
        {ZEP + "shelvar", {"m"}, {}, 2},
        {ZEP + "tessel", {"-d"}, {}, 1},
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2"}, {"-oihex", "o.hex"}, 1},
        {ZEP + "macrion", {}, {"o.i"}, 1},
        {QELPA, {"-s"}, {}, 1},
    };
    return r;
}

std::string command(const reader_t &r, const std::string &input)
{
    std::string s = r.program.substr(r.program.rfind('/') + 1);
    for (const std::string &a : r.before)
        s += " " + a;
    s += " " + input;
    for (const std::string &a : r.after)
        s += " " + a;
    return s;
}

TEST_F(Surroundings, InputsThatAreNoFiles)
{
    for (node_t n : {NODE_DIRECTORY, NODE_FIFO, NODE_NULL_DEVICE, NODE_EMPTY}) {
        if (!node("in.x", n))
            continue;
        for (const reader_t &r : readers()) {
            std::vector<std::string> args = r.before;
            args.push_back("in.x");
            args.insert(args.end(), r.after.begin(), r.after.end());
            const limited_t o = run(r.program, args);
            const std::string what = command(r, "in.x") + " on a " + node_name(n);
            ASSERT_FALSE(o.timed_out) << what;
            ASSERT_NE(o.status, -1) << what << ": a crash\n" << o.err;
            if (n == NODE_EMPTY) {
                // An empty file is a file: whatever the verdict, a clean end.
                continue;
            }
            EXPECT_EQ(o.status, r.status) << what << "\n" << o.out << o.err;
            const std::string all = o.out + o.err;
            EXPECT_TRUE(all.find("can't open") != std::string::npos || all.find("Can't open") != std::string::npos ||
                        all.find("cannot open") != std::string::npos)
                << what << "\n" << all;
            EXPECT_EQ(node_kind(s_ / "o.hex"), 0u) << what;
        }
    }
}

// A writer: the words of its command line with "@" for the output.
struct writer_t {
    std::string program;
    std::vector<std::string> args;
};

const std::vector<writer_t> &writers()
{
    static const std::vector<writer_t> w = {
        {ZEP + "aszep18", {"-18f452", "-O@", "t.as"}},
        {ZEP + "aszep18", {"-18f452", "-A", "-O@", "t.as"}},
        {ZEP + "aszep18", {"-18f452", "-L@", "-Ol.obj", "t.as"}},
        {ZEP + "aszep18", {"-18f452", "--udf=@", "-Ol.obj", "t.as"}},
        {ZEP + "bindle", {"-Ptext=0", "-O@", "t.obj"}},
        {ZEP + "bindle", {"-Ptext=0", "-M@", "-Ol.obj", "t.obj"}},
        {ZEP + "bindle", {"-Ptext=0", "-H@", "-Ol.obj", "t.obj"}},
        {ZEP + "bindle", {"-Ptext=0", "--tmf=@", "-Ol.obj", "t.obj"}},
        {ZEP + "bindle", {"-Ptext=0", "--udf=@", "-Ol.obj", "t.obj"}},
        {ZEP + "dump", {"-O@", "t.obj"}},
        {ZEP + "dump", {"--obj=legacy", "-O@", "t.obj"}},
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "a.hex", "-oihex", "@"}},
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "a.hex", "-os19", "@"}},
        {ZEP + "romforge", {"a.hex", "-O@"}},
        {ZEP + "macrion", {"t.c", "@"}},
    };
    return w;
}

// Writers whose output is also read: through a link only.
const std::vector<writer_t> &linked_writers()
{
    static const std::vector<writer_t> w = [] {
        std::vector<writer_t> all = writers();
        all.push_back({ZEP + "shelvar", {"r", "@", "t.obj"}});
        return all;
    }();
    return w;
}

std::vector<std::string> with_output(const writer_t &w, const std::string &out)
{
    std::vector<std::string> args = w.args;
    for (std::string &a : args)
        if (size_t at = a.find('@'); at != std::string::npos)
            a.replace(at, 1, out);
    return args;
}

std::string command(const writer_t &w, const std::string &out)
{
    std::string s = w.program.substr(w.program.rfind('/') + 1);
    for (const std::string &a : with_output(w, out))
        s += " " + a;
    return s;
}

TEST_F(Surroundings, OutputsIntoAFifoOrDevice)
{
    for (node_t n : {NODE_FIFO, NODE_NULL_DEVICE, NODE_FULL_DEVICE}) {
        for (const writer_t &w : writers()) {
            if (!node("o.out", n))
                break;
            const unsigned kind = node_kind(s_ / "o.out");
            fifo_sink_t sink(s_ / "o.out");
            if (n == NODE_FIFO) {
                ASSERT_TRUE(sink.ok());
            }
            const limited_t o = run(w.program, with_output(w, "o.out"));
            const std::string what = command(w, "o.out") + " into a " + node_name(n);
            ASSERT_FALSE(o.timed_out) << what;
            // Written into, never replaced or removed.
            EXPECT_EQ(node_kind(s_ / "o.out"), kind) << what;
            EXPECT_TRUE(strays().empty()) << what << ": " << strays().front();
            if (n == NODE_FULL_DEVICE) {
                EXPECT_EQ(o.status, 1) << what << "\n" << o.err;
                EXPECT_NE(o.out + o.err, "") << what << ": a write error without a message";
            } else {
                EXPECT_EQ(o.status, 0) << what << "\n" << o.out << o.err;
            }
            if (n == NODE_FIFO) {
                EXPECT_NE(sink.drain(), "") << what;
            }
        }
        // A library is read before it is written: a node is no library,
        // and stays what it was.
        if (!node("o.lib", n))
            continue;
        const unsigned kind = node_kind(s_ / "o.lib");
        fifo_sink_t sink(s_ / "o.lib");
        const limited_t o = run(ZEP + "shelvar", {"r", "o.lib", "t.obj"});
        ASSERT_FALSE(o.timed_out) << node_name(n);
        EXPECT_NE(o.status, 0) << node_name(n);
        EXPECT_NE(o.err.find("Can't open o.lib"), std::string::npos) << o.err;
        EXPECT_EQ(node_kind(s_ / "o.lib"), kind) << node_name(n);
    }
}

// Listings and dumps on standard output: one that could not be written
// fails the run.
TEST_F(Surroundings, ListingsOnAFullStandardOutput)
{
    if (!node("full", NODE_FULL_DEVICE))
        return;
    ASSERT_EQ(run(ZEP + "shelvar", {"r", "l.lib", "t.obj"}).status, 0);
    ASSERT_EQ(run(ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "a.hex", "-oelf", "x.elf"}).status, 0);
    const struct {
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {ZEP + "dump", {"t.obj"}},
        {ZEP + "dump", {"--obj=legacy", "t.obj"}},
        {ZEP + "bindle", {"-Ptext=0", "-M", "-Ol.obj", "t.obj"}},
        {ZEP + "shelvar", {"m", "l.lib"}},
        {ZEP + "tessel", {"-d", "x.elf"}},
        {ZEP + "romforge", {"a.hex"}},
        {ZEP + "macrion", {"t.c"}},
    };
    for (const auto &c : cases) {
        std::string what = c.program.substr(c.program.rfind('/') + 1);
        for (const std::string &a : c.args)
            what += " " + a;
        const limited_t o = run_limited(c.program, c.args, s_.path(), 10, s_ / "full");
        ASSERT_FALSE(o.timed_out) << what;
        EXPECT_NE(o.status, 0) << what;
        EXPECT_NE(o.err, "") << what << ": a write error without a message";
    }
}

TEST_F(Surroundings, OutputsThroughASymbolicLink)
{
    ASSERT_EQ(mkdir((s_ / "real").c_str(), 0755), 0);
    for (const writer_t &w : linked_writers()) {
        unlink((s_ / "o.out").c_str());
        unlink((s_ / "real/o.out").c_str());
        ASSERT_EQ(symlink("real/o.out", (s_ / "o.out").c_str()), 0);
        const limited_t o = run(w.program, with_output(w, "o.out"));
        const std::string what = command(w, "o.out") + " through a link";
        ASSERT_FALSE(o.timed_out) << what;
        EXPECT_EQ(o.status, 0) << what << "\n" << o.out << o.err;
        EXPECT_EQ(node_kind(s_ / "o.out"), unsigned(S_IFLNK)) << what << ": the link was replaced";
        EXPECT_NE(file("real/o.out"), "") << what;
        EXPECT_TRUE(strays().empty() && strays("/real").empty()) << what;
    }
}

// The code generator's report: its runs end with a message for now, so the
// report is closed only after an error in the input, and a run that stops
// early leaves the pages of the one before.
TEST_F(Surroundings, TheCodeGeneratorsReport)
{
    write_file(s_ / "chip.ini", read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini"));
    md_metadata_t *m = md_new();
    md_setAttribute(m, "any_interrupts___", 1);
    FILE *f = fopen((s_ / "m").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(md_write(m, f));
    fclose(f);
    md_free(m);
    put("e.p1", "Version 4.0\nnot a p1 line\n");
    const std::vector<std::string> head = {"-Cchip.ini", "-PZEP18F452", "--md=m", "-PMS1:DATA:0@RAM=020h-5FFh",
                                           "-PMS1:CODE:0@ROM=0h-7FFFh", "-Ao.as"};
    auto report = [&](const std::string &page, const std::string &input, const std::string &md = "--md=m") {
        std::vector<std::string> args = head;
        args[2] = md;
        args.push_back("--udf=" + page);
        args.push_back(input);
        return run(ZEP + "cgzep18", args);
    };
    // Through a link: written where it leads, the link kept.
    ASSERT_EQ(mkdir((s_ / "real").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real/r.html", (s_ / "r.html").c_str()), 0);
    limited_t o = report("r.html", "e.p1");
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(node_kind(s_ / "r.html"), unsigned(S_IFLNK));
    EXPECT_NE(file("real/r.html").find("main_r.html"), std::string::npos) << o.err;
    EXPECT_NE(file("main_r.html").find("Code generator"), std::string::npos);
    // A run that stops keeps the earlier pages.
    const std::string earlier = file("main_r.html");
    o = report("r.html", "e.p1", "--md=none");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(file("main_r.html"), earlier);
    EXPECT_EQ(node_kind(s_ / "r.html"), unsigned(S_IFLNK));
    EXPECT_TRUE(strays().empty() && strays("/real").empty()) << strays().front();
    // A device: written into, and a write error is the run's message.
    for (node_t n : {NODE_NULL_DEVICE, NODE_FULL_DEVICE}) {
        if (!node("d.html", n))
            continue;
        const unsigned kind = node_kind(s_ / "d.html");
        o = report("d.html", "e.p1");
        ASSERT_FALSE(o.timed_out) << node_name(n);
        EXPECT_EQ(o.status, 1) << node_name(n);
        EXPECT_EQ(node_kind(s_ / "d.html"), kind) << node_name(n);
        EXPECT_EQ(o.err.find("(413) write error on \"d.html\"") != std::string::npos, n == NODE_FULL_DEVICE)
            << node_name(n) << "\n" << o.err;
        EXPECT_TRUE(strays().empty()) << node_name(n);
    }
}

// The code generator's assembly text, function data and debug file: into a
// device, through a link, and after a failed run. The assembly text keeps
// its head after an error in the input; the others are the run's only when
// it succeeds.
TEST_F(Surroundings, TheCodeGeneratorsOutputs)
{
    write_file(s_ / "chip.ini", read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini"));
    md_metadata_t *m = md_new();
    md_setAttribute(m, "any_interrupts___", 1);
    FILE *f = fopen((s_ / "m").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(md_write(m, f));
    fclose(f);
    md_free(m);
    const std::string metadata = file("m");
    put("p.p1", "Version 4.0\n\"1 p.c\n[v _main `(v ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n}\n");
    put("e.p1", "Version 4.0\nnot a p1 line\n");
    const struct {
        std::string option;
        bool kept_after_error; // the head of the assembly text
    } outputs[] = {{"-A", true}, {"--funcdat=", false}, {"-D", false}};
    auto cg = [&](const std::string &option, const std::string &name, const std::string &input,
                  const std::string &md = "--md=m") {
        put("m", metadata);
        std::vector<std::string> args = {"-Cchip.ini", "-PZEP18F452", md, "-PMS1:DATA:0@RAM=020h-5FFh",
                                         "-PMS1:CODE:0@ROM=0h-7FFFh"};
        if (option != "-A")
            args.push_back(option + name);
        args.push_back(option == "-A" ? "-A" + name : "-Aa.as");
        args.push_back(input);
        return run(ZEP + "cgzep18", args);
    };
    ASSERT_EQ(mkdir((s_ / "real").c_str(), 0755), 0);
    for (const auto &o : outputs) {
        const std::string what = "cgzep18 " + o.option + "o.out";
        // Through a link: written where it leads, the link kept.
        unlink((s_ / "o.out").c_str());
        unlink((s_ / "real/o.out").c_str());
        ASSERT_EQ(symlink("real/o.out", (s_ / "o.out").c_str()), 0);
        limited_t r = cg(o.option, "o.out", "p.p1");
        ASSERT_FALSE(r.timed_out) << what;
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        EXPECT_EQ(node_kind(s_ / "o.out"), unsigned(S_IFLNK)) << what;
        EXPECT_EQ(node_kind(s_ / "real/o.out"), unsigned(S_IFREG)) << what;
        EXPECT_TRUE(strays().empty() && strays("/real").empty()) << what;
        // A device: written into, never replaced.
        for (node_t n : {NODE_NULL_DEVICE, NODE_FULL_DEVICE}) {
            if (!node("d.out", n))
                continue;
            const unsigned kind = node_kind(s_ / "d.out");
            r = cg(o.option, "d.out", "p.p1");
            ASSERT_FALSE(r.timed_out) << what << " " << node_name(n);
            EXPECT_EQ(node_kind(s_ / "d.out"), kind) << what << " " << node_name(n);
            // The assembly text always has lines to lose.
            if (o.option == "-A") {
                EXPECT_EQ(r.status, n == NODE_FULL_DEVICE ? 1 : 0) << what << " " << node_name(n) << "\n" << r.err;
            }
            EXPECT_TRUE(strays().empty()) << what << " " << node_name(n);
        }
        // A failed run: without an earlier file none is made, an earlier
        // one stays (the assembly text: its head replaces it).
        for (bool earlier : {false, true}) {
            unlink((s_ / "o.out").c_str());
            if (earlier)
                put("o.out", "earlier");
            r = cg(o.option, "o.out", "e.p1");
            EXPECT_EQ(r.status, 1) << what;
            if (o.kept_after_error)
                EXPECT_NE(file("o.out").find("pagewidth 120"), std::string::npos) << what;
            else if (earlier)
                EXPECT_EQ(file("o.out"), "earlier") << what;
            else
                EXPECT_EQ(node_kind(s_ / "o.out"), 0u) << what << ": left by a failed run";
            // A run that stops before the head leaves every earlier file.
            put("o.out", "earlier");
            r = cg(o.option, "o.out", "p.p1", "--md=none");
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_EQ(file("o.out"), "earlier") << what;
            EXPECT_TRUE(strays().empty()) << what;
        }
    }
}

// The driver's device pages: a page that cannot be written is its write
// error and a failed run; a device stays a device.
TEST_F(Surroundings, TheDriversDevicePages)
{
    for (node_t n : {NODE_NULL_DEVICE, NODE_FULL_DEVICE}) {
        if (!node("chipinfo.html", n))
            continue;
        const unsigned kind = node_kind(s_ / "chipinfo.html");
        const limited_t o = run(ZEP + "zepc18", {"--chipinfohtml"});
        ASSERT_FALSE(o.timed_out) << node_name(n);
        EXPECT_EQ(node_kind(s_ / "chipinfo.html"), kind) << node_name(n);
        const bool failed = n == NODE_FULL_DEVICE;
        EXPECT_EQ(o.status, failed ? 1 : 0) << node_name(n);
        EXPECT_EQ((o.out + o.err).find("(413) write error on \"chipinfo.html\"") != std::string::npos, failed)
            << node_name(n);
        EXPECT_TRUE(strays().empty()) << node_name(n);
    }
}

TEST_F(Surroundings, AnOutputNamedAsAnInputIsRefused)
{
    put("in.p1", "Version 4.0\n");
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {ZEP + "aszep18", {"-18f452", "-Ot.as", "t.as"}, "t.as"},
        {ZEP + "aszep18", {"-18f452", "-A", "-Ot.as", "t.as"}, "t.as"},
        {ZEP + "aszep18", {"-18f452", "-Lt.as", "t.as"}, "t.as"},
        {ZEP + "cgzep18", {"-Ain.p1", "in.p1"}, "in.p1"},
        {ZEP + "bindle", {"-Ptext=0", "-Ot.obj", "t.obj"}, "t.obj"},
        {ZEP + "bindle", {"-Ptext=0", "-Mt.obj", "t.obj"}, "t.obj"},
        {ZEP + "dump", {"-Ot.obj", "t.obj"}, "t.obj"},
        {ZEP + "romforge", {"a.hex", "-Oa.hex"}, "a.hex"},
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "a.hex", "-oihex", "a.hex"}, "a.hex"},
        // Refused before any input is read: no message about the missing one.
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "a.hex", "nothere.hex", "-oihex", "a.hex"}, "a.hex"},
        {ZEP + "macrion", {"t.c", "t.c"}, "t.c"},
    };
    for (const auto &c : cases) {
        const std::string before = file(c.input);
        // Also under another name: a link to the input.
        for (const std::string &via : {std::string(), std::string("alias")}) {
            std::vector<std::string> args = c.args;
            if (!via.empty()) {
                unlink((s_ / via).c_str());
                ASSERT_EQ(symlink(c.input.c_str(), (s_ / via).c_str()), 0);
                for (std::string &a : args)
                    if (a != c.input && a.size() > c.input.size() && a.compare(a.size() - c.input.size(), c.input.size(), c.input) == 0)
                        a.replace(a.size() - c.input.size(), c.input.size(), via);
            }
            const limited_t o = run(c.program, args);
            std::string what = c.program.substr(c.program.rfind('/') + 1);
            for (const std::string &a : args)
                what += " " + a;
            EXPECT_NE(o.status, 0) << what;
            EXPECT_TRUE(o.err.find("(398) output file can't be also an input file") != std::string::npos ||
                        o.err.find("(378) can't create output file") != std::string::npos)
                << what << "\n" << o.err;
            EXPECT_EQ(o.err.find("nothere"), std::string::npos) << what << "\n" << o.err;
            EXPECT_EQ(file(c.input), before) << what;
            EXPECT_TRUE(strays().empty()) << what;
        }
    }
}

// A name that is no file: standalone, qel-pa has nothing to outline it
// with, so it is an error (linker mode leaves it to the linker).
TEST_F(Surroundings, AMissingInputIsAnError)
{
    for (const std::string &name : {std::string("nothere.o"), std::string("nothere.a"), std::string("nothere.a(x.o)")}) {
        const limited_t o = run(QELPA, {"-s", name});
        ASSERT_FALSE(o.timed_out) << name;
        EXPECT_EQ(o.status, 1) << name << "\n" << o.out << o.err;
        EXPECT_NE((o.out + o.err).find("can't open input file \"nothere."), std::string::npos) << o.out << o.err;
        EXPECT_TRUE(strays().empty()) << name;
    }
}

TEST_F(Surroundings, AFailedRunLeavesNoOutput)
{
    put("bad.as", "\tpsect text,class=CODE,reloc=2\n\tnosuchop 1\n");
    put("u.as", "\tpsect text,class=CODE,reloc=2\n\tglobal _main,_nothere\n_main:\tcall _nothere\n");
    ASSERT_EQ(run(ZEP + "aszep18", {"-18f452", "u.as"}).status, 0);
    put("bad.hex", ":0100000011EE\nnot a record\n:00000001FF\n");
    put("bad.obj", std::string("\x02\x00\x63xx", 5));
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::vector<std::string> outputs;
    } cases[] = {
        // No input could be opened.
        {ZEP + "bindle", {"-Oo.obj", "-Mo.map", "-Ho.sym", "--tmf=o.tmf", "nothere.obj"},
         {"o.obj", "o.map", "o.sym", "o.tmf"}},
        // An undefined symbol.
        {ZEP + "bindle", {"-Ptext=0", "-Oo.obj", "-Mo.map", "-Ho.sym", "--tmf=o.tmf", "u.obj"},
         {"o.obj", "o.map", "o.sym", "o.tmf"}},
        {ZEP + "aszep18", {"-18f452", "-Lo.lst", "-Oo.obj", "bad.as"}, {"o.lst", "o.rlf", "o.obj"}},
        {ZEP + "aszep18", {"-18f452", "-A", "-Oo.as", "bad.as"}, {"o.as"}},
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "bad.hex", "-oihex", "o.hex", "-os19", "o.s19"},
         {"o.hex", "o.s19"}},
        {ZEP + "tessel", {"--code-spaces=1", "--data-spaces=2", "a.hex", "nothere.hex", "-oelf", "o.elf"}, {"o.elf"}},
        {ZEP + "dump", {"--obj=legacy", "-Oo.txt", "t.obj", "bad.obj"}, {"o.txt"}},
        {ZEP + "romforge", {"a.hex", "nothere.hex", "-Oo.hex"}, {"o.hex"}},
        // The driver: a failed assembly step, a failed link.
        {ZEP + "zepc18", {"--chip=18F452", "-c", "bad.as"}, {"bad.obj"}},
        {ZEP + "zepc18", {"--chip=18F452", "u.as"}, {"u.hex", "u.sym"}},
    };
    for (const auto &c : cases) {
        std::string what = c.program.substr(c.program.rfind('/') + 1);
        for (const std::string &a : c.args)
            what += " " + a;
        // Without earlier outputs none is made; with them each stays as it was.
        for (bool earlier : {false, true}) {
            for (const std::string &o : c.outputs) {
                unlink((s_ / o).c_str());
                if (earlier)
                    put(o, "earlier " + o);
            }
            const limited_t r = run(c.program, c.args);
            EXPECT_NE(r.status, 0) << what;
            for (const std::string &o : c.outputs) {
                if (earlier)
                    EXPECT_EQ(file(o), "earlier " + o) << what;
                else
                    EXPECT_EQ(node_kind(s_ / o), 0u) << what << ": " << o << " left";
            }
            EXPECT_TRUE(strays().empty()) << what;
        }
    }
}

} // namespace
