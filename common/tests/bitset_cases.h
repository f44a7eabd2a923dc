// Bit-set and mixed-set cases shared by the one-word and the two-word
// builds: the including file sets QV8_BITSET_WORDS and BITSET_SUITE first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algebra_case.h"

#include "bitset.h"
#include "set.h"

// BITSET_SUITE is expanded before TEST pastes it into a class name, so each build gets its own
// suite name for the same cases.
#define BITSET_TEST(name) TEST(BITSET_SUITE, name)

namespace {

// One past the largest member: 64 with one word, 128 with two. Lookups that find no member return
// it too, so the cases compare against N rather than 0, which is a valid member.
const uint64_t N = BITSET_N;
using Members = std::vector<uint64_t>;

// Starts from a null pointer and lets the first bitset_add create the record, so an empty list
// yields null. The caller frees the result.
bitset_t *bits(std::initializer_list<uint64_t> members)
{
    bitset_t *s = nullptr;
    for (uint64_t m : members)
        bitset_add(&s, m);
    return s;
}

// bitset_iterEnd hands back the bitset_iterHasNext result it is given and closes the iteration
// when that is 0. The loop condition therefore ends the iteration by itself, and no further
// bitset_iterEnd may follow.
Members members_of(bitset_t *s)
{
    Members out;
    bitset_iterBegin(s);
    while (bitset_iterEnd(s, bitset_iterHasNext(s)))
        out.push_back(bitset_iterNext(s));
    return out;
}

// Takes ownership of the vector and frees it, so a listing can be passed in directly. The slots
// hold the member numbers themselves, cast to pointers.
Members vector_of(vec_t *v)
{
    Members out;
    for (uint32_t i = 0; i < vec_size(v); i++)
        out.push_back(reinterpret_cast<uintptr_t>(vec_elementAt(v, i)));
    vec_free(v);
    return out;
}

BITSET_TEST(Limits)
{
    bitset_t *s = bits({0, N - 1});
    EXPECT_TRUE(bitset_contains(s, N - 1));
    EXPECT_FALSE(bitset_contains(s, N));
    EXPECT_FALSE(bitset_canContain(N));
    EXPECT_EQ(bitset_remove(&s, N), 0);
    // Adding out of range stops the program, whereas removing out of range just returns 0. The
    // death statement runs in a child process, so s stays usable here, and the backslashes keep
    // the parentheses literal in the pattern.
    EXPECT_DEATH(bitset_add(&s, N), "bitset_canContain\\(mp\\)");
    EXPECT_DEATH(bitset_add(nullptr, 1), "sp != NULL");
    bitset_free(s);
}

BITSET_TEST(ListingsAscend)
{
    // Members at both edges of each 32-bit half, where a wrong shift or a half-width scan would
    // show.
    Members want = {0, 31, 32, 63};
    if (N > 64)
        want.insert(want.end(), {64, 95, 96, 127});
    bitset_t *s = nullptr;
    // Added from highest to lowest, so ascending listings can't come from insertion order.
    for (auto it = want.rbegin(); it != want.rend(); ++it)
        bitset_add(&s, *it);
    EXPECT_EQ(vector_of(bitset_toVector(s)), want);
    EXPECT_EQ(members_of(s), want);
    EXPECT_EQ(bitset_size(s), want.size());
    EXPECT_EQ(bitset_first(s), 0u);
    bitset_remove(&s, 0);
    EXPECT_EQ(bitset_first(s), 31u);
    EXPECT_EQ(vector_of(bitset_toVector(nullptr)), Members{});
    bitset_free(s);
}

BITSET_TEST(NullAndEmpty)
{
    EXPECT_TRUE(bitset_isEmpty(nullptr));
    EXPECT_EQ(bitset_size(nullptr), 0u);
    EXPECT_EQ(bitset_first(nullptr), N);
    EXPECT_EQ(bitset_getId(nullptr), 0u);
    EXPECT_EQ(bitset_hash(nullptr), 0u);
    EXPECT_EQ(bitset_copy(nullptr), nullptr);
    bitset_t *null_set = nullptr;
    EXPECT_EQ(bitset_remove(&null_set, 1), 0);
    EXPECT_EQ(bitset_remove(nullptr, N), 0) << "out of range needs no address";
    bitset_t *e = bitset_new();
    // Copying a record without members gives null, not a second empty record.
    EXPECT_EQ(bitset_copy(e), nullptr);
    EXPECT_EQ(bitset_first(e), N);
    EXPECT_TRUE(bitset_equals(nullptr, e));
    bitset_t *one = bits({1});
    bitset_t *two = bits({2});
    // The operands share nothing, yet the result is a record without members, because the first
    // operand is not empty. With an empty first operand the result is null, as the Algebra case
    // checks.
    bitset_t *none = bitset_intersectNew(one, two);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(bitset_isEmpty(none));
    bitset_clear(&one);
    ASSERT_NE(one, nullptr) << "clearing keeps the record";
    EXPECT_TRUE(bitset_isEmpty(one));
    bitset_clear(&null_set);
    EXPECT_EQ(null_set, nullptr);
    for (bitset_t *s : {e, one, two, none})
        bitset_free(s);
    bitset_free(nullptr);
}

BITSET_TEST(IdsStartAtOne)
{
    // Restarts the numbering; without it the ids would depend on the sets made by earlier tests.
    // The next three lines must keep their order, as each creates exactly one record and so takes
    // the next id.
    bitset_reset();
    bitset_t *a = bitset_new();
    bitset_t *b = bits({3});
    bitset_t *c = bitset_copy(b);
    EXPECT_EQ(bitset_getId(a), 1u);
    EXPECT_EQ(bitset_getId(b), 2u);
    EXPECT_EQ(bitset_getId(c), 3u);
    for (bitset_t *s : {a, b, c})
        bitset_free(s);
}

BITSET_TEST(Algebra)
{
    // The top member, 63 or 127. In the two-word build it lies in the second word, so the
    // operations must handle both words.
    const uint64_t hi = N - 1;
    // Columns follow AlgebraCase: a, b, union, intersection, a minus b, symmetric difference, then
    // the four predicates. In "overlap", 2 and hi are shared, so the difference keeps 1 and the
    // symmetric difference 1 and 40. Expected lists must ascend, since they are compared with
    // ascending listings; operands may be in any order, as b shows.
    const AlgebraCase<uint64_t> cases[] = {
        {"overlap", {1, 2, hi}, {2, hi, 40}, {1, 2, 40, hi}, {2, hi}, {1}, {1, 40}, true, false, true, false},
        {"subset", {2}, {2, hi}, {2, hi}, {2}, {}, {hi}, false, false, true, false},
        {"disjoint", {0}, {hi}, {0, hi}, {}, {0}, {0, hi}, true, false, false, false},
        {"same", {7}, {7}, {7}, {7}, {}, {}, false, true, true, true},
        {"left empty", {}, {3}, {3}, {}, {}, {3}, false, false, false, false},
        {"right empty", {3}, {}, {3}, {}, {3}, {3}, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An operand with an empty list stays null, so the two "empty" rows also exercise null
        // arguments.
        bitset_t *a = nullptr, *b = nullptr;
        for (uint64_t m : c.a)
            bitset_add(&a, m);
        for (uint64_t m : c.b)
            bitset_add(&b, m);

        bitset_t *u = bitset_unionNew(a, b), *i = bitset_intersectNew(a, b), *d = bitset_subtractNew(a, b);
        EXPECT_EQ(vector_of(bitset_toVector(u)), c.uni);
        EXPECT_EQ(vector_of(bitset_toVector(i)), c.inter);
        EXPECT_EQ(vector_of(bitset_toVector(d)), c.diff);
        // The union is left out here, since it still holds the members of b.
        if (c.a.empty()) {
            EXPECT_TRUE(i == nullptr && d == nullptr) << "new sets from an empty first operand are null";
        }

        // The in-place operations change their first operand, so each gets its own copy and a
        // stays intact for the predicates below. For the "left empty" row these copies are null,
        // and the operations start from the address of a null pointer.
        bitset_t *iu = bitset_copy(a), *ii = bitset_copy(a), *id = bitset_copy(a), *ix = bitset_copy(a);
        bitset_union(&iu, b);
        bitset_intersect(&ii, b);
        bitset_subtract(&id, b);
        bitset_symDiff(&ix, b);
        EXPECT_EQ(vector_of(bitset_toVector(iu)), c.uni);
        EXPECT_EQ(vector_of(bitset_toVector(ii)), c.inter);
        EXPECT_EQ(vector_of(bitset_toVector(id)), c.diff);
        EXPECT_EQ(vector_of(bitset_toVector(ix)), c.sym);

        EXPECT_EQ(bitset_notSubsetOf(a, b), c.not_subset);
        EXPECT_EQ(bitset_containsAll(a, b), c.contains_all);
        EXPECT_EQ(bitset_intersects(a, b), c.intersects);
        EXPECT_EQ(bitset_equals(a, b), c.equal);
        // Equality is checked both ways round, because with one operand null the two orders pass
        // the null in different positions.
        EXPECT_EQ(bitset_equals(b, a), c.equal);
        for (bitset_t *s : {a, b, u, i, d, iu, ii, id, ix})
            bitset_free(s);
    }
    EXPECT_EQ(bitset_unionNew(nullptr, nullptr), nullptr);
}

BITSET_TEST(AssignAndMask)
{
    bitset_t *dest = nullptr;
    bitset_t *src = bits({4, N - 1});
    bitset_assign(&dest, src);
    EXPECT_TRUE(bitset_equals(dest, src));
    EXPECT_NE(dest, src);
    // Assigning null empties the destination but keeps its record.
    bitset_assign(&dest, nullptr);
    ASSERT_NE(dest, nullptr);
    EXPECT_TRUE(bitset_isEmpty(dest));
    // The mask has bits 0, 2 and 63 set, and these become the members. All lie in the first word,
    // so the result is the same in both builds.
    bitset_addMask(&dest, 0x8000000000000005ull);
    EXPECT_EQ(vector_of(bitset_toVector(dest)), (Members{0, 2, 63}));
    // Assignment requires that the destination has no open iteration. The child process dies on
    // this, while the iteration here stays open until the bitset_iterEnd below.
    bitset_iterBegin(dest);
    EXPECT_DEATH(bitset_assign(&dest, src), "\\(\\*dest\\)->iterator == NULL");
    bitset_iterEnd(dest, 0);
    bitset_free(dest);
    bitset_free(src);
}

BITSET_TEST(Iteration)
{
    bitset_t *s = bits({3, 5});
    bitset_iterBegin(s);
    EXPECT_TRUE(bitset_iterHasNext(s));
    // Peeking doesn't advance: the bitset_iterNext after it returns the same member.
    EXPECT_EQ(bitset_iterPeek(s), 3u);
    EXPECT_EQ(bitset_iterNext(s), 3u);
    EXPECT_EQ(bitset_iterNext(s), 5u);
    EXPECT_FALSE(bitset_iterHasNext(s));
    EXPECT_EQ(s->iterator->position, N);
    // Reading past the end is allowed and returns N again, with the position resting at N.
    EXPECT_EQ(bitset_iterNext(s), N);
    EXPECT_EQ(bitset_iterEnd(s, 0), 0);
    EXPECT_EQ(s->iterator, nullptr);

    // Nested loops keep their own positions.
    Members pairs;
    bitset_iterBegin(s);
    while (bitset_iterEnd(s, bitset_iterHasNext(s))) {
        uint64_t outer = bitset_iterNext(s);
        // Opens a second iteration on the same set on top of the outer one. When the inner loop
        // ends, the outer position is current again, so outer 3 gives 33 and 35, then outer 5
        // gives 53 and 55.
        bitset_iterBegin(s);
        while (bitset_iterEnd(s, bitset_iterHasNext(s)))
            pairs.push_back(outer * 10 + bitset_iterNext(s));
    }
    EXPECT_EQ(pairs, (Members{33, 35, 53, 55}));

    // bitset_iterFirst opens an iteration as well as returning the first member. Ending it with a
    // nonzero value leaves it open.
    EXPECT_EQ(bitset_iterFirst(s), 3u);
    EXPECT_EQ(bitset_iterEnd(s, 1), 1);
    EXPECT_NE(s->iterator, nullptr);
    bitset_free(s); // releases the open iteration

    EXPECT_EQ(bitset_iterFirst(nullptr), N);
    EXPECT_FALSE(bitset_iterHasNext(nullptr));
    EXPECT_EQ(bitset_iterEnd(nullptr, 0), 0);
    bitset_t *e = bitset_new();
    // Even without a member to return, an iteration is opened and has to be closed. A second close
    // on a real set dies, while a null set accepts the call.
    EXPECT_EQ(bitset_iterFirst(e), N);
    bitset_iterEnd(e, 0);
    EXPECT_DEATH(bitset_iterEnd(e, 0), "sp->iterator!= NULL");
    bitset_free(e);
}

BITSET_TEST(TextAndHash)
{
    bitset_t *s = bits({0, 4});
    std::string text = bitset_toString(s);
    char prefix[32];
    // The text begins with the record's address, which differs from run to run, so the expected
    // prefix is built from s.
    snprintf(prefix, sizeof prefix, "%p:", static_cast<void *>(s));
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    // Members 0 and 4 give 0x1 + 0x10 = 0x11, printed as eight hex digits for each word.
    std::string words = N > 64 ? " [00000011] [00000000]" : " [00000011]";
    EXPECT_EQ(text.substr(strlen(prefix)), words);
    EXPECT_STREQ(bitset_toString(nullptr), " empty NULL set");
    EXPECT_EQ(bitset_hash(s), 0x11u);
    bitset_add(&s, 40);
    EXPECT_EQ(bitset_hash(s), 0x11u) << "bits above 31 of word 0 do not count";
    if (N > 64) {
        bitset_t *w = bits({64});
        // Word 1 enters the hash shifted left by one: member 64 is its bit 0 and gives 2. Member
        // 94, bit 30, lands on bit 31 and gives 0x80000000, while 95 and 127 fall outside the 32
        // bits.
        EXPECT_EQ(bitset_hash(w), 2u);
        bitset_add(&w, 0);
        EXPECT_EQ(bitset_hash(w), 3u);
        bitset_add(&w, 127);
        EXPECT_EQ(bitset_hash(w), 3u);
        bitset_add(&w, 95);
        EXPECT_EQ(bitset_hash(w), 3u) << "word 1 bit 31 shifts out";
        bitset_add(&w, 94);
        EXPECT_EQ(bitset_hash(w), 0x80000003u);
        bitset_free(w);
    }
    bitset_free(s);
}

// Mixed sets: small values in the bit part, the rest in the pointer part.

int objects[2];

// Addresses of real objects are far above N, so they go to the pointer part.
void *ptr(int i)
{
    return &objects[i];
}

// A number disguised as a pointer. Below N it goes to the bit part, and num(0) equals nullptr.
void *num(uint64_t v)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(v));
}

