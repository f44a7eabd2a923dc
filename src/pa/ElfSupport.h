// libelf calls that raise pa::ElfErrorExn on behalf of the named operation.
#pragma once
#include <gelf.h>
#include <libelf.h>

#include <cstdint>

#include "pa/PAException.h"

namespace pa {

inline Elf_Scn *getScn(Elf *elf, size_t index, const char *function)
{
    Elf_Scn *scn = elf_getscn(elf, index);
    if (!scn)
        PA_ELF_THROW_IN(function, "elf_getscn");
    return scn;
}

inline Elf32_Shdr *getShdr(Elf_Scn *scn, const char *function)
{
    Elf32_Shdr *shdr = elf32_getshdr(scn);
    if (!shdr)
        PA_ELF_THROW_IN(function, "elf32_getshdr");
    return shdr;
}

inline Elf_Data *firstData(Elf_Scn *scn, const char *function)
{
    Elf_Data *data = elf_getdata(scn, nullptr);
    if (!data)
        PA_ELF_THROW_IN(function, "elf_getdata");
    return data;
}

inline void initLibelf(const char *function)
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        PA_ELF_THROW_IN(function, "elf_version");
}

// Entry size of a table section; 0 in the header means the standard size.
inline uint32_t entrySize(const Elf32_Shdr &shdr, uint32_t standard)
{
    return shdr.sh_entsize ? shdr.sh_entsize : standard;
}

} // namespace pa
