// ZEP18 pointer sizes, the const model, constant-pointer targets and the
// space answers of the allocation.
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_main.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "chipinfo.h"
#include "cmode.h"
#include "lex.h"
#include "ptrflags.h"
#include "space_fixture.h"
#include "stringcache.h"
#include "zep18_psect.h"
#include "trees.h"
#include "zep18_data.h"
#include "zep18_spaces.h"

namespace {

// Gives each test its own ZEP18 chip record and points the global cg_chip at it, so a test can
// change a field such as c_romtop and see the sizing functions react. Tests that call spaces() and
// then depend on this record assign cg_chip again afterwards.
class Zep18SpacesTest : public SpaceTest {
protected:
    chip_info_t chip = cg_zep18Chip(0x7FFF);
    void SetUp() override
    {
        // The base set-up runs first, and the chip is then installed over whatever it left. The
        // pointer flags are reset before they are initialised, so every test begins with a fresh
        // set.
        SpaceTest::SetUp();
        chip.c_bsrbits = 4;
        cg_chip = &chip;
        ptrflags_reset();
        ptrflags_init();
    }
    void TearDown() override
    {
        // chip is a member of the fixture and dies with it, so the global pointer must not outlive
        // the test. The base tear-down comes last, mirroring the order in SetUp().
        cg_chip = nullptr;
        ptrflags_reset();
        SpaceTest::TearDown();
    }
    // const data of n bytes on the reader's const list
    void constData(uint32_t n)
    {
        // The list is created on first use and then appended to, so repeated calls add up. A test
        // that wants a smaller total has to install a new list first, as ConstModels does.
        if (!lex_state.constlist)
            lex_state.constlist = vec_new();
        sym_symbol_t *s = global("_tbl", typeAddQuals(bytesType(n), Q_CONST));
        vec_add(lex_state.constlist, s);
    }
};

TEST_F(Zep18SpacesTest, PointerSizesFromTheCpSettingAndTheProgramMemory)
{
    // Each row gives the cp setting, the top of program memory and the C mode, then the expected
    // bytes of a rom, const and function pointer. With cp 0 the memory decides: top 0xffff gives 2
    // bytes, 0x10000 gives 3. A set cp wins over the memory, except that under "ovc" and "iar"
    // const and function pointers still follow the memory: cp 2 with top 0x1ffff under "iar" gives
    // 2, 3, 3.
    struct {
        uint32_t cp, romtop;
        const char *mode;
        uint32_t rom, cnst, fun;
    } cases[] = {
        {0, 0x7fff, nullptr, 2, 2, 2},  {0, 0xffff, nullptr, 2, 2, 2}, {0, 0x10000, nullptr, 3, 3, 3},
        {2, 0x1ffff, nullptr, 2, 2, 2}, {3, 0x7fff, nullptr, 3, 3, 3}, {3, 0x7fff, "ovc", 3, 2, 2},
        {2, 0x1ffff, "iar", 2, 3, 3},   {0, 0xffff, "ovc", 2, 2, 2},   {0, 0x10000, "ovc", 3, 3, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.cp) + " " + std::to_string(c.romtop) + " " + (c.mode ? c.mode : "-"));
        // The mode is global and would carry over from the previous row, so it is cleared before a
        // row that names none.
        cmode_reset();
        if (c.mode)
            cmode_set(c.mode);
        cpSize = c.cp;
        chip.c_romtop = c.romtop;
        EXPECT_EQ(romPtrSize(), c.rom);
        EXPECT_EQ(constPtrSize(), c.cnst);
        EXPECT_EQ(funPtrSize(nullptr), c.fun);
    }
}

TEST_F(Zep18SpacesTest, FarAndNearFunctionPointers)
{
    cpSize = 2;
    // The near pointer and the unnamed query must be checked before the far pointer is made,
    // because its existence changes the unnamed answer from 2 to 3 for the rest of the run of
    // checks.
    sym_symbol_t *nearp = makeSym("_np", "*N(v");
    EXPECT_EQ(funPtrSize(nearp), 2u);
    EXPECT_EQ(funPtrSize(nullptr), 2u);
    sym_symbol_t *farp = makeSym("_fp", "*F(v");
    EXPECT_EQ(funPtrSize(farp), 3u);
    // Once a far function pointer exists every unnamed one is far.
    EXPECT_EQ(funPtrSize(nullptr), 3u);
}

TEST_F(Zep18SpacesTest, QualifierAndSizeTests)
{
    EXPECT_EQ(smallSize(makeSym("_a", "m")), 3u);
    EXPECT_EQ(smallSize(makeSym("_b", "l")), 0u);
    EXPECT_TRUE(hasSpaceQualifier(makeSym("_c", "Wuc")));
    EXPECT_TRUE(hasSpaceQualifier(makeSym("_d", "Euc")));
    // Not every qualifier counts: this one leaves the object without a space qualifier, unlike the
    // two above.
    EXPECT_FALSE(hasSpaceQualifier(makeSym("_e", "Cuc")));
    EXPECT_TRUE(isFarQualified(makeSym("_f", "Fuc")));
    // Near counts as an address qualifier only in the older compiler's mode.
    EXPECT_FALSE(isFarQualified(makeSym("_g", "Nuc")));
    // "_h" has the same type string as "_g", so the mode alone turns the answer round.
    cmode_set("k18e");
    EXPECT_TRUE(isFarQualified(makeSym("_h", "Nuc")));
    cmode_reset();
}

