// The format table. Rows whose readers and writers are not here yet
// identify nothing, read and write nothing, and fail their dump.
#include "elf_file.h"
#include "tess_model.h"
#include "tess_hex.h"
#include "tess_sym.h"
#include "tess_tmf.h"
#include "tmf.h"
#include "ubrof.h"
#include "vcoff.h"

namespace {

bool identify_tmf(FILE *in)
{
    return tmf_isTMF(in);
}

bool nothing_write(FILE *, const char *)
{
    return true;
}

bool dump_fails(FILE *)
{
    return false;
}

} // namespace

tess_format_t tess_formats[TESS_NFORMATS] = {
    {identify_tmf, process_tmf_segments, nothing_write, dump_fails, "Lumora QV8 Tessel Map File", "tesssym", "tmf", false},
    {tess_sym_identify, tess_sym_read, tess_sym_write, dump_fails, "OR-VANE Software", "orvane", "sym", false},
    {tess_ihex_identify, tess_ihex_read, tess_ihex_write, dump_fails, "Intel HEX", "ihex", "hex", false},
    {tess_srec_identify, tess_srec_read, tess_srec_write, dump_fails, "Motorola HEX", "s19", "hex", false},
    {vcoff_identify, vcoff_read, vcoff_write, vcoff_dump, "Veltrona COFF", "vcoff", "cof", true},
    {elf_identify, elf_read, elf_write, elf_dump, "ELF/DWARF", "elf", "elf", true},
    {ubrof_identify, ubrof_read, ubrof_write, ubrof_dump, "UBROF", "ubrof", "d43", true},
};
