// aszep18, the ZEP18 macro assembler.
#include "alert.h"
#include "alloc_bulk.h"
#include "asdriver.h"
#include "asexpr.h"
#include "asgram.h"
#include "asinput.h"
#include "asmacro.h"
#include "asmtext.h"
#include "asnode.h"
#include "aslex.h"
#include "assym.h"
#include "encode.h"
#include "objout.h"
#include "osdep.h"

void cleanup(int status)
{
    // Everything the passes built, so that a leak check at exit sees only
    // what was really lost.
    static bool freeing;
    if (!freeing) {
        freeing = true;
        as_reset_all();
    }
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
    osd_end_by_signals(nullptr, 15);
    cleanup(as_main(argc, argv));
}
