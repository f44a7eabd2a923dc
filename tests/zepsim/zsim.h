// A ZEP18 core for tests: runs linked program images so that tests can
// check what generated or optimised code computes. The tests alone use it,
// nothing is installed. It models the standard instruction set, the core
// SFRs, the 31-level return stack and the cycle count, and nothing of the
// peripherals.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum {
    ZSIM_RAM_SIZE = 4096,
    ZSIM_STACK_DEPTH = 31,
    // STATUS bits
    ZSIM_C = 0x01,
    ZSIM_DC = 0x02,
    ZSIM_Z = 0x04,
    ZSIM_OV = 0x08,
    ZSIM_N = 0x10,
};

// Core SFR addresses.
enum : uint16_t {
    ZSIM_TOSU = 0xFFF, ZSIM_TOSH = 0xFFE, ZSIM_TOSL = 0xFFD, ZSIM_STKPTR = 0xFFC,
    ZSIM_PCLATU = 0xFFB, ZSIM_PCLATH = 0xFFA, ZSIM_PCL = 0xFF9,
    ZSIM_TBLPTRU = 0xFF8, ZSIM_TBLPTRH = 0xFF7, ZSIM_TBLPTRL = 0xFF6, ZSIM_TABLAT = 0xFF5,
    ZSIM_PRODH = 0xFF4, ZSIM_PRODL = 0xFF3,
    ZSIM_INDF0 = 0xFEF, ZSIM_POSTINC0 = 0xFEE, ZSIM_POSTDEC0 = 0xFED, ZSIM_PREINC0 = 0xFEC, ZSIM_PLUSW0 = 0xFEB,
    ZSIM_FSR0H = 0xFEA, ZSIM_FSR0L = 0xFE9, ZSIM_WREG = 0xFE8,
    ZSIM_INDF1 = 0xFE7, ZSIM_FSR1H = 0xFE2, ZSIM_FSR1L = 0xFE1, ZSIM_BSR = 0xFE0,
    ZSIM_INDF2 = 0xFDF, ZSIM_FSR2H = 0xFDA, ZSIM_FSR2L = 0xFD9, ZSIM_STATUS = 0xFD8,
    ZSIM_INTCON = 0xFF2, ZSIM_RCON = 0xFD0,
};

// Interrupt enables: INTCON bit 7 (GIE, or GIEH with priorities on), bit 6
// (GIEL with priorities on), RCON bit 7 (IPEN: priorities on).
enum { ZSIM_GIEH = 0x80, ZSIM_GIEL = 0x40, ZSIM_IPEN = 0x80 };

// Why a run ended.
typedef enum zsim_stop_t {
    ZSIM_RUNNING,
    ZSIM_SLEEP,          // a sleep instruction: the normal end
    ZSIM_STEP_LIMIT,     // the step limit was reached first
    ZSIM_STACK_OVERFLOW, // a 32nd return address
    ZSIM_STACK_UNDERFLOW,
    ZSIM_BAD_INSTRUCTION, // a word the core does not model (zsim_t::fault_word)
    ZSIM_BAD_ADDRESS,     // the PC left program memory
    ZSIM_RESET,           // a reset or halt instruction
    ZSIM_STOP_ADDRESS,    // the PC reached the stop address its count of times
} zsim_stop_t;

typedef struct zsim_t {
    uint8_t ram[ZSIM_RAM_SIZE]; // the whole data space, core SFRs included
    std::vector<uint8_t> rom;   // program memory; erased bytes are 0xFF
    uint32_t pc;
    uint32_t stack[ZSIM_STACK_DEPTH];
    uint32_t sp; // return addresses on the stack
    uint8_t shadow_w, shadow_status, shadow_bsr;
    uint16_t access_split; // access-bank addresses below it are RAM, the rest SFRs
    bool wide_lfsr;        // lfsr of the extended cores: k13:10 in the first word, k9:0 in the second
    uint64_t cycles, steps;
    uint16_t fault_word;
    zsim_stop_t stop;
    // A request source of no peripheral, for tests of interrupt code: every
    // irq_period[0] (high priority) or irq_period[1] (low priority) steps a
    // request is raised; it waits until the enables let it in. 0: never.
    // Without priorities on, either goes to the high vector.
    uint64_t irq_period[2];
    bool irq_pending[2];
    uint64_t irq_taken[2]; // requests delivered
} zsim_t;

// A core with erased program memory of rom_size bytes and cleared RAM.
void zsim_init(zsim_t *s, uint32_t rom_size = 0x10000, uint16_t access_split = 0x80);
// Copies bytes into program memory; false when they do not fit.
bool zsim_load(zsim_t *s, uint32_t address, const uint8_t *bytes, size_t count);
// Runs one instruction; answers ZSIM_RUNNING unless the run ended.
zsim_stop_t zsim_step(zsim_t *s);
// Runs until the run ends or max_steps instructions have run.
zsim_stop_t zsim_run(zsim_t *s, uint64_t max_steps);
// As zsim_run, but stops before the instruction at address when the PC
// holds it for the count-th time (the PC a run starts with counts); the
// stop does not end the run, so a later run goes on from there. A count of
// 0 never stops.
zsim_stop_t zsim_runTo(zsim_t *s, uint64_t max_steps, uint32_t address, uint32_t count);

uint8_t zsim_w(const zsim_t *s);
uint8_t zsim_status(const zsim_t *s);
const char *zsim_stopName(zsim_stop_t stop);
