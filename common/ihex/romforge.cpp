// The hex engine: its process-wide state, the argument list, and the run
// that executes the arguments in their fixed order.
#include "romforge.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

#include "alert.h"
#include "alloc.h"
#include "fileid.h"
#include "osdep.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "romforge_internal.h"
#include "stringcache.h"
#include "vector.h"

// The used range starts at 0 in a fresh process and at all ones after a
// reset; only an empty run's usage report tells them apart.
romforge_state_t romforge = {
    nullptr, nullptr, 0,
    {1, {nullptr, 0}}, {1, {nullptr, 0}},
    {nullptr, false, nullptr, 0},
    {nullptr, nullptr, false, false, 0, 0, true},
};

namespace {

// Formats the message into the string cache and hands alert() the option text first, so the user
// sees which argument is meant. argError and argWarning differ just in the number they pass. With
// assertions off, a null argument is reported with an empty option text.
void vmessage(unsigned number, const romforge_arg_t *arg, const char *format, va_list args)
{
    DB_ASSERT(arg && arg->str && format);
    const char *text = strcache_vprintf(format, args);
    alert(number, arg && arg->str ? arg->str : "", text);
}

using parser_fn = int (*)(romforge_arg_t *);
// romforge_newArg tries these from first to last and stops at the first that claims the text, so
// an earlier entry wins wherever two would accept the same option.
const parser_fn parsers[] = {
    parseINFILE, parseSLA, parseSSA, parseADDRESSING, parseBREAK, parseCHECKSUM,
    parseFILL, parseDELETE, parseREPLACE, parseFORMAT, parseMASK, parseOUTFILE,
    parseSERIAL, parseSIZE, parseSTRING, parseFIND, parseLOGFILE, parseHELP,
};

// The index must be below arg_count(); the list pointer is not tested here, and arg_count() gives
// 0 while there is no list.
romforge_arg_t *arg_at(uint32_t i)
{
    return static_cast<romforge_arg_t *>(vec_elementAt(romforge.args, i));
}

uint32_t arg_count()
{
    return romforge.args ? vec_size(romforge.args) : 0;
}

// Runs the executors of the kinds in list order (or backwards); false at
// the first that fails.
bool run_kinds(std::initializer_list<uint32_t> kinds, bool backwards = false)
{
    uint32_t n = arg_count();
    for (uint32_t k = 0; k < n; k++) {
        // Kinds passed together are not grouped: their arguments run interleaved, as they stand in
        // the list. Backwards with three arguments visits 2, 1, 0, so the option given last works
        // first.
        romforge_arg_t *arg = arg_at(backwards ? n - 1 - k : k);
        for (uint32_t kind : kinds)
            if (arg->id == kind) {
                // With assertions off, an argument without an executor is passed over and does not
                // stop the run.
                DB_ASSERT(arg->exec);
                if (arg->exec && !arg->exec(arg))
                    return false;
            }
    }
    return true;
}

bool has_kind(uint32_t kind)
{
    for (uint32_t i = 0; i < arg_count(); i++)
        if (arg_at(i)->id == kind)
            return true;
    return false;
}

// Also forgets the addressing, because doADDRESSING compares against it: a value left from an
// earlier run would bring up a false "redefined" warning.
void drop_image()
{
    romforge.addressing = 0;
    if (romforge.image) {
        ihex_free(romforge.image);
        romforge.image = nullptr;
    }
}

// Start addresses kept by the run go into the image last.
bool store_start_addresses()
{
    hex_clearErrno();
    // State 0 means conflicting or forbidden records were discarded, and a null definedBy means no
    // option or input gave an address. The segment value is split in halves: 0x12345678 is passed
    // as 0x1234 and 0x5678.
    if (romforge.ssa.state != 0 && romforge.ssa.current.definedBy)
        ihex_setStartSegment(romforge.image, romforge.ssa.current.value >> 16, romforge.ssa.current.value & 0xFFFF);
    if (hex_errno() != HEX_EOK)
        return false;
    hex_clearErrno();
    if (romforge.sla.state != 0 && romforge.sla.current.definedBy)
        ihex_setStartLinear(romforge.image, romforge.sla.current.value);
    return hex_errno() == HEX_EOK;
}

// Messages for the writer's records; true when none counts as a failure.
bool check_write_errors(const char *where)
{
    // Expects the records of the last write still in place, including any HEX_EIO the caller
    // pushed after flushing or closing, so nothing may clear them between the write and this call.
    bool ok = true;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        if (e.err_code == HEX_EIO) {
            alert(413, where);
            ok = false;
        } else if (e.err_code == HEX_EHEX) {
            const char *why;
            // For HEX_EHEX records the line field carries a reason code, not a line number.
            switch (e.err_args.ea_line.line) {
            case 0: why = "data at address > 0xFFFF"; break;
            case 1: why = "data at address > 0xFFFFF"; break;
            case 2: why = "data at address > 0xFFFFFFFF"; break;
            // Reasons 3 and 4 go on to the next record: they give no message and do not fail the
            // write.
            case 3: case 4: continue;
            default: why = "unknown"; break;
            }
            alert(1602, why, romforge.output.format->fmt_name);
            ok = false;
        } else {
            DB_ASSERT(e.err_code == HEX_EIO || e.err_code == HEX_EHEX);
        }
    }
    return ok;
}

