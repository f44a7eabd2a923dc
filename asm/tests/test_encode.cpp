// Layout and encoding of the ZEP18 instructions, checked against the words
// the instruction set defines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "astokens.h"
#include "enc_fixture.h"
#include "objcmplx.h"
#include "objreloc.h"
#include "objsym.h"

namespace {

// The helpers add what the base fixture lacks: nodes built by hand for directives, and lookups of
// the size and relocations that encoding left behind. Data items made here belong to the fixture,
// through owned, and not to the node that links them.
class Encode : public EncTest {
protected:
    uint64_t size_of(const char *psect = "__absolute__")
    {
        return enc_psect_info(sym_lookup(psect, AS_SYM_PSECT))->size;
    }
    // A source of n nop lines.
    static std::string nops(int n)
    {
        std::string s;
        for (int i = 0; i < n; i++)
            s += "\tnop\n";
        return s;
    }
    // A node appended to the current psect, as a directive makes it.
    as_node_t *append(uint32_t op, uint32_t subop = 0)
    {
        as_node_t *n = node_new();
        node_append(as_model.current_psect, n);
        n->op_type = op;
        n->n_subop = static_cast<uint16_t>(subop);
        return n;
    }
    as_node_t *data(unsigned size, std::initializer_list<int64_t> items)
    {
        as_node_t *n = append(TK_DB, size);
        // The tail is the link to fill next: first the node's n_data, then the d_next of the item
        // just added. The items so keep the order of the list, and an empty list leaves n_data as
        // node_new set it.
        as_dataitem_t **tail = &n->n_data;
        for (int64_t v : items) {
            *tail = new as_dataitem_t{nullptr, expr_const(v)};
            owned.push_back(*tail);
            tail = &(*tail)->d_next;
        }
        return n;
    }
    void TearDown() override
    {
        for (as_dataitem_t *d : owned)
            delete d;
        EncTest::TearDown();
    }
    const objtext_reloc_t *reloc_at(const char *psect, uint32_t offset)
    {
        // Null stands for an unknown psect as well as for an offset without a relocation, so
        // callers assert the result before they use it.
        objpsect_t *p = objcode_findPsect(objout_model(), psect);
        return p ? objpsect_getTextReloc(p, offset) : nullptr;
    }
    std::vector<as_dataitem_t *> owned;
};

// Each source assembled alone on ZEP18F452 in the absolute psect at 0.
TEST_F(Encode, InstructionWords)
{
    // A goto splits its word address: 0x1234 is word 0x91A, giving 1A in the first word and 009 in
    // the second. Branch offsets count words from the next instruction, so bra $ holds -1, or 7FF.
    // bz 0x100 needs 127 and fits; bz 0x102 needs 128, so an inverse bnz skips a bra of (0x102 -
    // 4) / 2 = 127 words. 0x2000 is beyond a bra too and takes a goto.
    const struct {
        const char *source;
        const char *words;
    } cases[] = {
        {"movlw 0x55", "0E55"},
        {"movwf 0x20,c", "6E20"},
        {"movwf 0x20,b", "6F20"},
        {"addwf 0x20,w,c", "2420"},
        {"addwfc 0x21,f,c", "2221"},
        {"bsf 0xFD8,0,c", "80D8"},
        {"btfsc 0xFD8,2,c", "B4D8"},
        {"decfsz 0x10,f,c", "2E10"},
        {"lfsr 2,0x123", "EE21 F023"},
        {"movff 0x123,0x456", "C123 F456"},
        {"goto 0x1234", "EF1A F009"},
        {"call 0x1234", "EC1A F009"},
        {"call 0x1234,1", "ED1A F009"},
        {"bra $", "D7FF"},
        {"rcall $+4", "D801"},
        {"bz 0x100", "E07F"},
        {"bz 0x102", "E101 D07F"},
        {"bz 0x2000", "E102 EF00 F010"},
        {"retfie 1", "0011"},
        {"return", "0012"},
        {"nop2", "D000"},
        {"nopffff", "FFFF"},
        {"clrw", "6AE8"},
        {"clrf 0x30,b", "6B30"},
        {"btg 0x05,7,b", "7F05"},
        {"tblrd *+", "0009"},
        {"tblwt +*", "000F"},
        {"retlw 0xA5", "0CA5"},
        {"movlb 3", "0103"},
        {"mulwf 0x11,c", "0211"},
        {"cpfseq 0x12,c", "6212"},
        {"swapf 0x13,w,c", "3813"},
        {"sleep", "0003"},
        {"reset", "00FF"},
        {"push", "0005"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        // The framework calls SetUp once for the whole test, so each case renews the fixture
        // itself. Tearing down first keeps the calls paired: the framework's own TearDown ends the
        // last case.
        TearDown();
        SetUp();
        assemble(std::string("\t") + c.source + "\n");
        EXPECT_EQ(words(), c.words);
        EXPECT_EQ(all_messages(), "");
    }
}

// A conditional branch has three sizes: 2 bytes within its own reach, 4 as an inverse branch over
// a bra, and 6 over a goto. Growing it also moves every label behind it.
TEST_F(Encode, ConditionalBranchForms)
{
    // bz at 0 to a label 2 + 2n bytes ahead: 128 words ahead still fits.
    assemble("\tbz L\n" + nops(127) + "L:\n");
    EXPECT_EQ(size_of(), 2u + 254u);
    TearDown();
    SetUp();
    assemble("\tbz L\n" + nops(128) + "L:\n");
    EXPECT_EQ(size_of(), 4u + 256u);
    // The label is now at 4 + 256 = 260 and the bra at 2, so its offset is (260 - 4) / 2 = 128, or
    // 80 hex. Nine characters cover two words and the space between them.
    EXPECT_EQ(words().substr(0, 9), "E101 D080");
    TearDown();
    SetUp();
    // a target in another psect: inverse branch and goto
    assemble("\tbz far\n\tpsect other\nfar:\tnop\n");
    // Only the branch counts here, 2 + 4 bytes: the nop is in the other psect, whose distance is
    // not known yet.
    EXPECT_EQ(size_of(), 6u);
}

TEST_F(Encode, RelativeBranchRange)
{
    // The pairs stand on both sides of the limits. The last one fails because the rcall is at 2048
    // and counts from 2050, which makes -1025 words.
    const struct {
        std::string source;
        int errors;
    } cases[] = {
        {"\tbra L\n" + nops(1024) + "L:\n", 1}, // 2050 bytes ahead
        {"\tbra L\n" + nops(1023) + "L:\n", 0}, // 2048 ahead, word offset 1023
        {"L:\n" + nops(1023) + "\tbra L\n", 0}, // 2046 back, word offset -1024
        {"L:\n" + nops(1024) + "\trcall L\n", 1},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        assemble(c.source);
        EXPECT_EQ(count(1223), c.errors) << all_messages();
    }
}

// A call shortens to rcall exactly within the reach of its word offset:
// 1023 words ahead and 1024 back; one word further it keeps both words.
TEST_F(Encode, JumpAndCallShortening)
{
    // A call shortens even without optimize, a goto only with it, and a call with the fast flag 1
    // stays long. Shortening moves the label: the goto reaches byte 6, word 3, while the bra
    // reaches byte 4, one word past its end. The far call finds L at 4 + 2048 = 2052, word 0x402,
    // hence the low byte 02.
    const struct {
        std::string source;
        bool optimize;
        uint64_t size;
        uint64_t at;       // the jump's byte offset
        const char *first; // its first word
    } cases[] = {
        {"\tgoto L\n\tnop\nL:\n", false, 6, 0, "EF03"},
        {"\tgoto L\n\tnop\nL:\n", true, 4, 0, "D001"},
        {"\tcall L\n\tnop\nL:\n", false, 4, 0, "D801"},
        {"\tcall L,1\n\tnop\nL:\n", false, 6, 0, "ED03"},
        {"\tcall L\n" + nops(1023) + "L:\n", false, 2 + 2046, 0, "DBFF"},
        {"\tcall L\n" + nops(1024) + "L:\n", false, 4 + 2048, 0, "EC02"},
        {"L:\n" + nops(1023) + "\tcall L\n", false, 2046 + 2, 2046, "DC00"},
        {"L:\n" + nops(1024) + "\tcall L\n", false, 2048 + 4, 2048, "EC00"},
    };
    for (const auto &c : cases) {
        // Some sources run to a thousand lines, so the trace shows only their start, and the size
        // tells apart those that begin alike.
        SCOPED_TRACE(c.source.substr(0, 24) + " size " + std::to_string(c.size));
        TearDown();
        SetUp();
        as_drv.optimize = c.optimize;
        assemble(c.source);
        EXPECT_EQ(size_of(), c.size);
        // "XXXX " a word
        EXPECT_EQ(words().substr(c.at / 2 * 5, 4), c.first);
    }
}

TEST_F(Encode, OperandChecks)
{
    // Each operand is too big for its place; bit 8, for one, where bits run from 0 to 7, or 0x123
    // for an eight-bit literal.
    const struct {
        const char *source;
        bool xinst;
        unsigned message;
    } cases[] = {
        {"\tbcf 0x20,8,c\n", false, 842},
        {"\tmovsf [128],0x20\n", true, 1339},
        {"\tmovlw 0x123\n", false, 1352},
        {"\taddwf [96],f\n", true, 2065},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        TearDown();
        SetUp();
        // The option is held twice, in as_drv and in gram_opts, and both must agree before the
        // source is parsed.
        as_drv.xinst = c.xinst;
        gram_opts.xinst = c.xinst;
        assemble(c.source);
        EXPECT_EQ(count(c.message), 1) << all_messages();
    }
}

TEST_F(Encode, TemporaryLabels)
{
    // The number 1 is defined twice: 1b takes the nearest one behind and 1f the nearest ahead.
    // From byte 2 back to 0 is (0 - 4) / 2 = -2, or 7FE; from 4 to 6 is 0.
    assemble("1:\tdecfsz 0x10,f,c\n\tbra 1b\n\tbra 1f\n1:\tnop\n");
    EXPECT_EQ(count(803), 0) << all_messages();
    EXPECT_EQ(words(), "2E10 D7FE D000 0000");
}

TEST_F(Encode, AlignAndData)
{
    parse("");
    data(1, {1, 2, 3, 4, 5});
    append(TK_ALIGN)->n_arg = 4;
    data(1, {9});
    append(TK_ALIGN)->n_arg = 0; // kept after its own message: no divisor
    data(2, {0x1234});
    encode();
    // Five bytes are padded with three zeros to offset 8, where the 9 goes. The two-byte item
    // follows at the odd offset 9 without padding, low byte first, so its last byte stands alone
    // at the end.
    EXPECT_EQ(words(), "0201 0403 0005 0000 3409 12");
    EXPECT_EQ(all_messages(), "");
}

TEST_F(Encode, DataItemsFillTheAddressUnit)
{
    parse("\tpsect wide\n");
    as_symbol_t *ps = sym_lookup("wide", AS_SYM_PSECT);
    // An address unit of this psect is two bytes, so each one-byte item is widened to a full unit:
    // three items make 6 bytes, and the size counts bytes, not units.
    ps->s_psect.p_delta = 2;
    data(1, {0x11, 0x22});
    data(1, {0x33});
    encode();
    EXPECT_EQ(count(840), 0) << all_messages();
    EXPECT_EQ(words("wide"), "0011 0022 0033");
    EXPECT_EQ(size_of("wide"), 6u);
}

TEST_F(Encode, NotAssembledNodesTakeNoSpace)
{
    parse("\tmovlw 1\n\tmovlw 2\n\tmovlw 3\n");
    // The list head is no instruction: its n_next is the first movlw and the one after that the
    // second.
    as_node_t *second = as_model.current_psect->s_psect.p_list->pl_head.n_next->n_next;
    second->n_flags |= AS_NODE_NOASM;
    encode();
    EXPECT_EQ(words(), "0E01 0E03");
}

TEST_F(Encode, ClrwNeedsWregInTheAccessBank)
{
    // The ZEP18F452 without a WREG.
    std::string text = read_file(QV8_TEST_DATA "/../common/dat/zepc-18.ini");
    // The section ends before the next line that opens with a bracket, or at the end of the file.
    // The + 1 in the cut keeps the newline of its last line.
    const size_t from = text.find("[ZEP18F452]"), to = text.find("\n[", from + 1);
    ASSERT_NE(from, std::string::npos);
    text = text.substr(from, to == std::string::npos ? std::string::npos : to - from + 1);
    text.replace(0, 11, "[ZEP18F999]");
    const size_t w = text.find("SFR=WREG,FE8,8\n");
    ASSERT_NE(w, std::string::npos);
    // 15 is the length of the SFR line with its newline, as 11 above is that of the section
    // header.
    text.erase(w, 15);
    const std::string ini = file("dev.ini", text);
    dev = chipinfo_find(ini.c_str(), "ZEP18F999");
    ASSERT_NE(dev, nullptr);
    as_set_device(dev);
    assemble("\tclrw\n");
    // clrw is encoded as a clrf of WREG, so without that register there is no address to put in
    // the word.
    EXPECT_EQ(count(849), 1) << all_messages();
}

// Distances the assembler cannot know become PC-relative relocations that
// halve with the sign kept.
TEST_F(Encode, UnknownBranchDistancesAreRelocated)
{
    parse("\tpsect text\n\tnop\n\trcall _f\n\tbra 0x10\n");
    // The flag has to be set between parsing and encoding, or the encoder reports _f as
    // undeclared.
    sym_find("_f")->s_flags |= AS_SYM_GLOBAL;
    encode();
    EXPECT_EQ(all_messages(), "");
    EXPECT_EQ(words("text"), "0000 D800 D000");
    // The nop fills bytes 0 and 1, so the two branches are at 2 and 4. The bra is relocated
    // although its target is a constant, because the place of text itself is open.
    for (uint32_t at : {2u, 4u}) {
        const objtext_reloc_t *r = reloc_at("text", at);
        ASSERT_NE(r, nullptr) << at;
        EXPECT_EQ(objreloc_getType(r->reloc), uint32_t(OBJ_RELOC_BIT_COMPLEX));
        EXPECT_EQ(objreloc_getSize(r->reloc), 11u);
        objcmplx_t *c = objreloc_getComplex(r->reloc);
        bool ashr = false;
        for (uint32_t i = 0; i < objcmplx_countOps(c); i++)
            ashr = ashr || objcmplx_getOp(c, i) == OBJ_CMPLX_ASHR;
        // The shift must be arithmetic: a backward distance of -4 bytes has to become -2 words,
        // and a logical shift would lose the sign.
        EXPECT_TRUE(ashr) << objcmplx_toString(c);
    }
}

TEST_F(Encode, SegmentOperandsUseTheSegmentKinds)
{
    parse("\tpsect text\n\tmovlw seg(_x)\nhere:\tmovlw seg(here)\n");
    sym_find("_x")->s_flags |= AS_SYM_GLOBAL;
    encode();
    const objtext_reloc_t *name = reloc_at("text", 0);
    const objtext_reloc_t *psect = reloc_at("text", 2);
    ASSERT_TRUE(name && psect);
    EXPECT_EQ(objreloc_getType(name->reloc), uint32_t(OBJ_RELOC_SEG_NAME));
    EXPECT_EQ(objreloc_getType(psect->reloc), uint32_t(OBJ_RELOC_SEG_PSECT));
    // A label of the module is relocated by the name of its psect, not by its own name; only the
    // external _x keeps its name.
    EXPECT_STREQ(objreloc_getName(psect->reloc), "text");
}

TEST_F(Encode, UndeclaredExternalIsReportedOnce)
{
    // Two uses of one undeclared name give one message, and encoding itself leaves the symbol
    // global.
    parse("\tpsect text\n\tmovlw low(_y)\n\tmovwf _y,b\n");
    encode();
    EXPECT_EQ(count(800), 1) << all_messages();
    EXPECT_TRUE(sym_find("_y")->s_flags & AS_SYM_GLOBAL);
}

} // namespace
