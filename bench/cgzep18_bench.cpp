// Times the installed cgzep18 reading a generated p1 program of 200,000
// statements in 200 functions over 2,000 globals (a quarter of them
// initialised), from start to the point where the run stops after reading:
// reading, building, simplification and lowering. Target: at least 100,000
// statements per second. The token reader alone is p1token_bench (target
// 100 MB/s).
//   cgzep18_bench [cgzep18 path [statements [runs [directory to keep the files in]]]]
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "metadata.h"
#include "osdep.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "cgzep18_bench";
}

namespace {

constexpr int GLOBALS = 2000;
constexpr int FUNCTIONS = 200;

std::string g(long k)
{
    return "_g" + std::to_string(k % GLOBALS);
}

// One statement of a mix like a front end's: assignments, compound
// assignments, calls, conditional jumps and their labels.
void statement(FILE *f, long n, long &label)
{
    switch (n % 5) {
    case 0:
        fprintf(f, "[e = %s + %s 1 ]\n", g(n).c_str(), g(n * 7 + 1).c_str());
        break;
    case 1:
        fprintf(f, "[e =+ %s * %s 3 ]\n", g(n * 3).c_str(), g(n + 11).c_str());
        break;
    case 2:
        fprintf(f, "[e $ < %s 100 %ld ]\n", g(n * 5).c_str(), label);
        break;
    case 3:
        fprintf(f, "[e = %s & %s -> 255 `i ]\n[e :U %ld ]\n", g(n + 3).c_str(), g(n * 13).c_str(), label++);
        break;
    default:
        fprintf(f, "[e = %s ( _f%ld .. ]\n", g(n + 5).c_str(), n % FUNCTIONS);
        break;
    }
}

void writeProgram(const std::string &path, long statements)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f) {
        perror(path.c_str());
        exit(2);
    }
    fputs("Version 4.0\n\"1 bench.c\n", f);
    for (int i = 0; i < GLOBALS; i++)
        fprintf(f, "[v _g%d `i 1 e ]\n", i);
    for (int i = 0; i < GLOBALS; i += 4)
        fprintf(f, "[i _g%d %d ]\n", i, i + 1);
    for (int i = 0; i < FUNCTIONS; i++)
        fprintf(f, "[v _f%d `(i 0 e ]\n", i);
    const long per = statements / FUNCTIONS;
    long n = 0, line = 10;
    for (int i = 0; i < FUNCTIONS; i++) {
        fprintf(f, "\"%ld\n[v _f%d `(i 1 e ]\n{\n[e :U _f%d ]\n", line++, i, i);
        long label = 2;
        for (long k = 0; k < per; k++, n++) {
            fprintf(f, "\"%ld\n", line++);
            statement(f, n, label);
        }
        fprintf(f, "[e ) %s ]\n[e $U 1 ]\n[e :U 1 ]\n}\n", g(i).c_str());
    }
    fclose(f);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = argc > 1 && *argv[1] ? argv[1] : CGZEP18_PATH;
    const long statements = argc > 2 ? atol(argv[2]) : 200000;
    const int runs = argc > 3 ? atoi(argv[3]) : 3;
    const bool keep = argc > 4;
    const std::string dir = keep ? argv[4] : osd_tempfile("cgb");
    if (!keep)
        remove(dir.c_str());
    if (system(("mkdir -p '" + dir + "'").c_str()) != 0)
        return 2;
    writeProgram(dir + "/prog.p1", statements);
    if (system(("cp '" CG_CHIP_INI "' '" + dir + "/chip.ini'").c_str()) != 0)
        return 2;
    md_metadata_t *m = md_new();
    FILE *f = fopen((dir + "/m").c_str(), "wb");
    if (!f || !md_write(m, f))
        return 2;
    fclose(f);
    md_free(m);

    const std::string cmd = "cd '" + dir + "' && '" + program +
                            "' -Cchip.ini -PZEP18F452 -PMS1:DATA:0@BANK0=060h-5FFh --md=m -Og9 -Aout.as prog.p1 >out.txt 2>err.txt";
    // Processor time as well as wall time: on a busy machine the wall
    // clock measures the neighbours.
    double best = 0, bestCpu = 0;
    int status = 0;
    for (int r = 0; r < runs; r++) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const auto start = std::chrono::steady_clock::now();
        status = system(cmd.c_str());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        getrusage(RUSAGE_CHILDREN, &after);
        auto secs = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
        const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
        if (r == 0 || s < best)
            best = s;
        if (r == 0 || cpu < bestCpu)
            bestCpu = cpu;
    }
    FILE *e = fopen((dir + "/err.txt").c_str(), "r");
    char text[300] = "";
    if (e) {
        size_t n = fread(text, 1, sizeof text - 1, e);
        text[n] = 0;
        fclose(e);
    }
    printf("exit %d, messages: %s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, text);
    printf("%ld statements over %d globals, best of %d runs: %.3f s wall, %.0f statements/s; %.3f s processor, "
           "%.0f statements/s\n",
           statements, GLOBALS, runs, best, statements / best, bestCpu, statements / bestCpu);
    if (!keep && system(("rm -rf '" + dir + "'").c_str()) != 0)
        return 2;
    return 0;
}
