// The HTML report's frame pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_surroundings.h"

#include "main.h"
#include "options.h"
#include "osdep.h"
#include "scratch.h"
#include "state.h"

namespace {

// Fills the global option and file lists by hand, has main_writeReport and main_closeReport
// produce the HTML pages in a scratch directory, and searches the pages for the expected links.
// Page and link names come from the base name of a source, so src/main.c gives
// main.c_first_stage.html, while the title keeps the whole path. The globals in co outlive a test,
// so it is set back to an empty co_t between builds and at the end.
TEST(Report, FramePagesLinkEveryStep)
{
    ScratchDir dir;
    co.csrc = {"src/main.c", "util.c"};
    co.asmsrc = {"boot.as"};
    co.p1files = {"main.p1", "util.p1"};
    co.outname = "prog";
    cf.f_pass1 = false;
    ov.asmlist = 1;
    ov.mapfile = 0;
    // Neither directory level exists yet; the report has to create both.
    const std::string out = dir / "report/pages";
    main_writeReport(out.c_str());
    main_closeReport();
    for (const char *page : {"main.c_first_stage.html", "util.c_first_stage.html", "second_stage_c.html", "link.html",
                             "assem_stage.html", "first_stage_c.html", "index.html"})
        EXPECT_TRUE(osd_exists((out + "/" + page).c_str())) << page;
    const std::string first = read_file(out + "/main.c_first_stage.html");
    EXPECT_NE(first.find("First stage of compilation for C code"), std::string::npos);
    EXPECT_NE(first.find("HREF=\"main.c.html\""), std::string::npos) << first;
    EXPECT_NE(first.find("title=\"src/main.c\""), std::string::npos) << first;
    EXPECT_NE(first.find("HREF=\"main.macrion.html\""), std::string::npos) << first;
    EXPECT_NE(first.find("p1_file.png"), std::string::npos);
    const std::string second = read_file(out + "/second_stage_c.html");
    EXPECT_NE(second.find("HREF=\"prog.obj.dmp.html\""), std::string::npos) << second;
    const std::string assem = read_file(out + "/assem_stage.html");
    EXPECT_NE(assem.find("startup.assem.html"), std::string::npos);
    EXPECT_NE(assem.find("HREF=\"boot.assem.html\""), std::string::npos) << assem;
    const std::string frames = read_file(out + "/first_stage_c.html");
    EXPECT_NE(frames.find("<iframe name=\"First stage C\" src=\"util.p1_first_stage.html\" width=\"470\" "
                          "height=\"90\" frameborder=\"0\" scrolling=\"auto\">\n</iframe>"),
              std::string::npos)
        << frames;
    const std::string index = read_file(out + "/index.html");
    EXPECT_NE(index.find("Universal Debug Resource"), std::string::npos);
    EXPECT_NE(index.find("HREF=\"prog.lst.html\""), std::string::npos) << index;
    EXPECT_NE(index.find("src=\"second_stage_c.html\" width=\"455\" height=\"180\""), std::string::npos);
    // With ov.mapfile at 0 the index must not show the map file's picture.
    EXPECT_EQ(index.find("map_file.png"), std::string::npos) << "no -M";

    // An assembly-only build: the C stage pages, no first-stage pages.
    ScratchDir again;
    // Clearing co drops the C and p1 lists of the first build. The new directory matters as well:
    // pages left from that build would defeat the check that first_stage_c.html is absent.
    co = co_t{};
    co.asmsrc = {"boot.as"};
    co.outname = "boot";
    ov.asmlist = 0;
    main_writeReport((again / "html").c_str());
    main_closeReport();
    EXPECT_TRUE(osd_exists((again / "html/second_stage_c.html").c_str()));
    EXPECT_FALSE(osd_exists((again / "html/first_stage_c.html").c_str()));
    co = co_t{};
}

// A page that cannot be written is the run's write error and a failed
// exit, and the page node (a device) stays what it was.
TEST(Report, AFailedPageWriteFailsTheRun)
{
    ScratchDir dir;
    const std::string out = dir / "html";
    // The directory is made ahead of the report so that the node can already stand where link.html
    // will be written.
    ASSERT_EQ(osd_mkdirs(out.c_str()), 0);
    std::string reason;
    if (!surroundings::make_node(out + "/link.html", surroundings::NODE_FULL_DEVICE, &reason))
        GTEST_SKIP() << reason;
    co = co_t{};
    co.asmsrc = {"boot.as"};
    co.outname = "boot";
    // Writing happens in a child process, since the failure ends the run. The exit(0) is reached
    // only if no error stopped the report, and the predicate then rejects that status.
    EXPECT_EXIT(
        {
            main_writeReport(out.c_str());
            main_closeReport();
            exit(0);
        },
        [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; },
        "\\(413\\) write error on \"" + out + "/link.html\"");
    // A report that deleted the node and made a new file in its place would leave a regular file
    // here, not a character device.
    EXPECT_EQ(surroundings::node_kind(out + "/link.html"), unsigned(S_IFCHR));
    co = co_t{};
}

} // namespace
