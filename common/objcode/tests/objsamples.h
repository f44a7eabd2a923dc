// Whole object files, each a model that reads without errors: together
// they hold every kind of content the model keeps.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "objbyteorder.h"
#include "objfixtures.h"

namespace fx {

inline bytes_t rec(unsigned type, const RecBytes &data)
{
    return data.record(type);
}

// Every record type once or more, in the orders given.
inline bytes_t everything(const objbyteorder_t *order)
{
    auto b = [&] {
        RecBytes r;
        r.order = order;
        return r;
    };
    const bool big = !objbyteorder_isDefault(order);
    RecBytes complex = b();
    complex.u16(4).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_REL_COMPLEX, 2))
        .u8(OBJ_CMPLX_NAME).str("x").u8(OBJ_CMPLX_VAL).u32(0x12345678).u8(OBJ_CMPLX_ADD).u8(OBJ_CMPLX_LOW)
        .u8(OBJ_CMPLX_END);
    return concat({
        ident("ZEP:x18:ISA=std", big ? 3 : 0, big ? 1 : 0),
        b().str("data").str("?a").str("?").u16(6).record(OBJ_REC_FNCONF),
        b().u8(1).u32(0x400).record(OBJ_REC_CODELIMIT),
        b().u16(0x30).str("code").record(OBJ_REC_PSECT),
        b().u32(0x800).u16(2).u16(5).u8(0).u8(2).u8(0).u8(4).str("code").str("CODE").str("data").record(OBJ_REC_XPSECT),
        b().u32(0x1000).fill(12).str("code").record(OBJ_REC_PSECTLIM),
        b().u8(13).u16(0x30).u32(0x10).u32(0x20).u8(0).u8(2).str("code").str("CODE").record(OBJ_REC_PSECTBOUND),
        b().u32(0x10).str("code").raw("\x01\x02\x03\x04\x05\x06\x07\x08").record(OBJ_REC_TEXT),
        // The writer gives relocations in offset order, so the reader attaches them so.
        b().u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_PSECT, 1)).str("data")
            .u16(2).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_BIT_NAME, 12)).str("flag")
            .append(complex)
            .u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(OBJ_CMPLX_KEY).str("k").u8(OBJ_CMPLX_NAME)
            .str("a").u8(OBJ_CMPLX_VAL).u32(9).u8(OBJ_CMPLX_RNG)
            .record(OBJ_REC_RELOC),
        b().u16(0x50).str("data").record(OBJ_REC_PSECT),
        b().u32(0).u16(1).u16(0).u8(1).u8(1).u8(0).u8(1).str("data").str("RAM").str("").record(OBJ_REC_XPSECT),
        b().u32(0x100).str("").raw("\xAA\xBB").record(OBJ_REC_TEXT),
        b().u32(0x80).u32(0x100).u16(1).u16(0).u32(0x200).str("seg")
            .u32(0x10).u32(0x300).u16(2).u16(0).u32(0x300).str("seg2").record(OBJ_REC_SEGMENT),
        b().u32(0x12345678).u16(0x10 | OBJ_SYM_EXTERN).str("code").str("main")
            .u32(4).u16(OBJ_SYM_LOCSYM).str("").str("local").record(OBJ_REC_SYM),
        b().u32(1).u16(OBJ_SYM_NULTY).u16(3).str("data").str("s").record(OBJ_REC_XSYM),
        b().u16(0x4321).str("main").record(OBJ_REC_SIGNAT),
        b().u8(OBJ_FNINFO_FNCALL).str("main").str("sub")
            .u8(OBJ_FNINFO_FNARG).str("main").str("sub2")
            .u8(OBJ_FNINFO_FNSIZE).str("sub").u32(3).u32(2)
            .u8(OBJ_FNINFO_FNROOT).str("main")
            .u8(OBJ_FNINFO_FNADDR).str("sub2")
            .u8(OBJ_FNINFO_FNINDIR).str("main").u16(0x4321)
            .u8(OBJ_FNINFO_FNINDARG).str("sub").u16(0x11)
            .u8(OBJ_FNINFO_FNBREAK).str("sub").str("sub2")
            .u8(OBJ_FNINFO_FNSIGARG).u16(1).u16(2)
            .record(OBJ_REC_FNINFO),
        b().u16(3).str("main").str("sub").record(OBJ_REC_FNALIGN),
        b().u8(0).u32(0x20).u32(4).str("buf").u8(1).u32(0x40).u32(2).str("").record(OBJ_REC_DABS),
        b().u32(0x10).str("code").record(OBJ_REC_START),
        b().u32(0).str("code").record(OBJ_REC_SEGSTART),
        b().u8(OBJ_CMPLX_DEFD).str("x").u8(OBJ_CMPLX_END).record(OBJ_REC_CONDEXPR),
        b().str("a.rlf").str("a.lst").record(OBJ_REC_LISTRELOC),
        lr_text("  0010  "),
        b().u32(0x1234).u8(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2)).u8(4).str("x").record(OBJ_REC_LR_RELOC),
        b().u32(7).u8(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_ABS, 1)).u8(2).u8(0).record(OBJ_REC_LR_RELOC),
        lr_text(" movlw x\r\n"),
        b().u16(0).record(OBJ_REC_END),
    });
}

