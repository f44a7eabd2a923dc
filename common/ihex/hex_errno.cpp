#include "hex_errno.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

const char *const code_names[] = {
    "EOK",          "ENODATA",     "ECLASH",       "ENULL",        "EMEMORY",
    "EARG",         "EPRESERVED",  "ECLOBBERED",   "EIO",          "ECHECKSUM",
    "EHEX",         "ENOEOF",      "EIPCONFLICT",  "ECSCONFLICT",  "EEIPCONFLICT",
    "EUNKNOWNREC",  "EBADCHAR",    "EREADHEX",     "EOCODE_RELOC", "EOCODE_TEXT_CLASH",
    "EOCODE_READ",  "EWIDEVALUE",  "ENOVALUE",     "EBADWIDTH",    "EBADADDR",
    "EINC",         "EBADMODE",    "ENOSTART",     "ENOCODE",      "EBADALIGN",
    "ENOMASK",      "EBELOWZERO",  "EOVERLAPS",    "EUNKNOWNTYPE", "EBADPOLY",
    "EBADSKIP",     "EBADCODEBASE", "EUNDEFADDR",  "EFILETYPE",    "EBADINDEX",
};
constexpr uint32_t code_count = sizeof code_names / sizeof code_names[0];

// Records are kept by value, and a record that only continues the address
// run of the one before it is counted into that one: operations that push
// one record per byte (checksums over holes, merges of clashing images)
// must cost neither an allocation nor storage per byte. The stack still
// reads as one record per push. Popping advances the head instead of
// shifting the rest.
struct entry_t {
    hex_error_t rec;    // the first record of the run
    uint64_t count;     // records in the run, each one address further
};
std::vector<entry_t> entries;
size_t head;            // first entry not popped entirely
uint64_t headUsed;      // records popped from the head entry
uint64_t total;         // records on the stack
uint64_t popped;        // records popped since the last clear
uint32_t current = HEX_EOK;

// The last entry looked up by position, so that walking the stack in order
// costs a constant per record.
size_t cursorEntry;
uint64_t cursorStart;   // position of its first record, counted from the clear

constexpr uint64_t max_records = 4294967294u;
// A clear gives back storage beyond this, so one burst of records does not
// pin its memory for the rest of the run.
constexpr size_t kept_capacity = 1024;

// The codes whose records lead with the address they are about.
bool runs_by_address(uint32_t code)
{
    return code == HEX_ECLASH || code == HEX_EPRESERVED || code == HEX_ECLOBBERED || code == HEX_EUNDEFADDR;
}

bool continues(const entry_t &last, const hex_error_t &rec)
{
    if (last.rec.err_code != rec.err_code || !runs_by_address(rec.err_code))
        return false;
    const uint64_t *a = last.rec.err_args.ea_words, *b = rec.err_args.ea_words;
    return b[0] - a[0] == last.count && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The record at a position of the entry.
hex_error_t record_of(const entry_t &e, uint64_t k)
{
    hex_error_t rec = e.rec;
    rec.err_args.ea_words[0] += k;
    return rec;
}

} // namespace

const char *hex_strerror(uint32_t code)
{
    return code < code_count ? code_names[code] : "Unknown";
}

bool hex_isWarning(uint32_t code)
{
    return code == HEX_ECLOBBERED || code == HEX_EOVERLAPS || code == HEX_EUNDEFADDR ||
           code == HEX_EOCODE_TEXT_CLASH;
}