// Leaves the write's records in place for the caller, which adds its own stream errors and then
// calls check_write_errors.
bool write_image(FILE *out)
{
    hex_clearErrno();
    return ihex_write(romforge.image, out, romforge.output.format->fmt_code);
}

// A temporary file beside the output, so that the finished text replaces
// the old file in one rename; the caller owns the returned name.
char *temp_beside(const char *path, FILE **fp)
{
    // mkstemp fills in the six X characters. Keeping the name in the output's own directory keeps
    // both files on one file system, which rename() needs.
    char *name = alloc_printf("%s.tmp-XXXXXX", path);
    int fd = mkstemp(name);
    // A null return is not final: write_output_file then falls back to the process's temporary
    // directory.
    if (fd < 0) {
        free(name);
        return nullptr;
    }
    // The new file takes the old one's permissions, or the usual ones.
    struct stat old;
    if (stat(path, &old) == 0) {
        // mkstemp creates the file readable by its owner alone, so the mode has to be set by hand.
        // The mask keeps the permission bits and drops the file type that st_mode also holds.
        fchmod(fd, old.st_mode & 07777);
    } else {
        // The process mask can be read just by setting it, so the second call puts it back. A mask
        // of 022 gives 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    osd_add_temp_file(name);
    *fp = fdopen(fd, "w");
    // A failed fdopen leaves the descriptor open, so it is closed here along with removing the
    // file.
    if (!*fp) {
        close(fd);
        unlink(name);
        free(name);
        return nullptr;
    }
    return name;
}

// The output file changes only when the whole image was written: to a
// temporary file first, renamed (or, from the process's temporary
// directory, copied) over the output afterwards.
// A device or FIFO is written in place: a rename would put a regular file
// in its stead.
bool write_output_in_place(const char *path)
{
    FILE *fp = fopen(path, "w");
    if (!fp)
        alert(141, "output hex-file", romforge.output.path);
    bool ok = write_image(fp);
    // Buffered data may fail as late as the flush, after ihex_write has returned. Pushing HEX_EIO
    // lets check_write_errors report it like any other write error.
    if (ferror(fp) || fflush(fp) != 0)
        hex_pushErrno(HEX_EIO);
    if (fclose(fp) != 0 && hex_errno() != HEX_EIO)
        hex_pushErrno(HEX_EIO);
    // The check stands left of && so that its messages come out even when the write has already
    // returned false.
    return check_write_errors(romforge.output.path) && ok;
}

bool write_output_file()
{
    // A symbolic link is kept; its target is what gets replaced.
    char *resolved = osd_output_target(romforge.output.path);
    // The cached copy needs no free, which keeps the many return paths below simple; the resolved
    // name itself is released at once.
    const char *path = strcache_dup(resolved);
    free(resolved);
    if (osd_is_special_file(path))
        return write_output_in_place(path);
    FILE *fp = nullptr;
    char *temp = temp_beside(path, &fp);
    bool beside = temp != nullptr;
    // No file could be made beside the output, for instance in a directory without write
    // permission, so the text goes to a temporary name and is copied over afterwards.
    if (!beside) {
        temp = osd_tempname();
        fp = fopen(temp, "w");
        if (!fp)
            alert(141, "temporary hex-file", temp);
        osd_add_temp_file(temp);
    }
    bool ok = write_image(fp);
    if (ferror(fp) || fflush(fp) != 0)
        hex_pushErrno(HEX_EIO);
    bool closed = fclose(fp) == 0;
    if (!closed && hex_errno() != HEX_EIO)
        hex_pushErrno(HEX_EIO);
    ok = check_write_errors(path) && ok;
    // The output has not been touched up to here, so dropping the temporary leaves the old file as
    // it was.
    if (!ok) {
        unlink(temp);
        free(temp);
        return false;
    }
    if (beside) {
        // A rename would replace a file that may not be written to.
        if ((access(path, F_OK) == 0 && access(path, W_OK) != 0) || rename(temp, path) != 0) {
            unlink(temp);
            free(temp);
            alert(378, "output hex-file", path);
            return false;
        }
    } else if (!copyfile(temp, path)) {
        free(temp);
        alert(378, "output hex-file", path);
        return false;
    }
    free(temp);
    return true;
}

bool write_output()
{
    // Also without output: the memory map's rows are records long.
    ihex_setMaxRecordLength(romforge.image, romforge.output.maxLength);
    // Tested before the path, because a bare -O also leaves the path null, which would otherwise
    // mean standard output.
    if (romforge.output.suppress)
        return true;
    if (romforge.output.path)
        return write_output_file();
    bool ok = write_image(stdout);
    // Standard output is flushed but not closed, since the process may go on using it.
    if (ferror(stdout) || fflush(stdout) != 0)
        hex_pushErrno(HEX_EIO);
    return check_write_errors("stdout") && ok;
}

bool write_log_reports()
{
    hex_clearErrno();
    if (!romforge.log.fp)
        return true;
    // An early return leaves the log open; romforge_run closes it after a failed run.
    if (!prMemUsage())
        return false;
    if (romforge.log.sizeReport)
        logPrintf("%s\n\n", sizeToString());
    if (hex_errno() != HEX_EOK)
        return false;
    prChecksums();
    if (!prMemMap())
        return false;
    bool lost = fflush(romforge.log.fp) != 0 || ferror(romforge.log.fp);
    // fclose stands left of || so that the file is closed even when the flush already failed.
    lost = fclose(romforge.log.fp) != 0 || lost;
    // Cleared before the alert and the return, so that neither romforge_run nor romforge_reset
    // closes the stream a second time.
    romforge.log.fp = nullptr;
    if (lost) {
        alert(413, romforge.log.path);
        return false;
    }
    return hex_errno() == HEX_EOK;
}

bool run()
{
    drop_image();
    // One help argument turns the whole run into help output: no file is opened and no image is
    // built.
    if (has_kind(ARGT_HELP))
        return run_kinds({ARGT_HELP});

    hex_clearErrno();
    // Before anything is opened: an output (or the log) would replace an input.
    for (uint32_t i = 0; i < arg_count(); i++) {
        const romforge_arg_t *in = arg_at(i);
        if (in->id != ARGT_INFILE || !in->infile.path)
            continue;
        if (romforge.log.path && osd_same_file(in->infile.path, romforge.log.path))
            alert(398);
        for (uint32_t j = 0; j < arg_count(); j++)
            if (arg_at(j)->id == ARGT_OUTFILE && arg_at(j)->outfile.path &&
                osd_same_file(in->infile.path, arg_at(j)->outfile.path))
                alert(398);
    }
    if (romforge.log.path) {
        // The log must be open before the inputs are read, because doINFILE looks at the stream to
        // decide whether to keep a note per address.
        romforge.log.fp = fopen(romforge.log.path, "w");
        if (!romforge.log.fp)
            alert(141, "romforge log-file", romforge.log.path);
        prLogHeading();
    }
    // These come first since the later executors scale their addresses by the addressing and ask
    // the format which start records it permits.
    if (!run_kinds({ARGT_ADDRESSING, ARGT_FORMAT}))
        return false;
    // The table entry of a format sits one past its code, hence the + 1.
    if (!romforge.output.format)
        romforge.output.format = &ihex_outputFormats[IHEX_INHX32 + 1];
    if (romforge.output.maxLength == 0)
        romforge.output.maxLength = 16;
    // Start address options run before the inputs: they set the slot to state 2, and
    // take_start_address then ignores the inputs' records.
    if (!run_kinds({ARGT_SLA, ARGT_SSA}) || !run_kinds({ARGT_INFILE}))
        return false;
    // Without an input the run still needs an image for strings, serials and fills to write to.
    if (!romforge.image)
        romforge.image = ihex_new();
    // Each step builds on the one before, and the first failure skips the rest. Masks run three
    // times, so that what fills and checksums add is masked too; maskScaled keeps the range from
    // being scaled again. Checksums follow the fills and so cover filled bytes, and the size is
    // taken when the data is complete.
    if (!run_kinds({ARGT_MASK}) ||
        !run_kinds({ARGT_FIND, ARGT_DELETE, ARGT_REPLACE}, true) ||
        !run_kinds({ARGT_SERIAL}, true) ||
        !run_kinds({ARGT_STRING, ARGT_STRPACK}, true) ||
        !run_kinds({ARGT_FILL}) ||
        !run_kinds({ARGT_MASK}) ||
        !run_kinds({ARGT_CHECKSUM}) ||
        !run_kinds({ARGT_MASK}) ||
        !run_kinds({ARGT_BREAK, ARGT_OUTFILE}) ||
        !run_kinds({ARGT_SIZE}))
        return false;
    if (!store_start_addresses())
        return false;
    hex_clearErrno();
    if (!write_output())
        return false;
    return write_log_reports();
}

} // namespace

