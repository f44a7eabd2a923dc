// memory.xml: the memory use the map gave, for an IDE to show.
#pragma once
#include <cstdint>

#include "lists.h"

// With the xml bit, "program" and "data" only; with xmlfull alone, every
// space. Error 892 when the file cannot be made.
void memxml_write(uint32_t mask, const lists_space_t *spaces);

// The --debugger choice as predefined macros of the preprocessor and
// entries of the macro registry.
void memxml_debuggerMacros();
