/*
 * Computes SHA-1 and SHA-256 digests of memory, streams and files, and uses SHA-256 to write, read
 * and check manifests of directory trees. A context goes through init, some updates and final;
 * these feed 64-byte blocks to a block function that runs SHA-NI instructions or portable code,
 * depending on a cached processor probe and a switch. The file functions push a descriptor through
 * the same contexts and end the program when a file cannot be opened or read. The manifest
 * functions walk a tree in sorted order, hash its regular files and write one line for each, which
 * the parser splits again for the checks.
 */
#include "shahash.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "alloc.h"
#include "fileid.h"
#include "osdep.h"
#include "osdep_path.h"
#include "stringcache.h"
#include "vector.h"

#if defined(__x86_64__) || defined(__i386__)
// Only x86 builds compile the SHA-NI routines; elsewhere the probe answers false and the portable
// code does all the work.
#define SHAHASH_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// Entry i belongs to round i. The SHA-NI code loads four neighbours at once from K256 + 4 * g, so
// the order and the gapless layout both matter.
const uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// One constant for twenty rounds each: round 45 uses entry 45 / 20 = 2. sha1_init copies them into
// the context, where the portable code reads them; the SHA-NI instructions have their own built
// in.
const uint32_t K1[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

// n must lie between 1 and 31, because a shift by 32 is undefined for a 32-bit value. The same
// holds for rotl.
inline uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Going byte by byte makes the result independent of host byte order and alignment: 61 62 63 80
// (hex) gives 0x61626380. The cast comes before the shift because a promoted int could overflow at
// 24 bits.
inline uint32_t load_be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void store_be32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Updates the eight state words in place for each 64-byte block; with zero blocks the state stays
// as it is.
void sha256_blocks_portable(uint32_t *state, const uint8_t *p, size_t blocks)
{
    for (; blocks; blocks--, p += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; i++)
            w[i] = load_be32(p + 4 * i);
        // Stretches the 16 message words to 64, each built from four earlier ones: w[16] comes
        // from w[0], w[1], w[9] and w[14].
        for (int i = 16; i < 64; i++) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; i++) {
            uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K256[i] + w[i];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The order from h down to a matters: each variable must take its neighbour's old
            // value before that neighbour is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the state, rather than replacing it, chains this block to the ones before. The
        // sums are meant to wrap at 32 bits.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// Has the same shape as the SHA-256 routine, with five state words and 80 rounds. The round
// constants come from the caller through k.
void sha1_blocks_portable(uint32_t *state, const uint32_t *k, const uint8_t *p, size_t blocks)
{
    for (; blocks; blocks--, p += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; i++)
            w[i] = load_be32(p + 4 * i);
        // The first derived word, w[16], is w[13] ^ w[8] ^ w[2] ^ w[0] rotated left by one bit.
        for (int i = 16; i < 80; i++)
            w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; i++) {
            uint32_t f;
            // Rounds 0 to 19 let b choose between c and d, rounds 40 to 59 take the majority of
            // the three, and the two remaining stretches take their parity.
            if (i < 20)
                f = (b & c) | (~b & d);
            else if (i < 40 || i >= 60)
                f = b ^ c ^ d;
            else
                f = (b & c) | (b & d) | (c & d);
            uint32_t t = rotl(a, 5) + f + e + k[i / 20] + w[i];
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = t;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#ifdef SHAHASH_X86

// Lets a single function use these instructions while the rest of the program keeps its normal
// target. Such a function may run only after cpu_has_sha_ni has said yes.
#define SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds of SHA-256 on the message words in w; after the rounds the
// schedule moves on: msg2 finishes the words of the group after next,
// msg1 starts those three groups ahead.
#define SHA256_GROUP(g, w, wprev, wnext)                                                          \
    do {                                                                                          \
        if ((g) < 4)                                                                              \
            w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * (g))), \
                                 mask);                                                           \
        __m128i m = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i *>(K256 + 4 * (g)))); \
        s1 = _mm_sha256rnds2_epu32(s1, s0, m);                                                    \
        if ((g) >= 3 && (g) <= 14) {                                                              \
            wnext = _mm_add_epi32(wnext, _mm_alignr_epi8(w, wprev, 4));                           \
            wnext = _mm_sha256msg2_epu32(wnext, w);                                               \
        }                                                                                         \
        m = _mm_shuffle_epi32(m, 0x0E);                                                           \
        s0 = _mm_sha256rnds2_epu32(s0, s1, m);                                                    \
        if ((g) >= 1 && (g) <= 12)                                                                \
            wprev = _mm_sha256msg1_epu32(wprev, w);                                               \
    } while (0)

