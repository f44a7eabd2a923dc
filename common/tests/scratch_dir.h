// A scratch directory that is the current directory while a test runs.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Moves each test into a fresh directory under /tmp and back again. SetUp remembers the old
// directory in old_ and the new one in root_; TearDown needs both, so a class that overrides
// either method must call this one too. The static file helpers therefore accept names relative to
// the scratch directory.
class ScratchDir : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qv8testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        char *old = getcwd(nullptr, 0);
        ASSERT_NE(old, nullptr);
        old_ = old;
        free(old);
        ASSERT_EQ(chdir(tmpl), 0);
        char *here = getcwd(nullptr, 0); // as the system spells it
        root_ = here;
        free(here);
    }
    void TearDown() override
    {
        // Go back first, so that the directory being removed is no longer the current one.
        ASSERT_EQ(chdir(old_.c_str()), 0);
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    static void write_file(const char *path, const std::string &text)
    {
        FILE *f = fopen(path, "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    static std::string read_file(const char *path)
    {
        std::string out;
        FILE *f = fopen(path, "rb");
        // An unopenable file gives the same empty result as an empty one.
        if (!f)
            return out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
        return out;
    }
    std::string root_, old_;
};
