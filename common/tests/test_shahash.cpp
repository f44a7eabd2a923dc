/*
 * Checks SHA-1 and SHA-256 digests and the file manifests built on them. Digest tests compare
 * known or random messages on the portable path and on the processor's SHA instructions, flipping
 * a switch that the fixture puts back afterwards. File tests work in a scratch directory with
 * relative paths, so a test that changes directory has to return before it goes on. The last part
 * writes manifests and feeds them to the verifier, joining the directory walk, the hashing and the
 * manifest reader.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "osdep.h"
#include "scratch_fixture.h"
#include "shahash.h"
#include "vector.h"

namespace {

// Must stay above the table of vectors: objects in one source file are initialised in order, and
// the table copies this string.
const std::string million_a(1000000, 'a');

// Digests are in lower case, the form the hex functions produce, because the tests compare them as
// text.
struct Vector {
    std::string message;
    const char *sha1, *sha256;
};

// The file tests use entry 0 as the empty message and entry 1 as "abc", so these two must keep
// their places. The third message has 56 bytes, which leaves no room for the length field in the
// same 64-byte block and forces a second one.
const Vector vectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "a49b2446a02c645bf419f995b67091253a04a259",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {million_a, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// N must be the digest size of the functions passed in, since final writes into an array of that
// length. The hex text is copied into the returned string before the local digest goes away.
template <class Ctx, size_t N>
std::string digest_of(const std::string &m, size_t chunk, void (*init)(Ctx *),
                      void (*update)(Ctx *, const void *, uint64_t), void (*final)(Ctx *, uint8_t *),
                      const char *(*hex)(const uint8_t *))
{
    Ctx ctx;
    init(&ctx);
    // A chunk of 0 means one update with the whole message. Otherwise the last piece is shorter:
    // 10 bytes in chunks of 7 go in as 7 and 3. An empty message with a chunk size makes no update
    // call at all.
    if (!chunk)
        update(&ctx, m.data(), m.size());
    for (size_t i = 0; chunk && i < m.size(); i += chunk)
        update(&ctx, m.data() + i, std::min(chunk, m.size() - i));
    uint8_t d[N];
    final(&ctx, d);
    return hex(d);
}

std::string sha1_of(const std::string &m, size_t chunk = 0)
{
    return digest_of<sha1_ctx_t, SHA1_DIGEST_SIZE>(m, chunk, sha1_init, sha1_update, sha1_final, sha1_hex);
}

std::string sha256_of(const std::string &m, size_t chunk = 0)
{
    return digest_of<sha256_ctx_t, SHA256_DIGEST_SIZE>(m, chunk, sha256_init, sha256_update, sha256_final,
                                                       sha256_hex);
}

// The seed fixes the sequence, so a failure can be repeated with the same bytes. The conversion
// keeps the low eight bits of each generated number.
std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, 0);
    for (char &c : s)
        c = char(gen());
    return s;
}

// Every digest test runs on the portable code and on the SHA instructions.
class ShaPath : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam() && !shahash_has_sha_ni())
            GTEST_SKIP() << "no SHA instructions on this processor";
        // The call returns the setting that was in force before, and TearDown puts it back so that
        // other tests are not affected.
        was_ = shahash_use_sha_ni(GetParam());
    }
    void TearDown() override { shahash_use_sha_ni(was_); }
    // TearDown runs even when SetUp skips the test. No setting has been saved in that case, and
    // this initial value is what gets passed.
    bool was_ = true;
};

TEST_P(ShaPath, StandardVectors)
{
    for (const auto &v : vectors) {
        // Shortened so that a failure on the million-byte message does not print all of it.
        std::string name = v.message.substr(0, 20);
        EXPECT_EQ(sha1_of(v.message), v.sha1) << name;
        EXPECT_EQ(sha256_of(v.message), v.sha256) << name;
        // Fed in pieces that straddle the block buffer.
        EXPECT_EQ(sha1_of(v.message, 7), v.sha1) << name;
        // A piece of 65 bytes is one block plus one byte, so the buffered rest grows by one with
        // each call and, on the longest message, passes through every fill level.
        EXPECT_EQ(sha256_of(v.message, 65), v.sha256) << name;
    }
}

TEST_P(ShaPath, AgreesWithTheOtherPathAtEveryPaddingBoundary)
{
    // Without the instructions both runs would use the same code, and their agreement would prove
    // nothing.
    if (!shahash_has_sha_ni())
        GTEST_SKIP() << "only one path on this processor";
    // Padding needs one marker byte and an eight-byte length. 55 bytes fill one block exactly (55
    // + 1 + 8 = 64), while 56 need a second; 119 and 120 are the same boundary one block later.
    for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 16384, 16385}) {
        std::string m = random_bytes(n, unsigned(n));
        std::string one1 = sha1_of(m), one256 = sha256_of(m, 3);
        // The same message is hashed again on the other path and with other piece sizes, then the
        // switch goes back before the next length.
        shahash_use_sha_ni(!GetParam());
        EXPECT_EQ(sha1_of(m, 64), one1) << n;
        EXPECT_EQ(sha256_of(m), one256) << n;
        shahash_use_sha_ni(GetParam());
    }
}

TEST_P(ShaPath, TransformIsOneBlockOfCompression)
{
    std::string block = random_bytes(64, 9);
    sha256_ctx_t a, b;
    sha256_init(&a);
    sha256_init(&b);
    sha256_transform(&a, reinterpret_cast<const uint8_t *>(block.data()));
    sha256_update(&b, block.data(), 64);
    // A direct transform of a fresh state must match an update with exactly 64 bytes. That update
    // compresses at once, so 512 bits are counted and the buffer is empty.
    EXPECT_EQ(memcmp(a.state, b.state, sizeof a.state), 0);
    EXPECT_EQ(b.bitlen, 512u);
    EXPECT_EQ(b.datalen, 0u);
}

// The last argument gives the two runs readable name suffixes in place of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Sha, ShaPath, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &p) { return p.param ? "ShaNi" : "Portable"; });

TEST(ShaHex, TextBothWays)
{
    const char *lower = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    // The returned bytes are owned by the caller and released with free.
    uint8_t *a = sha256_from_hex(lower);
    uint8_t *b = sha256_from_hex("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(memcmp(a, b, SHA256_DIGEST_SIZE), 0);
    EXPECT_STREQ(sha256_hex(b), lower);
    EXPECT_EQ(a[0], 0xE3);
    free(a);
    free(b);

    // A short text stops at its end.
    uint8_t *c = sha1_from_hex("abc");
    // An odd digit at the end becomes the high half of its byte: "abc" gives AB and C0, and the
    // remaining bytes are zero.
    EXPECT_EQ(c[0], 0xAB);
    EXPECT_EQ(c[1], 0xC0);
    for (size_t i = 2; i < SHA1_DIGEST_SIZE; i++)
        EXPECT_EQ(c[i], 0) << i;
    free(c);
    EXPECT_EQ(sha1_from_hex(nullptr), nullptr);
    EXPECT_EQ(sha256_hex(nullptr), nullptr);
}

// line_for hashes a file as it is at that moment and stores the path as given, so it has to be
// called from the directory the manifest is relative to.
class ShaFiles : public InScratchDir {
protected:
    // One manifest line per file of this scratch directory.
    static std::string line_for(const char *path) { return std::string(sha256_file_hex(path)) + " *" + path + "\n"; }
};

TEST_F(ShaFiles, FileDigests)
{
    write_file("empty", "");
    write_file("abc", "abc");
    std::string big = random_bytes(100000, 4);
    write_file("big", big);
    EXPECT_STREQ(sha256_file_hex("empty"), vectors[0].sha256);
    EXPECT_STREQ(sha1_file_hex("abc"), vectors[1].sha1);
    EXPECT_EQ(sha256_file_hex("big"), sha256_of(big));
    EXPECT_EQ(sha1_file_hex("big"), sha1_of(big));

    FILE *f = fopen("abc", "rb");
    // The stream stays open and is closed by the caller, who also owns the returned digest.
    uint8_t *d = sha256_stream(f);
    fclose(f);
    EXPECT_STREQ(sha256_hex(d), vectors[1].sha256);
    free(d);
}

TEST_F(ShaFiles, UnreadableFilesEndTheProgram)
{
    mkdir("dir", 0755);
    // The anchors pin the whole output to this one line. A directory is refused in the same way as
    // a missing file.
    EXPECT_EXIT(sha256_file("missing"), testing::ExitedWithCode(1), "^!! Cannot open file \"missing\"\n$");
    EXPECT_EXIT(sha1_file("dir"), testing::ExitedWithCode(1), "Cannot open file \"dir\"");
}

// In contrast to the hashing functions, verification answers false for files it cannot read and
// for null arguments instead of ending the program. Digests are compared with case, so the
// upper-case form of the right digest fails.
TEST_F(ShaFiles, VerifyFile)
{
    write_file("abc", "abc");
    std::string upper = vectors[1].sha256;
    for (char &c : upper)
        c = char(toupper(c));
    mkdir("dir", 0755);
    EXPECT_TRUE(shahash_verify_file(vectors[1].sha256, "abc"));
    EXPECT_FALSE(shahash_verify_file(upper.c_str(), "abc"));
    EXPECT_FALSE(shahash_verify_file(vectors[0].sha256, "abc"));
    EXPECT_FALSE(shahash_verify_file(vectors[1].sha256, "missing"));
    // Uses the digest of empty input, so a directory read as a file without contents would be
    // caught here.
    EXPECT_FALSE(shahash_verify_file(vectors[0].sha256, "dir"));
    EXPECT_FALSE(shahash_verify_file(nullptr, "abc"));
    EXPECT_FALSE(shahash_verify_file(vectors[1].sha256, nullptr));
}

TEST_F(ShaFiles, ReadManifestLines)
{
    // After the digest and a blank, one more blank or star is taken as the mode mark, so "**odd"
    // keeps its second star. A carriage return at the line end is dropped, and a base is joined
    // with a slash. One line without a blank discards the whole list, and an empty file also gives
    // null.
    struct {
        const char *text;
        const char *base;
        std::vector<std::string> paths;
    } cases[] = {
        {"0123  file.txt\n", nullptr, {"file.txt"}},
        {"0123 *file.txt\n", nullptr, {"file.txt"}},
        {"0123 *file.txt\r\n4567 *sub/b\n", "base", {"base/file.txt", "base/sub/b"}},
        {"0123 **odd\n", nullptr, {"*odd"}},
        {"0123 *a\nno-blank\n", nullptr, {}},
        {"", nullptr, {}},
    };
    for (const auto &c : cases) {
        write_file("m", c.text);
        vec_t *lines = shahash_read_manifest("m", c.base);
        if (c.paths.empty()) {
            EXPECT_EQ(lines, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(lines, nullptr) << c.text;
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < vec_size(lines); i++) {
            auto *l = static_cast<shahash_line_t *>(vec_elementAt(lines, i));
            paths.push_back(l->path);
            EXPECT_STREQ(l->digest, i ? "4567" : "0123");
        }
        EXPECT_EQ(paths, c.paths) << c.text;
        shahash_free_lines(lines);
    }
    EXPECT_EQ(shahash_read_manifest("missing", nullptr), nullptr);
}

TEST_F(ShaFiles, VerifyManifest)
{
    mkdir("inst", 0755);
    mkdir("inst/bin", 0755);
    write_file("inst/a", "alpha");
    write_file("inst/bin/x", "tool");
    // Lines are built from inside inst, so their paths are relative to it, as the verifier expects
    // when it is given that directory.
    ASSERT_EQ(chdir("inst"), 0);
    std::string good = line_for("a") + line_for("bin/x");
    ASSERT_EQ(chdir(".."), 0);
    std::string upper = good;
    // The first 64 characters are the digest of the first line, so the path after them is
    // unchanged.
    for (size_t i = 0; i < 64; i++)
        upper[i] = char(toupper(upper[i]));
    std::string no_star = good;
    no_star.erase(no_star.find('*'), 1);

    struct {
        std::string manifest;
        bool ok;
    } cases[] = {
        {good, true},
        {no_star, true},
        {upper, false},
        {"", false},
        {good + "0000 *missing\n", false},
        {good + "no-blank-here\n", false},
        {good + std::string(64, '0') + " *bin\n", false},
    };
    for (const auto &c : cases) {
        write_file("m", c.manifest);
        // The manifest path is resolved from the caller's directory, while the paths inside it are
        // resolved from inst.
        EXPECT_EQ(shahash_verify_manifest("inst", "m"), c.ok) << c.manifest;
        // The working directory is back whatever the verdict.
        char *here = getcwd(nullptr, 0);
        EXPECT_EQ(std::string(here), root_);
        free(here);
    }

    write_file("m", good);
    EXPECT_FALSE(shahash_verify_manifest("no-such-dir", "m"));
    EXPECT_FALSE(shahash_verify_manifest("inst", "missing"));
    ASSERT_EQ(chdir("inst"), 0);
    // A null directory means the current one, which is why the manifest is reached through "..".
    EXPECT_TRUE(shahash_verify_manifest(nullptr, "../m"));
    ASSERT_EQ(chdir(".."), 0);
    write_file("inst/a", "changed");
    EXPECT_FALSE(shahash_verify_manifest("inst", "m"));
}

TEST_F(ShaFiles, WalkListsFilesInNameOrder)
{
    mkdir("d", 0755);
    mkdir("d/sub", 0755);
    write_file("d/b.txt", "b");
    write_file("d/a.txt", "a");
    write_file("d/sub/c.txt", "c");
    // Neither a link back up the tree nor a pipe stops the walk.
    ASSERT_EQ(symlink("..", "d/sub/up"), 0);
    // Opening a pipe that has no writer would block, so the walk has to leave it out without
    // opening it.
    ASSERT_EQ(mkfifo("d/pipe", 0644), 0);

    vec_t *files = vec_new();
    shahash_walk_dir(0, files, "d", "d");
    std::vector<std::string> paths;
    for (uint32_t i = 0; i < vec_size(files); i++) {
        auto *e = static_cast<shahash_entry_t *>(vec_elementAt(files, i));
        paths.push_back(e->path);
        EXPECT_STREQ(e->digest, sha256_file_hex(e->path));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"d/a.txt", "d/b.txt", "d/sub/c.txt"}));
    // Entries are checked against the files as they are now, so changing a.txt below makes the
    // same list fail.
    EXPECT_TRUE(shahash_verify_entries(files));

    write_file("d/a.txt", "changed");
    EXPECT_FALSE(shahash_verify_entries(files));
    shahash_free_entries(files);

    files = vec_new();
    shahash_walk_dir(0, files, "missing", "missing");
    EXPECT_EQ(vec_size(files), 0u);
    // This entry lives on the stack, so the list is released with vec_free and not with
    // shahash_free_entries. An empty path must fail, and the missing directory before it must add
    // nothing.
    shahash_entry_t unnamed = {"", vectors[0].sha256};
    vec_add(files, &unnamed);
    EXPECT_FALSE(shahash_verify_entries(files));
    vec_free(files);
    EXPECT_FALSE(shahash_verify_entries(nullptr));
}

} // namespace

namespace {

class ShaManifest : public ShaFiles {
protected:
    void SetUp() override
    {
        ShaFiles::SetUp();
        // The temporary directory falls back to the current directory.
        for (const char *v : {"TEMP", "TMP", "TMPDIR"})
            env_.set(v, nullptr);
        // Comes after the environment is cleared, so that the temporary directory is chosen anew
        // from inside the scratch directory.
        osd_reset();
    }
    void TearDown() override
    {
        // Has to run before the base class takes its scratch directory down, because the temporary
        // directory lies inside it.
        osd_reset();
        ShaFiles::TearDown();
    }
    EnvGuard env_;
};

TEST_F(ShaManifest, WrittenManifestVerifies)
{
    mkdir("d", 0755);
    mkdir("d/sub", 0755);
    write_file("d/a.txt", "a");
    write_file("d/sub/b.txt", "b");
    ASSERT_TRUE(shahash_generate_manifest("d", "m"));
    // Paths keep the "d/" they were walked with, so this manifest is verified from the current
    // directory, without naming an installation.
    EXPECT_EQ(read_file("m"), line_for("d/a.txt") + line_for("d/sub/b.txt"));
    EXPECT_TRUE(shahash_verify_manifest(nullptr, "m"));

    // Relative to the installation, as the checker writes it, with an old
    // manifest inside: the manifest being replaced is no line of its own.
    ASSERT_EQ(chdir("d"), 0);
    osd_reset(); // the temporary directory is made in here now
    write_file("manifest", "old");
    ASSERT_TRUE(shahash_write_manifest(0, ".", "manifest"));
    EXPECT_EQ(read_file("manifest"), line_for("./a.txt") + line_for("./sub/b.txt"));
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_TRUE(shahash_verify_manifest("d", "d/manifest"));
    // A manifest written by hand also passes: paths may lack the "./", and a single blank without
    // a star is enough as separator.
    write_file("d/manifest", std::string(sha256_file_hex("d/a.txt")) + " *a.txt\n" + sha256_file_hex("d/sub/b.txt") +
                                 " sub/b.txt\n");
    EXPECT_TRUE(shahash_verify_manifest("d", "d/manifest"));

    // A destination that cannot be created is reported by the return value and does not end the
    // program.
    EXPECT_FALSE(shahash_generate_manifest("d", "no/such/dir/m"));
}

} // namespace
