// The build tests of the self test: the installed drivers assemble and
// compile small sources for every supported device, the preprocessor shows
// its predefined macros and include search paths, and a p1 module goes into
// a library and comes out again unchanged.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "alert.h"
#include "alloc.h"
#include "cc_option.h"
#include "devices.h"
#include "fileid.h"
#include "osdep.h"
#include "qvdebug.h"
#include "qvinstdir.h"
#include "selftest.h"
#include "shahash.h"
#include "stringcache.h"
#include "tsuite.h"
#include "vector.h"

namespace {

// Apart from the device list check, each test here runs an installed driver on a tiny source and
// judges it by exit status and, where one is set, by a further check. A list function pairs a
// device with an st_build_t, which travels in t_data to the function that runs the test. That
// function makes a fresh directory, obtains the source, assembles the command and hands it to
// run_tool, which captures the output, calls b_check and then reads the exit status. The sources
// are written once and shared between tests through two cached paths, which selftest_build_reset
// forgets.
const char *const BUILD_GROUP = "build";
const char *const FAIL_TYPE = "build test";

// Called once the tool's output has been read to its end but before its exit status is known, so a
// check must cope with a failed build. base is null when the source could not be written, and
// output can be null too.
typedef void (*st_checkfn_t)(tsuite_test_t *test, const char *base, const char *output);

enum : uint32_t { ST_STD_C90 = 1, ST_STD_C99 = 2 };
enum : uint32_t { ST_EXTRA_NONE = 0, ST_EXTRA_APPEND = 2 };

// The settings of one build, made by new_build. The test function and the check it calls both
// reach them through t_data, so they must outlive the list function that made them.
struct st_build_t {
    uint32_t b_kind;       // CC_KIND_*; ZEP1X also leaves out the memory range
    const char *b_device;
    // Only ANYZEPcompile reads this; assembler and QEL tests carry ST_STD_C99 without effect.
    uint32_t b_std;        // ST_STD_C90, else C99
    uint32_t b_mode;       // ST_EXTRA_*
    vec_t *b_extra;        // null-ended
    // Null when the exit status alone decides the test.
    st_checkfn_t b_check;
};

// The fixed devices of the preprocessor and library tests: three ZEP1x
// devices of different core lines, a ZEP18 device and a QEL device.
const char *const ZEP1X_TEST_DEVICES[] = {"ZEP12C600", "ZEP14C500", "ZEP14E400"};
const char *const ZEP18_TEST_DEVICE = "ZEP18F452";
const char *const QEL_TEST_DEVICE = "QEL328A";
// QEL devices the installation names but the per-device tests leave out.
const char *const SKIPPED_QEL_DEVICES[] = {"QEL88A", "QEL168A", "QEL3208B"};

const char ASM_SOURCE[] = "#include <qv.inc>\n\tpsect foo\n\tbar:\n\t\tnop\n\tend bar\n";
// Including two headers makes even this empty program depend on the driver finding its include
// directories.
const char C_SOURCE[] = "#include <qv.h>\n#include <stdio.h>\nint\nmain(void) {\n}\n\n";

// These hold paths of written files, not their text. They are null until the first test needs
// them, or after a failed write.
const char *cached_asm_source;
const char *cached_c_source;

// The comparison ignores case, so "qel88a" is skipped just like "QEL88A".
bool skipChip(const char *name)
{
    for (const char *s : SKIPPED_QEL_DEVICES)
        if (strcasecmp(name, s) == 0)
            return true;
    return false;
}

// The label follows the kind of the build, not the device: ZEP18F452 built as CC_KIND_ZEP1X in the
// macro and library tests is reported as "ZEP".
const char *arch_name(const st_build_t *b)
{
    return b->b_kind == CC_KIND_ZEP1X ? "ZEP" : "ZEP18";
}

[[noreturn]] void no_temp_name()
{
    alert_noloc(2082);
    cleanup(1); // not reached: the message is fatal
}

// The name comes from the process's temporary names so that it is unique,
// but the file lives in dir; null when it cannot be written.
const char *data_to_file(const char *dir, const char *ext, const char *data)
{
    char *name = osd_tempfile(ext);
    if (!name)
        no_temp_name();
    // Only the last component of the temporary name is kept; the joined path is a string of its
    // own, so name can be freed at once.
    const char *path = strcache_path_join(dir, osd_basename(name));
    free(name);
    FILE *f = fopen(path, "w");
    if (!f)
        return nullptr;
    for (const char *p = data; *p; p++)
        fputc(*p, f);
    // Buffered text may not reach the disk until the close, so a full disk can show up only here.
    // The path is returned only when the close succeeds.
    if (fclose(f) != 0)
        return nullptr;
    return path;
}

// The file is written into the directory of the first test that asks; later tests get the same
// path and ignore their own dir. It is written again if it has vanished, and a failed write leaves
// the cache null, so that the next test tries once more.
const char *cached_source(const char **cache, const char *dir, const char *ext, const char *data)
{
    if (!*cache || !osd_exists(*cache))
        *cache = data_to_file(dir, ext, data);
    return *cache;
}

// Each call gives another directory, which keeps the outputs of different devices apart although
// they share a source file and therefore its stem.
const char *new_test_dir()
{
    char *dir = osd_tempdir();
    if (!dir)
        no_temp_name();
    const char *d = strcache_dup(dir);
    free(dir);
    return d;
}

void add(vec_t *v, const char *s)
{
    vec_add(v, const_cast<char *>(s));
}

// The extra arguments of mode 2 after the whole command, then the closing
// null element.
void finish_command(vec_t *cmd, const st_build_t *b)
{
    // b_extra ends with a null element of its own, which the inner test drops; otherwise it would
    // end the argument list early. For the macro test on ZEP12C600 the result is driver, -v, -v,
    // -std=c99, -mcpu=ZEP12C600, -o with the base, the source, -dM, -Wp,-v, -E and one null.
    if (b->b_mode == ST_EXTRA_APPEND && b->b_extra)
        for (uint32_t i = 0; i < vec_size(b->b_extra); i++)
            if (const char *a = static_cast<const char *>(vec_elementAt(b->b_extra, i)))
                add(cmd, a);
    vec_add(cmd, nullptr);
}

// Runs the command with its output captured; failures go to the test with
// the message given.
void run_tool(tsuite_test_t *test, const st_build_t *b, vec_t *cmd, const char *source, const char *base,
              const char *message, const char *not_started)
{
    const char *listing = source ? fileString(source, true) : nullptr;
    // The detail is recorded before the tool starts, so the command and the numbered source are
    // there even if it cannot be run.
    tsuite_addTestDetail(test, strcache_printf("\ncommand line: %s\n-> test file (%s) contents:\n%s\n", vecString(cmd),
                                               source ? osd_basename(source) : "", listing ? listing : ""));
    FILE *f = osd_popenv(cmd);
    if (!f) {
        tsuite_addTestFail(test, FAIL_TYPE, message, not_started);
        return;
    }
    // The pipe is drained before the close: a tool blocked on a full pipe would never exit, and
    // the close waits for that exit.
    const char *output = fpString(f, false);
    if (b->b_check)
        b->b_check(test, base, output);
    // This is reached whatever the check found, so a build can pass its check and still fail on
    // its exit status. The captured output then becomes the failure text.
    if (osd_pclose(f) != 0)
        tsuite_addTestFail(test, FAIL_TYPE, message, output ? output : "");
}

// The ZEP drivers' command: driver, verbosity, the language standard when
// given, the device, its memory range unless the kind leaves it out, the
// output base and the source.
void run_zep_tool(tsuite_test_t *test, const st_build_t *b, const char *driver, const char *std, const char *source,
                  const char *base, const char *message, const char *not_started)
{
    vec_t *cmd = vec_new(__FILE__, __LINE__);
    for (const char *a : {driver, "-v", "-v"})
        add(cmd, a);
    // The assembler passes null here, as it has no language standard to choose.
    if (std)
        add(cmd, std);
    add(cmd, strcache_printf("-mcpu=%s", b->b_device));
    // Of the ZEP builds, only those made with CC_KIND_ZEP18 get this range, which happens in the
    // per-device lists.
    if (b->b_kind != CC_KIND_ZEP1X)
        add(cmd, "-mrom=default,0-100");
    // Without a source there is no base either. The command is still run, with a bare -o and no
    // input file.
    add(cmd, strcache_printf("-o%s", base ? base : ""));
    if (source)
        add(cmd, source);
    finish_command(cmd, b);
    run_tool(test, b, cmd, source, base, message, not_started);
}

void ANYZEPassemble(tsuite_test_t *test)
{
    const st_build_t *b = static_cast<const st_build_t *>(test->t_data);
    const char *driver = getDriverPath(CC_DRIVER_ZEPAS);
    if (!driver) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("%s assemble", arch_name(b)),
                           "Could not find zep-as driver");
        return;
    }
    const char *dir = new_test_dir();
    // The source may lie in an earlier test's directory, but base below is always joined to this
    // test's own dir, so outputs do not overwrite each other.
    const char *source = cached_source(&cached_asm_source, dir, ".sx", ASM_SOURCE);
    const char *base = nullptr;
    if (source) {
        char *to_dot = osd_basename_to_dot(source);
        base = strcache_path_join(dir, to_dot);
        free(to_dot);
    }
    run_zep_tool(test, b, driver, nullptr, source, base, strcache_printf("failed to assemble for %s", b->b_device),
                 "could not execute assembler");
}

