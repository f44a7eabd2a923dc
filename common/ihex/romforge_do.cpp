// The engine's executors: one per argument kind, run by romforge_run in
// its fixed order. Each turns option addresses into byte addresses, does
// its operation on the run's image and names the argument in its messages.
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>

#include "alert.h"
#include "osdep_path.h"
#include "qvdebug.h"
#include "romforge_internal.h"
#include "stringcache.h"
#include "vector.h"

namespace {

// Message 962: a forced byte of another argument was overwritten.
void clobbered(const romforge_arg_t *arg, const hex_error_t &e)
{
    // The note of an address is the argument that wrote it, as set by doINFILE or mark_match. It
    // may be null, for instance when an input was read without notes.
    auto *owner = static_cast<const romforge_arg_t *>(e.err_args.ea_addr.note);
    alert(962, strcache_printf("%llXh", static_cast<unsigned long long>(e.err_args.ea_addr.address)),
          owner && owner->str ? owner->str : "(unknown)", arg->str);
}

// The cast matches the %llX in the message formats. Use it just for records that carry an address.
unsigned long long addr_of(const hex_error_t &e)
{
    return static_cast<unsigned long long>(e.err_args.ea_addr.address);
}

// A record no executor expects: a fault of the engine, not of the input.
// It must not end the run silently when assertions are off.
bool unexpected(const hex_error_t &e)
{
    DB_ASSERT(e.err_code == HEX_EOK);
    if (e.err_code != HEX_EOK)
        alert(5, strcache_printf("hex library error %u (%s)", unsigned(e.err_code), hex_strerror(e.err_code)));
    // The constant false lets clobber_only assign the result straight to its flag.
    return false;
}

hexdata_t *image_data()
{
    return ihex_getHexData(romforge.image);
}

const char *file_kind(const romforge_arg_t *arg)
{
    // File type 2 is an object file and everything else counts as hex, the same test doINFILE uses
    // to choose the open mode.
    return ihex_readspec_getFileType(arg->infile.spec) == 2 ? "object" : "hex";
}

// What is wrong with a line of an Intel HEX input.
const char *line_fault(uint32_t code)
{
    switch (code) {
    case HEX_EIPCONFLICT: return "has confliciting IP register records";
    case HEX_ECSCONFLICT: return "has confliciting CS register records";
    case HEX_EBADCHAR: return "contains an unexpected character";
    // HEX_EREADHEX, the general read fault, ends up here.
    default: return "contains an error";
    }
}

// Messages for the records of reading one input; true when none fails it.
bool read_errors(const romforge_arg_t *arg)
{
    const char *path = arg->infile.path;
    // Inside the switch, break leads to the ok = false below it, while continue skips that line. A
    // new case must choose between the two: break for an error, continue for a warning.
    bool ok = true;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        unsigned line = e.err_args.ea_line.line;
        switch (e.err_code) {
        case HEX_ECLASH:
            argError(arg, "hex-file (%s) contains conflicting data at duplicated address (0x%llX)", path, addr_of(e));
            break;
        // Fails the input without a message of its own.
        case HEX_EMEMORY:
            break;
        case HEX_EIO:
            argError(arg, "problem reading input %s-file (%s)", file_kind(arg), path);
            break;
        // A wrong record checksum is a warning, and the input is still used.
        case HEX_ECHECKSUM:
            argWarning(arg, "record fails checksum (%s:%u)", path, line);
            continue;
        case HEX_ENOEOF:
            argError(arg, "input hex-file (%s) has no EOF record", path);
            break;
        case HEX_EIPCONFLICT:
        case HEX_ECSCONFLICT:
        case HEX_EBADCHAR:
        case HEX_EREADHEX:
            argError(arg, "input hex-file (%s:%u) %s", path, line, line_fault(e.err_code));
            break;
        case HEX_EUNKNOWNREC:
            argError(arg, "input hex-file (%s:%u) contains an unknown record type (%u)", path, line,
                     e.err_args.ea_line.type);
            break;
        case HEX_EOCODE_RELOC:
            argError(arg, "object-file (%s) is not absolute", path);
            break;
        // Two psects of one object file gave different bytes for the same address. The message
        // names both with their bytes, and the read goes on.
        case HEX_EOCODE_TEXT_CLASH: {
            const auto &c = e.err_args.ea_clash;
            argWarning(arg,
                       "data in object-file (%s) from psect \"%s\" (0x%02X) overwrites data from \"%s\" (0x%02X) at "
                       "address 0x%llX",
                       path, c.later, c.laterByte, c.earlier, c.earlierByte, static_cast<unsigned long long>(c.address));
            continue;
        }
        case HEX_EOCODE_READ:
            argError(arg, "error reading object-file (%s) - %s", path, e.err_args.ea_text);
            break;
        case HEX_EBELOWZERO:
            argError(arg, "offset (%d) would place data in hex-file (%s) at an address < 0",
                     ihex_readspec_getOffset(arg->infile.spec), path);
            break;
        default:
            // With assertions off, the user gets both the engine's own error and the general read
            // message, and the input is refused.
            unexpected(e);
            argError(arg, "problem reading input %s-file (%s)", file_kind(arg), path);
            break;
        }
        ok = false;
    }
    return ok;
}

