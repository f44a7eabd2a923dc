// A bounded, repeatable run of the SDB and symbol-file fuzz target over its
// own seeds (first byte 0: an SDB file, 1: a symbol file) and random edits.
//   sdb_fuzz_smoke iterations [seed-file...]
#include <string>

#include "fuzz_smoke.h"

namespace {

// The target reads the first byte with data[0] & 1 and hands the rest to the chosen reader, so the
// reader byte must come before the text. No terminating zero is added.
fuzz_smoke::bytes_t seed(char reader, const std::string &text)
{
    fuzz_smoke::bytes_t b;
    b.reserve(text.size() + 1);
    b.push_back(static_cast<uint8_t>(reader));
    for (char c : text)
        b.push_back(static_cast<uint8_t>(c));
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    // The symbol seed names fz.obj and _g because the target writes an fz.sdb that declares _g.
    // Its "12 1F4" and "14 16" rows begin with a number instead of a name, which gives the edits
    // both row forms.
    std::vector<fuzz_smoke::bytes_t> seeds = {
        seed(0, "[p AVOCET LFSROK QV8 ]\n\"1 m.c\n[v _x x `i 1 e 2 _x ]\n[v _main main `(i 1 e 0 _main ]\n{\n"
                "\"4\n[v _n n `i 1 a 2 -3 ]\n\"5\n[v _n n `*.33uc 10a a 20 -20 ]\n[v F12 count `i 1 s 2 main@count ]\n"
                "{\n[v _r r `uc 1 r 1 wreg ]\n}\n}\n12\n3\n[s S1 node 4 `*S1 next 2 0 `ui v 2 2 :3:1 ]\n"
                "[e E2 color `uc red 0 green 1 ]\n[d frameptr 4065 ]\n[a m x y=5 z ]\n[u S3 . 2 `i a 2 0 ]\n"
                "[v _t t `CS1 1 t 4 ]\n[x ignored\n"),
        seed(0, "[p ZEP14 ]\n[v _b b `b 1 e 0 @100 ]\n"),
        seed(1, "_main 1F0 0 CODE 1\n_x 20 0 ABS\n__Linit 100 0 ABS\n__Hinit 1FF 0 ABS\n12 1F4 0 CODE\n"
                "%segments\ntext 0 3FF CODE 0 0\nidata 200 27F DATA 800 1\n%locals\nfz.obj\n_g 10 0 CODE\n"
                "start.as\n_s 40 0 CODE\n14 16 1 CODE\n"),
    };
    // These are mostly characters that open, close or separate fields in the seeds. A 0 or 1
    // placed in the first byte also switches the reader.
    const fuzz_smoke::bytes_t special = {0, 1, '\n', '\r', ' ', '[', ']', '{', '}', '"', '`', '*', '.', '%',
                                         ':', '@', '-', 'a', 'e', 'v', 's', 'S', '9', 'F', 0xFF};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