void ANYZEPcompile(tsuite_test_t *test)
{
    const st_build_t *b = static_cast<const st_build_t *>(test->t_data);
    const char *driver = getDriverPath(CC_DRIVER_QV8CC);
    if (!driver) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("%s compile", arch_name(b)),
                           "Could not find qv8-cc driver");
        return;
    }
    const char *dir = new_test_dir();
    const char *source = cached_source(&cached_c_source, dir, ".c", C_SOURCE);
    const char *base = nullptr;
    if (source) {
        char *stem = osd_basename_noext(source);
        base = strcache_path_join(dir, stem);
        free(stem);
    }
    // Any value other than ST_STD_C90 selects C99, both for the option and for the failure
    // message.
    const bool c90 = b->b_std == ST_STD_C90;
    run_zep_tool(test, b, driver, c90 ? "-std=c90" : "-std=c99", source, base,
                 strcache_printf("failed %s compile for %s", c90 ? "C90" : "C99", b->b_device),
                 "could not execute compiler");
}

void QELcompile(tsuite_test_t *test)
{
    const st_build_t *b = static_cast<const st_build_t *>(test->t_data);
    const char *driver = getDriverPath(CC_DRIVER_QV8CC);
    if (!driver) {
        tsuite_addTestFail(test, FAIL_TYPE, "QEL compile", "Could not find qv8-cc driver");
        return;
    }
    const char *dir = new_test_dir();
    const char *source = cached_source(&cached_c_source, dir, ".c", C_SOURCE);
    // Unlike the ZEP tests, the output name is a new temporary name and not the stem of the
    // source, so base is set even when the source could not be written.
    char *name = osd_tempname();
    if (!name)
        no_temp_name();
    const char *base = strcache_path_join(dir, osd_basename(name));
    free(name);
    vec_t *cmd = vec_new(__FILE__, __LINE__);
    for (const char *a : {driver, "-v", strcache_printf("-mcpu=%s", b->b_device)})
        add(cmd, a);
    if (source)
        add(cmd, source);
    add(cmd, strcache_printf("-o%s", base));
    finish_command(cmd, b);
    run_tool(test, b, cmd, source, base, strcache_printf("failed to compile for %s", b->b_device),
             "could not execute compiler");
}

