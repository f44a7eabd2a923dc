// A readable view of one object for tests, and the code of a section with
// its calls to outlined functions expanded back.
#pragma once
#include <fcntl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pa/Arch.h"
#include "pa/Elf.h"

namespace patest {

using namespace pa;

struct Sym {
    std::string name;
    uint32_t value, size;
    uint8_t info, other;
    uint16_t shndx;
};

struct Rel {
    std::string section; // the section it applies to
    uint32_t offset, type, symbol;
    int32_t addend;
};

// What a test needs to see of one object.
struct ObjView {
    std::map<std::string, std::vector<uint8_t>> sections;
    std::map<std::string, uint32_t> index;
    std::vector<std::string> names; // by section index
    std::vector<Sym> symbols;
    std::vector<Rel> relocs;

    explicit ObjView(const std::string &path)
    {
        ElfFile file(path, O_RDONLY, 1);
        ElfObject obj(file, 0);
        names.resize(obj.NumSections());
        for (const ElfSection &s : SectionIterator(obj, 1)) {
            const char *name = obj.GetSectionName(s);
            names[s.index] = name ? name : "";
            index[names[s.index]] = s.index;
            auto bytes = obj.GetData(s);
            sections[names[s.index]].assign(bytes.begin(), bytes.end());
        }
        for (const SymbolEntry &e : SymbolIterator(obj)) {
            const char *name = obj.GetSymbolName(e.symtab->sh_link, e.sym.st_name);
            symbols.push_back({name ? name : "", static_cast<uint32_t>(e.sym.st_value),
                               static_cast<uint32_t>(e.sym.st_size), e.sym.st_info, e.sym.st_other,
                               e.sym.st_shndx});
        }
        for (const RelocationEntry &r : RelocationIterator(obj))
            relocs.push_back({names[r.targetSection], r.offset, r.type, r.symbol, r.addend});
    }

    const Sym *symbol(const std::string &name) const
    {
        for (const Sym &s : symbols)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    uint32_t symbolIndex(const std::string &name) const
    {
        for (size_t i = 0; i < symbols.size(); ++i)
            if (symbols[i].name == name)
                return static_cast<uint32_t>(i);
        return 0;
    }
    std::vector<Rel> relocsIn(const std::string &section) const
    {
        std::vector<Rel> r;
        for (const Rel &x : relocs)
            if (x.section == section)
                r.push_back(x);
        return r;
    }
};

// The section's code with every call to an outlined function replaced by
// the function's body (without its RET); map: new offset -> old offset of
// each instruction start, and of the section end.
struct Expanded {
    std::vector<uint8_t> bytes;
    std::map<uint32_t, uint32_t> oldOf;
};

inline Expanded expand(const ObjView &v, const std::string &section, const std::map<std::string, std::vector<uint8_t>> &bodies)
{
    Expanded e;
    const std::vector<uint8_t> &code = v.sections.at(section);
    std::map<uint32_t, std::string> calls;
    for (const Rel &r : v.relocsIn(section)) {
        if (r.type == R_QEL_CALL || r.type == R_QEL_13_PCREL) {
            const std::string &name = v.symbols[r.symbol].name;
            if (name.rfind("__pa__", 0) == 0)
                calls[r.offset] = name;
        }
    }
    for (uint32_t off = 0; off < code.size();) {
        e.oldOf[off] = static_cast<uint32_t>(e.bytes.size());
        uint32_t len = Arch::instance().instructionLength({code.data() + off, code.size() - off});
        if (auto c = calls.find(off); c != calls.end()) {
            const std::vector<uint8_t> &body = bodies.at(c->second);
            e.bytes.insert(e.bytes.end(), body.begin(), body.end() - 2);
        } else {
            e.bytes.insert(e.bytes.end(), code.begin() + off, code.begin() + off + len);
        }
        off += len;
    }
    e.oldOf[static_cast<uint32_t>(code.size())] = static_cast<uint32_t>(e.bytes.size());
    return e;
}

} // namespace patest
