// libelf calls that raise pa::ElfErrorExn on behalf of the named operation.
#pragma once
#include <gelf.h>
#include <libelf.h>

#include <cstdint>
#include <source_location>

#include "pa/PAException.h"

namespace pa {

// Failures carry the position of the helper's caller.
using Where = std::source_location;

[[noreturn]] inline void elfFailure(const char *call, const char *function, const Where &where)
{
    throw ElfErrorExn(call, where.file_name(), static_cast<int>(where.line()), function);
}

inline Elf_Scn *getScn(Elf *elf, size_t index, const char *function, const Where &where = Where::current())
{
    Elf_Scn *scn = elf_getscn(elf, index);
    if (!scn)
        elfFailure("elf_getscn", function, where);
    return scn;
}

inline Elf32_Shdr *getShdr(Elf_Scn *scn, const char *function, const Where &where = Where::current())
{
    Elf32_Shdr *shdr = elf32_getshdr(scn);
    if (!shdr)
        elfFailure("elf32_getshdr", function, where);
    return shdr;
}

inline Elf_Data *firstData(Elf_Scn *scn, const char *function, const Where &where = Where::current())
{
    Elf_Data *data = elf_getdata(scn, nullptr);
    if (!data)
        elfFailure("elf_getdata", function, where);
    return data;
}

inline void initLibelf(const char *function, const Where &where = Where::current())
{
    if (elf_version(EV_CURRENT) == EV_NONE)
        elfFailure("elf_version", function, where);
}

// Entry size of a table section; 0 in the header means the standard size.
inline uint32_t entrySize(const Elf32_Shdr &shdr, uint32_t standard)
{
    return shdr.sh_entsize ? shdr.sh_entsize : standard;
}

} // namespace pa
