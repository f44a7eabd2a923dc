// Times bindle over generated objects: N objects of about 1 KiB each (200
// code bytes, 10 relocations of which half reach into other modules, 5
// globals, 20 line symbols), linked with -A and -P. Targets: the median link
// of 1,000 objects takes at most 3 times the median `cat` of the same files
// to /dev/null, with and without the map, symbol file and TMF file (-M, -H+,
// --tmf=); the peak memory at 4,000 objects is at most 4 times that at
// 1,000. One more module holds a call graph of 40 levels in which every
// function calls two that share one callee, which a walk without memory
// would take 2^40 steps over. Then 10,000 objects of 2 globals each: the
// median link takes at most 0.5 s. Last, one object linked into a class of 100,000 and of
// 1,000,000 repeated ranges (-ACODE=0-FFhxN): the second link takes at most
// 15 times the first, as a list handled in linear time does.
// With --same-as=BINDLE, first the 10,000 objects and 3,000 objects of more
// kinds of records (module-local psects and symbols, common symbols, two
// source files, repeated line entries, long input names) are linked with
// every output by both linkers, and each output must be byte for byte the
// same; a difference ends the run with status 3.
//   bindle_bench [--same-as=BINDLE] [bindle path [directory to keep the objects in]]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "objcode.h"
#include "objformat.h"
#include "objpsect.h"
#include "objreloc.h"
#include "objsym.h"
#include "objwrite.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "bindle_bench";
}