BITSET_TEST(MixedSetRouting)
{
    set_t *s = set_new(nullptr);
    // 70 lies between the two limits: it is a pointer-part member when N is 64 and a bit-part
    // member when N is 128.
    set_add(s, num(70));
    set_add(s, ptr(0));
    set_add(s, num(5));
    EXPECT_EQ(set_size(s), 3u);
    EXPECT_TRUE(bitset_contains(s->bits, 5));
    EXPECT_EQ(ptrset_contains(s->ptrs, num(70)), N <= 70);
    EXPECT_EQ(bitset_contains(s->bits, 70), N > 70);
    EXPECT_TRUE(ptrset_contains(s->ptrs, ptr(0)));
    vec_t *v = set_toVector(s);
    ASSERT_EQ(vec_size(v), 3u);
    EXPECT_EQ(vec_elementAt(v, 0), num(5));
    // With one word, 70 and the object share the pointer part, whose order isn't assumed here.
    if (N > 70) {
        EXPECT_EQ(vec_elementAt(v, 1), num(70));
    }
    vec_free(v);
    EXPECT_EQ(set_first(s), num(5));
    EXPECT_TRUE(set_contains(s, num(70)));
    EXPECT_FALSE(set_contains(s, num(6)));
    EXPECT_EQ(set_remove(s, num(5)), 1);
    EXPECT_EQ(set_remove(s, num(5)), 0);
    EXPECT_EQ(set_first(s), N > 70 ? num(70) : ptrset_first(s->ptrs));
    set_free(s);
}

