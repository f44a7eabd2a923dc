// The listing of -L and its relocatable form: the columns of a line, long
// lines, pages, comment lines, the symbol table, and the records of the
// relocatable listing read back by the object library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aslisting.h"
#include "enc_fixture.h"
#include "objrec.h"

namespace {

// Runs small assembler sources through the parser and the layout, writes their listing into memory
// and compares exact columns, page breaks and symbol lines. list() drives that path: it opens the
// relocatable listing in scratch, writes the text, closes both, and hands the text back, while the
// file left at rlf_path() can be read again with rlf_records(). The listing code keeps state
// between calls, so it is reset before and after each test. The relocatable listing has to be
// opened before listing_write() and finished before it is read.
class AsListing : public EncTest {
protected:
    void SetUp() override
    {
        EncTest::SetUp();
        listing_reset();
    }
    void TearDown() override
    {
        listing_reset();
        EncTest::TearDown();
    }
    // The listing of the source; the relocatable listing in rlf_path().
    std::string list(const std::string &source, uint32_t width = 132, uint64_t form = 0)
    {
        as_drv.listing = true;
        parse(source);
        enc_layout_all();
        EXPECT_TRUE(listing_open_rlf(rlf_path().c_str(), "Veltrona ZEP18"));
        char *buf = nullptr;
        size_t len = 0;
        FILE *out = open_memstream(&buf, &len);
        listing_options_t opts;
        opts.page_width = width;
        opts.form_length = form;
        opts.version = "V build 20240725155939 ";
        opts.time_text = "TIME\n";
        listing_write(out, opts);
        // open_memstream makes buf and len valid only after a flush or a close, so the stream is
        // closed before the text is copied. The buffer belongs to the caller, hence the free()
        // below.
        fclose(out);
        EXPECT_TRUE(listing_finish_rlf());
        // Reading the records back here applies the length checks of rlf_records() to each test
        // that goes through list().
        EXPECT_NE(rlf_records(), "(object error)");
        std::string text(buf, len);
        free(buf);
        return text;
    }
    std::string rlf_path() const { return scratch / "t.rlf"; }
    // The line of the listing that ends with the text.
    static std::string line_with(const std::string &listing, const std::string &end)
    {
        for (size_t at = 0; at < listing.size();) {
            size_t nl = listing.find('\n', at);
            // A last line without a newline runs to the end of the text; at then becomes size() +
            // 1 and the loop ends.
            if (nl == std::string::npos)
                nl = listing.size();
            const std::string l = listing.substr(at, nl - at);
            if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0)
                return l;
            at = nl + 1;
        }
        // The marker is longer than six characters, so a caller's substr(6) yields "ne)" and fails
        // its comparison instead of throwing out_of_range.
        return "(no line)";
    }
    // The relocatable listing read back: its record types in order, or
    // the object error.
    std::string rlf_records(std::vector<uint32_t> *digits = nullptr)
    {
        objcode_t *obj = objcode_new();
        FILE *f = fopen(rlf_path().c_str(), "rb");
        std::string out;
        // The test of f comes first so that objcode_read() is not handed a null stream.
        if (!f || !objcode_read(obj, f)) {
            out = "(object error)";
        } else {
            for (uint32_t i = 0; i < objcode_countRecords(obj); i++) {
                objrec_t *r = objcode_getRecord(obj, i);
                // Each type number is followed by one blank, giving strings such as "7 17 6 "; the
                // tests rely on that blank when they search.
                out += std::to_string(objrec_getType(r)) + " ";
                // digits gets one entry per relocation record, in file order, taken from the
                // record's item 0.
                if (objrec_getType(r) == OBJ_REC_LR_RELOC && digits)
                    digits->push_back(objrec_getRelocDigits(r, 0));
                EXPECT_LE(objrec_getLength(r), objrec_getType(r) == OBJ_REC_LR_TEXT ? 509u : 512u);
            }
        }
        if (f)
            fclose(f);
        objcode_free(obj);
        return out;
    }
};

TEST_F(AsListing, LineColumns)
{
    const std::string l = list("\tpsect text,class=CODE\n\tds 16\n\tmovlw 5\n");
    const std::string line = line_with(l, "\tmovlw\t5");
    ASSERT_NE(line, "(no line)") << l;
    // number, the relocatable address, the word, blanks to column 32
    EXPECT_EQ(line.substr(6), "  0010' 0E05              \tmovlw\t5");
    EXPECT_EQ(line.find("\tmovlw"), 32u);
    std::vector<uint32_t> digits;
    const std::string records = rlf_records(&digits);
    EXPECT_EQ(records.substr(0, 5), "7 17 ") << records;
    EXPECT_EQ(records.substr(records.size() - 2), "6 ");
    // the addresses as 6-digit relocatable values
    ASSERT_FALSE(digits.empty());
    EXPECT_EQ(digits.back(), 6u);
}

TEST_F(AsListing, RelocatableWordsAndConstants)
{
    const std::string l =
        list("\tglobal ext\n\tpsect text,class=CODE\n\tcall ext\nK equ 12h\n\tmovlw K\n\tpsect abs1,abs,ovrld\n"
             "\torg 20h\n\tmovlw 3\n");
    // The apostrophe marks a relocatable value, here the address and both words of the call; the
    // absolute psect below has a blank in its place.
    EXPECT_EQ(line_with(l, "\tcall\text").substr(6), "  0000' EC00' F000'       \tcall\text");
    // The operand 12h is listed in decimal as 18, while the address column shows the same value in
    // hex.
    EXPECT_EQ(line_with(l, "equ\t18").substr(6, 7), "  0012 ");
    EXPECT_EQ(line_with(l, "\tmovlw\t3").substr(6), "  0020  0E03              \tmovlw\t3");
    std::vector<uint32_t> digits;
    rlf_records(&digits);
    // the address (6), the two words (4 each), then the symbol value of none
    ASSERT_GE(digits.size(), 3u);
    EXPECT_EQ(digits[1], 4u);
    EXPECT_EQ(digits[2], 4u);
}

