// Times the driver's pre-link analysis: a generated library of 2,000 object
// members with 20,000 symbols (each member defines five and refers to five
// of other members), read and ordered as before every link.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libformat.h"
#include "obj.h"
#include "objcode.h"
#include "objformat.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objsym.h"
#include "objwrite.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "prelink_bench";
}

namespace {

// Builds one object in memory, writes it to a temporary file and returns the file's bytes, so the
// benchmark reads members in the form that objcode_write produces.
std::vector<uint8_t> member(int index, int members)
{
    objcode_t *o = objcode_new();
    objpsect_t *t = objcode_needPsect(o, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    const std::vector<uint8_t> text(10, 0);
    objpsect_appendText(t, text.data(), static_cast<uint32_t>(text.size()));
    for (int k = 0; k < 5; k++) {
        // With 2000 members, member 0 refers to members 1, 38, 75, 112 and 149; the modulo wraps
        // the last members round to the first. Taking symbol k of the other member makes the name
        // match one that it defines.
        const int other = (index + 1 + 37 * k) % members;
        const std::string ref = "_s" + std::to_string(other * 5 + k);
        // Five 2-byte relocations at offsets 0, 2, 4, 6 and 8 exactly cover the 10 bytes of text.
        objpsect_setTextReloc(t, static_cast<uint32_t>(2 * k), objreloc_new(o, OBJ_RELOC_NAME, 2, ref.c_str()));
        vec_add(o->symbols.list, objsym_new(ref.c_str(), OBJ_SYM_EXTERN, o));
        const std::string def = "_s" + std::to_string(index * 5 + k);
        objsym_t *s = objsym_new(def.c_str(), OBJ_SYM_NULTY, o);
        objsym_setFlags(s, OBJ_SYMF_GLOBAL);
        objsym_setPsect(s, "text");
        objsym_setValue(s, static_cast<uint32_t>(2 * k));
        vec_add(o->symbols.list, s);
    }
    FILE *f = tmpfile();
    objcode_write(o, f);
    objcode_free(o);
    // The position after writing is the file's size, so it has to be taken before the rewind.
    std::vector<uint8_t> out(static_cast<size_t>(ftell(f)));
    rewind(f);
    if (fread(out.data(), 1, out.size(), f) != out.size())
        abort();
    fclose(f);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    const int members = argc > 1 ? atoi(argv[1]) : 2000;
    // Directory and bodies grow separately because the whole directory comes before the first body
    // in the finished library.
    std::vector<uint8_t> dir, bodies;
    for (int i = 0; i < members; i++) {
        const std::vector<uint8_t> m = member(i, members);
        // The entry starts as zeros and only the member's size is filled in, at offset 4; the
        // null-terminated name follows it.
        uint8_t e[LIB_ENTRY_SIZE] = {};
        lib_put32(e + 4, static_cast<uint32_t>(m.size()));
        dir.insert(dir.end(), e, e + LIB_ENTRY_SIZE);
        const std::string name = "m" + std::to_string(i) + ".obj";
        dir.insert(dir.end(), name.begin(), name.end());
        dir.push_back(0);
        bodies.insert(bodies.end(), m.begin(), m.end());
    }
    uint8_t h[LIB_HEADER_SIZE];
    // The header holds the directory's size in bytes, then the number of members, so it can only
    // be filled once the loop has finished.
    lib_put16(h, static_cast<uint32_t>(dir.size()));
    lib_put16(h + 2, static_cast<uint32_t>(members));
    std::vector<uint8_t> lib(h, h + LIB_HEADER_SIZE);
    lib.insert(lib.end(), dir.begin(), dir.end());
    lib.insert(lib.end(), bodies.begin(), bodies.end());

    // Starts above any expected time so that the first run replaces it; the fastest run is the one
    // least disturbed by other load.
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        // The reset stays outside the timed part, and each run reads the same library image again.
        prelink_reset();
        const auto t0 = std::chrono::steady_clock::now();
        prelink_readLibrary(lib.data(), lib.size(), "bench.lib");
        prelink_arrange();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best)
            best = s;
        // The counts are printed after the time has been taken, so the output does not add to it.
        if (run == 0)
            printf("%zu symbols, %zu members reordered\n", prelink_symbols().size(),
                   prelink_memberOrder("bench.lib").size());
    }
    printf("library of %d members: %.1f ms (best of 5)\n", members, best * 1000);
    return 0;
}
