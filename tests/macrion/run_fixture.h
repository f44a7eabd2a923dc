// Runs an installed program in a scratch directory of small files.
#pragma once
#include <gtest/gtest.h>

#include <string>

struct run_result_t {
    int status;
    std::string out;
    std::string err;
};

// n bytes that are not text: zero bytes, control and high bytes, quotes.
std::string not_text(size_t n);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void write(const std::string &name, const std::string &contents);
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    // Runs zep/bin/<program> with the arguments (shell words) in the directory.
    run_result_t run(const std::string &program, const std::string &args, const std::string &input = "");
    std::string dir;
};