TEST_F(Zep18SpacesTest, Float32Test)
{
    // The function answers a negative question, so true means "not a 32-bit float". The "i" type
    // gives true in either mode, while "f" under "scd" gives false.
    struct {
        const char *type, *mode;
        bool want;
    } cases[] = {{"i", nullptr, true}, {"f", "scd", false}, {"i", "scd", true}};
    for (const auto &c : cases) {
        cmode_reset();
        if (c.mode)
            cmode_set(c.mode);
        trees_node_t n{};
        n.t_type = typeParse(c.type);
        EXPECT_EQ(notFloat32(&n), c.want) << c.type;
    }
    cmode_reset();
    // The types are built by hand so that t_size alone varies, with the mode already cleared. Size
    // 3 gives true, 4 gives false, and 8 gives false as well, since the test is for narrower than
    // four bytes and not for exactly four.
    for (uint32_t size : {3u, 4u, 8u}) {
        sym_type_t t{};
        t.t_item = T_BASIC;
        t.t_arith = ARITH_FLOAT;
        t.t_size = size;
        trees_node_t n{};
        n.t_type = &t;
        // Only a float narrower than 32 bits is "not a 32-bit float".
        EXPECT_EQ(notFloat32(&n), size < 4) << size;
    }
    cmode_reset();
}

TEST_F(Zep18SpacesTest, SpaceClasses)
{
    // RAM and COMRAM are both kind 1 and differ only in name, yet get opposite answers from both
    // predicates, so the name matters as well as the kind. The class called BIGRAM is expected to
    // fail isBigramSpace(), so the predicate can't be read from its name.
    lists_class_t ram{}, comram{}, abs{}, big{}, code{}, far{};
    ram.name = "RAM";
    ram.kind = 1;
    comram.name = "COMRAM";
    comram.kind = 1;
    abs.name = "ABS1";
    abs.kind = 1;
    big.name = "BIGRAM";
    big.kind = 1;
    code.name = "CODE";
    code.kind = 0;
    far.name = "FARRAM";
    far.kind = 2;
    EXPECT_FALSE(isFarramSpace(&ram));
    EXPECT_TRUE(isFarramSpace(&comram));
    EXPECT_FALSE(isFarramSpace(&code));
    EXPECT_TRUE(isFarramSpace(&far));
    EXPECT_TRUE(isBigramSpace(&comram));
    EXPECT_FALSE(isBigramSpace(&ram));
    EXPECT_FALSE(isBigramSpace(&abs));
    EXPECT_FALSE(isBigramSpace(&big));
    EXPECT_FALSE(isBigramSpace(&far));
    // Only v_name is filled in, so the names alone can tell the two spaces apart. A space paired
    // with itself is nestable.
    sym_varspace_t a{}, b{};
    a.v_name = "BIGRAM_2";
    b.v_name = "BANK1";
    EXPECT_FALSE(spacesNestable(&a, &b));
    EXPECT_TRUE(spacesNestable(&b, &b));
}

TEST_F(Zep18SpacesTest, ConstantPointerTargets)
{
    // The derived type's size is overwritten because the pointer width decides which value counts
    // as all ones: 0xFFFF for 2 bytes, 0xFFFFFF for 3, 0xFFFFFFFF for 4.
    auto ptrOf = [](uint32_t size) {
        sym_type_t *t = typeDerive(type_uchar, T_PTR);
        t->t_size = size;
        return t;
    };
    sym_type_t *p2 = ptrOf(2), *p3 = ptrOf(3), *p4 = ptrOf(4);
    EXPECT_STREQ(symName(constPtrTarget(type_uchar, p2, 0, 1)), symName(nullTargetSym()));
    sym_symbol_t *def = constPtrTarget(type_uchar, p2, 0xFFFF, 1);
    ASSERT_NE(def, nullptr);
    EXPECT_STREQ(def->s_lexname ? def->s_lexname : def->s_basename, "DEFAULT");
    // The widths share one DEFAULT symbol, compared here by address. 0xFFFF in a 3-byte pointer
    // has a zero top byte, so it is not all ones and gets another target.
    EXPECT_EQ(constPtrTarget(type_uchar, p3, 0xFFFFFF, 1), def);
    EXPECT_EQ(constPtrTarget(type_uchar, p4, 0xFFFFFFFF, 1), def);
    EXPECT_NE(constPtrTarget(type_uchar, p3, 0xFFFF, 1), def);
    // All ones that are not the constant flag's are ordinary targets.
    EXPECT_NE(constPtrTarget(type_uchar, p2, 0xFFFF, 0), def);
    EXPECT_TRUE(ptrflags_has(symPoint(def), PF_CODEM) && ptrflags_has(symPoint(def), PF_ABSCONST));
    // The same value 0x100 leads to program memory or to RAM depending on the pointee's qualifiers
    // alone. The target's s_addr is not the pointer's value: it is 0x7FFF for code, the figure the
    // fixture's chip was built with, and 0x600 for data.
    sym_symbol_t *rom = constPtrTarget(typeAddQuals(type_uchar, Q_CONST), p2, 0x100, 1);
    sym_symbol_t *ram = constPtrTarget(type_uchar, p2, 0x100, 1);
    EXPECT_NE(rom, ram);
    EXPECT_EQ(rom->s_space, sym_codespace);
    EXPECT_EQ(rom->s_addr, 0x7FFFu);
    EXPECT_EQ(ram->s_space, sym_dataspace);
    EXPECT_EQ(ram->s_addr, 0x600u);
    // A const pointee that is also ram stays a RAM target.
    EXPECT_EQ(constPtrTarget(typeAddQuals(type_uchar, Q_CONST | Q_RAM), p2, 0x100, 1), ram);
}

