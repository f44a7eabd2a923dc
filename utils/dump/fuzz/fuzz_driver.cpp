// A bounded, repeatable run of the legacy-walk fuzz target: a stream with
// every record type and random edits of it.
//   dump_legacy_fuzz_smoke [iterations] [seed files...]
#include <vector>

#include "fuzz_smoke.h"
#include "objfixtures.h"

// Builds record streams for the legacy walk and hands them to the smoke runner as seeds. The
// individual record bodies are put together first and then joined with ready-made fixture records
// into two streams, a broad one and a short one, each closed by an end record.
int main(int argc, char **argv)
{
    RecBytes expr, fn, dabs, sig, sym, xsym, seg, lr, cond, bound;
    // Opcode 15 takes three operands but finds only two below it, so printing this expression also
    // reaches the empty-stack branch. Opcode 18 ends the expression itself, with no 0 byte after
    // it.
    expr.u16(4).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 1)).u8(19).str("k").u8(16).str("a").u8(3).u32(7).u8(4)
        .u8(80).str("r").u8(13).u8(15).u8(20).str("d").u8(18);
    expr.u16(8).u8(OBJ_RELOC_TYPESIZE(OBJ_RELOC_NAME, 2)).str("n");
    fn.u8(1).str("f").str("g").u8(3).str("h").u16(2).u8(4).str("f").u8(5).str("f").u32(3).u32(4).u8(8).u16(1).u16(2);
    dabs.u8(1).u32(0x20).u32(2).str("d");
    sig.u16(77).str("f");
    sym.u32(1).u16(16).str("text").str("_main").u32(2).u16(6).str("").str("_x");
    xsym.u32(1).u16(16 | 6).u16(2).str("").str("_y");
    seg.u32(1).u32(2).u16(3).u16(0).u32(4).str("s");
    lr.u32(0).u8(0).u8(0x22).u8(0).u8(144).str("z").u8(0);
    cond.u8(16).str("a").u8(16).str("b").u8(17).u8(0);
    const std::vector<fuzz_smoke::bytes_t> seeds = {
        concat({fx::ident(), fx::psect("text", 16 | 4096), fx::text("text", 0, std::string(20, 'q')),
                expr.record(OBJ_REC_RELOC), sym.record(OBJ_REC_SYM), xsym.record(OBJ_REC_XSYM),
                fx::start("text", 4), fx::xpsect({"data", "RAM", "w"}), seg.record(OBJ_REC_SEGMENT),
                sig.record(OBJ_REC_SIGNAT), fn.record(OBJ_REC_FNINFO), fx::fnconf("p", "l", "a", 3),
                fx::psectlim("text", 9), fx::lr_text("line\n"), lr.record(OBJ_REC_LR_RELOC),
                cond.record(OBJ_REC_CONDEXPR), dabs.record(OBJ_REC_DABS), fx::fnalign(1, {"f", "g"}),
                fx::psectbound("text", 1, 9, 16, 2, "CODE"), fx::end()}),
        concat({fx::ident("m", 3, 1), fx::text("p", 1, "abc"), fx::end()}),
    };
    // Read as expression opcodes, 0 and 18 end an expression, and 24 is the first without an
    // operator name.
    const fuzz_smoke::bytes_t special = {0, 1, 3, 6, 7, 16, 18, 19, 20, 23, 24, 0xFF, 0x80};
    return fuzz_smoke::run(argc, argv, seeds, special, 5000);
}
