// A bounded, repeatable run of the record-reader fuzz target for compilers
// without a fuzzing engine: seed files and random mutations of them.
//   objrec_fuzz_smoke [iterations]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileid.h"
#include "objcode.h"
#include "objdecode.h"
#include "fuzz_smoke.h"

namespace {

using fuzz_smoke::bytes_t;

// Each value is narrowed to its low 8 bits, so wider fields have to be split into bytes by the
// caller.
void put(bytes_t &b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
}

// The terminating NUL is part of the field; an empty string adds just that byte.
void put_str(bytes_t &b, const std::string &s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// Frames data as one record: its length, low byte first in both byte orders, then the type, then
// the data. The length leaves out this 3-byte header, so 300 data bytes give 0x2C, 0x01. Two bytes
// hold it, so data has to stay below 65536 bytes.
void record(bytes_t &out, unsigned type, const bytes_t &data)
{
    put(out, {int(data.size() & 0xFF), int(data.size() >> 8), int(type)});
    out.insert(out.end(), data.begin(), data.end());
}

// One stream that holds every record type once.
bytes_t seed_stream(bool big_endian)
{
    // d gathers the fields of the record being built; emit frames it into out and empties it for
    // the next one. The comma chains below run left to right, so emit has to come last in each.
    bytes_t out, d;
    auto u16 = [&](unsigned v) { big_endian ? put(d, {int(v >> 8 & 0xFF), int(v & 0xFF)}) : put(d, {int(v & 0xFF), int(v >> 8 & 0xFF)}); };
    auto u32 = [&](uint32_t v) {
        // The byte at offset k is value byte 3 - k or k: 0x200 becomes 00 00 02 00 when big-endian
        // and 00 02 00 00 otherwise.
        for (int k = 0; k < 4; k++)
            d.push_back(static_cast<uint8_t>(v >> (8 * (big_endian ? 3 - k : k))));
    };
    auto emit = [&](unsigned type) {
        record(out, type, d);
        d.clear();
    };
    // The first record declares the order that u16 and u32 write with, four entries for 32-bit
    // fields and then two for 16-bit ones. It has to lead the stream, because a reader decodes
    // later records by it.
    if (big_endian)
        put(d, {3, 2, 1, 0, 1, 0});
    else
        put(d, {0, 1, 2, 3, 0, 1});
    put_str(d, "m:a:ISA=i"), put(d, {3, 11}), emit(7);
    u16(0x10), put_str(d, "text"), emit(2);
    u32(0), u16(1), u16(0), put(d, {0, 2, 0, 0}), put_str(d, "text"), put_str(d, "CODE"), put_str(d, ""), emit(8);
    u32(0), put_str(d, "text"), put(d, {1, 2, 3, 4, 5, 6}), emit(1);
    // Three entries, starting with u16 0, 2 and 4, collect in d before the single emit, so they
    // form one record.
    u16(0), put(d, {0x22}), put_str(d, "x");
    u16(2), put(d, {0x32, 32}), put_str(d, "y"), put(d, {3}), u32(5), put(d, {4, 0});
    u16(4), put(d, {0xF1, 19}), put_str(d, "k"), put(d, {32}), put_str(d, "a"), put(d, {32}), put_str(d, "b"), put(d, {18});
    emit(3);
    u32(1), u16(0x16), put_str(d, "text"), put_str(d, "main"), emit(4);
    u32(1), u16(0x16), u16(2), put_str(d, ""), put_str(d, "s"), emit(10);
    u32(0x80), u32(0x100), u16(1), u16(0), u32(0x200), put_str(d, "seg"), emit(9);
    u16(0x1234), put_str(d, "f"), emit(11);
    put(d, {1}), put_str(d, "f"), put_str(d, "g"), put(d, {5}), put_str(d, "f"), u32(2), u32(1), put(d, {8}), u16(1), u16(2);
    emit(12);
    put_str(d, ""), put_str(d, "?a"), put_str(d, "?"), u16(3), emit(13);
    u32(4), put_str(d, "text"), emit(14);
    u32(0x100), put(d, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), put_str(d, "text"), emit(15);
    put_str(d, "a.rlf"), put_str(d, "a.lst"), emit(16);
    // Dropping the NUL that put_str added makes this record's data end at the newline.
    put_str(d, "line\r\n"), d.pop_back(), emit(17);
    u32(7), put(d, {0, 0x22, 4}), put_str(d, "x"), emit(18);
    put(d, {20}), put_str(d, "sym"), put(d, {0}), emit(19);
    put(d, {1}), u32(0x20), u32(4), put_str(d, "buf"), emit(20);
    put(d, {0}), u32(0x8000), emit(21);
    u16(0), put_str(d, "f"), put_str(d, "g"), emit(22);
    put(d, {13}), u16(0x10), u32(0x10), u32(0x20), put(d, {0, 1}), put_str(d, "text"), put_str(d, "CODE"), emit(23);
    u32(0), put_str(d, "text"), emit(5);
    u16(0), emit(6);
    return out;
}

// A library of an object module and a p1 module.
bytes_t seed_library()
{
    const bytes_t obj = seed_stream(false);
    // The p1 probe looks for the version line at the start of the module, so it comes first.
    const std::string p1 = "Version 3.2 OR-VANE Software Intermediate Code\n[v _x `i ]\n";
    bytes_t dir, out;
    auto u16 = [](bytes_t &b, size_t v) { put(b, {int(v & 0xFF), int(v >> 8 & 0xFF)}); };
    auto u32 = [&](bytes_t &b, size_t v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
    // Symbol-area size 4 is the 2 characters of "_f" plus its type byte and NUL. The body size is
    // taken from the finished module, since it tells a reader where the next body starts.
    u16(dir, 4), u16(dir, 1), u32(dir, obj.size()), u32(dir, 0), put_str(dir, "m1"), put(dir, {0}), put_str(dir, "_f");
    u16(dir, 0), u16(dir, 0), u32(dir, p1.size()), u32(dir, 0), put_str(dir, "m2");
    // The header needs the directory's length, so it is written once dir is complete: 19 bytes for
    // m1 and 15 for m2 give 34. The bodies follow in directory order, as entries hold sizes and no
    // offsets.
    u16(out, dir.size()), u16(out, 2);
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), obj.begin(), obj.end());
    out.insert(out.end(), p1.begin(), p1.end());
    return out;
}

// A 64-byte zeroed block with just the magic, the 32-bit class, little-endian data and the low
// byte of the machine field at offset 18 filled in.
bytes_t seed_elf()
{
    bytes_t b(64, 0);
    b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = 1, b[5] = 1, b[18] = 83;
    return b;
}

} // namespace

