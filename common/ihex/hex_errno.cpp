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

// Records are kept by value: operations that push one record per byte
// (reads of undefined bytes, checksum ranges with holes) must not allocate
// per record. Popping advances the head instead of shifting the rest.
std::vector<hex_error_t> records;
size_t head;
uint32_t current = HEX_EOK;

constexpr uint32_t max_records = 4294967294u;
// A clear gives back storage beyond this, so one burst of records does not
// pin its memory for the rest of the run.
constexpr size_t kept_capacity = 1024;

} // namespace

const char *hex_strerror(uint32_t code)
{
    return code < code_count ? code_names[code] : "Unknown";
}

void hex_pushErrno(uint32_t code, ...)
{
    if (records.size() - head >= max_records)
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

    records.push_back(rec);
    current = code;
}

void hex_clearErrno()
{
    if (records.capacity() > kept_capacity)
        std::vector<hex_error_t>().swap(records);
    else
        records.clear();
    head = 0;
    current = HEX_EOK;
}

hex_error_t hex_popErrno()
{
    hex_error_t rec;
    memset(&rec, 0, sizeof rec);
    if (head < records.size()) {
        rec = records[head++];
        if (head == records.size()) {
            records.clear();
            head = 0;
        }
    }
    return rec;
}

uint32_t hex_countErrno()
{
    return static_cast<uint32_t>(records.size() - head);
}

hex_error_t hex_getErrnoAt(uint32_t index)
{
    if (index < records.size() - head)
        return records[head + index];
    hex_error_t rec;
    memset(&rec, 0, sizeof rec);
    rec.err_code = HEX_EFILETYPE;
    return rec;
}

uint32_t hex_errno()
{
    return current;
}