TEST_F(AsListing, LongLineIsContinued)
{
    const std::string comment(120, 'c');
    const std::string l = list("\tpsect text,class=CODE\n\tnop\t;" + comment + "\n", 80);
    const size_t at = l.find("\tnop\t;");
    ASSERT_NE(at, std::string::npos);
    const size_t nl = l.find('\n', at);
    // The tab before nop stands at column 32, so at - 32 is the start of the line.
    EXPECT_EQ(nl - (at - 32), 80u); // the first line fills the page width
    // 126 characters of text, 48 to a line: two continuation lines
    const size_t nl2 = l.find('\n', nl + 1), nl3 = l.find('\n', nl2 + 1);
    const std::string next = l.substr(nl + 1, nl2 - nl - 1), last = l.substr(nl2 + 1, nl3 - nl2 - 1);
    // The first line holds 80 - 32 = 48 characters of text, 42 of them c. The other 78 split into
    // 48 and 30, each behind a prefix of 7 + 25 = 32 columns.
    EXPECT_EQ(next, "      +" + std::string(25, ' ') + std::string(48, 'c'));
    EXPECT_EQ(last, "      +" + std::string(25, ' ') + std::string(30, 'c'));
}

TEST_F(AsListing, PagesOfTheFormLength)
{
    std::string body = "\tpsect text,class=CODE\n";
    for (int i = 0; i < 80; i++)
        body += "\tnop\n";
    const std::string l = list(body, 132, 66);
    const size_t ff = l.find('\f');
    ASSERT_NE(ff, std::string::npos);
    // 62 lines: the header's and the listing's
    size_t lines = 0;
    for (size_t i = 0; i < ff; i++)
        lines += l[i] == '\n';
    // That gives 63 newlines before the first form feed.
    EXPECT_EQ(lines, 62u - 5 + 6); // the header is 6 physical lines, counted 5
    const std::string header = l.substr(ff + 1, l.find('\n', ff + 3) - ff - 1);
    EXPECT_NE(l.find("Page 1\n"), std::string::npos);
    EXPECT_NE(l.find("Page 2\n", ff), std::string::npos) << header;
}

TEST_F(AsListing, CommentLinesAndSymbolTable)
{
    const std::string l = list("\tglobal ext\n\tpsect text,class=CODE\nunused:\n\tnop\nused:\n;; note\n"
                               "\tgoto used\n\tcall ext\n");
    const std::string note = line_with(l, ";; note");
    EXPECT_EQ(note.substr(6), " ;; note");
    const size_t table = l.find("Symbol Table");
    ASSERT_NE(table, std::string::npos);
    const std::string symbols = l.substr(table);
    EXPECT_EQ(symbols.find("unused"), std::string::npos);
    // The address is 2 because the nop before the label takes two bytes. The leading blank keeps
    // "unused" from matching.
    EXPECT_NE(symbols.find(" used 0002 "), std::string::npos) << symbols;
    EXPECT_NE(symbols.find("ext 0000*"), std::string::npos) << symbols;
}

TEST_F(AsListing, OrgStartsANewIdent)
{
    list("\tpsect text,class=CODE\n\tmovlw 1\n\torg 10h\n\tmovlw 2\n");
    const std::string records = rlf_records();
    size_t idents = 0;
    for (size_t at = 0; (at = records.find("7 ", at)) != std::string::npos; at += 2)
        idents += at == 0 || records[at - 1] == ' ';
    EXPECT_EQ(idents, 2u) << records;
}

TEST_F(AsListing, LongTextInRecordsOfAtMost509Bytes)
{
    std::string body = "\tpsect text,class=CODE\n";
    // Forty comments of 63 characters are 2520 bytes, too many for one text record, so the text
    // has to be split; rlf_records() checks each piece.
    for (int i = 0; i < 40; i++)
        body += ";; " + std::string(60, 'a') + "\n\tnop\n";
    list(body);
    EXPECT_NE(rlf_records(), "(object error)");
}

// Without a relocatable listing (it could not be created) the text is
// written alone.
TEST_F(AsListing, TextAloneWhenTheRelocatableListingFails)
{
    as_drv.listing = true;
    parse("\tpsect text,class=CODE\n\tnop\n");
    enc_layout_all();
    EXPECT_FALSE(listing_open_rlf((scratch / "no/such/dir/t.rlf").c_str(), "Veltrona ZEP18"));
    EXPECT_EQ(count(1221), 1);
    char *buf = nullptr;
    size_t len = 0;
    FILE *out = open_memstream(&buf, &len);
    listing_options_t opts;
    opts.time_text = "TIME\n";
    listing_write(out, opts);
    fclose(out);
    // Finishing succeeds even though the open failed, so a caller need not remember whether the
    // relocatable listing exists.
    EXPECT_TRUE(listing_finish_rlf());
    EXPECT_NE(std::string(buf, len).find("\tnop"), std::string::npos);
    free(buf);
}

} // namespace