BITSET_TEST(MixedSetFirstAndIteration)
{
    set_t *s = set_new(nullptr);
    EXPECT_TRUE(set_isEmpty(s));
    EXPECT_EQ(set_first(s), nullptr);
    set_add(s, ptr(1));
    EXPECT_EQ(set_first(s), ptr(1)) << "bit part empty: the pointer part answers";
    set_add(s, num(0));
    EXPECT_EQ(set_first(s), nullptr) << "0 as a member reads like an empty set";
    EXPECT_FALSE(set_isEmpty(s));
    set_add(s, num(N - 1));
    set_add(s, ptr(0));

    std::vector<void *> seen;
    set_iterBegin(s);
    // set_iterEnd closes the iterations of both parts once neither has a member left.
    while (set_iterEnd(s, set_iterHasNext(s))) {
        void *peek = set_iterPeek(s);
        void *next = set_iterNext(s);
        EXPECT_EQ(peek, next);
        seen.push_back(next);
    }
    std::vector<void *> want = {num(0), num(N - 1)};
    // The bit part comes first, ascending; the pointer part follows in whatever order its own
    // listing has.
    vec_t *p = ptrset_toVector(s->ptrs);
    for (uint32_t i = 0; i < vec_size(p); i++)
        want.push_back(vec_elementAt(p, i));
    vec_free(p);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(set_iterFirst(s), num(0));
    set_iterEnd(s, 0);
    EXPECT_EQ(s->bits->iterator, nullptr);
    EXPECT_EQ(s->ptrs->iterator, nullptr);
    EXPECT_TRUE(set_isEmpty(nullptr));
    set_clear(s);
    EXPECT_TRUE(set_isEmpty(s));
    set_free(s);
}

