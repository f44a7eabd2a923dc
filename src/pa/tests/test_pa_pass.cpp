// Whole outlining passes over generated objects, and the writer's steps on
// their own: where calls land, what moves, and what the objects say after.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ObjGen.h"
#include "ObjView.h"
#include "TestSupport.h"
#include "pa/Arch.h"
#include "pa/Elf.h"
#include "pa/OutlineWriter.h"
#include "pa/PAPass.h"

using namespace pa;
using namespace patest;

namespace {


// Three functions that start with the same six instructions (one with a
// relocation), then jump to their RET through the section symbol.
std::string threeFunctions()
{
    std::string d = "section .text code\nextern var\n";
    for (int f = 0; f < 3; ++f) {
        // Each function is eight two-byte instructions, 16 bytes, so f1 starts at 16 and its RET
        // is at 16 + 14 = 30.
        uint32_t base = 16 * f;
        d += "func f" + std::to_string(f) + "\n";
        d += "  insn \"LDI Rd,K\" 0 0\n  reloc R_QEL_LO8_LDI var 0 at " + std::to_string(base) + "\n";
        d += "  insn \"MOV Rd,Rr\" 1 2\n  insn \"ADD Rd,Rr\" 3 4\n  insn \"SUB Rd,Rr\" 5 6\n";
        d += "  insn \"AND Rd,Rr\" 7 8\n  insn \"EOR Rd,Rr\" 9 10\n";
        // The jump target is an addend to the section symbol. It differs in each function, which
        // keeps RJMP out of the common sequence, and it has to be corrected when the code shrinks.
        d += "  reloc R_QEL_13_PCREL .text " + std::to_string(base + 14) + "\n  insn \"RJMP k\" 0\n";
        d += "  label ret" + std::to_string(f) + " local\n  insn RET\nend\n";
    }
    return d;
}

// A 12-byte sequence without relocations in one function.
std::string oneCopy(const char *func, int pad)
{
    std::string d = "section .text code\nfunc " + std::string(func) + "\n";
    // The padding gives the copies different offsets. With pads of 1 and 2 the instruction just
    // before the sequence also differs, so the match cannot grow backwards.
    for (int i = 0; i < pad; ++i)
        d += "  insn \"LDI Rd,K\" " + std::to_string(0x10 + i) + " 3\n";
    d += "  insn \"MOV Rd,Rr\" 1 2\n  insn \"ADD Rd,Rr\" 3 4\n  insn \"SUB Rd,Rr\" 5 6\n";
    d += "  insn \"AND Rd,Rr\" 7 8\n  insn \"EOR Rd,Rr\" 9 10\n  insn \"OR Rd,Rr\" 11 12\n  insn RET\nend\n";
    return d;
}

bool readelfReads(const std::string &path)
{
    // The error output goes to a file of its own because readelf may warn about a damaged table
    // and still exit with 0. Both a failing status and any warning count as unreadable.
    std::string cmd = "readelf -S -s -r '" + path + "' >/dev/null 2>'" + path + ".err'";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::vector<uint8_t> err = qelgen::readFile(path + ".err");
    return err.empty();
}

class PassTest : public patest::ScratchTest {
protected:
    // The run number and the Arch instance outlive a test, so the names, options and verbosity are
    // reset here before the scratch files go.
    void TearDown() override
    {
        paRun = 0;
        Arch::instance().Init({});
        Arch::instance().setVerbose(false);
        ScratchTest::TearDown();
    }
    // Runs one pass over the given files and returns the paths that were rewritten.
    std::vector<std::string> pass(const std::vector<std::string> &paths, PASettings settings = {})
    {
        std::vector<WorkFile> files;
        for (const std::string &p : paths)
            files.push_back({p, {}, {}});
        // Emptied first, so that out holds the report of the latest pass only.
        out.str("");
        return runPAPass(files, settings, out);
    }
    std::ostringstream out;
};

} // namespace

