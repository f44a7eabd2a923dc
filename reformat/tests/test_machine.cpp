// Machine descriptors, ELF extensions and the data-access operations.
#include <gtest/gtest.h>

#include "alert_fixture.h"
#include "machine.h"
#include "ptrkind.h"
#include "sdb.h"
#include "stringcache.h"
#include "tess_driver.h"
#include "tess_model.h"

namespace {

// Machine selection, symbol database, model and driver options are all global, so the fixture
// clears them around each test. The base fixture is set up first and torn down last, so alerts can
// be captured throughout.
class Machine : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        reset();
    }
    void TearDown() override
    {
        reset();
        AlertFixture::TearDown();
    }
    // Also called between table rows: machine_init keeps its first choice, so without a reset a
    // later row would see the machine of an earlier one.
    void reset()
    {
        machine_reset();
        sdb_reset();
        tess_model_reset();
        tess_driver_reset();
    }
    bool saw(const std::string &what)
    {
        for (const std::string &l : captured)
            if (l.find(what) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(Machine, SelectionByPrefixWordsAndProcessor)
{
    // Without a processor the words decide. IEEE_FLT alone fits several machines, and adding
    // zep14, in either case, settles it; SMALL_MODEL with ZEP14 fits none. A recognised processor
    // outranks the words, as 18F452 does over ZEP14, while an unrecognised one leaves the choice
    // to them.
    struct {
        const char *processor;
        std::vector<std::string> words;
        const machine_desc_t *want;
        const char *message;
    } cases[] = {
        {nullptr, {"IEEE_FLT"}, nullptr, "(669) prefix list matched more than one SDB type"},
        {nullptr, {"IEEE_FLT", "zep14"}, &machine_zep, nullptr},
        {nullptr, {"SMALL_MODEL", "QV8", "FORCEBANK", "ERRATA_4000_BOUNDARY"}, &machine_zep18, nullptr},
        {nullptr, {"SMALL_MODEL", "ZEP14"}, nullptr, "(668) prefix list did not match any SDB types"},
        {"18F452", {"ZEP14"}, &machine_zep18, nullptr},
        {"ZEP14E400", {"SMALL_MODEL"}, &machine_zep, nullptr},
        {"unknown", {"QV8", "ZEP12"}, &machine_zep, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.words[0]);
        reset();
        captured.clear();
        tess_opts.processor = c.processor;
        EXPECT_EQ(machine_init(c.words), c.want != nullptr);
        // A failed selection must leave no machine current, so the null in the table is checked
        // here as well.
        EXPECT_EQ(machine_current, c.want);
        if (c.message)
            EXPECT_TRUE(saw(c.message));
        else
            EXPECT_TRUE(captured.empty());
    }
    // Every device of the installation's data selects its architecture.
    for (const char *d : {"ZEP18F452", "ZEP18F100", "zep18x200", "18XV300"})
        EXPECT_TRUE(machine_zep18.match_processor(d)) << d;
    // Matching must be exclusive, or a processor name could fit both machines. 14000 shows that a
    // bare number is enough.
    for (const char *d : {"ZEP14C500", "14E400", "ZEP12C600", "zep12ie700", "14000"})
        EXPECT_TRUE(machine_zep.match_processor(d) && !machine_zep18.match_processor(d)) << d;
}

TEST_F(Machine, GlobalBlockAndPrefixes)
{
    ASSERT_TRUE(machine_init({"SMALL_MODEL"}));
    // The second call succeeds although its word belongs to the other machine, but the selection
    // does not change.
    EXPECT_TRUE(machine_init({"ZEP14"})); // chosen once
    EXPECT_EQ(machine_current, &machine_zep18);
    // Nothing has been read yet, so this entry can only come from selecting the machine.
    sdb_t *f = sdb_find_global("f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(type_outermost(f->sdb_var.va_type)->tl_size, 3);
    EXPECT_EQ(sdb_reg_number("tblptr"), 15);
    // A prefix is accepted only if it suits the current machine, and it is stored so that lookups
    // ignore case. A refused one leaves no trace, as the ZEP14 lookup shows.
    EXPECT_TRUE(machine_add_prefix("large_model"));
    EXPECT_FALSE(machine_add_prefix("ZEP14"));
    EXPECT_TRUE(machine_has_prefix("LARGE_MODEL"));
    EXPECT_FALSE(machine_has_prefix("ZEP14"));
    const char *t = "abcDEF";
    EXPECT_EQ(stristr(t, "CdE"), t + 2);
    EXPECT_EQ(stristr(t, ""), t);
    EXPECT_EQ(stristr("", "a"), nullptr);
}

TEST_F(Machine, TypeSizesAndLocations)
{
    sdb_t *st = sdb_new_entry(sc_struct, "s");
    st->sdb_struct.st_size = 3;
    // Levels are added from the inside out, so this is an array of ten structs: 10 * 3 = 30 bytes.
    // The function level added afterwards becomes the outermost and brings the size to 0.
    type_t *arr = type_new();
    type_add_level(arr, TY_STRUCT, "s")->tl_tag = st;
    type_add_level(arr, TY_ARRAY, "[10]")->tl_value = 10;
    EXPECT_EQ(machine_zep18.type_size(type_outermost(arr)), 30u);
    type_add_level(arr, TY_FUNC, "(");
    EXPECT_EQ(machine_zep.type_size(type_outermost(arr)), 0u);
    type_t *p = type_new();
    type_add_level(p, TY_BASIC, "c")->tl_size = 1;
    type_add_level(p, TY_QUAL, "F")->tl_value = 4;
    type_add_level(p, TY_POINTER, "*");
    EXPECT_EQ(machine_zep.type_size(type_outermost(p)), 2u);
    EXPECT_EQ(machine_zep18.type_size(type_outermost(p)), 2u);
    type_free(arr);
    type_free(p);
    EXPECT_EQ(ptr_getSize(33), 3u);
    EXPECT_EQ(ptr_getSize(39), 2u);
    EXPECT_EQ(ptr_getSize(55), 1u);

    // A local of a non-reentrant function lives at its "function@name" symbol.
    ASSERT_TRUE(machine_init({"SMALL_MODEL"}));
    sdb_t *fn = sdb_new_entry(sc_extern, "main");
    fn->sdb_var.va_type = type_new();
    type_add_level(fn->sdb_var.va_type, TY_BASIC, "v");
    type_add_level(fn->sdb_var.va_type, TY_FUNC, "(");
    sdb_t *body = sdb_new_entry(sc_func, "main");
    body->sdb_block.bl_func = fn;
    sdb_t *blk = sdb_new_entry(sc_block, nullptr);
    // From the nested block the function is reachable through sdb_parent to the body, then bl_func
    // to its symbol.
    blk->sdb_parent = body;
    sdb_t *x = sdb_new_entry(sc_auto, "x");
    sdb_loc_t *loc = sdb_new_loc();
    loc->loc_kind = LOC_OFFSET;
    loc->loc_symbol = strcache_dup("main@x");
    sdb_add_location(x, loc);
    tess_sym_t s = {};
    s.name = "main@x";
    s.value = 0x42;
    s.seg = 3;
    tess_add_symbol(&s);
    // This check comes first because the successful one below rewrites loc in place, from an
    // offset to the address and segment of the symbol main@x. With no scope the location is
    // refused.
    EXPECT_FALSE(machine_current->location_ok(x, loc, nullptr));
    EXPECT_TRUE(machine_current->location_ok(x, loc, blk));
    EXPECT_EQ(loc->loc_kind, uint32_t(LOC_ADDR));
    EXPECT_EQ(loc->loc_value, 0x42u);
    EXPECT_EQ(loc->loc_seg, 3u);
    sdb_loc_t reg = {};
    reg.loc_kind = LOC_REG;
    reg.loc_value = 17;
    // Register limits differ by machine: 17 is the last one accepted here, and 18 is refused, yet
    // the other descriptor takes 18.
    EXPECT_TRUE(machine_zep18.location_ok(x, &reg, nullptr));
    reg.loc_value = 18;
    EXPECT_FALSE(machine_zep18.location_ok(x, &reg, nullptr));
    EXPECT_TRUE(machine_zep.location_ok(x, &reg, nullptr));
}

TEST_F(Machine, PointerSizeFromItsKindElseFromTheDescriptor)
{
    type_t *p = type_new();
    type_add_level(p, TY_BASIC, "c")->tl_size = 1;
    type_level_t *ptr = type_add_level(p, TY_POINTER, "*");
    EXPECT_EQ(machine_pointer_size(ptr), 0u); // no kind and no descriptor: nothing to ask
    ASSERT_TRUE(machine_init({"SMALL_MODEL"}));
    // Taken before any kind is set and used as the expected size in the fallback rows, so the test
    // does not depend on the descriptor's own number.
    const uint32_t by_descriptor = machine_current->type_size(ptr);
    struct {
        uint32_t kind, size;
    } cases[] = {{0, by_descriptor}, {33, 3}, {39, 2}, {55, 1}, {56, by_descriptor}, {999, by_descriptor}};
    for (auto c : cases) {
        ptr->tl_value = c.kind;
        EXPECT_EQ(machine_pointer_size(ptr), c.size) << c.kind;
    }
    EXPECT_EQ(machine_pointer_size(nullptr), 0u);
    type_free(p);
}

TEST_F(Machine, ElfExtensionsAndDataAccess)
{
    EXPECT_EQ(elf_find_extension(0x42), &elf_ext_zep18);
    EXPECT_EQ(elf_find_extension(0x21), &elf_ext_zep);
    EXPECT_EQ(elf_find_extension(0x00), &elf_ext_default);
    Elf32_Ehdr h = {};
    elf_ext_zep18.header_hook(&h);
    EXPECT_EQ(h.e_flags, 0x05u);
    tess_sym_t s = {};
    s.name = "isa$xinst";
    s.value = 1;
    tess_add_symbol(&s);
    elf_ext_zep18.header_hook(&h);
    // The same header gains bit 0x10 once the symbol isa$xinst exists with value 1: 0x05 becomes
    // 0x15.
    EXPECT_EQ(h.e_flags, 0x15u);
    EXPECT_EQ(elf_ext_zep.dwarf_sh_type, uint32_t(SHT_PROGBITS));

    uint8_t buf[16] = {};
    EXPECT_EQ(dwarf_put(buf, 0x11223344, 4), buf + 4);
    // The bytes are stored low first as 44 33 22 11, so reading two of them gives 0x3344.
    EXPECT_EQ(dwarf_get(buf, 2), 0x3344u);
    EXPECT_EQ(dwarf_get(buf, 4), 0x11223344u);
    // An unsupported width is reported by returning the pointer unmoved.
    EXPECT_EQ(dwarf_put(buf, 1, 3), buf);
    char out[8];
    EXPECT_EQ(target_data_ops->dwarf_put_string(buf, "abc"), 4u);
    // The limit counts characters without the terminator, while the result includes it: two
    // characters and a null make 3.
    EXPECT_EQ(target_data_ops->dwarf_copy_string(buf, out, 2), 3u);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(target_data_ops->dwarf_string_size(buf), 4u);
}

TEST(MachineDeath, ThreeByteReadEndsTheRun)
{
    // EXPECT_EXIT runs this in a child process and matches its stderr. The alert output is
    // therefore switched inside the lambda, and no capturing fixture is used.
    auto three = [] {
        set_alert_output(alert_to_stderr);
        uint8_t b[4] = {};
        dwarf_get(b, 3);
    };
    EXPECT_EXIT(three(), testing::ExitedWithCode(1), "\\(1521\\) internal error encountered creating DWARF");
}

} // namespace
