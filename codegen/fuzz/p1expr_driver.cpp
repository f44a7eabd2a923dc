// A bounded, repeatable run of the p1 expression fuzz target over the seed
// files given and random edits of them.
//   p1expr_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {' ', '\n', '"', '-', '.', '`', '[', ';', '$', ':', '=', '*', 'U', '0', '9', 0x82};
    return fuzz_smoke::run(argc, argv, {}, special);
}
