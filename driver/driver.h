// The ZEP18 target of the driver: the runtime start-up code written before
// each link.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct lists_space_t;
struct arglist_t;
struct app_qualifier_t;
struct chip_info_t;

// What the start-up code needs of the program beyond the options and the
// device. The memory classes, the pre-link's symbols, the interrupt mask
// and the stack and heap allocation fill it; its start value describes a
// program without any of them.
struct driver_startupFacts_t {
    const lists_space_t *spaces = nullptr; // the memory spaces and classes
    uint32_t powerupSize = 0;   // size of the pre-link's psect "powerup"
    uint32_t interruptMask = 0; // the interrupt-code mask
    bool stacks = false;        // software stacks are allocated
    uint32_t stackLo = 0, stackHi = 0;
    uint32_t stackSize[3] = {0, 0, 0}; // main, low priority, high priority
    bool stackAuto[3] = {false, false, false};
    bool heap = false;
    uint32_t heapSize = 0;
    bool heapAuto = false;
    bool reentrant = false; // the program has a reentrant function
    // The pre-link's start_initialization opens psect cinit: the final
    // link places cinit right after init, which then runs on into it.
    bool cinitAtStart = false;
};
driver_startupFacts_t &driver_startupFacts();

// The body of the start-up code for the pre-link or the final link.
void driver_writeStartup(FILE *out, bool prelink);
// FSR fsr loaded with the address of symbol.
void driver_loadFsr(FILE *out, int fsr, const char *symbol);

// The target's linker options: the absolute functions, software stacks and
// heap of either link; the options of both links; the final link's, which
// end the pre-link stage first.
void driver_stackHeapLinkOptions(arglist_t *list, bool prelink);
void driver_linkOptions(arglist_t *list);
void driver_finalLinkOptions(arglist_t *list);
void driver_linkReset();

// The target's hooks: predefined macros (pass 1 macrion, 12 clang), the
// switches of each pass, library names and extra runtime sources.
void driver_fpOverride();
void driver_predefinedMacros(arglist_t *list, int pass);
void driver_parserOptions(arglist_t *list);
void driver_codegenOptions(arglist_t *list);
void driver_assemblerOptions(arglist_t *list);
void driver_hexOptions(arglist_t *list);
void driver_debugFormatOptions(arglist_t *list, uint32_t format);
const char *driver_plibPath();
std::vector<std::string> driver_p1Libraries();
std::string driver_p1LibraryName(const char *base);
std::string driver_libraryName(const char *base);
std::vector<std::string> driver_extraSources(int phase);
void driver_readMetadataFlags();
const char *driver_p1Extension();
bool driver_isK18Mode();
const char *driver_defaultFill();
// Whether the parsers are given this qualifier row.
bool driver_qualifierAllowed(const app_qualifier_t *entry);
// The device list of --chipinfo: its head, one line per device (data: the
// stream, stdout when null; the result 0 goes on with the next device), the
// devices left out (none) and its end (nothing).
void driver_chipListHeader(FILE *out);
int driver_chipListLine(void *data, chip_info_t *device);
bool driver_excludeDevice(const chip_info_t *device);
void driver_chipListEnd();
void driver_hooksReset();

// Back to the start, for tests.
void driver_reset();
