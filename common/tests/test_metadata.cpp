// The metadata handle: the binary file, its error codes and the dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layout_support.h"
#include "metadata.h"
#include "metadata_support.h"
#include "osdep_path.h"
#include "registry.h"

using namespace layout_test;

namespace {

// The header takes 8 + 128 + 4 + 128 = 268 bytes, and eight empty sections of 12 bytes each bring
// the total to 364.
constexpr size_t EMPTY_FILE_SIZE = 364;
// Three empty attribute sections come first, each an 8-byte tag and a 4-byte count. The offset
// holds only while those sections stay empty.
constexpr size_t FCALLEES_AT = MD_HEADER_SIZE + 3 * 12;
constexpr size_t FUNCTNS_AT = FCALLEES_AT + 12;

// Frees the metadata when the scope ends, which also covers an ASSERT that returns early. The
// implicit conversion lets a Handle be passed straight to the md_ functions.
struct Handle {
    md_metadata_t *m;
    explicit Handle(md_metadata_t *h) : m(h) {}
    ~Handle() { md_free(m); }
    operator md_metadata_t *() const { return m; }
};

// A failed read still yields a handle, and that handle carries the error code. The Handle frees it
// after the code has been fetched.
uint32_t read_error(const std::string &bytes)
{
    int ok = 0;
    Handle m(md_from_bytes(bytes, &ok));
    EXPECT_EQ(ok, 0);
    return md_getError(m);
}

// Copies the bytes in host order, so on a little-endian machine u32(1) gives 01 00 00 00, the
// order the file uses.
std::string u32(uint32_t v)
{
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

// The bytes of a file whose list sections are given; the header and the
// empty attribute sections come from a new handle.
std::string file_with(const std::string &lists)
{
    Handle m(md_new());
    // The cut falls just before the call edge section, so the text passed in must begin with the
    // FCALLEES tag.
    return md_bytes(m).substr(0, FCALLEES_AT) + lists;
}

const std::string EMPTY_FUNCTNS = "FUNCTNS " + u32(0);
// The sections that follow FUNCTNS, in file order. Cases that should fail only once the records
// are cross-checked need them, or the read would stop earlier at a missing section.
const std::string EMPTY_TAIL = "INTROOTS" + u32(0) + "INTLVLS " + u32(0) + "SYMBOLS " + u32(0);

TEST(Metadata, NewHandleWritesTheEmptyFile)
{
    Handle m(md_new());
    ASSERT_NE(m.m, nullptr);
    std::string bytes = md_bytes(m);
    ASSERT_EQ(bytes.size(), EMPTY_FILE_SIZE);
    EXPECT_EQ(bytes.substr(0, 8), "!QV8META");
    std::string title = std::string("\nVeltrona Lumora QV8 V") + version_string() +
                        " program metadata\nMetadata format V1.1\n";
    EXPECT_EQ(bytes.substr(8, title.size()), title);
    // The title field is 128 bytes wide, and NULs fill whatever the text leaves over.
    EXPECT_EQ(bytes.substr(8 + title.size(), 128 - title.size()), std::string(128 - title.size(), '\0'));
    // Major and minor version are 16 bits each, low byte first. The explicit length is needed
    // because the literal contains NULs.
    EXPECT_EQ(bytes.substr(136, 4), std::string("\1\0\1\0", 4));
    EXPECT_EQ(bytes.substr(140, 128), std::string(128, '\0'));
    EXPECT_EQ(bytes.substr(MD_HEADER_SIZE, 8), "GENATTRS");
    EXPECT_EQ(bytes.substr(FUNCTNS_AT, 8), "FUNCTNS ");
    EXPECT_EQ(bytes.substr(EMPTY_FILE_SIZE - 12, 8), "SYMBOLS ");
    EXPECT_STREQ(md_getTitle(m), title.c_str());

    int ok = 0;
    Handle back(md_from_bytes(bytes, &ok));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(md_getError(back), 0u);
    // Writing what was just read must reproduce the file byte for byte.
    EXPECT_EQ(md_bytes(back), bytes);
}

TEST(Metadata, DamagedFilesGiveTheirCodes)
{
    Handle fresh(md_new());
    const std::string good = md_bytes(fresh);
    // Overwrites without changing the length, so the offsets of all later sections stay valid.
    auto patched = [&](size_t at, const std::string &with) {
        std::string b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // Each case damages one place, either by a cut or by a changed tag, and a section has one code
    // for a bad tag and another for a bad body. A cut at 24 + 9 bytes past the header skips two
    // empty sections and leaves the third with its tag and a single byte of its count, which gives
    // 13 and not a tag error.
    struct {
        const char *what;
        std::string bytes;
        uint32_t code;
    } cases[] = {
        {"not a metadata file", "!QV8MET?" + good.substr(8), 4},
        {"text file", "hello, world\n", 4},
        {"empty file", "", 4},
        {"ends in the title", good.substr(0, 100), 5},
        {"ends in the version", good.substr(0, 137), 6},
        {"ends in the reserved area", good.substr(0, 200), 7},
        {"general tag", patched(MD_HEADER_SIZE, "GENATTRZ"), 8},
        {"general list", good.substr(0, MD_HEADER_SIZE + 10), 9},
        {"printf tag", patched(MD_HEADER_SIZE + 12, "PRFATTR "), 10},
        {"scanf list", good.substr(0, MD_HEADER_SIZE + 24 + 9), 13},
        {"misspelt FCALLEES tag", patched(FCALLEES_AT, "FCALLEEZ"), 21},
        {"FUNCTNS without its blank", patched(FUNCTNS_AT, std::string("FUNCTNS\0", 8)), 17},
        {"ends in the function count", good.substr(0, FUNCTNS_AT + 10), 18},
        {"roots tag", patched(FUNCTNS_AT + 12, "INTROOT "), 27},
        {"levels tag", patched(FUNCTNS_AT + 24, "INTLVLSX"), 24},
        {"ends in the SYMBOLS section", good.substr(0, EMPTY_FILE_SIZE - 2), 31},
        {"SYMBOLS tag", patched(EMPTY_FILE_SIZE - 12, "SYMBOLZ "), 30},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read_error(c.bytes), c.code) << c.what;
    // The two SYMBOLS codes have no text of their own and share the fallback.
    EXPECT_STREQ(md_getErrorString(31), "Unknown error");
    EXPECT_STREQ(md_getErrorString(30), "Unknown error");
    EXPECT_STREQ(md_getErrorString(22), "Reading/writing fucntion callees list");
    EXPECT_STREQ(md_getErrorString(29), "Foreign metadata");
}

TEST(Metadata, AnyVersionIsAccepted)
{
    Handle fresh(md_new());
    std::string bytes = md_bytes(fresh);
    // Offset 136 is the version field: 07 00 reads as 7 and 2A 00 as 42. The handle keeps these
    // values, so writing it again does not put back the current version.
    bytes.replace(136, 4, std::string("\x07\x00\x2A\x00", 4));
    int ok = 0;
    Handle m(md_from_bytes(bytes, &ok));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(md_getVersionMajor(m), 7);
    EXPECT_EQ(md_getVersionMinor(m), 42);
    EXPECT_EQ(md_bytes(m), bytes);
}

TEST(Metadata, SampleProgramRoundTripsExactly)
{
    Handle m(md_sample());
    std::string bytes = md_bytes(m);
    int ok = 0;
    Handle back(md_from_bytes(bytes, &ok));
    ASSERT_EQ(ok, 1) << md_getErrorString(md_getError(back));
    EXPECT_EQ(md_bytes(back), bytes);
    // The dump is compared as well, since it shows the contents as the accessors' users would read
    // them.
    EXPECT_EQ(md_dump_text(back), md_dump_text(m));

    EXPECT_EQ(md_getStkopt(back), MD_STKOPT_ATTR_COMPILED);
    EXPECT_EQ(md_getOptimlevel(back), 's');
    EXPECT_EQ(md_getPrintfAttribute(back, "_printf"), 0x1000010u);
    md_function_t *main_f = md_findFunction(back, "_main");
    ASSERT_NE(main_f, nullptr);
    EXPECT_STREQ(md_getFunctionName(main_f), "main");
    // The two edges must come back in their original order, since the first is looked up by
    // position.
    EXPECT_EQ(md_countCallees(main_f), 2u);
    md_callee_t *first = md_getCalleeAt(main_f, 0);
    EXPECT_STREQ(md_getFunctionSymbol(md_getCalleeFunction(first)), "_init");
    EXPECT_EQ(md_getCalleeCaller(first), main_f);
    EXPECT_TRUE(md_getCalleeArgCall(first));
    md_function_t *isr = md_findFunction(back, "_isr");
    // The duplicate link is stored as an id in the file and must resolve to the very record that
    // lookup by symbol returns.
    EXPECT_EQ(md_getFunctionDuplicate(isr), md_findFunction(back, "_helper"));
    EXPECT_TRUE(md_isFunctionReentrant(md_findFunction(back, "_helper")));
    // Only slots 0 and 2 are filled. The count runs to the highest slot, so it is 3 and slot 1
    // reads as null.
    EXPECT_EQ(md_countIntLevels(back), 3u);
    EXPECT_EQ(md_getIntLevelAt(back, 1), nullptr);
    md_intlevel_t *l0 = md_getIntLevelAt(back, 0);
    EXPECT_EQ(md_getIntLevelSwStackAlloc(l0), 64u);
    EXPECT_EQ(md_getRootIntLevel(md_getRootAt(l0, 0)), l0);
    EXPECT_EQ(md_getRootFunction(md_getRootAt(l0, 0)), main_f);
    // The total adds up the levels, and level 0 alone contributes 3 of the 4.
    EXPECT_EQ(md_getTotalHwStackUsed(back), 4u);
    ASSERT_EQ(md_countSymbols(back), 2u);
    EXPECT_STREQ(md_getSymbolBasename(md_getSymbolAt(back, 1)), "buf");
    // Symbols that come from a file are owned by the handle that read them.
    EXPECT_EQ(md_getSymbolAt(back, 0)->owner, back.m);
}

TEST(Metadata, AttributeNameTwiceInAFileKeepsTheFirstValue)
{
    // An attribute is stored as its NUL-terminated name followed by an 8-byte value, so the length
    // of 4 keeps the NUL.
    std::string entry = std::string("dup\0", 4);
    uint64_t one = 1, two = 2;
    std::string attrs = "GENATTRS" + u32(2) + entry + std::string(reinterpret_cast<char *>(&one), 8) + entry +
                        std::string(reinterpret_cast<char *>(&two), 8);
    Handle fresh(md_new());
    std::string good = md_bytes(fresh);
    // Skipping 12 bytes of the good file removes its empty GENATTRS section, which the two-entry
    // section replaces.
    std::string bytes = good.substr(0, MD_HEADER_SIZE) + attrs + good.substr(MD_HEADER_SIZE + 12);
    int ok = 0;
    Handle m(md_from_bytes(bytes, &ok));
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(md_countAttributes(m), 1u);
    // Reading differs here from md_setAttribute, where a later value replaces the earlier one.
    EXPECT_EQ(md_getAttribute(m, "dup"), 1u);
}

// Ids read from a file must name records the file really holds.
TEST(Metadata, IdsFromTheFileAreChecked)
{
    // An edge record is its id, the id of the called function and two flag bytes, 10 bytes in all.
    auto edge = [](uint32_t id, uint32_t target) { return u32(id) + u32(target) + std::string(2, '\0'); };
    // Builds a function record in which everything but the id, symbol, edge list and duplicate is
    // zero or an empty string. The edge ids follow their own count, and the duplicate's id closes
    // the record.
    auto function = [](uint32_t id, const char *symbol, std::initializer_list<uint32_t> edges, uint32_t dup = 0) {
        std::string f = u32(id) + u32(0) + std::string(1, '\0') + u32(0) + std::string(1, '\0') +
                        std::string(1, '\0') + symbol + std::string(1, '\0') + u32(0) + u32(0) +
                        std::string(4, '\0') + u32(static_cast<uint32_t>(edges.size()));
        for (uint32_t e : edges)
            f += u32(e);
        return f + u32(dup);
    };
    // Edge 1 leads to function 1. Paired with a function 1 that lists edge 1, this describes a
    // function calling itself.
    const std::string edges1 = "FCALLEES" + u32(1) + edge(1, 1);
    const std::string f1 = "FUNCTNS " + u32(1) + function(1, "_a", {1});
    // The code tells which section was being read when the fault showed. An edge with a bad id of
    // its own fails at once with 22, so nothing needs to follow it. An edge to function 2 is known
    // to be wrong only after the functions are read, and therefore gives 18. In the last case two
    // levels with different ids both have mask 2, which is slot 1, so the second one is refused
    // with 25.
    struct {
        const char *what;
        std::string lists;
        uint32_t code;
    } cases[] = {
        {"edge id 0", "FCALLEES" + u32(1) + edge(0, 1), 22},
        {"edge id out of order", "FCALLEES" + u32(1) + edge(0x7FFFFFFF, 1), 22},
        {"edge to function 0", "FCALLEES" + u32(1) + edge(1, 0), 22},
        {"edge to a missing function", "FCALLEES" + u32(1) + edge(1, 2) + f1 + EMPTY_TAIL, 18},
        {"function lists a missing edge", edges1 + "FUNCTNS " + u32(1) + function(1, "_a", {2}) + EMPTY_TAIL, 18},
        {"edge claimed twice", edges1 + "FUNCTNS " + u32(2) + function(1, "_a", {1}) + function(2, "_b", {1}) +
                                   EMPTY_TAIL,
         18},
        {"function without symbol", "FCALLEES" + u32(0) + "FUNCTNS " + u32(1) + function(1, "", {}) + EMPTY_TAIL,
         18},
        {"symbol twice", "FCALLEES" + u32(0) + "FUNCTNS " + u32(2) + function(1, "_a", {}) + function(2, "_a", {}) +
                             EMPTY_TAIL,
         18},
        {"function id far away", "FCALLEES" + u32(0) + "FUNCTNS " + u32(1) + function(0xFFFFFFF0, "_a", {}) +
                                     EMPTY_TAIL,
         18},
        {"duplicate of a missing function",
         "FCALLEES" + u32(0) + "FUNCTNS " + u32(1) + function(1, "_a", {}, 5) + EMPTY_TAIL, 18},
        {"root of a missing function",
         "FCALLEES" + u32(0) + EMPTY_FUNCTNS + "INTROOTS" + u32(1) + u32(1) + u32(1) + u32(0) + u32(0), 28},
        {"level lists a missing root",
         "FCALLEES" + u32(0) + EMPTY_FUNCTNS + "INTROOTS" + u32(0) + "INTLVLS " + u32(1) + u32(1) + u32(1) +
             std::string(1, '\0') + u32(0) + u32(0) + u32(0) + u32(1) + u32(3),
         25},
        {"two levels in one slot",
         "FCALLEES" + u32(0) + EMPTY_FUNCTNS + "INTROOTS" + u32(0) + "INTLVLS " + u32(2) + u32(1) + u32(2) +
             std::string(1, '\0') + u32(0) + u32(0) + u32(0) + u32(0) + u32(2) + u32(2) + std::string(1, '\0') +
             u32(0) + u32(0) + u32(0) + u32(0),
         25},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read_error(file_with(c.lists)), c.code) << c.what;
}

TEST(Metadata, SymbolWithoutIdIsWrittenAsAnEmptySlot)
{
    Handle m(md_new());
    md_addSymbol(m, md_newSymbol(0, "_zero", "zero", 1, 0, 0, "a.c", 1));
    md_addSymbol(m, md_newSymbol(3, "_three", "three", 1, 0, 0, "a.c", 2));
    int ok = 0;
    Handle back(md_from_bytes(md_bytes(m), &ok));
    ASSERT_EQ(ok, 1);
    // Only the symbol with id 3 comes back; the slot written for id 0 yields no symbol on reading.
    ASSERT_EQ(md_countSymbols(back), 1u);
    EXPECT_STREQ(md_getSymbolLexname(md_getSymbolAt(back, 0)), "_three");
}

// Bytes are dumped one at a time, printable ones as quoted characters and others as two hex
// digits.
TEST(Metadata, DumpShowsTheHeaderBytes)
{
    Handle m(md_new());
    std::string dump = md_dump_text(m);
    std::vector<std::string> lines = split_lines(dump);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "QV8 METADATA DUMP");
    EXPECT_EQ(lines[1], std::string(80, '='));
    EXPECT_EQ(lines[2], "HEADER:");
    EXPECT_EQ(lines[3], "\tmagic        : '!' 'Q' 'V' '8' 'M' 'E' 'T' 'A'");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[4].rfind("\ttitle:       : 0A 'V' 'e'", 0), 0u);
    // The final newline of the title is followed directly by the padding.
    EXPECT_NE(lines[4].find("'1' 0A 00 00"), std::string::npos);
    EXPECT_EQ(lines[5], "\tversion.major: 1");
    EXPECT_EQ(lines[6], "\tversion.minor: 1");
    std::string zeros;
    for (int i = 0; i < 128; i++)
        zeros += " 00";
    EXPECT_EQ(lines[7], "\treserved     :" + zeros);
    EXPECT_EQ(lines[8], std::string(80, '='));
    EXPECT_EQ(lines[9], "GENERAL ATTRIBUTES:");
    EXPECT_EQ(lines[10], "\tmagic : 'G' 'E' 'N' 'A' 'T' 'T' 'R' 'S'");
    EXPECT_EQ(lines[11], "\tcount : 0");
    EXPECT_EQ(lines.back(), std::string(80, '='));
}

TEST(Metadata, DumpOfTheSampleProgram)
{
    Handle m(md_sample());
    std::string dump = md_dump_text(m);
    // Fragments are searched for separately, so their order in the dump is not checked here. Flag
    // words are split into names: 0x1000010 has two bits set and prints two flags below the value.
    // An empty level slot still gets a line, marked as undefined.
    const char *expected[] = {
        "\t\t_printf => 0x1000010\n\t\t           FP_LONG\n\t\t           FP_RETV\n",
        "\t\t_scanf => 0x20\n\t\t          FS_INTEGER\n",
        "\tcallee: (1)\n\t\tfunction      : (2) _init\n\t\targ call      : 1\n\t\tindirect call : 0\n",
        "\tFunction: (1) _main\n\t\tintlevels       : 0x0\n\t\tsource          : main.c:10\n"
        "\t\tname            : main\n\t\ts/w stack used  : 0 bytes\n\t\tuses cstack     : 1\n"
        "\t\th/w stack used  : 1 levels\n\t\tis recursive    : 0\n\t\tis reentrant    : 0\n"
        "\t\tis extern       : 0\n\t\thas extern call : 0\n\t\tduplicates      : <nothing>\n"
        "\t\tcallees         : 2\n\t\t\t(1) _init (2)\n\t\t\t(2) _helper (3)\n",
        "\tFunction: (3) _helper\n\t\tintlevels       : 0x3\n\t\tsource          : <unknown>\n",
        "\t\tis reentrant    : 1\n\t\tis extern       : 1\n",
        "\t\tduplicates      : (3) _helper\n",
        "\troot : (1)\n\t\tfunction : _main (1)\n\t\thwstack.used : 3 levels\n\t\tswstack.used : 12 bytes\n",
        "INTLEVELS:\n\tmagic : 'I' 'N' 'T' 'L' 'V' 'L' 'S' ' '\n\tcount : 3\n\tinlevel: 0 (1)\n"
        "\t\tmask          : 0x1\n\t\tname          : \"main\"\n\t\thwstack.used  : 3 levels\n"
        "\t\tswstack.used  : 12 bytes\n\t\tswstack.alloc : 64 bytes\n\t\troots         : 1\n"
        "\t\t\t(1) _main (1)\n\tinlevel: 1 <undefined>\n\tinlevel: 2 (2)\n",
        "\tsymbol: 0 (7)\n\t\tlexname       : \"_count\"\n\t\tbasename      : \"count\"\n"
        "\t\tsize          : 2 bytes\n\t\taddress       : 100\n\t\tflags         : 0x5\n"
        "\t\tfile          : \"main.c\"\n\t\tline          : 4\n",
    };
    for (const char *e : expected)
        EXPECT_NE(dump.find(e), std::string::npos) << e;
}

TEST(Metadata, MissingArguments)
{
    EXPECT_EQ(md_read(nullptr, stdin), 0);
    EXPECT_EQ(md_free(nullptr), 0);
    // Without a handle there is nowhere to store an error, yet the query itself answers 1, the
    // code for a missing argument.
    EXPECT_EQ(md_getError(nullptr), 1u);
    EXPECT_EQ(md_clearError(nullptr), 1);
    EXPECT_EQ(md_getTitle(nullptr), nullptr);
    Handle m(md_new());
    for (int (*op)(md_metadata_t *, FILE *) : {md_read, md_write, md_dump}) {
        // Clearing first proves that each of the three operations sets the code itself and does
        // not leave one from the previous round.
        md_clearError(m);
        EXPECT_EQ(op(m, nullptr), 0);
        EXPECT_EQ(md_getError(m), 1u);
    }
    EXPECT_EQ(md_clearError(m), 0);
    EXPECT_EQ(md_getError(m), 0u);
}

TEST(Metadata, ReadStringGrowsItsBuffer)
{
    std::string text(300, 'x');
    FILE *f = tmpfile();
    // The extra byte is the string's NUL, which makes 301 bytes and forces the 128-byte buffer to
    // grow.
    fwrite(text.c_str(), 1, text.size() + 1, f);
    // A length of 5 leaves out the literal's own NUL, so "tail" runs into the end of the file.
    fwrite("\0tail", 1, 5, f);
    rewind(f);
    // The buffer comes from the heap because the reader may replace it while growing. For the same
    // reason sb.buff is freed at the end, and not a saved copy of the first pointer.
    md_strbuff_t sb = {static_cast<char *>(calloc(1, 128)), 128};
    const char *out = nullptr;
    EXPECT_EQ(md_readString(f, &sb, &out), 1);
    EXPECT_EQ(std::string(out), text);
    EXPECT_GE(sb.size, 301u);
    EXPECT_EQ(md_readString(f, &sb, &out), 1);
    EXPECT_EQ(out, nullptr); // a lone NUL is no string
    EXPECT_EQ(md_readString(f, &sb, &out), 0); // "tail" ends without its NUL
    free(sb.buff);
    fclose(f);
}

} // namespace