void hex_pushErrno(uint32_t code, ...)
{
    if (total >= max_records)
        return;
    hex_error_t rec;
    memset(&rec, 0, sizeof rec);
    rec.err_code = code;
    rec.err_name = hex_strerror(code);

    va_list ap;
    va_start(ap, code);
    hex_errargs_t &a = rec.err_args;
    switch (code) {
    case HEX_ECLASH:
    case HEX_EPRESERVED:
        a.ea_addr.address = va_arg(ap, uint64_t);
        break;
    case HEX_ECLOBBERED:
        a.ea_addr.address = va_arg(ap, uint64_t);
        a.ea_addr.note = va_arg(ap, void *);
        break;
    case HEX_EOCODE_READ:
        a.ea_text = va_arg(ap, const char *);
        break;
    case HEX_ECHECKSUM:
    case HEX_EHEX:
    case HEX_EIPCONFLICT:
    case HEX_ECSCONFLICT:
    case HEX_EEIPCONFLICT:
    case HEX_EBADCHAR:
    case HEX_EREADHEX:
        a.ea_line.line = va_arg(ap, uint32_t);
        break;
    case HEX_EUNKNOWNREC:
        a.ea_line.line = va_arg(ap, uint32_t);
        a.ea_line.type = va_arg(ap, uint32_t);
        break;
    case HEX_EOCODE_TEXT_CLASH:
        a.ea_clash.address = va_arg(ap, uint64_t);
        a.ea_clash.earlier = va_arg(ap, const char *);
        a.ea_clash.later = va_arg(ap, const char *);
        a.ea_clash.earlierByte = static_cast<uint8_t>(va_arg(ap, int));
        a.ea_clash.laterByte = static_cast<uint8_t>(va_arg(ap, int));
        break;
    case HEX_EUNDEFADDR:
        a.ea_undef.address = va_arg(ap, uint64_t);
        a.ea_undef.skipped = va_arg(ap, uint32_t) != 0;
        if (!a.ea_undef.skipped)
            a.ea_undef.assumed = static_cast<uint8_t>(va_arg(ap, int));
        break;
    default:
        break;
    }
    va_end(ap);

    if (entries.size() > head && continues(entries.back(), rec))
        entries.back().count++;
    else
        entries.push_back({rec, 1});
    total++;
    current = code;
}

void hex_pushUndefinedRun(uint64_t address, uint64_t count)
{
    if (count == 0 || total >= max_records)
        return;
    hex_pushErrno(HEX_EUNDEFADDR, address, 1u);
    const uint64_t more = count - 1 < max_records - total ? count - 1 : max_records - total;
    entries.back().count += more;
    total += more;
}

void hex_clearErrno()
{
    if (entries.capacity() > kept_capacity)
        std::vector<entry_t>().swap(entries);
    else
        entries.clear();
    head = 0;
    headUsed = total = popped = 0;
    cursorEntry = 0;
    cursorStart = 0;
    current = HEX_EOK;
}

hex_error_t hex_popErrno()
{
    hex_error_t rec;
    memset(&rec, 0, sizeof rec);
    if (total == 0)
        return rec;
    rec = record_of(entries[head], headUsed);
    total--;
    popped++;
    if (++headUsed == entries[head].count) {
        head++;
        headUsed = 0;
    }
    if (total == 0) {
        entries.clear();
        head = 0;
        cursorEntry = 0;
        cursorStart = popped;
    }
    return rec;
}

uint32_t hex_countErrno()
{
    return static_cast<uint32_t>(total);
}

hex_error_t hex_getErrnoAt(uint32_t index)
{
    if (index >= total) {
        hex_error_t rec;
        memset(&rec, 0, sizeof rec);
        rec.err_code = HEX_EFILETYPE;
        return rec;
    }
    uint64_t pos = popped + index;
    if (cursorEntry < head || pos < cursorStart || cursorEntry >= entries.size()) {
        cursorEntry = head;
        cursorStart = popped - headUsed;
    }
    while (pos - cursorStart >= entries[cursorEntry].count) {
        cursorStart += entries[cursorEntry].count;
        cursorEntry++;
    }
    return record_of(entries[cursorEntry], pos - cursorStart);
}

uint32_t hex_errnoRunAt(uint32_t index)
{
    if (index >= total)
        return 0;
    hex_getErrnoAt(index); // places the cursor on its entry
    return static_cast<uint32_t>(entries[cursorEntry].count - (popped + index - cursorStart));
}

uint32_t hex_errno()
{
    return current;
}
