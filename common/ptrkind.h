// The pointer kinds of the code generator: the representation chosen for a
// pointer (memory addressed, byte count). The symbolic-debug file records
// pointer sizes by kind, which the reformatter reads back.
#pragma once
#include <cstdint>

constexpr uint32_t PTR_NULL = 0; // not classified
constexpr uint32_t PTR_START = 1;
constexpr uint32_t PTR_END = 55;

struct ptr_kind_t {
    uint32_t ptr_id;
    const char *name;
    uint8_t size;
};

// In id order; row i has ptr_id i + 1.
extern const ptr_kind_t qv8_pointers[PTR_END];

// The size of kind id in bytes; 0 for an id outside PTR_START..PTR_END,
// which a file read from outside may carry.
uint32_t ptr_getSize(uint32_t id);
// PTR_VOID1..PTR_VOID3 for a size of 1 to 3 bytes, else 0.
uint32_t ptr_voidKind(int32_t size);
