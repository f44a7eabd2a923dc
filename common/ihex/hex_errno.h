// The hex library's error stack. Library operations never print: they push
// numbered records here, and the caller clears the stack, runs an operation,
// then walks the records and issues its own messages.
//
// The codes carry a HEX_ prefix because ENODATA and EIO are also <cerrno>
// macros; hex_strerror still prints the bare names ("ENODATA").
#pragma once
#include <cstdint>

enum hex_errcode_t : uint32_t {
    HEX_EOK = 0,
    HEX_ENODATA,            // undefined byte read, empty image or array, no checksum range
    HEX_ECLASH,             // (u64 address) plain store meets a different defined byte
    HEX_ENULL,              // a required pointer is NULL
    HEX_EMEMORY,            // an object, row or record cannot be had
    HEX_EARG,               // an argument out of its range
    HEX_EPRESERVED,         // (u64 address) store, deletion or mask meets a preserved byte
    HEX_ECLOBBERED,         // (u64 address, void *note) warning: forced byte overwritten or deleted
    HEX_EIO,                // input stream not at end of file after reading
    HEX_ECHECKSUM,          // (u32 line)
    HEX_EHEX,               // (u32 reason 0..4) image does not fit the output format
    HEX_ENOEOF,             // Intel HEX input without end-of-file record
    HEX_EIPCONFLICT,        // (u32 line, 0 when merging)
    HEX_ECSCONFLICT,        // (u32 line, 0 when merging)
    HEX_EEIPCONFLICT,       // (u32 line, 0 when merging)
    HEX_EUNKNOWNREC,        // (u32 line, u32 record type)
    HEX_EBADCHAR,           // (u32 line)
    HEX_EREADHEX,           // (u32 line)
    HEX_EOCODE_RELOC,       // absolute object holds relocated text
    HEX_EOCODE_TEXT_CLASH,  // (u64 address, const char *earlier, const char *later,
                            //  u8 earlier byte, u8 later byte) warning
    HEX_EOCODE_READ,        // (const char *message) one object-file error
    HEX_EWIDEVALUE,
    HEX_ENOVALUE,
    HEX_EBADWIDTH,
    HEX_EBADADDR,
    HEX_EINC,
    HEX_EBADMODE,
    HEX_ENOSTART,
    HEX_ENOCODE,
    HEX_EBADALIGN,          // reserved, never pushed
    HEX_ENOMASK,
    HEX_EBELOWZERO,
    HEX_EOVERLAPS,          // warning
    HEX_EUNKNOWNTYPE,
    HEX_EBADPOLY,
    HEX_EBADSKIP,
    HEX_EBADCODEBASE,
    HEX_EUNDEFADDR,         // (u64 address, u32 skipped, [int assumed value when not skipped]) warning
    HEX_EFILETYPE,          // also the code of an out-of-range hex_getErrnoAt
    HEX_EBADINDEX,          // reserved, never pushed
};

// What a record keeps besides its code; the member in use follows the code.
typedef union hex_errargs_t {
    uint64_t ea_words[4];
    struct {
        uint64_t address;
        void *note;                 // ECLOBBERED only
    } ea_addr;                      // ECLASH, EPRESERVED, ECLOBBERED
    struct {
        uint32_t line;              // EHEX: the reason
        uint32_t type;              // EUNKNOWNREC only
    } ea_line;                      // ECHECKSUM, EHEX, E*CONFLICT, EUNKNOWNREC, EBADCHAR, EREADHEX
    const char *ea_text;            // EOCODE_READ
    struct {
        uint64_t address;
        const char *earlier;
        const char *later;
        uint8_t earlierByte;
        uint8_t laterByte;
    } ea_clash;                     // EOCODE_TEXT_CLASH
    struct {
        uint64_t address;
        bool skipped;
        uint8_t assumed;
    } ea_undef;                     // EUNDEFADDR
} hex_errargs_t;

typedef struct hex_error_t {
    uint32_t err_code;
    const char *err_name;           // NULL in the empty record
    hex_errargs_t err_args;         // all zero for codes that keep nothing
} hex_error_t;

// Variadic arguments must have the listed types: pass addresses as uint64_t.
void hex_pushErrno(uint32_t code, ...);
// As count pushes of HEX_EUNDEFADDR for skipped addresses from address on,
// at the cost of one: for a walk over a hole.
void hex_pushUndefinedRun(uint64_t address, uint64_t count);
void hex_clearErrno();
// The oldest record, removed; an all-zero record when the stack is empty.
hex_error_t hex_popErrno();
uint32_t hex_countErrno();
// Index 0 is the oldest; past the end gives code EFILETYPE without a name.
hex_error_t hex_getErrnoAt(uint32_t index);
// How many records from index on continue the one at index, itself
// included (one address further each); 0 past the end.
uint32_t hex_errnoRunAt(uint32_t index);
// The last code pushed since the last clear.
uint32_t hex_errno();
const char *hex_strerror(uint32_t code);
// ECLOBBERED, EOVERLAPS, EUNDEFADDR and EOCODE_TEXT_CLASH: records after
// which the operation has still been done.
bool hex_isWarning(uint32_t code);

// True, with HEX_ENULL pushed, for a missing argument.
inline bool hex_isNull(const void *p)
{
    if (p)
        return false;
    hex_pushErrno(HEX_ENULL);
    return true;
}
