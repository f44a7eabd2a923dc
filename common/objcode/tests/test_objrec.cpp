/*
 * Checks reading, validating, decoding, creating and filling single object records. Most tests
 * build the data with RecBytes and pass it through record(), which writes it to a stream, reads it
 * back with objrec_read and returns null if the record is refused. Accessors then query the
 * decoded record, and the model's error list tells why a call failed. Tests free their records
 * themselves, before the fixture frees the model.
 */
#include <gtest/gtest.h>

#include <vector>

#include "objcmplx.h"
#include "objcode.h"
#include "objfixtures.h"
#include "objrec.h"
#include "recbytes.h"

namespace {

struct ObjRec : ::testing::Test {
    objcode_t *model = objcode_new();
    ~ObjRec() override { objcode_free(model); }
    uint32_t last() { return objcode_getLastError(model); }
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
    objerr_entry_t error(uint32_t i) { return objerr_get(objcode_getErrors(model), i); }

    // A record of the data, validated as read with the model's orders.
    objrec_t *record(unsigned type, const RecBytes &data)
    {
        // The stream can be closed as soon as the read returns, since accessors work on what the
        // record holds. A returned record belongs to the caller.
        FILE *f = stream_of(data.record(type));
        objrec_t *rec = objrec_read(f, model);
        fclose(f);
        return rec;
    }
};

TEST_F(ObjRec, ReadRefusesCutAndUnknownRecords)
{
    // The header is a two-byte length, low byte first, and a type byte. When the stream ends
    // early, number is the offset of the part that could not be read: 0 for the length, 2 for the
    // type, 3 for the data. Otherwise it can be the refused value, such as 0x0201 = 513. That case
    // has no data at all yet gives error 5, so the length is checked before the data is read.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        uint32_t error;
        uint32_t number;
    } cases[] = {
        {"cut after the header", {0x02, 0x00, OBJ_REC_END}, 9, 3},
        {"cut inside the length", {0x02}, 7, 0},
        {"cut before the type", {0x02, 0x00}, 8, 2},
        {"nothing at all", {}, 7, 0},
        {"type 24", {0x02, 0x00, 24, 0, 0}, 4, 24},
        {"too long", {0x01, 0x02, OBJ_REC_LR_TEXT}, 5, 513},
        {"too short for END", {0x01, 0x00, OBJ_REC_END, 0}, 11, 0},
    };
    for (const Case &c : cases) {
        // Without this the entries of earlier cases would stay, and neither the count of 1 nor
        // error(0) would fit this case.
        objcode_clearErrors(model);
        FILE *f = stream_of(c.bytes);
        EXPECT_EQ(objrec_read(f, model), nullptr) << c.what;
        EXPECT_EQ(errors(), 1u) << c.what;
        EXPECT_EQ(error(0).code, c.error) << c.what;
        EXPECT_EQ(error(0).number, c.number) << c.what;
        if (c.error == 4) {
            EXPECT_EQ(ftell(f), 3) << "the data of an unknown record is not read";
        }
        fclose(f);
    }
    EXPECT_EQ(objrec_read(nullptr, model), nullptr);
    EXPECT_EQ(last(), 1u);
}

TEST_F(ObjRec, ExactAndLenientRecords)
{
    // PSECTLIM must end with its name; a PSECT may carry more.
    objrec_t *lim = record(OBJ_REC_PSECTLIM, RecBytes().u32(0x100).fill(12).str("p").u8(0));
    // The data is 4 + 12 + 2 bytes and one more after the name, which is enough to have the record
    // refused with error 5.
    EXPECT_EQ(lim, nullptr);
    EXPECT_EQ(last(), 5u);
    objrec_t *ps = record(OBJ_REC_PSECT, RecBytes().u16(0x10).str("p").u8(0));
    ASSERT_NE(ps, nullptr);
    EXPECT_STREQ(objrec_getPsectName(ps), "p");
    EXPECT_EQ(objrec_getPsectFlags(ps), 0x10u);
    objrec_free(ps);
}

TEST_F(ObjRec, ValidatingAgain)
{
    objrec_t *t = record(OBJ_REC_TEXT, RecBytes().u32(4).str("code").raw("abc"));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(objrec_validate(t));
    // Text has no terminator or count of its own. Its length is what remains after offset and
    // name: 12 - 4 - 5 = 3.
    EXPECT_EQ(objrec_getTextLength(t), 3u);
    EXPECT_EQ(objrec_getTextByte(t, 2), 'c');
    // 0 could be a real text byte, so it takes the error below to tell that index 3 is past the
    // end.
    EXPECT_EQ(objrec_getTextByte(t, 3), 0);
    EXPECT_EQ(last(), 10u);
    EXPECT_STREQ(objrec_getTextPsect(t), "code");
    objrec_free(t);

    // A decoded IDENT keeps its first decoding.
    objrec_t *id = record(OBJ_REC_IDENT, RecBytes().u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str("m:a").u8(3).u8(12));
    ASSERT_NE(id, nullptr);
    // The last data byte is the minor version. Validating succeeds but does not decode a second
    // time, so the getter still gives 12 and not 99.
    id->data[id->length - 1] = 99;
    ASSERT_TRUE(objrec_validate(id));
    EXPECT_EQ(objrec_getIdentMinor(id), 12u);
    EXPECT_STREQ(objrec_getIdentArch(id), "a");
    EXPECT_EQ(objrec_getIdentIsa(id), nullptr);
    objrec_free(id);
}

