// A bounded, repeatable run of the name/address file fuzz target.
//   nameaddr_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, ' ', '\t', '\n', '\r', '_', 'F', 'x', '0', '9'};
    return fuzz_smoke::run(argc, argv, {}, special);
}
