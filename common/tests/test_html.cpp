/*
 * Checks an HTML report writer by comparing whole files with the expected text. The writer keeps
 * one current page with its style class, open tables and frames as global state, so calls name no
 * page and their order decides the output. Tests open a page, write to it, close it and read it
 * back from a scratch directory. A framed report is spread over three files and can be reopened
 * later to go on where it stopped.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

#include "html.h"
#include "scratch_fixture.h"

namespace {

const std::string head = "<HTML>\n<HEAD>\n";
const std::string body = "</HEAD>\n<BODY>\n";
const std::string tail = "</BODY>\n</HTML>\n";

class Html : public InScratchDir {
protected:
    void TearDown() override
    {
        // Drops the writer's global state before the base class tears down, so that a test which
        // stopped halfway leaves nothing to the next one.
        html_reset();
        InScratchDir::TearDown();
    }
    // The body of a one-page report written by fill.
    template <class Fill>
    std::string page_of(Fill fill)
    {
        html_open("p.html", nullptr, nullptr, nullptr);
        fill();
        // EXPECT and not ASSERT, because the fatal form can be used only in functions that return
        // void.
        EXPECT_TRUE(html_close());
        std::string text = read_file("p.html");
        EXPECT_EQ(text.substr(0, head.size() + body.size()), head + body);
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        // Cuts away the fixed start and end checked above, so that a test states only its own
        // output.
        return text.substr(head.size() + body.size(), text.size() - head.size() - body.size() - tail.size());
    }
};

TEST_F(Html, PageHead)
{
    // The second and third arguments are joined to form the title, and markup characters in it are
    // escaped.
    ASSERT_NE(html_open("p.html", "Linker information for ", "a<b>.c", "udf_styles.css"), nullptr);
    EXPECT_TRUE(html_close());
    EXPECT_EQ(read_file("p.html"), head + "<TITLE>Linker information for a&lt;b&gt;.c</TITLE>\n"
                                          "<LINK rel=stylesheet href=\"udf_styles.css\" type=\"text/css\">\n" +
                                          body + tail);
}

TEST_F(Html, TableCellsWrapAfterTheColumnCount)
{
    std::string text = page_of([] {
        html_setClass("mem");
        html_startTable(2);
        // Five cells in two columns make two full rows and one of a single cell. That last row is
        // not filled up, and the table ends without a closing tr tag.
        for (const char *cell : {"a", "b", "c", "d", "e"})
            html_tableCell("%s", cell);
        html_endTable();
    });
    EXPECT_EQ(text, "<table class=\"mem\">\n"
                    "<tr><td>a</td><td>b</td></tr>\n"
                    "<tr><td>c</td><td>d</td></tr>\n"
                    "<tr><td>e</td></table>\n");
}

TEST_F(Html, NestedTablesResumeTheOuterRow)
{
    std::string text = page_of([] {
        html_startTable(2);
        html_tableCell("x");
        // A cell stays open until the next one or the end of its table, so the inner table lands
        // inside the cell of "x". The outer count has to survive it: "y" then fills the row and
        // "z" starts a new one.
        html_startTable(1);
        html_tableCell("in");
        html_endTable();
        html_tableCell("y");
        html_tableCell("z");
        html_endTable();
    });
    EXPECT_EQ(text, "<table class=\"\">\n<tr><td>x<table class=\"\">\n<tr><td>in</td></table>\n"
                    "</td><td>y</td></tr>\n<tr><td>z</td></table>\n");
}

TEST_F(Html, CharactersOfOutsideText)
{
    // A blank becomes &nbsp without a semicolon, so a plain blank is put before a following letter
    // to keep it out of the entity name. None is needed before &amp;, as the ampersand starts a
    // new entity.
    EXPECT_EQ(page_of([] {
                  for (char c : std::string("a b\n<x> & y"))
                      html_putChar(c);
              }),
              "a&nbsp b<BR>\n&lt;x&gt;&nbsp&amp;&nbsp y");
    EXPECT_EQ(page_of([] {
                  html_putChar(' ');
                  html_printf("%s", "raw");
                  html_printf("-cooked");
              }),
              "&nbspraw -cooked");
    EXPECT_STREQ(html_indentText(1), "  ");
    // Two plain blanks enclose one &nbsp fewer than the level, so level 1 has none and level 3 has
    // two.
    EXPECT_STREQ(html_indentText(3), " &nbsp&nbsp ");
}

TEST_F(Html, OutsideTextCannotInjectMarkup)
{
    std::string text = page_of([] {
        // Writable arrays, since argv is made of char pointers that are not const.
        char arg0[] = "zepc18", arg1[] = "--opt=\"<script>alert('x')</script>\"";
        char *argv[] = {arg0, arg1};
        html_commandLine(argv, 2, "<i>Driver</i>");
        html_setClass("\" onclick=\"x");
        // Of the link only the address and the class are escaped; its text passes through as
        // markup, so the bold tags stay. The finished link is printed through "%s", which keeps a
        // percent sign in it from being read as a format.
        html_printf("%s", html_linkText("a\"b.html", "<b>step</b>"));
        html_image("c:\\img\" onload=\"x.png");
    });
    EXPECT_EQ(text, "<a name=\"CLA\"><h2 class=\"\">Command Line Arguments for &lt;i&gt;Driver&lt;/i&gt;</h2>\n"
                    "<code>zepc18</code><br>\n"
                    "<code>--opt=&quot;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&quot;</code><br>\n"
                    "<a class=\"&quot; onclick=&quot;x\" HREF=\"a&quot;b.html\" target=\"_blank\"><b>step</b></A>"
                    "<img class=\"&quot; onclick=&quot;x\" src=\"file://c:\\img&quot; onload=&quot;x.png\" "
                    "border = \"0\">");
}

TEST_F(Html, LinksImagesAndBars)
{
    std::string text = page_of([] {
        html_setClass("k");
        html_linkAttr("t.html", " target=\"main\"", "T");
        html_link("u.html", "U");
        html_imageTitle("i.png", "I");
        html_clearClass();
        // The 80 is the width of the whole bar in percent. The 12 is kept until the segment is
        // written, where it appears as the height.
        html_startBar(80, 12);
        html_barSegment(12.5, "red");
        html_endBar();
        html_lineBreak();
        html_indent(2);
    });
    EXPECT_EQ(text, "<a class=\"k\" HREF=\"t.html\" target=\"main\">T</A>\n"
                    "<a class=\"k\" HREF=\"u.html\" target=\"_blank\">U</A>\n"
                    "<img class=\"k\" src=\"file://i.png\" title=\"I\" border = \"0\">"
                    "<table border=\"0\" cellspacing=\"0\" width=\"80%\">\n<tr>\n"
                    "<td bgcolor=\"red\" width=\"12.500000%\" height=\"12\"></td>\n"
                    "</tr>\n</table>\n"
                    "<br>\n &nbsp ");
}

TEST_F(Html, FramedReportWithTableOfContents)
{
    mkdir("r", 0755);
    html_open("r/report.html", "T", nullptr, "s.css");
    // Headings down to level 2 get a numbered anchor and a line in the table of contents. The one
    // at level 3 appears in the main page only and uses up no number, so "Two" follows "One" as 1.
    html_startFrames(2);
    html_heading(1, "One");
    html_heading(3, "Deep");
    html_heading(2, "Two");
    html_heading(2, "Three");
    EXPECT_TRUE(html_close());

    EXPECT_EQ(read_file("r/report.html"),
              head + "<TITLE>T</TITLE>\n<LINK rel=stylesheet href=\"s.css\" type=\"text/css\">\n" + body +
                  "<frameset rows=\"15%,85%\"><frame name =\"toc\" src=\"toc_report.html\" />"
                  "<frame name =\"main\" src=\"main_report.html\" /></frameset></HTML>\n");
    EXPECT_EQ(read_file("r/main_report.html"),
              head + "<LINK rel=stylesheet href=\"s.css\" type=\"text/css\">\n" + body +
                  "<a name=\"0\"><h1 class=\"\">One</h1>\n"
                  "<h3 class=\"\">Deep</h3>\n"
                  "<a name=\"1\"><h2 class=\"\">Two</h2>\n"
                  "<a name=\"2\"><h2 class=\"\">Three</h2>\n" +
                  tail);
    // The count of labels is written at the top of the contents page. The links leave out the
    // directory "r", since both pages lie in it.
    std::string toc = "<!-- labelCnt:  3: -->\n<i>Table of Contents</i><br>\n"
                      "  <a class=\"\" HREF=\"main_report.html#0\" target=\"main\">One</A><br>\n"
                      " &nbsp <a class=\"\" HREF=\"main_report.html#1\" target=\"main\">Two</A><br>\n"
                      " &nbsp <a class=\"\" HREF=\"main_report.html#2\" target=\"main\">Three</A><br>\n";
    EXPECT_EQ(read_file("r/toc_report.html"), toc);

    // Continued later: the numbering goes on.
    ASSERT_NE(html_reopen("r/report.html"), nullptr);
    html_startFrames(2);
    html_heading(1, "Four");
    EXPECT_TRUE(html_close());
    // The count line is 23 characters long. With three labels already used, "Four" is given number
    // 3 and the count becomes 4.
    EXPECT_EQ(read_file("r/toc_report.html").substr(0, 23), "<!-- labelCnt:  4: -->\n");
    EXPECT_NE(read_file("r/toc_report.html").find("HREF=\"main_report.html#3\" target=\"main\">Four</A>"),
              std::string::npos);
    std::string main = read_file("r/main_report.html");
    std::string four = "<a name=\"3\"><h1 class=\"\">Four</h1>\n" + tail;
    // Only the end of the page is compared: the new heading has to be followed by the closing
    // tags.
    EXPECT_EQ(main.substr(main.size() - four.size()), four);
}

// The cases that end the process run in child processes. In the one with a size limit, ignoring
// SIGXFSZ turns the limit into a failed write instead of a fatal signal. 10000 characters do not
// fit into 4096 bytes, so html_close must return false, and the child exits with 3.
TEST_F(Html, FailuresAreReported)
{
    EXPECT_EXIT(html_open("no/such/dir/p.html", nullptr, nullptr, nullptr), testing::ExitedWithCode(1),
                "Could not open file no/such/dir/p.html");
    EXPECT_DEATH(html_startFrames(1), "main_filename");
    html_open("p.html", nullptr, nullptr, nullptr);
    EXPECT_DEATH(html_endTable(), "curTable");
    // Drops the open page, which the next child process would otherwise inherit.
    html_reset();

    // A page that could not be written whole is not passed off as good.
    // A file-size limit stands in for a full disk.
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim;
            lim.rlim_cur = lim.rlim_max = 4096;
            setrlimit(RLIMIT_FSIZE, &lim);
            html_open("big.html", nullptr, nullptr, nullptr);
            html_printf("%s", std::string(10000, 'x').c_str());
            exit(html_close() ? 0 : 3);
        },
        testing::ExitedWithCode(3), "");

    // A missing frame file is a warning, and the page goes on without it.
    ASSERT_NE(html_reopen("gone.html"), nullptr);
    html_startFrames(1);
    html_heading(1, "untold");
    EXPECT_TRUE(html_close());
    // The heading is within the contents depth, yet has no anchor here. The page also lacks the
    // usual start, because a reopened report does not write it again.
    EXPECT_EQ(read_file("main_gone.html"), "<h1 class=\"\">untold</h1>\n" + tail);
}

} // namespace
