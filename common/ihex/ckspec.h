// Checksum specifications: one sum, CRC, Fletcher sum or SHA digest over an
// address range of a memory image, and where and how its result is stored.
// hex_checksum (hexdata.h) computes one. A NULL spec pushes HEX_ENULL and
// gives 0.
#pragma once
#include <cstdint>

#include "bytearray.h"

// Algorithm codes: 1..4 sums of k-byte little-endian words, -1..-4 the same
// subtracted, 5 CRC (MSB first), -5 reflected CRC, 7 Fletcher-8,
// 8 Fletcher-16, 10 SHA-256, 11 SHA-1.
typedef struct ckspec_t {
    int32_t ck_algorithm;
    uint64_t ck_rangeStart, ck_rangeEnd;
    bool ck_hasRange;
    uint64_t ck_resultDest;
    bool ck_hasResultDest;
    uint32_t ck_resultWidth;
    bool ck_bigEndianResult;
    bytearray_t *ck_codeBytes;
    uint32_t ck_codeBase;        // result bytes per group of trailing code bytes
    uint64_t ck_offset;
    uint64_t ck_xor;
    uint64_t ck_poly;            // without its top bit
    uint32_t ck_revWordWidth;    // 0: off
    uint32_t ck_skipWordWidth;   // 0: off
    uint32_t ck_skipBytes;
    bool ck_canClobber;
    bool ck_willPreserveData;
    bool ck_hasNote;
    void *ck_note;
} ckspec_t;

ckspec_t *ckspec_new(int32_t algorithm);
int ckspec_free(ckspec_t *spec);
int32_t ckspec_getAlgorithm(const ckspec_t *spec);

// The setters of range, destination, width, code bytes and code base push
// the warning HEX_EOVERLAPS when the stored form would touch the range; the
// change is made all the same.
int ckspec_setRange(ckspec_t *spec, uint64_t start, uint64_t end);
int ckspec_hasRange(const ckspec_t *spec);
uint64_t ckspec_getRangeStart(const ckspec_t *spec);
uint64_t ckspec_getRangeEnd(const ckspec_t *spec);
int ckspec_setResultDest(ckspec_t *spec, uint64_t address);
int ckspec_hasResultDest(const ckspec_t *spec);
uint64_t ckspec_getResultDest(const ckspec_t *spec);
int ckspec_setResultWidth(ckspec_t *spec, uint32_t width);
uint32_t ckspec_getResultWidth(const ckspec_t *spec);
uint32_t ckspec_getMinResultWidth(const ckspec_t *spec);
uint32_t ckspec_getMaxResultWidth(const ckspec_t *spec);
// width + (width / codeBase) * code bytes
uint32_t ckspec_getResultSize(const ckspec_t *spec);
int ckspec_setBigEndianResult(ckspec_t *spec, bool bigEndian);
int ckspec_hasBigEndianResult(const ckspec_t *spec);
int ckspec_addCodeByte(ckspec_t *spec, uint8_t byte);
uint8_t ckspec_getCodeByte(const ckspec_t *spec, uint32_t index);
uint32_t ckspec_countCodeBytes(const ckspec_t *spec);
int ckspec_clearCodeBytes(ckspec_t *spec);
int ckspec_setCodeBase(ckspec_t *spec, uint32_t base);
uint32_t ckspec_getCodeBase(const ckspec_t *spec);
bool ckspec_isCodeByteAddress(const ckspec_t *spec, uint64_t address);
int ckspec_setOffset(ckspec_t *spec, uint64_t value);
uint64_t ckspec_getOffset(const ckspec_t *spec);
int ckspec_setXor(ckspec_t *spec, uint64_t value);
uint64_t ckspec_getXor(const ckspec_t *spec);
int ckspec_setPoly(ckspec_t *spec, uint64_t value);
uint64_t ckspec_getPoly(const ckspec_t *spec);
int ckspec_setRevWordWidth(ckspec_t *spec, uint32_t width);
uint32_t ckspec_getRevWordWidth(const ckspec_t *spec);
int ckspec_setSkipWordWidth(ckspec_t *spec, uint32_t width);
int ckspec_setSkipBytes(ckspec_t *spec, uint32_t count);
uint32_t ckspec_getSkipWordWidth(const ckspec_t *spec);
uint32_t ckspec_getSkipBytes(const ckspec_t *spec);
bool ckspec_skipsByte(const ckspec_t *spec, uint64_t address);
int ckspec_setCanClobber(ckspec_t *spec, bool clobber);
int ckspec_canClobber(const ckspec_t *spec);
int ckspec_setWillPreserveData(ckspec_t *spec, bool preserve);
int ckspec_willPreserveData(const ckspec_t *spec);
int ckspec_setNote(ckspec_t *spec, bool hasNote, void *note);
int ckspec_hasNote(const ckspec_t *spec);
void *ckspec_getNote(const ckspec_t *spec);
