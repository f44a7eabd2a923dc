// Pointer classification: the target flags a pointer gets from the objects
// it may reach, and the size and kind the computation derives from them.
#include <fstream>
#include <sstream>
#include <string>

#include "cg_settings.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "lex.h"
#include "ptrflags.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "sym.h"
#include "zep1x_code.h"

namespace {

// Checks which flags a pointer collects from the objects it may reach, and what size and kind
// follow from them. Most tests build a pointer node with pointer(), which links the targets
// directly, then call pointClassify and read the flags back as names with flags(). Classification
// also marks the targets, which kinds() shows. The last test parses a small module and lets the
// pointer graph find the targets instead. This variable is the answer that the call-graph hook
// gives, so a test can switch between the two states.
bool graphBuilt;

bool builtFlag()
{
    return graphBuilt;
}

// Sets up a device, two RAM banks and an EEPROM space, with the flag tables initialised anew for
// every test.
class ClassifyTest : public SpaceTest {
protected:
    chip_info_t chip{};
    sym_varspace_t *bank1 = nullptr, *bank2 = nullptr, *eeprom = nullptr;
    void SetUp() override
    {
        SpaceTest::SetUp();
        chip = cg_zep18Chip();
        cg_chip = &chip;
        // The reset comes first so that flags left from an earlier test cannot reach this one.
        ptrflags_reset();
        ptrflags_init();
        bank1 = varspaceNew("BANK1", 8, nullptr, 1, 0);
        bank1->v_bank = 1;
        bank2 = varspaceNew("BANK2", 8, nullptr, 1, 0);
        bank2->v_bank = 2;
        eeprom = varspaceNew("EEDATA", 8, nullptr, 3, 0);
        graphBuilt = false;
        // The classification asks through this hook whether the call graph exists; here it reads
        // graphBuilt.
        zep1x_callGraphBuilt = builtFlag;
    }
    void TearDown() override
    {
        // The pointer refers to the fixture's own chip member, which is destroyed with the
        // fixture.
        cg_chip = nullptr;
        ptrflags_reset();
        SpaceTest::TearDown();
    }
    sym_symbol_t *inSpace(const char *name, sym_type_t *type, sym_varspace_t *space)
    {
        sym_symbol_t *s = global(name, type);
        s->s_space = space;
        return s;
    }
    // A pointer variable's node reaching the objects.
    sym_point_t *pointer(std::initializer_list<sym_symbol_t *> targets, sym_type_t *type = nullptr)
    {
        // The running number gives each pointer its own name, so a test can create several without
        // a clash.
        sym_symbol_t *var = makeSym(strcache_printf("_p%u", ++serial), "*uc");
        if (type)
            var->s_type = type;
        sym_point_t *p = symPoint(var);
        // The edges are added to the node by hand, so no pass over the pointer graph is needed
        // before classifying.
        for (sym_symbol_t *t : targets)
            ptrset_add(p->p_targets, symPoint(t));
        return p;
    }
    uint32_t serial = 0;
};

// The node's flags by name, in id order.
std::string flags(sym_point_t *p)
{
    std::string out;
    // The bank flags follow the fixed ones, starting at PF_BANK0, so the upper bound depends on
    // the number of banks of the device. The ids begin at 1.
    for (uint32_t id = 1; id < PF_BANK0 + ptrflags_bankCount(); id++)
        if (ptrflags_has(p, id)) {
            const ptrflag_t *f = ptrflags_lookup(id);
            out += (out.empty() ? "" : " ") + std::string(f ? f->name : "?");
        }
    return out;
}

std::string kinds(sym_symbol_t *target)
{
    // Reads the marks that classification leaves on the target's own node, so it is meaningful
    // only after a pointer to that target was classified.
    sym_point_t *t = symPoint(target);
    return std::string(ptrflags_hasTarget(t, PF_ROMTARGET) ? "ROM" : "") +
           (ptrflags_hasTarget(t, PF_RAMTARGET) ? "RAM" : "");
}

std::string allBanks()
{
    // Each name gets a leading blank, so the result can be appended directly to a list of fixed
    // flags.
    std::string out;
    for (uint32_t b = 0; b < ptrflags_bankCount(); b++)
        out += " " + std::string(ptrflags_lookup(PF_BANK0 + b)->name);
    return out;
}

TEST_F(ClassifyTest, FlagsAndTargetKindsByObject)
{
    // The all-ones constant 0xFFFF as a two-byte pointer value. It names no object, so the pointer
    // is expected to reach every bank as well as code.
    sym_type_t *ptr2 = typeDerive(type_uchar, T_PTR);
    sym_symbol_t *dflt = constPtrTarget(type_uchar, ptr2, 0xFFFF, 1);
    sym_symbol_t *g = inSpace("_g", bytesType(5), bank2);
    // 0x310 lies in bank 3 and is expected to give ANYBANK, while 0x80 in bank 0 gets a bank flag
    // of its own.
    sym_symbol_t *a3 = absolute("_a3", bytesType(2), 0x310);
    sym_symbol_t *a0 = absolute("_a0", bytesType(2), 0x80);
    sym_symbol_t *c = inSpace("_c", typeAddQuals(bytesType(4), Q_CONST), sym_codespace);
    // Declared but not defined here, which is what adds FAR to the expected flags.
    c->s_flags |= S_DECLONLY;
    sym_symbol_t *e = inSpace("_e", typeAddQuals(bytesType(1), Q_EEPROM), eeprom);

    const struct {
        const char *what;
        sym_symbol_t *target;
        std::string flags, kinds;
    } cases[] = {
        {"null constant", nullTargetSym(), "NULL", ""},
        {"all-ones constant", dflt, "ANYBANK CODEM ABSCONST" + allBanks(), "ROMRAM"},
        {"global in bank 2", g, "BANK2", "RAM"},
        {"absolute in bank 3", a3, "ANYBANK", "RAM"},
        {"absolute in bank 0", a0, "BANK0", "RAM"},
        {"const declared only", c, "CODEM FAR", "ROM"},
        {"eeprom object", e, "EEPROM NULL", "ROMRAM"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        sym_point_t *p = pointer({k.target});
        pointClassify(p);
        EXPECT_EQ(flags(p), k.flags);
        EXPECT_EQ(kinds(k.target), k.kinds);
        EXPECT_EQ(p->p_classcount, 1u);
    }
    sym_point_t *p = pointer({g});
    pointClassify(p);
    // The size kept on the node must cover the largest target, here the 5 bytes of _g.
    EXPECT_GE(p->p_size, 5u);
    // Classifying again starts from nothing.
    ptrflags_add(p, PF_CODEM);
    pointClassify(p);
    EXPECT_EQ(flags(p), "BANK2");
    EXPECT_EQ(p->p_classcount, 2u);
}

TEST_F(ClassifyTest, EepromPointerIgnoresOtherTargets)
{
    sym_symbol_t *g = inSpace("_g", bytesType(2), bank2);
    sym_symbol_t *e = inSpace("_e", typeAddQuals(bytesType(1), Q_EEPROM), eeprom);
    sym_point_t *p = pointer({e, g}, typeDerive(typeAddQuals(type_uchar, Q_EEPROM), T_PTR));
    pointClassify(p);
    EXPECT_EQ(flags(p), "EEPROM NULL");
    // The ignored object is not marked as a target either.
    EXPECT_EQ(kinds(g), "");
    EXPECT_EQ(cg_count("targets of the pointer \"" + std::string(symSourceName(p->p_sym)) +
                       "\" that are not qualified __eeprom, will be ignored"),
              1);
    pointClassify(p); // once per position
    EXPECT_EQ(cg_count("not qualified __eeprom"), 1);
}

TEST_F(ClassifyTest, UnreachedObjectsPrunedOnlyWhereTrusted)
{
    // Serves as the owner of _x. The mark sits on the function and not on the variable, so it
    // counts only where the owner is consulted.
    sym_symbol_t *fn = makeSym("_f", "(v");
    fn->s_flags2 |= S2_UNREACHABLE;
    sym_symbol_t *x = inSpace("_x", bytesType(2), bank1);
    x->s_storage = STOR_AUTO;
    x->s_owner = fn;
    sym_symbol_t *u = inSpace("_u", bytesType(2), bank1);
    u->s_storage = STOR_AUTO;
    // Here the variable itself carries the mark and has no owner, which separates the two ways of
    // pruning.
    u->s_flags2 |= S2_UNREACHABLE;
    sym_symbol_t *g = inSpace("_g", bytesType(2), bank2);
    const struct {
        uint32_t stack;
        bool built;
        sym_symbol_t *target;
        std::string flags;
    } cases[] = {
        {STACK_REENTRANT, true, x, "BANK2"},          // pruned: its function is never reached
        {STACK_REENTRANT, false, x, "BANK1 BANK2"},   // no graph: the owner is not trusted
        {0, true, x, "BANK1 BANK2"},                  // nothing asks for pruning
        {STACK_REENTRANT, false, u, "BANK2"},         // relaxed mode: the object's own flag
        {0, false, u, "BANK1 BANK2"},
        {STACK_REENTRANT, true, u, "BANK1 BANK2"},    // with the graph, relaxed mode is off
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.target->s_lexname) + " " + std::to_string(k.stack) + " " +
                     std::to_string(k.built));
        data_stack_model = k.stack;
        graphBuilt = k.built;
        // _g is always reachable and keeps the target set from becoming empty; otherwise a pruned
        // case would show the flags of a pointer without targets.
        sym_point_t *p = pointer({k.target, g});
        pointClassify(p);
        EXPECT_EQ(flags(p), k.flags);
    }
    // This global outlives the fixture, so the last case's value must not carry over into other
    // tests.
    data_stack_model = 0;
}