// One start address record of an input, kept, dropped or discarding all.
struct start_kind_t {
    // Points into the process-wide state, so a change made through it lasts beyond the current
    // input.
    romforge_slot_t *slot;
    bool allowed;
    const char *name;       // in the record's messages
};

// Decides by the slot's state. In state 1 the record is taken, or a different value discards them
// all; in state 0 it is dropped with a warning; in state 2 an option has fixed the address and the
// record is ignored in silence.
void take_start_address(romforge_arg_t *arg, const start_kind_t &k, uint32_t value)
{
    // A forbidden record leaves the slot as it was, so it cannot cause a conflict.
    if (!k.allowed) {
        argWarning(arg, "contains a \"%s\" record (%08X), which will be discarded%s", k.name, value,
                   strcache_printf(" because chosen output format (%s) does not permit such records",
                                   romforge.output.format->fmt_name));
        return;
    }
    romforge_slot_t *s = k.slot;
    if (s->state == 1) {
        // An equal value is no conflict; the later input just becomes the one named. With A 0x100,
        // B 0x100 and C 0x200, the message for C names B.
        if (s->current.definedBy && s->current.value != value) {
            argWarning(arg,
                       "contains a \"%s\" record (%08X) that conflicts with the record in \"%s\" (%08X), all such "
                       "records will be discarded",
                       k.name, value, s->current.definedBy->str, s->current.value);
            // The old value stays in the slot, but store_start_addresses skips state 0 and later
            // inputs can no longer set it.
            s->state = 0;
        } else {
            s->current.definedBy = arg;
            s->current.value = value;
        }
    } else if (s->state == 0) {
        argWarning(arg, "contains a \"%s\" record (%08X), which will be discarded%s", k.name, value, "");
    }
}

// Goes through the records ihex_merge left for one input. Overwritten forced bytes are warnings,
// while clashes and preserved bytes fail the merge.
bool merge_errors(const romforge_arg_t *arg)
{
    bool ok = true;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        switch (e.err_code) {
        case HEX_ECLASH:
            argError(arg, "data in \"%s\" conflicts with existing data at address 0x%llX", arg->infile.path, addr_of(e));
            break;
        case HEX_EMEMORY:
            break;
        case HEX_EPRESERVED:
            argError(arg, "cannot merge data in \"%s\" at address 0x%llX because existing is preserved",
                     arg->infile.path, addr_of(e));
            break;
        case HEX_ECLOBBERED:
            clobbered(arg, e);
            continue;
        default:
            unexpected(e);
            break;
        }
        ok = false;
    }
    return ok;
}

// The find executors' log lines and warnings for one match.
void log_match(const romforge_arg_t *arg, const hex_match_t *m)
{
    const char *hex = bytearray_toHex(m->fr_bytes);
    // Written without a line end: the caller completes the line with what became of the match.
    logPrintf("  found (%sh) at address %llXh", hex, static_cast<unsigned long long>(m->fr_addr));
    // The same match goes to the user as an alert when the argument asks for warnings, even
    // without a log.
    if (arg->find.warn)
        alert(1212, arg->find.title, hex, strcache_printf("%llX", static_cast<unsigned long long>(m->fr_addr)));
}

// A match with preserved bytes is left as it is, with an error; true then.
bool held_back(const romforge_arg_t *arg, const hex_match_t *m)
{
    uint32_t n = bytearray_count(m->fr_bytes);
    log_match(arg, m);
    // One preserved byte anywhere in the match holds back the whole of it, so a match is not
    // changed in part.
    if (!hex_anyPreserved(ihex_getHexData(romforge.image), m->fr_addr, n))
        return false;
    // Ends the line log_match began, since the caller adds no outcome for a match that is held
    // back.
    logPrintf("\n");
    argError(arg, "cannot delete %u byte(s) of preserved data at 0x%llX", n, static_cast<unsigned long long>(m->fr_addr));
    return true;
}

