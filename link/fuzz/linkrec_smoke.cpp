// A bounded, repeatable run of the linker's record-reader fuzz target.
//   linkrec_fuzz_smoke [iterations] [seed files]
#include <string>
#include <vector>

#include "fuzz_smoke.h"

namespace {

using fuzz_smoke::bytes_t;

void record(bytes_t &out, unsigned type, const bytes_t &data)
{
    out.push_back(uint8_t(data.size() & 0xFF));
    out.push_back(uint8_t(data.size() >> 8));
    out.push_back(uint8_t(type));
    out.insert(out.end(), data.begin(), data.end());
}

bytes_t ident(std::initializer_list<uint8_t> orders, const std::string &machine, bool version)
{
    bytes_t d(orders);
    d.insert(d.end(), machine.begin(), machine.end());
    d.push_back(0);
    if (version)
        d.push_back(3), d.push_back(11);
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<bytes_t> seeds;
    bytes_t a;
    record(a, 7, ident({0, 1, 2, 3, 0, 1}, "m:A", true));
    record(a, 2, {0x10, 0, 't', 'e', 'x', 't', 0});
    record(a, 1, {0, 0, 0, 0, 't', 'e', 'x', 't', 0, 1, 2, 3});
    record(a, 6, {0, 0});
    seeds.push_back(a);
    bytes_t b;
    record(b, 7, ident({3, 2, 1, 0, 1, 0}, "m", false));
    record(b, 7, ident({0, 1, 2, 3, 0, 1}, "m:B", true));
    record(b, 4, bytes_t(509, 'x'));
    record(b, 6, {0, 0});
    seeds.push_back(b);
    const bytes_t special = {0, 1, 2, 3, 6, 7, 23, 24, 0xFD, 0xFE, 0xFF, ':'};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
