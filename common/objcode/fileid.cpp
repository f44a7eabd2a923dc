/*
 * Sorts files into bit masks, first by extension through a table and, where the table has no fixed
 * answer, by probing the content. The probes that take a path open the file and pass the stream to
 * the ones that take a FILE, and the library probe reuses the object and p1 probes on the module
 * bodies inside an archive. Object files are recognized by reading record after record with
 * getrec, which leaves the last record type in a static variable shared with getrec_type and
 * fileid_reset. The copy and append functions at the end do not depend on the classification.
 */
#include "fileid.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "libformat.h"
#include "objformat.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "stringcache.h"

namespace {

// Set as soon as a complete header is read, so it also holds the type of a record that is then
// rejected. A short header leaves the earlier value in place.
uint32_t last_type; // of getrec

// Record names as the trace shows them (index = record type).
const char *trace_record_name(uint32_t type)
{
    static const char *const names[] = {
        "Unknown",  "TEXT",     "PSECT",    "RELOC",     "SYM",     "START",   "END",     "IDENT",  "XPSECT",
        "SEGMENT",  "XSYM",     "SIGNAT",   "FNINFO",    "FNCONF",  "SEGSTART", "PSECTLIM", "LISTRELOC",
        "LR_TEXT",  "LR_RELOC", "COND_EXPR", "DABS",     "Unknown", "FNALIGN", "PSECTBOUND", "RECRANGE",
    };
    // The table has 25 entries, so types from 25 up fall back to the same text as the placeholders
    // at 0 and 21, which keep the later names at their index.
    return type < sizeof names / sizeof names[0] ? names[type] : "Unknown";
}

enum {
    STRING_STEP = 1000,  // getString grows its buffer by this much
    STRING_LIMIT = 32000, // and gives up on strings that need more
    P1_PROBE_BYTES = 60,
    // The two texts checked take 7 and 34 bytes, 41 together, so a shorter read than this cannot
    // hold both with anything between them. The 60 bytes read leave room for up to 19 bytes in
    // between.
    P1_PROBE_MIN = 42,
    ELF_HEADER_BYTES = 52,
    LIB_HEADER_BYTES = LIB_HEADER_SIZE,
    LIB_MODULE_BYTES = LIB_ENTRY_SIZE,
    COPY_BLOCK = 512,
};

const char P1_VERSION[] = "Version";
const char P1_MARKER[] = "OR-VANE Software Intermediate Code";

// Reads a NUL-terminated string (or one ended by end of file) into out,
// without its terminator. False when it needs more than STRING_LIMIT bytes.
bool read_string(FILE *f, std::string &out)
{
    out.clear();
    int c;
    while ((c = getc(f)) != EOF && c != 0) {
        // The 2 stands for the character just read and the terminator, so the longest accepted
        // string has 31999 characters. On failure the stream is left in the middle of the string.
        if (out.size() + 2 > STRING_LIMIT)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

uint16_t le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    // The top byte is widened to unsigned before the shift, since a value of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The mask of a library probe result as the "a" row gives it: bits 13 and
// 14 for the kinds found, bit 15 when neither was.
fileid_t library_mask(int kinds)
{
    switch (kinds) {
    case FILEID_LIB_OBJ:
        return FID_LIB_OBJ | FID_LIBRARY;
    case FILEID_LIB_P1:
        return FID_LIB_P1 | FID_LIBRARY;
    case FILEID_LIB_BOTH:
        return FID_LIB_OBJ | FID_LIB_P1 | FID_LIBRARY;
    default:
        return FID_LIB_UNKNOWN | FID_LIBRARY;
    }
}

// The first probe that matches decides. The p1, object and library probes also insist on their own
// extensions, so a file with some other name can be recognized here only by which_elf, which looks
// at content alone. A result of 0 means that nothing matched.
fileid_t content_scan(const char *path)
{
    DB_ENTER("\"%s\"", path);
    if (fileid_is_p1(path)) {
        DB_EXIT("found p1 file");
        return FID_P1;
    }
    if (fileid_is_obj(path)) {
        DB_EXIT("found object file");
        return FID_VALID_OBJ | FID_OBJECT;
    }
    if (fileid_t elf = which_elf(path)) {
        DB_EXIT("found ELF file");
        return elf;
    }
    switch (int kinds = fileid_is_library(path)) {
    case FILEID_LIB_P1:
        DB_EXIT("found .LPP library file");
        return library_mask(kinds);
    case FILEID_LIB_BOTH:
        DB_EXIT("found .A library file");
        return library_mask(kinds);
    case FILEID_LIB_OBJ:
        DB_EXIT("found .LIB library file");
        return library_mask(kinds);
    }
    DB_EXIT("did not recognize file");
    return 0;
}

// How a row of the extension table computes its mask.
enum row_kind_t {
    ROW_FIXED,  // the mask, plus missing
    ROW_SOURCE, // the mask as it stands (bit 12 always set)
    // Rows of this kind and the ones below carry a mask of 0 in the table, because row_mask works
    // out their result from the file itself.
    ROW_A,
    ROW_LIB,
    ROW_LPP,
    ROW_ELF,
    ROW_O,
    ROW_OBJ,
    ROW_P1,
};

// ext is written without its dot. exactCase is for extensions that differ only in case but need
// different masks: "s" gives 0x800209 and "S" gives 0x400000020D.
struct ext_row_t {
    const char *ext;
    bool exactCase;
    row_kind_t kind;
    fileid_t mask;
};

// Searched from the top, and the first match wins. The rows "as", "asm", "s" and "S" must stay,
// because fileid_is_asm_fid uses what find_row returns for them without testing for null.
const ext_row_t ext_table[] = {
    {"a", false, ROW_A, 0},
    {"as", false, ROW_FIXED, 0x200209},
    {"asm", false, ROW_FIXED, 0x400209},
    {"c", false, ROW_SOURCE, 0x1203},
    {"cfgmap", false, ROW_FIXED, 0x20000600},
    {"cfgdata", false, ROW_FIXED, 0x40000600},
    {"cof", false, ROW_FIXED, 0x4000180},
    {"crf", false, ROW_FIXED, 0x8000000500},
    {"dep", false, ROW_FIXED, 0x400000600},
    {"dmp", false, ROW_FIXED, 0x40000000600},
    {"elf", false, ROW_ELF, 0},
    {"hex", false, ROW_FIXED, 0x1000280},
    {"hxl", false, ROW_FIXED, 0x2000000600},
    {"h", false, ROW_FIXED, 0x8000000000A00},
    {"i", false, ROW_FIXED, 0x100205},
    {"inc", false, ROW_FIXED, 0x800000209},
    {"ini", false, ROW_FIXED, 0x10000600},
    {"lib", false, ROW_LIB, 0},
    {"lkr", false, ROW_FIXED, 0x8000600},
    {"lpp", false, ROW_LPP, 0},
    {"lst", false, ROW_FIXED, 0x10000000600},
    {"map", false, ROW_FIXED, 0x1000000600},
    {"o", false, ROW_O, 0},
    {"obj", false, ROW_OBJ, 0},
    {"pre", false, ROW_FIXED, 0x80205},
    {"p1", false, ROW_P1, 0},
    {"rlf", false, ROW_FIXED, 0x20000000500},
    {"s", true, ROW_FIXED, 0x800209},
    {"S", true, ROW_FIXED, 0x400000020D},
    {"sx", false, ROW_FIXED, 0x400000020D},
    {"sym", false, ROW_FIXED, 0x100000600},
    {"sdb", false, ROW_FIXED, 0x200000600},
    {"tmf", false, ROW_FIXED, 0x80000600},
    {"usb", false, ROW_SOURCE, 0x80000001203},
    {"xml", false, ROW_FIXED, 0x100000000200},
    {"qv8app", false, ROW_FIXED, 0x200000000180},
};

const ext_row_t *find_row(const char *ext)
{
    for (const ext_row_t &row : ext_table)
        if (row.exactCase ? strcmp(row.ext, ext) == 0 : strcasecmp(row.ext, ext) == 0)
            return &row;
    return nullptr;
}

// A file that cannot be opened fails its probe and gets the row's fallback. A nonexistent "x.obj"
// yields FID_INVALID_OBJ | FID_OBJECT here, and fileid then adds FID_MISSING.
fileid_t row_mask(const ext_row_t *row, const char *path)
{
    switch (row->kind) {
    case ROW_FIXED:
    case ROW_SOURCE:
        return row->mask;
    case ROW_A:
        return library_mask(fileid_is_library(path));
    case ROW_LIB:
        // The extension settles doubtful cases: a mixed, empty or unreadable .lib counts as an
        // object library, and only one holding p1 modules alone is marked otherwise. The .lpp row
        // mirrors this, while the .a row reports the probe result as it is.
        return fileid_is_library(path) == FILEID_LIB_P1 ? library_mask(FILEID_LIB_P1)
                                                        : library_mask(FILEID_LIB_OBJ);
    case ROW_LPP:
        return fileid_is_library(path) == FILEID_LIB_OBJ ? library_mask(FILEID_LIB_OBJ)
                                                         : library_mask(FILEID_LIB_P1);
    case ROW_ELF:
        return which_elf(path);
    case ROW_O:
        // p1 content is tested first, so a .o file holding it is marked both as p1 and as an
        // invalid object.
        if (fileid_is_p1(path))
            return FID_INVALID_OBJ | FID_P1 | FID_OBJECT;
        return fileid_is_obj(path) ? FID_VALID_OBJ | FID_OBJECT : FID_INVALID_OBJ | FID_OBJECT;
    case ROW_OBJ:
        return fileid_is_obj(path) ? FID_VALID_OBJ | FID_OBJECT : FID_INVALID_OBJ | FID_OBJECT;
    case ROW_P1:
        return fileid_is_p1(path) ? FID_VALID_P1 | FID_TEXT | FID_P1 : content_scan(path);
    }
    return 0;
}

// The restriction of a mask to the bits that tell assembler sources apart.
constexpr fileid_t ASM_BITS = FID_SOURCE | FID_PREPROCESS | FID_ASM | FID_TEXT | 1ull << 21 | 1ull << 22 |
                              1ull << 23 | 1ull << 38;

// Opens a regular file for a probe; a pipe or a device could block the
// probe or never end.
FILE *open_regular(const char *path, const char *mode)
{
    const char *native = strcache_native_path(path);
    struct stat st;
    if (stat(native, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    return fopen(native, mode);
}

// Whether two paths name one existing file.
bool same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    // Comparing device and inode also catches hard links and symbolic links. If either path does
    // not exist the answer is false, so a new destination is accepted.
    return stat(strcache_native_path(a), &sa) == 0 && stat(strcache_native_path(b), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

// Existence is just one more bit: a missing "x.as" gives 0x200209 | FID_MISSING. A missing file
// whose extension is not listed, or that has none, gives FID_MISSING alone, as no probe can open
// it. A null path gives 0.
fileid_t fileid(const char *path)
{
    DB_ENTER("\"%s\"", path ? path : "(null)");
    if (!path) {
        DB_EXIT("0x0");
        return 0;
    }
    const fileid_t missing = osd_exists(path) ? 0 : FID_MISSING;
    const char *ext = osd_extension(path);
    if (*ext == '.')
        ext++;
    const ext_row_t *row = *ext ? find_row(ext) : nullptr;
    fileid_t mask = row ? row_mask(row, path) : content_scan(path);
    if (!row || row->kind != ROW_SOURCE)
        mask |= missing;
    DB_EXIT("0x%llX", static_cast<unsigned long long>(mask));
    return mask;
}

// All wanted bits must be present, so a wanted mask of 0 matches everything.
bool fileid_matches_fid(fileid_t mask, fileid_t wanted)
{
    return (mask & wanted) == wanted;
}

bool fileid_is_c_fid(fileid_t mask)
{
    return (mask & FID_C) != 0;
}

bool fileid_is_asm_fid(fileid_t mask)
{
    DB_ENTER("0x%llX", static_cast<unsigned long long>(mask));
    // Bits that say nothing about assembler sources are dropped, then the rest must equal one
    // row's mask exactly; having some of its bits is not enough. A .sx file passes too, because
    // its row has the same mask as "S".
    const fileid_t bits = mask & ASM_BITS;
    for (const char *ext : {"as", "asm", "s", "S"}) {
        if (bits == find_row(ext)->mask) {
            DB_EXIT("found asm file");
            return true;
        }
    }
    DB_EXIT("did not find asm file");
    return false;
}

bool fileid_is_c(const char *path)
{
    return fileid_is_c_fid(fileid(path));
}

bool fileid_is_asm(const char *path)
{
    return fileid_is_asm_fid(fileid(path));
}

// Reads from the current position and neither rewinds nor closes the stream, which lets the
// library probe call it in the middle of an archive.
bool fileid_is_p1_fp(FILE *f)
{
    DB_ENTER(nullptr);
    if (!f) {
        DB_EXIT("not a valid file pointer");
        return false;
    }
    char buf[P1_PROBE_BYTES + 1];
    const size_t got = fread(buf, 1, P1_PROBE_BYTES, f);
    buf[got] = 0;
    if (got < P1_PROBE_MIN) {
        DB_EXIT("short read from file");
        return false;
    }
    const size_t vlen = sizeof P1_VERSION - 1;
    bool ok = memcmp(buf, P1_VERSION, vlen) == 0;
    if (ok) {
        // The version number and blanks come between the two words.
        size_t i = vlen;
        // Anything that is not an ASCII letter is skipped. With "Version 3.1 " in front, i stops
        // at 12 and the marker must start exactly there.
        while (i < got && !((buf[i] >= 'A' && buf[i] <= 'Z') || (buf[i] >= 'a' && buf[i] <= 'z')))
            i++;
        const size_t mlen = sizeof P1_MARKER - 1;
        // i never passes got, so the subtraction cannot wrap, and the length test keeps the
        // comparison within the bytes read.
        ok = got - i >= mlen && memcmp(buf + i, P1_MARKER, mlen) == 0;
    }
    DB_EXIT(ok ? "file identified as a p1 file" : "file doesn't have p1 markers");
    return ok;
}

namespace {

// A probe by name: the extension must be listed, the file must open.
bool probe_named(const char *func, int line, const char *path, const char *exts, const char *mode,
                 bool (*probe)(FILE *), const char *bad_ext, const char *no_open)
{
    // func and line come from the calling wrapper, so the trace names the public probe and not
    // this helper.
    db_enter(__FILE__, line, func, "\"%s\"", path ? path : "(null)");
    if (!path || !valid_ext(path, exts)) {
        // bad_ext and no_open are used as format strings, so each must contain exactly one %s, for
        // the path.
        db_exit(__FILE__, line, func, bad_ext, path ? path : "(null)");
        return false;
    }
    FILE *f = open_regular(path, mode);
    if (!f) {
        db_exit(__FILE__, line, func, no_open, path);
        return false;
    }
    const bool ok = probe(f);
    fclose(f);
    db_exit(__FILE__, line, func, "%s", ok ? "true" : "false");
    return ok;
}

} // namespace

bool fileid_is_p1(const char *path)
{
    return probe_named(__func__, __LINE__, path, "p1:o", "r", fileid_is_p1_fp,
                       "file \"%s\" does not have a valid extention", "could not open file \"%s\"");
}

// Reads one record and leaves the stream at the next one; the data is read and discarded. False
// covers end of file as well as a malformed record, and the caller cannot tell which it was.
bool getrec(FILE *f)
{
    DB_ENTER(nullptr);
    if (!f) {
        DB_EXIT("no valid file pointer");
        return false;
    }
    uint8_t header[OBJ_REC_HEADER_SIZE];
    if (fread(header, 1, sizeof header, f) != sizeof header) {
        DB_EXIT("false");
        return false;
    }
    // Bytes 0 and 1 hold the data length, low byte first, and byte 2 the type: 05 00 06 announces
    // five data bytes and type 6.
    const uint32_t length = le16(header);
    last_type = header[2];
    if (!objformat_recordType(last_type)) {
        DB_EXIT("Unknown record type: %d", int(last_type));
        return false;
    }
    // Must come before the data is read, because the buffer below has room for OBJ_REC_MAX_DATA
    // bytes and no more.
    if (length > OBJ_REC_MAX_DATA) {
        DB_EXIT("Record too long: \"%s\" (%d)", trace_record_name(last_type), int(length));
        return false;
    }
    uint8_t data[OBJ_REC_MAX_DATA];
    if (fread(data, 1, length, f) != length) {
        DB_EXIT("Incomplete record: \"%s\" (%d)", trace_record_name(last_type), int(length));
        return false;
    }
    DB_EXIT("true");
    return true;
}

uint32_t getrec_type()
{
    return last_type;
}

// Succeeds at the first end record and ignores what follows, so an object module is recognized
// even with other modules behind it. Running out of records before that means failure.
bool fileid_is_obj_fp(FILE *f)
{
    DB_ENTER(nullptr);
    // Each record is at least its header, so the file's size bounds the loop.
    while (getrec(f)) {
        TRACEF("\tRECORD: %s", trace_record_name(last_type));
        if (last_type == OBJ_REC_END) {
            DB_EXIT("Identified file as an object file");
            return true;
        }
    }
    DB_EXIT("Bad record type");
    return false;
}

bool fileid_is_obj(const char *path)
{
    return probe_named(__func__, __LINE__, path, "obj:o", "rb", fileid_is_obj_fp,
                       "file \"%s\" doe not have a known extension", "Could not open: \"%s\"");
}

// Reads the header and the whole module directory, then visits each body. The stream must be at
// the start of the file, because bodies are sought by absolute offset. A malformed directory gives
// FILEID_LIB_NONE even if earlier entries were fine.
int fileid_is_library_fp(FILE *f)
{
    DB_ENTER(nullptr);
    // Used for the library header first and then for each module entry, so LIB_HEADER_SIZE must
    // not exceed LIB_ENTRY_SIZE.
    uint8_t header[LIB_MODULE_BYTES];
    if (!f || fread(header, 1, LIB_HEADER_BYTES, f) != LIB_HEADER_BYTES) {
        DB_EXIT("0");
        return FILEID_LIB_NONE;
    }
    const uint32_t modules = lib_get16(header + 2);
    if (!modules) {
        DB_EXIT("0");
        return FILEID_LIB_NONE;
    }
    // The directory: where each body starts, relative to the first.
    std::string name;
    uint64_t directory = 0;
    std::vector<uint64_t> bodies;
    uint64_t body = 0;
    for (uint32_t m = 0; m < modules; m++) {
        // read_string accepts end of file as the end of a string, so the test for an empty name is
        // what catches a directory cut off right after an entry.
        if (fread(header, 1, LIB_MODULE_BYTES, f) != LIB_MODULE_BYTES || !read_string(f, name) || name.empty()) {
            DB_EXIT("0");
            return FILEID_LIB_NONE;
        }
        TRACEF("Found module: \"%s\"", name.c_str());
        const uint32_t symbols = lib_get16(header + 2);
        // The entry, the name and its terminator: a module called "abc" adds LIB_MODULE_BYTES + 4.
        directory += LIB_MODULE_BYTES + 1 + name.size();
        // Stored before the size is added, so sizes of 100 and 50 give starts at 0 and 100. The
        // 64-bit sum cannot overflow with a 16-bit module count and 32-bit sizes.
        bodies.push_back(body);
        body += le32(header + 4);
        for (uint32_t s = 0; s < symbols; s++) {
            if (getc(f) == EOF || !read_string(f, name) || name.empty()) {
                DB_EXIT("0");
                return FILEID_LIB_NONE;
            }
            // One byte in front of the symbol name, skipped by getc above, and the terminator
            // behind it.
            directory += 2 + name.size();
        }
    }
    bool objects = false, p1 = false;
    for (uint64_t offset : bodies) {
        // The bodies follow the directory, whose length is known only once all entries are read;
        // hence the separate loop.
        const uint64_t at = LIB_HEADER_BYTES + directory + offset;
        // fseek takes a long. Starts never decrease, so once one is out of reach the later ones
        // are too.
        if (at > LONG_MAX)
            break;
        // The object probe moves the stream, so the p1 probe needs a fresh seek to the same start.
        // A start beyond the end of the file may still seek successfully, but then both probes
        // fail on their first read.
        if (fseek(f, static_cast<long>(at), SEEK_SET) == 0 && fileid_is_obj_fp(f))
            objects = true;
        else if (fseek(f, static_cast<long>(at), SEEK_SET) == 0 && fileid_is_p1_fp(f))
            p1 = true;
        // Both kinds are found, and further modules cannot change the result.
        if (objects && p1)
            break;
    }
    const int kinds = (objects ? FILEID_LIB_OBJ : 0) | (p1 ? FILEID_LIB_P1 : 0);
    switch (kinds) {
    case FILEID_LIB_BOTH:
        DB_EXIT("Identified as a library containing p1 and obj files");
        break;
    case FILEID_LIB_P1:
        DB_EXIT("Identified as a library containing p1 files");
        break;
    case FILEID_LIB_OBJ:
        DB_EXIT("Identified as a library containing obj files");
        break;
    default:
        DB_EXIT("0");
        break;
    }
    return kinds;
}

int fileid_is_library(const char *path)
{
    DB_ENTER("\"%s\"", path ? path : "(null)");
    if (!path || !valid_ext(path, "lib:lpp:a")) {
        DB_EXIT("0");
        return FILEID_LIB_NONE;
    }
    FILE *f = open_regular(path, "rb");
    if (!f) {
        DB_EXIT("Cannot open file: \"%s\"", path);
        return FILEID_LIB_NONE;
    }
    const int kinds = fileid_is_library_fp(f);
    fclose(f);
    DB_EXIT("%d", kinds);
    return kinds;
}

// Needs no particular extension. 0 means not a recognized ELF file, for whatever reason, including
// a file shorter than the 52-byte header of 32-bit ELF.
fileid_t which_elf(const char *path)
{
    DB_ENTER("\"%s\"", path ? path : "(null)");
    if (!path) {
        DB_EXIT("input file name was NULL");
        return 0;
    }
    FILE *f = open_regular(path, "rb");
    if (!f) {
        DB_EXIT("could not open input file \"%s\"", path);
        return 0;
    }
    uint8_t h[ELF_HEADER_BYTES];
    const size_t got = fread(h, 1, sizeof h, f);
    fclose(f);
    if (got != sizeof h) {
        DB_EXIT("could not read input file \"%s\"", path);
        return 0;
    }
    if (memcmp(h, "\x7F" "ELF", 4) != 0) {
        DB_EXIT("did not recognize ELF magic number");
        return 0;
    }
    // Class 1 is 32-bit ELF; 64-bit files are turned away.
    if (h[4] != 1) {
        DB_EXIT("did not recognize ELF class");
        return 0;
    }
    constexpr fileid_t ELF_BASE = FID_ELF | FID_DEBUG | FID_BINARY;
    // The machine number sits at offset 18 and is read low byte first, so 28 00 is 40. A machine
    // not listed still counts as ELF and gets the base mask alone.
    switch (le16(h + 18)) {
    case 204:
        DB_EXIT("found ZEP ELF file");
        return ELF_BASE | FID_ELF_ZEP;
    case 83:
        DB_EXIT("found QEL ELF file");
        return ELF_BASE | FID_ELF_QEL;
    case 118:
        DB_EXIT("found DSZEP ELF file");
        return ELF_BASE | FID_ELF_DSZEP;
    case 8:
        DB_EXIT("found MIPS ELF file");
        return ELF_BASE | FID_ELF_MIPS;
    case 40:
        DB_EXIT("found ARM ELF file");
        return ELF_BASE | FID_ELF_ARM;
    }
    DB_EXIT("found ELF file");
    return ELF_BASE;
}

// Finds the path's extension in a list separated by commas, semicolons or colons. For "x.o" and
// "p1:o" it passes over "p1" and returns "o". Case matters here, unlike in most rows of the
// extension table. A name ending in a bare dot has no extension.
const char *valid_ext(const char *path, const char *list)
{
    DB_ENTER("\"%s\", \"%s\"", path ? path : "(null)", list ? list : "(null)");
    const char *ext = path ? osd_extension(path) : "";
    if (!ext[0] || !ext[1]) {
        DB_EXIT("file \"%s\" has no extension", path ? path : "(null)");
        return nullptr;
    }
    ext++;
    const size_t n = strlen(ext);
    for (const char *p = list ? list : ""; *p;) {
        const size_t len = strcspn(p, ",;:");
        // Comparing lengths first keeps "o" from matching the start of "obj".
        if (len == n && memcmp(p, ext, n) == 0) {
            const char *entry = strcache_ndup(p, len);
            DB_EXIT("found extension \"%s\"", entry);
            return entry;
        }
        // The separator is stepped over only if there is one; at the end of the list p must stay
        // on the terminator to stop the loop.
        p += len;
        if (*p)
            p++;
    }
    DB_EXIT("file \"%s\" does not match extension \"%s\"", path, list ? list : "");
    return nullptr;
}

// Null means no stream or a string over the limit. At end of file the result is an empty string,
// so callers cannot detect the end by null.
const char *getString(FILE *f)
{
    DB_ENTER(nullptr);
    std::string s;
    if (!f) {
        DB_EXIT("false");
        return nullptr;
    }
    if (!read_string(f, s)) {
        DB_EXIT("expected string has exceeded reasonable length");
        return nullptr;
    }
    const char *result = strcache_dup(s.c_str());
    DB_EXIT("\"%s\"", result);
    return result;
}

bool copyfile_helper(const char *src, const char *dst, int append)
{
    DB_ENTER("\"%s\", \"%s\", %d", src ? src : "(null)", dst ? dst : "(null)", append);
    if (!src || !dst) {
        DB_EXIT("false");
        return false;
    }
    TRACEF("source file \"%s\", destination \"%s\"", src, dst);
    // Byte-wise equal paths, or two paths of one file: writing would
    // destroy the source, appending would never end.
    if (strcmp(src, dst) == 0 || same_file(src, dst)) {
        DB_EXIT("source and destination files seem to be the same");
        return false;
    }
    // The source is opened first, so a missing source neither creates nor truncates the
    // destination.
    FILE *in = fopen(strcache_native_path(src), "r");
    if (!in) {
        DB_EXIT("could not open source file \"%s\", error: %d", src, errno);
        return false;
    }
    FILE *out = fopen(strcache_native_path(dst), append ? "a" : "w");
    if (!out) {
        DB_EXIT("could not open destination file \"%s\", error: %d", dst, errno);
        fclose(in);
        return false;
    }
    char block[COPY_BLOCK];
    size_t got;
    bool ok = true;
    while (ok && (got = fread(block, 1, sizeof block, in)) > 0)
        ok = fwrite(block, 1, got, out) == got;
    // fread returns 0 both at the end and on an error, and ferror tells them apart. A failed copy
    // leaves what was already written in the destination.
    if (!ok || ferror(in)) {
        fclose(in);
        fclose(out);
        DB_EXIT("error copying file");
        return false;
    }
    if (fclose(in) != 0) {
        fclose(out);
        DB_EXIT("could not close source file \"%s\", error: %d", src, errno);
        return false;
    }
    // Closing flushes buffered data, so a full disk may show up only here; success is reported
    // only after this.
    if (fclose(out) != 0) {
        DB_EXIT("could not close destination file \"%s\", error: %d", dst, errno);
        return false;
    }
    DB_EXIT("file \"%s\" was successfully %s to \"%s\"", src, append ? "appended" : "copied", dst);
    return true;
}

bool copyfile(const char *src, const char *dst)
{
    return copyfile_helper(src, dst, 0);
}

// Takes the destination first, the reverse of copyfile.
bool appendfile(const char *dst, const char *src)
{
    return copyfile_helper(src, dst, 1);
}

void fileid_reset()
{
    last_type = 0;
}
