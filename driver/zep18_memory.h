// The memory of the selected ZEP18 device as the linker's spaces and
// classes: the device's physical memories mapped to the classes they feed,
// filled from the device model and the --rom, --ram and --codeoffset options.
#pragma once
#include <cstdint>
#include <vector>

struct lists_space_t;
struct lists_class_t;
struct lkr_region_t;

// The last address of the program space, which the table pointer's 22 bits
// reach: configuration words and device ID included.
constexpr uint32_t ZEP18_PROGRAM_TOP = 0x3FFFFF;

struct zep18_piece_t {
    uint32_t kind; // 1 access RAM ... 9 device-ID memory, 10 + n RAM bank n
    uint32_t lo, hi;
};

// The driver's memory spaces; "code" and "data" exist from the start.
lists_space_t *&zep18_spaces();
lists_space_t *zep18_space(const char *name);

void zep18_initClasses();
// space 0: program memory, 1: data memory.
std::vector<zep18_piece_t> zep18_splitRange(int space, uint32_t lo, uint32_t hi);
void zep18_addRange(int space, uint32_t lo, uint32_t hi);
void zep18_reserveRange(int space, uint32_t lo, uint32_t hi);
lists_class_t *zep18_findClass(const char *name);
// One memory region of a linker script; a region with sections gets a class
// of its own.
void zep18_addRegion(const lkr_region_t *region);
// The region the linker script places a section in, or null.
const char *zep18_sectionRegion(const char *section);
void zep18_finishClasses();

void driver_initMemory();
// Range callbacks of --rom (66), --ram (67), --serial (69), --checksum (70)
// and --codeoffset (1024).
void driver_addMemRange(uint32_t option, uint32_t lo, uint32_t hi);
void driver_reserveMemRange(uint32_t option, uint32_t lo, uint32_t hi);
void driver_codeOffset(uint32_t offset);
uint32_t driver_codeOffsetValue();
void driver_setupMemory();
void driver_describePsects();
int driver_reserveAbsPsect(const char *cls, uint32_t address, uint32_t length);
void driver_hideUnusedSpaces();

void zep18_memoryReset();
