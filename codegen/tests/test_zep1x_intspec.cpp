// Interrupt functions and main completed by the target when declared: the
// specifier each interrupt function ends with, its vector base and its
// priority qualifiers, and the qualifiers that do not apply.
#include <sstream>
#include <string>
#include <tuple>

#include "cg_fixture.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chip.h"
#include "chipinfo.h"
#include "intspec.h"
#include "lex.h"
#include "stringcache.h"
#include "sym.h"
#include "zep18_qual.h"

namespace {

class IsrDeclare : public CodegenTest {
protected:
    void SetUp() override
    {
        CodegenTest::SetUp();
        cg_chip = chipinfo_find(QV8_VERSION_DIR "/zep/dat/zepc-18.ini", "ZEP18F452");
        ASSERT_NE(cg_chip, nullptr);
    }
    void TearDown() override
    {
        isp_reset();
        chipinfo_free(cg_chip);
        cg_chip = nullptr;
        CodegenTest::TearDown();
    }
    // A function defined with a p1 type and, unless empty, the tokens of an
    // "__interrupt" list; declared as the reader declares it.
    static sym_symbol_t *declare(const char *name, const char *type, const char *tokens = nullptr)
    {
        sym_symbol_t *s = makeSym(name, type);
        s->s_basename = strcache_dup(name);
        s->s_class = VAR;
        s->s_storage = GLOBVAR;
        if (tokens)
            addTokens(s, tokens);
        symDeclare(s);
        return s;
    }
    static void addTokens(sym_symbol_t *s, const char *tokens)
    {
        auto *arg = static_cast<sym_specarg_t *>(calloc(1, sizeof(sym_specarg_t)));
        arg->ap_type = APT_TOKEN;
        arg->ap_is_vararg = 1;
        arg->ap_tokens = vec_new();
        std::istringstream in(tokens);
        for (std::string t; in >> t;)
            vec_add(arg->ap_tokens, const_cast<char *>(strcache_dup(t.c_str())));
        auto *spec = static_cast<sym_spec_t *>(calloc(1, sizeof(sym_spec_t)));
        spec->name = "__interrupt";
        spec->args = vec_new();
        vec_add(spec->args, arg);
        symRemoveSpecifier(s, "__interrupt");
        symAddSpecifier(s, spec);
    }
    static std::string bases(isp_t *is)
    {
        std::string out;
        isp_baseIterBegin(is);
        while (isp_baseIterEnd(is, isp_baseIterHasNext(is)))
            out += std::to_string(isp_baseIterNext(is)) + " ";
        return out;
    }
};

TEST_F(IsrDeclare, SpecifierAndBaseOfEveryInterruptFunction)
{
    struct Case {
        const char *type, *tokens;
        bool lo, hi;
        uint64_t quals;
    } cases[] = {
        // A low_priority qualifier without specifier: low priority, the
        // device's vector.
        {"LI(v", nullptr, true, false, Q_INTERRUPT | Q_LOWPRI},
        {"I(v", nullptr, false, false, Q_INTERRUPT},
        {"HI(v", nullptr, false, true, Q_INTERRUPT | Q_HIGHPRI},
        // A specifier without priority is high priority.
        {"(v", "irq ( 3 )", false, true, Q_INTERRUPT | Q_HIGHPRI},
        {"(v", "low_priority", true, false, Q_INTERRUPT | Q_LOWPRI},
        {"LI(v", "irq ( 3 )", true, false, Q_INTERRUPT | Q_LOWPRI},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + (c.tokens ? c.tokens : ""));
        cg_lines.clear();
        sym_symbol_t *s = declare(("_isr" + std::to_string(n++)).c_str(), c.type, c.tokens);
        ASSERT_NE(s->s_intspec, nullptr);
        EXPECT_EQ(isp_isLoPriority(s->s_intspec), c.lo);
        EXPECT_EQ(isp_isHiPriority(s->s_intspec), c.hi);
        EXPECT_EQ(bases(s->s_intspec), "8 ");
        EXPECT_EQ(typeQuals(s->s_type) & (Q_INTERRUPT | Q_LOWPRI | Q_HIGHPRI), c.quals);
        EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
        // Declaring it again (a parameter, a second declaration) changes nothing.
        symDeclare(s);
        EXPECT_EQ(isp_isLoPriority(s->s_intspec), c.lo);
        EXPECT_EQ(isp_isHiPriority(s->s_intspec), c.hi);
        EXPECT_EQ(typeQuals(s->s_type) & (Q_INTERRUPT | Q_LOWPRI | Q_HIGHPRI), c.quals);
        EXPECT_TRUE(cg_lines.empty()) << cg_lines[0];
    }
    // A base given stays the only one.
    EXPECT_EQ(bases(declare("_based", "(v", "base ( 24 )")->s_intspec), "24 ");
    // No device vector table: the low- and high-priority routines are noted.
    EXPECT_EQ(qual_loPriorityISR(), symLookup("_isr5"));
    EXPECT_EQ(qual_hiPriorityISR(), symLookup("_based"));
}

