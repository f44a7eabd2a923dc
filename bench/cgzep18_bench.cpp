// Times the installed cgzep18 on a generated p1 program of many functions
// (by default 60,000 statements in 500 functions over 500 globals, about
// 170,000 p1 lines), twice:
//  - reading: the program without its main function, so that the run stops
//    after reading, building, simplification and lowering (message 1091).
//    Target: at least 100,000 statements per second.
//  - whole run: the same program with main, compiled as the driver runs it
//    (the run-time library read, the whole-program pass, code and the
//    assembly file written). Target: at least 50,000 p1 lines per second
//    on a program of 100,000 lines or more, judged only for such a program
//    and only when the run succeeded and wrote its assembly.
// Processor time is the child's (the shell and the copy of the metadata
// file, about a millisecond, included), the best of the runs.
// The token reader alone is p1token_bench (target 100 MB/s).
//   cgzep18_bench [cgzep18 path [statements [runs [directory to keep the files in [functions]]]]]
// (an empty path or directory: the default)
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

// Globals that fit the 18F452's RAM with the functions' autos: 2-byte ints,
// bytes and 4-byte longs.
constexpr int INTS = 300, BYTES = 120, LONGS = 80;

std::string gi(long k)
{
    return "_g" + std::to_string(k % INTS);
}
std::string gc(long k)
{
    return "_c" + std::to_string(k % BYTES);
}
std::string gl(long k)
{
    return "_l" + std::to_string(k % LONGS);
}

// One statement of a mix like a front end's, of what the rules compile:
// assignments, compound assignments, conversions, shifts, conditional jumps
// with their labels and calls. Answers the p1 lines written.
long statement(FILE *f, long n, long &label, bool leaf)
{
    switch (n % 8) {
    case 0:
        fprintf(f, "[e = %s + %s %s ]\n", gi(n).c_str(), gi(n * 7 + 1).c_str(), gi(n * 3 + 2).c_str());
        return 1;
    case 1:
        fprintf(f, "[e =+ %s %s ]\n", gi(n * 3).c_str(), gi(n + 11).c_str());
        return 1;
    case 2:
        fprintf(f, "[e $ >= _x %s %ld ]\n[e = _y + _x %s ]\n[e :U %ld ]\n", gi(n * 5).c_str(), label,
                gi(n + 17).c_str(), label);
        label++;
        return 3;
    case 3:
        fprintf(f, "[e = _x %s ]\n[e = %s & _x 255 ]\n", gi(n + 3).c_str(), gi(n * 13).c_str());
        return 2;
    case 4:
        fprintf(f, "[e =^ %s -> -> %s `i `uc ]\n", gc(n).c_str(), gc(n * 5 + 1).c_str());
        return 1;
    case 5:
        fprintf(f, "[e = %s + %s %s ]\n", gl(n).c_str(), gl(n * 3 + 1).c_str(), gl(n * 7 + 2).c_str());
        return 1;
    case 6:
        if (leaf) {
            fprintf(f, "[e ++ %s -> 1 `uc ]\n", gc(n).c_str());
            return 1;
        }
        fprintf(f, "[e $ != -> %s `i 3 %ld ]\n[e ( _f0 .. ]\n[e :U %ld ]\n", gc(n).c_str(), label, label);
        label++;
        return 3;
    default:
        fprintf(f, "[e =<< %s 2 ]\n[e = _x | _y %s ]\n", gl(n).c_str(), gi(n + 5).c_str());
        return 2;
    }
}

