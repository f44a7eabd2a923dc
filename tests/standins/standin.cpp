// A pass for the tests, never installed: copied in place of any program the
// driver starts, it logs what it was given and exits as told.
//
// QV8_STANDIN_LOG   file that each run appends to: "RUN n:argv0", then
//                   "RAW n:arg" for each argument as given and "ARG n:arg"
//                   for each argument after command-file expansion (n is
//                   the length of the text that follows the colon).
// QV8_STANDIN_EXIT  "name=status,..." exit statuses by program name.
// QV8_STANDIN_WAIT  "name,...": these write their process id to the log
//                   name plus ".wait" and wait (at most 20 s) before exiting.
//
// As "bindle" that succeeds it leaves an empty map file where -M names one,
// since the driver reads the map back, and copies the file that
// QV8_STANDIN_SYMFILE names to the symbol file that -h+ names.
// Run as "zepc", the other-architecture driver, with --chipinforaw it lists
// the ZEP1x devices of the installation's dat directory as "NAME:" lines;
// run as "zepc18" the ZEP18 ones. Both legacy drivers also print their
// predefined macros under --info=defvals, the include search list under
// -Z-v, and under --pass1 write a small p1 module, named by -o (else by the
// C source) in the --objdir directory. Run as "qel-gcc", the QEL driver,
// with --target-help it prints target sections of the kind that driver
// prints; otherwise it acts as the clang front end below.
// Run as "qel-ld", the QEL linker, "--version" alone prints the banner
// qel-pa checks for, and nothing more happens.
// Run as "qv-ccov", the coverage tool, with "IN -o OUT" it chooses every
// block of every function of IN, each a point of its own, and writes OUT;
// QV8_STANDIN_CCOV, when set, is copied to OUT instead.
// QV8_STANDIN_INCLUDE "dir,..." are listed after the -I directories in
// every include search list.
//
// The outside C front ends, from golden files beside the sources:
// "p1" copies "<path>.p1" to its output (the argument before the last),
// <path> being the file of its input's first line marker; "clang" -E
// copies its input to the -o file (or standard output), -S copies
// "<source>.p1" there, -MD/-MMD write a make rule to the -MF file (output,
// colon, source and the headers its #include lines name), -dM prints
// "#define NAME VALUE" per -D, and -v prints the include search list; -o
// and -MF take their file joined or as the next argument. A missing golden
// file leaves the output as it was.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "alert.h"
#include "cmdline.h"
#include "uxml2.h"
#include "vector.h"

void cleanup(int status)
{
    exit(status);
}

const char *osd_tool_name()
{
    return "standin";
}

namespace {

void entry(FILE *f, const char *tag, const char *text)
{
    fprintf(f, "%s %zu:", tag, strlen(text));
    fwrite(text, 1, strlen(text), f);
    fputc('\n', f);
}

// The value that list ("a=1,b=2" or "a,b") gives name: the text after
// '=', "" for a bare name, null when absent.
const char *lookup(const char *list, const std::string &name, std::string &value)
{
    if (!list)
        return nullptr;
    std::string s = list;
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find(',', at);
        std::string item = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t eq = item.find('=');
        if (item.substr(0, eq) == name) {
            value = eq == std::string::npos ? "" : item.substr(eq + 1);
            return value.c_str();
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return nullptr;
}

// The device sections of the ini files beside the program (../dat) whose
// architecture is ZEP18 or, without zep18, is not.
void list_devices(const char *argv0, bool zep18)
{
    namespace fs = std::filesystem;
    const fs::path dat = fs::path(argv0).parent_path() / ".." / "dat";
    std::vector<fs::path> files = {dat / "zepc.ini", dat / "zepc-18.ini"};
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(dat / "ini", ec))
        if (e.path().extension() == ".ini")
            files.push_back(e.path());
    std::sort(files.begin() + 2, files.end());
    for (const fs::path &p : files) {
        std::ifstream in(p);
        std::string line, section;
        auto flush = [&](const std::string &arch) {
            if (!section.empty() && (arch.rfind("ZEP18", 0) == 0) == zep18)
                printf("%s:\n", section.c_str());
            section.clear();
        };
        while (std::getline(in, line)) {
            if (line.size() > 2 && line[0] == '[' && line.back() == ']')
                section = line.substr(1, line.size() - 2);
            else if (line.rfind("ARCH=", 0) == 0)
                flush(line.substr(5));
        }
    }
}

bool copy_file(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    if (to.empty()) {
        std::cout << in.rdbuf();
        return true;
    }
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}

// The file named by the first line marker ("# 1 \"path\"") of a
// preprocessed text.
std::string first_marker(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) != 0)
            continue;
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open != std::string::npos && close > open)
            return line.substr(open + 1, close - open - 1);
    }
    return "";
}

