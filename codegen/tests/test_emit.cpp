// The assembly output buffer: whole lines, the psect check before each, the
// suppressed state and growth.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cg_emit.h"
#include "cg_target.h"

namespace {

std::vector<std::string> writes;
int psectChecks;

void capture(const char *text, size_t n)
{
    writes.emplace_back(text, n);
}

void countPsect(bool)
{
    psectChecks++;
}

class EmitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emit_reset();
        suppress_output = false;
        writes.clear();
        psectChecks = 0;
        emit_setWriter(capture);
        emit_setPsectCheck(countPsect);
    }
    void TearDown() override
    {
        emit_reset();
        suppress_output = false;
    }
};

TEST_F(EmitTest, CarriageReturnKeepsOneWrite)
{
    emit("\tmovlw\t%d\r\tmovwf\t%s\n", 3, "_x");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "\tmovlw\t3\n\tmovwf\t_x\n");
    EXPECT_EQ(psectChecks, 1);
    EXPECT_EQ(emit_fill(), 0u);
}

TEST_F(EmitTest, PartLinesWaitForTheirEnd)
{
    emit("a");
    emitChar('b');
    EXPECT_TRUE(writes.empty());
    emitEndLine();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "ab\n");
}

TEST_F(EmitTest, SuppressedOutputLeavesTheBuffer)
{
    emit("kept");
    suppress_output = true;
    emit("lost\n");
    emitChar('x');
    emitEndLine();
    EXPECT_EQ(emit_fill(), 4u);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(psectChecks, 0);
    suppress_output = false;
    emit("\n");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "kept\n");
}

TEST_F(EmitTest, BufferGrowsBy256)
{
    for (int i = 0; i < 256; i++)
        emitChar('x');
    EXPECT_EQ(emit_capacity(), 256u);
    emitChar('y');
    EXPECT_EQ(emit_capacity(), 512u);
    EXPECT_EQ(emit_fill(), 257u);
}

TEST_F(EmitTest, LongTextIsWrittenWhole)
{
    const std::string text(5000, 'z');
    emit("%s\n", text.c_str());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], text + "\n");
}

// A lone text argument is taken as it is: longer than the format area, with
// a carriage return, and with line ends (one write per line); none gives
// what the library prints for it.
TEST_F(EmitTest, ALoneTextArgumentKeepsItsLines)
{
    const std::string text(5000, 'z');
    emit("%s", text.c_str());
    emit("%s", "\tmovlw\t1\r\tnop");
    EXPECT_TRUE(writes.empty());
    emit("%s", "\n\tclrf\t_y\n\tx");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], text + "\tmovlw\t1\n\tnop\n");
    EXPECT_EQ(writes[1], "\tclrf\t_y\n");
    EXPECT_EQ(psectChecks, 2);
    const char *none = writes.empty() ? "" : nullptr;
    emit("%s", none);
    emitEndLine();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], "\tx(null)\n");
}

TEST_F(EmitTest, DirectTextGoesAheadOfThePartLine)
{
    emit("\tmovlw");
    emitDirect("\tglobal\t%s\n", "_x");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "\tglobal\t_x\n");
    EXPECT_EQ(psectChecks, 0);
    // While direct, emit and emitChar bypass the buffer too.
    emit_setDirect(true);
    emit("a%d", 1);
    emitChar('\r');
    emitEndLine();
    emit_setDirect(false);
    emit("\t3\n");
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[1], "a1");
    EXPECT_EQ(writes[2], "\n");
    EXPECT_EQ(writes[3], "\n");
    EXPECT_EQ(writes[4], "\tmovlw\t3\n");
    // Nothing while suppressed; a long text whole.
    suppress_output = true;
    emitDirect("lost\n");
    suppress_output = false;
    EXPECT_EQ(writes.size(), 5u);
    const std::string text(5000, 'q');
    emitDirect("%s", text.c_str());
    EXPECT_EQ(writes.back(), text);
}

// The quick formatter gives what the library gives, cut and counted the same
// way, for the conversions it takes and for those it leaves to the library.
int viaEmit(char *out, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = emit_vformat(out, size, format, args);
    va_end(args);
    return n;
}

int viaLibrary(char *out, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}

TEST(EmitFormat, MatchesTheLibrary)
{
    const char *none = nullptr;
    const auto same = [](const char *format, auto... args) {
        for (size_t size : {size_t{64}, size_t{5}, size_t{1}}) {
            char a[64], b[64];
            memset(a, 'x', sizeof a);
            memset(b, 'x', sizeof b);
            const int na = viaEmit(a, size, format, args...);
            const int nb = viaLibrary(b, size, format, args...);
            EXPECT_EQ(na, nb) << format << " size " << size;
            EXPECT_EQ(std::string(a, sizeof a), std::string(b, sizeof b)) << format << " size " << size;
        }
    };
    same("plain text");
    same("%d|%i|%u", INT_MIN, -1, 4294967295u);
    same("%ld %lu", LONG_MIN, ULONG_MAX);
    same("%lld+%llu", LLONG_MIN, ULLONG_MAX);
    same("0%s+%c%%", "_name", 'q');
    same("[%s]", none);
    same("movlw %d\n\tmovwf %s,c", 0, "_x");
    // Left to the library: flags, widths, precisions, other conversions.
    same("%5d|%-3u|%x|%llX|%#o", 42, 7u, 255u, 0xABCull, 8u);
    same("%.2s|%ls", "abc", L"w");
}

} // namespace