TEST_F(Zep18SpacesTest, DataOnlyPointersAndCodeTargets)
{
    // Flags are added to one point step by step. With no flags and with PF_CODEM alone the answer
    // is true; it turns false once a RAM flag joins the code flag. So the test is about mixing
    // memories, and a pointer into program memory alone still passes.
    sym_point_t *p = pointNewAnon();
    trees_node_t ptr{};
    ptr.t_point = p;
    EXPECT_TRUE(ptrIsDataOnly(&ptr));
    ptrflags_add(p, PF_CODEM);
    EXPECT_TRUE(ptrIsDataOnly(&ptr)); // program memory alone
    ptrflags_add(p, PF_ANYBANK);
    EXPECT_FALSE(ptrIsDataOnly(&ptr));
    sym_symbol_t *s = makeSym("_s", "uc");
    // The point now carries both PF_CODEM and PF_ANYBANK. The call changes the symbol itself: it
    // lands in the code space and its type gains Q_CONST.
    applyCodeTarget(s, &ptr);
    EXPECT_EQ(s->s_space, sym_codespace);
    EXPECT_TRUE(typeQuals(s->s_type) & Q_CONST);
}

TEST_F(Zep18SpacesTest, ConstModels)
{
    // Ranges are hexadecimal with both ends included, so 1000h-112Ch holds 301 bytes and the 200
    // bytes of const data fit.
    spaces({"0:CODE:0@SMALLCONST=1000h-112Ch", "0:CODE:0@MEDIUMCONST=2000h-7FFFh"});
    cg_chip = &chip;
    zep18_spacesReset(); // the set-up's device latched both models off
    constData(200);
    EXPECT_TRUE(smallconstFits());
    EXPECT_TRUE(mediumconstFits());
    // One byte is enough under the small model because the two upper table-pointer bytes are
    // preset once and stay put.
    EXPECT_EQ(activeTblptrBytes(), 1u);
    EXPECT_EQ(mach_constAccessCost(nullptr), 7u);
    // The small model presets both upper table-pointer bytes at the end of
    // the initialisation code, tblptrh only for reads of the const data
    // (which then leave it alone).
    static std::string out;
    // The buffer is static so that a lambda without captures can still append to it.
    emit_setWriter([](const char *text, size_t n) { out.append(text, n); });
    for (bool reads : {false, true}) {
        out.clear();
        // Both flags are set by hand before each pass, so tblptrhPreset can only be true
        // afterwards if emitCinitEnd() set it.
        zep18_tblptr.smallReadSeen = reads;
        zep18_tblptr.tblptrhPreset = false;
        emitCinitEnd();
        // program memory below 64K: the upper byte is 0 for the const data
        const std::string high = reads ? "\tmovlw\thigh(__Lsmallconst)\n\tmovwf\ttblptrh\n" : "";
        // The expected text is one unbroken run, which pins the order too: the presets must be the
        // last thing before the jump to _main, since code after them could change the registers.
        // Without const reads the two tblptrh lines are absent and clrf is followed directly by
        // the jump.
        EXPECT_NE(out.find("\tGLOBAL\t__Lsmallconst\n\tclrf\ttblptru\n" + high + "goto _main"), std::string::npos)
            << out;
        EXPECT_EQ(zep18_tblptr.tblptrhPreset, reads);
    }
    emit_reset();
    zep18_ptrclass_t k{};
    // The structure is filled in by the call. The kind is 35 while the small model holds and 34
    // further down, once it has been given up.
    constPtrKind16(&k);
    EXPECT_EQ(k.size, 2u);
    EXPECT_EQ(k.kind, 35u);

    spaces({"0:CODE:0@SMALLCONST=1000h-7FFFh"});
    cg_chip = &chip;
    zep18_spacesReset();
    constData(256);
    // The class 1000h-7FFFh offers 0x7000 bytes, so 256 bytes are not refused for want of room:
    // the limit is on the size of the data itself.
    EXPECT_FALSE(smallconstFits());
    // The latch holds even when the data would fit again.
    lex_state.constlist = vec_new();
    constData(10);
    EXPECT_FALSE(smallconstFits());
    EXPECT_FALSE(mediumconstFits()); // no MEDIUMCONST class
    // With neither model available nothing is preset, so all three table-pointer bytes are in use.
    EXPECT_EQ(activeTblptrBytes(), 3u);
    constPtrKind16(&k);
    EXPECT_EQ(k.kind, 34u);
}

