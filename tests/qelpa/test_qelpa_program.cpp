// The installed qel-pa, standalone and around a stand-in linker.
#include <gtest/gtest.h>

#include <unistd.h>

#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ObjGen.h"
#include "ObjView.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

const std::string kQelPa = std::string(QV8_VERSION_DIR) + "/qel/bin/qel-pa";
const std::string kLinker = QELPA_FAKELD;

// Three functions that share six instructions, a section the linker drops
// and a data section.
std::string objectA()
{
    std::string d = "section .text code\nextern var\n";
    for (int f = 0; f < 3; ++f) {
        d += "func f" + std::to_string(f) + "\n";
        // Each function is eight two-byte instructions, 16 bytes in all, so the LDI relocations
        // sit at 0, 16 and 32. Adding or removing an instruction means changing this factor.
        d += "  insn \"LDI Rd,K\" 0 0\n  reloc R_QEL_LO8_LDI var 0 at " + std::to_string(16 * f) + "\n";
        d += "  insn \"MOV Rd,Rr\" 1 2\n  insn \"ADD Rd,Rr\" 3 4\n  insn \"SUB Rd,Rr\" 5 6\n";
        d += "  insn \"AND Rd,Rr\" 7 8\n  insn \"EOR Rd,Rr\" 9 10\n  insn NOP\n  insn RET\nend\n";
    }
    d += "section .text.f code\nfunc fdead\n  insn NOP\n  insn RET\nend\n";
    d += "section .data data\n  byte 1 2 3 4\n";
    // a.o brings its own stack descriptors, while the objects from oneCopy() have none. The stack
    // usage check in LinkerModeCommandLines depends on that difference.
    d += "section .stack.descriptors progbits rel\n  descriptor f0\n";
    return d;
}

// One copy of a 12-byte sequence; three objects hold one each.
std::string oneCopy(const std::string &object, const std::string &func, int pad)
{
    std::string d = "object " + object + "\nsection .text code\nextern f0\nfunc " + func + "\n";
    // Padding in front moves the shared sequence, so it starts at byte 0, 2 or 4 for a pad of 0, 1
    // or 2. The objects then differ in size and in the offsets that have to be mapped back.
    for (int i = 0; i < pad; ++i)
        d += "  insn \"LDI Rd,K\" " + std::to_string(0x10 + i) + " 3\n";
    d += "  insn \"MOV Rd,Rr\" 1 2\n  insn \"ADD Rd,Rr\" 3 4\n  insn \"SUB Rd,Rr\" 5 6\n";
    d += "  insn \"AND Rd,Rr\" 7 8\n  insn \"EOR Rd,Rr\" 9 10\n  insn \"OR Rd,Rr\" 11 12\n  insn RET\nend\n";
    return d;
}

// Sets environment variables for the length of a scope; child processes started in that scope
// inherit them. The destructor also runs when a failed ASSERT returns early, so no setting leaks
// into the next case. Variables are unset at the end, not put back to an earlier value.
struct Env {
    std::vector<std::string> names;
    explicit Env(std::vector<std::pair<std::string, std::string>> vars)
    {
        for (auto &[k, v] : vars) {
            setenv(k.c_str(), v.c_str(), 1);
            names.push_back(k);
        }
    }
    ~Env()
    {
        for (const std::string &k : names)
            unsetenv(k.c_str());
    }
};

