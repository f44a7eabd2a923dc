// The target's checks of declared variables: qualifiers that do not apply,
// const objects in program memory, and objects at fixed addresses.
#include <string>

#include "alert.h"
#include "cg_fixture.h"
#include "cg_target.h"
#include "cmode.h"
#include "lex.h"
#include "stringcache.h"
#include "sym.h"
#include "cg_main.h"
#include "lex_pragma.h"
#include "metadata.h"
#include "zep18_qual.h"
#include "zep18_spaces.h"

namespace {

class QualTest : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        lexTellMessagePosition();
    }
    // A declaration at its own line, so that messages once per line show.
    sym_symbol_t *var(const char *name, const char *type, char storage, uint64_t addr = UINT64_MAX)
    {
        lex_state.curline = ++line;
        sym_symbol_t *s = declareVar(name, type, storage);
        if (storage == 's')
            s->s_level = 2;
        if (addr != UINT64_MAX) {
            s->s_flags |= ABSADDR;
            s->s_addr = addr;
            s->s_space = sym_absspace;
        }
        mach_varQualifiers(s);
        return s;
    }
    uint32_t line = 0;
};

TEST_F(QualTest, QualifiersThatDoNotApply)
{
    // Static locals lose far and near, each warned of once at its line.
    EXPECT_EQ(typeQuals(var("_s", "FNuc", 's')->s_type), 0u);
    EXPECT_EQ(cg_count("(1324) qualifier \"far\" ignored"), 1);
    EXPECT_EQ(typeQuals(var("_n", "Nuc", 's')->s_type), 0u);
    EXPECT_EQ(cg_count("(1324) qualifier \"near\" ignored"), 1);
    // A global keeps far and near.
    EXPECT_EQ(typeQuals(var("_g", "Fuc", 'g')->s_type), Q_FAR);

    cg_lines.clear();
    sym_symbol_t *e = var("_e", "Euc", 'g');
    EXPECT_EQ(cg_count("(2026) variables qualified \"eeprom\" are not supported for this device"), 1);
    EXPECT_EQ(typeQuals(e->s_type) & Q_EEPROM, Q_VOLATILE) << "the declaration stays, volatile";
    cg_lines.clear();
    sym_symbol_t *o = var("_o", "Ouc", 'g');
    EXPECT_EQ(cg_count("(1324) qualifier \"overlay\" ignored"), 1);
    EXPECT_EQ(typeQuals(o->s_type) & Q_OVERLAY, 0u);

    cg_lines.clear();
    static sym_spec_t at = {"__address__", nullptr};
    sym_symbol_t *local = declareVar("_local", "uc", 'a');
    symAddSpecifier(local, &at);
    mach_varQualifiers(local);
    EXPECT_EQ(cg_count("(1457) local variable \"local\" cannot be made absolute"), 1);

    cg_lines.clear();
    var("_b", "b", 'a');
    EXPECT_EQ(cg_count("(698) bit variables must be global or static"), 1);
}