BITSET_TEST(MixedSetAlgebra)
{
    set_t *a = set_new(nullptr), *b = set_new(nullptr);
    for (void *m : {num(1), num(2), ptr(0)})
        set_add(a, m);
    for (void *m : {num(2), ptr(0), ptr(1)})
        set_add(b, m);
    // a is {1, 2, ptr(0)} and b is {2, ptr(0), ptr(1)}: four members in all, two shared, and only
    // 1 left after subtraction.
    set_t *u = set_unionNew(a, b), *i = set_intersectNew(a, b), *d = set_subtractNew(a, b);
    EXPECT_EQ(set_size(u), 4u);
    EXPECT_EQ(set_size(i), 2u);
    EXPECT_TRUE(set_contains(i, num(2)) && set_contains(i, ptr(0)));
    EXPECT_EQ(set_size(d), 1u);
    EXPECT_TRUE(set_contains(d, num(1)));
    // set_symDiff changes its first argument, and a is still needed below.
    set_t *x = set_copy(a);
    set_symDiff(x, b);
    EXPECT_EQ(set_size(x), 2u);
    EXPECT_TRUE(set_contains(x, num(1)) && set_contains(x, ptr(1)));

    EXPECT_TRUE(set_notSubsetOf(a, b));
    EXPECT_FALSE(set_notSubsetOf(i, a));
    EXPECT_TRUE(set_containsAll(u, a));
    EXPECT_FALSE(set_containsAll(a, b));
    EXPECT_TRUE(set_intersects(a, b));
    EXPECT_FALSE(set_intersects(d, b));
    set_t *c = set_copy(a);
    EXPECT_TRUE(set_equals(a, c));
    EXPECT_FALSE(set_equals(a, b));
    uint32_t ptr_low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ptr(0)));
    // Members 1 and 2 make the bit word 2 + 4 = 6; the pointer member adds the low 32 bits of its
    // address.
    EXPECT_EQ(set_hash(a), 6u + ptr_low);
    set_assign(c, b);
    EXPECT_TRUE(set_equals(c, b));
    for (set_t *s : {a, b, u, i, d, x, c})
        set_free(s);
}

} // namespace
