// A bounded, repeatable run of the type-string fuzz target over the seed
// files given and random edits of them.
//   typeparse_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, '*', '(', 'C', 'V', 'E', 'Q', 'S', '1', '_', 'u', 'o', '$'};
    return fuzz_smoke::run(argc, argv, {}, special);
}