void devicesupport(tsuite_test_t *test)
{
    vec_t *list = getDeviceList(CC_LIST_ZEP1X | CC_LIST_ZEP18 | CC_LIST_QEL);
    // A null list means the device data could not be processed; an empty one means it was read but
    // named no device of the three kinds. The two get different messages.
    if (!list)
        tsuite_addTestFail(test, FAIL_TYPE, "failed device list", "Could not process deviceSupport.xml");
    else if (vec_size(list) == 0)
        tsuite_addTestFail(test, FAIL_TYPE, "failed device list", "Could not find any supported devices");
    vec_free(list);
}

// The directory test matters because base is only a path prefix, and whatever exists there need
// not be a regular file.
const char *file_text(const char *path)
{
    return osd_exists(path) && !osd_isdir(path) ? fileString(path, false) : nullptr;
}

void check_macrion(tsuite_test_t *test, const char *base, const char *output)
{
    const st_build_t *b = static_cast<const st_build_t *>(test->t_data);
    const char *device = b->b_device;
    if (!output || !*output)
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed preprocess test for %s", device),
                           "no compiler output found");
    // A missing output is reported above but does not end the check, since the text may still have
    // gone to a file.
    const char *text = output ? output : "";
    if (base) {
        // The macros and the search list may be in the captured output, in a file named base or in
        // base.i. All that exist are joined, so the searches below need not know which one was
        // used.
        for (const char *path : {base, strcache_concat(base, ".i")})
            if (const char *more = file_text(path))
                text = strcache_concat(text, more);
    }
    if (!strstr(text, "#define __QV8__"))
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed predefined macros for %s", device),
                           strcache_concat("__QV8__ not defined\n", text));
    if (!strstr(text, "#define __QV"))
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed predefined macros for %s", device),
                           strcache_concat("__QV not defined\n", text));
    const char *const start = "#include <...> search starts here:";
    const char *block = strstr(text, start);
    if (!block) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed include search path for %s", device),
                           strcache_concat("no include search path found\n", text));
        return;
    }
    const char *line = strchr(block, '\n');
    // line stands on a newline, and the increment steps to the first character of the next line.
    // For "...here:\n /a/inc\nEnd of search list." the first pass takes " /a/inc" and the second
    // stops at the end marker. A last line without a newline leaves line null, which ends the loop
    // as well.
    while (line && *++line) {
        const char *end = strchr(line, '\n');
        const char *dir = end ? strcache_ndup(line, end - line) : strcache_dup(line);
        if (strstr(dir, "End of search list"))
            break;
        // Leading white space goes; so does the carriage return of a text
        // written on a DOS-style host.
        dir = strcache_trim_chars(strcache_chomp(dir), " \t\r");
        // Blank lines are passed over. Each missing directory is reported and the scan goes on to
        // the next.
        if (*dir && !osd_isdir(dir))
            tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed include search path for %s", device),
                               strcache_printf("include search path does not exists: %s", dir));
        line = end;
    }
}

