/*
 * Exercises the type records of the code generator, from parsing type strings to sizing,
 * converting, qualifying and copying the resulting graphs. Inputs come from typeParse, basic or
 * arrayOf, and many checks compare record addresses, because basic types are shared and unchanged
 * results are handed back as the same record. Some outcomes depend on globals such as
 * longLongLevel, cpSize and pointGraphCompleted, so a test that needs a particular setting assigns
 * it before the call that reads it. Diagnostics are checked by counting matching text with
 * cg_count.
 */
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "cmode.h"
#include "alert.h"
#include "sym.h"

namespace {

class TypeTest : public CodegenTest {};

// The type code doubles as a symbol name. The lookup result is dereferenced at once, so the code
// must name an existing symbol.
sym_type_t *basic(const char *code)
{
    return symLookup(code)->s_type;
}

// Callers pass unqualified elements. For a qualified one typeDerive returns a T_QUAL record above
// the array, and typeSetDim would be given that record instead of the array.
sym_type_t *arrayOf(sym_type_t *elem, uint32_t n)
{
    sym_type_t *a = typeDerive(elem, T_ARRAY);
    typeSetDim(a, n);
    return a;
}

TEST_F(TypeTest, ParsesBasicPointerAndFunctionStrings)
{
    EXPECT_EQ(typeParse("ui"), basic("ui"));

    sym_type_t *p = typeParse("*uc");
    ASSERT_EQ(p->t_item, T_PTR);
    EXPECT_EQ(p->t_sub, basic("uc"));
    EXPECT_TRUE(p->t_flags & TF_PTR);
    EXPECT_EQ(p->t_ptrkind, 2u);

    sym_type_t *f = typeParse("(i");
    ASSERT_EQ(f->t_item, T_FTN);
    EXPECT_EQ(f->t_sub, type_int);
    // A function without parameters still has a list, of length zero; the copy test below appends
    // to such a list directly.
    ASSERT_NE(f->t_list, nullptr);
    EXPECT_EQ(vec_size(f->t_list), 0u);

    sym_type_t *pf = typeParse("*(v");
    ASSERT_EQ(pf->t_item, T_PTR);
    EXPECT_TRUE(pf->t_flags & TF_FTNPTR);
    ASSERT_EQ(pf->t_sub->t_item, T_FTN);
    EXPECT_EQ(pf->t_sub->t_sub, type_void);
}

// The C qualifies the pointer, the V its target.
TEST_F(TypeTest, LeadingQualifierQualifiesThePointer)
{
    sym_type_t *t = typeParse("C*Vuc");
    ASSERT_EQ(t->t_item, T_QUAL);
    EXPECT_EQ(t->t_quals, Q_CONST);
    sym_type_t *p = t->t_sub;
    ASSERT_EQ(p->t_item, T_PTR);
    ASSERT_EQ(p->t_sub->t_item, T_QUAL);
    EXPECT_EQ(p->t_sub->t_quals, Q_VOLATILE);
    EXPECT_EQ(p->t_sub->t_sub, type_uchar);
}

TEST_F(TypeTest, QualifierRunsMakeOneRecord)
{
    struct {
        const char *text;
        // Masks of a run are ORed. A repeated Q adds nothing, E alone sets both 0x4000000 and 0x2,
        // and G contributes 0, so GV leaves just the volatile bit.
        uint64_t mask;
    } cases[] = {{"QQuc", 0x2000000}, {"VCuc", 0x200002}, {"Euc", 0x4000002}, {"GVuc", Q_VOLATILE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        sym_type_t *t = typeParse(c.text);
        ASSERT_EQ(t->t_item, T_QUAL);
        EXPECT_EQ(t->t_quals, c.mask);
        EXPECT_EQ(t->t_sub, type_uchar);
    }
    EXPECT_EQ(typeQualBit('E'), 0x4000002u);
    EXPECT_EQ(typeQualBit('0'), 0u);
    EXPECT_EQ(typeQualBit('I'), 0x10u);
    EXPECT_EQ(typeQualBit('G'), 0u);
}

TEST_F(TypeTest, UnknownStructureNameBecomesATag)
{
    sym_type_t *t = typeParse("S12");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->t_item, T_STRUCT);
    sym_symbol_t *tag = symLookup("S12");
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->s_class, SDECL);
    EXPECT_EQ(t->t_tag, tag);
    // The generated name uses the serial number of the tag, not the digits in the type string.
    std::string name = "S" + std::to_string(tag->s_serial);
    EXPECT_STREQ(t->t_name, name.c_str());
    EXPECT_STREQ(tag->s_basename, name.c_str());
    // The same tag again, and qualified.
    EXPECT_EQ(typeParse("S12"), t);
    sym_type_t *c = typeParse("CS12");
    ASSERT_EQ(c->t_item, T_QUAL);
    EXPECT_EQ(c->t_sub, t);
    EXPECT_EQ(cg_count("(714)"), 0);
}

