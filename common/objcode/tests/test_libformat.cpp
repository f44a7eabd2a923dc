// The library layout helpers and the member scramble that the librarian and
// the p-code reader share.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "libformat.h"

namespace {

// One scrambler state runs through all blocks, so each block continues where the one before
// stopped. The last block may be shorter.
std::string scramble_in_blocks(std::string body, size_t block)
{
    lib_scrambler_t s;
    for (size_t at = 0; at < body.size(); at += block)
        lib_scramble(&s, reinterpret_cast<uint8_t *>(body.data()) + at, std::min(block, body.size() - at));
    return body;
}

TEST(LibFormat, ScrambleKeepsTheFirstLineAndUndoesItself)
{
    // The first line takes 12 bytes with its newline and stays readable. The rest is XORed, so a
    // second pass with a new state restores it.
    const std::string body = "Version 4.0\n[v _a `i 1 e ]\n";
    const std::string once = scramble_in_blocks(body, 512);
    EXPECT_EQ(once.substr(0, 12), body.substr(0, 12));
    // The first byte after the line meets the counter's start value.
    const uint8_t first = static_cast<uint8_t>(body[12]) ^ LIB_SCRAMBLE_START ^ lib_scrambleTable()[LIB_SCRAMBLE_START % 32];
    EXPECT_EQ(static_cast<uint8_t>(once[12]), first);
    EXPECT_EQ(scramble_in_blocks(once, 512), body);
    EXPECT_EQ(scramble_in_blocks("no newline at all", 512), "no newline at all");
}

TEST(LibFormat, BlockBoundariesDoNotMatter)
{
    // With 511 characters and a newline, the first line fills a 512-byte block exactly, and
    // scrambling has to start on a block boundary.
    std::string body(511, 'v');
    body += "\n";
    for (int i = 0; i < 700; i++)
        body += char(i);
    const std::string whole = scramble_in_blocks(body, body.size());
    for (size_t block : {1u, 7u, 512u})
        EXPECT_EQ(scramble_in_blocks(body, block), whole) << block;
    EXPECT_EQ(whole.substr(0, 512), body.substr(0, 512));
    EXPECT_NE(whole[512], body[512]);
}

TEST(LibFormat, EntriesAndLetters)
{
    uint8_t b[LIB_ENTRY_SIZE];
    lib_encodeEntry(b, {0x1234, 2, 0x01020304, 0xA0B0C0D0});
    // Fields are stored low byte first: 0x1234 becomes 34 12.
    const uint8_t want[LIB_ENTRY_SIZE] = {0x34, 0x12, 2, 0, 4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(std::string(b, b + sizeof b), std::string(want, want + sizeof want));
    const lib_module_t m = lib_decodeEntry(b);
    EXPECT_EQ(m.lm_size, 0x01020304u);
    EXPECT_EQ(m.lm_time, 0xA0B0C0D0u);
    // The empty string comes first so that the letters are appended as characters, not added as
    // integers.
    EXPECT_EQ(std::string() + lib_typeLetter(0) + lib_typeLetter(2) + lib_typeLetter(6) + lib_typeLetter(7) +
                  lib_typeLetter(1),
              "DCU??");
}

} // namespace