// The changed bytes of a match belong to the argument.
void mark_match(romforge_arg_t *arg, const hex_match_t *m)
{
    // The last address is inclusive: four bytes found at 0x10 end at 0x13. The match must hold at
    // least one byte, or the subtraction would give an end below the start.
    uint64_t last = m->fr_addr + bytearray_count(m->fr_bytes) - 1;
    // Replaces the notes of earlier writers, so that later messages and the log reports name this
    // argument.
    ihex_setNoteRange(romforge.image, m->fr_addr, last, arg);
    romforge_useRange(m->fr_addr, last);
}

// Searches for the argument's code, logging the heading; the match list is
// kept on the argument.
vec_t *search(romforge_arg_t *arg)
{
    hex_clearErrno();
    // Scales the specification in place, so search() may be called once per argument; a second
    // call would multiply the addresses again.
    updateFindSpecAddressing(arg);
    vec_t *matches = ihex_find(romforge.image, arg->find.spec);
    // The argument owns the new list and romforge_freeArg releases it. Callers walk the list but
    // must not free it.
    hex_freeMatches(arg->find.matches);
    arg->find.matches = matches;
    if (romforge.log.fp) {
        // The heading is printed once per log, before the first search, whichever of the three
        // executors makes it.
        if (!romforge.log.findHeader) {
            logPrintf("### OP Code find / replace / delete results ###\n");
            romforge.log.findHeader = true;
        }
        logPrintf(" Search results for %s (%sh & %sh): (%s)\n", arg->find.title, findspec_codesToHex(arg->find.spec),
                  findspec_masksToHex(arg->find.spec), arg->str);
        if (!hex_countMatches(matches))
            logPrintf("  No occurrences found.\n");
    }
    // The error state of the search is left standing; callers must look at hex_errno() before they
    // clear it.
    return matches;
}

// The texts a storing executor gives refused bytes; forced overwrites are
// warnings, refusals fail the executor.
struct store_texts_t {
    // Both texts are printf formats with a single %llX, which store_errors fills with the address
    // of the record.
    const char *clash;
    const char *preserved;
};

// Records of a change where only forced overwrites are expected.
bool clobber_only(const romforge_arg_t *arg)
{
    bool ok = true;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        // A forced overwrite is just a warning and does not touch the flag, so it cannot hide an
        // unexpected record seen earlier.
        if (e.err_code == HEX_ECLOBBERED)
            clobbered(arg, e);
        else
            ok = unexpected(e);
    }
    return ok;
}

// Shared by doSERIAL and doSTRING. It reports each record instead of stopping at the first, so one
// run shows the user all refused addresses.
bool store_errors(const romforge_arg_t *arg, const store_texts_t &t)
{
    bool ok = true;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        switch (e.err_code) {
        // The byte was stored despite the earlier forced one, so the executor still succeeds.
        case HEX_ECLOBBERED:
            clobbered(arg, e);
            continue;
        case HEX_ECLASH:
            argError(arg, t.clash, addr_of(e));
            break;
        case HEX_EPRESERVED:
            argError(arg, t.preserved, addr_of(e));
            break;
        case HEX_EBELOWZERO:
            argError(arg, "would program at addresses below zero");
            break;
        case HEX_EOVERLAPS:
            argError(arg, "would program overlapping data");
            break;
        default:
            unexpected(e);
            break;
        }
        ok = false;
    }
    return ok;
}

} // namespace

void updateFindSpecAddressing(romforge_arg_t *arg)
{
    findspec_t *spec = arg->find.spec;
    // The alignment is scaled just when the aligned flag is set; otherwise the value in the
    // specification stays as it is.
    if (arg->find.aligned)
        findspec_setAlignment(spec, static_cast<uint32_t>(romforge_scaleStart(findspec_getAlignment(spec))));
    // The end goes first, so that the range does not turn over in between: for 0x100-0x17F with
    // addressing 2, a start of 0x200 would lie above the old end.
    findspec_setEnd(spec, romforge_scaleEnd(findspec_getEnd(spec)));
    findspec_setStart(spec, romforge_scaleStart(findspec_getStart(spec)));
}

bool doADDRESSING(romforge_arg_t *arg)
{
    hex_clearErrno();
    // Repeating the same value gives no warning. For different values the last option wins, for
    // all addresses, since this kind runs before any of them is scaled.
    if (romforge.addressing && romforge.addressing != arg->addressing)
        argWarning(arg, "addressing redefined (was %u)", romforge.addressing);
    romforge.addressing = arg->addressing;
    return hex_errno() == HEX_EOK;
}

