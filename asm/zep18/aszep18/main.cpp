// aszep18, the ZEP18 macro assembler.
#include "alert.h"
#include "alloc_bulk.h"
#include "asdriver.h"

void cleanup(int status)
{
    alert_exit_checked(status);
}

const char *osd_tool_name()
{
    return "aszep18";
}

int main(int argc, char **argv)
{
    // a big source makes tens of megabytes of expression, data and record blocks
    alloc_heap_huge_pages(size_t{256} << 20);
    cleanup(as_main(argc, argv));
}
