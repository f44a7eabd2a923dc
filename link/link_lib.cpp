// Libraries: the modules that define symbols undefined at the time of the
// library's scan are taken, scan after scan, and read like objects.
#include <cstring>

#include "alert.h"
#include "libformat.h"
#include "link.h"

namespace {

// Each pass decodes the library's directory again, but the choice of modules is made in pass 0 and
// kept in L.libTaken under the input's index, so later passes read the same modules. The choice
// works on the directory's symbol lists and the global symbol table alone, before a module body is
// read. Chosen bodies then go to link_readModule in directory order, whatever order they were
// chosen in.
link_state_t &L = link_state;

struct entry_t {
    std::string name;
    std::vector<std::pair<uint8_t, std::string>> syms;
    size_t body, size;
    bool cut; // its body runs past the end of the file
};

// Every pass reads the same bytes; the first reports what is wrong with them.
void cutShort()
{
    if (L.pass == 0)
        alert(507);
}

// The directory, walked by its module and symbol counts; the bodies start
// after the length walked. A cut library gives 507 once, and only what lies
// inside the file is used.
bool readDirectory(const std::vector<uint8_t> &b, std::vector<entry_t> &dir)
{
    dir.clear();
    if (b.size() < LIB_HEADER_SIZE) {
        cutShort();
        return false;
    }
    const lib_header_t h = lib_decodeHeader(b.data());
    size_t at = LIB_HEADER_SIZE;
    // Reads a zero-terminated name and moves at past the zero. Without a terminator at stays put,
    // so it never passes b.size() and the subtractions below cannot wrap.
    auto str = [&](std::string &out) {
        const void *z = at < b.size() ? memchr(b.data() + at, 0, b.size() - at) : nullptr;
        if (!z)
            return false;
        out.assign(reinterpret_cast<const char *>(b.data() + at));
        at = static_cast<const uint8_t *>(z) - b.data() + 1;
        return true;
    };
    for (unsigned i = 0; i < h.lh_count; i++) {
        if (b.size() - at < LIB_ENTRY_SIZE) {
            cutShort();
            return false;
        }
        const lib_module_t m = lib_decodeEntry(b.data() + at);
        at += LIB_ENTRY_SIZE;
        entry_t e{};
        e.size = m.lm_size;
        if (!str(e.name)) {
            cutShort();
            return false;
        }
        for (unsigned k = 0; k < m.lm_symcount; k++) {
            if (at >= b.size()) {
                cutShort();
                return false;
            }
            const uint8_t type = b[at++];
            std::string n;
            if (!str(n)) {
                cutShort();
                return false;
            }
            e.syms.emplace_back(type, std::move(n));
        }
        dir.push_back(std::move(e));
    }
    size_t body = at;
    for (entry_t &e : dir) {
        e.body = body;
        // In a 100-byte file with bodies from 60 and sizes 30, 20 and 5, the first fills 60 to 89,
        // the second is cut to the 10 bytes left, and the third is cut to nothing because body now
        // stands at the end.
        if (body > b.size() || b.size() - body < e.size) {
            cutShort();
            e.cut = true;
            e.size = body > b.size() ? 0 : b.size() - body;
            e.body = std::min(body, b.size());
            body = b.size();
            continue;
        }
        body += e.size;
    }
    return true;
}

bool isP1(const std::string &n)
{
    return n.size() >= 3 && n.compare(n.size() - 3, 3, ".p1") == 0;
}

// Scans repeat until one takes nothing, because a module taken late may need one listed earlier.
// If C is wanted, C needs B and B needs A, the order A, B, C takes C, B and A in three scans and
// ends with a fourth. Each further scan needs a module taken, so the loop ends.
void select(const link_input_t &in, const std::vector<entry_t> &dir, std::vector<bool> &taken)
{
    taken.assign(dir.size(), false);
    unsigned scans = 0;
    for (;;) {
        bool took = false;
        for (size_t i = 0; i < dir.size(); i++) {
            const entry_t &e = dir[i];
            if (isP1(e.name) || taken[i] || e.cut)
                continue;
            bool wanted = false;
            for (const auto &s : e.syms) {
                if (s.first != LIB_SYM_DEFINED)
                    continue;
                link_sym_t *g = link_findGlobal(s.second.c_str(), 0);
                // The symbol is still EXTERN after its module is chosen, since no body has been
                // read yet. LS2_TAKEN keeps a second module with the same definition from being
                // taken for it.
                if (g && link_symType(g) == OBJ_SYM_EXTERN && !(g->sy_flags2 & LS2_TAKEN)) {
                    g->sy_flags2 |= LS2_TAKEN;
                    wanted = true;
                    break;
                }
            }
            if (!wanted)
                continue;
            taken[i] = true;
            took = true;
            L.moduleIndex = uint16_t(i);
            // References are entered along with definitions, so that what this module needs can be
            // found when the remaining modules are examined.
            for (const auto &s : e.syms) {
                link_sym_t *g = link_enterGlobal(s.second.c_str(), 0);
                if (s.first == LIB_SYM_DEFINED)
                    g->sy_flags2 |= LS2_TAKEN;
            }
        }
        scans++;
        if (!took)
            break;
    }
    // The last scan takes nothing, so the alert means at least ten scans that each took a module.
    if (scans >= 11)
        alert(522, in.name.c_str());
}

} // namespace

void link_readLibrary(link_input_t &in)
{
    std::vector<entry_t> dir;
    const bool whole = readDirectory(in.bytes, dir);
    // A directory that could not be walked to its end takes no modules, though the names read so
    // far are still recorded.
    std::vector<bool> &taken = L.libTaken[L.inputIndex];
    if (L.pass == 0) {
        if (whole)
            select(in, dir, taken);
        else
            taken.assign(dir.size(), false);
        std::vector<std::string> &names = L.libModules[L.inputIndex];
        names.clear();
        for (const entry_t &e : dir)
            names.push_back(e.name);
    }
    if (L.pass == 2 && L.map)
        fprintf(L.map, "\n%s\n", in.name.c_str());
    L.curLibrary = in.name.c_str();
    for (size_t i = 0; i < dir.size() && i < taken.size(); i++) {
        if (!taken[i])
            continue;
        L.moduleIndex = uint16_t(i);
        L.curInput = dir[i].name.c_str();
        link_readModule(in.bytes.data() + dir[i].body, dir[i].size);
        // The pointer refers to a name in the local directory, which is gone after the return.
        L.curInput = nullptr;
    }
    L.curLibrary = nullptr;
}