int coverage_tool(const std::vector<std::string> &args)
{
    if (args.size() != 3 || args[1] != "-o")
        return 2;
    if (const char *given = getenv("QV8_STANDIN_CCOV")) {
        std::filesystem::copy_file(given, args[2], std::filesystem::copy_options::overwrite_existing);
        return 0;
    }
    FILE *in = fopen(args[0].c_str(), "r");
    if (!in)
        return 3;
    uxml_node_t *doc = uxml_read(in);
    fclose(in);
    if (!doc)
        return 4;
    uxml_node_t *answer = uxml_new("qvcov");
    vec_t *fns = uxml_children(doc);
    for (uint32_t i = 0; fns && i < vec_size(fns); i++) {
        uxml_node_t *fn = static_cast<uxml_node_t *>(vec_elementAt(fns, i));
        uxml_node_t *out = uxml_new("fn");
        if (uxml_attr_t *name = uxml_find_attribute(fn, "name")) {
            uxml_attr_t *a = uxml_new_attribute("name");
            uxml_set_attribute_value(a, uxml_attribute_value(name));
            uxml_add_attribute(out, a);
        }
        std::vector<std::string> seen;
        vec_t *bbs = uxml_children(fn);
        for (uint32_t b = 0; bbs && b < vec_size(bbs); b++) {
            vec_t *parts = uxml_children(static_cast<uxml_node_t *>(vec_elementAt(bbs, b)));
            for (uint32_t k = 0; parts && k < vec_size(parts); k++) {
                uxml_node_t *part = static_cast<uxml_node_t *>(vec_elementAt(parts, k));
                if (strcmp(uxml_name(part), "idx") != 0)
                    continue;
                if (std::find(seen.begin(), seen.end(), uxml_text(part)) != seen.end())
                    continue;
                seen.push_back(uxml_text(part));
                uxml_node_t *pt = uxml_new("pt");
                uxml_set_text(pt, uxml_text(part));
                uxml_add_child(out, pt);
            }
            vec_free(parts);
        }
        vec_free(bbs);
        uxml_add_child(answer, out);
    }
    vec_free(fns);
    uxml_free(doc);
    FILE *o = fopen(args[2].c_str(), "w");
    const bool ok = o && uxml_write(answer, o);
    uxml_free(answer);
    if (o && fclose(o) != 0)
        return 5;
    return ok ? 0 : 5;
}

int p1_front_end(const std::vector<std::string> &args)
{
    if (args.size() < 3)
        return 0;
    const std::string source = first_marker(args[args.size() - 3]);
    if (!source.empty())
        copy_file(source + ".p1", args[args.size() - 2]);
    return 0;
}

void search_list(std::vector<std::string> dirs)
{
    if (const char *more = getenv("QV8_STANDIN_INCLUDE")) {
        std::string s = more;
        for (size_t at = 0; at < s.size();) {
            size_t end = s.find(',', at);
            if (end == std::string::npos)
                end = s.size();
            if (end > at)
                dirs.push_back(s.substr(at, end - at));
            at = end + 1;
        }
    }
    fprintf(stderr, "#include <...> search starts here:\n");
    for (const std::string &d : dirs)
        fprintf(stderr, " %s\n", d.c_str());
    fprintf(stderr, "End of search list.\n");
}

