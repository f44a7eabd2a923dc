// ELF with DWARF through the installed tessel: two C modules sharing a
// header, converted from a TMF map, their SDB files and a HEX image, read
// back by readelf and objdump and by tessel's own dump.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ihex.h"
#include "program_run.h"
#include "scratch.h"
#include "tmf.h"

namespace {

// Each test first calls program_files() to lay down the image, map and SDB texts in a scratch
// directory, then run() converts them there and tool() hands the resulting ELF file to another
// reader. decoded_rows() and matrix_rows() boil the printed line tables down to sets, which are
// compared with the rows planted in the map. The remaining checks look for pieces of text in the
// dumps, so they depend on the exact spacing those programs print. The last test patches bytes of
// a good ELF file to see the dump fail.
const char *const readelfPath = "/usr/bin/readelf";
const char *const objdumpPath = "/usr/bin/objdump";

bool installed(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// Googletest builds a new fixture object for each test, so every test starts with its own
// ScratchDir and file names can be reused between tests.
class TesselDwarf : public testing::Test {
protected:
    // The macro is joined to the text by literal concatenation, so it has to expand to a string
    // literal.
    const std::string program = QV8_VERSION_DIR "/zep/bin/tessel";

    // The space numbers have to agree with those in program_files(): the code psects and symbols
    // carry 0 and the data ones carry 1. The arguments come by value, so the insertion does not
    // touch the caller's vector.
    Outcome run(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--code-spaces=0", "--data-spaces=1"});
        return run_program(program, std::move(args), s_.path(), "");
    }
    // Like run() but without the space options, which belong to tessel and mean nothing to readelf
    // or objdump.
    Outcome tool(const char *path, std::vector<std::string> args)
    {
        return run_program(path, std::move(args), s_.path(), "");
    }
    std::string path(const std::string &name) { return s_ / name; }
    bool exists(const std::string &name)
    {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0;
    }

    // a.c: main (0 to 0x11) with lines in a.c and the shared header, a
    // struct, an enum, a bit variable; b.c: the reentrant add (0x20 to
    // 0x2B) with two parameters and an auto, and the header's extern.
    void program_files()
    {
        // The image fills 0 to 0x2F, the end of b.c's text at 0x20 + 0x10. Seven is odd, so the 48
        // byte values all differ even after the cut to eight bits: address 0x24 gives 253 and
        // address 0x25 gives 260, stored as 4.
        ihex_t *ih = ihex_new();
        for (uint32_t a = 0; a < 0x30; a++)
            ihex_putByte(ih, a, uint8_t(a * 7 + 1));
        FILE *f = fopen(path("prog.hex").c_str(), "w");
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void.
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(ihex_write(ih, f, IHEX_INHX32));
        fclose(f);
        ihex_free(ih);

        // The map records below take c_str() pointers into these strings, so they are named locals
        // that live until the map has been written.
        const std::string ao = path("a.obj"), bo = path("b.obj");
        const std::string ac = path("a.c"), bc = path("b.c"), hh = path("h.h");
        // The map is built in library state shared by the tmf_ calls: tmf_init() comes first, then
        // the additions, then tmf_write(), and tmf_term() last.
        tmf_init();
        tmf_psect_t ta = {ao.c_str(), "text", "CODE", 0, 0, 0, 0x18, 1, 1, nullptr, nullptr};
        tmf_add_psect(&ta);
        tmf_psect_t tb = {bo.c_str(), "text", "CODE", 0, 0x20, 0x20, 0x10, 1, 1, nullptr, nullptr};
        tmf_add_psect(&tb);
        tmf_psect_t vars = {ao.c_str(), "vars", "-", 1, 0x20, 0x20, 0x10, 1, 1, nullptr, nullptr};
        tmf_add_psect(&vars);
        // The __end_of_ symbols lie one past the last byte, so main is 0 to 0x11 with its end at
        // 0x12. _flag is a bit variable and has a bit address: 0x138 / 8 = 0x27, the byte just
        // after _col at 0x26. The test looks for that 27 in the DWARF location.
        tmf_symbol_t syms[] = {{"_main", 0, 0, "CODE", 0, "text", ao.c_str()},
                               {"__end_of_main", 0x12, 0, "CODE", 0, "text", ao.c_str()},
                               {"_add", 0x20, 0, "CODE", 0, "text", bo.c_str()},
                               {"__end_of_add", 0x2C, 0, "CODE", 0, "text", bo.c_str()},
                               {"_count", 0x20, 0, "-", 1, "vars", ao.c_str()},
                               {"_shared", 0x28, 0, "-", 1, "vars", ao.c_str()},
                               {"_pt", 0x22, 0, "-", 1, "vars", ao.c_str()},
                               {"_col", 0x26, 0, "-", 1, "vars", ao.c_str()},
                               {"_flag", 0x138, 0, "-", 1, "vars", ao.c_str()}};
        for (tmf_symbol_t &s : syms)
            tmf_add_symbol(&s);
        // One line-table entry: the object it belongs to, the source it came from, the line and
        // the code address.
        struct row_t {
            const std::string *obj, *src;
            uint32_t line, addr;
        };
        for (const row_t &r : {row_t{&ao, &ac, 3, 0}, row_t{&ao, &ac, 4, 4}, row_t{&ao, &hh, 2, 8},
                               row_t{&ao, &ac, 6, 0xC}, row_t{&bo, &bc, 10, 0x20}, row_t{&bo, &bc, 11, 0x24},
                               row_t{&bo, &hh, 2, 0x26}, row_t{&bo, &bc, 12, 0x28}}) {
            tmf_line_t l = {r.obj->c_str(), r.src->c_str(), r.line, r.addr, "text", "CODE"};
            tmf_add_line(&l);
        }
        tmf_write(path("prog.tmf").c_str());
        tmf_term();
        // The SDB files are not named on the command lines. They sit beside the objects named in
        // the map and share their base names, a.obj with a.sdb and b.obj with b.sdb.
        const std::string prefix = "[p AVOCET LFSROK QV8 ]\n";
        // The types S1 and E2 come before the variables that refer to them. The entry for _shared
        // carries a 1 here and a 0 in b.sdb, where it is the extern declaration from the header.
        write_file(path("a.sdb"), prefix + "\"1 " + hh + "\n[v _shared shared `i 1 e 2 _shared ]\n" + "\"1 " + ac +
                                      "\n[s S1 node 4 `i val 2 0 `*S1 next 2 2 ]\n"
                                      "[e E2 color `uc red 0 green 1 ]\n"
                                      "[v _count count `i 1 e 2 _count ]\n"
                                      "[v _pt pt `S1 1 e 4 _pt ]\n"
                                      "[v _col col `E2 1 e 1 _col ]\n"
                                      "[v _flag flag `b 1 e 1 _flag ]\n"
                                      "\"2\n[v _main main `(i 1 e 0 _main ]\n{\n\"3\n\"6\n}\n");
        // The parameters x and y and the auto t are two bytes each, at frame offsets -1, -3 and
        // -5. The last one is what the test expects to see as DW_OP_fbreg: -5.
        write_file(path("b.sdb"), prefix + "\"1 " + hh + "\n[v _shared shared `i 0 e 2 _shared ]\n" + "\"9 " + bc +
                                      "\n[v _add add `R(i 1 e 0 _add ]\n{\n"
                                      "[v _x x `i 1 p 2 -1 ]\n[v _y y `i 1 p 2 -3 ]\n\"10\n"
                                      "[v _t t `i 1 a 2 -5 ]\n\"12\n}\n[d frameptr 4065 ]\n");
    }

    ScratchDir s_;
};

// (file, line, address) rows as readelf decodes them, ends of sequence left out.
std::set<std::tuple<std::string, unsigned, unsigned>> decoded_rows(const std::string &text)
{
    // A set ignores order and repeats, so the comparison does not depend on how readelf groups its
    // tables.
    std::set<std::tuple<std::string, unsigned, unsigned>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string file, number, address;
        // A row needs three fields and a second field made of digits alone. Headings and text
        // lines fail that and are passed over.
        if (!(f >> file >> number >> address) || number.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Base 16 accepts the address with or without 0x, so "a.c 6 0xc" becomes a.c, 6, 12. An
        // address without a hex digit makes stoul throw, which fails the test.
        rows.emplace(file, unsigned(std::stoul(number)), unsigned(std::stoul(address, nullptr, 16)));
    }
    return rows;
}

// (line, address) rows of tessel's own matrices, ends of sequence left out.
std::set<std::pair<unsigned, unsigned>> matrix_rows(const std::string &text)
{
    std::set<std::pair<unsigned, unsigned>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        unsigned stmt, file, number;
        unsigned long long address;
        // All four numbers must convert for a line to count. A blank in the format matches any run
        // of white space, and %llx takes an optional 0x. A line "3: 0x8 2 2" gives the pair 2, 8.
        if (line.find("(end of sequence)") != std::string::npos ||
            sscanf(line.c_str(), "%u:  %llx  %u  %u", &stmt, &address, &file, &number) != 4)
            continue;
        // The file is a bare index in this dump, not a name, so it is left out and the rows are
        // matched by line and address.
        rows.emplace(number, unsigned(address));
    }
    return rows;
}

TEST_F(TesselDwarf, TwoModulesWithAndWithoutRangesReadBack)
{
    // The two readers are system programs, so a machine without them skips the test instead of
    // failing it.
    if (!installed(readelfPath) || !installed(objdumpPath))
        GTEST_SKIP() << "no readelf or objdump";
    program_files();
    // The map stores full scratch paths, while the decoded table is expected to show base names.
    const std::set<std::tuple<std::string, unsigned, unsigned>> tmf_rows = {
        {"a.c", 3, 0}, {"a.c", 4, 4}, {"h.h", 2, 8}, {"a.c", 6, 0xC},
        {"b.c", 10, 0x20}, {"b.c", 11, 0x24}, {"h.h", 2, 0x26}, {"b.c", 12, 0x28}};
    // The same rows without their file, for comparison with matrix_rows(). The two header rows
    // stay apart because their addresses differ.
    std::set<std::pair<unsigned, unsigned>> tmf_pairs;
    for (const auto &[file, line, address] : tmf_rows)
        tmf_pairs.emplace(line, address);

    // Both rounds write out.elf, the second over the first. The first letter of the mode picks the
    // expected values further down.
    for (const char *mode : {"never", "always"}) {
        SCOPED_TRACE(mode);
        const std::string ranges = std::string("--dwarf-use-ranges=") + mode;
        const std::string locs = std::string("--dwarf-use-loclists=") + mode;
        Outcome w = run({"prog.hex", "prog.tmf", "-pZEP18F452,ZEP18", "--dwarf-addr-size=3", ranges, locs, "-oelf",
                         "out.elf"});
        ASSERT_EQ(w.status, 0) << w.err;

        Outcome r = tool(readelfPath, {"--debug-dump=info,abbrev,rawline,decodedline,aranges", "out.elf"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Leaving off the first letter finds both "Warning" and "warning". Standard error has to
        // be empty as well, so a complaint on either stream fails the test.
        EXPECT_EQ(r.out.find("arning"), std::string::npos) << r.out;
        // The DWARF version follows the mode: 2 without ranges, 3 with them, since DW_AT_ranges
        // came in with DWARF 3.
        EXPECT_NE(r.out.find(std::string("Version:       ") + (mode[0] == 'n' ? "2" : "3")), std::string::npos);
        EXPECT_NE(r.out.find("Pointer Size:  4"), std::string::npos);
        for (const char *name : {"DW_AT_name        : main", "DW_AT_name        : add", "DW_AT_name        : node",
                                 "DW_AT_name        : color", "DW_AT_name        : bit", "DW_AT_name        : x",
                                 "DW_AT_name        : t", "DW_OP_fbreg: -5", "DW_OP_deref_size: 2",
                                 "DW_AT_declaration : 1", "DW_OP_addr: 27"})
            EXPECT_NE(r.out.find(name), std::string::npos) << name;
        EXPECT_EQ(decoded_rows(r.out), tmf_rows) << r.out;

        // main covers 0 to 0x11 in the map: its code ends at 0x12.
        Outcome a = tool(readelfPath, {"--debug-dump=info,Ranges", "-S", "out.elf"});
        // Without ranges the end of main is an attribute, one past its last byte. The newline in
        // the pattern keeps a longer number such as 0x120 from matching.
        if (mode[0] == 'n')
            EXPECT_NE(a.out.find("DW_AT_high_pc     : 0x12\n"), std::string::npos) << a.out;
        else {
            // With ranges no high_pc may be left anywhere, and main shows up as a range entry from
            // 0 to 0x12.
            EXPECT_EQ(a.out.find("DW_AT_high_pc"), std::string::npos);
            EXPECT_NE(a.out.find(" 00000000 00000012\n"), std::string::npos) << a.out;
        }
        // Counts the .debug_ lines of the section table and, among them, those of type PROGBITS.
        // The comparison adds 1 or 0 per line, so equal totals mean that every debug section has
        // the right type.
        size_t debug = 0, progbits = 0;
        std::istringstream sh(a.out);
        for (std::string line; std::getline(sh, line);)
            if (line.find("] .debug_") != std::string::npos) {
                debug++;
                progbits += line.find("PROGBITS") != std::string::npos;
            }
        // Ranges and location lists add one section to the five of the plain form.
        EXPECT_EQ(debug, mode[0] == 'n' ? 5u : 6u) << a.out;
        EXPECT_EQ(progbits, debug);

        Outcome g = tool(objdumpPath, {"-g", "out.elf"});
        EXPECT_EQ(g.status, 0) << g.err;
        EXPECT_EQ(g.err, "");

        Outcome d = run({"-d", "out.elf"});
        EXPECT_EQ(d.status, 0) << d.err;
        EXPECT_NE(d.out.find("\n\nDWARF:\n"), std::string::npos);
        EXPECT_NE(d.out.find("Generated line number matrix:"), std::string::npos);
        // Tessel's own reader has to find the same rows in the file that the map gave its writer.
        EXPECT_EQ(matrix_rows(d.out), tmf_pairs) << d.out;
        EXPECT_EQ(d.err.find("WARNING"), std::string::npos) << d.err;
    }
}

TEST_F(TesselDwarf, AddressSizes)
{
    program_files();
    // The requested size is rounded up to the 4 or 8 bytes of an ELF address: 3 gives 4, 6 gives
    // 8, and 8 stays as it is.
    struct {
        const char *option;
        const char *pointer;
    } cases[] = {{"--dwarf-addr-size=3", "Pointer Size:  4"},
                 {"--dwarf-addr-size=6", "Pointer Size:  8"},
                 {"--dwarf-addr-size=8", "Pointer Size:  8"}};
    for (const auto &c : cases) {
        Outcome w = run({"prog.hex", "prog.tmf", c.option, "-oelf", "out.elf"});
        ASSERT_EQ(w.status, 0) << c.option << w.err;
        // The rounding is silent, so standard error stays empty.
        EXPECT_EQ(w.err, "") << c.option;
        Outcome d = run({"-d", "out.elf"});
        EXPECT_NE(d.out.find(c.pointer), std::string::npos) << c.option;
        // Removing the file makes sure that the next case dumps its own output and not a leftover.
        remove(path("out.elf").c_str());
    }
    // The empty entry stands for leaving the option out. With SDB data present that is the same
    // error as an explicit size of 0.
    for (const char *bad : {"--dwarf-addr-size=0", "--dwarf-addr-size=9", ""}) {
        std::vector<std::string> args = {"prog.hex", "prog.tmf", "-oelf", "bad.elf"};
        if (*bad)
            args.push_back(bad);
        Outcome w = run(args);
        EXPECT_NE(w.status, 0) << bad;
        // The prefix "--dwarf-addr-size=" is 18 characters long, so index 18 is the digit. The
        // test of bad[0] comes first so that the empty entry is not read past its end.
        EXPECT_NE(w.err.find(std::string("(632) can't handle address size (") + (bad[0] && bad[18] == '9' ? "9" : "0") +
                             ")"),
                  std::string::npos)
            << bad << w.err;
        EXPECT_FALSE(exists("bad.elf")) << bad;
    }
    // No SDB input: an ELF file without DWARF, whatever the address size.
    write_file(path("plain.tmf"), "%TMF\n%PSECTS\n%UNUSED\n%LINETAB\n%SYMTAB\n%SPLITSTAB\n%DABS\n%SEGMENTS\n%NOTES\n");
    // No address size is given here either, yet the run succeeds, because there is no DWARF to
    // write.
    Outcome p = run({"plain.tmf", "-oelf", "plain.elf"});
    ASSERT_EQ(p.status, 0) << p.err;
    Outcome d = run({"-d", "plain.elf"});
    EXPECT_NE(d.out.find("\n\nNo DWARF found\n"), std::string::npos) << d.out;
}

} // namespace

namespace {

// The file offset of an ELF32 section, found by name; 0 when there is none.
size_t section_offset(const std::string &elf, const std::string &name)
{
    // Reads little-endian values. The cast to uint8_t comes first because a plain char of 0x80 or
    // more may be negative and would spread its sign into the upper bits.
    auto u16 = [&](size_t at) { return size_t(uint8_t(elf[at])) | size_t(uint8_t(elf[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // These are the fixed places of the section table fields in an ELF32 header; a 64-bit file has
    // them elsewhere.
    const size_t shoff = u32(32), shentsize = u16(46), shnum = u16(48), shstrndx = u16(50);
    // The section names are stored in a section of their own. Its file offset is the word at +16
    // of its header.
    const size_t strtab = u32(shoff + shstrndx * shentsize + 16);
    for (size_t i = 0; i < shnum; i++) {
        const size_t sh = shoff + i * shentsize;
        // The comparison takes in the terminating zero byte, so ".debug_line" does not match a
        // longer name that starts the same way.
        if (elf.compare(strtab + u32(sh), name.size() + 1, name.c_str(), name.size() + 1) == 0)
            return u32(sh + 16);
    }
    // Zero can mean "not found" because the ELF header occupies the start of the file.
    return 0;
}

// A dump that stops at a statement program it cannot read has failed.
TEST_F(TesselDwarf, DumpOfABrokenLineProgramFails)
{
    program_files();
    Outcome w = run({"prog.hex", "prog.tmf", "--dwarf-addr-size=3", "-oelf", "out.elf"});
    ASSERT_EQ(w.status, 0) << w.err;
    std::string elf = read_file(path("out.elf"));
    // A 32-bit DWARF line program starts with a four-byte length and a two-byte version. Bytes 6
    // to 9 are therefore the prolog length, which the loop below turns into 0xFFFFFFFF.
    const size_t line = section_offset(elf, ".debug_line");
    // Without this stop a missing section would send the patch into the ELF header at offset 6 and
    // break the file in another way.
    ASSERT_NE(line, 0u);
    // A prolog longer than the section.
    for (size_t i = 6; i < 10; i++)
        elf[line + i] = char(0xFF);
    write_file(path("bad.elf"), elf);
    Outcome d = run({"-d", "bad.elf"});
    // Two messages are expected: the reader's own, which says what went wrong, and the general
    // one, which names the file and goes with status 1.
    EXPECT_NE(d.err.find("Error occurred while reading prolog of .debug_line section"), std::string::npos) << d.err;
    EXPECT_NE(d.err.find("(634) error dumping \"bad.elf\""), std::string::npos) << d.err;
    EXPECT_EQ(d.status, 1);
}

} // namespace
