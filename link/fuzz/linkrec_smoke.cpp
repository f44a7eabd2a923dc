// A bounded, repeatable run of the linker's record-reader fuzz target.
//   linkrec_fuzz_smoke [iterations] [seed files]
#include <string>
#include <vector>

#include "fuzz_smoke.h"

namespace {

using fuzz_smoke::bytes_t;

// Appends one framed record to out, so successive calls build a module in file order. The two
// length bytes count the data alone, not the three header bytes, and data must stay under 65536
// bytes to fit them.
void record(bytes_t &out, unsigned type, const bytes_t &data)
{
    // Low byte first, whatever byte order the module's own type 7 record states: 509 bytes of data
    // give FD 01.
    out.push_back(uint8_t(data.size() & 0xFF));
    out.push_back(uint8_t(data.size() >> 8));
    out.push_back(uint8_t(type));
    out.insert(out.end(), data.begin(), data.end());
}

// The order bytes come first, then the machine text with its zero byte. Without version the data
// stops there, so "m" gives 8 bytes, while "m:A" with version gives 12.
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
    // Two type 7 records in one module, with opposite byte orders and different machine texts.
    record(b, 7, ident({3, 2, 1, 0, 1, 0}, "m", false));
    record(b, 7, ident({0, 1, 2, 3, 0, 1}, "m:B", true));
    // No zero byte anywhere, so a string read from this data runs into its end.
    record(b, 4, bytes_t(509, 'x'));
    record(b, 6, {0, 0});
    seeds.push_back(b);
    // A module of every record the handlers act on.
    bytes_t c;
    record(c, 7, ident({0, 1, 2, 3, 0, 1}, "m:A", true));
    record(c, 2, {0x10, 0, 't', 'e', 'x', 't', 0});
    record(c, 8, {0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 't', 'e', 'x', 't', 0, 'C', 'O', 'D', 'E', 0, 0});
    record(c, 15, {0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 't', 'e', 'x', 't', 0});
    record(c, 23, {13, 0x94, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 'c', 'f', 'g', 0, 0});
    record(c, 11, {0x34, 0x12, '_', 'f', 0});
    record(c, 20, {0, 0, 1, 0, 0, 16, 0, 0, 0, '_', 'd', 0, 1, 8, 1, 0, 0, 4, 0, 0, 0, 0});
    record(c, 21, {1, 0, 0x20, 0, 0});
    record(c, 4, {0, 0, 0, 0, 0x10, 0, 't', 'e', 'x', 't', 0, '_', 'f', 0, 1, 0, 0, 0, 5, 0, 0, 'x', '.', 'c', 0,
                  2, 0, 0, 0, 4, 0, 't', 'e', 'x', 't', 0, '1', '2', 0, 1, 0, 0, 0, 0, 0, 't', 'e', 'x', 't', 0,
                  'l', '1', 0});
    record(c, 19, {20, '_', 'f', 0, 0});
    record(c, 1, {0, 0, 0, 0, 't', 'e', 'x', 't', 0, 0, 0, 0, 0, 0, 0});
    // Refers to text and _f, which earlier records introduce, and follows the type 1 record whose
    // six zero bytes it can patch.
    record(c, 3, {0, 0, 0x12, 't', 'e', 'x', 't', 0, 2, 0, 0x34, 3, 5, 0, 0, 0, 3, 7, 0, 0, 0, 5, 18, 4, 0, 0x01, 0,
                  0, 0x22, '_', 'f', 0});
    record(c, 5, {0, 0, 0, 0, 't', 'e', 'x', 't', 0});
    record(c, 14, {2, 0, 0, 0, 't', 'e', 'x', 't', 0});
    record(c, 6, {0, 0});
    seeds.push_back(c);
    // jmptab has 24 rows, so 23 is the last type with a row and 24 the first without.
    const bytes_t special = {0, 1, 2, 3, 6, 7, 23, 24, 0xFD, 0xFE, 0xFF, ':'};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
