// Paths, file and directory tests, 16-bit character strings and binary I/O:
// the file half of the operating-system layer.
//
// Paths are read with '/' and '\' both separating components and written
// with '/'. A path starting with a separator, a drive letter with a colon, or
// a UNC pair of separators is absolute. String results are heap copies that
// the caller frees, unless a function returns a pointer into its argument.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The separator this system writes.
constexpr char OSD_SEP = '/';

inline bool osd_is_sep(int c)
{
    return c == '/' || c == '\\';
}

// Paths.
char *osd_path_join(const char *dir, const char *name);
char *osd_normalize_path(const char *path);
char *osd_fullpath(const char *path);
char *osd_relpath(const char *path);
bool osd_is_absolute(const char *path);
const char *osd_basename(const char *path);
inline char *osd_basename(char *path)
{
    return const_cast<char *>(osd_basename(static_cast<const char *>(path)));
}
char *osd_basename_dup(const char *path);
char *osd_basename_to_dot(const char *path);
char *osd_basename_noext(const char *path);
const char *osd_extension(const char *path);
inline char *osd_extension(char *path)
{
    return const_cast<char *>(osd_extension(static_cast<const char *>(path)));
}
char *osd_dirname(const char *path);
char *osd_getcwd();
char *osd_short_path(const char *path);

// Files and directories. Separators of either kind are accepted.
bool osd_exists(const char *path);
bool osd_isdir(const char *path);
uint32_t osd_filesize(const char *path);
bool osd_exists_exact(const char *path);
int osd_mkdirs(const char *path);
// Where an output named by path is to be written (native separators): the
// final target of a chain of symbolic links (so that the link is kept), or
// path itself. The caller frees it.
char *osd_output_target(const char *path);
// True when path names an existing file that is not a regular file (a
// device, a FIFO, a socket): such an output is written in place, never
// replaced by a renamed file.
bool osd_is_special_file(const char *path);
// True when a and b both exist and are one file (links followed, also
// through other names): an output that is an input would be destroyed
// before it is read.
bool osd_same_file(const char *a, const char *b);
// Why path cannot be read as an input file: 0 when it is a regular file or
// cannot be examined (opening it then tells why), EISDIR for a directory,
// ENOTSUP for a device, FIFO or socket. Sets errno to the result, for %m.
int osd_input_problem(const char *path);
// fopen for an input file: null (errno set) also for a directory, device or
// FIFO, which would fail, never end, or block the open itself.
FILE *osd_fopen_input(const char *path, const char *mode);

// An output file that replaces its target only when complete: the data
// goes to a new file beside the target, renamed over it by
// osd_output_commit. A symbolic link keeps pointing where it did (its final
// target is replaced); a device or FIFO is written in place, never replaced
// or removed. The new file takes the target's permissions, or those of a
// newly made file, and is removed at exit (also after a signal) while it is
// not committed, so a failed run leaves the old target as it was.
struct osd_output_t {
    FILE *o_stream;
    char *o_temp;   // the new file, until renamed or removed; null in place
    char *o_target; // the file finally written
    bool o_in_place;
};
// Opens the output for path with mode ("w" or "wb"); null (errno set) when
// it cannot be made.
FILE *osd_output_open(osd_output_t *o, const char *path, const char *mode);
// Closes the stream and renames the new file over the target; false (the
// new file removed, errno set) when any write, the close or the rename
// failed. Nothing happens, and true is returned, for an output not open.
bool osd_output_commit(osd_output_t *o);
// Closes and removes the new file; the target stays as it was.
void osd_output_abandon(osd_output_t *o);
// Abandons every output not yet committed: for a run that has failed.
void osd_output_abandon_all();
// Removes the new file of every output not yet committed and nothing else:
// safe in a signal handler, which then ends the run.
void osd_output_unlink_pending();
int osd_ensure_dir(const char *path);
char *osd_strlwr(char *s);
char *osd_strupr(char *s);

// Strings of 16-bit characters, ended by a zero character.
typedef char16_t osd_wchar_t;
osd_wchar_t *osd_wcscpy(osd_wchar_t *dst, const osd_wchar_t *src);
osd_wchar_t *osd_wcsdup(const osd_wchar_t *s);
size_t osd_wcslen(const osd_wchar_t *s);
int osd_wcscmp(const osd_wchar_t *a, const osd_wchar_t *b);
osd_wchar_t *osd_wcslwr(osd_wchar_t *s);

// Binary values; each returns 1 when the item was read or written, else 0.
// "host" order is little-endian, the order of every supported host.
size_t osd_read_u8(FILE *f, uint8_t *val);
size_t osd_read_u16(FILE *f, uint16_t *val);
size_t osd_read_u16_be(FILE *f, uint16_t *val);
size_t osd_read_u32(FILE *f, uint32_t *val);
size_t osd_read_u32_be(FILE *f, uint32_t *val);
size_t osd_read_u64(FILE *f, uint64_t *val);
size_t osd_read_u64_be(FILE *f, uint64_t *val);
size_t osd_write_u8(FILE *f, uint8_t val);
size_t osd_write_u16(FILE *f, uint16_t val);
size_t osd_write_u16_be(FILE *f, uint16_t val);
size_t osd_write_u32(FILE *f, uint32_t val);
size_t osd_write_u32_be(FILE *f, uint32_t val);
size_t osd_write_u64(FILE *f, uint64_t val);
size_t osd_write_u64_be(FILE *f, uint64_t val);
