// Times tessel's HEX text in and out: a 1 MiB image from Intel HEX to
// S-records and back and to ELF (each under 0.2 s), and a sparse image of
// 4,096 scattered 16-byte records, each its own stray segment (under 0.5 s);
// and a program of 100 modules with 10,000 symbols and 10,000 line records
// (TMF map, SDB files, HEX) to ELF with DWARF (under 0.5 s).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "alert.h"
#include "elf_file.h"
#include "tess_driver.h"
#include "tess_hex.h"
#include "tess_model.h"
#include "tmf.h"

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

// Builds one Intel HEX line: count, low 16 address bits, type, data and checksum. The checksum is
// the two's complement of the byte sum, so all bytes of a record add up to 0 modulo 256; the end
// record sums to 1 and gets FF. The buffer takes at most 33 data bytes: 13 characters around the
// data, the terminator among them, plus two per byte.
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
        // A record carries only 16 address bits, so a type 4 record gives the upper half each time
        // it changes. It starts as 0, so the first 64 KiB need none; at 0x10000 the line is
        // :020000040001F9.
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

// Runs one format conversion in memory: the reader fills the global model from the text, the data
// list becomes segments, and the writer prints them. The reset comes first because every
// conversion here shares that one model.
std::string convert(const std::string &in, bool (*reader)(FILE *, const char *), bool (*writer)(FILE *, const char *))
{
    tess_model_reset();
    tess_model.code_spaces = {1};
    tess_model.data_spaces = {2};
    // The stream is opened for reading only, so the cast does not let the input be changed.
    FILE *f = fmemopen(const_cast<char *>(in.data()), in.size(), "r");
    reader(f, "in");
    fclose(f);
    map_data_list_to_segments();
    char *buf = nullptr;
    size_t len = 0;
    FILE *o = open_memstream(&buf, &len);
    writer(o, "out");
    // The stream must be closed before buf and len are used, since open_memstream settles them
    // only on a flush or close. The buffer is then the caller's to free.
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
    // The -1 makes the size check in main fail.
    if (!o || !elf_write(o, "out"))
        return -1;
    fseek(o, 0, SEEK_END);
    const long size = ftell(o);
    fclose(o);
    return size;
}

void put(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        exit(2);
    fputs(text.c_str(), f);
    fclose(f);
}

