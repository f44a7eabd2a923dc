// Fuzz target for the Intel HEX reader: any input, read plainly, through a
// set of read options and as an absolute object, must be refused or taken
// without reading outside it; every record fault names a line of the
// input; and an image read without fault writes text that reads back to
// the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ihex.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "ihex_read_fuzz";
}

namespace {

// An exact-size heap copy, so that the address checker sees any overrun.
struct input_t {
    std::vector<uint8_t> copy;
    FILE *f = nullptr;
    input_t(const uint8_t *data, size_t size) : copy(data, data + size)
    {
        f = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "rb");
        if (f && !size)
            getc(f);    // an empty stream
    }
    ~input_t()
    {
        if (f)
            fclose(f);
    }
};

bool read(ihex_t *ih, const uint8_t *data, size_t size, const ihex_readspec_t *spec)
{
    input_t in(data, size);
    return in.f && ihex_readSpecd(ih, in.f, spec);
}

void check_lines(uint32_t lines)
{
    for (uint32_t i = 0; i < hex_countErrno(); i++) {
        hex_error_t e = hex_getErrnoAt(i);
        switch (e.err_code) {
        case HEX_ECHECKSUM: case HEX_EBADCHAR: case HEX_EREADHEX: case HEX_EUNKNOWNREC:
        case HEX_EIPCONFLICT: case HEX_ECSCONFLICT: case HEX_EEIPCONFLICT:
            if (e.err_args.ea_line.line < 1 || e.err_args.ea_line.line > lines)
                abort();
            break;
        default:
            break;
        }
    }
}

std::string written(const ihex_t *ih, uint32_t format)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    if (!f)
        return {};
    bool ok = ihex_write(ih, f, format);
    fclose(f);
    std::string text = ok ? std::string(buf, len) : std::string();
    free(buf);
    return text;
}

// Whatever was read writes in every format it fits; INHX32 holds any image
// the reader makes, and reads back to itself.
void write_again(const ihex_t *ih)
{
    for (uint32_t format = IHEX_INHX8M; format <= IHEX_INHX032; format++)
        written(ih, format);
    std::string first = written(ih, IHEX_INHX32);
    if (first.empty())
        abort();
    static ihex_t *again = ihex_new();
    hex_clearErrno();
    if (!read(again, reinterpret_cast<const uint8_t *>(first.data()), first.size(), nullptr) ||
        written(again, IHEX_INHX32) != first)
        abort();
}

ihex_readspec_t *window()
{
    static ihex_readspec_t *s = [] {
        ihex_readspec_t *w = ihex_readspec_new();
        ihex_readspec_setStart(w, 0x10);
        ihex_readspec_setEnd(w, 0xFFFF0);
        ihex_readspec_setOffset(w, -0x10);
        ihex_readspec_setWillPreserveData(w, true);
        ihex_readspec_setCanBeClobbered(w, false);
        ihex_readspec_setNote(w, true, w);
        return w;
    }();
    return s;
}

ihex_readspec_t *object()
{
    static ihex_readspec_t *s = [] {
        ihex_readspec_t *o = ihex_readspec_new();
        ihex_readspec_setFileType(o, 2);
        return o;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint32_t lines = 1;
    for (size_t i = 0; i < size; i++)
        lines += data[i] == '\n';
    static ihex_t *plain = ihex_new(), *windowed = ihex_new();

    hex_clearErrno();
    bool ok = read(plain, data, size, nullptr);
    check_lines(lines);
    if (ok)
        write_again(plain);

    hex_clearErrno();
    read(windowed, data, size, window());
    check_lines(lines);
    // Forced bytes over plain ones, preserved ones over both.
    ihex_t *merged = ihex_new();
    hex_clearErrno();
    ihex_merge(merged, plain, false);
    ihex_merge(merged, windowed, true);
    ihex_merge(merged, plain, false);
    written(merged, IHEX_INHX032);
    ihex_free(merged);

    hex_clearErrno();
    ihex_t *obj = ihex_new();
    read(obj, data, size, object());
    ihex_free(obj);
    hex_clearErrno();
    return 0;
}
