// The DWARF output driver's entry points as the ELF row sees them. The
// section encoders are not built yet: no section is added or dumped.
#include "dwarf_out.h"

int dwarf_write(std::vector<dwarf_out_section_t> *)
{
    return 0;
}

void dwarf_dump(const dwarf_dump_context_t *)
{
}
