/* Exercises includes in dependency mode: X is 0x58, setting bit 8. */
X#include "a.h"
#include <b.h>
#include "missing.h"
