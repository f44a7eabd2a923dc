// Helpers of the layout-file tests: scratch files and captured messages.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "alert.h"

namespace layout_test {

// The function-local static in an inline function gives one list for the whole test program, built
// on first use.
inline std::vector<std::string> &messages()
{
    static std::vector<std::string> lines;
    return lines;
}

inline int capture(const char *line)
{
    messages().push_back(line);
    return 0;
}

// Reads bytes unchanged. A file that can't be opened gives an empty string.
inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spill(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// A final newline adds no empty entry, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
inline std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Messages go to the capture; scratch files are removed afterwards.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        alert_reset();
        // High enough that a test provoking many errors doesn't run into the limit.
        set_maxerrors(100000);
        messages().clear();
        set_alert_output(capture);
    }
    void TearDown() override
    {
        alert_reset();
        for (const std::string &f : files_)
            unlink(f.c_str());
    }

    std::string scratch(const std::string &data = "")
    {
        char name[] = "/tmp/qv8_layout_XXXXXX";
        // mkstemp creates the file under a unique name; the descriptor is closed because spill
        // reopens it by name.
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        close(fd);
        // Recorded so that TearDown can unlink it.
        files_.push_back(name);
        spill(name, data);
        return name;
    }

    // The captured messages that contain the text.
    static size_t count_messages(const std::string &text)
    {
        size_t n = 0;
        // Adds one per matching message, however often the text occurs in it.
        for (const std::string &m : messages())
            n += m.find(text) != std::string::npos;
        return n;
    }

private:
    std::vector<std::string> files_;
};

} // namespace layout_test
