// The library input/output layer: one library per run, read through a
// directory stream and a body stream that stay in step, and written to a
// temporary file beside it that is renamed over it at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "alert.h"
#include "fileid.h"
#include "libformat.h"
#include "osdep.h"
#include "osdep_path.h"
#include "shelvar.h"

namespace {

std::string libName;
bool pcode, exists;
FILE *dirFp, *bodyFp, *tempFp;
std::string tempName;
// The file the new library replaces: the library itself, or the file its
// symbolic link leads to, so that the link stays.
std::string libTarget;
// A module being extracted goes to a new file beside it, renamed over it
// once complete: a failed run must not cost the user a file of that name.
osd_output_t extractOut;
uint64_t dirLength;
uint32_t moduleCount;
// Measured symbol-area size of every entry: the stored field may be wrong.
std::vector<uint32_t> symAreas;
uint32_t stamp;

// The current entry: 12 header bytes and the name in one block.
uint8_t entryBuf[LIB_BLOCK];
size_t nameLength;
lib_module_t current;
uint32_t currentSymArea;
uint32_t currentIndex;
bool symsConsumed, bodyConsumed;
uint8_t block[LIB_BLOCK];

uint32_t newCount;
uint64_t newDirLength;

const char *entryName()
{
    return reinterpret_cast<const char *>(entryBuf + LIB_ENTRY_SIZE);
}

void writeTemp(const void *data, size_t n)
{
    if (n && fwrite(data, 1, n, tempFp) != n)
        lib_fatal(6, "Write error on %s file", "temp");
}

// A NUL-terminated name of at most max characters into buf; its length, or
// -1 at end of file. A longer name is not something this layer writes.
long readName(FILE *f, char *buf, size_t max)
{
    size_t n = 0;
    for (int c; (c = getc(f)) != 0;) {
        if (c == EOF)
            return -1;
        if (n == max)
            lib_badFormat(libName.c_str(), "name too long");
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = 0;
    return static_cast<long>(n);
}

// Passes over one name in the directory stream for measuring.
bool skipName(FILE *f, uint32_t *length)
{
    uint32_t n = 0;
    for (int c; (c = getc(f)) != 0; n++) {
        if (c == EOF)
            return false;
        if (n == LIB_MAX_SYMBOL_NAME)
            lib_badFormat(libName.c_str(), "name too long");
    }
    *length = n;
    return true;
}

void countNewEntry(uint64_t length)
{
    if (newCount == LIB_MAX_MODULES)
        lib_fatal(6, "too many modules for %s", libName.c_str());
    newCount++;
    newDirLength += length;
}

void seekForward(FILE *f, uint32_t n)
{
    if (n && fseeko(f, static_cast<off_t>(n), SEEK_CUR) != 0)
        lib_fatal(3, "Seek error on %s", libName.c_str());
}

// Copies n bytes from a library stream to the temporary file, optionally
// through a scrambler.
void copyBytes(FILE *from, uint64_t n, const char *what)
{
    while (n) {
        const size_t want = n < LIB_BLOCK ? static_cast<size_t>(n) : size_t(LIB_BLOCK);
        if (fread(block, 1, want, from) != want)
            lib_badFormat(what, "unexpected end of file");
        writeTemp(block, want);
        n -= want;
    }
}

bool isObjectFile(const char *file)
{
    return fileid(file) == (FID_OBJECT | FID_VALID_OBJ);
}

// A module name that would write outside the current directory, or over
// the library being read.
bool unsafeOutput(const char *name)
{
    if (!*name || osd_is_absolute(name) || name[0] == '/' || name[0] == '\\')
        return true;
    // No component may be "..".
    for (const char *p = name; *p;) {
        const size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return true;
        p += n;
        if (*p)
            p++;
    }
    // Nor may the output be the library being read.
    struct stat a, b;
    return stat(name, &a) == 0 && stat(libName.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new file beside path, so that the finished file can be renamed over it.
FILE *tempBeside(const char *path, std::string *name)
{
    char *dir = osd_dirname(path);
    std::string pattern =
        (dir ? std::string(dir) + "/" : std::string()) + "." + osd_basename(path) + ".XXXXXX";
    free(dir);
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    const int fd = mkstemp(buf.data());
    if (fd < 0)
        lib_fatal(2, "Can't open %s", path);
    *name = buf.data();
    FILE *f = fdopen(fd, "w+b");
    if (!f) {
        close(fd);
        lib_fatal(2, "Can't open %s", path);
    }
    return f;
}

// The permissions of a file written over path: those of the old file, else
// what a newly created one gets.
mode_t modeFor(const char *path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

const char *lib_libraryName()
{
    return libName.c_str();
}

bool lib_isPcode()
{
    return pcode;
}

FILE *lib_openInput(const char *file, const char *mode)
{
    FILE *f = osd_input_problem(file) ? nullptr : fopen(file, mode);
    if (!f)
        lib_fatal(2, "Can't open %s", file);
    return f;
}

void lib_open(const char *name, char key)
{
    // Never read, nor replaced by a new library.
    if (osd_input_problem(name))
        lib_fatal(2, "Can't open %s", name);
    libName = name;
    pcode = lib_endsWith(name, ".lpp") ||
            (lib_endsWith(name, ".a") && (lib_p1Args || (osd_exists(name) && fileid(name) == (FID_LIBRARY | FID_LIB_P1))));
    stamp = static_cast<uint32_t>(osd_time(nullptr));
    dirFp = fopen(name, "rb");
    if (!dirFp) {
        // Only a library that is not there is new: one that cannot be read
        // must not be replaced by a new one.
        if (key != 'r' || errno != ENOENT)
            lib_fatal(2, "Can't open %s", name);
        if (!lib_endsWith(name, ".lpp") && !lib_endsWith(name, ".a") && !lib_endsWith(name, ".lib"))
            lib_warning("library file names should have .lib, .lpp or .a extension: %s", name);
        exists = false;
        moduleCount = dirLength = 0;
        return;
    }
    exists = true;
    uint8_t header[LIB_HEADER_SIZE];
    if (fread(header, 1, sizeof header, dirFp) != sizeof header)
        lib_badFormat(name, "unexpected end of file");
    moduleCount = lib_decodeHeader(header).lh_count;
    // The stored directory size is only the length modulo 65536: walk it.
    uint64_t length = 0;
    symAreas.assign(moduleCount, 0);
    for (uint32_t m = 0; m < moduleCount; m++) {
        uint8_t entry[LIB_ENTRY_SIZE];
        uint32_t n = 0;
        if (fread(entry, 1, sizeof entry, dirFp) != sizeof entry || !skipName(dirFp, &n))
            alert(300);
        if (n > LIB_MAX_MODULE_NAME)
            lib_badFormat(name, "name too long");
        length += LIB_ENTRY_SIZE + n + 1;
        const uint32_t symbols = lib_decodeEntry(entry).lm_symcount;
        uint32_t area = 0;
        for (uint32_t s = 0; s < symbols; s++) {
            if (getc(dirFp) == EOF || !skipName(dirFp, &n))
                alert(300);
            area += n + 2;
        }
        symAreas[m] = area;
        length += area;
    }
    // At most 65535 entries of at most 512 + 65535 * 513 bytes each.
    dirLength = length;
    if (fseeko(dirFp, LIB_HEADER_SIZE, SEEK_SET) != 0)
        lib_fatal(3, "Seek error on %s", name);
}

void lib_openBodies()
{
    if (!exists)
        return;
    bodyFp = fopen(libName.c_str(), "rb");
    if (!bodyFp || fseeko(bodyFp, static_cast<off_t>(LIB_HEADER_SIZE) + dirLength, SEEK_SET) != 0)
        lib_fatal(2, "Can't open %s", libName.c_str());
}

void lib_openTemp()
{
    char *target = osd_output_target(libName.c_str());
    libTarget = target;
    free(target);
    tempFp = tempBeside(libTarget.c_str(), &tempName);
    // The header goes here once the directory is known.
    const uint8_t header[LIB_HEADER_SIZE] = {};
    writeTemp(header, sizeof header);
    newCount = 0;
    newDirLength = 0;
}

void lib_walkModules(lib_module_fn fn)
{
    for (currentIndex = 0; currentIndex < moduleCount; currentIndex++) {
        if (fread(entryBuf, 1, LIB_ENTRY_SIZE, dirFp) != LIB_ENTRY_SIZE)
            lib_badFormat(libName.c_str(), "unexpected end of file");
        current = lib_decodeEntry(entryBuf);
        const long n = readName(dirFp, reinterpret_cast<char *>(entryBuf + LIB_ENTRY_SIZE), LIB_MAX_MODULE_NAME);
        if (n < 0)
            lib_badFormat(libName.c_str(), "unexpected end of file");
        nameLength = static_cast<size_t>(n);
        currentSymArea = symAreas[currentIndex];
        symsConsumed = bodyConsumed = false;
        fn(entryName(), current.lm_time);
        if (!symsConsumed)
            seekForward(dirFp, currentSymArea);
        if (bodyFp && !bodyConsumed)
            seekForward(bodyFp, current.lm_size);
    }
}

void lib_walkSymbols(lib_symbol_fn fn)
{
    char name[LIB_MAX_SYMBOL_NAME + 1];
    for (uint32_t s = 0; s < current.lm_symcount; s++) {
        const int type = getc(dirFp);
        if (type == EOF || readName(dirFp, name, LIB_MAX_SYMBOL_NAME) < 0)
            lib_badFormat(libName.c_str(), "unexpected end of file");
        fn(name, static_cast<unsigned>(type));
    }
    symsConsumed = true;
}

void lib_copyEntry()
{
    lib_module_t m = current;
    m.lm_symsize = static_cast<uint16_t>(currentSymArea);
    lib_encodeEntry(entryBuf, m);
    writeTemp(entryBuf, LIB_ENTRY_SIZE + nameLength + 1);
    copyBytes(dirFp, currentSymArea, libName.c_str());
    countNewEntry(LIB_ENTRY_SIZE + nameLength + 1 + currentSymArea);
    symsConsumed = true;
}

void lib_copyBody()
{
    copyBytes(bodyFp, current.lm_size, libName.c_str());
    bodyConsumed = true;
}

void lib_addEntry(const char *file, size_t index)
{
    const uint32_t size = lib_moduleSymbols(file);
    lib_setListedSize(index, size);
    const char *name = lib_baseNames ? osd_basename(file) : file;
    const size_t n = strlen(name);
    if (n > LIB_MAX_MODULE_NAME)
        lib_fatal(6, "module name too long: %s", name);
    uint64_t area = 0;
    for (unsigned s = 0; s < maxsym; s++) {
        const size_t len = strlen(symtab[s].ls_name);
        if (len > LIB_MAX_SYMBOL_NAME)
            lib_fatal(6, "symbol name too long in %s: %.40s...", file, symtab[s].ls_name);
        area += len + 2;
    }
    if (area > LIB_MAX_SYMBOL_AREA)
        lib_fatal(6, "Too many symbols in %s", file);
    uint8_t header[LIB_ENTRY_SIZE];
    lib_encodeEntry(header, {static_cast<uint16_t>(area), static_cast<uint16_t>(maxsym), size, stamp});
    writeTemp(header, sizeof header);
    writeTemp(name, n + 1);
    for (unsigned s = 0; s < maxsym; s++) {
        const uint8_t type = static_cast<uint8_t>(symtab[s].ls_type);
        writeTemp(&type, 1);
        writeTemp(symtab[s].ls_name, strlen(symtab[s].ls_name) + 1);
    }
    countNewEntry(LIB_ENTRY_SIZE + n + 1 + area);
}

void lib_addBody(const char *file, size_t index)
{
    FILE *f = lib_openInput(file, "rb");
    const bool scramble = pcode && !isObjectFile(file);
    lib_scrambler_t s;
    uint32_t left = lib_listedSize(index);
    while (left) {
        const size_t want = left < LIB_BLOCK ? size_t(left) : size_t(LIB_BLOCK);
        // A module that shrank since its entry was written would misplace
        // every later body.
        if (fread(block, 1, want, f) != want) {
            fclose(f);
            lib_badFormat(file, "unexpected end of file");
        }
        if (scramble)
            lib_scramble(&s, block, want);
        writeTemp(block, want);
        left -= static_cast<uint32_t>(want);
    }
    fclose(f);
}

void lib_extractBody(const char *outname)
{
    if (unsafeOutput(outname)) {
        lib_error("module %s not extracted: its name leads outside the directory or onto the library", outname);
        return;
    }
    if (char *dir = osd_dirname(outname)) {
        osd_ensure_dir(dir);
        free(dir);
    }
    // A link is followed, a device written in place.
    FILE *out = osd_output_open(&extractOut, outname, "wb");
    if (!out)
        lib_fatal(2, "Can't open %s", outname);
    const bool unscramble = pcode && lib_unscramble && !lib_endsWith(outname, ".obj") && !lib_endsWith(outname, ".o");
    lib_scrambler_t s;
    for (uint32_t left = current.lm_size; left;) {
        const size_t want = left < LIB_BLOCK ? size_t(left) : size_t(LIB_BLOCK);
        if (fread(block, 1, want, bodyFp) != want)
            lib_badFormat(libName.c_str(), "unexpected end of file");
        if (unscramble)
            lib_scramble(&s, block, want);
        if (fwrite(block, 1, want, out) != want)
            lib_fatal(6, "Write error on %s file", "output");
        left -= static_cast<uint32_t>(want);
    }
    if (!osd_output_commit(&extractOut))
        lib_fatal(6, "Write error on %s file", "output");
    bodyConsumed = true;
}

void lib_rewind()
{
    if (lib_errors)
        cleanup(5);
    if (!exists)
        return;
    if (fseeko(dirFp, LIB_HEADER_SIZE, SEEK_SET) != 0 ||
        (bodyFp && fseeko(bodyFp, static_cast<off_t>(LIB_HEADER_SIZE) + dirLength, SEEK_SET) != 0))
        lib_fatal(3, "Seek error on %s", libName.c_str());
}

void lib_finish()
{
    uint8_t header[LIB_HEADER_SIZE];
    lib_encodeHeader(header, {static_cast<uint16_t>(newDirLength), static_cast<uint16_t>(newCount)});
    if (fseeko(tempFp, 0, SEEK_SET) != 0)
        lib_fatal(6, "Write error on %s file", "temp");
    writeTemp(header, sizeof header);
    // The new library keeps the old one's permissions.
    const mode_t mode = modeFor(libTarget.c_str());
    if (fflush(tempFp) != 0 || ferror(tempFp) || fchmod(fileno(tempFp), mode) != 0 || fsync(fileno(tempFp)) != 0)
        lib_fatal(6, "Write error on %s file", "temp");
    FILE *f = tempFp;
    tempFp = nullptr;
    if (fclose(f) != 0)
        lib_fatal(6, "Write error on %s file", "temp");
    if (rename(tempName.c_str(), libTarget.c_str()) != 0)
        lib_fatal(6, "Write error on %s file", "output");
    tempName.clear();
}

void lib_removeTemp()
{
    if (!tempName.empty())
        unlink(tempName.c_str());
}

void lib_cleanupFiles()
{
    for (FILE **f : {&dirFp, &bodyFp, &tempFp}) {
        if (*f)
            fclose(*f);
        *f = nullptr;
    }
    if (!tempName.empty())
        remove(tempName.c_str());
    tempName.clear();
    osd_output_abandon(&extractOut);
    libName.clear();
    libTarget.clear();
    exists = pcode = false;
    moduleCount = dirLength = 0;
    symAreas.clear();
    for (unsigned s = 0; s < maxsym; s++)
        free(symtab[s].ls_name);
    maxsym = 0;
}