TEST_F(Zep18SpacesTest, TheCodeSpaceGetsTheConstPsectOfTheModel)
{
    // The most compact model whose class is defined wins: SMALLCONST over MEDIUMCONST, and the
    // plain const psect when the device has neither.
    struct {
        std::vector<std::string> classes;
        uint32_t kind;
    } cases[] = {
        {{"0:CODE:0@SMALLCONST=1000h-112Ch", "0:CODE:0@MEDIUMCONST=2000h-7FFFh"}, PSECT_SMALLCONST},
        {{"0:CODE:0@MEDIUMCONST=2000h-7FFFh"}, PSECT_MEDIUMCONST},
        {{}, PSECT_CONST},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The reset comes before spaces() here, unlike in ConstModels, because spaces() itself
        // picks the psect and would otherwise see models latched off by the set-up or by an
        // earlier row.
        zep18_spacesReset();
        spaces(c.classes);
        ASSERT_NE(sym_codespace->v_data, nullptr);
        // The space points at the shared table row itself, so the comparison is by address.
        EXPECT_EQ(sym_codespace->v_data, psectRow(c.kind));
        EXPECT_EQ(sym_codespace->v_quals, Q_CONST);
        EXPECT_EQ(sym_codespace->v_class, nullptr); // class number 0
    }
    // Const-qualified objects are routed to it.
    prepare();
    vec_t *routed = varspaceSubspaces(Q_CONST);
    ASSERT_NE(routed, nullptr);
    EXPECT_TRUE(vec_contains(routed, sym_codespace));
    // One it has is kept; one it lacks is given where the table pointer is sized.
    code_psect_t own{};
    // own is a local, so the global code space must let go of it before the test ends; the nullptr
    // assignment below does that and also sets up the second case.
    sym_codespace->v_data = &own;
    codeSpaceConstPsect();
    EXPECT_EQ(sym_codespace->v_data, &own);
    sym_codespace->v_data = nullptr;
    constData(10);
    // This call is checked for its side effect as well as its result: sizing the table pointer
    // fills in the missing psect. The last row defined no const classes, hence 3 bytes and the
    // plain const row.
    EXPECT_EQ(activeTblptrBytes(), 3u);
    EXPECT_EQ(sym_codespace->v_data, psectRow(PSECT_CONST));
}

TEST_F(Zep18SpacesTest, TablePointerCount)
{
    spaces({});
    cg_chip = &chip;
    EXPECT_EQ(activeTblptrBytes(), 0u); // nothing reads program memory
    // The flags build on each other: a simple byte read raises the count from 0 to 2, and a large
    // one raises it to 3.
    zep18_tblptr.simpleByteEmitted = true;
    EXPECT_EQ(activeTblptrBytes(), 2u);
    zep18_tblptr.simpleByteLarge = true;
    EXPECT_EQ(activeTblptrBytes(), 3u);
    // Clearing the whole record lets each later condition prove on its own that it forces 3 bytes.
    // minzorFlags is a separate global and has to be put back by hand.
    zep18_tblptr = {};
    minzorFlags = 1;
    EXPECT_EQ(activeTblptrBytes(), 3u);
    minzorFlags = 0;
    zep18_tblptr.absConstSeen = true;
    // 0x10000 is the first address that two bytes can't hold, since they end at 0xFFFF.
    zep18_tblptr.absConstTop = 0x10000;
    EXPECT_EQ(activeTblptrBytes(), 3u);
}

// Pointer classification from the target flags of a pointer variable.
TEST_F(Zep18SpacesTest, PointerClasses)
{
    sym_symbol_t *var = makeSym("_p", "*uc");
    // var is captured by reference, so points made after it is reassigned below belong to the new
    // variable. The default reach of 10 stays inside a bank; 300 goes past its 256 bytes.
    auto point = [&](std::initializer_list<uint32_t> flags, uint32_t reach = 10) {
        sym_point_t *p = pointNewAnon();
        p->p_sym = var;
        p->p_size = reach;
        for (uint32_t id : flags)
            ptrflags_add(p, id);
        return p;
    };
    // Size and kind are joined into one string, so a failed check shows both at once.
    auto classify = [](sym_point_t *p) {
        const zep18_ptrclass_t k = mach_ptrClassify(p);
        return std::to_string(k.size) + "/" + std::to_string(k.kind);
    };
    // The bank flags are numbered in sequence from PF_BANK0.
    constexpr uint32_t BANK1 = PF_BANK0 + 1;
    // One byte suffices only while a single bank is the target, the reach stays inside it and no
    // vararg use is flagged. Breaking any of these, as the next three checks do, costs a second
    // byte.
    EXPECT_EQ(classify(point({PF_BANK0})), "1/30");          // PTR_BANK0
    EXPECT_EQ(classify(point({PF_BANK0, BANK1})), "2/39");   // PTR_BANKN
    EXPECT_EQ(classify(point({PF_BANK0}, 300)), "2/39");     // reaches past a bank
    EXPECT_EQ(classify(point({PF_BANK0, PF_VARARG})), "2/39");
    EXPECT_EQ(classify(point({PF_BANK0, PF_CODEM})), "3/36"); // PTR_MIXED3: no const model fits
    EXPECT_EQ(classify(point({PF_CODEM, PF_ABSCONST})), "3/33");
    // A null point is valid input and gets a default class.
    EXPECT_EQ(classify(nullptr), "2/2");
    cpSize = 3;
    EXPECT_EQ(classify(point({PF_NULL})), "3/3");             // a pointer to a basic type takes cp=
    // cpSize is a global, and must be back at 0 so that the sizes below come from the const models
    // and not from the setting.
    cpSize = 0;

    spaces({"0:CODE:0@SMALLCONST=1000h-112Ch", "0:CODE:0@MEDIUMCONST=2000h-7FFFh"});
    cg_chip = &chip;
    zep18_spacesReset(); // the models were latched off above
    constData(20);
    var = makeSym("_q", "*uc");
    EXPECT_EQ(classify(point({PF_CODEM})), "1/31");             // PTR_CODE1a
    // Ruling out the small model falls back to the medium one, at 2 bytes. Ruling out the medium
    // one, as in the next check, gives 3 bytes even though the small class is still defined.
    EXPECT_EQ(classify(point({PF_CODEM, PF_NOSMALLCONST})), "2/32"); // PTR_CODE2a
    EXPECT_EQ(classify(point({PF_CODEM, PF_NOMEDIUMCONST})), "3/33");
    EXPECT_EQ(classify(point({PF_BANK0, PF_CODEM})), "2/35");   // the small-const mixed kind
    sym_symbol_t *fp = makeSym("_fp", "*(v");
    // The point is built by hand because point() would attach it to the data pointer in var.
    sym_point_t *f = pointNewAnon();
    f->p_sym = fp;
    ptrflags_add(f, PF_FUNC);
    EXPECT_EQ(classify(f), "2/37");
}

