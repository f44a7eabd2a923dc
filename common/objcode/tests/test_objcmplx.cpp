/*
 * Checks expressions kept as a postfix list of operations: building, measuring, copying, decoding
 * from record bytes and printing as infix text. Tests describe operations with small helpers, and
 * build() appends them to an expression that belongs to a model. Failures are not thrown but
 * recorded in that model, where the tests read the last error number. An expression always has a
 * closing operation, which counts in its length and in its number of operations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objcmplx.h"
#include "objcode.h"
#include "recbytes.h"
#include "stringcache.h"

namespace {

// One operation as a test writes it: code with its value or string.
struct Op {
    // The code decides which of the other two fields is used, so the helpers below leave the
    // unused one at zero or null.
    uint32_t code;
    uint32_t value = 0;
    const char *s = nullptr;
};

Op val(uint32_t v) { return {OBJ_CMPLX_VAL, v, nullptr}; }
Op name(const char *n) { return {OBJ_CMPLX_NAME, 0, n}; }
Op op(uint32_t code) { return {code, 0, nullptr}; }
Op str(uint32_t code, const char *s) { return {code, 0, s}; }

// Picks the overload by what the code carries. Codes without an operand, unknown ones included,
// take the plain form. The result is the number of bytes added, or 0 on refusal.
uint32_t add(objcmplx_t *e, const Op &o)
{
    if (objcmplx_codeHasValue(o.code))
        return objcmplx_addOp(e, o.code, o.value);
    if (objcmplx_codeHasString(o.code))
        return objcmplx_addOp(e, o.code, o.s);
    return objcmplx_addOp(e, o.code);
}

// Results of the single appends are ignored, so a refused operation is simply absent from the
// expression. The caller frees the result, and does so before the fixture frees the model.
objcmplx_t *build(objcode_t *m, const std::vector<Op> &ops)
{
    objcmplx_t *e = objcmplx_new(m);
    for (const Op &o : ops)
        add(e, o);
    return e;
}

// Each test gets its own model, so error counts start from nothing. The expressions use the model
// for their errors and must be freed first.
struct Fixture : ::testing::Test {
    objcode_t *model = objcode_new();
    ~Fixture() override { objcode_free(model); }
    uint32_t errors() { return objerr_count(objcode_getErrors(model)); }
    uint32_t last() { return objcode_getLastError(model); }
};

using ObjCmplx = Fixture;

TEST_F(ObjCmplx, NewExpressionIsAnEmptyEnd)
{
    objcmplx_t *e = objcmplx_new(model);
    EXPECT_EQ(objcmplx_getLength(e), 1u);
    EXPECT_EQ(objcmplx_countOps(e), 1u);
    EXPECT_EQ(objcmplx_getOp(e, 0), 0u);
    EXPECT_EQ(objcmplx_getOpSize(e, 0), 1u);
    EXPECT_FALSE(objcmplx_isRangeCheck(e));
    EXPECT_EQ(objcmplx_toString(e), nullptr);
    // Index 1 is past the single closing operation. The answer is UINT32_MAX rather than 0,
    // because 0 is the valid code of the end operation.
    EXPECT_EQ(objcmplx_getOp(e, 1), UINT32_MAX);
    EXPECT_EQ(last(), 10u);
    objcmplx_free(e);
}

// A null text means that the expression must have no infix form, so null is itself the expected
// result.
struct InfixCase {
    std::vector<Op> ops;
    const char *text; // none: no text form
};

// The operand added last is the left one: x, 5, ADD prints as "(0x5 + x)". For BITF a value
// operand added first is split into halves, so 0x00030002 prints as position 2 and width 3 in
// "bitf(f,2,3)"; in the other order it is printed whole. Expressions with too few operands or with
// codes that have no text form give null.
TEST_F(ObjCmplx, InfixText)
{
    const InfixCase cases[] = {
        {{name("x"), val(5), op(OBJ_CMPLX_ADD), op(OBJ_CMPLX_END)}, "(0x5 + x)"},
        {{name("a"), name("b"), op(OBJ_CMPLX_RNG)}, "range(sext(b) > sext(a))"},
        {{val(0x00030002), name("f"), op(OBJ_CMPLX_BITF)}, "bitf(f,2,3)"},
        {{name("f"), val(0x00030002), op(OBJ_CMPLX_BITF)}, "bitf(0x30002,f)"},
        {{str(OBJ_CMPLX_KEY, "k")}, "key(\"k\")"},
        {{name("x"), str(OBJ_CMPLX_KEY, "k")}, "key(\"k\",x)"},
        {{name("x"), op(OBJ_CMPLX_LOW)}, "low(x)"},
        {{name("x"), op(OBJ_CMPLX_CPL)}, "~(x)"},
        {{val(1), op(OBJ_CMPLX_NEG)}, "-(0x1)"},
        {{name("b"), name("a"), op(OBJ_CMPLX_SUB)}, "(a - b)"},
        {{name("b"), name("a"), op(OBJ_CMPLX_OR)}, "(a | b)"},
        {{name("b"), name("a"), op(OBJ_CMPLX_SHR)}, "(a +>> b)"},
        {{name("b"), name("a"), op(OBJ_CMPLX_ASHR)}, "(a ->> b)"},
        {{op(OBJ_CMPLX_LOCCTR)}, "$"},
        {{str(OBJ_CMPLX_PSECT, "text")}, "text"},
        {{str(OBJ_CMPLX_DEFD, "s")}, "defined(s)"},
        {{str(OBJ_CMPLX_RPSECT, "p")}, "rel(p)"},
        {{str(OBJ_CMPLX_RNAME, "s")}, "rel(s)"},
        {{str(OBJ_CMPLX_RSPSECT, "p")}, "seg(p)"},
        {{str(OBJ_CMPLX_RSNAME, "s")}, "seg(s)"},
        {{str(OBJ_CMPLX_STRING, "hi")}, "string(\"hi\")"},
        {{str(OBJ_CMPLX_KEY, "k"), name("b"), name("a"), op(OBJ_CMPLX_RNG)}, "range(sext(a) > sext(b))"},
        // Nested: (y + (x * 2)) written postfix with right operands first.
        {{val(2), name("x"), op(OBJ_CMPLX_MUL), name("y"), op(OBJ_CMPLX_ADD)}, "(y + (x * 0x2))"},
        {{name("x"), op(OBJ_CMPLX_TFWD)}, nullptr},
        {{op(OBJ_CMPLX_DOUBLE)}, nullptr},
        {{name("x"), op(OBJ_CMPLX_TBACK), op(OBJ_CMPLX_LOW)}, nullptr},
        {{op(40)}, nullptr},
        {{op(OBJ_CMPLX_LOW)}, nullptr},                    // unary at index 0
        {{name("x"), op(OBJ_CMPLX_ADD)}, nullptr},         // binary needs two operands
        {{name("a"), op(OBJ_CMPLX_RNG)}, nullptr},         // range needs two operations
        {{op(OBJ_CMPLX_RNG)}, nullptr},
    };
    for (const InfixCase &c : cases) {
        objcmplx_t *e = build(model, c.ops);
        const char *text = objcmplx_toString(e);
        if (c.text)
            EXPECT_STREQ(text, c.text);
        else
            EXPECT_EQ(text, nullptr) << "got " << text;
        objcmplx_free(e);
    }
}

TEST_F(ObjCmplx, LengthsAndOperations)
{
    // The name takes 1 + 2 = 3 bytes, the value 1 + 4 = 5, and ADD and the end 1 each, which makes
    // 10 bytes in 4 operations.
    objcmplx_t *e = build(model, {name("x"), val(5), op(OBJ_CMPLX_ADD)});
    EXPECT_EQ(objcmplx_getLength(e), 10u);
    EXPECT_EQ(objcmplx_countOps(e), 4u);
    EXPECT_EQ(objcmplx_getOp(e, 3), 0u);
    EXPECT_EQ(objcmplx_getOpSize(e, 0), 3u);
    EXPECT_EQ(objcmplx_getOpSize(e, 1), 5u);
    EXPECT_EQ(objcmplx_getOpSize(e, 3), 1u);
    EXPECT_TRUE(objcmplx_hasStringOperand(e, 0));
    EXPECT_STREQ(objcmplx_getStringOperand(e, 0), "x");
    EXPECT_TRUE(objcmplx_hasValueOperand(e, 1));
    EXPECT_EQ(objcmplx_getValueOperand(e, 1), 5u);
    EXPECT_FALSE(objcmplx_hasStringOperand(e, 3));
    EXPECT_EQ(errors(), 0u);
    EXPECT_EQ(objcmplx_getOpSize(e, 4), 0u);
    EXPECT_EQ(last(), 10u);

    // RNG takes the place of the closing operation, so it is found at index 2, directly after the
    // two names. Clearing brings back the ordinary end.
    objcmplx_t *r = build(model, {name("a"), name("b"), op(OBJ_CMPLX_RNG)});
    EXPECT_EQ(objcmplx_getOp(r, 2), 18u);
    EXPECT_TRUE(objcmplx_isRangeCheck(r));
    objcmplx_clear(r);
    EXPECT_EQ(objcmplx_getLength(r), 1u);
    EXPECT_FALSE(objcmplx_isRangeCheck(r));
    objcmplx_free(r);
    objcmplx_free(e);
}

TEST_F(ObjCmplx, RefusedOperations)
{
    objcmplx_t *e = objcmplx_new(model);
    // A refused code adds nothing and is kept with the error as its number. Code 40 further down
    // has no name or symbol but is still accepted, as one byte, and merely prevents the text form.
    EXPECT_EQ(objcmplx_addOp(e, 161), 0u);
    EXPECT_EQ(last(), 54u);
    EXPECT_EQ(objerr_get(objcode_getErrors(model), 0).number, 161u);
    EXPECT_EQ(objcmplx_addOp(e, OBJ_CMPLX_NAME, ""), 0u);
    EXPECT_EQ(last(), 1u);
    EXPECT_EQ(objcmplx_addOp(e, OBJ_CMPLX_KEY, static_cast<const char *>(nullptr)), 0u);
    EXPECT_EQ(objcmplx_countOps(e), 1u);
    EXPECT_EQ(objcmplx_getLength(e), 1u);

    EXPECT_EQ(objcmplx_addOp(e, 40), 1u);
    EXPECT_STREQ(objcmplx_opName(40), "unknown");
    EXPECT_EQ(objcmplx_opSymbol(40), nullptr);
    EXPECT_EQ(objcmplx_toString(e), nullptr);
    objcmplx_free(e);
}

// The direct appends build what addOp builds, and refuse what it refuses.
TEST_F(ObjCmplx, ValueAndInternedAppendsMatchAddOp)
{
    objcmplx_t *a = build(model, {val(255), val(1), str(OBJ_CMPLX_PSECT, "text"), op(OBJ_CMPLX_SHR), op(OBJ_CMPLX_AND)});
    objcmplx_t *b = objcmplx_new(model);
    EXPECT_EQ(objcmplx_addValue(b, 255), 5u);
    EXPECT_EQ(objcmplx_addValue(b, 1), 5u);
    // The string comes from the string cache, as this call takes an interned one. "text" counts 1
    // + 4 + 1 = 6 bytes.
    EXPECT_EQ(objcmplx_addInterned(b, OBJ_CMPLX_PSECT, strcache_dup("text")), 6u);
    EXPECT_EQ(objcmplx_addInterned(b, OBJ_CMPLX_SHR, nullptr), 1u);
    objcmplx_addOp(b, OBJ_CMPLX_AND);
    EXPECT_EQ(objcmplx_getLength(b), objcmplx_getLength(a));
    EXPECT_STREQ(objcmplx_toString(b), objcmplx_toString(a));
    EXPECT_EQ(objcmplx_addInterned(b, OBJ_CMPLX_NAME, ""), 0u);
    EXPECT_EQ(last(), 1u);
    // Five operations and the closing one: the refused empty name has added nothing.
    EXPECT_EQ(objcmplx_countOps(b), 6u);
    objcmplx_free(a);
    objcmplx_free(b);
}

TEST_F(ObjCmplx, CopyKeepsOperationsAndClosing)
{
    // Covers the kinds of operand side by side: a string, a value of zero, a name, and the
    // range-check closing that a copy must not replace with a plain end.
    objcmplx_t *r = build(model, {str(OBJ_CMPLX_KEY, "key"), val(0), name("v"), op(OBJ_CMPLX_RNG)});
    objcmplx_t *c = objcmplx_copy(r);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(objcmplx_isRangeCheck(c));
    EXPECT_EQ(objcmplx_getLength(c), objcmplx_getLength(r));
    EXPECT_EQ(objcmplx_countOps(c), objcmplx_countOps(r));
    EXPECT_STREQ(objcmplx_toString(c), objcmplx_toString(r));
    objcmplx_free(c);
    objcmplx_free(r);
}

TEST(ObjCmplxCodes, ClassesAndNames)
{
    EXPECT_TRUE(objcmplx_codeIsBinary(OBJ_CMPLX_MOD));
    EXPECT_TRUE(objcmplx_codeIsBinary(OBJ_CMPLX_ASHR));
    EXPECT_FALSE(objcmplx_codeIsBinary(OBJ_CMPLX_CPL));
    EXPECT_TRUE(objcmplx_codeIsUnary(OBJ_CMPLX_ABS));
    EXPECT_TRUE(objcmplx_codeIsUnary(OBJ_CMPLX_ARM8R));
    EXPECT_FALSE(objcmplx_codeIsUnary(OBJ_CMPLX_BITF));
    EXPECT_TRUE(objcmplx_codeNamesSymbol(OBJ_CMPLX_RSNAME));
    EXPECT_FALSE(objcmplx_codeNamesSymbol(OBJ_CMPLX_KEY));
    EXPECT_FALSE(objcmplx_codeNamesSymbol(OBJ_CMPLX_STRING));
    EXPECT_TRUE(objcmplx_codeHasString(OBJ_CMPLX_STRING));
    EXPECT_FALSE(objcmplx_codeHasString(OBJ_CMPLX_VAL));
    EXPECT_STREQ(objcmplx_opName(OBJ_CMPLX_ARM8R), "ARM8R");
    EXPECT_STREQ(objcmplx_opSymbol(OBJ_CMPLX_ARM8R), "const2imm8r");
    EXPECT_STREQ(objcmplx_opSymbol(OBJ_CMPLX_OR), "|");
}

// A used count of 0 marks input that must be refused, and then the error number applies. Unlike in
// the infix table, a null text here means that the text is not compared.
struct DecodeCase {
    const char *what;
    RecBytes bytes;
    uint32_t used;       // 0: refused
    uint32_t error;      // last error after a refusal
    const char *text;    // infix of an accepted expression
};

// Decoding stops at the first closing code, so the byte 99 after it is not consumed. Input that
// ends before a closing code is refused with error 11, even if the last operation is complete:
// code 3 with its four value bytes still lacks the closing byte. A refused expression is left
// empty, with nothing but its closing operation.
TEST_F(ObjCmplx, DecodeFromRecordBytes)
{
    const DecodeCase cases[] = {
        {"name, value, add", RecBytes().u8(32).str("x").u8(3).u32(5).u8(4).u8(0), 10, 0, "(0x5 + x)"},
        {"empty range-check", RecBytes().u8(18), 1, 0, nullptr},
        {"unnamed code 24", RecBytes().u8(24).u8(0), 2, 0, nullptr},
        {"stops at the closing code", RecBytes().u8(37).u8(0).u8(99), 2, 0, "$"},
        {"code 161", RecBytes().u8(37).u8(161).u8(0), 0, 54, nullptr},
        {"empty name", RecBytes().u8(32).str("").u8(0), 0, 1, nullptr},
        {"no closing code", RecBytes().u8(37), 0, 11, nullptr},
        {"closing code would not fit after a name", RecBytes().u8(32).str("x"), 0, 11, nullptr},
        {"value cut short", RecBytes().u8(3).u8(1).u8(2), 0, 11, nullptr},
        {"value leaves no room to close", RecBytes().u8(3).u32(7), 0, 11, nullptr},
        {"unterminated name", RecBytes().u8(32).raw("abc"), 0, 11, nullptr},
        {"nothing at all", RecBytes(), 0, 11, nullptr},
    };
    for (const DecodeCase &c : cases) {
        // The model is shared by all cases, so errors of an earlier case would otherwise be
        // counted against the next one.
        objcode_clearErrors(model);
        objcmplx_t *e = objcmplx_new(model);
        uint32_t used = objcmplx_decode(e, c.bytes.data(), c.bytes.size(), objbyteorder_default());
        EXPECT_EQ(used, c.used) << c.what;
        if (c.used) {
            EXPECT_EQ(objcmplx_getLength(e), c.used) << c.what;
            EXPECT_EQ(errors(), 0u) << c.what;
            if (c.text) {
                EXPECT_STREQ(objcmplx_toString(e), c.text) << c.what;
            }
        } else {
            EXPECT_EQ(last(), c.error) << c.what;
            EXPECT_EQ(objcmplx_countOps(e), 1u) << c.what;
        }
        objcmplx_free(e);
    }
}

TEST_F(ObjCmplx, DecodeReadsValuesInTheDeclaredOrder)
{
    objbyteorder_t *big = objbyteorder_new();
    objbyteorder_set32(big, 3, 2, 1, 0);
    // Code 3 is followed by a value stored highest byte first, then by the end. Together that is 1
    // + 4 + 1 = 6 bytes.
    const uint8_t bytes[] = {3, 0x12, 0x34, 0x56, 0x78, 0};
    objcmplx_t *e = objcmplx_new(model);
    ASSERT_EQ(objcmplx_decode(e, bytes, sizeof bytes, big), 6u);
    EXPECT_EQ(objcmplx_getValueOperand(e, 0), 0x12345678u);
    objcmplx_free(e);
    objbyteorder_free(big);
}

TEST_F(ObjCmplx, LongChainsPrintWithoutExhaustingTheStack)
{
    // Each LOW wraps the expression once more, giving 200000 levels. Printing must give up with
    // null instead of recursing to that depth.
    objcmplx_t *e = build(model, {name("x")});
    for (int i = 0; i < 200000; i++)
        objcmplx_addOp(e, OBJ_CMPLX_LOW);
    EXPECT_EQ(objcmplx_toString(e), nullptr);
    objcmplx_free(e);
}

} // namespace
