// A bounded, repeatable run of the device support file reader over the
// seed files given and random edits of them.
//   devices_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, '\n', '<', '>', '/', '"', '=', '&', ' ', 'k', 'y', '1', '8', 0xFF};
    return fuzz_smoke::run(argc, argv, {}, special, 2000);
}