// Answers the p1 lines written.
long writeProgram(const std::string &path, long statements, int functions, bool withMain)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f) {
        perror(path.c_str());
        exit(2);
    }
    long lines = 2;
    fputs("Version 4.0\n\"1 bench.c\n", f);
    for (int i = 0; i < INTS; i++, lines++)
        fprintf(f, "[v _g%d `i 1 e ]\n", i);
    for (int i = 0; i < BYTES; i++, lines++)
        fprintf(f, "[v _c%d `uc 1 e ]\n", i);
    for (int i = 0; i < LONGS; i++, lines++)
        fprintf(f, "[v _l%d `l 1 e ]\n", i);
    const long per = statements / functions;
    long n = 0, line = 10, label = 1;
    for (int i = 0; i < functions; i++) {
        // _f0 is the leaf the others call.
        fprintf(f, "\"%ld\n[v _f%d `(v 1 e ]\n{\n[v _x `i 1 a ]\n[v _y `i 1 a ]\n[e :U %ld ]\n", line++, i, label++);
        lines += 6;
        for (long k = 0; k < per; k++, n++) {
            fprintf(f, "\"%ld\n", line++);
            lines += 1 + statement(f, n, label, i == 0);
        }
        fprintf(f, "[e :U %ld ]\n}\n", label++);
        lines += 2;
    }
    if (withMain) {
        fprintf(f, "\"%ld\n[v _main `(v 1 e ]\n{\n[e :U %ld ]\n", line++, label++);
        lines += 4;
        for (int i = 0; i < functions; i++, lines++)
            fprintf(f, "[e ( _f%d .. ]\n", i);
        fprintf(f, "[e :U %ld ]\n}\n", label++);
        lines += 2;
    }
    fclose(f);
    return lines;
}

struct Timing {
    int status;
    double wall, cpu;
    std::string messages;
};

