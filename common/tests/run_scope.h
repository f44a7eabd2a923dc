// Test helpers for the trace and command-line tests: a scratch directory
// made the current one, file contents, and clean trace and command-line state.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "alert.h"
#include "cmdline.h"
#include "osdep.h"
#include "qvdebug.h"
#include "scratch.h"

// Runs each test in a scratch directory of its own, as the program "driver".
class RunScope : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        cwd_ = buf;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        // The private temporary directory goes below the scratch directory.
        env.set("TEMP", dir.path().c_str());
        osd_reset();
        alert_reset();
        db_reset();
        cmdline_reset();
        db_set_tool("driver");
    }
    void TearDown() override
    {
        db_reset();
        cmdline_reset();
        osd_reset();
        alert_reset();
        EXPECT_EQ(chdir(cwd_.c_str()), 0);
    }

    ScratchDir dir;
    EnvGuard env;

private:
    std::string cwd_;
};

// What the probe program reported, run after run, section by section.
struct ProbeReport {
    std::vector<std::vector<std::string>> raw, expanded, script;
};

inline ProbeReport read_probe_report(const std::string &path)
{
    ProbeReport report;
    std::string text = read_file(path);
    size_t pos = 0;
    auto take_line = [&]() {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        return line;
    };
    while (pos < text.size()) {
        std::string head = take_line();
        size_t blank = head.find(' ');
        std::string kind = head.substr(0, blank);
        size_t count = blank == std::string::npos ? 1 : std::stoul(head.substr(blank + 1));
        std::vector<std::string> items;
        for (size_t i = 0; i < count && pos < text.size(); i++) {
            size_t colon = text.find(':', pos);
            size_t len = std::stoul(text.substr(pos, colon - pos));
            items.push_back(text.substr(colon + 1, len));
            pos = colon + 1 + len + 1;
        }
        (kind == "raw" ? report.raw : kind == "expanded" ? report.expanded : report.script).push_back(items);
    }
    return report;
}
