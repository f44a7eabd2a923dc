// Whole object files, each a model that reads without errors: together
// they hold every kind of content the model keeps.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "objbyteorder.h"
#include "objfixtures.h"

namespace fx {

// Finishes a bare builder under the given type, for helpers such as range_check() and listing()
// that return entries and not whole records.
inline bytes_t rec(unsigned type, const RecBytes &data)
{
    return data.record(type);
}

// One object of every kind of content the object model tests look at, in
// big-endian orders.
inline bytes_t whole_object()
{
    // Each builder made by be() points to this order, so it has to live until the records are
    // built; the finished bytes no longer need it.
    objbyteorder_t *big = objbyteorder_new();
    objbyteorder_set32(big, 3, 2, 1, 0);
    objbyteorder_set16(big, 1, 0);
    // Numbers put through be() come highest byte first: 0x12345678 as 12 34 56 78 and 0x4321 as 43
    // 21. A plain RecBytes() here would use the default order and disagree with the IDENT.
    auto be = [&] {
        RecBytes b;
        b.order = big;
        return b;
    };
    // IDENT comes first because it declares the orders in which the later numbers are read; its 3
    // and 1 must agree with big. The RELOC offsets count from the start of the TEXT record before
    // them, so entry 1 lies at 0x10 + 1 = 0x11 in code. The second entry closes with RNG, which
    // makes it a range-check.
    bytes_t out = concat({
        ident("ZEP:x18:ISA=std", 3, 1),
        be().str("").str("?a").str("?").u16(6).record(OBJ_REC_FNCONF),
        be().u16(0x30).str("code").record(OBJ_REC_PSECT),
        be().u32(0).u16(1).u16(0).u8(0).u8(2).u8(0).u8(0).str("code").str("CODE").str("").record(OBJ_REC_XPSECT),
        be().u32(0x10).str("code").raw("\x01\x02\x03\x04").record(OBJ_REC_TEXT),
        be().u16(1).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2)).str("ext")
            .u16(0).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(OBJ_CMPLX_NAME).str("a").u8(OBJ_CMPLX_RNG)
            .record(OBJ_REC_RELOC),
        be().u32(0x100).str("").raw("\xAA").record(OBJ_REC_TEXT),
        be().u32(0x12345678).u16(0x10 | OBJ_SYM_EXTERN).str("code").str("main").record(OBJ_REC_SYM),
        be().u32(0x80).u32(0x100).u16(1).u16(0).u32(0x200).str("seg").record(OBJ_REC_SEGMENT),
        be().u16(0x4321).str("main").record(OBJ_REC_SIGNAT),
        be().u8(OBJ_FNINFO_FNCALL).str("main").str("sub").u8(OBJ_FNINFO_FNSIZE).str("sub").u32(3).u32(2)
            .u8(OBJ_FNINFO_FNROOT).str("main").u8(OBJ_FNINFO_FNINDIR).str("main").u16(0x4321)
            .record(OBJ_REC_FNINFO),
        be().str("a.rlf").str("a.lst").record(OBJ_REC_LISTRELOC),
        be().u32(0x10).str("code").record(OBJ_REC_START),
        be().u16(0).record(OBJ_REC_END),
    });
    objbyteorder_free(big);
    return out;
}

// Every record type once or more, in the orders given.
inline bytes_t everything(const objbyteorder_t *order)
{
    auto b = [&] {
        RecBytes r;
        r.order = order;
        return r;
    };
    // ident() is given either 3, 1 or 0, 0, so order must be the default or fully big-endian. With
    // a mixed order the IDENT would disagree with the numbers after it.
    const bool big = !objbyteorder_isDefault(order);
    // Operands come before their operation: x and 0x12345678, ADD for their sum, LOW on that sum,
    // END to close. It starts from b() because its own builder lays out its numbers, before
    // append() joins them to the other entries.
    RecBytes complex = b();
    complex.u16(4).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_REL_COMPLEX, 2))
        .u8(OBJ_CMPLX_NAME).str("x").u8(OBJ_CMPLX_VAL).u32(0x12345678).u8(OBJ_CMPLX_ADD).u8(OBJ_CMPLX_LOW)
        .u8(OBJ_CMPLX_END);
    // The entries at 0, 2 and 4 fall within the eight bytes of the TEXT before them, and the
    // range-check goes last although its offset is 0. The sequence is not the writer's throughout:
    // START follows DABS here but SEGMENT in the writer's order, which also has no place for
    // SEGSTART and CONDEXPR. A test should therefore not expect a written copy to equal these
    // bytes.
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

