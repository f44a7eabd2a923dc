// Runs run-time routines on the test core: builds one assembly program
// that calls a routine once per case of a table (its parameter area, result
// and scratch bytes defined as the compiled stack would, the routines it
// calls beside it), assembles, links and runs it, and answers each call's
// result and cycles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One call: a value per parameter (a pointer parameter's value is an
// offset into the call's block), and the block's bytes before the call.
struct rt_call_t {
    std::vector<uint64_t> args;
    std::vector<uint8_t> block;
};

struct rt_outcome_t {
    uint64_t result = 0;        // little-endian; W for a one-byte result
    std::vector<uint8_t> block; // the block after the call
    uint32_t block_address = 0; // where the block lay
    uint64_t cycles = 0;        // from the call to the return, both included
};

struct rt_run_t {
    bool ok = false;
    std::string messages; // the tools' messages, and why the run failed
    std::vector<rt_outcome_t> outcomes;
};

// Calls routine (a name of the prototype tables) once per case, in order.
// The routine's file and those it calls come from source_dir (the library's
// own sources when empty). Fails when the program does not build, a run does
// not end at the program's end, or a routine changed FSR1 or FSR2.
rt_run_t rt_run(const std::string &dir, const std::string &routine, const std::vector<rt_call_t> &calls,
                const std::string &source_dir = "");

// The assembly program for calls, as rt_run builds it (calls that fit in
// the RAM of one run); empty with the reason in *error when it cannot be made.
std::string rt_program(const std::string &routine, const std::vector<rt_call_t> &calls,
                       const std::string &source_dir, std::string *error);

// The library's source directory.
std::string rt_sourceDir();

// The sign-extended value of the low bytes of v.
int64_t rt_signed(uint64_t v, unsigned bytes);
