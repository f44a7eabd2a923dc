// Symbol and data directives of the ZEP18 output, and the target's
// interrupt-level names.
#include "zep18_data.h"

#include "qvdebug.h"
#include "stringcache.h"

const char *mach_int_levelName(uint32_t level)
{
    static const char *const names[] = {"main", "low-priority", "high-priority"};
    if (level < 3)
        return names[level];
    DB_ASSERT(level < 3);
    return strcache_printf("interrupt-level %u", level);
}

uint32_t mach_int_numLevels()
{
    return 2;
}
