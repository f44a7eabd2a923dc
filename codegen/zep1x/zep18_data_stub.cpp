// To be deleted: empty data directives until their writer is linked in.
#include "zep18_data.h"

#define WEAK __attribute__((weak))

WEAK void emitSymbolDecl(sym_symbol_t *) {}
WEAK void emitSymbolLabel(sym_symbol_t *) {}
WEAK void emitReserve(uint32_t) {}
WEAK void emitByteList(const uint8_t *, uint32_t) {}