TEST_F(Zep18SpacesTest, ReturnAreas)
{
    sym_symbol_t *plain = makeSym("_f", "(l");
    sym_symbol_t *reent = makeSym("_g", "(l");
    reent->s_flags2 |= S2_REENTRANT;
    // A one-byte result needs no area while an int does in a plain function. A reentrant function
    // returns even a long without one, but not an 8-byte value.
    EXPECT_FALSE(retNeedsArea(type_uchar, plain));
    EXPECT_TRUE(retNeedsArea(type_int, plain));
    EXPECT_FALSE(retNeedsArea(type_long, reent));
    EXPECT_TRUE(retNeedsArea(typeFindBasic(8, ARITH_SIGNED), reent));
}

TEST_F(Zep18SpacesTest, BigramPreference)
{
    // The space the symbol is already in is weighed against the offered bank: BIGRAM's 0x400 bytes
    // beat 0x100 but not 0x800. Without a big space on the symbol the answer is false whatever the
    // sizes.
    sym_varspace_t big{}, bank{};
    big.v_name = "BIGRAM";
    big.v_size = 0x400;
    bank.v_name = "BANK1";
    bank.v_size = 0x100;
    sym_symbol_t *s = makeSym("_s", "uc");
    EXPECT_FALSE(fitsBigram(s, &bank)); // not in a big space
    s->s_space = &big;
    EXPECT_TRUE(fitsBigram(s, &bank));
    bank.v_size = 0x800;
    EXPECT_FALSE(fitsBigram(s, &bank));
}

TEST_F(Zep18SpacesTest, AccessBankTemporaries)
{
    // lost is what is taken from the bottom of COMRAM; longlongPart and spare say how the 20 bytes
    // left after the classes are used. In the last row 12 + 20 = 32 bytes of temporaries and 2 for
    // profiling give 34.
    struct Case {
        uint32_t model;
        int longlong;
        uint32_t runtime;
        uint32_t lost, longlongPart, spare;
    };
    // The software stack's 32 bytes: 12 for the classes, the rest for
    // 64-bit registers or, without them, statement temporaries alone.
    const Case cases[] = {
        {STACK_COMPILED, 0, 0, 0, 0, 0},
        {STACK_HYBRID, 0, 0, 32, 0, 20},
        {STACK_REENTRANT, LONGLONG_ENABLED | LONGLONG_USED, 0, 32, 20, 0},
        {STACK_COMPILED, LONGLONG_ENABLED | LONGLONG_USED, 0, 0, 0, 0}, // no software stack
        {STACK_HYBRID, 0, RUNTIME_FLP, 34, 0, 20},                        // 2 profiling bytes after them
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << "/" << c.longlong << "/" << c.runtime);
        // These globals have to be set before spaces(), which reads them while it lays out the
        // access bank.
        data_stack_model = c.model;
        longLongLevel = c.longlong;
        runtimeFlags = c.runtime;
        spaces({"1:DATA:0@COMRAM=0h-5Fh", "1:DATA:8000@BANK0=060h-0FFh"});
        sym_varspace_t *acc = varspaceFind("COMRAM");
        ASSERT_NE(acc, nullptr);
        EXPECT_EQ(acc->v_bank, BANK_ACCESS);
        // The start moves up and the size shrinks by the same amount, so the end stays at 5Fh.
        // Losing 32 of 96 bytes leaves 64 from 20h; losing 34 leaves 62 from 22h.
        EXPECT_EQ(acc->v_start, c.lost);
        EXPECT_EQ(acc->v_size, 0x60u - c.lost);
        EXPECT_EQ(acc->v_quals & Q_NEAR, Q_NEAR);
        EXPECT_EQ(acc->v_rank, 0u);
        EXPECT_STREQ(acc->v_bss->flags, "class=COMRAM,space=1,noexec,lowdata");
        EXPECT_EQ(zep18_spacestate.btempStart, 0u);
        // The 2 profiling bytes are lost to COMRAM but are not temporaries, so they are taken off
        // here. They sit directly after the 32 bytes, which is why flpAddress is 32.
        EXPECT_EQ(zep18_spacestate.btempSize, c.lost - (c.runtime ? 2 : 0));
        EXPECT_EQ(zep18_spacestate.btempLonglong, c.longlongPart);
        EXPECT_EQ(zep18_spacestate.btempSpare, c.spare);
        EXPECT_EQ(zep18_spacestate.btempInUse, c.lost != 0);
        EXPECT_EQ(zep18_spacestate.flpReserved, c.runtime != 0);
        if (c.runtime) {
            EXPECT_EQ(zep18_spacestate.flpAddress, 32u);
        }
        // the other banks keep their ranges and are ranked by bank
        EXPECT_EQ(varspaceFind("BANK0")->v_start, 0x60u);
        EXPECT_EQ(varspaceFind("BANK0")->v_rank, 1u);
    }
}

