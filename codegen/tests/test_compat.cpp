// Type compatibility across units, structure identity and the safety of
// pointer conversions.
#include <utility>
#include <vector>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "skiplist.h"
#include "stringcache.h"
#include "struct_fixture.h"
#include "sym.h"

namespace {

using CompatTest = CodegenTest;

// An n of 0 stands for an array without a size, such as int[].
sym_type_t *arrayOf(sym_type_t *elem, uint32_t n)
{
    sym_type_t *a = typeDerive(elem, T_ARRAY);
    typeSetDim(a, n);
    return a;
}

// Lays the type out in place and returns the same pointer, so that the call can wrap structOf
// inside an expression.
sym_type_t *laidOut(sym_type_t *t)
{
    structLayout(t);
    return t;
}

// Builds an enumeration whose t_list keeps the order of items, which matters because the C90
// comparison depends on it. The enumerators are not passed to symDeclare, so several enumerations
// in one test can use the names A and B.
sym_type_t *enumOf(std::vector<std::pair<const char *, uint64_t>> items)
{
    sym_type_t *e = typeNew(T_ENUM);
    e->t_size = 1;
    e->t_arith = ARITH_UNSIGNED;
    e->t_list = vec_new();
    for (auto &[name, value] : items) {
        sym_symbol_t *s = symAlloc();
        s->s_enumname = strcache_dup(name);
        s->s_addr = value;
        vec_add(e->t_list, s);
    }
    return e;
}

// struct T { struct T *next; int v; } under the tag name.
sym_type_t *listNode(const char *tag)
{
    // The structure is made with v alone, because the type of next needs a pointer to a structure
    // that already exists. The member list is therefore v, then next, and layout has to wait until
    // both are in it.
    sym_type_t *t = structOf({{"v", "i"}}, false, tag);
    sym_symbol_t *next = symAlloc();
    next->s_realname = next->s_lexname = "next";
    next->s_basename = "_next";
    next->s_type = typeDerive(t, T_PTR);
    next->s_struct = t;
    vec_add(t->t_list, next);
    return laidOut(t);
}

TEST_F(CompatTest, Types)
{
    sym_type_t *defined = laidOut(structOf({{"a", "i"}}, false, "S1"));
    // The tags S1 and S2 stay distinct while both carry the source name pt, as when two units each
    // have their own struct pt. S2 has no members, so a strict match with it rests on that name.
    defined->t_tag->s_realname = "pt";
    sym_type_t *declared = typeParse("S2");
    declared->t_tag->s_realname = "pt";
    sym_type_t *other = typeParse("S3");
    other->t_tag->s_realname = "other";
    sym_type_t *l1 = listNode("S4"), *l2 = listNode("S5");

    // c99 is the inverse of c90Mode, and strict is passed on as the third argument. In the changed
    // value case the enumerators pair up by name, but B is 1 on one side and 2 on the other, so
    // the types differ even in C99.
    struct Case {
        const char *name;
        sym_type_t *a, *b;
        bool strict, c99, same;
    } cases[] = {
        {"int[] and int[10]", arrayOf(type_int, 0), arrayOf(type_int, 10), false, false, true},
        {"int[4] and int[10]", arrayOf(type_int, 4), arrayOf(type_int, 10), false, false, false},
        {"int and unsigned int", type_int, typeParse("ui"), false, false, false},
        {"const and plain char", typeAddQuals(type_char, Q_CONST), type_char, false, false, false},
        {"declared only, same tag, strict", defined, declared, true, false, true},
        {"declared only, not strict", defined, declared, false, false, false},
        {"declared only, other tag", defined, other, true, false, false},
        {"recursive list", l1, l2, true, false, true},
        {"reordered enumerators, C99", enumOf({{"A", 0}, {"B", 1}}), enumOf({{"B", 1}, {"A", 0}}), true, true, true},
        {"reordered enumerators, C90", enumOf({{"A", 0}, {"B", 1}}), enumOf({{"B", 1}, {"A", 0}}), true, false, false},
        {"a changed value, C99", enumOf({{"A", 0}, {"B", 1}}), enumOf({{"B", 2}, {"A", 0}}), true, true, false},
        {"union and structure", laidOut(structOf({{"a", "i"}}, true)), laidOut(structOf({{"a", "i"}})), true, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c90Mode = !c.c99;
        EXPECT_EQ(typeCompatible(c.a, c.b, c.strict), c.same);
        // Compatibility has to be symmetric, so each pair is also tried the other way round.
        EXPECT_EQ(typeCompatible(c.b, c.a, c.strict), c.same);
    }
    // The list types contain pointers to themselves. A comparison has to clear this mark when it
    // ends, or it would still be set when the next comparison of the same type starts.
    EXPECT_FALSE(l1->t_flags & TF_COMPARING);
    EXPECT_FALSE(l2->t_flags & TF_COMPARING);
}

TEST_F(CompatTest, UnionMembersMatchByNameInC99)
{
    sym_type_t *a = laidOut(structOf({{"x", "i"}, {"y", "c"}}, true));
    sym_type_t *b = laidOut(structOf({{"y", "c"}, {"x", "i"}}, true));
    // By name, x meets x and y meets y. By position, the int x of a would meet the char y of b,
    // which is the mismatch expected in C90. The same two types serve both modes, so the mode
    // alone changes the answer.
    c90Mode = false;
    EXPECT_TRUE(typeCompatible(a, b, true));
    c90Mode = true;
    EXPECT_FALSE(typeCompatible(a, b, true));
}

TEST_F(CompatTest, StructureIdentity)
{
    sym_type_t *a = laidOut(structOf({{"x", "i"}, {"f", "uc", 3}}, false, "S11"));
    sym_type_t *b = laidOut(structOf({{"x", "i"}, {"f", "uc", 3}}, false, "S12"));
    sym_type_t *c = laidOut(structOf({{"x", "i"}, {"g", "uc", 3}}, false, "S13"));
    // With one source name for the three tags, a difference between them can come from the members
    // alone.
    for (sym_type_t *t : {a, b, c})
        t->t_tag->s_realname = "pt";
    EXPECT_TRUE(structEqual(a->t_tag, b->t_tag));
    EXPECT_EQ(structCompare(a->t_tag, b->t_tag), 0);
    EXPECT_FALSE(structEqual(a->t_tag, c->t_tag)); // a member of another name
    // Structures that compare equal must hash equal, or a hash lookup would miss the match.
    EXPECT_EQ(structHash(a->t_tag), structHash(b->t_tag));
    // "pt" then the members' first letters x and f.
    uint32_t h = 0;
    // Each step doubles the old value and adds the letter: p gives 112, t gives 340, x gives 800
    // and f gives 1702. The tags S11 and S12 play no part in it.
    for (char ch : std::string("ptxf"))
        h = static_cast<uint32_t>(ch) + 2 * h;
    EXPECT_EQ(structHash(a->t_tag), h);
}

TEST_F(CompatTest, PointerConversions)
{
    sym_type_t *inner = laidOut(structOf({{"x", "i"}, {"y", "i"}}));
    sym_type_t *outer = laidOut(structOf({{"in", inner}, {"z", "c"}}));
    sym_type_t *pin = typeDerive(inner, T_PTR), *pout = typeDerive(outer, T_PTR);
    // The order of the arguments matters. An outer begins with a whole inner, so this order is
    // safe; in the other order, z would lie past the end of an inner.
    EXPECT_TRUE(ptrConvSafe(pin, pout));     // a structure that starts with it
    EXPECT_FALSE(ptrConvSafe(pout, pin));
    EXPECT_TRUE(ptrConvSafe(typeParse("*i"), typeParse("*ui")) == false);
    EXPECT_TRUE(ptrConvSafe(typeParse("*i"), typeParse("*x")));
    // Starting with the right type is not enough here: inner begins with an int, yet a plain int
    // pointer does not match a pointer to it.
    EXPECT_FALSE(ptrConvSafe(typeParse("*i"), pin));

    // Pointer members of the two structures are joined.
    sym_type_t *pa = laidOut(structOf({{"p", "*c"}, {"n", "i"}}));
    sym_type_t *pb = laidOut(structOf({{"q", "*c"}, {"n", "i"}}));
    EXPECT_TRUE(ptrConvSafe(typeDerive(pa, T_PTR), typeDerive(pb, T_PTR)));
    // The check for safety has a side effect: it links the points of the members p and q. The key
    // is a local object, so the arc is found by its contents and not by its address.
    sym_arc_t arc{typeMembAt(pb, 0)->s_point, typeMembAt(pa, 0)->s_point, 1, 1, 0};
    ASSERT_NE(arc.src, nullptr);
    EXPECT_TRUE(skiplist_haskey(sym_arcs, &arc));

    // The counts below are running totals, so a repeated 1 means that the call added no message.
    // The unsafe conversion is reported just once here: with the warning on and the pointer graph
    // not yet completed.
    ptrConvWarn = false;
    ptrConvCheck(pout, pin);
    EXPECT_EQ(cg_count("unsafe pointer conversion"), 0);
    ptrConvWarn = true;
    ptrConvCheck(pout, pin);
    EXPECT_EQ(cg_count("unsafe pointer conversion"), 1);
    ptrConvCheck(pin, pout);
    EXPECT_EQ(cg_count("unsafe pointer conversion"), 1);
    pointGraphCompleted = true;
    ptrConvCheck(pout, pin);
    EXPECT_EQ(cg_count("unsafe pointer conversion"), 1);
}

TEST_F(CompatTest, FunctionParameters)
{
    sym_type_t *f = typeParse("(i"), *g = typeParse("(i");
    vec_add(f->t_list, type_int);
    vec_add(g->t_list, type_int);
    EXPECT_TRUE(typeCompatible(f, g, true));
    // g now has one parameter more than f, which is a mismatch as long as both lists count as
    // prototypes.
    vec_add(g->t_list, type_char);
    EXPECT_FALSE(typeCompatible(f, g, true));
    // The flag on one of the two types is enough for the differing parameter lists to be accepted.
    g->t_flags |= TF_QUERY; // declared without a prototype
    EXPECT_TRUE(typeCompatible(f, g, true));
}

} // namespace
