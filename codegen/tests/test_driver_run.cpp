// The parts of a run that end the process or touch files: the interrupt
// signal and the metadata write-back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cg_main.h"
#include "metadata.h"
#include "scratch.h"

namespace {

TEST(DriverRun, InterruptEndsWith151)
{
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            cg_installSigint();
            raise(SIGINT);
        },
        testing::ExitedWithCode(151), "");
}

TEST(DriverRun, IgnoredInterruptStaysIgnored)
{
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_IGN);
            cg_installSigint();
            raise(SIGINT);
            _exit(7);
        },
        testing::ExitedWithCode(7), "");
}

TEST(DriverRun, MetadataWriteBackReplacesTheFileWhole)
{
    ScratchDir dir;
    const std::string name = dir / "m";
    write_file(name, "old");
    md_metadata_t *m = md_new();
    md_setAttribute(m, "any_heap___", 1);
    cg_writeMetadata(m, name.c_str());
    md_free(m);

    FILE *f = fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    md_metadata_t *back = md_new();
    EXPECT_TRUE(md_read(back, f));
    fclose(f);
    EXPECT_TRUE(md_hasAttribute(back, "any_heap___"));
    md_free(back);
    // No temporary file is left beside it.
    int entries = 0;
    if (DIR *d = opendir(dir.path().c_str())) {
        while (dirent *e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(entries, 1);
}

} // namespace