class QelPaProgram : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs in separate directories, and the removal
    // clears what an earlier process with the same id may have left. PA_RUN is dropped because a
    // value from the caller's environment would change pass numbers and messages.
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = (fs::temp_directory_path() / ("qelpa-prog-" + std::to_string(getpid()) + "-" + info->name())).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        unsetenv("PA_RUN");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string &n) const { return dir + "/" + n; }
    void make(const std::string &name, const std::string &description) const
    {
        qelgen::writeFile(path(name), qelgen::build(description));
    }
    // The common sequence occurs once in b.o and once in each of the two archive members, at three
    // different offsets, so outlining it needs matches across objects.
    void makeInputs() const
    {
        make("a.o", objectA());
        make("b.o", oneCopy("b.o", "g", 0));
        make("lib.a", "archive\n" + oneCopy("x.o", "hx", 1) + oneCopy("y.o", "hy", 2));
    }
    // The child runs inside the test directory, so plain names such as a.o resolve there and
    // leftovers() can find its temporary directories.
    Outcome pa(std::vector<std::string> args) const { return run_program(kQelPa, std::move(args), dir); }

    // Temporary directories qel-pa left in the test directory.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        // The walk is recursive and the match is on the whole path, so the result holds both the
        // kept directories and the files in them. Entries without a slash are the directories
        // themselves.
        for (const auto &e : fs::recursive_directory_iterator(dir))
            if (e.path().string().find("__pa_temp_") != std::string::npos)
                found.push_back(fs::relative(e.path(), dir).string());
        // Directory iteration has no fixed order. After sorting, a directory comes before its own
        // files and pass 0 before pass 1, which Standalone relies on when it takes the first
        // entry.
        std::sort(found.begin(), found.end());
        return found;
    }

    // The runs of the stand-in linker, each a list of words.
    std::vector<std::vector<std::string>> linkerRuns() const
    {
        // Starts with one open run, and each "--end--" closes the current one and opens another.
        // Two logged runs thus give three entries, the last of them empty, and pop_back() removes
        // it. If the log does not exist the loop reads nothing and the result is empty, which is
        // how "the linker never ran" shows up.
        std::vector<std::vector<std::string>> runs(1);
        std::ifstream in(path("ld.log"));
        for (std::string line; std::getline(in, line);) {
            if (line == "--end--")
                runs.emplace_back();
            else
                runs.back().push_back(line);
        }
        runs.pop_back();
        return runs;
    }

    std::string dir;
};

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Checks the version text, then how -n and PA_RUN interact: which complaint is printed, how many
// passes run and what number the outlined names start with. In the table the last -n counts: "0"
// then "2" gives no message, "2" then "0" does. PA_RUN=1 gives a single pass whose names begin
// with __pa__1_, PA_RUN=2 is reported, and "abc" behaves like an unset variable without a message.
TEST_F(QelPaProgram, VersionAndSettings)
{
    Outcome v = pa({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(has(v.out, "Veltrona QV Procedural Abstraction Tool: qel-pa (v1.0.740)\nBuild revision: "));
    EXPECT_TRUE(has(v.out, "\nBuild Date: "));

    make("a.o", objectA());
    const std::string maxRun = "Invalid value for PA_MAX_RUN; setting it to the default value (1)";
    const std::string paRunMsg = "Invalid value for PA_RUN; setting it to the default value (0)";
    struct Case {
        std::string paRun;
        std::vector<std::string> args;
        bool maxMsg, runMsg;
        std::string outlined; // a name the pass gives
        size_t passes;        // one kept directory each
    } cases[] = {
        {"", {"-n", "0"}, true, false, "__pa__0_0", 2},
        {"", {"-n", "1"}, false, false, "__pa__0_0", 1},
        {"", {"-n", "0", "-n", "2"}, false, false, "__pa__0_0", 2},
        {"", {"-n", "2", "-n", "0"}, true, false, "__pa__0_0", 2},
        {"2", {}, false, true, "__pa__0_0", 2},
        {"1", {}, false, false, "__pa__1_0", 1},
        {"abc", {}, false, false, "__pa__0_0", 2},
    };
    for (const Case &c : cases) {
        // An empty paRun leaves the variable unset instead of setting it to an empty string. The
        // object lives for one iteration, so the next case starts without PA_RUN.
        Env env(c.paRun.empty() ? std::vector<std::pair<std::string, std::string>>{}
                                : std::vector<std::pair<std::string, std::string>>{{"PA_RUN", c.paRun}});
        std::vector<std::string> args = c.args;
        // -k keeps the temporary directories, which are the evidence for the pass count and the
        // outlined names below.
        for (const char *w : {"-s", "-k", "-v", "a.o"})
            args.push_back(w);
        Outcome r = pa(args);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(has(r.out, maxRun), c.maxMsg) << c.paRun << r.out;
        EXPECT_EQ(has(r.out, paRunMsg), c.runMsg) << c.paRun << r.out;
        EXPECT_TRUE(has(r.out, "seqs: 1, occs: 3")) << r.out;
        bool named = false;
        size_t dirs = 0;
        // Only top-level entries are counted, one per pass; files inside them contain a slash.
        for (const std::string &d : leftovers())
            dirs += d.find('/') == std::string::npos;
        EXPECT_EQ(dirs, c.passes) << c.paRun;
        // Only paths with a slash are opened as objects, since the others are directories. One
        // object that defines the expected name is enough.
        for (const std::string &d : leftovers())
            if (d.find('/') != std::string::npos && patest::ObjView(path(d)).symbol(c.outlined))
                named = true;
        EXPECT_TRUE(named) << c.paRun;
        // The kept directories must go before the next case, or its count would include them. The
        // list is a copy in sorted order, so a directory is removed first and the later calls for
        // its files find nothing to do.
        for (const std::string &d : leftovers())
            fs::remove_all(path(d));
    }
    // --debug with any scope gives the verbose lines.
    Outcome d = pa({"-s", "--debug", "x", "a.o"});
    EXPECT_TRUE(has(d.out, "(.data) - not an instruction section")) << d.out;
    Outcome quiet = pa({"-s", "a.o"});
    EXPECT_FALSE(has(quiet.out, "Skipping"));
    EXPECT_TRUE(leftovers().empty());
}

// Standalone mode with an object and an archive: the layout of the kept directories, cleanup
// without -k, and cleanup after damaged input.
TEST_F(QelPaProgram, Standalone)
{
    makeInputs();
    Outcome r = pa({"-s", "-k", "-v", "a.o", "lib.a"});
    EXPECT_EQ(r.status, 0) << r.out;
    // qel-pa's pid is in the directory names: find it from the first one.
    std::vector<std::string> left = leftovers();
    ASSERT_FALSE(left.empty());
    const std::string first = left[0];
    ASSERT_EQ(first.rfind("__pa_temp_0_", 0), 0u) << first;
    // The prefix "__pa_temp_0_" is 12 characters and the suffix "_out" is 4. For
    // "__pa_temp_0_123_out", 19 characters long, this takes 3 characters from position 12: "123".
    const std::string pid = first.substr(12, first.size() - 12 - 4);
    const std::string d0 = "__pa_temp_0_" + pid + "_out", d1 = "__pa_temp_1_" + pid + "_out";
    EXPECT_TRUE(has(r.out, "Skipping ./" + d0 + "/a.o(.data) - not an instruction section\n")) << r.out;
    size_t stats = 0;
    for (size_t at = 0; (at = r.out.find("insns: ", at)) != std::string::npos; ++at)
        ++stats;
    // The statistics line appears once for each of the two passes.
    EXPECT_EQ(stats, 2u) << r.out;
    // Archive members are unpacked under a name made from the archive and the member, so x.o in
    // lib.a becomes lib_a_x.o. Every pass directory holds the full set.
    for (const std::string &d : {d0, d1})
        for (const char *f : {"a.o", "lib_a_x.o", "lib_a_y.o"})
            EXPECT_TRUE(fs::exists(path(d + "/" + f))) << d << "/" << f;
    // Cleared here so that the next check sees only what the run without -k leaves behind.
    for (const std::string &d : leftovers())
        fs::remove_all(path(d));

    r = pa({"-s", "-v", "a.o", "lib.a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(leftovers().empty());

    std::ofstream(path("e.o")).close();
    r = pa({"-s", "a.o", "e.o"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, ": createTempFiles: encountered the zero size file\n")) << r.out;
    EXPECT_TRUE(leftovers().empty());

    // An object cut short inside its section headers, alone and in an archive.
    std::vector<uint8_t> whole = qelgen::build(objectA());
    whole.resize(whole.size() - 8);
    qelgen::writeFile(path("cut.o"), whole);
    std::vector<uint8_t> ar = qelgen::build("archive\n" + oneCopy("x.o", "hx", 1));
    // An archive begins with an 8-byte magic string followed by a 60-byte header for each member.
    // Keeping 8 + 30 bytes stops halfway through the first header, hence "offset 8" in the
    // expected message.
    qelgen::writeFile(path("hdr.a"), std::vector<uint8_t>(ar.begin(), ar.begin() + 8 + 30));
    ar.resize(ar.size() - 8);
    qelgen::writeFile(path("cut.a"), ar);
    const struct {
        const char *file, *message;
    } cases[] = {
        {"cut.o", ": section headers beyond the end of the object\n"},
        {"cut.a", ": section headers beyond the end of the object\n"},
        {"hdr.a", "hdr.a: archive member cut short or unreadable at offset 8\n"},
    };
    for (const auto &c : cases) {
        // The good a.o comes ahead of the damaged file, and the temporary directories must still
        // be gone after the failure.
        r = pa({"-s", "a.o", c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
        EXPECT_TRUE(leftovers().empty());
    }
}

// Follows a whole linker-mode run, which calls the linker three times: once with --version, once
// for a trial link that collects information, and once for the final link with rewritten objects.
// The second half proves the rewriting correct by expanding the linked objects back to their
// originals.
TEST_F(QelPaProgram, LinkerModeCommandLines)
{
    makeInputs();
    Env env({{"QELPA_LD_LOG", path("ld.log")},
             {"QELPA_LD_STDERR1", "ld: Removing unused section '.text.f' in file 'a.o'\n"}});
    Outcome r = pa({"-v", "--", kLinker, "a.o", "b.o", "lib.a", "-o", "out.elf", "-Map=out.map", "-Map", "o2.map",
                    "--vltr-stack-usage", "--gc-sections", "-plugin", "plug.so", "-v"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    auto runs = linkerRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{kLinker, "--version"}));
    // The trial link drops both forms of -Map, including the separate file name, and
    // --vltr-stack-usage. The remaining words keep their order, and the options that make the
    // linker report what qel-pa reads come at the end.
    EXPECT_EQ(runs[1], (std::vector<std::string>{kLinker, "a.o", "b.o", "lib.a", "-o", "out.elf", "--gc-sections",
                                                 "-plugin", "plug.so", "-v", "--cref", "--print-gc-sections",
                                                 "--print-output-filename", "-plugin-opt=-keep-output",
                                                 "-plugin-opt=-print-claimed-input", "--no-demangle"}));
    const std::vector<std::string> &second = runs[2];
    // The linker, two rewritten members, two work copies and the eleven remaining user words make
    // 16. The assertion also guards the indexing below.
    ASSERT_EQ(second.size(), 16u);
    // The rewritten members come first, then the user's words with the
    // work copies in place of a.o and b.o.
    EXPECT_EQ(second[0], kLinker);
    // Only the prefix is checked for the two members, so their order is left open.
    EXPECT_TRUE(has(second[1], "/lib_a_")) << second[1];
    EXPECT_TRUE(has(second[2], "/lib_a_")) << second[2];
    EXPECT_EQ(second[3].rfind("./__pa_temp_", 0), 0u);
    EXPECT_TRUE(second[3].ends_with("/a.o"));
    EXPECT_TRUE(second[4].ends_with("/b.o"));
    EXPECT_EQ(std::vector<std::string>(second.begin() + 5, second.end()),
              (std::vector<std::string>{"lib.a", "-o", "out.elf", "-Map=out.map", "-Map", "o2.map",
                                        "--vltr-stack-usage", "--gc-sections", "-plugin", "plug.so", "-v"}));
    EXPECT_TRUE(has(r.out, "Skipping " + second[3] + "(.text.f) - section discarded by linker\n")) << r.out;
    // "-v" among the linker's words echoes the second command.
    std::string echoed;
    // The echo puts a space after every word, the last one included, before the newline.
    for (const std::string &w : second)
        echoed += w + " ";
    EXPECT_TRUE(has(r.out, echoed + "\n")) << r.out;
    // lib.a stays on the command line beside its rewritten members.
    EXPECT_TRUE(has(r.out, "stand-in: linked 6 objects\n"));
    EXPECT_TRUE(leftovers().empty());

    // Across the programs: the linked objects expand to the originals.
    std::ifstream linked(path("out.elf"), std::ios::binary);
    std::map<std::string, std::string> objects;
    for (std::string head; std::getline(linked, head);) {
        std::istringstream h(head);
        std::string tag, name;
        size_t size = 0;
        h >> tag >> name >> size;
        ASSERT_EQ(tag, "FILE");
        std::string bytes(size, '\0');
        linked.read(bytes.data(), static_cast<std::streamsize>(size));
        objects[fs::path(name).filename().string()] = bytes;
    }
    ASSERT_EQ(objects.size(), 6u);
    std::map<std::string, std::vector<uint8_t>> bodies;
    std::map<std::string, std::unique_ptr<patest::ObjView>> after;
    for (const auto &[name, bytes] : objects) {
        // ObjView takes a path, so the bytes go back to disk. The prefix keeps them from
        // overwriting a.o and b.o, which are still needed as the originals.
        std::ofstream(path("linked_" + name), std::ios::binary) << bytes;
        after[name] = std::make_unique<patest::ObjView>(path("linked_" + name));
        for (const auto &[sec, data] : after[name]->sections)
            if (sec.rfind(".__pa__", 0) == 0)
                bodies[sec.substr(1)] = data;
    }
    EXPECT_EQ(bodies.size(), 2u);
    // Stack usage was asked for: the outlined code of b.o and the members,
    // which had no descriptors, got some.
    size_t described = 0;
    for (const char *n : {"b.o", "lib_a_x.o", "lib_a_y.o"})
        described += after.at(n)->sections.count(".stack.descriptors");
    // Each count is 0 or 1, so the sum says that exactly one of the three objects gained
    // descriptors.
    EXPECT_EQ(described, 1u);
    // The members existed only inside lib.a, so they are written out on their own for the
    // comparison.
    qelgen::writeFile(path("x.o"), qelgen::build(oneCopy("x.o", "hx", 1)));
    qelgen::writeFile(path("y.o"), qelgen::build(oneCopy("y.o", "hy", 2)));
    const std::map<std::string, std::string> originals = {
        {"a.o", "a.o"}, {"b.o", "b.o"}, {"lib_a_x.o", "x.o"}, {"lib_a_y.o", "y.o"}};
    for (const auto &[linkedName, original] : originals) {
        patest::ObjView before(path(original));
        const patest::ObjView &now = *after.at(linkedName);
        // Puts the outlined bodies back in place of what replaced them. The bytes must equal the
        // original .text, and oldOf maps an offset in the shortened code to the original one. The
        // next size check makes sure something was really taken out, as an untouched object would
        // pass the byte comparison too.
        patest::Expanded e = patest::expand(now, ".text", bodies);
        EXPECT_EQ(e.bytes, before.sections.at(".text")) << linkedName;
        EXPECT_LT(now.sections.at(".text").size(), before.sections.at(".text").size()) << linkedName;
        const uint32_t text = before.index.at(".text");
        // Original symbols must keep their index and name, because relocations refer to symbols by
        // index. Values are mapped back only for symbols in .text, the section whose code moved.
        for (size_t i = 0; i < before.symbols.size(); ++i) {
            const patest::Sym &o = before.symbols[i], &n = now.symbols[i];
            EXPECT_EQ(n.name, o.name);
            if (o.shndx == text) {
                EXPECT_EQ(e.oldOf.at(n.value), o.value) << linkedName << " " << o.name;
            }
        }
        std::vector<patest::Rel> oldRel = before.relocsIn(".text"), newRel = now.relocsIn(".text");
        ASSERT_GE(newRel.size(), oldRel.size());
        // Original relocations keep their slots, and extra ones may only follow them. A slot
        // turned into R_QEL_NONE no longer has an offset to compare and is skipped.
        for (size_t i = 0; i < oldRel.size(); ++i)
            if (newRel[i].type != pa::R_QEL_NONE) {
                EXPECT_EQ(e.oldOf.at(newRel[i].offset), oldRel[i].offset) << linkedName;
            }
    }

    // qel-pa's own -v does not echo; nothing outlined leaves the words alone.
    fs::remove(path("ld.log"));
    r = pa({"-v", "-i", "a.o", "-i", "b.o", "-i", "lib.a", "--", kLinker, "a.o", "b.o", "lib.a", "-o", "out.elf"});
    EXPECT_EQ(r.status, 0) << r.out;
    runs = linkerRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2], (std::vector<std::string>{kLinker, "a.o", "b.o", "lib.a", "-o", "out.elf"}));
    EXPECT_FALSE(has(r.out, kLinker + " a.o"));
}

// Two inputs share the name f.o in different directories. Their work copies need different paths,
// or one would replace the other on the final command line.
TEST_F(QelPaProgram, LinkerModeSameBaseNames)
{
    fs::create_directories(path("dir1"));
    fs::create_directories(path("dir2"));
    make("dir1/f.o", oneCopy("f.o", "g1", 0));
    make("dir2/f.o", oneCopy("f.o", "g2", 1));
    make("h.o", oneCopy("h.o", "g3", 2));
    Env env({{"QELPA_LD_LOG", path("ld.log")}});
    Outcome r = pa({"--", kLinker, "dir1/f.o", "dir2/f.o", "h.o", "-o", "out.elf"});
    EXPECT_EQ(r.status, 0) << r.out;
    auto runs = linkerRuns();
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_EQ(runs[2].size(), 6u);
    EXPECT_NE(runs[2][1], runs[2][2]);
    EXPECT_TRUE(has(runs[2][1], "__pa_temp_")) << runs[2][1];
    EXPECT_TRUE(has(runs[2][2], "__pa_temp_")) << runs[2][2];
}

// Each row breaks one step of linker mode. A failing linker passes its own status on, 3 or 2 here,
// while errors found by qel-pa itself give 1. The number of logged runs shows where it stopped: 0
// when the linker cannot be started, 1 after --version, 2 after the trial link, 3 after the final
// one. In every row the temporary directories must be gone.
TEST_F(QelPaProgram, LinkerModeFailures)
{
    makeInputs();
    {
        // Symbols the linker can read, code that lies beyond the file's end.
        make("bad.o", oneCopy("bad.o", "gb", 3));
        std::vector<uint8_t> bytes = qelgen::readFile(path("bad.o"));
        Elf32_Ehdr eh;
        memcpy(&eh, bytes.data(), sizeof eh);
        Elf32_Shdr sh;
        // Skips the null entry at index 0 and patches section header 1. Copying with memcpy avoids
        // any alignment demand on the byte buffer.
        memcpy(&sh, bytes.data() + eh.e_shoff + eh.e_shentsize, sizeof sh);
        sh.sh_offset = 0x7fffff00;
        memcpy(bytes.data() + eh.e_shoff + eh.e_shentsize, &sh, sizeof sh);
        std::ofstream(path("bad.o"), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                               static_cast<std::streamsize>(bytes.size()));
    }
    const std::string invalid = "Argument error: Invalid linker command line Argument: ";
    const std::string xref = ": run: Cross-reference table could not be generated by the linker!\n";
    const std::string outName = ": run: Output filename was not printed by the linker!\n";
    struct Case {
        std::string knob;
        std::string linker, input;
        int status;
        std::string out, err;
        size_t runs;
        // Whether out.elf from the trial link remains. Only the row in which the linker does not
        // print its output name expects it to.
        bool outputLeft;
    } cases[] = {
        {"QELPA_LD_NOBANNER", kLinker, "a.o", 1, invalid + kLinker + "\n", "", 1, false},
        {"", "qelpa-no-such-linker", "a.o", 1, invalid + "qelpa-no-such-linker\n", "", 0, false},
        {"QELPA_LD_FAIL1=3", kLinker, "a.o", 3, "", "ld: stand-in told to fail\n", 2, false},
        {"QELPA_LD_NOHEADER", kLinker, "a.o", 1, xref, "", 2, false},
        {"QELPA_LD_NOOUTNAME", kLinker, "a.o", 1, outName, "", 2, true},
        {"QELPA_LD_FAIL2=2", kLinker, "a.o", 2, "", "ld: stand-in told to fail\n", 3, false},
        {"", kLinker, "bad.o", 1, "", "", 2, false},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<std::string, std::string>> vars = {{"QELPA_LD_LOG", path("ld.log")}};
        if (!c.knob.empty()) {
            // "QELPA_LD_FAIL1=3" becomes that name with the value "3"; a knob without "=" is set
            // to "1".
            const size_t eq = c.knob.find('=');
            vars.emplace_back(c.knob.substr(0, eq), eq == std::string::npos ? "1" : c.knob.substr(eq + 1));
        }
        Env env(vars);
        // Log and output from the previous row would falsify the run count and the outputLeft
        // check.
        fs::remove(path("ld.log"));
        fs::remove(path("out.elf"));
        Outcome r = pa({"--", c.linker, c.input, "b.o", "-o", "out.elf"});
        EXPECT_EQ(r.status, c.status) << c.knob << c.input << r.out;
        if (!c.out.empty()) {
            EXPECT_TRUE(has(r.out, c.out)) << c.knob << ": " << r.out;
        }
        if (!c.err.empty()) {
            EXPECT_TRUE(has(r.err, c.err)) << c.knob << ": " << r.err;
        }
        EXPECT_EQ(linkerRuns().size(), c.runs) << c.knob << c.input;
        EXPECT_EQ(fs::exists(path("out.elf")), c.outputLeft) << c.knob << c.input;
        EXPECT_TRUE(leftovers().empty()) << c.knob << c.input;
        // Checked apart from the table, whose empty out field means that no text is compared.
        if (c.input == "bad.o") {
            EXPECT_TRUE(has(r.out, ": elf_getdata (")) << r.out;
        }
    }
}