TEST_F(QualTest, ConstAndAbsoluteObjects)
{
    EXPECT_EQ(var("_c", "Cuc", 'g')->s_space, sym_codespace);
    EXPECT_EQ(var("_cs", "Cuc", 's')->s_space, sym_codespace);
    sym_symbol_t *port = var("_port", "uc", 'g', 0xF80);
    EXPECT_TRUE(port->s_flags2 & S2_VOLACCESS);
    var("_table", "Cuc", 'g', 0x1234);
    EXPECT_TRUE(zep18_tblptr.absConstSeen);
    EXPECT_EQ(zep18_tblptr.absConstTop, 0x1234u);
    var("_low", "Cuc", 'g', 0x20);
    EXPECT_EQ(zep18_tblptr.absConstTop, 0x1234u) << "the highest stays";

    // Against the device's RAM: address 0 and the compiler's temporaries
    // are warned of, an address past RAM too.
    zep18_spacestate.ramTop = 0x5FF;
    zep18_spacestate.btempStart = 0x10;
    zep18_spacestate.btempSize = 4;
    cg_lines.clear();
    sym_symbol_t *zero = var("_zero", "uc", 'g', 0);
    EXPECT_EQ(cg_count("(2084) absolute object \"zero\" has an address that lies within memory utilized by the "
                       "compiler and will likely lead to code failure"),
              1);
    EXPECT_EQ(zero->s_space, sym_dataspace);
    var("_temp", "uc", 'g', 0x12);
    EXPECT_EQ(cg_count("(2084)"), 2);
    var("_fine", "uc", 'g', 0x100);
    var("_bits", "b", 'g', 0x100 * 8 + 3);
    EXPECT_EQ(cg_count("(2084)"), 2);
    var("_far", "uc", 'g', 0x800);
    EXPECT_EQ(cg_count("(1262) object \"far\" lies outside available data space"), 1);
    var("_farq", "Fuc", 'g', 0x900);
    EXPECT_EQ(cg_count("(1262)"), 1) << "far objects lie where they like";
    // Inside its own space's range nothing is said.
    sym_symbol_t *own = declareVar("_own", "uc", 'g');
    own->s_flags |= ABSADDR;
    own->s_addr = 0;
    own->s_space = sym_dataspace;
    sym_dataspace->v_start = 0;
    sym_dataspace->v_size = 0x600;
    lex_state.curline = ++line;
    mach_varQualifiers(own);
    EXPECT_EQ(cg_count("(2084)"), 2);
}

TEST_F(QualTest, OlderCompilersRomObjects)
{
    cmode_set("k18");
    sym_symbol_t *g = var("_r", "Puc", 'g');
    EXPECT_TRUE(typeQuals(g->s_type) & Q_CONST);
    EXPECT_EQ(g->s_space, sym_codespace);
    var("_l", "Puc", 'a');
    EXPECT_EQ(cg_count("Only global or static variables may have the \"rom\" storage class"), 1);
    cmode_reset();
}

// The text of a pragma record after its "[p".
void pragmaText(const char *text)
{
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    lexParsePragma(&in);
}

TEST_F(QualTest, ErrataPragma)
{
    pragmaText("z errata= FETCH ]");
    EXPECT_EQ(qual_pragmaErrata(), 0x4000u);
    pragmaText("z errata=BSR63 ]");
    pragmaText("z errata= nothing ]");
    EXPECT_EQ(qual_pragmaErrata(), 0x84000u);
    // The workarounds of the emitted code are the -P item's alone.
    EXPECT_EQ(errataWord, 0u);
    // Other target pragmas take their arguments along; the record ends well.
    pragmaText("z fioflags printf FP_LONG ] ");
    pragmaText("z errata= ]");
    pragmaText("z ]");
    EXPECT_EQ(qual_pragmaErrata(), 0x84000u);
    EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    uint32_t n = 0;
    const errata_name_t *rows = qual_errataNames(&n);
    ASSERT_EQ(n, 20u);
    uint64_t all = 0;
    for (uint32_t i = 0; i < n; i++) {
        EXPECT_EQ(all & rows[i].bit, 0u) << rows[i].name;
        all |= rows[i].bit;
    }
    EXPECT_EQ(all, 0xFFFFFu);
}

TEST_F(QualTest, SetjmpFeature)
{
    md_metadata_t *saved = cg_metadata;
    cg_metadata = md_new();
    struct {
        const char *name;
        bool defined, used;
    } cases[] = {{"_other", false, false}, {"_setjmp", false, true}, {"_longjmp", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qual_reset();
        sym_symbol_t *f = makeSym(c.name, "(i");
        f->s_basename = strcache_dup(c.name);
        if (!c.defined)
            f->s_flags |= S_DECLONLY;
        noteSetjmp(f);
        mach_pfDump();
        EXPECT_EQ(md_getAttribute(cg_metadata, "any_setjmp___"), c.used ? 1u : 0u);
    }
    pragmaText("z errata= reset ]");
    mach_pfDump();
    EXPECT_EQ(md_getAttribute(cg_metadata, "any_errata___"), 0x10u);
    md_free(cg_metadata);
    cg_metadata = saved;
}

} // namespace
