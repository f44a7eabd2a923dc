/*
 * Runs the preprocessor in memory for tests: source text comes from strings, output goes to a
 * memory stream and messages go to a list. SetUp resets the modules' global state before it
 * installs the stream as pp_output, so input must be pushed after it. A test then either drives
 * the whole text loop through run or pulls single units with read_all, and looks up messages by
 * number.
 */
#include "pp_fixture.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "alert.h"
#include "cmode.h"
#include "ppexpr.h"
#include "ppmacro.h"
#include "ppmain.h"

namespace {

// Shared by all fixtures; SetUp empties it, while TearDown leaves it alone.
std::vector<std::string> captured;

int capture(const char *line)
{
    captured.push_back(line);
    return 0;
}

} // namespace

void run_text_loop()
{
    pp_process();
}

std::string narrow(const osd_wchar_t *s)
{
    std::string out;
    for (; *s; s++)
        if (!pp_is_marker(*s))
            out += static_cast<char>(*s & 0xFF);
    return out;
}

void PpTest::SetUp()
{
    for (const char *v : {"OVC_ERR_FORMAT", "OVC_WARN_FORMAT", "OVC_MSG_FORMAT"})
        unsetenv(v);
    alert_reset();
    captured.clear();
    set_alert_output(capture);
    ppread_reset();
    ppmacro_reset();
    ppexpr_reset();
    cmode_reset();
    cmode_set("ovc");
    // A stream is still open here only if SetUp runs again without TearDown, which nulls the
    // pointer.
    if (out_) {
        fclose(out_);
        free(out_buf_);
        out_buf_ = nullptr;
    }
    out_ = open_memstream(&out_buf_, &out_len_);
    pp_output = out_;
}

void PpTest::TearDown()
{
    ppread_reset();
    ppmacro_reset();
    ppexpr_reset();
    cmode_reset();
    alert_reset();
    fclose(out_);
    free(out_buf_);
    out_ = nullptr;
    out_buf_ = nullptr;
    if (!dir_.empty()) {
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        dir_.clear();
    }
}

// Also loses the captured messages and the files made so far.
void PpTest::fresh()
{
    TearDown();
    SetUp();
}

void PpTest::input(const std::string &text, const char *name)
{
    // fmemopen reads this buffer in place, so the text is kept in a member that outlives the call.
    // Empty text uses /dev/null because a zero-length fmemopen may be refused.
    input_text_ = text;
    FILE *f = input_text_.empty() ? fopen("/dev/null", "r")
                                  : fmemopen(input_text_.data(), input_text_.size(), "r");
    ASSERT_NE(f, nullptr);
    push_main_input(f, name);
}

void PpTest::text_input(const std::u16string &text)
{
    push_text(reinterpret_cast<const osd_wchar_t *>(text.c_str()));
}

std::string PpTest::run(const std::string &text, const char *name)
{
    input(text, name);
    run_text_loop();
    return output();
}

// Markers show up as '@', where narrow drops them: PP_NOEXPAND followed by A reads as "@A".
std::string PpTest::read_all()
{
    std::string s;
    for (osd_wchar_t c; (c = get_char()) != 0;)
        s += pp_is_marker(c) ? '@' : static_cast<char>(c & 0xFF);
    return s;
}

std::string PpTest::output()
{
    // A memory stream brings its buffer pointer and length up to date only on a flush or close.
    fflush(out_);
    return std::string(out_buf_, out_len_);
}

void PpTest::clear_output()
{
    fflush(out_);
    rewind(out_);
    out_len_ = 0;
}

std::vector<std::string> PpTest::messages() const
{
    return captured;
}

bool PpTest::has_message(unsigned n) const
{
    return !message(n).empty();
}

std::string PpTest::message(unsigned n) const
{
    // The closing parenthesis keeps numbers apart: 14 looks for "(14) " and so passes over "(141)
    // ".
    std::string key = "(" + std::to_string(n) + ") ";
    for (const std::string &line : captured)
        if (line.find(key) != std::string::npos)
            return line;
    return "";
}

std::string PpTest::file(const std::string &name, const std::string &contents)
{
    // The directory is made on first use and kept until TearDown, so a test's files can include
    // each other.
    if (dir_.empty()) {
        char tmpl[] = "/tmp/pp_test_XXXXXX";
        const char *d = mkdtemp(tmpl);
        EXPECT_NE(d, nullptr);
        dir_ = d ? d : "/tmp";
    }
    std::string path = dir_ + "/" + name;
    // A name such as "sub/a.h" needs its directory "sub" made first, since fopen creates none.
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        std::string cmd = "mkdir -p '" + dir_ + "/" + name.substr(0, slash) + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    FILE *f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        fwrite(contents.data(), 1, contents.size(), f);
        fclose(f);
    }
    return path;
}
