// The driver's option table: its records, their sub-option tables, start-up
// defaults and help texts, and the help printer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "qgopt.h"

// The u32 variables the table's records set.
struct options_values_t {
    uint32_t opt, output, runtime, dep, summary, std, warn, ccmode, flt, dbl, stack, undefints, ptrstyle;
    uint32_t quiet, compile, asmonly, verbose, nodel, time, echo, exefailmsg, errors, maxizep;
    uint32_t forcebank, scandep, elfWord, preasm, asmlist, tavro, shroud, proto, ptr, debugflp, leanp1; // elfWord bit 0: multilocs
    std::string asmfileArg, elfArg, stackSizes, oscvalArg, ivtArg, errformat, warnformat, msgformat;
    std::vector<std::string> lkrmacs;   // linker-script preprocessing options
    std::vector<std::string> libraries; // the linker's and the code generator's library lists
};
extern options_values_t ov;

// The table (ends at its rank-0 record); the engine sorts it in place.
qgopt_t *options_table();
// The start-up defaults: every list and choice to its default entries, then
// the driver's own values. rawStdC99: the raw command line holds --std=c99.
void options_setDefaults(bool rawStdC99);
// Called by the engine after each applied option.
void options_afterHook(uint32_t id);
// Help for one option (text as written, dashes allowed) or, when null or not
// found, the full list; on standard output.
void options_help(qgopt_t *rec, const char *option);
// Back to the table as built, for tests.
void options_reset();
