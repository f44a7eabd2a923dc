// Type descriptors and the SDB model: equality of recursive structs, hashes,
// scope lookups and printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "alert_fixture.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_model.h"
#include "type.h"

namespace {

// Builds type descriptors and symbol scopes by hand and checks how they compare, hash, resolve and
// print. A type grows from the inside out: basic() lays down the innermost level and each
// type_add_level wraps another around it. Scopes grow through var() and scope(), which hang
// entries below a parent and enter them in its hash; tests that use sdb_global must first call
// sdb_init_global. The sdb and the model are global, so both are cleared before and after each
// test.
class TypeSdb : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        sdb_reset();
        tess_model_reset();
    }
    void TearDown() override
    {
        sdb_reset();
        tess_model_reset();
        AlertFixture::TearDown();
    }

    type_t *basic(uint32_t enc, uint8_t size)
    {
        type_t *t = type_new();
        type_level_t *l = type_add_level(t, TY_BASIC, "int");
        l->tl_encoding = enc;
        l->tl_size = size;
        return t;
    }
    // struct tag { struct tag *next; int v; }
    sdb_t *selfStruct(const char *entryName)
    {
        // The next member points back to s through tl_tag, so the descriptor is cyclic, and code
        // that walks struct members must be able to stop. Two members of two bytes each, at 0 and
        // 2, account for the size of 4.
        sdb_t *s = sdb_new_entry(sc_struct, entryName);
        s->sdb_struct.st_size = 4;
        s->sdb_struct.st_tag = strcache_dup("node");
        s->sdb_struct.st_count = 2;
        s->sdb_struct.st_members = static_cast<sdb_member_t *>(calloc(2, sizeof(sdb_member_t)));
        type_t *next = type_new();
        type_add_level(next, TY_STRUCT, "node")->tl_tag = s;
        type_add_level(next, TY_POINTER, "*");
        s->sdb_struct.st_members[0] = {strcache_dup("next"), next, 2, 0, 0, 0};
        s->sdb_struct.st_members[1] = {strcache_dup("v"), basic(TY_SIGNED, 2), 2, 2, 0, 0};
        return s;
    }
    // Standard error of f, run in this process.
    template <typename F> std::string stderrOf(F f)
    {
        // Text already buffered is flushed to the real stderr first, and f's own output is flushed
        // before descriptor 2 is restored. Without either flush, text could land in the wrong
        // place.
        fflush(stderr);
        FILE *tmp = tmpfile();
        int saved = dup(2);
        dup2(fileno(tmp), 2);
        f();
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        // The writes moved the file offset to the end, so reading must start over from the
        // beginning.
        rewind(tmp);
        std::string s;
        char buf[512];
        for (size_t n; (n = fread(buf, 1, sizeof buf, tmp)) > 0;)
            s.append(buf, n);
        fclose(tmp);
        return s;
    }
};

TEST_F(TypeSdb, RecursiveStructsAndQualifiers)
{
    sdb_t *a = selfStruct("a"), *b = selfStruct("b");
    type_t *ta = type_new(), *tb = type_new();
    type_add_level(ta, TY_STRUCT, "node")->tl_tag = a;
    type_add_level(tb, TY_STRUCT, "node")->tl_tag = b;
    // Both structs carry the tag "node" and the same member layout, but they are separate entries
    // and so differ. The comparison also has to finish despite the cycles.
    EXPECT_FALSE(type_equal(type_outermost(ta), type_outermost(tb)));
    EXPECT_TRUE(type_equal(type_outermost(ta), type_outermost(ta)));
    type_t *ta2 = type_new();
    type_add_level(ta2, TY_STRUCT, "node")->tl_tag = a;
    // ta2 is a separate descriptor that refers to the same struct entry, and that is enough for
    // equality.
    EXPECT_TRUE(type_equal(type_outermost(ta), type_outermost(ta2)));

    type_t *i = basic(TY_SIGNED, 2), *ci = basic(TY_SIGNED, 2);
    type_add_level(ci, TY_QUAL, "c")->tl_value = 1;
    EXPECT_NE(type_hash(type_outermost(i)), type_hash(type_outermost(ci)));
    EXPECT_FALSE(type_equal(type_outermost(i), type_outermost(ci)));
    // This call takes the whole type, whereas type_hash and type_equal work from a level.
    EXPECT_TRUE(type_has_qualifier(ci, 1));
    EXPECT_FALSE(type_has_qualifier(i, 1));

    type_table_t *t = type_table_new();
    type_table_add(t, type_outermost(i), 7);
    type_table_add(t, type_outermost(ci), 8);
    type_t *i2 = basic(TY_SIGNED, 2);
    // i2 was never added; it is found because it equals i, so the table compares types by content
    // and not by pointer.
    ASSERT_NE(type_table_lookup(t, type_outermost(i2)), nullptr);
    EXPECT_EQ(*type_table_lookup(t, type_outermost(i2)), 7u);
    type_table_add(t, type_outermost(i2), 9); // an equal type stays numbered
    type_table_t *c = type_table_copy(t);
    EXPECT_EQ(*type_table_lookup(c, type_outermost(ci)), 8u);
    type_table_clear(t);
    EXPECT_EQ(type_table_lookup(t, type_outermost(i)), nullptr);
    type_table_free(t);
    type_table_free(c);
    // The types go last, after both tables that were filled from their levels.
    for (type_t *x : {ta, tb, ta2, i, ci, i2})
        type_free(x);
}

