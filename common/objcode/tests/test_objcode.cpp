/*
 * Runs small hand-built object streams through objcode_read, then checks what the model holds or
 * which errors it lists. The fixture owns one model per test and hands the bytes over as a FILE,
 * so data passes from record header to record data to the model's own rules. Two outcomes of a
 * conflict are told apart: one makes the read return false, the other is only listed while the
 * read still succeeds. Tests that compare the error list over a table of streams call
 * objcode_clearErrors before a case, so the list holds that case's entries alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hash.h"
#include "objbyteorder.h"
#include "objcode.h"
#include "objfixtures.h"
#include "objsamples.h"
#include "objfunc.h"
#include "objpsect.h"
#include "objrec.h"
#include "objreloc.h"
#include "objseg.h"
#include "objspace.h"
#include "objsym.h"
#include "objtext.h"
#include "ptrset.h"
#include "recbytes.h"
#include "vector.h"

namespace {

using fx::bytes_t;

// GoogleTest builds a new fixture object for each test, so no model or error list passes from one
// test to the next. Within a test, several reads share the same model.
struct ObjCode : ::testing::Test {
    objcode_t *model = objcode_new();
    ~ObjCode() override { objcode_free(model); }

    // A true result does not mean that the error list is empty: some conflicts are listed and the
    // read goes on. Tests that care look at codes() or errors() as well.
    bool read(const bytes_t &bytes)
    {
        FILE *f = stream_of(bytes);
        bool ok = objcode_read(model, f);
        fclose(f);
        return ok;
    }
    uint32_t last() { return objcode_getLastError(model); }
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
    // Codes in the order they were reported, oldest first. Comparing the whole vector also catches
    // an entry too many, which last() would miss.
    std::vector<uint32_t> codes()
    {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < errors(); i++)
            out.push_back(objerr_get(objcode_getErrors(model), i).code);
        return out;
    }
    std::string error_text(uint32_t i)
    {
        objerr_entry_t e = objerr_get(objcode_getErrors(model), i);
        return objerr_toString(&e);
    }
    objpsect_t *psect(const char *name) { return objcode_findPsect(model, name); }
};

// Every error code that reading an object can give, each from the smallest
// input that gives it. Codes 2 (allocation never fails here), 3 (read errors
// of the stream), 12 (a 4-bit type is never above 15), 14 and 15 (0 is read
// as 1), 22 (the symbol's rules are enforced while decoding), 25 (listing
// text never reaches the top offset), 53 (space numbers are 8 bits) and 60
// (range-checks are never placed) have no input that reaches them.
TEST_F(ObjCode, EveryReadErrorHasAFixture)
{
    using namespace fx;
    // Two bytes at offsets 0 and 1 of psect p, for the relocation cases to attach to. In the
    // overlap case a relocation of size 2 at offset 0 covers both, so one of size 1 at offset 1
    // collides with it.
    const bytes_t ab = text("p", 0, "ab");
    // Where two codes are expected, the first names the exact cause and the second the step that
    // failed because of it, as in 55 and then 30 for relocation kind 11.
    struct Case {
        const char *what;
        bytes_t bytes;
        // True beside a list of codes means that the conflict is only noted. Code 23 occurs both
        // ways: differing relocs of a psect end the read, differing classes do not.
        bool ok;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"empty symbol name", record(OBJ_REC_SYM, RecBytes().u32(0).u16(OBJ_SYM_EXTERN).str("p").str("")), false,
         {1}},
        {"record type 24", {0, 0, 24}, false, {4}},
        {"record of 513 bytes", {0x01, 0x02, OBJ_REC_LR_TEXT}, false, {5}},
        {"PSECTLIM with an extra byte", record(OBJ_REC_PSECTLIM, RecBytes().u32(1).fill(12).str("p").u8(0)), false,
         {5}},
        {"IDENT orders that are no permutation",
         record(OBJ_REC_IDENT, RecBytes().u8(0).u8(0).u8(2).u8(3).u8(0).u8(1).str("m").u8(3).u8(11)), false, {6}},
        {"cut inside the length", concat({ident(), {0x02}}), false, {7}},
        {"cut before the type", {0x02, 0x00}, false, {8}},
        {"cut inside the data", {0x02, 0x00, OBJ_REC_END, 0}, false, {9}},
        {"END without data", {0, 0, OBJ_REC_END}, false, {11}},
        {"global register name", record(OBJ_REC_SYM, RecBytes().u32(0).u16(0x10 | OBJ_SYM_REGNAM).str("").str("r")),
         false, {13}},
        {"class (abs)", xpsect({.name = "p", .cls = "(abs)"}), true, {16}},
        {"bounds low above high", psectbound("p", 0x20, 0x10), false, {17}},
        {"with (abs)", xpsect({.name = "p", .with = "(abs)"}), true, {18}},
        {"FNINFO sub-type 10", fninfo(RecBytes().u8(10).str("f")), false, {19}},
        {"differing IDENT records", concat({ident("m"), ident("n")}), true, {20}},
        {"conflicting psect relocs", concat({xpsect({.name = "p", .reloc = 1}), xpsect({.name = "p", .reloc = 2})}),
         false, {23}},
        {"conflicting psect classes",
         concat({xpsect({.name = "p", .cls = "A"}), xpsect({.name = "p", .cls = "B"})}), true, {23}},
        {"text clash", concat({text("p", 0, "a"), text("p", 0, "b")}), false, {50, 24}},
        {"conflicting start", concat({start("", 0), start("", 1)}), false, {26}},
        {"duplicate segment", concat({segment("s", 1, 0, 0), segment("s", 1, 0, 0)}), false, {27}},
        {"FNCALL without a caller", fninfo(RecBytes().u8(OBJ_FNINFO_FNCALL).str("").str("g")), false, {28}},
        {"LISTRELOC without an input", record(OBJ_REC_LISTRELOC, RecBytes().str("").str("ou")), false, {29}},
        {"RELOC before TEXT", record(OBJ_REC_RELOC, named(0, OBJ_RELOC_NAME, 1, "x")), false, {30}},
        {"complex operator 161",
         concat({ab, record(OBJ_REC_RELOC, RecBytes().u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(161)
                                               .u8(0))}),
         false, {54}},
        {"relocation kind 11", concat({ab, record(OBJ_REC_RELOC, RecBytes().u16(0).u8(OBJ_RELOC_TYPESIZE(11, 1)).u8(0))}),
         false, {55, 30}},
        {"relocation size 0", concat({ab, record(OBJ_REC_RELOC, named(0, OBJ_RELOC_NAME, 0, "x"))}), false,
         {56, 30}},
        {"listing relocation of 0 digits", concat({lr_text("ab"), record(OBJ_REC_LR_RELOC, listing(0))}), false,
         {57, 30}},
        {"relocation past the text", concat({text("p", 0, "a"), record(OBJ_REC_RELOC, named(0, OBJ_RELOC_NAME, 2, "x"))}),
         false, {58, 30}},
        {"overlapping relocations",
         concat({ab, record(OBJ_REC_RELOC,
                            named(0, OBJ_RELOC_NAME, 2, "x").append(named(1, OBJ_RELOC_NAME, 1, "y")))}),
         false, {59, 30}},
    };
    for (const Case &c : cases) {
        objcode_clearErrors(model);
        EXPECT_EQ(read(c.bytes), c.ok) << c.what;
        EXPECT_EQ(codes(), c.codes) << c.what;
    }
}

// The getters answer misuse with null, zero or false and add an entry to the model's list: 53 for
// a space number beyond 8 bits, 1 for a null argument, 10 for an index past the end. The model is
// still empty, so index 0 is already out of range.
TEST_F(ObjCode, ErrorsOfTheAccessors)
{
    uint16_t a, b;
    EXPECT_EQ(objcode_getSpace(model, 256), nullptr);
    EXPECT_EQ(last(), 53u);
    // Index 0 is out of range here too, yet the code is 1, so the output pointers are tested
    // before the index.
    EXPECT_FALSE(objcode_getSigarg(model, 0, &a, nullptr));
    EXPECT_EQ(last(), 1u);
    EXPECT_FALSE(objcode_getSigarg(model, 0, &a, &b));
    EXPECT_EQ(objcode_getRecord(model, 0), nullptr);
    EXPECT_EQ(objcode_getSymbol(model, 0), nullptr);
    EXPECT_EQ(objcode_getSpaceAt(model, 0), nullptr);
    EXPECT_EQ(objcode_countAlignListFunctions(model, 0), 0u);
    EXPECT_EQ(objcode_getListingInput(model, 0), nullptr);
    EXPECT_EQ(codes(), (std::vector<uint32_t>{53, 1, 10, 10, 10, 10, 10, 10}));
    EXPECT_FALSE(objcode_read(model, nullptr));
    EXPECT_EQ(last(), 1u);
    // Without a model there is no list to report to, so the return value is the only sign of
    // failure.
    EXPECT_FALSE(objcode_read(nullptr, nullptr));
}

TEST_F(ObjCode, EmptyFile)
{
    ASSERT_TRUE(read({}));
    EXPECT_EQ(objcode_countRecords(model), 0u);
    EXPECT_EQ(errors(), 0u);
    EXPECT_EQ(model->records.initd, 1);
    EXPECT_STREQ(objcode_getMachine(model), "Veltrona 8-bit ZEP");
    EXPECT_FALSE(objcode_hasStart(model));
    EXPECT_STREQ(objcode_getDataPsect(model), "(abs)");
    // An unset prefix reads as an empty string and not as null; objcode_hasArgPrefix is the way to
    // ask whether one was given.
    EXPECT_STREQ(objcode_getArgPrefix(model), "");
    EXPECT_FALSE(objcode_hasArgPrefix(model));
}

TEST_F(ObjCode, RelocationWithoutText)
{
    // Record numbers in messages count from 0: the IDENT is record 0 and the relocation record 1.
    EXPECT_FALSE(read(concat({fx::ident(), record(OBJ_REC_RELOC, fx::named(0, OBJ_RELOC_NAME, 1, "x"))})));
    EXPECT_EQ(error_text(0),
              "Error reading object-code relocation information: record 1 - reloc record has no associated text record");
    EXPECT_EQ(objcode_countRecords(model), 1u) << "the records before the failing one stay";
    EXPECT_FALSE(read(record(OBJ_REC_LR_RELOC, fx::listing(2))));
    EXPECT_EQ(last(), 30u);
}

TEST_F(ObjCode, PsectConflicts)
{
    EXPECT_FALSE(read(concat({fx::xpsect({.name = "code", .reloc = 1}), fx::xpsect({.name = "code", .reloc = 4})})));
    EXPECT_EQ(error_text(0), "Error reading object-code psect information: record 1, psect \"code\" - conflicting "
                             "psect relocs");

    objcode_clearErrors(model);
    // Unlike a differing reloc, a differing class lets the read finish, and the class of the first
    // record stays.
    ASSERT_TRUE(read(concat({fx::xpsect({.name = "code", .cls = "CODE"}), fx::xpsect({.name = "code", .cls = "ROM"})})));
    EXPECT_EQ(error_text(0), "Error reading object-code psect information: record 1, psect \"code\" - conflicting "
                             "psect classes");
    EXPECT_STREQ(objpsect_getClass(psect("code")), "CODE");

    struct Case {
        const char *what;
        // Both records of the case, already joined. The space case pairs an XPSECT with a
        // PSECTBOUND, so the comparison works across record types.
        bytes_t second;
        const char *detail;
    } cases[] = {
        {"flags", concat({fx::psect("p", 0x10), fx::psect("p", 0x20)}), "conflicting psect flags"},
        {"space", concat({fx::xpsect({.name = "p", .space = 1}), fx::psectbound("p", 0, 1, 0, 2)}),
         "conflicting psect memory-space"},
        {"selector", concat({fx::xpsect({.name = "p", .selector = 1}), fx::xpsect({.name = "p", .selector = 2})}),
         "conflicting psect selector"},
        {"delta", concat({fx::xpsect({.name = "p", .delta = 1}), fx::xpsect({.name = "p", .delta = 2})}),
         "conflicting psect deltas"},
        {"type", concat({fx::xpsect({.name = "p", .type = 1}), fx::xpsect({.name = "p", .type = 2})}),
         "conflicting psect types"},
    };
    for (const Case &c : cases) {
        objcode_clearErrors(model);
        EXPECT_FALSE(read(c.second)) << c.what;
        ASSERT_EQ(errors(), 1u) << c.what;
        EXPECT_STREQ(objerr_get(objcode_getErrors(model), 0).detail, c.detail) << c.what;
    }

    // A selector of 0 in a later record leaves the one given; a second with
    // keeps the first.
    objcode_clearErrors(model);
    ASSERT_TRUE(read(concat({fx::xpsect({.name = "p", .with = "q", .selector = 3}),
                             fx::xpsect({.name = "p", .with = "r", .selector = 0})})));
    EXPECT_EQ(objpsect_getSelector(psect("p")), 3);
    EXPECT_STREQ(objpsect_getWith(psect("p")), "q");
    // Entry 0 is the with conflict, so the selector of 0 before it left no entry of its own.
    EXPECT_STREQ(objerr_get(objcode_getErrors(model), 0).detail, "conflicting psect with");
}

TEST_F(ObjCode, AbsolutePsectRecordsMakeNoPsect)
{
    // An empty name and (abs) both stand for absolute addresses, so these flags, limits and bounds
    // create no psect to hold them. Text is different: in WholeObject a psect named (abs) exists
    // and holds a byte.
    ASSERT_TRUE(read(concat({fx::psect("", 0x80), fx::xpsect({.name = ""}), fx::psectlim("(abs)", 4),
                             fx::psectbound("", 0, 4), fx::psect("(abs)", 0x80)})));
    EXPECT_EQ(hash_count(model->psects.table), 0u);
    EXPECT_EQ(objcode_countSpaces(model), 0u);
}

// Repeated values merge here instead of conflicting. Limits 0x100 and 0x80 keep the larger, 0x100.
// Sizes 0x200, 0 and 0x100 give 0x100, because 0 does not take part; otherwise it would win as the
// smallest. Bounds 0x10 to 0x20 and 0x18 to 0x30 widen to 0x10 to 0x30.
TEST_F(ObjCode, LargestLimitSmallestSizeWidestBounds)
{
    ASSERT_TRUE(read(concat({
        fx::psectlim("p", 0x100), fx::psectlim("p", 0x80),
        fx::xpsect({.name = "p", .size = 0x200}), fx::xpsect({.name = "p", .size = 0}),
        fx::xpsect({.name = "p", .size = 0x100}),
        fx::psectbound("p", 0x10, 0x20), fx::psectbound("p", 0x18, 0x30),
    })));
    objpsect_t *p = psect("p");
    EXPECT_EQ(objpsect_getLimit(p), 0x100u);
    EXPECT_EQ(objpsect_getMaxSize(p), 0x100u);
    EXPECT_EQ(objpsect_getBoundsLow(p), 0x10u);
    EXPECT_EQ(objpsect_getBoundsHigh(p), 0x30u);
    EXPECT_TRUE(objpsect_hasReloc(p));
    EXPECT_TRUE(objpsect_hasFlags(p));
    EXPECT_EQ(objspace_getNumber(objpsect_getSpace(p)), 0u);
}

TEST_F(ObjCode, SignaturePairs)
{
    const RecBytes pair = RecBytes().u8(OBJ_FNINFO_FNSIGARG).u16(7).u16(2);
    // A caller and callee pair may be given once; repeating it, even in a separate record, ends
    // the read. The pair stored here does not disturb the next read, which begins with an empty
    // model.
    EXPECT_FALSE(read(concat({fx::fninfo(pair), fx::fninfo(pair)})));
    EXPECT_EQ(error_text(0), "Error reading object-code function information: record 1 - cannot read FNSIGARG "
                             "sub-record");

    ASSERT_TRUE(read(fx::fninfo(RecBytes().append(pair)
                                    .u8(OBJ_FNINFO_FNSIGARG).u16(1).u16(9)
                                    .u8(OBJ_FNINFO_FNSIGARG).u16(7).u16(1))));
    // Pairs come back sorted by caller and then by callee, although they were written as 7/2, 1/9,
    // 7/1.
    const uint16_t want[][2] = {{1, 9}, {7, 1}, {7, 2}};
    ASSERT_EQ(objcode_countSigargs(model), 3u);
    for (uint32_t i = 0; i < 3; i++) {
        uint16_t caller, callee;
        ASSERT_TRUE(objcode_getSigarg(model, i, &caller, &callee));
        EXPECT_EQ(caller, want[i][0]) << i;
        EXPECT_EQ(callee, want[i][1]) << i;
    }
}

TEST_F(ObjCode, AlignmentListsAreCompacted)
{
    struct Case {
        // List numbers in stream order, with gaps and once descending. The model's index counts
        // only the lists that exist, by ascending number: for 7, 3, 2 index 0 holds f2, index 1 f3
        // and index 2 f7.
        std::vector<unsigned> numbers;
    } cases[] = {{{0, 5}}, {{2, 3, 7}}, {{7, 3, 2}}};
    for (const Case &c : cases) {
        bytes_t stream;
        for (unsigned n : c.numbers) {
            const std::string name = "f" + std::to_string(n);
            // The name is given twice to show that a function enters a list once, so three names
            // give two entries. The function shared goes into every list of the stream, so being
            // in one list does not keep it out of another.
            stream = concat({stream, fx::fnalign(n, {name.c_str(), name.c_str(), "shared"})});
        }
        ASSERT_TRUE(read(stream));
        ASSERT_EQ(objcode_countAlignLists(model), c.numbers.size());
        std::vector<unsigned> sorted = c.numbers;
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t i = 0; i < sorted.size(); i++) {
            ASSERT_EQ(objcode_countAlignListFunctions(model, i), 2u) << i;
            const std::string name = "f" + std::to_string(sorted[i]);
            EXPECT_STREQ(objfunc_getName(objcode_getAlignListFunction(model, i, 0)), name.c_str());
            EXPECT_STREQ(objfunc_getName(objcode_getAlignListFunction(model, i, 1)), "shared");
        }
        EXPECT_EQ(objcode_countAlignListFunctions(model, uint32_t(sorted.size())), 0u);
        EXPECT_EQ(last(), 10u);
    }
    // Records of one list number continue the list.
    ASSERT_TRUE(read(concat({fx::fnalign(4, {"a"}), fx::fnalign(4, {"b", "a"})})));
    EXPECT_EQ(objcode_countAlignLists(model), 1u);
    EXPECT_EQ(objcode_countAlignListFunctions(model, 0), 2u);
}

TEST_F(ObjCode, SecondIdentMayDiffer)
{
    // The second record replaces the first as a whole. The arch a that came with m1 does not live
    // on beside m2, so it is null afterwards.
    ASSERT_TRUE(read(concat({fx::ident("m1:a"), fx::ident("m2:ISA=i")})));
    EXPECT_EQ(codes(), std::vector<uint32_t>{20});
    EXPECT_STREQ(objcode_getMachine(model), "m2");
    EXPECT_EQ(objcode_getArch(model), nullptr);
    EXPECT_STREQ(objcode_getIsa(model), "i");

    objcode_clearErrors(model);
    ASSERT_TRUE(read(concat({fx::ident("m1"), fx::ident("m1")})));
    EXPECT_EQ(errors(), 0u);
}

TEST_F(ObjCode, ListingRelocationPosition)
{
    ASSERT_TRUE(read(concat({fx::lr_text("ab\r\ncd"), record(OBJ_REC_LR_RELOC, fx::listing(4))})));
    objtext_t *text = objcode_getListingText(model);
    ASSERT_EQ(objtext_countRelocs(text), 1u);
    const objtext_reloc_t *p = objtext_getRelocAt(text, 0);
    EXPECT_EQ(objreloc_getLine(p->reloc), 2u);
    EXPECT_EQ(objreloc_getColumn(p->reloc), 2u);
    EXPECT_EQ(objreloc_getDigits(p->reloc), 4u);
    EXPECT_EQ(objreloc_getData(p->reloc), 0x1234u);
    EXPECT_EQ(p->offset, 6u);
    std::string all;
    for (uint32_t i = 0; i < objtext_getByteCount(text); i++)
        all += char(objtext_getByte(text, i));
    EXPECT_EQ(all, "ab\r\ncd____");
    // The last line has no line end yet. Its six characters, cd and four placeholders, are not in
    // the width, which is still 2, and end stays at 6, where the placeholders begin.
    EXPECT_EQ(model->listing.width, 2u);
    EXPECT_EQ(model->listing.line, 2u);
    EXPECT_EQ(model->listing.end, 6u);
}

TEST_F(ObjCode, ListingRelocationsSideBySide)
{
    // No text lies between the two relocations, so the place of the second must allow for the
    // digits of the first: v= fills offsets 0 and 1, two digits 2 and 3, four digits 4 to 7, and
    // the line feed 8.
    ASSERT_TRUE(read(concat({fx::lr_text("v="), record(OBJ_REC_LR_RELOC, fx::listing(2)),
                             record(OBJ_REC_LR_RELOC, fx::listing(4)), fx::lr_text("\n")})));
    objtext_t *text = objcode_getListingText(model);
    ASSERT_EQ(objtext_countRelocs(text), 2u);
    EXPECT_EQ(objtext_getRelocAt(text, 0)->offset, 2u);
    EXPECT_EQ(objtext_getRelocAt(text, 1)->offset, 4u);
    EXPECT_EQ(objreloc_getColumn(objtext_getRelocAt(text, 1)->reloc), 4u);
    EXPECT_EQ(objtext_getByteCount(text), 9u);
    // This line is closed, so its placeholders count: 2 + 2 + 4 gives 8, without the line feed.
    EXPECT_EQ(model->listing.width, 8u);
}

TEST_F(ObjCode, SpacesInAscendingOrder)
{
    // Space 9 is named before space 1 to show that the order comes from the number and not from
    // the stream. Two CODELIMIT records for one space are no conflict: after 0x400 and 0x200 the
    // limit is 0x200.
    ASSERT_TRUE(read(concat({
        record(OBJ_REC_CODELIMIT, RecBytes().u8(9).u32(0x400)),
        record(OBJ_REC_DABS, RecBytes().u8(1).u32(0x20).u32(4).str("buf").u8(1).u32(0x30).u32(2).str("")),
        fx::xpsect({.name = "zeta", .space = 1}), fx::xpsect({.name = "alpha", .space = 1}),
        record(OBJ_REC_CODELIMIT, RecBytes().u8(9).u32(0x200)),
    })));
    ASSERT_EQ(objcode_countSpaces(model), 2u);
    EXPECT_EQ(objspace_getNumber(objcode_getSpaceAt(model, 0)), 1u);
    EXPECT_EQ(objspace_getNumber(objcode_getSpaceAt(model, 1)), 9u);
    EXPECT_EQ(objspace_getLimit(objcode_getSpace(model, 9)), 0x200u);
    objspace_t *ram = objcode_getSpace(model, 1);
    ASSERT_EQ(objspace_countDabs(ram), 2u);
    EXPECT_STREQ(objspace_getDabsName(ram, 0), "buf");
    EXPECT_FALSE(objspace_hasDabsName(ram, 1));
    // The vector is made for the caller, who has to free it. It is ordered by name, so alpha comes
    // first although zeta was read first.
    vec_t *members = ptrset_toVector(objcode_getSpacePsects(model, 1));
    ASSERT_EQ(vec_size(members), 2u);
    EXPECT_STREQ(objpsect_getName(static_cast<objpsect_t *>(vec_elementAt(members, 0))), "alpha");
    vec_free(members);
    EXPECT_EQ(objcode_getSpace(model, 2), nullptr);
    EXPECT_EQ(model->spaces.namewidth, strlen("space9"));
}

TEST_F(ObjCode, VersionAtLeast)
{
    // Nothing is read, so the answers rest on the version a new model starts with, 3.11. The major
    // number decides first: 2.99 is met although 99 exceeds 11, and 4.0 is not although its minor
    // is lower.
    struct {
        uint32_t major, minor;
        bool at_least;
    } cases[] = {{3, 11, true}, {3, 12, false}, {2, 99, true}, {4, 0, false}, {3, 0, true}};
    for (const auto &c : cases)
        EXPECT_EQ(objcode_isVersionAtLeast(model, c.major, c.minor), c.at_least) << c.major << "." << c.minor;
}

TEST_F(ObjCode, WholeObject)
{
    // The streamed message is evaluated only on failure, so entry 0 is not asked for after a good
    // read.
    ASSERT_TRUE(read(fx::whole_object())) << error_text(0);
    EXPECT_EQ(errors(), 0u);
    EXPECT_EQ(objcode_countRecords(model), 14u);
    EXPECT_STREQ(objcode_getMachine(model), "ZEP");
    EXPECT_STREQ(objcode_getArch(model), "x18");
    EXPECT_STREQ(objcode_getIsa(model), "std");
    EXPECT_FALSE(objbyteorder_isDefault(objcode_getByteOrder(model)));

    vec_t *names = objcode_getPsectNames(model);
    ASSERT_EQ(vec_size(names), 2u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(names, 0)), "(abs)");
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(names, 1)), "code");
    vec_free(names);

    objpsect_t *code = psect("code");
    EXPECT_EQ(objpsect_getFlags(code), 0x30u);
    EXPECT_STREQ(objpsect_getClass(code), "CODE");
    EXPECT_EQ(objpsect_getDelta(code), 2);
    EXPECT_EQ(objpsect_getTextStart(code), 0x10u);
    EXPECT_EQ(objpsect_countTextBytes(code), 4u);
    // The relocation at entry offset 1 lies at text offset 0x11 and 0x12.
    EXPECT_EQ(objpsect_getTextReloc(code, 0x10), nullptr);
    // Asking for the relocation's second byte finds it as well; p->offset tells where it begins,
    // not which offset was asked for.
    const objtext_reloc_t *p = objpsect_getTextReloc(code, 0x12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->offset, 0x11u);
    EXPECT_STREQ(objreloc_getName(p->reloc), "ext");
    EXPECT_EQ(objpsect_countRangeChecks(code), 1u);
    EXPECT_EQ(objpsect_getTextByte(psect("(abs)"), 0x100), 0xAA);

    ASSERT_EQ(objcode_countSymbols(model), 1u);
    objsym_t *sym = objcode_getSymbol(model, 0);
    EXPECT_EQ(objsym_getValue(sym), 0x12345678u);
    EXPECT_STREQ(objsym_getPsect(sym), "code");
    EXPECT_EQ(model->symbols.namewidth, 4u);

    objseg_t *seg = objcode_findSegment(model, "seg");
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(objseg_getOrigin(seg), 0x200u);

    objfunc_t *mainf = objcode_findFunction(model, "main"), *sub = objcode_findFunction(model, "sub");
    ASSERT_NE(mainf, nullptr);
    EXPECT_EQ(objfunc_getSignature(mainf), 0x4321);
    EXPECT_TRUE(objfunc_isRoot(mainf));
    EXPECT_TRUE(objfunc_reaches(mainf, sub));
    EXPECT_EQ(objfunc_getLocalsSize(sub), 3u);
    EXPECT_EQ(objfunc_getIndirectCall(mainf, 0), 0x4321);
    vec_t *fnames = objcode_getFunctionNames(model);
    ASSERT_EQ(vec_size(fnames), 2u);
    EXPECT_STREQ(static_cast<const char *>(vec_elementAt(fnames, 0)), "main");
    vec_free(fnames);

    EXPECT_STREQ(objcode_getDataPsect(model), "(abs)");
    EXPECT_STREQ(objcode_getLocalPrefix(model), "?a");
    EXPECT_EQ(objcode_getMaxCallDepth(model), 6u);
    EXPECT_STREQ(objcode_getListingOutput(model, 0), "a.lst");
    EXPECT_EQ(model->listings.namewidth, 5u);
    EXPECT_TRUE(objcode_hasStart(model));
    EXPECT_EQ(objcode_getStartOffset(model), 0x10u);
    EXPECT_STREQ(objcode_getStartPsect(model), "code");

    // A second read starts from an empty model.
    ASSERT_TRUE(read(fx::end()));
    // Only the new END counts, not 14 + 1. The byte order set by the first object goes back to the
    // default too; otherwise a stream without an IDENT would be decoded with the order of the one
    // before it.
    EXPECT_EQ(objcode_countRecords(model), 1u);
    EXPECT_EQ(psect("code"), nullptr);
    EXPECT_EQ(objcode_countSymbols(model), 0u);
    EXPECT_TRUE(objbyteorder_isDefault(objcode_getByteOrder(model)));
}

TEST_F(ObjCode, FunctionEnvironmentConflicts)
{
    // Each second record differs from the base record in one field: data psect, local prefix,
    // argument prefix or depth, in the order of the arguments. The detail text must name that
    // field.
    struct {
        const char *what;
        bytes_t second;
        const char *detail;
    } cases[] = {
        {"psect", fx::fnconf("data", "?a", "?", 6), "conflict in psect of FNCONF record"},
        {"argument prefix", fx::fnconf("", "?a", "?x", 6), "conflict in argument data prefix of FNCONF record"},
        {"local prefix", fx::fnconf("", "?b", "?", 6), "conflict in local data prefix of FNCONF record"},
        {"depth", fx::fnconf("", "?a", "?", 7), "conflict in maximum call depth of FNCONF record"},
    };
    for (const auto &c : cases) {
        objcode_clearErrors(model);
        EXPECT_FALSE(read(concat({fx::fnconf("", "?a", "?", 6), c.second}))) << c.what;
        ASSERT_EQ(errors(), 1u) << c.what;
        EXPECT_STREQ(objerr_get(objcode_getErrors(model), 0).detail, c.detail) << c.what;
    }
    objcode_clearErrors(model);
    // An empty psect name and (abs) mean the same data psect, so this repeat agrees with the first
    // record.
    ASSERT_TRUE(read(concat({fx::fnconf("", "?a", "?", 6), fx::fnconf("(abs)", "?a", "?", 6)})));
}

} // namespace