TEST_F(IsrDeclare, QualifiersThatDoNotApply)
{
    // Low priority in the type and high priority in the specifier.
    sym_symbol_t *both = declare("_both", "LI(v", "high_priority");
    EXPECT_EQ(cg_count("(1206) invalid qualifier combination on \"_both\""), 1);
    EXPECT_EQ(cg_count("(1324) qualifier \"low_priority\" ignored"), 1);
    EXPECT_EQ(cg_count("(1421) ignoring argument \"high_priority\" used by \"__interrupt\" attribute/specifier"), 1);
    // What is left is the default: high priority.
    EXPECT_TRUE(isp_isHiPriority(both->s_intspec));
    // The other way round, and both in the type.
    lexTellMessagePosition();
    // A specifier of its own is then high priority; one made here has none.
    for (const auto &[name, type, tokens, hi] :
         {std::tuple{"_hilo", "HI(v", "low_priority", true}, {"_lohi", "LHI(v", "", false}}) {
        SCOPED_TRACE(name);
        cg_lines.clear();
        lex_state.curline++;
        sym_symbol_t *s = declare(name, type, *tokens ? tokens : nullptr);
        EXPECT_EQ(cg_count("(1206) invalid qualifier combination"), 1);
        EXPECT_EQ(isp_isHiPriority(s->s_intspec), hi);
        EXPECT_FALSE(isp_isLoPriority(s->s_intspec));
        EXPECT_EQ(typeQuals(s->s_type) & (Q_LOWPRI | Q_HIGHPRI), hi ? Q_HIGHPRI : 0);
    }

    cg_lines.clear();
    lexTellMessagePosition();
    lex_state.curline = 20; // warnings come once per line
    sym_symbol_t *plain = declare("_plain", "L(v");
    EXPECT_EQ(cg_count("(1324) qualifier \"low_priority\" ignored"), 1);
    EXPECT_EQ(typeQuals(plain->s_type) & Q_LOWPRI, 0u);
    EXPECT_EQ(plain->s_intspec, nullptr);

    cg_lines.clear();
    sym_symbol_t *m = declare("_main", "R(v");
    EXPECT_EQ(cg_count("(1469) function specifier \"reentrant/software\" used with \"_main\" ignored"), 1);
    EXPECT_EQ(typeQuals(m->s_type) & Q_REENTRANT, 0u);
    EXPECT_EQ(m->s_flags2 & S2_REENTRANT, 0u);
    EXPECT_EQ(m->s_intspec, nullptr);

    // A declaration only is completed when it is defined.
    sym_symbol_t *ext = makeSym("_ext", "LI(v");
    ext->s_basename = strcache_dup("_ext");
    ext->s_flags |= S_DECLONLY;
    symDeclare(ext);
    EXPECT_EQ(ext->s_intspec, nullptr);
}

TEST_F(IsrDeclare, DeclarationsMerge)
{
    sym_symbol_t *s = declare("_isr", "(v", "irq ( 3 )");
    isp_t *first = s->s_intspec;
    addTokens(s, "irq ( 5 ) base ( 16 )");
    symDeclare(s);
    EXPECT_EQ(s->s_intspec, first);
    EXPECT_TRUE(isp_hasIRQs(first));
    EXPECT_EQ(bases(first), "8 16 ");
    // The other priority in a later declaration: reported, the first holds.
    cg_lines.clear();
    addTokens(s, "low_priority");
    symDeclare(s);
    EXPECT_EQ(cg_count("(2002) __interrupt attribute/specifier has conflicting priority-levels"), 1);
    EXPECT_TRUE(isp_isHiPriority(first));
    EXPECT_FALSE(isp_isLoPriority(first));
}

} // namespace
