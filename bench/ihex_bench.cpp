// Times the hex library on a 4 MiB image: reading it from Intel HEX, CRC-32
// over it and writing it back as INHX32; then the same through the hex
// engine, file to file, as romforge runs it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ckspec.h"
#include "ihex.h"
#include "osdep.h"
#include "romforge.h"
#include "stringcache.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "ihex_bench";
}

namespace {

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

// The engine run, file to file, timed; in its own process so that the
// library runs before leave no mark on its heap.
int run_engine(const char *input)
{
    char *output = osd_tempfile("hex");
    vec_t *args = vec_new();
    vec_add(args, const_cast<char *>(input));
    vec_add(args, const_cast<char *>("-CK=0-3FFFFF@400000g-5w-4p04C11DB7+FFFFFFFFoFFFFFFFF"));
    vec_add(args, const_cast<char *>(strcache_printf("-O%s", output)));
    auto t0 = std::chrono::steady_clock::now();
    bool ok = romforge_setArgs(args) && romforge_run(1);
    printf("engine %.4f s  %s (read, CRC-32, written)\n", since(t0), ok ? "ok" : "failed");
    vec_free(args);
    return ok ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "engine") == 0)
        return run_engine(argv[2]);
    const uint64_t size = 4u << 20;
    ihex_t *ih = ihex_new();
    auto *data = static_cast<uint8_t *>(malloc(size));
    for (uint64_t i = 0; i < size; i++)
        data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    hex_putBytes(ihex_getHexData(ih), 0, data, size);
    // Files, as the tools use them; the first run of the writer makes the input.
    FILE *t = tmpfile();
    ihex_write(ih, t, IHEX_INHX32);
    rewind(t);
    // The engine reads a named file.
    char *input = osd_tempfile("hex");
    FILE *named = fopen(input, "w");
    ihex_write(ih, named, IHEX_INHX32);
    fclose(named);
    ihex_free(ih);
    ih = ihex_new();
    auto start = std::chrono::steady_clock::now();
    auto t0 = start;
    bool ok = ihex_read(ih, t);
    printf("read   %.4f s  %s\n", since(t0), ok ? "ok" : "failed");
    fclose(t);

    ckspec_t *crc = ckspec_new(-5);
    ckspec_setRange(crc, 0, size - 1);
    ckspec_setResultWidth(crc, 4);
    ckspec_setPoly(crc, 0x04C11DB7);
    ckspec_setOffset(crc, 0xFFFFFFFF);
    ckspec_setXor(crc, 0xFFFFFFFF);
    bytearray_t *r = nullptr;
    t0 = std::chrono::steady_clock::now();
    ihex_checksum(ih, crc, &r);
    printf("crc32  %.4f s  %s\n", since(t0), bytearray_toHex(r));

    FILE *f = tmpfile();
    t0 = std::chrono::steady_clock::now();
    ihex_write(ih, f, IHEX_INHX32);
    fflush(f);
    printf("total  %.4f s\n", since(start));
    printf("write  %.4f s  %ld bytes\n", since(t0), ftell(f));
    fclose(f);
    bytearray_free(r);
    ckspec_free(crc);
    ihex_free(ih);
    free(data);

    // Five fresh processes: the machine's load shows in the slower ones.
    fflush(stdout);
    const char *self[] = {argv[0], "engine", input, nullptr};
    for (int i = 0; i < 5; i++)
        if (osd_spawn(argv[0], self) != 0)
            return 1;
    return 0;
}