TEST_F(TypeSdb, SizesBitsAndHashes)
{
    // Read from the outside in, the finished type is a function returning a pointer to an array of
    // ten 3-byte unsigned values.
    type_t *arr = basic(TY_UNSIGNED, 3);
    type_add_level(arr, TY_ARRAY, "[10]")->tl_value = 10;
    type_add_level(arr, TY_POINTER, "*");
    type_add_level(arr, TY_FUNC, "(");
    // Four levels are in use while ty_alloc is 6, so it counts allocated room and not levels.
    EXPECT_EQ(arr->ty_alloc, 6u);
    // The sum comes to 11 * 256 + 5 = 2821. It is spelled out so that a change in what a level
    // contributes to the hash shows up here.
    EXPECT_EQ(type_hash(type_outermost(arr)), 2u * 256 + 3 * 256 + 6 * 256 + 2 + 3);
    EXPECT_TRUE(isfunc(arr));
    type_t *bit = basic(TY_BIT, 0);
    EXPECT_TRUE(type_is_bit(type_outermost(bit)));
    // A bit of size 0 is a bit but not a sized one.
    EXPECT_FALSE(type_is_sized_bit(type_outermost(bit)));
    EXPECT_FALSE(type_is_bit(nullptr));
    // That is 2 * 97 + 98 = 292, so the order of the characters matters.
    EXPECT_EQ(sdb_define_hash("ab"), 2u * 'a' + 'b');
    type_free(arr);
    type_free(bit);
}

// A null name ends each of these tables. The entries before it become typedefs in the global
// block.
const sdb_basic_type_t basics[] = {{"i", TY_SIGNED, 2}, {"v", TY_VOID, 0}, {nullptr, 0, 0}};
// near and access share the bit 0x10 on purpose for the printing test, where one qualifier value
// must bring out both names.
const sdb_qualifier_name_t quals[] = {{"near", 0x10}, {"access", 0x10}, {"const", 1}, {nullptr, 0}};
// A register's number is its position here, so FSR0 is 1.
const char *const regs[] = {"WREG", "FSR0", nullptr};
const sdb_target_names_t names = {basics, quals, regs};

sdb_t *var(sdb_t *scope, uint32_t sclass, const char *name)
{
    sdb_t *v = sdb_new_entry(sclass, name);
    v->sdb_parent = scope;
    // sdb_add_child appends to whatever sdb_current points at, so it is switched to the wanted
    // parent and put back afterwards; callers keep their own current scope.
    sdb_t *saved = sdb_current;
    sdb_current = scope;
    sdb_add_child(v);
    sdb_current = saved;
    sdb_hash_entry(scope, v);
    return v;
}

sdb_t *scope(sdb_t *parent, uint32_t sclass, const char *name, bool faked = false)
{
    sdb_t *s = var(parent, sclass, name);
    if (faked)
        s->sdb_flags |= SDB_FAKED;
    return s;
}

TEST_F(TypeSdb, HashAndScopes)
{
    // A leading underscore does not count towards the bucket, but a name that is nothing else
    // keeps it: '_' is 95, and 95 % 47 = 1.
    EXPECT_EQ(sdb_hash_bucket("_x"), sdb_hash_bucket("x"));
    EXPECT_EQ(sdb_hash_bucket("_"), uint32_t('_') % 47);

    sdb_init_global(&names);
    ASSERT_NE(sdb_global, nullptr);
    // The two children are the typedefs i and v made from basics; the terminating row adds none.
    ASSERT_EQ(sdb_global->sdb_block.bl_count, 2u);
    sdb_t *m1 = scope(sdb_global, sc_module, "one.c");
    sdb_t *m2 = scope(sdb_global, sc_module, "two.c");
    sdb_t *f = scope(m2, sc_func, "main");
    var(f, sc_auto, "outer");
    // The tree below main is: blk holds fake, inner and deep, and deep holds target.
    sdb_t *blk = scope(f, sc_block, nullptr);
    sdb_t *fake = scope(blk, sc_block, nullptr, true);
    sdb_t *inner = var(blk, sc_auto, "inner");
    sdb_t *deep = scope(blk, sc_block, nullptr);
    sdb_t *target = var(deep, sc_static, "target");
    (void)m1;

    sdb_current = fake;
    EXPECT_EQ(sdb_lookup_var("inner"), inner);
    // The search climbs out of fake, which is flagged SDB_FAKED, and finds inner in blk. It does
    // not go on from blk, a real block, to main, so outer stays unseen.
    EXPECT_EQ(sdb_lookup_var("outer"), nullptr);
    // Unlike sdb_lookup_var, this search also goes down: target is a static two blocks deep inside
    // main, and the current scope does not contain it.
    EXPECT_EQ(sdb_find_global("target"), target);
    EXPECT_EQ(sdb_find_global("i")->sdb_sclass, uint32_t(sc_typedef));
    EXPECT_EQ(sdb_find_global(nullptr), nullptr);

    // More than ten children keep their order.
    for (int i = 0; i < 25; i++)
        var(m1, sc_extern, strcache_printf("g%d", i));
    EXPECT_EQ(m1->sdb_block.bl_count, 25u);
    EXPECT_STREQ(m1->sdb_block.bl_children[24]->sdb_name, "g24");
    // sdb_index has to agree with the position in bl_children, even after the array has grown.
    EXPECT_EQ(m1->sdb_block.bl_children[24]->sdb_index, 24u);
    EXPECT_EQ(sdb_reg_number("FSR0"), 1);
    EXPECT_EQ(sdb_reg_number(""), -1);
}

