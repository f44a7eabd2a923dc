// Fuzz target for ELF identification and the dump at every verbosity, and
// for the UBROF dump and the dumpers of the DWARF sections over the same
// bytes: any input is
// dumped or refused with a message, never read outside the file, its
// tables or the section. The first byte picks the verbosity and the
// address size; the dumps' text is thrown away.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "dwarf_abbrev.h"
#include "dwarf_info.h"
#include "dwarf_line.h"
#include "dwarf_out.h"
#include "dwarf_loc.h"
#include "dwarf_tables.h"
#include "elf_file.h"
#include "encdec.h"
#include "machine.h"
#include "tess_driver.h"
#include "ubrof.h"

namespace {

struct stopped_t {
    int status;
};

int drop_message(const char *)
{
    return 0;
}

// Standard output and error go nowhere during a call.
struct quiet_t {
    int saved_out, saved_err;
    quiet_t()
    {
        fflush(stdout);
        fflush(stderr);
        saved_out = dup(1);
        saved_err = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
            close(null);
        }
    }
    ~quiet_t()
    {
        fflush(stdout);
        fflush(stderr);
        for (auto [saved, fd] : {std::pair{saved_out, 1}, {saved_err, 2}})
            if (saved >= 0) {
                dup2(saved, fd);
                close(saved);
            }
    }
};

} // namespace

[[noreturn]] void cleanup(int status)
{
    throw stopped_t{status};
}

const char *osd_tool_name()
{
    return "tessel";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    quiet_t quiet;
    alert_reset();
    set_alert_output(drop_message);
    set_maxerrors(1000000);
    tess_driver_reset();
    tess_opts.verbose = data[0] & 3;
    FILE *in = size > 1 ? fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb") : fopen("/dev/null", "rb");
    if (!in)
        abort();
    try {
        elf_identify(in);
        rewind(in);
        elf_dump(in);
    } catch (const stopped_t &) {
    }
    fclose(in);
    // The same bytes as a UBROF file.
    in = size > 1 ? fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb") : fopen("/dev/null", "rb");
    if (!in)
        abort();
    ubrof_identify(in);
    rewind(in);
    ubrof_dump(in);
    fclose(in);
    // The section dumpers get an exact copy, so that a read past its end is seen.
    std::vector<uint8_t> section(data + 1, data + size);
    const uint8_t *sp = section.data();
    const uint32_t sn = uint32_t(section.size());
    const uint8_t address_size = uint8_t(1u << ((data[0] >> 2) & 3));
    try {
        dwarf_abbrev_dump(sp, sn);
        for (uint32_t code = 0; code < 4; code++)
            if (dwarf_abbrev_entry_t *e = dwarf_abbrev_locate_entry(sp, sn, code)) {
                uint32_t a = 1, f = 1;
                for (int i = 0; i < 64 && (a || f); i++)
                    dwarf_abbrev_entry_next_attribute(e, &a, &f);
                dwarf_abbrev_entry_free(e);
            }
        dwarf_line_dump(sp, sn);
        // The first half as .debug_info, the rest as its abbreviations and strings.
        const uint32_t half = sn / 2;
        dwarf_info_dump(sp, half, sp + half, sn - half, sp + half, sn - half);
        dwarf_info_dump(sp, sn, sp, sn, nullptr, 0);
        dwarf_loc_dump(sp, sn, address_size);
        dwarf_ranges_dump(sp, sn, address_size);
        dwarf_pubnames_dump(sp, sn);
        dwarf_aranges_dump(sp, sn);
        dwarf_str_dump(sp, sn);
        dwarf_macinfo_dump(sp, sn);
        dwarf_frame_dump(sp, sn, address_size);
        char name[96], format[16];
        bool has;
        uint64_t value;
        dwarf_loc_read_location(sp, uint16_t(sn > 0xFFFF ? 0xFFFF : sn), address_size, name, sizeof name, &has,
                                format, sizeof format, &value);
    } catch (const stopped_t &) {
    }
    dwarf_out_reset();
    elf_reset();
    encdec_reset();
    machine_reset();
    tess_driver_reset();
    alert_reset();
    return 0;
}