// Named whole objects.
inline std::vector<std::pair<std::string, bytes_t>> samples()
{
    objbyteorder_t big = *objbyteorder_default();
    objbyteorder_set32(&big, 3, 2, 1, 0);
    objbyteorder_set16(&big, 1, 0);
    std::string long_text;
    for (int i = 0; i < 1500; i++)
        long_text.push_back(static_cast<char>(i * 7));
    // Text in records of 300 bytes with relocations here and there.
    bytes_t split;
    for (uint32_t at = 0; at < long_text.size(); at += 300) {
        RecBytes relocs;
        for (unsigned k = 1; k < 300; k += 37)
            relocs.append(named(k, OBJ_RELOC_NAME, 2, "target_symbol"));
        split = concat({split, text("big", at, long_text.substr(at, 300)), relocs.record(OBJ_REC_RELOC)});
    }
    bytes_t many;
    for (int i = 0; i < 60; i++) {
        const std::string n = std::to_string(i);
        many = concat({many, segment(("segment_" + n).c_str(), i, i * 2, i * 3),
                       rec(i % 3 ? OBJ_REC_SYM : OBJ_REC_XSYM,
                           i % 3 ? RecBytes().u32(i).u16(OBJ_SYM_EXTERN).str("text").str("symbol_" + n)
                                 : RecBytes().u32(i).u16(OBJ_SYM_EXTERN).u16(i).str("text").str("symbol_" + n)),
                       rec(OBJ_REC_DABS, RecBytes().u8(i % 4).u32(i).u32(1).str(i % 2 ? "" : "reserve_" + n)),
                       fninfo(RecBytes().u8(OBJ_FNINFO_FNCALL).str("function_" + n).str("function_0")
                                  .u8(OBJ_FNINFO_FNSIGARG).u16(i).u16(i + 1)),
                       fnalign(unsigned(i % 7), {("function_" + n).c_str()})});
    }
    return {
        {"empty", {}},
        {"ident and end", concat({ident(), end()})},
        {"everything", everything(objbyteorder_default())},
        {"everything big-endian", everything(&big)},
        {"text only", concat({text("p", 4, "abc"), text("", 0, "z")})},
        {"bounds only", psectbound("p", 0x10, 0x20, 0x10, 1, "BANK")},
        {"range-check without text", concat({text("p", 0, ""), rec(OBJ_REC_RELOC, range_check())})},
        {"text far apart", concat({text("p", 0, "a"), text("p", 0x10000, "b"), text("p", 0xFFFFFFFE, "yz")})},
        {"split text", split},
        {"many entries", many},
        {"listing relocations side by side",
         concat({lr_text("v="), rec(OBJ_REC_LR_RELOC, listing(2)), rec(OBJ_REC_LR_RELOC, listing(4)), lr_text("\n")})},
        {"alignment lists", concat({fnalign(2, {"a", "b"}), fnalign(7, {"c"}), fnalign(3, {"b"}), fnalign(2, {"c"})})},
        {"absolute start", start("", 0x1234)},
        {"prefixes only", fnconf("", "", "", 0)},
    };
}

} // namespace fx