// The archiver's output, run in dir, or null when it could not be started
// there; status receives its exit status.
const char *run_archiver(vec_t *cmd, const char *dir, int *status)
{
    char *cwd = osd_getcwd();
    // The working directory belongs to the whole process, so it is saved first. If it cannot be
    // saved or changed, the command is not started and its vector is freed here.
    if (!cwd || chdir(dir) != 0) {
        free(cwd);
        vec_free(cmd);
        return nullptr;
    }
    FILE *f = osd_popenv(cmd);
    const char *output = nullptr;
    if (f) {
        output = fpString(f, false);
        *status = osd_pclose(f);
        // Null is reserved for "not started", so a run without any text must give an empty string.
        if (!output)
            output = "";
    }
    // Later tests must not inherit the module's directory. A failed return is only traced, and the
    // archiver's output is still handed back.
    if (chdir(cwd) != 0)
        TRACEF("could not return to directory \"%s\"", cwd);
    free(cwd);
    return output;
}

void check_lib(tsuite_test_t *test, const char *base, const char *)
{
    const st_build_t *b = static_cast<const st_build_t *>(test->t_data);
    const char *device = b->b_device;
    if (!base)
        return;
    const char *p1 = strcache_concat(base, ".p1");
    // No module means that the compile did not produce one. The check leaves quietly, and run_tool
    // judges the compile by its exit status.
    if (!osd_exists(p1))
        return;
    const char *bin = qvinstdir(QVINSTDIR_BIN);
    const char *ar = bin ? strcache_path_join(bin, osd_flags() & OSD_FLAG_DOSPATHS ? "qv8-ar.exe" : "qv8-ar") : nullptr;
    if (!ar || !osd_exists(ar)) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("%s library test", arch_name(b)), "Could not find qv8-ar");
        return;
    }
    char *name = osd_tempfile(".a");
    if (!name)
        no_temp_name();
    // Only the unique name is wanted. Any file already standing under it is removed, here and
    // beside the module below, so that -r starts a new library and does not update an existing
    // file.
    if (osd_exists(name))
        remove(name);
    const char *p1dir = strcache_dirname(p1);
    const char *lib = strcache_path_join(p1dir, osd_basename(name));
    free(name);
    if (osd_exists(lib))
        remove(lib);

    // The module is added by its base name from its own directory: the
    // librarian names a module as it was given and extracts nothing whose
    // name leads out of the current directory.
    vec_t *create = vecCommand(ar, "-r", lib, osd_basename(p1), static_cast<const char *>(nullptr));
    tsuite_addTestDetail(test, strcache_printf("\ncommand line: %s\n", vecString(create)));
    int status = 0;
    const char *created = run_archiver(create, p1dir, &status);
    const char *creation_failed = strcache_printf("failed library creation for %s", device);
    if (!created) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed to create library for %s", device),
                           "could not execute librarian");
        return;
    }
    // A zero exit status is not enough: the file must also be recognised as a library of p1
    // modules.
    if (status != 0 || fileid_is_library(lib) != FILEID_LIB_P1) {
        tsuite_addTestFail(test, FAIL_TYPE, creation_failed, created);
        return;
    }
    const char *saved = strcache_concat(base, "_orig.p1");
    // The original is moved aside, for example x.p1 to x_orig.p1, so that an x.p1 found later can
    // only come from the extraction. The second test makes sure that the name is really free.
    if (rename(p1, saved) != 0 || osd_exists(p1)) {
        tsuite_addTestFail(test, FAIL_TYPE, creation_failed, created);
        return;
    }

    const char *extracted =
        run_archiver(vecCommand(ar, "-x", lib, static_cast<const char *>(nullptr)), p1dir, &status);
    if (!extracted) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed to extract from library for %s", device),
                           "could not execute librarian");
        return;
    }
    // Each step depends on the one before: the saved module is hashed only if the extracted one
    // could be, and strcmp runs only when both sums exist.
    const char *sum = status == 0 && osd_exists(p1) ? sha256_file_hex(p1) : nullptr;
    const char *want = sum ? sha256_file_hex(saved) : nullptr;
    if (!sum || !want || strcmp(sum, want) != 0) {
        tsuite_addTestFail(test, FAIL_TYPE, strcache_printf("failed library extraction for %s", device), created);
        return;
    }
    // The files are removed only after a full success; an earlier return leaves those made so far
    // in the test directory.
    remove(p1);
    remove(saved);
    remove(lib);
}

