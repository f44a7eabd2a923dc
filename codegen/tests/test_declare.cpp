// Declaration-time rules, specifier tables and absolute pseudo-objects.
#include "cg_fixture.h"
#include "cg_settings.h"
#include "stringcache.h"
#include "sym.h"

namespace {

using DeclareTest = CodegenTest;

// Type, storage and flags are filled in before symDeclare, because its rules depend on them. The
// "v" is a placeholder that the given type replaces, and flags are added to those makeSym has set.
sym_symbol_t *declared(const char *name, sym_type_t *type, uint32_t storage, uint64_t flags = 0)
{
    sym_symbol_t *s = makeSym(name, "v");
    s->s_type = type;
    s->s_storage = storage;
    s->s_flags |= flags;
    symDeclare(s);
    return s;
}

TEST_F(DeclareTest, BitParameters)
{
    sym_symbol_t *p = declared("_p", type_bit, STOR_PARAM);
    // Declaring the same parameter again must not repeat the message.
    symDeclare(p);
    EXPECT_EQ(cg_count("bit variables must be global or static"), 1);
    // A bit parameter with S_FRAME and a global bit are both accepted, so the total stays at 1.
    declared("_frame", type_bit, STOR_PARAM, S_FRAME);
    declared("_g", type_bit, GLOBVAR);
    EXPECT_EQ(cg_count("bit variables must be global or static"), 1);
}

TEST_F(DeclareTest, ReentrancyAndHeap)
{
    sym_type_t *fn = typeParse("(v");
    // stackModel becomes the global model for the declaration. Q_NONREENTRANT wins over both
    // Q_REENTRANT and a reentrant model; without qualifiers the model decides. An auto follows the
    // model, a static does not.
    struct Case {
        const char *name;
        sym_type_t *type;
        uint32_t storage;
        uint32_t stackModel;
        bool reentrant;
    } cases[] = {
        {"_plain", fn, GLOBVAR, 0, false},
        {"_soft", typeAddQuals(fn, Q_REENTRANT), GLOBVAR, 0, true},
        {"_both", typeAddQuals(fn, Q_REENTRANT | Q_NONREENTRANT), GLOBVAR, 0, false},
        {"_all", fn, GLOBVAR, STACK_REENTRANT, true},
        {"_compiled", typeAddQuals(fn, Q_NONREENTRANT), GLOBVAR, STACK_REENTRANT, false},
        {"_auto", type_int, STOR_AUTO, STACK_REENTRANT, true},
        {"_static", type_int, STOR_STATIC, STACK_REENTRANT, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The model has to be set first, since the flag is decided while the symbol is declared.
        data_stack_model = c.stackModel;
        sym_symbol_t *s = declared(c.name, c.type, c.storage);
        EXPECT_EQ((s->s_flags2 & S2_REENTRANT) != 0, c.reentrant);
    }
    // The parameters and autos of a function kept on the compiled stack
    // (a run-time routine) stay there with it; those of another function
    // do not.
    data_stack_model = STACK_REENTRANT;
    sym_symbol_t *routine = declared("___lmul", typeAddQuals(typeParse("(ul"), Q_NONREENTRANT), GLOBVAR);
    sym_symbol_t *other = declared("_other", fn, GLOBVAR);
    for (uint32_t storage : {STOR_PARAM, STOR_AUTO}) {
        SCOPED_TRACE(storage);
        for (sym_symbol_t *owner : {routine, other}) {
            // Storage and owner both go into the name, so the four symbols do not collide in the
            // symbol table.
            const std::string name = "_a" + std::to_string(storage) + symName(owner);
            sym_symbol_t *s = makeSym(name.c_str(), "ul");
            s->s_storage = storage;
            // The owner must be known before symDeclare, as the result is taken from it.
            s->s_owner = owner;
            symDeclare(s);
            EXPECT_EQ((s->s_flags2 & S2_REENTRANT) != 0, owner == other) << symName(owner);
        }
    }
    data_stack_model = 0;
    // Nothing declared so far counts as a heap function, so the change after _malloc comes from
    // that declaration, even though it is static.
    EXPECT_FALSE(anyHeap);
    sym_symbol_t *m = declared("_malloc", fn, STOR_STATIC);
    EXPECT_TRUE(anyHeap);
    EXPECT_TRUE(isHeapFunc(m));
    EXPECT_FALSE(isHeapFunc(declared("_free", type_int, GLOBVAR))); // not a function
    EXPECT_FALSE(isHeapFunc(nullptr));
}

TEST_F(DeclareTest, Specifiers)
{
    sym_symbol_t *s = makeSym("_f", "(v");
    EXPECT_FALSE(symHasSpecifier(s, "__interrupt"));
    // The symbol's list refers to these local objects themselves, as the address comparisons show,
    // so they must outlive its use. a has no argument vector at all, and asking it for an argument
    // still gives null.
    sym_spec_t a{"__interrupt", nullptr}, b{"__section", vec_new()};
    sym_specarg_t arg{};
    vec_add(b.args, &arg);
    symAddSpecifier(s, &a);
    symAddSpecifier(s, &b);
    EXPECT_EQ(symGetSpecifier(s, "__section"), &b);
    EXPECT_EQ(specArgAt(&b, 0), &arg);
    EXPECT_EQ(specArgAt(&b, 1), nullptr);
    EXPECT_EQ(specArgAt(&a, 0), nullptr);
    EXPECT_EQ(symRemoveSpecifier(s, "__interrupt"), &a);
    EXPECT_EQ(symRemoveSpecifier(s, "__interrupt"), nullptr);
    EXPECT_NE(s->s_specs, nullptr);
    EXPECT_EQ(symRemoveSpecifier(s, "__section"), &b);
    // Removing the last specifier drops the list too, so a symbol without specifiers has a null
    // s_specs, and the lookup after it has to cope with that.
    EXPECT_EQ(s->s_specs, nullptr);
    EXPECT_FALSE(symHasSpecifier(s, "__section"));
}

TEST_F(DeclareTest, AbsoluteObjects)
{
    sym_symbol_t *o = symNewAbsObject("__abs_F80", Q_VOLATILE, 3, 0xF80);
    EXPECT_TRUE(o->s_flags & S_FAKE);
    // Comparing the masked value with both flags requires the two together; a plain truth test
    // would accept one.
    EXPECT_EQ(o->s_flags & (ABSADDR | S_ABSPSEUDO), ABSADDR | S_ABSPSEUDO);
    EXPECT_EQ(o->s_addr, 0xF80u);
    EXPECT_EQ(o->s_storage, GLOBVAR);
    EXPECT_STREQ(symCallName(o), "__abs_F80");
    EXPECT_EQ(typeSize(o->s_type), 3u);
    EXPECT_EQ(typeQuals(o->s_type), Q_VOLATILE);
    // The object is made without entering the symbol table, so it can be reached through the
    // returned pointer but not by name.
    EXPECT_EQ(symLookup("__abs_F80"), nullptr);
    // Even one byte is held as an array, and address 0 is a valid place for it.
    EXPECT_EQ(typeUnqual(symNewAbsObject("__abs_0", 0, 1, 0)->s_type)->t_item, T_ARRAY);
}

} // namespace