// Just sends the message; an executor that means to fail the run must also return false.
void argError(const romforge_arg_t *arg, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vmessage(1600, arg, format, ap);
    va_end(ap);
}

void argWarning(const romforge_arg_t *arg, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vmessage(1601, arg, format, ap);
    va_end(ap);
}

// Does nothing without an open log, so executors can call it unconditionally.
void logPrintf(const char *format, ...)
{
    if (!romforge.log.fp)
        return;
    va_list ap;
    va_start(ap, format);
    vfprintf(romforge.log.fp, format, ap);
    va_end(ap);
}

uint64_t romforge_scaleStart(uint64_t address)
{
    uint64_t u = romforge.addressing ? romforge.addressing : 1;
    // The first byte of the unit: with addressing 2, address 0x100 becomes 0x200.
    return address * u;
}

uint64_t romforge_scaleEnd(uint64_t address)
{
    uint64_t u = romforge.addressing ? romforge.addressing : 1;
    // The last byte of the unit: with addressing 2, end 0x1FF becomes 0x200 * 2 - 1 = 0x3FF. An
    // end of all ones wraps to 0 and back, and stays all ones.
    return (address + 1) * u - 1;
}

void romforge_useRange(uint64_t first, uint64_t last)
{
    // The first range replaces the starting bounds instead of widening them; otherwise the low
    // bound of a fresh process, 0, would stay. Later 0x100-0x1FF and 0x80-0x90 join to 0x80-0x1FF.
    // Both ends are inclusive.
    if (romforge.log.noRange) {
        romforge.log.loAddr = first;
        romforge.log.hiAddr = last;
        romforge.log.noRange = false;
        return;
    }
    if (first < romforge.log.loAddr)
        romforge.log.loAddr = first;
    if (last > romforge.log.hiAddr)
        romforge.log.hiAddr = last;
}

