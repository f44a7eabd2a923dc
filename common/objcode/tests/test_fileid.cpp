/*
 * Checks how files are classified by name and by content, and how records, strings and whole files
 * are read and copied. Small builders make object, ELF, library and P1 contents in memory. The
 * tests then hand these to the probes either as a temporary stream or as a file in the fixture's
 * scratch directory. The expected masks are written out as numbers, so a change to a flag's value
 * shows up here as well as a change in behaviour. The code under test keeps state between calls,
 * which the fixture resets before each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fileid.h"
#include "../../tests/scratch.h"
#include "../../tests/trace_capture.h"
#include "objformat.h"
#include "recbytes.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Satisfies the P1 probe: it starts with "Version", and the marker text follows the version
// number. Tests reuse it as module content and as the content of files whose extension names
// another kind.
const std::string P1_TEXT = "Version 3.2 OR-VANE Software Intermediate Code\n[v _x `i ]\n";

// The copy goes by length, not up to a terminator, so zero bytes inside the string survive. The P1
// probe case with four zero bytes after "Version" depends on that.
bytes_t bytes_of(const std::string &s)
{
    return bytes_t(s.begin(), s.end());
}

// IDENT and END: the least valid object.
bytes_t object_bytes()
{
    // IDENT holds 4 + 2 + 2 + 2 = 10 data bytes, the string "m" taking two with its terminator.
    // With the 3-byte header that is 13 bytes. END is 3 + 2 = 5 bytes, so the object is 18 bytes
    // long. Tests that cut the object rely on END being the last 5 bytes.
    RecBytes ident, end;
    ident.u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str("m").u8(3).u8(11);
    end.u16(0);
    return concat({ident.record(OBJ_REC_IDENT), end.record(OBJ_REC_END)});
}

// Fills in just the magic, the class at offset 4, the byte order at offset 5 and the machine at
// offsets 18 and 19. The default size of 52 is that of a 32-bit ELF header, and a test passes 51
// to get a header one byte short.
bytes_t elf_bytes(unsigned elf_class, unsigned machine, size_t size = 52)
{
    bytes_t b(size, 0);
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = static_cast<uint8_t>(elf_class), b[5] = 1;
    // The machine number goes low byte first, in agreement with the 1 stored at offset 5, which
    // declares little-endian data.
    b[18] = static_cast<uint8_t>(machine), b[19] = static_cast<uint8_t>(machine >> 8);
    return b;
}

// One library member as a test describes it. The symbol list may be empty, and the body is stored
// as it is, so it need not be a valid object.
struct module_t {
    std::string name;
    std::vector<std::string> symbols;
    bytes_t body;
};

// A library file: header, directory, then the bodies in directory order.
bytes_t library_bytes(const std::vector<module_t> &modules)
{
    RecBytes dir;
    for (const module_t &m : modules) {
        // The symbols are built apart because their total byte length is written at the front of
        // the entry, ahead of the symbols themselves.
        RecBytes syms;
        for (const std::string &s : m.symbols)
            syms.u8(0).str(s);
        // An entry starts with 12 fixed bytes: symbol bytes (2), symbol count (2), body length (4)
        // and a zero word (4). For module "m1" with the symbol "_f", the name adds 3 bytes and the
        // symbol 4, giving 19.
        dir.u16(syms.size()).u16(static_cast<unsigned>(m.symbols.size())).u32(static_cast<uint32_t>(m.body.size()));
        dir.u32(0).str(m.name).append(syms);
    }
    RecBytes out;
    // The size written first covers the directory alone, without the 4-byte file header. Bodies
    // therefore start at offset 4 + size, which is 23 for the single-module example above.
    out.u16(dir.size()).u16(static_cast<unsigned>(modules.size())).append(dir);
    for (const module_t &m : modules)
        out.b.insert(out.b.end(), m.body.begin(), m.body.end());
    return out.b;
}

// Gives each test its own scratch directory and a fresh module state. GoogleTest constructs a new
// fixture object per test, so files written by one test are not seen by another.
class FileId : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override { fileid_reset(); }
    std::string path(const std::string &name) const { return dir / name; }
    // Returns the full path so that a call can be nested in a probe call. The temporary string
    // lives until the end of the full expression, which keeps the c_str() pointer valid during the
    // probe.
    std::string write(const std::string &name, const bytes_t &content) const
    {
        const std::string p = path(name);
        write_file(p, std::string(content.begin(), content.end()));
        return p;
    }
};

// Several rows differ in content alone, or in name alone, to show which of the two decides. For C
// names a missing file changes nothing, while other known kinds gain FID_MISSING. For libraries
// the members decide: "x.lpp" full of objects gets 0x4010, and the extension settles the result
// when neither kind is found, as in 0x8010 for "x.a". A mixed ".a" gets 0x6010, the union of
// 0x4010 and 0x2010.
TEST_F(FileId, ClassesByNameAndContent)
{
    const bytes_t obj = object_bytes();
    const bytes_t p1 = bytes_of(P1_TEXT);
    bytes_t cut = obj;
    // Dropping 5 of the 18 bytes removes the END record exactly, so what is left is a well-formed
    // record stream that merely never ends. It moves the mask for "a.obj" from 0x10020 to 0x20020.
    cut.resize(cut.size() - 5); // END is gone
    const bytes_t both = library_bytes({{"m1", {"_f"}, obj}, {"m2", {"_g", "_h"}, p1}});
    const bytes_t objs = library_bytes({{"m1", {"_f"}, obj}});
    const bytes_t p1s = library_bytes({{"m1", {}, p1}});
    const bytes_t other = library_bytes({{"m1", {}, bytes_of("neither kind of module")}});
    struct {
        const char *name;
        std::optional<bytes_t> content; // none: the file does not exist
        fileid_t mask;
    } cases[] = {
        {"main.C", std::nullopt, 0x1203},
        {"main.c", p1, 0x1203},
        {"x.usb", p1, 0x80000001203},
        {"x.S", p1, 0x400000020D},
        {"x.sx", std::nullopt, 0x400000020D | FID_MISSING},
        {"x.s", p1, 0x800209},
        {"x.AS", p1, 0x200209},
        {"out.map", std::nullopt, 0x1000000600 | FID_MISSING},
        {"out.map", p1, 0x1000000600},
        {"a.h", p1, 0x8000000000A00},
        {"a.obj", obj, 0x10020},
        {"FILE.OBJ", obj, 0x20020},
        {"a.obj", cut, 0x20020},
        {"a.obj", std::nullopt, 0x20020 | FID_MISSING},
        {"a.o", p1, 0x20060},
        {"a.o", obj, 0x10020},
        {"a.o", cut, 0x20020},
        {"a.p1", p1, 0x40240},
        {"a.p1", obj, 0},
        {"a.p1", std::nullopt, FID_MISSING},
        {"a.p1", elf_bytes(1, 8), 0x2000002000180},
        {"prog", elf_bytes(1, 83), 0x800002000180},
        {"prog.out", elf_bytes(1, 99), 0x2000180},
        {"prog", elf_bytes(2, 83), 0},
        {"prog", elf_bytes(1, 83, 51), 0},
        {"prog", obj, 0},
        {"prog", std::nullopt, FID_MISSING},
        {"x.elf", elf_bytes(1, 204), 0x400002000180},
        {"x.elf", elf_bytes(1, 40), 0x4000002000180},
        {"x.elf", obj, 0},
        {"x.a", both, 0x6010},
        {"x.lib", both, 0x4010},
        {"x.lpp", both, 0x2010},
        {"x.a", objs, 0x4010},
        {"x.lpp", objs, 0x4010},
        {"x.a", p1s, 0x2010},
        {"x.lib", p1s, 0x2010},
        {"x.a", other, 0x8010},
        {"x.lib", other, 0x4010},
        {"x.lpp", other, 0x2010},
        {"x.a", std::nullopt, 0x8010 | FID_MISSING},
        {"x.qv8app", p1, 0x200000000180},
        {"x.unknown", p1, 0},
        {"x.", p1, 0},
    };
    for (const auto &c : cases) {
        std::string p = path(c.name);
        // Names recur in the table with different contents, so the file is removed before and
        // after each case. A leftover would turn a missing-file case into one with content.
        unlink(p.c_str());
        if (c.content)
            write(c.name, *c.content);
        EXPECT_EQ(fileid(p.c_str()), c.mask) << c.name << (c.content ? "" : " (missing)");
        unlink(p.c_str());
    }
}

TEST_F(FileId, LibraryProbe)
{
    // The first library mixes an object and a P1 member, the second has P1 members alone. A symbol
    // list is not needed for a member to be recognised.
    const bytes_t obj = object_bytes();
    const bytes_t p1 = bytes_of(P1_TEXT);
    EXPECT_EQ(fileid_is_library(write("x.a", library_bytes({{"m1", {"_f"}, obj}, {"m2", {}, p1}})).c_str()),
              FILEID_LIB_BOTH);
    EXPECT_EQ(fileid_is_library(write("y.a", library_bytes({{"m1", {}, p1}, {"m2", {}, p1}})).c_str()),
              FILEID_LIB_P1);
    // Only the listed extensions are probed.
    EXPECT_EQ(fileid_is_library(write("x.ar", library_bytes({{"m1", {}, obj}})).c_str()), FILEID_LIB_NONE);

    // This library is 41 bytes: 4 of header, 19 of directory and 18 of body. Keeping 10 bytes ends
    // inside the 12 fixed bytes of the module entry. Keeping 21 ends after the "_" of "_f", and
    // dropping one byte leaves the object's END record incomplete.
    bytes_t good = library_bytes({{"m1", {"_f"}, obj}});
    struct {
        const char *what;
        bytes_t content;
    } damaged[] = {
        {"empty", {}},
        {"short header", {4, 0, 1}},
        {"no modules", {0, 0, 0, 0}},
        {"cut in the module header", bytes_t(good.begin(), good.begin() + 10)},
        {"cut in a symbol name", bytes_t(good.begin(), good.begin() + 21)},
        {"empty module name", library_bytes({{"", {}, obj}})},
        {"empty symbol name", library_bytes({{"m", {""}, obj}})},
        {"object body cut", bytes_t(good.begin(), good.end() - 1)},
        {"next body past the end", [&] {
             // The body of m2 is a valid object, but it can be reached solely by skipping the body
             // of m1. With a length near the top of the 32-bit range that skip leads far past the
             // end of the file, so m2 must not be found.
             bytes_t b = library_bytes({{"m1", {}, bytes_of("xx")}, {"m2", {}, obj}});
             b[8] = b[9] = b[10] = 0xFF, b[11] = 0x7F; // m1's body length
             return b;
         }()},
        {"many modules announced", {0, 0, 0xFF, 0xFF, 1, 2, 3}},
    };
    for (const auto &d : damaged)
        EXPECT_EQ(fileid_is_library(write("d.lib", d.content).c_str()), FILEID_LIB_NONE) << d.what;
}

// Each text goes through both entry points, once as an open stream and once as a file with a
// probed extension. The last checks cover null arguments, a missing file and a ".c" name, which is
// refused although its content would pass.
TEST_F(FileId, P1Probe)
{
    // The marker is 34 characters, so "Version", one character and the marker make 42. A digit,
    // spaces or zero bytes may stand between the two parts, but an extra letter directly before
    // the marker is refused.
    const std::string marker = "OR-VANE Software Intermediate Code";
    struct {
        std::string text;
        bool p1;
    } cases[] = {
        {P1_TEXT, true},
        {"Version" + std::string("1") + marker, true},        // 42 bytes, the least
        {"Version" + marker.substr(0, marker.size() - 1), false}, // 41 bytes
        {"Version 3.2 " + marker.substr(0, 20) + std::string(40, ' '), false},
        {"version 3.2 " + marker, false},
        {"Version 3.2 XOR-VANE Software Intermediate Code", false},
        {std::string("Version\0\0\0\0", 11) + marker, true},
        {"", false},
    };
    for (const auto &c : cases) {
        FILE *f = stream_of(bytes_of(c.text));
        EXPECT_EQ(fileid_is_p1_fp(f), c.p1) << c.text;
        fclose(f);
        EXPECT_EQ(fileid_is_p1(write("t.o", bytes_of(c.text)).c_str()), c.p1) << c.text;
    }
    EXPECT_FALSE(fileid_is_p1_fp(nullptr));
    EXPECT_FALSE(fileid_is_p1(write("t.c", bytes_of(P1_TEXT)).c_str()));
    EXPECT_FALSE(fileid_is_p1(path("none.p1").c_str()));
    EXPECT_FALSE(fileid_is_p1(nullptr));
}

// The first three bytes of a record are its length, low byte first, and its type: 0x01, 0x02 means
// 0x0201 = 513 data bytes. The type stays readable after a refusal once the header was complete. A
// refused length or type leaves the stream at offset 3, just behind the header.
TEST_F(FileId, GetrecBoundsItsReads)
{
    struct {
        const char *what;
        bytes_t header;
        bool ok;
        uint32_t type;
        long after; // stream position afterwards
    } cases[] = {
        {"END", {2, 0, 6, 0, 0}, true, 6, 5},
        {"too long, not read", {0x00, 0x80, 1, 1, 2, 3}, false, 1, 3},
        {"513 bytes", {0x01, 0x02, 1}, false, 1, 3},
        {"type 24", {0, 0, 24}, false, 24, 3},
        {"type 0", {0, 0, 0}, false, 0, 3},
        {"data cut", {4, 0, 2, 1, 2}, false, 2, 5},
        {"header cut", {4, 0}, false, 0, 2},
    };
    for (const auto &c : cases) {
        // The type of the last record outlives a call, so each case starts from a reset. The
        // "header cut" case expects type 0 and would otherwise follow one that left type 2.
        fileid_reset();
        FILE *f = stream_of(c.header);
        EXPECT_EQ(getrec(f), c.ok) << c.what;
        EXPECT_EQ(getrec_type(), c.type) << c.what;
        EXPECT_EQ(ftell(f), c.after) << c.what;
        fclose(f);
    }
    EXPECT_FALSE(getrec(nullptr));
}

// A stream counts as an object once END is reached, and a lone END record is enough. An empty
// stream is not an object. The path variant also checks the extension, so valid object content
// under ".lib" is refused.
TEST_F(FileId, ObjectProbe)
{
    const bytes_t obj = object_bytes();
    // Two objects back to back show where reading stops: the position must be 18, the length of
    // the first one, not 36.
    FILE *f = stream_of(concat({obj, obj}));
    EXPECT_TRUE(fileid_is_obj_fp(f));
    EXPECT_EQ(ftell(f), long(obj.size())); // stops at the first END
    fclose(f);
    RecBytes end;
    end.u16(0);
    f = stream_of(end.record(OBJ_REC_END));
    EXPECT_TRUE(fileid_is_obj_fp(f));
    fclose(f);
    f = stream_of({});
    EXPECT_FALSE(fileid_is_obj_fp(f));
    fclose(f);
    EXPECT_FALSE(fileid_is_obj_fp(nullptr));
    EXPECT_TRUE(fileid_is_obj(write("a.o", obj).c_str()));
    EXPECT_FALSE(fileid_is_obj(write("a.lib", obj).c_str()));
    EXPECT_FALSE(fileid_is_obj(nullptr));
    // Only regular files are probed: a directory named like an object.
    std::string d = path("d.obj");
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    EXPECT_FALSE(fileid_is_obj(d.c_str()));
    // The directory exists, so FID_MISSING is absent, and the mask equals that of an object file
    // with damaged content.
    EXPECT_EQ(fileid(d.c_str()), fileid_t(0x20020));
}

// None of these files is created, so the answers for C and assembler come from the name alone.
// Headers, includes and preprocessed names belong to neither group.
TEST_F(FileId, AsmAndCMasks)
{
    struct {
        const char *name;
        bool c, as;
    } cases[] = {
        {"a.c", true, false}, {"a.usb", true, false}, {"a.as", false, true}, {"a.asm", false, true},
        {"a.s", false, true}, {"a.S", false, true},   {"a.sx", false, true}, {"a.inc", false, false},
        {"a.i", false, false}, {"a.h", false, false}, {"a.pre", false, false},
    };
    for (const auto &c : cases) {
        std::string p = path(c.name);
        EXPECT_EQ(fileid_is_c(p.c_str()), c.c) << c.name;
        EXPECT_EQ(fileid_is_asm(p.c_str()), c.as) << c.name;
    }
    // A missing file still counts as assembler source.
    EXPECT_TRUE(fileid_is_asm_fid(0x200209 | FID_MISSING));
    EXPECT_TRUE(fileid_matches_fid(0x10020, FID_OBJECT | FID_VALID_OBJ));
    // A match needs all the requested bits. The mask 0x10020 has both, 0x20020 does not, and a
    // request for no bits at all matches whatever is passed.
    EXPECT_FALSE(fileid_matches_fid(0x20020, FID_OBJECT | FID_VALID_OBJ));
    EXPECT_TRUE(fileid_matches_fid(0x20020, 0));
}

// The list may be separated by colons, commas or semicolons, and empty entries are skipped. The
// comparison is exact and case-sensitive, so "ob" does not match "obj" and "O" does not match "o".
// A dot in a directory name is not an extension, whichever slash is used.
TEST_F(FileId, ValidExt)
{
    struct {
        const char *path, *list, *entry;
    } cases[] = {
        {"a.o", "obj:o", "o"},        {"a.obj", "obj:o", "obj"}, {"a.", "obj:o", nullptr},
        {"a", "obj:o", nullptr},      {"a.O", "obj:o", nullptr}, {"a.ob", "obj:o", nullptr},
        {"x.lpp", "lib,lpp;a", "lpp"}, {"x.a", "lib:lpp:a", "a"}, {"dir.o/file", "obj:o", nullptr},
        {"dir\\x.y.o", "obj:o", "o"},  {"a.o", "", nullptr},      {"a.o", ":o:", "o"},
    };
    for (const auto &c : cases) {
        const char *got = valid_ext(c.path, c.list);
        if (c.entry)
            EXPECT_STREQ(got, c.entry) << c.path << " " << c.list;
        else
            EXPECT_EQ(got, nullptr) << c.path << " " << c.list;
    }
    EXPECT_EQ(valid_ext(nullptr, "o"), nullptr);
}

TEST_F(FileId, GetString)
{
    // The text has no terminator, so the end of the file ends the string. A further read gives an
    // empty string, the same result as for a stored empty string, while null is kept for failures.
    const std::string long_text(2500, 'x');
    FILE *f = stream_of(bytes_of(long_text));
    EXPECT_EQ(std::string(getString(f)), long_text);
    EXPECT_STREQ(getString(f), ""); // at the end
    fclose(f);

    f = stream_of(RecBytes().str("one").str("").str("two").b);
    EXPECT_STREQ(getString(f), "one");
    EXPECT_STREQ(getString(f), "");
    EXPECT_STREQ(getString(f), "two");
    fclose(f);

    // 31999 characters and the terminator fit; one more does not.
    f = stream_of(RecBytes().str(std::string(31999, 'a')).str(std::string(32000, 'b')).b);
    EXPECT_EQ(std::string(getString(f)).size(), 31999u);
    EXPECT_EQ(getString(f), nullptr);
    fclose(f);
    EXPECT_EQ(getString(nullptr), nullptr);
}

// The argument order differs between the two calls: copyfile takes the source first, appendfile
// takes the destination first. The last copy puts 1300 bytes over 1306, so it also shows that old
// content is truncated.
TEST_F(FileId, CopyAndAppend)
{
    const std::string a = write("a.txt", bytes_of("alpha\n"));
    const std::string b = path("b.txt");
    const std::string big(1300, 'z'); // more than two blocks
    const std::string c = write("c.txt", bytes_of(big));
    EXPECT_TRUE(copyfile(a.c_str(), b.c_str()));
    EXPECT_EQ(read_file(b), "alpha\n");
    EXPECT_TRUE(appendfile(b.c_str(), c.c_str()));
    EXPECT_EQ(read_file(b), "alpha\n" + big);
    EXPECT_TRUE(copyfile(c.c_str(), b.c_str()));
    EXPECT_EQ(read_file(b), big);
    // Either separator reads.
    std::string windows = b;
    // A backslash is an ordinary character in a POSIX file name, so the copy reaches b.txt only if
    // the path is converted before it is opened.
    windows[windows.rfind('/')] = '\\';
    EXPECT_TRUE(copyfile(a.c_str(), windows.c_str()));
    EXPECT_EQ(read_file(b), "alpha\n");
}

// A failed copy returns false, and when the source is missing it neither truncates an existing
// destination nor creates a new one. The source must therefore be opened before the destination.
TEST_F(FileId, CopyFailures)
{
    const std::string a = write("a.txt", bytes_of("alpha\n"));
    const std::string b = write("b.txt", bytes_of("beta\n"));
    // One file under two names is refused and left as it was, in both modes.
    const std::string other_name = dir.path() + "/./a.txt";
    for (int append : {0, 1}) {
        EXPECT_FALSE(copyfile_helper(a.c_str(), a.c_str(), append));
        EXPECT_FALSE(copyfile_helper(a.c_str(), other_name.c_str(), append));
        EXPECT_EQ(read_file(a), "alpha\n");
    }
    // A missing source leaves the destination alone.
    EXPECT_FALSE(copyfile(path("none").c_str(), b.c_str()));
    EXPECT_EQ(read_file(b), "beta\n");
    EXPECT_FALSE(copyfile(path("none").c_str(), path("new").c_str()));
    EXPECT_NE(access(path("new").c_str(), F_OK), 0);
    EXPECT_FALSE(copyfile(a.c_str(), path("no/such/dir").c_str()));
    EXPECT_FALSE(copyfile_helper(nullptr, b.c_str(), 0));
    EXPECT_FALSE(copyfile_helper(a.c_str(), nullptr, 0));
    // A destination that cannot take the data.
    const std::string huge = write("huge", bytes_t(100000, 'y'));
    // On Linux, writes to /dev/full fail with "no space left on device". Opening it succeeds, so
    // the failure has to be noticed while writing or closing.
    EXPECT_FALSE(copyfile(huge.c_str(), "/dev/full"));
}

// Each function traces its entry and its exit with what it found.
TEST_F(FileId, Traces)
{
    const std::string src = write("src", bytes_of("data"));
    const std::string prog = write("prog", elf_bytes(1, 83));
    // Each listed text has to occur somewhere in the trace of its call. Their order and any
    // further lines are not checked.
    struct {
        std::function<void()> call;
        std::vector<std::string> texts;
    } cases[] = {
        {[&] { fileid(prog.c_str()); },
         {"ENTER fileid(", "ENTER content_scan(", "ENTER which_elf(", "found QEL ELF file", "found ELF file",
          "EXIT fileid() -> 0x800002000180"}},
        {[&] { copyfile(src.c_str(), path("dst").c_str()); },
         {"source file \"" + src + "\", destination \"" + path("dst") + "\"",
          "file \"" + src + "\" was successfully copied to \"" + path("dst") + "\""}},
        {[&] { appendfile(src.c_str(), src.c_str()); }, {"source and destination files seem to be the same"}},
        {[&] {
             // Length bytes 0x00, 0x80 give 0x8000 = 32768, the number expected in the message,
             // and type 1 is reported there as "TEXT".
             FILE *f = stream_of({0x00, 0x80, 1});
             getrec(f);
             fclose(f);
         },
         {"ENTER getrec(", "Record too long: \"TEXT\" (32768)"}},
        {[&] { valid_ext("a.c", "obj:o"); }, {"file \"a.c\" does not match extension \"obj:o\""}},
    };
    for (const auto &c : cases) {
        // The capture is created anew per case, before the call, so that it holds the lines of
        // that call alone.
        TraceCapture trace;
        c.call();
        std::string text;
        for (const std::string &line : trace.lines())
            text += line + "\n";
        for (const std::string &t : c.texts)
            EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
    }
}

} // namespace
