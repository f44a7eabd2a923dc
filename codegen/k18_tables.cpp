#include "k18.h"

#include "hash.h"
#include "stringcache.h"

namespace {
hash_t *sectionToSpace;  // section name -> space name
hash_t *spaceToSections; // space name -> vector of section names
hash_t *sections;        // section name -> k18_section_t
vec_t *spaces;           // spaces of absolute sections
vec_t *sectioned;        // objects and functions given a section
} // namespace

void k18Init()
{
    if (!sectionToSpace)
        sectionToSpace = hash_new(5, hash_strhash, hash_strcmp);
    if (!spaceToSections)
        spaceToSections = hash_new(5, hash_strhash, hash_strcmp);
    if (!sections)
        sections = hash_new(23, hash_strhash, hash_strcmp);
    if (!spaces)
        spaces = vec_new();
    if (!sectioned)
        sectioned = vec_new();
}

// Also resets the section and assembler-name state, which refers to the same sections and symbols.
void k18_reset()
{
    sectionToSpace = spaceToSections = sections = nullptr;
    spaces = sectioned = nullptr;
    k18_sectionsReset();
    k18_asmNamesReset();
}

void k18EnterSection(k18_section_t *sec)
{
    k18Init();
    // The first record under a name stays; a later one with that name is ignored.
    if (!hash_haskey(sections, sec->name))
        hash_insert(sections, sec->name, sec);
}

void k18NoteSectioned(sym_symbol_t *sym)
{
    k18Init();
    if (!vec_contains(sectioned, sym))
        vec_add(sectioned, sym);
}

vec_t *k18Sectioned()
{
    return sectioned;
}

void k18MapSectionSpace(const char *section, const char *space)
{
    k18Init();
    const char *sec = strcache_dup(section);
    const char *sp = strcache_dup(space);
    // The first space mapped to a section remains the answer of k18SectionSpaceName, while the
    // section is added to the list of each space it is mapped to, once per space.
    if (!hash_haskey(sectionToSpace, sec))
        hash_insert(sectionToSpace, sec, const_cast<char *>(sp));
    auto *names = static_cast<vec_t *>(hash_lookup(spaceToSections, sp));
    if (!names) {
        names = vec_new();
        hash_insert(spaceToSections, sp, names);
    }
    if (!vec_contains(names, sec))
        vec_add(names, const_cast<char *>(sec));
}

bool k18IsMappedSpace(const char *space)
{
    return spaceToSections && hash_haskey(spaceToSections, strcache_dup(space));
}

vec_t *k18SpaceSections(const char *space)
{
    return spaceToSections ? static_cast<vec_t *>(hash_lookup(spaceToSections, strcache_dup(space))) : nullptr;
}

const char *k18SectionSpaceName(const char *section)
{
    return sectionToSpace ? static_cast<const char *>(hash_lookup(sectionToSpace, strcache_dup(section))) : nullptr;
}

k18_section_t *k18FindSection(const char *name)
{
    return sections ? static_cast<k18_section_t *>(hash_lookup(sections, strcache_dup(name))) : nullptr;
}

void k18AddSpace(sym_varspace_t *space)
{
    k18Init();
    vec_add(spaces, space);
}

// Appends to the caller's vector and skips spaces already in it, so it can be given a list that is
// partly filled.
void k18AllSpaces(vec_t *into)
{
    for (uint32_t i = 0; spaces && i < vec_size(spaces); i++)
        if (!vec_contains(into, vec_elementAt(spaces, i)))
            vec_add(into, vec_elementAt(spaces, i));
}
