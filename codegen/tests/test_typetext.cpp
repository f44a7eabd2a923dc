/*
 * Checks how types are turned into text and how their members are walked. Type strings go through
 * typeParse into a chain of types, which typeString prints for people and typeToP1 writes back in
 * the compact form. The expected texts are exact, down to the space after each piece. The dump
 * tests read stderr, so a capture has to start before symTypeDump is called. The member tests
 * depend on call order, because an iteration keeps its position between calls.
 */
#include <cstring>
#include <string>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "sym.h"

namespace {

class TypeTextTest : public CodegenTest {};

TEST_F(TypeTextTest, Forms)
{
    // The letters read from the outside in: a pointer, then const, then unsigned char.
    EXPECT_STREQ(typeString(typeParse("*Cuc")), "PTR const unsigned char ");
    sym_type_t *f = typeParse("(l");
    vec_add(f->t_list, type_int);
    vec_add(f->t_list, type_char);
    f->t_flags |= TF_VARARGS;
    EXPECT_STREQ(typeString(f), "FTN(int ,char ,...)long ");
    sym_type_t *a = typeDerive(type_int, T_ARRAY);
    typeSetDim(a, 10);
    EXPECT_STREQ(typeString(a), "int [10]");
    EXPECT_STREQ(typeString(nullptr), "(NOTYPE)");

    // Edge cases among the rows: an unknown letter is printed as itself ("x", "ux"), "d" gives no
    // text at all, and a qualifier without a keyword appears as its bit (Q_0100000).
    struct {
        const char *p1, *text;
    } cases[] = {
        {"v", "void "},          {"uo", "unsigned long long "}, {"x", "x"},
        {"ux", "unsigned ux"},   {"f", "float "},               {"d", ""},
        {"b", "bit "},           {"a", "_Bool "},               {"Iv", "interrupt void "},
        {"Ei", "eeprom int "},   {"Ai", " int "},               {"CVi", "const volatile int "},
        {"CWi", "const Q_0100000 int "}, {"*(s", "PTR FTN()short "},
    };
    longLongLevel = LONGLONG_ENABLED;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.p1);
        EXPECT_STREQ(typeString(typeParse(c.p1)), c.text);
    }
}

TEST_F(TypeTextTest, StructureTagsByTheirSourceName)
{
    sym_type_t *t = typeParse("S5");
    EXPECT_STREQ(typeString(t), "struct S5");
    // The name is read from the tag at each call, so the same type prints differently once the tag
    // has a source name.
    t->t_tag->s_realname = "point";
    EXPECT_STREQ(typeString(t), "struct point");
}

// 300 pointers do not fit: the text stops after the last whole piece.
TEST_F(TypeTextTest, LongTypeIsCutAtAPieceBoundary)
{
    // The whole text would take 300 * 4 = 1200 characters. The result holds 255 pieces of "PTR ",
    // 255 * 4 = 1020, and nothing of the target type.
    std::string p1(300, '*');
    p1 += "uc";
    std::string text = typeString(typeParse(p1.c_str()));
    EXPECT_LT(text.size(), TYPE_TEXT_SIZE);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(text.size(), 1020u);
    EXPECT_EQ(text.compare(text.size() - 4, 4, "PTR "), 0);
    EXPECT_EQ(text.find("unsigned"), std::string::npos);
}

// Our writer of p1 type strings and the parser agree.
TEST_F(TypeTextTest, WrittenTypeStringsParseBack)
{
    longLongLevel = LONGLONG_ENABLED;
    std::vector<std::string> strings = {"ui", "*uc", "C*Vuc", "(i", "*(v", "S12", "QQuc", "VCuc", "CS12", "**(*Ci"};
    for (const sym_basictype_t &row : sym_basictypes)
        strings.push_back(row.code);
    // The table ends at a null keyword. Letter '0' and letters without a qualifier bit are passed
    // over.
    for (const sym_qualifier_t *q = sym_qualifiers; q->keyword; q++)
        if (q->letter != '0' && typeQualBit(q->letter))
            strings.push_back(std::string(1, q->letter) + "uc");
    strings.push_back("EVuc");
    strings.push_back("CVNFWXYZuc");
    for (const std::string &s : strings) {
        SCOPED_TRACE(s);
        sym_type_t *t = typeParse(s.c_str());
        // Copied, so the comparison holds whatever later typeString calls do with their result.
        std::string expected = typeString(t);
        const char *written = typeToP1(t);
        std::string again = typeString(typeParse(written));
        // The texts are compared, not the type strings, so the writer may spell a type differently
        // from the input, as with the doubled Q in "QQuc".
        EXPECT_EQ(again, expected) << "written as " << written;
    }
}

} // namespace

namespace {

class TypeDumpTest : public CodegenTest {};

TEST_F(TypeDumpTest, QualifierDumpFollowsTheChain)
{
    sym_symbol_t *s = makeSym("_p", "C*Vuc");
    testing::internal::CaptureStderr();
    symTypeDump(s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "const <ptr> volatile\n");

    // A member of a structure is named first; structures list their members.
    sym_type_t *st = typeParse("S7");
    sym_symbol_t *m = symAlloc();
    m->s_lexname = "_x";
    m->s_ismemb = 1;
    m->s_type = typeParse("Ei");
    vec_add(st->t_list, m);
    sym_symbol_t *v = makeSym("_v", "S7");
    testing::internal::CaptureStderr();
    symTypeDump(v);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<none> <su S7> x volatile eeprom <su> \n");
}

TEST_F(TypeDumpTest, MemberIteration)
{
    sym_type_t *e = typeNew(T_ENUM);
    sym_symbol_t a{}, b{};
    vec_add(e->t_list, &a);
    vec_add(e->t_list, &b);
    EXPECT_EQ(typeMembCount(e), 2u);
    EXPECT_EQ(typeMembCount(nullptr), 0u);
    EXPECT_EQ(typeMembAt(e, 1), &b);
    EXPECT_EQ(typeMembAt(e, 2), nullptr);
    EXPECT_EQ(typeFirstMemb(e), &a);
    EXPECT_EQ(typeNextMemb(e), &b);
    // Reaching the end also finishes the iteration, so the next typeFirstMemb needs no
    // typeMembDone before it.
    EXPECT_EQ(typeNextMemb(e), nullptr);
    // Leaving early ends the iteration, so a new one starts at the top.
    EXPECT_EQ(typeFirstMemb(e), &a);
    typeMembDone(e, 0);
    EXPECT_EQ(typeFirstMemb(e), &a);
    typeMembDone(e, 0);
    sym_type_t *s = typeNew(T_STRUCT);
    // Both types now share one member list, yet the comparison depends on the order of its
    // arguments: with the enum first it fails.
    s->t_list = e->t_list;
    EXPECT_TRUE(typeSameStruct(s, e));
    EXPECT_FALSE(typeSameStruct(e, s));
}

} // namespace
