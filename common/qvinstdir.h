// The installation found from the program's own path: the program lies in
// <inst>/<version>/bin, or one level deeper in <version>/zep/bin or
// <version>/zep-as/bin, and the version directory holds a "zep" directory.
#pragma once

enum qvinstdir_path_t {
    QVINSTDIR_INSTALL = 0, // installation directory
    QVINSTDIR_VERSION = 1, // version directory
    QVINSTDIR_BIN = 2,
    QVINSTDIR_DOCS = 3,
    QVINSTDIR_INCLUDE = 4,
    QVINSTDIR_ETC = 5,
    QVINSTDIR_ZEP = 6,     // ZEP tree
    QVINSTDIR_QEL = 7,     // QEL tree
    QVINSTDIR_LMASMX = 8,  // assembler suite
    QVINSTDIR_ZEP_AS = 9,  // assembler driver tree
};
// The valid indices are QVINSTDIR_FIRST up to, not including, QVINSTDIR_LAST.
constexpr int QVINSTDIR_FIRST = QVINSTDIR_INSTALL;
constexpr int QVINSTDIR_LAST = QVINSTDIR_ZEP_AS + 1;

// Finds both directories from the program's path (once); true when known.
bool set_qvinstall_paths();
// Makes dir (which must exist) the version directory and its parent the
// installation directory: 0 on success, 1 otherwise.
int qvinstdir_set(const char *dir);
// A directory of the installation (string-cache string), null when the
// installation cannot be found.
const char *qvinstdir(int path);

void qvinstdir_reset();
