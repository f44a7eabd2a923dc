// The register description tables; numbers, names and costs are the target's.
#include "regs_table.h"

// Constant tables describe the registers by number: printed name, hardware bits, number of parts,
// cost and the parts themselves. The arrays run in parallel, so entry n must describe the same
// register in each, and a row moved in one has to move in the others. Numbers 58 to 92 are
// composites built from other numbers, while regClassDefaults is indexed by class, counted from
// CLBASE. A name does not identify a register: 60 and 61 both print as fsr1 but own different
// bits. Some class lists hold numbers from 105 up, which lie past MAXREG and must not index these
// arrays.
const char *const regNames[MAXREG] = {
    "",  // 0
    "wreg",
    "fsr0l",
    "fsr0h",
    "fsr1l",
    "fsr1h",
    "fsr1l",
    "fsr1h",
    "fsr2l",  // 8
    "fsr2h",
    "bsr",
    "status,2",
    "status,0",
    "pcl",
    "pclath",
    "pclatu",
    "btemp",  // 16
    "btemp+1",
    "btemp+2",
    "btemp+3",
    "btemp+4",
    "btemp+5",
    "btemp+6",
    "btemp+7",
    "btemp+8",  // 24
    "btemp+9",
    "btemp+10",
    "btemp+11",
    "btemp+12",
    "btemp+13",
    "btemp+14",
    "btemp+15",
    "btemp+16",  // 32
    "btemp+17",
    "btemp+18",
    "btemp+19",
    "btemp+20",
    "btemp+21",
    "btemp+22",
    "btemp+23",
    "btemp+24",  // 40
    "btemp+25",
    "btemp+26",
    "btemp+27",
    "btemp+28",
    "btemp+29",
    "btemp+30",
    "btemp+31",
    "tosl",  // 48
    "structret",
    "tblptrl",
    "tblptrh",
    "tblptru",
    "tablat",
    "prodl",
    "prodh",
    "xbtemp",  // 56
    "cstack",
    "status",
    "fsr0",
    "fsr1",
    "fsr1",
    "fsr2",
    "tblptr",
    "tblptrlh",  // 64
    "prod",
    "pc",
    "wtemp0",
    "wtemp1",
    "wtemp2",
    "wtemp3",
    "wtemp4",
    "wtemp5",  // 72
    "wtemp8",
    "ttemp0",
    "ttemp1",
    "ttemp2",
    "ttemp3",
    "ttemp5",
    "ttemp6",
    "ttemp7",  // 80
    "ltemp0",
    "ltemp1",
    "ltemp2",
    "lltemp0",
    "lltemp1",
    "lltemp2",
    "lltemp3",
    "w_stat",  // 88
    "structreg",
    "cpstruct",
    "btemp&0ffh,0",
    "allreg",
    "",
    "",
    "",
    "",  // 96
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

// Simple registers own bit n - 1; a composite's mask is the union of its parts.
const uint64_t regSimpleMasks[MAXREG] = {
    0x0ull,  // 0
    0x1ull,
    0x2ull,
    0x4ull,
    0x8ull,
    0x10ull,
    0x20ull,
    0x40ull,
    0x80ull,  // 8
    0x100ull,
    0x200ull,
    0x400ull,
    0x800ull,
    0x1000ull,
    0x2000ull,
    0x4000ull,
    0x8000ull,  // 16
    0x10000ull,
    0x20000ull,
    0x40000ull,
    0x80000ull,
    0x100000ull,
    0x200000ull,
    0x400000ull,
    0x800000ull,  // 24
    0x1000000ull,
    0x2000000ull,
    0x4000000ull,
    0x8000000ull,
    0x10000000ull,
    0x20000000ull,
    0x40000000ull,
    0x80000000ull,  // 32
    0x100000000ull,
    0x200000000ull,
    0x400000000ull,
    0x800000000ull,
    0x1000000000ull,
    0x2000000000ull,
    0x4000000000ull,
    0x8000000000ull,  // 40
    0x10000000000ull,
    0x20000000000ull,
    0x40000000000ull,
    0x80000000000ull,
    0x100000000000ull,
    0x200000000000ull,
    0x400000000000ull,
    0x800000000000ull,  // 48
    0x1000000000000ull,
    0x2000000000000ull,
    0x4000000000000ull,
    0x8000000000000ull,
    0x10000000000000ull,
    0x20000000000000ull,
    0x40000000000000ull,
    0x80000000000000ull,  // 56
    0x100000000000000ull,
    0xc00ull,
    0x6ull,
    0x18ull,
    0x60ull,
    0x180ull,
    0xe000000000000ull,
    0x6000000000000ull,  // 64
    0x60000000000000ull,
    0x7000ull,
    0x18000ull,
    0x60000ull,
    0x180000ull,
    0x600000ull,
    0x1800000ull,
    0x6000000ull,  // 72
    0x30000ull,
    0x38000ull,
    0x1c0000ull,
    0xe00000ull,
    0x7000000ull,
    0x70000ull,
    0x380000ull,
    0x3800000ull,  // 80
    0x78000ull,
    0x780000ull,
    0x7800000ull,
    0x7f8000ull,
    0x7f800000ull,
    0x7f80000000ull,
    0x7f8000000000ull,
    0xc01ull,  // 88
    0x1000000000019ull,
    0x1000000000001ull,
    0x8000ull,
    0x16fffffffffffffull,
    0x0ull,
    0x0ull,
    0x0ull,
    0x0ull,  // 96
    0x0ull,
    0x0ull,
    0x0ull,
    0x0ull,
    0x0ull,
    0x0ull,
    0x0ull,
};

// Counts the entries of the matching regParts list, not bytes: 89 has three entries, but one of
// them is the pair 60, so it covers four simple registers. Zero marks a number without parts. A
// count that is too large would send a loop over the parts past the end of the list.
const uint32_t regSizes[MAXREG] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 3,
    2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3,
    3, 4, 4, 4, 8, 8, 8, 8, 2, 3, 2, 1, 45, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};