namespace {

std::string global(int module, int k)
{
    return "_g" + std::to_string(module) + "_" + std::to_string(k);
}

// globals: the globals of each module (5, or fewer so that 10,000 modules
// stay within the linker's symbol table).
void writeObject(const std::string &path, int i, int n, int globals)
{
    objcode_t *m = objcode_new();
    objpsect_t *t = objcode_needPsect(m, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    uint8_t code[200];
    for (int k = 0; k < 200; k++)
        code[k] = uint8_t(i + k);
    objpsect_appendText(t, code, sizeof code);
    for (int k = 0; k < 10; k++) {
        objreloc_t *r = k % 2 ? objreloc_new(m, OBJ_RELOC_PSECT, 4, "text")
                              : objreloc_new(m, OBJ_RELOC_NAME, 4, global((i + 1) % n, k / 2 % globals).c_str());
        objpsect_setTextReloc(t, uint32_t(k * 20), r);
        if (k % 2 == 0 && k / 2 < globals)
            vec_add(m->symbols.list, objsym_new(global((i + 1) % n, k / 2).c_str(), OBJ_SYM_EXTERN, m));
    }
    for (int k = 0; k < globals; k++) {
        objsym_t *g = objsym_new(global(i, k).c_str(), OBJ_SYM_NULTY, m);
        objsym_setFlags(g, OBJ_SYMF_GLOBAL);
        objsym_setPsect(g, "text");
        objsym_setValue(g, uint32_t(k * 40));
        vec_add(m->symbols.list, g);
    }
    objsym_t *file = objsym_new(("m" + std::to_string(i) + ".c").c_str(), OBJ_SYM_FILNAM, m);
    vec_add(m->symbols.list, file);
    for (int k = 0; k < 20; k++) {
        objsym_t *l = objsym_new(std::to_string(k + 1).c_str(), OBJ_SYM_LINENO, m);
        objsym_setPsect(l, "text");
        objsym_setValue(l, uint32_t(k * 10));
        vec_add(m->symbols.list, l);
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || !objcode_write(m, f)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    fclose(f);
    objcode_free(m);
}

// One object of more kinds of records, for the comparison of outputs.
void writeVariedObject(const std::string &path, int i, int n)
{
    objcode_t *m = objcode_new();
    objpsect_t *t = objcode_needPsect(m, "text");
    objpsect_setFlags(t, OBJ_PSECT_GLOBAL);
    objcode_needPsect(m, "data"); // module-local
    uint8_t code[120];
    for (int k = 0; k < 120; k++)
        code[k] = uint8_t(i * 7 + k);
    objpsect_appendText(t, code, sizeof code);
    objpsect_appendText(objcode_needPsect(m, "data"), code, 16);
    for (int k = 0; k < 6; k++) {
        objreloc_t *r = k % 3 == 0   ? objreloc_new(m, OBJ_RELOC_PSECT, 4, "data")
                        : k % 3 == 1 ? objreloc_new(m, OBJ_RELOC_PSECT, 4, "text")
                                     : objreloc_new(m, OBJ_RELOC_NAME, 4, global((i + k) % n, 0).c_str());
        objpsect_setTextReloc(t, uint32_t(k * 20), r);
        if (k % 3 == 2)
            vec_add(m->symbols.list, objsym_new(global((i + k) % n, 0).c_str(), OBJ_SYM_EXTERN, m));
    }
    objsym_t *g = objsym_new(global(i, 0).c_str(), OBJ_SYM_NULTY, m);
    objsym_setFlags(g, OBJ_SYMF_GLOBAL);
    objsym_setPsect(g, "text");
    objsym_setValue(g, uint32_t(i % 100));
    vec_add(m->symbols.list, g);
    for (int k = 0; k < 3; k++) {
        objsym_t *l = objsym_new(("_local" + std::to_string(k)).c_str(), OBJ_SYM_NULTY, m);
        objsym_setPsect(l, k ? "text" : "data");
        objsym_setValue(l, uint32_t(k * 8));
        vec_add(m->symbols.list, l);
    }
    objsym_t *c = objsym_new(("_common" + std::to_string(i % 5)).c_str(), OBJ_SYM_COMM, m);
    objsym_setFlags(c, OBJ_SYMF_GLOBAL);
    objsym_setPsect(c, "text");
    objsym_setValue(c, uint32_t(2 + i % 3));
    vec_add(m->symbols.list, c);
    const std::string files[] = {"source_file_of_module_" + std::to_string(i) + ".c",
                                 "include/shared_header_" + std::to_string(i % 7) + ".h"};
    for (int f = 0; f < 2; f++) {
        vec_add(m->symbols.list, objsym_new(files[f].c_str(), OBJ_SYM_FILNAM, m));
        for (int k = 0; k < 12; k++) {
            // Line 4 twice at one address, and the header's lines at the
            // addresses of the source's.
            const int line = f ? 100 + k : (k == 5 ? 4 : k + 1);
            objsym_t *l = objsym_new(std::to_string(line).c_str(), OBJ_SYM_LINENO, m);
            objsym_setPsect(l, k % 4 == 3 || k == 5 ? "data" : "text");
            objsym_setValue(l, uint32_t(k == 5 ? 3 * 9 : k * 9));
            vec_add(m->symbols.list, l);
        }
    }
    FILE *out = fopen(path.c_str(), "wb");
    if (!out || !objcode_write(m, out)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
    fclose(out);
    objcode_free(m);
}

std::string rec(unsigned type, const std::string &data)
{
    return std::string{char(data.size() & 0xFF), char(data.size() >> 8), char(type)} + data;
}

std::string u16(unsigned v)
{
    return {char(v & 0xFF), char(v >> 8)};
}

std::string u32(unsigned v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}

std::string z(const std::string &s)
{
    return s + '\0';
}

// f0 -> a0, b0 -> f1 -> a1, b1 -> f2 ... f40; each function with sizes.
void writeCallGraph(const std::string &path)
{
    const int levels = 40;
    std::string o = rec(OBJ_REC_IDENT, std::string("\0\1\2\3\0\1", 6) + z("m:A") + char(3) + char(11));
    o += rec(OBJ_REC_FNCONF, z("cstack") + z("??") + z("?") + u16(0));
    std::vector<std::string> names;
    for (int i = 0; i <= levels; i++) {
        names.push_back("f" + std::to_string(i));
        if (i < levels) {
            names.push_back("a" + std::to_string(i));
            names.push_back("b" + std::to_string(i));
        }
    }
    o += rec(OBJ_REC_PSECT, u16(OBJ_PSECT_GLOBAL) + z("text"));
    o += rec(OBJ_REC_PSECT, u16(OBJ_PSECT_GLOBAL) + z("cstack"));
    for (const std::string &n : names)
        o += rec(OBJ_REC_SYM, u32(0) + u16(unsigned(OBJ_SYMF_GLOBAL) | unsigned(OBJ_SYM_NULTY)) + z("text") + z(n));
    std::string info = std::string(1, char(OBJ_FNINFO_FNROOT)) + z("f0");
    for (int i = 0; i < levels; i++) {
        const std::string f = "f" + std::to_string(i), g = "f" + std::to_string(i + 1);
        for (const char *side : {"a", "b"}) {
            const std::string m = side + std::to_string(i);
            info += char(OBJ_FNINFO_FNCALL) + z(f) + z(m);
            info += char(OBJ_FNINFO_FNCALL) + z(m) + z(g);
        }
        if (info.size() > 400) {
            o += rec(OBJ_REC_FNINFO, info);
            info.clear();
        }
    }
    for (const std::string &n : names) {
        info += char(OBJ_FNINFO_FNSIZE) + z(n) + u32(1) + u32(1);
        if (info.size() > 400) {
            o += rec(OBJ_REC_FNINFO, info);
            info.clear();
        }
    }
    if (!info.empty())
        o += rec(OBJ_REC_FNINFO, info);
    o += rec(OBJ_REC_END, u16(0));
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(o.data(), 1, o.size(), f) != o.size() || fclose(f) != 0) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        exit(1);
    }
}

std::vector<std::string> writeObjects(const std::string &dir, int n, int globals, bool varied)
{
    std::vector<std::string> files;
    for (int i = 0; i < n; i++) {
        files.push_back(varied ? "module_with_a_longer_name_" + std::to_string(i) + ".obj"
                               : "m" + std::to_string(i) + ".obj");
        if (varied)
            writeVariedObject(dir + "/" + files.back(), i, n);
        else
            writeObject(dir + "/" + files.back(), i, n, globals);
    }
    files.push_back("cg.obj");
    writeCallGraph(dir + "/cg.obj");
    return files;
}

struct run_t {
    double seconds;
    long maxrssKiB;
};

// quiet: standard output to /dev/null; stdoutFile: to that file instead.
run_t runOnce(const std::vector<std::string> &args, const std::string &dir, bool quiet,
              const char *stdoutFile = nullptr)
{
    fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        if (quiet || stdoutFile) {
            FILE *null = freopen(stdoutFile ? stdoutFile : "/dev/null", "w", stdout);
            (void)null;
        }
        if (stdoutFile)
            dup2(1, 2);
        std::vector<char *> v;
        for (const std::string &a : args)
            v.push_back(const_cast<char *>(a.c_str()));
        v.push_back(nullptr);
        execv(v[0], v.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s ended with status %d\n", args[0].c_str(), status);
        exit(1);
    }
    return {s, ru.ru_maxrss};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct result_t {
    double link, outputs, cat;
    long rss;
};

result_t measure(const std::string &bindle, const std::string &dir, int n, int globals = 5,
                 const char *code = "-ACODE=0-0FFFFFh")
{
    const std::vector<std::string> files = writeObjects(dir, n, globals, false);
    std::vector<std::string> link = {bindle, code, "-Ptext=CODE,cstack=CODE", "-Ol.obj"};
    link.insert(link.end(), files.begin(), files.end());
    std::vector<std::string> outputs = link;
    outputs.insert(outputs.begin() + 1, {"-Ml.map", "-H+l.sym", "--tmf=l.tmf"});
    std::vector<std::string> cat = {"/bin/cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    std::vector<double> tl, to, tc;
    long rss = 0;
    for (int k = 0; k < 5; k++) {
        const run_t r = runOnce(link, dir, false);
        tl.push_back(r.seconds);
        rss = std::max(rss, r.maxrssKiB);
        const run_t w = runOnce(outputs, dir, false);
        to.push_back(w.seconds);
        rss = std::max(rss, w.maxrssKiB);
        tc.push_back(runOnce(cat, dir, true).seconds);
    }
    return {median(tl), median(to), median(tc), rss};
}

// The median link of the call-graph object into count repeated ranges.
double repeatedRanges(const std::string &bindle, const std::string &dir, int count)
{
    writeCallGraph(dir + "/cg.obj");
    const std::vector<std::string> link = {bindle, "-ACODE=0-FFhx" + std::to_string(count), "-Ptext=CODE,cstack=CODE",
                                           "-Ol.obj", "cg.obj"};
    std::vector<double> t;
    for (int k = 0; k < 5; k++)
        t.push_back(runOnce(link, dir, false).seconds);
    return median(t);
}

// The two files hold the same bytes.
bool sameBytes(const std::string &a, const std::string &b)
{
    FILE *fa = fopen(a.c_str(), "rb"), *fb = fopen(b.c_str(), "rb");
    bool same = fa && fb;
    while (same) {
        char ba[65536], bb[65536];
        const size_t na = fread(ba, 1, sizeof ba, fa), nb = fread(bb, 1, sizeof bb, fb);
        same = na == nb && memcmp(ba, bb, na) == 0;
        if (na == 0)
            break;
    }
    if (fa)
        fclose(fa);
    if (fb)
        fclose(fb);
    return same;
}

// The objects' link with every output by both linkers; true when each
// output, with what the linker printed, is the same.
bool sameOutputs(const std::string &bindle, const std::string &reference, const std::string &dir,
                 const std::vector<std::string> &objects, const char *code)
{
    const char *outs[] = {"l.obj", "l.map", "l.sym", "l.tmf", "l.out"};
    bool same = true;
    for (int pass = 0; pass < 2; pass++) {
        std::vector<std::string> link = {pass ? bindle : reference, code, "-Ptext=CODE,cstack=CODE", "-Ml.map",
                                         "-H+l.sym", "--tmf=l.tmf", "-Ol.obj"};
        link.insert(link.end(), objects.begin(), objects.end());
        for (const char *o : outs)
            remove((dir + "/" + o).c_str());
        runOnce(link, dir, false, "l.out");
        for (const char *o : outs) {
            const std::string now = dir + "/" + o, kept = dir + "/reference." + o;
            if (!pass) {
                if (rename(now.c_str(), kept.c_str()) != 0) {
                    fprintf(stderr, "%s: no %s\n", dir.c_str(), o);
                    same = false;
                }
            } else if (!sameBytes(now, kept)) {
                fprintf(stderr, "%s: %s differs from that of %s\n", dir.c_str(), o, reference.c_str());
                same = false;
            }
        }
    }
    printf("%zu objects: the outputs of both linkers are %s\n", objects.size(), same ? "the same" : "NOT the same");
    return same;
}

} // namespace

int main(int argc, char **argv)
{
    std::string reference;
    if (argc > 1 && strncmp(argv[1], "--same-as=", 10) == 0) {
        reference = argv[1] + 10;
        argc--;
        argv++;
    }
    const std::string bindle = argc > 1 ? argv[1] : BINDLE_PATH;
    char tmpl[] = "/tmp/bindle_bench-XXXXXX";
    const bool keep = argc > 2;
    if (!keep && !mkdtemp(tmpl))
        return 1;
    const std::string base = keep ? argv[2] : tmpl;
    mkdir(base.c_str(), 0755);
    const std::string d1 = base + "/1000", d4 = base + "/4000", d10 = base + "/10000", dr = base + "/ranges";
    for (const std::string &d : {d1, d4, d10, dr})
        mkdir(d.c_str(), 0755);
    if (!reference.empty()) {
        const std::string dv = base + "/varied";
        mkdir(dv.c_str(), 0755);
        const bool same = sameOutputs(bindle, reference, d10, writeObjects(d10, 10000, 2, false), "-ACODE=0-3FFFFFh") &
                          sameOutputs(bindle, reference, dv, writeObjects(dv, 3000, 0, true), "-ACODE=0-3FFFFFh");
        if (!same)
            return 3;
    }
    const result_t a = measure(bindle, d1, 1000), b = measure(bindle, d4, 4000), c = measure(bindle, d10, 10000, 2, "-ACODE=0-3FFFFFh");
    const double r1 = repeatedRanges(bindle, dr, 100000), r10 = repeatedRanges(bindle, dr, 1000000);
    printf("1000 objects: link %.3f s, cat %.3f s, ratio %.2f (target <= 3)\n", a.link, a.cat, a.link / a.cat);
    printf("1000 objects with -M -H+ --tmf=: link %.3f s, ratio %.2f (target <= 3)\n", a.outputs,
           a.outputs / a.cat);
    printf("4000 objects: link %.3f s, with the outputs %.3f s, cat %.3f s\n", b.link, b.outputs, b.cat);
    printf("peak memory: %ld KiB at 1000, %ld KiB at 4000, ratio %.2f (target <= 4)\n", a.rss, b.rss,
           double(b.rss) / double(a.rss));
    printf("10000 objects: link %.3f s (target <= 0.5), with the outputs %.3f s, cat %.3f s\n", c.link, c.outputs,
           c.cat);
    printf("repeated ranges: 100000 in %.3f s, 1000000 in %.3f s, ratio %.1f (target <= 15)\n", r1, r10, r10 / r1);
    const std::string rm = "rm -rf '" + base + "'";
    if (!keep && system(rm.c_str()) != 0)
        return 1;
    return a.link <= 3 * a.cat && a.outputs <= 3 * a.cat && b.rss <= 4 * a.rss && c.link <= 0.5 && r10 <= 15 * r1 ? 0
                                                                                                                  : 2;
}
