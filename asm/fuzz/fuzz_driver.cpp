// A bounded, repeatable run of the lexer fuzz target: seed sources of
// every notation, and random mutations of them.
//   aslex_fuzz_smoke [iterations] [seed files]
#include <string>
#include <vector>

#include "fuzz_smoke.h"

namespace {

// The first byte of each seed is the target's control byte, not source text. Its low four bits,
// taken modulo 12, pick the lexer mode; 0x10 turns the macro reader on, 0x20 also pushes the input
// as text, 0x40 makes m a macro name and 0x80 selects lmasm.
fuzz_smoke::bytes_t seed(uint8_t control, const std::string &text)
{
    fuzz_smoke::bytes_t b = {control};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = "start:\tbra start ; loop\n"
                                "\tmovlw 0x1F\n\tmovwf $1F, c\n\tdw 17o, 101B, %101, 0b101, 12f, 3b\n"
                                "\tdb \"text\", 'x', \"open\n#10 + 1Fh - @7\n\tdf 1.5, 1e3, 2E-2\n"
                                "_x equ __badram << 2 <> 3 >= 4\r\n\taddwf [x], w, a\n";
    const std::string lmasm = "\tmovlw H'1F' + B'101' - D'10' * O'17' / .10\n\tdb A'str'\n";
    const std::string escapes = "m equ 1\n\x7f\x01 and \x7f\x02\n\x7f";
    // Control 0xA0 is 0x80 plus 0x20. Control 11 selects mode 0 with the psect context, while 13
    // wraps round to index 1 of the table, which is mode 2.
    std::vector<fuzz_smoke::bytes_t> seeds = {
        seed(0, program), seed(2, program), seed(0x80, lmasm), seed(0xA0, escapes), seed(0x40, "m equ 3\nm x\n"),
        seed(3, "list q, p=18f452\n"),
        seed(0x10, "m macro p1, c\n\tlocal l\nl: p1 c @3 &x \"s\\\"\" ;; gone\n\tendm\nm <1,!>>, 2\nm\n"),
        seed(0x10, "rept 3\nirpc ch, abc\nv&ch\nendm\nendm\nirp v, 1, <2, 3>\nd v\nendm\n"),
        seed(0x10, "r macro\nr\nendm\nr\n"), seed(11, "psect text,class=CODE,with=data,config\n"), seed(13, "\"a\\\"b\"\n"),
    };
    // 0x7F leads the argument escapes, as in the escapes seed.
    const fuzz_smoke::bytes_t special = {0, '\n', '\r', '\'', '"', ';', '#', '$', '@', '%', '.', '0', 'b', 'x',
                                         'e', 'E', '+', '-', 0x7F, 0xFF, ' ', '<', '>', '!', '&', '@'};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