TEST_F(Zep18SpacesTest, BigRamSfrAndFarSpaces)
{
    spaces({"1:DATA:8000@BANK1=100h-1FFh", "1:DATA:0@BIGRAM=200h-2FFh", "1:DATA:0@BIGRAM_HI=400h-7FFh",
            "1:DATA:0@SFR=F60h-FFFh", "2:FARDATA:0@FARRAM=10000h-1FFFFh"});
    sym_varspace_t *big = varspaceFind("BIGRAM"), *hi = varspaceFind("BIGRAM_HI");
    ASSERT_TRUE(big && hi);
    // the larger second space comes first
    vec_t *bigs = zep18_bigramSpaces();
    ASSERT_EQ(vec_size(bigs), 2u);
    // BIGRAM_HI has 0x400 bytes against BIGRAM's 0x100, so it leads the list although it was
    // declared later.
    EXPECT_EQ(vec_elementAt(bigs, 0), hi);
    EXPECT_EQ(vec_elementAt(bigs, 1), big);
    for (sym_varspace_t *v : {big, hi}) {
        EXPECT_EQ(v->v_bank, BANK_BIG);
        EXPECT_EQ(v->v_flags & VS_BIGRAM, VS_BIGRAM);
        EXPECT_EQ(v->v_cstack, nullptr);
        EXPECT_EQ(v->v_bss->dflags & 0x4000, 0x4000u);
        EXPECT_STRNE(v->v_bss->flags, nullptr);
        EXPECT_EQ(std::string(v->v_bss->flags).find("lowdata"), std::string::npos);
    }
    // the second space's range joins the first space's class
    bool joined = false;
    // The ranges form a linked list, searched to its end because the position of the added range
    // doesn't matter. Both bounds are inclusive.
    for (const lists_range_t *r = big->v_class->ranges; r; r = r->next)
        joined |= r->lo == 0x400 && r->hi == 0x7FF;
    EXPECT_TRUE(joined);
    // Bit spaces exist for BANK1 and SFR below, but big RAM gets none.
    EXPECT_EQ(varspaceFind("BITBIGRAM"), nullptr);
    EXPECT_EQ(zep18_spacestate.ramTop, 0x7FFu) << "SFRs do not raise the RAM top";
    // BIGRAM_HI is four times this size, so big spaces do not count as banks here, and BANK1 is
    // also the top bank.
    EXPECT_EQ(zep18_spacestate.largestBank, 0x100u);
    EXPECT_EQ(zep18_spacestate.topBank, varspaceFind("BANK1"));

    sym_varspace_t *sfr = varspaceFind("SFR");
    ASSERT_NE(sfr, nullptr);
    EXPECT_EQ(sfr->v_flags & (VS_SFR | VS_ABS), VS_SFR | VS_ABS);
    EXPECT_EQ(sfr->v_cstack, nullptr);
    EXPECT_TRUE(vec_contains(getSfrSpaces(), sfr));
    sym_varspace_t *bitsfr = varspaceFind("BITSFR");
    ASSERT_NE(bitsfr, nullptr);
    EXPECT_EQ(bitsfr->v_flags & VS_SFR, VS_SFR);
    // BITSFR exists and is marked VS_SFR, but it is kept off the list of bit spaces.
    EXPECT_FALSE(vec_contains(zep18_bitSpaces(), bitsfr));
    EXPECT_TRUE(vec_contains(zep18_bitSpaces(), varspaceFind("BITBANK1")));

    sym_varspace_t *far = varspaceFind("FARRAM");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->v_bank, BANK_FAR);
    EXPECT_EQ(far->v_quals & Q_FAR, Q_FAR);
    EXPECT_EQ(far->v_cstack, nullptr);
    EXPECT_EQ(zep18_spacestate.farram, far);
    EXPECT_STREQ(far->v_bss->flags, "class=FARRAM,space=2,noexec,reloc=2,delta=1");

    vec_t *glob = getGlobSpaces();
    for (sym_varspace_t *v : {varspaceFind("BANK1"), big, hi, far})
        EXPECT_TRUE(vec_contains(glob, v)) << v->v_name;
    EXPECT_FALSE(vec_contains(glob, sfr));
    // The second call must return the same list object, so callers share it and a change made to
    // it is seen by all of them.
    EXPECT_EQ(getGlobSpaces(), glob) << "one list for the run";
    const uint32_t n = vec_size(glob);
    EXPECT_EQ(vec_size(getGlobSpaces()), n) << "each added once";
}

TEST_F(Zep18SpacesTest, SmallObjectsStayOutOfBigRam)
{
    spaces({"1:DATA:8000@BANK1=100h-1FFh", "1:DATA:0@BIGRAM=200h-5FFh"});
    prepare();
    sym_varspace_t *big = varspaceFind("BIGRAM"), *bank = varspaceFind("BANK1");
    // Objects below 256 bytes are refused by BIGRAM even though it has 0x400 bytes free. Each size
    // gets its own name, and so its own symbol.
    for (uint32_t n : {1u, 40u, 255u}) {
        SCOPED_TRACE(n);
        sym_symbol_t *s = global(strcache_printf("_s%u", n), bytesType(n));
        EXPECT_FALSE(spaceOK(big, s));
        EXPECT_TRUE(spaceOK(bank, s));
    }
    sym_symbol_t *large = global("_large", bytesType(0x300));
    EXPECT_TRUE(spaceOK(big, large));
    EXPECT_TRUE(spaceOK(bank, large)) << "room is not its question";
    // a full first bank still never sends the 40-byte object to BIGRAM
    sym_symbol_t *s40 = global("_forty", bytesType(40));
    EXPECT_EQ(symChooseSpace(s40, false), bank);
    // spaceOK() accepted both spaces for this object, so the choice rests on room: 0x300 bytes
    // can't go in a bank of 0x100.
    EXPECT_EQ(symChooseSpace(large, false), big);
}

