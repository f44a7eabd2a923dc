// A p1 library in memory, laid out and scrambled as the librarian stores it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "libformat.h"

struct p1mod_t {
    std::string name;              // "a.p1"
    std::vector<std::string> defs; // names the module defines
    std::string text;              // the plain p1 text, version line first
    std::vector<std::string> refs = {}; // names it only uses
};

inline std::string p1Scrambled(std::string text)
{
    lib_scrambler_t s;
    lib_scramble(&s, reinterpret_cast<uint8_t *>(text.data()), text.size());
    return text;
}

inline std::string p1Library(const std::vector<p1mod_t> &mods)
{
    std::string dir, bodies;
    for (const p1mod_t &m : mods) {
        std::string syms;
        for (const std::string &d : m.defs)
            syms += std::string(1, char(LIB_SYM_DEFINED)) + d + '\0';
        for (const std::string &r : m.refs)
            syms += std::string(1, char(LIB_SYM_EXTERNAL)) + r + '\0';
        uint8_t entry[LIB_ENTRY_SIZE];
        lib_encodeEntry(entry, {uint16_t(syms.size()), uint16_t(m.defs.size() + m.refs.size()),
                                uint32_t(m.text.size()), 0});
        dir += std::string(reinterpret_cast<char *>(entry), LIB_ENTRY_SIZE) + m.name + '\0' + syms;
        bodies += p1Scrambled(m.text);
    }
    uint8_t head[LIB_HEADER_SIZE];
    lib_encodeHeader(head, {uint16_t(dir.size()), uint16_t(mods.size())});
    return std::string(reinterpret_cast<char *>(head), LIB_HEADER_SIZE) + dir + bodies;
}
