// Fuzz target for the device support file: any bytes give a list of names
// whose kinds were asked for, or none.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cc_option.h"
#include "devices.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "qv8-cc";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!size)
        return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f)
        return 0;
    vec_t *list = getDeviceListFromXMLStream(CC_LIST_ZEP18 | CC_LIST_QEL, f);
    fclose(f);
    for (uint32_t i = 0; list && i < vec_size(list); i++) {
        const int kind = option_DeviceType(static_cast<const char *>(vec_elementAt(list, i)));
        if (kind != CC_KIND_ZEP18 && kind != CC_KIND_QEL)
            abort();
    }
    vec_free(list);
    return 0;
}