// Gives the same state as the portable routine. The round instructions want the state as ABEF and
// CDGH, so it is rearranged once before the loop and back once after it, not for each block.
SHA_TARGET void sha256_blocks_ni(uint32_t *state, const uint8_t *p, size_t blocks)
{
    // Reverses the bytes within each 32-bit lane, since message words are big-endian and x86 loads
    // little-endian.
    const __m128i mask = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
    __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4));
    // The lane names in these remarks are written from the highest lane down to the lowest.
    t = _mm_shuffle_epi32(t, 0xB1);            // CDAB
    s1 = _mm_shuffle_epi32(s1, 0x1B);          // EFGH
    __m128i s0 = _mm_alignr_epi8(t, s1, 8);    // ABEF
    s1 = _mm_blend_epi16(s1, t, 0xF0);         // CDGH
    for (; blocks; blocks--, p += 64) {
        __m128i save0 = s0, save1 = s1;
        // The zeros never reach a round: groups 0 to 3 load w0 to w3 from the block before
        // anything reads them.
        __m128i w0 = _mm_setzero_si128(), w1 = w0, w2 = w0, w3 = w0;
        // The four registers take turns as a ring: group g works on register g % 4, with its
        // neighbours as wprev and wnext. Group 3, for example, completes words 16 to 19 in w0,
        // just in time for group 4.
        SHA256_GROUP(0, w0, w3, w1);
        SHA256_GROUP(1, w1, w0, w2);
        SHA256_GROUP(2, w2, w1, w3);
        SHA256_GROUP(3, w3, w2, w0);
        SHA256_GROUP(4, w0, w3, w1);
        SHA256_GROUP(5, w1, w0, w2);
        SHA256_GROUP(6, w2, w1, w3);
        SHA256_GROUP(7, w3, w2, w0);
        SHA256_GROUP(8, w0, w3, w1);
        SHA256_GROUP(9, w1, w0, w2);
        SHA256_GROUP(10, w2, w1, w3);
        SHA256_GROUP(11, w3, w2, w0);
        SHA256_GROUP(12, w0, w3, w1);
        SHA256_GROUP(13, w1, w0, w2);
        SHA256_GROUP(14, w2, w1, w3);
        SHA256_GROUP(15, w3, w2, w0);
        s0 = _mm_add_epi32(s0, save0);
        s1 = _mm_add_epi32(s1, save1);
    }
    // Undoes the rearrangement, so that the stored state has the plain A to H order the portable
    // code and sha256_final expect.
    t = _mm_shuffle_epi32(s0, 0x1B);           // FEBA
    s1 = _mm_shuffle_epi32(s1, 0xB1);          // DCHG
    s0 = _mm_blend_epi16(t, s1, 0xF0);         // DCBA
    s1 = _mm_alignr_epi8(s1, t, 8);            // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), s1);
}

// Four rounds of SHA-1 (round function g / 5) on the words in w, with the
// schedule moved on as for SHA-256; ea carries E into the rounds and eb
// keeps the state for the next group's E.
#define SHA1_GROUP(g, ea, eb, w, wprev, wnext, wnext2)                                            \
    do {                                                                                          \
        if ((g) < 4)                                                                              \
            w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * (g))), \
                                 mask);                                                           \
        if ((g) == 0)                                                                             \
            ea = _mm_add_epi32(ea, w);                                                            \
        else                                                                                      \
            ea = _mm_sha1nexte_epu32(ea, w);                                                      \
        eb = abcd;                                                                                \
        if ((g) >= 3 && (g) <= 18)                                                                \
            wnext = _mm_sha1msg2_epu32(wnext, w);                                                 \
        abcd = _mm_sha1rnds4_epu32(abcd, ea, (g) / 5);                                            \
        if ((g) >= 1 && (g) <= 16)                                                                \
            wprev = _mm_sha1msg1_epu32(wprev, w);                                                 \
        if ((g) >= 2 && (g) <= 17)                                                                \
            wnext2 = _mm_xor_si128(wnext2, w);                                                    \
    } while (0)