TEST_F(ObjRec, NewOrdersDecodeAgain)
{
    objrec_t *sym = record(OBJ_REC_SYM, RecBytes().u32(0x11223344).u16(OBJ_SYM_EXTERN).str("").str("s"));
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(objrec_getSymValue(sym, 0), 0x11223344u);
    objbyteorder_t *big = objbyteorder_new();
    objbyteorder_set32(big, 3, 2, 1, 0);
    objbyteorder_set16(big, 1, 0);
    ASSERT_TRUE(objrec_setByteOrder(sym, big));
    // Changing the order marks the record as not decoded, so the next validate reads the data
    // again. Without this the values in the old order would remain.
    EXPECT_EQ(sym->initd, 0);
    ASSERT_TRUE(objrec_validate(sym));
    EXPECT_EQ(objrec_countSyms(sym), 1u);
    // The value is stored as 44 33 22 11. The default order reads 0x11223344, the reversed one
    // 0x44332211. The count of 1 above shows that decoding again replaces the entries and does not
    // add to them.
    EXPECT_EQ(objrec_getSymValue(sym, 0), 0x44332211u);
    EXPECT_EQ(objrec_getSymFlags(sym, 0), 0x0600u); // the type 6 read the other way round

    EXPECT_FALSE(objrec_setByteOrder(sym, nullptr));
    EXPECT_EQ(last(), 1u);
    objrec_t *id = objrec_new(OBJ_REC_IDENT, model);
    // An IDENT refuses the reversed order with error 6 but takes the default one.
    EXPECT_FALSE(objrec_setByteOrder(id, big));
    EXPECT_EQ(last(), 6u);
    EXPECT_TRUE(objrec_setByteOrder(id, objbyteorder_default()));
    objrec_free(id);
    objrec_free(sym);
    objbyteorder_free(big);
}

TEST_F(ObjRec, AccessorOfAnotherType)
{
    objrec_t *sym = record(OBJ_REC_SYM, RecBytes().u32(1).u16(OBJ_SYM_EXTERN).str("").str("s"));
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(objrec_getRelocType(sym, 0), -1);
    EXPECT_EQ(last(), 4u);
    // The number names the type the record really has, not the one the accessor expected.
    EXPECT_EQ(error(0).number, unsigned(OBJ_REC_SYM));
    EXPECT_EQ(objrec_getRelocTextRecord(sym), -1);
    EXPECT_EQ(objrec_getSymName(sym, 1), nullptr);
    EXPECT_EQ(last(), 10u);
    EXPECT_EQ(objrec_getRelocType(nullptr, 0), -1);
    objrec_free(sym);

    objrec_t *fi = record(OBJ_REC_FNINFO, RecBytes().u8(OBJ_FNINFO_FNSIZE).str("f").u32(4).u32(2));
    ASSERT_NE(fi, nullptr);
    EXPECT_EQ(objrec_getFninfoCallee(fi, 0), nullptr);
    EXPECT_EQ(last(), 19u);
    // Earlier failures in this test are still listed, so the newest entry is at errors() - 1. Its
    // number 5 is the kind of the FNINFO entry, for which a callee does not exist.
    EXPECT_EQ(objerr_get(objcode_getErrors(model), errors() - 1).number, 5u);
    EXPECT_STREQ(objrec_getFninfoName(fi, 0), "f");
    EXPECT_EQ(objrec_getFninfoLocals(fi, 0), 4u);
    EXPECT_EQ(objrec_getFninfoArgs(fi, 0), 2u);
    objrec_free(fi);
}

TEST_F(ObjRec, XsymWithAnEmptyPsect)
{
    objrec_t *x = record(OBJ_REC_XSYM, RecBytes().u32(7).u16(0x10 | OBJ_SYM_EXTERN).u16(0x55).str("").str("v"));
    ASSERT_NE(x, nullptr);
    EXPECT_STREQ(objrec_getSymPsect(x, 0), "(abs)");
    EXPECT_EQ(objrec_getSymSelector(x, 0), 0x55u);
    // The 16-bit field holds type and flags together: 0x16 is type 6 in the low four bits and flag
    // 0x10, and the getter leaves the type out.
    EXPECT_EQ(objrec_getSymFlags(x, 0), 0x10u);
    EXPECT_STREQ(objrec_getSymName(x, 0), "v");
    objrec_free(x);
}

