// The driver's option table: its records, their sub-option tables, start-up
// defaults and help texts, and the help printer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "chipinfo.h"
#include "qgopt.h"

// The parsed --checksum request; the hex step and the memory reservation
// read it.
struct options_checksum_t {
    std::string text; // empty: no checksum
    uint32_t start = 0, end = 0, destination = 0, offset = 0, xorValue = 0, polynomial = 0;
    int32_t width = -2, algorithm = 1;
    bool widthGiven = false, codeGiven = false;
    std::string code;
    uint32_t codeRepeat = 1, revword = 0, skip = 0, skipRepeat = 1;
};

// The u32 variables the table's records set.
struct options_values_t {
    uint32_t opt, output, runtime, dep, summary, std, warn, ccmode, flt, dbl, stack, undefints, ptrstyle;
    uint32_t quiet, compile, asmonly, verbose, nodel, time, echo, exefailmsg, errors, maxizep;
    uint32_t forcebank, scandep, elfWord, preasm, asmlist, tavro, shroud, proto, ptr, debugflp, leanp1; // elfWord bit 0: multilocs
    uint32_t debugger, sivt, isa, codecov, addrqual, parser, pragmaconfig, romforge, chr, callgraph, emi,
        cacheconst, memmodel, cp, errata, info, strict, html, symfile, mapfile, debugBuild, outputGiven,
        codeoffset;
    std::string asmfileArg, elfArg, stackSizes, oscvalArg, ivtArg, errformat, warnformat, msgformat;
    std::string dfp, infofile, metadata, heap, summarydir, depfile, symfileName, mapfileName, smartio;
    std::string fill, serial, checksum;
    options_checksum_t ck;
    std::vector<std::string> lkrmacs;   // linker-script preprocessing options
    std::vector<std::string> libraries; // the linker's and the code generator's library lists
    std::vector<std::string> userMacros; // -D names, for the information listings
    std::vector<std::string> listA, listW, listR, listT, listZ; // -A, -W, -R, -T, -Z texts
};
extern options_values_t ov;

// The table (ends at its rank-0 record); the engine sorts it in place.
qgopt_t *options_table();
// The start-up defaults: every list and choice to its default entries, then
// the driver's own values. rawStdC99: the raw command line holds --std=c99.
void options_setDefaults(bool rawStdC99);
// The callback of the rows whose effect is the driver's own.
void options_general(qgopt_t *rec, const char *arg);
// What the start-up phase actions of the table run in the driver; null
// (the start) runs nothing, as in the tests of the table alone.
void options_setPhaseActions(void (*init)(), void (*banner)());
// Messages 1233 and 1234: the device's enabled errata work-arounds.
void options_printErrata();
// The driver's devices in database order.
void options_forEachDevice(void *context, chipinfo_callback_t each);
// The engine's values into the driver's settings that the pipeline reads.
void options_publish();
// Called by the engine after each applied option.
void options_afterHook(uint32_t id);
// Help for one option (text as written, dashes allowed) or, when null or not
// found, the full list; on standard output.
void options_help(qgopt_t *rec, const char *option);
// Back to the table as built, for tests.
void options_reset();