TEST_F(Zep18SpacesTest, PlacementTests)
{
    spaces({"1:DATA:0@COMRAM=0h-5Fh", "1:DATA:8000@BANK0=060h-0FFh", "0:CODE:0@CODE=0-7FFFh"});
    sym_varspace_t *acc = varspaceFind("COMRAM"), *bank = varspaceFind("BANK0");
    sym_symbol_t *plain = global("_plain", type_uchar);
    sym_symbol_t *minzor = global("_mz", typeAddQuals(type_uchar, Q_MINZOR));
    sym_symbol_t *nearmz = global("_nmz", typeAddQuals(type_uchar, Q_MINZOR | Q_NEAR));
    sym_symbol_t *far = global("_far", typeAddQuals(type_uchar, Q_FAR));
    EXPECT_FALSE(spaceOK(nullptr, plain));
    EXPECT_FALSE(spaceOK(acc, nullptr));
    struct Case {
        uint32_t mode, minzor;
        sym_symbol_t *obj;
        bool accessAllows, accessOK;
    };
    // Q_MINZOR keeps an object out of the access bank, and so do the global flags for an
    // unqualified one. Q_NEAR lifts the ban only under CMODE_K18, as the third and fourth rows
    // show with the same object.
    const Case cases[] = {
        {0, 0, plain, true, true},
        {0, 0, minzor, false, false},
        {0, 0, nearmz, false, false},
        {CMODE_K18, 0, nearmz, true, true},
        {CMODE_K18, 0, minzor, false, false},
        {0, MINZOR_ON | MINZOR_ALL, plain, false, false},
        {CMODE_K18, MINZOR_ON | MINZOR_ALL, nearmz, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.minzor << "/" << c.obj->s_lexname);
        cmode_reset();
        if (c.mode)
            cmode_set("k18");
        minzorFlags = c.minzor;
        EXPECT_EQ(spaceAllowsSym(acc, c.obj), c.accessAllows);
        EXPECT_EQ(spaceOK(acc, c.obj), c.accessOK);
        // The bank accepts the object in every row, so the refusals concern the access bank alone.
        EXPECT_TRUE(spaceAllowsSym(bank, c.obj));
    }
    cmode_reset();
    minzorFlags = 0;
    // far objects go to program memory only
    EXPECT_FALSE(spaceOK(bank, far));
    EXPECT_FALSE(spaceOK(sym_codespace, plain));
    // Cleared first because spaceOK() has a side effect: accepting a far object for the code space
    // records that there is data in program memory.
    psect_romDataSeen = false;
    EXPECT_TRUE(spaceOK(sym_codespace, far));
    EXPECT_TRUE(psect_romDataSeen);
    // a far function loses the qualifier with one warning
    sym_symbol_t *fn = global("_fn", typeAddQuals(typeDerive(type_void, T_FTN), Q_FAR));
    // Called twice on purpose. The first call strips Q_FAR from the type and warns; the second
    // finds nothing to strip, so the count stays at 1.
    spaceOK(bank, fn);
    spaceOK(bank, fn);
    EXPECT_EQ(typeQuals(fn->s_type) & Q_FAR, 0u);
    EXPECT_EQ(cg_count("qualifier \"far\" ignored"), 1);
}

TEST_F(Zep18SpacesTest, SplitAndRemovedGlobalSpaces)
{
    spaces({"1:DATA:8000@BANK0=060h-0FFh", "1:DATA:10000@BANK1=100h-1FFh", "1:DATA:0@SFR=F60h-FFFh"});
    sym_varspace_t *b0 = varspaceFind("BANK0"), *b1 = varspaceFind("BANK1"), *sfr = varspaceFind("SFR");
    vec_t *glob = getGlobSpaces();
    ASSERT_TRUE(vec_contains(glob, b0));
    sym_varspace_t part{}, other{};
    part.v_name = "BANK0h";
    other.v_name = "SFRh";
    // A split part joins the list only if the space it came from is on it: BANK0 is, so part is
    // added, while SFR is not, so other stays out.
    add_mach_globspace_split(b0, &part);
    add_mach_globspace_split(sfr, &other);
    EXPECT_TRUE(vec_contains(getGlobSpaces(), &part));
    EXPECT_FALSE(vec_contains(getGlobSpaces(), &other));
    // Go by the checks and not the name: after this call b1 is off the list, and b0 is untouched.
    addGlobSpace(b1);
    EXPECT_FALSE(vec_contains(getGlobSpaces(), b1));
    EXPECT_TRUE(vec_contains(getGlobSpaces(), b0));
}

