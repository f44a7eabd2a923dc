// The "vcoff" row of the format table: a little-endian COFF with an
// 18-byte optional header naming the processor and its memory widths.
// The layout below is shared by the reader, the dump and the writer.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr uint16_t VCOFF_MAGIC = 0x1240;
constexpr uint16_t VCOFF_OPT_MAGIC = 5000;
constexpr uint32_t VCOFF_VSTAMP = 25000;
constexpr uint32_t VCOFF_FILHSZ = 20;
constexpr uint32_t VCOFF_OPTHSZ = 18;
constexpr uint32_t VCOFF_SCNHSZ = 40;
constexpr uint32_t VCOFF_LINESZ = 16;
constexpr uint32_t VCOFF_SYMESZ = 20;
constexpr uint32_t VCOFF_MAX_SECTIONS = 1000;
constexpr uint32_t VCOFF_DATA_PIECE = 16384;
constexpr uint32_t VCOFF_MAX_LINES = 65535; // s_nlnno is 16 bits

// Section flags.
constexpr uint32_t VCOFF_STYP_TEXT = 0x20;
constexpr uint32_t VCOFF_STYP_DATA = 0x40;
constexpr uint32_t VCOFF_STYP_BSS = 0x80;
constexpr uint32_t VCOFF_STYP_ABS = 0x1000;

// Section numbers of debugging entries and of the ends of bit groups.
constexpr uint16_t VCOFF_N_DEBUG = 0xFFFE;
constexpr uint16_t VCOFF_N_BITEND = 0xFFFF;

// Storage classes the writer uses.
enum : uint8_t {
    VCOFF_C_EXT = 2,
    VCOFF_C_STAT = 3,
    VCOFF_C_REG = 4,
    VCOFF_C_EXTDEF = 5,
    VCOFF_C_LABEL = 6,
    VCOFF_C_MOS = 8,
    VCOFF_C_STRTAG = 10,
    VCOFF_C_FIELD = 18,
    VCOFF_C_BLOCK = 100,
    VCOFF_C_FCN = 101,
    VCOFF_C_EOS = 102,
    VCOFF_C_FILE = 103,
    VCOFF_C_EOF = 107
};

// Basic types (bits 0 to 4 of n_type) and derived fields (3 bits each from bit 5).
enum : uint32_t {
    VCOFF_T_NULL = 0,
    VCOFF_T_VOID = 1,
    VCOFF_T_CHAR = 2,
    VCOFF_T_INT = 4,
    VCOFF_T_LONG = 5,
    VCOFF_T_FLOAT = 6,
    VCOFF_T_DOUBLE = 7,
    VCOFF_T_STRUCT = 8,
    VCOFF_T_UNION = 9,
    VCOFF_T_ENUM = 10,
    VCOFF_T_UCHAR = 12,
    VCOFF_T_UINT = 14,
    VCOFF_T_ULONG = 15,
    VCOFF_T_SLONG = 17,
    VCOFF_T_USLONG = 18,
    VCOFF_T_MAX = 20
};
enum : uint32_t { VCOFF_DT_PTR = 1, VCOFF_DT_FCN = 2, VCOFF_DT_ARY = 3 };

// Bytes of a basic type; 0 beyond the table.
uint32_t vcoff_basic_size(uint32_t basic);
const char *vcoff_basic_name(uint32_t basic);
// Dump text of a storage class, null when unknown.
const char *vcoff_class_text(int sclass);

// Little-endian fields, whatever the run's byte order.
uint16_t vcoff_get2(const uint8_t *p);
uint32_t vcoff_get4(const uint8_t *p);
void vcoff_put2(uint8_t *p, uint16_t v);
void vcoff_put4(uint8_t *p, uint32_t v);

bool vcoff_identify(FILE *in);
bool vcoff_read(FILE *in, const char *path);
bool vcoff_dump(FILE *in);
bool vcoff_write(FILE *out, const char *path);

// The words of a derived type, in a static buffer; aux is the first
// auxiliary entry (20 bytes) or null.
const char *vcoff_type_text(uint32_t type, const uint8_t *aux);

// Forgets the writer's process-wide counter of made-up names.
void vcoff_reset();
