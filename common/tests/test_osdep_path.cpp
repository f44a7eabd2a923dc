/*
 * Checks the osd_ helpers for paths, files, 16-bit strings, fixed-width binary I/O and output
 * files that replace their target. The string functions run through tables of input and expected
 * text, and results that arrive as heap strings go through take() before they are compared. Tests
 * on the disk share the OsdFiles fixture, whose scratch directory is current while they run, so
 * relative names mean files there. Within such a test later steps build on files left by earlier
 * ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "osdep_path.h"
#include "test_values.h"

namespace {

// Takes a heap string from the module, gives a std::string ("(null)" for null).

struct case2 {
    const char *in, *want;
};

TEST(OsdPath, Normalize)
{
    // Empty and dot parts vanish, and a double dot removes the part before it. At a root it is
    // dropped, so "/../x" gives "/x". In a relative path it can stay: in "../x/../../y" the second
    // one cancels x and the third is kept, giving "../../y".
    const case2 cases[] = {
        {"C:\\a\\\\b\\.\\c\\..\\d\\", "C:/a/b/d"},
        {"C:/a//b/./c/../d/", "C:/a/b/d"},
        {"C:\\", "C:/"},
        {"C:/", "C:/"},
        {"C:", "C:"},
        {"/", "/"},
        {"//", "/"},
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/..", "/"},
        {"/../x", "/x"},
        {"C:/../x", "C:/x"},
        {"a/..", "."},
        {"../x/../../y", "../../y"},
        {"a/", "a"},
        {"a\\b/c", "a/b/c"},
        {"\\\\host\\share\\x\\..\\y", "//host/share/y"},
        {".", "."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(osd_normalize_path(c.in)), c.want) << c.in;
    EXPECT_EQ(osd_normalize_path(nullptr), nullptr);
}

TEST(OsdPath, IsAbsolute)
{
    // Either separator in front is enough, and so is a drive letter with its colon, even with
    // nothing behind it. "1:x" fails because a digit is no drive letter.
    const struct {
        const char *path;
        bool abs;
    } cases[] = {
        {"/x", true},      {"\\x", true},    {"C:\\x", true},  {"c:", true},  {"\\\\host\\share", true},
        {"//host/share", true}, {"x/y", false}, {"./x", false}, {"", false},   {"1:x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(osd_is_absolute(c.path), c.abs) << c.path;
    EXPECT_FALSE(osd_is_absolute(nullptr));
}

TEST(OsdPath, Join)
{
    // One separator is left where the parts meet. An empty name still gets one ("a/"), while a
    // null name gives the directory alone, and an empty or null directory gives null.
    const struct {
        const char *dir, *name, *want;
    } cases[] = {
        {"a", "b", "a/b"},     {"a/", "/b", "a/b"},   {"a\\", "\\b", "a\\b"}, {"a", "/b", "a/b"},
        {"a/", "b", "a/b"},    {"a", "", "a/"},       {"", "b", "(null)"},    {nullptr, "b", "(null)"},
        {"a", nullptr, "a"},   {"/", "x", "/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(take(osd_path_join(c.dir, c.name)), c.want) << (c.dir ? c.dir : "null") << " + " << c.name;
}

TEST(OsdPath, BaseAndDirNames)
{
    // The last separator or a drive colon ends the directory, and only a dot after it counts, so
    // "dir.x/file" has no extension. In "a/b.tar.gz" the last dot decides: "b.tar." with it,
    // "b.tar" without it.
    const struct {
        const char *path, *base, *dir, *to_dot, *noext, *ext;
    } cases[] = {
        {"dir/sub/file.c", "file.c", "dir/sub", "file.", "file", ".c"},
        {"dir\\sub/file.c", "file.c", "dir\\sub", "file.", "file", ".c"},
        {"C:file", "file", "C:", "file", "file", ""},
        {"C:/file.x", "file.x", "C:/", "file.", "file", ".x"},
        {"/file", "file", "/", "file", "file", ""},
        {"20240101_en.msgs", "20240101_en.msgs", "(null)", "20240101_en.", "20240101_en", ".msgs"},
        {"dir.x/file", "file", "dir.x", "file", "file", ""},
        {"a/b.tar.gz", "b.tar.gz", "a", "b.tar.", "b.tar", ".gz"},
        {"a/", "", "a", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(osd_basename(c.path), c.base) << c.path;
        EXPECT_EQ(take(osd_basename_dup(c.path)), c.base) << c.path;
        EXPECT_EQ(take(osd_dirname(c.path)), c.dir) << c.path;
        EXPECT_EQ(take(osd_basename_to_dot(c.path)), c.to_dot) << c.path;
        EXPECT_EQ(take(osd_basename_noext(c.path)), c.noext) << c.path;
        EXPECT_STREQ(osd_extension(c.path), c.ext) << c.path;
    }
    char buf[] = "x/y.z";
    EXPECT_EQ(osd_basename(buf), buf + 2); // points into its argument
    EXPECT_EQ(osd_basename(static_cast<const char *>(nullptr)), nullptr);
    EXPECT_EQ(osd_dirname(nullptr), nullptr);
    EXPECT_STREQ(osd_extension(static_cast<const char *>(nullptr)), "");
}

// A scratch directory, the current directory while the test runs.
class OsdFiles : public testing::Test {
protected:
    // The old directory is read before chdir so that TearDown can go back. root_ is read again
    // afterwards because the temporary path may lead through a link, and the path tests compare
    // text with the name of the current directory.
    void SetUp() override
    {
        char tmpl[] = "/tmp/qv8pathXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        char *old = osd_getcwd();
        ASSERT_NE(old, nullptr);
        old_ = take(old);
        ASSERT_EQ(chdir(root_.c_str()), 0);
        root_ = take(osd_getcwd()); // as the system spells it
    }
    void TearDown() override
    {
        // Tests may end in a subdirectory or in "/", so the way back comes first; the scratch
        // directory is then no longer current when it is removed by its absolute path.
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // ASSERT_NE returns from the function it stands in, so this must be void, and a failure leaves
    // touch() but not the test that called it.
    static void touch(const char *path, const char *text = "")
    {
        FILE *f = fopen(path, "w");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
    std::string root_, old_;
};

TEST_F(OsdFiles, FullAndRelativePaths)
{
    ASSERT_EQ(mkdir("work", 0777), 0);
    ASSERT_EQ(chdir("work"), 0);
    std::string work = root_ + "/work";
    EXPECT_EQ(take(osd_fullpath("x/./y.c")), work + "/x/y.c");
    EXPECT_EQ(take(osd_fullpath("..\\z")), root_ + "/z");
    EXPECT_EQ(take(osd_fullpath("/q//r/")), "/q/r");
    EXPECT_EQ(take(osd_relpath((work + "/x/y.c").c_str())), "x/y.c");
    EXPECT_EQ(take(osd_relpath("x\\y.c")), "x/y.c");
    EXPECT_EQ(take(osd_relpath(work.c_str())), ".");
    // The name of the current directory, ending in work, is also the start of work2, so a plain
    // prefix match would be wrong here. A path outside the current directory comes back absolute,
    // even if it was given as relative.
    EXPECT_EQ(take(osd_relpath((root_ + "/work2/z.c").c_str())), root_ + "/work2/z.c");
    EXPECT_EQ(take(osd_relpath("../work2/z.c")), root_ + "/work2/z.c");
    // At the root the current directory already ends in a slash; the prefix handling must not
    // expect a second one, or "/a/b" would not become "a/b".
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(take(osd_relpath("/a/b")), "a/b");
    EXPECT_EQ(take(osd_relpath("/")), ".");
}

TEST_F(OsdFiles, Tests)
{
    touch("f.txt", "hello");
    ASSERT_EQ(mkdir("d", 0777), 0);
    EXPECT_TRUE(osd_exists("f.txt"));
    EXPECT_TRUE(osd_exists("d"));
    EXPECT_FALSE(osd_exists("nope"));
    EXPECT_FALSE(osd_exists(nullptr));
    EXPECT_TRUE(osd_isdir("d"));
    EXPECT_FALSE(osd_isdir("f.txt"));
    EXPECT_FALSE(osd_isdir("nope"));
    EXPECT_EQ(osd_filesize("f.txt"), 5u);
    EXPECT_EQ(osd_filesize("nope"), 0u);
    EXPECT_EQ(osd_filesize(nullptr), 0u);

    touch("d/Inc.h");
    EXPECT_TRUE(osd_exists("d\\Inc.h")); // both separators read
    EXPECT_TRUE(osd_exists_exact("d/Inc.h"));
    EXPECT_TRUE(osd_exists_exact("d\\Inc.h"));
    // Only the case of one letter differs from Inc.h. Where the file system ignores case a plain
    // lookup would find the file, so the exact check has to compare the spelling.
    EXPECT_FALSE(osd_exists_exact("d/inc.h"));
    EXPECT_FALSE(osd_exists_exact("d/none.h"));
    EXPECT_TRUE(osd_exists_exact("f.txt"));
    EXPECT_TRUE(osd_exists_exact((root_ + "/d/Inc.h").c_str()));
    EXPECT_FALSE(osd_exists_exact(nullptr));

    EXPECT_EQ(take(osd_short_path("f.txt")), "f.txt");
    EXPECT_EQ(osd_short_path("nope"), nullptr);
}

TEST_F(OsdFiles, MakeDirectories)
{
    EXPECT_EQ(osd_mkdirs("a/b\\c"), 0);
    EXPECT_TRUE(osd_isdir("a/b/c"));
    EXPECT_EQ(osd_mkdirs("a/b/c"), 1); // already there
    EXPECT_EQ(osd_mkdirs("p/q/"), 0);
    EXPECT_TRUE(osd_isdir("p/q"));
    touch("file");
    EXPECT_EQ(osd_mkdirs("file/sub"), 1);
    EXPECT_EQ(osd_mkdirs("top"), 0);
    EXPECT_EQ(osd_mkdirs((root_ + "/abs/x").c_str()), 0);
    EXPECT_TRUE(osd_isdir("abs/x"));

    // Here 0 means that the directory can be used, whether it was found or made: "a/b" exists and
    // gives 0, where osd_mkdirs gives 1 for an existing one. A file in the way is 1 and a null
    // path is -1.
    EXPECT_EQ(osd_ensure_dir(nullptr), -1);
    EXPECT_EQ(osd_ensure_dir("X:"), 0);
    EXPECT_EQ(osd_ensure_dir("a/b"), 0);
    EXPECT_EQ(osd_ensure_dir("file"), 1);
    EXPECT_EQ(osd_ensure_dir("new/deep"), 0);
    EXPECT_TRUE(osd_isdir("new/deep"));
    EXPECT_EQ(osd_ensure_dir("file/sub"), 1);
}

TEST(OsdStrings, CaseInPlace)
{
    char s[] = "MiXed.C";
    EXPECT_EQ(osd_strlwr(s), s);
    EXPECT_STREQ(s, "mixed.c");
    EXPECT_STREQ(osd_strupr(s), "MIXED.C");
    EXPECT_EQ(osd_strlwr(nullptr), nullptr);
    EXPECT_EQ(osd_strupr(nullptr), nullptr);
}

TEST(OsdStrings, SixteenBit)
{
    const osd_wchar_t *src = u"Ab\u00C9Z";
    EXPECT_EQ(osd_wcslen(src), 4u);
    EXPECT_EQ(osd_wcslen(u""), 0u);
    osd_wchar_t buf[8];
    EXPECT_EQ(osd_wcscpy(buf, src), buf);
    EXPECT_EQ(osd_wcscmp(buf, src), 0);
    osd_wchar_t *dup = osd_wcsdup(src);
    EXPECT_EQ(osd_wcslwr(dup), dup);
    EXPECT_EQ(osd_wcscmp(dup, u"ab\u00C9z"), 0); // only ASCII letters fold
    free(dup);
    EXPECT_EQ(osd_wcslwr(nullptr), nullptr);
    // The results are compared for equality, so the function must return exactly -1, 0 or 1 and
    // not a difference. A string that is the start of the other sorts first.
    const struct {
        const osd_wchar_t *a, *b;
        int want;
    } cases[] = {
        {u"abc", u"abd", -1}, {u"abd", u"abc", 1}, {u"ab", u"abc", -1}, {u"abc", u"ab", 1},
        {u"", u"", 0},        {u"\uFFFF", u"a", 1}, // unsigned character values
    };
    for (const auto &c : cases)
        EXPECT_EQ(osd_wcscmp(c.a, c.b), c.want);
}

// The first rewind moves from writing to reading on the same stream, for which C requires a
// positioning call or a flush; the last lets the caller read from the start. c is an int so that a
// 0xFF byte differs from EOF.
std::vector<uint8_t> bytes_of(FILE *f)
{
    std::vector<uint8_t> v;
    rewind(f);
    for (int c; (c = fgetc(f)) != EOF;)
        v.push_back(static_cast<uint8_t>(c));
    rewind(f);
    return v;
}

TEST(OsdBinary, ByteOrders)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    // The return value counts items, not bytes, hence 1 for each width. Names without _be write
    // the low byte first: 0x1234 becomes 34 12, and with _be 12 34.
    EXPECT_EQ(osd_write_u32_be(f, 0x12345678), 1u);
    EXPECT_EQ(osd_write_u32(f, 0x12345678), 1u);
    EXPECT_EQ(osd_write_u8(f, 0xAB), 1u);
    EXPECT_EQ(osd_write_u16(f, 0x1234), 1u);
    EXPECT_EQ(osd_write_u16_be(f, 0x1234), 1u);
    EXPECT_EQ(osd_write_u64(f, 0x0102030405060708ull), 1u);
    EXPECT_EQ(osd_write_u64_be(f, 0x0102030405060708ull), 1u);
    std::vector<uint8_t> want = {0x12, 0x34, 0x56, 0x78, 0x78, 0x56, 0x34, 0x12, 0xAB, 0x34, 0x12, 0x12, 0x34,
                                 8, 7, 6, 5, 4, 3, 2, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(bytes_of(f), want);

    uint32_t v32 = 0;
    uint8_t v8 = 0;
    uint16_t v16 = 0;
    uint64_t v64 = 0;
    EXPECT_EQ(osd_read_u32_be(f, &v32), 1u);
    EXPECT_EQ(v32, 0x12345678u);
    EXPECT_EQ(osd_read_u32(f, &v32), 1u);
    EXPECT_EQ(v32, 0x12345678u);
    EXPECT_EQ(osd_read_u8(f, &v8), 1u);
    EXPECT_EQ(v8, 0xAB);
    EXPECT_EQ(osd_read_u16(f, &v16), 1u);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(osd_read_u16_be(f, &v16), 1u);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(osd_read_u64(f, &v64), 1u);
    EXPECT_EQ(v64, 0x0102030405060708ull);
    EXPECT_EQ(osd_read_u64_be(f, &v64), 1u);
    EXPECT_EQ(v64, 0x0102030405060708ull);
    v8 = 0x55;
    EXPECT_EQ(osd_read_u8(f, &v8), 0u); // end of file
    EXPECT_EQ(v8, 0x55);
    fclose(f);
}

TEST(OsdBinary, ShortReadLeavesValue)
{
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    osd_write_u16(f, 0xBEEF);
    rewind(f);
    uint32_t v = 7;
    EXPECT_EQ(osd_read_u32(f, &v), 0u);
    EXPECT_EQ(v, 7u);
    fclose(f);
}

TEST(OsdBinaryDeath, NullArgumentsAreChecked)
{
    uint8_t v;
    // The pattern is matched against what the dying child process prints, where NULL appears
    // expanded as ((void *)0), so brackets and star are escaped for the regular expression.
    EXPECT_DEATH(osd_read_u8(nullptr, &v), "f != \\(\\(void \\*\\)0\\)");
    EXPECT_DEATH(osd_read_u8(stdin, nullptr), "val != \\(\\(void \\*\\)0\\)");
    EXPECT_DEATH(osd_write_u32(nullptr, 1), "f != \\(\\(void \\*\\)0\\)");
}

} // namespace

namespace {

std::string contents(const char *path)
{
    std::string s;
    if (FILE *f = fopen(path, "rb")) {
        for (int c; (c = getc(f)) != EOF;)
            s += char(c);
        fclose(f);
    }
    return s;
}

size_t entries(const char *dir)
{
    // -A lists hidden names but not . and .., so a temporary file counts whatever it is called.
    std::string cmd = std::string("ls -A '") + dir + "' | wc -l";
    FILE *p = popen(cmd.c_str(), "r");
    size_t n = 0;
    if (p) {
        if (fscanf(p, "%zu", &n) != 1)
            n = 0;
        pclose(p);
    }
    return n;
}

} // namespace

// A new file beside the target until committed; the old one stays when the
// output is abandoned or its write fails, and a link keeps pointing there.
TEST_F(OsdFiles, OutputsReplaceTheirTargetWhole)
{
    touch("out.txt", "old");
    // A mode that a fresh file would not normally get, so the check after the commit shows that
    // the old file's mode was carried over.
    chmod("out.txt", 0640);
    osd_output_t o;
    FILE *f = osd_output_open(&o, "out.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    EXPECT_EQ(contents("out.txt"), "old");
    EXPECT_EQ(entries("."), 2u);
    osd_output_abandon(&o);
    EXPECT_EQ(contents("out.txt"), "old");
    EXPECT_EQ(entries("."), 1u);

    ASSERT_NE(f = osd_output_open(&o, "out.txt", "w"), nullptr);
    fputs("new", f);
    EXPECT_TRUE(osd_output_commit(&o));
    EXPECT_EQ(contents("out.txt"), "new");
    struct stat st;
    ASSERT_EQ(stat("out.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries("."), 1u);
    EXPECT_TRUE(osd_output_commit(&o)) << "nothing open: nothing to do";

    // Through a link, in the directory the link leads to.
    ASSERT_EQ(mkdir("real", 0755), 0);
    // The link's target does not exist yet, so the one entry counted in real before the commit is
    // the new file itself.
    ASSERT_EQ(symlink("real/t.txt", "link.txt"), 0);
    ASSERT_NE(f = osd_output_open(&o, "link.txt", "w"), nullptr);
    fputs("linked", f);
    EXPECT_EQ(entries("real"), 1u);
    EXPECT_TRUE(osd_output_commit(&o));
    struct stat lst;
    ASSERT_EQ(lstat("link.txt", &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(contents("real/t.txt"), "linked");

    // A FIFO is written in place, never replaced.
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    // The reader comes first: opening a FIFO for writing waits until somebody reads, and
    // O_NONBLOCK lets this open return with no writer yet.
    const int rd = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    ASSERT_NE(f = osd_output_open(&o, "pipe", "w"), nullptr);
    EXPECT_TRUE(o.o_in_place);
    fputs("piped", f);
    EXPECT_TRUE(osd_output_commit(&o));
    char buf[16] = {};
    EXPECT_EQ(read(rd, buf, sizeof buf), 5);
    close(rd);
    ASSERT_EQ(lstat("pipe", &lst), 0);
    EXPECT_TRUE(S_ISFIFO(lst.st_mode));

    // Abandoned all at once, as after a failed run.
    osd_output_t a, b;
    ASSERT_NE(osd_output_open(&a, "a.txt", "w"), nullptr);
    ASSERT_NE(osd_output_open(&b, "out.txt", "w"), nullptr);
    osd_output_abandon_all();
    EXPECT_EQ(osd_exists("a.txt"), false);
    EXPECT_EQ(contents("out.txt"), "new");
    EXPECT_EQ(osd_output_open(&a, "nodir/x.txt", "w"), nullptr);
}

TEST_F(OsdFiles, InputsAndSameFiles)
{
    touch("in.txt", "x");
    ASSERT_EQ(mkdir("dir", 0755), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    ASSERT_EQ(symlink("in.txt", "alias"), 0);
    EXPECT_EQ(osd_input_problem("in.txt"), 0);
    EXPECT_EQ(osd_input_problem("missing"), 0) << "opening it tells why";
    EXPECT_EQ(osd_input_problem("dir"), EISDIR);
    EXPECT_EQ(osd_input_problem("pipe"), ENOTSUP);
    EXPECT_EQ(errno, ENOTSUP);
    // Never blocks on the FIFO that has no writer.
    EXPECT_EQ(osd_fopen_input("pipe", "r"), nullptr);
    // On Linux fopen can open a directory for reading and only the reads fail, so the refusal has
    // to come from a check of the file type.
    EXPECT_EQ(osd_fopen_input("dir", "r"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    FILE *f = osd_fopen_input("in.txt", "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(osd_same_file("in.txt", "alias"));
    EXPECT_TRUE(osd_same_file("in.txt", "./dir/../in.txt"));
    EXPECT_FALSE(osd_same_file("in.txt", "missing"));
    EXPECT_FALSE(osd_same_file("in.txt", "dir"));
}
