// A bounded, repeatable run of the driver's file readers over the seed
// files given and random edits of them.
//   driver_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, '\n', '\r', '"', '(', ')', ';', '_', 's', ' ', '\t', 0xFF};
    return fuzz_smoke::run(argc, argv, {}, special, 1000);
}