TEST_F(TypeTest, NameOfWrongClassIsReportedAndParsingGoesOn)
{
    sym_symbol_t *v = makeSym("_v", "i");
    // VAR is not a class that names a type. One diagnostic is expected, yet the pointer still gets
    // the symbol's own type, int, as its target.
    v->s_class = VAR;
    sym_type_t *t = typeParse("*_v");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->t_sub, type_int);
    EXPECT_EQ(cg_count("bad intermediate code"), 1);
}

TEST_F(TypeTest, UnknownTypeStringIsFatal)
{
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal does not
    // count as the expected failure.
    auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    set_alert_output(nullptr);
    EXPECT_EXIT(typeParse("$q"), failed, "unknown type string \"\\$q\"");
    EXPECT_EXIT(typeParse(""), failed, "unknown type string");
    // A qualifier with nothing after it fails at the end of the string, but the message quotes the
    // whole string. The backslashes are there because the expected text is a regular expression.
    EXPECT_EXIT(typeParse("*C"), failed, "unknown type string \"\\*C\"");
}

TEST_F(TypeTest, LongLongWithoutSupportWarnsOncePerPlaceAndIsLong)
{
    EXPECT_EQ(typeParse("o"), type_long);
    EXPECT_EQ(typeParse("uo"), type_ulong);
    EXPECT_EQ(typeParse("*o")->t_sub, type_long);
    // Three parses fell back to long, but they share one place and so give one warning.
    EXPECT_EQ(cg_count("(1516)"), 1);
    EXPECT_EQ(cg_count("compiler does not support 64-bit integers on the target architecture"), 1);
    EXPECT_EQ(longLongLevel & LONGLONG_USED, 0);
}

TEST_F(TypeTest, LongLongWithSupportIsUsedAndRecorded)
{
    // Only the enabled bit is set here; parsing the type must add LONGLONG_USED itself.
    longLongLevel = LONGLONG_ENABLED;
    EXPECT_EQ(typeParse("o"), type_longlong);
    EXPECT_EQ(typeParse("uo"), type_ulonglong);
    EXPECT_TRUE(longLongLevel & LONGLONG_USED);
    EXPECT_EQ(cg_count("(1516)"), 0);
}

TEST_F(TypeTest, Sizes)
{
    // Three rows of four 4-byte longs give 3 * 4 * 4 = 48.
    EXPECT_EQ(typeSize(arrayOf(arrayOf(type_long, 4), 3)), 48u);
    // A function type reports the size of its return type.
    EXPECT_EQ(typeSize(typeParse("(l")), 4u);
    EXPECT_EQ(typeSize(type_bit), 0u);
    EXPECT_EQ(typeSize(nullptr), 0u);
    EXPECT_EQ(typeSize(typeParse("CVl")), 4u);
    EXPECT_EQ(typeSize(arrayOf(type_long, 0)), 0u);
}