TEST_F(TypeSdb, LocationsAndPrinting)
{
    sdb_init_global(&names);
    sdb_t *m = scope(sdb_global, sc_module, "m.c");
    sdb_t *a = var(m, sc_auto, "a");
    sdb_loc_t *reg = sdb_new_loc();
    reg->loc_kind = LOC_REG;
    reg->loc_value = 3;
    sdb_add_location(a, reg);
    uint64_t v = 0;
    // A register location has no memory address, so the call reports failure.
    EXPECT_FALSE(sdb_var_address(a, &v));
    sdb_t *s = var(m, sc_static, "s");
    sdb_loc_t *addr = sdb_new_loc();
    addr->loc_kind = LOC_ADDR;
    addr->loc_value = 0x120;
    addr->loc_seg = 2;
    sdb_add_location(s, addr);
    EXPECT_TRUE(sdb_var_address(s, &v));
    // The segment goes into the upper 32 bits and the offset into the lower: (2 << 32) + 0x120 =
    // 0x200000120.
    EXPECT_EQ(v, 0x200000120ull);

    sdb_loc_t *off = sdb_new_loc();
    off->loc_kind = LOC_OFFSET;
    // The field is unsigned, so -4 is stored as 0xFFFFFFFC and must be printed as signed again.
    // While loc_symbol is set, the symbol is printed in place of the number.
    off->loc_value = uint32_t(-4);
    off->loc_symbol = strcache_dup("a");
    EXPECT_STREQ(sdb_loc_format(off), " a");
    off->loc_symbol = nullptr;
    EXPECT_STREQ(sdb_loc_format(off), " -4");
    EXPECT_STREQ(sdb_loc_format(addr), " 120[2]");
    // A true result means that the two locations differ.
    EXPECT_TRUE(sdb_loc_compare(reg, addr));
    free(off); // locations come from the allocator

    a->sdb_var.va_type = basic(TY_SIGNED, 2);
    s->sdb_var.va_type = basic(TY_UNSIGNED, 1);
    type_add_level(s->sdb_var.va_type, TY_QUAL, "n")->tl_value = 0x10;
    type_add_level(s->sdb_var.va_type, TY_POINTER, "*");
    sdb_range_append(&m->sdb_block.bl_ranges, 0x10, 0x1F);
    std::string out = stderrOf([] { sdb_print(); });
    EXPECT_NE(out.find("\nGlobal block:\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("module: \"m.c\" 0-0\n{\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    auto: a `i2 R3 0\n"), std::string::npos) << out;
    // Levels print from the outermost inwards: pointer, then the qualifier, then the 1-byte
    // unsigned type. The value 0x10 matches two names in quals, and both appear.
    EXPECT_NE(out.find("    static: s `*near access u1 120[2] 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("typedef: v `v 0\n"), std::string::npos) << out;

    sdb_define("frameptr", "0x12");
    EXPECT_TRUE(sdb_has_framptr());
    // The define is stored as text and parsed on demand, with the 0x prefix respected.
    EXPECT_EQ(sdb_get_frameptr(), 0x12);
}

TEST_F(TypeSdb, InlineIndexAndReentrancy)
{
    sdb_init_global(&names);
    sdb_t *f = var(sdb_global, sc_extern, "work");
    f->sdb_var.va_type = basic(TY_SIGNED, 2);
    type_add_level(f->sdb_var.va_type, TY_FUNC, "(");
    // The qualifier is added after the function level and so wraps it; it marks the function
    // itself and not its return type.
    type_add_level(f->sdb_var.va_type, TY_QUAL, "r")->tl_value = SDB_REENTRANT;
    EXPECT_TRUE(sdb_func_is_reentrant(f));
    EXPECT_EQ(sdb_inline_index(f), 0u);
    tess_sym_t sym = {};
    sym.name = "_inlined$work";
    sym.value = 5;
    tess_add_symbol(&sym);
    // The index is the value of the symbol named "_inlined$" plus the function's name. The 0
    // returned earlier was not final, since the symbol is looked up again, and the 5 found now is
    // kept in va_inline.
    EXPECT_EQ(sdb_inline_index(f), 5u);
    EXPECT_EQ(f->sdb_var.va_inline, 5u);
}

} // namespace