TEST_F(ClassifyTest, PlacesQualifiersAndSymbolMarks)
{
    sym_symbol_t *fn = makeSym("_fr", "(v");
    fn->s_flags2 |= S2_REENTRANT;
    sym_symbol_t *stk = inSpace("_s", bytesType(2), nullptr);
    stk->s_storage = STOR_AUTO;
    stk->s_owner = fn;
    sym_symbol_t *ca = inSpace("_ca", typeAddQuals(bytesType(2), Q_CONST), nullptr);
    ca->s_storage = STOR_AUTO;
    // The addresses sit on either side of the limits: 0x600 rules out both the small and the
    // medium const model, 0x1000 only the small one. Four bytes at 0x1FE end at 0x201 and so span
    // banks 1 and 2, which gives ANYBANK instead of two bank flags.
    const struct {
        const char *what;
        sym_symbol_t *target;
        std::string flags, kinds;
    } cases[] = {
        {"auto of a reentrant function", stk, "STACKVAR", "RAM"},
        {"const absolute at the RAM limit", absolute("_k1", typeAddQuals(bytesType(2), Q_CONST), 0x600),
         "CODEM ABSCONST NOSMALLCONST NOMEDIUMCONST", "ROM"},
        {"const absolute above it", absolute("_k2", typeAddQuals(bytesType(2), Q_CONST), 0x1000),
         "CODEM ABSCONST NOSMALLCONST", "ROM"},
        {"RAM absolute above it", absolute("_r", bytesType(2), 0x700), "ANYBANK NOSMALLCONST NOMEDIUMCONST", "RAM"},
        {"absolute across banks", absolute("_x", bytesType(4), 0x1FE), "ANYBANK", "RAM"},
        {"unplaced object", global("_u", bytesType(2)), "ANYBANK" + allBanks(), "RAM"},
        {"const auto without a space", ca, "ANYBANK CODEM", "ROM"},
        {"function", makeSym("_fn", "(v"), "FUNC", ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        sym_point_t *p = pointer({k.target});
        pointClassify(p);
        EXPECT_EQ(flags(p), k.flags);
        EXPECT_EQ(kinds(k.target), k.kinds);
    }

    // A const pointer that reaches nothing is taken to point to code.
    sym_point_t *c = pointer({}, typeAddQuals(typeDerive(type_uchar, T_PTR), Q_CONST));
    pointClassify(c);
    EXPECT_EQ(flags(c), "CODEM");
    sym_point_t *none = pointer({});
    // Without the const qualifier, a pointer that reaches nothing counts as null.
    pointClassify(none);
    EXPECT_EQ(flags(none), "NULL");

    // A used target assigned in an initialiser marks the pointer, and its
    // address counts as taken.
    sym_symbol_t *g = inSpace("_g", bytesType(2), bank2);
    // Both the use count and the initialiser mark are set before classifying, as the two marks
    // checked below follow from them.
    g->s_uses = 1;
    g->s_flags2 |= S2_INITASSIGNED;
    sym_point_t *p = pointer({g});
    pointClassify(p);
    EXPECT_TRUE(p->p_sym->s_flags2 & S2_INITTARGETS);
    EXPECT_TRUE(g->s_flags2 & S2_ADDRTAKEN);
}

TEST_F(ClassifyTest, VarargParametersAndEarlyAddresses)
{
    sym_symbol_t *vf = makeSym("_vf", "(v");
    vf->s_flags2 |= S2_VARIADIC;
    sym_symbol_t *g = inSpace("_g", bytesType(2), bank2);
    // The flag is put on the target's node; the pointer can only get it from there.
    ptrflags_add(symPoint(g), PF_VARARG);
    sym_point_t *p = pointer({g});
    // Makes the pointer a parameter of the variadic function, which is the case in which it takes
    // over VARARG from its target.
    p->p_sym->s_storage = STOR_PARAM;
    p->p_sym->s_owner = vf;
    pointClassify(p);
    EXPECT_EQ(flags(p), "VARARG BANK2");
    // The owner is no longer variadic, so the flag could not be gained now. That it still shows
    // means that reclassifying keeps VARARG, unlike the planted CODEM in the first test.
    vf->s_flags2 &= ~S2_VARIADIC;
    pointClassify(p); // VARARG is kept from before, not added again
    EXPECT_EQ(flags(p), "VARARG BANK2");
    // An ordinary variable with the same target does not take the flag over.
    sym_point_t *q = pointer({g});
    pointClassify(q);
    EXPECT_EQ(flags(q), "BANK2");

    // An absolute object whose address is taken before it has one.
    sym_symbol_t *early = inSpace("_early", bytesType(2), bank1);
    // Marked as absolute while its address is still zero, so comparisons with it cannot be relied
    // on yet.
    early->s_flags |= ABSADDR;
    early->s_flags2 |= S2_ADDRTAKEN;
    sym_point_t *e = pointer({early});
    pointClassify(e);
    EXPECT_EQ(cg_count("pointer comparisons involving address of \"_early\", positioned at address 0x0, may be "
                       "invalid"),
              1);
    // This mark records that the message was given, and the second classification below adds none.
    EXPECT_TRUE(early->s_flags & S_ADDRCHECK);
    pointClassify(e);
    EXPECT_EQ(cg_count("pointer comparisons"), 1);
    suppress_output = true; // sizing runs say nothing
    sym_symbol_t *quiet = inSpace("_quiet", bytesType(2), bank1);
    quiet->s_flags |= ABSADDR;
    quiet->s_flags2 |= S2_ADDRTAKEN;
    pointClassify(pointer({quiet}));
    suppress_output = false;
    // The silent run leaves the mark unset, so it does not use up the message for a later run with
    // output.
    EXPECT_FALSE(quiet->s_flags & S_ADDRCHECK);
}

TEST_F(ClassifyTest, EepromOnlyAndSizeKindRecords)
{
    sym_point_t *p = pointNewAnon();
    // A node without flags counts as EEPROM-only, since nothing speaks against it.
    EXPECT_TRUE(pointIsEepromOnly(p));
    // The list of flags ends with 0. NULL beside EEPROM does not change the answer, but the bank
    // flag added next does.
    ptrflags_addList(p, PF_EEPROM, PF_NULL, 0u);
    EXPECT_TRUE(pointIsEepromOnly(p));
    ptrflags_add(p, PF_BANK0);
    EXPECT_FALSE(pointIsEepromOnly(p));

    const struct {
        zep18_ptrclass_t rec;
        uint32_t size, kind;
        zep18_ptrclass_t want;
    } cases[] = {
        {{0, 0}, 2, 39, {2, 39}},  // no kind yet: taken as given
        {{1, 1}, 3, 36, {3, 3}},   // a generic kind grows, staying generic
        {{2, 2}, 1, 30, {2, 2}},   // and never shrinks
    };
    for (const auto &k : cases) {
        // Works on a copy because the record is updated in place and the table is const. In the
        // second row size 1 grows to 3 and the kind follows to 3; the kind 36 that was passed in
        // is not taken.
        zep18_ptrclass_t r = k.rec;
        ptrSizeKindSet(&r, k.size, k.kind);
        EXPECT_EQ(r.size, k.want.size);
        EXPECT_EQ(r.kind, k.want.kind);
    }
}

TEST_F(ClassifyTest, AllocationSizes)
{
    sym_symbol_t *p = makeSym("_p", "*uc");
    ASSERT_EQ(typeSize(p->s_type), 2u);
    // A pointer's storage is reserved at three bytes, although its type still says two.
    EXPECT_EQ(symAllocSize(p), 3u);
    sym_type_t *arr = typeDerive(p->s_type, T_ARRAY);
    typeSetDim(arr, 4);
    sym_symbol_t *a = global("_a", arr);
    // The larger element size counts for arrays too: 4 * 3 = 12, not 4 * 2 = 8. The plain byte
    // array below keeps its own size.
    EXPECT_EQ(symAllocSize(a), 12u);
    EXPECT_EQ(symAllocSize(global("_b", bytesType(5))), 5u);
}

TEST_F(ClassifyTest, SizeAndKindStoredInTheVariable)
{
    sym_symbol_t *a0 = absolute("_a0", bytesType(2), 0x20); // access RAM, bank 0
    sym_point_t *p = pointer({a0});
    // This call computes the size and also stores it in the variable's type, so the type is read
    // only afterwards.
    EXPECT_EQ(pointSize(p), 1u);
    EXPECT_EQ(typeSize(p->p_sym->s_type), 1u);
    EXPECT_EQ(pointPtrId(p), 30u); // PTR_BANK0
    sym_point_t *q = pointer({inSpace("_g", bytesType(2), bank2)});
    EXPECT_EQ(pointSize(q), 2u);
    EXPECT_EQ(pointPtrId(q), 39u); // PTR_BANKN
    // The pointer's type is derived from a function type, so that the variable and its target
    // agree.
    sym_point_t *f = pointer({makeSym("_fn", "(v")}, typeDerive(makeSym("_ft", "(v")->s_type, T_PTR));
    EXPECT_EQ(pointPtrId(f), 37u); // PTR_FUNC2
}

} // namespace