// Needs no constants from the context: the instruction picks function and constant from the group
// number divided by 5. Group 7, which is rounds 28 to 31, uses function 1.
SHA_TARGET void sha1_blocks_ni(uint32_t *state, const uint8_t *p, size_t blocks)
{
    // Reverses all 16 bytes, not just those within a lane, because the SHA-1 instructions want the
    // earliest word in the highest lane. The state is reversed for the same reason.
    const __m128i mask = _mm_set_epi64x(0x0001020304050607ULL, 0x08090a0b0c0d0e0fULL);
    __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    // E travels in the highest lane, the one the SHA-1 instructions read it from; the final
    // extract takes it from lane 3 again.
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0), e1;
    for (; blocks; blocks--, p += 64) {
        __m128i save_abcd = abcd, save_e = e0;
        __m128i w0 = _mm_setzero_si128(), w1 = w0, w2 = w0, w3 = w0;
        // e0 and e1 swap roles from group to group: one feeds the rounds while the other keeps the
        // state from which the next E is derived. Group 0 adds E as it stands, as there is no
        // earlier group to derive it from.
        SHA1_GROUP(0, e0, e1, w0, w3, w1, w2);
        SHA1_GROUP(1, e1, e0, w1, w0, w2, w3);
        SHA1_GROUP(2, e0, e1, w2, w1, w3, w0);
        SHA1_GROUP(3, e1, e0, w3, w2, w0, w1);
        SHA1_GROUP(4, e0, e1, w0, w3, w1, w2);
        SHA1_GROUP(5, e1, e0, w1, w0, w2, w3);
        SHA1_GROUP(6, e0, e1, w2, w1, w3, w0);
        SHA1_GROUP(7, e1, e0, w3, w2, w0, w1);
        SHA1_GROUP(8, e0, e1, w0, w3, w1, w2);
        SHA1_GROUP(9, e1, e0, w1, w0, w2, w3);
        SHA1_GROUP(10, e0, e1, w2, w1, w3, w0);
        SHA1_GROUP(11, e1, e0, w3, w2, w0, w1);
        SHA1_GROUP(12, e0, e1, w0, w3, w1, w2);
        SHA1_GROUP(13, e1, e0, w1, w0, w2, w3);
        SHA1_GROUP(14, e0, e1, w2, w1, w3, w0);
        SHA1_GROUP(15, e1, e0, w3, w2, w0, w1);
        SHA1_GROUP(16, e0, e1, w0, w3, w1, w2);
        SHA1_GROUP(17, e1, e0, w1, w0, w2, w3);
        SHA1_GROUP(18, e0, e1, w2, w1, w3, w0);
        SHA1_GROUP(19, e1, e0, w3, w2, w0, w1);
        // After group 19, e0 holds the state from before that group. This step derives the last E
        // from it and adds the E the block started with, so save_e must still be untouched.
        e0 = _mm_sha1nexte_epu32(e0, save_e);
        abcd = _mm_add_epi32(abcd, save_abcd);
    }
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), abcd);
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

// Asks for SSSE3 and SSE4.1 as well as the SHA bit, because the byte shuffles, blends and the
// final extract depend on them.
bool cpu_has_sha_ni()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1))
        return false;
    // __cpuid_count does not check the leaf number, so the highest supported leaf is asked for
    // first. Without leaf 7 its answer would not describe the SHA bit.
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_SHA) != 0;
}

#else

bool cpu_has_sha_ni()
{
    return false;
}

#endif

int sha_ni_present = -1; // unknown until first asked
// Kept apart from the probe result, so that switching the instructions off and on again does not
// touch what is known of the processor.
bool sha_ni_allowed = true;

inline bool use_sha_ni()
{
    return sha_ni_allowed && shahash_has_sha_ni();
}

void sha256_blocks(uint32_t *state, const uint8_t *p, size_t blocks)
{
#ifdef SHAHASH_X86
    if (use_sha_ni())
        return sha256_blocks_ni(state, p, blocks);
#endif
    sha256_blocks_portable(state, p, blocks);
}

// Takes the whole context, unlike sha256_blocks, because the portable code also needs ctx->k. That
// lets it be passed to update and finish directly.
void sha1_blocks(sha1_ctx_t *ctx, const uint8_t *p, size_t blocks)
{
#ifdef SHAHASH_X86
    if (use_sha_ni())
        return sha1_blocks_ni(ctx->state, p, blocks);
#endif
    sha1_blocks_portable(ctx->state, ctx->k, p, blocks);
}