// Releases the owned payload without looking at the kind; members the kind does not use are null
// from the zeroed allocation. The option text belongs to the string cache and is not freed.
void romforge_freeArg(romforge_arg_t *arg)
{
    if (!arg)
        return;
    ihex_readspec_free(arg->infile.spec);
    if (arg->breaks)
        numset_free(arg->breaks);
    ckspec_free(arg->checksum.spec);
    fillspec_free(arg->fill);
    maskspec_free(arg->mask);
    serialspec_free(arg->serial);
    stringspec_free(arg->string);
    findspec_free(arg->find.spec);
    hex_freeMatches(arg->find.matches);
    for (bytearray_t *a : {arg->checksum.result, arg->find.replaceCode, arg->find.replaceMask})
        if (a)
            bytearray_free(a);
    free(arg);
}

romforge_arg_t *romforge_newArg(const char *text)
{
    if (!text)
        return nullptr;
    auto *arg = static_cast<romforge_arg_t *>(alloc_zeroed(sizeof(romforge_arg_t)));
    arg->str = strcache_dup(text);
    int result = MATCH_NONE;
    for (parser_fn parse : parsers) {
        // Records left by a parser that declined the text must not be taken for the next one's.
        hex_clearErrno();
        if ((result = parse(arg)) != MATCH_NONE)
            break;
    }
    if (result == MATCH_OK)
        return arg;
    if (result == MATCH_NONE) {
        alert(168, arg->str);
    } else {
        // A parser that claims a text but finds it malformed must have set the id by then, as the
        // id selects the help to print.
        DB_ASSERT(arg->id != 0);
        if (arg->id)
            prOptionHelp(arg->id);
    }
    romforge_freeArg(arg);
    return nullptr;
}

