// A bounded, repeatable run of the preprocessor fuzz target: sources that
// use every directive, and random edits of them.
//   pp_fuzz_smoke [iterations [seed files]]
#include <string>

#include "fuzz_smoke.h"

using fuzz_smoke::bytes_t;

namespace {

bytes_t seed(unsigned flags, const std::string &text)
{
    bytes_t b{static_cast<uint8_t>(flags)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string c =
        "#include \"a.h\"\n#include <b.h>\n#define F(x, y) x ## y + #x\n#define G() F(1, 2)\n"
        "#if defined(A_H) && (1 << 3) > sizeof(int) ? 1 : 0\nG() F(a, b)\n#elif 'a'\n#else\n#endif\n"
        "#ifdef F\n#undef F\n#endif\n#ifndef F\n#line 40 \"x.c\"\n# 12\n#endif\n"
        "#pragma keep G()\n#asm\n movlw 5\n#endasm x\n#assert 1\n#ident \"v\"\n#warning w\n#info i\n"
        "a ?\?= b \\\n c // line\n/* block\n */ x/**/y \"str\\\"\" 'c' 0x1Fu 1.5e+3L 12ull\n"
        "#error e\n";
    const std::string asm_text = "#define DEBUG\n  ifdef DEBUG\nifndef DEBUG\n movlw 3 ; load\n";
    const std::string lkr = "#IFDEF A\nno\n#FI\n#include \"a.h\"\n";
    const std::vector<bytes_t> seeds = {seed(0, c), seed(4, c), seed(8 | 16, c), seed(1, asm_text),
                                        seed(2, lkr), seed(3, c)};
    const bytes_t special = {0, '\n', '\\', '#', '"', '\'', '/', '*', '?', '(', ')', ',', ';', ' ', 0xFF};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