bool doFORMAT(romforge_arg_t *arg)
{
    hex_clearErrno();
    if (romforge.output.format && romforge.output.format != arg->format)
        argWarning(arg, "respecified output type; was %s", romforge.output.format->fmt_name);
    romforge.output.format = arg->format;
    // A length of 0 means the option named none, so a length from an earlier format option stays
    // in force.
    if (arg->maxLength) {
        if (romforge.output.maxLength && romforge.output.maxLength != arg->maxLength)
            argWarning(arg, "respecified maximum data record length; was %u bytes", romforge.output.maxLength);
        romforge.output.maxLength = arg->maxLength;
    }
    // A format without this record type closes the slot here, before the inputs are read, and
    // store_start_addresses then leaves the record out.
    if (!arg->format->fmt_startLinear)
        romforge.sla.state = 0;
    if (!arg->format->fmt_startSegment)
        romforge.ssa.state = 0;
    return hex_errno() == HEX_EOK;
}

namespace {

// Common part of doSLA and doSSA. A later option overrides an earlier one with a warning, and a
// format that forbids the record gives a warning too instead of failing the run.
bool set_start_slot(romforge_arg_t *arg, romforge_slot_t &slot, bool allowed, uint32_t value, const char *name)
{
    hex_clearErrno();
    if (allowed) {
        if (slot.state == 2)
            argWarning(arg, "\"%s\" record respecified; was 0x%X", name, slot.current.value);
        slot.current.definedBy = arg;
        // State 2 makes take_start_address pass over the records of the inputs, so the option wins
        // without a conflict message.
        slot.state = 2;
        slot.current.value = value;
    } else {
        argWarning(arg, "chosen output format (%s) does not permit \"%s\" records", romforge.output.format->fmt_name,
                   name);
    }
    return hex_errno() == HEX_EOK;
}

} // namespace

// Needs the output format to be set; the run has put in the default by the time this kind is
// executed.
bool doSLA(romforge_arg_t *arg)
{
    return set_start_slot(arg, romforge.sla, romforge.output.format->fmt_startLinear, arg->sla,
                          "Start Linear Address");
}

bool doSSA(romforge_arg_t *arg)
{
    return set_start_slot(arg, romforge.ssa, romforge.output.format->fmt_startSegment, arg->ssa,
                          "Start Segment Address");
}

bool doINFILE(romforge_arg_t *arg)
{
    hex_clearErrno();
    ihex_readspec_t *spec = arg->infile.spec;
    const bool object = ihex_readspec_getFileType(spec) == 2;
    FILE *in = osd_fopen_input(arg->infile.path, object ? "rb" : "r");
    if (!in) {
        // Nothing has been allocated or scaled yet, so the executor can return at once.
        argError(arg, "cannot open input %s-file (%s)", file_kind(arg), arg->infile.path);
        return false;
    }
    // A bound the option did not give is left alone. Scaling is done in place, which is one reason
    // why a second run needs fresh arguments.
    if (spec->rs_hasEnd)
        spec->rs_end = romforge_scaleEnd(spec->rs_end);
    if (spec->rs_hasStart)
        spec->rs_start = romforge_scaleStart(spec->rs_start);
    // The offset is a signed distance, so it is just multiplied: -0x10 with addressing 2 becomes
    // -0x20. The product is formed in 64 bits before it is narrowed.
    spec->rs_offset = static_cast<int32_t>(spec->rs_offset * static_cast<int64_t>(romforge.addressing ? romforge.addressing : 1));

    // A note per address costs more than reading a big input. Only the log
    // reports and the warnings about overwritten forced bytes read them,
    // and forced bytes of an input come from a "+" input only.
    ihex_readspec_setNote(spec, romforge.log.fp || !ihex_readspec_canBeClobbered(spec), arg);
    // The file is read into an image of its own, so a faulty input can be thrown away without
    // having touched the run's image.
    ihex_t *input = ihex_new();
    ihex_readSpecd(input, in, spec);
    bool ok = read_errors(arg);
    // Start addresses move to the process-wide slots and are cleared from the input. Otherwise
    // they would reach the run's image, which the first input itself becomes, past the conflict
    // rules and the options.
    if (ihex_hasStartLinear(input)) {
        take_start_address(arg, {&romforge.sla, romforge.output.format->fmt_startLinear, "Start Linear Address"},
                           static_cast<uint32_t>(ihex_getStartLinear(input)));
        ihex_clearStartLinear(input);
    }
    if (ihex_hasStartSegment(input)) {
        take_start_address(arg, {&romforge.ssa, romforge.output.format->fmt_startSegment, "Start Segment Address"},
                           static_cast<uint32_t>(ihex_getStartSegment(input)));
        ihex_clearStartSegment(input);
    }
    // Checked after the start records, so the user gets the messages about those as well.
    if (!ok) {
        ihex_free(input);
        fclose(in);
        return false;
    }
    hex_clearErrno();
    hexdata_t *data = ihex_getHexData(input);
    // An input without data has no lowest or highest address and must not count towards the used
    // range.
    if (hex_getByteCount(data))
        romforge_useRange(hex_getLoAddr(data), hex_getHiAddr(data));
    if (romforge.image) {
        bool merged = ihex_merge(romforge.image, input, !ihex_readspec_canBeClobbered(spec));
        // merge_errors stands first so that its messages come out even when the merge reported
        // failure.
        ok = merge_errors(arg) && merged;
        ihex_free(input);
    } else {
        // The first input becomes the run's image without a copy. Ownership passes to the engine,
        // so it is not freed here.
        romforge.image = input;
    }
    hex_clearErrno();
    fclose(in);
    return ok;
}

