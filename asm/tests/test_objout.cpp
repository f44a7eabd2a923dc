// The assembler's objects: read back by the object library without an
// error, and what their records hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ascond.h"
#include "enc_fixture.h"
#include "objfunc.h"
#include "objsym.h"

namespace {

// One object record without its three header bytes: data holds the payload alone.
struct record_t {
    unsigned type;
    std::string data;
};

// The tests build a model with parse and encode, then look at it as raw bytes, as split records or
// as the dump of the object read back. The raw views catch layout changes that a reader and writer
// wrong in the same way would hide.
class ObjOut : public EncTest {
protected:
    std::string bytes()
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        EXPECT_TRUE(objcode_write(objout_model(), f));
        // The stream must be closed before buf and len are read, since open_memstream brings them
        // up to date only on a flush or close. The buffer is then the caller's to free.
        fclose(f);
        std::string s(buf, len);
        free(buf);
        return s;
    }
    std::vector<record_t> records()
    {
        const std::string b = bytes();
        std::vector<record_t> out;
        for (size_t at = 0; at + 3 <= b.size();) {
            // A header is the payload length, low byte first, and the type. A length of 0B 00
            // means 11 payload bytes, so the next header is 14 bytes on. The loop ends when fewer
            // than three bytes are left.
            const size_t n = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
            out.push_back({static_cast<unsigned char>(b[at + 2]), b.substr(at + 3, n)});
            at += 3 + n;
        }
        return out;
    }
    // The dump of the object read back, compared with a golden file
    // (QV8_UPDATE_GOLDEN=1 writes it).
    void golden(const std::string &name)
    {
        const std::string dump = round_trip();
        const std::string path = QV8_TEST_DATA "/tests/golden/" + name;
        // The file is written before it is read, so an updating run compares the dump with itself.
        if (getenv("QV8_UPDATE_GOLDEN"))
            write_file(path, dump);
        EXPECT_EQ(dump, read_file(path)) << path;
    }
    static uint16_t u16(const std::string &d, size_t at)
    {
        // The casts keep a byte of 0x80 or more from being sign-extended where char is signed,
        // which would spoil the upper half.
        return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
    }
};

TEST_F(ObjOut, ExternalLowByte)
{
    parse("\tpsect text\n\tmovlw low(_x)\n");
    sym_find("_x")->s_flags |= AS_SYM_GLOBAL;
    encode();
    EXPECT_EQ(all_messages(), "");
    bool seen = false;
    for (const record_t &r : records()) {
        if (r.type == OBJ_REC_TEXT) {
            // Four bytes of offset, the psect name with its zero, then the code: 4 + 5 + 2 = 11.
            // The literal byte is 0 because the relocation supplies it. The explicit length is
            // needed as the string holds zeros.
            EXPECT_EQ(r.data, std::string("\0\0\0\0text\0\0\x0E", 11));
        }
        if (r.type == OBJ_REC_RELOC) {
            EXPECT_EQ(r.data, std::string("\0\0\x31\x20_x\0\x01\0", 9));
            seen = true;
        }
    }
    // Without this the test would pass on an object that has no relocation record, as the checks
    // in the loop would not run.
    EXPECT_TRUE(seen);
    golden("external_low.txt");
}

TEST_F(ObjOut, LongPsectSplitsIntoRecordsThatFit)
{
    std::string src = "\tpsect text\n";
    // 299 nops fill 598 bytes, which puts the movlw and its relocation at 598, past what one
    // record can hold.
    for (int i = 0; i < 299; i++)
        src += "\tnop\n";
    src += "\tmovlw low(_x)\n";
    parse(src);
    sym_find("_x")->s_flags |= AS_SYM_GLOBAL;
    encode();
    std::vector<record_t> texts, relocs;
    for (const record_t &r : records()) {
        EXPECT_LE(r.data.size(), size_t(OBJ_REC_WRITE_MAX));
        if (r.type == OBJ_REC_TEXT)
            texts.push_back(r);
        if (r.type == OBJ_REC_RELOC)
            relocs.push_back(r);
    }
    ASSERT_EQ(texts.size(), 2u);
    ASSERT_EQ(relocs.size(), 1u);
    // 9 is the four bytes of offset and "text" with its zero; what remains is the code in the
    // first record.
    const uint32_t first = static_cast<uint32_t>(texts[0].data.size() - 9);
    EXPECT_EQ(u16(texts[1].data, 0), first); // the second starts where the first ended
    // A relocation's offset counts from the start of the TEXT record before it, not of the psect.
    // If the first record held 500 bytes, the relocation would be at 98.
    EXPECT_EQ(u16(relocs[0].data, 0), 598 - first);
    round_trip();
}

