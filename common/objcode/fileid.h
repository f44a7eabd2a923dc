// File identification: the class of a file from its extension, refined by
// small content probes for objects, p1 files, libraries and ELF files; and
// the little file helpers that go with it. Nothing here reports through the
// message system: every function answers with its result only (and traces
// with the debug option). Probes read outside files and read only what they
// need, within fixed bounds.
#pragma once
#include <cstdint>
#include <cstdio>

// A mask of file classes.
typedef uint64_t fileid_t;

constexpr fileid_t FID_SOURCE = 1ull << 0;
constexpr fileid_t FID_C = 1ull << 1;
constexpr fileid_t FID_PREPROCESS = 1ull << 2;
constexpr fileid_t FID_ASM = 1ull << 3;
constexpr fileid_t FID_LIBRARY = 1ull << 4;
constexpr fileid_t FID_OBJECT = 1ull << 5;
constexpr fileid_t FID_P1 = 1ull << 6;
constexpr fileid_t FID_BINARY = 1ull << 7;
constexpr fileid_t FID_DEBUG = 1ull << 8;
constexpr fileid_t FID_TEXT = 1ull << 9;
constexpr fileid_t FID_AUX_TEXT = 1ull << 10;
constexpr fileid_t FID_HEADER = 1ull << 11;
constexpr fileid_t FID_MISSING = 1ull << 12;
constexpr fileid_t FID_LIB_P1 = 1ull << 13;
constexpr fileid_t FID_LIB_OBJ = 1ull << 14;
constexpr fileid_t FID_LIB_UNKNOWN = 1ull << 15;
constexpr fileid_t FID_VALID_OBJ = 1ull << 16;
constexpr fileid_t FID_INVALID_OBJ = 1ull << 17;
constexpr fileid_t FID_VALID_P1 = 1ull << 18;
constexpr fileid_t FID_ELF = 1ull << 25;
constexpr fileid_t FID_ELF_ZEP = 1ull << 46;
constexpr fileid_t FID_ELF_QEL = 1ull << 47;
constexpr fileid_t FID_ELF_DSZEP = 1ull << 48;
constexpr fileid_t FID_ELF_MIPS = 1ull << 49;
constexpr fileid_t FID_ELF_ARM = 1ull << 50;

fileid_t fileid(const char *path);
// Every bit of wanted is set in mask.
bool fileid_matches_fid(fileid_t mask, fileid_t wanted);
bool fileid_is_c_fid(fileid_t mask);
// The source bits of the mask are exactly those of an as, asm, s or S/sx file.
bool fileid_is_asm_fid(fileid_t mask);
bool fileid_is_c(const char *path);
bool fileid_is_asm(const char *path);

// The p1 probe: extension "p1" or "o", and the file starts with the p1
// version line. The stream form probes from the current position.
bool fileid_is_p1(const char *path);
bool fileid_is_p1_fp(FILE *f);
// The object probe: extension "obj" or "o", and the file is a sequence of
// well-formed records up to an END record.
bool fileid_is_obj(const char *path);
bool fileid_is_obj_fp(FILE *f);

enum {
    FILEID_LIB_NONE = 0,
    FILEID_LIB_OBJ = 1,  // object modules only
    FILEID_LIB_P1 = 2,   // p1 modules only
    FILEID_LIB_BOTH = 3,
};
// The library probe: extension "lib", "lpp" or "a", then the directory and
// each module's body are read. One of FILEID_LIB_*.
int fileid_is_library(const char *path);
// The same on an open stream positioned at the library header (no
// extension check); the stream is left wherever the probe stopped.
int fileid_is_library_fp(FILE *f);

// The ELF class bits of a 32-bit ELF file by its machine, 0 for others.
fileid_t which_elf(const char *path);

// Skips one object record; true when the header is well formed and the
// data is there. The type read is kept (getrec_type) even on failure.
bool getrec(FILE *f);
uint32_t getrec_type();

// The first entry of the list (separated by ',', ';' or ':') that equals
// the path's extension byte for byte, interned; none otherwise.
const char *valid_ext(const char *path, const char *list);

// The next NUL-terminated string of the stream (end of file also ends it),
// interned; none when it needs more than 32000 bytes.
const char *getString(FILE *f);

// Copies (append 0) or appends (append 1) the source to the destination.
// A source and destination that are the same file are refused.
bool copyfile_helper(const char *src, const char *dst, int append);
bool copyfile(const char *src, const char *dst);
bool appendfile(const char *dst, const char *src);

// Test hook: forgets the last record type.
void fileid_reset();