// Checks the hand-built seeds before mutating them, so an encoding mistake above ends the run with
// status 1 instead of quietly weakening its coverage.
int main(int argc, char **argv)
{
    const bytes_t streams[] = {seed_stream(false), seed_stream(true)};
    // s is a copy because fmemopen takes a non-const buffer; the originals go on to become seeds.
    for (bytes_t s : streams) {
        // Mutations start from streams that the checker and the model accept.
        objcode_t *m = objcode_new();
        FILE *f = fmemopen(s.data(), s.size(), "rb");
        bool checked = objdecode_checkStream(f, m);
        // The check has consumed the stream, so the model has to read it again from the start.
        rewind(f);
        // A true result from objcode_read is not enough: the seed must also leave the error list
        // empty.
        if (!checked || !objcode_read(m, f) || objerr_count(objcode_getErrors(m))) {
            objerr_entry_t e = objerr_get(objcode_getErrors(m), 0);
            fprintf(stderr, "seed stream refused: %s\n", objerr_toString(&e));
            return 1;
        }
        fclose(f);
        objcode_free(m);
    }
    const std::vector<bytes_t> seeds = {streams[0], streams[1], seed_library(), seed_elf()};
    bytes_t lib = seeds[2];
    FILE *f = fmemopen(lib.data(), lib.size(), "rb");
    // FILEID_LIB_BOTH is the object and p1 bits together (1 | 2 = 3), so both modules must be
    // recognised.
    if (fileid_is_library_fp(f) != FILEID_LIB_BOTH) {
        fprintf(stderr, "seed library not recognised\n");
        return 1;
    }
    fclose(f);
    // The values that select record types, lengths and flags.
    const bytes_t special = {0, 1, 2, 3, 6, 7, 18, 19, 23, 24, 32, 160, 161, 0xFF};
    return fuzz_smoke::run(argc, argv, seeds, special);
}
