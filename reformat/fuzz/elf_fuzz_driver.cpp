// A bounded, repeatable run of the ELF dump fuzz target over the seed files
// given (ELF files written by tessel) and random edits of them.
//   elf_fuzz_smoke iterations seed-file...
#include "fuzz_smoke.h"

int main(int argc, char **argv)
{
    const fuzz_smoke::bytes_t special = {0, 1, 2, 3, 0x7F, 'E', 'L', 'F', 0x28, 0x34, 0xCC, 0xFF, 0x80};
    return fuzz_smoke::run(argc, argv, {}, special);
}
