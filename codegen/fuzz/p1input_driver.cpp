// A bounded, repeatable run of the p1 input fuzz target over the seed files
// given (p1 files and libraries) and random edits of them.
//   p1input_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, 1, 0xff, '\n', ' ', '[', ']', '{', '}', '"', 'V', '.', 'p', '$'};
    return fuzz_smoke::run(argc, argv, {}, special);
}
