/*
 * Edits path text, asks the file system about files, reads and writes fixed-width integers, and
 * replaces output files in one step. Path functions that build a new string return a heap copy the
 * caller must free, while osd_basename and osd_extension point into their argument. Paths pass
 * through native before the system calls, so backslashes work as separators there. An output goes
 * through osd_output_open, then osd_output_commit or osd_output_abandon. Until then its record
 * stays in a shared list, which the exit handler clears in the process that owns it.
 */
#include "osdep_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"

namespace {

// Length of a drive prefix ("X:"), 0 when there is none.
size_t drive_len(const char *p)
{
    // An empty string fails the first test, so p[1] is never read past the terminator. The cast
    // keeps negative char values out of isalpha, where they are undefined.
    return isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' ? 2 : 0;
}

// Copies len bytes that need not be terminated; the extra zeroed byte supplies the terminator.
char *heap_copy(const char *s, size_t len)
{
    char *p = static_cast<char *>(alloc_zeroed(len + 1));
    memcpy(p, s, len);
    return p;
}

char *heap_copy(const std::string &s)
{
    return heap_copy(s.data(), s.size());
}

// The form the system calls understand: every separator a '/'.
std::string native(const char *path)
{
    std::string s(path);
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// A null path counts as a missing file, which callers such as osd_exists rely on. Links are
// followed, so a dangling link counts as missing too.
bool stat_native(const char *path, struct stat *st)
{
    return path && stat(native(path).c_str(), st) == 0;
}

bool is_bare_drive(const char *p)
{
    return drive_len(p) == 2 && p[2] == '\0';
}

} // namespace

// Drops one leading separator of name and adds one to dir only if needed: "a/" with "/b" gives
// "a/b". A null or empty dir gives null; a null name gives a copy of dir.
char *osd_path_join(const char *dir, const char *name)
{
    if (!dir || !*dir)
        return nullptr;
    if (!name)
        return alloc_strdup(dir);
    std::string s(dir);
    if (osd_is_sep(*name))
        name++;
    if (!osd_is_sep(s.back()))
        s += OSD_SEP;
    s += name;
    return heap_copy(s);
}

// Works on the text alone, without looking at links or at whether anything exists: "a/./b/../c"
// becomes "a/c". Trailing and repeated separators disappear.
char *osd_normalize_path(const char *path)
{
    if (!path)
        return nullptr;
    const char *p = path;
    size_t drive = drive_len(p);
    std::string out(p, drive);
    p += drive;
    bool rooted = osd_is_sep(*p);
    if (rooted) {
        // A UNC pair (\\host\share) stays a pair, or the path would change meaning.
        bool unc = !drive && osd_is_sep(p[1]) && p[2] && !osd_is_sep(p[2]);
        out.append(unc ? 2 : 1, OSD_SEP);
    }
    std::vector<std::string> comps;
    while (*p) {
        while (osd_is_sep(*p))
            p++;
        const char *end = p;
        while (*end && !osd_is_sep(*end))
            end++;
        std::string comp(p, end);
        p = end;
        if (comp.empty() || comp == ".")
            continue;
        if (comp == "..") {
            // A ".." cancels the component before it unless that is itself a kept "..", so
            // "../../x" stays whole while "a/../x" becomes "x".
            if (!comps.empty() && comps.back() != "..") {
                comps.pop_back();
                continue;
            }
            if (rooted)
                continue; // nothing above the root
        }
        comps.push_back(comp);
    }
    for (size_t i = 0; i < comps.size(); i++) {
        if (i)
            out += OSD_SEP;
        out += comps[i];
    }
    // Everything cancelled out, as in "a/..", and an empty string would not name the current
    // directory.
    if (out.empty())
        out.push_back('.');
    return heap_copy(out);
}

char *osd_fullpath(const char *path)
{
    if (!path)
        return nullptr;
    // A path such as "C:x" also takes this way, since osd_is_absolute accepts a drive prefix
    // without a separator after it.
    if (osd_is_absolute(path))
        return osd_normalize_path(path);
    char *cwd = osd_getcwd();
    // Without a current directory the result is still normalized but stays relative.
    if (!cwd)
        return osd_normalize_path(path);
    char *joined = osd_path_join(cwd, path);
    free(cwd);
    char *full = osd_normalize_path(joined);
    free(joined);
    return full;
}

// Shortens a path only when it lies at or below the current directory; otherwise the full path
// comes back. In "/a/b", "/a/b/c.o" becomes "c.o".
char *osd_relpath(const char *path)
{
    char *full = osd_fullpath(path);
    char *raw_cwd = osd_getcwd();
    if (!full || !raw_cwd) {
        free(raw_cwd);
        return full;
    }
    char *cwd = osd_normalize_path(raw_cwd);
    free(raw_cwd);
    size_t n = strlen(cwd);
    char *result = full;
    // A common prefix alone is not enough: with "/a/b" as current directory, "/a/bc" leaves "c",
    // which starts with no separator, so the full path is kept.
    if (strncmp(full, cwd, n) == 0) {
        const char *rest = full + n;
        if (!*rest)
            result = alloc_strdup(".");
        else if (osd_is_sep(*rest))
            result = alloc_strdup(rest + 1);
        else if (osd_is_sep(cwd[n - 1])) // the current directory is a root
            result = alloc_strdup(rest);
    }
    if (result != full)
        free(full);
    free(cwd);
    return result;
}

bool osd_is_absolute(const char *path)
{
    return path && (osd_is_sep(path[0]) || drive_len(path));
}

// Returns a pointer into path, valid only as long as path is. "C:x" gives "x", and a path ending
// in a separator gives an empty name.
const char *osd_basename(const char *path)
{
    if (!path)
        return nullptr;
    const char *base = path + drive_len(path);
    for (const char *p = base; *p; p++)
        if (osd_is_sep(*p))
            base = p + 1;
    return base;
}

char *osd_basename_dup(const char *path)
{
    return path ? alloc_strdup(osd_basename(path)) : nullptr;
}

// Keeps the last dot, ready for a new extension: "x/foo.c" gives "foo.". A name without a dot
// comes back whole, with none added.
char *osd_basename_to_dot(const char *path)
{
    if (!path)
        return nullptr;
    const char *base = osd_basename(path);
    const char *dot = strrchr(base, '.');
    return heap_copy(base, dot ? dot - base + 1 : strlen(base));
}

// Cuts at the last dot only, so "a.tar.gz" gives "a.tar" and ".rc" gives an empty string.
char *osd_basename_noext(const char *path)
{
    if (!path)
        return nullptr;
    const char *base = osd_basename(path);
    const char *dot = strrchr(base, '.');
    return heap_copy(base, dot ? dot - base : strlen(base));
}

// The dot must lie in the base name: a dot in a directory name is no
// extension, and treating it as one would misplace derived file names.
const char *osd_extension(const char *path)
{
    if (!path)
        return "";
    const char *dot = strrchr(osd_basename(path), '.');
    return dot ? dot : "";
}

// Null means path has no directory part, as for "x". "a/b" gives "a", "/x" gives "/", and "C:x"
// gives "C:".
char *osd_dirname(const char *path)
{
    if (!path)
        return nullptr;
    const char *base = osd_basename(path);
    if (base == path)
        return nullptr;
    size_t len = base - path;
    size_t drive = drive_len(path);
    if (len > drive) {
        // Drop the separator, except the one that makes the directory a root.
        bool root = true;
        // Looks at what precedes the last separator; if that is only separators after the drive,
        // the directory is a root and must keep its own.
        for (size_t i = drive; i + 1 < len; i++)
            if (!osd_is_sep(path[i]))
                root = false;
        if (!root)
            len--;
    }
    return heap_copy(path, len);
}

char *osd_getcwd()
{
    std::vector<char> buf(20480);
    if (!getcwd(buf.data(), buf.size()))
        return nullptr;
    return alloc_strdup(buf.data());
}

// This host has no separate short names: an existing path is its own short form.
char *osd_short_path(const char *path)
{
    const size_t size = 20480;
    // osd_exists goes first because it turns away a null path before strlen reads it. The length
    // test leaves room for the terminator.
    if (!osd_exists(path) || strlen(path) >= size)
        return nullptr;
    char *buf = static_cast<char *>(alloc_zeroed(size));
    strcpy(buf, path);
    return buf;
}

bool osd_exists(const char *path)
{
    struct stat st;
    return stat_native(path, &st);
}

bool osd_isdir(const char *path)
{
    struct stat st;
    return stat_native(path, &st) && S_ISDIR(st.st_mode);
}

// Gives 0 for a missing file as well as an empty one, and UINT32_MAX for sizes that do not fit, so
// a 5 GiB file reports 4294967295.
uint32_t osd_filesize(const char *path)
{
    struct stat st;
    if (!stat_native(path, &st))
        return 0;
    return st.st_size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
}

// Compares the last component byte for byte with the directory's entries, so a different letter
// case is no match even where the file system would accept it. Directories further up are not
// checked this way.
bool osd_exists_exact(const char *path)
{
    if (!path)
        return false;
    std::string p = native(path);
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // These names have no entry of their own to compare, as after a trailing slash, so plain
    // existence decides.
    if (name.empty() || name == "." || name == "..")
        return osd_exists(path);
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (struct dirent *e = readdir(d)) {
        if (name == e->d_name) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Makes missing parents first by calling itself on ever shorter paths. Returns 0 only when the
// last directory was newly made; one that already exists gives 1, which is why osd_ensure_dir
// tests for it beforehand.
int osd_mkdirs(const char *path)
{
    if (!path || !*path)
        return 1;
    std::string p = native(path);
    // "a/b/" names a/b; without this the last step would fail on a directory it just made.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::string parent = p.substr(0, slash);
        if (!is_bare_drive(parent.c_str())) {
            if (!osd_exists(parent.c_str())) {
                if (osd_mkdirs(parent.c_str()) != 0)
                    return 1;
            } else if (!osd_isdir(parent.c_str())) {
                return 1;
            }
        }
    }
    return mkdir(p.c_str(), 0777) == 0 ? 0 : 1;
}

// Returns 0 when the directory exists or was made, 1 when something else has the name or making it
// failed, and -1 for null. A bare drive such as "C:" counts as existing.
int osd_ensure_dir(const char *path)
{
    if (!path)
        return -1;
    if (is_bare_drive(path) || osd_isdir(path))
        return 0;
    if (osd_exists(path))
        return 1;
    return osd_mkdirs(path);
}

// Changes s in place and returns it; null passes through.
char *osd_strlwr(char *s)
{
    for (char *p = s; p && *p; p++)
        *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    return s;
}

char *osd_strupr(char *s)
{
    for (char *p = s; p && *p; p++)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return s;
}

osd_wchar_t *osd_wcscpy(osd_wchar_t *dst, const osd_wchar_t *src)
{
    osd_wchar_t *d = dst;
    while ((*d++ = *src++) != 0)
        ;
    return dst;
}

size_t osd_wcslen(const osd_wchar_t *s)
{
    size_t n = 0;
    while (s[n])
        n++;
    return n;
}

osd_wchar_t *osd_wcsdup(const osd_wchar_t *s)
{
    size_t n = osd_wcslen(s) + 1;
    auto *p = static_cast<osd_wchar_t *>(alloc_array(n, sizeof(osd_wchar_t)));
    memcpy(p, s, n * sizeof(osd_wchar_t));
    return p;
}

// Returns -1, 0 or 1. The terminator takes part in the last comparison, so a proper prefix sorts
// first.
int osd_wcscmp(const osd_wchar_t *a, const osd_wchar_t *b)
{
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return (*a > *b) - (*a < *b);
}

// Letters of the C locale only, as for narrow strings.
osd_wchar_t *osd_wcslwr(osd_wchar_t *s)
{
    for (osd_wchar_t *p = s; p && *p; p++)
        if (*p >= u'A' && *p <= u'Z')
            *p = static_cast<osd_wchar_t>(*p - u'A' + u'a');
    return s;
}

namespace {

// n bytes, least significant first (little) or last (big).
size_t read_bytes(FILE *f, uint64_t *out, int n, bool big)
{
    assert(f != ((void *)0));
    uint8_t b[8];
    // One item of n bytes is asked for, so the result is 1 or 0, and a short read counts as
    // failure with *out left alone.
    size_t got = fread(b, static_cast<size_t>(n), 1, f);
    if (got != 1)
        return got;
    uint64_t v = 0;
    // Shifts build the value, so the host's byte order does not matter. For big and n = 2, bytes
    // 0x12 0x34 give b[1] for the low part and b[0] for the high part: 0x1234.
    for (int i = 0; i < n; i++)
        v |= static_cast<uint64_t>(b[big ? n - 1 - i : i]) << (8 * i);
    *out = v;
    return got;
}

// Returns 1 when stdio took the bytes. They may still be in its buffer, so a full disk may show
// only at the flush in osd_output_commit.
size_t write_bytes(FILE *f, uint64_t v, int n, bool big)
{
    assert(f != ((void *)0));
    uint8_t b[8];
    for (int i = 0; i < n; i++)
        b[big ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
    return fwrite(b, static_cast<size_t>(n), 1, f);
}

// The width comes from T, so the type of val decides how many bytes are consumed. On failure *val
// keeps its old value.
template <typename T> size_t read_value(FILE *f, T *val, bool big)
{
    assert(val != ((void *)0));
    uint64_t v;
    size_t got = read_bytes(f, &v, sizeof(T), big);
    if (got == 1)
        *val = static_cast<T>(v);
    return got;
}

} // namespace

size_t osd_read_u8(FILE *f, uint8_t *val) { return read_value(f, val, false); }
size_t osd_read_u16(FILE *f, uint16_t *val) { return read_value(f, val, false); }
size_t osd_read_u16_be(FILE *f, uint16_t *val) { return read_value(f, val, true); }
size_t osd_read_u32(FILE *f, uint32_t *val) { return read_value(f, val, false); }
size_t osd_read_u32_be(FILE *f, uint32_t *val) { return read_value(f, val, true); }
size_t osd_read_u64(FILE *f, uint64_t *val) { return read_value(f, val, false); }
size_t osd_read_u64_be(FILE *f, uint64_t *val) { return read_value(f, val, true); }
size_t osd_write_u8(FILE *f, uint8_t val) { return write_bytes(f, val, 1, false); }
size_t osd_write_u16(FILE *f, uint16_t val) { return write_bytes(f, val, 2, false); }
size_t osd_write_u16_be(FILE *f, uint16_t val) { return write_bytes(f, val, 2, true); }
size_t osd_write_u32(FILE *f, uint32_t val) { return write_bytes(f, val, 4, false); }
size_t osd_write_u32_be(FILE *f, uint32_t val) { return write_bytes(f, val, 4, true); }
size_t osd_write_u64(FILE *f, uint64_t val) { return write_bytes(f, val, 8, false); }
size_t osd_write_u64_be(FILE *f, uint64_t val) { return write_bytes(f, val, 8, true); }

// Follows links to the final name, so that the rename in osd_output_commit replaces the file
// linked to and not the link. When a link cannot be read, the path reached so far is returned.
char *osd_output_target(const char *path)
{
    std::string p = native(path);
    // A bounded walk, so that a loop of links ends.
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        // One byte beyond the expected length shows a cut text: for a 5-byte link, readlink may
        // fill 6 bytes, and 6 means the link may be longer, so the walk stops.
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size() - 1);
        if (n < 0 || static_cast<size_t>(n) >= buf.size() - 1)
            break;
        std::string link(buf.data(), static_cast<size_t>(n));
        if (link.empty())
            break;
        // A relative link counts from the directory holding the link: "out/a" pointing to "../b"
        // becomes "out/../b".
        if (link[0] != '/') {
            size_t slash = p.rfind('/');
            if (slash != std::string::npos)
                link = p.substr(0, slash + 1) + link;
        }
        p = link;
    }
    return alloc_strdup(p.c_str());
}

// True for devices, pipes and sockets; a missing file is not special. Unlike the stat_native
// callers, it needs a non-null path.
bool osd_is_special_file(const char *path)
{
    struct stat st;
    return stat(native(path).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Device and inode decide, so different spellings, links and hard links of one file match. Two
// missing files do not.
bool osd_same_file(const char *a, const char *b)
{
    struct stat sa, sb;
    return stat_native(a, &sa) && stat_native(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A missing file gives 0 here, leaving the error to the later fopen. errno is changed only when
// there is a problem.
int osd_input_problem(const char *path)
{
    struct stat st;
    int problem = 0;
    if (stat_native(path, &st) && !S_ISREG(st.st_mode))
        problem = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    if (problem)
        errno = problem;
    return problem;
}

FILE *osd_fopen_input(const char *path, const char *mode)
{
    if (osd_input_problem(path))
        return nullptr;
    return fopen(native(path).c_str(), mode);
}

namespace {

// Outputs not yet committed; their new files go at exit.
std::vector<osd_output_t *> pending_outputs;
bool outputs_registered;

// Set when the list goes from empty to non-empty, and compared with getpid before files are
// removed.
pid_t outputs_owner;

// The list holds the callers' own records, so each must stay at its address until committed,
// abandoned or handled here at exit.
void remove_pending_outputs()
{
    // A forked child leaving through exit() must not take its parent's
    // files away.
    if (getpid() != outputs_owner)
        return;
    for (osd_output_t *o : pending_outputs) {
        if (o->o_temp)
            unlink(o->o_temp);
        free(o->o_temp);
        free(o->o_target);
        o->o_temp = o->o_target = nullptr;
    }
    pending_outputs.clear();
}

// Open outputs, removed (when new) and forgotten at exit.
void track_output(osd_output_t *o)
{
    if (!outputs_registered) {
        atexit(remove_pending_outputs);
        outputs_registered = true;
    }
    if (pending_outputs.empty())
        outputs_owner = getpid();
    pending_outputs.push_back(o);
}

// Frees the names and clears the record but closes and removes nothing, so callers must do that
// first.
void forget_output(osd_output_t *o)
{
    for (size_t i = 0; i < pending_outputs.size(); i++)
        if (pending_outputs[i] == o) {
            pending_outputs.erase(pending_outputs.begin() + static_cast<long>(i));
            break;
        }
    free(o->o_temp);
    free(o->o_target);
    *o = osd_output_t{};
}

// mkstemp makes files private to the user, so the mode is worked out here: that of the file being
// replaced, or for a new one what a plain open would give, such as 0644 under a mask of 022.
mode_t new_file_mode(const char *target)
{
    struct stat st;
    if (stat(target, &st) == 0)
        return st.st_mode & 07777;
    // The mask can be read only by setting it, so the second call puts it straight back.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

// The record is wiped first, so o must not hold an output still open. An ordinary target stays
// untouched until commit, since writing goes to a temporary file.
FILE *osd_output_open(osd_output_t *o, const char *path, const char *mode)
{
    *o = osd_output_t{};
    char *target = osd_output_target(path);
    // A device or pipe must be written itself; renaming a file over it would replace it.
    if (osd_is_special_file(target)) {
        FILE *f = fopen(target, mode);
        if (!f) {
            free(target);
            return nullptr;
        }
        o->o_stream = f;
        o->o_target = target;
        o->o_in_place = true;
        track_output(o);
        return f;
    }
    // The temporary name is in the target's own directory because rename cannot cross file
    // systems.
    char *temp = alloc_printf("%s.tmpXXXXXX", target);
    int fd = mkstemp(temp);
    FILE *f = fd >= 0 ? fdopen(fd, mode) : nullptr;
    if (!f) {
        // close, unlink and free may change errno, and the caller needs the first failure.
        int saved = errno;
        if (fd >= 0) {
            close(fd);
            unlink(temp);
        }
        free(temp);
        free(target);
        errno = saved;
        return nullptr;
    }
    fchmod(fd, new_file_mode(target));
    o->o_stream = f;
    o->o_temp = temp;
    o->o_target = target;
    track_output(o);
    return f;
}

// Flushes, closes and only then renames, so the target never receives a file whose writing failed.
// On failure the temporary file goes and errno tells why. A record without a stream gives true at
// once.
bool osd_output_commit(osd_output_t *o)
{
    if (!o->o_stream)
        return true;
    // ferror catches a write that failed earlier, even if this last flush succeeds.
    bool ok = fflush(o->o_stream) == 0 && !ferror(o->o_stream);
    int saved = ok ? 0 : errno;
    // The stream is closed even after a failed flush, but the first error is the one kept.
    if (fclose(o->o_stream) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    o->o_stream = nullptr;
    if (ok && o->o_temp && rename(o->o_temp, o->o_target) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok && o->o_temp)
        unlink(o->o_temp);
    // Comes after rename and unlink, which need the names it frees, and before errno is set, which
    // it could disturb.
    forget_output(o);
    if (!ok)
        errno = saved ? saved : EIO;
    return ok;
}

// For an output written in place there is no temporary file, so what was already written stays.
void osd_output_abandon(osd_output_t *o)
{
    if (o->o_stream)
        fclose(o->o_stream);
    if (o->o_temp)
        unlink(o->o_temp);
    forget_output(o);
}

// Only unlinks: no closing, freeing or change to the list. getpid and unlink are calls POSIX
// permits in a signal handler.
void osd_output_unlink_pending()
{
    if (getpid() != outputs_owner)
        return;
    for (const osd_output_t *o : pending_outputs)
        if (o->o_temp)
            unlink(o->o_temp);
}

void osd_output_abandon_all()
{
    // The loop ends because each osd_output_abandon takes its record off the list through
    // forget_output.
    while (!pending_outputs.empty())
        osd_output_abandon(pending_outputs.back());
}