// Named whole objects that read, some with errors that do not stop the
// read: the object model tests' objects and more.
inline std::vector<std::pair<std::string, bytes_t>> samples()
{
    // Copied by value so that the setters leave the shared default order alone; as a local it
    // needs no objbyteorder_free.
    objbyteorder_t big = *objbyteorder_default();
    objbyteorder_set32(&big, 3, 2, 1, 0);
    objbyteorder_set16(&big, 1, 0);
    std::string long_text;
    // The cast keeps the low eight bits, and as 7 is odd, any 256 bytes in a row hold every value
    // once, zero included. Pieces of 300 bytes thus start differently: with 0, then 2100 mod 256 =
    // 52, then 104.
    for (int i = 0; i < 1500; i++)
        long_text.push_back(static_cast<char>(i * 7));
    // Text in records of 300 bytes with relocations here and there.
    bytes_t split;
    // The 1500 bytes make five records, at 0, 300, 600, 900 and 1200, which cover the psect
    // without a gap.
    for (uint32_t at = 0; at < long_text.size(); at += 300) {
        RecBytes relocs;
        // Nine entries per record, at 1, 38 and so on up to 297, so the last, of size 2, still
        // ends inside the 300 bytes. Offsets restart with each record: 38 in the record at 600
        // means 638 in the psect.
        for (unsigned k = 1; k < 300; k += 37)
            relocs.append(named(k, OBJ_RELOC_NAME, 2, "target_symbol"));
        // RELOC entries do not name the text they apply to, so the record has to come straight
        // after its own TEXT.
        split = concat({split, text("big", at, long_text.substr(at, 300)), relocs.record(OBJ_REC_RELOC)});
    }
    bytes_t many;
    for (int i = 0; i < 60; i++) {
        const std::string n = std::to_string(i);
        // Both tests of i % 3 must agree, since XSYM carries one 16-bit field more than SYM. Round
        // 5 gives a SYM, a nameless DABS in space 1 and alignment list 5; round 6 gives an XSYM,
        // reserve_6 in space 2 and list 6. In round 0 function_0 calls itself.
        many = concat({many, segment(("segment_" + n).c_str(), i, i * 2, i * 3),
                       rec(i % 3 ? OBJ_REC_SYM : OBJ_REC_XSYM,
                           i % 3 ? RecBytes().u32(i).u16(OBJ_SYM_EXTERN).str("text").str("symbol_" + n)
                                 : RecBytes().u32(i).u16(OBJ_SYM_EXTERN).u16(i).str("text").str("symbol_" + n)),
                       rec(OBJ_REC_DABS, RecBytes().u8(i % 4).u32(i).u32(1).str(i % 2 ? "" : "reserve_" + n)),
                       fninfo(RecBytes().u8(OBJ_FNINFO_FNCALL).str("function_" + n).str("function_0")
                                  .u8(OBJ_FNINFO_FNSIGARG).u16(i).u16(i + 1)),
                       fnalign(unsigned(i % 7), {("function_" + n).c_str()})});
    }
    // Several entries sit on a boundary: "empty" has no records at all, and the last text of "text
    // far apart" fills 0xFFFFFFFE and 0xFFFFFFFF, the top of the 32-bit range. Others repeat a
    // psect with differing values, such as limits 0x100 then 0x80, or overlapping bounds 0x10 to
    // 0x20 and 0x18 to 0x30, where the order of the records is part of the case. The absolute
    // psect appears under both of its spellings, the empty name and "(abs)".
    return {
        {"empty", {}},
        {"ident and end", concat({ident(), end()})},
        {"everything", everything(objbyteorder_default())},
        {"everything big-endian", everything(&big)},
        {"text only", concat({text("p", 4, "abc"), text("", 0, "z")})},
        {"bounds only", psectbound("p", 0x10, 0x20, 0x10, 1, "BANK")},
        {"absolute text without bytes", text("", 0x20, "")},
        {"range-check without text", concat({text("p", 0, ""), rec(OBJ_REC_RELOC, range_check())})},
        {"text far apart", concat({text("p", 0, "a"), text("p", 0x10000, "b"), text("p", 0xFFFFFFFE, "yz")})},
        {"split text", split},
        {"many entries", many},
        {"listing relocations side by side",
         concat({lr_text("v="), rec(OBJ_REC_LR_RELOC, listing(2)), rec(OBJ_REC_LR_RELOC, listing(4)), lr_text("\n")})},
        {"alignment lists", concat({fnalign(2, {"a", "b"}), fnalign(7, {"c"}), fnalign(3, {"b"}), fnalign(2, {"c"})})},
        {"absolute start", start("", 0x1234)},
        {"prefixes only", fnconf("", "", "", 0)},
        {"whole object", whole_object()},
        {"conflicting classes", concat({xpsect({.name = "code", .cls = "CODE"}), xpsect({.name = "code", .cls = "ROM"})})},
        {"conflicting with", concat({xpsect({.name = "p", .with = "q", .selector = 3}),
                                     xpsect({.name = "p", .with = "r", .selector = 0})})},
        {"absolute psect records", concat({psect("", 0x80), xpsect({.name = ""}), psectlim("(abs)", 4),
                                           psectbound("", 0, 4), psect("(abs)", 0x80)})},
        {"largest limit, smallest size, widest bounds",
         concat({psectlim("p", 0x100), psectlim("p", 0x80), xpsect({.name = "p", .size = 0x200}),
                 xpsect({.name = "p", .size = 0}), xpsect({.name = "p", .size = 0x100}), psectbound("p", 0x10, 0x20),
                 psectbound("p", 0x18, 0x30)})},
        {"signature pairs", fninfo(RecBytes().u8(OBJ_FNINFO_FNSIGARG).u16(7).u16(2).u8(OBJ_FNINFO_FNSIGARG).u16(1)
                                       .u16(9).u8(OBJ_FNINFO_FNSIGARG).u16(7).u16(1))},
        {"alignment lists 7, 3, 2", concat({fnalign(7, {"f7", "f7", "shared"}), fnalign(3, {"f3", "shared"}),
                                            fnalign(2, {"f2", "shared"}), fnalign(4, {"a"}), fnalign(4, {"b", "a"})})},
        {"second IDENT differs", concat({ident("m1:a"), ident("m2:ISA=i")})},
        {"listing relocation position", concat({lr_text("ab\r\ncd"), rec(OBJ_REC_LR_RELOC, listing(4))})},
        {"spaces in ascending order",
         concat({rec(OBJ_REC_CODELIMIT, RecBytes().u8(9).u32(0x400)),
                 rec(OBJ_REC_DABS, RecBytes().u8(1).u32(0x20).u32(4).str("buf").u8(1).u32(0x30).u32(2).str("")),
                 xpsect({.name = "zeta", .space = 1}), xpsect({.name = "alpha", .space = 1}),
                 rec(OBJ_REC_CODELIMIT, RecBytes().u8(9).u32(0x200))})},
        {"function environment twice", concat({fnconf("", "?a", "?", 6), fnconf("(abs)", "?a", "?", 6)})},
    };
}

} // namespace fx
