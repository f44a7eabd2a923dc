// The feature scan's record of the program: formatted-I/O usage of each
// file-scope symbol and the costly language features used at all.
#include <algorithm>
#include <string>
#include <vector>

#include "cg_interim.h"
#include "cg_main.h"
#include "cg_pass.h"
#include "cg_settings.h"
#include "cg_target.h"
#include "metadata.h"
#include "sym.h"

namespace {

constexpr uint64_t PF_INEXPR = 0x1000000; // a call stands inside a larger expression

// Climbs the s_outer links to level 0. The answer is null when s is null or the chain ends before
// that level, which pfDump tests for.
sym_symbol_t *fileScope(sym_symbol_t *s)
{
    while (s && s->s_level != 0)
        s = s->s_outer;
    return s;
}

} // namespace

void pfDump()
{
    md_metadata_t *md = cg_metadata;
    // Without a metadata object nothing is recorded, and mach_pfDump is not called either.
    if (!md)
        return;
    if (sym_table) {
        // Names in order, so that the file never depends on hashing.
        vec_t *keys = hash_keys(sym_table);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < vec_size(keys); i++)
            names.emplace_back(static_cast<const char *>(vec_elementAt(keys, i)));
        // names holds copies of the keys, so the vector can go before the sort.
        vec_free(keys);
        std::sort(names.begin(), names.end());
        for (const std::string &n : names) {
            sym_symbol_t *s = fileScope(symLookup(n.c_str()));
            if (!s || s->s_class != VAR || (s->s_flags2 & S2_UNREACHABLE))
                continue;
            // The printf usage comes first: a symbol with both usages gets the printf attribute
            // alone.
            if (s->s_printfuse) {
                // PF_INEXPR joins a usage that is already non-zero, so a call inside an expression
                // never makes a record by itself. The bit is stored in the symbol and stays set
                // after the dump.
                if (s->s_flags & S_CALLINEXPR)
                    s->s_printfuse |= PF_INEXPR;
                md_setPrintfAttribute(md, symName(s), s->s_printfuse);
            } else if (s->s_sfusage) {
                if (s->s_flags & S_CALLINEXPR)
                    s->s_sfusage |= PF_INEXPR;
                md_setScanfAttribute(md, symName(s), s->s_sfusage);
            }
        }
    }
    const bool minzor = (minzorFlags & (MINZOR_ON | MINZOR_ALL)) || anyMinzor;
    md_setAttribute(md, "any_reent___", anyReent ? 1 : 0);
    md_setAttribute(md, "any_heap___", anyHeap ? 1 : 0);
    md_setAttribute(md, "any_minzor___", minzor ? 1 : 0);
    md_setAttribute(md, "any_indir_calls___", int_anyIndirectCalls() ? 1 : 0);
    md_setAttribute(md, "any_duplicates___", duplicatesAllowed ? 1 : 0);
    // Unlike the 0 or 1 answers around it, this value is written as int_usedLevels returns it, and
    // addrqualMax below is likewise written unreduced.
    md_setAttribute(md, "any_interrupts___", int_usedLevels());
    md_setAttribute(md, "any_addrqual___", addrqualMax);
    md_setAttribute(md, "any_longlongs___", (longLongLevel & LONGLONG_USED) ? 1 : 0);
    mach_pfDump();
}