// Feeds len bytes: whole blocks straight from the input, the rest through
// the context's block buffer.
template <class Ctx, class Blocks>
void update(Ctx *ctx, const uint8_t *p, uint64_t len, Blocks blocks)
{
    // With 10 bytes buffered and 200 arriving, 54 fill the buffer and are hashed, 128 go straight
    // from the input as two blocks, and 18 stay buffered.
    while (len) {
        // The direct way is open only while the buffer is empty; otherwise later bytes would be
        // hashed ahead of the buffered ones.
        if (ctx->datalen == 0 && len >= 64) {
            uint64_t n = len / 64;
            blocks(ctx, p, size_t(n));
            // bitlen counts hashed blocks only. finish adds the bytes still in the buffer.
            ctx->bitlen += 512 * n;
            p += 64 * n;
            len -= 64 * n;
            continue;
        }
        // The minimum is taken in 64 bits before narrowing, so a length beyond 4 GiB is not cut
        // down first.
        uint32_t take = uint32_t(std::min<uint64_t>(64 - ctx->datalen, len));
        memcpy(ctx->data + ctx->datalen, p, take);
        ctx->datalen += take;
        p += take;
        len -= take;
        // A full buffer is hashed at once, so datalen is below 64 between calls. finish relies on
        // that for room for its 0x80 byte.
        if (ctx->datalen == 64) {
            blocks(ctx, ctx->data, 1);
            ctx->bitlen += 512;
            ctx->datalen = 0;
        }
    }
}

// Padding: 0x80, zeros, and the message length in bits, big-endian.
template <class Ctx, class Blocks>
void finish(Ctx *ctx, Blocks blocks)
{
    // The length is fixed before padding goes in, since padding does not count. The context is not
    // reset here, so it must go through init before it takes another message.
    uint64_t bits = ctx->bitlen + uint64_t(ctx->datalen) * 8;
    uint32_t i = ctx->datalen;
    ctx->data[i++] = 0x80;
    // The length needs the last 8 bytes. With 55 buffered bytes i is 56 and one block is enough;
    // with 56 it is 57, so this block is filled with zeros and a second one carries the length.
    if (i > 56) {
        memset(ctx->data + i, 0, 64 - i);
        blocks(ctx, ctx->data, 1);
        i = 0;
    }
    memset(ctx->data + i, 0, 56 - i);
    // The highest byte goes first: a 3-byte message has 24 bits, so data[63] becomes 24 and the
    // seven bytes before it 0.
    for (int k = 0; k < 8; k++)
        ctx->data[56 + k] = uint8_t(bits >> (56 - 8 * k));
    blocks(ctx, ctx->data, 1);
}

// Brings the SHA-256 routine into the form update and finish call, with the context as first
// argument.
void sha256_ctx_blocks(sha256_ctx_t *ctx, const uint8_t *p, size_t n)
{
    sha256_blocks(ctx->state, p, n);
}

// n may be at most SHA256_DIGEST_SIZE, the size the local buffer is made for. The digits are lower
// case, which matters because the checks compare digests with strcmp.
const char *hex_text(const uint8_t *digest, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    char text[2 * SHA256_DIGEST_SIZE + 1];
    for (size_t i = 0; i < n; i++) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    text[2 * n] = 0;
    return strcache_dup(text);
}

// The mask makes both letter cases agree: 'A' gives 65 - 55 = 10, and 'a' gives 97 - 55 = 42,
// whose low four bits are 10 as well.
unsigned hex_nibble(char c)
{
    return unsigned(c < 'A' ? c - '0' : c - 55) & 15;
}

// Short text leaves the remaining bytes zero, and a lone last digit becomes a high half: "abc"
// gives ab c0. Text beyond 2 * n digits is ignored. The caller frees the result.
uint8_t *from_hex(const char *text, size_t n)
{
    if (!text)
        return nullptr;
    uint8_t *out = static_cast<uint8_t *>(alloc_zeroed(n));
    for (size_t i = 0; i < n && text[0]; i++) {
        unsigned hi = hex_nibble(*text++);
        unsigned lo = *text ? hex_nibble(*text++) : 0;
        out[i] = uint8_t(hi << 4 | lo);
    }
    return out;
}

[[noreturn]] void cannot_open(const char *path)
{
    fputs("!! ", stderr);
    fprintf(stderr, "Cannot open file \"%s\"", path);
    fputc('\n', stderr);
    cleanup(1);
}