TEST_F(PassTest, ThreeFunctionsEndToEnd)
{
    std::string p = make("t.o", threeFunctions());
    ObjView before(p);
    PASettings verbose;
    verbose.verbose = true;
    EXPECT_EQ(pass({p}, verbose), std::vector<std::string>{p});
    // Gain in bytes: three copies of 12 bytes are 36; three calls of 4 bytes plus a body of 12 + 2
    // for its RET are 26, which leaves 10.
    EXPECT_NE(out.str().find("seqs: 1, occs: 3, gain: 10 of "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("In function: \"f0\", ofs from func beginning: 0x0, seqLen: 6, numOccs: 3\n\n"),
              std::string::npos);
    EXPECT_TRUE(readelfReads(p));

    ObjView after(p);
    const Sym *outlined = after.symbol("__pa__0_0");
    ASSERT_TRUE(outlined);
    // A global function in ELF terms: binding 1 in the high half of the byte, type 2 in the low
    // half.
    EXPECT_EQ(outlined->info, 0x12);
    EXPECT_EQ(outlined->other, 8);
    EXPECT_EQ(outlined->size, 14u);
    ASSERT_TRUE(after.sections.count(".__pa__0_0"));
    std::vector<uint8_t> body = after.sections[".__pa__0_0"];
    ASSERT_EQ(body.size(), 14u);
    // The body is the six instructions followed by RET, whose word 0x9508 is stored low byte
    // first.
    EXPECT_EQ(body[12], 0x08);
    EXPECT_EQ(body[13], 0x95);
    std::vector<Rel> bodyRelocs = after.relocsIn(".__pa__0_0");
    ASSERT_EQ(bodyRelocs.size(), 1u);
    // The LDI is the first instruction of the body, so its relocation moves to offset 0 and still
    // names var.
    EXPECT_EQ(bodyRelocs[0].offset, 0u);
    EXPECT_EQ(bodyRelocs[0].type, 6u);
    EXPECT_EQ(after.symbols[bodyRelocs[0].symbol].name, "var");

    // The code expands back to the original stream.
    Expanded e = expand(after, ".text", {{"__pa__0_0", body}});
    // Expanding puts the body, without its RET, back in place of each call. It also yields oldOf,
    // which maps an offset in the new code to the offset it had before, and the checks below rely
    // on that map.
    EXPECT_EQ(e.bytes, before.sections.at(".text"));
    EXPECT_EQ(after.sections.at(".text").size(), 48u - 3 * 8);
    // Relocations and symbols still reach their instructions.
    std::vector<Rel> oldRelocs = before.relocsIn(".text"), newRelocs = after.relocsIn(".text");
    ASSERT_GE(newRelocs.size(), oldRelocs.size());
    // Old relocations keep their place in the table and new ones follow, so entries are compared
    // by index. The ones whose instruction went into the body are blanked to R_QEL_NONE at offset
    // 0. The RJMP of f1 shows the others: offset 28 and addend 30 become 12 and 14.
    for (size_t i = 0; i < oldRelocs.size(); ++i) {
        if (newRelocs[i].type == R_QEL_NONE) {
            EXPECT_EQ(newRelocs[i].offset, 0u);
            EXPECT_EQ(oldRelocs[i].type, 6u);
            continue;
        }
        EXPECT_EQ(e.oldOf.at(newRelocs[i].offset), oldRelocs[i].offset);
        EXPECT_EQ(e.oldOf.at(static_cast<uint32_t>(newRelocs[i].addend)),
                  static_cast<uint32_t>(oldRelocs[i].addend));
    }
    // Symbols keep their index as well, since the outlined function is added behind them.
    for (size_t i = 0; i < before.symbols.size(); ++i) {
        const Sym &o = before.symbols[i], &n = after.symbols[i];
        if (o.shndx != before.index.at(".text"))
            continue;
        EXPECT_EQ(e.oldOf.at(n.value), o.value) << o.name;
        if (o.size) {
            // The size has to shrink with the code: f0 goes from 16 to 8 bytes, and its new end at
            // 8 must map back to the old end at 16.
            EXPECT_EQ(e.oldOf.at(n.value + n.size) - e.oldOf.at(n.value), o.size) << o.name;
        }
    }
    // The calls: one relocation each, to the outlined function.
    int calls = 0;
    for (const Rel &r : newRelocs)
        if (r.type == R_QEL_CALL) {
            ++calls;
            EXPECT_EQ(after.symbols[r.symbol].name, "__pa__0_0");
            EXPECT_EQ(r.addend, 0);
        }
    EXPECT_EQ(calls, 3);

    // A second pass finds nothing more to do.
    paRun = 1;
    // The new run number would give new names, but call, jump and RET are too short to pay for
    // another function, so no file is written.
    EXPECT_TRUE(pass({p}, verbose).empty());
}

TEST_F(PassTest, SequenceAcrossTwoFiles)
{
    for (bool shortcall : {false, true}) {
        std::string a = make("a.o", oneCopy("fa", 1)), b = make("b.o", oneCopy("fb", 2));
        PASettings s;
        s.verbose = true;
        s.descriptors = true;
        if (shortcall)
            s.archOptions = {"shortcall"};
        EXPECT_EQ(pass({a, b}, s), (std::vector<std::string>{a, b}));
        // The two copies take 24 bytes. Long calls cost 2 * 4 + 14 = 22, a gain of 2; short calls
        // cost 2 * 2 + 14 = 18, a gain of 6.
        EXPECT_NE(out.str().find(shortcall ? "occs: 2, gain: 6 of" : "occs: 2, gain: 2 of"), std::string::npos)
            << out.str();
        ObjView va(a), vb(b);
        // The body is placed in the first file only. The second file reaches it through an
        // undefined global symbol, which the linker resolves.
        const Sym *defined = va.symbol("__pa__0_0"), *undefined = vb.symbol("__pa__0_0");
        ASSERT_TRUE(defined && undefined);
        EXPECT_EQ(defined->info, 0x12);
        EXPECT_EQ(defined->shndx, va.index.at(".__pa__0_0"));
        EXPECT_EQ(undefined->info, 0x10);
        EXPECT_EQ(undefined->shndx, 0);
        EXPECT_FALSE(vb.sections.count(".__pa__0_0"));
        uint32_t type = shortcall ? R_QEL_13_PCREL : R_QEL_CALL;
        std::vector<Rel> calls = vb.relocsIn(".text");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].type, type);
        // Two padding instructions of two bytes come before the call in b.o.
        EXPECT_EQ(calls[0].offset, 4u);
        EXPECT_EQ(calls[0].addend, 0);
        EXPECT_EQ(vb.symbols[calls[0].symbol].name, "__pa__0_0");
        // What is left is the padding, the call and the RET: 10 bytes with a long call, 8 with a
        // short one.
        EXPECT_EQ(vb.sections.at(".text").size(), 4u + (shortcall ? 2 : 4) + 2);
        // Descriptors only where the function is defined.
        EXPECT_EQ(va.sections.at(".stack.descriptors").size(), 23u);
        EXPECT_FALSE(vb.sections.count(".stack.descriptors"));
        EXPECT_FALSE(vb.sections.count(".stack.descriptors.hdr"));
        EXPECT_TRUE(readelfReads(a));
        EXPECT_TRUE(readelfReads(b));
        // The fixture is torn down and set up by hand between the rounds, so each starts with
        // fresh files and options. The last SetUp pairs with the TearDown that gtest runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(PassTest, OutlinedNames)
{
    // The first number is the run, the second the index in lower-case hexadecimal: 26 becomes 1a.
    // The section has the same name behind a dot.
    EXPECT_EQ(makeOutlinedName(26), "__pa__0_1a");
    EXPECT_EQ(makeOutlinedSectionName(10), ".__pa__0_a");
    paRun = 1;
    EXPECT_EQ(makeOutlinedName(0), "__pa__1_0");
}

TEST_F(PassTest, SymbolsTheModelPassesOverMoveWithTheCode)
{
    // A local label and an object symbol behind the occurrences, a weak one
    // inside an occurrence, and a relocation against the label.
    std::string d = threeFunctions() + R"(
func g
  insn "LDI Rd,K" 0x77 1
  label behind local
  insn "LDI Rd,K" 0x78 1
  insn RET
end
symbol table .text 54 2 0x11 0
symbol inner .text 20 0 0x20 0
section .data data
  reloc R_QEL_16 behind 0 at 0
  reloc R_QEL_16 .text 52 at 2
  reloc R_QEL_16 ret0 16 at 4
  word 0 0 0
)";
    // The three functions fill 48 bytes, so g starts there: behind is at 50, the last RET at 52,
    // and table at 54, the end of the section.
    std::string p = make("t.o", d);
    ObjView before(p);
    ASSERT_EQ(pass({p}).size(), 1u);
    ObjView after(p);
    std::map<std::string, std::vector<uint8_t>> bodies{{"__pa__0_0", after.sections.at(".__pa__0_0")}};
    Expanded e = expand(after, ".text", bodies);
    ASSERT_EQ(e.bytes, before.sections.at(".text"));
    // Each of the three occurrences in front shrinks from 12 to 4 bytes, so whatever lies behind
    // them all moves by 24.
    EXPECT_EQ(after.symbol("behind")->value, before.symbol("behind")->value - 24);
    EXPECT_EQ(after.symbol("table")->value, before.symbol("table")->value - 24);
    // Inside the second occurrence (16..28): moved to its call.
    EXPECT_EQ(after.symbol("inner")->value, 16u - 8);
    std::vector<Rel> data = after.relocsIn(".data");
    ASSERT_EQ(data.size(), 3u);
    // The section symbol stays at 0, so the whole move has to go into the addend: 52 becomes 28.
    EXPECT_EQ(data[1].addend, 52 - 24);
    // ret0 + 16 is ret1: both move, by 8 and by 16.
    EXPECT_EQ(after.symbol("ret0")->value, 14u - 8);
    // The addend takes up only the difference between the two moves: ret0 is now 6 and ret1 is 14,
    // so 16 becomes 8.
    EXPECT_EQ(data[2].addend, 16 - 8);
    EXPECT_TRUE(readelfReads(p));
}

