#include <gtest/gtest.h>

#include <string>

#include "fileid.h"
#include "../../tests/scratch_fixture.h"
#include "../../tests/trace_capture.h"

namespace {

class CopyFile : public InScratchDir {};

TEST_F(CopyFile, CopiesOverTheDestination)
{
    std::string text(1500, 'x');
    text += "\nlast line\n";
    write_file("src", text);
    write_file("dst", "older and longer than nothing");
    TraceCapture trace;
    EXPECT_EQ(copyfile("src", "dst"), 1);
    EXPECT_EQ(read_file("dst"), text);
    EXPECT_EQ(trace.lines(), (std::vector<std::string>{"source file \"src\", destination \"dst\"",
                                                       "file \"src\" was successfully copied to \"dst\""}));
}

TEST_F(CopyFile, Failures)
{
    write_file("src", "data");
    struct {
        const char *source, *destination;
        const char *trace;
    } cases[] = {
        {nullptr, "dst", nullptr},
        {"src", nullptr, nullptr},
        {"src", "src", "source and destination files seem to be the same"},
        {"missing", "dst", "could not open source file \"missing\", error: 2"},
        {"src", "no/dir/dst", "could not open destination file \"no/dir/dst\", error: 2"},
    };
    for (const auto &c : cases) {
        TraceCapture trace;
        EXPECT_EQ(copyfile(c.source, c.destination), 0) << (c.trace ? c.trace : "null name");
        std::vector<std::string> lines = trace.lines();
        if (c.trace) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.trace);
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    EXPECT_EQ(read_file("src"), "data");

    // A destination that cannot take the data.
    write_file("big", std::string(100000, 'y'));
    EXPECT_EQ(copyfile("big", "/dev/full"), 0);
}

} // namespace