// Reads the descriptor to its end in pieces, feeding every byte to feed.
// A read error ends the program like a file that cannot be opened: a
// digest of part of a file must not pass for the file's.
template <class Feed>
void read_all(int fd, const char *name, Feed feed)
{
    // The size is a multiple of 64, so a full read that meets an empty block buffer is hashed in
    // place without copying.
    uint8_t piece[16384];
#ifdef POSIX_FADV_SEQUENTIAL
    // Only a hint. Its result is ignored, and a descriptor that does not support it is read just
    // the same.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    for (;;) {
        // Short reads need no special care, as update buffers partial blocks. A read interrupted
        // by a signal is simply tried again.
        ssize_t n = read(fd, piece, sizeof piece);
        if (n > 0)
            feed(piece, size_t(n));
        else if (n == 0)
            return;
        else if (errno != EINTR)
            cannot_open(name);
    }
}

// A stream has no path to show, so an error message names it by number, for example "descriptor
// 3".
const char *stream_name(FILE *f)
{
    return strcache_printf("descriptor %d", fileno(f));
}

// One digest algorithm as the file functions use it.
template <class Ctx>
struct algo_t {
    // The number of bytes final writes; digest_fd allocates exactly that many.
    size_t size;
    void (*init)(Ctx *);
    void (*update)(Ctx *, const void *, uint64_t);
    void (*final)(Ctx *, uint8_t *);
};
const algo_t<sha1_ctx_t> SHA1 = {SHA1_DIGEST_SIZE, sha1_init, sha1_update, sha1_final};
const algo_t<sha256_ctx_t> SHA256 = {SHA256_DIGEST_SIZE, sha256_init, sha256_update, sha256_final};

// Reads from the descriptor's current offset and leaves it open. The caller frees the digest.
template <class Ctx>
uint8_t *digest_fd(const algo_t<Ctx> &algo, int fd, const char *name)
{
    Ctx ctx;
    algo.init(&ctx);
    read_all(fd, name, [&](const uint8_t *p, size_t n) { algo.update(&ctx, p, n); });
    uint8_t *out = static_cast<uint8_t *>(alloc_zeroed(algo.size));
    algo.final(&ctx, out);
    return out;
}

template <class Ctx>
uint8_t *digest_file(const algo_t<Ctx> &algo, const char *path)
{
    // Never yields null: a missing path or a failed open ends the program in cannot_open, so the
    // callers do not test the result.
    FILE *f = path ? fopen(strcache_native_path(path), "rb") : nullptr;
    if (!f)
        cannot_open(path ? path : "");
    uint8_t *out = digest_fd(algo, fileno(f), path);
    fclose(f);
    return out;
}

// Only the binary digest is freed here; the text belongs to the string cache.
template <class Ctx>
const char *digest_file_hex(const algo_t<Ctx> &algo, const char *path)
{
    uint8_t *d = digest_file(algo, path);
    const char *text = hex_text(d, algo.size);
    free(d);
    return text;
}

} // namespace

// Digest core.

bool shahash_has_sha_ni()
{
    // The processor is asked once and the answer kept for later calls.
    if (sha_ni_present < 0)
        sha_ni_present = cpu_has_sha_ni();
    return sha_ni_present != 0;
}

// Returns the former setting so that a caller can restore it. Both algorithms obey the switch.
bool shahash_use_sha_ni(bool on)
{
    bool was = sha_ni_allowed;
    sha_ni_allowed = on;
    return was;
}

