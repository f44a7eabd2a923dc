// Growable in-memory buffers of the DWARF sections with their primitive
// writers. Every value goes through the target data-access operations, so
// it follows the output's byte order.
#pragma once
#include <cstddef>
#include <cstdint>

struct dwarf_section_info_t {
    uint8_t *ds_start;            // null before initialisation
    uint32_t ds_alloc_size;
    uint8_t *ds_top;              // first free byte
    uint32_t ds_realloc_threshold; // free room kept before a write; above 10
    bool ds_initialised;
};

// Zeroed memory for DWARF bookkeeping; never null.
void *dwarf_section_alloc_memory(size_t n);
void dwarf_section_init(dwarf_section_info_t *sec, uint32_t initial_size, uint32_t threshold);
// Frees the buffer: back to the state before initialisation.
void dwarf_section_free(dwarf_section_info_t *sec);
void dwarf_section_get_data(const dwarf_section_info_t *sec, uint8_t **start, uint32_t *size);
uint32_t dwarf_section_get_size(const dwarf_section_info_t *sec);
// Valid until the next write (growth moves the buffer).
uint8_t *dwarf_section_address_of(const dwarf_section_info_t *sec, uint32_t offset);
void dwarf_section_ensure_initalisation_and_enough_memory(dwarf_section_info_t *sec);
void dwarf_section_ensure_enough_memory(dwarf_section_info_t *sec);

// Appends; each returns the bytes written.
uint32_t dwarf_section_put_string(dwarf_section_info_t *sec, const char *s);
uint32_t dwarf_section_put_value(dwarf_section_info_t *sec, uint64_t value, unsigned size);
uint32_t dwarf_section_put1(dwarf_section_info_t *sec, uint8_t v);
uint32_t dwarf_section_put2(dwarf_section_info_t *sec, uint16_t v);
uint32_t dwarf_section_put4(dwarf_section_info_t *sec, uint32_t v);
uint32_t dwarf_section_put8(dwarf_section_info_t *sec, uint64_t v);
uint32_t dwarf_section_put_uleb128(dwarf_section_info_t *sec, uint64_t v);
uint32_t dwarf_section_put_sleb128(dwarf_section_info_t *sec, int64_t v);
// Patches bytes already in the buffer.
uint32_t dwarf_section_put_value_at(dwarf_section_info_t *sec, uint64_t value, unsigned size, uint32_t offset);
uint32_t dwarf_section_put1_at(dwarf_section_info_t *sec, uint8_t v, uint32_t offset);
uint32_t dwarf_section_put2_at(dwarf_section_info_t *sec, uint16_t v, uint32_t offset);
// Skips count bytes for a later patch; returns the scaled count.
uint32_t dwarf_section_reserve(dwarf_section_info_t *sec, uint32_t count);
