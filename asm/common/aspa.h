// Procedural abstraction of -O --opt=space: instruction sequences that
// occur more than once in a set of code psects move into one procedure,
// and every copy becomes a call of it (a goto when it ends in a return).
// The target's instruction classes come through a small hook table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "asmodel.h"

// What the abstraction asks of a node's class.
enum pa_kind_t : uint8_t {
    PA_PLAIN,   // an instruction that falls through
    PA_LABEL,
    PA_JUMP,    // an unconditional or conditional jump to a label
    PA_SKIP,    // skips the next instruction
    PA_RETURN,  // return, retfie, retlw
    PA_CALL,
    PA_BARRIER, // data, directives, anything that never moves
};

struct pa_target_t {
    pa_kind_t (*kind)(const as_node_t *n);
    // The instruction may run from inside a called procedure: no stack,
    // program-counter or debugger work, no nop that pads on purpose.
    bool (*movable)(const as_node_t *n);
    bool (*is_nop)(const as_node_t *n);
    as_node_t *(*target)(const as_node_t *n);
    std::string (*text)(const as_node_t *n);
    void (*layout)(as_symbol_t *psect);
    as_node_t *(*new_label)();
    as_node_t *(*named_label)(const char *name);
    as_node_t *(*new_call)(as_node_t *label);
    as_node_t *(*new_goto)(as_node_t *label);
    as_node_t *(*new_return)();
};
extern const pa_target_t pa_zep18;

// The trailing comment of the return that ends a procedure made of code
// that fell through: what follows its calls may read any register, so
// liveness must not take the return for the end of a function.
constexpr const char *PA_RETURN_COMMENT = ";return of abstracted procedure";

struct pa_options_t {
    bool space; // the optimisation word "space"
};
extern pa_options_t pa_opts;

// The reflected CRC-32 (0xEDB88320) from the register value crc, without
// the final inversion; start with 0xFFFFFFFF.
uint32_t pa_crc32(const void *data, size_t n, uint32_t crc = 0xFFFFFFFFu);

void pa_init(const pa_target_t *target = &pa_zep18);
void pa_addPsect(as_symbol_t *psect);
void pa_run();
const std::vector<as_symbol_t *> &pa_psects();

bool pa_isEligible(const as_node_t *n);
bool pa_valid(as_node_t *start, uint32_t length, uint8_t mask);
bool pa_match(as_node_t *a, as_node_t *b, uint32_t length);
uint32_t pa_commonLength(as_node_t *a, as_node_t *b, uint32_t threshold);

// Forgets every run and the group numbers, for tests.
void pa_reset();
