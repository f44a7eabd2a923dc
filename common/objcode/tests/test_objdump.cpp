/*
 * Builds small models from hand-made record bytes, dumps one section at a time and compares the
 * report with literal text. Each test reads records into a model_t, and the dump helper turns the
 * objcode_dump output into a string. Short reports are compared whole, which pins column widths
 * and separators, while long ones are searched for telling rows. One larger model feeds a check of
 * many sections, then serves to show that the full dump is their concatenation. The last test
 * covers missing arguments and a stream that can't be written.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "modelio.h"
#include "objcode.h"
#include "objdump.h"
#include "objerr.h"
#include "objfixtures.h"
#include "objformat.h"
#include "recbytes.h"

namespace {

using mio::bytes_t;
using mio::model_t;

// The separator the report puts between its blocks: 100 dashes and a newline. Expected texts
// splice it in, so a change of width in the report needs a change only here.
const std::string RULE = std::string(100, '-') + "\n";

// Sends the report through a temporary file because objcode_dump writes to a FILE. The text is
// copied into the string before fclose, which also deletes the file.
std::string dump(objcode_t *m, unsigned section, bool expect_ok = true)
{
    FILE *f = tmpfile();
    // EXPECT rather than ASSERT: ASSERT can't be used in a function that returns a value, and
    // after a mismatch the stream must still be read and closed.
    EXPECT_EQ(objcode_dump(m, section, f), expect_ok);
    std::string s = mio::read_all(f);
    fclose(f);
    return s;
}

std::string spaces(size_t n)
{
    return std::string(n, ' ');
}

TEST(ObjDump, PsectTextRowWithGaps)
{
    model_t m;
    ASSERT_TRUE(m.read(concat({fx::text("p", 0x100, "ABC"), fx::text("p", 0x105, "D")})));
    // Row labels and cells count from the lowest loaded offset, so 0x100 is cell 0 of row 0 and
    // "D" at 0x105 is cell 5. Cells 3 and 4 were never loaded: they print as ".." and as blanks in
    // the ASCII column, and "bytes" counts 4, not 6. After the last loaded byte the cells are
    // blank, here 10 cells of 3 characters, hence 30 spaces.
    const std::string expected = "PSECT TEXT: p\n" + RULE + "offset : 0x100\n bytes : 4\n" +
                                 "           00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ASCII" +
                                 "\n       0   41 42 43 .. .. 44" + spaces(30) + "  |ABC  D" + spaces(10) + "|\n" +
                                 RULE;
    // Selector 6: the text and nothing else.
    EXPECT_EQ(dump(m.m, OBJDUMP_TEXT), expected);
    // With no relocations the count line still appears, but the table heading doesn't.
    EXPECT_EQ(dump(m.m, OBJDUMP_TEXT_RELOCS), expected + "0 Relocations\n" + RULE);
}

TEST(ObjDump, TextRowsAcrossGaps)
{
    model_t m;
    // A byte 17 cells on: the second row starts at 0x10; rows without any
    // byte are left out.
    ASSERT_TRUE(m.read(concat({fx::text("p", 0, "\x01\x7F"), fx::text("p", 0x11, "x"), fx::text("p", 0x80000000, "y")})));
    // Offset 0x11 falls in row 0x10 at cell 1, so one ".." comes before 78. The far byte at
    // 0x80000000 makes a third row.
    const std::string text = dump(m.m, OBJDUMP_TEXT);
    std::string gaps;
    // The first two rows each have 14 cells left after their first two. Those are gaps, not
    // blanks, because more text follows at a higher offset.
    for (int i = 0; i < 14; i++)
        gaps += " ..";
    // 01 and 7F aren't printable, so the ASCII column shows blanks for them just as it does for
    // the gaps.
    EXPECT_NE(text.find("\n       0   01 7F" + gaps + "  |" + spaces(16) + "|"), std::string::npos) << text;
    EXPECT_NE(text.find("\n      10   .. 78" + gaps + "  |" + " x" + spaces(14) + "|"), std::string::npos) << text;
    // The last row holds the final byte of the psect, so its other 15 cells are 45 spaces instead
    // of "..".
    EXPECT_NE(text.find("\n80000000   79" + spaces(45) + "  |y" + spaces(15) + "|\n"), std::string::npos) << text;
    // Guards the skipping of empty rows: one row for every 16 bytes up to 0x80000000 would be over
    // 134 million rows.
    EXPECT_LT(text.size(), 1000u);
}

TEST(ObjDump, NoStartNoText)
{
    model_t m;
    // An empty model gives a single line and one rule, without the section heading that a filled
    // one gets.
    EXPECT_EQ(dump(m.m, OBJDUMP_START), "NO START\n" + RULE);
    EXPECT_EQ(dump(m.m, OBJDUMP_TEXT), "NO PSECT TEXT\n" + RULE);
    // An empty psect name makes the entry point absolute, which the report marks with "(abs)" in
    // place of "name + offset".
    ASSERT_TRUE(m.read(fx::start("", 0x1234)));
    EXPECT_EQ(dump(m.m, OBJDUMP_START), "START\n" + RULE + "Entry-point: 0x1234 (abs)\n" + RULE);
}

TEST(ObjDump, RelocationTableIndexWidth)
{
    // The two counts lie on either side of the step to three-digit indexes: 99 relocations end at
    // index 98, 120 at index 119. The wider index moves the offset column one place to the right.
    for (unsigned n : {99u, 120u}) {
        RecBytes relocs;
        for (unsigned i = 0; i < n; i++)
            relocs.u16(i).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_ABS, 1)).u8(0);
        model_t m;
        // The text starts at 0x10, yet relocation 119 is expected at 0x77 and not 0x87: relocation
        // offsets count from the first byte of the text, not from offset 0 of the psect.
        ASSERT_TRUE(m.read(concat({fx::text("p", 0x10, std::string(n, 'x')), relocs.record(OBJ_REC_RELOC)})));
        const std::string text = dump(m.m, OBJDUMP_TEXT_RELOCS);
        const std::string heading = n >= 100 ? "    No.  offset     size     type        name/exp\n"
                                             : "    No. offset     size     type        name/exp\n";
        EXPECT_NE(text.find(std::to_string(n) + " Relocations\n" + heading), std::string::npos) << text;
        // An empty operand name prints as "n/a". Including the closing rule in the search proves
        // that this row is the last one.
        const std::string last = n >= 100 ? "    119  0x00000077  1 byte  ABS         n/a\n" + RULE
                                          : "    98  0x00000062  1 byte  ABS         n/a\n" + RULE;
        EXPECT_NE(text.find(last), std::string::npos) << text;
    }
}

TEST(ObjDump, RelocationUnitsAndOperands)
{
    model_t m;
    // Three relocations share one record. The bit kinds give their size in bits and the plain kind
    // in bytes, so 12 means 12 bits at offset 2.
    ASSERT_TRUE(m.read(concat({fx::text("p", 0, "abcdef"),
                               record(OBJ_REC_RELOC, fx::named(0, OBJ_RELOC_NAME, 2, "ext")
                                                         .append(fx::named(2, OBJ_RELOC_BIT_PSECT, 12, "q"))
                                                         .append(fx::named(4, OBJ_RELOC_BIT_NAME, 1, "b")))})));
    const std::string text = dump(m.m, OBJDUMP_TEXT_RELOCS);
    // Bit and byte kinds share the type names NAME and PSECT, so only the unit tells them apart. A
    // size of 1 takes the singular "bit".
    EXPECT_NE(text.find("    0   0x00000000  2 bytes NAME        ext\n"
                        "    1   0x00000002 12 bits  PSECT       q\n"
                        "    2   0x00000004  1 bit   NAME        b\n"),
              std::string::npos)
        << text;
}

TEST(ObjDump, ListingText)
{
    model_t m;
    // The relocation sits between two pieces of text and fills its place with one underscore per
    // digit, so 4 digits turn "v=" into "v=____". The newline at the end opens a third, empty line
    // that is listed too.
    ASSERT_TRUE(m.read(concat({fx::lr_text("v="), record(OBJ_REC_LR_RELOC, fx::listing(4)), fx::lr_text("\nw\n")})));
    const std::string expected = "LISTING TEXT\n" + RULE + "Line | Text\n" + RULE + "   1 |v=____\n   2 |w\n   3 |\n" +
                                 RULE;
    EXPECT_EQ(dump(m.m, OBJDUMP_LISTING), expected);
    // Lines count from 1 but columns from 0: the field after "v=" is at offset 2, which is (1,2).
    EXPECT_EQ(dump(m.m, OBJDUMP_LISTING_RELOCS),
              expected + "1 Relocations\n    No. offset     (line,column) data       digits size     type        "
                         "name/exp\n    0   0x00000002 (1,2)         0x00001234      4  2 bytes NAME        x\n" +
                  RULE);

    // 12,345 lines need five digits.
    bytes_t stream;
    // Splits 12344 newlines over 24 records of 500 and one of 344. The text after the last newline
    // counts as a line, which makes 12345.
    for (unsigned left = 12344; left;) {
        const unsigned n = left < 500 ? left : 500;
        stream = concat({stream, fx::lr_text(std::string(n, '\n'))});
        left -= n;
    }
    model_t big;
    ASSERT_TRUE(big.read(stream));
    const std::string text = dump(big.m, OBJDUMP_LISTING);
    // Both literals are 13 characters long, so the slice covers the title, the rule and the column
    // heading. The heading gains a leading space because the number column grows from four to five
    // places.
    EXPECT_EQ(text.substr(0, 13 + RULE.size() + 13), "LISTING TEXT\n" + RULE + " Line | Text\n");
    EXPECT_NE(text.find("\n    1 |\n    2 |\n"), std::string::npos);
    EXPECT_NE(text.find("\n12345 |\n" + RULE), std::string::npos);
}

TEST(ObjDump, ListingRequests)
{
    model_t m;
    // Without listing text this section reports the listing requests instead, with a count even
    // when there are none.
    EXPECT_EQ(dump(m.m, OBJDUMP_LISTING), "0 FIXUP RELOCATABLE LISTING REQUESTS\n" + RULE);
    ASSERT_TRUE(m.read(concat({record(OBJ_REC_LISTRELOC, RecBytes().str("a.rlf").str("a.lst")),
                               record(OBJ_REC_LISTRELOC, RecBytes().str("long/b.rlf").str("b.lst"))})));
    // Inputs are right-aligned to the longest one, here the 10 characters of "long/b.rlf", and the
    // "input" heading follows the same width.
    EXPECT_EQ(dump(m.m, OBJDUMP_LISTING), "2 FIXUP RELOCATABLE LISTING REQUESTS\n" + RULE + "      input -> output\n" +
                                              RULE + "      a.rlf -> a.lst\n long/b.rlf -> b.lst\n" + RULE);
}

// One model of most kinds of content, and its report section by section.
TEST(ObjDump, Sections)
{
    model_t m;
    ASSERT_TRUE(m.read(concat({
        fx::ident("ZEP:x18:ISA=std"),
        fx::fnconf("", "?a", "?", 6),
        fx::psect("code", 0x30),
        fx::xpsect({.name = "code", .cls = "CODE", .delta = 2}),
        fx::segment("seg", 0x80, 0x100, 0x200),
        record(OBJ_REC_SYM, RecBytes().u32(0x12).u16(unsigned(OBJ_SYM_EXTERN) | OBJ_SYMF_GLOBAL).str("code").str("main")),
        record(OBJ_REC_XSYM, RecBytes().u32(1).u16(OBJ_SYM_NULTY).u16(3).str("").str("s")),
        fx::start("code", 0x10),
        record(OBJ_REC_SIGNAT, RecBytes().u16(0x4321).str("main")),
        fx::fninfo(RecBytes()
                       .u8(OBJ_FNINFO_FNCALL).str("main").str("sub")
                       .u8(OBJ_FNINFO_FNSIZE).str("sub").u32(3).u32(2)
                       .u8(OBJ_FNINFO_FNROOT).str("main")
                       .u8(OBJ_FNINFO_FNINDIR).str("main").u16(0x4321)
                       .u8(OBJ_FNINFO_FNSIGARG).u16(4).u16(5)
                       .u8(OBJ_FNINFO_FNSIGARG).u16(1).u16(3)
                       .u8(OBJ_FNINFO_FNSIGARG).u16(1).u16(2)),
        fx::fnalign(0, {"main", "sub"}),
        record(OBJ_REC_CODELIMIT, RecBytes().u8(1).u32(0x400)),
        record(OBJ_REC_DABS, RecBytes().u8(1).u32(0x20).u32(4).str("buf")),
        fx::end(),
    }))) << mio::first_error(m.m);

    // The ident string is split at its colons: machine, architecture, then a "key=value" option
    // that becomes a row of its own.
    EXPECT_EQ(dump(m.m, OBJDUMP_IDENTITY), "IDENTITY\n" + RULE +
                                                "Machine            name: ZEP\n"
                                                "           architecture: x18\n"
                                                "                    ISA: std\n"
                                                "Object-code     version: 3.11\n" +
                                                RULE);
    EXPECT_EQ(dump(m.m, OBJDUMP_START), "START\n" + RULE + "Entry-point: code + 0x10\n" + RULE);
    // Combines two records for the same psect: the flags 0x30 from the first, class and delta from
    // the extended one. Values that neither sets show as "(none)" or 0.
    EXPECT_EQ(dump(m.m, OBJDUMP_PSECTS), "1 PSECTS\n" + RULE +
                                              "code    flags: GLOBAL|PURE\n"
                                              "        space: 0 (Program Memory)\n"
                                              "        delta: 2\n"
                                              "        reloc: 1\n"
                                              "        limit: (none)\n"
                                              "     max size: (none)\n"
                                              "        class: CODE\n"
                                              "         with: (none)\n"
                                              "       bounds: (none)\n"
                                              "     selector: 0\n"
                                              "         type: 0\n" +
                                              RULE);
    // The fixture takes the size first, then base and origin, while the table prints base, origin
    // and size.
    EXPECT_EQ(dump(m.m, OBJDUMP_SEGMENTS), "1 SEGMENTS\n" + RULE + "name   base      origin    size      selector\n" +
                                                RULE + "seg     0x100     0x200      0x80         0\n" + RULE);
    const std::string v = spaces(14);
    // The limit 0x400 from the CODELIMIT record shows up under space 1, and the psect is listed
    // under space 0.
    EXPECT_EQ(dump(m.m, OBJDUMP_SPACES), "2 MEMORY-SPACES\n" + RULE + "  0) Program Memory      no.  0\n" + "     " + v +
                                              "    limit  (none)\n" + "     " + v + "   psects  1\n" + "     " + v +
                                              "           code\n" + "  1) RAM                 no.  1\n" + "     " + v +
                                              "    limit  0x400\n" + "     " + v + "   psects  0\n" + RULE);
    // Type and flags travel in one 16-bit field and print in separate columns. Only the extended
    // symbol record carries a selector, so "main" shows "none", and an empty psect name shows
    // "(abs)".
    EXPECT_EQ(dump(m.m, OBJDUMP_SYMBOLS), "2 SYMBOLS\n" + RULE + "name type     value      flags \tpsect \tselector\n" +
                                               RULE +
                                               "main EXTERN   0x00000012 GLOBAL \tcode \tnone\n"
                                               "   s NULTY    0x00000001 none \t(abs) \t3\n" +
                                               RULE);
    // Function facts are gathered from several records: the signature from SIGNAT, the rest from
    // FNINFO. FNSIZE stores locals before arguments, so 3 and 2 print as args 2 and locals 3;
    // without it both are unknown. Indirect argument calls come out sorted, not in record order,
    // and a repeated left side is left blank, as with 0x0001 -> 0x0002 and 0x0003.
    EXPECT_EQ(dump(m.m, OBJDUMP_FUNCTIONS), "2 FUNCTIONS\n" + RULE +
                                                 "main         signature: 0x4321\n"
                                                 "               is root: yes\n"
                                                 "         address taken: no\n"
                                                 "             args size: (unknown)\n"
                                                 "           locals size: (unknown)\n"
                                                 "                breaks: (0)\n"
                                                 "          direct calls: (1) sub\n"
                                                 "      direct arg calls: (0)\n"
                                                 "        indirect calls: (1) 0x4321\n"
                                                 "    indirect arg calls: (0)\n" +
                                                 RULE +
                                                 "sub          signature: (none)\n"
                                                 "               is root: no\n"
                                                 "         address taken: no\n"
                                                 "             args size: 2\n"
                                                 "           locals size: 3\n"
                                                 "                breaks: (0)\n"
                                                 "          direct calls: (0)\n"
                                                 "      direct arg calls: (0)\n"
                                                 "        indirect calls: (0)\n"
                                                 "    indirect arg calls: (0)\n" +
                                                 RULE + "3 INDIRECT ARG CALLS BY INDIRECT CALLS\n" + RULE +
                                                 "\t0x0001 -> 0x0002\n"
                                                 "\t       -> 0x0003\n"
                                                 "\t0x0004 -> 0x0005\n" +
                                                 RULE + "1 FUNCTION ALIGNMENT LISTS\n" + RULE + "       0)   main sub\n" +
                                                 RULE + "FUNCTION ENVIRONMENT\n" + RULE +
                                                 "         data psect: (abs)\n"
                                                 "  arg symbol prefix: \"?\"\n"
                                                 "local symbol prefix: \"?a\"\n"
                                                 " maximum call-depth: 6\n" +
                                                 RULE);

    // The records, each at its file position.
    const std::string records = dump(m.m, OBJDUMP_RECORDS);
    const std::string head = "14 RECORDS\n" + RULE + "Record: 0\t@ 0x0\n" + RULE;
    EXPECT_EQ(records.substr(0, head.size()), head);
    char second[32];
    // Record 1 starts where record 0 ends, so its position is the size of the ident record.
    // Computing it keeps the test independent of the record's encoding.
    snprintf(second, sizeof second, "Record: 1\t@ 0x%zX\n", fx::ident("ZEP:x18:ISA=std").size());
    EXPECT_NE(records.find(second), std::string::npos);

    // The full dump is every section in order.
    std::string all;
    // The report order isn't numeric, and selectors 6 and 11 aren't part of it. A section added to
    // the full dump has to be entered here at its place in the output.
    for (unsigned s : {1u, 2u, 8u, 4u, 5u, 10u, 3u, 7u, 9u, 12u})
        all += dump(m.m, s);
    EXPECT_EQ(dump(m.m, OBJDUMP_ALL), all);
    // Selector 13, past the highest one in the list, also gives the full dump and not an error.
    EXPECT_EQ(dump(m.m, 13), all);
}

TEST(ObjDump, Failures)
{
    model_t m;
    // A missing stream is recorded as an error in the model; a missing model leaves nowhere to
    // record one, so only the result is checked there.
    EXPECT_FALSE(objcode_dump(m.m, OBJDUMP_ALL, nullptr));
    EXPECT_EQ(objcode_getLastError(m.m), uint32_t(OBJERR_NULL));
    EXPECT_FALSE(objcode_dump(nullptr, OBJDUMP_ALL, stdout));
    // Writes to /dev/full fail for lack of space, but stdio buffers a short report and hides that
    // until a flush. The dump therefore has to flush and check the stream before it returns, since
    // fclose comes too late for the result.
    FILE *full = fopen("/dev/full", "w");
    ASSERT_TRUE(full);
    EXPECT_FALSE(objcode_dump(m.m, OBJDUMP_IDENTITY, full));
    fclose(full);
}

} // namespace
