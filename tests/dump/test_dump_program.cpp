// The dumper run as a user runs it: object dumps by section, the legacy
// record walk, metadata files with their stack reports, and the -O file.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "metadata_support.h"
#include "shelvar_run.h"
#include "stack_guidance.h"

using namespace libtest;

namespace {

// Runs the dumper on files that a test puts in place, and compares its output and status. Every
// test starts with a.obj, whose two symbols differ in their flags: 16 is printed as GLOBAL, and
// the added 6 as EXTERN.
class Dump : public ProgramRun {
protected:
    void SetUp() override { put("a.obj", object({{"_main", 16}, {"_ext", 16 | 6}})); }
    // Joins the records as given and adds no end record, so callers pass fx::end() themselves.
    void putRecords(const std::string &name, std::initializer_list<bytes_t> records)
    {
        put(name, str(concat(records)));
    }
};

TEST_F(Dump, SectionLetters)
{
    // Letters in one option and letters spread over repeated options must add up to the same dump.
    const Outcome ps = dump({"--obj=ps", "a.obj"}), p_s = dump({"--obj=p", "--obj=s", "a.obj"});
    EXPECT_EQ(ps.status, 0);
    EXPECT_EQ(ps.out, p_s.out);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(ps.out.rfind("OBJECT FILE: a.obj\n", 0), 0u) << ps.out;
    EXPECT_NE(ps.out.find("_main"), std::string::npos);
    // An error message fails the run.
    const Outcome x = dump({"--obj=x", "a.obj"});
    EXPECT_EQ(x.status, 1);
    // The heading is printed before the letter is rejected, so it is all that reaches standard
    // output.
    EXPECT_EQ(x.out, "OBJECT FILE: a.obj\n");
    EXPECT_NE((x.out + x.err).find("unknown object dump option 'x'"), std::string::npos) << x.err;
    // Without names the dumper reads l.obj.
    put("l.obj", file("a.obj"));
    EXPECT_EQ(dump({"--obj=s"}).out, dump({"--obj=s", "l.obj"}).out);
    const Outcome missing = dump({"nothere.obj"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("141"), std::string::npos) << missing.err;
}

// A library is said to be one, whatever its name, instead of failing as
// an object with a bad record.
TEST_F(Dump, ALibraryIsNamedAsOne)
{
    const std::string lib = library({{"a.obj", {{16, "_main"}}, file("a.obj")}});
    // The same bytes go under both names, so the library must be recognised by its content and not
    // by the extension.
    for (const char *name : {"x.lib", "x.obj"}) {
        put(name, lib);
        const Outcome r = dump({name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("(2393) \"") + name +
                             "\" is a library, not an object file; \"shelvar s\" lists its modules with their "
                             "symbols\n");
    }
    // The same call on a plain object succeeds, so the library check does not catch objects too.
    EXPECT_EQ(dump({"a.obj"}).status, 0);
}

TEST_F(Dump, LegacyRecords)
{
    const Outcome r = dump({"--obj=legacy", "a.obj"});
    EXPECT_EQ(r.status, 0);
    // The printed length leaves out the three bytes that open a record, two for the length and one
    // for the type.
    EXPECT_EQ(r.out.rfind("\t1\tIDENT\t" + std::to_string(fx::ident().size() - 3) + "\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\t\t_main\ttext\t0\tGLOBAL\t\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t\t_ext\t\t0\tGLOBAL\tEXTERN\n"), std::string::npos) << r.out;
    // The same stream on standard input, as the empty name.
    EXPECT_EQ(dump({"--obj=legacy", ""}, file("a.obj")).out, r.out);
}

// Each case breaks the walk at another point: an unknown type (380), a length that is too large
// (381), fewer bytes than the length promises (382), and a name with no NUL before the record ends
// (383). For 382 the header says 0x10, or 16 bytes, but only two follow.
TEST_F(Dump, LegacyStopsAtBadRecords)
{
    struct {
        bytes_t bytes;
        std::string number;
    } cases[] = {
        {RecBytes().u16(0).record(24), "380"},
        {RecBytes().u16(0).record(0), "380"},
        {{0x58, 0x02, OBJ_REC_TEXT}, "381"},
        {{0x10, 0x00, OBJ_REC_TEXT, 1, 2}, "382"},
        {RecBytes().u32(0).raw("te").record(OBJ_REC_TEXT), "383"},
    };
    for (const auto &c : cases) {
        put("bad.obj", str(c.bytes));
        const Outcome r = dump({"--obj=legacy", "bad.obj"});
        EXPECT_EQ(r.status, 1) << c.number;
        EXPECT_NE(r.err.find("(" + c.number + ")"), std::string::npos) << r.err;
    }
    put("long.obj", str({0x58, 0x02, OBJ_REC_TEXT}));
    // The length is stored low byte first: 0x58 and 0x02 make 0x258, which is 600.
    EXPECT_NE(dump({"--obj=legacy", "long.obj"}).err.find("record too long: TEXT, length = 600"), std::string::npos);
}

TEST_F(Dump, LegacyText)
{
    std::string data;
    for (int i = 0; i < 20; i++)
        data += char('A' + i);
    // Replaces the letter D with an unprintable byte, which the verbose text column must show as a
    // dot.
    data[3] = '\x01';
    putRecords("t.obj", {fx::text("code", 0x10, data), fx::end()});
    // The length 29 is made of 4 bytes of address, 5 for "code" with its NUL, and 20 of data. The
    // data count is printed in hex as 0x14, and so are the row offsets, which count from the start
    // of the data and not from address 0x10.
    const std::string head = "\t1\tTEXT\t29\n\t\tcode\t0x10\t0x14\n";
    const Outcome plain = dump({"--obj=legacy", "t.obj"});
    EXPECT_EQ(plain.out, head +
                             "\t     0: 41 42 43 01 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50\n"
                             "\t    10: 51 52 53 54\n"
                             "\t2\tEND\t2\n\n");
    const Outcome verbose = dump({"-V", "--obj=legacy", "t.obj"});
    // The second row holds 4 of 16 bytes, so 12 places of three columns each are filled to keep
    // the text column aligned.
    std::string pad;
    for (int i = 0; i < 12; i++)
        pad += "   ";
    EXPECT_EQ(verbose.out, head +
                               "\t     0: 41 42 43 01 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50\tABC.EFGHIJKLMNOP\n"
                               "\t    10: 51 52 53 54" + pad + "\tQRST\n"
                               "\t2\tEND\t2\n\n");
}

// The order set by the IDENT record of one file stays in force for the next file, which has none.
// The address bytes 12 34 56 78 then read as 0x12345678; dumped alone, the same file falls back to
// low byte first and gives 0x78563412.
TEST_F(Dump, ByteOrdersCarryOver)
{
    const bytes_t ident = fx::ident("m", 3, 1);
    putRecords("big.obj", {ident, fx::end()});
    // The record length 9, 0 is read low byte first in both runs; only the address follows the
    // order from IDENT.
    const bytes_t text = {9, 0, OBJ_REC_TEXT, 0x12, 0x34, 0x56, 0x78, 'p', 0, 0xAA, 0xBB, 0xCC};
    putRecords("next.obj", {text, fx::end()});
    const Outcome r = dump({"--obj=legacy", "big.obj", "next.obj"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\t\t32 bit order\t\t= 3 2 1 0\n\t\t16 bit order\t\t= 1 0\n"), std::string::npos) << r.out;
    // The TEXT record is number 3 because the count also runs on across files: big.obj used 1 and
    // 2.
    EXPECT_NE(r.out.find("\t3\tTEXT\t9\n\t\tp\t0x12345678\t0x3\n"), std::string::npos) << r.out;
    const Outcome alone = dump({"--obj=legacy", "next.obj"});
    EXPECT_NE(alone.out.find("\t1\tTEXT\t9\n\t\tp\t0x78563412\t0x3\n"), std::string::npos) << alone.out;
}

TEST_F(Dump, LegacyPrinters)
{
    // Expressions are stored in postfix form, and the operand read last is printed first, so a, b
    // and the operator give "b >= a".
    RecBytes expr;
    // KEY k, NAME a, NAME b, RNG: the key line, then "b >= a".
    expr.u16(4).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(19).str("k").u8(16).str("a").u8(16).str("b").u8(18);
    expr.u16(8).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2)).str("n");
    RecBytes fn;
    // Entry kind 1 is a call from f to g, and kind 5 a size with two numbers. Kind 0 is unknown:
    // the rest of that record is dropped, and the walk must go on with DABS as record 4.
    fn.u8(1).str("f").str("g").u8(5).str("f").u32(3).u32(4).u8(0).str("rest");
    RecBytes dabs;
    // The second entry has an empty name, for which the last comma is left out as well.
    dabs.u8(1).u32(0x20).u32(2).str("d").u8(0).u32(0x30).u32(1).str("");
    putRecords("p.obj", {fx::psect("text", 16 | 32), expr.record(OBJ_REC_RELOC), fn.record(OBJ_REC_FNINFO),
                         dabs.record(OBJ_REC_DABS), fx::fnalign(1, {"f", "g"}), fx::end()});
    const Outcome r = dump({"--obj=legacy", "p.obj"});
    EXPECT_EQ(r.status, 0);
    // Each piece is searched for on its own, so the order of the pieces is not checked.
    for (const char *want : {"\t\ttext\tGLOBAL\tPURE\n", "\t\t0x4\tCOMPLEX\t\t1\n\t\t\tKey: k\n\t\tb >= a\n",
                             "\t\t0x8\tRNAME\tn\t2\n", "\t\tFNCALL\tf -> g\n", "\t\tFNSIZE\tf 3:4\n",
                             "\t\tFNUNKOWN\n\t4\tDABS", "\t\tDABS\t1,0x20,2,d\n\t\tDABS\t0,0x30,1\n",
                             "\t\tList: 1\n\t\t\tf\n\t\t\tg\n"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

TEST_F(Dump, MorePrinters)
{
    RecBytes lr, cond, sig, lim, listreloc;
    lr.u32(0).u8(0).u8(0x22).u8(0).u8(144).str("z").u8(0);
    // Postfix again: a and b are added, then 13 is applied to the sum, giving "~ (b + a)". The
    // closing 0 ends the expression.
    cond.u8(16).str("a").u8(16).str("b").u8(OBJ_CMPLX_ADD).u8(13).u8(0);
    // The number is stored before the name but printed after it.
    sig.u16(77).str("f");
    lim.u8(2).u32(0x100);
    listreloc.str("in").str("out");
    putRecords("m.obj", {fx::ident(), fx::start("text", 4), fx::psectlim("text", 9), fx::fnconf("p", "l", "a", 3),
                         listreloc.record(OBJ_REC_LISTRELOC), fx::lr_text("line\n"), lim.record(OBJ_REC_CODELIMIT),
                         sig.record(OBJ_REC_SIGNAT), fx::xpsect({"data", "RAM", "w"}),
                         fx::psectbound("text", 1, 9, 16, 2, "CODE"), lr.record(OBJ_REC_LR_RELOC),
                         cond.record(OBJ_REC_CONDEXPR), fx::end()});
    const Outcome r = dump({"--obj=legacy", "m.obj"});
    EXPECT_EQ(r.status, 0);
    for (const char *want : {"\t\ttext\t4\n", "\t\ttext\tlimit=9\n", "\t\tPSECT p; local prefix l; arg prefix a\n",
                             "\t\t'in' -> 'out'\n", "\t\t'line'\n", "\t\tspace:2\tlimit:0x100\n", "\t\tf\t77\n",
                             "\t\tdata\treloc=1 space = 00 delta = 01 class=RAM with=w\n",
                             "\t\ttext\tstart=0001\tend=0009 delta = 01 space = 2 class=CODE\tGLOBAL\n",
                             "\t\tRELOC 22 \t\tSEG z\n", "\t\t~ (b + a)\n"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

TEST_F(Dump, LegacyReadsStayInTheRecord)
{
    // A symbol name without NUL, a short last SEGMENT entry, an FNINFO
    // name running to the end, an expression without its end byte.
    struct {
        bytes_t record;
        // The exact text expected before the END record. The printed length still counts the cut
        // part: for SYM 4 + 2 + 5 + 3 = 14, and for SEGMENT an entry of 18 bytes plus 4 of the
        // next. Of the two segments only the complete one is printed.
        std::string out;
    } cases[] = {
        {RecBytes().u32(1).u16(16).str("text").raw("nam").record(OBJ_REC_SYM), "\t1\tSYM\t14\n"},
        {RecBytes().u32(1).u32(2).u16(3).u16(0).u32(4).str("s").u32(9).record(OBJ_REC_SEGMENT),
         "\t1\tSEGMENT\t22\n\t\ts\t2\t1\t3\t4\n"},
        {RecBytes().u8(1).raw("abc").record(OBJ_REC_FNINFO), "\t1\tFNINFO\t4\n\t\t\n"},
        {RecBytes().u8(3).record(OBJ_REC_CONDEXPR), "\t1\tCOND_EXPR\t1\n"},
    };
    for (const auto &c : cases) {
        putRecords("cut.obj", {c.record, fx::end()});
        const Outcome r = dump({"--obj=legacy", "cut.obj"});
        EXPECT_EQ(r.status, 0);
        // END as record 2 shows that the cut record was consumed to its exact length.
        EXPECT_EQ(r.out, c.out + "\t2\tEND\t2\n\n");
    }
    // Past 256 elements the rest is read and dropped; the walk stays in step.
    RecBytes many;
    // 300 operators are 44 more than the 256 that are kept.
    for (int i = 0; i < 300; i++)
        many.u8(OBJ_CMPLX_ADD);
    many.u8(0);
    putRecords("many.obj", {many.record(OBJ_REC_CONDEXPR), fx::end()});
    const Outcome m = dump({"--obj=legacy", "many.obj"});
    EXPECT_EQ(m.status, 0);
    EXPECT_NE(m.out.find("\t2\tEND\t2\n"), std::string::npos) << m.out;
}

TEST_F(Dump, MetadataFiles)
{
    // 0: the attribute is absent, which counts as 1.
    for (uint64_t which : {2u, 7u, 1u, 0u}) {
        md_metadata_t *m = layout_test::md_sample();
        if (which)
            md_setAttribute(m, "stbisypw", which);
        put("p.meta", layout_test::md_bytes(m));
        md_free(m);
        // The expected text is made from metadata read back from the file's bytes, the same bytes
        // the dumper gets.
        md_metadata_t *back = layout_test::md_from_bytes(file("p.meta"));
        std::string want = layout_test::md_dump_text(back);
        // Only the values 2 and 7 add the stack reports, guidance first and estimates second,
        // after an empty line. Both come from the library's own printers, so this checks when and
        // where they appear, not their wording.
        if (which == 2 || which == 7)
            want += "\n" +
                    layout_test::md_output(back, [](md_metadata_t *h, FILE *f) { return stack_guidance_print(f, h); }) +
                    layout_test::md_output(back, [](md_metadata_t *h, FILE *f) { return stack_estimates_print(f, h); });
        md_free(back);
        const Outcome r = dump({"p.meta"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, want) << which;
    }
}

TEST_F(Dump, OutputFile)
{
    const std::string a = file("a.obj");
    const Outcome over = dump({"-Oa.obj", "--obj=s", "a.obj"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("(398) output file can't be also an input file"), std::string::npos) << over.err;
    EXPECT_EQ(file("a.obj"), a) << "an input is never replaced";
    put("bad.obj", str(RecBytes().u16(0).record(24)));
    put("out.txt", "old");
    // a.obj is good and comes first, so the run fails only after there is something to write; even
    // then the old content must stay.
    EXPECT_EQ(dump({"-Oout.txt", "--obj=legacy", "a.obj", "bad.obj"}).status, 1);
    EXPECT_EQ(file("out.txt"), "old") << "a failed run leaves the target";
    EXPECT_EQ(dump({"-Oout.txt", "--obj=legacy", "a.obj"}).status, 0);
    EXPECT_EQ(file("out.txt"), dump({"--obj=legacy", "a.obj"}).out);
    // Through a symbolic link the file it leads to is written; the link stays.
    ASSERT_EQ(symlink("out.txt", path("link.txt").c_str()), 0);
    // out.txt holds the legacy dump at this point, so asking for another kind of dump makes a
    // write that went elsewhere show up in the last check.
    EXPECT_EQ(dump({"-Olink.txt", "--obj=s", "a.obj"}).status, 0);
    struct stat st;
    // lstat examines the link itself, where stat would follow it and report the regular file.
    ASSERT_EQ(lstat(path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(file("out.txt"), dump({"--obj=s", "a.obj"}).out);
}

TEST_F(Dump, HelpAndVersion)
{
    const Outcome h = dump({"-h"});
    EXPECT_EQ(h.status, 0);
    // The newline in front requires the usage text to start a line of its own and not to be the
    // very first output.
    EXPECT_NE(h.out.find("\nUSAGE: DUMP [options] <object-files>\n"), std::string::npos) << h.out;
    EXPECT_EQ(dump({"--help"}).out, h.out);
    const Outcome v = dump({"--ver"});
    EXPECT_EQ(v.status, 0);
    EXPECT_NE(v.out.find("Component:\tdump\n"), std::string::npos);
}

} // namespace
