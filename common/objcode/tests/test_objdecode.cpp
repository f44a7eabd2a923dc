/*
 * Tests the decoder beneath the object model, one layer at a time. objdecode_read cuts a stream
 * into records and checks their headers, objdecode_check tests the data of one record, and the
 * cursor functions take out fields entry by entry, a later call going on where the one before
 * stopped. objdecode_checkStream joins reading and checking for a whole stream. The model is
 * passed along so that errors have a list to go to, and the tables that expect an error code clear
 * that list before a case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objcmplx.h"
#include "objcode.h"
#include "objdecode.h"
#include "recbytes.h"

namespace {

struct ObjDecode : ::testing::Test {
    objcode_t *model = objcode_new();
    ~ObjDecode() override { objcode_free(model); }
    uint32_t last() { return objcode_getLastError(model); }
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
    objerr_entry_t error(uint32_t i) { return objerr_get(objcode_getErrors(model), i); }
};

// --- Reading records from a stream ---

struct ReadCase {
    const char *what;
    std::vector<uint8_t> bytes;
    objdecode_status_t status;
    uint32_t error;
    // What it holds depends on the code: the file position of the cut field for 7, 8 and 9, the
    // record type for 4, the length for 5. Cut data gives 3 whether none or one of its bytes is
    // there, since 3 is where the data begins.
    uint32_t number; // the error's first number
};

TEST_F(ObjDecode, ReadRefusesDamagedHeadersAndData)
{
    const std::vector<uint8_t> end = RecBytes().u16(0).record(OBJ_REC_END);
    // Type and length are checked before data is read: type 24 and length 513 have no data behind
    // them, yet give 4 and 5 and not 9. Lengths are little-endian, so 0x00, 0x02 is 512, the
    // largest allowed, and 0x01, 0x02 is 513. A stream with nothing left is EOF, but one byte of a
    // header is enough to make it an error.
    const ReadCase cases[] = {
        {"empty stream", {}, OBJDECODE_EOF, 0, 0},
        {"inside the length", {0x02}, OBJDECODE_ERROR, 7, 0},
        {"inside the type", {0x02, 0x00}, OBJDECODE_ERROR, 8, 2},
        {"type 24", {0x00, 0x00, 24}, OBJDECODE_ERROR, 4, 24},
        {"type 0", {0x02, 0x00, 0, 0, 0}, OBJDECODE_ERROR, 4, 0},
        {"length 513", {0x01, 0x02, OBJ_REC_LR_TEXT}, OBJDECODE_ERROR, 5, 513},
        {"cut after the header", {0x02, 0x00, OBJ_REC_END}, OBJDECODE_ERROR, 9, 3},
        {"cut inside the data", {0x02, 0x00, OBJ_REC_END, 0}, OBJDECODE_ERROR, 9, 3},
        {"length 512", concat({{0x00, 0x02, OBJ_REC_LR_TEXT}, std::vector<uint8_t>(512, 'x')}), OBJDECODE_RECORD,
         0, 0},
        {"whole END", end, OBJDECODE_RECORD, 0, 0},
    };
    for (const ReadCase &c : cases) {
        objcode_clearErrors(model);
        FILE *f = stream_of(c.bytes);
        objdecode_record_t rec;
        EXPECT_EQ(objdecode_read(f, model, &rec), c.status) << c.what;
        EXPECT_EQ(last(), c.error) << c.what;
        if (c.error) {
            EXPECT_EQ(error(0).number, c.number) << c.what;
        }
        fclose(f);
    }
}

TEST_F(ObjDecode, ReadPositionsCountFromTheStream)
{
    // The END record fills positions 0 to 4 and the next header 5 to 7, so the second record's
    // data begins at 8. The header promises 4 bytes and 1 is there; the error gives the position
    // in the whole stream, not within the record.
    std::vector<uint8_t> bytes = concat({RecBytes().u16(0).record(OBJ_REC_END), {0x04, 0x00, OBJ_REC_TEXT, 1}});
    FILE *f = stream_of(bytes);
    objdecode_record_t rec;
    ASSERT_EQ(objdecode_read(f, model, &rec), OBJDECODE_RECORD);
    EXPECT_EQ(rec.type, OBJ_REC_END);
    EXPECT_EQ(rec.length, 2u);
    EXPECT_EQ(rec.position, 0);
    ASSERT_EQ(objdecode_read(f, model, &rec), OBJDECODE_ERROR);
    EXPECT_EQ(last(), 9u);
    objerr_entry_t e = error(0);
    EXPECT_STREQ(objerr_toString(&e), "IO error with object-code record data: file pos 8");
    fclose(f);
    // A null stream is an error with code 1 and not EOF, so a reading loop cannot take it for an
    // empty object.
    EXPECT_EQ(objdecode_read(nullptr, model, &rec), OBJDECODE_ERROR);
    EXPECT_EQ(last(), 1u);
}

// --- Checking the data of one record ---

struct CheckCase {
    const char *what;
    unsigned type;
    RecBytes data;
    uint32_t error; // 0: valid
};

// Postfix form: the operands x and 5 come first, then the operator that takes both. OBJ_CMPLX_END
// closes the expression and is needed because no length is stored.
RecBytes complex_x_plus_5()
{
    return RecBytes().u8(OBJ_CMPLX_NAME).str("x").u8(OBJ_CMPLX_VAL).u32(5).u8(OBJ_CMPLX_ADD).u8(OBJ_CMPLX_END);
}

// One sub-record of each sub-type from 1 to 9. No length or separator stands between them, so the
// decoder must know the layout of one to find the next, and a wrong size would shift the rest.
// Sub-type 8 is the one without a name.
RecBytes all_fninfo()
{
    return RecBytes()
        .u8(1).str("f").str("g")
        .u8(2).str("f").str("g")
        .u8(3).str("f").u16(7)
        .u8(4).str("f")
        .u8(5).str("f").u32(4).u32(2)
        .u8(6).str("main")
        .u8(7).str("f").u16(8)
        .u8(8).u16(1).u16(2)
        .u8(9).str("f").str("g");
}

TEST_F(ObjDecode, CheckRecordData)
{
    const uint8_t name_rel = OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2);
    // Too little data gives 11. Too much depends on the record: PSECT ignores an extra byte and
    // SIGNAT refuses it with 5, while in a list of entries such as RELOC the byte begins another
    // entry that is cut short, again 11. XPSECT may stop after the name or the class, but a string
    // once begun needs its terminator. Relocation kind 11 and size 0 pass here and are refused
    // with 55 and 56 when objcode_read handles them.
    const CheckCase cases[] = {
        {"TEXT without bytes is absolute", OBJ_REC_TEXT, RecBytes().u32(0).str(""), 0},
        {"TEXT with bytes", OBJ_REC_TEXT, RecBytes().u32(0x10).str("code").raw("\x01\x02"), 0},
        {"TEXT of no data", OBJ_REC_TEXT, RecBytes(), 11},
        {"TEXT psect unterminated", OBJ_REC_TEXT, RecBytes().u32(0).raw("ab"), 11},
        {"PSECT with an extra byte", OBJ_REC_PSECT, RecBytes().u16(0x10).str("p").u8(9), 0},
        {"PSECT name unterminated", OBJ_REC_PSECT, RecBytes().u16(0x10).raw("pq"), 11},
        {"RELOC of three kinds", OBJ_REC_RELOC,
         RecBytes().u16(0).u8(name_rel).str("x").u16(2).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_ABS, 1)).u8(0).u16(4)
             .u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).append(complex_x_plus_5()),
         0},
        {"RELOC kind 11 and size 0 wait for the model", OBJ_REC_RELOC,
         RecBytes().u16(0).u8(OBJ_RELOC_TYPESIZE(11, 0)).u8(0), 0},
        {"RELOC with a trailing byte", OBJ_REC_RELOC, RecBytes().u16(0).u8(name_rel).str("x").u8(1), 11},
        {"RELOC empty name", OBJ_REC_RELOC, RecBytes().u16(0).u8(name_rel).str("").u8(0), 1},
        {"RELOC complex code 161", OBJ_REC_RELOC,
         RecBytes().u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(161).u8(0), 54},
        {"RELOC complex unclosed", OBJ_REC_RELOC,
         RecBytes().u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(OBJ_CMPLX_LOCCTR), 11},
        {"LR_RELOC entry", OBJ_REC_LR_RELOC, RecBytes().u32(0x1234).u8(0).u8(name_rel).u8(4).str("x"), 0},
        {"LR_RELOC cut", OBJ_REC_LR_RELOC, RecBytes().u32(0x1234).u8(0).u8(name_rel).u8(4).raw("xy"), 11},
        {"SYM global extern", OBJ_REC_SYM, RecBytes().u32(1).u16(0x10 | OBJ_SYM_EXTERN).str("text").str("main"), 0},
        {"SYM two entries", OBJ_REC_SYM, RecBytes().u32(1).u16(0).str("").str("a").u32(2).u16(7).str("").str("b"),
         0},
        {"SYM global register name", OBJ_REC_SYM, RecBytes().u32(1).u16(0x10 | OBJ_SYM_REGNAM).str("").str("r"),
         13},
        {"SYM global file name", OBJ_REC_SYM, RecBytes().u32(1).u16(0x10 | OBJ_SYM_FILNAM).str("").str("f.c"), 13},
        {"SYM empty name", OBJ_REC_SYM, RecBytes().u32(1).u16(0).str("text").str(""), 1},
        {"SYM name unterminated", OBJ_REC_SYM, RecBytes().u32(1).u16(0).str("text").raw("nm"), 11},
        {"XSYM", OBJ_REC_XSYM, RecBytes().u32(1).u16(0).u16(3).str("").str("s"), 0},
        {"START", OBJ_REC_START, RecBytes().u32(0x100).str(""), 0},
        {"SEGSTART", OBJ_REC_SEGSTART, RecBytes().u32(0x100).str("p"), 0},
        {"END", OBJ_REC_END, RecBytes().u16(0), 0},
        {"END of one byte", OBJ_REC_END, RecBytes().u8(0), 11},
        {"IDENT", OBJ_REC_IDENT, RecBytes().u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str("m").u8(3).u8(11), 0},
        {"IDENT 32-bit order 0 1 2 2", OBJ_REC_IDENT,
         RecBytes().u8(0).u8(1).u8(2).u8(2).u8(0).u8(1).str("m").u8(3).u8(11), 6},
        {"IDENT 16-bit order 1 1", OBJ_REC_IDENT,
         RecBytes().u8(0).u8(1).u8(2).u8(3).u8(1).u8(1).str("m").u8(3).u8(11), 6},
        {"IDENT without its minor version", OBJ_REC_IDENT,
         RecBytes().u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str("machine").u8(3), 11},
        {"XPSECT full", OBJ_REC_XPSECT,
         RecBytes().u32(0).u16(0).u16(0).u8(1).u8(0).u8(0).u8(0).str("p").str("CODE").str("q"), 0},
        {"XPSECT ends after the class", OBJ_REC_XPSECT,
         RecBytes().u32(0).u16(1).u16(0).u8(1).u8(2).u8(0).u8(0).str("p").str("CODE"), 0},
        {"XPSECT ends after the name", OBJ_REC_XPSECT,
         RecBytes().u32(0).u16(1).u16(0).u8(1).u8(2).u8(0).u8(0).str("pq"), 0},
        {"XPSECT class unterminated", OBJ_REC_XPSECT,
         RecBytes().u32(0).u16(1).u16(0).u8(1).u8(2).u8(0).u8(0).str("p").raw("CO"), 11},
        {"SEGMENT two entries", OBJ_REC_SEGMENT,
         RecBytes().u32(8).u32(0x100).u16(1).u16(0).u32(0x200).str("s").u32(8).u32(0).u16(1).u16(0).u32(0).str("t"),
         0},
        {"SEGMENT empty name", OBJ_REC_SEGMENT, RecBytes().u32(8).u32(0x100).u16(1).u16(0).u32(0x200).str("").u8(0),
         1},
        {"SEGMENT partial second entry", OBJ_REC_SEGMENT,
         RecBytes().u32(8).u32(0x100).u16(1).u16(0).u32(0x200).str("s").u32(8), 11},
        {"SIGNAT", OBJ_REC_SIGNAT, RecBytes().u16(0x4321).str("f"), 0},
        {"SIGNAT with an extra byte", OBJ_REC_SIGNAT, RecBytes().u16(0x4321).str("f").u8(0), 5},
        {"FNINFO of every sub-type", OBJ_REC_FNINFO, all_fninfo(), 0},
        {"FNINFO sub-type 10", OBJ_REC_FNINFO, RecBytes().u8(10).str("f"), 19},
        {"FNINFO sub-type 0", OBJ_REC_FNINFO, RecBytes().u8(4).str("f").u8(0).u8(0), 19},
        {"FNINFO FNSIGARG cut", OBJ_REC_FNINFO, RecBytes().u8(8).u16(1).u8(2), 11},
        {"FNCONF", OBJ_REC_FNCONF, RecBytes().str("").str("?a").str("?").u16(4), 0},
        {"FNCONF with an extra byte", OBJ_REC_FNCONF, RecBytes().str("d").str("l").str("a").u16(4).u8(0), 5},
        {"PSECTLIM", OBJ_REC_PSECTLIM, RecBytes().u32(0x100).fill(12).str("p"), 0},
        {"PSECTLIM with an extra byte", OBJ_REC_PSECTLIM, RecBytes().u32(0x100).fill(12).str("p").u8(0), 5},
        {"LISTRELOC", OBJ_REC_LISTRELOC, RecBytes().str("a.rlf").str("a.lst"), 0},
        {"LISTRELOC one name", OBJ_REC_LISTRELOC, RecBytes().str("a.rlf").raw("a"), 11},
        {"LR_TEXT", OBJ_REC_LR_TEXT, RecBytes().raw("x"), 0},
        {"LR_TEXT empty", OBJ_REC_LR_TEXT, RecBytes(), 11},
        {"CONDEXPR empty range-check", OBJ_REC_CONDEXPR, RecBytes().u8(OBJ_CMPLX_RNG), 0},
        {"CONDEXPR", OBJ_REC_CONDEXPR, complex_x_plus_5(), 0},
        {"CONDEXPR closed before its end", OBJ_REC_CONDEXPR, RecBytes().u8(OBJ_CMPLX_END).u8(0), 5},
        {"CONDEXPR unclosed", OBJ_REC_CONDEXPR, RecBytes().u8(OBJ_CMPLX_NAME).str("x"), 11},
        {"DABS named and unnamed", OBJ_REC_DABS,
         RecBytes().u8(1).u32(0x20).u32(4).str("buf").u8(1).u32(0x30).u32(1).str(""), 0},
        {"DABS cut", OBJ_REC_DABS, RecBytes().u8(1).u32(0x20).u32(4).str("buf").u8(1).u32(0x30), 11},
        {"CODELIMIT", OBJ_REC_CODELIMIT, RecBytes().u8(0).u32(0x8000), 0},
        {"CODELIMIT of four bytes", OBJ_REC_CODELIMIT, RecBytes().u8(0).u16(0).u8(0), 11},
        {"FNALIGN", OBJ_REC_FNALIGN, RecBytes().u16(2).str("f").str("g"), 0},
        {"FNALIGN empty name", OBJ_REC_FNALIGN, RecBytes().u16(2).str("f").str(""), 1},
        {"FNALIGN name unterminated", OBJ_REC_FNALIGN, RecBytes().u16(2).str("f").raw("g"), 11},
        {"PSECTBOUND", OBJ_REC_PSECTBOUND,
         RecBytes().u8(13).u16(0x10).u32(0x10).u32(0x20).u8(1).u8(1).str("p").str("BANK0"), 0},
        {"PSECTBOUND name offset ignored", OBJ_REC_PSECTBOUND,
         RecBytes().u8(99).u16(0x10).u32(0x10).u32(0x20).u8(1).u8(1).str("p").str(""), 0},
        {"PSECTBOUND with an extra byte", OBJ_REC_PSECTBOUND,
         RecBytes().u8(13).u16(0x10).u32(0x10).u32(0x20).u8(1).u8(1).str("p").str("").u8(0), 5},
    };
    for (const CheckCase &c : cases) {
        objcode_clearErrors(model);
        // The order passed has to be the one the bytes were built with; RecBytes uses the default
        // unless its order is set.
        bool ok = objdecode_check(model, c.type, c.data.data(), c.data.size(), objbyteorder_default(), nullptr);
        EXPECT_EQ(ok, c.error == 0) << c.what;
        EXPECT_EQ(last(), c.error) << c.what;
    }
    // The type is refused first, so the code is 4 and not the 11 that missing data would give.
    EXPECT_FALSE(objdecode_check(model, 24, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(last(), 4u);
}

TEST_F(ObjDecode, TextFields)
{
    RecBytes abs = RecBytes().u32(0x300).str("");
    objdecode_cursor_t c;
    objdecode_begin(&c, abs.data(), abs.size(), nullptr, model);
    objdecode_text_t t;
    ASSERT_TRUE(objdecode_text(&c, &t));
    EXPECT_EQ(t.offset, 0x300u);
    EXPECT_STREQ(t.psect, "(abs)");
    EXPECT_EQ(t.count, 0u);
    // Without text, bytes is null and not a pointer to the end of the data, so count has to be
    // looked at first.
    EXPECT_EQ(t.bytes, nullptr);

    // The offset and the name with its terminator take 9 bytes; the remaining 3 are the text. It
    // has no length or terminator of its own, so count comes from the record size.
    RecBytes code = RecBytes().u32(2).str("code").raw("abc");
    objdecode_begin(&c, code.data(), code.size(), nullptr, model);
    ASSERT_TRUE(objdecode_text(&c, &t));
    EXPECT_STREQ(t.psect, "code");
    ASSERT_EQ(t.count, 3u);
    EXPECT_EQ(t.bytes[2], 'c');
    EXPECT_EQ(objdecode_left(&c), 0u);
}

struct XpsectCase {
    const char *what;
    RecBytes data;
    // The value expected after decoding, not the one in the record: a reloc or delta of 0 is read
    // as 1.
    uint16_t reloc;
    uint8_t delta;
    const char *cls;
    const char *with;
};

TEST_F(ObjDecode, XpsectFieldsAndDefaults)
{
    // Builds the 12 fixed bytes and the name. Only reloc and delta vary, so the loop compares the
    // other fields with constants.
    auto fixed = [](unsigned reloc, unsigned delta) {
        return RecBytes().u32(0x40).u16(reloc).u16(3).u8(1).u8(delta).u8(0).u8(5).str("p");
    };
    // An empty class or with name counts as one left out: both decode to null, which leaves users
    // of the fields one form to test for.
    const XpsectCase cases[] = {
        {"reloc and delta 0", fixed(0, 0).str("CODE").str("q"), 1, 1, "CODE", "q"},
        {"ends after the name", fixed(2, 2), 2, 2, nullptr, nullptr},
        {"ends after the class", fixed(2, 2).str("CODE"), 2, 2, "CODE", nullptr},
        {"empty class and with", fixed(4, 1).str("").str(""), 4, 1, nullptr, nullptr},
    };
    for (const XpsectCase &x : cases) {
        objdecode_cursor_t c;
        objdecode_begin(&c, x.data.data(), x.data.size(), nullptr, model);
        objdecode_xpsect_t p;
        ASSERT_TRUE(objdecode_xpsect(&c, &p)) << x.what;
        EXPECT_EQ(p.size, 0x40u);
        EXPECT_EQ(p.selector, 3);
        EXPECT_EQ(p.space, 1);
        EXPECT_EQ(p.type, 5);
        EXPECT_STREQ(p.name, "p");
        EXPECT_EQ(p.reloc, x.reloc) << x.what;
        EXPECT_EQ(p.delta, x.delta) << x.what;
        if (x.cls) {
            EXPECT_STREQ(p.cls, x.cls) << x.what;
        } else {
            EXPECT_EQ(p.cls, nullptr) << x.what;
        }
        if (x.with) {
            EXPECT_STREQ(p.with, x.with) << x.what;
        } else {
            EXPECT_EQ(p.with, nullptr) << x.what;
        }
    }
}

TEST_F(ObjDecode, SymbolEntryFields)
{
    // The type sits in the low 4 bits of the 16-bit word and the flags above it, so 0x10 |
    // OBJ_SYM_EXTERN splits into that type and flag 0x10. The first entry spells (abs) out and the
    // second leaves the psect empty; both must decode alike.
    RecBytes b = RecBytes().u32(0x1234).u16(0x10 | OBJ_SYM_EXTERN).raw("(abs)").u8(0).str("ext").u32(9).u16(0)
                     .str("").str("n");
    objdecode_cursor_t c;
    objdecode_begin(&c, b.data(), b.size(), nullptr, model);
    objdecode_sym_t s;
    ASSERT_TRUE(objdecode_sym(&c, false, &s));
    EXPECT_EQ(s.value, 0x1234u);
    EXPECT_EQ(s.type, unsigned(OBJ_SYM_EXTERN));
    EXPECT_EQ(s.flags, 0x10u);
    EXPECT_STREQ(s.psect, "(abs)");
    EXPECT_STREQ(s.name, "ext");
    ASSERT_TRUE(objdecode_sym(&c, false, &s));
    EXPECT_STREQ(s.psect, "(abs)");
    EXPECT_STREQ(s.name, "n");
    EXPECT_EQ(objdecode_left(&c), 0u);
}

TEST_F(ObjDecode, SegmentEntryFields)
{
    // The 16-bit 0 after the selector is not compared below, but it has to be there: origin is
    // read from byte 12, after 4 + 4 + 2 + 2 bytes.
    RecBytes b = RecBytes().u32(0x80).u32(0x100).u16(5).u16(0).u32(0x200).str("seg");
    objdecode_cursor_t c;
    objdecode_begin(&c, b.data(), b.size(), nullptr, model);
    objdecode_seg_t s;
    ASSERT_TRUE(objdecode_segment(&c, &s));
    EXPECT_EQ(s.size, 0x80u);
    EXPECT_EQ(s.base, 0x100u);
    EXPECT_EQ(s.selector, 5);
    EXPECT_EQ(s.origin, 0x200u);
    EXPECT_STREQ(s.name, "seg");
}

TEST_F(ObjDecode, FninfoSigargIsFiveBytes)
{
    RecBytes b = RecBytes().u8(OBJ_FNINFO_FNSIGARG).u16(0x11).u16(0x22).u8(OBJ_FNINFO_FNROOT).str("main");
    objdecode_cursor_t c;
    objdecode_begin(&c, b.data(), b.size(), nullptr, model);
    objdecode_fninfo_t f;
    ASSERT_TRUE(objdecode_fninfo(&c, &f));
    // One sub-type byte and two 16-bit signatures. With any other size the next call would start
    // at the wrong byte and not find FNROOT and main.
    EXPECT_EQ(c.pos, 5u);
    EXPECT_EQ(f.callerSignature, 0x11);
    EXPECT_EQ(f.signature, 0x22);
    ASSERT_TRUE(objdecode_fninfo(&c, &f));
    EXPECT_EQ(f.type, unsigned(OBJ_FNINFO_FNROOT));
    EXPECT_STREQ(f.name1, "main");
}

TEST_F(ObjDecode, RelocationEntryFields)
{
    // A listing relocation has 32-bit data, an 8-bit offset, one byte for kind and size, the digit
    // count and then its target. A RELOC entry has a 16-bit offset instead and neither data nor
    // digits.
    RecBytes b = RecBytes().u32(0xCAFE).u8(3).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 2)).u8(6);
    const RecBytes expr = complex_x_plus_5();
    b.append(expr);
    objdecode_cursor_t c;
    objdecode_begin(&c, b.data(), b.size(), nullptr, model);
    objdecode_reloc_t r;
    ASSERT_TRUE(objdecode_reloc(&c, true, &r));
    EXPECT_EQ(r.data, 0xCAFEu);
    EXPECT_EQ(r.offset, 3u);
    EXPECT_EQ(r.kind, unsigned(OBJ_RELOC_COMPLEX));
    EXPECT_EQ(r.size, 2u);
    EXPECT_EQ(r.digits, 6u);
    // The operand that came last is printed first, hence 5 before x, and the number is shown in
    // hexadecimal.
    EXPECT_STREQ(objcmplx_toString(r.complex), "(0x5 + x)");
    EXPECT_EQ(objdecode_left(&c), 0u);
    // The decoded expression is the caller's to free.
    objcmplx_free(r.complex);
}

struct IdentCase {
    const char *machine;
    const char *name;
    const char *arch;
    const char *isa;
};

TEST_F(ObjDecode, IdentMachineString)
{
    // The string is split at colons and empty parts are skipped, so :a makes a the machine. After
    // that, a part with ISA= sets isa and another part sets arch; the first of either wins, so a1
    // stays when a2 follows and i when j follows. ISA without a value sets nothing, and =a with no
    // key counts as arch a. An empty string gives an empty machine and not null.
    const IdentCase cases[] = {
        {"m:a:ISA=i", "m", "a", "i"}, {"m:ISA", "m", nullptr, nullptr}, {"m:a1:a2", "m", "a1", nullptr},
        {":a", "a", nullptr, nullptr}, {"m::=a", "m", "a", nullptr},    {"m:ISA=i:ISA=j:a", "m", "a", "i"},
        {"m", "m", nullptr, nullptr},  {"", "", nullptr, nullptr},
    };
    for (const IdentCase &c : cases) {
        // Six bytes of byte order lead, then the string and version 3.11. The numbers are single
        // bytes, so the record can be decoded before any order is known; objdecode_ident takes
        // none.
        RecBytes b = RecBytes().u8(3).u8(2).u8(1).u8(0).u8(1).u8(0).str(c.machine).u8(3).u8(11);
        objdecode_ident_t id;
        ASSERT_TRUE(objdecode_ident(model, b.data(), b.size(), &id)) << c.machine;
        EXPECT_STREQ(id.machine, c.name) << c.machine;
        if (c.arch)
            EXPECT_STREQ(id.arch, c.arch) << c.machine;
        else
            EXPECT_EQ(id.arch, nullptr) << c.machine;
        if (c.isa)
            EXPECT_STREQ(id.isa, c.isa) << c.machine;
        else
            EXPECT_EQ(id.isa, nullptr) << c.machine;
        EXPECT_EQ(id.major, 3);
        EXPECT_EQ(id.minor, 11);
        EXPECT_EQ(id.order.order32[0], 3);
        EXPECT_EQ(id.order.order16[0], 1);
    }
}

// --- Whole streams ---

TEST_F(ObjDecode, BigEndianIdentKeepsLittleEndianHeaders)
{
    // A copy is changed, since other tests use the order behind this pointer as the default.
    objbyteorder_t big = *objbyteorder_default();
    objbyteorder_set32(&big, 3, 2, 1, 0);
    objbyteorder_set16(&big, 1, 0);

    RecBytes sym;
    sym.order = &big;
    sym.u32(0x11223344).u16(0x10 | OBJ_SYM_EXTERN).str("").str("s");
    // The order in the IDENT applies to record data, while headers stay little-endian. Read the
    // wrong way, the length 0x0105, or 261, would become 1281, above the limit of 512, and the
    // stream would be refused.
    std::vector<uint8_t> stream = concat({
        RecBytes().u8(3).u8(2).u8(1).u8(0).u8(1).u8(0).str("m").u8(3).u8(11).record(OBJ_REC_IDENT),
        sym.record(OBJ_REC_SYM),
        RecBytes().fill(0x105, 'x').record(OBJ_REC_LR_TEXT), // length 0x0105 must not read as 0x0501
        RecBytes().u16(0).record(OBJ_REC_END),
    });
    // Shows that the builder did write the high byte first; in the default order this byte would
    // be 0x44 and the test would prove nothing.
    EXPECT_EQ(sym.b[0], 0x11);
    FILE *f = stream_of(stream);
    EXPECT_TRUE(objdecode_checkStream(f, model));
    EXPECT_EQ(errors(), 0u);
    fclose(f);

    objdecode_cursor_t c;
    // The stream check returns no values, so the fields are decoded once more, with the order
    // given to the cursor by hand.
    objdecode_begin(&c, sym.data(), sym.size(), &big, model);
    objdecode_sym_t s;
    ASSERT_TRUE(objdecode_sym(&c, false, &s));
    EXPECT_EQ(s.value, 0x11223344u);
    EXPECT_EQ(s.type, unsigned(OBJ_SYM_EXTERN));
    EXPECT_EQ(s.flags, 0x10u);
}

TEST_F(ObjDecode, StreamStopsAtTheFirstBadRecord)
{
    // The TEXT record has a well-formed header with a length of 0; what it lacks is the offset and
    // psect name, hence code 11.
    std::vector<uint8_t> stream = concat({
        RecBytes().u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str("m").u8(3).u8(11).record(OBJ_REC_IDENT),
        RecBytes().record(OBJ_REC_TEXT),
        RecBytes().u16(0).record(OBJ_REC_END),
    });
    FILE *f = stream_of(stream);
    EXPECT_FALSE(objdecode_checkStream(f, model));
    EXPECT_EQ(errors(), 1u);
    EXPECT_EQ(last(), 11u);
    fclose(f);
}

} // namespace