TEST_F(PassTest, UnknownRelocationTypesAreNotOutlined)
{
    // The same three functions, but the relocation inside is of a type the
    // target does not know.
    std::string d = threeFunctions();
    // 13 is the length of the replaced name. The loop ends because the number put in its place
    // does not contain that name.
    for (size_t at; (at = d.find("R_QEL_LO8_LDI")) != std::string::npos;)
        d.replace(at, 13, "77");
    std::string p = make("t.o", d);
    PASettings s;
    s.verbose = true;
    std::vector<std::string> written = pass({p}, s);
    // Five instructions still repeat; the one with the unknown type stays.
    ASSERT_EQ(written.size(), 1u);
    ObjView after(p);
    // The body must have no relocation section, since the only relocated instruction of the
    // sequence stayed behind.
    for (const auto &[name, bytes] : after.sections)
        if (name.rfind(".rela.__pa__", 0) == 0)
            ADD_FAILURE() << "relocation copied into " << name;
    for (const Rel &r : after.relocs)
        EXPECT_NE(r.type, 128u);
}

TEST(OutlineWriterSteps, ShiftsDoNotDependOnRecordingOrder)
{
    const uint8_t call[] = {0x0E, 0x94, 0, 0}, ret[] = {0x08, 0x95}, body[6] = {};
    // The same three occurrences are recorded in rising, falling and mixed order.
    int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
    uint32_t offs[] = {0x10, 0x40, 0x80};
    for (auto &order : orders) {
        OutlineCollector c(ret, call);
        for (int i : order) {
            OccurrenceRecord o;
            o.pc = 0x1000 + offs[i];
            // The third number is the section and the fourth the offset in it; shifts are counted
            // within one section.
            o.address = {1, 0, 1, offs[i]};
            c.AddOutlinedFunction(body, 6, {o});
        }
        std::vector<uint32_t> shifts;
        for (const auto &[vma, edit] : c.edits())
            shifts.push_back(edit->shift);
        // An edit's shift is the number of bytes saved before it. A 6-byte sequence becomes a
        // 4-byte call, so each earlier edit adds 2. The edits come out by VMA, whatever the order
        // of recording.
        EXPECT_EQ(shifts, (std::vector<uint32_t>{0, 2, 4}));
        // In another section the count starts again.
        OccurrenceRecord other;
        other.pc = 0x2000;
        other.address = {1, 0, 2, 0x40};
        c.AddOutlinedFunction(body, 6, {other});
        EXPECT_EQ(c.edits().at(0x2000)->shift, 0u);
        // Two edits at one address would replace the same code twice, so the second is refused.
        OccurrenceRecord again = other;
        EXPECT_PA_THROW(c.AddOutlinedFunction(body, 6, {again}), PAException, "Second ReplacementEdit at one VMA",
                        "AddOutlinedFunction");
    }
}

