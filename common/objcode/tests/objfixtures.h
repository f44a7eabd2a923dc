// Records of object-file fixtures, in the default byte orders unless a
// RecBytes with other orders is used.
#pragma once
#include <string>
#include <vector>

#include "objformat.h"
#include "recbytes.h"

namespace fx {

using bytes_t = std::vector<uint8_t>;

inline bytes_t ident(const char *machine = "m", unsigned o32_0 = 0, unsigned o16_0 = 0)
{
    // o32_0 and o16_0 of 3 and 1 give the big-endian orders.
    RecBytes b;
    // Only 3 reverses the order. Another value replaces just the first entry, so 5 gives 5, 1, 2,
    // 3, which is no longer a permutation. The 16-bit order below works alike: 1 gives 1, 0 and 5
    // gives 5, 1.
    if (o32_0 == 3)
        b.u8(3).u8(2).u8(1).u8(0);
    else
        b.u8(o32_0).u8(1).u8(2).u8(3);
    if (o16_0 == 1)
        b.u8(1).u8(0);
    else
        b.u8(o16_0).u8(1);
    return b.str(machine).u8(3).u8(11).record(OBJ_REC_IDENT);
}

inline bytes_t text(const char *psect, uint32_t offset, const std::string &bytes)
{
    return RecBytes().u32(offset).str(psect).raw(bytes).record(OBJ_REC_TEXT);
}

inline bytes_t psect(const char *name, unsigned flags)
{
    return RecBytes().u16(flags).str(name).record(OBJ_REC_PSECT);
}

// The defaults let a caller set just the fields its case is about. Designated initializers have to
// follow the declaration order, so moving a field can break calls such as {.name = "p", .with =
// "q", .selector = 3}.
struct xpsect_t {
    const char *name;
    const char *cls = "";
    const char *with = "";
    uint32_t size = 0;
    unsigned reloc = 1;
    unsigned selector = 0;
    unsigned space = 0;
    unsigned delta = 1;
    unsigned type = 0;
};

inline bytes_t xpsect(const xpsect_t &x)
{
    // The record has the numbers first and the three strings last, unlike the struct. The byte
    // between delta and type is fixed at 0.
    return RecBytes()
        .u32(x.size).u16(x.reloc).u16(x.selector).u8(x.space).u8(x.delta).u8(0).u8(x.type)
        .str(x.name).str(x.cls).str(x.with)
        .record(OBJ_REC_XPSECT);
}

inline bytes_t psectlim(const char *name, uint32_t limit)
{
    return RecBytes().u32(limit).fill(12).str(name).record(OBJ_REC_PSECTLIM);
}

inline bytes_t psectbound(const char *name, uint32_t low, uint32_t high, unsigned flags = 0, unsigned space = 0,
                          const char *cls = "")
{
    // The byte after space is fixed at 1; a record with another value there is built by hand, as
    // everything() does with 2.
    return RecBytes().u8(13).u16(flags).u32(low).u32(high).u8(space).u8(1).str(name).str(cls)
        .record(OBJ_REC_PSECTBOUND);
}

// One RELOC entry of a name kind.
inline RecBytes named(unsigned offset, unsigned kind, unsigned size, const char *name)
{
    return RecBytes().u16(offset).u8(OBJ_RELOC_TYPESIZE(kind, size)).str(name);
}

// KEY k, NAME a, NAME b, RNG as a RELOC entry of kind COMPLEX.
inline RecBytes range_check(unsigned offset = 0)
{
    return RecBytes().u16(offset).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1))
        .u8(OBJ_CMPLX_KEY).str("k").u8(OBJ_CMPLX_NAME).str("a").u8(OBJ_CMPLX_NAME).str("b").u8(OBJ_CMPLX_RNG);
}

// One LR_RELOC entry of kind NAME, size 2.
inline RecBytes listing(unsigned digits, uint32_t data = 0x1234)
{
    return RecBytes().u32(data).u8(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2)).u8(digits).str("x");
}

inline bytes_t lr_text(const std::string &text)
{
    return RecBytes().raw(text).record(OBJ_REC_LR_TEXT);
}

inline bytes_t fninfo(const RecBytes &subrecords)
{
    // One record takes a whole chain of subrecords, each starting with its own OBJ_FNINFO_ kind
    // byte.
    return subrecords.record(OBJ_REC_FNINFO);
}

inline bytes_t fnalign(unsigned list, std::initializer_list<const char *> names)
{
    RecBytes b;
    // No count of names is written: they run to the end of the record, so without names the list
    // number stands alone.
    b.u16(list);
    for (const char *n : names)
        b.str(n);
    return b.record(OBJ_REC_FNALIGN);
}

inline bytes_t fnconf(const char *psect, const char *local, const char *arg, unsigned depth)
{
    return RecBytes().str(psect).str(local).str(arg).u16(depth).record(OBJ_REC_FNCONF);
}

inline bytes_t start(const char *psect, uint32_t offset)
{
    return RecBytes().u32(offset).str(psect).record(OBJ_REC_START);
}

inline bytes_t segment(const char *name, uint32_t size, uint32_t base, uint32_t origin)
{
    // The parameters are not in record order: name is first in the call but last in the record.
    // The two 16-bit fields between base and origin stay 0.
    return RecBytes().u32(size).u32(base).u16(0).u16(0).u32(origin).str(name).record(OBJ_REC_SEGMENT);
}

inline bytes_t end()
{
    return RecBytes().u16(0).record(OBJ_REC_END);
}

} // namespace fx
