// Shared set-up of the preprocessor tests: clean module state, an input made
// from a string, captured output and messages, and a small text loop that
// stands in for the program's main loop (only #define and #undef lines are
// carried out).
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ppread.h"

class PpTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Clean state again, for one case of a table.
    void fresh();

    // Makes text the main input, under the given name.
    void input(const std::string &text, const char *name = "t.c");
    // Pushes a nameless text input.
    void text_input(const std::u16string &text);
    // Runs the text loop over the input and gives what was written.
    std::string run(const std::string &text, const char *name = "t.c");
    // Reads units with get_char up to the end of the input.
    std::string read_all();
    std::string output();
    void clear_output();
    std::vector<std::string> messages() const;
    // True when a message line of that number was issued.
    bool has_message(unsigned n) const;
    std::string message(unsigned n) const;
    // A file with the given contents in this test's directory.
    std::string file(const std::string &name, const std::string &contents);
    // This test's directory (made by the first file()).
    const std::string &dir() const { return dir_; }

private:
    std::string input_text_;
    char *out_buf_ = nullptr;
    size_t out_len_ = 0;
    FILE *out_ = nullptr;
    std::string dir_;
};

// The output form of a string of units: low bytes, markers dropped.
std::string narrow(const osd_wchar_t *s);

// The unit loop of the text harness, for tests that set up inputs themselves.
void run_text_loop();
