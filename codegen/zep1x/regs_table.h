// The ZEP18 register description tables: plain constant data, shared by the
// code generator and the rule-table generator (which names registers in rules).
#pragma once
#include <cstdint>

constexpr uint32_t REG_NSIMPLE = 57;   // 1..57 own one hardware bit each
constexpr uint32_t REG_ALLREG = 92;
constexpr uint32_t REG_FSR1_FRAME = 61; // fsr1 as the pointer to frame operands
constexpr uint32_t CLBASE = 94;        // first register class
constexpr uint32_t MAXREG = 104;       // bound of machine registers and classes
constexpr uint32_t TEMPREG = 104;      // a temporary sized by the value's type
constexpr uint32_t REG_NCLASSES = MAXREG - CLBASE;
constexpr uint32_t REG_MAXPARTS = 45;
constexpr uint32_t REG_COST_MASK = 0x7f;
constexpr uint32_t REG_COST_NOPRAGMA = 128; // cost at or above: no pragma may name it
// Room in one class member list: the longest list plus its end and spare.
constexpr uint32_t REG_CLASS_ROOM = 16;

// Indexed by register number 0..103. Classes have no name here; their mask is
// the union of their members' (regMaskOf in regs.h).
extern const char *const regNames[MAXREG];
extern const uint64_t regSimpleMasks[MAXREG]; // machine registers 0..93; classes 0
extern const uint32_t regSizes[MAXREG];
extern const uint32_t regCosts[MAXREG];
extern const uint8_t *const regParts[MAXREG]; // size entries, byte order
// The shipped member lists of the classes, each ended by 0.
extern const uint32_t regClassDefaults[REG_NCLASSES][REG_CLASS_ROOM];
