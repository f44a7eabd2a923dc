// The library file: a 4-byte header, a directory of module entries with
// their global symbols, then the module bodies back to back. Every integer
// is little-endian; there is no padding. The librarian writes libraries,
// file identification probes them and the code generator reads p-code
// members: all of them take the layout and the member scramble from here.
//
//   header  u16 directory length (mod 65536), u16 module count
//   entry   u16 symbol-area size, u16 symbol count, u32 body size,
//           u32 time, module name NUL, then per symbol a type byte and
//           the name NUL (symbol-area size = sum of name length + 2)
//
// The directory length and symbol-area sizes are only hints: readers that
// need them exact measure them from the names.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    LIB_HEADER_SIZE = 4,
    LIB_ENTRY_SIZE = 12,
    LIB_BLOCK = 512,           // every copy goes through blocks of this size
    LIB_MAX_MODULE_NAME = 499, // entry header, name and NUL share one block
    LIB_MAX_SYMBOL_NAME = 511,
    LIB_MAX_MODULES = 65535,
    LIB_MAX_SYMBOL_AREA = 65535,
};

// The symbol type byte of a directory entry.
enum lib_symtype_t : uint8_t {
    LIB_SYM_DEFINED = 0,
    LIB_SYM_COMMON = 2,
    LIB_SYM_EXTERNAL = 6,
};

// Listing letters by type; types above 6 show as '?'.
inline char lib_typeLetter(unsigned type)
{
    static const char letters[] = "D?C???U";
    return type < sizeof letters - 1 ? letters[type] : '?';
}

struct lib_header_t {
    uint16_t lh_dirsize;
    uint16_t lh_count;
};

struct lib_module_t {
    uint16_t lm_symsize;
    uint16_t lm_symcount;
    uint32_t lm_size;
    uint32_t lm_time;
};

inline uint16_t lib_get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t lib_get32(const uint8_t *p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void lib_put16(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void lib_put32(uint8_t *p, uint32_t v)
{
    lib_put16(p, v);
    lib_put16(p + 2, v >> 16);
}

inline lib_header_t lib_decodeHeader(const uint8_t b[LIB_HEADER_SIZE])
{
    return {lib_get16(b), lib_get16(b + 2)};
}

inline void lib_encodeHeader(uint8_t b[LIB_HEADER_SIZE], const lib_header_t &h)
{
    lib_put16(b, h.lh_dirsize);
    lib_put16(b + 2, h.lh_count);
}

inline lib_module_t lib_decodeEntry(const uint8_t b[LIB_ENTRY_SIZE])
{
    return {lib_get16(b), lib_get16(b + 2), lib_get32(b + 4), lib_get32(b + 8)};
}

inline void lib_encodeEntry(uint8_t b[LIB_ENTRY_SIZE], const lib_module_t &m)
{
    lib_put16(b, m.lm_symsize);
    lib_put16(b + 2, m.lm_symcount);
    lib_put32(b + 4, m.lm_size);
    lib_put32(b + 8, m.lm_time);
}

// Member scramble of p-code libraries. The first line of a member (up to
// and including its first newline) stays plain. Byte k after it (k from 0)
// is combined with (LIB_SCRAMBLE_START + k) & 0xFF and with table entry
// (LIB_SCRAMBLE_START + k) % 32: the counter holds the value for the byte
// about to be combined and goes up after it. The operation undoes itself.
enum { LIB_SCRAMBLE_START = 0x5B };

inline const uint8_t *lib_scrambleTable()
{
    static const uint8_t table[32] = {
        0x3D, 0xA7, 0x19, 0xC4, 0x72, 0x0E, 0xB8, 0x55, 0xE1, 0x2A, 0x9F, 0x63, 0x07, 0xD6, 0x48, 0xBC,
        0x91, 0x34, 0xFA, 0x6E, 0x25, 0xC9, 0x80, 0x5D, 0x17, 0xEB, 0x42, 0xA3, 0x7C, 0x0B, 0xD0, 0x69,
    };
    return table;
}

// The state of one member's scramble, carried across copy blocks.
struct lib_scrambler_t {
    bool ls_inFirstLine = true;
    uint32_t ls_counter = LIB_SCRAMBLE_START;
};

// Scrambles (or unscrambles) the next n bytes of a member in place.
inline void lib_scramble(lib_scrambler_t *s, uint8_t *buf, size_t n)
{
    const uint8_t *table = lib_scrambleTable();
    for (size_t i = 0; i < n; i++) {
        if (s->ls_inFirstLine) {
            if (buf[i] == '\n')
                s->ls_inFirstLine = false;
            continue;
        }
        buf[i] ^= static_cast<uint8_t>(s->ls_counter) ^ table[s->ls_counter % 32];
        s->ls_counter++;
    }
}
