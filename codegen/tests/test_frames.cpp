// Frame areas, parameter places and temporaries of a function.
#include "cg_fixture.h"
#include "cg_settings.h"
#include "lex.h"
#include "stringcache.h"
#include "sym.h"
#include "trees.h"

namespace {

// Builds functions and parameters directly as symbols. function() must come first, since param()
// appends to the list it creates, and the order of the param() calls is the parameter order.
class FrameTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        trees_nodes_reset();
    }
    sym_symbol_t *function(const char *name, uint32_t storage = GLOBVAR)
    {
        sym_symbol_t *f = makeSym(name, "(v");
        f->s_storage = storage;
        // Starts empty and is filled by param(), while the type string "(v" stays the same
        // whatever is added.
        f->s_paramlist = vec_new();
        return f;
    }
    sym_symbol_t *param(sym_symbol_t *f, const char *name, const char *type)
    {
        sym_symbol_t *p = makeSym(name, type);
        p->s_owner = f;
        vec_add(f->s_paramlist, p);
        return p;
    }
};

TEST_F(FrameTest, ParametersInWAndInMemory)
{
    struct Case {
        const char *first;
        bool inW;
    } cases[] = {{"uc", true}, {"c", true}, {"i", false}, {"*uc", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        // Gives each case its own function name. A pointer type starts with a star, which does not
        // belong in a name, so it becomes "p".
        sym_symbol_t *f = function(strcache_printf("_f%s", c.first[0] == '*' ? "p" : c.first));
        sym_symbol_t *p0 = param(f, "_a", c.first);
        sym_symbol_t *p1 = param(f, "_b", "uc");
        const uint32_t size = paramAlloc(f);
        EXPECT_EQ(p0->s_reg != 0, c.inW);
        EXPECT_EQ(p1->s_reg, 0u); // only the first parameter goes to a register
        EXPECT_TRUE(p1->s_flags & S_PARAMINMEM);
        if (c.inW) {
            EXPECT_EQ(p0->s_reg, 1u);
            // The register is recorded twice, for this function and in the overall set.
            EXPECT_TRUE(bitset_contains(f->s_regs, 1));
            EXPECT_TRUE(bitset_contains(cg_usedRegs, 1));
            EXPECT_EQ(size, 1u);
            EXPECT_EQ(p1->s_offset, 0);
        } else {
            EXPECT_EQ(p0->s_offset, 0);
            // Memory offsets follow each other without a gap: an int first parameter takes bytes 0
            // and 1, so _b lies at 2 and the size is 3. When the first one is in the register, _b
            // moves to 0 and the size is 1.
            EXPECT_EQ(p1->s_offset, static_cast<int64_t>(typeSize(p0->s_type)));
            EXPECT_EQ(size, typeSize(p0->s_type) + 1);
        }
        // A second run gives the same answer.
        const int64_t off = p1->s_offset;
        // The symbols still hold the first run's places, so the second run must start over instead
        // of adding to them.
        EXPECT_EQ(paramAlloc(f), size);
        EXPECT_EQ(p1->s_offset, off);
        EXPECT_EQ(p0->s_reg != 0, c.inW);
    }
}

TEST_F(FrameTest, FrameAreaNames)
{
    lexSetFile("a.c");
    sym_symbol_t *f1 = function("_f", STOR_STATIC);
    symMakeFrameSyms(f1);
    EXPECT_STREQ(symName(symArgBase(f1)), "?_f");
    EXPECT_STREQ(symName(symAutoBase(f1)), "??_f");
    EXPECT_TRUE(symArgBase(f1)->s_flags & S_FRAME);
    lexSetFile("b.c");
    // Stands for a function of the same name in another source file.
    sym_symbol_t *f2 = symAlloc();
    *f2 = *f1;
    f2->s_serial = 99;
    f2->s_filename = "b.c";
    // The struct copy also took over f1's frame symbols, so they are cleared to let f2 get its
    // own.
    f2->s_argsym = f2->s_autosym = nullptr;
    symMakeFrameSyms(f2);
    // The plain name is already taken, so the file's base name and the serial number 99 are
    // appended.
    EXPECT_STREQ(symName(f2->s_argsym), "?_f@b$F99");
    EXPECT_STRNE(symName(f2->s_argsym), symName(f1->s_argsym));
    // The first function keeps its name on a second look.
    EXPECT_STREQ(symName(symArgBase(f1)), "?_f");
}

TEST_F(FrameTest, Temporaries)
{
    sym_symbol_t *f = function("_f");
    trees_node_t *n = nodeNewConst(1);
    n->t_type = type_int;
    sym_symbol_t *t1 = newNodeTempVar(f, n, true);
    sym_symbol_t *t2 = newNodeTempVar(f, n, false);
    EXPECT_STREQ(symName(t1), strcache_printf("_f$%u", t1->s_serial));
    EXPECT_STREQ(symName(t2), strcache_printf("_f$%u", t2->s_serial));
    EXPECT_NE(t1->s_serial, t2->s_serial);
    EXPECT_EQ(t1->s_storage, STOR_AUTO);
    EXPECT_EQ(t1->s_owner, f);
    // Setting up t1 again must not list it twice. Both temporaries are on the automatic list, but
    // only t1, made with true, is on the save list.
    initNodeTempVar(t1, f, n, true);
    EXPECT_EQ(vec_size(f->s_savelist), 1u);
    EXPECT_EQ(vec_size(f->s_autolist), 2u);

    trees_node_t *b = nodeNewConst(1);
    b->t_type = type_bit;
    // A bit value is given a whole byte as its temporary.
    EXPECT_EQ(newNodeTempVar(f, b, false)->s_type, type_uchar);

    sym_symbol_t *r = function("_r");
    r->s_flags2 |= S2_REENTRANT;
    // A reentrant function keeps its temporaries on the stack.
    EXPECT_EQ(newNodeTempVar(r, n, false)->s_space, sym_stackspace);

    // Index by index the same symbols again.
    sym_symbol_t *g = function("_g");
    sym_symbol_t *a = symTempVarFor(g, n), *c = symTempVarFor(g, n);
    EXPECT_NE(a, c);
    // Restarting the count makes the next request return the first symbol instead of creating a
    // third.
    g->s_tempcount = 0;
    EXPECT_EQ(symTempVarFor(g, n), a);
    EXPECT_EQ(g->s_savelist, nullptr);
}

} // namespace