// What the legacy drivers do besides listing devices.
void legacy_driver(const std::vector<std::string> &args)
{
    bool defines = false, search = false, pass1 = false;
    std::string output, objdir, source;
    std::vector<std::string> macros, dirs;
    for (const std::string &a : args) {
        if (a == "--info=defvals")
            defines = true;
        else if (a == "-Z-v")
            search = true;
        else if (a == "--pass1")
            pass1 = true;
        else if (a.rfind("--objdir=", 0) == 0)
            objdir = a.substr(9);
        else if (a.size() > 2 && a.rfind("-o", 0) == 0)
            output = a.substr(2);
        else if (a.size() > 2 && a.rfind("-D", 0) == 0)
            macros.push_back(a.substr(2));
        else if (a.size() > 2 && a.rfind("-I", 0) == 0)
            dirs.push_back(a.substr(2));
        else if (a.size() > 2 && a.compare(a.size() - 2, 2, ".c") == 0)
            source = a;
    }
    if (defines) {
        macros.insert(macros.begin(), {"__QV8__", "__QV"});
        for (const std::string &m : macros) {
            const size_t eq = m.find('=');
            printf("#define %s %s\n", m.substr(0, eq).c_str(), eq == std::string::npos ? "1" : m.c_str() + eq + 1);
        }
        fflush(stdout);
    }
    if (search)
        search_list(dirs);
    if (pass1 && (!output.empty() || !source.empty())) {
        namespace fs = std::filesystem;
        std::string stem = !output.empty() ? fs::path(output).stem().string() : fs::path(source).stem().string();
        const fs::path p1 = (objdir.empty() ? fs::path(".") : fs::path(objdir)) / (stem + ".p1");
        std::ofstream out(p1, std::ios::binary);
        out << "Version 4.0 OR-VANE Software Intermediate Code\n\"1 " << fs::path(source).filename().string()
            << "\n[v _main `(i ~T0 @X0 1 e ]\n{\n[e :U 1 ]\n[e :U 2 ]\n}\n";
    }
}

int clang_front_end(const std::vector<std::string> &args)
{
    bool pre = false, compile = false, deps = false, defines = false, verbose = false;
    std::string output, depfile, target, input;
    std::vector<std::string> macros, dirs;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        auto value = [&](const char *option) -> const std::string * {
            const size_t n = strlen(option);
            if (a.rfind(option, 0) != 0)
                return nullptr;
            static std::string joined;
            if (a.size() > n) {
                joined = a.substr(n);
                return &joined;
            }
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        const std::string *v = nullptr;
        if (a == "-E")
            pre = true;
        else if (a == "-S")
            compile = true;
        else if (a == "-MD" || a == "-MMD")
            deps = true;
        else if (a == "-dM")
            defines = true;
        else if (a == "-v")
            verbose = true;
        else if (a == "-MF" || a == "-MT" || a == "-MQ" || a == "-o") {
            std::string &field = a == "-o" ? output : a == "-MF" ? depfile : target;
            if (i + 1 < args.size())
                field = args[++i];
        } else if (a.size() > 3 && a.rfind("-MF", 0) == 0)
            depfile = a.substr(3);
        else if (a.size() > 2 && a.rfind("-o", 0) == 0)
            output = a.substr(2);
        else if ((v = value("-isystem")) || (v = value("-I")))
            dirs.push_back(*v);
        else if ((v = value("-D")))
            macros.push_back(*v);
        else if (a == "-include" || a == "-x" || a == "-target")
            i++;
        else if (a[0] != '-')
            input = a;
    }
    if (verbose)
        search_list(dirs);
    if (defines) {
        for (const std::string &m : macros) {
            const size_t eq = m.find('=');
            printf("#define %s %s\n", m.substr(0, eq).c_str(), eq == std::string::npos ? "1" : m.c_str() + eq + 1);
        }
        return 0;
    }
    if (deps && !depfile.empty()) {
        std::ofstream rule(depfile);
        rule << (target.empty() ? output : target) << ": " << input;
        std::ifstream src(input);
        std::string line;
        while (std::getline(src, line)) {
            const size_t at = line.find_first_not_of(" \t");
            if (at == std::string::npos || line.compare(at, 8, "#include") != 0)
                continue;
            const size_t open = line.find_first_of("\"<", at + 8);
            const size_t close = open == std::string::npos ? open : line.find_first_of("\">", open + 1);
            if (close != std::string::npos)
                rule << " " << line.substr(open + 1, close - open - 1);
        }
        rule << "\n";
    }
    if (pre && !input.empty())
        copy_file(input, output);
    else if (compile && !input.empty())
        copy_file(input + ".p1", output);
    return 0;
}