namespace {

void feed(const char *text)
{
    lex_input_t in{};
    in.text = text;
    in.remaining = LEX_UNLIMITED;
    lexParse(&in);
}

// Pointers of a p1 module, their targets joined by the pointer graph: the
// size and kind of each, as the pointer list shows them.
TEST_F(ClassifyTest, PointerSizesOfAModule)
{
    zep18_constModelsForced = 1;
    // _pm has no initialiser. It gets its targets only through _pq, which holds its address: the
    // two assignments through *_pq store the addresses of _tbl and _a in it, so it reaches both
    // code and RAM.
    feed("[v _a `uc 1 e ] [v _z `uc 1 e ] [v _tbl `Cuc 4 e ] [i _tbl :U 1 2 3 4 .. ] "
         "[v _f `(v ~T0 @X0 1 e ] "
         "[v _pa `*uc 1 e ] [i _pa &U _a ] [v _pz `*uc 1 e ] [i _pz &U _z ] "
         "[v _pn `*uc 1 e ] [i _pn 0 ] [v _pc `*Cuc 1 e ] [i _pc &U _tbl ] "
         "[v _pf `*(v 1 e ] [i _pf &U _f ] [v _pp `**uc 1 e ] [i _pp &U _pa ] "
         "[v _pm `*Cuc 1 e ] [v _pq `**Cuc 1 e ] [i _pq &U _pm ] [e = *U _pq &U _tbl ] [e = *U _pq &U _a ]");
    // The module text gives the objects no place, so they are placed here, before any size is
    // computed: _a in bank 1, _z at 0x20 and _tbl in code.
    symLookup("_a")->s_space = bank1;
    sym_symbol_t *z = symLookup("_z");
    z->s_flags |= ABSADDR;
    z->s_addr = 0x20;
    symLookup("_tbl")->s_space = sym_codespace;
    // All the work is in the condition: a pass runs again as long as the call returns true. The
    // limit of 20 stops a graph that does not settle from hanging the test.
    for (int runs = 0; pointGraphComplete() && runs < 20; runs++) {
    }
    std::string got;
    for (const char *name : {"_pa", "_pz", "_pn", "_pc", "_pf", "_pp", "_pm"}) {
        sym_point_t *p = symPoint(symLookup(name));
        // Computed in a statement of its own because the typeSize call below reads the type that
        // pointSize updates, and the operands of one long expression have no fixed order.
        const uint32_t size = pointSize(p);
        got += std::string(name) + " " + std::to_string(size) + " " + std::to_string(pointPtrId(p)) + " " +
               std::to_string(typeSize(p->p_sym->s_type)) + " " + flags(p) + "\n";
    }
    // If the file cannot be opened, the expected text stays empty and the comparison fails, so a
    // missing golden file does not pass unnoticed.
    std::ifstream golden(QV8_TEST_DATA "/tests/golden/pointer_sizes.txt");
    std::stringstream want;
    want << golden.rdbuf();
    EXPECT_EQ(got, want.str());
}

} // namespace
