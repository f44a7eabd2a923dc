// qel-fakeld: a stand-in for the outside QEL linker in qel-pa's tests. It
// links nothing; it answers the questions qel-pa asks and shows what it got.
//
// Environment knobs:
//   QELPA_LD_LOG=file        append the words of every run, one a line,
//                            each run ended by a line "--end--"
//   QELPA_LD_NOBANNER        --version prints no "GNU ld"
//   QELPA_LD_NOHEADER        the cross-reference table has no header
//   QELPA_LD_NOOUTNAME       no "Linker output filename:" line
//   QELPA_LD_STDERR1=text    written to standard error by the first link
//   QELPA_LD_FAIL1=n / QELPA_LD_FAIL2=n
//                            the first / second link fails with status n
// The first link (with --cref) prints the table of its inputs' symbols and
// writes "FIRST\n" to its -o file; the second writes, per object, a line
// "FILE name size" and the object's bytes.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Object {
    std::string name;
    std::string bytes;
    std::vector<std::string> defined, undefined;
};

void readSymbols(Elf *elf, Object &obj)
{
    Elf_Scn *scn = nullptr;
    while ((scn = elf_nextscn(elf, scn))) {
        GElf_Shdr sh;
        if (!gelf_getshdr(scn, &sh) || sh.sh_type != SHT_SYMTAB || !sh.sh_entsize)
            continue;
        Elf_Data *data = elf_getdata(scn, nullptr);
        for (size_t i = 1; data && i < sh.sh_size / sh.sh_entsize; ++i) {
            GElf_Sym sym;
            if (!gelf_getsym(data, static_cast<int>(i), &sym))
                break;
            const int bind = GELF_ST_BIND(sym.st_info);
            if (bind != STB_GLOBAL && bind != STB_WEAK)
                continue;
            const char *name = elf_strptr(elf, sh.sh_link, sym.st_name);
            if (!name || !*name)
                continue;
            (sym.st_shndx == SHN_UNDEF ? obj.undefined : obj.defined).push_back(name);
        }
        break;
    }
}

std::vector<Object> readInput(const std::string &path)
{
    std::vector<Object> objects;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        fprintf(stderr, "ld: cannot find %s\n", path.c_str());
        exit(1);
    }
    // Mapped, so that raw member bytes are no copies libelf would keep.
    Elf *top = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    if (top && elf_kind(top) == ELF_K_AR) {
        Elf_Cmd cmd = ELF_C_READ_MMAP;
        Elf *m;
        while ((m = elf_begin(fd, cmd, top))) {
            Elf_Arhdr *h = elf_getarhdr(m);
            if (h && h->ar_name[0] != '/' && elf_kind(m) == ELF_K_ELF) {
                Object obj;
                obj.name = path + "(" + h->ar_name + ")";
                size_t size = 0;
                const char *raw = elf_rawfile(m, &size);
                obj.bytes.assign(raw ? raw : "", raw ? size : 0);
                readSymbols(m, obj);
                objects.push_back(obj);
            }
            cmd = elf_next(m);
            elf_end(m);
        }
    } else if (top && elf_kind(top) == ELF_K_ELF) {
        Object obj;
        obj.name = path;
        size_t size = 0;
        const char *raw = elf_rawfile(top, &size);
        obj.bytes.assign(raw ? raw : "", raw ? size : 0);
        readSymbols(top, obj);
        objects.push_back(obj);
    } else {
        fprintf(stderr, "ld: %s: file format not recognized\n", path.c_str());
        exit(1);
    }
    elf_end(top);
    close(fd);
    return objects;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> words(argv, argv + argc);
    if (const char *log = getenv("QELPA_LD_LOG")) {
        if (FILE *f = fopen(log, "a")) {
            for (const std::string &w : words)
                fprintf(f, "%s\n", w.c_str());
            fprintf(f, "--end--\n");
            fclose(f);
        }
    }
    if (argc == 2 && words[1] == "--version") {
        printf(getenv("QELPA_LD_NOBANNER") ? "stand-in linker 1.0\n" : "GNU ld (QEL stand-in) 2.41\n");
        return 0;
    }
    elf_version(EV_CURRENT);
    bool first = false, printOut = false;
    std::string output = "a.out";
    std::vector<std::string> inputs;
    static const std::set<std::string> withValue = {"-o", "-Map", "-plugin", "-T", "-L", "-e"};
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string &w = words[i];
        if (w == "--cref")
            first = true;
        else if (w == "--print-output-filename")
            printOut = true;
        if (withValue.count(w)) {
            if (w == "-o" && i + 1 < words.size())
                output = words[i + 1];
            ++i;
        } else if (!w.empty() && w[0] != '-') {
            inputs.push_back(w);
        }
    }
    const char *fail = getenv(first ? "QELPA_LD_FAIL1" : "QELPA_LD_FAIL2");
    if (fail) {
        fprintf(stderr, "ld: stand-in told to fail\n");
        return atoi(fail);
    }
    std::vector<Object> objects;
    for (const std::string &in : inputs)
        for (Object &o : readInput(in))
            objects.push_back(std::move(o));

    FILE *out = fopen(output.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "ld: cannot open output file %s\n", output.c_str());
        return 1;
    }
    if (first) {
        fputs("FIRST\n", out);
        fclose(out);
        std::map<std::string, std::vector<std::string>> table;
        for (const Object &o : objects)
            for (const std::string &s : o.defined)
                table[s].insert(table[s].begin(), o.name);
        for (const Object &o : objects)
            for (const std::string &s : o.undefined)
                if (table.count(s))
                    table[s].push_back(o.name);
        printf("\nCross Reference Table\n\n");
        if (!getenv("QELPA_LD_NOHEADER"))
            printf("%-50s%s\n", "Symbol", "File");
        for (const auto &[sym, files] : table) {
            for (size_t i = 0; i < files.size(); ++i)
                printf("%-50s%s\n", i ? "" : sym.c_str(), files[i].c_str());
        }
        if (printOut && !getenv("QELPA_LD_NOOUTNAME"))
            printf("Linker output filename: %s\n", output.c_str());
        if (const char *err = getenv("QELPA_LD_STDERR1"))
            fputs(err, stderr);
        return 0;
    }
    for (const Object &o : objects) {
        fprintf(out, "FILE %s %zu\n", o.name.c_str(), o.bytes.size());
        fwrite(o.bytes.data(), 1, o.bytes.size(), out);
    }
    fclose(out);
    printf("stand-in: linked %zu objects\n", objects.size());
    return 0;
}