void qel_target_help()
{
    fputs("Target specific options:\n"
          "The following options are target specific:\n"
          "  -mmcu=MCU                   Select the target MCU.\n"
          "  -mrelax                     Enable linker relaxation.\n"
          "Assembler options\n"
          "=================\n"
          "  -mmcu=MCU                   Select the MCU for the assembler.\n"
          "The following options are machine specific:\n"
          "  -mall-opcodes               Accept all opcodes.\n"
          "Known MCU names:\n"
          "  qel1 QEL328A\tqel644b\n"
          "  ky328 ky644\n"
          "Linker options\n"
          "==============\n"
          "  -Tdata ADDR                 Data start.\n",
          stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const char *slash = strrchr(argv[0], '/');
    const std::string name = slash ? slash + 1 : argv[0];
    if (name == "qel-ld" && argc == 2 && strcmp(argv[1], "--version") == 0) {
        puts("GNU ld (QEL stand-in) 2.41");
        return 0;
    }
    vec_t *args = cmdline_args(argc, argv);
    std::vector<std::string> words;
    for (uint32_t i = 0; i < vec_size(args); i++)
        words.push_back(static_cast<const char *>(vec_elementAt(args, i)));
    std::string map, sym;
    for (uint32_t i = 0; i < vec_size(args); i++) {
        const char *a = static_cast<const char *>(vec_elementAt(args, i));
        if (strncmp(a, "-M", 2) == 0 && a[2])
            map = a + 2;
        if (strncmp(a, "-h+", 3) == 0 && a[3])
            sym = a + 3;
        if ((name == "zepc" || name == "zepc18") && strcmp(a, "--chipinforaw") == 0)
            list_devices(argv[0], name == "zepc18");
        if (name == "qel-gcc" && strcmp(a, "--target-help") == 0)
            qel_target_help();
    }
    if (const char *log = getenv("QV8_STANDIN_LOG")) {
        if (FILE *f = fopen(log, "ab")) {
            entry(f, "RUN", argv[0]);
            for (int i = 1; i < argc; i++)
                entry(f, "RAW", argv[i]);
            for (uint32_t i = 0; i < vec_size(args); i++)
                entry(f, "ARG", static_cast<const char *>(vec_elementAt(args, i)));
            fclose(f);
        }
        vec_free(args);
        args = nullptr;
        std::string v;
        if (lookup(getenv("QV8_STANDIN_WAIT"), name, v)) {
            std::string pidfile = std::string(log) + ".wait";
            if (FILE *f = fopen(pidfile.c_str(), "w")) {
                fprintf(f, "%ld\n", static_cast<long>(getpid()));
                fclose(f);
            }
            for (int i = 0; i < 400; i++)
                usleep(50000);
        }
    }
    vec_free(args);
    std::string v;
    if (lookup(getenv("QV8_STANDIN_EXIT"), name, v))
        return atoi(v.c_str());
    if (name == "p1")
        return p1_front_end(words);
    if (name == "qv-ccov")
        return coverage_tool(words);
    if (name == "clang" || (name == "qel-gcc" && std::find(words.begin(), words.end(), "--target-help") == words.end()))
        return clang_front_end(words);
    if (name == "zepc" || name == "zepc18")
        legacy_driver(words);
    if (name == "bindle" && !map.empty())
        if (FILE *f = fopen(map.c_str(), "a"))
            fclose(f);
    if (const char *given = getenv("QV8_STANDIN_SYMFILE"); given && name == "bindle" && !sym.empty())
        std::filesystem::copy_file(given, sym, std::filesystem::copy_options::overwrite_existing);
    return 0;
}