TEST_F(PassTest, WriterPlacesCallsAndMovesRelocations)
{
    // 0x90 bytes of distinct words; a relocation at 0x22.
    std::string d = "section .text code\nextern var\nfunc f\n";
    // 0x48 instructions of two bytes give 0x90, and the changing operand keeps the words distinct.
    // A reloc line without "at" belongs to the next instruction, here the one with i = 0x11.
    for (int i = 0; i < 0x48; ++i) {
        if (i * 2 == 0x22)
            d += "  reloc R_QEL_LO8_LDI var 0\n";
        d += "  insn \"LDI Rd,K\" " + std::to_string(i) + " 1\n";
    }
    d += "end\n";
    std::string p = make("w.o", d);
    ObjView before(p);
    // The description supplies the section and symbol indices, so the addresses built by hand
    // below match the object that is written.
    qelgen::ObjectDesc desc = qelgen::parse(d).objects[0];

    const uint8_t call[] = {0x0E, 0x94, 0, 0}, ret[] = {0x08, 0x95};
    FuncSymbol var;
    var.key = {1, 0, desc.sectionIndex(".symtab"), desc.symbolIndex("var")};
    RelaRelocation inside(6, {1, 0, desc.relocSectionIndex(".text"), 0}, {1, 0, 1, 0x22}, &var, var.key, 0);
    // The section offset also serves as the VMA, which is enough here because there is only one
    // code section.
    auto occurrence = [](uint32_t off, std::vector<const Relocation *> r) {
        OccurrenceRecord o;
        o.pc = off;
        o.address = {1, 0, 1, off};
        o.relocations = std::move(r);
        return o;
    };
    // Points into the copy held by before, so it stays valid while the file itself is rewritten.
    const uint8_t *code = before.sections.at(".text").data();
    auto write = [&](const OutlineCollector &c) {
        // The object is built anew each time, so the second call does not start from the output of
        // the first.
        qelgen::writeFile(p, qelgen::build(d));
        OutlineWriter w;
        w.callRelocType = R_QEL_CALL;
        w.paths = {p};
        w.sectionType = SHT_PROGBITS;
        w.sectionFlags = SHF_ALLOC | SHF_EXECINSTR;
        w.sectionAlign = 2;
        // The writer gets plain pointers to edits and insertions that the collector owns, so the
        // collector has to live until WriteFiles is done. Edits are handed over in rising address
        // order; the indices are the same numbers as in the addresses above.
        for (const auto &[vma, edit] : c.edits())
            w.replacements[1][0][1].push_back(edit.get());
        for (const auto &ins : c.insertions()) {
            w.insertions[1][0].push_back(ins.get());
            w.names[ins.get()] = makeOutlinedSectionName(ins->index);
        }
        EXPECT_EQ(WriteFiles(w, false), std::vector<std::string>{p});
        ObjView after(p);
        std::vector<uint32_t> calls;
        for (const Rel &r : after.relocsIn(".text")) {
            if (r.type == R_QEL_CALL) {
                calls.push_back(r.offset);
                EXPECT_EQ(after.symbols[r.symbol].name, "__pa__0_0");
                // The call bytes are copied as they were given; the target is supplied by the
                // relocation alone.
                EXPECT_EQ(0, std::memcmp(after.sections.at(".text").data() + r.offset, call, 4));
            }
        }
        EXPECT_TRUE(readelfReads(p));
        return std::make_pair(after, calls);
    };

    // Three occurrences of one 6-byte sequence.
    OutlineCollector three(ret, call);
    three.AddOutlinedFunction(code + 0x10, 6, {occurrence(0x10, {}), occurrence(0x40, {}), occurrence(0x80, {})});
    auto [after3, calls3] = write(three);
    // Each call moves down by what the earlier ones saved: 0x40 - 2 = 0x3e and 0x80 - 4 = 0x7c.
    EXPECT_EQ(calls3, (std::vector<uint32_t>{0x10, 0x3e, 0x7c}));
    EXPECT_EQ(after3.sections.at(".text").size(), 0x90u - 3 * 2);

    // A relocation inside the first occurrence moves into the new section.
    OutlineCollector two(ret, call);
    two.AddOutlinedFunction(code + 0x20, 6, {occurrence(0x20, {&inside}), occurrence(0x60, {})});
    auto [after2, calls2] = write(two);
    EXPECT_EQ(calls2, (std::vector<uint32_t>{0x20, 0x5e}));
    std::vector<Rel> moved = after2.relocsIn(".__pa__0_0");
    ASSERT_EQ(moved.size(), 1u);
    // Offsets in the new section count from the start of the sequence: 0x22 - 0x20 = 2.
    EXPECT_EQ(moved[0].offset, 2u);
    EXPECT_EQ(moved[0].type, 6u);
    EXPECT_EQ(after2.symbols[moved[0].symbol].name, "var");
    // The old entry is blanked in place and not removed, so the entries behind it keep their
    // index.
    EXPECT_EQ(after2.relocsIn(".text")[0].type, R_QEL_NONE);
    EXPECT_EQ(after2.relocsIn(".text")[0].offset, 0u);
}

