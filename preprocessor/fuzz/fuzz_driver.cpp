// A bounded, repeatable run of the preprocessor fuzz target over the seed
// files given and random edits of them.
//   pp_fuzz_smoke iterations seed-file...
// The first byte of a seed picks the mode (see pp_fuzz.cpp): the seeds
// begin with printable ones.
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, '\n', '\\', '#', '"', '\'', '/', '*', '?', '(', ')', ',', ';', ' ', 0xFF};
    return fuzz_smoke::run(argc, argv, {}, special);
}
