// The documentation and integrity tests of the self test: the installed
// documents, the manifest written by --selfinit, the files it lists (checked
// by tallyvet or one by one) and files the installation should not hold.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "osdep.h"
#include "qvinstdir.h"
#include "selftest.h"
#include "shahash.h"
#include "stringcache.h"
#include "tsuite.h"
#include "vector.h"

namespace {

// Checks an installation without building anything: that its documents exist, that its manifest
// can be read, that its files match their hashes and that its top directory holds no unknown
// entries. Small list functions wrap each check in a test, and joined merges such lists into the
// group lists. What a test needs travels in t_data, either as a bit mask stored in the pointer or
// as one manifest line. The installation directories are looked up through qvinstdir, and the
// manifest is expected in the version directory.
constexpr uintptr_t DOC_README = 1;
constexpr uintptr_t DOC_USER_GUIDE = 2;

// The entries of dir other than "." and "..", in name order; false when it
// cannot be listed.
bool list_dir(const char *dir, std::vector<std::string> &names)
{
    DIR *d = dir ? opendir(strcache_native_path(dir)) : nullptr;
    if (!d)
        return false;
    // Names are copied into strings because the entry readdir returns may be overwritten by the
    // next call. Its order is unspecified, hence the sort below.
    while (const dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return true;
}

// Looks for pattern anywhere in a name, ignoring case: "readme" matches "README.txt" and
// "qv8_Readme.html". A directory that cannot be listed counts as having no match.
bool findFileLike(const char *pattern, const char *dir)
{
    std::vector<std::string> names;
    if (!list_dir(dir, names))
        return false;
    const char *want = strcache_lower(pattern);
    for (const std::string &n : names)
        if (strstr(strcache_lower(n.c_str()), want))
            return true;
    return false;
}

void DocTest(tsuite_test_t *test)
{
    // t_data holds the mask itself, not an address, and must never be dereferenced. The bits are
    // tested separately, so one test could ask for both documents.
    const uintptr_t mask = reinterpret_cast<uintptr_t>(test->t_data);
    const char *docs = qvinstdir(QVINSTDIR_DOCS);
    if ((mask & DOC_README) && !findFileLike("readme", docs))
        tsuite_addTestFail(test, "documentation test", "failed README check",
                           "Could not find and README documentation");
    if ((mask & DOC_USER_GUIDE) && !findFileLike("user_guide", docs))
        tsuite_addTestFail(test, "documentation test", "failed user guide check",
                           "Could not find and user guide documentation");
}

// Null when the version directory is unknown, so callers must allow for that.
const char *manifest_path()
{
    const char *v = qvinstdir(QVINSTDIR_VERSION);
    return v ? strcache_path_join(v, "manifest") : nullptr;
}

void Manifest(tsuite_test_t *test)
{
    const char *m = manifest_path();
    if (!m || !osd_exists(m)) {
        tsuite_addTestFail(test, "integrity test", "manifest check", "The manifest file could not be found");
        return;
    }
    // The file is opened and closed again only to tell an unreadable manifest from a corrupted
    // one, which the parser below reports.
    FILE *f = fopen(strcache_native_path(m), "r");
    if (!f) {
        tsuite_addTestFail(test, "integrity test", "manifest check", "The manifest file could not be opened");
        return;
    }
    fclose(f);
    vec_t *lines = shahash_read_manifest(m, qvinstdir(QVINSTDIR_VERSION));
    if (!lines)
        tsuite_addTestFail(test, "integrity test", "manifest check", "The manifest file is corrupted");
    shahash_free_lines(lines);
}

void QuickIntegrityTest(tsuite_test_t *test)
{
    const char *bin = qvinstdir(QVINSTDIR_BIN);
    const char *checker =
        strcache_path_join(bin ? bin : "", (osd_flags() & OSD_FLAG_DOSPATHS) ? "tallyvet.exe" : "tallyvet");
    if (!osd_exists(checker))
        tsuite_addTestFail(test, "integrity test", "failed verification", "The tallyvet utility could not be found");
    const char *version = qvinstdir(QVINSTDIR_VERSION);
    const char *m = manifest_path();
    vec_t *command = vecCommand(checker, "-v", "-c", strcache_printf("--instdir=%s", version ? version : ""),
                                strcache_printf("--manifest=%s", m ? m : ""), nullptr);
    tsuite_addTestDetail(test, strcache_printf("\ncommand line: %s\n", vecString(command)));
    FILE *out = osd_popenv(command);
    if (!out) {
        tsuite_addTestFail(test, "integrity test", "failed verification", "Could not execute the tallyvet utility");
        return;
    }
    // The output is read to its end before the close, so that the tool cannot block on a full
    // pipe. Its exit status is the verdict, and this text only explains a failure.
    const char *text = fpString(out, false);
    if (osd_pclose(out) != 0)
        tsuite_addTestFail(test, "integrity test", "failed verification", text);
}

void DetailedIntegrityTest(tsuite_test_t *test)
{
    // One parsed manifest line, handed over by stIntegritySHAdetailed_tests, with the expected
    // digest and the path of the file to hash.
    const shahash_line_t *line = static_cast<const shahash_line_t *>(test->t_data);
    if (!line) {
        tsuite_addTestFail(test, "integrity test", "failed verification",
                           "The integrity test did not successfully validate");
        return;
    }
    if (!shahash_verify_file(line->digest, line->path))
        tsuite_addTestFail(test, "integrity test", "failed verification",
                           strcache_printf("Hash did not match file for file: %s", line->path));
}

// The listed names must match exactly, including case, while "uninstall" and "rollback" may appear
// anywhere in any case. So "docs" and "Uninstall-old.dat" are expected, but "Docs" is not.
bool expected_entry(const std::string &name)
{
    static const char *const known[] = {"qel", "bin", "dfp", "docs", "etc", "manifest", "zep", "zep-as"};
    for (const char *k : known)
        if (name == k)
            return true;
    const char *lower = strcache_lower(name.c_str());
    return strstr(lower, "uninstall") || strstr(lower, "rollback");
}

void ExtraFiles(tsuite_test_t *test)
{
    std::vector<std::string> names;
    list_dir(qvinstdir(QVINSTDIR_VERSION), names);
    // Only the names directly in the version directory are examined; nothing inside its
    // subdirectories is looked at.
    for (const std::string &n : names)
        if (!expected_entry(n))
            tsuite_addTestFail(test, "integrity test", "extraneous files",
                               strcache_printf("found unexpected file \"%s\"", n.c_str()));
}

vec_t *one(const char *group, const char *name, tsuite_testfn_t fn, void *data = nullptr)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    vec_add(v, tsuite_newtest(group, name, fn, data));
    return v;
}

// Takes over the lists given: their tests move to the new vector in argument order and the old
// vectors are freed, so callers pass fresh lists and keep no reference to them.
vec_t *joined(std::initializer_list<vec_t *> lists)
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    for (vec_t *l : lists) {
        vec_addAll(v, l);
        vec_free(l);
    }
    return v;
}

} // namespace