TEST_F(PassTest, StackDescriptorSections)
{
    // A descriptor takes 4 address bytes, the name, its terminator and nine zeros: 23 for a
    // nine-letter name, 40 for the 26 letters of the existing one. New ones are appended, so their
    // relocations are at 40 and 40 + 23 = 63.
    struct Case {
        const char *existing; // description lines of existing sections
        std::vector<std::string> functions;
        size_t size;
        std::vector<uint32_t> relocs;
    } cases[] = {
        {"", {"__pa__0_0"}, 23, {0}},
        {"section .stack.descriptors.hdr progbits\n  byte 14 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
         "section .stack.descriptors progbits\n  descriptor abcdefghijklmnopqrstuvwxyz\n",
         {"__pa__0_0", "__pa__0_1"},
         40 + 23 + 23,
         {0, 40, 63}},
    };
    for (const Case &c : cases) {
        std::string d = "section .text code\nfunc abcdefghijklmnopqrstuvwxyz\n  insn RET\nend\n";
        // The builder refers to functions by symbol index, so each one needs a real symbol in the
        // object first.
        for (const std::string &f : c.functions)
            d += "func " + f + "\n  insn RET\nend\n";
        d += c.existing;
        std::string p = make("d.o", d);
        ObjView before(p);
        {
            // The block ends the writer's life before the file is read back.
            ElfWriter elf(p);
            StackDescriptorBuilder b;
            for (const std::string &f : c.functions)
                b.AddDescriptor(before.symbolIndex(f), f);
            b.WriteSections(elf);
            elf.Save();
        }
        ObjView after(p);
        EXPECT_EQ(after.sections.at(".stack.descriptors").size(), c.size);
        std::vector<uint8_t> header{0x0E, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(after.sections.at(".stack.descriptors.hdr"), header);
        // Counted over the list of names, because the map of sections could not show a second
        // header with the same name.
        int headers = 0;
        for (const std::string &n : after.names)
            headers += n == ".stack.descriptors.hdr";
        EXPECT_EQ(headers, 1);
        std::vector<uint32_t> offsets;
        for (const Rel &r : after.relocsIn(".stack.descriptors")) {
            EXPECT_EQ(r.type, R_QEL_32);
            offsets.push_back(r.offset);
        }
        EXPECT_EQ(offsets, c.relocs);
        const std::vector<uint8_t> &bytes = after.sections.at(".stack.descriptors");
        // The last descriptor starts 23 bytes before the end. Its name follows the 4 address bytes
        // and is nine characters long.
        EXPECT_EQ(std::string(bytes.begin() + (c.size - 23) + 4, bytes.begin() + (c.size - 23) + 13),
                  c.functions.back());
        EXPECT_TRUE(readelfReads(p));
    }
    // Nothing added: nothing written.
    std::string p = make("e.o", "section .text code\nfunc f\n  insn RET\nend\n");
    {
        ElfWriter elf(p);
        // A builder without descriptors must not create even an empty section.
        StackDescriptorBuilder().WriteSections(elf);
        elf.Save();
    }
    EXPECT_FALSE(ObjView(p).sections.count(".stack.descriptors"));
}

TEST_F(PassTest, ObjectsThatWouldNotReadBackAreLeftAlone)
{
    // A section-name table that is no string table: names appended to it
    // would leave a file that libelf cannot read again.
    std::vector<uint8_t> bytes = qelgen::build(threeFunctions());
    // ELF fields are read byte by byte as little-endian, whatever the host's own order.
    auto u32 = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    // Offsets of the 32-bit ELF header: the section header table's position is at 32 and the index
    // of the name table at 50. A section header is 40 bytes with its type at offset 4, so the line
    // below changes only the type of the name table.
    uint32_t shoff = u32(32);
    uint32_t shstrndx = uint32_t{bytes[50]} | uint32_t{bytes[51]} << 8;
    bytes[shoff + shstrndx * 40 + 4] = SHT_INIT_ARRAY;
    std::string p = path("t.o");
    qelgen::writeFile(p, bytes);
    EXPECT_PA_THROW(pass({p}), PAException, "Section name table is not a string table", "CreateSection");
    // The refusal has to come before anything is saved, so the file is still what the test wrote.
    EXPECT_EQ(qelgen::readFile(p), bytes);
}

TEST_F(PassTest, RelRelocationsStayRelInTheOutlinedBody)
{
    std::string d = threeFunctions();
    // 18 is the length of the replaced text; the added word gives .text REL relocations instead of
    // RELA.
    d.replace(d.find("section .text code"), 18, "section .text code rel");
    std::string p = make("t.o", d);
    ASSERT_EQ(pass({p}).size(), 1u);
    ObjView after(p);
    // The body's relocation section takes the form of the one its entries came from. REL entries
    // have no addend field, so a change of form would lose or misplace the value kept in the code.
    EXPECT_TRUE(after.sections.count(".rel.__pa__0_0"));
    EXPECT_FALSE(after.sections.count(".rela.__pa__0_0"));
    std::vector<Rel> body = after.relocsIn(".__pa__0_0");
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].type, 6u);
    EXPECT_TRUE(readelfReads(p));
}

