// The hex engine: argument list and run. Placeholder bodies until the
// parsers and executors land.
#include "romforge.h"

romforge_state_t romforge;

int romforge_setArgs(vec_t *) { return 0; }
int romforge_addArg(const char *) { return 0; }
int romforge_addArgf(const char *, ...) { return 0; }
int romforge_addArgv(const char *, va_list) { return 0; }
uint32_t romforge_countArgs() { return 0; }
const char *romforge_getArgStr(uint32_t) { return nullptr; }
romforge_arg_t *romforge_newArg(const char *) { return nullptr; }
int romforge_reset() { return 1; }
int romforge_run(int) { return 0; }
