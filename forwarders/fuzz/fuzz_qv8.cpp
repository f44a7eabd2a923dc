// A bounded, repeatable run of qv8's command-file reading over the seed
// files given and random edits of them.
//   qv8_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, '\n', '\r', '"', '\\', '-', '=', '1', '8', ' ', '\t', 0xFF};
    return fuzz_smoke::run(argc, argv, {}, special, 2000);
}