// The device name goes through strcache_dup because per_device frees its device list before the
// tests run. The build keeps the extra vector itself, so each build needs one of its own.
st_build_t *new_build(uint32_t kind, const char *device, uint32_t std, vec_t *extra, st_checkfn_t check)
{
    auto *b = static_cast<st_build_t *>(alloc_zeroed(sizeof(st_build_t)));
    b->b_kind = kind;
    b->b_device = strcache_dup(device);
    b->b_std = std;
    // The mode follows from extra, so a build with extra arguments always has them appended.
    b->b_mode = extra ? ST_EXTRA_APPEND : ST_EXTRA_NONE;
    b->b_extra = extra;
    b->b_check = check;
    return b;
}

void add_test(vec_t *list, const char *name, tsuite_testfn_t fn, st_build_t *b)
{
    vec_add(list, tsuite_newtest(BUILD_GROUP, name, fn, b));
}

// One test per supported device of the kinds of set that is not skipped.
vec_t *per_device(unsigned set, const char *format, tsuite_testfn_t fn, uint32_t std)
{
    vec_t *tests = vec_new(__FILE__, __LINE__);
    vec_t *devices = getDeviceList(set);
    for (uint32_t i = 0; i < vec_size(devices); i++) {
        const char *device = static_cast<const char *>(vec_elementAt(devices, i));
        const int kind = option_DeviceType(device);
        const bool zep = kind == CC_KIND_ZEP1X || kind == CC_KIND_ZEP18;
        // The kind is checked again for each name. If set holds CC_LIST_QEL only QEL devices pass,
        // otherwise only the two ZEP kinds do, so a set mixing QEL and ZEP would lose its ZEP
        // devices.
        if ((set & CC_LIST_QEL) ? kind != CC_KIND_QEL : !zep)
            continue;
        if (skipChip(device))
            continue;
        // format must hold exactly one %s, which takes the device name.
        add_test(tests, strcache_printf(format, device), fn, new_build(kind, device, std, nullptr, nullptr));
    }
    vec_free(devices);
    return tests;
}

