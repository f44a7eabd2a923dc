// The parts of a run that end the process or touch files: the ending
// signals and the metadata write-back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cg_main.h"
#include "cg_sdb.h"
#include "metadata.h"
#include "scratch.h"

namespace {

TEST(DriverRun, InterruptEndsWith151)
{
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            cg_installSignals();
            raise(SIGINT);
        },
        testing::ExitedWithCode(151), "");
}

TEST(DriverRun, IgnoredInterruptStaysIgnored)
{
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_IGN);
            cg_installSignals();
            raise(SIGINT);
            _exit(7);
        },
        testing::ExitedWithCode(7), "");
}

int entriesIn(const std::string &path)
{
    int entries = 0;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            entries += e->d_name[0] != '.';
        closedir(d);
    }
    return entries;
}

// A run ended while an output is half written leaves neither the output
// nor its temporary: SIGINT with 151, the others by the signal itself.
TEST(DriverRun, EndingSignalsRemoveTheOutputTemporaries)
{
    for (int sig : {SIGINT, SIGTERM, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        ScratchDir dir;
        const std::string name = dir / "t.sdb";
        EXPECT_EXIT(
            {
                signal(sig, SIG_DFL);
                cg_installSignals();
                if (!osd_output_open(&sdb_state.out, name.c_str(), "w"))
                    _exit(3);
                fputs("half", sdb_state.out.o_stream);
                fflush(sdb_state.out.o_stream);
                raise(sig);
                _exit(7);
            },
            [sig](int status) {
                return sig == SIGINT ? WIFEXITED(status) && WEXITSTATUS(status) == 151
                                     : WIFSIGNALED(status) && WTERMSIG(status) == sig;
            },
            "");
        EXPECT_EQ(entriesIn(dir.path()), 0);
    }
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
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

} // namespace
