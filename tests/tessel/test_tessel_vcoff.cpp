// vcoff through the installed tessel: a file written from a TMF map, its
// SDB file and a HEX image is identified, read back and converted again;
// the image is checked with common/ihex, labels and lines through a
// symbol file written from the vcoff file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ihex.h"
#include "program_run.h"
#include "scratch.h"
#include "tmf.h"

namespace {

// Converts a small made-up program with the installed tessel, run as a child process in a scratch
// directory. The input set is written first by program_files(), because the conversions name those
// files relative to that directory. One test turns them into a vcoff file and then uses that file
// as the input for a HEX image, a symbol file and a dump, comparing these with the values put in.
// The other leaves out the processor and expects an error and no output file.
class TesselVcoff : public testing::Test {
protected:
    const std::string program = QV8_VERSION_DIR "/zep/bin/tessel";

    // The child process inherits this variable, which fixes the time stamp; RoundTrip relies on it
    // when it compares two separately written files byte for byte.
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
    void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }
    Outcome run(std::vector<std::string> args)
    {
        // Code in space 0 and data in space 1 match the spaces that program_files() gives its
        // psects and symbols.
        args.insert(args.begin(), {"--code-spaces=0", "--data-spaces=1"});
        return run_program(program, std::move(args), s_.path(), "");
    }
    std::string path(const std::string &name) { return s_ / name; }
    std::map<uint64_t, uint8_t> image(const std::string &name)
    {
        std::map<uint64_t, uint8_t> bytes;
        FILE *f = fopen(path(name).c_str(), "r");
        EXPECT_NE(f, nullptr) << name;
        if (!f)
            return bytes;
        ihex_t *ih = ihex_new();
        EXPECT_TRUE(ihex_read(ih, f)) << name;
        fclose(f);
        const hexdata_t *img = ihex_getHexData(ih);
        // An empty image skips the loop, so its address bounds are never used.
        if (hex_getByteCount(img))
            for (uint64_t a = hex_getLoAddr(img); a <= hex_getHiAddr(img); a++)
                if (hex_hasByte(img, a))
                    bytes[a] = hex_getByte(img, a);
        ihex_free(ih);
        return bytes;
    }
    // prog.hex, prog.tmf and a.sdb: main() at 0 with lines 3 to 5, a variable in data.
    void program_files()
    {
        ihex_t *ih = ihex_new();
        for (uint32_t a = 0; a < 0x20; a++)
            ihex_putByte(ih, a, uint8_t(a * 11 + 3));
        FILE *f = fopen(path("prog.hex").c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(ihex_write(ih, f, IHEX_INHX32));
        fclose(f);
        ihex_free(ih);

        // The TMF records below hold plain pointers into these strings, which must stay alive
        // until the map is written.
        const std::string obj = path("a.obj"), src = path("a.c");
        tmf_init();
        tmf_psect_t text = {obj.c_str(), "text", "CODE", 0, 0, 0, 0x20, 1, 1, nullptr, nullptr};
        tmf_add_psect(&text);
        tmf_psect_t vars = {obj.c_str(), "vars", "-", 1, 0x20, 0x20, 0x10, 1, 1, nullptr, nullptr};
        tmf_add_psect(&vars);
        // The end label at 0xC bounds main, so its last byte is at 0xB, the address expected for
        // ".ef" later.
        tmf_symbol_t syms[] = {{"_main", 0, 0, "CODE", 0, "text", obj.c_str()},
                               {"_count", 0x20, 0, "-", 1, "vars", obj.c_str()},
                               {"loop", 0x8, 0, "CODE", 0, "text", obj.c_str()},
                               {"__end_of_main", 0xC, 0, "CODE", 0, "text", obj.c_str()}};
        for (tmf_symbol_t &s : syms)
            tmf_add_symbol(&s);
        for (auto [line, addr] : {std::pair{3u, 0u}, {4u, 4u}, {5u, 8u}}) {
            tmf_line_t l = {obj.c_str(), src.c_str(), line, addr, "text", "CODE"};
            tmf_add_line(&l);
        }
        tmf_write(path("prog.tmf").c_str());
        tmf_term();
        write_file(path("a.sdb"), "[p AVOCET LFSROK QV8 ]\n\"1 " + src +
                                      "\n[v _count count `i 1 e 2 _count ]\n"
                                      "[v _main main `(i 1 e 0 _main ]\n{\n\"3\n\"5\n}\n");
    }

    ScratchDir s_;
};

TEST_F(TesselVcoff, RoundTrip)
{
    program_files();
    Outcome w = run({"prog.hex", "prog.tmf", "-p18F452", "-ovcoff", "out.cof"});
    ASSERT_EQ(w.status, 0) << w.err;
    Outcome c = run({"-c", "out.cof"});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.err.find("==> Confirmed as Veltrona COFF"), std::string::npos) << c.err;

    Outcome h = run({"out.cof", "-oihex", "back.hex"});
    ASSERT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(image("back.hex"), image("prog.hex"));

    Outcome s = run({"out.cof", "-oorvane", "back.sym"});
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string sym = read_file(path("back.sym"));
    // Addresses are in hexadecimal without a prefix, and the trailing blank keeps "_main 0 " from
    // matching a longer number.
    for (const char *label : {"_main 0 ", "_count 20 ", "loop 8 ", "__end_of_main C "})
        EXPECT_NE(sym.find(label), std::string::npos) << label << " in\n" << sym;
    // One entry per instruction address: lines 3 and 4 at two addresses each, 5 up to the function's end.
    for (const char *line : {"3 0 ", "3 2 ", "4 4 ", "4 6 ", "5 8 "})
        EXPECT_TRUE(sym.rfind(line, 0) == 0 || sym.find(std::string("\n") + line) != std::string::npos)
            << line << " in\n" << sym;
    // The function is one entry, with its body's ".bf" after it.
    EXPECT_EQ(sym.find("_main 0 "), sym.rfind("_main 0 ")) << sym;

    Outcome d = run({"-d", "-v", "out.cof"});
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.out.find("function returning int\n    4:\t              .bf or .ef 1 0[1]\t.bf = 0: "),
              std::string::npos)
        << d.out;
    EXPECT_NE(d.out.find(".ef = B: "), std::string::npos) << d.out; // __end_of_main - 1
    EXPECT_NE(d.out.find("00005:\tsrcndx: 0, paddr: 0x8, flags 0x0, fcnndx: 3\n"), std::string::npos) << d.out;

    // The same time stamp: the same bytes.
    Outcome again = run({"prog.hex", "prog.tmf", "-p18F452", "-ovcoff", "again.cof"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(path("again.cof")), read_file(path("out.cof")));
}

TEST_F(TesselVcoff, NoProcessorIsFatalAndLeavesNoFile)
{
    program_files();
    Outcome w = run({"prog.hex", "prog.tmf", "-ovcoff", "out.cof"});
    EXPECT_NE(w.status, 0);
    EXPECT_NE(w.err.find("(600) no chip arch given for COFF write"), std::string::npos) << w.err;
    // Opening for reading never creates a file, so a null result shows that the failed run left
    // none.
    FILE *f = fopen(path("out.cof").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f)
        fclose(f);
}

} // namespace