const uint32_t regCosts[MAXREG] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 3, 3, 3, 1, 2, 2, 0, 128, 0, 2, 2, 2, 2, 9,
    6, 4, 0, 4, 4, 4, 4, 4, 4, 4, 6, 6, 6, 6, 6, 6,
    6, 8, 8, 8, 16, 13, 8, 8, 129, 131, 129, 2, 196, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {
const uint8_t parts58[] = {11, 12};
// The low byte comes first, so entry k of a pointer pair is byte k: 2 is fsr0l and 3 is fsr0h.
const uint8_t parts59[] = {2, 3};
const uint8_t parts60[] = {4, 5};
// Shares its names with parts60 but not its numbers, so the masks 0x18 and 0x60 have no bit in
// common and a mask test finds no overlap between 60 and 61.
const uint8_t parts61[] = {6, 7};
const uint8_t parts62[] = {8, 9};
const uint8_t parts63[] = {50, 51, 52};
const uint8_t parts64[] = {50, 51};
const uint8_t parts65[] = {54, 55};
const uint8_t parts66[] = {13, 14, 15};
const uint8_t parts67[] = {16, 17};
const uint8_t parts68[] = {18, 19};
const uint8_t parts69[] = {20, 21};
const uint8_t parts70[] = {22, 23};
const uint8_t parts71[] = {24, 25};
const uint8_t parts72[] = {26, 27};
// Straddles two of the pairs above: its mask 0x30000 shares 0x10000 with 67 and 0x20000 with 68.
const uint8_t parts73[] = {17, 18};
const uint8_t parts74[] = {16, 17, 18};
const uint8_t parts75[] = {19, 20, 21};
const uint8_t parts76[] = {22, 23, 24};
const uint8_t parts77[] = {25, 26, 27};
const uint8_t parts78[] = {17, 18, 19};
const uint8_t parts79[] = {20, 21, 22};
const uint8_t parts80[] = {24, 25, 26};
const uint8_t parts81[] = {16, 17, 18, 19};
const uint8_t parts82[] = {20, 21, 22, 23};
const uint8_t parts83[] = {24, 25, 26, 27};
const uint8_t parts84[] = {16, 17, 18, 19, 20, 21, 22, 23};
const uint8_t parts85[] = {24, 25, 26, 27, 28, 29, 30, 31};
const uint8_t parts86[] = {32, 33, 34, 35, 36, 37, 38, 39};
const uint8_t parts87[] = {40, 41, 42, 43, 44, 45, 46, 47};
// A part may itself be a composite, here 58, so reaching simple registers means expanding again: 1
// and 58 become 1, 11 and 12, mask 0xc01.
const uint8_t parts88[] = {1, 58};
const uint8_t parts89[] = {49, 60, 1};
const uint8_t parts90[] = {49, 1};
const uint8_t parts91[] = {16};
// The longest list, with 45 entries, which REG_MAXPARTS must cover. Registers 53 and 56 appear
// neither here nor inside the composites named here, so their bits are absent from the mask of 92.
const uint8_t parts92[] = {1, 59, 60, 62, 58, 49, 10, 65, 63, 66, 48, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 57, 61};
} // namespace

// Null stands exactly where regSizes is 0, so the count must be looked at before the pointer is
// followed.
const uint8_t *const regParts[MAXREG] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, parts58, parts59, parts60, parts61, parts62, parts63,
    parts64, parts65, parts66, parts67, parts68, parts69, parts70, parts71,
    parts72, parts73, parts74, parts75, parts76, parts77, parts78, parts79,
    parts80, parts81, parts82, parts83, parts84, parts85, parts86, parts87,
    parts88, parts89, parts90, parts91, parts92, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Members in order of preference, each list ended by 0.
const uint32_t regClassDefaults[REG_NCLASSES][REG_CLASS_ROOM] = {
    {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 105, 0},
    {67, 68, 69, 70, 71, 72, 106, 0},
    {68, 69, 70, 71, 72, 106, 0},
    {74, 75, 76, 77, 107, 0},
    {81, 82, 83, 108, 0},
    {87, 86, 85, 84, 112, 0},
    {59, 60, 62, 0},
    {74, 79, 80, 0},
    {74, 80, 0},
    {67, 71, 0},
};
