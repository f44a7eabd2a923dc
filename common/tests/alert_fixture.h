// A message system in its first state whose lines are collected.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alert.h"

inline std::vector<std::string> alert_captured;

inline int alert_capture(const char *line)
{
    alert_captured.push_back(line);
    return 0;
}

// For death tests, whose output is matched on standard error.
inline int alert_to_stderr(const char *line)
{
    fputs(line, stderr);
    return 0;
}

// Writes the lines, each with a newline.
inline void write_lines(const std::string &path, const std::vector<std::string> &lines)
{
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    for (const std::string &l : lines)
        fprintf(f, "%s\n", l.c_str());
    fclose(f);
}

class AlertFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *v : {"OVC_ERR_FORMAT", "OVC_WARN_FORMAT", "OVC_MSG_FORMAT"})
            unsetenv(v);
        alert_reset();
        alert_captured.clear();
        set_alert_output(alert_capture);
    }
    void TearDown() override { alert_reset(); }
    // Back to the first state, still collecting.
    void restart()
    {
        alert_reset();
        set_alert_output(alert_capture);
    }

    std::vector<std::string> &captured = alert_captured;
};