TEST_F(Zep18SpacesTest, TargetPartOfTheSymbolTable)
{
    // the run-time routines are needed names; the 64-bit ones with 64-bit integers
    spaces({"1:DATA:8000@BANK0=060h-0FFh"});
    // The table may not exist yet, and that counts as "not needed".
    auto needed = [](const char *n) { return lex_state.needed && hash_haskey(lex_state.needed, strcache_dup(n)); };
    EXPECT_TRUE(needed("___wmul"));
    EXPECT_TRUE(needed("___xxtofl"));
    EXPECT_FALSE(needed("___omul"));
    EXPECT_EQ(typeSize(type_double), 3u);
    EXPECT_EQ(cg_lines.size(), 0u);

    // The settings must change before spaces() runs again, since it rebuilds the needed names and
    // the basic types from them.
    longLongLevel = LONGLONG_ENABLED;
    modeFlags |= MODE_IEEE_DBL | MODE_IEEE_FLT;
    spaces({"1:DATA:8000@BANK0=060h-0FFh"});
    EXPECT_TRUE(needed("___omul"));
    EXPECT_TRUE(needed("___xotofl"));
    EXPECT_EQ(typeSize(type_double), 4u);
    EXPECT_EQ(typeSize(type_float), 4u);
    EXPECT_EQ(cg_count("using updated 32-bit floating-point libraries; improved accuracy might increase code size"), 1);
    EXPECT_EQ(vec_size(switch_strategies), 1u);

    // The lines are cleared so that the final count covers the third build alone. The mode flags
    // are still set, which is why double stays at 4 bytes while the advisory disappears.
    cg_lines.clear();
    c90Mode = false;
    spaces({"1:DATA:8000@BANK0=060h-0FFh"});
    EXPECT_EQ(typeSize(type_double), 4u);
    EXPECT_EQ(cg_lines.size(), 0u) << "C99: no advisory";
}

sym_symbol_t *makeSymType(const char *name, sym_type_t *type)
{
    // An existing symbol of that name is reused and its type overwritten, so "_inrom", "_inram"
    // and "_far" below are the same symbols for every pointer built.
    sym_symbol_t *s = symFindOrCreate(name);
    s->s_type = type;
    return s;
}

TEST_F(Zep18SpacesTest, RamAndRomPointerTargets)
{
    auto target = [](const char *name, sym_type_t *type, uint32_t kind) {
        sym_point_t *t = pointNewAnon();
        t->p_sym = makeSymType(name, type);
        // Kind 0 means no target flag; "_far" is recognised by its type's qualifier instead.
        if (kind)
            ptrflags_addTarget(t, kind);
        return t;
    };
    // Every pointer gets the same three targets, so differences in the warnings come only from the
    // pointee's qualifier and the pointer's flags.
    auto pointer = [&](const char *name, uint64_t qual, std::initializer_list<uint32_t> flags) {
        sym_point_t *p = pointNewAnon();
        p->p_sym = makeSymType(name, typeDerive(typeAddQuals(type_uchar, qual), T_PTR));
        for (uint32_t id : flags)
            ptrflags_add(p, id);
        ptrset_add(p->p_targets, target("_inrom", type_uchar, PF_ROMTARGET));
        ptrset_add(p->p_targets, target("_inram", type_uchar, PF_RAMTARGET));
        ptrset_add(p->p_targets, target("_far", typeAddQuals(type_uchar, Q_FAR), 0));
        return p;
    };
    const std::string ram = "not in the memory space specified by __ram";
    const std::string rom = "not in the memory space specified by __rom";
    sym_point_t *mixedRam = pointer("_rp", Q_RAM, {PF_BANK0, PF_CODEM});
    cmode_set("ovc");
    checkRomRamTargets(mixedRam);
    EXPECT_EQ(cg_lines.size(), 0u) << "not before the pointer analysis";
    // The check stays silent until the pointer graph is complete. Setting the flag and repeating
    // the same call shows that nothing else held it back.
    pointGraphCompleted = true;
    checkRomRamTargets(mixedRam);
    EXPECT_EQ(cg_count("target \"_inrom\" of pointer \"_rp\" " + ram), 1);
    EXPECT_EQ(cg_count("target \"_far\" of pointer \"_rp\" " + ram), 1);
    // Two of the three targets are wrong for a __ram pointer: the one in rom and the far one.
    // "_inram" draws no warning.
    EXPECT_EQ(cg_count(ram), 2);
    cg_lines.clear();
    // These pointers carry the same mismatching targets but flags for the named memory only, so
    // the flags decide whether targets are looked at.
    checkRomRamTargets(pointer("_rq", Q_RAM, {PF_BANK0}));
    checkRomRamTargets(pointer("_cq", Q_ROM, {PF_CODEM}));
    EXPECT_EQ(cg_lines.size(), 0u) << "targets all in the named memory";
    checkRomRamTargets(pointer("_cp", Q_ROM, {PF_BANK0, PF_CODEM}));
    EXPECT_EQ(cg_count("target \"_inram\" of pointer \"_cp\" " + rom), 1);
    // The far target is reported for __rom too, so it counts as outside both memories.
    EXPECT_EQ(cg_count(rom), 2);
    cg_lines.clear();
    cmode_reset();
    cmode_set("k18");
    // The same pointer drew two warnings under "ovc", so the mode is the only reason for silence
    // here.
    checkRomRamTargets(mixedRam);
    EXPECT_EQ(cg_lines.size(), 0u) << "only the C modes of the check";
    cmode_reset();
    pointGraphCompleted = false;
}

TEST_F(Zep18SpacesTest, RomObjectsOfTheOlderCompiler)
{
    sym_symbol_t *rom = makeSymType("_tbl", typeAddQuals(type_uchar, Q_ROM));
    sym_symbol_t *plain = makeSymType("_v", type_uchar);
    EXPECT_EQ(k18ConstSection(rom), 0) << "outside the older modes";
    cmode_set("k18");
    EXPECT_EQ(k18ConstSection(plain), 0);
    // The same symbol gave 0 before the mode was set. After this call it is also in the code
    // space, so the function places the object as well as answering.
    EXPECT_EQ(k18ConstSection(rom), 1);
    EXPECT_EQ(rom->s_space, sym_codespace);
    cmode_reset();
}

} // namespace
