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
