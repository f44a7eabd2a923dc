// SHA-1 and SHA-256 digests of memory and files, hexadecimal digest text,
// and installation manifests: one line "<sha-256 hex> *<path>" per file.
//
// The compression runs on the processor's SHA instructions when it has them
// and on portable code otherwise; the choice is made at run time.
//
// A file that is to be digested but cannot be opened or read ends the
// program ("!! Cannot open file ..." on standard error, status 1). Texts
// handed out are cached strings; digest arrays belong to the caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct vec_t;

constexpr size_t SHA1_DIGEST_SIZE = 20;
constexpr size_t SHA256_DIGEST_SIZE = 32;

struct sha1_ctx_t {
    uint8_t data[64];     // the block being filled
    uint32_t datalen;     // bytes in it
    uint64_t bitlen;      // message bits already compressed
    uint32_t state[5];
    uint32_t k[4];        // round constants
};

struct sha256_ctx_t {
    uint8_t data[64];
    uint32_t datalen;
    uint64_t bitlen;
    uint32_t state[8];
};

// One hashed file of a directory walk.
struct shahash_entry_t {
    const char *path;
    const char *digest;   // SHA-256, hexadecimal
};

// One manifest line read back.
struct shahash_line_t {
    const char *digest;   // the text before the first blank, as written
    const char *path;
};

// Digest core.
void sha1_init(sha1_ctx_t *ctx);
void sha1_update(sha1_ctx_t *ctx, const void *data, uint64_t len);
void sha1_final(sha1_ctx_t *ctx, uint8_t *out);
void sha1_transform(sha1_ctx_t *ctx, const uint8_t *block);
void sha256_init(sha256_ctx_t *ctx);
void sha256_update(sha256_ctx_t *ctx, const void *data, uint64_t len);
void sha256_final(sha256_ctx_t *ctx, uint8_t *out);
void sha256_transform(sha256_ctx_t *ctx, const uint8_t *block);

// Whether the processor offers the SHA instructions, and a switch (for
// tests and measurements) that keeps the portable code in use; returns
// the previous setting.
bool shahash_has_sha_ni();
bool shahash_use_sha_ni(bool on);

// Digest text: lower-case, two digits a byte. Reading takes either case
// and stops at the end of a short text (the missing digits count as 0).
const char *sha1_hex(const uint8_t *digest);
const char *sha256_hex(const uint8_t *digest);
uint8_t *sha1_from_hex(const char *text);
uint8_t *sha256_from_hex(const char *text);

// Files.
uint8_t *sha1_stream(FILE *f);
uint8_t *sha256_stream(FILE *f);
uint8_t *sha1_file(const char *path);
uint8_t *sha256_file(const char *path);
const char *sha1_file_hex(const char *path);
const char *sha256_file_hex(const char *path);
// Whether the file exists and its SHA-256 text equals digest exactly.
bool shahash_verify_file(const char *digest, const char *path);

// Manifests. Walks list each directory's entries in name order; only
// regular files are hashed, and a directory already on the walk's path
// (through a link) is not entered again.
void shahash_walk_dir(unsigned flags, vec_t *files, const char *dir, const char *prefix);
void shahash_free_entries(vec_t *files);
bool shahash_write_manifest(unsigned flags, const char *dir, const char *destination);
bool shahash_generate_manifest(const char *dir, const char *destination);
// One manifest line: the digest is the text before the first blank, the path
// the rest, trimmed, less one leading '*'; false for a line without a blank.
bool shahash_parse_line(const char *line, const char **digest, const char **path);
vec_t *shahash_read_manifest(const char *path, const char *base);
void shahash_free_lines(vec_t *lines);
bool shahash_verify_manifest(const char *dir, const char *manifest);
bool shahash_verify_entries(vec_t *files);
