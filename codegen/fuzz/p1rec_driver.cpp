// A bounded, repeatable run of the p1 record fuzz target over the seed
// files given and random edits of them.
//   p1rec_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {' ', '\n', '"', '`', '[', ']', '{', '}', '~', '@', 'T', 'X', '0', '2', 'e', 'P'};
    return fuzz_smoke::run(argc, argv, {}, special);
}
