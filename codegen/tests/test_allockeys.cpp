// The keys of global allocation: mean member sizes, weights and the two
// orders.
#include <algorithm>
#include <string>
#include <vector>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "struct_fixture.h"
#include "sym.h"

namespace {

using AllocKeyTest = CodegenTest;

// The "uc" given to makeSym() is a placeholder, since the caller's type replaces it straight away.
// GLOBVAR is the starting storage; a test that wants another kind overwrites s_storage afterwards.
sym_symbol_t *object(const char *name, sym_type_t *type, int32_t refs)
{
    sym_symbol_t *s = makeSym(name, "uc");
    s->s_type = type;
    s->s_refs = refs;
    s->s_storage = GLOBVAR;
    return s;
}

sym_type_t *bytes(uint32_t n)
{
    sym_type_t *a = typeDerive(type_uchar, T_ARRAY);
    typeSetDim(a, n);
    return a;
}

std::vector<std::string> order(std::vector<sym_symbol_t *> syms, int (*cmp)(const void *, const void *))
{
    // The comparators take the addresses of two elements, as qsort() passes them, so the lambda
    // hands over &a and &b rather than the pointers themselves. std::sort wants a strict "less",
    // hence the test against 0.
    std::sort(syms.begin(), syms.end(), [cmp](sym_symbol_t *a, sym_symbol_t *b) { return cmp(&a, &b) < 0; });
    std::vector<std::string> names;
    for (sym_symbol_t *s : syms)
        names.push_back(symName(s));
    return names;
}

TEST_F(AllocKeyTest, MeanMemberSize)
{
    sym_type_t *t = structOf({{"a", "c"}, {"b", "i"}, {"c", "l"}});
    structLayout(t);
    // The members take 1 + 2 + 4 = 7 bytes; over three members that is 2, the remainder being
    // dropped. The result is also kept in t_meansize.
    EXPECT_EQ(typeMeanElemSize(t), 2u);
    EXPECT_EQ(t->t_meansize, 2u);
    sym_type_t *a = typeDerive(t, T_ARRAY);
    typeSetDim(a, 3);
    // An array answers with the mean of its element type, whatever its dimension.
    EXPECT_EQ(typeMeanElemSize(a), 2u);
    // A struct without members answers 1, not 0, and so does void below.
    EXPECT_EQ(typeMeanElemSize(structOf({})), 1u);
    EXPECT_EQ(typeMeanElemSize(type_long), 4u);
    EXPECT_EQ(typeMeanElemSize(type_void), 1u);
}

TEST_F(AllocKeyTest, Weights)
{
    lex_state.keptlist = vec_new();
    lex_state.clearlist = vec_new();
    sym_symbol_t *nv = object("_nv", type_int, 3);
    nv->s_initlist = lex_state.keptlist;
    sym_symbol_t *bss = object("_bss", type_int, 3);
    bss->s_initlist = lex_state.clearlist;
    // The two symbols have the same type and references, so the whole gap of 1280 comes from the
    // list that s_initlist points to.
    EXPECT_EQ(symAllocWeight(bss, 1) - symAllocWeight(nv, 1), 5u * 256);
    // With 0 as second argument the three references give 256 * (6 + 5) = 2816, halved to 1408.
    EXPECT_EQ(symAllocWeight(bss, 0), 256u * (3 * 2 + 5) / 2);

    sym_symbol_t *abs = object("_abs", type_int, 9);
    abs->s_flags |= ABSADDR;
    EXPECT_EQ(symAllocWeight(abs, 0), 0u);
    sym_symbol_t *bit = object("_bit", type_bit, 1);
    sym_symbol_t *vbit = object("_vbit", typeAddQuals(type_bit, Q_VOLATILE), 1);
    EXPECT_EQ(symAllocWeight(bit, 1), 256u * (2 * 1 + 5 + 5));
    // Volatile doubles the reference part before the last 5 is added: 2 * 7 + 5 = 19, against 12
    // for the plain bit.
    EXPECT_EQ(symAllocWeight(vbit, 1), 256u * (2 * (2 * 1 + 5) + 5));
    sym_symbol_t *near = object("_near", typeAddQuals(type_int, Q_NEAR), 1);
    addrqualPolicy = ADDRQUAL_REQUEST;
    EXPECT_EQ(symAllocWeight(near, 1), 256u * (2 * 3 + 5));
}

TEST_F(AllocKeyTest, Orders)
{
    sym_symbol_t *big = object("_big", bytes(8), 4);
    sym_symbol_t *small = object("_small", type_uchar, 4);
    sym_symbol_t *abs = object("_abs", type_uchar, 100);
    abs->s_flags |= ABSADDR;
    sym_symbol_t *cov = object("_cov", type_bit, 100);
    cov->s_flags |= S_CCOVBIT;
    sym_symbol_t *far = object("_far", typeAddQuals(type_uchar, Q_FAR), 0);
    // _far leads without a single reference, while the 100 references of _abs and _cov do not lift
    // them off the end. Between these, four references to one byte beat four references to eight.
    EXPECT_EQ(order({cov, abs, big, small, far}, symCmpByDensity),
              (std::vector<std::string>{"_far", "_small", "_big", "_abs", "_cov"}));
    // Only _big and _small change places under the other comparator.
    EXPECT_EQ(order({cov, abs, small, big, far}, symCmpBySize),
              (std::vector<std::string>{"_far", "_big", "_small", "_abs", "_cov"}));
    // Equal keys end on serial numbers.
    sym_symbol_t *twin = object("_twin", type_uchar, 4);
    EXPECT_EQ(order({twin, small}, symCmpByDensity), (std::vector<std::string>{"_small", "_twin"}));
}

TEST_F(AllocKeyTest, WeightsFarApartKeepTheirOrder)
{
    // 2^24 bytes more weigh 2^32 more: no tie, and no flipped sign at 2^31.
    sym_symbol_t *small = object("_small", type_uchar, 0);
    // The extra byte makes the difference from the one-byte _small exactly 2^24. At 256 per byte
    // that is 2^32, which would read as 0 if cut to 32 bits.
    sym_symbol_t *huge = object("_huge", bytes((1u << 24) + 1), 0);
    sym_symbol_t *half = object("_half", bytes((1u << 23) + 1), 0);
    EXPECT_EQ(symAllocWeight(huge, 1) - symAllocWeight(small, 1), 1ull << 32);
    EXPECT_EQ(order({small, huge, half}, symCmpBySize), (std::vector<std::string>{"_huge", "_half", "_small"}));
    // The heavier symbol sorts first, so the comparator is positive when the lighter one is its
    // first argument.
    EXPECT_GT(symCmpBySize(&small, &huge), 0);
    EXPECT_LT(symCmpBySize(&huge, &small), 0);
}

TEST_F(AllocKeyTest, AssociationWeight)
{
    sym_symbol_t *g = object("_g", bytes(4), 0);
    EXPECT_EQ(symAssocWeight(g), 0u); // unused
    // This weight follows s_uses, not the s_refs that object() fills in.
    g->s_uses = 2;
    EXPECT_EQ(symAssocWeight(g), 5u);
    g->s_storage = STOR_AUTO;
    EXPECT_EQ(symAssocWeight(g), 1u);
    // The flag brings the weight to 0 although s_uses is still 2.
    g->s_flags |= ABSADDR;
    EXPECT_EQ(symAssocWeight(g), 0u);
    sym_symbol_t *l = object("_l", type_long, 0);
    l->s_uses = 1;
    l->s_storage = STOR_STATIC;
    EXPECT_EQ(symAssocWeight(l), 20u);
}

} // namespace
