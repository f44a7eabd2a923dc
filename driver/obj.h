// Pre-link analysis of the objects and object libraries to be linked: who
// defines and who references each global symbol, psect bounds, absolute
// symbols and function records; modules that depend on one another are put
// together for the linker, library members reordered on a private copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct prelink_module_t;

struct prelink_symbol_t {
    const char *name;    // interned
    std::string psect;   // "(abs)" for an absolute symbol, otherwise empty
    uint32_t flags = 0x16; // bits 2 and 4: not yet defined
    uint32_t value = 0;
    prelink_module_t *definer = nullptr;
};

struct prelink_psect_t {
    std::string name, cls;
    uint32_t flags = 0, start = 0, size = 0;
};

struct prelink_function_t {
    std::string name;
    uint32_t locals = 0, args = 0;
};

struct prelink_call_t {
    std::string caller, callee;
};

// Reads every input, then replaces the vector with the linker's order. A
// library whose members were reordered is replaced by its reordered copy.
void prelink_order(std::vector<std::string> &inputs);
// The order of what was read: the objects' names, the libraries' member
// orders kept for prelink_memberOrder; nothing is started.
std::vector<std::string> prelink_arrange();
// Reading alone: one object file or library (a path), or a library's bytes.
void prelink_readInput(const char *path);
void prelink_readLibrary(const uint8_t *bytes, size_t size, const char *path);

const std::vector<prelink_symbol_t *> &prelink_symbols();
const std::vector<prelink_psect_t *> &prelink_psectBounds();
const std::vector<prelink_function_t> &prelink_functions();
const std::vector<prelink_call_t> &prelink_calls();
const prelink_symbol_t *prelink_findSymbol(const char *name);
const prelink_psect_t *prelink_findPsect(const char *name);
const char *prelink_moduleName(const prelink_module_t *m);
// The new member order of a library read, empty when it keeps its own.
std::vector<std::string> prelink_memberOrder(const char *path);

// An object input (not a library member) declares the psect.
bool prelink_objectHasPsect(const char *name);

void prelink_reset();
