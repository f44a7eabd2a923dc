/*
 * Compares the log that a run writes with a stored golden file. Each test runs the engine with
 * -LOGFILE pointing at run.log in the scratch directory, checks the return value, then calls
 * expectGolden(), which reads that log back through log().
 */
#include "engine_test.h"

namespace {

// The log of a run against its golden file; the scratch directory's path
// in the log reads as "%D".
class RomforgeLog : public EngineTest {
protected:
    std::string log()
    {
        std::string text = read_file(file("run.log"));
        // The search restarts from the front after each replacement and ends when the path no
        // longer occurs.
        for (size_t at; (at = text.find(dir.path())) != std::string::npos;)
            text.replace(at, dir.path().size(), "%D");
        return text;
    }
    void expectGolden(const std::string &name)
    {
        std::string golden = std::string(QV8_TEST_DATA) + "/tests/golden/" + name;
        // With QV8_UPDATE_GOLDEN set, the golden file is overwritten first, so the comparison
        // below then checks nothing new.
        if (getenv("QV8_UPDATE_GOLDEN"))
            write_file(golden, log());
        EXPECT_EQ(log(), read_file(golden)) << name;
    }
};

TEST_F(RomforgeLog, EveryReport)
{
    writeHex("a.hex", {{0x0000, {0x34, 0x12, 0x00, 0x01, 0x34, 0x12, 0x02, 0x03}}, {0x0008, {0x56, 0x78}}});
    writeHex("b.hex", {{0x0040, {0xAA, 0xBB, 0xCC, 0xDD}}});
    std::string out;
    // One run combines all the options so that a single log covers them; 9999 occurs in neither
    // input file.
    int r = runCapturing({"-LOGFILE=%D/run.log", "%D/a.hex", "%D/b.hex", "-FIND=1234@0-FF,REPLACE=ABCD",
                          "-FIND=0302@0-FFt#pair,DELETE", "-FIND=BBAA@0-FFw", "-FIND=9999@0-FF", "-SERIAL=0102@20r2",
                          "-STRING@30t7F=Hi", "-STRPACK@38=ok", "-FILL=w1:0xEE@10:0x1F", "-CK=0-F@60g1w2t00",
                          "-CK=40-43@64g-5w-4p04C11DB7", "-SIZE", "-O%D/out.hex"},
                         out);
    EXPECT_EQ(r, 1) << messages();
    expectGolden("every_report.log");
}

TEST_F(RomforgeLog, NothingWritten)
{
    std::string out;
    EXPECT_EQ(runCapturing({"-LOGFILE=%D/run.log"}, out), 1) << messages();
    expectGolden("nothing_written.log");
}

TEST_F(RomforgeLog, RowsOfOtherWidthsAndGaps)
{
    // A used range ending on a row start, and wholly unused rows between.
    std::string out;
    // At eight bytes to a row, the rows from 0x08 to 0x27 are wholly unused, and 0x30 is alone in
    // the last row.
    EXPECT_EQ(runCapturing({"-LOGFILE=%D/run.log", "-FORMAT=INHX8M,8", "-FILL=w1:1@3:5", "-FILL=w1:2@0x28:0x30",
                            "-O"},
                           out),
              1)
        << messages();
    expectGolden("rows_and_gaps.log");
}

} // namespace