TEST_F(PassTest, SequencesNeverEndInsideASkip)
{
    // The common part ends with a skip whose shadow differs: the skip
    // stays with the code it skips.
    std::string d = "section .text code\n";
    for (int f = 0; f < 3; ++f) {
        d += "func s" + std::to_string(f) + "\n";
        d += "  insn \"LDI Rd,K\" 1 1\n  insn \"MOV Rd,Rr\" 1 2\n  insn \"ADD Rd,Rr\" 3 4\n";
        d += "  insn \"SUB Rd,Rr\" 5 6\n  insn \"AND Rd,Rr\" 7 8\n  insn \"CPSE Rd,Rr\" 1 2\n";
        // Only this operand differs between the functions, so the raw match is six instructions
        // long and ends with CPSE.
        d += "  insn \"LDI Rd,K\" " + std::to_string(0x40 + f) + " 2\n  insn RET\nend\n";
    }
    std::string p = make("t.o", d);
    PASettings s;
    s.verbose = true;
    ASSERT_EQ(pass({p}, s).size(), 1u);
    // CPSE is trimmed off the match. At the end of the body it would act on the added RET and not
    // on the LDI it belongs to.
    EXPECT_NE(out.str().find("seqLen: 5, numOccs: 3"), std::string::npos) << out.str();
    // Three copies of 10 bytes are 30; three calls and a body of 12 are 24.
    EXPECT_NE(out.str().find("seqs: 1, occs: 3, gain: 6 of "), std::string::npos);
    ObjView after(p);
    EXPECT_EQ(after.sections.at(".__pa__0_0").size(), 12u);
}