bool doMASK(romforge_arg_t *arg)
{
    hex_clearErrno();
    maskspec_t *spec = arg->mask;
    // The run executes each mask three times. Without the flag, addressing 2 would turn a start of
    // 0x100 into 0x200, then 0x400, then 0x800.
    if (!arg->maskScaled) {
        // End before start, for the same reason as in updateFindSpecAddressing.
        maskspec_setEnd(spec, romforge_scaleEnd(maskspec_getEnd(spec)));
        maskspec_setStart(spec, romforge_scaleStart(maskspec_getStart(spec)));
        arg->maskScaled = true;
    }
    hex_clearErrno();
    bool ok = ihex_mask(romforge.image, spec);
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        if (e.err_code == HEX_EPRESERVED)
            argError(arg, "cannot mask data at address 0x%llX because existing data is preserved", addr_of(e));
        else
            unexpected(e);
    }
    // An unexpected record gives no false of its own here; the error state tested at the end
    // catches it.
    return ok && hex_errno() == HEX_EOK;
}

// Reports matches and leaves the image alone, so nothing is marked and the used range does not
// grow.
bool doFIND(romforge_arg_t *arg)
{
    vec_t *matches = search(arg);
    for (uint32_t i = 0; i < hex_countMatches(matches); i++) {
        log_match(arg, hex_getMatch(matches, i));
        logPrintf("\n");
    }
    return hex_errno() == HEX_EOK;
}

bool doDELETE(romforge_arg_t *arg)
{
    vec_t *matches = search(arg);
    // Taken before the loop, because the clearing for each match would wipe out an error of the
    // search itself.
    bool ok = hex_errno() == HEX_EOK;
    for (uint32_t i = 0; ok && i < hex_countMatches(matches); i++) {
        const hex_match_t *m = hex_getMatch(matches, i);
        uint32_t n = bytearray_count(m->fr_bytes);
        if (held_back(arg, m))
            continue;
        // The records must belong to this one deletion when clobber_only reads them below.
        hex_clearErrno();
        ihex_delete(romforge.image, m->fr_addr, n);
        // The addresses are noted although their data is gone, so that the argument still counts
        // as the one that changed them.
        mark_match(arg, m);
        logPrintf(" and deleted\n");
        ok = clobber_only(arg);
    }
    return ok;
}

bool doREPLACE(romforge_arg_t *arg)
{
    vec_t *matches = search(arg);
    bool ok = hex_errno() == HEX_EOK;
    const bytearray_t *code = arg->find.replaceCode, *mask = arg->find.replaceMask;
    // Unlike doDELETE, the loop goes on after a failure, so each match is logged and reported
    // before the executor fails.
    for (uint32_t i = 0; i < hex_countMatches(matches); i++) {
        const hex_match_t *m = hex_getMatch(matches, i);
        uint32_t n = bytearray_count(m->fr_bytes);
        if (held_back(arg, m)) {
            ok = false;
            continue;
        }
        logPrintf(", replaced with (");
        // Runs from the highest address down, because the code is kept in memory order while the
        // log shows the most significant byte first. Testing before the decrement lets the
        // unsigned counter end at 0 without wrapping.
        for (uint32_t k = n; k-- > 0;) {
            uint8_t M = bytearray_get(mask, k), R = bytearray_get(code, k), b = bytearray_get(m->fr_bytes, k);
            // Mask bits that are set come from the replacement, the others keep the found byte: M
            // 0x0F, R 0x35 and b 0xA2 give 0x05 | 0xA0 = 0xA5.
            auto value = static_cast<uint8_t>((M & R) | (~M & b));
            hex_clearErrno();
            ihex_putByteForced(romforge.image, m->fr_addr + k, value);
            // clobber_only stands left of && so that each byte's records are reported even after
            // an earlier failure.
            ok = clobber_only(arg) && ok;
            hex_clearErrno();
            logPrintf("%02X", value);
        }
        logPrintf("h)\n");
        mark_match(arg, m);
    }
    return ok && hex_errno() == HEX_EOK;
}