// 100 modules of 50 functions, each function 4 bytes with two lines and an
// auto; every function has its end label: 10,000 symbols, 10,000 lines.
double program_to_dwarf(long *size)
{
    char dir_template[] = "/tmp/tessel_benchXXXXXX";
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array.
    const char *dir = mkdtemp(dir_template);
    if (!dir)
        exit(2);
    const std::string d = dir;
    std::vector<std::string> objs, srcs;
    tmf_init();
    std::string hex;
    for (int m = 0; m < 100; m++) {
        // All paths are built before the loop that takes c_str() pointers from them, so growth of
        // these vectors cannot move a string already handed out.
        objs.push_back(d + "/m" + std::to_string(m) + ".obj");
        srcs.push_back(d + "/m" + std::to_string(m) + ".c");
    }
    std::vector<std::string> names;
    // 100 modules of 50 functions with two names each make exactly 10,000, so push_back never
    // reallocates and the c_str() pointers given to the tmf calls stay valid through tmf_write.
    names.reserve(10000);
    for (int m = 0; m < 100; m++) {
        // Each module has its own 0x100 bytes and fills 0xF0 of them. The 50 functions take 200
        // bytes, which fits.
        const uint32_t base = uint32_t(m) * 0x100;
        tmf_psect_t text = {objs[m].c_str(), "text", "CODE", 0, base, base, 0xF0, 1, 1, nullptr, nullptr};
        tmf_add_psect(&text);
        std::string sdb = "[p AVOCET LFSROK QV8 ]\n\"1 " + srcs[m] + "\n";
        for (int f = 0; f < 50; f++) {
            const uint32_t at = base + uint32_t(f) * 4;
            const std::string fn = "f" + std::to_string(m) + "_" + std::to_string(f);
            names.push_back("_" + fn);
            names.push_back("__end_of_" + fn);
            tmf_symbol_t entry = {names[names.size() - 2].c_str(), at, 0, "CODE", 0, "text", objs[m].c_str()};
            // The end label sits one past the function's last byte, which is also the entry of the
            // next function in the module.
            tmf_symbol_t end = {names.back().c_str(), at + 4, 0, "CODE", 0, "text", objs[m].c_str()};
            tmf_add_symbol(&entry);
            tmf_add_symbol(&end);
            for (uint32_t k = 0; k < 2; k++) {
                tmf_line_t l = {objs[m].c_str(), srcs[m].c_str(), uint32_t(f) * 3 + 2 + k, at + 2 * k, "text", "CODE"};
                tmf_add_line(&l);
            }
            const std::string line = std::to_string(f * 3 + 2);
            sdb += "\"" + line + "\n[v _" + fn + " " + fn + " `(i 1 e 0 _" + fn + " ]\n{\n[v _a a `i 1 a 2 -1 ]\n\"" +
                   std::to_string(f * 3 + 3) + "\n}\n";
        }
        put(d + "/m" + std::to_string(m) + ".sdb", sdb);
        uint8_t b[16];
        // Fifteen records of 16 bytes cover the 0xF0 bytes declared for the psect.
        for (uint32_t a = 0; a < 0xF0; a += 16) {
            for (unsigned k = 0; k < 16; k++)
                b[k] = uint8_t(a + k);
            hex += record(base + a, b, 16);
        }
    }
    tmf_write((d + "/prog.tmf").c_str());
    tmf_term();
    put(d + "/prog.hex", hex + ":00000001FF\n");

    // Clears what the earlier conversions left in the shared model.
    tess_model_reset();
    const std::string tmf = d + "/prog.tmf", ihex = d + "/prog.hex", out = d + "/prog.elf";
    // The list begins with an option, not with a program name.
    const char *argv[] = {"--code-spaces=0", "--data-spaces=1", ihex.c_str(), tmf.c_str(), "-pZEP18F452",
                          "--dwarf-addr-size=3", "-oelf", out.c_str()};
    // Only tess_run is timed; making the input files stays outside the figure.
    const auto t0 = std::chrono::steady_clock::now();
    const int status = tess_run(int(sizeof argv / sizeof argv[0]), argv);
    const double t = since(t0);
    FILE *f = fopen(out.c_str(), "rb");
    *size = -1;
    // The size stays -1 unless the run succeeded and its output can be opened, and main accepts
    // only a positive size.
    if (f && status == 0) {
        fseek(f, 0, SEEK_END);
        *size = ftell(f);
    }
    if (f)
        fclose(f);
    // rmdir removes only an empty directory, so the files go first. The .obj and .c paths are just
    // names in the records and were never created.
    for (const char *ext : {".sdb"})
        for (int m = 0; m < 100; m++)
            remove((d + "/m" + std::to_string(m) + ext).c_str());
    for (const std::string &p : {tmf, ihex, out})
        remove(p.c_str());
    rmdir(dir);
    return t;
}

} // namespace

int main()
{
    // 65,536 records at step 16 lie end to end and make 1 MiB; 4,096 at step 0x1000 leave gaps and
    // spread over 16 MiB.
    const std::string dense = image(65536, 16), sparse = image(4096, 0x1000);
    auto t0 = std::chrono::steady_clock::now();
    std::string s19 = convert(dense, tess_ihex_read, tess_srec_write);
    double toS = since(t0);
    t0 = std::chrono::steady_clock::now();
    // Reads the S-records just made, so comparing the result with dense checks both directions,
    // down to the layout of the text.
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
    long dwarf_size = 0;
    const double dwarf = program_to_dwarf(&dwarf_size);
    printf("100 modules, 10000 symbols and lines -> ELF with DWARF: %.3f s (%ld bytes)\n", dwarf, dwarf_size);
    // Exit status 0 needs every time limit met, the round trip identical and the ELF file larger
    // than the 1 MiB image it carries.
    return toS < 0.2 && toHex < 0.2 && toElf < 0.2 && elf > (1 << 20) && scattered < 0.5 && back == dense &&
                   dwarf < 0.5 && dwarf_size > 0
               ? 0
               : 1;
}
