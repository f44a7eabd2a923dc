// Structure layout, default sizes and the member objects of structure
// variables.
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "cg_interim.h"
#include "skiplist.h"
#include "struct_fixture.h"
#include "sym.h"
#include "zep1x_code.h"

namespace {

using StructTest = CodegenTest;

// Structure types are built from short member lists and put through layout and sizing, with the
// offsets, bit positions and sizes checked against worked values. The later tests start from a
// variable and check the objects made for its members, their names and the arcs that join pointer
// leaves to the members they stand for. structLayout reports whether the size changed, so several
// tests run it again to see it settle at 0. Placed holds where a member is expected: its byte and
// the bit within it.
struct Placed {
    int64_t offset;
    uint8_t bitoffs;
};

TEST_F(StructTest, Layout)
{
    // In the first case a takes bits 0 to 2 and b bits 3 to 5; the 2 bits left are too few for c,
    // which opens byte 1 and makes the size 2. The zero-width z is itself placed at byte 1, bit 0,
    // where b then starts.
    struct Case {
        const char *name;
        bool isUnion;
        std::vector<Memb> members;
        std::vector<Placed> placed;
        uint32_t size;
    } cases[] = {
        {"three 3-bit fields", false, {{"a", "uc", 3}, {"b", "uc", 3}, {"c", "uc", 3}}, {{0, 0}, {0, 3}, {1, 0}}, 2},
        {"4 and 4 then a char", false, {{"a", "uc", 4}, {"b", "uc", 4}, {"c", "c"}}, {{0, 0}, {0, 4}, {1, 0}}, 2},
        {"a zero width closes the byte", false, {{"a", "uc", 2}, {"z", "uc", 0}, {"b", "uc", 2}},
         {{0, 0}, {1, 0}, {1, 0}}, 2},
        {"a field then a char", false, {{"a", "uc", 1}, {"c", "c"}}, {{0, 0}, {1, 0}}, 2},
        {"a field at the end", false, {{"c", "c"}, {"a", "uc", 1}}, {{0, 0}, {1, 0}}, 2},
        {"union of long and char", true, {{"l", "l"}, {"c", "c"}}, {{0, 0}, {0, 0}}, 4},
        {"char then long", false, {{"c", "c"}, {"l", "l"}}, {{0, 0}, {1, 0}}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sym_type_t *t = structOf(c.members, c.isUnion);
        // The first layout gives the type its size, which counts as a change.
        EXPECT_EQ(structLayout(t), 1);
        EXPECT_EQ(t->t_size, c.size);
        for (size_t i = 0; i < c.placed.size(); i++) {
            auto *m = typeMembAt(t, static_cast<uint32_t>(i));
            EXPECT_EQ(m->s_offset, c.placed[i].offset) << i;
            EXPECT_EQ(m->s_bitoffs, c.placed[i].bitoffs) << i;
            EXPECT_TRUE(m->s_flags & S_MEMBOBJ);
        }
        EXPECT_EQ(structLayout(t), 0); // the same size again
    }
    EXPECT_EQ(cg_count("bitfield too large"), 0);
    // The width is told as too large although the field's type is ui. The check for no message
    // comes first because the count covers the whole test.
    structLayout(structOf({{"w", "ui", 9}}));
    EXPECT_EQ(cg_count("bitfield too large (9 bits)"), 1);
}

TEST_F(StructTest, ShrunkPointerMemberChangesTheSize)
{
    sym_type_t *t = structOf({{"p", "*uc"}, {"c", "c"}});
    structLayout(t);
    EXPECT_EQ(t->t_size, 3u);
    sym_symbol_t *p = typeMembAt(t, 0);
    symPoint(p);
    pointGraphCompleted = true;
    // With p at 2 bytes the size was 2 + 1 = 3. The override answers 1 for a pointer, so c moves
    // to offset 1 and the size falls to 2.
    zep1x_pointSizeOverride = [](sym_point_t *) -> uint32_t { return 1; };
    EXPECT_EQ(structLayout(t), 1);
    EXPECT_EQ(t->t_size, 2u);
    EXPECT_EQ(typeMembAt(t, 1)->s_offset, 1);
    EXPECT_EQ(structLayout(t), 0);
}

TEST_F(StructTest, DefaultSizeIgnoresPackingAndNarrowedPointers)
{
    // The 3-bit field counts as a whole uc, so inner adds 2 + 1 = 3 and the outer total is 2 + 3 +
    // 4 = 9.
    sym_type_t *inner = structOf({{"f", "*(v"}, {"a", "uc", 3}});
    sym_type_t *t = structOf({{"p", "*uc"}, {"s", inner}, {"l", "l"}});
    // Pointers at their default of 2, the bit-field at its type's size.
    EXPECT_EQ(structDefaultSize(t), 2u + (2u + 1u) + 4u);
    // A type that is no structure gives 0.
    EXPECT_EQ(structDefaultSizeOf(typeParse("uc")), 0u);
    // Members are summed even in a union: 4 + 1 = 5, where the layout above gives the same pair 4.
    EXPECT_EQ(structDefaultSize(structOf({{"l", "l"}, {"c", "c"}}, true)), 5u);
}

TEST_F(StructTest, MemberObjectsAreTheLeavesNamedAfterTheVariable)
{
    sym_type_t *inner = structOf({{"x", "c"}, {"q", "*c"}});
    sym_type_t *outer = structOf({{"a", "i"}, {"in", inner}});
    sym_symbol_t *s = makeSym("_s", "v");
    s->s_type = outer;
    vec_t *all = vec_new();
    // Given a vector, the call adds the leaves of the whole variable to it and returns null,
    // whichever member was asked for. "in" gets no entry of its own; its name only joins the path
    // of x and q.
    EXPECT_EQ(symStructMemb(s, typeMembAt(outer, 0), 1, all), nullptr);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < vec_size(all); i++)
        names.push_back(symName(static_cast<sym_symbol_t *>(vec_elementAt(all, i))));
    EXPECT_EQ(names, (std::vector<std::string>{"_s$a", "_s$in$x", "_s$in$q"}));
    for (uint32_t i = 0; i < vec_size(all); i++) {
        auto *o = static_cast<sym_symbol_t *>(vec_elementAt(all, i));
        EXPECT_TRUE(o->s_flags & S_MEMBOBJ);
        EXPECT_NE(o->s_type, nullptr);
    }
    ASSERT_NE(s->s_membobjs, nullptr);
    EXPECT_EQ(vec_size(s->s_membobjs), 1u);
    // The group is made once; a member is found by its index.
    sym_symbol_t *a = symStructMemb(s, typeMembAt(outer, 0), 1, nullptr);
    EXPECT_STREQ(symName(a), "_s$a");
    EXPECT_EQ(a->s_owner, s);
    // The pointer leaf and its member are joined both ways.
    sym_symbol_t *q = static_cast<sym_symbol_t *>(vec_elementAt(all, 2));
    ASSERT_NE(q->s_point, nullptr);
    // The arcs are looked up by content, so local ones serve as keys; the two differ only in
    // having their ends swapped.
    sym_arc_t there{typeMembAt(inner, 1)->s_point, q->s_point, 1, 1, 0};
    sym_arc_t back{q->s_point, typeMembAt(inner, 1)->s_point, 1, 1, 0};
    EXPECT_TRUE(skiplist_haskey(sym_arcs, &there));
    EXPECT_TRUE(skiplist_haskey(sym_arcs, &back));
    EXPECT_TRUE(ptrset_contains(sym_allpoints, q->s_point));
}

TEST_F(StructTest, ArrayOfAMadeUpObjectIsItsOwnMember)
{
    sym_type_t *t = structOf({{"a", "i"}});
    sym_symbol_t *fake = symNewFake();
    fake->s_type = typeDerive(type_uchar, T_ARRAY);
    typeSetDim(fake->s_type, 4);
    // The made-up array has no member "a", so the object itself comes back and no new one is made
    // for it.
    EXPECT_EQ(symStructMemb(fake, typeMembAt(t, 0), 1, nullptr), fake);
}

} // namespace
