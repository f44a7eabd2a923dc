// Times the hex library on a 4 MiB image: CRC-32 over it and writing it as
// INHX32. Not part of the build; from the source tree, after a build:
//   c++ -O2 -std=c++20 -Icommon -Icommon/ihex bench/ihex_bench.cpp \
//       build/common/ihex/libqv8ihex.a build/common/libqv8common.a -lzip -o /tmp/ihex_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ckspec.h"
#include "ihex.h"

[[noreturn]] void cleanup(int status)
{
    exit(status);
}

namespace {

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main()
{
    const uint64_t size = 4u << 20;
    ihex_t *ih = ihex_new();
    auto *data = static_cast<uint8_t *>(malloc(size));
    for (uint64_t i = 0; i < size; i++)
        data[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    auto t0 = std::chrono::steady_clock::now();
    hex_putBytes(ihex_getHexData(ih), 0, data, size);
    printf("store  %.4f s\n", since(t0));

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

    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    t0 = std::chrono::steady_clock::now();
    ihex_write(ih, f, IHEX_INHX32);
    fflush(f);
    printf("write  %.4f s  %zu bytes\n", since(t0), len);
    fclose(f);
    free(buf);
    bytearray_free(r);
    ckspec_free(crc);
    ihex_free(ih);
    free(data);
    return 0;
}