TEST_F(ObjRec, RelocationsKnowTheirText)
{
    objrec_t *r = record(OBJ_REC_RELOC, fx::named(0, OBJ_RELOC_NAME, 2, "x").append(fx::range_check(1)));
    ASSERT_NE(r, nullptr);
    // No text record was read before this one. The same -1 comes back for a record of another
    // type, which also reports an error.
    EXPECT_EQ(objrec_getRelocTextRecord(r), -1);
    ASSERT_EQ(objrec_countRelocs(r), 2u);
    EXPECT_TRUE(objrec_isRelocNamed(r, 0));
    EXPECT_STREQ(objrec_getRelocName(r, 0), "x");
    EXPECT_EQ(objrec_getRelocSize(r, 0), 2u);
    EXPECT_TRUE(objrec_isRelocComplex(r, 1));
    EXPECT_TRUE(objrec_isRelocRangeCheck(r, 1));
    EXPECT_EQ(objrec_getRelocOffset(r, 1), 1u);
    EXPECT_EQ(objrec_getRelocDigits(r, 0), 0u);
    EXPECT_EQ(last(), 4u); // digits belong to listing relocations
    objrec_free(r);

    objrec_t *lr = record(OBJ_REC_LR_RELOC, fx::listing(4, 0xBEEF));
    ASSERT_NE(lr, nullptr);
    EXPECT_EQ(objrec_getRelocDigits(lr, 0), 4u);
    EXPECT_EQ(objrec_getRelocData(lr, 0), 0xBEEFu);
    EXPECT_NE(objrec_getLrRelocEntry(lr, 0), nullptr);
    objrec_free(lr);
}

TEST_F(ObjRec, NewRecordDefaults)
{
    EXPECT_EQ(objrec_new(0, model), nullptr);
    EXPECT_EQ(objrec_new(24, model), nullptr);
    EXPECT_EQ(last(), 4u);
    EXPECT_EQ(objrec_new(OBJ_REC_END, nullptr), nullptr);

    objrec_t *id = objrec_new(OBJ_REC_IDENT, model);
    EXPECT_EQ(objrec_getIdentMajor(id), 3u);
    EXPECT_EQ(objrec_getIdentMinor(id), 11u);
    EXPECT_STREQ(objrec_getIdentMachine(id), "Veltrona 8-bit ZEP");
    // A new IDENT already has version and machine, but no byte order and no data, so its total
    // length is the 3 header bytes.
    EXPECT_EQ(objrec_getIdentByteOrder(id), nullptr);
    EXPECT_EQ(objrec_getHeaderLength(id), 3u);
    EXPECT_EQ(objrec_getTotalLength(id), 3u);
    objrec_free(id);

    objrec_t *x = objrec_new(OBJ_REC_XPSECT, model);
    EXPECT_STREQ(objrec_getPsectName(x), "(abs)");
    EXPECT_EQ(objrec_getPsectReloc(x), 1u);
    EXPECT_EQ(objrec_getPsectDelta(x), 1u);
    EXPECT_EQ(objrec_getPsectClass(x), nullptr);
    objrec_free(x);

    objrec_t *s = objrec_new(OBJ_REC_SEGSTART, model);
    EXPECT_STREQ(objrec_getStartPsect(s), "(abs)");
    objrec_free(s);

    objrec_t *c = objrec_new(OBJ_REC_CONDEXPR, model);
    EXPECT_NE(objrec_getCondExpr(c), nullptr);
    objrec_free(c);
}

TEST_F(ObjRec, BufferLimits)
{
    objrec_t *w = objrec_newForWriting(OBJ_REC_LR_TEXT, model);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size, 512);
    EXPECT_EQ(w->length, 0);
    EXPECT_TRUE(objrec_appendString(w, "abc"));
    EXPECT_TRUE(objrec_appendString(w, ""));
    EXPECT_EQ(objrec_getLength(w), 3u);
    // The size may not fall below the 3 bytes in use, nor rise above 512. The error number is the
    // size asked for.
    EXPECT_FALSE(objrec_resize(w, 2));
    EXPECT_EQ(last(), 5u);
    EXPECT_EQ(error(0).number, 2u);
    EXPECT_FALSE(objrec_resize(w, 513));
    ASSERT_TRUE(objrec_resize(w, 3));
    EXPECT_EQ(objrec_getDataByte(w, 2), 'c');
    const std::string big(510, 'x');
    // 3 + 510 = 513 is one byte over the limit, and the refused append leaves the length at 3.
    // Strings are added without a terminator, so 509 more give exactly 512, for which the buffer
    // cut to 3 bytes must grow again.
    EXPECT_FALSE(objrec_appendString(w, big.c_str()));
    EXPECT_EQ(objrec_getLength(w), 3u);
    EXPECT_TRUE(objrec_appendString(w, big.substr(0, 509).c_str()));
    EXPECT_EQ(objrec_getLength(w), 512u);
    objrec_free(w);
}

} // namespace
