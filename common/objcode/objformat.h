// The object record stream: the one definition of its record types, length
// limits, field codes and orders. Every reader and writer of object files
// (object model, assembler, linker, librarian, dumper, hex engine) takes its
// constants from here.
//
// A file is a sequence of records without a file header. Each record is a
// 3-byte header -- u16 data length, always little-endian, and u8 type -- and
// then the data. Multi-byte fields inside the data follow the byte orders of
// the object's IDENT record (objbyteorder.h); IDENT itself holds no
// multi-byte field and is read with the default orders.
#pragma once
#include <cstdint>

// Record header and data limits. Readers accept up to OBJ_REC_MAX_DATA data
// bytes. Writers never produce more than OBJ_REC_WRITE_MAX: the linker's own
// reader stops at that size, so output of every writer stays readable by
// every reader.
enum {
    OBJ_REC_HEADER_SIZE = 3,
    OBJ_REC_MAX_DATA = 512,
    OBJ_REC_WRITE_MAX = 509,
};

// Record types.
enum objrec_type_t : uint32_t {
    OBJ_REC__FIRST = 1,
    OBJ_REC_TEXT = 1,
    OBJ_REC_PSECT = 2,
    OBJ_REC_RELOC = 3,
    OBJ_REC_SYM = 4,
    OBJ_REC_START = 5,
    OBJ_REC_END = 6,
    OBJ_REC_IDENT = 7,
    OBJ_REC_XPSECT = 8,
    OBJ_REC_SEGMENT = 9,
    OBJ_REC_XSYM = 10,
    OBJ_REC_SIGNAT = 11,
    OBJ_REC_FNINFO = 12,
    OBJ_REC_FNCONF = 13,
    OBJ_REC_SEGSTART = 14,
    OBJ_REC_PSECTLIM = 15,
    OBJ_REC_LISTRELOC = 16,
    OBJ_REC_LR_TEXT = 17,
    OBJ_REC_LR_RELOC = 18,
    OBJ_REC_CONDEXPR = 19,
    OBJ_REC_DABS = 20,
    OBJ_REC_CODELIMIT = 21,
    OBJ_REC_FNALIGN = 22,
    OBJ_REC_PSECTBOUND = 23,
    OBJ_REC__LAST = 23,
};

// Name and data-length limits of one record type.
struct objformat_rectype_t {
    uint32_t type;
    const char *name; // as the record dump prints it
    uint16_t min;
    uint16_t max;
};

// The row of a record type; none outside OBJ_REC__FIRST..OBJ_REC__LAST.
const objformat_rectype_t *objformat_recordType(uint32_t type);
// The type's name; none outside the range.
const char *objformat_recordName(uint32_t type);

// The absolute psect. Stored as the empty string, read back as this name.
#define OBJ_ABS_PSECT "(abs)"

// Relocation kinds: the high nibble of a relocation entry's typesize byte;
// the low nibble is the size (bytes, or bits for kinds 12 to 15).
enum objreloc_kind_t : uint32_t {
    OBJ_RELOC_ABS = 0,
    OBJ_RELOC_PSECT = 1,
    OBJ_RELOC_NAME = 2,
    OBJ_RELOC_COMPLEX = 3,
    OBJ_RELOC_REL_ABS = 4,
    OBJ_RELOC_REL_PSECT = 5,
    OBJ_RELOC_REL_NAME = 6,
    OBJ_RELOC_REL_COMPLEX = 7,
    OBJ_RELOC_SEG_ABS = 8,
    OBJ_RELOC_SEG_PSECT = 9,
    OBJ_RELOC_SEG_NAME = 10,
    OBJ_RELOC_INVALID = 11,
    OBJ_RELOC_BIT_ABS = 12,
    OBJ_RELOC_BIT_PSECT = 13,
    OBJ_RELOC_BIT_NAME = 14,
    OBJ_RELOC_BIT_COMPLEX = 15,
    OBJ_RELOC__LAST = 15,
};
#define OBJ_RELOC_TYPESIZE(kind, size) (static_cast<uint8_t>(((kind) << 4) | ((size) & 0x0F)))
#define OBJ_RELOC_KIND_OF(typesize) (static_cast<uint32_t>(typesize) >> 4 & 0x0F)
#define OBJ_RELOC_SIZE_OF(typesize) (static_cast<uint32_t>(typesize) & 0x0F)

