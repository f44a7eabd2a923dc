/*
 * Tests a cache that keeps one shared copy of equal strings, together with the string helpers that
 * return their results through it. Most tests pass a result to one check, which looks the expected
 * text up again and compares addresses as well as characters. Limit, size and content are state
 * shared by all calls, so the fixture resets them around its tests. Once the limit is passed or
 * caching is off, results are plain heap copies that the caller frees. The line readers at the end
 * bypass the cache and return heap memory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "stringcache.h"

namespace {

// Resetting on both sides keeps a lowered limit or a disabled cache from reaching the next test.
class StrCache : public testing::Test {
protected:
    void SetUp() override { strcache_reset(); }
    void TearDown() override { strcache_reset(); }
};

// A result must be the cached copy: equal text and the very pointer.
void expect_cached(const char *got, const char *want, const std::string &what)
{
    if (!want) {
        EXPECT_EQ(got, nullptr) << what;
        return;
    }
    ASSERT_NE(got, nullptr) << what;
    EXPECT_STREQ(got, want) << what;
    // If got had not been cached, strcache_dup would make a new copy here and the addresses would
    // differ. The check therefore fails in a test that has caching turned off.
    EXPECT_EQ(got, strcache_dup(want)) << what;
}

// Copies the text out of the vector but does not free it; that stays with the caller.
std::vector<std::string> strings_of(vec_t *v)
{
    std::vector<std::string> r;
    for (uint32_t i = 0; i < vec_size(v); i++)
        r.push_back(static_cast<const char *>(vec_elementAt(v, i)));
    return r;
}

// tmpfile opens a binary stream, so "\r\n" is read back unchanged, and the file disappears when it
// is closed. The rewind is needed because writing leaves the position at the end.
FILE *stream_of(const std::string &text)
{
    FILE *f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

TEST_F(StrCache, EqualStringsShareOnePointer)
{
    // Two arrays with equal text have different addresses, so a shared result cannot come from the
    // compiler merging literals.
    char a[] = "symbol", b[] = "symbol";
    const char *p = strcache_dup(a);
    EXPECT_NE(p, a);
    EXPECT_EQ(strcache_dup(b), p);
    char *heap = alloc_strdup("symbol");
    EXPECT_EQ(strcache_adopt(heap), p); // already cached: heap stays ours
    free(heap);
    char *fresh = alloc_strdup("fresh");
    EXPECT_EQ(strcache_adopt(fresh), fresh); // taken over as the cached copy
    EXPECT_EQ(strcache_dup("fresh"), fresh);
    EXPECT_EQ(strcache_dup(nullptr), nullptr);
    EXPECT_EQ(strcache_adopt(nullptr), nullptr);
}

TEST_F(StrCache, LimitCachesOneMoreThanIt)
{
    // With a limit of 2 the strings a, b and c are still cached, because a new one is accepted
    // while the count is 0, 1 or 2. At 3, "d" is refused and each call returns a new copy, while
    // the earlier strings are still found.
    strcache_set_limit(2);
    const char *a = strcache_dup("a"), *b = strcache_dup("b"), *c = strcache_dup("c");
    EXPECT_EQ(strcache_dup("a"), a);
    EXPECT_EQ(strcache_dup("b"), b);
    EXPECT_EQ(strcache_dup("c"), c);
    const char *d1 = strcache_dup("d"), *d2 = strcache_dup("d");
    EXPECT_STREQ(d1, "d");
    EXPECT_NE(d1, d2); // past the limit: plain heap copies
    // The return type is const even for an uncached copy that the caller owns, hence the cast
    // before free.
    free(const_cast<char *>(d1));
    free(const_cast<char *>(d2));
}

TEST_F(StrCache, SizeZeroTurnsCachingOff)
{
    strcache_set_size(0);
    const char *x = strcache_dup("x"), *y = strcache_dup("x");
    EXPECT_STREQ(x, "x");
    EXPECT_NE(x, y);
    free(const_cast<char *>(x));
    free(const_cast<char *>(y));
}

TEST_F(StrCache, PrintfOfLongText)
{
    // A two-character format that yields 10000 characters shows that the buffer grows with the
    // output and is not bounded by the length of the format.
    std::string big(10000, 'z');
    expect_cached(strcache_printf("%s", big.c_str()), big.c_str(), "10000 characters");
    std::string fmt(600, 'f'); // a long format sizes the buffer from its own length
    fmt += "%d";
    expect_cached(strcache_printf(fmt.c_str(), 42), (std::string(600, 'f') + "42").c_str(), "long format");
    expect_cached(strcache_printf("%s=%d", "n", 5), "n=5", "short");
    // A tab becomes four spaces wherever it stands. Padding to the next multiple of four would put
    // three spaces after "n".
    expect_cached(strcache_printf_tabs("%s\t%d", "n", 5), "n    5", "tabs");
}

TEST_F(StrCache, UnaryOperations)
{
    // Both slash kinds separate directories, and basename also cuts after a drive colon. dirname
    // keeps the separators as written and gives null when there is no directory part. strip_ext
    // looks for a dot after the last separator, so "dir.x/file" stays whole. trim removes blanks
    // and line ends on both sides, chomp only trailing line ends.
    const struct {
        const char *(*fn)(const char *);
        const char *name, *in, *want;
    } cases[] = {
        {strcache_lower, "lower", "MiX.C", "mix.c"},
        {strcache_upper, "upper", "MiX.c", "MIX.C"},
        {strcache_expand_tabs, "expand_tabs", "a\tb", "a    b"},
        {strcache_expand_tabs, "expand_tabs", "\t\t", "        "},
        {strcache_trim, "trim", " \t x y \r\n", "x y"},
        {strcache_trim, "trim", "   ", ""},
        {strcache_chomp, "chomp", "line\r\n\n", "line"},
        {strcache_chomp, "chomp", " keep \n", " keep "},
        {strcache_first_line, "first_line", "one\r\ntwo", "one"},
        {strcache_first_line, "first_line", "only", "only"},
        {strcache_native_path, "native_path", "a\\b/c\\", "a/b/c/"},
        {strcache_basename, "basename", "dir\\sub/file.c", "file.c"},
        {strcache_basename, "basename", "C:file", "file"},
        {strcache_dirname, "dirname", "dir\\sub/file.c", "dir\\sub"},
        {strcache_dirname, "dirname", "file.c", nullptr},
        {strcache_dirname, "dirname", "/file.c", "/"},
        {strcache_strip_ext, "strip_ext", "dir.x/file", "dir.x/file"},
        {strcache_strip_ext, "strip_ext", "dir.x\\file", "dir.x\\file"},
        {strcache_strip_ext, "strip_ext", "dir.x/file.c", "dir.x/file"},
        {strcache_strip_ext, "strip_ext", "a.b.c", "a.b"},
    };
    for (const auto &c : cases) {
        expect_cached(c.fn(c.in), c.want, std::string(c.name) + "(" + c.in + ")");
        EXPECT_EQ(c.fn(nullptr), nullptr) << c.name;
    }
}

TEST_F(StrCache, Extensions)
{
    // The new extension may come with or without its dot. Replacing cuts at the last dot of the
    // file name, so "f." becomes "f.s"; adding cuts nothing, so it becomes "f..s".
    const struct {
        const char *name, *ext, *replaced, *added;
    } cases[] = {
        {"file.c", "obj", "file.obj", "file.c.obj"},
        {"file.c", ".obj", "file.obj", "file.c.obj"},
        {"file", "o", "file.o", "file.o"},
        {"a.b.c", "d", "a.b.d", "a.b.c.d"},
        {"dir.x/file", "obj", "dir.x/file.obj", "dir.x/file.obj"},
        {"dir.x\\file", "obj", "dir.x\\file.obj", "dir.x\\file.obj"},
        {"dir/f.", "s", "dir/f.s", "dir/f..s"},
    };
    for (const auto &c : cases) {
        expect_cached(strcache_replace_ext(c.name, c.ext), c.replaced, std::string("replace ") + c.name);
        expect_cached(strcache_add_ext(c.name, c.ext), c.added, std::string("add ") + c.name);
    }
    EXPECT_EQ(strcache_replace_ext(nullptr, "o"), nullptr);
    expect_cached(strcache_replace_ext("x.c", nullptr), "x", "null extension");
}

TEST_F(StrCache, PathJoin)
{
    // One separator is left at the joint. The directory's own is kept if it has one, so "a\" and
    // "\b" give "a\b"; otherwise a '/' is put in and "a" with "\b" gives "a/b". If one side is
    // null or empty, the other is returned alone.
    const struct {
        const char *dir, *name, *want;
    } cases[] = {
        {nullptr, "x", "x"},  {"", "x", "x"},       {"a", nullptr, "a"},   {"a", "", "a"},
        {"a", "b", "a/b"},    {"a/", "/b", "a/b"},  {"a\\", "\\b", "a\\b"}, {"a", "\\b", "a/b"},
        {"/", "b", "/b"},     {nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases)
        expect_cached(strcache_path_join(c.dir, c.name), c.want,
                      std::string(c.dir ? c.dir : "null") + " + " + (c.name ? c.name : "null"));
    expect_cached(strcache_native_path_join("a\\b\\", "\\c\\d"), "a/b/c/d", "native join");
}

TEST_F(StrCache, FullPathIsNormalised)
{
    // The doubled separator, the "." and the trailing separator vanish, and ".." takes "c" with
    // it, which leaves a, b and d behind the drive.
    expect_cached(strcache_fullpath("C:\\a\\\\b\\.\\c\\..\\d\\"), "C:/a/b/d", "drive path");
    expect_cached(strcache_fullpath("/x//y/../z"), "/x/z", "rooted path");
    const char *rel = strcache_fullpath("sub/./f");
    ASSERT_NE(rel, nullptr);
    // A relative path is completed from a directory the test does not know, so only the leading
    // slash and the ending are checked.
    EXPECT_EQ(rel[0], '/');
    EXPECT_TRUE(strcache_has_suffix(rel, "/sub/f")) << rel;
}

TEST_F(StrCache, TrimCharsTranslateQuote)
{
    expect_cached(strcache_trim_chars("--x-y--", "-"), "x-y", "trim_chars");
    expect_cached(strcache_trim_chars("--", "-"), "", "all trimmed");
    // The two sets pair up by position: 'l' becomes '0' and 'o' becomes '1'. In the next case "x"
    // has a partner for 'a' alone, so 'b' and 'c' stay.
    expect_cached(strcache_translate("hello", "lo", "01"), "he001", "translate");
    expect_cached(strcache_translate("abc", "abc", "x"), "xbc", "shorter set ends the pairs");
    expect_cached(strcache_quote("a b", '"'), "\"a b\"", "quote");
    expect_cached(strcache_ndup("abcdef", 3), "abc", "ndup");
    expect_cached(strcache_ndup("ab", 10), "ab", "ndup past the end");
    expect_cached(strcache_concat("ab", "cd"), "abcd", "concat");
    expect_cached(strcache_concat(nullptr, "cd"), "cd", "concat null a");
    expect_cached(strcache_concat("ab", nullptr), "ab", "concat null b");
    expect_cached(strcache_concat_raw("", ""), "", "concat_raw");
}

TEST_F(StrCache, Escape)
{
    // An escape character of 0 means a backslash. In the third case the input is a backslash and a
    // quote, both in the set; the backslash is doubled but the quote gets none, so three
    // characters result.
    const struct {
        const char *s, *set;
        char esc;
        const char *want;
    } cases[] = {
        {"say \"hi\"", "\"", 0, "say \\\"hi\\\""},
        {"a\\b", "\\", 0, "a\\\\b"},
        {"\\\"", "\\\"", 0, "\\\\\""},  // the escape before the quote keeps no escape of its own
        {"\\'", "\\'", 0, "\\\\'"},
        {"a$b", "$", '^', "a^$b"},
        {"plain", "\"", 0, "plain"},
    };
    for (const auto &c : cases)
        expect_cached(strcache_escape(c.s, c.set, c.esc), c.want, c.s);
}

TEST_F(StrCache, Between)
{
    const char *s = "f(ab)c)";
    const char *p1 = s, *p2 = s;
    expect_cached(strcache_between(s, '(', ')', &p1, &p2), "ab", "between");
    // The pointers are left on the delimiters themselves: '(' at offset 1 and the first ')' after
    // it at offset 4, not the later one. When nothing is found both are set to null, and a caller
    // that does not need them may pass null.
    EXPECT_EQ(p1, s + 1);
    EXPECT_EQ(p2, s + 4);
    expect_cached(strcache_between(s, '[', ']', &p1, &p2), nullptr, "no first");
    EXPECT_EQ(p1, nullptr);
    EXPECT_EQ(p2, nullptr);
    expect_cached(strcache_between("a(b", '(', ')', nullptr, nullptr), nullptr, "no second");
    expect_cached(strcache_between("()", '(', ')', nullptr, nullptr), "", "empty between");
}

TEST_F(StrCache, PrefixesAndSuffixes)
{
    expect_cached(strcache_match_suffix("file.c", ".c"), ".c", "suffix");
    expect_cached(strcache_match_suffix("file.C", ".c"), nullptr, "suffix case");
    // The result is the ending as spelled in the first argument, ".C", not the suffix that was
    // asked for.
    expect_cached(strcache_match_suffix_nocase("file.C", ".c"), ".C", "suffix nocase keeps s");
    expect_cached(strcache_match_suffix("c", "ab.c"), nullptr, "suffix longer");
    expect_cached(strcache_skip_prefix("--opt=3", "--opt="), "3", "prefix");
    expect_cached(strcache_skip_prefix("--OPT=3", "--opt="), nullptr, "prefix case");
    expect_cached(strcache_skip_prefix_nocase("--OPT=3", "--opt="), "3", "prefix nocase");
    EXPECT_TRUE(strcache_has_suffix("a.obj", ".obj"));
    EXPECT_FALSE(strcache_has_suffix("a.OBJ", ".obj"));
    EXPECT_TRUE(strcache_has_suffix_nocase("a.OBJ", ".obj"));
    EXPECT_TRUE(strcache_has_prefix("zepc18", "zep"));
    EXPECT_FALSE(strcache_has_prefix("ZEPc18", "zep"));
    EXPECT_TRUE(strcache_has_prefix_nocase("ZEPc18", "zep"));
    EXPECT_FALSE(strcache_has_prefix(nullptr, "x"));
    EXPECT_FALSE(strcache_has_suffix("x", nullptr));
}

TEST_F(StrCache, SplitSkipsEmptyTokens)
{
    vec_t *v = strcache_split(",,a,,b,", ",");
    EXPECT_EQ(strings_of(v), (std::vector<std::string>{"a", "b"}));
    // The tokens are cached strings, so freeing the vector does not release them.
    EXPECT_EQ(vec_elementAt(v, 0), strcache_dup("a"));
    vec_free(v);
    // The second argument is a set of separator characters, not one string: a blank and a
    // semicolon each end a token.
    v = strcache_split(" x;y ;", " ;");
    EXPECT_EQ(strings_of(v), (std::vector<std::string>{"x", "y"}));
    vec_free(v);
    v = strcache_split("", ",");
    EXPECT_EQ(vec_size(v), 0u);
    vec_free(v);
}

TEST_F(StrCache, FromVector)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    // The characters themselves are stored in the pointer slots, so the elements must not be
    // dereferenced.
    for (char c : std::string("abc"))
        vec_add(v, reinterpret_cast<void *>(static_cast<intptr_t>(c)));
    expect_cached(strcache_from_vector(v), "abc", "from_vector");
    vec_free(v);
}

TEST_F(StrCache, ReadLineKeepsLineEnds)
{
    std::string longline(2500, 'q');
    FILE *f = stream_of("one\ntwo\r\n" + longline + "\nlast");
    expect_cached(strcache_read_line(f), "one\n", "first");
    expect_cached(strcache_read_line(f), "two\r\n", "crlf");
    expect_cached(strcache_read_line(f), (longline + "\n").c_str(), "joined pieces");
    expect_cached(strcache_read_line(f), "last", "no newline at the end");
    // End of input is reported as null. Since line ends are kept, an empty line would come back as
    // "\n" and cannot be mistaken for it.
    EXPECT_EQ(strcache_read_line(f), nullptr);
    fclose(f);
    f = stream_of("");
    EXPECT_EQ(strcache_read_line(f), nullptr);
    fclose(f);
}

// These readers return heap strings, so the test needs no cache fixture and frees each line
// itself.
TEST(ReadLine, HeapLines)
{
    std::string longline(1000, 'w');
    FILE *f = stream_of("a\n" + longline + "\nend");
    char *s = read_line(f);
    EXPECT_STREQ(s, "a\n");
    free(s);
    size_t len = 0, size = 0;
    s = read_line_ex(f, &len, &size);
    EXPECT_EQ(std::string(s), longline + "\n");
    // The length includes the newline but not the terminator: 1000 + 1 = 1001. size is the
    // buffer's capacity, which must be larger to hold the terminating zero.
    EXPECT_EQ(len, 1001u);
    EXPECT_GT(size, len);
    free(s);
    s = read_line_len(f, &len);
    EXPECT_STREQ(s, "end");
    EXPECT_EQ(len, 3u);
    free(s);
    EXPECT_EQ(read_line(f), nullptr);
    fclose(f);
    f = stream_of("");
    EXPECT_EQ(read_line(f), nullptr);
    fclose(f);
}

} // namespace