int romforge_addArg(const char *text)
{
    if (!text)
        return 0;
    if (!romforge.args)
        romforge.args = vec_new();
    romforge_arg_t *arg = romforge_newArg(strcache_dup(text));
    if (!arg)
        return 0;
    vec_add(romforge.args, arg);
    return 1;
}

// Appends to the arguments already loaded and stops at the first refused one, so the elements
// after it are not looked at.
int romforge_setArgs(vec_t *args)
{
    if (!args)
        return 0;
    if (!romforge.args)
        romforge.args = vec_new();
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *text = static_cast<const char *>(vec_elementAt(args, i));
        if (text && !romforge_addArg(text))
            return 0;
    }
    return 1;
}

int romforge_addArgv(const char *format, va_list args)
{
    if (!format)
        return 0;
    return romforge_addArg(strcache_vprintf(format, args));
}

int romforge_addArgf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int r = romforge_addArgv(format, ap);
    va_end(ap);
    return r;
}

uint32_t romforge_countArgs()
{
    return arg_count();
}

const char *romforge_getArgStr(uint32_t index)
{
    return index < arg_count() ? arg_at(index)->str : nullptr;
}

int romforge_reset()
{
    if (romforge.args) {
        for (uint32_t i = 0; i < vec_size(romforge.args); i++)
            romforge_freeArg(arg_at(i));
        // Empties the list but keeps the vector, which the next romforge_addArg uses again.
        vec_clear(romforge.args);
    }
    romforge.output = {nullptr, false, nullptr, 0};
    if (romforge.log.fp)
        fclose(romforge.log.fp);
    romforge.log = {nullptr, nullptr, false, false, ~0ull, 0, true};
    // Back to state 1, open to inputs. The old definedBy pointers led to arguments freed above, so
    // they must go as well.
    romforge.sla = {1, {nullptr, 0}};
    romforge.ssa = {1, {nullptr, 0}};
    // The image's notes point at the freed arguments, so it may not outlive them.
    drop_image();
    return 1;
}

int romforge_run(int mode)
{
    // Mode 0 returns 0 even though dropping the image worked, so the result means something for
    // mode 1 alone.
    if (mode != 1) {
        drop_image();
        DB_ASSERT(mode == 0);
        return 0;
    }
    bool ok = run();
    // A failed run leaves the log with what was written so far.
    if (!ok && romforge.log.fp) {
        fclose(romforge.log.fp);
        romforge.log.fp = nullptr;
    }
    return ok ? 1 : 0;
}
