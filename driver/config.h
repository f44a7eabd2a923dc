// Configuration words and ID locations that the driver programs itself: the
// pre-link's configuration symbols applied to the device's register model
// and written as data into the start-up code.
#pragma once
#include <cstdint>
#include <cstdio>

struct cfg_reg_t;

bool config_isCfgSymbol(const char *name);
// The "__CFG_" and "__LITCFG_" symbols of the symbol table, in its order.
void config_applySymbols();
void config_writeAssembly(FILE *out);
void config_setProgUnit(uint32_t count, uint32_t delta, uint32_t align);
// Paths of the device's configuration data and map files (name: null for
// the device's own); null while configuration data is disabled. A missing
// file ends the run.
const char *config_cfgdataPath(const char *name);
const char *config_cfgmapPath(const char *name);
// The data of the selected device loaded, or configuration support off
// when there is none.
void config_init();

// The target's programming unit of a register and its data directives.
void driver_configUnit(const cfg_reg_t *reg);
void driver_configWord(FILE *out, uint32_t address, uint32_t mask, uint32_t value);
void driver_configPad(FILE *out, uint32_t address);

void config_reset();
