// Serial and string specifications: a code stored at an address, possibly
// repeated at stepped addresses while counting up; and a text stored one
// character per group (each followed by trailing code bytes) or packed two
// 7-bit characters per 14-bit word. hex_serial and hex_string (hexdata.h)
// store them. A NULL spec pushes HEX_ENULL and gives 0.
#pragma once
#include <cstdint>

#include "bytearray.h"

typedef struct serialspec_t {
    bytearray_t *ss_codes;
    int32_t ss_codeInc;       // the code read with its first byte most significant
    uint64_t ss_start;
    bool ss_hasStart;
    int32_t ss_addrInc;       // 0: the number of code bytes
    uint32_t ss_repts;
    bool ss_canClobber;
    bool ss_willPreserveData;
    bool ss_hasNote;
    void *ss_note;
} serialspec_t;

typedef struct stringspec_t {
    bytearray_t *st_codes;    // trailing code bytes; unpacked strings only
    const char *st_text;      // the caller's, kept alive by the caller
    uint64_t st_start;
    bool st_hasStart;
    bool st_canClobber;
    bool st_packed;
    bool st_willPreserveData;
    bool st_hasNote;
    void *st_note;
} stringspec_t;

serialspec_t *serialspec_new();
int serialspec_free(serialspec_t *spec);
int serialspec_addCode(serialspec_t *spec, uint8_t code);
int serialspec_clearCodes(serialspec_t *spec);
uint32_t serialspec_countCodeBytes(const serialspec_t *spec);
uint8_t serialspec_getCode(const serialspec_t *spec, uint32_t index);
int serialspec_setCodeInc(serialspec_t *spec, int32_t inc);
int32_t serialspec_getCodeInc(const serialspec_t *spec);
int serialspec_setStart(serialspec_t *spec, uint64_t address);
int serialspec_hasStart(const serialspec_t *spec);
uint64_t serialspec_getStart(const serialspec_t *spec);
int serialspec_setAddrInc(serialspec_t *spec, int32_t inc);
int32_t serialspec_getAddrInc(const serialspec_t *spec);
int serialspec_setRepts(serialspec_t *spec, uint32_t repts);
uint32_t serialspec_getRepts(const serialspec_t *spec);
int serialspec_setCanClobber(serialspec_t *spec, bool clobber);
int serialspec_canClobber(const serialspec_t *spec);
int serialspec_setWillPreserveData(serialspec_t *spec, bool preserve);
int serialspec_willPreserveData(const serialspec_t *spec);
int serialspec_setNote(serialspec_t *spec, bool hasNote, void *note);
int serialspec_hasNote(const serialspec_t *spec);
void *serialspec_getNote(const serialspec_t *spec);

stringspec_t *stringspec_new();
int stringspec_free(stringspec_t *spec);
int stringspec_addCode(stringspec_t *spec, uint8_t code);
uint8_t stringspec_getCode(const stringspec_t *spec, uint32_t index);
uint32_t stringspec_countCodeBytes(const stringspec_t *spec);
int stringspec_clearCodes(stringspec_t *spec);
int stringspec_setString(stringspec_t *spec, const char *text);
const char *stringspec_getString(const stringspec_t *spec);
int stringspec_setStart(stringspec_t *spec, uint64_t address);
int stringspec_hasStart(const stringspec_t *spec);
uint64_t stringspec_getStart(const stringspec_t *spec);
int stringspec_setPacked(stringspec_t *spec, bool packed);
int stringspec_isPacked(const stringspec_t *spec);
int stringspec_setCanClobber(stringspec_t *spec, bool clobber);
int stringspec_canClobber(const stringspec_t *spec);
int stringspec_setWillPreserveData(stringspec_t *spec, bool preserve);
int stringspec_willPreserveData(const stringspec_t *spec);
int stringspec_setNote(stringspec_t *spec, bool hasNote, void *note);
int stringspec_hasNote(const stringspec_t *spec);
void *stringspec_getNote(const stringspec_t *spec);
uint64_t stringspec_getSize(const stringspec_t *spec);
bool stringspec_isCodeByteAddress(const stringspec_t *spec, uint64_t address);