TEST_F(ObjOut, SymbolsOfTheSymbolTable)
{
    parse("\tpsect text\nstart:\tnop\nhere:\tnop\n");
    // The source does not mention _x or y, so the lookup makes them and the test fills in by hand
    // what parsing would have set.
    as_symbol_t *x = sym_lookup("_x");
    x->s_flags |= AS_SYM_GLOBAL;
    x->s_uses = 1;
    // an external plus 2, declared global
    as_symbol_t *y = sym_lookup("y");
    y->s_value = expr_name(x);
    y->s_value.v_offs = 2;
    y->s_flags = AS_SYM_GLOBAL | AS_SYM_EQU;
    sym_find("here")->s_flags |= AS_SYM_GLOBAL;
    sym_find("start")->s_flags |= AS_SYM_LOCAL;
    encode();
    objcode_t *m = objout_model();
    bool redirect = false, external = false, global = false, local = false;
    for (uint32_t i = 0; i < objcode_countSymbols(m); i++) {
        objsym_t *s = objcode_getSymbol(m, i);
        const std::string name = objsym_getName(s);
        // Flags and type are compared as one number. The three global symbols have the bit 0x10 in
        // it: 24 is 0x10 + 8 and 22 is 0x10 + 6. The local start, with 7, has not.
        const uint32_t ft = objsym_getFlags(s) | objsym_getType(s);
        if (name == "y") {
            redirect = true;
            EXPECT_EQ(ft, 24u);
            // For a symbol that stands for an external plus an offset, the psect field carries the
            // external's name and the value carries the offset.
            EXPECT_STREQ(objsym_getPsect(s), "_x");
            EXPECT_EQ(objsym_getValue(s), 2u);
        } else if (name == "_x") {
            external = true;
            EXPECT_EQ(ft, 22u);
        } else if (name == "here") {
            global = true;
            EXPECT_EQ(ft, 0x10u);
            EXPECT_STREQ(objsym_getPsect(s), "text");
            EXPECT_EQ(objsym_getValue(s), 2u);
        } else if (name == "start") {
            local = true;
            EXPECT_EQ(ft, 7u);
        }
    }
    // The loop passes over names it does not know, so a symbol left out of the object shows only
    // here.
    EXPECT_TRUE(redirect && external && global && local);
    golden("symbols.txt");
}

TEST_F(ObjOut, AlignmentGroupsThatShareAFunctionMerge)
{
    parse("");
    objout_open(objout_machine());
    objout_add_align_group({"a", "b"});
    objout_add_align_group({"d"});
    // This group shares b with the first one and joins it, while d stays alone: two lists remain,
    // and b is named once in the merged one.
    objout_add_align_group({"b", "c"});
    objout_finish();
    objcode_t *back = objcode_new();
    const std::string b = bytes();
    // fmemopen takes a pointer to non-const, but the stream is opened for reading only. It reads
    // from b, which must live until the fclose.
    FILE *in = fmemopen(const_cast<char *>(b.data()), b.size(), "rb");
    ASSERT_TRUE(objcode_read(back, in));
    fclose(in);
    ASSERT_EQ(objcode_countAlignLists(back), 2u);
    std::string names;
    for (uint32_t i = 0; i < objcode_countAlignListFunctions(back, 0); i++)
        names += objfunc_getName(objcode_getAlignListFunction(back, 0, i));
    EXPECT_EQ(names, "abc");
    objcode_free(back);
}

TEST_F(ObjOut, MachineString)
{
    const struct {
        bool xident, xinst;
        const char *machine;
    } cases[] = {
        {false, false, "ZEP18F452"},
        {true, false, "ZEP18F452:ZEP18:ISA=STD"},
        {true, true, "ZEP18F452:ZEP18:ISA=XINST"},
    };
    for (const auto &c : cases) {
        TearDown();
        SetUp();
        // The options are set on the fresh fixture before parsing, so that they hold for the whole
        // of this case.
        as_drv.xident = c.xident;
        as_drv.xinst = c.xinst;
        parse("\tnop\n");
        encode();
        const std::vector<record_t> r = records();
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0].type, unsigned(OBJ_REC_IDENT));
        // The machine string starts after six bytes of the IDENT data. The appended literal begins
        // with the zero that ends the string and needs its length given for that reason.
        EXPECT_EQ(r[0].data.substr(6), std::string(c.machine) + std::string("\0\3\x0B", 3));
    }
}