void sha256_init(sha256_ctx_t *ctx)
{
    static const uint32_t h0[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    ctx->datalen = 0;
    ctx->bitlen = 0;
    memcpy(ctx->state, h0, sizeof h0);
}

// Works on the state alone and leaves bitlen and the buffer untouched, so a block fed this way is
// missing from the length that sha256_final appends.
void sha256_transform(sha256_ctx_t *ctx, const uint8_t *block)
{
    sha256_blocks(ctx->state, block, 1);
}

void sha256_update(sha256_ctx_t *ctx, const void *data, uint64_t len)
{
    update(ctx, static_cast<const uint8_t *>(data), len, sha256_ctx_blocks);
}

// Writes 32 bytes, the state words in big-endian order, whatever the host's byte order.
void sha256_final(sha256_ctx_t *ctx, uint8_t *out)
{
    finish(ctx, sha256_ctx_blocks);
    for (int i = 0; i < 8; i++)
        store_be32(out + 4 * i, ctx->state[i]);
}

void sha1_init(sha1_ctx_t *ctx)
{
    static const uint32_t h0[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    ctx->datalen = 0;
    ctx->bitlen = 0;
    memcpy(ctx->state, h0, sizeof h0);
    // The portable block code reads the constants from here, so a context needs them before its
    // first block.
    memcpy(ctx->k, K1, sizeof K1);
}

void sha1_transform(sha1_ctx_t *ctx, const uint8_t *block)
{
    sha1_blocks(ctx, block, 1);
}

void sha1_update(sha1_ctx_t *ctx, const void *data, uint64_t len)
{
    update(ctx, static_cast<const uint8_t *>(data), len, sha1_blocks);
}

void sha1_final(sha1_ctx_t *ctx, uint8_t *out)
{
    finish(ctx, sha1_blocks);
    for (int i = 0; i < 5; i++)
        store_be32(out + 4 * i, ctx->state[i]);
}

// Text.

const char *sha1_hex(const uint8_t *digest)
{
    return digest ? hex_text(digest, SHA1_DIGEST_SIZE) : nullptr;
}

const char *sha256_hex(const uint8_t *digest)
{
    return digest ? hex_text(digest, SHA256_DIGEST_SIZE) : nullptr;
}

uint8_t *sha1_from_hex(const char *text)
{
    return from_hex(text, SHA1_DIGEST_SIZE);
}

uint8_t *sha256_from_hex(const char *text)
{
    return from_hex(text, SHA256_DIGEST_SIZE);
}

// Files.

uint8_t *sha1_stream(FILE *f)
{
    // The stream stays open, with its descriptor read to the end.
    assert(f != NULL);
    return digest_fd(SHA1, fileno(f), stream_name(f));
}

uint8_t *sha256_stream(FILE *f)
{
    assert(f != NULL);
    return digest_fd(SHA256, fileno(f), stream_name(f));
}

uint8_t *sha1_file(const char *path)
{
    return digest_file(SHA1, path);
}

uint8_t *sha256_file(const char *path)
{
    return digest_file(SHA256, path);
}

const char *sha1_file_hex(const char *path)
{
    return digest_file_hex(SHA1, path);
}

const char *sha256_file_hex(const char *path)
{
    return digest_file_hex(SHA256, path);
}

// A directory is no file to verify, even though it exists.
bool shahash_verify_file(const char *digest, const char *path)
{
    // These tests must come before the hashing, since sha256_file_hex ends the program on a file
    // it cannot open, while a missing file should only fail the check.
    if (!digest || !path || !osd_exists(path) || osd_isdir(path))
        return false;
    return !strcmp(sha256_file_hex(path), digest);
}

// Manifests.

namespace {

// Device and inode together identify a file or directory whatever path or link led to it, which
// comparing names could not do.
struct dir_id_t {
    dev_t dev;
    ino_t ino;
    bool operator==(const dir_id_t &o) const { return dev == o.dev && ino == o.ino; }
};

struct walker_t {
    unsigned flags;
    vec_t *files;
    // Serves as a stack of ancestors. A directory met again beneath itself is a loop, while one
    // reached twice side by side is walked both times.
    std::vector<dir_id_t> path; // the directories being walked
    bool exclude_set;
    dir_id_t exclude;           // a directory left out (the manifest writer's temporary one)
    bool skip_set;
    dir_id_t skip;              // a file left out (the manifest being replaced)
};

// dir is the path used for access and prefix the one recorded in the entries; both grow by the
// same name at each level. A directory that cannot be opened adds no entries.
void walk(walker_t *w, const char *dir, const char *prefix)
{
    DIR *d = opendir(strcache_native_path(dir));
    if (!d)
        return;
    struct stat st;
    dir_id_t id = {0, 0};
    if (fstat(dirfd(d), &st) == 0)
        id = {st.st_dev, st.st_ino};
    // stat follows links, so a link to a parent directory would recurse without end if the
    // ancestors were not checked. The inode test skips that search when fstat gave no identity.
    if ((w->exclude_set && id == w->exclude) ||
        (id.ino && std::find(w->path.begin(), w->path.end(), id) != w->path.end())) {
        closedir(d);
        return;
    }
    w->path.push_back(id);
    // Names first, so that no descriptor stays open down the tree.
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.emplace_back(e->d_name);
    closedir(d);
    // readdir promises no order. Sorting makes the order of entries depend on the names alone.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        char *full = osd_path_join(dir, name.c_str());
        char *entry = osd_path_join(prefix, name.c_str());
        // Links are followed, so a linked file is listed with its target's contents. An entry that
        // cannot be examined, such as a dangling link, ends the program.
        if (stat(strcache_native_path(full), &st) != 0)
            cannot_open(full);
        if (S_ISDIR(st.st_mode)) {
            walk(w, full, entry);
        } else if (S_ISREG(st.st_mode) && !(w->skip_set && dir_id_t{st.st_dev, st.st_ino} == w->skip)) {
            // Each entry is a single heap block whose strings live in the string cache, so freeing
            // the block is enough.
            shahash_entry_t *item = static_cast<shahash_entry_t *>(alloc_zeroed(sizeof *item));
            item->path = entry ? strcache_dup(entry) : nullptr;
            item->digest = sha256_file_hex(full);
            vec_add(w->files, item);
        }
        free(full);
        free(entry);
    }
    w->path.pop_back();
}

} // namespace

// Splits at the first blank and drops a star before the path: "ab12 *dir/x" gives "ab12" and
// "dir/x". Without a blank it returns false and leaves both outputs unset.
bool shahash_parse_line(const char *line, const char **digest, const char **path)
{
    const char *blank = strchr(line, ' ');
    if (!blank)
        return false;
    *digest = strcache_ndup(line, size_t(blank - line));
    const char *rest = strcache_trim(blank + 1);
    *path = rest[0] == '*' ? strcache_dup(rest + 1) : rest;
    return true;
}

// Appends to the caller's vector and leaves nothing out by identity, unlike the manifest writer.
void shahash_walk_dir(unsigned flags, vec_t *files, const char *dir, const char *prefix)
{
    assert(files != NULL);
    assert(dir != NULL);
    walker_t w = {flags, files, {}, false, {0, 0}, false, {0, 0}};
    walk(&w, dir, prefix);
}

void shahash_free_entries(vec_t *files)
{
    if (!files)
        return;
    for (uint32_t i = 0; i < vec_size(files); i++)
        free(vec_elementAt(files, i));
    vec_free(files);
}

// Returns true only if every write, the flush, the close and the rename succeed. Finding the old
// manifest, walking the tree and creating the new file must stay in this order.
bool shahash_write_manifest(unsigned flags, const char *dir, const char *destination)
{
    // Without TEMP, TMP or TMPDIR the temporary directory lies in the current
    // one, which may be the directory being walked.
    char *temp = osd_tempname();
    if (!temp)
        return false;
    vec_t *files = vec_new();
    walker_t w = {flags, files, {}, false, {0, 0}, false, {0, 0}};
    struct stat st;
    char *temp_dir = osd_dirname(temp);
    // The temporary name serves only to find its directory, which is then left out by identity and
    // not by path.
    if (temp_dir && stat(strcache_native_path(temp_dir), &st) == 0) {
        w.exclude_set = true;
        w.exclude = {st.st_dev, st.st_ino};
    }
    free(temp_dir);
    free(temp);
    // A link as the manifest is kept and its target replaced.
    char *resolved = osd_output_target(destination);
    std::string target = resolved;
    free(resolved);
    // A manifest inside the tree is about to change: a line for its old
    // contents would make the new manifest fail its own check.
    bool existed = stat(target.c_str(), &st) == 0;
    if (existed && S_ISREG(st.st_mode)) {
        w.skip_set = true;
        w.skip = {st.st_dev, st.st_ino};
    }
    // The tree is walked before the new file exists beside the old one.
    walk(&w, dir, dir);
    // The new manifest is written beside the old one and renamed over it:
    // one cut short by a full disk never replaces a good one. A device or
    // FIFO is written in place.
    bool in_place = osd_is_special_file(target.c_str());
    // The temporary file shares the target's directory because rename works only within one file
    // system. mkstemp replaces the six X characters in name itself, so later calls use the real
    // name.
    std::string name = in_place ? target : target + ".tmpXXXXXX";
    FILE *f = nullptr;
    if (in_place) {
        f = fopen(name.c_str(), "w");
    } else {
        int fd = mkstemp(name.data());
        if (fd >= 0) {
            osd_add_temp_file(name.c_str()); // gone also after a signal
            mode_t mode;
            if (existed) {
                // A replaced manifest keeps its permission bits; the mask strips the file type
                // from st_mode.
                mode = st.st_mode & 07777;
            } else {
                // The mask can be read only by setting it, so it is put back at once. With a mask
                // of 022 a new manifest gets 0644 instead of the owner-only mode of mkstemp.
                mode_t mask = umask(0);
                umask(mask);
                mode = 0666 & ~mask;
            }
            fchmod(fd, mode);
            f = fdopen(fd, "w");
            if (!f) {
                // A failed fdopen leaves the descriptor open, so it is closed and the empty file
                // removed here; the null f then makes the result false.
                close(fd);
                unlink(name.c_str());
            }
        }
    }
    bool ok = f != nullptr;
    for (uint32_t i = 0; ok && i < vec_size(files); i++) {
        const shahash_entry_t *e = static_cast<const shahash_entry_t *>(vec_elementAt(files, i));
        if (fprintf(f, "%s *%s\n", e->digest, e->path ? e->path : "") < 0)
            ok = false;
    }
    shahash_free_entries(files);
    if (f) {
        // ok stands last so that the flush, and below it the close, run even after a failed write.
        // Buffered data may meet a full disk only at these points.
        ok = fflush(f) == 0 && !ferror(f) && ok;
        ok = fclose(f) == 0 && ok;
    }
    if (f && !in_place) {
        // The rename happens only after complete success; otherwise the temporary file is removed
        // and the old manifest remains.
        ok = ok && rename(name.c_str(), target.c_str()) == 0;
        if (!ok)
            unlink(name.c_str());
    }
    return ok;
}

bool shahash_generate_manifest(const char *dir, const char *destination)
{
    return shahash_write_manifest(osd_flags(), dir, destination);
}

// All or nothing: null for a file that cannot be opened, a line that cannot be split, or no lines
// at all. A vector that is returned therefore has at least one line.
vec_t *shahash_read_manifest(const char *path, const char *base)
{
    FILE *f = path ? fopen(strcache_native_path(path), "r") : nullptr;
    if (!f)
        return nullptr;
    vec_t *lines = vec_new();
    while (const char *line = strcache_read_line(f)) {
        const char *digest, *name;
        if (!shahash_parse_line(line, &digest, &name)) {
            shahash_free_lines(lines);
            lines = nullptr;
            break;
        }
        shahash_line_t *l = static_cast<shahash_line_t *>(alloc_zeroed(sizeof *l));
        l->digest = digest;
        // With a base the names are joined to it; without one they stay as written in the
        // manifest.
        l->path = base ? strcache_path_join(base, name) : name;
        vec_add(lines, l);
    }
    fclose(f);
    if (lines && !vec_size(lines)) {
        vec_free(lines);
        lines = nullptr;
    }
    return lines;
}

void shahash_free_lines(vec_t *lines)
{
    // Lines can share the entries' routine because they too are single heap blocks with cached
    // strings.
    shahash_free_entries(lines);
}

bool shahash_verify_manifest(const char *dir, const char *manifest)
{
    // Opened before the directory changes, so a relative manifest path is resolved from the
    // caller's directory, while the names inside it are resolved from dir.
    FILE *f = manifest ? fopen(strcache_native_path(manifest), "r") : nullptr;
    if (!f)
        return false;
    char *cwd = nullptr;
    bool ok = true;
    if (dir) {
        cwd = osd_getcwd();
        ok = cwd && chdir(strcache_native_path(dir)) == 0;
    }
    bool any = false;
    while (ok) {
        const char *line = strcache_read_line(f);
        if (!line)
            break;
        any = true;
        const char *digest, *name;
        // The order of the tests matters: a name must exist and not be a directory before it is
        // hashed, as a failed open would end the program. The first bad line stops the loop.
        ok = shahash_parse_line(line, &digest, &name) && osd_exists(name) && !osd_isdir(name) &&
             !strcmp(sha256_file_hex(name), digest);
    }
    fclose(f);
    // Goes back on failure as well, because the working directory belongs to the whole process.
    // Not getting back counts as a failed check.
    if (cwd) {
        if (chdir(cwd) != 0)
            ok = false;
        free(cwd);
    }
    // A manifest without lines has verified nothing and so does not pass.
    return ok && any;
}

// Goes through all entries even after a mismatch. An empty vector passes, a null one does not.
bool shahash_verify_entries(vec_t *files)
{
    if (!files)
        return false;
    bool ok = true;
    for (uint32_t i = 0; i < vec_size(files); i++) {
        const shahash_entry_t *e = static_cast<const shahash_entry_t *>(vec_elementAt(files, i));
        if (!e->path || !*e->path || !shahash_verify_file(e->digest, e->path))
            ok = false;
    }
    return ok;
}