// With -E, -dM lists the predefined macros and -Wp,-v makes the preprocessor print its include
// search list, the two things check_macrion looks for. Each call returns a new vector, as a build
// keeps the one it is given.
vec_t *preprocessor_arguments()
{
    return vecCommand("-dM", "-Wp,-v", "-E", static_cast<const char *>(nullptr));
}

// Moves the tests over: only the emptied-out vector from is freed, while its elements live on in
// to, and the caller must not use from again.
void append_all(vec_t *to, vec_t *from)
{
    vec_addAll(to, from);
    vec_free(from);
}

} // namespace

vec_t *stBuildDeviceSupport_tests()
{
    vec_t *tests = vec_new(__FILE__, __LINE__);
    vec_add(tests,
            tsuite_newtest(BUILD_GROUP, "deviceSupport.xml file exists and can be read", devicesupport, nullptr));
    return tests;
}

vec_t *stBuildAssemble_tests()
{
    return per_device(CC_LIST_ZEP1X | CC_LIST_ZEP18, "assemble for device %s", ANYZEPassemble, ST_STD_C99);
}

vec_t *stBuildC90_tests()
{
    return per_device(CC_LIST_ZEP1X | CC_LIST_ZEP18, "C90 compile for device %s", ANYZEPcompile, ST_STD_C90);
}

vec_t *stBuildC99_tests()
{
    return per_device(CC_LIST_ZEP1X | CC_LIST_ZEP18, "C99 compile for device %s", ANYZEPcompile, ST_STD_C99);
}

vec_t *stBuildQEL_tests()
{
    return per_device(CC_LIST_QEL, "compile for device %s", QELcompile, ST_STD_C99);
}

vec_t *stBuildMACRION_tests()
{
    vec_t *tests = vec_new(__FILE__, __LINE__);
    // The kind is fixed to CC_KIND_ZEP1X for every device passed in.
    auto zep = [tests](const char *format, const char *device, uint32_t std) {
        add_test(tests, strcache_printf(format, device), ANYZEPcompile,
                 new_build(CC_KIND_ZEP1X, device, std, preprocessor_arguments(), check_macrion));
    };
    zep("Check macros & search paths for %s", ZEP1X_TEST_DEVICES[0], ST_STD_C99);
    zep("Check macros & search paths for %s", ZEP1X_TEST_DEVICES[1], ST_STD_C99);
    // The ZEP18 device runs as kind 2 too: without a memory range option.
    for (const char *device : {ZEP1X_TEST_DEVICES[2], ZEP18_TEST_DEVICE}) {
        zep("Check macros & C99 search paths for %s", device, ST_STD_C99);
        zep("Check macros & C90 search paths for %s", device, ST_STD_C90);
    }
    add_test(tests, strcache_printf("Check macros & search paths for %s", QEL_TEST_DEVICE), QELcompile,
             new_build(CC_KIND_QEL, QEL_TEST_DEVICE, ST_STD_C99, preprocessor_arguments(), check_macrion));
    return tests;
}

vec_t *stBuildLib_tests()
{
    vec_t *tests = vec_new(__FILE__, __LINE__);
    // The -c argument stops the build at the module, which check_lib expects at base with ".p1"
    // added.
    for (const char *device : {ZEP1X_TEST_DEVICES[0], ZEP1X_TEST_DEVICES[1], ZEP1X_TEST_DEVICES[2], ZEP18_TEST_DEVICE})
        add_test(tests, strcache_printf("Ensure objects can be added to/removed from libraries for %s", device),
                 ANYZEPcompile,
                 new_build(CC_KIND_ZEP1X, device, ST_STD_C99, vecCommand("-c", static_cast<const char *>(nullptr)),
                           check_lib));
    return tests;
}

vec_t *stBuild_tests()
{
    vec_t *tests = vec_new(__FILE__, __LINE__);
    // The order here is the order of the tests in the joined list, with the device list check
    // ahead of the builds that rely on it.
    for (selftest_listfn_t fn : {stBuildDeviceSupport_tests, stBuildAssemble_tests, stBuildC90_tests,
                                 stBuildC99_tests, stBuildMACRION_tests, stBuildLib_tests, stBuildQEL_tests})
        append_all(tests, fn());
    return tests;
}

// Only the paths are forgotten. The files stay on disk, and the next test that needs a source
// writes a new one in its own directory.
void selftest_build_reset()
{
    cached_asm_source = nullptr;
    cached_c_source = nullptr;
}