// The best of some runs, by wall and by processor time: on a busy machine
// the wall clock measures the neighbours.
Timing timeRuns(const std::string &dir, const std::string &cmd, int runs)
{
    Timing t{0, 0, 0, ""};
    for (int r = 0; r < runs; r++) {
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const auto start = std::chrono::steady_clock::now();
        const int status = system(cmd.c_str());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        getrusage(RUSAGE_CHILDREN, &after);
        auto secs = [](const timeval &v) { return v.tv_sec + v.tv_usec / 1e6; };
        const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
        t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r == 0 || s < t.wall)
            t.wall = s;
        if (r == 0 || cpu < t.cpu)
            t.cpu = cpu;
    }
    // How many message lines, and the first one.
    FILE *e = fopen((dir + "/err.txt").c_str(), "r");
    std::string first;
    long lines = 0;
    if (e) {
        for (int c; (c = fgetc(e)) != EOF;) {
            if (c == '\n')
                lines++;
            else if (lines == 0 && first.size() < 200)
                first += static_cast<char>(c);
        }
        fclose(e);
    }
    t.messages = lines ? std::to_string(lines) + " message lines, the first: " + first : "none";
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string program = argc > 1 && *argv[1] ? argv[1] : CGZEP18_PATH;
    const long statements = argc > 2 ? atol(argv[2]) : 60000;
    const int runs = argc > 3 ? atoi(argv[3]) : 3;
    const bool keep = argc > 4 && *argv[4];
    const std::string dir = keep ? argv[4] : osd_tempfile("cgb");
    const int functions = argc > 5 ? atoi(argv[5]) : 500;
    if (statements < 1 || functions < 2 || runs < 1) {
        fprintf(stderr, "usage: cgzep18_bench [cgzep18 [statements [runs [directory [functions]]]]]\n");
        return 2;
    }
    if (!keep)
        remove(dir.c_str());
    if (system(("mkdir -p '" + dir + "'").c_str()) != 0)
        return 2;
    // The installation the program belongs to: its run-time library and
    // the device's include file.
    const std::string bin = program.substr(0, program.rfind('/'));
    const std::string home = bin.substr(0, bin.rfind('/'));
    writeProgram(dir + "/read.p1", statements, functions, false);
    const long lines = writeProgram(dir + "/prog.p1", statements, functions, true);
    if (system(("cp '" CG_CHIP_INI "' '" + dir + "/chip.ini'").c_str()) != 0)
        return 2;
    md_metadata_t *m = md_new();
    FILE *f = fopen((dir + "/m").c_str(), "wb");
    if (!f || !md_write(m, f))
        return 2;
    fclose(f);
    md_free(m);

    const std::string readCmd = "cd '" + dir + "' && '" + program +
                                "' -Cchip.ini -PZEP18F452 -PMS1:DATA:0@BANK0=060h-5FFh --md=m -Og9 -Aout.as read.p1 "
                                ">out.txt 2>err.txt";
    // The options the driver passes for the 18F452 (zepc18 -v).
    const std::string wholeCmd =
        "cd '" + dir + "' && cp m mw && '" + program + "' --cmode=ovc -Og9f --cacheconst=auto --ptrstyle=V2 --std=c90 " +
        "--stdlib=c90 -q --interrupts=0 --soff --hivtinit=none -Cchip.ini -PZEP18F452 " +
        "-PMS0:code:0@CODE=00h-07FFFh -PMS0:code:0@CONST=00h-07FFFh -PMS0:code:0@SMALLCONST=0600h-06FFhx122 " +
        "-PMS0:code:0@MEDIUMCONST=0600h-07FFFh -PMS1:data:8@COMRAM=01h-07Fh -PMS1:data:0@ABS1=00h-05FFh " +
        "-PMS1:data:0@BIGRAM=01h-05FFh -PMS1:data:0@RAM=080h-0FFh,0100h-01FFhx5 -PMS1:data:8000@BANK0=080h-0FFh " +
        "-PMS1:data:10000@BANK1=0100h-01FFh -PMS1:data:20000@BANK2=0200h-02FFh -PMS1:data:40000@BANK3=0300h-03FFh " +
        "-PMS1:data:0@BANK4=0400h-04FFh -PMS1:data:0@BANK5=0500h-05FFh -PMS1:data:0@SFR=0F80h-0FFFh " +
        "-PMS1:data:0@BIGSFR=0F80h-0FFFh --cgen_inc='" + home + "/include/proc' --stack=compiled -MLFSROK -Pcp=2 " +
        "-Perrata=0x0 -Pramsize=0x5FF -Promsize=0x7FFF -Aprog.as --addrqual=ignore --runtime=keep --runtime=init " +
        "--runtime=clear --ll=0 --volsfrs= --undefints=ignore --pragmaconfig=as --md=mw prog.p1 '" + home +
        "/lib/c90/zep18-intlib-ovc-d24-f24-sz.a' >out.txt 2>err.txt";

    const Timing r = timeRuns(dir, readCmd, runs);
    printf("reading: exit %d (1 expected: no main), messages: %s\n", r.status, r.messages.c_str());
    printf("  %ld statements in %d functions, best of %d runs: %.3f s wall, %.0f statements/s; %.3f s processor, "
           "%.0f statements/s (target 100000: %s)\n",
           statements, functions, runs, r.wall, statements / r.wall, r.cpu, statements / r.cpu,
           r.status != 1 ? "not measured, the run did not stop at message 1091"
                         : statements / r.cpu >= 100000 ? "met" : "missed");
    remove((dir + "/prog.as").c_str());
    const Timing w = timeRuns(dir, wholeCmd, runs);
    // A run that says it succeeded but wrote no assembly did not compile.
    FILE *as = fopen((dir + "/prog.as").c_str(), "r");
    const bool wrote = as && fgetc(as) != EOF;
    if (as)
        fclose(as);
    printf("whole run: exit %d%s, messages: %s\n", w.status, wrote ? "" : ", no assembly written",
           w.messages.c_str());
    // The goal is set on a program of 100,000 lines or more.
    const char *verdict = w.status != 0 || !wrote ? "not measured, the run failed"
                          : lines < 100000        ? "not judged, fewer than 100000 lines"
                          : lines / w.cpu >= 50000 ? "met"
                                                   : "missed";
    printf("  %ld p1 lines, best of %d runs: %.3f s wall, %.0f lines/s; %.3f s processor, %.0f lines/s "
           "(target 50000: %s)\n",
           lines, runs, w.wall, lines / w.wall, w.cpu, lines / w.cpu, verdict);
    if (!keep && system(("rm -rf '" + dir + "'").c_str()) != 0)
        return 2;
    return 0;
}
