// Times the driver's reading of the linker's symbol file: a generated file of
// 100,000 symbols, a thousand psects with their bounds and a function end for
// every symbol of the code psects, as a large program's pre-link leaves it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "osdep.h"
#include "sym_table.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "symt_bench";
}

int main(int argc, char **argv)
{
    const int symbols = argc > 1 ? atoi(argv[1]) : 100000;
    const int psects = 1000;
    char *path = osd_tempfile("sym");
    FILE *f = fopen(path, "w");
    if (!f) {
        perror(path);
        return 1;
    }
    // Every psect spans 0x100 bytes; the symbols are spread over them.
    for (int p = 0; p < psects; p++) {
        fprintf(f, "__Lps%d %X ps%d 0\n", p, p * 0x100, p);
        fprintf(f, "__Hps%d %X ps%d 0\n", p, p * 0x100 + 0x100, p);
    }
    int written = 2 * psects;
    for (int i = 0; written < symbols; i++) {
        const int p = i % psects;
        const unsigned value = p * 0x100 + (i / psects) % 0x100;
        fprintf(f, "_s%d %X ps%d 0\n", i, value, p);
        written++;
        if (p % 2 == 0 && written < symbols) {
            fprintf(f, "__end_of_s%d %X ps%d 0\n", i, value + 1, p);
            written++;
        }
    }
    fprintf(f, "%%segments\nps0 0 FF CODE 0 0\n");
    fclose(f);

    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        symt_init();
        const auto t0 = std::chrono::steady_clock::now();
        symt_read(path);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best)
            best = s;
        if (run == 0)
            printf("%zu functions, %u bytes of code\n", symt_functions().size(), symt_functionsTotal());
        symt_clear();
    }
    printf("symbol file of %d lines: %.1f ms (best of 5)\n", symbols, best * 1000);
    remove(path);
    return 0;
}
