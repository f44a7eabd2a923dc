// A bounded, repeatable run of the Intel HEX reader's fuzz target for
// compilers without a fuzzing engine; the seeds are the files given.
//   ihex_read_fuzz_smoke [iterations] seed...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    // The characters that make and break records.
    const fuzz_smoke::bytes_t special = {':', '0', '1', '2', '3', '4', '5', '6', 'F', 'f', 'G', ' ', '\r', '\n', 0};
    return fuzz_smoke::run(argc, argv, {}, special);
}
