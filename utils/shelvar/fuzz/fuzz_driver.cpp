// A bounded, repeatable run of the librarian fuzz target: a few libraries
// and random edits of them.
//   shelvar_lib_fuzz_smoke [iterations] [seed files...]
#include <string>
#include <vector>

#include "fuzz_smoke.h"
#include "libformat.h"

namespace {

using fuzz_smoke::bytes_t;

// Builds small libraries in memory and hands them to the smoke runner as seeds for random edits.
// Each member_t becomes a directory entry with its symbols, and a body; library puts one header
// before the whole directory and the bodies after it, in the same order.
struct member_t {
    std::string name;
    std::vector<std::string> syms;
    std::string body;
};

bytes_t library(const std::vector<member_t> &members)
{
    bytes_t dir, bodies;
    for (const member_t &m : members) {
        bytes_t area;
        for (const std::string &s : m.syms) {
            // The first letter of a symbol string gives the type and is not part of the name:
            // D_main becomes a type byte, _main and a zero, 7 bytes, and U_ext takes 6, so their
            // area is 13.
            area.push_back(s[0] == 'U' ? LIB_SYM_EXTERNAL : LIB_SYM_DEFINED);
            area.insert(area.end(), s.begin() + 1, s.end());
            area.push_back(0);
        }
        uint8_t h[LIB_ENTRY_SIZE];
        lib_encodeEntry(h, {uint16_t(area.size()), uint16_t(m.syms.size()), uint32_t(m.body.size()), 0x5F000000});
        dir.insert(dir.end(), h, h + sizeof h);
        dir.insert(dir.end(), m.name.begin(), m.name.end());
        dir.push_back(0);
        dir.insert(dir.end(), area.begin(), area.end());
        bodies.insert(bodies.end(), m.body.begin(), m.body.end());
    }
    uint8_t h[LIB_HEADER_SIZE];
    lib_encodeHeader(h, {uint16_t(dir.size()), uint16_t(members.size())});
    bytes_t out(h, h + sizeof h);
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), bodies.begin(), bodies.end());
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The first body is given its length because a plain literal would end at its first zero byte.
    std::vector<bytes_t> seeds = {
        library({{"a.obj", {"D_main", "U_ext"}, std::string("\x02\x00\x06\x00\x00", 5)},
                 {"b.obj", {"Dbar"}, "BBBB"}}),
        library({{"x.p1", {"D_g", "D_h", "U_k"}, "Version 4.0\nabc"}}),
        library({}),
    };
    const bytes_t special = {0, 1, 2, 6, 0x0C, 0xFF, 0x7F, 0x80};
    return fuzz_smoke::run(argc, argv, seeds, special, 3000);
}