TEST_F(PassTest, SkippedSectionsAreNamedInVerboseMode)
{
    std::string d = "section .text code\nfunc f\n  insn RET\nend\n"
                    "section .text.nofunc code\n  insn NOP\n  insn RET\n"
                    "section .text.gone code\nfunc g\n  insn RET\nend\n"
                    "section .data data\n  word 1\n";
    std::string p = make("t.o", d);
    for (bool verbose : {false, true}) {
        PASettings s;
        s.verbose = verbose;
        // The second field lists the sections the linker discarded. That leaves .text with a
        // single RET, so no file is rewritten in either round.
        std::vector<WorkFile> files{{p, {".text.gone"}, {}}};
        out.str("");
        EXPECT_TRUE(runPAPass(files, s, out).empty());
        std::string text = out.str();
        bool nofunc = text.find("Skipping " + p + "(.text.nofunc) - does not have any function symbols\n") !=
                      std::string::npos;
        bool gone = text.find("Skipping " + p + "(.text.gone) - section discarded by linker\n") != std::string::npos;
        bool data = text.find("Skipping " + p + "(.data) - not an instruction section\n") != std::string::npos;
        // Each reason for skipping is reported exactly when verbose is on; the quiet round makes
        // sure that none of them gets out.
        EXPECT_EQ(nofunc, verbose);
        EXPECT_EQ(gone, verbose);
        EXPECT_EQ(data, verbose);
    }
}
