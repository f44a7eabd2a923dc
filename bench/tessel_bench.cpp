// Times tessel's HEX text in and out: a 1 MiB image from Intel HEX to
// S-records and back and to ELF (each under 0.2 s), and a sparse image of
// 4,096 scattered 16-byte records, each its own stray segment (under 0.5 s).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alert.h"
#include "elf_file.h"
#include "tess_hex.h"
#include "tess_model.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "tessel_bench";
}

namespace {

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string record(uint32_t addr, const uint8_t *b, unsigned n, unsigned type = 0)
{
    char buf[80];
    unsigned sum = n + ((addr >> 8) & 0xFF) + (addr & 0xFF) + type;
    int k = snprintf(buf, sizeof buf, ":%02X%04X%02X", n, addr & 0xFFFF, type);
    for (unsigned i = 0; i < n; i++) {
        k += snprintf(buf + k, sizeof buf - k, "%02X", b[i]);
        sum += b[i];
    }
    snprintf(buf + k, sizeof buf - k, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return buf;
}

// Intel HEX text of 16-byte records at the given step.
std::string image(uint32_t count, uint32_t step)
{
    std::string s;
    uint8_t b[16];
    uint32_t upper = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t a = i * step;
        if ((a >> 16) != upper) {
            upper = a >> 16;
            uint8_t u[2] = {uint8_t(upper >> 8), uint8_t(upper)};
            s += record(0, u, 2, 4);
        }
        for (unsigned k = 0; k < 16; k++)
            b[k] = uint8_t(a + k * 7);
        s += record(a & 0xFFFF, b, 16);
    }
    return s + ":00000001FF\n";
}

std::string convert(const std::string &in, bool (*reader)(FILE *, const char *), bool (*writer)(FILE *, const char *))
{
    tess_model_reset();
    tess_model.code_spaces = {1};
    tess_model.data_spaces = {2};
    FILE *f = fmemopen(const_cast<char *>(in.data()), in.size(), "r");
    reader(f, "in");
    fclose(f);
    map_data_list_to_segments();
    char *buf = nullptr;
    size_t len = 0;
    FILE *o = open_memstream(&buf, &len);
    writer(o, "out");
    fclose(o);
    std::string out(buf, len);
    free(buf);
    return out;
}

// The ELF writer seeks, so it writes into a temporary file.
long to_elf(const std::string &in)
{
    tess_model_reset();
    tess_model.code_spaces = {1};
    tess_model.data_spaces = {2};
    FILE *f = fmemopen(const_cast<char *>(in.data()), in.size(), "r");
    tess_ihex_read(f, "in");
    fclose(f);
    map_data_list_to_segments();
    FILE *o = tmpfile();
    if (!o || !elf_write(o, "out"))
        return -1;
    fseek(o, 0, SEEK_END);
    const long size = ftell(o);
    fclose(o);
    return size;
}

} // namespace

int main()
{
    const std::string dense = image(65536, 16), sparse = image(4096, 0x1000);
    auto t0 = std::chrono::steady_clock::now();
    std::string s19 = convert(dense, tess_ihex_read, tess_srec_write);
    double toS = since(t0);
    t0 = std::chrono::steady_clock::now();
    std::string back = convert(s19, tess_srec_read, tess_ihex_write);
    double toHex = since(t0);
    t0 = std::chrono::steady_clock::now();
    convert(sparse, tess_ihex_read, tess_ihex_write);
    double scattered = since(t0);
    t0 = std::chrono::steady_clock::now();
    long elf = to_elf(dense);
    double toElf = since(t0);
    printf("1 MiB HEX -> S-records: %.3f s (%zu bytes)\n", toS, s19.size());
    printf("1 MiB HEX -> ELF: %.3f s (%ld bytes)\n", toElf, elf);
    printf("1 MiB S-records -> HEX: %.3f s (%s)\n", toHex, back == dense ? "same text" : "text differs");
    printf("4096 scattered records: %.3f s, %zu segments\n", scattered, tess_model.segs.size());
    return toS < 0.2 && toHex < 0.2 && toElf < 0.2 && elf > (1 << 20) && scattered < 0.5 && back == dense ? 0 : 1;
}
