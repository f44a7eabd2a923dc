/*
 * Checks the text that objrec_dumpData prints for a record, by building the expected output and
 * comparing it with what was written to a temporary file. A dump has a head with length and type,
 * then lines of raw bytes, field name and decoded value, and ends with a rule of dashes. The
 * helpers line, bytes_row and head build these parts, and RecDumpTest::dump runs the call and
 * returns its output. Short records are compared in full; for list entries and expressions the
 * tests search the dump for the lines that matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "objcmplx.h"
#include "objcode.h"
#include "objerr.h"
#include "objformat.h"
#include "objrecdump.h"
#include "recbytes.h"

namespace {

// Appended in place: GCC 12 warns falsely on the moved temporary of a sum.
const std::string DUMP_RULE = std::string(100, '-').append("\n");

// One dump line: the bytes column, the field column, the value.
std::string line(const std::string &bytes, const std::string &field, const std::string &value)
{
    // Sixteen bytes of two digits and a space take 48 columns, and one more blank makes 49. The
    // padding also evens out a trailing space in the bytes passed in, so "41 42" and "41 42 " give
    // the same line.
    std::string s = bytes;
    s.resize(49, ' ');
    std::string f = field;
    // Pads short names but leaves longer ones whole, since resize would also cut.
    if (f.size() < 14)
        f.resize(14, ' ');
    return s + f + value + "\n";
}

std::string bytes_row(const std::string &bytes)
{
    // A continuation row: bytes that did not fit in the sixteen of the row above, padded to the
    // full column but without field or value.
    std::string s = bytes;
    s.resize(49, ' ');
    return s + "\n";
}

std::string head(const std::string &length_bytes, unsigned length, const char *type, unsigned number,
                 const std::string &type_byte)
{
    // The length counts the data without the three header bytes, so an END record with its 2-byte
    // flags shows 2.
    return DUMP_RULE + " 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F  Field         Value\n" + DUMP_RULE +
           line(length_bytes, "length", std::to_string(length) + " bytes") +
           line(type_byte, "type", std::string(type) + " (" + std::to_string(number) + ")");
}

std::string read_all(FILE *f)
{
    std::string s;
    // The stream was just written to, so it must be repositioned before it can be read, and the
    // dump starts at its beginning.
    rewind(f);
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = getc(f)) != EOF;)
        s.push_back(static_cast<char>(c));
    return s;
}

class RecDumpTest : public ::testing::Test {
protected:
    objcode_t *obj = objcode_new();
    void TearDown() override { objcode_free(obj); }

    // Without ok the dump is required to succeed. A test that expects failure passes ok and gets
    // the result there, along with whatever was printed before the failure.
    std::string dump(unsigned type, const RecBytes &data, bool *ok = nullptr)
    {
        FILE *f = tmpfile();
        bool done = objrec_dumpData(f, obj, type, data.data(), data.size(), data.order);
        if (ok)
            *ok = done;
        else
            EXPECT_TRUE(done);
        std::string s = read_all(f);
        fclose(f);
        return s;
    }
};

TEST_F(RecDumpTest, EndRecord)
{
    RecBytes d;
    d.u16(0);
    EXPECT_EQ(dump(OBJ_REC_END, d), head("02 00", 2, "END", 6, "06") + line("00 00", "flags", "0x0") + DUMP_RULE);
}

TEST_F(RecDumpTest, TextRecordShowsAsciiRows)
{
    RecBytes d;
    // The data is 4 + 5 + 20 = 29 bytes, 0x1D. The text fills one row of sixteen and leaves four
    // bytes for a second, whose ascii column is padded to full width. The newline, 0x7F and 0x80
    // are shown as blanks.
    d.u32(0x100).str("text").raw("Hello, world!\n").u8(0x7F).u8(0x80).raw("ABCD");
    const std::string expected =
        head("1D 00", 29, "TEXT", 1, "01") + line("00 01 00 00", "offset", "0x100") +
        line("74 65 78 74 00", "psect", "text") + line("", "text", "0x14 (20) bytes") +
        line("48 65 6C 6C 6F 2C 20 77 6F 72 6C 64 21 0A 7F 80 ", "ascii", "|Hello, world!   |") +
        line("41 42 43 44 ", "ascii", "|ABCD            |") + DUMP_RULE;
    EXPECT_EQ(dump(OBJ_REC_TEXT, d), expected);

    RecBytes abs;
    // With no bytes after the psect name the text line still appears, with a length of 0, but no
    // ascii row follows.
    abs.u32(7).str("");
    EXPECT_EQ(dump(OBJ_REC_TEXT, abs), head("05 00", 5, "TEXT", 1, "01") + line("07 00 00 00", "offset", "0x7") +
                                           line("00", "psect", "(abs)") + line("", "text", "0x0 (0) bytes") + DUMP_RULE);
}

TEST_F(RecDumpTest, IdentParts)
{
    // The machine string is split at its colons, and a part's bytes include the colon or
    // terminator that ends it. A part starting with ISA= is shown as the isa without that prefix,
    // even where the arch is left out. Missing parts have no bytes and show N/A. In "m:a1:a2" the
    // second a-part is not an isa, so its bytes join the arch line while the value stays a1.
    struct {
        const char *machine;
        std::string lines;
    } cases[] = {
        {"m:a:ISA=i", line("6D 3A", "machine", "m") + line("61 3A", "arch", "a") +
                          line("49 53 41 3D 69 00", "isa", "i")},
        {"m", line("6D 00", "machine", "m") + line("", "arch", "N/A") + line("", "isa", "N/A")},
        {"", line("00", "machine", "N/A") + line("", "arch", "N/A") + line("", "isa", "N/A")},
        {"m:ISA=i", line("6D 3A", "machine", "m") + line("", "arch", "N/A") + line("49 53 41 3D 69 00", "isa", "i")},
        // Bytes after the parts that count go with the last part shown.
        {"m:a1:a2", line("6D 3A", "machine", "m") + line("61 31 3A 61 32 00", "arch", "a1") + line("", "isa", "N/A")},
    };
    for (const auto &c : cases) {
        RecBytes d;
        d.u8(0).u8(1).u8(2).u8(3).u8(0).u8(1).str(c.machine).u8(3).u8(11);
        char len[8];
        // The fixed fields and the terminator take 9 bytes, so "m" gives 10, printed as 0A 00. The
        // fixed 00 holds while the data stays below 256 bytes.
        snprintf(len, sizeof len, "%02X 00", d.size());
        EXPECT_EQ(dump(OBJ_REC_IDENT, d), head(len, d.size(), "IDENT", 7, "07") +
                                              line("00 01 02 03", "32-bit order", "0 1 2 3") +
                                              line("00 01", "16-bit order", "0 1") + c.lines +
                                              line("03 0B", "version", "3.11") + DUMP_RULE)
            << c.machine;
    }
}

TEST_F(RecDumpTest, FieldsInFileOrder)
{
    // Big-endian orders: the bytes as they are in the record, the values decoded.
    objbyteorder_t big = *objbyteorder_default();
    // big is a copy, so the default order shared by other tests is not changed.
    objbyteorder_set32(&big, 3, 2, 1, 0);
    objbyteorder_set16(&big, 1, 0);
    RecBytes d;
    // The order has to be set before the values are added, because RecBytes lays out their bytes
    // by it: 0x1030 becomes 10 30.
    d.order = &big;
    d.u16(0x1030).str("code");
    // The order applies to the data alone; the length in the head stays low byte first, 07 00. The
    // flags split into 0x10, 0x20 and 0x1000.
    EXPECT_EQ(dump(OBJ_REC_PSECT, d), head("07 00", 7, "PSECT", 2, "02") +
                                          line("10 30", "flags", "(0x1030) GLOBAL|PURE|NOTE") +
                                          line("63 6F 64 65 00", "name", "code") + DUMP_RULE);
    RecBytes lim;
    lim.order = &big;
    lim.u32(0x1234).fill(12).str("p");
    EXPECT_EQ(dump(OBJ_REC_PSECTLIM, lim),
              head("12 00", 18, "PSECTLIM", 15, "0F") + line("00 00 12 34", "limit", "0x1234") +
                  line("00 00 00 00 00 00 00 00 00 00 00 00", "(unused)", "") + line("70 00", "psect", "p") + DUMP_RULE);
}

TEST_F(RecDumpTest, XpsectWithoutClassAndWith)
{
    RecBytes d;
    d.u32(0x80).u16(0).u16(2).u8(1).u8(0).u8(0).u8(5).str("data");
    // A stored reloc or delta of 0 is shown as 1, while the bytes column keeps the zeros.
    const std::string fixed = line("80 00 00 00", "size", "0x80") + line("00 00", "reloc", "1") +
                              line("02 00", "selector", "2") + line("01", "space", "1 (RAM)") +
                              line("00", "delta", "1") + line("00", "(unused)", "") + line("05", "type", "5") +
                              line("64 61 74 61 00", "name", "data");
    EXPECT_EQ(dump(OBJ_REC_XPSECT, d),
              head("11 00", 17, "XPSECT", 8, "08") + fixed + line("", "class", "(none)") + line("", "with", "(none)") +
                  DUMP_RULE);
    // Adds class and with to the same data, so the fixed lines still match and the length grows
    // from 17 to 17 + 1 + 5 = 23. An empty class reads (none) like a missing one, but its
    // terminator shows up as a 00 byte.
    d.str("").str("text");
    EXPECT_EQ(dump(OBJ_REC_XPSECT, d), head("17 00", 23, "XPSECT", 8, "08") + fixed + line("00", "class", "(none)") +
                                           line("74 65 78 74 00", "with", "text") + DUMP_RULE);
}

TEST_F(RecDumpTest, ListEntries)
{
    // The comparison covers the column heads and entries, not the whole dump. Entries longer than
    // sixteen bytes wrap: a segment's five numbers fill a row and its name goes to the next. In a
    // RELOC the byte after the offset holds the type in its high half and the size in its low
    // half, so 0x22 is NAME with 2 bytes and 0xC1 is ABS with 1 bit. FNINFO entries start with a
    // kind byte that decides what follows. An empty name is not shown alike everywhere: a DABS has
    // (none), an XSYM psect (abs), and an FNCONF psect stays blank.
    struct {
        unsigned type;
        RecBytes data;
        std::string lines; // the entry lines that must appear
    } cases[] = {
        {OBJ_REC_SYM, RecBytes().u32(0x10).u16(unsigned(OBJ_SYM_EXTERN) | OBJ_SYMF_GLOBAL).str("text").str("_x"),
         line("", "symbols", "1") + line("", "no.", "value\ttype\tflags\tpsect\tname") +
             line("10 00 00 00 16 00 74 65 78 74 00 5F 78 00", "0", "0x10\tEXTERN\tGLOBAL\ttext\t_x")},
        {OBJ_REC_XSYM, RecBytes().u32(1).u16(OBJ_SYM_NULTY).u16(3).str("").str("s"),
         line("01 00 00 00 00 00 03 00 00 73 00", "0", "0x1\tNULTY\t0x0\t0x3\t(abs)\ts")},
        {OBJ_REC_SEGMENT, RecBytes().u32(0x80).u32(0x100).u16(1).u16(0).u32(0x200).str("seg"),
         line("", "segments", "1") + line("", "no.", "size\tbase\tselect\torg\tname") +
             line("80 00 00 00 00 01 00 00 01 00 00 00 00 02 00 00 ", "0", "0x80\t0x100\t0x1\t0x200\tseg") +
             bytes_row("73 65 67 00 ")},
        {OBJ_REC_FNINFO,
         RecBytes().u8(1).str("f").str("g").u8(9).str("f").str("h").u8(5).str("f").u32(2).u32(1).u8(8).u16(1).u16(2)
             .u8(3).str("f").u16(0x12),
         line("", "count", "5") + line("01 66 00 67 00", "FNCALL", "f -> g") + line("09 66 00 68 00", "FNBREAK", "f <> h") +
             line("05 66 00 02 00 00 00 01 00 00 00", "FNSIZE", "f: locals=0x2 args=0x1") +
             line("08 01 00 02 00", "FNSIGARG", "0x1 -> 0x2") + line("03 66 00 12 00", "FNINDIR", "f -> 0x12")},
        {OBJ_REC_DABS, RecBytes().u8(1).u32(0x20).u32(4).str("").u8(0).u32(1).u32(2).str("b"),
         line("", "count", "2") + line("", "no.", "space\taddress\tsize\tname") +
             line("01 20 00 00 00 04 00 00 00 00", "0", "1 (RAM)\t0x20\t0x4\t(none)") +
             line("00 01 00 00 00 02 00 00 00 62 00", "1", "0 (Program Memory)\t0x1\t0x2\tb")},
        {OBJ_REC_FNALIGN, RecBytes().u16(4).str("f").str("g"),
         line("04 00", "list no.", "4") + line("", "no.", "function") + line("66 00", "0", "f") + line("67 00", "1", "g")},
        {OBJ_REC_RELOC, RecBytes().u16(2).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2)).str("sixteen_chars_xx")
             .u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_BIT_ABS, 1)).u8(0),
         line("", "relocs", "2") + line("", "no.", "offset\tsize\ttype\tname/exp") +
             line("02 00 22 73 69 78 74 65 65 6E 5F 63 68 61 72 73 ", "0", "0x2\t2 bytes\tNAME\tsixteen_chars_xx") +
             bytes_row("5F 78 78 00 ") + line("00 00 C1 00", "1", "0x0\t1 bit\tABS\tn/a")},
        {OBJ_REC_LR_RELOC, RecBytes().u32(7).u8(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 1)).u8(4).str("x"),
         line("", "no.", "data\toffset\tsize\ttype\tdigits\tname/exp") +
             line("07 00 00 00 00 11 04 78 00", "0", "0x7\t0x0\t1 byte\tPSECT\t4\tx")},
        {OBJ_REC_PSECTBOUND, RecBytes().u8(13).u16(0x90).u32(0x10).u32(0x20).u8(1).u8(2).str("p").str(""),
         line("0D", "noffset", "13") + line("90 00", "flags", "(0x90) GLOBAL|ABS") + line("10 00 00 00", "start", "0x10") +
             line("20 00 00 00", "end", "0x20") + line("01", "space", "1 (RAM)") + line("02", "delta", "2") +
             line("70 00", "name", "p") + line("00", "class", "(none)")},
        {OBJ_REC_CODELIMIT, RecBytes().u8(9).u32(0x400),
         line("09", "space", "9 (space9)") + line("00 04 00 00", "limit", "0x400")},
        {OBJ_REC_FNCONF, RecBytes().str("").str("?a").str("?").u16(3),
         line("00", "psect", "") + line("3F 61 00", "local prefix", "?a") + line("3F 00", "arg prefix", "?") +
             line("03 00", "depth", "3")},
        {OBJ_REC_SIGNAT, RecBytes().u16(0x1234).str("f"), line("34 12", "signature", "0x1234") + line("66 00", "function", "f")},
        {OBJ_REC_SEGSTART, RecBytes().u32(4).str("text"), line("04 00 00 00", "offset", "0x4") +
                                                             line("74 65 78 74 00", "psect", "text")},
        {OBJ_REC_LISTRELOC, RecBytes().str("a.rlf").str("a.lst"),
         line("61 2E 72 6C 66 00", "input", "a.rlf") + line("61 2E 6C 73 74 00", "output", "a.lst")},
        {OBJ_REC_LR_TEXT, RecBytes().raw("ab\ncd"), "--< text start >--\nab\ncd\n--< text end >--\n"},
    };
    for (const auto &c : cases) {
        const std::string text = dump(c.type, c.data);
        // On a mismatch the record name and the whole dump are printed, since the loop covers many
        // types in one test.
        EXPECT_NE(text.find(c.lines), std::string::npos) << objformat_recordName(c.type) << "\n" << text;
        // The closing rule shows that the dump ran to its end and did not stop after the lines
        // searched for.
        EXPECT_EQ(text.substr(text.size() - DUMP_RULE.size()), DUMP_RULE);
    }
}

TEST_F(RecDumpTest, ComplexExpressionLines)
{
    RecBytes d;
    d.u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 2));
    // The expression is in postfix order: x, then 2, then ADD. The operand pushed last is printed
    // on the left, giving (0x2 + x).
    d.u8(OBJ_CMPLX_NAME).str("x").u8(OBJ_CMPLX_VAL).u32(2).u8(OBJ_CMPLX_ADD).u8(OBJ_CMPLX_END);
    std::string text = dump(OBJ_REC_RELOC, d);
    // line pads an empty field to the same fourteen blanks, so this and "" give equal output.
    const std::string blank14(14, ' ');
    // The entry line has just the offset and the type byte, 0x32 for COMPLEX with 2 bytes. The
    // bytes of the expression follow, one line for an operation, with END counted as the last.
    EXPECT_NE(text.find(line("00 00 32", "0", "0x0\t2 bytes\tCOMPLEX\t(0x2 + x)") +
                        line("20 78 00", blank14, "\t[0] NAME x") + line("03 02 00 00 00", blank14, "\t[1] VAL 0x2") +
                        line("04", blank14, "\t[2] ADD") + line("00", blank14, "\t[3] END") + DUMP_RULE),
              std::string::npos)
        << text;

    RecBytes cond;
    // There is no END here: the expression may also stop where the data does, and dump still
    // requires success.
    cond.u8(OBJ_CMPLX_KEY).str("k").u8(OBJ_CMPLX_STRING).str("s").u8(OBJ_CMPLX_PSECT).str("p").u8(OBJ_CMPLX_RNG);
    text = dump(OBJ_REC_CONDEXPR, cond);
    EXPECT_NE(text.find(line("13 6B 00", blank14, "\t[0] KEY \"k\"") + line("22 73 00", blank14, "\t[1] STRING \"s\"") +
                        line("10 70 00", blank14, "\t[2] PSECT p") + line("12", blank14, "\t[3] RNG")),
              std::string::npos)
        << text;

    // An operation longer than a row continues on the next.
    RecBytes longname;
    // The operation byte, 17 letters and a terminator are 19 bytes. Sixteen fit in the first row,
    // up to the letter o, and 70 71 00 go to the next; the full name stands in the first row.
    longname.u8(OBJ_CMPLX_NAME).str("abcdefghijklmnopq").u8(OBJ_CMPLX_END);
    text = dump(OBJ_REC_CONDEXPR, longname);
    EXPECT_NE(text.find(line("20 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F ", "", "\t[0] NAME abcdefghijklmnopq") +
                        bytes_row("70 71 00 ")),
              std::string::npos)
        << text;
}

TEST_F(RecDumpTest, Failures)
{
    // A record that fails its check: the header lines, then error 3.
    RecBytes lim;
    // One byte after the name makes 4 + 12 + 2 + 1 = 19, and a PSECTLIM must end with its name.
    lim.u32(0).fill(12).str("p").u8(0);
    // Starts as true so that the false checked below must come from the dump.
    bool ok = true;
    const std::string text = dump(OBJ_REC_PSECTLIM, lim, &ok);
    EXPECT_FALSE(ok);
    // The head is printed before the record is checked, so a failed dump leaves it in the file
    // without a closing rule.
    EXPECT_EQ(text, head("13 00", 19, "PSECTLIM", 15, "0F"));
    EXPECT_EQ(objcode_getLastError(obj), uint32_t(OBJERR_FILEIO));

    RecBytes end;
    end.u16(0);
    // Clears the error of the dump above, so that the last error read next belongs to this call.
    objcode_clearErrors(obj);
    EXPECT_FALSE(objrec_dumpData(nullptr, obj, OBJ_REC_END, end.data(), end.size(), nullptr));
    EXPECT_EQ(objcode_getLastError(obj), uint32_t(OBJERR_NULL));

    // On Linux, writes to this device fail as if the disk were full, which gives a stream that
    // opens but cannot be written.
    FILE *full = fopen("/dev/full", "w");
    ASSERT_TRUE(full);
    // Without a buffer the first print fails at once. With one, short output could sit there until
    // fclose, after the dump had already returned. The call must come before any output on the
    // stream.
    setvbuf(full, nullptr, _IONBF, 0);
    objcode_clearErrors(obj);
    EXPECT_FALSE(objrec_dumpData(full, obj, OBJ_REC_END, end.data(), end.size(), nullptr));
    EXPECT_EQ(objcode_getLastError(obj), uint32_t(OBJERR_FILEIO));
    fclose(full);

    FILE *f = tmpfile();
    EXPECT_FALSE(objrec_dumpData(f, obj, 24, end.data(), end.size(), nullptr));
    // A row holds at most sixteen bytes. The record has just two, so the count must be refused
    // before any byte is read.
    EXPECT_FALSE(objrec_dumpHexRow(f, end.data(), 17));
    // Without an expression nothing is dumped and the result is 0.
    EXPECT_EQ(objrec_dumpComplex(f, nullptr, end.data()), 0u);
    fclose(f);
}

} // namespace