// Complex relocation expressions. An expression is a sequence of operations
// in postfix order, each a code byte and the operand its code needs (VAL: a
// u32 in the 32-bit order; string codes: a non-empty zero-terminated string),
// closed by END or RNG (one byte, part of the expression). A binary
// operation's right operand is written first and its left operand second, so
// an evaluator that pushes every operand finds the left one on top when the
// operator arrives. A range-check is KEY key, a, b, RNG and asks that a does
// not exceed b. Codes up to OBJ_CMPLX__MAX that are not named below are one
// byte without operand; codes above it are invalid.
enum objcmplx_code_t : uint32_t {
    OBJ_CMPLX_END = 0,
    OBJ_CMPLX_LOW = 1,
    OBJ_CMPLX_HI = 2,
    OBJ_CMPLX_VAL = 3,
    OBJ_CMPLX_ADD = 4,
    OBJ_CMPLX_SUB = 5,
    OBJ_CMPLX_MUL = 6,
    OBJ_CMPLX_DIV = 7,
    OBJ_CMPLX_SHL = 8,
    OBJ_CMPLX_SHR = 9,
    OBJ_CMPLX_AND = 10,
    OBJ_CMPLX_OR = 11,
    OBJ_CMPLX_XOR = 12,
    OBJ_CMPLX_CPL = 13,
    OBJ_CMPLX_NEG = 14,
    OBJ_CMPLX_BITF = 15,
    OBJ_CMPLX_PSECT = 16,
    OBJ_CMPLX_MOD = 17,
    OBJ_CMPLX_RNG = 18,
    OBJ_CMPLX_KEY = 19,
    OBJ_CMPLX_DEFD = 20,
    OBJ_CMPLX_ARM8R = 21,
    OBJ_CMPLX_ASHR = 22,
    OBJ_CMPLX_ABS = 23,
    OBJ_CMPLX_NAME = 32,
    OBJ_CMPLX_DOUBLE = 33,
    OBJ_CMPLX_STRING = 34,
    OBJ_CMPLX_TFWD = 35,
    OBJ_CMPLX_TBACK = 36,
    OBJ_CMPLX_LOCCTR = 37,
    OBJ_CMPLX_RPSECT = 80,
    OBJ_CMPLX_RNAME = 96,
    OBJ_CMPLX_RSPSECT = 144,
    OBJ_CMPLX_RSNAME = 160,
    OBJ_CMPLX__MAX = 160,
};

// Psect flags (PSECT and PSECTBOUND); other bits have no name.
enum : uint16_t {
    OBJ_PSECT_GLOBAL = 0x0010,
    OBJ_PSECT_PURE = 0x0020,
    OBJ_PSECT_OVRLD = 0x0040,
    OBJ_PSECT_ABS = 0x0080,
    OBJ_PSECT_BIGSEG = 0x0100,
    OBJ_PSECT_BPAGE = 0x0200,
    OBJ_PSECT_BITSEG = 0x0400,
    OBJ_PSECT_INPAGE = 0x0800,
    OBJ_PSECT_NOTE = 0x1000,
};
// The name of one psect flag bit; none for a bit without a name.
const char *objformat_psectFlagName(uint32_t bit);

// Symbol entries (SYM, XSYM): the low four bits of the flags-and-type field
// are the type, the other twelve the flags.
#define SYM_TYPE_MASK 15u
enum objsym_type_t : uint32_t {
    OBJ_SYM_NULTY = 0,
    OBJ_SYM_STACK = 1,
    OBJ_SYM_COMM = 2,
    OBJ_SYM_REGNAM = 3,
    OBJ_SYM_LINENO = 4,
    OBJ_SYM_FILNAM = 5,
    OBJ_SYM_EXTERN = 6,
    OBJ_SYM_LOCSYM = 7,
    OBJ_SYM_REDIRECT = 8,
};
enum : uint32_t { OBJ_SYMF_GLOBAL = 0x10 };

// Memory-space numbers (XPSECT, PSECTBOUND, CODELIMIT, DABS).
enum : uint32_t {
    OBJ_SPACE__START = 0,
    OBJ_SPACE_PROGRAM = 0,
    OBJ_SPACE_RAM = 1,
    OBJ_SPACE_STACK = 2,
    OBJ_SPACE_EEPROM = 3,
    OBJ_SPACE_CONFIG = 4,
    OBJ_SPACE_IDLOC = 5,
    OBJ_SPACE_NOTES = 6,
    OBJ_SPACE_HEAP = 7,
    OBJ_SPACE__MAX = 255,
};

// FNINFO sub-record types; 0 and above 9 are invalid.
enum objfninfo_type_t : uint32_t {
    OBJ_FNINFO_FNCALL = 1,
    OBJ_FNINFO_FNARG = 2,
    OBJ_FNINFO_FNINDIR = 3,
    OBJ_FNINFO_FNADDR = 4,
    OBJ_FNINFO_FNSIZE = 5,
    OBJ_FNINFO_FNROOT = 6,
    OBJ_FNINFO_FNINDARG = 7,
    OBJ_FNINFO_FNSIGARG = 8,
    OBJ_FNINFO_FNBREAK = 9,
    OBJ_FNINFO__LAST = 9,
};
// The sub-type's name ("FNCALL" ...); none for an invalid sub-type.
const char *objformat_fninfoName(uint32_t type);

// Fixed layouts referred to by readers and writers.
enum {
    OBJ_IDENT_ORDER_BYTES = 6,     // o32[4] then o16[2]
    OBJ_PSECTBOUND_NAME_OFFSET = 13,
    OBJ_PSECTLIM_UNUSED = 12,
    OBJ_SEGMENT_ENTRY_FIXED = 16,  // size, base, selector, 2 unused, origin
    OBJ_DABS_ENTRY_FIXED = 9,      // space, address, size
    OBJ_FNSIGARG_SIZE = 5,
};
