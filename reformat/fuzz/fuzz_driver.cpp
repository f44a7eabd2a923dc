// A bounded, repeatable run of the HEX fuzz target over the seed files
// given and random edits of them.
//   hex_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, '\n', '\r', ':', 'S', '0', '1', '3', '9', 'F', 'f', ' ', 0xFF};
    return fuzz_smoke::run(argc, argv, {}, special);
}
