// Shared helpers of the outliner's tests: a scratch directory per test and
// generated objects in it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "ObjGen.h"
#include "pa/PAException.h"

namespace patest {

// An object with code, symbols of every binding, and relocations in
// allocated, debug and stack-descriptor sections.
inline const char *const kSampleObject = R"(
section .text code
func main
  insn "LDI Rd,K" 0x55 0
  reloc R_QEL_CALL helper 2
  insn "CALL k" 0
  insn "CPSE Rd,Rr" 1 2
  insn "RJMP k" -1
  insn "LDS Rd,k" 3 0x100
  insn RET
end
func helper local other 4
  insn NOP
  insn RET
end
extern printf
section .data data
  byte 1 2 3
  reloc R_QEL_16 main at 0
section .debug_info debug
  word 0 0
  reloc R_QEL_32 main at 0
section .stack.descriptors progbits rel
  descriptor main
)";

class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("qelpa-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    // Writes the object or archive of a description; returns its path.
    std::string make(const std::string &name, std::string_view description) const
    {
        std::string p = path(name);
        qelgen::writeFile(p, qelgen::build(description));
        return p;
    }

private:
    std::filesystem::path dir_;
};

} // namespace patest

// Expects a statement to raise exception type T with the given message and
// raising function.
#define EXPECT_PA_THROW(statement, T, expectedMessage, expectedFunction) \
    do { \
        try { \
            statement; \
            ADD_FAILURE() << "no exception from " #statement; \
        } catch (const T &e_) { \
            EXPECT_STREQ(e_.what(), expectedMessage); \
            EXPECT_EQ(e_.function(), expectedFunction); \
        } \
    } while (0)