// Refuses, before anything is allocated, a store of count bytes whose image
// (two bytes for each, a little more per row) would not fit in the memory
// the process may have: the run would otherwise grow until it is killed.
static bool affordable(const romforge_arg_t *arg, uint64_t count)
{
    // A full row of 256 bytes costs 560, and one more row is added for a partly used one. For 1000
    // bytes this is 3 * 560 + 2 * 232 + 560 = 2704.
    const uint64_t need = count / 256 * 560 + 2 * (count % 256) + 560;
    uint64_t have = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    rlimit lim;
    // A limit on the address space counts when it is lower than the physical memory; an unlimited
    // one must be left out of the comparison.
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < have)
        have = lim.rlim_cur;
    if (need <= have)
        return true;
    // The shift by 20 turns bytes into whole megabytes, rounded down, so the two figures may look
    // equal when they are close.
    argError(arg, "the image would need %llu MB of memory, more than the %llu MB available",
             static_cast<unsigned long long>(need >> 20), static_cast<unsigned long long>(have >> 20));
    return false;
}

bool doSERIAL(romforge_arg_t *arg)
{
    hex_clearErrno();
    serialspec_t *spec = arg->serial;
    serialspec_setStart(spec, romforge_scaleStart(serialspec_getStart(spec)));
    // Widening the repeat count first makes the product 64 bits wide. The check comes before
    // ihex_serial, which does the storing.
    if (!affordable(arg, uint64_t(serialspec_getRepts(spec)) * serialspec_countCodeBytes(spec)))
        return false;
    int64_t u = romforge.addressing ? romforge.addressing : 1;
    // The increment is a signed distance like an input's offset, while the number of code bytes is
    // in bytes already and is not scaled.
    serialspec_setAddrInc(spec, static_cast<int32_t>(serialspec_getAddrInc(spec) * u));
    hex_clearErrno();
    bool stored = ihex_serial(romforge.image, spec);
    bool ok = store_errors(arg, {"serial data conflicts with existing data at address 0x%llX",
                                 "cannot insert serial data at address 0x%llX because existing data is preserved"});
    // Signed 64-bit values, since with a negative increment the copies run downwards from the
    // start.
    auto s = static_cast<int64_t>(serialspec_getStart(spec));
    int64_t r = serialspec_getRepts(spec), n = serialspec_countCodeBytes(spec);
    // An increment of 0 means that the copies follow each other without a gap, each n bytes after
    // the last.
    int64_t d = serialspec_getAddrInc(spec) ? serialspec_getAddrInc(spec) : n;
    // Going down, the first copy is the highest. Start 0x100, 4 copies of 2 bytes and an increment
    // of -0x10 cover 0xD0 to 0x101; with +0x10 they cover 0x100 to 0x131.
    if (d < 0)
        romforge_useRange(static_cast<uint64_t>(s + (r - 1) * d), static_cast<uint64_t>(s + n - 1));
    else
        romforge_useRange(static_cast<uint64_t>(s), static_cast<uint64_t>(s + (r - 1) * d + n - 1));
    return stored && ok;
}

bool doSTRING(romforge_arg_t *arg)
{
    hex_clearErrno();
    stringspec_t *spec = arg->string;
    stringspec_setStart(spec, romforge_scaleStart(stringspec_getStart(spec)));
    bool stored = ihex_string(romforge.image, spec);
    bool ok = store_errors(arg, {"string data conflicts with existing data at address 0x%llX",
                                 "cannot insert string data at address 0x%llX because existing data is preserved"});
    uint64_t size = stringspec_getSize(spec);
    // An empty string stores nothing, and size - 1 would wrap. Five bytes at 0x40 give 0x40 to
    // 0x44.
    if (size)
        romforge_useRange(stringspec_getStart(spec), stringspec_getStart(spec) + size - 1);
    return stored && ok;
}

