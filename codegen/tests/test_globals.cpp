// Allocation of globals into spaces made from class descriptions.
#include <string>
#include <vector>

#include "cg_interim.h"
#include "cg_settings.h"
#include "lex.h"
#include "space_fixture.h"
#include "sym.h"

namespace {

// Cases reach the allocator by two routes: allocGlobalVars works through the whole clear list,
// while AttemptallocGlobals makes a single attempt on objects that placeIn has marked as already
// placed. In each case spaces() and prepare() come before the first symbol, since the symbols are
// then placed in the spaces those calls set up.
class GlobalsTest : public SpaceTest {
protected:
    // The link runs both ways: the symbol names the clear list as its s_initlist, and the list
    // holds the symbol. lex_state.clearlist must exist already.
    sym_symbol_t *bss(const char *name, sym_type_t *type)
    {
        sym_symbol_t *s = global(name, type);
        s->s_initlist = lex_state.clearlist;
        vec_add(lex_state.clearlist, s);
        return s;
    }
    // Puts s into v as an earlier attempt would have.
    void placeIn(sym_symbol_t *s, sym_varspace_t *v, uint32_t size)
    {
        // The size is taken as given and not checked against the type. A bytesType(2) object
        // placed with size 1 therefore looks like one that grew after it was placed.
        s->s_space = v;
        s->s_allocsize = size;
        // Bit objects and byte objects live in separate vectors of a space, and s_allocvec has to
        // name the one that really holds the symbol. The vector is made when its first object
        // arrives.
        vec_t **vp = isBitType(s->s_type) ? &v->v_bitobjs : &v->v_objects;
        if (!*vp)
            *vp = vec_new();
        vec_add(*vp, s);
        s->s_allocvec = *vp;
    }
};

TEST_F(GlobalsTest, NothingFitsOnlyTheLastAttemptReports)
{
    // Both ends of a range belong to the space, so TINY has 2 bytes for objects that need 2 + 1 +
    // 2 = 5.
    spaces({"1:DATA:0@TINY=060h-061h"});
    prepare();
    bss("_a", bytesType(2));
    bss("_x", type_uchar);
    bss("_y", bytesType(2));
    allocGlobalVars(vec_new(), false);
    // The first count takes in messages about any variable, so a report from an earlier attempt
    // would raise it above 1. The second pins the one message to _y and its size.
    EXPECT_EQ(cg_count("could not find space"), 1);
    EXPECT_EQ(cg_count("could not find space (2 bytes) for variable _y"), 1);

    // Without this the second half would also count the messages of the first. It checks the
    // singular "1 byte" wording.
    cg_lines.clear();
    spaces({"1:DATA:0@TINY=060h-060h"});
    prepare();
    bss("_a", type_uchar);
    bss("_x", type_uchar);
    allocGlobalVars(vec_new(), false);
    EXPECT_EQ(cg_count("could not find space (1 byte) for variable _x"), 1);
}

TEST_F(GlobalsTest, AccessBankObjectsStayAgainstTheAssociation)
{
    spaces({"1:DATA:0@COMRAM=000h-05Fh", "1:DATA:0@BANK0=060h-0FFh", "1:DATA:0@BANK1=100h-1FFh"});
    prepare();
    sym_symbol_t *f = makeSym("_f", "(v");
    f->s_autolist = vec_new();
    sym_symbol_t *t = makeSym("_t", "i");
    // _f's auto variable sits in BANK0, and this draws the globals _f uses towards that bank.
    t->s_space = varspaceFind("BANK0");
    t->s_uses = 3;
    t->s_flags2 |= 0x1;
    vec_add(f->s_autolist, t);

    sym_symbol_t *acc = bss("_acc", bytesType(2));
    sym_symbol_t *other = bss("_other", bytesType(2));
    // Both globals have the same user and so the same pull to BANK0. Only the space each was
    // placed in before can make their results differ.
    for (sym_symbol_t *s : {acc, other})
        vec_add(s->s_usedby, f);
    // Both grew since they were placed, so both are tried again.
    placeIn(acc, varspaceFind("COMRAM"), 1);
    placeIn(other, varspaceFind("BANK1"), 1);
    vec_t *moved = vec_new();
    // The result is 1 when the attempt finds room for its objects; ResetLimit below shows the 0.
    EXPECT_EQ(AttemptallocGlobals(moved, false, true, false, symCmpByDensity), 1);
    EXPECT_EQ(acc->s_space, varspaceFind("COMRAM"));
    EXPECT_EQ(other->s_space, varspaceFind("BANK0"));
    // The vector passed in collects objects whose space changed. _acc is missing from it although
    // its size was brought up from 1 to 2.
    EXPECT_TRUE(vec_contains(moved, other));
    EXPECT_FALSE(vec_contains(moved, acc));
    EXPECT_EQ(acc->s_allocsize, 2u);
}

TEST_F(GlobalsTest, ObjectTakenOutTwiceIsTriedInItsOwnSpace)
{
    spaces({"1:DATA:0@BANK0=060h-0FFh", "1:DATA:0@BANK1=100h-1FFh"});
    prepare();
    sym_symbol_t *f = makeSym("_f", "(v");
    f->s_autolist = vec_new();
    sym_symbol_t *t = makeSym("_t", "i");
    t->s_space = varspaceFind("BANK0");
    t->s_uses = 3;
    t->s_flags2 |= 0x1;
    vec_add(f->s_autolist, t);
    sym_symbol_t *g = bss("_g", bytesType(2));
    vec_add(g->s_usedby, f);
    placeIn(g, varspaceFind("BANK1"), 1);
    // This count is what sets the case apart from the one before: _g has the same pull to BANK0
    // through _f, yet it goes back into BANK1.
    g->s_reallocs = 2;
    EXPECT_EQ(AttemptallocGlobals(vec_new(), false, true, false, symCmpByDensity), 1);
    EXPECT_EQ(g->s_space, varspaceFind("BANK1"));
}

// A 2-byte object can't fit the 1-byte space. At 10 earlier reallocations it is taken out and the
// count becomes 11; at 64 it stays where it was and the count no longer rises.
TEST_F(GlobalsTest, ResetLimit)
{
    for (uint32_t reallocs : {10u, 64u}) {
        SCOPED_TRACE(reallocs);
        spaces({"1:DATA:0@TINY=060h-060h"});
        prepare();
        sym_symbol_t *g = bss("_g", bytesType(2)); // it grew beyond its space
        placeIn(g, varspaceFind("TINY"), 1);
        g->s_reallocs = reallocs;
        g->s_flags2 |= 0; // a candidate
        EXPECT_EQ(AttemptallocGlobals(vec_new(), false, false, false, symCmpByDensity), 0);
        if (reallocs < 64) {
            EXPECT_EQ(g->s_space, nullptr);
            EXPECT_EQ(g->s_reallocs, reallocs + 1);
        } else {
            EXPECT_EQ(g->s_space, varspaceFind("TINY"));
            EXPECT_EQ(g->s_reallocs, 64u);
        }
    }
}

TEST_F(GlobalsTest, BitObjectsFillAnOpenByte)
{
    spaces({"1:DATA:0@TINY=060h-060h"});
    prepare();
    // The bit view of TINY is a space of its own, found under the name with BIT in front.
    sym_varspace_t *bits = varspaceFind("BITTINY");
    ASSERT_NE(bits, nullptr);
    sym_symbol_t *b1 = bss("_b1", type_bit);
    // _b2 is never placed; it only serves to ask whether one more bit would fit.
    sym_symbol_t *b2 = bss("_b2", type_bit);
    placeIn(b1, bits, 1);
    EXPECT_TRUE(varspaceCanHold(bits, b2)); // 1 bit used: the byte is open
    // Seven more bits join _b1, and 1 + 7 = 8 fills the only byte, 060h.
    for (int i = 0; i < 7; i++) {
        sym_symbol_t *b = bss(("_f" + std::to_string(i)).c_str(), type_bit);
        placeIn(b, bits, 1);
    }
    EXPECT_FALSE(varspaceCanHold(bits, b2)); // 8 bits: the byte is closed and the space full
    EXPECT_FALSE(varspaceCanHold(varspaceFind("TINY"), b2));
}

// All three objects are put on the clear list, so it is the allocator that has to pass over the
// first two. _g shows that it did run and had room.
TEST_F(GlobalsTest, AbsoluteAndDeclaredOnlyObjectsAreNoCandidates)
{
    spaces({"1:DATA:0@BANK0=060h-0FFh"});
    prepare();
    sym_symbol_t *a = bss("_a", type_uchar);
    a->s_flags |= ABSADDR;
    a->s_addr = 0x70;
    sym_symbol_t *d = bss("_d", type_uchar);
    d->s_flags |= S_DECLONLY;
    sym_symbol_t *g = bss("_g", type_uchar);
    allocGlobalVars(vec_new(), false);
    EXPECT_EQ(a->s_allocsize, 0u);
    EXPECT_EQ(d->s_allocsize, 0u);
    EXPECT_EQ(d->s_space, nullptr);
    EXPECT_EQ(g->s_space, varspaceFind("BANK0"));
    EXPECT_EQ(g->s_allocsize, 1u);
}

TEST_F(GlobalsTest, SizesOfTheSpaceTreeAddUp)
{
    spaces({"1:DATA:0@GPR=060h-1FFh", "1:DATA:8000@BANK0=060h-0FFh", "1:DATA:10000@BANK1=100h-1FFh"});
    prepare();
    std::vector<sym_symbol_t *> objs;
    // The sizes run from 10 to 21 bytes, 186 in all. BANK0 has only 160 bytes, so the objects
    // can't all go there and more than one space has to be counted.
    for (int i = 0; i < 12; i++)
        objs.push_back(bss(("_o" + std::to_string(i)).c_str(), bytesType(static_cast<uint32_t>(10 + i))));
    objs.push_back(bss("_bit", type_bit));
    allocGlobalVars(vec_new(), false);
    EXPECT_EQ(cg_count("could not find space"), 0);
    for (sym_symbol_t *o : objs)
        EXPECT_NE(o->s_space, nullptr) << symName(o);
    // The v_subsize fields read below are brought up to date here, after the last placement.
    varspacesUpdateSizes();
    for (uint32_t i = 0; i < vec_size(varspace_all); i++) {
        auto *v = static_cast<sym_varspace_t *>(vec_elementAt(varspace_all, i));
        if (v->v_kind != 1 || (v->v_flags & (VS_SFR | VS_ABS)))
            continue;
        // Only direct children are added. Each child's used size already includes what lies below
        // it, so going deeper would count those bytes twice.
        uint32_t below = 0;
        for (uint32_t k = 0; k < vec_size(v->v_children); k++)
            below += varspaceUsedSize(static_cast<sym_varspace_t *>(vec_elementAt(v->v_children, k)));
        EXPECT_EQ(v->v_subsize, below) << v->v_name;
        EXPECT_EQ(varspaceUsedSize(v), below + varspaceAllocSize(v, ALL_ALLOC)) << v->v_name;
    }
    uint32_t total = 0;
    // The lone bit object opens a byte of its own and counts as 1, which brings the expected total
    // to 186 + 1 = 187.
    for (sym_symbol_t *o : objs)
        total += isBitType(o->s_type) ? 1 : o->s_allocsize;
    EXPECT_EQ(sym_dataspace->v_subsize, total);
}

} // namespace
