// The hex engine's inner pieces: readers, parsers, executors and reports,
// shared by its source files and reached by its tests.
#pragma once
#include <cstdint>

#include "romforge.h"

// Readers' radixes; the two defaults read a plain number as decimal (a
// leading 0 making it octal) or as hexadecimal, "0x" always hexadecimal.
enum : int {
    RADIX_16 = 16,
    RADIX_10 = 10,
    RADIX_8 = 8,
    RADIX_2 = 2,
    RADIX_DEFAULT_10 = -10,
    RADIX_DEFAULT_16 = -16,
};

// What scanHexCode does with an odd number of digits.
enum : uint32_t {
    NIBBLE_ERROR = 0,
    NIBBLE_FIRST_TRUNCATE = 1,
    NIBBLE_LAST_TRUNCATE = 2,
    NIBBLE_FIRST_PAD_ZERO = 3,
};

constexpr uint32_t MAX_ARG_BYTES = 8;

enum : int {
    MATCH_NONE = 0,     // not this option
    MATCH_OK = 1,
    MATCH_ERROR = 2,    // this option, malformed; the message is out
};

// Width 0: no digit; 9: more than 64 bits.
const char *scanNumber(const char *text, int radix, uint64_t *value, uint32_t *width);

typedef struct romforge_scanvalue_t {
    romforge_arg_t *arg;
    const char *what;
    const char *text;
    uint32_t maxBytes;
    int radix;
    uint64_t value;
    bool error;
    const char *end;
} romforge_scanvalue_t;

typedef struct romforge_scanrange_t {
    romforge_arg_t *arg;
    const char *text;
    int radix;
    uint64_t start, end;
    bool error;
    const char *endPos;
} romforge_scanrange_t;

typedef struct romforge_scanhex_t {
    romforge_arg_t *arg;
    const char *what;
    const char *text;
    uint32_t policy;
    bytearray_t *bytes;     // in the order written
    bool error;
    const char *end;
} romforge_scanhex_t;

void scanValue(romforge_scanvalue_t *req);
void scanRange(romforge_scanrange_t *req);
void scanHexCode(romforge_scanhex_t *req);

void argError(const romforge_arg_t *arg, const char *format, ...) __attribute__((format(printf, 2, 3)));
void argWarning(const romforge_arg_t *arg, const char *format, ...) __attribute__((format(printf, 2, 3)));
void logPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Parsers, in the order romforge_newArg tries them.
int parseINFILE(romforge_arg_t *arg);
int parseSLA(romforge_arg_t *arg);
int parseSSA(romforge_arg_t *arg);
int parseADDRESSING(romforge_arg_t *arg);
int parseBREAK(romforge_arg_t *arg);
int parseCHECKSUM(romforge_arg_t *arg);
int parseFILL(romforge_arg_t *arg);
int parseDELETE(romforge_arg_t *arg);
int parseREPLACE(romforge_arg_t *arg);
int parseFORMAT(romforge_arg_t *arg);
int parseMASK(romforge_arg_t *arg);
int parseOUTFILE(romforge_arg_t *arg);
int parseSERIAL(romforge_arg_t *arg);
int parseSIZE(romforge_arg_t *arg);
int parseSTRING(romforge_arg_t *arg);
int parseFIND(romforge_arg_t *arg);
int parseLOGFILE(romforge_arg_t *arg);
int parseHELP(romforge_arg_t *arg);

// Executors.
bool doINFILE(romforge_arg_t *arg);
bool doSLA(romforge_arg_t *arg);
bool doSSA(romforge_arg_t *arg);
bool doADDRESSING(romforge_arg_t *arg);
bool doBREAK(romforge_arg_t *arg);
bool doCHECKSUM(romforge_arg_t *arg);
bool doFIND(romforge_arg_t *arg);
bool doDELETE(romforge_arg_t *arg);
bool doREPLACE(romforge_arg_t *arg);
bool doFORMAT(romforge_arg_t *arg);
bool doMASK(romforge_arg_t *arg);
bool doOUTFILE(romforge_arg_t *arg);
bool doSERIAL(romforge_arg_t *arg);
bool doSIZE(romforge_arg_t *arg);
bool doSTRING(romforge_arg_t *arg);
bool doFILL(romforge_arg_t *arg);
bool doHELP(romforge_arg_t *arg);
void updateFindSpecAddressing(romforge_arg_t *arg);

// Byte address of an option address, and of an inclusive end address.
uint64_t romforge_scaleStart(uint64_t address);
uint64_t romforge_scaleEnd(uint64_t address);
// Widens the used range by first..last.
void romforge_useRange(uint64_t first, uint64_t last);

// Reports and help.
bool prMemUsage();
bool prMemMap();
const char *sizeToString();
void prOptionHelp(uint32_t kind);
void prLogHeading();
void prChecksums();
// The help table row of a kind, by its name without leading punctuation;
// 0 when none matches.
uint32_t romforge_helpKind(const char *name);