// A product past 32 bits must not wrap round to a small or empty object.
TEST_F(TypeTest, HugeArraySizeSaturates)
{
    EXPECT_EQ(typeSize(arrayOf(type_long, 1u << 30)), TYPE_SIZE_MAX);
    // The product is 2^40, whose low 32 bits are all zero, so plain 32-bit arithmetic would report
    // an empty object.
    EXPECT_EQ(typeSize(arrayOf(arrayOf(type_char, 1u << 20), 1u << 20)), TYPE_SIZE_MAX);
    EXPECT_EQ(typeSize(arrayOf(arrayOf(arrayOf(type_char, 0xffffffffu), 0xffffffffu), 3)), TYPE_SIZE_MAX);
    // Bits take no bytes however many there are.
    EXPECT_EQ(typeSize(arrayOf(arrayOf(type_bit, 1u << 20), 1u << 20)), 0u);
    // The largest long array that still fits: (2^30 - 1) * 4 = 0xfffffffc. One more element gives
    // 2^32 and saturates.
    EXPECT_EQ(typeSize(arrayOf(type_long, (1u << 30) - 1)), 0xfffffffcu);
}

TEST_F(TypeTest, CommonIntegralType)
{
    // Mixed signs at equal size need a wider signed type: ui 65535 and i -1 both fit only in l.
    // For ul with l the next step is o, chosen when long long is on; otherwise the result stays l.
    struct {
        const char *a, *b, *result;
        int longlong;
    } cases[] = {
        {"ui", "i", "l", 0}, {"ul", "i", "l", 0},  {"i", "ul", "l", 0},  {"c", "uc", "i", 0},
        {"uc", "ui", "ui", 0}, {"ul", "l", "l", 0}, {"ul", "l", "o", 1}, {"b", "c", "c", 0},
        {"utx", "tx", "l", 0}, {"utx", "tx", "o", 1}, {"m", "um", "o", 1}, {"utx", "c", "l", 0}, {"tx", "uc", "tx", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        longLongLevel = c.longlong ? LONGLONG_ENABLED | LONGLONG_USED : 0;
        EXPECT_EQ(typeCommonIntegral(basic(c.a), basic(c.b)), basic(c.result));
    }
}

TEST_F(TypeTest, SizeForValueAndBasicLookup)
{
    EXPECT_EQ(typeSizeForValue(255), 1u);
    EXPECT_EQ(typeSizeForValue(256), 2u);
    EXPECT_EQ(typeSizeForValue(65535), 2u);
    EXPECT_EQ(typeSizeForValue(65536), 4u);
    EXPECT_EQ(typeFindBasic(2, 1), type_int);
    // The second argument uses the class numbers typeArithClass returns, 1 for integers and 3 for
    // floating types. A size with no match gives null.
    EXPECT_EQ(typeFindBasic(3, 3), basic("f"));
    EXPECT_EQ(typeFindBasic(5, 1), nullptr);
    EXPECT_EQ(typeMaxAlignForSize(2), 0u);
}

TEST_F(TypeTest, AddingAndRemovingQualifiers)
{
    sym_type_t *c = typeAddQuals(type_uchar, Q_CONST);
    EXPECT_EQ(typeAddQuals(c, Q_CONST), c);
    EXPECT_EQ(typeAddQuals(c, 0), c);
    sym_type_t *cv = typeAddQuals(c, Q_VOLATILE);
    ASSERT_EQ(cv->t_item, T_QUAL);
    EXPECT_EQ(cv->t_sub, type_uchar); // never a qualifier over a qualifier
    EXPECT_EQ(cv->t_quals, Q_CONST | Q_VOLATILE);
    EXPECT_EQ(typeRemoveQuals(cv, Q_CONST | Q_VOLATILE), type_uchar);
    // Removing a qualifier that is absent returns the same record, not a copy.
    EXPECT_EQ(typeRemoveQuals(cv, Q_FAR), cv);
    EXPECT_EQ(typeRemoveQuals(cv, Q_CONST)->t_quals, Q_VOLATILE);
    EXPECT_EQ(typeRemoveQuals(type_uchar, Q_CONST), type_uchar);
    // Qualifiers of an element qualify the array.
    sym_type_t *a = typeDerive(c, T_ARRAY);
    ASSERT_EQ(a->t_item, T_QUAL);
    EXPECT_EQ(a->t_quals, Q_CONST);
    EXPECT_EQ(a->t_sub->t_item, T_ARRAY);
    EXPECT_EQ(a->t_sub->t_sub, type_uchar);
}

TEST_F(TypeTest, ArithmeticClassesAndShapes)
{
    EXPECT_EQ(typeArithClass(type_int), 1u);
    EXPECT_EQ(typeArithClass(typeParse("*c")), 2u);
    EXPECT_EQ(typeArithClass(typeParse("Cd")), 3u);
    EXPECT_EQ(typeArithClass(typeParse("(i")), 0u);
    EXPECT_TRUE(typeIsIntegral(basic("a")));
    EXPECT_FALSE(typeIsIntegral(basic("f")));
    EXPECT_TRUE(isBitType(type_bit));
    EXPECT_TRUE(isBoolType(basic("a")));
    EXPECT_FALSE(isBoolType(type_bit));
    EXPECT_TRUE(isPtrArrayType(arrayOf(typeParse("*c"), 3)));
    EXPECT_FALSE(isPtrArrayType(arrayOf(type_char, 3)));
    EXPECT_EQ(typeFtnArrayBase(arrayOf(typeParse("(l"), 2)), type_long);
    EXPECT_EQ(typePtrArrayBase(arrayOf(typeParse("**i"), 2)), type_int);
    EXPECT_TRUE(typeHasFtnPtr(arrayOf(typeParse("*(v"), 2)));
    // This is a function returning a pointer, which is not a pointer to a function.
    EXPECT_FALSE(typeHasFtnPtr(typeParse("(*i")));
    sym_type_t *pp = typeParse("**(i");
    EXPECT_EQ(typeFtnOfPtr(pp), pp->t_sub->t_sub);
}

// With cp=3 in a mode whose function pointers follow the (small) program
// memory, data and function pointers differ in size.
TEST_F(TypeTest, PointerToQualifiedFunctionGetsTheFunctionPointerSize)
{
    cmode_set("ovc");
    // Parsing stores the pointer size in t_size, so the mode and cpSize must be set first.
    cpSize = 3;
    EXPECT_EQ(typeParse("*uc")->t_size, 3u);
    EXPECT_EQ(typeParse("*(v")->t_size, 2u);
    // The const record between pointer and function must be looked through; otherwise the pointer
    // would get the data size, 3.
    sym_type_t *p = typeParse("*C(v");
    EXPECT_EQ(p->t_size, 2u);
    EXPECT_TRUE(p->t_flags & TF_FTNPTR);
    sym_type_t *r = typeRebuild(arrayOf(typeParse("*C(v"), 4));
    // Four function pointers of 2 bytes; the data pointer size would give 12.
    EXPECT_EQ(typeSize(r), 8u);
}

TEST_F(TypeTest, PointerSizeIsKeptUntilTheGraphIsComplete)
{
    sym_type_t *p = typeParse("*uc");
    typeSetPtrSize(p, 3);
    EXPECT_EQ(p->t_size, 2u);
    pointGraphCompleted = true;
    // The new size passes through the array to its element, changing p itself. Before the flag was
    // set, the same request left it at 2.
    typeSetPtrSize(arrayOf(p, 2), 3);
    EXPECT_EQ(p->t_size, 3u);
}

TEST_F(TypeTest, CopyKeepsLeavesAndDuplicatesLists)
{
    EXPECT_EQ(typeCopy(type_int), type_int);
    sym_type_t *f = typeParse("(i");
    // Added before copying, so the length check shows that the entries are carried over into the
    // separate list.
    vec_add(f->t_list, type_char);
    sym_type_t *c = typeCopy(f);
    ASSERT_NE(c, f);
    EXPECT_NE(c->t_list, f->t_list);
    EXPECT_EQ(vec_size(c->t_list), 1u);
    EXPECT_EQ(c->t_sub, type_int);
}

} // namespace
