// The feature scan's attributes, through a metadata file and back.
#include <cstdio>

#include "cg_fixture.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "metadata.h"

namespace {

class PfeaturesTest : public CodegenTest {
protected:
    void TearDown() override
    {
        // Freed here and not in the test, because a failed ASSERT leaves the test body early while
        // TearDown still runs.
        if (cg_metadata)
            md_free(cg_metadata);
        cg_metadata = nullptr;
        CodegenTest::TearDown();
    }
};

TEST_F(PfeaturesTest, AttributesSurviveTheFile)
{
    // pfDump puts its results into this global, so it has to exist before the dump.
    cg_metadata = md_new();
    sym_symbol_t *inexpr = declareVar("_printf", "(i", 'g');
    inexpr->s_printfuse = 0x3;
    inexpr->s_flags |= S_CALLINEXPR;
    sym_symbol_t *plain = declareVar("_scanf", "(i", 'g');
    plain->s_sfusage = 0x4;
    // Has a usage value like the others, but being unreachable it must be left out of the
    // metadata.
    sym_symbol_t *unreached = declareVar("_sprintf", "(i", 'g');
    unreached->s_printfuse = 0x1;
    unreached->s_flags2 |= S2_UNREACHABLE;
    addrqualMax = ADDRQUAL_REQUIRE;
    anyReent = true;
    pfDump();
    // The dump also changes the symbol: S_CALLINEXPR adds 0x1000000 to the usage 0x3.
    EXPECT_EQ(inexpr->s_printfuse, 0x1000003u);

    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(md_write(cg_metadata, f));
    // One stream is used for both directions, and C requires repositioning between writing and
    // reading.
    rewind(f);
    md_metadata_t *back = md_new();
    ASSERT_TRUE(md_read(back, f)) << md_getErrorString(md_getError(back));
    fclose(f);
    // The printf and scanf entries are not part of this count, which equals the length of the list
    // below.
    EXPECT_EQ(md_countAttributes(back), 10u);
    struct Want {
        const char *name;
        uint64_t value;
    };
    const Want wants[] = {{"any_reent___", 1},       {"any_heap___", 0},       {"any_minzor___", 0},
                          {"any_indir_calls___", 0}, {"any_duplicates___", 0}, {"any_interrupts___", 0},
                          {"any_addrqual___", 4},    {"any_longlongs___", 0},  {"any_setjmp___", 0},
                          {"any_errata___", 0}};
    // Eight of the ten values are 0, so presence is checked apart from the value.
    for (const Want &w : wants) {
        EXPECT_TRUE(md_hasAttribute(back, w.name)) << w.name;
        EXPECT_EQ(md_getAttribute(back, w.name), w.value) << w.name;
    }
    EXPECT_EQ(md_getPrintfAttribute(back, "_printf"), 0x1000003u);
    EXPECT_EQ(md_getScanfAttribute(back, "_scanf"), 0x4u);
    EXPECT_FALSE(md_hasPrintfAttribute(back, "_sprintf"));
    md_free(back);
}

} // namespace