vec_t *stDocsReadme_tests()
{
    return one("docs", "check if readme file exists", DocTest, reinterpret_cast<void *>(DOC_README));
}

vec_t *stDocsUG_tests()
{
    return one("docs", "check if user guide exists", DocTest, reinterpret_cast<void *>(DOC_USER_GUIDE));
}

vec_t *stDocs_tests()
{
    return joined({stDocsReadme_tests(), stDocsUG_tests()});
}

vec_t *stIntegrityManifest_tests()
{
    return one("integrity", "manifest file exists and can be read", Manifest);
}

vec_t *stIntegritySHA_tests()
{
    return one("integrity", "SHA256 check", QuickIntegrityTest);
}

vec_t *stIntegritySHAdetailed_tests()
{
    vec_t *v = vec_new(__FILE__, __LINE__);
    // The manifest is read when the list is built, not when the tests run, because each line
    // becomes a test of its own.
    vec_t *lines = shahash_read_manifest(manifest_path(), qvinstdir(QVINSTDIR_VERSION));
    // The lines belong to their tests, which live until the process ends.
    for (uint32_t i = 0; i < vec_size(lines); i++) {
        shahash_line_t *l = static_cast<shahash_line_t *>(vec_elementAt(lines, i));
        // The test name shows only the base name, so files of the same name in different
        // directories give tests with equal names. The failure message has the full path.
        vec_add(v, tsuite_newtest("integrity", strcache_printf("SHA256 check %s", osd_basename(l->path)),
                                  DetailedIntegrityTest, l));
    }
    // Frees the vector alone; the lines it pointed to are still in use as t_data.
    if (lines)
        vec_free(lines);
    return v;
}

vec_t *stIntegrityExtra_tests()
{
    return one("integrity", "extraneous installation files", ExtraFiles);
}

vec_t *stIntegrity_tests()
{
    // The one-by-one hash tests are left out, as the tallyvet test already covers the manifest's
    // files in a single run.
    return joined({stIntegrityManifest_tests(), stIntegritySHA_tests(), stIntegrityExtra_tests()});
}