bool doFILL(romforge_arg_t *arg)
{
    hex_clearErrno();
    fillspec_t *spec = arg->fill;
    const uint64_t start = fillspec_getStart(spec);
    // Remembers whether the option itself gave an end, because an end may be set below and the
    // specification alone could no longer tell.
    const bool hasEnd = fillspec_hasEnd(spec);
    // A fill of undefined bytes without an end covers one addressing unit: start 0x100 with
    // addressing 2 fills 0x200 to 0x201. Other modes stay without an end.
    if (hasEnd)
        fillspec_setEnd(spec, romforge_scaleEnd(fillspec_getEnd(spec)));
    else if (fillspec_getMode(spec) == FILL_UNDEFINED)
        fillspec_setEnd(spec, romforge_scaleEnd(start));
    // Follows the end, which is worked out from the unscaled start.
    fillspec_setStart(spec, romforge_scaleStart(start));
    fillspec_setAlignment(spec, romforge.output.maxLength ? romforge.output.maxLength : 16);
    // The range 0x100-0x104 holds 5 bytes, so a width of 2 leaves one over and gives the warning.
    // The one-unit default end is exempt, as the user did not choose it.
    if (fillspec_hasEnd(spec) && (hasEnd || fillspec_getMode(spec) != FILL_UNDEFINED) &&
        (fillspec_getEnd(spec) + 1 - fillspec_getStart(spec)) % fillspec_getWidth(spec))
        argWarning(arg, "fill range is not a multiple of the fill width, final fill value will be truncated");
    // A fill in FILL_DEFINED mode or without an end is not measured here; for the others the count
    // is the whole range with both ends.
    if (fillspec_hasEnd(spec) && fillspec_getMode(spec) != FILL_DEFINED &&
        !affordable(arg, fillspec_getEnd(spec) - fillspec_getStart(spec) + 1))
        return false;
    hex_clearErrno();
    bool filled = ihex_fill(romforge.image, spec);
    bool ok = true;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        if (e.err_code == HEX_ECLASH)
            argError(arg, "fill-data conflicts with existing data at address 0x%llX", addr_of(e));
        else if (e.err_code == HEX_EPRESERVED)
            argError(arg, "cannot insert fill-data at address 0x%llX because existing data is preserved", addr_of(e));
        else
            unexpected(e);
        // Unlike in store_errors, no record is a mere warning here: whatever ihex_fill left fails
        // the executor.
        ok = false;
    }
    // Block fills without an end reach as far as the data does.
    uint64_t first = fillspec_getStart(spec), last = first;
    // Without an end or data above the start, the range stays at the single start address.
    if (fillspec_hasEnd(spec))
        last = fillspec_getEnd(spec);
    else if (hex_getByteCount(image_data()) && hex_getHiAddr(image_data()) > first)
        last = hex_getHiAddr(image_data());
    romforge_useRange(first, last);
    return filled && ok;
}

// Undefined addresses a checksum that assumes a value for them may cover:
// a few seconds of work.
constexpr uint64_t max_assumed_addresses = 0x4000000;

