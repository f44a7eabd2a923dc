#include <cstdio>

#include "engine_test.h"
#include "romforge_internal.h"

namespace {

using RomforgeRun = EngineTest;

TEST_F(RomforgeRun, FillChecksumAndSize)
{
    testing::internal::CaptureStdout();
    int r = run({"-FILL=w1:0xFF@0:0xF", "-CK=0-F@10g1w1", "-SIZE", "-O%D/out.hex"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 1) << messages();
    EXPECT_EQ(out, "Total data: 17 (11h) bytes\n");
    EXPECT_EQ(read_file(file("out.hex")),
              ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\n:01001000F0FF\n:00000001FF\n");
}

} // namespace
