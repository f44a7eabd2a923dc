// Fuzz target for the command file that qv8 reads for the device: any
// bytes must give a driver name or none, never a read outside the buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qv8.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "qv8";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!size)
        return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f)
        return 0;
    const char *driver = qv8_cmdfileDriverStream(f);
    fclose(f);
    if (driver && strcmp(driver, "zepc") != 0 && strcmp(driver, "zepc18") != 0)
        abort();
    return 0;
}