bool doCHECKSUM(romforge_arg_t *arg)
{
    hex_clearErrno();
    ckspec_t *spec = arg->checksum.spec;
    // The destination is a single address and scales like a start; the range scales as a start and
    // an end, so it covers whole units.
    ckspec_setResultDest(spec, romforge_scaleStart(ckspec_getResultDest(spec)));
    ckspec_setRange(spec, romforge_scaleStart(ckspec_getRangeStart(spec)), romforge_scaleEnd(ckspec_getRangeEnd(spec)));
    hex_clearErrno();
    // The result belongs to the argument. It is dropped and nulled first, so that a refusal below
    // leaves no bytes of an earlier calculation behind.
    if (arg->checksum.result)
        bytearray_free(arg->checksum.result);
    arg->checksum.result = nullptr;
    // Sums skip undefined addresses a row at a time; the other modes take
    // each one as a byte, so a range far wider than the data is refused
    // rather than walked for minutes.
    const int32_t alg = ckspec_getAlgorithm(spec);
    if (ckspec_hasRange(spec) && (alg < -4 || alg > 4)) {
        const uint64_t first = ckspec_getRangeStart(spec), last = ckspec_getRangeEnd(spec);
        // Leaving out the + 1 keeps a range over the whole 64-bit space from wrapping to 0.
        const uint64_t span = last - first; // one less than the addresses
        const uint64_t data = hex_getByteCount(ihex_getHexData(romforge.image));
        // The first test keeps the subtraction from going below zero. Range 0-0xFFFFFFF with
        // 0x1000 data bytes leaves 0xFFFEFFF, which is above the limit and refused.
        if (span >= data && span - data >= max_assumed_addresses) {
            argError(arg, "range 0x%llX-0x%llX holds more than 0x%llX undefined addresses",
                     static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
                     static_cast<unsigned long long>(max_assumed_addresses));
            return false;
        }
    }
    bool done = ihex_checksum(romforge.image, spec, &arg->checksum.result);
    bool ok = true;
    // Undefined addresses are gathered into one range and reported in a single warning after the
    // loop, which does not fail the checksum.
    bool undefined = false, skipped = false;
    uint8_t assumed = 0;
    uint64_t undefLo = 0, undefHi = 0;
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        switch (e.err_code) {
        case HEX_EUNDEFADDR: {
            uint64_t a = e.err_args.ea_undef.address;
            // The first record decides whether the text says skipping or assuming, and with which
            // value.
            if (!undefined) {
                undefined = true;
                skipped = e.err_args.ea_undef.skipped;
                assumed = e.err_args.ea_undef.assumed;
                undefLo = undefHi = a;
            }
            // A run of addresses at once: a hole costs one step, not one per byte.
            const uint32_t run = hex_errnoRunAt(i);
            // A run of 0x10 addresses from 0x200 ends at 0x20F. The index then moves on by 15, and
            // the loop's own step makes it 16.
            const uint64_t hi = a + (run ? run - 1 : 0);
            undefLo = a < undefLo ? a : undefLo;
            undefHi = hi > undefHi ? hi : undefHi;
            if (run > 1)
                i += run - 1;
            continue;
        }
        case HEX_ENODATA:
            argError(arg, "no data range to calculate checksum");
            break;
        case HEX_ECLASH:
            argError(arg, "checksum conflicts with existing data at address 0x%llX", addr_of(e));
            break;
        case HEX_EPRESERVED:
            argError(arg, "cannot insert checksum at address 0x%llX because existing data is preserved", addr_of(e));
            break;
        case HEX_ECLOBBERED:
            clobbered(arg, e);
            break;
        case HEX_EBADPOLY:
            argError(arg, "polynomial for a CRC checksum must be defined and non-zero");
            break;
        default:
            unexpected(e);
            break;
        }
        ok = false;
    }
    if (undefined)
        argWarning(arg, "range includes undefined addresses from 0x%llX to 0x%llX, %s",
                   static_cast<unsigned long long>(undefLo), static_cast<unsigned long long>(undefHi),
                   skipped ? "skipping" : strcache_printf("assuming 0x%X", assumed));
    uint64_t dest = ckspec_getResultDest(spec);
    // The range counts the result bytes as well, so the usage report includes the place of the
    // checksum.
    romforge_useRange(dest, dest + ckspec_getResultSize(spec) - 1);
    return done && ok;
}

bool doBREAK(romforge_arg_t *arg)
{
    hex_clearErrno();
    bool ok = true;
    numset_iterBegin(arg->breaks);
    while (ok && numset_iterHasNext(arg->breaks)) {
        // A break is one address, the first byte of its unit, and so scales like a start.
        uint64_t a = romforge_scaleStart(numset_iterNext(arg->breaks));
        // Just HEX_EARG gets the message about the highest break; another failure shows in the
        // error state tested at the end.
        if (!ihex_addBreak(romforge.image, a) && hex_errno() == HEX_EARG) {
            argError(arg, "address breaks must be <= 0x%llX", static_cast<unsigned long long>(ihex_getMaxBreak()));
            ok = false;
        }
    }
    // Reached after a refused address too, since the loop ends through its flag and not by
    // returning.
    numset_iterEnd(arg->breaks, 0);
    return ok && hex_errno() == HEX_EOK;
}

bool doOUTFILE(romforge_arg_t *arg)
{
    hex_clearErrno();
    if (romforge.output.path)
        argWarning(arg, "output file (%s) respecified", romforge.output.path);
    // The last option decides alone: a bare -O after a named file clears the path and suppresses
    // the output, and a named file after a bare -O turns it on again.
    romforge.output.path = arg->outfile.path;
    romforge.output.suppress = arg->outfile.path == nullptr;
    return hex_errno() == HEX_EOK;
}

bool doSIZE(romforge_arg_t *)
{
    hex_clearErrno();
    // Goes to standard output before the image does, as write_output follows after all executors.
    // The log prints the same text when its size report is on.
    printf("%s\n", sizeToString());
    return hex_errno() == HEX_EOK;
}
