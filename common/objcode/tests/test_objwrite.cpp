/*
 * Checks the records that a model is written as: their order, where text is split, how relocations
 * and conditions are placed around it, and what a failed write leaves behind. Most tests build a
 * byte stream with the fixtures, read it into a model, write that model and look at the resulting
 * records. The last two tests take the whole set of samples, once to read back what was written
 * and once to compare the streamed writer with the ordinary one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modelio.h"
#include "objcode.h"
#include "objtext.h"
#include "objpsect.h"
#include "objcmplx.h"
#include "objdump.h"
#include "objerr.h"
#include "objfixtures.h"
#include "objformat.h"
#include "objrec.h"
#include "objsamples.h"
#include "objwrite.h"
#include "recbytes.h"
#include "vector.h"

namespace {

using mio::bytes_t;
using mio::model_t;
using mio::record_t;

// The letters start again at 'a' after 26, so 300 bytes hold the alphabet eleven and a half times.
std::string text_of(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

// The model read from the stream, written; its records.
std::vector<record_t> written(const bytes_t &stream)
{
    model_t m;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(m.read(stream)) << mio::first_error(m.m);
    const bytes_t out = m.write();
    EXPECT_FALSE(out.empty()) << mio::first_error(m.m);
    return mio::records_of(out);
}

// The text bytes a TEXT record holds.
size_t text_count(const record_t &r)
{
    // A TEXT record is a 4-byte offset, the psect name with its NUL, then the text. The 5 below is
    // the offset and the NUL: a record of 509 bytes for psect "p" holds 509 - 5 - 1 = 503 bytes of
    // text.
    size_t name = 0;
    while (r.data[4 + name])
        name++;
    return r.data.size() - 5 - name;
}

// The offset is stored low byte first. The cast keeps a high top byte, as in 0xFFFFFFFF, from
// being shifted into the sign bit of an int.
uint32_t offset_of(const record_t &r)
{
    return r.data[0] | r.data[1] << 8 | r.data[2] << 16 | uint32_t(r.data[3]) << 24;
}

TEST(ObjWrite, EmptyModelIsIdentAndEnd)
{
    model_t m;
    const bytes_t out = m.write();
    RecBytes ident;
    // The identity that a model gets when no IDENT record was read.
    ident.u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str("Veltrona 8-bit ZEP").u8(3).u8(11);
    EXPECT_EQ(out, concat({ident.record(OBJ_REC_IDENT), fx::end()}));
    // The records made by the write stay in the model afterwards.
    EXPECT_EQ(objcode_countRecords(m.m), 2u);
}

TEST(ObjWrite, TextSplitsAtTheRecordLimit)
{
    // 600 bytes in two TEXT records, each with a relocation.
    auto records = written(concat({fx::ident(), fx::text("p", 0, text_of(300)), fx::text("p", 300, text_of(300)),
                                   record(OBJ_REC_RELOC, fx::named(250, OBJ_RELOC_NAME, 2, "x")), fx::end()}));
    ASSERT_EQ(mio::types_of(records),
              (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_PSECT, OBJ_REC_TEXT, OBJ_REC_TEXT, OBJ_REC_RELOC,
                                     OBJ_REC_END}));
    // The limit of 509 bytes less 4 for the offset and 2 for "p" and its NUL leaves 503; the other
    // 97 of the 600 bytes go into the next record.
    EXPECT_EQ(text_count(records[2]), 503u);
    EXPECT_EQ(text_count(records[3]), 97u);
    EXPECT_EQ(offset_of(records[3]), 503u);
    // The relocation at 550 is at 47 within the second record.
    EXPECT_EQ(records[4].data, fx::named(47, OBJ_RELOC_NAME, 2, "x").b);

    // Now with relocations at 0 and at 300 + 250 = 550. Each must come right after the TEXT record
    // that holds its field, which gives IDENT, PSECT, TEXT, RELOC, TEXT, RELOC and END.
    records = written(concat({fx::text("p", 0, text_of(300)), record(OBJ_REC_RELOC, fx::named(0, OBJ_RELOC_NAME, 2, "x")),
                              fx::text("p", 300, text_of(300)),
                              record(OBJ_REC_RELOC, RecBytes().u16(250).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_ABS, 1)).u8(0))}));
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[3].type, unsigned(OBJ_REC_RELOC));
    EXPECT_EQ(records[5].type, unsigned(OBJ_REC_RELOC));
    for (const record_t &r : records)
        EXPECT_LE(r.data.size(), size_t(OBJ_REC_WRITE_MAX));

    // The absolute psect's name takes no room.
    records = written(concat({fx::text("", 0, text_of(300)), fx::text("", 300, text_of(300))}));
    ASSERT_EQ(records.size(), 5u);
    // An empty name costs only its NUL, so one more byte of text fits than for "p".
    EXPECT_EQ(text_count(records[2]), 504u);
    EXPECT_EQ(records[2].data.size(), size_t(OBJ_REC_WRITE_MAX));
}

TEST(ObjWrite, RelocatedFieldIsNeverSplit)
{
    // A 2-byte field whose first byte would be the record's last starts the next.
    auto records = written(concat({fx::text("p", 0, text_of(300)), fx::text("p", 300, text_of(300)),
                                   record(OBJ_REC_RELOC, fx::named(202, OBJ_RELOC_NAME, 2, "x"))}));
    ASSERT_EQ(mio::types_of(records),
              (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_PSECT, OBJ_REC_TEXT, OBJ_REC_TEXT, OBJ_REC_RELOC,
                                     OBJ_REC_END}));
    // The field covers bytes 502 and 503, but a full record would end after byte 502. The record
    // is cut one byte short, and the relocation moves to offset 0 of the next.
    EXPECT_EQ(text_count(records[2]), 502u);
    EXPECT_EQ(offset_of(records[3]), 502u);
    EXPECT_EQ(records[4].data, fx::named(0, OBJ_RELOC_NAME, 2, "x").b);
}

TEST(ObjWrite, GapEndsATextRecord)
{
    // The later text is read first, yet the records come out by rising offset. Bytes 10 to 19 were
    // not given and are not filled in, so a new record starts at 20.
    auto records = written(concat({fx::text("p", 20, text_of(10)), fx::text("p", 0, text_of(10))}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(offset_of(records[2]), 0u);
    EXPECT_EQ(offset_of(records[3]), 20u);
    EXPECT_EQ(text_count(records[3]), 10u);
    // Text far apart costs nothing in between.
    records = written(concat({fx::text("p", 0, "a"), fx::text("p", 0xFFFFFFFF, "z")}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(offset_of(records[3]), 0xFFFFFFFFu);
}

TEST(ObjWrite, SymbolsKeepTheirOrderAndRecordKind)
{
    // Both symbols have the same type. The one read from an XSYM record, with its selector, must
    // go back into XSYM and the plain one into SYM, in the order read.
    auto records = written(concat({
        record(OBJ_REC_XSYM, RecBytes().u32(1).u16(OBJ_SYM_EXTERN).u16(7).str("").str("a")),
        record(OBJ_REC_SYM, RecBytes().u32(2).u16(OBJ_SYM_EXTERN).str("text").str("b")),
    }));
    ASSERT_EQ(mio::types_of(records), (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_XSYM, OBJ_REC_SYM, OBJ_REC_END}));
    EXPECT_EQ(records[1].data, RecBytes().u32(1).u16(OBJ_SYM_EXTERN).u16(7).str("").str("a").b);

    // Many symbols: packed into records within the limit.
    RecBytes syms;
    bytes_t stream;
    // The stream has one record for each symbol, so any packing seen below is the writer's work.
    for (int i = 0; i < 200; i++) {
        RecBytes one;
        one.u32(i).u16(OBJ_SYM_EXTERN).str("").str("symbol_number_" + std::to_string(i));
        stream = concat({stream, one.record(OBJ_REC_SYM)});
    }
    records = written(stream);
    size_t entries = 0;
    for (const record_t &r : records) {
        EXPECT_LE(r.data.size(), size_t(OBJ_REC_WRITE_MAX));
        if (r.type == OBJ_REC_SYM)
            for (size_t at = 0; at < r.data.size(); entries++) {
                // Steps over the 4-byte value and 2-byte type, then over two strings with their
                // NULs. This walk works only if no entry is cut by the end of a record.
                at += 6;
                while (r.data[at++])
                    ;
                while (r.data[at++])
                    ;
            }
    }
    EXPECT_EQ(entries, 200u);
    // An entry such as symbol_number_100 takes 6 + 1 + 18 = 25 bytes, so about 20 fit in one
    // record and 200 symbols need roughly ten.
    EXPECT_LT(records.size(), 20u);
}

TEST(ObjWrite, CallsAndBreaksOnce)
{
    // A break has no direction: g-f repeats f-g and is dropped. The call of f by itself is kept.
    auto records = written(fx::fninfo(RecBytes()
                                          .u8(OBJ_FNINFO_FNCALL).str("f").str("f")
                                          .u8(OBJ_FNINFO_FNBREAK).str("f").str("g")
                                          .u8(OBJ_FNINFO_FNBREAK).str("g").str("f")));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].data, RecBytes().u8(OBJ_FNINFO_FNCALL).str("f").str("f")
                                   .u8(OBJ_FNINFO_FNBREAK).str("f").str("g").b);
}

TEST(ObjWrite, ListingTextAroundItsRelocation)
{
    // The listing text comes in two parts, of ten and five characters, with a relocation between
    // them. Joining the parts into one record would lose the place of the relocation.
    auto records = written(concat({fx::lr_text("0123456789"), record(OBJ_REC_LR_RELOC, fx::listing(4)),
                                   fx::lr_text("abcde")}));
    ASSERT_EQ(mio::types_of(records), (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_LR_TEXT, OBJ_REC_LR_RELOC,
                                                             OBJ_REC_LR_TEXT, OBJ_REC_END}));
    EXPECT_EQ(records[1].data, RecBytes().raw("0123456789").b);
    EXPECT_EQ(records[2].data, fx::listing(4).b);
    EXPECT_EQ(records[3].data, RecBytes().raw("abcde").b);
}

TEST(ObjWrite, RangeChecksStayWithTheirPsect)
{
    // A psect whose range-check has no text: an empty TEXT record carries it.
    const bytes_t stream = concat({fx::text("p", 0, ""), record(OBJ_REC_RELOC, fx::range_check()),
                                   fx::text("q", 0, "ab"), record(OBJ_REC_RELOC, fx::range_check())});
    auto records = written(stream);
    // Range-checks have no offset that ties them to a byte, so their place after a TEXT record of
    // their own psect is what assigns them. Each psect is therefore finished before the next PSECT
    // record.
    ASSERT_EQ(mio::types_of(records),
              (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_PSECT, OBJ_REC_TEXT, OBJ_REC_RELOC, OBJ_REC_PSECT,
                                     OBJ_REC_TEXT, OBJ_REC_RELOC, OBJ_REC_END}));
    EXPECT_EQ(text_count(records[2]), 0u);
}

// A condition splits the text at its offset and follows the psect's
// range-checks; one past the text comes after the last TEXT record.
TEST(ObjWrite, ConditionsBetweenTheText)
{
    model_t m;
    ASSERT_TRUE(m.read(concat({fx::text("p", 0, "abcd"), record(OBJ_REC_RELOC, fx::range_check())})));
    objtext_t *text = objpsect_getText(objcode_findPsect(m.m, "p"));
    // Added out of order on purpose: 9 lies past the four bytes of text, and the two at 2 share
    // one offset.
    for (uint32_t at : {9u, 2u, 2u}) {
        objcmplx_t *c = objcmplx_new(m.m);
        objcmplx_addOp(c, OBJ_CMPLX_DEFD, at == 9 ? "late" : "early");
        ASSERT_TRUE(objtext_addCondition(text, at, c));
    }
    // An expression that ends in the range operator is not accepted as a condition. After the
    // refusal it still belongs to the caller and is freed here; the accepted ones above are not.
    objcmplx_t *check = objcmplx_new(m.m);
    objcmplx_addOp(check, OBJ_CMPLX_KEY, "k");
    objcmplx_addOp(check, OBJ_CMPLX_RNG);
    EXPECT_FALSE(objtext_addCondition(text, 0, check));
    objcmplx_free(check);
    const auto records = mio::records_of(m.write());
    // "ab" comes first, then the range-check, both conditions at 2, "cd" from offset 2, and last
    // the condition at 9.
    ASSERT_EQ(mio::types_of(records),
              (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_PSECT, OBJ_REC_TEXT, OBJ_REC_RELOC, OBJ_REC_CONDEXPR,
                                     OBJ_REC_CONDEXPR, OBJ_REC_TEXT, OBJ_REC_CONDEXPR, OBJ_REC_END}));
    EXPECT_EQ(text_count(records[2]), 2u);
    EXPECT_EQ(offset_of(records[6]), 2u);
    // An operator with a name is stored as its code, the name and a NUL; OBJ_CMPLX_END closes the
    // expression.
    const std::vector<uint8_t> early = {OBJ_CMPLX_DEFD, 'e', 'a', 'r', 'l', 'y', 0, OBJ_CMPLX_END};
    EXPECT_EQ(records[4].data, early);
    EXPECT_EQ(records[7].data.back(), OBJ_CMPLX_END);
}

// Text ending in reserved space: the empty TEXT record at the full size
// is kept after the psect's text; one at offset 0 gives no size.
TEST(ObjWrite, EmptyTextAtTheFullSizeIsKept)
{
    // Two bytes of text and four reserved ones make a size of 6. Only the empty record at 6 tells
    // a reader about the reserved part.
    auto records = written(concat({fx::text("p", 0, "ab"), fx::text("p", 6, "")}));
    ASSERT_EQ(mio::types_of(records),
              (std::vector<unsigned>{OBJ_REC_IDENT, OBJ_REC_PSECT, OBJ_REC_TEXT, OBJ_REC_TEXT, OBJ_REC_END}));
    EXPECT_EQ(text_count(records[2]), 2u);
    EXPECT_EQ(offset_of(records[3]), 6u);
    EXPECT_EQ(text_count(records[3]), 0u);
    records = written(concat({fx::text("p", 0, "ab"), fx::text("p", 0, "")}));
    EXPECT_EQ(records.size(), 4u);
}

TEST(ObjWrite, FailureKeepsTheRecordsBefore)
{
    // A psect name that leaves no room for text in a TEXT record.
    const std::string name(506, 'n');
    model_t m;
    // Reading accepts the long name; the limit matters only when records are made.
    ASSERT_TRUE(m.read(fx::text(name.c_str(), 0, "a")));
    FILE *f = tmpfile();
    EXPECT_FALSE(objcode_write(m.m, f));
    fclose(f);
    EXPECT_EQ(objcode_getLastError(m.m), uint32_t(OBJERR_GEN_TEXT));
    // IDENT and PSECT were made.
    EXPECT_EQ(objcode_countRecords(m.m), 2u);
    EXPECT_FALSE(objcode_write(m.m, nullptr));
    EXPECT_EQ(objcode_getLastError(m.m), uint32_t(OBJERR_NULL));
}

TEST(ObjWrite, WriteAllStopsAtAnEmptyRecord)
{
    model_t m;
    ASSERT_TRUE(m.read(concat({fx::ident(), fx::end()})));
    objrec_t *empty = objrec_new(OBJ_REC_LR_TEXT, m.m);
    // The empty record now stands between IDENT and END.
    vec_insertAt(m.m->records.list, empty, 1);
    FILE *f = tmpfile();
    EXPECT_FALSE(objrec_writeAll(f, m.m));
    EXPECT_EQ(objcode_getLastError(m.m), uint32_t(OBJERR_SHORT_DATA));
    // IDENT was already out when the empty record stopped the write, and END must not follow it.
    EXPECT_EQ(mio::read_all(f), std::string(reinterpret_cast<const char *>(fx::ident().data()), fx::ident().size()));
    fclose(f);
    EXPECT_FALSE(objrec_writeAll(nullptr, m.m));
    EXPECT_EQ(objcode_getLastError(m.m), uint32_t(OBJERR_NULL));
}

TEST(ObjWrite, WriteErrors)
{
    model_t m;
    FILE *full = fopen("/dev/full", "w");
    ASSERT_TRUE(full);
    // Without a buffer the write reaches the full device at once. With one, the failure might not
    // show before the stream is flushed.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(objcode_write(m.m, full));
    EXPECT_EQ(objcode_getLastError(m.m), uint32_t(OBJERR_IO_LENGTH));
    fclose(full);
}

// The model as the report shows it, every section but the records.
std::string report(objcode_t *m)
{
    std::string all;
    // The records are left out because writing may split or join them while the model stays the
    // same.
    for (unsigned s : {OBJDUMP_IDENTITY, OBJDUMP_START, OBJDUMP_PSECTS, OBJDUMP_SEGMENTS, OBJDUMP_SPACES,
                       OBJDUMP_SYMBOLS, OBJDUMP_TEXT_RELOCS, OBJDUMP_FUNCTIONS, OBJDUMP_LISTING_RELOCS}) {
        FILE *f = tmpfile();
        EXPECT_TRUE(objcode_dump(m, s, f));
        all += mio::read_all(f);
        fclose(f);
    }
    return all;
}

// Read, write, read again: the same model, now without errors; and writing
// that gives the same bytes.
TEST(ObjWrite, RoundTrip)
{
    for (const auto &[name, stream] : fx::samples()) {
        model_t first;
        ASSERT_TRUE(first.read(stream)) << name << ": " << mio::first_error(first.m);
        // Taken before the write, so that it shows the model as it was read.
        const std::string expected = report(first.m);
        // From here on the name means the bytes and hides the function written() above.
        const bytes_t written = first.write();
        ASSERT_FALSE(written.empty()) << name << ": " << mio::first_error(first.m);
        for (const record_t &r : mio::records_of(written))
            EXPECT_LE(r.data.size(), size_t(OBJ_REC_WRITE_MAX)) << name;

        model_t second;
        ASSERT_TRUE(second.read(written)) << name << ": " << mio::first_error(second.m);
        // A sample may leave errors when first read, but what the writer makes of it must not.
        EXPECT_EQ(objerr_count(objcode_getErrors(second.m)), 0u) << name << ": " << mio::first_error(second.m);
        EXPECT_EQ(report(second.m), expected) << name;
        EXPECT_EQ(second.write(), written) << name;
    }
}

// The streamed writer gives the same bytes and keeps only IDENT, over text
// of many records with relocations, range-checks and conditions, and every
// sample.
TEST(ObjWrite, StreamedWriteMatches)
{
    std::vector<std::pair<std::string, bytes_t>> cases = fx::samples();
    const std::string t = text_of(300);
    // Psect p gets 1200 bytes of text in four parts, with a relocation at 900 + 100 = 1000 and a
    // range-check; q follows with 600 more.
    cases.push_back({"long text", concat({fx::text("p", 0, t), fx::text("p", 300, t), fx::text("p", 600, t),
                                          fx::text("p", 900, t), record(OBJ_REC_RELOC, fx::named(100, OBJ_RELOC_NAME, 2, "x")),
                                          record(OBJ_REC_RELOC, fx::range_check()), fx::text("q", 0, t),
                                          fx::text("q", 300, t)})});
    for (const auto &[name, stream] : cases) {
        model_t m;
        ASSERT_TRUE(m.read(stream)) << name << ": " << mio::first_error(m.m);
        if (objpsect_t *p = objcode_findPsect(m.m, "p"))
            for (uint32_t at : {600u, 1200u}) {
                objcmplx_t *c = objcmplx_new(m.m);
                objcmplx_addOp(c, OBJ_CMPLX_DEFD, "d");
                ASSERT_TRUE(objtext_addCondition(objpsect_getText(p), at, c));
            }
        // The ordinary write comes first and leaves its records in the model. The count of 1 below
        // therefore also shows that the streamed write drops them.
        const bytes_t whole = m.write();
        ASSERT_FALSE(whole.empty()) << name;
        FILE *f = tmpfile();
        ASSERT_TRUE(objcode_writeStreamed(m.m, f)) << name << ": " << mio::first_error(m.m);
        const std::string streamed = mio::read_all(f);
        fclose(f);
        EXPECT_EQ(bytes_t(streamed.begin(), streamed.end()), whole) << name;
        EXPECT_EQ(objcode_countRecords(m.m), 1u) << name;
    }
}

} // namespace