TEST_F(ObjOut, ProgramRoundTrip)
{
    // The source mixes references within a psect, a call and a branch to labels, and an
    // instruction whose address and bit number are both external.
    parse("\tpsect text\nstart:\tmovlw high(start+4)\n\tmovwf 0x20,b\n\tcall sub\n\tbz start\n"
          "sub:\tbsf _flag,_bit,c\n\treturn\n\tpsect data\n\tmovlw 1\n");
    for (const char *s : {"_flag", "_bit"})
        sym_find(s)->s_flags |= AS_SYM_GLOBAL;
    encode();
    EXPECT_EQ(all_messages(), "");
    golden("program.txt");
}

// A condition the linker decides goes between the TEXT records, before the
// bytes that follow it; conditions of arms the assembler drops go nowhere.
TEST_F(ObjOut, RelocatableConditionsBetweenTheText)
{
    const std::string x("\x20_x\0\0", 5), y("\x20_y\0\0", 5);
    // The first case shows the split: the bytes of movlw 1 close a record, the condition follows,
    // and movlw 2 and 3 share the next record since the endif writes nothing. Where ELSE or ELSIF
    // is refused, the code of both arms still stays in the text.
    struct {
        const char *src;
        std::vector<std::string> seq; // TEXT as its bytes, RELOC as "R", CONDEXPR as its data
        const char *message = "";
    } cases[] = {
        {"\tmovlw 1\n\tif _x\n\tmovlw 2\n\tendif\n\tmovlw 3\n", {"\x01\x0E", x, std::string("\x02\x0E\x03\x0E", 4)}},
        {"\tif _x\n\tmovlw 2\n\tendif\n", {x, "\x02\x0E"}},
        {"\tmovlw 1\n\tif _x\n\tendif\n", {"\x01\x0E", x}},
        // the linker has no other arm to take
        {"\tif _x\n\tmovlw 1\n\telsif _y\n\tmovlw 2\n\tendif\n", {x, std::string("\x01\x0E\x02\x0E", 4)},
         "(2232) ELSIF cannot follow an IF whose condition the linker decides"},
        {"\tif _x\n\tmovlw 1\n\telse\n\tmovlw 2\n\tendif\n", {x, std::string("\x01\x0E\x02\x0E", 4)},
         "(2232) ELSE cannot follow an IF whose condition the linker decides"},
        {"\tif 0\n\tif _x\n\telse\n\tendif\n\tendif\n\tmovlw 1\n", {"\x01\x0E"}},
        {"\tif 1\n\tmovlw 1\n\telsif _y\n\tmovlw 2\n\tendif\n", {"\x01\x0E"}},
        {"\tif 0\n\tif _y\n\tmovlw 2\n\tendif\n\tendif\n\tmovlw 1\n", {"\x01\x0E"}},
        // the range-check of the bit number stays before the condition
        {"\tbsf _f,_b,c\n\tif _x\n\tmovlw 2\n\tendif\n", {std::string("\0\x80", 2), "R", x, "\x02\x0E"}},
    };
    for (const auto &c : cases) {
        SetUp();
        parse(std::string("\tpsect text\n") + c.src);
        // No source uses all four names, so the ones that are not found are skipped.
        for (const char *name : {"_x", "_y", "_f", "_b"})
            if (as_symbol_t *s = sym_find(name))
                s->s_flags |= AS_SYM_GLOBAL;
        // This has to run before encode: it marks the nodes of dropped arms, and encode leaves out
        // what is marked.
        cond_resolve();
        encode();
        if (*c.message)
            EXPECT_NE(all_messages().find(c.message), std::string::npos) << c.src << all_messages();
        else
            EXPECT_EQ(all_messages(), "") << c.src;
        std::vector<std::string> seq;
        for (const record_t &r : records()) {
            // A TEXT payload of 9 bytes is only the offset and the name "text" with its zero, so a
            // record without code adds nothing to the sequence.
            if (r.type == OBJ_REC_TEXT && r.data.size() > 9)
                seq.push_back(r.data.substr(9));
            else if (r.type == OBJ_REC_RELOC)
                seq.push_back("R");
            else if (r.type == OBJ_REC_CONDEXPR)
                seq.push_back(r.data);
        }
        EXPECT_EQ(seq, c.seq) << c.src;
        round_trip();
        TearDown();
    }
}

} // namespace
